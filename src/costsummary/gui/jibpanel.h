#pragma once
// TJibPanel: the cost summary sheet's work panel. A thin Qt layer over the
// headless model (costsummary/jibmodel.h): the grid of Kind 12 with its own
// vertical bar, the price strip and the memo editor below, the cell editor,
// the key and mouse maps and the painting. The window TFM_JibGae hosts it
// and listens to its events.

#include <QWidget>

#include <functional>
#include <string>

#include "controls/grid.h"
#include "costsummary/jibmodel.h"

class QLabel;
class QMimeData;
class QMouseEvent;
class QPainter;
class QScrollBar;
class QSplitter;

namespace vyn {

class TSanEditor;
class TVynGrid;

class TJibPanel : public QWidget {
    Q_OBJECT
public:
    // rows: data rows of the grid; 0 takes the main window's (18 or 24).
    explicit TJibPanel(QWidget* parent = nullptr, int rows = 0);
    ~TJibPanel() override;

    // ---- published ----
    int XProj_No = 0;
    void SetXA_Vyn(TProjInfo* project);
    TProjInfo* XA_Vyn() const { return model_.Project(); }
    TVynGrid* XGrid() const { return grid_; }
    TSanEditor* Xpnl_San() const { return san_; }
    TJibModel& Model() { return model_; }
    bool RowSelect() const { return rowSelect_; }
    void SetbSub_Display(bool on);
    bool bSub_Display() const { return subDisplay_; }
    std::string EditResult;
    std::string StartKey;
    const int nFile1 = 10, nFile2 = 11, nClass = 7;

    // ---- events ----
    std::function<void(const std::string& cClass)> OnEditJob;
    std::function<void(QWidget* sender, int col, int row, bool edit)> OnSelectCol;
    std::function<void(QWidget* sender, int col, int row, const std::string& text, bool edit)>
        OnTopEdit;
    std::function<void(QWidget* sender, bool rowSelect, bool edit, int selectCount)> OnModeChg;
    std::function<void(QWidget* sender)> OnExitClick;
    std::function<void(bool enter, const std::string& code, const std::string& des)> OnSanEnter;
    std::function<void(QWidget*sender)> OnCalc, OnMacro, OnMunja;
    std::function<void(int nClass, const std::string& menu)> OnMenuCall;

    // ---- commands ----
    void OpenJob(int nClass);
    void GotoKey(const std::string& key, int col, int row);
    void RefreshRows();
    void ReloadWindow();
    void AddRecord();
    void EditRecord();
    void DeleteRecord();
    // F3; without `announce` a clean run ends without its notice.
    void CalcJibAmounts(bool announce = true);
    void RenumberSeq();
    void OpenMemoEditor(const std::string& origin);
    void FindCode();
    void ToggleMode();
    void NormaliseJibRows();
    void CommitInput(int col, int row, const std::string& value);
    void BeginInput(bool begin, bool cancel, const std::string& text);
    void NaeCancel() { BeginInput(false, true, {}); }
    void ShowRowStatus(int col, int row);

    // The grid column of a sheet column (-1 when not shown) and back.
    int GridColOf(JibCol c) const;
    JibCol JibColOf(int gridCol) const;
    // The keys as the grid's key handler gets them; true when consumed.
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);
    // Texts of the price strip: line 0 unit values, 1 amounts; column 0..3.
    QString PriceText(int line, int column) const;
    int ScrollBarMaximum() const;
    int ScrollBarPosition() const;

private:
    void Build();
    void PushRows();
    void AfterMove(bool moved);
    void FireModeChg();
    void ApplyModeOptions();
    void GridDrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState st);
    void GridEditModeChange(bool editing);
    void GridSetEditText(int col, int row, const QString& text);
    bool EditorKey(int& key, Qt::KeyboardModifiers mods);
    void MoveAfterEdit(int col, int row);
    void SetCellText(int col, int row, const std::string& text);
    std::string CellText(int col, int row) const;
    void ApplyCommit(const JibCommit& c, int col, int row);
    void PickBillCode();
    void OpenSubWinBeside();
    void ClearPrice();
    void SetPrice(int line, const double v[4], int dec);
    void SanModify(bool modify, bool focus);
    void SetSanFullScreen(bool full);
    std::string SanHeadText(int row) const;
    std::string SanLineText(int row) const;
    bool eventFilter(QObject* o, QEvent* e) override;
    void GridMouseMove(QMouseEvent* m);
    void StartRowDrag();
    bool MemoDrag(QEvent* e); // drags from a work grid onto the memo
    bool IsMemoWidget(QObject* o) const;
    int Slot() const;

    TJibModel model_;
    TVynGrid* grid_ = nullptr;
    QScrollBar* scb_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* pnlGrid_ = nullptr;
    QWidget* bottom_ = nullptr;
    QWidget* price_ = nullptr;
    QLabel* unit_[4] = {};
    QLabel* amt_[4] = {};
    TSanEditor* san_ = nullptr;
    bool rowSelect_ = true;
    bool subDisplay_ = true;
    bool pushing_ = false;
    bool fullScreen_ = false;
    int savedBottomHeight_ = 0;
    // edit state
    int editCol_ = 0, editRow_ = 0;
    std::string editOldText_;
    bool editCancelled_ = false;
    bool editRedirected_ = false;
    bool enterUsed_ = false;
    bool typing_ = false;
    // The key being handled in the cell editor erases (BackSpace, Delete,
    // cut): what is left never opens the bill-code pick.
    bool erasing_ = false;
    // dragging
    bool dragArmed_ = false;
    int downX_ = 0, downY_ = 0;
};

} // namespace vyn
