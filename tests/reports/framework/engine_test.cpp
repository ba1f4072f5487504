#include "reports/framework/rptengine.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptsample.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;
namespace fs = std::filesystem;

namespace {

using Op = RecordingCanvas::Op;
using Kind = RecordingCanvas::Kind;

// A layout of one column of `percent` % under the given page keys.
std::string PageMemo(const std::string& optionSet, const std::string& line = "",
                     const std::string& vspecs = "0") {
    std::string m;
    SetRptInfoValue(m, kFieldCount, "2|" + vspecs + "|2|");
    SetRptInfoValue(m, "F1", "1|1|1|1|50|100|S|F_A|||가|0|N|L||10|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|50|100|S|F_B|||나|0|N|L||10|0|1|");
    SetRptInfoValue(m, kOptionSet, optionSet);
    if (!line.empty()) SetRptInfoValue(m, kLine, line);
    return m;
}

// A two-column layout whose widths sum to 103 %.
std::string WideMemo() {
    std::string m = PageMemo("1|0|0|0|0|0|0|");
    SetRptInfoValue(m, "F2", "2|2|1|1|53|100|S|F_B|||나|0|N|L||10|0|1|");
    return m;
}

TEST(RptGeometry, WorkedSeeds) {
    struct Case {
        const char* name;
        std::string memo;
        int w0, rowHeight, tableHeight, rows, firstRight;
    } cases[] = {
        {"portrait defaults", PageMemo("1|0|0|0|0|0|0|"), 1943, 75, 2705, 36, 80 + 972},
        {"landscape defaults", PageMemo("1|1|0|0|0|0|0|"), 2813, 77, 1851, 24, 80 + 1406},
        // Widths past 100 % share the page: the table ends at its margin.
        {"widths summing to 103 %", WideMemo(), 1943, 75, 2705, 36, 80 + 943},
    };
    for (Case& c : cases) {
        RptPageLayout L;
        ASSERT_TRUE(ReadRptLayout(c.memo, L)) << c.name;
        const RptPageGeometry g = ComputeRptGeometry(L);
        EXPECT_EQ(g.baseWidth, c.w0) << c.name;
        EXPECT_EQ(g.rowHeight, c.rowHeight) << c.name;
        EXPECT_EQ(g.tableHeight, c.tableHeight) << c.name;
        EXPECT_EQ(L.rowsPerPage, c.rows) << c.name;
        // W0 x 50 / 100 ends in .5: halves go to the even neighbour.
        EXPECT_EQ(L.columns[0].right, c.firstRight) << c.name;
        EXPECT_EQ(g.tableWidth, c.w0) << c.name;
    }
}

TEST(RptGeometry, RowsPerPage) {
    std::string twoLines = PageMemo("1|0|", "35|23|1|", "2");
    SetRptInfoValue(twoLines, "V1", "1|1|첫째|||255|1|");
    SetRptInfoValue(twoLines, "V2", "2|1|둘째|||0|0|");
    std::string excluded = twoLines;
    SetRptInfoValue(excluded, "V2", "2|11|둘째|||0|0|");
    struct Case {
        const char* name;
        std::string memo;
        int rows, recordLines;
    } cases[] = {
        {"two record lines keep whole records", twoLines, 35, 2},
        {"an excluded line does not count", excluded, 36, 1},
        {"zero rows paint 100", PageMemo("1|0|", "0|0|0|"), 100, 1},
        {"heading rows are added", PageMemo("1|1|", "30|20|2|"), 22, 1},
    };
    for (const Case& c : cases) {
        RptPageLayout L;
        ASSERT_TRUE(ReadRptLayout(c.memo, L)) << c.name;
        EXPECT_EQ(L.rowsPerPage, c.rows) << c.name;
        EXPECT_EQ(L.recordLines, c.recordLines) << c.name;
    }
    RptPageLayout L;
    ASSERT_TRUE(ReadRptLayout(twoLines, L));
    EXPECT_EQ(L.lineColour[1], 255);
    EXPECT_TRUE(L.lineBold[1]);
    EXPECT_FALSE(L.lineBold[2]);
}

TEST(RptGeometry, OversizedLayoutsAreRefused) {
    std::string many = PageMemo("1|0|");
    SetRptInfoValue(many, kFieldCount, "21|0|21|");
    std::string sevenLines = PageMemo("1|0|", "", "7");
    for (int n = 1; n <= 7; ++n)
        SetRptInfoValue(sevenLines, VSpecKey(n), std::to_string(n) + "|1|||||0|");
    std::string lineSeven = PageMemo("1|0|", "", "1");
    SetRptInfoValue(lineSeven, "V1", "7|1|||||0|");
    std::string longList = PageMemo("1|0|");
    SetRptInfoValue(longList, "F2", "2|2|1|1|50|100|S|F_B|||나|0|N|L||10|0|1|x|y|");
    for (const std::string& memo : {many, sevenLines, lineSeven, longList}) {
        ScriptedMessages boxes;
        RptPageLayout L;
        EXPECT_FALSE(ReadRptLayout(memo, L));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "보고서 기본정보에 오류가 발생했습니다.");
    }

    // Numbers no page can hold (a layout may come from an archive), and
    // the largest that are still read.
    struct Case {
        const char *key, *value;
        bool read;
        const char* orientation = "1|0|";
    } numbers[] = {
        {kLine, "2147483647|23|1|", false},
        {kLine, "10000000|23|1|", false},
        {kLine, "35|100|1|", false}, // the landscape count, unused in portrait
        {kLine, "35|23|-1|", false},
        {kLine, "99|99|99|", true},
        {kFieldCount, "2|0|2147483647|", false},
        {kFieldCount, "2|0|21|", false},
        {kFieldCount, "2|26|2|", false},
        {kFont, "X|99999|99999|-1|99999|", false},
        {kFont, "X|0|100|0|129|", false},
        {kFont, "X|10|401|0|129|", false},
        {kFont, "X|10|100|0|256|", false},
        {kFont, "굴림체|200|400|-16777208|255|", true},
        {kTitleFont, "X|99999|99999|-1|99999|", false},
        {kTitleFont, "X|16|100|0|HANGUL|", true},
        {kPageSpace, "999999999|0|4|4|", false},
        {kPageSpace, "8|0|-1|4|", false},
        {kPageSpace, "8|0|50|50|", true},
        {kPageSpace, "50|50|4|4|", true},          // portrait: 77 mm for 36 rows
        {kPageSpace, "50|50|4|4|", false, "1|1|"}, // landscape: no room
        {"F2", "2|2|1|1|999999999|100|S|F_B|||나|0|N|L||10|0|1|", false},
        {"F2", "2|2|1|1|-5|100|S|F_B|||나|0|N|L||10|0|1|", false},
    };
    for (const Case& c : numbers) {
        ScriptedMessages boxes;
        std::string memo = PageMemo(c.orientation);
        SetRptInfoValue(memo, c.key, c.value);
        RptPageLayout L;
        EXPECT_EQ(ReadRptLayout(memo, L), c.read) << c.key << " " << c.value;
        ASSERT_EQ(boxes.shown().size(), c.read ? 0u : 1u) << c.key << " " << c.value;
        if (!c.read) EXPECT_EQ(boxes.shown()[0].text, "보고서 기본정보에 오류가 발생했습니다.");
    }
}

TEST(RptGeometry, HeadingsLabelsAndPageNumbers) {
    struct Spread {
        const char* text;
        int widths;
        const char* out;
    } spreads[] = {
        {"수량합", 30, "수    량    합"}, // 6 bytes in 30 widths: 4 blanks
        {"수량합", 10, "수량합"},         {"Amount", 60, "Amount"}, {"", 60, ""},
        {"1차", 30, "1         차"}, // 3 bytes: 9 blanks
    };
    for (const Spread& s : spreads)
        EXPECT_EQ(SpaceOutRptTitle(s.text, s.widths * 15, 15), s.out) << s.text;

    const std::pair<int, const char*> styles[] = {{0, "Page : 12"}, {1, "- 12 -"}, {2, "(12)"},
                                                  {3, "<12>"},      {4, "12"},     {9, ""}};
    for (auto [style, text] : styles)
        EXPECT_EQ(RptPageNumberText(style, 12), text) << style;

    RptPageGeometry g;
    g.tableWidth = 1943;
    g.tableHeight = 2705;
    for (int pos = 1; pos <= 6; ++pos) {
        RptRect a, b;
        RptAlign x, y;
        ASSERT_TRUE(GetRptLabelRect(pos, g, a, x));
        ASSERT_TRUE(GetRptLabelRect(pos + 10, g, b, y));
        EXPECT_EQ(a, b);
        EXPECT_EQ(x, y);
        EXPECT_EQ(a.bottom - a.top, 60);
        EXPECT_EQ(a.top, pos <= 3 ? 100 : 160 + 2705);
    }
    RptRect r;
    RptAlign a;
    EXPECT_FALSE(GetRptLabelRect(7, g, r, a));
    EXPECT_FALSE(GetRptLabelRect(0, g, r, a));
}

// A page whose table stands at (left, top), `width` wide and `height` high.
RptPageGeometry TableAt(int left, int top, int width, int height) {
    RptPageGeometry g;
    g.left = left;
    g.top = top;
    g.tableWidth = width;
    g.tableHeight = height;
    return g;
}

RptFont FontOf(int height, int width) {
    RptFont f;
    f.height = height;
    f.width = width;
    return f;
}

// The page labels never meet: the title where its position puts it; a label
// that fits beside the others prints exactly where its position puts it;
// one that does not wraps at its blanks in the room they leave (two lines a
// font's height apart, clear of the table's rule), a long word broken onto
// the lines the band holds.
TEST(RptGeometry, LabelsPlacedBesideEachOther) {
    RecordingCanvas canvas;
    const RptPageGeometry g = TableAt(100, 200, 1900, 2500);
    const RptFont body = FontOf(27, 13), title = FontOf(48, 24);
    const std::string legend =
        "1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경, "
        "5단:2차설계계획, 6단:2차설계변경";
    const std::vector<RptPlacedLabel> placed = PlaceRptLabels(canvas, g,
                                                              {{2, "설 계 변 경 (종합)", title},
                                                               {5, "- 1 -", body},
                                                               {3, "(주)브이와이엔건설 ", body},
                                                               {1, legend, body},
                                                               {4, "", body}});
    ASSERT_EQ(placed.size(), 5u);
    const RptRect top{100, 140, 2000, 200};
    for (const size_t k : {size_t{0}, size_t{1}, size_t{2}}) {
        ASSERT_EQ(placed[k].lines.size(), 1u) << k;
        EXPECT_FALSE(placed[k].fit) << k;
    }
    EXPECT_EQ(placed[0].lines[0].first, top);
    EXPECT_EQ(placed[2].lines[0].first, top);
    EXPECT_EQ(placed[2].lines[0].second, "(주)브이와이엔건설 ");
    // The legend: two lines left of the title, a Hangul width clear of it.
    const RptPlacedLabel& l = placed[3];
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_TRUE(l.fit);
    EXPECT_EQ(l.lines[0].second + " " + l.lines[1].second, legend);
    EXPECT_EQ(l.lines[0].first, (RptRect{100, 140, placed[0].spanLeft - 26, 167}));
    EXPECT_EQ(l.lines[1].first, (RptRect{100, 167, placed[0].spanLeft - 26, 194}));
    EXPECT_LE(l.spanRight, placed[0].spanLeft - 26);
    EXPECT_TRUE(placed[4].lines.empty());
    // One word wider than its room: broken onto the band's two lines.
    const RptPlacedLabel word =
        FitRptLabel(canvas, top, RptAlign::Right, std::string(100, 'X'), body, {placed[0]});
    ASSERT_EQ(word.lines.size(), 2u);
    EXPECT_TRUE(word.fit);
    EXPECT_EQ(word.lines[0].second + word.lines[1].second, std::string(100, 'X'));
    EXPECT_EQ(word.lines[0].first.left, placed[0].spanRight + 26);
    EXPECT_EQ(word.spanRight, 2000);
    for (const auto& [r, text] : word.lines)
        EXPECT_LE(canvas.TextWidth(text, body), r.right - r.left);
}

// A label whose anchor a wide label covers (a rate right-aligned where a
// long company name lies) takes the free room beside it, never the band
// over it.
TEST(RptGeometry, ALabelWhoseAnchorIsCoveredMovesBesideTheCover) {
    RecordingCanvas canvas;
    const RptFont body = FontOf(30, 15);
    const RptRect band{80, 100, 2020, 160};
    RptPlacedLabel company;
    company.lines.push_back({band, "x"});
    company.bandTop = band.top;
    for (const int left : {1500, 1600, 1700}) { // names of 21 to 34 bytes
        SCOPED_TRACE(left);
        company.spanLeft = left;
        company.spanRight = 2020;
        const RptPlacedLabel rate = FitRptLabel(canvas, {1010, 100, 1818, 160}, RptAlign::Right,
                                                "1$ = 1200 ", body, {company});
        ASSERT_EQ(rate.lines.size(), 1u);
        EXPECT_LE(rate.spanRight, left - 30);
        EXPECT_GE(rate.spanLeft, 1010);
        EXPECT_EQ(rate.spanRight - rate.spanLeft, 150); // whole, not narrowed
    }
}

// Labels at the extremes: a long title gives the comment and the company
// their room (they wrap and stay readable, narrowed at most to three
// quarters), no label meets another, and a label wrapped to two lines
// keeps clear of the table's rule above or below it.
TEST(RptGeometry, LabelsAtTheExtremesStayReadable) {
    RecordingCanvas canvas;
    const RptPageGeometry g = TableAt(80, 160, 1943, 2705);
    const RptFont body = FontOf(30, 15), title = FontOf(48, 24);
    const std::string title73 =
        "2026년도 OO지구 하천정비사업 제1공구 토목공사 설계변경 내역서 총괄 (변경)"; // 73 bytes
    ASSERT_EQ(title73.size(), 73u);
    const std::string company44 = "브이와이엔종합건설주식회사 토목사업본부 견적팀 ";
    const std::string comment = "설계변경 내역 총괄표 (단위:원)";
    const std::string longComment = "1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획";
    struct Case {
        const char* name;
        std::vector<RptPageLabel> labels; // title, page, company, comment
    } cases[] = {
        {"73-byte title, comment and company above",
         {{2, title73, title}, {5, "- 1 -", body}, {3, company44, body}, {1, comment, body}}},
        {"73-byte title, short company",
         {{2, title73, title}, {5, "- 1 -", body}, {3, "(주)건설 ", body}, {1, comment, body}}},
        {"comment and company below, wrapped under the table",
         {{2, title73, title}, {5, "- 1 -", body}, {6, company44, body}, {4, longComment, body}}},
        {"comment and company above a left title",
         {{1, title73, title}, {5, "- 1 -", body}, {3, company44, body}, {2, comment, body}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RptPlacedLabel> placed = PlaceRptLabels(canvas, g, c.labels);
        ASSERT_EQ(placed.size(), c.labels.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            const RptPlacedLabel& p = placed[i];
            ASSERT_FALSE(p.lines.empty()) << i;
            // Whole: the lines hold every word of the text.
            std::string words;
            for (const auto& [r, text] : p.lines)
                words += (words.empty() ? "" : " ") + Trim(text);
            EXPECT_EQ(words, Trim(c.labels[i].text)) << i;
            for (size_t j = 0; j < i; ++j)
                if (placed[j].bandTop == p.bandTop)
                    EXPECT_TRUE(p.spanRight <= placed[j].spanLeft ||
                                p.spanLeft >= placed[j].spanRight)
                        << i << " meets " << j;
            const bool above = p.bandTop < g.top;
            for (const auto& [r, text] : p.lines) {
                // Readable: the comment and company narrowed at most to
                // three quarters of their width.
                if (i > 0)
                    EXPECT_LE(canvas.TextWidth(text, p.font) * 75, (r.right - r.left) * 100)
                        << i << " " << text;
                if (p.lines.size() > 1) {
                    if (above)
                        EXPECT_LE(r.bottom, g.top - 6) << i;
                    else
                        EXPECT_GE(r.top, g.top + g.tableHeight + 6) << i;
                }
            }
        }
    }
}

TEST(RptGeometry, FontFromItsValue) {
    const RptFont f = MakeRptFont("굴림체|10|100|255|x|");
    EXPECT_EQ(f.face, "굴림체");
    EXPECT_EQ(f.height, 30);
    EXPECT_EQ(f.width, 15);
    EXPECT_EQ(f.colour, 255u);
    EXPECT_EQ(f.charset, 129);
    EXPECT_EQ(MakeRptFont("바탕|12|75|0|0|").width, 37 * 36 / 100);
    // Numbers beyond a page are held at the largest font, never overflowed.
    const RptFont big = MakeRptFont("X|99999|99999|-1|99999|");
    EXPECT_EQ(big.height, 600);
    EXPECT_EQ(big.width, 200 * 600 / 100);
}

// ---- the engine over the sample report ----

class RptEngine : public ::testing::Test {
protected:
    void Open(int items, const std::string& memo = vyntest::SampleRptMemo()) {
        ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_T", items, memo));
        ASSERT_TRUE(run.OpenPages(dir.str(), "P_RPTB01_T"));
        run.layout.options.bandHeight = RptLayoutBandHeight(run.layout);
        run.Relayout();
    }
    RecordingCanvas Page(int page, int number = 0) {
        RecordingCanvas c;
        run.DrawPage(c, page, number ? number : page);
        return c;
    }
    static int Count(const RecordingCanvas& c, Kind kind, bool (*pred)(const Op&) = nullptr) {
        int n = 0;
        for (const Op& op : c.ops)
            if (op.kind == kind && (!pred || pred(op))) ++n;
        return n;
    }
    vyntest::TempDir dir;
    TRptRun run;
};

TEST_F(RptEngine, PaintsFrameLabelsHeadingsAndCells) {
    Open(40);
    EXPECT_EQ(run.TotalPages(), 2);
    EXPECT_EQ(run.layout.bandHeight, 120); // the two-level group heading
    const RecordingCanvas c = Page(1);
    const RptPageGeometry& g = run.Geometry();
    ASSERT_EQ(c.ops[0].kind, Kind::Rectangle);
    EXPECT_EQ(c.ops[0].rect, (RptRect{80, 160, 80 + g.tableWidth, 160 + g.tableHeight}));
    EXPECT_EQ(c.ops[0].penWidth, 2);
    // Labels: title top centre in the title font, company top right with a blank.
    const Op* title = c.FindText("내 역 서");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->align, RptAlign::Centre);
    EXPECT_EQ(title->font.height, 48);
    EXPECT_EQ(title->rect.top, 100);
    const Op* company = c.FindText("(주)브이와이엔건설");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->text.back(), ' ');
    ASSERT_TRUE(c.FindText("공사명 : 시험공사"));
    const Op* number = c.FindText("- 1 -");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->rect.top, 160 + g.tableHeight);
    // Headings: the group's title across the group in the upper half, members below.
    const Op* group = c.FindText("재    료    비"); // 33 widths over 6 bytes
    ASSERT_TRUE(group) << "group heading spread";
    EXPECT_EQ(group->rect.bottom, 160 + 60);
    ASSERT_TRUE(c.FindText("단  가"));
    // Cells: price decimals fixed at 2, amounts at 0, a zero quantity empty.
    const Op* price = c.FindText("1,234.50");
    ASSERT_TRUE(price);
    EXPECT_EQ(price->align, RptAlign::Right);
    EXPECT_EQ(price->text, "1,234.50 ");
    EXPECT_EQ(price->rect.right, run.layout.columns[4].right); // right cells reach the rule
    ASSERT_TRUE(c.FindText("1,234,567"));
    ASSERT_TRUE(c.FindText("12.5"));
    EXPECT_FALSE(c.FindText("0")); // item 4 has quantity 0
    EXPECT_EQ(Count(c, Kind::Text, [](const Op& o) { return o.text.rfind("A000", 0) == 0; }), 35);
    // The description keeps 60 % of its cell, the size the rest.
    const Op* des = c.FindText("레미콘");
    const Op* size = c.FindText("25-24-150");
    ASSERT_TRUE(des && size);
    const int cellLeft = run.layout.columns[0].right + 8,
              cellRight = run.layout.columns[1].right - 6;
    EXPECT_EQ(des->rect.right, cellLeft + int(0.6 * (cellRight - cellLeft)));
    EXPECT_EQ(size->rect.left, des->rect.right + 8);
    // Page 2 holds the last five lines.
    EXPECT_EQ(Count(Page(2), Kind::Text, [](const Op& o) { return o.text.rfind("A000", 0) == 0; }),
              5);
}

TEST_F(RptEngine, RulesFollowTheOutline) {
    struct Case {
        const char* outline;
        int horizontal, vertical;
    } cases[] = {
        // 36 rows: the band rule and 34 row rules; 6 column rules, the group's
        // inner one from half the band with its heading rule.
        {"0", 35, 6},
        {"1", 1, 6},
        {"2", 1, 0},
        {"3", 0, 0},
    };
    for (const Case& k : cases) {
        std::string memo = vyntest::SampleRptMemo();
        SetRptInfoValue(memo, kOutline, k.outline);
        fs::remove_all(dir.path() / "x");
        TRptRun r;
        ASSERT_TRUE(vyntest::WriteSampleReport((dir.path() / "x").string(), "P_RPTB01_R", 3, memo));
        ASSERT_TRUE(r.OpenPages((dir.path() / "x").string(), "P_RPTB01_R"));
        r.layout.options.bandHeight = 120;
        r.Relayout();
        RecordingCanvas c;
        r.DrawPage(c, 1);
        int h = 0, v = 0;
        for (const Op& op : c.ops) {
            if (op.kind != Kind::Line) continue;
            if (op.rect.top == op.rect.bottom && op.rect.left == 80) ++h; // full-width
            if (op.rect.left == op.rect.right) ++v;
        }
        EXPECT_EQ(h, k.horizontal) << k.outline;
        EXPECT_EQ(v, k.vertical) << k.outline;
    }
}

class FakePrinter : public RptPrinter {
public:
    bool usable = true;
    int jobs = 0, ended = 0;
    std::vector<RecordingCanvas> pages;
    bool Setup(int copies, char orientation) override {
        this->copies = copies;
        this->orientation = orientation;
        return usable;
    }
    bool BeginJob() override { return ++jobs > 0; }
    void EndJob() override { ++ended; }
    RptCanvas* BeginPage() override { return &pages.emplace_back(); }
    void EndPage() override {
        // The user cancels while the second page prints.
        if (cancelOnPage == static_cast<int>(pages.size())) {
            answers->QueueAnswer(MsgButton::Yes);
            RptProgressCancelClicked();
        }
    }
    int copies = 0;
    char orientation = 0;
    int cancelOnPage = 0;
    ScriptedMessages* answers = nullptr;
};

TEST_F(RptEngine, PrintsARangeWithItsStartNumber) {
    Open(140); // four pages
    ScriptedMessages boxes;
    FakePrinter printer;
    ASSERT_EQ(PrintRptPages(run, printer, {2, 4, 7, 3}), 3);
    EXPECT_EQ(printer.copies, 3);
    EXPECT_EQ(printer.orientation, 'P');
    EXPECT_EQ(printer.ended, 1);
    ASSERT_EQ(printer.pages.size(), 3u);
    EXPECT_TRUE(printer.pages[0].FindText("- 7 -"));
    EXPECT_TRUE(printer.pages[1].FindText("- 8 -"));
    EXPECT_TRUE(printer.pages[2].FindText("- 9 -"));
    EXPECT_TRUE(printer.pages[0].FindText("A00036")); // page 2's first line
    EXPECT_FALSE(RptProgress().open);
    // The preview numbers a page by itself.
    EXPECT_TRUE(Page(3).FindText("- 3 -"));
}

TEST_F(RptEngine, CancelStopsAfterTheCurrentPageAndEndsTheJob) {
    Open(140);
    ScriptedMessages boxes;
    FakePrinter printer;
    printer.cancelOnPage = 2;
    printer.answers = &boxes;
    EXPECT_EQ(PrintRptPages(run, printer, {1, 4, 1, 1}), 2);
    EXPECT_EQ(printer.pages.size(), 2u);
    EXPECT_EQ(printer.ended, 1);
}

TEST_F(RptEngine, NoPrinterShowsTheReportsMessage) {
    Open(3);
    struct Case {
        const char* code;
        const char* start;
    } cases[] = {{"RPTA01", "보고서는 프린터Driver가"},
                 {"RPTB01", "프린터가 설정되어 있지 않거나"}};
    for (const Case& c : cases) {
        ScriptedMessages boxes;
        FakePrinter printer;
        printer.usable = false;
        run.layout.reportCode = c.code;
        EXPECT_EQ(PrintRptPages(run, printer, {1, 1, 1, 1}), -1);
        EXPECT_EQ(printer.jobs, 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(c.start, 0), 0u) << c.code;
    }
}

TEST_F(RptEngine, MissingPageGetsFrameAndHeadingsOnly) {
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_T", 80));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTB01_T.DBF", "CDX"));
        for (t.GoTop(); !t.Eof(); t.Skip())
            if (t.Data().GetInteger("F_PAGE") == 2) {
                ASSERT_EQ(t.Data().PutInteger("F_PAGE", 3), vyn::xbase::Status::Ok);
                ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
            }
    }
    ASSERT_TRUE(run.OpenPages(dir.str(), "P_RPTB01_T"));
    const RecordingCanvas c = Page(2);
    EXPECT_TRUE(c.FindText("내 역 서"));
    EXPECT_FALSE(c.FindText("A00036"));
    EXPECT_EQ(Count(Page(3), Kind::Text, [](const Op& o) { return o.text.rfind("A000", 0) == 0; }),
              45);
}

TEST_F(RptEngine, PageIndexIsDroppedAfterTheRun) {
    Open(3);
    EXPECT_TRUE(fs::exists(dir.path() / "P_RPTB01_T.CDX"));
    run.ClosePages();
    EXPECT_FALSE(fs::exists(dir.path() / "P_RPTB01_T.CDX"));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTB01_T.DBF", "CDX"));
    EXPECT_EQ(t.Data().TableFlags() & 0x01, 0);
    // The layout stored in the table is read back by a later run.
    ASSERT_TRUE(StoreRptLayout(t, "\r\n<TITLE>=♬새 제목♬"));
    t.Close();
    TRptRun again;
    ASSERT_TRUE(again.OpenPages(dir.str(), "P_RPTB01_T"));
    EXPECT_EQ(GetRptInfoValue(again.layout.memo, kTitle), "새 제목");
}

// A builder that noted its rows in page order gets its pages found without
// an index file, exactly as the index would find them: the same record for
// every soft seek (found, on the next page, at the end), the same pages
// painted. Rows out of page order, or a row not noted, still get the index.
TEST_F(RptEngine, NotedPagesSeekAsTheIndexDoes) {
    constexpr int kBlank = -99999;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, int>> pages; // record -> page (kBlank), after the sample
        bool inOrder;
        bool lastNoted = true;
    };
    const Case cases[] = {
        {"as written", {}, true},
        {"a missing page", {{80, 5}}, true},
        {"blank and 0 pages first", {{1, kBlank}, {2, 0}, {3, kBlank}}, true},
        {"a later page first", {{36, 3}, {37, 3}}, false},
        {"a page going back", {{40, 1}}, false},
        {"a page below 0", {{80, -1}}, false},
        {"the last row not noted", {}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / std::to_string(++n);
        fs::create_directories(folder);
        ASSERT_TRUE(vyntest::WriteSampleReport(folder.string(), "P_RPTB01_T", 80));
        RptPageStarts notes;
        {
            TVynTable t;
            ASSERT_TRUE(t.OpenTable(folder.string(), "P_RPTB01_T.DBF", "CDX"));
            for (const auto& [record, page] : c.pages) {
                ASSERT_TRUE(t.Go(record));
                if (page == kBlank)
                    ASSERT_EQ(t.Data().PutString("F_PAGE", ""), vyn::xbase::Status::Ok);
                else
                    ASSERT_EQ(t.Data().PutInteger("F_PAGE", page), vyn::xbase::Status::Ok);
                ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
            }
            for (t.GoTop(); !t.Eof(); t.Skip())
                if (c.lastNoted || t.RecNo() < 80)
                    notes.Note(static_cast<int>(t.Data().GetInteger("F_PAGE")), t.RecNo());
        }
        // Per page asked: found, record (0 at the end), then each page's texts.
        const auto observe = [&](const RptPageStarts* known, bool& indexFile) {
            TRptRun r;
            r.knownPages = known;
            EXPECT_TRUE(r.OpenPages(folder.string(), "P_RPTB01_T"));
            indexFile = fs::exists(folder / "P_RPTB01_T.CDX");
            std::vector<std::string> seen;
            for (int page : {-1, 0, 1, 2, 3, 4, 10, 99999, 100000}) {
                const bool found = r.SoftSeekPage(page);
                seen.push_back(std::to_string(page) + (found ? " found " : " not ") +
                               std::to_string(r.Table().Eof() ? 0 : r.Table().RecNo()));
            }
            seen.push_back(std::to_string(r.TotalPages()));
            for (int page = 1; page <= 4; ++page) {
                RecordingCanvas canvas;
                r.DrawPage(canvas, page);
                for (std::string& text : canvas.Texts())
                    seen.push_back(std::move(text));
            }
            return seen;
        };
        bool indexed = false, withoutNotes = true;
        const std::vector<std::string> byIndex = observe(nullptr, indexed);
        const std::vector<std::string> byNotes = observe(&notes, withoutNotes);
        EXPECT_TRUE(indexed);
        EXPECT_EQ(withoutNotes, !c.inOrder);
        EXPECT_EQ(byNotes, byIndex);
        EXPECT_GT(byIndex.size(), 40u);
    }
}

TEST_F(RptEngine, ANonReportTableIsRefused) {
    const FieldDef fields[] = {{"F_X", 'C', 1, 0}};
    ASSERT_TRUE(
        TVynTable::CreateTableFile((dir.path() / "NOPAGE.DBF").string(), FoxDriver, fields));
    ScriptedMessages boxes;
    EXPECT_FALSE(run.OpenPages(dir.str(), "NOPAGE"));
    EXPECT_FALSE(run.OpenPages(dir.str(), "MISSING"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다.");
}

TEST_F(RptEngine, BuildingReplacesOnlyTheReportsOwnFiles) {
    for (const char* f : {"P_RPTB01_OLD.DBF", "P_RPTB01_OLD.FPT", "P_RPTB01_OLD.XLS"})
        vyntest::WriteBytes(dir.path() / f, "x");
    ScriptedMessages boxes;
    RptPageLayout L;
    ASSERT_TRUE(ParseRptLayout(vyntest::SampleRptMemo(), "OLD", 1, dir.str(), L));
    EXPECT_EQ(L.fileName, "P_RPTB01_OLD");
    EXPECT_FALSE(fs::exists(dir.path() / "P_RPTB01_OLD.DBF"));
    EXPECT_TRUE(fs::exists(dir.path() / "P_RPTB01_OLD.XLS"));
    EXPECT_FALSE(ParseRptLayout(vyntest::SampleRptMemo(), "../x", 1, dir.str(), L));
    ASSERT_TRUE(ParseRptLayout(vyntest::SampleRptMemo(), "L_RPTB01_SAVED", 0, dir.str(), L));
    EXPECT_EQ(L.fileName, "L_RPTB01_SAVED");
}

TEST_F(RptEngine, UnitPriceListNumbersItsSectionsAndNamesThem) {
    std::string memo = vyntest::SampleRptMemo();
    SetRptInfoValue(memo, kRptCode, "RPTA05");
    SetRptInfoValue(memo, kCField, "ST");
    SetRptInfoValue(memo, kOpt1, "3|1|HP|PP|BF|");
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTA05_T", 140, memo));
    {
        TVynTable t; // pages 1 and 2 the basis section, 3 and 4 the list
        ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTA05_T.DBF", "CDX"));
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            ASSERT_EQ(t.Data().PutString("F_TF", t.Data().GetInteger("F_PAGE") <= 2 ? "F" : "T"),
                      vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
        }
    }
    ASSERT_TRUE(run.OpenPages(dir.str(), "P_RPTA05_T"));
    EXPECT_TRUE(Page(1).FindText("일위대가 목록표 : 산출근거"));
    EXPECT_TRUE(Page(1).FindText("- 1 -"));
    EXPECT_TRUE(Page(3).FindText("일위대가 목록표 : 호표"));
    EXPECT_TRUE(Page(3).FindText("- 1 -")); // the list starts again at 1
    EXPECT_TRUE(Page(4).FindText("- 2 -"));
    struct Case {
        RptPrintRange range;
        std::vector<const char*> numbers;
    } cases[] = {
        {{2, 3, 1, 1}, {"- 1 -", "- 1 -"}}, // a range from the first section restarts
        {{4, 4, 9, 1}, {"- 9 -"}},          // a range after it keeps the start number
    };
    for (const Case& c : cases) {
        ScriptedMessages boxes;
        FakePrinter printer;
        ASSERT_EQ(PrintRptPages(run, printer, c.range), int(c.numbers.size()));
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_TRUE(printer.pages[i].FindText(c.numbers[i])) << c.range.firstPage << " " << i;
    }
}

TEST_F(RptEngine, SizePrintedTwiceIsWarned) {
    std::string memo = vyntest::SampleRptMemo();
    SetRptInfoValue(memo, kFieldCount, "8|0|8|");
    SetRptInfoValue(memo, "F8", "8|8|1|1|0|100|S|F_SIZE||규격|규격|0|N|L||40|0|1|");
    ScriptedMessages boxes;
    RptPageLayout L;
    ASSERT_TRUE(ReadRptLayout(memo, L));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "규격이 품명란과 규격란에 2번출력됩니다.");
}

} // namespace
