#pragma once
// What the main window keeps that panels and windows elsewhere read.
//
// The main window sets these; panels only read them (the project manager
// also writes SlotCodes). They live here so that a panel library links them
// without the main window.

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/projinfo.h"

namespace vyn {

// Project slot of the current project button; 1 after start-up.
extern int CurrentSlot;

// The codes of the seven slots as the main window knows them, numbered 1..7
// like the slots: filled entries first, blanks trail.
struct SlotCodeList {
    std::array<std::string, ProjSlotCount> codes;
    std::string& operator[](int slot) { return codes.at(static_cast<size_t>(slot - 1)); }
    const std::string& operator[](int slot) const {
        return codes.at(static_cast<size_t>(slot - 1));
    }
    // The number of the last filled entry (0: none).
    int Last() const;
    void Clear() { codes.fill(std::string()); }
};
extern SlotCodeList SlotCodes;
// The second copy that the project manager keeps.
extern SlotCodeList SlotCodesCopy;
// Fills both from the codes of the project slots.
void LoadSlotCodesFromSlots();

// The main menu for the panels' grid key handlers: hands a key (Qt key code
// and keyboard modifiers) to the menu; true when a menu command took it.
// Unset until the main window is shown.
using MenuKeyHandler = std::function<bool(int key, int modifiers)>;
extern MenuKeyHandler MainMenuRef;

// After a committed edit the cursor moves to the next column (true) or to
// the next row (false).
extern bool ColumnMoveAfterEdit;
// Comparison mode of two work windows.
extern bool CompareMode;
// While on, a panel's GotoKey leaves the panel where it is when the key is
// missing from its table (instead of going to the first row).
extern bool CompareKeepPosition;
// True while comparison mode positions the other window; entering a panel
// and selecting a cell do nothing meanwhile.
extern bool CompareSyncing;

// The data rows the grids show: the tree (bill) panels TreeRowFirst ..
// TreeRowLast, the code panels (material, labour, expense, take-off)
// CodeRowFirst .. CodeRowLast.
extern int TreeRowFirst;
extern int TreeRowLast;
extern int CodeRowFirst;
extern int CodeRowLast;
// Sets the four from the width of the screen in logical pixels: narrower
// than 1001 gives 1..18 and 1..24, otherwise 1..24 and 1..30.
void SetGridRowRanges(int screenWidth);

} // namespace vyn
