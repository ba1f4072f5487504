// The engine's line-table pages on the recording canvas: a hand-made line
// table (one record a printed line) with rule kinds, parenthesis marks,
// total and heading rows, a hidden number column and a second-line code.

#include <gtest/gtest.h>

#include "core/catalog.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

using Op = RecordingCanvas::Op;
using Kind = RecordingCanvas::Kind;

// Text | material, labour (group "금액") | quantity | total (not printed) | remark.
std::string LineMemo(const std::string& optionSet, const std::string& line = "35|23|1|") {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB04");
    SetRptInfoValue(m, kFieldCount, "6|0|6|");
    SetRptInfoValue(m, "F1", "1|1|1|1|40|100|S|F_MEMO|||산출근거|0|N|L||100|0|1|");
    SetRptInfoValue(m, "F2", "2|2|2|1|12|100|D|F_MA||금액|재료비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F3", "3|2|2|1|12|100|D|F_LA||금액|노무비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|12|100|D|F_QQTY|||수량|0|N|R||19|6|1|");
    SetRptInfoValue(m, "F5", "5|5|1|1|12|100|D|F_TOT|||합계|0|G|R||19|6|0|");
    SetRptInfoValue(m, "F6", "6|6|1|1|12|100|S|F_BIGO|||비고|0|N|R||12|0|1|");
    SetRptInfoValue(m, kOptionSet, optionSet);
    SetRptInfoValue(m, kLine, line);
    SetRptInfoValue(m, kComName, "(주)브이와이엔");
    SetRptInfoValue(m, kTitle, "산 출 근 거");
    SetRptInfoValue(m, kMokDec, "0");
    return m;
}

class LinePages : public ::testing::Test {
protected:
    // memo, MA, LA, QQTY, TOT, BIGO, LINE, ESC on page 1.
    void Write(const std::string& memo) {
        const std::vector<FieldDef> fields = {{"F_MEMO", 'C', 100, 0}, {"F_MA", 'N', 19, 6},
                                              {"F_LA", 'N', 19, 6},    {"F_QQTY", 'N', 19, 6},
                                              {"F_TOT", 'N', 19, 6},   {"F_BIGO", 'C', 12, 0},
                                              {"F_LINE", 'C', 1, 0},   {"F_PAGE", 'N', 5, 0},
                                              {"F_ESC", 'N', 1, 0},    {"F_INIT", 'M', 10, 0}};
        const std::string path = (dir.path() / "P_RPTB04_T.DBF").string();
        std::filesystem::remove(path);
        std::filesystem::remove(dir.path() / "P_RPTB04_T.FPT");
        ASSERT_TRUE(TVynTable::CreateTableFile(path, FoxDriver, fields));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTB04_T.DBF", "CDX"));
        struct Row {
            const char* memo;
            double ma, la, qty, tot;
            const char *bigo, *line;
            int esc;
        } rows[] = {
            {"산근 #   1  콘크리트", 1234.567, 0, 2.5, 9, "#.1", "0", 0},
            {"A = 1,200", 1200, 0, 3, 1200, "M0001", "1", 1},
            {"B", 0, 0, 0, 0, "", "2", 1},
            {"   전체 합계 ", 5.55, 0, 0, 5.55, "", "3", 0},
            {"x\x01"
             "CODE(A0001)",
             7.25, 0, 0, 0, "", "", 0},
        };
        xbase::Table& d = t.Data();
        for (const Row& r : rows) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_MEMO", r.memo), xbase::Status::Ok);
            ASSERT_EQ(d.PutDouble("F_MA", r.ma), xbase::Status::Ok);
            ASSERT_EQ(d.PutDouble("F_LA", r.la), xbase::Status::Ok);
            ASSERT_EQ(d.PutDouble("F_QQTY", r.qty), xbase::Status::Ok);
            ASSERT_EQ(d.PutDouble("F_TOT", r.tot), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_BIGO", r.bigo), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_LINE", r.line), xbase::Status::Ok);
            ASSERT_EQ(d.PutInteger("F_PAGE", 1), xbase::Status::Ok);
            ASSERT_EQ(d.PutInteger("F_ESC", r.esc), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
        ASSERT_TRUE(StoreRptLayout(t, memo));
    }
    RecordingCanvas Page(const std::string& memo, bool plain = false) {
        Write(memo);
        run.layout = {};
        run.layout.options.lineTable = true;
        EXPECT_TRUE(run.OpenPages(dir.str(), "P_RPTB04_T"));
        EXPECT_TRUE(UseLineTablePages(run.layout, plain));
        run.Relayout();
        RecordingCanvas c;
        run.DrawPage(c, 1);
        run.ClosePages();
        return c;
    }
    static int Count(const RecordingCanvas& c, bool (*pred)(const Op&)) {
        int n = 0;
        for (const Op& op : c.ops)
            if (pred(op)) ++n;
        return n;
    }
    vyntest::TempDir dir;
    TRptRun run;
};

TEST_F(LinePages, FramedPageCellsAndRules) {
    const RecordingCanvas c = Page(LineMemo("0|0|2|1|5|3|1|"));
    const RptPageGeometry& g = run.Geometry();
    // R 36, h = (2970 - 160 - 0 - 2 x 80) / 36.
    EXPECT_EQ(run.layout.rowsPerPage, 36);
    EXPECT_EQ(g.rowHeight, 73);
    ASSERT_EQ(c.ops[0].kind, Kind::Text); // labels first, then the outline
    EXPECT_EQ(Count(c, [](const Op& o) { return o.kind == Kind::Rectangle && o.penWidth == 2; }),
              1);
    ASSERT_TRUE(c.FindText("(주)브이와이엔"));
    ASSERT_TRUE(c.FindText("- 1 -"));
    // The group title over material and labour, members below.
    const Op* group = c.FindText("금      액");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->rect.bottom, 160 + 40);
    ASSERT_TRUE(c.FindText("재 료 비"));
    // Heading and total rows in list decimals (0); others by number kind
    // (amount 1); parentheses only around printed amounts; quantities plain.
    ASSERT_TRUE(c.FindText("1,234"));
    ASSERT_TRUE(c.FindText("(1,200.0)"));
    EXPECT_FALSE(c.FindText("()"));
    ASSERT_TRUE(c.FindText("3"));
    EXPECT_FALSE(c.FindText("(3)"));
    ASSERT_TRUE(c.FindText("2.5"));
    ASSERT_TRUE(c.FindText("5"));
    EXPECT_FALSE(c.FindText("9")); // F_TOT is not printed
    // The second-line code: its parenthesised part, right-aligned.
    const Op* code = c.FindText("(A0001)");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->align, RptAlign::Right);
    const Op* remark = c.FindText("M0001");
    ASSERT_TRUE(remark);
    EXPECT_EQ(remark->align, RptAlign::Right);
    // Rules under the four number columns (the hidden one too): row 2 one
    // dotted, row 3 two dotted 6 apart, row 4 one solid of width 3.
    auto at = [&](int y, bool dotted, int width) {
        int n = 0;
        for (const Op& o : c.ops)
            if (o.kind == Kind::Line && o.rect.top == y && o.rect.bottom == y &&
                o.dotted == dotted && o.penWidth == width)
                ++n;
        return n;
    };
    const int top = g.top + run.layout.bandHeight;
    EXPECT_EQ(at(top + 2 * g.rowHeight, true, 1), 4);
    EXPECT_EQ(at(top + 3 * g.rowHeight, true, 1), 4);
    EXPECT_EQ(at(top + 3 * g.rowHeight + 6, true, 1), 4);
    EXPECT_EQ(at(top + 4 * g.rowHeight, false, 3), 4);
    const Op* dotted = nullptr;
    for (const Op& o : c.ops)
        if (o.kind == Kind::Line && o.dotted && !dotted) dotted = &o;
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->rect.left, run.layout.columns[0].right + 10);
    EXPECT_EQ(dotted->rect.right, run.layout.columns[1].right - 8);
    // No rule between rows besides those: one solid rule under the band.
    EXPECT_EQ(at(top + g.rowHeight, false, 1), 0);
    EXPECT_EQ(at(top, false, 1), 1);
}

TEST_F(LinePages, WholeNumbersPlainPagesAndRowCounts) {
    // OPTIONSET beginning with "1": no decimals anywhere.
    RecordingCanvas c = Page(LineMemo("1|0|2|1|5|3|1|"));
    ASSERT_TRUE(c.FindText("(1,200)"));
    ASSERT_TRUE(c.FindText("7"));
    // The plain page: no outline, titles, rules, company or parentheses.
    c = Page(LineMemo("0|0|2|1|5|3|1|"), true);
    EXPECT_EQ(run.layout.bandHeight, 120);
    EXPECT_EQ(Count(c, [](const Op& o) { return o.kind != Kind::Text; }), 0);
    EXPECT_FALSE(c.FindText("(주)브이와이엔"));
    EXPECT_FALSE(c.FindText("재 료 비"));
    ASSERT_TRUE(c.FindText("1,200.0"));
    ASSERT_TRUE(c.FindText("산 출 근 거"));
    // Landscape 35|23|1|: 24 rows, not rounded.
    Page(LineMemo("0|1|2|1|5|3|1|"));
    EXPECT_EQ(run.layout.rowsPerPage, 24);
    EXPECT_EQ(run.layout.orientation, 'L');
    // Fewer than 4 rows cannot be paged: refused with the layout message.
    ScriptedMessages msgs;
    RptPageLayout small;
    ASSERT_TRUE(ReadRptLayout(LineMemo("0|0|", "2|23|1|"), small));
    EXPECT_FALSE(UseLineTablePages(small, false));
    ASSERT_EQ(msgs.texts().size(), 1u);
    EXPECT_EQ(msgs.texts()[0], kLayoutErrorText);
    EXPECT_EQ(TextInParens("x(A1)y)"), "(A1)");
    EXPECT_EQ(TextInParens("x(A1"), "");
}

} // namespace
