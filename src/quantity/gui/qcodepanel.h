#pragma once
// TQCodePanel: the take-off code panel of job 6. A grid over the flat row
// window (boq/rowwindow.h) of the project's QCODE table with the calculated
// values of each code, the bill panel's selection steps (boq/selection.h),
// in-place editing through the commit rules of quantity/qcodes.h and, below
// a splitter, the take-off formula editor TSurangPanel coupled to the
// current row. The take-off code operations go through TakeOffOps(); the
// windows not built yet give the not-ready notice.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boq/rowwindow.h"
#include "boq/selection.h"
#include "panellayer/workpanel.h"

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

class TQCodePanel : public QWidget, public TWorkPanel, public RowReader {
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
    void ToggleMode() override;
    void EditRecord() override;
    void AddRecord() override;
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

    int XProj_No = 0;
    TRowWindow& Window() { return *window_; }
    TSurangPanel* Editor() const { return editor_; }
    bool bPrc_Display() const { return lowerOn_; }
    bool EditorFullScreen() const { return fullScreen_; }
    // Grid column of a logical column (1..5), -1 when hidden; and back.
    int GridCol(int logical) const;
    int LogicalCol(int gridCol) const;
    // The row's code as stored (blank-padded) and its record (0: blank row).
    std::string RowCode(int row) const;
    uint32_t RowRecNo(int row) const;
    bool RowMarked(int row) const;
    // How often the editor was given a row to load (a held key loads once).
    int MemoLoads() const { return memoLoads_; }
    // Re-reads the window from the remembered start record / the first row.
    void ReloadWindow();
    void ReloadFromTopRow();
    // Applies a cell's typed text as the grid editor does on closing.
    bool CommitCell(int gridCol, int row, const std::string& text);
    // The drop of a dragged window-layout button or of rows of another
    // take-off grid at a point of the grid.
    void DropProjectButton(int windowNo, int x, int y);
    void DropGridRows();
    // Runs a drag this panel starts with its payload (tests); unset: QDrag.
    std::function<void(QMimeData&)> DragRunner;
    // The selection step of a gesture on the current row.
    void SelectRows(SelectGesture gesture);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // RowReader
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

    void Build();
    bool TableOpen() const;
    TVynTable* Table() const;
    int Slot() const;
    void PushRows();
    void AfterMove(bool show);
    void ShowCurrentRow();
    void SyncScrollBar();
    void FireModeChg();
    void ClearMarks();
    bool GridKey(int key, Qt::KeyboardModifiers mods);
    void GridDrawCell(QPainter& p, int col, int row, const QRect& r, unsigned st);
    void EditorToggled(bool shown);
    void EditTextChanged(int col, int row, const QString& text);
    void MoveAfterEdit(int col, int row, bool blankRow);
    void MoveDown(int row);
    void StartDrag();
    bool CurrentHasRecord() const;
    std::vector<std::string> CurrentCodes() const;
    bool Selected(const char* empty);
    void SanModify(bool modify);
    // Re-reads the shown rows of a record after the editor stored into it;
    // the editor's text and the current record stay.
    void RefreshRecord(uint32_t recNo);
    void SanEntered();

    struct Row {
        std::string code, des, size, mark, source;
        double qty = 0;
        uint32_t recNo = 0;
        std::vector<std::string> cells; // by logical column
    };

    std::vector<Row> rows_;
    std::unique_ptr<TRowWindow> window_;
    KeyList noExpanded_;
    std::string selectTable_;
    TSelection selection_;
    SelectGesture pending_ = SelectGesture::None;
    TVynGrid* grid_ = nullptr;
    QWidget* pnlGrid_ = nullptr;
    QWidget* lower_ = nullptr;
    QSplitter* split_ = nullptr;
    TSurangPanel* editor_ = nullptr;
    QScrollBar* scb_ = nullptr;
    QToolButton* exit_ = nullptr;
    QLineEdit* f_ = nullptr;
    uint32_t reloadRecNo_ = 0;
    bool rowSelect_ = true;
    bool pushing_ = false;
    bool lowerOn_ = true;
    bool fullScreen_ = false;
    int savedHeight_ = 0;
    bool keyReleased_ = true;
    bool rowChangePending_ = false;
    int editCol_ = 0, editRow_ = 0;
    bool editBlank_ = false;
    std::string editOld_;
    bool cancel_ = false;
    bool enterPressed_ = false;
    QPoint pressAt_;
    bool dragAllowed_ = false;
    int memoLoads_ = 0;
};

} // namespace vyn
