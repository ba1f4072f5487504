// Detail-line calculators and the code cost build-up on a small project.

#include <gtest/gtest.h>

#include <optional>

#include "calc/calcbuildup.h"
#include "calc/calcequip.h"
#include "calc/calclines.h"
#include "calc/calcstate.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/tablehold.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "projectrows.h"
#include "support/testutil.h"

namespace {

using namespace vyn;

using vyntest::AddRow;
using vyntest::Cell;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

class BuildUpTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        Add(TblLCode,
            {T("F_CODE", "L001"), N("F_LA1", 100000), N("F_LA2", 7), T("F_QUNIT", Cp(u8"인"))});
        Add(TblLCode, {T("F_CODE", "L002"), N("F_LA1", 1)});
        Add(TblMCode, {T("F_CODE", "M001"), N("F_MA1", 50), T("F_QUNIT", "M3")});
        Add(TblGCode, {T("F_CODE", "G001"), N("F_LA1", 1), N("F_MA1", 2), N("F_EQ1", 3)});
        Add(TblECode2, {T("F_CODE", "E001"), N("F_LA", 100), N("F_MA", 50), N("F_EQ", 10)});
        Add(TblHCode2, {T("F_CODE", "H002"), N("F_QQTY", 100), N("F_LA", 1000), N("F_MA", 2000),
                        N("F_EQ", 3000)});
        Add(TblNCode2, {T("F_CODE", "A001"), N("F_LA", 7), N("F_MA", 8), N("F_EQ", 9)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), N("F_LA0", 1), N("F_MA0", 2),
                        N("F_EQ0", 3), N("F_LA", 4), N("F_MA", 5), N("F_EQ", 6)});
        RegisterFormulaFunctions(1);
        CalcErrorList.clear();
        GlobalVarList.clear();
    }
    void TearDown() override {
        CalcErrorList.clear();
        UserConfig = TUserConfig{};
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
    }
    double F(int table, const char* field) { return p.Table(table).Data().GetDouble(field); }
};

TEST_F(BuildUpTest, LineCalculators) {
    enum Calc { Labour, Material, Expense, Equip, Nested, Summary };
    struct Case {
        const char* what;
        Calc calc;
        int table; // detail table of the line
        std::vector<Cell> line;
        int classNo, priceDec, amountDec;
        double prices[3], amounts[3], sums[3]; // LA MA EQ
        int result;
    } cases[] = {
        // wage per day / 8 hours: 100000 / 8 = 12500; 16 hours
        {"labour",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L001"), T("F_TUNIT", "H"), N("F_QVAL", 1), N("F_TMOD", 8), N("F_QQTY", 16),
          N("F_QINC", 100)},
         0,
         0,
         0,
         {12500, 0, 0},
         {200000, 0, 0},
         {200000, 0, 0},
         0},
        {"labour, procurement",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L001"), T("F_TUNIT", "H"), N("F_QVAL", 1), N("F_TMOD", 8), N("F_QQTY", 16),
          N("F_QINC", 50)},
         1,
         0,
         0,
         {100000, 0, 0},
         {1600000, 0, 0},
         {1600000, 0, 0},
         0},
        {"labour posted as material",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L001"), T("F_TUNIT", "H"), N("F_QVAL", 1), N("F_TMOD", 8), N("F_QQTY", 16),
          N("F_QINC", 100), T("F_INT1", "M")},
         0,
         0,
         0,
         {0, 12500, 0},
         {0, 200000, 0},
         {0, 200000, 0},
         0},
        {"labour by the day, bill ratio 110",
         Labour,
         TblNCode1,
         {T("F_CODE", "A001"), T("F_CODE1", "L001"), T("F_TUNIT", "D"), N("F_QQTY", 2),
          N("F_QINC", 110)},
         0,
         0,
         0,
         {110000, 0, 0},
         {220000, 0, 0},
         {220000, 0, 0},
         0},
        {"labour, no hours a day",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L001"), T("F_TUNIT", "H"), N("F_QVAL", 1), N("F_QQTY", 16)},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         10},
        {"labour, unknown child",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L999"), T("F_TUNIT", "D")},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         1},
        {"labour, marked *",
         Labour,
         TblHCode1,
         {T("F_CODE1", "L001"), T("F_TUNIT", "D"), N("F_QQTY", 1), N("F_QINC", 100),
          T("F_SOS", "*")},
         0,
         0,
         0,
         {100000, 0, 0},
         {100000, 0, 0},
         {0, 0, 0},
         0},
        {"material, same unit",
         Material,
         TblHCode1,
         {T("F_CODE1", "M001"), T("F_QUNIT", " m3"), N("F_QQTY", 3), N("F_QINC", 100)},
         0,
         0,
         0,
         {0, 50, 0},
         {0, 150, 0},
         {0, 150, 0},
         0},
        {"material, unit conversion",
         Material,
         TblHCode1,
         {T("F_CODE1", "M001"), T("F_QUNIT", "KG"), N("F_QMOD", 1000), N("F_QVAL", 1),
          N("F_QQTY", 100), N("F_QINC", 100)},
         0,
         2,
         0,
         {0, 0.05, 0},
         {0, 5, 0},
         {0, 5, 0},
         0},
        {"material, conversion 0",
         Material,
         TblHCode1,
         {T("F_CODE1", "M001"), T("F_QUNIT", "KG"), N("F_QVAL", 1), N("F_QQTY", 100)},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         10},
        {"material supplied by the client",
         Material,
         TblHCode1,
         {T("F_CODE1", "M001"), T("F_QUNIT", "M3"), N("F_QQTY", 3), N("F_QINC", 100),
          T("F_TUNIT", "2")},
         0,
         0,
         0,
         {0, 50, 0},
         {0, 150, 0},
         {0, 0, 0},
         0},
        {"lump sum on a bill line",
         Expense,
         TblNCode1,
         {T("F_CODE", "A001"), T("F_CODE1", "G"), N("F_TMOD", 10), N("F_TQTY", 20), N("F_QVAL", 30),
          N("F_QQTY", 2), N("F_QINC", 100)},
         0,
         0,
         0,
         {10, 20, 30},
         {20, 40, 60},
         {20, 40, 60},
         0},
        {"expense code, ratio 110",
         Expense,
         TblHCode1,
         {T("F_CODE1", "G001"), N("F_QQTY", 10), N("F_QINC", 110)},
         0,
         0,
         0,
         {1, 2, 3},
         {11, 22, 33},
         {11, 22, 33},
         0},
        // a quarter hour per unit; fuel 2 x 50 whatever the quantity
        {"equipment, units per hour",
         Equip,
         TblNCode1,
         {T("F_CODE", "A001"), T("F_CODE1", "E001"), T("F_TUNIT", "H"), N("F_QQTY", -4),
          N("F_QMOD", -2), N("F_QINC", 100)},
         0,
         0,
         0,
         {100, 50, 10},
         {25, 100, 2},
         {25, 100, 2},
         0},
        // operating hours 0.7 x 2 = 1.4, raised by one step (option 2) to 2
        {"equipment, operating hours",
         Equip,
         TblHCode1,
         {T("F_CODE1", "E001"), T("F_TUNIT", "H"), N("F_QQTY", 2), N("F_QMOD", 0.7),
          N("F_QINC", 100)},
         0,
         0,
         0,
         {100, 50, 10},
         {200, 100, 20},
         {200, 100, 20},
         0},
        // an exact 2 hours is still raised by one step (option 2): 3
        {"equipment, exact operating hours",
         Equip,
         TblHCode1,
         {T("F_CODE1", "E001"), T("F_TUNIT", "H"), N("F_QQTY", 2), N("F_QMOD", 1),
          N("F_QINC", 100)},
         0,
         0,
         0,
         {100, 50, 10},
         {200, 150, 20},
         {200, 150, 20},
         0},
        {"equipment, no time unit",
         Equip,
         TblHCode1,
         {T("F_CODE1", "E001"), T("F_TUNIT", "D"), N("F_QQTY", 2), N("F_QINC", 100)},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         10},
        // the child's prices are for 100 units: one hundredth of them
        {"nested item",
         Nested,
         TblHCode1,
         {T("F_CODE1", "H002"), N("F_QMOD", 1), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 100),
          N("F_TQTY", 100), N("F_QVAL", 100)},
         0,
         2,
         0,
         {10, 20, 30},
         {10, 20, 30},
         {10, 20, 30},
         0},
        {"nested item posted as labour",
         Nested,
         TblHCode1,
         {T("F_CODE1", "H002"), N("F_QMOD", 1), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 100),
          N("F_TQTY", 100), N("F_QVAL", 100), T("F_INT1", "L")},
         0,
         2,
         0,
         {60, 0, 0},
         {60, 0, 0},
         {60, 0, 0},
         0},
        {"nested item, unknown child",
         Nested,
         TblHCode1,
         {T("F_CODE1", "H999")},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         1},
        {"summary link to a bill line",
         Summary,
         TblJCode1,
         {T("F_CODE", "A"), T("F_CODE1", "A001.10")},
         0,
         0,
         0,
         {1, 2, 3},
         {4, 5, 6},
         {4, 5, 6},
         0},
        {"summary link to a bill item",
         Summary,
         TblJCode1,
         {T("F_CODE", "A"), T("F_CODE1", "A001")},
         0,
         0,
         0,
         {7, 8, 9},
         {7, 8, 9},
         {7, 8, 9},
         0},
        {"summary link, unknown",
         Summary,
         TblJCode1,
         {T("F_CODE", "A"), T("F_CODE1", "A009")},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         1},
    };
    UserConfig.OPDecimal = 0;
    UserConfig.OPDecimalOption = OpDecimalRoundUp;
    int seq = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Cell> cells = c.line;
        if (c.table == TblHCode1) cells.push_back(T("F_CODE", "H001"));
        cells.push_back(N("F_SEQ", seq++));
        Add(c.table, cells);
        p.ClassNo = c.classNo;
        CurPriceDec = c.priceDec;
        CurAmountDec = c.amountDec;
        PartSums = {};
        const int cls = c.table == TblHCode1 ? ClassH : c.table == TblNCode1 ? ClassN : ClassJ;
        int r = -1;
        switch (c.calc) {
        case Labour:
            r = CalcLabourLine(p, cls, "T");
            break;
        case Material:
            r = CalcMaterialLine(p, cls, "T");
            break;
        case Expense:
            r = CalcExpenseLine(p, cls, "T");
            break;
        case Equip:
            r = CalcEquipItemLine(p, cls);
            break;
        case Nested:
            r = CalcNestedItemLine(p, cls);
            break;
        case Summary:
            r = CalcSummaryLink(p);
            break;
        }
        EXPECT_EQ(r, c.result);
        const char* names[6] = {"F_LA0", "F_MA0", "F_EQ0", "F_LA", "F_MA", "F_EQ"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(F(c.table, names[i]), c.prices[i]) << names[i];
            EXPECT_DOUBLE_EQ(F(c.table, names[i + 3]), c.amounts[i]) << names[i + 3];
        }
        EXPECT_DOUBLE_EQ(PartSums.LA, c.sums[0]);
        EXPECT_DOUBLE_EQ(PartSums.MA, c.sums[1]);
        EXPECT_DOUBLE_EQ(PartSums.EQ, c.sums[2]);
    }
}

// A resource row's price is what the row holds when the line reads it:
// read again at every line while its table is not held, and a column not
// read before is read on a held table too.
TEST_F(BuildUpTest, ResourcePricesAsTheRowHoldsThem) {
    Add(TblMCode, {T("F_CODE", "M002"), N("F_MA1", 10), N("F_MA2", 20), T("F_QUNIT", "EA")});
    TVynTable& m = p.Table(TblMCode);
    const uint32_t row = m.RecNo();
    struct Step {
        const char* what;
        double ma1;
        int column;
        bool held;
        double price;
    } steps[] = {
        {"unheld", 10, 1, false, 10},
        {"unheld, the row rewritten", 11, 1, false, 11},
        {"held", 11, 1, true, 11},
        {"held, another column", 11, 2, true, 20},
    };
    ForgetResourceRows();
    int seq = 10;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(m.Go(row));
        ASSERT_EQ(m.Data().PutDouble("F_MA1", s.ma1), xbase::Status::Ok);
        ASSERT_EQ(m.Data().Commit(), xbase::Status::Ok);
        p.AcostMa = s.column;
        Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", seq++), T("F_CODE1", "M002"),
                        T("F_QUNIT", "EA"), N("F_QQTY", 1), N("F_QINC", 100)});
        std::optional<TableHold> hold;
        if (s.held) hold.emplace(p);
        EXPECT_EQ(CalcMaterialLine(p, ClassH, "T"), 0);
        EXPECT_DOUBLE_EQ(F(TblHCode1, "F_MA0"), s.price);
    }
}

TEST_F(BuildUpTest, GroupLettersAndDotLevels) {
    struct Case {
        const char* code;
        char letter;
    } cases[] = {
        {"E1/B", 'B'}, {"E12345678Y9Y", 'Y'}, {"E123", '1'}, {"E1/Q", '1'}, {"E1234567890W", '1'}};
    for (const Case& c : cases)
        EXPECT_EQ(EquipmentGroupLetter(c.code), c.letter) << c.code;
    EXPECT_EQ(GetDotLevel("  ..a"), 2);
    EXPECT_EQ(GetDotLevel(""), 0);
    EXPECT_EQ(GetDotLevel("a."), 0);
}

class BuildUpItemTest : public BuildUpTest {
protected:
    void Item(const std::string& code, const std::string& memo = "", const char* autoMark = "Y") {
        Add(TblHCode2, {T("F_CODE", code), T("F_AUTO", autoMark), N("F_MA", 9)});
        if (!memo.empty()) {
            xbase::Table& d = p.Table(TblHCode2).Data();
            ASSERT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
    }
    // A line of labour L002 (1 a day) with the amount qty, or no child.
    void Line(const std::string& code, int seq, const std::string& des, double qty,
              const char* child = "L002") {
        Add(TblHCode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_DES", des), T("F_CODE1", child),
                        T("F_TUNIT", "D"), N("F_QQTY", qty), N("F_QINC", 100)});
    }
    double LineField(const std::string& code, int seq, const char* field) {
        TVynTable& t = p.Table(TblHCode1);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), 12) + PadLeft(Variant(int64_t(seq)), 5),
                                    false));
        return t.Data().GetDouble(field);
    }
    // A line's field as stored.
    std::string Raw(int table, const std::string& code, int seq, const char* field) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), 12) + PadLeft(Variant(int64_t(seq)), 5),
                                    false));
        return std::string(t.Data().Raw(field));
    }
    bool Build(const std::string& code, double out[3], const std::string& pass = "") {
        return CalcCodeCost(code, p, ClassH, out[0], out[1], out[2], CalcModeAll, pass);
    }
    std::string Errors() {
        std::string s;
        for (const TVynError& e : CalcErrorList)
            s += e.Text + "\n";
        return s;
    }
};

TEST_F(BuildUpItemTest, HeadingSums) {
    Item("H010");
    Line("H010", 10, "", 10);
    Line("H010", 20, "", 20);
    Line("H010", 30, ">", 0, "");
    Line("H010", 40, "", 5);
    Line("H010", 50, ">", 0, "");
    Line("H010", 60, ">>", 0, "");
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(Build("H010", out));
    EXPECT_DOUBLE_EQ(LineField("H010", 30, "F_LA"), 30);
    EXPECT_DOUBLE_EQ(LineField("H010", 50, "F_LA"), 5);
    EXPECT_DOUBLE_EQ(LineField("H010", 60, "F_LA"), 35);
    EXPECT_DOUBLE_EQ(out[0], 35);
    EXPECT_EQ(Errors(), "");
}

TEST_F(BuildUpItemTest, SummaryLevels) {
    Item("H011");
    Line("H011", 10, ".", 0, "");
    Line("H011", 20, "..a", 10);
    Line("H011", 30, "..b", 20);
    Line("H011", 40, "...c", 5);
    Line("H011", 50, ".", 0, "");
    Line("H011", 60, "...........", 1); // level 11
    Line("H011", 70, ">x", 1);          // a heading with a child
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(Build("H011", out));
    EXPECT_DOUBLE_EQ(LineField("H011", 10, "F_LA"), 35);
    EXPECT_DOUBLE_EQ(LineField("H011", 30, "F_LA"), 25);
    EXPECT_DOUBLE_EQ(LineField("H011", 70, "F_LA"), 1); // not overwritten by a heading sum
    EXPECT_DOUBLE_EQ(out[0], 37);
    EXPECT_EQ(Errors(), "(H011         30   ) " + Cp(u8"금액집계항목(\".\")에 하위코드가 존재함.") +
                            "\n" + "(H011         60   ) " +
                            Cp(u8"금액집계항목(10개까지) 범위초과.") + "\n" +
                            "(H011         70   ) " +
                            Cp(u8"금액집계항목(\">\")에 하위코드가 존재함.") + "\n");
}

TEST_F(BuildUpItemTest, MemoOnlyItems) {
    Item("H012", "MA = 3.7");
    Item("H013", "MA = 3.7", "N");
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(Build("H012", out));
    EXPECT_DOUBLE_EQ(out[1], 3); // rounded to the list decimals (0)
    ASSERT_TRUE(Build("H013", out));
    EXPECT_DOUBLE_EQ(out[1], 9); // entered by hand: the item keeps its amount
    // With a line the totals come from the lines.
    Line("H012", 10, "", 4);
    ASSERT_TRUE(Build("H012", out));
    EXPECT_DOUBLE_EQ(out[0], 4);
    EXPECT_DOUBLE_EQ(out[1], 0);
    EXPECT_FALSE(Build("H099", out));
}

TEST_F(BuildUpItemTest, PremiumPassTouchesOnlyLumpSumLines) {
    Item("H014");
    Add(TblHCode1, {T("F_CODE", "H014"), N("F_SEQ", 10), T("F_CODE1", "G"), N("F_LA0", 100),
                    N("F_MA0", 200), N("F_EQ0", 300), N("F_LA", 5)});
    Line("H014", 20, "", 7);
    PremiumFactors = {1.5, 0.25, 0.01};
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(Build("H014", out, "99"));
    EXPECT_DOUBLE_EQ(out[0], -1); // out values untouched
    EXPECT_DOUBLE_EQ(LineField("H014", 10, "F_TMOD"), 150);
    EXPECT_DOUBLE_EQ(LineField("H014", 10, "F_TQTY"), 50);
    EXPECT_DOUBLE_EQ(LineField("H014", 10, "F_QVAL"), 3);
    EXPECT_DOUBLE_EQ(LineField("H014", 10, "F_LA"), 5);
    EXPECT_DOUBLE_EQ(LineField("H014", 20, "F_LA"), 0);
}

} // namespace

namespace {

// An equipment-cost analysis for night work in a tunnel (group letter B),
// priced from the equipment-cost basis the test writes.
class EquipmentTest : public BuildUpTest {
protected:
    void SetUp() override {
        BuildUpTest::SetUp();
        TVynTable jung;
        ASSERT_TRUE(jung.OpenTable(dir.str(), "JUNG.DBF", "CDX"));
        ASSERT_TRUE(jung.GoTop());
        ASSERT_EQ(jung.Data().PutDouble("F_US2WON", 1000), xbase::Status::Ok);
        ASSERT_EQ(jung.Data().PutDouble("F_US2WON1", 1100), xbase::Status::Ok);
        ASSERT_EQ(jung.Data().Commit(), xbase::Status::Ok);
        jung.Close();
        LoadJungDecimals(p);
        Add(TblJlme, {T("F_CODE", "G001"), N("F_EQ1", 120000), T("F_QUNIT", "$/EA")});
        Add(TblJlme, {T("F_CODE", "G002"), N("F_EQ1", 100000), T("F_QUNIT", "$")});
        Add(TblJlme, {T("F_CODE", "G003"), N("F_EQ1", 50000), T("F_QUNIT", "EA")});
        Add(TblJlme, {T("F_CODE", "L001"), N("F_LA1", 80000), T("F_QUNIT", Cp(u8"인"))});
        Add(TblJlme, {T("F_CODE", "M001"), N("F_MA1", 1000.55), T("F_QUNIT", "L")});
    }
    void Line(const std::string& code, int seq, const char* child, double qty,
              const std::string& memo = "") {
        Add(TblECode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), N("F_QQTY", qty),
                        N("F_QINC", 100), T("F_QUNIT", "L")});
        if (!memo.empty()) {
            ASSERT_EQ(p.Table(TblECode1).Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
            ASSERT_EQ(p.Table(TblECode1).Data().Commit(), xbase::Status::Ok);
        }
    }
    double LineField(const std::string& code, int seq, const char* field) {
        TVynTable& t = p.Table(TblECode1);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), 12) + PadLeft(Variant(int64_t(seq)), 5),
                                    false));
        return t.Data().GetDouble(field);
    }
};

TEST_F(EquipmentTest, NightTunnelAnalysisEndToEnd) {
    const std::string code = "E0320045/B";
    Add(TblECode2, {T("F_CODE", code)});
    Line(code, 10, "G001", 0, "SANG = 1000, JUNG = 900, KWAN = 100"); // 0.2 an hour
    Line(code, 20, "L001", 1);
    Line(code, 30, "M001", 10);
    Line(code, 40, "F/G", 0);
    Line(code, 50, "F/L", 0);
    Line(code, 60, "F/M", 0);
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(CalcCodeCost(code, p, ClassE, out[0], out[1], out[2], CalcModeAll, ""));
    std::string errors;
    for (const TVynError& e : CalcErrorList)
        errors += e.Text + "\n";
    EXPECT_EQ(errors, "");
    // Machine: $120,000 x QUS2WON1 1100 x 0.001 = 132000 an hour-unit, x 0.2.
    EXPECT_DOUBLE_EQ(LineField(code, 10, "F_QQTY"), 0.2);
    EXPECT_DOUBLE_EQ(LineField(code, 10, "F_EQ0"), 132000);
    EXPECT_DOUBLE_EQ(LineField(code, 10, "F_EQ"), 26400);
    // Operator: 80000 x QH2 (25/20 x 16/12 x 1/8) cut to 0 decimals.
    EXPECT_DOUBLE_EQ(LineField(code, 20, "F_LA0"), 16666);
    EXPECT_DOUBLE_EQ(LineField(code, 20, "F_LA"), 16666);
    // Fuel: same unit, 10 x 1000.55 cut to 2 decimals.
    EXPECT_DOUBLE_EQ(LineField(code, 30, "F_MA"), 10005.5);
    // Night surcharges: QEinc2 1.25, QLincB 1.6, QMinc2 1.11 of the parts above.
    EXPECT_DOUBLE_EQ(LineField(code, 40, "F_QQTY"), 25);
    EXPECT_DOUBLE_EQ(LineField(code, 40, "F_EQ"), 6600);
    EXPECT_NEAR(LineField(code, 50, "F_QQTY"), 60, 1e-6);
    EXPECT_DOUBLE_EQ(LineField(code, 50, "F_LA"), 9999);
    EXPECT_NEAR(LineField(code, 60, "F_QQTY"), 11, 1e-6);
    EXPECT_DOUBLE_EQ(LineField(code, 60, "F_MA"), 1100.6);
    EXPECT_DOUBLE_EQ(out[0], 26665);
    EXPECT_DOUBLE_EQ(out[1], 11106.1);
    EXPECT_DOUBLE_EQ(out[2], 33000);

    // The report's split of the machine line: the management share alone.
    LineField(code, 10, "F_QQTY");
    double qt = 0, qr = 0, at = 0, ar = 0, kam = 0;
    ASSERT_TRUE(EquipmentCostFormulas(p, qt, qr, at, ar, kam));
    EXPECT_NEAR(qt, 0.19, 1e-12);
    EXPECT_NEAR(qr, 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(at, 25080);
    EXPECT_DOUBLE_EQ(ar, 1320);
    EXPECT_DOUBLE_EQ(kam, 1);
    LineField(code, 20, "F_QQTY");
    EXPECT_FALSE(EquipmentCostFormulas(p, qt, qr, at, ar, kam));
}

TEST_F(EquipmentTest, MachinePricesByCurrency) {
    const std::string code = "E0001"; // group 1: day work, no surcharge
    Add(TblECode2, {T("F_CODE", code)});
    Line(code, 10, "G002", 2);
    Line(code, 20, "G003", 2);
    Line(code, 30, "F/G", 7);
    Line(code, 40, "M001", 1);
    ASSERT_EQ(p.Table(TblECode1).Data().PutString("F_QUNIT", "KG"),
              xbase::Status::Ok); // another unit, no conversion given
    ASSERT_EQ(p.Table(TblECode1).Data().Commit(), xbase::Status::Ok);
    Line(code, 50, "H002", 1);
    Add(TblHCode2, {T("F_CODE", "H003"), T("F_CALC", "N")});
    Line(code, 60, "H003", 1);
    double out[3];
    ASSERT_TRUE(CalcCodeCost(code, p, ClassE, out[0], out[1], out[2], CalcModeAll, ""));
    EXPECT_DOUBLE_EQ(LineField(code, 10, "F_EQ0"), 100000); // at 100,000: QUS2WON 1000 x 0.001
    EXPECT_DOUBLE_EQ(LineField(code, 20, "F_EQ0"), 50000);  // no currency: as it stands
    EXPECT_DOUBLE_EQ(LineField(code, 30, "F_QQTY"), 0);
    EXPECT_DOUBLE_EQ(LineField(code, 30, "F_EQ"), 0);
    EXPECT_DOUBLE_EQ(LineField(code, 50, "F_LA"), 1000);
    std::string errors;
    for (const TVynError& e : CalcErrorList)
        errors += e.Text + "\n";
    EXPECT_EQ(errors,
              "(E0001        40   ) M001        " + Cp(u8"의 단위변환 또는 화폐단위변환=0.0") +
                  "\n(E0001        60   ) H003        " + Cp(u8"이 계산 미완료(FATAL)") + "\n");
}

} // namespace

namespace {

TEST_F(BuildUpItemTest, GroupModesStopAtTheirGroup) {
    Item("H020");
    Line("H020", 10, "", 10);
    Line("H020", 20, "", 20);
    Line("H020", 30, ">", 0, "");
    Line("H020", 40, "", 5);
    Line("H020", 50, ">", 0, "");
    double out[3] = {-1, -1, -1};
    LineField("H020", 50, "F_LA"); // the ">" group that ends here: line 40 alone
    EXPECT_FALSE(CalcCodeCost("H020", p, ClassH, out[0], out[1], out[2], CalcModeHeadingGroup, ""));
    EXPECT_DOUBLE_EQ(LineField("H020", 50, "F_LA"), 5);
    EXPECT_DOUBLE_EQ(LineField("H020", 30, "F_LA"), 0);
    EXPECT_DOUBLE_EQ(out[0], -1);

    Item("H021");
    Line("H021", 10, ".", 0, "");
    Line("H021", 20, "..", 10);
    Line("H021", 30, "..", 20);
    Line("H021", 40, ".", 0, "");
    Line("H021", 50, "..", 7);
    LineField("H021", 10, "F_LA"); // the summary group that starts here
    EXPECT_FALSE(CalcCodeCost("H021", p, ClassH, out[0], out[1], out[2], CalcModeDotGroup, ""));
    EXPECT_DOUBLE_EQ(LineField("H021", 10, "F_LA"), 30);
    EXPECT_DOUBLE_EQ(LineField("H021", 50, "F_LA"), 0); // past the group
}

// The same build-ups on held tables (the line numbers then kept in memory
// while a line is calculated) write what they write unheld, to the bit: a
// heading, summary levels, a nested item, a lump sum, a child in small
// letters, and a bill line whose memo sets its price.
TEST_F(BuildUpItemTest, HeldBuildUpsWriteWhatUnheldOnesWrite) {
    auto make = [&](const std::string& h, const std::string& a) {
        Item(h);
        Line(h, 10, "", 10);
        Line(h, 20, ".", 0, "");
        Line(h, 30, "..a", 2.5);
        Line(h, 40, "..b", 3, "G001");
        Line(h, 50, ">", 0, "");
        Add(TblHCode1, {T("F_CODE", h), N("F_SEQ", 60), T("F_CODE1", "H038"), N("F_QQTY", 0.7),
                        N("F_QMOD", 1), N("F_QINC", 100)});
        Line(h, 70, "", 7, "l002");
        Add(TblHCode1, {T("F_CODE", h), N("F_SEQ", 80), T("F_CODE1", "M001"), T("F_QUNIT", "M3"),
                        N("F_QQTY", 1.25), N("F_QINC", 100)});
        // Lines whose calculators stop early (no such labour; hours without
        // hours a day): stale amounts cleared all the same.
        Add(TblHCode1, {T("F_CODE", h), N("F_SEQ", 90), T("F_CODE1", "L999"), N("F_QQTY", 2),
                        N("F_LA0", 0), N("F_LA", 77), N("F_EQ0", 5), N("F_QINC", 100)});
        Add(TblHCode1, {T("F_CODE", h), N("F_SEQ", 100), T("F_CODE1", "L001"), T("F_TUNIT", "H"),
                        N("F_QQTY", 2), N("F_MA", 66), N("F_QINC", 100)});
        Add(TblNCode2, {T("F_CODE", a), T("F_AUTO", "Y"), T("F_TF", "A")});
        for (int seq : {10, 20})
            Add(TblNCode1,
                {T("F_CODE", a), N("F_SEQ", seq), T("F_CODE1", "L002"), T("F_TUNIT", "D"),
                 N("F_QQTY", 3), N("F_QINC", 100), N("F_LA", 99), N("F_MA", 98)});
        xbase::Table& d = p.Table(TblNCode1).Data();
        ASSERT_EQ(d.WriteMemo("F_MEMO", "LA_ = 123"), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    };
    Item("H038");
    Line("H038", 10, "", 3.3);
    double nested[3] = {};
    ASSERT_TRUE(Build("H038", nested));
    make("H030", "A030");
    make("H031", "A031");
    double unheld[2][3] = {}, held[2][3] = {};
    ASSERT_TRUE(Build("H030", unheld[0]));
    ASSERT_TRUE(
        CalcCodeCost("A030", p, ClassN, unheld[1][0], unheld[1][1], unheld[1][2], CalcModeAll, ""));
    {
        TableHold hold(p);
        ASSERT_TRUE(hold.Ok());
        ASSERT_TRUE(Build("H031", held[0]));
        ASSERT_TRUE(
            CalcCodeCost("A031", p, ClassN, held[1][0], held[1][1], held[1][2], CalcModeAll, ""));
    }
    const char* names[] = {"F_LA0", "F_MA0", "F_EQ0", "F_LA", "F_MA", "F_EQ", "F_CODE1"};
    for (int seq = 10; seq <= 100; seq += 10) {
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << seq << " " << name);
            EXPECT_EQ(Raw(TblHCode1, "H031", seq, name), Raw(TblHCode1, "H030", seq, name));
            if (seq <= 20)
                EXPECT_EQ(Raw(TblNCode1, "A031", seq, name), Raw(TblNCode1, "A030", seq, name));
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(held[0][i], unheld[0][i]);
        EXPECT_EQ(held[1][i], unheld[1][i]);
    }
    // The lines that stopped early are cleared; the memo's price holds.
    for (const char* name : {"F_LA", "F_EQ0"})
        EXPECT_EQ(std::stod(Raw(TblHCode1, "H031", 90, name)), 0) << name;
    EXPECT_EQ(std::stod(Raw(TblHCode1, "H031", 100, "F_MA")), 0);
    EXPECT_DOUBLE_EQ(std::stod(Raw(TblNCode1, "A031", 20, "F_LA0")), 123);
    EXPECT_DOUBLE_EQ(std::stod(Raw(TblNCode1, "A031", 20, "F_LA")), 369);
    EXPECT_NE(Errors(), ""); // the two early stops, in both runs
}

TEST_F(BuildUpItemTest, TakeoffQuantitiesOfBillLines) {
    Add(TblQCode, {T("F_CODE", "Q001"), N("F_QTY", 7)});
    Add(TblNCode2, {T("F_CODE", "A005"), T("F_AUTO", "Y")});
    Add(TblNCode1, {T("F_CODE", "A005"), N("F_SEQ", 10), T("F_CODE1", "L002"), T("F_TUNIT", "D"),
                    T("F_QCODE", "Q001"), N("F_QQTY", 1), N("F_QINC", 100)});
    Add(TblNCode1, {T("F_CODE", "A005"), N("F_SEQ", 20), T("F_CODE1", "L002"), T("F_TUNIT", "D"),
                    T("F_QCODE", "Q009"), N("F_QQTY", 2), N("F_QINC", 100)});
    QtyAutoUpdate = true;
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(CalcCodeCost("A005", p, ClassN, out[0], out[1], out[2], CalcModeAll, ""));
    QtyAutoUpdate = false;
    EXPECT_DOUBLE_EQ(out[0], 9); // 7 from the take-off, 2 kept
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_EQ(CalcErrorList[0].Text, "A005         20" + Cp(u8"에 수량산출[Q009]를 찾을 수 없음"));
    EXPECT_EQ(CalcErrorList[0].Class, ClassQ);
    EXPECT_EQ(CalcErrorList[0].Code, "A005           20");
}

} // namespace
