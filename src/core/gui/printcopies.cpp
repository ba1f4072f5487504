/*
 * Asks how a listing is to be printed and sets up a QPrinter with the answer. AskPrintOption runs
 * the dialog, whose print button writes the three module values; ApplyPrintOption then reads them.
 * Closing in another way resets PrintConfirmed alone, so orientation and copies from an earlier
 * use survive.
 */
#include "core/gui/printcopies.h"

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/screenplace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <climits>

namespace vyn {

bool PrintConfirmed = false;
char PrintOrientation = 0;
int PrintCopies = 0;

TFM_PrintOption::TFM_PrintOption(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("인쇄옵션"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    C_Rbt_Portrait = new QRadioButton(QStringLiteral("종방향인쇄"), this);
    C_Rbt_LandScape = new QRadioButton(QStringLiteral("횡방향인쇄"), this);
    C_Rbt_Portrait->setChecked(true);
    C_Nbe_Copy = new TNumberEdit(this);
    C_Nbe_Copy->SetDigits(0);
    C_Nbe_Copy->SetIsComa(true);
    C_Nbe_Copy->SetMax(999999999999.0L);
    C_Nbe_Copy->SetValue(1);
    C_Bbt_Print = new QPushButton(QStringLiteral("인  쇄"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취  소"), this);
    // With auto-default left on, a focused cancel button would take over as the default.
    for (QPushButton* b : {C_Bbt_Print, C_Bbt_Cancel})
        b->setAutoDefault(false);
    C_Bbt_Print->setDefault(true); // Enter on it prints
    auto* grid = new QGridLayout(this);
    grid->addWidget(C_Rbt_Portrait, 0, 0);
    grid->addWidget(C_Rbt_LandScape, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("인쇄매수"), this), 1, 0);
    grid->addWidget(C_Nbe_Copy, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(C_Bbt_Print);
    buttons->addWidget(C_Bbt_Cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(C_Bbt_Print, &QPushButton::clicked, this, &TFM_PrintOption::C_Bbt_PrintClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &TFM_PrintOption::C_Bbt_CancelClick);
    // The type is spelled out because the pointers have different types, which a plain braced list
    // cannot combine.
    for (QWidget* w : std::initializer_list<QWidget*>{C_Rbt_Portrait, C_Rbt_LandScape, C_Nbe_Copy,
                                                      C_Bbt_Print, C_Bbt_Cancel})
        w->installEventFilter(this);
    CentreOnScreenWhenShown(this);
}

void TFM_PrintOption::C_Bbt_PrintClick() {
    PrintOrientation = C_Rbt_Portrait->isChecked() ? 'P' : 'L';
    // Held within the edit's range, then cut to a whole number the printer takes.
    long double v = C_Nbe_Copy->Value();
    // Casting a value outside int's range is undefined, so the ends are caught first: the edit's
    // maximum of 999999999999 gives INT_MAX, while 3 gives 3.
    PrintCopies = v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : static_cast<int>(v);
    PrintConfirmed = true;
    accept();
}

void TFM_PrintOption::C_Bbt_CancelClick() {
    reject();
}

void TFM_PrintOption::reject() {
    // Every way of closing without "인  쇄" (the button, Esc, the title bar)
    // leaves printing unconfirmed.
    PrintConfirmed = false;
    QDialog::reject();
}

// ComboKeyHandler turns the key into a code: 1 goes back, 2 goes on, 27 cancels and 0 means that
// the key is used up. With another code the widget handles the key itself.
bool TFM_PrintOption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // Enter on a focused button presses it before it comes here
    // (InstallButtonEnterKeys); Esc cancels from everywhere, below.
    switch (ComboKeyHandler(static_cast<QWidget*>(watched), ke->key(), ke->modifiers())) {
    case 0:
        return true;
    case 1:
        focusPreviousChild();
        return true;
    case 2:
        focusNextChild();
        return true;
    case 27:
        C_Bbt_CancelClick();
        return true;
    default:
        return false;
    }
}

// Orientation is set even after a cancel, from the last confirmed use; with none so far it is 0,
// which gives landscape.
void ApplyPrintOption(QPrinter& printer) {
    printer.setPageOrientation(PrintOrientation == 'P' ? QPageLayout::Portrait
                                                       : QPageLayout::Landscape);
    if (PrintConfirmed) printer.setCopyCount(PrintCopies);
}

// exec's result is not needed, since PrintConfirmed holds the answer by the time the dialog has
// closed.
bool AskPrintOption(QWidget* parent, QPrinter* printer) {
    TFM_PrintOption dlg(parent);
    dlg.exec();
    if (printer) ApplyPrintOption(*printer);
    return PrintConfirmed;
}

} // namespace vyn
