// Purge of unreferenced data on a small project made by the table creators:
// the kinds ticked, references through memos, formula lines, equipment-cost
// analyses and a cycle; the bill check; GitaErr.Txt; and the collection walk.

#include "projects/purge.h"

#include <fstream>
#include <set>
#include <sstream>

#include "core/errlist.h"
#include "projects/projrows.h"
#include "projects_fixture.h"
#include "runfailures.h"

namespace vyntest {
namespace {

class PurgeTest : public ProjectsTest {
public:
    fs::path dir;

    // A01 (bill) reaches H01 (line), H05 (its memo), H06 (a formula line's
    // memo), M01, E01; H01 reaches L01 and H02; H02 and H03 refer to each
    // other; E01 reaches E02 (which refers back), JLME's M05 and M07, which
    // MCODE also holds. H09, H11, E09, M09, L02, G01 and JLME's L09 are
    // reached by nothing kept.
    void Build() {
        AddProject("P1");
        dir = home.path() / "DATA" / "P1";
        PutRow(dir, "NCODE2.DBF", "F_CODE=A01|F_DES=공사", "X = ~H05.L~ * 1\r\n");
        PutRow(dir, "NCODE2.DBF", "F_CODE=H77|F_DES=잘못 들어간 행");
        PutRow(dir, "NCODE1.DBF", "F_CODE=|F_SEQ=1|F_DES=빈 코드");
        PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=1|F_CODE1=H01");
        PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=2|F_CODE1=M01");
        PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=3|F_CODE1=G");
        PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=4|F_CODE1=F", "A = LA(\"H06\")\r\n");
        PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=5|F_CODE1=E01");
        for (const char* h : {"H01", "H02", "H03", "H05", "H06", "H09", "H11"})
            PutRow(dir, "HCODE2.DBF", std::string("F_CODE=") + h + "|F_DES=분석 " + h);
        PutRow(dir, "HCODE1.DBF", "F_CODE=H01|F_SEQ=1|F_CODE1=L01", "~H11~\r\n");
        PutRow(dir, "HCODE1.DBF", "F_CODE=H01|F_SEQ=2|F_CODE1=H02");
        PutRow(dir, "HCODE1.DBF", "F_CODE=H02|F_SEQ=1|F_CODE1=H03");
        PutRow(dir, "HCODE1.DBF", "F_CODE=H03|F_SEQ=1|F_CODE1=H02");
        PutRow(dir, "HCODE1.DBF", "F_CODE=H09|F_SEQ=1|F_CODE1=M09");
        PutRow(dir, "HCODE1.DBF", "F_CODE=H09|F_SEQ=2|F_CODE1=H01");
        for (const char* e : {"E01", "E02", "E09"})
            PutRow(dir, "ECODE2.DBF", std::string("F_CODE=") + e + "|F_DES=장비 " + e);
        PutRow(dir, "ECODE1.DBF", "F_CODE=E01|F_SEQ=1|F_CODE1=M05");
        PutRow(dir, "ECODE1.DBF", "F_CODE=E01|F_SEQ=2|F_CODE1=M07");
        PutRow(dir, "ECODE1.DBF", "F_CODE=E01|F_SEQ=3|F_CODE1=E02");
        PutRow(dir, "ECODE1.DBF", "F_CODE=E02|F_SEQ=1|F_CODE1=E01");
        PutRow(dir, "ECODE1.DBF", "F_CODE=E09|F_SEQ=1|F_CODE1=M05");
        for (const char* m : {"M01", "M07", "M09"})
            PutRow(dir, "MCODE.DBF", std::string("F_CODE=") + m + "|F_DES=자재 " + m);
        PutRow(dir, "LCODE.DBF", "F_CODE=L01|F_DES=보통인부");
        PutRow(dir, "LCODE.DBF", "F_CODE=L02|F_DES=특별인부");
        PutRow(dir, "GCODE.DBF", "F_CODE=G01|F_DES=경비");
        for (const char* j : {"M05", "M07", "L09"})
            PutRow(dir, "JLME.DBF", std::string("F_CODE=") + j + "|F_DES=중기 " + j);
    }
    fs::path ErrFile() { return vyn::ErrorFilePath(vyn::ErrorKind::Gita); }
    // The marks CollectSubCodes left in the work folder's T_SUB, in the
    // order of its tag T_SUB: code and kind, blank-separated.
    std::string SubMarks() {
        vyn::TVynTable t;
        EXPECT_TRUE(t.OpenTable(vyn::WorkDir().string(), "T_SUB.DBF", "CDX"));
        EXPECT_EQ(t.Engine().TagArea("T_SUB"), 1);
        t.SetOrder(1);
        std::string got;
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            got += (got.empty() ? "" : " ") + vyn::Trim(t.Data().GetString("F_CODE")) +
                   vyn::Trim(t.Data().GetString("F_ETC"));
        return got;
    }
    std::string Everything() {
        std::string s;
        for (const char* f : {"NCODE1.DBF", "HCODE2.DBF", "HCODE1.DBF", "ECODE2.DBF", "ECODE1.DBF",
                              "MCODE.DBF", "LCODE.DBF", "GCODE.DBF", "JLME.DBF"})
            s += std::string(f) + ": " + TableRows(dir, f) + "\n";
        return s;
    }
};

vyn::AskPurgeKinds Tick(vyn::PurgeKinds k) {
    return [k](vyn::PurgeKinds& out) {
        out = k;
        return true;
    };
}

const char* const kBillLeft = "NCODE1.DBF: A01/1/H01 A01/2/M01 A01/3/G A01/4/F A01/5/E01\n";
const char* const kHLeft = "HCODE2.DBF: H01 H02 H03 H05 H06\n"
                           "HCODE1.DBF: H01/1/L01 H01/2/H02 H02/1/H03 H03/1/H02\n";
const char* const kHAll = "HCODE2.DBF: H01 H02 H03 H05 H06 H09 H11\n"
                          "HCODE1.DBF: H01/1/L01 H01/2/H02 H02/1/H03 H03/1/H02 H09/1/M09 "
                          "H09/2/H01\n";
const char* const kELeft = "ECODE2.DBF: E01 E02\n"
                           "ECODE1.DBF: E01/1/M05 E01/2/M07 E01/3/E02 E02/1/E01\n";
const char* const kEAll = "ECODE2.DBF: E01 E02 E09\n"
                          "ECODE1.DBF: E01/1/M05 E01/2/M07 E01/3/E02 E02/1/E01 E09/1/M05\n";
const char* const kLmeLeft = "MCODE.DBF: M01 M07\nLCODE.DBF: L01\nGCODE.DBF: \n";
const char* const kLmeAll = "MCODE.DBF: M01 M07 M09\nLCODE.DBF: L01 L02\nGCODE.DBF: G01\n";

TEST_F(PurgeTest, SweepsTheTickedKindsAndKeepsEveryReference) {
    struct Case {
        vyn::PurgeKinds kinds;
        std::string left;
        size_t deleted; // GitaErr.Txt lines, the blank bill row included
    };
    const Case cases[] = {
        {{true, true, true, true},
         std::string(kBillLeft) + kHLeft + kELeft + kLmeLeft + "JLME.DBF: M05 M07\n",
         8},
        {{false, true, false, false},
         std::string(kBillLeft) + kHAll + kELeft + kLmeAll + "JLME.DBF: L09 M05 M07\n",
         2},
        {{true, false, false, false},
         std::string(kBillLeft) + kHLeft + kEAll + kLmeAll + "JLME.DBF: L09 M05 M07\n",
         3},
        {{false, false, true, true},
         std::string(kBillLeft) + kHAll + kEAll + kLmeLeft + "JLME.DBF: M05 M07\n",
         5},
    };
    for (const Case& c : cases) {
        Reset();
        Build();
        ASSERT_TRUE(vyn::DeleteUnrelatedData("P1", Tick(c.kinds)));
        EXPECT_EQ(Everything(), c.left);
        const auto lines = vyn::ReadErrorFile(ErrFile());
        EXPECT_EQ(lines.size(), c.deleted);
        ASSERT_FALSE(msgs.texts().empty());
        EXPECT_EQ(msgs.texts().back(), "무관자료 삭제작업이 완료 되었습니다.[삭제갯수:" +
                                           std::to_string(c.deleted) + "]");
        EXPECT_TRUE(vyn::CalcErrorList.empty());
    }
    // The file names every deleted row, the blank bill row first.
    const auto lines = vyn::ReadErrorFile(ErrFile());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(vyn::Trim(lines[0].text).find("빈 코드"), std::string::npos);
    EXPECT_EQ(vyn::Trim(lines[1].text), "기초단가◀[M09 자재 M09] 삭제");
    EXPECT_EQ(vyn::Trim(lines[1].classText), "3");
    EXPECT_EQ(vyn::Trim(lines[4].text), "중기기초◀[L09 중기 L09] 삭제");
}

TEST_F(PurgeTest, RefusalsChangeNothing) {
    // No bill: blank rows go (named), then the refusal.
    AddProject("P1");
    dir = home.path() / "DATA" / "P1";
    PutRow(dir, "NCODE1.DBF", "F_CODE=|F_SEQ=1");
    PutRow(dir, "NCODE1.DBF", "F_CODE=H01|F_SEQ=1");
    PutRow(dir, "HCODE2.DBF", "F_CODE=H09");
    EXPECT_FALSE(vyn::DeleteUnrelatedData("P1", Tick({})));
    EXPECT_EQ(msgs.texts().back(), "내역서가 없는 프로젝트는 무관자료 삭제작업을 할 수 없습니다.");
    EXPECT_EQ(TableRows(dir, "NCODE1.DBF"), "H01/1/");
    EXPECT_EQ(TableRows(dir, "HCODE2.DBF"), "H09");
    EXPECT_EQ(vyn::ReadErrorFile(ErrFile()).size(), 1u);

    // Cancelled dialog, an archived folder, an unregistered code.
    EXPECT_FALSE(vyn::DeleteUnrelatedData("P1", [](vyn::PurgeKinds&) { return false; }));
    EXPECT_EQ(TableRows(dir, "HCODE2.DBF"), "H09");
    fs::create_directories(home.path() / "DATA" / "P2");
    { std::ofstream(home.path() / "DATA" / "P2" / "VYN4.ZIP") << "PK"; }
    Register("P2", ".\\DATA\\P2");
    EXPECT_FALSE(vyn::DeleteUnrelatedData("P2", Tick({})));
    EXPECT_EQ(msgs.texts().back(),
              "이 프로젝트는 압축포장된 형태로 보관되어있기\r"
              "때문에  처리할 수 없습니다.\r\r압축해제를 하면 가능합니다.    ");
    EXPECT_FALSE(vyn::DeleteUnrelatedData("NONE", Tick({})));
    EXPECT_EQ(msgs.texts().back(),
              "데이타가 비정상이거나 버전이 다릅니다.\r프로젝트 검사를 먼저 수행하십시오");
}

TEST_F(PurgeTest, NothingToDeleteWritesNoFile) {
    AddProject("P1");
    dir = home.path() / "DATA" / "P1";
    PutRow(dir, "NCODE2.DBF", "F_CODE=A01");
    PutRow(dir, "NCODE1.DBF", "F_CODE=A01|F_SEQ=1|F_CODE1=H01");
    PutRow(dir, "HCODE2.DBF", "F_CODE=H01");
    fs::remove(ErrFile());
    ASSERT_TRUE(vyn::DeleteUnrelatedData("P1", Tick({})));
    EXPECT_EQ(msgs.texts().back(), "무관자료 삭제작업이 완료 되었습니다.");
    EXPECT_FALSE(fs::exists(ErrFile()));
    EXPECT_EQ(TableRows(dir, "HCODE2.DBF"), "H01");
}

// The marks' work table a stopped run left torn (cut in its header, in its
// records, or its index cut) is made again by the next run, which reads
// none of it.
TEST_F(PurgeTest, AMarksTableAStoppedRunLeftTornIsMadeAgain) {
    Build();
    vyn::TProjInfo p;
    p.SetProjPath(dir.string());
    ASSERT_TRUE(p.Open(true));
    const std::string work = vyn::WorkDir().string() + "\\";
    const struct {
        const char* what;
        const char* file;
        int keep; // bytes kept; negative: that many cut from the end
    } cases[] = {
        {"the table cut in its header", "T_SUB.DBF", 40},
        {"the table cut in its records", "T_SUB.DBF", -5},
        {"the table left empty", "T_SUB.DBF", 0},
        {"the index cut", "T_SUB.CDX", 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vyn::CollectSubCodes(work, "T_SUB", p, "A01", "IA"));
        const fs::path file = vyn::WorkDir() / c.file;
        ASSERT_TRUE(fs::exists(file));
        const auto size = std::intmax_t(fs::file_size(file));
        fs::resize_file(file, std::uintmax_t(c.keep >= 0 ? c.keep : size + c.keep));
        EXPECT_TRUE(vyn::CollectSubCodes(work, "T_SUB", p, "H01", "LI"));
        EXPECT_EQ(SubMarks(), "H02 H03 L01");
    }
}

TEST_F(PurgeTest, CollectSubCodesListsItemsBelowTheRootAndEndsOnCycles) {
    Build();
    vyn::TProjInfo p;
    p.SetProjPath(dir.string());
    ASSERT_TRUE(p.Open(true));
    const std::string work = vyn::WorkDir().string() + "\\";
    struct Case {
        const char* root;
        const char* options;
        const char* marks;
    };
    const Case cases[] = {
        // Bill items and analyses; E01 and E02 refer to each other unmarked.
        {"A01", "IA", "H01 H02 H03 H05 H06"},
        {"A01", "IAJ", "E01J E02J H01 H02 H03 H05 H06"},
        {"E01", "M", "M05J M07J"},
        {"E01", "SIJ", "E01J E02J"},
        {"H01", "LI", "H02 H03 L01"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vyn::CollectSubCodes(work, "T_SUB", p, c.root, c.options)) << c.root;
        EXPECT_EQ(SubMarks(), c.marks) << c.root << " " << c.options;
    }
}

} // namespace
} // namespace vyntest

namespace vyntest {
namespace {

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

// Each sync of the purge failed and each write of the analyses' list refused
// in turn: the purge fails, names the file, never says it was done, and
// what it left keeps every row a whole purge keeps (rows it deleted before
// stay deleted, as after a kill there).
class PurgeFailures : public InMemoryFolders, public PurgeTest {};

TEST_F(PurgeFailures, AFailedSyncOrWriteIsToldAndNotDone) {
    const vyn::PurgeKinds all{true, true, true, true};
    const std::string kept =
        std::string(kBillLeft) + kHLeft + kELeft + kLmeLeft + "JLME.DBF: M05 M07\n";
    std::string before;
    const FailedRun run{"purge",
                        [&] {
                            Reset();
                            Build();
                            before = Everything();
                        },
                        [&] { return vyn::DeleteUnrelatedData("P1", Tick(all)); },
                        {"무관자료 삭제작업이 완료 되었습니다."},
                        // The marks' work file (the list rows are stored in
                        // place); its first step cuts the new file to nothing.
                        "COPY.DBF",
                        2,
                        [&]() -> std::string {
                            const std::string now = Everything();
                            const auto have = Words(now), had = Words(before);
                            for (const std::string& w : Words(kept))
                                if (!have.count(w)) return now;
                            for (const std::string& w : have)
                                if (!had.count(w)) return now;
                            return "";
                        }};
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

} // namespace
} // namespace vyntest
