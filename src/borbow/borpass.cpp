#include "borbow/borpass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <tuple>
#include <utility>

#include "borbow/bormemo.h"
#include "borbow/bortables.h"
#include "calc/calcerror.h"
#include "calc/calcorder.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/sysupgrade.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace {

// BFR_QTY is N 19.7: eleven places before the point, the sign included.
constexpr long double kFreeQtyLimit = 9999999999.9999999L;

// The code trimmed and blank-padded (or cut) to CodeWidth, as
// PadRight(Variant(Trim(code)), CodeWidth) gives it.
std::string PadCode(std::string_view code) {
    std::string padded = Trim(code);
    padded.resize(size_t(CodeWidth), ' ');
    return padded;
}

std::string Str(xbase::Table& d, const char* f) {
    return d.GetString(f);
}

// "G", a part, "=" and a part: GL=L, GM=E, ...
bool IsLumpSumKey(const std::string& key) {
    const auto part = [](char p) { return p == 'L' || p == 'M' || p == 'E'; };
    return key.size() == 4 && key[0] == 'G' && part(key[1]) && key[2] == '=' && part(key[3]);
}

// Back on record rec unless the table is still there: staying keeps the
// index position, so the next skip steps on from it instead of finding
// the record's key again.
void BackTo(TVynTable& t, uint32_t rec) {
    if (t.Eof() || t.RecNo() != rec) t.Go(rec);
}

// Puts text into a character field of a record image as the table's
// PutString does (cut at a whole CP949 character, blank-padded); the
// field's bytes, or nothing for a field the table lacks (null).
std::string_view PutText(const xbase::FieldInfo* field, std::string& image, std::string_view text) {
    if (!field) return {};
    const xbase::FieldInfo& f = *field;
    char* p = image.data() + f.offset;
    const size_t n = std::min<size_t>(CharBoundary(text, f.width), f.width);
    std::memcpy(p, text.data(), n);
    std::memset(p + n, ' ', f.width - n);
    return {p, f.width};
}

// The bytes PutText would put: text itself when it fills the field whole,
// else made in scratch.
std::string_view FieldText(const xbase::FieldInfo* field, std::string_view text,
                           std::string& scratch) {
    if (!field) return {};
    if (text.size() == field->width && CharBoundary(text, field->width) == text.size()) return text;
    scratch.assign(field->offset + field->width, ' ');
    return PutText(field, scratch, text);
}

// The rows a nested block stands for, in order, each key and quantity as
// a scratch row of its own would keep them (the key cut to BFR_CODE1 with
// its trailing blanks removed, the quantity as BFR_QTY stores it). Rows
// whose product BFR_QTY cannot hold were refused when the block was made.
template <class Give> void ForNestedRows(BorRunContext& run, const BorNestedBlock& b, Give&& give) {
    std::string& k = run.expandKey;
    for (const BorResultRow& held : b.rows) {
        const std::string_view key = run.KeyOf(held);
        if (key.empty()) continue;
        const char p = key.back();
        const long double f = p == 'L' ? b.fl : p == 'M' ? b.fm : p == 'E' ? b.fe : 0;
        if (f == 0) continue;
        const long double product = f * b.qty * (long double)held.qty;
        if (std::fabs(product) > kFreeQtyLimit) continue;
        // Mostly the key stays as it is: given in place.
        const bool retarget = b.target != ' ' && key.size() >= 2 && key[key.size() - 2] == '=';
        if (!retarget && key.size() <= run.freeCode1.width &&
            (b.part == 0 || key.back() == b.part)) {
            give(key, BorStoredNumber(run.freeQty, double(product)));
            continue;
        }
        k.assign(key);
        if (b.target != ' ' && k.size() >= 2 && k[k.size() - 2] == '=') k.back() = b.target;
        if (k.size() > run.freeCode1.width) {
            k.resize(CharBoundary(k, run.freeCode1.width));
            while (!k.empty() && static_cast<unsigned char>(k.back()) <= ' ')
                k.pop_back();
        }
        if (b.part != 0 && !k.empty() && k.back() != b.part) k.back() = b.part;
        give(std::string_view(k), BorStoredNumber(run.freeQty, double(product)));
    }
}

// The item's nested blocks written out as the scratch rows they stand for,
// in place (for the readers that take rows one by one).
void MaterializeNestedRows(BorRunContext& run) {
    if (run.nestedBlocks.empty()) return;
    std::vector<BorLineRow> rows;
    rows.reserve(run.lineRows.size());
    for (BorLineRow& row : run.lineRows) {
        if (row.nested < 0) {
            rows.push_back(std::move(row));
            continue;
        }
        ForNestedRows(run, run.nestedBlocks[size_t(row.nested)],
                      [&](std::string_view key, double qty) {
                          BorLineRow& r = rows.emplace_back();
                          r.code = row.code;
                          r.code1.assign(key);
                          r.mark = row.mark;
                          r.qty = qty;
                          r.deleted = row.deleted;
                      });
    }
    run.lineRows = std::move(rows);
    run.nestedBlocks.clear();
}

// The pass of one item: its tables and the state every posting shares.
struct BorPass {
    BorRunContext& run;
    TProjInfo& project;
    int cls = 0;
    std::string code; // padded
    TVynTable* list = nullptr;
    TVynTable* detail = nullptr;
    std::string lineMark{}; // F_SOS of the line being processed
    char target = ' ';      // part the posted terms go to
    int lineSeq = 10;       // Seq of the line being processed (also the Seq-list bound)
    bool bow = false;       // work items (BOW), else resources (BOR)
    int keySeq = -1;        // the Seq whose BFR_CODE seqKey holds
    std::string seqKey{};
    // The detail table's fields a line reads, looked up once per item (in
    // a walk once per table).
    BorLineFields lineFields{};

    void FindLineFields() {
        const xbase::Table& d = detail->Data();
        for (const BorLineFields& known : run.walkLineFields)
            if (known.table == &d) {
                lineFields = known;
                return;
            }
        BorLineFields& f = lineFields;
        f.table = &d;
        for (auto [at, name] : {std::pair{&f.code, "F_CODE"},
                                {&f.seq, "F_SEQ"},
                                {&f.sos, "F_SOS"},
                                {&f.code1, "F_CODE1"},
                                {&f.int1, "F_INT1"},
                                {&f.qqty, "F_QQTY"},
                                {&f.qinc, "F_QINC"},
                                {&f.qmod, "F_QMOD"},
                                {&f.qval, "F_QVAL"},
                                {&f.tmod, "F_TMOD"},
                                {&f.tqty, "F_TQTY"},
                                {&f.tunit, "F_TUNIT"},
                                {&f.qunit, "F_QUNIT"}})
            *at = d.FieldIndex(name);
        if (run.readers) run.walkLineFields.push_back(f);
    }

    // BFR_QTY cannot hold a row's quantity: the row is left out and said so.
    void RefuseFreeRow(int seq, std::string_view key) {
        AddCalcError("(" + PadRight(Variant(Trim(code)), 12) + " " +
                         PadLeft(Variant(int64_t(seq)), 5) + ") " + std::string(key) +
                         "의 수량이 너무 커서 기록할 수 없음.",
                     cls, PadCode(code));
    }

    // A scratch row of line seq. listed: a lump-sum row of the line's own
    // makes its entry in the lump-sum list; a row copied from another line
    // (a Seq list) makes none.
    void AddFreeRow(int seq, const std::string& key, long double qty, bool listed = true) {
        if (std::fabs(qty) > kFreeQtyLimit) {
            RefuseFreeRow(seq, key);
            return;
        }
        if (listed && !bow && LumpSumList && IsLumpSumKey(key) && qty != 0)
            AddLumpSum(seq, key, qty);
        if (seq != keySeq) {
            keySeq = seq;
            seqKey = BorSeqKey(seq);
        }
        AddBorLineRow(run, seqKey, key, lineMark, double(qty));
    }

    // The item's line rows in the order of BORFREE's index (BFR_CODE, then
    // the order they were written), deleted ones left out.
    const std::vector<size_t>& LineRowsInOrder() {
        std::vector<size_t>& order = run.rowOrder;
        order.clear();
        for (size_t i = 0; i < run.lineRows.size(); ++i)
            if (!run.lineRows[i].deleted) order.push_back(i);
        const auto before = [&](size_t a, size_t b) {
            const int c = run.lineRows[a].code.compare(run.lineRows[b].code);
            return c < 0 || (c == 0 && a < b);
        };
        // Lines post their rows in Seq order: mostly there is nothing to sort.
        if (!std::is_sorted(order.begin(), order.end(), before))
            std::sort(order.begin(), order.end(), before);
        return order;
    }

    // One entry per (line, key) of the lump-sum list. Its running total
    // grows here; the entry's text is written once the item is done
    // (FlushLumpSums), as it stands after the item's last addition.
    struct PendingLump {
        int seq = 0;
        std::string key;
        BorRunContext::LumpSum* sum = nullptr; // the run's (null: own)
        bool fresh = false;
        BorRunContext::LumpSum own{};
        BorRunContext::LumpSum& Sum() { return sum ? *sum : own; }
        const BorRunContext::LumpSum& Sum() const { return sum ? *sum : own; }
    };
    std::vector<PendingLump> lumps{};
    bool lumpSeqsRise = true; // no entry came with a Seq below the last one's

    void AddLumpSum(int seq, const std::string& key, long double qty) {
        // A line's rows come together: its entries are the last ones.
        for (size_t i = lumps.size(); i > 0 && lumps[i - 1].seq == seq; --i)
            if (lumps[i - 1].key == key) {
                lumps[i - 1].Sum().total += qty;
                return;
            }
        if (!lumps.empty() && seq < lumps.back().seq) lumpSeqsRise = false;
        // A walk keeps only the totals of the item it is on (it drops them
        // after each item): while the Seqs rise, an entry not among the last
        // ones is new, and the pass keeps its total itself.
        if (run.readers && run.lumpSums.empty()) {
            if (!lumpSeqsRise)
                for (PendingLump& p : lumps)
                    if (p.seq == seq && p.key == key) {
                        p.Sum().total += qty;
                        return;
                    }
            PendingLump& p = lumps.emplace_back();
            p.seq = seq;
            p.key = key;
            p.fresh = true;
            p.own.total += qty;
            p.own.at = NewLumpEntry();
            return;
        }
        // The id: the entry's head (20 bytes) and its key (4, a lump-sum key).
        const std::string& head = LumpHead(seq);
        BorRunContext::LumpId id{};
        std::memcpy(id.data(), head.data(), std::min(head.size(), size_t(20)));
        std::memcpy(id.data() + 20, key.data(), std::min(key.size(), size_t(4)));
        const auto [entry, fresh] = run.lumpSums.try_emplace(id);
        entry->second.total += qty;
        if (fresh) entry->second.at = NewLumpEntry();
        lumps.push_back({seq, key, &entry->second, fresh});
    }

    // A new entry's place in the list, taken in the order entries come (the
    // writer, while it holds the list, adds the place itself).
    size_t NewLumpEntry() {
        if (run.resultWriter) return run.lumpEntries++;
        LumpSumList->push_back({});
        return LumpSumList->size() - 1;
    }

    // The item's code fitted to 12 and its class fitted to 5, as the
    // entries show them (made once per item).
    std::string lumpCode{}, lumpClass{};

    // A Seq right-aligned in 5 (its first 5 digits when longer).
    static std::string SeqField(int seq) { return BorSeqKey(seq).substr(1); }

    // "(", the code, a blank, the Seq and ")": 20 characters, the Seq's
    // field at 14. Made again only when the Seq changes.
    std::string lumpHead{};
    int lumpHeadSeq = 0;
    const std::string& LumpHead(int seq) {
        if (lumpCode.empty()) {
            lumpCode = Trim(code);
            lumpCode.resize(12, ' ');
            lumpClass = std::to_string(cls);
            lumpClass.resize(5, ' ');
        }
        if (lumpHead.empty() || seq != lumpHeadSeq) {
            lumpHeadSeq = seq;
            lumpHead.clear();
            lumpHead += '(';
            lumpHead += lumpCode;
            lumpHead += ' ';
            lumpHead += SeqField(seq);
            lumpHead += ')';
        }
        return lumpHead;
    }

    // The item's entries written with their totals (BorLumpLine), by the
    // result writer while it holds the list.
    std::string lumpLine{}; // an entry being made

    void FlushLumpSums() {
        for (const PendingLump& p : lumps) {
            if (!LumpSumList) break;
            const std::string& head = LumpHead(p.seq);
            BorLumpLine entry;
            entry.at = p.Sum().at;
            entry.total = double(p.Sum().total);
            std::memcpy(entry.head.data(), head.data(), entry.head.size());
            std::memcpy(entry.key.data(), p.key.data(), entry.key.size());
            std::memcpy(entry.cls.data(), lumpClass.data(), entry.cls.size());
            if (run.resultWriter) {
                if (p.fresh) {
                    run.resultWriter->SetLumpLine(entry);
                    continue;
                }
                run.resultWriter->Drain(); // the list is read below
            }
            std::string& line = lumpLine;
            entry.TextInto(line);
            const auto isEntry = [&](std::string_view l) {
                return l.compare(0, 20, head) == 0 && Trim(l.substr(20, 5)) == p.key;
            };
            const size_t at = entry.at;
            // The entry's place is known unless the list changed under the run.
            if (at < LumpSumList->size() && (p.fresh || isEntry((*LumpSumList)[at]))) {
                LumpSumList->Set(at, line);
                continue;
            }
            for (size_t i = 0; i < LumpSumList->size(); ++i)
                if (isEntry((*LumpSumList)[i])) LumpSumList->Set(i, line);
        }
        lumps.clear();
    }

    // The result rows of a nested item, already computed, as scratch rows of
    // line seq, each part by its own factor.
    // The rows the run wrote for a nested item, in the order of the index.
    std::span<const BorResultRow> ResultRows(const std::string& child) const {
        const auto found = run.results.find(PadCode(child));
        if (found == run.results.end()) return {};
        return found->second;
    }

    // A nested item's rows as rows of line seq: its result rows of the
    // run's mode (the BOW twin below).
    void ExpandSubItem(int seq, const std::string& child, long double qty, long double fl,
                       long double fm, long double fe) {
        if (bow)
            ExpandBowSubItem(seq, child, qty, fl, fm, fe);
        else
            ExpandBorSubItem(seq, child, qty, fl, fm, fe);
    }

    void ExpandBorSubItem(int seq, const std::string& child, long double qty, long double fl,
                          long double fm, long double fe) {
        // The rows go in as one block the sum reads straight from the
        // child's result rows; refusals come here, row by row. A nested
        // item's lump sums were listed under its own lines: they make no
        // entry of the parent's.
        const std::span<const BorResultRow> rows = ResultRows(child);
        bool given = false;
        for (const BorResultRow& held : rows) {
            const std::string_view key = run.KeyOf(held);
            if (key.empty()) continue;
            const char p = key.back();
            const long double f = p == 'L' ? fl : p == 'M' ? fm : p == 'E' ? fe : 0;
            if (f == 0) continue;
            const long double product = f * qty * (long double)held.qty;
            if (std::fabs(product) > kFreeQtyLimit) {
                ShowMessage(MsgKind::Error, "데이타 작성에러(아래코드를 확인바랍니다.)\n"
                                            "금액이 1조원을 초과했습니다.\n코드 :" +
                                                Trim(child));
                continue;
            }
            given = true;
        }
        if (given) AddNestedBlock(seq, rows, qty, fl, fm, fe, target);
    }

    // A line row of seq standing for a nested item's rows (see BorNestedBlock).
    void AddNestedBlock(int seq, std::span<const BorResultRow> rows, long double qty,
                        long double fl, long double fm, long double fe, char blockTarget) {
        if (seq != keySeq) {
            keySeq = seq;
            seqKey = BorSeqKey(seq);
        }
        AddBorLineRow(run, seqKey, "", lineMark, 0);
        run.lineRows.back().nested = int(run.nestedBlocks.size());
        run.nestedBlocks.push_back({rows, qty, fl, fm, fe, blockTarget});
    }

    // The work items of a nested item, already computed, each part by its
    // own factor and under its own key, then the nested item itself in
    // each part whose factor is not 0. The child's rows go in as one block,
    // as a BOR nested line's; a row BFR_QTY cannot hold is refused here, in
    // the order its own row would have been.
    void ExpandBowSubItem(int seq, const std::string& child, long double qty, long double fl,
                          long double fm, long double fe) {
        const auto factor = [&](char p) -> long double {
            return p == 'L' ? fl : p == 'M' ? fm : p == 'E' ? fe : 0;
        };
        const std::span<const BorResultRow> rows = ResultRows(child);
        bool given = false;
        for (const BorResultRow& held : rows) {
            const std::string_view key = run.KeyOf(held);
            if (key.empty()) continue;
            const long double f = factor(key.back());
            if (f == 0) continue;
            if (std::fabs(f * qty * (long double)held.qty) > kFreeQtyLimit)
                RefuseFreeRow(seq, key);
            else
                given = true;
        }
        if (given) AddNestedBlock(seq, rows, qty, fl, fm, fe, ' ');
        for (char p : {'L', 'M', 'E'})
            if (factor(p) != 0) AddFreeRow(seq, BowKey(child, p), factor(p) * qty);
    }

    // Copies a row of an earlier line of the item into line lineSeq.
    void CopyRow(size_t row, char kind, long double factor) {
        std::string k = Trim(run.lineRows[row].code1);
        const long double q = run.lineRows[row].qty;
        if (k.empty() || k.back() != kind) return;
        if (!bow && k.size() >= 2 && k[k.size() - 2] == '=' && target != ' ') k.back() = target;
        AddFreeRow(lineSeq, k, q * factor, false);
    }

    // A Seq-list term: the rows of earlier lines of the item (of the kind)
    // copied into line lineSeq, scaled by factor.
    void PostSeqListLine(char kind, long double factor, const std::vector<int>& seqs) {
        MaterializeNestedRows(run);
        const std::vector<size_t>& order = LineRowsInOrder();
        // A soft seek: the first row whose code, over the length sought,
        // is not below it.
        auto collect = [&](const std::string& from, auto inRange) {
            std::vector<size_t> recs;
            auto it = std::find_if(order.begin(), order.end(), [&](size_t i) {
                return run.lineRows[i].code.compare(0, from.size(), from) >= 0;
            });
            for (; it != order.end(); ++it) {
                const BorLineRow& row = run.lineRows[*it];
                const int s = std::atoi(row.code.c_str() + 1);
                const int r = inRange(s, row.mark);
                if (r < 0) break;
                if (r > 0) recs.push_back(*it);
            }
            return recs;
        };
        std::vector<size_t> recs;
        if (seqs.size() == 3 && (seqs[1] == 0 || seqs[1] == -1)) {
            const int last = std::min(seqs[2], lineSeq - 1);
            const bool skipStar = seqs[1] == -1;
            recs = collect(BorSeqKey(seqs[0]), [&](int s, const std::string& mark) {
                if (s > last) return -1;
                return skipStar && Trim(mark) == "*" ? 0 : 1;
            });
        } else {
            for (int s : seqs) {
                if (s >= lineSeq) continue;
                auto part = collect(BorSeqKey(s),
                                    [&](int x, const std::string&) { return x == s ? 1 : -1; });
                recs.insert(recs.end(), part.begin(), part.end());
            }
        }
        for (size_t row : recs)
            CopyRow(row, kind, factor);
    }

    // The kind's last plain entry before index i (0-based), or -1.
    int LastPlain(int i, char kind) const {
        for (int k = i - 1; k >= 0; --k) {
            const std::string t = Trim(run.queue[size_t(k)].text);
            if (!t.empty() && t.back() == kind && !run.queue[size_t(k)].accumulate) return k;
        }
        return -1;
    }

    void PostReference(int i, char kind, long double factor) {
        const std::string t = Trim(run.queue[size_t(i)].text);
        int from = 0, to = i - 1;
        if (t[0] == '+') {
            int close = -1;
            for (int k = i - 1; k >= 0; --k)
                if (!run.queue[size_t(k)].text.empty() && run.queue[size_t(k)].text[0] == '>') {
                    close = k;
                    break;
                }
            if (close < 0) return;
            const std::string mark = Trim(run.queue[size_t(close)].text);
            to = close - 1;
            for (int k = close - 1; k >= 0; --k) {
                const BorQueueEntry& e = run.queue[size_t(k)];
                const std::string et = Trim(e.text);
                if (et.compare(0, mark.size(), mark) == 0) {
                    from = k + 1;
                    break;
                }
                if (!et.empty() && et.back() == kind && !e.accumulate) {
                    from = k;
                    break;
                }
            }
        } else if (t[0] == '-') {
            for (int k = i - 1; k >= 0; --k) {
                const BorQueueEntry& e = run.queue[size_t(k)];
                const std::string et = Trim(e.text);
                if (!et.empty() && et[0] == '>') {
                    from = k + 1;
                    break;
                }
                if (!et.empty() && et.back() == kind && !e.accumulate) {
                    from = k;
                    break;
                }
            }
        } else {
            from = std::max(0, LastPlain(i, kind));
        }
        PostRange(from, to, kind, factor);
    }

    // The block's terms of the kind, scaled by factor; nested references
    // and Seq lists inside it use their own entry's kind letter and factor.
    void PostRange(int from, int to, char kind, long double factor) {
        for (int k = from; k <= to; ++k) {
            const BorQueueEntry& e = run.queue[size_t(k)];
            const std::string t = Trim(e.text);
            if (t.size() < TermSize() || t.back() != kind) continue;
            PostTerm(k, t, factor * e.value, true);
        }
    }

    // The shortest queued term: one character of term and "L=L" (BOR) or
    // the part letter (BOW).
    size_t TermSize() const { return bow ? 2 : 4; }

    // One queued term: BOR text t with its kind letter third from the end,
    // BOW text with the part letter, which is its kind letter, at the end.
    void PostTerm(int i, const std::string& t, long double value, bool inBlock) {
        const size_t tail = bow ? 1 : 3;
        const char kind = t[t.size() - tail];
        const std::string term = t.substr(0, t.size() - tail);
        const char c = t[0];
        if (c == 'L' || c == 'M' || c == 'E' || c == 'G') {
            if (bow) return; // resources are no work items
            std::string key = t;
            if (inBlock) key.back() = target;
            AddFreeRow(lineSeq, key, value);
        } else if (c == '+' || c == '-' || c == '(') {
            PostReference(i, kind, value);
        } else if (c >= '0' && c <= '9') {
            std::vector<int> seqs;
            if (!ParseSeqList(term, seqs)) {
                AddCalcError("(" + PadRight(Variant(Trim(code)), 12) + " " +
                                 PadRight(Variant(int64_t(lineSeq)), 5) + ") Seq 목록 " + term +
                                 "을 읽을 수 없음.",
                             cls, PadCode(code));
                return;
            }
            PostSeqListLine(kind, value, seqs);
        } else {
            const char k = char(std::toupper(static_cast<unsigned char>(kind)));
            ExpandSubItem(lineSeq, term, value, k == 'L', k == 'M', k == 'E');
        }
    }

    // The queued terms of a memo as rows of line seq, each part from its
    // last plain statement on (a BOW pass posts its work items the same way).
    void PostBorMemoLines(int seq) {
        lineSeq = seq;
        if (run.queueOverflow) return;
        const char parts[] = {'M', 'L', 'E'};
        int start[3] = {0, 0, 0};
        for (int p = 0; p < 3; ++p)
            for (int k = int(run.queue.size()) - 1; k >= 0; --k) {
                const std::string t = Trim(run.queue[size_t(k)].text);
                if (!t.empty() && t.back() == parts[p] && !run.queue[size_t(k)].accumulate) {
                    start[p] = k;
                    break;
                }
            }
        for (int p = 0; p < 3; ++p) {
            target = parts[p];
            for (size_t k = size_t(start[p]); k < run.queue.size(); ++k) {
                const std::string t = Trim(run.queue[k].text);
                if (t.size() < TermSize() || t.back() != parts[p] || t[0] == '>' || t == ".")
                    continue;
                PostTerm(int(k), t, run.queue[k].value, false);
            }
        }
        target = ' ';
    }

    // Step 7: every row of the line counted in the part F_INT1 names.
    void OverridePart(int seq, char part) {
        const std::string key = Trim(BorSeqKey(seq));
        for (BorLineRow& row : run.lineRows) {
            if (row.deleted || Trim(row.code) != key) continue;
            if (row.nested >= 0) {
                run.nestedBlocks[size_t(row.nested)].part = part;
                continue;
            }
            std::string k = Trim(row.code1);
            if (k.empty() || k.back() == part) continue;
            k.back() = part;
            row.code1 = k;
        }
    }

    // The line the detail table stands on, its Seq already read.
    void Line(bool formulaItem, bool billItem, int seq) {
        xbase::Table& d = detail->Data();
        const BorLineFields& f = lineFields;
        lineSeq = seq;
        lineMark.assign(d.Raw(f.sos));
        const std::string child = Trim(d.Raw(f.code1));
        // F_INT1 naming a part: L, M or E (else 0).
        const std::string_view partText = Unblanked(d.Raw(f.int1));
        const char part = partText == "L" || partText == "M" || partText == "E" ? partText[0] : 0;
        // In an item numbered as a formula ("F") every line is a formula
        // line, one without a child code too.
        const char c = child.empty() ? ' ' : child[0];
        const bool memoLine = c == 'F' || formulaItem;
        if (!memoLine && child.empty()) return;
        if (bow && !memoLine && (c == 'L' || c == 'M' || c == 'E' || c == 'G'))
            return; // resources are no work items
        // The quantities, read only for a line that counts them and only
        // those its kind of child uses (the others where it is handled).
        long double qqty = 0, qinc = 0, qmod = 0, qval = 0, tmod = 0, tqty = 0;
        const auto read = [&](std::initializer_list<std::pair<long double*, int>> fields) {
            for (auto [to, field] : fields)
                *to = d.GetDouble(field);
        };
        std::string tunit;
        if (!memoLine) {
            qqty = d.GetDouble(f.qqty);
            qinc = d.GetDouble(f.qinc);
            if (c == 'L' || c == 'M' || c == 'E') tunit = Trim(d.Raw(f.tunit));
        }
        const long double base = qqty * qinc / 100;
        auto rows = [&](long double q) {
            std::string(&keys)[3] = run.resourceKeys;
            const size_t n = BorResourceKeysInto(child, tunit, keys);
            for (size_t k = 0; k < n; ++k)
                AddFreeRow(seq, keys[k], q);
        };
        if (memoLine) {
            if (billItem) return;
            std::string memo;
            ReadMemoField(d, "F_MEMO", memo);
            run.ResetMemoQueue();
            LoadCodeFieldVariables(project, "FILE1", cls);
            const uint32_t rec = detail->RecNo();
            EvalBorBowMemo(run, project, *detail, cls, bow ? "BOW" : "BOR", false, memo);
            BackTo(*detail, rec);
            PostBorMemoLines(seq);
        } else if (c == 'L') {
            if (tunit != "D") read({{&qval, f.qval}, {&tmod, f.tmod}});
            if (tunit != "D" && (qval == 0 || tmod == 0)) {
                ReportCalcError(project, cls, 10, "");
                return;
            }
            rows(tunit == "D" ? base : qval / tmod * base);
        } else if (c == 'M') {
            read({{&qmod, f.qmod}, {&qval, f.qval}});
            // A material's unit, looked up once a run.
            auto [unit, fresh] = run.materialUnits.try_emplace(child);
            if (fresh) {
                int dIdx = 0, lIdx = 0;
                TablesOfClass(ClassM, dIdx, lIdx);
                TVynTable& m = project.Table(lIdx);
                if (m.Active() && m.Engine().Seek(PadCode(child), false))
                    unit->second = MacroUpper(Trim(Str(m.Data(), "F_QUNIT")));
            }
            if (unit->second != MacroUpper(Trim(d.Raw(f.qunit)))) {
                if (qmod == 0 || qval == 0) {
                    ReportCalcError(project, cls, 10, "");
                    return;
                }
                rows(qval / qmod * base);
            } else {
                rows(base);
            }
        } else if (c == 'E') {
            if (tunit != "H") read({{&tmod, f.tmod}, {&qval, f.qval}});
            if (tunit != "H" && (tmod == 0 || qval == 0)) {
                ReportCalcError(project, cls, 10, "");
                return;
            }
            const long double q = tunit == "H" ? qinc / 100 : qval / tmod * qinc / 100;
            rows(qqty == 0 ? 0 : qqty < 0 ? q / std::fabs(qqty) : q * qqty);
        } else if (child == "G") {
            read({{&tmod, f.tmod}, {&tqty, f.tqty}, {&qval, f.qval}});
            AddFreeRow(seq, "GL=L", qqty * tmod * qinc / 100);
            AddFreeRow(seq, "GM=M", qqty * tqty * qinc / 100);
            AddFreeRow(seq, "GE=E", qqty * qval * qinc / 100);
        } else if (c == 'G') {
            rows(base);
        } else {
            read({{&qmod, f.qmod}, {&qval, f.qval}, {&tmod, f.tmod}, {&tqty, f.tqty}});
            const uint32_t lineRec = detail->RecNo();
            const uint32_t listRec = list->RecNo();
            // A nested item's class and own quantity, looked up once a run
            // (the run writes none of the project's tables).
            auto [known, fresh] = run.nestedItems.try_emplace(child);
            if (fresh) {
                known->second.cls = ClassOfCode(project, child);
                if (known->second.cls >= 0) {
                    int dIdx = 0, lIdx = 0;
                    TablesOfClass(known->second.cls, dIdx, lIdx);
                    TVynTable& cl = project.Table(lIdx);
                    if (cl.Engine().Seek(PadCode(child), false))
                        known->second.qty = cl.Data().GetDouble("F_QQTY");
                }
            }
            const int childClass = known->second.cls;
            long double q0 = known->second.qty;
            BackTo(*list, listRec);
            BackTo(*detail, lineRec);
            if (childClass < 0) {
                ReportCalcError(project, cls, 1, "");
                return;
            }
            const long double own = q0;
            if (q0 == 0) q0 = 1;
            const long double ref = qmod == 0 || qmod == own ? 1 : qmod / q0;
            target = ' ';
            ExpandSubItem(seq, child, qqty * ref * qinc / 100, tmod / 100, tqty / 100, qval / 100);
            BackTo(*list, listRec);
            BackTo(*detail, lineRec);
        }
        if (!bow && part != 0 && !child.empty() && child != "G") OverridePart(seq, part);
    }

    // The item's line rows (not "*") summed per key into the result table:
    // one row per key, its quantity rounded after each addition as the
    // field stores it, written once.
    void Sum() {
        if (run.lineRows.empty()) return;
        TVynTable& r = *run.resultTable;
        xbase::Table& rd = r.Data();
        const int width = CodeWidth + (bow ? 1 : 3);
        // The fields a row's image is made of, null for those the table lacks.
        const auto fieldAt = [&](int i) { return i < 0 ? nullptr : &rd.Field(i); };
        const xbase::FieldInfo* codeField = fieldAt(run.resultCodeField);
        const xbase::FieldInfo* code1Field = fieldAt(run.resultCode1Field);
        const xbase::FieldInfo* qtyField = fieldAt(run.resultQtyField);
        static_assert(CodeWidth + 3 <= BorSumEntry::KeySize);
        const size_t fieldWidth = code1Field ? code1Field->width : size_t(width);
        // The rows are kept for the parents that expand the item; an item
        // no parent reads keeps none (the walk passes each item once).
        const auto found = run.results.find(code);
        // An item nested in itself reads the rows this sum replaces.
        if (found != run.results.end())
            for (const BorNestedBlock& b : run.nestedBlocks)
                if (b.rows.data() == found->second.data()) {
                    MaterializeNestedRows(run);
                    break;
                }
        const bool keep = found != run.results.end() || !run.readers || run.readers->contains(code);
        std::span<BorResultRow>& held = found != run.results.end() ? found->second
                                        : keep                     ? run.results[code]
                                                                   : run.noResults;
        // The keys and quantities of the rows, in the order of the rows.
        std::vector<BorSumEntry>& keys = run.sumRows;
        size_t n = 0;
        // A row's key (without the blanks around it) and quantity.
        const auto add = [&](std::string_view key, double qty) {
            if (n == keys.size()) keys.emplace_back();
            BorSumEntry& k = keys[n++];
            // A resource key fits CodeWidth + 3, a work-item key CodeWidth + 1:
            // cut or blank-padded to it.
            k.Set(key, size_t(width));
            k.raw = qty;
        };
        for (size_t i : LineRowsInOrder()) {
            const BorLineRow& row = run.lineRows[i];
            if (row.code.empty() || row.code[0] != '.' || Unblanked(row.mark) == "*") continue;
            if (row.nested >= 0)
                ForNestedRows(run, run.nestedBlocks[size_t(row.nested)], add);
            else
                add(Unblanked(row.code1), row.qty);
        }
        // Rows of one key, each key's in the order of the rows.
        std::vector<size_t>& byKey = run.sumOrder;
        byKey.resize(n);
        for (size_t k = 0; k < n; ++k)
            byKey[k] = k;
        std::sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) {
            const int c = keys[a].Compare(keys[b]);
            return c < 0 || (c == 0 && a < b);
        });
        // One total per key, added up in the order of the rows; a key
        // longer than the field is never found again: a row each.
        std::vector<BorRunContext::SumTotal>& totals = run.sumEntries;
        totals.clear();
        for (size_t g = 0; g < n;) {
            const BorSumEntry& first = keys[byKey[g]];
            const bool fits = first.size <= fieldWidth;
            // The key stays with the row it first came with (t.first).
            BorRunContext::SumTotal t;
            t.raw = first.raw;
            t.first = byKey[g];
            for (size_t k = 0; k < held.size() && fits; ++k)
                if (run.Code1(held[k]) == first.Code1()) {
                    t.existing = int(k);
                    t.raw = held[k].qty + first.raw;
                }
            // The total as the field stores it after each addition (read
            // only by further additions and by the rows kept for parents).
            size_t e = g + 1;
            const auto more = [&] { return fits && e < n && keys[byKey[e]].Compare(first) == 0; };
            // A row's own quantity is as BFR_QTY stores it.
            if (keep || more())
                t.qty = t.existing < 0 ? BorStoredAgain(run.freeQty, run.resultQty, t.raw)
                                       : BorStoredNumber(run.resultQty, t.raw);
            for (; more(); ++e) {
                t.raw = t.qty + keys[byKey[e]].raw;
                t.qty = BorStoredNumber(run.resultQty, t.raw);
            }
            totals.push_back(t);
            g = e;
        }
        // Written in the order the keys first came (totals stay in key order).
        std::vector<size_t>& byFirst = run.sumByFirst;
        byFirst.assign(n, totals.size());
        for (size_t k = 0; k < totals.size(); ++k)
            byFirst[totals[k].first] = k;
        std::erase(byFirst, totals.size());
        const size_t before = held.size();
        std::vector<BorResultRow>& written = run.sumWritten;
        written.clear();
        std::string& itemImage = run.resultItemImage;
        itemImage.clear();
        BorResultWriter* const writer = run.resultWriter.get();
        bool storedAsKeys = true; // every BM_CODE1 written is its key's text
        for (const size_t k : byFirst) {
            const BorRunContext::SumTotal& t = totals[k];
            // A total BM_QTY cannot hold is not written (the item is
            // named in the error list when its pass ends).
            if (!BorNumberFits(run.resultQty, t.raw)) {
                ++run.numberOverflows;
                const BorSumEntry& e = keys[t.first];
                run.overflowText = "수량 : " + std::string(e.text + e.keyAt, e.keyLen) + " " +
                                   FormatNumMaxDecimals(t.raw, 0, 0);
                continue;
            }
            // A row the item already had is rewritten in place, every row
            // handed to the writer already in the table.
            if (t.existing >= 0 && (!writer || writer->Drain()) &&
                r.Go(held[size_t(t.existing)].rec)) {
                // A refusal is an error of the run (named): the row keeps
                // what it held and the result is not put in place.
                if (!CommitBorRow(rd, rd.PutDouble(run.resultQtyField, t.raw))) continue;
                held[size_t(t.existing)].qty = rd.GetDouble(run.resultQtyField);
                continue;
            }
            // The record made whole and appended at once, its fields as
            // the table's own puts would leave them.
            std::string& image = run.resultImage;
            if (itemImage.empty()) {
                // The blank record with the item's code, made once per sum.
                itemImage.assign(rd.BlankRecord(), rd.RecordLength());
                PutText(codeField, itemImage, code);
                if (writer) writer->BeginItem(itemImage);
            }
            uint32_t rec = 0;
            std::string_view stored;
            if (writer) {
                // The writer makes the record from the item's and the key.
                stored = FieldText(code1Field, keys[t.first].Code1(), image);
                rec = writer->Append(stored, t.raw);
            } else {
                // Same length from the second row on: copied over in place.
                if (image.size() == itemImage.size())
                    std::memcpy(image.data(), itemImage.data(), image.size());
                else
                    image.assign(itemImage);
                stored = PutText(code1Field, image, keys[t.first].Code1());
                if (qtyField) BorPutNumber(*qtyField, t.raw, image.data() + qtyField->offset);
                if (!CommitBorRow(rd, rd.AppendRecord(image.data()))) continue;
                rec = r.RecNo();
            }
            // The quantity as stored is what the rounding above gave.
            const BorSumEntry& key = keys[t.first];
            const bool asKey = stored.data() == key.text;
            storedAsKeys = storedAsKeys && asKey;
            if (keep)
                written.push_back(asKey
                                      ? run.MakeResultRow(stored, t.qty, rec, key.keyAt, key.keyLen)
                                      : run.MakeResultRow(stored, t.qty, rec));
        }
        // Kept in the order of the index: key, then the order written.
        if (!written.empty()) {
            const auto row = [&](size_t k) -> BorResultRow& {
                return k < before ? held[k] : written[k - before];
            };
            std::vector<size_t>& order = run.sumOrder;
            order.clear();
            const auto lower = [&](size_t a, size_t b) {
                const int c = run.Code1(row(a)).compare(run.Code1(row(b)));
                return c < 0 || (c == 0 && a < b);
            };
            bool sorted = false;
            if (before == 0 && written.size() == totals.size()) {
                // The rows of a first sum, taken in the order of their keys
                // (their texts' order when the texts are the keys).
                order.resize(written.size());
                for (size_t w = 0; w < byFirst.size(); ++w)
                    order[byFirst[w]] = w;
                sorted = storedAsKeys;
            } else {
                for (size_t k = 0; k < before + written.size(); ++k)
                    order.push_back(k);
            }
            if (!sorted && !std::is_sorted(order.begin(), order.end(), lower))
                std::sort(order.begin(), order.end(), lower);
            const std::span<BorResultRow> rows = run.keptRows.Take(order.size());
            for (size_t i = 0; i < order.size(); ++i)
                rows[i] = row(order[i]);
            held = rows;
        }
        if (keep && held.empty()) run.results.erase(code);
    }
};

} // namespace

std::string BorLumpTotalText(double v) {
    // The canonical places; the value scaled to them and rounded, unless it
    // lies so near the half-way point that only the decimal text can tell
    // the way (then, and for the very large, the list's own routine).
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const int places = std::isfinite(v) ? CanonicalDecimals(v) : 0;
    const double scaled = std::fabs(v) * kPow10[std::clamp(places, 0, 7)];
    const double whole = std::floor(scaled), frac = scaled - whole;
    if (!std::isfinite(v) || !(scaled < 1e15) || std::fabs(frac - 0.5) <= scaled * 1e-14 + 1e-9)
        return FormatNumMaxDecimals(v, 2, 1);
    const uint64_t u = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    if (u == 0) return ""; // zero is shown empty
    char digits[24];
    const size_t nd = size_t(std::to_chars(digits, digits + sizeof digits, u).ptr - digits);
    const size_t d = size_t(places);
    // The integer part (at least "0") and the decimals, padded to d places.
    const size_t wholeDigits = nd > d ? nd - d : 0;
    char decimals[8];
    for (size_t i = 0; i < d; ++i)
        decimals[i] = i + nd < d ? '0' : digits[wholeDigits + i - (d - std::min(nd, d))];
    // At least two places, and those that are not 0.
    size_t keep = d;
    while (keep > 0 && decimals[keep - 1] == '0')
        --keep;
    keep = std::max<size_t>(keep, 2);
    // Made in place, then taken as one string (most fit without a block of their own).
    char text[48];
    char* out = text;
    if (v < 0) *out++ = '-';
    if (wholeDigits == 0) *out++ = '0';
    for (size_t i = 0; i < wholeDigits; ++i) {
        if (i > 0 && (wholeDigits - i) % 3 == 0) *out++ = ',';
        *out++ = digits[i];
    }
    *out++ = '.';
    for (size_t i = 0; i < keep; ++i)
        *out++ = i < d ? decimals[i] : '0';
    return std::string(text, size_t(out - text));
}

bool ParseSeqList(const std::string& term, std::vector<int>& list) {
    list.clear();
    size_t pos = 0;
    for (;;) {
        const size_t comma = term.find(',', pos);
        const std::string piece =
            Trim(term.substr(pos, comma == std::string::npos ? comma : comma - pos));
        if (piece.empty()) return false;
        size_t used = 0;
        int v = 0;
        try {
            v = std::stoi(piece, &used);
        } catch (const std::exception&) {
            return false;
        }
        if (used != piece.size() || list.size() == BorSeqListSize) return false;
        list.push_back(v);
        if (comma == std::string::npos) return true;
        pos = comma + 1;
    }
}

namespace {

// An item's own memo appends the variables it assigns to "G", which every
// later item copies in; over a run the list would grow by each item's
// variables and each copy with it. Only the last entry of a name counts
// (the copy sets them in list order), so the earlier ones go between items.
// Done in place: the names are met from the list's end in a table of
// positions (open addressing, the run's lists reused), so it asks for no
// memory per item.
void DropShadowedGlobals(BorRunContext& run) {
    std::vector<TGlobalVar>& list = GlobalVarList;
    const size_t n = list.size();
    size_t size = 16;
    while (size < 2 * n)
        size *= 2;
    std::vector<uint32_t>& seen = run.globalSeen; // a position + 1, 0: free
    seen.assign(size, 0);
    std::vector<char>& keep = run.globalKeep;
    keep.assign(n, 0);
    bool shadowed = false;
    for (size_t k = n; k-- > 0;) {
        const std::string& name = list[k].Name;
        size_t at = std::hash<std::string_view>{}(name) & (size - 1);
        while (seen[at] != 0 && list[seen[at] - 1].Name != name)
            at = (at + 1) & (size - 1);
        if (seen[at] != 0) {
            shadowed = true; // a later entry has the name
            continue;
        }
        seen[at] = uint32_t(k + 1);
        keep[k] = 1;
    }
    if (!shadowed) return;
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k)
        if (keep[k]) {
            if (kept != k) list[kept] = std::move(list[k]);
            ++kept;
        }
    list.erase(list.begin() + std::ptrdiff_t(kept), list.end());
}

// The pass of one item in either mode. A BOR pass starts on an empty queue
// and posts its own memo's terms for a memo-only item; a BOW pass
// interprets that memo again for them. Both start the item's own memo on
// an empty queue: nothing of it is posted before a memo-only item starts
// it afresh, and a queue kept from item to item would overflow a run.
bool CalcItem(BorRunContext& run, TProjInfo& project, const std::string& code, int codeClass,
              int lastSeq, bool bow) {
    if (bow)
        run.ResetMemoQueue();
    else
        run.Reset();
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    const uint64_t overflows = BorNumberOverflows(run);
    run.overflowText.clear();
    BorPass pass{run, project, codeClass, PadCode(code)};
    pass.bow = bow;
    const char* const mode = bow ? "BOW" : "BOR";
    pass.list = &project.Table(listIndex);
    pass.detail = &project.Table(detailIndex);
    TVynTable& list = *pass.list;
    if (!list.Engine().Seek(pass.code, false)) return true;
    // The item's lump-sum entries are written however the pass ends.
    struct LumpFlush {
        BorPass& pass;
        ~LumpFlush() {
            try {
                pass.FlushLumpSums();
            } catch (...) {
            }
        }
    } flush{pass};
    const uint32_t listRec = list.RecNo();
    TVqMacro& m = MacroEngine();
    m.ClearVariables();
    std::string memo;
    ReadMemoField(list.Data(), "F_MEMO", memo);
    CopyVariables("G->M");
    if (codeClass == ClassE) LoadJungVariables(project);
    CopyVariables("M->N");
    if (!IsBlank(memo)) {
        GetAmountDecimals(project, pass.code, CurPriceDec, CurAmountDec, CurListDec);
        LoadCodeFieldVariables(project, "FILE2", codeClass);
        EvalBorBowMemo(run, project, list, codeClass, mode, true, memo);
        DropShadowedGlobals(run);
    }
    BackTo(list, listRec);
    EmptyBorFreeTable(run);
    run.nestedBlocks.clear();
    run.released.clear(); // no block stands on them now
    // Outside a walk the item's rows are left one by one, however the pass
    // ends (the nested items' rows may not stay).
    struct RowsOut {
        BorRunContext& run;
        ~RowsOut() {
            if (run.keepNestedBlocks) return;
            try {
                MaterializeNestedRows(run);
            } catch (...) {
            }
        }
    } rowsOut{run};
    const std::vector<BorQueueEntry> ownQueue = run.queue;
    const bool ownOverflow = run.queueOverflow;
    const bool formulaItem = Trim(list.Data().GetString("F_TF")) == "F";
    const bool billItem = ValidateCodePrefix(Trim(code), "A", false);
    bool hadLine = false;
    TVynTable& detail = *pass.detail;
    if (detail.Active() && detailIndex != listIndex) {
        pass.FindLineFields();
        const BorLineFields& f = pass.lineFields;
        // The records the relation build walked for the item, when it
        // walked the same table in the same order; else found here.
        const auto walked = run.relationLines.items.find(pass.code);
        if (walked != run.relationLines.items.end() && walked->second.detailIndex == detailIndex &&
            walked->second.order == detail.IndexOrd()) {
            for (const uint32_t rec : walked->second.recs) {
                if (!detail.Go(rec)) continue;
                const int seq = int(detail.Data().GetDouble(f.seq));
                if (seq > lastSeq) break;
                hadLine = true;
                pass.Line(formulaItem, billItem, seq);
            }
        } else {
            detail.Engine().Seek(pass.code, true);
            while (!detail.Eof() && detail.Data().Raw(f.code) == pass.code) {
                const int seq = int(detail.Data().GetDouble(f.seq));
                if (seq > lastSeq) break;
                hadLine = true;
                const uint32_t rec = detail.RecNo();
                pass.Line(formulaItem, billItem, seq);
                BackTo(detail, rec);
                detail.Skip(1);
            }
        }
    }
    BackTo(list, listRec);
    if (!hadLine && formulaItem && bow && !IsBlank(memo)) {
        run.ResetMemoQueue();
        LoadCodeFieldVariables(project, "FILE2", codeClass);
        EvalBorBowMemo(run, project, list, codeClass, mode, false, memo);
        BackTo(list, listRec);
        pass.lineMark = " ";
        pass.PostBorMemoLines(10);
    } else if (!hadLine && formulaItem && !IsBlank(memo)) {
        pass.lineMark = " ";
        run.queue = ownQueue;
        run.queueOverflow = ownOverflow;
        pass.PostBorMemoLines(10);
    }
    pass.Sum();
    m.ClearVariables();
    // A quantity of the item that did not fit its field: the item is named.
    if (BorNumberOverflows(run) != overflows) {
        BackTo(list, listRec);
        ReportCalcError(project, codeClass, 37, run.overflowText);
    }
    return true;
}

} // namespace

bool CalcBorItem(BorRunContext& run, TProjInfo& project, const std::string& code, int codeClass,
                 int /*firstSeq*/, int lastSeq) {
    return CalcItem(run, project, code, codeClass, lastSeq, false);
}

bool CalcBowItem(BorRunContext& run, TProjInfo& project, const std::string& code, int codeClass,
                 int /*firstSeq*/, int lastSeq) {
    return CalcItem(run, project, code, codeClass, lastSeq, true);
}

} // namespace vyn

namespace vyn {

namespace {

std::string ReadyNumber(int n) {
    return PadLeft(Variant(int64_t(n)), CodeWidth);
}

// The F_AUTO "N" mark of a list item (excluded from automatic calculation).
bool ExcludedItem(TProjInfo& project, const std::string& code, int cls) {
    if (cls < 0) return false;
    int dIdx = 0, lIdx = 0;
    TablesOfClass(cls, dIdx, lIdx);
    TVynTable& l = project.Table(lIdx);
    return l.Active() && l.Engine().Seek(PadCode(code), false) &&
           Trim(l.Data().GetString("F_AUTO")) == "N";
}

// Puts the privately made result table (DBF and CDX) in place of the
// project's own, both files together: they are moved (or, from another file
// system, copied) into a private folder beside the project's table and put
// in place as one set, so a kill or a power cut leaves the old pair or the
// new one, never a new table beside the old index (the project's open
// finishes or undoes a replacement cut short). The run's copy is not kept:
// the next run makes its tables afresh. An empty answer when placed, else
// the file and why.
std::string PlaceResultTable(const BorRunContext& run, TProjInfo& project) {
    namespace fs = std::filesystem;
    const std::string name = run.bow ? "PROJBOW" : "PROJBOR";
    const auto fault = [](const fs::path& file, int error) {
        return PathText(file) + "\r" +
               (error != 0 ? FileWriteReason(file, error)
                           : std::string(xbase::StatusText(xbase::Status::IoError)));
    };
    TableSetReplacement set(project.ProjPath, name);
    if (set.Staging().empty()) return fault(set.FailedPath(), set.Error());
    for (const char* ext : {".DBF", ".CDX"}) {
        const fs::path from = FindFileNoCase(run.resultFolder, name + ext);
        if (from.empty()) return fault(fs::path(run.resultFolder) / (name + ext), ENOENT);
        const fs::path to = set.Staging() / (name + ext);
        std::error_code ec;
        fs::rename(from, to, ec);
        if (!ec) continue;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) return set.AsPlaced(fault(to, ec.value())); // named where it is to stand
    }
    if (!set.Place()) return fault(set.FailedPath(), set.Error());
    return {};
}

struct WalkEnd {
    ~WalkEnd() {
        CloseCalcProgress();
        // A fault is listed as an error of the run, which then fails.
        xbase::Ignore(FreeCalcWork(100));
    }
};

// The work table's pairs as the walk changes them, read once and kept in
// memory: the pending ones in the order of tag CC_J (done mark, CC_J, then
// the record), and how many each parent still has. Nothing reads the table
// during or after the walk, so the marks stay here.
struct WalkPairs {
    std::vector<CalcWorkRow> pairs; // by record number - 1
    PendingWorkPairs pending{pairs};

    explicit WalkPairs(TVynTable& w) {
        xbase::Table& d = w.Data();
        const int fd = d.FieldIndex("CC_D"), fi = d.FieldIndex("CC_I"), fj = d.FieldIndex("CC_J");
        pairs.resize(d.PhysicalCount());
        for (uint32_t rec = 1; rec <= pairs.size(); ++rec) {
            if (!w.Go(rec) || d.Deleted() || d.GetString(fd) == "D") continue;
            CalcWorkRow& p = pairs[rec - 1];
            p.i = d.GetString(fi);
            p.j = d.GetString(fj);
            pending.Add(rec);
        }
    }
    // For each child item, how many parents still expand its result rows,
    // and each parent's children (their entries of readers, which stay put):
    // a child's rows are needed until its last parent is done (a CC_J that
    // is a number is no child).
    using Readers = std::unordered_map<std::string, int>;
    Readers readers;
    std::unordered_map<std::string, std::vector<Readers::value_type*>> children;
    void CountReaders() {
        // A parent's pairs mostly come one after another.
        const std::string* lastParent = nullptr;
        std::vector<Readers::value_type*>* own = nullptr;
        for (const CalcWorkRow& p : pairs) {
            if (p.j.empty() || p.j[0] == ' ') continue;
            Readers::value_type& child = *readers.try_emplace(PadCode(p.j)).first;
            ++child.second;
            if (!lastParent || *lastParent != p.i) {
                own = &children[PadCode(p.i)];
                lastParent = &p.i;
            }
            own->push_back(&child);
        }
    }
    // Item code is done: the rows no parent will read again leave the run,
    // and so do the running totals of its lump-sum entries (their ids hold
    // its code, and the walk passes each item once).
    // The rows leave results at once, their memory only when the item's
    // nested blocks, which may stand on them, are dropped (the next pass
    // that starts on its rows).
    void Release(BorRunContext& run, const std::string& code) {
        run.lumpSums.clear();
        const auto drop = [&](const std::string& c) {
            if (auto node = run.results.extract(c)) run.released.push_back(std::move(node));
        };
        if (!readers.contains(code)) drop(code);
        const auto own = children.find(code);
        if (own == children.end()) return;
        for (Readers::value_type* child : own->second)
            if (--child->second == 0) drop(child->first);
        children.erase(own);
    }
};

} // namespace

bool CalcBorBowProject(BorRunContext& run, TProjInfo& project) {
    run.Reset();
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", true)) {
        // The file and why; a refused hold was told already.
        if (CalcWorkTableFault().empty())
            AddCalcError("CCIJ 화일을 만들거나 열 수 없습니다.", 100, "");
        AddWorkTableFault(100);
        return false;
    }
    const size_t errorsBefore = CalcErrorList.size();
    TVynTable& w = *CalcWorkTable;
    xbase::Table& d = w.Data();
    // A project without items builds no relation and reports nothing: the
    // walk then ends at once.
    run.relationLines.items.clear();
    if (!BuildCostRelations("", project, true, true, "BOR", false, &run.relationLines) &&
        (CalcErrorList.size() != errorsBefore || d.PhysicalCount() != 0)) {
        xbase::Ignore(FreeCalcWork(100)); // failing already: its fault is listed
        return false;
    }
    WalkPairs walk(w);
    walk.CountReaders();
    // The last item's nested blocks are written out as rows when the walk
    // ends, however it ends, while the rows they stand on are still there.
    struct Readers {
        BorRunContext& run;
        ~Readers() {
            run.readers = nullptr;
            run.walkLineFields.clear();
            run.relationLines.items.clear();
            run.keepNestedBlocks = false;
            try {
                MaterializeNestedRows(run);
            } catch (...) {
            }
            run.released.clear();
        }
    } readers{run};
    run.keepNestedBlocks = true;
    run.walkLineFields.clear();
    run.readers = &walk.readers;
    const int n = int(walk.pairs.size());
    WalkEnd end;
    run.results.reserve(size_t(n));
    ShowCalcProgress(n, -1, true, false, run.bow ? "BOW" : "BOR");
    int counter = 0;
    bool ok = true;
    for (uint32_t rec = walk.pending.FirstReady(); rec != 0; rec = walk.pending.FirstReady()) {
        const std::string code = walk.pairs[rec - 1].i;
        const std::string key = PadCode(code);
        const int cls = ClassOfCodeEx(project, Trim(code));
        const auto pass = run.bow ? CalcBowItem : CalcBorItem;
        if (!pass(run, project, key, cls, 0, 99999)) ok = false;
        walk.Release(run, key);
        PumpEvents();
        if (CancelRequested) {
            if (Ask(MsgKind::Question, "프로젝트 계산을 중지할까요?", MsgButtons::YesNo,
                    MsgButton::None, "중지") == MsgButton::Yes) {
                CancelRequested = false;
                return false;
            }
            ReshowCalcProgress();
            CancelRequested = false;
        }
        walk.pending.Remove(rec);
        StepCalcProgress(1, -1);
        // Parents whose last pending pair this was become ready.
        while (const uint32_t pairRec = walk.pending.FirstWaitingOn(key)) {
            if (walk.pending.PendingOfParent(pairRec) <= 1) {
                walk.pending.Renumber(pairRec, ReadyNumber(++counter));
            } else {
                walk.pending.Remove(pairRec);
                StepCalcProgress(1, -1);
            }
        }
    }
    StepCalcProgress(n, -1);
    run.walkFinished = true;
    // Pairs left pending wait in or on a loop.
    for (const uint32_t rec : walk.pending.LeftByPair()) {
        const std::string& i = walk.pairs[rec - 1].i;
        const std::string& j = walk.pairs[rec - 1].j;
        const int cls = ClassOfCode(project, Trim(j));
        if (ExcludedItem(project, j, cls)) {
            // Left out of the calculation, its parent still cannot be done.
            AddCalcError(PadCode(i) + "은 하위코드 " + Trim(j) +
                             "이 계산에서 제외되어 계산하지 못함.",
                         ClassOfCode(project, Trim(i)), PadCode(i));
        } else {
            AddCalcError(PadCode(i) + "<-->" + PadCode(j) + " Looping 에러 발생", cls, "");
        }
        ok = false;
        run.walkFinished = false;
    }
    return ok;
}

bool RunBorBowCalc(TProjInfo& project, const std::string& mode, bool showErrorList) {
    BeginCalc(project);
    BorRunning = mode == "BOR";
    BowRunning = mode == "BOW";
    BorRunContext run;
    run.bow = BowRunning;
    struct End {
        BorRunContext& run;
        ~End() {
            // After a run that stopped early: what it wrote is not put in
            // place, and its failure is told already.
            xbase::Ignore(FreeBorTables(run));
            xbase::Ignore(FreeCalcWorkTable());
            BorRunning = false;
            BowRunning = false;
        }
    } end{run};
    if (!BorRunning && !BowRunning) {
        ShowMessage(MsgKind::Error, "Bor/Bow 계산에 오류가 생겼습니다.[1]", "오류");
        return false;
    }
    const ErrorKind kind = run.bow ? ErrorKind::Bow : ErrorKind::Bor;
    // A stale file of an earlier run must not pass for this run's errors.
    std::error_code ec;
    std::filesystem::remove(ErrorFilePath(kind), ec);
    // The project's tables are read at table speed, as a whole-project
    // calculation reads them; another user's lock stops the run (said).
    TableHold hold(project);
    if (!hold.Ok()) return false;
    CodeClassScope classes(project); // the run writes none of the project's tables
    // The relation build and the item passes read the same memos.
    std::vector<const xbase::Table*> memoTables;
    for (int t : {TblNCode1, TblNCode2, TblHCode1, TblHCode2, TblECode1, TblECode2})
        if (project.Table(t).Active()) memoTables.push_back(&project.Table(t).Data());
    MemoReadCache memos(std::move(memoTables));
    run.resultFolder = (WorkDir() / "BORRUN").string();
    std::filesystem::create_directories(run.resultFolder, ec);
    // The rows are appended without index work; the index is built from
    // them at the end.
    bool ok = CreateBorTables(run, project, WorkDir().string(), true);
    ok = FreeCalcWork(100) && ok; // the walk makes CCIJ afresh
    const uint64_t refusedBefore = RefusedWrites();
    if (ok) {
        StartBorResultWriter(run);
        ok = CalcBorBowProject(run, project);
    }
    const size_t listed = CalcErrorList.size();
    const bool indexed = FreeBorTables(run); // a table not written out is listed
    // A result that lost a row to a refused write, was not written out or
    // was walked from a work table that could not be written is not put in
    // place: the project keeps its last result.
    const bool written = RefusedWrites() == refusedBefore && CalcErrorList.size() == listed &&
                         CalcWorkTableFault().empty();
    if (run.walkFinished && written) {
        std::string placed;
        if (!indexed)
            placed = (run.bow ? "PROJBOW" : "PROJBOR") +
                     std::string(".DBF 화일을 만들거나 열 수 없습니다.") +
                     (run.resultIndexFault.empty() ? "" : "\r" + run.resultIndexFault);
        else if (placed = PlaceResultTable(run, project); !placed.empty())
            placed = (run.bow ? "PROJBOW" : "PROJBOR") +
                     std::string(".DBF 화일을 만들거나 열 수 없습니다.\r") + placed;
        if (!placed.empty()) AddCalcError(placed, 100, "");
    }
    // The project's tables are let go before the run is said done: a
    // failure there is told and the run has failed.
    if (!hold.Release()) ok = false;
    if (!CalcErrorList.empty()) {
        ok = false;
        WriteRunErrors(kind);
    }
    if (ok) {
        ShowMessage(MsgKind::Information, "계산이 완료되었습니다.", "확인");
    } else if (showErrorList) {
        ShowCalcErrList(run.bow ? "BOW계산" : "BOR계산");
    } else {
        ShowMessage(MsgKind::Error,
                    "BOR/BOW 계산상의 오류가 발생했습니다.\n"
                    "레포트를 종료하신후 계산상의 오류를 수정한 후 작성해 주십시오.",
                    "오류");
    }
    return ok;
}

} // namespace vyn
