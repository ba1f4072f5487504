/*
 * Appends the live rows of one table to another, matching fields by name and converting values,
 * memos and codes on the way. TransferTableRecords drives it: it visits the source by record
 * number, appends a blank destination row, fills it through CopyValue and CopyMemo, then adds
 * facility codes, widens equipment codes, calls the caller's hook and commits. The order matters,
 * because the facility lookups read the narrow codes still in the source, while the hook sees the
 * row with its codes already widened. Progress, error lines and lookup tables all come in through
 * TransferOptions, and the result tells how far the run got. The memo helpers find and rewrite
 * equipment references, and also serve callers outside the transfer.
 */
#include "core/transfer.h"

#include <algorithm>

#include "core/catalog.h"
#include "core/memorefs.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"

namespace vyn {

namespace {

using xbase::Done;
using xbase::Status;

std::string TrimRightSpaces(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// True for an empty view as well, so a field or memo with no bytes counts as blank.
bool IsSpaces(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// Seeks a code (padded to the order's key length) exactly in the current order.
bool SeekCode(xbase::Area& area, const std::string& code) {
    const xbase::OrderInfo* order = area.Order(area.IndexOrd());
    // CodeWidth stands in when no order is current or it reports no key length.
    size_t len = order && order->keyLen > 0 ? order->keyLen : CodeWidth;
    std::string key = TrimRightSpaces(code);
    // A longer code cannot be a key of this order; refusing it here keeps a cut key from matching
    // some other record.
    if (key.size() > len) return false;
    return area.SeekExact(PadBytes(key, len));
}

// Writes `value` into the destination field `name` when it has one.
void PutIfPresent(xbase::Table& dest, const char* name, const std::string& value) {
    int i = dest.FieldIndex(name);
    // Answered at the Commit (see xbase::Table::PutString).
    if (i >= 0) xbase::Ignore(dest.PutString(i, value));
}

// Copies field i of the source into field j of the destination by the source
// type. False when the value could not be stored (the field is then skipped),
// also a number too wide for the field (the field keeps what it held).
bool CopyValue(xbase::Table& dest, int j, xbase::Table& source, int i) {
    const xbase::FieldInfo& f = source.Field(i);
    std::string_view raw = source.Raw(i);
    // Returning before any Put leaves the destination field as the appended row has it, so a blank
    // number does not turn into a stored 0.
    if (IsSpaces(raw)) return true; // a blank stays blank
    char type = static_cast<char>(toupper(static_cast<unsigned char>(f.type)));
    Status s;
    switch (type) {
    case 'C':
        s = dest.PutString(j, source.GetString(i));
        break;
    case 'N':
    case 'F':
        s = dest.PutDouble(j, source.GetDouble(i));
        break;
    case 'D':
        s = dest.PutDate(j, source.GetDate(i));
        break;
    case 'L':
        // '?' is an undecided logical; it is left unset rather than stored as false.
        if (raw[0] == '?') return true;
        s = dest.PutLogical(j, source.GetLogical(i));
        break;
    case 'I':
        s = dest.PutInteger(j, source.GetInteger(i));
        break;
    default:
        s = dest.PutString(j, std::string(raw));
        break;
    }
    if (s == Status::WrongType) // e.g. a number into a text field: its text
        s = dest.PutString(j, TrimSpaces(raw));
    // Overflow is tested by itself, so a number that did not fit is reported as not stored
    // whatever Done makes of that status.
    return Done(s) && s != Status::Overflow;
}

// The key a record is named by in messages: F_CODE as stored, or for detail
// lines F_CODE + " " + F_SEQ + ", " + F_CODE1.
std::string RecordKey(xbase::Table& source, int code, int seq, int code1) {
    if (code < 0) return {};
    std::string key(source.Raw(code));
    // The longer form needs F_CODE1 to stand after F_CODE in the structure. A missing F_CODE1 has
    // a negative index and fails the same test, since code is at least 0 here.
    if (seq >= 0 && code1 > code && !key.empty())
        key.append(" ").append(source.Raw(seq)).append(", ").append(source.Raw(code1));
    return key;
}

// A memo field: read (refused when damaged or over-long), equipment
// references widened, written cut to the longest memo.
bool CopyMemo(xbase::Table& dest, int j, xbase::Table& source, int i, bool widen,
              const std::string& title, const std::string& key, const TransferOptions& options,
              TransferResult& result) {
    // The memo is read before the destination field is looked at, so a damaged memo is counted and
    // named even when the destination has no field for it.
    std::string text;
    Status s = source.ReadMemo(i, text);
    if (!Done(s) || text.size() > MaxMemoLength) {
        ++result.memoErrors;
        if (options.errors) options.errors->push_back(title + " " + key + " 변환 에러");
        return true;
    }
    if (text.empty()) return true;
    if (widen && !IsSpaces(text)) {
        std::vector<std::pair<std::string, std::string>> map;
        for (const std::string& ref : MemoEquipmentRefs(text)) {
            std::string wide = WidenEquipmentCode(ref);
            // Only references that change enter the map; when none do, the text is written as it
            // was read.
            if (wide != ref) map.emplace_back(ref, wide);
        }
        if (!map.empty()) text = ReplaceMemoCodes(text, map);
        if (text.size() > MaxMemoLength) { // the widening made it too long: cut, and say so
            text = CutBytes(text, MaxMemoLength);
            if (options.errors)
                options.errors->push_back(title + " " + key + " 메모가 " +
                                          std::to_string(MaxMemoLength) + "바이트로 잘렸습니다.");
        }
    }
    if (j < 0 || dest.Field(j).type != 'M') return true;
    const bool written = Done(dest.WriteMemo(j, text));
    ForgetReadMemos();
    return written;
}

// Fills F_SCODE from the mapping tables, and F_SCODE1 too for resource rows. The code's first
// letter picks the map, and any other letter, a missing map or a failed lookup leaves the fields
// untouched. Each successful SeekCode also positions its table, and the GetString that follows
// reads from that record, so seek and read must stay together.
void AddFacilityCodes(xbase::Table& dest, xbase::Table& source, const TransferOptions& o) {
    auto mapFor = [&](char first) -> xbase::Area* {
        return first == 'M' ? o.mapping : first == 'L' ? o.mappingL : nullptr;
    };
    if (o.kind == TransferKind::Resource) {
        std::string code = TrimRightSpaces(source.GetString("F_CODE"));
        if (code.empty()) return;
        xbase::Area* map = mapFor(code[0]);
        if (!map || !SeekCode(*map, code)) return;
        // The map's code is taken over only when the row's F_CODE2 still equals its own F_CODE.
        if (TrimRightSpaces(source.GetString("F_CODE2")) != code) return;
        std::string scode = map->table().GetString("F_SCODE");
        PutIfPresent(dest, "F_SCODE", scode);
        PutIfPresent(dest, "F_SCODE1", scode);
        return;
    }
    if (o.kind != TransferKind::Detail && o.kind != TransferKind::EquipDetail) return;
    std::string child = TrimRightSpaces(source.GetString("F_CODE1"));
    if (child.empty()) return;
    xbase::Area* map = mapFor(child[0]);
    if (!map) return;
    // For a Detail row the last choice means 'L': mapFor has already turned away every first
    // letter but M and L.
    xbase::Area* old = o.kind == TransferKind::EquipDetail ? o.oldJlme
                       : child[0] == 'M'                   ? o.oldMCode
                                                           : o.oldLCode;
    if (!old || !SeekCode(*old, child)) return;
    // A detail line does not carry its child's F_CODE2, so the same equality test is made on the
    // child's record in the old project's table.
    if (TrimRightSpaces(old->table().GetString("F_CODE2")) != child) return;
    if (!SeekCode(*map, child)) return;
    PutIfPresent(dest, "F_SCODE", map->table().GetString("F_SCODE"));
}

// Works on the value already copied into the destination row, so it must run after the field loop
// and only once per row.
void WidenField(xbase::Table& dest, const char* name) {
    int i = dest.FieldIndex(name);
    if (i < 0) return;
    std::string v = TrimSpaces(dest.GetString(i));
    // Answered at the Commit (see xbase::Table::PutString).
    if (!v.empty() && v[0] == 'E') xbase::Ignore(dest.PutString(i, WidenEquipmentCode(v)));
}

} // namespace

namespace {
TransferProgressMaker& Maker() {
    // A function-local static is built on first use, so a maker can be installed even while other
    // static objects are being initialised.
    static TransferProgressMaker maker;
    return maker;
}
} // namespace

// Hands back the maker it replaces, so a caller can put it back afterwards.
TransferProgressMaker SetTransferProgressMaker(TransferProgressMaker maker) {
    TransferProgressMaker old = std::move(Maker());
    Maker() = std::move(maker);
    return old;
}
// The reference is to the slot itself: a later SetTransferProgressMaker changes what it shows. The
// maker may be empty and must be tested before it is called.
const TransferProgressMaker& CurrentTransferProgressMaker() {
    return Maker();
}

bool CopyFieldValue(xbase::Table& dest, int j, xbase::Table& source, int i) {
    return CopyValue(dest, j, source, i);
}

std::string WidenEquipmentCode(const std::string& code) {
    std::string t = TrimSpaces(code);
    if (t.empty() || t[0] != 'E') return t;
    // "E1234" becomes "E001234", and the result is at most 12 characters. It does not recognise a
    // code that is already wide: a second call would give "E00001234", which is why callers first
    // check that the source's F_CODE is narrow.
    return "E00" + t.substr(1, 9);
}

std::vector<std::string> MemoEquipmentRefs(const std::string& memo) {
    std::vector<std::string> refs;
    ExtractMemoRefs(memo, 3, refs);
    return refs;
}

std::string ReplaceMemoCodes(const std::string& memo,
                             const std::vector<std::pair<std::string, std::string>>& oldToNew) {
    // Codes are compared with an upper-case copy, so lower-case references in the memo match too,
    // but a `from` holding lower-case letters never would.
    std::string upper = UpperAscii(memo);
    bool any = false;
    for (const auto& [from, to] : oldToNew)
        if (!from.empty() && upper.find(from) != std::string::npos) any = true;
    if (!any) return memo;

    std::string out;
    size_t start = 0;
    // `<=` lets a memo ending in a line break yield one last empty line, which ends the loop
    // without adding a break. "A\r\n" comes out as "A\r\n", neither shortened nor lengthened.
    while (start <= memo.size()) {
        size_t end = memo.find("\r\n", start);
        bool last = end == std::string::npos;
        if (last) end = memo.size();
        std::string_view line(memo.data() + start, end - start);
        std::string up = UpperAscii(line);
        std::string built;
        // Counted afresh for each line; an odd count means the position lies inside quoted text.
        int quotes = 0; // single quotes before the position
        size_t p = 0;
        while (p < line.size()) {
            const std::pair<std::string, std::string>* hit = nullptr;
            for (const auto& pair : oldToNew) {
                const std::string& from = pair.first;
                if (from.empty() || up.compare(p, from.size(), from) != 0) continue;
                // The longest code matching at this position wins; of equal ones, the first in the
                // list.
                if (hit && hit->first.size() >= from.size()) continue;
                // The marks are the nearest characters that are not spaces on either side. In "~
                // E12 ~" the code starts at 2, the mark before is found at 0 and the mark after at
                // 6, both '~'.
                size_t bpos = line.find_last_not_of(' ', p == 0 ? std::string_view::npos : p - 1);
                char b = (p == 0 || bpos == std::string_view::npos) ? '\0' : line[bpos];
                size_t apos = line.find_first_not_of(' ', p + from.size());
                char a = apos == std::string_view::npos ? '\0' : line[apos];
                if (IsMarkedRef(b, a, quotes % 2 == 1)) hit = &pair;
            }
            if (hit) {
                built += hit->second;
                // Stepping over the old code in the source line means the new code is never
                // scanned again, so with A to B and B to C in the list an A ends as B.
                p += hit->first.size();
                continue;
            }
            if (line[p] == '\'') ++quotes;
            // A two-byte character is copied whole. Its second byte can have the value of an ASCII
            // letter and must not be taken for the start of a code.
            size_t step = IsLeadByte(line[p]) && p + 1 < line.size() ? 2 : 1;
            built.append(line.substr(p, step));
            p += step;
        }
        out += built;
        if (last) break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

TransferResult TransferTableRecords(xbase::Table& dest, xbase::Table& source,
                                    const std::string& title, const TransferOptions& options) {
    TransferResult result;
    uint32_t total = source.PhysicalCount();
    // An empty source is a success, and the progress is not touched at all.
    if (total < 1) {
        result.ok = true;
        return result;
    }
    TransferProgress* progress = options.progress;
    if (progress) {
        progress->SetStep(static_cast<int>(total));
        progress->Advance(0, title + "을(를) 변환하고 있습니다.");
    }

    // Where each source field goes.
    const int count = source.FieldCount();
    std::vector<int> target(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        target[size_t(i)] = dest.FieldIndex(source.Field(i).name);
    const int code = source.FieldIndex("F_CODE");
    const int seq = source.FieldIndex("F_SEQ");
    const int code1 = source.FieldIndex("F_CODE1");
    // The width of F_CODE decides for the whole table, so a table without F_CODE is never widened.
    const bool widen = code >= 0 && source.Field(code).width < CodeWidth;

    bool failed = false;
    for (uint32_t recno = 1; recno <= total && !failed; ++recno) {
        if (const Status s = source.Go(recno); !Done(s)) {
            result.fault = EngineFaultText(source, s);
            failed = true;
            break;
        }
        // Deleted rows are part of `total` but do not advance the progress. With 10 rows of which
        // 3 are deleted, Advance adds 7 and CompleteStep covers the rest.
        if (source.Deleted()) continue;
        // Counted before the row is appended, so a refused row leaves read one above written.
        ++result.read;
        if (const Status s = dest.Append(); !Done(s)) {
            DropFailedRow(dest, false);
            result.fault = EngineFaultText(dest, s);
            failed = true;
            break;
        }
        std::string key = RecordKey(source, code, seq, code1);
        for (int i = 0; i < count; ++i) {
            int j = target[size_t(i)];
            // Memo fields go to CopyMemo even without a destination field; other fields without
            // one are passed over.
            if (toupper(static_cast<unsigned char>(source.Field(i).type)) == 'M') {
                CopyMemo(dest, j, source, i, widen, title, key, options, result);
            } else if (j >= 0) {
                // A value that does not fit is skipped; a number too wide for
                // its new field is named.
                const uint64_t before = dest.NumberOverflows();
                CopyValue(dest, j, source, i);
                // The overflow counter is compared instead of using CopyValue's answer, which is
                // false for other failures too; those are passed over without a line.
                if (dest.NumberOverflows() == before) continue;
                ++result.numberErrors;
                if (options.errors)
                    options.errors->push_back(
                        title + " " + (key.empty() ? std::to_string(recno) : key) + " " +
                        dest.Field(j).name + "[" + TrimSpaces(source.Raw(i)) + "] " +
                        xbase::StatusText(Status::Overflow));
            }
        }
        if (options.addFacilityCodes) AddFacilityCodes(dest, source, options);
        if (widen) {
            WidenField(dest, "F_CODE");
            WidenField(dest, "F_CODE1");
        }
        if (options.beforeWrite) options.beforeWrite(dest, source);
        if (const Status s = dest.Commit(); !Done(s)) {
            // No blank or half record stays behind the refusal.
            DropFailedRow(dest, true);
            result.fault = EngineFaultText(dest, s);
            failed = true;
            break;
        }
        ++result.written;
        if (progress) progress->Advance(1, title + " " + key + " 을(를) 변환하고 있습니다.");
        // The row just written stays and is counted. A stop asked for here gives ok false with an
        // empty fault, which tells it from an engine failure.
        if (options.afterRecord && !options.afterRecord(result.written)) failed = true;
    }
    // Reached after a failure as well, so the overall position stays in step for whatever the
    // caller runs next.
    if (progress) progress->CompleteStep();
    // Numbers that did not fit are a failure unless an error list names them.
    result.ok = !failed && result.read == result.written &&
                (result.numberErrors == 0 || options.errors);
    // memoErrors has no part in ok: a transfer with unreadable memos can still succeed, and a
    // caller who cares must look at the count.
    return result;
}

TransferResult TransferTableRecords(TVynTable& dest, TVynTable& source, const std::string& title,
                                    const TransferOptions& options) {
    // A table that is not open gives the default result: ok false, zero counts and no fault text.
    if (!dest.Active() || !source.Active()) return {};
    return TransferTableRecords(dest.Data(), source.Data(), title, options);
}

} // namespace vyn
