#include "core/ccij.h"

#include "core/errlist.h"
#include "support/testutil.h"
#include "xbase/area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace vyn {
namespace {

namespace fs = std::filesystem;

void AddRow(TVynTable& t, const std::string& d, const std::string& i, const std::string& j) {
    xbase::Table& data = t.Data();
    ASSERT_EQ(data.Append(), xbase::Status::Ok);
    if (data.FieldIndex("CC_D") >= 0) ASSERT_EQ(data.PutString("CC_D", d), xbase::Status::Ok);
    ASSERT_EQ(data.PutString("CC_I", i), xbase::Status::Ok);
    ASSERT_EQ(data.PutString("CC_J", j), xbase::Status::Ok);
    ASSERT_EQ(data.Commit(), xbase::Status::Ok);
}

std::string Pad(const std::string& code) {
    return code + std::string(CodeWidth - code.size(), ' ');
}

TEST(CalcWorkTable, BothVariants) {
    struct Case {
        bool withD;
        std::vector<std::string> fields;
        std::vector<std::string> keys; // CC_IJ, CC_I, CC_J
        std::string seekIJ;            // a key of the CC_IJ tag for row (" ", A1, H2)
    };
    const Case cases[] = {
        {true,
         {"CC_D", "CC_I", "CC_J"},
         {"CC_D+CC_I+CC_J", "CC_D+CC_I", "CC_D+CC_J"},
         " " + Pad("A1") + Pad("H2")},
        {false, {"CC_I", "CC_J"}, {"CC_I+CC_J", "CC_I", "CC_J"}, Pad("A1") + Pad("H2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withD);
        vyntest::TempDir dir;
        ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", c.withD));
        ASSERT_TRUE(CalcWorkTable && CalcWorkTable->Active());
        TVynTable& t = *CalcWorkTable;
        EXPECT_TRUE(fs::exists(dir.path() / "CCIJ.DBF"));
        EXPECT_TRUE(fs::exists(dir.path() / "CCIJ.CDX"));
        std::vector<std::string> fields;
        for (const auto& f : t.Data().Fields()) {
            fields.push_back(f.name);
            EXPECT_EQ(f.type, 'C');
            EXPECT_EQ(f.width, f.name == "CC_D" ? 1 : CodeWidth);
        }
        EXPECT_EQ(fields, c.fields);
        const char* tags[] = {"CC_IJ", "CC_I", "CC_J"};
        for (int k = 0; k < 3; ++k) {
            const int order = t.Engine().TagArea(tags[k]);
            ASSERT_GT(order, 0) << tags[k];
            EXPECT_EQ(t.Engine().Order(order)->keyExpr, c.keys[size_t(k)]);
        }
        AddRow(t, " ", "A1", "H2");
        AddRow(t, "*", "A1", "H3");
        ASSERT_TRUE(t.SetOrder(t.Engine().TagArea("CC_IJ")));
        EXPECT_TRUE(t.Engine().SeekExact(c.seekIJ));
        EXPECT_EQ(t.RecNo(), 1u);

        // The next run starts from an empty table.
        ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", c.withD));
        EXPECT_EQ(CalcWorkTable->Data().PhysicalCount(), 0u);
        AddCalcError("x", 0, "");
        CloseCalcWorkTable();
        EXPECT_FALSE(CalcWorkTable->Active());
        EXPECT_TRUE(CalcErrorList.empty());
        EXPECT_TRUE(FreeCalcWorkTable());
        EXPECT_EQ(CalcWorkTable, nullptr);
    }
}

TEST(CalcWorkTable, OldFilesOfAnyCaseAreReplaced) {
    vyntest::TempDir dir;
    // A plain table left by an older run, under lower-case names.
    ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", false));
    AddRow(*CalcWorkTable, "", "Q1", "Q2");
    ASSERT_TRUE(FreeCalcWorkTable());
    fs::rename(dir.path() / "CCIJ.DBF", dir.path() / "ccij.dbf");
    fs::rename(dir.path() / "CCIJ.CDX", dir.path() / "ccij.cdx");

    ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", true));
    EXPECT_EQ(CalcWorkTable->Data().PhysicalCount(), 0u);
    EXPECT_GE(CalcWorkTable->Data().FieldIndex("CC_D"), 0);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2); // no stale copy beside the new files
    ASSERT_TRUE(FreeCalcWorkTable());
}

TEST(CalcWorkTable, FailuresAnswerFalse) {
    vyntest::TempDir dir;
    EXPECT_FALSE(OpenCalcWorkTable((dir.path() / "missing").string(), "CCIJ", true));
    EXPECT_FALSE(CreateCalcWorkTable((dir.path() / "missing").string(), "CCIJ", true));
    // An existing file is kept by the creation alone.
    std::ofstream(dir.path() / "ccij.dbf") << "x";
    EXPECT_TRUE(CreateCalcWorkTable(dir.str(), "CCIJ", true));
    ASSERT_TRUE(FreeCalcWorkTable());
}

// The walk's bookkeeping over rows in memory: tag CC_J's order (CC_J, then
// the record), the counts per parent, renumbering and what is left by pair.
TEST(PendingWorkPairs, KeepsTagOrderAndCountsPerParent) {
    std::vector<CalcWorkRow> rows = {
        {" ", "P", "B"},     // 1
        {" ", "P", "A"},     // 2
        {" ", "Q", "A"},     // 3
        {" ", "A", "    2"}, // 4: ready
        {" ", "B", "    1"}, // 5: ready, a lower number
        {" ", "Q", "B"},     // 6
    };
    PendingWorkPairs pending{rows};
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        pending.Add(rec);
    EXPECT_EQ(pending.FirstReady(), 5u);
    EXPECT_EQ(pending.FirstWaitingOn("A"), 2u); // equal CC_J: the lower record
    EXPECT_EQ(pending.FirstWaitingOn("B"), 1u);
    EXPECT_EQ(pending.FirstWaitingOn("C"), 0u);
    EXPECT_EQ(pending.FirstWaitingOn("    1"), 5u);
    EXPECT_EQ(pending.PendingOf("P"), 2);
    EXPECT_EQ(pending.PendingOf("Z"), 0);
    EXPECT_EQ(pending.PendingOfParent(6), 2); // Q

    pending.Remove(5);
    pending.Remove(5); // no longer pending: nothing changes
    EXPECT_EQ(pending.PendingOf("B"), 0);
    EXPECT_EQ(pending.FirstReady(), 4u);
    // B is done: P still waits on A, Q's pair on B goes.
    pending.Remove(6);
    EXPECT_EQ(pending.PendingOf("Q"), 1);
    pending.Renumber(1, "    3");
    EXPECT_EQ(rows[0].j, "    3");
    EXPECT_EQ(pending.FirstWaitingOn("B"), 0u);
    EXPECT_EQ(pending.FirstReady(), 4u);
    EXPECT_EQ(pending.PendingOf("P"), 2); // renumbering keeps the count

    // Left by pair: CC_I, CC_J, then the record.
    EXPECT_EQ(pending.LeftByPair(), (std::vector<uint32_t>{4, 1, 2, 3}));
    pending.Remove(4);
    EXPECT_EQ(pending.FirstReady(), 1u);
    pending.Remove(1);
    pending.Remove(2);
    pending.Remove(3);
    EXPECT_EQ(pending.FirstReady(), 0u);
    EXPECT_TRUE(pending.LeftByPair().empty());
}

// Rows written at once are the records a row-by-row writer makes: deleted
// rows, texts cut at the width (a double-byte character is not split) and
// short texts padded, in both variants.
TEST(CalcWorkTable, RowsWrittenAtOnceAsRowByRow) {
    const std::string longText = "ABCDEFGHIJK\xB0\xA1"; // the width ends inside the character
    const std::vector<CalcWorkRow> rows = {
        {" ", "A1", "H2"}, {"D", "H2", "1", true}, {"", longText, "X"}, {" ", "", ""}};
    for (const bool withD : {true, false}) {
        SCOPED_TRACE(withD);
        vyntest::TempDir atOnce, byRow;
        ASSERT_TRUE(OpenCalcWorkTable(atOnce.str(), "CCIJ", withD, rows));
        ASSERT_TRUE(FreeCalcWorkTable());
        ASSERT_TRUE(OpenCalcWorkTable(byRow.str(), "CCIJ", withD));
        xbase::Table& d = CalcWorkTable->Data();
        for (const CalcWorkRow& r : rows) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            if (withD) ASSERT_EQ(d.PutString("CC_D", r.d), xbase::Status::Ok);
            ASSERT_TRUE(xbase::Done(d.PutString("CC_I", r.i))); // the long text answers Truncated
            ASSERT_EQ(d.PutString("CC_J", r.j), xbase::Status::Ok);
            if (r.deleted) ASSERT_EQ(d.Delete(), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
        ASSERT_TRUE(FreeCalcWorkTable());
        const auto records = [](const vyntest::TempDir& dir) {
            std::ifstream in(dir.path() / "CCIJ.DBF", std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            const size_t header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
            return bytes.substr(header);
        };
        EXPECT_EQ(records(atOnce), records(byRow));
        EXPECT_NE(records(atOnce).find("ABCDEFGHIJK "), std::string::npos);
    }
}

// Rows kept in memory for the walk reach the file whichever way the table is
// let go, unless the walk took them or the table was made afresh.
TEST(CalcWorkTable, KeptRowsAreWrittenUnlessTaken) {
    enum class Then { Free, Close, Take, MakeAfresh };
    struct Case {
        Then then;
        size_t rowsInFile;
    };
    const Case cases[] = {
        {Then::Free, 2}, {Then::Close, 2}, {Then::Take, 0}, {Then::MakeAfresh, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.then));
        vyntest::TempDir dir;
        ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", true));
        KeepCalcWorkRows({{" ", Pad("A1"), Pad("H1")}, {" ", Pad("H1"), Pad("1")}});
        std::vector<CalcWorkRow> taken;
        switch (c.then) {
        case Then::Free:
            ASSERT_TRUE(FreeCalcWorkTable());
            break;
        case Then::Close:
            CloseCalcWorkTable();
            break;
        case Then::Take:
            ASSERT_TRUE(TakeKeptCalcWorkRows(taken));
            EXPECT_EQ(taken.size(), 2u);
            EXPECT_EQ(taken[1].i, Pad("H1"));
            EXPECT_FALSE(TakeKeptCalcWorkRows(taken)); // taken once
            break;
        case Then::MakeAfresh:
            ASSERT_TRUE(OpenCalcWorkTable(dir.str(), "CCIJ", true));
            break;
        }
        ASSERT_TRUE(FreeCalcWorkTable());
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "CCIJ.DBF", "CDX"));
        ASSERT_EQ(t.Data().Count(), c.rowsInFile);
        if (c.rowsInFile == 0) continue;
        // As OpenCalcWorkTable with rows writes them: in order, tags built.
        t.SetOrder(3);
        std::string rows;
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            rows += std::to_string(t.RecNo()) + t.Data().GetString("CC_J") + "|";
        EXPECT_EQ(rows, "2" + Pad("1") + "|1" + Pad("H1") + "|");
    }
}

// The pending order is the text order of CC_J (bytes unsigned, then the
// record) where the first 16 bytes do not decide: longer texts, a NUL, bytes
// of Korean text, a shorter text that is a prefix.
TEST(PendingWorkPairs, OrderFollowsTheWholeText) {
    const std::string a16 = " " + std::string(15, 'A');
    const std::vector<std::string> js = {
        a16 + "B",   a16 + "A", a16,          a16 + std::string(1, '\0'),
        " \xB0\xA1", " z",      a16 + "AAAB", a16 + "AAAA",
        " ",         a16 + "A", " \xB0",      " 1",
    };
    std::vector<CalcWorkRow> rows;
    for (const std::string& j : js)
        rows.push_back({" ", "P", j});
    PendingWorkPairs pending{rows};
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        pending.Add(rec);
    std::vector<uint32_t> expected(rows.size());
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        expected[rec - 1] = rec;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return rows[a - 1].j < rows[b - 1].j; });
    for (uint32_t rec = 1; rec <= rows.size(); ++rec) // the lowest record of equal texts
        EXPECT_EQ(pending.FirstWaitingOn(rows[rec - 1].j), rec == 10 ? 2u : rec) << rec;
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "C"), 0u);
    // Every CC_J starts with a blank: each in turn is the first ready row.
    std::vector<uint32_t> walked;
    while (const uint32_t rec = pending.FirstReady()) {
        walked.push_back(rec);
        pending.Remove(rec);
    }
    EXPECT_EQ(walked, expected);
    // A renumbered row moves by its new text.
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        pending.Add(rec);
    pending.Renumber(12, a16 + "AAAC");
    EXPECT_EQ(pending.FirstWaitingOn(" 1"), 0u);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "AAAC"), 12u);
    pending.Remove(9); // " " was first
    EXPECT_EQ(pending.FirstReady(), 3u);
    // A row added to the caller's rows after the last Add is not pending.
    rows.push_back({" ", "Q", " "});
    pending.Remove(13);
    EXPECT_EQ(pending.FirstReady(), 3u);
    EXPECT_EQ(pending.PendingOf("Q"), 0);
}

// Rows renumbered or finished in between do not hide the others: a long
// CC_J renumbered to a lower text of the same first 16 bytes, a finished row
// between equal texts, a row pending again after it finished.
TEST(PendingWorkPairs, RenumberedAndFinishedRowsLeaveTheOthersFound) {
    const std::string a16 = " " + std::string(15, 'A');
    std::vector<CalcWorkRow> rows;
    for (const std::string& j : {a16 + "B", a16 + "C", a16 + "D", a16 + "D", a16 + "D", a16 + "E"})
        rows.push_back({" ", "P", j});
    PendingWorkPairs pending{rows};
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        pending.Add(rec);
    pending.Renumber(2, a16 + "A");
    pending.Remove(3);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "B"), 1u);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "A"), 2u);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "C"), 0u);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "D"), 4u);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "E"), 6u);
    pending.Add(3);
    EXPECT_EQ(pending.FirstWaitingOn(a16 + "D"), 3u);
    EXPECT_EQ(pending.PendingOf("P"), 6);
    std::vector<uint32_t> walked;
    while (const uint32_t rec = pending.FirstReady()) {
        walked.push_back(rec);
        pending.Remove(rec);
    }
    EXPECT_EQ(walked, (std::vector<uint32_t>{2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(pending.PendingOf("P"), 0);
}

// A pending row whose CC_J sorts before every number (blank) stops the walk.
TEST(PendingWorkPairs, BlankChildComesFirstAndIsNotReady) {
    std::vector<CalcWorkRow> rows = {{" ", "P", "    1"}, {" ", "Q", ""}};
    PendingWorkPairs pending{rows};
    pending.Add(1);
    pending.Add(2);
    EXPECT_EQ(pending.FirstReady(), 0u);
    EXPECT_EQ(pending.FirstWaitingOn(""), 2u);
    pending.Remove(2);
    EXPECT_EQ(pending.FirstReady(), 1u);
}

// Many pending rows, texts short and long (sharing their first 16 bytes),
// with repeats: the first row waiting on each text is the lowest pending
// record of that text, before and after rows finish.
TEST(PendingWorkPairs, FindsTheFirstWaitingRowAmongMany) {
    const std::string a16 = " " + std::string(15, 'A');
    std::mt19937 rng(7);
    std::vector<CalcWorkRow> rows;
    std::vector<std::string> texts;
    for (int n = 0; n < 300; ++n)
        texts.push_back(n % 3 == 0 ? a16 + std::to_string(n) : "H" + std::to_string(n * 7));
    for (int n = 0; n < 5000; ++n)
        rows.push_back({" ", "P" + std::to_string(n % 50), texts[rng() % texts.size()]});
    PendingWorkPairs pending{rows};
    std::vector<bool> live(rows.size(), true);
    for (uint32_t rec = 1; rec <= rows.size(); ++rec)
        pending.Add(rec);
    auto expected = [&](const std::string& j) -> uint32_t {
        for (uint32_t rec = 1; rec <= rows.size(); ++rec)
            if (live[rec - 1] && rows[rec - 1].j == j) return rec;
        return 0;
    };
    for (int round = 0; round < 2; ++round) {
        for (const std::string& j : texts)
            ASSERT_EQ(pending.FirstWaitingOn(j), expected(j)) << j;
        EXPECT_EQ(pending.FirstWaitingOn("H"), 0u);
        EXPECT_EQ(pending.FirstWaitingOn(a16 + "zz"), 0u);
        for (uint32_t rec = 1; rec <= rows.size(); rec += 1 + rng() % 3) {
            pending.Remove(rec);
            live[rec - 1] = false;
        }
    }
}

} // namespace
} // namespace vyn
