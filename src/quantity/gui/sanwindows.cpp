/*
 * These are the windows around a calculation memo: a status strip, a preview for loading a text
 * file, a read-only viewer, a print direction choice and the window with calculation results. At
 * most one result window is registered as open, and editors get it through ForEditor, fill one of
 * its two grids and then show it at a row. Closing it stores its place and column widths and moves
 * the caller's caret to the memo line of the row chosen. Printing lays the visible grid out into
 * pages of text rows, which are painted in units of a tenth of a millimetre. Texts are CP949
 * inside and converted to QString for display.
 */
#include "quantity/gui/sanwindows.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/linedraw.h"
#include "core/gui/errlistwin.h"
#include "core/gui/uihelpers.h"
#include "panellayer/chamjo.h"
#include "platform/gui/qtext.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace {

QLabel* StatusBox(QWidget* parent, int width) {
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setFont(GulimCheFont(12));
    // Width 0 leaves the box free to stretch, as the fourth one does in the strip's layout.
    if (width > 0) l->setFixedWidth(width);
    return l;
}

} // namespace

// ---- TStsPanel ----

TStsPanel::TStsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Xpnl_Sts"));
    setFixedHeight(20);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    first = StatusBox(this, 80);
    second = StatusBox(this, 80);
    third = StatusBox(this, 30);
    QFont bold = third->font();
    bold.setBold(true);
    third->setFont(bold);
    third->setAlignment(Qt::AlignCenter);
    fourth = StatusBox(this, 0);
    fourth->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel* l : {first, second, third, fourth})
        lay->addWidget(l, l == fourth ? 1 : 0);
    // The line buttons lie on the fourth box at fixed positions, outside its text and outside any
    // layout. Sharing that parent is what makes them exclusive. At 50 pixels wide, lefts of 250
    // and 300 put them edge to edge.
    auto button = [this](const QString& text, int left, int type) {
        auto* b = new QToolButton(fourth);
        b->setText(text);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setGeometry(left, 2, 50, 15);
        b->setFont(GulimCheFont(10));
        connect(b, &QToolButton::clicked, this, [type] { SetProgramLineType(type); });
        return b;
    };
    thinLine = button(QStringLiteral(u"───"), 250, 1);
    thickLine = button(QStringLiteral(u"━━━"), 300, 2);
    thinLine->setChecked(true);
    // They stay hidden until SetLTypeShow(true).
    SetLTypeShow(false);
}

void TStsPanel::SetFirstTxt(const QString& t) {
    first->setText(t);
}
void TStsPanel::SetSecondTxt(const QString& t) {
    second->setText(t);
}
void TStsPanel::SetThirdTxt(const QString& t) {
    third->setText(t);
}
void TStsPanel::SetFourthTxt(const QString& t) {
    fourth->setText(t);
}
// The hint is a tool tip on the third box and leaves its text alone.
void TStsPanel::SetHintTxt(const QString& t) {
    third->setToolTip(t);
}
void TStsPanel::SetLTypeShow(bool on) {
    thinLine->setVisible(on);
    thickLine->setVisible(on);
}
QString TStsPanel::FirstTxt() const {
    return first->text();
}
QString TStsPanel::ThirdTxt() const {
    return third->text();
}
QString TStsPanel::FourthTxt() const {
    return fourth->text();
}
bool TStsPanel::LTypeShow() const {
    // Asks isHidden, not isVisible: the latter is false as long as the surrounding window is not
    // shown, even with the buttons switched on.
    return !thinLine->isHidden();
}

// Reaches the line-draw components with one of these two object names in all open windows of the
// program, not just the one whose strip was clicked. A component below an owned window may be met
// twice and then gets the same type again.
void SetProgramLineType(int type) {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (TLineDraw* d : w->findChildren<TLineDraw*>())
            if (d->objectName() == QLatin1String("C_LDW_LINE") ||
                d->objectName() == QLatin1String("C_LDW_SURANG"))
                d->SetLineType(type);
}

// ---- TFM_LoadTxt ----

TFM_LoadTxt::TFM_LoadTxt(QWidget* parent) : QDialog(parent) {
    resize(467, 375);
    auto* lay = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(GulimCheFont(12));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(Memo1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    C_Bbt_Ok = new QPushButton(QStringLiteral(u"입  력"), this);
    BitBtn2 = new QPushButton(QStringLiteral(u"취  소"), this);
    bottom->addWidget(C_Bbt_Ok);
    bottom->addWidget(BitBtn2);
    lay->addLayout(bottom);
    // The result is read from the memo and not from the text passed in, so edits made in the
    // preview count. Its lines end in LF alone, as toPlainText gives them; a caller needing CR LF
    // must convert.
    connect(C_Bbt_Ok, &QPushButton::clicked, this, [this] {
        Done = true;
        Result = Cp949FromQString(Memo1->toPlainText());
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Done = false;
        Result.clear();
        reject();
    });
}

void TFM_LoadTxt::SetFileName(const QString& file, const std::string& text) {
    setWindowTitle(file);
    // Clears the answer of an earlier use, so closing the window by its frame does not count as an
    // OK.
    Done = false;
    QString t = QStringFromCp949(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(t);
}

// ---- TFM_SanView ----

TFM_SanView::TFM_SanView(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(u"산출근거 내용"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(498, 317);
    setFont(GulimCheFont(12));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* top = new QFrame(this);
    top->setFixedHeight(31);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(2, 2, 2, 2);
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral(u"닫기"));
    SpeedButton1->setToolTip(QStringLiteral(u"닫기(ESC)"));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    Label1 = new QLabel(top);
    Label1->setFrameShape(QFrame::Panel);
    Label1->setFrameShadow(QFrame::Sunken);
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background: white; font-weight: bold;"));
    tl->addWidget(SpeedButton1);
    tl->addWidget(Label1, 1);
    lay->addWidget(top);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(Memo, 1);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
    CentreOnScreenWhenShown(this);
}

// Only fills the window and always returns true; showing it is up to the caller.
bool TFM_SanView::ShowText(const std::string& text, const std::string& captionLine) {
    QString t = QStringFromCp949(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(t);
    Label1->setText(QStringFromCp949(captionLine));
    return true;
}

// ---- TFM_PrnOp ----

TFM_PrnOp::TFM_PrnOp(QWidget* parent) : QDialog(parent) {
    CentreOnScreenWhenShown(this);
    setWindowTitle(QStringLiteral(u"인쇄방향"));
    auto* lay = new QVBoxLayout(this);
    C_Rbt_LandScape = new QRadioButton(QStringLiteral(u"횡방향 인쇄"), this);
    C_Rbt_Portrait = new QRadioButton(QStringLiteral(u"종방향 인쇄"), this);
    // Portrait is the choice when the user just confirms.
    C_Rbt_Portrait->setChecked(true);
    lay->addWidget(C_Rbt_LandScape);
    lay->addWidget(C_Rbt_Portrait);
    auto* row = new QHBoxLayout;
    C_Spb_Print = new QToolButton(this);
    C_Spb_Print->setText(QStringLiteral(u"인쇄"));
    C_Spb_Cancel = new QToolButton(this);
    C_Spb_Cancel->setText(QStringLiteral(u"취소"));
    row->addStretch();
    row->addWidget(C_Spb_Print);
    row->addWidget(C_Spb_Cancel);
    lay->addLayout(row);
    // Print tells the caller whether to go on, and Orientation is meaningful only when it is true.
    // 'L' and 'P' go on to the page layout as they are.
    connect(C_Spb_Print, &QToolButton::clicked, this, [this] {
        Print = true;
        Orientation = C_Rbt_LandScape->isChecked() ? 'L' : 'P';
        accept();
    });
    connect(C_Spb_Cancel, &QToolButton::clicked, this, [this] {
        Print = false;
        reject();
    });
    // Enter on a direction moves on to the next control, Up and Down as well.
    InstallMoveKeys(this, {C_Rbt_LandScape, C_Rbt_Portrait});
}

// ---- printing ----

bool PaintLinePages(QPrinter& printer, const std::vector<LinePrintPage>& pages) {
    // Paints already laid out pages; row numbers count from 1 within a page. Returns false when
    // the printer cannot be started.
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // An inch is 254 tenths of a millimetre. At 1200 dpi a unit is 1200 / 254 = 4.72 pixels, so a
    // row of 45 units is 4.5 mm or about 213 pixels high.
    const double unit = printer.resolution() / 254.0; // device pixels per 0.1 mm
    QFont font = GulimCheFont(30 * unit);
    const double advance = QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('0'));
    // Stretches the font until a digit is 12 units (1.2 mm) wide, whatever the font's own
    // proportions. A digit naturally 15 units wide gives 100 * 12 / 15 = 80 percent. The clamp is
    // the range QFont accepts.
    if (advance > 0) font.setStretch(std::clamp(qRound(100.0 * 12 * unit / advance), 1, 4000));
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    // Measured after the stretch is set; metrics taken earlier would put the rules beside the
    // figures they belong to.
    const QFontMetricsF fm(font, &printer);
    bool first = true;
    for (const LinePrintPage& page : pages) {
        // begin() has already opened the first page, so a new one is asked for only from the
        // second on.
        if (!first && !printer.newPage()) break;
        first = false;
        for (const LinePrintRow& row : page) {
            // Row 1 runs from 0 to 45 units, row 2 from 45 to 90. The left edge is fixed at 100
            // units, or 10 mm.
            const double top = 45 * (row.row - 1) * unit, bottom = 45 * row.row * unit;
            const QRectF rect(100 * unit, top, 2870 * unit, 45 * unit);
            // The rule of the row before may have left a dotted or thick pen behind.
            painter.setPen(Qt::black);
            const QString text = QStringFromCp949(row.text);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
            if (row.rule > 0 && row.ruleChars > 0) {
                // ruleFrom and ruleChars count bytes of the CP949 text. With ruleFrom 4 the lead
                // is four digits or two Hangul syllables. ruleFrom must not lie beyond the end of
                // the text, where substr throws, nor inside a two-byte character.
                const QString lead = QStringFromCp949(row.text.substr(0, size_t(row.ruleFrom)));
                const QString span =
                    QStringFromCp949(row.text.substr(size_t(row.ruleFrom), size_t(row.ruleChars)));
                const double x1 = 100 * unit + fm.horizontalAdvance(lead);
                const double x2 = x1 + fm.horizontalAdvance(span);
                QPen pen(Qt::black);
                if (row.rule == 3) {
                    pen.setWidthF(2 * unit);
                    painter.setPen(pen);
                    painter.drawLine(QPointF(x1, bottom - unit), QPointF(x2, bottom - unit));
                } else {
                    pen.setStyle(Qt::DotLine);
                    painter.setPen(pen);
                    painter.drawLine(QPointF(x1, bottom - unit), QPointF(x2, bottom - unit));
                    if (row.rule == 2)
                        painter.drawLine(QPointF(x1, bottom - 4 * unit),
                                         QPointF(x2, bottom - 4 * unit));
                }
            }
            PumpWithInputHeld();
        }
    }
    return painter.end();
}

// ---- TFM_SResult ----

namespace {

// The result window now open, or null. Being a QPointer it also turns null when the window is
// destroyed together with its parent.
QPointer<TFM_SResult>& OpenResult() {
    static QPointer<TFM_SResult> w;
    return w;
}

// Cells of the result grids: bold right-aligned figures, centred captions,
// labels without their marker, section rows centred in blue, rules under
// the figures.
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses one painter for all cells, so pen and font must be put back before the
        // next cell.
        p->save();
        // The base class does not paint here, so background and selection are drawn by hand.
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        QFont f = option.font;
        const QRect r = option.rect.adjusted(2, 2, -2, 0);
        const QString text = index.data().toString();
        if (index.column() == 0) {
            int rule = 0;
            // The marker at the label stands for the rule kind and is cut off for display. In this
            // column the kind itself is not used.
            const std::string label = StripRuleMarker(Cp949FromQString(text), &rule);
            QString shown = QStringFromCp949(label);
            if (IsSectionLabel(label)) {
                // A section label is shown without surrounding blanks and without its first two
                // characters.
                shown = shown.trimmed().mid(2);
                p->setPen(selected ? Qt::white : Qt::blue);
                p->setFont(f);
                p->drawText(option.rect, Qt::AlignCenter, shown);
            } else {
                p->setPen(selected ? option.palette.highlightedText().color() : Qt::black);
                p->drawText(r, Qt::AlignLeft | Qt::AlignTop, shown);
            }
        } else {
            f.setBold(true);
            p->setFont(f);
            p->setPen(selected ? option.palette.highlightedText().color() : Qt::black);
            p->drawText(r, Qt::AlignRight | Qt::AlignTop, text);
            int rule = 0;
            // The marker is kept only in column 0, so each figure cell looks up the label of its
            // own row to learn whether a rule goes under it.
            StripRuleMarker(Cp949FromQString(index.siblingAtColumn(0).data().toString()), &rule);
            if (rule > 0) {
                QPen pen(selected ? option.palette.highlightedText().color() : Qt::black);
                const int y = option.rect.bottom();
                const int x1 = option.rect.left() + 3, x2 = option.rect.right() + 3;
                // The kinds match those in PaintLinePages: 3 is solid, 2 is a double dotted line,
                // any other is a single dotted one. The solid line is three pixels wide and is
                // drawn one pixel higher so that it stays inside the cell.
                if (rule == 3) {
                    pen.setWidth(3);
                    p->setPen(pen);
                    p->drawLine(x1, y - 1, x2, y - 1);
                } else {
                    pen.setStyle(Qt::DotLine);
                    p->setPen(pen);
                    p->drawLine(x1, y, x2, y);
                    if (rule == 2) p->drawLine(x1, y - 2, x2, y - 2);
                }
            }
        }
        p->restore();
    }
};

// The cells of a result grid as CP949 texts, converted when drawn.
class ResultGridModel : public QAbstractTableModel {
public:
    ResultGridModel(QObject* parent, QStringList headers)
        : QAbstractTableModel(parent), headers_(std::move(headers)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(cells.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const auto& row = cells[size_t(index.row())];
        // Rows may be shorter than the header; the cells missing at the end show as empty.
        return size_t(index.column()) < row.size() ? QStringFromCp949(row[size_t(index.column())])
                                                   : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size())
            return headers_[section];
        return {};
    }
    // The reset makes the view drop its current row, so a row has to be selected again after each
    // filling, which ShowAtRow does.
    void Set(std::vector<std::vector<std::string>> rows) {
        beginResetModel();
        cells = std::move(rows);
        endResetModel();
    }
    // Holds the labels with their rule markers still on; GridRows passes them on to the print
    // layout in this form. Replace the rows through Set only, or the view does not learn of it.
    std::vector<std::vector<std::string>> cells;

private:
    QStringList headers_;
};

QTableView* MakeGrid(QWidget* parent, const QStringList& headers,
                     std::initializer_list<int> widths) {
    auto* g = new QTableView(parent);
    // The model comes before the widths, since a column must exist to be given one. A view does
    // not own its model or its delegate, so both get the grid as parent.
    g->setModel(new ResultGridModel(g, headers));
    int c = 0;
    for (int w : widths)
        g->setColumnWidth(c++, w);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(17);
    g->horizontalHeader()->setFont(GulimCheFont(12, true));
    g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    g->setFont(GulimCheFont(12));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setItemDelegate(new ResultDelegate(g));
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return g;
}

} // namespace

// Shared by the whole program and returned by reference so that callers can assign it. "SG" stands
// for the amount grid, "SS" for the quantity grid. It selects the stored place, both when
// ForEditor makes a window and when the window closes.
std::string& TFM_SResult::Mode() {
    static std::string mode = "SG";
    return mode;
}

// The Qt::Window flag keeps this a window of its own even with a parent, which then acts as owner
// and destroys it when it goes.
TFM_SResult::TFM_SResult(QWidget* parent) : QWidget(parent, Qt::Window) {
    CentreOnScreenWhenShown(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral(u"산출근거"));
    resize(730, 451);
    auto* back = new QFrame(this);
    back->setObjectName(QStringLiteral("C_Pnl_Sangun"));
    back->setAutoFillBackground(true);
    QPalette pal = back->palette();
    pal.setColor(QPalette::Window, QColor(254, 231, 175));
    back->setPalette(pal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(back);
    auto* lay = new QVBoxLayout(back);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QHBoxLayout;
    auto tool = [this](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(23);
        return b;
    };
    c_spb_Close = tool(QStringLiteral(u"닫기"), QStringLiteral(u"닫기(Esc)"));
    c_spb_Print = tool(QStringLiteral(u"인쇄"), QStringLiteral(u"계산결과값 인쇄(Ctrl+P)"));
    SpeedButton1 =
        tool(QStringLiteral(u"전체화면표시"), QStringLiteral(u"전체화면표시(Ctrl+Enter)"));
    strip->addWidget(c_spb_Close);
    strip->addWidget(c_spb_Print);
    strip->addWidget(SpeedButton1);
    C_Pnl_Money = new QLabel(this);
    C_Pnl_Money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    C_Pnl_Money->setFont(GulimCheFont(12, true));
    strip->addWidget(C_Pnl_Money, 1);
    lay->addLayout(strip);
    C_Stg_Money =
        MakeGrid(this,
                 {QStringLiteral(u"산출근거"), QStringLiteral(u"재료비"), QStringLiteral(u"노무비"),
                  QStringLiteral(u"경  비"), QStringLiteral(u"합  계")},
                 {280, 93, 92, 89, 97});
    C_Stg_Surang =
        MakeGrid(this, {QStringLiteral(u"수량산출근거"), QStringLiteral(u"수 량")}, {556, 69});
    // One grid is shown at a time. Visible, printing and the row methods all go by which one is
    // hidden.
    C_Stg_Surang->hide();
    lay->addWidget(C_Stg_Money, 1);
    lay->addWidget(C_Stg_Surang, 1);
    for (QTableView* g : {C_Stg_Money, C_Stg_Surang}) {
        g->installEventFilter(this);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) {
            QMenu menu(this);
            QAction* full = menu.addAction(QStringLiteral(u"전체화면표시"));
            full->setCheckable(true);
            full->setChecked(isMaximized());
            QAction* print = menu.addAction(QStringLiteral(u"간  이  인  쇄 "));
            QAction* close = menu.addAction(QStringLiteral(u"종            료"));
            // Null when the menu is dismissed, and then none of the comparisons below holds.
            // Closing from here is fine for the menu on the stack, as a window with
            // WA_DeleteOnClose is deleted later from the event loop.
            QAction* chosen = menu.exec(g->viewport()->mapToGlobal(at));
            if (chosen == full) AllScreen();
            if (chosen == print) Print();
            if (chosen == close) this->close();
        });
    }
    connect(c_spb_Close, &QToolButton::clicked, this, &QWidget::close);
    connect(c_spb_Print, &QToolButton::clicked, this, &TFM_SResult::Print);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFM_SResult::AllScreen);
    // Registers the newest window, replacing an earlier one.
    OpenResult() = this;
}

TFM_SResult::~TFM_SResult() {
    // A newer window may have registered itself meanwhile, and its entry must stay.
    if (OpenResult() == this) OpenResult() = nullptr;
}

TFM_SResult* TFM_SResult::Open() {
    return OpenResult().data();
}

// Gives the open window or makes one, but neither fills nor shows it. The caller sets the rows and
// then calls ShowAtRow. A window already open keeps its place and widths. The pointer must not be
// kept, as the window deletes itself on closing.
TFM_SResult* TFM_SResult::ForEditor(QPlainTextEdit* memo) {
    TFM_SResult* w = Open();
    if (w == nullptr) {
        w = new TFM_SResult(memo ? memo->window() : nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->IniSet(Mode());
    }
    // Set on reuse too, so the editor that asked last is the one whose caret moves at closing.
    w->Caller = memo;
    return w;
}

QTableView* TFM_SResult::Visible() const {
    // isVisibleTo answers as if this window were shown. The rows are set before that happens, when
    // plain isVisible would be false for both grids.
    return C_Stg_Surang->isVisibleTo(const_cast<TFM_SResult*>(this)) ? C_Stg_Surang : C_Stg_Money;
}

void TFM_SResult::SetAmountRows(const QString& caption, const QString& money,
                                const std::vector<ResultRow>& rows) {
    setWindowTitle(caption);
    C_Pnl_Money->setText(money);
    C_Stg_Surang->hide();
    C_Stg_Money->show();
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    // Row numbers of the section labels, counted from 1 as in CurrentRow. With sections at indexes
    // 0 and 3 it holds 1 and 4; closeEvent uses it to find the memo line.
    SectionRows.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ResultRow& r = rows[i];
        cells.push_back({ResultLabel(r), r.ma, r.la, r.eq, r.total});
        if (IsSectionLabel(r.text)) SectionRows.push_back(int(i) + 1);
    }
    static_cast<ResultGridModel*>(C_Stg_Money->model())->Set(std::move(cells));
}

void TFM_SResult::SetQuantityRows(const QString& caption,
                                  std::vector<std::vector<std::string>> rows) {
    setWindowTitle(caption);
    C_Stg_Money->hide();
    C_Stg_Surang->show();
    SectionRows.clear();
    // Has to run before rows is moved into the model below, which leaves it without its contents.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty() && IsSectionLabel(rows[i][0])) SectionRows.push_back(int(i) + 1);
    static_cast<ResultGridModel*>(C_Stg_Surang->model())->Set(std::move(rows));
}

int TFM_SResult::RowCount() const {
    return Visible()->model()->rowCount();
}

int TFM_SResult::CurrentRow() const {
    // Counts from 1. With no current row the index is -1, so the answer is 0.
    return Visible()->currentIndex().row() + 1;
}

void TFM_SResult::SetCurrentRow(int row) {
    QTableView* g = Visible();
    const int n = g->model()->rowCount();
    // An empty grid has no row to choose, and std::clamp needs its upper bound not to be below the
    // lower one. Otherwise out-of-range rows are pulled in: of 5 rows, 0 gives the first and 99
    // the last.
    if (n == 0) return;
    g->setCurrentIndex(g->model()->index(std::clamp(row, 1, n) - 1, 0));
}

// Call it after the rows are set. StartRow is remembered because closeEvent compares against it to
// see whether the user moved.
void TFM_SResult::ShowAtRow(int row) {
    StartRow = row;
    SetCurrentRow(row);
    if (!isVisible()) show();
    raise();
    // The keys come here (Esc closes this window, not the editor behind),
    // also where no window manager hands them to a window shown or raised,
    // those typed behind the key that opened it included.
    GiveKeyboardTo(*this);
    Visible()->setFocus();
}

void TFM_SResult::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Covers a window brought up by a plain show(), which then lands on StartRow as well.
    SetCurrentRow(StartRow);
}

// Restores size, place and column widths of the given mode; another mode leaves the window as
// built. Each value falls back to the present one, so a missing key changes nothing.
void TFM_SResult::IniSet(const std::string& mode) {
    if (mode != "SG" && mode != "SS") return;
    const TIniFile ini(RetSizePath());
    // The two modes keep separate places in one section. In "SS" the width of the second column
    // has the key SURANGCOL2.
    const std::string k = mode == "SG" ? "SAN" : "SURANG";
    QRect g = geometry();
    g.setWidth(ini.ReadInteger("RESULT", k + "WIDTH", g.width()));
    g.setHeight(ini.ReadInteger("RESULT", k + "HEIGHT", g.height()));
    // Where it was closed, put back on a screen; with no place kept it opens
    // centred, as designed.
    if (ini.ValueExists("RESULT", k + "LEFT") && ini.ValueExists("RESULT", k + "TOP")) {
        g.moveTopLeft(QPoint(ini.ReadInteger("RESULT", k + "LEFT", g.left()),
                             ini.ReadInteger("RESULT", k + "TOP", g.top())));
        if (QScreen* s = QGuiApplication::primaryScreen()) g = KeptInside(g, s->availableGeometry());
        setGeometry(g);
    } else {
        resize(g.size());
    }
    QTableView* grid = mode == "SG" ? C_Stg_Money : C_Stg_Surang;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(
            c, ini.ReadInteger("RESULT", k + "COL" + std::to_string(c + 1), grid->columnWidth(c)));
}

void TFM_SResult::SaveGeometry() {
    // Takes the mode as it is at closing time, so the values go under that mode's keys.
    const std::string& mode = Mode();
    if (mode != "SG" && mode != "SS") return;
    // The error code overload does not throw; a folder that cannot be made shows up as a failed
    // save further down.
    std::error_code ec;
    std::filesystem::create_directories(WorkDir(), ec);
    TIniFile ini(RetSizePath());
    TIniSave save(ini);
    const std::string k = mode == "SG" ? "SAN" : "SURANG";
    // A maximised window stores the place it would return to. Otherwise the next one would open as
    // a normal window of full screen size.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    bool ok = ini.WriteInteger("RESULT", k + "LEFT", g.left());
    // The write stands before "&& ok" so that it is tried even after an earlier one failed. Commit
    // at the end is the opposite case and runs only if all of them succeeded.
    ok = ini.WriteInteger("RESULT", k + "TOP", g.top()) && ok;
    ok = ini.WriteInteger("RESULT", k + "WIDTH", g.width()) && ok;
    ok = ini.WriteInteger("RESULT", k + "HEIGHT", g.height()) && ok;
    QTableView* grid = mode == "SG" ? C_Stg_Money : C_Stg_Surang;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        ok = ini.WriteInteger("RESULT", k + "COL" + std::to_string(c + 1), grid->columnWidth(c)) &&
             ok;
    // A place the file did not take is told once; the window closes.
    TellWindowPlaceSave(ok && save.Commit(), RetSizePath());
}

void TFM_SResult::closeEvent(QCloseEvent* e) {
    SaveGeometry();
    // Deletion comes later, so the entry is cleared at once; otherwise ForEditor could hand out a
    // window that is already closing.
    if (OpenResult() == this) OpenResult() = nullptr;
    if (QPlainTextEdit* memo = Caller.data()) {
        const int r = CurrentRow();
        // The caret moves only if another row was chosen; just looking at the result and closing
        // leaves the editor where it was.
        if (r != StartRow) {
            const int line = MemoLineForResultRow(SectionRows, r);
            const QTextBlock b = memo->document()->findBlockByNumber(
                std::clamp(line, 1, memo->document()->blockCount()) - 1);
            QTextCursor c(b);
            memo->setTextCursor(c);
            memo->centerCursor();
        }
    }
    QWidget::closeEvent(e);
}

void TFM_SResult::AllScreen() {
    if (isMinimized()) return;
    if (isMaximized()) {
        showNormal();
        // The button names what the next click will do, not the present state.
        SpeedButton1->setText(QStringLiteral(u"전체화면표시"));
    } else {
        showMaximized();
        SpeedButton1->setText(QStringLiteral(u"원래화면으로"));
    }
}

// The grid has the focus, so its keys are taken here before the table view can use them. The Ctrl
// tests ignore further modifiers, so Ctrl+Shift+P prints too.
bool TFM_SResult::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (o == C_Stg_Money || o == C_Stg_Surang)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & Qt::ControlModifier)) {
            AllScreen();
            return true;
        }
        if (k->key() == Qt::Key_P && (k->modifiers() & Qt::ControlModifier)) {
            Print();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// A copy of the grid now shown, as raw CP949 cells.
std::vector<std::vector<std::string>> TFM_SResult::GridRows() const {
    return static_cast<const ResultGridModel*>(Visible()->model())->cells;
}

void TFM_SResult::Print() {
    // Its questions and chooser go over it, and it has the keyboard back
    // after them.
    DialogOwner owner(this);
    TFM_PrnOp op(this);
    op.exec();
    if (!op.Print) return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the target is chosen, so the chooser starts from a printer that already has the
    // wanted direction.
    printer.setPageOrientation(op.Orientation == 'L' ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait);
    // Backing out at this point prints nothing, as does the cancel button of the direction dialog.
    if (!ChoosePrintTarget(printer, "SanResult.pdf")) return;
    const std::string caption = Cp949FromQString(windowTitle());
    // The visible grid decides the layout, since the amount rows have five columns and the
    // quantity rows two. The window title serves as the caption of the printout.
    const auto pages = C_Stg_Money->isVisibleTo(this)
                           ? LayoutAmountPrint(caption, GridRows(), op.Orientation)
                           : LayoutQuantityPrint(caption, GridRows(), op.Orientation);
    PaintLinePages(printer, pages);
}

} // namespace vyn
