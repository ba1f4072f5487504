/*
 * Shows the resource or work-unit view of one item in a dialog, with bow_ choosing the side.
 * CheckBorView comes first: it stores the project, code and title and tells whether the window may
 * open. The first show event then builds the view table in the work folder, and Fill reads it back
 * into the grid. A request to close that arrives during the build is held until the build has
 * ended.
 */
#include "borbow/gui/borview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "borbow/borview.h"
#include "borbow/gui/rptbor.h"
#include "controls/gridtext.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/paths.h"

namespace vyn {

namespace {

QString Q(const std::string& s) {
    return GridFromCp949(s);
}

// The header labels and the widths array follow this order. ColumnCount stays last, as it sizes
// the grid and bounds the loops.
enum Column { ColCode, ColDes, ColSize, ColUnit, ColQty, ColPrc, ColAmt, ColumnCount };

} // namespace

TFM_BorView::TFM_BorView(QWidget* parent, bool bow) : QDialog(parent), bow_(bow) {
    setWindowTitle(bow ? u"공종물량 집계(Bill Of Work-Unit)  보기"_qs
                       : u"소요자원 집계(Bill Of Resource)  보기"_qs);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setFont(QFont(u"굴림체"_qs, 9));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* close = new QPushButton(u"닫기"_qs, this);
    close->setFlat(true);
    close->setToolTip(u"닫기(Alt+X)"_qs);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    C_Slb_Des = new QLabel(this);
    C_Slb_Des->setStyleSheet(
        u"background: white; color: maroon; font-weight: bold; padding: 2px;"_qs);
    C_Slb_Des->setFrameShape(QFrame::Panel);
    C_Slb_Des->setFrameShadow(QFrame::Sunken);
    auto* notice = new QPushButton(u"주의사항!"_qs, this);
    notice->setFlat(true);
    notice->setStyleSheet(u"color: red;"_qs);
    notice->setCursor(Qt::PointingHandCursor);
    connect(notice, &QPushButton::clicked, this, &TFM_BorView::SpeedButton2Click);
    panel->addWidget(close);
    panel->addWidget(C_Slb_Des, 1);
    panel->addWidget(notice);
    layout->addLayout(panel);
    C_Dbg_Bor = new QTableWidget(0, ColumnCount, this);
    C_Dbg_Bor->setHorizontalHeaderLabels(
        {u"자원코드"_qs, u"자원명"_qs, u"규격"_qs, u"단위"_qs, u"수량"_qs, u"단가"_qs, u"금액"_qs});
    C_Dbg_Bor->setSelectionBehavior(QAbstractItemView::SelectRows);
    C_Dbg_Bor->setSelectionMode(QAbstractItemView::SingleSelection);
    C_Dbg_Bor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    C_Dbg_Bor->verticalHeader()->hide();
    C_Dbg_Bor->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {80, 162, 113, 54, 70, 79, 79};
    for (int c = 0; c < ColumnCount; ++c)
        C_Dbg_Bor->setColumnWidth(c, widths[c]);
    // A quantity keeps up to seven decimals (two in the work-unit view):
    // its column holds such a figure whole.
    C_Dbg_Bor->setColumnWidth(
        ColQty, std::max(widths[ColQty], NumberWidth(bow ? "99,999.99" : "9,999.9999999")));
    layout->addWidget(C_Dbg_Bor);
    resize(680, 440);
}

// Keeps a pointer to the project, which must therefore outlive the window. Without this call
// FormActivate does nothing.
bool TFM_BorView::CheckBorView(TProjInfo& project, const std::string& code,
                               const std::string& title) {
    project_ = &project;
    code_ = code;
    title_ = title;
    return CheckItemViewResults(project, code, bow_);
}

// A window can be shown more than once; FormActivate sees to it that only the first time builds.
void TFM_BorView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// Measured in the grid's own font, with 12 pixels added so that the figure does not fill its cell
// to the edges.
int TFM_BorView::NumberWidth(const char* sample) const {
    return C_Dbg_Bor->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 12;
}

void TFM_BorView::FormActivate() {
    if (built_ || !project_) return;
    // Set before the build starts, so that another show event during it cannot begin a second one.
    built_ = true;
    building_ = true;
    // After a failed build the window stays open with an empty grid; BuildItemView has already
    // told the reason.
    if (bow_ ? BOW_RPT(ItemViewTable(true)) : BOR_RPT(ItemViewTable(false))) Fill();
    C_Slb_Des->setText(Q(title_));
    building_ = false;
    // Posted: shown by exec(), the window closes from its own loop, which
    // is not running yet while it is being shown.
    if (closeAsked_)
        QMetaObject::invokeMethod(
            this, [this, r = *closeAsked_] { QDialog::done(r); }, Qt::QueuedConnection);
}

// Button, Escape and the window's own close all arrive here through reject(). Ending the dialog in
// mid-build would pull it away from the code still running, so the result is only stored, a later
// request replacing an earlier one, and FormActivate carries it out.
void TFM_BorView::done(int result) {
    if (building_) {
        closeAsked_ = result;
        return;
    }
    QDialog::done(result);
}

// `open` tells whether a progress window is up. When none could be started, the step callback
// keeps answering true and the build runs on without a way to stop it.
bool TFM_BorView::BOR_RPT(const std::string& name) {
    // The first pass can be stopped by the window's Cancel; the second
    // has a window of its own.
    bool open = ProgressStart(100, "BOR 기초정보를 작성중입니다.");
    const bool built = BuildItemView(
        *project_, WorkDir().string(), name, code_, false,
        [&open] { return !open || ProgressStep(1); },
        [&open](int done, int total) {
            // A call with `done` at 0 is taken as the start of the second pass: it swaps the first
            // progress window for one sized by `total`. Later calls only advance it, and since the
            // answer of ProgressStep is dropped there, this pass cannot be stopped.
            if (done > 0) {
                if (open) ProgressStep(1);
                return;
            }
            if (open) ProgressEnd();
            open = ProgressStart(total, "소요자원 보고서를 작성중입니다.");
        });
    // Closes whichever of the two windows is still up, also when the first pass was stopped.
    if (open) ProgressEnd();
    return built;
}

bool TFM_BorView::BOW_RPT(const std::string& name) {
    return BuildItemView(*project_, WorkDir().string(), name, code_, true);
}

void TFM_BorView::Fill() {
    C_Dbg_Bor->setRowCount(0);
    TVynTable t;
    // The rows were cleared above, so a table that does not open leaves an empty grid.
    if (!t.OpenTable(WorkDir().string(), std::string(ItemViewTable(bow_)) + ".DBF", "CDX")) return;
    int row = 0;
    for (t.GoTop(); !t.Eof(); t.Skip(1), ++row) {
        xbase::Table& d = t.Data();
        C_Dbg_Bor->insertRow(row);
        // Title lines show their description only; the other cells are left blank.
        const bool title = Trim(d.GetString("F_SOS")) == "T";
        // Title rows get items in their blank cells too, so that the yellow covers the whole row.
        // The grid owns the items it is given.
        const auto put = [&](int col, const QString& text, Qt::Alignment align) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align | Qt::AlignVCenter);
            if (title) {
                item->setBackground(Qt::yellow);
                item->setForeground(Qt::black);
            }
            C_Dbg_Bor->setItem(row, col, item);
        };
        // Numbers with separators, without trailing zeros, blank for 0.
        const auto num = [&](const char* field) {
            return title ? QString() : Q(FormatNumMaxDecimals(d.GetDouble(field), 0, 1));
        };
        const auto text = [&](const char* field) {
            return title ? QString() : Q(TrimRight(d.GetString(field)));
        };
        put(ColCode, text("F_CODE"), Qt::AlignLeft);
        put(ColDes, Q(TrimRight(d.GetString("F_DES"))), Qt::AlignLeft);
        put(ColSize, text("F_SIZE"), Qt::AlignLeft);
        put(ColUnit, text("F_UNIT"), Qt::AlignHCenter);
        put(ColQty, num("F_QTY"), Qt::AlignRight);
        put(ColPrc, num("F_PRC"), Qt::AlignRight);
        put(ColAmt, num("F_AMT"), Qt::AlignRight);
        // The title runs on over the size column, which is blank in such a row.
        if (title) C_Dbg_Bor->setSpan(row, ColDes, 1, 2);
    }
    t.Close();
    // The figures shown whole, however wide they came, and the window wide
    // enough for every column.
    for (int c : {ColQty, ColPrc, ColAmt}) {
        // Fitting to the contents may also narrow a column, so the earlier width serves as a
        // minimum: 79 stays 79 for contents of 60 and becomes 110 for contents of 110.
        const int set = C_Dbg_Bor->columnWidth(c);
        C_Dbg_Bor->resizeColumnToContents(c);
        C_Dbg_Bor->setColumnWidth(c, std::max(set, C_Dbg_Bor->columnWidth(c)));
    }
    // Room for the scroll bar is counted whether or not it shows, so its appearance does not hide
    // part of the last column.
    int need = 2 * C_Dbg_Bor->frameWidth() + C_Dbg_Bor->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c)
        need += C_Dbg_Bor->columnWidth(c);
    // The window grows by what the grid lacks: a grid of 650 that needs 700 widens the window by
    // 50.
    if (need > C_Dbg_Bor->width()) resize(width() + need - C_Dbg_Bor->width(), height());
    if (row > 0) C_Dbg_Bor->selectRow(0);
}

void TFM_BorView::SpeedButton2Click() {
    TFM_BorReadMe notice(this);
    notice.exec();
}

void TFM_BorView::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifier closer = bow_ ? Qt::AltModifier : Qt::ControlModifier;
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_X && (e->modifiers() & closer)))
        return reject();
    QDialog::keyPressEvent(e);
}

void ShowBorView(TProjInfo& project, const std::string& code, const std::string& title) {
    TFM_BorView view(QApplication::activeWindow());
    // A refused check has shown its message, and the window never appears. Otherwise the build
    // runs inside exec(), from the show event.
    if (view.CheckBorView(project, code, title)) view.exec();
}

void ShowBowView(TProjInfo& project, const std::string& code, const std::string& title) {
    TFM_BowView view(QApplication::activeWindow());
    if (view.CheckBowView(project, code, title)) view.exec();
}

} // namespace vyn
