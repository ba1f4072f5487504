/*
 * Converts old projects with ten-character codes and checks the files, register rows and messages
 * that result. A project is built by MakeOld41, registered, and handed to ConvertProject, which
 * writes either to a new folder or over the old one. The global ConvertInPlace makes that choice
 * and is false again after a conversion in place, so it has to be raised before each such call.
 * Snapshots of whole folders, taken before and after, prove that a failure changed nothing or that
 * a repeated conversion gives the same bytes. The arithmetic of the progress gauges is tested
 * apart from the conversion.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/codescheme.h"
#include "core/projinifile.h"
#include "core/startup.h"
#include "platform/lockeddir.h"
#include "support/filerecorder.h"
#include "projects/projtrans.h"
#include "projects_fixture.h"
#include "xbase/area.h"

using namespace vyn;
using namespace vyntest;

namespace {

// A folder with the thirteen tables of the version-4.1 structure (codes 10
// wide), some rows and the files carried unchanged.
class Old41Test : public ProjectsTest {
public:
    // The tables come from the current definitions with only F_CODE and F_CODE1 narrowed to 10,
    // and F_CODE2 keeps its width. The rows are picked so that each rule of the conversion has
    // something to act on: short equipment codes, a code inside a memo, a material whose F_CODE2
    // differs from its own code, and a table with two memo fields.
    fs::path MakeOld41(const std::string& name) {
        const fs::path f = home.path() / "DATA" / name;
        fs::create_directories(f);
        for (int i = 0; i < ProjTableCount; ++i) {
            std::vector<xbase::FieldDef> defs = XbaseFieldDefs(ProjectTableDefinition(i)->fields);
            for (auto& d : defs)
                if (d.name == "F_CODE" || d.name == "F_CODE1") d.width = 10;
            EXPECT_TRUE(
                xbase::Done(xbase::Table::Create((f / ProjectTableFileName(i)).string(), defs)));
        }
        Rows(f, TblNCode2,
             {{{"F_CODE", "A001"}, {"F_DES", "bill"}, {"F_MEMO", "X = ~E123456789~"}}});
        Rows(f, TblNCode1,
             {{{"F_CODE", "A001"}, {"F_SEQ", "1"}, {"F_CODE1", "M001"}},
              {{"F_CODE", "A001"}, {"F_SEQ", "2"}, {"F_CODE1", "E1"}}});
        Rows(f, TblECode2, {{{"F_CODE", "E1"}, {"F_DES", "equip"}}});
        Rows(f, TblMCode,
             {{{"F_CODE", "M001"}, {"F_CODE2", "M001"}, {"F_DES", "steel"}},
              {{"F_CODE", "M002"}, {"F_CODE2", "M009"}, {"F_DES", "wire"}}});
        Rows(f, TblQCode, {{{"F_CODE", "Q1"}, {"F_MEMO", "memo"}, {"F_QTYMEMO", "qty memo"}}});
        // The content is plain text and not a real table, because the tests only check that the
        // bytes are carried over.
        WriteBytes(f / "SANVAR.DBF", "sanvar");
        WriteBytes(f / "PROJINFO.INI", "[PROJINFO]\r\nX_CODE=ROAD\r\nX_DES=road works\r\n");
        // This confirms that the folder is taken for an old project before a test relies on it. A
        // converted one answers "4".
        EXPECT_EQ(ProjectDataVersion(f.string()), "4O");
        return f;
    }
    // Converts the project in `folder` in place; the error lists it shows
    // are noted in `opened`.
    bool ConvertOldInPlace(fs::path& folder, std::vector<fs::path>& opened) {
        // The flag is set at every call because the conversion lowers it again; without this a
        // second call would build a new folder.
        ConvertInPlace = true;
        ConvertProjectOptions o;
        o.showErrorFile = [&](const fs::path& p) { opened.push_back(p); };
        return ConvertProject(folder, o);
    }
    // Memo fields are recognised by their type M and need WriteMemo; the others, numbers included,
    // are written as text. Fields not named in a row keep what Append gave them. Each row is
    // committed before the next is appended.
    void Rows(const fs::path& f, int table,
              std::vector<std::vector<std::pair<std::string, std::string>>> rows) {
        xbase::Table t;
        ASSERT_TRUE(xbase::Done(t.Open((f / ProjectTableFileName(table)).string())));
        for (auto& row : rows) {
            ASSERT_TRUE(xbase::Done(t.Append()));
            for (auto& [k, v] : row) {
                const int i = t.FieldIndex(k);
                ASSERT_GE(i, 0) << k;
                if (t.Field(i).type == 'M')
                    ASSERT_TRUE(xbase::Done(t.WriteMemo(i, v)));
                else
                    ASSERT_TRUE(xbase::Done(t.PutString(i, v)));
            }
            ASSERT_TRUE(xbase::Done(t.Commit()));
        }
    }
    // Every row of a table as "field=value;..." of the named fields.
    std::vector<std::string> Read(const fs::path& f, int table, std::vector<std::string> fields) {
        // Records are read by physical number from 1, so no index is needed and deleted rows would
        // show up too. The file is found whatever the case of its name. A field the table lacks
        // reads as empty, just like a blank one.
        std::vector<std::string> out;
        xbase::Table t;
        xbase::OpenMode ro;
        ro.readOnly = true;
        EXPECT_TRUE(
            xbase::Done(t.Open(FindFileNoCase(f.string(), ProjectTableFileName(table)), ro)));
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            EXPECT_EQ(t.Go(r), vyn::xbase::Status::Ok);
            std::string line;
            for (const auto& name : fields) {
                const int i = t.FieldIndex(name);
                std::string v;
                if (i >= 0 && t.Field(i).type == 'M')
                    EXPECT_EQ(t.ReadMemo(i, v), vyn::xbase::Status::Ok);
                else if (i >= 0)
                    v = Trim(t.GetString(i));
                line += name + "=" + v + ";";
            }
            out.push_back(line);
        }
        return out;
    }
    // Names and sizes of the files of a folder (the state a failure must keep).
    std::map<std::string, std::string> Snapshot(const fs::path& f) {
        // The value kept is the file's whole content, so a change that leaves the size alone is
        // noticed as well. Folders are not recorded; DataEntries lists those.
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(f))
            if (e.is_regular_file()) out[fs::relative(e.path(), f).string()] = ReadBytes(e.path());
        return out;
    }
    // Lists files and folders below DATA, so an empty folder left behind shows too. The result is
    // sorted because the directory iterator promises no order.
    std::vector<std::string> DataEntries() {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(home.path() / "DATA"))
            out.push_back(fs::relative(e.path(), home.path()).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Passes the conversion's progress calls on to the gauges and drops the text of Advance. The
// gauges stay readable in g once the conversion is over.
struct Progress : TransferProgress {
    ProjTransGauges g;
    void SetTotal(int n) override { g.SetTotal(n); }
    void SetStep(int n) override { g.SetStep(n); }
    void Advance(int n, const std::string&) override { g.Advance(n); }
    void CompleteStep() override { g.CompleteStep(); }
    void Finish() override { g.Finish(); }
};

TEST(ProjTransGaugesTest, Arithmetic) {
    struct Case {
        int stepMax;
        std::vector<int> advances;
        bool complete;
        int totalPos, stepPos, stepPercent;
    };
    // In the first case 15 on a step of 10 leaves the step gauge at 5 and the total at 15. In the
    // fourth, 12 leaves the step at 2, and completing it adds the missing 8 to the total, giving
    // 20, while the step position stays at 2 and its percentage becomes 100.
    const Case cases[] = {
        {10, {15}, false, 15, 5, 50},  // the step gauge wraps
        {10, {3, 3}, false, 6, 6, 60}, //
        {10, {4}, true, 10, 4, 100},   // the rest of the step goes to the total
        {10, {12}, true, 20, 2, 100},  // wrapped: the rest of the wrapped step
        {0, {5}, false, 5, 5, 0},      // no step size: no percentage
    };
    for (const Case& c : cases) {
        ProjTransGauges g;
        g.SetTotal(40);
        g.SetStep(c.stepMax);
        for (int n : c.advances)
            g.Advance(n);
        if (c.complete) g.CompleteStep();
        EXPECT_EQ(g.TotalPos, c.totalPos);
        EXPECT_EQ(g.StepPos, c.stepPos);
        EXPECT_EQ(g.StepPercent(), c.stepPercent);
        // Adding 20, half of the maximum 40, rounds to the nearest percent: position 15 is 37.5
        // and gives 1520 / 40 = 38.
        EXPECT_EQ(g.TotalPercent(), (c.totalPos * 100 + 20) / 40);
    }
    ProjTransGauges g;
    g.SetTotal(3);
    g.SetStep(3);
    g.Advance(2); // 66.7 rounds up
    EXPECT_EQ(g.TotalPercent(), 67);
    g.Finish();
    EXPECT_EQ(g.TotalPercent(), 100);
    EXPECT_EQ(g.StepPercent(), 100);
    EXPECT_EQ(ProgressLabelText("  자재 m001 을(를) 변환하고 있습니다. "),
              "자재 M001 을(를) 변환하고 있습니다.");
}

TEST_F(Old41Test, ConvertsIntoANewFolderAndRepointsTheRegister) {
    const fs::path old = MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    const auto before = Snapshot(old);
    {
        // The mapping gives material M001 the facility code S-STEEL. The table object lives only
        // in this block, so it is gone before the conversion runs.
        xbase::Table m;
        ASSERT_TRUE(xbase::Done(m.Open((SyscomDir() / "MAPPING.DBF").string())));
        ASSERT_TRUE(xbase::Done(m.Append()));
        ASSERT_EQ(m.PutString("F_MPSCODE", "M001"), vyn::xbase::Status::Ok);
        ASSERT_EQ(m.PutString("F_SCODE", "S-STEEL"), vyn::xbase::Status::Ok);
        ASSERT_EQ(m.PutString("F_MPSCODE", "M001"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(m.Commit()));
    }
    Progress progress;
    // ConvertProject changes this variable to the new folder on success, which is why old is kept
    // separately for the later comparison.
    fs::path folder = old;
    std::vector<fs::path> opened;
    ConvertProjectOptions o;
    o.addFacilityCodes = true;
    o.progress = &progress;
    o.showErrorFile = [&](const fs::path& p) { opened.push_back(p); };
    ASSERT_TRUE(ConvertProject(folder, o));

    // The register holds the path with its drive letter, while the disk is reached through
    // NormalizePath.
    EXPECT_EQ(folder, fs::path(NormalizePath("C:\\Vyn4.3Data\\ROAD")));
    EXPECT_EQ(ProjectDataVersion(folder.string()), "4");
    EXPECT_EQ(Snapshot(old), before); // the old folder is left whole
    EXPECT_EQ(RegisterRows(), std::vector<std::string>{"ROAD|C:\\Vyn4.3Data\\ROAD"});
    EXPECT_EQ(ReadBytes(folder / "SANVAR.DBF"), "sanvar");
    // E1 must become E001 here and in its own table alike, or the detail row would lose its
    // equipment. The memo follows the same rule: two zeros go in after the letter, so E123456789
    // turns into E00123456789. M001 stays as it is.
    EXPECT_EQ(Read(folder, TblNCode1, {"F_CODE", "F_CODE1"}),
              (std::vector<std::string>{"F_CODE=A001;F_CODE1=M001;", "F_CODE=A001;F_CODE1=E001;"}));
    EXPECT_EQ(Read(folder, TblNCode2, {"F_MEMO"}),
              std::vector<std::string>{"F_MEMO=X = ~E00123456789~;"});
    EXPECT_EQ(Read(folder, TblECode2, {"F_CODE"}), std::vector<std::string>{"F_CODE=E001;"});
    // Each memo field carries its own memo.
    EXPECT_EQ(Read(folder, TblQCode, {"F_MEMO", "F_QTYMEMO"}),
              std::vector<std::string>{"F_MEMO=memo;F_QTYMEMO=qty memo;"});
    // Facility codes only where F_CODE2 is the row's own code.
    EXPECT_EQ(Read(folder, TblMCode, {"F_CODE", "F_SCODE"}),
              (std::vector<std::string>{"F_CODE=M001;F_SCODE=S-STEEL;", "F_CODE=M002;F_SCODE=;"}));
    EXPECT_EQ(progress.g.TotalPos, progress.g.TotalMax);
    EXPECT_EQ(progress.g.TotalPercent(), 100);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(folder / TransErrorFileName));
    // No private folder is left behind.
    for (const std::string& e : DataEntries())
        EXPECT_EQ(e.find("CONV$"), std::string::npos) << e;
}

// The build folder of a conversion into a new folder that a kill left, under
// any project's name, goes at the next conversion into the same folder; one
// a live conversion holds stays.
TEST_F(Old41Test, BuildFoldersOfKilledConversionsGoAtTheNextConversion) {
    MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    const fs::path root = fs::path(NormalizePath("C:\\Vyn4.3Data\\ROAD")).parent_path();
    // The folder is given a subfolder and a file, so that removing it has to clear its contents
    // first.
    fs::create_directories(root / ".BRIDGE.CONV$" / "LOOKUP$");
    WriteBytes(root / ".BRIDGE.CONV$" / "NCODE1.DBF", "half built");
    // The object has to live to the end of the test: the folder counts as a live conversion's only
    // while it is held, and the last check relies on that.
    const LockedDir live = LockedDir::MakeNamed(root / ".TUNNEL.CONV$");
    ASSERT_FALSE(live.Path().empty());
    fs::path folder = home.path() / "DATA" / "ROAD";
    ConvertInPlace = false;
    ASSERT_TRUE(ConvertProject(folder));
    EXPECT_FALSE(fs::exists(root / ".BRIDGE.CONV$")) << "the killed conversion's folder is left";
    EXPECT_TRUE(fs::exists(root / ".TUNNEL.CONV$")) << "the live conversion's folder was removed";
    // With no conversion after it, the next start-up removes it.
    fs::create_directories(root / ".CANAL.CONV$" / "LOOKUP$");
    // The tables that SetUp opened are closed first, and the environment is then opened with the
    // flag raised, as at a program start.
    CloseSystemTables();
    StartingUp = true;
    EXPECT_TRUE(OpenSystemEnvironment());
    StartingUp = false;
    EXPECT_FALSE(fs::exists(root / ".CANAL.CONV$")) << "left through a start-up";
    EXPECT_TRUE(fs::exists(root / ".TUNNEL.CONV$")) << "the live conversion's folder was removed";
}

// The new folder's name must be on the disk before the register points at
// it: a failed sync of the folder that holds it fails the conversion and
// leaves the old project registered, with no new folder.
TEST_F(Old41Test, AFailedSyncOfTheNewFolderNameIsAFailure) {
    // The same steps run once undisturbed and once with the fault, so the file operations come in
    // the same order both times. The path is built anew in each run because ConvertProject may
    // change it.
    auto convert = [&] {
        fs::path folder = home.path() / "DATA" / "ROAD";
        ConvertInPlace = false;
        return ConvertProject(folder);
    };
    const fs::path target = NormalizePath("C:\\Vyn4.3Data\\ROAD");
    int nth = 0;
    {
        Reset();
        MakeOld41("ROAD");
        Register("ROAD", ".\\DATA\\ROAD");
        const FileRecord clean = RecordFileOps(home.path(), convert);
        ASSERT_EQ(clean.exitCode, 0);
        // Finds which sync call, counted over the whole run, covers the parent folder after the
        // rename that gives the project its final name. That number picks the call to fail in the
        // second run.
        nth = FolderSyncAfterRename(
            clean, [&](const fs::path& to) { return to == fs::weakly_canonical(target); },
            fs::weakly_canonical(target.parent_path()));
        ASSERT_GT(nth, 0) << "the folder holding the new project was never synced";
    }
    // The first run created the target and moved the register to it. Starting over frees the name,
    // so the second run repeats the same calls and the number still fits.
    Reset();
    const fs::path old = MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    const auto before = Snapshot(old);
    const FileRecord failed = RecordFileOps(home.path(), convert, {{FileCall::Sync, nth, EIO}});
    // One injected fault shows that the chosen sync was reached; without this check a run that
    // failed for another reason could pass.
    EXPECT_EQ(failed.faultsInjected, 1);
    EXPECT_NE(failed.exitCode, 0) << "the failed sync was answered done";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Snapshot(old), before);
    EXPECT_EQ(RegisterRows(), std::vector<std::string>{"ROAD|.\\DATA\\ROAD"});
}

TEST_F(Old41Test, TargetFolderNames) {
    const fs::path old = home.path() / "DATA" / "ROAD";
    fs::create_directories(old);
    EXPECT_EQ(ConvertTargetFolder(old, ""), "C:\\Vyn4.3Data\\ROAD");
    // A registered location takes the name even though no such folder is on the disk, so the first
    // free name is ROAD-1.
    Register("X1", "c:\\vyn4.3data\\road"); // registered, any case
    EXPECT_EQ(ConvertTargetFolder(old, ""), "C:\\Vyn4.3Data\\ROAD-1");
    fs::create_directories(NormalizePath("C:\\Vyn4.3Data\\ROAD-1"));
    EXPECT_EQ(ConvertTargetFolder(old, ""), "C:\\Vyn4.3Data\\ROAD-2");
    // With ROAD-1 made above, the names up to ROAD-10 are now taken and the next is ROAD-11, which
    // shows that the search goes past one digit.
    for (int n = 2; n <= 10; ++n)
        fs::create_directories(NormalizePath("C:\\Vyn4.3Data\\ROAD-" + std::to_string(n)));
    // The second argument replaces the default parent folder. Its trailing backslash is not
    // doubled, and ROAD needs no number because the name is free there.
    EXPECT_EQ(ConvertTargetFolder(old, ".\\NEW\\"), ".\\NEW\\ROAD");
    EXPECT_EQ(ConvertTargetFolder(old, ""), "C:\\Vyn4.3Data\\ROAD-11");
}

TEST_F(Old41Test, AFailureAtAnyStepChangesNothing) {
    std::vector<std::string> steps = {ConvStepLookups, ConvStepCreate, ConvStepCarry,
                                      ConvStepCommit};
    // Transfer steps are named by the step and the table's index, joined by a colon. With the four
    // named steps this makes seven, each tried in both modes.
    for (int i : {TblNCode2, TblMCode, TblJlme})
        steps.push_back(std::string(ConvStepTransfer) + ":" + std::to_string(i));
    for (bool inPlace : {false, true})
        for (const std::string& step : steps) {
            SCOPED_TRACE(step + (inPlace ? " in place" : ""));
            // Every case starts from an empty program folder, so leftovers of one failure cannot
            // hide or cause another.
            Reset();
            const fs::path old = MakeOld41("ROAD");
            Register("ROAD", ".\\DATA\\ROAD");
            const auto before = Snapshot(old);
            const auto entries = DataEntries();
            fs::path folder = old;
            ConvertInPlace = inPlace;
            ConvertProjectOptions o;
            // The conversion passes the name of each step to this callback, and answering true
            // makes that step fail.
            o.failAt = [&](const std::string& s) { return s == step; };
            EXPECT_FALSE(ConvertProject(folder, o));
            EXPECT_FALSE(ConvertInPlace);
            EXPECT_EQ(folder, old);
            EXPECT_EQ(Snapshot(old), before);
            // The snapshot covers only the old folder's files. This list also catches a build
            // folder or a new target left elsewhere below DATA.
            EXPECT_EQ(DataEntries(), entries);
            EXPECT_EQ(RegisterRows(), std::vector<std::string>{"ROAD|.\\DATA\\ROAD"});
            ASSERT_FALSE(msgs.shown().empty());
        }
}

// A conversion in place killed while it replaced the tables leaves old ones
// moved aside and some new ones in their place: the next conversion puts the
// old ones back first and converts the project as it was.
TEST_F(Old41Test, AConversionInPlaceKilledWhileReplacingIsUndoneByTheNextOne) {
    const fs::path old = MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    const auto before = Snapshot(old);
    fs::path folder = old;
    std::vector<fs::path> opened;
    // An undisturbed conversion comes first, to get the exact bytes the recovered one has to
    // reproduce.
    ASSERT_TRUE(ConvertOldInPlace(folder, opened));
    const auto converted = Snapshot(old);

    for (const auto& e : fs::directory_iterator(old))
        fs::remove_all(e.path());
    const fs::path aside = old / ".PREV$";
    fs::create_directories(aside);
    // One table is moved aside with all files of its base name and has nothing in its place. The
    // other has its old table file aside and the converted one already in place, so both halves of
    // an interrupted replacement occur.
    const std::string moved = ProjectTableBaseName(TblNCode2),
                      placed = ProjectTableFileName(TblNCode1);
    int movedFiles = 0;
    for (const auto& [name, bytes] : before) {
        const bool out = fs::path(name).stem() == moved || name == placed;
        movedFiles += out;
        WriteBytes((out ? aside : old) / name, bytes);
    }
    // Guards the setup: if the names matched no files, nothing would be aside and the test would
    // prove nothing.
    ASSERT_GT(movedFiles, 1);
    WriteBytes(old / placed, converted.at(placed));
    ASSERT_TRUE(ConvertOldInPlace(folder, opened));
    // Equal bytes show that the old tables were put back first. Otherwise one table would be
    // missing and another would go through the conversion twice.
    EXPECT_EQ(Snapshot(old), converted);
    EXPECT_FALSE(fs::exists(aside));
}

TEST_F(Old41Test, InPlaceKeepsTheCarriedFilesAndReportsRefusedMemos) {
    const fs::path old = MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    // A memo over the longest a memo may be is refused and reported.
    Rows(old, TblHCode2, {{{"F_CODE", "H1"}, {"F_MEMO", std::string(MaxMemoLength + 5, 'x')}}});
    // A memo the widening makes too long is cut and reported.
    std::string near(MaxMemoLength - 27, 'y');
    // The first line is 24 bytes, so the memo starts 3 below the limit. Each of the three codes
    // grows by 2 as E1 becomes E001, which adds 6 and leaves the memo 3 bytes over.
    Rows(old, TblJCode2, {{{"F_CODE", "J1"}, {"F_MEMO", "A = ~E1~ + ~E2~ + ~E3~\r\n" + near}}});
    fs::path folder = old;
    std::vector<fs::path> opened;
    ASSERT_TRUE(ConvertOldInPlace(folder, opened));
    EXPECT_FALSE(ConvertInPlace);
    EXPECT_EQ(folder, old);
    EXPECT_EQ(ProjectDataVersion(old.string()), "4");
    EXPECT_EQ(ReadBytes(old / "SANVAR.DBF"), "sanvar");
    EXPECT_EQ(RegisterRows(), std::vector<std::string>{"ROAD|.\\DATA\\ROAD"});
    // Both memos are reported in one list, shown once.
    ASSERT_EQ(opened.size(), 1u);
    const std::string text = ReadBytes(old / TransErrorFileName);
    EXPECT_NE(text.find("일위대가의 목록 H1"), std::string::npos) << text;
    EXPECT_NE(text.find("변환 에러"), std::string::npos);
    EXPECT_NE(text.find("집계장의 목록 J1"), std::string::npos) << text;
    EXPECT_NE(text.find("65518바이트로 잘렸습니다."), std::string::npos);
    // The cut memo fills the limit exactly; the added length is that of the field name, equals
    // sign and semicolon Read puts around it.
    EXPECT_EQ(Read(old, TblJCode2, {"F_MEMO"})[0].size(),
              std::string("F_MEMO=;").size() + MaxMemoLength);
    for (const auto& e : fs::directory_iterator(old))
        EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
}

// The list of what the conversion reports cannot be written (a folder stands
// at its name): the conversion stands, the list's file is told, and no
// older list is shown in its place.
TEST_F(Old41Test, AnErrorListThatCannotBeWrittenIsTold) {
    const fs::path old = MakeOld41("ROAD");
    Register("ROAD", ".\\DATA\\ROAD");
    Rows(old, TblHCode2, {{{"F_CODE", "H1"}, {"F_MEMO", std::string(MaxMemoLength + 5, 'x')}}});
    // The folder has an entry inside, so it cannot be removed as an empty one would be to make
    // room for the list.
    fs::create_directories(old / TransErrorFileName / "x");
    fs::path folder = old;
    std::vector<fs::path> opened;
    ASSERT_TRUE(ConvertOldInPlace(folder, opened));
    EXPECT_EQ(ProjectDataVersion(old.string()), "4");
    EXPECT_TRUE(opened.empty());
    ASSERT_FALSE(msgs.texts().empty());
    // The last message must name the list's file, since that is how the user learns that the list
    // was not written.
    EXPECT_NE(msgs.texts().back().find(TransErrorFileName), std::string::npos)
        << msgs.texts().back();
}

} // namespace
