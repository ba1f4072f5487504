#include "reports/framework/gui/rptpainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/cp949.h"

namespace vyn::rpt {

namespace {

const RptFontFace kFaces[] = {
    {u"굴림체", u"NanumGothicCoding", u"fonts-nanum-coding"},
    {u"돋움체", u"NanumGothicCoding", u"fonts-nanum-coding"},
    {u"GulimChe", u"NanumGothicCoding", u"fonts-nanum-coding"},
    {u"DotumChe", u"NanumGothicCoding", u"fonts-nanum-coding"},
    {u"굴림", u"NanumGothic", u"fonts-nanum"},
    {u"돋움", u"NanumGothic", u"fonts-nanum"},
    {u"Gulim", u"NanumGothic", u"fonts-nanum"},
    {u"Dotum", u"NanumGothic", u"fonts-nanum"},
    {u"바탕", u"NanumMyeongjo", u"fonts-nanum"},
    {u"바탕체", u"NanumMyeongjo", u"fonts-nanum"},
    {u"궁서", u"NanumMyeongjo", u"fonts-nanum"},
    {u"궁서체", u"NanumMyeongjo", u"fonts-nanum"},
    {u"Batang", u"NanumMyeongjo", u"fonts-nanum"},
    {u"BatangChe", u"NanumMyeongjo", u"fonts-nanum"},
};

// Cell height (ascent + descent) and average character width of a family
// per pixel of em size, measured once.
struct FamilyMetrics {
    double cell = 1.0;
    double average = 0.5;
};

FamilyMetrics MetricsOf(const QString& family, bool bold) {
    static QHash<QString, FamilyMetrics> cache;
    const QString key = family + QString(bold ? u"|B"_qs : u"|N"_qs);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QFont f(family);
    f.setPixelSize(1000);
    f.setBold(bold);
    QFontMetricsF m(f);
    FamilyMetrics fm;
    fm.cell = (m.ascent() + m.descent()) / 1000.0;
    fm.average = m.horizontalAdvance(QStringLiteral("0")) / 1000.0;
    if (fm.cell <= 0) fm.cell = 1.0;
    if (fm.average <= 0) fm.average = 0.5;
    cache.insert(key, fm);
    return fm;
}

// A figure: digits with their signs, separators and brackets only.
bool IsFigure(const QString& text) {
    bool digit = false;
    for (const QChar ch : text) {
        if (ch.isDigit()) {
            digit = true;
            continue;
        }
        if (!QStringView(u",.-+()% ").contains(ch)) return false;
    }
    return digit;
}

} // namespace

// A text wider than its cell stays inside it, as a printed form keeps it: a
// figure, or a text asked to be narrowed, is narrowed (cut short it would
// read as another number or code); any other text is narrowed down to three
// quarters of its width, as forms set long entries condensed, and what still
// does not fit loses its last characters.
void QtRptCanvas::FitToCell(QString& text, const QFontMetricsF& m, double room, double& sx,
                            double& width, bool narrow) {
    if (room <= 0) {
        text.clear();
        return;
    }
    if (narrow || IsFigure(text)) {
        sx *= room / width;
        width = room;
        return;
    }
    constexpr double kNarrowest = 0.75;
    const double squeeze = std::max(kNarrowest, room / width);
    sx *= squeeze;
    width *= squeeze;
    while (!text.isEmpty() && width > room + 0.5) {
        text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
        while (!text.isEmpty() && text.back() == u' ')
            text.chop(1);
        width = m.horizontalAdvance(text) * sx;
    }
}

const RptFontFace* RptFontTable(int& count) {
    count = static_cast<int>(std::size(kFaces));
    return kFaces;
}

QString RptFontFamily(const std::string& faceCp949) {
    const QString face = QString::fromStdU16String(Cp949ToUtf16(faceCp949).text).trimmed();
    for (const RptFontFace& f : kFaces)
        if (face.compare(QString::fromUtf16(f.stored), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(f.family);
    // A face the font pickers offer because it is installed prints as itself.
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
    return QString::fromUtf16(kFaces[0].family);
}

bool CheckRptFonts(QString* message) {
    const QStringList families = QFontDatabase::families();
    for (const RptFontFace& f : kFaces) {
        const QString family = QString::fromUtf16(f.family);
        if (families.contains(family, Qt::CaseInsensitive)) continue;
        if (message)
            *message = u"보고서 글꼴 %1이(가) 설치되어 있지 않습니다.\n%2 패키지를 설치한 뒤 다시 "
                       u"실행해 주십시요."_qs.arg(family, QString::fromUtf16(f.package));
        return false;
    }
    return true;
}

QColor RptColour(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QtRptCanvas::QtRptCanvas(QPainter& painter, double dotsPerInch)
    : p_(painter), k_(dotsPerInch / 254.0) {}

void QtRptCanvas::SetPen(int penWidth, bool dotted, QColor colour) {
    QPen pen(colour);
    const double w = penWidth * k_;
    pen.setWidthF(w < 1.0 ? 0.0 : w);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
}

void QtRptCanvas::Rectangle(const RptRect& r, int penWidth) {
    SetPen(penWidth, false);
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(QRectF(QPointF(X(r.left), X(r.top)), QPointF(X(r.right), X(r.bottom))));
}

void QtRptCanvas::Picture(const RptRect& r, const std::string& path) {
    QImageReader reader(QString::fromStdU16String(Cp949ToUtf16(path).text));
    const QImage image = reader.read();
    if (image.isNull()) return;
    p_.drawImage(QRectF(QPointF(X(r.left), X(r.top)), QPointF(X(r.right), X(r.bottom))), image);
}

void QtRptCanvas::Line(int x1, int y1, int x2, int y2, int penWidth, bool dotted) {
    SetPen(penWidth, dotted);
    p_.drawLine(QPointF(X(x1), X(y1)), QPointF(X(x2), X(y2)));
}

QFont QtRptCanvas::MakeFont(const RptFont& font) {
    double scale = 1.0;
    return MakeFont(font, scale);
}

QFont QtRptCanvas::MakeFont(const RptFont& font, double& horizontalScale) {
    const QString key = QString::fromStdString(font.face) + u'|' + QString::number(font.height) +
                        u'|' + QString::number(font.width) + (font.bold ? u"|B"_qs : u"|N"_qs);
    if (auto it = fonts_.constFind(key); it != fonts_.constEnd()) {
        horizontalScale = it->scale;
        return it->font;
    }
    const QString family = RptFontFamily(font.face);
    const FamilyMetrics m = MetricsOf(family, font.bold);
    // The layout's height is the character cell; its width the average
    // character width (half the height at 100 %), reached by scaling the
    // glyphs horizontally on every device alike.
    const double em = font.height * k_ / m.cell;
    QFont f(family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    f.setBold(font.bold);
    f.setKerning(false);
    const double pixelEm = f.pixelSize();
    horizontalScale = font.width > 0 ? font.width * k_ / (m.average * pixelEm) : 1.0;
    fonts_.insert(key, {f, horizontalScale});
    return f;
}

void QtRptCanvas::Text(const RptRect& r, const std::string& textCp949, RptAlign align,
                       const RptFont& font) {
    Draw(r, textCp949, align, font, false);
}

void QtRptCanvas::CellText(const RptRect& r, const std::string& textCp949, RptAlign align,
                           const RptFont& font, RptCellFit fit) {
    Draw(r, textCp949, align, font, true, fit == RptCellFit::Narrow);
}

int QtRptCanvas::TextWidth(const std::string& textCp949, const RptFont& font) {
    double sx = 1.0;
    const QFont f = MakeFont(font, sx);
    const QFontMetricsF m(f, p_.device());
    const QString text = QString::fromStdU16String(Cp949ToUtf16(textCp949).text);
    return static_cast<int>(std::ceil(m.horizontalAdvance(text) * sx / k_));
}

void QtRptCanvas::Draw(const RptRect& r, const std::string& textCp949, RptAlign align,
                       const RptFont& font, bool inCell, bool narrow) {
    // Trailing blanks keep one layout character width each.
    std::string_view body = textCp949;
    int trailing = 0;
    while (!body.empty() && body.back() == ' ') {
        body.remove_suffix(1);
        ++trailing;
    }
    if (body.empty()) return;
    double sx = 1.0;
    const QFont f = MakeFont(font, sx);
    QString text = QString::fromStdU16String(Cp949ToUtf16(body).text);
    const QFontMetricsF m(f, p_.device());
    const double room =
        X(r.right) - X(r.left) - (align == RptAlign::Right ? trailing * font.width * k_ : 0.0);
    const bool oneRun = !text.contains(u' ');
    // A left-aligned text of one run outside a cell needs no measuring.
    double width =
        !inCell && oneRun && align == RptAlign::Left ? 0.0 : m.horizontalAdvance(text) * sx;
    if (inCell && width > room + 0.5) {
        FitToCell(text, m, room, sx, width, narrow);
        if (text.isEmpty()) return;
    }
    double x = X(r.left);
    if (align == RptAlign::Centre) x = (X(r.left) + X(r.right) - width) / 2;
    if (align == RptAlign::Right) x = X(r.right) - trailing * font.width * k_ - width;
    const double baseline = (X(r.top) + X(r.bottom)) / 2 + (m.ascent() - m.descent()) / 2;
    p_.setFont(f);
    p_.setPen(RptColour(font.colour));
    // Blanks are gaps, not glyphs: each run of other characters is drawn at
    // its place, so text read back from a PDF keeps its word breaks.
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j] != u' ')
            ++j;
        const double offset = i ? m.horizontalAdvance(text.left(i)) * sx : 0.0;
        p_.setWorldTransform(QTransform(sx, 0, 0, 1, x + offset, baseline));
        p_.drawText(QPointF(0, 0), oneRun ? text : text.mid(i, j - i));
        i = j;
    }
    p_.resetTransform();
}

} // namespace vyn::rpt
