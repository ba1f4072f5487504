/*
 * Checks a registered project and repairs what it can, in two stages. First the tables with an
 * outdated structure are rebuilt one by one while the project is closed; then the project is
 * opened and held, blank-code rows are deleted and missing list rows are made for detail lines. A
 * project of another data version goes no further than a notice or an offer to convert it, through
 * functions set beforehand in a shared port. Results gather in two texts, changes and errors,
 * which are shown together at the end.
 */
#include "projects/checkrepair.h"

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/openproject_reg.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// The one port behind both the setter and the getter, built on first use so that it is ready
// however early it is set.
ProjectConversionPort& Port() {
    static ProjectConversionPort port;
    return port;
}

// The orphan-line pass needs every table of the project to itself.
const char* const kLinesNotChecked =
    "프로젝트의 화일을 다른 곳에서 사용중이어서 목록없는 내역을 검사하지 못했습니다.\r";

using OldTest = bool (*)(const xbase::Table& t);

// A list table is old when it lacks one of the three fields or when F_INT4 is only one character
// wide. The early return also ensures that the width is never asked of a field that isn't there.
bool OldListTable(const xbase::Table& t) {
    for (const char* f : {"F_INT2", "F_INT3", "F_INT4"})
        if (t.FieldIndex(f) < 0) return true;
    return t.Field(t.FieldIndex("F_INT4")).width == 1;
}
// Here the old form shows in the width: F_CODE1 exactly one code wide. A table without the field
// doesn't count as old.
bool OldSummaryLines(const xbase::Table& t) {
    const int i = t.FieldIndex("F_CODE1");
    return i >= 0 && t.Field(i).width == CodeWidth;
}
bool OldTakeOff(const xbase::Table& t) {
    return t.FieldIndex("F_QUNIT") < 0;
}

// One table's check: how to recognise the old form, and the texts for progress and for each
// outcome. A further table needs only a new entry in kChecks.
struct StructureCheck {
    int table;
    // Gets the table opened read-only, so it may look at the fields but not change them.
    OldTest old;
    const char* progress;
    const char* changed;
    const char* notReplaced; // the old files could not be had or replaced
    const char* notCopied;   // the rows could not be copied
};

const StructureCheck kChecks[] = {
    {TblNCode2, OldListTable, "내역서 데이타 구조를 체크하고 있습니다",
     "내역서 구조를 알맞게 변경하였습니다.", "내역서를 체크하는데 다른 곳에서 사용중입니다.",
     "내역서를 체크하는데 다른 곳에서 사용중입니다."},
    {TblHCode2, OldListTable, "일위대가 데이타 구조를 체크하고 있습니다",
     "일위대가 구조를 알맞게 변경하였습니다.", "일위대가를 체크하는데 다른 곳에서 사용중입니다.",
     "일위대가를 체크하는데 다른 곳에서 사용중입니다."},
    {TblECode2, OldListTable, "중기사용료 데이타 구조를 체크하고 있습니다",
     "중기사용료 구조를 알맞게 변경하였습니다.",
     "중기사용료를 체크하는데 다른 곳에서 사용중입니다.",
     "중기사용료를 체크하는데 다른 곳에서 사용중입니다."},
    {TblJCode1, OldSummaryLines, "총괄집계장 데이타 구조를 체크하고 있습니다",
     "총괄집계장 구조를 알맞게 변경하였습니다.",
     "총괄집계장을 체크하는데 다른 곳에서 사용중입니다.(1)",
     "총괄집계장을 체크하는데 다른 곳에서 사용중입니다.(2)"},
    {TblQCode, OldTakeOff, "수량산출 데이타 구조를 체크하고 있습니다",
     "수량산출 데이타 구조를 알맞게 변경하였습니다.",
     "수량산출 데이타를 체크하는데 다른 곳에서 사용중입니다.(1)",
     "수량산출 데이타를 체크하는데 다른 곳에서 사용중입니다.(2)"},
};

// Tests one table and rebuilds it when old; the message goes into the
// report it belongs to.
void CheckStructure(const std::string& folder, const StructureCheck& c, const RepairHook& hook,
                    std::string& changes, std::string& errors) {
    const std::string file = ProjectTableFileName(c.table);
    const std::string path = FindFileNoCase(folder, file);
    bool old = false;
    {
        // The table lives only inside this block; it must be gone before the rebuild below
        // replaces its file.
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        // A missing file and one that won't open get the same message, and no rebuild is tried.
        if (path.empty() || !xbase::Done(t.Open(path, mode))) {
            errors += std::string(c.notReplaced) + "\r";
            return;
        }
        old = c.old(t);
    }
    if (!old) return;
    RebuildOptions options;
    options.title = file;
    const std::string base = ProjectTableBaseName(c.table);
    // Puts the table's base name in front of the rebuild's own arguments. The references are good
    // because the rebuild runs before this function returns.
    if (hook)
        options.hook = [&](RebuildStage stage, uint32_t count) { return hook(base, stage, count); };
    const int r = RebuildToDefinition(folder, file, *ProjectTableDefinition(c.table), options);
    if (r == UpgradeDone)
        changes += std::string(c.changed) + "\r";
    else if (r == UpgradeNotReplaced)
        errors += std::string(c.notReplaced) + "\r";
    else
        errors += std::string(c.notCopied) + "\r";
}

// Blank-code rows deleted, a list row made for each code of detail lines
// that the list lacks; `made` set when a list row was made. Empty when every
// write was done; the file and the reason of the first refused one otherwise
// (the walk stops there).
std::string RepairPair(TProjInfo& p, int detailIndex, int listIndex, bool& made) {
    TVynTable& list = p.Table(listIndex);
    TVynTable& detail = p.Table(detailIndex);
    // SeekExact below needs the list in this order, and the walk over the detail lines relies on
    // it to bring lines of one code together.
    list.SetOrder(1);
    detail.SetOrder(1);
    // The list is cleaned in full before the detail walk starts, so rows appended later are not
    // visited here.
    for (list.GoTop(); !list.Eof(); list.Skip(1)) {
        ProgressStep(1);
        if (IsBlank(list.Data().GetString("F_CODE")))
            if (std::string fault = DeleteRowOf(list); !fault.empty()) return fault;
    }
    detail.GoTop();
    while (!detail.Eof()) {
        const std::string code = detail.Data().GetString("F_CODE");
        if (IsBlank(code)) {
            ProgressStep(1);
            if (std::string fault = DeleteRowOf(detail); !fault.empty()) return fault;
            detail.Skip(1);
            continue;
        }
        // Asked once for each run of equal codes. With detail codes A, A, B and a list holding
        // only A, the first run is skipped over and one row is made for B. Should a code turn up
        // again later, the row already made is found.
        if (!list.Engine().SeekExact(code)) {
            xbase::Table& d = list.Data();
            // `s` carries the outcome of the append and then of the commit, so the single test
            // after the block covers both.
            xbase::Status s = d.Append();
            if (xbase::Done(s)) {
                RowPuts put;
                put(d.PutString("F_CODE", code));
                put(d.PutDouble("F_QQTY", 1));
                put(d.PutString("F_QUNIT", "식"));
                put(d.PutString("F_TF", "T"));
                put(d.PutString("F_AUTO", "Y"));
                s = put.Commit(d);
                // The half-made row is removed before the fault is returned, or the list would
                // keep an incomplete entry.
                if (!xbase::Done(s)) DropFailedRow(d, true);
            }
            if (!xbase::Done(s)) return TableFaultText(list, s);
            // Stays set even if a later write is refused; the caller then leaves it unannounced.
            made = true;
        }
        // Passes over the remaining lines of this code. The step comes before the test, so the
        // walk moves on at least one line each time.
        do {
            detail.Skip(1);
            ProgressStep(1);
        } while (!detail.Eof() && detail.Data().GetString("F_CODE") == code);
    }
    return {};
}

// The total for the progress bar: RepairPair steps once for each list row and once for each detail
// line it passes.
long CountRows(TProjInfo& p) {
    long n = 0;
    for (int i : {TblNCode2, TblHCode2, TblECode2, TblNCode1, TblHCode1, TblECode1})
        n += long(p.Table(i).Data().Count());
    return n;
}

// Any answer but Yes leaves the project as it is. An empty `convert` means that nobody supplied
// the conversion, and the user is told so only after agreeing.
void AskConversion(const char* text, const std::function<void()>& convert) {
    if (Ask(MsgKind::Question, text, MsgButtons::YesNo, MsgButton::None, "확인!") != MsgButton::Yes)
        return;
    if (convert)
        convert();
    else
        ShowNotReady("프로젝트 변환");
}

} // namespace

// Hands back the port that was in force, so a caller can put it back later.
ProjectConversionPort SetProjectConversionPort(ProjectConversionPort port) {
    ProjectConversionPort old = std::move(Port());
    Port() = std::move(port);
    return old;
}

const ProjectConversionPort& CurrentProjectConversionPort() {
    return Port();
}

// False means that the project isn't registered or that a write in the line repair failed. True
// doesn't mean that all is well: it is also the answer for a project of another version, for
// tables that couldn't be checked and for a project in use elsewhere.
bool CheckAndRepairProject(const std::string& codeIn, const RepairHook& hook) {
    // Trimmed and padded again to the full code width, so the register is searched with a code of
    // fixed length.
    const std::string code = PadRight(Variant(Trim(codeIn)), CodeWidth);
    ProgressStart(7, "프로젝트 화일을 검사하고 있습니다.");
    ProgressStep(1);
    if (IsBlank(code) || !SeekProjectRegister(code)) {
        ProgressEnd();
        ShowMessage(MsgKind::Error, "이 프로젝트는 프로젝트 관리에 등록이 되어 있지 않습니다.\r\r"
                                    "Refresh 작업을 수행십시오.");
        return false;
    }
    const std::string trimmed = Trim(code);
    // Reads the register row that SeekProjectRegister has just found, so no other register search
    // may come in between.
    const std::string folder = NormalizePath(Trim(RegText("F_LOC")));
    // A register row without a folder gets "0", which matches no branch below and ends in the
    // message for an unusable project.
    const std::string version = folder.empty() ? "0" : ProjectDataVersion(folder);
    if (version != "4") {
        ProgressEnd();
        const ProjectConversionPort& port = CurrentProjectConversionPort();
        std::function<void()> old;
        // Left empty when the port has no such function, which AskConversion answers with its
        // notice. The captured references hold because it is called, if at all, before this
        // function returns.
        if (port.convertOldProject) old = [&] { port.convertOldProject(version, trimmed, folder); };
        if (version == "4O") {
            std::function<void()> convert;
            if (port.convertProject) convert = [&] { port.convertProject(trimmed, folder); };
            AskConversion("Vyn 4.xx버전 프로젝트가 존재합니다.변환/등록하시겠습니까?", convert);
        } else if (version == "4A") {
            ShowMessage(MsgKind::Information, "압축보관된 프로젝트입니다.");
        } else if (version == "3") {
            AskConversion("Vyn 3.xx버전 프로젝트가 존재합니다.변환/등록하시겠습니까?", old);
        } else if (version == "3A") {
            ShowMessage(MsgKind::Information, "3.xx버전 압축된 프로젝트입니다.");
        } else if (version == "2") {
            AskConversion("Vyn 2.xx버전 프로젝트가 존재합니다.변환/등록하시겠습니까?", old);
        } else if (version == "2A") {
            ShowMessage(MsgKind::Information, "2.xx버전 압축된 프로젝트입니다.");
        } else {
            ShowMessage(MsgKind::Error, "사용할수 없는 프로젝트 입니다.");
        }
        return true;
    }

    std::string changes, errors;
    // Done before the project is opened, since a rebuild replaces table files. A table that fails
    // only adds a line to `errors`; the others are still checked.
    for (const StructureCheck& c : kChecks) {
        ProgressStep(1, c.progress);
        CheckStructure(folder, c, hook, changes, errors);
    }
    ProgressEnd();

    TProjInfo p;
    p.SetProjPath(folder);
    bool made = false, failed = false;
    if (p.Open(true)) {
        // Holds the project's tables for the whole pass; if that isn't granted, the pass is
        // skipped with a line in `errors` and does not count as failed.
        TableHold hold(p);
        if (hold.Ok()) {
            hold.WritesNoMemo(); // it deletes rows and adds list rows without memos
            ProgressStart(int(CountRows(p)), "데이타의 구성을 살피고 있습니다.");
            std::string fault;
            // Bill, unit-price and equipment tables in turn, detail first and list second. After
            // the first fault the remaining pairs are left alone.
            for (auto [detail, list] :
                 {std::pair{TblNCode1, TblNCode2}, {TblHCode1, TblHCode2}, {TblECode1, TblECode2}})
                if (fault.empty()) fault = RepairPair(p, detail, list, made);
            ProgressEnd();
            // A failed write-out is told by the release, naming the file.
            if (!hold.Release() && fault.empty()) failed = true;
            // A fault from RepairPair has not been shown yet, so it goes into the report; a failed
            // release has already been told and only sets `failed`.
            if (!fault.empty()) {
                errors += fault + "\r";
                failed = true;
            }
        } else {
            errors += kLinesNotChecked;
        }
        p.Open(false);
    } else {
        errors += "프로젝트의 화일을 열 수 없어서 목록없는 내역을 검사하지 못했습니다.\r";
        if (const std::string foreign = ForeignJournalText(p); !foreign.empty())
            errors += foreign + "\r";
    }
    // Structure changes are still reported here, because those rebuilds were finished before the
    // line repair began. List rows made before the stop are not mentioned.
    if (failed) {
        // The repair stopped at a refused write (named in the errors, or
        // told by the release): nothing is announced as done.
        if (!IsBlank(changes)) ShowMessage(MsgKind::Information, changes, "확인");
        if (!IsBlank(errors)) ShowMessage(MsgKind::Error, errors);
        return false;
    }
    if (made) changes += "목록없는 내역의목록을  만들었습니다.\r";

    // Both reports are shown when both have lines.
    if (!IsBlank(changes)) ShowMessage(MsgKind::Information, changes, "확인");
    if (!IsBlank(errors)) ShowMessage(MsgKind::Error, errors);
    // Reached with both texts blank only when nothing was rebuilt, no list row was made and no
    // check was missed. Deleting blank-code rows adds no line, so it can end here too.
    if (IsBlank(changes) && IsBlank(errors))
        ShowMessage(MsgKind::Information, "정상적인 데이타 입니다.", "");
    return true;
}

} // namespace vyn
