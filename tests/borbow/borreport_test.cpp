// The resource summary report of one item: lines from the item's rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "borbow/borreport.h"
#include "support/fulldisk.h"
#include "support/testutil.h"

namespace {

using namespace vyn;

class FakeSource : public BorReportSource {
public:
    std::map<std::string, BorResource> res; // letter + code
    std::vector<BorLumpItem> lumps;
    std::optional<BorResource> Resource(char letter, const std::string& code) override {
        std::string c = code;
        while (!c.empty() && c.back() == ' ')
            c.pop_back();
        auto it = res.find(std::string(1, letter) + c);
        if (it == res.end()) return std::nullopt;
        return it->second;
    }
    std::vector<BorLumpItem> LumpItems(const std::string&) override { return lumps; }
    // "$" at 1200; "YEN" cannot be evaluated.
    std::optional<long double> CurrencyFactor(const std::string& unit) override {
        if (unit == "$") return 1200.0L;
        if (unit == "YEN") return std::nullopt;
        return 1.0L;
    }
    int MaterialPriceDigits() override { return 2; }
};

// One line as "page|sos|code|des|qty|prc|amt|bigo" with numbers in %g.
std::string Show(const BorRptLine& l) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d|%s|%s|%s|%.7Lg|%.7Lg|%.7Lg|%s", l.page, l.sos.c_str(),
                  l.code.substr(0, l.code.find_last_not_of(' ') + 1).c_str(), l.des.c_str(), l.qty,
                  l.prc, l.amt, l.bigo.c_str());
    return buf;
}

std::vector<std::string> Lines(const std::vector<BorRptRow>& rows, FakeSource& src,
                               int lastLine = 50) {
    std::vector<std::string> out;
    for (const BorRptLine& l : BuildBorReportLines(rows, src, "A01", lastLine))
        out.push_back(Show(l));
    return out;
}

FakeSource Resources() {
    FakeSource s;
    s.res["LL001"] = {"보통인부", "", "인", 1000, 0, 0};
    s.res["MM001"] = {"시멘트", "40kg", "포", 0, 500, 0};
    s.res["EE001"] = {"굴삭기", "0.7m3", "HR", 100, 50, 20};
    s.res["GG001"] = {"운반비", "", "식", 10, 20, 30};
    return s;
}

TEST(BorReport, KeyPieces) {
    const std::vector<std::vector<std::string>> cases = {
        // key, part, result
        {"E001L=M", "1", "E"},       {"E001L=M", "50", "L"},
        {"E001L=M", "100", "M"},     {"E001L=M", "E=L", "L=M"},
        {"E001L=M", "CODE", "E001"}, {"E001L=M", "X", ""},
        {" GL=L ", "CODE", "G"},     {"", "1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGubun(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(BorReport, DirectAndMovedGroups) {
    FakeSource src = Resources();
    struct Case {
        const char* name;
        std::vector<BorRptRow> rows;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"labour 2.5 at 1000",
         {{"L001L=L", 2.5}},
         {"1|T||직  종     |0|0|0|", "1||L001|보통인부|2.5|1000|2500|",
          "1|||*** 투 입 노 무 비 합 계 ***|0|0|2500|"}},
        {"equipment with all three parts",
         {{"E001L=L", 3}, {"E001M=M", 3}, {"E001E=E", 3}},
         {"1|T||장  비     |0|0|0|", "1||E001|굴삭기|3|170|510|",
          "1|||*** 투 입 장 비 비 합 계 ***|0|0|510|"}},
        // The moved labour part is priced once, in its own group.
        {"equipment with the labour part moved",
         {{"E001L=M", 3}, {"E001M=M", 3}, {"E001E=E", 3}},
         {"1|T||장  비     |0|0|0|", "1||E001|굴삭기|3|70|210|",
          "1|||*** 투 입 장 비 비 합 계 ***|0|0|210|", "2|T||노무비에 대한 재료비|0|0|0|",
          "2||E001|굴삭기|3|100|300|", "2|||*** 기 타 재 료 비 합 계 ***|0|0|300|"}},
        // 관급 material stored with N is looked up as M and titled 관급.
        {"government-supplied material",
         {{"N001M=M", 4}},
         {"1|T||관 급 자 재|0|0|0|", "1||M001|시멘트|4|500|2000|",
          "1|||*** 투 입 재 료 비 (관 급) 합 계 ***|0|0|2000|"}},
        // A missing equipment code keeps its quantity, priced 0.
        {"missing equipment",
         {{"E999L=L", 2}, {"E999M=M", 2}},
         {"1|T||장  비     |0|0|0|", "1||E999||2|0|0|", "1|||*** 투 입 장 비 비 합 계 ***|0|0|0|"}},
        {"only moved rows",
         {{"L001L=E", 2}},
         {"1|T||노무비에 대한 경비|0|0|0|", "1||L001|보통인부|2|1000|2000|",
          "1|||*** 기 타 경 비 합 계 ***|0|0|2000|"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.rows, src), c.lines) << c.name;
}

TEST(BorReport, LumpSumsAndTheirList) {
    FakeSource src = Resources();
    BorLumpItem bill{"A02", true, "I.배수공", 900, {{30, 400}, {40, 0}, {50, 500}}};
    BorLumpItem noLines{"A03", true, "I.구조물공", 100, {}};
    BorLumpItem analysis{"H01", false, "거푸집", 600, {}};
    BorLumpItem zero{"H02", false, "철근", 0, {}};
    src.lumps = {bill, noLines, analysis, zero};
    const std::vector<BorRptRow> rows = {
        {"GL=L", 1000}, {"GM=M", 500}, {"GE=E", 0}, {"G001L=L", 2}, {"L001L=L", 1}};
    const std::vector<std::string> want = {
        "1|T||계약단가/경비|0|0|0|",
        "1||G001|운반비|2|10|20|",
        "1||G|각종 Lump-Sum 금액|0|0|1500|",
        "1|||*** 투 입 계약단가/경비 합 계 ***|0|0|1520|",
        "2|||  < Lump-Sum 리스트 >|0|0|0|",
        "2|||I.배수공|0|0|900|A02",
        "2||| A02.30|0|0|400|",
        "2||| A02.50|0|0|500|",
        "2|||거푸집|0|0|600|H01",
        "3|T||직  종     |0|0|0|",
        "3||L001|보통인부|1|1000|1000|",
        "3|||*** 투 입 노 무 비 합 계 ***|0|0|1000|",
    };
    EXPECT_EQ(Lines(rows, src), want);
}

TEST(BorReport, PagesRepeatTheTitle) {
    FakeSource src;
    std::vector<BorRptRow> rows;
    for (int i = 1; i <= 4; ++i)
        rows.push_back({"L00" + std::to_string(i) + "L=L", 1});
    // Two lines below the title: header + 2, then the title again.
    const auto lines = BuildBorReportLines(rows, src, "A01", 2);
    std::vector<std::string> got;
    for (const auto& l : lines)
        got.push_back(std::to_string(l.page) + l.sos + l.code.substr(0, 4));
    const std::vector<std::string> want = {"1T",    "1L001", "1L002", "2T",
                                           "2L003", "2L004", "3T",    "3"};
    EXPECT_EQ(got, want);
    EXPECT_EQ(lines[6].des, lines[0].des);
}

// A dollar-priced material counts in won in the report and the view alike;
// a unit whose rate cannot be evaluated gives no line.
TEST(BorReport, CurrencyAndTheViewForm) {
    FakeSource src = Resources();
    src.res["MM002"] = {"수입강재", "", "$", 0, 10, 0};
    src.res["MM003"] = {"엔화자재", "", "YEN", 0, 7, 0};
    const std::vector<BorRptRow> rows = {
        {"M002M=M", 3}, {"M003M=M", 1}, {"GL=L", 400}, {"GM=M", 100}, {"L001L=E", 2}};
    const std::vector<std::string> report = {
        "1|T||계약단가/경비|0|0|0|",
        "1||G|각종 Lump-Sum 금액|0|0|500|",
        "1|||*** 투 입 계약단가/경비 합 계 ***|0|0|500|",
        "2|||  < Lump-Sum 리스트 >|0|0|0|",
        "3|T||사 급 자 재|0|0|0|",
        "3||M002|수입강재|3|10|36000|",
        "3|||*** 투 입 재 료 비 (사 급) 합 계 ***|0|0|36000|",
        "4|T||노무비에 대한 경비|0|0|0|",
        "4||L001|보통인부|2|1000|2000|",
        "4|||*** 기 타 경 비 합 계 ***|0|0|2000|",
    };
    EXPECT_EQ(Lines(rows, src), report);
    const std::vector<std::string> view = {
        "0|T||<계약단가/경비>|0|0|0|",          "0||G|각종 Lump-Sum 금액|1|500|500|",
        "0|||▶투입계약단가/경비합계◀|0|0|500|", "0|T||<사 급 자 재>|0|0|0|",
        "0||M002|수입강재|3|10|36000|",         "0|||▶투입재료비(사급)합계◀|0|0|36000|",
        "0|T||<노무비에 대한 경비>|0|0|0|",     "0||L001|보통인부|2|1000|2000|",
        "0|||▶기타경비합계◀|0|0|2000|",
    };
    std::vector<std::string> got;
    for (const BorRptLine& l : BuildBorViewLines(rows, src))
        got.push_back(Show(l));
    EXPECT_EQ(got, view);
}

// Figures whose binary value lies just below their decimal one are cut on
// their decimal text, in the report and the view alike: 45.8 stays 45.8,
// 45.8 x 100,000 is 4,580,000, a dollar price of 0.3 at 1200 is 360.
TEST(BorReport, FiguresAreCutOnTheirDecimalText) {
    FakeSource src;
    src.res["LL001"] = {"보통인부", "", "인", 100000, 0, 0};
    src.res["MM001"] = {"시멘트", "", "포", 0, 10, 0};
    src.res["MM002"] = {"모래", "", "M3", 0, 0.3, 0};
    src.res["MM003"] = {"수입강재", "", "$", 0, 0.3, 0};
    src.res["EE001"] = {"굴삭기", "", "HR", 100, 0, 0};
    struct Case {
        BorRptRow row;
        double qty, prc, amt;
    };
    const std::vector<Case> cases = {
        {{"L001L=L", 45.8}, 45.8, 100000, 4580000},
        {{"M001M=M", 4.1}, 4.1, 10, 41},
        {{"M002M=M", 10}, 10, 0.3, 3},
        {{"M003M=M", 1}, 1, 0.3, 360},
        {{"E001L=L", 8.1}, 8.1, 100, 810},
        {{"L001L=M", 0.37}, 0.37, 100000, 37000},
        {{"L001L=L", 0.21}, 0.21, 100000, 21000},
    };
    for (const Case& c : cases)
        for (const bool view : {false, true}) {
            SCOPED_TRACE(c.row.key + (view ? " view" : " report"));
            const auto lines = view ? BuildBorViewLines({c.row}, src)
                                    : BuildBorReportLines({c.row}, src, "A01", 50);
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[1].qty, (long double)c.qty);
            EXPECT_EQ(lines[1].prc, (long double)c.prc);
            EXPECT_EQ(lines[1].amt, (long double)c.amt);
            EXPECT_EQ(lines[2].amt, (long double)c.amt); // the group's total
        }
}

// A sheet adds up as printed: lines in whole won, each total the sum of
// its lines (210.6 and 100.6 print as 210 and 100 under 310), the lump
// sums' line (100.6 + 200.6 print as 301) taken into its group once, a
// lump-sum list item the sum of its lines.
TEST(BorReport, TotalsAddUpAsPrinted) {
    FakeSource src = Resources();
    src.res["LL002"] = {"특별인부", "", "인", 1000, 0, 0};
    src.lumps = {{"A02", true, "I.배수공", 901.2, {{30, 400.6}, {50, 500.6}}}};
    const std::vector<BorRptRow> rows = {{"L001L=L", 0.2106},
                                         {"L002L=L", 0.1006},
                                         {"GL=L", 100.6},
                                         {"GM=M", 200.6},
                                         {"G001L=L", 0.58}};
    const std::vector<std::string> report = {
        "1|T||계약단가/경비|0|0|0|",
        "1||G001|운반비|0.58|10|5|",
        "1||G|각종 Lump-Sum 금액|0|0|301|",
        "1|||*** 투 입 계약단가/경비 합 계 ***|0|0|306|",
        "2|||  < Lump-Sum 리스트 >|0|0|0|",
        "2|||I.배수공|0|0|900|A02",
        "2||| A02.30|0|0|400|",
        "2||| A02.50|0|0|500|",
        "3|T||직  종     |0|0|0|",
        "3||L001|보통인부|0.2106|1000|210|",
        "3||L002|특별인부|0.1006|1000|100|",
        "3|||*** 투 입 노 무 비 합 계 ***|0|0|310|",
    };
    EXPECT_EQ(Lines(rows, src), report);
    const std::vector<std::string> view = {
        "0|T||<계약단가/경비>|0|0|0|",
        "0||G001|운반비|0.58|10|5|",
        "0||G|각종 Lump-Sum 금액|1|301.2|301|",
        "0|||▶투입계약단가/경비합계◀|0|0|306|",
        "0|T||< 직  종 >|0|0|0|",
        "0||L001|보통인부|0.2106|1000|210|",
        "0||L002|특별인부|0.1006|1000|100|",
        "0|||▶투입노무비합계◀|0|0|310|",
    };
    std::vector<std::string> got;
    for (const BorRptLine& l : BuildBorViewLines(rows, src))
        got.push_back(Show(l));
    EXPECT_EQ(got, view);
}

// The second pass over the moved rows is followed row by row; it begins
// once the first pass is done and only then.
TEST(BorReport, TheSecondPassIsFollowed) {
    FakeSource src = Resources();
    std::vector<std::pair<int, int>> moved;
    const auto follow = [&](int done, int total) { moved.emplace_back(done, total); };
    const std::vector<BorRptRow> rows = {{"L001L=L", 1}, {"L001L=E", 2}, {"M001M=L", 1}};
    BuildBorReportLines(rows, src, "A01", 50, {}, follow);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    moved.clear();
    BuildBorViewLines({{"L001L=L", 1}}, src, {}, follow);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 0}}));
    moved.clear();
    BuildBorReportLines(
        rows, src, "A01", 50, [] { return false; }, follow);
    EXPECT_TRUE(moved.empty());
}

TEST(BorReport, CancelKeepsWhatWasWritten) {
    FakeSource src = Resources();
    int steps = 0;
    const auto lines = BuildBorReportLines({{"L001L=L", 1}, {"M001M=M", 1}}, src, "A01", 50,
                                           [&] { return ++steps < 2; });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].sos, "T");
}

} // namespace

// A report table whose layout memo the disk cannot take is refused (the
// build then says so), never left with its lines and without its layout.
TEST(BorReport, ATableTheDiskCannotTakeIsRefused) {
    vyntest::TempDir dir;
    std::vector<BorRptLine> lines(3);
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].page = 1;
        lines[i].code = "M" + std::to_string(i + 1);
        lines[i].qty = 2;
    }
    const std::string layout(300, 'L');
    {
        vyntest::FullDiskFor full("/RT.FPT");
        EXPECT_FALSE(WriteBorReportTable(dir.str(), "RT", lines, layout, 2));
    }
    EXPECT_TRUE(WriteBorReportTable(dir.str(), "RT", lines, layout, 2));
}

// A line whose amount does not fit F_AMT (19 places, 6 of them decimals)
// fails the table, named in the fault text, and leaves no table: the
// report never shows a blank for it.
TEST(BorReport, AnAmountTooWideForItsFieldFailsTheTable) {
    vyntest::TempDir dir;
    std::vector<BorRptLine> lines(2);
    lines[0].code = "M1";
    lines[0].qty = 2;
    lines[1].code = "L9";
    lines[1].qty = 3;
    lines[1].prc = 400000000000;
    lines[1].amt = 1200000000000;
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "view" : "report");
        std::string fault;
        EXPECT_FALSE(view ? WriteBorViewTable(dir.str(), "RT", lines, 2, &fault)
                          : WriteBorReportTable(dir.str(), "RT", lines, "", 2, &fault));
        EXPECT_EQ(fault, "숫자가 필드 폭을 넘습니다.\r코드 : L9  필드 : F_AMT  금액 : 1,200,000,000,000");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "RT.DBF"));
    }
}
