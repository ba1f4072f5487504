// Fuzz target: any bytes as a calculation-basis memo interpreted in a BOR
// and in a BOW run (the list item's memo and a detail line's memo) on a
// small project, expanding into the run's queue and scratch table. Must end
// in 0 or 20 (20 only with an error listed), never a crash, a hang or
// unbounded memory; the queue never holds more than its 500 lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../calc/fuzz/fuzzproject.h"
#include "borbow/bormemo.h"
#include "borbow/bortables.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"

namespace {

using vynfuzz::Put;

struct Fixture {
    explicit Fixture(vyn::TProjInfo& p) : project(p) {}
    vyn::TProjInfo& project;
    vyn::BorRunContext bor, bow;
    vyn::ScriptedMessages boxes;
};

Fixture* Make() {
    static Fixture* f = [] {
        auto* fx = new Fixture(*vynfuzz::MakeFuzzProject("vyn_fuzz_bormemo"));
        vyn::TProjInfo& p = fx->project;
        const std::filesystem::path dir = vynfuzz::FixtureDir();
        std::filesystem::create_directories(dir / "TEMP");
        std::filesystem::create_directories(dir / "TEMP2");
        p.AcostLa = 2, p.AcostMa = 1, p.AcostEq = 3;
        Put(p, vyn::TblHCode2, {{"F_CODE", "H001"}});
        Put(p, vyn::TblHCode2, {{"F_CODE", "H002"}, {"F_LA", "10"}, {"F_MA", "20"}});
        Put(p, vyn::TblHCode1,
            {{"F_CODE", "H001"}, {"F_SEQ", "10"}, {"F_CODE1", "L001"}, {"F_LA", "100"}});
        Put(p, vyn::TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "20"}, {"F_CODE1", "H002"}});
        Put(p, vyn::TblLCode, {{"F_CODE", "L001"}, {"F_LA1", "1"}, {"F_LA2", "2"}});
        Put(p, vyn::TblMCode, {{"F_CODE", "M001"}, {"F_MA1", "4"}});
        fx->bor.bow = false;
        fx->bow.bow = true;
        if (!vyn::CreateBorTables(fx->bor, p, (dir / "TEMP").string())) __builtin_trap();
        if (!vyn::CreateBorTables(fx->bow, p, (dir / "TEMP2").string())) __builtin_trap();
        return fx;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string memo(reinterpret_cast<const char*>(data), size);
    Fixture& f = *Make();
    vyn::TProjInfo& p = f.project;
    vyn::TVqMacro& m = vyn::MacroEngine();
    for (vyn::BorRunContext* run : {&f.bor, &f.bow}) {
        for (int seq : {0, 20}) {
            m.ClearVariables();
            vyn::RegisterFormulaFunctions(1);
            vyn::TVynTable& list = p.Table(vyn::TblHCode2);
            vyn::TVynTable& detail = p.Table(vyn::TblHCode1);
            list.Engine().Seek("H001        ", false);
            detail.Engine().Seek(seq == 0 ? "H001        " : "H001           20", seq == 0);
            vyn::LoadCodeFieldVariables(p, seq == 0 ? "FILE2" : "FILE1", vyn::ClassH);
            vyn::CurPriceDec = 2;
            vyn::CurAmountDec = 1;
            run->Reset();
            const int r = vyn::EvalBorBowMemo(*run, p, seq == 0 ? list : detail, vyn::ClassH,
                                              run->bow ? "BOW" : "BOR", seq == 0, memo);
            if (r != 0 && r != 20) __builtin_trap();
            if (r == 20 && vyn::CalcErrorList.empty()) __builtin_trap();
            if (run->queue.size() > vyn::BorQueueSize) __builtin_trap();
            vyn::CalcErrorList.clear();
            vyn::GlobalVarList.clear();
        }
        if (!run->freeTable->Zap()) __builtin_trap();
    }
    return 0;
}
