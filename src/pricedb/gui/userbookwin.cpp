/*
 * Lets users keep their own named price books beside the supplied material and labour prices, and
 * edit the figures in them. A book is one record in a register table plus a set of columns in a
 * price table, tied together by the book's column suffix. The material dialog goes from class tree
 * to class list to materials to the price grid of the chosen material. Its methods share the
 * cursors of global tables, so a seek in one decides which record a later write reaches. The
 * labour dialog instead shows its price table directly, with one column per book. Both reload
 * their books after a register dialog closes.
 */
#include "pricedb/gui/userbookwin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/rowcommit.h"
#include "panellayer/smallfind.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/supplierwin.h"
#include "pricedb/mpsprice.h"
#include "xbase/value.h"

namespace vyn {

namespace {

// Makes a search key as wide as the index key, since SeekExact is given full-width keys here.
// "A12" padded to 12 gets nine blanks; a longer string would be cut to n.
std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// The callers that use this hold it back while a cell is being edited, so that Escape can end the
// edit without closing the dialog.
bool CloseKey(QKeyEvent* e) {
    return (e->key() == Qt::Key_X && (e->modifiers() & Qt::AltModifier)) ||
           e->key() == Qt::Key_Escape;
}

// "yyyy-mm-dd" of a stored date; "" for none.
QString DateText(xbase::Date d) {
    if (d == 0) return {};
    int y = 0, m = 0, day = 0;
    xbase::YmdFromDate(d, y, m, day);
    return QString::asprintf("%04d-%02d-%02d", y, m, day);
}

// The survey date is typed in a mask "9999-99-99"; Enter on a date that is
// no date warns and keeps the edit open.
class SurveyDateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Only column 4, the survey date, gets the mask; the other columns keep the stock editor.
        if (index.column() != 4) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = new QLineEdit(parent);
        // The object name is how eventFilter tells this editor from the stock ones, so both places
        // must use the same string.
        edit->setObjectName(u"C_Met_Date"_qs);
        edit->setInputMask(u"9999-99-99"_qs);
        return edit;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (edit && edit->objectName() == u"C_Met_Date"_qs && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // With nothing typed the mask still yields its dashes. Removing them leaves an
                // empty string, which is let through so that a date can be cleared.
                std::string digits = Trim(ReplaceAll(S(edit->text()), "-", ""));
                if (!digits.empty() && xbase::DateFromDToS(digits) == 0) {
                    ShowMessage(MsgKind::Warning, "조사일자가 잘못되었습니다!");
                    // Returning true swallows the key, so the base delegate never sees it and does
                    // not commit and close the editor. Leaving the cell without Enter does not
                    // pass this test, which is why CellEdited checks the date again.
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

// ---- the book registers ----

TFM_BookRegister::TFM_BookRegister(QWidget* parent, TVynTable& books, TVynTable& prices,
                                   bool material)
    : QDialog(parent), books_(books), prices_(prices), material_(material) {
    // Both tables are held by reference and belong to the caller, so they must outlive the dialog.
    // The material flag picks the title and a column width here, and is handed on when a book is
    // deleted.
    setWindowTitle(material ? u"사용자 자재DB 항목"_qs : u"사용자 노임DB 항목"_qs);
    EnsureTableOpen(books_);
    EnsureTableOpen(prices_);
    books_.SetOrder(1);
    auto* bar = new QToolBar(this);
    C_Sbt_Close = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"추가(F6)"_qs);
    C_Sbt_Mod = AddToolButton(bar, u"수정(F7)"_qs);
    C_Sbt_Del = AddToolButton(bar, u"삭제(Ctrl+D)"_qs);
    Grid = std::make_unique<TTableGrid>(this, books_,
                                        std::vector<TListColumn>{
                                            {"F_DBNAME", u"항목명"_qs, 110},
                                            {"F_DBDES", u"설명"_qs, material ? 196 : 192},
                                        },
                                        true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(Grid->Grid());
    resize(380, 300);
    // Closing accepts the dialog, but the result carries no meaning: edits go to the tables as
    // they are made, and the callers reload whatever exec() returns.
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::accept);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFM_BookRegister::C_Sbt_AddClick);
    connect(C_Sbt_Mod, &QToolButton::clicked, this, &TFM_BookRegister::C_Sbt_ModClick);
    connect(C_Sbt_Del, &QToolButton::clicked, this, &TFM_BookRegister::C_Sbt_DelClick);
}

TFM_BookRegister::~TFM_BookRegister() {
    // The register table lives on after the dialog, so its cursor is put back on the first record
    // and not left on the last row visited.
    books_.GoTop();
}

void TFM_BookRegister::C_Sbt_AddClick() {
    const bool added = AddUserBook(books_);
    if (added) Grid->Reload();
    TVQ_DBGrid* grid = Grid->Grid();
    grid->SyncToSource();
    // The new book's name is typed first, whichever column was current.
    if (added && grid->currentIndex().isValid())
        grid->setCurrentIndex(grid->currentIndex().siblingAtColumn(0));
}

void TFM_BookRegister::C_Sbt_ModClick() {
    QModelIndex i = Grid->Grid()->currentIndex();
    if (i.isValid()) Grid->Grid()->edit(i);
}

void TFM_BookRegister::C_Sbt_DelClick() {
    if (books_.Data().Count() == 0) {
        ShowMessage(MsgKind::Warning, "삭제할 데이타가 없습니다.");
        return;
    }
    // No is the preset button, and any answer other than Yes leaves the book untouched.
    if (Ask(MsgKind::Warning, "기존에 작성되었던 사용자 DB는 삭제됩니다.\n\n삭제하시겠습니까?",
            MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes)
        return;
    // No book is named in the call, so the current record of books_ decides which one goes. The
    // price table is passed too because a book's figures are kept in its columns.
    DeleteUserBook(books_, prices_, material_);
    Grid->Reload();
}

void TFM_BookRegister::keyPressEvent(QKeyEvent* e) {
    bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Insert, Delete, Ctrl+D and the closing keys are ignored while a cell is open, because they
    // would otherwise act on the book or the dialog during typing. F6 and F7 are not held back.
    bool editing = CellEditing(Grid->Grid());
    if (CloseKey(e) && !editing)
        accept();
    else if (e->key() == Qt::Key_F6 ||
             (InsertAddsRow(*e) && !editing))
        C_Sbt_AddClick();
    else if (e->key() == Qt::Key_F7)
        C_Sbt_ModClick();
    else if (!editing && (e->key() == Qt::Key_Delete || (ctrl && e->key() == Qt::Key_D)))
        C_Sbt_DelClick();
    else
        QDialog::keyPressEvent(e);
}

// ---- TFM_MDbUser ----

TFM_MDbUser::TFM_MDbUser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"사용자 자재DB 편집"_qs);
    auto* bar = new QToolBar(this);
    C_Sbt_Exit = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"사용자 단가 등록(Ins)"_qs);
    C_Sbt_Find = AddToolButton(bar, u"찾기(F4)"_qs);
    SpeedButton1 = AddToolButton(bar, u"사용자 자재DB 항목"_qs);
    C_Pnl_Path = SunkenPanel(this);
    auto* nav = new QToolBar(this);
    C_Sbt_Left = AddToolButton(nav, u"이전분류(Left)"_qs);
    C_Sbt_Right = AddToolButton(nav, u"다음분류(Right)"_qs);

    // Page 0 holds the class tree and list, page 1 the materials and their user prices. Other
    // methods switch by these numbers, so the order of the two addWidget calls matters.
    Pages = new QStackedWidget(this);
    auto* classPage = new QWidget(Pages);
    C_Trv_Class = new QTreeWidget(classPage);
    C_Trv_Class->setHeaderLabel(u"자재DB 분류"_qs);
    C_Sgd_Class = new QListWidget(classPage);
    auto* classLayout = new QHBoxLayout(classPage);
    classLayout->setContentsMargins(0, 0, 0, 0);
    classLayout->addWidget(C_Trv_Class, 2);
    auto* listBox = new QVBoxLayout;
    auto* listTitle = new QLabel(u"            분   류   "_qs, classPage);
    listTitle->setFrameShape(QFrame::Panel);
    listBox->addWidget(listTitle);
    listBox->addWidget(C_Sgd_Class);
    classLayout->addLayout(listBox, 3);
    Pages->addWidget(classPage);

    auto* costPage = new QWidget(Pages);
    // The grid is bound to cost_ before that table is open; InitUserMaterialDb opens it and then
    // calls Rebind.
    C_Dbg_Cost = std::make_unique<TTableGrid>(costPage, cost_,
                                              std::vector<TListColumn>{
                                                  {"F_CODE", u"코드"_qs, 90},
                                                  {"F_DES", u"명칭"_qs, 322},
                                                  {"F_SIZE", u"규격"_qs, 168},
                                              },
                                              false);
    C_Pnl_User = new QLabel(costPage);
    C_Sgd_User = new QTableWidget(costPage);
    C_Sgd_User->setColumnCount(6);
    C_Sgd_User->setHorizontalHeaderLabels(
        {u"사용자DB명"_qs, u"업체명"_qs, u"단위"_qs, u"단가"_qs, u"조사일자"_qs, QString()});
    // Column 5 carries the book's column suffix for each row. It is hidden from the user but read
    // when a supplier is chosen.
    C_Sgd_User->setColumnHidden(5, true);
    // A view does not take ownership of its delegate, so the grid is made its parent to have it
    // deleted along with the grid.
    C_Sgd_User->setItemDelegate(new SurveyDateDelegate(C_Sgd_User));
    C_Sgd_User->verticalHeader()->setDefaultSectionSize(18);
    C_Sgd_User->verticalHeader()->hide();
    const int widths[] = {100, 140, 50, 100, 120};
    for (int i = 0; i < 5; ++i)
        C_Sgd_User->setColumnWidth(i, widths[i]);
    auto* costLayout = new QVBoxLayout(costPage);
    costLayout->setContentsMargins(0, 0, 0, 0);
    costLayout->addWidget(C_Dbg_Cost->Grid(), 3);
    costLayout->addWidget(C_Pnl_User);
    costLayout->addWidget(C_Sgd_User, 2);
    Pages->addWidget(costPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(C_Pnl_Path);
    layout->addWidget(nav);
    layout->addWidget(Pages);
    resize(760, 520);

    connect(C_Sbt_Exit, &QToolButton::clicked, this, &QDialog::accept);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFM_MDbUser::RegisterUserPrice);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFM_MDbUser::Search);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFM_MDbUser::EditBooks);
    connect(C_Sbt_Left, &QToolButton::clicked, this, &TFM_MDbUser::BackToClasses);
    connect(C_Sbt_Right, &QToolButton::clicked, this,
            [this] { OpenListRow(C_Sgd_Class->currentRow()); });
    // Moving the tree's current node is what refills the class list. OpenListRow and the Left key
    // rely on this and only move the node.
    connect(C_Trv_Class, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { ShowClass(node); });
    connect(C_Sgd_Class, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenListRow(C_Sgd_Class->row(item)); });
    // A click on the row that is already current raises no row change, so mouse presses are
    // handled as well as the signal below.
    C_Dbg_Cost->Grid()->OnMouseDown = [this](TVQ_DBGrid*, Qt::MouseButton, Qt::KeyboardModifiers,
                                             int, int) { MaterialChanged(); };
    connect(C_Dbg_Cost->Grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { MaterialChanged(); });
    connect(C_Sgd_User, &QTableWidget::cellChanged, this, &TFM_MDbUser::CellEdited);
    connect(C_Sgd_User, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Only the supplier column reacts, and only with a material chosen, since the supplier
        // list is looked up by the material's code.
        if (column != 1 || currentCode_.empty()) return;
        if (auto code = ChooseRelatedSupplier(this, currentCode_)) {
            QTableWidgetItem* col = C_Sgd_User->item(row, 5);
            if (!col || !MdbUserTable.Active()) return;
            // The code goes into the book's own supplier field of the current price record, which
            // FillUserGrid found by its seek. The grid is then refilled to show the name.
            CommitRowOrTell(MdbUserTable,
                            MdbUserTable.Data().PutString("F_CO" + S(col->text()), *code));
            FillUserGrid();
        }
    });
}

TFM_MDbUser::~TFM_MDbUser() = default;

// Must succeed before the dialog is run. It returns false, after a message, when no price database
// is set up or its cost table cannot be opened.
bool TFM_MDbUser::InitUserMaterialDb() {
    // Each table that opens is put in its first order, which the later exact seeks depend on.
    for (TVynTable* t : {&CmpyInfoTable, &MpsCdmkTable, &MpsClasTable, &MdbUserTable,
                         &MdbUInfoTable, &MpsInfoTable})
        if (EnsureTableOpen(*t)) t->SetOrder(1);
    tree_ = ReadMpsClassTree(MpsClasTable);
    C_Trv_Class->clear();
    auto* root = new QTreeWidgetItem(C_Trv_Class, {u"전체"_qs});
    for (size_t i = 0; i < tree_.size(); ++i) {
        auto* top = new QTreeWidgetItem(root, {Q(tree_[i].des)});
        top->setData(0, Qt::UserRole, int(i));
        for (size_t j = 0; j < tree_[i].children.size(); ++j) {
            auto* child = new QTreeWidgetItem(top, {Q(tree_[i].children[j].des)});
            // One integer holds both positions: parent 2, child 5 gives 1002005. ShowClass takes
            // off 1000000 and splits 2005 into 2 and 5. Values under 1000000 mean a top class, and
            // a parent may have at most 1000 children before the numbers run into the next parent.
            child->setData(0, Qt::UserRole, int(i * 1000 + j + 1000000));
        }
    }
    root->setExpanded(true);
    // Selecting the root fires ShowClass, which fills the list for the first time; tree_ must be
    // complete by then.
    C_Trv_Class->setCurrentItem(root);
    Pages->setCurrentIndex(0);
    if (!MpsInfoTable.Active() || MpsInfoTable.Data().Count() == 0) {
        ShowMessage(MsgKind::Warning, "설정된 DB가 없습니다.");
        return false;
    }
    // The current record names the database to use, so the cursor is moved only when it stands
    // past the end.
    if (MpsInfoTable.Eof()) MpsInfoTable.GoTop();
    std::string loc = Trim(MpsInfoTable.Data().GetString("F_LOC"));
    PathResult folder = ResolveStoredPath(loc);
    // OpenTable runs only if the stored folder could be resolved. The message therefore adds the
    // table's own fault line only in that case, as otherwise no open was tried.
    if (!folder || !cost_.OpenTable(folder.path.string(), "MPSCOST.DBF", "CDX")) {
        ShowMessage(MsgKind::Error,
                    "DB 설정이 잘못되었거나 " + loc + "\\MPSCOST.DBF를 찾을 수 없습니다." +
                        (folder ? OpenFaultLine(cost_) : std::string()));
        return false;
    }
    cost_.SetOrder(1);
    C_Dbg_Cost->Rebind();
    LoadBooks();
    return true;
}

void TFM_MDbUser::LoadBooks() {
    books_ = LoadUserBooks(MdbUInfoTable, true);
    FillUserGrid();
}

// Rebuilds rows_ and the visible list together, one entry each in the same order, so that a list
// row number can be used as an index into rows_.
void TFM_MDbUser::ShowClass(QTreeWidgetItem* node) {
    rows_.clear();
    C_Sgd_Class->clear();
    if (!node) return;
    QVariant v = node->data(0, Qt::UserRole);
    std::string path = "전체";
    // The root is the only node without data, so a missing value means the list of top classes.
    if (!v.isValid()) {
        for (size_t i = 0; i < tree_.size(); ++i) {
            rows_.push_back({"CLASS1", int(i), tree_[i].code});
            C_Sgd_Class->addItem(Q("." + tree_[i].des));
        }
    } else if (v.toInt() < 1000000) {
        const TMpsClass& top = tree_[size_t(v.toInt())];
        path += "=>" + top.des;
        for (size_t j = 0; j < top.children.size(); ++j) {
            rows_.push_back({"CLASS2", int(j), top.children[j].code});
            C_Sgd_Class->addItem(Q(".." + top.children[j].des));
        }
    } else {
        // Undoes the packing done in InitUserMaterialDb: 1002005 becomes 2005, then parent 2 and
        // child 5.
        int n = v.toInt() - 1000000;
        const TMpsClass& top = tree_[size_t(n / 1000)];
        const TMpsClass& second = top.children[size_t(n % 1000)];
        path += "=>" + top.des + "=>" + second.des;
        for (const TMpsClassName& name : ReadClassNames(MpsCdmkTable, second)) {
            rows_.push_back({"CDMK", -1, name.code});
            C_Sgd_Class->addItem(Q("..." + name.des));
        }
    }
    // An empty class shows one blank line that has no entry in rows_; the range check in
    // OpenListRow makes it do nothing.
    if (rows_.empty()) C_Sgd_Class->addItem(QString());
    C_Pnl_Path->setText(Q(path));
    C_Sgd_Class->setCurrentRow(0);
}

void TFM_MDbUser::OpenListRow(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    const Row& r = rows_[size_t(row)];
    QTreeWidgetItem* current = C_Trv_Class->currentItem();
    if (r.kind != "CDMK") {
        // The index matches the child's position because tree and list are both built in the order
        // of tree_. Setting the current item rebuilds rows_ through ShowClass, so r no longer
        // refers to a valid entry and must not be read afterwards.
        if (current && r.index < current->childCount())
            C_Trv_Class->setCurrentItem(current->child(r.index));
        return;
    }
    ShowMaterials(r.code);
}

void TFM_MDbUser::ShowMaterials(const std::string& cdmkCode) {
    if (!cost_.Active()) return;
    std::string prefix = MaterialPrefixOfClass(cdmkCode);
    // Limits the table to codes beginning with the prefix. For a prefix of "0102" the upper bound
    // is "0102" and eight 0xFF bytes, which sorts after every code starting that way. The
    // subtraction is unsigned, so the prefix must not be longer than 12.
    cost_.Engine().SetScope(prefix, prefix + std::string(12 - prefix.size(), '\xFF'));
    cost_.GoTop();
    C_Dbg_Cost->Reload();
    Pages->setCurrentIndex(1);
    C_Dbg_Cost->Grid()->setFocus();
    // Called outright because the current row number may be the same as before although the
    // material is another, and the row signal alone cannot be relied on then.
    MaterialChanged();
}

void TFM_MDbUser::BackToClasses() {
    Pages->setCurrentIndex(0);
    C_Sgd_Class->setFocus();
}

void TFM_MDbUser::MaterialChanged() {
    // An empty code stands for no material. It stays empty when the table is closed or the class
    // has no materials, and FillUserGrid and RegisterUserPrice both test for it.
    currentCode_.clear();
    if (cost_.Active() && !cost_.Eof()) currentCode_ = Trim(cost_.Data().GetString("F_CODE"));
    FillUserGrid();
}

// Redraws the lower pane in one of three states: no books exist, the material has no price record,
// or the record is shown with one row per book.
void TFM_MDbUser::FillUserGrid() {
    // Setting items raises cellChanged just as typing does. The flag keeps CellEdited from writing
    // those values back, so every way out of this method must clear it.
    filling_ = true;
    QPalette pal = C_Pnl_User->palette();
    if (books_.empty()) {
        C_Sgd_User->hide();
        C_Sbt_Add->setEnabled(false);
        pal.setColor(QPalette::WindowText, Qt::red);
        C_Pnl_User->setPalette(pal);
        C_Pnl_User->setText(u"사용자 자재DB항목을 만드십시오!"_qs);
        filling_ = false;
        return;
    }
    // A successful seek leaves MdbUserTable on the material's record, and CellEdited and the
    // supplier choice write to that record without seeking again.
    bool found = !currentCode_.empty() && MdbUserTable.Active() &&
                 MdbUserTable.Engine().SeekExact(Pad(currentCode_, 12));
    if (!found) {
        C_Sgd_User->hide();
        // Registering is offered only for a chosen material that has no record yet; once one is
        // found the button is disabled further down.
        C_Sbt_Add->setEnabled(!currentCode_.empty());
        pal.setColor(QPalette::WindowText, Qt::black);
        C_Pnl_User->setPalette(pal);
        C_Pnl_User->setText(u"사용자 단가를 등록 하십시오."_qs);
        filling_ = false;
        return;
    }
    C_Pnl_User->clear();
    C_Sbt_Add->setEnabled(false);
    C_Sgd_User->setRowCount(int(books_.size()));
    xbase::Table& u = MdbUserTable.Data();
    for (int r = 0; r < int(books_.size()); ++r) {
        // The suffix picks the book's fields in the record: were it "03", the supplier would be in
        // F_CO03, the price in F_CS03, the unit in F_UN03 and the date in F_YM03.
        const std::string& nn = books_[size_t(r)].column;
        std::string co = Trim(u.GetString("F_CO" + nn));
        std::string supplier;
        // A supplier code that is not found leaves the name blank; the stored code itself is not
        // changed.
        if (!co.empty() && CmpyInfoTable.Active() && CmpyInfoTable.Engine().SeekExact(Pad(co, 12)))
            supplier = TrimRight(CmpyInfoTable.Data().GetString("F_CONAME"));
        double value = u.GetDouble("F_CS" + nn);
        // A book without a price for the material shows an empty cell.
        auto* price = new QTableWidgetItem(
            value == 0 ? QString() : QLocale(QLocale::English).toString(value, 'f', 0));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        C_Sgd_User->setItem(r, 0, new QTableWidgetItem(Q(books_[size_t(r)].name)));
        C_Sgd_User->setItem(r, 1, new QTableWidgetItem(Q(supplier)));
        C_Sgd_User->setItem(r, 2, new QTableWidgetItem(Q(TrimRight(u.GetString("F_UN" + nn)))));
        C_Sgd_User->setItem(r, 3, price);
        C_Sgd_User->setItem(r, 4, new QTableWidgetItem(DateText(u.GetDate("F_YM" + nn))));
        C_Sgd_User->setItem(r, 5, new QTableWidgetItem(Q(nn)));
        // The book name is changed only in the register dialog, and the supplier is picked by
        // double-click, so neither can be typed over.
        for (int c : {0, 1})
            C_Sgd_User->item(r, c)->setFlags(C_Sgd_User->item(r, c)->flags() & ~Qt::ItemIsEditable);
    }
    C_Sgd_User->show();
    filling_ = false;
}

// Writes one typed cell to the current price record and then refills the grid from the table, so a
// refused value gives way to what is really stored.
void TFM_MDbUser::CellEdited(int row, int column) {
    if (filling_ || row < 0 || row >= int(books_.size()) || !MdbUserTable.Active()) return;
    const std::string& nn = books_[size_t(row)].column;
    std::string text = Trim(S(C_Sgd_User->item(row, column)->text()));
    xbase::Table& u = MdbUserTable.Data();
    xbase::Status put = xbase::Status::Ok;
    if (column == 2) {
        put = u.PutString("F_UN" + nn, text);
    } else if (column == 3) {
        // Stored whole or refused with a message; the grid shows the table.
        StoreUserBookPrice(MdbUserTable, nn, text);
        FillUserGrid();
        return;
    } else if (column == 4) {
        std::string digits = ReplaceAll(text, "-", "");
        // "2024-03-05" becomes "20240305" before conversion. Empty text stores 0, the value for no
        // date, while other text that converts to 0 is refused.
        xbase::Date d = digits.empty() ? 0 : xbase::DateFromDToS(digits);
        if (!digits.empty() && d == 0) {
            ShowMessage(MsgKind::Warning, "조사일자가 잘못되었습니다!");
            FillUserGrid();
            return;
        }
        put = u.PutDate("F_YM" + nn, d);
    } else {
        return;
    }
    CommitRowOrTell(MdbUserTable, put);
    FillUserGrid();
}

// Insert and F6 call this even when the button is disabled, so the conditions behind the button
// are tested again here.
void TFM_MDbUser::RegisterUserPrice() {
    if (books_.empty()) {
        ShowMessage(MsgKind::Warning, "사용자 자재DB항목이 존재하지 않습니다.");
        return;
    }
    if (currentCode_.empty()) return;
    // Keeps to one price record per material; a second one could not be told apart by the seek in
    // FillUserGrid.
    if (MdbUserTable.Engine().SeekExact(Pad(currentCode_, 12))) {
        ShowMessage(MsgKind::Warning, "사용자 단가에 등록이 되어 있습니다");
        return;
    }
    xbase::Table& u = MdbUserTable.Data();
    if (const xbase::Status s = u.Append(); !xbase::Done(s)) {
        CommitRowOrTell(MdbUserTable, s); // tells the refusal
        return;
    }
    // The puts are answered at the Commit.
    xbase::Ignore(u.PutString("F_CODE", currentCode_));
    // Name and size come from the current row of cost_, the same row that currentCode_ was read
    // from.
    xbase::Ignore(u.PutString("F_DES", cost_.Data().GetString("F_DES")));
    xbase::Ignore(u.PutString("F_SIZE", cost_.Data().GetString("F_SIZE")));
    // If the commit fails the appended row is dropped, so that no partly filled record is left for
    // the material.
    if (!CommitRowOrTell(MdbUserTable)) DropFailedRow(u, true);
    FillUserGrid();
    C_Sgd_User->setFocus();
}

void TFM_MDbUser::EditBooks() {
    TFM_MDBUserAdd add(this, MdbUInfoTable, MdbUserTable, true);
    add.exec();
    // Books may have been added, renamed or deleted, so the list and the price rows are read again
    // however the dialog was closed.
    LoadBooks();
}

// Replaces the class list with the classes whose name contains the word, leaving the tree where it
// is. The rows are all of kind CDMK, so opening one leads straight to its materials.
void TFM_MDbUser::Search() {
    auto word = AskFindWord(this, SmallFindWord);
    if (!word || !MpsCdmkTable.Active()) return;
    auto filter = ContainsFilter(Trim(*word), {"F_DES"});
    rows_.clear();
    C_Sgd_Class->clear();
    if (xbase::Done(MpsCdmkTable.Engine().SetFilter(filter))) {
        for (bool ok = MpsCdmkTable.GoTop(); ok && !MpsCdmkTable.Eof(); ok = MpsCdmkTable.Skip(1)) {
            rows_.push_back({"CDMK", -1, Trim(MpsCdmkTable.Data().GetString("F_CODE"))});
            C_Sgd_Class->addItem(Q("..." + TrimRight(MpsCdmkTable.Data().GetString("F_DES"))));
        }
        // ShowClass reads its class names from this same table, so a filter left on would hide
        // names from later lists.
        MpsCdmkTable.Data().ClearFilter();
    }
    if (rows_.empty()) {
        ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.");
        // The list was already emptied for the search. The tree node has not changed and sends no
        // signal, so the list is restored by a direct call.
        ShowClass(C_Trv_Class->currentItem());
        return;
    }
    C_Pnl_Path->setText(Q("        자재 추림:  [" + Trim(*word) + "]"));
    Pages->setCurrentIndex(0);
}

void TFM_MDbUser::keyPressEvent(QKeyEvent* e) {
    bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Only Alt+X is tested here; Escape falls through to QDialog, which closes the dialog by its
    // own rule.
    if (e->key() == Qt::Key_X && (e->modifiers() & Qt::AltModifier))
        accept();
    else if (e->key() == Qt::Key_F4 || (ctrl && e->key() == Qt::Key_F))
        Search();
    else if (Pages->currentIndex() == 1 &&
             (InsertAddsRow(*e) || e->key() == Qt::Key_F6))
        RegisterUserPrice();
    else if (e->key() == Qt::Key_Left)
        Pages->currentIndex() == 1
            ? BackToClasses()
            : (void)(C_Trv_Class->currentItem() && C_Trv_Class->currentItem()->parent() &&
                     (C_Trv_Class->setCurrentItem(C_Trv_Class->currentItem()->parent()), true));
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Pages->currentIndex() == 0 ? OpenListRow(C_Sgd_Class->currentRow()) : void();
    else
        QDialog::keyPressEvent(e);
}

// ---- TFM_LdbUser ----

TFM_LdbUser::TFM_LdbUser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"사용자 노임DB 편집"_qs);
    EnsureTableOpen(LdbUserTable);
    EnsureTableOpen(LdbUInfoTable);
    LdbUInfoTable.SetOrder(1);
    auto* bar = new QToolBar(this);
    SpeedButton1 = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Mod = AddToolButton(bar, u"수정(F7)"_qs);
    SpeedButton2 = AddToolButton(bar, u"사용자 노임DB 항목"_qs);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    // The layout must already be installed, because BuildColumns adds the grid through layout().
    BuildColumns(false);
    resize(720, 420);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::accept);
    // The grid is looked up at each click, not captured, since BuildColumns replaces it.
    connect(C_Sbt_Mod, &QToolButton::clicked, this, [this] {
        QModelIndex i = C_Dbg_Ldbuser->Grid()->currentIndex();
        if (i.isValid()) C_Dbg_Ldbuser->Grid()->edit(i);
    });
    connect(SpeedButton2, &QToolButton::clicked, this, &TFM_LdbUser::SpeedButton2Click);
}

TFM_LdbUser::~TFM_LdbUser() = default;

// Builds a new grid with three fixed columns and one price column per book. The set of columns is
// given at construction, so a change in the books means a new grid.
void TFM_LdbUser::BuildColumns(bool dropBlank) {
    std::vector<TListColumn> columns = {
        {"F_CODE", u"코드"_qs, 90}, {"F_DES", u"명칭"_qs, 150}, {"F_SIZE", u"규격"_qs, 100}};
    for (const TUserBook& b : LoadUserBooks(LdbUInfoTable, dropBlank))
        columns.push_back({"F_CS" + b.column, Q(b.name), 100, false, 3}); // ###,###,###,###.###
    auto old = std::move(C_Dbg_Ldbuser);
    C_Dbg_Ldbuser = std::make_unique<TTableGrid>(this, LdbUserTable, columns, true);
    layout()->addWidget(C_Dbg_Ldbuser->Grid());
    // The dialog is the parent of the old grid widget, which would stay visible beside the new one
    // if it were not deleted here. On the first call there is no old grid.
    if (old) delete old->Grid();
}

void TFM_LdbUser::SpeedButton2Click() {
    TFM_LdbuserAdd add(this, LdbUInfoTable, LdbUserTable, false);
    add.exec();
    // The register may have changed names or the number of books, and either one alters the
    // columns.
    BuildColumns(true);
}

void TFM_LdbUser::keyPressEvent(QKeyEvent* e) {
    bool editing = CellEditing(C_Dbg_Ldbuser->Grid());
    if (CloseKey(e) && !editing)
        accept();
    else if (e->key() == Qt::Key_F7)
        C_Sbt_Mod->click();
    else
        QDialog::keyPressEvent(e);
}

void ShowUserMaterialDb(QWidget* parent) {
    TFM_MDbUser w(parent);
    // When the start fails the user has already been told why, so the dialog is simply not shown.
    if (!w.InitUserMaterialDb()) return;
    w.exec();
}

void ShowUserLabourDb(QWidget* parent) {
    // No separate start call is needed, as the constructor opens the tables and builds the grid.
    TFM_LdbUser w(parent);
    w.exec();
}

} // namespace vyn
