/*
 * Shows the cost summary sheet as a grid of list rows and detail lines above a memo editor and a
 * price strip, and turns keys, mouse and edits into calls on the sheet model. The model holds a
 * window of rows; PushRows copies it into the grid, and ShowRowStatus brings tables, prices and
 * memo to the current row. A cell edit runs from GridEditModeChange through the model's
 * CommitJibEdit to ApplyCommit and MoveAfterEdit. Row selection and cell edit share the grid and
 * decide what a key does. A project must be bound before OpenJob.
 */
#include "costsummary/gui/jibpanel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "boq/gui/naepanel.h"
#include "boq/gui/seqsortdlg.h"
#include "boq/saneditor.h"
#include "boq/subwinport.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/gui/editmove.h"
#include "costsummary/jibsheet.h"
#include "panellayer/findexpr.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gridtitle.h"
#include "panellayer/gui/rowdrag.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/ime.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// Hands the auxiliary window the panel's callbacks (kept for the next window
// when none is open); empty callbacks clear what a failed opening left.
void BindSubWinCaller(std::function<void()> refocus,
                      std::function<void(const std::string&)> picked) {
    if (SubWin().setCaller) SubWin().setCaller(std::move(refocus), std::move(picked));
}

// The auxiliary window's caller mode of the sheet's modal bill-code pick.
constexpr int kSheetPick = 5;

// A key that types into the code: a character or BackSpace. Every other key
// (Enter, Esc, the cursor keys, Space) works the pick.
bool TypesCode(const QKeyEvent& k) {
    // A key held with Ctrl, Alt or Meta is a command and is left to the pick, even if it carries
    // text.
    if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (k.key() == Qt::Key_Backspace) return true;
    const QString t = k.text();
    // Greater than a space leaves out Space and the control characters below it, such as Enter's
    // 13 and Esc's 27. The empty text of a cursor key is tested first, since at(0) needs a
    // character.
    return !t.isEmpty() && t.at(0) > QChar(u' ');
}

// While the sheet's modal bill-code pick is open, every key typed goes on in
// the order typed, wherever it was queued: the code's characters and
// BackSpace to the code in the cell editor, whose text the pick follows, the
// other keys to the pick. So a code typed before the pick came up, or into
// the pick itself, moves the pick alike, and Enter picks there (keys typed
// behind the letter that opened it wait for the pick: typeahead.h). A
// dialog, menu or list the pick opens over itself keeps its keys.
class PickKeyRoute : public QObject {
public:
    // A filter on the application sees a key before the widget it was sent to, whichever that is,
    // so this object may live only as long as the pick does.
    explicit PickKeyRoute(QWidget* editor) : editor_(editor) { qApp->installEventFilter(this); }
    ~PickKeyRoute() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        QWidget* modal = QApplication::activeModalWidget();
        // Keys go their normal way until the pick is up: while the active modal window is still
        // the one holding the editor, there is nothing to route. An editor deleted meanwhile reads
        // as null through its QPointer.
        if (!editor_ || !modal || !SubWinOpen() || modal == editor_->window()) return false;
        if (!pick_) pick_ = modal; // the first modal window of the pick is the pick
        auto* to = qobject_cast<QWidget*>(o);
        if (modal != pick_ || !to) return false;
        const auto& k = *static_cast<QKeyEvent*>(e);
        const bool code = TypesCode(k);
        // A character queued for the editor is already in the right place and passes. Enter or an
        // arrow is sent on to the pick and swallowed here, so it does not end or move the edit as
        // well.
        if (to == editor_) {
            if (code) return false;
            Resend(k, pick_->focusWidget() ? pick_->focusWidget() : pick_.data());
            return true;
        }
        // In the pick the split is the other way round: characters go to the editor, the rest
        // stay. The copy sent passes through this filter again, now addressed to the editor, and
        // is let through by the test above, so it cannot loop.
        if (to->window() != pick_ || !code) return false;
        Resend(k, editor_);
        return true;
    }

private:
    // The event loop owns the original event, so a copy is sent. sendEvent delivers it at once;
    // posting it would put it behind keys already queued and change the order typed.
    static void Resend(const QKeyEvent& k, QWidget* to) {
        QKeyEvent copy(k.type(), k.key(), k.modifiers(), k.text(), k.isAutoRepeat(),
                       ushort(k.count()));
        QCoreApplication::sendEvent(to, &copy);
    }
    QPointer<QWidget> editor_;
    QPointer<QWidget> pick_;
};

// The modes differ in three options: goRowSelect here against goEditing and goTabs in the set
// below. Columns can be sized and moved in both.
constexpr GridOptions kRowSelectOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                          goHorzLine | goDrawFocusSelected | goColSizing |
                                          goColMoving | goRowSelect | goThumbTracking;
constexpr GridOptions kCellEditOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                         goHorzLine | goDrawFocusSelected | goColSizing |
                                         goColMoving | goEditing | goTabs | goThumbTracking;

// Indexed by JibCol, so the order here must follow that enum. Columns can be moved and hidden,
// which is why GridColOf goes through the slot instead of using the enum value as the column.
constexpr GridSlot kSlots[JibColCount] = {gcS,    gcCode,  gcMark, gcSubCode, gcName, gcSize, gcQty,
                                          gcUnit, gcTotal, gcMa,   gcLa,      gcEq,   gcBigo};

InputMode ModeOf(int setting) {
    return setting == InputModeHangul ? InputMode::Hangul : InputMode::English;
}

// Pads and never cuts: "AB" padded to 4 gets two spaces, while a text of 14 bytes padded to 12
// stays at 14.
std::string Pad(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(std::max(n, s.size()), ' ');
    return r;
}

} // namespace

// A row count of 0 or less gives the model TreeRowLast rows. Build runs first because the mode's
// options and the bottom part's visibility need the widgets it makes.
TJibPanel::TJibPanel(QWidget* parent, int rows)
    : QWidget(parent), model_(rows > 0 ? rows : TreeRowLast) {
    Build();
    rowSelect_ = true;
    ApplyModeOptions();
    SetbSub_Display(UserConfig.NSub);
}

// Only a drag that points at this panel's own selection is reset; one started from another grid is
// left as it is.
TJibPanel::~TJibPanel() {
    // The shared drag source must not outlive the selection it points to.
    if (DragInfo.SelectList == &model_.TSelectList) DragInfo = TDragInfo{};
}

void TJibPanel::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setHandleWidth(2);
    split_->setChildrenCollapsible(false);
    outer->addWidget(split_);

    pnlGrid_ = new QWidget(split_);
    auto* gl = new QHBoxLayout(pnlGrid_);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    grid_ = new TVynGrid(pnlGrid_);
    SetupPanelGrid(*grid_, 12, model_.WindowRows());
    grid_->ShowBigoColumn(UserConfig.DspBigo);
    gl->addWidget(grid_, 1);
    // The grid holds just the model's window of rows, so this separate bar does the scrolling.
    // PushRows sets its range and ShowRowStatus its position.
    scb_ = new QScrollBar(Qt::Vertical, pnlGrid_);
    scb_->setFixedWidth(16);
    scb_->setFocusPolicy(Qt::NoFocus);
    scb_->setRange(0, 0);
    gl->addWidget(scb_);

    bottom_ = new QWidget(split_);
    bottom_->setAutoFillBackground(true);
    QPalette pal = bottom_->palette();
    pal.setColor(QPalette::Window, VynColor(clWindow));
    bottom_->setPalette(pal);
    auto* bl = new QVBoxLayout(bottom_);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* sanHolder = new QWidget(bottom_);
    auto* sl = new QVBoxLayout(sanHolder);
    sl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(sanHolder, 1);
    price_ = new QWidget(bottom_);
    price_->setFixedHeight(36);
    price_->setFont(VynFixedFont(9));
    price_->setAttribute(Qt::WA_TransparentForMouseEvents); // display only
    price_->setAutoFillBackground(true);
    bl->addWidget(price_);
    const int lefts[4] = {2, 140, 280, 420};
    const char16_t* amtCaps[4] = {u"재", u"노", u"경", u"합"};
    // Each column has two lines, the unit price above and the amount below. Index 0 to 3 stands
    // for Ma, La, Eq and Total, the order in which ShowRowStatus fills the arrays for SetPrice.
    for (int i = 0; i < 4; ++i) {
        auto* ut = new QLabel(QString::fromUtf16(u"단"), price_);
        ut->move(lefts[i], 3);
        auto* at = new QLabel(QString::fromUtf16(amtCaps[i]), price_);
        at->move(lefts[i], 18);
        unit_[i] = new QLabel(price_);
        unit_[i]->setFont(VynFont(9));
        unit_[i]->setGeometry(lefts[i] + 12, 3, 120, 15);
        amt_[i] = new QLabel(price_);
        amt_[i]->setFont(VynFont(9));
        amt_[i]->setGeometry(lefts[i] + 12, 18, 120, 15);
        QPalette red = amt_[i]->palette();
        red.setColor(QPalette::WindowText, VynColor(clRed));
        red.setColor(QPalette::Disabled, QPalette::WindowText, VynColor(clRed));
        amt_[i]->setPalette(red);
    }
    split_->addWidget(pnlGrid_);
    split_->addWidget(bottom_);
    // Extra height goes to the grid; the bottom part keeps its own when the window grows.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({400, 100});

    // The editor comes from a registered maker. Without one san_ stays null and the sheet works
    // with no memo, so code that uses san_ has to test it first.
    if (const SanEditorMaker& make = CurrentSanEditorMaker()) san_ = make(sanHolder);
    if (san_) {
        sl->addWidget(san_->Widget());
        san_->OnSanModify = [this](bool modify, bool focus) { SanModify(modify, focus); };
        san_->OnSanEnter = [this] {
            const int row = grid_->Row();
            Fire(OnSanEnter, true, SanHeadText(row), SanLineText(row));
        };
        san_->OnAllScreen = [this](bool all) { SetSanFullScreen(all); };
        san_->OnChangeValue = [this] { RefreshRows(); };
        san_->OnRefreshCall = [] {};
        if (QWidget* memo = san_->MemoEdit()) {
            // Drops land on a scroll area's viewport.
            memo->setAcceptDrops(true);
            memo->installEventFilter(this);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(memo))
                area->viewport()->installEventFilter(this);
        }
    }

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { GridDrawCell(p, col, row, r, st); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int col, int row) { ShowRowStatus(col, row); };
    grid_->OnVqSelectCol = [this](TVynGrid*, int col, int row) { ShowRowStatus(col, row); };
    grid_->OnSelectCell = [this](TVqCustomGrid*, int, int, bool& can) {
        if (can && !grid_->hasFocus() && grid_->isEnabled()) grid_->setFocus();
    };
    // A key that was used is set to 0: here for GridKeyDown, which only reports it, and inside
    // EditorKey for the keys that it takes itself.
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (!rowSelect_ && grid_->EditorMode()) {
            EditorKey(key, mods);
            return;
        }
        if (GridKeyDown(key, mods)) key = 0;
    };
    grid_->OnEditModeCh = [this](TVqCustomGrid*, bool editing) { GridEditModeChange(editing); };
    grid_->OnSetEditText = [this](TVqCustomGrid*, int col, int row, const QString& text) {
        GridSetEditText(col, row, text);
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) {
        if (rowSelect_ || !grid_->EditorMode()) OpenMemoEditor("하위");
    };
    grid_->viewport()->installEventFilter(this);
    connect(scb_, &QScrollBar::actionTriggered, this, [this](int a) {
        ScrollCode code;
        // Line and page steps only: dragging the thumb moves nothing here.
        if (!SliderScrollCode(a, code) || code == ScrollCode::Track) return;
        // The user may have moved in the grid since the last scroll, so the model's cursor is
        // first set to the grid's row.
        model_.Window().SetCursor(grid_->Row());
        AfterMove(model_.Window().Scroll(code));
    });
}

// Gives the grid column that shows a sheet column at present, or -1 when the column is hidden or
// its index lies at SlotOffIndex or beyond.
int TJibPanel::GridColOf(JibCol c) const {
    const GridSlot s = kSlots[c];
    const int idx = grid_->ColIndex(s);
    return grid_->ColShown(s) && idx < SlotOffIndex ? idx : -1;
}

// The reverse of GridColOf, found by trying each sheet column. A grid column that none of them
// occupies comes back as jcS.
JibCol TJibPanel::JibColOf(int gridCol) const {
    for (int c = 0; c < JibColCount; ++c)
        if (GridColOf(JibCol(c)) == gridCol) return JibCol(c);
    return jcS;
}

std::string TJibPanel::CellText(int col, int row) const {
    return grid_->CellText(col, row);
}

void TJibPanel::SetCellText(int col, int row, const std::string& text) {
    grid_->SetCellText(col, row, text);
}

void TJibPanel::SetXA_Vyn(TProjInfo* project) {
    model_.SetProject(project);
    model_.Slot = project ? FindOpenProject(project->Code) : 0;
    if (san_) san_->SetProject(project);
}

// A slot of 0 or less, as after the project was unbound, falls back to the current project number
// XProj_No.
int TJibPanel::Slot() const {
    return model_.Slot > 0 ? model_.Slot : XProj_No;
}

void TJibPanel::SetbSub_Display(bool on) {
    subDisplay_ = on;
    bottom_->setVisible(on);
}

// ---- the window ----

void TJibPanel::PushRows() {
    // While this is set, ShowRowStatus and GridDrawCell return at once, so a callback from the
    // grid cannot act on rows that are only half written.
    pushing_ = true;
    const int rows = model_.WindowRows();
    // One more than the data rows, because row 0 is the title.
    if (grid_->RowCount() != rows + 1) grid_->SetRowCount(rows + 1);
    // Sheet columns run from 1, leaving out jcS, and a hidden one is skipped because GridColOf
    // gives -1 for it.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c < JibColCount; ++c) {
            const int g = GridColOf(JibCol(c));
            if (g >= 0) SetCellText(g, r, model_.Cell(c, r));
        }
    scb_->setRange(0, std::max(0, model_.DetailScrollMax()));
    pushing_ = false;
    grid_->viewport()->update();
}

// Brings the grid into line with the window's cursor. `moved` says that the model holds other rows
// than before; without it only cursor and status are set. The clamp keeps the cursor off title row
// 0.
void TJibPanel::AfterMove(bool moved) {
    if (moved) PushRows();
    const int row = std::clamp(model_.Window().Cursor(), 1, model_.WindowRows());
    if (grid_->Row() != row) grid_->SetRow(row);
    ShowRowStatus(grid_->Col(), grid_->Row());
}

void TJibPanel::OpenJob(int) {
    grid_->setWhatsThis(QStringLiteral("30001"));
    // SetXA_Vyn has to come before this, or no row is loaded.
    if (!model_.Ready()) return;
    model_.OpenJob();
    PushRows();
    grid_->SetRow(std::clamp(model_.Window().Cursor(), 1, model_.WindowRows()));
    ShowRowStatus(grid_->Col(), grid_->Row());
    FireModeChg();
}

// CompareMode is off just for the model's jump and is then put back. A col of 0 keeps the current
// column, as Ctrl+Home does together with an empty key.
void TJibPanel::GotoKey(const std::string& key, int col, int row) {
    const bool compare = CompareMode;
    CompareMode = false;
    model_.GotoKey(key, row);
    CompareMode = compare;
    PushRows();
    if (col > 0) grid_->SetCol(col);
    grid_->SetRow(std::clamp(model_.Window().Cursor(), 1, model_.WindowRows()));
    ShowRowStatus(grid_->Col(), grid_->Row());
}

// Rereads the sheet and returns to the same row number, not the same record: if lines above were
// added or removed, the row can now show another one.
void TJibPanel::RefreshRows() {
    const int row = grid_->Row();
    model_.JibReloadAtFirstRow();
    PushRows();
    grid_->SetRow(std::clamp(row, 1, model_.WindowRows()));
    ShowRowStatus(grid_->Col(), grid_->Row());
    if (rowSelect_) FireModeChg();
}

void TJibPanel::ReloadWindow() {
    const int row = grid_->Row();
    model_.ReloadWindow();
    PushRows();
    grid_->SetRow(std::clamp(row, 1, model_.WindowRows()));
    ShowRowStatus(grid_->Col(), grid_->Row());
    if (rowSelect_) FireModeChg();
}

void TJibPanel::FireModeChg() {
    // Row selection has no cell edit to report, so the editing flag is false there without asking
    // the grid.
    Fire(OnModeChg, this, rowSelect_, rowSelect_ ? false : grid_->EditorMode(),
         int(model_.TSelectList.items.size()));
}

void TJibPanel::ApplyModeOptions() {
    grid_->SetOptions(rowSelect_ ? kRowSelectOptions : kCellEditOptions);
}

// ---- row status and price strip ----

void TJibPanel::ClearPrice() {
    for (int i = 0; i < 4; ++i) {
        unit_[i]->clear();
        amt_[i]->clear();
    }
}

void TJibPanel::SetPrice(int line, const double v[4], int dec) {
    for (int i = 0; i < 4; ++i)
        (line == 0 ? unit_ : amt_)[i]->setText(
            QStringFromCp949(FormatNumFixedDecimals(v[i], dec, 0)));
}

QString TJibPanel::PriceText(int line, int column) const {
    return (line == 0 ? unit_ : amt_)[column]->text();
}

int TJibPanel::ScrollBarMaximum() const {
    return scb_->maximum();
}
int TJibPanel::ScrollBarPosition() const {
    return scb_->value();
}

// Makes a row current everywhere: its table goes to its record, prices and memo follow, and the
// owner hears of it through OnSelectCol. A list row has amounts only, so its unit prices stay
// blank after ClearPrice; a detail line fills both; an empty row loads the memo with record 0.
void TJibPanel::ShowRowStatus(int col, int row) {
    if (pushing_ || !model_.Ready()) return;
    TProjInfo& p = *model_.Project();
    const AList& a = model_.Row(std::clamp(row, 0, model_.WindowRows()));
    ClearPrice();
    if (a.Source == "FILE2") {
        p.Table(JibListTable).Go(a.RecNo);
        const RowDecimals d = DecimalsOfRow(p, JibClass, a.Code);
        const double amounts[4] = {a.AmtMa, a.AmtLa, a.AmtEq, a.AmtTotal};
        SetPrice(1, amounts, d.listTotal);
        if (san_) san_->LoadMemo(JibListTable, &p, JibClass, a.RecNo);
    } else if (a.Source == "FILE1") {
        const int pos = model_.DetailScrollPos(row);
        // Below 0 the line has no position on the bar, which then stays where it was.
        if (pos >= 0) scb_->setValue(pos);
        p.Table(JibDetailTable).Go(a.RecNo);
        const RowDecimals d = DecimalsOfRow(p, JibClass, a.Code);
        const double units[4] = {a.UnitMa, a.UnitLa, a.UnitEq, a.UnitTotal};
        const double amounts[4] = {a.AmtMa, a.AmtLa, a.AmtEq, a.AmtTotal};
        SetPrice(0, units, d.unitTotal);
        SetPrice(1, amounts, d.amtTotal);
        if (san_) san_->LoadMemo(JibDetailTable, &p, JibClass, a.RecNo);
    } else if (san_) {
        san_->LoadMemo(JibDetailTable, &p, JibClass, 0);
    }
    Fire(OnSelectCol, grid_, col, row, !rowSelect_);
}

// ---- painting ----

void TJibPanel::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState st) {
    // Marks and money come from the model's row, other cells from the grid's text. Text cells
    // outside the Seq and Qty columns are painted here only on an expanded row; on other rows
    // nothing is drawn for them.
    if (pushing_ || !model_.Ready() || Trim(model_.Project()->Code).empty()) return;
    if (row == 0) {
        DrawGridTitle(p, rect, grid_->Cells(col, 0), grid_->FixedTopColor(), true,
                      TitlePlace::Middle);
        return;
    }
    if (row > model_.WindowRows()) return;
    const AList& a = model_.Row(row);
    const bool list = a.Source == "FILE2";
    const bool line = a.Source == "FILE1";
    const bool expanded = list && a.ExpandMark == "-";
    // In row selection the whole row counts as current, in cell edit only the one cell.
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    const QColor back = (st & gdSelected) || current ? VynColor(clHighlight) : VynColor(clWindow);
    const QColor ink = current ? VynColor(clHighlightText) : VynColor(clBlack);
    const JibCol c = JibColOf(col);
    // One pixel less at the right and bottom keeps the fill off the grid lines.
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    if (col == 0) {
        if (line && a.SelectMark == "+") p.fillRect(inner, VynColor(clRed));
        return;
    }
    const bool money = c == jcTotal || c == jcMa || c == jcLa || c == jcEq;
    const RowDecimals d =
        a.Source.empty() ? RowDecimals{} : DecimalsOfRow(*model_.Project(), JibClass, a.Code);
    const QColor fill = expanded && !current ? VynColor(clYellow) : back;
    if (money) {
        p.fillRect(inner, fill);
        // An empty row, or a line the model marks as having no amounts, gets a blank money cell
        // instead of a zero.
        if (a.Source.empty() || (line && !model_.Rows().HasAmounts[size_t(row)])) return;
        const double amount = c == jcTotal ? a.AmtTotal
                              : c == jcMa  ? a.AmtMa
                              : c == jcLa  ? a.AmtLa
                                           : a.AmtEq;
        const double unit = c == jcTotal ? a.UnitTotal
                            : c == jcMa  ? a.UnitMa
                            : c == jcLa  ? a.UnitLa
                                         : a.UnitEq;
        p.setFont(VynFont(9));
        const QRect r = inner.adjusted(0, 0, -3, 0);
        // With DspPrice a line's cell is split: in a cell 36 pixels high, the upper 18 show the
        // unit price and the lower 18 the amount in red, with a rule between. List rows show a
        // single amount, with the decimals for list totals.
        if (line && UserConfig.DspPrice) {
            p.setFont(VynFont(8));
            const QRect up(r.left(), r.top(), r.width(), r.height() / 2);
            const QRect down(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2);
            p.setPen(ink);
            p.drawText(up, Qt::AlignRight | Qt::AlignVCenter,
                       QStringFromCp949(FormatNumFixedDecimals(unit, d.unitTotal, 0)));
            p.setPen(VynColor(clBtnFace));
            p.drawLine(inner.left() + 6, inner.center().y(), inner.right() - 6, inner.center().y());
            p.setPen(current ? ink : VynColor(clRed));
            p.drawText(down, Qt::AlignRight | Qt::AlignVCenter,
                       QStringFromCp949(FormatNumFixedDecimals(amount, d.amtTotal, 0)));
            return;
        }
        p.setPen(ink);
        p.drawText(
            r, Qt::AlignRight | Qt::AlignVCenter,
            QStringFromCp949(FormatNumFixedDecimals(amount, list ? d.listTotal : d.amtTotal, 0)));
        return;
    }
    const QString text = grid_->Cells(col, row).trimmed();
    if (c == jcSeq && line) {
        p.fillRect(inner, back);
        p.setPen(ink);
        p.drawText(inner.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    } else if (c == jcQty) {
        p.fillRect(inner, fill);
        p.setPen(ink);
        p.drawText(inner.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    } else if (expanded) {
        p.fillRect(inner, fill);
        p.setPen(ink);
        // On an expanded row the Seq text appears only while the cell is current; otherwise just
        // the yellow ground shows.
        if (c != jcSeq || current)
            p.drawText(inner.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       c == jcSeq ? text : text);
    }
}

// ---- modes and keys ----

void TJibPanel::ToggleMode() {
    // Refused while a cell editor is open: that edit has to end through GridEditModeChange first,
    // which returns early once row selection is on.
    if (!rowSelect_ && grid_->EditorMode()) return;
    if (rowSelect_) {
        rowSelect_ = false;
        // Read before the options change and set again after it, so that change cannot lose the
        // column. At least 1, because column 0 is the marker column.
        const int col = std::max(1, grid_->Col());
        ApplyModeOptions();
        grid_->SetCol(col);
        // Selected rows belong to row selection, so the marks are dropped on the way into cell
        // edit.
        model_.ClearSelection();
    } else {
        grid_->HideEditor();
        rowSelect_ = true;
        ApplyModeOptions();
    }
    grid_->viewport()->update();
    FireModeChg();
    ShowRowStatus(grid_->Col(), grid_->Row());
}

// Returns true for a key it used; false leaves the key to the grid, which moves its own cursor
// within the window. The order matters: commands come first, then selection, then scrolling at the
// window's edges.
bool TJibPanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int row = grid_->Row();
    auto select = [&](const char* gesture) {
        model_.SelectRows(gesture, row, CompareMode);
        grid_->viewport()->update();
        FireModeChg();
    };
    if (rowSelect_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        OpenMemoEditor("하위");
        return true;
    }
    if (ctrl && key == Qt::Key_F) {
        FindCode();
        return true;
    }
    if (key == Qt::Key_F3) {
        CalcJibAmounts();
        return true;
    }
    if (ctrl && key == Qt::Key_N) {
        RenumberSeq();
        return true;
    }
    // Switches whether the cursor goes on along the columns after an edit. FireModeChg lets the
    // owner show the new setting.
    if (ctrl && key == Qt::Key_F7 && !rowSelect_) {
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        FireModeChg();
        return true;
    }
    switch (key) {
    case Qt::Key_Escape:
        // Esc steps back one layer per press: first the selection, then cell edit, and in row
        // selection with nothing selected it fires OnExitClick.
        if (!model_.TSelectList.items.empty())
            select("ESC");
        else if (!rowSelect_)
            ToggleMode();
        else
            Fire(OnExitClick, this);
        return true;
    case Qt::Key_Space:
        if (rowSelect_) select("SPACE");
        // Space also moves down a row. On the window's last row there is no grid row below, so the
        // window scrolls a line instead.
        if (row == model_.WindowRows()) {
            model_.Window().SetCursor(row);
            AfterMove(model_.Window().Scroll(ScrollCode::LineDown));
        } else {
            grid_->SetRow(row + 1);
        }
        return true;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        if (rowSelect_) DeleteRecord();
        return true;
    default:
        break;
    }
    // There is no return after this: the arrow goes on below, to scroll at the window's edge or to
    // move the grid's cursor. The page, Home and End keys that follow do return, so with Shift
    // they select without moving.
    if (shift && rowSelect_ && (key == Qt::Key_Down || key == Qt::Key_Up))
        select(key == Qt::Key_Down ? "SHIFTDOWN" : "SHIFTUP");
    if (shift && rowSelect_ &&
        (key == Qt::Key_PageDown || key == Qt::Key_PageUp || key == Qt::Key_Home ||
         key == Qt::Key_End)) {
        select("SHIFTCLICK");
        return true;
    }
    ScrollCode code;
    // Up and Down scroll only at the window's edges. With 20 rows, Down on row 20 scrolls a line,
    // while Down on row 7 reaches the final return false and is the grid's to handle.
    if (key == Qt::Key_Up && row == 1)
        code = ScrollCode::LineUp;
    else if (key == Qt::Key_Down && row == model_.WindowRows())
        code = ScrollCode::LineDown;
    else if (key == Qt::Key_PageUp)
        code = ScrollCode::PageUp;
    else if (key == Qt::Key_PageDown)
        code = ScrollCode::PageDown;
    else if (ctrl && key == Qt::Key_Home) {
        GotoKey("", 0, 1);
        return true;
    } else if (ctrl && key == Qt::Key_End) {
        // On an empty row Ctrl+End is used up without moving.
        if (model_.KindOf(row) != JibRowKind::Empty) {
            model_.GotoLast();
            AfterMove(true);
        }
        return true;
    } else
        return false;
    model_.Window().SetCursor(row);
    AfterMove(model_.Window().Scroll(code));
    return true;
}

bool TJibPanel::EditorKey(int& key, Qt::KeyboardModifiers mods) {
    const JibCol c = JibColOf(grid_->Col());
    const bool ctrl = mods & Qt::ControlModifier;
    // Kept for GridSetEditText, which runs when this key changes the text: a code shortened by
    // erasing must not open the pick. The next key of another kind clears it.
    erasing_ = key == Qt::Key_Backspace || key == Qt::Key_Delete || (ctrl && key == Qt::Key_X);
    // With the auxiliary window open, the keys that work its list are forwarded to it, while
    // characters still go into the code cell.
    if (c == jcCode && SubWinOpen()) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Escape:
        case Qt::Key_F4:
        case Qt::Key_F6:
        case Qt::Key_Insert:
            SubWinForwardKey(key, int(mods));
            key = 0;
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The window's row only when it holds the typed code; otherwise
            // the window closes and Enter commits what was typed.
            TInplaceEdit* ed = grid_->InplaceEditor();
            if (SubWinEnter(Trim(ed ? Cp949FromQString(ed->text()) : std::string()))) {
                key = 0;
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only noted here. The key goes on to the grid, and when the editor closes
        // GridEditModeChange hands the flag to CommitJibEdit.
        enterUsed_ = true;
        return false;
    case Qt::Key_Escape:
        // Must be set before HideEditor, which leads to GridEditModeChange; there the flag means
        // restoring the old text instead of committing the typed one.
        editCancelled_ = true;
        grid_->HideEditor();
        key = 0;
        return true;
    case Qt::Key_F2:
        if (c == jcCode) {
            PickBillCode();
            key = 0;
            return true;
        }
        return false;
    // F2 opens the modal pick and F7 the window beside the editor, both for the code cell alone.
    // Ctrl+F7 is let through.
    case Qt::Key_F7:
        if (c == jcCode && !ctrl) {
            OpenSubWinBeside();
            key = 0;
            return true;
        }
        return false;
    default:
        break;
    }
    if (ctrl) {
        const char* job = key == Qt::Key_C   ? "C"
                          : key == Qt::Key_V ? "V"
                          : key == Qt::Key_D ? "D"
                          : key == Qt::Key_X ? "X"
                          : key == Qt::Key_A ? "A"
                                             : nullptr;
        // The job is only reported. The method still returns false and leaves the key as it is, so
        // the editor gets it as well.
        if (job) Fire(OnEditJob, std::string(job));
    }
    return false;
}

void TJibPanel::GridMouseMove(QMouseEvent* m) {
    if (GridRowDragMove(
            grid_, m, model_.WindowRows(),
            [this](int row) { return model_.Row(row).Source == "FILE2"; }, dragArmed_, downX_,
            downY_))
        StartRowDrag();
}

void TJibPanel::StartRowDrag() {
    StartGridRowDrag(model_.Project(), model_.TSelectList, model_.SelectSource, grid_, nClass,
                     Slot());
}

bool TJibPanel::IsMemoWidget(QObject* o) const {
    QWidget* memo = san_ ? san_->MemoEdit() : nullptr;
    if (!memo) return false;
    if (o == memo) return true;
    auto* area = qobject_cast<QAbstractScrollArea*>(memo);
    return area && o == area->viewport();
}

bool TJibPanel::MemoDrag(QEvent* e) {
    auto* d = static_cast<QDropEvent*>(e);
    const QMimeData* mime = d->mimeData();
    const bool rows = mime && mime->hasFormat(QString::fromLatin1(BoqMimeGridRows));
    // Takes a drag that carries the grid row format or comes from a TVynGrid. Any other returns
    // false and is left to the memo editor's own handling.
    if (!rows && !qobject_cast<TVynGrid*>(d->source())) return false;
    if (e->type() == QEvent::Drop) {
        // The drag's source: its project, its keys and its table's file.
        MemoReferenceSource src;
        src.project = DragInfo.Proj;
        if (DragInfo.SelectList) src.keys = DragInfo.SelectList->items;
        int detail = 0, list = 0;
        // FILE1 and FILE2 mean the detail and list table of the class the rows were dragged from,
        // so that class gives the real file name. Any other name is passed on unchanged.
        if ((DragInfo.TableName == "FILE1" || DragInfo.TableName == "FILE2") &&
            TablesOfClass(DragInfo.nClass, detail, list))
            src.tableName = TableFileName(DragInfo.TableName == "FILE1" ? detail : list);
        else
            src.tableName = DragInfo.TableName;
        san_->InsertReference(src);
    }
    // Enter and move are accepted as well as the drop, since Qt delivers no drop where the drag
    // was refused.
    d->acceptProposedAction();
    return true;
}

bool TJibPanel::eventFilter(QObject* o, QEvent* e) {
    if (san_ && IsMemoWidget(o) &&
        (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove ||
         e->type() == QEvent::Drop) &&
        MemoDrag(e))
        return true;
    if (o == grid_->viewport() && e->type() == QEvent::MouseMove)
        GridMouseMove(static_cast<QMouseEvent*>(e));
    if (o == grid_->viewport() && e->type() == QEvent::MouseButtonPress) {
        // A press in column 0 moves the cursor there; on a selected line it
        // readies a drag of the selection.
        auto* m = static_cast<QMouseEvent*>(e);
        const GridCoord cell = grid_->MouseToCell(int(m->position().x()), int(m->position().y()));
        const bool dataRow = cell.y >= 1 && cell.y <= model_.WindowRows();
        downX_ = int(m->position().x());
        downY_ = int(m->position().y());
        dragArmed_ = dataRow && cell.x == 0 && model_.Row(cell.y).SelectMark == "+";
        if (dataRow && cell.x == 0) grid_->SetRow(cell.y);
    }
    if (o == grid_->viewport() && e->type() == QEvent::MouseButtonPress && rowSelect_) {
        auto* m = static_cast<QMouseEvent*>(e);
        const GridCoord cell = grid_->MouseToCell(int(m->position().x()), int(m->position().y()));
        if (cell.y >= 1 && cell.y <= model_.WindowRows()) {
            const bool ctrl = m->modifiers() & Qt::ControlModifier;
            const bool shift = m->modifiers() & Qt::ShiftModifier;
            // Such a press is used up here, so the grid does not also treat it as a plain click.
            // With both keys held, Shift decides. A plain press goes on to the grid.
            if (ctrl || shift) {
                grid_->SetRow(cell.y);
                model_.SelectRows(shift ? "SHIFTCLICK" : "CTRLCLICK", cell.y, CompareMode);
                grid_->viewport()->update();
                FireModeChg();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- commands ----

void TJibPanel::AddRecord() {
    if ((!rowSelect_ && grid_->EditorMode()) || SubWinOpen() || !model_.Ready()) return;
    const int row = grid_->Row();
    const int seq = model_.ProposeSeqAt(row);
    // The model judges first, before the mode or any row is changed: a negative number means no
    // line can be added here, and 0 that the lines must be renumbered before one fits.
    if (seq < 0) return;
    if (seq == 0) {
        ShowMessage(MsgKind::Information, RenumberFirstText);
        return;
    }
    if (rowSelect_) ToggleMode();
    TJibRows& rows = model_.Rows();
    const int last = model_.WindowRows();
    // The new line goes below the current one. With 20 rows and the cursor on row 5, rows 6 to 19
    // move to 7 to 20 and row 6 is blanked. On row 20, rows 2 to 20 move up by one and row 20 is
    // blanked. Each loop starts at the end where a row is overwritten only after it has been
    // copied.
    int target = row + 1;
    if (row == last) {
        for (int r = 1; r < last; ++r)
            rows.MoveRow(r, r + 1);
        target = last;
    } else {
        for (int r = last; r > row + 1; --r)
            rows.MoveRow(r, r - 1);
    }
    // So far the line exists in the window alone; nothing has been written to a table. Esc in its
    // Seq cell rereads the rows, which drops it again.
    rows.BlankRow(target);
    PushRows();
    grid_->SetRow(target);
    grid_->SetCol(GridColOf(jcSeq));
    ColumnMoveAfterEdit = true;
    FireModeChg();
    grid_->SetEditorMode(true);
    if (TInplaceEdit* ed = grid_->InplaceEditor()) {
        const QString text = QString::number(seq);
        ed->setText(text);
        // When the edit ends the text is read from the cell, not from the editor, so the proposed
        // number has to stand in both for a plain Enter to accept it.
        grid_->SetCells(GridColOf(jcSeq), target, text);
    }
}

void TJibPanel::EditRecord() {
    // Each call goes one step further: from row selection to cell edit, then to an open editor,
    // and from an open code cell to the auxiliary window.
    if (rowSelect_) {
        ToggleMode();
        return;
    }
    if (grid_->EditorMode() && JibColOf(grid_->Col()) == jcCode) {
        OpenSubWinBeside();
        return;
    }
    grid_->SetEditorMode(true);
}

void TJibPanel::DeleteRecord() {
    if (!rowSelect_ || grid_->EditorMode()) return;
    model_.DeleteRecord(grid_->Row());
    PushRows();
    ShowRowStatus(grid_->Col(), grid_->Row());
    FireModeChg();
}

void TJibPanel::CalcJibAmounts(bool announce) {
    if (!model_.Ready()) return;
    // The callback lets the model show its rows whenever it calls back during the run; the
    // PushRows after it shows the final state in any case.
    model_.CalcJibAmounts(
        [this] {
            PushRows();
            ShowRowStatus(grid_->Col(), grid_->Row());
        },
        announce);
    PushRows();
}

void TJibPanel::NormaliseJibRows() {
    model_.NormaliseJibRows();
    PushRows();
}

void TJibPanel::RenumberSeq() {
    const int row = grid_->Row();
    if (model_.KindOf(row) != JibRowKind::Line) return;
    TProjInfo& p = *model_.Project();
    // The dialog is given the project and the table but no record, so the table is first put on
    // the line whose item is to be renumbered.
    p.Table(JibDetailTable).Go(model_.Row(row).RecNo);
    TFM_SeqSort dlg(this);
    if (!dlg.InitJibSeqSort(p, JibClass, "FILE1")) return;
    dlg.exec();
    if (!dlg.Done()) return;
    model_.AfterRenumber();
    PushRows();
    ShowRowStatus(grid_->Col(), grid_->Row());
}

void TJibPanel::FindCode() {
    if (SubWinOpen()) {
        SubWinFindRecord();
        return;
    }
    if (!model_.Ready()) return;
    // The current row decides what is searched: the detail lines from a line, the list from a list
    // row or an empty one.
    const bool onDetail = model_.KindOf(grid_->Row()) == JibRowKind::Line;
    TFm_Find f(this);
    if (!f.InitFind(onDetail ? "JCODE1" : "JCODE2", model_.Project())) return;
    f.exec();
    if (!FindDone) return;
    // Source and record number tell the model where to reload, so the record found comes to the
    // window's first row.
    model_.ReloadSource = onDetail ? "FILE1" : "FILE2";
    model_.ReloadRecNo = FindRecNo;
    grid_->SetRow(1);
    model_.Window().SetCursor(1);
    model_.ReloadWindow();
    const AList& first = model_.Row(1);
    // The item found is entered in the list of expanded codes. If the reload left the first row
    // empty, there is no code to add.
    if (!first.Code.empty()) ListEdit(model_.TExpandedList, "ADD", PadCode(first.Code));
    PushRows();
    ShowRowStatus(grid_->Col(), 1);
}

void TJibPanel::OpenMemoEditor(const std::string& origin) {
    if (!rowSelect_ && grid_->EditorMode()) return;
    const int row = grid_->Row();
    const JibRowKind kind = model_.KindOf(row);
    if (kind == JibRowKind::Empty) return;
    // Enter and double click come with this origin. On a detail line they open the memo only when
    // its child code is "F"; a call with another origin skips this test.
    if (kind == JibRowKind::Line && origin == "하위" && Trim(model_.Row(row).ChildCode) != "F")
        return;
    if (!model_.MemoQualifies(row)) return;
    if (!subDisplay_) {
        if (Ask(MsgKind::Question,
                "산출근거를 작성하려면 하단화면을 설정해야 합니다.\n\n설정하시겠습니까?",
                MsgButtons::YesNo) != MsgButton::Yes)
            return;
        UserConfig.NSub = true;
        SetbSub_Display(true);
    }
    // Switching the bottom part on is not enough: no memo editor may have been made, or it may be
    // hidden.
    if (!san_ || !san_->Widget()->isVisible()) {
        ShowMessage(MsgKind::Error, "화면설정을 하십시오.");
        return;
    }
    if (origin == "하위") san_->ToggleAllScreen();
    san_->FocusMemo();
}

void TJibPanel::SanModify(bool modify, bool) {
    // The grid is disabled while the memo is being edited, so the current row cannot change under
    // it. Afterwards it must be enabled before it can take the focus, and the rows are reread
    // because the memo may have changed what they show.
    pnlGrid_->setEnabled(!modify);
    if (!modify) {
        grid_->setFocus();
        RefreshRows();
        Fire(OnSanEnter, false, SanHeadText(grid_->Row()), SanLineText(grid_->Row()));
    }
}

void TJibPanel::SetSanFullScreen(bool full) {
    if (full == fullScreen_) return;
    fullScreen_ = full;
    if (full) {
        // Read before the grid is hidden, because the bottom part then grows to the full height.
        savedBottomHeight_ = bottom_->height();
        pnlGrid_->hide();
    } else {
        pnlGrid_->show();
        // With a splitter 700 high and a saved height of 180, the grid gets 520 and the bottom
        // 180; with nothing saved, 600 and 100.
        split_->setSizes({split_->height() - std::max(savedBottomHeight_, 100),
                          savedBottomHeight_ > 0 ? savedBottomHeight_ : 100});
    }
}

std::string TJibPanel::SanHeadText(int row) const {
    const int rows = model_.WindowRows();
    if (row < 1 || row > rows) return {};
    const AList& a = model_.Row(row);
    if (a.Source == "FILE2")
        return Pad(Trim(a.Code), 12) + " " + Trim(a.Des) + " " + Trim(a.Size) + " ";
    // The line's item: the nearest list row above.
    for (int r = row; r >= 1; --r) {
        const AList& h = model_.Row(r);
        if (h.Source == "FILE2")
            return Pad(Trim(h.Code), 12) + " " + Trim(h.Des) + " " + Trim(h.Size);
    }
    // The item's list row may have scrolled out above the window. The search then finds none, and
    // the line's own code has to do.
    return Pad(Trim(a.Code), 12);
}

std::string TJibPanel::SanLineText(int row) const {
    if (model_.KindOf(row) != JibRowKind::Line) return {};
    const AList& a = model_.Row(row);
    std::string seq = a.Seq;
    // Right-aligns the number in five places: "12" gets three spaces in front, and a longer one is
    // not cut.
    if (seq.size() < 5) seq.insert(0, 5 - seq.size(), ' ');
    return seq + " " + Pad(Trim(a.ChildCode), 12) + " " + Trim(a.Des) + " ";
}

// ---- editing ----

void TJibPanel::GridEditModeChange(bool editing) {
    // Runs when a cell editor opens and again when it closes. Opening notes the place and the old
    // text and prepares the editor; closing puts the old text back after Esc, and otherwise
    // commits the new one or just moves on.
    if (rowSelect_) return;
    // Set just before an editor is closed by code that wants no commit. HideEditor leads back
    // here, and the flag swallows that one call and clears itself.
    if (editRedirected_) {
        editRedirected_ = false;
        return;
    }
    // When the editor closes, the grid's cursor may already be on another cell, so the place noted
    // at the opening counts.
    const int col = editing ? grid_->Col() : editCol_;
    const int row = editing ? grid_->Row() : editRow_;
    if (row < 1 || row > model_.WindowRows()) return;
    const JibCol c = JibColOf(col);
    if (editing) {
        // A cell that may not be edited closes at once, and the cursor goes on as it would after
        // an edit.
        if (!model_.CellEditable(c, row)) {
            editRedirected_ = true;
            grid_->HideEditor();
            MoveAfterEdit(col, row);
            return;
        }
        FireModeChg();
        SetCellText(col, row, TrimRight(CellText(col, row)));
        editCol_ = col;
        editRow_ = row;
        enterUsed_ = false;
        editCancelled_ = false;
        const JibRowKind kind = model_.KindOf(row);
        // These cells are not edited in the grid. A line's Sos is handed to the owner through
        // OnTopEdit, and CommitInput takes the value back; on a list row the editor simply closes.
        if ((kind == JibRowKind::Line && c == jcSos) ||
            (kind == JibRowKind::List && (c == jcSos || c == jcCode))) {
            editOldText_ = TrimRight(CellText(col, row));
            editRedirected_ = true;
            grid_->HideEditor();
            if (kind == JibRowKind::Line)
                Fire(OnTopEdit, grid_, col, row, editOldText_, !rowSelect_);
            FireModeChg();
            return;
        }
        // The model supplies the text to edit, which may differ from the one shown. It is also the
        // text that the result is compared with and that Esc brings back.
        editOldText_ = model_.PrepareEditText(c, row);
        if (kind != JibRowKind::Empty) SetCellText(col, row, editOldText_);
        if (TInplaceEdit* ed = grid_->InplaceEditor()) {
            // Selected as the grid shows it: a key typed on the cell types
            // over its text, as in the bill.
            ed->setText(QStringFromCp949(editOldText_));
            ed->selectAll();
        }
        // Seq and code are typed in Latin characters, so the input method is switched for them.
        // Name, size, unit and remark follow the user's settings; other columns leave the mode as
        // it is.
        if (c == jcSeq || c == jcCode)
            SetInputMode(InputMode::English);
        else if (c == jcName)
            SetInputMode(ModeOf(UserConfig.InputDes));
        else if (c == jcSize)
            SetInputMode(ModeOf(UserConfig.InputSize));
        else if (c == jcUnit)
            SetInputMode(ModeOf(UserConfig.InputUnit));
        else if (c == jcBigo)
            SetInputMode(ModeOf(UserConfig.InputBigo));
        return;
    }
    grid_->viewport()->update();
    if (!grid_->hasFocus() && grid_->isEnabled()) grid_->setFocus();
    const std::string text = TrimRight(CellText(editCol_, editRow_));
    const JibRowKind kind = model_.KindOf(editRow_);
    if (editCancelled_) {
        editCancelled_ = false;
        if (kind == JibRowKind::Empty && c == jcSeq)
            RefreshRows(); // the opened row disappears
        else
            SetCellText(editCol_, editRow_, editOldText_);
        SubWinClose();
        FireModeChg();
        return;
    }
    // An unchanged text needs no commit and the cursor just moves on. A Seq goes to the model
    // either way, so a number accepted as it stands is still processed.
    if (c != jcSeq && text == TrimRight(editOldText_)) {
        MoveAfterEdit(editCol_, editRow_);
    } else {
        const int ec = editCol_, er = editRow_;
        const JibCommit r = model_.CommitJibEdit(c, er, text, editOldText_, enterUsed_);
        ApplyCommit(r, ec, er);
    }
    SubWinClose();
    Fire(OnSelectCol, grid_, grid_->Col(), grid_->Row(), !rowSelect_);
    FireModeChg();
}

void TJibPanel::ApplyCommit(const JibCommit& r, int col, int row) {
    EditResult = r.ok ? TrimRight(CellText(col, row)) : std::string();
    // Comes before the steps below, which write single cells or move the cursor; a later refill
    // would undo what they put into a cell.
    if (r.reread) PushRows();
    if (!r.ok) {
        // Both texts are saved first: the cell is about to be put back, and reopening the editor
        // runs GridEditModeChange, which sets editOldText_ anew.
        const std::string typed = TrimRight(CellText(col, row));
        const std::string old = editOldText_;
        SetCellText(col, row, r.clearCell ? std::string() : editOldText_);
        if (r.reopen) {
            grid_->SetCol(col);
            grid_->SetRow(row);
            grid_->SetEditorMode(true);
            TInplaceEdit* ed = grid_->InplaceEditor();
            if (r.keepTyped && ed && grid_->EditorMode()) {
                // corrected in place: the editor shows what was typed, caret
                // at its end; the edit still began at the old text
                editOldText_ = old;
                // Makes GridSetEditText ignore the two calls below. Without it the restored text
                // would be filtered like fresh typing and could open the pick.
                typing_ = true;
                SetCellText(col, row, typed);
                ed->setText(QStringFromCp949(typed));
                typing_ = false;
            }
        }
        return;
    }
    if (r.toQtyColumn) {
        grid_->SetCol(GridColOf(jcQty));
        return;
    }
    MoveAfterEdit(col, row);
}

void TJibPanel::MoveAfterEdit(int col, int row) {
    // The next cell depends on whether the row holds a record and has a Seq. The callback scrolls
    // the window by a line, for a move that leads past its last row.
    const int rows = model_.WindowRows();
    MoveAfterTreeEdit(*grid_, col, row, rows, model_.KindOf(row) != JibRowKind::Empty,
                      !Trim(CellText(GridColOf(jcSeq), row)).empty(), [&] {
                          model_.Window().SetCursor(rows);
                          AfterMove(model_.Window().Scroll(ScrollCode::LineDown));
                      });
}

void TJibPanel::GridSetEditText(int col, int row, const QString& value) {
    // typing_ marks a text set by this class itself; without that test the corrected text below
    // would come back in and be filtered again.
    if (typing_ || rowSelect_ || row < 1 || row > model_.WindowRows()) return;
    Fire(OnSelectCol, grid_, col, row, !rowSelect_);
    TInplaceEdit* editor = grid_->InplaceEditor();
    if (!editor || !editor->isVisible()) return;
    const JibCol c = JibColOf(col);
    const std::string text = Cp949FromQString(value);
    if (c == jcCode && SubWinOpen()) SubWinSetJobByCode(TrimRight(text));
    // The model counts the caret in CP949 bytes, where a Hangul syllable takes two, while Qt
    // counts it as one: behind "가1" Qt says 2 and the model gets 3. The caret that comes back is
    // converted the same way in reverse.
    const int caret = int(Cp949FromQString(value.left(editor->cursorPosition())).size());
    const JibTyping r = model_.FilterTyping(c, row, text, caret, SubWinOpen());
    if (r.changed) {
        const QString shown = QStringFromCp949(r.text);
        typing_ = true;
        editor->setText(shown);
        grid_->SetCells(col, row, shown);
        typing_ = false;
        editor->setCursorPosition(int(QStringFromCp949(r.text.substr(0, size_t(r.caret))).size()));
    }
    // The pick opens at once on the letter typed; the keys typed behind it
    // reach the open pick (PickKeyRoute). Erasing never opens it.
    const bool erased = std::exchange(erasing_, false);
    // Last in the method, because the pick is modal and can end with the editor hidden and the
    // rows reread.
    if (r.openPick && !erased) PickBillCode();
}

void TJibPanel::PickBillCode() {
    if (!grid_->EditorMode() || JibColOf(grid_->Col()) != jcCode || !model_.Ready()) return;
    if (SubWinOpen()) return; // one pick (or the window beside) at a time
    TProjInfo& p = *model_.Project();
    const int row = grid_->Row();
    std::string picked;
    // The callbacks go first: the window takes them when it is made.
    BindSubWinCaller([] {}, [&picked](const std::string& key) { picked = key; });
    const std::string start = Trim(CellText(grid_->Col(), row));
    bool opened = false;
    {
        // Routes keys for the modal call alone. InitSubWin returns once the pick has closed, so
        // `picked` is filled by then if a code was chosen.
        PickKeyRoute route(grid_->InplaceEditor());
        opened = InitSubWin(p.Code, start, JibClass, kSheetPick, "");
    }
    if (!opened) {
        BindSubWinCaller({}, {});
        SubWinClose();
        return;
    }
    if (picked.empty()) return; // the editor stays open
    // The sheet's pick hands back the bill key itself: a list code, or a
    // line's code padded to 12 and its Seq.
    if (model_.KindOf(row) == JibRowKind::Line && p.Table(JibDetailTable).Go(model_.Row(row).RecNo))
        WritePickedBillCode(p, TrimRight(picked));
    // For a line the code has already gone into its record, so the editor closes without a commit,
    // which would hand the typed letters to the model as the new code. RefreshRows then shows the
    // record.
    editRedirected_ = true;
    grid_->HideEditor();
    RefreshRows();
}

void TJibPanel::OpenSubWinBeside() {
    if (SubWinOpen() || !model_.Ready()) return;
    const int col = grid_->Col(), row = grid_->Row();
    const std::string start = Trim(CellText(col, row));
    BindSubWinCaller(
        [this] {
            // The keys stay with the code typed here, even when the window
            // beside was activated.
            TInplaceEdit* ed = grid_->InplaceEditor();
            if (!ed || !ed->isVisible()) return;
            if (!ed->isActiveWindow()) GiveKeyboardTo(*ed);
            ed->SetFocus();
        },
        [this, col, row](const std::string& key) {
            // The first two characters of the key are not part of the code: "01AB" gives "AB". A
            // key of two or fewer is taken whole.
            const std::string code = key.size() > 2 ? key.substr(2) : key;
            SetCellText(col, row, TrimRight(code));
            if (TInplaceEdit* ed = grid_->InplaceEditor())
                ed->setText(QStringFromCp949(TrimRight(code)));
            // Unlike the modal pick this leaves editRedirected_ alone, so the closing editor
            // commits the code as if it had been typed.
            grid_->HideEditor();
        });
    if (!InitSubWin(model_.Project()->Code, start, JibClass, SubWinChildPick, "JIB")) {
        BindSubWinCaller({}, {});
        SubWinClose();
    }
}

void TJibPanel::CommitInput(int col, int row, const std::string& value) {
    if (!model_.Ready() || Trim(model_.Project()->Code).empty()) return;
    const JibCol c = JibColOf(col);
    // For a value entered outside the grid, so no Enter in the cell is reported. The old text is
    // the one noted by BeginInput or at the opening of the cell. A refused value leaves the cursor
    // where it is.
    const JibCommit r = model_.CommitJibEdit(c, row, value, editOldText_, false);
    if (r.reread) PushRows();
    if (r.ok) MoveAfterEdit(col, row);
    grid_->setFocus();
    FireModeChg();
}

void TJibPanel::BeginInput(bool begin, bool cancel, const std::string&) {
    // Begin has to come before a cancel: it notes the cell and its text, and cancel writes that
    // text back to the noted cell even if the cursor has moved since.
    if (begin) {
        editCol_ = grid_->Col();
        editRow_ = grid_->Row();
        editOldText_ = TrimRight(CellText(editCol_, editRow_));
    }
    if (cancel) {
        SetCellText(editCol_, editRow_, editOldText_);
        grid_->setFocus();
        FireModeChg();
    }
}

} // namespace vyn
