// Fuzz target: any bytes as a calculation-basis memo, translated line by
// line and evaluated with result lines on a small project (a list item with
// three lines, resources with three price columns), as the memo of the list
// item and of a detail line, and as the take-off memo of a quantity code. Must end in a result or a
// memo error, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/memotranslate.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "fuzzproject.h"

namespace {

using vynfuzz::Put;

vyn::TProjInfo* Fixture() {
    static vyn::TProjInfo* project = [] {
        vyn::TProjInfo* p = vynfuzz::MakeFuzzProject("vyn_fuzz_memo");
        p->AcostLa = 2, p->AcostMa = 1, p->AcostEq = 3;
        Put(*p, vyn::TblHCode2, {{"F_CODE", "H001"}});
        Put(*p, vyn::TblHCode2, {{"F_CODE", "H002"}, {"F_LA", "10"}, {"F_MA", "20"}});
        Put(*p, vyn::TblHCode1,
            {{"F_CODE", "H001"}, {"F_SEQ", "10"}, {"F_CODE1", "L001"}, {"F_LA", "100"}});
        Put(*p, vyn::TblHCode1,
            {{"F_CODE", "H001"},
             {"F_SEQ", "20"},
             {"F_CODE1", "M001"},
             {"F_MA", "50"},
             {"F_SOS", "*"}});
        Put(*p, vyn::TblHCode1,
            {{"F_CODE", "H001"},
             {"F_SEQ", "30"},
             {"F_CODE1", "G"},
             {"F_TQTY", "7"},
             {"F_QUNIT", "$"}});
        Put(*p, vyn::TblLCode,
            {{"F_CODE", "L001"}, {"F_LA1", "1"}, {"F_LA2", "2"}, {"F_LA3", "3"}});
        Put(*p, vyn::TblMCode, {{"F_CODE", "M001"}, {"F_MA1", "4"}, {"F_QUNIT", "YEN/KG"}});
        Put(*p, vyn::TblMCode, {{"F_CODE", "M002"}, {"F_MA1", "2.5"}, {"F_QUNIT", "$/EA"}});
        Put(*p, vyn::TblGCode, {{"F_CODE", "G001"}, {"F_LA3", "1"}, {"F_EQ3", "4"}});
        Put(*p, vyn::TblQCode, {{"F_CODE", "T01"}, {"F_QTY", "3"}, {"F_SIZE", "A"}});
        Put(*p, vyn::TblQCode, {{"F_CODE", "T02"}});
        return p;
    }();
    return project;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string memo(reinterpret_cast<const char*>(data), size);
    vyn::TProjInfo& p = *Fixture();

    // The translator alone, line by line.
    std::vector<std::string> lines;
    vyn::TextToLines(memo, lines);
    for (bool takeoff : {false, true}) {
        vyn::MemoTranslator tr;
        tr.takeoff = takeoff;
        for (size_t i = 0; i < lines.size(); ++i) {
            const vyn::MemoLineInfo info = vyn::ClassifyMemoLine(lines[i], takeoff);
            tr.lineNo = int(i);
            tr.TranslateLine(info.text);
            for (const vyn::MemoStatement& s : tr.Statements()) {
                std::string target = s.target;
                bool range = false;
                vyn::CheckMemoTarget(target, range, takeoff);
                vyn::ExpandMemoRanges(s.expr, takeoff);
            }
        }
    }

    // Evaluation as the list item's memo and as the memo of line 30.
    vyn::TVqMacro& m = vyn::MacroEngine();
    for (int seq : {0, 30}) {
        m.ClearVariables();
        vyn::RegisterFormulaFunctions(1);
        vyn::TVynTable& list = p.Table(vyn::TblHCode2);
        vyn::TVynTable& detail = p.Table(vyn::TblHCode1);
        list.Engine().Seek("H001        ", false);
        detail.Engine().Seek(seq == 0 ? "H001        " : "H001           30", seq == 0);
        vyn::LoadCodeFieldVariables(p, seq == 0 ? "FILE2" : "FILE1", vyn::ClassH);
        if (seq == 30) m.SetVariable("US2WON", vyn::MacroValue::Number(1100), "F");
        vyn::CurPriceDec = 2;
        vyn::CurAmountDec = 1;
        std::vector<std::string> results;
        const int r = vyn::EvalCostMemo(p, seq == 0 ? list : detail, vyn::ClassH, memo, &results,
                                        true, seq == 0, seq == 30);
        if (r != 0 && r != 20) __builtin_trap();
        if (r == 20 && vyn::CalcErrorList.empty()) __builtin_trap();
        vyn::CalcErrorList.clear();
        vyn::SavedVarList.clear();
    }

    // The take-off memo of T02.
    m.ClearVariables();
    vyn::RegisterFormulaFunctions(3);
    p.Table(vyn::TblQCode).Engine().Seek("T02         ", false);
    vyn::LoadCodeFieldVariables(p, "QCODE", vyn::ClassQ);
    std::vector<std::string> results;
    const int r = vyn::EvalQtyMemo(p, memo, &results, true);
    if (r != 0 && r != 20) __builtin_trap();
    if (r == 20 && vyn::CalcErrorList.empty()) __builtin_trap();
    vyn::CalcErrorList.clear();
    return 0;
}
