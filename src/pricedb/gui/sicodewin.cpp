/*
 * Shows two modal dialogs that pick facility material codes and labour prices, either to copy
 * marked rows into a project or to update chosen project rows one target at a time. Each dialog
 * drives a session object `s`, which holds the tables, the marks and the update position; the
 * widgets only display it and pass commands back. Setup must run before the window opens, because
 * the grids are built on the session's tables. A user action changes the session first and then
 * reloads the grids. The entry functions run the dialog and return the session's changed flag.
 */
#include "pricedb/gui/sicodewin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "panellayer/findexpr.h"
#include "panellayer/smallfind.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/catalogue.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/madbwin.h"

namespace vyn {

namespace {

// This is the heading for ordinary group lists. A search replaces the header text, so ListGroups
// sets this one again.
constexpr const char16_t* kGroupTitle = u"             분   류   ";

} // namespace

// ---- TFm_SICodecall ----

TFm_SICodecall::TFm_SICodecall(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"시설자재코드 호출"_qs);
    resize(860, 560);
    auto* bar = new QToolBar(this);
    const TCallButtons b = AddCallButtons(bar);
    C_Sbt_Exit = b.exit, C_Sbt_Find = b.find, C_Sbt_Copy = b.copy;
    C_Sbt_Prev = b.prev, C_Sbt_Next = b.next;
    auto* pathRow = new QHBoxLayout;
    C_Pnl_Path = SunkenPanel(this);
    pathRow->addWidget(C_Pnl_Path, 1);
    auto* nav = new QToolBar(this);
    C_Sbt_Left = AddToolButton(nav, u"◀"_qs);
    C_Sbt_Left->setToolTip(u"이전분류(Left)"_qs);
    C_Sbt_Right = AddToolButton(nav, u"▶"_qs);
    C_Sbt_Right->setToolTip(u"다음분류(Right)"_qs);
    pathRow->addWidget(nav);
    C_Pnl_UpDate = UpdateStrip(this, C_Pnl_UpdateDes, C_Pnl_TF);

    // The splitter holds the class tree on the left and a stack on the right. StringGrid1 becomes
    // stack page 0 here, and SetInit adds the code grid as page 1; SetLayout relies on these two
    // indexes.
    auto* split = new QSplitter(this);
    LeftPane = new QTabWidget(split);
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    static_cast<QTabWidget*>(LeftPane)->addTab(TreeView1, u"시설자재코드"_qs);
    // Any change of the current tree item refills the group list, so code that moves through the
    // classes just selects a node.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* n) { ListGroups(n); });
    Right = new QStackedWidget(split);
    StringGrid1 = ListGrid(Right, {QString::fromUtf16(kGroupTitle)});
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->installEventFilter(this);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int) { OpenGroupRow(r); });
    Right->addWidget(StringGrid1);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 640});

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(bar);
    main->addLayout(pathRow);
    main->addWidget(C_Pnl_UpDate);
    main->addWidget(split, 1);

    connect(C_Sbt_Exit, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFm_SICodecall::FindInCatalogue);
    connect(C_Sbt_Copy, &QToolButton::clicked, this, &TFm_SICodecall::C_Sbt_CopyClick);
    connect(C_Sbt_Prev, &QToolButton::clicked, this, [this] { SetUpdate(0, "PREV"); });
    connect(C_Sbt_Next, &QToolButton::clicked, this, [this] { SetUpdate(0, "NEXT"); });
    connect(C_Sbt_Left, &QToolButton::clicked, this, &TFm_SICodecall::C_Sbt_LeftClick);
    // From the group list this does the same as Enter on the current row. In layout 3 the codes
    // are already showing and there is nothing deeper to open.
    connect(C_Sbt_Right, &QToolButton::clicked, this, [this] {
        if (Layout != 3) OpenGroupRow(StringGrid1->currentRow());
    });
}

TFm_SICodecall::~TFm_SICodecall() = default;

// Prepares the session, then builds what depends on it: the code grid, the popup menus and the
// first layout. The caller must not show the window when this returns false, since DBGrid1 does
// not exist then.
bool TFm_SICodecall::SetInit(TProjInfo& project, const std::vector<std::string>& selected,
                             int tableIndex) {
    if (!s.SetInit(project, selected, tableIndex)) return false;
    C_Pnl_UpDate->setVisible(s.updateMode);
    SetToolVisible(C_Sbt_Prev, s.updateMode);
    SetToolVisible(C_Sbt_Next, s.updateMode);
    DBGrid1 =
        std::make_unique<TTableGrid>(Right, s.siCode,
                                     std::vector<TListColumn>{{"F_CODE", u"시설자재코드"_qs, 90},
                                                              {"F_DES", u"명칭"_qs, 220},
                                                              {"F_SIZE", u"규격"_qs, 200},
                                                              {"F_QUNIT", u"단위"_qs, 60}},
                                     false);
    Right->addWidget(DBGrid1->Grid());
    DBGrid1->Grid()->installEventFilter(this);
    // The callback reads the session's marks when it is called, so toggling a mark needs just a
    // grid reload, with no second list to keep in step.
    MarkRows(DBGrid1->Grid(), [this](const std::string& c) { return s.marks.Has(c); });
    AddPopup({TreeView1, StringGrid1, DBGrid1->Grid()},
             {{u"찾기"_qs, u"F4"_qs, [this] { FindInCatalogue(); }},
              {u"복사/갱신"_qs, u"F10"_qs, [this] { C_Sbt_CopyClick(); }},
              {u"닫기"_qs, u"Alt+X"_qs, [this] { reject(); }},
              {u"찾기1"_qs, u"Ctrl+F"_qs, [this] { FindInCatalogue(); }}});
    // These two tables are browsed through the class tree. Other table indexes have no tree, so
    // their groups are listed directly with a null node.
    if (tableIndex == TblGCode || tableIndex == TblJlme) {
        SetLayout(1);
        // tree_ must be filled before the widget, because a selection made while filling runs
        // ListGroups, which looks its node up in tree_.
        tree_ = s.Tree();
        FillClassTree(TreeView1, tree_);
    } else {
        SetLayout(2);
        ListGroups(nullptr);
    }
    // Update mode starts at target 1. This comes last because SetUpdate may switch to the code
    // grid, replacing the layout chosen above.
    if (s.updateMode) SetUpdate(1, "");
    return true;
}

// Switches the visible panes and the navigation buttons together. Left is hidden in layout 2,
// where there is no parent class, but returns in layout 3, where it leads back to the groups.
void TFm_SICodecall::SetLayout(int layout) {
    Layout = layout;
    LeftPane->setVisible(layout == 1);
    Right->setCurrentIndex(layout == 3 ? 1 : 0);
    SetToolVisible(C_Sbt_Left, layout != 2);
    C_Sbt_Right->setEnabled(layout != 3);
    // The session may have moved or narrowed the code table while the grid was hidden, so the grid
    // is reloaded each time it comes to the front.
    if (layout == 3 && DBGrid1) {
        DBGrid1->Reload();
        DBGrid1->Grid()->setFocus();
    }
}

// Keeps the rows beside the grid that shows them, since OpenGroupRow uses the grid's row number as
// an index into rows_. Filling the grid without this method would break that link.
void TFm_SICodecall::ShowRows(const std::vector<TClassRow>& rows) {
    rows_ = rows;
    ShowClassRows(StringGrid1, rows);
}

// Lists the children of a tree node, or the top list when node is null. The session also returns
// the path text and reports when the list is the one already showing.
void TFm_SICodecall::ListGroups(QTreeWidgetItem* node) {
    int level = 0;
    const TClassNode* parent = nullptr;
    // ClassNodeOf finds the data node behind the tree item along with its depth and parent, which
    // the session needs to build the list.
    const TClassNode* n = ClassNodeOf(tree_, node, level, &parent);
    if (node) ++level; // the root lists the top classes: level 1
    std::string path;
    bool unchanged = false;
    auto rows = s.ListGroups(level, *n, parent, path, unchanged);
    // An unchanged list returns before anything is drawn, so the grid keeps its rows and current
    // cell.
    if (unchanged) return;
    StringGrid1->setHorizontalHeaderLabels({QString::fromUtf16(kGroupTitle)});
    ShowRows(rows);
    C_Pnl_Path->setText(Q(path));
    // At level 1 the root is selected and there is no parent to go to, so Left works from level 2
    // down.
    C_Sbt_Left->setEnabled(level > 1);
}

// Goes one step deeper from a list row. A class row selects its tree node, which makes ListGroups
// show the next list; any other kind has the session open its codes and switches to layout 3.
void TFm_SICodecall::OpenGroupRow(int row) {
    // currentRow() is -1 when no cell is current, and the button and Enter pass it on unchecked.
    if (row < 0 || row >= int(rows_.size())) return;
    const TClassRow& r = rows_[size_t(row)];
    if (r.kind == "CLASS1" || r.kind == "CLASS2") {
        // r refers into rows_, and the list that follows the selection replaces rows_, so r must
        // not be read after this call.
        SelectNamedChild(TreeView1, r);
        StringGrid1->setFocus();
        return;
    }
    s.OpenGroupRow(r);
    SetLayout(3);
}

// Goes one step back: from the codes to the group list, otherwise to the parent tree node. On the
// root, or with no tree item, nothing happens.
void TFm_SICodecall::C_Sbt_LeftClick() {
    if (Layout == 3) {
        SetLayout(s.tableIndex == TblECode2 ? 2 : 1);
        StringGrid1->setFocus();
        return;
    }
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (node && node->parent()) TreeView1->setCurrentItem(node->parent());
}

// Searches the catalogue and shows the hits in the group grid, where they open like ordinary rows.
// A cancelled prompt or an empty result leaves the current view as it was.
void TFm_SICodecall::FindInCatalogue() {
    // In update mode the prompt starts with the description of the row being updated, otherwise
    // with the last word searched. targetIndex counts from 1, so target 1 is targets[0].
    const std::string initial = s.updateMode && !s.targets.empty()
                                    ? Trim(s.targets[size_t(s.targetIndex - 1)].des)
                                    : s.lastWord;
    std::optional<std::string> word = AskFindWord(this, initial);
    if (!word) return;
    std::string header;
    auto rows = s.FindInCatalogue(*word, header);
    if (rows.empty()) return;
    // Hits can be requested while the code grid is in front, so the group layout is brought back
    // before they are shown.
    SetLayout(s.tableIndex == TblECode2 ? 2 : 1);
    ShowRows(rows);
    StringGrid1->setHorizontalHeaderLabels({Q(header)});
    StringGrid1->setFocus();
}

// accept() and reject() both end here, so every way of closing in update mode sets the flag, even
// when the user leaves with Escape.
void TFm_SICodecall::done(int result) {
    if (s.updateMode) s.changed = true;
    QDialog::done(result);
}

// Moves the session to a target and redraws everything that depends on it. Callers pass 1 to
// start, 0 with PREV or NEXT to step, and 0 with an empty direction after an update.
void TFm_SICodecall::SetUpdate(int n, const char* direction) {
    const bool codes = s.SetUpdate(n, direction);
    C_Sbt_Prev->setEnabled(s.prevEnabled);
    C_Sbt_Next->setEnabled(s.nextEnabled);
    C_Pnl_UpdateDes->setText(Q(s.targetLine));
    C_Pnl_TF->setText(Q(s.targetStatus));
    // A true result brings up the code grid; otherwise the user starts from the groups, with the
    // tree unless the table is TblECode2.
    SetLayout(codes ? 3 : s.tableIndex == TblECode2 ? 2 : 1);
}

// Updates the current target in update mode, otherwise copies into the project. A false result
// from the session keeps the window open so that the user can go on.
void TFm_SICodecall::C_Sbt_CopyClick() {
    if (s.updateMode) {
        // The answer is kept before SetUpdate refreshes the target display, and the window closes
        // only after that refresh.
        const bool closes = s.Update();
        SetUpdate(0, "");
        if (closes) accept();
        return;
    }
    if (s.Copy()) accept();
}

// Catches the shortcuts when the focused child has not used the key. The rest goes to QDialog,
// which gives Escape its usual meaning.
void TFm_SICodecall::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_F && (e->modifiers() & Qt::ControlModifier)))
        return FindInCatalogue();
    if (e->key() == Qt::Key_F10) return C_Sbt_CopyClick();
    if (e->key() == Qt::Key_X && (e->modifiers() & Qt::AltModifier)) return reject();
    QDialog::keyPressEvent(e);
}

// Sees key presses before the two grids do, because a table view would use Left, Space and Enter
// for itself. Returning true stops the grid from acting on the key as well.
bool TFm_SICodecall::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == StringGrid1) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            OpenGroupRow(StringGrid1->currentRow());
            return true;
        }
        if (k->key() == Qt::Key_Left) {
            C_Sbt_LeftClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (DBGrid1 && o == DBGrid1->Grid()) {
        if (k->key() == Qt::Key_Space && !s.updateMode) {
            // Space marks the row and steps down, so holding it marks a run. On the last of three
            // rows Skip passes the end and GoBottom returns to row 3, which keeps a valid current
            // record.
            if (!s.siCode.Eof()) s.marks.Toggle(s.siCode.Data().GetString("F_CODE"));
            s.siCode.Skip(1);
            if (s.siCode.Eof()) s.siCode.GoBottom();
            DBGrid1->Reload();
            return true;
        }
        // The first Escape drops the marks and the next one closes, so a long selection is not
        // lost together with the window.
        if (k->key() == Qt::Key_Escape && !s.updateMode) {
            if (s.marks.Empty())
                reject();
            else
                s.marks.Clear(), DBGrid1->Reload();
            return true;
        }
        // Enter acts in update mode alone, where one code is taken for the current target. In copy
        // mode the key passes on to the grid.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && s.updateMode) {
            C_Sbt_CopyClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Runs the dialog modally and returns true when the caller's rows may be out of date. A failed
// SetInit returns false without showing a window.
bool ShowSICodeCall(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                    int tableIndex) {
    TFm_SICodecall w(parent);
    if (!w.SetInit(project, selected, tableIndex)) return false;
    w.exec();
    return w.Changed();
}

// ---- TFM_ScodeLSearchResult ----

TFM_ScodeLSearchResult::TFM_ScodeLSearchResult(QWidget* parent,
                                               const std::vector<TLaDbSession::Found>& rows)
    : QDialog(parent), rows_(rows) {
    setWindowTitle(u"시설자재코드 노임 찾기 결과"_qs);
    resize(560, 360);
    Grid = ListGrid(this, {QString(), u"시설자재코드"_qs, u"명칭"_qs, u"규격"_qs, u"단위"_qs});
    Grid->verticalHeader()->setDefaultSectionSize(16);
    const int widths[] = {11, 113, 162, 154, 50};
    for (int c = 0; c < 5; ++c)
        Grid->setColumnWidth(c, widths[c]);
    Grid->setRowCount(int(rows.size()));
    // Grid row r shows rows_[r], and choosing and marking depend on that. The rows must therefore
    // not be sorted or removed in the grid alone.
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& f = rows[size_t(r)];
        auto* mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled); // painted red, never selected
        Grid->setItem(r, 0, mark);
        int c = 1;
        // Trailing blanks are removed for display only. Chosen and Marks take the code from rows_
        // with its padding intact.
        for (const std::string* t : {&f.code, &f.des, &f.size, &f.unit})
            Grid->setItem(r, c++, new QTableWidgetItem(Q(TrimRight(*t))));
    }
    // The current cell goes in column 1 because the mark column cannot be selected.
    if (!rows.empty()) Grid->setCurrentCell(0, 1);
    Grid->installEventFilter(this);
    auto* ok = new QPushButton(u"확  인"_qs, this);
    auto* cancel = new QPushButton(u"취  소"_qs, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Grid, 1);
    main->addLayout(buttons);
    // Shared by the OK button and a double click. With no current row it accepts and leaves Chosen
    // empty, which the caller must check.
    auto choose = [this] {
        int r = Grid->currentRow();
        if (r >= 0 && r < int(rows_.size())) Chosen = rows_[size_t(r)].code;
        accept();
    };
    connect(ok, &QPushButton::clicked, this, choose);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Recolours the mark cell of each row from Marks. An empty brush restores the normal background,
// so the same pass also removes old marks.
void TFM_ScodeLSearchResult::Paint() {
    for (int r = 0; r < Grid->rowCount(); ++r)
        Grid->item(r, 0)->setBackground(Marks.Has(rows_[size_t(r)].code) ? QBrush(Qt::red)
                                                                         : QBrush());
}

// Enter chooses the current row, Space marks it and moves down, and Escape clears the marks before
// a further press closes the list.
bool TFM_ScodeLSearchResult::eventFilter(QObject* o, QEvent* e) {
    if (o != Grid || e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int r = Grid->currentRow();
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (r >= 0) Chosen = rows_[size_t(r)].code;
        accept();
        return true;
    case Qt::Key_Space:
        if (r < 0) return true;
        Marks.Toggle(rows_[size_t(r)].code);
        Paint();
        // On the last row the cursor stays put, since there is no row r + 1.
        if (r + 1 < Grid->rowCount()) Grid->setCurrentCell(r + 1, 1);
        return true;
    case Qt::Key_Escape:
        if (Marks.Empty())
            reject();
        else
            Marks.Clear(), Paint();
        return true;
    default:
        return QDialog::eventFilter(o, e);
    }
}

// ---- TFm_LaDB ----

TFm_LaDB::TFm_LaDB(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"노임 DB호출"_qs);
    resize(760, 520);
    auto* bar = new QToolBar(this);
    const TCallButtons b = AddCallButtons(bar);
    C_Sbt_Close = b.exit, C_Sbt_Find = b.find, C_Sbt_Copy = b.copy;
    C_Sbt_Prev = b.prev, C_Sbt_Next = b.next;
    Panel2 = new QLabel(bar);
    Panel2->setStyleSheet(u"color: red; font-weight: bold;"_qs);
    bar->addWidget(Panel2);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    C_Pnl_Des = new QLabel(bar);
    C_Pnl_Des->setStyleSheet(u"color: blue; font-weight: bold;"_qs);
    bar->addWidget(C_Pnl_Des);
    C_Pnl_UpDate = UpdateStrip(this, C_Pnl_UpdateDes, C_Pnl_TF);
    PageControl1 = new QTabWidget(this);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(bar);
    main->addWidget(C_Pnl_UpDate);
    main->addWidget(PageControl1, 1);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFm_LaDB::Find);
    connect(C_Sbt_Copy, &QToolButton::clicked, this, &TFm_LaDB::C_Sbt_CopyClick);
    connect(C_Sbt_Prev, &QToolButton::clicked, this, [this] { SetUpdate(0, "PREV"); });
    connect(C_Sbt_Next, &QToolButton::clicked, this, [this] { SetUpdate(0, "NEXT"); });
    // Each page has its own current row, so the mapped code shown in Panel2 changes with the tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ShowMappedCode(); });
}

TFm_LaDB::~TFm_LaDB() = default;

// Hands the selection to the session and shows the update controls if they apply. It must run
// before FormShow, which reads updateMode to decide whether to load the first target.
bool TFm_LaDB::InitLabourDb(TProjInfo& project, const std::vector<std::string>& selected,
                            bool jlme) {
    s.InitLabourDb(project, selected, jlme);
    C_Pnl_UpDate->setVisible(s.updateMode);
    SetToolVisible(C_Sbt_Prev, s.updateMode);
    SetToolVisible(C_Sbt_Next, s.updateMode);
    return true;
}

// Opens the data and builds the pages. It is called once per dialog, because a second call would
// add the tabs again.
void TFm_LaDB::FormShow() {
    // Prepare must come first: the grids need its tables, and adding the first tab already fires
    // currentChanged, which asks the session for a mapped code.
    s.Prepare(SyscomDir().string());
    C_Pnl_Des->setText(Q(s.dbLine));
    DBGrid1 =
        std::make_unique<TTableGrid>(PageControl1, s.siCode,
                                     std::vector<TListColumn>{{"F_CODE", u"시설자재코드"_qs, 100},
                                                              {"F_DES", u"명칭"_qs, 149},
                                                              {"F_SIZE", u"규격"_qs, 289},
                                                              {"F_QUNIT", u"단위"_qs, 45}},
                                     false);
    PageControl1->addTab(DBGrid1->Grid(), u"시설자재코드"_qs);
    if (s.source.prices) {
        std::vector<TListColumn> cols = {
            {"F_CODE", u"코드"_qs, 90}, {"F_DES", u"명칭"_qs, 300}, {"F_SIZE", u"규격"_qs, 100}};
        // The unit column is added for a user book only. The price column comes last and takes its
        // field name from the source, so one grid serves different price fields.
        if (s.source.userBook) cols.push_back({"F_QUNIT", u"단위"_qs, 30});
        cols.push_back({s.source.priceField, u"단가"_qs, 90});
        C_Dbg_Ladb = std::make_unique<TTableGrid>(PageControl1, *s.source.prices, cols, false);
        PageControl1->addTab(C_Dbg_Ladb->Grid(), u"노임 DB"_qs);
    } else {
        // Without a price table an empty, disabled page takes its place, so index 1 still means
        // the labour page.
        PageControl1->addTab(new QWidget(PageControl1), u"노임 DB"_qs);
        PageControl1->setTabEnabled(1, false);
    }
    for (TTableGrid* g : {DBGrid1.get(), C_Dbg_Ladb.get()}) {
        if (!g) continue;
        OnRowChanged(g->Grid(), [this] { ShowMappedCode(); });
        AddPopup({g->Grid()}, {{u"찾기"_qs, u"F4"_qs, [this] { Find(); }},
                               {u"전체선택"_qs, u"Ctrl+A"_qs, [this] { SelectAll(); }},
                               {u"복사/갱신"_qs, u"F10"_qs, [this] { C_Sbt_CopyClick(); }},
                               {u"닫기"_qs, u"Alt+X"_qs, [this] { reject(); }}});
        g->Grid()->installEventFilter(this);
        MarkRows(g->Grid(), [this](const std::string& c) { return s.marks.Has(c); });
    }
    if (C_Dbg_Ladb) {
        C_Dbg_Ladb->Grid()->OnMouseDown = [this](TVQ_DBGrid*, Qt::MouseButton,
                                                 Qt::KeyboardModifiers m, int, int y) {
            // A click changes marks in copy mode with a current record only. Ctrl toggles that
            // row, Shift marks a range, and Ctrl wins when both are held. A negative y is ignored.
            if (y >= 0 && !s.updateMode && s.source.prices && !s.source.prices->Eof()) {
                if (m & Qt::ControlModifier)
                    s.marks.Toggle(s.source.prices->Data().GetString("F_CODE"));
                else if (m & Qt::ShiftModifier)
                    s.marks.Range(*s.source.prices);
                Reload();
            }
            ShowMappedCode();
        };
    }
    if (s.updateMode) SetUpdate(1, "");
    // SetUpdate may leave the tab index as it was, and then currentChanged does not fire, so the
    // mapped code is refreshed here directly.
    ShowMappedCode();
}

// True only when a real price grid is in front. The second test also protects callers that go on
// to use C_Dbg_Ladb or the price table.
bool TFm_LaDB::LabourPage() const {
    return PageControl1->currentIndex() == 1 && C_Dbg_Ladb;
}

// Both grids draw from the same set of marks, so both are reloaded, whichever page made the
// change.
void TFm_LaDB::Reload() {
    for (TTableGrid* g : {DBGrid1.get(), C_Dbg_Ladb.get()})
        if (g) g->Reload();
}

void TFm_LaDB::ShowMappedCode() {
    Panel2->setText(Q(s.MappedCode(LabourPage())));
}

void TFm_LaDB::done(int result) {
    if (s.updateMode) s.changed = true;
    QDialog::done(result);
}

// Loads a target and turns to the page where the session placed it. A labour result falls back to
// the first page when there is no price grid.
void TFm_LaDB::SetUpdate(int n, const char* direction) {
    TLaDbShown shown = s.SetUpdate(n, direction);
    C_Sbt_Prev->setEnabled(s.prevEnabled);
    C_Sbt_Next->setEnabled(s.nextEnabled);
    C_Pnl_UpdateDes->setText(Q(s.targetLine));
    C_Pnl_TF->setText(Q(s.targetStatus));
    PageControl1->setCurrentIndex(shown == TLaDbShown::Labour && C_Dbg_Ladb ? 1 : 0);
    Reload();
}

void TFm_LaDB::C_Sbt_CopyClick() {
    if (s.updateMode) {
        // The page is read before SetUpdate, which may turn to another tab for the target it
        // shows. It tells the session which table the update comes from.
        const bool closes = s.Update(LabourPage());
        SetUpdate(0, "");
        if (closes) accept();
        return;
    }
    if (s.Copy()) accept();
}

// Searches the page in front. On the labour page the hits are added to the marks; on the facility
// page they open in a result list where one can be chosen and several marked.
void TFm_LaDB::Find() {
    if (LabourPage()) {
        if (s.source.userBook) {
            std::optional<std::string> word = AskFindWord(this, SmallFindWord);
            if (!word) return;
            for (const std::string& c : s.FindLabourRows(*word))
                s.marks.Add(c);
        } else {
            std::vector<std::string> keys;
            // FindDone and FindRecNo live outside this class, so the flag is cleared first to keep
            // an earlier search from moving the cursor. A record number of 0 also means no move.
            FindDone = false;
            if (!RunFindDialog(this, "LADB", s.project, keys)) return;
            for (const std::string& c : keys)
                s.marks.Add(c);
            if (FindDone && FindRecNo) s.source.prices->Go(FindRecNo);
        }
        Reload();
        C_Dbg_Ladb->Grid()->SyncToSource();
        return;
    }
    std::optional<std::string> word = AskFindWord(this, SmallFindWord);
    if (!word) return;
    // The record is remembered before the search so that a cancelled or failed choice can return
    // to it.
    const uint32_t here = s.siCode.RecNo();
    auto rows = s.FindFacility(*word);
    if (rows.empty()) {
        Reload();
        return;
    }
    TFM_ScodeLSearchResult r(this, rows);
    const bool chosen = r.exec() == QDialog::Accepted && !r.Chosen.empty();
    // Marks made in the result list are added to the session's even if the list was then
    // cancelled. Only the move to a chosen row needs acceptance.
    for (const std::string& c : r.Marks.Codes())
        s.marks.Add(c);
    // When nothing was chosen the seek is skipped. A chosen code is trimmed and padded again to
    // key form, and if that key is not found the cursor also returns to the remembered record.
    if (!chosen || !s.siCode.Engine().SeekExact(PadKey(TrimRight(r.Chosen)))) s.siCode.Go(here);
    Reload();
    DBGrid1->Grid()->SyncToSource();
}

// Handles keys for both grids, working on the table of the page in front. Enter is consumed in
// copy mode too, where it does nothing.
bool TFm_LaDB::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    TVynTable* table = LabourPage() ? s.source.prices : &s.siCode;
    switch (k->key()) {
    case Qt::Key_F4:
        Find();
        return true;
    case Qt::Key_F10:
        C_Sbt_CopyClick();
        return true;
    case Qt::Key_Space:
        if (s.updateMode || !table || table->Eof()) return true;
        s.marks.Toggle(table->Data().GetString("F_CODE"));
        table->Skip(1);
        // Stepping past the last row would leave no current record, so the cursor goes back to it.
        if (table->Eof()) table->GoBottom();
        Reload();
        return true;
    case Qt::Key_Escape:
        if (!s.updateMode && !s.marks.Empty()) {
            s.marks.Clear();
            Reload();
        } else {
            reject();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (s.updateMode) C_Sbt_CopyClick();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(o, e);
}

// Replaces the marks with every row the price table steps through, then returns to the top. Marks
// from the facility page go as well, since the set is shared.
void TFm_LaDB::SelectAll() {
    if (!s.source.prices) return;
    s.marks.Clear();
    for (s.source.prices->GoTop(); !s.source.prices->Eof(); s.source.prices->Skip(1))
        s.marks.Add(s.source.prices->Data().GetString("F_CODE"));
    s.source.prices->GoTop();
    Reload();
}

// The order matters: the selection goes in first, FormShow then builds the pages, and exec() shows
// them. The flag is read while the dialog still exists.
bool InitLabourDb(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                  bool jlme) {
    TFm_LaDB w(parent);
    w.InitLabourDb(project, selected, jlme);
    w.FormShow();
    w.exec();
    return w.Changed();
}

} // namespace vyn
