#pragma once
// Every command of the main window as one table of data: the main menu, the
// tool strip, the buttons of the work-kind tab pages, the calculation
// popups, the project-bar popup and the memo-editor bar. The main window
// builds its menus, bars and popups from it, finds its actions by their
// object names (the menu and tool-strip state rules use them) and runs each
// row's handler behind its guard.

#include <string>
#include <string_view>
#include <vector>

namespace vyn {

enum class CommandPlace {
    Menu,       // main menu; `menu` is the path ("데이타베이스/노임 DB")
    ToolStrip,  // the tool strip of the work-kind bar
    TabPage,    // a button on a work-kind tab page; `pages` names them
    CalcPopup,  // C_Pmn_Calc
    QCodePopup, // C_Pmn_QCode
    PrjMovePopup,
    MemoBar, // the memo-editor bar
};

// P: the handler needs a current project ("선택된 프로젝트가 없습니다.");
// W: the work window checks its own project and does nothing without one;
// None: no project needed. Special: the handler decides itself.
enum class CommandGuard { None, P, W, Special };

struct CommandRow {
    CommandPlace place;
    std::string_view menu;     // CP949 menu path; empty off the menu
    std::string_view caption;  // CP949
    std::string_view shortcut; // Qt's portable text ("Ctrl+F3"), empty for none
    std::string_view hint;     // CP949
    std::string_view name;     // object name of the action or button
    std::string_view handler;  // the handler it runs
    CommandGuard guard;
    // The work-window operation a forwarding handler calls (TVynPanel's
    // name), or empty when the handler does something else.
    std::string_view target;
    // Tab pages: the jobs whose page carries the button (0..6).
    std::vector<int> pages;
    bool hidden = false;
    bool checkable = false;
};

const std::vector<CommandRow>& CommandTable();

// The row of an object name, or nullptr.
const CommandRow* FindCommand(std::string_view name);

// The rows of a handler (several controls may share one).
std::vector<const CommandRow*> CommandsOfHandler(std::string_view handler);

} // namespace vyn
