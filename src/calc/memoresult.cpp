#include "calc/memoresult.h"

#include <cctype>

#include "calc/memotranslate.h"

namespace vyn {

namespace {

const std::string kMarkHdr = std::string(1, kMemoSep1) + "HDR";
const std::string kMarkRef = std::string(1, kMemoSep1) + "REF";
const std::string kMarkVal = std::string(1, kMemoSep1) + "VAL";

struct RuleMark {
    std::string mark; // the control character and the word
    char rule;
};
RuleMark Rule(const char* word, char rule) {
    return {std::string(1, kMemoSep1) + word, rule};
}
// Tried in this order; "LINE-" and "LINE=" before "LINE".
const RuleMark kRuleMarks[] = {Rule("LINE-", '1'), Rule("LINE=", '2'), Rule("LINE", '1'),
                               Rule("TOT1", '1'),  Rule("TOT2", '2'),  Rule("TOT3", '3')};

std::string WithoutCommas(std::string s) {
    std::erase(s, ',');
    return s;
}

} // namespace

MemoResultLine ReadMemoResultLine(const std::string& line) {
    MemoResultLine r;
    // Every mark begins with the mark character: a line without it is plain.
    if (line.find(kMemoSep1) == std::string::npos) {
        r.text = line;
        return r;
    }
    if (line.find(kMarkHdr) != std::string::npos) {
        r.header = true;
        return r;
    }
    // The first rule or total mark of the line.
    size_t markAt = std::string::npos, markLength = 0;
    for (const RuleMark& m : kRuleMarks) {
        if (const size_t at = line.find(m.mark); at != std::string::npos) {
            r.rule = m.rule;
            markAt = at;
            markLength = m.mark.size();
            break;
        }
    }
    const size_t ref = line.find(kMarkRef);
    const size_t val = line.find(kMarkVal);
    if (ref == std::string::npos && val == std::string::npos) {
        r.text = line;
        if (markAt != std::string::npos) r.text.erase(markAt, markLength);
        return r;
    }
    r.valued = true;
    const size_t bar = line.find('|');
    if (bar != std::string::npos) {
        r.prefix = line.substr(0, bar);
        r.text = line.substr(bar + 1);
    } else {
        r.text = line;
    }
    const size_t pRef = r.prefix.find(kMarkRef);
    const size_t pVal = r.prefix.find(kMarkVal);
    if (pRef != std::string::npos) {
        r.hasRef = true;
        const size_t from = pRef + kMarkRef.size();
        const size_t sep = r.prefix.find(kMemoSep2, from);
        r.refExpr =
            r.prefix.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
        const size_t end = pVal != std::string::npos && pVal > pRef ? pVal : std::string::npos;
        r.refPart = r.prefix.substr(pRef, end == std::string::npos ? end : end - pRef);
    }
    if (pVal != std::string::npos) {
        r.hasVal = true;
        std::string v = r.prefix.substr(pVal + kMarkVal.size());
        if (const size_t next = v.find(kMemoSep1); next != std::string::npos) v.resize(next);
        r.value = v;
        const size_t s1 = v.find(kMemoSep2);
        const size_t s2 = s1 == std::string::npos ? s1 : v.find(kMemoSep2, s1 + 1);
        r.values[0] = WithoutCommas(v.substr(0, s1));
        if (s1 != std::string::npos)
            r.values[1] = WithoutCommas(
                v.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1));
        if (s2 != std::string::npos) r.values[2] = WithoutCommas(v.substr(s2 + 1));
    }
    return r;
}

std::string FormatMemoRef(const std::string& expression) {
    if (expression.empty()) return {};
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(expression[0])));
    std::string code;
    if (const size_t open = expression.find("(\""); open != std::string::npos) {
        const size_t close = expression.find("\")", open + 2);
        code = expression.substr(open + 2,
                                 close == std::string::npos ? std::string::npos : close - open - 2);
    }
    if (const size_t dot = code.find('.'); dot != std::string::npos) code.resize(dot);
    if (letter == 'T') return code;
    return code + "." + std::string(1, letter);
}

} // namespace vyn
