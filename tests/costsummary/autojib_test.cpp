// The automatic builder without its window: row commands and variable names,
// the calculation in dependency order with its messages, the rewrite of the
// formulas for the bill, the profit adjustment, the sheet files and the
// application to the bill.

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/jibtemplate.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/autojib.h"
#include "costsummary/directcostline.h"
#include "costsummary/jibsheet.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/filerecorder.h"
#include "support/runfaults.h"
#include "support/syscallsweep.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

namespace fs = std::filesystem;

struct R {
    const char* var;
    const char* name;
    const char* formula = "";
    const char* rate = "";
    const char* amount = "";
    const char* tag = "";
    const char* sos = "";
    const char* add = "";
};

TAutoJib Sheet(std::initializer_list<R> rows) {
    TAutoJib j;
    for (const R& r : rows) {
        JibRow row;
        const std::string v = r.var;
        const std::string indent = v.empty() || v[0] == 'D' || v == "ABC" ? ""
                                   : v.size() == 1                        ? "     "
                                                                          : "          ";
        row.name = indent + r.name;
        row.var = v;
        row.formula = r.formula;
        row.rate = r.rate;
        row.amount = r.amount;
        row.tag = r.tag;
        row.sos = r.sos;
        row.add = r.add;
        j.rows.push_back(row);
    }
    return j;
}

// A small statement: direct costs 1,000 / 2,000 / 500, indirect labour 15 %,
// overhead 6 %, profit 15 % of labour, expense and overhead, VAT 10 %.
TAutoJib Statement() {
    return Sheet({{"A", "재료비"},
                  {"A01", "직접재료비", "", "", "1,000", "MA"},
                  {"B", "노무비"},
                  {"B01", "직접노무비", "", "", "2,000", "LA"},
                  {"B02", "간접노무비", "B01", "15", "", "간노"},
                  {"C", "경비"},
                  {"C01", "기계경비", "", "", "500", "EQ"},
                  {"ABC", "순공사원가", "", "", "", "", "*"},
                  {"D01", "일반관리비", "ABC", "6", "", "일관"},
                  {"D02", "이윤", "B + C + D01", "15", "", "이윤"},
                  {"D03", "총원가", "ABC + D01 + D02", "100", "", "", "*"},
                  {"D04", "부가가치세", "D03", "10"},
                  {"D05", "총공사비", "D03 + D04", "100", "", "", "*"}});
}

std::string AmountOf(const TAutoJib& j, const std::string& var) {
    for (const JibRow& r : j.rows)
        if (r.var == var) return r.amount;
    return "?";
}

TEST(AutoJibCalc, AmountsAndSharesOfAStatement) {
    TAutoJib j = Statement();
    j.Calculate();
    ASSERT_TRUE(j.messages.empty()) << j.messages.front();
    const std::pair<const char*, const char*> want[] = {
        {"A", "1,000"}, {"B02", "300"}, {"B", "2,300"},   {"C", "500"},   {"ABC", "3,800"},
        {"D01", "228"}, {"D02", "454"}, {"D03", "4,482"}, {"D04", "448"}, {"D05", "4,930"}};
    for (auto [var, amount] : want)
        EXPECT_EQ(AmountOf(j, var), amount) << var;
    EXPECT_EQ(j.rows.back().share, "100");
    EXPECT_EQ(j.rows[1].share, "20.28"); // 1000 / 4930
    EXPECT_TRUE(j.profit.found);
    EXPECT_EQ(j.profit.base, 3028);
    EXPECT_EQ(j.FormatRateRefs("B02"), "직접노무비의 15%");
    EXPECT_EQ(j.FormatRateRefs("D03"), "순공사원가,일반관리비,이윤");
}

TEST(AutoJibCalc, FaultsBecomeMessages) {
    struct Case {
        const char* what;
        TAutoJib sheet;
        std::vector<std::string> messages;
    } cases[] = {
        {"numbers are names",
         Sheet(
             {{"A", "재료비"}, {"A01", "자재", "", "", "100"}, {"D01", "할증", "A01*0.05", "100"}}),
         {"할증 : [A01*0.05] -> 변수 0 을(를) 계산할 수 없습니다.\t3",
          "할증 : [A01*0.05] -> 변수 05 을(를) 계산할 수 없습니다.\t3"}},
        {"cycle named",
         Sheet({{"A", "재료비"}, {"D01", "가", "D02", "100"}, {"D02", "나", "D01", "100"}}),
         {"변수 D01, D02 이(가) 서로를 참조하여 계산할 수 없습니다.\t2"}},
        {"overflow",
         Sheet({{"A", "재료비"},
                {"A01", "자재", "", "", "900,000,000,000"},
                {"D01", "합계", "A01 + A01", "100"}}),
         {"합계 : [A01 + A01] --> Syntax Error 1조원이 넘는 금액\t3"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.sheet.rows.front().share = "50";
        c.sheet.Calculate();
        EXPECT_EQ(c.sheet.messages, c.messages);
        EXPECT_EQ(c.sheet.rows.front().share, "");
    }
}

TEST(AutoJibCalc, RatesAdditionalAmountsAndEmptyGroups) {
    TAutoJib j = Sheet({{"A", "재료비"},
                        {"B", "노무비"},
                        {"B01", "직접노무비", "", "", "1,000", "LA"},
                        {"B02", "보조", "B01", "", "", "", "", "70"},
                        {"C", "경비"},
                        {"ABC", "순공사원가", "", "", "", "", "", "5"},
                        {"D01", "제외", "ABC", "50", "", "", "*", "9"},
                        {"D02", "합계", "ABC + D01", "100"}});
    j.Calculate();
    ASSERT_TRUE(j.messages.empty());
    EXPECT_EQ(AmountOf(j, "A"), "0");       // no detail rows: keeps its amount, 0 when empty
    EXPECT_EQ(AmountOf(j, "B02"), "70");    // empty rate: 0 plus the additional amount
    EXPECT_EQ(AmountOf(j, "ABC"), "1,070"); // never adds its additional amount
    EXPECT_EQ(AmountOf(j, "D01"), "535");
    EXPECT_EQ(AmountOf(j, "D02"), "1,605");
}

TEST(AutoJibRows, VariableNamesTagsAndTheFullGroup) {
    TAutoJib j = Sheet(
        {{"B", "노무비"}, {"B01", "a"}, {"B02", "b"}, {"B03", "c"}, {"B04", "d"}, {"B05", "e"}});
    JibRowInput in;
    in.name = "고용보험료";
    ASSERT_TRUE(j.InsertRow(3, JibInsert::Below, in));
    EXPECT_EQ(j.rows[4].var, "B06");
    EXPECT_EQ(j.rows[4].tag, "고보");
    EXPECT_EQ(j.rows[4].name, "          고용보험료");
    j.DeleteRow(2);
    in.name = "퇴직공제부금";
    ASSERT_TRUE(j.InsertRow(0, JibInsert::Sub, in));
    EXPECT_EQ(j.rows[1].var, "B02");
    EXPECT_EQ(j.rows[1].tag, ""); // sub-rows take no tag
    in.name = "환경보전비";
    ASSERT_TRUE(j.InsertRow(int(j.rows.size()), JibInsert::AtBlank, in));
    EXPECT_EQ(j.rows.back().var, "D01");
    EXPECT_EQ(j.rows.back().name, "환경보전비");

    TAutoJib full = Sheet({{"A", "재료비"}});
    for (int n = 0; n < 99; ++n)
        ASSERT_TRUE(full.InsertRow(0, JibInsert::Sub, in));
    std::string error;
    EXPECT_FALSE(full.InsertRow(0, JibInsert::Sub, in, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(full.rows.size(), 100u);
}

TEST(AutoJibApply, PartExpressionsAndMemos) {
    TAutoJib j = Statement();
    j.Calculate();
    j.NumberBillRows(100);
    j.BuildBillMemos(100);
    auto item = [&](const char* v) { return *j.ItemOf(v); };
    EXPECT_EQ(item("A01").billSeq, 110);
    EXPECT_EQ(item("B02").billSeq, 120);
    EXPECT_EQ(item("ABC").billSeq, 130);
    EXPECT_EQ(item("D01").billSeq, 140);
    EXPECT_EQ(item("B02").partMemo, ".LA = (LA(110)) * 15 / 100");
    EXPECT_EQ(item("D01").partMemo, ".EQ = (EQ(110) + LA(120) + LA(110) + MA(110)) * 6 / 100");
    EXPECT_EQ(item("A01").partMemo, ".MA = MA(1, -1, 100)");
    // An excluded total splits into its parts; references of other parts go
    // with one operator.
    EXPECT_EQ(item("D03").partMemo, ".MA = MA(110)\r\n.LA = LA(120) + LA(110)\r\n"
                                    ".EQ = EQ(110)     + EQ(140) + EQ(150)");

    // Items without a formula post their amount, or 0 when they have none
    // (an empty part line would fail the bill's calculation).
    TAutoJib bare = Sheet({{"A", "재료비"},
                           {"A01", "직접재료비", "", "", "1,000", "MA"},
                           {"A02", "간접재료비"},
                           {"A03", "작업설", "", "", "250"}});
    bare.Calculate();
    bare.NumberBillRows(0);
    bare.BuildBillMemos(0);
    EXPECT_EQ(bare.ItemOf("A02")->partMemo, ".MA = 0");
    EXPECT_EQ(bare.ItemOf("A03")->partMemo, ".MA = 250");

    struct Case {
        const char* expanded;
        int part;
        const char* want;
    } cases[] = {
        {"A01 + B01", 1, "MA(110)"},           {"B01 + A01", 1, "MA(110)"},
        {"(B01) * 2 + A01", 1, "2 + MA(110)"}, {"(B01)", 1, "0"},
        {"B01 - (A01)", 2, "LA(110)"},
    };
    JibItem excluded = item("D03");
    for (const Case& c : cases)
        EXPECT_EQ(j.BuildPartExpression(excluded, c.expanded, c.part), c.want) << c.expanded;
}

TEST(AutoJibProfit, CoefficientAndAdjustmentToATarget) {
    TAutoJib j = Statement();
    j.Calculate();
    EXPECT_DOUBLE_EQ(j.ProfitCoefficientOf("D05", "D02"), 1.1);
    EXPECT_EQ(j.ProfitCoefficientOf("D02", "D02"), -1);

    ScriptedMessages msgs;
    TAutoJib::AdjustStart s = j.StartAdjust(nullptr);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.total, 4930);
    j.AdjustProfit(s.total, 4919, s.coefficient);
    EXPECT_EQ(j.Total(), 4919);
    EXPECT_EQ(AmountOf(j, "D02"), "444");
    EXPECT_NE(j.rows[9].rate, "15");

    TAutoJib low = Statement();
    low.Calculate();
    s = low.StartAdjust(nullptr);
    low.AdjustProfit(s.total, 1000, s.coefficient);
    EXPECT_EQ(low.rows[9].rate, "0");
    EXPECT_GT(low.Total(), 1000);
}

// Rates whose binary value lies just below their decimal: adjusting to the
// existing total keeps the rate text as it was, and a profit that is a whole
// number is not cut one won short.
TEST(AutoJibProfit, AdjustingToTheSameTotalKeepsTheRate) {
    for (const char* rate : {"15", "2.8", "1.14", "14.3", "13.83"}) {
        SCOPED_TRACE(rate);
        TAutoJib j = Statement();
        j.rows[9].rate = rate;
        j.Calculate();
        const std::string profit = AmountOf(j, "D02");
        ScriptedMessages msgs;
        const TAutoJib::AdjustStart s = j.StartAdjust(nullptr);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(j.AdjustProfit(s.total, s.total, s.coefficient), 0);
        EXPECT_EQ(j.rows[9].rate, rate);
        EXPECT_EQ(AmountOf(j, "D02"), profit);
        EXPECT_EQ(j.Total(), s.total);
        EXPECT_EQ(j.FormatRateRefs("D02"), std::string("노무비,경비,일반관리비의 ") + rate + "%");
    }
}

TEST(AutoJibCalc, ProductsAreCutAfterTheMultiplication) {
    struct Case {
        const char* base;
        const char* rate;
        const char* profit;
    } cases[] = {
        {"1,807,800", "29", "524,262"}, // 524261.99999999994 in binary
        {"1,833,000", "14.3", "262,119"},
        {"1,246.9", "15", "187"}, // the base keeps its decimals: 187.035
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        TAutoJib j = Sheet({{"A", "재료비"},
                            {"A01", "자재", "", "", c.base},
                            {"D01", "이윤", "A01", c.rate, "", "이윤"},
                            {"D02", "같은 비율", "A01", c.rate},
                            {"D03", "합계", "A01 + D01", "100"}});
        j.Calculate();
        ASSERT_TRUE(j.messages.empty());
        EXPECT_EQ(AmountOf(j, "D01"), c.profit);
        EXPECT_EQ(AmountOf(j, "D02"), c.profit);
        EXPECT_EQ(j.profit.base, JibNumber(c.base));
    }
}

// Rates are written at the nine decimals the sheet shows; texts longer than
// the bill's fields are cut on a character boundary.
TEST(AutoJibCalc, RateTextsAtTheSheetsPrecision) {
    const std::pair<double, const char*> rates[] = {{12.443540879, "12.443540879"},
                                                    {0.14999999999 * 100, "14.999999999"},
                                                    {15.000000000000002, "15"},
                                                    {5.12345, "5.12345"},
                                                    {0, "0"},
                                                    {100, "100"}};
    for (auto [v, text] : rates)
        EXPECT_EQ(JibRateText(v), text) << text;
    const std::pair<double, double> fractions[] = {
        {0.15, 0.15}, {1.4 * 0.01, 0.014}, {0.123456789019, 0.12345678901}, {-0.1, -0.1}};
    for (auto [q, cut] : fractions)
        EXPECT_EQ(CutProfitFraction(q), cut) << q;

    TAutoJib j;
    JibRowInput in;
    in.name = "간접노무비";
    in.rate = 12.443540878999999;
    ASSERT_TRUE(j.InsertRow(0, JibInsert::AtBlank, in));
    EXPECT_EQ(j.rows[0].rate, "12.443540879");
}

TEST(AutoJibProfit, RefusalsOfTheAdjustCommand) {
    ScriptedMessages msgs;
    TAutoJib noProfit =
        Sheet({{"A", "재료비"}, {"A01", "자재", "", "", "100"}, {"D01", "합계", "A", "100"}});
    EXPECT_FALSE(noProfit.StartAdjust([] { return std::optional<int>(); }).ok);
    TAutoJib selfTotal = Sheet(
        {{"A", "재료비"}, {"A01", "자재", "", "", "100"}, {"D01", "이윤", "A", "15", "", "이윤"}});
    EXPECT_FALSE(selfTotal.StartAdjust(nullptr).ok);
    ASSERT_EQ(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[0].text, "비목 [이윤]이 존재하지 않습니다.");
    EXPECT_EQ(msgs.shown()[1].text, "조정 대상에 이윤이 포함되어 있지 않습니다.");
}

// A rate at the limit of the sheet file's F_Rate N(19,9): the largest that
// fits and a large negative that fits are written and read back; one over,
// or a negative past the field, fails the write naming the row and the rate
// (it was written as no rate at all).
TEST(AutoJibFiles, RatesAtTheLimitOfTheirField) {
    TempDir dir;
    const struct {
        const char* rate;
        bool written;
        const char* problem;
    } cases[] = {
        {"999999999.5", true, ""},
        {"-99999999.5", true, ""},
        {"1000000000", false,
         "숫자가 필드 폭을 넘습니다.\r코드 : 이윤  필드 : F_RATE  금액 : 1,000,000,000"},
        {"-100000000", false,
         "숫자가 필드 폭을 넘습니다.\r코드 : 이윤  필드 : F_RATE  금액 : -100,000,000"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        TAutoJib j = Statement();
        JibRow* profit = nullptr;
        for (JibRow& r : j.rows)
            if (Trim(r.name) == "이윤") profit = &r;
        ASSERT_TRUE(profit);
        profit->rate = c.rate;
        const std::string path = (dir.path() / ("r" + std::to_string(++n) + ".Jib")).string();
        ASSERT_TRUE(TAutoJib::CreateJibFile(path));
        std::string problem;
        EXPECT_EQ(j.WriteJibFile(path, &problem), c.written);
        EXPECT_EQ(problem, c.problem);
        if (!c.written) continue;
        TAutoJib back;
        ASSERT_TRUE(back.LoadJibFile(path, TAutoJib::HeadAmounts{7, 8, 9, ""}));
        bool found = false;
        for (const JibRow& r : back.rows)
            if (Trim(r.name) == "이윤") {
                EXPECT_EQ(JibNumber(r.rate), JibNumber(c.rate));
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

TEST(AutoJibFiles, RoundTripAndNames) {
    TempDir dir;
    const std::string a = (dir.path() / "a.Jib").string(), b = (dir.path() / "b.Jib").string();
    TAutoJib j = Statement();
    ASSERT_TRUE(TAutoJib::CreateJibFile(a));
    ASSERT_TRUE(j.WriteJibFile(a));
    TAutoJib back;
    ASSERT_TRUE(back.LoadJibFile(a, TAutoJib::HeadAmounts{7, 8, 9, ""}));
    ASSERT_EQ(back.rows.size(), j.rows.size());
    for (size_t i = 0; i < j.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].name, j.rows[i].name);
        EXPECT_EQ(back.rows[i].formula, j.rows[i].formula);
        EXPECT_EQ(back.rows[i].rate, j.rows[i].rate);
    }
    EXPECT_EQ(AmountOf(back, "B01"), "8");
    EXPECT_EQ(AmountOf(back, "B02"), ""); // typed amounts are not stored
    ASSERT_TRUE(TAutoJib::CreateJibFile(b));
    ASSERT_TRUE(back.WriteJibFile(b));
    auto bytes = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(a).substr(32), bytes(b).substr(32)); // past the header's date

    const std::pair<const char*, const char*> names[] = {{"plan", "plan.Jib"},
                                                         {"plan.jib", "plan.jib"},
                                                         {"plan.txt", "plan.txt.Jib"},
                                                         {"x.JIB", "x.JIB"}};
    for (auto [in, want] : names)
        EXPECT_EQ(JibFileNameWithExtension(in), want);
}

TEST(AutoJibFiles, ShippedTemplateCalculatesWithoutMessages) {
    TempDir dir;
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "Jib", FoxDriver, JibTemplateDefinition()));
    TAutoJib j;
    ASSERT_TRUE(j.LoadJibFile((dir.path() / "Jib.DBF").string(),
                              TAutoJib::HeadAmounts{1000, 2000, 500, ""}));
    j.Calculate();
    EXPECT_TRUE(j.messages.empty());
    EXPECT_EQ(j.rows.back().var, "D05");
    EXPECT_EQ(AmountOf(j, "ABC"), "3,500");
    EXPECT_EQ(AmountOf(j, "D01"), "210"); // 6 %
}

// The sheet as saved before (`Earlier`) and the one saved over it (`Later`):
// other rows, rates, additional and typed amounts.
TAutoJib Earlier() {
    TAutoJib j = Statement();
    for (JibRow& r : j.rows)
        if (r.var == "C01") r.add = "50";
    return j;
}

TAutoJib Later() {
    TAutoJib j = Statement();
    for (JibRow& r : j.rows) {
        if (r.var == "D01") r.rate = "7";
        if (r.var == "B02") r.add = "120";
    }
    JibRow typed;
    typed.name = "          안전관리비";
    typed.var = "C02";
    typed.amount = "300";
    j.rows.insert(j.rows.begin() + 7, typed);
    return j;
}

const TAutoJib::HeadAmounts kHead{1000, 2000, 500, ""};

double TotalOf(TAutoJib j) {
    j.Calculate();
    return j.Total();
}

bool SameRows(const TAutoJib& a, const TAutoJib& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const JibRow &x = a.rows[i], &y = b.rows[i];
        if (Trim(x.name) != Trim(y.name) || x.var != y.var || x.sos != y.sos ||
            x.formula != y.formula || x.rate != y.rate || x.tag != y.tag)
            return false;
    }
    return true;
}

TEST(AutoJibFiles, HangulNamesAndAFailureWithItsReason) {
    TempDir dir;
    const TAutoJib j = Later();
    for (const char8_t* name : {u8"조경집계1.Jib", u8"plan.Jib", u8"공사 원가.jib"}) {
        const fs::path path = dir.path() / name;
        SCOPED_TRACE(path.string());
        std::string reason;
        ASSERT_TRUE(j.SaveJibFile(path.string(), &reason)) << reason;
        TAutoJib back;
        ASSERT_TRUE(back.LoadJibFile(path.string(), kHead));
        EXPECT_TRUE(SameRows(back, j));
        EXPECT_FALSE(fs::exists(JibAmountsPath(path.string()))); // a user's sheet: no amounts
    }
    // Nothing but the sheet stays in the folder.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(UpperAscii(e.path().extension().string()), ".JIB") << e.path();

    std::string reason;
    EXPECT_FALSE(j.SaveJibFile((dir.path() / u8"없는폴더" / "a.Jib").string(), &reason));
    EXPECT_EQ(reason, "폴더가 없습니다.");
    fs::create_directories(dir.path() / "b.Jib" / "x"); // a folder where the sheet goes
    EXPECT_FALSE(j.SaveJibFile((dir.path() / "b.Jib").string(), &reason));
    EXPECT_EQ(reason, "같은 이름의 폴더가 있습니다.");
    EXPECT_TRUE(fs::exists(dir.path() / "b.Jib" / "x"));
}

// The amounts beside an applied sheet that the disk refuses (here a file
// size limit, as a full disk refuses them: nothing the folder shows tells
// why) are refused with the reason the write met, after the path of the
// amounts file; the sheet and its amounts stay as they were.
TEST(AutoJibFiles, AppliedAmountsRefusedTellTheReasonTheWriteMet) {
    TempDir dir;
    const fs::path sheet = dir.path() / AppliedJibFile;
    const std::string amounts = JibAmountsPath(sheet.string());
    ASSERT_TRUE(SaveAppliedJib(Earlier(), sheet.string()));
    // The earlier sheet's set is carried over until the new sheet is placed:
    // grown past the limit below, the new amounts file cannot be written.
    std::string grown = ReadBytes(amounts);
    for (int i = 0; i < 4000; ++i)
        grown += "X" + std::to_string(i) + "\t1\t\r\n";
    WriteBytes(amounts, grown);
    const std::string sheetBytes = ReadBytes(sheet);
    ASSERT_LT(sheetBytes.size(), 16384u);
    ASSERT_GT(grown.size(), 32768u);
    std::string reason;
    bool saved = true;
    {
        rlimit was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = was;
        limit.rlim_cur = 32768;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        saved = SaveAppliedJib(Later(), sheet.string(), &reason);
        ::setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, handler);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, PathText(amounts) + "\r화일이 그 디스크에 쓸 수 있는 크기를 넘습니다.");
    EXPECT_EQ(ReadBytes(sheet), sheetBytes);
    EXPECT_EQ(ReadBytes(amounts), grown);
}

// The sheet goes through the one writer of whole files: a link is written
// through and kept, a read-only sheet stays read-only, what a cut save left
// beside it goes, and two saves of one sheet at once both stand.
TEST(AutoJibFiles, LinksModesLeftoversAndSavesAtOnce) {
    TempDir dir;
    const TAutoJib j = Later();
    const fs::path shared = dir.path() / u8"공유" / u8"조경집계1.Jib";
    fs::create_directory(shared.parent_path());
    ASSERT_TRUE(Earlier().SaveJibFile(shared.string()));
    ASSERT_EQ(::chmod(shared.c_str(), 0444), 0);
    const fs::path link = dir.path() / "plan.Jib";
    fs::create_symlink(shared, link);
    const fs::path left =
        shared.parent_path() / (u8"." + shared.filename().u8string() + u8".Ab12Cd");
    WriteBytes(left, "half a sheet");
    std::string reason;
    ASSERT_EQ(j.SaveJibFile(link.string(), &reason), ::geteuid() == 0) << reason;
    if (::geteuid() != 0) {
        EXPECT_EQ(reason, "그 화일에 쓸 권한이 없습니다.");
        ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
        ASSERT_TRUE(j.SaveJibFile(link.string(), &reason)) << reason;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    TAutoJib back;
    ASSERT_TRUE(back.LoadJibFile(shared.string(), kHead));
    EXPECT_TRUE(SameRows(back, j));
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, ::geteuid() == 0 ? 0444u : 0644u);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.parent_path()), fs::directory_iterator()),
              1);

    // Two processes save the same sheet over and over at once.
    const fs::path sheet = dir.path() / u8"원가.Jib";
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    const TAutoJib& mine = other == 0 ? Earlier() : j;
    int failed = 0;
    for (int i = 0; i < 75; ++i)
        if (!mine.SaveJibFile(sheet.string(), &reason)) ++failed;
    if (other == 0) ::_exit(failed);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_EQ(failed, 0) << reason;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(back.LoadJibFile(sheet.string(), kHead));
    EXPECT_TRUE(SameRows(back, j) || SameRows(back, Earlier()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// Power cuts at every point of a save: in place, over another sheet (a memo
// file and a .JAM of someone else's beside it) and of the applied sheet with
// its amounts (over an earlier one, and the first). Each state, as after a
// reboot, must hold the old sheet or the new one, whole; an applied sheet
// must find the amounts it was saved with (total as calculated then); a
// .JAM the program did not write stays as it was; and the next save over
// whatever the cut left must stand.
TEST(AutoJibFiles, PowerCutsLeaveTheOldSheetOrTheNewWithItsAmounts) {
    struct Case {
        const char* what;
        const char* file;
        bool applied, earlier;
    };
    const Case cases[] = {{"save in place", "plan.Jib", false, true},
                          {"save as over another sheet", "other.Jib", false, true},
                          {"applied over an earlier one", "APPLIED.Jib", true, true},
                          {"first applied", "APPLIED.Jib", true, false}};
    const TAutoJib before = Earlier(), after = Later();
    const double totals[2] = {TotalOf(before), TotalOf(after)};
    ASSERT_NE(totals[0], totals[1]);
    const std::string foreign = "not ours\r\n";
    int states = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const fs::path sheet = root.path() / c.file;
        if (c.earlier) {
            ASSERT_TRUE(c.applied ? SaveAppliedJib(before, sheet.string())
                                  : before.SaveJibFile(sheet.string()));
        }
        const bool foreignBeside = !c.applied && std::string(c.file) == "other.Jib";
        if (foreignBeside) {
            WriteBytes(JibAmountsPath(sheet.string()), foreign);
            WriteBytes(root.path() / "other.FPT", "an old memo file");
        }
        const RootSnapshot start = SnapshotRoot(root.path());
        const FileRecord rec = RecordFileOps(root.path(), [&] {
            return c.applied ? SaveAppliedJib(after, sheet.string())
                             : after.SaveJibFile(sheet.string());
        });
        ASSERT_EQ(rec.exitCode, 0);
        int lost = 0, mixed = 0, wrongAmounts = 0, told = 0, touched = 0, nextFailed = 0, n = 0;
        CrashStates(root.path(), start, rec, [&](const CrashState& cut) {
            ++n;
            TempDir state;
            cut.Materialize(state.path());
            const fs::path at = state.path() / c.file;
            const std::string jam = JibAmountsPath(at.string());
            if (foreignBeside && (!fs::exists(jam) || ReadBytes(jam) != foreign)) ++touched;
            if (!c.applied && !foreignBeside && fs::exists(jam)) ++touched;
            TAutoJib loaded;
            if (!fs::exists(at)) {
                if (c.earlier) ++lost;
            } else if (!loaded.LoadJibFile(at.string(), kHead)) {
                ++lost;
            } else {
                const int which = SameRows(loaded, before) ? 0 : SameRows(loaded, after) ? 1 : -1;
                if (which < 0) {
                    ++mixed;
                } else if (c.applied) {
                    if (loaded.LoadJibAmounts(at.string()) != TAutoJib::Amounts::Loaded)
                        ++told;
                    else if (TotalOf(loaded) != totals[which])
                        ++wrongAmounts;
                }
            }
            // Whatever the cut left aside, the next save stands.
            TAutoJib again;
            const bool saved =
                c.applied ? SaveAppliedJib(after, at.string()) : after.SaveJibFile(at.string());
            if (!saved || !again.LoadJibFile(at.string(), kHead) || !SameRows(again, after) ||
                (c.applied && (again.LoadJibAmounts(at.string()) != TAutoJib::Amounts::Loaded ||
                               TotalOf(again) != totals[1])))
                ++nextFailed;
        });
        states += n;
        std::printf("%s: %zu calls, %d states\n", c.what, rec.calls.size(), n);
        // The sheet is written aside and synced once as it is placed: a few
        // states for a plain save, more with the amounts file.
        EXPECT_GT(n, 5);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(wrongAmounts, 0);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(touched, 0);
        EXPECT_EQ(nextFailed, 0);
    }
    std::printf("%d states checked\n", states);
}

class AutoJibBillTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        xbase::EngineSettings().deleted = true;
    }
    std::vector<std::string> Lines(int table) {
        std::vector<std::string> out;
        TVynTable& t = p.Table(table);
        t.SetOrder(0);
        for (t.GoTop(); !t.Eof(); t.Skip(1)) {
            xbase::Table& d = t.Data();
            std::string memo;
            if (table == TblNCode1) EXPECT_EQ(d.ReadMemo("F_MEMO", memo), xbase::Status::Ok);
            out.push_back(std::to_string(d.GetInteger("F_SEQ")) + "|" +
                          d.GetTrimmed(d.FieldIndex("F_CODE1")) + "|" +
                          d.GetTrimmed(d.FieldIndex("F_DES")) + "|" +
                          d.GetTrimmed(d.FieldIndex("F_SIZE")) + "|" + memo);
        }
        return out;
    }
    // An item H1 with a line of its own and a stale line of an earlier
    // application, a summary row, and a sheet of labour and profit for H1,
    // calculated.
    TAutoJib LaidForApplication() {
        Add(TblNCode1,
            {T("F_CODE", "H1"), N("F_SEQ", 250), T("F_CODE1", "M1"), T("F_DES", "own")});
        Add(TblNCode1,
            {T("F_CODE", "H1"), N("F_SEQ", 900), T("F_TUNIT", "J"), T("F_DES", "stale")});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "old")});
        TAutoJib j = Sheet({{"B", "노무비"},
                            {"B01", "직접노무비", "", "", "2,000", "LA"},
                            {"D01", "이윤", "B", "15", "", "이윤"}});
        j.headCode = "H1";
        j.Calculate();
        return j;
    }
    // The bill's lines, then the summary sheet's rows.
    std::vector<std::string> BillAndSheet() {
        std::vector<std::string> all = Lines(TblNCode1);
        for (const std::string& l : Lines(TblJCode1))
            all.push_back("sheet " + l);
        return all;
    }
    ScriptedMessages msgs;
};

TEST_F(AutoJibBillTest, HeadWithoutLinesWritesNothing) {
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "old")});
    TAutoJib j = Statement();
    j.headCode = "H1";
    j.Calculate();
    EXPECT_FALSE(WriteJibToBill(p, j));
    EXPECT_EQ(msgs.shown().back().text, NoHeadLineText);
    EXPECT_EQ(Lines(TblJCode1).size(), 1u);
    EXPECT_FALSE(j.applied);
}

TEST_F(AutoJibBillTest, WritesAfterTheHighestSeqAndReplacesAnEarlierRun) {
    Add(TblNCode1, {T("F_CODE", "H1"), N("F_SEQ", 250), T("F_CODE1", "M1"), T("F_DES", "own")});
    Add(TblNCode1, {T("F_CODE", "H1"), N("F_SEQ", 900), T("F_TUNIT", "J"), T("F_DES", "stale")});
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "old")});
    TAutoJib j = Sheet({{"A", "재료비"},
                        {"B", "노무비"},
                        {"B01", "직접노무비", "", "", "2,000", "LA"},
                        {"B02", "간접노무비", "B01", "15"},
                        {"C", "경비"},
                        {"D01", "이윤", "B", "15", "", "이윤"}});
    j.headCode = "H1";
    j.Calculate();
    ASSERT_TRUE(WriteJibToBill(p, j));
    EXPECT_TRUE(j.applied);
    // The bill's compound index keeps a tag on the item code beside its own.
    {
        const xbase::Area& a = p.Table(TblNCode1).Engine();
        std::vector<std::string> tags;
        for (int o = 1; o <= a.OrderCount(); ++o)
            tags.push_back(a.Order(o)->name + "=" + a.Order(o)->keyExpr);
        EXPECT_NE(std::find(tags.begin(), tags.end(), "F_CODE=F_CODE"), tags.end());
    }
    const std::vector<std::string> bill = Lines(TblNCode1);
    ASSERT_EQ(bill.size(), 4u);
    EXPECT_EQ(bill[0], "250|M1|own||");
    EXPECT_EQ(bill[1], "260|F|직 접 공 사 비||MA = MA(1, -1,250) \r\nLA = LA(1, -1,250) \r\n"
                       "EQ = EQ(1, -1,250) ");
    EXPECT_EQ(bill[2], "270|F|간접노무비|직접노무비의 15%|.LA = (LA(260)) * 15 / 100");
    EXPECT_EQ(bill[3], "280|F|이윤|노무비의 15%|.EQ = (LA(270) + LA(260)) * 15 / 100");
    const std::vector<std::string> sheet = Lines(TblJCode1);
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0], "10|H1.260|직 접 공 사 비||");
    EXPECT_EQ(sheet[1], "20|H1.270|간접노무비|직접노무비의 15%|");
    EXPECT_EQ(sheet[2], "30|H1.280|이윤|노무비의 15%|");
}

// An applied summary in the project: the builder's preparation asks before
// anything goes, and the sheet opens again on what was applied.
class AutoJibReopenTest : public AutoJibBillTest {
protected:
    void SetUp() override {
        AutoJibBillTest::SetUp();
        fs::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::JibTemplate));
        Add(TblNCode2, {T("F_CODE", "H1"), T("F_DES", "기초공사"), N("F_MA", 1000), N("F_LA", 2000),
                        N("F_EQ", 500)});
        Add(TblNCode1, {T("F_CODE", "H1"), N("F_SEQ", 250), T("F_CODE1", "M1"), T("F_DES", "own")});
        applied = Applied();
        applied.headCode = "H1";
        applied.Calculate();
        ASSERT_TRUE(WriteJibToBill(p, applied));
        bill = Lines(TblNCode1);
        sheet = Lines(TblJCode1);
    }
    // The statement with an additional amount, a typed amount and the rates
    // the wizard would have given.
    static TAutoJib Applied() {
        TAutoJib j = Statement();
        j.rows.insert(j.rows.begin() + 2, Sheet({{"A02", "간접재료비", "", "", "700"}}).rows[0]);
        j.rows.insert(
            j.rows.begin() + 8,
            Sheet({{"C02", "안전관리비", "A + B01", "2.07", "", "안관", "", "3,000"}}).rows[0]);
        return j;
    }
    TempHome home;
    TAutoJib applied;
    std::vector<std::string> bill, sheet;
};

TEST_F(AutoJibReopenTest, TheQuestionSaysWhatGoesAndEachAnswerDoesWhatItSays) {
    const std::vector<std::string> own{"250|M1|own||"};
    struct Case {
        MsgButton answer;
        bool opens, takenOut;
        bool kept;
    } cases[] = {{MsgButton::Cancel, false, false, true},
                 {MsgButton::No, true, false, true},
                 {MsgButton::Yes, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        msgs.QueueAnswer(c.answer);
        JibPreparation prep;
        EXPECT_EQ(PrepareAutoJib(p, prep), c.opens);
        EXPECT_EQ(prep.takenOut, c.takenOut);
        EXPECT_EQ(Lines(TblNCode1), c.kept ? bill : own);
        EXPECT_EQ(Lines(TblJCode1).empty(), !c.kept);
        EXPECT_EQ(prep.earlier.head, "H1");
        EXPECT_EQ(prep.earlier.s0, 250);
        EXPECT_EQ(prep.earlier.billLines, int(bill.size()) - 1);
        EXPECT_EQ(prep.earlier.sheetRows, int(sheet.size()));
    }
    const auto& asked = msgs.shown().back();
    EXPECT_EQ(asked.caption, AppliedJibCaption);
    EXPECT_EQ(asked.buttons, MsgButtons::YesNoCancel);
    for (const char* part : {"내역서 [H1] 기초공사에 반영된 집계 10줄", "총괄집계장 10행",
                             "간접노무비 : 직접노무비의 15%", "일반관리비 : 순공사원가의 6%",
                             "아니오 : 지우지 않고 엽니다."})
        EXPECT_NE(asked.text.find(part), std::string::npos) << part << "\n" << asked.text;
    // Nothing left but the sheet's blank first row: nothing asked, the row
    // goes as before.
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10)});
    const size_t count = msgs.shown().size();
    JibPreparation prep;
    EXPECT_TRUE(PrepareAutoJib(p, prep));
    EXPECT_TRUE(prep.earlier.Empty());
    EXPECT_FALSE(prep.takenOut);
    EXPECT_EQ(msgs.shown().size(), count);
    EXPECT_TRUE(Lines(TblJCode1).empty());
}

// A missing template is said before anything is taken out.
TEST_F(AutoJibReopenTest, MissingTemplateTakesNothingOut) {
    fs::remove_all(SyscomDir());
    msgs.QueueAnswer(MsgButton::Yes);
    JibPreparation prep;
    EXPECT_FALSE(PrepareAutoJib(p, prep));
    EXPECT_EQ(msgs.shown().back().caption, JibInitErrorCaption);
    EXPECT_EQ(Lines(TblNCode1), bill);
}

// Going on, the sheet comes back with the rates, the additional amount and
// the typed amount of the application, from the sheet saved beside the
// project or, without it, from the summary rows and the bill's memos over
// the template: applied again it writes the same lines.
TEST_F(AutoJibReopenTest, TheSheetComesBackAndAppliesTheSameAgain) {
    for (const bool savedSheet : {true, false}) {
        SCOPED_TRACE(savedSheet);
        if (!savedSheet) fs::remove(AppliedJibPath(p));
        EXPECT_EQ(fs::exists(AppliedJibPath(p)), savedSheet);
        msgs.QueueAnswer(MsgButton::Yes);
        JibPreparation prep;
        ASSERT_TRUE(PrepareAutoJib(p, prep));
        TAutoJib again = Applied();
        again.headCode = "H1";
        for (JibRow& r : again.rows)
            if (r.tag != "MA" && r.tag != "LA" && r.tag != "EQ") r.rate = r.add = r.amount = "";
        LoadAppliedSheet(again, p, prep.earlier);
        for (const char* var : {"B02", "C02", "D01", "D02", "D04", "A02"}) {
            const auto row = std::find_if(again.rows.begin(), again.rows.end(),
                                          [&](const JibRow& r) { return r.var == var; });
            const auto was = std::find_if(applied.rows.begin(), applied.rows.end(),
                                          [&](const JibRow& r) { return r.var == var; });
            ASSERT_NE(row, again.rows.end());
            EXPECT_EQ(row->rate, was->rate) << var;
            EXPECT_EQ(row->add, was->add) << var;
        }
        EXPECT_EQ(again.rows[2].amount, "700"); // A02, typed
        EXPECT_EQ(again.Total(), applied.Total());
        ASSERT_TRUE(WriteJibToBill(p, again));
        EXPECT_EQ(Lines(TblNCode1), bill);
        EXPECT_EQ(Lines(TblJCode1), sheet);
    }
}

// Kept in the bill, the item's own amounts are its direct-cost line's (the
// list's carry the overheads), and a new application replaces it.
TEST_F(AutoJibReopenTest, KeptTheBuilderStartsFromTheDirectCostAndReplacesItOnApply) {
    SetDirectCostLine(p, 1000, 2000, 500);
    TVynTable& list = p.Table(TblNCode2);
    list.GoTop();
    ASSERT_EQ(list.Data().PutDouble("F_MA", 9999), xbase::Status::Ok);
    ASSERT_EQ(list.Data().Commit(), xbase::Status::Ok);
    msgs.QueueAnswer(MsgButton::No);
    JibPreparation prep;
    ASSERT_TRUE(PrepareAutoJib(p, prep));
    const auto head = ReadHeadAmounts(p, "H1");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->ma, 1000);
    EXPECT_EQ(head->eq, 500);
    TAutoJib again;
    again.headCode = "H1";
    LoadAppliedSheet(again, p, prep.earlier);
    EXPECT_EQ(again.Total(), applied.Total());
    ASSERT_TRUE(WriteJibToBill(p, again));
    EXPECT_EQ(Lines(TblNCode1), bill);
    EXPECT_EQ(Lines(TblJCode1), sheet);
}

// A name longer than the bill's field is cut before a Hangul character, not
// through it; the rate text keeps its "%".
TEST_F(AutoJibBillTest, LongTextsAreCutOnACharacterBoundary) {
    Add(TblNCode1, {T("F_CODE", "H1"), N("F_SEQ", 10), T("F_CODE1", "M1"), T("F_DES", "own")});
    std::string longName = "X";
    for (int i = 0; i < 20; ++i)
        longName += "가";
    TAutoJib j = Sheet({{"B", "노무비"},
                        {"B01", "직접노무비", "", "", "2,000", "LA"},
                        {"D01", longName.c_str(), "B01", "12.443540879"}});
    j.headCode = "H1";
    j.Calculate();
    ASSERT_TRUE(WriteJibToBill(p, j));
    const std::vector<std::string> bill = Lines(TblNCode1);
    ASSERT_EQ(bill.size(), 3u);
    EXPECT_EQ(bill[2], "30|F|" + longName.substr(0, 39) +
                           "|직접노무비의 12.443540879%|.EQ = (LA(20)) * 12.443540879 / 100");
}

// The application with each of its syncs failed and each write of the bill
// and the sheet refused: never answered done, the file named, and each row
// of the bill and the sheet one they had or one the application writes.
TEST_F(AutoJibBillTest, EveryFailedSyncOrWriteFailsTheApplicationAndIsNamed) {
    const TAutoJib j = LaidForApplication();
    const auto state = [&] { return BillAndSheet(); };
    p.Open(false);
    std::vector<std::string> before, after;
    RunFaults r;
    r.restart = ProjectRestart(p, dir.path(), ReadFolder(dir.path()));
    r.run = [&] {
        TAutoJib again = j;
        return WriteJibToBill(p, again);
    };
    r.found = [&] {
        ReopenProject(p);
        return RowsFound(state(), before, after, {"0||||", "sheet 0||||"});
    };
    r.files = {"NCODE1.DBF", "NCODE1.FPT", "NCODE1.CDX", "JCODE1.DBF", "JCODE1.CDX"};
    r.whole = true;
    const RunFaultTally tally = CheckEveryFailure(
        r, msgs, "application", [&] { before = state(); }, [&] { after = state(); });
    EXPECT_NE(before, after);
    EXPECT_EQ(tally.Faults(), 0);
}

// The application once, for the sweep that fails each of its system calls
// in turn (tests/sweeps/strace_sweep.sh); skipped unless it names this run.
TEST_F(AutoJibBillTest, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("automatic cost summary");
    const TAutoJib j = LaidForApplication();
    const auto state = [&] { return BillAndSheet(); };
    p.Open(false);
    const Files start = ReadFolder(dir.path());
    ASSERT_TRUE(p.Open(true));
    const std::vector<std::string> before = state();
    TAutoJib once = j;
    ASSERT_TRUE(WriteJibToBill(p, once));
    const std::vector<std::string> after = state();
    SweepRun r;
    r.restart = ProjectRestart(p, dir.path(), start);
    r.run = [&] {
        TAutoJib again = j;
        return WriteJibToBill(p, again);
    };
    r.close = [&] { p.Open(false); };
    r.open = [&] { return p.Open(true); };
    r.found = [&] { return RowsFound(state(), before, after, {"0||||", "sheet 0||||"}); };
    r.folder = dir.path();
    SweepOnce(r, msgs);
}

} // namespace

namespace {

TEST(AutoJibRates, FillByTagAndMatchTheMissingKinds) {
    TAutoJib j = Sheet({{"A", "재료비"},
                        {"A01", "직접재료비", "", "", "", "MA"},
                        {"C", "경비"},
                        {"C01", "안전관리비", "A", "", "", "안관"},
                        {"D01", "일반관리비", "C", "", "", "일관"},
                        {"D02", "관리비2", "C", "", "", "일관"},
                        {"D03", "이익", "D01", ""}});
    OverheadRates rates;
    for (int k = 0; k < 9; ++k)
        rates.rate[RateKindPosition[k]] = 10 + k;
    rates.rate[11] = 4500000;
    const RateFill fill = FillRatesByTag(j, rates);
    EXPECT_EQ(j.rows[3].rate, "12");
    EXPECT_EQ(j.rows[3].add, "4,500,000");
    EXPECT_EQ(j.rows[4].rate, "14");
    EXPECT_EQ(j.rows[5].rate, "14");
    EXPECT_EQ(fill.foundName[4], "관리비2");
    EXPECT_FALSE(fill.found[5]);
    // Candidates: A01, D03 and the blank row, in row order.
    ASSERT_EQ(fill.candidates.size(), 3u);
    EXPECT_EQ(fill.candidates[1].name, "이익");
    int match[9] = {-1, -1, -1, -1, -1, 1, -1, -1, 2};
    MatchRateKinds(j, rates, fill, match);
    EXPECT_EQ(j.rows[6].tag, "이윤");
    EXPECT_EQ(j.rows[6].rate, "15");
    j.Calculate();
    EXPECT_TRUE(j.profit.found);
}

TEST(AutoJibRates, StatutoryRatesFromTheIniFile) {
    TempDir home;
    ScopedEnv env("VYN_HOME", home.str());
    fs::create_directories(home.path() / "SYSCOM");
    ScriptedMessages msgs;
    double rate = -1;
    EXPECT_FALSE(ReadStatutoryRate("Imployment", "1", rate));
    EXPECT_EQ(msgs.shown().back().text, StatutoryRateMissingText);
    std::ofstream(home.path() / "SYSCOM" / "JGRatio.ini") << "[Imployment]\n1= 1.01 \n2=x\n3=\n";
    const struct {
        const char* key;
        bool ok;
        double rate;
    } cases[] = {{"1", true, 1.01}, {"2", true, 0}, {"3", false, -1}, {"4", false, -1}};
    for (const auto& c : cases) {
        rate = -1;
        EXPECT_EQ(ReadStatutoryRate("Imployment", c.key, rate), c.ok) << c.key;
        EXPECT_EQ(rate, c.rate) << c.key;
    }
}

} // namespace
