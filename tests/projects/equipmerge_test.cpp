// Merge of an old equipment-cost project: the routing of its rows, edit or
// append by key (merging twice changes nothing), the bill memo taken once,
// the refusals, and the manager's command from the archive on.

#include "projects/equipmerge.h"
#include "projects/oldconv.h"

#include <fstream>
#include <stdexcept>

#include "core/codescheme.h"
#include "panellayer/statusnotice.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "projects/projrows.h"
#include "projects_fixture.h"
#include "runfailures.h"

namespace vyntest {
namespace {

using Fields = std::vector<vyn::xbase::FieldDef>;

// The width is narrowed to uint8_t, so a text column of an old table can be at most 255 wide; 256
// would become 0.
vyn::xbase::FieldDef C(const char* n, int w) {
    return {n, 'C', uint8_t(w), 0};
}
vyn::xbase::FieldDef N(const char* n) {
    return {n, 'N', 16, 3};
}
vyn::xbase::FieldDef M(const char* n) {
    return {n, 'M', 10, 0};
}

// Fixture with a project P1 that already holds a bill row, an equipment row and a material row,
// and a builder for an old project whose keys partly clash with them. A test builds the old files
// in the work folder, merges, then reads P1 back through Snapshot for its whole state or Value for
// one field.
class EquipMergeTest : public ProjectsTest {
public:
    fs::path dir, old;
    void SetUp() override {
        ProjectsTest::SetUp();
        AddProject("P1");
        dir = home.path() / "DATA" / "P1";
        old = vyn::WorkDir();
        // The keys A01, E77 and M001 turn up again in the old project, so the merge has to settle
        // the clashes: A01 keeps its name and gains memo text, E77 keeps its name, and M001 takes
        // the old project's values.
        PutRow(dir, "NCODE2.DBF", "F_CODE=A01|F_DES=기존 공사", "기존 메모\r\n");
        PutRow(dir, "ECODE2.DBF", "F_CODE=E77|F_DES=기존 장비");
        PutRow(dir, "JLME.DBF", "F_CODE=M001|F_DES=옛 자재");
    }
    void Make(const fs::path& folder, const char* file, const Fields& fields) {
        ASSERT_EQ(vyn::xbase::Table::Create((folder / file).string(), fields),
                  vyn::xbase::Status::Ok);
    }
    // An old equipment-cost project (version 3) in the folder.
    void OldProject(const fs::path& folder, const char* firstTf = "A") {
        Make(folder, "File2.DBF",
             {C("F_CODE", 10), C("F_DES", 40), C("F_SIZE", 40), N("F_QQTY"), C("F_QUNIT", 6),
              C("F_TF", 1), N("F_MA"), N("F_LA"), N("F_EQ"), C("F_AUTO", 1), M("F_MEMO")});
        Make(folder, "File1.DBF",
             {C("F_CODE", 10),
              {"F_SEQ", 'N', 5, 0},
              C("F_CODE1", 10),
              C("F_DES", 40),
              C("F_SIZE", 40),
              C("F_QUNIT", 6),
              N("F_QQTY"),
              C("F_TUNIT", 1),
              N("F_TMOD"),
              N("F_TQTY"),
              N("F_QVAL"),
              M("F_MEMO")});
        const Fields res = {C("F_CODE", 10), C("F_DES", 40), C("F_SIZE", 40), C("F_QUNIT", 6),
                            N("F_MA1"),      N("F_MA2"),     N("F_MA3"),      N("F_LA1"),
                            N("F_LA2"),      N("F_LA3"),     N("F_EQ1"),      N("F_EQ2"),
                            N("F_EQ3"),      C("F_INT1", 2)};
        Make(folder, "MCode.DBF", res);
        Make(folder, "LCode.DBF", res);
        Make(folder, "ECode.DBF", res);
        // firstTf is the F_TF of the bill row A01. With "A" the files pass as an equipment
        // project; with "T" the refusal test expects them to be turned down as not being one.
        PutRow(folder, "File2.DBF", std::string("F_CODE=A01|F_DES=중기공사|F_TF=") + firstTf,
               "X = 1\r\n");
        // Both texts carry a backslash. The part before it stays in F_DES and F_SIZE, and the two
        // remainders, 유압식 and 현장, are joined in F_BIGO as 유압식현장. The code H001 comes out as E001.
        PutRow(folder, "File2.DBF",
               "F_CODE=H001|F_DES=굴삭기\\유압식|F_SIZE=0.7㎥\\현장|F_TF=A|F_QUNIT=HR|F_MA=10",
               "H = 2");
        PutRow(folder, "File2.DBF", "F_CODE=H002|F_DES=덤프");
        PutRow(folder, "File1.DBF", "F_CODE=A01|F_SEQ=1|F_CODE1=H001");
        // This line points at another converted row, H002, so the merged one must point at E002,
        // and its D with 5 becomes H with 1. The next line has the same D with 5 but points at a
        // material, and there both values must survive. The explicit length 3 keeps the zero byte
        // in the memo; a plain literal would end after the a.
        PutRow(folder, "File1.DBF", "F_CODE=H001|F_SEQ=1|F_CODE1=H002|F_TUNIT=D|F_TMOD=5",
               std::string("a\0b", 3));
        PutRow(folder, "File1.DBF", "F_CODE=H001|F_SEQ=2|F_CODE1=M001|F_TUNIT=D|F_TMOD=5");
        PutRow(folder, "MCode.DBF", "F_CODE=M001|F_DES=철근\\가공조립|F_SIZE=D13\\현장|F_MA1=100");
        PutRow(folder, "LCode.DBF", "F_CODE=L001|F_DES=운전사|F_LA2=200");
        PutRow(folder, "ECode.DBF", "F_CODE=E77|F_DES=다른 장비|F_MA1=9");
        PutRow(folder, "ECode.DBF", "F_CODE=E01|F_DES=발전기|F_MA1=7|F_LA1=8|F_EQ1=9");
        PutRow(folder, "ECode.DBF", "F_CODE=G01|F_DES=유류|F_EQ3=30");
    }
    // Text image of five tables of P1, compared before and after a merge. Rows come in index
    // order, so their record numbers do not matter. Empty and zero values are left out: 0.000 has
    // nothing but zeros and a dot and is dropped, 100.000 is kept. A blank number and a zero thus
    // look the same here.
    std::string Snapshot() {
        std::string s;
        for (const char* f : {"NCODE2.DBF", "NCODE1.DBF", "ECODE2.DBF", "ECODE1.DBF", "JLME.DBF"}) {
            vyn::TVynTable t;
            EXPECT_TRUE(t.OpenTable(dir.string(), f, "CDX"));
            t.SetOrder(1);
            s += std::string(f) + ":\n";
            for (t.GoTop(); !t.Eof(); t.Skip(1)) {
                vyn::xbase::Table& d = t.Data();
                for (int i = 0; i < d.FieldCount(); ++i) {
                    // In a DBF the memo column holds a block reference, which can change while the
                    // text stays the same; the text itself is added after the loop.
                    if (d.Field(i).type == 'M') continue;
                    const std::string v = vyn::Trim(d.GetString(i));
                    if (!v.empty() && v != "0" && v.find_first_not_of("0. ") != std::string::npos)
                        s += d.Field(i).name + "=" + v + " ";
                }
                std::string m;
                const vyn::xbase::Status read = d.ReadMemo("F_MEMO", m);
                EXPECT_TRUE(read == vyn::xbase::Status::Ok ||
                            read == vyn::xbase::Status::NoSuchField); // not every table has one
                if (!m.empty()) s += "memo=" + m;
                s += "\n";
            }
        }
        return s;
    }
    std::string Value(const char* file, const char* key, const char* field) {
        vyn::TVynTable t;
        EXPECT_TRUE(t.OpenTable(dir.string(), file, "CDX"));
        t.SetOrder(1);
        if (!t.Engine().SeekExact(key)) return "(none)";
        return vyn::Trim(t.Data().GetString(field));
    }
};

TEST_F(EquipMergeTest, RowsAreRoutedAndASecondMergeChangesNothing) {
    std::vector<std::string> moved;
    // The setter returns the hook it replaces, which goes back in at the end. This hook moves
    // nothing: it notes the project path it was given, with J added if the call is for equipment.
    const auto saved = vyn::SetMoveJungVarsToSanVar([&](vyn::TProjInfo& p, bool equipment) {
        moved.push_back(vyn::Trim(p.ProjPath) + (equipment ? " J" : ""));
    });
    OldProject(old);
    ASSERT_TRUE(vyn::MergeOldEquipmentProject("3", "P1", true));
    EXPECT_EQ(TableRows(dir, "NCODE2.DBF"), "A01");
    // The text P1 held comes first, then a lone carriage return, then the old memo. The snapshot
    // comparison further down would fail if a second merge added X = 1 again.
    EXPECT_EQ(RowMemo(dir, "NCODE2.DBF", "A01"), "기존 메모\r\n\rX = 1\r\n");
    EXPECT_EQ(Value("NCODE2.DBF", "A01         ", "F_DES"), "기존 공사");
    EXPECT_EQ(TableRows(dir, "NCODE1.DBF"), ""); // lines of a held bill row are not merged
    // H001 and H002 have been renamed, E01 is new and E77 was there before. In ECODE1 the
    // references follow the renaming: H002 becomes E002, while M001 keeps its code.
    EXPECT_EQ(TableRows(dir, "ECODE2.DBF"), "E001 E002 E01 E77");
    EXPECT_EQ(TableRows(dir, "ECODE1.DBF"), "E001/1/E002 E001/2/M001");
    EXPECT_EQ(Value("ECODE2.DBF", "E001        ", "F_DES"), "굴삭기");
    EXPECT_EQ(Value("ECODE2.DBF", "E001        ", "F_SIZE"), "0.7㎥");
    EXPECT_EQ(Value("ECODE2.DBF", "E001        ", "F_BIGO"), "유압식현장");
    EXPECT_EQ(Value("ECODE2.DBF", "E001        ", "F_TF"), "J");
    EXPECT_EQ(Value("ECODE2.DBF", "E77         ", "F_DES"), "기존 장비");
    EXPECT_EQ(Value("ECODE2.DBF", "E01         ", "F_MA"), "7.000000");
    EXPECT_EQ(Value("ECODE2.DBF", "E01         ", "F_AUTO"), "N");
    EXPECT_EQ(Value("ECODE1.DBF", "E001            1", "F_TUNIT"), "H");
    EXPECT_EQ(Value("ECODE1.DBF", "E001            1", "F_TMOD").substr(0, 3), "1.0");
    EXPECT_EQ(Value("ECODE1.DBF", "E001            2", "F_TUNIT"), "D");
    EXPECT_EQ(Value("ECODE1.DBF", "E001            2", "F_TMOD").substr(0, 3), "5.0");
    EXPECT_EQ(RowMemo(dir, "ECODE1.DBF", "E001"), "a b"); // zero byte made a blank
    EXPECT_EQ(TableRows(dir, "JLME.DBF"), "G01 L001 M001");
    EXPECT_EQ(Value("JLME.DBF", "M001        ", "F_DES"), "철근");
    EXPECT_EQ(Value("JLME.DBF", "M001        ", "F_BIGO"), "가공조립현장");
    EXPECT_EQ(Value("JLME.DBF", "M001        ", "F_MA1"), "100.000");
    EXPECT_EQ(Value("JLME.DBF", "L001        ", "F_LA2"), "200.000");
    EXPECT_EQ(Value("JLME.DBF", "G01         ", "F_EQ3"), "30.000");
    // One call, made on the staging folder .merge and not on P1 itself, so a failing variable move
    // cannot spoil the project's own tables.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].find(".merge J"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / ".merge"));
    EXPECT_FALSE(fs::exists(old / "File2.DBF")); // the work folder's files are gone

    const std::string first = Snapshot();
    OldProject(old);
    ASSERT_TRUE(vyn::MergeOldEquipmentProject("3", "P1", false));
    EXPECT_EQ(Snapshot(), first);
    vyn::SetMoveJungVarsToSanVar(saved);
}

// A merge killed while it placed its tables leaves the project's tables
// moved aside in its staging folder and some new ones in their place: the
// next merge puts them back first, and merges as onto the project as it was.
TEST_F(EquipMergeTest, AMergeKilledWhilePlacingIsUndoneByTheNextOne) {
    const auto saved = vyn::SetMoveJungVarsToSanVar([](vyn::TProjInfo&, bool) {});
    // Picks the files of seven tables by stem, whatever the extension, so that a table's index and
    // memo files travel with it. Case is folded first, since names on disk may differ in it.
    const auto changed = [](const std::string& name) {
        const std::string stem = vyn::UpperAscii(fs::path(name).stem().string());
        for (const char* t : {"NCODE1", "NCODE2", "ECODE1", "ECODE2", "JLME", "SANVAR", "JUNG"})
            if (stem == t) return true;
        return false;
    };
    const Files before = ReadFolder(dir);
    OldProject(old);
    ASSERT_TRUE(vyn::MergeOldEquipmentProject("3", "P1", false));
    const std::string merged = Snapshot();
    const Files after = ReadFolder(dir);

    // The interrupted state is put together by hand: P1 as it was before the merge, with its old
    // tables then moved aside to .merge/old.
    PutFolder(dir, before);
    const fs::path staging = dir / ".merge";
    fs::create_directories(staging / "old");
    int aside = 0;
    for (const auto& [name, bytes] : before)
        if (changed(name)) {
            fs::rename(dir / name, staging / "old" / name);
            ++aside;
        }
    ASSERT_GT(aside, 2);
    // The new ECODE2 files go into P1 while the other new tables still wait in .merge, which is a
    // merge stopped partway through placing.
    for (const auto& [name, bytes] : after)
        if (changed(name)) WriteBytes((name.starts_with("ECODE2") ? dir : staging) / name, bytes);
    OldProject(old);
    // Matches the undisturbed merge because the old tables return from .merge/old first; P1 would
    // otherwise start without its NCODE2, ECODE1 and JLME.
    ASSERT_TRUE(vyn::MergeOldEquipmentProject("3", "P1", false));
    EXPECT_EQ(Snapshot(), merged);
    EXPECT_FALSE(fs::exists(staging));
    vyn::SetMoveJungVarsToSanVar(saved);
}

TEST_F(EquipMergeTest, RefusalsLeaveTheProjectAsItWas) {
    const std::string before = Snapshot();
    vyn::SetMoveJungVarsToSanVar({});
    struct Case {
        const char* version;
        const char* tf; // nullptr: no old files
        const char* message;
    };
    const Case cases[] = {
        {"3", nullptr,
         "선택한 VYN 3.xx의 데이타가 불충분 하므로 \rVYN 4.xx로의 변환이 불가능 합니다."},
        {"2", "A",
         "중기프로젝트 데이타(3.1이하)가 불충분 하므로 \r중기 프로젝트 병합이 불가능 합니다."},
        {"3", "T", "병합하려는 프로젝트는 중기 프로젝트가 아닙니다."},
    };
    for (const Case& c : cases) {
        vyn::DeleteFiles((old / "*.*").string());
        if (c.tf) OldProject(old, c.tf);
        EXPECT_FALSE(vyn::MergeOldEquipmentProject(c.version, "P1", true));
        EXPECT_EQ(msgs.texts().back(), c.message);
        EXPECT_EQ(Snapshot(), before);
    }
    // An old file that cannot be opened is named, with why.
    vyn::DeleteFiles((old / "*.*").string());
    OldProject(old);
    // The file is still there but is no table, so the merge gets past the check for missing files
    // and fails on opening it.
    std::ofstream(old / "File1.DBF", std::ios::trunc) << "not a table";
    EXPECT_FALSE(vyn::MergeOldEquipmentProject("3", "P1", true));
    const std::string text = msgs.texts().back();
    EXPECT_EQ(text.rfind("중기프로젝트 병합을 실패하였습니다.\r", 0), 0u) << text;
    EXPECT_NE(text.find("File1.DBF"), std::string::npos) << text;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(vyn::MergeOldEquipmentProject("3", "NOPE", true));

    // A failure after every row was written (here raised by the variable
    // move) leaves the project's tables as they were.
    vyn::DeleteFiles((old / "*.*").string());
    OldProject(old);
    // The exception's text, here SANVAR.DBF, must come out as the second line of the failure
    // message. The staging folder has to go as well, since a later merge takes a leftover .merge
    // for an interrupted one.
    vyn::SetMoveJungVarsToSanVar(
        [](vyn::TProjInfo&, bool) { throw std::runtime_error("SANVAR.DBF"); });
    EXPECT_FALSE(vyn::MergeOldEquipmentProject("3", "P1", true));
    EXPECT_EQ(msgs.texts().back(), "중기프로젝트 병합을 실패하였습니다.\rSANVAR.DBF");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(dir / ".merge"));
    vyn::SetMoveJungVarsToSanVar({});

    // Without the variable move the merge goes on and says so.
    vyn::DeleteFiles((old / "*.*").string());
    OldProject(old);
    ASSERT_TRUE(vyn::MergeOldEquipmentProject("3", "P1", false));
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), "중기 변수 이동: 준비 중인 기능입니다.");
}

TEST_F(EquipMergeTest, TheCommandExtractsJudgesAndAsks) {
    EXPECT_FALSE(vyn::RunEquipmentMerge(""));
    EXPECT_EQ(msgs.texts().back(), "중기프로젝트병합은 프로젝트를 선택해야 합니다.");
    msgs.QueuePath(home.path() / "none.LZH");
    EXPECT_FALSE(vyn::RunEquipmentMerge("P1"));
    EXPECT_EQ(msgs.texts().back(), "압축해제할 화일이 존재하지 않습니다.");
    ASSERT_FALSE(msgs.chosen().empty());
    EXPECT_EQ(msgs.chosen().back().caption, "중기 프로젝트(Ver 3.1 이하) 압축 화일 선택");
    EXPECT_EQ(msgs.chosen().back().filter, "화일 확장자(*.LZH)|*.LZH");

    // Archives of a current project and of an old equipment project.
    auto pack = [&](const fs::path& from, const fs::path& archive) {
        // Packs the files directly in a folder, without its subfolders. The result is a ZIP under
        // an .LZH name, and the merge at the end shows that the command reads it despite the
        // extension.
        std::vector<vyn::ArchiveInput> in;
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file()) in.push_back({e.path(), e.path().filename().string()});
        ASSERT_TRUE(vyn::WriteZipArchive(archive, in));
    };
    pack(MakeProjectFolder("NEW"), home.path() / "NEW.LZH");
    msgs.QueuePath(home.path() / "NEW.LZH");
    EXPECT_FALSE(vyn::RunEquipmentMerge("P1"));
    EXPECT_EQ(msgs.texts().back(), "병합하려는 중기 프로젝트가 이전 버전(2.x,3.x)이 아닙니다.");
    EXPECT_TRUE(vyn::FindFileNoCase(old.string(), "NCODE1.DBF").empty());

    const fs::path src = home.path() / "OLD";
    fs::create_directories(src);
    OldProject(src);
    pack(src, home.path() / "OLD.LZH");
    // Cancel comes first: its run must return false, and the same archive is chosen again for the
    // OK run, whose ECODE2 is checked below.
    for (vyn::MsgButton answer : {vyn::MsgButton::Cancel, vyn::MsgButton::Ok}) {
        msgs.QueuePath(home.path() / "OLD.LZH");
        msgs.QueueAnswer(answer);
        EXPECT_EQ(vyn::RunEquipmentMerge("P1"), answer == vyn::MsgButton::Ok);
    }
    EXPECT_EQ(msgs.shown().back().text,
              "[P1]프로젝트에 중기프로젝트를 병합 합니다.\n\n계속 진행하시겠습니까?");
    EXPECT_EQ(TableRows(dir, "ECODE2.DBF"), "E001 E002 E01 E77");
}

TEST(SplitAtBackslash, TextAndRemark) {
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        {"철근\\가공조립", {"철근", "가공조립"}},
        {"D13\\현장\\둘째", {"D13", "현장\\둘째"}},
        {"표준", {"표준", ""}},
        {"", {"", ""}},
    };
    // The function cuts its argument in place and returns the remark, so the constant input is
    // copied first. The cut is at the first backslash: D13\현장\둘째 leaves D13 and returns 현장\둘째, the
    // second backslash included.
    for (const auto& [in, want] : cases) {
        std::string text = in;
        EXPECT_EQ(vyn::SplitAtBackslash(text), want.second) << in;
        EXPECT_EQ(text, want.first);
    }
}

} // namespace
} // namespace vyntest

namespace vyntest {
namespace {

// InMemoryFolders is the first base, so it is constructed before the project fixture and destroyed
// after it; swapping the two would reverse that.
class EquipMergeFailures : public InMemoryFolders, public EquipMergeTest {};

// Each sync of the merge failed and each write of its equipment basis table
// refused in turn: the merge fails, names the file, and the project's
// tables are as before it or as after a whole merge.
TEST_F(EquipMergeFailures, AFailedSyncOrWriteIsToldAndLeavesTheProjectWhole) {
    vyn::SetMoveJungVarsToSanVar({});
    std::string before, after;
    const FailedRun run{"equipment merge",
                        [&] {
                            Reset();
                            OldProject(old);
                            before = Snapshot();
                        },
                        [] { return vyn::MergeOldEquipmentProject("3", "P1", false); },
                        {},
                        // The first write stores the row M001 in place, through
                        // the file's mapping, which a refused write does not reach.
                        "JLME.DBF",
                        2,
                        [&]() -> std::string {
                            // An empty result means the tables are whole; otherwise the dump
                            // itself is returned to show the mixture. Both snapshots are captured
                            // by reference, so the value that after gets below is seen here.
                            const std::string now = Snapshot();
                            return now == before || now == after ? "" : now;
                        }};
    // One undisturbed merge comes first: it proves that the setup works and supplies after, which
    // the state check needs before the failures start.
    run.build();
    ASSERT_TRUE(run.run());
    after = Snapshot();
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

} // namespace
} // namespace vyntest
