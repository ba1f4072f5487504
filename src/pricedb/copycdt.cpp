/*
 * Answers the questions asked before materials are copied, through a replaceable dialog function
 * and a memory that the asking window passes in.
 */
#include "pricedb/copycdt.h"

#include "platform/msgbox.h"

namespace vyn {

namespace {
// A function-local static exists from its first use on, whatever order other statics are
// initialised in.
MaDbCdtDialog& Dialog() {
    static MaDbCdtDialog dialog;
    return dialog;
}
} // namespace

MaDbCdtDialog SetMaDbCdtDialog(MaDbCdtDialog dialog) {
    std::swap(Dialog(), dialog);
    return dialog;
}

bool AskMaDbConditions(TMaDbCdtMemory& memory, bool updateOnly, CopyConditions& out) {
    if (memory.ContinueAll) {
        out = memory.Conditions;
        return true;
    }
    if (!Dialog()) {
        ShowMessage(MsgKind::Information,
                    std::string(CaptionMaterialCondition) + ": 준비 중인 기능입니다.");
        return false;
    }
    CopyConditions answer;
    bool continueAll = false;
    if (!Dialog()(updateOnly, answer, continueAll)) return false;
    // Reached only after a confirmed dialog; a cancel leaves both memory and out as they were.
    memory.Conditions = out = answer;
    memory.ContinueAll = continueAll;
    return true;
}

std::optional<std::pair<double, double>> TranUnitAnswer(double a, double b) {
    if (a == 0 || b == 0) {
        ShowMessage(MsgKind::Error, "환산계수가 \"0\"입니다.", "오류");
        return std::nullopt;
    }
    return std::pair{a, b};
}

} // namespace vyn
