#pragma once
// Bulk price updates of selected resource rows: names, sizes and unit prices
// from the project's labour price database or from another open project.
// Headless: the dialog passes its choices; faults go to the error list and
// FinishBulkUpdateErrors writes and shows them.

#include <array>
#include <string>
#include <vector>

#include "core/vyntable.h"
#include "pricedb/mpsprice.h"

namespace vyn {

class TProjInfo;

enum class TBulkKind { Labour, Material, Expense };

// The labour books and periods a run reads (default: the start-up's).
struct TLabourDbTables {
    TVynTable* userInfo;     // LdbUInfo: F_DBNAME, F_DBFLD
    TVynTable* userPrices;   // LdbUser
    TVynTable* periods;      // LdbcInfo: F_DBNAME, F_DBDES, F_DBFLD
    TVynTable* periodPrices; // LdbCost
    TLabourDbTables();
};

// The price table and its price field ("F_CS" + column) of the project's
// labour database (LaDb1, and for a period book the period LaDb2); nullptr
// after "Db설정이 잘못 되었습니다." when the name, the period or the field is
// not found.
TVynTable* FindLabourPrices(const TProjInfo& project, const TLabourDbTables& tables,
                            std::string& priceField);

// Name, size and the chosen F_LAn of each key's row of `target` from the
// labour price database. Keys missing there become error entries (class 4);
// keys missing in the target are skipped. False when the database is wrong.
bool UpdateLabourFromDb(const TProjInfo& project, TVynTable& target,
                        const std::vector<std::string>& keys, const TMpsTargets& targets,
                        int& updated, const TLabourDbTables& tables = {});

// The same from the same kind of table of another project; `column` 1..3 is
// the source's price column. Material and expense rows take the code links
// when blank here and, when any price is chosen, the unit: the target's unit
// group, passed through the conversion table; when it still differs from the
// source's, the unit question converts the prices (cancel: the row is left
// and an error entry added).
void CopyFromProject(TVynTable& target, TVynTable& source, const std::string& sourceCode,
                     TBulkKind kind, int column, const std::vector<std::string>& keys,
                     const TMpsTargets& targets, TVynTable& unitGroups, TVynTable& unitConv,
                     int& updated);

// ---- the bulk-update dialog's state and run ----

enum class TBulkSource { None, Db, Project };

struct TIlUpdateState {
    TProjInfo* project = nullptr;
    std::vector<std::string> keys; // sorted, codes padded to 12
    int tableIndex = 0;            // TblLCode, TblMCode, TblGCode or TblJlme
    std::string jlmeKind;          // "LA", "MA" or "EQ" for JLME
    bool dbSet = true;             // the project's price database is set
    bool done = false;             // a run completed: the caller reloads
    int updated = 0, failed = 0;

    // The controls: what is offered, what is chosen.
    bool dbVisible = true, dbEnabled = true, projectEnabled = true, projectListEnabled = false;
    TBulkSource source = TBulkSource::Db;
    std::vector<std::string> projects; // codes of the other open projects
    std::string chosenProject;         // the list's text
    int column = 1;                    // 단가 #1..#3 of the source project
    TMpsTargets targets;               // 단가 #1 ticked at creation

    TBulkKind Kind() const;
};

// Fills the source choice and the project list; false after "갱신해올 대상이
// 없습니다." when there is neither a set database nor another open project.
bool PrepareBulkUpdate(TIlUpdateState& state, TProjInfo& project, std::vector<std::string> keys,
                       int tableIndex, const std::string& jlmeKind = {});

// 확인: runs the chosen source over the keys. True when the dialog closes
// (a completed run with "총 n개 갱신되었습니다.", a wrong database, or no
// source chosen); false when it stays open (no project chosen, the labour
// period ended the walk). The error list goes to "UpdateErr.Txt" either way.
bool RunBulkUpdate(TIlUpdateState& state, TMpsPriceDb& materialDb,
                   const TLabourDbTables& labourDb = {});

// ---- the applied-price update ----

// The column ticked at showing: the project's applied material column
// (2 or 3, else 1).
std::array<bool, 3> AppliedPriceDefaultColumns(const TProjInfo& project);
// False after "설정된 DB가 없습니다." when the project compares no price
// slots: a recomputation would then replace typed prices with 0.
bool CheckAppliedPriceSlots(const TProjInfo& project);
// Recomputes the applied price of the keys into the ticked columns, cut to
// `decimals`; false after "최소한 하나의 단가는 선택해야 합니다." when none is
// ticked, or after CheckAppliedPriceSlots refuses (nothing written).
bool RunAppliedPriceUpdate(TProjInfo& project, const std::vector<std::string>& keys,
                           const std::array<bool, 3>& columns, int decimals,
                           TMpsPriceDb& materialDb);

// When the error list holds entries: writes "UpdateErr.Txt", shows it as
// "일괄갱신" and clears the list.
void FinishBulkUpdateErrors();

} // namespace vyn
