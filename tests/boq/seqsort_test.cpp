// Seq renumbering: the memo rewriting as a table of cases, renumbering runs
// over a fixture project with their refusals, and the dialog's checks.

#include "boq/enginefixture.h"
#include "boq/itemcopy.h"
#include "boq/seqsort.h"
#include "core/codescheme.h"

using namespace vyn;
using namespace enginetest;

namespace {

TEST(SeqMemo, RewritesTheSeqArguments) {
    // Old Seq to new Seq, as a renumbering run would hand it over.
    const SeqMap map = {{10, 100}, {20, 200}, {30, 300}};
    struct Case {
        const char* memo;
        const char* expected; // "" when left alone
    };
    // A Seq missing from the map takes the new number of the nearest line below it, so 15 becomes
    // 100; before the first line it takes the first line's number, so 5 becomes 100; past the last
    // it stays, as 35 does. Zero and negative arguments stay too. One argument that is not a whole
    // number leaves its call alone, while an empty LA() does not stop the rest of the line. A
    // rewritten line loses blanks inside the arguments and at its end, and gains a line end if it
    // had none.
    const std::vector<Case> cases = {
        {"A=LA(10)+MA(30)", "A=LA(100)+MA(300)\r\n"},
        {"T=TOT(10,0,30)\r\n", "T=TOT(100,0,300)\r\n"},
        {"T=TOT(10,-1,30)\r\n", "T=TOT(100,-1,300)\r\n"},
        {"T=tot( 10 , 20 )  \r\n", "T=tot(100,200)\r\n"},
        {"X=EQ(15)+QTY(35)+LA(5)\r\n", "X=EQ(100)+QTY(35)+LA(5)\r\n"},
        {"X=LA(10, X)\r\n", ""},
        {"X=LA(1.5)\r\n", ""},
        {"X=LA()+MA(10)\r\n", "X=LA()+MA(100)\r\n"},
        {"NO REFERENCE   \r\nAT ALL", ""},
        {"\xB0\xA1=LA(20)\r\n\r\n", "\xB0\xA1=LA(200)\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        // An empty result means there is nothing to write back; it must not be taken as a new,
        // empty memo.
        EXPECT_EQ(ParseMemoReferences(nullptr, ClassN, c.memo, map), c.expected);
    }
    // Between two renumbered lines a reference takes the lower line's number.
    EXPECT_EQ(ParseMemoReferences(nullptr, ClassN, "LA(15)+LA(25)", {{10, 100}, {20, 200}}),
              "LA(100)+LA(25)\r\n");
    std::string line = "MA(20,0,10)";
    // The pair is the offset and length of the argument text: in "MA(20,0,10)" the arguments start
    // at 3 and are 7 characters long. The line is edited in place and may grow.
    EXPECT_TRUE(RewriteSeqArgs(line, {{3, 7}}, map));
    EXPECT_EQ(line, "MA(200,0,100)");
}

class SeqSortTest : public EngineTest {
protected:
    TProjInfo& Item(const std::vector<int>& seqs, const std::string& tf = "",
                    const std::string& itemMemo = "") {
        TProjInfo& p = Project(1, Codes({"A1", "B1"}));
        for (int s : seqs)
            AddLine(p, TblNCode1, "A1", s, s == seqs.front() ? "F" : "M1",
                    s == seqs.front() ? "X=LA(" + std::to_string(seqs.back()) + ")\r\n" : "");
        AddLine(p, TblNCode1, "B1", 10, "F", "X=LA(" + std::to_string(seqs.back()) + ")\r\n");
        TVynTable& list = p.Table(TblNCode2);
        // The field and memo writes below go to the current record, so the list must stand on A1
        // first.
        EXPECT_TRUE(SeekExact(list, PadCode("A1")));
        EXPECT_EQ(list.Data().PutString("F_TF", tf), vyn::xbase::Status::Ok);
        if (!itemMemo.empty())
            EXPECT_EQ(list.Data().WriteMemo("F_MEMO", itemMemo), vyn::xbase::Status::Ok);
        EXPECT_EQ(list.Data().Commit(), vyn::xbase::Status::Ok);
        return p;
    }
    std::vector<int> Seqs(TProjInfo& p) {
        std::vector<int> v;
        for (const std::string& l : Lines(p, TblNCode1, "A1"))
            v.push_back(std::atoi(l.c_str()));
        return v;
    }
    std::string Memo(TProjInfo& p, int table, const std::string& key) {
        std::string m;
        EXPECT_TRUE(SeekExact(p.Table(table), key));
        EXPECT_EQ(p.Table(table).Data().ReadMemo("F_MEMO", m), vyn::xbase::Status::Ok);
        return m;
    }
    // RenumberSeq begins at the detail table's current record, so a test that calls it directly
    // has to position the table here first.
    void At(TProjInfo& p, int seq) {
        ASSERT_TRUE(SeekExact(p.Table(TblNCode1), DetailKey("A1", seq)));
    }
};

TEST_F(SeqSortTest, Runs) {
    struct Case {
        const char* name;
        std::vector<int> seqs;
        int at, end, start, step;
        bool ok;
        std::vector<int> after;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"from the first line", {3, 5, 7}, 3, 99999, 10, 10, true, {10, 20, 30}, ""},
        {"a range inside the item",
         {10, 20, 21, 22, 50},
         20,
         25,
         20,
         5,
         true,
         {10, 20, 25, 30, 50},
         ""},
        {"last number exactly at the ceiling",
         {1, 2, 3},
         1,
         99999,
         99979,
         10,
         true,
         {99979, 99989, 99999},
         ""},
        {"one past the ceiling", {1, 2, 3}, 1, 99999, 99980, 10, false, {1, 2, 3}, SeqCeilingText},
        {"reaching the line after the range",
         {10, 20, 30},
         10,
         20,
         10,
         20,
         false,
         {10, 20, 30},
         SeqOverlapText(30)},
        {"falling on the line before",
         {10, 20, 30},
         20,
         99999,
         10,
         10,
         false,
         {10, 20, 30},
         SeqOverlapText(10)},
        {"downward", {100, 200, 300}, 100, 99999, 1, 1, true, {1, 2, 3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TProjInfo& p = Item(c.seqs);
        At(p, c.at);
        EXPECT_EQ(RenumberSeq(p, ClassN, "A1", 0, c.end, c.start, c.step), c.ok);
        // A refused run must leave the old numbers, so the checks have to come before the first
        // write.
        EXPECT_EQ(Seqs(p), c.after);
        if (c.message.empty())
            EXPECT_TRUE(Texts().empty());
        else
            EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(SeqSortTest, MemosFollowTheNewNumbers) {
    // Bare formula lines only, unless the item is memo-priced; the item's
    // own memo always; other items never.
    TProjInfo& p = Item({10, 20, 30}, "", "S=TOT(10,0,30)\r\n");
    AddRow(p, TblNCode1,
           {S("F_CODE", "A1"), N("F_SEQ", 40), S("F_CODE1", "M1"), S("F_MEMO", "Y=LA(20)\r\n")});
    At(p, 10);
    ASSERT_TRUE(RenumberSeq(p, ClassN, "A1", 0, 99999, 100, 100));
    EXPECT_EQ(Memo(p, TblNCode1, DetailKey("A1", 100)), "X=LA(300)\r\n");
    EXPECT_EQ(Memo(p, TblNCode1, DetailKey("A1", 400)), "Y=LA(20)\r\n");
    EXPECT_EQ(Memo(p, TblNCode2, PadCode("A1")), "S=TOT(100,0,300)\r\n");
    EXPECT_EQ(Memo(p, TblNCode1, DetailKey("B1", 10)), "X=LA(30)\r\n");

    Fresh();
    // With "A" in F_TF the item is memo-priced, so the same kind of M1 line is now rewritten: 10,
    // 20, 30 become 1, 2, 3 and LA(20) becomes LA(2).
    TProjInfo& q = Item({10, 20}, "A");
    AddRow(q, TblNCode1,
           {S("F_CODE", "A1"), N("F_SEQ", 30), S("F_CODE1", "M1"), S("F_MEMO", "Y=LA(20)\r\n")});
    At(q, 10);
    ASSERT_TRUE(RenumberSeq(q, ClassN, "A1", 0, 99999, 1, 1));
    EXPECT_EQ(Memo(q, TblNCode1, DetailKey("A1", 3)), "Y=LA(2)\r\n");
}

TEST_F(SeqSortTest, UnreadableMemoIsSkippedAndNamed) {
    TProjInfo& p = Item({10, 20});
    // The blanks make this memo too long to be read. The run must still succeed and rewrite the
    // other line's memo.
    AddRow(p, TblNCode1,
           {S("F_CODE", "A1"), N("F_SEQ", 30), S("F_CODE1", "F"),
            S("F_MEMO", "X=LA(10)" + std::string(70000, ' ') + "\r\n")});
    At(p, 10);
    ASSERT_TRUE(RenumberSeq(p, ClassN, "A1", 0, 99999, 1, 1));
    EXPECT_EQ(Memo(p, TblNCode1, DetailKey("A1", 1)), "X=LA(2)\r\n");
    ASSERT_EQ(Texts().size(), 1u);
    // The message gives the line by its new number: Seq 30 is 3 by then.
    EXPECT_NE(Texts()[0].find("A1 3"), std::string::npos);
}

TEST_F(SeqSortTest, FailedWriteLeavesSeqsUnique) {
    // The new numbers 20, 30, 40 overlap the old 10, 20, 30, so the order of writes matters:
    // moving 10 to 20 first would put it beside the old 20. Failing the first, second and third
    // write in turn checks that no stopping point leaves such a pair.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        Fresh();
        TProjInfo& p = Item({10, 20, 30});
        At(p, 10);
        FailWriteAt(k);
        EXPECT_FALSE(RenumberSeq(p, ClassN, "A1", 0, 99999, 20, 10));
        const std::vector<int> seqs = Seqs(p);
        EXPECT_EQ(seqs.size(), 3u);
        EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
        // adjacent_find sees only equal neighbours, so it proves the Seqs unique only together
        // with the sorted check before it.
        EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end());
        EXPECT_EQ(Texts().size(), 1u);
    }
}

TEST_F(SeqSortTest, DialogPreparationAndChecks) {
    TProjInfo& p = Item({10, 20, 30});
    TSeqSortState s;
    // From a line: the minimum is the previous line's Seq + 1.
    At(p, 20);
    ASSERT_TRUE(InitSeqSort(s, p, ClassN, "FILE1"));
    ASSERT_TRUE(SeqSortFormShow(s));
    EXPECT_EQ(s.minStart, 11);
    EXPECT_EQ(s.rangeStart, 11);
    // The proposed new start is the current line's own Seq, not the lowest start allowed.
    EXPECT_EQ(s.newStart, 20);
    EXPECT_EQ(s.step, 10);
    // The first row of the table: its own Seq.
    At(p, 10);
    ASSERT_TRUE(InitSeqSort(s, p, ClassN, "FILE1"));
    ASSERT_TRUE(SeqSortFormShow(s));
    EXPECT_EQ(s.minStart, 10);

    struct Check {
        int gu1, gu2, seq1, seq2;
        std::string message;
    };
    s.minStart = 11;
    // gu1 and gu2 are the range to renumber, seq1 the new start and seq2 the step; an empty
    // message means accepted. The order of the checks shows in 11 to 15 with start 20, refused
    // because the range ends below the new start, and in 30 to 20 with start 20, which passes that
    // check and is refused as a reversed range.
    const std::vector<Check> checks = {
        {11, 99999, 0, 10, "Seq 번호는 0 보다 커야 합니다."},
        {11, 99999, 20, 0, "Seq 번호는 0 보다 커야 합니다."},
        {11, 99999, 5, 10, "시작 Seq번호는 11보다 크거나 같아야 합니다."},
        {11, 15, 20, 10, "구간끝이 시작 Seq번호보다 커야합니다."},
        {11, 99999, 20, 100000, "Seq번호는 5자리 이하 정수로 표기됩니다."},
        {30, 20, 20, 10, "구간설정이 잘못 되었습니다."},
        {11, 99999, 20, 10, ""},
    };
    for (const Check& c : checks)
        EXPECT_EQ(CheckSeqSortFields(s, c.gu1, c.gu2, c.seq1, c.seq2), c.message);

    // A list item without lines.
    ASSERT_TRUE(SeekExact(p.Table(TblNCode2), PadCode("B1")));
    ASSERT_TRUE(SeekExact(p.Table(TblNCode1), DetailKey("B1", 10)));
    EXPECT_TRUE(InitSeqSort(s, p, ClassN, "FILE2"));
    // An item with no lines is refused by InitSeqSort itself, with a message, so the dialog is not
    // reached.
    AddRow(p, TblNCode2, {S("F_CODE", "C1")});
    ASSERT_TRUE(SeekExact(p.Table(TblNCode2), PadCode("C1")));
    EXPECT_FALSE(InitSeqSort(s, p, ClassN, "FILE2"));
    EXPECT_EQ(Texts().back(), "하위내역이 없습니다.");
    // The cost summary waits for its subsystem.
    EXPECT_FALSE(InitJibSeqSort(s, p, ClassJ, "FILE1"));
}

TEST_F(SeqSortTest, RunFromTheListRow) {
    TProjInfo& p = Item({3, 5, 7});
    // Only the list is positioned; the dialog has to find the item's first line, Seq 3, by itself.
    ASSERT_TRUE(SeekExact(p.Table(TblNCode2), PadCode("A1")));
    TSeqSortState s;
    ASSERT_TRUE(InitSeqSort(s, p, ClassN, "FILE2"));
    ASSERT_TRUE(SeqSortFormShow(s));
    EXPECT_EQ(s.newStart, 3);
    EXPECT_TRUE(RunSeqSort(s, s.rangeStart, s.rangeEnd, 10, 10));
    EXPECT_TRUE(s.done);
    EXPECT_EQ(Seqs(p), (std::vector<int>{10, 20, 30}));
}

TEST_F(SeqSortTest, CostSummaryGoesThroughItsPort) {
    TProjInfo& p = Project(1);
    AddRow(p, TblJCode1, {S("F_CODE", "J1"), N("F_SEQ", 5)});
    AddRow(p, TblJCode1, {S("F_CODE", "J1"), N("F_SEQ", 7)});
    TSeqSortState s;
    ASSERT_TRUE(InitJibSeqSort(s, p, ClassJ, "FILE1"));
    ASSERT_TRUE(SeqSortFormShow(s));
    EXPECT_EQ(s.newStart, 5);
    // Not built yet: the notice, and nothing counts as done.
    EXPECT_FALSE(RunSeqSort(s, 1, 99999, 10, 10));
    EXPECT_FALSE(s.done);
    EXPECT_EQ(notReady, std::vector<std::string>{"Seq 재배열"});
    std::vector<int> args;
    // The port receives the code, the range start and end, then the new start and step. Using 10
    // and 20 for the last two makes a swap of them visible.
    EnginePorts().renumberJibSeq = [&](TProjInfo&, const std::string& code, int a, int b, int c,
                                       int d) {
        EXPECT_EQ(T(code), "J1");
        args = {a, b, c, d};
        return true;
    };
    EXPECT_TRUE(RunSeqSort(s, 1, 99999, 10, 20));
    EXPECT_EQ(args, (std::vector<int>{1, 99999, 10, 20}));
}

} // namespace
