#include "reports/framework/gui/rptoutput.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <malloc.h>
#include <memory>
#include <optional>

#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptpainter.h"

namespace vyn::rpt {

namespace {

bool FontsReady() {
    QString message;
    if (CheckRptFonts(&message)) return true;
    ShowMessage(MsgKind::Error, Utf16ToCp949(message.toStdU16String()).text);
    return false;
}

// Qt's PDF engine frees its page buffers after every page and grows them
// again on the next. Served from the heap (not mapped and unmapped) and kept
// at its top instead of being handed back to the system each time, long
// jobs take about half the time.
void KeepHeapForPagedJobs() {
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        return true;
    }();
    (void)done;
}

constexpr int kPdfDpi = 1200;

QPageLayout::Orientation OrientationOf(const TRptRun& run) {
    return run.layout.orientation == 'L' ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Pages into one QPainter on a paged device (PDF writer or printer).
class PagedSink : public RptPageSink {
public:
    PagedSink(QPagedPaintDevice& device, double dpi) : device_(device), dpi_(dpi) {}
    RptCanvas* BeginPage() override {
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(&device_)) return nullptr;
            canvas_ = std::make_unique<QtRptCanvas>(*painter_, dpi_); // its fonts serve every page
        } else if (!device_.newPage()) {
            return nullptr;
        }
        return canvas_.get();
    }
    void EndPage() override {}
    bool Finish() {
        canvas_.reset();
        return !painter_ || painter_->end();
    }

private:
    QPagedPaintDevice& device_;
    double dpi_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtRptCanvas> canvas_;
};

class ImageSink : public RptPageSink {
public:
    ImageSink(const TRptRun& run, double dpi) : dpi_(dpi) {
        const RptPageGeometry& g = run.Geometry();
        image_ = QImage(static_cast<int>(g.paperWidth * dpi / 254.0 + 0.5),
                        static_cast<int>(g.paperHeight * dpi / 254.0 + 0.5), QImage::Format_RGB32);
        image_.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
        image_.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    }
    RptCanvas* BeginPage() override {
        image_.fill(Qt::white);
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
        painter_->setPen(Qt::black);
        painter_->drawRect(0, 0, image_.width() - 1, image_.height() - 1);
        canvas_ = std::make_unique<QtRptCanvas>(*painter_, dpi_);
        return canvas_.get();
    }
    void EndPage() override {
        canvas_.reset();
        painter_.reset();
    }
    QImage image_;

private:
    double dpi_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtRptCanvas> canvas_;
};

} // namespace

QImage DrawRptPageToMetafile(TRptRun& run, int page, double dotsPerInch) {
    ImageSink sink(run, dotsPerInch);
    if (RenderRptPages(run, sink, page, page, page, false) != 1) return {};
    return sink.image_;
}

int SaveRptPageImages(TRptRun& run, const QString& pattern, double dotsPerInch) {
    if (!FontsReady()) return 0;
    int written = 0;
    for (int page = 1; page <= run.TotalPages(); ++page) {
        const QImage image = DrawRptPageToMetafile(run, page, dotsPerInch);
        const QString name = QString::asprintf(pattern.toUtf8().constData(), page);
        if (image.isNull() || !image.save(name)) break;
        ++written;
    }
    return written;
}

struct RptPdfFile::Impl {
    explicit Impl(const QString& target) : path(target), aside(PathFromQString(target)) {
        if (aside.Descriptor() >= 0)
            file.open(aside.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    QString path;
    AsideFile aside;
    QFile file;
    QPdfWriter writer{&file};
};

RptPdfFile::RptPdfFile(const QString& path, bool landscape, int dotsPerInch) : d_(new Impl(path)) {
    d_->writer.setResolution(dotsPerInch);
    d_->writer.setCreator(u"VYN"_qs);
    d_->writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Millimeter));
}

RptPdfFile::~RptPdfFile() = default;

QPdfWriter& RptPdfFile::Writer() {
    return d_->writer;
}

bool RptPdfFile::Place(bool painted) {
    const bool written = painted && d_->file.isOpen() && d_->file.flush() &&
                         d_->file.error() == QFileDevice::NoError;
    d_->file.close();
    if (written && d_->aside.Place()) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("PDF", PathFromQString(d_->path)));
    return false;
}

bool SaveRptPdf(TRptRun& run, const QString& path, int first, int last, bool withProgress) {
    if (!FontsReady()) return false;
    KeepHeapForPagedJobs();
    RptPdfFile file(path, OrientationOf(run) == QPageLayout::Landscape, kPdfDpi);
    PagedSink sink(file.Writer(), kPdfDpi);
    const int painted =
        RenderRptPages(run, sink, first, last > 0 ? last : run.TotalPages(), first, withProgress);
    return file.Place(sink.Finish() && painted > 0);
}

struct QtRptPrinter::Impl {
    QPrinter& printer;
    std::unique_ptr<PagedSink> sink;
};

QtRptPrinter::QtRptPrinter(QPrinter& printer) : d_(new Impl{printer, nullptr}) {}

QtRptPrinter::~QtRptPrinter() {
    delete d_;
}

bool QtRptPrinter::Setup(int copies, char orientation) {
    QPrinter& p = d_->printer;
    if (!p.isValid()) return false;
    p.setFullPage(true);
    p.setCopyCount(copies);
    return p.setPageLayout(
               QPageLayout(QPageSize(QPageSize::A4),
                           orientation == 'L' ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(), QPageLayout::Millimeter)) ||
           p.outputFormat() == QPrinter::PdfFormat;
}

bool QtRptPrinter::BeginJob() {
    if (!FontsReady()) return false;
    KeepHeapForPagedJobs();
    d_->sink = std::make_unique<PagedSink>(d_->printer, d_->printer.resolution());
    return true;
}

void QtRptPrinter::EndJob() {
    if (d_->sink) d_->sink->Finish();
    d_->sink.reset();
}

RptCanvas* QtRptPrinter::BeginPage() {
    return d_->sink ? d_->sink->BeginPage() : nullptr;
}

void QtRptPrinter::EndPage() {
    if (d_->sink) d_->sink->EndPage();
}

struct PrinterPdfFile::Impl {
    QPrinter& printer;
    std::filesystem::path chosen;
    std::optional<AsideFile> aside;
    bool ready = true;
};

PrinterPdfFile::PrinterPdfFile(QPrinter& printer) : d_(new Impl{printer, {}, {}}) {
    if (printer.outputFormat() != QPrinter::PdfFormat) return;
    // A file the print dialog named without ".pdf" gets it, as a chosen one.
    d_->chosen = WithExtension(PathFromQString(printer.outputFileName()), ".pdf");
    if (FileWriteProblem(d_->chosen).empty()) d_->aside.emplace(d_->chosen);
    if (!d_->aside || d_->aside->Path().empty()) {
        d_->ready = false;
        ShowMessage(MsgKind::Error,
                    FileWriteFailure("PDF", d_->chosen, d_->aside ? d_->aside->Error() : 0));
        d_->aside.reset();
        return;
    }
    printer.setOutputFileName(QStringFromPath(d_->aside->Path()));
}

PrinterPdfFile::~PrinterPdfFile() {
    // The printer names the file the user chose again.
    if (d_->aside) d_->printer.setOutputFileName(QStringFromPath(d_->chosen));
}

bool PrinterPdfFile::Ready() const {
    return d_->ready;
}

bool PrinterPdfFile::Place(bool printed) {
    if (!d_->ready) return false;
    if (!d_->aside) return printed;
    if (printed && d_->aside->Place()) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("PDF", d_->chosen, d_->aside->Error()));
    return false;
}

bool PrintRptWithDialog(TRptRun& run, QWidget* parent, int startNumber) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, run.TotalPages());
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"인쇄"_qs);
    dialog.setMinMax(1, run.TotalPages());
    if (dialog.exec() != QDialog::Accepted) return false;
    RptPrintRange range;
    range.firstPage = printer.fromPage() > 0 ? printer.fromPage() : 1;
    range.lastPage = printer.toPage() > 0 ? printer.toPage() : run.TotalPages();
    range.startNumber = startNumber;
    range.copies = printer.copyCount();
    return PrintRptOn(run, printer, range);
}

bool PrintRptOn(TRptRun& run, QPrinter& printer, const RptPrintRange& range) {
    PrinterPdfFile pdf(printer);
    if (!pdf.Ready()) return false;
    int painted = 0;
    {
        QtRptPrinter sink(printer);
        painted = PrintRptPages(run, sink, range);
    }
    return pdf.Place(painted > 0) && painted > 0;
}

bool SaveCanvasPdf(const QString& path, int pages, const std::function<void(RptCanvas&, int)>& draw,
                   bool landscape) {
    if (!FontsReady()) return false;
    RptPdfFile file(path, landscape, kPdfDpi);
    PagedSink sink(file.Writer(), kPdfDpi);
    int painted = 0;
    for (int page = 1; page <= pages; ++page) {
        RptCanvas* canvas = sink.BeginPage();
        if (!canvas) break;
        draw(*canvas, page);
        sink.EndPage();
        ++painted;
    }
    return file.Place(sink.Finish() && painted == pages && pages > 0);
}

bool SavePagesPdf(const QString& path, const std::function<void(RptPageSink&)>& paint,
                  bool landscape) {
    if (!FontsReady()) return false;
    KeepHeapForPagedJobs();
    RptPdfFile file(path, landscape, kPdfDpi);
    PagedSink sink(file.Writer(), kPdfDpi);
    paint(sink);
    return file.Place(sink.Finish());
}

bool PrintPagesWithDialog(QWidget* parent, char orientation, const std::filesystem::path& pdfFolder,
                          const std::string& pdfName,
                          const std::function<void(RptPageSink&)>& paint) {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMessage(MsgKind::Information,
                    "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장합니다.");
        auto file = ChoosePdfFile("PDF로 저장", pdfFolder, pdfName);
        if (!file) return false;
        return SavePagesPdf(QStringFromPath(*file), paint, orientation == 'L');
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation == 'L' ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"인쇄"_qs);
    if (dialog.exec() != QDialog::Accepted) return false;
    return PrintPagesOn(printer, orientation, paint);
}

bool PrintPagesOn(QPrinter& printer, char orientation,
                  const std::function<void(RptPageSink&)>& paint) {
    PrinterPdfFile pdf(printer);
    if (!pdf.Ready()) return false;
    QtRptPrinter sink(printer);
    if (!sink.Setup(printer.copyCount(), orientation)) {
        ShowMessage(MsgKind::Error, "프린터로 출력할 수 없습니다. 프린터 설정을 확인하십시오.");
        return false;
    }
    if (!sink.BeginJob()) return false;
    paint(sink);
    sink.EndJob();
    return pdf.Place(true);
}

} // namespace vyn::rpt
