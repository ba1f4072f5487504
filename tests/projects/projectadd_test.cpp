// 확인 of the registration dialog: a table of (mode, fields, what the
// register and the folder hold, answers) against the message, its caption,
// the focus, the files and the register rows.

#include "projects/projectadd.h"

#include <optional>

#include "core/openproject_reg.h"
#include "core/projinifile.h"
#include "core/variant.h"
#include "platform/inifile.h"
#include "projects/projtree.h"
#include "projects_fixture.h"
#include "support/fulldisk.h"

namespace vyntest {
namespace {

using vyn::MsgButton;
using vyn::MsgKind;
using vyn::ProjField;
using Rows = std::vector<std::string>;

class ProjectAddTest : public ProjectsTest {
public:
    // The port is global and the tests put lambdas in it that capture their locals by reference.
    // It is emptied here so that no later test can call into a stack frame that is gone.
    void TearDown() override {
        vyn::SetProjectRunPort({});
        ProjectsTest::TearDown();
    }
    fs::path Data(const std::string& name) { return home.path() / "DATA" / name; }
    // The dialog in `mode` on the register row `selCode`, the code and the
    // folder typed; false when the mode is refused.
    static bool Fill(vyn::TProjectAdd& add, const char* mode, const std::string& selCode,
                     const std::string& code, const std::string& folder) {
        // The order matters: the mode and row are set first, InPutData then fills the fields from
        // them, and the typed code and folder come last so that they replace what was filled in.
        if (!add.SetProjMode(mode, "소분류", selCode)) return false;
        add.InPutData();
        add.fields.code = code;
        add.fields.folder = folder;
        return true;
    }
    TempDir drive; // a folder outside the program folder that drive D: stands for
};

// One row is one press of the confirm button on a fresh dialog. The fields from prepare to answers
// set the scene, those from closes onwards are what is expected.
struct Case {
    const char* what;
    const char* mode;
    std::string selCode; // the register row the dialog opens on
    std::string code, folder;
    // Runs after Reset and before the dialog opens, so a row named in selCode is already
    // registered when SetProjMode looks for it. Null when the empty state will do.
    std::function<void(ProjectAddTest&)> prepare;
    std::vector<MsgButton> answers;
    bool closes;
    std::string message; // first box shown ("" none)
    // Compared only when message is not empty; in rows that expect no box the value given here has
    // no effect.
    MsgKind kind;
    ProjField focus;
    Rows rows; // register afterwards
    // Runs last, while the dialog still exists, for what the common checks do not cover, such as
    // files on disk or the tree. May be null.
    std::function<void(ProjectAddTest&, vyn::TProjectAdd&)> check;
};

TEST_F(ProjectAddTest, Confirm) {
    auto registered = [](ProjectAddTest& t) { t.AddProject("P1"); };
    // The table is built once, before the first Reset, so the paths taken from home and drive in
    // it are right only as long as Reset leaves both folders at the same place.
    const std::vector<Case> cases = {
        {"a new project in a new folder",
         "INSERT",
         "",
         "p9",
         ".\\DATA\\P9",
         nullptr,
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"p9|.\\DATA\\P9"},
         [](ProjectAddTest& t, vyn::TProjectAdd& a) {
             // "ADD" tells that a new register row was made; an import over a registered project
             // gives "NOT" instead. The new code keeps the case typed, while the folder is stored
             // in upper case.
             EXPECT_EQ(a.ProjAddResult, "ADD");
             EXPECT_EQ(vyn::Trim(a.ProjAddNewCode), "p9");
             EXPECT_EQ(a.ChosenDir, ".\\DATA\\P9");
             EXPECT_EQ(vyn::ProjectDataVersion(t.Data("P9").string()), "4");
             EXPECT_TRUE(fs::exists(t.Data("P9") / "PROJINFO.INI"));
         }},
        {"a data root",
         "INSERT",
         "",
         "P9",
         "C:\\WORK\\VYN4DATA\\",
         nullptr,
         {},
         false,
         "[C:\\WORK\\VYN4DATA\\] 디렉토리에는 등록할 수 없습니다.",
         MsgKind::Error,
         ProjField::Folder,
         {},
         nullptr},
        {"the work folder",
         "INSERT",
         "",
         "P9",
         ".\\TEMP",
         nullptr,
         {},
         false,
         "[.\\TEMP] 디렉토리에는 등록할 수 없습니다.",
         MsgKind::Error,
         ProjField::Folder,
         {},
         nullptr},
        {"a native folder below the program folder",
         "INSERT",
         "",
         "P9",
         (home.path() / "DATA" / "p9").string(),
         [](ProjectAddTest& t) { fs::create_directories(t.Data("p9")); },
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"P9|.\\DATA\\P9"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             // The register holds P9 in upper case, but the folder on disk is p9. Finding version
             // 4 under the lower-case name shows that the tables went into the existing folder and
             // not into a second one beside it.
             EXPECT_EQ(vyn::ProjectDataVersion(t.Data("p9").string()), "4");
         }},
        {"a native folder in a mapped drive folder",
         "INSERT",
         "",
         "P9",
         (drive.path() / "Work" / "p9").string(),
         [](ProjectAddTest& t) {
             // With D mapped to the drive folder, a native path below it is stored in its drive
             // form: the mapped part becomes D: and the rest, Work/p9, becomes \WORK\P9. The
             // mapping has to be written before Confirm turns the path into that form.
             vyn::TIniFile(vyn::UserIniPath()).WriteString("DRIVEMAP", "D", t.drive.str());
             fs::create_directories(t.drive.path() / "Work" / "p9");
         },
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"P9|D:\\WORK\\P9"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             EXPECT_EQ(vyn::ProjectDataVersion((t.drive.path() / "Work" / "p9").string()), "4");
         }},
        // Korean folder names, typed and as the folder chooser gives them.
        {"a new project in a new Hangul folder",
         "INSERT",
         "",
         "p9",
         ".\\DATA\\조경공사",
         nullptr,
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"p9|.\\DATA\\조경공사"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             // Upper-casing must leave the Hangul bytes alone: the row holds the name as typed,
             // and the folder is found on disk under the same name.
             EXPECT_EQ(vyn::ProjectDataVersion((t.home.path() / "DATA" / u8"조경공사").string()),
                       "4");
         }},
        {"a chosen Hangul folder in a mapped drive folder",
         "INSERT",
         "",
         "P9",
         vyn::PathText(drive.path() / u8"공사 자료" / u8"조경"),
         [](ProjectAddTest& t) {
             // As with the Latin path in the mapped drive, but the name also holds a space, which
             // has to come through into the register unchanged.
             vyn::TIniFile(vyn::UserIniPath()).WriteString("DRIVEMAP", "D", t.drive.str());
             fs::create_directories(t.drive.path() / u8"공사 자료" / u8"조경");
         },
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"P9|D:\\공사 자료\\조경"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             EXPECT_EQ(
                 vyn::ProjectDataVersion((t.drive.path() / u8"공사 자료" / u8"조경").string()),
                 "4");
         }},
        {"a native path to the work folder",
         "INSERT",
         "",
         "P9",
         (home.path() / "temp").string(),
         nullptr,
         {},
         false,
         "[" + (home.path() / "temp").string() + "] 디렉토리에는 등록할 수 없습니다.",
         MsgKind::Error,
         ProjField::Folder,
         {},
         nullptr},
        {"a folder without a drive",
         "INSERT",
         "",
         "P9",
         "WORK\\P1",
         nullptr,
         {},
         false,
         "디렉토리명이 잘못되었습니다.",
         MsgKind::Error,
         ProjField::Folder,
         {},
         nullptr},
        {"no code",
         "INSERT",
         "",
         " ",
         ".\\DATA\\P9",
         nullptr,
         {},
         false,
         "프로젝트 코드및 경로를 입력해야 합니다.",
         MsgKind::Warning,
         ProjField::Code,
         {},
         nullptr},
        {"a code naming no file",
         "INSERT",
         "",
         "A/B",
         ".\\DATA\\P9",
         nullptr,
         {},
         false,
         vyn::ProjectCodeFault("A/B"),
         MsgKind::Warning,
         ProjField::Code,
         {},
         nullptr},
        {"a lower-case duplicate",
         "INSERT",
         "",
         "p1",
         ".\\DATA\\P9",
         registered,
         {},
         false,
         "동일한 프로젝트 코드가 존재합니다.",
         MsgKind::Warning,
         ProjField::Code,
         {"P1|.\\DATA\\P1"},
         nullptr},
        {"a registered folder",
         "INSERT",
         "",
         "P9",
         ".\\data\\p1",
         registered,
         {},
         false,
         "이미 등록이 되어있는 경로 입니다.",
         MsgKind::Warning,
         ProjField::Folder,
         {"P1|.\\DATA\\P1"},
         nullptr},
        {"an empty existing folder gets tables without a question",
         "INSERT",
         "",
         "P9",
         ".\\DATA\\P9",
         [](ProjectAddTest& t) { fs::create_directories(t.Data("P9")); },
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"P9|.\\DATA\\P9"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             EXPECT_EQ(vyn::ProjectDataVersion(t.Data("P9").string()), "4");
         }},
        {"an unregistered 4.x project keeps its PROJINFO.INI",
         "INSERT",
         "",
         "P9",
         ".\\DATA\\OLD",
         [](ProjectAddTest& t) {
             // The project's description stands only in its PROJINFO.INI, and nothing is typed for
             // it in the dialog. It can reach the register only if the file is read before
             // anything writes over it.
             t.MakeProjectFolder("OLD");
             vyn::TIniFile ini(t.Data("OLD") / "PROJINFO.INI");
             ini.WriteString("PROJINFO", "X_DES", "옛 공사");
         },
         {MsgButton::Yes},
         true,
         "미등록 프로젝트가 존재합니다. 등록하시겠습니까?",
         MsgKind::Question,
         ProjField::None,
         {"P9|.\\DATA\\OLD"},
         [](ProjectAddTest&, vyn::TProjectAdd&) {
             // After Reset the new project is the only row, so the top of the table is the row
             // just added. X_DES of the file has become F_DES of the register.
             vyn::SysProjTable.GoTop();
             EXPECT_EQ(vyn::Trim(vyn::SysProjTable.Data().GetString("F_DES")), "옛 공사");
         }},
        {"an unregistered project, answered No",
         "INSERT",
         "",
         "P9",
         ".\\DATA\\OLD",
         [](ProjectAddTest& t) { t.MakeProjectFolder("OLD"); },
         {MsgButton::No},
         false,
         "미등록 프로젝트가 존재합니다. 등록하시겠습니까?",
         MsgKind::Question,
         ProjField::None,
         {},
         nullptr},
        {"a 3.x folder without its conversion",
         "INSERT",
         "",
         "P9",
         ".\\DATA\\V3",
         [](ProjectAddTest& t) {
             // Each file holds a single byte, so the folder can be taken for a 3.x project only by
             // the names in it, not by what the tables contain.
             fs::create_directories(t.Data("V3"));
             for (const char* f : {"File1.DBF", "File2.DBF", "MCode.DBF", "LCode.DBF", "ECode.DBF",
                                   "FILE1.FPT", "FILE2.FPT"})
                 WriteBytes(t.Data("V3") / f, "x");
         },
         {},
         false,
         "구버전 프로젝트 변환: 준비 중인 기능입니다.",
         MsgKind::Information,
         ProjField::None,
         {},
         nullptr},
        {"COPY without its run writes nothing",
         "COPY",
         "P1",
         "P2",
         ".\\DATA\\P2",
         registered,
         {},
         false,
         "프로젝트복사: 준비 중인 기능입니다.",
         MsgKind::Information,
         ProjField::None,
         {"P1|.\\DATA\\P1"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) { EXPECT_FALSE(fs::exists(t.Data("P2"))); }},
        {"MODIFY of the case alone makes no scan",
         "MODIFY",
         "P1",
         "p1",
         ".\\DATA\\P1",
         registered,
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"p1|.\\DATA\\P1"},
         nullptr},
        {"MODIFY to another project's code",
         "MODIFY",
         "P1",
         "P2",
         ".\\DATA\\P1",
         [](ProjectAddTest& t) {
             // Two rows are needed: the new code must clash with a row other than the one being
             // changed. Changing P1 to p1 is no clash, as that finds only the project's own row.
             t.AddProject("P1");
             t.AddProject("P2");
         },
         {},
         false,
         "동일한 프로젝트 코드가 존재합니다.",
         MsgKind::Warning,
         ProjField::Code,
         {"P1|.\\DATA\\P1", "P2|.\\DATA\\P2"},
         nullptr},
        {"MODIFY of the code renames the tree node",
         "MODIFY",
         "P1",
         "NEW",
         ".\\DATA\\P1",
         [](ProjectAddTest& t) {
             // The tree refers to a project by its code, so a new code in the register alone would
             // leave a node that points to no project.
             t.AddProject("P1");
             t.AddTreeRow("소분류", 10, "P1");
         },
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"NEW|.\\DATA\\P1"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             // Only the code part of the node changes; its class and its number 10 stay as they
             // were.
             const Rows tree = t.TreeRows();
             EXPECT_NE(std::find(tree.begin(), tree.end(), "소분류|10|NEW"), tree.end());
         }},
        {"MODIFY to a new folder points the row at it",
         "MODIFY",
         "P1",
         "P1",
         ".\\DATA\\MOVED",
         registered,
         {},
         true,
         "",
         MsgKind::Information,
         ProjField::None,
         {"P1|.\\DATA\\MOVED"},
         [](ProjectAddTest& t, vyn::TProjectAdd&) {
             // The new folder did not exist before, so Confirm has to create it as well as change
             // F_LOC.
             EXPECT_TRUE(fs::is_directory(t.Data("MOVED")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the register and the files back to the starting state, so that a project left by
        // one row cannot count as a duplicate in the next.
        Reset();
        if (c.prepare) c.prepare(*this);
        // A new script for each row: its list of boxes starts empty, and answers left unused by an
        // earlier row are not carried over.
        vyn::ScriptedMessages script;
        for (MsgButton b : c.answers)
            script.QueueAnswer(b);
        vyn::TProjectAdd add;
        ASSERT_TRUE(add.SetProjMode(c.mode, "소분류", c.selCode));
        add.InPutData();
        add.fields.code = c.code;
        add.fields.folder = c.folder;
        // The return value and ProjAddDone must agree, as either may be used to tell that the
        // registration went through.
        EXPECT_EQ(add.Confirm(), c.closes);
        EXPECT_EQ(add.ProjAddDone, c.closes);
        if (c.message.empty()) {
            // The text after << is evaluated only when the check fails, that is when at least one
            // box was shown, so front() is never called on an empty list.
            EXPECT_TRUE(script.shown().empty()) << script.texts().front();
        } else {
            // An ASSERT, because front() below needs an element. It ends the whole test, so the
            // rows after a failing one are not run.
            ASSERT_FALSE(script.shown().empty());
            EXPECT_EQ(script.shown().front().text, c.message);
            EXPECT_EQ(script.shown().front().kind, c.kind);
        }
        EXPECT_EQ(add.focus, c.focus);
        // Checked for refusals too: a refused Confirm must leave the rows as prepare made them.
        EXPECT_EQ(RegisterRows(), c.rows);
        if (c.check) c.check(*this, add);
    }
}

TEST_F(ProjectAddTest, StoredForms) {
    vyn::TProjectAdd add;
    // The mode is given in lower case here and must be accepted just like "INSERT".
    ASSERT_TRUE(add.SetProjMode("insert", "소분류", ""));
    add.InPutData();
    EXPECT_EQ(add.fields.folder, ".\\DATA\\PROJ1"); // below DATADIR
    // Ten characters is the longest code allowed; the ProjectCode test refuses one of eleven.
    add.fields.code = "ABCDEFGHIJ";
    add.fields.folder = ".\\data\\q1\\";
    // The combo index counts from 0 and the stored class from 1, so the first entry is written as
    // 1.
    add.fields.classIndex = 0;
    add.fields.acostMa = 0; // a column combo left without a choice
    add.fields.memo = "첫 줄\r\n둘째 줄";
    ASSERT_TRUE(add.Confirm());
    vyn::xbase::Table& t = vyn::SysProjTable.Data();
    vyn::SysProjTable.GoTop();
    EXPECT_EQ(vyn::Trim(t.GetString("F_LOC")), ".\\DATA\\Q1");
    EXPECT_EQ(t.GetInteger("F_Class"), 1);
    EXPECT_EQ(t.GetInteger("F_ACOSTMA"), 1);
    // These fields are not touched above, so 2, 1 and "Y" are the values InPutData gives a new
    // project.
    EXPECT_EQ(t.GetInteger("F_PRCDEC"), 2);
    EXPECT_EQ(t.GetInteger("F_CSTDEC"), 1);
    EXPECT_EQ(vyn::Trim(t.GetString("F_TOTADJ")), "Y");
    std::string memo;
    ASSERT_EQ(t.ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    // The line break has to come back as the same two characters, \r\n, and not as a single one.
    EXPECT_EQ(memo, "첫 줄\r\n둘째 줄");
    // The code is handed on padded with blanks to 12 characters, here 10 and 2, which is why other
    // tests trim it before comparing.
    EXPECT_EQ(add.ProjAddNewCode, "ABCDEFGHIJ  ");
}

TEST_F(ProjectAddTest, NewProjectsAreOfferedAFolderOfTheirOwn) {
    // Projects registered one after the other with the folder as offered.
    for (const char* code : {"A1", "A2"}) {
        // A new dialog for each code, since the offer is worked out in InPutData: once A1 has
        // taken PROJ1, A2 is offered PROJ2.
        vyn::TProjectAdd add;
        add.SetProjMode("INSERT", "소분류", "");
        add.InPutData();
        add.fields.code = code;
        ASSERT_TRUE(add.Confirm()) << code;
    }
    EXPECT_EQ(RegisterRows(), (Rows{"A1|.\\DATA\\PROJ1", "A2|.\\DATA\\PROJ2"}));
    // A folder that exists is passed over; a copy still reads its source.
    fs::create_directories(Data("PROJ3"));
    struct Case {
        const char* mode;
        std::string selCode;
        std::string origDir;
    };
    // PROJ1 and PROJ2 are registered and PROJ3 is on disk, so both modes are offered PROJ4.
    // ProjAddOrigDir still gives the folder of the selected row, which a copy needs as its source.
    const Case cases[] = {{"INSERT", "A1", ".\\DATA\\PROJ1"}, {"COPY", "A2", ".\\DATA\\PROJ2"}};
    for (const Case& c : cases) {
        vyn::TProjectAdd add;
        add.SetProjMode(c.mode, "소분류", c.selCode);
        add.InPutData();
        EXPECT_EQ(add.fields.folder, ".\\DATA\\PROJ4") << c.mode;
        EXPECT_EQ(add.ProjAddOrigDir, c.origDir) << c.mode;
    }
    // The folder offered follows the code typed, until the user picks one.
    vyn::TProjectAdd typed;
    typed.SetProjMode("INSERT", "소분류", "");
    typed.InPutData();
    // Stands for the folder field on screen. FolderForCode compares it with its own last offer to
    // see whether the user has changed it.
    std::string shown = typed.fields.folder;
    struct Step {
        const char* code;
        const char* shown; // the folder field before the code is typed ("" as offered)
        std::optional<std::string> offered;
    };
    // The steps build on each other and cannot be reordered: the fourth puts in a folder of the
    // user's own, and the fifth relies on it still being there.
    const Step steps[] = {
        {"p7", "", ".\\DATA\\P7"},
        {"proj3", "", ".\\DATA\\PROJ4"}, // that folder exists
        {"A/B", "", ".\\DATA\\PROJ4"},   // no folder name
        {"p8", ".\\DATA\\MINE", std::nullopt},
        {"p9", "", std::nullopt}, // the user's folder stays chosen
    };
    for (const Step& s : steps) {
        // An empty string keeps the field as the step before left it. So p9 is tried against
        // .\DATA\MINE and gets no offer.
        if (*s.shown) shown = s.shown;
        const auto offered = typed.FolderForCode(s.code, shown);
        EXPECT_EQ(offered, s.offered) << s.code;
        // An offer is put into the field as the dialog would do it; without this the next call
        // would see a text differing from the last offer and take it for the user's choice.
        if (offered) shown = *offered;
    }
    // An import over a registered project keeps that project's folder.
    vyn::TProjectAdd import;
    import.SetImportMode(vyn::ProjAddMode::Sgs, "소분류", (home.path() / "SRC").string(), "A1");
    import.InPutData();
    EXPECT_EQ(import.fields.folder, ".\\DATA\\PROJ1");
}

TEST_F(ProjectAddTest, PriceDatabaseSettingsStartEmptyForEachNewProject) {
    {
        // The block ends the first dialog before the second opens, so settings found in the second
        // could only come from state kept outside the dialog.
        vyn::TProjectAdd first;
        first.SetProjMode("INSERT", "소분류", "");
        first.InPutData();
        first.fields.db.MaDbName = "200212";
        first.fields.db.MaDbMode = 1;
        first.fields.db.LaDb1 = "일반공사";
        first.fields.code = "P1";
        first.fields.folder = ".\\DATA\\P1";
        ASSERT_TRUE(first.Confirm());
    }
    vyn::TProjectAdd second;
    second.SetProjMode("INSERT", "소분류", "");
    second.InPutData();
    EXPECT_EQ(vyn::MaterialDbDisplay(second.fields.db), "");
    EXPECT_EQ(vyn::LabourDbDisplay(second.fields.db), "");
    vyn::TProjectAdd again; // the registered project keeps its own
    again.SetProjMode("MODIFY", "소분류", "P1");
    again.InPutData();
    // The display joins the database name and the text of the mode with a comma: mode 1 reads
    // 물가지대비. The values come back from what was saved for P1, after an empty dialog was opened in
    // between.
    EXPECT_EQ(vyn::MaterialDbDisplay(again.fields.db), "200212,물가지대비");
}

TEST_F(ProjectAddTest, ExtractFailureLeavesNoFolderAndNoRow) {
    vyn::TProjectRunPort port;
    int runs = 0;
    // The folder must already be there when the run starts, as the run is only given a place to
    // unpack into. Returning false stands for an archive that cannot be unpacked.
    port.extract = [&](const std::string&, const fs::path& folder) {
        ++runs;
        EXPECT_TRUE(fs::is_directory(folder));
        return false;
    };
    vyn::SetProjectRunPort(port);
    vyn::TProjectAdd add;
    add.SetExtractMode("소분류", (home.path() / "IN" / "BRIDGE.ZIP").string(), "");
    add.InPutData();
    // Without a selected project the code is taken from the archive's name less its extension, and
    // the folder from the code.
    EXPECT_EQ(add.fields.code, "BRIDGE");
    EXPECT_EQ(add.fields.folder, ".\\DATA\\BRIDGE");
    // Unpacked under a new code: the folder offered follows the code, as a
    // new project's does; one the user typed stays.
    EXPECT_EQ(add.FolderForCode("BR2", add.fields.folder), ".\\DATA\\BR2");
    // The field holds the offer of the call before, .\DATA\BR2, so it still counts as untouched
    // and follows the code to BR3.
    EXPECT_EQ(add.FolderForCode("BR3", ".\\DATA\\BR2"), ".\\DATA\\BR3");
    EXPECT_EQ(add.FolderForCode("BR4", ".\\DATA\\MINE"), std::nullopt);
    // Two levels are missing here, NEW and BRIDGE, so the clean-up has to remove the parent it
    // created as well as the project folder.
    add.fields.folder = ".\\DATA\\NEW\\BRIDGE";
    EXPECT_FALSE(add.Confirm());
    // One run shows that Confirm got as far as unpacking; a refusal of the fields before it would
    // also return false and leave no folder.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(fs::exists(Data("NEW")));
    EXPECT_TRUE(RegisterRows().empty());
}

// A registration whose memo the disk cannot take says so and leaves no
// row: neither the project without its memo nor a blank one.
TEST_F(ProjectAddTest, AMemoTheDiskCannotTakeLeavesNoRow) {
    vyn::ScriptedMessages script;
    vyn::TProjectAdd add;
    ASSERT_TRUE(Fill(add, "INSERT", "", "p9", ".\\DATA\\P9"));
    // The memo text is kept in SYSPROJ.FPT, apart from the row in the DBF. The row can therefore
    // be written while its memo fails, which is the case that has to be undone.
    add.fields.memo = std::string(200, 'M');
    bool closed = true;
    {
        // The block limits the full disk to Confirm, so the register can be read normally in the
        // checks after it.
        vyntest::FullDiskFor full("/SYSPROJ.FPT");
        closed = add.Confirm();
    }
    EXPECT_FALSE(closed);
    ASSERT_FALSE(script.shown().empty());
    // The file that failed and the reason are named.
    const std::string& told = script.shown().back().text;
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the message; the details follow after the \r.
    EXPECT_EQ(told.rfind("프로젝트 정보를 저장할 수 없습니다.\r", 0), 0u) << told;
    EXPECT_NE(told.find("SYSPROJ.FPT"), std::string::npos) << told;
    EXPECT_TRUE(RegisterRows().empty());
    vyn::TVynTable& reg = vyn::SysProjTable;
    // A row taken back may still lie in the table, but it must carry the deleted mark. The loop
    // therefore looks at the records themselves, besides the list from RegisterRows.
    for (reg.GoTop(); !reg.Eof(); reg.Skip())
        EXPECT_TRUE(reg.Data().Deleted()) << "a row left: " << reg.Data().GetString("F_CODE");
}

// An unpacked project's register row takes its count of analyses from its
// own tables, as the run's last register write: refused, it is told with
// the file and the add is not done.
TEST_F(ProjectAddTest, ARefusedAnalysisCountOfAnUnpackedProjectIsTold) {
    vyn::TProjectRunPort port;
    // Plays a good archive: a full set of tables, a single row in HCODE2 so that the count to be
    // registered is 1, and a PROJINFO.INI.
    port.extract = [](const std::string&, const fs::path& folder) {
        EXPECT_TRUE(vyn::CreateProjectTables(folder.string(), vyn::FoxDriver));
        vyn::xbase::Table h;
        EXPECT_TRUE(vyn::xbase::Done(h.Open((folder / "HCODE2.DBF").string())));
        EXPECT_TRUE(vyn::xbase::Done(h.Append()));
        EXPECT_EQ(h.PutString("F_CODE", "H01"), vyn::xbase::Status::Ok);
        EXPECT_TRUE(vyn::xbase::Done(h.Commit()));
        WriteBytes(folder / "PROJINFO.INI", "[PROJINFO]\r\nX_DES=Bridge\r\n");
        return true;
    };
    vyn::SetProjectRunPort(port);
    // Each call uses a code and a folder of its own, so the second run meets no duplicate and
    // takes the same path as the first.
    const auto extract = [&](const std::string& code) {
        vyn::TProjectAdd add;
        add.SetExtractMode("소분류", (home.path() / "IN" / "BRIDGE.ZIP").string(), "");
        add.InPutData();
        add.fields.code = code;
        add.fields.folder = ".\\DATA\\" + code;
        return add.Confirm() && add.ProjAddDone;
    };
    // The number of register writes is measured rather than fixed: a first run that succeeds
    // counts them, and the second is refused at the last one. A change in the number of writes
    // then needs no change here.
    int writes = 0;
    {
        vyntest::FailedWriteFor count("SYSPROJ.DBF", 0);
        ASSERT_TRUE(extract("B1"));
        writes = count.Steps();
    }
    // Codes are stored padded, so the search key has to be padded to CodeWidth too.
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("B1"), vyn::CodeWidth)));
    EXPECT_EQ(vyn::RegInt("F_NOREC"), 1);

    vyn::ScriptedMessages script;
    {
        vyntest::FailedWriteFor refuse("SYSPROJ.DBF", writes);
        EXPECT_FALSE(extract("B2"));
        // Makes sure that the chosen write was really reached and refused, and that Confirm did
        // not fail for another reason.
        EXPECT_TRUE(refuse.Refused());
    }
    ASSERT_FALSE(script.shown().empty());
    const std::string& told = script.shown().back().text;
    EXPECT_EQ(told.rfind("프로젝트 정보를 저장할 수 없습니다.\r", 0), 0u) << told;
    EXPECT_NE(told.find("SYSPROJ.DBF"), std::string::npos) << told;
}

// The folder's copy of the register row (PROJINFO.INI) that cannot be
// written is told with its file: the change is not taken as done.
TEST_F(ProjectAddTest, AFolderCopyOfTheRowThatCannotBeWrittenIsTold) {
    AddProject("P1");
    // A file cannot be written where a folder has the name, and the entry inside keeps that folder
    // from being removed as an empty one.
    fs::create_directories(Data("P1") / "PROJINFO.INI" / "x"); // a folder at its name
    vyn::ScriptedMessages script;
    vyn::TProjectAdd add;
    // Code and folder stay as registered, so neither the duplicate check nor a folder question
    // comes up before PROJINFO.INI is written.
    ASSERT_TRUE(Fill(add, "MODIFY", "P1", "P1", ".\\DATA\\P1"));
    EXPECT_FALSE(add.Confirm());
    EXPECT_FALSE(add.ProjAddDone);
    ASSERT_FALSE(script.shown().empty());
    const std::string& told = script.shown().back().text;
    EXPECT_EQ(told.rfind("프로젝트 정보를 저장할 수 없습니다.\r", 0), 0u) << told;
    EXPECT_NE(told.find("PROJINFO.INI"), std::string::npos) << told;
}

TEST_F(ProjectAddTest, ImportIntoAFolderWithFilesAsksBeforeEmptyingIt) {
    vyn::TProjectRunPort port;
    port.import = [](vyn::ProjAddMode, const std::string&, const std::string&, const fs::path&) {
        return true;
    };
    vyn::SetProjectRunPort(port);
    fs::create_directories(Data("MISC"));
    WriteBytes(Data("MISC") / "a.txt", "a");
    WriteBytes(Data("MISC") / "b.txt", "b");
    // No has to come first: it leaves both files in place for the second round, whereas after Yes
    // there would be nothing left to ask about.
    for (MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        SCOPED_TRACE(answer == MsgButton::Yes ? "Yes" : "No");
        vyn::ScriptedMessages script;
        script.QueueAnswer(answer);
        vyn::TProjectAdd add;
        add.SetImportMode(vyn::ProjAddMode::Sgs, "소분류", (home.path() / "SRC").string(), "");
        add.InPutData();
        add.fields.code = "S1";
        add.fields.folder = ".\\DATA\\MISC";
        EXPECT_EQ(add.Confirm(), answer == MsgButton::Yes);
        ASSERT_EQ(script.shown().size(), 1u);
        // The question names the number of files in the folder, here a.txt and b.txt, so the user
        // can see how much would be lost.
        EXPECT_NE(script.shown()[0].text.find("2개"), std::string::npos);
        EXPECT_EQ(fs::exists(Data("MISC") / "a.txt"), answer == MsgButton::No);
    }
    // One row from two rounds: the one answered No registered nothing.
    EXPECT_EQ(RegisterRows(), (Rows{"S1|.\\DATA\\MISC"}));
}

TEST_F(ProjectAddTest, ImportOverTheSameProjectEmptiesItsFolderFirst) {
    AddProject("P1");
    WriteBytes(Data("P1") / "old.txt", "x");
    bool oldGone = false;
    vyn::TProjectRunPort port;
    // Looked at from inside the import, because a check after Confirm could not tell whether the
    // folder was emptied before the import or after it.
    port.import = [&](vyn::ProjAddMode, const std::string&, const std::string&, const fs::path& f) {
        oldGone = !fs::exists(f / "old.txt");
        return true;
    };
    vyn::SetProjectRunPort(port);
    vyn::ScriptedMessages script;
    script.QueueAnswer(MsgButton::Yes);
    vyn::TProjectAdd add;
    add.SetImportMode(vyn::ProjAddMode::Doro, "소분류", (home.path() / "SRC").string(), "P1");
    add.InPutData();
    // Only the case differs from P1, so this is the same project: the overwrite question comes
    // instead of the duplicate refusal. The folder is left as InPutData filled it in, P1's own.
    add.fields.code = "p1";
    ASSERT_TRUE(add.Confirm());
    // Exactly one box: having agreed to overwrite, the user is not asked a second time about the
    // files in the folder.
    EXPECT_EQ(script.texts(),
              (std::vector<std::string>{"등록된 프로젝트가 존재합니다. 덮어씌우겠습니까?"}));
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(add.ProjAddResult, "NOT");
    EXPECT_EQ(add.ProjAddSelCode, "p1");
    // The row is reused rather than added to, and takes the code in the case just typed.
    EXPECT_EQ(RegisterRows(), (Rows{"p1|.\\DATA\\P1"}));
}

TEST(ProjectCode, Faults) {
    // Besides the characters a file name cannot hold, a leading dot, a control character and an
    // eleventh character are faults. A dot further in, as in "A.B", is allowed.
    for (const char* bad :
         {"A\\B", "A:B", "A*", "A?", "A\"", "A<", "A>", "A|", ".A", "A\tB", "ABCDEFGHIJK"})
        EXPECT_FALSE(vyn::ProjectCodeFault(bad).empty()) << bad;
    for (const char* good : {"P1", "A.B", "공사1", "A-B_1"})
        EXPECT_TRUE(vyn::ProjectCodeFault(good).empty()) << good;
}

} // namespace
} // namespace vyntest
