/*
 * Cuts a recent-positions entry into fixed columns and turns them into a jump, with fallbacks for
 * numbers that do not parse.
 */
#include "panellayer/recentjump.h"

#include <charconv>

#include "core/utils.h"

namespace vyn {

namespace {

std::string Columns(const std::string& s, size_t first, size_t count) {
    // Columns count from 1; a short entry yields an empty string.
    return first - 1 < s.size() ? s.substr(first - 1, count) : std::string();
}

int NumberOr(const std::string& text, int fallback) {
    const std::string t = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be a number: "12a" gives the fallback.
    return t.empty() || ec != std::errc() || end != t.data() + t.size() ? fallback : value;
}

} // namespace

RecentJump ParseRecentEntry(const std::string& entry) {
    RecentJump j;
    j.row = NumberOr(Columns(entry, 1, 4), 1);
    j.job = NumberOr(Columns(entry, 5, 1), 100);
    j.slot = NumberOr(Columns(entry, 6, 1), 100);
    const std::string code = Columns(entry, 7, 12);
    const std::string seq = Trim(Columns(entry, 19, 5));
    j.key = seq.empty() ? code : PadRight(code, 12) + PadLeft(seq, 5);
    return j;
}

} // namespace vyn
