// Project copy on projects made by the table creators: the checked copy by
// class, memos byte for byte, the lump-sum conversion, the fast copy, copy
// errors that stop and remove what was written, and the table helpers.

#include "projects/projcopy.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "core/codescheme.h"
#include "core/setaside.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "xbase/status.h"
#include "projects_fixture.h"
#include "runfailures.h"

namespace vyntest {
namespace {

using Fields = std::map<std::string, std::string>;

// Reads the bytes in binary mode, so CR LF pairs and memo blocks compare exactly. A file that
// cannot be opened gives an empty string.
std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The helpers open a table of their own for the length of one call, so none is still held when a
// test starts the copy. They take the folder as an argument, so the same ones fill a source and
// read back a target.
class ProjCopyTest : public ProjectsTest {
public:
    fs::path Data(const std::string& name) { return home.path() / "DATA" / name; }

    // Appends first, since the field, memo and delete calls act on the record that Append made
    // current, and commits last. A failed ASSERT here returns only from this helper: the calling
    // test goes on with its next line.
    void Row(const fs::path& dir, const std::string& file, const Fields& fields,
             const std::string& memo = {}, bool deleted = false) {
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.string(), file, "CDX")) << file;
        vyn::xbase::Table& d = t.Data();
        ASSERT_TRUE(vyn::xbase::Done(d.Append()));
        for (const auto& [name, value] : fields)
            ASSERT_TRUE(vyn::xbase::Done(d.PutString(name, value))) << name;
        // An empty memo is not written at all, so the field stays as the append left it.
        if (!memo.empty()) ASSERT_TRUE(vyn::xbase::Done(d.WriteMemo("F_MEMO", memo)));
        // Marking comes after the fields are filled. The row stays in the file as a deleted record
        // until a pack, which is what the record count and the pack checks rely on.
        if (deleted) ASSERT_EQ(d.Delete(), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(d.Commit()));
    }
    // "code" or "code/child" of the live rows, in the table's CODE order.
    std::vector<std::string> Rows(const fs::path& dir, const std::string& file) {
        std::vector<std::string> out;
        vyn::TVynTable t;
        EXPECT_TRUE(t.OpenTable(dir.string(), file, "CDX")) << file;
        // EXPECT records a failed open but does not leave the function, so this return keeps the
        // walk below off a table that is not open.
        if (!t.Active()) return out;
        t.SetOrder(1);
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            vyn::xbase::Table& d = t.Data();
            std::string r = vyn::Trim(d.GetString("F_CODE"));
            // The child is added only where the table has both F_CODE1 and F_SEQ. In such a table
            // a row with no child still gets the slash: code A02 with an empty child reads "A02/".
            if (d.FieldIndex("F_CODE1") >= 0 && d.FieldIndex("F_SEQ") >= 0)
                r += "/" + vyn::Trim(d.GetString("F_CODE1"));
            out.push_back(r);
        }
        return out;
    }
    // Gives the memo of the first row whose trimmed code matches. "(none)" stands for no such row,
    // so a missing row cannot be mistaken for a row with an empty memo.
    std::string Memo(const fs::path& dir, const std::string& file, const std::string& code) {
        vyn::TVynTable t;
        EXPECT_TRUE(t.OpenTable(dir.string(), file, "CDX"));
        for (t.GoTop(); t.Active() && !t.Eof(); t.Skip())
            if (vyn::Trim(t.Data().GetString("F_CODE")) == code) {
                std::string m;
                EXPECT_TRUE(vyn::xbase::Done(t.Data().ReadMemo("F_MEMO", m)));
                return m;
            }
        return "(none)";
    }
    // A source project with rows of every class, a deleted row and rows
    // whose codes do not suit their tables.
    fs::path Source() {
        // Twenty rows in all, one of them deleted. The misfits are E09 in NCODE1, H77 in NCODE2,
        // A01 in HCODE1, H01 in ECODE1 and E01 in JCODE1. The expected rows of the checked and
        // fast copies and the counts 20 and 13 in TableHelpers depend on this list, so a row added
        // here changes them too.
        const fs::path s = MakeProjectFolder("SRC");
        Row(s, "NCODE1.DBF", {{"F_CODE", "A01"}, {"F_SEQ", "1"}, {"F_CODE1", "H01"}});
        Row(s, "NCODE1.DBF", {{"F_CODE", "E09"}, {"F_SEQ", "1"}, {"F_CODE1", "M01"}});
        Row(s, "NCODE1.DBF", {{"F_CODE", "A02"}, {"F_SEQ", "1"}}, {}, true);
        Row(s, "NCODE2.DBF", {{"F_CODE", "A01"}});
        Row(s, "NCODE2.DBF", {{"F_CODE", "H77"}});
        Row(s, "HCODE1.DBF", {{"F_CODE", "H01"}, {"F_SEQ", "1"}, {"F_CODE1", "L01"}});
        Row(s, "HCODE1.DBF", {{"F_CODE", "A01"}, {"F_SEQ", "1"}});
        Row(s, "HCODE2.DBF", {{"F_CODE", "H01"}});
        Row(s, "ECODE1.DBF", {{"F_CODE", "E01"}, {"F_SEQ", "1"}, {"F_CODE1", "M01"}});
        Row(s, "ECODE1.DBF", {{"F_CODE", "H01"}, {"F_SEQ", "1"}});
        Row(s, "ECODE2.DBF", {{"F_CODE", "E01"}});
        Row(s, "JCODE1.DBF", {{"F_CODE", "A"}, {"F_SEQ", "1"}, {"F_CODE1", "A01"}});
        // A child that is the single letter "F" belongs to the summary's valid rows: the checked
        // copy is expected to keep it, while the E01 row below is dropped for its own code.
        Row(s, "JCODE1.DBF", {{"F_CODE", "A"}, {"F_SEQ", "2"}, {"F_CODE1", "F"}});
        Row(s, "JCODE1.DBF", {{"F_CODE", "E01"}, {"F_SEQ", "1"}});
        Row(s, "JCODE2.DBF", {{"F_CODE", "A"}, {"F_DES", "총괄집계표"}});
        Row(s, "MCODE.DBF", {{"F_CODE", "M01"}, {"F_MA1", "1234.5"}});
        Row(s, "LCODE.DBF", {{"F_CODE", "L01"}, {"F_LA1", "98765"}});
        Row(s, "GCODE.DBF", {{"F_CODE", "G01"}});
        Row(s, "QCODE.DBF", {{"F_CODE", "Q01"}}, "A=1\r\nB=2");
        Row(s, "JLME.DBF", {{"F_CODE", "E01"}});
        return s;
    }
};

TEST_F(ProjCopyTest, CheckedCopyKeepsTheRowsThatSuitEachClass) {
    const fs::path src = Source();
    const fs::path dst = MakeProjectFolder("DST");
    Row(dst, "MCODE.DBF", {{"F_CODE", "MOLD"}}); // an older project's row is replaced
    vyn::ProjCopyOptions o;
    // Turns on the copy that goes record by record and tests the codes. The other options keep
    // their defaults, under which every table listed below is expected to receive its rows.
    o.CopyFast = false;
    ASSERT_TRUE(vyn::ProjCopy(src, dst, o)) << (msgs.texts().empty() ? "" : msgs.texts().back());
    // Exact lists, so a row too many fails as well as a row too few. MCODE shows M01 alone, which
    // proves that the MOLD row put in the target beforehand is gone.
    const std::map<std::string, std::vector<std::string>> want = {
        {"NCODE1.DBF", {"A01/H01"}}, // "E" code and the deleted row left out
        {"NCODE2.DBF", {"A01"}},
        {"HCODE1.DBF", {"H01/L01"}},
        {"HCODE2.DBF", {"H01"}},
        {"ECODE1.DBF", {"E01/M01"}},
        {"ECODE2.DBF", {"E01"}},
        {"JCODE1.DBF", {"A/A01", "A/F"}}, // the summary keeps its "A" rows
        {"JCODE2.DBF", {"A"}},
        {"MCODE.DBF", {"M01"}},
        {"LCODE.DBF", {"L01"}},
        {"GCODE.DBF", {"G01"}},
        {"QCODE.DBF", {"Q01"}},
        {"JLME.DBF", {"E01"}},
    };
    for (const auto& [file, rows] : want)
        EXPECT_EQ(Rows(dst, file), rows) << file;
    EXPECT_EQ(Memo(dst, "QCODE.DBF", "Q01"), "A=1\r\nB=2");
    vyn::TVynTable m;
    ASSERT_TRUE(m.OpenTable(dst.string(), "MCODE.DBF", "CDX"));
    // The price went in as "1234.5" and comes back as the field stores it: right-aligned in 16
    // characters with three decimals.
    EXPECT_EQ(m.Data().GetString("F_MA1"), "        1234.500");

    // Kinds not chosen stay empty.
    const fs::path only = MakeProjectFolder("ONLY");
    vyn::ProjCopyOptions k;
    k.CopyFast = false;
    // CopyJajae is not switched off, and that is the choice that brings MCODE over. The tables of
    // the other kinds must still exist and open, only without rows.
    k.CopyIl = k.CopyJung = k.CopyNae = k.CopySurang = k.CopyKyung = k.CopyNoim = false;
    ASSERT_TRUE(vyn::ProjCopy(src, only, k));
    EXPECT_EQ(Rows(only, "MCODE.DBF"), std::vector<std::string>{"M01"});
    EXPECT_TRUE(Rows(only, "NCODE1.DBF").empty());
    EXPECT_TRUE(Rows(only, "LCODE.DBF").empty());
}

TEST_F(ProjCopyTest, MemosArriveByteForByteInBothMethods) {
    const fs::path src = MakeProjectFolder("SRC");
    std::string big;
    // Each round adds 12 bytes: four of CP949 text, six of formula and the CR LF. 5,833 rounds
    // give 69,996, so the loop stops after 5,834 with 70,008 bytes.
    while (big.size() < 70000) // past 65,518 bytes, CP949 text and CR LF
        big += "\xB0\xA1\xB3\xAA=1+2*3\r\n";
    Row(src, "NCODE1.DBF", {{"F_CODE", "A01"}, {"F_SEQ", "1"}}, big);
    Row(src, "NCODE2.DBF", {{"F_CODE", "A01"}}, "short");
    for (bool fast : {true, false}) {
        // Each method gets a target of its own, so the second cannot pass on memos the first one
        // wrote.
        const fs::path dst = MakeProjectFolder(fast ? "FAST" : "CHECKED");
        vyn::ProjCopyOptions o;
        o.CopyFast = fast;
        ASSERT_TRUE(vyn::ProjCopy(src, dst, o));
        EXPECT_EQ(Memo(dst, "NCODE1.DBF", "A01"), big) << fast;
        EXPECT_EQ(Memo(dst, "NCODE2.DBF", "A01"), "short") << fast;
    }
}

TEST_F(ProjCopyTest, LumpSumCopyOfTheBillCarriesTheAmounts) {
    const fs::path src = MakeProjectFolder("SRC");
    // Pairs a child code with whether its row must become a lump-sum row. H01, M01, L01 and E01
    // convert. An "A" code, a plain number, "F01", an empty child and a child that is already "G"
    // must come through unchanged.
    const struct {
        const char* child;
        bool converted;
    } lines[] = {{"H01", true},   {"M01", true},  {"L01", true}, {"E01", true}, {"A05", false},
                 {"1234", false}, {"F01", false}, {"", false},   {"G", false}};
    // The reading loop below pairs row i with lines[i], so the sequence numbers 1 to 9 keep the
    // rows in the order of the table above. Being one digit long, they sort alike as text and as
    // numbers.
    int seq = 0;
    for (const auto& l : lines)
        Row(src, "NCODE1.DBF",
            {{"F_CODE", "A01"},
             {"F_SEQ", std::to_string(++seq)},
             {"F_CODE1", l.child},
             {"F_MA0", "100"},
             {"F_LA0", "20"},
             {"F_EQ0", "3"},
             {"F_QMOD", "7"},
             {"F_TUNIT", "X"},
             {"F_FORM", "FORM"},
             {"F_QINC", "5"}});
    for (bool fast : {true, false}) {
        const fs::path dst = MakeProjectFolder(fast ? "FAST" : "CHECKED");
        vyn::ProjCopyOptions o;
        o.CopyFast = fast;
        o.CopyIl = o.CopyJung = o.CopyJajae = o.CopyNoim = o.CopyKyung = o.CopySurang = false;
        // Must come after the kinds are chosen and before the copy, because it derives CopyLumpSum
        // from them. With only the bill's kind left among the tables, passing false selects the
        // conversion.
        vyn::SettleProjCopyChoice(o, false);
        ASSERT_TRUE(o.CopyLumpSum);
        ASSERT_TRUE(vyn::ProjCopy(src, dst, o));
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(dst.string(), "NCODE1.DBF", "CDX"));
        t.SetOrder(1);
        size_t i = 0;
        for (t.GoTop(); !t.Eof(); t.Skip(), ++i) {
            // Stops before lines[i] is read past its end if the copy made too many rows. The check
            // after the loop catches too few.
            ASSERT_LT(i, std::size(lines));
            vyn::xbase::Table& d = t.Data();
            const auto& l = lines[i];
            SCOPED_TRACE(std::string(l.child) + (fast ? " fast" : " checked"));
            // Both sides are 12 bytes wide, so the padding is compared too: a converted child must
            // be "G" and eleven blanks, with nothing left of the old code.
            EXPECT_EQ(d.GetString("F_CODE1").substr(0, 12),
                      vyn::PadBytes(l.converted ? "G" : l.child, 12));
            // In a converted row the amounts 100, 20 and 3 from F_MA0, F_LA0 and F_EQ0 arrive in
            // F_TQTY, F_TMOD and F_QVAL. F_QMOD becomes 1, F_QINC becomes 100 and F_FORM is
            // emptied. An unconverted row keeps 7, 5 and "FORM", and its three quantity fields
            // stay 0 because the source never set them.
            EXPECT_EQ(d.GetDouble("F_TQTY"), l.converted ? 100 : 0);
            EXPECT_EQ(d.GetDouble("F_TMOD"), l.converted ? 20 : 0);
            EXPECT_EQ(d.GetDouble("F_QVAL"), l.converted ? 3 : 0);
            EXPECT_EQ(d.GetDouble("F_QMOD"), l.converted ? 1 : 7);
            EXPECT_EQ(d.GetDouble("F_QINC"), l.converted ? 100 : 5);
            EXPECT_EQ(vyn::Trim(d.GetString("F_FORM")), l.converted ? "" : "FORM");
        }
        EXPECT_EQ(i, std::size(lines));
    }
}

TEST_F(ProjCopyTest, FastCopyTakesTheChosenFilesAndRebuildsIndexes) {
    const fs::path src = Source();
    const char* jisu[] = {"EJBIMK.DBF", "ESC_F1.DBF", "ESC_F1.FPT",  "ESC_F2.DBF",
                          "ESC_F2.FPT", "EJSPCL.DBF", "ESC_RSLT.DBF"};
    // The contents are plain text, not real tables, so the copy can succeed only if it moves these
    // files as bytes and does not try to open or pack them.
    for (const char* f : jisu)
        std::ofstream(src / f, std::ios::binary) << "index data " << f;
    std::ofstream(src / "SANVAR.DBF", std::ios::binary) << "variables";

    const fs::path all = MakeProjectFolder("ALL");
    ASSERT_TRUE(vyn::ProjCopy(src, all, vyn::ProjCopyOptions{}));
    // NCODE1.DBF is left out of this byte comparison because packing away its deleted row changes
    // the file. The tables listed have no deleted row, so the pack leaves them equal to the
    // source.
    for (const char* f : {"NCODE1.FPT", "JCODE2.DBF", "MCODE.DBF", "QCODE.FPT", "JLME.DBF",
                          "SANVAR.DBF", "ESC_RSLT.DBF"})
        EXPECT_EQ(Get(all / f), Get(src / f)) << f;
    // Every row as it is; the pack drops the deleted one.
    EXPECT_EQ(Rows(all, "NCODE1.DBF"), (std::vector<std::string>{"A01/H01", "E09/M01"}));
    // The indexes were rebuilt: a seek finds the copied row.
    vyn::TVynTable t;
    ASSERT_TRUE(t.OpenTable(all.string(), "MCODE.DBF", "CDX"));
    t.SetOrder(1);
    // The key is padded to the 12 bytes of F_CODE, since an exact seek has to match the full width
    // of the index key.
    EXPECT_TRUE(t.Engine().SeekExact(vyn::PadBytes("M01", 12)));

    // Only 지수조정데이타: the index set, SANVAR and JUNG beside empty tables.
    const fs::path jonly = MakeProjectFolder("JISU");
    vyn::ProjCopyOptions o;
    // CopyJisu is not touched. That AnyCopyKind still answers true with these seven off shows that
    // it is on by default.
    o.CopyNae = o.CopyIl = o.CopyJung = o.CopyJajae = o.CopyNoim = o.CopyKyung = o.CopySurang =
        false;
    ASSERT_TRUE(vyn::AnyCopyKind(o));
    ASSERT_TRUE(vyn::ProjCopy(src, jonly, o));
    for (const char* f : jisu)
        EXPECT_EQ(Get(jonly / f), Get(src / f)) << f;
    EXPECT_EQ(Get(jonly / "SANVAR.DBF"), "variables");
    EXPECT_TRUE(Rows(jonly, "NCODE1.DBF").empty());
    EXPECT_TRUE(Rows(jonly, "MCODE.DBF").empty());
}

TEST_F(ProjCopyTest, ACopyErrorStopsAndRemovesWhatWasWritten) {
    const fs::path src = MakeProjectFolder("SRC");
    Row(src, "NCODE1.DBF", {{"F_CODE", "A01"}, {"F_SEQ", "1"}}, "memo one");
    Row(src, "NCODE1.DBF", {{"F_CODE", "A02"}, {"F_SEQ", "3"}}, "memo two");
    {
        // The second row's memo points past the end of the memo file.
        vyn::xbase::Table t;
        // Opened through the engine's own table class to reach the raw field. The enclosing block
        // ends the table's life before the copy opens the same file.
        ASSERT_TRUE(vyn::xbase::Done(t.Open((src / "NCODE1.DBF").string())));
        // Goes by record number, not by index order: record 2 is the A02 row, the second one
        // appended.
        ASSERT_TRUE(vyn::xbase::Done(t.Go(2)));
        const int memo = t.FieldIndex("F_MEMO");
        // A memo field in the table holds a block number as ten characters, right-aligned: four
        // blanks and six digits here. Writing it raw changes only that pointer and stores no memo,
        // so the first row stays readable and the copy fails on the second.
        ASSERT_TRUE(vyn::xbase::Done(t.PutRaw(memo, "    999999")));
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    const fs::path dst = MakeProjectFolder("DST");
    // The clean-up after a failure may take project files only, so a stranger in the folder has to
    // survive it.
    std::ofstream(dst / "KEEP.TXT") << "not a project file";
    vyn::ProjCopyOptions o;
    o.CopyFast = false;
    EXPECT_FALSE(vyn::ProjCopy(src, dst, o));
    ASSERT_FALSE(msgs.texts().empty());
    const std::string text = msgs.texts().back();
    EXPECT_NE(text.find("NCODE1.DBF"), std::string::npos) << text;
    // The message names the row by code and sequence. F_SEQ is 3 while the record number is 2, so
    // this text cannot come from the record number.
    EXPECT_NE(text.find("[A02 3]"), std::string::npos) << text;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dst))
        left.push_back(e.path().filename().string());
    // The empty tables that MakeProjectFolder had put there are gone as well, not only the one
    // being written when the copy stopped.
    EXPECT_EQ(left, std::vector<std::string>{"KEEP.TXT"});

    // A file the fast copy cannot write stops it too.
    const fs::path dst2 = MakeProjectFolder("DST2");
    fs::remove(dst2 / "MCODE.DBF");
    // A folder that is not empty takes the table's name, so the file can neither be written over
    // it nor cleared away by a plain remove. It is therefore the one entry still there after the
    // clean-up below.
    fs::create_directories(dst2 / "MCODE.DBF" / "busy");
    EXPECT_FALSE(vyn::ProjCopy(src, dst2, vyn::ProjCopyOptions{}));
    EXPECT_NE(msgs.texts().back().find("MCODE.DBF"), std::string::npos);
    left.clear();
    for (const auto& e : fs::directory_iterator(dst2))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"MCODE.DBF"});
}

// A price too wide for the target's field (an older table's wider field)
// stops the record copy with the file, the row, the field and the reason,
// never a copy that silently leaves the price out.
TEST_F(ProjCopyTest, APriceTooWideForItsFieldStopsTheCopy) {
    const fs::path src = MakeProjectFolder("SRC");
    // The table and its index both go, so that the definition below builds a fresh pair with the
    // wider price field.
    for (const char* f : {"MCODE.DBF", "MCODE.CDX"})
        fs::remove(src / f);
    ASSERT_TRUE(vyn::CreateTableFromDef(
        src.string(), "MCODE", vyn::FoxDriver,
        {"", {{"F_CODE", 'C', 12, 0}, {"F_MA1", 'N', 20, 3}}, {{"CODE", "F_CODE", ""}}, {}}));
    // The value has 13 digits. With ".000" it takes 17 characters, which fit the source's 20 but
    // not the 16 of the standard field, where three decimals and the point leave room for 12
    // digits.
    Row(src, "MCODE.DBF", {{"F_CODE", "M01"}, {"F_MA1", "1200000000000"}});
    const fs::path dst = MakeProjectFolder("DST");
    vyn::ProjCopyOptions o;
    o.CopyFast = false;
    EXPECT_FALSE(vyn::ProjCopy(src, dst, o));
    ASSERT_FALSE(msgs.texts().empty());
    const std::string text = msgs.texts().back();
    for (const char* part : {"F_MA1", "MCODE.DBF", "[M01]", "숫자가 필드 폭을 넘습니다."})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(ProjCopyTest, ChoiceRules) {
    // The three choices come first, then the expected answers. Index data beside the bill still
    // counts as "bill only", whereas index data alone counts as a kind but not as the bill.
    const struct {
        const char* what;
        bool nae, il, jisu;
        bool any, billOnly;
    } cases[] = {
        {"bill only", true, false, false, true, true},
        {"bill and index data", true, false, true, true, true},
        {"bill and analyses", true, true, false, true, false},
        {"index data only", false, false, true, true, false},
        {"nothing", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        vyn::ProjCopyOptions o;
        o.CopyJung = o.CopyJajae = o.CopyNoim = o.CopyKyung = o.CopySurang = false;
        o.CopyNae = c.nae, o.CopyIl = c.il, o.CopyJisu = c.jisu;
        EXPECT_EQ(vyn::AnyCopyKind(o), c.any) << c.what;
        // True asks for the bill as it is: CopyNaeOnly and CopyAsIs follow the "bill only" answer,
        // and CopyLumpSum must stay off even where the bill stands alone.
        vyn::SettleProjCopyChoice(o, true);
        EXPECT_EQ(o.CopyNaeOnly, c.billOnly) << c.what;
        EXPECT_EQ(o.CopyAsIs, c.billOnly) << c.what;
        EXPECT_FALSE(o.CopyLumpSum) << c.what;
        // Settles the same options a second time, so the earlier answer must not stop the lump-sum
        // choice from being made.
        vyn::SettleProjCopyChoice(o, false);
        EXPECT_EQ(o.CopyLumpSum, c.billOnly) << c.what;
    }
}

// A conversion's old set left aside by a kill: put back over the new one
// while the new set was not whole yet; only removed once it stood.
TEST_F(ProjCopyTest, ASetAsideGoesBackOnlyUntilTheNewSetStands) {
    const fs::path dir = home.path() / "CONV";
    // Creates the parent folders first, so writing one file inside a set-aside folder is enough to
    // make that folder too.
    const auto write = [](const fs::path& f, const std::string& text) {
        fs::create_directories(f.parent_path());
        std::ofstream(f, std::ios::binary) << text;
    };
    const auto read = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The folder's name alone records how far the conversion got: the first means the new set was
    // not whole yet, the second that it was. Files and contents are the same in both rounds.
    for (const char* aside : {vyn::kMovedAsideFolder, vyn::kMovedAsideDone}) {
        SCOPED_TRACE(aside);
        fs::remove_all(dir);
        write(dir / "NCODE1.DBF", "new");
        write(dir / aside / "NCODE1.DBF", "old");
        // The call is given the first name in both rounds, so it has to find a folder under the
        // "done" name by itself. Either way the folder is gone afterwards; only the surviving text
        // differs.
        ASSERT_TRUE(vyn::PutBackSetAside(dir, dir / vyn::kMovedAsideFolder));
        const bool whole = std::string(aside) == vyn::kMovedAsideDone;
        EXPECT_EQ(read(dir / "NCODE1.DBF"), whole ? "new" : "old");
        EXPECT_FALSE(fs::exists(dir / aside));
    }
    // Dropped once the new set stands: nothing left.
    write(dir / vyn::kMovedAsideFolder / "FILE1.DBF", "old");
    // Both names are checked afterwards, so the old set may not remain under the "done" name
    // either.
    ASSERT_TRUE(vyn::DropSetAside(dir, dir / vyn::kMovedAsideFolder));
    EXPECT_FALSE(fs::exists(dir / vyn::kMovedAsideFolder));
    EXPECT_FALSE(fs::exists(dir / vyn::kMovedAsideDone));
}

TEST_F(ProjCopyTest, TableHelpers) {
    const fs::path src = Source();
    // NCODE2 2, NCODE1 3 (one deleted), HCODE2 1, HCODE1 2, MCODE 1, LCODE 1,
    // ECODE2 1, ECODE1 2, GCODE 1, QCODE 1, JCODE2 1, JCODE1 3, JLME 1.
    EXPECT_EQ(vyn::CountProjectRecords(src), 20);
    fs::remove(src / "GCODE.DBF"); // the count ends there
    // Tables are counted in the order listed above: 2+3+1+2+1+1+1+2 = 13 up to ECODE1. QCODE,
    // JCODE2, JCODE1 and JLME come after the missing GCODE and are not counted, though they are
    // still there.
    EXPECT_EQ(vyn::CountProjectRecords(src), 13);

    // The missing table is named, with the reason.
    EXPECT_FALSE(vyn::PackReindexProject(src));
    // The whole text is compared, so the carriage returns between heading, path and reason are
    // part of what is promised.
    EXPECT_EQ(msgs.texts().back(), "Pack/ReIndex도중 오류가 발생했습니다.\r" +
                                       vyn::PathText(src / "GCODE.DBF") + "\r" +
                                       vyn::xbase::StatusText(vyn::xbase::Status::NotFound));

    const fs::path other = MakeProjectFolder("OTHER");
    // The first four names must go along with the standard tables, even though they hold no real
    // table data. NOTE.TXT and the Report folder must stay.
    for (const char* f : {"ESC_F1.DBF", "EJBIMK.CDX", "FILE1.DBF", "ECODE.DBF", "NOTE.TXT"})
        std::ofstream(other / f) << "x";
    fs::create_directories(other / "Report");
    vyn::DeleteProjectFiles(other);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(other))
        left.push_back(e.path().filename().string());
    // A directory walk has no fixed order, so the two names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"NOTE.TXT", "Report"}));

    const fs::path copy = home.path() / "COPY";
    fs::create_directories(copy);
    // Copies into a folder with no tables yet and takes the index files as they are. Unlike the
    // pack above, it still succeeds when a table is missing.
    ASSERT_TRUE(vyn::CopyProjectFiles(src, copy));
    EXPECT_EQ(Get(copy / "NCODE1.FPT"), Get(src / "NCODE1.FPT"));
    EXPECT_EQ(Get(copy / "QCODE.CDX"), Get(src / "QCODE.CDX"));
    EXPECT_FALSE(fs::exists(copy / "GCODE.DBF")); // missing in the source: skipped
}

TEST(OldBookRef, Decoding) {
    using namespace std::string_literals;
    // In the first case bytes 3 and 4, 0x39 0x30, are the low and high half of 0x3039, which is
    // 12345 and follows the letters as a number five wide. Bytes 7 and 8, 0x2C 0x01, give 0x012C,
    // page 300. Eight bytes are enough, as the fourth case shows; seven are refused.
    const struct {
        // A std::string built from an "s" literal keeps its zero bytes. A plain character pointer
        // would end the value at the first one and lose the page bytes behind it.
        std::string raw;
        bool ok;
        const char* page;
        const char* book;
    } cases[] = {
        {"PR\x39\x30xx\x2C\x01    "s, true, "300", "PR12345"},
        {"PR\0\x30xx\x05\x00    "s, true, "5", "PR    0"}, // text ends before byte 3
        {"PRA\0xx\x00\x00    "s, true, "0", "PR   65"},    // byte 4 after the end
        {"\0\0\0\0\0\0\x10\x27"s, true, "10000", "    0"}, // nothing stored
        {"PR12345"s, false, "", ""},                       // too narrow
    };
    for (const auto& c : cases) {
        std::string page, book;
        EXPECT_EQ(vyn::DecodeOldBookBytes(c.raw, page, book), c.ok) << c.raw;
        // After a refusal the two outputs are not looked at; only the false result counts.
        if (!c.ok) continue;
        EXPECT_EQ(page, c.page) << c.raw;
        EXPECT_EQ(book, c.book) << c.raw;
    }
}

// Bases are built in the order listed, so InMemoryFolders is set up before the project fixture and
// torn down after it.
class ProjCopyFailures : public InMemoryFolders, public ProjCopyTest {};

// Each sync of a record copy failed and each write of the target's bill
// table refused in turn: the copy fails, names the file, and leaves no
// project file in the target (the copy's files are removed).
TEST_F(ProjCopyFailures, AFailedSyncOrWriteIsToldAndLeavesNoHalfCopy) {
    // Declared outside the lambdas, which hold them by reference: the set-up step assigns them,
    // and the copy and the leftover check read them. The set-up must therefore run before the
    // other two in every round.
    fs::path src, dst;
    const FailedRun run{"project copy",
                        [&] {
                            // Starts again from nothing, so whatever a failed round left cannot
                            // affect the next one.
                            Reset();
                            src = Source();
                            dst = MakeProjectFolder("DST");
                        },
                        [&] {
                            vyn::ProjCopyOptions o;
                            o.CopyFast = false;
                            return vyn::ProjCopy(src, dst, o);
                        },
                        {},
                        "/DST/NCODE1.DBF",
                        1,
                        [&]() -> std::string {
                            // Joins the names still in the target. An empty string means that
                            // nothing remained.
                            std::string left;
                            for (const auto& e : fs::directory_iterator(dst))
                                left += e.path().filename().string() + " ";
                            return left;
                        }};
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

// Each refused write of the target's bill table (a row's store or the
// hold's final write-out) is told once, with the table's path and the
// reason.
TEST_F(ProjCopyFailures, ARefusedWriteIsToldOnceWithThePathAndTheReason) {
    vyn::ProjCopyOptions o;
    o.CopyFast = false;
    int writes = 0, told = 0;
    // Round 0 refuses nothing and counts the writes; the later rounds refuse write 1, 2 and so on
    // up to that count. The test for 0 is needed because writes is still 0 when the loop starts.
    // With 5 writes the loop runs six times.
    for (int nth = 0; nth == 0 || nth <= writes; ++nth) {
        Reset();
        const fs::path src = Source(), dst = MakeProjectFolder("DST");
        // Marks how many messages were already shown, so that only those of this round are
        // examined further down.
        const size_t shown = msgs.shown().size();
        // Lives until the end of the round, so it covers the copy and is gone before the next
        // round makes its projects.
        FailedWriteFor refuse("/DST/NCODE1.DBF", nth);
        const bool done = vyn::ProjCopy(src, dst, o);
        if (nth == 0) {
            ASSERT_TRUE(done);
            writes = refuse.Steps();
            ASSERT_GT(writes, 0);
            continue;
        }
        // Only a round in which a write was really refused and the copy failed has a message to
        // check. The count of such rounds is tested after the loop, so the test cannot pass with
        // none of them examined.
        if (!refuse.Refused() || done) continue;
        ++told;
        const std::vector<std::string> all = msgs.texts();
        const std::vector<std::string> texts(all.begin() + std::ptrdiff_t(shown), all.end());
        const std::string file = vyn::PathText(dst / "NCODE1.DBF");
        const auto naming = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(file) != std::string::npos;
        });
        // Must stop the test here if no message names the file, because the iterator is
        // dereferenced below.
        ASSERT_NE(naming, texts.end()) << "write " << nth << ": " << all.back();
        // Exactly one message may carry the path: the failure must not be reported again by an
        // outer step of the copy.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& t) { return t.find(file) != std::string::npos; }),
                  1)
            << "write " << nth;
        EXPECT_NE(naming->find(vyn::xbase::StatusText(vyn::xbase::Status::IoError)),
                  std::string::npos)
            << *naming;
        // and what became of the copy, last
        EXPECT_NE(texts.back().find("복사를 멈추고 새 프로젝트의 자료를 지웠습니다."), std::string::npos)
            << "write " << nth << ": " << texts.back();
    }
    EXPECT_GT(told, 0);
}

} // namespace
} // namespace vyntest
