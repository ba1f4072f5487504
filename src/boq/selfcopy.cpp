/*
 * Copies one row under a new code into the same table of the same or another open project; a list
 * item takes its detail lines along. The steps share a TSelfCopyState and run in order:
 * InitSelfCopy picks the table, SelfCopyFormShow records the current row's key and the open
 * projects, RunSelfCopy finds the row again by that key, checks the target and stores. When source
 * and target project are the same, both sides share one table cursor, which is why record numbers
 * are saved and restored.
 */
#include "boq/selfcopy.h"

#include <cmath>

#include "boq/engineports.h"
#include "boq/rowrecords.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {
namespace {

const char* PrefixKind(int table) {
    switch (table) {
    case TblNCode1:
    case TblNCode2:
        return "A";
    case TblHCode1:
    case TblHCode2:
        return "H";
    case TblECode1:
    case TblECode2:
        return "E";
    case TblMCode:
        return "M";
    case TblLCode:
        return "L";
    case TblGCode:
        return "G";
    case TblQCode:
        return "Q";
    // Lands here for TblJlme; the empty kind makes RunSelfCopy skip the prefix check.
    default:
        return "";
    }
}

// Reads the source row, renames it and appends it to the target table: the
// engine's answer.
template <class Rec, class Read, class Store>
xbase::Status CopyRow(TVynTable& source, TVynTable& target, const std::string& code, Read read,
                      Store store) {
    Rec r;
    read(r, source);
    // Only the code changes; other fields travel as read, so copied detail lines keep their F_SEQ.
    r.F_CODE = code;
    return store(r, target, true);
}

} // namespace

bool InitSelfCopy(TSelfCopyState& s, TProjInfo& project, int codeClass,
                  const std::string& tableName) {
    s = TSelfCopyState{};
    // The state keeps a plain pointer, so the project must outlive it.
    s.project = &project;
    s.codeClass = codeClass;
    s.tableName = tableName;
    const std::string name = UpperAscii(Trim(tableName));
    switch (codeClass) {
    case ClassN:
    case ClassH:
    case ClassE: {
        // These classes have two tables, so the name decides between detail and list; the
        // single-table classes below ignore it.
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        if (name == "FILE1")
            s.tableIndex = detail;
        else if (name == "FILE2")
            s.tableIndex = list;
        else
            return false;
        s.detail = name == "FILE1";
        return true;
    }
    case ClassM:
        s.tableIndex = TblMCode;
        return true;
    case ClassL:
        s.tableIndex = TblLCode;
        return true;
    case ClassG:
        s.tableIndex = TblGCode;
        return true;
    case ClassQ:
        s.tableIndex = TblQCode;
        return true;
    case ClassJlme:
        s.tableIndex = TblJlme;
        return true;
    default:
        return false;
    }
}

void SelfCopyFormShow(TSelfCopyState& s) {
    s.done = 0;
    s.projects.clear();
    s.projectIndex = 0;
    for (int slot = 1; slot <= ProjSlotCount; ++slot) {
        TProjInfo* p = ProjSlot(slot);
        if (!p || IsBlank(p->Code)) continue;
        // The index counts listed projects, not slots: with slots 1 and 3 open and the source in
        // slot 3, it is 1.
        if (p == s.project) s.projectIndex = int(s.projects.size());
        s.projects.push_back(Trim(p->Code));
    }
    if (!s.project || s.tableIndex < 0) return;
    xbase::Table& d = s.project->Table(s.tableIndex).Data();
    const std::string code = d.GetString("F_CODE");
    s.code = Trim(code);
    // The key keeps the field's blank padding, while s.code is trimmed for the form.
    s.sourceKey = code;
    if (s.detail) {
        s.seq = int(d.GetInteger("F_SEQ"));
        s.sourceKey += SeqText5(s.seq);
    }
}

bool RunSelfCopy(TSelfCopyState& s, const std::string& projectCode, const std::string& codeText,
                 double seqValue) {
    s.focusCode = false;
    if (!s.project || s.tableIndex < 0) return false;
    TProjInfo* target = ProjSlot(FindOpenProject(projectCode));
    if (!target) return false;
    // The code is fitted to CodeWidth before the sequence text is joined on, so the new key is
    // laid out like sourceKey.
    const std::string code = FitBytes(UpperAscii(Trim(codeText)), CodeWidth);
    // Rounds to the nearest whole number: 2.6 becomes 3.
    const int seq = int(std::lround(seqValue));
    const std::string newKey = s.detail ? code + SeqText5(seq) : code;

    TVynTable& source = s.project->Table(s.tableIndex);
    // Searched anew because the row may have changed or gone since the form was shown.
    if (!SeekExact(source, s.sourceKey)) {
        ShowMessage(MsgKind::Warning, "Refresh 작업을 실행하십시오.");
        return false;
    }
    // The checks below may move this same cursor, so the row is remembered by record number.
    const uint32_t sourceRec = source.RecNo();
    TVynTable& into = target->Table(s.tableIndex);
    if (SeekExact(into, newKey)) {
        ShowMessage(MsgKind::Warning, "동일한 데이타가 존재합니다.");
        return false;
    }
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(s.codeClass, detailIndex, listIndex);
    // A detail line may only go under a list item that exists in the target project.
    if (s.detail && !SeekExact(target->Table(listIndex), code)) {
        ShowMessage(MsgKind::Warning, Trim(target->Code) + "의 " + code + "코드가 없습니다.");
        return false;
    }
    const std::string kind = PrefixKind(s.tableIndex);
    if (!kind.empty() && !ValidateCodePrefix(code, kind, true)) {
        s.focusCode = true;
        return false;
    }
    // Back to the source row before CopyRow reads it.
    source.Go(sourceRec);

    xbase::Status stored = xbase::Status::Ok;
    TVynTable* refused = &into; // the table a refusal is told with
    switch (s.tableIndex) {
    case TblMCode:
        stored = CopyRow<TMCODE>(source, into, code, ReadMaterialRecord, StoreMaterialRecord);
        break;
    case TblLCode:
        stored = CopyRow<TLCODE>(source, into, code, ReadLabourRecord, StoreLabourRecord);
        break;
    case TblGCode:
        stored = CopyRow<TGCODE>(source, into, code, ReadExpenseRecord, StoreExpenseRecord);
        break;
    case TblQCode:
        stored = CopyRow<TQCODE>(source, into, code, ReadQuantityRecord, StoreQuantityRecord);
        break;
    case TblJlme:
        stored = CopyRow<TJLME>(source, into, code, ReadJlmeRecord, StoreJlmeRecord);
        break;
    default:
        // Written out instead of using CopyRow because a single detail line also gets a new F_SEQ.
        if (s.detail) {
            TFile1 r;
            ReadDetailRecord(r, source);
            r.F_CODE = code;
            r.F_SEQ = seq;
            stored = StoreDetailRecord(r, into, true);
        } else {
            stored = CopyRow<TFile2>(source, into, code, ReadListRecord, StoreListRecord);
            // The item's lines, each read from the remembered source record.
            TVynTable& lines = s.project->Table(detailIndex);
            TVynTable& newLines = target->Table(detailIndex);
            // For a list row sourceKey is the padded code alone, so it compares directly with
            // F_CODE.
            const std::string itemKey = s.sourceKey;
            // If the item has no lines, the loop's code test fails at once and just the list row
            // is copied.
            SeekSoft(lines, itemKey);
            while (xbase::Done(stored) && !lines.Eof() &&
                   lines.Data().GetString("F_CODE") == itemKey) {
                // Appending to the same table moves its cursor to the new row; going back to rec
                // before Skip(1) continues with the next source line.
                const uint32_t rec = lines.RecNo();
                stored =
                    CopyRow<TFile1>(lines, newLines, code, ReadDetailRecord, StoreDetailRecord);
                // The error text should name the detail table when a line, not the list row, was
                // refused.
                if (!xbase::Done(stored)) refused = &newLines;
                lines.Go(rec);
                lines.Skip(1);
            }
        }
    }
    // Leaves the source table on the original row, after success and refusal alike.
    source.Go(sourceRec);
    if (!xbase::Done(stored)) {
        ShowMessage(MsgKind::Error, Trim(code) + " 코드를 저장하지 못했습니다.\r" +
                                        TableFaultText(*refused, stored));
        return false;
    }
    s.done = 1;
    return true;
}

} // namespace vyn
