/*
 * Holds the codes of the open projects as a plain list while the projects themselves are closed.
 * TakeOver moves the codes out of the slots, the editing methods then change only the array, and
 * GiveBack puts the codes back and reopens the projects. TakeOver has to come first, because
 * GiveBack overwrites every slot's code with the array's entry. Slot numbers run from 1 and array
 * indexes from 0, hence the "- 1" at each access.
 */
#include "projects/slotstrip.h"

#include "core/startup.h"
#include "core/utils.h"
#include "platform/msgbox.h"

namespace vyn {

void TManagerSlots::TakeOver() {
    for (int i = 1; i <= ProjSlotCount; ++i) {
        TProjInfo* p = ProjSlot(i);
        ManagerSlotCodes[size_t(i - 1)] = p ? Trim(p->Code) : std::string();
        // The code is saved on the line above because clearing the slot also empties it.
        if (p) p->Clear();
    }
    OpenProjectCount = 0;
}

bool TManagerSlots::GiveBack() {
    for (int i = 1; i <= ProjSlotCount; ++i)
        if (TProjInfo* p = ProjSlot(i)) p->Code = ManagerSlotCodes[size_t(i - 1)];
    const bool opened = OpenAllProjects();
    // Written whatever the opening answered; that answer is only passed on afterwards.
    WriteSysProjIni();
    return opened;
}

int TManagerSlots::SetBtnNum() const {
    for (int i = 0; i < ProjSlotCount; ++i)
        if (IsBlank(ManagerSlotCodes[size_t(i)])) return i;
    return ProjSlotCount;
}

int TManagerSlots::SlotOf(const std::string& code) const {
    const std::string c = Trim(code);
    if (c.empty()) return 0;
    for (int i = 0; i < ProjSlotCount; ++i)
        if (Trim(ManagerSlotCodes[size_t(i)]) == c) return i + 1;
    return 0;
}

int TManagerSlots::Highest() const {
    for (int i = ProjSlotCount; i >= 1; --i)
        if (!IsBlank(ManagerSlotCodes[size_t(i - 1)])) return i;
    return 0;
}

bool TManagerSlots::Set_InfoProj(const std::string& target, const std::string& codeIn, char mode) {
    const std::string code = Trim(codeIn);
    auto& s = ManagerSlotCodes;
    if (mode == 'D') {
        const int at = SlotOf(code);
        if (at == 0) return false;
        const int high = Highest();
        // Closes the gap from the top: with A B C, releasing A gives B C C, and the clear below
        // empties the third entry.
        for (int i = at; i < high; ++i)
            s[size_t(i - 1)] = s[size_t(i)];
        s[size_t(high - 1)].clear();
        return true;
    }
    if (mode != 'I' || code.empty()) return false;
    if (SlotOf(code) != 0) {
        ShowMessage(MsgKind::Warning, "동일 프로젝트가 존재합니다.");
        return false;
    }
    const int p = SlotOf(target);
    // Nothing lies below the last slot, so its entry is replaced and nothing shifts.
    if (p == ProjSlotCount) {
        s[size_t(p - 1)] = code;
        return true;
    }
    if (p > 0) {
        // Runs from the bottom up so that no entry is overwritten before it has moved. For p = 2,
        // slot 7 takes slot 6's code, and so on until slot 3 takes slot 2's; the old slot 7 is
        // lost.
        for (int i = ProjSlotCount; i > p; --i)
            s[size_t(i - 1)] = s[size_t(i - 2)];
        s[size_t(p - 1)] = code;
        return true;
    }
    int slot = Highest() + 1;
    // A list with a gap taken over from the slots: the first free place.
    if (slot > ProjSlotCount) slot = SetBtnNum() + 1;
    // SetBtnNum answers ProjSlotCount when no entry is blank, so a full list arrives here one past
    // the end.
    if (slot > ProjSlotCount) {
        ShowMessage(MsgKind::Warning, "더이상 등록할 수 없습니다.");
        return false;
    }
    s[size_t(slot - 1)] = code;
    return true;
}

// With A B C D, dragging A onto C gives B C A D, and dragging D onto B gives A D B C.
bool TManagerSlots::MoveProj(const std::string& dragged, const std::string& target) {
    const int a = SlotOf(target);
    const int b = SlotOf(dragged);
    if (a == 0 || b == 0 || a == b) return false;
    auto& s = ManagerSlotCodes;
    const std::string moving = s[size_t(b - 1)];
    if (b < a)
        for (int i = b; i < a; ++i)
            s[size_t(i - 1)] = s[size_t(i)];
    else
        for (int i = b; i > a; --i)
            s[size_t(i - 1)] = s[size_t(i - 2)];
    s[size_t(a - 1)] = moving;
    return true;
}

bool TManagerSlots::Select(const std::string& code) {
    if (SetBtnNum() >= ProjSlotCount) {
        ShowMessage(MsgKind::Warning, "더이상 등록할 수 없습니다.");
        return false;
    }
    return Set_InfoProj({}, code, 'I');
}

bool TManagerSlots::MakeFirst(const std::string& code) {
    // The release comes first, since the insert refuses a code that is still in the list. With A B
    // C, choosing C leaves A B and then gives C A B.
    const bool released = Set_InfoProj({}, code, 'D');
    const bool inserted = Set_InfoProj(ManagerSlotCodes[0], code, 'I');
    return released || inserted;
}

bool TManagerSlots::Rename(const std::string& oldCode, const std::string& newCode) {
    const int at = SlotOf(oldCode);
    if (at == 0) return false;
    ManagerSlotCodes[size_t(at - 1)] = Trim(newCode);
    return true;
}

int TManagerSlots::CloseForDeletion(const std::string& code) {
    const int slot = SlotOf(code);
    if (slot == 0) return 0;
    const std::string text = "[" + Trim(code) + "] 프로젝트는 " + std::to_string(slot) +
                             "번 슬롯에 열려 있습니다.\n\n프로젝트를 닫고 삭제하시겠습니까?";
    if (Ask(MsgKind::Question, text, MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes) return -1;
    Set_InfoProj({}, code, 'D');
    return slot;
}

bool TManagerSlots::PutBack(const std::string& code, int slot) {
    if (slot < 1 || slot > ProjSlotCount || IsBlank(code) || SlotOf(code) != 0) return false;
    std::string& at = ManagerSlotCodes[size_t(slot - 1)];
    // An occupied slot is passed as the insert target. A blank one is filled directly below,
    // because a blank target would append after the highest entry instead.
    if (!IsBlank(at)) return Set_InfoProj(at, code, 'I');
    at = Trim(code);
    return true;
}

} // namespace vyn
