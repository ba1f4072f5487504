/*
 * Converts projects of the old table layout into the current one and checks both the result and
 * what remains when a conversion fails or is killed. The fixture builds a small old project on
 * disk, ConvertOldProject works on its folder, and Read or Snapshot then looks at the tables or at
 * the raw files. Most tests share the member folder, which MakeOld sets, so MakeOld has to run
 * before the reading helpers. The later tests stop the conversion at chosen steps, renames, syncs
 * and writes, and accept only the old project or the new one, not a mixture. The remaining ones
 * follow memo variables, cost categories and an old project unpacked from an archive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "core/codescheme.h"
#include "core/openproject.h"
#include "core/projinifile.h"
#include "platform/archive.h"
#include "projects/oldconv.h"
#include "projects/projarchive.h"
#include "projects/projectadd.h"
#include "projects_fixture.h"
#include "runfailures.h"
#include "support/filerecorder.h"
#include "xbase/fpt.h"

using namespace vyn;
using namespace vyntest;

namespace {

using Cells = std::vector<std::pair<std::string, std::string>>;

// C, N and M build field definitions of type character, numeric and memo, so that the table
// layouts below read as lists.
xbase::FieldDef C(const char* n, uint16_t w) {
    return {n, 'C', w, 0};
}
xbase::FieldDef N(const char* n, uint16_t w, uint8_t d = 0) {
    return {n, 'N', w, d};
}
// A memo field holds only a reference to its text, ten wide in the table; the text itself lives in
// the FPT or DBT file.
xbase::FieldDef M(const char* n) {
    return {n, 'M', 10, 0};
}

// Projects of versions 3.x (FPT memos) and 2.x (DBT memos) made with our
// engine, in the old five-table layout.
class OldProjectTest : public ProjectsTest {
public:
    fs::path folder;

    // Writes one table into folder, which must exist. Values come as text and are stored according
    // to the field's type; a field not named in a row keeps what Append gave it.
    void MakeTable(const std::string& name, std::vector<xbase::FieldDef> defs,
                   std::vector<Cells> rows, bool dbt) {
        const std::string path = (folder / (name + ".DBF")).string();
        ASSERT_TRUE(xbase::Done(xbase::Table::Create(path, defs)));
        const bool memo =
            std::any_of(defs.begin(), defs.end(), [](auto& d) { return d.type == 'M'; });
        if (dbt && memo) {
            // A dBASE III table with a DBT memo file.
            std::string bytes = ReadBytes(path);
            // Must happen while the table is closed and empty: the first byte tells Open which
            // kind of memo file to expect, and the FPT file made by Create is replaced by a DBT
            // one before any memo is written.
            bytes[0] = char(0x83);
            WriteBytes(path, bytes);
            fs::remove(folder / (name + ".FPT"));
            ASSERT_TRUE(xbase::Done(xbase::MemoFile::Create((folder / (name + ".DBT")).string(),
                                                            512, xbase::MemoFile::Format::Dbt3)));
        }
        xbase::Table t;
        ASSERT_TRUE(xbase::Done(t.Open(path)));
        for (const Cells& row : rows) {
            ASSERT_TRUE(xbase::Done(t.Append()));
            for (const auto& [k, v] : row) {
                const int i = t.FieldIndex(k);
                // A misspelt field name stops here with the name shown; a negative index must not
                // reach the Field call below.
                ASSERT_GE(i, 0) << k;
                // Page references hold binary bytes, zeros among them, so they are written raw;
                // the rest goes in as text, numbers included.
                if (t.Field(i).type == 'M')
                    ASSERT_TRUE(xbase::Done(t.WriteMemo(i, v)));
                else if (k.starts_with("F_PG"))
                    ASSERT_TRUE(xbase::Done(t.PutRaw(i, v)));
                else
                    ASSERT_TRUE(xbase::Done(t.PutString(i, v)));
            }
            ASSERT_TRUE(xbase::Done(t.Commit()));
        }
    }

    // An ordinary project, or an equipment-cost project (first bill row "A").
    void MakeOld(const std::string& name, bool dbt, bool equip) {
        // Sets the folder used by the other helpers. Rows are stored out of code order, with H002
        // before A001 and H001, so a converted table in code order proves that the conversion
        // sorted it. A001 is row 2, which the memo test relies on.
        folder = home.path() / "DATA" / name;
        fs::create_directories(folder);
        MakeTable("FILE2",
                  {C("F_CODE", 10), C("F_DES", 50), C("F_SIZE", 50), N("F_QQTY", 12, 3),
                   C("F_QUNIT", 6), C("F_TF", 1), N("F_MA", 15), M("F_MEMO")},
                  {{{"F_CODE", "H002"}, {"F_DES", "analysis 2"}, {"F_TF", "B"}},
                   {{"F_CODE", "A001"},
                    {"F_DES", "철근\\가공조립"},
                    {"F_SIZE", "D13\\현장"},
                    {"F_TF", equip ? "A" : "B"},
                    {"F_MA", "100"},
                    {"F_MEMO", std::string("a\0b  ", 5)}},
                   {{"F_CODE", "H001"}, {"F_DES", "analysis"}, {"F_TF", "B"}}},
                  dbt);
        // The lines of H001 are stored with sequence 2 before 1. A001 uses H001, which in turn
        // uses H002 and the material M001, so a renamed code must be followed through the lines as
        // well.
        MakeTable(
            "FILE1",
            {C("F_CODE", 10), N("F_SEQ", 5), C("F_CODE1", 10), C("F_DES", 50), C("F_SIZE", 50),
             N("F_QQTY", 12, 3), C("F_TUNIT", 1), N("F_TMOD", 5), N("F_TQTY", 12, 3),
             N("F_QVAL", 12, 3), M("F_MEMO")},
            {{{"F_CODE", "H001"}, {"F_SEQ", "2"}, {"F_CODE1", "M001"}, {"F_TQTY", "5"}},
             {{"F_CODE", "H001"}, {"F_SEQ", "1"}, {"F_CODE1", "H002"}, {"F_TQTY", "7"}},
             {{"F_CODE", "A001"}, {"F_SEQ", "1"}, {"F_CODE1", "H001"}, {"F_MEMO", "line memo"}}},
            dbt);
        // Two letters, a number byte and, in the last two bytes, the page with its low byte first:
        // 0x2C is 44, and 44 + 1 * 256 = 300. The string is sized first so that the unset bytes
        // are zero.
        std::string pg(8, '\0');
        pg[0] = 'K', pg[1] = 'R', pg[2] = 7, pg[6] = char(0x2C), pg[7] = 1; // page 300
        // Both page fields are filled but only F_CS01 has a count, so the second reference must be
        // dropped. X001 begins with a letter that belongs to no resource table.
        MakeTable("MCODE",
                  {C("F_CODE", 10), C("F_DES", 50), C("F_SIZE", 50), C("F_QUNIT", 6),
                   N("F_MA1", 15), C("F_CODE2", 10), N("F_CS01", 12), N("F_CS02", 12),
                   C("F_PG01", 8), C("F_PG02", 8)},
                  {{{"F_CODE", "M001"},
                    {"F_DES", "steel"},
                    {"F_MA1", "500"},
                    {"F_CODE2", "M001"},
                    {"F_CS01", "10"},
                    {"F_PG01", pg},
                    {"F_PG02", pg}},
                   {{"F_CODE", "X001"}, {"F_DES", "skipped"}}},
                  dbt);
        MakeTable("LCODE", {C("F_CODE", 10), C("F_DES", 50), N("F_LA1", 15)},
                  {{{"F_CODE", "L001"}, {"F_DES", "worker"}, {"F_LA1", "90000"}}}, dbt);
        // Holds a G resource among the equipment and the code E01 twice. The first E01 has 1 in
        // column 1 and 2 in column 2, so the converted price tells which column was applied.
        MakeTable("ECODE",
                  {C("F_CODE", 10), C("F_DES", 50), C("F_QUNIT", 6), N("F_MA1", 15), N("F_LA1", 15),
                   N("F_EQ1", 15), N("F_MA2", 15), N("F_LA2", 15), N("F_EQ2", 15)},
                  {{{"F_CODE", "G001"}, {"F_DES", "fuel"}, {"F_MA1", "3"}},
                   {{"F_CODE", "E01"}, {"F_DES", "crane"}, {"F_MA1", "1"}, {"F_MA2", "2"}},
                   {{"F_CODE", "E01"}, {"F_DES", "crane again"}}},
                  dbt);
        // The settings come in two forms, the equipment column as the text "2" and the price
        // decimals as the number 3; both have to reach the register as numbers.
        ASSERT_TRUE(WriteMemFile((folder / "XINFO.MEM").string(), {{"XM7_CODE", 'C', "OLD"},
                                                                   {"XM7_DES", 'C', "old project"},
                                                                   {"XM7_ACOSTE", 'C', "2"},
                                                                   {"XM7_PRCDEC", 'N', "", 3}}));
        WriteBytes(folder / "NOTES.TXT", "kept");
        // Makes sure that the built folder is recognised as the intended version before a test
        // relies on it.
        ASSERT_EQ(ProjectDataVersion(folder.string()), dbt ? "2" : "3");
    }

    // Returns one text per record, in physical order, so the expected lists also check the order
    // in which the conversion wrote. Fields are joined with bars; a bar is added only once the
    // line has text, so a field that is always filled should come first. An unknown field reads as
    // empty.
    std::vector<std::string> Read(int table, std::vector<std::string> fields) {
        std::vector<std::string> out;
        xbase::Table t;
        EXPECT_TRUE(
            xbase::Done(t.Open(FindFileNoCase(folder.string(), ProjectTableFileName(table)))));
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            EXPECT_EQ(t.Go(r), vyn::xbase::Status::Ok);
            std::string line;
            for (const auto& name : fields) {
                const int i = t.FieldIndex(name);
                std::string v;
                if (i >= 0 && t.Field(i).type == 'M') {
                    EXPECT_EQ(t.ReadMemo(i, v), vyn::xbase::Status::Ok);
                } else if (i >= 0 && t.Field(i).type == 'N') {
                    char buf[32];
                    // %g drops the decimals of the stored form, so 5.000 reads as "5". It keeps
                    // six significant digits: 90000 prints in full, but a million would print as
                    // 1e+06.
                    std::snprintf(buf, sizeof buf, "%g", t.GetDouble(i));
                    v = buf;
                } else if (i >= 0) {
                    v = Trim(t.GetString(i));
                }
                line += (line.empty() ? "" : "|") + v;
            }
            out.push_back(line);
        }
        return out;
    }
    // Takes the bytes of the files at any depth, so a leftover inside a work folder shows up as a
    // difference too. The key is the bare file name, without the subfolder.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out[e.path().filename().string()] = ReadBytes(e.path());
        return out;
    }
};

// The argument is cut in place and the part behind the backslash is returned. Only the first
// backslash splits: "a\b\c" leaves "a" and returns "b\c". With none, the text stays whole and the
// remark is empty.
TEST(OldConvText, SplitAtBackslash) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"철근\\가공조립", "철근", "가공조립"},
        {"plain", "plain", ""},
        {"a\\b\\c", "a", "b\\c"},
        {"\\r", "", "r"}};
    for (const auto& [in, text, remark] : cases) {
        std::string t = in;
        EXPECT_EQ(SplitAtBackslash(t), remark) << in;
        EXPECT_EQ(t, text) << in;
    }
}

// Runs the same project with both memo formats and expects the same tables from each, apart from
// the material's book reference, which is checked for version 3 only.
TEST_F(OldProjectTest, OrdinaryProjectsOfBothVersions) {
    for (bool dbt : {false, true}) {
        SCOPED_TRACE(dbt ? "2.x" : "3.x");
        Reset();
        MakeOld("P", dbt, false);
        Register("OLD", ".\\DATA\\P");
        ASSERT_TRUE(ConvertOldProject(dbt ? "2" : "3", "OLD", folder));
        EXPECT_EQ(ProjectDataVersion(folder.string()), "4");
        // Bill rows to NCODE, other rows to HCODE, in code order; remarks split.
        EXPECT_EQ(Read(TblNCode2, {"F_CODE", "F_DES", "F_SIZE", "F_BIGO", "F_MA", "F_MEMO"}),
                  std::vector<std::string>{"A001|철근|D13|가공조립현장|100|a b"});
        EXPECT_EQ(Read(TblNCode1, {"F_CODE", "F_SEQ", "F_CODE1", "F_MEMO"}),
                  std::vector<std::string>{"A001|1|H001|line memo"});
        EXPECT_EQ(Read(TblHCode2, {"F_CODE"}), (std::vector<std::string>{"H001", "H002"}));
        EXPECT_EQ(Read(TblHCode1, {"F_CODE", "F_SEQ", "F_CODE1", "F_TQTY"}),
                  (std::vector<std::string>{"H001|1|H002|7", "H001|2|M001|5"}));
        // Resources by their letter; the equipment code once, from column 2.
        EXPECT_EQ(Read(TblMCode, {"F_CODE", "F_MA1"}), std::vector<std::string>{"M001|500"});
        EXPECT_EQ(Read(TblLCode, {"F_CODE", "F_LA1"}), std::vector<std::string>{"L001|90000"});
        EXPECT_EQ(Read(TblGCode, {"F_CODE", "F_MA1"}), std::vector<std::string>{"G001|3"});
        EXPECT_EQ(Read(TblECode2, {"F_CODE", "F_TF", "F_MA", "F_AUTO"}),
                  std::vector<std::string>{"E01|J|2|N"});
        // The book reference of a version-3 material only where its count is not 0.
        if (!dbt)
            EXPECT_EQ(Read(TblMCode, {"F_ID01", "F_PG01", "F_ID02", "F_PG02"}),
                      std::vector<std::string>{"KR    7|300||"});
        // The old tables are gone, other files stay; the register took XINFO.MEM.
        for (const char* old : {"FILE1.DBF", "FILE2.DBF", "ECODE.DBF", "FILE1.FPT", "FILE1.DBT"})
            EXPECT_TRUE(FindFileNoCase(folder.string(), old).empty()) << old;
        EXPECT_EQ(ReadBytes(folder / "NOTES.TXT"), "kept");
        EXPECT_TRUE(fs::exists(folder / "XINFO.MEM"));
        // The work folder of the conversion must not outlive a successful run.
        EXPECT_FALSE(fs::exists(folder / ".CONV$"));
        SysProjTable.GoTop();
        EXPECT_EQ(Trim(SysProjTable.Data().GetString("F_DES")), "old project");
        EXPECT_EQ(SysProjTable.Data().GetInteger("F_ACOSTEQ"), 2);
        EXPECT_EQ(SysProjTable.Data().GetInteger("F_PRCDEC"), 3);
    }
}

// The bill row is marked "A" here, which sends the remaining rows and the resources to other
// tables than in an ordinary project. The empty code means that no register row is involved.
TEST_F(OldProjectTest, EquipmentCostProject) {
    MakeOld("Q", false, true);
    ASSERT_TRUE(ConvertOldProject("3", "", folder));
    EXPECT_EQ(Read(TblNCode2, {"F_CODE", "F_TF"}), std::vector<std::string>{"A001|A"});
    // Other rows become equipment-cost analyses with "E" codes.
    EXPECT_EQ(Read(TblECode2, {"F_CODE", "F_TF"}),
              (std::vector<std::string>{"E001|J", "E002|J", "E01|J"}));
    // H001 and H002 become E001 and E002, in the lines as well as in the heads. The line that uses
    // another analysis gets unit H and ones in place of its quantity 7, while the material line
    // keeps its 5.
    EXPECT_EQ(Read(TblECode1, {"F_CODE", "F_CODE1", "F_TUNIT", "F_TMOD", "F_TQTY", "F_QVAL"}),
              (std::vector<std::string>{"E001|E002|H|1|1|1", "E001|M001||0|5|0"}));
    EXPECT_TRUE(Read(TblHCode2, {"F_CODE"}).empty());
    // Resources go to the equipment basis table.
    EXPECT_EQ(Read(TblJlme, {"F_CODE"}), (std::vector<std::string>{"M001", "L001", "G001"}));
    EXPECT_TRUE(Read(TblMCode, {"F_CODE"}).empty());
}

// Fails the conversion at three named steps and then for want of a memo file. The project is built
// only once, which works because each failed run has to leave the folder as it was, byte for byte.
TEST_F(OldProjectTest, MissingFilesAndFailuresChangeNothing) {
    MakeOld("P", false, false);
    Register("OLD", ".\\DATA\\P");
    const auto before = Snapshot();
    const auto rows = RegisterRows();
    for (const char* step : {"routing", "esc", "commit"}) {
        SCOPED_TRACE(step);
        ScriptedMessages script;
        OldConvertOptions o;
        // The hook is asked with the name of each step and fails the one for which it answers
        // true.
        o.failAt = [&](const std::string& s) { return s == step; };
        EXPECT_FALSE(ConvertOldProject("3", "OLD", folder, o));
        EXPECT_EQ(script.texts(), std::vector<std::string>{"데이타 변환에 실패하였습니다."});
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(RegisterRows(), rows);
        EXPECT_FALSE(fs::exists(folder / ".CONV$"));
    }
    // Without its memo file the old data is incomplete. This has to be told with a message of its
    // own, not with the general failure text.
    fs::remove(folder / "FILE1.FPT");
    ScriptedMessages script;
    EXPECT_FALSE(ConvertOldProject("3", "OLD", folder));
    EXPECT_EQ(script.texts(),
              std::vector<std::string>{"VYN 3.xx의 데이타가 불충분 하므로 \rVYN 4.xx로의 변환이 "
                                       "불가능 합니다."});
    EXPECT_TRUE(fs::exists(folder / "FILE2.DBF"));
}

// A conversion killed while it replaced the tables leaves old ones moved
// aside and some new ones in their place: the next conversion puts the old
// ones back first and converts the project as it was.
TEST_F(OldProjectTest, AConversionKilledWhileReplacingIsUndoneByTheNextOne) {
    MakeOld("P", false, false);
    Register("OLD", ".\\DATA\\P");
    const auto before = Snapshot();
    ASSERT_TRUE(ConvertOldProject("3", "OLD", folder));
    // The result of an undisturbed conversion, kept to supply a new table for the staged folder
    // and to compare the repeated conversion with.
    const auto converted = Snapshot();

    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
    const fs::path aside = folder / ".PREV$";
    fs::create_directories(aside);
    for (const auto& [name, bytes] : before) {
        // Stages a stop halfway: FILE1, FILE2 and MCODE with their memo files have been moved
        // aside, while LCODE, ECODE and the other files are still in place.
        const bool moved = name.starts_with("FILE") || name.starts_with("MCODE");
        WriteBytes((moved ? aside : folder) / name, bytes);
    }
    // One new table already stands beside the old ones. It has to be discarded when the old set is
    // put back, or it would be mixed into the result.
    WriteBytes(folder / "NCODE2.DBF", converted.at("NCODE2.DBF"));
    ScriptedMessages script;
    ASSERT_TRUE(ConvertOldProject("3", "OLD", folder)) << ::testing::PrintToString(script.texts());
    // Compares the bytes of the whole folder, so the repeated conversion must give exactly the
    // files of the undisturbed one.
    EXPECT_EQ(Snapshot(), converted);
    EXPECT_FALSE(fs::exists(aside));
}

// A conversion killed at each rename of its commit: the next look at the
// folder (an open or a registration of the project) finds the old project
// or the converted one, never old tables beside new ones (which would read
// as a converted project), and the next conversion converts it.
TEST_F(OldProjectTest, AConversionKilledAtEachRenameLeavesTheOldProjectOrTheNew) {
    // A clean run is recorded first to count its renames; then, for each rename of the commit, the
    // folder is put back, the run is killed there and the folder is looked at again.
    MakeOld("P", false, false);
    Register("OLD", ".\\DATA\\P");
    // The project's files as the user sees them (what the conversion writes
    // after the tables, PROJINFO.INI, aside).
    const auto visible = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // Names beginning with a dot are the conversion's own work folders and files, and a
            // kill may leave them behind.
            if (e.is_regular_file() && name[0] != '.' && name != ProjInfoIniName)
                out[name] = ReadBytes(e.path());
        }
        return out;
    };
    const auto put = [&](const std::map<std::string, std::string>& files) {
        for (const auto& e : fs::directory_iterator(folder))
            fs::remove_all(e.path());
        for (const auto& [name, bytes] : files)
            WriteBytes(folder / name, bytes);
    };
    const auto before = visible();
    const auto convert = [&] { return ConvertOldProject("3", "OLD", folder); };
    // This run both counts the renames and leaves the converted folder that later states are
    // compared with, so it has to end normally.
    const FileRecord clean = RecordFileOps(folder, convert);
    ASSERT_EQ(clean.exitCode, 0);
    const auto converted = visible();
    // The renames from the first old table moved aside on.
    int renames = 0, first = 0;
    // Renames are counted from 1, as the fault is given. If the fifth is the first whose target
    // lies in .PREV$, first becomes 5 and the loop below kills at the fifth up to the last;
    // earlier ones touch no old table.
    for (const FileCall& c : clean.calls) {
        if (c.kind != FileCall::Rename) continue;
        ++renames;
        if (first == 0 && c.to.find("/.PREV$/") != std::string::npos) first = renames;
    }
    ASSERT_GT(first, 0);
    int olds = 0, news = 0;
    for (int n = first; n <= renames; ++n) {
        SCOPED_TRACE("killed at rename " + std::to_string(n));
        put(before);
        const FileRecord killed = RecordFileOps(folder, convert, {{FileCall::Rename, n, 0}});
        // If the fault did not strike, the run would have finished, and the state examined would
        // say nothing about a kill.
        ASSERT_EQ(killed.faultsInjected, 1);
        // Stands for the next look at the folder: it settles what the killed run left, before the
        // version is read.
        ResolveFolderLeftovers(folder.string(), "OLD");
        const std::string version = ProjectDataVersion(folder.string());
        const auto now = visible();
        // The version and the bytes must agree. A folder that reads as version 4 but holds a
        // mixture matches neither branch and is reported as a failure.
        if (version == "3" && now == before) {
            // Converted again (every few states: each conversion is slow).
            if (olds++ % 8 == 0) {
                ScriptedMessages script;
                ASSERT_TRUE(convert()) << ::testing::PrintToString(script.texts());
                EXPECT_EQ(visible(), converted);
            }
        } else if (version == "4" && now == converted) {
            ++news;
        } else {
            ADD_FAILURE() << "neither the old project nor the new, read as version " << version;
        }
    }
    std::printf("[ killed ] %d renames: %d old, %d new\n", renames - first + 1, olds, news);
    // At least one kill must have left the old project, which also means that the repeated
    // conversion above was tried.
    EXPECT_GT(olds, 0);
}

TEST_F(OldProjectTest, EquipmentCategories) {
    MakeOld("P", false, false);
    // The categories are stored in reverse, K2 with sequence 2 before K1 with sequence 1, so that
    // the converted table shows whether they were ordered by sequence.
    MakeTable("ESC_BIMK", {C("BIM_BIMOK", 2), C("BIM_DES", 20), C("BIM_LME", 1), N("ESC_SEQ", 5)},
              {{{"BIM_BIMOK", "K2"}, {"BIM_DES", "labour"}, {"BIM_LME", "2"}, {"ESC_SEQ", "2"}},
               {{"BIM_BIMOK", "K1"}, {"BIM_DES", "material"}, {"BIM_LME", "1"}, {"ESC_SEQ", "1"}}},
              false);
    // Assigns categories by number: 2 to the L codes, 1 to the material part of G, 3 to a single
    // code although there are only two categories, and 0 to a code that must then be left out.
    MakeTable("ESC_SPCL", {C("SPC_VYN", 10), C("SPC_DES", 20), N("SPC_BIMOK", 3)},
              {{{"SPC_VYN", "L~~.LA"}, {"SPC_BIMOK", "2"}},
               {{"SPC_VYN", "G.MA"}, {"SPC_BIMOK", "1"}},
               {{"SPC_VYN", "M777"}, {"SPC_DES", "special"}, {"SPC_BIMOK", "3"}},
               {{"SPC_VYN", "M888"}, {"SPC_BIMOK", "0"}}},
              false);
    ASSERT_TRUE(ConvertOldProject("3", "", folder));
    // These tables are opened by file name and not by table number as in Read, and the fields
    // asked for are read as text.
    auto read = [&](const char* file, std::vector<const char*> fields) {
        std::vector<std::string> out;
        xbase::Table t;
        EXPECT_TRUE(xbase::Done(t.Open(FindFileNoCase(folder.string(), file))));
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            EXPECT_EQ(t.Go(r), vyn::xbase::Status::Ok);
            std::string line;
            for (const char* f : fields)
                line += (line.empty() ? "" : "|") + Trim(t.GetString(f));
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(read("EjBIMK.DBF", {"F_BIMOK", "F_BMNAME", "F_BMDEF"}),
              (std::vector<std::string>{"K1|material|재", "K2|labour|노"}));
    // M777 with number 3 gets "X", as no third category exists, and M888 with 0 has no row. The
    // three lump-sum rows are written in any case; only G.MA was assigned, so the other two have
    // an empty category.
    EXPECT_EQ(read("EjSpcl.DBF", {"F_CODE", "F_DES", "F_INT1"}),
              (std::vector<std::string>{"M777|special|X", "G.MA|LumpSum 비목|K1",
                                        "G.LA|LumpSum 비목|", "G.EQ|LumpSum 비목|"}));
    // "L~~.LA" with number 2 does not become a row of its own; it gives the labour resource L001
    // the category K2.
    EXPECT_EQ(Read(TblLCode, {"F_CODE", "F_INT1"}), std::vector<std::string>{"L001|K2"});
    EXPECT_TRUE(FindFileNoCase(folder.string(), "ESC_BIMK.DBF").empty());
}

} // namespace

namespace {

// Variables assigned in a bill row's memo must end up in SANVAR. In an equipment-cost project
// US2WON is the exception: it goes to a field of JUNG and must not appear in SANVAR as well.
TEST_F(OldProjectTest, MemoVariablesMoveToSanVarAndJung) {
    for (bool equip : {false, true}) {
        SCOPED_TRACE(equip ? "equipment-cost" : "ordinary");
        Reset();
        MakeOld("P", false, equip);
        // A file that would exist only if the memo's FOPEN or RUN had been carried out.
        const fs::path probe = home.path() / "PROBE.TXT";
        {
            xbase::Table t;
            ASSERT_TRUE(xbase::Done(t.Open((folder / "FILE2.DBF").string())));
            ASSERT_TRUE(xbase::Done(t.Go(2))); // A001, the first bill row
            // Functions that would touch files or programs are not there.
            const std::string memo = "RATE = 1.5\r\nNAME = \"abc\"\r\nUS2WON = 1200\r\n"
                                     "F = FOPEN(\"" +
                                     probe.string() +
                                     "\")\r\n"
                                     "R = RUN(\"touch " +
                                     probe.string() + "\")";
            ASSERT_TRUE(xbase::Done(t.WriteMemo("F_MEMO", memo)));
            ASSERT_TRUE(xbase::Done(t.Commit()));
        }
        ASSERT_TRUE(ConvertOldProject("3", "", folder));
        EXPECT_FALSE(fs::exists(probe));
        std::vector<std::string> vars;
        xbase::Table s;
        ASSERT_TRUE(xbase::Done(s.Open(FindFileNoCase(folder.string(), "SANVAR.DBF"))));
        for (uint32_t r = 1; r <= s.PhysicalCount(); ++r) {
            ASSERT_EQ(s.Go(r), vyn::xbase::Status::Ok);
            char num[32];
            std::snprintf(num, sizeof num, "%g", s.GetDouble("F_FVALUE"));
            // The type decides which value field is read: "S" takes the text and anything else the
            // number, so RATE becomes "RATE|N|1.5" and NAME becomes "NAME|S|abc".
            vars.push_back(Trim(s.GetString("F_VAR")) + "|" + Trim(s.GetString("F_TYPE")) + "|" +
                           (Trim(s.GetString("F_TYPE")) == "S" ? Trim(s.GetString("F_SVALUE"))
                                                               : std::string(num)));
        }
        std::vector<std::string> expected = {"RATE|N|1.5", "NAME|S|abc"};
        if (!equip) expected.push_back("US2WON|N|1200");
        // Looks for the expected entries only; rows left by the memo's other lines are allowed.
        for (const std::string& e : expected)
            EXPECT_NE(std::find(vars.begin(), vars.end(), e), vars.end()) << e;
        const bool inSanVar =
            std::any_of(vars.begin(), vars.end(), [](auto& v) { return v.starts_with("US2WON|"); });
        EXPECT_EQ(inSanVar, !equip);
        xbase::Table j;
        ASSERT_TRUE(xbase::Done(j.Open(FindFileNoCase(folder.string(), "JUNG.DBF"))));
        ASSERT_GE(j.PhysicalCount(), 1u);
        ASSERT_EQ(j.Go(1), vyn::xbase::Status::Ok);
        if (equip) EXPECT_EQ(j.GetDouble("F_US2WON"), 1200);
    }
}

} // namespace

namespace {

// Goes through the extraction instead of calling the conversion directly: the archive is unpacked
// into an empty folder, recognised as old and converted through the run port.
TEST_F(OldProjectTest, AnExtractedOldProjectIsConverted) {
    MakeOld("SRC", false, false);
    std::vector<ArchiveInput> inputs;
    for (const auto& e : fs::directory_iterator(folder))
        inputs.push_back({e.path(), e.path().filename().string()});
    const fs::path zip = home.path() / "OLD3.ZIP";
    ASSERT_TRUE(WriteZipArchive(zip, inputs));
    const fs::path target = home.path() / "DATA" / "NEW";
    fs::create_directories(target);
    TProjectRunPort port;
    // The port is the only way from the extraction to the conversion, so it is pointed at the real
    // function here.
    port.convertOld = [](const std::string& version, const std::string& code, const fs::path& f) {
        return ConvertOldProject(version, code, f);
    };
    const TProjectRunPort old = SetProjectRunPort(port);
    ScriptedMessages script;
    EXPECT_TRUE(ExtractIntoProject(zip.string(), target));
    // Put back right after the call and before the checks, so that later tests do not run with
    // this port.
    SetProjectRunPort(old);
    EXPECT_EQ(ProjectDataVersion(target.string()), "4");
    // PROJINFO.INI from XINFO.MEM, for the dialog to read into its row.
    EXPECT_NE(ReadBytes(target / "PROJINFO.INI").find("old project"), std::string::npos);
    EXPECT_TRUE(script.texts().empty());
}

} // namespace

namespace {

// A column number that is too large, empty or not a digit falls back to column 1. E01 has 1 there
// and 2 in column 2, so the expected "E01|1" also shows that the 2 of the usual settings is gone.
TEST_F(OldProjectTest, AppliedEquipmentColumnOutsideOneToThreeIsOne) {
    for (const char* column : {"5", "", "x"}) {
        SCOPED_TRACE(column);
        Reset();
        MakeOld("P", false, false);
        // Replaces the whole settings file, so the equipment column is the only setting that the
        // conversion finds.
        ASSERT_TRUE(WriteMemFile((folder / "XINFO.MEM").string(), {{"XM7_ACOSTE", 'C', column}}));
        ASSERT_TRUE(ConvertOldProject("3", "", folder));
        EXPECT_EQ(Read(TblECode2, {"F_CODE", "F_MA"}), std::vector<std::string>{"E01|1"});
    }
}

} // namespace

namespace vyntest {
namespace {

// InMemoryFolders is the first base, so it is constructed before the project fixture and destroyed
// after it; the fixture's folders are made and removed while it is in effect.
class OldConvFailures : public InMemoryFolders, public OldProjectTest {
public:
    ScriptedMessages msgs;
};

// Each sync of the conversion failed and each write of the register refused
// in turn: the conversion fails, names the file, and the folder holds the
// old project, or the new set (with or without the PROJINFO.INI the register
// row is made from, as a kill after the set is in place leaves it).
TEST_F(OldConvFailures, AFailedSyncOrWriteIsToldAndLeavesTheOldOrTheNewSet) {
    // Filled by the lambdas below, which hold them by reference: before is taken anew at each
    // build, after once from the clean run.
    std::map<std::string, std::string> before, after;
    // Takes its argument by value, so the info file is erased from a copy and the recorded
    // snapshots stay whole.
    auto withoutInfo = [](std::map<std::string, std::string> files) {
        files.erase(ProjInfoIniName);
        return files;
    };
    const FailedRun run{"old-project conversion",
                        [&] {
                            Reset();
                            MakeOld("P", false, false);
                            Register("OLD", ".\\DATA\\P");
                            before = Snapshot();
                        },
                        [&] { return ConvertOldProject("3", "OLD", folder); },
                        {},
                        "SYSPROJ.DBF",
                        1,
                        [&]() -> std::string {
                            // Judges the folder after a failed run: an empty answer accepts it,
                            // otherwise the names of the files found are returned to show what the
                            // mixture was.
                            const auto now = Snapshot();
                            if (now == before || now == after ||
                                withoutInfo(now) == withoutInfo(after))
                                return "";
                            std::string names;
                            for (const auto& [name, bytes] : now) names += name + " ";
                            return names;
                        }};
    // One run without a fault comes first, because the check above needs its result as the new
    // set; with after still empty, a completed conversion would be reported as a mixture.
    run.build();
    ASSERT_TRUE(run.run());
    after = Snapshot();
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

} // namespace
} // namespace vyntest
