#pragma once
// The material, labour and expense code panels of the work windows
// (TMCodePanel, TLCodePanel, TGCodePanel): a flat code panel
// (panellayer/gui/flatcodepanel.h) over the project's code table, a bottom price strip with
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
#include <span>
#include <string>
#include <vector>

#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/selection.h"
#include "panellayer/workpanel.h"
#include "resources/rescodes.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QPainter;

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

class TResCodePanel : public TFlatCodePanel, public TWorkPanel {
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
    void CopyUnitPrice() override;
    void CallPriceDb() override;
    void ShowMaterialBook() override;
    void UpdateAppliedPrice();

    QString PriceText(int set, int part) const;
    QString CodeSystemLabel() const;
    bool PriceRed(int set) const;
    // Applies a cell's typed text as the grid editor would on closing.
    bool CommitCell(int gridCol, int row, const std::string& text);
    void ToggleRowSelection(int row);
    // Applies the pending gesture to a row holding a record (row-select mode).
    void SelectRows(SelectGesture gesture, int row);
    // The cursor after a commit, by the move-direction option.
    void MoveAfterEdit(int col, int row);

    bool AcceptsDrop(const QMimeData& mime) const { return DropAccepted(mime); }
    // A drop at a point of the grid's viewport.
    void DropAt(const QMimeData& mime, QPoint at);

private:
    void Build();
    TVynTable* Table() const override;
    TProjInfo* Project() const override { return XA_Vyn(); }
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void OrderTable(TVynTable& t, bool reopened) override;

    // the strip and the events follow the cursor
    void ShowRowStatus() override;
    void AfterMove(bool show) override;
    // The current cell changed: the strip, the events and the pending gesture.
    void RowChanged();
    void RowShown() override { RowChanged(); }
    // While a key is held: only the record, the scroll position and the gesture.
    void RowChangedQuiet(int row);
    void RowPassing(int row) override {
        RowChangedQuiet(row);
        statusPending_ = true;
    }
    void FireModeChg() override;
    void PanelEntered() override;
    void KeyReleased(int key, Qt::KeyboardModifiers mods) override;
    KeyTake PanelKey(int key, Qt::KeyboardModifiers mods, int row) override;
    void MousePressed(int col, int row, Qt::KeyboardModifiers mods) override;
    void DrawDataCell(QPainter& p, int col, int row, const QRect& r, unsigned st) override;
    void Dropped(QDropEvent& e) override;

    // editing
    void EditorToggled(bool shown) override;
    void EditTextChanged(int col, int row, const QString& text) override;
    const std::function<void(const std::string&)>& EditJobs() const override { return OnEditJob; }
    void RefuseEdit(int col, int row, bool reopen);

    // selection
    KeyList& Keys() override { return TSelectList; }
    // Makes the codes the selection: keys padded to 12, sorted, no repeats.
    void TakeSelection(std::vector<std::string> codes);
    // Says the kind's "nothing selected" text when the selection is empty.
    bool HasSelection() const;

    ResKind kind_;
    QWidget* pnlGrid_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* codeSystem_ = nullptr;
    std::vector<std::vector<QLabel*>> values_; // [set][part]
    std::vector<QLabel*> titles_;
    QLineEdit* f_ = nullptr;
    bool stripOn_ = true;
    int redSet_ = 0;
    SelectGesture gesture_ = SelectGesture::None;
    std::string selTable_ = "FILE2";
    TSelection selection_{TSelectList, selTable_};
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
