// The row texts of the bill panel: numbering labels, unit relations, ratios,
// status lines and the material unit repair, each as a table of cases.

#include <gtest/gtest.h>

#include "boq/rowtexts.h"

using namespace vyn;

namespace {

// A detail line in short form for the case tables. Only the child code is required, and the
// constructor is not explicit, so a braced list such as {"H001", "", "X1", "M3"} inside a case
// becomes a line. The defaults stand for a plain line: a factor of 1, three ratios of 100 and no
// surcharge, which is why many expected texts read "[1 M3]당" and "100%/100%/100%".
struct L {
    std::string child, tunit, form, qunit, posting;
    double qmod, qval, tmod, tqty, qinc;
    L(std::string c, std::string tu = "", std::string fo = "", std::string qu = "",
      std::string po = "", double qm = 1, double qv = 100, double tm = 100, double tq = 100,
      double qi = 0)
        : child(c), tunit(tu), form(fo), qunit(qu), posting(po), qmod(qm), qval(qv), tmod(tm),
          tqty(tq), qinc(qi) {}
    // The short names land in fields that are named otherwise: child goes to F_CODE1 and posting
    // to F_INT1. Fields not set here keep the defaults of TFile1.
    TFile1 Line() const {
        TFile1 f;
        f.F_CODE1 = child;
        f.F_TUNIT = tunit;
        f.F_FORM = form;
        f.F_QUNIT = qunit;
        f.F_INT1 = posting;
        f.F_QMOD = qmod;
        f.F_QVAL = qval;
        f.F_TMOD = tmod;
        f.F_TQTY = tqty;
        f.F_QINC = qinc;
        return f;
    }
};

} // namespace

TEST(RowTexts, NumberLabels) {
    // Class 0 gives no label. In class 1 the letter picks the number: "F" takes nos, so 9 and 7
    // give "산근 7"; a blank takes no; "A" joins both, and the trailing blanks of "1 " and "2 " are
    // dropped to give "1/2". Class 2 uses no alone.
    struct {
        int cls;
        const char *tf, *no, *nos, *label;
    } cases[] = {
        {0, "A", "1", "2", ""},       {1, "A", "1 ", "2 ", "별표 1/2"},
        {1, "F", "9", "7", "산근 7"}, {1, " ", "3 ", "", "호표 3"},
        {2, " ", "12", "", "번호12"}, {2, "J", "    ", "", ""}, // not numbered yet: no bare "번호"
    };
    // The class and the letter are printed on failure, as the cases have no names.
    for (auto& c : cases)
        EXPECT_EQ(GetNumberLabel(c.cls, c.tf, c.no, c.nos), c.label) << c.cls << c.tf;
}

TEST(RowTexts, DetailLineTexts) {
    struct Case {
        const char* name;
        // The numbers change their role with the child code. For labour and equipment the time
        // text sets tmod against qval: 8 and 1 give "8H=1D", 1 and 8 give "1D=8H". For a material,
        // qmod and qval are the two sides: 1 and 2.5 give "1M3=2.5TON". For an item they are
        // shares, printed in the order tqty, tmod, qval, so 50, 90, 80 reads "80%/90%/50%".
        L line;
        // The same line gives less text in class 1: H001 loses its unit and ratio texts and keeps
        // only the reference, and the lump sum loses its surcharge.
        int classNo;
        const char *conv1, *ratio1, *status;
        // Not the same as having a text. The lump sum in class 1 has an empty status and is still
        // visible, while the formula that is not posted is empty and hidden.
        bool visible;
    } cases[] = {
        {"lump sum", {"G"}, 0, "", "", "  할증:0%", true},
        {"lump sum, procurement project", {"G"}, 1, "", "", "", true},
        {"formula posted to labour", {"F12", "", "", "", "L"}, 0, "", "", "  ▶노무비로 계상", true},
        {"formula", {"F12"}, 0, "", "", "", false},
        {"labour by the day", {"L1", "D"}, 0, "Day", "", "적용TIME:Day  할증:0%", true},
        {"labour by the hour",
         {"L1", "H", "", "", "", 1, 1, 8},
         0,
         "Hour(8H=1D)",
         "",
         "적용TIME:Hour(8H=1D)  할증:0%",
         true},
        {"item child",
         {"H001", "", "X1", "M3"},
         0,
         "[1 M3]당",
         "100%/100%/100%",
         "[호표 X1 참조]  [1 M3]당   적용비율:(재)100% (노)100% (경)100%  할증:0%",
         true},
        {"item child with ratios",
         {"H001", "", "X1", "M3", "", 1234.5, 50, 90, 80, 3},
         0,
         "[1,234.5 M3]당",
         "80%/90%/50%",
         "[호표 X1 참조]  [1,234.5 M3]당   적용비율:(재)80% (노)90% (경)50%  할증:3%",
         true},
        {"equipment child",
         {"E001", "D", "E1", "", "M", 0.5, 8, 1},
         0,
         "Day(1D=8H)",
         "실가동율(OP):0.5",
         "[중기 E1 참조]  적용TIME:Day(1D=8H)   실가동율(OP):0.5  할증:0%  ▶재료비로 계상",
         true},
        {"take-off child",
         {"H9", "F", "Q1", "M"},
         0,
         "[1 M]당",
         "100%/100%/100%",
         "[산근 Q1 참조]  [1 M]당   적용비율:(재)100% (노)100% (경)100%  할증:0%",
         true},
        {"bill child",
         {"A001", "", "", "", "E"},
         0,
         "[1 ]당",
         "100%/100%/100%",
         "[내역서참조]  할증:0%  ▶경  비로 계상",
         true},
        {"material with conversion",
         {"M1", "2", "TON", "M3", "", 1, 2.5},
         0,
         "단위변환:1M3=2.5TON",
         "관급",
         "단위변환:1M3=2.5TON   관급  할증:0%",
         true},
        {"material without conversion",
         {"M1", "1", "m3", "M3"},
         0,
         "",
         "사급",
         "단위변환없음.   사급  할증:0%",
         true},
        {"item child, procurement project",
         {"H001", "", "X1", "M3"},
         1,
         "",
         "",
         "[호표 X1 참조]  ",
         true},
        {"no child", {""}, 0, "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFile1 f = c.line.Line();
        // The grid texts are short forms. The status line carries the ratios with a label before
        // each share, so the two are compared separately.
        EXPECT_EQ(GetUnitConvText(f, TextModeGrid, c.classNo), c.conv1);
        EXPECT_EQ(GetRatioText(f, TextModeGrid, c.classNo), c.ratio1);
        RowStatusLine s = DetailStatusLine(f, c.classNo);
        EXPECT_EQ(s.text, c.status);
        EXPECT_EQ(s.visible, c.visible);
    }
}

TEST(RowTexts, MaterialUnitRepair) {
    // The first three numbers and texts go in, the last three must come out. Units are compared
    // without regard to case: "M3" and "m3" agree, so factors 2 and 3 fall back to 1 and 1 while
    // the spelling "m3" stays. Without a material the line's own unit is copied into the form and
    // the factors 2 and 3 are kept.
    struct {
        bool found;
        const char *unit, *form, *qunit;
        double qmod, qval;
        bool changed;
        const char* formAfter;
        double qmodAfter, qvalAfter;
    } cases[] = {
        {true, "M3    ", "", "TON", 1, 2, true, "M3    ", 1, 2}, // form follows the material
        {true, "M3", "m3", "M3", 2, 3, true, "m3", 1, 1},        // units agree: no conversion
        {true, "M3", "M3", "TON", 2, 3, false, "M3", 2, 3},      // a real conversion stays
        {false, "", "KG", "TON", 2, 3, true, "TON", 2, 3},       // no material: the line's unit
        {false, "", "TON", "ton", 2, 3, false, "TON", 2, 3},
    };
    for (auto& c : cases) {
        // Line() returns a record of its own, which the repair changes in place. The material's
        // unit is passed apart from it, because the line does not hold it.
        TFile1 f = L("M1", "", c.form, c.qunit, "", c.qmod, c.qval).Line();
        // The result tells whether the line was altered, so a case that expects false must also
        // find its old form and factors below.
        EXPECT_EQ(RepairMaterialUnits(f, c.found, c.unit), c.changed) << c.form;
        EXPECT_EQ(f.F_FORM, c.formAfter);
        EXPECT_EQ(f.F_QMOD, c.qmodAfter);
        EXPECT_EQ(f.F_QVAL, c.qvalAfter);
    }
}
