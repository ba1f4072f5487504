/*
 * Asks the user how a calculation should run, through two modal dialogs placed behind the
 * CalcRunForms interface. Each request builds a dialog on the stack and blocks in exec() until it
 * closes. The answers do not come back as return values: the item dialog sets CalcItemChoice and
 * CalcItemChoiceDone, and the options dialog writes into the CalcOptions object it was given.
 * Cancelling leaves CalcItemChoiceDone or Confirmed false, so a caller has to look at those before
 * using the rest.
 */
#include "calc/gui/calcforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "platform/gui/screenplace.h"

namespace vyn {

namespace {

// Reads up to the terminating zero, so it suits literals and other zero-terminated texts only.
QString Q(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Starts from the font the group has inherited from its parent, so only the weight is changed.
QGroupBox* BoldGroup(const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    return g;
}

// Holds no state: each request gets a new dialog, so the controls carry nothing over from the one
// before. With no active window the parent is null and the dialog stands alone.
class QtCalcRunForms : public CalcRunForms {
public:
    void ShowItemChoice() override {
        TFm_CalQ1Add dialog(QApplication::activeWindow());
        dialog.exec();
    }
    void ShowCalcOptions(CalcOptions& options) override {
        TFm_CalWAdd dialog(options, QApplication::activeWindow());
        dialog.exec();
    }
};

} // namespace

TFm_CalQ1Add::TFm_CalQ1Add(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(Q(u"계산방법 선택"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    C_Rbt_Nae = new QRadioButton(Q(u"내역서만 계산"), this);
    C_Rbt_iL = new QRadioButton(Q(u"하위 일위대가부터 계산"), this);
    C_Rbt_Nae->setChecked(true);
    C_Bbt_Ok = new QPushButton(Q(u"확인"), this);
    C_Bbt_Cancel = new QPushButton(Q(u"취소"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in another
    // control would click one. Turning it off keeps Enter from confirming or cancelling by
    // accident.
    C_Bbt_Ok->setAutoDefault(false);
    C_Bbt_Cancel->setAutoDefault(false);
    auto* box = new QVBoxLayout(this);
    box->addWidget(C_Rbt_Nae);
    box->addWidget(C_Rbt_iL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    box->addLayout(buttons);
    setTabOrder(C_Rbt_Nae, C_Rbt_iL);
    setTabOrder(C_Rbt_iL, C_Bbt_Ok);
    setTabOrder(C_Bbt_Ok, C_Bbt_Cancel);
    InstallMoveKeys(this, {C_Rbt_Nae, C_Rbt_iL});
    // The two radio buttons share a parent, so Qt keeps them exclusive, and one is checked from
    // the start; "not the first" therefore means the second, giving 2. Both variables are set
    // before accept() so they are ready when exec() returns.
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] {
        CalcItemChoice = C_Rbt_Nae->isChecked() ? 1 : 2;
        CalcItemChoiceDone = true;
        accept();
    });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Clearing the flag on showing covers every way out other than OK, including the window's close
// button. CalcItemChoice itself keeps its earlier value after a cancel, so it means something only
// while CalcItemChoiceDone is true.
void TFm_CalQ1Add::showEvent(QShowEvent* event) {
    CalcItemChoiceDone = false;
    QDialog::showEvent(event);
}

// Keeps a reference to the caller's options, which must outlive the dialog.
TFm_CalWAdd::TFm_CalWAdd(CalcOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(Q(u"전체 금액계산"));
    // Cleared in the caller's object right away, so a dialog that is cancelled cannot leave a
    // confirmation from an earlier run.
    options_.Confirmed = false;
    QFont f(Q(u"굴림체"));
    setFont(f);
    auto* amounts = BoldGroup(Q(u"단가및 금액 계산"), this);
    C_Cbx_Nae = new QCheckBox(Q(u"내역서"), amounts);
    C_Cbx_Il = new QCheckBox(Q(u"일위대가"), amounts);
    C_Cbx_Jung = new QCheckBox(Q(u"중기사용료"), amounts);
    auto* amountBox = new QHBoxLayout(amounts);
    for (QCheckBox* c : {C_Cbx_Nae, C_Cbx_Il, C_Cbx_Jung}) {
        c->setFont(f);
        amountBox->addWidget(c);
    }
    auto* qty = BoldGroup(Q(u"내역서 수량"), this);
    C_Cbx_QCode = new QCheckBox(Q(u"수량산출서로 부터 자동갱신"), qty);
    C_Cbx_QCode->setFont(f);
    (new QHBoxLayout(qty))->addWidget(C_Cbx_QCode);
    C_Cbx_HSNo = new QCheckBox(Q(u"① 일위대가 번호 매김"), this);
    C_Lbl_Proj = new QLabel(Q(u"② 프로젝트 무관 구분"), this);
    // These three radio buttons have the dialog itself as parent and so form one exclusive group.
    C_Rbt_Nae = new QRadioButton(Q(u"내역서순"), this);
    C_Rbt_Il = new QRadioButton(Q(u"코드순"), this);
    C_Rbt_Naeil = new QRadioButton(Q(u"내역서 일위대가 순"), this);
    C_Bbt_Ok = new QPushButton(Q(u"확인"), this);
    C_Bbt_Cancel = new QPushButton(Q(u"취소"), this);
    C_Bbt_Ok->setAutoDefault(false);
    C_Bbt_Cancel->setAutoDefault(false);

    // The controls are filled before the signals are connected, so UpdateEnabled does not run on
    // half-filled controls. The call at the end of the constructor sets the first enabled state.
    C_Cbx_Nae->setChecked(options.Bill);
    C_Cbx_Il->setChecked(options.UnitPrice);
    C_Cbx_Jung->setChecked(options.Equipment);
    C_Cbx_QCode->setChecked(options.QtyUpdate);
    C_Cbx_HSNo->setChecked(options.Numbering);
    (options.Mode == 1 ? C_Rbt_Il : options.Mode == 2 ? C_Rbt_Naeil : C_Rbt_Nae)->setChecked(true);

    auto* box = new QVBoxLayout(this);
    box->addWidget(amounts);
    box->addWidget(qty);
    auto* numbering = new QGridLayout;
    numbering->addWidget(C_Cbx_HSNo, 0, 0, 1, 3);
    numbering->addWidget(C_Lbl_Proj, 1, 0, 1, 3);
    numbering->addWidget(C_Rbt_Nae, 2, 0);
    numbering->addWidget(C_Rbt_Il, 2, 1);
    numbering->addWidget(C_Rbt_Naeil, 2, 2);
    box->addLayout(numbering);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    box->addLayout(buttons);
    InstallMoveKeys(this, {C_Cbx_Nae, C_Cbx_Il, C_Cbx_Jung, C_Cbx_QCode, C_Cbx_HSNo, C_Rbt_Nae,
                           C_Rbt_Il, C_Rbt_Naeil, C_Bbt_Ok, C_Bbt_Cancel});

    connect(C_Cbx_Nae, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(C_Cbx_HSNo, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(C_Cbx_QCode, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateEnabled();
}

// Changes only whether controls can be used, never their check marks. If C_Cbx_QCode is ticked and
// C_Cbx_Nae is then unticked, the first is greyed but still ticked, and Accept passes on QtyUpdate
// true with Bill false.
void TFm_CalWAdd::UpdateEnabled() {
    C_Cbx_QCode->setEnabled(C_Cbx_Nae->isChecked());
    C_Rbt_Nae->setEnabled(C_Cbx_HSNo->isChecked());
    C_Rbt_Il->setEnabled(C_Cbx_HSNo->isChecked());
}

// Collects the answers in a copy. Members without a control here keep their values, and if
// AcceptCalcOptions refuses, the caller's options stay as they were and the dialog remains open
// for correction.
void TFm_CalWAdd::Accept() {
    CalcOptions o = options_;
    o.Bill = C_Cbx_Nae->isChecked();
    o.UnitPrice = C_Cbx_Il->isChecked();
    o.Equipment = C_Cbx_Jung->isChecked();
    o.QtyUpdate = C_Cbx_QCode->isChecked();
    o.Numbering = C_Cbx_HSNo->isChecked();
    // Mirrors the constructor's choice of radio button. Modes 1 and 2 come back unchanged; any
    // other value, say 5, is shown as C_Rbt_Nae and comes back as 0.
    o.Mode = C_Rbt_Il->isChecked() ? 1 : C_Rbt_Naeil->isChecked() ? 2 : 0;
    if (!AcceptCalcOptions(o)) return;
    // Copied from o after the call, so anything AcceptCalcOptions may have changed in it reaches
    // the caller too. It has to precede accept(), which ends the caller's exec().
    options_ = o;
    accept();
}

// The object is static because only its address is handed over; it must still exist whenever a run
// asks for a dialog. Repeated calls install the same object.
void InstallQtCalcRunForms() {
    static QtCalcRunForms forms;
    SetCalcRunForms(&forms);
}

} // namespace vyn
