/*
 * Shows a project's items and the lines under them as a tree of percentage rates, lets the user
 * overtype the rates, and wraps that grid in a dialog with a menu, tool buttons and three overall
 * rates. The dialog opens the tables first; on show it hands them to the panel, whose GotoKey
 * loads the first rows. Scrolling and toggling change the row window in the model, then AfterMove
 * copies the rows into the grid and lines up the cursor and the bar. An edited rate goes through
 * CommitRate to the tables, after which the rows are read again. The last function registers the
 * dialog with the report main window under the code RptB08.
 */
#include "costsummary/gui/rptrate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/numfmt.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "costsummary/gui/editmove.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gridtitle.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptmain.h"

namespace vyn {

namespace {

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Browsing options: whole rows are selected and goEditing is left out. ToggleMode swaps this set
// with the one below whenever rowSelect_ flips, so the options and the flag must change together.
constexpr GridOptions kRowSelectOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                          goHorzLine | goDrawFocusSelected | goColSizing |
                                          goRowSelect | goThumbTracking;
constexpr GridOptions kCellEditOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                         goHorzLine | goDrawFocusSelected | goColSizing |
                                         goEditing | goTabs | goThumbTracking;

// Runs in parallel with kTextCols: PushRows uses one index for both, so index 3 pairs gcName with
// cnName. Add, remove or reorder entries in both arrays together.
constexpr GridSlot kTextSlots[] = {gcCode, gcMark, gcSubCode, gcName, gcSize};
constexpr ComNaeCol kTextCols[] = {cnCode, cnMark, cnChild, cnName, cnSize};

// Set by the dialog's constructor and returned by CurrentRateWindow. It does not own the dialog.
TFM_RptRate* g_rateWindow = nullptr;

// A percentage with thousands separators and 4 decimals.
std::string Percent(double v) {
    return FormatNumFixedDecimals(v, 4, 0);
}

} // namespace

// ---- panel ----

// The program-wide window size (18 or 24 rows).
TRatePanel::TRatePanel(QWidget* parent) : TComNaeTreePanel(parent, TreeRowLast) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    grid_ = new TVynGrid(this);
    SetupPanelGrid(*grid_, 9, model_.WindowRows());
    grid_->SetOptions(kRowSelectOptions);
    l->addWidget(grid_, 1);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setFixedWidth(16);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setRange(0, 0);
    l->addWidget(bar_);
    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { DrawCell(p, col, row, r, st); };
    // Data rows count from 1 because grid row 0 holds the titles; the clamp keeps 0 from becoming
    // the window's cursor.
    grid_->OnVqSelectRow = [this](TVynGrid*, int, int row) {
        model_.Window().SetCursor(std::clamp(row, 1, model_.WindowRows()));
    };
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        // While the cell editor is open, keys other than Escape pass through unchanged, so
        // GridKeyDown never sees them. cancelled_ has to be set before HideEditor, because the end
        // of the edit reads it to decide between restoring the old text and committing the new.
        if (!rowSelect_ && grid_->EditorMode()) {
            if (key == Qt::Key_Escape) {
                cancelled_ = true;
                grid_->HideEditor();
                key = 0;
            }
            return;
        }
        if (GridKeyDown(key, mods)) key = 0;
    };
    grid_->OnEditModeCh = [this](TVqCustomGrid*, bool editing) { EditModeChange(editing); };
    grid_->OnDblClick = [this](TVqCustomGrid*) {
        if (rowSelect_) ToggleRow();
    };
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setMouseTracking(true);
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int a) {
        ScrollCode code;
        // Track steps are dropped, so dragging the thumb does not reload rows. For the other codes
        // the window's cursor is first put on the grid's row, so the scroll starts from the row
        // the user is on.
        if (!SliderScrollCode(a, code) || code == ScrollCode::Track) return;
        model_.Window().SetCursor(grid_->Row());
        AfterMove(model_.Window().Scroll(code));
        grid_->setFocus();
    });
}

TRatePanel::~TRatePanel() = default;

// Gives -1 for a slot that is not shown or whose index lies at or beyond SlotOffIndex. Callers
// that go on to use the column as a grid position need to test for that.
int TRatePanel::GridColOf(GridSlot s) const {
    const int idx = grid_->ColIndex(s);
    return grid_->ColShown(s) && idx < SlotOffIndex ? idx : -1;
}

bool TRatePanel::RateColumn(int col, RatePart& part) const {
    // A hidden rate column also comes back from GridColOf as -1, so without this test a col of -1
    // would match it. The part argument is written only when the result is true.
    if (col < 0) return false;
    if (col == GridColOf(gcMaRate))
        part = RatePart::Ma;
    else if (col == GridColOf(gcLaRate))
        part = RatePart::La;
    else if (col == GridColOf(gcEqRate))
        part = RatePart::Eq;
    else
        return false;
    return true;
}

// The drawn text, which can differ from the cell text set by PushRows. A line without a ChildCode
// shows its rate only when Des starts with a dot after leading blanks: ".abc" shows it, "abc"
// stays blank. Rows that are not lines are blank too.
std::string TRatePanel::RateText(int row, RatePart part) const {
    if (model_.KindOf(row) != JibRowKind::Line) return {};
    const AList& a = model_.Row(row);
    if (Trim(a.ChildCode).empty() && TrimLeft(a.Des).rfind('.', 0) != 0) return {};
    return Percent(part == RatePart::Ma ? a.AmtMa : part == RatePart::La ? a.AmtLa : a.AmtEq);
}

// Copies the model's current rows into the grid. It reads nothing from the tables itself, so after
// a change in the data RefreshRows or a window move has to come first.
void TRatePanel::PushRows() {
    // DrawCell returns at once while this is set, so half-copied rows are not painted; the update
    // at the end repaints the complete set.
    pushing_ = true;
    const int rows = model_.WindowRows();
    // One row more than the data rows, for the titles: a window of 18 gives a grid of 19.
    if (grid_->RowCount() != rows + 1) grid_->SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        for (size_t i = 0; i < std::size(kTextSlots); ++i) {
            const int g = GridColOf(kTextSlots[i]);
            if (g >= 0) grid_->SetCellText(g, r, model_.Cell(kTextCols[i], r));
        }
        for (auto [slot, part] :
             {std::pair{gcMaRate, RatePart::Ma}, std::pair{gcLaRate, RatePart::La},
              std::pair{gcEqRate, RatePart::Eq}}) {
            const int g = GridColOf(slot);
            if (g < 0) continue;
            // Every line's value is its cell text (the editor opens on it);
            // text lines draw it blank.
            const bool line = model_.KindOf(r) == JibRowKind::Line;
            const AList& a = model_.Row(r);
            const double v = part == RatePart::Ma   ? a.AmtMa
                             : part == RatePart::La ? a.AmtLa
                                                    : a.AmtEq;
            grid_->SetCellText(g, r, line ? FormatNumMaxDecimals(v, 0, 3) : std::string());
        }
    }
    bar_->setRange(0, std::max(0, model_.Window().ScrollMax()));
    bar_->setValue(model_.Window().ScrollPos());
    pushing_ = false;
    grid_->viewport()->update();
}

// Brings the grid into line with the window's cursor. Pass true when the rows themselves changed,
// even if the cursor stayed. The scroll position follows the cursor only on an item row; on a line
// the bar stays where it was.
void TRatePanel::AfterMove(bool moved) {
    if (moved) PushRows();
    const int row = std::clamp(model_.Window().Cursor(), 1, model_.WindowRows());
    if (grid_->Row() != row) grid_->SetRow(row);
    if (model_.KindOf(row) == JibRowKind::List) {
        model_.Window().SyncScrollPos(row);
        bar_->setValue(model_.Window().ScrollPos());
    }
}

// Opens the panel on the tables set in XFILE1 and XFILE2, and does nothing when XFILE2 is missing
// or inactive. The project and tables must reach the model before OpenJob, and the rows are pushed
// only after it. It also serves as a full restart after the tables were rebuilt.
void TRatePanel::GotoKey() {
    if (!XFILE2 || !XFILE2->Active()) return;
    model_.SetProject(XA_Vyn);
    model_.SetTables(XFILE2, XFILE1);
    model_.OpenJob(0);
    PushRows();
    grid_->SetRow(1);
    SetWorkMenusEnabled(true);
}

// Records a row in the recent list: a line with its Seq as a number, an item with 0. Without a
// project or on an empty row nothing is recorded.
void TRatePanel::AddRecent(int row) {
    if (!XA_Vyn || model_.KindOf(row) == JibRowKind::Empty) return;
    const AList& a = model_.Row(row);
    const bool line = model_.KindOf(row) == JibRowKind::Line;
    AddRecentEntry(nClass, FindOpenProject(XA_Vyn->Code), row, PadCode(a.Code),
                   line ? int(StrToIntDef0(a.Seq)) : 0, Trim(a.Des));
}

void TRatePanel::ToggleRow() {
    // Recorded before the toggle, since opening or closing an item can change which record stands
    // on a row.
    AddRecent(CurrentRow());
    model_.ToggleRow(CurrentRow());
    AfterMove(true);
    grid_->setFocus();
}

void TRatePanel::ToggleMode() {
    // The editor must close before rowSelect_ flips: EditModeChange returns at once in row mode,
    // so closing it afterwards would drop the typed text without a commit.
    if (grid_->EditorMode()) grid_->HideEditor();
    rowSelect_ = !rowSelect_;
    grid_->SetOptions(rowSelect_ ? kRowSelectOptions : kCellEditOptions);
    if (!rowSelect_) {
        RatePart part;
        // Cell mode starts on a column that can be edited: unless the current one holds a rate,
        // the grid moves to gcMaRate.
        if (!RateColumn(grid_->Col(), part)) grid_->SetCol(GridColOf(gcMaRate));
    }
    if (OnModeChg) OnModeChg();
    grid_->viewport()->update();
}

void TRatePanel::EditRecord() {
    // From row mode the first call only switches to cell mode; the next call opens the editor.
    if (rowSelect_) return ToggleMode();
    grid_->SetEditorMode(true);
}

// Called both when the cell editor opens and when it closes. Opening remembers the cell and its
// old text; closing restores that text after Escape, or commits a changed value and moves on. Row
// mode ignores both calls.
void TRatePanel::EditModeChange(bool editing) {
    if (rowSelect_) return;
    if (redirected_) {
        redirected_ = false;
        return;
    }
    if (editing) {
        const int col = grid_->Col(), row = grid_->Row();
        RatePart part;
        if (!RateColumn(col, part) || model_.KindOf(row) != JibRowKind::Line) {
            // Hiding the editor brings a closing call, which this flag absorbs. Otherwise that
            // call would run the commit part with the cell and old text of an earlier edit.
            redirected_ = true;
            grid_->HideEditor();
            MoveAfterEdit(col, row);
            return;
        }
        editCol_ = col;
        editRow_ = row;
        cancelled_ = false;
        // Trailing blanks are cut here and again on closing, so blanks alone never count as a
        // change.
        editOld_ = TrimRight(grid_->CellText(col, row));
        if (TInplaceEdit* ed = grid_->InplaceEditor()) {
            ed->setText(QStringFromCp949(editOld_));
            // Only the characters of a number stay while typing; the caret
            // steps back over what was taken out.
            QObject::disconnect(filter_);
            // The previous connection is dropped first, so an editor that is used again does not
            // collect one filter per edit. textEdited reports only the user's edits, so the
            // setText inside does not call the filter again.
            filter_ = QObject::connect(ed, &QLineEdit::textEdited, ed, [ed](const QString& t) {
                const std::string raw = Cp949FromQString(t);
                const std::string clean = ExtractNumber(raw);
                if (clean == raw) return;
                // With "12" in the editor, typing x after the 1 gives "1x2" and caret 2. If the
                // cleaned text is "12", one character went, so the caret returns to 1, between the
                // digits.
                const int caret =
                    std::max(0, ed->cursorPosition() - int(raw.size() - clean.size()));
                ed->setText(QStringFromCp949(clean));
                ed->setCursorPosition(caret);
            });
        }
        return;
    }
    grid_->setFocus();
    // The cell where the editor opened, because the grid's own position may have changed by the
    // time it closes.
    const int col = editCol_, row = editRow_;
    if (cancelled_) {
        cancelled_ = false;
        grid_->SetCellText(col, row, editOld_);
        return;
    }
    TInplaceEdit* ed = grid_->InplaceEditor();
    const std::string text =
        TrimRight(ed ? Cp949FromQString(ed->text()) : grid_->CellText(col, row));
    grid_->SetCellText(col, row, text);
    RatePart part;
    if (!RateColumn(col, part) || !XFILE1) return;
    // Unchanged text skips the commit and the reload, but still moves on to the next cell.
    if (text != editOld_) {
        if (!CommitRate(*XFILE1, *XFILE2, model_.Row(row).RecNo, part, text)) {
            // The cell keeps its value; the editor opens again on the refused
            // text for the correction.
            grid_->SetCellText(col, row, editOld_);
            grid_->SetCol(col);
            grid_->SetRow(row);
            const std::string old = editOld_;
            // Reopening waits for the event loop, because this code still runs inside the closing
            // of the editor. By then the user may have left cell mode or opened another editor, so
            // both are checked. Opening takes the cell's text, and the refused text is then put
            // over it. With the panel as context, the call is dropped if the panel is destroyed
            // first.
            QTimer::singleShot(0, this, [this, col, row, text, old] {
                if (rowSelect_ || grid_->EditorMode()) return;
                grid_->SetCol(col);
                grid_->SetRow(row);
                grid_->SetEditorMode(true);
                if (TInplaceEdit* ed = grid_->InplaceEditor()) ed->setText(QStringFromCp949(text));
                editOld_ = old;
            });
            return;
        }
        model_.RefreshRows();
        PushRows();
    }
    MoveAfterEdit(col, row);
}

// Used after a commit and also to step off a cell that cannot be edited. The callback handles the
// bottom of the grid: it sets the cursor on the last row and scrolls the window one line down.
void TRatePanel::MoveAfterEdit(int col, int row) {
    const int rows = model_.WindowRows();
    MoveAfterTreeEdit(*grid_, col, row, rows, true, false, [&] {
        model_.Window().SetCursor(rows);
        AfterMove(model_.Window().Scroll(ScrollCode::LineDown));
    });
}

// Returns true when the key is used up; the caller then clears it. False leaves the key to the
// grid: in a window of 18 rows, Down on row 5 is the grid's own move, while Down on row 18 scrolls
// the window.
bool TRatePanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    TRowWindow& w = model_.Window();
    const int row = CurrentRow();
    const int last = model_.WindowRows();
    const bool ctrl = mods & Qt::ControlModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && rowSelect_) return ToggleRow(), true;
    // Escape goes back one level at a time: cell mode returns to row mode, and row mode asks the
    // host to close.
    if (key == Qt::Key_Escape) {
        if (rowSelect_) {
            if (OnCloseWindow) OnCloseWindow();
        } else {
            ToggleMode();
        }
        return true;
    }
    if (key == Qt::Key_F7 && !ctrl) return EditRecord(), true;
    if (key == Qt::Key_F7 && ctrl && !rowSelect_) {
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        if (OnModeChg) OnModeChg();
        return true;
    }
    if (ctrl && (key == Qt::Key_Home || key == Qt::Key_End)) {
        // The key counts as handled even with nothing to show, so the grid does not act on it
        // either.
        if (model_.KindOf(row) == JibRowKind::Empty || !XFILE2) return true;
        if (key == Qt::Key_Home)
            XFILE2->GoTop();
        else
            XFILE2->GoBottom();
        w.LoadWindowAt(RowSource::List, 1);
        w.SetCursor(1);
        AfterMove(true);
        return true;
    }
    if ((key == Qt::Key_Up && row == 1) || (key == Qt::Key_PageUp && row == 1)) {
        w.SetCursor(1);
        AfterMove(key == Qt::Key_Up ? w.LineUp() : w.PageUp());
        return true;
    }
    if ((key == Qt::Key_Down && row == last) || (key == Qt::Key_PageDown && row == last)) {
        w.SetCursor(last);
        AfterMove(key == Qt::Key_Down ? w.LineDown() : w.PageDown());
        return true;
    }
    // In row mode Space walks down like the Down key, scrolling the window once the last row is
    // reached.
    if (key == Qt::Key_Space && rowSelect_) {
        if (row == last) {
            w.SetCursor(last);
            AfterMove(w.LineDown());
        } else {
            grid_->SetRow(row + 1);
        }
        return true;
    }
    return false;
}

void TRatePanel::DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    // Nothing is drawn during PushRows or while no project with a code is set.
    if (pushing_ || !XA_Vyn || Trim(XA_Vyn->Code).empty()) return;
    const QString text = grid_->Cells(col, row);
    if (row == 0) {
        DrawGridTitle(p, rect, text, grid_->FixedTopColor(), false, TitlePlace::Middle);
        return;
    }
    if (row > model_.WindowRows()) return;
    const AList& a = model_.Row(row);
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    if (col == GridColOf(gcS)) {
        p.fillRect(inner, VynColor(clBtnFace));
        if (a.Source == "FILE2" && !a.ExpandMark.empty()) {
            // A box of 9 by 9 around the cell's centre: with the centre at x 20 it spans 16 to 24
            // and its bar runs from 18 to 22. An open item shows just the bar, a minus; a closed
            // one gets the upright as well, a plus.
            const QRect box(inner.center().x() - 4, inner.center().y() - 4, 9, 9);
            p.setPen(VynColor(clBlack));
            p.drawRect(box);
            p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (a.ExpandMark == "+")
                p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        }
        return;
    }
    const bool current =
        rowSelect_ ? row == grid_->Row() : (row == grid_->Row() && col == grid_->Col());
    // Open items are yellow except on the grid's current row. The highlight is tested first below,
    // so it wins over the yellow.
    const bool expanded = a.Source == "FILE2" && a.ExpandMark == "-" && row != grid_->Row();
    const QColor back = current || (st & gdSelected) ? VynColor(clHighlight)
                        : expanded                   ? VynColor(clYellow)
                                                     : VynColor(clWindow);
    p.fillRect(inner, back);
    p.setPen(current ? VynColor(clHighlightText) : VynColor(clBlack));
    RatePart part;
    if (RateColumn(col, part)) {
        // Draws RateText instead of the cell text, which keeps text lines blank although their
        // cells hold a value for the editor.
        const std::string shown = RateText(row, part);
        p.setFont(VynFont(9));
        p.drawText(inner.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringFromCp949(shown));
        return;
    }
    QRect tr = inner.adjusted(2, 0, -2, 0);
    // Lines from FILE1 have their code set in by 40 pixels, which makes them read as children of
    // the item above.
    if (col == GridColOf(gcCode) && a.Source == "FILE1") tr.setLeft(inner.left() + 40);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, text);
}

bool TRatePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_->viewport() && e->type() == QEvent::MouseMove)
        ShowMarkCursor(static_cast<QMouseEvent*>(e), GridColOf(gcS));
    if (o == grid_->viewport() && e->type() == QEvent::MouseButtonPress) {
        // A press on the expand mark is used up here and does not reach the grid. Row and cursor
        // are set first because ToggleRow works on the current row; rows other than items are only
        // selected.
        if (const int row = MarkRowAt(static_cast<QMouseEvent*>(e), GridColOf(gcS))) {
            grid_->SetRow(row);
            model_.Window().SetCursor(row);
            if (model_.KindOf(row) == JibRowKind::List) ToggleRow();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TRatePanel::hideEvent(QHideEvent* e) {
    model_.Hiding();
    // Records the top row of the window, not the row the cursor is on.
    AddRecent(1);
    if (OnModeChg) OnModeChg();
    QWidget::hideEvent(e);
}

// ---- window ----

TFM_RptRate::TFM_RptRate(QWidget* parent, std::function<void(const std::string&)> print)
    : QDialog(parent), print_(std::move(print)) {
    setFont(VynFixedFont(9));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    v->addWidget(bar);
    auto* strip = new QWidget(this);
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(6, 3, 6, 3);
    sh->addWidget(new QLabel(U(u"전체할증:"), strip));
    const char16_t* names[] = {u"재", u"노", u"경"};
    // The order of these three fields is the order in which Rates returns them.
    for (int i = 0; i < 3; ++i) {
        sh->addWidget(new QLabel(U(names[i]), strip));
        rates_[i] = new QLineEdit(QStringLiteral("100.0000"), strip);
        rates_[i]->setAlignment(Qt::AlignRight);
        rates_[i]->setFixedWidth(110);
        // The dialog's eventFilter handles the arrows, Escape, Enter and the character check for
        // these fields.
        rates_[i]->installEventFilter(this);
        sh->addWidget(rates_[i]);
        sh->addWidget(new QLabel(QStringLiteral("%"), strip));
    }
    sh->addStretch();
    v->addWidget(strip);
    auto* panel1 = new QWidget(this);
    auto* pl = new QVBoxLayout(panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    panel_ = new TRatePanel(panel1);
    pl->addWidget(panel_);
    v->addWidget(panel1, 1);
    panel_->OnCloseWindow = [this] { close(); };

    C_Pmn_Main = new QMenu(this);
    // One entry feeds a menu item, its shortcut and, when button is not null, a tool button, so a
    // new command needs only a new entry in the table.
    struct Cmd {
        const char16_t* menu;
        const char16_t* button; // tool button hint, or nullptr
        QKeySequence key;
        std::function<void()> run;
    };
    const Cmd cmds[] = {
        {u"닫기", u" 종료(Alt+X)", QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); }},
        {u"인쇄", u"인쇄(Ctrl+P)", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); }},
        {u"수 정", u"수정(F7)", QKeySequence(Qt::Key_F7), [this] { panel_->EditRecord(); }},
        {u"컬럼이동바꾸기", u"수정시 컬럼이동 방향(Ctrl+F7)", QKeySequence(Qt::CTRL | Qt::Key_F7),
         [this] { ColumnMoveAfterEdit = !ColumnMoveAfterEdit; }},
        {u"내역접기", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Up),
         [this] { panel_->CollapseItem(); }},
        {u"하위내역보기", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Down),
         [this] { panel_->ExpandItem(); }},
        {u"모든내역접기", nullptr, QKeySequence(Qt::ALT | Qt::Key_Up),
         [this] { panel_->CollapseAll(); }},
        {u"모든내역펼치기", nullptr, QKeySequence(Qt::ALT | Qt::Key_Down),
         [this] { panel_->ExpandAll(); }},
        {u"Refresh", u"Refresh(Ctrl+R)", QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { panel_->RefreshRows(); }},
        {u"Pack/Reindex", u"Pack/Reindex(F9)", QKeySequence(Qt::Key_F9),
         [this] { C_Sbt_PackClick(); }},
        {u"초기화", u"초기화", QKeySequence(), [this] { C_Sbt_InitClick(); }},
    };
    for (const Cmd& c : cmds) {
        QAction* a = C_Pmn_Main->addAction(U(c.menu));
        a->setShortcut(c.key);
        a->setShortcutContext(Qt::WindowShortcut);
        // Added to the dialog as well, so that the shortcut works while the popup menu is closed.
        addAction(a);
        connect(a, &QAction::triggered, this, c.run);
        if (c.button) {
            const QString caption =
                QString::fromUtf16(c.menu) == U(u"수 정") ? U(u"수정") : U(c.menu);
            // The button gets an action of its own without a shortcut; binding the same key twice
            // in one window would make it ambiguous in Qt.
            QAction* b = bar->addAction(caption);
            b->setToolTip(U(c.button));
            connect(b, &QAction::triggered, this, c.run);
            if (auto* tb = qobject_cast<QToolButton*>(bar->widgetForAction(b)))
                tb->setCursor(Qt::PointingHandCursor);
            // The stretching spacer pushes the buttons added after this one to the right end,
            // which sets the reset button apart.
            if (U(c.menu) == U(u"Pack/Reindex")) {
                auto* spacer = new QWidget(bar);
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                bar->addWidget(spacer);
            }
        }
    }
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { C_Pmn_Main->popup(panel_->mapToGlobal(at)); });
    resize(800, 560);
    g_rateWindow = this;
}

TFM_RptRate::~TFM_RptRate() {
    if (g_rateWindow == this) g_rateWindow = nullptr;
}

// Must succeed before the dialog is shown. The project is kept as a pointer and not owned, so it
// has to outlive the dialog; it is stored even when opening fails.
bool TFM_RptRate::OpenRateTables(TProjInfo& project, const std::string& projectFolder) {
    project_ = &project;
    if (!premium_.Open(project, projectFolder, WorkDir())) return false;
    return true;
}

void TFM_RptRate::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Without OpenRateTables there is no project, and the dialog shows an empty panel.
    if (!project_) return;
    setWindowTitle(U(u"할증내역서[") + QStringFromCp949(Trim(project_->Code)) + u']');
    // GotoKey reads these three members, so they are set before it. The tables belong to premium_,
    // and the panel only borrows them.
    panel_->XA_Vyn = project_;
    panel_->XFILE1 = &premium_.RateLines;
    panel_->XFILE2 = &premium_.RateItems;
    panel_->GotoKey();
    panel_->XGrid()->setFocus();
}

// Reads the three overall percentages as typed. Commas are taken out first, so "1,250.5" gives
// 1250.5; text that IsNumber refuses counts as 0.
PremiumRates TFM_RptRate::Rates() const {
    auto read = [this](int i) {
        std::string t = Cp949FromQString(rates_[i]->text());
        t.erase(std::remove(t.begin(), t.end(), ','), t.end());
        return IsNumber(t) ? std::strtod(t.c_str(), nullptr) : 0.0;
    };
    return {read(0), read(1), read(2)};
}

bool TFM_RptRate::f_24calc() {
    return premium_.Calc(Rates());
}

void TFM_RptRate::Print() {
    if (!print_) {
        ShowNotReady("할증내역서");
        return;
    }
    print_("RptB08");
}

void TFM_RptRate::C_Sbt_InitClick() {
    // No is the default button, and anything but Yes leaves the data alone.
    if (Ask(MsgKind::Question, "이전 데이타는 모두 무시됩니다.\n\n진행하시겠습니까?",
            MsgButtons::YesNo, MsgButton::No, "") != MsgButton::Yes)
        return;
    premium_.Reinitialise();
    // The tables were set up anew, so the panel reopens from the start instead of refreshing its
    // old rows.
    panel_->GotoKey();
}

void TFM_RptRate::C_Sbt_PackClick() {
    premium_.Pack();
    // The rows carry RecNo, which a commit uses to find its record, and packing can renumber
    // records, so they are read again.
    panel_->RefreshRows();
}

// Keys for the three rate fields. Up and Down move between them without wrapping round, and Escape
// goes to the grid; left to QDialog, Escape would close the window.
bool TFM_RptRate::eventFilter(QObject* o, QEvent* e) {
    for (int i = 0; i < 3; ++i) {
        if (o != rates_[i] || e->type() != QEvent::KeyPress) continue;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Up) {
            if (i > 0) rates_[i - 1]->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Down) {
            if (i < 2) rates_[i + 1]->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            panel_->XGrid()->setFocus();
            return true;
        }
        // Swallowed, because QDialog would take Enter as a press of its default button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
        if (!k->text().isEmpty()) {
            const QChar c = k->text().at(0);
            // Blocks typed letters, blanks and signs. Control characters such as BackSpace are not
            // printable and pass through.
            if (c.isPrint() && !c.isDigit() && c != u'.' && c != u',') return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Null while no dialog exists.
TFM_RptRate* CurrentRateWindow() {
    return g_rateWindow;
}

// Registers how the report window opens RptB08. The folder is Dir, or ProjPath when Dir is empty;
// if the tables do not open, no dialog appears. exec blocks until the dialog closes, so the local
// window and the captured reference to main stay valid while it is in use.
void InstallPremiumStatement() {
    rpt::SetRptWindowOpener("RptB08", [](TProjInfo& p, rpt::TFM_RptMain& main) {
        TFM_RptRate window(&main, [&main](const std::string& c) { main.RunOptionForm(c); });
        if (!window.OpenRateTables(p, p.Dir.empty() ? p.ProjPath : p.Dir)) return;
        window.exec();
    });
}

} // namespace vyn
