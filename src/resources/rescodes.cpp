/*
 * Holds the rules behind the three code panels, which differ mainly by the data in one table of
 * kinds. While the user types, FixEditText corrects the cell; on commit, CommitResField puts the
 * table on the row, sends a code cell to CommitCode and writes other cells itself. Both steps take
 * their byte limits from ResColumnLimit. The project's table is shared with the grid and writes go
 * to its current record, so a lookup has to restore the position. The functions for code-system
 * text, project slots and drop points work on their arguments alone.
 */
#include "resources/rescodes.h"

#include "core/rowwrite.h"
#include "panellayer/statusnotice.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/badinput.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

namespace {

using R = ResColRole;

std::vector<ResColumn> SingleColumns(const char* prefix) {
    const std::string p = prefix;
    return {{"코  드", 90, R::Code, "F_CODE"},
            {"U", 10, R::Letter, ""},
            {"시설자재코드", 90, R::SCode, "F_SCODE"},
            {"명  칭", 160, R::Des, "F_DES"},
            {"규  격", 120, R::Size, "F_SIZE"},
            {"단위", 40, R::Unit, "F_QUNIT"},
            {"단 가1", 80, R::Price, p == "MA" ? "F_MA1" : "F_LA1", 1},
            {"단 가2", 80, R::Price, p == "MA" ? "F_MA2" : "F_LA2", 2},
            {"단 가3", 80, R::Price, p == "MA" ? "F_MA3" : "F_LA3", 3},
            {"비  고", 80, R::Bigo, "F_BIGO"}};
}

std::vector<ResColumn> ExpenseColumns() {
    return {{"코  드", 90, R::Code, "F_CODE"},     {"시설자재코드", 90, R::SCode, "F_SCODE"},
            {"명  칭", 140, R::Des, "F_DES"},      {"규  격", 100, R::Size, "F_SIZE"},
            {"단위", 40, R::Unit, "F_QUNIT"},      {"재료비1", 80, R::Price, "F_MA1", 1},
            {"노무비1", 80, R::Price, "F_LA1", 1}, {"경  비1", 80, R::Price, "F_EQ1", 1},
            {"재료비2", 80, R::Price, "F_MA2", 2}, {"노무비2", 80, R::Price, "F_LA2", 2},
            {"경  비2", 80, R::Price, "F_EQ2", 2}, {"재료비3", 80, R::Price, "F_MA3", 3},
            {"노무비3", 80, R::Price, "F_LA3", 3}, {"경  비3", 80, R::Price, "F_EQ3", 3},
            {"비  고", 80, R::Bigo, "F_BIGO"}};
}

// The entries must stay in the order of ResKind, since the kind's number is the index. The table
// is built once, so references and column pointers taken from it stay valid.
const ResKindInfo& Info(ResKind kind) {
    static const ResKindInfo kinds[3] = {
        {ResKind::Material, "MCODE", TblMCode, 3, "M", "F_ACOSTMA", true, 30300, 30302, 10, "M    ",
         "MA", "자재단가 복사", "선택된 데이타가 없습니다.", "선택된 데이타가 없습니다.",
         SingleColumns("MA")},
        {ResKind::Labour, "LCODE", TblLCode, 4, "L", "F_ACOSTLA", true, 30400, 30402, 10, "L    ",
         "LA", "노임단가 복사", "선택된 데이타가 없습니다.", "선택한 테이타가 없습니다.",
         SingleColumns("LA")},
        {ResKind::Expense, "GCODE", TblGCode, 5, "G", "F_ACOSTEQ", false, 30500, 30502, 9, "G/    ",
         "EQ", "경비단가 복사", "선택된 목록데이타가 없습니다.", "선택된 데이타가 없습니다.",
         ExpenseColumns()},
    };
    return kinds[int(kind)];
}

bool Blank(std::string_view s) {
    return Trim(s).empty();
}

// Removes the character ending at `caret` (the one just typed).
void RemoveBefore(std::string& text, size_t& caret) {
    if (caret == 0 || caret > text.size()) return;
    // The byte before the caret may be the second half of a two-byte character. Going back to the
    // character's start removes both halves together.
    const size_t start = CharBoundary(text, caret - 1);
    text.erase(start, caret - start);
    caret = start;
}

void Warn(const std::string& text) {
    ShowMessage(MsgKind::Warning, text);
}

const char* kDuplicate = "동일한 코드가 존재합니다.";
const char* kShortExpense = "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.";

CommitResult Refuse(bool reopen) {
    return {CommitAction::Refused, reopen, {}};
}

// Commits a code cell for a new row (recNo 0) or an existing one. The checks differ between the
// two: a new row with an empty code or a wrong first letter is quietly dropped, while an existing
// row gets a warning for an empty code. For an existing row the caller must already have put the
// table on recNo.
CommitResult CommitCode(TProjInfo& project, const ResKindInfo& k, TVynTable& t, uint32_t recNo,
                        const std::string& typed) {
    const std::string code = CutBytes(UpperAscii(Trim(typed)), 12);
    const bool expense = k.kind == ResKind::Expense;
    if (recNo == 0) {
        if (expense && code == "G") {
            Warn(kShortExpense);
            return Refuse(true);
        }
        // An empty code skips the lookup and falls through to the drop below. When the lookup
        // itself failed, FindCode has already shown the message, so only a real duplicate warns
        // here.
        if (const auto found = code.empty() ? false : FindCode(t, code); !found || *found) {
            if (found) Warn(kDuplicate);
            return Refuse(true);
        }
        if (code.empty() || code.substr(0, 1) != k.letter)
            return {CommitAction::Dropped, false, {}};
        if (const xbase::Status s = AppendCodeRow(t, code); !xbase::Done(s)) {
            ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
            return Refuse(true);
        }
        return {CommitAction::Appended, false, code};
    }
    if (code.empty()) {
        Warn("코드를 입력하십시오.");
        return Refuse(true);
    }
    if (const auto found = FindCode(t, code); !found || *found) {
        if (found) Warn(kDuplicate);
        return Refuse(true);
    }
    // Expense warns about the wrong letter and reopens the editor; material and labour just drop
    // the text and have the window re-read.
    if (code.substr(0, 1) != k.letter) {
        if (!expense) return {CommitAction::Dropped, false, {}};
        ValidateCodePrefix(code, k.letter, true);
        return Refuse(true);
    }
    if (expense && code == "G") {
        Warn(kShortExpense);
        return Refuse(true);
    }
    xbase::Table& d = t.Data();
    // Read before anything is written, because the change in the lines has to search for the old
    // code. FindCode has put the table back, so this is still the edited row.
    const std::string oldCode = Trim(d.GetString(d.FieldIndex("F_CODE")));
    // The row the grid edits, given the new code (the question below may
    // have let the grid move the table).
    const auto putCode = [&] { return PutCodeAt(t, recNo, code); };
    // With Yes the code's row and every line and memo naming it change in
    // one run, all or nothing (asked first: nothing is held while it waits).
    if (Ask(MsgKind::Question, "내역에 물려있는 코드도 변경하시겠습니까?", MsgButtons::YesNo) ==
        MsgButton::Yes) {
        if (!ChangeCodeWhole(project, oldCode, code, k.tableName, false, true, false, {},
                             {&t, putCode})
                 .ok)
            return Refuse(true); // said, naming the file
        return {CommitAction::Written, false, {}};
    }
    // With No, only this row gets the new code; lines that name the old one keep it.
    if (const xbase::Status s = putCode(); !xbase::Done(s)) {
        ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
        return Refuse(true);
    }
    return {CommitAction::Written, false, {}};
}

} // namespace

const ResKindInfo& ResKindOf(ResKind kind) {
    return Info(kind);
}

bool ResKindOfTable(std::string_view tableName, ResKind& out) {
    for (ResKind k : {ResKind::Material, ResKind::Labour, ResKind::Expense})
        if (tableName == Info(k).tableName) {
            out = k;
            return true;
        }
    return false;
}

bool ResKindOfClass(int codeClass, ResKind& out) {
    if (codeClass < 3 || codeClass > 5) return false;
    // Classes 3, 4 and 5 become the enum values 0, 1 and 2, so this too depends on the order of
    // ResKind.
    out = ResKind(codeClass - 3);
    return true;
}

const ResColumn* ResColumnAt(ResKind kind, int col) {
    const auto& cols = Info(kind).columns;
    if (col < 1 || size_t(col) > cols.size()) return nullptr;
    return &cols[size_t(col - 1)];
}

int ResColumnIndex(ResKind kind, ResColRole role, int set) {
    const auto& cols = Info(kind).columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].role == role && (role != ResColRole::Price || cols[i].set == set))
            return int(i) + 1;
    return 0;
}

size_t ResColumnLimit(ResColRole role) {
    switch (role) {
    case R::Code:
        return 12;
    case R::SCode:
        return 11;
    case R::Des:
    case R::Size:
    case R::Bigo:
        return 40;
    case R::Unit:
        return 6;
    default:
        return 0;
    }
}

int AppliedPriceSet(const TProjInfo& project, ResKind kind) {
    const int v = kind == ResKind::Material ? project.AcostMa
                  : kind == ResKind::Labour ? project.AcostLa
                                            : project.AcostEq;
    return v == 2 || v == 3 ? v : 1;
}

// Compares the fields as stored, blanks included. For material, a code equal to code1 gives "J";
// otherwise a blank code2 gives "U" and a filled one gives no letter. Labour gives "U" only when
// both code1 and code2 are blank.
std::string CodeSystemLetter(ResKind kind, const CodeSystemFields& f) {
    if (Blank(f.code)) return {};
    switch (kind) {
    case ResKind::Material:
        if (f.code == f.code1) return "J";
        if (f.code != f.code2 && Blank(f.code2)) return "U";
        return {};
    case ResKind::Labour:
        return Blank(f.code1) && Blank(f.code2) ? "U" : "";
    default:
        return {};
    }
}

std::string CodeSystemText(ResKind kind, const CodeSystemFields& f) {
    if (Blank(f.code)) return {};
    std::string facility;
    // A filled scode1 decides first: when it differs from scode it is shown itself, when equal
    // only the system's name is. A filled scode without scode1 counts as a user code.
    if (!Blank(f.scode1))
        facility =
            f.scode1 != f.scode ? "[시설코드.." + TrimRight(f.scode1) + "]" : "[시설코드체계]";
    else if (!Blank(f.scode))
        facility = "[사용자코드]";
    // Expense shows the facility part alone; the other kinds put it after the standard-code part,
    // separated by a blank.
    if (kind == ResKind::Expense) return facility;
    std::string text;
    if (f.code == f.code2)
        text = "[표준코드체계]";
    else if (!Blank(f.code2))
        text = " [표준코드.." + TrimRight(f.code2) + "]";
    else
        text = "[사용자코드]";
    if (!facility.empty()) text += " " + facility;
    return text;
}

EditFix FixEditText(ResKind kind, int col, std::string_view typed, size_t caret) {
    const ResColumn* c = ResColumnAt(kind, col);
    if (!c) return {std::string(typed), std::min(caret, typed.size()), false};
    // A price takes what is typed as it comes: a text that is no number is
    // refused when it is committed, and corrected in place.
    if (c->role == R::Price) return {std::string(typed), std::min(caret, typed.size()), false};
    return FixTypedCell(typed, caret, ResColumnLimit(c->role),
                        c->role == R::Code ? Info(kind).letter : nullptr);
}

EditFix FixTypedCell(std::string_view typed, size_t caret, size_t limit, const char* codeLetter) {
    EditFix fix{std::string(typed), std::min(caret, typed.size()), false};
    if (limit != 0 && fix.text.size() > limit) {
        // Characters go from the caret backwards, so the text that was there before survives. With
        // limit 6, "ABCDEFGH" and the caret at 3, C and B go, leaving "ADEFGH" with the caret at
        // 1.
        while (fix.text.size() > limit && fix.caret > 0)
            RemoveBefore(fix.text, fix.caret);
        // The caret can reach 0 while the text is still too long; then the end is cut off.
        if (fix.text.size() > limit) fix.text = CutBytes(fix.text, limit);
        SetStatusText(StatusPanelHint,
                      std::to_string(limit) + "바이트를 넘는 글자는 입력되지 않습니다.");
        if (codeLetter) fix.text = UpperAscii(fix.text);
        fix.caret = std::min(fix.caret, fix.text.size());
        fix.changed = true;
        // The first letter is not checked in this pass; the over-long text is only shortened.
        return fix;
    }
    if (codeLetter) {
        const std::string t = Trim(fix.text);
        // A lower-case letter passes and stays as typed here; CommitCode upper-cases it later.
        if (!t.empty() && UpperAscii(t.substr(0, 1)) != codeLetter) {
            ValidateCodePrefix(t, codeLetter, true);
            // A two-byte character must go whole, or its second byte would be left behind as a
            // stray.
            const size_t first = fix.text.size() > 1 && IsLeadByte(fix.text[0]) ? 2 : 1;
            fix.text = fix.text.substr(std::min(first, fix.text.size()));
            // The caret moves back with the removed bytes but not below 0: "X01" with the caret at
            // 1 becomes "01" with the caret at 0.
            fix.caret = std::min(fix.caret >= first ? fix.caret - first : 0, fix.text.size());
            fix.changed = true;
        }
    }
    return fix;
}

bool GoRecord(TVynTable& t, uint32_t recNo) {
    return xbase::Done(t.Data().Go(recNo)) && !t.Data().Eof() && !t.Data().Deleted();
}

std::optional<bool> FindCode(TVynTable& t, const std::string& code) {
    // The seek moves the table, so the position is noted first and restored afterwards. Callers go
    // on to write to the current record, and without this they would change the row that was
    // found.
    const uint32_t here = t.Data().RecNo();
    const bool found = SeekExact(t, FitBytes(code, 12));
    if (here != 0)
        // (NoRecord: it stood past the last row, where nothing is written.)
        if (const xbase::Status s = t.Data().Go(here);
            !xbase::Done(s) && s != xbase::Status::NoRecord) {
            ShowMessage(MsgKind::Error, TableFaultText(t, s));
            return std::nullopt;
        }
    return found;
}

bool CodeExists(TVynTable& t, const std::string& code) {
    return FindCode(t, code).value_or(true);
}

xbase::Status AppendCodeRow(TVynTable& t, const std::string& code) {
    xbase::Table& d = t.Data();
    // A failed append returns at once, as there is no new row to take away.
    if (const xbase::Status s = d.Append(); !xbase::Done(s)) return s;
    xbase::Status s = d.PutString("F_CODE", code);
    if (xbase::Done(s)) s = d.Commit();
    if (xbase::Done(s)) return s;
    DropFailedRow(d, true);
    return s;
}

CommitResult CommitResField(TProjInfo& project, ResKind kind, int col, uint32_t recNo,
                            const std::string& text) {
    const ResKindInfo& k = Info(kind);
    const ResColumn* c = ResColumnAt(kind, col);
    TVynTable& t = project.Table(k.tableIndex);
    if (!t.Active()) return Refuse(false);
    // The row may have been deleted or become unreachable since the grid read it; its text is
    // dropped and the window re-read.
    if (recNo != 0 && !GoRecord(t, recNo)) return {CommitAction::Dropped, false, {}};
    // Code cells must branch off before the test for recNo 0, since typing a code is the only way
    // an added row gets a record.
    if (c && c->role == R::Code) return CommitCode(project, k, t, recNo, text);
    if (recNo == 0) return Refuse(true);
    // Nothing is stored for the letter column or an unknown column; the answer only makes the
    // window re-read.
    if (!c || c->role == R::Letter) return {CommitAction::Written, false, {}};

    xbase::Table& d = t.Data();
    xbase::Status s;
    if (c->role == R::Price) {
        std::string number = text;
        const int fi = d.FieldIndex(c->field);
        const bool ok = IsNumber(number) && fi >= 0;
        const double v = ok ? StrToFloatDef0(number) : 0;
        // The width is checked only for a valid number in an existing field, so Field is never
        // asked for index -1.
        if (!ok || !NumberFitsField(v, d.Field(fi).width, d.Field(fi).decimals)) {
            ShowBadInput(text, ok); // a number too wide says so
            CommitResult r = Refuse(true);
            r.keepTyped = true;
            return r;
        }
        s = d.PutDouble(fi, v);
    } else {
        s = d.PutString(c->field, CutBytes(text, ResColumnLimit(c->role)));
    }
    if (xbase::Done(s)) s = d.Commit();
    if (!xbase::Done(s)) {
        // Drops the unsaved change, so that the refused value does not stay pending in the record.
        d.Discard();
        ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" + TableFaultText(t, s));
        return Refuse(false);
    }
    return {CommitAction::Written, false, {}};
}

// Plus goes to the next slot if it holds a project and otherwise to slot 1, without looking past a
// gap: from 3 with slot 4 blank it gives 1. Any other dir counts as minus.
int NextProjectSlot(const std::array<std::string, 7>& codes, int slot, char dir) {
    auto held = [&](int s) { return s >= 1 && s <= 7 && !Blank(codes[size_t(s - 1)]); };
    if (dir == '+') {
        if (slot >= 7) return 1;
        return held(slot + 1) ? slot + 1 : 1;
    }
    if (slot <= 1) {
        // Going back from slot 1 wraps to the highest slot in use: with projects in 1 to 3 it
        // gives 3. With no project at all the answer is still 1.
        for (int s = 7; s >= 1; --s)
            if (held(s)) return s;
        return 1;
    }
    return held(slot - 1) ? slot - 1 : 1;
}

std::string DropQuadrant(int x, int y, int left, int top, int width, int height) {
    // Both sides are doubled to compare with the centre without rounding. A point exactly on the
    // centre counts as left and top: with left 0 and width 100, x = 50 gives L and 51 gives R.
    const bool rightHalf = 2 * x > 2 * left + width;
    const bool lowerHalf = 2 * y > 2 * top + height;
    return std::string(lowerHalf ? "B" : "T") + (rightHalf ? "R" : "L");
}

int ProjectButtonSlot(std::string_view name, std::string_view caption) {
    const std::string upper = UpperAscii(name);
    // The prefix is nine bytes long, so the slot digit is at index 9 and the name needs at least
    // ten bytes. Anything after that digit is ignored.
    if (upper.rfind("C_PNL_SEL", 0) != 0 || upper.size() < 10 || Blank(caption)) return 0;
    const char c = upper[9];
    return c >= '1' && c <= '7' ? c - '0' : 0;
}

} // namespace vyn
