/*
 * Shows and edits the lines of a cost budget in a five-column grid, with project information
 * fields above it. InitBudget must run after construction: it picks the folder, opens the budget
 * and information files, and fills the grid and scope list. After that, typed cells, copied
 * amounts, imported codes and refreshes go through the budget object, and the grid is redrawn from
 * its lines. The flags filling_, refused_, infoMode_ and usable_ decide whether a cell change
 * counts, whether Enter moves on and which commands are enabled. InstallBudget fills the dialog
 * slots and report openers through which this window gets its bill browser and is itself opened.
 */
#include "costsummary/gui/budgetwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "controls/fonts.h"
#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "costsummary/callvynnae.h"
#include "costsummary/gui/callvynnae.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/rptregistry.h"

namespace vyn {

namespace {

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}
// Budget texts are kept as CP949 bytes, so they pass through here before any widget shows them and
// through Cp949FromQString on the way back.
QString Q(const std::string& s) {
    return QStringFromCp949(s);
}

// The window constructed last, not owned. BudgetReportTable reads unsaved information fields
// through it, and it is null while no window is registered.
TFM_24EKMA* g_current = nullptr;

// Whole won with thousands separators.
QString Won(double v) {
    // Halves round away from zero, so -1234567.5 shows as -1,234,568. The sign is taken off first
    // so that the grouping below counts digits only.
    const long long n = std::llround(v);
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return QString::fromStdString((n < 0 ? "-" : "") + out);
}

// The typed amount: blanks and commas dropped; false when not a number.
bool ParseAmount(const QString& text, double& v) {
    // Only blanks at the ends go, so "1 000" is refused while " 1,000 " gives 1000.
    QString t = text.trimmed();
    t.remove(u',');
    // A cleared cell counts as zero, not as an error.
    if (t.isEmpty()) {
        v = 0;
        return true;
    }
    bool ok = false;
    v = t.toDouble(&ok);
    return ok;
}

// The buttons of one box exclude each other because they share it as parent, so two boxes in a
// dialog keep separate choices.
QRadioButton* AddChoice(QGroupBox* box, QVBoxLayout* v, const char16_t* text) {
    auto* b = new QRadioButton(U(text), box);
    v->addWidget(b);
    return b;
}

void AddOkCancel(QDialog* d, QVBoxLayout* v) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(U(u"확인"), d);
    auto* cancel = new QPushButton(U(u"취소"), d);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    v->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// Takes the array by reference and fills the caller's four pointers. Their order fixes the part
// numbers 1 to 4 that CopyAmount and ImportCode compare against; the sum is checked at the start.
QGroupBox* PartGroup(QDialog* d, const char16_t* title, QRadioButton* (&parts)[4]) {
    auto* box = new QGroupBox(U(title), d);
    auto* v = new QVBoxLayout(box);
    parts[0] = AddChoice(box, v, u"재료비");
    parts[1] = AddChoice(box, v, u"노무비");
    parts[2] = AddChoice(box, v, u"경비");
    parts[3] = AddChoice(box, v, u"합계");
    parts[3]->setChecked(true);
    return box;
}

// Counts from 1: the second button checked gives 2. With none checked the last number is returned,
// which for the parts means the sum.
int CheckedIndex(QRadioButton* const* buttons, int n) {
    for (int i = 0; i < n; ++i)
        if (buttons[i]->isChecked()) return i + 1;
    return n;
}

// Column numbers of the grid; they must keep step with the header labels and widths set in the
// window's constructor.
constexpr int kColName = 0, kColAmount = 1, kColBigo = 2, kColCode = 3, kColCodeName = 4;

// The name becomes the button's object name, by which Button() finds it again; caption and hint
// are what the user sees.
struct ButtonDef {
    const char* name;
    const char16_t* caption;
    const char16_t* hint;
};
// Table order is toolbar order. The constructor and UpdateButtons use what Button() returns
// without a null check, so a name changed here must change there too.
constexpr ButtonDef kButtons[] = {
    {"copy", u"금액복사", u"금액복사(F2)"},
    {"code", u"코드가져오기", u"코드가져오기(F3)"},
    {"refresh", u"적용금액갱신", u"적용금액갱신(F4)"},
    {"info", u"공사정보", u"공사정보(Ctrl+F7)"},
    {"init", u"초기화", u"초기화(Ctrl+R)"},
    {"print", u"인쇄", u"인쇄(Ctrl+P)"},
    {"close", u"닫기", u"닫기(Alt+X)"},
};

} // namespace

// One shared set of slots, made on first use. They stay empty until InstallBudget fills them,
// which is why CopyAmount and ImportCode test them before calling.
BudgetChoices& BudgetDialogs() {
    static BudgetChoices choices;
    return choices;
}

// ---- the choice dialogs ----

TFM_24ECdt::TFM_24ECdt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"복사조건"));
    setFont(VynFont(9));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(PartGroup(this, u"복사대상", parts_));
    auto* box = new QGroupBox(U(u"복사방법"), this);
    auto* bv = new QVBoxLayout(box);
    methods_[0] = AddChoice(box, bv, u"기존금액 합산");
    methods_[1] = AddChoice(box, bv, u"기존금액무시");
    // Replacing the old amount is the choice at the start; adding to it has to be picked.
    methods_[1]->setChecked(true);
    bv->addStretch();
    row->addWidget(box);
    v->addLayout(row);
    AddOkCancel(this, v);
    EnterMovesOn({parts_[0], parts_[1], parts_[2], parts_[3], methods_[0], methods_[1]});
}

int TFM_24ECdt::Part() const {
    return CheckedIndex(parts_, 4);
}

// 1 adds the copied amount to the line's present one, 2 replaces it.
int TFM_24ECdt::Method() const {
    return CheckedIndex(methods_, 2);
}

TFM_24ECdt2::TFM_24ECdt2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(U(u"코드가져오기"));
    setFont(VynFont(9));
    auto* v = new QVBoxLayout(this);
    v->addWidget(PartGroup(this, u" 범위 ", parts_));
    AddOkCancel(this, v);
    // The two pointers are the begin and end of the four buttons, not two single widgets.
    EnterMovesOn({parts_, parts_ + 4});
}

int TFM_24ECdt2::Part() const {
    return CheckedIndex(parts_, 4);
}

// ---- the window ----

TFM_24EKMA::TFM_24EKMA(QWidget* parent, std::function<void(const std::string&)> print)
    : QDialog(parent), print_(std::move(print)) {
    setWindowTitle(U(u"공사비 예산서"));
    setFont(VynFixedFont(9));
    auto* v = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    for (const ButtonDef& b : kButtons) {
        auto* button = new QPushButton(U(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(U(b.hint));
        // Push buttons in a dialog are auto-default otherwise, and Enter, which this window uses
        // to move between cells and fields, could click one of them.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        tools->addWidget(button);
        buttons_.push_back(button);
        // The scope label and list sit right after the refresh button, whose lookups they govern.
        // scope_ is created here, so its signal can be connected only after the loop.
        if (std::string(b.name) == "refresh") {
            scopeLabel_ = new QLabel(U(u"적용목록코드"), this);
            scope_ = new QComboBox(this);
            scope_->setMinimumWidth(220);
            tools->addWidget(scopeLabel_);
            tools->addWidget(scope_);
        }
    }
    tools->addStretch();
    v->addLayout(tools);
    connect(Button("copy"), &QPushButton::clicked, this, [this] { CopyAmount(); });
    connect(Button("code"), &QPushButton::clicked, this, [this] { ImportCode(); });
    connect(Button("refresh"), &QPushButton::clicked, this, [this] { RefreshCodes(); });
    connect(Button("info"), &QPushButton::clicked, this, [this] { ToggleInformation(); });
    connect(Button("init"), &QPushButton::clicked, this, [this] { Initialise(); });
    connect(Button("print"), &QPushButton::clicked, this, [this] { Print(); });
    connect(Button("close"), &QPushButton::clicked, this, [this] { close(); });
    // The activated signal comes from the user's choice alone. Filling the list in InitBudget
    // therefore leaves the scope code read from the file as it is.
    connect(scope_, &QComboBox::activated, this, [this](int i) { SetScope(i); });

    // The information fields.
    auto* info = new QGridLayout;
    const char16_t* labels[] = {u"공사명1", u"공사명2", u"낙찰률(%)", u"작성일",
                                u"작성자",  u"검토자1", u"검토자2"};
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(U(labels[i]), this);
        auto* edit = new QLineEdit(this);
        // The fields open for typing only in information mode, which ToggleInformation switches.
        edit->setEnabled(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit:focus { background: rgb(247,225,204); }"));
        edit->installEventFilter(this);
        // The two titles take a row each across the full width; the other five go three to a row.
        // For i = 6 the row is 2 + 4 / 3 = 3 and the column (4 % 3) * 2 = 2.
        const int r = i < 2 ? i : 2 + (i - 2) / 3, c = i < 2 ? 0 : ((i - 2) % 3) * 2;
        info->addWidget(label, r, c);
        info->addWidget(edit, r, c + 1, 1, i < 2 ? 5 : 1);
        fields_.push_back(edit);
    }
    // The mask allows unfilled places, so a partly typed date is possible; Info() sorts those out.
    fields_[3]->setInputMask(QStringLiteral("0000-00-00;_"));
    v->addLayout(info);

    C_STG_Confirm = new QTableWidget(this);
    C_STG_Confirm->setColumnCount(5);
    C_STG_Confirm->setHorizontalHeaderLabels({U(u"항       목"), U(u"금      액"), U(u"사용자비고"),
                                              U(u"적용코드"), U(u"적용코드 명칭")});
    const int widths[] = {140, 120, 120, 90, 150};
    for (int c = 0; c < 5; ++c)
        C_STG_Confirm->setColumnWidth(c, widths[c]);
    C_STG_Confirm->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    C_STG_Confirm->verticalHeader()->setDefaultSectionSize(20);
    C_STG_Confirm->setEditTriggers(QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::AnyKeyPressed);
    C_STG_Confirm->setSelectionMode(QAbstractItemView::SingleSelection);
    C_STG_Confirm->installEventFilter(this);
    C_STG_Confirm->setMinimumSize(660, 420);
    v->addWidget(C_STG_Confirm);
    // This signal also comes when the program itself sets a cell, so code that writes cells raises
    // filling_ first to keep ItemChanged from storing the text back.
    connect(C_STG_Confirm, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* it) { ItemChanged(it); });
    connect(C_STG_Confirm, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    // Enter in a cell's field stores it and goes one row down; a value the
    // line refused keeps the row, so that it can be typed again.
    connect(C_STG_Confirm->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint the delegate gives for Enter. The value is
                // committed before the editor closes, so refused_ already tells how ItemChanged
                // judged it.
                if (hint != QAbstractItemDelegate::SubmitModelCache || refused_) return;
                const int row = C_STG_Confirm->currentRow();
                if (row + 1 < C_STG_Confirm->rowCount())
                    C_STG_Confirm->setCurrentCell(row + 1, C_STG_Confirm->currentColumn());
            });
    g_current = this;
}

TFM_24EKMA::~TFM_24EKMA() {
    // A window made later may have taken the pointer over; it must not be cleared by the older one
    // going away.
    if (g_current == this) g_current = nullptr;
}

QPushButton* TFM_24EKMA::Button(const char* name) const {
    for (QPushButton* b : buttons_)
        if (b->objectName() == QLatin1String(name)) return b;
    return nullptr;
}

// Must run before the window is of use. The project is kept by pointer and has to outlive the
// window. If the budget cannot be opened, the user is told and the window still shows, with
// usable_ false and its editing commands off.
bool TFM_24EKMA::InitBudget(TProjInfo& project, const std::string& reportCode) {
    project_ = &project;
    code_ = reportCode;
    // "RptB09" becomes "RPTB09". The cast is needed because toupper is undefined for negative
    // chars.
    for (char& c : code_)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    folder_ = project.Dir.empty() ? std::filesystem::path(project.ProjPath)
                                  : std::filesystem::path(project.Dir);
    const bool kopec = IsKopecBudget(code_);
    // Has to come before FillGrid, which fills the rows that exist and drops lines that fall
    // outside them.
    C_STG_Confirm->setRowCount(BudgetGridRows(code_));
    // The KOPEC form takes amounts and codes from the bill browser; the other form has the scope
    // list in place of these buttons.
    Button("copy")->setVisible(kopec);
    Button("code")->setVisible(kopec);
    scopeLabel_->setVisible(!kopec);
    scope_->setVisible(!kopec);

    const TBudget::OpenResult r = budget_.Open(folder_, code_, SyscomDir());
    usable_ = r == TBudget::OpenResult::Ok;
    BudgetInfo info;
    // Read ahead of the scope list, since the stored scope decides which entry is selected below.
    ReadBudgetInfo(folder_, BudgetWorkName(code_), info);
    scopeCode_ = info.scope;
    ShowInfo(info);
    if (!kopec) {
        // "[T] 프로젝트 전체", then every bill list item.
        scope_->clear();
        scope_->addItem(U(u"[T] 프로젝트 전체"));
        TVynTable& items = project.Table(TblNCode2);
        if (items.Active()) {
            // The walk moves the table's current record, which other users of the project share,
            // so it is put back afterwards.
            const uint32_t rec = items.RecNo();
            for (bool more = items.GoTop(); more && !items.Eof(); more = items.Skip(1))
                scope_->addItem(Q("[" + Trim(items.Data().GetString("F_CODE")) + "]" +
                                  Trim(items.Data().GetString("F_DES"))));
            if (rec) items.Go(rec);
        }
        // The closing bracket is part of the comparison, so scope 1 matches "[1]" and not "[12]".
        // Without a match the list stays on its first entry while scopeCode_ keeps what was read.
        for (int i = 0; i < scope_->count(); ++i)
            if (scope_->itemText(i).startsWith(Q("[" + scopeCode_ + "]")))
                scope_->setCurrentIndex(i);
    }
    if (r == TBudget::OpenResult::NoSeed) {
        ShowMessage(MsgKind::Error,
                    PathText(SyscomDir() / BudgetSeedName(code_)) +
                        "화일이 없습니다.\r위 화일이 있어야만 보고서를 작성할 수 있습니다.",
                    "경고");
    } else if (r == TBudget::OpenResult::Failed) {
        ShowMessage(MsgKind::Error,
                    "공사비 예산서 화일을 열 수 없습니다.\r" + budget_.FailureText());
    }
    FillGrid();
    UpdateButtons();
    return true;
}

// The field order here, in Info() and in the constructor's labels must be the same, as the fields
// are known by index alone.
void TFM_24EKMA::ShowInfo(const BudgetInfo& info) {
    fields_[0]->setText(Q(info.title1));
    fields_[1]->setText(Q(info.title2));
    fields_[2]->setText(Q(BudgetRateText(info.rate)));
    fields_[3]->setText(Q(info.date));
    fields_[4]->setText(Q(info.writer));
    fields_[5]->setText(Q(info.reviewer1));
    fields_[6]->setText(Q(info.reviewer2));
}

BudgetInfo TFM_24EKMA::Info() const {
    BudgetInfo i;
    i.title1 = Cp949FromQString(fields_[0]->text());
    i.title2 = Cp949FromQString(fields_[1]->text());
    bool ok = false;
    i.rate = fields_[2]->text().trimmed().toDouble(&ok);
    // A rate that is empty or no number is taken as 0.
    if (!ok) i.rate = 0;
    const QString d = fields_[3]->text();
    // text() leaves out the mask's unfilled places, so an untouched date reads "--". Only a full
    // ten characters with both dashes is kept; anything shorter is stored as no date.
    i.date = d.count(u'-') == 2 && d.size() == 10 ? Cp949FromQString(d) : std::string();
    i.writer = Cp949FromQString(fields_[4]->text());
    i.reviewer1 = Cp949FromQString(fields_[5]->text());
    i.reviewer2 = Cp949FromQString(fields_[6]->text());
    i.scope = scopeCode_;
    return i;
}

// Line numbers run in tens: row 0 is seq 10 and row 4 is seq 50. The result is negative for a row
// that has no line, and callers must test for that before indexing.
int TFM_24EKMA::LineOfRow(int row) const {
    return budget_.IndexOfSeq((row + 1) * 10);
}

// Rebuilds the whole grid from the budget's lines and returns to the cell that was current, or to
// the first one if none was.
void TFM_24EKMA::FillGrid() {
    filling_ = true;
    protectedRows_.clear();
    const int row = std::max(C_STG_Confirm->currentRow(), 0);
    const int col = std::max(C_STG_Confirm->currentColumn(), 0);
    C_STG_Confirm->clearContents();
    for (int r = 0; r < C_STG_Confirm->rowCount(); ++r)
        for (int c = 0; c < 5; ++c) {
            auto* it = new QTableWidgetItem;
            // Cells start out read-only; ShowLine opens those of rows that have a line, so rows
            // without one stay closed to editing.
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            C_STG_Confirm->setItem(r, c, it);
        }
    for (size_t i = 0; i < budget_.lines.size(); ++i)
        ShowLine(int(i));
    C_STG_Confirm->setCurrentCell(row, col);
    filling_ = false;
}

void TFM_24EKMA::ShowLine(int index) {
    const BudgetLine& l = budget_.lines[size_t(index)];
    // The reverse of LineOfRow: seq 50 goes to row 4.
    const int row = l.seq / 10 - 1;
    if (row < 0 || row >= C_STG_Confirm->rowCount()) return;
    // FillGrid calls this with filling_ already set, so the former value is restored at the end;
    // plain false would end the guard after the first line.
    const bool was = filling_;
    filling_ = true;
    auto cell = [&](int c) { return C_STG_Confirm->item(row, c); };
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    cell(kColName)->setText(Q(Trim(l.item)));
    cell(kColName)->setFlags(base | Qt::ItemIsEditable);
    // The cell shows whole won, while the line keeps its unrounded cost.
    cell(kColAmount)->setText(Won(l.cost));
    cell(kColAmount)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell(kColBigo)->setText(Q(l.bigo));
    if (l.prot) {
        // A line is drawn many times, but its row is listed once.
        if (std::find(protectedRows_.begin(), protectedRows_.end(), row) == protectedRows_.end())
            protectedRows_.push_back(row);
        // On a protected line only the item name stays editable; amount and remark are closed and
        // no code is shown.
        cell(kColAmount)->setFlags(base);
        cell(kColBigo)->setFlags(base);
        cell(kColCode)->setText({});
        cell(kColCodeName)->setText({});
        const QFont bold = [&] {
            QFont f = font();
            f.setBold(true);
            return f;
        }();
        cell(kColName)->setFont(bold);
        cell(kColAmount)->setFont(bold);
    } else {
        cell(kColAmount)->setFlags(base | Qt::ItemIsEditable);
        cell(kColBigo)->setFlags(base | Qt::ItemIsEditable);
        cell(kColCode)->setText(Q(l.code));
        if (project_ && !l.code.empty())
            cell(kColCodeName)
                ->setText(Q(LookupBudgetCode(*project_, code_, scopeCode_, l.code).name));
        else
            cell(kColCodeName)->setText({});
    }
    filling_ = was;
}

void TFM_24EKMA::ShowCells(const std::vector<int>& changed) {
    for (int i : changed)
        ShowLine(i);
}

// The budget returns the indexes of all lines the new amount altered, and each is redrawn. An
// empty list counts as a refusal and gives false.
bool TFM_24EKMA::SetAmount(int index, double value, const std::string& typed) {
    const std::vector<int> changed = budget_.SetAmount(index, value, typed);
    ShowCells(changed);
    return !changed.empty();
}

// Takes what was typed into a cell to the budget, then redraws the line from the budget, so the
// cell ends up showing what was stored.
void TFM_24EKMA::ItemChanged(QTableWidgetItem* item) {
    if (filling_ || !item) return;
    refused_ = false;
    const int i = LineOfRow(item->row());
    if (i < 0) {
        // A row without a line keeps nothing typed into it.
        filling_ = true;
        item->setText({});
        filling_ = false;
        return;
    }
    const BudgetLine& l = budget_.lines[size_t(i)];
    switch (item->column()) {
    case kColName:
        // The limit is in CP949 bytes, not characters: 22 bytes hold 11 Hangul syllables.
        budget_.SetItem(i, CutBytes(Cp949FromQString(item->text()), 22));
        break;
    case kColAmount: {
        double v = 0;
        if (l.prot || !ParseAmount(item->text(), v)) {
            // Keeps the delegate's closeEditor handler from going down a row. The old amount is
            // put back by ShowLine; a protected line is refused without a message.
            refused_ = true;
            if (!l.prot)
                ShowMessage(MsgKind::Error,
                            "금액[" + Cp949FromQString(item->text()) + "]은 숫자로 입력하십시오.");
            ShowLine(i);
            return;
        }
        refused_ = !SetAmount(i, v, Cp949FromQString(item->text()));
        break;
    }
    case kColBigo:
        budget_.SetBigo(i, CutBytes(Cp949FromQString(item->text()), 40));
        break;
    default:
        break;
    }
    // Shows the stored form: 1234567 typed as an amount becomes 1,234,567, and a text over its
    // limit appears cut.
    ShowLine(i);
}

void TFM_24EKMA::UpdateButtons() {
    const int row = C_STG_Confirm->currentRow();
    const bool prot =
        std::find(protectedRows_.begin(), protectedRows_.end(), row) != protectedRows_.end();
    // In information mode the grid and the budget commands are off, but the information button
    // stays on because it is then the save button.
    const bool on = usable_ && !infoMode_;
    Button("copy")->setEnabled(on && !prot);
    Button("code")->setEnabled(on && !prot);
    Button("init")->setEnabled(on);
    Button("print")->setEnabled(on);
    Button("refresh")->setEnabled(on);
    Button("info")->setEnabled(usable_);
    C_STG_Confirm->setEnabled(on);
}

void TFM_24EKMA::CopyAmount() {
    const int i = LineOfRow(C_STG_Confirm->currentRow());
    // The function keys reach this without passing the disabled button, so the conditions are
    // checked again here.
    if (!project_ || i < 0 || budget_.lines[size_t(i)].prot || !usable_) return;
    BudgetChoices& d = BudgetDialogs();
    if (!d.browse || !d.copyCondition) {
        ShowNotReady("금액복사");
        return;
    }
    if (!d.browse(*project_, CallNaeModeBudgetAmount)) return;
    // Same values as the dialog's own first choices: the sum, replacing the old amount.
    int part = 4, method = 2;
    if (!d.copyCondition(part, method)) return;
    // The browser leaves its three amounts in globals. With 100, 50 and 20, part 2 gives 50 and
    // part 4 gives 170; on an old amount of 1000, method 1 then stores 1170.
    const double amount = part == 1   ? CallNaeMa
                          : part == 2 ? CallNaeLa
                          : part == 3 ? CallNaeEq
                                      : CallNaeMa + CallNaeLa + CallNaeEq;
    const double old = budget_.lines[size_t(i)].cost;
    SetAmount(i, method == 1 ? old + amount : amount);
}

void TFM_24EKMA::ImportCode() {
    const int i = LineOfRow(C_STG_Confirm->currentRow());
    if (!project_ || i < 0 || budget_.lines[size_t(i)].prot || !usable_) return;
    BudgetChoices& d = BudgetDialogs();
    if (!d.browse || !d.codePart) {
        ShowNotReady("코드가져오기");
        return;
    }
    if (!d.browse(*project_, CallNaeModeBudgetCode)) return;
    int part = 4;
    if (!d.codePart(part)) return;
    std::string code;
    // The code is composed before anything is changed, so one that is too wide leaves both amount
    // and code of the line alone.
    if (!ComposeBudgetCode(CallNaeKey, part, code)) {
        ShowMessage(MsgKind::Error, "적용코드가 " + std::to_string(BudgetCodeWidth) +
                                        "자를 넘어 지정할 수 없습니다.\r\n(" + Trim(CallNaeKey) +
                                        ")");
        return;
    }
    const double amount = part == 1   ? CallNaeMa
                          : part == 2 ? CallNaeLa
                          : part == 3 ? CallNaeEq
                                      : CallNaeMa + CallNaeLa + CallNaeEq;
    // The code goes with its amount: an amount refused keeps the line's code.
    const std::vector<int> changed = budget_.SetAmount(i, amount);
    ShowCells(changed);
    if (!changed.empty()) budget_.SetCode(i, code);
    // Drawn again because ShowCells ran before the new code was set.
    ShowLine(i);
}

// Looks up each coded line again under the present scope and stores the value found. Picking
// another scope does not do this by itself.
void TFM_24EKMA::RefreshCodes() {
    if (!project_ || !usable_) return;
    for (size_t i = 0; i < budget_.lines.size(); ++i) {
        const BudgetLine& l = budget_.lines[i];
        // Lines without a code keep their typed or copied amounts.
        if (l.prot || l.code.empty()) continue;
        const BudgetCodeValue v = LookupBudgetCode(*project_, code_, scopeCode_, l.code);
        SetAmount(int(i), v.value);
    }
    FillGrid();
}

void TFM_24EKMA::TellInfoNotSaved() const {
    const std::filesystem::path file = BudgetInfoPath(folder_, BudgetWorkName(code_));
    ShowMessage(MsgKind::Error, "공사정보를 저장할 수 없습니다.\r" + FileAndWriteReason(file));
}

// The same button opens the fields and, pressed again, writes them to the file and closes them;
// its caption tells which comes next.
void TFM_24EKMA::ToggleInformation() {
    if (!infoMode_) {
        infoMode_ = true;
        Button("info")->setText(U(u"저  장"));
        for (QLineEdit* f : fields_)
            f->setEnabled(true);
        fields_[0]->setFocus();
    } else {
        BudgetInfo info = Info();
        if (!WriteBudgetInfo(folder_, BudgetWorkName(code_), info)) TellInfoNotSaved();
        infoMode_ = false;
        Button("info")->setText(U(u"공사정보"));
        for (QLineEdit* f : fields_)
            f->setEnabled(false);
        C_STG_Confirm->setFocus();
    }
    UpdateButtons();
}

// Drops what was typed by reading the file again. The scope is left out of this: scopeCode_ keeps
// the user's choice until the window closes.
void TFM_24EKMA::CancelInformation() {
    if (!infoMode_) return;
    BudgetInfo info;
    ReadBudgetInfo(folder_, BudgetWorkName(code_), info);
    ShowInfo(info);
    infoMode_ = false;
    Button("info")->setText(U(u"공사정보"));
    for (QLineEdit* f : fields_)
        f->setEnabled(false);
    UpdateButtons();
    C_STG_Confirm->setFocus();
}

void TFM_24EKMA::Initialise() {
    if (!usable_) return;
    // No is the default answer, so a hasty Enter does not wipe the amounts.
    if (Ask(MsgKind::Question, "금액이 전부\" 0\"으로 바뀝니다.\n\n진행하시겠습니까?",
            MsgButtons::YesNo, MsgButton::No, "주의") != MsgButton::Yes)
        return;
    if (!budget_.Seed() && !budget_.FailureText().empty())
        ShowMessage(MsgKind::Error, budget_.FailureText());
    // Seeding concerns all lines, so the whole grid is rebuilt, also after a failure.
    FillGrid();
}

void TFM_24EKMA::Print() {
    if (!usable_) return;
    const std::string code = IsKopecBudget(code_) ? "RptB09" : "RptB11";
    // The registry is asked with the upper-case name, while the print callback gets the mixed-case
    // one. An empty callback is reported as not ready.
    if (!rpt::HasRptEntry(IsKopecBudget(code_) ? "RPTB09" : "RPTB11") || !print_) {
        ShowNotReady(IsKopecBudget(code_) ? "공사비예산서(KOPEC)" : "공사비예산서(한전)");
        return;
    }
    print_(code);
}

// Takes the code between the first brackets: "[T] 프로젝트 전체" gives T. An entry without brackets
// leaves the scope as it was.
void TFM_24EKMA::SetScope(int index) {
    const QString t = scope_->itemText(index);
    const int a = t.indexOf(u'['), b = t.indexOf(u']');
    if (a < 0 || b <= a) return;
    scopeCode_ = Cp949FromQString(t.mid(a + 1, b - a - 1));
}

void TFM_24EKMA::closeEvent(QCloseEvent* e) {
    // A scope the file did not take is told; the window closes all the same.
    if (!folder_.empty() && !WriteBudgetScope(folder_, BudgetWorkName(code_), scopeCode_))
        TellInfoNotSaved();
    QDialog::closeEvent(e);
}

void TFM_24EKMA::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers();
    if (e->key() == Qt::Key_F2) return CopyAmount();
    if (e->key() == Qt::Key_F3) return ImportCode();
    if (e->key() == Qt::Key_F4) return RefreshCodes();
    if (e->key() == Qt::Key_F7 && (mods & Qt::ControlModifier)) return ToggleInformation();
    if (e->key() == Qt::Key_R && (mods & Qt::ControlModifier)) return Initialise();
    if (e->key() == Qt::Key_P && (mods & Qt::ControlModifier)) return Print();
    if (e->key() == Qt::Key_X && (mods & Qt::AltModifier)) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // The first Escape leaves information mode and the next closes the window. Closing goes
        // through close(), so that closeEvent stores the scope.
        if (infoMode_) return CancelInformation();
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Gives Enter, the arrows and Escape their meaning in the grid and the information fields.
// Returning true stops the key there, before the widget or the dialog acts on it.
bool TFM_24EKMA::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == C_STG_Confirm && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // The Enter of an open cell's field, passed on by the field: the
        // field stores itself and closes (closeEditor goes one row down).
        if (!C_STG_Confirm->hasFocus()) return true;
        const int row = C_STG_Confirm->currentRow(), col = C_STG_Confirm->currentColumn();
        const int i = LineOfRow(row);
        // A row without a line is treated like a protected one: Enter just steps down, stopping at
        // the last row.
        const bool prot = i < 0 || budget_.lines[size_t(i)].prot;
        // Tested before protection, since the item name can be edited on protected lines too.
        if (col == kColName && i >= 0) {
            C_STG_Confirm->editItem(C_STG_Confirm->item(row, col));
        } else if (prot) {
            C_STG_Confirm->setCurrentCell(std::min(row + 1, C_STG_Confirm->rowCount() - 1), col);
        } else if (col == kColAmount || col == kColBigo) {
            C_STG_Confirm->editItem(C_STG_Confirm->item(row, col));
        } else if (IsKopecBudget(code_)) {
            // Reached from the two code columns, which are not typed into. In the other form Enter
            // does nothing there.
            ImportCode();
        }
        return true;
    }
    const auto it = std::find(fields_.begin(), fields_.end(), o);
    if (it != fields_.end()) {
        const int n = int(it - fields_.begin());
        // Up in the first field and Down in the last are not taken here and go to the base class.
        if (k->key() == Qt::Key_Up && n > 0) {
            fields_[size_t(n - 1)]->setFocus();
            return true;
        }
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            n < 6) {
            if (n == 2 && k->key() != Qt::Key_Down) return true; // the rate: Enter stays
            fields_[size_t(n + 1)]->setFocus();
            return true;
        }
        // Enter in the last field moves on to "저  장".
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && n == 6) {
            Button("info")->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Caught at the field, so Escape ends the editing and never gets as far as closing the
        // window.
        if (k->key() == Qt::Key_Escape) {
            CancelInformation();
            return true;
        }
        if (n == 2 && !k->text().isEmpty()) {
            // The rate takes digits and one decimal point.
            const QChar c = k->text().at(0);
            // Keys such as Backspace carry unprintable text and pass. In "1.5" a second point is
            // swallowed, as are letters and signs.
            if (c.isPrint() && !c.isDigit() && !(c == u'.' && !fields_[2]->text().contains(u'.')))
                return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

TFM_24EKMA* CurrentBudgetWindow() {
    return g_current;
}

// Prefers the fields of an open window for the same folder and form, so a report shows information
// typed but not yet saved; otherwise the stored file is read.
bool BudgetReportTable(const std::string& reportCode, const std::filesystem::path& projectFolder,
                       const std::string& fileName, std::string& layoutMemo) {
    BudgetInfo values;
    TFM_24EKMA* w = CurrentBudgetWindow();
    if (w && w->Folder() == projectFolder &&
        IsKopecBudget(w->ReportCode()) == IsKopecBudget(reportCode))
        values = w->Info();
    else
        ReadBudgetInfo(projectFolder, BudgetWorkName(reportCode), values);
    return RptDbCreate(projectFolder, reportCode, fileName, layoutMemo, values);
}

// Until this has run, copying and importing only report that they are not ready, and the two
// reports have no window opener from here.
void InstallBudget() {
    BudgetChoices& d = BudgetDialogs();
    d.browse = [](TProjInfo& project, const std::string& mode) {
        if (!TFM_CallVynNae::SetCopyMode(&project, mode)) return false;
        TFM_CallVynNae dlg(QApplication::activeWindow());
        dlg.exec();
        // Whether something was picked is told by the browser's global flag, not by the dialog's
        // result code.
        return CallNaeDone;
    };
    d.copyCondition = [](int& part, int& method) {
        TFM_24ECdt dlg(QApplication::activeWindow());
        // On cancel the caller's values stay untouched and false stops the copy.
        if (dlg.exec() != QDialog::Accepted) return false;
        part = dlg.Part();
        method = dlg.Method();
        return true;
    };
    d.codePart = [](int& part) {
        TFM_24ECdt2 dlg(QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted) return false;
        part = dlg.Part();
        return true;
    };
    for (const char* code : {"RptB09", "RptB11"})
        rpt::SetRptWindowOpener(code, [code](TProjInfo& p, rpt::TFM_RptMain& main) {
            TFM_24EKMA window(&main, [&main](const std::string& c) { main.RunOptionForm(c); });
            window.InitBudget(p, code);
            // exec blocks until the window closes, so the local window and the reference to main
            // held by its print callback stay valid throughout.
            window.exec();
        });
}

} // namespace vyn
