/*
 * Gathers the codes a memo text refers to into a sorted list without duplicates. Each upper-cased
 * line is used up as it is read: first the ~CODE~ markers, then the quoted function arguments,
 * each match being erased so that the next search finds another. The list is put in order first
 * because lookups and insertions are binary searches.
 */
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
            // A missing closing quote ends the search in this line, whatever other calls it still
            // holds.
            if (close == std::string::npos) break;
            std::string code = line.substr(open, close - open);
            // A bare code already listed stands for its parts: after TOT("A01") in an earlier
            // line, LA("A01") adds nothing, but within one line LA is taken first and both "A01.L"
            // and "A01" are listed.
            if (!Contains(list, code)) AddSorted(list, code + kSuffixes[kind]);
            line.erase(at, close - at + 1);
        }
    }
}

} // namespace vyn
