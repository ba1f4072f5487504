/*
 * Checks how codes named in formula memos are found and replaced, how memos are read from table
 * files, and how a change of code spreads through a project's tables. The text helpers run on
 * lists of inputs and wanted results. The reading tests build small tables in a temp folder, some
 * with a memo file cut short, and compare plain reads, cached reads and reads made ahead. The
 * ProjectChange tests fill real project tables, call ChangeCodeInProject and look at the outcome
 * through separately opened tables. FatalMemoFlag and the engine's lock timeout outlive a test, so
 * the code that alters them puts them back.
 */
#include "core/memorefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace vyn {
namespace {

namespace fs = std::filesystem;

// Korean syllables whose second byte reads as "M" and "m".
const std::string kTrailM = "\x81\x4D"; // 갡
// Followed by "X1", this gives the bytes 81 6D 58 31: one longer name, in which X1 must not be
// taken for a name of its own.
const std::string kTrailm = "\x81\x6D"; // 걅

// A code counts only as a whole name between tildes, quotes or quoted brackets, in either case of
// letters. Once something matches, blanks inside the other tilde pairs go too, so "~ H001 ~" comes
// back as "~H001~" though only M001 was asked for.
TEST(MemoRefs, ReplaceCodeRef) {
    struct Case {
        std::string memo, oldCode, newCode, want;
    };
    // The kTrailM row holds the bytes 81 4D 30 30 31. A plain byte search would find "M001" from
    // the second byte on and tear the syllable apart, so the text has to be walked by whole
    // characters. In the row with a line break the tilde is not closed on its own line, so nothing
    // there is a reference.
    const Case cases[] = {
        {"A=~m001~+~ M001 .LA~*2", "m001", " M100", "A=~M100~+~M100.LA~*2"},
        {"A=~M0011~+~M001~", "M001", "M100", "A=~M0011~+~M100~"},
        {"철근~M001~가공 \"M001\" '[M001]'", "M001", "M100", "철근~M100~가공 \"M100\" '[M100]'"},
        {"A=~자재 M001\r\nB=M001~", "M001", "M100", "A=~자재 M001\r\nB=M001~"},
        {"합계=~ H001 ~+~M001.LA~", "M001", "M100", "합계=~H001~+~M100.LA~"},
        {"A=M001+MA(M001)", "M001", "M100", "A=M001+MA(M001)"}, // bare names stay
        {"A=~H001~", "M001", "M100", "A=~H001~"},               // untouched when absent
        {"~" + kTrailM + "001~", "M001", "M100", "~" + kTrailM + "001~"},
        {"  ", "M001", "M100", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceCodeRef(c.memo, c.oldCode, c.newCode), c.want) << c.memo;
}

// Unlike ReplaceCodeRef, this keeps the blanks inside tildes: "~ X1 .LA~" becomes "~ Y22 .LA~".
// Brackets count only within quoted text, and a bare X1 stays.
TEST(MemoRefs, ReplaceMemoToken) {
    struct Case {
        std::string memo, want;
    };
    // The ending depends on whether the letters X1 occur at all, not on whether anything was
    // replaced: "B=[X1]" gains a line end though its text stays, while "A=~Z9~" comes back as it
    // was. Blanks at the very end of the memo are cut, but those after "~X10~" on an earlier line
    // are kept.
    const Case cases[] = {
        {"A=~X1~+\"X1\"+X1", "A=~Y22~+\"Y22\"+X1\r\n"},
        {"A=~ X1 .LA~", "A=~ Y22 .LA~\r\n"},
        {"'길이[X1] 및 X1'", "'길이[Y22] 및 X1'\r\n"},
        {"B=[X1]", "B=[X1]\r\n"}, // brackets outside quoted text
        {"'a' [X1]", "'a' [X1]\r\n"},
        {"C=~X10~   \r\n\r\nx1=~x1~", "C=~X10~   \r\n\r\nx1=~Y22~\r\n"},
        {"A=~X1~ X1   ", "A=~Y22~ X1\r\n"},
        {"A=~" + kTrailm + "X1~", "A=~" + kTrailm + "X1~\r\n"},
        {"A=~Z9~", "A=~Z9~"}, // the name does not occur: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceMemoToken(c.memo, "X1", "Y22"), c.want) << c.memo;
}

TEST(MemoRefs, SmallHelpers) {
    std::string code, suffix;
    // The split falls at the dot, which stays with the suffix. Both parts lose their outer blanks,
    // but the blank inside ". LA" remains.
    SplitCodeSuffix(" M001 . LA ", code, suffix);
    EXPECT_EQ(code, "M001");
    EXPECT_EQ(suffix, ". LA");
    // The strings still hold the first answer here, so the empty suffix below shows that a code
    // without a dot clears what was there.
    SplitCodeSuffix(" H1 ", code, suffix);
    EXPECT_EQ(code, "H1");
    EXPECT_EQ(suffix, "");

    struct Case {
        const char* in;
        const char* refPart;
        const char* unquoted;
        bool odd;
        int dots, gts;
    };
    // In the third row 'a' is removed as a quoted part, b stays, and the quote left open takes c
    // with it, giving " >>b"; three quotes make the odd count. Leading blanks are skipped before
    // dots or ">" are counted, but in "..>x" the ">" is not first, so its count is 0.
    const Case cases[] = {
        {" ~h001.la~ ", "H001", " ~h001.la~ ", false, 0, 0},
        {"  ..>x", "", "  ..>x", false, 2, 0},
        {" >>'a'b'c", ">>'A'B'C", " >>b", true, 0, 2},
        {"'안녕'=1", "'안녕'=1", "=1", false, 0, 0},
        {"", "", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RefCodePart(c.in), c.refPart);
        EXPECT_EQ(RemoveQuoted(c.in), c.unquoted);
        EXPECT_EQ(HasOddQuotes(c.in), c.odd);
        EXPECT_EQ(LeadingDotCount(c.in), c.dots);
        EXPECT_EQ(LeadingGtCount(c.in), c.gts);
    }
}

TEST(MemoRefs, CollectReferences) {
    // The second line has no "=" and so is no assignment, which keeps L001 out of every result. In
    // the last line the trail byte of kTrailM followed by "A(" looks like "MA(", yet Q1 must not
    // be collected.
    const std::string memo = " a = ~M001.LA~ * MA(H002) '~Z9~ 비고' \r\n"
                             "설명 ~L001~\r\n"
                             "b=~m001~+LA(L002)+EQ(E001)+TOT(G01)+~~+~M3\r\n"
                             "c=자재" +
                             kTrailM + "A(Q1)\r\n";
    std::vector<std::string> lines;
    // The wanted size of 3 holds only if the old entry is cleared: four memo lines, less the one
    // without "=".
    lines.push_back("stale");
    CollectAssignLines(memo, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "A=~M001.LA~*MA(H002)");
    EXPECT_EQ(lines[1], "B=~M001~+LA(L002)+EQ(E001)+TOT(G01)+~~+~M3");

    // This list is cleared as well. M001 occurs twice in the lines but is listed once, and neither
    // the empty "~~" nor the unclosed "~M3" adds a code.
    std::vector<std::string> refs{"stale"};
    CollectTildeRefs(lines, refs);
    EXPECT_EQ(refs, (std::vector<std::string>{"M001", "H002", "L002", "E001", "G01"}));

    struct Case {
        int kind;
        std::vector<std::string> want;
    };
    // Each kind picks its own references. H002, written as MA(H002), comes only with kind 5, which
    // takes them all, and kind 0 adds nothing.
    const Case cases[] = {
        {1, {"X", "M001"}},
        {2, {"X", "L002"}},
        {3, {"X", "E001"}},
        {4, {"X", "G01"}},
        {5, {"X", "M001", "H002", "L002", "E001", "G01"}},
        {0, {"X"}},
    };
    for (const Case& c : cases) {
        // Unlike the two collectors above, ExtractMemoRefs adds to the list it is given, so "X"
        // has to stay in front.
        std::vector<std::string> list{"X"};
        ExtractMemoRefs(memo, c.kind, list);
        EXPECT_EQ(list, c.want) << c.kind;
    }
}

// NAME.DBF in the folder with one record per memo (blank: none), the last
// memo's block cut off the memo file (a damaged memo); its path.
std::string TableWithDamagedLastMemo(const vyntest::TempDir& dir, const std::string& name,
                                     const std::vector<std::string>& memos) {
    const std::string path = dir.str() + "/" + name + ".DBF";
    const std::vector<xbase::FieldDef> fields = {{"F_CODE", 'C', 12, 0}, {"F_MEMO", 'M', 10, 0}};
    EXPECT_EQ(xbase::Table::Create(path, fields), xbase::Status::Ok);
    {
        // The table object ends with this block, before the memo file is shortened below.
        xbase::Table t;
        EXPECT_EQ(t.Open(path), xbase::Status::Ok);
        for (const std::string& m : memos) {
            EXPECT_EQ(t.Append(), xbase::Status::Ok);
            // A blank memo is never written, so its record refers to no block at all. The last
            // memo of the list must therefore not be blank, or the cut would fall on the memo
            // before it.
            if (!m.empty()) EXPECT_EQ(t.WriteMemo("F_MEMO", m), xbase::Status::Ok);
            EXPECT_EQ(t.Commit(), xbase::Status::Ok);
        }
    }
    const fs::path fpt = dir.path() / (name + ".FPT");
    // Callers end their list with a memo of one to three characters, so a cut this small reaches
    // its block and leaves the memos before it readable.
    fs::resize_file(fpt, fs::file_size(fpt) - 64);
    return path;
}

// ReadMemoField of a record: its answer and text (from "old"), and for a
// damaged memo the message and the flag.
struct MemoRead {
    uint32_t rec;
    bool ok;
    // For a failed read this is "old", since ReadMemoField leaves the caller's string alone when
    // it fails.
    std::string text;
};
// The ASSERT checks leave only this function, so a caller's loop still goes on to its next record.
void ExpectMemoRead(xbase::Table& t, const MemoRead& c) {
    SCOPED_TRACE(c.rec);
    ASSERT_EQ(t.Go(c.rec), xbase::Status::Ok);
    ScriptedMessages msgs;
    // ReadMemoField raises this global flag on failure; it has to start down for the comparison
    // with !c.ok to mean anything.
    FatalMemoFlag = false;
    std::string text = "old";
    EXPECT_EQ(ReadMemoField(t, "F_MEMO", text), c.ok);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(FatalMemoFlag, !c.ok);
    // An ASSERT, because the lines below index the first message and must not run when there is
    // none.
    ASSERT_EQ(msgs.shown().size(), c.ok ? 0u : 1u);
    if (!c.ok) {
        EXPECT_EQ(msgs.shown()[0].caption, "치명적오류");
        // The length counts bytes, and each syllable takes two: 10 for the first word, 1 for the
        // blank, 6 for the second word, 1 for the blank and 2 for the last syllable make 20, so
        // the cut falls between characters.
        EXPECT_EQ(msgs.shown()[0].text.substr(0, 20), "산출근거식 내용에 치");
    }
    FatalMemoFlag = false;
}

TEST(MemoRefs, ReadMemoFieldAndQuiet) {
    vyntest::TempDir dir;
    // Exactly MemoMaxLength characters can still be read (record 3); one more is refused as if
    // damaged (record 4), though that memo is whole in the file. Record 5 is the one cut off.
    const std::string longest(MemoMaxLength, 'x');
    const std::string path =
        TableWithDamagedLastMemo(dir, "MEMO", {"", "철근 ~M001~", longest, longest + "y", "z"});

    xbase::Table t;
    ASSERT_EQ(t.Open(path), xbase::Status::Ok);
    const MemoRead cases[] = {
        {1, true, ""},     {2, true, "철근 ~M001~"}, {3, true, longest},
        {4, false, "old"}, {5, false, "old"},
    };
    for (const MemoRead& c : cases) {
        ExpectMemoRead(t, c);
        ScriptedMessages msgs;
        std::string text = "old";
        EXPECT_EQ(ReadMemoQuiet(t, "F_MEMO", text), c.ok);
        // The quiet read differs on failure: it empties the text where ReadMemoField keeps the old
        // one, and it shows no message.
        EXPECT_EQ(text, c.ok ? c.text : "");
        EXPECT_TRUE(msgs.shown().empty());
    }
}

// A live read cache answers repeated reads of the tables it names from
// memory; a memo written meanwhile may take the block of a memo read before,
// and is read afresh once the writer forgets the kept memos.
TEST(MemoRefs, ReadCacheKeepsMemosUntilOneIsWritten) {
    vyntest::TempDir dir;
    const std::vector<xbase::FieldDef> fields = {{"F_CODE", 'C', 12, 0}, {"F_MEMO", 'M', 10, 0}};
    // Opened alone, a table gives a freed memo block to its next memo.
    auto open = [&](xbase::Table& t, const std::string& name) {
        const std::string path = dir.str() + "/" + name + ".DBF";
        ASSERT_EQ(xbase::Table::Create(path, fields), xbase::Status::Ok);
        ASSERT_EQ(t.Open(path, {true, false}), xbase::Status::Ok);
        for (const char* m : {"one", "two"}) {
            ASSERT_EQ(t.Append(), xbase::Status::Ok);
            ASSERT_EQ(t.WriteMemo("F_MEMO", m), xbase::Status::Ok);
            ASSERT_EQ(t.Commit(), xbase::Status::Ok);
        }
    };
    auto read = [](xbase::Table& t, uint32_t rec) {
        std::string text = "old";
        EXPECT_EQ(t.Go(rec), xbase::Status::Ok);
        EXPECT_TRUE(ReadMemoField(t, "F_MEMO", text));
        return text;
    };
    // Record 1 takes a new memo; record 3's memo takes its old block.
    auto rewrite = [](xbase::Table& t, uint32_t oldBlock) {
        // Writing a new memo to record 1 frees the block of "one", and the record appended next is
        // the one to take it up.
        ASSERT_EQ(t.Go(1), xbase::Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", "uno"), xbase::Status::Ok);
        ASSERT_EQ(t.Commit(), xbase::Status::Ok);
        ASSERT_EQ(t.Append(), xbase::Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", "tre"), xbase::Status::Ok);
        ASSERT_EQ(t.Commit(), xbase::Status::Ok);
        // Proves the block was really taken again; without that the test would say nothing about
        // stale memos. The 1 is the place of F_MEMO in the field list, counted from 0, not a
        // record number, and the current record is the new third one.
        ASSERT_EQ(t.MemoBlock(1), oldBlock);
    };
    xbase::Table named, other;
    open(named, "NAMED");
    open(other, "OTHER");
    // Names only the first table, so the second shows the behaviour without a cache. Declared
    // after both tables, the cache is destroyed before them.
    MemoReadCache cache({&named});
    for (xbase::Table* t : {&named, &other}) {
        // These reads come before the rewrite on purpose: the cache must already hold "one" when
        // its block changes hands.
        EXPECT_EQ(read(*t, 1), "one");
        EXPECT_EQ(read(*t, 2), "two");
        ASSERT_EQ(t->Go(1), xbase::Status::Ok);
        // The block number is fetched before rewrite runs, so it is still that of "one".
        rewrite(*t, t->MemoBlock(1));
    }
    // The table not named was never kept: read afresh without a word.
    EXPECT_EQ(read(other, 3), "tre");
    // Record 3 now has the block under which "one" was read, so the kept memos must go before the
    // named table is read again.
    ForgetReadMemos();
    // Records 1 and 3 come twice, so the second reads check what was kept after the forgetting.
    const struct {
        uint32_t rec;
        const char* want;
    } cases[] = {{1, "uno"}, {2, "two"}, {3, "tre"}, {1, "uno"}, {3, "tre"}};
    for (const auto& c : cases)
        EXPECT_EQ(read(named, c.rec), c.want) << c.rec;
}

TEST(MemoRefs, ReadCacheGivesBackLongAndEmptyMemosWhole) {
    vyntest::TempDir dir;
    const std::string path = dir.str() + "/LONG.DBF";
    const std::vector<xbase::FieldDef> fields = {{"F_CODE", 'C', 12, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(xbase::Table::Create(path, fields), xbase::Status::Ok);
    xbase::Table t;
    ASSERT_EQ(t.Open(path, {true, false}), xbase::Status::Ok);
    // Longest readable memos, more of them than one block of the cache
    // holds, between short and empty ones.
    std::vector<std::string> memos;
    // Of every four memos the first and third are of full length, the second is short and the
    // fourth empty: 0 is all "a", 1 is "m1", 2 is all "c", 3 is empty. The test for the empty one
    // comes first because 3 is odd too.
    for (int i = 0; i < 40; ++i)
        memos.push_back(i % 4 == 3   ? std::string()
                        : i % 2 == 1 ? "m" + std::to_string(i)
                                     : std::string(MemoMaxLength, char('a' + i % 26)));
    for (const std::string& m : memos) {
        ASSERT_EQ(t.Append(), xbase::Status::Ok);
        // Empty memos are written here as well, unlike in TableWithDamagedLastMemo, which skips
        // them.
        ASSERT_EQ(t.WriteMemo("F_MEMO", m), xbase::Status::Ok);
        ASSERT_EQ(t.Commit(), xbase::Status::Ok);
    }
    MemoReadCache cache({&t});
    // The first pass reads each memo for the first time and the second asks for the same ones
    // again; both must give the same text.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t rec = 1; rec <= memos.size(); ++rec) {
            // An empty memo has to replace this text, so one that is merely skipped would show.
            std::string text = "old";
            ASSERT_EQ(t.Go(rec), xbase::Status::Ok);
            ASSERT_TRUE(ReadMemoField(t, "F_MEMO", text));
            EXPECT_EQ(text, memos[rec - 1]) << "pass " << pass << " record " << rec;
        }
}

// Memos read ahead on another thread answer as the file does: long ones
// whole, a blank one empty, a damaged one (and a listed block no record
// holds) left to ReadMemoField with its message and flag. The answers come
// from what was read ahead until the kept memos are forgotten.
TEST(MemoRefs, ReadAheadAnswersAsTheFileDid) {
    vyntest::TempDir dir;
    const std::string longX(MemoMaxLength, 'x'), longY(MemoMaxLength, 'y');
    const std::string path =
        TableWithDamagedLastMemo(dir, "AHEAD", {"one", longX, "", "two", longY, "three", "cut"});
    const fs::path fpt = dir.path() / "AHEAD.FPT";

    xbase::Table t;
    ASSERT_EQ(t.Open(path), xbase::Status::Ok);
    // The made-up block is the one no record holds. It also fills place 0, so that blocks[rec] is
    // the block of record rec.
    std::vector<uint32_t> blocks = {999999};
    for (uint32_t rec = 1; rec <= 7; ++rec) {
        ASSERT_EQ(t.Go(rec), xbase::Status::Ok);
        blocks.push_back(t.MemoBlock(1));
    }
    MemoReadCache cache({&t});
    ReadMemosAhead({{&t, blocks}});
    // Reading ahead must be over before the file is changed below, or record 4 could already be
    // read as "TWO".
    StopReadingMemosAhead(true);
    // "two" changes in the file behind the table's back: read ahead, the
    // text is still the one the file held.
    {
        std::ifstream in(fpt, std::ios::binary);
        unsigned char head[8] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        // The memo file's header keeps the block size in bytes 6 and 7, high byte first: 0 and 64
        // give 64.
        const uint64_t blockSize = uint64_t(head[6]) << 8 | head[7];
        // Opened for reading and writing together, since writing alone would empty the file.
        std::fstream out(fpt, std::ios::binary | std::ios::in | std::ios::out);
        // Skips the block's 8-byte header to reach the text: block 10 of 64 bytes would give 10 *
        // 64 + 8 = 648. The new word is as long as the old one, so the length stored in the header
        // stays right.
        out.seekp(std::streamoff(blocks[4] * blockSize + 8));
        out.write("TWO", 3);
    }
    // Record 2 is asked for again after the damaged record, to show that a failed read does not
    // spoil the memos already kept.
    const MemoRead cases[] = {{1, true, "one"},  {2, true, longX}, {3, true, ""},
                              {4, true, "two"},  {5, true, longY}, {6, true, "three"},
                              {7, false, "old"}, {2, true, longX}};
    for (const MemoRead& c : cases)
        ExpectMemoRead(t, c);
    // Forgotten (a memo was written): read afresh.
    ForgetReadMemos();
    ExpectMemoRead(t, {4, true, "TWO"});
}

// A project in a temp folder with its thirteen tables open in a slot object.
class ProjectChange : public testing::Test {
protected:
    // The tests name records by number, which is the order of the calls here: the line for H001,
    // for example, is record 3 of TblNCode1. A line added in between shifts those numbers.
    void SetUp() override {
        ASSERT_TRUE(CreateProjectTables(dir_.str(), FoxDriver));
        p_.SetProjPath(dir_.str());
        ASSERT_TRUE(p_.Open(true));
        AddItem(TblNCode2, "A001", "합계=~M001~*2\r\n비고='M001'");
        // M0011 begins with the code the tests change and must stay as it is.
        AddItem(TblNCode2, "A002", "X=~M0011~");
        AddItem(TblNCode2, "A003", "");
        AddItem(TblNCode2, "A004", "Y=\"H001\"");
        AddLine(TblNCode1, "A001", 10, "M001", "수량=~m001.LA~+1");
        AddLine(TblNCode1, "A001", 20, "L001", "");
        AddLine(TblNCode1, "A004", 10, "H001", "");
        AddItem(TblHCode2, "H001", "T=MA(M001)");
        AddLine(TblHCode1, "H001", 10, "M001", "");
        AddLine(TblHCode1, "H001", 20, "L001", "");
        AddItem(TblECode2, "E001", "");
        AddLine(TblECode1, "E001", 10, "M001", "");
    }

    void AddItem(int index, const std::string& code, const std::string& memo) {
        xbase::Table& d = p_.Table(index).Data();
        ASSERT_EQ(d.Append(), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    }
    void AddLine(int index, const std::string& code, int seq, const std::string& child,
                 const std::string& memo) {
        xbase::Table& d = p_.Table(index).Data();
        ASSERT_EQ(d.Append(), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), xbase::Status::Ok);
        ASSERT_EQ(d.PutInteger("F_SEQ", seq), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE1", child), xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    }
    // Field of a record as the file holds it.
    std::string Field(int index, uint32_t rec, const char* field) {
        // Opens the file a second time rather than asking p_, so that the value comes from what
        // was written and the current records of p_ do not move.
        xbase::Table t;
        EXPECT_EQ(t.Open(dir_.str() + "/" + ProjectTableFileName(index)), xbase::Status::Ok);
        EXPECT_EQ(t.Go(rec), xbase::Status::Ok);
        std::string text;
        if (t.Field(t.FieldIndex(field)).type == 'M')
            EXPECT_EQ(t.ReadMemo(field, text), xbase::Status::Ok);
        else
            text = t.GetTrimmed(t.FieldIndex(field));
        return text;
    }

    // Declared before p_, so the project object is destroyed while the folder object still exists.
    vyntest::TempDir dir_;
    TProjInfo p_;
};

TEST_F(ProjectChange, MaterialCodeEverywhere) {
    // Puts the tables on records of their own choosing, because the change walks through them and
    // must bring each back to where it stood.
    p_.Table(TblNCode1).Go(2);
    p_.Table(TblNCode2).Go(3);
    p_.Table(TblHCode1).Go(1);
    CodeChangeResult r = ChangeCodeInProject(p_, "M001", "M100", "MCODE", false, true);
    EXPECT_TRUE(r.ok);
    // HCODE2 is missing from the list because its only mention of M001 is the bare MA(M001), which
    // is not replaced.
    EXPECT_EQ(r.changedTables, (std::vector<std::string>{"NCODE2", "NCODE1", "HCODE1", "ECODE1"}));
    EXPECT_FALSE(SharedProgress().open);

    struct Expect {
        int index;
        uint32_t rec;
        const char* field;
        std::string value;
    };
    const Expect expects[] = {
        {TblNCode2, 1, "F_MEMO", "합계=~M100~*2\r\n비고='M001'"},
        {TblNCode2, 2, "F_MEMO", "X=~M0011~"},
        {TblNCode1, 1, "F_CODE1", "M100"},
        {TblNCode1, 1, "F_MEMO", "수량=~M100.LA~+1"},
        {TblNCode1, 2, "F_CODE1", "L001"},
        {TblHCode2, 1, "F_MEMO", "T=MA(M001)"},
        {TblHCode1, 1, "F_CODE1", "M100"},
        {TblECode1, 1, "F_CODE1", "M100"},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(Field(e.index, e.rec, e.field), e.value)
            << ProjectTableBaseName(e.index) << " " << e.rec << " " << e.field;
    EXPECT_EQ(p_.Table(TblNCode1).RecNo(), 2u);
    EXPECT_EQ(p_.Table(TblNCode2).RecNo(), 3u);
    EXPECT_EQ(p_.Table(TblHCode1).RecNo(), 1u);
}

TEST_F(ProjectChange, CompositeCodeWithItsKeys) {
    CodeChangeResult r = ChangeCodeInProject(p_, "H001", "H100", "NAE", true, false);
    EXPECT_TRUE(r.ok);
    // HCODE2 is not among the changed tables, although its own record carries the code H001.
    EXPECT_EQ(r.changedTables, (std::vector<std::string>{"NCODE2", "NCODE1", "HCODE1"}));
    EXPECT_EQ(Field(TblHCode1, 1, "F_CODE"), "H100");
    EXPECT_EQ(Field(TblHCode1, 2, "F_CODE"), "H100");
    EXPECT_EQ(Field(TblNCode1, 3, "F_CODE1"), "H100");
    EXPECT_EQ(Field(TblNCode2, 4, "F_MEMO"), "Y=\"H100\"");
    // The renamed lines are found under their new key.
    EXPECT_TRUE(p_.SeekExact(TblHCode1, "H100        "));
    // Keys are padded with blanks to twelve characters. The old key must find nothing, so the
    // index entry has moved rather than been doubled.
    EXPECT_FALSE(p_.SeekExact(TblHCode1, "H001        "));
}

// The mode picks the table pairs: a base-data code lives only in the
// equipment-cost lines, a blank-mode resource code never there.
TEST_F(ProjectChange, ModeLimitsThePairs) {
    // The last three fields are the child codes wanted afterwards in the first lines of NCODE1,
    // HCODE1 and ECODE1.
    struct Case {
        const char* mode;
        std::vector<std::string> changed;
        const char* bill;
        const char* analysis;
        const char* equipment;
    };
    const Case cases[] = {
        {"JLME", {"ECODE1"}, "M001", "M001", "M100"},
        {"", {"NCODE2", "NCODE1", "HCODE1"}, "M100", "M100", "M001"},
        {"MCODE", {"NCODE2", "NCODE1", "HCODE1", "ECODE1"}, "M100", "M100", "M100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CodeChangeResult r = ChangeCodeInProject(p_, "M001", "M100", c.mode, false, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.changedTables, c.changed);
        EXPECT_EQ(Field(TblNCode1, 1, "F_CODE1"), c.bill);
        EXPECT_EQ(Field(TblHCode1, 1, "F_CODE1"), c.analysis);
        EXPECT_EQ(Field(TblECode1, 1, "F_CODE1"), c.equipment);
        // Goes back with "MCODE", the mode that reaches all the tables touched by any case, so the
        // next case starts from M001 again.
        ChangeCodeInProject(p_, "M100", "M001", "MCODE", false, false); // back
    }
}

TEST_F(ProjectChange, FailureHalfWayIsReported) {
    xbase::Table other; // another user holds the HCODE1 line being edited
    ASSERT_EQ(other.Open(dir_.str() + "/HCODE1.DBF"), xbase::Status::Ok);
    ASSERT_EQ(other.Lock(1), xbase::Status::Ok);
    const int timeout = xbase::EngineSettings().lockTimeoutMs;
    // The record stays locked for the whole call, so a short timeout keeps the test from waiting
    // long.
    xbase::EngineSettings().lockTimeoutMs = 20;
    ScriptedMessages msgs;
    CodeChangeResult r = ChangeCodeInProject(p_, "M001", "M200", "MCODE", false, true);
    // Put back before the checks, since a failing ASSERT would leave the test and skip it.
    xbase::EngineSettings().lockTimeoutMs = timeout;

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedTable, "HCODE1");
    // Tables finished before the failure keep their new code; nothing is rolled back, so the
    // caller has to be told which they are.
    EXPECT_EQ(r.changedTables, (std::vector<std::string>{"NCODE2", "NCODE1"}));
    ASSERT_EQ(msgs.texts().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Error);
    EXPECT_NE(msgs.texts()[0].find("HCODE1"), std::string::npos);
    EXPECT_NE(msgs.texts()[0].find("NCODE2, NCODE1"), std::string::npos);
    EXPECT_FALSE(SharedProgress().open);
    // The lock must go before the write to the same record at the end of the test.
    other.UnlockAll();
    ASSERT_EQ(other.Close(), xbase::Status::Ok);

    EXPECT_EQ(Field(TblNCode1, 1, "F_CODE1"), "M200");
    EXPECT_EQ(Field(TblHCode1, 1, "F_CODE1"), "M001"); // whole record left as it was
    EXPECT_EQ(Field(TblECode1, 1, "F_CODE1"), "M001"); // not reached
    // The table can still be written: nothing was left half done.
    xbase::Table& h = p_.Table(TblHCode1).Data();
    ASSERT_TRUE(p_.Table(TblHCode1).Go(1));
    EXPECT_EQ(h.PutString("F_BIGO", "ok"), xbase::Status::Ok);
    EXPECT_EQ(h.Commit(), xbase::Status::Ok);
}

TEST_F(ProjectChange, ClosedTableChangesNothing) {
    // ECODE2 holds nothing to change, yet its being closed stops the call before NCODE1 is
    // written: the tables are checked ahead of the first change, unlike a lock, which is met only
    // half way.
    p_.Table(TblECode2).Close();
    ScriptedMessages msgs;
    CodeChangeResult r = ChangeCodeInProject(p_, "M001", "M300", "MCODE", false, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedTable, "ECODE2");
    EXPECT_TRUE(r.changedTables.empty());
    EXPECT_EQ(msgs.texts().size(), 1u);
    EXPECT_EQ(Field(TblNCode1, 1, "F_CODE1"), "M001");
}

} // namespace
} // namespace vyn
