// Pages of the price lists on the draw-operation recorder: geometry, rules,
// labels and headings as the unit's layouts give them.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/periphlayouts.h"
#include "reports/pricelists/pricefixture.h"
#include "reports/pricelists/pricelayouts.h"
#include "reports/pricelists/pricelists.h"

using namespace vyn;
using namespace vyn::rpt;
using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

namespace {

struct Page {
    RptPageGeometry g;
    std::vector<int> rights;
    int rowsPerPage = 0, band = 0;
    RecordingCanvas c;

    int Lines(bool horizontal, bool dotted) const {
        int n = 0;
        for (const Op& op : c.ops)
            if (op.kind == Kind::Line && op.dotted == dotted &&
                (op.rect.top == op.rect.bottom) == horizontal)
                ++n;
        return n;
    }
    // Solid horizontal rules across the whole table.
    int FullRules() const {
        int n = 0;
        for (const Op& op : c.ops)
            if (op.kind == Kind::Line && !op.dotted && op.rect.top == op.rect.bottom &&
                op.rect.left == g.left && op.rect.right == g.left + g.tableWidth)
                ++n;
        return n;
    }
};

// Builds `code` from `rows` of its source under the delivered layout with
// `keys` replaced, and records page 1.
Page Build(const std::string& code, const std::vector<std::pair<std::string, std::string>>& keys,
           int rows = 3) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{code, vyntest::PriceMemo(code, keys)}});
    const int table = code == "RPTA01" ? TblLCode : code == "RPTA04" ? TblGCode : TblMCode;
    const std::string price = code == "RPTA01" ? "F_LA1" : "F_MA1";
    vyntest::AddRows(p.Table(table), {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", price},
                     vyntest::NumberedRows("X", rows, "품목"));
    Page page;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        page.g = run.Geometry();
        for (const RptPageColumn& c : run.layout.columns)
            page.rights.push_back(c.right);
        page.rowsPerPage = run.layout.rowsPerPage;
        page.band = run.layout.bandHeight;
        run.DrawPage(page.c, 1);
        return true;
    };
    bool (*entries[])(TProjInfo&, const std::string&, const std::string&, int,
                      const PriceListOptions&) = {RunRptA01, RunRptA02, RunRptA03, RunRptA04};
    EXPECT_TRUE(entries[code[5] - '1'](p.project, p.WorkDir(), "G", kRptBuild, o)) << code;
    return page;
}

// Every delivered layout of the price lists, equipment-cost reports and
// periphery lists prints columns that fit the page: their widths sum to
// at most 100 %.
TEST(PriceListPages, DeliveredColumnsFitThePage) {
    ScriptedMessages msgs;
    using LayoutOf = std::string (*)(std::string_view);
    const std::pair<LayoutOf, std::vector<const char*>> sets[] = {
        {PriceListLayout, {"RPTA01", "RPTA02", "RPTA03", "RPTA04", "RPTA05", "RPTA06"}},
        {EquipReportLayout, {"RPTE01", "RPTE02", "RPTE03", "RPTE04", "RPTE05", "RPTE06"}},
        {PeripheryLayout, {"RPTA07", "RPTS01", "RPTS02", "RPTQ99", "RPTB09", "RPTB11"}},
    };
    for (const auto& [layoutOf, codes] : sets)
        for (const char* code : codes) {
            SCOPED_TRACE(code);
            RptPageLayout layout;
            const std::string memo = layoutOf(code);
            ASSERT_FALSE(memo.empty());
            ASSERT_TRUE(ReadRptLayout(memo, layout));
            int sum = 0;
            for (const RptPageColumn& c : layout.columns)
                sum += c.widthPercent;
            EXPECT_LE(sum, 100);
        }
}

TEST(PriceListPages, Geometry) {
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::pair<std::string, std::string>> keys;
        int x0, y0, w0, rows, band, h, th, w;
        std::vector<int> rights;
    };
    const Case cases[] = {
        // The worked example: PAGESPACE 8,0,4,4 and 36 rows in portrait.
        {"portrait",
         "RPTA01",
         {},
         80,
         160,
         1943,
         36,
         80,
         75,
         2705,
         1943,
         {352, 935, 1285, 1440, 1732, 2023}},
        // Two lines per item: 36 rows become 35, 17 whole items.
        {"two lines",
         "RPTA04",
         {},
         80,
         160,
         1943,
         35,
         80,
         78,
         2732,
         1943,
         {313, 779, 1090, 1207, 1401, 1596, 1809, 2023}},
        // Landscape with its 120 band; the sum 50 % of 2813 rounds to even.
        {"landscape",
         "RPTA01",
         {{kOptionSet, "0|1|2|1|5|3|1|"},
          {"F3", "3|3|1|1|6|100|S|F_SIZE|규격|규격|규격|0|N|L||40|0|1|"}},
         80,
         160,
         2813,
         24,
         80,
         77,
         1851,
         2475,
         {474, 1318, 1486, 1712, 2133, 2555}},
        {"material list", "RPTA03", {}, 80, 160, 2813, 24, 120, 75, 1845, 2813, {}},
        // Rows that come to 0 are painted as 100.
        {"no rows", "RPTA01", {{kLine, "0|23|0|"}}, 80, 160, 1943, 100, 80, 27, 2753, 1943, {}},
        {"margins",
         "RPTA02",
         {{kPageSpace, "10|5|2|6|"}},
         40,
         200,
         1943,
         36,
         80,
         71,
         2565,
         1943,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page p = Build(c.code, c.keys);
        EXPECT_EQ(p.g.left, c.x0);
        EXPECT_EQ(p.g.top, c.y0);
        EXPECT_EQ(p.g.baseWidth, c.w0);
        EXPECT_EQ(p.rowsPerPage, c.rows);
        EXPECT_EQ(p.band, c.band);
        EXPECT_EQ(p.g.rowHeight, c.h);
        EXPECT_EQ(p.g.tableHeight, c.th);
        EXPECT_EQ(p.g.tableWidth, c.w);
        if (!c.rights.empty()) EXPECT_EQ(p.rights, c.rights);
        const Op& outline = p.c.ops.front();
        EXPECT_EQ(outline.kind, Kind::Rectangle);
        EXPECT_EQ(outline.penWidth, 2);
        EXPECT_EQ(outline.rect, (RptRect{c.x0, c.y0, c.x0 + c.w, c.y0 + c.th}));
    }
}

TEST(PriceListPages, RulesByOutline) {
    struct Case {
        std::string code, outline;
        int fullRules, dotted, vertical;
    };
    const Case cases[] = {
        {"RPTA01", "0", 35, 0, 5},
        {"RPTA01", "1", 1, 0, 5},
        {"RPTA01", "2", 1, 0, 0},
        {"RPTA01", "3", 0, 0, 0},
        // Two lines per item whatever OUTLINE holds: item ends solid, the
        // four price columns dotted inside an item.
        {"RPTA04", "2", 17, 17 * 4, 0},
        {"RPTA04", "0", 17, 17 * 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.outline);
        const Page p = Build(c.code, {{kOutline, c.outline}});
        EXPECT_EQ(p.FullRules(), c.fullRules);
        EXPECT_EQ(p.Lines(true, true), c.dotted);
        EXPECT_EQ(p.Lines(false, false), c.vertical);
    }
    // The price-book pairs: a rule between price and page from the middle
    // of the band, and one under the book's name.
    const Page m = Build("RPTA03", {});
    const int half = m.g.top + 60;
    int under = 0;
    for (const Op& op : m.c.ops)
        if (op.kind == Kind::Line && op.rect.top == half && op.rect.bottom == half) ++under;
    EXPECT_EQ(under, 3);
    EXPECT_TRUE(m.c.FindText("물  가  지  1"));
    const Op* price = m.c.FindText("가   격");
    ASSERT_TRUE(price);
    EXPECT_EQ(price->rect.top, half);
}

TEST(PriceListPages, LabelsAndTheirTrailingBlank) {
    // title 3, comment 13, page number 6, company 16
    const Page p = Build("RPTA01", {{kOptionSet, "0|0|3|13|6|16|1|"}, {kComName, "대한건설"}});
    const std::vector<std::string> texts = p.c.Texts();
    EXPECT_EQ(texts[0], "노 임 단 가 표 ");
    EXPECT_EQ(texts[1], "노임단가");
    EXPECT_EQ(texts[2], "- 1 - ");
    EXPECT_EQ(texts[3], "대한건설");
    const Op* title = p.c.FindText("노 임 단 가 표");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect, (RptRect{80, 100, 2023, 160}));
    EXPECT_EQ(title->align, RptAlign::Right);
    EXPECT_EQ(title->font.height, 48);
    const Op* page = p.c.FindText("- 1 -");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rect, (RptRect{80, 160 + 2705, 2023, 160 + 2705 + 60}));
    EXPECT_EQ(page->font.height, 30);
    EXPECT_EQ(page->font.width, 15);
}

TEST(PriceListPages, HeadingsCellsAndAlignment) {
    // "단가" over 291 units at 15 a character: 19 div 4 - 1 = 3 blanks.
    const Page spread = Build("RPTA02", {});
    EXPECT_TRUE(spread.c.FindText("단   가"));
    EXPECT_TRUE(spread.c.FindText("코  드"));
    // A heading font whose width comes to 0 leaves titles as they are.
    const Page narrow = Build("RPTA02", {{kFont, "굴림체|10|1|0|129|"}});
    EXPECT_TRUE(narrow.c.FindText("단가"));
    // An alignment that is none of L, C, R paints left; "R" ends one blank
    // before the rule.
    const Page cells =
        Build("RPTA02", {{"F3", "3|3|1|1|20|100|S|F_SIZE|규격|규격|규격|0|N|X||40|0|1|"}}, 1);
    const Op* size = cells.c.FindText("규격1");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->align, RptAlign::Left);
    EXPECT_EQ(size->rect.left, cells.rights[1] + 8);
    const Op* price = cells.c.FindText("1,000");
    ASSERT_TRUE(price);
    EXPECT_EQ(price->text, "1,000 ");
    EXPECT_EQ(price->align, RptAlign::Right);
    EXPECT_EQ(price->rect.right, cells.rights[4]);
}

} // namespace

namespace {

class Printer : public RptPrinter {
public:
    bool usable = true;
    int ended = 0;
    std::vector<RecordingCanvas> pages;
    bool Setup(int, char orientation) override {
        this->orientation = orientation;
        return usable;
    }
    bool BeginJob() override { return true; }
    void EndJob() override { ++ended; }
    RptCanvas* BeginPage() override { return &pages.emplace_back(); }
    void EndPage() override {}
    char orientation = 0;
};

TEST(PriceListPages, PrintedRangeWithItsStartNumber) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
    vyntest::AddRows(p.Table(TblLCode),
                     {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA1"},
                     vyntest::NumberedRows("L", 175, "직종"));
    Printer printer, none;
    none.usable = false;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        EXPECT_EQ(PrintRptPages(run, printer, {3, 5, 7, 1}), 3);
        EXPECT_EQ(PrintRptPages(run, none, {1, 1, 1, 1}), -1);
        return true;
    };
    ASSERT_TRUE(RunRptA01(p.project, p.WorkDir(), "PRN", kRptBuild, o));
    ASSERT_EQ(printer.pages.size(), 3u);
    EXPECT_EQ(printer.ended, 1);
    EXPECT_EQ(printer.orientation, 'P');
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(printer.pages[i].FindText("- " + std::to_string(7 + i) + " -"));
        char first[8];
        std::snprintf(first, sizeof first, "L%04d", 71 + 35 * i); // each page's first line
        EXPECT_TRUE(printer.pages[i].FindText(first)) << first;
    }
    EXPECT_TRUE(none.pages.empty());
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text,
              "보고서는 프린터Driver가 설정되어 있어야만 사용할 수 있습니다.\r"
              "프린터 Driver를 설치 후, 프로그램을 재시작해주십시요.");
}

} // namespace
