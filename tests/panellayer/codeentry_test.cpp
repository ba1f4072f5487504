/*
 * Drives the list-item, resource-price and formula entry dialogs through plain form values. An
 * Init call fixes mode and target, a Show call returns a CodeEntryForm, the test edits its fields,
 * and an Ok call validates and stores them. Price and formula entries are then ended with their
 * Close call. Outcomes are read from shared state, namely the Done flags, the new-code variables
 * and the table's current record, so the order of calls matters. Messages are collected by
 * ScriptedMessages, which lets a test compare their texts.
 */
#include "panellayer/codeentry.h"

#include "calc/vqmacro.h"
#include "common_fixture.h"
#include "core/codescheme.h"
#include "core/projservices.h"

namespace vyntest {
namespace {

using namespace vyn;

class CodeEntryTest : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        // The pointer refers to a project slot that TearDown frees, so it is good for one test
        // body only.
        p_ = &AddProject("P1");
    }
    uint32_t Count(int table) { return p_->Table(table).Data().Count(); }
    // Records not marked deleted (a refused new row is appended, then marked).
    uint32_t Live(int table) {
        xbase::Table& t = p_->Table(table).Data();
        uint32_t n = 0;
        // Records are numbered from 1, and the walk moves the table's current record, so call this
        // only after any check of the position.
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
            if (xbase::Done(t.Go(r)) && !t.Deleted()) ++n;
        return n;
    }
    TProjInfo* p_ = nullptr;
};

// A list item typed into each kind of caller: where it goes and how the
// dialog reads.
TEST_F(CodeEntryTest, ListItemsGoToTheTableTheirCodeNames) {
    // Each case fills either given or typed, never both. With codeClass -1 the table follows the
    // code itself: "E5" goes to TblECode2 and "H10" to TblHCode2. kindChoice is an index into
    // kinds and decides F_TF, so index 1 for "H10" stores "F" and index 2 for "H11" stores "A".
    struct Case {
        int codeClass;
        std::string given, typed;
        int kindChoice;
        std::string mode, caption;
        std::vector<std::string> kinds;
        bool kindEnabled;
        int table;
        std::string tf;
    } cases[] = {
        {ClassN, "", "a12", 0, "ADDM", "내역서 목록입력", {"내역서"}, false, TblNCode2, "T"},
        {-1, "E5", "", 0, "ADD", "중기 목록입력", {"중기"}, false, TblECode2, "J"},
        {-1, "H10", "", 1, "ADD", " 목록입력", {"호표", "단가산출", "별표"}, true, TblHCode2, "F"},
        {ClassH,
         "H11",
         "",
         2,
         "ADD",
         "일위대가 목록입력",
         {"호표", "산근", "별표"},
         true,
         TblHCode2,
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + c.typed);
        ASSERT_TRUE(InitCodeInput(*p_, c.codeClass, c.given));
        EXPECT_EQ(CodeInputMode(), c.mode);
        CodeEntryForm f = ShowCodeInput();
        EXPECT_EQ(f.caption, c.caption);
        EXPECT_EQ(f.kindItems, c.kinds);
        EXPECT_EQ(f.kindEnabled, c.kindEnabled);
        // The code can be edited only when none was handed to InitCodeInput; a given code is
        // fixed.
        EXPECT_EQ(f.codeEnabled, c.mode == "ADDM");
        EXPECT_EQ(f.qty, "1");
        if (!c.typed.empty()) f.code = c.typed;
        f.kindIndex = c.kindChoice;
        f.des = "name";
        ASSERT_TRUE(CodeInputOk(f).done);
        EXPECT_TRUE(CodeInputDone);
        // Codes are stored in capitals, so the typed "a12" has to be looked up as "A12", padded to
        // 12 characters for the exact seek.
        std::string code = MacroUpper(c.typed.empty() ? c.given : c.typed);
        ASSERT_TRUE(SeekExact(p_->Table(c.table), PadRight(Variant(code), 12)));
        EXPECT_EQ(Str(p_->Table(c.table), "F_TF"), c.tf);
        EXPECT_EQ(Str(p_->Table(c.table), "F_AUTO"), "Y");
        // The form's default quantity "1" was left alone and must arrive as the number 1.
        EXPECT_EQ(Num(p_->Table(c.table), "F_QQTY"), 1);
    }
    EXPECT_TRUE(msgs_.texts().empty());
}

TEST_F(CodeEntryTest, ModifyingKeepsKindAndModeAsStored) {
    AddRow(p_->Table(TblHCode2), {{"F_CODE", "H1"}, {"F_TF", "A"}, {"F_AUTO", ""}, {"F_LA", "5"}});
    AddRow(p_->Table(TblHCode2), {{"F_CODE", "H2"}, {"F_TF", "T"}, {"F_AUTO", "N"}});
    p_->Table(TblHCode2).GoTop();
    // Remembered so that the check after CodeInputOk can show that a modification leaves the table
    // on the record that was current before it.
    uint32_t first = p_->Table(TblHCode2).RecNo();
    ASSERT_TRUE(InitCodeInput(*p_, ClassH, "H1"));
    EXPECT_EQ(CodeInputMode(), "MOD");
    CodeEntryForm f = ShowCodeInput();
    EXPECT_EQ(f.caption, "일위대가 목록수정");
    EXPECT_EQ(f.kindIndex, 2); // 별표
    // A blank F_AUTO gives no selection (-1), while the "N" of H2 gives index 1. Both leave the
    // amounts editable; only index 0 locks them.
    EXPECT_EQ(f.calcIndex, -1);
    EXPECT_TRUE(AmountsEditable(f.calcIndex));
    EXPECT_EQ(f.la, 5);
    EXPECT_EQ(f.focus, EntryField::SCode);
    ASSERT_TRUE(CodeInputOk(f).done);
    EXPECT_EQ(p_->Table(TblHCode2).RecNo(), first);
    ASSERT_TRUE(SeekExact(p_->Table(TblHCode2), PadRight(Variant("H1"), 12)));
    EXPECT_EQ(Str(p_->Table(TblHCode2), "F_TF"), "A");
    // Confirming with no selection does not keep the blank: F_AUTO becomes "Y", while F_TF keeps
    // its stored "A".
    EXPECT_EQ(Str(p_->Table(TblHCode2), "F_AUTO"), "Y");
    EXPECT_EQ(Count(TblHCode2), 2u);

    ASSERT_TRUE(InitCodeInput(*p_, ClassH, "H2"));
    f = ShowCodeInput();
    EXPECT_EQ(f.calcIndex, 1);
    EXPECT_TRUE(AmountsEditable(f.calcIndex));
    f.calcIndex = 0;
    EXPECT_FALSE(AmountsEditable(f.calcIndex));
}

TEST_F(CodeEntryTest, RefusedListItemsWriteNothing) {
    AddRow(p_->Table(TblNCode2), {{"F_CODE", "A1"}});
    AddRow(p_->Table(TblHCode2), {{"F_CODE", "H5"}});
    struct Case {
        int codeClass;
        std::string typed;
        std::string message; // empty: the code validator's own
        // Only the last two cases set an amount. 1.2e12 needs 13 digits, and -1.5e11 needs 12
        // digits plus the sign, so both take 13 characters before any decimals.
        double ma = 0;
    } cases[] = {
        {ClassN, "", "코드를 입력하하십시오."},
        {ClassN, "  ", "코드를 입력하하십시오."},
        {ClassN, "a1", "동일한 코드가 존재합니다."},
        {ClassN, "X1", "내역서코드는 \"ABCD0123456789\"중에서 시작해야합니다."},
        {ClassH, "h5", "동일한 코드가 존재합니다."},
        {ClassH, "M5", ""},
        // an amount too wide for its field: nothing stored, and why
        {ClassN, "A9", "자료를 저장하지 못했습니다.\r숫자가 필드 폭을 넘습니다.", 1.2e12},
        {ClassH, "H9", "자료를 저장하지 못했습니다.\r숫자가 필드 폭을 넘습니다.", -1.5e11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh collector for each case lets the check below demand exactly one message per
        // refusal.
        ScriptedMessages local;
        p_->Table(TblNCode2).GoTop();
        uint32_t before = p_->Table(TblNCode2).RecNo();
        ASSERT_TRUE(InitCodeInput(*p_, c.codeClass, ""));
        CodeEntryForm f = ShowCodeInput();
        f.code = c.typed;
        f.ma = c.ma;
        EntryOk r = CodeInputOk(f);
        EXPECT_FALSE(r.done);
        // The focus returns to the code field after every refusal, even when the amount was what
        // failed.
        EXPECT_EQ(r.focus, EntryField::Code);
        EXPECT_FALSE(CodeInputDone);
        ASSERT_EQ(local.texts().size(), 1u);
        if (!c.message.empty()) EXPECT_EQ(local.texts()[0], c.message);
        // Only TblNCode2 was positioned beforehand, so the ClassH cases have no record number to
        // compare.
        if (c.codeClass == ClassN) EXPECT_EQ(p_->Table(TblNCode2).RecNo(), before);
    }
    EXPECT_EQ(Live(TblNCode2), 1u);
    EXPECT_EQ(Live(TblHCode2), 1u);
}

TEST_F(CodeEntryTest, ResourcePricesByKindAndCaller) {
    // The caller matters as well as the kind: "M" entered from ClassE goes to TblJlme. The enabled
    // flags are in the order F_MA, F_LA, F_EQ.
    struct Case {
        int codeClass;
        std::string kind, code;
        int table;
        std::string caption;
        std::array<bool, 3> enabled;
    } cases[] = {
        {ClassE, "M", "M123", TblJlme, "중기사용료 자재추가", {true, false, false}},
        {ClassN, "G", "G7", TblGCode, "경비 추가", {true, true, true}},
        {ClassH, "L", "L2", TblLCode, "노임 추가", {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(InitPriceInput(*p_, c.codeClass, c.kind, c.code));
        EXPECT_EQ(PriceInputTable(), c.table);
        CodeEntryForm f = ShowPriceInput();
        EXPECT_EQ(f.caption, c.caption);
        EXPECT_EQ(f.priceEnabled, c.enabled);
        EXPECT_FALSE(f.codeEnabled);
        // Every cell gets its own number, so a swapped row or column would show. Column 0 with
        // kind 0 holds 11 and belongs in F_MA1; column 2 with kind 1 holds 32 and belongs in
        // F_LA3.
        for (int col = 0; col < 3; ++col)
            for (int k = 0; k < 3; ++k)
                f.price[size_t(col)][size_t(k)] = 10 * (col + 1) + k + 1;
        ASSERT_TRUE(PriceInputOk(f).done);
        PriceInputClose();
        EXPECT_TRUE(PriceInputDone);
        EXPECT_EQ(PriceInputNewCode, PadRight(Variant(c.code), 12));
        TVynTable& t = p_->Table(c.table);
        ASSERT_TRUE(SeekExact(t, PriceInputNewCode));
        const char* names[3] = {"F_MA", "F_LA", "F_EQ"};
        // Prices of a disabled kind are stored as 0 although the form carried a number: for "M123"
        // the 22 meant for F_LA2 is dropped.
        for (int col = 0; col < 3; ++col)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Num(t, (names[k] + std::to_string(col + 1)).c_str()),
                          c.enabled[size_t(k)] ? 10 * (col + 1) + k + 1 : 0);
        // The same call now finds the record stored a moment ago, so the dialog opens for
        // modification instead of addition.
        ASSERT_TRUE(InitPriceInput(*p_, c.codeClass, c.kind, c.code));
        EXPECT_EQ(ShowPriceInput().caption.find("수정") != std::string::npos, true);
    }
}

TEST_F(CodeEntryTest, ResourcePriceRefusalsCancelAndNewRecord) {
    AddRow(p_->Table(TblGCode), {{"F_CODE", "G1"}, {"F_DES", "one"}});
    AddRow(p_->Table(TblGCode), {{"F_CODE", "G2"}, {"F_DES", "two"}});
    TVynTable& g = p_->Table(TblGCode);
    ASSERT_TRUE(SeekExact(g, PadRight(Variant("G1"), 12)));
    uint32_t g1 = g.RecNo();

    // An expense code that begins with "M".
    ASSERT_TRUE(InitPriceInputNew(*p_, ClassN, "G", ""));
    CodeEntryForm f = ShowPriceInput();
    EXPECT_TRUE(f.codeEnabled);
    f.code = "M9";
    EXPECT_FALSE(PriceInputOk(f).done);
    ASSERT_EQ(msgs_.texts().size(), 1u);
    // A refused entry stays open, so the same form can be corrected and submitted again without
    // another Init call. Here "g2" collides with the stored "G2" once capitalised.
    f.code = "g2";
    EntryOk r = PriceInputOk(f);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.focus, EntryField::Code);
    EXPECT_EQ(msgs_.texts().back(), "동일한 코드가 존재합니다.");
    EXPECT_EQ(g.Data().Count(), 2u);

    // Cancelling a modification: back on the record current before.
    ASSERT_TRUE(SeekExact(g, PadRight(Variant("G1"), 12)));
    ASSERT_TRUE(InitPriceInput(*p_, ClassN, "G", "G2"));
    EXPECT_EQ(ShowPriceInput().des, "two");
    // Cancel comes first and Close second; after both, the Done flag is false and the table is
    // back on G1.
    PriceInputCancel();
    PriceInputClose();
    EXPECT_FALSE(PriceInputDone);
    EXPECT_EQ(g.RecNo(), g1);

    // A new record in "ADDM" stays current.
    ASSERT_TRUE(InitPriceInputNew(*p_, ClassN, "G", ""));
    f = ShowPriceInput();
    f.code = "g3";
    ASSERT_TRUE(PriceInputOk(f).done);
    PriceInputClose();
    EXPECT_EQ(PriceInputNewCode, PadRight(Variant("G3"), 12));
    // Read without a seek on purpose: it holds only if the new record is still the current one.
    EXPECT_EQ(Str(g, "F_CODE"), "G3");
}

TEST_F(CodeEntryTest, Formulas) {
    AddRow(FormulaTable, {{"F_CODE", "F1"}, {"F_DES", "first"}});
    uint32_t f1 = FormulaTable.RecNo();
    // Codes typed in "ADDM": blank and non-formula codes are refused.
    struct Case {
        std::string typed;
        bool done;
        std::string message;
    } cases[] = {
        {"", false, "코드를 입력하하십시오."},
        {"X2", false, ""},
        {"f1", false, "동일한 코드가 존재합니다."},
        {"f2", true, ""},
    };
    // The order of the cases matters, because the one accepted code comes last and the check after
    // the loop expects its record to be current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedMessages local;
        ASSERT_TRUE(InitFormulaInputNew(""));
        CodeEntryForm f = ShowFormulaInput();
        EXPECT_EQ(f.caption, "공식 입력");
        f.code = c.typed;
        EXPECT_EQ(FormulaInputOk(f).done, c.done);
        // Close runs after refusals too, so each case begins with no entry left open from the one
        // before.
        FormulaInputClose();
        EXPECT_EQ(local.texts().size(), c.done ? 0u : 1u);
        if (!c.message.empty() && !local.texts().empty()) EXPECT_EQ(local.texts()[0], c.message);
    }
    EXPECT_EQ(Str(FormulaTable, "F_CODE"), "F2");

    // Stand on F1 before editing F2, so that the return to the earlier record can be told apart
    // from staying on the edited one.
    FormulaTable.Go(f1);
    ASSERT_TRUE(InitFormulaInput("F2"));
    CodeEntryForm f = ShowFormulaInput();
    EXPECT_EQ(f.caption, "공식 수정");
    EXPECT_EQ(f.focus, EntryField::Des);
    f.des = "second";
    ASSERT_TRUE(FormulaInputOk(f).done);
    FormulaInputClose();
    EXPECT_EQ(FormulaTable.RecNo(), f1);
    // The table is back on F1 by now, so F2 has to be sought before its changed name can be read.
    ASSERT_TRUE(SeekExact(FormulaTable, PadRight(Variant("F2"), 12)));
    EXPECT_EQ(Str(FormulaTable, "F_DES"), "second");

    // Both Init calls must fail when the formula table is closed. This comes last because nothing
    // after it could use the table.
    FormulaTable.Close();
    EXPECT_FALSE(InitFormulaInput("F1"));
    EXPECT_FALSE(InitFormulaInputNew(""));
}

} // namespace
} // namespace vyntest
