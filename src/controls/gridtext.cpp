#include "controls/gridtext.h"

#include "platform/cp949.h"

#include <QFontMetrics>
#include <QPainter>

namespace vyn {
namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

QString GridFromCp949(std::string_view bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdU16String(Cp949ToUtf16(bytes, Unmappable::Replace).text);
}

std::string GridToCp949(const QString& text) {
    const std::u16string_view in(reinterpret_cast<const char16_t*>(text.utf16()),
                                 size_t(text.size()));
    return Utf16ToCp949(in, Unmappable::Replace).text;
}

void GridDrawText(QPainter& p, const QRect& cell, const QString& text, int indent) {
    if (text.isEmpty() || cell.isEmpty()) return;
    const QFontMetrics fm(p.font());
    const int y = cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPoint(cell.left() + indent, y), text);
}

} // namespace vyn
