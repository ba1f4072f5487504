#include "calc/calclines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/blankview.h"
#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/fieldnumbers.h"
#include "calc/linenumbers.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

double Cut(double v, int d) {
    return CutDecimals(v, d);
}

// The code trimmed and padded (or cut) to the code width, as the code
// tables' orders seek it.
void PadInto(std::string& key, std::string_view code) {
    key.assign(TrimmedView(code));
    key.resize(CodeWidth, ' ');
}
std::string Pad(std::string_view code) {
    std::string key;
    PadInto(key, code);
    return key;
}

int Column(int c) {
    return c >= 1 && c <= 3 ? c : 1;
}

// ValidateCodePrefix(code, "A", false) without its copies: the first byte
// after the leading blanks, a small letter as its capital, is a bill letter.
bool IsBillCode(std::string_view code) {
    size_t i = 0;
    while (i < code.size() && static_cast<unsigned char>(code[i]) <= ' ')
        ++i;
    if (i == code.size()) return false;
    char c = code[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return BillCodeLetters.find(c) != std::string_view::npos;
}

// The current detail line of the class with what every calculator reads.
struct Line {
    int cls;
    TVynTable& table;
    xbase::Table& d;
    const int* at;
    LineNumbers* kept; // the line's numbers kept while the table is held
    bool procurement;
    bool bill;
    std::string override; // "L", "M", "E" or empty
    Line(TProjInfo& p, int cls)
        : cls(cls), table(DetailOf(p, cls)), d(table.Data()), at(LineFieldNumbers(d)),
          kept(Kept(d)), procurement(p.ClassNo == 1), bill(IsBillCode(d.Raw(at[lf::CODE]))) {
        const std::string_view o = V(lf::INT1);
        if (o == "L" || o == "M" || o == "E") override = o;
    }
    static TVynTable& DetailOf(TProjInfo& p, int cls) {
        int detail = 0, list = 0;
        TablesOfClass(cls, detail, list);
        return p.Table(detail);
    }
    // The numbers the line's calculation has kept since it started on this
    // line (CalcDetailLine's cleared amounts), else kept from now on.
    static LineNumbers* Kept(xbase::Table& d) {
        LineNumbers& n = CurrentLineNumbers();
        return n.On(d) || n.Start(d) ? &n : nullptr;
    }
    double N(lf::F f) const { return kept ? kept->N(f) : d.GetDouble(at[f]); }
    std::string S(lf::F f) const { return std::string(V(f)); }
    // The same text as a view of the record (for comparisons).
    std::string_view V(lf::F f) const { return TrimmedView(d.Raw(at[f])); }
    // A number too wide for its field is counted (the line's error 38); a
    // refused put answers at the Commit.
    void Put(lf::F f, double v) const {
        if (kept)
            xbase::Ignore(kept->Put(f, v));
        else
            xbase::Ignore(d.PutDouble(at[f], v));
    }
    bool Marked() const { return d.Raw(at[lf::SOS]) == "*"; }
    // Commits the line, the zeros still waiting written first: 0, or
    // kRefusedWrite when the line could not be stored (reported, its edit
    // dropped: the line adds nothing to its item).
    int Commit() const {
        if (kept) kept->Flush();
        return CommitCalcRow(table, cls) ? 0 : kRefusedWrite;
    }
    // The field of a part under the override: part 'L', 'M' or 'E'; its
    // price (F_LA0 ...) or its amount (F_LA ...).
    static lf::F Field(bool price, const std::string& over, char own) {
        static const lf::F fields[2][3] = {{lf::LA, lf::MA, lf::EQ}, {lf::LA0, lf::MA0, lf::EQ0}};
        const char part = over.empty() ? own : over[0];
        return fields[price ? 1 : 0][part == 'L' ? 0 : part == 'M' ? 1 : 2];
    }
};

void AddPart(char part, double v) {
    if (part == 'L')
        PartSums.LA += v;
    else if (part == 'M')
        PartSums.MA += v;
    else
        PartSums.EQ += v;
}

// Stores three prices or amounts: with an override their sum goes to that
// part alone.
void StoreThree(Line& l, bool price, double la, double ma, double eq) {
    if (!l.override.empty()) {
        const double sum = (la + ma) + eq;
        for (char part : {'L', 'M', 'E'}) {
            l.Put(Line::Field(price, "", part), part == l.override[0] ? sum : 0.0);
        }
        return;
    }
    l.Put(Line::Field(price, "", 'L'), la);
    l.Put(Line::Field(price, "", 'M'), ma);
    l.Put(Line::Field(price, "", 'E'), eq);
}

// The line's three amounts to PartSums (unless it is marked "*").
void AddAll(const Line& l) {
    if (l.Marked()) return;
    PartSums.LA += l.N(lf::LA);
    PartSums.MA += l.N(lf::MA);
    PartSums.EQ += l.N(lf::EQ);
}

// The same, an override adding its one part.
void AddThree(const Line& l) {
    if (l.Marked()) return;
    if (!l.override.empty()) {
        AddPart(l.override[0], l.N(Line::Field(false, l.override, 'L')));
        return;
    }
    AddAll(l);
}

bool AllZero(const Line& l, bool price) {
    return l.N(Line::Field(price, "", 'L')) == 0 && l.N(Line::Field(price, "", 'M')) == 0 &&
           l.N(Line::Field(price, "", 'E')) == 0;
}

// The fields read from a resource row: its unit and the three columns of
// each part's price.
namespace rf {
enum F { QUNIT, LA1, MA1 = LA1 + 3, EQ1 = MA1 + 3, Count = EQ1 + 3 };
}
const int* ResourceFields(const xbase::Table& row) {
    thread_local FieldNumbers numbers{"F_QUNIT", "F_LA1", "F_LA2", "F_LA3", "F_MA1",
                                      "F_MA2",   "F_MA3", "F_EQ1", "F_EQ2", "F_EQ3"};
    return numbers.In(row);
}

// A resource row found by a line: its record and the fields read from it
// so far (bit rf::F of `known`).
struct ResourceEntry {
    uint32_t rec = 0;
    uint32_t known = 0;
    std::string unit;  // F_QUNIT without trailing blanks
    std::string upper; // the same trimmed, in capitals
    double price[rf::Count] = {};
};

// The resource rows found so far, by table and code. A calculation reads
// the resource tables and never writes them, so a code found once is stood
// on again by its record (a plain Go, no index seek) while the table keeps
// its order and the record still holds the code; while the table is held
// (nobody else writes it) the fields already read are taken as read.
// BeginCalc forgets them.
struct ResourceRecs {
    uint64_t layout = 0; // the table as opened (a reopened one starts over)
    int order = -1;
    int codeField = -1;
    std::unordered_map<std::string, ResourceEntry> rows;
};
// By table (the few resource tables of a calculation).
thread_local std::vector<std::pair<const xbase::Table*, ResourceRecs>> resourceRecs;

ResourceRecs& ResourceRecsOf(const xbase::Table& d) {
    for (auto& [table, recs] : resourceRecs)
        if (table == &d) return recs;
    return resourceRecs.emplace_back(&d, ResourceRecs{}).second;
}

constexpr uint32_t Bit(int f) {
    return 1u << f;
}

// The resource row of the line's child (JLME in an equipment-cost
// analysis) with the fields `need` (bits of rf::F) read; nullptr when the
// code is not there.
const ResourceEntry* ResourceRow(TProjInfo& p, int cls, int table, std::string_view child,
                                 uint32_t need) {
    TVynTable& t = p.Table(cls == ClassE ? TblJlme : table);
    if (!t.Active()) return nullptr;
    xbase::Area& a = t.Engine();
    xbase::Table& d = t.Data();
    ResourceRecs& known = ResourceRecsOf(d);
    if (known.order != a.IndexOrd() || known.layout != d.LayoutId()) {
        known.layout = d.LayoutId();
        known.order = a.IndexOrd();
        known.codeField = d.FieldIndex("F_CODE");
        known.rows.clear();
    }
    thread_local std::string key;
    PadInto(key, child);
    auto holds = [&] { return known.codeField >= 0 && d.Raw(known.codeField) == key; };
    ResourceEntry* row = nullptr;
    if (const auto it = known.rows.find(key); it != known.rows.end()) {
        ResourceEntry& e = it->second;
        if (!d.Held()) e.known = 0;
        if ((e.known & need) == need) return &e;
        if (xbase::Done(a.Go(e.rec)) && holds())
            row = &e;
        else
            known.rows.erase(it);
    }
    if (row == nullptr) {
        if (!a.Seek(key, false)) return nullptr;
        if (!holds()) {
            // Found, but not to be stood on again: read for this line only.
            thread_local ResourceEntry once;
            once = {};
            row = &once;
        } else {
            row = &known.rows[key];
            *row = {};
            row->rec = d.RecNo();
        }
    }
    const int* at = ResourceFields(d);
    for (uint32_t left = need & ~row->known; left != 0; left &= left - 1) {
        const int f = std::countr_zero(left);
        if (f == rf::QUNIT) {
            row->unit = TrimRight(d.GetString(at[f]));
            row->upper = MacroUpper(Trim(row->unit));
        } else {
            row->price[f] = d.GetDouble(at[f]);
        }
    }
    row->known |= need;
    return row;
}

// Labour and material lines share their shape: one part, a price looked up
// in the resource table and an amount from the quantity.
int OnePartLine(TProjInfo& p, int cls, const std::string& kind, char own) {
    Line l(p, cls);
    const double ratio = l.procurement ? 100.0 : l.N(lf::QINC);
    const lf::F ownPrice = own == 'L' ? lf::LA0 : lf::MA0;
    double price = l.N(ownPrice);
    if (price == 0) {
        const int column = Column(own == 'L' ? p.AcostLa : p.AcostMa);
        const int priceField = (own == 'L' ? rf::LA1 : rf::MA1) + column - 1;
        const ResourceEntry* child =
            ResourceRow(p, cls, own == 'L' ? TblLCode : TblMCode, l.d.Raw(l.at[lf::CODE1]),
                        Bit(rf::QUNIT) | Bit(priceField));
        if (child == nullptr) return 1;
        double f = 1;
        if (!l.procurement) {
            if (own == 'L' && l.V(lf::TUNIT) != "D" && (l.N(lf::QVAL) == 0 || l.N(lf::TMOD) == 0))
                return 10;
            if (!CurrencyVariable(f, child->unit, kind)) return 10;
        }
        price = child->price[priceField];
        if (f != 1) price = Cut(price * f, CurPriceDec);
        if (!l.procurement) {
            if (own == 'L') {
                // Hours or months per day: (QVAL x price) / TMOD.
                if (l.V(lf::TUNIT) != "D")
                    price = Cut((l.N(lf::QVAL) * price) / l.N(lf::TMOD), CurPriceDec);
            } else if (MacroUpper(l.S(lf::QUNIT)) != child->upper) {
                // Unit conversion: (QVAL x price) / QMOD.
                if (l.N(lf::QMOD) == 0 || l.N(lf::QVAL) == 0) return 10;
                price = Cut((l.N(lf::QVAL) * price) / l.N(lf::QMOD), CurPriceDec);
            }
            if (l.bill && ratio != 100) price = Cut((price * ratio) * 0.01, CurPriceDec);
        }
        l.Put(Line::Field(true, l.override, own), price);
    }
    const lf::F amountField = Line::Field(false, l.override, own);
    if (l.N(own == 'L' ? lf::LA : lf::MA) == 0) {
        const double q = l.N(lf::QQTY);
        const double a =
            l.bill ? Cut(q * price, CurAmountDec) : Cut(((q * price) * ratio) * 0.01, CurAmountDec);
        l.Put(amountField, a);
    }
    if (const int r = l.Commit()) return r;
    const std::string_view supply = l.V(lf::TUNIT);
    const bool separate = own == 'M' && (supply == "2" || supply == "3");
    if (!l.Marked() && !separate)
        AddPart(l.override.empty() ? own : l.override[0], l.N(amountField));
    return 0;
}

} // namespace

int CalcLabourLine(TProjInfo& project, int codeClass, const std::string& kindLetter) {
    return OnePartLine(project, codeClass, kindLetter, 'L');
}

int CalcMaterialLine(TProjInfo& project, int codeClass, const std::string& kindLetter) {
    return OnePartLine(project, codeClass, kindLetter, 'M');
}

int CalcExpenseLine(TProjInfo& project, int codeClass, const std::string& kindLetter) {
    Line l(project, codeClass);
    const double ratio = l.N(lf::QINC);
    double pL = l.N(lf::LA0), pM = l.N(lf::MA0), pE = l.N(lf::EQ0);
    if (pL == 0 && pM == 0 && pE == 0) {
        double f = 1;
        const std::string_view child = l.V(lf::CODE1);
        if (child.size() == 1) {
            // The lump sum keeps its three prices in TMOD, TQTY and QVAL.
            if (!CurrencyVariable(f, l.S(lf::QUNIT), kindLetter)) return 10;
            pL = l.N(lf::TMOD), pM = l.N(lf::TQTY), pE = l.N(lf::QVAL);
        } else {
            const int n = Column(project.AcostEq) - 1;
            const ResourceEntry* row = ResourceRow(project, codeClass, TblGCode, child,
                                                   Bit(rf::QUNIT) | Bit(rf::LA1 + n) |
                                                       Bit(rf::MA1 + n) | Bit(rf::EQ1 + n));
            if (row == nullptr) return 1;
            if (!CurrencyVariable(f, row->unit, kindLetter)) return 10;
            pL = row->price[rf::LA1 + n], pM = row->price[rf::MA1 + n],
            pE = row->price[rf::EQ1 + n];
        }
        for (double* v : {&pL, &pM, &pE}) {
            if (f != 1) *v = Cut(*v * f, CurPriceDec);
            if (l.bill && ratio != 100) *v = Cut((*v * ratio) * 0.01, CurPriceDec);
        }
        l.Put(lf::LA0, pL);
        l.Put(lf::MA0, pM);
        l.Put(lf::EQ0, pE);
    }
    if (AllZero(l, false)) {
        const double q = l.bill ? l.N(lf::QQTY) : (l.N(lf::QQTY) * ratio) * 0.01;
        double aL = pL * q, aM = pM * q, aE = pE * q;
        RoundCostParts(project, aL, aM, aE, ((pL + pM) + pE) * q, CurAmountDec);
        l.Put(lf::LA, aL);
        l.Put(lf::MA, aM);
        l.Put(lf::EQ, aE);
    }
    if (const int r = l.Commit()) return r;
    AddAll(l);
    return 0;
}

int CalcNestedItemLine(TProjInfo& project, int codeClass) {
    Line l(project, codeClass);
    double pL = l.N(lf::LA0), pM = l.N(lf::MA0), pE = l.N(lf::EQ0);
    if (pL == 0 && pM == 0 && pE == 0) {
        double rL = 1, rM = 1, rE = 1;
        if (!l.procurement && l.bill) {
            const double b = l.N(lf::QINC) * 0.01;
            rL = (l.N(lf::TMOD) * b) * 0.01;
            rM = (l.N(lf::TQTY) * b) * 0.01;
            rE = (l.N(lf::QVAL) * b) * 0.01;
        }
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(codeClass, detailIndex, listIndex);
        TVynTable& ownList = project.Table(listIndex);
        const uint32_t listRec = ownList.RecNo();
        const std::string child = l.S(lf::CODE1);
        const int childClass = ClassOfCode(project, child);
        if (childClass < 0) {
            ownList.Go(listRec);
            return 1;
        }
        TablesOfClass(childClass, detailIndex, listIndex);
        xbase::Table& c = project.Table(listIndex).Data();
        const int* cat = ItemFieldNumbers(c);
        const double childQty = c.GetDouble(cat[itf::QQTY]);
        const double qc = childQty == 0 ? 1 : childQty;
        double d = l.N(lf::QMOD) != childQty ? l.N(lf::QMOD) / qc : 1;
        if (d == 0) d = 1;
        if (d == 1 && rL == 1 && rM == 1 && rE == 1) {
            pL = c.GetDouble(cat[itf::LA]), pM = c.GetDouble(cat[itf::MA]),
            pE = c.GetDouble(cat[itf::EQ]);
        } else {
            pL = Cut((c.GetDouble(cat[itf::LA]) * d) * rL, CurPriceDec);
            pM = Cut((c.GetDouble(cat[itf::MA]) * d) * rM, CurPriceDec);
            pE = Cut((c.GetDouble(cat[itf::EQ]) * d) * rE, CurPriceDec);
        }
        ownList.Go(listRec);
        StoreThree(l, true, pL, pM, pE);
    }
    if (AllZero(l, false)) {
        double q = l.N(lf::QQTY);
        double aL, aM, aE, total;
        if (!l.bill && !l.procurement) {
            q = (l.N(lf::QINC) * l.N(lf::QQTY)) * 0.01;
            const double tm = l.N(lf::TMOD), tq = l.N(lf::TQTY), qv = l.N(lf::QVAL);
            aL = (tm * (pL * q)) * 0.01;
            aM = (tq * (pM * q)) * 0.01;
            aE = (qv * (pE * q)) * 0.01;
            total = ((((tm * pL) * 0.01) + ((tq * pM) * 0.01)) + ((qv * pE) * 0.01)) * q;
        } else {
            aL = pL * q, aM = pM * q, aE = pE * q;
            total = ((pL + pM) + pE) * q;
        }
        RoundCostParts(project, aL, aM, aE, total, CurAmountDec);
        StoreThree(l, false, aL, aM, aE);
    }
    if (const int r = l.Commit()) return r;
    AddThree(l);
    return 0;
}

int CalcEquipItemLine(TProjInfo& project, int codeClass) {
    Line l(project, codeClass);
    const double ratio = l.procurement ? 100.0 : l.N(lf::QINC);
    double pL = l.N(lf::LA0), pM = l.N(lf::MA0), pE = l.N(lf::EQ0);
    if (pL == 0 && pM == 0 && pE == 0) {
        TVynTable& e = project.Table(TblECode2);
        if (!e.Active() || !e.Engine().Seek(Pad(l.S(lf::CODE1)), false)) return 1;
        const int* at = ItemFieldNumbers(e.Data());
        pL = e.Data().GetDouble(at[itf::LA]), pM = e.Data().GetDouble(at[itf::MA]),
        pE = e.Data().GetDouble(at[itf::EQ]);
        if (!l.procurement && l.V(lf::TUNIT) != "H") {
            if (l.N(lf::TMOD) == 0 || l.N(lf::QVAL) == 0) return 10;
            const double c = l.N(lf::QVAL) / l.N(lf::TMOD);
            for (double* v : {&pL, &pM, &pE})
                *v = Cut(*v * c, CurPriceDec);
        }
        if (l.bill && ratio != 100) {
            for (double* v : {&pL, &pM, &pE})
                *v = Cut((*v * ratio) * 0.01, CurPriceDec);
        }
        StoreThree(l, true, pL, pM, pE);
    }
    // A negative quantity gives units per hour.
    const double q0 = l.N(lf::QQTY);
    double q = 0;
    if (l.bill)
        q = q0 < 0 ? -1 / q0 : q0 > 0 ? q0 : 0;
    else
        q = q0 < 0 ? ((-ratio) * 0.01) / q0 : q0 > 0 ? (ratio * 0.01) * q0 : 0;
    if (AllZero(l, false)) {
        const double op = l.N(lf::QMOD);
        const double aL = pL * q, aE = pE * q;
        double aM, total;
        if (op < 0) {
            // A fixed quantity of fuel and the like.
            aM = (((-op) * pM) * ratio) * 0.01;
            total = aM + ((pL + pE) * q);
        } else {
            const double h =
                ActualOperatingTime(op * q, UserConfig.OPDecimal, UserConfig.OPDecimalOption);
            aM = pM * h;
            total = ((pL * q) + (pM * h)) + (pE * q);
        }
        double la = aL, ma = aM, eq = aE;
        RoundCostParts(project, la, ma, eq, total, CurAmountDec);
        StoreThree(l, false, la, ma, eq);
    }
    if (const int r = l.Commit()) return r;
    AddThree(l);
    return 0;
}

void ForgetResourceRows() {
    resourceRecs.clear();
}

double ActualOperatingTime(double hours, int decimals, int option) {
    if (option == OpDecimalRound) return Cut(hours + 0.5 * std::pow(0.1, decimals), decimals);
    if (option == OpDecimalRoundUp) return Cut(hours + std::pow(0.1, decimals), decimals);
    return Cut(hours, decimals);
}

int CalcSummaryLink(TProjInfo& project) {
    Line l(project, ClassJ);
    const std::string child = l.d.GetString(l.at[lf::CODE1]);
    if (child.empty() || child[0] == ' ') return 0;
    const size_t dot = child.find('.');
    static const lf::F own[6] = {lf::LA0, lf::MA0, lf::EQ0, lf::LA, lf::MA, lf::EQ};
    if (dot == std::string::npos) {
        TVynTable& n = project.Table(TblNCode2);
        if (!n.Active() || !n.Engine().Seek(Pad(child), false)) return 1;
        const int* at = ItemFieldNumbers(n.Data());
        for (int i = 0; i < 6; ++i)
            l.Put(own[i], n.Data().GetDouble(at[itf::LA + i % 3]));
    } else {
        const std::string key =
            Pad(child.substr(0, dot)) + PadLeft(Variant(Trim(child.substr(dot + 1))), 5);
        TVynTable& n = project.Table(TblNCode1);
        if (!n.Active() || !n.Engine().Seek(key, false)) return 1;
        const int* at = LineFieldNumbers(n.Data());
        for (int i = 0; i < 6; ++i)
            l.Put(own[i], n.Data().GetDouble(at[own[i]]));
    }
    if (const int r = l.Commit()) return r;
    AddAll(l);
    return 0;
}

} // namespace vyn
