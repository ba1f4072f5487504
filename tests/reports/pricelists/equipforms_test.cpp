// The annex and road forms of the equipment-cost details on a small
// project: their records, their pages, and the shared evaluator left as it
// was by the road form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "calc/calcvars.h"
#include "calc/evalhold.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "platform/msgbox.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipfixture.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace fs = std::filesystem;

namespace {

// The tests share one pattern: write a layout into the catalogue, run a form, then check the saved
// records or the pages the preview callback left behind.
class EquipForms : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    std::vector<RecordingCanvas> pages;
    PriceListOptions options;

    EquipForms() {
        // The callback keeps a pointer to the fixture, so options must not outlive it. Clearing
        // first matters where one test runs a form more than once: counts on the canvases would
        // otherwise include older pages.
        options.preview = [this](TRptRun& run) {
            pages.clear();
            for (int page = 1; page <= run.TotalPages(); ++page)
                run.DrawPage(pages.emplace_back(), page);
            return true;
        };
        vyntest::AddEquipment(p);
    }
    void Catalogue(const std::string& code,
                   const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        p.WriteCatalogue({{code, vyntest::EquipMemo(code, keys)}});
    }
    // JUNG.DBF with its one row and the dollar at 1200.
    void Jung() {
        // The table and the project's Dir are set to the same folder. The ASSERT checks below
        // return from this helper, not from the test, so a failed set-up is reported while the
        // test runs on.
        const std::string dir = RptProjectFolder(p.project);
        p.project.Dir = dir;
        ASSERT_TRUE(CreateJungDbf(dir));
        TVynTable jung;
        ASSERT_TRUE(jung.OpenTable(dir, "JUNG.DBF", "CDX"));
        // A row is appended only to an empty table, so a row that came with the new table is used
        // and no second one is added.
        if (jung.Data().PhysicalCount() == 0) ASSERT_EQ(jung.Data().Append(), xbase::Status::Ok);
        ASSERT_TRUE(jung.GoTop());
        ASSERT_EQ(jung.Data().PutDouble("F_US2WON", 1200), xbase::Status::Ok);
        ASSERT_EQ(jung.Data().Commit(), xbase::Status::Ok);
    }
    // Sets the memo of an item's detail line.
    void LineMemo(const std::string& code, int seq, const std::string& memo) {
        // Walks the records in physical order and compares both code and number. The table stays
        // in order 0 on the changed record afterwards.
        TVynTable& t = p.Table(TblECode1);
        t.SetOrder(0);
        for (t.GoTop(); !t.Eof(); t.Skip())
            if (Trim(t.Data().GetString("F_CODE")) == code && t.Data().GetInteger("F_SEQ") == seq) {
                ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
                ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
                return;
            }
        // Reached only if no line matches; without it a mistyped code would leave the test running
        // with an unchanged formula.
        FAIL() << code << seq;
    }
    // Counts texts equal to the given one, blanks included: " 중기명" needs its leading blank to
    // match.
    int CountText(const RecordingCanvas& c, const std::string& text) const {
        int n = 0;
        for (const auto& op : c.ops)
            if (op.kind == RecordingCanvas::Kind::Text && op.text == text) ++n;
        return n;
    }
};

// ---- annex form (RPTE04) ----

const CaseRows kAnnexRows = {
    {"M", "부표-1 덤프트럭", "20", "0", "E002", "1"},
    {"", "  가. 재 료 비", "0", "0", "", "1"},
    {"", "  나. 노 무 비", "0", "0", "", "1"},
    {"L", "     운전사", "20", "2000", "", "1"},
    {"", "  다. 경    비", "0", "0", "", "1"},
    {"S", "     계", "20", "0", "", "1"},
    {"", "", "0", "0", "", "1"},
    {"M", "부표-2 굴삭기", "605", "0", "E001", "1"},
    {"", "  가. 재 료 비", "0", "0", "", "1"},
    {"G", "     주연료", "40", "10", "", "1"},
    {"G", "     잡재료", "65", "5", "", "1"},
    {"", "  나. 노 무 비", "0", "0", "", "1"},
    {"L", "     운전사", "200", "2000", "", "1"},
    {"", "  다. 경    비", "0", "0", "", "1"},
    {"E", "     손료", "50", "100", "", "1"},
    {"E", "     잡품", "250", "250", "", "1"},
    {"S", "     계", "605", "0", "", "1"},
    {"", "", "0", "0", "", "1"},
    {"M", "부표-3 로더", "0", "0", "E003", "1"},
    {"", "  가. 재 료 비", "0", "0", "", "1"},
    {"", "  나. 노 무 비", "0", "0", "", "1"},
    {"", "  다. 경    비", "0", "0", "", "1"},
    {"S", "     계", "0", "0", "", "1"},
    {"", "", "0", "0", "", "1"},
};

// Items follow F_TFNO, not the code: E002 has number 1 and comes before E001 with 2. Within an
// item the lines are grouped as material, labour and expense, and a group's title stays even when
// the group is empty. The line without F_CODE1 is dropped: E001's material rows are 40 and 65, and
// the total 605 is 105 + 200 + 300.
TEST_F(EquipForms, AnnexItemsByNumberWithTitlesAndTotals) {
    Catalogue("RPTE04");
    ASSERT_TRUE(RunRptE04(p.project, p.WorkDir(), "A", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("P_RPTE04_A", {"F_TYPE", "F_DES", "F_TOT", "F_PRC", "F_BIGO", "F_PAGE"}),
              kAnnexRows);
    // The list table is back on its order and record.
    EXPECT_EQ(p.Table(TblECode2).IndexOrd(), 1);

    struct Case {
        const char* opt1;
        bool facility;
        const char* head;
        const char* bigo;
    };
    // The chosen number in kOpt1 sets the heading's wording, and facilityCodes swaps the code in
    // F_BIGO for the item's F_SCODE: E002 becomes S-02.
    const Case cases[] = {{"BF,HF,CD|2|", false, "No.1 호표 덤프트럭", "E002"},
                          {"BF,HF,CD|3|", true, "1덤프트럭", "S-02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opt1);
        Catalogue("RPTE04", {{kOpt1, c.opt1}});
        options.facilityCodes = c.facility;
        ASSERT_TRUE(RunRptE04(p.project, p.WorkDir(), "A", kRptBuild, options));
        const CaseRows rows = p.ReadReport("P_RPTE04_A", {"F_DES", "F_BIGO"});
        EXPECT_EQ(rows[0], (std::vector<std::string>{c.head, c.bigo}));
    }
}

// A total that ends its page has no separator after it: the next item
// starts at the top of the next page.
TEST_F(EquipForms, AnnexTotalEndingAPageHasNoSeparator) {
    // E002 takes six rows from heading to total and just fills page 1, so its blank seventh row is
    // left out. E001's ten rows and a separator then take page 2 and five lines of page 3, and
    // E003 ends on page 4.
    Catalogue("RPTE04", {{kLine, "6|6|1|"}}); // six lines a page
    ASSERT_TRUE(RunRptE04(p.project, p.WorkDir(), "S", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTE04_S", {"F_TYPE", "F_DES", "F_PAGE"});
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[5], (std::vector<std::string>{"S", "     계", "1"}));
    EXPECT_EQ(rows[6], (std::vector<std::string>{"M", "부표-2 굴삭기", "2"}));
    ASSERT_EQ(pages.size(), 4u);
    // Ruled pages: outline, band and row rules; the header and the rows.
    int rects = 0, lines = 0;
    for (const auto& op : pages[0].ops) {
        rects += op.kind == RecordingCanvas::Kind::Rectangle;
        lines += op.kind == RecordingCanvas::Kind::Line;
    }
    EXPECT_EQ(rects, 1);
    EXPECT_GE(lines, 6 + 6);
    EXPECT_TRUE(pages[0].FindText("부표-1 덤프트럭"));
    EXPECT_TRUE(pages[0].FindText("     운전사"));
    EXPECT_TRUE(pages[0].FindText("2,000.00")); // unit price with its row decimals
    EXPECT_TRUE(pages[1].FindText("605"));
}

// ---- road form (RPTE06) ----

TEST_F(EquipForms, RoadItemsWearChargesAndTheFirstPriceColumn) {
    Jung();
    // With these columns G001 would come to 21 + 12 + 2000 = 2033, so the 1030 expected below
    // cannot stem from them.
    p.project.AcostLa = 2;
    p.project.AcostMa = 3;
    p.project.AcostEq = 2;
    Catalogue("RPTE06");
    ASSERT_TRUE(RunRptE06(p.project, p.WorkDir(), "R", kRptBuild, options));
    const CaseRows rows = p.ReadReport(
        "P_RPTE06_R", {"F_TYPE", "F_SPAR", "F_DES", "F_QQTY", "F_TOT", "F_PRC", "F_PAGE"});
    // The road form lists items by code and groups them as expense, labour, material. The machine
    // line G001 becomes two wear rows, 0.5 x 100 = 50 and an empty second one. The subtotal 300 is
    // the item's F_EQ, not the sum of the rows shown: the F001 line of 250 has no row here.
    const CaseRows expected = {
        // G001 at its first price column whatever the applied columns:
        // 20 + 10 + 1000.
        {"M", "", "굴삭기   0.7M3", "1", "1030", "0", "1"},
        {"E", "경  비", "손료1", "0.5", "50", "100", "1"},
        {"E", "", "손료2", "0", "0", "0", "1"},
        {"C", "소  계", "", "0", "300", "0", "1"},
        {"L", "노무비", "운전사", "0.1", "200", "2000", "1"},
        {"B", "소  계", "", "0", "200", "0", "1"},
        {"G", "재료비", "주연료", "4", "40", "10", "1"},
        {"G", "", "잡재료", "1", "65", "5", "1"},
        {"A", "소  계", "", "0", "105", "0", "1"},
        {"S", "  계", "", "0", "605", "0", "1"},
        // No machine line: no price, a factor of 1, label lines.
        {"M", "", "덤프트럭   15TON", "1", "0", "0", "1"},
        {"E", "경  비", "", "0", "0", "0", "1"},
        {"C", "소  계", "", "0", "0", "0", "1"},
        {"L", "노무비", "운전사", "0.01", "20", "2000", "1"},
        {"B", "소  계", "", "0", "20", "0", "1"},
        {"G", "재료비", "", "0", "0", "0", "1"},
        {"A", "소  계", "", "0", "0", "0", "1"},
        {"S", "  계", "", "0", "20", "0", "1"},
    };
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(CaseRows(rows.begin(), rows.begin() + 18), expected);
    const CaseRows heads = p.ReadReport("P_RPTE06_R", {"F_ITEM", "F_QUNIT", "F_CODE"});
    // F_ITEM holds the item's F_TFNO and the dollar rate, parted by a bar: E001 has number 2, E002
    // number 1.
    EXPECT_EQ(heads[0], (std::vector<std::string>{"2|1200", "HR", "E001"}));
    EXPECT_EQ(heads[10], (std::vector<std::string>{"1|1200", "HR", "E002"}));
}

// Four boxes a page; a dollar-priced machine shows its price in thousand
// won; an item of more rows than a box continues in the next box under its
// heading again; every page shows the exchange rate.
TEST_F(EquipForms, RoadBoxesPagesAndContinuedItems) {
    Jung();
    AddRows(p.Table(TblJlme), {"F_CODE", "F_QUNIT", "F_EQ1"}, {{"G009", "$", "90"}});
    AddRows(p.Table(TblECode2), {"F_CODE", "F_DES", "F_TFNO", "F_LA"},
            {{"E004", "크레인", "4", "0"}, {"E005", "살수차", "5", "140"}});
    // The price 90 in JLME, the line's F_EQ0 of 77 and its amount of 7 all differ, so the 77
    // expected in the heading's F_FLOAT1 shows that the price is taken from the line.
    AddRows(p.Table(TblECode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_EQ0", "F_EQ"},
            {{"E004", "1", "G009", "손료", "77", "7"}});
    CaseRows many;
    // Fourteen labour lines make E005 longer than a box: label and subtotal for expense, 14 lines
    // and a subtotal for labour, label and subtotal for material, and the total are 20 rows under
    // the heading.
    for (int k = 1; k <= 14; ++k)
        many.push_back({"E005", std::to_string(k), "L001", "인부" + std::to_string(k), "10"});
    AddRows(p.Table(TblECode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_LA"}, many);
    Catalogue("RPTE06");
    ASSERT_TRUE(RunRptE06(p.project, p.WorkDir(), "B", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTE06_B", {"F_TYPE", "F_CODE", "F_PAGE", "F_FLOAT1"});
    std::vector<std::string> heads;
    for (const auto& r : rows)
        if (r[0] == "M") heads.push_back(r[1] + "@" + r[2]);
    EXPECT_EQ(heads, (std::vector<std::string>{"E001@1", "E002@1", "E003@1", "E004@1", "E005@2",
                                               "E005@2"}));
    const auto e004 = std::find_if(rows.begin(), rows.end(),
                                   [](const auto& r) { return r[0] == "M" && r[1] == "E004"; });
    EXPECT_EQ((*e004)[3], "77");
    // E005: 15 rows in its first box, the last five under the heading again.
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const auto& r) { return r[0] == "M" && r[1] == "E005"; });
    EXPECT_EQ((*(first + 16))[0], "M");
    EXPECT_EQ(rows.end() - (first + 17), 5);

    ASSERT_EQ(pages.size(), 2u);
    // The label is drawn once in a box, so its count is the number of boxes used: four of the six
    // on page 1, two on page 2.
    EXPECT_EQ(CountText(pages[0], " 중기명"), 4);
    EXPECT_EQ(CountText(pages[1], " 중기명"), 2);
    for (const auto& page : pages)
        EXPECT_EQ(CountText(page, "1$ = 1200 "), 1);
    // Left-top, right-top, left-bottom, right-bottom.
    std::vector<std::pair<int, int>> at;
    for (const auto& op : pages[0].ops)
        if (op.kind == RecordingCanvas::Kind::Text && op.text == " 중기명")
            at.emplace_back(op.rect.left, op.rect.top);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_LT(at[0].first, at[1].first);
    EXPECT_EQ(at[0].second, at[1].second);
    EXPECT_EQ(at[2].first, at[0].first);
    EXPECT_GT(at[2].second, at[0].second);
    EXPECT_EQ(at[3], std::make_pair(at[1].first, at[2].second));
    EXPECT_TRUE(pages[0].FindText("천원"));
    // E001 and E004 have a machine line; E002 and E003 get a row with the group label instead.
    EXPECT_EQ(CountText(pages[0], "손료1"), 2);
    EXPECT_TRUE(pages[0].FindText("0.5000")); // wear quantities keep four decimals
}

// The road form swaps the evaluator's functions and variables for its own
// and puts them back, whether the machine's formula works or fails; while
// another run holds the evaluator it builds nothing.
TEST_F(EquipForms, RoadLeavesTheEvaluatorAsItWas) {
    Jung();
    Catalogue("RPTE06");
    TVqMacro& m = MacroEngine();
    struct Case {
        const char* name;
        const char* memo;
        const char* wear1;
        const char* kam;
    };
    // A working formula sets the factor in the heading and keeps the line's quantity of 0.5; a
    // formula with an open parenthesis gives the factor 1 and a first wear quantity of 0.
    const Case cases[] = {{"formula works", "KAM = 0.9", "0.5", "0.9"},
                          {"formula fails", "SANG = (", "0", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineMemo("E001", 1, c.memo);
        // The evaluator is emptied and given one function, one variable and one prefix of the
        // test's own. These marks must survive the run, and a further variable would be a leftover
        // of the road form.
        m.ClearFunctions();
        m.ClearVariables();
        m.RegisterFunction("MINE",
                           [](TVqMacro&, MacroArgs&, MacroValue& r) { r = MacroValue::Number(7); });
        m.SetVariable("KEEP", MacroValue::Number(3), "F");
        SavedVarList.clear();
        FieldCallPrefixes() = {"MINE("};
        ASSERT_TRUE(RunRptE06(p.project, p.WorkDir(), "V", kRptBuild, options));
        const CaseRows rows = p.ReadReport("P_RPTE06_V", {"F_QQTY"});
        EXPECT_EQ(rows[0][0], c.kam);
        EXPECT_EQ(rows[1][0], c.wear1);
        EXPECT_TRUE(m.HasFunction("MINE"));
        EXPECT_FALSE(m.HasFunction(FieldFunctionSet(1).front().name));
        const auto vars = m.ListVariables();
        // Exactly one variable: the names assigned in the machine's formula, KAM or SANG, must not
        // stay.
        ASSERT_EQ(vars.size(), 1u);
        EXPECT_EQ(vars[0].name, "KEEP");
        EXPECT_TRUE(SavedVarList.empty());
        EXPECT_EQ(FieldCallPrefixes(), (std::vector<std::string>{"MINE("}));
        // The hold must be released even when the formula failed; otherwise the next run would be
        // refused as in the BORBOW case below.
        EXPECT_TRUE(MacroEngineHold::Owner().empty());
    }
    // Declared after the loop because the runs there need the evaluator free; it is held until the
    // test ends. The refused run names the holder in its last message, leaves no report and does
    // not touch the registered function.
    MacroEngineHold other("BORBOW");
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(RunRptE06(p.project, p.WorkDir(), "W", kRptBuild, options));
    EXPECT_FALSE(p.ReportExists("P_RPTE06_W"));
    EXPECT_NE(msgs.texts().back().find("BORBOW"), std::string::npos);
    EXPECT_TRUE(m.HasFunction("MINE"));
}

TEST(EquipRoadTitles, SpreadOutsideParentheses) {
    struct Case {
        const char* title;
        int width;
        const char* spread;
    };
    // A null spread marks the case checked by its properties, since the number of blanks is not
    // fixed here; the other two titles must come back unchanged.
    const Case cases[] = {
        {"단가(원)", 400, nullptr}, // "(원)" kept together at the end
        {"Price", 400, "Price"},
        {"", 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string out = SpaceOutRptTitleE06(c.title, c.width, 20);
        if (c.spread) {
            EXPECT_EQ(out, c.spread);
        } else {
            EXPECT_GE(out.size(), 4u + std::string("(원)").size());
            EXPECT_EQ(out.substr(out.size() - std::string("(원)").size()), "(원)");
            EXPECT_NE(out.find(' '), std::string::npos);
        }
    }
}

} // namespace
