/*
 * Runs three record-entry dialogs without their windows: an initialising call picks the mode by
 * seeking the code, SetFields puts texts aside, Show turns the state into a form, and Ok checks
 * the edited form and writes it to a table. The steps share three module-level blocks, H, P and F,
 * one per dialog, so a dialog's initialising call must come first and wipes what its last run
 * left. In "MOD" the seek leaves the record current, and Show and Ok work on that record without
 * seeking again, so the table must not be moved in between. List items and prices collect failed
 * puts and answer them at one commit; formulas hand a whole row to WriteFormulaRow.
 */
#include "panellayer/codeentry.h"

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/formularow.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/msgbox.h"

namespace vyn {

// Cleared by ShowCodeInput, not by InitCodeInput: between those two calls it still holds the
// previous run's answer.
bool CodeInputDone = false;
// Cleared when a price dialog is initialised; ShowPriceInput does not touch it.
bool PriceInputDone = false;
// Neither initialising nor showing clears this, so after a "MOD" run it still holds the code of an
// earlier addition.
std::string PriceInputNewCode;
// Emptied by ShowCodeInput, so it stays empty after a "MOD" run or a refused entry.
std::string CodeInputNewCode;
// Cleared by the initialising calls even when they return false because the library is not open.
bool FormulaInputDone = false;

namespace {

// A code goes through the same padding for the seek and for the put, so that the stored key and
// the sought key agree.
std::string Pad(const std::string& s, int n) {
    return PadRight(Variant(s), n);
}
// Trims before changing the case, so " h01 " and "H01" give the same code.
std::string Up(const std::string& s) {
    return MacroUpper(Trim(s));
}
// A blank text cannot clear a field this way. Only trailing blanks are cut; leading ones stay.
void Put(const std::string& text, std::string& field) {
    if (!Trim(text).empty()) field = TrimRight(text);
}
std::string NumberText(double v) {
    return GeneralNumberText(v);
}
// Commits the row unless a number put since `wide` (the table's
// NumberOverflows() before the puts) did not fit its field. A put the row
// refused is answered here: the engine stores nothing of it and the Commit
// answers the refusal (see xbase::Table::PutString). False when it was not
// stored, `why` then saying why (Overflow: a number did not fit its field).
bool Posted(xbase::Table& t, uint64_t wide, xbase::Status& why) {
    // The counter is compared first, and on a difference Commit is not called at all: with `wide`
    // 4 and one number too large for its field the counter stands at 5, and `why` becomes
    // Overflow.
    why = t.NumberOverflows() == wide ? t.Commit() : xbase::Status::Overflow;
    return why != xbase::Status::Overflow && xbase::Done(why);
}

// The message of a row that could not be stored (`s`, Posted's answer):
// a number that did not fit its field says so, a refused write names the
// file and why.
void NotStored(const xbase::Table& t, xbase::Status s) {
    // Overflow was set by Posted rather than reported by the engine, so its text comes from the
    // status alone; any other status is explained with the help of the table.
    ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" +
                                    (s == xbase::Status::Overflow ? xbase::StatusText(s)
                                                                  : EngineFaultText(t, s)));
}

// ---- list items ----

struct HCodeState {
    // Borrowed, not owned: the project must outlive the dialog. Null until InitCodeInput has run,
    // and CodeInputOk dereferences it unchecked.
    TProjInfo* project = nullptr;
    // Stays -1 when no class was given, although CodeInputOk then writes the item as class H.
    int codeClass = -1;
    // Filled by TablesOfClass; nFile2 is the list table that is sought and shown.
    int nFile1 = 0, nFile2 = 1;
    std::string code;
    std::string mode;
    std::string kindCaption;
    std::string hint;
    CodeEntryForm pending; // what SetFields put in
    bool pendingCode = false;
} H;

// Class -1 gets no name, so its caption consists of the action words alone.
std::string KindCaption(int c) {
    switch (c) {
    case ClassN:
        return "내역서";
    case ClassH:
        return "일위대가";
    case ClassE:
        return "중기";
    default:
        return "";
    }
}
// Display only. CodeInputOk does the checking, through BillCodeLetters and ValidateCodePrefix, so
// a changed first-letter rule has to be changed in both places.
std::string ClassHint(int c) {
    switch (c) {
    case ClassN:
        return "숫자 \"0 ~ 9\" 또는 영문자 \"A ~ D\" 로 시작";
    case ClassH:
        return "\"_\" 또는 영문자 \"H ~ K, N ~ Z\" 로 시작";
    case ClassE:
        return "영문자 \"E\" 로 시작";
    default:
        return "";
    }
}

} // namespace

bool AmountsEditable(int calcIndex) {
    return calcIndex != 0;
}

bool InitCodeInput(TProjInfo& project, int codeClass, const std::string& code) {
    // Drops the pending texts of the last run too, which is why SetCodeInputFields has to be
    // called after this and not before.
    H = HCodeState{};
    H.project = &project;
    std::string t = Up(code);
    // The first letter overrules the class passed in: "e05" with class 1 becomes class E. Other
    // letters keep the class given, so -1 survives only for a blank code or one outside both
    // groups.
    if (!t.empty() && BillCodeLetters.find(t[0]) != std::string_view::npos)
        codeClass = ClassN;
    else if (!t.empty() && t[0] == 'E')
        codeClass = ClassE;
    H.codeClass = codeClass;
    TablesOfClass(codeClass, H.nFile1, H.nFile2);
    H.kindCaption = KindCaption(codeClass);
    H.hint = ClassHint(codeClass);
    H.code = Pad(code, CodeWidth);
    // Blank is tested before class -1, so a blank code without a class gives "ADDM". With a code
    // but no class nothing is sought, as there is no single table to look in.
    if (Trim(code).empty()) {
        H.mode = "ADDM";
    } else if (codeClass == -1) {
        H.mode = "ADD";
    } else {
        // A hit leaves the list table on the found record, which ShowCodeInput reads and
        // CodeInputOk overwrites.
        H.mode = SeekExact(project.Table(H.nFile2), H.code) ? "MOD" : "ADD";
    }
    return true;
}

void SetCodeInputFields(const std::string& code, const std::string& scode,
                        const std::string& autoCalc, const std::string& kind,
                        const std::string& unit, const std::string& qty, const std::string& size,
                        const std::string& des) {
    // The mode is not worked out again for the new code. In "MOD" this changes only the text
    // shown, since CodeInputOk writes F_CODE only when it adds a record.
    if (!Trim(code).empty()) {
        H.code = Pad(code, CodeWidth);
        H.pendingCode = true;
    }
    // These texts matter only when adding: in "MOD" ShowCodeInput replaces them with the record's
    // own.
    Put(scode, H.pending.scode);
    Put(des, H.pending.des);
    Put(size, H.pending.size);
    Put(unit, H.pending.unit);
    Put(qty, H.pending.qty);
    // Kind and calculation mode are taken but every caller uses them in
    // "ADD"/"ADDM" only, where showing resets them.
    (void)autoCalc;
    (void)kind;
}

int CodeInputClass() {
    return H.codeClass;
}
const std::string& CodeInputMode() {
    return H.mode;
}

CodeEntryForm ShowCodeInput() {
    // A copy, so the user's edits never reach the pending state.
    CodeEntryForm f = H.pending;
    CodeInputDone = false;
    CodeInputNewCode.clear();
    f.hint = H.hint;
    // Starting quantity of a new item, replacing any pending one; "MOD" overwrites it with F_QQTY
    // below.
    f.qty = "1";
    f.code = Trim(H.code);
    // The kind list.
    if (H.codeClass == ClassN || H.codeClass == ClassE) {
        f.kindItems = {H.kindCaption};
    } else if (H.codeClass == -1) {
        // The two three-entry lists differ only in their second label. The positions must stay the
        // same, because CodeInputOk turns index 1 into "F", 2 into "A" and 0 into "T".
        f.kindItems = {"호표", "단가산출", "별표"};
    } else {
        f.kindItems = {"호표", "산근", "별표"};
    }
    f.kindEnabled = H.codeClass == ClassH || H.codeClass == -1;
    f.kindIndex = 0;
    f.calcIndex = 0;
    if (H.mode == "MOD") {
        xbase::Table& t = H.project->Table(H.nFile2).Data();
        f.caption = H.kindCaption + " 목록수정";
        f.codeEnabled = false;
        f.scode = Trim(t.GetString("F_SCODE"));
        f.des = Trim(t.GetString("F_DES"));
        f.size = Trim(t.GetString("F_SIZE"));
        f.qty = NumberText(t.GetDouble("F_QQTY"));
        f.unit = Trim(t.GetString("F_QUNIT"));
        std::string tf = Trim(t.GetString("F_TF"));
        // Any F_TF other than "F" or "A" selects the first entry.
        f.kindIndex = tf == "F" ? 1 : tf == "A" ? 2 : 0;
        // Classes N and E have a single entry: a stored "F" gives index 1, which is not below the
        // size 1, and falls back to 0.
        if (f.kindIndex >= int(f.kindItems.size())) f.kindIndex = 0;
        std::string a = Trim(t.GetString("F_AUTO"));
        // A blank or unknown mode keeps the list's selection: nothing chosen
        // on a fresh form, so the amounts stay editable.
        f.calcIndex = a == "Y" ? 0 : a == "N" ? 1 : -1;
        f.ma = t.GetDouble("F_MA");
        f.la = t.GetDouble("F_LA");
        f.eq = t.GetDouble("F_EQ");
        f.focus = EntryField::SCode;
    } else {
        f.caption = H.kindCaption + " 목록입력";
        // Only "ADDM" lets the code be typed; otherwise the focus goes to the next field, as the
        // code is fixed.
        f.codeEnabled = H.mode == "ADDM";
        f.focus = f.codeEnabled ? EntryField::Code : EntryField::SCode;
    }
    return f;
}

// Makes all its checks before touching a record, then appends if adding, puts the fields and
// commits once. Every refusal goes through `refuse`, so the dialog can stay open and Ok can be
// pressed again.
EntryOk CodeInputOk(const CodeEntryForm& f) {
    TProjInfo& p = *H.project;
    // Class -1 is written as class H, the same group its kind list offers.
    int writeClass = H.codeClass == ClassN ? ClassN : H.codeClass == ClassE ? ClassE : ClassH;
    std::string tf;
    if (writeClass == ClassN) {
        tf = "T";
    } else if (writeClass == ClassE) {
        tf = "J";
    } else {
        tf = f.kindIndex == 1 ? "F" : f.kindIndex == 2 ? "A" : "T";
    }
    int d1 = 0, d2 = 1;
    // Looked up again for the class written, since H.nFile2 was found for the class given, which
    // may be -1.
    TablesOfClass(writeClass, d1, d2);
    TVynTable& table = p.Table(d2);
    uint32_t remembered = table.RecNo();
    EntryField codeFocus = f.codeEnabled ? EntryField::Code : EntryField::None;
    // Puts the list table back where it stood when Ok began. In "MOD" that is the record being
    // edited, so a second Ok after a refusal still writes the right one.
    auto refuse = [&](EntryField focus) {
        table.Go(remembered);
        return EntryOk{false, focus};
    };
    std::string code = Up(f.code);
    // A blank code is refused before its first letter is judged.
    if (code.empty()) {
        ShowMessage(MsgKind::Error, "코드를 입력하하십시오.");
        return refuse(codeFocus);
    }
    if (writeClass == ClassN) {
        if (BillCodeLetters.find(code[0]) == std::string_view::npos) {
            ShowMessage(MsgKind::Error, "내역서코드는 \"ABCD0123456789\"중에서 시작해야합니다.");
            return refuse(codeFocus);
        }
    } else if (!ValidateCodePrefix(code, writeClass == ClassE ? "E" : "H", true)) {
        return refuse(codeFocus);
    }
    std::string padded = Pad(code, CodeWidth);
    xbase::Table& t = table.Data();
    bool appended = false;
    if (H.mode == "ADD" || H.mode == "ADDM") {
        // Asks the project as a whole rather than one table: any answer but -1 means the code is
        // already in use.
        if (ClassOfCode(p, padded) != -1) {
            ShowMessage(MsgKind::Warning, "동일한 코드가 존재합니다.");
            return refuse(codeFocus);
        }
        // The puts below go to the appended row. If the append fails there is nothing to drop, so
        // the refusal follows at once.
        if (!xbase::Done(t.Append())) return refuse(codeFocus);
        appended = true;
        xbase::Ignore(t.PutString("F_CODE", padded)); // answered at Posted
    }
    // Must be read before the first number is put, or an overflow there would go unnoticed.
    const uint64_t wide = t.NumberOverflows();
    // Each put is answered at Posted (its Commit).
    xbase::Ignore(t.PutString("F_SCODE", Pad(Up(f.scode), EntrySCodeWidth)));
    xbase::Ignore(t.PutString("F_DES", f.des));
    xbase::Ignore(t.PutString("F_SIZE", f.size));
    xbase::Ignore(t.PutDouble("F_QQTY", StrToFloatDef0(Trim(f.qty))));
    xbase::Ignore(t.PutString("F_QUNIT", f.unit));
    xbase::Ignore(t.PutString("F_TF", tf));
    // Only index 1 stores "N"; 0 and -1 both store "Y".
    xbase::Ignore(t.PutString("F_AUTO", f.calcIndex == 1 ? "N" : "Y"));
    // The three amounts are stored whatever the calculation mode.
    xbase::Ignore(t.PutDouble("F_MA", f.ma));
    xbase::Ignore(t.PutDouble("F_LA", f.la));
    xbase::Ignore(t.PutDouble("F_EQ", f.eq));
    // The message comes before DropFailedRow because it is drawn from the table's state.
    // `appended` tells that call whether the failed row was a new one.
    if (xbase::Status why; !Posted(t, wide, why)) {
        NotStored(t, why);
        DropFailedRow(t, appended);
        return refuse(codeFocus);
    }
    if (H.mode != "MOD") CodeInputNewCode = padded;
    // "ADDM" leaves the table on the new record. "ADD" returns to where it stood before, and in
    // "MOD" the remembered record is the edited one itself.
    if (H.mode != "ADDM") table.Go(remembered);
    CodeInputDone = true;
    return {true, EntryField::None};
}

// ---- resource prices ----

namespace {

// One block serves all the price tables. `remembered` is kept here, not in the Ok call, because
// the position is restored by the separate PriceInputClose.
struct PriceState {
    TProjInfo* project = nullptr;
    int codeClass = -1;
    std::string kind;
    int table = TblMCode;
    std::string code;
    std::string mode;
    uint32_t remembered = 0;
    CodeEntryForm pending;
} P;

// Anything other than "M" or "L" counts as expense.
int KindColumn(const std::string& kind) {
    return kind == "M" ? 0 : kind == "L" ? 1 : 2;
}
// First index the price set, second the kind, in the order of CodeEntryForm::price: [2][1] is
// F_LA3.
const char* const kPriceFields[3][3] = {
    {"F_MA1", "F_LA1", "F_EQ1"}, {"F_MA2", "F_LA2", "F_EQ2"}, {"F_MA3", "F_LA3", "F_EQ3"}};

// Which kinds of price may be edited: all three for TblGCode, otherwise just the one of P.kind, so
// "L" gives {false, true, false}. Reading and writing both go by this, which leaves the other
// prices of a record untouched.
std::array<bool, 3> PriceColumns() {
    if (P.table == TblGCode) return {true, true, true};
    std::array<bool, 3> on{};
    on[size_t(KindColumn(P.kind))] = true;
    return on;
}

void PreparePrice(TProjInfo& project, int codeClass, const std::string& kind,
                  const std::string& code) {
    P = PriceState{};
    P.project = &project;
    P.codeClass = codeClass;
    P.kind = Up(kind);
    // Class E overrides the table but not the kind, which still chooses the price column and the
    // code's prefix.
    if (codeClass == ClassE) {
        P.table = TblJlme;
    } else {
        P.table = P.kind == "M" ? TblMCode : P.kind == "L" ? TblLCode : TblGCode;
    }
    // Taken before InitPriceInput seeks, so that closing returns to the caller's record and not to
    // the one found.
    P.remembered = project.Table(P.table).RecNo();
    P.code = Pad(code, CodeWidth);
    PriceInputDone = false;
}

} // namespace

bool InitPriceInput(TProjInfo& project, int codeClass, const std::string& kind,
                    const std::string& code) {
    PreparePrice(project, codeClass, kind, code);
    P.mode = !Trim(code).empty() && SeekExact(project.Table(P.table), P.code) ? "MOD" : "ADD";
    return true;
}

bool InitPriceInputNew(TProjInfo& project, int codeClass, const std::string& kind,
                       const std::string& code) {
    PreparePrice(project, codeClass, kind, code);
    // No seek is made; a code passed in merely becomes the starting text.
    P.mode = "ADDM";
    return true;
}

void SetPriceInputFields(const std::string& code, const std::string& scode, const std::string& des,
                         const std::string& size, const std::string& unit) {
    Put(code, P.pending.code);
    Put(scode, P.pending.scode);
    Put(des, P.pending.des);
    Put(size, P.pending.size);
    Put(unit, P.pending.unit);
}

int PriceInputTable() {
    return P.table;
}

CodeEntryForm ShowPriceInput() {
    CodeEntryForm f = P.pending;
    // A code put in by SetPriceInputFields wins over the initial one; in "MOD" the record's code
    // replaces both.
    if (f.code.empty()) f.code = Trim(P.code);
    f.priceEnabled = PriceColumns();
    bool jung = P.table == TblJlme;
    const char* kindText = P.kind == "M" ? "자재" : P.kind == "L" ? "노임" : "경비";
    if (P.mode == "MOD") {
        xbase::Table& t = P.project->Table(P.table).Data();
        f.code = Trim(t.GetString("F_CODE"));
        f.scode = Trim(t.GetString("F_SCODE"));
        f.des = TrimRight(t.GetString("F_DES"));
        f.size = TrimRight(t.GetString("F_SIZE"));
        f.unit = Trim(t.GetString("F_QUNIT"));
        // Prices of disabled kinds stay 0 in the form. That does no damage, as PriceInputOk skips
        // the same columns.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                if (f.priceEnabled[size_t(k)])
                    f.price[size_t(c)][size_t(k)] = t.GetDouble(kPriceFields[c][k]);
        f.caption =
            (jung ? std::string("중기사용료 ") + kindText : std::string(kindText) + " ") + "수정";
        f.codeEnabled = false;
        f.focus = EntryField::Des;
    } else {
        f.caption =
            jung ? std::string("중기사용료 ") + kindText + "추가" : std::string(kindText) + " 추가";
        f.codeEnabled = P.mode == "ADDM";
        f.focus = f.codeEnabled ? EntryField::Code : EntryField::SCode;
    }
    return f;
}

EntryOk PriceInputOk(const CodeEntryForm& f) {
    TVynTable& table = P.project->Table(P.table);
    std::string code = Up(f.code);
    EntryField codeFocus = f.codeEnabled ? EntryField::Code : EntryField::None;
    // Checked in "MOD" as well, against the kind letter, even when the equipment table is written.
    if (!ValidateCodePrefix(code, P.kind, true)) return {false, codeFocus};
    std::string padded = Pad(code, CodeWidth);
    xbase::Table& t = table.Data();
    std::array<bool, 3> on = PriceColumns();
    bool appended = false;
    if (P.mode != "MOD") {
        // Looks in this one table only, unlike the project-wide check of list items. A hit moves
        // the table, and the position is not restored here.
        if (SeekExact(table, padded)) {
            ShowMessage(MsgKind::Warning, "동일한 코드가 존재합니다.");
            // In "ADD" the code field is locked, so the focus goes to the description instead.
            return {false, P.mode == "ADDM" ? EntryField::Code : EntryField::Des};
        }
        if (!xbase::Done(t.Append())) return {false, codeFocus};
        appended = true;
        xbase::Ignore(t.PutString("F_CODE", padded)); // answered at Posted
    }
    const uint64_t wide = t.NumberOverflows();
    // Each put is answered at Posted (its Commit).
    xbase::Ignore(t.PutString("F_SCODE", Pad(Up(f.scode), EntrySCodeWidth)));
    xbase::Ignore(t.PutString("F_DES", f.des));
    xbase::Ignore(t.PutString("F_SIZE", f.size));
    xbase::Ignore(t.PutString("F_QUNIT", f.unit));
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            if (on[size_t(k)])
                xbase::Ignore(t.PutDouble(kPriceFields[c][k], f.price[size_t(c)][size_t(k)]));
    if (xbase::Status why; !Posted(t, wide, why)) {
        NotStored(t, why);
        DropFailedRow(t, appended);
        return {false, codeFocus};
    }
    if (P.mode != "MOD") PriceInputNewCode = padded;
    PriceInputDone = true;
    return {true, EntryField::None};
}

void PriceInputCancel() {
    PriceInputDone = false;
}

void PriceInputClose() {
    // The project test lets this be called before any initialising call. "ADDM" keeps the table
    // where it stands, on the new record after a successful Ok.
    if (P.project && P.mode != "ADDM") P.project->Table(P.table).Go(P.remembered);
}

// ---- formulas ----

namespace {

// Needs no project pointer: formulas live in the global FormulaTable, shared by all projects.
struct FormulaState {
    std::string code;
    std::string mode;
    uint32_t remembered = 0;
    CodeEntryForm pending;
} F;

bool PrepareFormula(const std::string& code) {
    // State and flag are reset before the library is tested, so a failed start leaves no mode or
    // texts from the last run.
    F = FormulaState{};
    FormulaInputDone = false;
    if (!FormulaTable.Active()) return false;
    F.code = Pad(code, CodeWidth);
    F.remembered = FormulaTable.RecNo();
    return true;
}

} // namespace

bool InitFormulaInput(const std::string& code) {
    if (!PrepareFormula(code)) return false;
    F.mode = !Trim(code).empty() && SeekExact(FormulaTable, F.code) ? "MOD" : "ADD";
    return true;
}

bool InitFormulaInputNew(const std::string& code) {
    if (!PrepareFormula(code)) return false;
    F.mode = "ADDM";
    return true;
}

void SetFormulaInputFields(const std::string& code, const std::string& des, const std::string& size,
                           const std::string& unit) {
    Put(code, F.pending.code);
    Put(des, F.pending.des);
    Put(size, F.pending.size);
    Put(unit, F.pending.unit);
}

CodeEntryForm ShowFormulaInput() {
    CodeEntryForm f = F.pending;
    if (f.code.empty()) f.code = Trim(F.code);
    if (F.mode == "MOD") {
        xbase::Table& t = FormulaTable.Data();
        f.code = Trim(t.GetString("F_CODE"));
        f.des = TrimRight(t.GetString("F_DES"));
        f.size = TrimRight(t.GetString("F_SIZE"));
        f.unit = Trim(t.GetString("F_QUNIT"));
        f.caption = "공식 수정";
        f.focus = EntryField::Des;
    } else {
        f.caption = "공식 입력";
        // In "MOD" this line is not reached and codeEnabled keeps its default, false.
        f.codeEnabled = F.mode == "ADDM";
        f.focus = f.codeEnabled ? EntryField::Code : EntryField::Des;
    }
    return f;
}

EntryOk FormulaInputOk(const CodeEntryForm& f) {
    std::string code = Up(f.code);
    EntryField codeFocus = f.codeEnabled ? EntryField::Code : EntryField::None;
    // "MOD" skips these checks because its key is taken from the stored record, not from the form.
    if (F.mode != "MOD") {
        // A blank code and one that is not a formula would give a record no
        // formula reference can reach.
        if (code.empty()) {
            ShowMessage(MsgKind::Error, "코드를 입력하하십시오.");
            return {false, codeFocus};
        }
        if (!ValidateCodePrefix(code, "F", true)) return {false, codeFocus};
    }
    std::string padded = Pad(code, CodeWidth);
    // The empty last member is the memo with the formula text: a new record starts without one.
    FormulaRow row{padded, f.des, f.size, f.unit, {}};
    if (F.mode != "MOD") {
        if (SeekExact(FormulaTable, padded)) {
            ShowMessage(MsgKind::Warning, "동일한 코드가 존재합니다.");
            return {false, F.mode == "ADDM" ? EntryField::Code : EntryField::Des};
        }
    } else {
        // The stored formula stays; only the names change.
        xbase::Table& t = FormulaTable.Data();
        row.code = t.GetString("F_CODE");
        // The row is written whole, memo included. Going on after a failed read would put an empty
        // formula over the stored one.
        if (!ReadMemoField(t, "F_MEMO", row.memo)) {
            ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.");
            return {false, codeFocus};
        }
    }
    // The second argument is true when a record is to be added and false when the current one is
    // rewritten.
    if (!WriteFormulaRow(row, F.mode != "MOD")) return {false, codeFocus};
    FormulaInputDone = true;
    return {true, EntryField::None};
}

void FormulaInputCancel() {
    FormulaInputDone = false;
}

void FormulaInputClose() {
    // "ADDM" stays where it is. The Active test covers a library that was not open or has been
    // closed since.
    if (F.mode != "ADDM" && FormulaTable.Active()) FormulaTable.Go(F.remembered);
}

} // namespace vyn
