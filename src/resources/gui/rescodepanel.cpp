#include "resources/gui/rescodepanel.h"

#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/itemcopy.h"
#include "boq/subwinport.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/seldisplay.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "resources/gui/pricecolswitchdlg.h"
#include "resources/gui/respanelgrid.h"
#include "resources/gui/sortwin.h"
#include "resources/gui/uselistwin.h"
#include "resources/pricedbport.h"
#include "resources/rescopy.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// Caller mode of the auxiliary window opened from a code panel.
constexpr int kSubWinResPanelCall = 20;

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}

PanelKind PanelOf(ResKind k) {
    return k == ResKind::Material ? PanelKind::MCode
           : k == ResKind::Labour ? PanelKind::LCode
                                  : PanelKind::GCode;
}

// The grid slot of each logical column, in the kinds' column order.
const std::vector<GridSlot>& Slots(ResKind k) {
    static const std::vector<GridSlot> expense = {gcCode, gcSCode, gcName, gcSize, gcUnit,
                                                  gcMa1,  gcLa1,   gcEq1,  gcMa2,  gcLa2,
                                                  gcEq2,  gcMa3,   gcLa3,  gcEq3,  gcBigo};
    static const std::vector<GridSlot> material = {gcCode, gcU,   gcSCode, gcName, gcSize,
                                                   gcUnit, gcMa1, gcMa2,   gcMa3,  gcBigo};
    static const std::vector<GridSlot> labour = {gcCode, gcU,   gcSCode, gcName, gcSize,
                                                 gcUnit, gcLa1, gcLa2,   gcLa3,  gcBigo};
    return k == ResKind::Expense ? expense : k == ResKind::Material ? material : labour;
}

bool (*const kDeletes[3])(TProjInfo&, const KeyList&, int&) = {
    DeleteSelectedMaterials, DeleteSelectedLabour, DeleteSelectedExpenses};
bool (*const kCopies[3])(const ResourceCopySource&, TProjInfo&) = {
    CopySelectedMaterialsToProject, CopySelectedLabourToProject, CopySelectedExpensesToProject};

// The kind's copy of the rows of the running drag into `target`.
bool CopyDraggedRows(ResKind kind, TProjInfo& target) {
    if (!DragInfo.Proj || !DragInfo.SelectList) return false;
    const ResourceCopySource src{DragInfo.Proj, DragInfo.SelectList, DragInfo.TableName};
    return kCopies[int(kind)](src, target);
}

// The row window's scroll bar, repainted only when its handle moves: paging
// moves the position on every page, mostly by less than a pixel.
class TRowScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        if (change == SliderValueChange && !isSliderDown() && handle == handle_) return;
        handle_ = handle;
        QScrollBar::sliderChange(change);
    }
    void resizeEvent(QResizeEvent* e) override {
        handle_ = QRect();
        QScrollBar::resizeEvent(e);
    }

private:
    QRect handle_;
};

bool IsShiftMove(int key) {
    return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
           key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

bool DropResRowsOnProject(TProjInfo& target, const std::string& sourceMark) {
    ResKind kind;
    if (!ResKindOfTable(sourceMark, kind)) return false;
    if (DragInfo.TableName == sourceMark) CopyDraggedRows(kind, target);
    return true;
}

ResCopyRecord& LastResCopy() {
    static ResCopyRecord record;
    return record;
}

void RegisterResCodePanels() {
    SetPanelFactory(PanelKind::MCode,
                    [](QWidget* parent) -> TWorkPanel* { return new TMCodePanel(parent); });
    SetPanelFactory(PanelKind::LCode,
                    [](QWidget* parent) -> TWorkPanel* { return new TLCodePanel(parent); });
    SetPanelFactory(PanelKind::GCode,
                    [](QWidget* parent) -> TWorkPanel* { return new TGCodePanel(parent); });
}

TResCodePanel::TResCodePanel(ResKind kind, QWidget* parent, int rows)
    : QWidget(parent), TWorkPanel(PanelOf(kind)), kind_(kind) {
    RowWindowKind k;
    k.rows = rows > 0 ? rows : CodeRowLast;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    rows_.resize(size_t(k.rows + 2));
    window_ = std::make_unique<TRowWindow>(k, *this, noExpanded_);
    Build();
}

TResCodePanel::~TResCodePanel() {
    if (DragInfo.SelectList == &TSelectList) DragInfo = TDragInfo{};
}

void TResCodePanel::Build() {
    setProperty("helpContext", Info().helpContext);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pnlGrid_ = new QWidget(this);
    auto* gl = new QVBoxLayout(pnlGrid_);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    f_ = new QLineEdit(pnlGrid_);
    f_->setGeometry(0, 0, 1, 1);
    f_->setFocusPolicy(Qt::NoFocus);
    grid_ = new TVynGrid(pnlGrid_);
    // The grid paints its whole client area: nothing beneath it needs painting.
    grid_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    priceFont_ = VynFont(9);
    const QFontMetrics priceMetrics(priceFont_);
    priceAscent_ = priceMetrics.ascent();
    for (size_t ch = 32; ch < priceAdvance_.size(); ++ch)
        priceAdvance_[ch] = priceMetrics.horizontalAdvance(QChar(char16_t(ch)));
    SetupPanelGrid(*grid_, Info().codeClass, window_->Rows());
    grid_->setMinimumHeight(PanelGridHeight(*grid_)); // no row cut off at the bottom
    gl->addWidget(grid_, 1);

    // Bottom price strip: the code-system text over three price sets.
    strip_ = new QWidget(pnlGrid_);
    strip_->setFixedHeight(100);
    strip_->setAutoFillBackground(true);
    QPalette pal = strip_->palette();
    pal.setColor(QPalette::Window, VynColor(clWindow));
    strip_->setPalette(pal);
    QFont stripFont = VynFixedFont(Info().stripFontSize);
    codeSystem_ = new QLabel(strip_);
    codeSystem_->setGeometry(0, 0, 600, 20);
    codeSystem_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    codeSystem_->setFont(VynFixedFont(9));
    const bool expense = kind_ == ResKind::Expense;
    const int parts = expense ? 4 : 1;
    const char16_t* heads[4] = {u"재 료 비", u"노 무 비", u"경    비", u"합    계"};
    const int x0 = expense ? 1 : 2;
    for (int part = 0; part < parts; ++part) {
        const char16_t* h =
            expense ? heads[part] : (kind_ == ResKind::Material ? heads[0] : heads[1]);
        auto* head = new QLabel(QString::fromUtf16(h), strip_);
        head->setFont(stripFont);
        head->setGeometry(32 + 100 * part, 22, expense ? 80 : 120, 16);
        if (expense) head->setAlignment(Qt::AlignRight);
    }
    values_.assign(3, {});
    for (int set = 0; set < 3; ++set) {
        const std::string title =
            "#" + std::to_string(set + 1) + (kind_ == ResKind::Material ? "" : ":");
        auto* t = new QLabel(QString::fromStdString(title), strip_);
        t->setFont(stripFont);
        t->move(x0, 38 + 18 * set);
        titles_.push_back(t);
        for (int part = 0; part < parts; ++part) {
            auto* v = new QLabel(strip_);
            v->setFont(stripFont);
            v->setAlignment(Qt::AlignRight);
            v->setGeometry(32 + 100 * part, 38 + 18 * set, 80, 16);
            values_[size_t(set)].push_back(v);
        }
    }
    gl->addWidget(strip_);
    outer->addWidget(pnlGrid_, 1);

    auto* right = new QWidget(this);
    right->setFixedWidth(16);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    auto* exitBox = new QWidget(right);
    exitBox->setFixedHeight(20);
    exit_ = new QToolButton(exitBox);
    exit_->setText(QStringLiteral("X"));
    QFont bold = exit_->font();
    bold.setBold(true);
    exit_->setFont(bold);
    exit_->setToolTip(QString::fromUtf16(u"창닫기"));
    exit_->setGeometry(0, 0, 16 - 3, 20);
    exit_->setFocusPolicy(Qt::NoFocus);
    rl->addWidget(exitBox);
    scb_ = new TRowScrollBar(Qt::Vertical, right);
    scb_->setFocusPolicy(Qt::NoFocus);
    scb_->setRange(0, 0);
    rl->addWidget(scb_, 1);
    outer->addWidget(right);

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { GridDrawCell(p, col, row, r, st); };
    // The grid fires these before it moves; the status follows once the
    // cursor is there, or on the key's release while a key is held.
    auto selected = [this](int row) {
        if (pushing_) return;
        if (keyReleased_) {
            QMetaObject::invokeMethod(
                this, [this] { RowChanged(); }, Qt::QueuedConnection);
        } else {
            RowChangedQuiet(row);
            statusPending_ = true;
        }
    };
    grid_->OnVqSelectRow = [selected](TVynGrid*, int, int row) { selected(row); };
    grid_->OnVqSelectCol = [this, selected](TVynGrid*, int, int row) {
        if (!rowSelect_) selected(row);
    };
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (GridKey(key, mods)) key = 0;
    };
    grid_->OnEditModeCh = [this](TVqCustomGrid*, bool shown) { EditorToggled(shown); };
    grid_->OnSetEditText = [this](TVqCustomGrid*, int col, int row, const QString& text) {
        EditTextChanged(col, row, text);
    };
    grid_->OnMouseDown = [this](TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers mods, int x,
                                int y) {
        keyReleased_ = true; // no key is held while the mouse is pressed
        int col = -1, row = -1;
        grid_->MouseToCell(x, y, col, row);
        pressAt_ = {x, y};
        const bool dataRow = row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0;
        dropEnabled_ = col == 0 && dataRow && rows_[size_t(row)].mark == "+";
        const bool gesture = mods & (Qt::ShiftModifier | Qt::ControlModifier);
        if (dataRow && (col == 0 || gesture) && grid_->Row() != row) grid_->SetRow(row);
        if (!gesture) return;
        gesture_ =
            (mods & Qt::ShiftModifier) ? SelectGesture::ShiftClick : SelectGesture::CtrlClick;
        RowChanged();
    };
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setAcceptDrops(true);
    ConnectRowScrollBar(
        *scb_, *this, *window_, *grid_, [this] { return !rowSelect_ && grid_->EditorMode(); },
        [this](bool show) { AfterMove(show); });
    connect(exit_, &QToolButton::clicked, this, [this] {
        if (OnExitClick) OnExitClick(this);
    });
}

// ---- rows ----

void TResCodePanel::ReadListRow(int row, TVynTable& list, bool, bool) {
    Row& r = rows_.at(size_t(row));
    const xbase::Table& d = list.Data();
    auto str = [&](const char* f) {
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetString(i) : std::string();
    };
    const auto& cols = Info().columns;
    r.cells.assign(cols.size() + 1, {});
    CodeSystemFields cs{str("F_CODE"), str("F_CODE1"), str("F_CODE2"), str("F_SCODE"),
                        str("F_SCODE1")};
    for (size_t i = 0; i < cols.size(); ++i) {
        const ResColumn& c = cols[i];
        if (c.role == ResColRole::Letter)
            r.cells[i + 1] = CodeSystemLetter(kind_, cs);
        else if (c.role == ResColRole::Price)
            r.cells[i + 1] = FormatNumMinDecimals(d.GetDouble(d.FieldIndex(c.field)), 0, 3);
        else
            r.cells[i + 1] = TrimRight(str(c.field));
    }
    r.code = TrimRight(cs.code);
    r.name = TrimRight(str("F_DES"));
    r.size = TrimRight(str("F_SIZE"));
    r.recNo = d.RecNo();
    r.mark = ListContains(TSelectList, FitBytes(r.code, 12)) ? "+" : "";
}

void TResCodePanel::BlankRow(int row) {
    rows_.at(size_t(row)) = Row{};
}

void TResCodePanel::MoveRow(int dst, int src) {
    rows_.at(size_t(dst)) = rows_.at(size_t(src));
}

int TResCodePanel::GridCol(int logical) const {
    const auto& cols = Slots(kind_);
    if (logical < 1 || size_t(logical) > cols.size()) return -1;
    const GridSlot s = cols[size_t(logical - 1)];
    return grid_->ColShown(s) ? grid_->ColIndex(s) : -1;
}

int TResCodePanel::LogicalCol(int gridCol) const {
    const auto& cols = Slots(kind_);
    for (size_t i = 0; i < cols.size(); ++i)
        if (grid_->ColShown(cols[i]) && grid_->ColIndex(cols[i]) == gridCol) return int(i) + 1;
    return 0;
}

bool TResCodePanel::RowEntry(int row, PanelRow& e) const {
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0) return false;
    const Row& r = rows_[size_t(row)];
    e = {};
    e.Code = r.code;
    e.Name = r.name;
    e.Size = r.size;
    return true;
}

TVynTable* TResCodePanel::Table() const {
    TProjInfo* p = XA_Vyn();
    return p ? &p->Table(Info().tableIndex) : nullptr;
}

bool TResCodePanel::TableOpen() const {
    TVynTable* t = Table();
    return t && t->Active();
}

int TResCodePanel::Slot() const {
    const TProjInfo* p = XA_Vyn();
    const int s = p ? FindOpenProject(p->Code) : 0;
    return s > 0 ? s : XProj_No;
}

void TResCodePanel::PushRows() {
    pushing_ = true;
    PushWindowRows(
        *grid_, *scb_, *window_, int(Info().columns.size()), [this](int c) { return GridCol(c); },
        [this](int r) -> const std::vector<std::string>& { return rows_[size_t(r)].cells; });
    pushing_ = false;
    grid_->viewport()->update();
}

void TResCodePanel::AfterMove(bool show) {
    PushRows();
    if (!show) return;
    if (keyReleased_) {
        ShowRowStatus();
    } else {
        RowChangedQuiet(grid_->Row());
        statusPending_ = true;
    }
}

void TResCodePanel::RowChanged() {
    ShowRowStatus();
    SelectRows(gesture_, grid_->Row());
}

void TResCodePanel::RowChangedQuiet(int row) {
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 || !TableOpen()) return;
    TVynTable& t = *Table();
    if (t.RecNo() != rows_[size_t(row)].recNo) t.Go(rows_[size_t(row)].recNo);
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
    SelectRows(gesture_, row);
}

void TResCodePanel::OpenJob(int) {
    grid_->SetRow(1);
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(1);
    if (!SeekSoft(t, StartKey) ||
        TrimRight(t.Data().GetString(t.Data().FieldIndex("F_CODE"))) != TrimRight(StartKey))
        t.GoTop();
    window_->FillRows(1);
    PushRows();
    grid_->setFocus();
    ShowRowStatus();
    FireModeChg();
}

void TResCodePanel::GotoKey(const std::string& key, int, int row) {
    const bool following = CompareMode;
    CompareMode = false;
    if (TableOpen()) {
        window_->SetTables(Table(), nullptr);
        // Expense codes are sought softly; material and labour codes exactly.
        const std::string k = kind_ == ResKind::Expense ? Trim(key) : PadCode(key);
        if (window_->GotoKey(k, std::max(1, row), following && kind_ != ResKind::Expense)) {
            PushRows();
            grid_->setFocus();
            ShowRowStatus();
        }
    }
    CompareMode = following;
}

void TResCodePanel::ReloadWindow() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    // While a key is held the table stays open; labour always reads in code order.
    if (keyReleased_) {
        t.Reopen();
        t.SetOrder(1);
    } else if (kind_ == ResKind::Labour && t.IndexOrd() != 1) {
        t.SetOrder(1);
    }
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(std::max(1, grid_->Row()));
    window_->FillFrom(RowSource::List, reloadRecNo_);
    PushRows();
    ShowRowStatus();
    if (rowSelect_) FireModeChg();
}

void TResCodePanel::ReloadFromTopRow() {
    reloadRecNo_ = rows_[1].recNo;
    ReloadWindow();
}

void TResCodePanel::RefreshRows() {
    ReloadFromTopRow();
}

void TResCodePanel::PanelHiding() {
    if (!isVisible()) return;
    if (rows_[1].recNo == 0) {
        StartKey.clear();
        return;
    }
    StartKey = PadCode(rows_[1].code);
    const int row = grid_->Row();
    const Row& cur = rows_.at(size_t(std::clamp(row, 1, window_->Rows())));
    AddRecentEntry(Info().codeClass, Slot(), row, PadCode(cur.recNo ? cur.code : rows_[1].code), 0,
                   cur.name);
}

// ---- status ----

void TResCodePanel::ShowRowStatus() {
    const int row = grid_->Row();
    const bool has =
        row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0 && TableOpen();
    TProjInfo* p = XA_Vyn();
    const int set = p ? AppliedPriceSet(*p, kind_) : 1;
    if (set != redSet_) {
        redSet_ = set;
        for (int s = 0; s < 3; ++s) {
            const QColor c = VynColor(s + 1 == set ? clRed : clWindowText);
            for (QLabel* l : values_[size_t(s)]) {
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, c);
                l->setPalette(pal);
            }
            QPalette pal = titles_[size_t(s)]->palette();
            pal.setColor(QPalette::WindowText, c);
            titles_[size_t(s)]->setPalette(pal);
        }
    }
    if (!has) {
        for (auto& set : values_)
            for (QLabel* l : set)
                l->clear();
        codeSystem_->clear();
        if (OnSelectCol) OnSelectCol(grid_, 1000, 1000, !rowSelect_);
        return;
    }
    TVynTable& t = *Table();
    xbase::Table& d = t.Data();
    if (d.RecNo() != rows_[size_t(row)].recNo) d.Go(rows_[size_t(row)].recNo);
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
    auto num = [&](const std::string& f) {
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetDouble(i) : 0.0;
    };
    for (int s = 1; s <= 3; ++s) {
        const std::string n = std::to_string(s);
        if (kind_ == ResKind::Expense) {
            const double v[3] = {num("F_MA" + n), num("F_LA" + n), num("F_EQ" + n)};
            for (int part = 0; part < 3; ++part)
                values_[size_t(s - 1)][size_t(part)]->setText(
                    QString::fromLatin1(FormatNumMaxDecimals(v[part], 0, 1)));
            values_[size_t(s - 1)][3]->setText(
                QString::fromLatin1(FormatNumMaxDecimals(v[0] + v[1] + v[2], 0, 1)));
        } else {
            values_[size_t(s - 1)][0]->setText(QString::fromLatin1(FormatNumMaxDecimals(
                num((kind_ == ResKind::Material ? "F_MA" : "F_LA") + n), 0, 1)));
        }
    }
    auto str = [&](const char* f) { return d.GetString(d.FieldIndex(f)); };
    codeSystem_->setText(Q(CodeSystemText(
        kind_, {str("F_CODE"), str("F_CODE1"), str("F_CODE2"), str("F_SCODE"), str("F_SCODE1")})));
    if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), row, !rowSelect_);
}

QString TResCodePanel::PriceText(int set, int part) const {
    return values_.at(size_t(set - 1)).at(size_t(part))->text();
}
QString TResCodePanel::CodeSystemLabel() const {
    return codeSystem_->text();
}
bool TResCodePanel::PriceRed(int set) const {
    return set == redSet_;
}

void TResCodePanel::SetbPrc_Display(bool on) {
    stripOn_ = on;
    strip_->setVisible(on);
}

void TResCodePanel::FireModeChg() {
    if (OnModeChg)
        OnModeChg(this, Info().tableName, rowSelect_, !rowSelect_ && grid_->EditorMode(),
                  int(TSelectList.items.size()));
}

// ---- painting ----

void TResCodePanel::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    if (row == 0) {
        p.fillRect(rect.adjusted(1, 1, -1, -1), VynColor(grid_->FixedTopColor()));
        if (col == 0) {
            const int s = Slot();
            if (XA_Vyn() && s >= 1 && s <= 7) {
                p.setPen(VynColor(clRed));
                p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                           QString(QChar(0x2473 + s)));
            }
            return;
        }
        const QString cap = grid_->Cells(col, 0).trimmed();
        p.setPen(VynColor(clWindowText));
        if (p.fontMetrics().horizontalAdvance(cap) > rect.width())
            p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, cap);
        else
            p.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, cap);
        return;
    }
    if (row > window_->Rows()) return;
    if (col == 0) {
        if (rows_[size_t(row)].mark == "+") p.fillRect(rect, VynColor(clRed));
        return;
    }
    const ResColumn* c = ResColumnAt(kind_, LogicalCol(col));
    if (!c || c->role != ResColRole::Price) return;
    const QString raw = grid_->Cells(col, row).trimmed();
    if (raw.isEmpty()) return;
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    p.fillRect(rect, (st & gdSelected) ? VynColor(clHighlight) : VynColor(clWindow));
    // The shown text and its width, kept per cell while the value stays.
    const size_t at = size_t(row) * size_t(grid_->ColCount()) + size_t(col);
    if (priceCells_.size() <= at) priceCells_.resize(at + 1);
    PriceCell& cell = priceCells_[at];
    if (cell.raw != raw) {
        cell.raw = raw;
        const std::string text = FormatNumMinDecimals(raw.toDouble(), 0, 0);
        cell.text = QString::fromLatin1(text);
        // Number characters only: their advances add up without shaping.
        cell.width = 0;
        for (const char ch : text)
            cell.width += priceAdvance_[size_t(static_cast<unsigned char>(ch) & 0x7f)];
    }
    p.setFont(priceFont_);
    p.setPen(current ? VynColor(clWindow) : VynColor(clWindowText));
    p.drawText(QPoint(rect.right() - 2 - cell.width, rect.top() + 2 + priceAscent_), cell.text);
}

// ---- modes and editing ----

void TResCodePanel::ToggleMode() {
    GridOptions o = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                    goDrawFocusSelected | goColSizing | goColMoving | goThumbTracking;
    if (rowSelect_) {
        grid_->SetOptions(o | goEditing | goTabs);
        rowSelect_ = false;
        TSelectList.items.clear();
        for (Row& r : rows_)
            r.mark.clear();
        if (grid_->Col() < 1) grid_->SetCol(1);
        grid_->viewport()->update();
    } else {
        grid_->SetOptions(o | goRowSelect);
        rowSelect_ = true;
    }
    FireModeChg();
}

void TResCodePanel::EditRecord() {
    if (rowSelect_) {
        ToggleMode();
        return;
    }
    grid_->ShowEditor();
}

void TResCodePanel::AddRecord() {
    if (rowSelect_) ToggleMode();
    ColumnMoveAfterEdit = true;
    int row = std::max(1, grid_->Row());
    const int last = window_->Rows();
    if (rows_[size_t(row)].recNo != 0) {
        pushing_ = true;
        if (row == last) {
            for (int r = 1; r < last; ++r)
                MoveRow(r, r + 1);
        } else {
            for (int r = last - 1; r > row; --r)
                MoveRow(r + 1, r);
            ++row;
        }
        BlankRow(row);
        PushRows();
        pushing_ = true;
        grid_->SetRow(row);
        pushing_ = false;
    }
    grid_->SetCol(GridCol(ResColumnIndex(kind_, ResColRole::Code)));
    grid_->ShowEditor();
}

void TResCodePanel::EditTextChanged(int col, int row, const QString& text) {
    if (OnSelectCol) OnSelectCol(grid_, col, row, !rowSelect_);
    const std::string typed = Cp949FromQString(text);
    const EditFix fix = FixEditText(kind_, LogicalCol(col), typed, typed.size());
    if (!fix.changed) return;
    if (QLineEdit* ed = grid_->InplaceEditor()) {
        const QString fixed = Q(fix.text);
        ed->setText(fixed);
        ed->setCursorPosition(int(Q(fix.text.substr(0, fix.caret)).size()));
        ed->deselect();
    }
}

bool TResCodePanel::CommitCell(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn()) return false;
    moveArmed_ = true;
    const CommitResult r =
        CommitResField(*XA_Vyn(), kind_, LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    switch (r.action) {
    case CommitAction::Written:
    case CommitAction::Dropped:
        ReloadFromTopRow();
        return r.action == CommitAction::Written;
    case CommitAction::Appended:
        GotoKey(r.code, 0, row);
        return true;
    case CommitAction::Refused:
        RefuseEdit(gridCol, row, r.reopenEditor);
        break;
    }
    return false;
}

void TResCodePanel::RefuseEdit(int col, int row, bool reopen) {
    moveArmed_ = false;
    // The cell shows its old value (an added row's code cell stays empty).
    grid_->SetCellText(col, row, rows_[size_t(row)].recNo == 0 ? std::string() : editOld_);
    pushing_ = true;
    grid_->SetCol(col);
    grid_->SetRow(row);
    pushing_ = false;
    if (!reopen) return;
    grid_->setFocus();
    grid_->ShowEditor();
}

void TResCodePanel::EditorToggled(bool shown) {
    if (rowSelect_) return;
    if (shown) {
        const int col = grid_->Col(), row = grid_->Row();
        const ResColumn* c = ResColumnAt(kind_, LogicalCol(col));
        const bool added = rows_[size_t(std::clamp(row, 0, window_->Rows()))].recNo == 0;
        // The letter column, and every cell of an added row but its code,
        // never open: the cursor moves on instead.
        if (!c || c->role == ResColRole::Letter || (added && c->role != ResColRole::Code)) {
            editRow_ = 0;
            grid_->HideEditor();
            moveArmed_ = true;
            MoveAfterEdit(col, row);
            return;
        }
        editCol_ = col;
        editRow_ = row;
        editOld_ = TrimRight(grid_->CellText(col, row));
        FireModeChg();
        return;
    }
    FireModeChg();
    if (editRow_ == 0) return;
    const int ecol = editCol_, erow = editRow_;
    editRow_ = 0;
    const ResColumn* c = ResColumnAt(kind_, LogicalCol(ecol));
    const bool added = rows_[size_t(erow)].recNo == 0;
    const bool codeCell = c && c->role == ResColRole::Code;
    const std::string text = TrimRight(grid_->CellText(ecol, erow));
    if (cancel_) {
        cancel_ = false;
        if (added && codeCell)
            ReloadFromTopRow();
        else
            grid_->SetCellText(ecol, erow, editOld_);
        return;
    }
    if (added && codeCell && Trim(text).empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력해야 합니다.\r   취소 되었습니다.");
        ReloadFromTopRow();
        return;
    }
    if (text == editOld_) {
        moveArmed_ = true;
        MoveAfterEdit(ecol, erow);
        return;
    }
    CommitCell(ecol, erow, text);
    MoveAfterEdit(ecol, erow);
    if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), grid_->Row(), !rowSelect_);
}

void TResCodePanel::AdvanceRow(int row) {
    if (row < window_->Rows()) {
        grid_->SetRow(row + 1);
        return;
    }
    window_->SetCursor(row);
    AfterMove(window_->Scroll(ScrollCode::LineDown));
}

void TResCodePanel::MoveAfterEdit(int col, int row) {
    if (!moveArmed_) return;
    moveArmed_ = false;
    if (grid_->Col() != col || grid_->Row() != row || row < 1 || row > window_->Rows()) return;
    const bool hasCode = rows_[size_t(row)].recNo != 0;
    const int codeCol = GridCol(ResColumnIndex(kind_, ResColRole::Code));
    const bool codeTyped = !Trim(grid_->CellText(codeCol, row)).empty();
    const int lastCol = grid_->ColCount() - 1;
    if (!hasCode) {
        // An added row: the column advances once its code is typed.
        if (codeTyped) {
            if (col < lastCol) grid_->SetCol(col + 1);
        } else if (!ColumnMoveAfterEdit && row < window_->Rows()) {
            grid_->SetRow(row + 1);
        }
        return;
    }
    if (!ColumnMoveAfterEdit) {
        AdvanceRow(row);
        return;
    }
    if (col < lastCol) {
        grid_->SetCol(col + 1);
        return;
    }
    grid_->SetCol(1);
    AdvanceRow(row);
}

// ---- keys ----

bool TResCodePanel::GridKey(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    if (grid_->EditorMode()) {
        if (key == Qt::Key_Escape && !rowSelect_) {
            cancel_ = true;
            grid_->HideEditor();
            return true;
        }
        if (ctrl) {
            const char* jobs[][2] = {{"C", "C"}, {"V", "V"}, {"D", "D"}, {"X", "X"}, {"A", "A"}};
            for (auto& j : jobs)
                if (key == j[0][0] && OnEditJob) {
                    OnEditJob(j[1]);
                    return true;
                }
        }
        return false;
    }
    const int row = grid_->Row();
    const bool shift = mods & Qt::ShiftModifier;
    // Selection gestures apply to the row being left, before the grid moves.
    if ((shift && !ctrl && IsShiftMove(key)) || key == Qt::Key_Space) {
        gesture_ = key == Qt::Key_Space ? SelectGesture::Space : SelectGesture::ShiftClick;
        RowChangedQuiet(row);
        gesture_ = SelectGesture::None;
    } else if (ctrl && key == Qt::Key_A) {
        RowChangedQuiet(row);
        gesture_ = SelectGesture::None;
        return false;
    } else {
        gesture_ = SelectGesture::None;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_F:
            FindCode();
            return true;
        case Qt::Key_Y:
            ChangeCode();
            return true;
        case Qt::Key_U:
            BulkUpdate();
            return true;
        case Qt::Key_B:
            CallPriceDb();
            return true;
        case Qt::Key_C:
            CopySelection();
            return true;
        case Qt::Key_J:
            if (kind_ != ResKind::Material) return false;
            UpdateAppliedPrice();
            return true;
        case Qt::Key_K:
            if (kind_ != ResKind::Material) return false;
            ShowMaterialBook();
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!TableOpen() || (key == Qt::Key_End && rows_[size_t(row)].recNo == 0)) return true;
            key == Qt::Key_Home ? Table()->GoTop() : Table()->GoBottom();
            window_->SetCursor(1);
            window_->FillRows(1);
            grid_->SetRow(1);
            AfterMove(true);
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_F2:
        SelfCopy();
        return true;
    case Qt::Key_F10:
        // the main window's menu bar takes over, as its own F10 would
        if (QMenuBar* bar = window()->findChild<QMenuBar*>())
            if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
        return true;
    case Qt::Key_F7:
        if (rowSelect_) return false;
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        FireModeChg();
        return true;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        if (rowSelect_) DeleteRecord();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (rowSelect_ && ShowHistory) {
            ShowHistory(this);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        TSelectList.items.clear();
        for (Row& r : rows_)
            r.mark.clear();
        if (!rowSelect_) ToggleMode();
        grid_->viewport()->update();
        FireModeChg();
        return true;
    case Qt::Key_Space:
        if (row == window_->Rows()) {
            window_->SetCursor(row);
            AfterMove(window_->Scroll(ScrollCode::LineDown));
        } else {
            grid_->SetRow(row + 1);
        }
        return true;
    default:
        break;
    }
    ScrollCode code;
    if (key == Qt::Key_Up && row == 1)
        code = ScrollCode::LineUp;
    else if (key == Qt::Key_Down && row == window_->Rows())
        code = ScrollCode::LineDown;
    else if (key == Qt::Key_PageUp && row == 1)
        code = ScrollCode::PageUp;
    else if (key == Qt::Key_PageDown && row == window_->Rows())
        code = ScrollCode::PageDown;
    else
        return false;
    window_->SetCursor(row);
    AfterMove(window_->Scroll(code));
    return true;
}

void TResCodePanel::KeyReleased(int key, Qt::KeyboardModifiers mods) {
    keyReleased_ = true;
    bool run = statusPending_;
    statusPending_ = false;
    const int row = grid_->Row(), last = window_->Rows();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    if (rowSelect_ && ((shift && IsShiftMove(key)) || key == Qt::Key_Space)) run = true;
    if (!grid_->EditorMode() &&
        ((key == Qt::Key_Down && row == last) || (key == Qt::Key_Up && row == 1) ||
         (key == Qt::Key_PageDown && row == last) || (key == Qt::Key_PageUp && row == 1) ||
         (key == Qt::Key_Space && row == last) ||
         (ctrl && (key == Qt::Key_Home || key == Qt::Key_End))))
        run = true;
    if (run) RowChanged();
}

bool TResCodePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_) {
        if (e->type() == QEvent::FocusIn) {
            if (OnPanelEnter) OnPanelEnter(this, Slot(), Info().codeClass);
            FireModeChg();
        } else if (e->type() == QEvent::KeyPress) {
            keyReleased_ = false;
        } else if (e->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat()) KeyReleased(k->key(), k->modifiers());
        }
    } else if (o == grid_->viewport()) {
        const RowDragHooks hooks{
            [this](int row) {
                return row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0;
            },
            [this](const QMimeData& mime) { return AcceptsDrop(mime); }, [this] { StartDrag(); }};
        if (RowDragEvent(*e, *grid_, dropEnabled_, pressAt_, hooks)) return true;
        switch (e->type()) {
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (!d->mimeData() || !AcceptsDrop(*d->mimeData())) return true;
            d->acceptProposedAction();
            DropAt(*d->mimeData(), d->position().toPoint());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- drag and drop ----

void TResCodePanel::StartDrag() {
    dropEnabled_ = false;
    RunRowsDrag(grid_, XA_Vyn(), TSelectList, Info().tableName, Info().codeClass, Slot(),
                DragRunner);
}

bool TResCodePanel::AcceptsDrop(const QMimeData& mime) const {
    if (mime.hasFormat(QString::fromLatin1(BoqMimeProjectButton))) return true;
    std::string mark;
    int codeClass = 0;
    return ParseGridRows(mime, mark, codeClass) && codeClass == Info().codeClass;
}

void TResCodePanel::DropAt(const QMimeData& mime, QPoint at) {
    if (!AcceptsDrop(mime)) return;
    if (mime.hasFormat(QString::fromLatin1(BoqMimeProjectButton))) {
        // A project button: that project goes to the quarter of the screen.
        const int slot = mime.data(QString::fromLatin1(BoqMimeProjectButton)).toInt();
        const QSize size = grid_->viewport()->size();
        if (slot >= 1 && slot <= 7 && OnScreenSet)
            OnScreenSet(slot, DropQuadrant(at.x(), at.y(), 0, 0, size.width(), size.height()));
        return;
    }
    if (!TableOpen() || !CopyDraggedRows(kind_, *XA_Vyn())) return;
    Table()->GoTop();
    reloadRecNo_ = Table()->Eof() ? 0 : Table()->RecNo();
    ReloadWindow();
}

// ---- selection ----

void TResCodePanel::ToggleRowSelection(int row) {
    SelectRows(SelectGesture::CtrlClick, row);
}

void TResCodePanel::SelectRows(SelectGesture gesture, int row) {
    if (!rowSelect_ || row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 ||
        !TableOpen())
        return;
    gesture_ = SelectGesture::None;
    if (!CompareMode && gesture == SelectGesture::None) return;
    // A range runs from the first selected key in code order.
    if (!TSelectList.items.empty())
        selection_.SetAnchor(*std::min_element(TSelectList.items.begin(), TSelectList.items.end()));
    const Row& r = rows_[size_t(row)];
    TVynTable& t = *Table();
    selection_.Step(gesture, SelectRow{selTable_, r.code, 0, r.recNo}, CompareMode, t, t);
    for (Row& x : rows_)
        x.mark = x.recNo != 0 && ListContains(TSelectList, FitBytes(x.code, 12)) ? "+" : "";
    grid_->viewport()->update();
    FireModeChg();
}

// ---- commands ----

void TResCodePanel::DeleteRecord() {
    if (!rowSelect_ || !XA_Vyn()) return;
    const int row = grid_->Row();
    const bool single = TSelectList.items.empty();
    if (single) {
        if (rows_[size_t(row)].recNo == 0) return;
        TSelectList.items.push_back(FitBytes(rows_[size_t(row)].code, 12));
    }
    // The window restarts at the first visible row that stays.
    reloadRecNo_ = 0;
    for (int r = 1; r <= window_->Rows(); ++r) {
        const Row& x = rows_[size_t(r)];
        if (x.recNo == 0 || !ListContains(TSelectList, FitBytes(x.code, 12))) {
            reloadRecNo_ = x.recNo;
            break;
        }
    }
    int deleted = 0;
    const bool done = kDeletes[int(kind_)](*XA_Vyn(), TSelectList, deleted);
    if (done || single) TSelectList.items.clear();
    if (done) {
        ReloadWindow();
        ShowDeleteCount(deleted);
    }
}

void TResCodePanel::CopySelection() {
    if (!rowSelect_ || !XA_Vyn()) return;
    const int row = grid_->Row();
    if (TSelectList.items.empty() && row >= 1 && rows_[size_t(row)].recNo != 0) {
        TSelectList.items.push_back(FitBytes(rows_[size_t(row)].code, 12));
        rows_[size_t(row)].mark = "+";
        grid_->viewport()->update();
    }
    ResCopyRecord& c = LastResCopy();
    c.projectCode = XA_Vyn()->Code;
    c.codeClass = Info().codeClass;
    c.keys = TSelectList; // a copy: later selections leave it alone
    c.tableName = TSelectList.items.empty() ? "" : Info().tableName;
}

void TResCodePanel::PasteSelection() {
    if (grid_->EditorMode() || !XA_Vyn()) return;
    ResCopyRecord& c = LastResCopy();
    if (c.tableName.empty() || c.keys.items.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    const int slot = FindOpenProject(c.projectCode);
    TProjInfo* from = slot > 0 ? ProjSlot(slot) : nullptr;
    if (!from) {
        ShowMessage(MsgKind::Warning, "복사한 프로젝트가 닫혀 있습니다.");
        return;
    }
    KeyList keys = c.keys;
    ResourceCopySource src{from, &keys, c.tableName};
    reloadRecNo_ = rows_[1].recNo;
    if (kCopies[int(kind_)](src, *XA_Vyn())) ReloadWindow();
}

void TResCodePanel::MoveProject(const std::string& dir) {
    std::array<std::string, 7> codes;
    for (int s = 1; s <= 7; ++s)
        if (TProjInfo* p = ProjSlot(s)) codes[size_t(s - 1)] = p->Code;
    const int slot = Slot();
    const int to = NextProjectSlot(codes, slot, dir == "-" ? '-' : '+');
    const int row = grid_->Row();
    if (to != slot && OnHistory)
        OnHistory(this, to, Info().codeClass,
                  PadCode(rows_[size_t(std::clamp(row, 0, window_->Rows()))].code), row);
}

void TResCodePanel::ShowSort() {
    if (XA_Vyn()) OpenSortView(*XA_Vyn(), Info().codeClass, window());
}

void TResCodePanel::ShowUseList() {
    const int row = grid_->Row();
    const Row& r = rows_[size_t(std::clamp(row, 0, window_->Rows()))];
    if (!XA_Vyn() || Trim(r.code).empty()) {
        ShowMessage(MsgKind::Warning, Info().noCurrentCode);
        return;
    }
    OpenUseList(*XA_Vyn(), Info().codeClass, r.code, r.code + " " + r.name + " " + r.size,
                window());
}

bool TResCodePanel::HasSelection() const {
    if (!TSelectList.items.empty()) return true;
    ShowMessage(MsgKind::Warning, Info().noSelection);
    return false;
}

void TResCodePanel::CopyUnitPrice() {
    if (!HasSelection()) return;
    if (XA_Vyn() && RunPriceSwitch(window(), *XA_Vyn(), TSelectList, Info().priceKind, false,
                                   Info().priceCopyCaption)) {
        TSelectList.items.clear();
        ReloadFromTopRow();
    }
}

void TResCodePanel::ChangeCode() {
    if (!HasSelection() || !XA_Vyn()) return;
    if (!ShowCodeChange(*XA_Vyn(), TSelectList, Info().codeClass, window())) return;
    TSelectList.items.clear();
    ReloadFromTopRow();
    if (kind_ == ResKind::Expense) grid_->setFocus();
}

void TResCodePanel::BulkUpdate() {
    if (!HasSelection() || !XA_Vyn()) return;
    setProperty("helpContext", Info().bulkHelpContext);
    const bool done = RunBulkUpdate(*XA_Vyn(), TSelectList, Info().tableIndex);
    setProperty("helpContext", Info().helpContext);
    if (done) ReloadFromTopRow();
}

void TResCodePanel::UpdateAppliedPrice() {
    if (TSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    if (XA_Vyn() && RunAppliedPriceUpdate(*XA_Vyn(), TSelectList)) ReloadFromTopRow();
}

void TResCodePanel::SelfCopy() {
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    if (!TableOpen() || !GoRecord(*Table(), rows_[size_t(row)].recNo)) return;
    if (ShowSelfCopy(*XA_Vyn(), Info().codeClass, Info().tableName, window())) ReloadFromTopRow();
}

void TResCodePanel::SelectByCondition() {
    if (!rowSelect_) return;
    if (CompareMode) {
        if (kind_ == ResKind::Labour) TSelectList.items.clear();
        return;
    }
    if (!TableOpen()) return;
    // The material panel hands its own selection (the dialog adds to it);
    // labour and expense start from an empty list.
    std::vector<std::string> fresh;
    SelProject = XA_Vyn();
    SelKind = Info().tableName;
    SelCodeList = kind_ == ResKind::Material ? &TSelectList.items : &fresh;
    SelDone = false;
    {
        TFM_SelDisplay d(window());
        d.exec();
    }
    SelCodeList = nullptr;
    if (!SelDone) return;
    if (kind_ != ResKind::Material) TSelectList.items = std::move(fresh);
    TakeSelection(TSelectList.items);
    ReloadFromTopRow();
}

void TResCodePanel::TakeSelection(std::vector<std::string> codes) {
    TSelectList.items.clear();
    for (const std::string& c : codes) {
        const std::string key = FitBytes(Trim(c), 12);
        if (!Trim(key).empty() && !ListContains(TSelectList, key))
            ListEdit(TSelectList, "ADD", key);
    }
}

void TResCodePanel::FindCode() {
    if (!TableOpen()) return;
    std::vector<std::string> found;
    {
        TFm_Find f(window());
        if (!f.InitFind(Info().tableName, XA_Vyn())) return;
        FindKeyList = &found;
        f.exec();
        FindKeyList = nullptr;
    }
    if (!FindDone) return;
    reloadRecNo_ = FindRecNo;
    grid_->SetRow(1);
    ReloadWindow();
    if (found.empty()) return;
    std::vector<std::string> keys = TSelectList.items;
    keys.insert(keys.end(), found.begin(), found.end());
    TakeSelection(std::move(keys));
    ReloadWindow();
}

void TResCodePanel::SelectJob() {
    if (!XA_Vyn() || !ShowSelectJobDialog(window(), false)) return;
    if (OnHistory) OnHistory(this, Slot(), SelectJobJob, SelectJobKey, 5);
}

void TResCodePanel::CallSubWin() {
    if (!XA_Vyn()) return;
    const int row = std::clamp(grid_->Row(), 0, window_->Rows());
    const Row& r = rows_[size_t(row)];
    const std::string start = r.recNo != 0 ? PadCode(r.code) : std::string(Info().startKey);
    InitSubWin(XA_Vyn()->Code, start, Info().codeClass, kSubWinResPanelCall, "");
    ReloadFromTopRow();
}

void TResCodePanel::CallPriceDb() {
    TProjInfo* p = XA_Vyn();
    if (!p) return;
    switch (kind_) {
    case ResKind::Material:
        if (RunMaterialDb(*p, TSelectList, 0)) ReloadFromTopRow();
        break;
    case ResKind::Labour:
        // The labour panel starts again from its first record.
        if (RunLabourDb(*p, TSelectList, 0)) {
            reloadRecNo_ = 0;
            ReloadWindow();
        }
        break;
    case ResKind::Expense:
        if (RunFacilityCodes(*p, TSelectList, Info().tableIndex)) ReloadFromTopRow();
        break;
    }
}

void TResCodePanel::ShowMaterialBook() {
    if (kind_ != ResKind::Material || !TableOpen()) return;
    const int row = grid_->Row();
    const uint32_t recNo = rows_[size_t(std::clamp(row, 0, window_->Rows()))].recNo;
    const bool shown = RunMaterialBook(*XA_Vyn(), recNo ? recNo : Table()->RecNo());
    // The sheet may have written the table: reopen it on the code order.
    Table()->Reopen();
    Table()->SetOrder(1);
    if (shown) ReloadFromTopRow();
}
void TResCodePanel::RunMacro() {
    if (OnMacro) OnMacro(this);
}
void TResCodePanel::InsertSpecialChar() {
    if (grid_->EditorMode() && OnMunja) OnMunja(grid_);
}

} // namespace vyn
