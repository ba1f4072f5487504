// The overhead-rate wizard's pages without the window: the year list, the
// index built for a table that has none, the key of the chosen codes, the
// rates cut as the builder takes them, the way back, and the table shipped
// in a fresh program folder with JGRatio.ini.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/catalogcreate.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "costsummary/autojib.h"
#include "costsummary/dodratio.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/fulldisk.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyntest;

namespace {

namespace fs = std::filesystem;

SeedRow List(const char* col, const char* code, const char* text, double rate = 0) {
    SeedRow r{{"F_R_TYPE", "1", 0},
              {"F_CODE_COL", col, 0},
              {"F_STRT_COD", code, 0},
              {"F_DISCRIP", text, 0}};
    if (rate != 0) r.push_back({"F_TBR1", "", rate});
    return r;
}

// A small table with a sector rate, no grade and no type rate, and no index.
void MakeTable(const std::string& folder, const std::string& name) {
    TableDef t{"",
               {{"F_R_TYPE", 'C', 1, 0},
                {"F_CODE_COL", 'C', 1, 0},
                {"F_STRT_COD", 'C', 2, 0},
                {"F_DISCRIP", 'C', 40, 0},
                {"F_TBR1", 'N', 8, 3},
                {"F_CODE", 'C', 10, 0},
                {"F_D_GNB1", 'N', 12, 6},
                {"F_D_SBR1", 'N', 12, 6},
                {"F_D_AKB1", 'N', 12, 6},
                {"F_D_AKB2", 'N', 12, 0},
                {"F_D_GKB1", 'N', 12, 6},
                {"F_D_IKB1", 'N', 12, 6}},
               {},
               {List("1", "1", "토목공사", 2.3),
                List("1", "2", "건축공사", 2.2),
                List("2", "1", "5억 미만"),
                List("2", "2", "5억 이상"),
                List("3", "1", "1년 미만"),
                List("4", "1", "갑"),
                List("4", "2", "을"),
                List("4", "3", "중건설"),
                {{"F_R_TYPE", "2", 0},
                 {"F_CODE", "1213", 0},
                 {"F_D_GNB1", "", 14.999},
                 {"F_D_SBR1", "", 3.7},
                 {"F_D_AKB1", "", 1.99},
                 {"F_D_AKB2", "", 5499000},
                 {"F_D_GKB1", "", 5.123456},
                 {"F_D_IKB1", "", 5.5}}}};
    ASSERT_TRUE(CreateTableFromDef(folder, name, FoxDriver, t, false));
}

std::vector<std::string> Column(const DodRatioPage& page, int col) {
    std::vector<std::string> out;
    for (const auto& r : page.rows)
        out.push_back(r.at(size_t(col)));
    return out;
}

TEST(DodRatioTest, YearListFromTheRateFiles) {
    TempDir dir;
    ScriptedMessages msgs;
    {
        TDodRatio w(dir.str());
        w.Start();
        EXPECT_EQ(Column(w.Page(), 0), std::vector<std::string>{NoRateFileText});
        EXPECT_EQ(w.Page().forwardText, "종료");
        EXPECT_EQ(w.Step(), 0);
        EXPECT_FALSE(w.Forward(0)); // closes
        EXPECT_FALSE(w.Rates().applied);
    }
    MakeTable(dir.str(), "RATE2004");
    MakeTable(dir.str(), "RATE2003");
    fs::create_directory(dir.path() / "RATE2005.DBF"); // a folder is no table
    TDodRatio w(dir.str());
    w.Start();
    EXPECT_EQ(w.Page().title, "적 용 년 도");
    EXPECT_EQ(Column(w.Page(), 0),
              (std::vector<std::string>{"2003년도 제경비율표", "2004년도 제경비율표"}));
    EXPECT_EQ(w.Page().selected, 1);
    EXPECT_FALSE(w.Page().previousEnabled);
}

TEST(DodRatioTest, WalksToTheRatesOfTheChosenCombination) {
    TempDir dir;
    ScriptedMessages msgs;
    MakeTable(dir.str(), "RATE2004");
    TDodRatio w(dir.str());
    w.Start();
    ASSERT_TRUE(w.Forward(0));
    // The index was missing: built with its four tags.
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "RATE2004.DBF", "CDX"));
        for (const char* tag : {"CDX1", "CDX12", "CDX123", "CDX4"})
            EXPECT_GT(t.Engine().TagArea(tag), 0) << tag;
    }
    EXPECT_EQ(w.Page().title, "공사부문 선정");
    EXPECT_EQ(Column(w.Page(), 0), (std::vector<std::string>{"토목공사", "건축공사"}));
    EXPECT_TRUE(w.Page().previousEnabled);
    ASSERT_TRUE(w.Forward(0)); // 토목공사, retirement aid 2.3
    EXPECT_EQ(w.Page().title, "공사규모 선정");
    ASSERT_TRUE(w.Forward(1)); // scale 2
    EXPECT_EQ(w.Page().title, "공사기간 선정");
    ASSERT_TRUE(w.Forward(0)); // period 1
    EXPECT_EQ(w.Page().title, "공사종류 선정");
    EXPECT_EQ(Column(w.Page(), 0), (std::vector<std::string>{"갑", "을", "중건설"}));
    ASSERT_TRUE(w.Forward(2)); // kind 3; no grade or type rate: straight to the rates
    EXPECT_EQ(w.Step(), 8);
    EXPECT_EQ(w.Key(), "1213 ");
    const DodRatioPage& page = w.Page();
    EXPECT_EQ(page.title, "2004년도 제경비율");
    EXPECT_EQ(page.forwardText, "반영하기");
    EXPECT_EQ(page.columns, 4);
    ASSERT_EQ(page.rows.size(), 10u);
    EXPECT_EQ(Column(page, 1),
              (std::vector<std::string>{"14.99", "3.7", "1.99", "5,499,000", "5.12345", "5.5",
                                        "15.00", "0", "2.3", "0"}));
    EXPECT_EQ(page.rows[3][0], "  ( 기 초 금 액 )");
    EXPECT_EQ(page.rows[3][2], "원");
    const OverheadRates& r = w.Rates();
    const double expected[12] = {0,   14.99, 3.7, 1.99, 5499000, 5.12345,
                                 5.5, 15,    0,   2.3,  0,       5499000};
    for (int i = 1; i <= 11; ++i)
        EXPECT_DOUBLE_EQ(r.rate[i], expected[i]) << i;
    EXPECT_FALSE(r.applied);
    EXPECT_FALSE(w.Forward(0)); // 반영하기
    EXPECT_TRUE(w.Rates().applied);
}

// An index an earlier version's cut left empty is built as a missing one.
TEST(DodRatioTest, IndexLeftUnwrittenIsBuiltAgain) {
    TempDir dir;
    ScriptedMessages msgs;
    MakeTable(dir.str(), "RATE2004");
    WriteBytes(dir.path() / "RATE2004.CDX", "");
    TDodRatio w(dir.str());
    w.Start();
    ASSERT_TRUE(w.Forward(0));
    EXPECT_EQ(w.Page().title, "공사부문 선정");
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "RATE2004.DBF", "CDX"));
    for (const char* tag : {"CDX1", "CDX12", "CDX123", "CDX4"})
        EXPECT_GT(t.Engine().TagArea(tag), 0) << tag;
}

// Each write of the table and of the index built for it refused in turn:
// the wizard stays at the year, and the box names the file that refused
// and why; none is left for the close to write unanswered.
TEST(DodRatioTest, AnIndexBuildRefusedIsToldNamingTheFile) {
    for (const std::string file : {"RATE2004.DBF", "RATE2004.CDX"}) {
        int refused = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(file + " write " + std::to_string(nth));
            TempDir dir;
            ScriptedMessages msgs;
            MakeTable(dir.str(), "RATE2004");
            TDodRatio w(dir.str());
            w.Start();
            FailedWriteFor refuse(file, nth);
            ASSERT_TRUE(w.Forward(0));
            if (!refuse.Refused()) break;
            ++refused;
            EXPECT_EQ(w.Step(), 1);
            ASSERT_EQ(msgs.shown().size(), 1u);
            EXPECT_EQ(msgs.shown()[0].text, "RATE2004.DBF 화일을 열 수 없습니다.\r" +
                                                PathText(dir.path() / file) + "\r" +
                                                xbase::StatusText(xbase::Status::IoError));
        }
        EXPECT_GT(refused, 0) << file;
    }
}

TEST(DodRatioTest, GoingBackAsksTheLaterChoicesAnew) {
    TempDir dir;
    ScriptedMessages msgs;
    MakeTable(dir.str(), "RATE2004");
    TDodRatio w(dir.str());
    w.Start();
    for (int row : {0, 0, 0, 0})
        ASSERT_TRUE(w.Forward(row));
    ASSERT_EQ(w.Step(), 5);
    w.Previous(); // to the period page
    w.Previous(); // to the scale page
    EXPECT_EQ(w.Page().title, "공사규모 선정");
    ASSERT_TRUE(w.Forward(1));
    ASSERT_TRUE(w.Forward(0));
    ASSERT_TRUE(w.Forward(2));
    EXPECT_EQ(w.Key(), "1213 ");
    // Back from the rates: the passed-over grade and type pages stay passed.
    w.Previous();
    EXPECT_EQ(w.Step(), 5);
    EXPECT_EQ(w.Page().forwardText, "다음 ");
    // A combination without a rate record: zero rates, no base-amount row.
    ASSERT_TRUE(w.Forward(0));
    EXPECT_EQ(w.Key(), "1211 ");
    EXPECT_EQ(w.Page().rows.size(), 9u);
    EXPECT_EQ(w.Page().rows[0][1], "0");
    EXPECT_DOUBLE_EQ(w.Rates().rate[1], 0);
    EXPECT_DOUBLE_EQ(w.Rates().rate[7], 15);
}

// A code holding a double quote still finds its own record; a file that is
// no table is refused and the year page stays.
TEST(DodRatioTest, QuotedCodesAndBadFiles) {
    TempDir dir;
    ScriptedMessages msgs;
    TableDef t{"",
               {{"F_R_TYPE", 'C', 1, 0},
                {"F_CODE_COL", 'C', 1, 0},
                {"F_STRT_COD", 'C', 2, 0},
                {"F_DISCRIP", 'C', 40, 0},
                {"F_CODE", 'C', 10, 0},
                {"F_D_GNB1", 'N', 12, 6}},
               {},
               {{{"F_R_TYPE", "2", 0}, {"F_CODE", "1111", 0}, {"F_D_GNB1", "", 9}},
                List("1", "1\"", "따옴표"),
                List("2", "1", "a"),
                List("3", "1", "b"),
                List("4", "1", "c"),
                {{"F_R_TYPE", "2", 0}, {"F_CODE", "1\"111", 0}, {"F_D_GNB1", "", 12.5}}}};
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "RATE2010", FoxDriver, t));
    TDodRatio w(dir.str());
    w.Start();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(w.Forward(0));
    EXPECT_EQ(w.Key(), "1\"111");
    EXPECT_DOUBLE_EQ(w.Rates().rate[1], 12.5);

    std::ofstream(dir.path() / "RATE2011.DBF") << "no table";
    TDodRatio bad(dir.str());
    bad.Start();
    ASSERT_TRUE(bad.Forward(1)); // RATE2011.DBF
    EXPECT_EQ(bad.Step(), 1);
    EXPECT_EQ(bad.Page().title, "적 용 년 도");
    // The file and why follow.
    EXPECT_EQ(msgs.shown().back().text, "RATE2011.DBF 화일을 열 수 없습니다.\r" +
                                            PathText(dir.path() / "RATE2011.DBF") + "\r" +
                                            xbase::StatusText(xbase::Status::Corrupt));
}

TEST(DodRatioTest, KeysArePaddedToFive) {
    EXPECT_EQ(TDodRatio::RateKey("1", "2", "1", "3"), "1213 ");
    EXPECT_EQ(TDodRatio::RateKey(" 1", "", "", ""), "1    ");
    EXPECT_EQ(TDodRatio::RateKey("10", "2", "1", "3"), "10213");
    EXPECT_EQ(TDodRatio::RateKey("10", "20", "1", "3"), "102013");
}

// A fresh program folder gets the shipped table and JGRatio.ini; the wizard
// reads them as they are (the index came with the table).
TEST(DodRatioTest, ShippedTableAndStatutoryRates) {
    TempDir home;
    ScopedEnv env{"VYN_HOME", home.str()};
    ScriptedMessages msgs;
    ASSERT_EQ(EnsureSyscomFolder(home.path()), SyscomSetup::Created);
    const fs::path cdx = FindFileNoCase(SyscomDir().string(), "RATE2016.CDX");
    ASSERT_FALSE(cdx.empty());
    const auto before = fs::last_write_time(cdx);
    TDodRatio w(SyscomDir().string());
    w.Start();
    EXPECT_EQ(Column(w.Page(), 0), std::vector<std::string>{"2016년도 제경비율표"});
    ASSERT_TRUE(w.Forward(0));
    ASSERT_EQ(w.Page().rows.size(), 4u);
    ASSERT_TRUE(w.Forward(0)); // 건축공사
    ASSERT_EQ(w.Page().rows.size(), 6u);
    ASSERT_TRUE(w.Forward(1)); // 5억 ~ 30억
    ASSERT_TRUE(w.Forward(0)); // under 6 months
    ASSERT_TRUE(w.Forward(0)); // 일반건설공사 (갑)
    EXPECT_EQ(w.Page().title, "공사 등급 선정");
    ASSERT_EQ(w.Page().rows.size(), 4u);
    ASSERT_TRUE(w.Forward(3)); // 4등급 이하; no type page
    ASSERT_EQ(w.Step(), 8);
    const OverheadRates& r = w.Rates();
    EXPECT_DOUBLE_EQ(r.rate[1], 14.16); // (14.5 + 15 + 13) / 3 cut
    EXPECT_DOUBLE_EQ(r.rate[2], 3.8);
    EXPECT_DOUBLE_EQ(r.rate[3], 1.86);
    EXPECT_DOUBLE_EQ(r.rate[4], 5349000);
    EXPECT_DOUBLE_EQ(r.rate[6], 6);
    EXPECT_DOUBLE_EQ(r.rate[8], 0.9);
    EXPECT_EQ(fs::last_write_time(cdx), before); // read only

    // Under 500 million won: the table's 13.83333 is shown as the sheet
    // applies it.
    w.Previous();
    w.Previous();
    w.Previous();
    w.Previous();
    ASSERT_EQ(w.Page().title, "공사규모 선정");
    ASSERT_TRUE(w.Forward(0));
    ASSERT_TRUE(w.Forward(0));
    ASSERT_TRUE(w.Forward(0));
    ASSERT_TRUE(w.Forward(3));
    ASSERT_EQ(w.Step(), 8);
    EXPECT_EQ(w.Page().rows[0][1], "13.83");
    EXPECT_DOUBLE_EQ(w.Rates().rate[1], 13.83);

    double rate = 0;
    EXPECT_TRUE(ReadStatutoryRate("Imployment", "1", rate));
    EXPECT_DOUBLE_EQ(rate, 1.5);
    EXPECT_TRUE(ReadStatutoryRate("Imployment", "4", rate));
    EXPECT_DOUBLE_EQ(rate, 0.9);
    // No shipped figure: the warning, the rate unchanged.
    EXPECT_FALSE(ReadStatutoryRate("Retirement", "1", rate));
    EXPECT_EQ(msgs.shown().back().text, StatutoryRateMissingText);
}

TEST(DodRatioTest, CopiedAmountByChoice) {
    const BillAmountPick pick{true, 100, 20, 3};
    const std::pair<int, std::optional<double>> cases[] = {
        {1, 100}, {6, 20}, {8, 3}, {10, 123}, {0, std::nullopt}, {2, std::nullopt}};
    for (const auto& [choice, amount] : cases)
        EXPECT_EQ(CopiedAmount(choice, pick), amount) << choice;
}

} // namespace
