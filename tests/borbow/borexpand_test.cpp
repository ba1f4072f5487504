// Result-line expansion of memo statements in BOR and BOW runs: statement ->
// queued result lines (text, quantity, accumulate flag) or scratch rows.

#include <gtest/gtest.h>

#include <cstdio>

#include "borbow/borexpand.h"
#include "borfixture.h"

namespace {

using namespace vyn;
using Lines = std::vector<std::string>;

std::string Num(long double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10Lg", v);
    return buf;
}

class BorExpandTest : public vyntest::BorProjectTest {
protected:
    // The queue as "text value flag" (flag F for a replacing line).
    Lines Queue() const {
        Lines out;
        for (const BorQueueEntry& e : run.queue)
            out.push_back(e.text + " " + Num(e.value) + (e.accumulate ? " T" : " F"));
        return out;
    }
    // The scratch rows as "key|text value" in key order.
    Lines Scratch() {
        Lines out;
        TVynTable& t = *run.freeTable;
        for (t.GoTop(); !t.Eof(); t.Skip(1)) {
            if (t.Data().Deleted()) continue;
            out.push_back(Trim(t.Data().GetString("BFR_CODE")) + "|" +
                          TrimRight(t.Data().GetString("BFR_CODE1")) + " " +
                          Num(t.Data().GetDouble("BFR_QTY")));
        }
        return out;
    }
    static std::string Repeat(const std::string& term, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? "+" : "") + term;
        return s;
    }
};

struct ExpandCase {
    const char* memo;
    int seq; // 0: the list item's memo
    Lines queue;
    Lines scratch;
};

TEST_F(BorExpandTest, BorStatementsGiveResultLines) {
    const ExpandCase cases[] = {
        {"MA = 2.5*MA(\"M001\") + 3000", 0, {"M001M=M 2.5 F", "GM=M 3000 T"}, {}},
        {"LA = 2*(LA(\"L001\") + LA(\"L002\"))*3", 0, {"L001L=L 6 F", "L002L=L 6 T"}, {}},
        {"LA = (LA(\"L001\") + LA(\"L002\"))*(1 + 1)",
         0,
         {"L001L=L 1 F", "L002L=L 1 T", "L001L=L 1 T", "L002L=L 1 T"},
         {}},
        {"LA = 2*-(LA(\"L001\"))", 0, {"L001L=L -2 F"}, {}},
        {"LA = LA(\"L001\")/(2+2)", 0, {"L001L=L 0.25 F"}, {}},
        {"LA = 3 - (LA(\"L001\") - LA(\"L002\"))",
         0,
         {"GL=L 3 F", "L001L=L -1 T", "L002L=L 1 T"},
         {}},
        {"MA = 0*MA(\"M001\")", 0, {"M001M=M 0 F"}, {}},
        {"MA = 0", 0, {}, {}},
        {"MA = MATOT*0.5", 0, {"-M=M 0.5 F"}, {}},
        {"MA = LAUP", 0, {"+L=M 1 F"}, {}},
        {"MA = MATOT1", 0, {}, {}},
        // LA is sought first: MA("M001") (10) is the multiplier.
        {"MA = MA(\"M001\")*LA(\"L001\")", 0, {"L001L=M 10 F"}, {}},
        {"LA = RND(LA(\"L001\")*2,0)", 0, {"L001L=L 2 F"}, {}},
        {"EQ = EQ(\"\")", 30, {"H002E=E 1 F"}, {}},
        {"LA = LA(10,20)*2", 0, {"10,20L=L 2 F"}, {}},
        {"LA = LA()", 0, {"(L=L 1 F"}, {}},
        // Accumulating targets are written as the tail of a rounding clause.
        {"X = LA(\"L001\") =? LA+", 0, {"L001L=L 1 T"}, {}},
        {"LA = LA(\"L001\")\r\n.\r\n>\r\nLA = 2",
         0,
         {"L001L=L 1 F", ". 0 T", "> 0 T", "GL=L 2 F"},
         {}},
        // Named rows: written at once under the target's key, read back by name.
        {"LAX = 2*LA(\"L002\")\r\nLA = LAX*3", 0, {"L002L=L 6 F"}, {"X|L002L=L 2"}},
        {"LAX = 2*LA(\"L002\")\r\nLA = LA(\"L001\") + 3*LAX",
         0,
         {"L001L=L 1 F", "L002L=L 6 T"},
         {"X|L002L=L 2"}},
        {"LAX = LA(\"L001\")\r\nLAX = LAX*4", 0, {}, {"X|L001L=L 4"}},
        {"LAX = LA(\"L001\")\r\nY = LA(\"L002\") =? LAX+", 0, {}, {"X|L001L=L 1", "X|L002L=L 1"}},
        {"LAX = LA(\"L001\")\r\nLAX = LA(\"L002\")", 0, {}, {"X|L002L=L 1"}},
        {"LA = LA(\"L001\")\r\nMA = MA(\"M001\")\r\nLA_ = LA()",
         10,
         {"L001L=L 1 F", "M001M=M 1 F"},
         {"_|L001L=L 1"}},
        {"LA = LA(\"L001\")*2\r\n>\r\nMAY = LAUP", 0, {"L001L=L 2 F", "> 0 T"}, {"Y|L001L=M 2"}},
        {"LA = LA(\"L001\")*2\r\nMAY = LATOT", 0, {"L001L=L 2 F"}, {"Y|L001L=M 2"}},
    };
    MakeTables(false);
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.memo);
        ASSERT_TRUE(run.freeTable->Zap());
        EXPECT_EQ(Eval(c.memo, "BOR", c.seq), 0) << Errors();
        EXPECT_EQ(Queue(), c.queue);
        EXPECT_EQ(Scratch(), c.scratch);
    }
}

TEST_F(BorExpandTest, BowStatementsCountWorkItemsOfTheirPart) {
    const ExpandCase cases[] = {
        {"LA = 2*LA(\"H002\")", 0, {"H002L 2 F"}, {}},
        {"LA = 2*MA(\"H002\")", 0, {}, {}},
        {"LA = LA(\"L001\")", 0, {}, {}},
        {"LA = 3000", 0, {}, {}},
        {"EQ = EQ(\"\")", 30, {"H002E 1 F"}, {}},
        {"LA = LA(\"L001\") + LA(\"H002\")*2", 0, {"H002L 2 F"}, {}},
        {"LAX = LA(\"H002\")\r\nLA = LAX*3", 0, {"H002L 3 F"}, {"X|H002L 1"}},
        {"LA = LA(\"H002\")\r\n>\r\nLA = LAUP*2", 0, {"H002L 1 F", "> 0 T", "+L 2 F"}, {}},
    };
    MakeTables(true);
    ScriptedMessages boxes;
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.memo);
        ASSERT_TRUE(run.freeTable->Zap());
        EXPECT_EQ(Eval(c.memo, "BOW", c.seq), 0) << Errors();
        EXPECT_EQ(Queue(), c.queue);
        EXPECT_EQ(Scratch(), c.scratch);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(BorExpandTest, LimitsOfTermsAndQueue) {
    MakeTables(false);
    // 50 terms fit; the 51st gives two error-100 entries and error 20.
    EXPECT_EQ(Eval("LA = " + Repeat("LA(\"L001\")", 50)), 0) << Errors();
    EXPECT_EQ(run.queue.size(), 50u);
    EXPECT_EQ(Eval("LA = " + Repeat("LA(\"L001\")", 51)), 0);
    ASSERT_EQ(CalcErrorList.size(), 3u) << Errors();
    EXPECT_EQ(CalcErrorList[0].Text, "%%%% BOR Error, 아래 라인의 자원수가 너무 많음.%%%%");
    EXPECT_EQ(CalcErrorList[1].Text.rfind("%%%%LA(\"L001\")+", 0), 0u);
    EXPECT_NE(CalcErrorList[2].Text.find(") 에서 발생.<------"), std::string::npos);
    EXPECT_TRUE(run.queue.empty());
    CalcErrorList.clear();

    // 500 lines fit; the 501st overflows: one error, and nothing of the memo
    // is posted afterwards (the queue stays empty and marked).
    std::string memo;
    for (int i = 0; i < 500; ++i)
        memo += "X = LA(\"L001\") =? LA+\r\n";
    EXPECT_EQ(Eval(memo), 0) << Errors();
    EXPECT_EQ(run.queue.size(), 500u);
    EXPECT_FALSE(run.queueOverflow);
    EXPECT_EQ(Eval(memo + "X = LA(\"L002\") =? LA+\r\nX = 1 =? LA+"), 0);
    EXPECT_TRUE(run.queueOverflow);
    EXPECT_TRUE(run.queue.empty());
    ASSERT_EQ(CalcErrorList.size(), 2u) << Errors();
    EXPECT_EQ(CalcErrorList[0].Text, "%%%% BOR Error, BOR-TABLE Overflow %%%%");
    run.ResetMemoQueue();
    EXPECT_FALSE(run.queueOverflow);
}

TEST_F(BorExpandTest, BowLimitsAreShownInBoxes) {
    MakeTables(true);
    ScriptedMessages boxes;
    EXPECT_EQ(Eval("LA = " + Repeat("LA(\"H002\")", 51), "BOW"), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "오류");
    EXPECT_EQ(
        boxes.shown()[0].text.rfind("%%%% BOW Error, 아래 라인의 자원수가 너무 많음.%%%%\n", 0),
        0u);
    EXPECT_NE(boxes.shown()[0].text.find("LA(\"H002\")+LA"), std::string::npos);
    ASSERT_EQ(CalcErrorList.size(), 1u); // error 20 only
    CalcErrorList.clear();

    EXPECT_EQ(Eval("LA = " + Repeat("1", 101), "BOW"), 0);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text.rfind("%%%% BOW Error, 아래 라인의 항목이 너무 많음.%%%%", 0),
              0u);
    EXPECT_EQ(CalcErrorList.size(), 1u);
}

TEST_F(BorExpandTest, DirectCallsOfTheExpander) {
    MakeTables(false);
    Row(0);
    struct Case {
        const char* target;
        const char* expr;
        Lines queue;
    } cases[] = {
        {"LA", "CUT(LA(\"L001\"))", {}}, // a wrapper without "," leaves nothing
        {"LA", "ROUND(LA(\"L001\")*2,1)", {"L001L=L 2 F"}},
        {"MA", "2 * MA(\"M001\") ** 2", {"M001M=M 2 F"}},
        {" ", ">>", {">> 0 T"}},
        {"LA", "LA(\"L001\"", {}}, // no closing parenthesis: the term is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        run.ResetMemoQueue();
        ExpandBorLine(run, p, c.target, c.expr, "FILE2", ClassH);
        EXPECT_EQ(Queue(), c.queue);
    }
    EXPECT_TRUE(CalcErrorList.empty()) << Errors();
    // A closing factor without its group cannot be parsed: error 20.
    ExpandBorLine(run, p, "LA", "LA(\"L001\"))*2+1", "FILE2", ClassH);
    EXPECT_EQ(CalcErrorList.size(), 1u) << Errors();
    CalcErrorList.clear();
    // A multiplier that cannot be evaluated counts 0, is listed, and the
    // statement goes on.
    run.ResetMemoQueue();
    ExpandBorLine(run, p, "LA", "LA(\"L001\")*NOSUCHNAME + LA(\"L002\")", "FILE2", ClassH);
    EXPECT_EQ(Queue(), (Lines{"L001L=L 0 F", "L002L=L 1 T"}));
    ASSERT_EQ(CalcErrorList.size(), 1u) << Errors();
    EXPECT_NE(CalcErrorList[0].Text.find("1*NOSUCHNAME"), std::string::npos);
}

// Named rows rewritten, scaled and added to, then read back in the order
// they were written; after the table is emptied for the next item a
// recycled record belongs to its new name only.
TEST_F(BorExpandTest, NamedRowsReadBackAfterRewritesAndEmptying) {
    MakeTables(false);
    Row(0);
    struct Step {
        const char* target;
        const char* expr;
        Lines queue; // after a statement into the queue
        bool emptyFirst = false;
    } steps[] = {
        {"LAX", "LA(\"L001\") + LA(\"L002\")", {}},
        {"MAX", "MA(\"M001\")", {}},
        {"LAX", "2*LA(\"L003\")", {}}, // replaces both L rows, keeps the M row
        {"LAX+", "LA(\"L001\")", {}},
        {"LAX", "LAX*3", {}}, // scales its own rows
        {"LA", "LAX", {"L003L=L 6 F", "L001L=L 3 T"}},
        {"MA", "2*MAX", {"M001M=M 2 F"}},
        {"LAY", "LA(\"L002\")", {}, true},
        {"LA", "LAX", {}},
        {"LA", "LAY + LAX", {"L002L=L 1 F"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.target) + " = " + s.expr);
        if (s.emptyFirst) ASSERT_TRUE(EmptyBorFreeTable(run));
        run.ResetMemoQueue();
        ExpandBorLine(run, p, s.target, s.expr, "FILE2", ClassH);
        EXPECT_EQ(Queue(), s.queue);
    }
    EXPECT_EQ(Scratch(), (Lines{"Y|L002L=L 1"}));
    EXPECT_TRUE(CalcErrorList.empty()) << Errors();
}

} // namespace
