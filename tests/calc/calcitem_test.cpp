// F3 on a small project: item mode with and without sub-items, the bill
// item's choice, F_AUTO "N", line mode with nested items, take-off links and
// groups, and loops.

#include <gtest/gtest.h>

#include <filesystem>

#include "calc/calcitem.h"
#include "calc/calcstate.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projectrows.h"
#include "support/testutil.h"

namespace {

using namespace vyn;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

// The dialog answered from a script: 0 cancels, 1 or 2 is the choice.
class FakeForms : public CalcRunForms {
public:
    void ShowItemChoice() override {
        ++shown;
        CalcItemChoiceDone = false;
        if (answer == 0) return;
        CalcItemChoice = answer;
        CalcItemChoiceDone = true;
    }
    int answer = 1;
    int shown = 0;
};

class CalcItemTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        Add(TblLCode, {T("F_CODE", "L002"), N("F_LA1", 1)});
        // H1 = 2 (two days of L002), H2 = 3 x H1, A1 = 1 x H2 + 5 days.
        Item(TblHCode2, "H1", 10);
        Line(TblHCode1, "H1", 10, "L002", 2);
        Item(TblHCode2, "H2", 10);
        Line(TblHCode1, "H2", 10, "H1", 3);
        Item(TblNCode2, "A1", 100);
        Line(TblNCode1, "A1", 10, "H2", 1);
        Line(TblNCode1, "A1", 20, "L002", 5);
        SetCalcRunForms(&forms);
        RegisterFormulaFunctions(1);
        CalcErrorList.clear();
    }
    void TearDown() override {
        SetCalcRunForms(nullptr);
        FreeCalcWorkTable();
        CalcErrorList.clear();
        QuietItemCalc = false;
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
    }
    void Item(int table, const std::string& code, double la, const char* autoMark = "Y") {
        Add(table, {T("F_CODE", code), T("F_AUTO", autoMark), N("F_LA", la)});
    }
    void Line(int table, const std::string& code, int seq, const std::string& child, double qty,
              const std::string& des = "") {
        Add(table, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), T("F_DES", des),
                    T("F_TUNIT", child[0] == 'L' ? "D" : ""), N("F_QQTY", qty), N("F_QINC", 100),
                    N("F_TMOD", 100), N("F_TQTY", 100), N("F_QVAL", 100)});
    }
    uint32_t ListRec(int table, const std::string& code) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), CodeWidth), false)) << code;
        return t.RecNo();
    }
    uint32_t LineRec(int table, const std::string& code, int seq) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(
            PadRight(Variant(code), CodeWidth) + PadLeft(Variant(int64_t(seq)), 5), false))
            << code << seq;
        return t.RecNo();
    }
    double ListLA(int table, const std::string& code) {
        ListRec(table, code);
        return p.Table(table).Data().GetDouble("F_LA");
    }
    double LineField(int table, const std::string& code, int seq, const char* field = "F_LA") {
        LineRec(table, code, seq);
        return p.Table(table).Data().GetDouble(field);
    }
    // F3 on a list item of the class.
    void F3Item(int codeClass, const std::string& code) {
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        EXPECT_TRUE(CalcCurrentItem(p, codeClass, list, 1, ListRec(list, code), "1", ""));
    }
    // F3 on a detail line.
    void F3Line(int codeClass, const std::string& code, int seq) {
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        EXPECT_TRUE(CalcCurrentItem(p, codeClass, detail, LineRec(detail, code, seq),
                                    ListRec(list, code), "1", ""));
    }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "|" + std::to_string(e.Class) + "\n";
        return out;
    }

    FakeForms forms;
    vyntest::TempHome home;
    ScriptedMessages messages;
};

TEST_F(CalcItemTest, ItemModeByChoiceAndKind) {
    struct Case {
        const char* what;
        int codeClass;
        const char* code;
        int answer; // dialog: 0 cancel
        int shown;  // times the dialog showed
        double a1, h2, h1;
    } cases[] = {
        {"bill item alone: the children's stored amounts", ClassN, "A1", 1, 1, 15, 10, 10},
        {"bill item with sub-items, each after its own", ClassN, "A1", 2, 1, 11, 6, 2},
        {"unit-price item: never asked, sub-items first", ClassH, "H2", 1, 0, 100, 6, 2},
        {"cancel: nothing computed", ClassN, "A1", 0, 1, 100, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [table, code, la] :
             {std::tuple{TblNCode2, "A1", 100.0}, std::tuple{TblHCode2, "H2", 10.0},
              std::tuple{TblHCode2, "H1", 10.0}}) {
            ListRec(table, code);
            p.Table(table).Data().PutDouble("F_LA", la);
            ASSERT_EQ(p.Table(table).Data().Commit(), xbase::Status::Ok);
        }
        forms.answer = c.answer;
        forms.shown = 0;
        F3Item(c.codeClass, c.code);
        EXPECT_EQ(forms.shown, c.shown);
        EXPECT_EQ(Errors(), "");
        EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), c.a1);
        EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), c.h2);
        EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), c.h1);
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(CalcItemTest, QuietCalculationAsksNothing) {
    QuietItemCalc = true;
    QuietItemChoice = 1;
    F3Item(ClassN, "A1");
    EXPECT_EQ(forms.shown, 0);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 15);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 10);
}

TEST_F(CalcItemTest, ManualItemAsksAfterTheRun) {
    ListRec(TblNCode2, "A1");
    p.Table(TblNCode2).Data().PutString("F_AUTO", "N");
    ASSERT_EQ(p.Table(TblNCode2).Data().Commit(), xbase::Status::Ok);
    forms.answer = 2;
    messages.QueueAnswer(MsgButton::No);
    F3Item(ClassN, "A1");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              Cp(u8"자동계산 일위대가가 아닙니다.\r계산된 금액으로 갱신 할까요 ?"));
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100); // No keeps the stored amounts
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 6);   // while its sub-items are updated

    messages.QueueAnswer(MsgButton::Yes);
    F3Item(ClassN, "A1");
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 11);
    EXPECT_EQ(p.Table(TblNCode2).Data().GetString("F_CALC"), "Y");

    // Without detail lines nothing is asked and the amounts stay.
    Item(TblNCode2, "A9", 7, "N");
    F3Item(ClassN, "A9");
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A9"), 7);
}

TEST_F(CalcItemTest, LineWithNestedItemComputesItFirst) {
    F3Line(ClassN, "A1", 10);
    EXPECT_EQ(forms.shown, 0);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), 2);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 6);
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 10), 6);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100); // the item is not rewritten in line mode
}

TEST_F(CalcItemTest, MissingTakeoffIsReportedAndTheLineKeepsItsQuantity) {
    Add(TblQCode, {T("F_CODE", "Q001"), N("F_QTY", 7)});
    LineRec(TblNCode1, "A1", 20);
    p.Table(TblNCode1).Data().PutString("F_QCODE", "Q009");
    ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    F3Line(ClassN, "A1", 20);
    EXPECT_EQ(Errors(), "A1           20" + Cp(u8"에 수량산출[Q009]를 찾을 수 없음") + "|6\n");
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20), 5);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100);
    EXPECT_EQ(vyntest::ReadBytes(ErrorFilePath(ErrorKind::Calc)).substr(0, 15), "A1           20");

    // Found: the link applies whatever the update option says.
    LineRec(TblNCode1, "A1", 20);
    p.Table(TblNCode1).Data().PutString("F_QCODE", "Q001");
    ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    QtyAutoUpdate = false;
    F3Line(ClassN, "A1", 20);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20, "F_QQTY"), 7);
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20), 7);
}

TEST_F(CalcItemTest, SummaryAndHeadingGroups) {
    // A "." header over two dotted lines up to the next header, then lines
    // closed by a ">" heading.
    Item(TblHCode2, "H5", 0);
    Line(TblHCode1, "H5", 10, "", 0, ".SUM");
    Line(TblHCode1, "H5", 20, "H1", 1, "..a");
    Line(TblHCode1, "H5", 30, "L002", 4, "..b");
    Line(TblHCode1, "H5", 35, "", 0, ".NEXT");
    Line(TblHCode1, "H5", 40, "L002", 1);
    Line(TblHCode1, "H5", 50, "L002", 2);
    Line(TblHCode1, "H5", 60, "", 0, ">HEAD");
    F3Line(ClassH, "H5", 10);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), 2); // the nested item first
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 20), 2);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 30), 4);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 10), 6);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 40), 0); // outside both runs so far

    F3Line(ClassH, "H5", 60);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 40), 1);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 60), 9); // every line since the item began
}

TEST_F(CalcItemTest, MakeCalcOrderEdges) {
    BeginCalc(p);
    // A kept item is not computed for a line.
    Item(TblHCode2, "H7", 9, "N");
    Line(TblHCode1, "H7", 10, "L002", 4);
    EXPECT_TRUE(MakeCalcOrder(p, "H7", "1", false, false, ""));
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H7"), 9);
    // Two items that use each other: both pairs reported.
    Item(TblHCode2, "H8", 0);
    Line(TblHCode1, "H8", 10, "H9", 1);
    Item(TblHCode2, "H9", 0);
    Line(TblHCode1, "H9", 10, "H8", 1);
    EXPECT_FALSE(MakeCalcOrder(p, "H8", "2", false, false, ""));
    EXPECT_NE(Errors().find("H8          <-->H9"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("H9          <-->H8"), std::string::npos) << Errors();
    // An unknown code: error 1.
    CalcErrorList.clear();
    EXPECT_FALSE(MakeCalcOrder(p, "H404", "2", false, false, ""));
    EXPECT_EQ(CalcErrorList.size(), 1u);
    // A work table that cannot be made stops the run with the message.
    CalcErrorList.clear();
    std::filesystem::remove_all(WorkDir());
    vyntest::WriteBytes(WorkDir(), "not a folder");
    EXPECT_FALSE(MakeCalcOrder(p, "H1", "2", false, false, ""));
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text, Cp(u8"계산관련 화일이 다른곳에서 사용중입니다."));
}

} // namespace
