/*
 * Runs a modal preview of a report run: the dialog holds one page image at a time, and callbacks
 * set by the opener draw pages and send them to a printer or a PDF. PreviewRptRun fills in the
 * callbacks, folder and name first, then the page range through SetReport, and only then runs the
 * dialog, because showing it draws the first page. Page moves go through GoToPage to ShowPage,
 * which fetches the image and ends in Repaint; zoom commands change Zoom and go to Repaint
 * directly, so they reuse the image. Printing and saving both copy the edits into range_, have it
 * checked, and pass it to PrintRptRange by way of OnPrintPages.
 */
#include "reports/framework/gui/rptpreview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/vyntable.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptvaluesearch.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptregistry.h"

namespace vyn::rpt {

// The paint box: the page image stretched to the zoom.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(QWidget* parent) : QWidget(parent) {}
    QImage image;
    int zoom = 100;
    // Needs image and zoom set beforehand. The fixed size is the image size times the percentage,
    // rounded: a 640 pixel wide image at 150 gives a 960 pixel wide widget. Without an image the
    // size stays as it was.
    void Fit() {
        if (image.isNull()) return;
        setFixedSize(static_cast<int>(std::lround(image.width() * zoom / 100.0)),
                     static_cast<int>(std::lround(image.height() * zoom / 100.0)));
    }

protected:
    // The image is stretched over the whole widget, so its proportions are right only after Fit()
    // has sized the widget for the current image and zoom.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (image.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), image);
    }
};

namespace {

QToolButton* Tool(QWidget* parent, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

TNumberEdit* Number(QWidget* parent, int min, int max, int value, int width = 48) {
    auto* e = new TNumberEdit(parent);
    e->SetIsComa(false);
    e->SetMin(min);
    e->SetMax(max);
    e->SetValue(value);
    e->setFixedWidth(width);
    return e;
}

// Drops a fraction towards zero, so 3.9 counts as page 3.
int Value(const TNumberEdit* e) {
    return static_cast<int>(std::trunc(e->Value()));
}

} // namespace

TFM_Preview::TFM_Preview(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"미리보기"_qs);
    QFont f(u"NanumGothicCoding"_qs);
    f.setPointSize(9);
    setFont(f);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    C_SBT_Close = Tool(bar, u"닫기"_qs, u"닫기(Esc)"_qs);
    C_SBT_PRN = Tool(bar, u"인쇄"_qs, u"인쇄"_qs);
    c_spb_Pdf = Tool(bar, u"PDF로 저장"_qs, u"PDF로 저장"_qs);
    C_SBT_FIT = Tool(bar, u"전체"_qs, u"한눈에 보이게"_qs);
    C_SBT_WIDTH = Tool(bar, u"넓이"_qs, u"넓이에 맞게"_qs);
    C_SBT_ZoomIn = Tool(bar, u"확대"_qs, u"확대"_qs);
    C_SBT_ZoomOut = Tool(bar, u"축소"_qs, u"축소"_qs);
    C_SBT_First = Tool(bar, u"|◀"_qs, u"첫Page"_qs);
    C_SBT_Prior = Tool(bar, u"◀"_qs, u"이전Page"_qs);
    C_SBT_Next = Tool(bar, u"▶"_qs, u"다음Page"_qs);
    C_SBT_Last = Tool(bar, u"▶|"_qs, u"끝Page"_qs);
    c_spb_search = Tool(bar, u"찾기"_qs, u"찾기(F4)"_qs);
    C_EDT_START = Number(bar, 1, 9999, 1);
    C_EDT_END = Number(bar, 1, 9999, 9999);
    c_ned_PageStart = Number(bar, 0, 9999, 1);
    c_Ned_PrintPageNum = Number(bar, 0, 9999, 1);
    C_EDT_CopyCount = Number(bar, 1, 99, 1, 32);
    for (QWidget* w : {static_cast<QWidget*>(C_SBT_Close), static_cast<QWidget*>(C_SBT_PRN),
                       static_cast<QWidget*>(c_spb_Pdf)})
        row->addWidget(w);
    row->addSpacing(8);
    for (QWidget* w : {C_SBT_FIT, C_SBT_WIDTH, C_SBT_ZoomIn, C_SBT_ZoomOut})
        row->addWidget(w);
    row->addSpacing(8);
    for (QWidget* w : {C_SBT_First, C_SBT_Prior, C_SBT_Next, C_SBT_Last, c_spb_search})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"인쇄범위"_qs, bar));
    row->addWidget(C_EDT_START);
    row->addWidget(new QLabel(u"∼"_qs, bar));
    row->addWidget(C_EDT_END);
    row->addWidget(new QLabel(u"이동"_qs, bar));
    row->addWidget(c_ned_PageStart);
    row->addWidget(new QLabel(u"시작번호"_qs, bar));
    row->addWidget(c_Ned_PrintPageNum);
    row->addWidget(new QLabel(u"인쇄매수"_qs, bar));
    row->addWidget(C_EDT_CopyCount);
    row->addStretch(1);
    top->addWidget(bar);
    C_Scb_Scroller = new QScrollArea(this);
    C_Scb_Scroller->setAlignment(Qt::AlignCenter);
    C_Scb_Scroller->setBackgroundRole(QPalette::Dark);
    page_ = new PreviewPage(C_Scb_Scroller);
    // The scroll area is not set to resize its widget, so the page keeps the size Fit() gives it
    // and scroll bars appear when it is larger than the view.
    C_Scb_Scroller->setWidget(page_);
    top->addWidget(C_Scb_Scroller, 1);
    auto* bottom = new QWidget(this);
    auto* brow = new QHBoxLayout(bottom);
    brow->setContentsMargins(6, 2, 6, 2);
    C_LBL_Page = new QLabel(bottom);
    C_LBL_TotPage = new QLabel(bottom);
    brow->addWidget(new QLabel(u"페이지:"_qs, bottom));
    brow->addWidget(C_LBL_Page);
    brow->addWidget(C_LBL_TotPage);
    brow->addStretch(1);
    top->addWidget(bottom);

    connect(C_SBT_Close, &QToolButton::clicked, this, &QDialog::reject);
    connect(C_SBT_PRN, &QToolButton::clicked, this, [this] { PrintPages(); });
    connect(c_spb_Pdf, &QToolButton::clicked, this, [this] { SavePdf(); });
    connect(C_SBT_FIT, &QToolButton::clicked, this, [this] { ZoomFit(); });
    connect(C_SBT_WIDTH, &QToolButton::clicked, this, [this] { ZoomWidth(); });
    connect(C_SBT_ZoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(C_SBT_ZoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(C_SBT_First, &QToolButton::clicked, this, [this] { FirstPage(); });
    connect(C_SBT_Prior, &QToolButton::clicked, this, [this] { PriorPage(); });
    connect(C_SBT_Next, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(C_SBT_Last, &QToolButton::clicked, this, [this] { LastPage(); });
    connect(c_spb_search, &QToolButton::clicked, this, [this] { Search(); });
    // textEdited fires for typing only, not for text set by code, so page moves that update this
    // field do not come back here. Each keystroke counts: typing 12 asks for page 1 first, then
    // for page 12.
    connect(c_ned_PageStart, &QLineEdit::textEdited, this,
            [this] { GoToPage(Value(c_ned_PageStart)); });
    // Start and end go through range_ as soon as an edit is finished, and both are written back so
    // that the fields show what range_ made of the entry. The syncing_ test ignores signals raised
    // while WriteRangeEdits is itself filling the fields.
    connect(C_EDT_START, &QLineEdit::editingFinished, this, [this] {
        if (syncing_) return;
        range_.SetStart(Value(C_EDT_START));
        WriteRangeEdits();
    });
    connect(C_EDT_END, &QLineEdit::editingFinished, this, [this] {
        if (syncing_) return;
        range_.SetEnd(Value(C_EDT_END));
        WriteRangeEdits();
    });
    // Page, search and zoom keys have to work while the focus is in a number edit, so eventFilter
    // sees their key presses before the edits do.
    for (TNumberEdit* e :
         {C_EDT_START, C_EDT_END, c_ned_PageStart, c_Ned_PrintPageNum, C_EDT_CopyCount})
        e->installEventFilter(this);
    if (QScreen* s = QApplication::primaryScreen()) resize(s->availableSize() - QSize(30, 30));
}

// The table is kept as a bare pointer and is not owned, so it must outlive the dialog's use of it;
// the memo is copied.
void TFM_Preview::SetReport(int firstPage, int totalPages, TVynTable* table,
                            const std::string& memo, int currentPage) {
    table_ = table;
    memo_ = memo;
    SetPageRange(firstPage, totalPages, currentPage);
}

// Sets numbers and labels but draws nothing. The page label takes the first page here and gets the
// current one when ShowPage runs.
void TFM_Preview::SetPageRange(int first, int total, int current) {
    range_.SetPages(first, total);
    WriteRangeEdits();
    c_ned_PageStart->SetValue(current);
    C_LBL_Page->setText(QString::number(first));
    C_LBL_TotPage->setText(u"/ "_qs + QString::number(total));
    CurrentPage = current;
}

void TFM_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a dialog without an image draws here; showing it again later keeps the page it had. The
    // range and OnDrawPage must be in place by now.
    if (image_.isNull()) ShowPage(Value(c_ned_PageStart));
}

// A page outside the range changes nothing. Without OnDrawPage the number and buttons still move
// on, but the previous image stays.
void TFM_Preview::ShowPage(int page) {
    if (page < range_.firstPage || page > range_.lastPage) return;
    CurrentPage = page;
    C_LBL_Page->setText(QString::number(page));
    if (OnDrawPage) image_ = OnDrawPage(page);
    page_->image = image_;
    UpdateNav();
    Repaint();
}

void TFM_Preview::UpdateNav() {
    PreviewNav n = PreviewNavFor(CurrentPage, range_.firstPage, range_.lastPage);
    C_SBT_First->setEnabled(n.first);
    C_SBT_Prior->setEnabled(n.prior);
    C_SBT_Next->setEnabled(n.next);
    C_SBT_Last->setEnabled(n.last);
}

// Zoom has to reach the page before Fit(), which computes the size from it. The explicit update()
// is needed because a new page of the same size causes no resize and so would not be painted by
// itself.
void TFM_Preview::Repaint() {
    C_SBT_ZoomIn->setEnabled(PreviewCanZoomIn(Zoom));
    C_SBT_ZoomOut->setEnabled(PreviewCanZoomOut(Zoom));
    page_->zoom = Zoom;
    page_->Fit();
    page_->update();
}

void TFM_Preview::ZoomIn() {
    Zoom = PreviewZoomIn(Zoom);
    Repaint();
}
void TFM_Preview::ZoomOut() {
    Zoom = PreviewZoomOut(Zoom);
    Repaint();
}
// The zoom follows from the sheet's orientation alone; the window size is not measured.
void TFM_Preview::ZoomFit() {
    Zoom = PreviewZoomFit(Landscape);
    Repaint();
}
// Scrolls back to the top-left corner, since the old scroll position belongs to another zoom.
void TFM_Preview::ZoomWidth() {
    Zoom = kPreviewZoomWidth;
    Repaint();
    C_Scb_Scroller->horizontalScrollBar()->setValue(0);
    C_Scb_Scroller->verticalScrollBar()->setValue(0);
}

// The range test comes first, so a number typed outside it leaves both field and page alone. The
// field is rewritten only when it differs, which leaves it untouched while the user is typing in
// it.
void TFM_Preview::GoToPage(int page) {
    if (page < range_.firstPage || page > range_.lastPage) return;
    if (Value(c_ned_PageStart) != page) c_ned_PageStart->SetValue(page);
    ShowPage(page);
}
void TFM_Preview::NextPage() {
    if (range_.lastPage > CurrentPage) GoToPage(CurrentPage + 1);
}
void TFM_Preview::PriorPage() {
    // On the first page this asks for a number below the range, which GoToPage ignores.
    GoToPage(CurrentPage - 1);
}
void TFM_Preview::FirstPage() {
    GoToPage(range_.firstPage);
}
void TFM_Preview::LastPage() {
    GoToPage(range_.lastPage);
}

// Needed before printing because clicking a tool button does not take the focus, so an edit may
// still hold a value that editingFinished has not reported. The start number and the copies have
// no handler of their own and reach range_ only here. The values are stored as typed, so callers
// run CheckForPrint() next.
void TFM_Preview::ReadRangeEdits() {
    range_.start = Value(C_EDT_START);
    range_.end = Value(C_EDT_END);
    range_.startNumber = Value(c_Ned_PrintPageNum);
    range_.copies = Value(C_EDT_CopyCount);
}

// syncing_ is raised around the updates so that the handlers of the start and end edits cannot
// read a half-written pair back into range_. The copies field is not rewritten.
void TFM_Preview::WriteRangeEdits() {
    syncing_ = true;
    C_EDT_START->SetValue(range_.start);
    C_EDT_END->SetValue(range_.end);
    c_Ned_PrintPageNum->SetValue(range_.startNumber);
    syncing_ = false;
}

void TFM_Preview::PrintPages() {
    ReadRangeEdits();
    // A refused range prints nothing, and the fields are refilled from range_.
    if (!range_.CheckForPrint()) {
        WriteRangeEdits();
        return;
    }
    if (OnPrintPages) OnPrintPages(range_, QString());
}

void TFM_Preview::SavePdf() {
    ReadRangeEdits();
    if (!range_.CheckForPrint()) {
        WriteRangeEdits();
        return;
    }
    // An empty PdfFolder means the work folder. Cancelling the file choice ends the command
    // without output.
    auto file = ChoosePdfFile("PDF로 저장", PdfFolder.empty() ? WorkDir() : PdfFolder, PdfName);
    if (!file || !OnPrintPages) return;
    OnPrintPages(range_, QString::fromStdString(file->string()));
}

void TFM_Preview::Search() {
    if (!table_ || !table_->Active()) return;
    // A hit is shown by going to its page, so the table must have the F_PAGE column.
    if (table_->Data().FieldIndex("F_PAGE") < 0) {
        ShowMessage(MsgKind::Information, "Page번호가 없는 보고서는 검색할 수 없습니다.");
        return;
    }
    Tfm_RptValueSearch search(this);
    search.SetSearch(*table_, memo_, CurrentPage, SearchItemIndex, SearchText, SearchFromCurrent);
    search.exec();
    // Item, text and starting point are kept however the search dialog was closed, so the next
    // search opens with them.
    SearchItemIndex = search.ItemIndex;
    SearchText = search.Text;
    SearchFromCurrent = search.FromCurrent;
    // The range test also leaves the view alone when the search ends with no page inside the
    // report.
    if (search.FoundPage >= range_.firstPage && search.FoundPage <= range_.lastPage)
        GoToPage(search.FoundPage);
}

// Returning true consumes the key, false lets the edit handle it. Home and End therefore move
// between pages, not within the text.
bool TFM_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_PageDown:
        NextPage();
        return true;
    case Qt::Key_PageUp:
        PriorPage();
        return true;
    case Qt::Key_Home:
        FirstPage();
        return true;
    case Qt::Key_End:
        LastPage();
        return true;
    case Qt::Key_F4:
        if (!(key->modifiers() & Qt::AltModifier)) Search();
        return true;
    case Qt::Key_Plus:
        // Plus and minus zoom from the keypad only; those of the main keys go on to the common
        // handling below.
        if (keypad) {
            ZoomIn();
            return true;
        }
        break;
    case Qt::Key_Minus:
        if (keypad) {
            ZoomOut();
            return true;
        }
        break;
    default:
        break;
    }
    auto* control = qobject_cast<QWidget*>(watched);
    // The answer decides the focus: 1 goes back, 2 goes forward, 27 closes the dialog, and the
    // pass-on value leaves the key to the edit. Enter in a number edit, answered with 0, is turned
    // into 2. Other answers just consume the key.
    int answer = ComboKeyHandler(control, key->key(), key->modifiers());
    if (answer == kComboKeyPassOn) return false;
    if (answer == 0 && IsNumberEditEnter(control, key->key())) answer = 2; // the edit moves on
    if (answer == 1) focusNextPrevChild(false);
    if (answer == 2) focusNextPrevChild(true);
    if (answer == 27) reject();
    return true;
}

// The layout's own file name wins and simply gets ".pdf" appended. Otherwise the table name loses
// its folder and extension first, so "data/list.db" gives "list.pdf". With neither, the name is
// "report.pdf".
std::string RptPdfName(TRptRun& run) {
    std::string name = run.layout.fileName;
    if (name.empty() && run.IsOpen())
        name = std::filesystem::path(run.Table().TableName()).stem().string();
    return name.empty() ? std::string("report.pdf") : name + ".pdf";
}

std::filesystem::path RptPdfFolder(TRptRun& run) {
    if (!run.IsOpen()) return WorkDir();
    const std::filesystem::path folder(run.Table().DatabaseName());
    QString last = QString::fromStdString(folder.filename().string());
    // A path ending in a slash has an empty last part, so the name is taken one level up. Both
    // "/work/Report" and "/work/Report/" then give "/work", while "/work/Data" is returned
    // unchanged.
    if (last.isEmpty()) last = QString::fromStdString(folder.parent_path().filename().string());
    if (last.compare(u"Report"_qs, Qt::CaseInsensitive) == 0)
        return (folder.filename().empty() ? folder.parent_path() : folder).parent_path();
    return folder;
}

bool PrintRptRange(TRptRun& run, const PreviewRange& range, const QString& pdfPath,
                   QWidget* parent) {
    RptPrintRange r;
    r.firstPage = range.start;
    r.lastPage = range.end;
    r.startNumber = range.startNumber;
    r.copies = range.copies;
    QString pdf = pdfPath;
    if (pdf.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer on this system: the pages go to a PDF file instead.
        ShowMessage(MsgKind::Information,
                    "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장합니다.");
        auto file = ChoosePdfFile("PDF로 저장", RptPdfFolder(run), RptPdfName(run));
        // False here means that the user cancelled and nothing was printed.
        if (!file) return false;
        pdf = QString::fromStdString(file->string());
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!pdf.isEmpty()) {
        // A PDF goes beside the chosen file and is renamed over it whole.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // A file gets the pages once, whatever number of copies was entered.
        r.copies = 1;
    } else {
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    (void)parent;
    return PrintRptOn(run, printer, r);
}

// The result is true however the preview was closed, and it does not tell whether anything was
// printed.
bool PreviewRptRun(TRptRun& run, QWidget* parent) {
    TFM_Preview preview(parent ? parent : QApplication::activeWindow());
    preview.PdfFolder = RptPdfFolder(run);
    preview.PdfName = RptPdfName(run);
    preview.Landscape = run.layout.orientation == 'L';
    // The callbacks hold references to run and to the local preview; this works because exec()
    // returns only after the dialog has closed, while both still exist.
    preview.OnDrawPage = [&run](int page) { return DrawRptPageToMetafile(run, page, 80.0); };
    preview.OnPrintPages = [&run, &preview](const PreviewRange& range, const QString& pdf) {
        PrintRptRange(run, range, pdf, &preview);
    };
    std::string memo = run.layout.memo;
    // A run reporting no pages still gets the range 1 to 1, so page 1 is within range and is asked
    // for.
    preview.SetReport(1, std::max(1, run.TotalPages()), &run.Table(), memo, 1);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    return true;
}

void InstallRptPreview() {
    // No parent is passed, so the preview opens over whichever window is active at that moment.
    SetRptPreviewer([](TRptRun& run) { return PreviewRptRun(run); });
}

} // namespace vyn::rpt
