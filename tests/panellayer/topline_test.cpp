/*
 * Checks both directions of an edit made through a group of controls. DecideTopEdit takes a
 * record, its child code and the column, and answers which group to show, which control gets the
 * focus and which values and labels it starts with. The TopValue functions go the other way and
 * turn the chosen index or typed texts into the string handed back. Both sides must agree on their
 * combo indexes, so a change to one list order has to be made in both. The cases work on plain
 * values, with no table or message involved.
 */
#include "panellayer/topline.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Builds a case for a detail row, marked "FILE1"; the list cases below are filled by hand with
// "FILE2". The composite flag matters for H codes: without it H0001 gets the equipment group, with
// it the per-unit group.
TopEditCase Detail(const char* child, TopColumn col, TopEditRecord r = {}, bool composite = false) {
    TopEditCase c;
    c.sourceMark = "FILE1";
    c.childCode = child;
    c.column = col;
    c.record = r;
    c.childComposite = composite;
    return c;
}

TEST(TopLine, DecisionTable) {
    // The four texts default to empty, so a row that omits them still checks that the decision
    // leaves them empty.
    struct Case {
        const char* what;
        TopEditCase in;
        int row;
        TopGroup group;
        const char* focus;
        int combo;
        bool conv;
        std::string first = {}, firstLabel = {}, second = {}, secondLabel = {};
    };
    // The units differ only in case and must count as equal, so no conversion is offered.
    TopEditRecord sameUnit;
    sameUnit.qunit = "m3";
    sameUnit.form = "M3";
    // Reads as 1 TON = 1000 KG: qmod goes with qunit into the first value, qval with form into the
    // second.
    TopEditRecord conv;
    conv.qunit = "TON";
    conv.form = "KG";
    conv.qmod = 1;
    conv.qval = 1000;
    TopEditRecord hour;
    hour.tunit = "H";
    hour.tmod = 8;
    hour.qval = 1;
    // Has no amounts. Labour by day shows no conversion, while equipment with the same record
    // shows one, with "0" for both values.
    TopEditRecord day;
    day.tunit = "D";
    TopEditRecord month;
    month.tunit = "M";
    month.tmod = 25;
    month.qval = 1;
    // The trailing blank in the unit must not reach the label, which is expected as "M3]당".
    TopEditRecord il;
    il.qunit = "M3 ";
    il.qmod = 0.5;
    TopEditRecord s;
    s.sos = "S";
    // Same record as the plain unit conversion; the class-1 flag alone turns the answer into no
    // group.
    TopEditCase c1 = Detail("M0001", TopColumn::UnitConv, conv);
    c1.class1Project = true;
    TopEditCase listMark;
    listMark.sourceMark = "FILE2";
    listMark.column = TopColumn::Mark;
    listMark.record.autoMark = "N";
    // Copied from listMark, so it still carries autoMark "N", which must not matter for this
    // column. The kind "J" is none of T, F and A that TopValueKind returns, hence combo index -1.
    TopEditCase listKind = listMark;
    listKind.column = TopColumn::SubCode;
    listKind.panelClass = 1;
    listKind.record.tf = "J";
    // Differs from listKind only in panelClass, which is enough to leave the sub code without a
    // group.
    TopEditCase billKind = listKind;
    billKind.panelClass = 0;

    // Every table row from 1 to 10 is reached at least once, and 0 stands for no group.
    const Case cases[] = {
        {"equal units", Detail("M0001", TopColumn::UnitConv, sameUnit), 1, TopGroup::Ma, "", -1,
         false},
        {"unit conversion", Detail("m0001", TopColumn::UnitConv, conv), 1, TopGroup::Ma,
         "C_NEd_Ma1", -1, true, "1", "TON", "1000", "KG"},
        {"labour by day", Detail("L0001", TopColumn::UnitConv, day), 2, TopGroup::La, "C_Cmb_La", 1,
         false},
        {"labour by hour", Detail("L0001", TopColumn::UnitConv, hour), 2, TopGroup::La, "C_Cmb_La",
         0, true, "8", "Hour", "1", "Day"},
        {"equipment code", Detail("E0001", TopColumn::UnitConv, day), 3, TopGroup::Eq, "C_Cmb_Eq",
         1, true, "0", "Day", "0", "Hour"},
        {"analysis priced by month", Detail("H0001", TopColumn::UnitConv, month), 3, TopGroup::Eq,
         "C_Cmb_Eq", 2, true, "25", "Month", "1", "Hour"},
        {"analysis per unit", Detail("H0001", TopColumn::UnitConv, il, true), 4, TopGroup::Il,
         "C_Ned_il", -1, false, "0.5", "M3]당"},
        {"class-1 unit conversion", c1, 0, TopGroup::None, "", -1, false},
        {"supply kind",
         Detail("M0001", TopColumn::Etc,
                [] {
                    // The stored text counts from 1 and the combo from 0, so "2" selects index 1.
                    TopEditRecord r;
                    r.tunit = "2";
                    return r;
                }()),
         5, TopGroup::GitaMa, "C_Cmb_GitaMa", 1, false},
        {"operating rate", Detail("E0001", TopColumn::Etc, il), 6, TopGroup::GitaEq, "C_Ned_GitaOp",
         -1, false, "0.5"},
        {"surcharge rates", Detail("H0001", TopColumn::Etc, hour, true), 7, TopGroup::Gitail,
         "C_Ned_MaRate", -1, false, "0", "", "8"},
        {"detail mark S", Detail("M0001", TopColumn::Mark, s), 8, TopGroup::GitaSos, "C_Cmb_Sos", 2,
         false},
        {"list mark N", listMark, 9, TopGroup::GitaAuto, "C_Cmb_Auto", 1, false},
        {"analysis kind J", listKind, 10, TopGroup::GitaTf, "C_Cmb_TF", -1, false},
        {"bill list sub code", billKind, 0, TopGroup::None, "", -1, false},
        {"name column", Detail("M0001", TopColumn::Other), 0, TopGroup::None, "", -1, false},
    };
    for (const Case& c : cases) {
        TopEditDecision d = DecideTopEdit(c.in);
        EXPECT_EQ(d.tableRow, c.row) << c.what;
        EXPECT_EQ(d.group, c.group) << c.what;
        EXPECT_EQ(d.focus, c.focus) << c.what;
        EXPECT_EQ(d.comboIndex, c.combo) << c.what;
        EXPECT_EQ(d.convShown, c.conv) << c.what;
        EXPECT_EQ(d.first, c.first) << c.what;
        EXPECT_EQ(d.firstLabel, c.firstLabel) << c.what;
        EXPECT_EQ(d.second, c.second) << c.what;
        EXPECT_EQ(d.secondLabel, c.secondLabel) << c.what;
    }
    // Caption, mode word and third value have no column in the table above, so they are checked
    // here. For the surcharge rates the third value is qval, 1.
    EXPECT_EQ(DecideTopEdit(Detail("M1", TopColumn::UnitConv, sameUnit)).caption, "단위변환없음");
    EXPECT_EQ(DecideTopEdit(Detail("M1", TopColumn::UnitConv, conv)).modeWord, "자재단위");
    EXPECT_EQ(DecideTopEdit(Detail("H1", TopColumn::Etc, hour, true)).third, "1");
}

TEST(TopLine, ValuesHandedBack) {
    EXPECT_EQ(TopValueMa("1", "1000"), "1$1000$");
    // With index 1 the last argument decides: true replaces the typed 8 and 3 by 1 and 1, false
    // keeps them. For hour and month the typed values stay even when it is true.
    EXPECT_EQ(TopValueTime(1, "8", "3", true), "D$1$1$");
    EXPECT_EQ(TopValueTime(1, "8", "3", false), "D$8$3$");
    EXPECT_EQ(TopValueTime(0, "8", "1", false), "H$8$1$");
    EXPECT_EQ(TopValueTime(0, "8", "1", true), "H$8$1$");
    EXPECT_EQ(TopValueTime(2, "25", "1", true), "M$25$1$");
    EXPECT_EQ(TopValueRates("10", "20", "30"), "10$20$30$");
    // The index goes back plus one, the reverse of the supply kind case above.
    EXPECT_EQ(TopValueSupply(2), "3");
    EXPECT_EQ(TopValueKind(0), "T");
    EXPECT_EQ(TopValueKind(1), "F");
    EXPECT_EQ(TopValueKind(2), "A");
    EXPECT_EQ(TopValueAuto(1), "N");
    EXPECT_EQ(TopValueAuto(0), "Y");
    EXPECT_EQ(TopValueSos(0), "");
    EXPECT_EQ(TopValueSos(1), "*");
    EXPECT_EQ(TopValueSos(2), "S");
}

} // namespace
} // namespace vyn
