#include "reports/bseries/gui/costpages.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpainter.h"
#include "reports/framework/gui/rptpreview.h"

namespace vyn::rpt {

namespace {

bool Landscape(const CostStatementPage& page) {
    return page.layout.orientation == 'L';
}

} // namespace

QImage DrawCostStatementImage(const CostStatementPage& page, double dotsPerInch) {
    const double w = 210.0 / 25.4 * dotsPerInch, h = 297.0 / 25.4 * dotsPerInch;
    QImage image(Landscape(page) ? QSize(int(h), int(w)) : QSize(int(w), int(h)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QtRptCanvas canvas(painter, dotsPerInch);
    DrawCostStatementPage(page, canvas);
    return image;
}

bool SaveCostStatementPdf(const CostStatementPage& page, const QString& path) {
    QString missing;
    if (!CheckRptFonts(&missing)) {
        ShowMessage(MsgKind::Error, Utf16ToCp949(missing.toStdU16String()).text);
        return false;
    }
    constexpr int kPdfDpi = 1200;
    RptPdfFile file(path, Landscape(page), kPdfDpi);
    QPainter painter;
    if (!painter.begin(&file.Writer())) return file.Place(false);
    {
        QtRptCanvas canvas(painter, kPdfDpi);
        DrawCostStatementPage(page, canvas);
    }
    return file.Place(painter.end());
}

bool PreviewCostStatement(const CostStatementPage& page, QWidget* parent) {
    TFM_Preview preview(parent ? parent : QApplication::activeWindow());
    if (!page.reportFolder.empty()) {
        preview.PdfFolder = std::filesystem::path(page.reportFolder).parent_path();
        preview.PdfName = page.layout.fileName + ".pdf";
    }
    preview.Landscape = Landscape(page);
    preview.OnDrawPage = [&page](int) { return DrawCostStatementImage(page, 80.0); };
    preview.OnPrintPages = [&page](const PreviewRange&, const QString& pdfPath) {
        QString pdf = pdfPath;
        if (pdf.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
            ShowMessage(MsgKind::Information,
                        "설치된 프린터가 없습니다. 보고서를 PDF 파일로 저장합니다.");
            // Proposed in the project's folder, beside its Report folder.
            const std::filesystem::path folder =
                page.reportFolder.empty() ? WorkDir()
                                          : std::filesystem::path(page.reportFolder).parent_path();
            auto file = ChoosePdfFile("PDF로 저장", folder, page.layout.fileName + ".pdf");
            if (!file) return;
            pdf = QString::fromStdString(file->string());
        }
        if (!pdf.isEmpty()) {
            SaveCostStatementPdf(page, pdf);
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        printer.setPageOrientation(Landscape(page) ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
        QPainter painter;
        if (!painter.begin(&printer)) {
            ShowMessage(MsgKind::Error, "인쇄를 시작할 수 없습니다.");
            return;
        }
        QtRptCanvas canvas(painter, printer.resolution());
        DrawCostStatementPage(page, canvas);
        painter.end();
    };
    preview.SetReport(1, 1, nullptr, page.layout.memo, 1);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    return true;
}

} // namespace vyn::rpt
