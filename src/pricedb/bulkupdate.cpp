/*
 * Refreshes selected resource rows from a price database or another open project, and starts the
 * applied-price recalculation. PrepareBulkUpdate fills a TIlUpdateState, the caller may then
 * change its choices, and RunBulkUpdate carries them out, so the two run in that order on one
 * state. Both copy paths seek each key in the source and then in the target, edit the target row
 * through a RowEdit and post it. A key the source lacks becomes an entry in the shared error list
 * and the walk goes on. A run counts as done only after its table hold is released with no row
 * write refused.
 */
#include "pricedb/bulkupdate.h"

#include <algorithm>
#include <optional>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "pricedb/dbsettings.h"
#include "pricedb/labourdb.h"
#include "pricedb/rowedit.h"

namespace vyn {

namespace {

// A field the table lacks reads as empty text, so one copy routine can serve tables of different
// layouts.
std::string Text(TVynTable& t, std::string_view name) {
    const xbase::Table& d = t.Data();
    return d.FieldIndex(name) < 0 ? std::string() : d.GetString(name);
}

// A missing field gives 0, which the caller cannot tell from a stored price of 0.
double Num(TVynTable& t, std::string_view name) {
    const xbase::Table& d = t.Data();
    return d.FieldIndex(name) < 0 ? 0.0 : d.GetDouble(name);
}

// The classes under which error entries and posted rows are filed; the final return is reached
// only by a value outside the enumeration.
int ErrorClassOf(TBulkKind kind) {
    switch (kind) {
    case TBulkKind::Labour:
        return 4;
    case TBulkKind::Material:
        return 3;
    case TBulkKind::Expense:
        return 5;
    }
    return 3;
}

bool WrongDb() {
    ShowMessage(MsgKind::Error, "Db설정이 잘못 되었습니다.");
    return false;
}

} // namespace

TLabourDbTables::TLabourDbTables()
    : userInfo(&LdbUInfoTable), userPrices(&LdbUserTable), periods(&LdbcInfoTable),
      periodPrices(&LdbCostTable) {}

// The field name is handed back even when no table was found, so callers must test the pointer
// before using it.
TVynTable* FindLabourPrices(const TProjInfo& project, const TLabourDbTables& tables,
                            std::string& priceField) {
    TLabourSource source = ResolveLabourSource(project, tables);
    priceField = source.priceField;
    if (!source.prices) WrongDb();
    return source.prices;
}

bool UpdateLabourFromDb(const TProjInfo& project, TVynTable& target,
                        const std::vector<std::string>& keys, const TMpsTargets& targets,
                        int& updated, const TLabourDbTables& tables) {
    std::string field;
    TVynTable* prices = FindLabourPrices(project, tables, field);
    if (!prices) return false;
    for (const std::string& key : keys) {
        ProgressStep(1, TrimRight(key) + "를 갱신합니다.");
        // The price database is sought first: a key absent from both tables is therefore reported,
        // while one absent only from the target is passed over silently. The seek also leaves the
        // database on the row that Text and Num read below.
        if (!prices->Engine().SeekExact(key)) {
            // Class 4 is what ErrorClassOf gives for labour; the post below uses it too.
            AddCalcError(TrimRight(key) + "는 노임DB에 존재하지 않습니다.", 4, key);
            continue;
        }
        if (!target.Active() || !target.Engine().SeekExact(key)) continue;
        RowEdit row{target.Data()};
        if (targets.name) row.Str("F_DES", Text(*prices, "F_DES"));
        if (targets.size) row.Str("F_SIZE", Text(*prices, "F_SIZE"));
        // The database has one price per key, so each ticked column gets the same value: with the
        // first and third ticked, F_LA1 and F_LA3 become equal and F_LA2 is left alone.
        for (int n = 1; n <= 3; ++n)
            if (targets.price[size_t(n - 1)])
                row.Num("F_LA" + std::to_string(n), Num(*prices, field));
        row.Post(key, 4, updated);
    }
    return true;
}

void CopyFromProject(TVynTable& target, TVynTable& source, const std::string& sourceCode,
                     TBulkKind kind, int column, const std::vector<std::string>& keys,
                     const TMpsTargets& targets, TVynTable& unitGroups, TVynTable& unitConv,
                     int& updated) {
    const std::string c = std::to_string(column);
    const int errorClass = ErrorClassOf(kind);
    const bool anyPrice = targets.price[0] || targets.price[1] || targets.price[2];
    for (const std::string& key : keys) {
        ProgressStep(1, TrimRight(key) + "를 갱신합니다.");
        if (!source.Active() || !source.Engine().SeekExact(key)) {
            AddCalcError(TrimRight(key) + "는 [" + Trim(sourceCode) + "]에 존재하지 않습니다.",
                         errorClass, key);
            continue;
        }
        if (!target.Active() || !target.Engine().SeekExact(key)) continue;
        // Both tables now stand on the row of this key, and the reads and edits below depend on
        // those positions.
        RowEdit row{target.Data()};
        double factor = 1;
        // Links only fill blanks; a code the target already has is never replaced. Labour rows
        // take neither links nor units.
        if (kind != TBulkKind::Labour) {
            for (const char* link : {"F_CODE1", "F_CODE2"})
                if (IsBlank(Text(target, link)) && !IsBlank(Text(source, link)))
                    row.Str(link, Text(source, link));
        }
        if (targets.name) row.Str("F_DES", Text(source, "F_DES"));
        if (targets.size) row.Str("F_SIZE", Text(source, "F_SIZE"));
        // The unit matters only to prices, so an update of names or sizes alone leaves F_QUNIT
        // untouched.
        if (kind != TBulkKind::Labour && anyPrice) {
            // Kept apart from u, because the conversion lookup below may rewrite u and the
            // original unit is needed again for the question.
            const std::string own = Text(target, "F_QUNIT");
            std::string u = GetUnitGroupUnit(unitGroups, own);
            const std::string s = GetUnitGroupUnit(unitGroups, Text(source, "F_QUNIT"));
            if (Trim(u) != Trim(s) && !IsBlank(u) && !IsBlank(s)) {
                // When the lookup turns u into the source's unit, the row takes that unit and the
                // prices go over with factor 1.
                GetUnitConvFactor(unitConv, u, s, "");
                if (Trim(u) != Trim(s)) {
                    // Still different: the row goes back to its own unit, and the prices must be
                    // converted to it.
                    u = GetUnitGroupUnit(unitGroups, own);
                    // Prices of another unit are converted, never copied as they are.
                    std::string what =
                        Trim(Text(source, "F_DES")) + " " + Trim(Text(source, "F_SIZE"));
                    auto ab = AskUnitQuestion(Trim(u), Trim(s), what);
                    // A zero first amount is treated like a cancel, as it would be the divisor
                    // below. Discarding also drops the links, name and size already set on this
                    // row, so it is not left half updated.
                    if (!ab || ab->first == 0) {
                        row.row.Discard();
                        AddCalcError(TrimRight(key) + "는 단위가 달라 갱신하지 않았습니다.",
                                     errorClass, key);
                        continue;
                    }
                    // With an answer of 10 and 5 the factor is 0.5, and a source price of 1000 is
                    // written as 500.
                    factor = ab->second / ab->first;
                }
            } else if (IsBlank(u)) {
                // A target without a unit adopts the source's, so its prices need no conversion.
                // If only the source's unit is blank, u stays as it is and the factor is 1 as
                // well.
                u = s;
            }
            row.Str("F_QUNIT", u);
        }
        // Here n is the target column and c the single source column: with column 2 and ticks on 1
        // and 3, F_MA2 goes into both F_MA1 and F_MA3. Expense rows carry F_LA and F_EQ along with
        // F_MA, all scaled by the same factor.
        for (int n = 1; n <= 3; ++n) {
            if (!targets.price[size_t(n - 1)]) continue;
            const std::string to = std::to_string(n);
            if (kind == TBulkKind::Labour) {
                row.Num("F_LA" + to, Num(source, "F_LA" + c));
                continue;
            }
            row.Num("F_MA" + to, Num(source, "F_MA" + c) * factor);
            if (kind == TBulkKind::Expense) {
                row.Num("F_LA" + to, Num(source, "F_LA" + c) * factor);
                row.Num("F_EQ" + to, Num(source, "F_EQ" + c) * factor);
            }
        }
        row.Post(key, errorClass, updated);
    }
}

// For TblJlme the table does not settle the kind, so jlmeKind decides; any text other than "LA" or
// "MA" counts as expense.
TBulkKind TIlUpdateState::Kind() const {
    if (tableIndex == TblJlme)
        return jlmeKind == "LA"   ? TBulkKind::Labour
               : jlmeKind == "MA" ? TBulkKind::Material
                                  : TBulkKind::Expense;
    return tableIndex == TblLCode   ? TBulkKind::Labour
           : tableIndex == TblMCode ? TBulkKind::Material
                                    : TBulkKind::Expense;
}

bool PrepareBulkUpdate(TIlUpdateState& state, TProjInfo& project, std::vector<std::string> keys,
                       int tableIndex, const std::string& jlmeKind) {
    // Starts from the defaults so that nothing of an earlier run survives. The state keeps only a
    // pointer to the project, which must outlive it.
    state = TIlUpdateState{};
    state.project = &project;
    state.keys = std::move(keys);
    state.tableIndex = tableIndex;
    state.jlmeKind = jlmeKind;
    state.targets.price = {true, false, false};
    const TBulkKind kind = state.Kind();
    if (kind == TBulkKind::Expense) {
        state.dbVisible = false;
        state.source = TBulkSource::None;
    } else {
        state.dbSet =
            kind == TBulkKind::Labour ? !IsBlank(project.LaDb1) : !IsNoMaterialDb(project.MaDb1);
        state.source = state.dbSet ? TBulkSource::Db : TBulkSource::Project;
        state.dbEnabled = state.dbSet;
    }
    // Counts the given project too, so more than one means there is another to copy from. The walk
    // ends at the first empty slot. With A, B and C open and B given, count is 3, the list holds A
    // and C, and A is preselected.
    int count = 0;
    for (int slot = 1; slot <= ProjSlotCount; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        if (!p || IsBlank(p->Code)) break;
        ++count;
        if (p != &project) state.projects.push_back(Trim(p->Code));
    }
    if (!state.projects.empty()) state.chosenProject = state.projects.front();
    if (count > 1) {
        if (!state.dbSet) state.source = TBulkSource::Project;
        state.projectEnabled = true;
        // The list is usable at once only when the project source is the one preselected, that is,
        // when no database is set.
        state.projectListEnabled = !state.dbSet;
    } else {
        if (state.source == TBulkSource::Project) state.source = TBulkSource::None;
        state.projectEnabled = state.projectListEnabled = false;
    }
    // Has to follow the count branches, because it overrides the source and the switches they have
    // just set.
    if (!state.dbVisible) { // as the dialog shows: the project source only
        state.source = TBulkSource::Project;
        state.projectEnabled = state.projectListEnabled = true;
    }
    if (!state.dbSet && state.projects.empty()) {
        ShowMessage(MsgKind::Warning, "갱신해올 대상이 없습니다.", "경고");
        return false;
    }
    return true;
}

bool RunBulkUpdate(TIlUpdateState& state, TMpsPriceDb& materialDb,
                   const TLabourDbTables& labourDb) {
    // Cleared first, so that the list written at the end holds this run's entries only.
    ResetCalcErrors();
    state.updated = state.failed = 0;
    TProjInfo& project = *state.project;
    TVynTable& target = project.Table(state.tableIndex);
    const TBulkKind kind = state.Kind();
    TableHold hold({&target}, IfLocked::RowByRow);
    hold.WritesNoMemo(); // codes, texts and prices only
    // RefusedRowWrites is a running total, so only its change counts: a rise from 5 to 6 during
    // the run means one row was not written and the run is not done.
    const uint64_t refusedBefore = RefusedRowWrites;
    // The two are independent: a wrong database leaves completed false yet still closes the
    // dialog, while a chosen project that is not found keeps it open.
    bool closes = true, completed = false;
    if (state.source == TBulkSource::Db) {
        ProgressStart(int(state.keys.size()), "DB로부터 일괄갱신");
        completed = kind == TBulkKind::Labour
                        ? UpdateLabourFromDb(project, target, state.keys, state.targets,
                                             state.updated, labourDb)
                        : materialDb.UpdateMaterialsFromMpsDb(project, state.keys, state.targets,
                                                              state.updated, state.failed,
                                                              state.tableIndex == TblJlme);
    } else if (state.source == TBulkSource::Project) {
        TProjInfo* source = nullptr;
        // The choice is held as a code, not a pointer, so it is looked up again among the projects
        // open now. Empty slots are skipped here and do not end the search.
        for (int slot = 1; slot <= ProjSlotCount && !source; ++slot) {
            TProjInfo* p = ProjSlot(slot);
            if (p && !IsBlank(p->Code) && Trim(p->Code) == Trim(state.chosenProject)) source = p;
        }
        if (!source) {
            ShowMessage(MsgKind::Warning, "갱신해올 프로젝트를 선택하십시오.", "경고");
            closes = false;
        } else {
            ProgressStart(int(state.keys.size()), "프로젝트로부터 일괄갱신");
            CopyFromProject(target, source->Table(state.tableIndex), source->Code, kind,
                            state.column, state.keys, state.targets, UnitGroupTable, UnitConvTable,
                            state.updated);
            completed = true;
        }
    }
    // In the condition below the release stands first, so it runs even when the copy did not
    // complete.
    ProgressEnd();
    // Written out before it is said done; a failure is told by the release.
    completed = hold.Release() && completed && RefusedRowWrites == refusedBefore;
    // If a write was refused, no total is shown and done stays false, although other rows may have
    // been updated.
    if (completed)
        ShowMessage(MsgKind::Information,
                    "총 " + std::to_string(state.updated) + "개 갱신되었습니다.", "확인");
    state.done = completed;
    FinishBulkUpdateErrors();
    return closes;
}

// AcostMa 2 gives {false, true, false}; 0, 1 or anything above 3 ticks the first column.
std::array<bool, 3> AppliedPriceDefaultColumns(const TProjInfo& project) {
    const int c = project.AcostMa == 2 || project.AcostMa == 3 ? project.AcostMa : 1;
    std::array<bool, 3> columns{};
    columns[size_t(c - 1)] = true;
    return columns;
}

// Only the first slot name is looked at; a blank one counts as no slots set.
bool CheckAppliedPriceSlots(const TProjInfo& project) {
    if (!IsBlank(MpsRunSettingsOf(project).names[0])) return true;
    ShowMessage(MsgKind::Warning, "설정된 DB가 없습니다.", "경고");
    return false;
}

bool RunAppliedPriceUpdate(TProjInfo& project, const std::vector<std::string>& keys,
                           const std::array<bool, 3>& columns, int decimals,
                           TMpsPriceDb& materialDb) {
    if (!columns[0] && !columns[1] && !columns[2]) {
        ShowMessage(MsgKind::Warning, "최소한 하나의 단가는 선택해야 합니다.", "경고");
        return false;
    }
    // Both refusals come before the hold is taken, so a refused run locks and writes nothing.
    if (!CheckAppliedPriceSlots(project)) return false;
    // Needed as output arguments only; the counts are not reported, and the result rests on the
    // hold alone.
    int updated = 0, failed = 0;
    TableHold hold(project);
    if (!hold.Ok()) return false;
    hold.WritesNoMemo(); // prices only
    materialDb.RecalcAppliedPrice(project, keys, columns, decimals, updated, failed);
    return hold.Release(); // written out before the run counts as done (a failure is told)
}

void FinishBulkUpdateErrors() {
    FinishRunErrors(ErrorKind::Update);
}

} // namespace vyn
