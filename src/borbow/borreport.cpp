/*
 * Turns the BOR rows of one item into lines, either for a paged report or for an unpaged view, and
 * writes such lines to a DBF table. A row's key is a code plus a three-character suffix, which
 * GetGubun takes apart; equal ends of the suffix make a row direct, different ends make it moved.
 * BuildBorLines sorts the rows, walks the direct ones and then the moved ones, and feeds them to a
 * Builder that holds the running sums, the page count and the finished lines. TableBorReportSource
 * answers the Builder from the project tables, and ReadBorRows fetches the rows.
 */
#include "borbow/borreport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

// Width in bytes of a code as the tables are searched with it; also the width of F_CODE in the
// written table.
constexpr int kCodeWidth = 12;

// Cuts or fills with blanks to exactly `width` bytes, not characters. The table lookups here seek
// with such a key, and the read loops compare the stored field with it, so an unpadded code would
// end those loops at once.
std::string Padded(const std::string& code, int width = kCodeWidth) {
    std::string s = code.substr(0, std::min<size_t>(code.size(), size_t(width)));
    s.resize(size_t(width), ' ');
    return s;
}

// "2" or "3" when the applied column is 2 or 3, else "1".
std::string ColumnLetter(int acost) {
    return acost == 2 ? "2" : acost == 3 ? "3" : "1";
}

// Group titles of the report's direct rows, by the first letter of the key. A letter outside the
// list, or the blank Ch gives for a missing one, takes the default title.
const char* FirstTitle(char letter) {
    switch (letter) {
    case 'L':
        return "직  종     ";
    case 'E':
        return "장  비     ";
    case 'M':
        return "사 급 자 재";
    case 'N':
        return "관 급 자 재";
    case 'O':
        return "별 산 자 재";
    case 'G':
        return "계약단가/경비";
    default:
        return "기   타  ";
    }
}

const char* FirstTotal(char letter) {
    switch (letter) {
    case 'L':
        return "*** 투 입 노 무 비 합 계 ***";
    case 'E':
        return "*** 투 입 장 비 비 합 계 ***";
    case 'M':
        return "*** 투 입 재 료 비 (사 급) 합 계 ***";
    case 'N':
        return "*** 투 입 재 료 비 (관 급) 합 계 ***";
    case 'O':
        return "*** 투 입 재 료 비 (별 산) 합 계 ***";
    case 'G':
        return "*** 투 입 계약단가/경비 합 계 ***";
    default:
        return "*** 기  타  합  계 *** ";
    }
}

const char* ViewTitle(char letter) {
    switch (letter) {
    case 'L':
        return "< 직  종 >";
    case 'E':
        return "<장  비>";
    case 'M':
        return "<사 급 자 재>";
    case 'N':
        return "<관 급 자 재>";
    case 'O':
        return "<별 산 자 재>";
    case 'G':
        return "<계약단가/경비>";
    default:
        return "<기   타>";
    }
}

const char* ViewTotal(char letter) {
    switch (letter) {
    case 'L':
        return "▶투입노무비합계◀";
    case 'E':
        return "▶투입장비합계◀";
    case 'M':
        return "▶투입재료비(사급)합계◀";
    case 'N':
        return "▶투입재료비(관급)합 계◀";
    case 'O':
        return "▶투입재료비(별산)합계◀";
    case 'G':
        return "▶투입계약단가/경비합계◀";
    default:
        return "▶기  타  합  계◀";
    }
}

// `kind` is the suffix's first letter and `part` its last, so "M=L" gives "자재비에 대한 노무비". The view
// form puts the same words in angle brackets.
std::string MovedTitle(char kind, char part, bool view) {
    const std::string k = kind == 'L'   ? "노무비에 대한"
                          : kind == 'E' ? "경비에 대한"
                          : kind == 'M' ? "자재비에 대한"
                                        : "기타비용에 대한";
    const std::string w = part == 'L' ? "노무비" : part == 'M' ? "재료비" : "경비";
    return view ? "<" + k + " " + w + ">" : k + " " + w;
}

// The total is worded by the part the cost moved to; the kind it came from shows only in the
// group's title.
const char* MovedTotal(char part, bool view) {
    if (view)
        return part == 'L'   ? "▶기타노무비합계◀"
               : part == 'E' ? "▶기타경비합계◀"
                             : "▶기타재료비합계◀";
    return part == 'L'   ? "*** 기 타 노 무 비 합 계 ***"
           : part == 'E' ? "*** 기 타 경 비 합 계 ***"
                         : "*** 기 타 재 료 비 합 계 ***";
}

// A blank stands for an empty string, so that the switches on a letter fall to their default
// instead of reading past the end.
char Ch(const std::string& s) {
    return s.empty() ? ' ' : s[0];
}

// Any kind but 'L' and 'M' is priced as equipment.
long double PartPrice(const BorResource& r, char kind) {
    return kind == 'L' ? r.la : kind == 'M' ? r.ma : r.eq;
}

// Collects lines while BuildBorLines walks the rows. The caller must keep the order: Header opens
// a group, Take adds the rows of one code, Content turns the sums into a line, ResetSums clears
// them for the next code, and Total closes the group before ResetGroup. Content and Total read the
// running sums, so a reset made too early loses an amount.
class Builder {
public:
    // view: the item view's form (no pages, no lump-sum line or list).
    Builder(BorReportSource& src, std::string item, int lastLine, bool view)
        : src_(src), item_(std::move(item)), last_(std::max(1, lastLine)), view_(view) {}

    std::string FirstHeader(char letter) const {
        return view_ ? ViewTitle(letter) : FirstTitle(letter);
    }
    std::string MovedHeader(char kind, char part) const { return MovedTitle(kind, part, view_); }

    // The finished lines in printing order, title and total lines included; BuildBorLines returns
    // a copy of it.
    std::vector<BorRptLine> out;

    // A resource looked up once per build.
    const std::optional<BorResource>& Lookup(char letter, const std::string& code) {
        // The code is trimmed because Take passes it as cut from the key and Content passes it
        // padded; both must meet the same entry. A failed lookup is kept too, so a missing
        // resource is searched once. Map entries stay in place, so the returned reference survives
        // later lookups.
        const std::string key = letter + Trim(code);
        auto it = resources_.find(key);
        if (it == resources_.end()) it = resources_.emplace(key, src_.Resource(letter, code)).first;
        return it->second;
    }

    // Adds a row of the current code to the sums.
    void Take(const BorRptRow& row) {
        // Price and weight stay 1 for classes other than E and G and for the bare lump-sum code
        // "G". Amounts for that code are then its plain quantities added up.
        const std::string code = GetGubun(row.key, "CODE");
        const char cls = Ch(GetGubun(row.key, "1"));
        const char kind = Ch(GetGubun(row.key, "50"));
        long double price = 1, weight = 1;
        if (code != "G" && (cls == 'E' || cls == 'G')) {
            const auto& r = Lookup(cls, code);
            // Only the price of the part named by this row's suffix counts here, not the
            // resource's whole price.
            price = r ? PartPrice(*r, kind) : 0;
            // A missing resource keeps its quantity (priced 0).
            weight = r ? price : 1;
            // Remembers which price parts were used, so that Content prices the line with these
            // parts alone. A repeated letter does no harm, as Content tests each part once.
            if (r) kinds_ += kind;
        }
        priceSum_ += price;
        amountSum_ += row.qty * price;
        weightSum_ += weight;
        // Weighting by price makes one quantity stand for rows with different ones. With 2 at a
        // labour price of 100 and 4 at a material price of 50, the sums are 400 and 150, the
        // quantity is 2.667, and times the price of 150 it gives back 400.
        weightedQty_ += row.qty * weight;
    }
    void ResetSums() {
        priceSum_ = amountSum_ = weightSum_ = weightedQty_ = 0;
        kinds_.clear();
    }

    void Header(const std::string& title) {
        ++page_;
        // The title line is not counted, so a group's first page takes `last_` lines below its
        // title.
        lines_ = 0;
        title_ = title;
        BorRptLine l;
        l.page = page_;
        l.sos = "T";
        l.des = title;
        out.push_back(l);
    }

    // Makes room for one line and must run before the line's page is set, since it may turn the
    // page. With `last_` at 2 the third call starts a new page, repeats the group's title there
    // and counts that line as the first.
    void NextLine() {
        if (view_) return;
        if (++lines_ > last_) {
            ++page_;
            lines_ = 1;
            BorRptLine l;
            l.page = page_;
            l.sos = "T";
            l.des = title_;
            out.push_back(l);
        }
    }

    // Builds the line of the code whose rows were just taken; `key` may be any of those rows. It
    // reads the sums but does not clear them.
    void Content(const std::string& key) {
        const char cls = Ch(GetGubun(key, "1"));
        // Classes N and O are materials under another heading: their price is looked up, and their
        // line listed, under the letter M, while the group keeps its own title and total.
        const char letter = cls == 'N' || cls == 'O' ? 'M' : cls;
        std::string code = Padded(GetGubun(key, "CODE"));
        // Padded returns 12 bytes even for an empty code, so the first byte exists.
        code[0] = letter;
        // With one row, or with equal quantities, this is simply that quantity. The test avoids a
        // division by zero when the prices found add up to 0; the line then shows quantity 0.
        long double qty = weightSum_ != 0 ? weightedQty_ / weightSum_ : 0;
        BorRptLine l;
        long double prc = 0;
        const bool known = letter == 'L' || letter == 'M' || letter == 'E' || letter == 'G';
        static const std::optional<BorResource> none;
        const auto& r = known ? Lookup(letter, code) : none;
        if (r) {
            l.des = r->des;
            l.size = r->size;
            l.unit = r->unit;
            if (letter == 'L')
                prc = r->la;
            else if (letter == 'M')
                prc = r->ma;
            else
                // The parts the line's rows carry, so that a part moved to
                // another cost part is not priced twice.
                for (char k : std::string("LME"))
                    if (kinds_.find(k) != std::string::npos) prc += PartPrice(*r, k);
        } else if (Trim(code) == "G") {
            l.des = "각종 Lump-Sum 금액";
            l.unit = "식";
            // quantity × price sum, i.e. the sum of the lump amounts.
            prc = amountSum_;
            // The sums already hold the money: lump rows of 300 and 200 give a price of 500 once.
            // The weighted quantity would be 250 here and must not multiply it.
            qty = 1;
        }
        long double amt = prc * qty;
        // A price in another currency counts in won: (price × rate, cut to
        // the material price digits) × quantity; the price stays as listed.
        const auto factor = src_.CurrencyFactor(Trim(l.unit));
        if (!factor) return; // the rate cannot be evaluated: no line
        // The converted price is cut before it is multiplied: 1.5 at a rate of 1300.55 with no
        // decimals is 1950, and three of them make 5850, not 5852.
        if (*factor != 1) amt = CutDecimals(prc * *factor, src_.MaterialPriceDigits()) * qty;
        // The sheet adds up as printed: a total is the sum of its lines in
        // whole won. The report prints the first pass's lump sums on one
        // line of their own, which its group's total takes in (Total).
        if (Trim(code) == "G" && !view_) {
            // Kept uncut until Total, which cuts the collected sum once for the single lump-sum
            // line.
            lumpTotal_ += amt;
            if (moved_) groupTotal_ += CutDecimals(amt, 0);
            return;
        }
        // Each amount is cut before adding: two lines of 100.6 print as 100 and total 200, where a
        // sum cut at the end would show 201.
        groupTotal_ += CutDecimals(amt, 0);
        NextLine();
        l.page = page_;
        l.code = view_ ? code : StripUnderscore(code);
        // Quantity and price are cut for storing only after the amount was worked out from the
        // full values, so the stored pair multiplied may differ slightly from the amount.
        l.qty = CutDecimals(qty, 7);
        l.prc = CutDecimals(prc, 7);
        l.amt = CutDecimals(amt, 0);
        out.push_back(l);
    }

    // `key` is the last row of the group being closed; its class picks the wording of a direct
    // total, its suffix that of a moved one. The last Content of the group must have run before.
    void Total(const std::string& key, bool moved) {
        const char cls = Ch(GetGubun(key, "1"));
        if (view_) {
            BorRptLine t;
            t.des = moved ? MovedTotal(Ch(GetGubun(key, "100")), true) : ViewTotal(cls);
            t.amt = CutDecimals(groupTotal_, 0);
            out.push_back(t);
            return;
        }
        if (!moved && cls == 'G') {
            NextLine();
            BorRptLine l;
            l.page = page_;
            l.code = "G";
            l.des = "각종 Lump-Sum 금액";
            l.unit = "식";
            l.amt = CutDecimals(lumpTotal_, 0);
            // Content left the direct lump sums out of the group total, so they enter it here,
            // once, with the amount as printed.
            groupTotal_ += l.amt;
            out.push_back(l);
        }
        NextLine();
        BorRptLine t;
        t.page = page_;
        t.des = moved ? MovedTotal(Ch(GetGubun(key, "100")), false) : FirstTotal(cls);
        t.amt = CutDecimals(groupTotal_, 0);
        out.push_back(t);
        if (!moved && cls == 'G') LumpList();
    }

    // Starts a page of its own after the total of the direct G group and names the items the lump
    // sums come from. The group's totals are closed by then and nothing here changes them.
    void LumpList() {
        ++page_;
        // Unlike a group title, this heading counts as a line of the page.
        lines_ = 1;
        BorRptLine head;
        head.page = page_;
        head.des = "  < Lump-Sum 리스트 >";
        out.push_back(head);
        for (const BorLumpItem& it : src_.LumpItems(item_)) {
            if (it.lumpQty == 0) continue;
            NextLine();
            BorRptLine l;
            l.page = page_;
            l.des = it.des;
            l.bigo = it.code;
            // Such an item gets its whole lump quantity on one line, with no detail lines below
            // it.
            if (!it.billItem) {
                l.amt = CutDecimals(it.lumpQty, 0);
                out.push_back(l);
                continue;
            }
            // An index, not a reference: the detail lines pushed next may move the vector's
            // storage, and the item's amount is filled in only after them.
            const size_t at = out.size();
            out.push_back(l);
            long double sum = 0;
            for (const BorLumpItem::Line& d : it.lines) {
                if (d.amount == 0) continue;
                NextLine();
                BorRptLine dl;
                dl.page = page_;
                dl.des = " " + Trim(it.code) + "." + std::to_string(d.seq);
                dl.amt = CutDecimals(d.amount, 0);
                out.push_back(dl);
                sum += dl.amt; // as printed
            }
            if (out.size() == at + 1) {
                // No lump-sum line below it: the item's line goes, and so
                // does the place it took on the page.
                out.erase(out.begin() + long(at));
                --lines_;
            } else {
                out[at].amt = sum;
            }
        }
    }

    // Clears the group total only; the sums of the current code have their own reset.
    void ResetGroup() { groupTotal_ = 0; }
    // The second pass (moved rows) begins.
    void StartMoved() { moved_ = true; }

private:
    BorReportSource& src_;
    std::string item_;
    // Lines per page, at least 1; a smaller value from the caller is raised.
    int last_;
    bool view_;
    // `page_` runs on through both passes and the lump-sum list, while `lines_` restarts on each
    // page.
    int page_ = 0, lines_ = 0;
    std::string title_;
    // Sums over the rows of the current code, cleared together by ResetSums.
    long double priceSum_ = 0, amountSum_ = 0, weightSum_ = 0, weightedQty_ = 0;
    // `groupTotal_` belongs to the open group and is reset between groups; `lumpTotal_` gathers
    // the lump sums and is not reset.
    long double groupTotal_ = 0, lumpTotal_ = 0;
    bool moved_ = false;
    // Suffix letters of the price parts found for the current code, such as "LM".
    std::string kinds_;
    std::map<std::string, std::optional<BorResource>> resources_;
};

// "E001L=L" is direct, "E001L=M" is moved. The length test matters because both parts of a shorter
// key come back empty and would compare equal.
bool IsDirect(const std::string& key) {
    return key.size() >= 3 && GetGubun(key, "50") == GetGubun(key, "100");
}

} // namespace

// Cuts a key from its end, so the code may have any length. "E001L=M" gives E for "1", E001 for
// "CODE", L for "50", M for "100" and L=M for "E=L". A key under three characters has only its
// first letter, and an unknown part name gives an empty string.
std::string GetGubun(const std::string& keyIn, const std::string& part) {
    const std::string key = Trim(keyIn);
    if (key.empty()) return {};
    const size_t n = key.size();
    if (part == "1") return key.substr(0, 1);
    if (n < 3) return {};
    if (part == "50") return key.substr(n - 3, 1);
    if (part == "100") return key.substr(n - 1, 1);
    if (part == "E=L") return key.substr(n - 3);
    if (part == "CODE") return key.substr(0, n - 3);
    return {};
}

namespace {

std::vector<BorRptLine> BuildBorLines(const std::vector<BorRptRow>& rowsIn, BorReportSource& source,
                                      const std::string& item, int lastLine, bool view,
                                      const std::function<bool()>& step,
                                      const BorMovedSteps& movedStep) {
    // Key order of the stored table (keys padded to 15, bytes compared).
    // Keys padded to 15 and trimmed again, so that the plain comparison is
    // the padded one.
    std::vector<BorRptRow> rows = rowsIn;
    for (BorRptRow& r : rows)
        r.key = Padded(Trim(r.key), 15);
    // The class letter is the first byte, so each class comes out as one block, which the group
    // breaks below rely on. Rows with equal keys keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BorRptRow& a, const BorRptRow& b) { return a.key < b.key; });
    for (BorRptRow& r : rows)
        r.key = TrimRight(r.key);
    Builder b(source, item, lastLine, view);

    // Direct rows, by class letter and code.
    const BorRptRow* prev = nullptr;
    for (const BorRptRow& r : rows) {
        // Asked for every row, moved ones included. On false the lines made so far are returned,
        // with the open group lacking its last line and total.
        if (step && !step()) return b.out;
        if (!IsDirect(r.key)) continue;
        if (!prev) {
            b.Header(b.FirstHeader(Ch(GetGubun(r.key, "1"))));
        } else if (GetGubun(r.key, "1") != GetGubun(prev->key, "1")) {
            // The sums still belong to the previous code, so its line and then its group's total
            // must be written before the resets and the new title.
            b.Content(prev->key);
            b.Total(prev->key, false);
            b.ResetSums();
            b.ResetGroup();
            b.Header(b.FirstHeader(Ch(GetGubun(r.key, "1"))));
        } else if (GetGubun(r.key, "CODE") != GetGubun(prev->key, "CODE")) {
            b.Content(prev->key);
            b.ResetSums();
        }
        // Taken only after the breaks above, otherwise the row would count towards the previous
        // code.
        b.Take(r);
        prev = &r;
    }
    if (prev) {
        // The loop writes a code only when the next one arrives, so the last code and group are
        // closed here.
        b.Content(prev->key);
        b.Total(prev->key, false);
    }

    // Moved rows, by suffix, one line each.
    std::vector<BorRptRow> moved;
    for (const BorRptRow& r : rows)
        if (!IsDirect(r.key)) moved.push_back(r);
    // The sort is stable, so rows with the same suffix stay in key order. Grouping is by suffix
    // alone, and one group may mix classes.
    std::stable_sort(moved.begin(), moved.end(), [](const BorRptRow& a, const BorRptRow& c) {
        return GetGubun(a.key, "E=L") < GetGubun(c.key, "E=L");
    });
    // The last direct code's sums and group total are still standing after its final line.
    b.ResetSums();
    b.ResetGroup();
    b.StartMoved();
    prev = nullptr;
    const int movedCount = int(moved.size());
    // Reported even when there are no moved rows, then as 0 of 0.
    if (movedStep) movedStep(0, movedCount);
    int movedDone = 0;
    for (const BorRptRow& r : moved) {
        const std::string suffix = GetGubun(r.key, "E=L");
        if (!prev || suffix != GetGubun(prev->key, "E=L")) {
            if (prev) {
                b.Total(prev->key, true);
                b.ResetGroup();
            }
            b.Header(b.MovedHeader(Ch(GetGubun(r.key, "50")), Ch(GetGubun(r.key, "100"))));
        }
        b.Take(r);
        // Each row gets its own line, even when the next row has the same code, so the weight
        // cancels out and a priced row shows its own quantity.
        b.Content(r.key);
        b.ResetSums();
        prev = &r;
        if (movedStep) movedStep(++movedDone, movedCount);
    }
    if (prev) b.Total(prev->key, true);
    return b.out;
}

} // namespace

// `item` serves only to fetch the lump-sum list; the rows passed in must already be those of that
// item.
std::vector<BorRptLine> BuildBorReportLines(const std::vector<BorRptRow>& rows,
                                            BorReportSource& source, const std::string& item,
                                            int lastLine, const std::function<bool()>& step,
                                            const BorMovedSteps& moved) {
    return BuildBorLines(rows, source, item, lastLine, false, step, moved);
}

std::vector<BorRptLine> BuildBorViewLines(const std::vector<BorRptRow>& rows,
                                          BorReportSource& source,
                                          const std::function<bool()>& step,
                                          const BorMovedSteps& moved) {
    // The empty item and the 1 line per page have no effect, since the view form neither counts
    // lines nor lists lump sums.
    std::vector<BorRptLine> lines = BuildBorLines(rows, source, "", 1, true, step, moved);
    for (BorRptLine& l : lines)
        l.page = 0;
    return lines;
}

TableBorReportSource::TableBorReportSource(TProjInfo& project, Collect collect)
    : p_(project), collect_(std::move(collect)) {}

// Finds a resource in the table of its letter and reads the unit prices from the applied cost
// columns: with AcostLa at 2, labour comes from F_LA2. Equipment uses the plain columns, and G
// takes all three prices by AcostEq. An unknown letter, a closed table or a missing code gives no
// value.
std::optional<BorResource> TableBorReportSource::Resource(char letter, const std::string& code) {
    int table = 0;
    std::string la = "F_LA", ma = "F_MA", eq = "F_EQ";
    switch (letter) {
    case 'L':
        table = TblLCode, la += ColumnLetter(p_.AcostLa);
        break;
    case 'M':
        table = TblMCode, ma += ColumnLetter(p_.AcostMa);
        break;
    case 'E':
        table = TblECode2;
        break;
    case 'G': {
        const std::string c = ColumnLetter(p_.AcostEq);
        table = TblGCode, la += c, ma += c, eq += c;
        break;
    }
    default:
        return std::nullopt;
    }
    TVynTable& t = p_.Table(table);
    if (!t.Active() || !t.Engine().Seek(Padded(Trim(code)), false)) return std::nullopt;
    xbase::Table& d = t.Data();
    BorResource r;
    r.des = TrimRight(d.GetString("F_DES"));
    r.size = TrimRight(d.GetString("F_SIZE"));
    r.unit = TrimRight(d.GetString("F_QUNIT"));
    // A column the table lacks counts as price 0 instead of failing the lookup.
    const auto num = [&](const std::string& f) -> long double {
        return d.FieldIndex(f) >= 0 ? d.GetDouble(f) : 0.0;
    };
    if (letter == 'L')
        r.la = num(la);
    else if (letter == 'M')
        r.ma = num(ma);
    else
        r.la = num(la), r.ma = num(ma), r.eq = num(eq);
    return r;
}

// For each code the collector returns, adds up the item's lump quantity from its BOR rows and
// reads its name and detail lines. Without a collector, or without a result from it, the list is
// empty.
std::vector<BorLumpItem> TableBorReportSource::LumpItems(const std::string& item) {
    std::vector<BorLumpItem> items;
    if (!collect_) return items;
    const auto codes = collect_(p_, item);
    if (!codes) return items;
    for (const std::string& c : *codes) {
        BorLumpItem it;
        it.code = Trim(c);
        for (const BorRptRow& r : ReadBorRows(p_, it.code)) {
            const std::string& k = r.key;
            // Matches the bare code G with a direct suffix: "GL=L" counts, "GL=M" and "G001L=L" do
            // not.
            if (k.size() == 4 && k[0] == 'G' && k[2] == '=' && k[1] == k[3]) it.lumpQty += r.qty;
        }
        TVynTable& n2 = p_.Table(TblNCode2);
        TVynTable& h2 = p_.Table(TblHCode2);
        const std::string key = Padded(it.code);
        // TblNCode2 has precedence; TblHCode2 is searched only when the code is not found there.
        if (n2.Active() && n2.Engine().Seek(key, false)) {
            it.des = TrimRight(n2.Data().GetString("F_DES"));
        } else if (h2.Active() && h2.Engine().Seek(key, false)) {
            it.des = TrimRight(h2.Data().GetString("F_DES"));
            it.billItem = false;
        }
        if (it.billItem) {
            TVynTable& n1 = p_.Table(TblNCode1);
            if (n1.Active())
                for (n1.Engine().Seek(key, true); !n1.Eof() && n1.Data().GetString("F_CODE") == key;
                     n1.Skip(1)) {
                    xbase::Table& d = n1.Data();
                    if (Trim(d.GetString("F_CODE1")) != "G") continue;
                    it.lines.push_back(
                        {int(d.GetDouble("F_SEQ")), (long double)d.GetDouble("F_LA") +
                                                        d.GetDouble("F_MA") + d.GetDouble("F_EQ")});
                }
        }
        items.push_back(std::move(it));
    }
    return items;
}

std::optional<long double> TableBorReportSource::CurrencyFactor(const std::string& unit) {
    double rate = 1;
    // The variables are loaded at the first call and kept for this object's life, so later changes
    // to them in the project are not picked up here.
    if (!variablesLoaded_) {
        variablesLoaded_ = true;
        LoadSanVar(p_);
        CopyVariables("G->N");
    }
    if (!CurrencyVariable(rate, unit, "")) return std::nullopt;
    return rate;
}

int TableBorReportSource::MaterialPriceDigits() {
    return p_.DecPMa;
}

// Returns the stored rows of one item, keys trimmed. A missing file, a table that does not open or
// a missing column gives an empty list, which the caller cannot tell from an item without rows.
std::vector<BorRptRow> ReadBorRows(TProjInfo& project, const std::string& item,
                                   const std::string& table) {
    std::vector<BorRptRow> rows;
    if (FindFileNoCase(project.ProjPath, table).empty()) return rows;
    TVynTable t;
    if (!t.OpenTable(project.ProjPath, table, "CDX")) return rows;
    t.SetOrder(1);
    const std::string key = Padded(Trim(item));
    xbase::Table& d = t.Data();
    const int code = d.FieldIndex("BM_CODE"), code1 = d.FieldIndex("BM_CODE1");
    const int qty = d.FieldIndex("BM_QTY");
    if (code < 0 || code1 < 0 || qty < 0) return rows;
    // Relies on the order set above to keep an item's rows together; an item without rows fails
    // the comparison at once.
    for (t.Engine().Seek(key, true); !t.Eof() && d.GetString(code) == key; t.Skip(1))
        rows.push_back({Trim(d.GetString(code1)), d.GetDouble(qty)});
    t.Close();
    return rows;
}

namespace {

// The report table (pages: F_PAGE first, F_INIT last) or the view table.
bool WriteLineTable(const std::string& folder, const std::string& name,
                    const std::vector<BorRptLine>& lines, const std::string* layoutMemo,
                    int qtyDecimals, std::string* fault) {
    std::filesystem::create_directories(folder);
    // Removes companion files of the same name as well, so that no old memo or index is left
    // beside the new table.
    DeleteFiles(TablePath(folder, name + ".*"));
    // The pointer, not the text, selects the form: an empty layout still makes a report table with
    // F_PAGE and F_INIT.
    const bool pages = layoutMemo != nullptr;
    std::vector<FieldDef> fields;
    if (pages) fields.push_back({"F_PAGE", 'N', 5, 0});
    const FieldDef body[] = {
        {"F_SOS", 'C', 1, 0},   {"F_CODE", 'C', 12, 0},          {"F_DES", 'C', 40, 0},
        {"F_SIZE", 'C', 40, 0}, {"F_QTY", 'N', 19, qtyDecimals}, {"F_UNIT", 'C', 6, 0},
        {"F_PRC", 'N', 19, 6},  {"F_AMT", 'N', 19, 6},           {"F_BIGO", 'C', 40, 0},
    };
    fields.insert(fields.end(), std::begin(body), std::end(body));
    if (pages) fields.push_back({"F_INIT", 'M', 10, 0});
    if (!TVynTable::CreateTableFile(folder, name + ".DBF", FoxDriver, fields)) return false;
    TVynTable t;
    t.SetExclusive(true);
    if (!t.OpenTable(folder, name + ".DBF", "CDX")) return false;
    xbase::Table& d = t.Data();
    bool first = true;
    // A line the disk cannot take fails the table, named in `fault` with
    // the file and why: no report goes on without a line or its layout.
    const auto refused = [&](xbase::Status s) {
        // The message is made while the table is still open, and the files are deleted only after
        // it is closed.
        if (fault) *fault = TableFaultText(t, s);
        t.Close(); // what it still writes out goes with the table
        DeleteFiles(TablePath(folder, name + ".*"));
        return false;
    };
    for (const BorRptLine& l : lines) {
        if (const xbase::Status s = d.Append(); !xbase::Done(s)) return refused(s);
        // The text puts are answered at the Commit (see xbase::Table::PutString).
        if (pages) xbase::Ignore(d.PutDouble("F_PAGE", l.page));
        xbase::Ignore(d.PutString("F_SOS", l.sos));
        xbase::Ignore(d.PutString("F_CODE", l.code));
        xbase::Ignore(d.PutString("F_DES", l.des));
        xbase::Ignore(d.PutString("F_SIZE", l.size));
        xbase::Ignore(d.PutString("F_UNIT", l.unit));
        // A number the field cannot hold fails the table, named in `fault`:
        // never a blank where a quantity or an amount belongs.
        const std::pair<const char*, long double> numbers[] = {
            {"F_QTY", l.qty}, {"F_PRC", l.prc}, {"F_AMT", l.amt}};
        for (const auto& [field, value] : numbers)
            if (d.PutDouble(field, double(value)) == xbase::Status::Overflow) {
                if (fault) *fault = NumberTooWideText(l.code, field, double(value));
                t.Close();
                DeleteFiles(TablePath(folder, name + ".*"));
                return false;
            }
        xbase::Ignore(d.PutString("F_BIGO", l.bigo));
        // The layout is stored once, in the first record, before that record's Commit. A table
        // without lines carries no layout.
        if (first && pages && !layoutMemo->empty())
            if (const xbase::Status s = d.WriteMemo("F_INIT", *layoutMemo); !xbase::Done(s))
                return refused(s);
        first = false;
        if (const xbase::Status s = d.Commit(); !xbase::Done(s)) return refused(s);
    }
    // Checked as well, so success is reported only once the table has been flushed without an
    // error.
    if (const xbase::Status s = d.Flush(); !xbase::Done(s)) return refused(s);
    t.Close();
    return true;
}

} // namespace

bool WriteBorReportTable(const std::string& folder, const std::string& name,
                         const std::vector<BorRptLine>& lines, const std::string& layoutMemo,
                         int qtyDecimals, std::string* fault) {
    return WriteLineTable(folder, name, lines, &layoutMemo, qtyDecimals, fault);
}

// Without a layout pointer the table has neither F_PAGE nor F_INIT; the page numbers of the lines
// are not stored.
bool WriteBorViewTable(const std::string& folder, const std::string& name,
                       const std::vector<BorRptLine>& lines, int qtyDecimals, std::string* fault) {
    return WriteLineTable(folder, name, lines, nullptr, qtyDecimals, fault);
}

} // namespace vyn
