/*
 * Brings codes that chosen items and lines use from other open projects into the current one.
 * InitSubCopy turns the caller's entries into a list of codes and collects the possible source
 * projects, SubCopyFormShow words the scope choices, and RunSubCopy passes the list to the related
 * copy or, for ClassQ, to the function installed by SetTakeOffSubCopy. The state carries the list
 * and project names between these steps, so InitSubCopy must succeed first.
 */
#include "boq/subcopy.h"

#include "boq/engineports.h"
#include "boq/relatedcopy.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {
namespace {

TakeOffSubCopy& TakeOffCopy() {
    static TakeOffSubCopy copy;
    return copy;
}

// Compares without regard to ASCII case and keeps the spelling that came first.
void AddOnce(std::vector<std::string>& list, const std::string& entry) {
    for (const std::string& e : list)
        if (UpperAscii(e) == UpperAscii(entry)) return;
    list.push_back(entry);
}

} // namespace

// Hands back the previous function, so a caller can put it back afterwards.
TakeOffSubCopy SetTakeOffSubCopy(TakeOffSubCopy copy) {
    TakeOffSubCopy old = std::move(TakeOffCopy());
    TakeOffCopy() = std::move(copy);
    return old;
}

bool InitSubCopy(TSubCopyState& s, TProjInfo& project, int codeClass,
                 const std::vector<std::string>& entries) {
    s = TSubCopyState{};
    s.project = &project;
    s.codeClass = codeClass;
    TablesOfClass(codeClass, s.detailIndex, s.listIndex);
    TVynTable& lines = project.Table(s.detailIndex);
    const uint32_t rec = lines.Active() ? lines.RecNo() : 0;
    for (const std::string& entry : entries) {
        // An entry of a kind letter and at most one code's width names an item and is passed on as
        // it is. A longer one is a detail key, whose line is looked up for the code it uses.
        if (entry.size() <= 1 + CodeWidth) {
            s.copyList.push_back(entry);
            continue;
        }
        const std::string kind = entry.substr(0, 1);
        if (!lines.Active() || !SeekExact(lines, entry.substr(1))) continue;
        const std::string child = Trim(lines.Data().GetString("F_CODE1"));
        if (child.empty() || child == "G") continue;
        // A child beginning with F stands for a formula: the codes its memo refers to are listed
        // in its place.
        if (UpperAscii(child)[0] != 'F') {
            s.copyList.push_back(kind + FitBytes(child, CodeWidth));
            continue;
        }
        std::string memo;
        if (!ReadMemoField(lines.Data(), "F_MEMO", memo) || IsBlank(memo)) continue;
        std::vector<std::string> refs;
        CollectMemoRefCodes(memo, refs);
        for (const std::string& r : refs)
            AddOnce(s.copyList, kind + FitBytes(r, CodeWidth));
    }
    // The lookups moved the detail table, so the caller's row is put back.
    if (lines.Active()) lines.Go(rec);
    if (s.copyList.empty()) {
        ShowMessage(MsgKind::Warning, "복사할 코드가 없습니다.");
        return false;
    }
    s.projects.push_back("자동 Search");
    for (int slot = 1; slot <= OpenProjectCount; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        if (p && p != &project && !IsBlank(p->Code)) s.projects.push_back(Trim(p->Code));
    }
    if (s.projects.size() < 2) {
        ShowMessage(MsgKind::Warning, "복사할 프로젝트가 없습니다.");
        return false;
    }
    s.firstKey = entries.empty() ? std::string() : entries.front().substr(1);
    return true;
}

SubCopyCaptions SubCopyFormShow(TSubCopyState& s) {
    s.done = 0;
    SubCopyCaptions c;
    c.whole = s.codeClass == ClassQ ? "수량산출 전체" : "프로젝트전체";
    if (IsBlank(s.firstKey)) {
        c.wholeOnly = true;
        c.sub = "현재코드의 하위";
    } else if (s.copyList.size() == 1) {
        c.sub = "[" + Trim(s.firstKey) + "]의 하위";
    } else {
        c.sub = "선택된 코드의 하위";
    }
    return c;
}

bool RunSubCopy(TSubCopyState& s, int projectEntry, bool wholeProject) {
    if (!s.project) return false;
    if (s.projects.size() < 2) {
        ShowMessage(MsgKind::Warning, "복사할 프로젝트가 없습니다.");
        return false;
    }
    // Entry 0 is the automatic search, and an index beyond the list is treated the same way; the
    // source is then null.
    const bool searchAll = projectEntry <= 0 || size_t(projectEntry) >= s.projects.size();
    TProjInfo* source = searchAll ? nullptr : ProjSlot(FindOpenProject(s.projects[projectEntry]));
    // The codes come with the codes they name (an analysis with its lines,
    // the lines with their codes): all or nothing, never a line naming a
    // code not copied.
    ProjectRun hold(*s.project, true);
    if (!hold.Ok()) return false;
    int count = 0;
    // A failed write is kept in `run` and said once, as the whole run's.
    TEngineRun run;
    bool copied = false;
    if (s.codeClass == ClassQ) {
        if (!TakeOffCopy()) {
            EngineNotReady("수량산출 하위코드복사");
            return false;
        }
        copied = TakeOffCopy()(s.copyList, *s.project, source, count, searchAll, wholeProject, &run);
    } else {
        copied = RunRelatedCopy(s.copyList, *s.project, source, count, searchAll, wholeProject, &run);
    }
    // A failed write is reported through the hold; a copy that declined without one just answers
    // false.
    if (!copied) return run.Failed() ? hold.Fail(run) : false;
    // Written out before the copy is said done (a failure is told there).
    if (!hold.Finish()) return false;
    s.done = 1;
    // With an index failure the copy still counts as done, but the success message is held back.
    if (!hold.IndexFailed())
        ShowMessage(MsgKind::Information, "총 " + std::to_string(count) + "개 복사되었습니다.");
    return true;
}

} // namespace vyn
