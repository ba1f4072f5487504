/*
 * Lets the user pick a special character or a snippet from a grid and puts it into the edit that
 * asked. MunjaShortcut catches Alt+Q and calls ShowCharPicker, which runs TFM_MunJa modally;
 * Insert leaves the pick in gPicked, and ShowCharPicker inserts it once the window is gone. Inside
 * the window ChangeGrid fills one of two overlaid grids for the group, and CellSelected keeps
 * selRow_ and selCol_, which SelectedText reads. Accepting and rejecting both end in done, which
 * stores group, cell and strip state for the next use.
 */
#include "core/gui/munjawindow.h"

#include "core/gui/uihelpers.h"
#include "core/munja.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>

namespace vyn {

namespace {

QString gPicked;

constexpr int kCellWidth = 27, kCellHeight = 20;
constexpr int kCollapsedHeight = 289, kExpandedHeight = 333;

// Every cell painted by hand: the grid's current cell grey with white text,
// the others light grey with black text.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt,
               const QModelIndex& index) const override {
        auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        // The current index decides the colour, not the focus or selection state in opt, so the
        // chosen cell stays marked while a button or the combo box has the focus.
        bool current = view && view->currentIndex() == index;
        p->fillRect(opt.rect, current ? QColor(0x80, 0x80, 0x80) : QColor(0xC8, 0xC8, 0xC8));
        p->setPen(current ? Qt::white : Qt::black);
        p->setFont(opt.font);
        p->drawText(opt.rect.adjusted(5, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    index.data().toString());
    }
};

QTableWidget* MakeGrid(QWidget* parent, int rows, int cols, int colWidth, const QFont& font) {
    auto* g = new QTableWidget(rows, cols, parent);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setTabKeyNavigation(false);
    g->setFont(font);
    g->setItemDelegate(new CellPainter(g));
    for (int c = 0; c < cols; ++c)
        g->setColumnWidth(c, colWidth);
    // Rows exactly kCellHeight tall: the header would otherwise raise them to
    // its own minimum for the font, and the tenth row would fall off the grid.
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(kCellHeight);
    for (int r = 0; r < rows; ++r)
        g->setRowHeight(r, kCellHeight);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g->setItem(r, c, new QTableWidgetItem);
    int frame = 2 * g->frameWidth();
    // The frame lies inside the widget's size, so it is added for both sides: with a frame width
    // of 1 the 10 by 10 grid is 272 by 202, and no cell is cut off.
    g->setFixedSize(cols * colWidth + frame, rows * kCellHeight + frame);
    // Repaint the old and new current cells.
    QObject::connect(g, &QTableWidget::currentCellChanged, g->viewport(),
                     qOverload<>(&QWidget::update));
    return g;
}

// The texts are converted from CP949 once, on the first call, and live as long as the program, so
// the returned reference stays valid. The index is not checked; ChangeGrid clamps the group before
// it calls.
const std::vector<QString>& GroupTexts(int group) {
    static std::vector<std::vector<QString>> all = [] {
        std::vector<std::vector<QString>> v(MunjaGroupCount);
        for (int g = 0; g < MunjaGroupCount; ++g)
            for (const std::string& s : MunjaGroupItems(g))
                v[g].push_back(QStringFromCp949(s));
        return v;
    }();
    return all[group];
}

} // namespace

QString MunjaPickedText() {
    return gPicked;
}

TFM_MunJa::TFM_MunJa(QWidget* parent, std::filesystem::path optionFile)
    : QDialog(parent), optionFile_(optionFile.empty() ? MunjaOptionFile() : std::move(optionFile)) {
    setWindowTitle(QStringLiteral("특수문자 삽입"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const QFont cellFont = GulimFont(15, true);
    const QFont snippetFont = GulimCheFont(15, true);

    C_Stg_Code = MakeGrid(this, 10, 10, kCellWidth, cellFont);
    C_Stg_Code->move(8, 8);
    C_Stg_FreeHand = MakeGrid(this, 10, 1, 285 - 2 * 1, snippetFont);
    C_Stg_FreeHand->move(8, 8);
    C_Stg_FreeHand->hide();

    const int x = 8 + 285 + 10, w = 110;
    auto* caption = new QLabel(QStringLiteral("문자영역"), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFrameShape(QFrame::Panel);
    caption->setGeometry(x, 8, w, 20);
    C_Cbx_Group = new QComboBox(this);
    for (int g = 0; g < MunjaGroupCount; ++g)
        C_Cbx_Group->addItem(QStringFromCp949(MunjaGroupCaption(g)));
    C_Cbx_Group->setGeometry(x, 30, w, 24);
    C_Bbt_Up = new QPushButton(QStringLiteral("▲"), this);
    C_Bbt_Up->setGeometry(x, 56, w / 2 - 1, 22);
    C_Bbt_Down = new QPushButton(QStringLiteral("▼"), this);
    C_Bbt_Down->setGeometry(x + w / 2 + 1, 56, w / 2 - 1, 22);
    C_Pnl_Zoom = new QLabel(this);
    C_Pnl_Zoom->setAlignment(Qt::AlignCenter);
    C_Pnl_Zoom->setFrameShape(QFrame::Panel);
    C_Pnl_Zoom->setFrameShadow(QFrame::Sunken);
    QFont zoom = cellFont;
    zoom.setPixelSize(53);
    C_Pnl_Zoom->setFont(zoom);
    C_Pnl_Zoom->setGeometry(x, 82, w, 70);
    C_Bbt_Insert = new QPushButton(QStringLiteral("삽 입 하 기"), this);
    C_Bbt_Insert->setGeometry(x, 156, w, 24);
    C_Bbt_Close = new QPushButton(QStringLiteral("종 료 하 기"), this);
    C_Bbt_Close->setGeometry(x, 182, w, 24);
    C_Bbt_Help = new QPushButton(QStringLiteral("도   움   말"), this);
    C_Bbt_Help->setGeometry(x, 208, w, 24);
    C_Bbt_Expand = new QPushButton(QStringLiteral("확    장"), this);
    C_Bbt_Expand->setGeometry(x, 240, w, 24);

    C_Pnl_Full = new QWidget(this);
    C_Pnl_Full->setGeometry(0, kCollapsedHeight - 12, x + w + 8,
                            kExpandedHeight - kCollapsedHeight + 8);
    auto* multiCaption = new QLabel(QStringLiteral("다중선택"), C_Pnl_Full);
    multiCaption->setGeometry(8, 10, 60, 24);
    C_Edt_Multi = new QLineEdit(C_Pnl_Full);
    C_Edt_Multi->setGeometry(70, 10, x - 70 - 4, 24);
    // Without this, Alt+Q in this edit would open a second picker from within the first.
    C_Edt_Multi->setProperty("vynNoMunja", true);
    C_Bbt_Select = new QPushButton(QStringLiteral("문자선택"), C_Pnl_Full);
    C_Bbt_Select->setGeometry(x, 10, w, 24);
    C_Pnl_Full->hide();
    setFixedSize(x + w + 8, kCollapsedHeight);

    // Buttons in a QDialog are auto-default, so Enter in the multi edit would press one of them.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(C_Cbx_Group, &QComboBox::currentIndexChanged, this, [this](int g) {
        if (g >= 0 && g != group_) ChangeGrid(g);
    });
    connect(C_Bbt_Up, &QPushButton::clicked, this, [this] { ChangeGrid(std::max(0, group_ - 1)); });
    connect(C_Bbt_Down, &QPushButton::clicked, this,
            [this] { ChangeGrid(std::min(MunjaGroupCount - 1, group_ + 1)); });
    connect(C_Bbt_Insert, &QPushButton::clicked, this, &TFM_MunJa::Insert);
    connect(C_Bbt_Close, &QPushButton::clicked, this, &TFM_MunJa::CloseWindow);
    connect(C_Bbt_Help, &QPushButton::clicked, this, [] {
        ShowMessage(MsgKind::Information, "특수문자 삽입: 도움말 파일이 설치되어 있지 않습니다.");
    });
    connect(C_Bbt_Expand, &QPushButton::clicked, this, &TFM_MunJa::ToggleExpand);
    connect(C_Bbt_Select, &QPushButton::clicked, this, &TFM_MunJa::SelectChar);
    for (QTableWidget* g : {C_Stg_Code, C_Stg_FreeHand}) {
        connect(g, &QTableWidget::currentCellChanged, this,
                [this, g](int row, int col, int, int) { CellSelected(g, row, col); });
        connect(g, &QTableWidget::cellDoubleClicked, this, &TFM_MunJa::Insert);
    }
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // Options of the last use.
    MunjaOptions o = LoadMunjaOptions(optionFile_);
    ChangeGrid(o.group);
    // The stored flag is the reverse of its name: done writes !expanded_, so false means the
    // window was expanded. expanded_ starts false, and one toggle opens the strip.
    if (!o.expand) ToggleExpand();
    int col = o.group == 0 ? 0 : o.xcode; // the snippet grid has one column
    VisibleGrid()->setCurrentCell(o.ycode, col);
    // Called directly as well, since currentCellChanged is not emitted when the saved cell is 0,
    // 0, which ChangeGrid has just made current.
    CellSelected(VisibleGrid(), o.ycode, col);
}

TFM_MunJa::~TFM_MunJa() = default;

QTableWidget* TFM_MunJa::VisibleGrid() const {
    return group_ == 0 ? C_Stg_FreeHand : C_Stg_Code;
}

QString TFM_MunJa::SelectedText() const {
    QTableWidgetItem* it = VisibleGrid()->item(selRow_, selCol_);
    return it ? it->text() : QString();
}

// Both grids share selRow_ and selCol_. Qt reports -1 when no cell is current, and the last valid
// cell is kept then. Snippets are not shown in the zoom panel.
void TFM_MunJa::CellSelected(QTableWidget* grid, int row, int col) {
    if (row < 0 || col < 0) return;
    selCol_ = col;
    selRow_ = row;
    if (grid == C_Stg_Code) {
        QTableWidgetItem* it = grid->item(row, col);
        C_Pnl_Zoom->setText(it ? it->text() : QString());
    }
}

// An out-of-range group is clamped, for example -1 to group 0, the snippets. The texts have to be
// in place before CellSelected copies the first one to the zoom panel. For group 0 the code grid
// stays empty, which blanks the panel.
void TFM_MunJa::ChangeGrid(int group) {
    group = std::clamp(group, 0, MunjaGroupCount - 1);
    group_ = group;
    {
        QSignalBlocker block(C_Cbx_Group);
        C_Cbx_Group->setCurrentIndex(group);
    }
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            C_Stg_Code->item(r, c)->setText(QString());
    const std::vector<QString>& texts = GroupTexts(group);
    if (group == 0) {
        C_Stg_Code->hide();
        C_Stg_FreeHand->show();
        for (int r = 0; r < 10; ++r)
            C_Stg_FreeHand->item(r, 0)->setText(r < static_cast<int>(texts.size()) ? texts[r]
                                                                                   : QString());
    } else {
        C_Stg_FreeHand->hide();
        C_Stg_Code->show();
        // Texts run row by row: item 37 goes to row 3, column 7. Items past the hundredth have no
        // cell and are dropped.
        for (size_t i = 0; i < texts.size() && i < 100; ++i)
            C_Stg_Code->item(static_cast<int>(i) / 10, static_cast<int>(i) % 10)->setText(texts[i]);
    }
    // Both grids start on their first cell, which becomes the selected cell
    // even when it was current already.
    C_Stg_FreeHand->setCurrentCell(0, 0);
    C_Stg_Code->setCurrentCell(0, 0);
    CellSelected(C_Stg_Code, 0, 0);
    C_Stg_Code->viewport()->update();
    VisibleGrid()->setFocus();
}

// Text in the multi edit wins over the selected cell, but just while the strip is open. accept
// ends in done, which leaves gPicked as it is for an accepted window.
void TFM_MunJa::Insert() {
    QString multi = C_Edt_Multi->text();
    gPicked = expanded_ && !multi.isEmpty() ? multi : SelectedText();
    accept();
}

void TFM_MunJa::CloseWindow() {
    reject();
}

void TFM_MunJa::SelectChar() {
    QTableWidget* g = VisibleGrid();
    // No current cell gives -1, which becomes 0. The text is read from this cell before
    // MunjaAppendStep is given col and row, which then name the cell made current below.
    int row = std::max(0, g->currentRow()), col = std::max(0, g->currentColumn());
    QTableWidgetItem* it = g->item(row, col);
    QString text = it ? it->text() : QString();
    if (MunjaAppendStep(g == C_Stg_FreeHand, col, row))
        C_Edt_Multi->setText(C_Edt_Multi->text() + text);
    g->setCurrentCell(row, col);
    g->setFocus();
}

void TFM_MunJa::ToggleExpand() {
    expanded_ = !expanded_;
    C_Pnl_Full->setVisible(expanded_);
    setFixedHeight(expanded_ ? kExpandedHeight : kCollapsedHeight);
    C_Bbt_Expand->setText(expanded_ ? QStringLiteral("축    소") : QStringLiteral("확    장"));
    if (!expanded_) {
        C_Edt_Multi->clear();
        VisibleGrid()->setFocus();
    }
}

// accept and reject both come through here, so the position is saved either way. The last value is
// the collapsed state, as the constructor expects.
void TFM_MunJa::done(int r) {
    if (r != QDialog::Accepted) gPicked.clear();
    SaveMunjaOptions(optionFile_, {group_, selCol_, selRow_, !expanded_});
    QDialog::done(r);
}

// PageUp and PageDown are used up even at the first or last group, so no widget scrolls with them.
// Enter inserts from the grids alone; a button or the multi edit handles it in its own way.
bool TFM_MunJa::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    int key = ke->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        int next = group_ + (key == Qt::Key_PageUp ? -1 : 1);
        if (next >= 0 && next < MunjaGroupCount) ChangeGrid(next);
        return true;
    }
    bool grid = watched == C_Stg_Code || watched == C_Stg_FreeHand;
    if (grid && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Insert();
        return true;
    }
    if (key == Qt::Key_Escape &&
        (grid || watched == C_Cbx_Group || qobject_cast<QPushButton*>(watched))) {
        CloseWindow();
        return true;
    }
    return false;
}

// Blank text is returned but not inserted, and with a null control the text is just returned.
QString ShowCharPicker(QWidget* control) {
    gPicked.clear();
    {
        TFM_MunJa dlg(control ? control->window() : nullptr);
        dlg.exec();
    }
    QString text = gPicked;
    if (!control || text.trimmed().isEmpty()) return text;
    if (auto* le = qobject_cast<QLineEdit*>(control)) {
        if (!le->isReadOnly()) le->insert(text);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(control)) {
        if (!pe->isReadOnly()) pe->insertPlainText(text);
    } else if (auto* te = qobject_cast<QTextEdit*>(control)) {
        if (!te->isReadOnly()) te->insertPlainText(text);
    }
    return text;
}

namespace {

bool IsTextTarget(QWidget* w) {
    if (!w || w->property("vynNoMunja").toBool()) return false;
    if (auto* le = qobject_cast<QLineEdit*>(w)) return !le->isReadOnly();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return !pe->isReadOnly();
    if (auto* te = qobject_cast<QTextEdit*>(w)) return !te->isReadOnly();
    return false;
}

// Qt sends ShortcutOverride before it looks for a shortcut; accepting that makes the key arrive as
// a plain KeyPress, and there the picker opens. Returning true also keeps the key from the edit.
class MunjaShortcut : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // The keypad flag is masked out, while Shift or Ctrl held with Alt fails the comparison.
        if (ke->key() != Qt::Key_Q || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        // An application filter sees the events of all widgets; the focus test leaves just the one
        // the key was meant for, not a parent that it is passed on to.
        if (!w || w != QApplication::focusWidget() || !IsTextTarget(w)) return false;
        e->accept();
        if (e->type() == QEvent::KeyPress) ShowCharPicker(w);
        return true;
    }
};

} // namespace

// The filter is a child of app and is deleted with it. A null app leaves installed false, so a
// later call can still install it.
void InstallMunjaShortcut(QApplication* app) {
    static bool installed = false;
    if (!app || installed) return;
    installed = true;
    app->installEventFilter(new MunjaShortcut(app));
}

} // namespace vyn
