/*
 * Checks project import and export, from the fixed-column text up to the Add dialog. The first
 * tests feed built strings to ParseStandardText and compare the values, with no folder or register
 * involved. The ImportTest cases mostly confirm a TProjectAdd, whose run goes through the global
 * run port to RunImport and on to the converter given to SetConverters. Outcomes are then read
 * from the dialog's result, the register rows, the project folder and the messages shown. Port and
 * converter are shared state, so the fixture installs the port before a test and takes both back
 * after it.
 */
#include <gtest/gtest.h>

#include "platform/archive.h"
#include "platform/cp949.h"
#include "projects/converters.h"
#include "projects/importrun.h"
#include "projects/stdtext.h"
#include "projects_fixture.h"

using namespace vyn;
using namespace vyntest;

namespace {

// Fields are found by column, so widths must be exact: Pad("P001", 10) followed by Pad("Road
// works", 50) makes the company start at column 61.
std::string Pad(const std::string& s, size_t n) {
    return PadBytes(s, n);
}
// A sub-record line: three blanks, the key in columns 4-9, data from 11.
std::string Sub(const std::string& key, const std::string& data) {
    return "   " + Pad(key, 6) + " " + data;
}
// Ends each line with CR LF, the last one too. A line's index in the list plus one is therefore
// the line number the parser reports in an error.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// One [MADB] record of 97 bytes: a 10-byte name, five 12-byte names, seven two-digit numbers, five
// two-digit numbers, one two-digit number and one digit. The empty names keep their 12 blanks;
// without them BOOK5 would be read as the third name and the digits would shift.
const std::string kMadb = Pad("MDB2024", 10) + Pad("BOOK1", 12) + Pad("BOOK2", 12) + Pad("", 12) +
                          Pad("", 12) + Pad("BOOK5", 12) + "01020304050607" + "1112131415" + "03" +
                          "2";

// One text holds the awkward cases together: comment lines, a blank line inside the memo, a
// repeated key and a following section. [OTHER] must end the reading, or its "X" line could
// replace the project's code and name.
TEST(StandardTextTest, ReadsTheProjectSection) {
    const std::string text = Join({
        "[PROJECT]",
        "; a comment",
        Pad("P001", 10) + Pad("Road works", 50) + "  ACME Corp  ",
        Sub("[S/W]", "  phase 2 "),
        Sub("[DATE]", "2024.03.01"),
        Sub("[DEC]", "21332N11"), // column 18 "1": columns 17, 18 not read
        Sub("[MADB]", kMadb),
        Sub("[LADB]", Pad("LDB", 10) + " 2024-1 "),
        Sub("[EQDB]", "EQ"),
        Sub("[TEXT]", "first line  "),
        "          second",
        "; skipped",
        "          third",
        "",
        "          fourth  ",
        Sub("[DEC]", "11100Y3Y2"),
        "[OTHER]",
        Pad("X", 10) + "ignored",
    });
    const StandardTextParse p = ParseStandardText(text);
    ASSERT_TRUE(p.ok) << p.error;
    const StandardTextValues& v = p.values;
    EXPECT_EQ(v.code, "P001");
    // The [S/W] data is trimmed and appended to the name behind a backslash, the mark by which a
    // description is later split from its second part.
    EXPECT_EQ(v.des, "Road works\\phase 2");
    EXPECT_EQ(v.company, "ACME Corp");
    EXPECT_EQ(v.date, "20240301");
    // Continuation lines are trimmed and joined with CR LF; the comment and the blank line between
    // them neither end the memo nor leave an empty line in it.
    EXPECT_EQ(v.memo, "first line\r\nsecond\r\nthird\r\nfourth");
    // The later [DEC] line wins.
    EXPECT_EQ((std::vector<int>{v.acostLa, v.acostMa, v.acostEq, v.prcDec, v.cstDec, v.mokDec}),
              (std::vector<int>{1, 1, 1, 0, 0, 3}));
    // Traced from "11100Y3Y2": the five digits are labour, material and equipment columns, then
    // the two decimals; "Y" is totAdj, "3" is mokDec, "Y" is status and "2" is classNo.
    EXPECT_EQ(v.totAdj, "Y");
    EXPECT_EQ(v.status, "Y");
    EXPECT_EQ(v.classNo, 2);
    EXPECT_EQ(v.db.MaDbName, "MDB2024");
    EXPECT_EQ(v.db.MaNames, (std::array<std::string, 5>{"BOOK1", "BOOK2", "", "", "BOOK5"}));
    // The 14 digits "01020304050607" are cut in pairs, giving 1 to 7; the next ten are cut the
    // same way, giving 11 to 15.
    EXPECT_EQ(v.db.MaSeq, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(v.db.MaCal1, (std::array<int, 5>{11, 12, 13, 14, 15}));
    EXPECT_EQ(v.db.MaCal2, 3);
    EXPECT_EQ(v.db.MaDbMode, 2);
    EXPECT_EQ(v.db.LaDb1, "LDB");
    EXPECT_EQ(v.db.LaDb2, "2024-1");

    ProjectFields f;
    ApplyStandardText(v, f);
    // classNo counts from 1 and classIndex from 0, so class 2 becomes index 1.
    EXPECT_EQ(f.classIndex, 1);
    EXPECT_EQ(f.des, v.des);
    EXPECT_EQ(f.memo, v.memo);
}

// Covers lines that stop early and lines with bad digits. Missing columns fall back to defaults,
// while a letter or blank among the leading digits refuses the whole text. In "213 2N" the blank
// stands in the fourth digit's place and is not taken as a missing value.
TEST(StandardTextTest, DecLinesAndRefusals) {
    struct Case {
        std::string dec;
        bool ok;
        std::vector<int> numbers; // la, ma, eq, prc, cst, mok, class
        std::string totAdj, status;
    };
    const Case cases[] = {
        {"21332Y", true, {2, 1, 3, 3, 2, 0, 2}, "Y", "Y"},    // 16 columns: defaults after
        {"21332N0N1", true, {2, 1, 3, 3, 2, 0, 1}, "N", "N"}, // class 1
        {"21332N2 0", true, {2, 1, 3, 3, 2, 2, 2}, "N", "Y"}, // blank switch, class 0 is 2
        {"21", true, {2, 1, 1, 2, 1, 0, 2}, "N", "Y"},        // short: defaults
        {"2X332N", false, {}, "", ""},                        // a letter for a digit
        {"213 2N", false, {}, "", ""},                        // a blank for a digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dec);
        const StandardTextParse p =
            ParseStandardText(Join({"[PROJECT]", Pad("P", 10) + "des", Sub("[DEC]", c.dec)}));
        EXPECT_EQ(p.ok, c.ok);
        if (!c.ok) {
            // The message must point to the line: [DEC] follows the section line and the project
            // line, so it is the third, counting from 1.
            EXPECT_NE(p.error.find("3번째 줄의 [DEC]"), std::string::npos) << p.error;
            continue;
        }
        const StandardTextValues& v = p.values;
        EXPECT_EQ((std::vector<int>{v.acostLa, v.acostMa, v.acostEq, v.prcDec, v.cstDec, v.mokDec,
                                    v.classNo}),
                  c.numbers);
        EXPECT_EQ(v.totAdj, c.totAdj);
        EXPECT_EQ(v.status, c.status);
    }
    // The keyword counts only with its brackets and at the very start of a line; a leading blank
    // or a semicolon makes it unknown.
    for (const char* bad : {"", "PROJECT\r\n", "; [PROJECT]\r\n", " [PROJECT]"}) {
        const StandardTextParse p = ParseStandardText(bad);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, "표준형식에 위배됩니다.( [PROJECT] keyword Not Found!)");
    }
    // Each entry is closed by a slash, the last one too, and an empty entry becomes one blank so
    // that its place in the list is kept.
    EXPECT_EQ(BoqListText({"01", "03"}), "01/03/");
    EXPECT_EQ(BoqListText({"", "02"}), " /02/");
}

// Converters of a test: each entry records its arguments and answers as set.
struct FakeConverters : TConverters {
    bool answer = true;
    std::exception_ptr raise; // raised by every entry when set
    std::vector<std::string> calls;
    // The call is recorded before anything is raised, so a test can see that an entry was reached
    // even when it failed.
    ConverterAnswer Reply(const std::string& call) {
        calls.push_back(call);
        if (raise) std::rethrow_exception(raise);
        return {answer, answer ? "" : "refused"};
    }
    ConverterAnswer SGS2Vyn(const Sgs2VynArgs& a) override {
        // Material comes before labour here: columns of 2 for material, 1 for labour and 3 for
        // equipment are recorded as "213".
        return Reply("SGS " + a.code + "|" + a.category + "|" + std::to_string(a.fixed) + "|" +
                     std::to_string(a.acostMa) + std::to_string(a.acostLa) +
                     std::to_string(a.acostEq));
    }
    ConverterAnswer ST2VYN(const St2VynArgs& a) override {
        return Reply("ST " + a.boqList + "|" + a.loc);
    }
    ConverterAnswer VYN2JODTXT(Vyn2JodTxtArgs& a) override {
        // Set before Reply, so the chosen folder has already reached the caller's arguments when
        // Reply raises.
        a.chosenDir = "OUT";
        return Reply("JODTXT " + a.projCode + "|" + a.projDes);
    }
};

// Routes the dialog's import to the real RunImport, with only the BOQ choice replaced by a canned
// answer. Tests vary the outcome through boq and through the converter they set.
class ImportTest : public ProjectsTest {
public:
    void SetUp() override {
        ProjectsTest::SetUp();
        TProjectRunPort port;
        port.import = [this](ProjAddMode mode, const std::string& source, const std::string& code,
                             const fs::path& folder) {
            ImportHooks h;
            // Reads boq when the choice is asked for, not when the port is set, so a test can
            // change it between two runs.
            h.chooseBoq = [this](const fs::path&) { return boq; };
            return RunImport(mode, source, code, folder, h);
        };
        // The former port is kept because the new one captures this fixture and must not outlive
        // it.
        old = SetProjectRunPort(port);
        fs::create_directories(home.path() / "SRC");
    }
    // The converter pointer refers to an object local to a test body, and the port to this
    // fixture; both are withdrawn before the base fixture is taken down.
    void TearDown() override {
        SetProjectRunPort(old);
        SetConverters(nullptr);
        ProjectsTest::TearDown();
    }
    // The dialog in the mode, confirmed with a new code and folder.
    TProjectAdd Confirmed(ProjAddMode mode, bool& closed) {
        // The fields are filled after InPutData, as a user would type them into the open dialog.
        // Labour stays at its default, so material 2 and equipment 3 are told apart from it in the
        // recorded call.
        TProjectAdd add;
        add.SetImportMode(mode, "", (home.path() / "SRC").string(), "");
        add.InPutData();
        add.fields.code = "NEW1";
        add.fields.folder = ".\\DATA\\NEW1";
        add.fields.acostMa = 2;
        add.fields.acostEq = 3;
        closed = add.Confirm();
        return add;
    }
    // An empty optional stands for a cancelled choice; a list is passed on in its own order.
    std::optional<std::vector<std::string>> boq = std::vector<std::string>{"01", "03"};
    TProjectRunPort old;
};

// No converter is set, so each mode must name its missing entry, close the dialog and leave
// neither a register row nor a folder.
TEST_F(ImportTest, EveryEntryWithoutAModuleFailsAndLeavesNothing) {
    const std::pair<ProjAddMode, const char*> modes[] = {{ProjAddMode::Estmate, "ST2VYN"},
                                                         {ProjAddMode::Sgs, "SGS2Vyn"},
                                                         {ProjAddMode::Doro, "DO2VYN"},
                                                         {ProjAddMode::Jodal, "JOD2VYN"},
                                                         {ProjAddMode::Text, "TEXT2VYN"}};
    for (const auto& [mode, entry] : modes) {
        SCOPED_TRACE(entry);
        ScriptedMessages script;
        bool closed = false;
        const TProjectAdd add = Confirmed(mode, closed);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(add.ProjAddDone);
        EXPECT_TRUE(RegisterRows().empty());
        EXPECT_FALSE(fs::exists(home.path() / "DATA" / "NEW1"));
        ASSERT_FALSE(script.texts().empty());
        EXPECT_EQ(script.texts()[0], std::string(entry) + ": 변환 모듈이 설치되어 있지 않습니다.");
        // The Text and Estmate modes show only the converter's own message; the other three add a
        // line saying that the conversion was cancelled.
        const bool cancelledMessage = mode != ProjAddMode::Text && mode != ProjAddMode::Estmate;
        EXPECT_EQ(script.texts().size(), cancelledMessage ? 2u : 1u);
        if (cancelledMessage && script.texts().size() > 1)
            EXPECT_EQ(script.texts()[1], "데이타 변환이 취소되었습니다.");
    }
}

TEST_F(ImportTest, ConverterAnswers) {
    FakeConverters fake;
    SetConverters(&fake);
    {
        ScriptedMessages script;
        bool closed = false;
        const TProjectAdd add = Confirmed(ProjAddMode::Sgs, closed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(add.ProjAddDone);
        EXPECT_EQ(add.ProjAddResult, "ADD");
        EXPECT_EQ(RegisterRows(), std::vector<std::string>{"NEW1|.\\DATA\\NEW1"});
        // The price columns come from the register row just written.
        EXPECT_EQ(fake.calls, std::vector<std::string>{"SGS NEW1        ||73|213"});
        EXPECT_EQ(script.texts(), std::vector<std::string>{
                                      "SGS데이타의 VYN로의 전환이 정상적으로 완료되었습니다."});
    }
    // NEW1 is in the register after the successful run and would make the checks for an empty
    // register below fail.
    Reset();
    SetConverters(&fake);
    fake.calls.clear();
    {
        // ESTMATE: the BOQ list in the chosen order; a refusal leaves nothing.
        fake.answer = false;
        ScriptedMessages script;
        bool closed = false;
        const TProjectAdd add = Confirmed(ProjAddMode::Estmate, closed);
        EXPECT_FALSE(add.ProjAddDone);
        EXPECT_EQ(fake.calls, std::vector<std::string>{"ST 01/03/|.\\DATA\\NEW1"});
        EXPECT_EQ(script.texts(), std::vector<std::string>{"refused"});
        EXPECT_TRUE(RegisterRows().empty());
        EXPECT_FALSE(fs::exists(home.path() / "DATA" / "NEW1"));
    }
    {
        // A failure raised inside the converter ends the run like a refusal,
        // told with the file it was on and the reason.
        const fs::path folder = home.path() / "DATA" / "NEW1";
        // A filesystem error carries its own path, so the message names this file; the other two
        // failures carry none and name the project folder. The int 42 is no std::exception and has
        // no text, hence the general reason.
        const fs::path full = home.path() / "SRC" / "BDQTY.DBF";
        const struct {
            std::exception_ptr raised;
            std::string told;
        } cases[] = {
            {std::make_exception_ptr(std::runtime_error("boom")), PathText(folder) + "\rboom"},
            {std::make_exception_ptr(fs::filesystem_error(
                 "write", full, std::make_error_code(std::errc::no_space_on_device))),
             PathText(full) + "\r디스크에 빈 공간이 없습니다."},
            {std::make_exception_ptr(42), PathText(folder) + "\r원인을 알 수 없는 오류가 발생했습니다."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.told);
            fake.raise = c.raised;
            ScriptedMessages script;
            bool closed = false;
            const TProjectAdd add = Confirmed(ProjAddMode::Estmate, closed);
            EXPECT_FALSE(add.ProjAddDone);
            EXPECT_EQ(script.texts(),
                      (std::vector<std::string>{"데이타를 변환하는데 오류가 발생했습니다.\r" + c.told,
                                                "데이타 변환이 취소되었습니다."}));
            EXPECT_TRUE(RegisterRows().empty());
        }
        fake.raise = nullptr;
    }
    {
        // The BOQ choice cancelled: nothing is called, nothing stays.
        boq.reset();
        fake.calls.clear();
        ScriptedMessages script;
        bool closed = false;
        const TProjectAdd add = Confirmed(ProjAddMode::Estmate, closed);
        EXPECT_FALSE(add.ProjAddDone);
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_TRUE(RegisterRows().empty());
        EXPECT_FALSE(fs::exists(home.path() / "DATA" / "NEW1"));
    }
}

TEST_F(ImportTest, Exports) {
    AddProject("P1");
    std::string dir = "IN";
    {
        ScriptedMessages script;
        // Runs before a converter is set, so kind 1 can only report its missing entry, VYN2TEXT.
        EXPECT_FALSE(RunExport(1, "P1", dir));
        EXPECT_EQ(script.texts(),
                  (std::vector<std::string>{"VYN2TEXT: 변환 모듈이 설치되어 있지 않습니다.",
                                            "데이타 변환이 취소되었습니다."}));
    }
    FakeConverters fake;
    SetConverters(&fake);
    ScriptedMessages script;
    // The code is matched without regard to case but handed on as typed: "p1" finds P1 and the
    // call still holds "p1" beside the row's description.
    EXPECT_TRUE(RunExport(0, "p1", dir));
    // dir goes in as the starting folder and comes back as the one the converter chose.
    EXPECT_EQ(dir, "OUT");
    EXPECT_EQ(fake.calls, std::vector<std::string>{"JODTXT p1|Project P1"});
    EXPECT_TRUE(script.texts().empty());
    EXPECT_FALSE(RunExport(0, "NONE", dir));
    // A failure raised inside the export names the folder it was writing.
    fake.raise = std::make_exception_ptr(std::runtime_error("boom"));
    // Declared while the first script is still alive, so the message of the failing run is
    // collected here and not there.
    ScriptedMessages raised;
    EXPECT_FALSE(RunExport(0, "P1", dir));
    EXPECT_EQ(raised.texts(), std::vector<std::string>{"데이타를 변환하는데 오류가 발생했습니다.\r" +
                                                       PathText(fs::path("OUT")) + "\rboom"});
}

TEST_F(ImportTest, TextModeReadsTheHeaderFromTheArchive) {
    const fs::path src = home.path() / "SRC";
    const std::string text = Join({"[PROJECT]", Pad("P001", 10) + Pad("Bridge", 50) + "ACME",
                                   Sub("[DEC]", "12300N1Y1"), Sub("[TEXT]", "memo")});
    // The text lies outside SRC and gets there only inside the archive, so the header can have
    // come from nowhere but the unpacked entry.
    WriteBytes(home.path() / "KSC41.TXT", text);
    ASSERT_TRUE(WriteZipArchive(src / "KSC41.ZIP", {{home.path() / "KSC41.TXT", "KSC41.TXT"}}));
    WriteBytes(src / "OTHER.ZIP", "x");
    {
        ScriptedMessages script;
        TProjectAdd add;
        ASSERT_TRUE(SetTextMode(add, "", src / "KSC41.ZIP", ""));
        EXPECT_EQ(add.Mode(), ProjAddMode::Text);
        EXPECT_EQ(TextArchiveName, "KSC41.ZIP");
        EXPECT_EQ(add.SourceDir, src.string());
        EXPECT_EQ(add.fields.des, "Bridge");
        EXPECT_EQ(add.fields.company, "ACME");
        EXPECT_EQ(add.fields.acostLa, 1);
        EXPECT_EQ(add.fields.acostMa, 2);
        EXPECT_EQ(add.fields.acostEq, 3);
        EXPECT_EQ(add.fields.mokDec, 1);
        EXPECT_EQ(add.fields.classIndex, 0);
        EXPECT_EQ(add.fields.memo, "memo");
        EXPECT_TRUE(script.texts().empty());
        // The texts are not left in the work folder.
        EXPECT_TRUE(FindFileNoCase(WorkDir().string(), "KSC41.TXT").empty());
    }
    {
        // Another ZIP of the folder unpacks nothing.
        ScriptedMessages script;
        TProjectAdd add;
        EXPECT_FALSE(SetTextMode(add, "", src / "OTHER.ZIP", ""));
        EXPECT_EQ(script.texts(),
                  std::vector<std::string>{"KSC 형식의 자료가 아닙니다. 처리하지 못합니다."});
    }
    {
        // A text without the [PROJECT] line.
        WriteBytes(home.path() / "KSC.TXT", "[OTHER]\r\n");
        ASSERT_TRUE(WriteZipArchive(src / "KSC.ZIP", {{home.path() / "KSC.TXT", "KSC.TXT"}}));
        ScriptedMessages script;
        TProjectAdd add;
        // The name is given in lower case while the archive was written as KSC.ZIP; it must still
        // be found and read.
        EXPECT_FALSE(SetTextMode(add, "", src / "ksc.zip", ""));
        EXPECT_EQ(script.texts(), std::vector<std::string>{
                                      "표준형식에 위배됩니다.( [PROJECT] keyword Not Found!)"});
    }
    {
        // An archive entry that would leave the work folder is refused.
        fs::remove(home.path() / "KSC.TXT");
        WriteBytes(home.path() / "SOURCE.TXT", "[PROJECT]\r\n");
        ASSERT_TRUE(WriteZipArchive(src / "KSC.ZIP", {{home.path() / "SOURCE.TXT", "../KSC.TXT"}}));
        ScriptedMessages script;
        TProjectAdd add;
        EXPECT_FALSE(SetTextMode(add, "", src / "KSC.ZIP", ""));
        // The place that "../KSC.TXT" leads to from the work folder. The KSC.TXT of the block
        // above was removed first so that it cannot be taken for an unpacked one.
        EXPECT_FALSE(fs::exists(ProgramDir() / "KSC.TXT"));
        EXPECT_EQ(script.texts().back(), "KSC 형식의 자료가 아닙니다. 처리하지 못합니다.");
    }
}

} // namespace
