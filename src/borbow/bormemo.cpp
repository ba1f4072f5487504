#include "borbow/bormemo.h"

#include "borbow/borexpand.h"
#include "calc/costmemo.h"
#include "calc/evalhold.h"
#include "calc/vqmacro.h"
#include "core/errlist.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

class ExpanderStream : public MemoStream {
public:
    ExpanderStream(BorRunContext& run, TProjInfo& project, std::string ownerKind, int codeClass,
                   bool bow)
        : run_(run), project_(project), ownerKind_(std::move(ownerKind)), codeClass_(codeClass),
          bow_(bow) {}
    void Part(const std::string& target, const std::string& expression) override {
        Expand(target, expression);
    }
    void Mark(const std::string& mark) override { Expand(" ", mark); }

private:
    void Expand(const std::string& target, const std::string& expression) {
        if (bow_)
            ExpandBowLine(run_, project_, target, expression, ownerKind_, codeClass_);
        else
            ExpandBorLine(run_, project_, target, expression, ownerKind_, codeClass_);
    }
    BorRunContext& run_;
    TProjInfo& project_;
    std::string ownerKind_;
    int codeClass_;
    bool bow_;
};

} // namespace

std::string MemoOwnerKind(const TVynTable& itemTable) {
    std::string file = MacroUpper(itemTable.TableName());
    if (size_t slash = file.find_last_of("/\\"); slash != std::string::npos)
        file.erase(0, slash + 1);
    const bool list = file == "NCODE2.DBF" || file == "HCODE2.DBF" || file == "ECODE2.DBF" ||
                      file == "JCODE2.DBF";
    return list ? "FILE2" : "FILE1";
}

int EvalBorBowMemo(BorRunContext& run, TProjInfo& project, TVynTable& itemTable, int codeClass,
                   const std::string& mode, bool publish, const std::string& memo) {
    MacroEngineHold hold("BORBOW");
    if (!hold.Held()) {
        AddCalcError("수식 계산기를 다른 작업(" + MacroEngineHold::Owner() +
                         ")이 사용하고 있어 산출근거를 계산할 수 없습니다.",
                     codeClass, "");
        return 20;
    }
    ExpanderStream stream(run, project, MemoOwnerKind(itemTable), codeClass, mode == "BOW");
    const bool keep = itemTable.Active();
    const uint32_t rec = keep ? itemTable.RecNo() : 0;
    const int result = EvalStreamedMemo(project, itemTable, codeClass, memo, publish, stream);
    if (keep && itemTable.RecNo() != rec) itemTable.Go(rec);
    return result;
}

} // namespace vyn
