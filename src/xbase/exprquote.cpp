#include "xbase/exprquote.h"

namespace vyn::xbase {

namespace {

// The delimiters in order of preference, by the closing byte each may not meet.
struct Delimiter {
    char open;
    char close;
};
constexpr Delimiter kDelimiters[] = {{'"', '"'}, {'\'', '\''}, {'[', ']'}};

// A delimiter the piece lacks, or nullptr.
const Delimiter* Fitting(bool hasDouble, bool hasSingle, bool hasBracket) {
    if (!hasDouble) return &kDelimiters[0];
    if (!hasSingle) return &kDelimiters[1];
    if (!hasBracket) return &kDelimiters[2];
    return nullptr;
}

} // namespace

std::string QuoteLiteral(std::string_view text) {
    // Pieces as long as possible: a piece ends before the byte that would
    // make it hold all three closing delimiters. The delimiters are ASCII, so
    // a cut never falls inside a double-byte character whose trail byte is
    // one of them (trail bytes of CP949 start at 0x41).
    std::string out;
    size_t start = 0;
    while (true) {
        bool d = false, s = false, b = false;
        size_t i = start;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            const bool nd = d || c == '"', ns = s || c == '\'', nb = b || c == ']';
            if (nd && ns && nb) break;
            d = nd;
            s = ns;
            b = nb;
        }
        const Delimiter* delim = Fitting(d, s, b);
        if (!out.empty()) out += '+';
        out += delim->open;
        out.append(text.substr(start, i - start));
        out += delim->close;
        if (i >= text.size()) break;
        start = i;
    }
    return out;
}

} // namespace vyn::xbase
