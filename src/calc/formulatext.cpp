#include "calc/formulatext.h"

#include <algorithm>

#include "calc/vqmacro.h"
#include "core/utils.h"

namespace vyn {

namespace {

void AddSorted(std::vector<std::string>& list, const std::string& entry) {
    auto it = std::lower_bound(list.begin(), list.end(), entry);
    if (it == list.end() || *it != entry) list.insert(it, entry);
}

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::binary_search(list.begin(), list.end(), entry);
}

} // namespace

void ExtractCodeRefs(const std::string& memoText, std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::vector<std::string> lines;
    TextToLines(memoText, lines);
    static const char* const kFunctions[] = {"LA(\"", "MA(\"", "EQ(\"", "TOT(\"", "QTY(\""};
    static const char* const kSuffixes[] = {".L", ".M", ".E", "", ""};
    for (std::string& raw : lines) {
        std::string line = MacroUpper(raw);
        // Markers ~CODE~.
        for (;;) {
            size_t a = line.find('~');
            if (a == std::string::npos) break;
            size_t b = line.find('~', a + 1);
            if (b == std::string::npos) break;
            AddSorted(list, line.substr(a + 1, b - a - 1));
            line.erase(a, b - a + 1);
        }
        // Function references, the first kind present taken first.
        for (;;) {
            int kind = -1;
            size_t at = std::string::npos;
            for (int k = 0; k < 5; ++k) {
                at = line.find(kFunctions[k]);
                if (at != std::string::npos) {
                    kind = k;
                    break;
                }
            }
            if (kind < 0) break;
            size_t open = at + std::char_traits<char>::length(kFunctions[kind]);
            size_t close = line.find('"', open);
            if (close == std::string::npos) break;
            std::string code = line.substr(open, close - open);
            if (!Contains(list, code)) AddSorted(list, code + kSuffixes[kind]);
            line.erase(at, close - at + 1);
        }
    }
}

std::string DeleteAll(const std::string& text, const std::string& part, int count) {
    std::string s = text;
    if (part.empty() || count < 1) return s;
    for (size_t p = s.find(part); p != std::string::npos; p = s.find(part))
        s.erase(p, size_t(count));
    return s;
}

std::string DesSizeFilter(const std::string& expr) {
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    auto isDelimiter = [&](char c) {
        return isQuote(c) || c == '(' || c == ')' || c == '=' || c == ' ';
    };
    std::string out;
    std::string word;
    size_t wordStart = 0; // where the current word begins in `out`
    size_t i = 0;
    while (i < expr.size()) {
        char c = expr[i];
        if (isDelimiter(c)) {
            std::string upper = MacroUpper(word);
            if (upper == "DES" || upper == "SIZE") {
                // Only blanks may stand between the name and "=".
                size_t eq = i;
                while (eq < expr.size() && expr[eq] == ' ')
                    ++eq;
                size_t q1 = std::string::npos, q2 = std::string::npos;
                if (eq < expr.size() && expr[eq] == '=') {
                    q1 = eq + 1;
                    while (q1 < expr.size() && !isQuote(expr[q1]))
                        ++q1;
                    if (q1 < expr.size()) {
                        q2 = q1 + 1;
                        while (q2 < expr.size() && !isQuote(expr[q2]))
                            ++q2;
                    }
                }
                if (q2 != std::string::npos && q2 < expr.size()) {
                    out.resize(wordStart);
                    out += "AT(" + expr.substr(q1, q2 - q1 + 1) + "," + upper + ")>0";
                    i = q2 + 1;
                    word.clear();
                    wordStart = out.size();
                    continue;
                }
            }
        }
        out += c;
        if (c == '.' || c == ' ') {
            word.clear();
            wordStart = out.size();
        } else {
            word += c;
        }
        ++i;
    }
    return out;
}

} // namespace vyn
