/*
 * Shows the project register as a tree of categories and projects with a strip of slot buttons
 * above it, and lets the user register, change, move, find and open projects. The shared link is
 * the node index: an item's Qt::UserRole, its place in items_ and its place in tree_.Nodes() are
 * the same number, good only until the next RefreshT_TrvProj. A command reads CurrentNode, changes
 * the tables through tree_, a dialog or the command port, then rebuilds the items and looks its
 * node up again by name. Choosing a node fills info_, which Target and the folder view read
 * afterwards. A change of slots_ is followed by Set_ProjBbt, and closeEvent saves the view state
 * and gives the slots back.
 */
#include "projects/gui/sysprojwin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "core/progress.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/gui/smallfindwin.h"
#include "panellayer/smallfind.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/gui/projectaddwin.h"
#include "projects/projarchive.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// A drag that starts on a slot button carries the slot number under this type, as decimal text
// counted from 1. The drop handlers test for it first, which is how they tell a slot drag from a
// dragged tree node.
constexpr const char* kSlotMime = "application/x-vyn-slot";

// Reopens a register table; one that does not open again is told with its
// file and why (one that opened but not on its row is whole; a hold it lost
// the reopen tells itself).
void ReopenTelling(TVynTable& t) {
    if (!t.Reopen() && !t.Active())
        ShowMessage(MsgKind::Error, TableFaultText(t, t.OpenRefusal()), "오류");
}

// The register and the slots work with CP949 text while the widgets hold QString. This is the way
// towards the widgets; Cp949FromQString is the way back.
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}

} // namespace

// ---- the tree view ----

TProjTreeView::TProjTreeView(TFm_SysProj* owner) : QTreeWidget(owner), owner_(owner) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With no edit triggers a click or a key never opens a caption editor by itself. Edits start
    // from editItem in C_Pmi_AddClick and C_Pmi_ModClick and still pass the delegate.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Decides on each move whether a drop would be taken here. A slot drag is welcome anywhere,
// because its drop only empties the slot. A node drag must come from this tree and have an item
// under the pointer.
void TProjTreeView::dragMoveEvent(QDragMoveEvent* e) {
    QTreeWidgetItem* at = itemAt(e->position().toPoint());
    if (e->mimeData()->hasFormat(kSlotMime)) {
        e->acceptProposedAction();
        return;
    }
    if (e->source() != this || !at || !currentItem()) {
        e->ignore();
        return;
    }
    const int dragged = currentItem()->data(0, Qt::UserRole).toInt();
    const int target = at->data(0, Qt::UserRole).toInt();
    // A node may go onto one of its own level or a higher place in the tree, not onto a deeper
    // one: a project can be dropped on a category or on another project, a category cannot be
    // dropped on a project.
    if (owner_->Tree().Node(target).level > owner_->Tree().Node(dragged).level)
        e->ignore();
    else
        e->acceptProposedAction();
}

// The widget does not move its own items. The drop is handed to the window, which changes the
// tables and makes the items again, so the base class is not called.
void TProjTreeView::dropEvent(QDropEvent* e) {
    // IgnoreAction tells the drag's source that nothing was moved. With a move action the item
    // view would take the dragged row away itself after the drop, behind the back of the rebuilt
    // tree.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (e->mimeData()->hasFormat(kSlotMime)) {
        owner_->ReleaseSlotButton(e->mimeData()->data(kSlotMime).toInt());
        return;
    }
    QTreeWidgetItem* at = itemAt(e->position().toPoint());
    if (e->source() != this || !at || !currentItem()) return;
    // Both indexes are read before the call, since DropOnNode rebuilds the tree and the item
    // pointers are dead when it returns.
    owner_->DropOnNode(currentItem()->data(0, Qt::UserRole).toInt(),
                       at->data(0, Qt::UserRole).toInt());
}

void TProjTreeView::keyPressEvent(QKeyEvent* e) {
    // While a caption is being edited no key is taken as a command, so Delete and Insert cannot
    // remove or add a node in the middle of an edit.
    if (state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
            owner_->C_Pmi_DelClick();
            return;
        }
        if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
            owner_->C_Pmi_AddClick();
            return;
        }
        // The test is for Ctrl being among the modifiers, so Ctrl+Shift+F also finds. Delete and
        // Insert above want no modifier, which leaves Ctrl+Del and Ctrl+Ins to the release and
        // select commands.
        if (e->key() == Qt::Key_F && (e->modifiers() & Qt::ControlModifier)) {
            owner_->C_Mit_FindClick();
            return;
        }
        // Enter on a project opens it in slot 1, as a double click does.
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Enter on a category does not match and goes on to the base class.
        if (enter && currentItem() &&
            owner_->Tree().Node(currentItem()->data(0, Qt::UserRole).toInt()).level ==
                LevelProject) {
            owner_->NodeDoubleClicked(currentItem()->data(0, Qt::UserRole).toInt());
            return;
        }
    }
    QTreeWidget::keyPressEvent(e);
}

// In-place editing of captions: an edit starts only where the window allows
// it (C_Trv_ProjEditing) and, however it ends, leaves nothing allowed.
class TProjTreeDelegate : public QStyledItemDelegate {
public:
    explicit TProjTreeDelegate(TFm_SysProj* owner) : QStyledItemDelegate(owner), owner_(owner) {
        // The delegate sends commitData before closeEditor, so C_Trv_ProjEdited still finds
        // RenameAllowed set for the edit that has just ended, and the flag falls right after it.
        connect(this, &QAbstractItemDelegate::closeEditor, owner,
                [owner] { owner->RenameAllowed = false; });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Asking the window also has an effect: C_Trv_ProjEditing sets RenameAllowed and notes the
        // old name. A null editor makes the view drop the edit.
        if (!owner_->C_Trv_ProjEditing(index.data(Qt::UserRole).toInt())) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    TFm_SysProj* owner_;
};

// ---- the window ----

TFm_SysProj::TFm_SysProj(QWidget* parent) : QDialog(parent), tree_(SysTreeTable) {
    setObjectName(u"Fm_SysProj"_qs);
    setWindowTitle(u"프로젝트 관리"_qs);
    setProperty("helpContext", 20010);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->setSpacing(2);
    auto* menuBar = new QMenuBar(this);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu bar has to be in the layout before BuildMenus runs, which fetches it from there.
    main->setMenuBar(menuBar);
    main->addWidget(bar);

    // The slot strip.
    auto* top = new QWidget(this);
    top->setObjectName(u"C_Pnl_Top"_qs);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(1);
    // Array index i and slot number i + 1 belong together throughout: button 0 is slot 1, and the
    // code of slot s is ManagerSlotCodes[s - 1].
    for (int i = 0; i < ProjSlotCount; ++i) {
        auto* b = new QPushButton(top);
        b->setObjectName(u"C_Btn_Proj%1"_qs.arg(i + 1));
        b->setAcceptDrops(true);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->setMinimumWidth(60);
        // Dragging from and onto the buttons is done in eventFilter, so the buttons need no class
        // of their own.
        b->installEventFilter(this);
        tl->addWidget(b, 1);
        C_Btn_Proj[size_t(i)] = b;
        connect(b, &QWidget::customContextMenuRequested, this, [this, i, b](const QPoint& at) {
            // The number is kept in a member because the menu entry reads it when it is chosen.
            // menu.exec blocks until then, so no other button can overwrite it.
            pressedSlot_ = i + 1;
            QMenu menu(this);
            menu.addAction(u"제거"_qs, this, [this] {
                if (!IsBlank(slots_.ManagerSlotCodes[size_t(pressedSlot_ - 1)]))
                    ReleaseSlotButton(pressedSlot_);
            });
            menu.exec(b->mapToGlobal(at));
        });
    }
    main->addWidget(top);

    // Made with the window as parent because its page does not exist yet; adding it to the layout
    // of infoPage below moves it there.
    C_Pnl_Sts = new QLabel(this);
    C_Pnl_Sts->setAlignment(Qt::AlignCenter);
    C_Pnl_Sts->setMinimumHeight(22);
    C_Pnl_Sts->setAutoFillBackground(true);

    // Left: the tree; right: the register information (with the folder
    // view) or the children of a category.
    splitter_ = new QSplitter(this);
    C_Trv_Proj = new TProjTreeView(this);
    C_Trv_Proj->setItemDelegate(new TProjTreeDelegate(this));
    splitter_->addWidget(C_Trv_Proj);
    right_ = new QStackedWidget(splitter_);
    splitter_->addWidget(right_);
    splitter_->setStretchFactor(1, 1);
    main->addWidget(splitter_, 1);
    C_Lbl_Notice = new QLabel(this);
    main->addWidget(C_Lbl_Notice);

    // The register information.
    auto* infoPage = new QWidget(right_);
    auto* il = new QVBoxLayout(infoPage);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(C_Pnl_Sts);
    auto* body = new QHBoxLayout;
    il->addLayout(body, 1);
    c_pnl_sebu = new QWidget(infoPage);
    body->addWidget(c_pnl_sebu, 1);
    auto* grid = new QGridLayout(c_pnl_sebu);
    grid->setContentsMargins(4, 4, 4, 4);
    // The grid has seven columns, 0 to 6, and the helpers below share this running row, so the
    // order of their calls is the order on the screen.
    int row = 0;
    // The key under which an edit is stored must be the one InFoRefresh uses in its value map; a
    // key without a partner there stays blank.
    auto edit = [&](const std::string& key) {
        auto* e = new QLineEdit(c_pnl_sebu);
        e->setReadOnly(true);
        infoEdits[key] = e;
        return e;
    };
    auto line = [&](const QString& label, const std::string& key) {
        grid->addWidget(new QLabel(label, c_pnl_sebu), row, 0);
        grid->addWidget(edit(key), row++, 1, 1, 6);
    };
    line(u"경  로:"_qs, "path");
    line(u"공사명:"_qs, "des");
    line(u"회사명:"_qs, "company");
    line(u"프로젝트종류:"_qs, "kind");
    line(u"적용 자재 DB:"_qs, "material");
    line(u"적용 노임 DB:"_qs, "labour");
    // Label i goes to column 1 + 2i and its edit to 2 + 2i, so the three pairs fill columns 1-2,
    // 3-4 and 5-6. The even columns 2, 4 and 6 get the stretch further down.
    auto triple = [&](const QString& label, const std::array<QString, 3>& heads,
                      const std::array<std::string, 3>& keys) {
        grid->addWidget(new QLabel(label, c_pnl_sebu), row, 0);
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new QLabel(heads[size_t(i)], c_pnl_sebu), row, 1 + 2 * i,
                            Qt::AlignRight);
            grid->addWidget(edit(keys[size_t(i)]), row, 2 + 2 * i);
        }
        ++row;
    };
    triple(u"적용단가체계:"_qs, {u"MA"_qs, u"LA"_qs, u"EQ"_qs}, {"acostMa", "acostLa", "acostEq"});
    triple(u"소숫점자리수:"_qs, {u"단가"_qs, u"금액"_qs, u"계"_qs}, {"prcDec", "cstDec", "mokDec"});
    // Two fields on one row: the first caption in column 0 with its edit over 1-2, the second
    // caption over 3-4 with its edit over 5-6.
    auto pair = [&](const QString& a, const std::string& ka, const QString& b,
                    const std::string& kb) {
        grid->addWidget(new QLabel(a, c_pnl_sebu), row, 0);
        grid->addWidget(edit(ka), row, 1, 1, 2);
        grid->addWidget(new QLabel(b, c_pnl_sebu), row, 3, 1, 2, Qt::AlignRight);
        grid->addWidget(edit(kb), row++, 5, 1, 2);
    };
    pair(u"합계단가조정:"_qs, "totAdj", u"내역서금액절사:"_qs, "status");
    pair(u"일위대가:"_qs, "noRec", u"중기사용료:"_qs, "noJun");
    pair(u"자   재:"_qs, "noMa", u"노   임:"_qs, "noLa");
    pair(u"경   비:"_qs, "noEq", u"최종계산일자:"_qs, "lastDate");
    line(u"지수조정여부:"_qs, "indexAdjusted");
    grid->addWidget(new QLabel(u"메           모"_qs, c_pnl_sebu), row++, 0, 1, 7);
    c_mem_memo = new QPlainTextEdit(c_pnl_sebu);
    c_mem_memo->setReadOnly(true);
    grid->addWidget(c_mem_memo, row++, 0, 1, 7);
    // row has already moved past the memo, so row - 1 is the memo's own row, which takes the spare
    // height.
    grid->setRowStretch(row - 1, 1);
    for (int c : {2, 4, 6})
        grid->setColumnStretch(c, 1);

    C_Pnl_Dir = new QWidget(infoPage);
    auto* dl = new QVBoxLayout(C_Pnl_Dir);
    dl->setContentsMargins(0, 0, 0, 0);
    C_Stg_Dir = new QTableWidget(1, 3, C_Pnl_Dir);
    C_Stg_Dir->setHorizontalHeaderLabels({u"화일명"_qs, u"화일크기"_qs, u"항목"_qs});
    C_Stg_Dir->verticalHeader()->hide();
    C_Stg_Dir->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dl->addWidget(C_Stg_Dir, 1);
    auto* df = new QFormLayout;
    C_Edt_CurPath = new QLineEdit(C_Pnl_Dir);
    C_Edt_TotSize = new QLineEdit(C_Pnl_Dir);
    C_Edt_CurSize = new QLineEdit(C_Pnl_Dir);
    for (QLineEdit* e : {C_Edt_CurPath, C_Edt_TotSize, C_Edt_CurSize})
        e->setReadOnly(true);
    df->addRow(u"현재경로"_qs, C_Edt_CurPath);
    df->addRow(u"여유공간"_qs, C_Edt_TotSize);
    df->addRow(u"사용크기"_qs, C_Edt_CurSize);
    dl->addLayout(df);
    body->addWidget(C_Pnl_Dir, 1);
    // Hidden until C_Trv_ProjChange or C_Pmi_DirViewClick shows it according to DirViewOn.
    C_Pnl_Dir->hide();
    // The order of the two addWidget calls on right_ matters: this page becomes index 0 and the
    // child table index 1, and C_Trv_ProjChange switches by these numbers.
    right_->addWidget(infoPage);

    // The children of a category.
    C_Stg_ProjName = new QTableWidget(1, 2, right_);
    C_Stg_ProjName->setHorizontalHeaderLabels({u"프로젝트명"_qs, u"프로젝트경로"_qs});
    C_Stg_ProjName->verticalHeader()->hide();
    C_Stg_ProjName->setColumnWidth(0, 81);
    C_Stg_ProjName->setColumnWidth(1, 224);
    C_Stg_ProjName->horizontalHeader()->setStretchLastSection(true);
    C_Stg_ProjName->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Stg_ProjName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets eventFilter turn Enter in the table into the same signal as a double click.
    C_Stg_ProjName->installEventFilter(this);
    right_->addWidget(C_Stg_ProjName);

    // Has to come before the first SetCurPos, because choosing a node runs RefreshPopUp, which
    // sets the texts of the actions made here.
    BuildMenus(bar);
    (void)menuBar;

    // Clearing and refilling the tree sends these signals too, at a time when items_ is only
    // partly filled. rebuilding_ keeps the handlers out until the items are complete.
    connect(C_Trv_Proj, &QTreeWidget::currentItemChanged, this, [this] {
        if (!rebuilding_) C_Trv_ProjChange();
    });
    connect(C_Trv_Proj, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!rebuilding_) C_Trv_ProjEdited(item);
    });
    connect(C_Trv_Proj, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        NodeDoubleClicked(item->data(0, Qt::UserRole).toInt());
    });
    connect(C_Trv_Proj, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click first makes the item under the pointer current, so that the commands act
        // on what was clicked. A click on empty ground keeps the current node.
        if (QTreeWidgetItem* item = C_Trv_Proj->itemAt(at)) C_Trv_Proj->setCurrentItem(item);
        RefreshPopUp();
        QMenu menu(this);
        // The popup shows the same QAction objects as the menu bar, so the texts and enabled
        // states just set by RefreshPopUp hold for both.
        for (const char* h : {"C_Pmi_AddClick", "C_Pmi_ModClick", "C_Pmi_DelClick",
                              "C_Pmi_PrjSelectClick", "C_Pmi_PrjHaeClick", "C_Pmi_CopyClick",
                              "C_Pmi_DirViewClick", "C_Mit_FindClick", "Tree1Click"})
            menu.addAction(actions[h]);
        menu.exec(C_Trv_Proj->viewport()->mapToGlobal(at));
    });
    connect(C_Stg_ProjName, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        if (QTableWidgetItem* it = C_Stg_ProjName->item(r, 0)) {
            // Starting at -1 puts the search before node 0, so the whole tree is covered.
            const int n = tree_.FindAfter(-1, Cp949FromQString(it->text()));
            if (n >= 0) SetCurPos(n);
            C_Trv_Proj->setFocus();
        }
    });
    connect(C_Stg_ProjName, &QTableWidget::currentCellChanged, this, [this](int r) {
        QTableWidgetItem* it = C_Stg_ProjName->item(r, 0);
        // Row -1 (no current cell) and a row without an entry, such as the one blank row of an
        // empty category, end here.
        if (!it) return;
        const ProjectInfoRow info = ReadProjectInfoRow(SysProjTable, Cp949FromQString(it->text()));
        if (info.registered) C_Stg_ProjName->setToolTip(u"공사명 : "_qs + Q(Trim(info.des)));
    });

    // Showing: the tables on their order, the slots taken over, the tree.
    if (!SysTreeTable.Active()) OpenSysTreeTable();
    if (!SysProjTable.Active()) OpenSysProjTable();
    SysTreeTable.SetOrder(1);
    SysProjTable.SetOrder(1);
    slots_.TakeOver();
    Set_ProjBbt();
    RefreshT_TrvProj();
    // LoadNodeINI gives a negative number when the saved node is no longer in the tree; the cursor
    // then starts on node 0.
    SetCurPos(std::max(0, LoadNodeINI()));
    // Centred on the screen until a place is saved; a saved place is kept
    // on the screen.
    resize(1000, 620);
    CentreOnScreen(this);
    const ManagerGeometry g = ReadManagerGeometry({x(), y(), height(), width(), width() - 230});
    // A width or height of 200 or less is not taken as a usable saved place, and the window stays
    // centred.
    if (g.width > 200 && g.height > 200) PlaceOnScreen(this, {g.left, g.top}, {g.width, g.height});
    // g.sebu is the width of the right pane and the tree gets the rest: 1000 and 770 give 230 and
    // 770. The lower limits of 160 and 200 keep either side from being squeezed away.
    splitter_->setSizes({std::max(160, g.width - g.sebu), std::max(200, g.sebu)});
    // The tree takes the keys when the window shows (not the slot strip).
    C_Trv_Proj->setFocus();
}

TFm_SysProj::~TFm_SysProj() = default;

// Makes one QAction per command and files it in actions under the handler name or, for the
// imports, under the caption. ShowCommands finds them by those same strings, so a key changed here
// must be changed there too.
void TFm_SysProj::BuildMenus(QToolBar* bar) {
    auto* menuBar = qobject_cast<QMenuBar*>(layout()->menuBar());
    auto add = [&](QMenu* menu, const char* handler, const QString& text, const QKeySequence& key,
                   std::function<void()> run, const QString& tool = {}) {
        auto* a = menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, std::move(run));
        actions[handler] = a;
        // The action belongs to the window as well as to its menu, so its shortcut works while the
        // menu is closed.
        addAction(a);
        if (!tool.isEmpty()) {
            // The tool button is a second action, because its short text must stay as it is while
            // ShowCommands rewrites the menu text. It fires the menu action and follows its
            // enabled state through the changed signal.
            auto* t = bar->addAction(tool);
            t->setToolTip(tool);
            connect(t, &QAction::triggered, a, &QAction::trigger);
            connect(a, &QAction::changed, t, [a, t] { t->setEnabled(a->isEnabled()); });
        }
        return a;
    };
    // Wraps a port command for the menu. It keeps the address of the command and not a copy, so a
    // command put into the port later is found, and the port has to outlive the window. RunCommand
    // checks for an empty command at each use.
    auto notReady = [this](const char* caption, const ManagerCommandPort::Command* cmd) {
        return [this, caption, cmd] { RunCommand(*cmd, caption); };
    };
    const ManagerCommandPort& port = CurrentManagerCommandPort();

    QMenu* file = menuBar->addMenu(u"화일"_qs);
    add(file, "C_Mni_PrintClick", u"리스트 인쇄"_qs, QKeySequence(u"Ctrl+P"_qs),
        notReady("리스트 인쇄", &port.printList), u"인쇄(Ctrl+P)"_qs);
    add(file, "C_Mit_CloseClick", u"닫기"_qs, QKeySequence(u"Alt+X"_qs), [this] { close(); });

    QMenu* edit = menuBar->addMenu(u"편집"_qs);
    add(
        edit, "C_Pmi_AddClick", u"프로젝트 등록..."_qs, QKeySequence(Qt::Key_F6),
        [this] { C_Pmi_AddClick(); }, u"등록(F6)"_qs);
    add(
        edit, "C_Pmi_ModClick", u"프로젝트 수정..."_qs, QKeySequence(Qt::Key_F7),
        [this] { C_Pmi_ModClick(); }, u"수정(F7)"_qs);
    add(
        edit, "C_Pmi_DelClick", u"프로젝트 삭제..."_qs, QKeySequence(u"Ctrl+D"_qs),
        [this] { C_Pmi_DelClick(); }, u"삭제(Ctrl+D)"_qs);
    edit->addSeparator();
    add(edit, "C_Pmi_PrjSelectClick", u"프로젝트 선택"_qs, QKeySequence(u"Ctrl+Ins"_qs),
        [this] { C_Pmi_PrjSelectClick(); });
    add(edit, "C_Pmi_PrjHaeClick", u"프로젝트 해제"_qs, QKeySequence(u"Ctrl+Del"_qs),
        [this] { C_Pmi_PrjHaeClick(); });
    edit->addSeparator();
    add(
        edit, "C_Pmi_CopyClick", u"프로젝트복사..."_qs, QKeySequence(Qt::Key_F2),
        [this] { C_Pmi_CopyClick(); }, u"프로젝트복사(F2)"_qs);
    QAction* dirView = add(edit, "C_Pmi_DirViewClick", u"디렉토리 내용보기"_qs,
                           QKeySequence(u"Ctrl+Right"_qs), [this] { C_Pmi_DirViewClick(); });
    dirView->setCheckable(true);
    add(
        edit, "C_Mit_FindClick", u"찾   기..."_qs, QKeySequence(Qt::Key_F4),
        [this] { C_Mit_FindClick(); }, u"찾기(F4)"_qs);

    QMenu* tools = menuBar->addMenu(u"도구"_qs);
    add(tools, "C_Pmi_PackReindexClick", u"프로젝트 Pack/ReIndex"_qs, QKeySequence(Qt::Key_F9),
        notReady("프로젝트 Pack/ReIndex", &port.packReindex), u"Pack/Reindex(F9)"_qs);
    // This command takes no target and gives no outcome to apply, so it does not go through
    // RunCommand.
    add(tools, "PackReindex1Click", u"시스템 화일 Pack/Reindex"_qs, QKeySequence(u"Ctrl+F9"_qs),
        [this] {
            if (CurrentManagerCommandPort().systemPackReindex)
                CurrentManagerCommandPort().systemPackReindex();
            else
                NotReady("시스템 화일 Pack/Reindex");
        });
    add(tools, "C_Pmi_NotRelateDelClick", u"무관자료삭제..."_qs, {},
        notReady("무관자료삭제", &port.purge));
    tools->addSeparator();
    add(tools, "C_Pmi_AddCopyClick", u"압축복사..."_qs, QKeySequence(Qt::Key_F3),
        notReady("압축복사", &port.packCopy), u"압축복사(F3)"_qs);
    add(tools, "C_Pmi_ExtracClick", u"압축해제..."_qs, QKeySequence(u"Ctrl+F3"_qs),
        notReady("압축해제", &port.unpack), u"압축해제(Ctrl+F3)"_qs);
    add(tools, "C_Pmi_JungPlusClick", u"중기 프로젝트 병합(Ver 3.1 이하)"_qs,
        QKeySequence(u"Alt+F3"_qs), notReady("중기 프로젝트 병합", &port.merge));
    add(tools, "C_Pmi_AddSaveClick", u"압축보관/해제"_qs, QKeySequence(Qt::Key_F5),
        notReady("압축보관/해제", &port.packInPlace), u"압축보관/해제(F5)"_qs);
    tools->addSeparator();
    QMenu* import = tools->addMenu(u"외부자료읽기"_qs);
    const std::pair<const char*, ProjAddMode> imports[] = {{"STMATE", ProjAddMode::Estmate},
                                                           {"SGS", ProjAddMode::Sgs},
                                                           {"도로공사", ProjAddMode::Doro},
                                                           {"조달청 텍스트", ProjAddMode::Jodal},
                                                           {"표준텍스트", ProjAddMode::Text}};
    for (const auto& [caption, mode] : imports) {
        // Plain copies are made because a lambda cannot portably capture a structured binding in
        // C++17.
        const char* c = caption;
        const ProjAddMode m = mode;
        add(import, c, Q(c), {}, [this, c, m] {
            // The target is taken once, before the import runs, so that Apply works with the
            // project or category the command was started on.
            const ManagerTarget t = Target();
            if (!CurrentManagerCommandPort().importData) return NotReady(c);
            Apply(CurrentManagerCommandPort().importData(t, m), t);
        });
    }
    QMenu* exports = tools->addMenu(u"외부자료변환"_qs);
    int kind = 0;
    for (const char* caption : {"조달청텍스트", "표준텍스트"}) {
        // k is the kind given to exportData: 0 for the first caption, 1 for the second. It is
        // copied because kind goes on counting.
        const int k = kind++;
        add(exports, k == 0 ? "C_Pmi_VynJodalClick" : "C_Pmi_VynTextClick", Q(caption), {},
            [this, caption, k] {
                const ManagerTarget t = Target();
                if (!CurrentManagerCommandPort().exportData) return NotReady(caption);
                Apply(CurrentManagerCommandPort().exportData(t, k), t);
            });
    }
    add(tools, "C_Pmi_PrjTestClick", u"프로젝트 검사"_qs, QKeySequence(Qt::Key_F8),
        notReady("프로젝트 검사", &port.check));
    add(
        tools, "Tree1Click", u"Tree 구조 재정렬"_qs, QKeySequence(u"Ctrl+S"_qs),
        [this] { Tree1Click(); }, u"Tree 재정렬(Ctrl+S)"_qs);
    add(tools, "C_Pmi_DummyClick", u"휴지통 보기"_qs, {}, notReady("휴지통 보기", &port.trash),
        u"휴지통보기"_qs);
    bar->addSeparator();
    auto* exit = bar->addAction(u"닫기(Alt+X)"_qs);
    connect(exit, &QAction::triggered, this, [this] { close(); });
    // The commands are set to the current node just before either menu opens.
    for (QMenu* m : {edit, tools})
        connect(m, &QMenu::aboutToShow, this, &TFm_SysProj::RefreshPopUp);
}

// Gives the index of the current item in tree_.Nodes(), or -1 when nothing is current. Callers
// test for -1 before they use it.
int TFm_SysProj::CurrentNode() const {
    QTreeWidgetItem* item = C_Trv_Proj->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Out of range is ignored, so -1 from a failed search changes nothing. The change handler is
// called outright because setCurrentItem sends no signal when the item is already current, and the
// right pane would then keep old data.
void TFm_SysProj::SetCurPos(int node) {
    if (node < 0 || size_t(node) >= items_.size()) return;
    C_Trv_Proj->setCurrentItem(items_[size_t(node)]);
    C_Trv_ProjChange();
}

// Finds a node by parent, order and name together, which tells apart nodes that share a name. The
// cursor stays where it is when there is no match.
bool TFm_SysProj::SetCurPosB(const std::string& name, int order, const std::string& parent) {
    const int node = tree_.FindExact(parent, order, name);
    if (node < 0) return false;
    SetCurPos(node);
    return true;
}

// Reads the tree anew and makes the items again. Old item pointers and node indexes are worthless
// afterwards, so callers carry a name across and look it up. No node is made current here; that is
// left to the caller.
void TFm_SysProj::RefreshT_TrvProj() {
    rebuilding_ = true;
    tree_.Rebuild();
    C_Trv_Proj->clear();
    items_.assign(tree_.Nodes().size(), nullptr);
    const QStyle* st = style();
    for (size_t i = 0; i < tree_.Nodes().size(); ++i) {
        const TreeNode& n = tree_.Nodes()[i];
        // The parent's item is taken from items_, which works only because a parent stands before
        // its children in Nodes(). A negative parentIndex makes a top-level item.
        QTreeWidgetItem* item = n.parentIndex < 0
                                    ? new QTreeWidgetItem(C_Trv_Proj)
                                    : new QTreeWidgetItem(items_[size_t(n.parentIndex)]);
        item->setText(0, Q(n.name));
        item->setData(0, Qt::UserRole, int(i));
        item->setIcon(0, st->standardIcon(n.level == LevelProject ? QStyle::SP_FileIcon
                                                                  : QStyle::SP_DirIcon));
        Qt::ItemFlags f = item->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        // Only the two category levels can be edited in place. The root cannot be renamed, and a
        // project is changed in its dialog.
        if (n.level == LevelMajor || n.level == LevelMinor) f |= Qt::ItemIsEditable;
        item->setFlags(f);
        items_[i] = item;
    }
    LoadNodeINI();
    rebuilding_ = false;
}

// Puts the saved expansion back on the items and returns the index of the saved current node,
// negative when it is not found. It does not move the cursor, so RefreshT_TrvProj can use it for
// the expansion alone.
int TFm_SysProj::LoadNodeINI() {
    const NodeState state = ReadNodeState();
    // Children before their parents: the expansion of a node is its own.
    for (size_t i = std::min(items_.size(), tree_.Nodes().size()); i-- > 0;) {
        const TreeNode& n = tree_.Nodes()[i];
        if (n.level < LevelProject)
            items_[i]->setExpanded(state.IsExpanded(TProjectTree::Caption(n)));
    }
    return tree_.FindByName(state.current);
}

// Reads items_[i] and Nodes()[i] as the same node, so it has to run while the two still match.
// Commands call it before RefreshT_TrvProj, which would otherwise bring back an older expansion.
// States are stored by caption because indexes do not last.
void TFm_SysProj::SaveNodeINI() {
    NodeState s;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TreeNode& n = tree_.Nodes()[i];
        if (n.level < LevelProject) s.expanded[TProjectTree::Caption(n)] = items_[i]->isExpanded();
    }
    const int cur = CurrentNode();
    if (cur >= 0) s.current = TProjectTree::Caption(tree_.Node(cur));
    WriteNodeState(s);
}

// Saves the expansion, rebuilds and puts the cursor on name, failing that on otherwise, failing
// that on node 0. After project P of category C is deleted, for example, P is not found and the
// cursor lands on C.
void TFm_SysProj::RebuildKeeping(const std::string& name, const std::string& otherwise) {
    SaveNodeINI();
    RefreshT_TrvProj();
    int n = tree_.FindByName(name);
    if (n < 0 && !otherwise.empty()) n = tree_.FindByName(otherwise);
    SetCurPos(n >= 0 ? n : 0);
}

// Enters a project code at the given node and moves the cursor to it. The dialogs and the commands
// that bring in a project end here; a blank code or a negative node does nothing.
void TFm_SysProj::Insertnode(int node, const std::string& name) {
    if (IsBlank(name) || node < 0) return;
    tree_.InsertProject(node, Trim(name)); // a failure is said by the change
    RebuildKeeping(Trim(name));
    RefreshSysTree();
}

void TFm_SysProj::RefreshSysTree() {
    ReopenTelling(SysTreeTable);
}

// Copies the slot codes onto the buttons. The buttons do not watch slots_, so this follows every
// change that should be seen.
void TFm_SysProj::Set_ProjBbt() {
    for (int i = 0; i < ProjSlotCount; ++i) {
        const std::string& code = slots_.ManagerSlotCodes[size_t(i)];
        C_Btn_Proj[size_t(i)]->setText(Q(code));
        C_Btn_Proj[size_t(i)]->setCursor(IsBlank(code) ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

void TFm_SysProj::RefreshPopUp() {
    const int cur = CurrentNode();
    // With nothing chosen the commands are set as for the root.
    const int level = cur >= 0 ? tree_.Node(cur).level : LevelRoot;
    if (level == LevelProject)
        SelectPrjPopUp();
    else if (level == LevelMinor)
        SelectBun2PopUP();
    else
        SelectBun1PopUP();
}

void TFm_SysProj::SelectBun1PopUP() {
    // Below the root or a major category a further category is added, so the captions speak of
    // categories and the project, unpack and import commands are off.
    ShowCommands(u"분류항목 등록"_qs, u"분류항목 삭제"_qs, u"분류항목 수정"_qs, false, false);
}

void TFm_SysProj::SelectBun2PopUP() {
    // A minor category holds projects, so adding now means registering one. Unpacking and
    // importing are on because they need only a category to put the result in.
    ShowCommands(u"프로젝트 등록..."_qs, u"분류항목 삭제"_qs, u"분류항목 수정"_qs, false, true);
}

void TFm_SysProj::SelectPrjPopUp() {
    ShowCommands(u"프로젝트 등록..."_qs, u"프로젝트 삭제..."_qs, u"프로젝트 수정..."_qs, true,
                 true);
    actions["C_Pmi_ModClick"]->setEnabled(true);
}

void TFm_SysProj::ShowCommands(const QString& add, const QString& del, const QString& mod,
                               bool project, bool minorOrProject) {
    auto set = [&](const char* h, bool on) {
        // Looking up an unknown key gives a null action, which is skipped.
        if (QAction* a = actions[h]) a->setEnabled(on);
    };
    actions["C_Pmi_AddClick"]->setText(add);
    actions["C_Pmi_DelClick"]->setText(del);
    actions["C_Pmi_ModClick"]->setText(mod);
    for (const char* h :
         {"C_Pmi_PrjSelectClick", "C_Pmi_PrjHaeClick", "C_Pmi_PackReindexClick",
          "C_Pmi_NotRelateDelClick", "C_Pmi_CopyClick", "C_Pmi_AddCopyClick", "C_Pmi_AddSaveClick",
          "C_Pmi_DirViewClick", "C_Pmi_VynJodalClick", "C_Pmi_VynTextClick", "C_Pmi_PrjTestClick"})
        set(h, project);
    for (const char* h :
         {"C_Pmi_ExtracClick", "STMATE", "SGS", "도로공사", "조달청 텍스트", "표준텍스트"})
        set(h, minorOrProject);
}

void TFm_SysProj::C_Trv_ProjChange() {
    RefreshPopUp();
    const int cur = CurrentNode();
    if (cur < 0) return;
    const TreeNode& n = tree_.Node(cur);
    // Keeps the caption as it was before any edit; C_Trv_ProjEdited goes back to it when a change
    // is not accepted.
    EditOldName = n.name;
    if (n.level == LevelProject) {
        right_->setCurrentIndex(0);
        C_Pnl_Dir->setVisible(DirViewOn);
        // InFoRefresh must come before SetOfDir, which uses the folder and state it puts into
        // info_.
        InFoRefresh();
        if (DirViewOn) SetOfDir(info_.folder);
    } else {
        right_->setCurrentIndex(1);
        FillChildren(cur);
    }
}

void TFm_SysProj::FillChildren(int node) {
    const std::vector<TreeChildRow> rows = tree_.Children(node, SysProjTable);
    C_Stg_ProjName->clearContents();
    // The table keeps one blank row when there are no children.
    C_Stg_ProjName->setRowCount(std::max<int>(1, int(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r) {
        C_Stg_ProjName->setItem(int(r), 0, new QTableWidgetItem(Q(rows[r].name)));
        C_Stg_ProjName->setItem(int(r), 1, new QTableWidgetItem(Q(rows[r].folder)));
    }
}

// Reads the register row of the current node into info_ and shows it. info_ stays behind as the
// state that Target, SetOfDir and C_Pmi_DirViewClick rely on, so it has to be read again after a
// change to the row.
void TFm_SysProj::InFoRefresh() {
    const int cur = CurrentNode();
    info_ = ReadProjectInfoRow(SysProjTable, cur >= 0 ? tree_.Node(cur).name : std::string());
    // The map holds pointers into info_, so nothing is copied. The keys are those given to the
    // edits in the constructor.
    const std::map<std::string, const std::string*> values = {
        {"path", &info_.path},
        {"des", &info_.des},
        {"company", &info_.company},
        {"kind", &info_.kind},
        {"material", &info_.material},
        {"labour", &info_.labour},
        {"acostMa", &info_.acostMa},
        {"acostLa", &info_.acostLa},
        {"acostEq", &info_.acostEq},
        {"prcDec", &info_.prcDec},
        {"cstDec", &info_.cstDec},
        {"mokDec", &info_.mokDec},
        {"totAdj", &info_.totAdj},
        {"status", &info_.status},
        {"noRec", &info_.noRec},
        {"noJun", &info_.noJun},
        {"noMa", &info_.noMa},
        {"noLa", &info_.noLa},
        {"noEq", &info_.noEq},
        {"lastDate", &info_.lastDate},
        {"indexAdjusted", &info_.indexAdjusted}};
    for (const auto& [key, value] : values)
        if (QLineEdit* e = infoEdits[key]) e->setText(Q(*value));
    c_mem_memo->setPlainText(Q(info_.memo));
    CheckDir(info_.state);
}

// The state picks both the text and the colour. For the colour it is held within 0 to 3, so -1 is
// shown as 0 and 7 as 3; the text gets the state as it came.
void TFm_SysProj::CheckDir(int state) {
    static const char* colours[] = {"#ff0000", "#ffff00", "#00ffff", "#ff0000"};
    C_Pnl_Sts->setText(Q(FolderStateText(state)));
    C_Pnl_Sts->setStyleSheet(u"background:%1; color:black; font-weight:bold;"_qs.arg(
        QString::fromLatin1(colours[std::clamp(state, 0, 3)])));
}

// Lists the files of a project folder with their sizes. It also depends on info_.state, so it is
// called for the project that InFoRefresh read last.
void TFm_SysProj::SetOfDir(const fs::path& folder) {
    C_Stg_Dir->clearContents();
    C_Stg_Dir->setRowCount(1);
    C_Edt_CurPath->setText(QStringFromPath(folder));
    // With state 0 or no folder there is nothing to list, and the table keeps its one blank row.
    if (info_.state == 0 || folder.empty()) return;
    const std::vector<FolderFile> files = ListFolderFiles(folder);
    C_Stg_Dir->setRowCount(std::max<int>(1, int(files.size())));
    uintmax_t total = 0;
    for (size_t r = 0; r < files.size(); ++r) {
        C_Stg_Dir->setItem(int(r), 0, new QTableWidgetItem(Q(files[r].name)));
        auto* size = new QTableWidgetItem(QString::number(qulonglong(files[r].size)));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        C_Stg_Dir->setItem(int(r), 1, size);
        C_Stg_Dir->setItem(int(r), 2, new QTableWidgetItem(Q(files[r].kind)));
        total += files[r].size;
    }
    std::error_code ec;
    const fs::space_info sp = fs::space(folder, ec);
    // The error code form does not throw; when the free space cannot be read the field is left
    // blank.
    C_Edt_TotSize->setText(ec ? QString() : QString::number(qulonglong(sp.available)));
    C_Edt_CurSize->setText(QString::number(qulonglong(total)));
}

// Takes a copy of what is chosen, so it stays good while a command changes the tables. For a
// project, code is filled and category is its parent; for a category, code stays empty, which
// Apply uses to tell the two apart. Description and folder come from info_.
ManagerTarget TFm_SysProj::Target() const {
    ManagerTarget t;
    const int cur = CurrentNode();
    if (cur < 0) return t;
    const TreeNode& n = tree_.Node(cur);
    t.level = n.level;
    if (n.level == LevelProject) {
        t.code = Trim(n.name);
        t.category = n.parent;
        t.des = info_.des;
        t.folder = info_.folder;
    } else {
        t.category = n.name;
    }
    return t;
}

void TFm_SysProj::NotReady(const char* caption) {
    C_Lbl_Notice->setText(Q(NotReadyText(caption)));
    ShowNotReady(caption);
}

// An empty command ends in the not-ready notice. The target is taken before the command runs and
// the same one goes to Apply, whatever the command did to the register.
void TFm_SysProj::RunCommand(const ManagerCommandPort::Command& command, const char* caption) {
    if (!command) return NotReady(caption);
    const ManagerTarget t = Target();
    Apply(command(t), t);
}

// Carries a command's outcome into the window. The slot is freed first. A code to enter then takes
// precedence over changed, since Insertnode rebuilds the tree anyway; an outcome with neither
// leaves the tree alone.
void TFm_SysProj::Apply(const ManagerOutcome& o, const ManagerTarget& t) {
    if (o.release && slots_.Set_InfoProj({}, t.code, 'D')) Set_ProjBbt();
    if (!o.enterCode.empty()) {
        Insertnode(CurrentNode(), o.enterCode);
    } else if (o.changed) {
        // A project that left the tree hands the cursor to its category, where
        // the next command (a restore from the trash) may run.
        RebuildKeeping(t.code.empty() ? t.category : t.code, t.category);
    }
}

// ---- commands ----

void TFm_SysProj::C_Pmi_AddClick() {
    const int cur = CurrentNode();
    if (cur < 0) return;
    // A copy and not a reference, since the tree is rebuilt further down while n is still used.
    const TreeNode n = tree_.Node(cur);
    if (n.level != LevelProject && IsBlank(n.name)) {
        ShowMessage(MsgKind::Warning, "현재 분류항목을 입력하십시요.");
        return;
    }
    // Below the root or a major category the new node is a category: it is made with a provisional
    // name, found again and opened for renaming at once.
    if (n.level <= LevelMajor) {
        SaveNodeINI();
        const std::string name = tree_.AddCategory(cur);
        if (name.empty()) { // a failure is said by the change
            RefreshT_TrvProj();
            return;
        }
        RefreshT_TrvProj();
        // cur comes from before the rebuild, so this counts on the parent keeping its index when a
        // child is added. Opening the parent brings the new row into view for the edit.
        items_[size_t(cur)]->setExpanded(true);
        if (!SetCurPosB(name, 10, n.name)) return;
        SetHangulInput(1); // category names are mostly Korean
        C_Trv_Proj->editItem(C_Trv_Proj->currentItem(), 0);
        return;
    }
    TFM_ProjectAdd dlg(this);
    // The new project goes into the minor category itself or, when a project is chosen, beside it
    // in the same category.
    const std::string category = n.level == LevelMinor ? n.name : n.parent;
    const std::string sel = n.level == LevelProject ? n.name : std::string();
    // SetProjMode comes first and may refuse, in which case the dialog is not shown. Prepare then
    // follows before exec, in this order for all three modes.
    if (!dlg.Logic().SetProjMode("INSERT", category, sel)) return;
    dlg.Prepare();
    dlg.exec();
    if (dlg.Logic().ProjAddDone) Insertnode(cur, dlg.Logic().ProjAddCode);
    RefreshSysTree();
}

void TFm_SysProj::C_Pmi_ModClick() {
    const int cur = CurrentNode();
    if (cur < 0) {
        ShowMessage(MsgKind::Warning, "프로젝트를 선택해 주십시요.");
        return;
    }
    const TreeNode n = tree_.Node(cur);
    if (n.level == LevelRoot) {
        ShowMessage(MsgKind::Warning, "전체\\항목은 수정할 수 없습니다.");
        return;
    }
    if (n.level != LevelProject) {
        SetHangulInput(1);
        // The edit ends in C_Trv_ProjEdited, which does the renaming; nothing more is done here.
        C_Trv_Proj->editItem(items_[size_t(cur)], 0);
        return;
    }
    TFM_ProjectAdd dlg(this);
    if (!dlg.Logic().SetProjMode("MODIFY", n.parent, n.name)) return;
    dlg.Prepare();
    dlg.exec();
    if (!dlg.Logic().ProjAddDone) return;
    RefreshSysTree();
    const std::string newCode = Trim(dlg.Logic().ProjAddNewCode);
    // A new code touches the slots and the tree: a slot that holds the project takes the new code,
    // and the cursor follows it. With the same code the tree stays as it is.
    if (newCode != Trim(n.name)) {
        if (slots_.Rename(n.name, newCode)) Set_ProjBbt();
        RebuildKeeping(newCode);
    }
    // Needed even when the code is unchanged, because the dialog may have altered the other fields
    // on show.
    InFoRefresh();
}

// Has three ways: a category without children is taken out of the tree, a project whose folder is
// missing or that is not in the register loses only its rows, and any other project is deleted by
// the port's command. The root and a node with children are refused beforehand.
void TFm_SysProj::C_Pmi_DelClick() {
    const int cur = CurrentNode();
    if (cur < 0) return;
    const TreeNode n = tree_.Node(cur);
    if (n.level == LevelRoot) {
        ShowMessage(MsgKind::Error, "\"전체\\\" 항목은 삭제할 수 없습니다.");
        return;
    }
    if (!n.children.empty()) {
        ShowMessage(MsgKind::Warning, "하위 항목을 먼저 삭제해 주십시요.");
        return;
    }
    if (n.level != LevelProject) {
        SaveNodeINI();
        tree_.DeleteCategory(cur); // a failure is said by the change
        RefreshT_TrvProj();
        // The cursor goes to the parent, or to node 0 when that is not found.
        SetCurPos(std::max(0, tree_.FindByName(n.parent)));
        return;
    }
    const int state = ProjectStateOfCode(SysProjTable, n.name);
    if (state == DirMissing || state == DirNotInRegister) {
        // The tree entry and the register row go together.
        if (!DropProjectRows(n.name)) { // said, naming the file
            // The tree is rebuilt after a failure too, so that it shows what the tables now hold.
            RebuildKeeping(n.parent);
            return;
        }
        if (slots_.Set_InfoProj({}, n.name, 'D')) Set_ProjBbt();
        RebuildKeeping(n.parent);
        return;
    }
    const ManagerCommandPort::Command& del = CurrentManagerCommandPort().deleteProject;
    // Checked before the slot is closed, so a project is not taken out of its slot for a deletion
    // that cannot run.
    if (!del) return NotReady("프로젝트 삭제");
    // A project that holds a slot is closed, with a word, before it goes;
    // when it stays after all it gets its slot back.
    const int slot = slots_.CloseForDeletion(n.name);
    // A negative result stops the deletion, 0 means the project held no slot, and a positive
    // number is the slot it held.
    if (slot < 0) return;
    if (slot > 0) Set_ProjBbt();
    const ManagerTarget t = Target();
    const ManagerOutcome o = del(t);
    // If the project was in slot 3 and the command returns without release, it goes back into slot
    // 3. This is done before Apply, which rebuilds the tree.
    if (slot > 0 && !o.release && slots_.PutBack(n.name, slot)) Set_ProjBbt();
    Apply(o, t);
}

void TFm_SysProj::C_Pmi_CopyClick() {
    const int cur = CurrentNode();
    if (cur < 0 || tree_.Node(cur).level != LevelProject) {
        ShowMessage(MsgKind::Warning, "복사할 프로젝트를 먼저 선택하십시요.");
        return;
    }
    const TreeNode n = tree_.Node(cur);
    TFM_ProjectAdd dlg(this);
    if (!dlg.Logic().SetProjMode("COPY", n.parent, n.name)) return;
    dlg.Prepare();
    dlg.exec();
    // A copy enters ProjAddNewCode, where registering enters ProjAddCode: n.name was given to the
    // dialog as the source.
    if (dlg.Logic().ProjAddDone) Insertnode(cur, dlg.Logic().ProjAddNewCode);
}

void TFm_SysProj::C_Pmi_PrjSelectClick() {
    const int cur = CurrentNode();
    if (cur < 0 || tree_.Node(cur).level != LevelProject) return;
    if (slots_.Select(tree_.Node(cur).name)) Set_ProjBbt();
}

void TFm_SysProj::C_Pmi_PrjHaeClick() {
    const int cur = CurrentNode();
    if (cur < 0 || tree_.Node(cur).level != LevelProject) return;
    if (slots_.Set_InfoProj({}, tree_.Node(cur).name, 'D')) Set_ProjBbt();
    std::error_code ec;
    // Leaves the working directory at the program's own folder after a release, so the process
    // does not stay inside a project folder. A failure goes into ec and is passed over.
    fs::current_path(ProgramDir(), ec);
}

void TFm_SysProj::C_Pmi_DirViewClick() {
    const int cur = CurrentNode();
    if (cur < 0 || tree_.Node(cur).level != LevelProject) return;
    DirViewOn = !DirViewOn;
    // A checkable action flips its mark by itself when triggered. Setting it from DirViewOn makes
    // the flag the one that counts.
    actions["C_Pmi_DirViewClick"]->setChecked(DirViewOn);
    C_Pnl_Dir->setVisible(DirViewOn);
    if (DirViewOn) SetOfDir(info_.folder);
    C_Trv_Proj->setFocus();
}

void TFm_SysProj::C_Mit_FindClick() {
    const int cur = CurrentNode();
    if (cur < 0) return;
    TFM_SmallFind find(this);
    find.setProperty("helpContext", 20400);
    // The flag is global and may still be set from an earlier search. Without this reset a
    // cancelled dialog would search for the old word again.
    SmallFindDone = false;
    find.exec();
    if (!SmallFindDone) return;
    // The search starts behind the current node, so asking again for the same word goes on to the
    // next match. When there is none the cursor stays put.
    const int found = tree_.FindAfter(cur, SmallFindWord);
    if (found >= 0)
        SetCurPos(found);
    else
        ShowMessage(MsgKind::Information, "현재위치 이후에는 없습니다.");
}

// Puts the tree in order again with the register at hand. At least one minor category must exist,
// because projects without a place are collected in one.
void TFm_SysProj::Tree1Click() {
    if (tree_.FirstMinor() < 0) {
        ShowMessage(MsgKind::Error, "소분류가 없습니다.\n\n미분류된 프로젝트를 등록할려면 최소한 "
                                    "하나의 소분류는\n\n있어야 합니다.");
        return;
    }
    // The gauge runs over the number of register rows, and 0 when the table is closed.
    const int rows = SysProjTable.Active() ? int(SysProjTable.Data().Count()) : 0;
    ProgressStart(rows, "Tree 구조를 재정리하고 있습니다.");
    tree_.Reorganise(SysProjTable, [] { ProgressStep(1); }); // a failure is said by the change
    ProgressEnd();
    RefreshSysTree();
    // Asked again after the reorganising, and kept by name because the index may differ after the
    // rebuild.
    const int collect = tree_.FirstMinor();
    const std::string name = collect >= 0 ? tree_.Node(collect).name : std::string();
    SaveNodeINI();
    RefreshT_TrvProj();
    // The level is part of the search, so a major category or project of the same name is not
    // taken for it.
    const int at = tree_.FindByName(name, LevelMinor);
    if (at >= 0) {
        items_[size_t(at)]->setExpanded(true);
        SetCurPos(at);
    }
}

// Opens a project: its code goes into slot 1 and the window closes, which hands the slots back in
// closeEvent. A category is ignored here and only opens or shuts as the tree widget does by
// itself.
void TFm_SysProj::NodeDoubleClicked(int node) {
    if (node < 0 || tree_.Node(node).level != LevelProject) return;
    slots_.MakeFirst(tree_.Node(node).name);
    Set_ProjBbt();
    close();
}

void TFm_SysProj::DropOnNode(int dragged, int target) {
    if (dragged < 0 || target < 0) return;
    // The name is copied because the node indexes change with the rebuild; afterwards the moved
    // node is found by it.
    const std::string name = tree_.Node(dragged).name;
    if (IsBlank(tree_.Node(target).name)) return;
    SaveNodeINI();
    tree_.Move(dragged, target); // a failure is said by the change
    RefreshSysTree();
    RefreshT_TrvProj();
    const int at = tree_.FindByName(name);
    SetCurPos(at >= 0 ? at : 0);
}

// Takes either a tree node or another slot. The caller gives -1 or 0 for the source that does not
// apply, and slot must be from 1 to ProjSlotCount. A node counts only if it is a project.
void TFm_SysProj::DropOnSlot(int slot, int draggedNode, int draggedSlot) {
    const std::string& target = slots_.ManagerSlotCodes[size_t(slot - 1)];
    bool changed = false;
    if (draggedNode >= 0 && tree_.Node(draggedNode).level == LevelProject)
        changed = slots_.Set_InfoProj(target, tree_.Node(draggedNode).name, 'I');
    else if (draggedSlot > 0 && !IsBlank(target))
        changed = slots_.MoveProj(slots_.ManagerSlotCodes[size_t(draggedSlot - 1)], target);
    if (changed) Set_ProjBbt();
}

void TFm_SysProj::ReleaseSlotButton(int slot) {
    // The number may come from drag data, where text that is not a number reads as 0; that and
    // anything past the last slot is ignored.
    if (slot < 1 || slot > ProjSlotCount) return;
    if (slots_.Set_InfoProj({}, slots_.ManagerSlotCodes[size_t(slot - 1)], 'D')) Set_ProjBbt();
}

// Answers whether a caption may be edited and stores the answer in RenameAllowed, so a refusal
// also withdraws an earlier permission. The old name is noted here for the case that the new one
// is not accepted.
bool TFm_SysProj::C_Trv_ProjEditing(int node) {
    RenameAllowed = node >= 0 && size_t(node) < items_.size() &&
                    (tree_.Node(node).level == LevelMajor || tree_.Node(node).level == LevelMinor);
    if (RenameAllowed) EditOldName = tree_.Node(node).name;
    return RenameAllowed;
}

// Runs on every item change outside a rebuild, not just on renames. Only with RenameAllowed set is
// the text taken as a new name and given to ChangeCode; otherwise the caption is put back.
void TFm_SysProj::C_Trv_ProjEdited(QTreeWidgetItem* item) {
    bool accepted = false;
    const std::string text = Cp949FromQString(item->text(0));
    if (RenameAllowed) {
        const int node = item->data(0, Qt::UserRole).toInt();
        const auto result = tree_.ChangeCode(node, text);
        const std::string message = TProjectTree::RenameMessage(result);
        if (!message.empty())
            ShowMessage(result == TProjectTree::RenameResult::Missing ? MsgKind::Error
                                                                      : MsgKind::Warning,
                        message);
        accepted = result == TProjectTree::RenameResult::Accepted;
        if (result == TProjectTree::RenameResult::Duplicate) RenameAllowed = false;
        if (accepted) {
            // The table is reopened before the rebuild that ChangeData queues, so that the tree is
            // read from the renamed rows.
            RefreshSysTree();
            ChangeData(TrimRight(text));
            return;
        }
    }
    // Without an allowed edit the caption returns to its old text.
    const std::string keep = EditOldName;
    // Queued because the rebuild deletes the very item whose change signal is still being handled.
    QMetaObject::invokeMethod(
        this, [this, keep] { RebuildKeeping(keep); }, Qt::QueuedConnection);
}

void TFm_SysProj::ChangeData(const std::string& newName) {
    // Out of the item's own change signal: the items are made again.
    QMetaObject::invokeMethod(
        this,
        [this, newName] {
            const int node = CurrentNode();
            // Opened before RebuildKeeping, which saves the expansion first and restores it on the
            // new items.
            if (node >= 0 && size_t(node) < items_.size()) items_[size_t(node)]->setExpanded(true);
            RebuildKeeping(newName);
        },
        Qt::QueuedConnection);
}

bool TFm_SysProj::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    // A button that is not in the strip gives the end of the array, hence a number past the last
    // slot, and fails the range test below. Any other object gives 0.
    const int slot =
        button
            ? int(std::find(C_Btn_Proj.begin(), C_Btn_Proj.end(), button) - C_Btn_Proj.begin()) + 1
            : 0;
    if (slot >= 1 && slot <= ProjSlotCount) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            // A drag starts only with the left button held, a filled slot and enough distance.
            // With a drag distance of 10, a press at (5,5) and a move to (9,8) make 4 + 3 = 7,
            // which is still a click.
            if (!(m->buttons() & Qt::LeftButton) ||
                (m->position().toPoint() - dragStart_).manhattanLength() <
                    QApplication::startDragDistance() ||
                IsBlank(slots_.ManagerSlotCodes[size_t(slot - 1)]))
                break;
            auto* drag = new QDrag(button);
            auto* mime = new QMimeData;
            mime->setData(kSlotMime, QByteArray::number(slot));
            drag->setMimeData(mime);
            // Blocks until the drop. Over another slot it ends in DropOnSlot, over the tree in
            // ReleaseSlotButton.
            drag->exec(Qt::MoveAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            // For a tree drag the dragged node is taken to be the current one, as in
            // TProjTreeView::dropEvent. Drags from elsewhere change nothing.
            if (d->mimeData()->hasFormat(kSlotMime))
                DropOnSlot(slot, -1, d->mimeData()->data(kSlotMime).toInt());
            else if (d->source() == C_Trv_Proj)
                DropOnSlot(slot, CurrentNode(), 0);
            d->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == C_Stg_ProjName && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With no current row this sends -1, for which the handler finds no item and does
            // nothing. Returning true keeps Enter from reaching the dialog, where it could press a
            // default button.
            emit C_Stg_ProjName->cellDoubleClicked(C_Stg_ProjName->currentRow(), 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFm_SysProj::closeEvent(QCloseEvent* e) {
    // An open caption editor holds the window open, so the items are not saved or the slots given
    // back in the middle of a rename.
    if (C_Trv_Proj->Editing()) {
        e->ignore();
        return;
    }
    // The leaving work is done once. OpenProjectManager sends a further close event after the run,
    // and closing_ makes that one pass through without effect.
    if (!closing_) {
        closing_ = true;
        SaveNodeINI();
        // Index 1 of the splitter is the right pane; its width comes back as g.sebu in the
        // constructor.
        WriteManagerGeometry({x(), y(), height(), width(), splitter_->sizes().value(1, 0)});
        DirViewOn = false;
        ReopenTelling(SysProjTable);
        RefreshSysTree();
        // Given back last, after the view is saved and both register tables are open again.
        slots_.GiveBack();
    }
    QDialog::closeEvent(e);
}

void OpenProjectManager(QWidget* parent) {
    TFm_SysProj w(parent);
    w.exec();
    // A modal run ended by Esc (reject) closes without a close event.
    if (w.isVisible()) w.close();
    QCloseEvent e;
    // Sent directly to the window, so closeEvent runs even when it is already hidden, and before w
    // goes out of scope with its items and slots.
    QApplication::sendEvent(&w, &e);
}

} // namespace vyn
