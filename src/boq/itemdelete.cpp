/*
 * Deletes rows from a project's bill tables, either the keys of a panel selection or one item with
 * its lines. Both selection deletes share one routine: it asks, finds a row that will stay as the
 * restart point, then deletes key by key. The step that removes an item, lines first and list row
 * last, also serves the single-item delete. One TEngineRun carries the writes of an operation, so
 * the first failed write ends the loop and is handed to the ProjectRun, whose Finish decides
 * whether the delete counts.
 */
#include "boq/itemdelete.h"

#include <algorithm>

#include "boq/engineports.h"
#include "core/codescheme.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// Missing means nothing was written because the list has no such item. A selection passes over it
// and goes on, while DeleteItemAndLines answers false.
enum class ItemDeleteResult { Missing, Deleted, Failed };

// The keys must already be in ascending order; FindSurvivingRow sorts them before its first
// lookup.
bool InKeys(const std::vector<std::string>& sorted, const std::string& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

void SortKeys(KeyList& keys) {
    std::sort(keys.items.begin(), keys.items.end());
    keys.sorted = true;
}

// Deletes the item's lines and then its list row within the run.
ItemDeleteResult DeleteItemInRun(TProjInfo& project, int codeClass, const std::string& codeIn,
                                 int& deleted, TEngineRun& run) {
    int di = 0, li = 0;
    TablesOfClass(codeClass, di, li);
    TVynTable& detail = project.Table(di);
    TVynTable& list = project.Table(li);
    const std::string code = PadCode(codeIn);
    if (!list.Active() || !SeekExact(list, code)) return ItemDeleteResult::Missing;
    // The record number is kept so that the list row can be reached again after the lines are
    // gone.
    const uint32_t listRec = list.RecNo();
    const std::string stored = list.Data().GetString("F_CODE");
    if (detail.Active()) {
        for (;;) {
            SeekSoft(detail, stored);
            if (detail.Eof() || detail.Data().GetString("F_CODE") != stored) break;
            // The key is read before the delete because a failure message needs it and the record
            // may no longer be readable afterwards.
            const std::string key = DetailKey(stored, int(detail.Data().GetInteger("F_SEQ")));
            if (!run.Write(key, detail, [&] { return StoreDelete(detail); })) return ItemDeleteResult::Failed;
            ++deleted;
        }
    }
    list.Go(listRec);
    if (!run.Write(stored, list, [&] { return StoreDelete(list); })) return ItemDeleteResult::Failed;
    ++deleted;
    return ItemDeleteResult::Deleted;
}

// Adds to `deleted` without resetting it, so the count covers rows removed before a failure too.
// An item adds one for each line and one for its list row.
bool DeleteSelection(TProjInfo& project, int codeClass, KeyList& keys, bool showProgress,
                     int& deleted, const std::vector<AList>& rows, bool items) {
    int di = 0, li = 0;
    TablesOfClass(codeClass, di, li);
    const char* question =
        items ? "내역(하위)도 삭제됩니다. 삭제하시겠습니까?" : " 삭제하시겠습니까?";
    if (Ask(MsgKind::Plain, question, MsgButtons::YesNo, MsgButton::None, "확인") != MsgButton::Yes)
        return false;
    ControlsDisabled off;
    // This comes after the question, so declining leaves the restart point and the key order
    // untouched. It comes before the deletes because it reads the panel's row buffer as it stands
    // now.
    const auto restart = FindSurvivingRow(project, keys, items ? "FILE2" : "FILE1", rows);
    EngineSetRestart(restart.first, restart.second);
    ProgressScope progress;
    if (!keys.items.empty() && showProgress)
        progress.Start(int(keys.items.size()), "데이타를 삭제하고 있습니다.");
    // Items go with their lines, all or nothing (no line is left without
    // its item); lines alone in an ordinary held run.
    ProjectRun hold(project, items);
    if (!hold.Ok()) return false; // said
    hold.WritesNoMemo(); // it only deletes rows
    TEngineRun run;
    TVynTable& detail = project.Table(di);
    for (const std::string& key : keys.items) {
        progress.Step("[" + key + "]를 삭제하고 있습니다.");
        if (items) {
            // Only Failed stops the loop; an item already gone does not hold up the remaining
            // keys.
            if (DeleteItemInRun(project, codeClass, key, deleted, run) == ItemDeleteResult::Failed)
                break;
        } else if (detail.Active() && SeekExact(detail, key) && !detail.Eof()) {
            if (!run.Write(key, detail, [&] { return StoreDelete(detail); })) break;
            ++deleted;
        }
    }
    // The progress window is closed before any failure is reported or the run is finished.
    progress.End();
    if (run.Failed()) return hold.Fail(run);
    // Written out before the rows count as deleted (a failure is told there).
    return hold.Finish();
}

} // namespace

bool DeleteDetailLines(TProjInfo& project, int codeClass, KeyList& keys, bool showProgress,
                       int& deleted, const std::vector<AList>& rows) {
    return DeleteSelection(project, codeClass, keys, showProgress, deleted, rows, false);
}

bool DeleteListItems(TProjInfo& project, int codeClass, KeyList& keys, bool showProgress,
                     int& deleted, const std::vector<AList>& rows) {
    return DeleteSelection(project, codeClass, keys, showProgress, deleted, rows, true);
}

bool DeleteItemAndLines(TProjInfo& project, int codeClass, const std::string& code, int& deleted) {
    // The item goes with its lines, all or nothing.
    ProjectRun hold(project, true);
    if (!hold.Ok()) return false; // said
    hold.WritesNoMemo(); // it only deletes rows
    TEngineRun run;
    ItemDeleteResult r = DeleteItemInRun(project, codeClass, code, deleted, run);
    if (r == ItemDeleteResult::Failed) return hold.Fail(run);
    // Written out before the item counts as deleted (a failure is told there).
    return hold.Finish() && r == ItemDeleteResult::Deleted;
}

std::pair<std::string, uint32_t> FindSurvivingRow(TProjInfo&, KeyList& keys,
                                                  const std::string& kind,
                                                  const std::vector<AList>& rows) {
    SortKeys(keys);
    const bool lines = kind == "FILE1";
    // Rows 1 .. the last data row (the buffer holds the title row and a spare).
    const size_t last = rows.size() >= 2 ? rows.size() - 2 : 0;
    for (size_t r = 1; r <= last && r < rows.size(); ++r) {
        const AList& row = rows[r];
        if (row.Source == "FILE1") {
            // When items are deleted their lines go too, so a line is then looked up by its item's
            // code. When only lines are deleted it is looked up by code and Seq.
            const std::string key =
                lines ? DetailKey(row.Code, std::atoi(row.Seq.c_str())) : PadCode(row.Code);
            if (!InKeys(keys.items, key)) return {row.Source, row.RecNo};
        } else if (row.Source == "FILE2") {
            // In a delete of lines the keys carry a Seq, so the bare code of an item row matches
            // none of them and the item row counts as staying.
            if (!InKeys(keys.items, PadCode(row.Code))) return {row.Source, row.RecNo};
        }
    }
    return {"", 0};
}

} // namespace vyn
