// The calculation-basis memo rules on a small project: loading, writing,
// the calculation, result rows, references, the editor font, text files and
// the printed pages.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "calc/vqmacro.h"
#include "core/memorefs.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "quantity/sanmemo.h"
#include "sanfixture.h"
#include "support/failingwrites.h"
#include "support/fulldisk.h"
#include "xbase/status.h"

namespace {

using namespace vyn;
using santest::Cp;

// The project s is built before SetUp runs, so its tables are open when the macro engine is
// created. Variables a memo sets live in that engine, which is why TearDown clears them: a K left
// by one test could otherwise satisfy a formula in the next.
class SanMemoTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMacroEngine(); }
    void TearDown() override { MacroEngine().ClearVariables(); }
    // Starts from a fresh row each time and drops LoadSanMemo's own result, so callers judge the
    // load by row.enabled and the text. The class is fixed to ClassH, which decides the tables
    // that are accepted.
    SanMemoRow Load(int table, uint32_t rec, std::string* text = nullptr) {
        SanMemoRow row;
        std::string t;
        LoadSanMemo(row, table, &s.p, ClassH, rec, t);
        if (text) *text = t;
        return row;
    }
    santest::SanProject s;
    ScriptedMessages msgs;
};

TEST_F(SanMemoTest, LoadingRows) {
    std::string text;
    // Record 0 stands for no row: nothing is read, and the editor gets a disabled row with empty
    // text.
    SanMemoRow row = Load(TblHCode2, 0, &text);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(text, "");

    row = Load(TblHCode2, s.itemRec, &text);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(text, "MA = 5");
    // The key keeps the code padded to 12 bytes. A detail line adds its Seq right-aligned in 5, so
    // H001 with Seq 30 has 8 + 3 = 11 blanks between the two.
    EXPECT_EQ(row.startKey, "H001        ");

    // The detail table standing on another line: the loaded line's code and
    // memo are read all the same.
    s.p.Table(TblHCode1).Go(s.lumpLine);
    row = Load(TblHCode1, s.line30, &text);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(text, "LA = 7");
    EXPECT_EQ(row.startKey, "H001           30");
    EXPECT_EQ(Trim(row.code1), "M001");

    // A line of a lump-sum item that is no formula line has no memo.
    row = Load(TblHCode1, s.lumpLine, &text);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(text, "");

    // A table the class does not own: the message, and the row and text as
    // they were.
    row = Load(TblHCode2, s.itemRec);
    text = "kept";
    // The refusal has to come before anything is assigned, because the row still describes the
    // memo that is open. That is why the text, the enabled flag and the table index are all
    // compared with their earlier values.
    EXPECT_FALSE(LoadSanMemo(row, TblNCode2, &s.p, ClassH, s.itemRec, text));
    EXPECT_EQ(msgs.texts().back(), "산출근거 오류입니다.");
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.tableIndex, TblHCode2);

    // A memo the reader refuses loads empty and disabled.
    const std::string tooLong(MemoMaxLength + 10, 'A');
    s.p.Table(TblHCode1).Go(s.line10);
    // Written straight to the table, since WriteSanMemo refuses a text over the limit and could
    // not set up this case.
    ASSERT_EQ(s.p.Table(TblHCode1).Data().WriteMemo("F_MEMO", tooLong), vyn::xbase::Status::Ok);
    ASSERT_EQ(s.p.Table(TblHCode1).Data().Commit(), vyn::xbase::Status::Ok);
    row = Load(TblHCode1, s.line10, &text);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(text, "");
}

// The limit counts bytes, and a Korean syllable takes two in code page 949. MemoMaxLength - 2
// letters plus one syllable is exactly the limit and is saved; one letter more ends a byte past it
// and is refused. The length is taken after trailing blanks and line ends are cut, so a full memo
// followed by blanks still fits, while blanks inside the text stay.
TEST_F(SanMemoTest, WritingAtTheLengthLimit) {
    const std::string syllable = Cp(u8"가");
    struct Case {
        std::string text;
        bool saved;
        std::string stored;
    } cases[] = {
        {std::string(MemoMaxLength - 2, 'A') + syllable, true,
         std::string(MemoMaxLength - 2, 'A') + syllable},
        // the syllable reaching one byte over the limit
        {std::string(MemoMaxLength - 1, 'A') + syllable, false, "MA = 5"},
        // trailing blanks and line ends never reach the field
        {std::string(MemoMaxLength, 'A') + "   \r\n  ", true, std::string(MemoMaxLength, 'A')},
        {"X = 1  \r\nMA = X   \r\n\r\n", true, "X = 1  \r\nMA = X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        SanMemoRow row = Load(TblHCode2, s.itemRec);
        // Appending leaves the table on H100, so the write has to find its record through the row
        // and not through the table's current position.
        s.Add(TblHCode2, {{"F_CODE", "H100"}}, ""); // the table moved elsewhere
        ASSERT_TRUE(row.enabled);
        const size_t shown = msgs.shown().size();
        EXPECT_EQ(WriteSanMemo(row, c.text) == MemoWrite::Ok, c.saved);
        EXPECT_EQ(s.StoredMemo(TblHCode2, s.itemRec), c.stored);
        if (!c.saved) {
            ASSERT_EQ(msgs.shown().size(), shown + 1);
            EXPECT_EQ(msgs.shown().back().text, "내용이 너무 길어서 저장할 수 없습니다.");
        }
        // Puts the original memo back, because the refused case expects to find "MA = 5" still
        // stored whatever the case before it saved.
        WriteSanMemo(row, "MA = 5");
    }
}

TEST_F(SanMemoTest, CalculationStoresOnlyWithoutErrors) {
    SanMemoRow row = Load(TblHCode2, s.itemRec);
    SanCalcOutcome out = CalcSanMemo(row, "MA = 12\r\nLA = 3");
    EXPECT_FALSE(out.errors);
    EXPECT_TRUE(out.stored);
    EXPECT_DOUBLE_EQ(out.ma, 12);
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_MA"), 12);
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_LA"), 3);
    EXPECT_EQ(out.caption, Cp(u8"(H001        ) 콘크리트 타설 (25-240-12)"));

    // An error on line 2: the amount of line 1 is not written.
    s.p.Table(TblHCode1).Go(s.line20);
    out = CalcSanMemo(row, "MA = 99\r\nLA = (");
    EXPECT_TRUE(out.errors);
    EXPECT_FALSE(out.stored);
    ASSERT_FALSE(out.listing.empty());
    EXPECT_NE(out.listing[0].find(" Line 2 "), std::string::npos) << out.listing[0];
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_MA"), 12);
    // the tables stand where they stood
    EXPECT_EQ(s.p.Table(TblHCode1).RecNo(), s.line20);
}

// Figures at the limit of their fields (amounts 19 places with 6 decimals,
// take-off quantities 19 with 7): the largest that fits is stored whole;
// one over, a sum of parts over the item's amount field, or a large
// negative is an error naming the row, and the row keeps what it held.
TEST_F(SanMemoTest, FiguresThatDoNotFitAreErrorsAndTheRowKeepsItsOwn) {
    const std::string item = "(H001" + std::string(8, ' ') + ") ";
    const std::string line = "(H001" + std::string(9, ' ') + "30   ) M001";
    struct Case {
        int table;
        const char* memo;
        const char* field;
        double stored;     // read back after the run
        std::string error; // the start of the error listed, "" when stored
    } cases[] = {
        {TblHCode2, "MA = 999999999998\r\nLA = 1", "F_MA", 999999999998.0, ""},
        {TblHCode2, "MA = 600000000000\r\nLA = 600000000000", "F_MA", 12,
         item + Cp(u8"금액이 1조원을 초과했음.")},
        {TblHCode2, "MA = 999999999999\r\nLA = 1", "F_MA", 12,
         item + Cp(u8"금액이 1조원을 초과했음.")},
        {TblHCode2, "LA = -150000000000", "F_LA", 3, item + Cp(u8"금액이 1조원을 초과했음.")},
        {TblHCode1, "LA = -99999999999", "F_LA", -99999999999.0, ""},
        {TblHCode1, "LA = -150000000000", "F_LA", 7, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        const uint32_t rec = c.table == TblHCode2 ? s.itemRec : s.line30;
        // The row as the test left it before: MA 12 and LA 3, or LA 7.
        SanMemoRow before = Load(c.table, rec);
        // Runs a small memo first so that the amounts a refused case must keep are known, whatever
        // the case before it stored.
        CalcSanMemo(before, c.table == TblHCode2 ? "MA = 12\r\nLA = 3" : "LA = 7");
        // Errors from the preparing run must not stand in the list when the run under test starts,
        // since exactly one is expected below.
        CalcErrorList.clear();
        SanMemoRow row = Load(c.table, rec);
        const SanCalcOutcome out = CalcSanMemo(row, c.memo);
        EXPECT_DOUBLE_EQ(s.Field(c.table, rec, c.field), c.stored);
        EXPECT_EQ(out.errors, !c.error.empty());
        EXPECT_EQ(out.stored, c.error.empty());
        if (!c.error.empty()) {
            ASSERT_EQ(out.listing.size(), 1u);
            EXPECT_EQ(out.listing[0].substr(0, c.error.size()), c.error);
        }
    }
    // A take-off quantity.
    const uint32_t q = s.Add(TblQCode, {{"F_CODE", "Q1"}, {"F_QTY", "5"}}, "");
    struct QtyCase {
        const char* memo;
        double stored;
        const char8_t* error;
    } quantities[] = {
        {"QTY = 99999999999", 99999999999.0, u8""},
        {"QTY = 100000000000", 99999999999.0,
         u8"(Q1          ) 수량 100,000,000,000 : "
         u8"숫자가 필드 폭을 넘습니다."},
        {"QTY = -100000000000", 99999999999.0,
         u8"(Q1          ) 수량 -100,000,000,000 : "
         u8"숫자가 필드 폭을 넘습니다."},
    };
    for (const QtyCase& c : quantities) {
        SCOPED_TRACE(c.memo);
        CalcErrorList.clear();
        SanMemoRow row; // as the take-off panel loads it
        row.project = &s.p;
        row.tableIndex = TblQCode;
        row.recNo = q;
        const SanCalcOutcome out = CalcTakeOffMemo(row, c.memo);
        EXPECT_DOUBLE_EQ(s.Field(TblQCode, q, "F_QTY"), c.stored);
        EXPECT_EQ(out.errors, *c.error != 0);
        if (*c.error != 0) {
            ASSERT_EQ(out.listing.size(), 1u);
            EXPECT_EQ(out.listing[0], Cp(c.error));
        }
    }
}

// Results the disk refuses to take: an error naming the row, the file and
// the reason, nothing told as stored, and the row keeps what it held.
TEST_F(SanMemoTest, ResultsTheDiskRefusesAreErrorsNamingTheFile) {
    const uint32_t q = s.Add(TblQCode, {{"F_CODE", "Q1"}, {"F_QTY", "5"}}, "");
    struct Case {
        int table;
        uint32_t rec;
        const char* memo;
        const char* field;
        double held;
    } cases[] = {
        {TblHCode2, s.itemRec, "MA = 44\r\nLA = 3", "F_MA", 12},
        {TblHCode1, s.line30, "LA = 44", "F_LA", 7},
        {TblQCode, q, "QTY = 44", "F_QTY", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        if (c.table != TblQCode) {
            SanMemoRow before = Load(c.table, c.rec);
            CalcSanMemo(before, c.table == TblHCode2 ? "MA = 12\r\nLA = 3" : "LA = 7");
        }
        CalcErrorList.clear();
        // Taken from the open table, so the refusal and the expected error text both use the name
        // the file really has.
        const std::string file =
            std::filesystem::path(s.p.Table(c.table).Data().Path()).filename().string();
        SanCalcOutcome out;
        {
            // The refusal lasts to the end of this block. It has to be over before the field is
            // read back, as the check is on what the row holds once writing works again.
            vyntest::FailedWriteFor refuse(file, 1);
            if (c.table == TblQCode) {
                SanMemoRow row;
                row.project = &s.p;
                row.tableIndex = TblQCode;
                row.recNo = c.rec;
                out = CalcTakeOffMemo(row, c.memo);
            } else {
                SanMemoRow row = Load(c.table, c.rec);
                out = CalcSanMemo(row, c.memo);
            }
            // Makes sure the write was really tried and turned away, so the error checked below
            // has the intended cause.
            ASSERT_TRUE(refuse.Refused());
        }
        EXPECT_TRUE(out.errors);
        EXPECT_FALSE(out.stored);
        ASSERT_EQ(out.listing.size(), 1u);
        EXPECT_NE(out.listing[0].find(file + " " + xbase::StatusText(xbase::Status::IoError)),
                  std::string::npos)
            << out.listing[0];
        EXPECT_DOUBLE_EQ(s.Field(c.table, c.rec, c.field), c.held);
    }
}

TEST_F(SanMemoTest, DetailLineRunsTheItemMemoFirst) {
    // The item's stored memo sets a variable the line reads.
    SanMemoRow item = Load(TblHCode2, s.itemRec);
    // The item's memo is read from the table when the line is calculated, so it must be stored
    // first. K = 4 comes from there, and LA = K * 2 gives 8.
    ASSERT_EQ(WriteSanMemo(item, "K = 4\r\nMA = 5"), MemoWrite::Ok);
    SanMemoRow row = Load(TblHCode1, s.line30);
    const SanCalcOutcome out = CalcSanMemo(row, "LA = K * 2");
    EXPECT_FALSE(out.errors) << (out.listing.empty() ? "" : out.listing[0]);
    EXPECT_DOUBLE_EQ(s.Field(TblHCode1, s.line30, "F_LA"), 8);
    EXPECT_EQ(out.listing.size(), 1u); // the line's memo alone is listed
    // The 17 bytes are the bracket, the code padded to 12, a blank, the Seq 30 and the closing
    // bracket.
    EXPECT_EQ(out.caption.substr(0, 17), "(H001         30)");
}

TEST_F(SanMemoTest, SnapshotBringsBackTheAmounts) {
    SanMemoRow row = Load(TblHCode2, s.itemRec);
    // The snapshot must be taken before the calculation, which writes its amounts to the row at
    // once. No calculation has run on the item yet, so the F_MA it keeps is 0.
    const RowSnapshot before = SnapshotRow(row);
    CalcSanMemo(row, "MA = 70");
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_MA"), 70);
    // An empty string means the row was restored; otherwise the result is the text of the failure.
    EXPECT_EQ(RestoreRow(row, before), "");
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_MA"), 0);
    EXPECT_EQ(s.StoredMemo(TblHCode2, s.itemRec), "MA = 5");
}

// A write that fails is dropped: the next move of the table does not store
// what the user was told was not saved.
TEST_F(SanMemoTest, FailedWritesAreDropped) {
    SanMemoRow row = Load(TblHCode2, s.itemRec);
    const RowSnapshot before = SnapshotRow(row);
    // Stores 70 while the memo field stays "MA = 5", since calculating does not save the text it
    // is given. A restore that slipped through would show as F_MA back at 0, a memo write as "MA =
    // 99".
    CalcSanMemo(row, "MA = 70");
    struct Case {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        {"memo", [&] { return WriteSanMemo(row, "MA = 99") == MemoWrite::Ok; }},
        {"restore", [&] { return RestoreRow(row, before).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            vyntest::FailingWrites failing(s.p.Table(TblHCode2).Data(), {1});
            EXPECT_FALSE(c.write());
        }
        // Writing works again here, so a change still pending in the record buffer would reach the
        // file on one of these moves.
        s.p.Table(TblHCode2).GoTop();
        s.p.Table(TblHCode2).Skip(1);
        EXPECT_EQ(s.StoredMemo(TblHCode2, s.itemRec), "MA = 5");
        EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_MA"), 70);
    }
}

// A marked line carries material, labour and expense amounts, in that order, and then its text
// after the bar. The total is worked out from them: 1,234.5 + 0 + 10 gives 1,244.5. Zero amounts
// show as blanks, and so does "(0)" in a bracketed subtotal, which keeps its brackets in the
// total. The digit after TOT becomes the rule under the row; LINE= gives rule 2 and LINE- rule 1.
TEST_F(SanMemoTest, ResultColumns) {
    const std::string m = "\x01", t = "\x02";
    struct Case {
        std::string line;
        ResultRow row;
    } cases[] = {
        {m + "HDR", {}},
        {"plain text", {"plain text", "", "", "", "", 0, false}},
        {m + "LINE=", {"", "", "", "", "", 2, false}},
        {m + "LINE-", {"", "", "", "", "", 1, false}},
        {m + "VAL1,234.5" + t + "0" + t + "10|A", {"A", "1,234.5", "", "10", "1,244.5", 0, false}},
        {m + "TOT2" + m + "VAL(3)" + t + "(0)" + t + "(0)|>> sub",
         {">> sub", "(3)", "", "", "(3)", 2, false}},
        {m + "TOT3" + m + "VAL0" + t + "0" + t + "0|x", {"x", "", "", "", "", 3, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto rows = SplitResultColumns({c.line}, nullptr);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, c.row.text);
        EXPECT_EQ(rows[0].ma, c.row.ma);
        EXPECT_EQ(rows[0].la, c.row.la);
        EXPECT_EQ(rows[0].eq, c.row.eq);
        EXPECT_EQ(rows[0].total, c.row.total);
        EXPECT_EQ(rows[0].rule, c.row.rule);
    }
}

TEST_F(SanMemoTest, ListingWithReferencesGetsDescriptionRows) {
    SanMemoRow row = Load(TblHCode2, s.itemRec);
    const SanCalcOutcome out =
        CalcSanMemo(row, "A = 1\r\nX = MA(\"M001\") * 2 =? MA+\r\nY = LA(\"L001\") =? LA+");
    ASSERT_FALSE(out.errors) << out.listing[0];
    // The description lookup reads this same table, so its position is noted first and compared
    // afterwards.
    s.p.Table(TblMCode).GoTop();
    const uint32_t mAt = s.p.Table(TblMCode).RecNo();
    const auto rows = SplitResultColumns(
        out.listing, [this](const std::string& marks) { return DescribeReferences(s.p, marks); });
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[2].description);
    EXPECT_EQ(rows[2].text, Cp(u8"◐◑  MA(시멘트 40KG EA)"));
    // L001 has no size, and its empty place between name and unit leaves two blanks.
    EXPECT_EQ(rows[4].text, Cp(u8"◐◑  LA(보통인부  IN)"));
    EXPECT_EQ(rows[1].ma, "20");
    EXPECT_EQ(s.p.Table(TblMCode).RecNo(), mAt);
    // The caret's memo line and its grid row, both ways.
    struct Case {
        int caretLine, row;
    } caret[] = {{0, 1}, {1, 2}, {2, 4}, {9, 5}};
    std::vector<int> sections;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].description) sections.push_back(int(i) + 1);
    for (const Case& c : caret) {
        SCOPED_TRACE(c.caretLine);
        EXPECT_EQ(ResultRowForCaret(rows, c.caretLine), c.row);
    }
    EXPECT_EQ(MemoLineForResultRow(sections, 4), 3);
    EXPECT_EQ(MemoLineForResultRow(sections, 3), 2); // a description row: the line above
    EXPECT_EQ(MemoLineForResultRow(sections, 1), 1);
}

TEST_F(SanMemoTest, ReferenceTexts) {
    SanMemoRow line30 = Load(TblHCode1, s.line30);
    SanMemoRow item = Load(TblHCode2, s.itemRec);
    // A second project with the same codes and lines, so a refusal can come from nothing but the
    // project being another one.
    santest::SanProject other;
    // Builds a detail key in the layout of startKey: the code in 12 bytes, then the Seq
    // right-aligned in 5.
    auto key = [](int seq) {
        return std::string("H001        ") + PadLeft(std::to_string(seq), 5);
    };
    std::vector<std::string> six;
    // Six odd numbers with gaps, so the answer to the question matters: yes gives 0 as the middle
    // argument of the range, no gives -1. Two lines are written out one by one instead.
    for (int q : {1, 3, 5, 7, 9, 11})
        six.push_back(key(q));
    struct Case {
        SanMemoRow* row;
        TProjInfo* source;
        std::vector<std::string> keys;
        std::string table;
        bool yes;
        std::string text;
        std::string message; // "" when accepted
    } cases[] = {
        {&line30,
         &s.p,
         {key(10), key(20)},
         "FILE1",
         true,
         ".MA=MA(10,20)\r\n.LA=LA(10,20)\r\n.EQ=EQ(10,20)\r\n",
         ""},
        // six lines or more: the range form, not consecutive as well
        {&line30, &s.p, six, "FILE1", true,
         ".MA=MA(1,0,11)\r\n.LA=LA(1,0,11)\r\n.EQ=EQ(1,0,11)\r\n", ""},
        {&line30, &s.p, six, "FILE1", false,
         ".MA=MA(1,-1,11)\r\n.LA=LA(1,-1,11)\r\n.EQ=EQ(1,-1,11)\r\n", ""},
        {&line30,
         &s.p,
         {key(30)},
         "FILE1",
         true,
         "",
         "SEQ 번호의 선택은 현재 작업중인 코드와 동일하거나 크면 안됩니다"},
        {&line30,
         &s.p,
         {"H002        " + std::string("   10")},
         "FILE1",
         true,
         "",
         "SEQ 번호의 선택은 현재 작업중인 코드와 동일해야합니다"},
        {&line30,
         &other.p,
         {key(10)},
         "FILE1",
         true,
         "",
         "SEQ 번호의 선택은 현재 작업중인 코드와 동일해야합니다."},
        {&item,
         &s.p,
         {key(10)},
         "FILE1",
         true,
         "",
         "목록에 SEQ 번호를 선택하여 작업할 수 없습니다"},
        {&item, &s.p, {"H001", "H002 "}, "FILE2", true, "~H001.MLE~~H002.MLE~", ""},
        {&item, &s.p, {"M001"}, "MCODE", true, "~M001.M~", ""},
        {&item, &s.p, {"L001"}, "LCODE", true, "~L001.L~", ""},
        {&item, &s.p, {"G001"}, "GCODE", true, "~G001.MLE~", ""},
        {&item, &s.p, {"Q001"}, "QCODE", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " " + c.text);
        const size_t shown = msgs.shown().size();
        bool refused = false;
        // Empty text alone does not mean a refusal: a take-off code dropped on an item gives no
        // text and no message. The separate refused flag tells the two apart.
        const std::string text = DroppedReference(
            *c.row, c.source, c.keys, c.table, [&c](const std::string&) { return c.yes; }, refused);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(refused, !c.message.empty());
        if (!c.message.empty()) {
            ASSERT_EQ(msgs.shown().size(), shown + 1);
            EXPECT_EQ(msgs.shown().back().text, c.message);
        }
    }
    // The auxiliary window's pick: a code, or consecutive lines of the code.
    SubWinPick pick{true, " H002.MLE ", {}};
    EXPECT_EQ(PickedReference(line30, pick, nullptr), "~H002.MLE~");
    // Picked keys carry two more characters in front of the code, which are skipped. Once lines
    // are picked they take the place of the pick's code, and an item, having no Seq of its own,
    // gets nothing from them.
    pick.selectedKeys = {"11" + key(10), "11" + key(20)};
    EXPECT_EQ(PickedReference(line30, pick, nullptr),
              ".MA=MA(10,20)\r\n.LA=LA(10,20)\r\n.EQ=EQ(10,20)\r\n");
    EXPECT_EQ(PickedReference(item, pick, nullptr), "");
    EXPECT_EQ(SanCallerMode(ClassJ), 52);
    EXPECT_EQ(SanCallerMode(ClassH), 2);
}

// Columns count from 0 and mean the gap before a character. In the first line the opening "~" is
// at 4, so column 5 is already inside the reference and column 4 is not. The part after the dot is
// left out of the code, and a reference with no closing "~" gives none.
TEST_F(SanMemoTest, CodeAtCaret) {
    struct Case {
        const char* line;
        int column;
        const char* code;
    } cases[] = {
        {"A = ~M001.M~ * 2", 6, "M001"},
        {"A = ~M001.M~ * 2", 5, "M001"}, // just after the opening "~"
        {"A = ~M001.M~ * 2", 4, ""},     // before it
        {"A = MA(\"L001\")", 9, "L001"},
        {"A = ~H001~ + ~H002~", 15, "H002"},
        {"A = 1 + 2", 3, ""},
        {"A = ~M001", 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CodeAtCaret({"first", c.line}, 1, c.column), c.code);
    }
}

TEST_F(SanMemoTest, SanFontRoundTrip) {
    SanFontSpec f;
    f.name = "Noto Sans Mono";
    f.size = 13;
    f.bold = true;
    f.italic = true;
    f.color = 0x0000FF;
    const std::string text = SanFontToText(f);
    // The text is kept in an INI file, so it may not contain a line end.
    EXPECT_EQ(text.find("\r\n"), std::string::npos);
    SanFontSpec back;
    ASSERT_TRUE(SanFontFromText(text, back));
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.size, 13);
    EXPECT_TRUE(back.bold && back.italic && !back.underline);
    EXPECT_EQ(back.color, 0x0000FFu);
    // The charset was not set above, so this is the default, the Windows number for Hangul.
    EXPECT_EQ(back.charset, 129);
    // Text that cannot be read must leave the default font whole. The last one has a broken object
    // line, so its Font.Size = 3 may not be picked up either.
    for (const char* bad : {"   ", "garbage", "object X@@  Font.Size = 3"}) {
        SanFontSpec d;
        SanFontFromText(bad, d);
        EXPECT_EQ(d.name, "굴림체");
        EXPECT_EQ(d.size, 10);
    }
    // Kept in SanFont.INI for the next editor.
    ASSERT_TRUE(EnsureSanFontIni());
    EXPECT_EQ(ReadSanFontText(), "");
    ASSERT_TRUE(SaveSanFontText(text));
    EXPECT_EQ(LoadSanFont().name, f.name);
}

// A chosen font that cannot be kept (a folder stands at SanFont.INI's name)
// is told with the file, never taken as saved.
TEST_F(SanMemoTest, AFontThatCannotBeSavedIsTold) {
    std::filesystem::remove(SanFontIniPath());
    // The entry inside makes the folder non-empty, so a save can neither write a file there nor
    // rename one over it.
    std::filesystem::create_directories(SanFontIniPath() / "x");
    EXPECT_FALSE(SaveSanFontText(SanFontToText(SanFontSpec{})));
    ASSERT_FALSE(msgs.texts().empty());
    EXPECT_NE(msgs.texts().back().find(SanFontIniPath().string()), std::string::npos)
        << msgs.texts().back();
    std::filesystem::remove_all(SanFontIniPath());
}

TEST_F(SanMemoTest, TextFiles) {
    const auto file = s.dir.path() / "memo.txt";
    const std::string text = Cp(u8"가 = 1\r\nMA = 가\n끝");
    ASSERT_TRUE(SaveMemoTextFile(file, text));
    // A lone line feed is written as CR LF, an existing CR LF is not doubled, and no line end is
    // added after the last line.
    EXPECT_EQ(vyntest::ReadBytes(file), Cp(u8"가 = 1\r\nMA = 가\r\n끝"));
    vyntest::WriteBytes(file, "A = 1\nB = 2\r\n");
    std::string back;
    ASSERT_EQ(ReadMemoTextFile(file, back), MemoFileRead::Ok);
    EXPECT_EQ(back, "A = 1\r\nB = 2\r\n");

    // Past the memo limit a file is refused, not read.
    struct Case {
        size_t bytes;
        MemoFileRead read;
    } sizes[] = {{MemoMaxLength, MemoFileRead::Ok}, {MemoMaxLength + 1, MemoFileRead::TooLong}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(c.bytes);
        vyntest::WriteBytes(file, std::string(c.bytes, 'A'));
        EXPECT_EQ(ReadMemoTextFile(file, back), c.read);
        // The buffer still holds the text of the file that fitted, so the refused read has to
        // empty it.
        EXPECT_EQ(back.size(), c.read == MemoFileRead::Ok ? c.bytes : 0u);
    }
    EXPECT_EQ(ReadMemoTextFile(s.dir.path() / "none.txt", back), MemoFileRead::Unreadable);

    // A write that fails half-way (the file size limit of the process) keeps
    // the old file whole.
    vyntest::WriteBytes(file, "OLD = 1\r\n");
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    // Lowers the soft limit alone; the hard one stays, so the old value can be set again. 64 bytes
    // let the 1000-byte save start but not finish.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveMemoTextFile(file, std::string(1000, 'B'));
    // Limit and handler are put back before the checks, so that whatever the test run writes next
    // is not cut off.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(vyntest::ReadBytes(file), "OLD = 1\r\n");
}

TEST_F(SanMemoTest, DumpPages) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("line " + std::to_string(i));
    SanMemoRow row = Load(TblHCode1, s.line30);
    // A page takes 56 lines, so 60 lines give 56 and 4. With header, rule, closing rule and footer
    // that is 60 and 8 rows. Printing starts at row 2, which puts the last of the 8 at row 9. The
    // page number fills the last 10 bytes of the 100-byte header.
    const auto pages = LayoutMemoDump(SanDumpHeader(row), lines, 'P');
    ASSERT_EQ(pages.size(), 2u);
    // header, rule, 56 lines, rule, "VYN DUMP LIST"
    ASSERT_EQ(pages[0].size(), 60u);
    EXPECT_EQ(pages[0][0].row, 2);
    EXPECT_EQ(pages[0][0].text.substr(0, 50),
              FitText(Cp(u8"산근식 코드 : H001          SEQ 번호 : 30"), 50));
    EXPECT_EQ(pages[0][0].text.size(), 100u);
    EXPECT_EQ(pages[0][0].text.substr(90), "    1 Page");
    EXPECT_EQ(pages[0][57].text, "line 55");
    EXPECT_EQ(pages[0].back().text, "VYN DUMP LIST");
    ASSERT_EQ(pages[1].size(), 8u);
    EXPECT_EQ(pages[1][2].text, "line 56");
    EXPECT_EQ(pages[1].back().text, "End Of LIST");
    EXPECT_EQ(pages[1].back().row, 9);
    // A list item's memo names no Seq.
    EXPECT_EQ(SanDumpHeader(Load(TblHCode2, s.itemRec)), Cp(u8"산근식 코드 : H001        "));
}

TEST_F(SanMemoTest, ResultPages) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 120; ++i) {
        rows.push_back({Cp(u8"가나다라 ") + std::to_string(i), "1,000", "", "", "1,000"});
        if (i == 3) rows.push_back({Cp(u8"◐◑  MA(시멘트)"), "", "", "", ""});
    }
    // A rule mark can follow a row's own text. It is cut from the printed text and comes out as
    // rule 2 on that row.
    rows[0][0] += "\x01LINE=";
    const auto pages = LayoutAmountPrint(Cp(u8"(H001) 콘크리트"), rows, 'P');
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 55u + 4);
    EXPECT_EQ(pages[1].size(), 54u + 4);
    EXPECT_EQ(pages[2].size(), 11u + 4);
    EXPECT_EQ(pages[0].back().text, "VYN DUMP LIST");
    EXPECT_EQ(pages[2].back().text, "End Of LIST");
    // The width is 68 bytes of text plus four amount columns, each a bar and 20 bytes: 68 + 4 * 21
    // = 152.
    EXPECT_EQ(pages[0][1].text, std::string(4 * 20 + 68 + 4, '='));
    const LinePrintRow& first = pages[0][2];
    EXPECT_EQ(first.text.substr(0, 68), FitText(Cp(u8"가나다라 0"), 68));
    EXPECT_EQ(first.text.substr(68, 21), "|" + std::string(15, ' ') + "1,000");
    EXPECT_EQ(first.rule, 2);
    // The rule runs under the amounts alone. The first bar stands at 68, so it starts at 69 and
    // its 83 characters end at the page width of 152.
    EXPECT_EQ(first.ruleFrom, 69);
    EXPECT_EQ(first.ruleChars, 4 * 21 - 1);
    // A Korean syllable across the cut is left out whole.
    EXPECT_EQ(FitText(Cp(u8"가나"), 3), Cp(u8"가") + " ");
    EXPECT_EQ(FitText("ab", 4), "ab  ");
}

} // namespace
