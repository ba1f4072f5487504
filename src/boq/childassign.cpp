// The child code of a detail line: registration of an unknown code, the name
// and memo questions, and the copy of the child's fields by its kind.

#include <functional>
#include <vector>

#include "boq/fieldentry.h"
#include "boq/rowtexts.h"
#include "boq/uiport.h"
#include "core/codescheme.h"
#include "core/detaildefaults.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// The result of a completed write. The whole row set is reloaded, because a new child code can
// change names, quantities and amounts along with the edited cell.
CommitOutcome Reread() {
    CommitOutcome o;
    o.ok = true;
    o.reloadFromTop = true;
    return o;
}

// Keeps the cursor in the cell and puts the old text back; reopen is false only where nothing new
// was typed.
CommitOutcome Failed(const std::string& oldText, bool reopen) {
    CommitOutcome o;
    o.move = false;
    o.cellText = oldText;
    o.reopenEditor = reopen;
    return o;
}

// The price field of the applied column: any setting but 2 and 3 counts as 1.
std::string PriceField(const char* part, int column) {
    // For "F_MA", column 3 gives "F_MA3", while 0 or 7 gives "F_MA1".
    if (column != 2 && column != 3) column = 1;
    return std::string(part) + char('0' + column);
}

bool Filled(const xbase::Table& t, const char* field) {
    return !Trim(t.GetString(field)).empty();
}

// Where a child of each kind is registered; nullptr for kinds that are not
// sought anywhere.
TVynTable* LookupTable(const CommitJob& job, const std::string& kind) {
    // M, L and G depend on the panel class through ResourceTableOf, while "F/" uses one table that
    // belongs to no project.
    if (kind == "M" || kind == "L" || kind == "G")
        return &job.project->Table(ResourceTableOf(job.panelClass, kind[0]));
    if (kind == "F/") return &FormulaTable;
    return nullptr; // item codes are sought by their class
}

bool Found(TVynTable* table, const std::string& padded) {
    return table && table->Active() && table->Engine().Seek(padded, false);
}

// Seeks an item code in the list table of its class; leaves that record
// current.
TVynTable* FindItem(TProjInfo& project, const std::string& code, bool mustBeRegistered) {
    // A class below 0 ends the search when mustBeRegistered is set, which sends the caller to
    // registration; otherwise ClassOfCodeEx has the last word on the class.
    int cls = ClassOfCode(project, PadCode(code));
    if (cls < 0) {
        if (mustBeRegistered) return nullptr;
        cls = ClassOfCodeEx(project, PadCode(code));
    }
    int detail = 0, list = 1;
    if (!TablesOfClass(cls, detail, list)) return nullptr;
    TVynTable* t = &project.Table(list);
    return Found(t, PadCode(code)) ? t : nullptr;
}

// True when the dialog stored the code or could not be prepared.
bool Register(const CommitJob& job, const std::string& kind, const std::string& code) {
    // The kind picks the dialog: a price entry in the panel's class for M, L and G, a formula
    // entry for "F/", and a list item entry for the rest. The answer doesn't prove the code
    // exists, so the caller seeks it again.
    CodeEntryRequest r;
    r.project = job.project;
    r.code = code;
    if (kind == "M" || kind == "L" || kind == "G") {
        r.dialog = EntryDialog::Price;
        r.codeClass = job.panelClass;
        r.kind = kind;
    } else if (kind == "F/") {
        r.dialog = EntryDialog::Formula;
    } else {
        r.dialog = EntryDialog::ListItem;
        r.codeClass = -1;
    }
    return RunCodeEntry(r) != EntryResult::NotStored;
}

using Puts = std::function<bool(xbase::Table&)>;

// Returns bool so that puts can be chained with &&: the first failure stops the chain and Write
// discards the record.
bool PutS(xbase::Table& t, const char* f, const std::string& v) {
    return xbase::Done(t.PutString(f, v));
}
bool PutN(xbase::Table& t, const char* f, double v) {
    return xbase::Done(t.PutDouble(f, v));
}

// Applies one set of field changes to the current detail record and commits them together. The
// caller must have positioned the table. The material repair runs after the puts because it reads
// the new F_CODE1, and before Commit so that both go out in one write.
bool Write(const CommitJob& job, TVynTable& detail, const Puts& puts) {
    xbase::Table& d = detail.Data();
    if (!puts(d)) {
        d.Discard();
        return false;
    }
    PutMaterialRepair(job, d);
    return xbase::Done(d.Commit());
}

} // namespace

// In class E one table serves all three kinds; elsewhere a kind other than M or L falls to the G
// table.
int ResourceTableOf(int panelClass, char kind) {
    if (panelClass == ClassE) return TblJlme;
    return kind == 'M' ? TblMCode : kind == 'L' ? TblLCode : TblGCode;
}

// Copies the line's unit fields into a TFile1, lets RepairMaterialUnits correct them against the
// material's registered unit, and puts back the three fields it may change. True means a repair
// was needed and put; false also covers a line whose child doesn't start with M. Committing is
// left to the caller.
bool PutMaterialRepair(const CommitJob& job, xbase::Table& line) {
    if (!job.project) return false;
    TFile1 f;
    f.F_CODE1 = Trim(line.GetString("F_CODE1"));
    if (f.F_CODE1.empty() || (f.F_CODE1[0] != 'M' && f.F_CODE1[0] != 'm')) return false;
    f.F_FORM = TrimRight(line.GetString("F_FORM"));
    f.F_QUNIT = TrimRight(line.GetString("F_QUNIT"));
    f.F_QMOD = line.GetDouble("F_QMOD");
    f.F_QVAL = line.GetDouble("F_QVAL");
    TVynTable& m = job.project->Table(ResourceTableOf(job.panelClass, 'M'));
    bool found = false;
    std::string unit;
    if (m.Active()) {
        // The material table may be the very table the caller is copying from, so its record is
        // restored after the seek.
        const uint32_t back = m.RecNo();
        found = m.Engine().Seek(PadCode(f.F_CODE1), false);
        if (found) unit = TrimRight(m.Data().GetString("F_QUNIT"));
        m.Go(back);
    }
    if (!RepairMaterialUnits(f, found, unit)) return false;
    return PutS(line, "F_FORM", f.F_FORM) && PutN(line, "F_QMOD", f.F_QMOD) &&
           PutN(line, "F_QVAL", f.F_QVAL);
}

// Turns the typed code into a kind, finds its record (offering registration when there is none),
// asks about names and memo, then builds a puts function for the kind and runs it once through
// Write. Nothing is written to the line before that, except for a code that stays unregistered,
// which is stored by itself. Lookups and dialogs can move the tables, so the line is found again
// by recNo before it is used.
CommitOutcome CommitChildCode(const CommitJob& job, uint32_t recNo, const std::string& text,
                              const std::string& oldText, AList& row) {
    TProjInfo& project = *job.project;
    TVynTable& detail = project.Table(job.detailIndex);
    const std::string code = UpperAscii(Trim(text));
    // Case and surrounding blanks don't count as a change: " m001" over "M001" writes nothing
    // unless forceCommit is set.
    if (code == UpperAscii(Trim(oldText)) && !job.forceCommit) return Failed(oldText, false);
    if (!detail.Go(recNo)) return Failed(oldText, true);
    // Read before any write, since F_CODE1 is overwritten before SetDetailLineDefaults needs the
    // former child.
    const std::string oldChild = detail.Data().GetString("F_CODE1");
    const std::string padded = PadCode(code);
    const std::string kind = CodeGroupKey(code);
    // Every other non-empty kind is a list item. "F" and "$" are excluded because they are written
    // without a lookup.
    const bool item = !kind.empty() && kind != "M" && kind != "L" && kind != "G" && kind != "F/" &&
                      kind != "F" && kind != "$";

    // Where the child is registered.
    TVynTable* source = nullptr;
    const bool sought = item || kind == "M" || kind == "L" || kind == "G" || kind == "F/";
    // Shared by the first search and the one after registration, so both apply the same rule.
    auto seek = [&] {
        if (item) {
            source = FindItem(project, code, true);
        } else {
            TVynTable* t = LookupTable(job, kind);
            source = Found(t, padded) ? t : nullptr;
        }
    };
    if (sought) {
        seek();
        if (!source) {
            const bool tried = Register(job, kind, code);
            // The second search decides: the dialog may have stored the code, or may not have
            // opened at all.
            if (tried) seek();
            if (!detail.Go(recNo)) return Failed(oldText, true);
            if (!source) {
                // the line keeps a child that is not registered
                const bool ok = Write(job, detail, [&](xbase::Table& d) {
                    if (!PutS(d, "F_CODE1", code)) return false;
                    // Only list items get the "T" numbering here; an unregistered resource or
                    // formula keeps the F_TUNIT it had unless the defaults change it.
                    if (item && !PutS(d, "F_TUNIT", "T")) return false;
                    SetDetailLineDefaults(project, job.panelClass, oldChild, padded);
                    return true;
                });
                if (!ok) return Failed(oldText, true);
                row.ChildCode = code;
                return Reread();
            }
        }
    }

    if (!detail.Go(recNo)) return Failed(oldText, true);
    const xbase::Table& line = detail.Data();
    bool names = true;
    // Asked only when the line already has a name, size or unit to lose. An empty line takes the
    // source's texts without a question.
    if (source && (Filled(line, "F_DES") || Filled(line, "F_SIZE") || Filled(line, "F_QUNIT")))
        names = Ask(MsgKind::Question, "명칭/규격/단위도 갱신하시겠습니까?", MsgButtons::YesNo,
                    MsgButton::None, "확인") == MsgButton::Yes;
    std::string memo;
    bool takeMemo = false;
    if (kind == "F/" && source) {
        // a formula brings its memo; a line memo is replaced only when agreed
        std::string lineMemo;
        // A memo that cannot be read is never taken for an empty one.
        for (auto [table, text] : {std::pair{source, &memo}, std::pair{&detail, &lineMemo}})
            if (const xbase::Status r = table->Data().ReadMemo("F_MEMO", *text); !xbase::Done(r)) {
                // Giving up here leaves the line untouched, because nothing has been put yet.
                ShowMessage(MsgKind::Error, TableFaultText(*table, r));
                return Failed(oldText, true);
            }
        // A blank line memo is replaced without asking, as the || skips the question.
        takeMemo = Trim(lineMemo).empty() ||
                   Ask(MsgKind::Question, "내역의 산출근거를 공식의 산출근거로 바꾸시겠습니까?",
                       MsgButtons::YesNo, MsgButton::None, "확인") == MsgButton::Yes;
        if (!detail.Go(recNo)) return Failed(oldText, true);
    }

    // Null for "F", "$" and an empty kind, whose puts must not use it or copyNames. The other
    // kinds get here only with a source, since a failed search has already returned.
    const xbase::Table* s = source ? &source->Data() : nullptr;
    // When the user declined, all three texts stay as they are, the unit included. With unit false
    // the line's unit is blanked instead of copied.
    auto copyNames = [&](xbase::Table& d, bool unit) {
        if (!names) return true;
        return PutS(d, "F_DES", s->GetString("F_DES")) &&
               PutS(d, "F_SIZE", s->GetString("F_SIZE")) &&
               PutS(d, "F_QUNIT", unit ? s->GetString("F_QUNIT") : std::string());
    };
    // Fills the three "0" fields in every case; the plain fields get the same values or zero. With
    // la 5000, F_LA0 becomes 5000 and F_LA becomes 5000 or 0 depending on alsoAmounts.
    auto amounts = [&](xbase::Table& d, double ma, double la, double eq, bool alsoAmounts) {
        return PutN(d, "F_MA0", ma) && PutN(d, "F_LA0", la) && PutN(d, "F_EQ0", eq) &&
               PutN(d, "F_MA", alsoAmounts ? ma : 0) && PutN(d, "F_LA", alsoAmounts ? la : 0) &&
               PutN(d, "F_EQ", alsoAmounts ? eq : 0);
    };
    Puts puts;
    if (kind == "M") {
        // The applied column selects the price: AcostMa 2 reads F_MA2. The value is captured by
        // copy because puts runs after this block has ended, when a reference to ma would dangle;
        // the same holds for the branches below.
        const double ma = s->GetDouble(PriceField("F_MA", project.AcostMa));
        puts = [&, ma](xbase::Table& d) {
            return PutS(d, "F_CODE1", s->GetString("F_CODE")) &&
                   PutS(d, "F_SCODE", s->GetString("F_SCODE")) && copyNames(d, true) &&
                   PutN(d, "F_QMOD", 1) && PutN(d, "F_QINC", 100) && PutS(d, "F_TUNIT", "1") &&
                   PutS(d, "F_FORM", s->GetString("F_QUNIT")) && PutN(d, "F_QVAL", 1) &&
                   PutN(d, "F_MA0", ma) && PutN(d, "F_LA0", 0) && PutN(d, "F_EQ0", 0) &&
                   PutN(d, "F_MA", ma) && PutN(d, "F_LA", 0) && PutN(d, "F_EQ", 0);
        };
    } else if (kind == "L") {
        // Labour sets F_TMOD to 1 and leaves the line's F_QMOD alone, the reverse of the material
        // branch.
        const double la = s->GetDouble(PriceField("F_LA", project.AcostLa));
        puts = [&, la](xbase::Table& d) {
            return PutS(d, "F_CODE1", s->GetString("F_CODE")) &&
                   PutS(d, "F_SCODE", s->GetString("F_SCODE")) && copyNames(d, true) &&
                   PutN(d, "F_QINC", 100) && PutS(d, "F_TUNIT", "D") && PutN(d, "F_TMOD", 1) &&
                   PutN(d, "F_QVAL", 1) && amounts(d, 0, la, 0, true);
        };
    } else if (kind == "G") {
        // Equipment carries all three prices, each from its own applied column, and sets both
        // F_QMOD and F_TMOD to 1.
        const double ma = s->GetDouble(PriceField("F_MA", project.AcostMa));
        const double la = s->GetDouble(PriceField("F_LA", project.AcostLa));
        const double eq = s->GetDouble(PriceField("F_EQ", project.AcostEq));
        puts = [&, ma, la, eq](xbase::Table& d) {
            return PutS(d, "F_CODE1", s->GetString("F_CODE")) &&
                   PutS(d, "F_SCODE", s->GetString("F_SCODE")) && copyNames(d, true) &&
                   PutN(d, "F_QMOD", 1) && PutN(d, "F_QINC", 100) && PutS(d, "F_TUNIT", "H") &&
                   PutN(d, "F_TMOD", 1) && PutN(d, "F_QVAL", 1) && amounts(d, ma, la, eq, true);
        };
    } else if (kind == "F/") {
        // A formula line starts with zero quantities and a blank unit. The formula's amounts go to
        // the "0" fields only, and F_FORM is not touched.
        puts = [&](xbase::Table& d) {
            return PutS(d, "F_CODE1", s->GetString("F_CODE")) && copyNames(d, false) &&
                   PutN(d, "F_QMOD", 0) && PutN(d, "F_QINC", 0) && PutS(d, "F_TUNIT", "") &&
                   PutN(d, "F_TMOD", 0) && PutN(d, "F_QVAL", 0) &&
                   amounts(d, s->GetDouble("F_MA"), s->GetDouble("F_LA"), s->GetDouble("F_EQ"),
                           false) &&
                   (!takeMemo || xbase::Done(d.WriteMemo("F_MEMO", memo)));
        };
    } else if (item) {
        const int childClass = ClassOfCodeEx(project, padded);
        // ClassOfCodeEx may move the tables: find the row again
        source = FindItem(project, code, false);
        // s must be taken again from the new source, since the puts below read the list record
        // through it.
        if (!source || !detail.Go(recNo)) return Failed(oldText, true);
        s = &source->Data();
        const bool equip = childClass == ClassE;
        const std::string tf = UpperAscii(Trim(s->GetString("F_TF")));
        // Equipment items get "H" and class N items "T", whatever F_TF holds. For the others F_TF
        // "f" gives "F", "A" stays "A", and a blank or anything else gives "T".
        const std::string numbering = equip                      ? "H"
                                      : childClass == ClassN     ? "T"
                                      : (tf == "F" || tf == "A") ? tf
                                                                 : "T";
        // Only "F" numbering reads F_TFNOS; "H", "T" and "A" take F_TFNO.
        const std::string form =
            numbering == "F" ? s->GetString("F_TFNOS") : s->GetString("F_TFNO");
        // A list table may lack F_SCODE; the line then keeps its own value rather than failing the
        // whole chain.
        const bool hasSCode = s->FieldIndex("F_SCODE") >= 0;
        puts = [&, equip, numbering, form, hasSCode](xbase::Table& d) {
            // The rate fills F_TMOD, F_TQTY and F_QVAL alike: 1 for equipment, 100 for other
            // items. F_QMOD comes from the item's F_QQTY except for equipment, where it is 1.
            const double rate = equip ? 1 : 100;
            return PutS(d, "F_CODE1", s->GetString("F_CODE")) &&
                   (!hasSCode || PutS(d, "F_SCODE", s->GetString("F_SCODE"))) &&
                   copyNames(d, true) && PutN(d, "F_QMOD", equip ? 1 : s->GetDouble("F_QQTY")) &&
                   PutN(d, "F_QINC", 100) && PutS(d, "F_TUNIT", numbering) &&
                   PutN(d, "F_TMOD", rate) && PutN(d, "F_TQTY", rate) && PutN(d, "F_QVAL", rate) &&
                   PutS(d, "F_FORM", form) &&
                   amounts(d, s->GetDouble("F_MA"), s->GetDouble("F_LA"), s->GetDouble("F_EQ"),
                           false);
        };
    } else if (kind == "$") {
        // Stores "G" as the child and moves the line's own "0" amounts into the quantity fields:
        // F_LA0 300 becomes F_TMOD 300, F_MA0 goes to F_TQTY and F_EQ0 to F_QVAL. The amount
        // fields themselves stay.
        puts = [&](xbase::Table& d) {
            return PutS(d, "F_CODE1", "G") && PutS(d, "F_TUNIT", "") && PutN(d, "F_QMOD", 1) &&
                   PutN(d, "F_QINC", 100) && PutN(d, "F_TMOD", d.GetDouble("F_LA0")) &&
                   PutN(d, "F_TQTY", d.GetDouble("F_MA0")) &&
                   PutN(d, "F_QVAL", d.GetDouble("F_EQ0"));
        };
    } else if (kind == "F") {
        // A bare "F" has no record to copy, so only the code is stored and the defaults are set
        // from the old and new child.
        puts = [&](xbase::Table& d) {
            if (!PutS(d, "F_CODE1", "F")) return false;
            SetDetailLineDefaults(project, job.panelClass, oldChild, padded);
            return true;
        };
    } else {
        // Reached only with an empty kind. It clears the code, quantities and amounts, while name,
        // size, unit and memo remain on the line.
        puts = [&](xbase::Table& d) {
            return PutS(d, "F_CODE1", "") && PutN(d, "F_QMOD", 0) && PutN(d, "F_QINC", 0) &&
                   PutS(d, "F_TUNIT", "") && PutN(d, "F_TMOD", 0) && PutN(d, "F_TQTY", 0) &&
                   PutS(d, "F_FORM", "") && PutN(d, "F_QVAL", 0) && amounts(d, 0, 0, 0, true) &&
                   PutS(d, "F_SCODE", "");
        };
    }
    // The line must be current before Write, as the puts act on whichever record the table is on.
    // ChildCode follows only after the commit, so a failed write leaves the row in memory
    // unchanged.
    if (!detail.Go(recNo) || !Write(job, detail, puts)) return Failed(oldText, true);
    row.ChildCode = code;
    return Reread();
}

} // namespace vyn
