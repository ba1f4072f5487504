// The take-off memo interpreter on a small project: take-off codes T-01
// (quantity 10, named quantities WALL and QTYB, size "200x300") and T-02,
// whose memo the cases run.

#include <gtest/gtest.h>

#include "calc/calcstate.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/memotranslate.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "projectrows.h"

namespace {

using namespace vyn;

using vyntest::Cp;
using vyntest::N;
using vyntest::T;

// The memos run against T-02, and T-01 is the code they look up. Results stay in the shared macro
// engine, so a case runs its memo first and then reads them with Num or GetVariable.
class QtyMemoTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        Add(TblQCode, {T("F_CODE", "T-01"), N("F_QTY", 10), T("F_DES", Cp(u8"벽체")),
                       T("F_SIZE", "200x300")});
        TVynTable& q = p.Table(TblQCode);
        // The key is padded to the 12 characters of the code field. The seek has to succeed before
        // WriteMemo, which writes to the current record.
        ASSERT_TRUE(q.Engine().Seek("T-01        ", false));
        ASSERT_EQ(q.Data().WriteMemo("F_QTYMEMO", "WALL:4.5\r\nQTYB:2\r\n"), xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
        // The stale 99 shows that a run starts its quantity from zero: "12.5*3 =? QTY+" has to
        // give 37.5, not 136.5.
        Add(TblQCode, {T("F_CODE", "T-02"), N("F_QTY", 99), T("F_DES", "old")});
        CalcErrorList.clear();
    }
    // The macro variables and the error list outlive the fixture, so what is left in them would
    // reach the next test.
    void TearDown() override {
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }
    // Returns what EvalQtyMemo returns: 0 for a memo without errors, 20 in the error cases below.
    // Result lines are asked for only when the caller passes a vector.
    int Run(const std::string& memo, std::vector<std::string>* lines = nullptr) {
        RegisterFormulaFunctions(3);
        TVynTable& q = p.Table(TblQCode);
        EXPECT_TRUE(q.Engine().Seek("T-02        ", false));
        LoadCodeFieldVariables(p, "QCODE", ClassQ);
        const int r = EvalQtyMemo(p, ReplaceAll(memo, "\n", "\r\n"), lines, lines != nullptr);
        // A memo that looks up T-01 searches the same table, so the interpreter has to come back
        // to T-02 before it returns.
        EXPECT_EQ(Trim(q.Data().GetString("F_CODE")), "T-02") << "record restored";
        return r;
    }
    double Num(const char* name) { return ValueNumber(MacroEngine().GetVariable(name)); }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList) {
            out += e.Text + "\n";
            // The class is checked here because the joined text leaves it out.
            EXPECT_EQ(e.Class, ClassQ);
        }
        return out;
    }
};

TEST_F(QtyMemoTest, QuantityOfTheCode) {
    // In the second "=?" case 1.1234567 counts as 1.123456, cut and not rounded at six decimals:
    // 37.5 + 1.123456 = 38.623456. "QTY = B*2" finds the B set on a later line. With 5, "2 =?
    // QTY+" and "QTY+ = 2" the result is 7 and not 9, so only one of the two adds. A named
    // quantity that T-01 lacks counts as 0 without an error.
    struct Case {
        const char* memo;
        double qty;
    } cases[] = {
        {"QTY = QTY(\"T-01\") * 2", 20},
        {"QTY = QTY(\"t-01.wall\")", 4.5},
        {"QTY = ~T-01.WALL~ + ~ T-01 ~", 14.5},
        {"QTY = QTY(\"T-01.NONE\")", 0},
        {"12.5*3 =? QTY+", 37.5},
        {"12.5*3 =? QTY+\n1.1234567 =? QTY+", 38.623456},
        {"QTY = 5\nQTY = QTY() + 1", 6},
        {"QTY = 5\n2 =? QTY+\nQTY+ = 2", 7},
        {"QTY = B*2\nB = 3", 6},
        {"QTY1 = 1, QTY2 = 2\nQTY = @1..2", 3},
        {"QTYC = 4\nQTY = @C", 4},
        {"QTY = 3\nX = @ + 1\nQTY = X", 4},
        {"QTY = {QTYA = 2*3} + 1", 7},
        {"> 5\n>QTY = 8", 0},
        {"QTY = QTY(1) + 1", 1},
        {"A = 1 ; note\n.\nQTY = A + 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        CalcErrorList.clear();
        EXPECT_EQ(Run(c.memo), 0);
        EXPECT_EQ(Errors(), "");
        // The field variable and the plain name have to agree. The tolerance is far below the
        // sixth decimal, so a rounded 1.123457 would fail.
        EXPECT_NEAR(Num("F_QTY"), c.qty, 1e-9);
        EXPECT_NEAR(Num("QTY"), c.qty, 1e-9);
    }
}

TEST_F(QtyMemoTest, TextFieldsAndNamedQuantities) {
    // DES and SIZE set the text variables F_DES and F_SIZE. The number 12.5 therefore ends as the
    // string "12.5" of type "S", while X simply takes the size of T-01.
    EXPECT_EQ(Run("DES = \"new\" + DES(\"T-01\")\nSIZE = 12.5\nX = SIZE(\"T-01\")\nQTYA = 3"), 0);
    TVqMacro& m = MacroEngine();
    EXPECT_EQ(MacroValueText(m.GetVariable("F_DES")), "new" + Cp(u8"벽체"));
    EXPECT_EQ(m.VariableType("F_DES"), "S");
    EXPECT_EQ(m.VariableType("F_SIZE"), "S");
    EXPECT_EQ(MacroValueText(m.GetVariable("F_SIZE")), "12.5");
    EXPECT_EQ(MacroValueText(m.GetVariable("X")), "200x300");
    EXPECT_EQ(Num("QTYA"), 3);
    EXPECT_EQ(Errors(), "");
}

TEST_F(QtyMemoTest, ErrorsAreAllReported) {
    struct Case {
        const char* memo;
        const char* errors;
    } cases[] = {
        {"CODE = 1", "(T-02        ) Line 1 [코드 미정의] ERR.-->CODE = 1\n"},
        {"QTY = QTY(\"NOPE\")\nA = 1\nQTY = QTY(\"T-01\", 2)",
         "(T-02        ) Line 1 [코드 미정의] ERR.-->QTY = QTY(\"NOPE\")\n"
         "(T-02        ) Line 3 [코드 미정의] ERR.-->QTY = QTY(\"T-01\", 2)\n"},
        {"X = DES(\"NOPE\")", "(T-02        ) Line 1 [코드 미정의] ERR.-->X = DES(\"NOPE\")\n"},
        {"QTY = 3 */ 2", "(T-02        ) Line 1 Syntax ERR.-->QTY = 3 */ 2\n"},
        {"F_QTY = 1", "(T-02        ) Line 1 예약변수에 기록할 수 없음-->F_QTY = 1\n"},
        {"QTY = Y", "(T-02        ) Line 1 인식못하는 변수발생-->QTY = Y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        CalcErrorList.clear();
        EXPECT_EQ(Run(c.memo), 20);
        EXPECT_EQ(Errors(), c.errors);
    }
}

TEST_F(QtyMemoTest, RangesAndMarkersStandForQuantities) {
    // With true the names are quantities and a lone "@" becomes QTY(). With false a range spreads
    // over the MA, LA and EQ names, so "@1..2" gives six terms.
    EXPECT_EQ(ExpandMemoRanges("@1..3", true), "(QTY1+QTY2+QTY3)");
    EXPECT_EQ(ExpandMemoRanges("2*@A", true), "2*(QTYA)");
    EXPECT_EQ(ExpandMemoRanges("@+1", true), "QTY()+1");
    EXPECT_EQ(ExpandMemoRanges("@1..2", false), "(MA1+MA2+LA1+LA2+EQ1+EQ2)");
    std::string target = "_";
    bool range = false;
    EXPECT_FALSE(CheckMemoTarget(target, range, true));
    // Set again so that the second result does not depend on what the first call did to the
    // string.
    target = "_";
    EXPECT_TRUE(CheckMemoTarget(target, range, false));
}

TEST_F(QtyMemoTest, ResultLinesShowOneValue) {
    std::vector<std::string> lines;
    // A "=?" line comes back as the separator, "VAL", the value and "|", then the line with its
    // result filled in to six decimals. Quote marks turn into spaces, and brackets around the
    // expression stay around the value. An assignment keeps its form, with a looked-up quantity
    // replaced by its number.
    EXPECT_EQ(Run("'bar' 12.5*3 =? QTY+\nA = 2\n(1.5) =? (QTY+)\nX = QTY(\"T-01\")", &lines), 0);
    ASSERT_EQ(lines.size(), 4u);
    const std::string val = std::string(1, kMemoSep1) + "VAL";
    EXPECT_EQ(lines[0], val + "37.5| bar  12.5*3 =37.500000 QTY+");
    EXPECT_EQ(lines[1], "A = 2");
    EXPECT_EQ(lines[2], val + "(1.5)|(1.5) =1.500000 (QTY+)");
    EXPECT_EQ(lines[3], "X = 10.0");
}

} // namespace
