#pragma once
// The enabled state of the main window's commands after a panel reported its
// grid state: one rule table, applied by name to the actions and buttons
// that carry these object names.

#include <string>
#include <utility>
#include <vector>

namespace vyn {

struct ModeReport {
    bool rowSelect = true; // the panel is in row-select mode
    bool editing = false;  // a cell is being edited
    int selectCount = 0;
    int visibleWindows = 1;
    bool memoPanelVisible = false; // the current window shows the bill or take-off panel
};

struct ModeResult {
    // Object names and their enabled state; names the table leaves alone
    // are absent.
    std::vector<std::pair<std::string, bool>> enabled;
    bool compareModeOff = false;  // fewer than two windows: comparison mode ends
    bool pressMoveButton = false; // press the move-direction button that matches the setting
    std::string selectionStatus;  // status section 3: "선택:n" or empty
};

ModeResult ApplyModeRules(const ModeReport& report);

} // namespace vyn
