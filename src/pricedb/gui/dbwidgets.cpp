/*
 * Builds the small widgets that the price-database windows share and converts their text between
 * CP949 and Qt. Class trees work as a pair of calls: FillClassTree stores sibling indexes in the
 * items and ClassNodeOf walks those indexes back to the class data, so the tree and its data must
 * stay in step. TTableGrid binds a grid to a table through a source it owns and rebinds after the
 * table is reopened. The two find prompts run modally and exchange their input and result through
 * global variables.
 */
#include "pricedb/gui/dbwidgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "core/gui/uihelpers.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/smallfindwin.h"
#include "platform/gui/qtext.h"

namespace vyn {

QToolButton* AddToolButton(QToolBar* bar, const QString& text) {
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // Clicked, never focused: the keyboard stays on the window's grid or
    // field, so keys typed there never press a bar button.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

// The struct starts zeroed, so unit stays null when unitButton is false. The keys named in the
// hints are text alone; the window has to handle them itself.
TCallButtons AddCallButtons(QToolBar* bar, bool unitButton) {
    TCallButtons b{};
    b.exit = AddToolButton(bar, u"닫기"_qs);
    b.exit->setToolTip(u"닫기(Alt+X)"_qs);
    b.find = AddToolButton(bar, u"찾기"_qs);
    b.find->setToolTip(u"찾기(F4)"_qs);
    b.copy = AddToolButton(bar, u"복사/갱신"_qs);
    b.copy->setToolTip(u"복사/갱신(F10)"_qs);
    if (unitButton) {
        b.unit = AddToolButton(bar, u"단위변환"_qs);
        b.unit->setToolTip(u"단위변환(F9)"_qs);
    }
    b.prev = AddToolButton(bar, u"이전대상"_qs);
    b.next = AddToolButton(bar, u"다음대상"_qs);
    return b;
}

// The stored indexes count from 0 among siblings and stay valid while root keeps the same children
// in the same order. Setting the current item emits currentItemChanged, so a connected handler
// already runs during this call and needs its class data in place.
void FillClassTree(QTreeWidget* tree, const TClassNode& root) {
    tree->clear();
    auto* top = new QTreeWidgetItem(tree, {Q(root.name)});
    for (size_t i = 0; i < root.children.size(); ++i) {
        auto* a = new QTreeWidgetItem(top, {Q(root.children[i].name)});
        a->setData(0, Qt::UserRole, int(i));
        for (size_t j = 0; j < root.children[i].children.size(); ++j)
            (new QTreeWidgetItem(a, {Q(root.children[i].children[j].name)}))
                ->setData(0, Qt::UserRole, int(j));
    }
    tree->expandItem(top);
    tree->setCurrentItem(top);
}

const TClassNode* ClassNodeOf(const TClassNode& root, const QTreeWidgetItem* item, int& level,
                              const TClassNode** parent) {
    level = 0;
    // Counts the ancestors: the top item has none and gives level 0, its child gives 1, a
    // grandchild 2. A null item also gives level 0 and so stands for the root.
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    *parent = nullptr;
    if (level == 0) return &root;
    auto at = [](const QTreeWidgetItem* i) { return size_t(i->data(0, Qt::UserRole).toInt()); };
    if (level == 1) return &root.children[at(item)];
    *parent = &root.children[at(item->parent())];
    return &(*parent)->children[at(item)];
}

// With no rows there is no current cell, so callers that use currentRow must accept -1.
void ShowClassRows(QTableWidget* list, const std::vector<TClassRow>& rows) {
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        list->setItem(r, 0, new QTableWidgetItem(Q(rows[size_t(r)].text)));
    if (!rows.empty()) list->setCurrentCell(0, 0);
}

void SelectNamedChild(QTreeWidget* tree, const TClassRow& row) {
    // A CLASS1 row carries one leading byte before the name, other kinds two. The text must be at
    // least that long, since substr throws when it starts past the end.
    const QString name = Q(Trim(row.text.substr(row.kind == "CLASS1" ? 1 : 2)));
    QTreeWidgetItem* node = tree->currentItem();
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0).trimmed() == name) {
            tree->expandItem(node);
            // The handlers of this change may replace the list that row came from, so row is not
            // read after it.
            tree->setCurrentItem(node->child(i));
            return;
        }
}

// A tool bar governs its widgets through their actions, and hiding the button directly does not
// hold there. Without a tool bar as parent the button is switched itself.
void SetToolVisible(QToolButton* button, bool visible) {
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (!bar) return button->setVisible(visible);
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == button) a->setVisible(visible);
}

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
std::string S(const QString& text) {
    return Cp949FromQString(text);
}

QLabel* SunkenPanel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

QWidget* ChooseStrip(QDialog* dialog, QPushButton*& ok) {
    auto* strip = new QWidget(dialog);
    ok = new QPushButton(u"선택"_qs, strip);
    auto* cancel = new QPushButton(u"취소"_qs, strip);
    auto* row = new QHBoxLayout(strip);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return strip;
}

QWidget* UpdateStrip(QWidget* parent, QLabel*& des, QLabel*& status) {
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(u"갱신대상"_qs, strip));
    des = SunkenPanel(strip);
    status = SunkenPanel(strip);
    status->setStyleSheet(u"color: red; font-weight: bold;"_qs);
    status->setMinimumWidth(50);
    row->addWidget(des, 1);
    row->addWidget(status);
    return strip;
}

QTableWidget* ListGrid(QWidget* parent, const QStringList& titles) {
    auto* g = new QTableWidget(0, titles.size(), parent);
    g->setHorizontalHeaderLabels(titles);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(TextRowHeight(g->font()));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// Connects to the selection model the grid has at this moment; with the grid as context, the
// connection ends with it.
void OnRowChanged(TVQ_DBGrid* grid, std::function<void()> changed) {
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     [changed = std::move(changed)] { changed(); });
}

void AddPopup(const std::vector<QWidget*>& on, const std::vector<TPopupItem>& items) {
    for (QWidget* w : on) {
        auto* menu = new QMenu(w);
        for (const TPopupItem& item : items) {
            if (item.text.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(item.text, item.action);
            if (!item.keys.isEmpty()) a->setShortcut(QKeySequence(item.keys));
            // Each widget gets its own action for the same key. Limiting it to the focused widget
            // keeps those actions from becoming ambiguous within one window.
            a->setShortcutContext(Qt::WidgetShortcut);
            w->addAction(a); // the shortcut works while the widget has the focus
        }
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                         [w, menu](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
    }
}

// Cell editors are descendants of the view, so focus on the view itself does not count as editing.
bool CellEditing(const QWidget* view) {
    QWidget* f = QApplication::focusWidget();
    return f && f != view && view->isAncestorOf(f);
}

TTableGrid::TTableGrid(QWidget* parent, TVynTable& table, const std::vector<TListColumn>& columns,
                       bool editable)
    : grid_(new TVQ_DBGrid(parent)), table_(table), columns_(columns) {
    grid_->SetOptions(editable ? DefaultDBGridOptions : ListDBGridOptions);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Rebind();
}

void TTableGrid::Rebind() {
    // The old source lives until this function returns, so the grid is moved to the new source, or
    // to none, before the one it was using is destroyed.
    std::unique_ptr<TVynTableSource> old = std::move(source_);
    if (!table_.Active()) {
        grid_->SetDataSource(nullptr);
        return;
    }
    source_ = std::make_unique<TVynTableSource>(table_);
    grid_->SetDataSource(source_.get());
    std::vector<TVqDBColumn> cols;
    for (const TListColumn& c : columns_) {
        int field = table_.Data().FieldIndex(c.field);
        // Fields the table lacks are left out, so a grid column's number can differ from its place
        // in columns_. SetTitleColor therefore searches by field index.
        if (field < 0) continue;
        TVqDBColumn col{field, c.title, c.width > 0 ? c.width : 80, c.readOnly};
        col.Decimals = c.decimals;
        cols.push_back(col);
    }
    grid_->SetColumns(cols);
}

void TTableGrid::SetTitleColor(const std::string& field, const QColor& color) {
    if (!table_.Active()) return;
    const int index = table_.Data().FieldIndex(field);
    const std::vector<TVqDBColumn>& cols = grid_->Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (index >= 0 && cols[i].Field == index) grid_->Model().SetTitleColor(int(i), color);
}

// The source is refreshed first, so that the grid reloads from current rows.
void TTableGrid::Reload() {
    if (source_) source_->Refresh();
    grid_->Reload();
}

std::function<bool(QWidget*, const std::string&, TProjInfo*, std::vector<std::string>&)>
    RunFindDialog = [](QWidget* parent, const std::string& kind, TProjInfo* project,
                       std::vector<std::string>& keys) {
        TFm_Find f(parent);
        if (!f.InitFind(kind, project)) return false;
        // The dialog reaches the caller's list through this global pointer. The previous value is
        // put back after the modal run, so keys is not pointed to once the call ends and an
        // enclosing search keeps its own list.
        std::vector<std::string>* before = FindKeyList;
        FindKeyList = &keys;
        f.exec();
        FindKeyList = before;
        return true;
    };

std::optional<std::string> AskFindWord(QWidget* parent, const std::string& initial) {
    // The global word carries the initial text in and the answer out; SmallFindDone separates an
    // answer from a closed prompt.
    SmallFindWord = initial;
    TFM_SmallFind prompt(parent);
    prompt.exec();
    if (!SmallFindDone) return std::nullopt;
    return SmallFindWord;
}

} // namespace vyn
