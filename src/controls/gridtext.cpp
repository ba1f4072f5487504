/*
 * Converts grid text between CP949 bytes and QString and draws one line of it in a cell.
 * GridDrawText works out the position on each call; GridTextLayout, helped by GridTextMetrics,
 * reaches the same baseline from kept values.
 */
#include "controls/gridtext.h"

#include "platform/cp949.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vyn {
namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

QString GridFromCp949(std::string_view bytes) {
    // Bytes below 0x80 mean the same in CP949 and Latin-1, so plain ASCII skips the full
    // conversion.
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdU16String(Cp949ToUtf16(bytes, Unmappable::Replace).text);
}

std::string GridToCp949(const QString& text) {
    const std::u16string_view in(reinterpret_cast<const char16_t*>(text.utf16()),
                                 size_t(text.size()));
    return Utf16ToCp949(in, Unmappable::Replace).text;
}

const GridTextMetrics& GridTextMetrics::For(const QFont& font) {
    // known_ covers the first call, when the default font_ could already equal the one asked for.
    if (known_ && font == font_) return *this;
    font_ = font;
    known_ = true;
    const QFontMetrics fm(font);
    height_ = fm.height();
    ascent_ = fm.ascent();
    // A laid-out line puts its baseline below its top by the ascent and the
    // leading (when positive).
    const QFontMetricsF fmf(font);
    lineBase_ = fmf.ascent() + std::max<qreal>(0, fmf.leading());
    return *this;
}

void GridTextLayout::Draw(QPainter& p, const QRect& cell, const QString& text,
                          const GridTextMetrics& m, int indent) {
    if (text.isEmpty() || cell.isEmpty()) return;
    if (!ready_ || laid_.text() != text) {
        plain_ = std::none_of(text.begin(), text.end(), [](QChar c) {
            const char16_t u = c.unicode(); // a layout would break the line at these
            return u < 0x20 || u == 0x85 || u == 0x2028 || u == 0x2029;
        });
        laid_.setTextFormat(Qt::PlainText);
        laid_.setText(text);
        ready_ = true;
    }
    if (!plain_) {
        GridDrawText(p, cell, text, indent);
        return;
    }
    // drawStaticText wants the top of the line, not its baseline. For a cell with top 100 and
    // height 20, a font of height 16 and ascent 12 has its baseline at 114; a LineBase of 13 puts
    // the top at 101.
    p.drawStaticText(QPointF(cell.left() + indent, m.Baseline(cell) - m.LineBase()), laid_);
}

void GridDrawText(QPainter& p, const QRect& cell, const QString& text, int indent) {
    if (text.isEmpty() || cell.isEmpty()) return;
    const QFontMetrics fm(p.font());
    const int y = cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPoint(cell.left() + indent, y), text);
}

} // namespace vyn
