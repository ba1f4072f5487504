#pragma once
// The cost summary panel without its widgets: the row buffer over JCODE2 and
// JCODE1 kept by the work panels' row window (panellayer/rowwindow.h), the reload
// anchor, the selection of lines, and the rules of the panel's commands —
// which cells open, the typing filter, committing a cell, the Seq offered to
// a new line, deleting, renumbering and calculating. The Qt panel
// (costsummary/gui/jibpanel.h) draws these rows and turns keys into calls.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boq/naerows.h"
#include "core/projservices.h"
#include "panellayer/rowwindow.h"

namespace vyn {

class TProjInfo;

// The columns of the sheet's grid by meaning (the grid finds each by its caption).
enum JibCol : int {
    jcS,
    jcSeq,   // "순 번"
    jcSos,   // "*/S"
    jcCode,  // "코  드"
    jcName,  // "명  칭"
    jcSize,  // "규  격"
    jcQty,   // "수량"
    jcUnit,  // "단위"
    jcTotal, // "합  계"
    jcMa,    // "재료비"
    jcLa,    // "노무비"
    jcEq,    // "경  비"
    jcBigo,  // "비  고"
    JibColCount
};

// The row buffer: one AList record and the cell texts of each window row
// (entry 0 is the title row and stays empty).
class TJibRows : public RowReader {
public:
    TJibRows(int rows, KeyList& selection, std::string& selectSource);
    void SetRows(int rows);
    std::vector<AList> List;
    std::vector<std::array<std::string, JibColCount>> Cells;
    // Names of the lines: "." or ">" first or a child code give them amounts.
    std::vector<bool> HasAmounts;

    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int row, TVynTable& detail) override;
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

private:
    KeyList& select_;
    std::string& selectSource_;
};

enum class JibRowKind { Empty, List, Line };

// What a commit asks of the panel afterwards.
struct JibCommit {
    bool ok = false;
    bool reopen = false;      // the editor opens again on the cell
    bool clearCell = false;   // the cell is emptied (else the old text comes back on a refusal)
    bool keepTyped = false;   // the reopened editor shows what was typed, for a correction
    bool toQtyColumn = false; // a list row's size committed with Enter
    bool reread = false;      // the window was re-read
};

// The result of the typing filter on the editor's text.
struct JibTyping {
    std::string text;
    int caret = 0;
    bool changed = false;
    bool openPick = false; // the modal bill-code pick opens at once
};

class TJibModel {
public:
    explicit TJibModel(int rows = 18);
    ~TJibModel();

    void SetProject(TProjInfo* project);
    TProjInfo* Project() const { return project_; }
    TJibRows& Rows() { return rows_; }
    const AList& Row(int row) const { return rows_.List.at(size_t(row)); }
    const std::string& Cell(int col, int row) const {
        return rows_.Cells.at(size_t(row))[size_t(col)];
    }
    TRowWindow& Window() { return *window_; }
    int WindowRows() const { return rows_.List.size() >= 2 ? int(rows_.List.size()) - 2 : 0; }
    JibRowKind KindOf(int row) const;

    // ---- state ----
    KeyList TSelectList;
    KeyList TExpandedList;
    std::string SelectSource; // "FILE1", "FILE2" or ""
    std::string AnchorKey;
    std::string ReloadSource; // the reload anchor
    uint32_t ReloadRecNo = 0;
    int Slot = 0; // the project's slot (recent entries)

    // ---- the window ----
    bool Ready() const;
    // The start key and row from the recent positions of class 7.
    void OpenJob();
    void GotoKey(const std::string& key, int row);
    // The last list row, or the last line of it when it is expanded, at the
    // last window row.
    void GotoLast();
    // Anchor := the first window row; reopen both tables; refill.
    void JibReloadAtFirstRow();
    void ReloadWindow();
    // The anchor := the first window row that survives deleting the keys.
    void FindReloadAnchor(const KeyList& keys, const std::string& mode);
    // Detail-table position of a line for the scroll bar (order position − 1).
    int DetailScrollPos(int row);
    int DetailScrollMax();

    // ---- commands ----
    void NormaliseJibRows();
    // Calculates; `shown` runs after the rows were re-read, before the notice
    // (none without `announce`, see ReportJibCalculation).
    void CalcJibAmounts(const std::function<void()>& shown = {}, bool announce = true);
    // Deletes the selection, or the current line alone; false when nothing
    // was deleted (declined, empty row, list rows).
    bool DeleteRecord(int row);
    // The Seq offered below the row: -1 an empty row, 0 renumber first.
    int ProposeSeqAt(int row);
    // Renumbering hook: after a renumber, anchor on the first window row and reload.
    void AfterRenumber();

    // ---- selection ----
    // "CTRLCLICK", "SPACE", "SHIFTDOWN", "SHIFTUP", "SHIFTCLICK", "ESC".
    void SelectRows(const std::string& gesture, int row, bool compareMode = false);
    void ClearSelection();

    // ---- editing ----
    bool CellEditable(int col, int row) const;
    // Whether the memo editor opens on a row: a list row always; a detail
    // line whose child code begins with "F", or whose list row's F_TF is
    // "F", "A" or "J" (the root row's "T" does not qualify).
    bool MemoQualifies(int row);
    JibTyping FilterTyping(int col, int row, const std::string& text, int caret,
                           bool subWinOpen) const;
    // The text the editor starts with (the cell text, or a G line's unit amount).
    std::string PrepareEditText(int col, int row);
    JibCommit CommitJibEdit(int col, int row, const std::string& value, const std::string& oldText,
                            bool enterUsed);
    // The row above an empty row gives the head of a new line.
    std::string HeadAbove(int row) const;

private:
    void FillFromAnchor();
    bool OnRecord(int row);
    JibCommit CommitNewLine(int row, const std::string& value);
    JibCommit CommitLine(int col, int row, const std::string& value, const std::string& oldText);
    JibCommit CommitList(int col, int row, const std::string& value, bool enterUsed);
    void RereadKeepingTop();

    TProjInfo* project_ = nullptr;
    TJibRows rows_;
    std::unique_ptr<TRowWindow> window_;
};

// Texts the panel shows.
inline constexpr const char* SeqFormatText = "Seq번호는 5자리 이하 정수로 표기됩니다.";
inline constexpr const char* SameSeqText = "동일한 번호가 존재합니다.";

// ---- the bill browser's tree ----

// The columns of the browser's grid by meaning.
enum ComNaeCol : int {
    cnS,
    cnCode,
    cnMark,
    cnChild,
    cnName,
    cnSize,
    cnQty,
    cnUnit,
    ComNaeColCount
};

// The browser's row buffer: the rows of the work-panel window with the
// amounts the browser shows (cut to the decimals of each row's code).
class TComNaeRows : public RowReader {
public:
    explicit TComNaeRows(int rows);
    void SetRows(int rows);
    TProjInfo* Project = nullptr;
    int nClass = 0;
    // Rows of the premium rate tables: lines carry their three percentages
    // (cut to 4 decimals) in the amounts, list rows none.
    bool Rates = false;
    std::vector<AList> List;
    std::vector<std::array<std::string, ComNaeColCount>> Cells;

    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int row, TVynTable& detail) override;
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;
};

// A read-only tree over any open project's bill (class 0), unit-price
// analyses (1) or equipment costs (2). It only moves the tables' records.
class TComNaeModel {
public:
    explicit TComNaeModel(int rows = 18);
    ~TComNaeModel();

    void SetProject(TProjInfo* project);
    TProjInfo* XA_Vyn() const { return rows_.Project; }
    TRowWindow& Window() { return *window_; }
    int WindowRows() const { return int(rows_.List.size()) - 2; }
    const AList& Row(int row) const { return rows_.List.at(size_t(row)); }
    const std::string& Cell(int col, int row) const {
        return rows_.Cells.at(size_t(row))[size_t(col)];
    }
    JibRowKind KindOf(int row) const;
    bool RowSelect() const { return true; }

    int nFile1 = 0, nFile2 = 1, nClass = 0;
    KeyList TExpandedList;
    std::string StartKey;

    // Tables of the caller's own (the premium rate items and lines) in place
    // of the project's: the rows then carry percentages. nullptr: the
    // project's tables again.
    void SetTables(TVynTable* list, TVynTable* detail);
    TVynTable* ListTable() const;
    TVynTable* DetailTable() const;

    // Chooses the class's tables; false when its list table is not open.
    // Otherwise the window starts at StartKey (empty: the first item) with the
    // cursor on row 1.
    bool OpenJob(int codeClass);
    // Expands or collapses a list row with lines; nothing on other rows.
    // Answers the row's item code (blank for an empty row).
    std::string ToggleRow(int row);
    void ExpandItem(int row);
    void CollapseItem(int row);
    void ExpandAll();
    void CollapseAll();
    // Anchor := row 1; reopen and refill.
    void RefreshRows();
    void ReloadWindow();
    // Key of a row: a list code padded to 12, a line's code and Seq in 5.
    std::string KeyOfRow(int row) const;
    // Before hiding: StartKey := the key of row 1.
    void Hiding();

private:
    bool Ready() const;
    void RefillAt(int row);

    TComNaeRows rows_;
    TVynTable* ownList_ = nullptr;
    TVynTable* ownDetail_ = nullptr;
    std::unique_ptr<TRowWindow> window_;
    std::string reloadSource_;
    uint32_t reloadRecNo_ = 0;
};

} // namespace vyn
