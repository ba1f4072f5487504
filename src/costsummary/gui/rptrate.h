#pragma once
// The premium statement window ("할증내역서[code]") and its rate panel: the
// rate items as list rows and, below an expanded item, its rate lines with
// the three percentages that are the only cells a user may edit. The tables
// and the premium copy live in costsummary/premium.h; the tree is the bill
// browser's model (costsummary/jibmodel.h) over the rate tables.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

#include "controls/gridlayout.h"
#include "costsummary/gui/comnaetree.h"
#include "costsummary/jibmodel.h"
#include "costsummary/premium.h"

class QLineEdit;
class QMenu;
class QPainter;
class QScrollBar;
class QToolButton;

namespace vyn {

class TProjInfo;
class TVynGrid;
class TVynTable;

class TRatePanel : public TComNaeTreePanel {
public:
    explicit TRatePanel(QWidget* parent);
    ~TRatePanel() override;

    TProjInfo* XA_Vyn = nullptr;
    TVynTable* XFILE1 = nullptr; // rate lines
    TVynTable* XFILE2 = nullptr; // rate items
    QScrollBar* ScrollBar() const { return bar_; }
    KeyList& TExpandedList() { return model_.TExpandedList; }
    std::string& StartKey() { return model_.StartKey; }
    bool RowSelect() const { return rowSelect_; }
    int nClass = 0;

    std::function<void()> OnModeChg;
    std::function<void()> OnCloseWindow; // Esc in row-select mode

    void GotoKey();
    void EditRecord();
    void ToggleMode();
    void ToggleRow();
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);

    // The text a percentage cell shows for a row ("" for list rows and text lines).
    std::string RateText(int row, RatePart part) const;

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int GridColOf(GridSlot s) const;
    void PushRows();
    void AfterMove(bool moved) override;
    void EditModeChange(bool editing);
    void MoveAfterEdit(int col, int row);
    bool RateColumn(int col, RatePart& part) const;
    void DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned state);
    // A recent-position entry for a row (toggle, hiding).
    void AddRecent(int row);

    QScrollBar* bar_ = nullptr;
    bool rowSelect_ = true, pushing_ = false, cancelled_ = false, redirected_ = false;
    int editCol_ = 0, editRow_ = 0;
    std::string editOld_;
    QMetaObject::Connection filter_;
};

class TFM_RptRate : public QDialog {
public:
    // print: the report window's option dialog for "RptB08".
    TFM_RptRate(QWidget* parent, std::function<void(const std::string&)> print);
    ~TFM_RptRate() override;

    // Prepares the window for the project; false: it is not shown.
    bool OpenRateTables(TProjInfo& project, const std::string& projectFolder);
    // f_24calc with the three overall percentages of the window.
    bool f_24calc();
    PremiumRates Rates() const;

    TRatePanel* Panel() const { return panel_; }
    TPremium& Tables() { return premium_; }
    QLineEdit* RateField(int i) const { return rates_[i]; } // 0 material, 1 labour, 2 expense
    QMenu* PopupMenu() const { return C_Pmn_Main; }

    void C_Sbt_InitClick();
    void C_Sbt_PackClick();
    void Print();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::function<void(const std::string&)> print_;
    TPremium premium_;
    TProjInfo* project_ = nullptr;
    TRatePanel* panel_ = nullptr;
    QLineEdit* rates_[3] = {};
    QMenu* C_Pmn_Main = nullptr;
};

// The window open now answers the premium bill's recalculation (nullptr
// when none is open).
TFM_RptRate* CurrentRateWindow();

// Opens the window from the report window's menu for RptB08.
void InstallPremiumStatement();

} // namespace vyn
