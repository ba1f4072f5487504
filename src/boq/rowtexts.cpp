/*
 * Turns raw fields of a list or detail row into display strings, and aligns a material line's unit
 * fields. The detail-line functions branch on the first letter of F_CODE1, because the same field
 * means different things per kind: F_QMOD is a conversion amount for a material but an operating
 * rate for a "J" child. DetailStatusLine sits on top: it joins the unit and ratio texts made in
 * status mode, then adds the reference, surcharge and posting note.
 */
#include "boq/rowtexts.h"

#include <cctype>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/utils.h"

namespace vyn {

namespace {

std::string Upper(std::string s) {
    // The cast matters: std::toupper is undefined for a negative char, which a byte of Korean text
    // can be.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A number without trailing decimal zeros.
std::string Num(double v) {
    return FormatNumMaxDecimals(v, 0, 3);
}

char First(const std::string& child) {
    std::string t = Upper(Trim(child));
    // A blank stands for "no child code"; ItemChild and DetailStatusLine test for it.
    return t.empty() ? ' ' : t[0];
}

// A child that owns detail lines itself (an analysis or bill code).
bool ItemChild(char first) {
    return first != ' ' && first != 'L' && first != 'M' && first != 'F' && first != 'G';
}

std::string Kind(const TFile1& line) {
    return CodeKindLetter(line.F_CODE1, line.F_TUNIT);
}

std::string TimeText(const std::string& word, double a, const char* unitA, double b,
                     const char* unitB) {
    // With "Hour", 8, "H", 1, "D" this gives "Hour(8H=1D)".
    return word + "(" + Num(a) + unitA + "=" + Num(b) + unitB + ")";
}

} // namespace

std::string GetNumberLabel(int codeClass, const std::string& tf, const std::string& tfno,
                           const std::string& tfnos) {
    if (codeClass == ClassH) {
        const std::string t = Trim(tf);
        if (t == "A") return "별표 " + Trim(tfno) + "/" + Trim(tfnos);
        if (t == "F") return "산근 " + Trim(tfnos);
        // Any F_TF other than exactly "A" or "F" ends here, a blank or lower-case one included.
        return "호표 " + Trim(tfno);
    }
    // An equipment-cost analysis has no number until the calculation numbers
    // it: no bare "번호" then.
    if (codeClass == ClassE) return Trim(tfno).empty() ? "" : "번호" + Trim(tfno);
    return "";
}

std::string GetUnitConvText(const TFile1& line, int mode, int projectClassNo) {
    const char first = First(line.F_CODE1);
    const std::string prefix = mode == TextModeStatus ? "적용TIME:" : "";
    const std::string tunit = Trim(line.F_TUNIT);
    if (first == 'M') {
        // Units are compared trimmed and upper-cased, so "m3" and "M3" count as equal. With F_QMOD
        // 1, F_QUNIT "M3", F_QVAL 2 and F_FORM "TON" the text is "단위변환:1M3=2TON".
        if (projectClassNo != 1 && Upper(Trim(line.F_QUNIT)) != Upper(Trim(line.F_FORM)))
            return "단위변환:" + Num(line.F_QMOD) + Trim(line.F_QUNIT) + "=" + Num(line.F_QVAL) +
                   Trim(line.F_FORM);
        return mode == TextModeStatus ? "단위변환없음." : "";
    }
    if (projectClassNo == 1) return "";
    // Labour converts to days and falls back to "Day"; the "J" branch below converts to hours and
    // falls back to "Hour". "M" means month in both.
    if (first == 'L') {
        if (tunit == "H") return prefix + TimeText("Hour", line.F_TMOD, "H", line.F_QVAL, "D");
        if (tunit == "M") return prefix + TimeText("Month", line.F_TMOD, "M", line.F_QVAL, "D");
        return prefix + "Day";
    }
    if (!ItemChild(first)) return "";
    if (Kind(line) == "J") {
        if (tunit == "D") return prefix + TimeText("Day", line.F_TMOD, "D", line.F_QVAL, "H");
        if (tunit == "M") return prefix + TimeText("Month", line.F_TMOD, "M", line.F_QVAL, "H");
        return prefix + "Hour";
    }
    return "[" + FormatNumMaxDecimals(RoundDecimals(line.F_QMOD, 6), 0, 0) + " " +
           Trim(line.F_QUNIT) + "]당";
}

std::string GetRatioText(const TFile1& line, int mode, int projectClassNo) {
    const char first = First(line.F_CODE1);
    // Tested before the project class, so the operating rate also appears in class 1, unlike the
    // percentages below.
    if (ItemChild(first) && Kind(line) == "J") return "실가동율(OP):" + Num(line.F_QMOD);
    if (first == 'M') {
        // For a material, F_TUNIT holds a supply code, not a time unit.
        const std::string t = Trim(line.F_TUNIT);
        if (t == "1") return "사급";
        if (t == "2") return "관급";
        if (t == "3") return "별산";
        return "";
    }
    // The three shares reuse fields that hold time values for other children: F_TQTY is material,
    // F_TMOD labour, F_QVAL expense. Values 100, 80 and 50 give "100%/80%/50%" in the grid.
    if (ItemChild(first) && projectClassNo != 1) {
        if (mode == TextModeStatus)
            return "적용비율:(재)" + Num(line.F_TQTY) + "% (노)" + Num(line.F_TMOD) + "% (경)" +
                   Num(line.F_QVAL) + "%";
        return Num(line.F_TQTY) + "%/" + Num(line.F_TMOD) + "%/" + Num(line.F_QVAL) + "%";
    }
    return "";
}

RowStatusLine DetailStatusLine(const TFile1& line, int projectClassNo) {
    RowStatusLine s;
    const char first = First(line.F_CODE1);
    const std::string posting = Trim(line.F_INT1);
    const bool posted = posting == "L" || posting == "M" || posting == "E";
    if (first == ' ') return s;
    // A formula child shows only when its amount is posted to a cost kind; its text is then just
    // the posting note.
    s.visible = first != 'F' || posted;
    const std::string surcharge = projectClassNo == 1 ? "" : "  할증:" + Num(line.F_QINC) + "%";
    const std::string conv = GetUnitConvText(line, TextModeStatus, projectClassNo);
    const std::string ratio = GetRatioText(line, TextModeStatus, projectClassNo);
    std::string base;
    if (!Trim(conv).empty() && !Trim(ratio).empty())
        base = conv + "   " + ratio;
    else
        base = Trim(conv).empty() ? (Trim(ratio).empty() ? "" : ratio) : conv;
    const std::string form = Trim(line.F_FORM);
    if (first == 'F') {
        // a formula child explains nothing itself
    } else if (first == 'L' || first == 'M' || first == 'G') {
        s.text = base + surcharge;
    } else if (Kind(line) == "J") {
        // The order of these tests counts: children with first letter F are already gone, so a
        // Kind of "F" below comes from a code with another first letter. The bill reference drops
        // the unit and ratio texts.
        s.text = "[중기 " + form + " 참조]  " + base + surcharge;
    } else if (Kind(line) == "F") {
        s.text = "[산근 " + form + " 참조]  " + base + surcharge;
    } else if (ValidateCodePrefix(line.F_CODE1, "A", false)) {
        s.text = "[내역서참조]" + surcharge;
    } else {
        s.text = "[호표 " + form + " 참조]  " + base + surcharge;
    }
    if (posting == "L") s.text += "  ▶노무비로 계상";
    if (posting == "M") s.text += "  ▶재료비로 계상";
    if (posting == "E") s.text += "  ▶경  비로 계상";
    return s;
}

bool RepairMaterialUnits(TFile1& line, bool materialFound, const std::string& materialUnit) {
    if (First(line.F_CODE1) != 'M') return false;
    const std::string form = Upper(Trim(line.F_FORM));
    if (materialFound) {
        const std::string unit = Upper(Trim(materialUnit));
        if (form != unit) {
            // The material's unit is stored as passed in; trimming and upper-casing serve the
            // comparison only.
            line.F_FORM = materialUnit;
            return true;
        }
        // The test against 1 keeps a correct line from being reported as changed. Matching units
        // with 2 and 3 become 1 and 1 and return true; the next call returns false.
        if (Upper(Trim(line.F_QUNIT)) == unit && (line.F_QMOD != 1 || line.F_QVAL != 1)) {
            line.F_QMOD = 1;
            line.F_QVAL = 1;
            return true;
        }
        return false;
    }
    if (form != Upper(Trim(line.F_QUNIT))) {
        line.F_FORM = line.F_QUNIT;
        return true;
    }
    return false;
}

} // namespace vyn
