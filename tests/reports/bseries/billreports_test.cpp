#include "reports/bseries/billreports.h"
#include "reports/bseries/bseriesentries.h"

#include <gtest/gtest.h>

#include <map>

#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/bseries/billmemo.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptmemo.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::BillMemo;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kListFields = {"F_CODE",  "F_DES", "F_SIZE", "F_QQTY",
                                              "F_QUNIT", "F_MA",  "F_LA"};
const std::vector<std::string> kLineFields = {"F_CODE",  "F_SEQ",  "F_CODE1", "F_DES",
                                              "F_QUNIT", "F_QQTY", "F_MA0",   "F_MA",
                                              "F_TUNIT", "F_QINC", "F_BIGO",  "F_SOS"};
const std::vector<std::string> kOut = {"F_TYPE", "F_DES", "F_QUNIT", "F_QQTY",
                                       "F_MA",   "F_TOT", "F_BIGO",  "F_TUNIT"};

class BillReports : public ::testing::Test {
protected:
    void SetUp() override {
        p_.WriteCatalogue({{"RPTB01", BillMemo("RPTB01")},
                           {"RPTB02", BillMemo("RPTB02")},
                           {"RPTB08", BillMemo("RPTB08")}});
        AddRows(
            p_.Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO", "F_TFNOS"},
            {{"H0012", "T", "  12", ""}, {"I0043", "T", "  43", ""}, {"F0001", "F", "", "   7"}});
    }

    // The bill: one item A01 with three lines, an item A02 of quantity 0,
    // lines of A99 without an item.
    void Bill() {
        AddRows(p_.Table(TblNCode2), kListFields,
                {{"A01", "..토공", "", "2", "식", "1000", "10"},
                 {"A02", "철근", "HD13", "0", "TON", "500", "0"}});
        AddRows(p_.Table(TblNCode1), kLineFields,
                {{"A01", "1", "M0001", "레미콘", "M3", "3", "100", "300", "2", "100", "", ""},
                 {"A01", "2", "H0012", "타설", "M3", "3", "20", "60", "", "103", "별도", ""},
                 {"A01", "3", "", "잡비", "식", "1", "5", "5", "", "105", "메모", ""},
                 {"A02", "1", "L0001", "철근공", "인", "2", "0", "0", "3", "100", "", ""},
                 {"A99", "1", "M0002", "고아", "개", "1", "1", "1", "", "100", "", ""}});
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
};

TEST(BillItemRef, ByKindAndRemarkChoice) {
    struct Case {
        const char *kind, *bigo;
        char first;
        const char *sheet, *appendix;
        int base;
        const char* want;
    } cases[] = {
        {"T", "H", 'H', "12", "", 0, "No.12"},   {"A", "P", 'H', "5", "", 0, "품셈.5"},
        {"T", "X", 'H', "5", "", 40, "품셈.5"},  {"T", "X", 'I', "43", "", 40, "부표.3"},
        {"T", "X", 'I', "", "", 40, "부표.-40"}, {"T", "Z", 'H', "12", "", 0, ""},
        {"F", "H", 'F', "", "7", 0, "#.7"},      {"J", "Z", 'E', "", "", 0, "#."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBillItemRef(c.kind, c.bigo, c.first, c.sheet, c.appendix, c.base), c.want)
            << c.kind << c.bigo << c.first << c.sheet;
}

TEST_F(BillReports, BillOfQuantitiesRowsAmountsAndRemarks) {
    Bill();
    ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "T1", kBillBuild));
    const CaseRows rows = p_.ReadReport("P_RPTB02_T1", kOut);
    const CaseRows want = {
        {"M", "  토공", "식", "2", "1000", "1010", "", ""},
        // supplied material: amounts zero, its supply mark kept
        {"", "레미콘", "M3", "3", "0", "0", "", "2"},
        {"", "타설", "M3", "3", "60", "60", "No.12/103%/별도", ""},
        // no child code: its own remark, no premium
        {"", "잡비", "식", "1", "5", "5", "메모", ""},
        // quantity 0: the head's amounts are zero
        {"M", "철근", "TON", "0", "0", "0", "", ""},
        // a labour line with F_TUNIT 3 is no supplied material in the bill
        {"", "철근공", "인", "2", "0", "0", "", ""},
    };
    ASSERT_GE(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rows[i], want[i]) << "row " << i;
    // A99 has no item; the unit column F2 (flag 0) is forced by the size.
    EXPECT_EQ(rows.size(), want.size());
    EXPECT_TRUE(msgs_.shown().empty());
}

TEST_F(BillReports, RemarkChoices) {
    struct Case {
        const char *opt1, *bigo, *want;
        bool facility;
    } cases[] = {
        {"2|1|HY|NO|", "4|1|H|P|X|C|", "No.12/103%/별도", false},
        {"2|2|HY|NO|", "4|2|H|P|X|C|", "품셈.12/별도", false},
        {"2|2|HY|NO|", "4|4|H|P|X|C|", "SH12", true},
        {"2|2|HY|NO|", "4|4|H|P|X|C|", "H0012", false},
        // no reference: the extra text as it stands
        {"2|2|HY|NO|", "5|5|H|P|X|C|Z|", "/별도", false},
        // the lists as the option dialog stores them: codes, then the choice
        {"HY,HN|1|", "H,P,X,C,G|1|", "No.12/103%/별도", false},
        {"HY,HN|2|", "H,P,X,C,G|2|", "품셈.12/별도", false},
    };
    AddRows(p_.Table(TblNCode2), kListFields, {{"A01", "토공", "", "1", "식", "0", "0"}});
    // An overhead line of the cost summary: a formula child whose premium
    // field was never set shows no premium.
    AddRows(p_.Table(TblNCode1), kLineFields,
            {{"A01", "1", "H0012", "타설", "M3", "3", "20", "60", "", "103", "별도", ""},
             {"A01", "2", "F", "간접노무비", "식", "1", "0", "0", "J", "0", "", ""}});
    {
        TVynTable& h = p_.Table(TblHCode2);
        ASSERT_TRUE(h.Engine().SeekExact("H0012       "));
        ASSERT_EQ(h.Data().PutString("F_SCODE", "_SH12"), vyn::xbase::Status::Ok);
        ASSERT_EQ(h.Data().Commit(), vyn::xbase::Status::Ok);
    }
    for (const Case& c : cases) {
        std::string memo = BillMemo("RPTB02");
        SetRptInfoValue(memo, kOpt1, c.opt1);
        SetRptInfoValue(memo, kBigo, c.bigo);
        p_.WriteCatalogue({{"RPTB02", memo}});
        BillRunOptions o;
        o.facilityCodes = c.facility;
        ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "R", kBillBuild, o));
        const CaseRows rows = p_.ReadReport("P_RPTB02_R", {"F_BIGO"});
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1][0], c.want) << c.opt1 << " " << c.bigo;
        EXPECT_EQ(rows[2][0], "") << c.opt1 << " " << c.bigo;
    }
}

TEST_F(BillReports, PremiumBillReadsTheWorkTablesAfterTheRecalculation) {
    // The premium statement's work copies of the bill in the work folder.
    ASSERT_TRUE(CreateCodeHeaderTable(p_.WorkDir(), "BOQMOK", FoxDriver));
    ASSERT_TRUE(CreateCodeDetailTable(p_.WorkDir(), "BOQNAE", FoxDriver));
    int recalculated = 0;
    auto fill = [&] {
        ++recalculated;
        TVynTable mok, nae;
        EXPECT_TRUE(mok.OpenTable(p_.WorkDir(), "BOQMOK.DBF", "CDX"));
        EXPECT_TRUE(nae.OpenTable(p_.WorkDir(), "BOQNAE.DBF", "CDX"));
        AddRows(mok, kListFields, {{"A01", "토공", "", "1", "식", "0", "0"}});
        AddRows(nae, kLineFields,
                {{"A01", "1", "L0001", "철근공", "인", "2", "10", "20", "3", "100", "", ""},
                 {"A01", "2", "M0001", "레미콘", "M3", "1", "10", "10", "", "100", "", ""}});
        return true;
    };

    // Without the premium statement nothing is built.
    std::string notice;
    BillRunOptions o;
    o.notReady = [&](const std::string& text) { notice = text; };
    EXPECT_FALSE(RunRptB08(p_.project, p_.WorkDir(), "H", kBillBuild, o));
    EXPECT_EQ(notice, "할증내역서: 준비 중인 기능입니다.");
    EXPECT_FALSE(p_.ReportExists("P_RPTB08_H"));
    // A recalculation with errors builds nothing either.
    o.premiumRecalc = [] { return false; };
    EXPECT_FALSE(RunRptB08(p_.project, p_.WorkDir(), "H", kBillBuild, o));
    EXPECT_FALSE(p_.ReportExists("P_RPTB08_H"));

    o.premiumRecalc = fill;
    ASSERT_TRUE(RunRptB08(p_.project, p_.WorkDir(), "H", kBillBuild, o));
    EXPECT_EQ(recalculated, 1);
    // Any line with F_TUNIT 2 or 3 is supplied in the premium bill.
    EXPECT_EQ(
        p_.ReadReport("P_RPTB08_H", {"F_TYPE", "F_DES", "F_MA", "F_TUNIT"}),
        (CaseRows{{"M", "토공", "0", ""}, {"", "철근공", "0", "3"}, {"", "레미콘", "10", ""}}));
}

// Pages of the bill: P = 35 rows a page, the head row of A01 first.
TEST_F(BillReports, BillPagesBreakAtMarkedLines) {
    struct Case {
        int lines;      // detail lines of A01
        int markAt;     // 1-based line marked "S", 0 none
        int pages;      // page count
        int firstOnTwo; // 1-based line that starts page 2 (0 none)
    } cases[] = {
        {34, 0, 1, 0},   // head + 34 = 35 rows
        {35, 0, 2, 35},  // the 36th row starts page 2
        {20, 10, 2, 11}, // 11 rows, 24 fillers, then page 2
        {40, 35, 2, 35}, // a marked line at a page top is ordinary
    };
    AddRows(p_.Table(TblNCode2), kListFields, {{"A01", "토공", "", "1", "식", "0", "0"}});
    for (const Case& c : cases) {
        TVynTable& lines = p_.Table(TblNCode1);
        ASSERT_TRUE(lines.Zap());
        lines.Reopen();
        CaseRows rows;
        for (int i = 1; i <= c.lines; ++i)
            rows.push_back({"A01", std::to_string(i), "", "L" + std::to_string(i), "", "1", "", "1",
                            "", "100", "", i == c.markAt ? "S" : ""});
        AddRows(lines, kLineFields, rows);
        ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "S", kBillBuild));
        const CaseRows out = p_.ReadReport("P_RPTB02_S", {"F_DES", "F_PAGE"});
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back()[1], std::to_string(c.pages)) << c.lines << "/" << c.markAt;
        int onPageOne = 0;
        for (const auto& r : out)
            onPageOne += r[1] == "1";
        if (c.pages > 1) EXPECT_EQ(onPageOne, 35) << c.lines << "/" << c.markAt;
        if (c.firstOnTwo > 0) {
            const auto it =
                std::find_if(out.begin(), out.end(), [](const auto& r) { return r[1] == "2"; });
            ASSERT_NE(it, out.end());
            EXPECT_EQ((*it)[0], "L" + std::to_string(c.firstOnTwo));
        }
    }
}

TEST_F(BillReports, StatementHeadLinesAndMarks) {
    AddRows(p_.Table(TblJCode2), kListFields, {{"J01", "총괄", "", "1", "식", "100", "20"}});
    CaseRows lines;
    for (int i = 1; i <= 41; ++i)
        lines.push_back({"J01", std::to_string(i), "", "J" + std::to_string(i), "", "1", "", "1",
                         "", "100", "", i == 4 || i == 5 ? "S" : ""});
    AddRows(p_.Table(TblJCode1), kLineFields, lines);
    ASSERT_TRUE(RunRptB01(p_.project, p_.WorkDir(), "S", kBillBuild));
    const CaseRows out = p_.ReadReport("P_RPTB01_S", {"F_DES", "F_PAGE", "F_TOT"});
    // Head, J1..J3, then fillers to 35; the mark at J5 meets an empty page.
    ASSERT_GE(out.size(), 36u);
    EXPECT_EQ(out[0], (std::vector<std::string>{"총괄", "1", "120"}));
    EXPECT_EQ(out[3][0], "J3");
    EXPECT_EQ(out[4], (std::vector<std::string>{"", "1", "0"}));
    EXPECT_EQ(out[35], (std::vector<std::string>{"J6", "2", "1"}));
    // J6..J40 fill page 2, J41 is alone on page 3.
    EXPECT_EQ(out[69], (std::vector<std::string>{"J40", "2", "1"}));
    EXPECT_EQ(out.back(), (std::vector<std::string>{"J41", "3", "1"}));
    EXPECT_EQ(out.size(), 35u + 35u + 1u);
}

TEST_F(BillReports, EmptyStatementLeavesNoFile) {
    AddRows(p_.Table(TblJCode2), kListFields, {{"J01", "총괄", "", "1", "식", "100", "20"}});
    EXPECT_FALSE(RunRptB01(p_.project, p_.WorkDir(), "E", kBillBuild));
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].text,
              "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요");
    EXPECT_FALSE(p_.ReportExists("P_RPTB01_E"));
}

// A total that does not fit its report field (19 places, 6 decimals) is
// never printed blank: the build stops with a message naming the row, and
// leaves no report.
TEST_F(BillReports, ATotalThatDoesNotFitStopsTheBuildWithAMessage) {
    const std::vector<std::string> lineFields = {"F_CODE",  "F_SEQ",  "F_CODE1", "F_DES",
                                                 "F_QUNIT", "F_QQTY", "F_MA",    "F_LA"};
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> heads, lines;
        const char *code, *amount;
    } cases[] = {
        // an item's total of 1,200,000,000,000
        {"H",
         {{"A01", "토공", "", "1", "식", "600000000000", "600000000000"}},
         {{"A01", "1", "M0001", "토공", "식", "1", "5", "5"}},
         "A01",
         "1,200,000,000,000"},
        // a deduction line below the negative limit (one digit goes to the sign)
        {"L",
         {{"A02", "공제", "", "1", "식", "1", "1"}},
         {{"A02", "1", "M0001", "공제", "식", "1", "-60000000000", "-50000000000"}},
         "A02",
         "-110,000,000,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyntest::RptProject p;
        p.WriteCatalogue({{"RPTB02", BillMemo("RPTB02")}});
        ScriptedMessages msgs;
        AddRows(p.Table(TblNCode2), kListFields, c.heads);
        AddRows(p.Table(TblNCode1), lineFields, c.lines);
        EXPECT_FALSE(RunRptB02(p.project, p.WorkDir(), c.name, kBillBuild));
        ASSERT_EQ(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text,
                  std::string("보고서화일 작성 중에 오류가 발생했습니다.\r숫자가 필드 폭을 "
                              "넘습니다.\r코드 : ") +
                      c.code + "  필드 : F_TOT  금액 : " + c.amount);
        EXPECT_FALSE(p.ReportExists(std::string("P_RPTB02_") + c.name));
    }
}

TEST_F(BillReports, ACodeMissingFromTheCatalogueBuildsNothing) {
    Bill();
    p_.WriteCatalogue({{"RPTB01", BillMemo("RPTB01")}});
    EXPECT_FALSE(RunRptB02(p_.project, p_.WorkDir(), "M", kBillBuild));
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_NE(msgs_.shown()[0].text.find("RPTB02"), std::string::npos);
    EXPECT_FALSE(p_.ReportExists("P_RPTB02_M"));
}

TEST_F(BillReports, PrintFlagsThatAreNoNumberReadZero) {
    Bill();
    std::string memo = BillMemo("RPTB02");
    // F_DES without its size: F2 keeps its own flag; a flag "x" reads 0.
    SetRptInfoValue(memo, "F1", "1|1|1|1|30|100|S|F_DES|품명|품명|품명|0|N|L||40|0|1|");
    SetRptInfoValue(memo, "F7", "7|7|1|1|14|100|S|F_BIGO|비고|비고|비고|0|N|L||40|0|x|");
    p_.WriteCatalogue({{"RPTB02", memo}});
    ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "F", kBillBuild));
    const CaseRows out = p_.ReadReport("P_RPTB02_F", {"F_DES", "F_QUNIT", "F_BIGO"});
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[2], (std::vector<std::string>{"타설", "", ""}));
}

TEST_F(BillReports, ViewReopensASavedTable) {
    Bill();
    ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "V", kBillBuild));
    int pages = 0;
    std::string title;
    BillRunOptions o;
    o.preview = [&](TRptRun& run) {
        pages = run.TotalPages();
        title = GetRptInfoValue(run.layout.memo, kTitle);
        return true;
    };
    EXPECT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "P_RPTB02_V", kBillView, o));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(title, "내 역 서");
}

} // namespace

namespace {

TEST_F(BillReports, RegisteredEntriesRunWithTheGivenOptions) {
    Bill();
    std::map<std::string, BillEntry> entries;
    int previews = 0;
    BillRunOptions o;
    o.preview = [&](TRptRun&) { return ++previews > 0; };
    RegisterBillSeriesReports(
        [&](std::string_view code, BillEntry e) { entries[std::string(code)] = std::move(e); }, o);
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_TRUE(entries.count("RPTB02"));
    EXPECT_TRUE(entries["RPTB02"](p_.project, p_.WorkDir(), "G", kBillBuild));
    EXPECT_EQ(previews, 1);
}

} // namespace

namespace {

// Number cells of the bill body on the recording canvas.
TEST_F(BillReports, NumberCellsByRowKindAndDecimalSwitch) {
    struct Case {
        const char *optionSet, *ncut, *head, *price, *amount;
    } cases[] = {
        // the first OPTIONSET character "1": prices keep their own decimals,
        // amounts are cut to whole numbers; the head row uses MOKDEC 0
        {"1|0|2|1|5|3|1|", "N", "1,234", "20.5", "60"},
        // "0": prices keep at least PRCDEC, amounts exactly CSTDEC (cut)
        {"0|0|2|1|5|3|1|", "N", "1,234", "20.50", "60.7"},
        // bill items without NCUT "N": no decimals anywhere
        {"0|0|2|1|5|3|1|", "", "1,234", "20.5", "60"},
    };
    AddRows(p_.Table(TblNCode2), kListFields, {{"A01", "토공", "", "1", "식", "1234.56", "0"}});
    AddRows(p_.Table(TblNCode1), kLineFields,
            {{"A01", "1", "", "타설", "M3", "3", "20.5", "60.75", "", "100", "", ""}});
    for (const Case& c : cases) {
        std::string memo = BillMemo("RPTB02");
        SetRptInfoValue(memo, kOptionSet, c.optionSet);
        SetRptInfoValue(memo, kNCut, c.ncut);
        SetRptInfoValue(memo, kPrcDec, "2");
        SetRptInfoValue(memo, kCstDec, "1");
        SetRptInfoValue(memo, kMokDec, "0");
        p_.WriteCatalogue({{"RPTB02", memo}});
        RecordingCanvas canvas;
        BillRunOptions o;
        o.preview = [&](TRptRun& run) {
            run.DrawPage(canvas, 1);
            return true;
        };
        ASSERT_TRUE(RunRptB02(p_.project, p_.WorkDir(), "N", kBillBuild, o));
        const auto texts = canvas.Texts();
        auto has = [&](const std::string& t) {
            return std::find_if(texts.begin(), texts.end(), [&](const std::string& s) {
                       return vyn::Trim(s) == t;
                   }) != texts.end();
        };
        EXPECT_TRUE(has(c.head)) << c.optionSet << c.ncut;
        EXPECT_TRUE(has(c.price)) << c.optionSet << c.ncut;
        EXPECT_TRUE(has(c.amount)) << c.optionSet << c.ncut;
    }
}

} // namespace
