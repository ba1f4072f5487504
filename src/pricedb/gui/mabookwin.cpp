/*
 * Shows a project's material table as a sheet, with the applied price and up to five compared
 * price slots for the current record above the grid. SetInit must accept the project before
 * FormShow builds the grid from the project's settings; from then on MCODEDataChange refills the
 * panels whenever the table's record moves. Marks are kept by material code and feed the price
 * update and the database call, while the find dialog adds to them. Browse and edit mode exclude
 * each other's actions: marking works in browse mode, and entering edit mode drops the marks.
 */
#include "pricedb/gui/mabookwin.h"

#include <QAbstractItemDelegate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "panellayer/findexpr.h"
#include "platform/msgbox.h"
#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/supplierwin.h"
#include "pricedb/mabook.h"
#include "pricedb/mpsprice.h"

namespace vyn {

namespace {

// Gives empty text when the table is closed, stands past its last record or lacks the field. The
// panels can thus be filled for an empty table or an older layout without checks at each call.
std::string Field(TVynTable& t, const std::string& name) {
    if (!t.Active() || t.Eof() || t.Data().FieldIndex(name) < 0) return {};
    return t.Data().GetString(name);
}
// Returns 0 in the same cases as Field, which MCODEDataChange then treats as a slot without a
// price.
double Number(TVynTable& t, const std::string& name) {
    if (!t.Active() || t.Eof() || t.Data().FieldIndex(name) < 0) return 0;
    return t.Data().GetDouble(name);
}

} // namespace

TFM_MaBook::TFM_MaBook(QWidget* parent) : QDialog(parent) {
    resize(1000, 620);
    auto* bar = new QToolBar(this);
    C_Sbt_Juk = AddToolButton(bar, u"적용단가갱신"_qs);
    C_Sbt_Juk->setToolTip(u"적용단가 갱신(Ctrl+J)"_qs);
    C_Sbt_Company = AddToolButton(bar, u"관련업체조회"_qs);
    C_Sbt_DBCall = AddToolButton(bar, u"DB 호출"_qs);
    C_Sbt_DBCall->setToolTip(u"DB 호출(Ctrl+B)"_qs);
    C_Sbt_Find = AddToolButton(bar, u"찾기"_qs);
    C_Sbt_Find->setToolTip(u"찾기(F4)"_qs);
    C_Sbt_Close = AddToolButton(bar, u"닫기"_qs);
    C_Sbt_Close->setToolTip(u"닫기(Alt+X)"_qs);

    auto* head = new QWidget(this);
    auto* hg = new QGridLayout(head);
    hg->setContentsMargins(0, 0, 0, 0);
    hg->setSpacing(2);
    C_Pnl_Des = SunkenPanel(head);
    hg->addWidget(C_Pnl_Des, 0, 0, 1, 6);
    auto* juk = new QWidget(head);
    auto* jg = new QGridLayout(juk);
    jg->setContentsMargins(0, 0, 0, 0);
    jg->setSpacing(1);
    C_Lbl_Juk = new QLabel(juk);
    C_Pnl_JukPg = SunkenPanel(juk);
    jg->addWidget(C_Lbl_Juk, 0, 0, 1, 2);
    jg->addWidget(C_Pnl_JukPg, 1, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        jg->addWidget(new QLabel(QStringLiteral("#%1").arg(i + 1), juk), i + 2, 0);
        C_Pnl_Juk[size_t(i)] = SunkenPanel(juk);
        C_Pnl_Juk[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        jg->addWidget(C_Pnl_Juk[size_t(i)], i + 2, 1);
    }
    hg->addWidget(juk, 1, 0);
    for (int n = 0; n < 5; ++n) {
        auto* book = new QWidget(head);
        auto* bg = new QVBoxLayout(book);
        bg->setContentsMargins(0, 0, 0, 0);
        bg->setSpacing(1);
        C_Lbl_T[size_t(n)] = new QLabel(book);
        C_Lbl_T[size_t(n)]->setAlignment(Qt::AlignCenter);
        bg->addWidget(C_Lbl_T[size_t(n)]);
        // Walks over the addresses of the member pointers, so that one loop both creates the five
        // panels and stores them in their arrays.
        for (QLabel** l : {&C_Pnl_Pg[size_t(n)], &C_Pnl_CS[size_t(n)], &C_Pnl_IG[size_t(n)],
                           &C_Pnl_ID[size_t(n)], &C_Pnl_Area[size_t(n)]}) {
            *l = SunkenPanel(book);
            bg->addWidget(*l);
        }
        C_Pnl_CS[size_t(n)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        C_Pnl_Book[size_t(n)] = book;
        // Stays hidden until FormShow finds a name for this slot.
        book->hide();
        hg->addWidget(book, 1, n + 1);
    }
    auto* foot = new QHBoxLayout;
    C_Pnl_SubDsp = SunkenPanel(this);
    C_Pnl_Comp = SunkenPanel(this);
    foot->addWidget(C_Pnl_SubDsp, 1);
    foot->addWidget(C_Pnl_Comp, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(bar);
    main->addWidget(head);
    // Holds the header at the top until FormShow inserts the grid. It has stretch factor 0, so the
    // grid with factor 1 then takes the free height.
    main->addStretch();
    main->addLayout(foot);
    connect(C_Sbt_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_Sbt_Juk, &QToolButton::clicked, this, &TFM_MaBook::C_Sbt_JukClick);
    connect(C_Sbt_DBCall, &QToolButton::clicked, this, &TFM_MaBook::C_Sbt_DBCallClick);
    connect(C_Sbt_Company, &QToolButton::clicked, this, &TFM_MaBook::C_Sbt_CompanyClick);
    connect(C_Sbt_Find, &QToolButton::clicked, this, &TFM_MaBook::C_Sbt_FindClick);
}

TFM_MaBook::~TFM_MaBook() = default;

// Has to return true before FormShow is called, which uses project_ unchecked. On false no table
// has been opened here and the window is not to be shown.
bool TFM_MaBook::SetInit(TProjInfo& project, uint32_t recno) {
    project_ = &project;
    recno_ = recno;
    if (!CanShowMaterialBook(project)) return false;
    // Values other than 2 and 3 fall back to the first price: AcostMa 3 colours the third panel,
    // AcostMa 0 the first. FormShow repeats the same choice for the editable F_MA column, and the
    // two must agree.
    const int c = project.AcostMa == 2 || project.AcostMa == 3 ? project.AcostMa : 1;
    C_Pnl_Juk[size_t(c - 1)]->setStyleSheet(u"color: red;"_qs);
    // Both company tables are read by MCODEDataChange for each record shown, so they are opened
    // before the first display.
    EnsureTableOpen(CmpyInfoTable);
    EnsureTableOpen(CmpyRelaTable);
    return true;
}

// Builds the column list first, then the grid, then its handlers, and positions the table last. It
// inserts a new grid into the layout, so it is meant to run once per window.
void TFM_MaBook::FormShow() {
    TProjInfo& p = *project_;
    setWindowTitle(u"자재조서 【"_qs + Q(Trim(p.Code)) + u"】"_qs);
    TVynTable& mcode = p.Table(TblMCode);
    const int c = p.AcostMa == 2 || p.AcostMa == 3 ? p.AcostMa : 1;
    // Only the applied price, its page and the slots' prices and pages are edited.
    std::vector<TListColumn> cols = {{"F_CODE", u"코드"_qs, 90, true}};
    if (UserConfig.SCode) cols.push_back({"F_SCODE", u"시설자재코드"_qs, 90, true});
    cols.insert(cols.end(), {{"F_DES", u"명칭"_qs, 90, true},
                             {"F_SIZE", u"규격"_qs, 80, true},
                             {"F_QUNIT", u"단위"_qs, 35, true},
                             {"F_MA" + std::to_string(c), u"적용단가"_qs, 90},
                             {"F_PGJY", u"Page"_qs, 60}});
    const std::array<const std::string*, 5> names = {&p.MaName1, &p.MaName2, &p.MaName3, &p.MaName4,
                                                     &p.MaName5};
    const std::array<int, 5> order = {p.MaCal11, p.MaCal12, p.MaCal13, p.MaCal14, p.MaCal15};
    slots_ = 0;
    for (int n = 1; n <= 5; ++n) {
        const std::string& name = *names[size_t(n - 1)];
        // The first blank name ends the slots. With names in places 1, 2 and 4, slots_ becomes 2
        // and the fourth is not shown.
        if (IsBlank(name)) break;
        slots_ = n;
        C_Pnl_Book[size_t(n - 1)]->show();
        C_Lbl_T[size_t(n - 1)]->setText(Q(SlotTitle(n, name, order)));
        // Slot 2 takes its price from F_CS02 and its page from F_PG02; MCODEDataChange builds the
        // field names the same way.
        cols.push_back({"F_CS0" + std::to_string(n), Q(Trim(name)), 90});
        cols.push_back({"F_PG0" + std::to_string(n), u"Page"_qs, 35});
    }
    C_Dbg_MaBook = std::make_unique<TTableGrid>(this, mcode, cols, false);
    // The layout holds the bar, the header, the stretch and the footer at 0 to 3, so inserting at
    // 3 puts the grid just above the footer.
    static_cast<QVBoxLayout*>(layout())->insertWidget(3, C_Dbg_MaBook->Grid(), 1);
    MarkRows(C_Dbg_MaBook->Grid(), [this](const std::string& code) { return Marks.Has(code); });
    C_Dbg_MaBook->Grid()->installEventFilter(this);
    // Enter in a cell editor moves on: the next column, from the last one to
    // the first column of the next row.
    connect(C_Dbg_MaBook->Grid()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Qt's own delegates send SubmitModelCache for Enter; Tab, Escape and loss of
                // focus come with other hints and do not move the cell here.
                if (!EditMode || hint != QAbstractItemDelegate::SubmitModelCache) return;
                TVQ_DBGrid* g = C_Dbg_MaBook->Grid();
                const QModelIndex at = g->currentIndex();
                if (!at.isValid()) return;
                int row = at.row(), col = at.column() + 1;
                // In a grid of 10 columns, Enter in column 9 of row 4 goes to row 5, column 0. On
                // the last row it returns to column 0 of that same row.
                if (col >= g->model()->columnCount()) {
                    col = 0;
                    if (row + 1 < g->model()->rowCount()) ++row;
                }
                g->setCurrentIndex(g->model()->index(row, col));
            });
    C_Dbg_MaBook->Grid()->OnMouseDown = [this, &mcode](TVQ_DBGrid*, Qt::MouseButton,
                                                       Qt::KeyboardModifiers m, int, int y) {
        // Marks change in browse mode alone. The code comes from the table's current record, so
        // the table must already stand on the clicked row.
        if (y >= 0 && !EditMode && !mcode.Eof()) {
            if (m & Qt::ControlModifier)
                Marks.Toggle(mcode.Data().GetString("F_CODE"));
            else if (m & Qt::ShiftModifier)
                Marks.Range(mcode);
            C_Dbg_MaBook->Reload();
        }
        MCODEDataChange();
    };
    OnRowChanged(C_Dbg_MaBook->Grid(), [this] { MCODEDataChange(); });
    AddPopup({C_Dbg_MaBook->Grid()},
             {{u"수정"_qs, u"F7"_qs, [this] { C_Spt_ModeClick(); }},
              {u"찾기"_qs, u"F4"_qs, [this] { C_Sbt_Find->click(); }},
              {u"모두선택"_qs, u"Ctrl+A"_qs,
               [this] {
                   if (EditMode) return;
                   TVynTable& m = project_->Table(TblMCode);
                   // Old marks go first, so the result is exactly the codes met on this walk.
                   Marks.Clear();
                   for (m.GoTop(); !m.Eof(); m.Skip(1))
                       Marks.Add(m.Data().GetString("F_CODE"));
                   // The walk ends past the last record; going back to the top gives the grid and
                   // the panels a valid record again. The earlier position is not restored.
                   m.GoTop();
                   C_Dbg_MaBook->Reload();
               }},
              {u"적용단가 갱신"_qs, u"Ctrl+J"_qs, [this] { C_Sbt_JukClick(); }},
              {u"적용단가 소수점 자리수 갱신"_qs, u"Ctrl+D"_qs, [this] { C_Sbt_JukClick(); }},
              {u"DB 호출"_qs, u"Ctrl+B"_qs, [this] { C_Sbt_DBCallClick(); }},
              {u"관련업체조회"_qs, {}, [this] { C_Sbt_CompanyClick(); }},
              {u"닫기"_qs, u"Alt+X"_qs, [this] { reject(); }}});
    C_Lbl_Juk->setText(Q(AppliedPriceTitle(p.MaCal2)));
    // Record number 0 means no particular record and leaves the table where it stands.
    if (recno_) mcode.Go(recno_);
    C_Dbg_MaBook->Reload();
    MCODEDataChange();
}

// Reads everything from the table's current record, so callers move the table first. Past the end,
// the helpers return empty text and zeros, which blanks the slot panels.
void TFM_MaBook::MCODEDataChange() {
    TVynTable& m = project_->Table(TblMCode);
    const std::string code = Field(m, "F_CODE"), std = Field(m, "F_CODE2");
    C_Pnl_SubDsp->setText(Q(CodeSystemText(code, std, Field(m, "F_SCODE"), Field(m, "F_SCODE1"))));
    C_Pnl_Comp->setText(Q(GetCompany(std, CmpyRelaTable, CmpyInfoTable)));
    C_Pnl_Des->setText(Q(code + " " + Trim(Field(m, "F_DES")) + " / " + Trim(Field(m, "F_SIZE"))));
    C_Pnl_JukPg->setText(Q(Field(m, "F_PGJY")));
    for (int i = 0; i < 3; ++i)
        C_Pnl_Juk[size_t(i)]->setText(Q(SheetPriceText(Number(m, "F_MA" + std::to_string(i + 1)))));
    const std::array<const std::string*, 5> names = {&project_->MaName1, &project_->MaName2,
                                                     &project_->MaName3, &project_->MaName4,
                                                     &project_->MaName5};
    for (int n = 1; n <= slots_; ++n) {
        const size_t i = size_t(n - 1);
        const std::string k = "0" + std::to_string(n);
        const double price = Number(m, "F_CS" + k);
        // A price of 0 counts as an unused slot. Its panels must be cleared, or they would go on
        // showing the previous record's values.
        if (price == 0) {
            for (QLabel* l : {C_Pnl_Pg[i], C_Pnl_CS[i], C_Pnl_IG[i], C_Pnl_ID[i], C_Pnl_Area[i]})
                l->clear();
            continue;
        }
        // The slot's entry code is decoded together with the slot's book name into the mark,
        // delivery and area texts.
        TSlotDetails d = DecodeEntryCode(Field(m, "F_ID" + k), *names[i]);
        C_Pnl_Pg[i]->setText(Q(Trim(Field(m, "F_PG" + k))));
        C_Pnl_CS[i]->setText(Q(SheetPriceText(price)));
        C_Pnl_IG[i]->setText(Q(d.mark));
        C_Pnl_ID[i]->setText(Q(d.delivery));
        C_Pnl_Area[i]->setText(Q(d.area));
    }
}

void TFM_MaBook::C_Sbt_JukClick() {
    if (Marks.Empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.", "경고");
        return;
    }
    // The grid is reloaded when the update reports a change; otherwise the rows stay as they are.
    if (ShowAppliedPriceUpdate(this, *project_, Marks.Codes())) C_Dbg_MaBook->Reload();
}

void TFM_MaBook::C_Sbt_DBCallClick() {
    if (InitMaterialDb(this, *project_, Marks.Codes(), false)) C_Dbg_MaBook->Reload();
    // The modal window has run in between, so both company tables are ensured open again before
    // MCODEDataChange reads them.
    EnsureTableOpen(CmpyInfoTable);
    EnsureTableOpen(CmpyRelaTable);
    MCODEDataChange();
}

void TFM_MaBook::C_Sbt_FindClick() {
    TVynTable& m = project_->Table(TblMCode);
    std::vector<std::string> keys;
    // FindDone is global and may still be set from an earlier search, so it is reset before the
    // dialog runs.
    FindDone = false;
    if (!RunFindDialog(this, "MCODE", project_, keys)) return;
    if (FindDone && FindRecNo) m.Go(FindRecNo);
    // Found codes join the existing marks, whether or not a record was chosen.
    for (const std::string& c : keys)
        Marks.Add(c);
    C_Dbg_MaBook->Reload();
    // The table was moved directly, so the grid's current row has to be brought to it.
    C_Dbg_MaBook->Grid()->SyncToSource();
    MCODEDataChange();
}

void TFM_MaBook::C_Sbt_CompanyClick() {
    // Suppliers are related by the standard code in F_CODE2; a material without one has nothing to
    // look up.
    const std::string std = Field(project_->Table(TblMCode), "F_CODE2");
    if (IsBlank(std)) {
        ShowMessage(MsgKind::Warning, "표준코드에서만 적용이 됩니다.", "");
        return;
    }
    ShowRelatedSuppliers(this, std);
    EnsureTableOpen(CmpyInfoTable);
    EnsureTableOpen(CmpyRelaTable);
}

void TFM_MaBook::C_Spt_ModeClick() {
    EditMode = !EditMode;
    if (EditMode) Marks.Clear();
    // The same grid is kept and just its options change, so the handlers and the position survive
    // the switch.
    C_Dbg_MaBook->Grid()->SetOptions(EditMode ? DefaultDBGridOptions : ListDBGridOptions);
    C_Dbg_MaBook->Reload();
}

bool TFM_MaBook::eventFilter(QObject* o, QEvent* e) {
    if (!C_Dbg_MaBook || o != C_Dbg_MaBook->Grid() || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    TVynTable& m = project_->Table(TblMCode);
    switch (k->key()) {
    case Qt::Key_Space:
        // While editing, the space bar is left to the grid.
        if (EditMode) break;
        if (!m.Eof()) Marks.Toggle(m.Data().GetString("F_CODE"));
        m.Skip(1);
        // Skipping from the last record runs past the end; stepping back keeps the last row
        // current, so repeated presses stay there and toggle it.
        if (m.Eof()) m.GoBottom();
        C_Dbg_MaBook->Reload();
        MCODEDataChange();
        return true;
    case Qt::Key_Escape:
        // Escape goes back one stage per press: it leaves edit mode, then drops the marks, then
        // closes the window.
        if (EditMode) {
            C_Spt_ModeClick();
        } else if (!Marks.Empty()) {
            Marks.Clear();
            C_Dbg_MaBook->Reload();
        } else {
            reject();
        }
        return true;
    case Qt::Key_F:
        // A plain F goes on to the grid.
        if (!(k->modifiers() & Qt::ControlModifier)) break;
        C_Sbt_FindClick();
        return true;
    case Qt::Key_F7:
        if (!EditMode) C_Spt_ModeClick();
        return !EditMode;
    default:
        break;
    }
    return QDialog::eventFilter(o, e);
}

bool ShowMaterialBook(QWidget* parent, TProjInfo& project, uint32_t recno) {
    TFM_MaBook w(parent);
    if (!w.SetInit(project, recno)) return false;
    // The grid exists only after FormShow, so it has to come before the window is shown.
    w.FormShow();
    w.showMaximized();
    w.exec();
    return true;
}

} // namespace vyn
