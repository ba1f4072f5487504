// The premium statement without widgets: the rate tables, the lump-sum
// conversion of the copy, the rate rows applied to a small calculated bill
// (factors, sub-items, lines no rate row governs), the project's own tables
// untouched by the pass, and the commit of a percentage with its cascade.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "calc/projectrows.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/premium.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/filerecorder.h"
#include "support/runfaults.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

namespace {

class PremiumTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.Code = "P01";
        fs::create_directories(WorkDir());
        keepDeleted = xbase::EngineSettings().deleted;
        xbase::EngineSettings().deleted = true;
    }
    void AddBill() {
        Item("A001");
        Item("B001");
        // A001: an analysis line, a lump sum, a text line, the sub-item B001.
        Line("A001", 10, "H001", 2, 100, 200, 30);
        Line("A001", 20, "G", 1, 50, 60, 7);
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 30), T("F_DES", "NOTE"), N("F_TMOD", 9)});
        // A calculated sub-item line: the sub-item's unit prices, ratios 100.
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 40), T("F_CODE1", "B001"), N("F_QQTY", 3),
                        N("F_QINC", 100), N("F_LA0", 40), N("F_MA0", 1000), N("F_TMOD", 100),
                        N("F_TQTY", 100), N("F_QVAL", 100), T("F_DES", "SUB")});
        // B001: a supplied material, a labour line.
        Line("B001", 10, "M001", 1, 0, 1000, 0, "2");
        Line("B001", 20, "L001", 1, 40, 0, 0, "1");
    }
    void TearDown() override {
        xbase::EngineSettings().deleted = keepDeleted;
        ProjectTest::TearDown();
    }
    void Item(const std::string& code) {
        Add(TblNCode2, {T("F_CODE", code), T("F_DES", "ITEM " + code), N("F_QQTY", 1)});
    }
    void Line(const std::string& code, int seq, const std::string& child, double qty, double la0,
              double ma0, double eq0, const std::string& tunit = "") {
        Add(TblNCode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), N("F_QQTY", qty),
                        N("F_QINC", 100), N("F_LA0", la0), N("F_MA0", ma0), N("F_EQ0", eq0),
                        N("F_TMOD", la0), N("F_TQTY", ma0), N("F_QVAL", eq0), T("F_TUNIT", tunit),
                        T("F_DES", "L" + std::to_string(seq))});
    }
    // A field of a work line or a rate line.
    double Work(TVynTable& t, const std::string& code, int seq, const char* field) {
        if (!t.Engine().Seek(PadRight(Variant(code), 12) + PadLeft(Variant(std::to_string(seq)), 5),
                             false))
            return -1;
        return t.Data().GetDouble(field);
    }
    double Item(TVynTable& t, const std::string& code, const char* field) {
        if (!t.Engine().Seek(PadRight(Variant(code), 12), false)) return -1;
        return t.Data().GetDouble(field);
    }
    std::string Bytes(const char* file) { return ReadBytes(FindFileNoCase(dir.str(), file)); }

    TempHome home;
    TempDir work;
    ScriptedMessages msgs;
    bool keepDeleted = false;
    TPremium pr;
};

TEST(PremiumConversion, LumpSumLines) {
    TempDir d;
    ASSERT_TRUE(CreateCodeDetailTable(d.str(), "BOQNAE", FoxDriver));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(d.str(), "BOQNAE.DBF", "CDX"));
    xbase::Table& r = t.Data();
    struct Case {
        const char* child;
        const char* tunit;
        const char* childAfter;
        const char* tunitAfter;
        double qinc;
    } cases[] = {
        {"H001", "1", "G", "", 100},   // analysis: lump sum, its mark cleared
        {"M001", "2", "G", "2", 100},  // material keeps its supply kind
        {"L001", "3", "G", "", 100},   //
        {"E001", "", "G", "", 100},    //
        {"G", "", "G", "", 100},       // a lump sum stays one
        {"B001", "1", "B001", "", 55}, // sub-item unchanged, its mark cleared
        {"F001", "", "F001", "", 55},  // formula line unchanged
        {"", "", "", "", 55},          // text line unchanged
    };
    for (const Case& c : cases) {
        ASSERT_EQ(r.Append(), xbase::Status::Ok);
        ASSERT_EQ(r.PutString("F_CODE1", c.child), xbase::Status::Ok);
        ASSERT_EQ(r.PutString("F_TUNIT", c.tunit), xbase::Status::Ok);
        ASSERT_EQ(r.PutDouble("F_QINC", 55), xbase::Status::Ok);
        ASSERT_EQ(r.PutDouble("F_LA0", 12.5), xbase::Status::Ok);
        ConvertPremiumLine(r, c.child);
        EXPECT_EQ(Trim(r.GetString("F_CODE1")), c.childAfter) << c.child;
        EXPECT_EQ(Trim(r.GetString("F_TUNIT")), c.tunitAfter) << c.child;
        EXPECT_DOUBLE_EQ(r.GetDouble("F_QINC"), c.qinc) << c.child;
        r.Discard();
    }
}

TEST_F(PremiumTest, RateRowsPriceTheCopyAndLeaveTheProject) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    EXPECT_EQ(pr.RateLines.Data().Count(), 6u);
    EXPECT_EQ(pr.RateItems.Data().Count(), 2u);
    EXPECT_DOUBLE_EQ(Work(pr.RateLines, "A001", 10, "F_MA"), 100);
    // Added after the rate lines were built: A001/50 lies in the open range
    // of row 40; C001 has no rate row at all.
    Line("A001", 50, "H002", 1, 10, 20, 0);
    Item("C001");
    Line("C001", 10, "L002", 1, 500, 0, 0);

    // Material of A001/10 at 50 %, everything under an overall labour 200 %.
    pr.RateLines.Engine().Seek("A001           10", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::Ma, "50"));
    const std::string before1 = Bytes("NCODE1.DBF"), before2 = Bytes("NCODE2.DBF"),
                      beforeH = Bytes("HCODE1.DBF");
    ASSERT_TRUE(pr.Calc({100, 200, 100}));
    EXPECT_EQ(Bytes("NCODE1.DBF"), before1);
    EXPECT_EQ(Bytes("NCODE2.DBF"), before2);
    EXPECT_EQ(Bytes("HCODE1.DBF"), beforeH);

    struct Case {
        const char* code;
        int seq;
        double la, ma, eq; // F_TMOD, F_TQTY, F_QVAL of the copy
    } cases[] = {
        {"A001", 10, 200, 100, 30}, // 100 x 2, 200 x 0.5, 30
        {"A001", 20, 100, 60, 7},   // its own row at 100
        {"A001", 30, 9, 0, 0},      // text line: untouched
        {"A001", 50, 20, 20, 0},    // governed by row 40
        {"B001", 10, 0, 1000, 0},   // sub-item lines: the sub-item's factors
        {"B001", 20, 80, 0, 0},     //
        {"C001", 10, 500, 0, 0},    // no rate row: its own unit prices
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Work(pr.WorkLines, c.code, c.seq, "F_TMOD"), c.la) << c.code << c.seq;
        EXPECT_DOUBLE_EQ(Work(pr.WorkLines, c.code, c.seq, "F_TQTY"), c.ma) << c.code << c.seq;
        EXPECT_DOUBLE_EQ(Work(pr.WorkLines, c.code, c.seq, "F_QVAL"), c.eq) << c.code << c.seq;
    }
    // The copy computed: B001 = 1000 material + 80 labour; A001 takes it three times.
    EXPECT_DOUBLE_EQ(Item(pr.WorkItems, "B001", "F_MA"), 1000);
    EXPECT_DOUBLE_EQ(Item(pr.WorkItems, "B001", "F_LA"), 80);
    EXPECT_DOUBLE_EQ(Work(pr.WorkLines, "A001", 10, "F_LA"), 400);
    EXPECT_DOUBLE_EQ(Item(pr.WorkItems, "A001", "F_LA"), 400 + 100 + 3 * 80 + 20);
    EXPECT_DOUBLE_EQ(Item(pr.WorkItems, "A001", "F_MA"), 200 + 60 + 3 * 1000 + 20);
    EXPECT_DOUBLE_EQ(Item(pr.WorkItems, "C001", "F_LA"), 500);
    // The project's bill kept its own amounts and table objects.
    EXPECT_DOUBLE_EQ(Work(p.Table(TblNCode1), "A001", 10, "F_TMOD"), 100);
    EXPECT_EQ(p.Table(TblNCode1).TableName(), "NCODE1.DBF");
}

// Each write of the calculation's work table and of its index refused in
// turn while the premium copy is computed (its lines' sub-items one by one,
// then the copy's walk): the run fails and names the file that refused.
TEST_F(PremiumTest, AWorkTableWriteRefusedFailsTheCopyNamingTheFile) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    pr.RateLines.Engine().Seek("A001           10", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::Ma, "50"));
    for (const std::string file : {"CCIJ.DBF", "CCIJ.CDX"}) {
        const int refused = RefuseEachWrite(
            file, msgs,
            [&] {
                CalcErrorList.clear();
                return pr.Calc({100, 200, 100});
            },
            [&](bool ok, const std::string& told) {
                EXPECT_FALSE(ok) << told;
                EXPECT_NE(told.find("/TEMP/" + file + "\r"), std::string::npos) << told;
            },
            CalcErrorsText);
        EXPECT_GT(refused, 0) << file;
    }
}

// The premium copy built with each of its syncs failed and each write of
// its work tables refused: never answered done, the file named (in a box or
// the error list), and the project's own bill untouched.
TEST_F(PremiumTest, EveryFailedSyncOrWriteFailsTheCopyAndIsNamed) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    pr.RateLines.Engine().Seek("A001           10", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::Ma, "50"));
    pr.Close();
    p.Open(false);
    const Files start = ReadFolder(dir.path());
    const std::string bill = Bytes("NCODE1.DBF"), items = Bytes("NCODE2.DBF");
    RunFaults r;
    r.restart = [&] {
        pr.Close();
        p.Open(false);
        PutFolder(dir.path(), start);
        ASSERT_TRUE(p.Open(true));
        ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
        CalcErrorList.clear();
    };
    r.run = [&] { return pr.Calc({100, 200, 100}); };
    r.found = [&] {
        pr.Close();
        ReopenProject(p);
        // The copy is the run's own: the project stands as it was.
        const bool kept = Bytes("NCODE1.DBF") == bill && Bytes("NCODE2.DBF") == items;
        return std::string(kept ? "new" : "the project's bill changed");
    };
    r.files = {"BOQNAE.DBF", "BOQNAE.CDX", "BOQMOK.DBF", "BOQMOK.CDX"};
    r.told = CalcErrorsText;
    // On one thread, and with read-ahead and sync threads beside the run (a
    // fixed number, whatever the machine's load: the run's syncs then keep
    // their count, though not their order across threads).
    struct Threads {
        explicit Threads(unsigned n) { xbase::BulkThreadSetting() = n; }
        ~Threads() { xbase::BulkThreadSetting() = 0; }
    };
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        Threads set(threads);
        const RunFaultTally tally = CheckEveryFailure(
            r, msgs, "premium copy", [] {}, [] {});
        EXPECT_EQ(tally.Faults(), 0);
    }
}

TEST_F(PremiumTest, SubItemRateTakesOverTheSubItem) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    pr.RateLines.Engine().Seek("A001           40", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::La, "110"));
    EXPECT_EQ(pr.RateItems.Data().Count(), 1u); // B001's rate item went
    EXPECT_EQ(pr.RateLines.Data().Count(), 4u); // and its two rate lines
    ASSERT_TRUE(pr.Calc({100, 100, 100}));
    EXPECT_DOUBLE_EQ(Work(pr.WorkLines, "B001", 20, "F_TMOD"), 44); // 40 x 1.1
    EXPECT_DOUBLE_EQ(Work(pr.WorkLines, "B001", 10, "F_TQTY"), 1000);

    // Re-initialise: every rate row back at 100.
    ASSERT_TRUE(pr.Reinitialise());
    EXPECT_EQ(pr.RateLines.Data().Count(), 6u);
    EXPECT_DOUBLE_EQ(Work(pr.RateLines, "A001", 40, "F_LA"), 100);
}

// Starting the rates afresh rewrites the rate tables kept in the project
// folder: every write and sync there failed in turn fails it, names the
// file, and leaves the rate items as they were or whole anew.
TEST_F(PremiumTest, EveryFailedWriteOrSyncOfAFreshStartIsTold) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    // B001's rate item goes: the items differ from the bill list's.
    pr.RateLines.Engine().Seek("A001           40", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::La, "110"));
    pr.Close();
    const std::string oldItems = Bytes("RBOQINF2.DBF"), newItems = Bytes("NCODE2.DBF");
    ASSERT_NE(oldItems, newItems);
    const Files start = ReadFolder(dir.path());
    const auto fresh = [&] {
        pr.Close();
        p.Open(false);
        PutFolder(dir.path(), start);
        ASSERT_TRUE(p.Open(true));
        ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    };
    fresh();
    const FileRecord all = RecordFileOps(dir.path(), [&] { return pr.Reinitialise(); });
    ASSERT_EQ(all.exitCode, 0);
    // A folder's sync once a new file stands in it is no failed save
    // (ReplaceFileContents): the run may go on, and then it is done.
    int writes = 0, syncs = 0;
    std::map<int, std::string> opened;
    std::map<std::pair<int, int>, std::string> fileOf; // (kind, nth): the file
    std::set<int> folderSyncs;
    for (const FileCall& c : all.calls) {
        if (c.kind == FileCall::Open) opened[c.handle] = c.path;
        if (c.kind == FileCall::Write) fileOf[{FileCall::Write, ++writes}] = opened[c.handle];
        if (c.kind != FileCall::Sync) continue;
        fileOf[{FileCall::Sync, syncs + 1}] = opened[c.handle];
        const fs::path synced = opened[c.handle];
        if (synced == dir.path() || synced.filename() == "old" ||
            synced.filename().string().find(".upgrade-") != std::string::npos)
            folderSyncs.insert(syncs + 1);
        ++syncs;
    }
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    int failures = 0, faults = 0;
    for (const FileCall::Kind kind : {FileCall::Write, FileCall::Sync}) {
        for (int nth = 1; nth <= (kind == FileCall::Write ? writes : syncs); ++nth) {
            fresh();
            const int error = nth % 2 ? EIO : ENOSPC;
            const FileRecord r = RecordFileOps(
                dir.path(),
                [&] {
                    const size_t shown = msgs.shown().size();
                    if (pr.Reinitialise()) {
                        pr.Close();
                        return folderSyncs.count(nth) > 0 && kind == FileCall::Sync &&
                               Bytes("RBOQINF2.DBF") == newItems;
                    }
                    std::string said;
                    for (size_t i = shown; i < msgs.shown().size(); ++i)
                        said += msgs.shown()[i].text + "\n";
                    pr.Close();
                    const std::string items = Bytes("RBOQINF2.DBF");
                    return NamesAFile(said) && (items == oldItems || items == newItems);
                },
                {{kind, nth, error}});
            if (r.faultsInjected == 0) continue;
            ++failures;
            if (r.exitCode != 0)
                ADD_FAILURE() << (kind == FileCall::Write ? "write " : "sync ") << nth << " of "
                              << fs::path(fileOf[{kind, nth}]).filename()
                              << " answered done, named no file or left the items mixed";
            faults += r.exitCode != 0;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(faults, 0) << "of " << failures << " failures";
}

TEST_F(PremiumTest, CommitRefusesWordsAndStopsAtTheItem) {
    // A001: a summary header with two nested levels; B001 follows with a
    // deeper name that must survive.
    Item("A001");
    Item("B001");
    Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_DES", ".HEAD")});
    Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 20), T("F_DES", "..SUB")});
    Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 30), T("F_DES", "...SUBSUB")});
    Add(TblNCode1, {T("F_CODE", "B001"), N("F_SEQ", 10), T("F_DES", "....DEEP")});
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    TVynTable& l = pr.RateLines;
    l.Engine().Seek("A001           10", false);
    const uint32_t head = l.RecNo();

    struct Case {
        const char* text;
        bool ok;
        double stored;
    } cases[] = {{"abc", false, 100}, {"", true, 0}, {"-5.5", true, -5.5}, {"1.2.3", false, -5.5}};
    for (const Case& c : cases) {
        const size_t shown = msgs.shown().size();
        EXPECT_EQ(CommitRate(l, pr.RateItems, head, RatePart::Eq, c.text), c.ok) << c.text;
        EXPECT_EQ(msgs.shown().size(), shown + (c.ok ? 0 : 1)) << c.text;
        l.Go(head);
        EXPECT_DOUBLE_EQ(l.Data().GetDouble("F_EQ"), c.stored) << c.text;
    }
    EXPECT_NE(msgs.shown().front().text.find("입력[abc]이 잘못되어 습니다."), std::string::npos);
    // The nested levels of A001 went; B001's line stays.
    EXPECT_EQ(l.Data().Count(), 2u);
    EXPECT_GE(Work(l, "B001", 10, "F_EQ"), 100);
}

// Rates and lump sums at the limit of their fields (19 places, 6 of them
// decimals): the largest that fits is stored whole; one over, or a large
// negative, is refused with a message naming the line, which keeps what it
// held.
TEST_F(PremiumTest, FiguresThatDoNotFitAreRefusedAndNamed) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    TVynTable& l = pr.RateLines;
    ASSERT_TRUE(l.Engine().Seek("A001           20", false));
    const uint32_t g = l.RecNo();
    struct Case {
        const char* text;
        double stored;
        std::string message; // "" when stored
    } cases[] = {
        {"999999999999", 999999999999.0, ""},
        {"1000000000000", 999999999999.0,
         "숫자가 필드 폭을 넘습니다.\r코드 : A001 20  필드 : F_LA  율 : 1000000000000"},
        {"-99999999999", -99999999999.0, ""},
        {"-100000000000", -99999999999.0,
         "숫자가 필드 폭을 넘습니다.\r코드 : A001 20  필드 : F_LA  율 : -100000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t shown = msgs.shown().size();
        EXPECT_EQ(CommitRate(l, pr.RateItems, g, RatePart::La, c.text), c.message.empty());
        l.Go(g);
        EXPECT_DOUBLE_EQ(l.Data().GetDouble("F_LA"), c.stored);
        ASSERT_EQ(msgs.shown().size(), shown + (c.message.empty() ? 0 : 1));
        if (!c.message.empty()) EXPECT_EQ(msgs.shown().back().text, c.message);
    }
    // The lump sum G of A001/20 (labour 50) at 999,999,999,999 % of the
    // labour at 300 %: 1,499,999,999,998.5, more than its field holds. The
    // run ends with the line named; the line keeps its price.
    ASSERT_TRUE(CommitRate(l, pr.RateItems, g, RatePart::La, "999999999999"));
    CalcErrorList.clear();
    EXPECT_FALSE(pr.Calc({100, 300, 100}));
    bool named = false;
    for (const TVynError& e : CalcErrorList)
        named = named || e.Text.find("(A001         20   ) G") == 0;
    EXPECT_TRUE(named);
    EXPECT_DOUBLE_EQ(Work(pr.WorkLines, "A001", 20, "F_TMOD"), 50);
    CalcErrorList.clear();
}

TEST_F(PremiumTest, ValuesOfOneHundredDeleteNothing) {
    AddBill();
    ASSERT_TRUE(pr.Open(p, dir.path(), work.path()));
    pr.RateLines.Engine().Seek("A001           40", false);
    ASSERT_TRUE(CommitRate(pr.RateLines, pr.RateItems, pr.RateLines.RecNo(), RatePart::Ma, "100"));
    EXPECT_EQ(pr.RateLines.Data().Count(), 6u);
    EXPECT_EQ(pr.RateItems.Data().Count(), 2u);
    // An empty rate table: the copy printed as converted, no calculation.
    ASSERT_TRUE(pr.RateLines.Zap());
    ASSERT_TRUE(pr.Calc({50, 50, 50}));
    EXPECT_DOUBLE_EQ(Work(pr.WorkLines, "A001", 10, "F_TMOD"), 100);
    EXPECT_EQ(Trim(pr.WorkLines.Data().GetString("F_CODE1")), "G");
}

} // namespace
