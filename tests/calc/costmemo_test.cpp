// The calculation-basis memo interpreter on a small project: item H001 with
// lines Seq 10 (labour L001), 20 (material M001, marked "*"), 30 (item H002)
// and 40 (the lump-sum code G); resources with three price columns.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include <gtest/gtest.h>

#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/systables.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "projectrows.h"
#include "support/testutil.h"

namespace {

using namespace vyn;

using vyntest::AddRow;
using vyntest::Cell;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

// Evaluates memos against real tables of a small project and checks the amounts, messages, result
// lines and stored fields that come out. The path is the same throughout: the formula functions
// are registered, the fields of a row are loaded as F_ variables, EvalCostMemo leaves its amounts
// in F_MA, F_LA and F_EQ, and StoreMemoResults writes such variables back to the current row. The
// evaluator, CalcErrorList, SavedVarList and the two current decimals are globals that the tests
// share, so they are set or cleared before they count. The routines around the interpreter, for
// rounding, currency, takeoff, JUNG.DBF and error texts, are tested on the same data.
class CostMemoTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // A different price column for each part shows which one a lookup took: LA("L001") must
        // give 2000 from column 2 and MA("M001") 10 from column 1.
        p.AcostLa = 2;
        p.AcostMa = 1;
        p.AcostEq = 3;
        p.PrcDec = 2;
        p.CstDec = 1;
        Add(TblHCode2, {T("F_CODE", "H001"), T("F_QUNIT", "M3")});
        Add(TblHCode2, {T("F_CODE", "H002"), N("F_LA", 10), N("F_MA", 20), N("F_EQ", 30)});
        Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 10), T("F_CODE1", "L001"), N("F_LA", 100)});
        Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 20), T("F_CODE1", "M001"), N("F_MA", 50),
                        T("F_SOS", "*")});
        Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 30), T("F_CODE1", "H002"), N("F_LA", 1),
                        N("F_MA", 2), N("F_EQ", 3)});
        // The three figures differ so that a memo on this line shows its source: MA("G") gives 7,
        // the F_TQTY, and LA("G") gives 3, the F_TMOD.
        Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 40), T("F_CODE1", "G"), N("F_TMOD", 3),
                        N("F_TQTY", 7), N("F_QVAL", 11)});
        Add(TblLCode, {T("F_CODE", "L001"), N("F_LA1", 1000), N("F_LA2", 2000), N("F_LA3", 3000)});
        Add(TblMCode, {T("F_CODE", "M001"), N("F_MA1", 10), N("F_MA2", 20), N("F_MA3", 30)});
        // The only resource with a foreign price unit; it cannot be priced until US2WON is
        // defined.
        Add(TblMCode, {T("F_CODE", "M002"), N("F_MA1", 2.5), T("F_QUNIT", "$/EA")});
        // Only the third columns are filled, so TOT("G001") = 1 + 2 + 4 = 7 shows that the
        // lump-sum code takes all three parts from the equipment column.
        Add(TblGCode, {T("F_CODE", "G001"), N("F_LA3", 1), N("F_MA3", 2), N("F_EQ3", 4)});
        CalcErrorList.clear();
    }
    void TearDown() override {
        // The evaluator outlives the fixture, so the field provider and the variables are taken
        // away before the project goes.
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }
    // Positions the row: the list item H001 (seq 0) or its line of that Seq.
    TVynTable& Row(int seq) {
        TVynTable& list = p.Table(TblHCode2);
        EXPECT_TRUE(list.Engine().Seek("H001        ", false));
        TVynTable& detail = p.Table(TblHCode1);
        if (seq == 0) {
            // With the code alone as key, the detail table comes to stand among the lines of H001
            // while the list row is the one returned.
            EXPECT_TRUE(detail.Engine().Seek("H001        ", true));
            return list;
        }
        // The detail key is the code padded to 12 places and the Seq right-aligned in 5, so Seq 10
        // is sought as "H001", eight blanks and "   10". The padding here fits a Seq of two or
        // three digits.
        EXPECT_TRUE(detail.Engine().Seek(
            "H001        " + std::string(seq < 100 ? "   " : "  ") + std::to_string(seq), false));
        return detail;
    }
    // Returns the code of EvalCostMemo, 0 for a clean run and 20 after an error. Passing a vector
    // in lines also switches the result lines on. The decimals are fixed here, 2 for prices and 1
    // for amounts, so a test that needs others has to call EvalCostMemo itself.
    int Run(const std::string& memo, int seq = 0, bool firstOnly = true,
            std::vector<std::string>* lines = nullptr) {
        RegisterFormulaFunctions(1);
        LoadCodeFieldVariables(p, seq == 0 ? "FILE2" : "FILE1", ClassH);
        CurPriceDec = 2;
        CurAmountDec = 1;
        return EvalCostMemo(p, Row(seq), ClassH, memo, lines, lines != nullptr, false, firstOnly);
    }
    double Get(const char* name) {
        const MacroValue v = MacroEngine().GetVariable(name);
        // Whole numbers and fractions lie in different members of the value, so reading one of
        // them alone would miss results.
        return v.IsInteger() ? v.integer : v.number;
    }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "\n";
        return out;
    }
};

TEST_F(CostMemoTest, AmountsOfMemos) {
    struct Case {
        const char* memo;
        int seq; // 0: the list item's memo
        double ma, la, eq;
    } cases[] = {
        {"MA = 3.456", 0, 3.4, 0, 0},            // cut to the amount decimals (1)
        {"LA_ = 3.456", 10, 0, 0, 0},            // unit-price part of a line
        {"2.25 =? MA+, 1 =? MA+", 0, 3.2, 0, 0}, // each value cut, then added
        {"X = 2\r\nMA = X*1.5", 0, 3, 0, 0},
        // level lines: MAUP of ">>" carries the ">" subtotal before it
        {"3 =? MA+\r\n>\r\n2 =? MA+\r\n>>\r\nEQ = MAUP\r\nLA = MATOT2", 0, 5, 5, 5},
        {"3 =? MA+\r\n> EQ = MAUP\r\n>> LA = MAUP", 0, 3, 3, 0},
        // the totals before each line follow the parts of the lines above
        {"3 =? MA+\r\nLA = MATOT\r\nEQ = MATOT + LATOT1", 0, 3, 3, 6},
        // a name used before its line: the block runs again backwards and
        // the accumulation on line 1 is applied twice
        {"1 =? MA+\r\nLA = B*2\r\nB = 3", 0, 2, 6, 0},
        // two statements of one line resolved by the reverse pass
        {"LA = C, C = 4", 0, 0, 4, 0},
        // Seq list of the own code: stored lines, own line running
        {"LA = LA(10), MA = MA(10,20), EQ = TOT(30)", 0, 50, 100, 6},
        {"MA = 9, EQ = MA(40) + MA(10)", 40, 9, 0, 9},
        // Seq ranges before the own line; -1 leaves out lines marked "*"
        {"MA = MA(10,0,99), EQ = TOT(10,-1,99)", 30, 50, 0, 100},
        // code arguments with the applied price columns
        {"LA = LA(\"L001\"), MA = MA(\"m001\"), EQ = TOT(\"G001\")", 0, 10, 2000, 7},
        {"LA = ~L001.L~ + ~H002~", 0, 0, 2060, 0},
        // the lump-sum code reads the line itself
        {"MA = MA(\"G\"), LA = LA(\"G\")", 40, 7, 3, 0},
        {"MA = MA(\"\")", 20, 10, 0, 0},
        // ranges and "@"
        {"X1 = 1, X2 = 2, X3 = 4\r\nMA = X1..3", 0, 7, 0, 0},
        {"MA1 = 1, LA1 = 2, EQ1 = 4\r\nEQ = @1", 0, 0, 0, 7},
        // vectors over the three parts of line 30
        {"[] = [(30)] * 2", 0, 4, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        // Cleared for each case, so that a failure prints the messages of its own memo.
        CalcErrorList.clear();
        EXPECT_EQ(Run(c.memo, c.seq), 0) << Errors();
        EXPECT_DOUBLE_EQ(Get("F_MA"), c.ma);
        EXPECT_DOUBLE_EQ(Get("F_LA"), c.la);
        EXPECT_DOUBLE_EQ(Get("F_EQ"), c.eq);
    }
}

// A run keeps nothing of the run before it: levels carried, a block run
// backwards, a stop on an error, result lines, kept variables.
TEST_F(CostMemoTest, EachRunStartsAfresh) {
    // The probe leans on what an earlier memo could leave behind: MA+ on the sum so far, MAUP on
    // the levels, the result line on the lines collected, and A on a name that one of the earlier
    // memos also sets.
    const std::string probe = "3.17 =? MA+\r\n>>\r\nA = 2.345 =? 'x'\r\nLA = MAUP + A\r\nEQ = Q";
    struct Outcome {
        int code;
        std::vector<std::string> lines;
        double ma, la, eq;
        std::string errors;
        // The amounts are compared exactly, since a repeated run has to give the same values and
        // not just near ones.
        bool operator==(const Outcome&) const = default;
    };
    auto runProbe = [&] {
        CalcErrorList.clear();
        std::vector<std::string> lines;
        // EQ = Q needs a known name; an undefined Q would end in the unknown-variable error
        // instead.
        MacroEngine().SetVariable("Q", MacroValue::Number(0), "F");
        // A braced list is evaluated from left to right, so Run has filled lines before the second
        // member copies it. The amounts follow as assignments because they can be read only after
        // the run.
        Outcome o{Run(probe, 0, false, &lines), lines, 0, 0, 0, ""};
        o.ma = Get("F_MA"), o.la = Get("F_LA"), o.eq = Get("F_EQ");
        o.errors = Errors();
        return o;
    };
    // The reference is taken before any other memo has run in this test.
    const Outcome alone = runProbe();
    EXPECT_EQ(alone.code, 0) << alone.errors;
    const char* before[] = {
        "3 =? MA+\r\n>\r\n2 =? MA+\r\n>>\r\n5 =? EQ+\r\n>",
        "1 =? MA+\r\nLA = B*2\r\nB = 3",
        "MA = 1\r\nLA = 1/0\r\nEQ = 2",
        "X = NOSUCH + 1\r\nY = 2",
        "[] = [(30)] * 2",
        "A = 2.345 =? 'x'\r\n./=",
    };
    for (const char* memo : before) {
        SCOPED_TRACE(memo);
        std::vector<std::string> lines;
        // The result is not checked, as some of these memos are meant to fail; what counts is that
        // the probe afterwards equals the reference.
        Run(memo, 30, false, &lines);
        EXPECT_EQ(runProbe(), alone);
        // The same memo once more on the list item, without result lines but with the switch that
        // appends variables to SavedVarList, so that both ways of running are followed by a probe.
        EvalCostMemo(p, Row(0), ClassH, memo, nullptr, false, true, false);
        EXPECT_EQ(runProbe(), alone);
    }
}

// A memo run again answers as on its first run, each time under its own
// decimals: values cut, reserved names refused, variables kept, a block run
// backwards.
TEST_F(CostMemoTest, RepeatedMemosAnswerUnderTheirOwnSettings) {
    struct Case {
        const char* memo;
        int amountDec;
        int code;
        double ma;
        size_t kept; // variables appended to "M"
    } cases[] = {
        {"2.256 =? MA+", 1, 0, 2.2, 0},
        {"2.256 =? MA+", 2, 0, 2.25, 0},
        {"K = 5\r\nMA = K * 1.111", 1, 0, 5.5, 1},
        {"K = 5\r\nMA = K * 1.111", 2, 0, 5.55, 1},
        {"F_MA = 1", 1, 20, 0, 0},
        {"MA = B\r\nB = 3", 1, 0, 3, 1},
    };
    // The same text comes up with 1 and then 2 decimals in each round, so a result remembered by
    // the text alone would show: 2.256 must give 2.2 and then 2.25, and 5 * 1.111 = 5.555 must
    // give 5.5 and then 5.55.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.memo) + " decimals " + std::to_string(c.amountDec) +
                         " round " + std::to_string(round));
            CalcErrorList.clear();
            // The kept variables are counted below, so the list must hold those of this run alone.
            // K counts as one, MA as an amount does not, and B counts once although its block runs
            // a second time, backwards.
            SavedVarList.clear();
            MacroEngine().ClearVariables();
            RegisterFormulaFunctions(1);
            LoadCodeFieldVariables(p, "FILE2", ClassH);
            CurPriceDec = 2;
            CurAmountDec = c.amountDec;
            EXPECT_EQ(EvalCostMemo(p, Row(0), ClassH, c.memo, nullptr, false, true, false), c.code)
                << Errors();
            EXPECT_DOUBLE_EQ(Get("F_MA"), c.ma);
            EXPECT_EQ(SavedVarList.size(), c.kept);
        }
    }
    SavedVarList.clear();
}

// With firstOnly set, a code error ends the run: MA("X1") is reported and the two lines below it
// are not, while without it all three appear. Unknown names are listed together even then, as A =
// Q and C = Q show, the second with ditto marks in place of the message. Statements are quoted
// without their leading blanks, and reserved names are refused in any case of letters, as latot2
// shows.
TEST_F(CostMemoTest, ErrorTexts) {
    const std::string key = "(H001        ) Line ";
    struct Case {
        const char* memo;
        int seq;
        bool firstOnly;
        std::string errors;
    } cases[] = {
        {"A = (1", 0, true, key + "1 Syntax ERR.-->A = (1\n"},
        {"A = 1\r\n  B = 'x", 0, true, key + "2 Syntax ERR.-->B = 'x\n"},
        {"A = 1/0", 0, true, key + "1 " + Cp(u8"0.0 으로 나눔-->") + "A = 1/0\n"},
        {"A = 10^20", 0, true, key + "1 " + Cp(u8"숫자 OverFlow->") + "A = 10^20\n"},
        {"F_MA = 1\r\nMA = 5", 0, true,
         key + "1 " + Cp(u8"예약변수에 기록할 수 없음-->") + "F_MA = 1\n"},
        {"EQUP = 1", 0, true, key + "1 " + Cp(u8"예약변수에 기록할 수 없음-->") + "EQUP = 1\n"},
        {"latot2 = 1", 0, true, key + "1 " + Cp(u8"예약변수에 기록할 수 없음-->") + "latot2 = 1\n"},
        {"A = Q\r\nB = 1\r\nC = Q", 0, true,
         key + "1 " + Cp(u8"인식못하는 변수발생-->") + "A = Q\n" + key +
             "3    \"     \"     \"   -->C = Q\n"},
        {"A = Q", 0, true, key + "1 " + Cp(u8"인식못하는 변수발생-->") + "A = Q\n"},
        {"A = MA(\"X1\")\r\nB = LA(\"M001\")\r\nC = 1/0", 0, true,
         key + "1 " + Cp(u8"[코드 미정의] ERR.-->") + "A = MA(\"X1\")\n"},
        {"A = MA(\"X1\")\r\nB = LA(\"M001\")\r\nC = 1/0", 0, false,
         key + "1 " + Cp(u8"[코드 미정의] ERR.-->") + "A = MA(\"X1\")\n" + key + "2 " +
             Cp(u8"[코드 미정의] ERR.-->") + "B = LA(\"M001\")\n" + key + "3 " +
             Cp(u8"0.0 으로 나눔-->") + "C = 1/0\n"},
        {"A = MA(\"M002\")", 0, true,
         key + "1 " + Cp(u8"화폐단위 변환변수 미정의(US2WON/YEN2WON/DM2WON/SDR2WON등)-->") +
             "A = MA(\"M002\")\n"},
        {"A = LA_(\"L001\")", 0, true,
         key + "1 " + Cp(u8"[코드 미정의] ERR.-->") + "A = LA_(\"L001\")\n"},
        {"A = LA_()", 0, true, key + "1 " + Cp(u8"[코드 미정의] ERR.-->") + "A = LA_()\n"},
        {"A = BIGO(\"X1\")", 0, true, key + "1 ERR.-->A = BIGO(\"X1\")\n"},
        {"A = OP(1,\"X\")", 30, true,
         "(H001           30) Line 1 " + Cp(u8"[코드 미정의] ERR.-->") + "A = OP(1,\"X\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        CalcErrorList.clear();
        EXPECT_EQ(Run(c.memo, c.seq, c.firstOnly), 20);
        EXPECT_EQ(Errors(), c.errors);
        // Each record carries the class handed to EvalCostMemo.
        for (const TVynError& e : CalcErrorList)
            EXPECT_EQ(e.Class, ClassH);
    }
}

// Calls nested up to the evaluator's limit compute; deeper ones get their own
// message at once, however deep.
TEST_F(CostMemoTest, DeepNestingHasItsOwnMessage) {
    // Builds n calls one inside the other; for n = 2 the memo is "MA = ABS(ABS(7))", whose value
    // is 7 at any depth.
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "ABS(";
        return "MA = " + s + "7" + std::string(size_t(n), ')');
    };
    // 150 is the last depth that computes and 151 the first that is refused. The depth of 100000
    // shows that the refusal comes before the nesting can use up the stack.
    struct Case {
        int depth;
        int result;
        const char8_t* message; // u8"" none
    } cases[] = {{150, 0, u8""},
                 {151, 20, u8"괄호 중첩이 너무 깊음-->"},
                 {100000, 20, u8"괄호 중첩이 너무 깊음-->"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        CalcErrorList.clear();
        EXPECT_EQ(Run(nested(c.depth), 0, true), c.result);
        if (*c.message) {
            ASSERT_EQ(CalcErrorList.size(), 1u);
            // Only the line number and the message are looked for, not the statement text that
            // follows the arrow.
            EXPECT_NE(Errors().find("Line 1 " + Cp(c.message)), std::string::npos);
        } else {
            EXPECT_EQ(Errors(), "");
            EXPECT_DOUBLE_EQ(Get("F_MA"), 7);
        }
    }
}

TEST_F(CostMemoTest, CurrencyAndProcurementRule) {
    RegisterFormulaFunctions(1);
    LoadCodeFieldVariables(p, "FILE2", ClassH);
    // M002 is priced in "$/EA", and this variable supplies the rate; without it the same memo ends
    // in the missing-rate message that ErrorTexts expects.
    MacroEngine().SetVariable("US2WON", MacroValue::Number(1200.555), "F");
    CurPriceDec = 2;
    CurAmountDec = 1;
    EXPECT_EQ(EvalCostMemo(p, Row(0), ClassH, "MA = MA(\"M002\")", nullptr, false, false, true), 0);
    EXPECT_DOUBLE_EQ(Get("F_MA"), 3001.3); // 2.5 * 1200.555 cut to 2, then to 1

    // A value that reads no cost goes to an amount only in an ordinary project.
    p.ClassNo = 1;
    // ClassNo 1 turns the procurement rule on. The 5 reads no cost and so may not go to MA, while
    // LA(10) is a cost and may go to LA.
    EXPECT_EQ(Run("5 =? MA+\r\nLA = LA(10)", 0, false), 20);
    EXPECT_EQ(Errors(),
              "(H001        ) Line 1 " + Cp(u8"일반변수/값은 금액으로 못감-->") + "5 =? MA+\n");
    // The breach is reported, yet the value still arrives and the next line still runs.
    EXPECT_DOUBLE_EQ(Get("F_MA"), 5);
    EXPECT_DOUBLE_EQ(Get("F_LA"), 100);
    // Nor does a cost go to a general variable; targets named in any case.
    struct Case {
        const char* memo;
        // The target's name decides what it may take. Eq and mA1 count as amounts, whatever the
        // case of the letters or the digit behind, so a plain 3 is a breach there. eQX, ME, X and
        // L are general names: they may take a plain value, and a cost from LA(10) is a breach.
        bool breach;
    } cases[] = {
        {"la = LA(10)", false}, {"Eq = 3", true},     {"eQX = 0", false}, {"X = LA(10)", true},
        {"X = 3", false},       {"L = LA(10)", true}, {"ME = 3", false},  {"mA1 = 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        CalcErrorList.clear();
        // The return code has to agree with the message: 20 with a breach, 0 without.
        EXPECT_EQ(Run(c.memo, 0, false), c.breach ? 20 : 0);
        EXPECT_EQ(Errors().find(Cp(u8"일반변수/값은 금액으로 못감")) != std::string::npos,
                  c.breach);
    }
    p.ClassNo = 0;
}

// A memo's target is a plain name while the prefixes do not list it, and a
// field call once they do, however often the memo ran before.
TEST_F(CostMemoTest, FieldCallTargetsFollowThePrefixes) {
    const std::vector<std::string> plain = {"LA(", "MA("};
    for (int round = 0; round < 4; ++round) {
        // The rounds take turns, so each setting follows the other one and the same memo has to
        // change its meaning back and forth.
        const bool fieldCall = round % 2 == 1;
        SCOPED_TRACE(round);
        MacroEngine().ClearVariables();
        RegisterFormulaFunctions(1);
        // The narrower list has to be set after the registration, which puts the full prefixes
        // back; the odd rounds rely on that.
        if (!fieldCall) FieldCallPrefixes() = plain;
        LoadCodeFieldVariables(p, "FILE2", ClassH);
        // The second run meets a memo that has just been run under the same prefixes and must
        // answer the same.
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(EvalCostMemo(p, Row(0), ClassH, "DES = 5", nullptr, false, false, true), 0)
                << Errors();
        TVqMacro& m = MacroEngine();
        EXPECT_EQ(Trim(m.GetVariable("F_DES").text), fieldCall ? "5" : ""); // else as loaded
        // As a field call, DES = 5 writes F_DES and leaves no variable DES behind, so its type is
        // "U". As a plain name it becomes the number variable DES, and F_DES keeps the loaded
        // text.
        EXPECT_EQ(m.VariableType("DES"), fieldCall ? "U" : "F");
    }
    // Later tests get the full prefix list, whichever round came last.
    RegisterFormulaFunctions(1);
}

TEST_F(CostMemoTest, KeptVariablesReachLaterMemos) {
    SavedVarList.clear();
    RegisterFormulaFunctions(1);
    LoadCodeFieldVariables(p, "FILE2", ClassH);
    CurAmountDec = 1;
    // On the way down A = B + 1 finds no B, so the block is run again from its last line: B
    // becomes 2 first and then A = 3. That is why B stands before A in the list.
    EXPECT_EQ(EvalCostMemo(p, Row(0), ClassH, "A = B + 1\r\nB = 2 =?", nullptr, false, true, true),
              0);
    ASSERT_EQ(SavedVarList.size(), 2u); // forward records withdrawn, backward ones kept
    EXPECT_EQ(SavedVarList[0].Name, "B");
    EXPECT_EQ(SavedVarList[1].Name, "A");
    EXPECT_EQ(SavedVarList[1].Value, MacroValue::Number(3));
    SavedVarList.clear();
}

TEST_F(CostMemoTest, ResultLines) {
    // The control characters are kept as strings of their own because a hex escape takes in all
    // hex digits that follow it: "\x02" written together with "0" would be one character. For the
    // same reason the literal with \x03 in the cases below is split before its 4.
    const std::string m1 = "\x01";
    const std::string m2 = "\x02";
    struct Case {
        const char* memo;
        std::vector<std::string> lines;
    } cases[] = {
        {"-", {m1 + "HDR"}},
        {"", {}},
        {"./=\r\n./-\r\n./x", {m1 + "LINE=", m1 + "LINE-"}},
        {"; note\r\nA = 1 ; note", {"A = 1"}},
        {"A = 2.345 =? 'x'", {"A = 2.345 =2.35  x"}},
        {"3.17 =? MA+", {m1 + "VAL3.1" + m2 + "0" + m2 + "0|3.17 =3.1 MA+"}},
        {"X = LA(10) * 2",
         {m1 + "REFLA(10)" + m2 +
          "LA(10)\x03"
          "4|X = 100 * 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        std::vector<std::string> lines;
        EXPECT_EQ(Run(c.memo, 0, false, &lines), 0) << Errors();
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace

namespace {

// ---- the calculation-state routines on the same project ----

TEST(CalcStateTest, RoundCostParts) {
    struct Case {
        // A total of 0 means that the parts' own sum is the target, cut to the decimals: three
        // times 0.7 is 2.1, so 2. The parts are cut to 0 each, and the two missing units go to the
        // largest remainders, the earlier part first when they are equal, which gives 1, 1, 0.
        double p1, p2, p3, total;
        int decimals;
        // "Y" hands out the difference between the total and the cut parts. For 1.005, 2.005 and
        // 3.005 with a total of 6.02, the cut parts make 6.00, and the missing 0.02 goes as two
        // steps of 0.01 to the first two. "N" leaves the parts cut.
        const char* totAdj;
        double r1, r2, r3;
    } cases[] = {
        {0.5, 0.5, 0.5, 0, 0, "Y", 1, 0, 0}, // one unit to the first largest remainder
        {0.7, 0.7, 0.7, 0, 0, "Y", 1, 1, 0}, // two units: first and middle
        {0.5, 0.5, 0.5, 0, 0, "N", 0, 0, 0}, // no adjustment: only cut
        {0.2, 0.3, 0.9, 0, 0, "Y", 0, 0, 1}, // part 3 ranks first by its remainder
        {1.005, 2.005, 3.005, 6.02, 2, "Y", 1.01, 2.01, 3},
        {-0.5, -0.5, -0.5, 0, 0, "Y", -1, 0, 0},
        // a part of 0 that gains the step takes the sign of the difference
        {0, 0, 0, 1, 0, "Y", 1, 0, 0},
        {1.29, 0, 0, 1.3, 1, "Y", 1.3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " " << c.p2 << " " << c.p3 << " " << c.total);
        TProjInfo p;
        p.TotAdj = c.totAdj;
        double a = c.p1, b = c.p2, d = c.p3;
        EXPECT_TRUE(RoundCostParts(p, a, b, d, c.total, c.decimals));
        // Steps such as 0.01 have no exact binary form, so the parts are compared with a
        // tolerance.
        EXPECT_NEAR(a, c.r1, 1e-9);
        EXPECT_NEAR(b, c.r2, 1e-9);
        EXPECT_NEAR(d, c.r3, 1e-9);
    }
}

// The cases with codes A001 and 0012 get no decimals under the statuses "" and "Y", but "N" gives
// A001 the project's 2, 1 and 3. H001 and E001 get those with an empty status as well.
TEST(CalcStateTest, AmountDecimals) {
    TProjInfo p;
    p.PrcDec = 2, p.CstDec = 1, p.MokDec = 3;
    struct Case {
        const char* code;
        const char* status;
        int price, amount, list;
    } cases[] = {
        {"A001", "", 0, 0, 0}, {"0012", "Y", 0, 0, 0}, {"A001", "N", 2, 1, 3},
        {"H001", "", 2, 1, 3}, {"E001", "", 2, 1, 3},
    };
    for (const Case& c : cases) {
        p.Status = c.status;
        // No expected value is -1, so an output that was not written would show.
        int pr = -1, am = -1, li = -1;
        GetAmountDecimals(p, c.code, pr, am, li);
        EXPECT_EQ(pr, c.price) << c.code;
        EXPECT_EQ(am, c.amount) << c.code;
        EXPECT_EQ(li, c.list) << c.code;
    }
}

TEST_F(CostMemoTest, CurrencyVariable) {
    TVqMacro& m = MacroEngine();
    m.ClearVariables();
    // Both rates are set to different values, so the result tells which name was read: "$/TON"
    // with kind "J" takes the Q variable, 1100, and " $ " without a kind takes the plain one,
    // 1200. A unit that is no currency gives the rate 1.
    m.SetVariable("QUS2WON", MacroValue::Number(1100), "F");
    m.SetVariable("US2WON", MacroValue::Number(1200), "F");
    struct Case {
        const char* unit;
        const char* kind;
        double rate;
    } cases[] = {{"$/TON", "J", 1100}, {" $ ", "", 1200}, {"KG", "J", 1}, {"", "", 1}};
    for (const Case& c : cases) {
        double rate = -1;
        EXPECT_TRUE(CurrencyVariable(rate, c.unit, c.kind));
        EXPECT_DOUBLE_EQ(rate, c.rate) << c.unit;
    }
    EXPECT_TRUE(CalcErrorList.empty());
    double rate = -1;
    // A missing rate variable shows in the error list and not in the return value, which stays
    // true.
    EXPECT_TRUE(CurrencyVariable(rate, "SDR/EA", "J"));
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_EQ(CalcErrorList[0].Text, Cp(u8"환율변수:\"SDR2WON\"이 전역변수및 목록에 미정의."));
    EXPECT_EQ(CalcErrorList[0].Class, 1);
    // The unit before "/", trimmed, names the variable (the cost memo's rate
    // reads the same names).
    struct Name {
        std::string unit;
        // Puts a Q before the name for the dollar and the yen, but not for the mark, which reads
        // DM2WON either way. The full-width signs count like the plain ones, while "$X" and "/$"
        // name no currency and give an empty string.
        bool equipment;
        const char* name;
    } names[] = {{" YEN /M3", true, "QYEN2WON"},
                 {Cp(u8"￥"), false, "YEN2WON"},
                 {Cp(u8"＄/EA"), true, "QUS2WON"},
                 {"DM/KG", true, "DM2WON"},
                 {"SDR", false, "SDR2WON"},
                 {"$X", false, ""},
                 {"/$", false, ""}};
    for (const Name& n : names)
        EXPECT_EQ(CurrencyRateVariable(n.unit, n.equipment), n.name) << n.unit;
}

TEST_F(CostMemoTest, TakeoffQuantities) {
    Add(TblQCode, {T("F_CODE", "Q001"), N("F_QTY", 3)});
    // The memo holds one "name:value" pair to a line. The x of QTYB is no number, to show what a
    // damaged value does.
    ASSERT_EQ(p.Table(TblQCode).Data().WriteMemo("F_QTYMEMO", "QTYA:12.5\r\nQTYB:x\r\nQTYC:7"),
              xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblQCode).Data().Commit(), xbase::Status::Ok);
    struct Case {
        const char* ref;
        bool found;
        double value;
    } cases[] = {{"Q001", true, 3},       {"Q001.qtya", true, 12.5}, {"Q001.QTYB", true, -1},
                 {"Q001.NONE", true, -1}, {"Q001.QTYC", true, 7},    {"Q999", false, -1}};
    for (const Case& c : cases) {
        // The start value tells an untouched output from a result: QTYB without a number and the
        // unknown NONE still return true but leave -1 in place. False is returned for the code
        // that does not exist, Q999.
        double v = -1;
        EXPECT_EQ(GetTakeoffQuantity(p, c.ref, v), c.found) << c.ref;
        EXPECT_DOUBLE_EQ(v, c.value) << c.ref;
    }
}

TEST_F(CostMemoTest, StoreTakeoffResults) {
    Add(TblQCode, {T("F_CODE", "Q001")});
    TVqMacro& m = MacroEngine();
    RegisterFormulaFunctions(3);
    LoadCodeFieldVariables(p, "QCODE", ClassQ);
    // Set out of order and in mixed case, these come back as QTYA and then QTYC: the memo is
    // sorted and its names are upper-cased. QTYB is left out because it holds a text, and the bare
    // QTY does not go into the memo either.
    m.SetVariable("QTYC", MacroValue::Number(2), "F");
    m.SetVariable("qtya", MacroValue::Number(12.5), "F");
    m.SetVariable("QTYB", MacroValue::Text("x"), "S");
    m.SetVariable("QTY", MacroValue::Number(9), "F");
    m.SetVariable("F_QTY", MacroValue::Number(4.25), "F");
    m.SetVariable("F_DES", MacroValue::Text(Cp(u8"터파기")), "S");
    ASSERT_EQ(StoreMemoResults(p, "QCODE", ClassQ, 0), MemoStore::Stored);
    xbase::Table& d = p.Table(TblQCode).Data();
    std::string memo;
    ASSERT_EQ(d.ReadMemo("F_QTYMEMO", memo), xbase::Status::Ok);
    EXPECT_EQ(memo, "QTYA:12.5\r\nQTYC:2\r\n");
    EXPECT_DOUBLE_EQ(d.GetDouble("F_QTY"), 4.25);
    EXPECT_EQ(TrimRight(d.GetString("F_DES")), Cp(u8"터파기"));
    // The same results again leave the memo where it is (nothing to write
    // and sync); changed ones are stored.
    const uint32_t block = d.MemoBlock(d.FieldIndex("F_QTYMEMO"));
    // QTYA and QTYC are unchanged here, so the memo text built again equals the stored one.
    ASSERT_EQ(StoreMemoResults(p, "QCODE", ClassQ, 0), MemoStore::Stored);
    EXPECT_EQ(d.MemoBlock(d.FieldIndex("F_QTYMEMO")), block);
    m.SetVariable("QTYC", MacroValue::Number(3), "F");
    ASSERT_EQ(StoreMemoResults(p, "QCODE", ClassQ, 0), MemoStore::Stored);
    ASSERT_EQ(d.ReadMemo("F_QTYMEMO", memo), xbase::Status::Ok);
    EXPECT_EQ(memo, "QTYA:12.5\r\nQTYC:3\r\n");
}

// The six variables are 1 to 6 in the order of names. An override in F_INT1 gathers the three
// parts under one field: with "L", F_LA gets 1 + 2 + 3 = 6 and F_LA0 gets 4 + 5 + 6 = 15, and the
// other four become 0. Without an override each value goes to its own field.
TEST_F(CostMemoTest, StoreMemoResultsWithPostingOverride) {
    struct Case {
        const char* override;
        // Mode 2 leaves F_MA, F_LA and F_EQ unwritten, while the fields ending in 0 are still
        // stored, so "L" gives 0 in F_LA but 15 in F_LA0.
        int amountMode;
        double ma, la, eq, ma0, la0, eq0;
    } cases[] = {
        {"", 0, 1, 2, 3, 4, 5, 6},   {"L", 0, 0, 6, 0, 0, 15, 0}, {"M", 0, 6, 0, 0, 15, 0, 0},
        {"E", 0, 0, 0, 6, 0, 0, 15}, {"L", 2, 0, 0, 0, 0, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override);
        TVynTable& row = Row(30);
        ASSERT_EQ(row.Data().PutString("F_INT1", c.override), xbase::Status::Ok);
        // The amounts start from 0, so in mode 2 a field that was not written reads 0 and not the
        // result of the case before.
        ASSERT_EQ(row.Data().PutDouble("F_MA", 0), xbase::Status::Ok);
        ASSERT_EQ(row.Data().PutDouble("F_LA", 0), xbase::Status::Ok);
        ASSERT_EQ(row.Data().PutDouble("F_EQ", 0), xbase::Status::Ok);
        ASSERT_EQ(row.Data().Commit(), xbase::Status::Ok);
        RegisterFormulaFunctions(1);
        LoadCodeFieldVariables(p, "FILE1", ClassH);
        TVqMacro& m = MacroEngine();
        const char* names[] = {"F_MA", "F_LA", "F_EQ", "F_MA0", "F_LA0", "F_EQ0"};
        for (int i = 0; i < 6; ++i)
            m.SetVariable(names[i], MacroValue::Number(i + 1), "F");
        m.SetVariable("F_QQTY", MacroValue::Text("2.5"), "S"); // QTY = ... keeps a text
        ASSERT_EQ(StoreMemoResults(p, "FILE1", ClassH, c.amountMode), MemoStore::Stored);
        // The line is sought again, so the values are read from the row itself wherever the store
        // left the table.
        xbase::Table& d = Row(30).Data();
        const double expect[] = {c.ma, c.la, c.eq, c.ma0, c.la0, c.eq0};
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(d.GetDouble(names[i]), expect[i]) << names[i];
        EXPECT_DOUBLE_EQ(d.GetDouble("F_QQTY"), 2.5);
    }
}

// The store after a load of the line's field variables, with what changed
// in between: a variable set, the line rewritten or left for another one,
// the variables cleared, a field text the variable cannot hold (it stops at
// a NUL). Each field ends as the variable compared with the field then says.
TEST_F(CostMemoTest, StoreMemoResultsAfterChanges) {
    // The length is given because a string built from the bare literal would end at the NUL, after
    // "AB".
    const std::string nul("AB\0CD", 5);
    struct Case {
        const char* what;
        std::string size;                                   // F_SIZE of line 10 before the load
        // Changes made here come between load and store, and the variables win where they exist: a
        // line rewritten to "9m" and 9 goes back to the loaded "10m" and 2. Once the variables are
        // cleared there is nothing to store, and the "9m" stays.
        std::function<void(TVqMacro&, TVynTable&)> between; // after the load
        int storedSeq;                                      // the line current at the store
        std::string expectSize;
        double expectQty;
    } cases[] = {
        {"nothing changed", "10m", [](TVqMacro&, TVynTable&) {}, 10, "10m", 2},
        {"set by the memo", "10m",
         [](TVqMacro& m, TVynTable&) {
             m.SetVariable("F_SIZE", MacroValue::Text("5m"), "S");
             m.SetVariable("F_QQTY", MacroValue::Number(4), "F");
         },
         10, "5m", 4},
        {"line rewritten", "10m",
         [](TVqMacro&, TVynTable& t) {
             ASSERT_EQ(t.Data().PutString("F_SIZE", "9m"), xbase::Status::Ok);
             ASSERT_EQ(t.Data().PutDouble("F_QQTY", 9), xbase::Status::Ok);
             ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
         },
         10, "10m", 2},
        {"another line current", "10m", [this](TVqMacro&, TVynTable&) { Row(30); }, 30, "10m", 2},
        {"variables cleared", "10m",
         [](TVqMacro& m, TVynTable& t) {
             ASSERT_EQ(t.Data().PutString("F_SIZE", "9m"), xbase::Status::Ok);
             ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
             m.ClearVariables();
         },
         10, "9m", 2},
        {"NUL in the field", nul, [](TVqMacro&, TVynTable&) {}, 10, "AB", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVynTable& line = Row(10);
        xbase::Table& d = line.Data();
        // Written raw, so that the bytes behind the NUL reach the field as well.
        ASSERT_EQ(d.PutRaw(d.FieldIndex("F_SIZE"), c.size), xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble("F_QQTY", 2), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        ASSERT_EQ(Row(30).Data().PutString("F_SIZE", ""), xbase::Status::Ok);
        ASSERT_EQ(Row(30).Data().Commit(), xbase::Status::Ok);
        TVynTable& loaded = Row(10);
        RegisterFormulaFunctions(1);
        LoadCodeFieldVariables(p, "FILE1", ClassH);
        c.between(MacroEngine(), loaded);
        ASSERT_EQ(StoreMemoResults(p, "FILE1", ClassH, 2), MemoStore::Stored);
        xbase::Table& stored = Row(c.storedSeq).Data();
        EXPECT_EQ(TrimRight(std::string(stored.Raw("F_SIZE"))), c.expectSize);
        EXPECT_DOUBLE_EQ(stored.GetDouble("F_QQTY"), c.expectQty);
    }
}

// The takeoff table reopened, in the same table object, on files whose fields
// stand in other orders (the same count), one of them without F_BIGO: every
// load and store reaches the fields of the file open at that moment.
TEST_F(CostMemoTest, FieldVariablesFollowTheOpenFile) {
    TVynTable& q = p.Table(TblQCode);
    // All three layouts have six fields, so the field count cannot tell one file from the next.
    // F_DES and F_SIZE are both 20 wide and change places, so a position kept from an earlier file
    // would hit a field that fits.
    const std::vector<std::vector<xbase::FieldDef>> layouts = {
        {{"F_CODE", 'C', 12},
         {"F_DES", 'C', 20},
         {"F_SIZE", 'C', 20},
         {"F_BIGO", 'C', 10},
         {"F_QTY", 'N', 12, 2},
         {"F_QTYMEMO", 'M', 10}},
        {{"F_BIGO", 'C', 10},
         {"F_QTY", 'N', 12, 2},
         {"F_SIZE", 'C', 20},
         {"F_DES", 'C', 20},
         {"F_CODE", 'C', 12},
         {"F_QTYMEMO", 'M', 10}},
        {{"F_SIZE", 'C', 20},
         {"F_DES", 'C', 20},
         {"F_CODE", 'C', 12},
         {"F_X", 'C', 10},
         {"F_QTYMEMO", 'M', 10},
         {"F_QTY", 'N', 12, 2}},
    };
    TVqMacro& m = MacroEngine();
    RegisterFormulaFunctions(3);
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string name = "QF" + std::to_string(i) + ".DBF";
        ASSERT_EQ(xbase::Table::Create(dir.str() + "/" + name, layouts[i]), xbase::Status::Ok);
        ASSERT_TRUE(q.OpenTable(dir.str(), name, "CDX"));
        xbase::Table& d = q.Data();
        ASSERT_EQ(d.Append(), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", "Q00" + std::to_string(i)), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", "des" + std::to_string(i)), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_SIZE", "size" + std::to_string(i)), xbase::Status::Ok);
        // The third file has F_X instead of F_BIGO, so this write has to fail there.
        ASSERT_EQ(d.PutString("F_BIGO", "bigo" + std::to_string(i)),
                  i == 2 ? xbase::Status::NoSuchField : xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        ASSERT_TRUE(q.GoTop());
        LoadCodeFieldVariables(p, "QCODE", ClassQ);
        EXPECT_EQ(TrimRight(m.GetVariable("F_DES").text), "des" + std::to_string(i));
        EXPECT_EQ(TrimRight(m.GetVariable("F_SIZE").text), "size" + std::to_string(i));
        // A field the open file lacks must read empty and not keep the "bigo1" of the file before.
        EXPECT_EQ(TrimRight(m.GetVariable("F_BIGO").text),
                  i == 2 ? "" : "bigo" + std::to_string(i));
        m.SetVariable("F_DES", MacroValue::Text("new" + std::to_string(i)), "S");
        m.SetVariable("F_QTY", MacroValue::Number(double(i) + 0.5), "F");
        ASSERT_EQ(StoreMemoResults(p, "QCODE", ClassQ, 0), MemoStore::Stored);
        EXPECT_EQ(TrimRight(d.GetString("F_DES")), "new" + std::to_string(i));
        // F_SIZE and F_CODE were not set by the test, so a store to positions of an earlier file
        // would show up in them.
        EXPECT_EQ(TrimRight(d.GetString("F_SIZE")), "size" + std::to_string(i));
        EXPECT_DOUBLE_EQ(d.GetDouble("F_QTY"), double(i) + 0.5);
        EXPECT_EQ(TrimRight(d.GetString("F_CODE")), "Q00" + std::to_string(i));
        q.Close();
    }
}

TEST_F(CostMemoTest, SumsOfPrecedingLines) {
    Row(40);
    EXPECT_DOUBLE_EQ(SumPartMA(p, ClassH, 0, 0, 99999), 52);
    EXPECT_DOUBLE_EQ(SumPartMA(p, ClassH, 0, -1, 99999), 2); // the "*" line left out
    EXPECT_DOUBLE_EQ(SumPartLA(p, ClassH, 0, -1, 20), 100);
    EXPECT_DOUBLE_EQ(SumPartEQ(p, ClassH, 30, 0, 30), 3);
    // Summing walks over the other lines, and the caller's row has to be current again afterwards.
    EXPECT_EQ(p.Table(TblHCode1).Data().GetInteger("F_SEQ"), 40);
    Row(10);
    EXPECT_DOUBLE_EQ(SumPartLA(p, ClassH, 0, 0, 99999), 0); // the line itself never counts
}

TEST_F(CostMemoTest, BeginCalcAndJungVariables) {
    ASSERT_TRUE(CreateSanVarTable(dir.str()));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "SANVAR.DBF", "CDX"));
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_VAR", "K"}, {"F_TYPE", "N"}, {"F_FVALUE", "", 3}}}));
    }
    AddCalcError("old", 1, "");
    SavedVarList.push_back({"OLD", MacroValue::Number(1), "F"});
    // Set to a value other than 0, so that the reset by BeginCalc can be seen.
    CurAmountDec = 3;
    // One call prepares a whole run: it notes the project, empties the errors and the set "M",
    // resets the decimals and loads "G" from SANVAR.DBF.
    BeginCalc(p);
    EXPECT_EQ(CalcProject, &p);
    EXPECT_TRUE(CalcErrorList.empty());
    EXPECT_TRUE(SavedVarList.empty());
    EXPECT_EQ(CurAmountDec, 0);
    ASSERT_EQ(GlobalVarList.size(), 1u);
    EXPECT_EQ(GlobalVarList[0].Name, "K");

    CopyVariables("G->M");
    // The load appends to "M" and does not replace it, so K stays at 0 and the variables of
    // JUNG.DBF begin at 1.
    ASSERT_TRUE(LoadJungVariables(p));
    ASSERT_EQ(SavedVarList.size(), 40u); // K and the 39 of JUNG.DBF
    EXPECT_EQ(SavedVarList[1].Name, "QUS2WON");
    EXPECT_EQ(SavedVarList[1].Value, MacroValue::Number(1200));
    EXPECT_EQ(SavedVarList[6].Name, "QEQTY1");
    // The formula is kept as a text with its quotation marks as part of the value.
    EXPECT_EQ(SavedVarList[6].Value, MacroValue::Text("\"(SANG + JUNG + KWAN)*10^-4\""));
    EXPECT_EQ(SavedVarList[6].TypeLetter, "S");
    EXPECT_EQ(SavedVarList.back().Name, "QDECMA");
    EXPECT_EQ(SavedVarList.back().Value, MacroValue::Number(2));
    CopyVariables("M->N");
    // K is 3 from SANVAR.DBF, so 3.75 means a QEINC2 of 1.25 from JUNG.DBF; both sets have reached
    // the evaluator.
    EXPECT_EQ(MacroEngine().Evaluate("QEINC2*K"), MacroValue::Number(3.75));
    SavedVarList.clear();
    GlobalVarList.clear();
}

// The variables are read again once JUNG.DBF changes, a run or not.
TEST_F(CostMemoTest, JungVariablesFollowTheFile) {
    BeginCalc(p);
    auto rate = [&] {
        // The load appends, so without clearing, front() would go on returning the first rate ever
        // read.
        SavedVarList.clear();
        EXPECT_TRUE(LoadJungVariables(p));
        return SavedVarList.empty() ? MacroValue() : SavedVarList.front().Value;
    };
    ASSERT_EQ(rate(), MacroValue::Number(1200));
    // An old file is kept between loads...
    const std::string path = FindFileNoCase(dir.str(), JungFileName);
    // utimensat takes the access time and the modification time, and both are put a minute back.
    const timespec old[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(rate(), MacroValue::Number(1200));
    EXPECT_EQ(rate(), MacroValue::Number(1200));
    // ...until it is written.
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), JungFileName, "CDX"));
        ASSERT_TRUE(t.GoTop());
        ASSERT_EQ(t.Data().PutDouble("F_US2WON", 1300), xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    }
    EXPECT_EQ(rate(), MacroValue::Number(1300));
    // The file gets its earlier times back after the write; the 1200 read under those times must
    // not return.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(rate(), MacroValue::Number(1300));
    SavedVarList.clear();
    GlobalVarList.clear();
}

} // namespace

namespace {

TEST_F(CostMemoTest, BadInputEndsInAResultOrAnError) {
    std::string statements;
    // 5000 assignments on a single line, to only 50 different names, A0 to A49.
    for (int i = 0; i < 5000; ++i)
        statements += "A" + std::to_string(i % 50) + " = " + std::to_string(i) + ",";
    struct Case {
        // Whatever the memo, the run has to come back with 0 or 20. The 3000 plain parentheses
        // around a number compute, although nested calls are refused beyond 150, and 200 braces
        // are an error. The lone marks such as "@" and ">>>>" pass without one.
        std::string memo;
        int result;
    } cases[] = {
        {std::string(200, '{') + "1" + std::string(200, '}'), 20},
        {"A = " + std::string(3000, '(') + "1" + std::string(3000, ')'), 0},
        {"A = 'x\r\nB = \"y\r\nC = ~z\r\nD = {1", 20},
        {"A = ..\r\nB = A..\r\nC = ..3\r\nD = @..\r\nE = 1..%", 20},
        {"A = 1..3..5", 20},
        {"@\r\n@\r\n.\r\n>\r\n>>>>\r\n[", 0},
        {statements, 0},
        {std::string(3000, '\n') + "A = B\r\n" + std::string(3000, '\n'), 20},
    };
    for (const Case& c : cases) {
        // Some of the memos are thousands of characters long, so the label shows just the
        // beginning.
        SCOPED_TRACE(c.memo.substr(0, 40));
        CalcErrorList.clear();
        EXPECT_EQ(Run(c.memo, 0, false), c.result) << Errors();
    }
}

} // namespace

namespace {

TEST_F(CostMemoTest, DamagedMemoReadsEmpty) {
    TVynTable& row = Row(10);
    ASSERT_EQ(row.Data().WriteMemo("F_MEMO", "MA = 1"), xbase::Status::Ok);
    ASSERT_EQ(row.Data().Commit(), xbase::Status::Ok);
    // Starts with another text, so the first read has to replace it.
    std::string memo = "LA = 9";
    EXPECT_TRUE(ReadRowMemo(row, memo));
    EXPECT_EQ(memo, "MA = 1");
    // A block number far beyond the memo file.
    ASSERT_EQ(row.Data().PutRaw(row.Data().FieldIndex("F_MEMO"), "    999999"), xbase::Status::Ok);
    ASSERT_EQ(row.Data().Commit(), xbase::Status::Ok);
    // Catches the message that the failed read shows, so the test can count it without a window.
    ScriptedMessages msgs;
    EXPECT_FALSE(ReadRowMemo(row, memo));
    // A failed read must not leave the text of the read before, or the old memo would be evaluated
    // for this row.
    EXPECT_EQ(memo, "");
    EXPECT_EQ(msgs.shown().size(), 1u);
    // The flag is a global and would otherwise stay set for the tests that follow.
    FatalMemoFlag = false;
}

} // namespace

namespace {

TEST_F(CostMemoTest, CalcErrorMessages) {
    Row(20); // H001 Seq 20, child M001; the list table on H001
    // The message text and the record's code space the Seq differently: the code is the 17-place
    // key of the detail line, 12 for H001 and 5 for the Seq, while the text sets the 20 closer to
    // the code.
    const std::string ref = "(H001         20   ";
    const std::string line = "H001           20";
    const std::string list = "H001        ";
    const std::string child = "M001        ";
    struct Case {
        // The number chooses the wording and also the code kept in the record. Errors of a line
        // carry the detail key, 36 and 37 the code of the list item, and 31 the code passed as
        // text. Others, such as 30, 54 and 100, leave it empty. Where a number has no wording, as
        // with 30 and 51, the number itself becomes the text.
        int number;
        const char* text;
        std::string message;
        std::string code;
    } cases[] = {
        {1, "", ref + Cp(u8") 하위코드 ") + child + Cp(u8"은 존재하지 않음."), line},
        {10, "", ref + ") " + child + Cp(u8"의 단위변환 또는 화폐단위변환=0.0"), line},
        {11, "", ref + ") " + child + Cp(u8"의 Q 값 = 0.0"), line},
        {12, "", ref + ") " + child + Cp(u8"이 계산 미완료(FATAL)"), line},
        {13, "", ref + ") " + child + Cp(u8"의 일위대가는 존재하지 않음"), line},
        {20, "", Cp(u8"------> 이상은 (H001         20   ) 에서 발생.<------"), line},
        {30, "", "30", ""},
        {31, "H009", Cp(u8"H009가 일위대가 목록에서 찾을 수 없음"), "H009"},
        {32, "", ref + ") " + child + Cp(u8"은 일위대가 목록에서 찾을 수 없음."), line},
        {33, "", ref + ") " + child + Cp(u8"에서 \"*\"는 사용불가[조달청설계서]"), line},
        {34, "", ref + ") " + child + Cp(u8"에서 G코드 사용불가[조달청설계서]"), line},
        {35, "X1", ref + Cp(u8") X1은 일위대가 목록에서 찾을 수 없음."), line},
        {36, "X1", "(" + list + Cp(u8") X1은 일위대가 목록에서 찾을 수 없음."), list},
        {37, "", "(" + list + Cp(u8") 금액이 1조원을 초과했음."), list},
        {38, "", ref + ") " + child + Cp(u8"에 금액 초과했음."), line},
        {41, "", ref + Cp(u8") 금액집계항목(\".\")에 하위코드가 존재함."), line},
        {42, "", ref + Cp(u8") 금액집계항목(10개까지) 범위초과."), line},
        {51, "", "51", ""},
        {54, "QH1", Cp(u8"중기관련변수 \"QH1\" 미정의."), ""},
        {61, "", ref + ")  M001" + Cp(u8"G.LA의 비목이 정의되지 않았음"), line},
        {62, "", ref + ")  M001" + Cp(u8"G.MA의 비목이 정의되지 않았음"), line},
        {63, "", ref + ")  M001" + Cp(u8"G.EQ의 비목이 정의되지 않았음"), line},
        {65, "", ref + ")  M001" + Cp(u8"의 비목입력이 잘못됨."), line},
        {67, "", ref + ")  M001" + Cp(u8"이 ESC_F2에 존재하지 않음"), line},
        {68, "", ref + ")  M001" + Cp(u8"소계코드의 정의가 잘못됨"), line},
        {69, "M009", ref + ")  M001" + Cp(u8"의 하위코드가 M009에서 변경"), line},
        {80, "", Cp(u8"(H001        에 금액집계항목[\".\",\">\"]는 같이 사용 불가"), line},
        {81, "", ref + Cp(u8") 금액집계항목(\">\")에 하위코드가 존재함."), line},
        {82, "", ref + Cp(u8") 금액집계항목(10개까지) 범위초과."), line},
        {100, "free text", "free text", ""},
        {2, "", "2", ""}, // an unknown number still leaves a record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // ReportCalcError appends to the list, so it is emptied to make the record at 0 the one of
        // this case.
        CalcErrorList.clear();
        EXPECT_TRUE(ReportCalcError(p, ClassH, c.number, c.text));
        ASSERT_EQ(CalcErrorList.size(), 1u);
        EXPECT_EQ(CalcErrorList[0].Text, c.message);
        EXPECT_EQ(CalcErrorList[0].Code, c.code);
        EXPECT_EQ(CalcErrorList[0].Class, ClassH);
    }
}

} // namespace
