/*
 * Shows a project's bill as an expandable tree in a grid and, in a modal dialog, lets the user
 * pick a row's amounts or a work type code with a sequence range. Keys, mouse and scroll bar
 * change the model's row window; the panel copies that window into the grid and reports the
 * current row, from which the dialog fills its unit and amount labels. Input and result pass
 * through the shared CallNae variables, so SetCopyMode has to succeed before the dialog is shown,
 * and CallNaeDone tells after exec whether the values count.
 */
#include "costsummary/gui/callvynnae.h"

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
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "costsummary/autojib.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gridtitle.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "reports/framework/rptoption.h"

namespace vyn {

namespace {

// A TColor holds blue, green and red from the high byte down, so this is red 128, green 128, blue
// 0; read as RGB it would be teal.
constexpr TColor clOlive = 0x008080;

// Indexed by ComNaeCol, so the order here must follow that enum; GridColOf turns an entry into the
// grid's present column.
constexpr GridSlot kSlots[ComNaeColCount] = {gcS,    gcCode, gcMark, gcSubCode,
                                             gcName, gcSize, gcQty,  gcUnit};

// Loads a mark from the resources and makes its olive pixels transparent. A missing resource gives
// a null pixmap, for which DrawCell draws the mark's character instead.
QPixmap Mark(const char* name) {
    QPixmap p(QStringLiteral(":/boq/") + QLatin1String(name));
    if (!p.isNull()) p.setMask(p.createMaskFromColor(VynColor(clOlive)));
    return p;
}

} // namespace

// ---- panel ----

TComNaePanel::TComNaePanel(QWidget* parent) : TComNaeTreePanel(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    grid_ = new TVynGrid(this);
    SetupPanelGrid(*grid_, 11, model_.WindowRows());
    l->addWidget(grid_, 1);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setFixedWidth(16);
    bar_->setFocusPolicy(Qt::NoFocus);
    // An empty range until PushRows knows how far the window can scroll.
    bar_->setRange(0, 0);
    l->addWidget(bar_);
    plus_ = Mark("SPLUS");
    minus_ = Mark("SMINUS");
    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { DrawCell(p, col, row, r, st); };
    // Row 0 is the title, hence the clamp to 1. The report is queued so that it runs after the
    // grid has finished this selection change, and it then reads whichever row is current.
    grid_->OnVqSelectRow = [this](TVynGrid*, int, int row) {
        model_.Window().SetCursor(std::clamp(row, 1, model_.WindowRows()));
        if (keyHeld_) return; // the release reports the row
        QMetaObject::invokeMethod(
            this, [this] { ShowRowStatus(); }, Qt::QueuedConnection);
    };
    // Zeroing the key marks it as used up, so the grid does not also act on a key the tree has
    // handled.
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (GridKeyDown(key, mods)) key = 0;
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) { ToggleRow(); };
    grid_->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is down, and the cursor over the expand
    // marks would not change on plain hovering.
    grid_->viewport()->setMouseTracking(true);
    grid_->installEventFilter(this);
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int a) {
        ScrollCode code;
        // Line and page steps only: dragging the thumb moves nothing here.
        if (!SliderScrollCode(a, code) || code == ScrollCode::Track) return;
        // The window scrolls relative to its own cursor, so that cursor is first brought in line
        // with the grid's row.
        model_.Window().SetCursor(grid_->Row());
        AfterMove(model_.Window().Scroll(code));
    });
}

TComNaePanel::~TComNaePanel() = default;

// Gives the grid column that now shows a bill column, or -1 when it is hidden or its index lies at
// SlotOffIndex or beyond. Callers must test for -1 before using it as a cell index.
int TComNaePanel::GridColOf(ComNaeCol c) const {
    const GridSlot s = kSlots[c];
    const int idx = grid_->ColIndex(s);
    return grid_->ColShown(s) && idx < SlotOffIndex ? idx : -1;
}

// Copies the model's window into the grid cells and the scroll bar. While pushing_ is set DrawCell
// paints nothing, so half-filled rows do not appear; the update at the end repaints the whole
// view.
void TComNaePanel::PushRows() {
    pushing_ = true;
    const int rows = model_.WindowRows();
    if (grid_->RowCount() != rows + 1) grid_->SetRowCount(rows + 1);
    // Model and grid rows both count from 1, as grid row 0 holds the titles. The columns also
    // start at 1, because DrawCell paints the mark column from the row's data and not from cell
    // text.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c < ComNaeColCount; ++c) {
            const int g = GridColOf(ComNaeCol(c));
            if (g >= 0) grid_->SetCellText(g, r, model_.Cell(c, r));
        }
    // A negative maximum becomes 0. Setting range and value does not raise actionTriggered, so
    // this cannot start another scroll.
    bar_->setRange(0, std::max(0, model_.Window().ScrollMax()));
    bar_->setValue(model_.Window().ScrollPos());
    pushing_ = false;
    grid_->viewport()->update();
}

// Brings the grid in line after the window or its cursor changed. Pass false when only the cursor
// moved: the cells are then left as they are and just the row and its report follow.
void TComNaePanel::AfterMove(bool moved) {
    if (moved) PushRows();
    const int row = std::clamp(model_.Window().Cursor(), 1, model_.WindowRows());
    if (grid_->Row() != row) grid_->SetRow(row);
    ShowRowStatus();
}

// The model must be loaded first, since PushRows only copies what it already holds. The project
// has to be set before this call, as the dialog's showEvent does.
void TComNaePanel::OpenJob(int codeClass) {
    model_.OpenJob(codeClass);
    PushRows();
    grid_->SetRow(1);
    ShowRowStatus();
}

// Moves the project table to the record behind the current row, then reports the row. List rows
// are looked up in nFile2, other filled rows in nFile1; an empty row moves no table but is still
// reported.
void TComNaePanel::ShowRowStatus() {
    const int row = CurrentRow();
    TProjInfo* p = model_.XA_Vyn();
    const JibRowKind kind = model_.KindOf(row);
    if (p && kind != JibRowKind::Empty) {
        TVynTable& t = p->Table(kind == JibRowKind::List ? model_.nFile2 : model_.nFile1);
        t.Go(model_.Row(row).RecNo);
        if (kind == JibRowKind::List) {
            // Only a list row sets the scroll position; on a detail row the bar stays where it
            // was.
            model_.Window().SyncScrollPos(row);
            bar_->setValue(model_.Window().ScrollPos());
        }
    }
    // While a key is held the tables still follow, but the report waits for the release.
    if (!keyHeld_ && OnSelectCol) OnSelectCol(this, grid_->Col(), row, false);
}

// Opens or closes the current row; double click, Enter, Ctrl+Down and a click on a list row's mark
// all come here. The rows below shift, so the window is pushed again. The code the model returns
// goes to OnRowCode unless it is empty.
void TComNaePanel::ToggleRow() {
    const int row = CurrentRow();
    const std::string code = model_.ToggleRow(row);
    AfterMove(true);
    grid_->setFocus();
    if (!code.empty() && OnRowCode) OnRowCode(code);
}

void TComNaePanel::ReloadWindow() {
    model_.ReloadWindow();
    AfterMove(true);
}

// Returns true when the key is used up here. The Ctrl and Alt combinations must be tested first,
// because the plain arrow tests further down do not look at modifiers.
bool TComNaePanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    TRowWindow& w = model_.Window();
    const int row = CurrentRow();
    const int last = model_.WindowRows();
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (ctrl && key == Qt::Key_Down)) {
        ToggleRow();
        return true;
    }
    if (ctrl && key == Qt::Key_Up) return CollapseItem(), true;
    if (alt && key == Qt::Key_Down) return ExpandAll(), true;
    if (alt && key == Qt::Key_Up) return CollapseAll(), true;
    if (ctrl && (key == Qt::Key_Home || key == Qt::Key_End)) {
        // An empty row offers nothing to jump from, so the key is swallowed without a move.
        if (model_.KindOf(row) == JibRowKind::Empty) return true;
        TVynTable& list = model_.XA_Vyn()->Table(model_.nFile2);
        // The table is moved first and the window then loaded around it: the first record is
        // placed in row 1, the last one in the bottom row.
        if (key == Qt::Key_Home) {
            list.GoTop();
            w.LoadWindowAt(RowSource::List, 1);
        } else {
            list.GoBottom();
            w.LoadWindowAt(RowSource::List, last);
        }
        AfterMove(true);
        return true;
    }
    // Plain keys scroll only at the window's edge. With 20 rows, Down on row 20 scrolls by a line,
    // while Down on row 5 returns false and the grid moves the selection itself.
    w.SetCursor(row);
    if (key == Qt::Key_Up && row == 1) return AfterMove(w.Scroll(ScrollCode::LineUp)), true;
    if (key == Qt::Key_Down && row == last) return AfterMove(w.Scroll(ScrollCode::LineDown)), true;
    if (key == Qt::Key_PageUp && row == 1) return AfterMove(w.Scroll(ScrollCode::PageUp)), true;
    if (key == Qt::Key_PageDown && row == last)
        return AfterMove(w.Scroll(ScrollCode::PageDown)), true;
    // Space acts as a step down: from row 5 to row 6 without reloading cells, or a one-line scroll
    // on the last row.
    if (key == Qt::Key_Space) {
        if (row == last) return AfterMove(w.Scroll(ScrollCode::LineDown)), true;
        w.SetCursor(row + 1);
        AfterMove(false);
        return true;
    }
    return false;
}

// Paints one cell from the grid's text and the model's row. Nothing is drawn, titles included,
// during a push or without a project that has a non-blank code.
void TComNaePanel::DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    TProjInfo* proj = model_.XA_Vyn();
    if (pushing_ || !proj || Trim(proj->Code).empty()) return;
    const QString text = grid_->Cells(col, row);
    if (row == 0) {
        DrawGridTitle(p, rect, text, grid_->FixedTopColor(), false, TitlePlace::Middle);
        return;
    }
    if (row > model_.WindowRows()) return;
    const AList& a = model_.Row(row);
    const bool current = row == grid_->Row();
    // Leaves the last pixel on the right and at the bottom unpainted.
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    // The mark column shows a mark only on FILE2 rows that have one. Any mark other than "+"
    // selects the minus picture, and a null picture falls back to the character.
    if (col == GridColOf(cnS)) {
        p.fillRect(inner, VynColor(clBtnFace));
        const QPixmap& m = a.ExpandMark == "+" ? plus_ : minus_;
        if (a.Source == "FILE2" && !a.ExpandMark.empty()) {
            if (!m.isNull())
                p.drawPixmap(rect.topLeft(), m);
            else
                p.drawText(inner, Qt::AlignCenter, QString::fromLatin1(a.ExpandMark.c_str()));
        }
        return;
    }
    const bool expanded = a.Source == "FILE2" && a.ExpandMark == "-";
    // The selection colour wins over the yellow of an expanded list row, so an open row turns
    // yellow only once the cursor has left it.
    const QColor back = current || (st & gdSelected) ? VynColor(clHighlight)
                        : expanded                   ? VynColor(clYellow)
                                                     : VynColor(clWindow);
    p.fillRect(inner, back);
    p.setPen(current ? VynColor(clHighlightText) : VynColor(clBlack));
    // Finds the bill column from the grid column by trying each one, since shown columns may stand
    // in another order; -1 when none matches.
    const int c = [&] {
        for (int i = 0; i < ComNaeColCount; ++i)
            if (GridColOf(ComNaeCol(i)) == col) return i;
        return -1;
    }();
    QRect tr = inner.adjusted(2, 0, -2, 0);
    // Codes of FILE1 rows are set in by 40 pixels so that they read as children of the list row
    // above.
    if (c == cnCode && a.Source == "FILE1") tr.setLeft(inner.left() + 40);
    const bool right = c == cnQty;
    p.drawText(tr, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
}

// Watches the grid's keys and the viewport's mouse before they handle the events themselves, so
// keyHeld_ is already set when a key press changes the row.
bool TComNaePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool modifierKey =
            k->key() == Qt::Key_Control || k->key() == Qt::Key_Alt || k->key() == Qt::Key_Shift;
        if (!modifierKey && e->type() == QEvent::KeyPress) keyHeld_ = true;
        // Auto-repeat can send a release for each repeat; those are ignored. Holding Down over 30
        // rows thus gives one report, for the row where the key is let go.
        if (!modifierKey && e->type() == QEvent::KeyRelease && !k->isAutoRepeat() && keyHeld_) {
            keyHeld_ = false;
            ShowRowStatus();
        }
    }
    if (o == grid_->viewport() && e->type() == QEvent::MouseMove)
        ShowMarkCursor(static_cast<QMouseEvent*>(e), GridColOf(cnS));
    if (o == grid_->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Row 0 means the click was not on a mark. Otherwise grid and window cursor are both set
        // before toggling, as ToggleRow works on the current row, and the click is kept from the
        // grid.
        if (const int row = MarkRowAt(static_cast<QMouseEvent*>(e), GridColOf(cnS))) {
            grid_->SetRow(row);
            model_.Window().SetCursor(row);
            if (model_.KindOf(row) == JibRowKind::List)
                ToggleRow();
            else
                ShowRowStatus();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Also runs when the dialog closes, because hiding a parent hides the panel.
void TComNaePanel::hideEvent(QHideEvent* e) {
    model_.Hiding();
    QWidget::hideEvent(e);
}

// ---- dialog ----

TFM_CallVynNae::TFM_CallVynNae(QWidget* parent) : QDialog(parent) {
    // A first title only; showEvent replaces it and sets the copy button's text according to the
    // mode.
    setWindowTitle(u"VYN 프로젝트 금액복사"_qs);
    setFont(VynFixedFont(9));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(2, 2, 2, 2);
    auto* close = new QToolButton(bar);
    close->setText(u"닫기"_qs);
    close->setToolTip(u"닫기(Alt+X)"_qs);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bl->addWidget(close);
    copy_ = new QToolButton(bar);
    copy_->setFixedWidth(107);
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QToolButton::clicked, this, [this] { C_SBT_CopyClick(); });
    bl->addWidget(copy_);
    panel2_ = new QWidget(bar);
    auto* pl = new QHBoxLayout(panel2_);
    pl->setContentsMargins(8, 0, 0, 0);
    pl->addWidget(new QLabel(u"코 드 :"_qs, panel2_));
    edit1_ = new QLineEdit(panel2_);
    edit1_->setMaxLength(12);
    edit1_->setFixedWidth(110);
    pl->addWidget(edit1_);
    pl->addWidget(new QLabel(u"순번 범위 :"_qs, panel2_));
    edit2_ = new QLineEdit(panel2_);
    edit3_ = new QLineEdit(panel2_);
    for (QLineEdit* e : {edit2_, edit3_}) {
        e->setMaxLength(5);
        e->setFixedWidth(56);
        // The filter limits typing in the two sequence fields to digits and makes Enter go to the
        // next field.
        e->installEventFilter(this);
    }
    edit1_->installEventFilter(this);
    pl->addWidget(edit2_);
    pl->addWidget(new QLabel(u"~"_qs, panel2_));
    pl->addWidget(edit3_);
    // Stays hidden unless showEvent finds that the mode asks for a work type.
    panel2_->hide();
    bl->addWidget(panel2_);
    bl->addStretch(1);
    v->addWidget(bar);

    panel_ = new TComNaePanel(this);
    v->addWidget(panel_, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(42);
    bottom->setAutoFillBackground(true);
    QPalette pal = bottom->palette();
    pal.setColor(QPalette::Window, Qt::white);
    bottom->setPalette(pal);
    // Total, material, labour, expense: SelectCol writes the texts by the same index, so this
    // order must match the unit and amount arrays of CallNaeRowTexts.
    const char16_t* caps[4] = {u"합", u"재", u"노", u"경"};
    const int lefts[4] = {4, 170, 336, 502};
    for (int i = 0; i < 4; ++i) {
        auto* ut = new QLabel(u"단"_qs, bottom);
        ut->move(lefts[i], 4);
        auto* at = new QLabel(QString::fromUtf16(caps[i]), bottom);
        at->move(lefts[i], 22);
        unit_[i] = new QLabel(u"0"_qs, bottom);
        amt_[i] = new QLabel(u"0"_qs, bottom);
        unit_[i]->setGeometry(lefts[i] + 14, 4, 140, 16);
        amt_[i]->setGeometry(lefts[i] + 14, 22, 140, 16);
        unit_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amt_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette red = amt_[i]->palette();
        red.setColor(QPalette::WindowText, VynColor(clRed));
        amt_[i]->setPalette(red);
    }
    v->addWidget(bottom);
    v->addWidget(new QStatusBar(this));

    menu_ = new QMenu(this);
    const auto add = [this](const char16_t* text, QKeySequence key, auto fn) {
        QAction* a = menu_->addAction(QString::fromUtf16(text));
        a->setShortcut(key);
        // Adding each action to the dialog as well lets its shortcut work while the menu is
        // closed, whichever child has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, fn);
    };
    add(u"내역접기", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { panel_->CollapseItem(); });
    add(u"하위내역보기", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { panel_->ExpandItem(); });
    add(u"모든내역접기", QKeySequence(Qt::ALT | Qt::Key_Up), [this] { panel_->CollapseAll(); });
    add(u"모든내역펼치기", QKeySequence(Qt::ALT | Qt::Key_Down), [this] { panel_->ExpandAll(); });
    add(u"복사하기", QKeySequence(Qt::Key_F2), [this] { C_SBT_CopyClick(); });
    add(u"닫기", QKeySequence(Qt::ALT | Qt::Key_X), [this] { reject(); });
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(panel_->mapToGlobal(at)); });
    panel_->OnSelectCol = [this](TComNaePanel* p, int, int row, bool) { SelectCol(p, row); };
    // Toggling a row offers its code for the work type field; in modes where that field is hidden
    // the code is dropped.
    panel_->OnRowCode = [this](const std::string& code) {
        if (panel2_->isVisible()) edit1_->setText(QStringFromCp949(code));
    };
    resize(680, 520);
    CentreOnScreenWhenShown(this);
}

TFM_CallVynNae::~TFM_CallVynNae() = default;

QString TFM_CallVynNae::AmountText(int i) const {
    return amt_[i]->text();
}

QString TFM_CallVynNae::UnitText(int i) const {
    return unit_[i]->text();
}

// Sets the dialog up from the shared mode and project at each showing. CallNaeDone is cleared
// first, so leaving by any way other than the copy command counts as cancelled. The project must
// be set before OpenJob, whose first row report already fills the labels.
void TFM_CallVynNae::showEvent(QShowEvent* e) {
    const CallNaeCaptions c =
        CaptionsOfMode(CallNaeMode, CallNaeProject ? CallNaeProject->Code : std::string());
    setWindowTitle(QStringFromCp949(c.caption));
    copy_->setText(QStringFromCp949(c.button));
    copy_->setToolTip(QStringFromCp949(c.hint));
    panel2_->setVisible(c.workType);
    CallNaeDone = false;
    panel_->SetXA_Vyn(CallNaeProject);
    panel_->OpenJob(0);
    QDialog::showEvent(e);
    // Comes last so that the arrow keys reach the tree at once.
    panel_->XGrid()->setFocus();
}

// Fills the four unit and amount labels from the texts SelectCallNaeRow makes of the reported row.
void TFM_CallVynNae::SelectCol(TComNaePanel* panel, int row) {
    const CallNaeRowTexts t = SelectCallNaeRow(panel->Model().Row(row));
    for (int i = 0; i < 4; ++i) {
        unit_[i]->setText(QString::fromLatin1(t.unit[i].c_str()));
        amt_[i]->setText(QString::fromLatin1(t.amount[i].c_str()));
    }
}

// Confirms the choice. In work type mode the code and range must pass CheckWorkType first; on a
// failure the dialog stays open with the focus on the field to correct. Other modes are accepted
// without a check.
void TFM_CallVynNae::C_SBT_CopyClick() {
    if (CallNaeMode == CallNaeModeWorkType) {
        if (!CallNaeProject) return;
        const WorkTypeCheck r =
            CheckWorkType(*CallNaeProject, Cp949FromQString(edit1_->text()),
                          Cp949FromQString(edit2_->text()), Cp949FromQString(edit3_->text()));
        if (r == WorkTypeCheck::NoCode) {
            ShowMessage(MsgKind::Error, CallNaeNoCodeText, "에러");
            edit1_->setFocus();
            return;
        }
        if (r == WorkTypeCheck::BadSeq) {
            ShowMessage(MsgKind::Error, CallNaeBadSeqText, "에러");
            edit2_->setFocus();
            return;
        }
    }
    // Callers look at this flag and not at the result of exec, so it must be set before the dialog
    // closes.
    CallNaeDone = true;
    accept();
}

bool TFM_CallVynNae::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (o == edit1_ || o == edit2_ || o == edit3_)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter is used up here, so it moves on to the next field and does not reach the dialog,
        // where it could press a default button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // In the sequence fields printable characters other than 0 to 9 are swallowed: "7" passes,
        // "a" and "-" do not. Keys without text and control characters such as Tab pass.
        if (o != edit1_ && !k->text().isEmpty() && k->key() != Qt::Key_Backspace) {
            const QChar c = k->text().at(0);
            if (c.isPrint() && !(c >= u'0' && c <= u'9')) return true;
        }
    }
    // The code is turned to upper case when the field loses the focus, not while typing.
    if (e->type() == QEvent::FocusOut && o == edit1_) edit1_->setText(edit1_->text().toUpper());
    return QDialog::eventFilter(o, e);
}

// Fills the two slots through which other parts open this dialog: one returns the amounts of a
// bill row, the other a work type choice for the reports.
void InstallBillBrowser() {
    JibBillBrowser().pick = [](TProjInfo& project, const std::string& mode) {
        BillAmountPick pick;
        // When the mode cannot be set no dialog appears and the default pick goes back.
        if (!TFM_CallVynNae::SetCopyMode(&project, mode)) return pick;
        TFM_CallVynNae dlg(QApplication::activeWindow());
        dlg.exec();
        pick.done = CallNaeDone;
        // The amounts are copied out only after a confirmed choice, as the shared variables are
        // overwritten by later use.
        if (pick.done) {
            pick.ma = CallNaeMa;
            pick.la = CallNaeLa;
            pick.eq = CallNaeEq;
        }
        return pick;
    };
    // Same course as the bill pick, but with the mode fixed to work type; the key is trimmed and
    // returned with both ends of the sequence range.
    rpt::RptWorkTypeBrowser() = [](TProjInfo& project) {
        rpt::RptWorkTypeChoice c;
        if (!TFM_CallVynNae::SetCopyMode(&project, CallNaeModeWorkType)) return c;
        TFM_CallVynNae dlg(QApplication::activeWindow());
        dlg.exec();
        c.done = CallNaeDone;
        if (c.done) {
            c.code = Trim(CallNaeKey);
            c.firstSeq = CallNaeFromSeq;
            c.lastSeq = CallNaeToSeq;
        }
        return c;
    };
}

} // namespace vyn
