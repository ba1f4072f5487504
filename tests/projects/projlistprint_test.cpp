// The manager's prints on a recording canvas: the list's pages, rules and
// columns, an empty category, and the register sheet with every memo line.

#include "projects/projlistprint.h"

#include <algorithm>

#include "core/openproject_reg.h"
#include "projects/projtree.h"
#include "projects_fixture.h"

namespace vyntest {
namespace {

using Op = vyn::rpt::RecordingCanvas::Op;
using Kind = vyn::rpt::RecordingCanvas::Kind;

// Draws single pages of a print on a recording canvas and counts what was drawn, so the tests
// check the layout by its lines and texts without a printer.
class ProjListPrintTest : public ProjectsTest {
public:
    // Pages are numbered from 1. Each call draws on a new canvas, so the counts of one page never
    // include another.
    vyn::rpt::RecordingCanvas Page(const vyn::ProjectPrint& p, int page) {
        vyn::rpt::RecordingCanvas c;
        p.draw(c, page);
        return c;
    }
    // The dotted flag must match, so false counts the solid lines alone and not all lines.
    static int Count(const vyn::rpt::RecordingCanvas& c, bool dotted) {
        return int(std::count_if(c.ops.begin(), c.ops.end(), [&](const Op& o) {
            return o.kind == Kind::Line && o.dotted == dotted;
        }));
    }
    // The whole text must be equal: a search for "P2" does not count "P25".
    static int Texts(const vyn::rpt::RecordingCanvas& c, const std::string& text) {
        return int(std::count_if(c.ops.begin(), c.ops.end(), [&](const Op& o) {
            return o.kind == Kind::Text && o.text == text;
        }));
    }
};

TEST_F(ProjListPrintTest, ListPagesOfTwentyFiveWithDottedRulesEveryFive) {
    // 26 projects are one more than a page holds, which forces a second page with a single row.
    // The two-digit codes P01 to P26 sort as text in the same order as their numbers.
    for (int i = 1; i <= 26; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "P%02d", i);
        Register(code, ".\\DATA\\" + std::string(code), "공사 " + std::to_string(i));
        AddTreeRow("소분류", i * 10, code);
    }
    // The code is padded with blanks to twelve characters for the seek. The RegPut calls then
    // change the row it found, and RegPost writes them.
    vyn::SeekProjectRegister("P01         ");
    vyn::RegPutInt("F_NOREC", 12345);
    vyn::RegPutText("F_LASTD", "20261213");
    vyn::RegPutText("F_TOTADJ", "Y");
    ASSERT_TRUE(vyn::RegPost());
    vyn::TProjectTree tree(vyn::SysTreeTable);
    tree.Rebuild();
    const int minor = tree.FindByName("소분류", vyn::LevelMinor);
    const int major = tree.FindByName("대분류", vyn::LevelMajor);
    ASSERT_GE(minor, 0);
    // The major category has no projects added to it directly, so its codes are those of the minor
    // one below it. Node 0 covers the whole tree.
    EXPECT_EQ(vyn::ProjectCodesOfNode(tree, major), vyn::ProjectCodesOfNode(tree, minor));
    EXPECT_EQ(vyn::ProjectCodesOfNode(tree, 0).size(), 26u);
    EXPECT_EQ(vyn::ProjectListTitle(tree, minor), "PROJECT LIST (소분류)");
    EXPECT_EQ(vyn::ProjectListTitle(tree, 0), "PROJECT LIST (전 체)");

    const auto lines = vyn::ReadProjListLines(vyn::ProjectCodesOfNode(tree, minor));
    ASSERT_EQ(lines.size(), 26u);
    // Only P01 was given values: 12345 prints as "12,345 " with a trailing blank and 20261213 as
    // 2026.12.13. P02 has no record count and shows an empty cell, not a zero. The remark appears
    // because Register made no folder for the project.
    EXPECT_EQ(lines[0].basis, "M0/L0/E0 (Y)");
    EXPECT_EQ(lines[0].norec, "12,345 ");
    EXPECT_EQ(lines[0].lastd, "2026.12.13");
    EXPECT_EQ(lines[0].remark, "장소없슴");
    EXPECT_EQ(lines[1].norec, "");

    const vyn::ProjectPrint p = vyn::ProjectListPrint("PROJECT LIST (소분류)", lines);
    EXPECT_TRUE(p.landscape);
    ASSERT_EQ(p.pages, 2);
    const auto one = Page(p, 1), two = Page(p, 2);
    // Rules follow rows 5, 10, 15, 20 and 25, which makes five. The second page has one row and
    // never reaches a fifth.
    EXPECT_EQ(Count(one, true), 5);
    EXPECT_EQ(Count(one, false), 2); // under the title and under the headers
    EXPECT_EQ(Texts(one, "P25"), 1);
    EXPECT_EQ(Texts(one, "P26"), 0);
    EXPECT_EQ(Texts(one, "프 로 젝 트 공 사 명"), 1);
    EXPECT_EQ(Count(two, true), 0);
    EXPECT_EQ(Count(two, false), 3); // the headers' two and the closing rule
    EXPECT_EQ(Texts(two, "P26"), 1);
    EXPECT_EQ(Texts(two, "PROJECT LIST (소분류)"), 1);
    // Every cell stays on the landscape sheet.
    for (const Op& o : one.ops) {
        EXPECT_LE(o.rect.right, 2970);
        EXPECT_LE(o.rect.bottom, 2100);
    }

    // A category without projects: only the closing rule.
    const auto empty = Page(vyn::ProjectListPrint("PROJECT LIST (토목)", {}), 1);
    // A single operation means that neither the title nor the headers are drawn for an empty list.
    ASSERT_EQ(empty.ops.size(), 1u);
    EXPECT_EQ(empty.ops[0].kind, Kind::Line);
}

TEST_F(ProjListPrintTest, SheetPrintsEveryMemoLine) {
    Register("P1", ".\\DATA\\P1", "도로공사");
    vyn::SeekProjectRegister("P1          ");
    std::string memo;
    for (int i = 1; i <= 12; ++i)
        memo += "메모 " + std::to_string(i) + "\r\n";
    // Each value set here has its line below: class 1, the month 202612 and the comparison 2 for
    // materials. The labour database is left unset to get the "not selected" text.
    vyn::RegPutMemo("F_MEMO", memo);
    vyn::RegPutInt("F_CLASS", 1);
    vyn::RegPutText("F_MADB1", "202612");
    vyn::RegPutInt("F_MADBDB", 2);
    ASSERT_TRUE(vyn::RegPost());

    const vyn::ProjectPrint p = vyn::ProjectSheetPrint("P1");
    EXPECT_FALSE(p.landscape);
    ASSERT_EQ(p.pages, 1);
    const auto page = Page(p, 1);
    const auto texts = page.Texts();
    EXPECT_EQ(texts.front(), "◎ 프로젝트명 : 도로공사");
    EXPECT_EQ(Texts(page, "◎ 프로젝트종류 : 조달청 설계서 납품용"), 1);
    EXPECT_EQ(Texts(page, "◎ 적용 DB (자재) : 202612월DB , 지역대비"), 1);
    EXPECT_EQ(Texts(page, "           (노임) : 선택되어있지 않음"), 1);
    EXPECT_EQ(Texts(page, "            (금액): 소수이하 0자리 절사,합계단가조정안함"), 1);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(Texts(page, "메모 " + std::to_string(i)), 1) << i;
    EXPECT_EQ(Count(page, false), 4 + 2); // four rules and the memo's two sides

    // A long memo goes on on a second page.
    for (int i = 13; i <= 40; ++i)
        memo += "메모 " + std::to_string(i) + "\r\n";
    // The row is sought again before it is changed, since the RegPut calls take no project code.
    vyn::SeekProjectRegister("P1          ");
    vyn::RegPutMemo("F_MEMO", memo);
    ASSERT_TRUE(vyn::RegPost());
    const vyn::ProjectPrint longer = vyn::ProjectSheetPrint("P1");
    ASSERT_EQ(longer.pages, 2);
    // The hits are summed over both pages, so the check does not depend on where the page break
    // falls. A lost or doubled line moves the sum away from 40.
    int found = 0;
    for (int pg = 1; pg <= 2; ++pg)
        for (int i = 1; i <= 40; ++i)
            found += Texts(Page(longer, pg), "메모 " + std::to_string(i));
    EXPECT_EQ(found, 40);
    for (const Op& o : Page(longer, 1).ops)
        EXPECT_LE(o.rect.bottom, 2970);

    // Not registered: the top rule alone.
    const auto none = Page(vyn::ProjectSheetPrint("XX"), 1);
    ASSERT_EQ(none.ops.size(), 1u);
    EXPECT_EQ(none.ops[0].kind, Kind::Line);
}

} // namespace
} // namespace vyntest
