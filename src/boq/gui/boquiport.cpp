/*
 * Connects the headless bill panel to real Qt windows. InstallBoqUi replaces two entries of the
 * current port: codeEntry runs RunEntry, and addChoice shows TFM_NaeInput and returns its number.
 * RunEntry prepares the requested dialog, optionally prefills its fields, shows it modally, and
 * then reads the done flag that belongs to that dialog to choose the result.
 */
#include "boq/gui/boquiport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "boq/uiport.h"
#include "panellayer/codeentry.h"
#include "panellayer/gui/codeentrydlg.h"
#include "platform/gui/screenplace.h"

namespace vyn {

TFM_NaeInput::TFM_NaeInput(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(QString::fromUtf16(u"입력선택"));
    setWindowFlag(Qt::Tool);
    auto* box = new QVBoxLayout(this);
    Label1 = new QLabel(QString::fromUtf16(u"입력할 항목을 선택하세요."), this);
    box->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QString::fromUtf16(u"목  록"), this);
    BitBtn2 = new QPushButton(QString::fromUtf16(u"내  역"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    box->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        choice_ = 1;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        choice_ = 2;
        accept();
    });
}

// Esc answers 0 explicitly; closing the window otherwise leaves the initial 0, because only the
// two buttons set another value.
void TFM_NaeInput::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        choice_ = 0;
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace {

// The QPointer turns null if the dialog is destroyed while exec runs, for instance together with
// its parent, and deleteLater is then skipped.
template <class Dialog> void ShowModal() {
    QPointer<Dialog> d = new Dialog(QApplication::activeWindow());
    d->exec();
    if (d) d->deleteLater();
}

EntryResult RunEntry(const CodeEntryRequest& r) {
    // An empty fillCode falls back to the code itself: code "A1" with no fillCode prefills "A1".
    const std::string& fill = r.fillCode.empty() ? r.code : r.fillCode;
    switch (r.dialog) {
    case EntryDialog::ListItem:
        if (!r.project || !InitCodeInput(*r.project, r.codeClass, r.code))
            return EntryResult::NotPrepared;
        if (r.prefill) SetCodeInputFields(fill, r.scode, "Y", r.tunit, r.unit, "1", r.size, r.des);
        ShowModal<TFM_HCodeInput>();
        return CodeInputDone ? EntryResult::Stored : EntryResult::NotStored;
    case EntryDialog::Price:
        if (!r.project || !InitPriceInput(*r.project, r.codeClass, r.kind, r.code))
            return EntryResult::NotPrepared;
        if (r.prefill) SetPriceInputFields(fill, r.scode, r.des, r.size, r.unit);
        ShowModal<TFm_LMEInput>();
        return PriceInputDone ? EntryResult::Stored : EntryResult::NotStored;
    case EntryDialog::Formula:
        // The formula dialog needs no project, and a failed preparation is closed again before
        // returning.
        if (!InitFormulaInput(r.code)) {
            FormulaInputClose();
            return EntryResult::NotPrepared;
        }
        if (r.prefill) SetFormulaInputFields(fill, r.des, r.size, r.unit);
        ShowModal<TFm_FCodeinput>();
        return FormulaInputDone ? EntryResult::Stored : EntryResult::NotStored;
    }
    return EntryResult::NotPrepared;
}

} // namespace

void InstallBoqUi() {
    // Starting from a copy of the current port keeps the entries not set here.
    BoqUiPort port = UiPort();
    port.codeEntry = RunEntry;
    port.addChoice = [] {
        TFM_NaeInput d(QApplication::activeWindow());
        d.exec();
        return d.Choice();
    };
    SetBoqUiPort(std::move(port));
}

} // namespace vyn
