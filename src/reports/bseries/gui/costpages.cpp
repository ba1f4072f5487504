#include "reports/bseries/gui/costpages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptpainter.h"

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
    QPdfWriter writer(path);
    writer.setResolution(kPdfDpi);
    writer.setCreator(QStringLiteral("VYN"));
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), Landscape(page) ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        ShowMessage(MsgKind::Error, "PDF 화일을 저장할 수 없습니다.");
        return false;
    }
    QtRptCanvas canvas(painter, kPdfDpi);
    DrawCostStatementPage(page, canvas);
    painter.end();
    return true;
}

} // namespace vyn::rpt
