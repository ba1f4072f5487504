#include "reports/framework/rptlayout.h"

#include <algorithm>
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

// x * c / 100 rounded to the nearest integer, halves to even.
int RoundHalfEvenPercent(int x, int c) {
    const long long num = static_cast<long long>(x) * c;
    long long q = num / 100, r = num % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q & 1))) ++q;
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
    int sum = 0;
    for (RptPageColumn& c : L.columns) {
        sum += c.widthPercent;
        c.right = g.left + RoundHalfEvenPercent(g.baseWidth, sum);
    }
    g.tableWidth = static_cast<int>(static_cast<long long>(g.baseWidth) * sum / 100);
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

// The width of a text at the font's character width (a Hangul syllable two
// of them, as the painter draws it).
int TextWidth(std::string_view text, const RptFont& font) {
    return static_cast<int>(text.size()) * font.width;
}

// The words of `text` in lines of at most `limit` bytes (a longer word
// stands alone on its line).
std::vector<std::string> WrapWords(const std::vector<std::string>& words, size_t limit) {
    std::vector<std::string> lines;
    for (const std::string& w : words) {
        if (!lines.empty() && lines.back().size() + 1 + w.size() <= limit)
            lines.back() += " " + w;
        else
            lines.push_back(w);
    }
    return lines;
}

// `text` (without trailing blanks) in at most `maxLines` lines, each as
// short as can be once the lines are fewest for `roomBytes`.
std::vector<std::string> WrapLabel(const std::string& text, size_t roomBytes, int maxLines) {
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        const size_t j = std::min(text.find(' ', i), text.size());
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    if (words.empty()) return {text};
    std::vector<std::string> lines = WrapWords(words, roomBytes);
    const size_t want = std::min<size_t>(lines.size(), static_cast<size_t>(std::max(maxLines, 1)));
    // The shortest limit that still gives no more lines: the lines even.
    for (size_t limit = (text.size() + want - 1) / want; limit <= text.size(); ++limit)
        if (std::vector<std::string> even = WrapWords(words, limit); even.size() <= want)
            return even;
    return {text};
}

// The span of a text of `width` aligned in `r`.
std::pair<int, int> SpanIn(const RptRect& r, RptAlign align, int width) {
    if (align == RptAlign::Left) return {r.left, r.left + width};
    if (align == RptAlign::Right) return {r.right - width, r.right};
    const int mid = (r.left + r.right) / 2;
    return {mid - width / 2, mid + (width + 1) / 2};
}

} // namespace

RptPlacedLabel FitRptLabel(const RptRect& band, RptAlign align, const std::string& text,
                           const RptFont& font, const std::vector<RptPlacedLabel>& placed) {
    RptPlacedLabel out;
    out.align = align;
    out.font = font;
    out.bandTop = band.top;
    // The room around the label's anchor that the others leave.
    RptRect room = band;
    const int anchor = align == RptAlign::Left    ? band.left
                       : align == RptAlign::Right ? band.right
                                                  : (band.left + band.right) / 2;
    const int gap = 2 * std::max(font.width, 1);
    for (const RptPlacedLabel& o : placed) {
        if (o.bandTop != band.top || o.lines.empty()) continue;
        if ((o.spanLeft + o.spanRight) / 2 < anchor)
            room.left = std::max(room.left, o.spanRight + gap);
        else
            room.right = std::min(room.right, o.spanLeft - gap);
    }
    if (room.right <= room.left) room = band; // no room beside them: as the position puts it
    // Where it fits, exactly where its position puts it.
    const int width = TextWidth(text, font);
    if (const auto [l, r] = SpanIn(band, align, width); l >= room.left && r <= room.right) {
        out.lines.push_back({band, text});
        out.spanLeft = l;
        out.spanRight = r;
        return out;
    }
    out.fit = true;
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == ' ')
        ++trailing;
    const std::string body = text.substr(0, text.size() - trailing);
    const std::string blanks(trailing, ' ');
    const int roomWidth = room.right - room.left;
    std::vector<std::string> lines = {body};
    if (width > roomWidth && font.width > 0) {
        const int fits = std::max(roomWidth / font.width - static_cast<int>(trailing), 1);
        const int maxLines = std::max(1, (band.bottom - band.top) / std::max(font.height, 1));
        lines = WrapLabel(body, static_cast<size_t>(fits), maxLines);
    }
    const int n = static_cast<int>(lines.size());
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        std::string line = lines[static_cast<size_t>(i)] + blanks;
        widest = std::max(widest, TextWidth(line, font));
        const int top = band.top + (band.bottom - band.top) * i / n;
        const int bottom = band.top + (band.bottom - band.top) * (i + 1) / n;
        out.lines.push_back({{room.left, top, room.right, bottom}, std::move(line)});
    }
    std::tie(out.spanLeft, out.spanRight) = SpanIn(room, align, std::min(widest, roomWidth));
    return out;
}

std::vector<RptPlacedLabel> PlaceRptLabels(const RptPageGeometry& g,
                                           const std::vector<RptPageLabel>& labels) {
    std::vector<RptPlacedLabel> placed;
    for (const RptPageLabel& l : labels) {
        RptRect band;
        RptAlign align;
        if (Trim(l.text).empty() || !GetRptLabelRect(l.position, g, band, align))
            placed.emplace_back();
        else
            placed.push_back(FitRptLabel(band, align, l.text, l.font, placed));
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
