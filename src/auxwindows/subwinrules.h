#pragma once
// The auxiliary window ("보조화면 호출") without its widgets: the state of the
// one window that exists at a time, and every rule that depends on who
// called it (the caller mode and tag) as data: modality, the jobs it may
// show, its buttons and popup menu, where a typed code sends it, what the
// forwarded keys do, which rows may be selected and what a pick hands back.
//
// Jobs are the code classes (core/codescheme.h): N 0, H 1, E 2, M 3, L 4,
// G 5, Q 6, cost summary J 7, equipment-basis rows 8, formulas F 9.

#include <array>
#include <string>
#include <vector>

namespace vyn {

// Caller modes of InitSubWin.
inline constexpr int SubModeChildPick = 1;    // bill / cost-summary cell editor, modeless
inline constexpr int SubModeMemo = 2;         // calculation-basis memo editor (tag "S")
inline constexpr int SubModeFormula = 3;      // take-off formula editor (tag "SU")
inline constexpr int SubModeTakeOffPick = 4;  // bill cell editor, take-off code (tag "SU")
inline constexpr int SubModeSheet = 5;        // cost-summary sheet, modal
inline constexpr int SubModeBillPanel = 10;   // the bill panel's own call, modal
inline constexpr int SubModeCodePanel = 20;   // material, labour, expense, take-off panels
inline constexpr int SubModeSummaryMemo = 52; // memo editor of a cost-summary row

// The window's state; it outlives the window so that a modal caller reads
// the pick after the window closed.
struct SubWinState {
    int SubCallMode = 0;
    int SubInitJob = 0;       // the opening job
    int SubCurSlot = 0;       // slot 1..7 of the project shown
    int SubCurJob = 0;        // the job shown
    std::string SubTag;       // "", "S", "SU" or "JIB"
    std::string SubStartCode; // modes 2, 52, 10: code part of the start key
    std::string SubStartKind; // "N" a detail line, "M" a list item
    int SubStartSeq = 0;      // Seq part of the start key, 0 for a list item
    std::string SubPickedKey; // the key the last pick handed back
    bool SubPicked = false;
    std::string StartKey; // where the panels open

    // Equipment-cost mode: the opening job is E (the five equipment buttons).
    bool Jung() const { return SubInitJob == 2; }
};
SubWinState& SubState();

// ---- opening ----

struct SubModeTraits {
    bool modal = true;
    bool stayOnTop = false;
    bool splitKey = false; // the start key is split into code, Seq and kind
    bool jobByCodeAtShow = false;
    bool projectStrip = true; // the seven project panels can be pressed
};
SubModeTraits TraitsOfMode(int mode);

// Binds the state to a caller (everything but the slot): the job shown is
// N, the tag trimmed and upper-cased, the start key split in the modes that
// split it. Returns the start key the panels open at.
std::string BindSubWin(SubWinState& s, const std::string& startKey, const std::string& tag,
                       int mode, int job);

// ---- jobs ----

// The job ShowJob shows for a requested one, or -1 when the caller mode
// refuses it (modes 4, 5 and 52 always show Q, N and J).
int AllowedJob(const SubWinState& s, int job);
// Jobs listed by the resource pick list (M, L, G, Q, F) and by the bill tree.
bool PickListJob(int job);
bool TreeJob(int job);
// The bill-tree job the window falls back on while the pick list is missing.
int FallbackTreeJob(const SubWinState& s);

// Where a typed key sends the window (SetJobByCode); change false: stays.
struct JobRoute {
    bool change = false;
    bool pickList = false;
    int job = 0;
};
JobRoute RouteOfKey(const SubWinState& s, const std::string& key);

// ---- keys handed over by the caller ----

enum class SubKey { Up, Down, PageUp, PageDown, Enter, Escape, F4, F6, Insert, Other };
enum class SubAction { None, ScrollUp, ScrollDown, PageUp, PageDown, Pick, Close, Find, Add };
struct KeyRoute {
    SubAction action = SubAction::None;
    bool pickList = false; // the cursor keys go to the pick list
};
KeyRoute ForwardKeyRoute(const SubWinState& s, SubKey key);

// ---- buttons (UpdateStatus) ----

enum SubJobButton {
    BtnN,
    BtnH,
    BtnE,
    BtnM,
    BtnL,
    BtnG,
    BtnQ,
    BtnF, // C_Pnl_Com
    BtnJE,
    BtnJM,
    BtnJL,
    BtnJG,
    BtnJF, // C_Pnl_Jung
    SubJobButtonCount
};
struct SubButtonState {
    bool visible = true;
    bool enabled = true;
    bool operator==(const SubButtonState&) const = default;
};
struct SubButtons {
    std::array<SubButtonState, SubJobButtonCount> jobs{};
    SubButtonState jib, addIns, copy, filter, add;
    std::string addInsHint = "후삽입(Ctrl+Ins)";
    std::string firstCaption = "내역서";
    bool projectStrip = true;
};
SubButtons ButtonsOf(const SubWinState& s, bool selection);
// The job button a job highlights (SetJob); -1 for none.
int HighlightOf(const SubWinState& s, int job);
// The price-database button follows the job shown.
bool DbCallEnabled(int job);

// ---- popup menu of both grids ----

enum class SubCmd {
    Add,
    Pick,
    SelectByCondition,
    Copy,
    Find,
    ShowMemo,
    Collapse,
    Expand,
    CollapseAll,
    ExpandAll,
    PreviousWork,
    ChangeJob,
    NextProject,
    PrevProject,
    Separator
};
struct PopupItem {
    SubCmd cmd = SubCmd::Separator;
    std::string caption; // "-" for a separator
    std::string shortcut;
    bool enabled = true;
};
// rowSelect: the visible panel is in row-select mode; anyVisible false
// gives an empty menu.
std::vector<PopupItem> PopupOf(const SubWinState& s, bool anyVisible, bool treeVisible,
                               bool selection, bool rowSelect);

// ---- selection ----

// Slot digit, job digit, the code padded to 12 and, for a detail line
// (seq >= 0), the Seq right-aligned in 5.
std::string MakeSelectKey(int slot, int job, const std::string& code, int seq = -1);

enum class SelectVerdict { Toggle, Refuse, RefuseWithMessage };
inline constexpr const char* SelectRuleMessage =
    "1. 작성하고 있는 산출근거식의 목록과 같아야 합니다.\n2. 작성하고 있는 Seq번호보다  작아야 "
    "합니다.";
// Whether a row may be selected: nothing in mode 5, no list item in modes 1,
// 2 and 52, nothing for a memo editor on a list item, only the earlier lines
// of its own item for a memo editor on a detail line.
SelectVerdict SelectionVerdict(const SubWinState& s, bool listItem, const std::string& code,
                               int seq);
// Adds the key to the shared lists, or removes it when present; true when
// it is selected afterwards.
bool ToggleSelection(const std::string& key);
// Adds the keys not selected yet (find results).
void AddKeysToSelection(const std::vector<std::string>& keys);
void ClearSelection();
bool IsSelected(const std::string& key);

// ---- the pick ----

// The row under the cursor as the pick reads it.
struct PickRow {
    std::string mark;  // "FILE2" list item, "FILE1" detail line, a table name, "" empty
    std::string code;  // F_CODE of the row's record (a line's: its item's code)
    int seq = 0;       // a detail line's Seq
    std::string child; // a detail line's F_CODE1
    bool operator==(const PickRow&) const = default;
};
// The key handed back for the current row, with SubPickedKey, SubPicked and
// (mode 1 on equipment-basis rows) SubCurJob set; false for an empty row.
bool PickedKeyOf(SubWinState& s, const PickRow& row);

// The recent-positions entry a panel records when it is left.
std::string RowStartKey(const PickRow& row);

// Enter handed over by the caller's cell editor (modes 1 and 4), with the
// code typed in the cell. The window follows the typing to the nearest row,
// which may hold another code: the row is taken only when it holds the typed
// code, or when the user moved the window's cursor to it after the window
// last followed the typing, or when nothing is typed (the window opened on an
// empty cell by F2 or 코드불러오기). Otherwise the typed code stands and the caller
// takes it its own way (an unknown code is offered for registration).
bool EnterTakesRow(const PickRow& row, const std::string& typed, bool movedByUser);

} // namespace vyn
