/*
 * Lets the user pick a recent position, or a job with a code and Seq, to jump to. Each dialog
 * clears its done flag when shown and sets it just before accept(), so the two functions at the
 * end can answer from that flag once exec() returns. The go-to dialog keeps its selection and Seq
 * state in model_, and its handlers keep model and widgets in step. Keys are taken by event
 * filters on the child widgets, before those widgets or the dialog act on them.
 */
#include "panellayer/gui/gotojobdlg.h"

#include "controls/bytelimitedit.h"
#include "core/gui/uihelpers.h"
#include "core/projservices.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vyn {

namespace {

// The type is tested first because the cast is valid only for key events.
bool IsKey(QEvent* event, int key) {
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key;
}

// Qt reports the main Enter key and the keypad's as two different keys.
bool IsEnter(QEvent* event) {
    return IsKey(event, Qt::Key_Return) || IsKey(event, Qt::Key_Enter);
}

} // namespace

// ---- recent positions ----

TFm_History::TFm_History(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("이전작업 전환"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // ShowHistoryDialog keeps the dialog on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    C_Sgd_History = new QTableWidget(0, 4, this);
    C_Sgd_History->setObjectName(QStringLiteral("C_Sgd_History"));
    C_Sgd_History->horizontalHeader()->hide();
    C_Sgd_History->verticalHeader()->hide();
    C_Sgd_History->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Sgd_History->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Sgd_History->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Sgd_History->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    C_Sgd_History->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    C_Sgd_History->setShowGrid(true);
    C_Sgd_History->setFont(GulimCheFont(12));
    QFontMetrics fm(C_Sgd_History->font());
    // The column widths follow the entry's fixed places: slot, code, Seq, text.
    const int chars[] = {2, 13, 6, 40};
    // A column is its character count times the width of a digit, plus 6 pixels. With an 8-pixel
    // digit the widths are 22, 110, 54 and 326, and the total is 512.
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        int w = fm.horizontalAdvance(QLatin1Char('0')) * chars[c] + 6;
        C_Sgd_History->setColumnWidth(c, w);
        total += w;
    }
    // The same height goes into the fixed size below. Both must change together, or the
    // RecentListMax rows no longer fit exactly, and there are no scroll bars to reach the rest.
    C_Sgd_History->verticalHeader()->setDefaultSectionSize(fm.lineSpacing() + 4);
    int rows = static_cast<int>(RecentListMax);
    C_Sgd_History->setFixedSize(total + 2 * C_Sgd_History->frameWidth(),
                                (fm.lineSpacing() + 4) * rows + 2 * C_Sgd_History->frameWidth());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C_Sgd_History);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(C_Sgd_History, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { C_Sgd_HistoryDblClick(); });
    C_Sgd_History->installEventFilter(this);
    CentreOnScreenWhenShown(this);
}

// The answer is cleared first, so leaving the dialog without a choice reports false and an empty
// entry.
void TFm_History::FormShow() {
    HistoryDone = false;
    HistoryEntry.clear();
    C_Sgd_History->setRowCount(static_cast<int>(RecentList.size()));
    // Grid row r shows RecentList[r]; C_Sgd_HistoryDblClick uses the row number as the list index.
    for (int r = 0; r < static_cast<int>(RecentList.size()); ++r) {
        HistoryRow row = SplitHistoryEntry(RecentList[r]);
        const std::string* cells[] = {&row.slot, &row.code, &row.seq, &row.rest};
        for (int c = 0; c < 4; ++c)
            C_Sgd_History->setItem(r, c, new QTableWidgetItem(QStringFromCp949(*cells[c])));
    }
    if (!RecentList.empty()) {
        int last = static_cast<int>(RecentList.size()) - 1;
        C_Sgd_History->selectRow(last);
        C_Sgd_History->setCurrentCell(last, 0);
    }
}

// Serves the double click and the Enter key, and takes the entry from the grid's current row. With
// an empty list the first slot cell does not exist, so the dialog closes by reject() and
// HistoryDone stays false.
void TFm_History::C_Sgd_HistoryDblClick() {
    int row = C_Sgd_History->currentRow();
    QTableWidgetItem* slot = C_Sgd_History->item(0, 0);
    if (slot && !slot->text().trimmed().isEmpty() && row >= 0 &&
        row < static_cast<int>(RecentList.size())) {
        HistoryEntry = RecentList[row];
        HistoryDone = true;
        accept();
        return;
    }
    reject();
}

void TFm_History::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Enter counts as a double click on the current row. Returning true keeps the key from the table
// and the dialog.
bool TFm_History::eventFilter(QObject* watched, QEvent* event) {
    if (watched == C_Sgd_History && IsEnter(event)) {
        C_Sgd_HistoryDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- go-to ----

TFm_SelectJob::TFm_SelectJob(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("화면전환"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    C_LsB_SelectJob = new QListWidget(this);
    C_LsB_SelectJob->setObjectName(QStringLiteral("C_LsB_SelectJob"));
    C_LsB_SelectJob->setFocusPolicy(Qt::ClickFocus);
    C_LsB_SelectJob->setFont(GulimCheFont(13));
    C_Edt_SelectJob = new TByteLimitEdit(this, 12, true);
    C_Edt_SelectJob->setObjectName(QStringLiteral("C_Edt_SelectJob"));
    C_Nbe_Seq = new QLineEdit(this);
    C_Nbe_Seq->setObjectName(QStringLiteral("C_Nbe_Seq"));
    C_Nbe_Seq->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    C_Nbe_Seq->setMaxLength(5); // a Seq has at most five digits
    // The pattern also matches empty text, so a typed number can be erased completely.
    C_Nbe_Seq->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), C_Nbe_Seq));
    C_Bbt_Ok = new QPushButton(QStringLiteral("확인"), this);
    C_Bbt_Cancel = new QPushButton(QStringLiteral("취소"), this);
    for (QPushButton* b : {C_Bbt_Ok, C_Bbt_Cancel})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(C_LsB_SelectJob, 0, 0, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("찾아갈 코드"), this), 0, 1);
    grid->addWidget(C_Edt_SelectJob, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("찾아갈 Seq"), this), 2, 1);
    grid->addWidget(C_Nbe_Seq, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    grid->addLayout(buttons, 4, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // A typed code may move the selection and switch the Seq field, so both are shown again from
    // the model. ShowModel leaves the code edit alone, so this does not call itself.
    connect(C_Edt_SelectJob, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.CodeChanged(Cp949FromQString(text));
        ShowModel();
    });
    // A click can switch the Seq field off but not on; Enter in the code edit does that. The focus
    // goes back to the code edit so that typing continues there.
    connect(C_LsB_SelectJob, &QListWidget::itemClicked, this, [this] {
        model_.Select(C_LsB_SelectJob->currentRow());
        if (!model_.SelectedIsSeqRow()) SetSeqEnabled(false);
        C_Edt_SelectJob->setFocus();
    });
    connect(C_LsB_SelectJob, &QListWidget::itemDoubleClicked, this, [this] {
        model_.Select(C_LsB_SelectJob->currentRow());
        ConfirmFromList();
    });
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFm_SelectJob::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : std::initializer_list<QWidget*>{C_LsB_SelectJob, C_Edt_SelectJob, C_Nbe_Seq})
        w->installEventFilter(this);
    // The list is filled before it is measured, since an empty list has no row height to give.
    // ShowSelectJobDialog fills it again with the list asked for.
    InitJobList(false);
    // Eight rows, the frame on both sides and 2 spare pixels: rows of 20 and a frame of 1 give
    // 164.
    C_LsB_SelectJob->setFixedHeight(C_LsB_SelectJob->sizeHintForRow(0) * 8 +
                                    2 * C_LsB_SelectJob->frameWidth() + 2);
    C_LsB_SelectJob->setMinimumWidth(C_LsB_SelectJob->sizeHintForColumn(0) + 24);
    CentreOnScreenWhenShown(this);
}

// The list gets its rows in the model's order. Its row number is therefore the model's index,
// which Select(currentRow()) and setCurrentRow(Selected()) rely on.
void TFm_SelectJob::InitJobList(bool equipmentOnly) {
    model_.InitJobList(equipmentOnly);
    C_LsB_SelectJob->clear();
    // Each row as tall as the font's line spacing, so Hangul rows never overlap.
    const int rowHeight = QFontMetrics(C_LsB_SelectJob->font()).lineSpacing() + 4;
    for (const GotoJobRow& row : model_.Rows()) {
        auto* item =
            new QListWidgetItem(QStringFromCp949(std::string(row.caption)), C_LsB_SelectJob);
        item->setSizeHint(QSize(0, rowHeight));
    }
    ShowModel();
}

void TFm_SelectJob::ShowModel() {
    C_LsB_SelectJob->setCurrentRow(model_.Selected());
    SetSeqEnabled(model_.SeqEnabled());
}

// The state is set in the model and in the edit together, because C_Bbt_OkClick asks the edit
// while ShowModel asks the model.
void TFm_SelectJob::SetSeqEnabled(bool on) {
    model_.SetSeqEnabled(on);
    C_Nbe_Seq->setEnabled(on);
    // Disabled it takes the button face colour, enabled the window colour.
    QPalette p = C_Nbe_Seq->palette();
    // The colours come from the dialog's palette; the edit's own palette already holds the colour
    // of the last call.
    p.setColor(QPalette::Base,
               on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    C_Nbe_Seq->setPalette(p);
}

// Starts on the first row with the Seq field off, whatever ShowModel set before. SelectJobJob and
// SelectJobKey are not cleared, so they count only when SelectJobDone is true.
void TFm_SelectJob::FormShow() {
    SelectJobDone = false;
    model_.Select(0);
    C_LsB_SelectJob->setCurrentRow(0);
    C_Edt_SelectJob->setFocus();
    SetSeqEnabled(false);
}

void TFm_SelectJob::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// The result goes into locals first, so a refused Seq leaves SelectJobJob and SelectJobKey as they
// were and the dialog open. Digits left in a disabled Seq field are passed as empty text.
void TFm_SelectJob::C_Bbt_OkClick() {
    int job = 0;
    std::string key;
    std::string seq = C_Nbe_Seq->isEnabled() ? Cp949FromQString(C_Nbe_Seq->text()) : std::string();
    if (!model_.Confirm(C_Edt_SelectJob->Cp949Text(), seq, &job, &key)) {
        ShowMessage(MsgKind::Warning, "Seq 번호를 맞게 입력하십시오.");
        return;
    }
    SelectJobJob = job;
    SelectJobKey = key;
    SelectJobDone = true;
    accept();
}

// Confirms without reading the Seq field, so there is no refusal here.
void TFm_SelectJob::ConfirmFromList() {
    model_.ConfirmFromList(C_Edt_SelectJob->Cp949Text(), &SelectJobJob, &SelectJobKey);
    SelectJobDone = true;
    accept();
}

bool TFm_SelectJob::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (watched == C_Edt_SelectJob) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // On a Seq row a typed code leads on to the Seq field, and a blank code goes straight
            // to the button. The field is enabled first because a disabled widget cannot take the
            // focus.
            if (model_.SelectedIsSeqRow()) {
                SetSeqEnabled(true);
                if (!C_Edt_SelectJob->text().trimmed().isEmpty())
                    C_Nbe_Seq->setFocus();
                else
                    C_Bbt_Ok->setFocus();
            } else {
                SetSeqEnabled(false);
                C_Bbt_Ok->setFocus();
            }
            return true;
        case Qt::Key_Down:
            // The arrows move the list's selection while the focus stays in the code edit.
            // Reaching a Seq row does not enable the Seq field; Enter does.
            model_.Next();
            C_LsB_SelectJob->setCurrentRow(model_.Selected());
            if (!model_.SelectedIsSeqRow()) SetSeqEnabled(false);
            return true;
        case Qt::Key_Up:
            model_.Previous();
            C_LsB_SelectJob->setCurrentRow(model_.Selected());
            if (!model_.SelectedIsSeqRow()) SetSeqEnabled(false);
            return true;
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == C_LsB_SelectJob) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The list may have moved its current row by itself, so the model is brought to it
            // before confirming.
            model_.Select(C_LsB_SelectJob->currentRow());
            ConfirmFromList();
            return true;
        }
        // Any other key goes on in the code edit.
        C_Edt_SelectJob->setFocus();
        // The copy passes through this filter again, now with the code edit as its target, so Up
        // and Down pressed in the list still move the selection through the model. sendEvent
        // returns after delivery, so a local event is enough.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(C_Edt_SelectJob, &copy);
        return true;
    }
    if (watched == C_Nbe_Seq && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        C_Bbt_Ok->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowHistoryDialog(QWidget* parent) {
    TFm_History dlg(parent);
    dlg.exec();
    return HistoryDone;
}

// The list is chosen before exec(), because FormShow selects the first row when the dialog
// appears.
bool ShowSelectJobDialog(QWidget* parent, bool equipmentOnly) {
    TFm_SelectJob dlg(parent);
    dlg.InitJobList(equipmentOnly);
    dlg.exec();
    return SelectJobDone;
}

} // namespace vyn
