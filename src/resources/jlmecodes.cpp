/*
 * Applies the rules for showing, typing into and saving the cells of the equipment-cost base
 * table, in which material, labour and expense rows lie together. kKinds describes each kind once,
 * and the other functions take letter, filter, price fields and captions from it. Typed text goes
 * through FixJLmeEditText and then CommitJLmeField, which hands the code column to CommitCode and
 * posts the other columns itself. The CommitResult tells the caller whether the value was written,
 * appended, dropped or refused. NextPullSlot stands apart: it works on a list of project codes and
 * touches no table.
 */
#include "resources/jlmecodes.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/badinput.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "resources/rescodes.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// The order must follow the JLmeKind enumerators, since JLmeKindOf uses the enum value as the
// index. Each filter is an expression on the first character of F_CODE, so it has to agree with
// the letter beside it.
const JLmeKindInfo kKinds[3] = {
    {JLmeKind::Material,
     "MA",
     "M",
     "SubStr(F_CODE,1,1)=\"M\"",
     {"F_MA1", "F_MA2", "F_MA3"},
     ResKind::Material,
     "자 재 (M) ",
     "JMCODE",
     "자재단가 복사",
     "[중기사용료 자재] 불러오기"},
    {JLmeKind::Labour,
     "LA",
     "L",
     "SubStr(F_CODE,1,1)=\"L\"",
     {"F_LA1", "F_LA2", "F_LA3"},
     ResKind::Labour,
     "노 임 (L)",
     "JLCODE",
     "노임단가 복사",
     "[중기사용료 노임] 불러오기"},
    {JLmeKind::Expense,
     "EQ",
     "G",
     "SubStr(F_CODE,1,1)=\"G\"",
     {"F_EQ1", "F_EQ2", "F_EQ3"},
     ResKind::Expense,
     "경 비 (G)",
     "JGCODE",
     "경비단가 복사",
     "[중기사용료 경비] 불러오기"},
};

const char* kDuplicate = "동일한 코드가 존재합니다.";
const char* kShortExpense = "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.";

bool Blank(std::string_view s) {
    return Trim(s).empty();
}

// A refusal carries no code. CommitCode passes true for reopen throughout; CommitJLmeField passes
// false when the table is not open, the field is missing or the post fails.
CommitResult Refuse(bool reopen) {
    return {CommitAction::Refused, reopen, {}};
}

// Posts the record, or discards it with the error message.
// A step's answer `s` (the edit committed when it is done); a refusal is
// told with the table and why, its edit dropped.
bool Post(TVynTable& t, xbase::Status s, const char* failure) {
    xbase::Table& d = t.Data();
    // Commit runs only after a successful put, so s ends up holding the status of whichever step
    // failed, and that one is reported.
    if (xbase::Done(s)) s = d.Commit();
    if (xbase::Done(s)) return true;
    // Discarded before the message, so no half-made edit is pending while the box waits for the
    // user.
    d.Discard();
    ShowMessage(MsgKind::Error, std::string(failure) + "\r" + TableFaultText(t, s));
    return false;
}

// The kind's first letter and the expense rule that "G" alone is no code;
// a refusal says which.
bool CodeFitsKind(const JLmeKindInfo& k, const std::string& code) {
    // Tested before the letter, because a lone "G" would pass the prefix test below.
    if (k.kind == JLmeKind::Expense && code == "G") {
        ShowMessage(MsgKind::Warning, kShortExpense);
        return false;
    }
    if (code.substr(0, 1) != k.letter) {
        ValidateCodePrefix(code, k.letter, true);
        return false;
    }
    return true;
}

// Record 0 means a row not yet in the table and leads to an append; any other number renames the
// code of that record. The duplicate search comes before the write on both paths.
CommitResult CommitCode(TProjInfo& project, const JLmeKindInfo& k, TVynTable& t, uint32_t recNo,
                        const std::string& typed) {
    // All tests below work on this form: " m0101 " becomes "M0101", and anything past 12 bytes is
    // cut off.
    const std::string code = CutBytes(UpperAscii(Trim(typed)), 12);
    xbase::Table& d = t.Data();
    if (recNo == 0) {
        if (k.kind == JLmeKind::Expense && code == "G") {
            ShowMessage(MsgKind::Warning, kShortExpense);
            return Refuse(true);
        }
        // FindCode answers in three ways: no value when the search itself failed, true for a code
        // already there, false for a free one. The first two refuse, but the duplicate message is
        // for the second alone. An empty code skips the search and goes on to be dropped.
        if (const auto found = code.empty() ? false : FindCode(t, code); !found || *found) {
            if (found) ShowMessage(MsgKind::Warning, kDuplicate);
            return Refuse(true);
        }
        // Nothing has been appended yet, so a new row with an empty code or another kind's letter,
        // such as "L01" among the materials, is dropped without a message and the table stays as
        // it was.
        if (code.empty() || code.substr(0, 1) != k.letter)
            return {CommitAction::Dropped, false, {}};
        if (const xbase::Status s = AppendCodeRow(t, code); !xbase::Done(s)) {
            ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
            return Refuse(true);
        }
        return {CommitAction::Appended, false, code};
    }
    if (code.empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력하십시오.");
        return Refuse(true);
    }
    // The same three-way answer as for a new row: a failed search refuses without the duplicate
    // message.
    if (const auto found = FindCode(t, code); !found || *found) {
        if (found) ShowMessage(MsgKind::Warning, kDuplicate);
        return Refuse(true);
    }
    // A code of another letter would leave the kind's rows and take another
    // kind's prices: refused, as typing refuses it.
    if (!CodeFitsKind(k, code)) return Refuse(true);
    // Read before the row is rewritten, in the same trimmed upper-case form as the new code,
    // because ChangeCodeWhole needs both.
    const std::string oldCode = UpperAscii(Trim(d.GetString(d.FieldIndex("F_CODE"))));
    // With Yes the code's row and every line and memo naming it change in
    // one run, all or nothing (asked first: nothing is held while it waits).
    if (Ask(MsgKind::Question, "내역에 물려있는 코드도 변경하시겠습니까?", MsgButtons::YesNo) ==
        MsgButton::Yes) {
        const auto putCode = [&] { return PutCodeAt(t, recNo, code); };
        if (!ChangeCodeWhole(project, oldCode, code, "JLME", false, true, true, {}, {&t, putCode})
                 .ok)
            return Refuse(true); // said, naming the file
        return {CommitAction::Written, false, {}};
    }
    // Reached on any answer but Yes: this row alone gets the new code, and lines that name the old
    // one keep it.
    if (const xbase::Status s = PutCodeAt(t, recNo, code); !xbase::Done(s)) {
        ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
        return Refuse(true);
    }
    return {CommitAction::Written, false, {}};
}

} // namespace

// There is no range check, so kind must be one of the three enumerators.
const JLmeKindInfo& JLmeKindOf(JLmeKind kind) {
    return kKinds[int(kind)];
}

// On false, out keeps its former value, so callers must test the result before using it.
bool JLmeKindOfName(std::string_view name, JLmeKind& out) {
    const std::string n = UpperAscii(Trim(name));
    for (const JLmeKindInfo& k : kKinds)
        if (n == k.name) {
            out = k.kind;
            return true;
        }
    return false;
}

// "l0203" is cut to "L" and gives Labour. An empty code gives an empty letter, which matches no
// kind.
bool JLmeKindOfLetter(std::string_view code, JLmeKind& out) {
    const std::string c = UpperAscii(Trim(code)).substr(0, 1);
    for (const JLmeKindInfo& k : kKinds)
        if (c == k.letter) {
            out = k.kind;
            return true;
        }
    return false;
}

ResColRole JLmeRole(int col) {
    static const ResColRole roles[JLmeColCount] = {
        ResColRole::Code,  ResColRole::Letter, ResColRole::SCode, ResColRole::Des,
        ResColRole::Size,  ResColRole::Unit,   ResColRole::Price, ResColRole::Price,
        ResColRole::Price, ResColRole::Bigo};
    // Columns outside 1..10 count as Letter, the role that FixJLmeEditText leaves unchanged and
    // that CommitJLmeField does not write.
    return col >= 1 && col <= JLmeColCount ? roles[col - 1] : ResColRole::Letter;
}

std::string JLmeField(JLmeKind kind, int col) {
    // The null entries stand for the price columns, whose names depend on the kind. The Price
    // branch must return before this table is read, as a string cannot be built from a null
    // pointer.
    static const char* fields[JLmeColCount] = {"F_CODE",  "",      "F_SCODE", "F_DES", "F_SIZE",
                                               "F_QUNIT", nullptr, nullptr,   nullptr, "F_BIGO"};
    if (col < 1 || col > JLmeColCount) return {};
    if (JLmeRole(col) == ResColRole::Price)
        return JLmeKindOf(kind).prices[size_t(col - int(JLmeCol::Price1))];
    return fields[col - 1];
}

std::string JLmeUMark(JLmeKind kind, const CodeSystemFields& f) {
    // Expense rows and rows without a code get no mark, whatever their other two code fields hold.
    if (kind == JLmeKind::Expense || Blank(f.code)) return {};
    return Blank(f.code1) && Blank(f.code2) ? "U" : "";
}

std::string JLmeCodeSystemText(JLmeKind kind, const CodeSystemFields& f) {
    return CodeSystemText(JLmeKindOf(kind).resKind, f);
}

EditFix FixJLmeEditText(JLmeKind kind, int col, std::string_view text, size_t caret) {
    const ResKind rk = JLmeKindOf(kind).resKind;
    const ResColRole role = JLmeRole(col);
    if (role == ResColRole::Letter) return {std::string(text), std::min(caret, text.size()), false};
    if (role == ResColRole::Price) {
        // A price keeps its number characters while it is typed ("12a" is
        // "12"); a pasted text is still refused at the commit.
        std::string probe(text);
        if (IsNumber(probe)) return {std::string(text), std::min(caret, text.size()), false};
        // The caret steps back one for the character just taken out: "12a" with the caret at 3
        // becomes "12" with it at 2. When more characters go, the next line keeps the caret within
        // the shorter text.
        EditFix fix{ExtractNumber(text), caret > 0 ? caret - 1 : 0, true};
        fix.caret = std::min(fix.caret, fix.text.size());
        return fix;
    }
    // The resource rules by role: the kind's columns for the same role.
    return FixEditText(rk, ResColumnIndex(rk, role, 1), text, caret);
}

CommitResult CommitJLmeField(TProjInfo& project, JLmeKind kind, int col, uint32_t recNo,
                             const std::string& text) {
    const JLmeKindInfo& k = JLmeKindOf(kind);
    TVynTable& t = project.Table(TblJlme);
    if (!t.Active()) return Refuse(false);
    xbase::Table& d = t.Data();
    // The puts further down write to the current record, so the move comes first. A record that
    // cannot be reached or is deleted has nothing to save, and the text is dropped.
    if (recNo != 0 && (!xbase::Done(d.Go(recNo)) || d.Eof() || d.Deleted()))
        return {CommitAction::Dropped, false, {}};
    const ResColRole role = JLmeRole(col);
    if (role == ResColRole::Code) return CommitCode(project, k, t, recNo, text);
    // A new row has no record until its code is committed, so the other columns are refused until
    // then.
    if (recNo == 0) return Refuse(true);
    // The "U" mark is derived from other fields and has none of its own; the commit reports
    // success without a write.
    if (role == ResColRole::Letter) return {CommitAction::Written, false, {}};
    const std::string field = JLmeField(kind, col);
    const int fi = d.FieldIndex(field);
    if (fi < 0) return Refuse(false);
    xbase::Status s;
    if (role == ResColRole::Price) {
        std::string number = text;
        const bool ok = IsNumber(number);
        const double v = ok ? StrToFloatDef0(number) : 0;
        // Width and decimals come from the opened table's field, so the limit follows the file's
        // structure.
        if (!ok || !NumberFitsField(v, d.Field(fi).width, d.Field(fi).decimals)) {
            ShowBadInput(text, ok); // a number too wide says so
            CommitResult r = Refuse(true);
            r.keepTyped = true;
            return r;
        }
        s = d.PutDouble(fi, v);
    } else {
        // The limit counts bytes, and a Hangul syllable takes two in CP949, so a 40-byte name
        // holds 20 of them.
        s = d.PutString(fi, CutBytes(text, ResColumnLimit(role)));
    }
    if (!Post(t, s, "자료를 저장하지 못했습니다.")) return Refuse(false);
    return {CommitAction::Written, false, {}};
}

bool SetJLmeFilter(TVynTable& table, JLmeKind kind) {
    if (!table.Active()) return false;
    return xbase::Done(table.Engine().SetFilter(JLmeKindOf(kind).filter));
}

// Reads the table's current row. At the end of the table, or when it is not open, all three texts
// stay empty; a missing price field leaves just its own text empty.
std::array<std::string, 3> JLmePriceTexts(JLmeKind kind, TVynTable& table) {
    std::array<std::string, 3> out;
    if (!table.Active() || table.Eof()) return out;
    const xbase::Table& d = table.Data();
    for (size_t i = 0; i < 3; ++i) {
        const int fi = d.FieldIndex(JLmeKindOf(kind).prices[i]);
        if (fi >= 0) out[i] = FormatNumMaxDecimals(d.GetDouble(fi), 0, 1);
    }
    return out;
}

int JLmeRedPrice(const TProjInfo& project, JLmeKind kind) {
    return AppliedPriceSet(project, JLmeKindOf(kind).resKind);
}

int NextPullSlot(const std::array<std::string, 7>& codes, int from, int target, char dir) {
    // Slots count from 1 and the array from 0, hence the minus one.
    auto held = [&](int s) { return !Blank(codes[size_t(s - 1)]); };
    int last = 0;
    for (int s = 1; s <= 7; ++s)
        if (held(s)) last = s;
    if (last == 0) return from;
    int s = from;
    // With slots 1, 2 and 4 held, last is 4. Going forward from 4 with target 1, the walk wraps to
    // 1, skips it as the target and returns 2; going back from 1 it wraps to 4. Seven steps are
    // enough to go round all slots once, so the loop ends even when no slot qualifies.
    for (int step = 0; step < 7; ++step) {
        if (dir == '-')
            s = s <= 1 ? last : s - 1;
        else
            s = s >= last ? 1 : s + 1;
        if (held(s) && s != target) return s;
    }
    return from;
}

} // namespace vyn
