/*
 * Asks how detail lines are to be pasted and hands the answer back through one global. Each button
 * stores its number there before it ends the dialog, and AskCopyConfirm returns that number
 * instead of the code from exec.
 */
#include "panellayer/gui/copyconfirm.h"

#include "platform/gui/screenplace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

int CopyConfirmResult = 0;

TFM_CopyConfirm::TFM_CopyConfirm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("확인"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* text = new QLabel(QStringLiteral("내역 복사방법을 선택하십시요."), this);
    BitBtn1 = new QPushButton(QStringLiteral("붙여넣기"), this);
    BitBtn2 = new QPushButton(QStringLiteral("떼어붙여넣기"), this);
    BitBtn3 = new QPushButton(QStringLiteral("취  소"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        // With autoDefault on, a focused button would take over Enter from BitBtn1.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    BitBtn1->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        CopyConfirmResult = 1;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        CopyConfirmResult = 2;
        accept();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        CopyConfirmResult = 0;
        reject();
    });
    CentreOnScreenWhenShown(this);
}

void TFM_CopyConfirm::showEvent(QShowEvent* event) {
    // Esc and the close box end the dialog without running a button handler, so the 0 set here is
    // the answer they leave.
    CopyConfirmResult = 0;
    QDialog::showEvent(event);
}

int AskCopyConfirm(QWidget* parent) {
    CopyConfirmResult = 0;
    TFM_CopyConfirm dlg(parent);
    dlg.exec();
    return CopyConfirmResult;
}

} // namespace vyn
