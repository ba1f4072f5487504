/*
 * Lets the user walk from class trees down to price rows and copy them into a project or update
 * the project's target materials from them. The session s holds the state: tab, selection, targets
 * and unit; the window calls it and then redraws from its fields. A tree change fills the class
 * list, a row of the list either goes deeper in the tree or opens a price grid, and the strip
 * below follows the grid's current record. InitMaterialDb has to succeed before the window is run,
 * since it creates the grids and fills the trees. Update mode replaces marking with stepping
 * through targets.
 */
#include "pricedb/gui/madbwin.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "pricedb/gui/dbwidgets.h"

namespace vyn {

namespace {

// The grid's own painting, then the red bar of a marked row.
class MarkDelegate : public QStyledItemDelegate {
public:
    // The base delegate is used but not owned and must live as long as this one.
    MarkDelegate(QAbstractItemDelegate* base, std::function<bool(const std::string&)> marked,
                 QObject* parent)
        : QStyledItemDelegate(parent), base_(base), marked_(std::move(marked)) {}
    // The predicate gets the cell's displayed text converted to CP949, so this delegate belongs on
    // the column that shows the code. It is asked on each paint, so changed marks need no more
    // than a repaint and the predicate should be quick.
    void paint(QPainter* p, const QStyleOptionViewItem& opt,
               const QModelIndex& index) const override {
        if (!marked_ || !marked_(S(index.data(Qt::DisplayRole).toString()))) {
            base_->paint(p, opt, index);
            return;
        }
        // The bar stands before the code, which keeps all its characters.
        QStyleOptionViewItem text(opt);
        // With the cell starting at x = 100, the text is drawn from 105 and the bar covers 100 to
        // 104.
        text.rect.setLeft(opt.rect.left() + kMarkBarWidth);
        base_->paint(p, text, index);
        p->fillRect(QRect(opt.rect.left(), opt.rect.top(), kMarkBarWidth, opt.rect.height()),
                    Qt::red);
    }

    static constexpr int kMarkBarWidth = 5;

private:
    QAbstractItemDelegate* base_;
    std::function<bool(const std::string&)> marked_;
};

QLabel* Panel(QWidget* parent, const QString& text = {}) {
    QLabel* l = SunkenPanel(parent);
    l->setText(text);
    return l;
}

constexpr const char16_t* kClassTitle = u"            분   류   ";

} // namespace

// Qt does not take ownership of a column delegate, so the grid is made its parent and frees it.
// The grid's present delegate becomes the base and should be in place before this call.
void MarkRows(TVQ_DBGrid* grid, std::function<bool(const std::string&)> marked, int codeColumn) {
    grid->setItemDelegateForColumn(codeColumn,
                                   new MarkDelegate(grid->itemDelegate(), std::move(marked), grid));
}

// Builds the controls that need no data. The two price grids need the session's tables and are
// added by InitMaterialDb.
TFM_MaDb::TFM_MaDb(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"자재 DB 호출"_qs);
    resize(900, 600);
    auto* bar = new QToolBar(this);
    const TCallButtons b = AddCallButtons(bar, true);
    C_Sbt_Exit = b.exit, C_Sbt_Find = b.find, C_Sbt_Copy = b.copy, C_Sbt_ChUnit = b.unit;
    C_Sbt_Prev = b.prev, C_Sbt_Next = b.next;
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    C_Pnl_Des = new QLabel(bar);
    C_Pnl_Des->setStyleSheet(u"color: blue; font-weight: bold;"_qs);
    bar->addWidget(C_Pnl_Des);
    C_Sbt_Left = AddToolButton(bar, u"◀"_qs);
    C_Sbt_Left->setToolTip(u"이전분류(Left)"_qs);
    C_Sbt_Right = AddToolButton(bar, u"▶"_qs);
    C_Sbt_Right->setToolTip(u"다음분류(Right)"_qs);

    auto* path = new QWidget(this);
    auto* pathRow = new QHBoxLayout(path);
    pathRow->setContentsMargins(0, 0, 0, 0);
    C_Pnl_Path = Panel(path);
    Label3 = new QLabel(path);
    Label3->setStyleSheet(u"color: red; font-weight: bold;"_qs);
    pathRow->addWidget(C_Pnl_Path, 1);
    pathRow->addWidget(Label3);

    C_Pnl_UpDate = UpdateStrip(this, C_Pnl_UpdateDes, C_Pnl_TF);

    auto* split = new QSplitter(this);
    PageControl1 = new QTabWidget(split);
    TreeView1 = new QTreeWidget;
    C_Trv_Class = new QTreeWidget;
    // Both trees share one handler; TreeChanged finds out from the item which tree it came from.
    for (QTreeWidget* t : {TreeView1, C_Trv_Class}) {
        t->setHeaderHidden(true);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(t, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* node) { TreeChanged(node); });
    }
    PageControl1->addTab(TreeView1, u"시설자재코드"_qs);
    PageControl1->addTab(C_Trv_Class, u"자재 DB"_qs);
    // Connected after both tabs are in place. Adding the first tab makes it current and emits
    // currentChanged, and the handler would then use Right before it is created.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    Right = new QStackedWidget(split);
    C_Sgd_Class = ListGrid(Right, {QString::fromUtf16(kClassTitle)});
    C_Sgd_Class->installEventFilter(this);
    connect(C_Sgd_Class, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { Change(r); });
    Right->addWidget(C_Sgd_Class);

    C_Pnl_Cost = new QWidget(Right);
    auto* cost = new QVBoxLayout(C_Pnl_Cost);
    cost->setContentsMargins(0, 0, 0, 0);
    GridStack = new QStackedWidget(C_Pnl_Cost);
    cost->addWidget(GridStack, 1);
    auto* strip = new QWidget(C_Pnl_Cost);
    auto* sg = new QGridLayout(strip);
    sg->setSpacing(1);
    sg->addWidget(Panel(strip, u"물가지"_qs), 0, 0);
    sg->addWidget(Panel(strip, u"Page"_qs), 1, 0);
    sg->addWidget(Panel(strip, u"단가"_qs), 2, 0);
    for (int i = 0; i < 5; ++i) {
        C_Pbl_Book[size_t(i)] = new QWidget(strip);
        auto* b = new QVBoxLayout(C_Pbl_Book[size_t(i)]);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(1);
        C_Pnl_T[size_t(i)] = Panel(C_Pbl_Book[size_t(i)]);
        C_Pnl_T[size_t(i)]->setStyleSheet(u"color: teal;"_qs);
        C_Lbl_P[size_t(i)] = Panel(C_Pbl_Book[size_t(i)]);
        C_Lbl_Pc[size_t(i)] = Panel(C_Pbl_Book[size_t(i)]);
        for (QLabel* l : {C_Pnl_T[size_t(i)], C_Lbl_P[size_t(i)], C_Lbl_Pc[size_t(i)]}) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            b->addWidget(l);
        }
        // The loop above right-aligns all three labels, so the book name is centred after it.
        C_Pnl_T[size_t(i)]->setAlignment(Qt::AlignCenter);
        sg->addWidget(C_Pbl_Book[size_t(i)], 0, i + 1, 3, 1);
    }
    auto* juk = new QWidget(strip);
    auto* jl = new QVBoxLayout(juk);
    jl->setContentsMargins(0, 0, 0, 0);
    jl->setSpacing(1);
    jl->addWidget(Panel(juk, u"적용단가"_qs));
    C_Lbl_Juk = Panel(juk);
    C_Lbl_Juk->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    C_Lbl_Juk->setStyleSheet(u"color: red;"_qs);
    jl->addWidget(C_Lbl_Juk);
    jl->addStretch();
    sg->addWidget(juk, 0, 6, 3, 1);
    cost->addWidget(strip);
    Right->addWidget(C_Pnl_Cost);
    // Extra width goes to the right side; the trees keep theirs when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(bar);
    main->addWidget(path);
    main->addWidget(C_Pnl_UpDate);
    main->addWidget(split, 1);

    connect(C_Sbt_Exit, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFM_MaDb::Search);
    connect(C_Sbt_Copy, &QToolButton::clicked, this, &TFM_MaDb::C_Sbt_CopyClick);
    connect(C_Sbt_ChUnit, &QToolButton::clicked, this, &TFM_MaDb::C_Sbt_ChUnitClick);
    connect(C_Sbt_Prev, &QToolButton::clicked, this, [this] { SetUpdate(0, "PREV"); });
    connect(C_Sbt_Next, &QToolButton::clicked, this, [this] { SetUpdate(0, "NEXT"); });
    connect(C_Sbt_Left, &QToolButton::clicked, this, &TFM_MaDb::C_Sbt_LeftClick);
    connect(C_Sbt_Right, &QToolButton::clicked, this, [this] {
        // Acts like Enter on the current class row. On the price panel there is nothing further to
        // open.
        if (Right->currentWidget() == C_Sgd_Class) Change(C_Sgd_Class->currentRow());
    });
}

TFM_MaDb::~TFM_MaDb() = default;

bool TFM_MaDb::InitMaterialDb(TProjInfo& project, const std::vector<std::string>& selected,
                              bool jlme) {
    // Everything below reads what Init put into the session. When it refuses, no grid exists and
    // the window must not be run.
    if (!s.Init(project, selected, jlme)) return false;
    C_Pnl_UpDate->setVisible(s.updateMode);
    SetToolVisible(C_Sbt_Prev, s.updateMode);
    SetToolVisible(C_Sbt_Next, s.updateMode);
    C_Pnl_Des->setText(Q(Trim(s.dbName)));
    const std::array<const std::string*, 5> names = {
        &project.MaName1, &project.MaName2, &project.MaName3, &project.MaName4, &project.MaName5};
    for (size_t i = 0; i < 5; ++i) {
        C_Pnl_T[i]->setText(Q(Trim(*names[i])));
        // A blank name hides its own block without ending the loop, so a named book after a gap
        // still keeps its place in the strip.
        C_Pbl_Book[i]->setVisible(!IsBlank(*names[i]));
    }
    CostGrid =
        std::make_unique<TTableGrid>(GridStack, s.db.Cost(),
                                     std::vector<TListColumn>{{"F_CODE", u"코드"_qs, 90},
                                                              {"F_DES", u"명칭"_qs, 172},
                                                              {"F_SIZE", u"규격"_qs, 168},
                                                              {"F_EUNIT", u"견적단위"_qs, 60},
                                                              {"F_QUNIT", u"거래단위"_qs, 60}},
                                     false);
    SiGrid = std::make_unique<TTableGrid>(GridStack, s.siCode,
                                          std::vector<TListColumn>{{"F_CODE", u"코드"_qs, 90},
                                                                   {"F_DES", u"명칭"_qs, 172},
                                                                   {"F_SIZE", u"규격"_qs, 168},
                                                                   {"F_QUNIT", u"거래단위"_qs, 60}},
                                          false);
    for (TTableGrid* g : {CostGrid.get(), SiGrid.get()}) {
        GridStack->addWidget(g->Grid());
        g->Grid()->installEventFilter(this);
        MarkRows(g->Grid(), [this](const std::string& code) {
            // Marks are drawn for browsing alone: not in update mode, where rows are not selected,
            // and not while a copy is running.
            return !s.copyRunning && !s.updateMode && s.IsSelected(code);
        });
        g->Grid()->OnDblClick = [this](TVQ_DBGrid*) {
            if (s.updateMode) C_Sbt_CopyClick();
        };
        OnRowChanged(g->Grid(), [this] { DspCrMst(); });
        // The handler refers to the session's own table, which lives as long as the window, and
        // not to a local copy.
        TVynTable& table = g == CostGrid.get() ? s.db.Cost() : s.siCode;
        g->Grid()->OnMouseDown = [this, &table](TVQ_DBGrid*, Qt::MouseButton,
                                                Qt::KeyboardModifiers m, int, int y) {
            // Ctrl and Shift selection read the table's current record, so the table must be open
            // and stand on a row. In update mode a click just shows the prices.
            if (y >= 0 && !s.updateMode && table.Active() && !table.Eof()) {
                if (m & Qt::ControlModifier)
                    s.AddSelect(table.Data().GetString("F_CODE"));
                else if (m & Qt::ShiftModifier)
                    s.SelectRange(table);
                Reload();
            }
            DspCrMst();
        };
    }
    AddPopup({TreeView1, C_Trv_Class, C_Sgd_Class, CostGrid->Grid(), SiGrid->Grid()},
             {{u"찾기"_qs, u"F4"_qs, [this] { Search(); }},
              {},
              {u"복사/갱신"_qs, u"F10"_qs, [this] { C_Sbt_CopyClick(); }},
              {u"단위변환"_qs, u"F9"_qs, [this] { C_Sbt_ChUnitClick(); }},
              {},
              {u"닫기"_qs, u"Alt+X"_qs, [this] { reject(); }}});
    // Both trees' data must be in the members before the trees are filled: filling selects the top
    // item, which runs TreeChanged on these members. The items keep indexes into them, so they
    // must not change afterwards without a refill.
    facility_ = s.FacilityTree();
    material_ = s.MaterialTree();
    FillClassTree(TreeView1, facility_);
    if (!s.noDb) FillClassTree(C_Trv_Class, material_);
    PageControl1->setTabEnabled(1, !s.noDb);
    PageControl1->setCurrentIndex(0);
    ShowClassPanel();
    // Filling the second tree has put its classes into the list, and selecting a tab that is
    // already current emits no signal. The facility classes are therefore shown again explicitly.
    TreeChanged(TreeView1->currentItem());
    UpdateUnitColumns();
    // Comes last, because showing a target may turn to the price panel, which needs the grids.
    if (s.updateMode) SetUpdate(1, "");
    return true;
}

TVQ_DBGrid* TFM_MaDb::CurrentGrid() const {
    // Tab 1 gives the cost grid once it exists, otherwise the facility grid; the result is null
    // before InitMaterialDb has created them.
    return s.currentTab == 1 && CostGrid ? CostGrid->Grid() : SiGrid ? SiGrid->Grid() : nullptr;
}

void TFM_MaDb::Reload() {
    for (TTableGrid* g : {CostGrid.get(), SiGrid.get()})
        if (g) g->Reload();
}

void TFM_MaDb::ShowRows(const std::vector<TClassRow>& rows) {
    // The list shows text alone, so the rows are kept in the same order for Change to find the
    // kind and record number behind a row index.
    rows_ = rows;
    ShowClassRows(C_Sgd_Class, rows);
}

// Turns to the class list without refilling it. Unit conversion is off here, since it applies to a
// price record.
void TFM_MaDb::ShowClassPanel() {
    Right->setCurrentWidget(C_Sgd_Class);
    Label3->clear();
    C_Sbt_ChUnit->setEnabled(false);
    C_Sbt_Right->setEnabled(true);
}

void TFM_MaDb::ShowPricePanel(TVynTable* grid) {
    // A null table means no price list was opened, and the present panel stays.
    if (!grid) return;
    Reload();
    GridStack->setCurrentWidget(grid == &s.siCode ? SiGrid->Grid() : CostGrid->Grid());
    // Must come before DspCrMst, which leaves the strip blank unless the price panel is the
    // current one.
    Right->setCurrentWidget(C_Pnl_Cost);
    C_Sbt_ChUnit->setEnabled(s.currentTab == 1);
    C_Sbt_Right->setEnabled(false);
    UpdateUnitColumns();
    DspCrMst();
}

void TFM_MaDb::PageControl1Change() {
    // The session numbers the tabs the other way round: page 0, the facility codes, is 2 and page
    // 1, the material database, is 1.
    s.currentTab = PageControl1->currentIndex() == 0 ? 2 : 1;
    QTreeWidget* tree = s.currentTab == 2 ? TreeView1 : C_Trv_Class;
    ShowClassPanel();
    // A tree without a current item gives null, which TreeChanged ignores.
    TreeChanged(tree->currentItem());
}

void TFM_MaDb::TreeChanged(QTreeWidgetItem* node) {
    if (!node) return;
    // Taken from the item's own tree and not from s.currentTab, because both trees send changes
    // while they are being filled, whichever tab is open.
    const int tab = node->treeWidget() == TreeView1 ? 2 : 1;
    const TClassNode& root = tab == 2 ? facility_ : material_;
    int level = 0;
    const TClassNode* parent = nullptr;
    const TClassNode* n = ClassNodeOf(root, node, level, &parent);
    std::string path;
    ShowRows(s.ClassRows(tab, level, *n, parent, path));
    C_Pnl_Path->setText(Q(path));
    // At the root there is no class above to go back to.
    C_Sbt_Left->setEnabled(level > 0);
}

void TFM_MaDb::Change(int row) {
    // An empty list has current row -1, which is refused here along with rows past the end.
    if (row < 0 || row >= int(rows_.size())) return;
    C_Sbt_ChUnit->setEnabled(false);
    // This refers into rows_. SelectNamedChild changes the current tree item, which makes
    // TreeChanged replace rows_, so r must not be read after that call.
    const TClassRow& r = rows_[size_t(row)];
    QTreeWidget* tree = s.currentTab == 2 ? TreeView1 : C_Trv_Class;
    if (r.kind == "CLASS1" || r.kind == "CLASS2") {
        SelectNamedChild(tree, r);
        // The list now shows the classes below the chosen one; keeping the focus in it lets
        // repeated Enter go further down.
        C_Sgd_Class->setFocus();
        return;
    }
    // Other kinds stand for the lowest class, whose record number opens the price rows.
    ShowPricePanel(s.OpenLowestClass(s.currentTab, r.recno));
    if (TVQ_DBGrid* g = CurrentGrid()) g->setFocus();
}

void TFM_MaDb::C_Sbt_LeftClick() {
    if (Right->currentWidget() == C_Pnl_Cost) {
        // The first step back from the prices is the class list they were opened from; the tree
        // moves on the next step.
        ShowClassPanel();
        C_Sgd_Class->setFocus();
        return;
    }
    QTreeWidget* tree = s.currentTab == 2 ? TreeView1 : C_Trv_Class;
    QTreeWidgetItem* node = tree->currentItem();
    if (node && node->parent())
        tree->setCurrentItem(node->parent());
    else
        TreeChanged(node);
}

void TFM_MaDb::UpdateUnitColumns() {
    // The title of the unit the strip's prices are quoted in stands out on
    // the info background; the facility grid has the 거래단위 alone.
    const QColor info(255, 255, 225);
    if (SiGrid) SiGrid->SetTitleColor("F_QUNIT", info);
    if (!CostGrid) return;
    const bool e = s.unitMode == 'E';
    // An invalid colour returns a title to the button face, so exactly one of the two unit titles
    // stands out.
    CostGrid->SetTitleColor("F_EUNIT", e ? info : QColor());
    CostGrid->SetTitleColor("F_QUNIT", e ? QColor() : info);
    CostGrid->Grid()->horizontalHeader()->setToolTip(e ? u"견적단위"_qs : u"거래단위"_qs);
}

// Clears the strip before anything else, so that neither a record without prices nor the class
// panel keeps old values.
void TFM_MaDb::DspCrMst() {
    for (size_t i = 0; i < 5; ++i)
        C_Lbl_P[i]->clear(), C_Lbl_Pc[i]->clear();
    C_Lbl_Juk->clear();
    Label3->clear();
    if (Right->currentWidget() != C_Pnl_Cost) return;
    TMaDbSession::Strip strip = s.ShowPrices();
    Label3->setText(Q(strip.linked));
    // The strip has five blocks, so a larger book count is cut off there.
    for (int i = 0; i < s.bookCount && i < 5; ++i) {
        // A zero price leaves both the page and the price of that book blank.
        if (strip.price[size_t(i)] == 0) continue;
        C_Lbl_P[size_t(i)]->setText(Q(strip.page[size_t(i)]));
        C_Lbl_Pc[size_t(i)]->setText(Q(StripPriceText(strip.price[size_t(i)])));
    }
    // The applied price belongs to the linked project material, so it is shown when there is a
    // link and the price is not zero.
    if (!strip.linked.empty() && strip.applied != 0)
        C_Lbl_Juk->setText(Q(StripPriceText(strip.applied)));
}

void TFM_MaDb::C_Sbt_ChUnitClick() {
    // The facility grid has no estimate unit, so switching works on the cost grid alone.
    if (Right->currentWidget() != C_Pnl_Cost || s.currentTab != 1) return;
    s.unitMode = s.unitMode == 'E' ? 'Q' : 'E';
    UpdateUnitColumns();
    DspCrMst();
}

void TFM_MaDb::Search() {
    // The target index counts from 1: target 1 is targets[0]. In update mode the prompt starts
    // with the target's name, otherwise with the last word searched.
    const std::string initial = s.updateMode && !s.targets.empty()
                                    ? Trim(s.targets[size_t(s.targetIndex - 1)].des)
                                    : lastWord_;
    std::optional<std::string> word = AskFindWord(this, initial);
    if (!word) return;
    // Remembered even when nothing is found, so that the next prompt in browse mode offers it for
    // correction. A closed prompt leaves the old word.
    lastWord_ = *word;
    std::vector<TClassRow> rows = s.FindClasses(s.currentTab, *word);
    if (rows.empty()) return;
    // Found rows take the place of the tree's rows in rows_, so Change opens them in the same way.
    ShowRows(rows);
    C_Sgd_Class->setHorizontalHeaderLabels({Q("        자재 추림:  [" + *word + "]")});
    ShowClassPanel();
    // The keys go to the found classes: Enter opens the first one.
    C_Sgd_Class->setCurrentCell(0, 0);
    C_Sgd_Class->setFocus();
}

void TFM_MaDb::SetUpdate(int n, const char* direction) {
    // The session makes the move and tells which panel the new target belongs on; ShowTarget then
    // brings the window there.
    ShowTarget(s.SetUpdate(n, direction));
}

void TFM_MaDb::ShowUpdateStrip() {
    C_Sbt_Prev->setEnabled(s.prevEnabled);
    C_Sbt_Next->setEnabled(s.nextEnabled);
    C_Pnl_UpdateDes->setText(Q(s.targetLine));
    C_Pnl_TF->setText(Q(s.targetStatus));
}

void TFM_MaDb::ShowTarget(TMaDbShown shown) {
    ShowUpdateStrip();
    // For such a target the class list is shown and no price grid is opened.
    if (shown == TMaDbShown::Class) {
        ShowClassPanel();
        C_Sgd_Class->setFocus();
        return;
    }
    {
        // The session has already chosen the tab and opened the rows. Without the block, the tab
        // change would run PageControl1Change and refill the class list for the tree's current
        // item.
        QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(s.currentTab == 2 ? 0 : 1);
    }
    ShowPricePanel(shown == TMaDbShown::Cost ? &s.db.Cost() : &s.siCode);
    if (TVQ_DBGrid* g = CurrentGrid()) g->setFocus();
}

void TFM_MaDb::C_Sbt_CopyClick() {
    // Updating takes the price record on view, so in update mode the price panel has to be open.
    // In browse mode the marked codes can be copied from either panel.
    if (s.updateMode && Right->currentWidget() != C_Pnl_Cost) return;
    // Kept to see afterwards whether the session moved to another target.
    const int before = s.targetIndex;
    bool closes = s.CopyOrUpdate();
    if (closes) {
        // Ends through done, which records the change in update mode.
        accept();
        return;
    }
    if (!s.updateMode) return;
    // Moved on to the next target, the window shows it there: the grid's
    // row and the price strip follow.
    if (s.targetIndex != before)
        ShowTarget(s.Shown());
    else
        ShowUpdateStrip();
}

// Whatever the targets reached (a run cut short after writing some of them),
// closing in update mode reports a change.
void TFM_MaDb::done(int result) {
    // accept, reject and closing the window all pass through here, so setting it at this point
    // covers each way out.
    if (s.updateMode) s.changed = true;
    QDialog::done(result);
}

// Receives the keys that the focused control did not use, so the function keys also work when the
// focus is outside the widgets with the pop-up menu.
void TFM_MaDb::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_F4:
        Search();
        return;
    case Qt::Key_F9:
        C_Sbt_ChUnitClick();
        return;
    case Qt::Key_F10:
        C_Sbt_CopyClick();
        return;
    case Qt::Key_X:
        if (alt) {
            reject();
            return;
        }
        break;
    case Qt::Key_F:
        if (e->modifiers() & Qt::ControlModifier) {
            Search();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

// Watches the class list and both price grids. Keys it returns true for do not reach the control
// or the dialog.
bool TFM_MaDb::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == C_Sgd_Class) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Change(C_Sgd_Class->currentRow());
            return true;
        }
        if (k->key() == Qt::Key_Left) {
            C_Sbt_LeftClick();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    TVQ_DBGrid* g = CurrentGrid();
    // The grid of the other tab is left alone, because the table picked below belongs to the
    // current one.
    if (!g || o != g) return QDialog::eventFilter(o, e);
    TVynTable& table = s.currentTab == 1 ? s.db.Cost() : s.siCode;
    switch (k->key()) {
    case Qt::Key_Left:
        ShowClassPanel();
        C_Sgd_Class->setFocus();
        return true;
    case Qt::Key_Space:
        // Swallowed in update mode, where rows are not marked.
        if (s.updateMode) return true;
        s.AddSelect(table.Data().GetString("F_CODE"));
        table.Skip(1);
        // Stepping past the last record returns to it, so the grid keeps a current row.
        if (table.Eof()) table.GoBottom();
        Reload();
        DspCrMst();
        return true;
    case Qt::Key_Escape:
        // In browse mode the first Escape drops the selection and the next one closes the window.
        // In update mode it closes at once.
        if (!s.updateMode && !s.Selected().empty()) {
            s.ClearSelection();
            Reload();
        } else {
            reject();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (s.updateMode) C_Sbt_CopyClick();
        // Swallowed in browse mode too, so that Enter on a price row does not go on to the dialog.
        return true;
    default:
        return QDialog::eventFilter(o, e);
    }
}

bool InitMaterialDb(QWidget* parent, TProjInfo& project, const std::vector<std::string>& selected,
                    bool jlme) {
    // The window and its session live for this call alone, so the result is read before they go. A
    // refused start returns false without showing anything.
    TFM_MaDb w(parent);
    if (!w.InitMaterialDb(project, selected, jlme)) return false;
    w.exec();
    return w.Changed();
}

} // namespace vyn
