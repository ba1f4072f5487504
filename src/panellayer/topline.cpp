/*
 * Turns an edited bill cell and its record into one choice of editor with its starting contents,
 * and turns what an editor holds back into the text the bill panel takes. DecideTopEdit tests its
 * cases in a fixed order and returns at the first match, with TopModeWord supplying the word for
 * the chosen group. The TopValue functions keep no state and can be called in any order.
 */
#include "panellayer/topline.h"

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/utils.h"
#include "platform/cp949.h"

namespace vyn {

namespace {

// Combo items in index order. TopValueTime takes the first letter of an item as its code, so a
// renamed item can change the value written.
const char* const TimeItems[] = {"Hour", "Day", "Month"};

std::string Num(double v) {
    return GeneralNumberText(v);
}

// A blank text gives an empty string, which matches none of the letters DecideTopEdit compares.
std::string FirstLetterUpper(const std::string& s) {
    std::string t = UpperAscii(Trim(s));
    return t.empty() ? std::string() : t.substr(0, 1);
}

} // namespace

std::string TopModeWord(TopGroup group) {
    switch (group) {
    case TopGroup::Input:
        return "일반";
    case TopGroup::Ma:
        return "자재단위";
    case TopGroup::La:
        return "노임단위";
    case TopGroup::Eq:
        return "경비단위";
    case TopGroup::GitaSos:
        return "SOS기타";
    case TopGroup::GitaTf:
        return "구분기타";
    case TopGroup::GitaAuto:
        return "금액기타";
    case TopGroup::GitaMa:
        return "자재기타";
    case TopGroup::GitaEq:
        return "경비기타";
    case TopGroup::Gitail:
        return "일위기타";
    case TopGroup::Il:
    case TopGroup::None:
        return "";
    }
    return "";
}

TopEditDecision DecideTopEdit(const TopEditCase& c) {
    TopEditDecision d;
    const bool detail = c.sourceMark == "FILE1";
    const bool list = c.sourceMark == "FILE2";
    const std::string k = FirstLetterUpper(c.childCode);
    const TopEditRecord& r = c.record;
    // Fills what each matching row sets. The defaults of TopEditDecision stay for the rest:
    // comboIndex -1 and convShown false unless the row changes them.
    auto decide = [&](int row, TopGroup group, const char* focus) {
        d.tableRow = row;
        d.group = group;
        d.modeWord = TopModeWord(group);
        d.focus = focus;
    };

    if (!c.class1Project && detail && c.column == TopColumn::UnitConv) {
        if (k == "M") {
            decide(1, TopGroup::Ma, "C_NEd_Ma1");
            // Case does not count: "m" against "M" needs no conversion, so the fields stay hidden.
            if (UpperAscii(r.qunit) != UpperAscii(r.form)) {
                d.caption = "단위변환";
                d.convShown = true;
                d.first = Num(r.qmod);
                d.firstLabel = r.qunit;
                d.second = Num(r.qval);
                d.secondLabel = r.form;
            } else {
                d.caption = "단위변환없음";
                d.focus.clear(); // the number fields are hidden
            }
            return d;
        }
        const std::string tunit = UpperAscii(Trim(r.tunit));
        if (k == "L") {
            decide(2, TopGroup::La, "C_Cmb_La");
            // Day is the base for labour, so "D", a blank or an unknown unit gives 1 and shows no
            // factors; "M" gives 2 and shows Month against Day.
            d.comboIndex = tunit == "H" ? 0 : tunit == "M" ? 2 : 1;
            if (tunit == "H" || tunit == "M") {
                d.convShown = true;
                d.first = Num(r.tmod);
                d.firstLabel = TimeItems[d.comboIndex];
                d.second = Num(r.qval);
                d.secondLabel = "Day";
            }
            return d;
        }
        // The kind is asked of CodeKindLetter with the time unit as well, so the first letter in k
        // does not settle it.
        if (CodeKindLetter(c.childCode, r.tunit) == "J") {
            decide(3, TopGroup::Eq, "C_Cmb_Eq");
            // Hour is the base here, unlike labour: a blank unit gives 0 without factors, "D"
            // gives 1 and shows Day against Hour.
            d.comboIndex = tunit == "D" ? 1 : tunit == "M" ? 2 : 0;
            if (tunit == "D" || tunit == "M") {
                d.convShown = true;
                d.first = Num(r.tmod);
                d.firstLabel = TimeItems[d.comboIndex];
                d.second = Num(r.qval);
                d.secondLabel = "Hour";
            }
            return d;
        }
        if (c.childComposite) {
            decide(4, TopGroup::Il, "C_Ned_il");
            d.first = Num(r.qmod);
            d.firstLabel = Trim(r.qunit) + "]당";
            return d;
        }
    }
    if (detail && c.column == TopColumn::Etc && k == "M") {
        decide(5, TopGroup::GitaMa, "C_Cmb_GitaMa");
        const std::string t = Trim(r.tunit);
        d.comboIndex = t == "1" ? 0 : t == "2" ? 1 : t == "3" ? 2 : -1;
        return d;
    }
    if (detail && c.column == TopColumn::Etc && k == "E") {
        decide(6, TopGroup::GitaEq, "C_Ned_GitaOp");
        d.first = Num(r.qmod);
        return d;
    }
    // Rows 5 and 6 come first, so a composite child whose code starts with M or E never gets here
    // on this column. Those two rows also serve class 1 projects, this one does not.
    if (!c.class1Project && detail && c.column == TopColumn::Etc && c.childComposite) {
        decide(7, TopGroup::Gitail, "C_Ned_MaRate");
        d.first = Num(r.tqty);
        d.second = Num(r.tmod);
        d.third = Num(r.qval);
        return d;
    }
    if (detail && c.column == TopColumn::Mark) {
        decide(8, TopGroup::GitaSos, "C_Cmb_Sos");
        const std::string s = Trim(r.sos);
        d.comboIndex = s == "*" ? 1 : s == "S" ? 2 : 0;
        return d;
    }
    if (list && c.column == TopColumn::Mark) {
        decide(9, TopGroup::GitaAuto, "C_Cmb_Auto");
        d.comboIndex = UpperAscii(Trim(r.autoMark)) == "N" ? 1 : 0;
        return d;
    }
    if (list && c.column == TopColumn::SubCode && c.panelClass == 1) {
        decide(10, TopGroup::GitaTf, "C_Cmb_TF");
        const std::string t = Trim(r.tf);
        d.comboIndex = t == "T" ? 0 : t == "F" ? 1 : t == "A" ? 2 : -1;
        return d;
    }
    return d;
}

std::string TopValueMa(const std::string& first, const std::string& second) {
    return first + "$" + second + "$";
}

std::string TopValueTime(int itemIndex, const std::string& first, const std::string& second,
                         bool fromCombo) {
    // An index outside the list counts as Day: 5 becomes 1 and, from the combo, gives "D$1$1$".
    // Index 0 with "8" and "1" gives "H$8$1$".
    if (itemIndex < 0 || itemIndex > 2) itemIndex = 1;
    std::string letter(1, TimeItems[itemIndex][0]);
    if (fromCombo && itemIndex == 1) return letter + "$1$1$";
    return letter + "$" + first + "$" + second + "$";
}

std::string TopValueRates(const std::string& ma, const std::string& la, const std::string& eq) {
    return ma + "$" + la + "$" + eq + "$";
}

std::string TopValueSupply(int itemIndex) {
    if (itemIndex < 0 || itemIndex > 2) return "";
    return std::string(1, static_cast<char>('1' + itemIndex));
}

std::string TopValueKind(int itemIndex) {
    return itemIndex == 1 ? "F" : itemIndex == 2 ? "A" : "T";
}

std::string TopValueAuto(int itemIndex) {
    return itemIndex == 1 ? "N" : "Y";
}

std::string TopValueSos(int itemIndex) {
    return itemIndex == 1 ? "*" : itemIndex == 2 ? "S" : "";
}

} // namespace vyn
