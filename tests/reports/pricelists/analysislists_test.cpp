// The unit-price analysis reports on a small project: the list's groups,
// numbering and paging; the detail report's head and tail texts.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/pricefixture.h"
#include "reports/pricelists/pricelists.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

// Calculation basis H001, analyses H002/H003 (H003 of kind "A" with sheet 7
// and basis number 2), annex sheets K001 (43), K002 (no number), _K03 (44),
// and a bill item that never shows.
void AddAnalyses(vyntest::RptProject& p) {
    AddRows(p.Table(TblHCode2),
            {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_TFNOS", "F_MA", "F_LA", "F_EQ"},
            {{"A001", "내역항목", "", "9", "", "1", "1", "1"},
             {"H001", "터파기", "F", "", "1", "100", "200", "0"},
             {"H002", "콘크리트타설", "T", "1", "", "10", "20", "30"},
             {"H003", "거푸집", "A", "7", "2", "1", "2", "3"},
             {"K001", "부표항목", "", "43", "", "0", "0", "0"},
             {"K002", "번호없음", "", "X1", "", "0", "0", "0"},
             {"_K03", "밑줄항목", "", "44", "", "0", "0", "0"}});
}

class AnalysisReports : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    int previews = 0;
    PriceListOptions options;
    AnalysisReports() {
        options.preview = [this](TRptRun&) { return ++previews > 0; };
    }
    // Non-blank rows of the list: description, remark, group letter, page.
    CaseRows Listed(const std::string& file) {
        CaseRows rows;
        for (auto& r : p.ReadReport(file, {"F_DES", "F_BIGO", "F_TF", "F_PAGE", "F_TOT"}))
            if (!r[2].empty()) rows.push_back(r);
        return rows;
    }
};

TEST_F(AnalysisReports, ListGroupsAndNumbering) {
    AddAnalyses(p);
    struct Case {
        const char* name;
        const char* numbering;
        const char* first;
        CaseRows rows;
    };
    const Case cases[] = {
        {"HP",
         "HP,PP,BF|1|",
         "CD,ND|1|",
         {{"H001         터파기", "#.1", "F", "1", "300"},
          {"H003         거푸집", "No.7  #.2", "F", "1", "6"},
          {"H002         콘크리트타설", "No.1", "T", "2", "60"},
          {"H003         거푸집", "No.7  #.2", "T", "2", "6"},
          {"K001         부표항목", "No.43", "T", "2", "0"},
          {"K002         번호없음", "No.X1", "T", "2", "0"},
          {"K03          밑줄항목", "No.44", "T", "2", "0"}}},
        // 부표 numbers after the largest 호표 number 7; a sheet number that is
        // no number prints none.
        {"BF",
         "HP,PP,BF|3|",
         "CD,ND|2|",
         {{"#.1          터파기", "H001", "F", "1", "300"},
          {"#.2          거푸집", "H003", "F", "1", "6"},
          {"품셈.1       콘크리트타설", "H002", "T", "2", "60"},
          {"품셈.7       거푸집", "H003", "T", "2", "6"},
          {"부표.36      부표항목", "K001", "A", "3", "0"},
          {"             번호없음", "K002", "A", "3", "0"},
          {"부표.37      밑줄항목", "K03", "A", "3", "0"}}},
    };
    for (const Case& c : cases) {
        p.WriteCatalogue(
            {{"RPTA05", vyntest::PriceMemo("RPTA05", {{kOpt1, c.numbering}, {kOpt2, c.first}})}});
        int offset = -1;
        std::string firstComment, laterComment;
        options.preview = [&](TRptRun& run) {
            firstComment = GetRptDescription(run, 1);
            laterComment = GetRptDescription(run, run.TotalPages());
            offset = GetPageBeforeFirstTfT(run.Table());
            return true;
        };
        ASSERT_TRUE(RunRptA05(p.project, p.WorkDir(), c.name, kRptBuild, options));
        const std::string file = std::string("P_RPTA05_") + c.name;
        EXPECT_EQ(Listed(file), c.rows) << c.numbering;
        // Each group after the first starts on a page of its own: the rest
        // of the page is filled with blank records.
        const CaseRows all = p.ReadReport(file, {"F_TF", "F_PAGE", "F_CODE", "F_TYPE"});
        EXPECT_EQ(all[2], (std::vector<std::string>{"", "1", "", ""}));
        EXPECT_EQ(all[35][1], "2");
        EXPECT_EQ(all[35][2], "H002");
        EXPECT_EQ(all[35][3], "M");
        EXPECT_EQ(offset, 1);
        EXPECT_EQ(firstComment, "일위대가 목록표 : 산출근거");
        EXPECT_EQ(laterComment,
                  std::string("일위대가 목록표 : ") + (c.name[0] == 'H' ? "호표" : "부표"));
    }
}

TEST_F(AnalysisReports, ListWithoutCalculationBasisStartsOnPageOne) {
    AddRows(p.Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO"},
            {{"H002", "콘크리트", "T", "1"}, {"H001", "철근", "T", "2"}});
    p.WriteCatalogue({{"RPTA05", vyntest::PriceMemo("RPTA05", {{kSort, "C,D,N|3|"}})}});
    ASSERT_TRUE(RunRptA05(p.project, p.WorkDir(), "N", kRptBuild, options));
    EXPECT_EQ(Listed("P_RPTA05_N"), (CaseRows{{"H002         콘크리트", "No.1", "T", "1", "0"},
                                              {"H001         철근", "No.2", "T", "1", "0"}}));
    EXPECT_EQ(p.Table(TblHCode2).IndexOrd(), 1);
}

TEST_F(AnalysisReports, ACancelEndsTheWholeList) {
    AddAnalyses(p);
    p.WriteCatalogue({{"RPTA05", vyntest::PriceMemo("RPTA05")}});
    vyntest::CancelAtStep backend(2, msgs);
    RptProgressBackend* old = SetRptProgressBackend(&backend);
    const bool built = RunRptA05(p.project, p.WorkDir(), "X", kRptBuild, options);
    SetRptProgressBackend(old);
    ASSERT_TRUE(built);
    // H001 was written before the cancel; no later group adds its first record.
    EXPECT_EQ(p.ReadReport("P_RPTA05_X", {"F_CODE"}), (CaseRows{{"H001"}}));
    EXPECT_EQ(previews, 1);
}

// Two analyses, H001 with labour, material and equipment lines and H002 with
// a formula, two nested analyses and an expense; a line of an unlisted code.
void AddDetails(vyntest::RptProject& p) {
    AddRows(p.Table(TblHCode2),
            {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_TF", "F_TFNO", "F_TFNOS",
             "F_AUTO", "F_CALC", "F_PROJ"},
            {{"H001", "콘크리트", "25-21-120", "1", "M3", "T", "3", "", "Y", "N", "Y"},
             {"H002", "거푸집", "", "1", "M2", "T", "4", "", "N", "N", "N"}});
    AddRows(p.Table(TblHCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QQTY", "F_QUNIT", "F_TUNIT", "F_TMOD",
             "F_QVAL", "F_QMOD", "F_QINC", "F_FORM", "F_TQTY"},
            {{"H001", "1", "L001", "보통인부", "2", "인", "H", "8", "1", "1", "100", "", "0"},
             {"H001", "2", "M001", "레미콘", "12", "M3", "2", "0", "2.5", "1", "100", "TON", "0"},
             {"H001", "3", "E001", "굴삭기", "-4", "", "H", "0", "0", "1", "100", "", "0"},
             {"G999", "1", "L001", "보통인부", "1", "인", "D", "0", "0", "1", "100", "", "0"},
             {"H002", "1", "F001", "산식", "0", "", "", "0", "0", "1", "100", "", "0"},
             {"H002", "2", "H999", "없는일위", "1", "M2", "A", "100", "100", "1", "110", "", "100"},
             {"H002", "3", "H001", "콘크리트", "1", "M3", "A", "100", "100", "1", "100", "", "100"},
             {"H002", "4", "G001", "잡비", "1", "식", "", "30", "20", "1", "100", "", "50"}});
    TVynTable& lines = p.Table(TblHCode1);
    lines.SetOrder(0);
    lines.Go(5);
    ASSERT_EQ(lines.Data().WriteMemo("F_MEMO", "A=1\r\nB=2\r\nC=3"), xbase::Status::Ok);
    ASSERT_EQ(lines.Data().Commit(), xbase::Status::Ok);
    lines.SetOrder(1);
}

TEST_F(AnalysisReports, DetailHeadAndTailTexts) {
    AddDetails(p);
    p.WriteCatalogue({{"RPTA06", vyntest::PriceMemo("RPTA06")}});
    ASSERT_TRUE(RunRptA06(p.project, p.WorkDir(), "D", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTA06_D", {"F_HEAD", "F_TAIL", "F_PAGE"});
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0][0].substr(0, 23), "   H001        콘크리트");
    EXPECT_EQ(rows[0][0].substr(55), "25-21-120");
    EXPECT_EQ(rows[1][0].substr(0, 26), "    1 L001        보통인부");
    const std::vector<std::string> tails = {
        "1 M3,T3,자동계산(Y),계산완료(N),프로젝트관련(Y)",
        "2 인,(8 H=1 D)",
        "12 M3,(1 M3=2.5 TON),관급",
        "Q = 4/H",
        "",
        "1 M2,T4,자동계산(N),계산완료(N),프로젝트관련(N)",
        "A=1▶B=2▶C=3",
        "1 (1 M2 기준) ,할증 110%",
        "1 (1 M3 기준) ,별표-3/",
        "1 식, MA: 50 LA: 30 EQ: 20",
    };
    for (size_t i = 0; i < tails.size(); ++i)
        EXPECT_EQ(rows[i][1], tails[i]) << i;
    EXPECT_EQ(rows[4][0], ""); // the blank line between items
}

TEST_F(AnalysisReports, DetailItemsOnPagesOfTheirOwn) {
    AddDetails(p);
    struct Case {
        const char* name;
        const char* rows; // LINE: the body lines a page holds
        CaseRows pages;
    };
    const Case cases[] = {
        // Four body lines a page: H001's head and three lines end page 1
        // exactly, and no empty page follows.
        {"P4", "4|23|1|", {{"1"}, {"1"}, {"1"}, {"1"}, {"2"}, {"2"}, {"2"}, {"2"}, {"3"}}},
        {"P5", "5|23|1|", {{"1"}, {"1"}, {"1"}, {"1"}, {"2"}, {"2"}, {"2"}, {"2"}, {"2"}}},
    };
    for (const Case& c : cases) {
        p.WriteCatalogue(
            {{"RPTA06", vyntest::PriceMemo("RPTA06", {{kOpt1, "P,C|1|"}, {kLine, c.rows}})}});
        ASSERT_TRUE(RunRptA06(p.project, p.WorkDir(), c.name, kRptBuild, options));
        EXPECT_EQ(p.ReadReport(std::string("P_RPTA06_") + c.name, {"F_PAGE"}), c.pages) << c.name;
    }
}

} // namespace

namespace {

// A price list whose amount does not fit its report field stops with the
// bill reports' message naming the row, and leaves no report: a computed
// total above its field, and a price above a layout's narrower field.
TEST(PriceListNumbers, AnAmountThatDoesNotFitStopsTheBuildWithAMessage) {
    std::string narrow = vyntest::PriceMemo("RPTA01");
    {
        std::string f5 = GetRptInfoValue(narrow, "F5");
        const size_t at = f5.rfind("|16|3|");
        ASSERT_NE(at, std::string::npos) << f5;
        f5.replace(at, 6, "|8|3|");
        SetRptInfoValue(narrow, "F5", f5);
    }
    struct Case {
        const char* name;
        const char* code; // the report
        const char* message;
    } cases[] = {
        {"A05", "RPTA05", "코드 : H002  필드 : F_TOT  금액 : 1,200,000,000,000"},
        {"A01", "RPTA01", "코드 : L01  필드 : F_LA1  금액 : 123,456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyntest::RptProject p;
        ScriptedMessages msgs;
        PriceListOptions options;
        int previews = 0;
        options.preview = [&](TRptRun&) { return ++previews > 0; };
        AddRows(p.Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA", "F_LA"},
                {{"H002", "콘크리트타설", "T", "1", "600000000000", "600000000000"}});
        AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_LA1"}, {{"L01", "보통인부", "123456"}});
        bool built = true;
        if (std::string(c.code) == "RPTA05") {
            p.WriteCatalogue({{"RPTA05", vyntest::PriceMemo("RPTA05")}});
            built = RunRptA05(p.project, p.WorkDir(), c.name, kRptBuild, options);
        } else {
            p.WriteCatalogue({{"RPTA01", narrow}});
            built = RunRptA01(p.project, p.WorkDir(), c.name, kRptBuild, options);
        }
        EXPECT_FALSE(built);
        ASSERT_EQ(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text,
                  std::string("보고서화일 작성 중에 오류가 발생했습니다.\r숫자가 필드 폭을 "
                              "넘습니다.\r") +
                      c.message);
        EXPECT_FALSE(p.ReportExists(std::string("P_") + c.code + "_" + c.name));
        EXPECT_EQ(previews, 0);
    }
}

} // namespace
