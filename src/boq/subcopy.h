#pragma once
// Child-line copy from another project: the codes chosen items and lines
// use and the project lacks, brought from one other open project or from
// the first one that has them, for the entries or for the whole project.
//
// The dialog TFM_SubCopy (boq/gui/subcopydlg.h) is a thin form over this
// state.

#include <functional>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;
class TEngineRun;

struct TSubCopyState {
    TProjInfo* project = nullptr; // the target
    int codeClass = 0;
    int detailIndex = 0, listIndex = 1;
    std::vector<std::string> copyList; // kind letter + code (or the entry as handed over)
    std::string firstKey;              // the first entry without its kind letter
    std::vector<std::string> projects; // "자동 Search", then the other open projects
    int done = 0;
};

// The take-off code copy of the take-off subsystem: (copy list, target,
// source or nullptr, count, automatic search, whole project, the caller's
// run, which keeps a failed write for the caller to say). Unset: the
// take-off class says it is not ready.
using TakeOffSubCopy = std::function<bool(const std::vector<std::string>& entries,
                                          TProjInfo& target, TProjInfo* source, int& count,
                                          bool searchAll, bool wholeProject, TEngineRun* run)>;
TakeOffSubCopy SetTakeOffSubCopy(TakeOffSubCopy copy);

// Builds the copy list from the caller's entries (kind letter + key) and
// the project list; false after "복사할 코드가 없습니다." or "복사할 프로젝트가
// 없습니다.".
bool InitSubCopy(TSubCopyState& s, TProjInfo& project, int codeClass,
                 const std::vector<std::string>& entries);
// Captions of the two scope choices ("프로젝트전체" / "수량산출 전체", and
// "[KEY]의 하위" or "선택된 코드의 하위"); wholeOnly when no first key was given.
struct SubCopyCaptions {
    std::string whole, sub;
    bool wholeOnly = false;
};
SubCopyCaptions SubCopyFormShow(TSubCopyState& s);
// OK with the chosen list entry (0: "자동 Search") and scope: the copy runs,
// "총 n개 복사되었습니다." is shown (0 too), done := 1, true. False after its
// warning when no project can be chosen.
bool RunSubCopy(TSubCopyState& s, int projectEntry, bool wholeProject);

} // namespace vyn
