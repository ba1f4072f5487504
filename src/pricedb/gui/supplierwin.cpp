/*
 * Lets the user maintain the supplier list and link suppliers to the class of a standard code. A
 * link window lists the suppliers of one class and opens the full list to pick another, and both
 * can open the edit form. The windows share the global supplier table, so its current record
 * passes a supplier from one to the next, and a filter set in one would show in the others unless
 * removed. Each window takes its mode and code from an Init call before it is shown, and its
 * showEvent fills the widgets. Results are left in public members that the caller reads after
 * exec().
 */
#include "pricedb/gui/supplierwin.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "controls/bytelimitedit.h"
#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/rowcommit.h"
#include "panellayer/smallfind.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/mpsprice.h"
#include "pricedb/suppliers.h"
#include "pricedb/userbooks.h"

namespace vyn {

namespace {

// Brings a code to the 12 bytes used as the seek key: "A01" gains nine blanks, and anything longer
// is cut.
std::string Pad12(std::string s) {
    s.resize(12, ' ');
    return s;
}

std::vector<TListColumn> SupplierColumns() {
    return {{"F_CODE", u"코 드"_qs, 80},   {"F_CONAME", u"회사명"_qs, 100},
            {"F_BIGO", u"비 고"_qs, 120},  {"F_ADDR", u"주 소"_qs, 200},
            {"F_ZIP", u"우편번호"_qs, 90}, {"F_TEL", u"전화번호"_qs, 90},
            {"F_FAX", u"팩스번호"_qs, 90}};
}

} // namespace

// ---- TFM_CmpyAdd ----

TFM_CmpyAdd::TFM_CmpyAdd(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"업체 입력/수정"_qs);
    // Builds one input field. The limit counts bytes, not characters, and 0 sets no limit. The
    // event filter lets Enter and the arrow keys move between fields.
    auto edit = [&](int bytes) {
        auto* e = new TByteLimitEdit(this);
        if (bytes > 0) e->SetMaxBytes(bytes);
        e->installEventFilter(this);
        return static_cast<QLineEdit*>(e);
    };
    // Fields are created in the order they appear, because Qt's default tab order follows creation
    // and the key handling moves along that order.
    C_Edt_Code = edit(10);
    C_Edt_Des = edit(40);
    C_Edt_Owner = edit(14);
    C_Edt_Addr = edit(50);
    C_Edt_Zip = edit(10);
    C_Edt_Tel = edit(20);
    C_Edt_Fax = edit(20);
    C_Edt_Bigo = edit(0);
    C_Bbt_Ok = new QPushButton(u"확인"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취소"_qs, this);
    auto* grid = new QGridLayout(this);
    const std::pair<QString, QLineEdit*> rows[] = {
        {u"코드"_qs, C_Edt_Code},    {u"업체명"_qs, C_Edt_Des},   {u"대표자"_qs, C_Edt_Owner},
        {u"주소"_qs, C_Edt_Addr},    {u"우편번호"_qs, C_Edt_Zip}, {u"전화번호"_qs, C_Edt_Tel},
        {u"팩스번호"_qs, C_Edt_Fax}, {u"비고"_qs, C_Edt_Bigo}};
    int r = 0;
    for (auto& [label, e] : rows) {
        grid->addWidget(new QLabel(label, this), r, 0);
        grid->addWidget(e, r++, 1);
    }
    C_Edt_Addr->setMinimumWidth(320);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    // After the eight fields r is 8, so the buttons take the next free row across both columns.
    grid->addLayout(buttons, r, 0, 1, 2);
    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_CmpyAdd::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Places the supplier table on the record that showEvent will load, so nothing may move that table
// between this call and exec(). False means the form must not be opened.
bool TFM_CmpyAdd::InitSupplierEdit(const std::string& mode, const std::string& code) {
    Saved = false;
    mode_ = mode;
    if (!EnsureTableOpen(CmpyInfoTable)) return false;
    CmpyInfoTable.SetOrder(1);
    if (mode == "ADD") {
        // When adding, the given supplier serves as a starting point for the new one. The seek
        // result is not needed, and a blank code leaves the cursor where it is.
        if (!Trim(code).empty()) CmpyInfoTable.Engine().SeekExact(Pad12(Trim(code)));
        return true;
    }
    // Editing needs an existing record. A blank code becomes twelve spaces here and normally ends
    // in the warning below.
    if (CmpyInfoTable.Engine().SeekExact(Pad12(Trim(code)))) return true;
    ShowMessage(MsgKind::Warning, "코드가 존재하지 않습니다.");
    return false;
}

// Loads the fields from the table's current record and adapts the form to its mode.
void TFM_CmpyAdd::showEvent(QShowEvent* e) {
    TSupplier s = CurrentSupplier(CmpyInfoTable);
    C_Edt_Code->setText(Q(s.code));
    C_Edt_Des->setText(Q(s.name));
    C_Edt_Owner->setText(Q(s.owner));
    C_Edt_Addr->setText(Q(s.addr));
    C_Edt_Zip->setText(Q(s.zip));
    C_Edt_Tel->setText(Q(s.tel));
    C_Edt_Fax->setText(Q(s.fax));
    C_Edt_Bigo->setText(Q(s.bigo));
    bool add = mode_ == "ADD";
    setWindowTitle(add ? u"업체 추가"_qs : u"업체 수정"_qs);
    // The code identifies the record, so it can be typed only when adding. When editing, focus
    // starts on the name instead.
    C_Edt_Code->setEnabled(add);
    (add ? C_Edt_Code : C_Edt_Des)->setFocus();
    QDialog::showEvent(e);
}

// Enter, Down and Page Down go to the next field and Up to the previous one. The buttons have no
// filter, so Enter still presses them once focus gets there.
bool TFM_CmpyAdd::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down ||
            k->key() == Qt::Key_PageDown) {
            focusNextChild();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFM_CmpyAdd::C_Bbt_OkClick() {
    // The values are given by position, so their order must match the members of TSupplier. Only
    // the code is trimmed here.
    TSupplier s{Trim(S(C_Edt_Code->text())), S(C_Edt_Des->text()), S(C_Edt_Owner->text()),
                S(C_Edt_Addr->text()),       S(C_Edt_Zip->text()), S(C_Edt_Tel->text()),
                S(C_Edt_Fax->text()),        S(C_Edt_Bigo->text())};
    std::string message;
    // A refused save keeps the form open with its text and returns focus to the code. The message
    // can be empty, in which case no box appears.
    if (!SaveSupplier(CmpyInfoTable, s, mode_ == "ADD", &message)) {
        if (!message.empty()) ShowMessage(MsgKind::Warning, message);
        C_Edt_Code->setFocus();
        return;
    }
    Saved = true;
    accept();
}

// ---- TFM_AllCmpy ----

TFM_AllCmpy::TFM_AllCmpy(QWidget* parent) : QDialog(parent) {
    EnsureTableOpen(CmpyInfoTable);
    CmpyInfoTable.SetOrder(1);
    auto* bar = new QToolBar(this);
    C_Sbt_Close = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"추가(F6)"_qs);
    C_Sbt_Mod = AddToolButton(bar, u"수정(F7)"_qs);
    C_Sbt_Del = AddToolButton(bar, u"삭제(Ctrl+D)"_qs);
    C_Sbt_Find = AddToolButton(bar, u"찾기(F4)"_qs);
    C_Dbg_Cmpy = std::make_unique<TTableGrid>(this, CmpyInfoTable, SupplierColumns(), false);
    QPushButton* ok = nullptr;
    C_Pnl_Bottom = ChooseStrip(this, ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(C_Dbg_Cmpy->Grid());
    layout->addWidget(C_Pnl_Bottom);
    resize(760, 400);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Add, &QToolButton::clicked, this, [this] { Add(false); });
    connect(C_Sbt_Mod, &QToolButton::clicked, this, [this] { Add(true); });
    connect(C_Sbt_Del, &QToolButton::clicked, this, &TFM_AllCmpy::Delete);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFM_AllCmpy::Find);
    connect(ok, &QPushButton::clicked, this, &TFM_AllCmpy::Choose);
    // The mode is read at the time of the click, as InitSupplierList sets it after construction.
    // Outside ADD mode a double click does nothing.
    C_Dbg_Cmpy->Grid()->OnDblClick = [this](TVQ_DBGrid*) {
        if (mode_ == "ADD") Choose();
    };
}

TFM_AllCmpy::~TFM_AllCmpy() = default;

bool TFM_AllCmpy::InitSupplierList(const std::string& mode, const std::string& code) {
    mode_ = mode;
    code_ = code;
    return true;
}

// One window serves two purposes. In ADD mode it is a picker with the choose strip; otherwise it
// manages the list and shows a close button. Chosen is reset so that a cancelled picker reports
// nothing.
void TFM_AllCmpy::showEvent(QShowEvent* e) {
    bool choose = mode_ == "ADD";
    C_Pnl_Bottom->setVisible(choose);
    C_Sbt_Close->setVisible(!choose);
    setWindowTitle(choose ? u"업체 선택"_qs : u" 전체 업체 관리"_qs);
    Chosen = false;
    C_Dbg_Cmpy->Reload();
    QDialog::showEvent(e);
}

// Opens the edit form on the current supplier. That row's code is passed when adding too, so the
// new supplier starts from its data.
void TFM_AllCmpy::Add(bool modify) {
    TFM_CmpyAdd add(this);
    if (!add.InitSupplierEdit(modify ? "MOD" : "ADD", CurrentSupplier(CmpyInfoTable).code)) return;
    add.exec();
    // The form seeks in the same table, so the list is reloaded even when nothing was saved.
    C_Dbg_Cmpy->Reload();
}

void TFM_AllCmpy::Delete() {
    // An empty table is also at its end, so this covers both having no rows and having no current
    // one.
    if (CmpyInfoTable.Eof()) return;
    if (Ask(MsgKind::Question, "선택된 업체를 삭제하시겠습니까?", MsgButtons::YesNo) !=
        MsgButton::Yes)
        return;
    DeleteRowOrTell(CmpyInfoTable);
    C_Dbg_Cmpy->Reload();
}

// Filters the table to suppliers whose name or remark contains the word. FilterOn records that a
// filter is active, so that Escape and done() know to remove it.
void TFM_AllCmpy::Find() {
    auto word = AskFindWord(this, SmallFindWord);
    if (!word) return;
    auto filter = ContainsFilter(Trim(*word), {"F_CONAME", "F_BIGO"});
    bool any = false;
    if (xbase::Done(CmpyInfoTable.Engine().SetFilter(filter))) {
        // GoTop looks for the first row that passes. With no hit the filter is removed again, so
        // the user sees the full list instead of an empty one.
        any = CmpyInfoTable.GoTop() && !CmpyInfoTable.Eof();
        if (!any) CmpyInfoTable.Data().ClearFilter();
    }
    FilterOn = any;
    C_Dbg_Cmpy->Reload();
    if (!any) ShowMessage(MsgKind::Information, "찾을 데이타가 없습니다.");
}

// Takes the current row's code and closes. With no row to take, the window stays open and Chosen
// stays false.
void TFM_AllCmpy::Choose() {
    if (CmpyInfoTable.Data().Count() == 0 || CmpyInfoTable.Eof()) return;
    ChosenCode = Trim(CmpyInfoTable.Data().GetString("F_CODE"));
    Chosen = true;
    accept();
}

// Handles the shortcuts shown on the toolbar. Insert acts like F6 only when InsertAddsRow accepts
// the key.
void TFM_AllCmpy::keyPressEvent(QKeyEvent* e) {
    bool alt = e->modifiers() & Qt::AltModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Insert:
        if (!InsertAddsRow(*e)) break; // the paste key
        [[fallthrough]];
    case Qt::Key_F6:
        Add(false);
        return;
    case Qt::Key_F7:
        Add(true);
        return;
    case Qt::Key_F4:
        Find();
        return;
    case Qt::Key_D:
        Delete();
        return;
    case Qt::Key_X:
        if (ctrl) {
            Delete();
            return;
        }
        if (alt) {
            reject();
            return;
        }
        break;
    case Qt::Key_Escape:
        // With a filter active the first Escape brings back the full list, and the next one closes
        // the window.
        if (FilterOn) {
            CmpyInfoTable.Data().ClearFilter();
            FilterOn = false;
            C_Dbg_Cmpy->Reload();
            return;
        }
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

// Each way of closing passes through here. The table outlives the window, so a filter left on
// would hide suppliers from its other users.
void TFM_AllCmpy::done(int r) {
    if (FilterOn) {
        CmpyInfoTable.Data().ClearFilter();
        FilterOn = false;
    }
    QDialog::done(r);
}

// ---- TFM_Company ----

TFM_Company::TFM_Company(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"관련업체"_qs);
    auto* bar = new QToolBar(this);
    C_Sbt_Close = AddToolButton(bar, u"닫기(Alt+X)"_qs);
    C_Sbt_Add = AddToolButton(bar, u"추가(F6)"_qs);
    C_Sbt_Mod = AddToolButton(bar, u"수정(F7)"_qs);
    C_Sbt_Del = AddToolButton(bar, u"삭제(Ctrl+D)"_qs);
    C_Sbt_All = AddToolButton(bar, u"전체 업체 관리"_qs);
    C_Pnl_Class = SunkenPanel(this);
    C_Sgd_Cmpy = new QTableWidget(this);
    // Column 8 is hidden and keeps the record number beside the visible text, so there are widths
    // for eight columns only.
    C_Sgd_Cmpy->setColumnCount(9);
    C_Sgd_Cmpy->setHorizontalHeaderLabels({u"코드"_qs, u"회사명"_qs, u"전화번호"_qs, u"주소"_qs,
                                           u"우편번호"_qs, u"팩스번호"_qs, u"대표자"_qs,
                                           u"비  고"_qs, QString()});
    C_Sgd_Cmpy->setColumnHidden(8, true);
    C_Sgd_Cmpy->verticalHeader()->setDefaultSectionSize(18);
    C_Sgd_Cmpy->verticalHeader()->hide();
    C_Sgd_Cmpy->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Sgd_Cmpy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {70, 140, 90, 200, 70, 90, 70, 120};
    for (int i = 0; i < 8; ++i)
        C_Sgd_Cmpy->setColumnWidth(i, widths[i]);
    QPushButton* ok = nullptr;
    C_Pnl_Bottom = ChooseStrip(this, ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(C_Pnl_Class);
    layout->addWidget(C_Sgd_Cmpy);
    layout->addWidget(C_Pnl_Bottom);
    resize(900, 360);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Add, &QToolButton::clicked, this, &TFM_Company::AddLink);
    connect(C_Sbt_Mod, &QToolButton::clicked, this, &TFM_Company::ModifySupplier);
    connect(C_Sbt_Del, &QToolButton::clicked, this, &TFM_Company::DeleteLink);
    // Suppliers may have been edited or deleted in the full list, so the linked rows are read
    // again when it closes.
    connect(C_Sbt_All, &QToolButton::clicked, this, [this] {
        TFM_AllCmpy all(this);
        all.InitSupplierList("MNG", "");
        all.exec();
        SetCmpyGrid();
    });
    connect(ok, &QPushButton::clicked, this, &TFM_Company::Choose);
    connect(C_Sgd_Cmpy, &QTableWidget::cellDoubleClicked, this, [this] { Choose(); });
}

// Stores the code and mode for showEvent and puts each table that opens in order 1, which the
// later key lookups use.
bool TFM_Company::InitRelatedSuppliers(const std::string& standardCode, const std::string& mode) {
    code_ = standardCode;
    mode_ = mode;
    for (TVynTable* t : {&CmpyInfoTable, &CmpyRelaTable, &MpsCdmkTable})
        if (EnsureTableOpen(*t)) t->SetOrder(1);
    return true;
}

// Adapts the window to its mode and fills it. VIEW has a close button and no choose strip; other
// modes have the reverse.
void TFM_Company::showEvent(QShowEvent* e) {
    bool view = mode_ == "VIEW";
    C_Pnl_Bottom->setVisible(!view);
    C_Sbt_Close->setVisible(view);
    // The class key is up to five characters starting at the second, so "A1234567" gives "12345".
    // The length test matters because substr(1) throws on an empty string.
    std::string cls = code_.size() > 1 ? code_.substr(1, 5) : "";
    // The class name appears only if the class table is open and holds the key; otherwise the
    // panel is blank.
    C_Pnl_Class->setText(MpsCdmkTable.Active() && !cls.empty() &&
                                 MpsCdmkTable.Engine().SeekExact(cls)
                             ? Q(TrimRight(MpsCdmkTable.Data().GetString("F_DES")))
                             : QString());
    SetCmpyGrid();
    QDialog::showEvent(e);
}

// Rebuilds the grid from the link and supplier tables. Everything that changes either of them
// calls this, since the cells are copies.
void TFM_Company::SetCmpyGrid() {
    auto rows = RelatedSuppliers(CmpyRelaTable, CmpyInfoTable, SupplierClassKey(code_));
    // When the list is a single row without a code, a second blank row is added, so the grid shows
    // two empty lines.
    if (rows.size() == 1 && rows[0].code.empty()) rows.push_back({});
    C_Sgd_Cmpy->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TSupplierRow& s = rows[size_t(r)];
        // The cells follow the header order, with the record number last. A record number of 0
        // becomes empty text.
        const std::string cells[] = {s.code,  s.name, s.tel,
                                     s.addr,  s.zip,  s.fax,
                                     s.owner, s.bigo, s.recno ? std::to_string(s.recno) : ""};
        for (int c = 0; c < 9; ++c)
            C_Sgd_Cmpy->setItem(r, c, new QTableWidgetItem(Q(cells[c])));
    }
    // Selecting the first row gives RowCode() something to read right after a refill.
    if (!rows.empty()) C_Sgd_Cmpy->setCurrentCell(0, 0);
}

// Returns the code of the current row, or an empty string when there is no current row or its cell
// is blank. Callers treat empty as no supplier.
std::string TFM_Company::RowCode() const {
    int r = C_Sgd_Cmpy->currentRow();
    QTableWidgetItem* item = r >= 0 ? C_Sgd_Cmpy->item(r, 0) : nullptr;
    return item ? Trim(S(item->text())) : "";
}

// Opens the supplier list as a picker and links the choice to this class. The current row's code
// goes along with the new one, and closing the picker without a choice changes nothing.
void TFM_Company::AddLink() {
    std::string key = SupplierClassKey(code_);
    TFM_AllCmpy all(this);
    all.InitSupplierList("ADD", key);
    all.exec();
    if (!all.Chosen) return;
    switch (AddSupplierLink(CmpyRelaTable, key, all.ChosenCode, RowCode())) {
    case LinkResult::NoCode:
        ShowMessage(MsgKind::Warning, "선택된 코드가 없습니다.");
        break;
    case LinkResult::AlreadyLinked:
        ShowMessage(MsgKind::Warning, "등록된 업체입니다.");
        break;
    default:
        break;
    }
    // The grid is refilled after a refusal as well, because suppliers may have been edited while
    // the picker was open.
    SetCmpyGrid();
}

// Edits the supplier record itself, so the change shows under every class linked to it. With no
// code on the row, InitSupplierEdit shows its warning and no form opens.
void TFM_Company::ModifySupplier() {
    TFM_CmpyAdd add(this);
    if (!add.InitSupplierEdit("MOD", RowCode())) return;
    add.exec();
    if (add.Saved) SetCmpyGrid();
}

void TFM_Company::DeleteLink() {
    std::string code = RowCode();
    if (code.empty()) return;
    if (Ask(MsgKind::Question, "선택된 업체를 삭제하시겠습니까?", MsgButtons::YesNo) !=
        MsgButton::Yes)
        return;
    // Only the link table is passed, so the supplier stays in the full list and can be linked
    // again.
    DeleteSupplierLink(CmpyRelaTable, SupplierClassKey(code_), code);
    SetCmpyGrid();
}

// A double click also ends here, so VIEW mode has to be turned away first. A blank row is accepted
// and gives an empty code.
void TFM_Company::Choose() {
    if (mode_ == "VIEW") return;
    Chosen = true;
    ChosenCode = RowCode();
    accept();
}

// Alt+X works in VIEW mode alone, the mode that shows the close button. Escape closes in both.
void TFM_Company::keyPressEvent(QKeyEvent* e) {
    bool alt = e->modifiers() & Qt::AltModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Insert:
        if (!InsertAddsRow(*e)) break; // the paste key
        [[fallthrough]];
    case Qt::Key_F6:
        AddLink();
        return;
    case Qt::Key_F7:
        ModifySupplier();
        return;
    case Qt::Key_Delete:
        DeleteLink();
        return;
    case Qt::Key_D:
        if (ctrl) {
            DeleteLink();
            return;
        }
        break;
    case Qt::Key_X:
        if (alt && mode_ == "VIEW") {
            reject();
            return;
        }
        break;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

// Opens the link window for viewing. A blank code has no class to look up, so the user gets a
// message instead.
void ShowRelatedSuppliers(QWidget* parent, const std::string& standardCode) {
    if (Trim(standardCode).empty()) {
        ShowMessage(MsgKind::Information, "표준코드에서만 적용이 됩니다.");
        return;
    }
    TFM_Company w(parent);
    if (!w.InitRelatedSuppliers(standardCode, "VIEW")) return;
    w.exec();
}

// Returns nothing when the window is cancelled, but an empty string when a blank row was chosen,
// so callers must tell the two apart.
std::optional<std::string> ChooseRelatedSupplier(QWidget* parent, const std::string& standardCode) {
    TFM_Company w(parent);
    if (!w.InitRelatedSuppliers(standardCode, "ADD")) return std::nullopt;
    w.exec();
    if (!w.Chosen) return std::nullopt;
    return w.ChosenCode;
}

// Opens the full list for management, not as a picker, so there is no choice to return.
void ShowAllSuppliers(QWidget* parent) {
    TFM_AllCmpy w(parent);
    w.InitSupplierList("MNG", "");
    w.exec();
}

} // namespace vyn
