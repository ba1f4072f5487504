/*
 * Defines the values the main window shares with the panels, and fills the slot codes and grid row
 * ranges among them.
 */
#include "panellayer/mainglobals.h"

namespace vyn {

int CurrentSlot = 1;
SlotCodeList SlotCodes;
SlotCodeList SlotCodesCopy;
MenuKeyHandler MainMenuRef;
bool ColumnMoveAfterEdit = false;
bool CompareMode = false;
bool CompareKeepPosition = false;
bool CompareSyncing = false;
int TreeRowFirst = 1;
int TreeRowLast = 24;
int CodeRowFirst = 1;
int CodeRowLast = 30;

int SlotCodeList::Last() const {
    int last = 0;
    // Runs through to the end instead of stopping at a gap: "A", "", "B" gives 3. A code of blanks
    // counts as empty.
    for (int i = 0; i < ProjSlotCount; ++i)
        if (codes[static_cast<size_t>(i)].find_first_not_of(' ') != std::string::npos) last = i + 1;
    return last;
}

void LoadSlotCodesFromSlots() {
    for (int slot = 1; slot <= ProjSlotCount; ++slot) {
        const TProjInfo* p = ProjSlot(slot);
        // A slot without a project gets an empty code.
        SlotCodes[slot] = p ? p->Code : std::string();
    }
    SlotCodesCopy = SlotCodes;
}

void SetGridRowRanges(int screenWidth) {
    const bool narrow = screenWidth < 1001;
    TreeRowFirst = 1;
    TreeRowLast = narrow ? 18 : 24;
    CodeRowFirst = 1;
    CodeRowLast = narrow ? 24 : 30;
}

} // namespace vyn
