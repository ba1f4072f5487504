#pragma once
// The bill browser: TComNaePanel, a read-only Kind 11 tree of 18 rows over
// an open project's bill (costsummary/jibmodel.h, TComNaeModel), and the
// modal dialog TFM_CallVynNae that shows the current row's unit prices and
// amounts below it and hands the pick back through the module-wide values
// of costsummary/callvynnae.h.

#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>

#include "costsummary/callvynnae.h"
#include "costsummary/gui/comnaetree.h"
#include "costsummary/jibmodel.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QScrollBar;
class QToolButton;

namespace vyn {

class TVynGrid;

class TComNaePanel : public TComNaeTreePanel {
    Q_OBJECT
public:
    explicit TComNaePanel(QWidget* parent = nullptr);
    ~TComNaePanel() override;

    void SetXA_Vyn(TProjInfo* project) { model_.SetProject(project); }
    bool RowSelect() const { return true; }
    // (panel, column, row, edit) — the current row was reported.
    std::function<void(TComNaePanel*, int col, int row, bool edit)> OnSelectCol;
    // The row action's item code, for the dialog's work-type field.
    std::function<void(const std::string& code)> OnRowCode;

    void OpenJob(int codeClass);
    void ToggleRow();
    void ReloadWindow();
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);
    void ShowRowStatus();

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void PushRows();
    void AfterMove(bool moved) override;
    void DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned state);
    int GridColOf(ComNaeCol c) const;

    QScrollBar* bar_ = nullptr;
    QPixmap plus_, minus_;
    bool pushing_ = false;
    bool keyHeld_ = false; // rows are reported at the key's release
};

class TFM_CallVynNae : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CallVynNae(QWidget* parent = nullptr);
    ~TFM_CallVynNae() override;

    static bool SetCopyMode(TProjInfo* project, const std::string& mode) {
        return SetCallNaeMode(project, mode);
    }
    TComNaePanel* Panel() const { return panel_; }
    QLineEdit* Edit1() const { return edit1_; }
    QLineEdit* Edit2() const { return edit2_; }
    QLineEdit* Edit3() const { return edit3_; }
    QToolButton* CopyButton() const { return copy_; }
    QString AmountText(int i) const; // 0 total, 1 ma, 2 la, 3 eq
    QString UnitText(int i) const;

    void SelectCol(TComNaePanel* panel, int row);
    void C_SBT_CopyClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TComNaePanel* panel_ = nullptr;
    QWidget* panel2_ = nullptr;
    QLineEdit *edit1_ = nullptr, *edit2_ = nullptr, *edit3_ = nullptr;
    QToolButton* copy_ = nullptr;
    QLabel* unit_[4] = {};
    QLabel* amt_[4] = {};
    QMenu* menu_ = nullptr;
};

// Fills the automatic builder's amount copy and the report option dialog's
// work-type choice with the browser.
void InstallBillBrowser();

} // namespace vyn
