// The direct list print over a small project: which items print, their
// pages, the detail and rate lines and the memos.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/codescheme.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptmprint.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

class Pages : public RptPageSink {
public:
    std::vector<RecordingCanvas> pages;
    RptCanvas* BeginPage() override { return &pages.emplace_back(); }
    void EndPage() override {}
    std::vector<std::string> Texts(size_t page) const { return pages.at(page).Texts(); }
    bool Has(size_t page, const std::string& part) const {
        const auto texts = Texts(page);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
};

const std::vector<std::string> kHeadFields = {"F_CODE",  "F_DES", "F_SIZE", "F_QQTY",
                                              "F_QUNIT", "F_TF",  "F_TFNO", "F_TFNOS"};
const std::vector<std::string> kLineFields = {"F_CODE", "F_SEQ",   "F_CODE1", "F_DES",  "F_SIZE",
                                              "F_QQTY", "F_QUNIT", "F_TUNIT", "F_QINC", "F_TMOD",
                                              "F_TQTY", "F_QVAL",  "F_QMOD"};

// Three bill items; A001 has a material line (관급, 105 %), a sheet line at
// the standard rates and one at 50 % labour, and a memo.
struct Bill : vyntest::RptProject {
    Bill() {
        vyntest::AddRows(Table(TblNCode2), kHeadFields,
                         {{"A001", "토공사", "터파기", "1200", "M3", "T", "1", ""},
                          {"A002", "철근콘크리트", "", "0", "식", "F", "2", "7"},
                          {"B001", "포장", "아스팔트", "35.5", "M2", "T", "3", ""}});
        // F_CODE, F_SEQ, F_CODE1, F_DES, F_SIZE, F_QQTY, F_QUNIT, F_TUNIT, F_QINC,
        // F_TMOD, F_TQTY, F_QVAL, F_QMOD
        vyntest::AddRows(
            Table(TblNCode1), kLineFields,
            {{"A001", "1", "M0001", "레미콘", "25-240-15", "12.5", "M3", "2", "105", "100", "100",
              "100", "0"},
             {"A001", "2", "H0001", "거푸집", "", "3", "M2", "", "100", "100", "100", "100", "0"},
             {"A001", "3", "H0002", "철근가공", "", "1", "TON", "", "100", "50", "100", "100", "0"},
             {"A002", "1", "L0001", "보통인부", "", "0.2", "인", "", "100", "100", "100", "100",
              "0"},
             {"B001", "1", "E0001", "굴삭기", "0.7M3", "2", "HR", "", "100", "100", "100", "100",
              "1.5"}});
        // The calculation basis's line shows its memo.
        TVynTable& lines = Table(TblNCode1);
        lines.Go(4);
        EXPECT_EQ(lines.Data().WriteMemo("F_MEMO", "0.2*1"), xbase::Status::Ok);
        EXPECT_EQ(lines.Data().Commit(), xbase::Status::Ok);
        xbase::Table& h = Table(TblNCode2).Data();
        Table(TblNCode2).Go(1);
        EXPECT_EQ(h.WriteMemo("F_MEMO", "첫 줄\r\n둘째 줄"), xbase::Status::Ok);
        EXPECT_EQ(h.Commit(), xbase::Status::Ok);
    }
};

} // namespace

TEST(MPrintList, PrintsEachItemOnItsOwnPage) {
    Bill bill;
    bill.Table(TblNCode2).SetOrder(0);
    bill.Table(TblNCode2).Go(2);
    Pages out;
    const TMPrintResult r =
        PrintMPrintList(bill.project, {kMPrintBill, kMPrintAll, "A001", ""}, out);
    EXPECT_EQ(r.heads, 3);
    ASSERT_EQ(r.pages, 3);
    ASSERT_EQ(out.pages.size(), 3u);
    const auto first = out.Texts(0);
    EXPECT_EQ(first.front(), "Dump List " + std::string(65, ' ') + "VYN Ver 4.3");
    EXPECT_EQ(first.back(), std::string(76, ' ') + " <Continue> ");
    EXPECT_EQ(first[2].substr(0, 13), "A001         ");
    EXPECT_NE(first[2].find("1,200 M3     [T1]"), std::string::npos) << first[2];
    EXPECT_EQ(first[4], "      첫 줄");
    EXPECT_EQ(first[5], "      둘째 줄");
    EXPECT_TRUE(out.Has(0, "    1 M0001        레미콘"));
    EXPECT_TRUE(out.Has(0, "관급 할증:105%"));
    // The sheet line at the standard rates has no rate line; 50 % labour has.
    const std::string rates = std::string(17, ' ') + "LA : 50.00%";
    EXPECT_EQ(
        std::count_if(first.begin(), first.end(),
                      [](const std::string& t) { return t.find("LA : ") != std::string::npos; }),
        1);
    EXPECT_TRUE(out.Has(0, rates));
    // F heads show their calculation-basis number; equipment lines their OP.
    EXPECT_TRUE(out.Has(1, "[F7]"));
    EXPECT_TRUE(out.Has(1, "     ]0.2*1"));
    EXPECT_TRUE(out.Has(2, "OP=1.5"));
    std::string rule;
    for (int i = 0; i < 38; ++i)
        rule += "─";
    EXPECT_EQ(out.Texts(2).back(), "End of List " + rule);
    // Lines advance on the fixed grid: 140 dots = 5.9 mm.
    const auto& ops = out.pages[0].ops;
    EXPECT_EQ(ops[0].rect.top, kMPrintOriginY + MPrintUnits(200));
    EXPECT_EQ(ops[1].rect.top, kMPrintOriginY + MPrintUnits(300));
    EXPECT_EQ(ops[2].rect.top, kMPrintOriginY + MPrintUnits(440));
    EXPECT_EQ(ops[0].rect.left, kMPrintOriginX + MPrintUnits(10));
    // The head table stands where it stood.
    EXPECT_EQ(bill.Table(TblNCode2).RecNo(), 2u);
    EXPECT_EQ(bill.Table(TblNCode2).IndexOrd(), 0);
}

TEST(MPrintList, RangeAndContentChoice) {
    Bill bill;
    vyntest::AddRows(bill.Table(TblHCode2), kHeadFields,
                     {{"H0001", "일위대가", "", "1", "M3", "T", "1", ""},
                      {"H0002", "산근", "", "1", "M3", "F", "", "1"}});
    struct Case {
        int kind, content;
        const char *start, *end;
        int heads;
    } cases[] = {
        {kMPrintBill, kMPrintAll, "A0015", "", 2},    // starts at the next code
        {kMPrintBill, kMPrintAll, "A001", "A002", 2}, // the end code is printed
        {kMPrintBill, kMPrintAll, "C", "", 0},        // nothing after the last
        {kMPrintAnalysis, kMPrintAll, "", "", 2},     //
        {kMPrintAnalysis, kMPrintBases, "", "", 1},   // F_TF not "T"
        {kMPrintAnalysis, kMPrintSheets, "", "", 1},  // F_TF "T"
        {kMPrintTakeOff, kMPrintAll, "", "", 0},      // an empty table
    };
    for (const Case& c : cases) {
        Pages out;
        const TMPrintResult r =
            PrintMPrintList(bill.project, {c.kind, c.content, c.start, c.end}, out);
        EXPECT_EQ(r.heads, c.heads) << c.kind << " " << c.start;
        EXPECT_EQ(r.pages, std::max(1, c.heads));
        EXPECT_EQ(out.Texts(out.pages.size() - 1).back().substr(0, 12), "End of List ");
    }
}

TEST(MPrintList, LongItemsBreakWithinTheirPage) {
    vyntest::RptProject p;
    vyntest::AddRows(p.Table(TblNCode2), kHeadFields,
                     {{"A001", "긴 항목", "", "1", "M3", "T", "1", ""}});
    vyntest::CaseRows lines;
    for (int i = 1; i <= 60; ++i) // sheet lines with a rate line each: the tallest blocks
        lines.push_back({"A001", std::to_string(i), "H0002", "철근가공", "", "1", "TON", "", "100",
                         "50", "100", "100", "0"});
    vyntest::AddRows(p.Table(TblNCode1), kLineFields, lines);
    Pages out;
    const TMPrintResult r = PrintMPrintList(p.project, {kMPrintBill, kMPrintAll, "", ""}, out);
    ASSERT_GE(r.pages, 3);
    for (size_t page = 0; page < out.pages.size(); ++page) {
        const auto texts = out.Texts(page);
        EXPECT_EQ(texts.front().substr(0, 10), "Dump List ");
        if (page + 1 < out.pages.size())
            EXPECT_EQ(texts.back(), std::string(76, ' ') + " <Continue> ");
        for (const auto& op : out.pages[page].ops) // nothing falls off the paper
            EXPECT_LE(op.rect.bottom, 2970 - 100) << "page " << page + 1;
    }
    // Every sheet line and its rate line printed once.
    int printed = 0;
    for (size_t page = 0; page < out.pages.size(); ++page)
        for (const auto& t : out.Texts(page))
            printed += t.find("H0002") != std::string::npos;
    EXPECT_EQ(printed, 60);
}
