// Memo interpretation in BOR/BOW mode: memo -> variables, global-variable
// entries, errors and the statements and marks handed to the expander.

#include <gtest/gtest.h>

#include "borfixture.h"
#include "calc/costmemo.h"
#include "calc/evalhold.h"
#include "calc/memotranslate.h"

namespace {

using namespace vyn;
using Calls = std::vector<std::string>;

// Records what the interpreter hands on: "target=expression" or the mark.
class Recorder : public MemoStream {
public:
    void Part(const std::string& target, const std::string& expression) override {
        calls.push_back(target + "=" + expression);
    }
    void Mark(const std::string& mark) override { calls.push_back(mark); }
    Calls calls;
};

class BorMemoTest : public vyntest::BorProjectTest {
protected:
    int Stream(const std::string& memo, Recorder& rec, int seq = 0, bool publish = true) {
        return EvalStreamedMemo(p, Row(seq), ClassH, memo, publish, rec);
    }
    double Get(const std::string& name) {
        TVqMacro& m = MacroEngine();
        return m.VariableType(name) == "U" ? -999 : ValueNumber(m.GetVariable(name));
    }
    std::vector<std::string> GlobalNames() const {
        std::vector<std::string> out;
        for (const TGlobalVar& v : GlobalVarList)
            out.push_back(v.Name);
        return out;
    }
};

TEST_F(BorMemoTest, MemosGiveVariablesAndExpanderCalls) {
    struct Case {
        const char* memo;
        int result;
        Calls calls;
        std::vector<std::pair<const char*, double>> vars; // -999: undefined
        const char* error;                                // part of the first error text
    } cases[] = {
        {"", 0, {}, {}, ""},
        {"; only a comment\r\n-\r\n   ; another", 0, {}, {}, ""},
        {"X = Y * 2\r\nY = 3", 0, {}, {{"X", 6}, {"Y", 3}}, ""},
        {"X = Y * 2\r\n.\r\nY = 3", 20, {"."}, {{"X", -999}, {"Y", -999}}, "인식못하는 변수발생"},
        {"X = Y + 1, Y = 2", 0, {}, {{"X", 3}}, ""},
        {"MAX = 2", 0, {"MAX=2"}, {{"MAX", 2}}, ""},
        {"LA = 1\r\nMA = LA() * 2\r\nEQ = 3, X = 4",
         0,
         {"LA=1", "MA=(LA()) * 2", "EQ=3"},
         {{"F_LA", 1}, {"F_MA", 2}, {"F_EQ", 3}, {"X", 4}},
         ""},
        {"MATOT = 5\r\nX = 1\r\n.", 20, {}, {{"X", -999}}, "예약변수에 기록할 수 없음"},
        {"F_MA = 5\r\nX = 1", 20, {}, {{"X", -999}}, "예약변수에 기록할 수 없음"},
        {"X = 1/0\r\nY = 2\r\n.\r\nZ = 3\r\n@",
         20,
         {".", "."},
         {{"Y", -999}, {"Z", -999}},
         "0.0 으로 나눔"},
        // Headings: MAUP of ">>" adds the MATOT of the two ">" before it,
        // ">>>" those of all three.
        {"MA = 1\r\n>\r\nU1 = MAUP\r\nMA = MA() + 2\r\n>\r\nU2 = MAUP\r\nMA = MA() + 4\r\n>>\r\n"
         "U3 = MAUP\r\nMA = MA() + 8\r\n>>>\r\nU4 = MAUP, T = MATOT",
         0,
         {"MA=1", ">", "MA=(MA()) + 2", ">", "MA=(MA()) + 4", ">>", "MA=(MA()) + 8", ">>>"},
         {{"U1", 1}, {"U2", 2}, {"U3", 7}, {"U4", 15}, {"T", 0}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
        Recorder rec;
        EXPECT_EQ(Stream(c.memo, rec), c.result) << Errors();
        EXPECT_EQ(rec.calls, c.calls);
        for (const auto& [name, value] : c.vars)
            EXPECT_EQ(Get(name), value) << name;
        if (*c.error == 0) {
            EXPECT_TRUE(CalcErrorList.empty()) << Errors();
        } else {
            ASSERT_FALSE(CalcErrorList.empty());
            EXPECT_NE(CalcErrorList[0].Text.find(c.error), std::string::npos) << Errors();
        }
    }
}

TEST_F(BorMemoTest, AccumulatingPartTarget) {
    Recorder rec;
    TVynTable& row = Row(10);
    MacroEngine().SetVariable("F_LA", MacroValue::Number(5), "F");
    EXPECT_EQ(EvalStreamedMemo(p, row, ClassH, "10 =? LA+", false, rec), 0) << Errors();
    EXPECT_EQ(Get(std::string("IM") + kMemoSep2 + "SI"), 10);
    EXPECT_EQ(Get("F_LA"), 15);
    EXPECT_EQ(rec.calls, Calls{"LA+=CUT(10,2)"});
}

TEST_F(BorMemoTest, PublishedVariablesAndRetries) {
    Recorder rec;
    // A list item's memo leaves its variables in "G"; a line's memo does not.
    EXPECT_EQ(Stream("A1 = 1\r\nX = Y + 1, Y = 2", rec, 0, true), 0) << Errors();
    // The retry of the second line takes back only what that line appended.
    EXPECT_EQ(GlobalNames(), (std::vector<std::string>{"A1", "Y", "X"}));
    GlobalVarList.clear();
    EXPECT_EQ(Stream("A1 = 1\r\nX = Y + 1, Y = 2", rec, 10, false), 0) << Errors();
    EXPECT_TRUE(GlobalVarList.empty());

    // A block run again from its last line takes back only its own entries.
    EXPECT_EQ(Stream("A1 = 1\r\n.\r\nB = 1\r\nX = Z\r\nZ = 4", rec, 0, true), 0) << Errors();
    EXPECT_EQ(GlobalNames(), (std::vector<std::string>{"A1", "Z", "X", "B"}));
    EXPECT_EQ(Get("X"), 4);
}

TEST_F(BorMemoTest, NoLineBeyondTheTenThousandthIsEvaluated) {
    std::string memo;
    for (int i = 0; i < 9998; ++i)
        memo += "-\r\n";
    memo += "W = V\r\nV = 1\r\nQ = 1\r\nQ2 = 1";
    Recorder rec;
    EXPECT_EQ(Stream(memo, rec), 0) << Errors();
    EXPECT_EQ(Get("W"), 1);
    EXPECT_EQ(Get("Q"), -999);
    EXPECT_EQ(Get("Q2"), -999);
}

TEST_F(BorMemoTest, EvaluatorHeldByAnotherJob) {
    MakeTables(false);
    {
        MacroEngineHold report("RPTE06");
        ASSERT_TRUE(report.Held());
        EXPECT_EQ(Eval("LA = LA(\"L001\")"), 20);
        EXPECT_TRUE(run.queue.empty());
        ASSERT_EQ(CalcErrorList.size(), 1u);
    }
    CalcErrorList.clear();
    MacroEngineHold outer("BORBOW"); // a run holding it may interpret memos
    EXPECT_EQ(Eval("LA = LA(\"L001\")"), 0) << Errors();
    EXPECT_EQ(run.queue.size(), 1u);
}

} // namespace
