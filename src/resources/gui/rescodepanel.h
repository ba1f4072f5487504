#pragma once
// The material, labour and expense code panels of the work windows
// (TMCodePanel, TLCodePanel, TGCodePanel): a grid over the flat row window
// (boq/rowwindow.h) of the project's code table, a bottom price strip with
// the code-system text, selection, in-place editing through the commit
// rules of resources/rescodes.h, delete and copy between projects through
// resources/rescopy.h. The windows of other subsystems open through their
// ports (resources/pricedbport.h, boq/subwinport.h), which give the
// not-ready notice while empty.

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boq/rowwindow.h"
#include "boq/selection.h"
#include "panellayer/workpanel.h"
#include "resources/rescodes.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QPainter;
class QScrollBar;
class QToolButton;

namespace vyn {

class TVynGrid;
class TVqCustomGrid;

// Registers the three panels for jobs 3 to 5.
void RegisterResCodePanels();

// The keys taken by the last Ctrl+C of a code panel: a copy, so later
// selections never change what is pasted.
struct ResCopyRecord {
    std::string projectCode;
    std::string tableName; // "" when nothing was selected
    int codeClass = 0;
    KeyList keys;
};
ResCopyRecord& LastResCopy();

// Grid rows of a code panel dropped on a project button: the kind's copy of
// the dragged selection into `target`. False for rows of other panels.
bool DropResRowsOnProject(TProjInfo& target, const std::string& sourceMark);

class TResCodePanel : public QWidget, public TWorkPanel, public RowReader {
    Q_OBJECT
public:
    TResCodePanel(ResKind kind, QWidget* parent = nullptr, int rows = 0);
    ~TResCodePanel() override;

    const ResKindInfo& Info() const { return ResKindOf(kind_); }

    // ---- the contract ----
    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }
    void PanelHiding() override;
    bool RowSelect() const override { return rowSelect_; }
    bool RowEntry(int row, PanelRow& entry) const override;
    void SetbPrc_Display(bool on) override;
    void OpenJob(int nJob) override;
    void GotoKey(const std::string& Key, int Flag, int Row) override;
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
    void CopyUnitPrice() override;
    void CallPriceDb() override;
    void ShowMaterialBook() override;
    void UpdateAppliedPrice();

    int XProj_No = 0;
    TRowWindow& Window() { return *window_; }
    // Grid column of a logical column (ResColumnAt), -1 when hidden.
    int GridCol(int logical) const;
    // Logical column of a grid column, 0 for none.
    int LogicalCol(int gridCol) const;
    QString PriceText(int set, int part) const;
    QString CodeSystemLabel() const;
    bool PriceRed(int set) const;
    // Re-reads the window from the record of row 1.
    void ReloadFromTopRow();
    void ReloadWindow();
    // Applies a cell's typed text as the grid editor would on closing.
    bool CommitCell(int gridCol, int row, const std::string& text);
    void ToggleRowSelection(int row);
    // Applies the pending gesture to a row holding a record (row-select mode).
    void SelectRows(SelectGesture gesture, int row);
    // The cursor after a commit, by the move-direction option.
    void MoveAfterEdit(int col, int row);

    // Drag and drop of rows. A drag runs through DragRunner when set (tests),
    // else through QDrag.
    std::function<void(QMimeData& mime)> DragRunner;
    bool AcceptsDrop(const QMimeData& mime) const;
    // A drop at a point of the grid's viewport.
    void DropAt(const QMimeData& mime, QPoint at);

private:
    // RowReader
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

    void Build();
    bool TableOpen() const;
    TVynTable* Table() const;
    void PushRows();
    void AfterMove(bool show);
    void ShowRowStatus();
    // The current cell changed: the strip, the events and the pending gesture.
    void RowChanged();
    // While a key is held: only the record, the scroll position and the gesture.
    void RowChangedQuiet(int row);
    void KeyReleased(int key, Qt::KeyboardModifiers mods);
    void StartDrag();
    void RefuseEdit(int col, int row, bool reopen);
    void AdvanceRow(int row);
    void FireModeChg();
    int Slot() const;
    void GridDrawCell(QPainter& p, int col, int row, const QRect& r, unsigned st);
    bool GridKey(int key, Qt::KeyboardModifiers mods);
    void EditorToggled(bool shown);
    void EditTextChanged(int col, int row, const QString& text);
    // Makes the codes the selection: keys padded to 12, sorted, no repeats.
    void TakeSelection(std::vector<std::string> codes);
    // Says the kind's "nothing selected" text when the selection is empty.
    bool HasSelection() const;
    bool eventFilter(QObject* o, QEvent* e) override;

    struct Row {
        std::string code, name, size, mark;
        uint32_t recNo = 0;
        std::vector<std::string> cells; // by logical column
    };

    ResKind kind_;
    std::vector<Row> rows_;
    std::unique_ptr<TRowWindow> window_;
    KeyList noExpanded_;
    TVynGrid* grid_ = nullptr;
    QWidget* pnlGrid_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* codeSystem_ = nullptr;
    std::vector<std::vector<QLabel*>> values_; // [set][part]
    std::vector<QLabel*> titles_;
    QScrollBar* scb_ = nullptr;
    QToolButton* exit_ = nullptr;
    QLineEdit* f_ = nullptr;
    uint32_t reloadRecNo_ = 0;
    bool rowSelect_ = true;
    bool pushing_ = false;
    bool stripOn_ = true;
    int redSet_ = 0;
    int editCol_ = 0, editRow_ = 0;
    std::string editOld_;
    bool cancel_ = false;
    QPoint pressAt_;
    bool dropEnabled_ = false;
    SelectGesture gesture_ = SelectGesture::None;
    std::string selTable_ = "FILE2";
    TSelection selection_{TSelectList, selTable_};
    bool keyReleased_ = true;
    bool statusPending_ = false;
    bool moveArmed_ = false;
    struct PriceCell {
        QString raw, text;
        int width = 0;
    };
    std::vector<PriceCell> priceCells_; // by grid row and column
    QFont priceFont_;
    int priceAscent_ = 0;
    std::array<int, 128> priceAdvance_{}; // advances of the ASCII characters
};

class TMCodePanel : public TResCodePanel {
public:
    explicit TMCodePanel(QWidget* parent = nullptr, int rows = 0)
        : TResCodePanel(ResKind::Material, parent, rows) {}
};
class TLCodePanel : public TResCodePanel {
public:
    explicit TLCodePanel(QWidget* parent = nullptr, int rows = 0)
        : TResCodePanel(ResKind::Labour, parent, rows) {}
};
class TGCodePanel : public TResCodePanel {
public:
    explicit TGCodePanel(QWidget* parent = nullptr, int rows = 0)
        : TResCodePanel(ResKind::Expense, parent, rows) {}
};

} // namespace vyn
