/*
 * Runs the batch code change as a grid form over TCodeChAddState. InitCodeChange fills the state,
 * FormShow copies its rows into the grid, and the grid callbacks check and correct codes as they
 * are edited. OK reads the last column back into the state and lets RunCodeChange decide; the
 * dialog closes as accepted only when that succeeds. Grid row n stands for state row n - 1
 * throughout, as grid row 0 holds the captions.
 */
#include "boq/gui/codechangedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/workgrid.h"
#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"

namespace vyn {
namespace {

// The new-code column, the only one the cursor may enter; columns 0 to 2 just show the old code,
// description and size.
constexpr int NewCol = 3;

} // namespace

TFM_CodeChAdd::TFM_CodeChAdd(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf16(u"일괄코드변경"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);

    C_Pnl_Top = new QWidget(this);
    auto* top = new QHBoxLayout(C_Pnl_Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel(QString::fromUtf16(u"변경할 기본코드"), C_Pnl_Top));
    C_Rbt_User = new QRadioButton(QString::fromUtf16(u"사용자 코드"), C_Pnl_Top);
    C_Rbt_Vq = new QRadioButton(QString::fromUtf16(u"푸렌표준코드"), C_Pnl_Top);
    C_Rbt_Jodal = new QRadioButton(QString::fromUtf16(u"조달청 코드"), C_Pnl_Top);
    C_Rbt_User->setChecked(true);
    for (QRadioButton* b : {C_Rbt_User, C_Rbt_Vq, C_Rbt_Jodal}) {
        top->addWidget(b);
        // toggled fires for the button going off as well as the one going on, so the source is
        // worked out from the checked states and not from the sender. The setChecked above runs
        // before this connection, so state_.source keeps its own starting value.
        connect(b, &QRadioButton::toggled, this, [this] {
            state_.source = C_Rbt_Vq->isChecked()      ? CodeSource::Standard
                            : C_Rbt_Jodal->isChecked() ? CodeSource::Procurement
                                                       : CodeSource::User;
        });
    }
    top->addStretch();
    outer->addWidget(C_Pnl_Top);
    // Enter on a choice moves on to the next control, Up and Down as well.
    InstallMoveKeys(this, {C_Rbt_User, C_Rbt_Vq, C_Rbt_Jodal});

    C_Sgd_CodeCh = new TVynGrid(this);
    C_Sgd_CodeCh->SetKind(200);
    C_Sgd_CodeCh->SetColCount(4);
    C_Sgd_CodeCh->SetFixedCols(0);
    C_Sgd_CodeCh->SetFixedRows(1);
    C_Sgd_CodeCh->SetDefaultRowHeight(20);
    C_Sgd_CodeCh->SetOptions(C_Sgd_CodeCh->Options() | goEditing);
    const char16_t* caps[4] = {u"코    드", u"명    칭", u"규    격", u"변경코드"};
    const int widths[4] = {80, 160, 120, 80};
    for (int c = 0; c < 4; ++c) {
        C_Sgd_CodeCh->SetColWidths(c, widths[c]);
        C_Sgd_CodeCh->SetCells(c, 0, QString::fromUtf16(caps[c]));
    }
    // The four column widths plus 24 spare pixels, 464 in all.
    C_Sgd_CodeCh->setMinimumSize(80 + 160 + 120 + 80 + 24, 240);
    C_Sgd_CodeCh->OnSelectCell = [](TVqCustomGrid*, int col, int, bool& can) {
        can = can && col == NewCol;
    };
    C_Sgd_CodeCh->OnEditModeCh = [this](TVqCustomGrid*, bool on) { EditModeCh(on); };
    C_Sgd_CodeCh->OnSetEditText = [this](TVqCustomGrid*, int col, int row, const QString& t) {
        if (col == NewCol) SetEditText(row, t);
    };
    C_Sgd_CodeCh->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers) {
        if (GridKey(key)) key = 0;
    };
    outer->addWidget(C_Sgd_CodeCh, 1);

    BitBtn1 = new QPushButton(QString::fromUtf16(u"확인"), this);
    BitBtn2 = new QPushButton(QString::fromUtf16(u"취  소"), this);
    // Without this, Enter in the dialog could click one of the buttons; the grid needs that key to
    // open and close its editor.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);
}

// The vyn:: prefix is needed: the bare name would find this member and not the free function.
bool TFM_CodeChAdd::InitCodeChange(TProjInfo& project, KeyList& keys, int codeClass) {
    return vyn::InitCodeChange(state_, project, keys, codeClass);
}

// Call after InitCodeChange, whose codeClass decides which code sources are offered, and before
// exec.
void TFM_CodeChAdd::FormShow() {
    C_Pnl_Top->setVisible(OffersStandardCode(state_.codeClass));
    C_Rbt_Jodal->setVisible(OffersProcurementCode(state_.codeClass));
    setWindowTitle(QString::fromUtf16(u"코드변경"));
    CodeChangeFormShow(state_);
    TVynGrid* g = C_Sgd_CodeCh;
    // One caption row plus at least one body row: 3 codes give 4 rows, none gives 2, so SetRow(1)
    // below has a row to go to.
    g->SetRowCount(int(std::max<size_t>(state_.rows.size(), 1)) + 1);
    for (size_t i = 0; i < state_.rows.size(); ++i) {
        const CodeChangeRow& r = state_.rows[i];
        const int row = int(i) + 1;
        g->SetCellText(0, row, r.oldCode);
        g->SetCellText(1, row, r.des);
        g->SetCellText(2, row, r.size);
        g->SetCellText(NewCol, row, r.newCode);
    }
    g->SetCol(NewCol);
    g->SetRow(1);
    g->setFocus();
}

// Called when the cell editor opens and closes. On opening it remembers the row, because the
// cursor may already stand elsewhere when the editor closes. Row 0 gives an index of -1, which
// wraps to a huge size_t and fails the range check.
void TFM_CodeChAdd::EditModeCh(bool on) {
    TVynGrid* g = C_Sgd_CodeCh;
    const size_t idx = size_t(g->Row() - 1);
    if (idx >= state_.rows.size()) return;
    if (on) {
        editRow_ = g->Row();
        // Only a blank cell gets a proposal, so a code entered earlier survives reopening the
        // editor.
        if (Trim(g->CellText(NewCol, editRow_)).empty())
            g->SetCellText(NewCol, editRow_, ProposeNewCode(state_, idx));
        return;
    }
    const size_t edited = size_t(editRow_ - 1);
    if (edited >= state_.rows.size()) return;
    const bool ok = CloseEditor(state_, edited, g->CellText(NewCol, editRow_));
    const CodeChangeRow& r = state_.rows[edited];
    // A new code equal to the upper-cased old one is shown as blank, meaning no change: old "ab1"
    // with new "AB1" leaves the cell empty.
    g->SetCellText(NewCol, editRow_, r.newCode == UpperAscii(r.oldCode) ? "" : r.newCode);
    // A refused code brings the cursor back to the row that was edited.
    if (!ok) {
        g->SetRow(editRow_);
        g->SetCol(NewCol);
        g->setFocus();
    }
}

// Corrects the text while it is typed. fixing_ stops the correction from being processed again
// should writing the cell raise this event anew.
void TFM_CodeChAdd::SetEditText(int row, const QString& text) {
    if (fixing_ || text.trimmed().isEmpty()) return;
    const std::string typed = Cp949FromQString(text);
    const std::string fixed = FixTypedCode(state_, typed);
    if (fixed == typed) return;
    fixing_ = true;
    C_Sgd_CodeCh->SetCellText(NewCol, row, fixed);
    fixing_ = false;
}

bool TFM_CodeChAdd::GridKey(int key) {
    TVynGrid* g = C_Sgd_CodeCh;
    switch (key) {
    case Qt::Key_F4:
        // Closing the editor first lets the pending text go through EditModeCh before the column
        // is read.
        if (g->EditorMode()) g->HideEditor();
        BitBtn1Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first Enter opens the editor, the next closes it and moves down. With 3 codes
        // RowCount is 4, so Enter on row 3 runs OK instead.
        if (!g->EditorMode()) {
            g->ShowEditor();
            return true;
        }
        g->HideEditor();
        if (g->Row() >= g->RowCount() - 1)
            BitBtn1Click();
        else
            g->SetRow(g->Row() + 1);
        return true;
    case Qt::Key_Escape:
        // Esc during editing is left to the grid; only outside the editor does it cancel the
        // dialog.
        if (g->EditorMode()) return false;
        reject();
        return true;
    default:
        return false;
    }
}

// The grid is the authority here: every newCode is overwritten with its trimmed, upper-cased cell,
// so a row shown blank reaches RunCodeChange with an empty new code.
bool TFM_CodeChAdd::CodeCh() {
    for (size_t i = 0; i < state_.rows.size(); ++i)
        state_.rows[i].newCode = UpperAscii(Trim(C_Sgd_CodeCh->CellText(NewCol, int(i) + 1)));
    if (!RunCodeChange(state_)) {
        C_Sgd_CodeCh->setFocus();
        return false;
    }
    return true;
}

void TFM_CodeChAdd::BitBtn1Click() {
    if (CodeCh()) accept();
}

// A failed preparation returns false without showing anything. The answer comes from the done flag
// in the state, not from exec's result.
bool ShowCodeChange(TProjInfo& project, KeyList& keys, int codeClass, QWidget* parent) {
    TFM_CodeChAdd d(parent);
    if (!d.InitCodeChange(project, keys, codeClass)) return false;
    d.FormShow();
    d.exec();
    return d.Done();
}

} // namespace vyn
