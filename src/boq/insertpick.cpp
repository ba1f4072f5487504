/*
 * Turns pick keys into rows of the calling project, either as new detail lines or as copied items
 * and codes. Both entry points decode a key with ParsePick, find the source project by its slot
 * and write through one TEngineRun under a ProjectRun, which ends in Fail or Finish.
 * InsertRowsAfter first renumbers the lines below the target line and rewrites the caller's keys
 * that name them, since a pick may come from the very item being changed. BuildLine then fills
 * each new line by the class of the pick.
 */
#include "boq/insertpick.h"

#include "boq/engineports.h"
#include "boq/itemcopy.h"
#include "boq/relatedcopy.h"
#include "boq/rowrecords.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {
namespace {

constexpr const char* kCopying = "데이타를 복사하고 있습니다.";

// A decoded pick key. The default class -1 matches no case in BuildLine, so a key too short to
// decode yields no line.
struct Pick {
    int slot = 0, cls = -1;
    std::string code; // padded to 12
    int seq = 0;
    bool line = false;
};

// Splits a key by position: "20", a code padded to 12 and "   30" give slot 2, class 0, that code
// and Seq 30. Without the Seq part the key names the code itself.
Pick ParsePick(const std::string& key) {
    Pick p;
    if (key.size() < 3) return p;
    p.slot = key[0] - '0';
    p.cls = key[1] - '0';
    p.code = PadCode(key.substr(2, 12));
    // Slot, class and code fill 14 characters, so anything left beyond them after trimming is a
    // Seq.
    p.line = Trim(key).size() > 14;
    if (p.line) p.seq = std::atoi(key.substr(14).c_str());
    return p;
}

// Gives the suffix of the price column: a setting of 2 leads to "F_MA2", and anything outside 1 to
// 3 falls back to column 1.
std::string Column(int setting) {
    return setting >= 1 && setting <= 3 ? std::to_string(setting) : "1";
}

// The new line of a picked code row (M, L, G, base data, formula).
void FromPriceRow(TFile1& l, xbase::Table& r, const std::string& unit) {
    // Sets the fields the price classes share; the amounts are left to the caller, because each
    // class fills different ones.
    l.F_CODE1 = r.GetString("F_CODE");
    l.F_SCODE = r.GetString("F_SCODE");
    l.F_DES = r.GetString("F_DES");
    l.F_SIZE = r.GetString("F_SIZE");
    l.F_QUNIT = r.GetString("F_QUNIT");
    l.F_TUNIT = unit;
    l.F_FORM = r.GetString("F_QUNIT");
    l.F_QQTY = 1;
    l.F_QMOD = 1;
    l.F_QINC = 100;
    l.F_QVAL = 1;
    l.F_BIGO = r.GetString("F_BIGO");
}

// Builds the line of a pick; false when its row is missing or its class has
// no line. `takeOff` gets the take-off code a copied bill line refers to.
bool BuildLine(const Pick& k, TProjInfo& src, bool billTarget, TFile1& l, std::string& takeOff) {
    takeOff.clear();
    int detail = 0, list = 0;
    // These classes have a detail and a list table, so the pick may be a single line or a whole
    // item.
    if (k.cls == ClassN || k.cls == ClassH || k.cls == ClassE) {
        TablesOfClass(k.cls, detail, list);
        if (k.line) {
            TVynTable& t = src.Table(detail);
            if (!SeekExact(t, DetailKey(k.code, k.seq))) return false;
            // Reads the line whole, with its old item code and Seq; InsertRowsAfter must overwrite
            // both before storing it.
            ReadDetailRecord(l, t);
            const std::string ref = Trim(l.F_QCODE);
            // A take-off reference is followed only into a bill item, and only from a line that
            // names a code.
            if (billTarget && !IsBlank(l.F_CODE1) && !ref.empty())
                takeOff = PadCode(RefCodePart(ref));
            return true;
        }
        TVynTable& t = src.Table(list);
        if (!SeekExact(t, k.code)) return false;
        xbase::Table& r = t.Data();
        l.F_CODE1 = r.GetString("F_CODE");
        l.F_SCODE = r.GetString("F_SCODE");
        l.F_DES = r.GetString("F_DES");
        l.F_SIZE = r.GetString("F_SIZE");
        l.F_QUNIT = r.GetString("F_QUNIT");
        l.F_TUNIT = r.GetString("F_TF");
        l.F_FORM = Trim(l.F_TUNIT) == "F" ? r.GetString("F_TFNOS") : r.GetString("F_TFNO");
        // The item's own quantity goes to F_QMOD while F_QQTY stays 1.
        l.F_QQTY = 1;
        l.F_QMOD = r.GetDouble("F_QQTY");
        l.F_LA0 = l.F_LA = r.GetDouble("F_LA");
        l.F_MA0 = l.F_MA = r.GetDouble("F_MA");
        l.F_EQ0 = l.F_EQ = r.GetDouble("F_EQ");
        l.F_QINC = l.F_TMOD = l.F_TQTY = l.F_QVAL = 100;
        l.F_BIGO = r.GetString("F_BIGO");
        return true;
    }
    // The column choice comes from the source project, so the prices are those in use where the
    // row was picked.
    const std::string ma = "F_MA" + Column(src.AcostMa), la = "F_LA" + Column(src.AcostLa),
                      eq = "F_EQ" + Column(src.AcostEq);
    // Returns null for a code the table lacks, which lets each case below give up before it reads
    // a row.
    auto row = [&](int table) -> xbase::Table* {
        TVynTable& t = src.Table(table);
        return SeekExact(t, k.code) ? &t.Data() : nullptr;
    };
    xbase::Table* r = nullptr;
    switch (k.cls) {
    case ClassM:
        if (!(r = row(TblMCode))) return false;
        FromPriceRow(l, *r, "1");
        l.F_MA0 = r->GetDouble(ma);
        return true;
    case ClassL:
        if (!(r = row(TblLCode))) return false;
        FromPriceRow(l, *r, "D");
        l.F_LA0 = r->GetDouble(la);
        // Labour departs from the shared defaults: F_QMOD goes from 1 to 0 and F_TMOD takes the 1.
        l.F_QMOD = 0;
        l.F_TMOD = 1;
        return true;
    case ClassG:
        if (!(r = row(TblGCode))) return false;
        FromPriceRow(l, *r, "H");
        l.F_LA0 = r->GetDouble(la);
        l.F_MA0 = r->GetDouble(ma);
        l.F_EQ0 = r->GetDouble(eq);
        return true;
    case ClassJlme: {
        if (!(r = row(TblJlme))) return false;
        // The first letter of the code decides which single amount is filled. A G code here brings
        // only F_EQ0, whereas ClassG above brings all three amounts.
        const char kind = k.code[0];
        if (kind != 'L' && kind != 'M' && kind != 'G') return false;
        FromPriceRow(l, *r, "H");
        if (kind == 'L') l.F_LA0 = r->GetDouble(la);
        if (kind == 'M') l.F_MA0 = r->GetDouble(ma);
        if (kind == 'G') l.F_EQ0 = r->GetDouble(eq);
        return true;
    }
    case ClassF:
        // Formulas come from one table shared by the projects, so src plays no part here.
        if (!FormulaTable.Active() || !SeekExact(FormulaTable, k.code)) return false;
        FromPriceRow(l, FormulaTable.Data(), "H");
        l.F_QQTY = 0;
        return true;
    default:
        return false;
    }
}

// Matches capitals only; InsertRowsAfter upper-cases the code before it asks.
bool IsPriceLetter(char c) {
    return c == 'L' || c == 'M' || c == 'G';
}

} // namespace

bool InsertRowsAfter(TProjInfo& target, const std::string& targetKey, int codeClass,
                     bool withRelated, std::vector<std::string>& keys, int& count) {
    ControlsDisabled toolbar(ControlLock::MainToolbar);
    ControlsDisabled work(ControlLock::WorkMenus);
    if (keys.empty()) return false;
    const int targetSlot = FindOpenProject(target.Code);
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = target.Table(detailIndex);
    const std::string item = PadCode(targetKey.substr(0, std::min<size_t>(12, targetKey.size())));
    // A key longer than 12 carries the Seq of the target line; a shorter one gives 0, which stands
    // for the item itself.
    const int d = targetKey.size() > 12 ? std::atoi(targetKey.substr(12).c_str()) : 0;

    // The lines after the target line, renumbered above the new ones.
    std::vector<SeqChange> changes;
    // With d = 20 and three keys the new lines take 30, 40 and 50, and the first following line
    // moves to 60.
    int next = d + 10 * int(keys.size()) + 10;
    // A target line must still exist, and the exact seek leaves the table standing on it. For an
    // item, which may have no lines yet, a soft seek finds the first one.
    if (SeekExact(detail, DetailKey(item, d)) || d == 0) {
        if (d == 0) SeekSoft(detail, item);
        for (; !detail.Eof() && detail.Data().GetString("F_CODE") == item; detail.Skip(1)) {
            const int seq = int(detail.Data().GetInteger("F_SEQ"));
            // The target line keeps its number. For d = 0 nothing is skipped, so a line with Seq 0
            // would be renumbered too.
            if (d != 0 && seq == d) continue;
            changes.push_back({detail.RecNo(), item, seq, item, next});
            next += 10;
        }
    } else {
        ShowMessage(MsgKind::Information, "Refresh 작업을 실행하십시오.", "확인");
        return false;
    }
    // The planned numbers rise by 10, so the last one is the highest; with no following lines it
    // is that of the last new line.
    const int highest = changes.empty() ? d + 10 * int(keys.size()) : changes.back().toSeq;
    if (highest > SeqMax) {
        ShowMessage(MsgKind::Error, SeqCeilingText);
        return false;
    }
    // A run that renumbers lines, or brings the codes the new lines name, is
    // all or nothing: the lines keep their old numbers or take the new ones
    // with the new lines and their codes among them.
    ProjectRun hold(target, !changes.empty() || withRelated);
    if (!hold.Ok()) return false;
    TEngineRun run;
    // The following lines move away first, since the new ones take numbers they may still hold.
    if (!ApplySeqChanges(detail, changes, run)) return hold.Fail(run);
    // Pick keys naming a renumbered line follow it, each matched once.
    for (const SeqChange& c : changes) {
        const std::string old =
            std::to_string(targetSlot) + std::to_string(codeClass) + DetailKey(item, c.fromSeq);
        for (std::string& k : keys)
            if (k == old) {
                k = "&" + old.substr(0, 2) + DetailKey(item, c.toSeq);
                break;
            }
    }
    // The mark has to go before ParsePick, which reads the first character as the slot.
    for (std::string& k : keys)
        if (!k.empty() && k[0] == '&') k.erase(0, 1);

    const bool billTarget = IsBillCode(Trim(item));
    ProgressScope progress;
    progress.Start(int(keys.size()), kCopying);
    int seq = d;
    for (const std::string& key : keys) {
        progress.Step("[" + (key.size() > 2 ? key.substr(2) : std::string()) +
                      "]를 복사하고 있습니다.");
        // Advances before the checks, so a skipped pick leaves a gap and the later lines keep
        // their planned numbers.
        seq += 10;
        const Pick k = ParsePick(key);
        TProjInfo* src = ProjSlot(k.slot);
        if (!src || k.slot > OpenProjectCount) continue;
        TFile1 line;
        std::string takeOff;
        if (!BuildLine(k, *src, billTarget, line, takeOff)) continue;
        line.F_CODE = item;
        line.F_SEQ = seq;
        if (!run.Write(DetailKey(item, seq), detail,
                       [&] { return StoreDetailRecord(line, detail, true); }))
            break;
        ++count;
        // Formulas are shared, and a pick from the target itself names codes that are already at
        // home there.
        if (!withRelated || k.cls == ClassF || src == &target) continue;
        const std::string child = UpperAscii(Trim(line.F_CODE1));
        if (child.empty() || child == "G" || child[0] == 'F') continue;
        // Price letters under a ClassE pick go to CopyJlmeCode, as those codes come from another
        // table than the ones of the other classes.
        if (k.cls == ClassE && IsPriceLetter(child[0]))
            CopyJlmeCode(PadCode(child), *src, target, count, &run);
        else if (IsPriceLetter(child[0]))
            CopyResourceCode(PadCode(child), *src, target, count, &run);
        else
            CopyRelatedCodes(PadCode(child), *src, target, count, true, &run);
        if (!takeOff.empty()) {
            // The take-off copy is an optional port; without it the user is told and the lines are
            // still inserted.
            if (EnginePorts().copyQCodes) {
                EnginePorts().copyQCodes(takeOff, target, *src, false, true, count, &run);
                if (run.Failed()) break;
            } else
                EngineNotReady("수량산출 코드복사");
        }
    }
    progress.End();
    if (run.Failed()) return hold.Fail(run);
    // Written out before the lines count as copied (a failure is told there).
    return hold.Finish();
}

// Copies picks under their own codes and numbers, unlike InsertRowsAfter, so nothing in the target
// is renumbered and a line already there is left as it stands.
bool CopyCodesFromProject(TProjInfo& target, int codeClass, int& count,
                          const std::vector<std::string>& keys, bool withRelated) {
    ControlsDisabled toolbar(ControlLock::MainToolbar);
    ControlsDisabled work(ControlLock::WorkMenus);
    if (keys.empty()) return false;
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    // Lines come with their item's row and the codes they name: all or
    // nothing, never a line without its item or naming a code not copied.
    ProjectRun hold(target, true);
    if (!hold.Ok()) return false;
    TEngineRun run;
    ProgressScope progress;
    progress.Start(int(keys.size()), kCopying);
    for (const std::string& key : keys) {
        Pick k = ParsePick(key);
        TProjInfo* src = ProjSlot(k.slot);
        if (!src || k.slot > OpenProjectCount) continue;
        if (k.line) {
            if (src == &target) continue;
            TVynTable& from = src->Table(detailIndex);
            TVynTable& into = target.Table(detailIndex);
            const std::string lineKey = DetailKey(k.code, k.seq);
            // Passes over a line that has vanished from the source or whose item and Seq are
            // already taken in the target.
            if (!SeekExact(from, lineKey) || SeekExact(into, lineKey)) continue;
            TFile1 line;
            ReadDetailRecord(line, from);
            // The item's row goes in before its first line; when the source lacks that row too,
            // the line is dropped. The row and the line each add one to count.
            if (!SeekExact(target.Table(listIndex), k.code)) {
                if (!SeekExact(src->Table(listIndex), k.code)) continue;
                TFile2 head;
                ReadListRecord(head, src->Table(listIndex));
                if (!run.Write(k.code, target.Table(listIndex), [&] {
                        return StoreListRecord(head, target.Table(listIndex), true);
                    }))
                    break;
                ++count;
            }
            if (!run.Write(lineKey, into, [&] { return StoreDetailRecord(line, into, true); })) break;
            ++count;
        }
        // Formula codes live in the shared table, so there is nothing to carry between projects.
        if (k.cls == ClassF) continue;
        progress.Step("[" + k.code + "]를 복사하고 있습니다.");
        if (src == &target) continue;
        // Class and first letter together choose the copier. A ClassJlme code that does not start
        // with L, M or G ends in the general branch, just like an item code.
        const char first = k.code.empty() ? ' ' : k.code[0];
        if (k.cls == ClassQ)
            CopyQuantityCode(k.code, *src, target, count, &run);
        else if (k.cls == ClassJlme && IsPriceLetter(first))
            CopyJlmeCode(k.code, *src, target, count, &run);
        else if (k.cls != ClassJlme && IsPriceLetter(first))
            CopyResourceCode(k.code, *src, target, count, &run);
        else
            CopyRelatedCodes(k.code, *src, target, count, withRelated, &run);
        if (run.Failed()) break;
    }
    progress.End();
    if (run.Failed()) return hold.Fail(run);
    // Written out before the codes count as copied (a failure is told there).
    return hold.Finish();
}

} // namespace vyn
