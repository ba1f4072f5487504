/*
 * Turns the labour prices a project names into rows of its LCODE or JLME table, for a batch of
 * marked codes or for one target at a time. ResolveLabourSource picks a table and a price column,
 * and the copy and update routines read both through TLabourSource, whose price depends on the row
 * that table stands on. TLaDbSession keeps the tables, marks and targets between window actions:
 * InitLabourDb comes first, then Prepare, and SetUpdate positions the tables whose current row
 * Update reads. MAPPINGL is searched by labour code in order 1 and by facility code in order 2.
 */
#include "pricedb/labourdb.h"

#include <algorithm>
#include <filesystem>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/catalogue.h"
#include "pricedb/rowedit.h"
#include "pricedb/userbooks.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

// The labour code and facility code of a labour database row.
std::string MappedFacility(TVynTable& mappingL, const std::string& labourCode) {
    // A labour code without a mapping gives an empty facility code, and the writers below store
    // that blank in F_SCODE and F_SCODE1.
    return SeekOrder(mappingL, 1, PadKey(TrimRight(labourCode))) ? FieldText(mappingL, "F_SCODE")
                                                                 : std::string();
}

// What one labour write takes.
struct LabourRow {
    std::string labour, facility, des, size, unit;
    double price = 0;
    // The value for F_CODE2: blank when the labour code is just "L" plus the facility code,
    // otherwise the labour code itself. Facility 56900010001 with labour L56900010001 gives blank;
    // with any other labour code that code is kept as the link.
    std::string Code2() const {
        return TrimRight(labour) == "L" + TrimRight(facility) ? std::string() : labour;
    }
};

} // namespace

// Reads whatever row the price table stands on, so seek first. A missing table, the end of the
// table and a missing price field all give 0, which a caller cannot tell from a stored price of 0.
double TLabourSource::Price() const {
    if (!prices || !prices->Active() || prices->Eof()) return 0;
    return prices->Data().FieldIndex(priceField) < 0 ? 0 : prices->Data().GetDouble(priceField);
}

TLabourSource ResolveLabourSource(const TProjInfo& project, const TLabourDbTables& tables) {
    TLabourSource s;
    if (IsBlank(project.LaDb1)) return s;
    // The seek key is the trimmed name padded to at least 12 characters; a longer name keeps its
    // full length.
    const std::string key =
        PadKey(Trim(project.LaDb1), std::max<size_t>(Trim(project.LaDb1).size(), 12));
    TVynTable* prices = nullptr;
    // The user books are asked first, so a name found there hides a period database of the same
    // name and LaDb2 plays no part.
    if (EnsureTableOpen(*tables.userInfo) && SeekOrder(*tables.userInfo, 1, key)) {
        s.column = Trim(FieldText(*tables.userInfo, "F_DBFLD"));
        prices = tables.userPrices;
        s.userBook = true;
    } else {
        TVynTable& periods = *tables.periods;
        if (!EnsureTableOpen(periods) || !SeekOrder(periods, 1, key)) return s;
        // One database name can have several period rows. The walk starts at the first and stays
        // within the same name until F_DBDES equals LaDb2; with no match the column stays empty
        // and the source comes back without a table.
        for (; !periods.Eof() && FieldText(periods, "F_DBNAME") == key; periods.Skip(1))
            if (TrimRight(FieldText(periods, "F_DBDES")) == TrimRight(project.LaDb2)) {
                s.column = Trim(FieldText(periods, "F_DBFLD"));
                break;
            }
        prices = tables.periodPrices;
    }
    s.priceField = "F_CS" + s.column;
    // The texts and userBook may already be filled at this return, so test `prices`, not the
    // column, to learn whether a source was found.
    if (s.column.empty() || !EnsureTableOpen(*prices) ||
        prices->Data().FieldIndex(s.priceField) < 0)
        return s;
    prices->SetOrder(1);
    // Set last, after the field check, so a non-null `prices` means that priceField existed in the
    // table.
    s.prices = prices;
    return s;
}

namespace {

// Updates or appends the row of `r.labour` in the target table.
void WriteLabour(TVynTable& target, const LabourRow& r, const CopyConditions& c, int& updated,
                 int& copied) {
    // Looks the row up by labour code and decides between update and append. The U flags of the
    // conditions govern an existing row, the S flags a new one, and each branch passes its own
    // counter to Post.
    const std::string key = PadKey(TrimRight(r.labour));
    if (target.Active() && target.Engine().SeekExact(key)) {
        RowEdit e{target.Data()};
        e.Str("F_SCODE", r.facility), e.Str("F_SCODE1", r.facility);
        e.Str("F_CODE2", r.Code2());
        if (c.UDes) e.Str("F_DES", r.des);
        if (c.USize) e.Str("F_SIZE", r.size);
        const bool prices[] = {c.UP1, c.UP2, c.UP3};
        for (int n = 0; n < 3; ++n)
            if (prices[n]) e.Num("F_LA" + std::to_string(n + 1), r.price);
        // The unit changes only when all three prices are replaced; a row that keeps one of its
        // old prices keeps the unit that price was meant for.
        if (c.UP1 && c.UP2 && c.UP3) e.Str("F_QUNIT", r.unit);
        e.Post(key, 4, updated, true);
        return;
    }
    RowEdit e = RowEdit::Append(target);
    // Code, links and unit are written whatever the conditions say, because a new row has no
    // earlier values to keep. Only the texts and the three prices can be left out.
    e.Str("F_CODE", r.labour), e.Str("F_CODE2", r.Code2());
    e.Str("F_SCODE", r.facility), e.Str("F_SCODE1", r.facility);
    if (c.SDes) e.Str("F_DES", r.des);
    if (c.SSize) e.Str("F_SIZE", r.size);
    const bool prices[] = {c.SP1, c.SP2, c.SP3};
    for (int n = 0; n < 3; ++n)
        if (prices[n]) e.Num("F_LA" + std::to_string(n + 1), r.price);
    e.Str("F_QUNIT", r.unit);
    e.Post(key, 4, copied, true);
}

} // namespace

bool CopyLabourFromDb(TProjInfo& project, TVynTable& siCode, TVynTable& mappingL, bool noDb,
                      bool jlme, int& updated, int& copied, const TLabourSource& source,
                      const std::vector<std::string>& selection, const CopyConditions& cond) {
    TVynTable& target = project.Table(jlme ? TblJlme : TblLCode);
    TVynTable* prices = noDb ? nullptr : source.prices;
    TableHold hold({&target}, IfLocked::RowByRow);
    hold.WritesNoMemo(); // codes, texts and prices only
    ProgressStart(int(selection.size()), "노임DB로부터 복사/갱신");
    // A mark may come from either page, so each code is tried in the price table first and then in
    // the catalogue. Without a price table only the catalogue is tried.
    for (const std::string& code : selection) {
        ProgressStep(1, TrimRight(code) + "를 복사/갱신합니다.");
        LabourRow r;
        if (prices && SeekOrder(*prices, 1, PadKey(TrimRight(code)))) {
            r.labour = FieldText(*prices, "F_CODE");
            r.facility = MappedFacility(mappingL, r.labour);
            r.des = FieldText(*prices, "F_DES"), r.size = FieldText(*prices, "F_SIZE");
            r.unit = FieldText(*prices, "F_QUNIT");
            r.price = source.Price();
        } else if (SeekOrder(siCode, 1, PadKey(TrimRight(code)))) {
            // A catalogue code has to be turned into a labour code before it can be written.
            // Through order 2 of the mapping it becomes the linked F_LCODE, priced if the price
            // table has that code. Without a mapping 56900010001 becomes L56900010001 with price
            // 0, and Code2 then leaves F_CODE2 blank.
            r.facility = FieldText(siCode, "F_CODE");
            r.des = FieldText(siCode, "F_DES"), r.size = FieldText(siCode, "F_SIZE");
            r.unit = FieldText(siCode, "F_QUNIT");
            if (SeekOrder(mappingL, 2, PadKey(TrimRight(r.facility)))) {
                r.labour = FieldText(mappingL, "F_LCODE");
                if (prices && SeekOrder(*prices, 1, PadKey(TrimRight(r.labour))))
                    r.price = source.Price();
            } else {
                r.labour = "L" + TrimRight(r.facility);
            }
        } else {
            // A code found in neither table writes nothing and raises neither counter.
            continue;
        }
        WriteLabour(target, r, cond, updated, copied);
    }
    ProgressEnd();
    return hold.Release(); // written out before the run counts as done (a failure is told)
}

bool UpdateLabourTarget(TProjInfo& project, TVynTable& pageRow, bool labourPage,
                        TVynTable& mappingL, bool jlme, const TLabourSource& source,
                        const std::string& targetCode, const CopyConditions& c, int& updated) {
    TVynTable& target = project.Table(jlme ? TblJlme : TblLCode);
    // The values come from the row the page stands on, so the caller must not move that table
    // between the user's choice and this call.
    if (!pageRow.Active() || pageRow.Eof()) return false;
    LabourRow r;
    if (labourPage) {
        r.labour = FieldText(pageRow, "F_CODE");
        r.facility = MappedFacility(mappingL, r.labour);
        r.price = source.Price();
    } else {
        // A catalogue row gives the facility code directly; its labour code is the mapped one or,
        // failing that, "L" plus the facility code, the same rule as in CopyLabourFromDb.
        r.facility = FieldText(pageRow, "F_CODE");
        r.labour = SeekOrder(mappingL, 2, PadKey(TrimRight(r.facility)))
                       ? FieldText(mappingL, "F_LCODE")
                       : "L" + TrimRight(r.facility);
    }
    r.des = FieldText(pageRow, "F_DES"), r.size = FieldText(pageRow, "F_SIZE");
    r.unit = FieldText(pageRow, "F_QUNIT");
    // The target is found by its own code, which need not equal the code of the page row. F_CODE
    // is not written, so the row keeps its identity and only its links, texts, prices and unit
    // change.
    const std::string key = PadKey(TrimRight(targetCode));
    if (!target.Active() || !target.Engine().SeekExact(key)) return false;
    RowEdit e{target.Data()};
    e.Str("F_CODE2", r.Code2());
    e.Str("F_SCODE", r.facility), e.Str("F_SCODE1", r.facility);
    if (c.UDes) e.Str("F_DES", r.des);
    if (c.USize) e.Str("F_SIZE", r.size);
    const bool prices[] = {c.UP1, c.UP2, c.UP3};
    for (int n = 0; n < 3; ++n)
        if (prices[n]) e.Num("F_LA" + std::to_string(n + 1), r.price);
    // One chosen price is enough to take the unit here, whereas WriteLabour asks for all three on
    // an existing row.
    if (c.UP1 || c.UP2 || c.UP3) e.Str("F_QUNIT", r.unit);
    return e.Post(key, 4, updated);
}

// ---- the window's state ----

bool TLaDbSession::InitLabourDb(TProjInfo& proj, const std::vector<std::string>& selected,
                                bool jlmeMode) {
    project = &proj;
    jlme = jlmeMode;
    // Having no database is only a warning: the window still opens and works from the catalogue
    // alone.
    noDb = IsBlank(proj.LaDb1);
    if (noDb) ShowMessage(MsgKind::Warning, "프로젝트정보에 설정된 DB가 없습니다.", "경고");
    // The question appears only when codes were selected; an empty selection goes straight to copy
    // mode.
    updateMode = !selected.empty() &&
                 Ask(MsgKind::Question, "선택되어진 코드가 있습니다.\n갱신작업을 하시겠습니까?",
                     MsgButtons::YesNo, MsgButton::None, "확인") == MsgButton::Yes;
    targets.clear();
    TVynTable& t = proj.Table(jlme ? TblJlme : TblLCode);
    if (updateMode)
        for (const std::string& code : selected)
            if (t.Active() && t.Engine().SeekExact(PadKey(TrimRight(code))))
                targets.push_back({FieldText(t, "F_CODE"), FieldText(t, "F_DES"),
                                   FieldText(t, "F_SIZE"), FieldText(t, "F_CODE2"), ""});
    // None of the codes is in the project: nothing to step through.
    if (targets.empty()) updateMode = false;
    // Counted from 1, so readers of `targets` subtract one.
    targetIndex = 1;
    changed = false;
    return true;
}

bool TLaDbSession::Prepare(const std::string& syscom) {
    marks.Clear();
    if (!noDb) {
        // Update skips its condition dialog while Continue is set, so a value left by an earlier
        // window must not carry over into this one.
        DbCdt.Continue = false;
        dbLine = Trim(project->LaDb1);
        if (!IsBlank(project->LaDb2)) dbLine += "," + Trim(project->LaDb2);
        source = ResolveLabourSource(*project, tables);
    }
    if (!OpenCatalogueTable(siCode, syscom, "SICODE.DBF", SyscomTable::SiCode) ||
        !OpenCatalogueTable(mappingL, syscom, "MAPPINGL.DBF", SyscomTable::MappingL))
        return false;
    // Limits the catalogue to the range of labour codes. FindFacility relies on it, since its walk
    // starts at the top and stops at the first row of another kind.
    ScopeOrLift(siCode, "56900010000 ", "56900019999 ");
    mappingL.SetOrder(1);
    return true;
}

TLaDbShown TLaDbSession::SetUpdate(int n, std::string_view direction) {
    // StepTarget settles which target is meant and sets the two button states; 0 means there is
    // nothing to show and the last page stays.
    n = StepTarget(n, direction, int(targets.size()), targetIndex, prevEnabled, nextEnabled);
    if (n == 0) return shown_;
    const TLaDbTarget& t = targets[size_t(n - 1)];
    targetLine = Trim(t.code) + " " + Trim(t.des) + " " + Trim(t.size);
    targetStatus = Trim(t.status);
    TVynTable* prices = noDb ? nullptr : source.prices;
    const std::string code = TrimRight(t.code);
    // The seeks do more than choose a page: they leave the price table or catalogue on the row
    // that Update will read. The order is the price table by the target's code, the catalogue by
    // that code without its first character (L56900010001 looks for 56900010001), then the price
    // table by F_CODE2. The last two outcomes put the catalogue at its top, because the seek
    // before may have failed.
    if (!prices) {
        shown_ = TLaDbShown::Facility;
    } else if (SeekOrder(*prices, 1, PadKey(code))) {
        shown_ = TLaDbShown::Labour;
    } else if (code.size() > 1 && SeekOrder(siCode, 1, PadKey(code.substr(1)))) {
        shown_ = TLaDbShown::Facility;
    } else if (!IsBlank(t.code2) && SeekOrder(*prices, 1, PadKey(TrimRight(t.code2)))) {
        siCode.GoTop();
        shown_ = TLaDbShown::Labour;
    } else {
        siCode.GoTop();
        shown_ = TLaDbShown::Facility;
    }
    targetIndex = n;
    return shown_;
}

bool TLaDbSession::AskConditions(bool update, CopyConditions& cond) {
    // Once Continue is set, further updates reuse the stored options without asking. A copy run
    // asks each time.
    if (update && DbCdt.Continue) {
        cond = DbCdt.Options;
        return true;
    }
    InitCopyCondition("LADB", update, update);
    // Cleared before the dialog so that a Done left from an earlier run cannot pass for a
    // confirmation; the dialog's result and Done must both be true.
    DbCdt.Done = false;
    // The setter hands back the handler it replaces, so the current one is read by swapping in an
    // empty one and putting it back at once.
    CopyConditionDialog dialog = SetCopyConditionDialog({});
    SetCopyConditionDialog(dialog);
    if (!dialog) {
        ShowMessage(MsgKind::Information, "복사 조건: 준비 중인 기능입니다.");
        return false;
    }
    if (!dialog() || !DbCdt.Done) return false;
    cond = DbCdt.Options;
    return true;
}

bool TLaDbSession::Copy() {
    if (marks.Empty()) {
        ShowMessage(MsgKind::Warning, "복사할 데이타를 선택하십시오.", "경고");
        return false;
    }
    CopyConditions cond;
    if (!AskConditions(false, cond)) return false;
    ResetCalcErrors();
    copied = updated = 0;
    CopyLabourFromDb(*project, siCode, mappingL, noDb, jlme, updated, copied, source, marks.Codes(),
                     cond);
    FinishRunErrors(ErrorKind::Copy);
    if (std::string said = ShowCopyUpdateCount(copied, updated, true); !said.empty())
        ShowMessage(MsgKind::Information, said);
    changed = true;
    return true;
}

bool TLaDbSession::Update(bool labourPage) {
    if (targets.empty()) return false;
    CopyConditions cond;
    if (!AskConditions(true, cond)) return false;
    ResetCalcErrors();
    TLaDbTarget& t = targets[size_t(targetIndex - 1)];
    // Without a price table the labour page falls back to the catalogue. The flag passed below
    // tests the same condition, so table and flag agree.
    TVynTable& page = labourPage && source.prices ? *source.prices : siCode;
    int done = 0;
    if (!UpdateLabourTarget(*project, page, labourPage && source.prices, mappingL, jlme, source,
                            t.code, cond, done)) {
        // The errors are shown here too, and the session stays on the same target so the user can
        // try again.
        FinishRunErrors(ErrorKind::Update);
        return false;
    }
    FinishRunErrors(ErrorKind::Update);
    ++updated;
    t.status = "갱신";
    // Taken before SetUpdate moves targetIndex; the result tells the window to close after the
    // last target.
    const bool last = targetIndex == int(targets.size());
    if (last) changed = true;
    SetUpdate(0, "NEXT");
    return last;
}

std::string TLaDbSession::MappedCode(bool labourPage) {
    if (labourPage) {
        const std::string code =
            source.prices ? FieldText(*source.prices, "F_CODE") : std::string();
        // Reads the page's current row and leaves the mapping table in the order used, 1 here and
        // 2 for the catalogue page.
        if (!IsBlank(code) && SeekOrder(mappingL, 1, PadKey(TrimRight(code))))
            return " 시설자재코드 : " + FieldText(mappingL, "F_SCODE");
        return " 시설자재코드 :             ";
    }
    const std::string code = FieldText(siCode, "F_CODE");
    if (!IsBlank(code) && SeekOrder(mappingL, 2, PadKey(TrimRight(code))))
        return "노임DB코드 : " + FieldText(mappingL, "F_LCODE");
    return "노임DB코드 :             ";
}

std::vector<TLaDbSession::Found> TLaDbSession::FindFacility(const std::string& word) {
    std::vector<Found> rows;
    if (!siCode.Active()) return rows;
    // The position is restored only when nothing is found; after hits the catalogue stays where
    // the walk ended.
    const uint32_t here = siCode.RecNo();
    siCode.SetOrder(1);
    for (siCode.GoTop(); !siCode.Eof() && Trim(FieldText(siCode, "F_DES")) == "노무비";
         siCode.Skip(1))
        if (FieldText(siCode, "F_SIZE").find(word) != std::string::npos)
            rows.push_back({FieldText(siCode, "F_CODE"), FieldText(siCode, "F_DES"),
                            FieldText(siCode, "F_SIZE"), FieldText(siCode, "F_QUNIT")});
    if (rows.empty()) {
        ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.", "");
        siCode.Go(here);
    }
    return rows;
}

std::vector<std::string> TLaDbSession::FindLabourRows(const std::string& word) {
    std::vector<std::string> codes;
    TVynTable* t = source.prices;
    if (!t || !t->Active()) return codes;
    const uint32_t here = t->RecNo();
    // 0 stands for no hit, which sends the table back to `here` at the end.
    uint32_t first = 0;
    if (xbase::Done(t->Engine().SetFilter(ContainsFilter(word, {"F_DES", "F_SIZE"})))) {
        for (t->GoTop(); !t->Eof(); t->Skip(1)) {
            if (!first) first = t->RecNo();
            codes.push_back(FieldText(*t, "F_CODE"));
        }
    }
    // The filter has to go before the final Go, since the row in `here` may be one that it hides.
    t->Engine().ClearFilter();
    if (codes.empty()) ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.", "");
    t->Go(first ? first : here);
    return codes;
}

} // namespace vyn
