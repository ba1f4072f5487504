#include "reports/framework/rptlayout.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

char FirstChar(std::string_view s, char def) {
    const std::string t = Trim(s);
    return t.empty() ? def : t[0];
}

int PartInt(const std::string& part, int def) {
    return GetRptFieldInt(1, part + "|", def);
}

bool Refuse() {
    ShowMessage(MsgKind::Warning, kLayoutErrorText);
    return false;
}

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

// Every LINE part (empty: its default) within 0..kMaxLayoutRows.
bool RowsFit(const std::string& line) {
    for (int n = 1; n <= 3; ++n)
        if (!Within(GetRptFieldInt(n, line, 0), 0, kMaxLayoutRows)) return false;
    return true;
}

// A FONT-style value whose numbers a page can hold (an empty key is the
// default font).
bool FontFits(const std::string& value) {
    const std::string cs = Trim(GetRptField(5, value, ""));
    if (IsDigitStr(cs) && (cs.size() > 3 || std::stoi(cs) > kMaxRptCharset)) return false;
    return Within(GetRptFieldInt(2, value, 10), 1, kMaxRptFontSize) &&
           Within(GetRptFieldInt(3, value, 100), 0, kMaxRptFontWidth);
}

// Margins within 0..kMaxLayoutMargin that leave a table on the page: some
// width, and at least 0.1 mm a row under the tallest heading band.
bool MarginsFit(const std::string& space, char orientation, int rowsPerPage) {
    const int top = GetRptFieldInt(1, space, kDefaultMarginTop);
    const int bottom = GetRptFieldInt(2, space, kDefaultMarginBottom);
    const int left = GetRptFieldInt(3, space, kDefaultMarginLeft);
    const int right = GetRptFieldInt(4, space, kDefaultMarginRight);
    for (int m : {top, bottom, left, right})
        if (!Within(m, 0, kMaxLayoutMargin)) return false;
    RptPageGeometry g;
    if (orientation == 'L') std::swap(g.paperWidth, g.paperHeight);
    constexpr int kTallestBand = 200, kNarrowestTable = 100;
    return g.paperWidth - (left + right) * kMarginUnit >= kNarrowestTable &&
           g.paperHeight - (top + bottom) * kMarginUnit - kTallestBand >= rowsPerPage;
}

// x * c / d rounded to the nearest integer, halves to even (d > 0).
int RoundHalfEvenShare(int x, int c, int d) {
    const long long num = static_cast<long long>(x) * c;
    long long q = num / d, r = num % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return static_cast<int>(q);
}

} // namespace

bool ReadRptLayout(std::string_view memo, RptPageLayout& L) {
    L = RptPageLayout{};
    L.memo = std::string(memo);
    L.reportCode = Trim(GetRptInfoValue(memo, kRptCode));
    const std::string fc = GetRptInfoValue(memo, kFieldCount);
    L.specCount = GetRptFieldInt(1, fc, 1);
    L.lineSpecCount = GetRptFieldInt(2, fc, 1);
    L.columnCount = GetRptFieldInt(3, fc, 1);
    if (!Within(L.specCount, 0, kMaxFSpecs) || !Within(L.lineSpecCount, 0, kMaxLayoutLineSpecs) ||
        !Within(L.columnCount, 0, kMaxFSpecs))
        return Refuse();
    if (!FontFits(GetRptInfoValue(memo, kFont)) || !FontFits(GetRptInfoValue(memo, kTitleFont)))
        return Refuse();

    // F-specs.
    std::vector<RptPageColumn> printed;
    std::vector<int> positions;
    std::string desTitle;
    std::array<std::string, kFSpecParts> p;
    for (int n = 1; n <= L.specCount; ++n) {
        const std::string value = GetRptInfoValue(memo, FSpecKey(n));
        if (CountRptFields(value) > kMaxListParts) return Refuse();
        p.fill({});
        SplitRptFields(value, p);
        RptPageColumn c;
        c.specIndex = n;
        c.line = PartInt(p[kFLine - 1], 1);
        if (c.line >= kExcludedLine) continue;
        c.field = UpperAscii(Trim(p[kFField - 1]));
        c.kind = FirstChar(p[kFKind - 1], 'S');
        c.align = FirstChar(p[kFAlign - 1], 'L');
        c.widthPercent = PartInt(p[kFWidthPercent - 1], 0);
        if (!Within(c.widthPercent, 0, kMaxColumnPercent)) return Refuse();
        c.columnTitle = p[kFColumnTitle - 1];
        c.itemTitle = p[kFItemTitle - 1];
        c.group = PartInt(p[kFColumn - 1], 0);
        c.groupSize = PartInt(p[kFGroupSize - 1], 1);
        c.numberKind = FirstChar(p[kFNumberKind - 1], 'N');
        c.colour = Trim(p[kFColour - 1]);
        c.printFlag = Trim(p[kFPrintContent - 1]);
        if (c.field == "F_DES" && c.line == 2) {
            L.sizeInDescription = true;
            desTitle = c.columnTitle;
        } else if (L.sizeInDescription && c.field == "F_SIZE") {
            const bool wasOpen = RptProgress().open;
            EndRptProgress();
            ShowMessage(MsgKind::Warning, "규격이 " + desTitle + "란과 규격란에 2번출력됩니다.");
            if (wasOpen) StartRptProgress(0, "보고서를 작성중입니다.");
        }
        positions.push_back(PartInt(p[kFPosition - 1], 0));
        printed.push_back(std::move(c));
    }

    // Record lines.
    std::array<std::string, kVSpecParts> v;
    int lines = 0;
    const int maxLines =
        L.reportCode.rfind("RPTD", 0) == 0 ? kMaxComparisonRecordLines : kMaxRecordLines;
    for (int n = 1; n <= L.lineSpecCount; ++n) {
        const std::string value = GetRptInfoValue(memo, VSpecKey(n));
        if (CountRptFields(value) > kMaxListParts) return Refuse();
        v.fill({});
        SplitRptFields(value, v);
        if (PartInt(v[kVSelector - 1], 0) >= kExcludedLine) continue;
        const int line = PartInt(v[kVLine - 1], 1);
        if (++lines > maxLines || line < 1 || line > maxLines) return Refuse();
        L.lineColour[line] = PartInt(v[kVColour - 1], 0);
        L.lineBold[line] = Trim(v[kVBold - 1]) == "1";
    }
    L.recordLines = std::max(lines, 1);

    // Dotted columns.
    const std::string dot = GetRptInfoValue(memo, kDotLine);
    const int dotCount = GetRptFieldInt(1, dot, 0);
    std::vector<int> dotted;
    for (int k = 2; k <= dotCount + 1 && k <= kMaxListParts; ++k)
        dotted.push_back(GetRptFieldInt(k, dot, 0));

    // Columns by position, ties in spec order.
    for (int pos = 1; pos <= L.columnCount; ++pos)
        for (size_t i = 0; i < printed.size(); ++i)
            if (positions[i] == pos) L.columns.push_back(printed[i]);
    for (size_t i = 0; i < L.columns.size(); ++i) {
        RptPageColumn& c = L.columns[i];
        c.dotted = std::find(dotted.begin(), dotted.end(), c.specIndex) != dotted.end();
        c.continuesGroup = i > 0 && c.group == L.columns[i - 1].group;
        c.spansRecord = L.lineSpecCount != 0 && !c.dotted;
    }

    // Rows and orientation.
    const std::string line = GetRptInfoValue(memo, kLine);
    if (!RowsFit(line)) return Refuse();
    const int heading = GetRptFieldInt(3, line, kDefaultHeadingRows);
    const int rowsPortrait = GetRptFieldInt(1, line, kDefaultRowsPortrait) + heading;
    const int rowsLandscape = GetRptFieldInt(2, line, kDefaultRowsLandscape) + heading;
    L.orientation = GetRptField(2, GetRptInfoValue(memo, kOptionSet), "0") == "0" ? 'P' : 'L';
    L.rowsPerPage = L.orientation == 'P' ? rowsPortrait : rowsLandscape;
    if (L.recordLines > 1)
        L.rowsPerPage = ((L.rowsPerPage - 1) / L.recordLines) * L.recordLines + 1;
    if (L.rowsPerPage <= 0) L.rowsPerPage = 100;
    if (!MarginsFit(GetRptInfoValue(memo, kPageSpace), L.orientation, L.rowsPerPage))
        return Refuse();

    L.bandHeight =
        (L.reportCode == "RPTA03" || L.reportCode == "RPTB07" || L.reportCode == "RPTE04") ? 120
                                                                                           : 80;
    return true;
}

bool ParseRptLayout(std::string_view memo, std::string_view reportName, int build,
                    const std::string& reportFolder, RptPageLayout& layout, FileSweep* sweep) {
    if (!ReadRptLayout(memo, layout)) return false;
    if (build != 1) {
        layout.fileName = std::string(reportName);
        return true;
    }
    if (!CheckRptName(reportName)) return false;
    layout.fileName = RptFileName(layout.orientation, layout.reportCode, reportName);
    const std::string dbf = FindFileNoCase(reportFolder, layout.fileName + ".DBF");
    if (!dbf.empty() && !DeleteRptFiles(reportFolder, layout.fileName, sweep)) {
        EndRptProgress();
        ShowMessage(MsgKind::Error, dbf + "를 삭제할 수 없습니다.\r이미 사용중입니다.");
        layout.fileName.clear();
        return false;
    }
    return true;
}

int RptLayoutBandHeight(const RptPageLayout& layout) {
    if (layout.reportCode == "RPTB13") return 80;
    for (const RptPageColumn& c : layout.columns)
        if (c.line == 1 && c.groupSize > 1) return 120;
    return 80;
}

RptPageGeometry ComputeRptGeometry(RptPageLayout& L) {
    RptPageGeometry g;
    if (L.orientation == 'L') std::swap(g.paperWidth, g.paperHeight);
    const std::string ps = GetRptInfoValue(L.memo, kPageSpace);
    g.marginTop = GetRptFieldInt(1, ps, kDefaultMarginTop) * kMarginUnit;
    g.marginBottom = GetRptFieldInt(2, ps, kDefaultMarginBottom) * kMarginUnit;
    g.marginLeft = GetRptFieldInt(3, ps, kDefaultMarginLeft) * kMarginUnit;
    g.marginRight = GetRptFieldInt(4, ps, kDefaultMarginRight) * kMarginUnit;
    g.left = g.marginLeft;
    g.top = g.marginTop;
    g.baseWidth = g.paperWidth - g.marginRight - g.marginLeft + 3;
    const int available = g.paperHeight - g.marginBottom - g.marginTop;
    g.rowHeight = (available - L.bandHeight) / L.rowsPerPage;
    g.tableHeight = (L.rowsPerPage - 1) * g.rowHeight + L.bandHeight;
    // Columns whose widths sum past 100 % share the page's width as their
    // widths weigh: the table never runs off the paper.
    int total = 0;
    for (const RptPageColumn& c : L.columns)
        total += c.widthPercent;
    const int whole = std::max(total, 100);
    int sum = 0;
    for (RptPageColumn& c : L.columns) {
        sum += c.widthPercent;
        c.right = g.left + RoundHalfEvenShare(g.baseWidth, sum, whole);
    }
    g.tableWidth = static_cast<int>(static_cast<long long>(g.baseWidth) * sum / whole);
    return g;
}

RptFont MakeRptFont(std::string_view value) {
    RptFont f;
    f.face = GetRptField(1, value, "");
    const int size = std::clamp(GetRptFieldInt(2, value, 10), 0, kMaxRptFontSize);
    const int widthPercent = std::clamp(GetRptFieldInt(3, value, 100), 0, kMaxRptFontWidth);
    f.height = size * 3;
    f.width = (widthPercent / 2) * f.height / 100;
    f.colour = static_cast<uint32_t>(GetRptFieldInt(4, value, 0));
    const std::string cs = GetRptField(5, value, "");
    f.charset = IsDigitStr(cs) && cs.size() < 6 ? std::stoi(cs) : 129;
    return f;
}

std::string SpaceOutRptTitle(std::string_view text, int width, int charWidth) {
    if (text.empty() || charWidth <= 0) return std::string(text);
    const unsigned char c0 = static_cast<unsigned char>(text[0]);
    if ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z')) return std::string(text);
    const int gaps = (width / charWidth) / static_cast<int>(text.size()) - 1;
    if (gaps < 1) return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t len =
            (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
        out.append(text.substr(i, len));
        i += len;
        if (i < text.size()) out.append(static_cast<size_t>(gaps), ' ');
    }
    return out;
}

bool GetRptLabelRect(int position, const RptPageGeometry& g, RptRect& rect, RptAlign& align) {
    if (position > 10) position -= 10;
    if (position < 1 || position > 6) return false;
    const int right = g.left + g.tableWidth;
    if (position <= 3)
        rect = {g.left, g.top - 60, right, g.top};
    else
        rect = {g.left, g.top + g.tableHeight, right, g.top + g.tableHeight + 60};
    const int k = (position - 1) % 3;
    align = k == 0 ? RptAlign::Left : k == 1 ? RptAlign::Centre : RptAlign::Right;
    return true;
}

namespace {

// A span of a band, [left, right).
using Span = std::pair<int, int>;

// The span of a text of `width` aligned in `r`.
Span SpanIn(const RptRect& r, RptAlign align, int width) {
    if (align == RptAlign::Left) return {r.left, r.left + width};
    if (align == RptAlign::Right) return {r.right - width, r.right};
    const int mid = (r.left + r.right) / 2;
    return {mid - width / 2, mid + (width + 1) / 2};
}

int Anchor(const RptRect& band, RptAlign align) {
    return align == RptAlign::Left    ? band.left
           : align == RptAlign::Right ? band.right
                                      : (band.left + band.right) / 2;
}

// A label narrowed below this share of its width no longer reads well.
constexpr int kLegiblePercent = 75;

int LinesFor(const RptRect& band, const RptFont& font) {
    return std::max(1, (band.bottom - band.top) / std::max(font.height, 1));
}

int WidestWord(RptCanvas& canvas, const std::string& text, const RptFont& font) {
    int widest = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t j = std::min(text.find(' ', i), text.size());
        if (j > i) widest = std::max(widest, canvas.TextWidth(text.substr(i, j - i), font));
        i = j + 1;
    }
    return widest;
}

// `text` wrapped (WrapRptText) into at most `maxLines` lines as narrow as
// they can be, none narrower than `least`: words are kept whole unless a
// word alone is wider than `least` allows.
std::vector<std::string> WrapEven(RptCanvas& canvas, const std::string& text, const RptFont& font,
                                  int maxLines, int least) {
    const int full = canvas.TextWidth(text, font);
    int lo = std::clamp(std::max(least, full / std::max(maxLines, 1)), 1, std::max(full, 1));
    int hi = std::max(full, lo);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (static_cast<int>(WrapRptText(canvas, text, font, mid).size()) <= maxLines)
            hi = mid;
        else
            lo = mid + 1;
    }
    return WrapRptText(canvas, text, font, lo);
}

// The least width a label's lines may be wrapped to in a room of `room`:
// its widest word, unless that word would be narrowed past legibility.
int LeastWrapWidth(RptCanvas& canvas, const std::string& text, const RptFont& font, int room) {
    const int word = WidestWord(canvas, text, font);
    return word * kLegiblePercent <= room * 100 ? word : room;
}

// The free part of `band` around `anchor` that the taken spans leave: the
// free stretch holding the anchor, else the one nearest to it (the wider
// of two as near). Empty (right <= left) when the band has none.
Span FreeRoom(const RptRect& band, int anchor, std::vector<Span> taken) {
    std::sort(taken.begin(), taken.end());
    std::vector<Span> free;
    int from = band.left;
    for (const auto& [l, r] : taken) {
        if (l > from) free.push_back({from, std::min(l, band.right)});
        from = std::max(from, r);
        if (from >= band.right) break;
    }
    if (from < band.right) free.push_back({from, band.right});
    Span best{0, 0};
    int bestDistance = 0;
    for (const Span& f : free) {
        if (f.second <= f.first) continue;
        const int distance = anchor < f.first    ? f.first - anchor
                             : anchor > f.second ? anchor - f.second
                                                 : 0;
        if (best.second <= best.first || distance < bestDistance ||
            (distance == bestDistance && f.second - f.first > best.second - best.first)) {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

// The label fitted into the room the taken spans (each already widened by
// the gap to keep) leave in its band.
RptPlacedLabel FitBeside(RptCanvas& canvas, const RptRect& band, RptAlign align,
                         const std::string& text, const RptFont& font,
                         const std::vector<Span>& taken) {
    RptPlacedLabel out;
    out.align = align;
    out.font = font;
    out.bandTop = band.top;
    const int width = canvas.TextWidth(text, font);
    Span free = FreeRoom(band, Anchor(band, align), taken);
    if (free.second <= free.first) free = {band.left, band.right}; // no room at all
    // Where it fits, exactly where its position puts it.
    if (const auto [l, r] = SpanIn(band, align, width); l >= free.first && r <= free.second) {
        out.lines.push_back({band, text});
        out.spanLeft = l;
        out.spanRight = r;
        return out;
    }
    out.fit = true;
    const RptRect room{free.first, band.top, free.second, band.bottom};
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == ' ')
        ++trailing;
    const std::string body = text.substr(0, text.size() - trailing);
    const std::string blanks(trailing, ' ');
    const int roomWidth = room.right - room.left;
    const int bodyRoom = std::max(roomWidth - canvas.TextWidth(blanks, font), 1);
    std::vector<std::string> lines = {body};
    if (canvas.TextWidth(body, font) > bodyRoom)
        lines = WrapEven(canvas, body, font, LinesFor(band, font),
                         LeastWrapWidth(canvas, body, font, bodyRoom));
    if (lines.empty()) lines.push_back(body);
    const int n = static_cast<int>(lines.size());
    // One line takes the band's height; more stand a font's height apart,
    // the block centred in the band.
    const int h = n == 1 ? band.bottom - band.top : std::max(font.height, 1);
    const int top = band.top + (band.bottom - band.top - n * h) / 2;
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        std::string line = lines[static_cast<size_t>(i)] + blanks;
        widest = std::max(widest, canvas.TextWidth(line, font));
        out.lines.push_back(
            {{room.left, top + i * h, room.right, top + (i + 1) * h}, std::move(line)});
    }
    std::tie(out.spanLeft, out.spanRight) = SpanIn(room, align, std::min(widest, roomWidth));
    return out;
}

int LabelGap(const RptFont& font) {
    return 2 * std::max(font.width, 1);
}

// The spans of the labels placed in the band, widened by `gap`.
std::vector<Span> TakenSpans(const RptRect& band, const std::vector<RptPlacedLabel>& placed,
                             int gap) {
    std::vector<Span> taken;
    for (const RptPlacedLabel& o : placed)
        if (o.bandTop == band.top && !o.lines.empty())
            taken.push_back({o.spanLeft - gap, o.spanRight + gap});
    return taken;
}

} // namespace

RptPlacedLabel FitRptLabel(RptCanvas& canvas, const RptRect& band, RptAlign align,
                           const std::string& text, const RptFont& font,
                           const std::vector<RptPlacedLabel>& placed) {
    return FitBeside(canvas, band, align, text, font, TakenSpans(band, placed, LabelGap(font)));
}

namespace {

// Between the table's rules and a label of several lines.
constexpr int kRuleClearance = 6;

struct LabelPlace {
    RptRect band;
    RptAlign align = RptAlign::Left;
    bool above = true; // above the table
    bool shown = false;
};

LabelPlace PlaceOf(const RptPageGeometry& g, const RptPageLabel& l) {
    LabelPlace p;
    if (Trim(l.text).empty() || !GetRptLabelRect(l.position, g, p.band, p.align)) return p;
    p.shown = true;
    p.above = p.band.top < g.top;
    if (l.within) {
        p.band = *l.within;
        p.align = l.withinAlign;
    }
    return p;
}

// The width a label still to be placed is kept in the bands of those before
// it: its one line when short, else its lines wrapped to the band's height
// (at most a quarter of the band).
int ReservedWidth(RptCanvas& canvas, const LabelPlace& p, const RptPageLabel& l, int bandWidth) {
    const int cap = bandWidth / 4;
    const int full = canvas.TextWidth(l.text, l.font);
    if (full <= cap / 2) return full;
    size_t trailing = 0;
    while (trailing < l.text.size() && l.text[l.text.size() - 1 - trailing] == ' ')
        ++trailing;
    const std::string body = l.text.substr(0, l.text.size() - trailing);
    const int blanks = full - canvas.TextWidth(body, l.font);
    int widest = 0;
    for (const std::string& line : WrapEven(canvas, body, l.font, LinesFor(p.band, l.font),
                                            LeastWrapWidth(canvas, body, l.font, cap - blanks)))
        widest = std::max(widest, canvas.TextWidth(line, l.font));
    return std::min(widest + blanks, cap);
}

} // namespace

std::vector<RptPlacedLabel> PlaceRptLabels(RptCanvas& canvas, const RptPageGeometry& g,
                                           const std::vector<RptPageLabel>& labels) {
    std::vector<LabelPlace> places;
    for (const RptPageLabel& l : labels)
        places.push_back(PlaceOf(g, l));
    std::vector<RptPlacedLabel> placed;
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelPlace& p = places[i];
        if (!p.shown) {
            placed.emplace_back();
            continue;
        }
        const RptPageLabel& l = labels[i];
        const int gap = LabelGap(l.font);
        const std::vector<Span> taken = TakenSpans(p.band, placed, gap);
        // The labels still to come in this band keep their room: those
        // beside this one's anchor packed from the band's ends inward.
        const int anchor = Anchor(p.band, p.align);
        std::vector<std::pair<int, Span>> right, left; // by anchor
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const LabelPlace& q = places[j];
            if (!q.shown || q.band.top != p.band.top) continue;
            const int a = Anchor(q.band, q.align);
            if (a == anchor) continue;
            const int width = ReservedWidth(canvas, q, labels[j], g.tableWidth);
            (a > anchor ? right : left).push_back({a, SpanIn(q.band, q.align, width)});
        }
        std::sort(right.begin(), right.end(), [](auto& x, auto& y) { return x.first > y.first; });
        std::sort(left.begin(), left.end());
        std::vector<Span> kept = taken;
        int cursor = INT_MAX;
        for (auto& [a, s] : right) {
            if (s.second > cursor) s = {s.first - (s.second - cursor), cursor};
            kept.push_back({s.first - gap, s.second + gap});
            cursor = s.first - gap;
        }
        cursor = INT_MIN;
        for (auto& [a, s] : left) {
            if (s.first < cursor) s = {cursor, s.second + (cursor - s.first)};
            kept.push_back({s.first - gap, s.second + gap});
            cursor = s.second + gap;
        }
        const Span room = FreeRoom(p.band, anchor, kept);
        RptPlacedLabel out = FitBeside(canvas, p.band, p.align, l.text, l.font,
                                       room.second > room.first ? kept : taken);
        // Lines of a wrapped label keep clear of the table's rule.
        if (out.lines.size() > 1) {
            const int top = out.lines.front().first.top, bottom = out.lines.back().first.bottom;
            const int shift = p.above ? std::min(0, p.band.bottom - kRuleClearance - bottom)
                                      : std::max(0, p.band.top + kRuleClearance - top);
            for (auto& [r, text] : out.lines) {
                r.top += shift;
                r.bottom += shift;
            }
        }
        placed.push_back(std::move(out));
    }
    return placed;
}

std::string RptPageNumberText(int style, int number) {
    const std::string n = std::to_string(number);
    switch (style) {
    case 0:
        return "Page : " + n;
    case 1:
        return "- " + n + " -";
    case 2:
        return "(" + n + ")";
    case 3:
        return "<" + n + ">";
    case 4:
        return n;
    default:
        return {};
    }
}

} // namespace vyn::rpt
