#include "reports/framework/rptsubjedit.h"

#include <algorithm>
#include <numeric>

#include "core/vyntable.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

int Field(std::string_view spec, int part, int def) {
    return GetRptFieldInt(part, spec, def);
}

// Every record line of these comparison lines stays in the record strip.
bool FixedStageLine(const RptSubjLayout& layout, const TSubjItem& item) {
    if (layout.code != "RPTD13" || !item.recordLine) return false;
    // "설계  계획" and "설계  변경" (CP949)
    static const std::string plan = "\xBC\xB3\xB0\xE8  \xB0\xE8\xC8\xB9";
    static const std::string change = "\xBC\xB3\xB0\xE8  \xBA\xAF\xB0\xE6";
    return item.title.find(plan) != std::string::npos ||
           item.title.find(change) != std::string::npos;
}

void PlaceByPosition(RptSubjLayout& layout, std::vector<std::pair<int, int>>& placed,
                     SubjStrip strip) {
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [pos, item] : placed)
        layout.Strip(strip).push_back(item);
}

int RecordLineCount(std::string_view memo, std::string_view code) {
    const std::string count = GetRptInfoValue(memo, kFieldCount);
    int n = GetRptFieldInt(2, count, 0);
    const std::string proj = GetRptInfoValue(memo, "PROJ");
    if (code == "RPTD07")
        n = 2;
    else if (GetRptField(3, proj, "") == "1")
        n = GetRptFieldInt(6, proj, n);
    if (code == "RPTD13") n += 2;
    return std::clamp(n, 0,
                      code.rfind("RPTD", 0) == 0 ? kMaxComparisonRecordLines : kMaxRecordLines);
}

} // namespace

SubjStrip RptSubjLayout::StripOf(int item) const {
    for (int s = 0; s < 3; ++s)
        if (std::ranges::find(strips[static_cast<size_t>(s)], item) !=
            strips[static_cast<size_t>(s)].end())
            return static_cast<SubjStrip>(s);
    return SubjStrip::Excluded;
}

int RptSubjLayout::PlaceOf(int item) const {
    const auto& s = Strip(StripOf(item));
    return static_cast<int>(std::ranges::find(s, item) - s.begin()) + 1;
}

RptSubjLayout ReadRptSubjLayout(std::string_view memo, std::string_view code) {
    RptSubjLayout layout;
    layout.code = std::string(code);
    for (char& c : layout.code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    layout.sync = GetRptInfoValue(memo, kSync) == "S";
    layout.movable = GetRptField(1, GetRptInfoValue(memo, kUserOpt), "") != "0";
    const std::string count = GetRptInfoValue(memo, kFieldCount);
    const int nF = std::clamp(GetRptFieldInt(1, count, 0), 0, kMaxFSpecs);
    const int nColumns = GetRptFieldInt(3, count, nF);

    std::vector<std::pair<int, int>> printed, excluded, rows;
    auto addColumn = [&](std::vector<int> members) {
        if (members.empty()) return;
        TSubjItem item;
        item.specs = members;
        const std::string first = GetRptInfoValue(memo, FSpecKey(members[0]));
        item.name = GetRptField(kFItemName, first, "");
        item.title = GetRptField(kFColumnTitle, first, "");
        item.line = Field(first, kFLine, 1);
        item.colour = GetRptField(kFColour, first, "");
        if (!item.colour.empty() && (item.colour[0] == 'B' || item.colour[0] == 'b')) {
            item.bold = "B";
            item.colour.erase(0, 1);
        }
        item.print = Field(first, kFPrintContent, 1);
        for (int m : members) {
            const std::string spec = GetRptInfoValue(memo, FSpecKey(m));
            item.width += Field(spec, kFWidthPercent, 0);
            item.shares.push_back(Field(spec, kFShare, 100));
        }
        const int index = static_cast<int>(layout.items.size());
        const int pos = Field(first, kFPosition, index + 1);
        (item.line >= kExcludedLine ? excluded : printed).push_back({pos, index});
        layout.items.push_back(std::move(item));
    };
    if (layout.sync) {
        for (int c = 1; c <= nColumns; ++c) {
            std::vector<int> members;
            int groupSize = 0;
            for (int n = 1; n <= nF; ++n) {
                const std::string spec = GetRptInfoValue(memo, FSpecKey(n));
                if (Field(spec, kFColumn, 0) != c) continue;
                if (members.empty()) groupSize = std::max(1, Field(spec, kFGroupSize, 1));
                if (static_cast<int>(members.size()) < groupSize) members.push_back(n);
            }
            addColumn(members);
        }
    } else {
        for (int n = 1; n <= nF; ++n)
            addColumn({n});
    }
    const int nV = RecordLineCount(memo, layout.code);
    for (int v = 1; v <= nV; ++v) {
        const std::string spec = GetRptInfoValue(memo, VSpecKey(v));
        TSubjItem item;
        item.recordLine = true;
        item.specs = {v};
        item.line = Field(spec, kVSelector, 1);
        item.name = GetRptField(kVItemName, spec, "");
        item.title = GetRptField(kVTitle, spec, "");
        item.colour = GetRptField(kVColour, spec, "");
        item.bold = GetRptField(kVBold, spec, "0");
        const int index = static_cast<int>(layout.items.size());
        const int pos = Field(spec, kVLine, v);
        (item.line >= kExcludedLine ? excluded : rows).push_back({pos, index});
        layout.items.push_back(std::move(item));
    }
    PlaceByPosition(layout, printed, SubjStrip::Printed);
    PlaceByPosition(layout, excluded, SubjStrip::Excluded);
    PlaceByPosition(layout, rows, SubjStrip::Rows);
    return layout;
}

void WriteRptSubjLayout(const RptSubjLayout& layout, std::string& memo) {
    auto setPart = [](std::string& spec, int part, std::string_view value, int parts) {
        if (spec.empty() || spec.back() != '|') spec += '|';
        while (CountRptFields(spec) < parts)
            spec += '|';
        SetRptField(part, spec, value);
    };
    for (int i = 0; i < static_cast<int>(layout.items.size()); ++i) {
        const TSubjItem& item = layout.items[static_cast<size_t>(i)];
        const std::string pos = std::to_string(layout.PlaceOf(i));
        if (item.recordLine) {
            const std::string key = VSpecKey(item.specs[0]);
            std::string spec = GetRptInfoValue(memo, key);
            setPart(spec, kVLine, pos, kVSpecParts);
            setPart(spec, kVSelector, std::to_string(item.line), kVSpecParts);
            setPart(spec, kVItemName, item.name, kVSpecParts);
            setPart(spec, kVTitle, item.title, kVSpecParts);
            setPart(spec, kVColour, item.colour, kVSpecParts);
            setPart(spec, kVBold, item.bold, kVSpecParts);
            SetRptInfoValue(memo, key, spec);
            continue;
        }
        const std::vector<int> widths = item.specs.size() > 1
                                            ? SplitRptGroupWidth(item.width, item.shares)
                                            : std::vector<int>{item.width};
        for (size_t m = 0; m < item.specs.size(); ++m) {
            const std::string key = FSpecKey(item.specs[m]);
            std::string spec = GetRptInfoValue(memo, key);
            setPart(spec, kFPosition, pos, kFSpecParts);
            setPart(spec, kFLine, std::to_string(item.line), kFSpecParts);
            setPart(spec, kFWidthPercent, std::to_string(widths[m]), kFSpecParts);
            setPart(spec, kFItemName, item.name, kFSpecParts);
            setPart(spec, kFColumnTitle, item.title, kFSpecParts);
            setPart(spec, kFColour, item.bold + item.colour, kFSpecParts);
            setPart(spec, kFPrintContent, item.print ? "1" : "0", kFSpecParts);
            SetRptInfoValue(memo, key, spec);
        }
    }
}

SubjMoveResult MoveRptSubjItem(RptSubjLayout& layout, int item, SubjStrip to, int target) {
    if (!layout.movable) return SubjMoveResult::Locked;
    TSubjItem& it = layout.items[static_cast<size_t>(item)];
    if ((to == SubjStrip::Printed && it.recordLine) || (to == SubjStrip::Rows && !it.recordLine))
        return SubjMoveResult::WrongStrip;
    if (FixedStageLine(layout, it) &&
        (to == SubjStrip::Excluded ||
         (target >= 0 && FixedStageLine(layout, layout.items[static_cast<size_t>(target)]))))
        return SubjMoveResult::Kept;
    const SubjStrip from = layout.StripOf(item);
    if (to == SubjStrip::Excluded && from != SubjStrip::Excluded && layout.Strip(from).size() == 1)
        return SubjMoveResult::LastItem;
    std::vector<int>& source = layout.Strip(from);
    const auto oldPlace = std::ranges::find(source, item) - source.begin();
    source.erase(source.begin() + oldPlace);
    std::vector<int>& dest = layout.Strip(to);
    auto at = target >= 0 && target != item ? std::ranges::find(dest, target) : dest.end();
    if (at != dest.end() && from == to && oldPlace <= at - dest.begin()) ++at;
    dest.insert(at, item);
    if (to == SubjStrip::Excluded && it.line < kExcludedLine) it.line += 10;
    if (to != SubjStrip::Excluded && it.line >= kExcludedLine) it.line -= 10;
    return SubjMoveResult::Moved;
}

void ExpandRptWidths(std::span<int> widths) {
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (widths.empty() || total <= 0) return;
    int sum = 0;
    for (int& w : widths) {
        w = std::max(2, w * 100 / total);
        sum += w;
    }
    for (int rest = 100 - sum; rest != 0;) {
        bool changed = false;
        for (int& w : widths) {
            if (rest > 0) {
                ++w;
                --rest;
                changed = true;
            } else if (rest < 0 && w >= 6) {
                --w;
                ++rest;
                changed = true;
            }
            if (rest == 0) break;
        }
        if (!changed) break;
    }
}

void ExpandRptSubjItems(RptSubjLayout& layout) {
    std::vector<int> order = layout.Strip(SubjStrip::Printed);
    std::ranges::sort(order); // item order is spec order
    std::vector<int> widths;
    for (int i : order)
        widths.push_back(layout.items[static_cast<size_t>(i)].width);
    ExpandRptWidths(widths);
    for (size_t k = 0; k < order.size(); ++k)
        layout.items[static_cast<size_t>(order[k])].width = widths[k];
}

std::vector<int> SplitRptGroupWidth(int width, std::span<const int> shares) {
    std::vector<int> out;
    int used = 0;
    for (size_t m = 0; m + 1 < shares.size(); ++m) {
        out.push_back(width * shares[m] / 100);
        used += out.back();
    }
    if (!shares.empty()) out.push_back(width - used);
    return out;
}

int ClampRptSubjWidth(int width) {
    return width <= 0 ? 2 : std::min(width, 100);
}

bool RptSubjResizePercent(int pixels, int stripWidth, int& percent) {
    if (pixels < 10) {
        percent = stripWidth > 0 ? 13 * 100 / stripWidth : 0;
        return false;
    }
    percent = stripWidth > 0 ? pixels * 100 / stripWidth : 0;
    return true;
}

bool SetRptLabelPosition(std::string& optionSet, int label, int pos, std::string* message) {
    // "[제목]과", "[주석]과", "[Page번호]와", "[회사명]과"
    static const char* const names[] = {"[\xC1\xA6\xB8\xF1]\xB0\xFA", "[\xC1\xD6\xBC\xAE]\xB0\xFA",
                                        "[Page\xB9\xF8\xC8\xA3]\xBF\xCD",
                                        "[\xC8\xB8\xBB\xE7\xB8\xED]\xB0\xFA"};
    auto shown = [](int v) { return v > 10 ? v - 10 : v; };
    if (pos > 0)
        for (int other = 1; other <= 4; ++other) {
            if (other == label) continue;
            if (shown(GetRptFieldInt(2 + other, optionSet, 0)) != pos) continue;
            if (message)
                *message = std::string(names[other - 1]) +
                           " \xC0\xA7\xC4\xA1\xB0\xA1 \xC1\xDF\xBA\xB9\xB5\xCB\xB4\xCF\xB4\xD9.";
            return false;
        }
    if (optionSet.empty() || optionSet.back() != '|') optionSet += '|';
    while (CountRptFields(optionSet) < 7)
        optionSet += '|';
    SetRptField(2 + label, optionSet, std::to_string(pos));
    return true;
}

} // namespace vyn::rpt

namespace vyn::rpt {

namespace {
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

std::vector<RptTitlePair> ReadRptTitlePairs(const std::string& syscomDir,
                                            const std::string& workDir) {
    const std::string folder = CopyTitleSet(syscomDir, workDir, false) ? workDir : syscomDir;
    std::vector<RptTitlePair> pairs;
    TVynTable t;
    if (!t.OpenTable(folder, kTitleSetName, "CDX")) return pairs;
    for (bool ok = t.GoTop(); ok && !t.Eof(); ok = t.Skip())
        pairs.push_back(
            {Trimmed(t.Data().GetString("F_KOR")), Trimmed(t.Data().GetString("F_ENG"))});
    return pairs;
}

std::string SwitchRptTitle(std::string_view text, std::span<const RptTitlePair> table,
                           bool toKorean) {
    for (const RptTitlePair& p : table)
        if ((toKorean ? p.eng : p.kor) == text) return toKorean ? p.kor : p.eng;
    return std::string(text);
}

void SwitchRptSubjLanguage(RptSubjLayout& layout, std::string& memo,
                           std::span<const RptTitlePair> table, bool toKorean) {
    for (TSubjItem& item : layout.items) {
        if (item.recordLine) continue;
        item.name = SwitchRptTitle(item.name, table, toKorean);
        item.title = SwitchRptTitle(item.title, table, toKorean);
    }
    const int nF =
        std::clamp(GetRptFieldInt(1, GetRptInfoValue(memo, kFieldCount), 0), 0, kMaxFSpecs);
    for (int n = 1; n <= nF; ++n) {
        std::string spec = GetRptInfoValue(memo, FSpecKey(n));
        if (CountRptFields(spec) < kFItemTitle) continue;
        SetRptField(kFItemTitle, spec,
                    SwitchRptTitle(GetRptField(kFItemTitle, spec, ""), table, toKorean));
        SetRptInfoValue(memo, FSpecKey(n), spec);
    }
}

} // namespace vyn::rpt

namespace vyn::rpt {

namespace {
void SetListPart(std::string& list, int part, int parts, std::string_view value) {
    if (!list.empty() && list.back() != '|') list += '|';
    while (CountRptFields(list) < parts)
        list += '|';
    SetRptField(part, list, value);
}
} // namespace

int RptSubjLinesShown(std::string_view line, bool landscape) {
    return landscape ? GetRptFieldInt(2, line, kDefaultRowsLandscape)
                     : GetRptFieldInt(1, line, kDefaultRowsPortrait);
}

int SetRptSubjOrientation(std::string& memo, bool landscape) {
    std::string set = GetRptInfoValue(memo, kOptionSet);
    SetListPart(set, 2, 7, landscape ? "1" : "0");
    SetRptInfoValue(memo, kOptionSet, set);
    return RptSubjLinesShown(GetRptInfoValue(memo, kLine), landscape);
}

void SetRptSubjLines(std::string& memo, bool landscape, int lines) {
    std::string line = GetRptInfoValue(memo, kLine);
    SetListPart(line, landscape ? 2 : 1, 3, std::to_string(lines));
    SetRptInfoValue(memo, kLine, line);
}

} // namespace vyn::rpt
