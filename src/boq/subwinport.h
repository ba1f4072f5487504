#pragma once
// The windows of other subsystems that the bill panel calls: the auxiliary
// window TFM_SubWin (picking codes from any open project) with its panel's
// container operations, and the equipment-cost base-data window
// TFM_JUNGLME. Their subsystems fill the slots; tests use fakes. A slot not
// filled says "…: 준비 중인 기능입니다." in the status bar (through the item
// engine's not-ready port) and answers false.

#include <functional>
#include <string>

namespace vyn {

class TProjInfo;

// Caller modes of InitSubWin.
inline constexpr int SubWinChildPick = 1;   // a detail line's child code, modeless
inline constexpr int SubWinTakeOffPick = 4; // a take-off code (tag "SU"), modeless
inline constexpr int SubWinPanelCall = 10;  // the bill panel's own call, modal

struct SubWinPort {
    // The open flag: set while the window exists.
    std::function<bool()> isOpen;
    // (source project code, start key, class, caller mode, caller tag):
    // prepares the window and shows it, modally for the panel's own call
    // (returning when it closed), modeless for the picks; false when the
    // project is not open.
    std::function<bool(const std::string& project, const std::string& startKey, int codeClass,
                       int callerMode, const std::string& callerTag)>
        initSubWin;
    // Shows the table the code belongs to.
    std::function<void(const std::string& code)> setJobByCode;
    // Up, Down, PgUp, PgDn to its panel, Enter copies, Esc closes, F4 finds,
    // F6 and Insert add. Key and modifiers as Qt numbers them.
    std::function<void(int key, int modifiers)> forwardKey;
    // Enter from the calling cell with the code typed there: true when the
    // window picked its row (it holds the typed code, or the user moved to
    // it); false when the window closed without a pick: the caller takes
    // what was typed.
    std::function<bool(const std::string& typed)> enterTyped;
    // The window's price-database call.
    std::function<void()> dbCall;
    // Closes the window.
    std::function<void()> close;
    // The window's container operations (TSubVynPanel).
    std::function<void()> addRecord, nextProject, prevProject, findRecord, changeJob;
    // The two callbacks of the calling panel the window keeps: the focus
    // back to the panel's editor, and a picked key (slot digit, class digit,
    // code).
    std::function<void(std::function<void()> refocus,
                       std::function<void(const std::string& key)> picked)>
        setCaller;
};

// TFM_JUNGLME.InitJungLmeAt: prepares the base-data window at the code and
// shows it modally; false when it could not be prepared (closed unseen).
using JungLmeAt = std::function<bool(TProjInfo& project, const std::string& code)>;

SubWinPort SetSubWinPort(SubWinPort port);
SubWinPort& SubWin();
JungLmeAt SetJungLmeAt(JungLmeAt open);

// The calls with their defaults.
bool SubWinOpen();
// Whether the auxiliary window is built (its port installed): an opening the
// user did not ask for (typing a child code) is skipped without it.
bool SubWinAvailable(); // false when no window subsystem is installed
bool InitSubWin(const std::string& project, const std::string& startKey, int codeClass,
                int callerMode, const std::string& callerTag);
void SubWinSetJobByCode(const std::string& code);
void SubWinForwardKey(int key, int modifiers);
// Enter in a calling cell while the window is open (SubWinPort::enterTyped);
// a window without that call gets the plain Enter and counts as picked.
bool SubWinEnter(const std::string& typed);
void SubWinDbCall();
void SubWinClose(); // nothing when no window is open
void SubWinAddRecord();
void SubWinNextProject();
void SubWinPrevProject();
void SubWinFindRecord();
void SubWinChangeJob();
bool InitJungLmeAt(TProjInfo& project, const std::string& code);

} // namespace vyn
