// The price escalation over four stage projects: the four-row records,
// the rates and the page rules; and the layouts no page can hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/msgbox.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/stagelines.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptprogress.h"
#include "support/syncthreads.h"
#include "xbase/parallel.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;
using vyntest::Stages;

namespace {

const std::vector<std::string> kLineFields = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE",
                                              "F_MA0",  "F_MA",  "F_LA0",   "F_LA",  "F_SOS"};
const std::vector<std::string> kValues = {"F_BIMOK", "F_TOT01", "F_TOT1", "F_TOT02",
                                          "F_TOT2",  "F_UDV",   "F_UDP",  "F_TOT03",
                                          "F_TOT3",  "F_CV",    "F_CC"};

class Escalation : public ::testing::Test {
protected:
    Escalation() : s(4) {}

    // The report over the four stages; `edit` changes the memo.
    CaseRows Build(const std::vector<std::string>& fields, const std::string& opt1 = "2|1|NP|IP|",
                   const std::string& list = "ST1|ST2|ST3|ST4|") {
        std::string memo = s.Memo("RPTD08", 4, list);
        SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|"); // portrait: 35 + 1 rows
        SetRptInfoValue(memo, kOpt1, opt1);
        s.Catalogue("RPTD08", memo);
        if (!RunRptD08(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options())) return {};
        return s.Rows("P_RPTD08_T", fields);
    }

    // No table of any stage is held once a build has ended.
    void ExpectStagesLetGo() {
        for (int i = 1; i <= 4; ++i)
            for (int index = 0; index < 4; ++index)
                EXPECT_FALSE(s[i].Table(index).Held()) << "stage " << i << " table " << index;
    }

    Stages s;
    ScriptedMessages msgs;
};

TEST_F(Escalation, RatesOfTheMaterialRows) {
    // The analysis H0001 with one material line per case; unit prices (and
    // amounts, quantity 1) of stages 1..4.
    struct Case {
        const char* child;
        std::array<const char*, 4> unit, amount;
        std::vector<std::string> material; // kValues of the material row
    } cases[] = {
        {"M0001",
         {"3", "3", "4", "1"},
         {"3", "3", "4", "1"},
         {"재료", "3", "3", "3", "3", "4", "33.33", "1", "1", "4", "4"}},
        {"M0002",
         {"3", "3", "2", "1"},
         {"3", "3", "2", "1"},
         {"재료", "3", "3", "3", "3", "2", "-33.33", "1", "1", "4", "4"}},
        // rising over the first three stages: E / B
        {"M0003",
         {"100", "110", "120", "5"},
         {"100", "110", "120", "5"},
         {"재료", "100", "100", "110", "110", "120", "4.54", "5", "5", "115", "115"}},
        // stage 2 the highest, stage 1 below stage 3
        {"M0004",
         {"100", "130", "120", "5"},
         {"100", "130", "120", "5"},
         {"재료", "100", "100", "130", "130", "120", "0", "5", "5", "135", "135"}},
        // an amount without a unit price: amounts, C = stage 3's amount, E blank
        {"M0005",
         {"100", "0", "120", "5"},
         {"100", "110", "120", "5"},
         {"재료", "", "100", "", "110", "120", "4.54", "", "5", "", "115"}},
        // a bill item as child: amounts only, no rate
        {"A0009",
         {"3", "3", "4", "1"},
         {"3", "3", "4", "1"},
         {"재료", "", "3", "", "3", "", "", "", "1", "", "4"}},
    };
    for (int i = 1; i <= 4; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        AddRows(s[i].Table(TblHCode2), {"F_CODE", "F_DES", "F_MA"},
                {{"H0001", "타설", std::to_string(10 * i)}});
        int seq = 0;
        for (const Case& c : cases)
            AddRows(
                s[i].Table(TblHCode1), kLineFields,
                {{"H0001", std::to_string(++seq), c.child, c.child, "", c.unit[k], c.amount[k]}});
    }
    const CaseRows rows = Build(kValues, "2|2|NP|IP|");
    ASSERT_EQ(rows.size(), 4u * 7);
    // The analysis item: the amounts of stages 1, 2 and 4 and their sum,
    // the rate 0; the total row never shows a rate.
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"재료", "", "10", "", "20", "", "0", "", "40", "", "60"}));
    EXPECT_EQ(rows[3][0], "계");
    EXPECT_EQ(rows[3][6], "");
    for (size_t c = 0; c < std::size(cases); ++c) {
        const size_t r = 4 * (c + 1);
        EXPECT_EQ(rows[r], cases[c].material) << cases[c].child;
        EXPECT_EQ(rows[r + 1][0], "노무") << cases[c].child;
        // labour holds nothing: its rate is 0 where the row shows one
        EXPECT_EQ(rows[r + 1][6], cases[c].material[6].empty() ? "" : "0") << cases[c].child;
        EXPECT_EQ(rows[r + 3][5], cases[c].material[5]) << "total " << cases[c].child;
        EXPECT_EQ(rows[r + 3][6], "") << "total " << cases[c].child;
    }
}

TEST_F(Escalation, BillItemsTextsAndCodes) {
    // A bill item: its rows show no rate; a line whose child is an analysis
    // shows one, a formula line of the bill item none. A02 lies outside
    // the print scope (its line is skipped); A00 has no lines.
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "..토공", "S1", "식", "2", std::to_string(100 * i)},
                    {"A00", "빈항목", "", "식", "1", "5"}});
        if (i == 1) s.Heads(i, {{"A02", "범위밖", "", "식", "1", "7"}});
        AddRows(s[i].Table(TblNCode1), kLineFields,
                {{"A01", "1", "_H0001", "터파기", "", "10", "10"},
                 {"A01", "2", "F0001", "공식", "", "4", "4"},
                 {"A02", "1", "M0001", "자재", "", "1", "1"}});
    }
    std::string memo = s.Memo("RPTD08", 4, "ST1|ST2|ST3|ST4|");
    SetRptInfoValue(memo, kPrintScope, "1|A00|A01|1|999999999|");
    SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
    s.Catalogue("RPTD08", memo);
    ASSERT_TRUE(RunRptD08(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
    const CaseRows rows = s.Rows("P_RPTD08_T", {"F_TYPE", "F_CODE", "F_DES", "F_SIZE", "F_QQTY",
                                                "F_BIMOK", "F_UDP", "F_PAGE"});
    const CaseRows expected = {
        {"M", "A01", "  토공", "S1", "2", "재료", "", "1"},
        {"M", "", "", "", "", "노무", "", "1"},
        {"M", "", "", "", "", "경비", "", "1"},
        {"M", "", "", "", "", "계", "", "1"},
        {"", "  H0001", "터파기", "", "", "재료", "0", "1"},
        {"", "", "", "", "", "노무", "0", "1"},
        {"", "", "", "", "", "경비", "0", "1"},
        {"", "", "", "", "", "계", "", "1"},
        {"", "  F0001", "공식", "", "", "재료", "", "1"},
        {"", "", "", "", "", "노무", "", "1"},
        {"", "", "", "", "", "경비", "", "1"},
        {"", "", "", "", "", "계", "", "1"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Escalation, EachItemRowHoldsItsOwnAmounts) {
    // Two items over the stages, one line each: the second item's total row
    // sums its own amounts only (the items' values are read ahead of their
    // rows, the second into room the first used).
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}, {"A02", "포장", "", "식", "1", "7"}});
        AddRows(s[i].Table(TblNCode1), kLineFields,
                {{"A01", "1", "M0001", "모래", "", "1", "1"},
                 {"A02", "1", "M0002", "자갈", "", "1", "1"}});
    }
    const CaseRows rows = Build(kValues);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[3],
              (std::vector<std::string>{"계", "", "100", "", "100", "", "", "", "100", "", "200"}));
    EXPECT_EQ(rows[11],
              (std::vector<std::string>{"계", "", "7", "", "7", "", "", "", "7", "", "14"}));
}

TEST_F(Escalation, LineTextsFromTheFirstStageHoldingTheLine) {
    // Stage 1's texts for the lines every stage holds, stage 3's for the
    // line only it holds; a size cut to 20 bytes on a character boundary.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}});
        std::vector<std::vector<std::string>> lines = {
            {"A01", "1", "M0001", "모래" + n, "가나다라마바사아자차카", "1", "1"},
            {"A01", "2", "M0002", "자갈" + n, "1234567890123456789가", "1", "1"}};
        if (i >= 3) lines.push_back({"A01", "3", "M0003", "시멘트" + n, "규격" + n, "1", "1"});
        AddRows(s[i].Table(TblNCode1), kLineFields, lines);
    }
    const CaseRows rows = Build({"F_CODE", "F_DES", "F_SIZE", "F_BIMOK"});
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[4],
              (std::vector<std::string>{"  M0001", "모래1", "가나다라마바사아자차", "재료"}));
    EXPECT_EQ(rows[8],
              (std::vector<std::string>{"  M0002", "자갈1", "1234567890123456789", "재료"}));
    EXPECT_EQ(rows[12], (std::vector<std::string>{"  M0003", "시멘트3", "규격3", "재료"}));
}

TEST_F(Escalation, LinesHeldByLaterStagesOrTwiceInOneStage) {
    // Each stage's unit price is its number; stage 2 holds A01 2 twice (its
    // first record counts, the second line is not a line of its own). The
    // texts come from the first stage holding a line, the prices from every
    // stage holding it.
    const std::vector<std::vector<std::vector<std::string>>> lines = {
        {{"A01", "1", "M0001", "모래1", "", "1", "1"}},
        {{"A01", "1", "M0001", "모래2", "", "2", "2"},
         {"A01", "2", "M0002", "자갈2", "", "2", "2"},
         {"A01", "2", "M0002", "자갈9", "", "9", "9"}},
        {{"A01", "2", "M0002", "자갈3", "", "3", "3"},
         {"A01", "3", "M0003", "시멘트3", "", "3", "3"}},
        {{"A01", "2", "M0002", "자갈4", "", "4", "4"}},
    };
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}});
        AddRows(s[i].Table(TblNCode1), kLineFields, lines[static_cast<size_t>(i - 1)]);
    }
    const CaseRows rows = Build({"F_DES", "F_TOT01", "F_TOT02", "F_UDV", "F_TOT03"});
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[4], (std::vector<std::string>{"모래1", "1", "2", "", ""}));
    EXPECT_EQ(rows[8], (std::vector<std::string>{"자갈2", "", "2", "3", "4"}));
    EXPECT_EQ(rows[12], (std::vector<std::string>{"시멘트3", "", "", "3", ""}));
}

TEST_F(Escalation, MarkedBlankLinesNearTheTopAndLowerDown) {
    // 33 rows a page (32 report rows). After A01 and a line (eight rows) a
    // blank line marked "S" keeps its four empty rows and breaks the page;
    // the same line at the top of page 2 leaves nothing.
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}});
        AddRows(s[i].Table(TblNCode1), kLineFields,
                {{"A01", "1", "M0001", "모래", "", "1", "1"},
                 {"A01", "2", "", "", "", "", "", "", "", "S"},
                 {"A01", "3", "", "", "", "", "", "", "", "S"},
                 {"A01", "4", "M0003", "시멘트", "", "3", "3"}});
    }
    const CaseRows rows = Build({"F_PAGE", "F_DES", "F_BIMOK"});
    ASSERT_EQ(rows.size(), 32u + 4u);
    EXPECT_EQ(rows[4], (std::vector<std::string>{"1", "모래", "재료"}));
    for (size_t r = 8; r < 32; ++r)
        EXPECT_EQ(rows[r], (std::vector<std::string>{"1", "", ""})) << r;
    EXPECT_EQ(rows[32], (std::vector<std::string>{"2", "시멘트", "재료"}));
}

TEST_F(Escalation, ACancelKeepsTheRowsSoFar) {
    // More lines than the walk reads ahead at once: a cancel on page 2
    // stops the reading too and keeps the rows written.
    s.Heads(1, {{"A01", "토공", "", "식", "1", "100"}});
    CaseRows lines;
    for (int k = 1; k <= 1200; ++k)
        lines.push_back({"A01", std::to_string(k), "M0001", "모래", "", "1", "1"});
    AddRows(s[1].Table(TblNCode1), kLineFields, lines);
    vyntest::CancellingProgress progress("물가연동", msgs);
    RptProgressBackend* old = SetRptProgressBackend(&progress);
    const CaseRows rows = Build({"F_DES"});
    SetRptProgressBackend(old);
    EXPECT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 4u * 1201u);
    ExpectStagesLetGo();
}

TEST_F(Escalation, BuiltAgainOverTheLastBuildsWorkTables) {
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", std::to_string(100 * i)}});
        AddRows(s[i].Table(TblNCode1), kLineFields,
                {{"A01", "1", "M0001", "모래", "", "3", std::to_string(3 * i)}});
    }
    const CaseRows first = Build(kValues);
    ASSERT_EQ(first.size(), 8u);
    ExpectStagesLetGo();
    EXPECT_EQ(Build(kValues), first);
    ExpectStagesLetGo();
    // The first build's work files are gone, not left aside.
    for (const auto& e : std::filesystem::directory_iterator(s.Report().WorkDir()))
        EXPECT_FALSE(e.path().string().ends_with('~')) << e.path();
}

TEST_F(Escalation, RowsAlikeOnOneThreadAndOnMany) {
    // Every stage holds most lines, some its own only, a line twice now and
    // then: on many threads the keys are read in slices and the lines go
    // into the records in parts, as one thread does it in one go.
    for (int stage = 1; stage <= 4; ++stage) {
        s.Heads(stage, {{"A00", "토공", "", "식", "1", "100"},
                        {"A01", "포장", "", "식", "1", "100"},
                        {"A02", "배수", "", "식", "1", "100"}});
        CaseRows lines;
        for (int k = 1; k <= 1100; ++k) {
            if (k % (stage + 1) == 0) continue;
            const int line = k % 97 == 0 ? k - 1 : k; // now and then the line before again
            lines.push_back({"A0" + std::to_string(line % 3), std::to_string(line), "M0001",
                             "d" + std::to_string(k), "", std::to_string(stage), std::to_string(k),
                             "1", "2"});
        }
        AddRows(s[stage].Table(TblNCode1), kLineFields, lines);
    }
    const unsigned threads = xbase::BulkThreadSetting();
    std::vector<std::string> fields = {"F_PAGE", "F_DES"};
    fields.insert(fields.end(), kValues.begin(), kValues.end());
    xbase::BulkThreadSetting() = 1;
    const CaseRows alone = Build(fields);
    xbase::BulkThreadSetting() = 8;
    const CaseRows many = Build(fields);
    xbase::BulkThreadSetting() = threads;
    EXPECT_GT(alone.size(), 4u * 1000);
    EXPECT_EQ(many, alone);
}

TEST_F(Escalation, ACancelWhileTheWorkTablesFillWritesNoRows) {
    // The heads are filled while threads read the lines' keys in slices: a
    // cancel there stops the reading; a cancel in the keys' own progress
    // too. The next build is whole.
    CaseRows lines;
    for (int k = 1; k <= 1100; ++k)
        lines.push_back(
            {"A0" + std::to_string(k % 3), std::to_string(k), "M0001", "모래", "", "1", "1"});
    for (int stage = 1; stage <= 4; ++stage) {
        s.Heads(stage, {{"A00", "토공", "", "식", "1", "100"},
                        {"A01", "토공", "", "식", "1", "100"},
                        {"A02", "토공", "", "식", "1", "100"}});
        AddRows(s[stage].Table(TblNCode1), kLineFields, lines);
    }
    for (const char* caption : {"임시화일2", "임시화일1"}) {
        SCOPED_TRACE(caption);
        vyntest::CancellingProgress progress(caption, msgs);
        progress.atPage = 0;
        RptProgressBackend* old = SetRptProgressBackend(&progress);
        EXPECT_TRUE(Build({"F_DES"}).empty());
        SetRptProgressBackend(old);
    }
    EXPECT_EQ(Build({"F_DES"}).size(), 4u * (3 + 1100)); // four rows an item, a line
}

TEST_F(Escalation, LinesReadAheadByOneOrSeveralReaders) {
    // Over two thousand lines, read ahead a batch (1,024 lines) at a time
    // on the build's thread, on one reader or on two taking the batches in
    // turn: the same rows in the same order. Item 17 begins a batch and
    // runs past the start of the next; odd lines are stage 1's, even ones
    // stage 2's; each line's amount is its item's number, its unit price
    // its Seq, each item's amount 100 times its number plus the stage.
    // Whatever the threads beside it, every sync of the build is made by
    // its own thread.
    std::vector<int> lineCounts(16, 64);
    lineCounts.push_back(1030);
    lineCounts.insert(lineCounts.end(), 5, 3);
    std::array<CaseRows, 4> heads;
    std::array<CaseRows, 2> lines;
    CaseRows expected;
    // The four rows of an item or a line: texts on the material row, the
    // values on it and on the total row.
    const auto record = [&expected](const std::string& code, const std::string& des,
                                    const std::vector<std::string>& values) {
        for (const std::string_view label : {"재료", "노무", "경비", "계"}) {
            const bool material = label == "재료", valued = material || label == "계";
            std::vector<std::string> row = {material ? code : "", material ? des : "",
                                            std::string(label)};
            for (const std::string& v : values)
                row.push_back(valued ? v : "");
            expected.push_back(row);
        }
    };
    for (size_t k = 1; k <= lineCounts.size(); ++k) {
        const std::string code = (k < 10 ? "A00" : "A0") + std::to_string(k);
        const std::string item = std::to_string(k);
        for (int i = 1; i <= 4; ++i)
            heads[static_cast<size_t>(i - 1)].push_back(
                {code, "item" + item, "", "EA", "1", std::to_string(100 * k + i)});
        record(code, "item" + item,
               {"", std::to_string(100 * k + 1), "", std::to_string(100 * k + 2)});
        for (int seq = 1; seq <= lineCounts[k - 1]; ++seq) {
            const bool first = seq % 2 == 1;
            const std::string n = std::to_string(seq), des = "line" + item + "-" + n;
            lines[first ? 0 : 1].push_back({code, n, "M0001", des, "", n, item});
            record("  M0001", des,
                   first ? std::vector<std::string>{n, item, "", ""}
                         : std::vector<std::string>{"", "", n, item});
        }
    }
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, heads[static_cast<size_t>(i - 1)]);
        if (i <= 2) AddRows(s[i].Table(TblNCode1), kLineFields, lines[static_cast<size_t>(i - 1)]);
    }
    struct Restore {
        unsigned threads;
        ~Restore() { xbase::BulkThreadSetting() = threads; }
    } restore{xbase::BulkThreadSetting()};
    for (unsigned threads : {1u, 3u, 8u}) {
        xbase::BulkThreadSetting() = threads;
        vyntest::SyncThreads syncs;
        const CaseRows rows =
            Build({"F_CODE", "F_DES", "F_BIMOK", "F_TOT01", "F_TOT1", "F_TOT02", "F_TOT2"});
        EXPECT_NE(syncs.Files(), std::vector<std::string>{}) << threads;
        EXPECT_EQ(syncs.Elsewhere(), std::vector<std::string>{}) << threads;
        ASSERT_EQ(rows.size(), expected.size()) << threads;
        for (size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(rows[r], expected[r]) << "threads " << threads << " row " << r;
    }
}

TEST_F(Escalation, StageBeyondTheProjectCountHoldsNothing) {
    // PROJ names three stages: stage 4's project is open but not read.
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}});
        AddRows(s[i].Table(TblNCode1), kLineFields,
                {{"A01", "1", "M0001", "모래", "",
                  i == 3   ? "4"
                  : i == 4 ? "1"
                           : "3",
                  "3"}});
    }
    std::string memo = s.Memo("RPTD08", 3, "ST1|ST2|ST3|ST4|");
    SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
    s.Catalogue("RPTD08", memo);
    ASSERT_TRUE(RunRptD08(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
    const CaseRows rows = s.Rows("P_RPTD08_T", kValues);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[4], (std::vector<std::string>{"재료", "3", "3", "3", "3", "4", "33.33", "", "",
                                                 "3", "3"}));
}

TEST_F(Escalation, StageNotOpenFailsTheBuild) {
    for (int i = 1; i <= 4; ++i) {
        s.Heads(i, {{"A01", "토공", "", "식", "1", "100"}});
        AddRows(s[i].Table(TblNCode1), kLineFields, {{"A01", "1", "M0001", "모래", "", "1", "1"}});
    }
    EXPECT_TRUE(Build({"F_DES"}, "2|1|NP|IP|", "ST1|ST2|XX|ST4|").empty());
    bool error = false;
    for (const auto& m : msgs.shown())
        error = error || (m.text == "XX프로젝트가 현재 실행중이 아닙니다" && m.caption == "오류");
    EXPECT_TRUE(error);
    EXPECT_FALSE(std::filesystem::exists(s.Report().ReportDir() + "/P_RPTD08_T.DBF"));
}

TEST(StageLayouts, PagesThatCannotHoldARecordAreRefused) {
    Stages s(2);
    s.Heads(1, {{"A01", "토공", "", "식", "1", "100"}});
    struct Case {
        const char* code;
        const char* rows;
        int recordLines; // 0: as the option dialog fits them to two stages
        bool refused;
    } cases[] = {
        {"RPTD08", "3|3|1|", 0, true},    // fewer rows than a record of four and the header
        {"RPTD08", "4|4|1|", 0, false},   // exactly one record
        {"RPTD13", "3|3|1|", 0, true},    // four record lines on four rows
        {"RPTD13", "35|35|1|", 8, false}, // eight record lines
        {"RPTD13", "35|35|1|", 9, true},  // nine
        // rows no page holds (a layout from an archive)
        {"RPTD08", "10000000|23|1|", 0, true},
        {"RPTD13", "2147483647|35|1|", 0, true},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        std::string memo = s.Memo(c.code, 2, "ST1|ST2|", c.rows);
        SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
        if (c.recordLines > 0) {
            // Stages 1 and 2 name their projects, the later ones none.
            for (int v = 1; v <= c.recordLines; ++v)
                SetRptInfoValue(memo, VSpecKey(v),
                                std::to_string(v) + "|1|단|" +
                                    (v == 3 || v == 4 ? "ST" + std::to_string(v - 2) : "") +
                                    "|P|0|0|");
            std::string count = GetRptInfoValue(memo, kFieldCount);
            SetRptField(2, count, std::to_string(c.recordLines));
            SetRptInfoValue(memo, kFieldCount, count);
        }
        s.Catalogue(c.code, memo);
        const bool built =
            std::string(c.code) == "RPTD08"
                ? RunRptD08(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options())
                : RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options());
        bool layoutMessage = false;
        for (const auto& m : msgs.shown())
            layoutMessage = layoutMessage || m.text == "보고서 기본정보에 오류가 발생했습니다.";
        EXPECT_EQ(layoutMessage, c.refused) << c.code << " " << c.rows << " " << c.recordLines;
        if (c.refused) EXPECT_FALSE(built) << c.code << " " << c.rows;
        // Eight lines, stages 3 to 6 without a project: they hold nothing.
        if (c.recordLines == 8) {
            EXPECT_TRUE(built);
            const CaseRows rows = s.Rows("P_RPTD13_T", {"F_TOT"});
            EXPECT_EQ(rows, (CaseRows{{"100"}, {"0"}, {"100"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}}));
        }
    }
}

} // namespace
