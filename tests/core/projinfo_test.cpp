/*
 * Tests projects and their slots on real table files in a program folder made for each test.
 * SetProject hands a slot and a code to the opener installed by the fixture, which points the
 * slot's TProjInfo at a folder and opens its tables; the outcome shows in the slots, in
 * OpenProjectCount and in SYSPROJ.INI, which Ini() reads back. Other tests drive a TProjInfo
 * directly to check how missing, cut or damaged indexes are rebuilt and what a failed rebuild
 * answers. The slots, the count, StartingUp and the opener are globals, so they are set up before
 * a test and the opener and slots are given back after it.
 */
#include "core/projinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <cerrno>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/table.h"

namespace vyn {
namespace {

namespace fs = std::filesystem;

// A program folder of its own (SYSPROJ.INI lands in its TEMP) and fresh slots.
class SlotTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        ASSERT_TRUE(CreateProjectSlots());
        // This and StartingUp are globals that an earlier test may have left set. SetProject
        // judges a slot number against the count, so a stale value would refuse or misplace the
        // first project.
        OpenProjectCount = 0;
        StartingUp = false;
        // Opens projects made on demand: code "BAD..." is refused with a text,
        // "QUIET..." without one.
        oldOpener_ = SetProjectOpener([this](int slot, const std::string& code) -> std::string {
            // Counted before anything can fail, so an unchanged count proves that SetProject
            // refused without trying to open.
            ++opens_;
            if (code.starts_with("BAD")) return "프로젝트 " + code + " 오류";
            if (code.starts_with("QUIET")) return "";
            TProjInfo* p = ProjSlot(slot);
            p->SetProjPath(Folder(code));
            p->Code = code;
            // "1" means opened. Another answer is a failure whose text is shown to the user,
            // except while starting up; an empty text fails without a message.
            return p->Open(true) ? "1" : "열 수 없습니다.";
        });
    }
    void TearDown() override {
        // The opener captures this fixture by pointer, so it must be replaced before the fixture
        // is destroyed.
        SetProjectOpener(std::move(oldOpener_));
        FreeProjectSlots();
        StartingUp = false;
    }

    // The project folder of a code, created with its tables on first use.
    std::string Folder(const std::string& code) {
        fs::path dir = home_.path() / ("P_" + code);
        // An existing folder is returned as it stands. A test can therefore remove a file from it,
        // and a later open of the same code finds it still missing.
        if (!fs::exists(dir)) {
            fs::create_directories(dir);
            EXPECT_TRUE(CreateProjectTables(dir.string(), FoxDriver));
        }
        return dir.string();
    }

    // Reads the file again at each call, so a test has to call it after the write it checks.
    // Looking up a key that is absent gives "" from the map, the same as a key with an empty
    // value.
    std::map<std::string, std::string> Ini() {
        TIniFile ini{fs::path(SysProjIniPath())};
        std::map<std::string, std::string> m;
        for (auto& [k, v] : ini.ReadSectionValues("SYSPROJ"))
            m[k] = v;
        return m;
    }

    std::vector<std::string> SlotCodes() {
        std::vector<std::string> codes;
        for (int i = 1; i <= ProjSlotCount; ++i)
            codes.push_back(ProjSlot(i)->Code);
        return codes;
    }

    // Goes on after the projects already open. A failed assertion leaves this helper, not the test
    // that called it.
    void OpenSlots(std::initializer_list<const char*> codes) {
        int slot = OpenProjectCount;
        for (const char* c : codes)
            ASSERT_TRUE(SetProject(++slot, c)) << c;
    }

    vyntest::TempHome home_;
    ProjectOpener oldOpener_;
    int opens_ = 0;
};

// Counts deleted records too, so one left by AddDeletedRecord adds 1 until a pack removes it. The
// table is local and closes on return; left open, it would keep a following rebuild from getting
// the file to itself.
int64_t RecordCount(const std::string& folder, int tableIndex) {
    xbase::Table t;
    EXPECT_EQ(t.Open(folder + "/" + ProjectTableFileName(tableIndex)), xbase::Status::Ok);
    return t.PhysicalCount();
}

// Appends a record with the code and marks it deleted, so a pack shows.
void AddDeletedRecord(TProjInfo& p, int tableIndex) {
    xbase::Table& d = p.Table(tableIndex).Data();
    ASSERT_EQ(d.Append(), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_CODE", "ZDEL"), xbase::Status::Ok);
    ASSERT_EQ(d.Delete(), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
}

TEST_F(SlotTest, OpenRebuildsMissingIndexesWithTheirKeys) {
    const std::string dir = Folder("FIX");
    // One table of each key form loses its index: HCODE1 is ordered by code and sequence, JLME by
    // code alone.
    fs::remove(fs::path(dir) / "HCODE1.CDX");
    fs::remove(fs::path(dir) / "JLME.CDX");
    TProjInfo p;
    p.SetProjPath(dir);
    ASSERT_TRUE(p.Open(true));
    EXPECT_TRUE(p.Active);
    for (int i = 0; i < ProjTableCount; ++i) {
        SCOPED_TRACE(i);
        TVynTable& t = p.Table(i);
        ASSERT_TRUE(t.Active());
        EXPECT_EQ(t.IndexOrd(), 1);
        ASSERT_NE(t.Engine().Order(1), nullptr);
        EXPECT_EQ(t.Engine().Order(1)->name, "CODE");
        EXPECT_EQ(UpperAscii(t.Engine().Order(1)->keyExpr), UpperAscii(ProjectTableKey(i)));
    }
    // str pads the number to five places, so 6 becomes "    6" and 13 becomes "   13". Text order
    // is then number order within a code.
    EXPECT_EQ(ProjectTableKey(TblHCode1), "F_CODE+str(F_SEQ,5)");
    EXPECT_EQ(ProjectTableKey(TblJlme), "F_CODE");
    EXPECT_TRUE(fs::exists(fs::path(dir) / "HCODE1.CDX"));
    // The rebuilt index finds what is written through it.
    xbase::Table& d = p.Table(TblHCode1).Data();
    ASSERT_EQ(d.Append(), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_CODE", "H001"), xbase::Status::Ok);
    ASSERT_EQ(d.PutInteger("F_SEQ", 10), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    EXPECT_TRUE(p.SeekExact(TblHCode1, "H001"));

    // Open(false) closes the tables and still answers true. Active tells the state, not the
    // returned value.
    EXPECT_TRUE(p.Open(false));
    EXPECT_FALSE(p.Active);
    for (TVynTable& t : p.Tables)
        EXPECT_FALSE(t.Active());
}

// A power cut left HCODE1.CDX marked and cut within its tag's header: the
// engine's repair keeps no tag; the open builds it again from the definition,
// unless another user has the table open (then the project does not open).
TEST_F(SlotTest, OpenRebuildsTheTagsACutIndexLost) {
    const std::string dir = Folder("CUT");
    const fs::path cdx = fs::path(dir) / "HCODE1.CDX";
    {
        // The scope closes the project, so the index is no longer in use when it is cut.
        TProjInfo p;
        p.SetProjPath(dir);
        ASSERT_TRUE(p.Open(true));
        xbase::Table& d = p.Table(TblHCode1).Data();
        // H3 is written for i = 3, 10, 17 and 24 with sequences 27, 20, 13 and 6. The sequence
        // falls while records are added, so a seek in file order would stop at 27; reaching 6
        // proves that the rebuilt tag orders by sequence.
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_CODE", "H" + std::to_string(i % 7)), xbase::Status::Ok);
            ASSERT_EQ(d.PutInteger("F_SEQ", 30 - i), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
    }
    ASSERT_GT(vyntest::CutMarkedIndex(cdx, ProjectTableKey(TblHCode1)), 0u);
    {
        xbase::Table other; // another user has the table open
        ASSERT_EQ(other.Open(dir + "/HCODE1.DBF"), xbase::Status::Ok);
        TProjInfo p;
        p.SetProjPath(dir);
        EXPECT_FALSE(p.Open(true));
    }
    // The other user's table closed with the scope above. The same open that was just refused can
    // now rebuild the index.
    TProjInfo p;
    p.SetProjPath(dir);
    ASSERT_TRUE(p.Open(true));
    TVynTable& t = p.Table(TblHCode1);
    ASSERT_EQ(t.Engine().OrderCount(), 1);
    EXPECT_EQ(t.Engine().Order(1)->name, "CODE");
    EXPECT_EQ(UpperAscii(t.Engine().Order(1)->keyExpr), UpperAscii(ProjectTableKey(TblHCode1)));
    EXPECT_EQ(t.IndexOrd(), 1);
    ASSERT_TRUE(p.SeekExact(TblHCode1, "H3"));
    EXPECT_EQ(Trim(t.Data().GetString("F_CODE")), "H3");
    EXPECT_EQ(t.Data().GetInteger("F_SEQ"), 6); // the lowest of H3's (27, 20, 13, 6)
    EXPECT_FALSE(p.SeekExact(TblHCode1, "H9"));
}

TEST_F(SlotTest, OpenStopsAtTheFirstMissingTable) {
    const std::string dir = Folder("HOLE");
    fs::remove(fs::path(dir) / "MCODE.DBF");
    TProjInfo p;
    p.SetProjPath(dir);
    // Tables are opened in index order and the first failure ends the walk without undoing it. A
    // caller that gets false may still hold open tables.
    EXPECT_FALSE(p.Open(true));
    EXPECT_TRUE(p.Table(TblECode2).Active()); // the ones before stay open
    EXPECT_FALSE(p.Table(TblMCode).Active());
    EXPECT_FALSE(p.Table(TblLCode).Active());
}

TEST_F(SlotTest, ReindexPacksTheTablesAsked) {
    const std::string dir = Folder("RIX");
    TProjInfo p;
    p.SetProjPath(dir);
    ASSERT_TRUE(p.Open(true));
    for (int i = 0; i < ProjTableCount; ++i)
        AddDeletedRecord(p, i);
    // Reindex(TblAll) still packs this table from its file, as its place 6 among the expected
    // tables or any other index shows in the list of thirteen; being closed only means it is not
    // opened again.
    p.Table(TblMCode).Close(); // a closed table stays closed

    struct Case {
        int index;
        bool answer;
        std::vector<int> packed;
    };
    // Valid indexes run from 0 to 12, so 13 and -1 lie just outside and must change nothing.
    // TblAll is a value of its own that stands for the whole range.
    const Case cases[] = {
        {13, false, {}},
        {-1, false, {}},
        {TblJCode2, true, {TblJCode2}},
        {TblAll, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    // Carried from case to case: TblJCode2 drops to 0 in the third case and stays there, while the
    // others keep their record until TblAll.
    std::vector<int64_t> before(ProjTableCount);
    for (int i = 0; i < ProjTableCount; ++i)
        before[size_t(i)] = RecordCount(dir, i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(p.Reindex(c.index), c.answer);
        for (int i = 0; i < ProjTableCount; ++i) {
            bool packed = std::find(c.packed.begin(), c.packed.end(), i) != c.packed.end();
            int64_t n = RecordCount(dir, i);
            // The only record in each table is the deleted one, so a packed table ends up empty.
            if (packed) before[size_t(i)] = 0;
            EXPECT_EQ(n, before[size_t(i)]) << ProjectTableFileName(i);
        }
    }
    for (int i = 0; i < ProjTableCount; ++i) {
        if (i == TblMCode) continue;
        EXPECT_TRUE(p.Table(i).Active()) << i;
        EXPECT_EQ(p.Table(i).IndexOrd(), 1) << i;
    }
    EXPECT_FALSE(p.Table(TblMCode).Active());
}

TEST_F(SlotTest, ReindexRepairsADamagedIndex) {
    const std::string dir = Folder("DMG");
    {
        // The stream is a temporary, so the file is written and closed before the project is
        // opened.
        std::ofstream(fs::path(dir) / "NCODE2.CDX", std::ios::binary | std::ios::trunc)
            << std::string(1024, '\x5A');
    }
    TProjInfo p;
    p.SetProjPath(dir);
    // An index that exists but cannot be read makes the open fail, whereas a missing one is
    // rebuilt on the way. Reindex needs no successful open first and is the way out of this state.
    EXPECT_FALSE(p.Open(true));
    EXPECT_TRUE(p.Reindex(TblNCode2));
    EXPECT_TRUE(p.Open(true));
}

TEST_F(SlotTest, ReindexLeavesATableHeldElsewhereAlone) {
    const std::string dir = Folder("HELD");
    TProjInfo p;
    p.SetProjPath(dir);
    ASSERT_TRUE(p.Open(true));
    AddDeletedRecord(p, TblQCode);
    xbase::Table other; // another user has the table open
    ASSERT_EQ(other.Open(dir + "/QCODE.DBF"), xbase::Status::Ok);
    // Told with the table and the reason.
    EXPECT_EQ(p.ReindexTable(TblQCode), PathText(fs::path(dir) / "QCODE.DBF") + "\r" +
                                            xbase::StatusText(xbase::Status::InUse));
    EXPECT_FALSE(p.Reindex(TblAll)); // the others are rebuilt, this one is not
    EXPECT_TRUE(fs::exists(fs::path(dir) / "QCODE.CDX"));
    // The deleted record is still counted, so the table was not packed. The project's own table
    // must nevertheless be open again with its order set.
    EXPECT_EQ(RecordCount(dir, TblQCode), 1);
    EXPECT_TRUE(p.Table(TblQCode).Active());
    EXPECT_EQ(p.Table(TblQCode).IndexOrd(), 1);
}

// A write or a sync of the rebuild that the disk refuses: the rebuild
// answers the file that failed (the table or its index, as the program
// names it: never a file made aside) and the reason, whichever write or sync
// of it it was.
TEST_F(SlotTest, ReindexTellsTheFileWhoseWriteOrSyncFailed) {
    const std::string dir = Folder("FAIL");
    TProjInfo p;
    p.SetProjPath(dir);
    ASSERT_TRUE(p.Open(true));
    const std::string told = "\r" + std::string(xbase::StatusText(xbase::Status::IoError));
    // One rebuild with a failure; its answer, or "" when nothing failed. The
    // project is opened again after (a table whose sync failed takes no more
    // writes until then).
    const auto rebuild = [&](const std::function<void()>& failOn,
                             const std::function<bool()>& failOff) -> std::optional<std::string> {
        for (int n = 0; n < 3; ++n)
            AddDeletedRecord(p, TblNCode1); // the pack rewrites the table
        // Switched on only after the records are added. Otherwise the appends would use up the
        // failure meant for the rebuild.
        failOn();
        const std::string answer = p.ReindexTable(TblNCode1);
        // failOff switches the failure off and tells whether it was reached. If it was not, there
        // is no answer to judge, and nullopt tells the caller so.
        if (!failOff()) return std::nullopt;
        p.Open(false);
        EXPECT_TRUE(p.Open(true));
        return answer;
    };
    const auto names = [&](const std::string& answer, const std::string& file) {
        // The slash in front makes the whole file name match, so a file made aside under a longer
        // name that ends the same way does not pass.
        const std::string upper = UpperAscii(answer);
        return upper.find("/" + file) != std::string::npos && answer.ends_with(told);
    };
    int failures = 0;
    for (const std::string file : {"NCODE1.DBF", "NCODE1.CDX"}) {
        int writes = 0;
        {
            // A refusal number of 0 lets all writes through and just counts them, which gives the
            // range for the loop below. The loop then refuses write 1, write 2 and so on, one
            // rebuild each.
            vyntest::FailedWriteFor count(file, 0);
            ASSERT_EQ(p.ReindexTable(TblNCode1), "");
            writes = count.Steps();
        }
        for (int n = 1; n <= writes; ++n) {
            std::unique_ptr<vyntest::FailedWriteFor> refuse;
            const auto answer = rebuild(
                [&] { refuse = std::make_unique<vyntest::FailedWriteFor>(file, n); },
                [&] {
                    // Read before the reset, which destroys the object that knows it. The reset
                    // also lifts the refusal before the project is opened again.
                    const bool refused = refuse->Refused();
                    refuse.reset();
                    return refused;
                });
            // The writes were counted without adding records first, so a rebuild that has records
            // to drop may not reach write n. Such a round proves nothing and is skipped.
            if (!answer) continue;
            ++failures;
            EXPECT_TRUE(names(*answer, file)) << file << " write " << n << ": " << *answer;
        }
    }
    // Every sync in turn, the index's made aside among them.
    for (int k = 0;; ++k) {
        uint64_t from = 0;
        const auto answer = rebuild(
            [&] {
                from = xbase::SyncCount();
                xbase::FailSyncsForTests(1, k, EIO);
            },
            [&] {
                xbase::FailSyncsForTests(0);
                // True when sync k + 1 took place: for k = 2 the count must have grown by at least
                // 3.
                return xbase::SyncCount() - from > uint64_t(k);
            });
        if (!answer) {
            // Ending in the first round would mean that the rebuild never synced and the loop
            // checked nothing.
            EXPECT_GT(k, 0) << "never synced";
            break;
        }
        ++failures;
        // A failed sync is not tied to one file as the writes above are, so the table, its index
        // or its memo file may be named.
        EXPECT_TRUE(names(*answer, "NCODE1.DBF") || names(*answer, "NCODE1.CDX") ||
                    names(*answer, "NCODE1.FPT"))
            << "sync " << k + 1 << ": " << *answer;
    }
    EXPECT_GT(failures, 0);
}

TEST_F(SlotTest, SetProjPathMovesOpenTables) {
    TProjInfo p;
    p.SetProjPath(Folder("ONE"));
    ASSERT_TRUE(p.Open(true));
    p.Table(TblLCode).Close();
    const std::string two = Folder("TWO");
    // The tables of the new folder exist by now, since Folder made them. Open tables are opened
    // again there; a closed one only has its folder changed and stays closed.
    p.SetProjPath(two);
    EXPECT_EQ(p.ProjPath, two);
    EXPECT_TRUE(p.Table(TblNCode1).Active());
    EXPECT_EQ(p.Table(TblNCode1).DatabaseName(), two);
    EXPECT_EQ(fs::path(p.Table(TblNCode1).Data().Path()).parent_path(), fs::path(two));
    EXPECT_FALSE(p.Table(TblLCode).Active());
    EXPECT_EQ(p.Table(TblLCode).DatabaseName(), two);
}

TEST_F(SlotTest, WriteSysProjIni) {
    ASSERT_TRUE(CreateSysProjIni());
    TIniFile(fs::path(SysProjIniPath())).WriteInteger("SYSPROJ", "X_CURPROJ", 5);
    // Four slots have a code but the count below is 3, so X_CODE4 must be written empty: the count
    // decides what is recorded, not the codes in the slots.
    const char* codes[] = {"A1", "B2", "C3", "D4"};
    for (int i = 0; i < 4; ++i)
        ProjSlot(i + 1)->Code = codes[i];
    OpenProjectCount = 3;
    ASSERT_TRUE(WriteSysProjIni());
    auto ini = Ini();
    EXPECT_EQ(ini["X_MAXPROJ"], "3");
    EXPECT_EQ(ini["X_CURPROJ"], "5"); // left as it was
    EXPECT_EQ(ini["X_CODE1"], "A1");
    EXPECT_EQ(ini["X_CODE3"], "C3");
    for (const char* k : {"X_CODE4", "X_CODE5", "X_CODE6", "X_CODE7"})
        EXPECT_EQ(ini[k], "") << k;

    OpenProjectCount = 0;
    ASSERT_TRUE(WriteSysProjIni());
    ini = Ini();
    // With no project open the current one is reset to 0, while the write with three open kept the
    // 5.
    EXPECT_EQ(ini["X_MAXPROJ"], "0");
    EXPECT_EQ(ini["X_CURPROJ"], "0");
    EXPECT_EQ(ini["X_CODE1"], "");

    // Read back at the next start.
    OpenProjectCount = 3;
    ASSERT_TRUE(WriteSysProjIni());
    // New slots have no codes, so what is found after the read can only come from the file.
    CreateProjectSlots();
    OpenProjectCount = 0;
    ASSERT_TRUE(ReadSysProjIni());
    EXPECT_EQ(OpenProjectCount, 3);
    EXPECT_EQ(ProjSlot(2)->Code, "B2");
    EXPECT_EQ(ProjSlot(4)->Code, "");
}

TEST_F(SlotTest, WriteSysProjIniFailureIsReported) {
    ScriptedMessages msgs;
    // With the folder of SYSPROJ.INI gone the write has nowhere to go.
    fs::remove_all(WorkDir());
    OpenProjectCount = 0;
    EXPECT_FALSE(WriteSysProjIni());
    ASSERT_EQ(msgs.texts().size(), 1u);
    const fs::path ini(SysProjIniPath());
    EXPECT_EQ(msgs.texts()[0], "SYSPROJ.INI에 WRITE할 수 없습니다.\r" + PathText(ini) + "\r" +
                                   FileWriteReason(ini));
    // The expected message is built with the same function, so an empty reason would slip through
    // the comparison above.
    EXPECT_NE(FileWriteReason(ini), "");
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Error);
}

TEST_F(SlotTest, SetProjectFillsSlotsAndRecordsThem) {
    int resets = 0;
    SetSelectionListsReset([&] { ++resets; });
    StartingUp = true;
    OpenSlots({"P1", "P2", "P3"});
    // The callback refers to the local counter and must not outlive it.
    SetSelectionListsReset(nullptr);
    EXPECT_EQ(resets, 3);
    EXPECT_FALSE(StartingUp);
    EXPECT_EQ(OpenProjectCount, 3);
    EXPECT_TRUE(ProjSlot(2)->Table(TblNCode2).Active());
    auto ini = Ini();
    EXPECT_EQ(ini["X_MAXPROJ"], "3");
    EXPECT_EQ(ini["X_CODE2"], "P2");
    EXPECT_EQ(ini["X_CODE4"], "");
    // A slot past the first free one would leave a hole.
    EXPECT_FALSE(SetProject(5, "P5"));
    EXPECT_EQ(ProjSlot(5)->Code, "");
    // Slots are numbered from 1 to 7, so 0 and 8 fall just outside.
    EXPECT_FALSE(SetProject(0, "P0"));
    EXPECT_FALSE(SetProject(8, "P8"));
}

TEST_F(SlotTest, FullSlotsAreNeverReplacedSilently) {
    OpenSlots({"P1", "P2", "P3", "P4", "P5", "P6", "P7"});
    ScriptedMessages msgs;
    // Unchanged afterwards: the full slots are noticed before the opener is called, so the project
    // in slot 7 is neither closed nor replaced.
    const int before = opens_;
    EXPECT_FALSE(SetProject(7, "P8"));
    EXPECT_EQ(opens_, before);
    ASSERT_EQ(msgs.texts().size(), 1u);
    EXPECT_EQ(msgs.texts()[0], "프로젝트는 7개 까지만 가능합니다.");
    EXPECT_EQ(ProjSlot(7)->Code, "P7");
    EXPECT_TRUE(ProjSlot(7)->Table(TblNCode1).Active());
    EXPECT_EQ(Ini()["X_CODE7"], "P7");
    // The same project may be opened again in its own slot.
    EXPECT_TRUE(SetProject(7, "p7"));
}

TEST_F(SlotTest, ReopeningALowerSlotKeepsTheLaterOnes) {
    OpenSlots({"P1", "P2", "P3", "P4", "P5"});
    ASSERT_TRUE(SetProject(2, "P2"));
    // Opening slot 2 again must not cut the count down to 2, which would drop P3 to P5 from the
    // INI file as well.
    EXPECT_EQ(OpenProjectCount, 5);
    auto ini = Ini();
    EXPECT_EQ(ini["X_MAXPROJ"], "5");
    EXPECT_EQ(ini["X_CODE5"], "P5");
    EXPECT_TRUE(ProjSlot(2)->Table(TblJlme).Active());
}

TEST_F(SlotTest, FailedOpenLeavesNoHole) {
    struct Case {
        const char* name;
        std::vector<const char*> open;
        int slot;
        const char* code;
        bool startingUp;
        std::vector<std::string> slots; // codes of slots 1..7 afterwards
        int count;
        size_t messages;
    };
    // When the reopen of P2 in slot 2 fails, P3 and P4 move down to slots 2 and 3 and the count
    // falls from 4 to 3. The open slots thus stay without a gap, which the INI file relies on when
    // it records the first so many codes.
    const Case cases[] = {
        {"new slot", {"P1", "P2"}, 3, "BAD3", false, {"P1", "P2", "", "", "", "", ""}, 2, 1},
        {"inside the range",
         {"P1", "P2", "P3", "P4"},
         2,
         "P2",
         false,
         {"P1", "P3", "P4", "", "", "", ""},
         3,
         1},
        {"no text", {"P1"}, 2, "QUIET", false, {"P1", "", "", "", "", "", ""}, 1, 0},
        {"starting up", {"P1"}, 2, "BAD2", true, {"P1", "", "", "", "", "", ""}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts from empty slots. The project folders are
        // kept from case to case.
        CreateProjectSlots();
        OpenProjectCount = 0;
        for (const char* code : c.open)
            ASSERT_TRUE(SetProject(OpenProjectCount + 1, code));
        // P2 stays without this table for the rest of the test, so a case added after this one
        // could not open it.
        if (std::string(c.name) == "inside the range")
            fs::remove(fs::path(Folder("P2")) / "JLME.DBF"); // the reopen fails
        // Set after the opens above, because a successful SetProject clears the flag.
        StartingUp = c.startingUp;
        ScriptedMessages msgs;
        EXPECT_FALSE(SetProject(c.slot, c.code));
        EXPECT_EQ(SlotCodes(), c.slots);
        EXPECT_EQ(OpenProjectCount, c.count);
        EXPECT_EQ(msgs.texts().size(), c.messages);
        auto ini = Ini();
        EXPECT_EQ(ini["X_MAXPROJ"], std::to_string(c.count));
        for (int i = 1; i <= ProjSlotCount; ++i)
            EXPECT_EQ(ini["X_CODE" + std::to_string(i)], c.slots[size_t(i - 1)]) << i;
        // Slots past the count must hold no open tables, or their files would stay in use. The
        // loop after it checks that the projects moved down are still open.
        for (int i = c.count + 1; i <= ProjSlotCount; ++i)
            EXPECT_FALSE(ProjSlot(i)->Table(TblNCode1).Active()) << i;
        for (int i = 1; i <= c.count; ++i)
            EXPECT_TRUE(ProjSlot(i)->Table(TblNCode1).Active()) << i;
        StartingUp = false;
    }
}

TEST_F(SlotTest, ClassifiersWorkThroughTheSlot) {
    OpenSlots({"CLS"});
    TProjInfo& p = *ProjSlot(1);
    xbase::Table& d = p.Table(TblECode2).Data();
    ASSERT_EQ(d.Append(), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_CODE", "E001"), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    EXPECT_EQ(ClassOfCode(p, "E001"), ClassE);
    // No record H999 was written, so this answer cannot come from a table, unlike E001 above.
    EXPECT_EQ(ClassOfCodeEx(p, "H999"), ClassH);
}

} // namespace
} // namespace vyn
