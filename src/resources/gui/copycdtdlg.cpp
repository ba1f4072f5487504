/*
 * Lets the user tick which fields a copy writes, with one column for new codes and one for
 * existing codes. DbCdt carries the request in and the outcome back. The constructor ends in
 * FormShow, which reads DbCdt, so the request must be filled in before the dialog is constructed.
 * The OK and continue handlers pass the ticks on, while reject reports a cancel.
 */
#include "resources/gui/copycdtdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/qtext.h"
#include "resources/rescopy.h"

namespace vyn {

namespace {
const char16_t* const RowCaptions[] = {u"명  칭", u"규  격", u"적용단가#1", u"적용단가#2",
                                       u"적용단가#3"};
}

TFM_DbCdt::TFM_DbCdt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf16(u"복사/갱신 조건"));
    auto* columns = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addSpacing(22);
    for (const char16_t* c : RowCaptions) {
        auto* l = new QLabel(QString::fromUtf16(c));
        l->setMinimumHeight(22);
        names->addWidget(l);
    }
    columns->addLayout(names);
    // Both parameters are references, so the lambda fills the caller's group box pointer and its
    // array of five check boxes.
    const auto column = [&](QGroupBox*& box, QCheckBox*(&checks)[5]) {
        box = new QGroupBox(QString::fromUtf16(u"신규노임"));
        auto* v = new QVBoxLayout(box);
        for (QCheckBox*& c : checks) {
            c = new QCheckBox;
            c->setMinimumHeight(22);
            v->addWidget(c, 0, Qt::AlignHCenter);
        }
        columns->addWidget(box);
    };
    QCheckBox* add[5];
    QCheckBox* upd[5];
    column(C_Pnl_Add, add);
    column(C_Pnl_Upd, upd);
    C_Pnl_Upd->setTitle(QString::fromUtf16(u"갱신노임"));
    // The index follows RowCaptions: 0 is the name, 1 the size, and 2 to 4 the three prices.
    // Reordering the captions means reordering these assignments too.
    C_Chk_SDes = add[0], C_Chk_SSize = add[1], C_Chk_SP1 = add[2], C_Chk_SP2 = add[3],
    C_Chk_SP3 = add[4];
    C_Chk_UDes = upd[0], C_Chk_USize = upd[1], C_Chk_Up1 = upd[2], C_Chk_UP2 = upd[3],
    C_Chk_UP3 = upd[4];
    // Defaults: new codes name, size and price 1; existing codes price 1.
    for (QCheckBox* c : {C_Chk_SDes, C_Chk_SSize, C_Chk_SP1, C_Chk_Up1})
        c->setChecked(true);

    C_Bbt_Continue = new QPushButton(QString::fromUtf16(u"계속적용"));
    C_Bbt_Ok = new QPushButton(QString::fromUtf16(u"확 인"));
    C_Bbt_Cancel = new QPushButton(QString::fromUtf16(u"취 소"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(C_Bbt_Continue);
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_DbCdt::C_Bbt_OkClick);
    connect(C_Bbt_Continue, &QPushButton::clicked, this, &TFM_DbCdt::C_Bbt_ContinueClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_DbCdt::C_Bbt_CancelClick);
    FormShow();
}

void TFM_DbCdt::FormShow() {
    // Cleared on opening, so a true left by an earlier run cannot pass for this run's answer.
    DbCdt.Done = false;
    const auto [add, upd] = CopyConditionCaptions(DbCdt.Kind);
    C_Pnl_Add->setTitle(QStringFromCp949(add));
    C_Pnl_Upd->setTitle(QStringFromCp949(upd));
    // Disabling the group greys its boxes but leaves their ticks, and Boxes still reports them.
    C_Pnl_Add->setEnabled(!DbCdt.UpdateOnly);
    C_Bbt_Continue->setVisible(DbCdt.OfferContinue);
}

CopyConditions TFM_DbCdt::Boxes() const {
    CopyConditions c;
    c.SDes = C_Chk_SDes->isChecked();
    c.SSize = C_Chk_SSize->isChecked();
    c.SP1 = C_Chk_SP1->isChecked();
    c.SP2 = C_Chk_SP2->isChecked();
    c.SP3 = C_Chk_SP3->isChecked();
    c.UDes = C_Chk_UDes->isChecked();
    c.USize = C_Chk_USize->isChecked();
    c.UP1 = C_Chk_Up1->isChecked();
    c.UP2 = C_Chk_UP2->isChecked();
    c.UP3 = C_Chk_UP3->isChecked();
    return c;
}

void TFM_DbCdt::C_Bbt_OkClick() {
    CopyConditionOk(Boxes());
    accept();
}

void TFM_DbCdt::C_Bbt_ContinueClick() {
    CopyConditionContinue(Boxes());
    accept();
}

void TFM_DbCdt::C_Bbt_CancelClick() {
    reject();
}

// Esc and the window's close box also arrive here in a QDialog, so the cancel is recorded here and
// not in the button's handler.
void TFM_DbCdt::reject() {
    CopyConditionCancel();
    QDialog::reject();
}

void InstallCopyConditionDialog() {
    SetCopyConditionDialog([] {
        // A new dialog for each call, so the ticks start from the constructor's defaults again.
        TFM_DbCdt dialog;
        dialog.exec();
        return DbCdt.Done;
    });
}

} // namespace vyn
