/*
 * Turns the result rows of one target into report lines, one for each run of rows with the same
 * work-item code. WorkRows drops the part letter and fetches the numbers to sort by, Ordered
 * arranges the rows for a pass, and BowBuilder walks them, averaging quantities and placing titles
 * and page breaks. Names and prices come from the source, which remembers its lookups. The report
 * uses one or three passes, the view a single one without page numbers.
 */
#include "borbow/bowreport.h"

#include <algorithm>
#include <cmath>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

// Gives texts a fixed width, longer ones cut, so that keys compare and look up alike whether or
// not their trailing blanks were trimmed.
std::string Padded(const std::string& code, size_t width) {
    std::string s = code.substr(0, std::min(code.size(), width));
    s.resize(width, ' ');
    return s;
}

// A bill item code: it begins with a digit or "A" to "D".
bool IsBillCode(const std::string& code) {
    const char c = code.empty() ? ' ' : code[0];
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D');
}

struct WorkRow {
    std::string key, code; // trimmed key; the key without its part letter
    long double qty = 0;
    std::string tf, tfno, tfnos;
};

// Page and line counts run on from pass to pass, so one builder serves a whole report. In view
// mode each page number is 0 and no page fills up.
class BowBuilder {
public:
    BowBuilder(BowReportSource& src, int lastLine, bool view)
        : src_(src), last_(std::max(1, lastLine)), view_(view) {}

    std::vector<BorRptLine> out;

    // A pass's title header, written with its first line: a pass that
    // takes no row leaves no page holding only its title.
    void PassHeader() { pending_ = true; }

    // The title page when no pass took a row.
    void TitleIfEmpty() {
        if (out.empty()) Header();
    }

    // Starts a page even when the current one has room, and settles a pending title so that it is
    // not written twice.
    void Header() {
        pending_ = false;
        ++page_;
        lines_ = 0;
        BorRptLine l;
        l.page = view_ ? 0 : page_;
        l.sos = "T";
        l.des = kBowTitle;
        out.push_back(l);
    }

    // One line of a code from its n taken rows.
    void Content(const WorkRow& row, long double sum, int n, const std::string& label) {
        if (pending_) Header();
        BorRptLine l;
        long double unitAmount = 0;
        // A code the source does not know still gets its line, with the code and quantity but no
        // name and an amount of 0.
        if (const auto item = src_.Item(row.code)) {
            l.des = item->des;
            l.size = item->size;
            l.unit = item->unit;
            unitAmount = item->amount;
        }
        const long double qty = n > 0 ? sum / n : 0;
        if (!view_ && ++lines_ > last_) {
            ++page_;
            lines_ = 1;
            BorRptLine t;
            t.page = page_;
            t.sos = "T";
            t.des = kBowTitle;
            out.push_back(t);
        }
        l.page = view_ ? 0 : page_;
        l.code = view_ ? row.code : StripUnderscore(row.code);
        l.qty = CutDecimals(qty, 2);
        l.prc = CutDecimals(unitAmount, 7);
        // Worked out from the uncut price and mean, so it can differ from the product of the
        // printed figures: 1,000 times 10/3 gives 3,333, while the printed 3.33 would give 3,330.
        l.amt = CutDecimals(unitAmount * qty, 0);
        l.bigo = label;
        out.push_back(l);
    }

    // The rows a pass takes, in the given order, one line per code.
    void Pass(const std::vector<const WorkRow*>& rows,
              const std::function<bool(const WorkRow&)>& take,
              const std::function<std::string(const WorkRow&)>& label, bool groupByLetter,
              const std::function<void()>& step) {
        const WorkRow* prev = nullptr;
        long double sum = 0;
        int n = 0;
        for (const WorkRow* r : rows) {
            // Runs for refused rows as well, since the total counts each row once per pass.
            if (step) step();
            if (!take(*r)) continue;
            // A change of code closes the line of the code before, so rows of one code must come
            // together. Quantities 4 and 6 of one code followed by 5 of another give a line of 5
            // (10 / 2) and, after the loop, a second line of 5.
            if (prev && r->code != prev->code) {
                Content(*prev, sum, n, label(*prev));
                sum = 0;
                n = 0;
                if (groupByLetter && r->code[0] != prev->code[0]) Header();
            }
            sum += r->qty;
            ++n;
            prev = r;
        }
        if (prev) Content(*prev, sum, n, label(*prev));
    }

private:
    BowReportSource& src_;
    int last_;
    bool view_;
    int page_ = 0, lines_ = 0;
    bool pending_ = false;
};

std::vector<WorkRow> WorkRows(const std::vector<BorRptRow>& rows, BowReportSource& source) {
    std::vector<WorkRow> work;
    for (const BorRptRow& r : rows) {
        WorkRow w;
        w.key = Trim(r.key);
        // A shorter key would leave no code once the part letter is gone, and Pass reads the
        // code's first character.
        if (w.key.size() < 2) continue;
        w.code = w.key.substr(0, w.key.size() - 1);
        w.qty = r.qty;
        // Bill items are listed by code alone, so they need no lookup here and keep empty numbers.
        if (!IsBillCode(w.code))
            if (const auto item = source.Item(w.code)) {
                w.tf = item->tf;
                w.tfno = item->tfno;
                w.tfnos = item->tfnos;
            }
        work.push_back(std::move(w));
    }
    // Key order of the result table (keys padded to 13, bytes compared).
    std::stable_sort(work.begin(), work.end(), [](const WorkRow& a, const WorkRow& b) {
        return Padded(a.key, 13) < Padded(b.key, 13);
    });
    return work;
}

// The pointers lead into `work`, which must outlive the result and not be changed meanwhile.
// Without a number the key order stays.
std::vector<const WorkRow*> Ordered(const std::vector<WorkRow>& work,
                                    std::string WorkRow::*number) {
    std::vector<const WorkRow*> v;
    for (const WorkRow& w : work)
        v.push_back(&w);
    // Stable, so codes that share a number keep their key order and their rows do not mix. The
    // numbers compare as text: "   2" comes before "  10".
    if (number)
        std::stable_sort(v.begin(), v.end(), [number](const WorkRow* a, const WorkRow* b) {
            return Padded(a->tf, 1) + Padded(a->*number, 4) <
                   Padded(b->tf, 1) + Padded(b->*number, 4);
        });
    return v;
}

std::string Kind(const WorkRow& w) {
    return CodeKindLetter(w.code, w.tf);
}

} // namespace

// Misses are remembered too, so an unknown code is not sought again. Padding makes a code with and
// without trailing blanks share one entry.
std::optional<BowItem> TableBowReportSource::Item(const std::string& code) {
    const std::string key = Padded(Trim(code), 12);
    auto it = items_.find(key);
    if (it == items_.end()) it = items_.emplace(key, Find(key)).first;
    return it->second;
}

std::optional<BowItem> TableBowReportSource::Find(const std::string& key) {
    std::vector<int> tables;
    if (IsBillCode(key))
        tables = {TblNCode2};
    else if (key[0] == 'E')
        tables = {TblECode2, TblHCode2};
    else
        tables = {TblHCode2};
    for (int table : tables) {
        TVynTable& t = p_.Table(table);
        if (!t.Active() || !t.Engine().Seek(key, false)) continue;
        xbase::Table& d = t.Data();
        // A field the table lacks reads as empty, and in `num` as 0, so lists with different
        // fields can share this code.
        const auto text = [&](const char* f) {
            return d.FieldIndex(f) >= 0 ? TrimRight(d.GetString(f)) : std::string();
        };
        const auto num = [&](const char* f) -> long double {
            return d.FieldIndex(f) >= 0 ? d.GetDouble(f) : 0.0;
        };
        BowItem it;
        it.des = text("F_DES");
        it.size = text("F_SIZE");
        it.unit = text("F_QUNIT");
        it.amount = num("F_LA") + num("F_MA") + num("F_EQ");
        it.tf = Trim(text("F_TF"));
        it.tfno = text("F_TFNO");
        it.tfnos = text("F_TFNOS");
        return it;
    }
    return std::nullopt;
}

std::vector<BorRptLine> BuildBowReportLines(const std::vector<BorRptRow>& rows,
                                            BowReportSource& source, int order, int lastLine,
                                            const std::function<void(int, int)>& step) {
    const std::vector<WorkRow> work = WorkRows(rows, source);
    BowBuilder b(source, lastLine, false);
    // Without usable rows there is not even a title; TitleIfEmpty below covers rows that no pass
    // took.
    if (work.empty()) return b.out;
    const int passes = order == 1 ? 1 : 3;
    // 50 rows make 150 steps in the numbered order.
    const int total = int(work.size()) * passes;
    int done = 0;
    const auto tick = [&] {
        if (step) step(++done, total);
    };
    const auto none = [](const WorkRow&) { return std::string(); };
    if (order == 1) {
        b.Header();
        b.Pass(
            Ordered(work, nullptr), [](const WorkRow&) { return true; }, none, true, tick);
        return b.out;
    }
    // Numbered order: three passes, each on pages of its own.
    b.PassHeader();
    b.Pass(
        Ordered(work, nullptr), [](const WorkRow& w) { return IsBillCode(w.code); }, none, false,
        tick);
    b.PassHeader();
    b.Pass(
        Ordered(work, &WorkRow::tfnos),
        [](const WorkRow& w) {
            const std::string k = Kind(w);
            return k == "F" || k == "A";
        },
        [](const WorkRow& w) { return "#." + Trim(w.tfnos); }, false, tick);
    b.PassHeader();
    b.Pass(
        Ordered(work, &WorkRow::tfno),
        [](const WorkRow& w) {
            // An item of kind "A" is listed here and in the pass before, under a different number
            // each time. Bill codes are kept out because the first pass has listed them.
            const std::string k = Kind(w);
            return (k == "T" || k == "A") && !IsBillCode(w.code);
        },
        [](const WorkRow& w) { return "No." + Trim(w.tfno); }, false, tick);
    b.TitleIfEmpty();
    return b.out;
}

std::vector<BorRptLine> BuildBowViewLines(const std::vector<BorRptRow>& rows,
                                          BowReportSource& source) {
    const std::vector<WorkRow> work = WorkRows(rows, source);
    // The line limit of 1 has no effect, because a view does not count lines.
    BowBuilder b(source, 1, true);
    if (work.empty()) return b.out;
    b.Header();
    b.Pass(
        Ordered(work, nullptr), [](const WorkRow&) { return true; },
        [](const WorkRow&) { return std::string(); }, true, {});
    return b.out;
}

} // namespace vyn
