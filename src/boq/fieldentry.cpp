/*
 * Corrects the text of a bill tree cell while it is typed, decides which cells may be edited in
 * place, and writes a finished cell to the job's list or detail table. ApplyTypingRules works on
 * text alone and CellRefused on column and row kind, while the commit functions position a table
 * on a record, check the text and write through WriteRecord. Each commit answers with a
 * CommitOutcome, built from Refused, RefusedNumber or Written and then adjusted, which tells the
 * panel what to show, reload or reopen. The tables' current record is shared state: a Seek for
 * duplicates moves it, so code that goes on to write must call Go(recNo) again first.
 */
#include "boq/fieldentry.h"

#include <functional>
#include <vector>

#include "boq/rowtexts.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/status.h"

namespace vyn {

namespace {

constexpr size_t kCodeWidth = 12;

std::string RTrim(const std::string& s) {
    return TrimRight(s);
}

std::string TrimBoth(const std::string& s) {
    return Trim(s);
}

std::string Upper(const std::string& s) {
    return UpperAscii(s);
}

// Start of the character that ends at `caret` (CP949: a lead byte from 0x81
// takes the next byte with it).
int CharStartBefore(const std::string& text, int caret) {
    // Walks from the start of the text, because the second byte of a CP949 pair can itself be 0x81
    // or above and looking backwards could not tell the two apart. For "A" followed by one Hangul
    // character (3 bytes) and caret 3, at runs 0, 1, 3 and the result is 1.
    int at = 0, start = 0;
    while (at < caret && at < int(text.size())) {
        start = at;
        at += (static_cast<unsigned char>(text[size_t(at)]) >= 0x81) ? 2 : 1;
    }
    return start;
}

// Drops the character just typed (the one left of the caret).
void DropTyped(TypingResult& r) {
    // The caret may lie past the end of the text, so it is clamped before it is used as an erase
    // range. At 0 there is nothing to the left and the result stays unchanged.
    const int caret = std::min<int>(r.caret, int(r.text.size()));
    if (caret <= 0) return;
    const int start = CharStartBefore(r.text, caret);
    r.text.erase(size_t(start), size_t(caret - start));
    r.caret = start;
    r.changed = true;
}

// The core's number test, and a value that reads (a lone sign or point
// passes the test but has none).
bool ReadNumber(const std::string& text, double& value) {
    std::string t = text;
    if (!IsNumber(t)) return false;
    return ParseNumber(t, value);
}

// The cell returns to `restore` and the cursor stays. Pass reopen as false where the user should
// not be put straight back into the editor.
CommitOutcome Refused(const std::string& restore, bool reopen = true) {
    CommitOutcome o;
    o.ok = false;
    o.move = false;
    o.cellText = restore;
    o.reopenEditor = reopen;
    return o;
}

// A typed number that is none: the grids' message, and the editor reopens
// with what was typed.
CommitOutcome RefusedNumber(const std::string& text, const std::string& oldText,
                            bool tooWide = false) {
    ShowBadInput(text, tooWide);
    CommitOutcome o = Refused(oldText);
    o.keepTyped = true;
    return o;
}

// cellText stays unset and move keeps its default of true. Callers add a reload, a key or a cell
// text as needed.
CommitOutcome Written() {
    CommitOutcome o;
    o.ok = true;
    return o;
}

void Warn(const char* text) {
    ShowMessage(MsgKind::Warning, text);
}

// Puts fields on the current record and commits it; nothing is kept when a
// put fails or a number does not fit its field (`tooWide` then says so).
bool WriteRecord(TVynTable& t, const std::function<bool(xbase::Table&)>& puts,
                 bool* tooWide = nullptr) {
    xbase::Table& d = t.Data();
    // The overflow count is compared before and after, so a number too wide for its field refuses
    // the record even when puts itself returned true.
    const uint64_t before = d.NumberOverflows();
    const bool put = puts(d);
    const bool wide = d.NumberOverflows() != before;
    if (tooWide) *tooWide = wide;
    // Discard drops the fields already put, so a record is committed with all its values or with
    // none. A failed Commit also gives false, but leaves tooWide false.
    if (!put || wide) {
        d.Discard();
        return false;
    }
    return xbase::Done(d.Commit());
}

// Seeks by the padded key and so moves the list's current record. A caller that still needs its
// own record must go back to it.
bool ListCodeExists(TVynTable& list, const std::string& code) {
    return list.Engine().Seek(PadCode(code), false);
}

} // namespace

EntryRowKind EntryRowKindOf(const AList& row) {
    // A row without a record or a source is the blank entry row. Any source other than "FILE1"
    // counts as a list item.
    if (row.RecNo == 0 || row.Source.empty()) return EntryRowKind::Entry;
    return row.Source == "FILE1" ? EntryRowKind::Detail : EntryRowKind::List;
}

const char* ClassCodeRule(int panelClass) {
    return panelClass == 1 ? "H" : panelClass == 2 ? "E" : "A";
}

// ---- typing ----

TypingResult ApplyTypingRules(const TypingInput& in, const std::string& text, int caret) {
    TypingResult r;
    r.text = text;
    r.caret = caret;
    const bool detail = in.row == EntryRowKind::Detail;
    // The open window follows the code typed in either code column, so that
    // it shows the row the typed code names (whole or begun; else the first).
    if (detail && (in.col == bcChild || in.col == bcQCode) && in.subWinOpen)
        r.subWinJob = RTrim(text);
    // Acts only above 12 bytes. With a 13th letter typed at the end, the caret is 13, byte 12 is
    // erased and the caret becomes 12. The rest is upper-cased at the same time.
    auto cutToCodeWidth = [&] {
        if (r.text.size() <= kCodeWidth) return;
        DropTyped(r);
        r.text = Upper(r.text);
        r.changed = true;
    };
    if (in.col == bcCode) {
        cutToCodeWidth();
        // Blank text is let through, so clearing the cell does not set off the prefix check.
        if (in.row == EntryRowKind::List && !TrimBoth(r.text).empty() &&
            !ValidateCodePrefix(r.text, ClassCodeRule(in.panelClass), true)) {
            // Takes off the first byte and moves the caret back with it. The text is not empty
            // here, so position 1 is valid for substr; a single refused letter leaves an empty
            // cell with the caret at 0.
            r.text = r.text.substr(1, kCodeWidth - 1);
            r.caret = std::max(0, std::min(r.caret - 1, int(r.text.size())));
            r.changed = true;
        }
    }
    if (detail && in.col == bcSos) {
        // The mark is one character, so a second one is dropped and the first stays: "sn" becomes
        // "S" with the caret at 1.
        if (r.text.size() >= 2) {
            r.text = Upper(r.text.substr(0, 1));
            r.caret = 1;
            r.changed = true;
        } else if (r.text.size() == 1) {
            // A lone character must be *, S or N in either case; anything else empties the cell at
            // once.
            const char c = Upper(r.text)[0];
            if (c != '*' && c != 'S' && c != 'N') {
                r.text.clear();
                r.caret = 0;
            } else {
                r.text = std::string(1, c);
            }
            r.changed = true;
        }
    }
    if (detail && (in.col == bcChild || in.col == bcQCode)) cutToCodeWidth();
    // A take-off reference is stored upper case: shown so as it is typed.
    if (detail && in.col == bcQCode && Upper(r.text) != r.text) {
        r.text = Upper(r.text);
        r.changed = true;
    }
    // Runs after the cuts above, so it judges the text the cell will really show. A child code
    // opens the pick window at its first letter, except F and G, which wait for a second
    // character: "M" opens it, "G" does not, "G1" does. A take-off code opens it at one character.
    if (detail && !in.subWinOpen) {
        const std::string u = Upper(r.text);
        if (in.col == bcChild && ((u.size() == 1 && u[0] != 'F' && u[0] != 'G') ||
                                  (u.size() == 2 && (u[0] == 'G' || u[0] == 'F'))))
            r.openPick = true;
        if (in.col == bcQCode && TrimBoth(u).size() == 1) r.openPick = true;
    }
    // Limits count bytes, not characters: 40 bytes hold 20 Hangul characters and a unit's 6 bytes
    // hold 3. Zero means the column has no limit here.
    const size_t limit = (in.col == bcName || in.col == bcSize || in.col == bcBigo) ? 40
                         : in.col == bcUnit                                         ? 6
                                                                                    : 0;
    if (limit && r.text.size() > limit) {
        // Never silently: the status bar says what was cut.
        while (r.text.size() > limit && r.caret > 0)
            DropTyped(r);
        // Reached when the caret arrived at 0 with the text still too long. With an 8-byte ASCII
        // unit and caret 1, the loop removes one byte and stops at 7; the last byte then comes off
        // the end.
        if (r.text.size() > limit) {
            r.text = CutBytes(r.text, limit);
            r.caret = std::min(r.caret, int(r.text.size()));
            r.changed = true;
        }
        SetStatusText(StatusPanelHint,
                      std::to_string(limit) + "바이트를 넘는 글자는 입력되지 않습니다.");
    }
    // A number cell takes what is typed as it comes: a text that is no
    // number is refused when it is committed, and corrected in place.
    return r;
}

// ---- in-place editing ----

bool CellRefused(BillCol col, const CellContext& cell) {
    // The total takes no input on any kind of row.
    if (col == bcTotal) return true;
    switch (cell.row) {
    case EntryRowKind::Entry:
        // The entry row must get its code first; the other columns are refused while that code is
        // blank.
        return col != bcCode && cell.entryCodeBlank;
    case EntryRowKind::List:
        return col == bcQCode || col == bcUnitConv || col == bcEtc || col == bcInc ||
               (col == bcChild && cell.panelClass != 1);
    case EntryRowKind::Detail:
        break;
    }
    // The remaining rules depend on the line's child code, compared trimmed and in upper case;
    // first is '\0' when there is none.
    const std::string child = Upper(TrimBoth(cell.childCode));
    const char first = child.empty() ? '\0' : child[0];
    // Unit prices are open only when the child code is exactly "G"; a longer code beginning with G
    // keeps them closed.
    if ((col == bcMa || col == bcLa || col == bcEq) && child != "G") return true;
    // A take-off reference needs both a child code and a line whose item code passes the "A" rule.
    if (col == bcQCode && (child.empty() || !ValidateCodePrefix(cell.lineCode, "A", false)))
        return true;
    if (col == bcEtc && (child.empty() || first == 'L' || first == 'F')) return true;
    if (col == bcUnitConv && (child.empty() || first == 'F')) return true;
    if (col == bcInc && first == 'F') return true;
    // Project class 1 closes more cells on top of the rules above: the bcInc column for every
    // line, and the bcEtc and bcUnitConv columns where the child is itself an "H" or "A" code.
    if (cell.projectClassNo == 1) {
        const bool item =
            ValidateCodePrefix(child, "H", false) || ValidateCodePrefix(child, "A", false);
        if ((col == bcEtc || col == bcUnitConv) && item) return true;
        if (col == bcUnitConv && first == 'M') return true;
        if (col == bcInc) return true;
    }
    return false;
}

// ---- committing ----

namespace {

// Checks run from cheap to costly: unchanged, blank, duplicate, prefix, and only then the question
// and the rename. Nothing is written until all of them have passed.
CommitOutcome RenameListItem(const CommitJob& job, TVynTable& list, uint32_t recNo,
                             const std::string& text, const std::string& oldText) {
    const std::string code = Upper(TrimBoth(text));
    if (code == Upper(TrimBoth(oldText))) return Written();
    // Compares with the stored code as well, since the cell's old text may differ from it. Without
    // this the duplicate search below would find the item itself and report it.
    if (list.Go(recNo) && code == RTrim(list.Data().GetString("F_CODE"))) return Written();
    if (code.empty()) {
        Warn("코드를 입력하십시오.");
        return Refused(oldText);
    }
    if (ListCodeExists(list, code)) {
        // The search left the list on the other item's record, so it is put back on the one being
        // edited.
        list.Go(recNo);
        Warn("동일한 코드가 존재합니다.");
        return Refused(oldText);
    }
    if (!ValidateCodePrefix(code, ClassCodeRule(job.panelClass), true)) return Refused(oldText);
    // The duplicate search moved the current record. The item must be current again before its
    // stored code is read, as that code is the one its lines are renamed from.
    if (!list.Go(recNo)) return Refused(oldText);
    const std::string old = RTrim(list.Data().GetString("F_CODE"));
    // The item's row and its lines (with Yes every line and memo naming the
    // code too) are renamed in one run, all or nothing: no line is ever left
    // under a code no item has. The question comes first, so that no table is
    // held while it waits.
    const bool references = Ask(MsgKind::Question, "내역에 물려있는 코드도 변경하시겠습니까?",
                                MsgButtons::YesNo) == MsgButton::Yes;
    TProjInfo& p = *job.project;
    // Both branches use this same step for the item's own row, so that it belongs to the same run
    // as the lines.
    const auto renameRow = [&] { return PutCodeAt(list, recNo, code); };
    bool renamed = false;
    if (references) {
        renamed = ChangeCodeWhole(p, old, code, "NAE", true, true, true, {}, {&list, renameRow}).ok;
    } else {
        TVynTable& detail = p.Table(job.detailIndex);
        WholeRun whole({&list, &detail});
        if (!whole.Ok()) return Refused(oldText); // said
        if (const xbase::Status s = renameRow(); !xbase::Done(s)) {
            whole.Fail(&list, s); // said, naming the file
        } else if (!RenameDetailKeys(p, job.detailIndex, code, old)) {
            whole.Fail(&detail); // said, naming the file
        } else {
            // The run counts as done only when this commit succeeds; every earlier way out leaves
            // renamed false.
            renamed = whole.Commit(); // a failure said, naming the file
        }
    }
    if (!renamed) {
        list.Go(recNo);
        // The editor stays closed and the panel reloads, so the rows shown come from the tables
        // again after the failed run.
        CommitOutcome o = Refused(oldText, false);
        o.reloadFromTop = true;
        return o;
    }
    CommitOutcome o = Written();
    // The reload and the key place the window on the renamed item, so the usual cursor move is
    // held back.
    o.move = false;
    o.reloadFromTop = true;
    o.gotoKey = PadCode(code);
    return o;
}

} // namespace

CommitOutcome CommitListField(const CommitJob& job, uint32_t recNo, BillCol col,
                              const std::string& text, const std::string& oldText,
                              bool lastKeyEnter) {
    TVynTable& list = job.project->Table(job.listIndex);
    if (col == bcCode) return RenameListItem(job, list, recNo, text, oldText);
    // Positions the list on recNo and writes a single text field. False covers a missing record, a
    // failed put and a failed commit alike.
    auto put = [&](const char* field, const std::string& value) {
        return list.Go(recNo) && WriteRecord(list, [&](xbase::Table& t) {
                   return xbase::Done(t.PutString(field, value));
               });
    };
    switch (col) {
    case bcSos: {
        const std::string v = Upper(TrimBoth(text));
        if (v != "N" && v != "Y") return Refused(oldText);
        if (!put("F_AUTO", v)) return Refused(oldText);
        CommitOutcome o = Written();
        o.cellText = v;
        return o;
    }
    case bcChild: {
        const std::string v = Upper(TrimBoth(text));
        // The length test is needed besides the search: find would accept an empty text at
        // position 0, and "TF" as a substring.
        if (v.size() != 1 || std::string("TFAJ").find(v) == std::string::npos)
            return Refused(oldText);
        if (!put("F_TF", v)) return Refused(oldText);
        CommitOutcome o = Written();
        const xbase::Table& t = list.Data();
        // The cell shows a label rather than the letter typed. It is built from the letter and the
        // number fields of the record just written.
        o.cellText = GetNumberLabel(job.panelClass, v, RTrim(t.GetString("F_TFNO")),
                                    RTrim(t.GetString("F_TFNOS")));
        o.toNameColumn = lastKeyEnter;
        return o;
    }
    case bcName:
    case bcSize:
    case bcUnit:
    case bcBigo:
    case bcSCode: {
        const char* field = col == bcName   ? "F_DES"
                            : col == bcSize ? "F_SIZE"
                            : col == bcUnit ? "F_QUNIT"
                            : col == bcBigo ? "F_BIGO"
                                            : "F_SCODE";
        // Text columns are stored as typed, without trimming or a change of case.
        return put(field, text) ? Written() : Refused(oldText);
    }
    case bcQty:
    case bcMa:
    case bcLa:
    case bcEq: {
        double v = 0;
        if (!ReadNumber(text, v)) return RefusedNumber(text, oldText);
        const char* field = col == bcQty  ? "F_QQTY"
                            : col == bcMa ? "F_MA"
                            : col == bcLa ? "F_LA"
                                          : "F_EQ";
        // Stays false when the record cannot be reached, so that failure gives the plain refusal
        // and not the message about width.
        bool tooWide = false;
        if (!list.Go(recNo) ||
            !WriteRecord(
                list, [&](xbase::Table& t) { return xbase::Done(t.PutDouble(field, v)); },
                &tooWide))
            return tooWide ? RefusedNumber(text, oldText, true) : Refused(oldText);
        CommitOutcome o = Written();
        // A changed unit price makes the panel reload from the top; a changed quantity does not.
        o.reloadFromTop = col != bcQty;
        return o;
    }
    case bcTotal:
    case bcUnitConv:
    case bcEtc:
        return Refused(oldText);
    // A column not named above has nothing to write for a list item and counts as done.
    default:
        return Written();
    }
}

namespace {

// The parts of a "$"-separated value: each up to the next "$".
std::vector<std::string> DollarParts(const std::string& text, size_t count) {
    // Returns exactly count parts, trimmed; missing ones are blank and text after the last wanted
    // part is ignored. For count 3, "2$$5" gives "2", "" and "5". For count 2, "1$2$3" gives "1"
    // and "2".
    std::vector<std::string> parts;
    size_t at = 0;
    while (parts.size() < count) {
        const size_t end = text.find('$', at);
        parts.push_back(TrimBoth(text.substr(at, end == std::string::npos ? end : end - at)));
        if (end == std::string::npos) {
            // Standing at the end is still a valid position for substr, so each further round adds
            // a blank part.
            at = text.size();
        } else {
            at = end + 1;
        }
    }
    return parts;
}

// On true, out has gained one number for each part from `from` on, so callers may index it
// directly. On false it may hold the numbers read before the bad one and must not be used.
bool ReadNumbers(const std::vector<std::string>& parts, size_t from, std::vector<double>& out) {
    for (size_t i = from; i < parts.size(); ++i) {
        double v = 0;
        if (!ReadNumber(parts[i], v)) return false;
        out.push_back(v);
    }
    return true;
}

// One field to put on a detail record; isText chooses whether text or number is written.
struct FieldValue {
    const char* field;
    std::string text;
    double number = 0;
    bool isText = false;
};

// Every write on a detail line carries a material line's unit repair.
bool PutValues(const CommitJob& job, TVynTable& detail, uint32_t recNo,
               const std::vector<FieldValue>& values, bool* tooWide = nullptr) {
    // Goes to recNo itself, so callers may have moved the table with a Seek. All values and the
    // repair share one commit, and the repair comes last, so what it sets wins over a typed value
    // in the same field.
    if (!detail.Go(recNo)) return false;
    return WriteRecord(
        detail,
        [&](xbase::Table& t) {
            for (const FieldValue& v : values)
                if (!xbase::Done(v.isText ? t.PutString(v.field, v.text)
                                          : t.PutDouble(v.field, v.number)))
                    return false;
            PutMaterialRepair(job, t);
            return true;
        },
        tooWide);
}

FieldValue Num(const char* field, double v) {
    return {field, {}, v, false};
}
FieldValue Text(const char* field, std::string v) {
    return {field, std::move(v), 0, true};
}

} // namespace

CommitOutcome CommitDetailField(const CommitJob& job, uint32_t recNo, BillCol col,
                                const std::string& text, const std::string& oldText, AList& row) {
    TVynTable& detail = job.project->Table(job.detailIndex);
    if (!detail.Go(recNo)) return Refused(oldText);
    // Item, child code and kind are read from the stored record, not from the row buffer. They are
    // copied because later seeks move the table.
    const std::string item = detail.Data().GetString("F_CODE");
    const std::string child = Upper(TrimBoth(detail.Data().GetString("F_CODE1")));
    const std::string kind = CodeGroupKey(child);
    // The usual answer for a detail write: success plus a reload from the top. Cases that need no
    // reload build their own outcome or clear the flag.
    CommitOutcome done = Written();
    done.reloadFromTop = true;
    auto write = [&](const std::vector<FieldValue>& values) {
        bool tooWide = false;
        if (PutValues(job, detail, recNo, values, &tooWide)) return done;
        return tooWide ? RefusedNumber(text, oldText, true) : Refused(oldText);
    };
    // For "$"-separated and factor input: the message is shown and the editor reopens with the old
    // text, whereas RefusedNumber keeps what was typed.
    auto bad = [&] {
        ShowBadInput(text);
        return Refused(oldText);
    };
    switch (col) {
    case bcCode: {
        const std::string t = TrimBoth(text);
        if (t.empty()) {
            ShowMessage(MsgKind::Warning, "Seq 번호를 입력하십시오.", "확인");
            return Refused(oldText);
        }
        if (t.size() > 5) {
            Warn("Seq 번호는 99999까지 가능합니다.");
            return Refused(oldText);
        }
        double v = 0;
        // Takes whole numbers from 1 up. With at most five characters the value is 99999 or less,
        // so the conversion to int cannot overflow.
        if (!IsUnsignedNumber(t) || t.find('.') != std::string::npos || !ParseNumber(t, v) || v < 1)
            return RefusedNumber(text, oldText); // corrected in place, as other numbers
        const int seq = int(v);
        if (seq == int(detail.Data().GetInteger("F_SEQ"))) return Refused(oldText);
        // The key joins item and Seq, so the same number may exist under another item. The search
        // moves the record; write goes back to recNo.
        if (detail.Engine().Seek(DetailKey(item, seq), false)) {
            Warn("동일한 번호가 존재합니다.");
            return Refused(oldText);
        }
        CommitOutcome o = write({{"F_SEQ", {}, double(seq), false}});
        // The buffer gets the number's plain form: "007" is shown as "7".
        if (o.ok) row.Seq = std::to_string(seq);
        return o;
    }
    case bcSos: {
        const std::string t = Upper(TrimBoth(text));
        // A blank is accepted and clears the mark.
        if (t.size() > 1 || (t.size() == 1 && t != "*" && t != "S" && t != "N"))
            return Refused(oldText);
        CommitOutcome o = Written();
        if (t == Upper(TrimBoth(detail.Data().GetString("F_SOS")))) return o;
        if (!PutValues(job, detail, recNo, {Text("F_SOS", t)})) return Refused(oldText);
        row.Sos = t;
        o.cellText = t;
        return o;
    }
    case bcChild:
        return CommitChildCode(job, recNo, text, oldText, row);
    case bcName:
        return write({Text("F_DES", text)});
    case bcSize:
        return write({Text("F_SIZE", text)});
    case bcUnit:
        return write({Text("F_QUNIT", text)});
    case bcBigo:
    case bcQCode:
    case bcSCode: {
        CommitOutcome o = write({col == bcBigo    ? Text("F_BIGO", text)
                                 : col == bcQCode ? Text("F_QCODE", Upper(text))
                                                  : Text("F_SCODE", text)});
        // These columns are written without a reload of the rows.
        o.reloadFromTop = false;
        return o;
    }
    case bcQty:
    case bcInc: {
        double v = 0;
        if (!ReadNumber(text, v)) return RefusedNumber(text, oldText);
        return write({Num(col == bcQty ? "F_QQTY" : "F_QINC", v)});
    }
    case bcMa:
    case bcLa:
    case bcEq: {
        double v = 0;
        if (!ReadNumber(text, v)) return RefusedNumber(text, oldText);
        // A line without a child code has no kind, so there is no telling which fields a price
        // belongs in.
        if (kind.empty()) return Refused(oldText);
        // For kind "$" each price goes into two fields at once, which must stay equal: the bcMa
        // value into F_TQTY and F_MA0, for instance. The row buffer follows only after a
        // successful write.
        if (kind == "$") {
            CommitOutcome o = col == bcMa   ? write({Num("F_TQTY", v), Num("F_MA0", v)})
                              : col == bcLa ? write({Num("F_TMOD", v), Num("F_LA0", v)})
                                            : write({Num("F_QVAL", v), Num("F_EQ0", v)});
            if (o.ok) (col == bcMa ? row.UnitMa : col == bcLa ? row.UnitLa : row.UnitEq) = v;
            return o;
        }
        return write({Num(col == bcMa ? "F_MA" : col == bcLa ? "F_LA" : "F_EQ", v)});
    }
    case bcUnitConv: {
        std::vector<double> n;
        // For kind "M" the text is two numbers: "2$5" puts 2 in F_QMOD and 5 in F_QVAL.
        if (kind == "M") {
            if (!ReadNumbers(DollarParts(text, 2), 0, n)) return bad();
            return write({Num("F_QMOD", n[0]), Num("F_QVAL", n[1])});
        }
        if (kind == "L" || (kind.size() == 1 && kind[0] == 'E')) {
            const std::vector<std::string> parts = DollarParts(text, 3);
            // Only the first byte of the unit is kept, in upper case: "h$50$8" stores "H", then
            // F_TMOD 50 and F_QVAL 8. A blank unit is stored blank.
            const std::string unit = Upper(parts[0]).substr(0, 1);
            if (!ReadNumbers(parts, 1, n)) return bad();
            return write({Text("F_TUNIT", unit), Num("F_TMOD", n[0]), Num("F_QVAL", n[1])});
        }
        // These kinds take no value in this column; the commit succeeds without writing, so the
        // cursor is not held.
        if (kind == "F/" || kind == "G" || kind == "F" || kind.empty()) return done;
        double v = 0;
        if (!ReadNumber(TrimBoth(text), v)) return bad();
        return write({Num("F_QMOD", v)});
    }
    case bcEtc: {
        if (kind == "M") {
            return write({Text("F_TUNIT", TrimBoth(text))});
        }
        if (kind.size() == 1 && kind[0] == 'E') {
            double v = 0;
            // Unlike the other numbers, an unreadable one is not refused here: "abc" is stored as
            // 1.
            if (!ReadNumber(TrimBoth(text), v)) v = 1; // an operating rate that is no number
            return write({Num("F_QMOD", v)});
        }
        if (kind == "L" || kind == "G" || kind == "F/" || kind == "F" || kind.empty()) return done;
        // The remaining kinds take three numbers: "100$50$80" fills F_TQTY, F_TMOD and F_QVAL in
        // that order.
        std::vector<double> n;
        if (!ReadNumbers(DollarParts(text, 3), 0, n)) return bad();
        return write({Num("F_TQTY", n[0]), Num("F_TMOD", n[1]), Num("F_QVAL", n[2])});
    }
    case bcTotal:
        return Refused(oldText);
    default:
        return Written();
    }
}

CommitOutcome CommitEntryRow(const CommitJob& job, BillCol col, const std::string& text,
                             const std::string& itemAbove) {
    if (col != bcCode) return Refused("");
    const std::string code = Upper(TrimBoth(text));
    if (code.empty()) {
        Warn("코드를 입력하십시오.");
        // The editor is not reopened for a blank code, so the user can leave the entry row without
        // typing one.
        return Refused("", false);
    }
    const std::string item = TrimBoth(itemAbove);
    // The same cell makes either a line or an item. Digits typed below an item are a Seq for a new
    // line of it; with no item above, or with other text, the input is taken as an item code.
    if (!item.empty() && IsUnsignedNumber(code)) {
        if (code.size() > 5) {
            Warn("Seq 번호는 99999까지 가능합니다.");
            return Refused("");
        }
        // only a whole number above 0 makes a line
        double v = 0;
        if (code.find('.') != std::string::npos || !ParseNumber(code, v) || v < 1) {
            ShowBadInput(text);
            return Refused("");
        }
        const int seq = int(v);
        TVynTable& detail = job.project->Table(job.detailIndex);
        // The same key serves the duplicate test and, after the write, the positioning of the
        // window on the new line.
        const std::string key = DetailKey(item, seq);
        if (detail.Engine().Seek(key, false)) {
            Warn("동일한 번호가 존재합니다.");
            return Refused("");
        }
        const bool ok =
            xbase::Done(detail.Data().Append()) && WriteRecord(detail, [&](xbase::Table& t) {
                // The factors start at neutral-looking fixed values, 1 for F_QMOD and 100 for the
                // others, in the same commit as the key fields, so no line is stored with a key
                // alone.
                return xbase::Done(t.PutString("F_CODE", item)) &&
                       xbase::Done(t.PutInteger("F_SEQ", seq)) &&
                       xbase::Done(t.PutDouble("F_QMOD", 1)) &&
                       xbase::Done(t.PutDouble("F_QINC", 100)) &&
                       xbase::Done(t.PutDouble("F_TMOD", 100)) &&
                       xbase::Done(t.PutDouble("F_TQTY", 100)) &&
                       xbase::Done(t.PutDouble("F_QVAL", 100));
            });
        if (!ok) return Refused("");
        CommitOutcome o = Written();
        o.reloadFromTop = true;
        o.gotoKey = key;
        return o;
    }
    TVynTable& list = job.project->Table(job.listIndex);
    if (ListCodeExists(list, code)) {
        Warn("동일한 코드가 있습니다.");
        return Refused("");
    }
    // Tested after the duplicate search, with the same rule that typing and renaming use for this
    // panel class.
    if (!ValidateCodePrefix(code, ClassCodeRule(job.panelClass), true)) return Refused("");
    const bool ok = xbase::Done(list.Data().Append()) && WriteRecord(list, [&](xbase::Table& t) {
                        // A new item starts with quantity 1 and with "T" and "Y", values that
                        // CommitListField also accepts for F_TF and F_AUTO.
                        return xbase::Done(t.PutString("F_CODE", code)) &&
                               xbase::Done(t.PutDouble("F_QQTY", 1)) &&
                               xbase::Done(t.PutString("F_QUNIT", "식")) &&
                               xbase::Done(t.PutString("F_TF", "T")) &&
                               xbase::Done(t.PutString("F_AUTO", "Y"));
                    });
    if (!ok) return Refused("");
    CommitOutcome o = Written();
    // The window is placed on the new item by its padded key; no reload from the top is asked for,
    // unlike for a new line.
    o.gotoKey = PadCode(code);
    return o;
}

} // namespace vyn
