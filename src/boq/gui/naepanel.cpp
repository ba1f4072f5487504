/*
 * Shows the list items and detail lines of one project in a grid, with a memo editor, a status
 * line and price labels below it. OpenJob picks the tables, window_ fills rows_ from them, and
 * PushRows copies the texts of rows_ into the grid, while GridDrawCell takes amounts and marks
 * from rows_ directly. A cursor move ends in ShowRowStatus, which positions the tables and fills
 * the lower area, or in the lighter SyncRowRecord while a key is held. Two flags guard this path:
 * ready_ holds back painting and status until the rows are complete, and pushing_ marks cursor
 * moves made by the panel itself.
 */
#include "boq/gui/naepanel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "boq/gui/itemdialogs.h"
#include "boq/rowrecords.h"
#include "boq/rowtexts.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/usercolumns.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gridtitle.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"

// Resources of a static library are brought in by name.
static void InitNaeResources() {
    Q_INIT_RESOURCE(naepanel);
}

namespace vyn {

// ReloadWindow starts its refill from this source name and record number, so both must be set
// before it is called; RefreshRows does that from row 1. They are globals, shared by all panels.
std::string ReloadSource;
uint32_t ReloadRecNo = 0;

namespace {

// The function-local static is built on first use, so a maker can be set during static
// initialisation of another source file.
SanEditorMaker& Maker() {
    static SanEditorMaker maker;
    return maker;
}

constexpr TColor clOlive = 0x008080;

// Pixels of exactly the olive colour become transparent, which lets the cell background show
// around the mark. A pixel of a slightly different shade would stay opaque.
QPixmap Mark(const char* name) {
    QPixmap p(QStringLiteral(":/boq/") + QLatin1String(name));
    p.setMask(p.createMaskFromColor(VynColor(clOlive)));
    return p;
}

// Cell texts: most are ASCII (codes, numbers), which need no conversion.
QString Q(const std::string& cp949) {
    // The loop variable must be unsigned: with a signed char, bytes from 0x80 up would be negative
    // and Korean text would take the Latin-1 path.
    for (unsigned char c : cp949)
        if (c >= 0x80) return QStringFromCp949(cp949);
    return QString::fromLatin1(cp949.data(), qsizetype(cp949.size()));
}

// Number texts are ASCII.
QString Number(double v, int decimals) {
    return QString::fromLatin1(FormatNumMaxDecimals(v, decimals, 0));
}

} // namespace

// Returns the previous maker so that a caller can put it back later. Build asks for the maker
// once, so panels that already exist keep the editor they have.
SanEditorMaker SetSanEditorMaker(SanEditorMaker maker) {
    SanEditorMaker old = std::move(Maker());
    Maker() = std::move(maker);
    return old;
}

const SanEditorMaker& CurrentSanEditorMaker() {
    return Maker();
}

void RegisterNaePanel() {
    SetPanelFactory(PanelKind::Nae,
                    [](QWidget* parent) -> TWorkPanel* { return new TNaePanel(parent); });
}

// A row count of zero or less falls back to TreeRowLast. The order of steps matters: selection_
// and window_ take rows_, Build asks window_ for its row count, and SetbSub_Display needs the
// bottom pane that Build creates. ready_ is raised last, so grid events during construction find
// it not yet set.
TNaePanel::TNaePanel(QWidget* parent, int rows)
    : QWidget(parent), TWorkPanel(PanelKind::Nae),
      rows_(rows > 0 ? rows : TreeRowLast, TSelectList),
      selection_(std::make_unique<TSelection>(TSelectList, rows_.SelectTable)) {
    // Must run before Build, because Mark loads its pixmaps from these resources.
    InitNaeResources();
    RowWindowKind k;
    k.rows = rows > 0 ? rows : TreeRowLast;
    window_ = std::make_unique<TRowWindow>(k, rows_, TExpandedList);
    Build();
    // Once the window exists: row-select mode, the memo area by the user
    // setting.
    rowSelect_ = true;
    SetbSub_Display(UserConfig.NSub);
    ready_ = true;
}

TNaePanel::~TNaePanel() = default;

void TNaePanel::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setHandleWidth(2);
    split_->setChildrenCollapsible(false);
    outer->addWidget(split_);

    pnlGrid_ = new QWidget(split_);
    auto* gl = new QHBoxLayout(pnlGrid_);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    // A one-pixel line edit in the corner, outside the layout and closed to focus. It is reachable
    // from outside through f().
    f_ = new QLineEdit(pnlGrid_);
    f_->setGeometry(0, 0, 1, 1);
    f_->setFocusPolicy(Qt::NoFocus);
    grid_ = new TVynGrid(pnlGrid_);
    SetupPanelGrid(*grid_, 0, window_->Rows());
    gl->addWidget(grid_, 1);

    pnlRight_ = BuildRowSideBar(pnlGrid_, &exit_, &scbRows_);
    gl->addWidget(pnlRight_);

    pnlBottom_ = new QWidget(split_);
    // Without the automatic fill the palette's window colour set below would not be painted.
    pnlBottom_->setAutoFillBackground(true);
    QPalette pal = pnlBottom_->palette();
    pal.setColor(QPalette::Window, VynColor(clWindow));
    pnlBottom_->setPalette(pal);
    auto* bl = new QVBoxLayout(pnlBottom_);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    pnlStatus_ = new QLabel(pnlBottom_);
    pnlStatus_->setFixedHeight(20);
    pnlStatus_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlStatus_->setFont(VynFixedFont(9));
    pnlStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlStatus_->setAttribute(Qt::WA_TransparentForMouseEvents); // display only
    pnlStatus_->hide();
    bl->addWidget(pnlStatus_);
    sanHolder_ = new QWidget(pnlBottom_);
    auto* sl = new QVBoxLayout(sanHolder_);
    sl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(sanHolder_, 1);
    pnlPrice_ = new QWidget(pnlBottom_);
    pnlPrice_->setFixedHeight(36);
    pnlPrice_->setFont(VynFixedFont(9));
    bl->addWidget(pnlPrice_);
    // Left edges of the four price columns, in the order Ma, La, Eq, Total that SetPrice expects.
    // A value starts 12 pixels after its caption and is 120 wide, so the second column's value
    // runs from 152 to 272 and ends before the third caption at 280. The lower line ends at 18 +
    // 15 = 33, within the fixed height of 36.
    const int lefts[4] = {2, 140, 280, 420};
    const char16_t* amtCaps[4] = {u"재", u"노", u"경", u"합"};
    for (int i = 0; i < 4; ++i) {
        unitTitle_[i] = new QLabel(QString::fromUtf16(u"단"), pnlPrice_);
        unitTitle_[i]->move(lefts[i], 3);
        amtTitle_[i] = new QLabel(QString::fromUtf16(amtCaps[i]), pnlPrice_);
        amtTitle_[i]->move(lefts[i], 18);
        unit_[i] = new QLabel(pnlPrice_);
        unit_[i]->setFont(VynFont(9));
        unit_[i]->setGeometry(lefts[i] + 12, 3, 120, 15);
        amt_[i] = new QLabel(pnlPrice_);
        amt_[i]->setFont(VynFont(9));
        amt_[i]->setGeometry(lefts[i] + 12, 18, 120, 15);
        QPalette red = amt_[i]->palette();
        red.setColor(QPalette::WindowText, VynColor(clRed));
        amt_[i]->setPalette(red);
    }
    // Fixes the order, grid at index 0 and bottom pane at index 1, on which the stretch factors
    // and sizes below depend. With factors 1 and 0, extra height goes to the grid.
    split_->addWidget(pnlGrid_);
    split_->addWidget(pnlBottom_);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({400, 100});

    // The maker may be unset or may return null. The panel then works without a memo, which is why
    // san_ is tested before each use.
    if (Maker()) san_ = Maker()(sanHolder_);
    if (san_) {
        sl->addWidget(san_->Widget());
        san_->OnSanModify = [this](bool modify, bool focus) { SanModify(modify, focus); };
        san_->OnSanEnter = [this] { SanEnter(); };
        san_->OnAllScreen = [this](bool all) { SetSanFullScreen(all); };
        san_->OnChangeValue = [this] { SanValueChanged(); };
        san_->OnRefreshCall = [] {};
        if (QWidget* memo = san_->MemoEdit()) {
            // The memo takes focus by a click but not by the Tab key. The event filter lets
            // eventFilter handle grid rows dropped on it.
            memo->setFocusPolicy(Qt::ClickFocus);
            memo->setAcceptDrops(true);
            memo->installEventFilter(this);
        }
    }

    amountFont_ = VynFont(9);
    unitFont_ = VynFont(8);
    plus_ = Mark("SPLUS");
    minus_ = Mark("SMINUS");
    selPlus_ = Mark("SSELPLUS");
    selMinus_ = Mark("SSELMINUS");

    // Wiring.
    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { GridDrawCell(p, col, row, r, st); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int col, int row) { GridSelectRow(col, row); };
    grid_->OnVqSelectCol = [this](TVynGrid*, int col, int row) { GridSelectCol(col, row); };
    // Selecting a cell also brings the keyboard to the grid, unless the grid is disabled, as it is
    // while the memo is being edited.
    grid_->OnSelectCell = [this](TVqCustomGrid*, int, int, bool& can) {
        if (can && !grid_->hasFocus() && grid_->isEnabled()) grid_->setFocus();
    };
    // With the cell editor open, keys go to EditorKey. Otherwise Up and Down scroll the window
    // only at its edges: Up on row 1 becomes LineUp, while Up on row 5 returns with the key
    // untouched and is left to the grid. The page keys scroll from any row.
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (!rowSelect_ && grid_->EditorMode()) {
            EditorKey(key, mods);
            return;
        }
        const int row = grid_->Row();
        ScrollCode code;
        if (key == Qt::Key_Up && row == 1)
            code = ScrollCode::LineUp;
        else if (key == Qt::Key_Down && row == window_->Rows())
            code = ScrollCode::LineDown;
        else if (key == Qt::Key_PageUp)
            code = ScrollCode::PageUp;
        else if (key == Qt::Key_PageDown)
            code = ScrollCode::PageDown;
        else
            return;
        // A zero key tells the grid that the key has been used, so it doesn't move the cursor a
        // second time.
        key = 0;
        // The grid moves its cursor by itself inside the window, so the window must be told the
        // current row before it scrolls.
        window_->SetCursor(row);
        AfterMove(window_->Scroll(code));
    };
    grid_->OnEditModeCh = [this](TVqCustomGrid*, bool editing) { GridEditModeChange(editing); };
    grid_->OnSetEditText = [this](TVqCustomGrid*, int col, int row, const QString& text) {
        GridSetEditText(col, row, text);
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) {
        if (rowSelect_ || !grid_->EditorMode()) GridDblClick();
    };
    // Drag and mouse events arrive at the viewport, keys and focus at the grid itself, so both
    // need the event filter. Mouse tracking delivers moves even with no button pressed.
    grid_->viewport()->setAcceptDrops(true);
    grid_->viewport()->setMouseTracking(true);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(scbRows_, &QScrollBar::actionTriggered, this, [this](int a) { RowsScroll(a); });
    connect(scbRows_, &QScrollBar::sliderReleased, this, [this] { ThumbReleased(); });
    connect(exit_, &QToolButton::clicked, this, [this] { ExitButtonClick(); });
    ApplyDisplayOptions();
}

// Gives null when there is no editor or when the maker supplied one that isn't a TMemoEditor, so
// callers must test the result.
TMemoEditor* TNaePanel::Xpnl_San() {
    return dynamic_cast<TMemoEditor*>(san_);
}

QWidget* TNaePanel::XBbt_Exit() const {
    return exit_;
}
QWidget* TNaePanel::f() const {
    return f_;
}

bool TNaePanel::GridAreaEnabled() const {
    // Disabled by the memo editor itself, not by a window without a project.
    return !pnlGrid_->testAttribute(Qt::WA_ForceDisabled);
}

// The project is held in three places, the base class, the row store and the memo editor, and they
// must change together.
void TNaePanel::SetXA_Vyn(TProjInfo* project) {
    TWorkPanel::SetXA_Vyn(project);
    rows_.SetProject(project);
    if (san_) san_->SetProject(project);
}

// Returns false, leaving e untouched, for the title row, a row beyond the window or an empty row.
// Seq has a meaning for detail lines only; a list item reports 0.
bool TNaePanel::RowEntry(int row, PanelRow& e) const {
    if (row < 1 || row > window_->Rows()) return false;
    const AList& a = rows_.List[size_t(row)];
    if (a.Source.empty()) return false;
    e.Code = a.Code;
    e.Seq = a.Source == "FILE1" ? std::atoi(a.Seq.c_str()) : 0;
    e.ChildCode = a.ChildCode;
    e.Name = a.Des;
    e.Size = a.Size;
    e.SourceMark = a.Source;
    return true;
}

void TNaePanel::SetbSub_Display(bool on) {
    subDisplay_ = on;
    pnlBottom_->setVisible(on);
}

bool TNaePanel::PriceInCell() const {
    return UserConfig.DspPrice;
}

// The project's place among the open projects. Without a project, or when it isn't found there,
// the current global slot XProj_No is used.
int TNaePanel::Slot() const {
    const TProjInfo* p = XA_Vyn();
    int s = p ? FindOpenProject(p->Code) : 0;
    return s > 0 ? s : XProj_No;
}

// True only with a project whose list and detail tables are both active. Methods that read records
// test this first, since a panel can exist without them.
bool TNaePanel::ListOpen() const {
    TProjInfo* p = XA_Vyn();
    return p && p->Table(nFile2).Active() && p->Table(nFile1).Active();
}

// Applies the user's column settings and then tells rows_ where each field now stands. It has to
// run again whenever the project, the class or those settings change, or texts and painting would
// use old column numbers.
void TNaePanel::ApplyDisplayOptions() {
    const TProjInfo* p = XA_Vyn();
    grid_->ApplyColumnSettings(UserColumnSettings(UserConfig), p && p->ClassNo == 1, nClass == 0);
    BillColumns c;
    const std::pair<BillCol, GridSlot> map[] = {
        {bcCode, gcCode}, {bcSos, gcMark},  {bcChild, gcSubCode}, {bcSCode, gcSCode},
        {bcName, gcName}, {bcSize, gcSize}, {bcQty, gcQty},       {bcUnit, gcUnit},
        {bcInc, gcInc},   {bcBigo, gcBigo}, {bcTotal, gcTotal},   {bcMa, gcMa},
        {bcLa, gcLa},     {bcEq, gcEq},     {bcQCode, gcQCode},   {bcUnitConv, gcUnitConv},
        {bcEtc, gcEtc}};
    for (auto [b, g] : map) {
        const int idx = grid_->ColIndex(g);
        // A hidden column gets -1. No painted column has that number, so the column tests in
        // GridDrawCell never match it.
        c.col[size_t(b)] = grid_->ColShown(g) && idx < SlotOffIndex ? idx : -1;
    }
    c.count = grid_->ColCount();
    rows_.SetColumns(c);
    // One row more than the window holds, for the title in row 0.
    grid_->SetRowCount(window_->Rows() + 1);
}

// ---- opening a job and remembering the position ----

void TNaePanel::OpenJob(int job) {
    nFileG = TblGCode;
    nFileL = TblLCode;
    nFileM = TblMCode;
    switch (job) {
    case 1:
        nFile1 = TblHCode1;
        nFile2 = TblHCode2;
        helpContext_ = 30002;
        break;
    case 2:
        nFile1 = TblECode1;
        nFile2 = TblECode2;
        helpContext_ = 30003;
        // For this job one table serves all three lookups, so the unit lookup in ShowRowStatus
        // also reads from it.
        nFileG = nFileL = nFileM = TblJlme;
        break;
    default:
        // Any number other than 1 and 2 is treated as job 0, which keeps nClass within 0 to 2.
        job = 0;
        nFile1 = TblNCode1;
        nFile2 = TblNCode2;
        helpContext_ = 30001;
        break;
    }
    nClass = job;
    rows_.SetClass(nClass, nFileM);
    rows_.SetProject(XA_Vyn());
    ApplyDisplayOptions();
    // Keeps GridSelectRow from showing a status for row 1 while rows_ still holds the previous
    // contents.
    pushing_ = true;
    grid_->SetRow(1);
    pushing_ = false;
    if (!ListOpen()) return;
    window_->SetTables(&XA_Vyn()->Table(nFile2), &XA_Vyn()->Table(nFile1));

    // The last place this project and class were left, else this class in
    // any slot.
    const int slot = Slot();
    const std::string* hit = nullptr;
    for (int pass = 0; pass < 2 && !hit; ++pass)
        for (auto it = RecentList.rbegin(); it != RecentList.rend(); ++it) {
            // A shorter entry lacks the full sequence field and would break the fixed positions
            // read below.
            if (it->size() < 23) continue;
            if ((*it)[4] - '0' != nClass) continue;
            if (pass == 0 && (*it)[5] - '0' != slot) continue;
            hit = &*it;
            break;
        }
    std::string key;
    int row = 1;
    if (hit) {
        const std::string code = hit->substr(6, 12);
        const std::string seq = Trim(hit->substr(18, 5));
        // A blank sequence field means a list item, found by its code alone; otherwise the key
        // names one detail line of that code.
        key = seq.empty() ? Trim(code) : DetailKey(code, std::atoi(seq.c_str()));
        // Blank or unreadable text gives 0, which is the title row, so the row is raised to at
        // least 1.
        row = std::max(1, std::atoi(Trim(hit->substr(0, 4)).c_str()));
    }
    if (!CompareSyncing) {
        GotoKey(key, 1, row);
        FireModeChg();
    }
}

// Records the current position for a later OpenJob. It has to be called while the panel is still
// visible, because it does nothing on a hidden one.
void TNaePanel::VisibleChanging() {
    if (!isVisible()) return;
    const int row = grid_->Row();
    // The clamp keeps the index inside the window whatever row the grid reports.
    const AList& a = rows_.List.at(size_t(std::clamp(row, 0, window_->Rows())));
    const std::string name = rows_.Cell(rows_.Columns().col[bcName], row);
    if (a.Source == "FILE1" || a.Source == "FILE2") {
        StartKey = PadCode(a.Code);
        AddRecentEntry(nClass, Slot(), row, StartKey,
                       a.Source == "FILE1" ? std::atoi(a.Seq.c_str()) : 0, name);
    } else {
        // An empty row has no code, so no start key is left behind from an earlier position.
        StartKey.clear();
    }
    FireModeChg();
}

// ---- the row window ----

void TNaePanel::GotoKey(const std::string& key, int, int row) {
    if (row <= 0) row = 1;
    const bool following = CompareMode;
    CompareMode = false;
    ApplyDisplayOptions();
    if (!ListOpen()) return;
    window_->SetTables(&XA_Vyn()->Table(nFile2), &XA_Vyn()->Table(nFile1));
    if (!window_->GotoKey(key, row, CompareKeepPosition)) return;
    PushRows();
    CompareMode = following;
    ShowRowStatus(grid_->Col(), grid_->Row());
}

// Reads everything again after the tables have changed. The tables are reopened before the window
// gets them, then the window recounts and takes the grid's row as its cursor, so the cursor row is
// kept while the rows are filled again from ReloadSource and ReloadRecNo.
void TNaePanel::ReloadWindow() {
    if (!ListOpen()) return;
    TProjInfo* p = XA_Vyn();
    p->Table(nFile2).Reopen();
    p->Table(nFile1).Reopen();
    ApplyDisplayOptions();
    window_->SetTables(&p->Table(nFile2), &p->Table(nFile1));
    window_->Recount();
    window_->SetCursor(grid_->Row());
    window_->FillFrom(RowSourceFromName(ReloadSource), ReloadRecNo);
    PushRows();
    ShowRowStatus(grid_->Col(), grid_->Row());
    if (rowSelect_) FireModeChg();
}

void TNaePanel::RefreshRows() {
    // The record in the first row is the anchor for the refill, so the list starts from the same
    // record as before.
    ReloadSource = rows_.List[1].Source;
    ReloadRecNo = rows_.List[1].RecNo;
    ReloadWindow();
}

// Copies the window into the grid and sets the scroll bar and cursor to match. ready_ is down
// meanwhile, so no half-filled row is painted, and pushing_ is up, so the SetRow below doesn't
// count as a move by the user. Callers must show the row status themselves afterwards.
void TNaePanel::PushRows() {
    ready_ = false;
    pushing_ = true;
    TProjInfo* p = XA_Vyn();
    if (p && nClass == 0 && p->ClassNo == 1 && ListOpen()) {
        TVynTable& list = p->Table(nFile2);
        // GridDrawCell leaves the first list item without a cross, so its record number is needed,
        // 0 for an empty list. The table's position is saved and restored because other code
        // relies on the current record.
        const uint32_t back = list.RecNo();
        list.GoTop();
        FirstBillRecNo = list.Eof() ? 0 : list.RecNo();
        list.Go(back);
    }
    const int cols = grid_->ColCount();
    grid_->SetRowCount(window_->Rows() + 1);
    // One repaint for the whole window rather than one per cell.
    QWidget* view = grid_->viewport();
    view->setUpdatesEnabled(false);
    for (int r = 1; r <= window_->Rows(); ++r)
        for (int c = 1; c < cols; ++c)
            grid_->SetCells(c, r, Q(rows_.Cell(c, r)));
    view->setUpdatesEnabled(true);
    const int max = window_->ScrollMax();
    scbRows_->setRange(0, max);
    // While the thumb is being dragged the slider is left alone, or it would be pulled from under
    // the mouse.
    if (!window_->Tracking()) scbRows_->setSliderPosition(window_->ScrollPos());
    if (grid_->Row() != window_->Cursor()) grid_->SetRow(window_->Cursor());
    pushing_ = false;
    ready_ = true;
    // Asks for a fresh paint now that ready_ is up, since GridDrawCell draws nothing while it is
    // down.
    grid_->viewport()->update();
}

// Finishes a scroll. GridSelectRow is silenced during PushRows, so the status is brought up to
// date here. While a key is held, only the tables follow and the full status is left for the key's
// release.
void TNaePanel::AfterMove(bool show) {
    const int before = grid_->Row();
    PushRows();
    if (show || before != grid_->Row()) {
        if (keyReleased_) {
            ShowRowStatus(grid_->Col(), grid_->Row());
        } else {
            SyncRowRecord(grid_->Col(), grid_->Row());
            statusPending_ = true;
        }
    }
}

void TNaePanel::RowsScroll(int action) {
    ScrollCode code;
    if ((!rowSelect_ && grid_->EditorMode()) || !SliderScrollCode(action, code)) return;
    // Dragging the thumb only informs the window; the rows are read once, when ThumbReleased sends
    // EndScroll.
    if (code == ScrollCode::Track) {
        window_->Scroll(code);
        return;
    }
    ScrollRows(code);
    // Qt has already moved the slider by its own step when this signal arrives, but has not yet
    // taken it over as the value, so the window's position can still replace it.
    scbRows_->setSliderPosition(window_->ScrollPos());
}

void TNaePanel::ScrollRows(ScrollCode code, int pos) {
    window_->SetCursor(grid_->Row());
    AfterMove(window_->Scroll(code, pos));
    if (grid_->isEnabled()) grid_->setFocus();
}

void TNaePanel::ThumbReleased() {
    ScrollRows(ScrollCode::EndScroll, scbRows_->sliderPosition());
}

// Holding an arrow key over 30 rows would otherwise load 30 memos. The moves in between only set
// statusPending_, and the release shows the status once, for the row where the cursor stopped.
void TNaePanel::SetKeyDown(bool down) {
    keyReleased_ = !down;
    if (!down && statusPending_) {
        statusPending_ = false;
        ShowRowStatus(grid_->Col(), grid_->Row());
    }
}

bool TNaePanel::eventFilter(QObject* o, QEvent* e) {
    if (grid_ && o == grid_->viewport()) {
        // Presses and moves are looked at here and still reach the grid. Drag events are swallowed
        // only when GridDrag has handled them.
        if (e->type() == QEvent::MouseButtonPress) GridSelectPress(static_cast<QMouseEvent*>(e));
        if (e->type() == QEvent::MouseMove) GridMouseMove(static_cast<QMouseEvent*>(e));
        if ((e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove ||
             e->type() == QEvent::Drop) &&
            GridDrag(e))
            return true;
    }
    if (o == grid_) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Set before the key is handled, so a cursor move caused by this same key already
            // counts as made with the key down.
            keyReleased_ = false;
            if (!rowSelect_ && grid_->EditorMode()) return false; // the editor's keys
            if (GridKeyDown(k->key(), k->modifiers())) return true;
            if (GridSelectKey(k)) return true;
        }
        // A held key sends releases between its repeats. Counting those would show the full status
        // at every repeat.
        if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
            GridKeyUp(static_cast<QKeyEvent*>(e));
        if (e->type() == QEvent::FocusIn) GridEnter();
        return false;
    }
    if (san_ && o == san_->MemoEdit()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // The drag enter and drag move events derive from QDropEvent, so one cast covers both.
            auto* d = static_cast<QDropEvent*>(e);
            // The source is null for a drag from another application, which then falls through to
            // the memo's normal handling.
            if (qobject_cast<TVynGrid*>(d->source())) {
                d->acceptProposedAction();
                return true;
            }
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (qobject_cast<TVynGrid*>(d->source())) {
                MemoReferenceSource src;
                src.project = XA_Vyn();
                // The dropped reference covers the whole selection, not just the row under the
                // mouse. SelectTable says whether its keys belong to detail lines or list items.
                src.keys = TSelectList.items;
                src.tableName = TableFileName(rows_.SelectTable == "FILE1" ? nFile1 : nFile2);
                san_->InsertReference(src);
                d->acceptProposedAction();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- row status ----

void TNaePanel::GridSelectRow(int col, int row) {
    if (pushing_) return;
    if (keyReleased_) {
        ShowRowStatus(col, row);
    } else {
        SyncRowRecord(col, row);
        statusPending_ = true;
    }
}

// In row-select mode a change of column changes nothing that is shown.
void TNaePanel::GridSelectCol(int col, int row) {
    if (rowSelect_) return;
    GridSelectRow(col, row);
}

// The cheap part of ShowRowStatus, used while a key is held: it moves the table record and, for a
// list item, the scroll bar, but loads no memo and sets no prices. A record number of 0 means an
// empty row.
void TNaePanel::SyncRowRecord(int col, int row) {
    if (!ready_ || row < 1 || row > window_->Rows() || !ListOpen()) return;
    const AList& a = rows_.List[size_t(row)];
    if (a.RecNo == 0) return;
    TProjInfo* p = XA_Vyn();
    if (a.Source == "FILE2") {
        if (p->Table(nFile2).RecNo() != a.RecNo) p->Table(nFile2).Go(a.RecNo);
        window_->SyncScrollPos(row);
        scbRows_->setSliderPosition(window_->ScrollPos());
    } else {
        p->Table(nFile1).Go(a.RecNo);
    }
}

void TNaePanel::ClearPrice() {
    for (int i = 0; i < 4; ++i) {
        unit_[i]->clear();
        amt_[i]->clear();
    }
}

void TNaePanel::SetPrice(int line, const double v[4], const int dec[4]) {
    QLabel** labels = line == 0 ? unit_ : amt_;
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(Number(v[i], dec[i]));
}

void TNaePanel::ShowRowStatus(int col, int row) {
    if (!ready_) return;
    TProjInfo* p = XA_Vyn();
    const bool hasRow =
        row >= 1 && row <= window_->Rows() && ListOpen() && rows_.List[size_t(row)].RecNo != 0;
    if (!hasRow) {
        if (san_) san_->LoadMemo(nFile2, p, nClass, 0);
        ClearPrice();
        // With no row to show, listeners get 1000 for both column and row in place of a cell.
        Fire(OnSelectCol, grid_, 1000, 1000, !rowSelect_);
        return;
    }
    const AList& a = rows_.List[size_t(row)];
    // isVisible is also false when a parent is hidden, so prices aren't formatted for labels
    // nobody can see.
    const bool priceShown = subDisplay_ && pnlBottom_->isVisible();
    const RowDecimals d = DecimalsOfRow(*p, nClass, a.Code);
    if (a.Source == "FILE2") {
        statusVisible_ = false;
        pnlStatus_->hide();
        p->Table(nFile2).Go(a.RecNo);
        if (san_) san_->LoadMemo(nFile2, p, nClass, a.RecNo);
        window_->SyncScrollPos(row);
        scbRows_->setSliderPosition(window_->ScrollPos());
        if (priceShown) {
            // A list item shows amounts only, so unit prices left from a detail line must be
            // cleared.
            for (QLabel* l : unit_)
                l->clear();
            const double v[4] = {a.AmtMa, a.AmtLa, a.AmtEq, a.AmtTotal};
            const int dec[4] = {d.listMa, d.listLa, d.listEq, d.listTotal};
            SetPrice(1, v, dec);
        }
    } else {
        TVynTable& det = p->Table(nFile1);
        det.Go(a.RecNo);
        if (priceShown) {
            const double u[4] = {a.UnitMa, a.UnitLa, a.UnitEq, a.UnitTotal};
            const int ud[4] = {d.unitMa, d.unitLa, d.unitEq, d.unitTotal};
            SetPrice(0, u, ud);
            const double v[4] = {a.AmtMa, a.AmtLa, a.AmtEq, a.AmtTotal};
            const int ad[4] = {d.amtMa, d.amtLa, d.amtEq, d.amtTotal};
            SetPrice(1, v, ad);
        }
        TFile1 line;
        ReadDetailLine(line, det);
        if (!line.F_CODE1.empty() && (line.F_CODE1[0] == 'M' || line.F_CODE1[0] == 'm')) {
            // The texts show the repaired units; nothing is written here.
            TVynTable& m = p->Table(nFileM);
            bool found = false;
            std::string unit;
            if (m.Active() && m.Engine().Seek(PadCode(line.F_CODE1), false)) {
                found = true;
                unit = m.Data().GetString("F_QUNIT");
            }
            // line is a local copy. The flag lets the repair tell a material that was not found
            // from one whose unit is blank.
            RepairMaterialUnits(line, found, unit);
        }
        const RowStatusLine s = DetailStatusLine(line, p->ClassNo);
        pnlStatus_->setText(Q(s.text));
        statusVisible_ = s.visible;
        pnlStatus_->setVisible(s.visible);
        // Makes sure the detail table stands on this row's record before the memo is loaded.
        det.Go(a.RecNo);
        if (san_) san_->LoadMemo(nFile1, p, nClass, a.RecNo);
    }
    if (!CompareSyncing) Fire(OnSelectCol, grid_, col, row, !rowSelect_);
}

int TNaePanel::ScrollBarPosition() const {
    return scbRows_->value();
}
int TNaePanel::ScrollBarMaximum() const {
    return scbRows_->maximum();
}

QString TNaePanel::StatusLineText() const {
    return pnlStatus_->text();
}
// Reports the wanted state rather than the widget's, so it can be true while the bottom pane is
// hidden.
bool TNaePanel::StatusLineVisible() const {
    return statusVisible_;
}
QString TNaePanel::PriceText(int line, int column) const {
    return (line == 0 ? unit_ : amt_)[column]->text();
}

QRect TNaePanel::PriceRect(int line, int column) const {
    const QLabel* l = (line == 0 ? unit_ : amt_)[column];
    return QRect(l->mapTo(this, QPoint(0, 0)), l->size());
}

QRect TNaePanel::PriceCaptionRect(int line, int column) const {
    const QLabel* l = (line == 0 ? unitTitle_ : amtTitle_)[column];
    // The captions are moved into place without being given a size, so the size their text needs
    // is used instead.
    return QRect(l->mapTo(this, QPoint(0, 0)), l->sizeHint());
}

// ---- painting ----

void TNaePanel::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState st) {
    if (!ready_) return;
    // In row-select mode the whole cursor row counts as current, otherwise just the one cell.
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    const QColor windowColour = VynColor(clWindow);
    const QColor black = VynColor(clBlack);
    const QColor back = (st & gdSelected) ? VynColor(clHighlight) : windowColour;
    const QColor text = current ? windowColour : black;
    TProjInfo* proj = XA_Vyn();
    auto clear = [&](const QColor& c) { p.fillRect(rect, c); };
    auto yellow = [&] {
        p.fillRect(rect, VynColor(clYellow));
        p.setPen(VynColor(clSilver));
        // With a one-pixel pen drawRect reaches one pixel beyond the given width and height, hence
        // the smaller rectangle.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    };
    // Text at a point (the grid clips to the cell), centred vertically like
    // the grid's own text: right-aligned 3 pixels from the right edge, or at
    // 2 pixels from the left.
    auto baseline = [&](const QRect& r) {
        const QFontMetrics fm = p.fontMetrics();
        return r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    };
    auto right = [&](const QRect& r, const QString& s, const QColor& c) {
        p.setPen(c);
        // QRect::right() is the last pixel inside. For a cell from 0 to 99 and a text 40 wide, the
        // text starts at 99 - 2 - 40 = 57 and ends at 96, leaving three pixels free. The width is
        // measured in the painter's current font, so the font must be set before this is called.
        p.drawText(QPoint(r.right() - 2 - p.fontMetrics().horizontalAdvance(s), baseline(r)), s);
    };
    auto left = [&](const QString& s, const QColor& c) {
        p.setPen(c);
        p.drawText(QPoint(rect.left() + 2, baseline(rect)), s);
    };

    // 1. Title row.
    if (row == 0) {
        if (col == 0) {
            if (proj && Slot() >= 1 && Slot() <= 7) {
                p.fillRect(rect, VynColor(grid_->FixedTopColor()));
                DrawSlotMark(p, rect, Slot());
            }
            return;
        }
        DrawGridTitle(p, rect, grid_->Cells(col, 0), grid_->FixedTopColor(), true, TitlePlace::Top);
        return;
    }
    // 2. Nothing more without a project.
    if (!proj || Trim(proj->Code).empty() || row > window_->Rows()) return;
    const AList& a = rows_.List[size_t(row)];
    const bool list = a.Source == "FILE2";
    const bool detail = a.Source == "FILE1";
    const bool expanded = list && a.ExpandMark == "-";
    const bool selected = a.SelectMark == "+";
    const BillColumns& bc = rows_.Columns();
    auto is = [&](BillCol c) { return bc.col[size_t(c)] == col; };
    auto cellText = [&] { return grid_->Cells(col, row).trimmed(); };

    if (col == 0) {
        // 3. Tree marks and the selection.
        if (list && (a.ExpandMark == "+" || a.ExpandMark == "-")) {
            const bool plus = a.ExpandMark == "+";
            if (selected) p.fillRect(rect, VynColor(clRed));
            const QPixmap& pm = selected ? (plus ? selPlus_ : selMinus_) : (plus ? plus_ : minus_);
            p.drawPixmap(rect.topLeft(), pm);
        } else if (selected) {
            p.fillRect(rect, VynColor(clRed));
        }
        p.setPen(selected ? VynColor(clNavy) : black);
    } else if (detail && is(bcCode)) {
        // 4. The Seq, right-aligned.
        clear(back);
        right(rect, Q(a.Seq), text);
    } else if (detail && is(bcInc) && !a.ChildCode.empty() &&
               (a.ChildCode[0] == 'F' || a.ChildCode[0] == 'f')) {
        clear(back); // 5.
    } else if (is(bcQty)) {
        // 6.
        if (expanded && !current)
            yellow();
        else
            clear(back);
        right(rect, cellText(), expanded && !current ? black : text);
    } else if (is(bcTotal) || is(bcMa) || is(bcLa) || is(bcEq)) {
        // Index into the arrays below, which all run total, Ma, La, Eq.
        const int k = is(bcTotal) ? 0 : is(bcMa) ? 1 : is(bcLa) ? 2 : 3;
        const std::string des = Trim(a.Des);
        const RowDecimals d = DecimalsOfRow(*proj, nClass, a.Code);
        // A detail line without a child code is plain text, unless its description starts with '.'
        // or '>', in which case it does show amounts. A line with neither code nor description
        // stays blank.
        if (detail && Trim(a.ChildCode).empty() &&
            !(des.size() && (des[0] == '.' || des[0] == '>'))) {
            clear(back); // 7. a text line shows no amounts
        } else if (detail) {
            const double unitV[4] = {a.UnitTotal, a.UnitMa, a.UnitLa, a.UnitEq};
            const double amtV[4] = {a.AmtTotal, a.AmtMa, a.AmtLa, a.AmtEq};
            const int unitD[4] = {d.unitTotal, d.unitMa, d.unitLa, d.unitEq};
            const int amtD[4] = {d.amtTotal, d.amtMa, d.amtLa, d.amtEq};
            clear(back);
            const QFont keep = p.font();
            if (PriceInCell()) {
                // 8. Unit price over amount.
                const int mid = rect.top() + (rect.height() + 1) / 2;
                p.setFont(unitFont_);
                right(QRect(rect.left(), rect.top(), rect.width(), mid - rect.top()),
                      Number(unitV[k], unitD[k]), text);
                p.setPen(VynColor(clBtnFace));
                p.drawLine(rect.left() + 6, mid - 1, rect.right() - 6, mid - 1);
                p.setFont(amountFont_);
                right(QRect(rect.left(), mid, rect.width(), rect.bottom() - mid + 1),
                      Number(amtV[k], amtD[k]), current ? windowColour : VynColor(clRed));
            } else {
                // 9. The amount only.
                p.setFont(amountFont_);
                right(rect, Number(amtV[k], amtD[k]), text);
            }
            // The painter is shared with the rest of the grid's drawing, so its font is put back.
            p.setFont(keep);
        } else if (list) {
            const double v[4] = {a.AmtTotal, a.AmtMa, a.AmtLa, a.AmtEq};
            const int dec[4] = {d.listTotal, d.listMa, d.listLa, d.listEq};
            if (expanded && !current)
                yellow();
            else
                clear(back);
            const QFont keep = p.font();
            p.setFont(amountFont_);
            right(rect, Number(v[k], dec[k]), expanded && !current ? black : text);
            p.setFont(keep);
        }
    } else if (expanded && !current) {
        // 10. The yellow band of an expanded item.
        yellow();
        left(cellText(), black);
    }
    // 11. Analysis codes not marked as the project's own: red.
    if (list && is(bcCode) && nClass != 0 && Trim(a.ProjMark) != "Y") {
        if (expanded)
            yellow();
        else
            clear(back);
        left(cellText(), VynColor(clRed));
    }
    // 12. Procurement-office projects: red crosses.
    if (proj->ClassNo == 1) {
        bool cross = false;
        // In class 0 every list item except the first gets a cross in column 0; PushRows finds the
        // first one.
        if (col == 0 && list && nClass == 0 && a.RecNo != FirstBillRecNo) cross = true;
        if (detail && is(bcChild) && Trim(a.ChildCode) == "G") cross = true;
        if (detail && nClass == 0 && is(bcSos) && Trim(a.Sos) == "*") cross = true;
        if (cross) {
            p.setPen(VynColor(clRed));
            const QRect c = rect.adjusted(3, 3, -3, -3);
            p.drawLine(c.topLeft(), c.bottomRight());
            p.drawLine(c.topRight(), c.bottomLeft());
        }
    }
}

// ---- focus, exit, memo ----

void TNaePanel::FireModeChg() {
    // Row-select mode reports editing as false without asking the grid. Listeners also get the
    // number of selected items.
    Fire(OnModeChg, this, std::string("NAE"), rowSelect_, rowSelect_ ? false : grid_->EditorMode(),
         int(TSelectList.items.size()));
}

void TNaePanel::GridEnter() {
    SetWorkMenusEnabled(true);
    Fire(OnPanelEnter, this, Slot(), nClass);
    Fire(OnModeChg, this, std::string("NAE"), rowSelect_, false, int(TSelectList.items.size()));
}

void TNaePanel::ExitButtonClick() {
    Fire(OnExitClick, this);
    FireModeChg();
}

void TNaePanel::SetSanFullScreen(bool all) {
    if (all) {
        if (fullScreen_) return;
        // The height must be read before the grid is hidden, because the bottom pane then takes
        // over the space. A repeated call returns above, so it can't overwrite the saved height
        // with the full-screen one.
        savedBottomHeight_ = pnlBottom_->height();
        pnlGrid_->hide();
        fullScreen_ = true;
    } else if (fullScreen_) {
        pnlGrid_->show();
        const int h = savedBottomHeight_ > 0 ? savedBottomHeight_ : 100;
        // For a splitter 600 high, a saved height of 100 and a handle of 2, the grid gets 498. The
        // lower limit of 1 keeps a very small splitter from giving the grid a zero or negative
        // size.
        split_->setSizes({std::max(1, split_->height() - h - split_->handleWidth()), h});
        fullScreen_ = false;
    }
}

// While the memo is being changed, the grid pane is disabled so that the row can't move away from
// the text being edited. Afterwards the pane is enabled before the focus is set, since a disabled
// widget can't take it, and the memo is loaded again from the current row's record.
void TNaePanel::SanModify(bool modify, bool) {
    if (modify) {
        pnlGrid_->setEnabled(false);
        return;
    }
    pnlGrid_->setEnabled(true);
    SetSanEditMode(true);
    if (grid_->isEnabled()) grid_->setFocus();
    const int row = grid_->Row();
    if (san_ && row >= 1 && row <= window_->Rows()) {
        const AList& a = rows_.List[size_t(row)];
        san_->LoadMemo(a.Source == "FILE2" ? nFile2 : nFile1, XA_Vyn(), nClass, a.RecNo);
    }
}

void TNaePanel::SanEnter() {
    SetSanEditMode(false); // the main window switches to memo editing
    std::string code, des;
    const int row = grid_->Row();
    TProjInfo* p = XA_Vyn();
    if (p && ListOpen() && row >= 1 && row <= window_->Rows()) {
        const AList& a = rows_.List[size_t(row)];
        if (a.Source == "FILE1") {
            TVynTable& list = p->Table(nFile2);
            // A detail row holds only its item's code, so the item's name and size are looked up
            // in the list table. If the item isn't found, both texts stay empty.
            if (list.Engine().Seek(PadCode(a.Code), false)) {
                const xbase::Table& t = list.Data();
                code = t.GetString("F_CODE") + " " + Trim(t.GetString("F_DES")) + " " +
                       Trim(t.GetString("F_SIZE"));
                char seq[8];
                std::snprintf(seq, sizeof seq, "%5d", std::atoi(a.Seq.c_str()));
                des = std::string(seq) + " " + PadCode(a.ChildCode) + " " + Trim(a.Des) + " ";
            }
        } else if (a.Source == "FILE2") {
            code = PadCode(a.Code) + " " + Trim(a.Des) + " " + Trim(a.Size) + " ";
        }
    }
    Fire(OnSanEnter, code, des);
    Fire(OnPanelEnter, this, Slot(), nClass);
}

// Called when the memo has changed the row's values. It reads the record again into rows_, then
// refreshes the price labels and this one grid row, without refilling the window.
void TNaePanel::SanValueChanged() {
    const int row = grid_->Row();
    if (!ListOpen() || row < 1 || row > window_->Rows()) return;
    const AList& a = rows_.List[size_t(row)];
    if (a.RecNo == 0) return;
    TProjInfo* p = XA_Vyn();
    const int none[4] = {0, 0, 0, 0}; // the memo's results at their own decimals
    if (a.Source == "FILE2") {
        p->Table(nFile2).Go(a.RecNo);
        // The expand state is taken from the old row and passed in, so the item keeps its plus or
        // minus mark when the row is read again.
        rows_.ReadListRow(row, p->Table(nFile2), a.ExpandMark != "", a.ExpandMark == "-");
        const double zero[4] = {0, 0, 0, 0};
        SetPrice(0, zero, none);
    } else {
        p->Table(nFile1).Go(a.RecNo);
        rows_.ReadDetailRow(row, p->Table(nFile1));
        // Taken after the read, so the labels show the new values.
        const AList& b = rows_.List[size_t(row)];
        const double u[4] = {b.UnitMa, b.UnitLa, b.UnitEq, b.UnitTotal};
        SetPrice(0, u, none);
    }
    const AList& b = rows_.List[size_t(row)];
    const double v[4] = {b.AmtMa, b.AmtLa, b.AmtEq, b.AmtTotal};
    SetPrice(1, v, none);
    // Starts at 1 because column 0 holds painted marks, not text.
    for (int c = 1; c < grid_->ColCount(); ++c)
        grid_->SetCells(c, row, Q(rows_.Cell(c, row)));
}

} // namespace vyn
