#pragma once
// The top edit line's rules without widgets: which editor a bill cell gets
// and what it is loaded with, and the value each editor hands back to the
// bill panel. The strip itself is part of the main window.

#include <string>

namespace vyn {

// The logical column of the edited cell, found through the grid's ColIndex.
enum class TopColumn { UnitConv, Etc, Mark, SubCode, Other };

// The editors of the strip's right part.
enum class TopGroup {
    None,     // the strip keeps what it showed
    Input,    // the cell's text
    Ma,       // material unit conversion
    La,       // labour time unit
    Eq,       // equipment time unit
    Il,       // analysis quantity per unit
    GitaSos,  // amount mark of a detail line
    GitaTf,   // kind of a unit-price analysis
    GitaAuto, // amount mark of a list item
    GitaMa,   // supply kind of a material
    GitaEq,   // operating rate of equipment
    Gitail,   // surcharge rates of an analysis line
};

// The fields of the row's record the decision reads (CP949, as stored).
struct TopEditRecord {
    std::string qunit, form, tunit, sos, autoMark, tf;
    double qmod = 0, qval = 0, tmod = 0, tqty = 0;
};

struct TopEditCase {
    bool class1Project = false;  // procurement-office delivery
    std::string sourceMark;      // "FILE1" detail line, "FILE2" list item
    std::string childCode;       // the row's child code as stored
    bool childComposite = false; // the child code has detail lines
    int panelClass = 0;          // 0 bill, 1 unit-price analysis, 2 equipment cost
    TopColumn column = TopColumn::Other;
    TopEditRecord record;
};

struct TopEditDecision {
    int tableRow = 0;     // 1..10 of the decision table, 0 when none matched
    std::string modeWord; // the word SetTopPanel takes (CP949); empty for row 4 and none
    TopGroup group = TopGroup::None;
    // Ma: caption, whether the five conversion controls show, their texts.
    // La/Eq: comboIndex (0 Hour, 1 Day, 2 Month), convShown and the texts.
    std::string caption;
    bool convShown = false;
    std::string first, firstLabel, second, secondLabel;
    // Il: first (number) and firstLabel (unit + "]당").
    // GitaMa 0..2 or -1 unchanged; GitaSos 0..2; GitaAuto 0 (Y) or 1 (N);
    // GitaTf 0 호표, 1 산근, 2 별표, -1 none.
    int comboIndex = -1;
    // Gitail: the three rates; GitaEq: first.
    std::string third;
    std::string focus; // name of the control that takes the focus
};

TopEditDecision DecideTopEdit(const TopEditCase& c);

// The word SetTopPanel takes for each group (CP949; "" for None and Il).
std::string TopModeWord(TopGroup group);

// ---- values handed to the bill panel ----

// Material conversion: first + "$" + second + "$".
std::string TopValueMa(const std::string& first, const std::string& second);
// Labour and equipment time units: letter + "$" + first + "$" + second + "$".
// itemIndex 0 Hour, 1 Day, 2 Month. Composed from the combo with the second
// item chosen, the factors are "1" and "1" whatever the fields hold.
std::string TopValueTime(int itemIndex, const std::string& first, const std::string& second,
                         bool fromCombo);
// Three rates, each followed by "$".
std::string TopValueRates(const std::string& ma, const std::string& la, const std::string& eq);
// Supply kind: "1", "2" or "3" for items 0..2.
std::string TopValueSupply(int itemIndex);
// Analysis kind: "F" for 산근 (1), "A" for 별표 (2), "T" otherwise.
std::string TopValueKind(int itemIndex);
// Amount mark of a list item: "N" for "(N)강제입력" (1), "Y" otherwise.
std::string TopValueAuto(int itemIndex);
// Amount mark of a detail line: "" (0), "*" (1), "S" (2).
std::string TopValueSos(int itemIndex);

} // namespace vyn
