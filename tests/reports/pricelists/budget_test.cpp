// The construction budget statements built through a fake budget window:
// the line texts, the two columns and the title block, pages past the
// first, the statement kept as built, and the failures that leave nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptfiles.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/budgetport.h"
#include "reports/pricelists/budgetstatements.h"
#include "reports/pricelists/periphfixture.h"
#include "reports/pricelists/periphlayouts.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using Op = RecordingCanvas::Op;

namespace {

// Runs the budget statements end to end without a real window or viewer. The constructor writes
// both layouts to the catalogue, points the report port at the fake window and puts a counting
// hook in place of the preview. A test then sets the window's lines, builds a report and repaints
// the saved table with Page() to check text and position.
class BudgetStatements : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    vyntest::FakeBudgetWindow window;
    PriceListOptions options;
    int previews = 0;
    int shownPages = 0;

    BudgetStatements() {
        // The page total is taken while the run is still open. The count is raised before the
        // comparison, so the hook returns true.
        options.preview = [this](TRptRun& run) {
            shownPages = run.TotalPages();
            return ++previews > 0;
        };
        p.WriteCatalogue(
            {{"RPTB09", PeripheryLayout("RPTB09")}, {"RPTB11", PeripheryLayout("RPTB11")}});
        SetBudgetReportPort(window.Port());
    }
    // The port is set globally and leads to the window member, so it is cleared before that member
    // is destroyed.
    ~BudgetStatements() override { SetBudgetReportPort({}); }

    std::vector<std::string> ReportFiles() const { return vyntest::FilesIn(p.ReportDir()); }
    void Lines(int n) {
        window.lines.clear();
        for (int i = 1; i <= n; ++i)
            window.lines.push_back({"항목" + std::to_string(i), 1000.0 * i, ""});
    }
    // Page `page` of the saved statement, painted.
    RecordingCanvas Page(const std::string& table, int page, int* pages = nullptr) {
        TRptRun run;
        // A fatal ASSERT cannot be used in a function that returns a value, hence EXPECT here.
        EXPECT_TRUE(run.OpenPages(p.ReportDir(), table));
        UseBudgetPages(run);
        if (pages) *pages = run.TotalPages();
        RecordingCanvas c;
        run.DrawPage(c, page);
        return c;
    }
    // Compares with the padding trimmed on both sides and returns the first match in drawing
    // order, or null. The pointer leads into c.ops and is valid only as long as that canvas.
    static const Op* Starting(const RecordingCanvas& c, const std::string& begin) {
        for (const Op& op : c.ops)
            if (op.kind == RecordingCanvas::Kind::Text && Trim(op.text).rfind(Trim(begin), 0) == 0)
                return &op;
        return nullptr;
    }
};

// The name is right-aligned in 20 bytes, two for each Korean letter, and the won sign follows. The
// amount fills the next 20 columns and stays blank for zero. Name and sign share 22 bytes, so a
// name of 22 bytes pushes the sign out.
TEST(BudgetLines, TextsOfALine) {
    const std::string remark = "비고";
    struct Case {
        const char* name;
        std::string item;
        double cost;
        std::string note;
        const std::string* remark;
        std::string text;
    };
    const std::string twenty = "가나다라마바사아자차"; // 20 bytes
    const Case cases[] = {
        {"plain", "직접공사비", 1234567.5, "", nullptr,
         std::string(10, ' ') + "직접공사비￦         1,234,567.5 "},
        {"zero amount", "예비비", 0, "", nullptr,
         std::string(14, ' ') + "예비비￦" + std::string(21, ' ')},
        {"20 bytes keep the won sign", twenty, 10, "", nullptr, twenty + "￦                  10 "},
        {"longer names are cut with it", twenty + "카", 10, "", nullptr,
         twenty + "카                  10 "},
        {"rate and remark", "계", 5, " (87.50%)", &remark,
         std::string(18, ' ') + "계￦                   5 (87.50%)  비고 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BudgetLineText(c.item, c.cost, c.note, c.remark), c.text) << c.name;
    // At least two decimals are printed and a third is kept when needed; 100 and 0 give no note.
    EXPECT_EQ(BudgetRateNote(87.5), " (87.50%)");
    EXPECT_EQ(BudgetRateNote(87.125), " (87.125%)");
    EXPECT_EQ(BudgetRateNote(100), "");
    EXPECT_EQ(BudgetRateNote(0), "");
}

// A page is filled before the next begins: 130 lines leave 72 after the first 58, then 4 after the
// next 68. No lines still make one page with a count of 0.
TEST(BudgetLines, PagesOfAStatement) {
    struct Case {
        int lines, rows;
        std::vector<int> counts;
    };
    // 36 rows: page 1 holds 2 x 29 lines, a following page 2 x 34.
    for (const Case& c : {Case{7, 36, {7}}, Case{58, 36, {58}}, Case{59, 36, {58, 1}},
                          Case{130, 36, {58, 68, 4}}, Case{0, 36, {0}}}) {
        std::vector<int> counts;
        for (const BudgetPageLines& p : BudgetPages(c.lines, c.rows))
            counts.push_back(p.count);
        EXPECT_EQ(counts, c.counts) << c.lines;
    }
}

TEST_F(BudgetStatements, SevenLinesInTwoColumnsUnderTheTitleBlock) {
    Lines(7);
    ASSERT_TRUE(RunRptB09(p.project, p.WorkDir(), "T", kRptBuild, options));
    EXPECT_EQ(window.lastCode, "RPTB09");
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(shownPages, 1);
    const RecordingCanvas c = Page("P_RPTB09_T", 1);
    // Page() returns only the canvas, so the table is opened again to get the geometry that the
    // expected positions are worked out from.
    TRptRun run;
    ASSERT_TRUE(run.OpenPages(p.ReportDir(), "P_RPTB09_T"));
    UseBudgetPages(run);
    const RptPageGeometry& g = run.Geometry();
    const int R = g.rowHeight, W = g.baseWidth;
    // Integer division: 2730 / 36 gives 75.
    EXPECT_EQ(R, (2970 - 160 - 80) / 36);
    // The won sign ends the name in the search, so 항목5 could not match 항목50.
    const Op* first = Starting(c, "항목1￦");
    const Op* fourth = Starting(c, "항목4￦");
    const Op* fifth = Starting(c, "항목5￦");
    const Op* seventh = Starting(c, "항목7￦");
    ASSERT_TRUE(first && fourth && fifth && seventh);
    // Seven lines split four and three. The left column fills rows 7 to 10, and the right one
    // starts again at row 7, half the width further on.
    EXPECT_EQ(first->rect.top, g.top + 7 * R);
    EXPECT_EQ(fourth->rect.top, g.top + 10 * R);
    EXPECT_EQ(fifth->rect.top, g.top + 7 * R);
    EXPECT_EQ(seventh->rect.top, g.top + 9 * R);
    EXPECT_EQ(first->rect.left, g.left + W / 20);
    EXPECT_EQ(fifth->rect.left, g.left + W / 20 + W / 2);
    // The rate after the third line of the left column only.
    EXPECT_NE(Starting(c, "항목3￦")->text.find("(87.50%)"), std::string::npos);
    EXPECT_EQ(Starting(c, "항목6￦")->text.find("%"), std::string::npos);
    // The title block.
    const Op* title = c.FindText("공   사   비   예   산   서");
    ASSERT_TRUE(title);
    // The title takes the middle third of the top row.
    EXPECT_EQ(title->rect, (RptRect{g.left + W / 3, g.top, g.left + W - W / 3, g.top + R}));
    EXPECT_TRUE(c.FindText("2026.12.13"));
    const Op* name = Starting(c, "공     사     명 : OO지구 정비공사");
    ASSERT_TRUE(name);
    // Starting() ignores leading blanks, so the indent is checked separately.
    EXPECT_EQ(name->text.substr(0, 2), "  ");
    EXPECT_EQ(name->rect.top, g.top + 3 * R);
    EXPECT_TRUE(c.FindText("작 성 자 : 홍길동"));
    EXPECT_TRUE(c.FindText(std::string(21, ' ') + "(1공구)"));
    EXPECT_TRUE(c.FindText("검 토 자2: 이검토"));
}

// The rate is attached to the third line, so a shorter statement has no place for it.
TEST_F(BudgetStatements, TwoLinesNeverShowTheRate) {
    Lines(2);
    ASSERT_TRUE(RunRptB09(p.project, p.WorkDir(), "T", kRptBuild, options));
    for (const std::string& t : Page("P_RPTB09_T", 1).Texts())
        EXPECT_EQ(t.find("%)"), std::string::npos) << t;
}

TEST_F(BudgetStatements, ALongStatementGoesOnOnFollowingPages) {
    // 58 lines fill page 1 and items 59 to 70 go on to page 2, which repeats the column heading
    // but not the title block.
    Lines(70);
    ASSERT_TRUE(RunRptB09(p.project, p.WorkDir(), "LONG", kRptBuild, options));
    EXPECT_EQ(shownPages, 2);
    int pages = 0;
    const RecordingCanvas second = Page("P_RPTB09_LONG", 2, &pages);
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(Starting(second, "항목59￦"));
    EXPECT_TRUE(Starting(second, "항목70￦"));
    EXPECT_FALSE(Starting(second, "항목58￦"));
    EXPECT_FALSE(Starting(second, "공     사     명"));
    EXPECT_TRUE(Starting(second, "품       명"));
    // Every line stays on the sheet.
    const int bottom = 2970;
    // Looping over the ops member keeps the temporary canvas alive for the whole loop.
    for (int page = 1; page <= 2; ++page)
        for (const Op& op : Page("P_RPTB09_LONG", page).ops)
            EXPECT_LE(op.rect.bottom, bottom);
    EXPECT_TRUE(Starting(Page("P_RPTB09_LONG", 1), "항목58￦"));
}

TEST_F(BudgetStatements, ASavedStatementKeepsItsHeader) {
    Lines(5);
    ASSERT_TRUE(RunRptB11(p.project, p.WorkDir(), "OLD", kRptBuild, options));
    EXPECT_EQ(window.lastCode, "RPTB11");
    // The window changes after the build. A rate of 100 prints no note, so finding 87.50% below
    // shows that the saved value was used.
    window.title1 = "바뀐 공사";
    window.rate = "100";
    // Viewing takes the full table name, while building took only the suffix.
    ASSERT_TRUE(RunRptB11(p.project, p.WorkDir(), "P_RPTB11_OLD", kRptView, options));
    const RecordingCanvas c = Page("P_RPTB11_OLD", 1);
    EXPECT_TRUE(Starting(c, "공     사     명 : OO지구 정비공사"));
    EXPECT_NE(Starting(c, "항목3￦")->text.find("(87.50%)"), std::string::npos);
    EXPECT_EQ(previews, 2);
}

TEST_F(BudgetStatements, TheReportWindowReopensASavedStatement) {
    RegisterBudgetStatements(RegisterRptEntry, [this] { return options; });
    Lines(3);
    ASSERT_TRUE(RunRptEntry("RPTB11", p.project, p.WorkDir(), "W", kRptBuild));
    EXPECT_TRUE(ReopenRptFile(p.project, p.WorkDir(), "P_RPTB11_W.DBF"));
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(shownPages, 1);
    // The registry outlives the test and its entries capture this fixture, so they are replaced
    // with empty ones.
    for (const char* code : {"RPTB09", "RPTB11"})
        RegisterRptEntry(code, {});
}

TEST_F(BudgetStatements, FailuresLeaveNoReportTable) {
    struct Case {
        const char* name;
        bool fail;
        int lines;
    };
    // Both cases run in one fixture, so the fail flag and the lines are set anew each time.
    for (const Case& c : {Case{"the window refuses", true, 3}, Case{"empty statement", false, 0}}) {
        SCOPED_TRACE(c.name);
        window.fail = c.fail;
        Lines(c.lines);
        EXPECT_FALSE(RunRptB09(p.project, p.WorkDir(), "T", kRptBuild, options));
        EXPECT_TRUE(ReportFiles().empty());
    }
    EXPECT_EQ(previews, 0);
}

TEST_F(BudgetStatements, WithoutTheBudgetWindowItIsNotReady) {
    SetBudgetReportPort({});
    // Lines are supplied so that the missing port, not an empty statement, is what stops the run.
    Lines(3);
    EXPECT_FALSE(RunRptB09(p.project, p.WorkDir(), "T", kRptBuild, options));
    EXPECT_EQ(StatusText(StatusPanelHint), "공사비예산서: 준비 중인 기능입니다.");
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(previews, 0);
}

} // namespace
