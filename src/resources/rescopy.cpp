/*
 * Deletes selected code rows from a project table and copies selected rows from one project into
 * another. The three code kinds share DeleteSelected and CopySelected, which differ by kind just
 * in the table, the condition dialog and the field list; the JLME copy has its own loop but uses
 * the same WriteRow, FailureText and ReportCopyErrors. A copy checks its input, asks for
 * conditions, then seeks each key in both tables and updates or appends the target row. The
 * dialogs are function objects that must be installed through the Set functions first, or the
 * copies stop with a notice. DbCdt carries the labour and expense answers, and lastCounts the
 * result of the last CopySelected.
 */
#include "resources/rescopy.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "resources/uselist.h"

namespace vyn {

DbCdtState DbCdt;

namespace {

// The slot lives inside a function so that it is constructed on first use. An installer that runs
// during the static initialisation of another source file therefore finds it ready. MaterialPort
// and JLmeDialog follow the same pattern.
CopyConditionDialog& ConditionDialog() {
    static CopyConditionDialog d;
    return d;
}

MaterialConditionPort& MaterialPort() {
    static MaterialConditionPort p;
    return p;
}

CopyRunCounts lastCounts;

enum class Kind { Material, Labour, Expense };

struct KindInfo {
    int table;
    const char* tableName;
    int codeClass;
};

// Ties a kind to the table index, to the name a copy source must carry in TableName, and to the
// class its error records get. Expense is the default branch, so a new kind needs a case of its
// own here.
KindInfo Info(Kind k) {
    switch (k) {
    case Kind::Material:
        return {TblMCode, "MCODE", ClassM};
    case Kind::Labour:
        return {TblLCode, "LCODE", ClassL};
    default:
        return {TblGCode, "GCODE", ClassG};
    }
}

// Both seeks of a copy must get the key in this one form, because the selection may hold it in
// another length.
std::string Key12(const std::string& key) {
    return FitBytes(key, CodeWidth);
}

// The delete question; codes that lines of the project use are named first,
// since those lines lose their prices at the next calculation.
std::string DeleteQuestion(TProjInfo& project, const KeyList& keys) {
    const std::string question = "선택된 데이타를 삭제하시겠습니까?";
    std::vector<std::string> codes;
    for (const std::string& k : keys.items)
        codes.push_back(UpperAscii(Trim(k)));
    int total = 0;
    // Up to eight uses are asked for by name while total counts them all. With 11 uses and 8
    // returned, the text lists the 8 and then says 3 more.
    const std::vector<std::string> uses = ChildCodeUses(project, codes, 8, total);
    if (total == 0) return question;
    std::string text = "선택된 코드를 사용하는 내역이 있습니다.\r";
    for (const std::string& u : uses)
        text += "   " + u + "\r";
    if (total > int(uses.size()))
        text += "   ... 외 " + std::to_string(total - int(uses.size())) + "건\r";
    return text + "삭제하면 이 내역은 금액계산에서 코드를 찾을 수 없는 오류가 됩니다.\r\r" +
           question;
}

bool DeleteSelected(TProjInfo& project, int tableIndex, const KeyList& keys, int& deleted) {
    // The question comes before the hold, so the table is not kept from other users while the box
    // waits for an answer.
    if (Ask(MsgKind::Question, DeleteQuestion(project, keys), MsgButtons::YesNo) != MsgButton::Yes)
        return false;
    TVynTable& table = project.Table(tableIndex);
    TableHold hold({&table});
    if (!hold.Ok()) return false;
    hold.WritesNoMemo(); // it only deletes rows
    ProgressStart(static_cast<int>(keys.items.size()), "데이타 삭제");
    // The first refused delete ends the run: the file and the reason, and
    // what the run left when rows were deleted before it.
    std::string fault;
    for (const std::string& raw : keys.items) {
        const std::string key = Key12(raw);
        ProgressStep(1, "[" + key + "]를 삭제하고 있습니다.");
        // A record another window deleted already counts as gone.
        if (!table.Active() || !SeekExact(table, key) || table.Data().Deleted()) continue;
        // An empty text means the row was deleted; anything else is the reason shown after the
        // loop.
        fault = DeleteRowOf(table);
        if (!fault.empty()) break;
        // The count is added to and not zeroed here, so the caller sets the starting value. With
        // five keys found and the third refused, it grows by 2 and the function answers false.
        ++deleted;
    }
    ProgressEnd();
    // Written out before the run counts as done (a failure is told).
    const bool released = hold.Release();
    if (!fault.empty()) ShowMessage(MsgKind::Error, fault, "오류");
    return released && fault.empty();
}

// The fields a copy writes, in order.
std::vector<std::string> FieldsToWrite(Kind kind, bool exists, const CopyConditions& c) {
    const bool des = exists ? c.UDes : c.SDes;
    const bool size = exists ? c.USize : c.SSize;
    const bool page = exists ? c.UPage : c.SPage;
    // Index 0 to 2 here stands for price 1 to 3, hence the i + 1 in the field names below.
    const bool p[3] = {exists ? c.UP1 : c.SP1, exists ? c.UP2 : c.SP2, exists ? c.UP3 : c.SP3};
    const bool anyPrice = p[0] || p[1] || p[2];
    std::vector<std::string> f;
    const auto optional = [&] {
        if (des) f.push_back("F_DES");
        if (size) f.push_back("F_SIZE");
    };
    switch (kind) {
    case Kind::Labour:
        f.push_back("F_CODE");
        optional();
        // Labour writes the unit whatever the flags say. Expense writes it along with at least one
        // price, and material for a new code or with at least one price.
        f.push_back("F_QUNIT");
        for (int i = 0; i < 3; ++i)
            if (p[i]) f.push_back("F_LA" + std::to_string(i + 1));
        for (const char* n : {"F_INT1", "F_CODE1", "F_CODE2", "F_BIGO"})
            f.push_back(n);
        break;
    case Kind::Expense:
        f.push_back("F_CODE");
        optional();
        if (anyPrice) f.push_back("F_QUNIT");
        // One expense price is three fields: flag 2 alone gives F_MA2, F_LA2 and F_EQ2.
        for (int i = 0; i < 3; ++i)
            if (p[i])
                for (const char* part : {"F_MA", "F_LA", "F_EQ"})
                    f.push_back(part + std::to_string(i + 1));
        for (const char* n : {"F_INT1", "F_CODE1", "F_CODE2", "F_BIGO"})
            f.push_back(n);
        break;
    case Kind::Material:
        // An existing material was found by this very code, so it is left out of the update.
        if (!exists) f.push_back("F_CODE");
        f.push_back("F_CODE2");
        f.push_back("F_CODE1");
        optional();
        // The names end in 01 to 05, from F_PG01, F_ID01, F_CS01 up to F_CS05: 15 fields in all. A
        // new material under the default conditions thus gets 22 fields, and an existing one 19.
        if (page)
            for (int i = 1; i <= 5; ++i)
                for (const char* part : {"F_PG0", "F_ID0", "F_CS0"})
                    f.push_back(part + std::to_string(i));
        for (int i = 0; i < 3; ++i)
            if (p[i]) f.push_back("F_MA" + std::to_string(i + 1));
        if (!exists || anyPrice) f.push_back("F_QUNIT");
        break;
    }
    return f;
}

// Writes one row; a failure leaves the target row as it was.
xbase::Status WriteRow(xbase::Table& from, xbase::Table& to, bool exists,
                       const std::vector<std::string>& fields) {
    if (!exists) {
        if (const xbase::Status s = to.Append(); !xbase::Done(s)) return s;
    }
    for (const std::string& name : fields) {
        const int si = from.FieldIndex(name);
        const int ti = to.FieldIndex(name);
        // Fields are matched by name, not by position, and a name that either table lacks is
        // skipped. Two projects whose tables differ in layout can still exchange the fields they
        // share.
        if (si < 0 || ti < 0) continue;
        // The type of the target field decides how the value travels, so a numeric target is
        // filled from a number even if the source column has another type.
        const xbase::Status s = to.Field(ti).type == 'N' ? to.PutDouble(ti, from.GetDouble(si))
                                                         : to.PutString(ti, from.GetString(si));
        if (!xbase::Done(s)) {
            // Without this the values already put would stay pending on the row when the loop
            // moves to the next key.
            to.Discard();
            return s;
        }
    }
    const xbase::Status s = to.Commit();
    if (!xbase::Done(s)) to.Discard();
    return s;
}

// A row the copy could not write to `table`, for the error list (whose
// lines keep ErrorTextWidth bytes): what failed, then the name of the file
// that failed and the reason.
std::string FailureText(const TVynTable& table, xbase::Status s) {
    const bool locked = s == xbase::Status::LockFailed || s == xbase::Status::InUse;
    // The table's own path stands in unless the status is an I/O error and the table names a
    // failed file. Just the file name goes into the text, as a full path would use up the limited
    // line.
    const std::string& file =
        s == xbase::Status::IoError && !table.FailedFile().empty() ? table.FailedFile()
                                                                   : table.Path();
    return std::string(locked ? "다른 사용자가 사용하고 있어 복사할 수 없습니다."
                              : "자료를 기록할 수 없어 복사하지 못했습니다.") +
           "\r" + std::filesystem::path(file).filename().string() + ": " +
           xbase::StatusText(s);
}

// After a copy run: rows that could not be written to "CopyErr.Txt" and the
// error list window; the list emptied.
void ReportCopyErrors() {
    if (!CalcErrorList.empty()) {
        WriteRunErrors(ErrorKind::Copy);
        ShowCalcErrList(ErrorKindOf(ErrorKind::Copy).caption);
    }
    CalcErrorList.clear();
}

JLmeConditionDialog& JLmeDialog() {
    static JLmeConditionDialog d;
    return d;
}

// Fills options and answers whether the copy may go on. Material conditions come straight back
// through the port's out parameter; the other two kinds take theirs from DbCdt after the dialog
// closes.
bool AskConditions(Kind kind, CopyConditions& options) {
    if (kind == Kind::Material) {
        if (!MaterialPort()) {
            ShowNotReady(CaptionMaterialCondition);
            return false;
        }
        return MaterialPort()(false, options);
    }
    InitCopyCondition(kind == Kind::Labour ? "LADB" : "EQDB", false, false);
    // Done outlives the dialog, so a confirmation left from an earlier run would otherwise count
    // for this one.
    DbCdt.Done = false;
    if (!ConditionDialog()) {
        ShowNotReady("복사 조건");
        return false;
    }
    // The first pair of parentheses fetches the installed function, the second calls it. Its
    // result and Done must both be true for the copy to proceed.
    if (!ConditionDialog()()) return false;
    options = DbCdt.Options;
    return DbCdt.Done;
}

bool CopySelected(Kind kind, const ResourceCopySource& source, TProjInfo& target) {
    const KindInfo info = Info(kind);
    // Zeroed before the checks, so a refused copy reads as zero rows and not as the run before it.
    lastCounts = {};
    const bool empty = !source.SelectList || source.SelectList->items.empty();
    // The table name is tested before the empty selection so that bill rows and foreign codes get
    // their own message.
    if (source.TableName != info.tableName) {
        if (source.TableName == "FILE1" || source.TableName == "FILE2")
            ShowMessage(MsgKind::Warning, "내역은 복사할 수 없습니다.");
        else if (source.TableName.empty() || empty)
            ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        else
            ShowMessage(MsgKind::Warning, "다른 종류의 코드는 복사할 수 없습니다.");
        return false;
    }
    if (empty) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return false;
    }
    // Projects are told apart by their trimmed code, not by address, so two objects with the same
    // code are the same project. A null source project stops here as well, before it is
    // dereferenced below.
    if (!source.Proj || Trim(source.Proj->Code) == Trim(target.Code)) {
        ShowMessage(MsgKind::Warning, "동일한 프로젝트로 복사할 수 없습니다.");
        return false;
    }
    TVynTable& from = source.Proj->Table(info.table);
    TVynTable& to = target.Table(info.table);
    if (!from.Active() || !to.Active()) {
        ShowMessage(MsgKind::Warning, "프로젝트의 테이블이 열려 있지 않습니다.");
        return false;
    }
    CopyConditions options;
    if (!AskConditions(kind, options)) return false;

    std::vector<std::string>& keys = source.SelectList->items;
    // Sorts the caller's own list in place, through the reference, and sets its flag to match.
    // This happens after the conditions are confirmed, so a declined copy leaves the selection in
    // its old order.
    std::sort(keys.begin(), keys.end());
    source.SelectList->sorted = true;

    // The delete gives up when its hold is not Ok, but this mode goes on: a row that cannot be
    // written comes back as a failed WriteRow and costs that row alone.
    TableHold hold({&to}, IfLocked::RowByRow);
    hold.WritesNoMemo(); // codes, texts and prices only
    // Clears records of earlier runs, since ReportCopyErrors reports whatever the list holds.
    ResetCalcErrors();
    ProgressStart(static_cast<int>(keys.size()), "데이타 복사");
    for (const std::string& raw : keys) {
        const std::string key = Key12(raw);
        ProgressStep(1, "[" + key + "]를 복사하고 있습니다.");
        // A key gone from the source is passed over and enters none of the three counts.
        if (!SeekExact(from, key) || from.Data().Deleted()) continue;
        // This seek also places the target on the row WriteRow will overwrite, so nothing may move
        // `to` in between. A match marked deleted counts as new and is appended as a fresh row.
        const bool exists = SeekExact(to, key) && !to.Data().Deleted();
        const xbase::Status s =
            WriteRow(from.Data(), to.Data(), exists, FieldsToWrite(kind, exists, options));
        if (xbase::Done(s)) {
            // Of ten keys with one missing in the source, two failing and four already in the
            // target, the counts end as copied 3, updated 4, failed 2.
            ++(exists ? lastCounts.updated : lastCounts.copied);
        } else {
            ++lastCounts.failed;
            AddCalcError(FailureText(to, s), info.codeClass, ErrorRowKey(key));
        }
    }
    ProgressEnd();
    ReportCopyErrors();
    return hold.Release(); // written out before the run counts as done (a failure is told)
}

} // namespace

bool DeleteSelectedMaterials(TProjInfo& project, const KeyList& keys, int& deleted) {
    return DeleteSelected(project, TblMCode, keys, deleted);
}
bool DeleteSelectedLabour(TProjInfo& project, const KeyList& keys, int& deleted) {
    return DeleteSelected(project, TblLCode, keys, deleted);
}
bool DeleteSelectedExpenses(TProjInfo& project, const KeyList& keys, int& deleted) {
    return DeleteSelected(project, TblGCode, keys, deleted);
}

// Done, Continue and Options are left as they were; AskConditions clears Done itself.
bool InitCopyCondition(const std::string& kind, bool updateOnly, bool offerContinue) {
    DbCdt.Kind = kind;
    DbCdt.UpdateOnly = updateOnly;
    DbCdt.OfferContinue = offerContinue;
    return true;
}

std::pair<std::string, std::string> CopyConditionCaptions(const std::string& kind) {
    if (kind == "EQDB") return {"신규경비", "갱신경비"};
    if (kind == "MADB") return {"신규자재", "갱신자재"};
    return {"신규노임", "갱신노임"};
}

void CopyConditionOk(const CopyConditions& options) {
    DbCdt.Options = options;
    DbCdt.Done = true;
}

void CopyConditionContinue(const CopyConditions& options) {
    DbCdt.Continue = true;
    CopyConditionOk(options);
}

// The options and Continue keep their values, so a reader must test Done before using them.
void CopyConditionCancel() {
    DbCdt.Done = false;
}

// Swaps and hands back the dialog installed before, so a caller can put it back later. An empty
// function uninstalls it.
CopyConditionDialog SetCopyConditionDialog(CopyConditionDialog dialog) {
    std::swap(ConditionDialog(), dialog);
    return dialog;
}

MaterialConditionPort SetMaterialConditionPort(MaterialConditionPort port) {
    std::swap(MaterialPort(), port);
    return port;
}

bool CopySelectedMaterialsToProject(const ResourceCopySource& source, TProjInfo& target) {
    return CopySelected(Kind::Material, source, target);
}
bool CopySelectedLabourToProject(const ResourceCopySource& source, TProjInfo& target) {
    return CopySelected(Kind::Labour, source, target);
}
bool CopySelectedExpensesToProject(const ResourceCopySource& source, TProjInfo& target) {
    return CopySelected(Kind::Expense, source, target);
}

// The reference follows the live counters, so copy the values if they must survive the next run.
// The JLME copy does not count here but in its own added and updated parameters.
const CopyRunCounts& LastCopyCounts() {
    return lastCounts;
}

bool DeleteSelectedJLme(TProjInfo& project, const KeyList& keys, int& deleted) {
    return DeleteSelected(project, TblJlme, keys, deleted);
}

JLmeConditionDialog SetJLmeConditionDialog(JLmeConditionDialog dialog) {
    std::swap(JLmeDialog(), dialog);
    return dialog;
}

// An unlisted kind gets the expense captions, whereas CopyConditionCaptions falls back to labour.
std::pair<std::string, std::string> JLmeConditionCaptions(const std::string& kind) {
    if (kind == "MA") return {"신규자재", "갱신자재"};
    if (kind == "LA") return {"신규노임", "갱신노임"};
    return {"신규경비", "갱신경비"};
}

// The target comes before the source here, the reverse of the three copies above. The counts in
// added and updated are increased, not zeroed, and failed rows go to the error list without a
// count.
bool CopySelectedJLmeToProject(TProjInfo& target, TProjInfo& source, KeyList& keys,
                               const std::string& kind, int& added, int& updated) {
    if (keys.items.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return false;
    }
    if (Trim(source.Code) == Trim(target.Code)) {
        ShowMessage(MsgKind::Warning, "동일한 프로젝트로 복사할 수 없습니다.");
        return false;
    }
    TVynTable& from = source.Table(TblJlme);
    TVynTable& to = target.Table(TblJlme);
    if (!from.Active() || !to.Active()) {
        ShowMessage(MsgKind::Warning, "프로젝트의 테이블이 열려 있지 않습니다.");
        return false;
    }
    JLmeConditions c;
    if (!JLmeDialog()) {
        ShowNotReady("복사/갱신 조건");
        return false;
    }
    if (!JLmeDialog()(kind, c)) return false;

    std::sort(keys.items.begin(), keys.items.end());
    keys.sorted = true;
    // The kind becomes part of the field name: "MA" with price 2 gives F_MA2.
    const std::string prefix = "F_" + kind;
    TableHold hold({&to}, IfLocked::RowByRow);
    hold.WritesNoMemo(); // codes, texts and prices only
    ResetCalcErrors();
    ProgressStart(static_cast<int>(keys.items.size()), "데이타 복사");
    for (const std::string& raw : keys.items) {
        const std::string key = Key12(raw);
        ProgressStep(1, "[" + key + "]를 복사하고 있습니다.");
        if (!SeekExact(from, key) || from.Data().Deleted()) continue;
        const bool exists = SeekExact(to, key) && !to.Data().Deleted();
        // Chosen anew for each key, as one run can mix new and existing codes.
        const bool p[3] = {exists ? c.UP1 : c.SP1, exists ? c.UP2 : c.SP2, exists ? c.UP3 : c.SP3};
        std::vector<std::string> fields = {"F_CODE", "F_SCODE"};
        if (exists ? c.UDes : c.SDes) fields.push_back("F_DES");
        if (exists ? c.USize : c.SSize) fields.push_back("F_SIZE");
        for (int i = 0; i < 3; ++i)
            if (p[i]) fields.push_back(prefix + std::to_string(i + 1));
        if (p[0] || p[1] || p[2]) fields.push_back("F_QUNIT");
        fields.push_back("F_BIGO");
        const xbase::Status s = WriteRow(from.Data(), to.Data(), exists, fields);
        if (xbase::Done(s))
            ++(exists ? updated : added);
        else
            AddCalcError(FailureText(to, s), ClassJlme, ErrorRowKey(key));
    }
    ProgressEnd();
    ReportCopyErrors();
    return hold.Release(); // written out before the run counts as done (a failure is told)
}

} // namespace vyn
