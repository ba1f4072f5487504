#include "reports/framework/rptmemo.h"

#include <charconv>

#include "core/numfmt.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn::rpt {

std::string FSpecKey(int n) {
    return "F" + std::to_string(n);
}

std::string VSpecKey(int n) {
    return "V" + std::to_string(n);
}

namespace {

// Byte offset of the first mark at or after `from` that starts on a character
// boundary (a trail byte A2 followed by DD is no mark); npos when none.
size_t FindMark(std::string_view memo, size_t from) {
    size_t i = from;
    while (i + 1 < memo.size()) {
        if (memo.compare(i, kMark.size(), kMark) == 0) return i;
        i += IsLeadByte(memo[i]) ? 2 : 1;
    }
    return std::string_view::npos;
}

struct Entry {
    size_t keyEnd = std::string_view::npos; // after ">"
    size_t open = std::string_view::npos;   // first byte of the opening mark
    size_t close = std::string_view::npos;  // first byte of the closing mark
};

Entry FindEntry(std::string_view memo, std::string_view key) {
    Entry e;
    std::string bracketed;
    bracketed.reserve(key.size() + 2);
    bracketed.append("<").append(key).append(">");
    const size_t at = memo.find(bracketed);
    if (at == std::string_view::npos) return e;
    e.keyEnd = at + bracketed.size();
    e.open = FindMark(memo, e.keyEnd);
    if (e.open != std::string_view::npos) e.close = FindMark(memo, e.open + kMark.size());
    return e;
}

// [begin, end) of part n (1-based); false when the list has fewer parts.
bool PartBounds(std::string_view list, int n, size_t& begin, size_t& end) {
    if (n < 1) return false;
    size_t start = 0;
    for (int k = 1;; ++k) {
        const size_t bar = list.find('|', start);
        if (bar == std::string_view::npos) return false;
        if (k == n) {
            begin = start;
            end = bar;
            return true;
        }
        start = bar + 1;
    }
}

} // namespace

std::string GetRptInfoValue(std::string_view memo, std::string_view key) {
    const Entry e = FindEntry(memo, key);
    if (e.close == std::string_view::npos) return {};
    const size_t from = e.open + kMark.size();
    return std::string(memo.substr(from, e.close - from));
}

void SetRptInfoValue(std::string& memo, std::string_view key, std::string_view value) {
    const Entry e = FindEntry(memo, key);
    if (e.close != std::string_view::npos) {
        const size_t from = e.open + kMark.size();
        memo.replace(from, e.close - from, value);
        return;
    }
    std::string entry;
    entry.append("=").append(kMark).append(value).append(kMark);
    if (e.keyEnd != std::string_view::npos) {
        // A key without its marks gets them where a reader looks first.
        memo.insert(e.keyEnd, entry);
        return;
    }
    memo.append("\r\n<").append(key).append(">").append(entry);
}

int SplitRptFields(std::string_view list, std::span<std::string> parts) {
    int count = 0;
    size_t start = 0;
    while (count < kMaxListParts && static_cast<size_t>(count) < parts.size()) {
        const size_t bar = list.find('|', start);
        if (bar == std::string_view::npos) break;
        parts[count++] = std::string(list.substr(start, bar - start));
        start = bar + 1;
    }
    return count;
}

int CountRptFields(std::string_view list) {
    int n = 0;
    for (char c : list)
        if (c == '|') ++n;
    return n;
}

std::string GetRptField(int n, std::string_view list, std::string_view def) {
    size_t b = 0, e = 0;
    if (!PartBounds(list, n, b, e) || b == e) return std::string(def);
    return std::string(list.substr(b, e - b));
}

int GetRptFieldInt(int n, std::string_view list, int def) {
    size_t b = 0, e = 0;
    if (!PartBounds(list, n, b, e)) return def;
    std::string_view part = list.substr(b, std::min<size_t>(e - b, 9));
    while (!part.empty() && part.front() == ' ')
        part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    int v = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) return def;
    return v;
}

double GetRptFieldFloat(int n, std::string_view list, double def) {
    size_t b = 0, e = 0;
    if (!PartBounds(list, n, b, e) || b == e) return def;
    double v = 0;
    return ParseNumber(list.substr(b, e - b), v) ? v : def;
}

bool SetRptField(int n, std::string& list, std::string_view value) {
    if (list.empty() || list.back() != '|') {
        ShowMessage(MsgKind::Warning, std::string(kLayoutErrorText) + "[Error-2]");
        list.clear();
        return false;
    }
    size_t b = 0, e = 0;
    if (!PartBounds(list, n, b, e)) return false;
    list.replace(b, e - b, value);
    return true;
}

} // namespace vyn::rpt
