// The yearly design change: two groups of three stages on two record lines,
// the legend in the comment label, the groups' difference as the remark,
// and the paging of page-break lines by record.
#include <gtest/gtest.h>

#include <functional>

#include "platform/msgbox.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/yearlychange.h"
#include "reports/framework/rptlib.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;
using vyntest::Stages;

namespace {

const std::vector<std::string> kHeads = {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_QQTY", "F_MA"};
const std::vector<std::string> kLines = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE",
                                         "F_QQTY", "F_MA0", "F_MA",    "F_SOS"};
const std::vector<std::string> kOut = {"F_PAGE",  "F_TYPE", "F_CODE",  "F_DES",   "F_SIZE",
                                       "F_QQTY1", "F_TOT1", "F_QQTY2", "F_TOT02", "F_TOT2",
                                       "F_QQTYX", "F_TOTX", "F_BIGO"};

// Stages ST1, ST2 (first year: stages 1 and 2) and ST3, ST4 (second
// year: stages 4 and 5). _A01 rises by 50,000 from the first year to the
// second; its lines are an analysis and a bill item.
class YearlyChange : public ::testing::Test {
protected:
    YearlyChange() : s(4) {
        const char* amounts[] = {"100000", "200000", "150000", "200000"};
        const char* qty[] = {"10", "12", "11", "13"};
        for (int i = 1; i <= 4; ++i) {
            const size_t k = static_cast<size_t>(i - 1);
            AddRows(s[i].Table(TblNCode2), kHeads,
                    {{"_A01", "..토공", "S1", "식", qty[k], amounts[k]}});
            AddRows(s[i].Table(TblNCode1), kLines,
                    {{"_A01", "1", "_H0013", "타설", "25-240", qty[k], "100", "1000"},
                     {"_A01", "2", "A05", "철근", "", "2", "50", "100"}});
        }
    }

    // RPTD07 with `list` as PROJLIST, the memo edited by `edit`.
    CaseRows Build(const std::string& list = "ST1|ST2||ST3|ST4||",
                   const std::function<void(std::string&)>& edit = {}) {
        std::string memo = s.Memo("RPTD07", 4, list);
        // "_" codes lie beyond an open end: the scope names its end.
        SetRptInfoValue(memo, kPrintScope, "1||_Z|1|999999999|");
        if (edit) edit(memo);
        s.Catalogue("RPTD07", memo);
        if (!RunRptD07(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options())) return {};
        return s.Rows("L_RPTD07_T", kOut);
    }

    // The memo stored with the report (its DES is the legend).
    std::string StoredDes() {
        TVynTable t;
        if (!t.OpenTable(s.Report().ReportDir(), "L_RPTD07_T.DBF", "CDX")) return "?";
        t.GoTop();
        std::string memo;
        EXPECT_EQ(t.Data().ReadMemo("F_INIT", memo), vyn::xbase::Status::Ok);
        return GetRptInfoValue(memo, kDes);
    }

    Stages s;
    ScriptedMessages msgs;
};

std::function<void(std::string&)> SetKey(const std::string& key, const std::string& value) {
    return [=](std::string& memo) { SetRptInfoValue(memo, key, value); };
}

TEST_F(YearlyChange, RecordLinesShowTheGroupsInTheOrderOfTheFirstLine) {
    // First year on line 1: the second line carries the rise.
    CaseRows rows = Build();
    const CaseRows firstYearOnTop = {
        {"1", "M", "A01", "  토공", "S1", "10", "100000", "12", "", "200000", "1", "300000", ""},
        {"1", "M", "", "", "", "11", "150000", "13", "", "200000", "1", "350000", "50,000"},
        {"1", "", "  H0013", "타설", "25-240", "10", "1000", "12", "100", "1000", "22", "2000", ""},
        {"1", "", "", "", "", "11", "1000", "13", "100", "1000", "24", "2000", ""},
        // a bill item's line counts 1 whatever the quantities
        {"1", "", "  A05", "철근", "", "2", "100", "2", "50", "100", "1", "200", ""},
        {"1", "", "", "", "", "2", "100", "2", "50", "100", "1", "200", ""},
    };
    EXPECT_EQ(rows, firstYearOnTop);
    EXPECT_EQ(StoredDes(), "1단: 1년차, 2단: 2년차");

    // V1 on the second line: line 1 shows the second year, the remark the fall.
    rows = Build("ST1|ST2||ST3|ST4||", [](std::string& m) {
        SetRptInfoValue(m, "V1", "2|1|1단|1년차||0|0|");
        SetRptInfoValue(m, "V2", "1|1|2단|2년차||0|0|");
    });
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][6], "150000");
    EXPECT_EQ(rows[1][6], "100000");
    EXPECT_EQ(rows[1][12], "-50,000");
    EXPECT_EQ(StoredDes(), "1단: 2년차, 2단: 1년차");

    // Only V1 printed: one row an item and a line, a single legend entry.
    rows = Build("ST1|ST2||ST3|ST4||", SetKey("V2", "2|11|2단|2년차||0|0|"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][6], "100000");
    EXPECT_EQ(rows[0][12], "");
    EXPECT_EQ(StoredDes(), "1단: 1년차");

    // A 0 print flag on F6 removes stage column 2 from both lines; BIGO
    // other than "M" writes no remark.
    rows = Build("ST1|ST2||ST3|ST4||", [](std::string& m) {
        std::string f6 = GetRptInfoValue(m, "F6");
        SetRptField(18, f6, "0");
        SetRptInfoValue(m, "F6", f6);
        SetRptInfoValue(m, kBigo, "2|2|M|N|");
    });
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& r : rows) {
        EXPECT_EQ(r[7], "");
        EXPECT_EQ(r[9], "");
        EXPECT_EQ(r[12], "");
    }
    EXPECT_EQ(rows[0][11], "100000");
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(YearlyChange, AStageNotOpenEndsTheBuildWithAnError) {
    EXPECT_TRUE(Build("ST1|XX||ST3|||").empty());
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text, "XX프로젝트가 현재 실행중이 아닙니다");
    EXPECT_EQ(msgs.shown()[0].caption, "오류");
    EXPECT_FALSE(std::filesystem::exists(s.Report().ReportDir() + "/L_RPTD07_T.DBF"));
}

TEST_F(YearlyChange, PageBreakLinesByRecord) {
    // Three records a page (7 rows: 6 + 1). A blank page-break line whose
    // rows would end the page leaves no rows and the page count where it
    // was; a written one at the end of a page stays; one in the middle of a
    // page fills the page with empty rows.
    for (int i = 1; i <= 4; ++i) {
        AddRows(s[i].Table(TblNCode2), kHeads, {{"B01", "포장", "", "m2", "1", "10"}});
        AddRows(s[i].Table(TblNCode1), kLines,
                {{"B01", "1", "M01", "아스콘", "", "1", "10", "10"},
                 {"B01", "2", "", "", "", "0", "0", "0", "S"},
                 {"B01", "3", "M02", "유제", "", "1", "1", "1", "S"},
                 {"B01", "4", "M03", "골재", "", "1", "1", "1"},
                 {"B01", "5", "M04", "모래", "", "1", "1", "1", "S"},
                 {"B01", "6", "M05", "물", "", "1", "1", "1"}});
    }
    const CaseRows rows = Build("ST1|ST2||ST3|ST4||", SetKey(kLine, "35|7|0|"));
    std::vector<std::string> pages, codes;
    for (const auto& r : rows) {
        pages.push_back(r[0]);
        codes.push_back(r[2]);
    }
    // B01 (before _A01 in code order), M01 and M02 fill page 1; M03, M04
    // and two empty rows page 2; M05, _A01 and H0013 page 3.
    const std::vector<std::string> expectedPages = {"1", "1", "1", "1", "1", "1", "2",
                                                    "2", "2", "2", "2", "2", "3", "3",
                                                    "3", "3", "3", "3", "4", "4"};
    EXPECT_EQ(pages, expectedPages);
    const std::vector<std::string> expectedCodes = {
        "B01", "", "  M01", "", "  M02", "", "  M03",   "", "  M04", "",
        "",    "", "  M05", "", "A01",   "", "  H0013", "", "  A05", ""};
    EXPECT_EQ(codes, expectedCodes);
}

} // namespace
