/*
 * Implements the code grid for material, labour and expense resources, one class steered by its
 * ResKind, with a price strip below the grid. Table records are read into rows_; a row change then
 * goes through ShowRowStatus, which fills the strip, and SelectRows, which applies the pending
 * gesture_ to TSelectList. While a key is held the strip waits, so keyReleased_ and statusPending_
 * tie AfterMove to KeyReleased. The commands further down work on the selection or the current row
 * and then reload the window, with reloadRecNo_ set beforehand where the starting record matters.
 */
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
    // A position in these lists is the logical column index, the same index that ResColumnIndex
    // gives FlatKind for the code column. A change of column order has to be made in both places.
    static const std::vector<GridSlot> expense = {gcCode, gcSCode, gcName, gcSize, gcUnit,
                                                  gcMa1,  gcLa1,   gcEq1,  gcMa2,  gcLa2,
                                                  gcEq2,  gcMa3,   gcLa3,  gcEq3,  gcBigo};
    static const std::vector<GridSlot> material = {gcCode, gcU,   gcSCode, gcName, gcSize,
                                                   gcUnit, gcMa1, gcMa2,   gcMa3,  gcBigo};
    static const std::vector<GridSlot> labour = {gcCode, gcU,   gcSCode, gcName, gcSize,
                                                 gcUnit, gcLa1, gcLa2,   gcLa3,  gcBigo};
    return k == ResKind::Expense ? expense : k == ResKind::Material ? material : labour;
}

FlatPanelKind FlatKind(ResKind k, int rows) {
    const ResKindInfo& info = ResKindOf(k);
    FlatPanelKind f;
    f.rows = rows;
    f.codeClass = info.codeClass;
    f.tableMark = info.tableName;
    f.columns = Slots(k);
    f.codeColumn = ResColumnIndex(k, ResColRole::Code);
    f.priceKeys = true;
    return f;
}

// Both tables are indexed by int(ResKind), so their entries must stay in the order of the
// enumerator values.
bool (*const kDeletes[3])(TProjInfo&, const KeyList&, int&) = {
    DeleteSelectedMaterials, DeleteSelectedLabour, DeleteSelectedExpenses};
bool (*const kCopies[3])(const ResourceCopySource&, TProjInfo&) = {
    CopySelectedMaterialsToProject, CopySelectedLabourToProject, CopySelectedExpensesToProject};

// The kind's copy of the rows of the running drag into `target`.
bool CopyDraggedRows(ResKind kind, TProjInfo& target) {
    // Without a source project and key list in DragInfo no drag is running, so nothing is copied
    // and the result is false.
    if (!DragInfo.Proj || !DragInfo.SelectList) return false;
    const ResourceCopySource src{DragInfo.Proj, DragInfo.SelectList, DragInfo.TableName};
    return kCopies[int(kind)](src, target);
}

bool IsShiftMove(int key) {
    return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
           key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

// True means that the mark belongs to one of the three resource kinds, not that rows were copied.
// A drag with a different table mark, or a copy that was refused, still gives true.
bool DropResRowsOnProject(TProjInfo& target, const std::string& sourceMark) {
    ResKind kind;
    if (!ResKindOfTable(sourceMark, kind)) return false;
    if (DragInfo.TableName == sourceMark) CopyDraggedRows(kind, target);
    return true;
}

// One record serves the whole program, which lets a selection copied in one panel be pasted in
// another.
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

// Both bases are built before kind_ gets its value, so they take the kind from the argument and
// not from the member.
TResCodePanel::TResCodePanel(ResKind kind, QWidget* parent, int rows)
    : TFlatCodePanel(parent, FlatKind(kind, rows)), TWorkPanel(PanelOf(kind)), kind_(kind) {
    Build();
}

TResCodePanel::~TResCodePanel() {
    // DragInfo may still point at this panel's own key list. It is reset here so that no later
    // drop follows a pointer into a destroyed panel.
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
    priceFont_ = VynFont(9);
    const QFontMetrics priceMetrics(priceFont_);
    priceAscent_ = priceMetrics.ascent();
    // Character widths are measured once, from the space upwards, so that DrawDataCell can get the
    // width of a price by plain addition. It indexes this table with a value masked to 0x7f.
    for (size_t ch = 32; ch < priceAdvance_.size(); ++ch)
        priceAdvance_[ch] = priceMetrics.horizontalAdvance(QChar(char16_t(ch)));
    BuildGrid(pnlGrid_, Info().codeClass);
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
    // Expense has four value columns, the three price parts and their sum; material and labour
    // have a single one.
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
    // The labels are kept as values_[set][part], both counted from 0, while the sets are numbered
    // 1 to 3 in titles, field names and PriceText.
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
    outer->addWidget(BuildSideBar(this, true));
    connect(exit_, &QToolButton::clicked, this, [this] {
        if (OnExitClick) OnExitClick(this);
    });
}

void TResCodePanel::MousePressed(int col, int row, Qt::KeyboardModifiers mods) {
    keyReleased_ = true; // no key is held while the mouse is pressed
    const bool gesture = mods & (Qt::ShiftModifier | Qt::ControlModifier);
    // The cursor is brought to the pressed row first, so that RowChanged below applies the gesture
    // to that row and not to the one left behind.
    if (HasRecord(row) && (col == 0 || gesture) && grid_->Row() != row) grid_->SetRow(row);
    if (!gesture) return;
    // Set only after the cursor has moved. Shift wins when both keys are held.
    gesture_ = (mods & Qt::ShiftModifier) ? SelectGesture::ShiftClick : SelectGesture::CtrlClick;
    RowChanged();
}

// ---- rows ----

void TResCodePanel::ReadListRow(int row, TVynTable& list, bool, bool) {
    FlatRow& r = rows_.at(size_t(row));
    const xbase::Table& d = list.Data();
    auto str = [&](const char* f) {
        // A field that the table lacks gives empty text instead of a read at a negative index.
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetString(i) : std::string();
    };
    const auto& cols = Info().columns;
    // There is one cell more than there are columns: logical column i goes to cell i + 1, and cell
    // 0 stays empty.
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
    // Codes are looked up in the same 12-byte form in which DeleteRecord, CopySelection and
    // TakeSelection add them. A bare trimmed code could miss its entry.
    r.mark = ListContains(TSelectList, FitBytes(r.code, 12)) ? "+" : "";
}

bool TResCodePanel::RowEntry(int row, PanelRow& e) const {
    if (!HasRecord(row)) return false;
    const FlatRow& r = rows_[size_t(row)];
    e = {};
    e.Code = r.code;
    e.Name = r.name;
    e.Size = r.size;
    return true;
}

TVynTable* TResCodePanel::Table() const {
    // Gives nullptr while there is no project, so a caller has to make sure of the project or of
    // TableOpen() before using the result.
    TProjInfo* p = XA_Vyn();
    return p ? &p->Table(Info().tableIndex) : nullptr;
}

// Splits the work of a cursor move. With no key held the strip is filled at once. During a held
// key only the selection follows, and statusPending_ leaves the strip to KeyReleased, so fast
// repeated moves do not read the price fields for each row passed.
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

// Changes the selection without touching the price strip, and only when SyncRow succeeds for the
// row.
void TResCodePanel::RowChangedQuiet(int row) {
    if (SyncRow(row)) SelectRows(gesture_, row);
}

void TResCodePanel::OpenJob(int) {
    grid_->SetRow(1);
    if (TableOpen()) OpenWindow(StartKey, true);
}

void TResCodePanel::GotoKey(const std::string& key, int, int row) {
    // Expense codes are sought softly; material and labour codes exactly.
    const bool expense = kind_ == ResKind::Expense;
    GotoWindowKey(expense ? Trim(key) : PadCode(key), row, CompareMode && !expense);
}

void TResCodePanel::OrderTable(TVynTable& t, bool reopened) {
    // Labour always reads in code order.
    if (reopened || (kind_ == ResKind::Labour && t.IndexOrd() != 1)) t.SetOrder(1);
}

void TResCodePanel::RefreshRows() {
    ReloadFromTopRow();
}

void TResCodePanel::PanelHiding() {
    // A panel that is already hidden keeps the start it remembered before.
    if (isVisible()) RememberStart(StartKey, Info().codeClass);
}

// ---- status ----

void TResCodePanel::ShowRowStatus() {
    const int row = grid_->Row();
    // A record number of 0 marks a row without a record, such as one being added, so the row
    // number alone is not enough.
    const bool has =
        row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0 && TableOpen();
    TProjInfo* p = XA_Vyn();
    // Without a project, set 1 counts as the applied one.
    const int set = p ? AppliedPriceSet(*p, kind_) : 1;
    // This runs on each row change, so the palettes are rewritten only when the applied set
    // differs from the last one. With set 2 the labels at index 1 turn red and the other two lines
    // go back to the normal text colour.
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
    if (d.RecNo() != rows_[size_t(row)].recNo && !xbase::Done(d.Go(rows_[size_t(row)].recNo)))
        return; // the row cannot be read: nothing of another row is shown
    // The window has to take the row's position first, since the slider is then set from
    // ScrollPos().
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
    auto num = [&](const std::string& f) {
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetDouble(i) : 0.0;
    };
    // Field names are made of a prefix and the set number: for expense, set 2 reads F_MA2, F_LA2
    // and F_EQ2. A missing field counts as 0. The fourth expense value is the sum of the field
    // values themselves, not of the formatted texts.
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
    // The set counts from 1 and the part from 0. A number out of range throws, and set 0 does too,
    // because 0 - 1 becomes a huge index.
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
    // In row mode the editing flag is sent as false whatever the grid reports. The last argument
    // is the number of selected keys.
    if (OnModeChg)
        OnModeChg(this, Info().tableName, rowSelect_, !rowSelect_ && grid_->EditorMode(),
                  int(TSelectList.items.size()));
}

// ---- painting ----

void TResCodePanel::DrawDataCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    const ResColumn* c = ResColumnAt(kind_, LogicalCol(col));
    if (!c || c->role != ResColRole::Price) return;
    const QString raw = grid_->Cells(col, row).trimmed();
    // Empty price cells are left alone, so no zero is drawn for them.
    if (raw.isEmpty()) return;
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    p.fillRect(rect, (st & gdSelected) ? VynColor(clHighlight) : VynColor(clWindow));
    // The shown text and its width, kept per cell while the value stays.
    const size_t at = size_t(row) * size_t(grid_->ColCount()) + size_t(col);
    if (priceCells_.size() <= at) priceCells_.resize(at + 1);
    PriceCell& cell = priceCells_[at];
    // The cell text is formatted again for display and the grid's own text stays as it was.
    // Formatting and measuring are repeated only when that text changes, not on each repaint.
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
    // Right-aligned by hand: with a right edge of 199 and a width of 40 the text starts at x =
    // 157. The y value is the baseline, hence the added ascent.
    p.drawText(QPoint(rect.right() - 2 - cell.width, rect.top() + 2 + priceAscent_), cell.text);
}

// ---- modes and editing ----

void TResCodePanel::EditTextChanged(int col, int row, const QString& text) {
    if (OnSelectCol) OnSelectCol(grid_, col, row, !rowSelect_);
    // The check works on CP949 bytes, so typed.size() counts a Hangul syllable as two.
    const std::string typed = Cp949FromQString(text);
    const EditFix fix = FixEditText(kind_, LogicalCol(col), typed, typed.size());
    // The editor's text is replaced only when the check altered it, so ordinary typing does not
    // disturb the caret.
    if (fix.changed) ReplaceEditText(fix.text, fix.caret);
}

// Writes one edited cell to the table. ReloadAfterCommit may settle the result; otherwise an
// appended record is sought by its new code, and whatever remains is refused. moveArmed_ is set
// before the write and cleared by RefuseEdit, so a refused edit does not move the cursor on.
bool TResCodePanel::CommitCell(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn()) return false;
    moveArmed_ = true;
    const CommitResult r =
        CommitResField(*XA_Vyn(), kind_, LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    if (const auto written = ReloadAfterCommit(r)) return *written;
    if (r.action == CommitAction::Appended) {
        GotoKey(r.code, 0, row);
        return true;
    }
    RefuseEdit(gridCol, row, r.reopenEditor);
    // corrected in place: the editor shows what was typed, the edit still
    // began at the old value
    if (r.keepTyped && grid_->EditorMode()) grid_->SetCellText(gridCol, row, text);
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
    // The editor is reopened last, once the cursor stands on the refused cell again and the grid
    // has the focus.
    grid_->setFocus();
    grid_->ShowEditor();
}

// Serves both the opening and the closing of the cell editor. Opening either begins an edit or
// skips a closed cell. Closing fetches the text with EndEdit, lets SettleEdit deal with it first,
// skips the write for unchanged text, and otherwise goes through CommitCell. Row mode has no cell
// editing, so it leaves at once.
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
            // MoveAfterEdit does nothing unless it is armed, and no commit has armed it on this
            // path.
            moveArmed_ = true;
            MoveAfterEdit(col, row);
            return;
        }
        BeginEdit(col, row);
        FireModeChg();
        return;
    }
    FireModeChg();
    int ecol = 0, erow = 0;
    std::string text;
    if (!EndEdit(ecol, erow, text)) return;
    const ResColumn* c = ResColumnAt(kind_, LogicalCol(ecol));
    const bool codeCell = c && c->role == ResColRole::Code;
    if (SettleEdit(ecol, erow, text, rows_[size_t(erow)].recNo == 0, codeCell)) return;
    // Unchanged text is not written, but the cursor moves on just as it does after a write.
    if (text == editOld_) {
        moveArmed_ = true;
        MoveAfterEdit(ecol, erow);
        return;
    }
    CommitCell(ecol, erow, text);
    // After RefuseEdit the move is no longer armed, so this call leaves the cursor on the refused
    // cell.
    MoveAfterEdit(ecol, erow);
    if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), grid_->Row(), !rowSelect_);
}

void TResCodePanel::MoveAfterEdit(int col, int row) {
    if (!moveArmed_) return;
    // Used up before the move, so that one arming gives one step even if the move leads back into
    // this method.
    moveArmed_ = false;
    TFlatCodePanel::MoveAfterEdit(col, row);
}

// ---- keys ----

TFlatCodePanel::KeyTake TResCodePanel::PanelKey(int key, Qt::KeyboardModifiers mods, int row) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Selection gestures apply to the row being left, before the grid moves.
    if ((shift && !ctrl && IsShiftMove(key)) || key == Qt::Key_Space) {
        gesture_ = key == Qt::Key_Space ? SelectGesture::Space : SelectGesture::ShiftClick;
        RowChangedQuiet(row);
        // SelectRows clears the gesture only once its checks have passed. Clearing it here as well
        // keeps a leftover gesture from acting on the next move.
        gesture_ = SelectGesture::None;
    } else if (ctrl && key == Qt::Key_A) {
        RowChangedQuiet(row);
        gesture_ = SelectGesture::None;
        return KeyTake::Passed;
    } else {
        gesture_ = SelectGesture::None;
    }
    if (ctrl && (key == Qt::Key_J || key == Qt::Key_K)) {
        // Ctrl+J and Ctrl+K belong to the material panel; the other two kinds pass them on.
        if (kind_ != ResKind::Material) return KeyTake::Passed;
        key == Qt::Key_J ? UpdateAppliedPrice() : ShowMaterialBook();
        return KeyTake::Taken;
    }
    switch (key) {
    case Qt::Key_F10:
        // the main window's menu bar takes over, as its own F10 would
        if (QMenuBar* bar = window()->findChild<QMenuBar*>())
            if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
        return KeyTake::Taken;
    case Qt::Key_F7:
        // The setting concerns the cursor move after an edit, so row mode passes the key on.
        if (rowSelect_) return KeyTake::Passed;
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        FireModeChg();
        return KeyTake::Taken;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the history only in row mode and only when a handler is installed. In cell
        // mode it is passed on.
        if (!rowSelect_ || !ShowHistory) return KeyTake::Passed;
        ShowHistory(this);
        return KeyTake::Taken;
    case Qt::Key_Escape:
        // The marks go in either mode, but the mode is switched only from cell mode, so a second
        // Escape does not toggle back.
        ClearMarks();
        if (!rowSelect_) ToggleMode();
        FireModeChg();
        return KeyTake::Taken;
    case Qt::Key_Space:
        // The gesture above has already dealt with this row, so pressing Space repeatedly walks
        // down the list row by row.
        MoveDown(row);
        return KeyTake::Taken;
    default:
        return KeyTake::Continue;
    }
}

void TResCodePanel::KeyReleased(int key, Qt::KeyboardModifiers mods) {
    keyReleased_ = true;
    // The pending flag is read and cleared before anything else, so a delayed status is served by
    // one release only.
    bool run = statusPending_;
    statusPending_ = false;
    const int row = grid_->Row(), last = window_->Rows();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    // During the press these keys went through RowChangedQuiet, which leaves the strip alone, so
    // the strip is filled now.
    if (rowSelect_ && ((shift && IsShiftMove(key)) || key == Qt::Key_Space)) run = true;
    // At the edge of the window the grid row can stay the same while the key is used, so the
    // refresh does not depend on a pending status. In a window of 10 rows, releasing Down on row
    // 10 or Up on row 1 runs RowChanged in any case.
    if (!grid_->EditorMode() &&
        ((key == Qt::Key_Down && row == last) || (key == Qt::Key_Up && row == 1) ||
         (key == Qt::Key_PageDown && row == last) || (key == Qt::Key_PageUp && row == 1) ||
         (key == Qt::Key_Space && row == last) ||
         (ctrl && (key == Qt::Key_Home || key == Qt::Key_End))))
        run = true;
    if (run) RowChanged();
}

void TResCodePanel::PanelEntered() {
    if (OnPanelEnter) OnPanelEnter(this, Slot(), Info().codeClass);
    FireModeChg();
}

// ---- drag and drop ----

void TResCodePanel::Dropped(QDropEvent& d) {
    if (!d.mimeData() || !DropAccepted(*d.mimeData())) return;
    d.acceptProposedAction();
    DropAt(*d.mimeData(), d.position().toPoint());
}

void TResCodePanel::DropAt(const QMimeData& mime, QPoint at) {
    if (!DropAccepted(mime)) return;
    if (mime.hasFormat(QString::fromLatin1(BoqMimeProjectButton))) {
        // A project button: that project goes to the quarter of the screen.
        const int slot = mime.data(QString::fromLatin1(BoqMimeProjectButton)).toInt();
        const QSize size = grid_->viewport()->size();
        // Text that is no number turns into slot 0, which the range test rejects together with
        // anything above 7.
        if (slot >= 1 && slot <= 7 && OnScreenSet)
            OnScreenSet(slot, DropQuadrant(at.x(), at.y(), 0, 0, size.width(), size.height()));
        return;
    }
    // Rows are copied into this panel's project first. Only after a successful copy does the
    // window restart, at the first record in table order, or at 0 when the table is empty.
    if (!TableOpen() || !CopyDraggedRows(kind_, *XA_Vyn())) return;
    Table()->GoTop();
    reloadRecNo_ = Table()->Eof() ? 0 : Table()->RecNo();
    ReloadWindow();
}

// ---- selection ----

void TResCodePanel::ToggleRowSelection(int row) {
    SelectRows(SelectGesture::CtrlClick, row);
}

// Applies one gesture to one row and refreshes the marks. Outside row mode, on a row without a
// record or with no open table it returns early, and gesture_ then keeps its value.
void TResCodePanel::SelectRows(SelectGesture gesture, int row) {
    if (!rowSelect_ || row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 ||
        !TableOpen())
        return;
    gesture_ = SelectGesture::None;
    // A plain row move changes no selection, except in CompareMode, where it still goes on to
    // Step.
    if (!CompareMode && gesture == SelectGesture::None) return;
    // A range runs from the first selected key in code order.
    if (!TSelectList.items.empty())
        selection_.SetAnchor(*std::min_element(TSelectList.items.begin(), TSelectList.items.end()));
    const FlatRow& r = rows_[size_t(row)];
    TVynTable& t = *Table();
    selection_.Step(gesture, SelectRow{selTable_, r.code, 0, r.recNo}, CompareMode, t, t);
    // A single step can add or remove a whole range, so the marks of all loaded rows are worked
    // out again.
    for (FlatRow& x : rows_)
        x.mark = x.recNo != 0 && ListContains(TSelectList, FitBytes(x.code, 12)) ? "+" : "";
    grid_->viewport()->update();
    FireModeChg();
}

// ---- commands ----

void TResCodePanel::DeleteRecord() {
    if (!XA_Vyn() || !DeleteAllowed()) return;
    const int row = grid_->Row();
    // With nothing selected, the current row's code joins the list for this run only. The flag
    // remembers that, so it can be taken out afterwards.
    const bool single = TSelectList.items.empty();
    if (single) {
        if (rows_[size_t(row)].recNo == 0) return;
        TSelectList.items.push_back(FitBytes(rows_[size_t(row)].code, 12));
    }
    // The window restarts at the first visible row that stays.
    reloadRecNo_ = 0;
    // This has to run before the deletion, while the rows and the list still describe the old
    // state. With rows 1 and 2 selected and row 3 not, the window restarts at row 3. If all
    // visible rows are selected, the value stays 0.
    for (int r = 1; r <= window_->Rows(); ++r) {
        const FlatRow& x = rows_[size_t(r)];
        if (x.recNo == 0 || !ListContains(TSelectList, FitBytes(x.code, 12))) {
            reloadRecNo_ = x.recNo;
            break;
        }
    }
    int deleted = 0;
    const bool done = kDeletes[int(kind_)](*XA_Vyn(), TSelectList, deleted);
    // A failed run keeps a selection made by the user, but the entry added for the single row is
    // dropped either way.
    if (done || single) TSelectList.items.clear();
    // A run refused part way (told already) still shows the rows it deleted.
    if (done || deleted > 0) ReloadWindow();
    if (done) ShowDeleteCount(deleted);
}

void TResCodePanel::CopySelection() {
    if (!rowSelect_ || !XA_Vyn()) return;
    const int row = grid_->Row();
    // With nothing selected, the current row is selected and marked, so the screen shows what was
    // copied.
    if (TSelectList.items.empty() && row >= 1 && rows_[size_t(row)].recNo != 0) {
        TSelectList.items.push_back(FitBytes(rows_[size_t(row)].code, 12));
        rows_[size_t(row)].mark = "+";
        grid_->viewport()->update();
    }
    ResCopyRecord& c = LastResCopy();
    // The project is kept by its code, not by pointer, and PasteSelection looks it up again
    // through CopiedFrom.
    c.projectCode = XA_Vyn()->Code;
    c.codeClass = Info().codeClass;
    c.keys = TSelectList; // a copy: later selections leave it alone
    // An empty table name stands for a copy without keys, which PasteSelection tests before it
    // looks for the source project.
    c.tableName = TSelectList.items.empty() ? "" : Info().tableName;
}

void TResCodePanel::PasteSelection() {
    if (grid_->EditorMode() || !XA_Vyn()) return;
    ResCopyRecord& c = LastResCopy();
    TProjInfo* from = CopiedFrom(c.projectCode, !c.tableName.empty() && !c.keys.items.empty());
    if (!from) return;
    // The source structure holds a pointer to its keys. A local list keeps the shared copy record
    // out of the copy function's reach, so the same rows can be pasted again.
    KeyList keys = c.keys;
    ResourceCopySource src{from, &keys, c.tableName};
    // The window comes back with the same top row after the paste.
    reloadRecNo_ = rows_[1].recNo;
    if (kCopies[int(kind_)](src, *XA_Vyn())) ReloadWindow();
}

void TResCodePanel::MoveProject(const std::string& dir) {
    std::array<std::string, 7> codes;
    // Slots count from 1 and the array from 0, so slot 3 lands at index 2. A slot without a
    // project keeps an empty code.
    for (int s = 1; s <= 7; ++s)
        if (TProjInfo* p = ProjSlot(s)) codes[size_t(s - 1)] = p->Code;
    const int slot = Slot();
    // Any direction other than "-" counts as forward. If the result is the current slot, nothing
    // happens below.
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
    const FlatRow& r = rows_[size_t(std::clamp(row, 0, window_->Rows()))];
    // A missing project and an empty code lead to the same notice.
    if (!XA_Vyn() || Trim(r.code).empty()) {
        ShowMessage(MsgKind::Warning, Info().noCurrentCode);
        return;
    }
    OpenUseList(*XA_Vyn(), Info().codeClass, r.code, r.code + " " + r.name + " " + r.size,
                window());
}

// Shows the notice itself, so callers simply return on false.
bool TResCodePanel::HasSelection() const {
    if (!TSelectList.items.empty()) return true;
    ShowMessage(MsgKind::Warning, Info().noSelection);
    return false;
}

void TResCodePanel::CopyUnitPrice() {
    if (!HasSelection()) return;
    // The selection is cleared only after a switch has run; closing the dialog without one keeps
    // the keys for another try.
    if (XA_Vyn() && RunPriceSwitch(window(), *XA_Vyn(), TSelectList, Info().priceKind, false,
                                   Info().priceCopyCaption)) {
        TSelectList.items.clear();
        ReloadFromTopRow();
    }
}

void TResCodePanel::ChangeCode() {
    if (!HasSelection() || !XA_Vyn()) return;
    // Selection and window stay as they are when the dialog reports no change.
    if (!ShowCodeChange(*XA_Vyn(), TSelectList, Info().codeClass, window())) return;
    TSelectList.items.clear();
    ReloadFromTopRow();
    if (kind_ == ResKind::Expense) grid_->setFocus();
}

void TResCodePanel::BulkUpdate() {
    if (!HasSelection() || !XA_Vyn()) return;
    // The help context is swapped just for the run and put back on both outcomes, before the
    // reload. The selection is kept here, unlike in CopyUnitPrice and ChangeCode.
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
    // With rows selected the button is off, and so is its key.
    if (!TSelectList.items.empty()) return;
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    // The dialog is given no record number, so the table has to stand on the row's record before
    // it opens.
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
    // The dialog gets its input and returns its result through these globals, so they must be set
    // before it is built. SelDone starts as false, so that an earlier run is not taken for this
    // one.
    SelProject = XA_Vyn();
    SelKind = Info().tableName;
    SelCodeList = kind_ == ResKind::Material ? &TSelectList.items : &fresh;
    SelDone = false;
    {
        TFM_SelDisplay d(window());
        d.exec();
    }
    // The pointer may lead to the local list, so it must not outlive this call.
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
        // The form collects codes into a local list, so the global pointer is cleared right after
        // exec().
        FindKeyList = &found;
        f.exec();
        FindKeyList = nullptr;
    }
    if (!FindDone) return;
    // The window is first moved to the found record. The second reload further down is needed
    // because ReadListRow sets the marks, and the selection has grown by then.
    reloadRecNo_ = FindRecNo;
    grid_->SetRow(1);
    ReloadWindow();
    if (found.empty()) return;
    // Found codes are added to the present selection; a code that is in both is kept once.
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
    const FlatRow& r = rows_[size_t(row)];
    // A row without a record has no usable code, so the kind's own start key is used instead.
    const std::string start = r.recNo != 0 ? PadCode(r.code) : std::string(Info().startKey);
    InitSubWin(XA_Vyn()->Code, start, Info().codeClass, kSubWinResPanelCall, "");
    // Reloads without a condition, because the call above gives no result to go by.
    ReloadFromTopRow();
}

void TResCodePanel::CallPriceDb() {
    TProjInfo* p = XA_Vyn();
    if (!p) return;
    // Each kind has its own source of prices or codes, and the window is reloaded only when that
    // call returns true.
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
    // On a row without a record, the record where the table now stands is used instead.
    const bool shown = RunMaterialBook(*XA_Vyn(), recNo ? recNo : Table()->RecNo());
    // The sheet may have written the table: reopen it on the code order.
    Table()->Reopen();
    Table()->SetOrder(1);
    // The rows are read again only after the table is reopened and back on its order. The
    // reopening itself happens even when no book was shown.
    if (shown) ReloadFromTopRow();
}
void TResCodePanel::RunMacro() {
    if (OnMacro) OnMacro(this);
}
void TResCodePanel::InsertSpecialChar() {
    // A character can only go into an open cell editor, so without one the request is dropped.
    if (grid_->EditorMode() && OnMunja) OnMunja(grid_);
}

} // namespace vyn
