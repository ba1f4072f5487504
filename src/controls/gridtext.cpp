#include "controls/gridtext.h"

#include <QFontMetrics>
#include <QPainter>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace vyn {
namespace {

// One descriptor per direction and thread, opened on first use.
iconv_t Descriptor(const char* to, const char* from) {
    struct Pair {
        iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1), fromUtf8 = reinterpret_cast<iconv_t>(-1);
        ~Pair() {
            if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
            if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8);
        }
    };
    thread_local Pair pair;
    const bool toU = std::string_view(to) == "UTF-8";
    iconv_t& cd = toU ? pair.toUtf8 : pair.fromUtf8;
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(to, from);
    return cd;
}

// Converts with iconv, replacing an unconvertible or broken sequence by '?'
// and going on with the next byte.
std::string Convert(const char* to, const char* from, std::string_view in, const char* bad,
                    size_t badLen) {
    iconv_t cd = Descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), dst - buf.data());
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            out.append(bad, badLen);
            // skip one input unit (a byte, or a whole UTF-8 sequence)
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > srcLeft) skip = srcLeft;
            }
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

QString GridFromCp949(std::string_view bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string utf8 = Convert("UTF-8", "CP949", bytes, replacement, 3);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string GridToCp949(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    std::string_view in(utf8.constData(), size_t(utf8.size()));
    if (IsAscii(in)) return std::string(in);
    return Convert("CP949", "UTF-8", in, "?", 1);
}

void GridDrawText(QPainter& p, const QRect& cell, const QString& text, int indent) {
    if (text.isEmpty() || cell.isEmpty()) return;
    const QFontMetrics fm(p.font());
    const int y = cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPoint(cell.left() + indent, y), text);
}

} // namespace vyn
