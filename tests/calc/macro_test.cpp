// The evaluator's interface: variables, result types, the cost-reference
// flag, nested evaluation, limits; the function sets and field provider.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "calc/funcsets.h"
#include "calc/macronode.h"
#include "calc/vqmacro.h"
#include "support/testutil.h"

namespace {

using vyn::MacroArgs;
using vyn::MacroType;
using vyn::MacroValue;
using vyn::TVqMacro;

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override { vyn::RegisterFormulaFunctions(m, 100); }
    void TearDown() override { vyn::SetFieldProvider(nullptr); }
    TVqMacro m;
};

TEST_F(MacroTest, VariablesAreTypedByLetter) {
    struct Case {
        const char* letter;
        MacroValue in;
        MacroValue out;
    } cases[] = {
        {"F", MacroValue::Integer(3), MacroValue::Number(3)},
        {"I", MacroValue::Number(2.5), MacroValue::Integer(2)}, // halves to even
        {"I", MacroValue::Number(3.5), MacroValue::Integer(4)},
        {"i", MacroValue::Text("12"), MacroValue::Integer(12)},
        {"S", MacroValue::Number(1.5), MacroValue::Text("1.5")},
        {"S", MacroValue::Text(std::string("ab\0cd", 5)), MacroValue::Text("ab")},
        {"B", MacroValue::Number(2), MacroValue::Logical(true)},
        {"D", MacroValue::Number(46368), MacroValue::DateDays(46368)},
        {"F", MacroValue::Number(std::numeric_limits<double>::infinity()), MacroValue::Number(0)},
        {"f", MacroValue::Number(std::numeric_limits<double>::quiet_NaN()), MacroValue::Number(0)},
        {"F", MacroValue::Number(-1e300), MacroValue::Number(-1e300)},
    };
    // By name and through a slot alike.
    TVqMacro::Slot slot("VNAME");
    for (bool bySlot : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.letter) + (bySlot ? " slot" : " name"));
            m.SetVariable("vName", MacroValue::Text("old"), "S");
            EXPECT_TRUE(bySlot ? m.SetVariable(slot, c.in, c.letter)
                               : m.SetVariable("vName", c.in, c.letter));
            EXPECT_EQ(m.VariableType("VNAME"), std::string(1, char(std::toupper(c.letter[0]))));
            EXPECT_EQ(m.GetVariable("vname"), c.out);
            EXPECT_EQ(m.ErrorCode(), 0);
        }
    }
    // Another letter only removes the variable.
    EXPECT_TRUE(m.SetVariable("VNAME", MacroValue::Number(1), "X"));
    EXPECT_EQ(m.VariableType("vname"), "U");
    m.GetVariable("vname");
    EXPECT_EQ(m.ErrorCode(), 2);
}

TEST_F(MacroTest, ClearedNamesAreNotFoundAgain) {
    m.SetVariable("V", MacroValue::Number(1), "F");
    EXPECT_EQ(m.Evaluate("V+ABS(1)").number, 2);
    m.ClearVariables();
    m.Evaluate("V+ABS(1)");
    EXPECT_EQ(m.ErrorCode(), 2);
    m.SetVariable("V", MacroValue::Number(5), "F");
    EXPECT_EQ(m.Evaluate("V+ABS(1)").number, 6);
    m.SetVariable("V", MacroValue::Number(5), "-"); // removes it
    m.Evaluate("V+ABS(1)");
    EXPECT_EQ(m.ErrorCode(), 2);
    m.SetVariable("V", MacroValue::Number(5), "F");
    m.ClearFunctions();
    m.Evaluate("V+ABS(1)");
    EXPECT_EQ(m.ErrorCode(), 2); // no value met by "+"
    m.RegisterFunction("ABS",
                       [](TVqMacro&, MacroArgs&, MacroValue& r) { r = MacroValue::Number(10); });
    EXPECT_EQ(m.Evaluate("V+ABS(1)").number, 15);
}

// A clear that finds nothing set since the last one changes nothing; one
// after a set clears it, also for a tree that found the variable before.
TEST_F(MacroTest, ClearingAgainClearsWhatWasSetBetween) {
    TVqMacro::Formula f("A+1");
    m.SetVariable("A", MacroValue::Number(1), "F");
    EXPECT_EQ(m.Evaluate(f).number, 2);
    m.ClearVariables();
    const uint64_t cleared = m.Changes();
    m.ClearVariables();
    EXPECT_EQ(m.Changes(), cleared);
    m.Evaluate(f);
    EXPECT_EQ(m.ErrorCode(), 2);
    TVqMacro::Slot a("A");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            m.SetNumber(a, 5);
        else
            m.SetVariable("a", MacroValue::Number(5), "F");
        EXPECT_EQ(m.Evaluate(f).number, 6);
        m.ClearVariables();
        m.Evaluate(f);
        EXPECT_EQ(m.ErrorCode(), 2);
        EXPECT_EQ(m.FindVariable(a), nullptr);
        m.ClearVariables();
    }
}

// Every way of reading a variable after ClearVariables finds nothing, also
// for names set again, removed or carried through saved tables, in a small
// table and in one grown past what a clear keeps.
TEST_F(MacroTest, ClearedVariablesAreUndefinedEverywhere) {
    for (int extra : {0, 3000}) {
        SCOPED_TRACE(extra);
        for (int i = 0; i < extra; ++i)
            m.SetVariable("X" + std::to_string(i), MacroValue::Number(i), "F");
        m.SetVariable("A", MacroValue::Number(1), "F");
        m.SetVariable("B", MacroValue::Text("t"), "S");
        m.SetVariable("MA1", MacroValue::Number(2), "I");
        EXPECT_EQ(m.Evaluate("A+MA1").number, 3); // the tree keeps the entries found
        m.ClearVariables();
        EXPECT_EQ(m.VariableCount(), 0u);
        EXPECT_TRUE(m.ListVariables().empty());
        for (const char* n : {"A", "b", "MA1"}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(m.VariableType(n), "U");
            m.SetCostReference(false);
            EXPECT_EQ(m.FindVariable(n), nullptr);
            EXPECT_FALSE(m.CostReference());
            m.Evaluate("1");
            m.GetVariable(n);
            EXPECT_EQ(m.ErrorCode(), 2);
        }
        m.Evaluate("A+MA1");
        EXPECT_EQ(m.ErrorCode(), 2);
        m.SetVariable("B", MacroValue::Number(1), "X"); // removing a cleared name
        m.SetVariable("A", MacroValue::Number(7), "F");
        EXPECT_EQ(m.VariableCount(), 1u);
        TVqMacro::SavedTables saved = m.SaveTables();
        m.ClearVariables();
        m.SetVariable("MA1", MacroValue::Text("x"), "S");
        m.RestoreTables(std::move(saved));
        EXPECT_EQ(m.VariableCount(), 1u);
        EXPECT_EQ(m.VariableType("MA1"), "U");
        ASSERT_EQ(m.ListVariables().size(), 1u);
        EXPECT_EQ(m.ListVariables()[0].name, "A");
        EXPECT_EQ(m.VariableType("A"), "F");
        m.Evaluate("A+MA1");
        EXPECT_EQ(m.ErrorCode(), 2);
        m.SetVariable("MA1", MacroValue::Number(1), "I");
        EXPECT_EQ(m.Evaluate("A+MA1").number, 8);
        EXPECT_EQ(m.VariableCount(), 2u);
        m.SetVariable("ma2", MacroValue::Number(2), "F");
        m.SetVariable("MB", MacroValue::Number(3), "F");
        const std::vector<TVqMacro::VariableEntry> listed = m.ListVariables("MA");
        ASSERT_EQ(listed.size(), 2u); // defined names with the prefix, in order
        EXPECT_EQ(listed[0].name + listed[1].name, "MA1MA2");
        m.ClearVariables();
    }
}

// A slot sets the variable of its name however the table changed since it
// was last used: kept entries, entries freed by a grown table's clear, by a
// removal or by restored tables, and another evaluator.
TEST_F(MacroTest, SlotsSetTheirNameAcrossEveryChange) {
    TVqMacro::Slot a("mAx"), b("B");
    EXPECT_EQ(a.Key(), "MAX");
    auto check = [&](TVqMacro& e, double x, const char* what) {
        SCOPED_TRACE(what);
        e.SetNumber(a, x);
        e.SetText(b, std::string_view("t\0u", 3)); // cut at the NUL, as by name
        EXPECT_EQ(e.VariableType("b"), "S");
        EXPECT_EQ(e.VariableType("max"), "F");
        e.SetCostReference(false);
        EXPECT_EQ(e.Evaluate("MAX+1").number, x + 1);
        EXPECT_TRUE(e.CostReference());
        EXPECT_EQ(e.Evaluate("B").text, "t");
        e.SetCostReference(false);
        const MacroValue* found = e.FindVariable(a);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->number, x);
        EXPECT_TRUE(e.CostReference());
        EXPECT_EQ(e.VariableCount(), e.ListVariables().size());
    };
    check(m, 1, "first");
    m.ClearVariables();
    m.SetCostReference(false);
    EXPECT_EQ(m.FindVariable(a), nullptr); // cleared: undefined, no cost flag
    EXPECT_FALSE(m.CostReference());
    TVqMacro::Slot never("NEVER");
    EXPECT_EQ(m.FindVariable(never), nullptr); // and no entry made for it
    EXPECT_EQ(m.VariableType("NEVER"), "U");
    check(m, 2, "after a clear");
    for (int i = 0; i < 3000; ++i)
        m.SetVariable("X" + std::to_string(i), MacroValue::Number(i), "F");
    m.ClearVariables(); // the grown table is emptied
    check(m, 3, "after a clear of a grown table");
    m.SetVariable(b, MacroValue::Number(0), "X"); // removes B
    EXPECT_EQ(m.VariableType("B"), "U");
    check(m, 4, "after a removal");
    TVqMacro::SavedTables saved = m.SaveTables();
    m.SetNumber(a, 9);
    m.RestoreTables(std::move(saved));
    EXPECT_EQ(m.Evaluate("MAX").number, 4);
    check(m, 5, "after restored tables");
    {
        TVqMacro other;
        check(other, 6, "another evaluator");
    }
    EXPECT_EQ(m.Evaluate("MAX").number, 5);
    check(m, 7, "the first evaluator again");
    // Numbers beyond the evaluator's range are stored as 0, as by name.
    m.SetNumber(a, std::numeric_limits<double>::infinity());
    m.SetVariable("C", MacroValue::Number(std::numeric_limits<double>::infinity()), "F");
    EXPECT_EQ(m.Evaluate("MAX").number, m.Evaluate("C").number);
    m.ClearVariables();
}

// A formula held by its caller answers as its text does: values, error
// codes and the cost flag, after the variables it found are cleared, and on
// another evaluator whose variables differ.
TEST_F(MacroTest, HeldFormulasAnswerAsTheirText) {
    const char* texts[] = {"MA1*2+1", "A/0", "A+", "NOSUCH", "IIF(A>1, MA1, 0)", "((A)"};
    std::vector<TVqMacro::Formula> held;
    for (const char* t : texts)
        held.emplace_back(t);
    TVqMacro other;
    auto same = [&](TVqMacro& e, const char* what) {
        SCOPED_TRACE(what);
        for (TVqMacro::Formula& f : held) {
            SCOPED_TRACE(f.Text());
            const MacroValue byText = e.Evaluate(f.Text());
            const int code = e.ErrorCode();
            const bool cost = e.CostReference();
            const MacroValue byHeld = e.Evaluate(f);
            EXPECT_EQ(e.ErrorCode(), code);
            EXPECT_EQ(e.CostReference(), cost);
            EXPECT_EQ(MacroValueText(byHeld), MacroValueText(byText));
        }
    };
    m.SetVariable("A", MacroValue::Number(2), "F");
    m.SetVariable("MA1", MacroValue::Number(3), "F");
    same(m, "first");
    m.ClearVariables();
    m.SetVariable("A", MacroValue::Number(5), "F");
    same(m, "after a clear");
    other.SetVariable("MA1", MacroValue::Number(7), "F");
    other.SetVariable("A", MacroValue::Number(1), "F");
    same(other, "another evaluator");
    EXPECT_EQ(other.Evaluate(held[0]).number, 15);
    same(m, "the first again");
}

TEST_F(MacroTest, VariantValuesConvert) {
    m.SetVariable("D", vyn::Variant(vyn::Date::FromYmd(2026, 12, 12)), "D");
    EXPECT_EQ(m.Evaluate("DTOC(D+1)").text, "2026.12.13");
    vyn::Variant v = m.Evaluate("D").ToVariant();
    ASSERT_TRUE(v.IsDate());
    EXPECT_EQ(v.DateValue(), vyn::Date::FromYmd(2026, 12, 12));
    m.SetVariable("T", vyn::Variant("x"), "S");
    EXPECT_EQ(m.Evaluate("T+T").ToVariant(), vyn::Variant("xx"));
}

TEST_F(MacroTest, ResultTypeLetters) {
    m.SetVariable("S", MacroValue::Text("abc"), "S");
    struct Case {
        const char* text;
        const char* type;
    } cases[] = {
        {"1+1", "F"},  {" LEN(S) ", "F"}, {"S", "S"},   {".T.", "B"}, {"CTOD(\"20261212\")", "D"},
        {"x=-1", "X"}, {"", "X"},         {"1/0", "U"}, {"B1", "U"},  {"1E300*1E300", "U"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.ResultType(c.text), c.type) << c.text;
}

TEST_F(MacroTest, CostReferenceFlag) {
    m.SetVariable("MA1", MacroValue::Number(1), "F");
    m.SetVariable("X", MacroValue::Number(1), "F");
    m.RegisterFunction("TOT",
                       [](TVqMacro&, MacroArgs&, MacroValue& r) { r = MacroValue::Number(1); });
    m.RegisterFunction("TOTAL",
                       [](TVqMacro&, MacroArgs&, MacroValue& r) { r = MacroValue::Number(1); });
    struct Case {
        const char* text;
        bool flag;
    } cases[] = {
        {"X+1", false},     {"ma1+1", true}, {"-MA1", true}, {"TOT()", true},
        {"TOTAL()", false}, {"LAX", true}, // an undefined name touches the flag all the same
    };
    for (const Case& c : cases) {
        m.Evaluate(c.text);
        EXPECT_EQ(m.CostReference(), c.flag) << c.text;
    }
}

TEST_F(MacroTest, NestedEvaluationSharesTheErrorCodeAndFlag) {
    m.SetVariable("MA1", MacroValue::Number(5), "F");
    m.RegisterFunction(
        "EV", [](TVqMacro& mm, MacroArgs& a, MacroValue& r) { r = mm.Evaluate(a[1].text); });
    EXPECT_EQ(m.Evaluate("EV(\"2*3\")+1").number, 7);
    EXPECT_EQ(m.ErrorCode(), 0);
    // The inner error ends the outer evaluation with its code.
    m.Evaluate("1+EV(\"1/0\")");
    EXPECT_EQ(m.ErrorCode(), 3);
    // The nested call clears the flag the outer one had set before it.
    m.Evaluate("MA1+EV(\"1\")");
    EXPECT_FALSE(m.CostReference());
    m.Evaluate("EV(\"1\")+MA1");
    EXPECT_TRUE(m.CostReference());
    // Endless self-evaluation stops with code 2.
    m.RegisterFunction("LOOP",
                       [](TVqMacro& mm, MacroArgs&, MacroValue& r) { r = mm.Evaluate("LOOP()"); });
    m.Evaluate("LOOP()");
    EXPECT_EQ(m.ErrorCode(), 2);
}

TEST_F(MacroTest, FunctionsReplacedWhileOneRuns) {
    // A provider that starts another calculation registers the functions
    // anew while the field function that called it still runs.
    vyn::RegisterFormulaFunctions(m, 1);
    vyn::SetFieldProvider([this](MacroArgs&, const std::string&, MacroValue& r, int) {
        vyn::RegisterFormulaFunctions(m, 1);
        r = m.Evaluate("2+3");
    });
    EXPECT_EQ(m.Evaluate("TOT(\"A\")*DES(\"B\")+1").number, 26);
    EXPECT_EQ(m.ErrorCode(), 0);
}

TEST_F(MacroTest, FailuresInsideFunctions) {
    m.RegisterFunction("THROWS",
                       [](TVqMacro&, MacroArgs&, MacroValue&) { throw std::runtime_error("x"); });
    m.RegisterFunction("ZERO",
                       [](TVqMacro&, MacroArgs&, MacroValue&) { throw vyn::MacroError{3}; });
    m.RegisterFunction("FAILS", [](TVqMacro& mm, MacroArgs&, MacroValue& r) {
        mm.Fail(4);
        r = MacroValue::Number(1);
    });
    m.Evaluate("THROWS()");
    EXPECT_EQ(m.ErrorCode(), 2);
    m.Evaluate("1+ZERO()");
    EXPECT_EQ(m.ErrorCode(), 3);
    m.Evaluate("FAILS()");
    EXPECT_EQ(m.ErrorCode(), 4);
    EXPECT_FALSE(m.HasFunction("nothing"));
    EXPECT_TRUE(m.HasFunction("iif"));
}

TEST_F(MacroTest, ArgumentSlotsAndCount) {
    int seen = -1;
    m.RegisterFunction("COUNT", [&](TVqMacro&, MacroArgs& a, MacroValue& r) {
        seen = a.Count();
        r = MacroValue::Integer(a.Count());
    });
    EXPECT_EQ(m.Evaluate("COUNT()").integer, 0);
    EXPECT_EQ(m.Evaluate("COUNT(MAX(1,2), 3)").integer, 2); // commas inside brackets stay
    std::string twenty = "COUNT(1", twentyOne;
    for (int i = 2; i <= 20; ++i)
        twenty += "," + std::to_string(i);
    twentyOne = twenty + ",21)";
    twenty += ")";
    EXPECT_EQ(m.Evaluate(twenty).integer, 20);
    seen = -1;
    m.Evaluate(twentyOne);
    EXPECT_EQ(m.ErrorCode(), 1);
    EXPECT_EQ(seen, -1); // never called
}

TEST_F(MacroTest, KeywordBytesInsideDoubleByteNames) {
    // A double-byte character whose first byte equals an operator code is
    // part of the name, not an operator.
    std::string name = std::string("A") + "\x85\x41";
    m.SetVariable(name, MacroValue::Number(5), "F");
    EXPECT_EQ(m.Evaluate(name + "*2").number, 10);
    EXPECT_EQ(m.ErrorCode(), 0);
    // Names are found without regard to the case of ASCII letters only.
    m.SetVariable(vyntest::Cp949(u8"a가"), MacroValue::Number(1), "F");
    EXPECT_EQ(m.VariableType(vyntest::Cp949(u8"A가")), "F");
    // A second byte in the range of small letters is no letter.
    m.SetVariable("x\x81\x61", MacroValue::Number(2), "F");
    EXPECT_EQ(m.VariableType("X\x81\x61"), "F");
    EXPECT_EQ(m.VariableType("x\x81\x41"), "U");
}

TEST_F(MacroTest, DeepNestingAndLongTextsEndInErrorCodes) {
    // `open` repeated n times, then "1" and n closing brackets.
    auto nested = [](const std::string& open, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        return s + "1" + std::string(size_t(n), ')');
    };
    const int limit = vyn::macro_detail::kMaxParenDepth;
    struct Case {
        std::string text;
        int code;
    } cases[] = {
        {std::string(5000, '(') + "1" + std::string(5000, ')'), 0}, // plain brackets only strip
        // up to the limit a nesting evaluates, whatever its operators
        {nested("ABS(", limit), 0},
        {nested("1*(", limit), 0},
        {nested("-(", limit), 0},
        {nested("1+2*1^(", limit), 0},
        {nested("IIF(1>0,2,", limit), 0},
        // a bracket right inside a bracket adds no level
        {[&] {
             std::string s;
             for (int i = 0; i < limit; ++i)
                 s += "(ABS(";
             return s + "1" + std::string(size_t(2 * limit), ')');
         }(),
         0},
        // past it the text fails on its own code, before any splitting
        {nested("ABS(", limit + 1), 5},
        {nested("1*(", 2000), 5},
        {nested("-(", 2000), 5},
        {nested("ABS(", 100000), 5},
        {"\"" + std::string(1000, '(') + "\"", 0},
        {std::string(3000, '(') + "1", 1},
        {"\"" + std::string(500000, 'x') + "\"", 0},
        {"REPLICATE(\"x\", 600000)+REPLICATE(\"x\", 600000)", 2},
        {"STRCH(1, 5000000, 2)", 2},
        {"1+" + std::string(2000000, ' ') + "1", 2}, // longer than any formula line
    };
    for (const Case& c : cases) {
        m.Evaluate(c.text);
        EXPECT_EQ(m.ErrorCode(), c.code) << c.text.substr(0, 40);
    }
    std::string sum = "1";
    for (int i = 0; i < 50000; ++i)
        sum += "+1";
    EXPECT_EQ(m.Evaluate(sum).number, 50001);

    // Brackets around brackets are peeled in one pass, however deep.
    const std::string deep = std::string(200000, '(') + "1+2" + std::string(200000, ')');
    EXPECT_EQ(m.Evaluate(deep).number, 3);
    EXPECT_EQ(m.ResultType(deep), "F");
    EXPECT_EQ(m.Evaluate("-" + deep).number, -3);
    m.Evaluate(std::string(200000, '(') + "1+2" + std::string(199999, ')'));
    EXPECT_EQ(m.ErrorCode(), 1);
}

TEST_F(MacroTest, SharedEngine) {
    TVqMacro& a = vyn::CreateMacroEngine();
    EXPECT_EQ(&a, &vyn::MacroEngine());
    EXPECT_EQ(&a, &vyn::CreateMacroEngine());
}

// ---- function sets ----

struct Request {
    std::string name;
    int number = 0;
    int args = 0;
};

class FieldSetTest : public MacroTest {
protected:
    void SetUp() override {
        vyn::SetFieldProvider([this](MacroArgs& a, const std::string& name, MacroValue& r, int no) {
            last = {name, no, a.Count()};
            r = answer;
        });
    }
    Request last;
    MacroValue answer;
};

TEST_F(FieldSetTest, RequestsByKind) {
    struct Case {
        int kind;
        const char* call;
        const char* name;
        int number;
        MacroType type;
    } cases[] = {
        {1, "LA(\"A\")", "F_LA", 1, MacroType::Number},
        {1, "TOT()", " ", 7, MacroType::Number},
        {1, "QTY(1)", "F_QQTY", 9, MacroType::Number},
        {1, "BIGO()", "F_BIGO", 19, MacroType::Text},
        {1, "EQ__(1)", "EQ__", 43, MacroType::Number},
        {4, "UNIT()", "F_QUNIT", 15, MacroType::Text},
        {2, "EQRATE()", "F_QVAL", 26, MacroType::Number},
        {2, "TOT3()", " ", 20, MacroType::Number},
        {2, "SOS()", "F_SOS", 36, MacroType::Text},
        {3, "QTY(1)", "F_QTY", 1, MacroType::Number},
        {3, "SIZE()", "F_SIZE", 4, MacroType::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        vyn::RegisterFormulaFunctions(m, c.kind);
        answer = MacroValue();
        last = {};
        MacroValue v = m.Evaluate(c.call);
        EXPECT_EQ(last.name, c.name);
        EXPECT_EQ(last.number, c.number);
        // An unanswered request reads as 0 or as an empty text.
        EXPECT_EQ(v.type, c.type);
        if (c.type == MacroType::Number) {
            EXPECT_EQ(v.number, 0);
        }
        if (c.type == MacroType::Text) {
            EXPECT_EQ(v.text, "");
        }
    }
}

TEST_F(FieldSetTest, PrefixesAndReplacedSets) {
    vyn::RegisterFormulaFunctions(m, 1);
    std::vector<std::string> set1 = vyn::FieldCallPrefixes();
    ASSERT_EQ(set1.size(), 19u);
    EXPECT_EQ(set1.front(), "LA(");
    EXPECT_EQ(set1.back(), "BIGO(");
    EXPECT_TRUE(m.HasFunction("TR_S"));
    // Kind 100: only the general functions; the prefixes stay.
    vyn::RegisterFormulaFunctions(m, 100);
    m.Evaluate("LA(1)");
    EXPECT_EQ(m.ErrorCode(), 1);
    EXPECT_EQ(vyn::FieldCallPrefixes(), set1);
    EXPECT_EQ(m.Evaluate("RND(1.5)").number, 2);
    vyn::RegisterFormulaFunctions(m, 2);
    EXPECT_EQ(vyn::FieldCallPrefixes().size(), 37u);
    vyn::RegisterFormulaFunctions(m, 3);
    EXPECT_EQ(vyn::FieldCallPrefixes(),
              (std::vector<std::string>{"QTY(", "CODE(", "DES(", "SIZE(", "BIGO("}));
    EXPECT_FALSE(m.HasFunction("LA"));
}

TEST_F(FieldSetTest, AnswersConvert) {
    const std::string dots = vyntest::Cp949(u8"..철근");
    const std::string bare = vyntest::Cp949(u8"철근");
    struct Case {
        int kind;
        const char* call;
        MacroValue answer;
        int code;
        MacroValue result;
    } cases[] = {
        {1, "DES()", MacroValue::Text(dots), 0, MacroValue::Text(bare)},
        {1, "DES()", MacroValue::Text("  ..x "), 0, MacroValue::Text("x")},
        {2, "DES()", MacroValue::Text(dots), 0, MacroValue::Text(dots)},
        {3, "DES()", MacroValue::Text(dots), 0, MacroValue::Text(dots)},
        {1, "LA()", MacroValue::Text("12.5"), 0, MacroValue::Number(12.5)},
        {1, "LA()", MacroValue::Integer(3), 0, MacroValue::Number(3)},
        {1, "LA()", MacroValue::Text("abc"), 2, MacroValue()},
        {1, "CODE()", MacroValue::Number(1.5), 0, MacroValue::Text("1.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        vyn::RegisterFormulaFunctions(m, c.kind);
        answer = c.answer;
        MacroValue v = m.Evaluate(c.call);
        EXPECT_EQ(m.ErrorCode(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(v, c.result);
        }
    }
}

TEST_F(FieldSetTest, ArgumentsReachTheProviderUnchecked) {
    vyn::RegisterFormulaFunctions(m, 1);
    answer = MacroValue::Number(2);
    EXPECT_EQ(m.Evaluate("LA()*MA(1,2,3,4,5)").number, 4);
    EXPECT_EQ(last.args, 5);
    EXPECT_TRUE(m.CostReference());
    vyn::SetFieldProvider(nullptr);
    EXPECT_EQ(m.Evaluate("LA(1)+1").number, 1); // no provider: unanswered
}

} // namespace
