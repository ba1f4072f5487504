// The older cost summary builder: levels and dots, the overhead lines it
// leaves to the sheet, the items it walks, and the sheet kept whole when a
// run is refused.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "calc/projectrows.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "costsummary/jibolder.h"
#include "costsummary/olderjibside.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/runfaults.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

TEST(OlderJibRules, LevelsAndOverheadWords) {
    struct Level {
        const char* name;
        int at, level;
    } levels[] = {{"TEXT", 1, 1}, {".A", 1, 1}, {"..B", 1, 2}, {"...C", 2, 4}, {"......D", 5, 9}};
    for (const Level& l : levels)
        EXPECT_EQ(OlderJibLevel(l.name, l.at), l.level) << l.name;
    struct Skip {
        const char* child;
        std::u8string name;
        bool skip;
    } skips[] = {
        {"F 01", u8"일 반 관 리 비", true}, {"F 01", u8"간접노무비", true},
        {"F 01", u8"산재보험료", true},     {"F 01", u8"부가가치세", true},
        {"F 01", u8"부가금", false},        {"F 01", u8"이 윤", true},
        {"H001", u8"일반관리비", false},    {"F 01", u8"품질관리비", true},
        {"F 01", u8"재료비", false},
    };
    for (const Skip& s : skips)
        EXPECT_EQ(OlderJibSkipsOverhead(s.child, Cp(s.name.c_str())), s.skip) << s.child;
}

class OlderJibTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        std::filesystem::create_directories(WorkDir());
        keep = xbase::EngineSettings().deleted;
        xbase::EngineSettings().deleted = true;
    }
    void TearDown() override {
        xbase::EngineSettings().deleted = keep;
        ProjectTest::TearDown();
    }
    bool keep = false;
    void Item(const std::string& code) { Add(TblNCode2, {T("F_CODE", code), T("F_DES", code)}); }
    void Line(const std::string& code, int seq, const std::string& child, const std::string& des,
              const std::string& sos = "") {
        Add(TblNCode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), T("F_DES", des),
                        T("F_SOS", sos), T("F_SIZE", des.empty() ? "" : "SZ"), N("F_MA", seq)});
    }
    // The sheet as "F_DES|F_CODE1" rows in Seq order.
    std::vector<std::string> Sheet() {
        std::vector<std::string> out;
        TVynTable& j = p.Table(TblJCode1);
        for (bool more = j.GoTop(); more && !j.Eof(); more = j.Skip(1)) {
            if (j.Data().Deleted()) continue;
            out.push_back(Trim(j.Data().GetString("F_DES")) + "|" +
                          Trim(j.Data().GetString("F_CODE1")));
        }
        return out;
    }
    TempHome home;
    ScriptedMessages msgs;
};

TEST_F(OlderJibTest, WalksTheUpperLevels) {
    Item("A0");
    Item("A1");
    Item("A2");
    Line("A0", 10, "A1", "ONE");
    Line("A0", 20, "", "", "S");                // page break
    Line("A0", 30, "", ">HEAD");                // heading
    Line("A0", 40, "A2", "..TWO");              // written at level 2
    Line("A0", 50, "F 01", Cp(u8"일반관리비")); // level 1: kept
    Line("A1", 10, "", "SUB1");
    Line("A1", 20, "F 02", Cp(u8"이윤")); // level 2: left to the sheet
    Line("A1", 30, "", "");               // empty: passed over
    Line("A2", 10, "", "SUB2");
    struct Case {
        int level;
        std::vector<std::string> rows;
    } cases[] = {
        {1,
         {"."
          "ONE|A0.10",
          "." + Cp(u8"일반관리비") + "|A0.50"}},
        {2, {".ONE|A0.10", "..SUB1|A1.10", "..TWO|A0.40", "." + Cp(u8"일반관리비") + "|A0.50"}},
        {3,
         {".ONE|A0.10", "..SUB1|A1.10", "..TWO|A0.40", "...SUB2|A2.10",
          "." + Cp(u8"일반관리비") + "|A0.50"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MakeOlderJib(p, c.level)) << c.level;
        EXPECT_EQ(Sheet(), c.rows) << c.level;
    }
    // Seq 10, 20, ... under the root row "A"; the line's fields come along.
    TVynTable& j = p.Table(TblJCode1);
    for (bool more = j.GoTop(); more && !j.Eof(); more = j.Skip(1)) {
        if (j.Data().Deleted()) continue;
        EXPECT_EQ(Trim(j.Data().GetString("F_CODE")), "A");
        EXPECT_EQ(Trim(j.Data().GetString("F_SIZE")), "SZ");
    }
    ASSERT_TRUE(j.Engine().Seek("A              20", false));
    EXPECT_DOUBLE_EQ(j.Data().GetDouble("F_MA"), 10); // SUB1's amount
}

// The older sheet made with each of its syncs failed and each write of the
// sheet refused: never answered done, the file named, and each row of the
// sheet one it had or one of the new sheet.
TEST_F(OlderJibTest, EveryFailedSyncOrWriteFailsTheRunAndIsNamed) {
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "KEEP")});
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 20), T("F_DES", "KEEP2")});
    Item("A0");
    Item("A1");
    Line("A0", 10, "A1", "ONE");
    Line("A0", 20, "", "TWO");
    Line("A1", 10, "", "SUB1");
    p.Open(false);
    std::vector<std::string> before, after;
    RunFaults r;
    r.restart = ProjectRestart(p, dir.path(), ReadFolder(dir.path()));
    r.run = [&] { return MakeOlderJib(p, 3); };
    // The side table the walk writes and throws away is made and opened
    // first.
    r.throwaway = OlderJibSideSyncs();
    r.found = [&] {
        ReopenProject(p);
        return RowsFound(Sheet(), before, after, {"|"});
    };
    // The project's sheet (not the run's side table of the same name).
    r.files = {dir.str() + "/JCODE1.DBF", dir.str() + "/JCODE1.CDX"};
    r.whole = true;
    const RunFaultTally tally = CheckEveryFailure(
        r, msgs, "older sheet", [&] { before = Sheet(); }, [&] { after = Sheet(); });
    EXPECT_NE(before, after);
    EXPECT_EQ(tally.Faults(), 0);
}

TEST_F(OlderJibTest, RefusedRunsKeepTheSheet) {
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "KEEP")});
    // No bill.
    EXPECT_FALSE(MakeOlderJib(p, 3));
    EXPECT_EQ(msgs.shown().back().text, JibNoBillText);
    EXPECT_EQ(Sheet(), std::vector<std::string>{"KEEP|"});
    // The first line's item is no list item.
    Item("B0");
    Line("A9", 10, "", "ORPHAN");
    EXPECT_FALSE(MakeOlderJib(p, 3));
    EXPECT_EQ(msgs.shown().back().text, JibUnstableText);
    EXPECT_EQ(Sheet(), std::vector<std::string>{"KEEP|"});
}

TEST_F(OlderJibTest, TenNestedItemsStopTheRun) {
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "KEEP")});
    for (int i = 0; i <= 10; ++i) {
        const std::string code = "A" + std::to_string(10 + i);
        Item(code);
        Line(code, 10, i < 10 ? "A" + std::to_string(11 + i) : "", "L" + std::to_string(i));
    }
    EXPECT_FALSE(MakeOlderJib(p, 9));
    EXPECT_EQ(msgs.shown().back().text, JibTooDeepText);
    EXPECT_EQ(Sheet(), std::vector<std::string>{"KEEP|"});
}

} // namespace
