#pragma once
// TQCodePanel: the take-off code panel of job 6. A flat code panel
// (panellayer/gui/flatcodepanel.h) over the project's QCODE table with the calculated
// values of each code, the bill panel's selection steps (panellayer/selection.h),
// in-place editing through the commit rules of quantity/qcodes.h and, below
// a splitter, the take-off formula editor TSurangPanel coupled to the
// current row. The take-off code operations go through TakeOffOps(); the
// windows not built yet give the not-ready notice.

#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/selection.h"
#include "panellayer/workpanel.h"
#include "quantity/qcodes.h"

class QLineEdit;
class QMimeData;
class QPainter;
class QScrollBar;
class QSplitter;
class QToolButton;

namespace vyn {

class TVynGrid;
class TVqCustomGrid;
class TSurangPanel;

// Registers the take-off panel for job 6.
void RegisterQCodePanel();

class TQCodePanel : public TFlatCodePanel, public TWorkPanel {
    Q_OBJECT
public:
    explicit TQCodePanel(QWidget* parent = nullptr, int rows = 0);
    ~TQCodePanel() override;

    // ---- the contract ----
    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }
    TMemoEditor* Xpnl_Surang() override;
    bool GridAreaEnabled() const override;
    void PanelHiding() override;
    bool RowSelect() const override { return rowSelect_; }
    bool RowEntry(int row, PanelRow& entry) const override;
    void SetbPrc_Display(bool on) override;
    void OpenJob(int nJob) override;
    void GotoKey(const std::string& Key, int Flag, int Row) override;
    void SetEditorFullScreen(bool full) override;
    void RefreshRows() override;
    void ToggleMode() override { ToggleRowSelect(); }
    void EditRecord() override { EditCell(); }
    void AddRecord() override { AddBlankRow(); }
    void DeleteRecord() override;
    void CopySelection() override;
    void PasteSelection() override;
    void SelectByCondition() override;
    void FindCode() override;
    void ShowSort() override;
    void ShowUseList() override;
    void SelectJob() override;
    void CallSubWin() override;
    void MoveProject(const std::string& Dir) override;
    void InsertSpecialChar() override;
    void ChangeCode() override;
    void SelfCopy() override;
    void BulkUpdate() override;
    void RunMacro() override;
    void Calculate() override;
    void CalculateAll() override;
    void OpenMemoEditor(const std::string& how) override;
    void CopyChildLines() override;
    void PrintItems() override;

    TSurangPanel* Editor() const { return editor_; }
    bool bPrc_Display() const { return lowerOn_; }
    bool EditorFullScreen() const { return fullScreen_; }
    // The row's code as stored (blank-padded) and its record (0: blank row).
    std::string RowCode(int row) const;
    uint32_t RowRecNo(int row) const;
    bool RowMarked(int row) const;
    // How often the editor was given a row to load (a held key loads once).
    int MemoLoads() const { return memoLoads_; }
    // How many F_QTYMEMO texts the rows were read with (each row's once per page).
    int QtyMemoReads() const { return qtyMemoReads_; }
    // Applies a cell's typed text as the grid editor does on closing.
    bool CommitCell(int gridCol, int row, const std::string& text);
    // The drop of a dragged window-layout button or of rows of another
    // take-off grid at a point of the grid.
    void DropProjectButton(int windowNo, int x, int y);
    void DropGridRows();
    // The selection step of a gesture on the current row.
    void SelectRows(SelectGesture gesture);

private:
    // the table and its rows
    TVynTable* Table() const override;
    TProjInfo* Project() const override { return XA_Vyn(); }
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void Reloaded() override;
    std::string RecentName(const FlatRow& cur) const override;
    bool CurrentHasRecord() const;
    std::vector<std::string> CurrentCodes() const;
    // Re-reads the shown rows of a record after the editor stored into it;
    // the editor's text and the current record stay.
    void RefreshRecord(uint32_t recNo);

    // status, keys and mouse
    void Build();
    void ShowRowStatus() override;
    void FireModeChg() override;
    void PanelEntered() override;
    void EdgeMoved(ScrollCode code, bool moved) override;
    void KeyPressed(const QKeyEvent&) override {}
    KeyTake PanelKey(int key, Qt::KeyboardModifiers mods, int row) override;
    void MousePressed(int col, int row, Qt::KeyboardModifiers mods) override;
    KeyList& Keys() override { return TSelectList; }
    void ClearMarks() override;
    bool Selected(const char* empty);
    void Dropped(QDropEvent& e) override;

    // the cell editor and the take-off editor below
    bool EditorKey(int key, Qt::KeyboardModifiers mods) override;
    void EditorToggled(bool shown) override;
    void EditTextChanged(int col, int row, const QString& text) override;
    const std::function<void(const std::string&)>& EditJobs() const override { return OnEditJob; }
    // The cursor after an edit closed with Enter.
    void AdvanceAfterEdit(int col, int row, bool blankRow);
    void SanModify(bool modify);
    void SanEntered();

    std::string selectTable_;
    TSelection selection_;
    SelectGesture pending_ = SelectGesture::None;
    QWidget* pnlGrid_ = nullptr;
    QWidget* lower_ = nullptr;
    QSplitter* split_ = nullptr;
    TSurangPanel* editor_ = nullptr;
    QLineEdit* f_ = nullptr;
    bool lowerOn_ = true;
    bool fullScreen_ = false;
    int savedHeight_ = 0;
    bool editBlank_ = false;
    bool enterPressed_ = false;
    int memoLoads_ = 0;
    int qtyMemoReads_ = 0;
};

} // namespace vyn
