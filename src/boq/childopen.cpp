/*
 * Works out which view shows a detail line's child code and returns the answer as a ChildOpen;
 * nothing is opened here but the registration question and dialog. The code's group key picks the
 * branch, the branch picks where the code is looked up, and a code not found there must pass
 * Registered before kind is set. A return ahead of that leaves kind at Nothing, with the cleaned
 * code already filled in.
 */
#include "boq/childopen.h"

#include "boq/fieldentry.h"
#include "panellayer/rowwindow.h"
#include "boq/uiport.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

bool Seek(TVynTable& t, const std::string& code) {
    // An inactive table answers like a missing code, so the registration question follows.
    return t.Active() && t.Engine().Seek(PadCode(code), false);
}

// Asks to register an unknown code and runs the dialog; true when the
// action goes on.
bool Registered(CodeEntryRequest r, const ChildLine& line) {
    if (Ask(MsgKind::Question, "해당코드는 등록된 코드가 아닙니다.\r\r지금 등록하시겠습니까?",
            MsgButtons::YesNo, MsgButton::None, "확인") != MsgButton::Yes)
        return false;
    r.prefill = true;
    r.scode = TrimRight(line.scode);
    r.des = TrimRight(line.des);
    r.size = TrimRight(line.size);
    r.unit = TrimRight(line.unit);
    r.tunit = Trim(line.tunit);
    return RunCodeEntry(r) != EntryResult::NotStored;
}

} // namespace

ChildOpen OpenChildCode(TProjInfo& project, int panelClass, const ChildLine& line) {
    const std::string code = UpperAscii(Trim(line.child));
    const std::string kind = CodeGroupKey(code);
    ChildOpen open;
    open.code = code;
    if (kind.empty() || kind == "$") return open;
    if (kind == "F") {
        open.kind = ChildOpen::Memo;
        return open;
    }
    CodeEntryRequest r;
    r.project = &project;
    r.code = code;
    if (kind == "M" || kind == "L" || kind == "G") {
        r.dialog = EntryDialog::Price;
        r.codeClass = panelClass;
        r.kind = kind;
        // The question comes up only when the seek fails, as && stops at a hit.
        if (!Seek(project.Table(ResourceTableOf(panelClass, kind[0])), code) &&
            !Registered(r, line))
            return open;
        if (panelClass == ClassE) {
            open.kind = ChildOpen::JungLme;
        } else {
            open.kind = ChildOpen::History;
            // M gives job 3, L job 4 and G job 5.
            open.job = kind == "M" ? 3 : kind == "L" ? 4 : 5;
        }
        return open;
    }
    if (kind == "F/") {
        r.dialog = EntryDialog::Formula;
        if (!Seek(FormulaTable, code) && !Registered(r, line)) return open;
        open.kind = ChildOpen::History;
        open.job = 9;
        return open;
    }
    r.dialog = EntryDialog::ListItem;
    r.codeClass = ClassOfCodeEx(project, PadCode(code));
    if (ClassOfCode(project, PadCode(code)) < 0 && !Registered(r, line)) return open;
    open.kind = ChildOpen::History;
    // Asked again instead of reusing r.codeClass, which was read before the dialog may have
    // registered the code.
    open.job = ClassOfCodeEx(project, PadCode(code));
    return open;
}

} // namespace vyn
