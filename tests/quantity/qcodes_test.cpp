#include <gtest/gtest.h>

#include "calc/qtymemo.h"
#include "core/errlist.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "quantity/qcodes.h"
#include "quantity/sanmemo.h"
#include "sanfixture.h"
#include "support/failingwrites.h"
#include "xbase/table.h"

using namespace vyn;

namespace {

// The summary and the picker read F_QTYMEMO through the one reader; the
// summary shows a line without ":" as it stands.
TEST(QtyMemo, SummaryAndPickerLines) {
    struct Case {
        double qty;
        const char* memo;
        const char* summary;
        size_t entries;
    } cases[] = {
        {12.5, "A:3\r\nB:4.5\r\n", "QTY=12.5,A=3,B=4.5", 2},
        {7, "", "QTY=7", 0},
        {0, "", "QTY=0", 0},
        {1.25, "QTYA:0.25\r\n\r\n  \r\nQTYB:1E+20", "QTY=1.25,QTYA=0.25,QTYB=1E+20", 2},
        {3, "NOTE\r\nQTYC:2\r\n", "QTY=3,NOTE,QTYC=2", 1}, // the picker skips NOTE
        {2, "A:1\r\n  \r\nB:2:3", "QTY=2,A=1,B=2=3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        EXPECT_EQ(QtySummary(c.qty, c.memo), c.summary);
        EXPECT_EQ(SplitQtyMemo(c.memo).size(), c.entries);
    }
    const auto e = SplitQtyMemo("QTYA : 3\r\n");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "QTYA ");
    EXPECT_EQ(e[0].value, " 3");
}

TEST(QCodeTyping, FixesAsTyped) {
    ScriptedMessages msgs;
    const std::string des39(39, 'x');
    struct Case {
        int col;
        std::string typed;
        size_t caret;
        std::string text;
        bool changed;
        bool warned;
    } cases[] = {
        {1, "Q001", 4, "Q001", false, false},
        {1, "q0012345678901", 14, "Q00123456789", true, false}, // 13th byte dropped, upper
        {1, "X", 1, "", true, true},
        {1, "AQ1", 1, "Q1", true, true},
        {2, des39 + "가", 41, des39, true, false}, // a syllable over 40 bytes is dropped whole
        {2, des39 + "a", 40, des39 + "a", false, false},
        {5, std::string(41, 'b'), 41, std::string(40, 'b'), true, false},
        {4, std::string(60, 'c'), 60, std::string(60, 'c'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = msgs.shown().size();
        const EditFix f = FixQCodeText(c.col, c.typed, c.caret);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.changed, c.changed);
        EXPECT_LE(f.caret, f.text.size());
        ASSERT_EQ(msgs.shown().size() - before, c.warned ? 1u : 0u);
        if (c.warned)
            EXPECT_EQ(msgs.shown().back().text, "수량산출 코드는 \"Q\"로 시작해야합니다.");
    }
}

class QCodeCommitTest : public ::testing::Test {
protected:
    santest::SanProject sp;
    ScriptedMessages msgs;
    uint32_t q1 = 0, q2 = 0;

    void SetUp() override {
        q1 = sp.Add(TblQCode, {{"F_CODE", "Q001"}, {"F_DES", "터파기"}}, "QTY = 3");
        q2 = sp.Add(TblQCode, {{"F_CODE", "Q002"}}, "QTY = ~Q001~ * 2\r\nQTYA = ~Q001.QTYA~");
    }
    std::string Str(int table, uint32_t rec, const char* f) {
        TVynTable& t = sp.p.Table(table);
        t.Go(rec);
        return TrimRight(t.Data().GetString(f));
    }
    std::string Shown(size_t before) {
        std::string s;
        for (size_t i = before; i < msgs.shown().size(); ++i)
            s += msgs.shown()[i].text;
        return s;
    }
};

TEST_F(QCodeCommitTest, CommitTable) {
    const std::string des40 = std::string(38, 'x') + "가";
    struct Case {
        const char* row; // "" blank row, "1" Q001, "2" Q002
        int col;
        std::string typed;
        MsgButton answer;
        CommitAction action;
        const char* message;
        const char* field; // checked on the row (or on the new code's row)
        std::string value;
    } cases[] = {
        {"1", 1, " ", MsgButton::None, CommitAction::Refused, "코드를 입력하십시오.", "F_CODE",
         "Q001"},
        {"1", 1, "q002", MsgButton::None, CommitAction::Refused, "동일한 코드가 존재합니다.",
         "F_CODE", "Q001"},
        {"1", 1, "X9", MsgButton::None, CommitAction::Dropped, "", "F_CODE", "Q001"},
        {"1", 2, des40 + "z", MsgButton::None, CommitAction::Written, "", "F_DES", des40},
        {"1", 3, "1.5M", MsgButton::None, CommitAction::Written, "", "F_SIZE", "1.5M"},
        {"1", 5, "비고", MsgButton::None, CommitAction::Written, "", "F_BIGO", "비고"},
        {"1", 4, "QTY=9", MsgButton::None, CommitAction::Written, "", "F_QTY", ""},
        {"", 2, "name", MsgButton::None, CommitAction::Refused, "", "", ""},
        {"", 1, "q001", MsgButton::None, CommitAction::Refused, "동일한 코드가 존재합니다.", "",
         ""},
        {"", 1, "", MsgButton::None, CommitAction::Refused, "코드를 입력하십시오.", "", ""},
        {"", 1, "A7", MsgButton::None, CommitAction::Dropped, "", "", ""},
        {"2", 1, "q7", MsgButton::No, CommitAction::Written,
         "내역에 물려있는 코드도 변경하시겠습니까?", "F_CODE", "Q7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.typed);
        const size_t before = msgs.shown().size();
        if (c.answer != MsgButton::None) msgs.QueueAnswer(c.answer);
        const uint32_t rec = *c.row == '1' ? q1 : *c.row == '2' ? q2 : 0;
        const CommitResult r = CommitQCodeField(sp.p, c.col, rec, c.typed);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(Shown(before), c.message);
        if (*c.field && std::string(c.field) != "F_QTY")
            EXPECT_EQ(Str(TblQCode, rec, c.field), c.value);
    }
    // A new code on a blank row is appended upper-cased.
    const CommitResult r = CommitQCodeField(sp.p, 1, 0, " q010 ");
    EXPECT_EQ(r.action, CommitAction::Appended);
    EXPECT_EQ(r.code, "Q010");
    EXPECT_TRUE(SeekExact(sp.p.Table(TblQCode), FitBytes("Q010", 12)));
    // No leaves the take-off memo that refers to Q002's old name alone: only
    // Q001 was referred to, nothing changed.
    EXPECT_EQ(sp.StoredMemo(TblQCode, q2), "QTY = ~Q001~ * 2\r\nQTYA = ~Q001.QTYA~");
}

// A new code whose write fails leaves no row behind, blank or not.
TEST_F(QCodeCommitTest, FailedAddLeavesNoRow) {
    xbase::Table& d = sp.p.Table(TblQCode).Data();
    {
        vyntest::FailingWrites failing(d, {2}); // the append goes through, the code does not
        EXPECT_EQ(CommitQCodeField(sp.p, 1, 0, "Q030").action, CommitAction::Refused);
    }
    // told with the table and why (the commit the index side refused)
    EXPECT_EQ(Shown(0), "코드를 저장하지 못했습니다.\r" +
                            TableFaultText(sp.p.Table(TblQCode), xbase::Status::LockFailed));
    ASSERT_EQ(d.GoTop(), vyn::xbase::Status::Ok); // any pending change would be stored by now
    std::vector<std::string> live;
    for (uint32_t r = 1; r <= d.PhysicalCount(); ++r)
        if (xbase::Done(d.Go(r)) && !d.Deleted()) live.push_back(TrimRight(d.GetString("F_CODE")));
    EXPECT_EQ(live, (std::vector<std::string>{"Q001", "Q002"}));
}

// Yes to the question renames the bill lines' take-off references, the
// memos of bill items and lines and the take-off memos that use the code.
TEST_F(QCodeCommitTest, RenameReachesQCodeAndMemos) {
    const uint32_t line = sp.Add(
        TblNCode1, {{"F_CODE", "A001"}, {"F_SEQ", "10"}, {"F_QCODE", "Q001.QTYA"}}, "~Q001~ + 1");
    const uint32_t other =
        sp.Add(TblNCode1, {{"F_CODE", "A001"}, {"F_SEQ", "20"}, {"F_QCODE", "Q0011"}}, "");
    const uint32_t plain =
        sp.Add(TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "40"}, {"F_QCODE", "q001"}}, "");
    msgs.QueueAnswer(MsgButton::Yes);
    // The code's row is renamed inside the run that renames what names it
    // (all or nothing together), never before it.
    std::string atHold = "<not held>";
    SetTableHoldProbe([&](const std::vector<TVynTable*>& held) {
        for (TVynTable* t : held)
            if (t == &sp.p.Table(TblQCode) && xbase::Done(t->Data().Go(q1)))
                atHold = TrimRight(t->Data().GetString("F_CODE"));
    });
    ASSERT_EQ(CommitQCodeField(sp.p, 1, q1, "Q100").action, CommitAction::Written);
    SetTableHoldProbe(nullptr);
    EXPECT_EQ(atHold, "Q001");
    EXPECT_EQ(Str(TblQCode, q1, "F_CODE"), "Q100");
    EXPECT_EQ(Str(TblNCode1, line, "F_QCODE"), "Q100.QTYA");
    EXPECT_EQ(Str(TblNCode1, other, "F_QCODE"), "Q0011");
    EXPECT_EQ(Str(TblHCode1, plain, "F_QCODE"), "Q100");
    EXPECT_EQ(sp.StoredMemo(TblNCode1, line), "~Q100~ + 1");
    EXPECT_EQ(sp.StoredMemo(TblQCode, q2), "QTY = ~Q100~ * 2\r\nQTYA = ~Q100.QTYA~");
}

// A reference whose write is refused takes the rename back and is told
// once: which references, then the file and the reason.
TEST_F(QCodeCommitTest, ARefusedReferenceIsToldOnceWithTheFileAndTheReason) {
    sp.Add(TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "40"}, {"F_QCODE", "Q001"}}, "");
    msgs.QueueAnswer(MsgButton::Yes);
    const size_t before = msgs.shown().size();
    {
        vyntest::FailingWrites failing(sp.p.Table(TblHCode1).Data(), {1});
        EXPECT_EQ(CommitQCodeField(sp.p, 1, q1, "Q100").action, CommitAction::Refused);
    }
    std::vector<std::string> errors;
    for (size_t i = before; i < msgs.shown().size(); ++i)
        if (msgs.shown()[i].kind == MsgKind::Error) errors.push_back(msgs.shown()[i].text);
    ASSERT_EQ(errors.size(), 1u) << Shown(before);
    const std::string context = "HCODE1의 수량산출 참조를 변경하지 못했습니다.\r";
    EXPECT_EQ(errors[0].substr(0, context.size()), context) << errors[0];
    EXPECT_NE(UpperAscii(errors[0]).find("HCODE1.DBF"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(xbase::StatusText(xbase::Status::LockFailed)), std::string::npos)
        << errors[0];
    EXPECT_EQ(Str(TblQCode, q1, "F_CODE"), "Q001");
}

TEST_F(QCodeCommitTest, DeleteRestartRecord) {
    const uint32_t q3 = sp.Add(TblQCode, {{"F_CODE", "Q003"}}, "");
    TVynTable& t = sp.p.Table(TblQCode);
    t.SetOrder(1);
    const std::vector<WindowRow> rows = {{q1, "Q001"}, {q2, "Q002"}, {q3, "Q003"}, {0, ""}};
    KeyList keys{{FitBytes("Q001", 12)}, false};
    EXPECT_EQ(DeleteRestartRecord(t, rows, keys), q2);
    // Every visible row deleted: the record before the first key.
    const std::vector<WindowRow> tail = {{q2, "Q002"}, {q3, "Q003"}};
    KeyList both{{FitBytes("Q003", 12), FitBytes("Q002", 12)}, false};
    EXPECT_EQ(DeleteRestartRecord(t, tail, both), q1);
    // ... or the top when nothing stands before it.
    const std::vector<WindowRow> head = {{q1, "Q001"}};
    EXPECT_EQ(DeleteRestartRecord(t, head, keys), 0u);
}

} // namespace

namespace {

std::string QtyMemoOf(santest::SanProject& sp, uint32_t rec) {
    TVynTable& t = sp.p.Table(TblQCode);
    t.Go(rec);
    std::string m;
    EXPECT_EQ(t.Data().ReadMemo("F_QTYMEMO", m), vyn::xbase::Status::Ok);
    return m;
}

// The take-off memo's calculation stores the quantity and the named
// quantities in name order; with an error nothing is written.
TEST_F(QCodeCommitTest, TakeOffCalculationStoresOnlyWithoutErrors) {
    SanMemoRow row;
    row.project = &sp.p;
    row.tableIndex = TblQCode;
    row.recNo = q2;
    row.codeClass = ClassQ;
    SanCalcOutcome out = CalcTakeOffMemo(row, "QTYB = 0.25\r\nQTYA = 3\r\nQTY = ~Q001~ * 4");
    ASSERT_FALSE(out.errors) << (out.listing.empty() ? "" : out.listing[0]);
    EXPECT_TRUE(out.stored);
    EXPECT_DOUBLE_EQ(sp.Field(TblQCode, q2, "F_QTY"), 0); // Q001 has no quantity yet
    EXPECT_EQ(QtyMemoOf(sp, q2), "QTYA:3\r\nQTYB:0.25\r\n");
    EXPECT_EQ(out.caption, "(Q002        ) 수량산출 결과");
    EXPECT_EQ(QtySummary(sp.Field(TblQCode, q2, "F_QTY"), QtyMemoOf(sp, q2)),
              "QTY=0,QTYA=3,QTYB=0.25");

    // The reference row describes the take-off code it uses.
    row.recNo = q1;
    sp.p.Table(TblQCode).Go(q1);
    out = CalcTakeOffMemo(row, "QTY = 12.5");
    ASSERT_FALSE(out.errors);
    EXPECT_DOUBLE_EQ(sp.Field(TblQCode, q1, "F_QTY"), 12.5);
    EXPECT_EQ(QtyMemoOf(sp, q1), "");
    row.recNo = q2;
    out = CalcTakeOffMemo(row, "~Q001~ * 2 =? QTY\r\nQTYA = 1");
    ASSERT_FALSE(out.errors);
    EXPECT_DOUBLE_EQ(sp.Field(TblQCode, q2, "F_QTY"), 25);
    const std::vector<ResultRow> rows = TakeOffResultRows(sp.p, out.listing);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ma, "25");
    // A reference group is described by the take-off code it names.
    EXPECT_EQ(DescribeReferences(sp.p, "\x01REF\x02QTY(\"Q001.QTYA\")\x03", nullptr, true),
              "◐◑  QTY(터파기  )");

    // An error on line 2: line 1's quantity is not written either.
    out = CalcTakeOffMemo(row, "QTY = 99\r\nQTYC = (");
    EXPECT_TRUE(out.errors);
    EXPECT_FALSE(out.stored);
    EXPECT_DOUBLE_EQ(sp.Field(TblQCode, q2, "F_QTY"), 25);
    EXPECT_EQ(QtyMemoOf(sp, q2), "QTYA:1\r\n");
}

} // namespace
