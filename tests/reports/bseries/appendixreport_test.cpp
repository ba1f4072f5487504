// The appendix tables RPTB07 on a small project: items of kind "A" with
// memos evaluated by the real evaluator, the plain line table read back as
// (text, page) rows.

#include "reports/bseries/appendixreport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"
#include "support/errlisthost.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kItemFields = {"F_CODE",  "F_TF",  "F_TFNO",
                                              "F_TFNOS", "F_DES", "F_SIZE"};
const std::vector<std::string> kOut = {"F_MEMO", "F_PAGE"};

// The header text of an item: kind, number, six blanks, the description in
// 40 characters, the size.
std::string Header(const std::string& head, const std::string& des, const std::string& size = "") {
    std::string s = head + std::string(6, ' ') + des;
    if (size.empty()) return s;
    return s + std::string(head.size() + 6 + 40 - s.size(), ' ') + size;
}

class Appendix : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMacroEngine();
        memo_ = LineTableB07Layout();
        CalcErrorList.clear();
        // A0002 (no. 1): blank memo, three lines whose memos give no line.
        Item({"A0002", "A", "", "   1", "합판거푸집"}, "");
        for (const char* seq : {"10", "20", "30"})
            Line("A0002", seq, "", "");
        // A0001 (no. 3): its memo and a line; a line marked "N" prints nothing.
        Item({"A0001", "A", "", "   3", "철근가공", "HD13"}, "A = 3 * 400 =? MA+");
        Line("A0001", "10", "", "B = 2 =? LA+");
        Line("A0001", "20", "N", "C = 9 =? EQ+");
        Item({"T0003", "T", "   3", "", "일위대가"}, "A = 1 =? MA+");
        // No number: never a table, in either order.
        Item({"A0004", "A", "", "", "번호없음"}, "");
        Item({"_A005", "A", "", "   5", "사용자"}, "");
    }
    void TearDown() override {
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }

    void Item(const std::vector<std::string>& row, const std::string& memo) {
        AddRows(p_.Table(TblHCode2), kItemFields, {row});
        SetMemo(TblHCode2, memo);
    }
    void Line(const std::string& code, const std::string& seq, const std::string& sos,
              const std::string& memo) {
        AddRows(p_.Table(TblHCode1), {"F_CODE", "F_SEQ", "F_SOS"}, {{code, seq, sos}});
        SetMemo(TblHCode1, memo);
    }
    void SetMemo(int table, const std::string& memo) {
        TVynTable& t = p_.Table(table);
        t.SetOrder(0);
        t.GoBottom();
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    void Set(const char* key, const std::string& value) { SetRptInfoValue(memo_, key, value); }

    // Builds "T1"; the rows as the preview saw them.
    bool Build(CaseRows& rows) {
        p_.WriteCatalogue({{"RPTB07", memo_}});
        rows.clear();
        LineTableOptions options;
        options.preview = [&](TRptRun& run) {
            pages_ = run.TotalPages();
            rows = p_.ReadReport(run.layout.fileName, kOut);
            return true;
        };
        return RunRptB07(p_.project, p_.WorkDir(), "T1", 1, options);
    }

    std::vector<std::string> Pages(const CaseRows& rows) {
        std::vector<std::string> pages;
        for (const auto& r : rows)
            pages.push_back(r[1]);
        return pages;
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
    vyntest::RecordingErrorListHost host_;
    std::string memo_;
    int pages_ = 0;
};

TEST_F(Appendix, TablesInNumberOrder) {
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    const CaseRows want = {
        {Header("별표 - 1", "합판거푸집"), "1"},
        {"", "1"},
        {"", "1"},
        {"", "1"}, // the three lines without output: a blank row each
        {"", "1"},
        {"", "1"},
        {Header("별표 - 3", "철근가공", "HD13"), "1"},
        {"", "1"},
        {"", "1"},
        {"A = 3 * 400 =1,200 MA+", "1"},
        {"B = 2 = 2 LA+", "1"},
        {"", "1"},
        {Header("별표 - 5", "사용자"), "1"},
        {"", "1"},
        {"", "1"},
    };
    EXPECT_EQ(rows, want);
    EXPECT_TRUE(msgs_.shown().empty());
    EXPECT_TRUE(host_.opened.empty());
    // HCODE2 is left in code order.
    EXPECT_EQ(p_.Table(TblHCode2).IndexOrd(), 1);
}

TEST_F(Appendix, HeaderStylesOrderAndRange) {
    struct Case {
        const char *sort, *scope, *opt1;
        std::vector<std::string> headers; // {""}: one empty header row
    } cases[] = {
        {"C,N|2|C|N|",
         "0|||1|999999999|",
         "1,2,3,4|2|1|2|3|4|",
         {Header("산근 - 1", "합판거푸집"), Header("산근 - 3", "철근가공", "HD13"),
          Header("산근 - 5", "사용자")}},
        // Code order with an open end: "_" codes lie beyond it; no number,
        // no table.
        {"C,N|1|C|N|",
         "0|||1|999999999|",
         "1,2,3,4|3|1|2|3|4|",
         {Header("A0001", "철근가공", "HD13"), Header("A0002", "합판거푸집")}},
        // A named end past them prints them.
        {"C,N|1|C|N|",
         "0||_Z|1|999999999|",
         "1,2,3,4|3|1|2|3|4|",
         {Header("A0001", "철근가공", "HD13"), Header("A0002", "합판거푸집"),
          Header("A005", "사용자")}},
        {"C,N|1|C|N|",
         "0|A0002|A0002|1|999999999|",
         "1,2,3,4|1|1|2|3|4|",
         {Header("별표 - 1", "합판거푸집")}},
        {"C,N|2|C|N|", "0|||2|4|", "1,2,3,4|1|1|2|3|4|", {Header("별표 - 3", "철근가공", "HD13")}},
        // Any other style: an empty header row.
        {"C,N|2|C|N|", "0|||5|5|", "1,2,3,4|4|1|2|3|4|", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sort) + " " + c.scope + " " + c.opt1);
        Set(kSort, c.sort);
        Set(kPrintScope, c.scope);
        Set(kOpt1, c.opt1);
        CaseRows rows;
        ASSERT_TRUE(Build(rows));
        // Every printed text but the memo lines is a header.
        std::vector<std::string> headers;
        for (const auto& r : rows)
            if (!r[0].empty() && r[0].find('=') == std::string::npos) headers.push_back(r[0]);
        if (c.headers == std::vector<std::string>{""}) {
            EXPECT_TRUE(headers.empty());
            EXPECT_EQ(rows.size(), 3u);
        } else {
            EXPECT_EQ(headers, c.headers);
        }
    }
}

TEST_F(Appendix, PagesFillersSkipsAndNewTables) {
    // R = 8: five rows step a page, a counted page change opens the next
    // page with a filler row.
    Set(kLine, "7|23|1|");
    Set(kPrintScope, "0|||1|1|");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    EXPECT_EQ(Pages(rows), (std::vector<std::string>{"1", "1", "1", "1", "2", "2", "2"}));
    EXPECT_EQ(rows[4][0], "");

    // A memo's page skip: a blank row, the table goes on at the next page.
    Item({"A0009", "A", "", "   9", "분할"}, "-\r\nX = 1 =? MA+");
    Set(kPrintScope, "0|||9|9|");
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Pages(rows), (std::vector<std::string>{"1", "1", "1", "1", "2"}));
    EXPECT_EQ(rows[4][0], "X = 1 = 1 MA+");

    // A new page for every table: three tables on three pages.
    Set(kLine, "35|23|1|");
    Set(kPrintScope, "0|||1|5|");
    Set(kOpt2, "P,C|1|P|C|");
    ASSERT_TRUE(Build(rows));
    std::vector<std::string> starts;
    for (const auto& r : rows)
        if (r[0].rfind("별표 - ", 0) == 0) starts.push_back(r[1]);
    EXPECT_EQ(starts, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(pages_, 3);
}

TEST_F(Appendix, MemoFaultsStillBuildAndAreListed) {
    Item({"A0009", "A", "", "   9", "오류"}, "A = NOSUCHFN(1) =? MA+\r\nB = 2 =? MA+");
    Set(kPrintScope, "0|||9|9|");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_FALSE(CalcErrorList.empty());
    EXPECT_EQ(host_.opened, (std::vector<std::string>{"금액계산"}));
}

TEST_F(Appendix, NoTableInTheRangeGivesTheEmptyMessage) {
    Set(kPrintScope, "0|||6|8|");
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].text,
              "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요");
    EXPECT_FALSE(std::filesystem::exists(p_.ReportDir() + "/L_RPTB07_T1.DBF"));
}

} // namespace
