#pragma once
// The project manager's slot strip: the seven open-project codes in slot
// order while the manager shows (every slot closed meanwhile). The user
// selects projects into it, releases, inserts and reorders them; closing the
// manager writes the codes back into the slots, opens them in slot order and
// records them in SYSPROJ.INI.
//
// Entries compare trimmed and case-sensitively; a blank entry is an empty
// slot.

#include <array>
#include <string>

#include "core/projinfo.h"

namespace vyn {

class TManagerSlots {
public:
    std::array<std::string, ProjSlotCount> ManagerSlotCodes;

    // Copies every slot's code, then closes the slots and clears their codes.
    void TakeOver();
    // Puts the entries back into the slots, opens them (a project that fails
    // is dropped with its message) and writes SYSPROJ.INI.
    bool GiveBack();

    // 0-based index of the first blank entry; ProjSlotCount when none.
    int SetBtnNum() const;
    // 1-based slot of the code; 0 when absent or blank.
    int SlotOf(const std::string& code) const;
    // "D": releases code (later entries move up). "I": inserts code at the
    // target's slot (slot 7: replaces it; below: the rest moves down, slot 7
    // drops out) or, with a blank target, after the highest occupied slot.
    // A code already present is refused ("동일 프로젝트가 존재합니다."). True
    // when the list changed.
    bool Set_InfoProj(const std::string& target, const std::string& code, char mode);
    // Moves the dragged entry to the target's slot; the entries between
    // shift towards the slot it left.
    bool MoveProj(const std::string& dragged, const std::string& target);
    // "프로젝트 선택": a warning when all seven are used, else an insert with a
    // blank target.
    bool Select(const std::string& code);
    // Double click: released and inserted at slot 1.
    bool MakeFirst(const std::string& code);
    // A project's code changed: the first entry equal to the old one follows.
    bool Rename(const std::string& oldCode, const std::string& newCode);
    // Before a project is deleted: when it holds a slot, the user is told
    // which ("[P1] 프로젝트는 2번 슬롯에 열려 있습니다.") and asked whether to
    // close it and go on (default No). Yes: it leaves the strip, so it is not
    // opened again, and its slot (1..7) is answered; 0 when it held none; -1
    // when the user keeps it.
    int CloseForDeletion(const std::string& code);
    // A project that was closed for a deletion that did not happen goes back
    // into its slot, the entries from there on moving down. True when the
    // strip changed.
    bool PutBack(const std::string& code, int slot);

private:
    int Highest() const; // 1-based highest occupied slot, 0 when empty
};

} // namespace vyn
