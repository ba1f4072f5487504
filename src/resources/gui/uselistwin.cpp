/*
 * Builds and runs the parent-code list window: a description label, a five-column table, and print
 * and close buttons. OpenUseList sets the order: InitUseList fills query_, the window is shown,
 * then FormShow runs the search and fills rows_ and the table from its result. The jump and the
 * print both read rows_, not the table's cells, so table row r stands for rows_[r - 1]. One static
 * pointer, set by the constructor, holds the open window.
 */
#include "resources/gui/uselistwin.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errlist.h"
#include "core/gui/errlistwin.h"
#include "core/gui/printcopies.h"
#include "platform/gui/qtext.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {
// A QPointer turns null by itself when its window is destroyed, so a list that deletes itself on
// close leaves no dangling pointer for UseListWindow or the next OpenUseList.
QPointer<TFM_UseList>& OpenList() {
    static QPointer<TFM_UseList> w;
    return w;
}
} // namespace

TFM_UseList::TFM_UseList(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf16(u"부모코드찾기"));
    OpenList() = this;
    C_Lbl_Des = new QLabel;
    C_Spt_Print = new QToolButton;
    C_Spt_Print->setText(QString::fromUtf16(u"인쇄"));
    SpeedButton5 = new QToolButton;
    SpeedButton5->setText(QString::fromUtf16(u"닫기"));
    for (QToolButton* b : {C_Spt_Print, SpeedButton5})
        b->setCursor(Qt::PointingHandCursor);
    C_Sgd_List = new QTableWidget(2, 5);
    C_Sgd_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Sgd_List->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Sgd_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Sgd_List->verticalHeader()->hide();
    C_Sgd_List->verticalHeader()->setDefaultSectionSize(18);
    C_Sgd_List->horizontalHeader()->hide();
    const int widths[] = {64, 57, 143, 85, 64};
    for (int c = 0; c < 5; ++c)
        C_Sgd_List->setColumnWidth(c, widths[c]);
    C_Sgd_List->horizontalHeader()->setStretchLastSection(true);
    // The table has the focus and would take the Enter key itself; the filter sees its key presses
    // first.
    C_Sgd_List->installEventFilter(this);
    auto* top = new QHBoxLayout;
    top->addWidget(C_Lbl_Des, 1);
    top->addWidget(C_Spt_Print);
    top->addWidget(SpeedButton5);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(C_Sgd_List);
    resize(460, 360);
    // The pop-up menu's "종료" (Esc).
    auto* quit = new QAction(QString::fromUtf16(u"종료"), this);
    quit->setShortcut(Qt::Key_Escape);
    addAction(quit);
    // With this policy the right-click menu is made of the window's own actions, so quit serves as
    // menu item and, through its shortcut, as the Esc key.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(quit, &QAction::triggered, this, &QDialog::close);
    connect(SpeedButton5, &QToolButton::clicked, this, &QDialog::close);
    connect(C_Spt_Print, &QToolButton::clicked, this, &TFM_UseList::C_Spt_PrintClick);
    connect(C_Sgd_List, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { C_Sgd_ListDblClick(); });
}

TFM_UseList::~TFM_UseList() {
    if (OpenList() == this) OpenList() = nullptr;
}

bool TFM_UseList::InitUseList(TProjInfo& project, int codeClass, const std::string& code,
                              const std::string& description) {
    return vyn::InitUseList(query_, project, codeClass, code, description);
}

// Can run again on the same query: the old rows are dropped before the new search, and the table
// is rebuilt to match.
void TFM_UseList::FormShow() {
    C_Lbl_Des->setText(QStringFromCp949(query_.description));
    rows_.clear();
    for (const UseEntry& e : FindParentCodes(query_))
        rows_.push_back(UseRowOf(e));
    // Header row, the entries, and one empty row when nothing was found.
    C_Sgd_List->clearContents();
    // Three entries give 4 table rows. No entries give 2, the header and a blank one, so that row
    // 1 exists for setCurrentCell below.
    C_Sgd_List->setRowCount(static_cast<int>(rows_.size()) + (rows_.empty() ? 2 : 1));
    // The real horizontal header is hidden, so row 0 plays its part in button colour and centred.
    // setItem passes ownership of the new item to the table, which also frees any item it
    // replaces.
    const auto put = [this](int r, int c, const std::string& text) {
        auto* item = new QTableWidgetItem(QStringFromCp949(text));
        if (r == 0) {
            item->setBackground(palette().button());
            item->setTextAlignment(Qt::AlignCenter);
        }
        C_Sgd_List->setItem(r, c, item);
    };
    for (int c = 0; c < 5; ++c)
        put(0, c, UseListHeaders[c]);
    for (size_t i = 0; i < rows_.size(); ++i)
        for (int c = 0; c < 5; ++c)
            put(static_cast<int>(i) + 1, c, rows_[i].cells[c]);
    C_Sgd_List->setCurrentCell(1, 0);
    C_Sgd_List->setFocus();
}

void TFM_UseList::C_Sgd_ListDblClick() {
    // The header row gives -1, and the blank row of an empty list gives 0 with rows_.size() also
    // 0; both stop at the range check.
    const int r = C_Sgd_List->currentRow() - 1;
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    int jobClass = 0;
    std::string key;
    if (!UseRowJump(rows_[static_cast<size_t>(r)], jobClass, key)) return;
    // The handler may be unset, and calling an empty one would fail, hence the test.
    if (const ErrorJump& jump = ErrorJumpHandler()) jump(jobClass, key);
    GiveKeyboardTo(*this);
    C_Sgd_List->setFocus();
}

bool TFM_UseList::PrintTo(QPrinter& printer, char orientation) {
    // Lays out the rows already found, so the paper matches the list on screen without a second
    // search.
    return PaintErrorPages(printer, LayoutUseListPages(query_.description, rows_, orientation));
}

void TFM_UseList::C_Spt_PrintClick() {
    DialogOwner owner(this); // its chooser gives the keyboard back to it
    // Options are asked first, then the target; a false from either ends the print before a page
    // is painted.
    if (!AskPrintOption(this, nullptr)) return;
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrintTarget(printer, "UseList.pdf")) return;
    ApplyPrintOption(printer);
    if (!PrintTo(printer, PrintOrientation))
        ShowMessage(MsgKind::Error, "인쇄를 시작할 수 없습니다.");
}

bool TFM_UseList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == C_Sgd_List && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            C_Sgd_ListDblClick();
            // Returning true consumes the key, so neither the table nor the dialog acts on the
            // same Enter again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TFM_UseList* OpenUseList(TProjInfo& project, int codeClass, const std::string& code,
                         const std::string& description, QWidget* parent) {
    if (TFM_UseList* old = OpenList()) {
        // With WA_DeleteOnClose set, close() merely posts the deletion, so old is still valid for
        // the delete; Qt drops the posted event along with the object.
        old->close();
        delete old;
    }
    PumpWithInputHeld();
    auto* w = new TFM_UseList(parent);
    w->InitUseList(project, codeClass, code, description);
    w->show();
    // Closed while the search still runs: hidden, freed once the search is
    // done (never under its own feet); left open, it frees itself on close.
    w->FormShow();
    if (!w->isVisible()) {
        delete w;
        return nullptr;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    GiveKeyboardTo(*w);
    return w;
}

TFM_UseList* UseListWindow() {
    return OpenList();
}

} // namespace vyn
