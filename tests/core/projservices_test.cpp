/*
 * Tests the services around projects: seeks, key lists, count messages, the state of project
 * folders, stored paths, the recent list, slot lookup and unit conversion. Tests that need files
 * use ServicesTest, which gives them a program folder of their own, and build small tables there;
 * the others work on values in memory. The soft seek setting, RecentList and the project slots are
 * globals, so what one call leaves behind reaches the next. Several case tables also carry their
 * data from row to row, which makes the order of the rows matter.
 */
#include "core/projservices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/systables.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace vyn {
namespace {

namespace fs = std::filesystem;

// A program folder of its own, so stored ".\" paths lead into the test's folder.
class ServicesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureProgramFolders()); }
    void TearDown() override { FreeProjectSlots(); }
    // Asking twice for a name gives the same folder with its files, which the seek test uses to
    // open what MakeKeyTable wrote.
    fs::path Dir(const std::string& name) {
        fs::path d = home_.path() / name;
        fs::create_directories(d);
        return d;
    }
    vyntest::TempHome home_;
};

// One byte is no valid table. The version 3 and version 2 folders made of such files can therefore
// only be recognised by their file names.
void Touch(const fs::path& p) {
    std::ofstream(p, std::ios::binary) << "x";
}

// A one-field table with a tag on it and the given keys.
void MakeKeyTable(const fs::path& dir, const std::vector<std::string>& keys) {
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 12, 0}};
    ASSERT_TRUE(TVynTable::CreateTableFile((dir / "K.DBF").string(), FoxDriver, fields));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.string(), "K.DBF", "CDX"));
    for (const std::string& k : keys) {
        ASSERT_EQ(t.Data().Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_CODE", k), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
    }
    // The tag is made after the records are in, so it has to be built from existing data. The
    // table closes on return, and the test opens it again with the finished index.
    ASSERT_GT(CreateIndexTag(t, "CODE", "F_CODE"), 0);
}

TEST_F(ServicesTest, SoftSeekStaysAsLastSet) {
    MakeKeyTable(Dir("seek"), {"A100", "B200", "C300"});
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(Dir("seek").string(), "K.DBF", "CDX"));
    t.SetOrder(1);
    // A soft seek that misses answers false but stops at the next higher key: B1 lies between A100
    // and B200, so it lands on B200.
    EXPECT_FALSE(SeekSoft(t, "B1"));
    EXPECT_EQ(t.Data().GetTrimmed(0), "B200");
    // Every later plain seek is soft too.
    EXPECT_TRUE(xbase::EngineSettings().softSeek);
    // The engine's own seek follows the global setting, so the earlier SeekSoft changes where this
    // miss ends up.
    EXPECT_FALSE(t.Engine().Seek("A2"));
    EXPECT_EQ(t.Data().GetTrimmed(0), "B200");
    EXPECT_TRUE(SeekSoft(t, "C300"));

    // The exact seek switches the setting off again and a miss goes to the end of the table. Code
    // that relies on the position after a miss must choose its kind of seek each time.
    EXPECT_FALSE(SeekExact(t, "B1"));
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(xbase::EngineSettings().softSeek);
    EXPECT_FALSE(t.Engine().Seek("A2"));
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(SeekExact(t, "A100"));
}

TEST(ProjServices, ListEdit) {
    struct Case {
        const char* op;
        const char* key;
        const char* value;
        std::vector<std::string> after;
        bool sorted;
    };
    // All cases edit one list, so each row starts from the result of the row above. Changing b to
    // x9 keeps its place before C, which breaks the order and clears sorted; NOP leaves it that
    // way. The delete of c puts the list in order again as it removes C, and a key that is not
    // found removes nothing.
    const Case cases[] = {
        {"add", "b", "", {"a", "b", "C"}, true},
        {"ADD", "A", "", {"a", "b", "C"}, true}, // present without regard to case
        {"MOD", "zz", "q", {"a", "b", "C"}, true},
        {"MOD", "B", "x9", {"a", "x9", "C"}, false},
        {"NOP", "a", "", {"a", "x9", "C"}, false},
        {"DEL", "c", "", {"a", "x9"}, true},
        {"DEL", "none", "", {"a", "x9"}, true},
    };
    KeyList list{{"C", "a"}, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.key);
        ListEdit(list, c.op, c.key, c.value);
        EXPECT_EQ(list.items, c.after);
        EXPECT_EQ(list.sorted, c.sorted);
    }
    KeyList unsorted{{"b", "A"}, false};
    // The lookup puts the items in order, ignoring case, but leaves the sorted flag false. The
    // flag therefore does not tell whether a lookup has already reordered the list.
    EXPECT_TRUE(ListContains(unsorted, "a"));
    EXPECT_FALSE(ListContains(unsorted, "c"));
    EXPECT_FALSE(unsorted.sorted);
    EXPECT_EQ(unsorted.items, (std::vector<std::string>{"A", "b"}));
}

TEST(ProjServices, CountNotices) {
    const std::string advice = "삭제 건수가 많다면 처리속도와 인덱스화일의 안정성을 \r"
                               "위하여 [Packing/Reindex]를 실행하십시오.";
    struct Case {
        int n;
        std::vector<std::string> texts;
    };
    // Counts below 2 stay silent. The advice to pack is added from 10 on, with 9 as the last count
    // that gets the plain notice alone.
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {2, {"총 2개 삭제되었습니다."}},
        {9, {"총 9개 삭제되었습니다."}},
        {10, {"총 10개 삭제되었습니다.", advice}},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        ShowDeleteCount(c.n);
        EXPECT_EQ(msgs.texts(), c.texts) << c.n;
        if (c.texts.size() == 2) {
            EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Information);
            EXPECT_EQ(msgs.shown()[1].kind, MsgKind::Warning);
        }
    }
    // The first number is the copies, the second the updates. With false the copies are left out,
    // so 5 and 0 report 0 updates; with true both are named only when neither is zero.
    EXPECT_EQ(ShowCopyUpdateCount(5, 0, true), "총 5개 복사되었습니다.");
    EXPECT_EQ(ShowCopyUpdateCount(5, 0, false), "총 0개 갱신되었습니다.");
    EXPECT_EQ(ShowCopyUpdateCount(0, 3, true), "총 3개 갱신되었습니다.");
    EXPECT_EQ(ShowCopyUpdateCount(4, 3, true), "총  갱신:3개, 복사:4개 되었습니다.");
}

TEST_F(ServicesTest, ProjectDirStateAndDataVersion) {
    struct Case {
        const char* name;
        std::vector<const char*> files; // "*" stands for the thirteen tables
        int state;
        const char* version;
    };
    // State 1 is a complete set of tables, even beside an archive; 2 is an archive without the
    // full set, and 3 is a folder with neither. In the version, A marks an archive. Versions 3 and
    // 2 share their table names and differ in the memo files, FPT or DBT, so without those the
    // answer is "0". Names match in either case, as file2.dbf shows.
    const Case cases[] = {
        {"complete", {"*"}, 1, "4"},
        {"complete with archive", {"*", "VYN4.ZIP"}, 1, "4"},
        {"packed 4", {"VYN4.ZIP", "NCODE1.DBF"}, 2, "4A"},
        {"packed 3", {"vyn3.lzh"}, 2, "3A"},
        {"packed 2", {"VYN-C.LZH"}, 2, "2A"},
        {"unusable", {"NCODE1.DBF", "NCODE2.DBF"}, 3, "0"},
        {"version 3",
         {"FILE1.DBF", "file2.dbf", "MCODE.DBF", "LCODE.DBF", "ECODE.DBF", "FILE1.FPT",
          "FILE2.FPT"},
         3,
         "3"},
        {"version 2",
         {"FILE1.DBF", "FILE2.DBF", "MCODE.DBF", "LCODE.DBF", "ECODE.DBF", "FILE1.DBT",
          "FILE2.DBT"},
         3,
         "2"},
        {"no memo files",
         {"FILE1.DBF", "FILE2.DBF", "MCODE.DBF", "LCODE.DBF", "ECODE.DBF"},
         3,
         "0"},
        {"empty", {}, 3, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path d = Dir(c.name);
        for (const char* f : c.files) {
            if (std::string(f) == "*")
                ASSERT_TRUE(CreateProjectTables(d.string(), FoxDriver));
            else
                Touch(d / f);
        }
        EXPECT_EQ(ProjectDirState(d.string()), c.state);
        EXPECT_EQ(ProjectDataVersion(d.string()), c.version);
    }
    EXPECT_EQ(ProjectDirState(""), 0);
    EXPECT_EQ(ProjectDirState((home_.path() / "missing").string()), 0);

    // The thirteen tables with the older code width: "4O".
    fs::path old = Dir("older");
    ASSERT_TRUE(CreateProjectTables(old.string(), FoxDriver));
    fs::remove(old / "NCODE1.DBF");
    fs::remove(old / "NCODE1.CDX");
    fs::remove(old / "NCODE1.FPT");
    // Only the width of F_CODE differs, 10 here. The folder still counts as complete, so the state
    // stays 1 and the version alone tells the older layout.
    const std::vector<FieldDef> narrow = {{"F_CODE", 'C', 10, 0}};
    ASSERT_TRUE(TVynTable::CreateTableFile((old / "NCODE1.DBF").string(), FoxDriver, narrow));
    EXPECT_EQ(ProjectDataVersion(old.string()), "4O");
    EXPECT_EQ(ProjectDirState(old.string()), 1);
}

TEST_F(ServicesTest, ProjectStateOfCode) {
    fs::path sys = Dir("sys");
    ASSERT_TRUE(CreateSysProjTable(sys.string(), "SYSPROJ", FoxDriver));
    fs::path p1 = Dir("DATA1");
    ASSERT_TRUE(CreateProjectTables(p1.string(), FoxDriver));
    TVynTable reg;
    ASSERT_TRUE(reg.OpenTable(sys.string(), "SYSPROJ.DBF", "CDX"));
    struct Row {
        const char* code;
        const char* loc;
    };
    // P1 is stored as data1 while the folder is DATA1, so the location must be found regardless of
    // case. P2 names a folder that does not exist and P3 a network path; both give state 0,
    // whereas 4 means the code itself was not found.
    for (Row r : {Row{"P1", ".\\data1\\"}, Row{"P2", ".\\NONE"}, Row{"P3", "\\\\srv\\x"}}) {
        ASSERT_EQ(reg.Data().Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(reg.Data().PutString("F_CODE", r.code), vyn::xbase::Status::Ok);
        ASSERT_EQ(reg.Data().PutString("F_LOC", r.loc), vyn::xbase::Status::Ok);
        ASSERT_EQ(reg.Data().Commit(), vyn::xbase::Status::Ok);
    }
    EXPECT_EQ(ProjectStateOfCode(reg, "P1"), 1);
    EXPECT_EQ(ProjectStateOfCode(reg, "p1"), 4); // codes are stored upper case
    EXPECT_EQ(ProjectStateOfCode(reg, "P2"), 0);
    EXPECT_EQ(ProjectStateOfCode(reg, "P3"), 0);
    EXPECT_EQ(ProjectStateOfCode(reg, "P9"), 4);
    EXPECT_EQ(ProjectStateOfCode(reg, "  "), 4);
}

TEST_F(ServicesTest, NormalizePath) {
    const fs::path home = ProgramDir();
    // Made so that the lower case path among the cases has real folders to match.
    Dir("SUB/IN");
    struct Case {
        const char* stored;
        std::string native;
    };
    // Outer blanks and doubled or closing backslashes are dropped. Folders that exist come back in
    // their spelling on disk, so sub and in become SUB and IN, while NEW does not exist and keeps
    // the stored spelling. A path without a drive starts at the program folder; network paths and
    // paths that climb out of that folder give an empty text.
    const Case cases[] = {
        {".\\SUB\\", (home / "SUB").string()},
        {"  .\\sub\\\\in\\  ", (home / "SUB" / "IN").string()},
        {".\\NEW\\", (home / "NEW").string()},
        {"SUB", (home / "SUB").string()},
        {"C:\\VYN\\P1\\", (DriveRoot('C') / "VYN" / "P1").string()},
        {"", ""},
        {"   ", ""},
        {"\\\\server\\share", ""},
        {".\\..\\..\\etc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(c.stored), c.native) << c.stored;
}

TEST(ProjServices, RecentEntries) {
    RecentList.clear();
    // An entry has fixed columns: four places for the number, one each for the first two
    // arguments, twelve for the code and five for Seq, then a blank, the text and a blank. A Seq
    // of 0 leaves its column empty. The code starts at position 6, which the substr calls below
    // count on.
    AddRecentEntry(3, 2, 7, "M001", 0, "시멘트");
    ASSERT_EQ(RecentList.size(), 1u);
    EXPECT_EQ(RecentList[0], "7   32M001" + std::string(8 + 5 + 1, ' ') + "시멘트 ");
    // The number column cuts what does not fit: 12345 is kept as 1234.
    AddRecentEntry(1, 1, 12345, "H01", 12, "x");
    EXPECT_EQ(RecentList[1], "123411H01         12    x ");

    // Same class, slot and code, Seq differing after its third place: replaced.
    AddRecentEntry(1, 1, 3, "H01", 12001, "y");
    // 12001 and 12099 agree in "120", so this entry replaces the last one, although its number and
    // text differ. The earlier entry with Seq 12 has a blank in the third place and stays, which
    // leaves three entries.
    AddRecentEntry(1, 1, 4, "H01", 12099, "z");
    ASSERT_EQ(RecentList.size(), 3u);
    EXPECT_EQ(RecentList[2], "4   11H01         12099 z ");
    EXPECT_EQ(RecentList[0].substr(6, 4), "M001");

    RecentList.clear();
    // One entry more than the list holds: the oldest, A1, is dropped from the front, and A2 to A21
    // remain.
    for (int i = 1; i <= 21; ++i)
        AddRecentEntry(0, 1, i, "A" + std::to_string(i), 0, "t");
    ASSERT_EQ(RecentList.size(), RecentListMax);
    EXPECT_EQ(RecentList.front().substr(6, 3), "A2 ");
    EXPECT_EQ(RecentList.back().substr(6, 3), "A21");
    RecentList.clear();
}

TEST(ProjServices, SlotLookup) {
    CreateProjectSlots();
    // The answer is the last slot in use before the first empty one, not the empty one itself: 0
    // with no project, 2 with two and 7 when all are taken.
    EXPECT_EQ(FirstFreeProjectSlot(), 0);
    // An empty code finds the first empty slot, and 0 once there is none. Other codes are compared
    // without outer blanks and regardless of case.
    EXPECT_EQ(FindOpenProject(""), 1);
    ProjSlot(1)->Code = "P1  ";
    ProjSlot(2)->Code = "p2";
    EXPECT_EQ(FindOpenProject(" P2 "), 2);
    EXPECT_EQ(FindOpenProject("p1"), 1);
    EXPECT_EQ(FindOpenProject("P3"), 0);
    EXPECT_EQ(FindOpenProject(""), 3);
    EXPECT_EQ(FirstFreeProjectSlot(), 2);
    for (int i = 1; i <= ProjSlotCount; ++i)
        ProjSlot(i)->Code = "X" + std::to_string(i);
    EXPECT_EQ(FirstFreeProjectSlot(), ProjSlotCount);
    EXPECT_EQ(FindOpenProject(""), 0);
    FreeProjectSlots();
}

TEST_F(ServicesTest, Units) {
    fs::path d = Dir("units");
    const std::vector<FieldDef> g = {{"F_GROUP", 'C', 60, 0}, {"F_QUNIT", 'C', 6, 0}};
    const std::vector<FieldDef> a = {
        {"F_SUNIT", 'C', 6, 0}, {"F_TUNIT", 'C', 8, 0}, {"F_TMOD", 'N', 12, 4}};
    ASSERT_TRUE(TVynTable::CreateTableFile((d / "MpsUniG.DBF").string(), FoxDriver, g));
    ASSERT_TRUE(TVynTable::CreateTableFile((d / "MpsUniA.DBF").string(), FoxDriver, a));
    const std::string m3 = "㎥";
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(d.string(), "MpsUniG.DBF", "CDX"));
        // The commas at both ends of a group let a whole unit be told from a part of one: K is not
        // found in ",KG,TON,".
        for (auto [group, unit] : {std::pair{",M3," + m3 + ",", m3}, {",KG,TON,", "TON"}}) {
            ASSERT_EQ(t.Data().Append(), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("F_GROUP", group), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("F_QUNIT", unit), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
        }
    }
    TVynTable groups; // named, closed: opened on first use
    groups.SetDatabaseName(d.string());
    groups.SetTableName("MpsUniG.DBF");
    struct GroupCase {
        std::string unit, want;
    };
    // The unit is looked up in upper case without blanks, so "m 3" finds M3. A hit comes back at
    // the full field width of six, so TON has three blanks; a miss gives back the text as passed,
    // without padding.
    const GroupCase gcases[] = {
        {"m 3", m3 + "    "}, {"kg", "TON   "}, {"EA", "EA"}, {"", ""}, {"K", "K"},
    };
    for (const GroupCase& c : gcases)
        EXPECT_EQ(GetUnitGroupUnit(groups, c.unit), c.want) << c.unit;
    EXPECT_TRUE(groups.Active());

    TVynTable conv;
    std::string unit = "TON";
    EXPECT_EQ(GetUnitConvFactor(conv, unit, "KG", ""), 1); // closed table
    ASSERT_TRUE(conv.OpenTable(d.string(), "MpsUniA.DBF", "CDX"));
    struct Row {
        const char* s;
        const char* t;
        double f;
    };
    for (Row r : {Row{"KG", "TON", 0.001}, Row{"KGS", "M3", 2.5}, Row{"L", "M3", 0.001}}) {
        ASSERT_EQ(conv.Data().Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(conv.Data().PutString("F_SUNIT", r.s), vyn::xbase::Status::Ok);
        ASSERT_EQ(conv.Data().PutString("F_TUNIT", r.t), vyn::xbase::Status::Ok);
        ASSERT_EQ(conv.Data().PutDouble("F_TMOD", r.f), vyn::xbase::Status::Ok);
        ASSERT_EQ(conv.Data().Commit(), vyn::xbase::Status::Ok);
    }
    ASSERT_GT(CreateIndexTag(conv, "SUNIT", "F_SUNIT"), 0);
    struct ConvCase {
        std::string unit, source, other;
        double factor;
        std::string unitAfter;
    };
    // A row fits when its F_SUNIT is the source and its F_TUNIT the unit passed in. The answer is
    // its factor, and the unit is replaced by the row's F_SUNIT at field width: TON with KG gives
    // 0.001 and "KG    ". The other unit is tried before the source. Without a fitting row the
    // factor is 1 and the unit stays as it was.
    const ConvCase ccases[] = {
        {"TON", "KG", "", 0.001, "KG    "},
        {"M3", "KG", "L", 0.001, "L     "},  // the other unit first
        {"M3", "L", "BOX", 0.001, "L     "}, // no row for the other one
        {"TON", "K", "", 1, "TON"},          // a shorter unit is not a prefix match
        {"TON", "EA", "  ", 1, "TON"},
        {"M3", "", "", 1, "M3"},
    };
    for (const ConvCase& c : ccases) {
        SCOPED_TRACE(c.source + "/" + c.other);
        // A copy, because the call writes the new unit into its argument.
        std::string u = c.unit;
        EXPECT_DOUBLE_EQ(GetUnitConvFactor(conv, u, c.source, c.other), c.factor);
        EXPECT_EQ(u, c.unitAfter);
    }
}

} // namespace
} // namespace vyn
