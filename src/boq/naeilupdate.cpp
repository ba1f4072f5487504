/*
 * Brings chosen rows of one project into line with the same rows of another open project.
 * RunNaeIlUpdate asks, checks the source, holds the target's tables and passes each key to Update,
 * which either overwrites one detail line or rewrites a list item and reconciles its lines.
 * Problems with single keys don't stop the run: they gather in the global CalcErrorList, which
 * ConfirmBulkUpdate empties at the start and ReportBulkUpdateErrors writes out, shows and empties
 * at the end. InitNaeIlUpdate must have filled the state first.
 */
#include "boq/naeilupdate.h"

#include <algorithm>

#include "boq/engineports.h"
#include "boq/relatedcopy.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {
namespace {

// One run's worker over a fixed pair of projects. Both sides use the same table indexes, so the
// two projects' tables are matched by class, and a row is copied only after a seek has placed both
// tables on it.
class Update {
public:
    Update(TProjInfo& target, TProjInfo& source, int codeClass)
        : target_(target), source_(source), codeClass_(codeClass) {
        TablesOfClass(codeClass, detail_, list_);
        sourceCode_ = Trim(source.Code);
    }

    void Key(const std::string& key) {
        // Length alone tells the two kinds of key apart: a detail key is the item's code followed
        // by the line's Seq, so it is longer than CodeWidth.
        if (key.size() > CodeWidth)
            Line(key);
        else
            Item(key);
    }

private:
    void Missing(const std::string& key) {
        AddCalcError(key + "는 존재하지 않습니다.", codeClass_, "");
    }
    void MissingInSource(const std::string& key) {
        AddCalcError(key + "는 [" + sourceCode_ + "]에 존재하지 않습니다.", codeClass_, key);
    }

    // Every field of the target row that the source table also has takes the
    // source row's value; a memo that cannot be read is left and recorded.
    void CopyCommon(int index, const std::string& key, bool append) {
        // Works on the current row of both tables, so the caller must have positioned them. With
        // append the target gets a new row first. Fields are paired by name, and target fields
        // unknown to the source keep their value.
        xbase::Table& to = target_.Table(index).Data();
        xbase::Table& from = source_.Table(index).Data();
        if (append)
            if (const xbase::Status s = to.Append(); !xbase::Done(s)) {
                DropFailedRow(to, false);
                return Failed(index, key, s);
            }
        for (int i = 0; i < to.FieldCount(); ++i) {
            const xbase::FieldInfo& f = to.Field(i);
            const int j = from.FieldIndex(f.name);
            if (j < 0) continue;
            const xbase::FieldInfo& g = from.Field(j);
            xbase::Status st = xbase::Status::Ok;
            if (f.type == 'M') {
                std::string memo;
                if (!ReadMemoQuiet(from, f.name, memo)) {
                    AddCalcError(key + "의 산출근거를 [" + sourceCode_ + "]에서 읽지 못했습니다.",
                                 codeClass_, key);
                    // Only this memo is skipped. The row's other fields are still copied, and the
                    // run can still count as done.
                    continue;
                }
                // Memos go through their text, never as raw field content, because a memo field
                // holds only a reference into its own table's memo file.
                st = to.WriteMemo(i, memo);
            } else if (f.type == g.type && f.width == g.width && f.decimals == g.decimals) {
                // Raw content fits only when type, width and decimals all agree; otherwise the
                // value is converted through a number or trimmed text.
                st = to.PutRaw(i, from.Raw(j));
            } else if (f.type == 'N' || f.type == 'F') {
                st = to.PutDouble(i, from.GetDouble(j));
            } else {
                st = to.PutString(i, from.GetTrimmed(j));
            }
            // The first refused field ends the row: the remaining fields are not tried and nothing
            // is committed. The append flag tells DropFailedRow whether this call added the row.
            if (!xbase::Done(st)) {
                DropFailedRow(to, append);
                return Failed(index, key, st);
            }
        }
        if (const xbase::Status s = to.Commit(); !xbase::Done(s)) {
            DropFailedRow(to, append);
            Failed(index, key, s);
        }
    }

public:
    bool Refused() const { return refused_; }

private:
    // The line names the file that refused and why.
    void Failed(int index, const std::string& key, xbase::Status s) {
        // Set only for writes the table refused. Keys missing on either side are listed as errors
        // but leave it false, so such a run still succeeds.
        refused_ = true;
        std::string why = TableFaultText(target_.Table(index), s);
        // The fault text may hold carriage returns; blanks keep the entry on one line of the list.
        std::replace(why.begin(), why.end(), '\r', ' ');
        AddCalcError(key + "를 " + ProjectTableBaseName(index) + "에 저장하지 못했습니다. " + why,
                     codeClass_, key);
    }

    void Line(const std::string& key) {
        if (!SeekExact(target_.Table(detail_), key)) return Missing(key);
        if (!SeekExact(source_.Table(detail_), key)) return MissingInSource(key);
        CopyCommon(detail_, key, false);
    }

    void Item(const std::string& key) {
        if (!SeekExact(target_.Table(list_), key)) return Missing(key);
        if (!SeekExact(source_.Table(list_), key)) return MissingInSource(key);
        CopyCommon(list_, key, false);

        TVynTable& lines = target_.Table(detail_);
        TVynTable& from = source_.Table(detail_);
        SeekSoft(lines, key);
        while (!lines.Eof() && lines.Data().GetString("F_CODE") == key) {
            const std::string lineKey = key + SeqText5(int(lines.Data().GetInteger("F_SEQ")));
            // Copying or deleting may move the table, so the walk returns to this record before it
            // skips to the next line.
            const uint32_t rec = lines.RecNo();
            if (!SeekExact(from, lineKey)) {
                if (const xbase::Status s = StoreDelete(lines); !xbase::Done(s))
                    Failed(detail_, lineKey, s);
            } else {
                CopyCommon(detail_, lineKey, false);
            }
            lines.Go(rec);
            lines.Skip(1);
        }
        // The second pass walks the source, so rows appended to the target cannot lengthen the
        // loop. Lines found in the target were already overwritten by the first pass.
        SeekSoft(from, key);
        while (!from.Eof() && from.Data().GetString("F_CODE") == key) {
            const std::string lineKey = key + SeqText5(int(from.Data().GetInteger("F_SEQ")));
            const uint32_t rec = from.RecNo();
            if (!SeekExact(lines, lineKey)) {
                // CopyCommon reads the source's current row, so it is put back on the line being
                // added.
                from.Go(rec);
                CopyCommon(detail_, lineKey, true);
            }
            from.Go(rec);
            from.Skip(1);
        }
    }

    TProjInfo& target_;
    TProjInfo& source_;
    int codeClass_;
    bool refused_ = false;
    int detail_ = 0, list_ = 1;
    std::string sourceCode_;
};

} // namespace

std::string NaeIlUpdateCaption(int codeClass) {
    switch (codeClass) {
    case ClassH:
        return "일위대가 일괄갱신";
    case ClassE:
        return "중기사용료 일괄갱신";
    default:
        return "내역서 일괄갱신";
    }
}

// Keeps pointers to the project and the key list, so both must outlive the state. They are stored
// even when the answer is false.
bool InitNaeIlUpdate(TNaeIlUpdateState& s, TProjInfo& project, KeyList& keys, int codeClass) {
    s = TNaeIlUpdateState{};
    s.project = &project;
    s.keys = &keys;
    s.codeClass = codeClass;
    return UpdateSourceProjects(project, s.projects);
}

bool ConfirmBulkUpdate() {
    // Emptied before the question, so errors left from earlier work are gone even if the user
    // cancels.
    CalcErrorList.clear();
    return Ask(MsgKind::Question, "일괄갱신 작업을 진행하겠습니다.", MsgButtons::OkCancel,
               MsgButton::Cancel) == MsgButton::Ok;
}

void ReportBulkUpdateErrors() {
    if (CalcErrorList.empty()) return;
    WriteRunErrors(ErrorKind::Update);
    ShowCalcErrList("일괄갱신");
    CalcErrorList.clear();
}

bool UpdateSourceProjects(const TProjInfo& project, std::vector<std::string>& projects) {
    projects.clear();
    for (TProjInfo* p : OtherOpenProjects(project))
        projects.push_back(Trim(p->Code));
    if (OpenProjectCount < 2 || projects.empty()) {
        ShowMessage(MsgKind::Warning, "갱신해올 프로젝트가 없습니다.\r\r2개 이상의 프로젝트가 "
                                      "선택되어 있어야 합니다.");
        return false;
    }
    return true;
}

bool RunNaeIlUpdate(TNaeIlUpdateState& s, const std::string& projectCode) {
    if (!s.project || !s.keys) return false;
    s.close = false;
    if (!ConfirmBulkUpdate()) {
        // Cancel closes the dialog, while an unusable source below leaves it open for another
        // choice.
        s.close = true;
        return false;
    }
    TProjInfo* source = ProjSlot(FindOpenProject(projectCode));
    // Refuses an unknown code, the target itself, and a slot beyond the open projects.
    if (!source || source == s.project || FindOpenProject(projectCode) > OpenProjectCount) {
        ShowMessage(MsgKind::Warning, "갱신해올 프로젝트를 선택하십시오.");
        return false;
    }
    TableHold hold(*s.project);
    if (!hold.Ok()) return false;
    Update update(*s.project, *source, s.codeClass);
    ProgressStart(int(s.keys->items.size()), "일괄갱신 작업을 하고 있습니다.");
    for (const std::string& key : s.keys->items) {
        ProgressStep(1, key + "를 갱신합니다.");
        update.Key(key);
    }
    ProgressEnd();
    // Written out before the update counts as done (a failure is told by it).
    const bool released = hold.Release();
    // A row the disk refused is in the error list; the run is not done.
    const bool ok = released && !update.Refused();
    // One refused row or a failed release leaves done at 0, yet the dialog closes and the rows
    // already written stay.
    s.done = ok ? 1 : 0;
    s.close = true;
    ReportBulkUpdateErrors();
    return ok;
}

} // namespace vyn
