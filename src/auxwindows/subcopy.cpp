#include "auxwindows/subcopy.h"

#include "boq/insertpick.h"
#include "core/codescheme.h"
#include "core/startup.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

int SlotOfKey(const std::string& key) {
    return key.empty() ? 0 : key[0] - '0';
}

// "관련코드도  복사하시겠습니까?": Yes true, No false, Cancel nothing.
std::optional<bool> AskRelated() {
    switch (Ask(MsgKind::Question, "관련코드도  복사하시겠습니까?", MsgButtons::YesNoCancel,
                MsgButton::None, "확인")) {
    case MsgButton::Yes:
        return true;
    case MsgButton::No:
        return false;
    default:
        return std::nullopt;
    }
}

void SayCopied(int count) {
    ShowMessage(MsgKind::Information, std::to_string(count) + "개 복사 되었습니다.", "확인");
}

} // namespace

std::vector<std::string> KeysFromOtherProjects(const std::vector<std::string>& keys,
                                               int callerSlot) {
    std::vector<std::string> out;
    for (const std::string& k : keys)
        if (SlotOfKey(k) != callerSlot) out.push_back(k);
    return out;
}

bool RunInsertAfter(TProjInfo& caller, int callerSlot, const SubWinState& s) {
    if (SubSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "후삽입할 데이타를 선택하십시오.", "경고");
        return false;
    }
    bool related = false;
    for (const std::string& k : SubSelectOrder) {
        if (SlotOfKey(k) == callerSlot) continue;
        const std::optional<bool> answer = AskRelated();
        if (!answer) return false;
        related = *answer;
        break;
    }
    std::vector<std::string> keys = SubSelectOrder;
    int count = 0;
    if (!InsertRowsAfter(caller, DetailKey(s.SubStartCode, s.SubStartSeq), s.SubInitJob, related,
                         keys, count))
        return false;
    SayCopied(count);
    return true;
}

bool RunCopyToProject(TProjInfo& caller, int callerSlot, const SubWinState& s) {
    if (SubSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "복사할 데이타를 선택하십시오.", "경고");
        return false;
    }
    const std::vector<std::string> keys = KeysFromOtherProjects(SubSelectOrder, callerSlot);
    if (keys.empty()) {
        ShowMessage(MsgKind::Warning, "동일한 프로젝트의 데이타는 복사할 수 없습니다.", "경고");
        return false;
    }
    bool related = false;
    for (const std::string& k : keys) {
        const int job = k.size() > 1 ? k[1] - '0' : -1;
        if (job != ClassN && job != ClassH && job != ClassE) continue;
        const std::optional<bool> answer = AskRelated();
        if (!answer) return false;
        related = *answer;
        break;
    }
    int count = 0;
    if (!CopyCodesFromProject(caller, s.SubInitJob, count, keys, related)) return false;
    SayCopied(count);
    return true;
}

} // namespace vyn
