/*
 * Converts text between CP949, UTF-8 and UTF-16 through iconv, and cuts, pads and case-maps CP949
 * text by bytes. The public conversions go through Run, which has Convert gather raw bytes with a
 * descriptor cached per thread and then packs them into the wanted string type. The byte helpers
 * rest on one rule: a character's start is found only by walking from the front, since a trail
 * byte can look like a lead byte or an ASCII letter.
 */
#include "platform/cp949.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <type_traits>

namespace vyn {

namespace {

// The values index both dimensions of the descriptor table, so a new encoding needs a larger table
// as well as a name.
enum class Enc { Cp949, Utf8, Utf16 };

const char* IconvName(Enc e) {
    switch (e) {
    case Enc::Cp949:
        return "CP949";
    case Enc::Utf8:
        return "UTF-8";
    case Enc::Utf16:
        // Naming the byte order keeps iconv from adding a byte order mark and makes its bytes
        // match char16_t in memory.
        return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    }
    return "";
}

// One descriptor per (from, to) pair, opened on first use in each thread.
class DescriptorCache {
public:
    ~DescriptorCache() {
        for (auto& row : cd_)
            for (iconv_t cd : row)
                if (cd != kNone) iconv_close(cd);
    }
    iconv_t Get(Enc from, Enc to) {
        iconv_t& cd = cd_[int(from)][int(to)];
        if (cd == kNone) {
            cd = iconv_open(IconvName(to), IconvName(from));
            if (cd == kNone)
                throw std::runtime_error(std::string("iconv cannot convert ") + IconvName(from) +
                                         " to " + IconvName(to));
        } else {
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        }
        return cd;
    }

private:
    // This is also what iconv_open returns on failure, so a pair that failed to open stays marked
    // as unopened and is tried again on the next call.
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_[3][3] = {{kNone, kNone, kNone}, {kNone, kNone, kNone}, {kNone, kNone, kNone}};
};

// Bytes to step over at p when iconv refuses the character there.
std::size_t BadCharLength(Enc from, const unsigned char* p, std::size_t left) {
    switch (from) {
    case Enc::Cp949:
        // A byte below 0x41 is not taken as a trail byte: for 0x81 0x20 only the first byte is
        // skipped and the space survives.
        return (IsLeadByte(p[0]) && left >= 2 && p[1] >= 0x41) ? 2 : 1;
    case Enc::Utf8: {
        std::size_t n = p[0] >= 0xF0 && p[0] <= 0xF4   ? 4
                        : p[0] >= 0xE0 && p[0] <= 0xEF ? 3
                        : p[0] >= 0xC2 && p[0] <= 0xDF ? 2
                                                       : 1;
        if (n > left) return 1;
        for (std::size_t i = 1; i < n; ++i)
            if ((p[i] & 0xC0) != 0x80) return 1;
        return n;
    }
    case Enc::Utf16: {
        if (left < 2) return left;
        char16_t u;
        // Copied rather than read through a cast pointer, because p carries no promise of char16_t
        // alignment.
        std::memcpy(&u, p, 2);
        if (u >= 0xD800 && u <= 0xDBFF && left >= 4) {
            char16_t v;
            std::memcpy(&v, p + 2, 2);
            if (v >= 0xDC00 && v <= 0xDFFF) return 4;
        }
        return 2;
    }
    }
    return 1;
}

// Converts in[0..inLen) and appends the bytes to out. Returns false when a
// character was replaced (Replace) or on the first refusal (Reject).
bool Convert(Enc from, Enc to, const char* in, std::size_t inLen, Unmappable mode,
             std::string& out) {
    thread_local DescriptorCache cache;
    iconv_t cd = cache.Get(from, to);
    static constexpr char16_t kQuestion16 = u'?';
    // The replacement is appended directly to the output, past iconv, so it must already be in the
    // target encoding.
    const std::string_view replacement =
        to == Enc::Utf16 ? std::string_view(reinterpret_cast<const char*>(&kQuestion16), 2) : "?";

    bool exact = true;
    char* ip = const_cast<char*>(in);
    std::size_t il = inLen;
    char buf[4096];
    while (il > 0) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Done before the error checks, because iconv may have converted many characters before it
        // stopped.
        out.append(buf, op - buf);
        if (r != std::size_t(-1)) continue;
        // The buffer is full, but ip and il already stand at the next unconverted character, so
        // the loop goes on with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: a character the target lacks, or broken input.
        exact = false;
        if (mode == Unmappable::Reject) return false;
        // At least 1 here, since il is above 0; that is what makes the loop end.
        std::size_t skip = BadCharLength(from, reinterpret_cast<unsigned char*>(ip), il);
        ip += skip;
        il -= skip;
        out.append(replacement);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return exact;
}

template <class Text>
Converted<Text> Run(Enc from, Enc to, const char* in, std::size_t inLen, Unmappable mode) {
    std::string bytes;
    // Room for the usual worst case: ASCII doubles in UTF-16, while a two-byte CP949 character
    // takes three bytes in UTF-8.
    bytes.reserve(inLen * 2);
    Converted<Text> result;
    result.exact = Convert(from, to, in, inLen, mode, bytes);
    // Drops what was converted before the refusal, so the text stays empty.
    if (!result.exact && mode == Unmappable::Reject) return result;
    if constexpr (std::is_same_v<Text, std::string>) {
        result.text = std::move(bytes);
    } else {
        result.text.resize(bytes.size() / 2);
        std::memcpy(result.text.data(), bytes.data(), result.text.size() * 2);
    }
    return result;
}

} // namespace

Converted<std::string> Cp949ToUtf8(std::string_view s, Unmappable mode) {
    return Run<std::string>(Enc::Cp949, Enc::Utf8, s.data(), s.size(), mode);
}

Converted<std::string> Utf8ToCp949(std::string_view s, Unmappable mode) {
    return Run<std::string>(Enc::Utf8, Enc::Cp949, s.data(), s.size(), mode);
}

Converted<std::u16string> Cp949ToUtf16(std::string_view s, Unmappable mode) {
    return Run<std::u16string>(Enc::Cp949, Enc::Utf16, s.data(), s.size(), mode);
}

Converted<std::string> Utf16ToCp949(std::u16string_view s, Unmappable mode) {
    return Run<std::string>(Enc::Utf16, Enc::Cp949, reinterpret_cast<const char*>(s.data()),
                            s.size() * 2, mode);
}

bool IsUtf8(std::string_view s) {
    std::string ignored;
    // UTF-16 can hold every Unicode character, so a refusal can only mean malformed input.
    return Convert(Enc::Utf8, Enc::Utf16, s.data(), s.size(), Unmappable::Reject, ignored);
}

std::size_t CharBoundary(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    std::size_t i = 0;
    while (i < pos) {
        std::size_t step = (IsLeadByte(s[i]) && i + 1 < s.size()) ? 2 : 1;
        // The next character would end beyond pos, so i is the answer: for B0 A1 41, pos 1 gives 0
        // and pos 2 gives 2.
        if (i + step > pos) break;
        i += step;
    }
    return i;
}

bool IsTrailByteAt(std::string_view s, std::size_t pos) {
    return pos < s.size() && CharBoundary(s, pos) != pos;
}

std::string CutBytes(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, CharBoundary(s, n)));
}

std::string PadBytes(std::string_view s, std::size_t n, char fill) {
    std::string r(s);
    if (r.size() < n) r.append(n - r.size(), fill);
    return r;
}

std::string PadBytesLeft(std::string_view s, std::size_t n, char fill) {
    // Needed before the subtraction below, which would wrap around for longer text.
    if (s.size() >= n) return std::string(s);
    return std::string(n - s.size(), fill) + std::string(s);
}

std::string FitBytes(std::string_view s, std::size_t n, char fill) {
    // When the cut falls inside a character the text comes out a byte short and fill makes it up:
    // three double-byte characters at n = 5 give two of them and one fill byte.
    return PadBytes(CutBytes(s, n), n, fill);
}

namespace {
template <class F> std::string MapAscii(std::string_view s, F f) {
    std::string r(s);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (IsLeadByte(r[i])) {
            // A lead byte at the very end moves i past the size, which just ends the loop.
            ++i; // skip the trail byte
            continue;
        }
        r[i] = f(r[i]);
    }
    return r;
}
} // namespace

std::string UpperAscii(std::string_view s) {
    return MapAscii(s, [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
}

std::string LowerAscii(std::string_view s) {
    return MapAscii(s, [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

} // namespace vyn
