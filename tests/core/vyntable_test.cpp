#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "core/catalogcreate.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "platform/msgbox.h"
#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/cdx.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

const char* kInUse = "다른 사용자가 사용하고 있습니다.";
const char* kInUseAlone = "다른 사용자가 단독으로 사용하고 있습니다.";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// T.DBF with 20 records: F_CODE runs backwards, F_SEQ forwards; tags CODE
// (order 1) and SEQ (order 2).
class VynTableTest : public testing::Test {
protected:
    void SetUp() override { MakeTable(); }

    void MakeTable() {
        for (const char* f : {"T.DBF", "T.CDX", "T.FPT"})
            fs::remove(dir.path() / f);
        TableDef def{"T",
                     {{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0}, {"F_MEMO", 'M', 10, 0}},
                     {{"CODE", "F_CODE", ""}, {"SEQ", "str(F_SEQ,5)", ""}},
                     {}};
        for (int i = 1; i <= 20; ++i)
            def.seeds.push_back(
                {{"F_CODE", "C" + std::to_string(100 - i), 0}, {"F_SEQ", "", double(i)}});
        ASSERT_TRUE(CreateTableFromDef(dir.str(), "T", FoxDriver, def));
    }

    uint32_t Records() {
        xbase::Table t;
        EXPECT_EQ(t.Open((dir.path() / "T.DBF").string()), xbase::Status::Ok);
        return t.PhysicalCount();
    }

    std::string ReadAllCdx() { return vyntest::ReadBytes(dir.path() / "T.CDX"); }

    // The compound index holds the tags named, each sound and with one key a record.
    void ExpectIndexHolds(const char* file, std::vector<std::string> tags, uint64_t keys) {
        std::unique_ptr<xbase::CdxFile> index;
        ASSERT_EQ(xbase::CdxFile::Open((dir.path() / file).string(), true, true, index),
                  xbase::Status::Ok);
        ASSERT_EQ(index->TagCount(), int(tags.size()));
        for (int i = 0; i < index->TagCount(); ++i) {
            EXPECT_EQ(index->Info(i).name, tags[size_t(i)]);
            uint64_t n = 0;
            std::string fault;
            EXPECT_EQ(index->CheckTree(i, n, fault), xbase::Status::Ok) << fault;
            EXPECT_EQ(n, keys);
        }
    }

    // Marks record n deleted through an open wrapper.
    void DeleteRecord(TVynTable& t, uint32_t n) {
        ASSERT_TRUE(t.Go(n));
        ASSERT_EQ(t.Data().Delete(), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }

    vyntest::TempDir dir;
    ScriptedMessages messages;
};

// A second process that opens T.DBF (exclusively or not) and holds it until
// the test lets it go.
class Holder {
public:
    Holder(const std::string& folder, bool exclusive) {
        if (pipe(ready_) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            TVynTable t;
            t.SetExclusive(exclusive);
            char ok = t.OpenTable(folder, "T.DBF", "CDX") ? 'y' : 'n';
            (void)!write(ready_[1], &ok, 1);
            char c;
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char ok = 'n';
        (void)!read(ready_[0], &ok, 1);
        holding_ = ok == 'y';
    }
    ~Holder() {
        if (pid_ > 0) {
            (void)!write(release_[1], "x", 1);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            if (fd >= 0) close(fd);
    }
    bool holding() const { return holding_; }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

// A run holds every table it names or none: a table another user has a lock
// in fails the hold with the message (the run writes nothing), or, for runs
// that go on row by row, is left unheld. A held table stays held over a
// reopen and is free again when the guard goes.
TEST_F(VynTableTest, TableHoldTakesEveryTableOrNone) {
    TableDef def{"U", {{"F_CODE", 'C', 12, 0}}, {{"CODE", "F_CODE", ""}}, {}};
    def.seeds.push_back({{"F_CODE", "U1", 0}});
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "U", FoxDriver, def));
    TVynTable t, u;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    ASSERT_TRUE(u.OpenTable(dir.str(), "U.DBF", "CDX"));
    const int savedTimeout = xbase::EngineSettings().lockTimeoutMs;
    xbase::EngineSettings().lockTimeoutMs = 50;
    // Another user trying to write: its lock of the whole file.
    auto peerLocks = [&](const char* file) {
        xbase::Table peer;
        return peer.Open((dir.path() / file).string()) == xbase::Status::Ok &&
               peer.LockFile() == xbase::Status::Ok;
    };
    struct Case {
        bool uLocked; // another user has a record of U locked
        IfLocked ifLocked;
        bool ok, tHeld, uHeld, message;
    };
    const Case cases[] = {{false, IfLocked::Fail, true, true, true, false},
                          {true, IfLocked::Fail, false, false, false, true},
                          {true, IfLocked::RowByRow, true, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        const size_t shownBefore = messages.shown().size();
        {
            xbase::Table other;
            if (c.uLocked) {
                ASSERT_EQ(other.Open((dir.path() / "U.DBF").string()), xbase::Status::Ok);
                ASSERT_EQ(other.Lock(1), xbase::Status::Ok);
            }
            TableHold hold({&u, &t}, c.ifLocked);
            ASSERT_EQ(other.Close(), xbase::Status::Ok);
            EXPECT_EQ(hold.Ok(), c.ok);
            EXPECT_EQ(t.Held(), c.tHeld && c.ifLocked == IfLocked::Fail);
            if (c.tHeld && c.ifLocked == IfLocked::Fail) {
                ASSERT_TRUE(t.Reopen());
                EXPECT_TRUE(t.Held());
            }
            EXPECT_EQ(!peerLocks("T.DBF"), c.tHeld);
            EXPECT_EQ(!peerLocks("U.DBF"), c.uHeld);
        }
        EXPECT_FALSE(t.Held());
        EXPECT_TRUE(peerLocks("T.DBF"));
        EXPECT_TRUE(peerLocks("U.DBF"));
        ASSERT_EQ(messages.shown().size(), shownBefore + (c.message ? 1 : 0));
        if (c.message)
            EXPECT_TRUE(EndsWith(messages.shown().back().text, "다른 사용자가 잠그고 있습니다."));
    }
    xbase::EngineSettings().lockTimeoutMs = savedTimeout;
}

// A run that says it writes no memo tells the tables it took unheld: a memo
// write into one of their records is refused (ReadOnly, nothing changed).
// A table named in `except`, or one another hold had already (that run may
// write memos), is told nothing and takes the memo.
TEST_F(VynTableTest, TableHoldWritesNoMemoTellsTheTablesItTookUnheld) {
    struct Case {
        IfLocked ifLocked;
        bool heldBefore, excepted;
        xbase::Status memo;
    };
    const Case cases[] = {{IfLocked::Fail, false, false, xbase::Status::ReadOnly},
                          {IfLocked::RowByRow, false, false, xbase::Status::ReadOnly},
                          {IfLocked::Fail, false, true, xbase::Status::Ok},
                          {IfLocked::Fail, true, false, xbase::Status::Ok},
                          {IfLocked::RowByRow, true, false, xbase::Status::Ok}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
        if (c.heldBefore) ASSERT_TRUE(t.Hold());
        {
            TableHold hold({&t}, c.ifLocked);
            ASSERT_TRUE(hold.Ok());
            if (c.excepted)
                hold.WritesNoMemo({&t});
            else
                hold.WritesNoMemo();
            ASSERT_TRUE(t.Go(3));
            EXPECT_EQ(t.Data().WriteMemo("F_MEMO", "QTY = 2"), c.memo);
            if (c.memo == xbase::Status::Ok)
                EXPECT_EQ(t.Data().Commit(), xbase::Status::Ok);
            else
                t.Data().Discard();
            ASSERT_TRUE(hold.Release());
        }
        if (c.heldBefore) ASSERT_TRUE(t.Release());
        std::string memo;
        ASSERT_TRUE(t.Go(3));
        ASSERT_EQ(t.Data().ReadMemo("F_MEMO", memo), xbase::Status::Ok);
        EXPECT_EQ(memo, c.memo == xbase::Status::Ok ? "QTY = 2" : "");
        {
            // The next run is told nothing: the memo goes in.
            TableHold next({&t});
            ASSERT_TRUE(t.Go(4));
            EXPECT_EQ(t.Data().WriteMemo("F_MEMO", "QTY = 3"), xbase::Status::Ok);
            EXPECT_EQ(t.Data().Commit(), xbase::Status::Ok);
            ASSERT_TRUE(next.Release());
        }
        t.Close();
        MakeTable();
    }
}

// A held run that fails at its release after it wrote says what it left:
// the file and the reason, then that the run did not finish and that what
// it changed was not taken back (kRunLeftText). A run refused before it
// wrote, a run all or nothing (taken back, said its own way) and a run
// whose index file alone failed (what it stored stands) never say it.
TEST_F(VynTableTest, AHeldRunThatFailsAfterItWroteSaysWhatItLeft) {
    TableDef def{"U", {{"F_CODE", 'C', 12, 0}}, {{"CODE", "F_CODE", ""}}, {}};
    def.seeds.push_back({{"F_CODE", "U1", 0}});
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "U", FoxDriver, def));
    enum class Run { Ordinary, RowByRow, Whole };
    struct Case {
        const char* what;
        Run run;
        const char* failing; // the file whose sync fails (vyntest::FailedSyncFor)
        int nth;
        bool released, left;
        Standing stands; // ReleaseStanding's answer, for a run that is to stand
    };
    const Case cases[] = {
        {"table", Run::Ordinary, "T.DBF", 1, false, true, Standing::Failed},
        {"row by row", Run::RowByRow, "T.DBF", 1, false, true, Standing::Failed},
        {"all or nothing", Run::Whole, "T.DBF", 1, false, false, Standing::Failed},
        {"index alone", Run::Ordinary, "T.CDX", 2, false, false, Standing::IndexAgain},
        {"written out", Run::Ordinary, "T.DBF", 99, true, false, Standing::Written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool standing : {false, true}) {
            if (standing && c.run != Run::Ordinary) continue;
            SCOPED_TRACE(standing ? "standing" : "plain");
            MakeTable();
            TVynTable t, u;
            ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
            ASSERT_TRUE(u.OpenTable(dir.str(), "U.DBF", "CDX"));
            const size_t shown = messages.shown().size();
            bool released = false;
            {
                vyntest::FailedSyncFor failing(c.failing, c.nth);
                std::optional<TableHold> hold;
                if (c.run == Run::Whole) {
                    ASSERT_TRUE(t.HoldWhole());
                } else if (standing) {
                    ASSERT_TRUE(t.Hold());
                } else {
                    hold.emplace(std::initializer_list<TVynTable*>{&t, &u},
                                 c.run == Run::RowByRow ? IfLocked::RowByRow : IfLocked::Fail);
                    ASSERT_TRUE(hold->Ok());
                }
                ASSERT_TRUE(t.Go(3));
                ASSERT_EQ(t.Data().PutDouble("F_SEQ", 333), xbase::Status::Ok);
                ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
                if (hold)
                    released = hold->Release();
                else if (standing)
                    EXPECT_EQ(t.ReleaseStanding(), c.stands);
                else
                    released = t.Release();
            }
            if (!standing) EXPECT_EQ(released, c.released);
            std::string told;
            for (size_t i = shown; i < messages.shown().size(); ++i)
                told += messages.shown()[i].text + "\n";
            EXPECT_EQ(told.empty(), c.released) << told;
            if (!c.released) EXPECT_NE(told.find(c.failing), std::string::npos) << told;
            EXPECT_EQ(told.find(kRunLeftText) != std::string::npos, c.left) << told;
            EXPECT_EQ(told.find(kIndexAgainText) != std::string::npos,
                      standing && c.stands == Standing::IndexAgain)
                << told;
        }
    }
    // Refused at its start (its table's earlier sync lost): it wrote
    // nothing, and says only why it cannot begin.
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    {
        vyntest::FailedSyncFor failing("T.DBF", 1);
        TableHold hold({&t});
        ASSERT_TRUE(t.Go(4) && xbase::Done(t.Data().PutDouble("F_SEQ", 444)));
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
        ASSERT_FALSE(hold.Release());
    }
    const size_t shown = messages.shown().size();
    TableHold again({&t});
    EXPECT_FALSE(again.Ok());
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_NE(messages.shown().back().text.find("T.DBF"), std::string::npos);
    EXPECT_EQ(messages.shown().back().text.find(kRunLeftText), std::string::npos);
}

// What the next open finds after an ordinary held run failed at its sync:
// in this boot the records as the run wrote them (the writer's journal
// synced as found); after a restart of the system the records it appended
// are cut off and those journalled go back, the others as the disk kept
// them. Neither is the run taken back whole: its changes stay in part.
TEST_F(VynTableTest, AfterAnOrdinaryRunFailedTheNextOpenKeepsPartOfIt) {
    struct Case {
        const char* boot; // "" : this boot
        double third;
        uint32_t records;
    };
    const Case cases[] = {{"", 333, 21}, {"another boot", 333, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boot);
        MakeTable();
        {
            TVynTable t;
            ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
            vyntest::FailedSyncFor failing("T.DBF", 1);
            TableHold hold({&t});
            ASSERT_TRUE(t.Go(3));
            ASSERT_EQ(t.Data().PutDouble("F_SEQ", 333), xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
            ASSERT_EQ(t.Data().Append(), xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("F_CODE", "NEW"), xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
            ASSERT_FALSE(hold.Release());
            ASSERT_NE(messages.shown().back().text.find(kRunLeftText), std::string::npos);
        }
        xbase::SetBootForTests(c.boot);
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
        xbase::SetBootForTests("");
        EXPECT_EQ(t.Data().Count(), c.records);
        ASSERT_TRUE(t.Go(3));
        EXPECT_EQ(t.Data().GetDouble("F_SEQ"), c.third);
    }
}

} // namespace

TEST_F(VynTableTest, OpenTableArguments) {
    std::string d = dir.str();
    struct Case {
        std::string folder, file, kind;
        bool exclusiveOpen; // OpenExclusive instead of OpenTable
        bool opens;
    } cases[] = {
        {"  " + d + " ", " T.DBF  ", "CDX", false, true}, // OpenTable trims
        {"  " + d + " ", " T.DBF  ", "CDX", true, false}, // OpenExclusive does not
        {d + "/", "T.DBF", "CDX", false, true},
        {d + "\\", "T.DBF", "CDX", false, true},
        {d, "t.dbf", "CDX", false, true}, // names are found whatever their case
        {d, "T.DBF", "NTX", false, true},
        {d, "T.DBF", "NSX", false, true},
        {d, "T.DBF", "cdx", false, false},
        {d, "T.DBF", "IDX", false, false},
        {d, "T.DBF", "", false, false},
        {d, "NONE.DBF", "CDX", false, false},
        {d + "/none", "T.DBF", "CDX", false, false},
        {d, "T.DBF", "CDX", true, true},
    };
    for (const auto& c : cases) {
        TVynTable t;
        bool ok = c.exclusiveOpen ? t.OpenExclusive(c.folder, c.file, c.kind)
                                  : t.OpenTable(c.folder, c.file, c.kind);
        EXPECT_EQ(ok, c.opens) << "[" << c.folder << "][" << c.file << "][" << c.kind << "]";
        EXPECT_EQ(t.Active(), c.opens);
        EXPECT_EQ(t.Opened(), c.opens && !c.exclusiveOpen);
    }
    EXPECT_TRUE(messages.shown().empty()); // none of these failures speaks
}

// What follows a message about a table that would not open: the file and
// why, and nothing once an open has gone through.
TEST_F(VynTableTest, OpenFaultLineNamesTheFileAndWhy) {
    TVynTable t;
    EXPECT_EQ(OpenFaultLine(t), ""); // never opened
    fs::create_directory(dir.path() / "T.RJ$"); // a journal that is not the table's
    EXPECT_FALSE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    EXPECT_EQ(OpenFaultLine(t), "\r" + PathText(dir.path() / "T.DBF") + "\r" +
                                    xbase::StatusText(xbase::Status::ForeignJournal));
    fs::remove(dir.path() / "T.RJ$");
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    EXPECT_EQ(OpenFaultLine(t), "");
}

TEST_F(VynTableTest, NamesRefusedWhileOpen) {
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    EXPECT_EQ(t.DatabaseName(), dir.str());
    EXPECT_EQ(t.TableName(), "T.DBF");
    EXPECT_FALSE(t.SetDatabaseName("/elsewhere"));
    EXPECT_FALSE(t.SetTableName("U.DBF"));
    // A second OpenTable closes the first file.
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    t.Close();
    EXPECT_TRUE(t.SetTableName("U.DBF"));
}

TEST_F(VynTableTest, ReopenKeepsOrderAndRecord) {
    TVynTable t;
    EXPECT_TRUE(t.Reopen()); // closed: nothing happens
    EXPECT_FALSE(t.Active());
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    ASSERT_TRUE(t.SetOrder(2));
    ASSERT_TRUE(t.Go(17));
    ASSERT_TRUE(t.Reopen());
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.IndexOrd(), 2);
    EXPECT_EQ(t.RecNo(), 17u);
}

TEST_F(VynTableTest, ExclusiveWorkRestoresState) {
    struct Case {
        const char* what;
        bool open;
        int order;
        uint32_t recordsAfter;
    } cases[] = {
        {"pack", false, 0, 18}, {"pack", true, 2, 18},    {"zap", true, 1, 0},
        {"zap", false, 0, 0},   {"rebuild", true, 1, 18}, {"rebuild", false, 0, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.open ? " open" : " closed"));
        MakeTable();
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
        DeleteRecord(t, 3);
        DeleteRecord(t, 11);
        t.Close();
        if (c.open) {
            ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
            ASSERT_TRUE(t.SetOrder(c.order));
        } else {
            ASSERT_TRUE(t.SetDatabaseName(dir.str()));
            ASSERT_TRUE(t.SetTableName("T.DBF"));
        }
        std::string w = c.what;
        bool ok = w == "pack"  ? t.Pack()
                  : w == "zap" ? t.Zap()
                               : t.RebuildTag("CODE", "F_CODE", "T.CDX");
        EXPECT_TRUE(ok);
        EXPECT_EQ(t.Active(), c.open);
        EXPECT_FALSE(t.Exclusive());
        if (c.open) EXPECT_EQ(t.IndexOrd(), c.order);
        t.Close();
        EXPECT_EQ(Records(), c.recordsAfter);
        if (w == "rebuild") // the rebuilt file holds just the one tag
            ExpectIndexHolds("T.CDX", {"CODE"}, c.recordsAfter);
        else
            ExpectIndexHolds("T.CDX", {"CODE", "SEQ"}, c.recordsAfter);
    }
    EXPECT_TRUE(messages.shown().empty());
}

// The shared handle's close writes out the edit still pending; when that
// write is refused the table is not had alone: the work is not done and
// the file is told.
TEST_F(VynTableTest, ExclusiveWorkStopsAtARefusedCloseOfTheSharedHandle) {
    for (const std::string what : {"pack", "zap"}) {
        SCOPED_TRACE(what);
        MakeTable();
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
        DeleteRecord(t, 3);
        ASSERT_TRUE(t.Go(5));
        ASSERT_EQ(t.Data().PutString("F_CODE", "CHANGED"), xbase::Status::Ok);
        const size_t shown = messages.shown().size();
        bool ok = true;
        {
            vyntest::FailedWriteFor refuse("T.DBF", 1);
            ok = what == "pack" ? t.Pack() : t.Zap();
            EXPECT_TRUE(refuse.Refused());
        }
        EXPECT_FALSE(ok);
        ASSERT_GT(messages.shown().size(), shown);
        EXPECT_NE(messages.shown().back().text.find("T.DBF\r"), std::string::npos)
            << messages.shown().back().text;
        EXPECT_TRUE(t.Active());
        EXPECT_FALSE(t.Exclusive());
        t.Close();
        EXPECT_EQ(Records(), 20u); // neither packed nor emptied
    }
}

TEST_F(VynTableTest, CreateIndexKinds) {
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    ASSERT_TRUE(t.CreateIndex("T_SEQ.NTX", "", "str(F_SEQ,5)", 0, true, "", "NTX"));
    EXPECT_TRUE(fs::exists(dir.path() / "T_SEQ.NTX"));
    EXPECT_TRUE(t.Active());
    EXPECT_NE(t.IndexOrd(), 0);

    ASSERT_TRUE(t.CreateIndex("", "CODE2", "F_CODE", 0, false, "F_SEQ > 10", "CDX"));
    EXPECT_EQ(t.IndexOrd(), 3); // the third tag of the production index
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.Data().GetTrimmed(0), "C80"); // F_SEQ 20 under its FOR condition

    // On a closed table the index is built and the table stays closed.
    t.Close();
    ASSERT_TRUE(t.CreateIndex("", "SEQ2", "F_SEQ", 0, false, "", "CDX"));
    EXPECT_FALSE(t.Active());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(VynTableTest, FailedBuildsAnswerFalse) {
    std::string cdx = ReadAllCdx();
    struct Case {
        const char* what;
        bool open;
    } cases[] = {{"rebuild", true}, {"rebuild", false}, {"cdx", true}, {"ntx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.open ? " open" : " closed"));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
        ASSERT_TRUE(t.SetOrder(2));
        if (!c.open) t.Close();
        std::string w = c.what;
        bool ok = w == "rebuild" ? t.RebuildTag("CODE", "NO_SUCH(F_CODE", "T.CDX")
                  : w == "cdx"   ? t.CreateIndex("", "X", "F_NONE", 0, false, "", "CDX")
                                 : t.CreateIndex("X.NTX", "", "F_CODE+1", 0, false, "", "NTX");
        EXPECT_FALSE(ok);
        EXPECT_EQ(t.Active(), c.open);
        if (c.open) EXPECT_EQ(t.IndexOrd(), 2);
        t.Close();
        EXPECT_EQ(ReadAllCdx(), cdx); // the index is as it was
        EXPECT_EQ(Records(), 20u);
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(VynTableTest, CreateIndexTagSelectsTheNewOrder) {
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    ASSERT_TRUE(t.SetOrder(1));
    EXPECT_EQ(CreateIndexTag(t, "DES", "F_CODE+str(F_SEQ,5)"), 3);
    EXPECT_EQ(t.IndexOrd(), 3);
    EXPECT_EQ(CreateIndexTag(t, "BAD", "NO_SUCH_FIELD"), -1);
    TVynTable closed;
    EXPECT_EQ(CreateIndexTag(closed, "X", "F_CODE"), -1);
}

// A production index missing (a cut before it was placed) or left by an
// earlier version's cut before its first pages were written: the open
// builds the definition's tags again. That build cut by a power loss at
// every point: each state opens again (after the restart) with every row
// and both tags whole.
TEST_F(VynTableTest, OpenWithTagsMakesTheIndexWholeAtEveryCut) {
    const std::vector<TagDef> tags = {{"CODE", "F_CODE", ""}, {"SEQ", "str(F_SEQ,5)", ""}};
    const fs::path cdx = dir.path() / "T.CDX";
    auto whole = [&](const fs::path& folder) {
        TVynTable t;
        if (!OpenWithTags(t, folder.string(), "T.DBF", tags)) return std::string("not opened");
        if (t.Data().PhysicalCount() != 20) return std::string("rows lost");
        if (t.Engine().TagArea("CODE") != 1 || t.Engine().TagArea("SEQ") != 2)
            return std::string("tags out of place");
        for (const xbase::OrderCheck& oc : t.Engine().CheckOrders())
            if (!oc.faults.empty()) return oc.name + ": " + oc.faults.front();
        return std::string();
    };
    for (const std::string& left : {std::string(), std::string(1536, '\0')}) {
        vyntest::WriteBytes(cdx, left);
        EXPECT_EQ(whole(dir.path()), "") << left.size() << " bytes";
    }
    fs::remove(cdx);
    const vyntest::CutCheck cuts = vyntest::CheckEveryCut(
        dir.path(),
        [&] {
            TVynTable t;
            return OpenWithTags(t, dir.str(), "T.DBF", tags);
        },
        [&](const fs::path& state) {
            xbase::SetBootForTests("after a power cut"); // the states, not the record
            return whole(state);
        });
    xbase::SetBootForTests("");
    EXPECT_GT(cuts.states, 10);
    EXPECT_EQ(cuts.bad, 0) << "of " << cuts.states << " states; first: " << cuts.first;
    EXPECT_TRUE(messages.shown().empty());
}

// A tag built anew in the production index (the index made again, the
// table packed), cut by a power loss at every point: each state opens with
// every row and the old index or the new one, never none.
TEST_F(VynTableTest, RebuildTagLeavesTheOldIndexOrTheNewAtEveryCut) {
    const vyntest::CutCheck cuts = vyntest::CheckEveryCut(
        dir.path(),
        [&] {
            TVynTable t;
            t.SetDatabaseName(dir.str());
            t.SetTableName("T.DBF");
            return t.RebuildTag("CODE", "F_CODE", "T.CDX");
        },
        [&](const fs::path& state) {
            xbase::SetBootForTests("after a power cut"); // the states, not the record
            TVynTable t;
            if (!t.OpenTable(state.string(), "T.DBF", "CDX")) return std::string("not opened");
            if (t.Data().PhysicalCount() != 20) return std::string("rows lost");
            if (t.Engine().TagArea("CODE") != 1) return std::string("no index");
            for (const xbase::OrderCheck& oc : t.Engine().CheckOrders())
                if (!oc.faults.empty()) return oc.name + ": " + oc.faults.front();
            return std::string();
        });
    xbase::SetBootForTests("");
    EXPECT_GT(cuts.states, 10);
    EXPECT_EQ(cuts.bad, 0) << "of " << cuts.states << " states; first: " << cuts.first;
    ExpectIndexHolds("T.CDX", {"CODE"}, 20);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(VynTableTest, RefusedWhileAnotherProcessHoldsTheTable) {
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "T.DBF", "CDX"));
    ASSERT_TRUE(t.SetOrder(2));
    ASSERT_TRUE(t.Go(5));
    std::string cdx = ReadAllCdx();
    {
        Holder other(dir.str(), false);
        ASSERT_TRUE(other.holding());
        struct Case {
            const char* what;
        } cases[] = {{"pack"}, {"zap"}, {"rebuild"}, {"index"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::string w = c.what;
            bool ok = w == "pack"      ? t.Pack()
                      : w == "zap"     ? t.Zap()
                      : w == "rebuild" ? t.RebuildTag("CODE", "F_CODE", "T.CDX")
                                       : t.CreateIndex("", "N", "F_SEQ", 0, false, "", "CDX");
            EXPECT_FALSE(ok);
            ASSERT_FALSE(messages.shown().empty());
            const auto& m = messages.shown().back();
            EXPECT_EQ(m.kind, MsgKind::Error);
            EXPECT_TRUE(EndsWith(m.text, std::string("T.DBF\r") + kInUseAlone)) << m.text;
            EXPECT_TRUE(t.Active());
            EXPECT_FALSE(t.Exclusive());
            EXPECT_EQ(t.IndexOrd(), 2);
        }
        EXPECT_EQ(ReadAllCdx(), cdx); // the index was not touched
        EXPECT_EQ(Records(), 20u);

        TVynTable u;
        EXPECT_FALSE(u.OpenExclusive(dir.str(), "T.DBF", "CDX"));
        EXPECT_TRUE(EndsWith(messages.shown().back().text, std::string("T.DBF\r") + kInUse));
        EXPECT_FALSE(u.Active());
    }
    t.Close();
    {
        Holder alone(dir.str(), true);
        ASSERT_TRUE(alone.holding());
        size_t before = messages.shown().size();
        TVynTable u;
        EXPECT_FALSE(u.OpenTable(dir.str(), "T.DBF", "CDX"));
        EXPECT_EQ(messages.shown().size(), before); // silently
    }
    // Once the other process has let go, the same work succeeds.
    EXPECT_TRUE(t.Pack());
    EXPECT_FALSE(t.Active());
}
