/*
 * Works out the prices and amounts of one line in an equipment-cost analysis, and splits a machine
 * line's quantity and amount into two shares. The first letter of the child code picks the path:
 * machine, operator, material, a rate on part sums, or the stored totals of another code. The
 * group letter taken from the item's code picks which named formulas of the shared macro engine
 * apply. A machine line's memo sets variables that the quantity formulas then read, so it must run
 * first. Look-ups, memo runs and sums may move the tables, so the code returns to the line's
 * record number before writing.
 */
#include "calc/calcequip.h"

#include "calc/calcbuildup.h"
#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/linenumbers.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

// Cuts with CutDecimals; the second argument is a decimal count from the project, one setting for
// prices (DecP...), others for line amounts (DecC...) and for sums.
double Cut(double v, int d) {
    return CutDecimals(v, d);
}

// A letter in neither this set nor the one of DayAndNight belongs to the plain case. Of the
// letters EquipmentGroupLetter can give, those are 1, A, D and X.
bool Night(char g) {
    return std::string("2BEY").find(g) != std::string::npos;
}
bool DayAndNight(char g) {
    return std::string("3CFZ").find(g) != std::string::npos;
}

// Gives the name of a formula, not its text: the name still has to go through the evaluator, three
// evaluations in all, before a number comes out.
std::string QuantityFormula(char g) {
    return Night(g) ? "QEQTY2" : DayAndNight(g) ? "QEQTY3" : "QEQTY1";
}

// The item's unit matters only for X, Y and Z; the digits 1 to 3 fall through to QH1. For example,
// group E gives QH21 whatever the unit, while group Y with unit "grab" gives QH32.
std::string WageFormula(char g, const std::string& itemUnit) {
    const std::string s(1, g);
    if (ContainsText(s, "ABCabc")) return "QH2";
    if (ContainsText(s, "DEFdef")) return "QH21";
    if (ContainsText(s, "XYZxyz")) {
        const std::string u = MacroUpper(Trim(itemUnit));
        return u == "GRAB" ? "QH32" : u == "BUCK" ? "QH33" : "QH31";
    }
    return "QH1";
}

// Evaluates a name and then the texts it gives, `times` evaluations in all
// (the formulas are kept as quoted texts). False on an evaluator error or a
// final value that is no number.
bool EvaluateFormula(TVqMacro& m, const std::string& name, int times, double& value,
                     std::string* lastText = nullptr) {
    std::string t = name;
    MacroValue v;
    // Each round evaluates the text that the round before produced. With three rounds a name gives
    // a quoted text, that text gives the formula, and the formula gives the number. One round too
    // few would end on a text and return false.
    for (int i = 0; i < times; ++i) {
        if (lastText != nullptr && i == times - 1) *lastText = t;
        v = m.Evaluate(t);
        if (m.ErrorCode() != 0) return false;
        t = MacroValueText(v);
    }
    if (v.IsNumber())
        value = v.number;
    else if (v.IsInteger())
        value = v.integer;
    else
        return false;
    return true;
}

// An evaluator error counts as 0 here, so a caller can't tell it from a variable that holds 0. Use
// EvaluateFormula where the failure must be known.
double NumberVar(TVqMacro& m, const std::string& name) {
    const MacroValue v = m.Evaluate(name);
    if (m.ErrorCode() != 0) return 0;
    return ValueNumber(v);
}

// The base data is read from price columns 1 to 3; any other setting falls back to column 1, so
// the field name built from it always ends in one of these digits.
int Column(int c) {
    return c >= 1 && c <= 3 ? c : 1;
}

// Returns the table's own record, not a copy, so the pointer gives this code's values only while
// the table stays on the row. Null means the table is not active or has no such code.
xbase::Table* JlmeRow(TProjInfo& p, const std::string& child) {
    TVynTable& t = p.Table(TblJlme);
    if (!t.Active() || !t.Engine().Seek(PadRight(Variant(Trim(child)), CodeWidth), false))
        return nullptr;
    return &t.Data();
}

// The base-data price of an operator or material line in the applied
// column, converted by the currency of its unit and cut; 0 for a code the
// base data lacks. False when the exchange rate cannot be evaluated.
bool BasePrice(TProjInfo& project, const std::string& child, const char* field, int column,
               int decimals, double& price, std::string& unitText) {
    price = 0;
    unitText.clear();
    if (xbase::Table* j = JlmeRow(project, child)) {
        price = j->GetDouble(field + std::to_string(Column(column)));
        unitText = TrimRight(j->GetString("F_QUNIT"));
    }
    // The factor is looked up even when the code was not found, with an empty unit text. A price
    // with factor 1 is returned as the base data holds it, without a cut.
    double f = 1;
    if (!CurrencyVariable(f, unitText, "J")) return false;
    if (f != 1) price = Cut(price * f, decimals);
    return true;
}

// Runs the machine line's memo with the rates at 0 and KAM at 1.
int RunMachineMemo(TProjInfo& project, TVynTable& detail, int cls) {
    TVqMacro& m = MacroEngine();
    std::string memo;
    ReadRowMemo(detail, memo);
    // The variables are preset before the memo runs, so a name the memo doesn't set reads as 0
    // (KAM as 1) instead of keeping the value of an earlier line. The callers read the results
    // from the engine after this returns.
    CopyVariables("M->N");
    for (const char* n : {"SANG", "JUNG", "KWAN"})
        m.SetVariable(n, MacroValue::Number(0), "F");
    m.SetVariable("KAM", MacroValue::Number(1), "F");
    LoadCodeFieldVariables(project, "FILE1", cls);
    return EvalCostMemo(project, detail, cls, memo, nullptr, false, false, true);
}

} // namespace

// Expects the detail table on the line to compute, and the kept line numbers forgotten, since it
// reads and writes the record's fields directly. Returns 0 or an error number that CalcLine
// reports. Error 54 is reported here, with its own text, and then 0 is returned so that it is not
// reported twice.
int CalcEquipmentFormula(TProjInfo& project, int codeClass, const std::string& childCode) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = project.Table(detailIndex);
    TVynTable& list = project.Table(listIndex);
    xbase::Table& d = detail.Data();
    const int* at = LineFieldNumbers(d);
    const uint32_t rec = detail.RecNo();
    TVqMacro& m = MacroEngine();
    // Each item's own code gives its letter, whatever its class.
    const char group = EquipmentGroupLetter(d.GetString(at[lf::CODE]));
    const std::string child = Trim(childCode);
    const char c = child.empty() ? ' ' : char(MacroUpper(child.substr(0, 1))[0]);
    int result = 0;
    if (c == 'G') {
        const int memoResult = RunMachineMemo(project, detail, codeClass);
        xbase::Status why = xbase::Status::Ok;
        // The memo's results are stored before its error code is looked at, so they are posted
        // even when the line then ends with error 20.
        if (StoreMemoResults(project, "FILE1", codeClass, 1, true, &why) ==
            MemoStore::NotWritten) {
            ReportRefusedWrite(d, codeClass, why); // the line, the file and the reason
            return kRefusedWrite;
        }
        detail.Go(rec);
        if (memoResult != 0) return 20;
        // The quantity typed on the line stands unless the memo set at least one of the three
        // variables; then the group's formula replaces it, and the result is written back to the
        // line below.
        double qty = d.GetDouble(at[lf::QQTY]);
        if (NumberVar(m, "SANG") != 0 || NumberVar(m, "JUNG") != 0 || NumberVar(m, "KWAN") != 0) {
            if (!EvaluateFormula(m, QuantityFormula(group), 3, qty)) {
                ReportCalcError(project, codeClass, 54, "중기산출 변수(EQTY 관련)");
                return 0;
            }
        }
        double p = 0;
        std::string unit = "   ";
        if (xbase::Table* j = JlmeRow(project, child)) {
            unit = Trim(j->GetString("F_QUNIT"));
            // Only the part before the slash names the currency: a unit "$/HR" is compared as "$".
            if (size_t slash = unit.find('/'); slash != std::string::npos)
                unit = Trim(unit.substr(0, slash));
            p = j->GetDouble("F_EQ" + std::to_string(Column(project.AcostEq)));
        }
        std::string rate;
        if (unit == "$" || unit == "＄")
            rate = p > 100000 ? "QUS2WON1" : "QUS2WON";
        else if (unit == "YEN" || unit == "￥")
            rate = "QYEN2WON";
        else if (unit == "SDR")
            rate = "QSDR2WON";
        else if (unit == "DM")
            rate = "QDM2WON";
        // A converted machine price is kept in thousands of won.
        const double e0 = rate.empty() ? p : Cut((p * NumberVar(m, rate)) * 0.001, project.DecPEq);
        // QINC is a percentage. With QINC 50, a price of 200 and a quantity of 0.3 the amount is
        // 50 * 60 * 0.01 = 30, before the cut.
        const double e = Cut(d.GetDouble(at[lf::QINC]) * (e0 * qty) * 0.01, project.DecCEq);
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(at[lf::QQTY], qty));
        xbase::Ignore(d.PutDouble(at[lf::EQ0], e0));
        xbase::Ignore(d.PutDouble(at[lf::EQ], e));
        if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
    } else if (c == 'L') {
        std::string formula;
        double w = 0;
        // The wage formula of groups X, Y and Z depends on the item's unit, so the list table has
        // to be on the item being built up.
        const std::string unit =
            list.Active() && !list.Eof()
                ? list.Data().GetString(ItemFieldNumbers(list.Data())[itf::QUNIT])
                : "";
        const std::string name = WageFormula(group, unit);
        MacroValue t1 = m.Evaluate(name);
        formula = MacroValueText(t1);
        // The name is evaluated step by step instead of by one EvaluateFormula call, so that the
        // last formula text is at hand for the error message. It makes three evaluations in all,
        // as for the quantity.
        MacroValue t2 = m.Evaluate(formula);
        const std::string text = MacroValueText(t2);
        if (m.ErrorCode() != 0 || !EvaluateFormula(m, text, 1, w)) {
            ReportCalcError(project, codeClass, 54, "중기산출식(" + text + ") 관련)");
            return 0;
        }
        double p = 0;
        std::string unitText;
        if (!BasePrice(project, child, "F_LA", project.AcostLa, project.DecPLa, p, unitText)) {
            detail.Go(rec);
            return 10;
        }
        detail.Go(rec);
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(at[lf::LA0], Cut(p * w, project.DecPLa)));
        // The amount is built from the price read back from the field, not from the product
        // computed above, so the two agree on what the record holds.
        const double la0 = d.GetDouble(at[lf::LA0]);
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(
            at[lf::LA], Cut(d.GetDouble(at[lf::QINC]) * (d.GetDouble(at[lf::QQTY]) * la0) * 0.01,
                            project.DecCLa)));
        if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
    } else if (c == 'M') {
        double p = 0;
        std::string unitText;
        if (!BasePrice(project, child, "F_MA", project.AcostMa, project.DecPMa, p, unitText)) {
            detail.Go(rec);
            return 10;
        }
        detail.Go(rec);
        // When the line's unit differs from the base-data unit, the price is converted by QVAL /
        // QMOD. With QMOD 20 and QVAL 1 a price of 2000 becomes 2000 * 0.05 = 100. If either
        // number is 0 there is no ratio, and the line ends with error 10 before its price or
        // amount is written.
        if (MacroUpper(Trim(d.GetString(at[lf::QUNIT]))) != MacroUpper(Trim(unitText))) {
            if (d.GetDouble(at[lf::QMOD]) == 0 || d.GetDouble(at[lf::QVAL]) == 0) return 10;
            const double conv = d.GetDouble(at[lf::QVAL]) / d.GetDouble(at[lf::QMOD]);
            if (conv != 1) p = Cut(p * conv, project.DecPMa);
        }
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(at[lf::MA0], p));
        xbase::Ignore(d.PutDouble(
            at[lf::MA], Cut(d.GetDouble(at[lf::QINC]) * (d.GetDouble(at[lf::QQTY]) * p) * 0.01,
                            project.DecCMa)));
        if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
    } else if (c == 'F' || child.empty()) {
        const std::string key = PadRight(Variant(child), CodeWidth);
        const std::string code = Trim(key);
        // The sum functions get the project, not this line, and may leave the detail table
        // elsewhere, so each sum goes back to the line before its fields are used.
        auto sum = [&](double (*fn)(TProjInfo&, int, int, int, int)) {
            const double s = fn(project, codeClass, 0, -1, 99999);
            detail.Go(rec);
            return s;
        };
        // The variables hold a whole multiplier; less 1 it is the surcharge. A value of 1.25 gives
        // 0.25, which the line shows as 25 percent in QQTY.
        auto factor = [&](const std::string& name) { return NumberVar(m, name) - 1; };
        if (code == "F/M1") {
            // Here the percentage is the line's own QQTY: a material sum of 1000 with QQTY 5 gives
            // 50. The three codes below work the other way and write QQTY from the factor.
            const double s = sum(SumPartMA);
            // Counted (the line's error 38); a refused put answers at the Commit.
            xbase::Ignore(d.PutDouble(
                at[lf::MA],
                Cut(Cut(s, project.DecCMa) * d.GetDouble(at[lf::QQTY]) * 0.01, project.DecCMa)));
            if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
        } else if (code == "F/G" || code == "F/L" || code == "F/M") {
            // For F/G and F/M the factor stays 0 in groups 1, A, D and X, so both the percentage
            // and the amount are written as 0. F/L has a variable for each group letter. A child
            // that is empty or another F code writes nothing and ends with 0.
            double k = 0;
            if (code == "F/L")
                k = factor(std::string("QLinc") + group);
            else if (Night(group))
                k = factor(code == "F/G" ? "QEinc2" : "QMinc2");
            else if (DayAndNight(group))
                k = factor(code == "F/G" ? "QEinc3" : "QMinc3");
            const double s = sum(code == "F/G" ? SumPartEQ : code == "F/L" ? SumPartLA : SumPartMA);
            const int dec = code == "F/G"   ? project.DecEq
                            : code == "F/L" ? project.DecLa
                                            : project.DecMa;
            // Counted (the line's error 38); a refused put answers at the Commit.
            xbase::Ignore(d.PutDouble(at[lf::QQTY], k * 100));
            xbase::Ignore(d.PutDouble(at[code == "F/G"   ? lf::EQ
                                         : code == "F/L" ? lf::LA
                                                         : lf::MA],
                                      Cut(Cut(s, dec) * k, dec)));
            if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
        }
    } else {
        // The look-up of the child's class can move the list table off the item being built up, so
        // its place is kept and restored on every way out of this branch.
        const uint32_t listRec = list.RecNo();
        const int childClass = ClassOfCode(project, child);
        if (childClass < 0) {
            list.Go(listRec);
            detail.Go(rec);
            return 1;
        }
        int cd = 0, cl = 0;
        TablesOfClass(childClass, cd, cl);
        xbase::Table& row = project.Table(cl).Data();
        const int* rat = ItemFieldNumbers(row);
        if (row.GetString(rat[itf::CALC]) == "N") {
            list.Go(listRec);
            detail.Go(rec);
            return 12;
        }
        // The child's totals are for its own quantity and are scaled when the line states another
        // one: a child quantity of 10 and a QMOD of 5 give 0.5. A child quantity of 0 divides as
        // 1, and a QMOD of 0 leaves the prices unscaled.
        const double childQty = row.GetDouble(rat[itf::QQTY]);
        const double qc = childQty == 0 ? 1 : childQty;
        double dv = d.GetDouble(at[lf::QMOD]) != childQty ? d.GetDouble(at[lf::QMOD]) / qc : 1;
        if (dv == 0) dv = 1;
        // The totals are read before the list table goes back, because the child's list table may
        // be that same table and its row would then be another one.
        double pL = row.GetDouble(rat[itf::LA]), pM = row.GetDouble(rat[itf::MA]),
               pE = row.GetDouble(rat[itf::EQ]);
        if (dv != 1) {
            pL = Cut(pL * dv, project.DecPLa);
            pM = Cut(pM * dv, project.DecPMa);
            pE = Cut(pE * dv, project.DecPEq);
        }
        list.Go(listRec);
        detail.Go(rec);
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(at[lf::LA0], pL));
        xbase::Ignore(d.PutDouble(at[lf::MA0], pM));
        xbase::Ignore(d.PutDouble(at[lf::EQ0], pE));
        const double q = (d.GetDouble(at[lf::QINC]) * d.GetDouble(at[lf::QQTY])) * 0.01;
        // Counted (the line's error 38); a refused put answers at the Commit.
        xbase::Ignore(d.PutDouble(at[lf::LA], Cut(pL * q, project.DecCLa)));
        xbase::Ignore(d.PutDouble(at[lf::MA], Cut(pM * q, project.DecCMa)));
        xbase::Ignore(d.PutDouble(at[lf::EQ], Cut(pE * q, project.DecCEq)));
        if (!CommitCalcRow(detail, codeClass) && result == 0) result = kRefusedWrite;
    }
    detail.Go(rec);
    return result;
}

// Splits the machine line the detail table is on. False means there is no such line or a memo or
// formula failed; the outputs then must not be used, though kam may already be set.
bool EquipmentCostFormulas(TProjInfo& project, double& qtyTotal, double& qtyRest, double& amtTotal,
                           double& amtRest, double& kam) {
    TVynTable& detail = project.Table(TblECode1);
    if (!detail.Active() || detail.Eof()) return false;
    xbase::Table& d = detail.Data();
    const int* at = LineFieldNumbers(d);
    const uint32_t rec = detail.RecNo();
    // The letter by the build-up's rule, so the report splits what was built.
    const char group = EquipmentGroupLetter(d.GetString(at[lf::CODE]));
    const std::string child = TrimLeft(d.GetString(at[lf::CODE1]));
    if (child.empty() || (child[0] != 'G' && child[0] != 'g')) return false;
    RegisterFormulaFunctions(1);
    if (RunMachineMemo(project, detail, ClassE) != 0) {
        detail.Go(rec);
        return false;
    }
    detail.Go(rec);
    TVqMacro& m = MacroEngine();
    const double sang = NumberVar(m, "SANG"), jung = NumberVar(m, "JUNG"),
                 kwan = NumberVar(m, "KWAN");
    kam = NumberVar(m, "KAM");
    // Without any of the three variables there is nothing to split: the line's whole quantity goes
    // to the first share and the second is 0.
    if (sang == 0 && jung == 0 && kwan == 0) {
        qtyTotal = d.GetDouble(at[lf::QQTY]);
        qtyRest = 0;
    } else {
        const MacroValue t = m.Evaluate(QuantityFormula(group));
        if (m.ErrorCode() != 0) return false;
        const std::string formula = MacroValueText(t);
        double total = 0, rest = 0;
        if (!EvaluateFormula(m, formula, 2, total)) return false;
        // The second evaluation, with SANG and JUNG at 0, gives the share that remains without
        // them. The two variables stay 0 in the engine afterwards.
        m.SetVariable("SANG", MacroValue::Number(0), "F");
        m.SetVariable("JUNG", MacroValue::Number(0), "F");
        if (!EvaluateFormula(m, formula, 2, rest)) return false;
        // Despite its name qtyTotal is the difference, not the sum: a full quantity of 0.8 and a
        // rest of 0.3 give 0.5 and 0.3.
        qtyTotal = total - rest;
        qtyRest = rest;
    }
    // The price is the one stored on the line, so the line has to be built up before this gives
    // its amounts. Each share is cut on its own, so the two may add up to slightly less than the
    // line's amount.
    const double e0 = d.GetDouble(at[lf::EQ0]);
    amtTotal = Cut(d.GetDouble(at[lf::QINC]) * (e0 * qtyTotal) * 0.01, project.DecCEq);
    amtRest = Cut(d.GetDouble(at[lf::QINC]) * (e0 * qtyRest) * 0.01, project.DecCEq);
    return true;
}

} // namespace vyn
