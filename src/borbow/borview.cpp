/*
 * Checks that the stored results can answer for an item, then rebuilds its view table. The check
 * wants the side's result table and rows of the code in it, and each refusal has its own message.
 * The build reads those rows, turns them into report lines through a source over the project's
 * tables and writes the lines to the work folder. It does not repeat the check, so callers run
 * that first.
 */
#include "borbow/borview.h"

#include "borbow/borreport.h"
#include "borbow/bortargets.h"
#include "borbow/bowreport.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

const char* ItemViewTable(bool bow) {
    return bow ? "BOWCODE" : "BORCODE";
}

bool CheckItemViewResults(TProjInfo& project, const std::string& code, bool bow) {
    const std::string side = bow ? "소요공종(BOW)" : "소요자원(BOR)";
    const std::string runFirst = side + " 계산을 먼저 실행하십시오.";
    // Tested apart from the rows, because a false from BorHasRows could not tell a missing table
    // from one without the code.
    if (FindFileNoCase(project.ProjPath, BorResultTable(bow)).empty()) {
        ShowMessage(MsgKind::Warning, side + " 계산이 되지 않았습니다.\n\n" + runFirst, "확인");
        return false;
    }
    if (BorHasRows(project, code, bow)) return true;
    ShowMessage(MsgKind::Warning,
                "[" + Trim(code) + "는 " + side + " 계산에 포함되어 있지 않습니다.\n\n" + runFirst,
                "확인");
    return false;
}

bool BuildItemView(TProjInfo& project, const std::string& workDir, const std::string& name,
                   const std::string& code, bool bow, const std::function<bool()>& step,
                   const BorMovedSteps& moved) {
    std::vector<BorRptLine> lines;
    if (bow) {
        // Left-overs of the view's names in the project folder go as well.
        DeleteFiles(TablePath(project.ProjPath, name + ".*"));
        DeleteFiles(TablePath(project.ProjPath, "BORTOTC.*"));
        TableBowReportSource source(project);
        lines = BuildBowViewLines(ReadBorRows(project, code, BorResultTable(true)), source);
    } else {
        TableBorReportSource source(project, {});
        lines = BuildBorViewLines(ReadBorRows(project, code), source, step, moved);
    }
    std::string fault;
    if (WriteBorViewTable(workDir, name, lines, bow ? 2 : 7, &fault)) return true;
    // A failure without a fault text is told as a table that cannot be made.
    ShowMessage(MsgKind::Error, fault.empty()
                                    ? TablePath(workDir, name) + ".dbf이 만들 수 없습니다."
                                    : "보고서화일 작성 중에 오류가 발생했습니다.\r" + fault);
    return false;
}

} // namespace vyn
