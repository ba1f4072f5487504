/*
 * Takes the range end, new first number and step for a renumbering and passes them to the headless
 * functions, which keep their data in state_. One of the two Init calls has to come before the
 * dialog is shown, because the first show event loads the fields from state_ through FormShow. OK
 * checks the entries and runs the renumbering; the caller learns the result from state_.done after
 * the dialog has closed.
 */
#include "boq/gui/seqsortdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// Builds a whole-number field without thousands separators, limited to min..99999. The range ends
// pass 0 as min, the new start and the step pass 1.
TNumberEdit* SeqEdit(QWidget* parent, int min, int value) {
    auto* e = new TNumberEdit(parent);
    e->SetIsComa(false);
    e->SetDigits(0);
    e->SetFormatStr(QStringLiteral("%12.0n"));
    e->SetErrorMessage(NumEditNoText);
    e->SetMin(min);
    e->SetMax(99999);
    e->SetValue(value);
    e->setMinimumWidth(90);
    return e;
}

int IntOf(const TNumberEdit* e) {
    return static_cast<int>(e->Value());
}

} // namespace

TFM_SeqSort::TFM_SeqSort(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_SeqSort"));
    setWindowTitle(QString::fromUtf16(u"Seq 재배열"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", HelpContext);
    // The object has to outlive its closing, as the caller reads Done() and State() afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);

    C_Ned_Gu1 = SeqEdit(this, 0, 0);
    // The range start is for display only, so it is left out of the tab order and the key filter
    // below.
    C_Ned_Gu1->setEnabled(false);
    C_Ned_Gu2 = SeqEdit(this, 0, 99999);
    C_Ned_Seq1 = SeqEdit(this, 1, 1);
    C_Ned_Seq2 = SeqEdit(this, 1, 1);
    C_Bbt_Start = new QPushButton(QString::fromUtf16(u"확인"), this);
    C_Bbt_Cancel = new QPushButton(QString::fromUtf16(u"취소"), this);
    C_Bbt_Start->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf16(u"구 간"), this), 0, 0);
    grid->addWidget(C_Ned_Gu1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("~"), this), 0, 2);
    grid->addWidget(C_Ned_Gu2, 0, 3);
    grid->addWidget(new QLabel(QString::fromUtf16(u"시작Seq"), this), 1, 0);
    grid->addWidget(C_Ned_Seq1, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf16(u"간격"), this), 1, 2);
    grid->addWidget(C_Ned_Seq2, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Start);
    buttons->addWidget(C_Bbt_Cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    setTabOrder(C_Ned_Gu2, C_Ned_Seq1);
    setTabOrder(C_Ned_Seq1, C_Ned_Seq2);
    setTabOrder(C_Ned_Seq2, C_Bbt_Start);
    setTabOrder(C_Bbt_Start, C_Bbt_Cancel);

    // Up and Down move between the fields, Esc cancels.
    auto* keys = new ComboKeyFilter(
        [this](QWidget* control, int answer) {
            if (answer == 1) focusPreviousChild();
            if (answer == 2) focusNextChild();
            if (answer == 27) C_Bbt_CancelClick();
            (void)control;
        },
        this);
    for (TNumberEdit* e : {C_Ned_Gu2, C_Ned_Seq1, C_Ned_Seq2})
        e->installEventFilter(keys);

    connect(C_Bbt_Start, &QPushButton::clicked, this, [this] { C_Bbt_StartClick(); });
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] { C_Bbt_CancelClick(); });
}

bool TFM_SeqSort::InitSeqSort(TProjInfo& project, int codeClass, const std::string& rowKind) {
    // The vyn:: prefix is needed: the member of the same name hides the free function.
    return vyn::InitSeqSort(state_, project, codeClass, rowKind);
}

bool TFM_SeqSort::InitJibSeqSort(TProjInfo& project, int codeClass, const std::string& rowKind) {
    return vyn::InitJibSeqSort(state_, project, codeClass, rowKind);
}

bool TFM_SeqSort::FormShow() {
    // Without a project the fields keep the constructor's values and the dialog stays open.
    if (!state_.project) return false;
    if (!SeqSortFormShow(state_)) {
        // FormShow runs inside the show event, so the closing is queued for the event loop instead
        // of hiding the dialog while it is still being shown.
        QTimer::singleShot(0, this, &QDialog::reject);
        return false;
    }
    C_Ned_Gu1->SetValue(state_.rangeStart);
    C_Ned_Gu2->SetValue(state_.rangeEnd);
    C_Ned_Seq1->SetValue(state_.newStart);
    C_Ned_Seq2->SetValue(state_.step);
    C_Ned_Gu2->setFocus();
    return true;
}

void TFM_SeqSort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loads the fields once per dialog object, so a later show keeps what was typed; reusing the
    // object after another Init call needs an explicit FormShow.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFM_SeqSort::C_Bbt_StartClick() {
    const int gu1 = IntOf(C_Ned_Gu1), gu2 = IntOf(C_Ned_Gu2);
    const int seq1 = IntOf(C_Ned_Seq1), seq2 = IntOf(C_Ned_Seq2);
    const std::string refusal = CheckSeqSortFields(state_, gu1, gu2, seq1, seq2);
    // A refusal leaves the dialog open with its entries, so that the user can correct them.
    if (!refusal.empty()) {
        ShowMessage(MsgKind::Warning, refusal);
        return;
    }
    // Reset first, so that only this run can set it; without a project, or when the run leaves it
    // false, the dialog ends as rejected.
    state_.done = false;
    if (state_.project) RunSeqSort(state_, gu1, gu2, seq1, seq2);
    if (state_.done)
        accept();
    else
        reject();
}

void TFM_SeqSort::C_Bbt_CancelClick() {
    state_.done = false;
    reject();
}

} // namespace vyn
