#pragma once
// The page engine's canvas over a QPainter, and the one table that maps the
// stored font faces of the layouts to the fonts the program installs.
//
// The painter's device must have its origin at the paper's top-left corner
// (a page image, a QPdfWriter without margins, a QPrinter in full-page
// mode); the canvas scales 0.1 mm to device pixels itself, so a page lands
// on every device exactly where the layout puts it.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include "reports/framework/rptcanvas.h"

class QPainter;
class QFontMetricsF;

namespace vyn::rpt {

struct RptFontFace {
    const char16_t* stored;  // face name as layouts store it
    const char16_t* family;  // installed family that stands in for it
    const char16_t* package; // Debian package that installs it
};
// The font table; faces not listed use the first entry's family.
const RptFontFace* RptFontTable(int& count);
// The installed family for a stored face (CP949).
QString RptFontFamily(const std::string& faceCp949);
// Every family of the table is installed; otherwise false with a Korean
// message naming the missing family and its package in `message`.
bool CheckRptFonts(QString* message = nullptr);
// A report colour (decimal RGB, red in the low byte) as a QColor.
QColor RptColour(uint32_t colour);

class QtRptCanvas : public RptCanvas {
public:
    // `dotsPerInch` of the device the painter paints on.
    QtRptCanvas(QPainter& painter, double dotsPerInch);

    void Rectangle(const RptRect& r, int penWidth) override;
    void Line(int x1, int y1, int x2, int y2, int penWidth, bool dotted) override;
    void Text(const RptRect& r, const std::string& textCp949, RptAlign align,
              const RptFont& font) override;
    void CellText(const RptRect& r, const std::string& textCp949, RptAlign align,
                  const RptFont& font, RptCellFit fit = RptCellFit::Cut) override;
    void Picture(const RptRect& r, const std::string& path) override;
    int TextWidth(const std::string& textCp949, const RptFont& font) override;

    // The Qt font of a report font at this canvas's scale, and the
    // horizontal scale that gives it the layout's character width.
    QFont MakeFont(const RptFont& font);
    QFont MakeFont(const RptFont& font, double& horizontalScale);

private:
    double X(int v) const { return v * k_; }
    void Draw(const RptRect& r, const std::string& textCp949, RptAlign align, const RptFont& font,
              bool inCell, bool narrow = false);
    static void FitToCell(QString& text, const QFontMetricsF& m, double room, double& sx,
                          double& width, bool narrow);
    void SetPen(int penWidth, bool dotted, QColor colour = Qt::black);
    QPainter& p_;
    double k_; // device pixels per 0.1 mm
    struct ScaledFont {
        QFont font;
        double scale;
    };
    QHash<QString, ScaledFont> fonts_;
};

} // namespace vyn::rpt
