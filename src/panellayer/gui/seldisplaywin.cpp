/*
 * Shows a modal-style choice between two tabs, one with switches and one with an expression, and
 * keeps the answer in model_. Switch and tab changes go to the model at once and the switches are
 * redrawn from it, while the expression is handed over only on OK. The first showing loads the
 * widgets from the model; closing goes through Confirm or Cancel on it.
 */
#include "panellayer/gui/seldisplaywin.h"

#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "panellayer/chamjo.h"
#include "panellayer/gui/chamjowin.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyn {

TFM_SelDisplay::TFM_SelDisplay(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("목록선택"));
    setFont(GulimCheFont(12));
    C_PCl_Find = new QTabWidget(this);
    C_TSh_Pg1 = new QWidget;
    C_TSh_Pg2 = new QWidget;
    C_PCl_Find->addTab(C_TSh_Pg1, QStringLiteral("선택구분"));
    C_PCl_Find->addTab(C_TSh_Pg2, QStringLiteral("매크로식으로"));
    C_Rbt_All = new QRadioButton(QStringLiteral("전  체"), C_TSh_Pg1);
    // An auto-exclusive radio button that is checked cannot be unchecked by code, and ShowSwitches
    // has to clear this one when the model says so.
    C_Rbt_All->setAutoExclusive(false);
    C_Rbt_All->setChecked(true);
    C_Ckb_Ho = new QCheckBox(QStringLiteral("호  표"), C_TSh_Pg1);
    C_Ckb_San = new QCheckBox(QStringLiteral("산  근"), C_TSh_Pg1);
    C_Ckb_Ho->hide();
    C_Ckb_San->hide();
    auto* p1 = new QHBoxLayout(C_TSh_Pg1);
    p1->addWidget(C_Rbt_All);
    p1->addWidget(C_Ckb_Ho);
    p1->addWidget(C_Ckb_San);
    p1->addStretch();
    const TExprPageWidgets pg2 = BuildExprPage(C_TSh_Pg2);
    C_Lbl_Pg2 = pg2.label;
    C_Spt_Chmjo = pg2.button;
    C_Edt_MacSel = pg2.edit;
    C_Bbt_Ok = new QPushButton(QStringLiteral("선 택"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취 소"), this);
    LayOutPagedDialog(this, C_PCl_Find, C_Bbt_Ok, C_Bbt_Cancel);

    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_SelDisplay::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_SelDisplay::C_Bbt_CancelClick);
    connect(C_Spt_Chmjo, &QToolButton::clicked, this, &TFM_SelDisplay::C_Spt_ChmjoClick);
    // Switching this off by hand does not reach the model; ShowSwitches then puts the button back
    // to what the model holds.
    connect(C_Rbt_All, &QRadioButton::toggled, this, [this](bool on) {
        if (syncing_) return;
        if (on) model_.SetAll(true);
        ShowSwitches();
    });
    connect(C_Ckb_Ho, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        model_.SetHo(on);
        ShowSwitches();
    });
    connect(C_Ckb_San, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        model_.SetSan(on);
        ShowSwitches();
    });
    connect(C_PCl_Find, &QTabWidget::currentChanged, this, [this](int index) {
        // Tabs count from 0 and the model's pages from 1, so tab 1 is page 2, the expression page.
        model_.SetPage(index + 1);
        if (index == 1) C_Edt_MacSel->setFocus();
    });
    keys_ = new ComboKeyFilter([this](QWidget* w, int a) { KeyAnswer(w, a); }, this);
    for (QWidget* w : std::initializer_list<QWidget*>{C_Bbt_Ok, C_Bbt_Cancel, C_Rbt_All, C_Ckb_Ho,
                                                      C_Ckb_San, C_Edt_MacSel})
        w->installEventFilter(keys_);
    CentreOnScreenWhenShown(this);
}

void TFM_SelDisplay::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Later show events, such as after hiding the dialog, must not reload the widgets over what
    // the user has entered.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// SelKind has to be set before the first showing, because the caption is read from it here and not
// again.
void TFM_SelDisplay::FormShow() {
    setWindowTitle(QStringFromCp949(SelCaption(SelKind)));
    model_.Show();
    C_Ckb_Ho->setVisible(model_.HoSanShown());
    C_Ckb_San->setVisible(model_.HoSanShown());
    C_Edt_MacSel->setText(QStringFromCp949(model_.Expression()));
    const int page = model_.Page();
    C_PCl_Find->setCurrentIndex(page - 1);
    // currentChanged fires only when the index really changes. If the page is already the current
    // tab the handler does not run, so the page is set here, and the focus below, without relying
    // on it.
    model_.SetPage(page);
    ShowSwitches();
    if (page == 2) C_Edt_MacSel->setFocus();
}

void TFM_SelDisplay::ShowSwitches() {
    // setChecked emits toggled, whose handlers would write half-updated switches back into the
    // model and call this method again; the flag makes them return at once.
    syncing_ = true;
    C_Rbt_All->setChecked(model_.All());
    C_Ckb_Ho->setChecked(model_.Ho());
    C_Ckb_San->setChecked(model_.San());
    syncing_ = false;
}

void TFM_SelDisplay::KeyAnswer(QWidget*, int answer) {
    if (answer == 1)
        focusPreviousChild();
    else if (answer == 2)
        focusNextChild();
    else if (answer == 27)
        C_Bbt_CancelClick();
}

void TFM_SelDisplay::C_Bbt_OkClick() {
    model_.SetExpression(Cp949FromQString(C_Edt_MacSel->text()));
    // When Confirm returns false the dialog stays open with its text intact. The expression is
    // passed on whichever tab is showing.
    if (model_.Confirm()) QDialog::done(QDialog::Accepted);
}

void TFM_SelDisplay::C_Bbt_CancelClick() {
    reject();
}

// Escape and the window's close button also end in reject, so the model is cancelled on those
// paths as well as by the cancel button.
void TFM_SelDisplay::reject() {
    model_.Cancel();
    QDialog::reject();
}

void TFM_SelDisplay::C_Spt_ChmjoClick() {
    ChooseSavedExpr(this, C_Edt_MacSel);
}

} // namespace vyn
