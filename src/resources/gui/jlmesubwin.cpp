/*
 * Runs a modal dialog that pulls equipment-cost records of one kind into a target project from
 * another project held in slots 1 to 7. InitPullJLme has to succeed before exec: it finds the
 * target slot and calls SetProj, which puts the source's JLME table in code order, filters it and
 * shows it in the grid. Clicks, keys and menu entries all work on one shared list of 12-byte
 * codes, which the grid's delegate reads to draw the marks and CopyUpdate hands to the copy
 * routine. The filter sits on the project's own table, so it is removed on each change of source
 * and on closing.
 */
#include "resources/gui/jlmesubwin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/colors.h"
#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "panellayer/gui/findform.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "resources/rescopy.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// Draws the red strip of a selected row at the left edge of its first column.
class MarkDelegate : public QStyledItemDelegate {
public:
    MarkDelegate(const KeyList& selected, QObject* parent)
        : QStyledItemDelegate(parent), selected_(selected) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (i.column() != 0) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        // The code is drawn beside the strip, never under it.
        QStyleOptionViewItem text(o);
        text.rect.adjust(10, 0, 0, 0);
        QStyledItemDelegate::paint(p, text, i);
        // The list holds codes as CP949 text fitted to 12 bytes, so the cell text takes the same
        // form first. A bare "A1" would not equal the stored "A1" with its ten trailing spaces.
        const std::string code = FitBytes(Cp949FromQString(i.data().toString()), 12);
        const auto& items = selected_.items;
        const bool marked = std::find(items.begin(), items.end(), code) != items.end();
        // The strip lies outside the shifted text rectangle, so an unmarked row has to fill it
        // too, with the plain base colour.
        p->fillRect(QRect(o.rect.left(), o.rect.top(), 10, o.rect.height()),
                    marked ? VynColor(clRed) : o.palette.base().color());
    }

private:
    // A reference to the dialog's list: a change to the selection needs only a repaint to show.
    const KeyList& selected_;
};

// An unoccupied slot and a project with a blank code both give an empty string, so callers have
// one test for "nothing to pull from".
std::string SlotCode(int slot) {
    TProjInfo* p = ProjSlot(slot);
    return p ? Trim(p->Code) : std::string();
}

} // namespace

TFm_JLmeSubWin::TFm_JLmeSubWin(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf16(u"끌어오기"));
    resize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(1);
    for (int s = 1; s <= 7; ++s) {
        auto* b = new QLabel(this);
        b->setObjectName(QStringLiteral("C_Pnl_Sel%1").arg(s));
        b->setFrameStyle(QFrame::Panel | QFrame::Raised);
        b->setAlignment(Qt::AlignCenter);
        b->setFixedSize(80, 24);
        b->setAutoFillBackground(true);
        // QLabel has no clicked signal; eventFilter builds the click from press and release.
        b->installEventFilter(this);
        slots_[size_t(s - 1)] = b;
        top->addWidget(b);
    }
    top->addStretch(1);
    auto tool = [&](const char16_t* text, const char16_t* hint) {
        auto* t = new QToolButton(this);
        t->setText(QString::fromUtf16(text));
        t->setToolTip(QString::fromUtf16(hint));
        // Keeps the keyboard focus in the grid after a button press, where GridKey gets its keys.
        t->setFocusPolicy(Qt::NoFocus);
        top->addWidget(t);
        return t;
    };
    C_Sbt_Copy = tool(u"복사/갱신", u"복사/갱신(F10)");
    C_Sbt_Find = tool(u"찾기", u"찾기(F4)");
    C_Sbt_Exit = tool(u"닫기", u"닫기(Alt+X)");
    v->addLayout(top);
    grid_ = new TVQ_DBGrid(this);
    grid_->SetOptions(ListDBGridOptions);
    grid_->setItemDelegate(new MarkDelegate(selected_, grid_));
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);

    connect(C_Sbt_Copy, &QToolButton::clicked, this, [this] { CopyUpdate(); });
    connect(C_Sbt_Find, &QToolButton::clicked, this, [this] { FindCode(); });
    connect(C_Sbt_Exit, &QToolButton::clicked, this, [this] { reject(); });
    C_Pmn_Main = new QMenu(this);
    C_Pmn_Main->addAction(QString::fromUtf16(u"복사/갱신\tF10"), this, [this] { CopyUpdate(); });
    // The text after the tab character is only shown beside the entry; the key itself is handled
    // in GridKey.
    C_Pmn_Main->addAction(QString::fromUtf16(u"프로젝트 오른쪽 이동\tTab"), this,
                          [this] { MoveSource('+'); });
    C_Pmn_Main->addAction(QString::fromUtf16(u"프로젝트 왼쪽 이동\tShift+Tab"), this,
                          [this] { MoveSource('-'); });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { C_Pmn_Main->popup(grid_->viewport()->mapToGlobal(at)); });
    grid_->OnMouseDown = [this](TVQ_DBGrid*, Qt::MouseButton b, Qt::KeyboardModifiers mods, int,
                                int y) {
        if (b != Qt::LeftButton || y < 0) return;
        const int row = grid_->rowAt(y);
        if (row < 0) return; // a title press does nothing
        // Shift wins when both modifiers are held. A plain click leaves the marks as they are.
        if (mods & Qt::ShiftModifier)
            ShiftClickRow(row);
        else if (mods & Qt::ControlModifier)
            ToggleRow(row);
    };
}

// Covers a dialog destroyed without passing through done(), as when InitPullJLme ran but exec did
// not.
TFm_JLmeSubWin::~TFm_JLmeSubWin() {
    ClearSourceFilter();
}

TProjInfo* TFm_JLmeSubWin::Source() const {
    return source_ > 0 ? ProjSlot(source_) : nullptr;
}
TProjInfo* TFm_JLmeSubWin::Target() const {
    return target_ > 0 ? ProjSlot(target_) : nullptr;
}

// Has to run while source_ still names the old slot, since that is how the filtered table is
// found. The grid lets go of its raw pointer before data_ is destroyed.
void TFm_JLmeSubWin::ClearSourceFilter() {
    grid_->SetDataSource(nullptr);
    data_.reset();
    if (TProjInfo* p = Source(); p && p->Table(TblJlme).Active())
        p->Table(TblJlme).Engine().ClearFilter();
}

// Returns false when there is nothing to pull from or the target is not in a slot; the dialog is
// then not to be run. An unknown kind name falls back to Expense.
bool TFm_JLmeSubWin::InitPullJLme(const std::string& targetCode, const std::string& kind) {
    selected_.items.clear();
    anchor_.clear();
    if (!JLmeKindOfName(kind, kind_)) kind_ = JLmeKind::Expense;
    targetCode_ = Trim(targetCode);
    setWindowTitle(QStringFromCp949(JLmeKindOf(kind_).pullCaption));
    target_ = 0;
    int held = 0;
    for (int s = 1; s <= 7; ++s) {
        const std::string code = SlotCode(s);
        if (!code.empty()) ++held;
        // The first match wins when two slots hold the same code. A blank target code matches no
        // slot.
        if (!code.empty() && code == targetCode_ && target_ == 0) target_ = s;
        slots_[size_t(s - 1)]->setText(QStringFromCp949(code));
    }
    // The target counts as one of the held projects, so a pull needs at least two.
    if (held < 2) {
        ShowMessage(MsgKind::Warning, "데이타를 불러올 프로젝트가 없습니다.", "경고");
        return false;
    }
    if (target_ == 0) return false;
    // The first source is the lowest occupied slot other than the target: with projects in 1, 3
    // and 5 and the target in 1, slot 3 is shown.
    for (int s = 1; s <= 7; ++s)
        if (s != target_ && !SlotCode(s).empty()) {
            SetProj(s);
            break;
        }
    QFont f = slots_[size_t(target_ - 1)]->font();
    f.setBold(true);
    slots_[size_t(target_ - 1)]->setFont(f);
    return true;
}

// Switches the source. The marks and the anchor are dropped because they name codes of the
// previous project's table. If the new table is not open, the slot is still painted as source but
// the grid stays empty.
void TFm_JLmeSubWin::SetProj(int slot) {
    ClearSourceFilter();
    source_ = slot;
    selected_.items.clear();
    anchor_.clear();
    TProjInfo* p = Source();
    if (p && p->Table(TblJlme).Active()) {
        TVynTable& t = p->Table(TblJlme);
        xbase::Ignore(t.Engine().SetOrder("CODE")); // a view order: nothing written
        SetJLmeFilter(t, kind_);
        // Comes after the order and the filter, so the cursor lands on the first record of this
        // kind in code order.
        t.GoTop();
        data_ = std::make_unique<TVynTableSource>(t);
        grid_->SetDataSource(data_.get());
        const xbase::Table& d = t.Data();
        // The three price columns read different fields depending on the kind.
        const auto& prices = JLmeKindOf(kind_).prices;
        grid_->SetColumns({{d.FieldIndex("F_CODE"), QString::fromUtf16(u"코드"), 90},
                           {d.FieldIndex("F_DES"), QString::fromUtf16(u"명칭"), 120},
                           {d.FieldIndex("F_SIZE"), QString::fromUtf16(u"규격"), 106},
                           {d.FieldIndex("F_QUNIT"), QString::fromUtf16(u"단위"), 31},
                           {d.FieldIndex(prices[0]), QString::fromUtf16(u"단 가 1"), 73},
                           {d.FieldIndex(prices[1]), QString::fromUtf16(u"단 가 2"), 79},
                           {d.FieldIndex(prices[2]), QString::fromUtf16(u"단 가 3"), 64}});
    }
    PaintSlots();
}

void TFm_JLmeSubWin::PaintSlots() {
    for (int s = 1; s <= 7; ++s) {
        QLabel* b = slots_[size_t(s - 1)];
        QPalette pal = b->palette();
        const bool src = s == source_;
        pal.setColor(QPalette::Window, VynColor(src ? TColor(SelectColor) : clBtnFace));
        // The source colour takes precedence, then navy for the target, then the normal text
        // colour.
        pal.setColor(QPalette::WindowText, VynColor(src            ? TColor(SelectFontColor)
                                                    : s == target_ ? clNavy
                                                                   : clWindowText));
        b->setPalette(pal);
        b->setCursor(SlotCode(s).empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

void TFm_JLmeSubWin::MoveSource(char dir) {
    std::array<std::string, 7> codes;
    for (int s = 1; s <= 7; ++s)
        codes[size_t(s - 1)] = SlotCode(s);
    // Getting the current slot back means there is nowhere to move; skipping SetProj then keeps
    // the marks.
    const int to = NextPullSlot(codes, source_, target_, dir);
    if (to != source_) SetProj(to);
}

void TFm_JLmeSubWin::Repaint() {
    grid_->viewport()->update();
}

// Adds the code or removes it if already marked. New codes go to the end, so the list follows
// click order, not code order. Blank codes are ignored.
void TFm_JLmeSubWin::Toggle(const std::string& code) {
    const std::string key = FitBytes(code, 12);
    if (Trim(key).empty()) return;
    auto& items = selected_.items;
    const auto it = std::find(items.begin(), items.end(), key);
    if (it != items.end())
        items.erase(it);
    else
        items.push_back(key);
    // A single remaining mark becomes the start of the next Shift range, also when it is reached
    // by removal: mark A, mark B, unmark A, and the anchor is B.
    if (items.size() == 1) anchor_ = items.front();
    Repaint();
}

void TFm_JLmeSubWin::ToggleRow(int row) {
    if (!data_) return;
    std::vector<std::string> f;
    // The row comes back indexed by table field, so the code is found through the field number of
    // the grid's first column.
    if (data_->ReadRow(row, f) && !f.empty()) Toggle(f[size_t(grid_->Columns()[0].Field)]);
}

// Replaces the selection with all codes between the anchor and the clicked row. The anchor itself
// stays, so another Shift click measures from the same point.
void TFm_JLmeSubWin::ShiftClickRow(int row) {
    if (!data_) return;
    std::vector<std::string> f;
    if (!data_->ReadRow(row, f)) return;
    const std::string code = FitBytes(f[size_t(grid_->Columns()[0].Field)], 12);
    // Without a starting point the click marks just this row, and Toggle makes it the anchor.
    if (selected_.items.empty() || anchor_.empty()) {
        selected_.items.clear();
        Toggle(code);
        return;
    }
    TVynTable& t = Source()->Table(TblJlme);
    const uint32_t here = t.RecNo();
    // Lets the click fall on either side of the anchor: anchor "A10" and a click on "A05" give the
    // range "A05" to "A10".
    const std::string lo = std::min(code, anchor_), hi = std::max(code, anchor_);
    grid_->setUpdatesEnabled(false);
    selected_.items.clear();
    SeekSoft(t, lo);
    // The table is in code order, so the walk can stop at the first code past the upper end. The
    // kind filter keeps other kinds out.
    for (; !t.Eof(); t.Skip(1)) {
        const std::string c = FitBytes(t.Data().GetString("F_CODE"), 12);
        if (c > hi) break;
        selected_.items.push_back(c);
    }
    // The grid shows this same table, so its position is put back before updates are turned on
    // again.
    t.Go(here);
    grid_->setUpdatesEnabled(true);
    Repaint();
}

// Rebuilds the list by walking the filtered table from the top, then returns to the record it
// started on. The anchor changes only when the table yields a single code.
void TFm_JLmeSubWin::SelectAll() {
    TProjInfo* p = Source();
    if (!p || !data_) return;
    TVynTable& t = p->Table(TblJlme);
    const uint32_t here = t.RecNo();
    selected_.items.clear();
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        selected_.items.push_back(FitBytes(t.Data().GetString("F_CODE"), 12));
    if (selected_.items.size() == 1) anchor_ = selected_.items.front();
    t.Go(here);
    Repaint();
}

void TFm_JLmeSubWin::CopyUpdate() {
    TProjInfo* src = Source();
    TProjInfo* dst = Target();
    if (!src || !dst) return;
    // Compares codes rather than slots, as two slots can hold the same project code.
    if (Trim(src->Code) == Trim(dst->Code)) {
        ShowMessage(MsgKind::Warning, "복사할려는 프로젝트는 동일프로젝트입니다.", "경고");
        return;
    }
    grid_->setUpdatesEnabled(false);
    int added = 0, updated = 0;
    bool ran = false;
    try {
        ran = CopySelectedJLmeToProject(*dst, *src, selected_, JLmeKindOf(kind_).name, added,
                                        updated);
    } catch (...) {
        // Without this an exception would leave the grid frozen.
        grid_->setUpdatesEnabled(true);
        throw;
    }
    grid_->setUpdatesEnabled(true);
    // A copy that did not run leaves the dialog open with its marks intact.
    if (!ran) return;
    ShowMessage(MsgKind::Information, ShowCopyUpdateCount(added, updated, true));
    accept();
}

void TFm_JLmeSubWin::FindCode() {
    TProjInfo* p = Source();
    if (!p) return;
    // Reset first, so a result left by an earlier search is not taken for this one.
    FindDone = false;
    {
        TFm_Find f(this);
        if (f.InitFind(JLmeKindOf(kind_).findKind, p)) f.exec();
    }
    TVynTable& t = p->Table(TblJlme);
    // Set again so the list is back to this kind whatever the search did to the table's filter.
    SetJLmeFilter(t, kind_);
    if (FindDone && FindRecNo) t.Go(FindRecNo);
    // The source is refreshed before the grid reloads its rows, and the grid cursor follows the
    // table's record last.
    if (data_) data_->Refresh();
    grid_->Reload();
    grid_->SyncToSource();
}

// accept() and reject() both end here, so the table loses its filter however the dialog is closed.
void TFm_JLmeSubWin::done(int result) {
    ClearSourceFilter();
    QDialog::done(result);
}

// Returns true for a key it has used up; false lets the grid handle it, as with a plain A or X.
bool TFm_JLmeSubWin::GridKey(QKeyEvent* e) {
    const auto mods = e->modifiers();
    switch (e->key()) {
    case Qt::Key_Space:
        ToggleRow(grid_->CurrentRow());
        // Space steps down after marking, so repeated presses mark a run. On the last row it
        // stays: with 5 records and row 4 current, 5 < 5 fails.
        if (data_ && grid_->CurrentRow() + 1 < data_->RecordCount())
            grid_->setCurrentIndex(grid_->model()->index(grid_->CurrentRow() + 1, 0));
        return true;
    case Qt::Key_A:
        if (!(mods & Qt::ControlModifier)) return false;
        SelectAll();
        return true;
    case Qt::Key_X:
        if (!(mods & Qt::AltModifier)) return false;
        reject();
        return true;
    case Qt::Key_Escape:
        // The first Esc only clears the marks; the next one closes the dialog.
        if (selected_.items.empty()) {
            reject();
        } else {
            selected_.items.clear();
            Repaint();
        }
        return true;
    case Qt::Key_F4:
        FindCode();
        return true;
    case Qt::Key_F10:
        CopyUpdate();
        return true;
    case Qt::Key_Tab:
        MoveSource('+');
        return true;
    case Qt::Key_Backtab:
        MoveSource('-');
        return true;
    default:
        return false;
    }
}

bool TFm_JLmeSubWin::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && e->type() == QEvent::KeyPress) return GridKey(static_cast<QKeyEvent*>(e));
    // Accepting the override makes Qt deliver these keys to the grid as ordinary key presses,
    // which then reach GridKey, instead of using them as shortcuts.
    if (o == grid_ && e->type() == QEvent::ShortcutOverride) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab) e->accept();
    }
    for (int s = 1; s <= 7; ++s) {
        QLabel* b = slots_[size_t(s - 1)];
        if (o != b) continue;
        if (e->type() == QEvent::MouseButtonPress) {
            b->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pressed_ = s;
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            b->setFrameStyle(QFrame::Panel | QFrame::Raised);
            const bool here = pressed_ == s;
            pressed_ = 0;
            const std::string caption = Cp949FromQString(b->text().trimmed());
            // The target's code is refused as a source, in whichever slot it stands. Picking the
            // current source again does nothing, which spares the marks that SetProj would clear.
            if (here && !caption.empty() && caption != targetCode_ && s != source_) SetProj(s);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// True means the dialog was shown, not that anything was copied: the result of exec is not passed
// on.
bool OpenJLmePull(const std::string& targetCode, JLmeKind kind, QWidget* parent) {
    TFm_JLmeSubWin w(parent);
    if (!w.InitPullJLme(targetCode, JLmeKindOf(kind).name)) return false;
    w.exec();
    return true;
}

} // namespace vyn
