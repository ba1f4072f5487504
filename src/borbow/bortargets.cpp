/*
 * Builds and edits the list of work items a BOR or BOW run is to calculate, and starts that run
 * once the user agrees. BuildBorTargets gathers the items from the project's item table, and
 * CreateBorInfo writes them to a work-folder table indexed on BR_CODE. AddBorTarget and
 * ModifyBorTarget then change that table while the caller holds it open, finding rows by the code
 * padded to 12. BorHasRows links the list to the result table by telling which items already have
 * rows there.
 */
#include "borbow/bortargets.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/catalog.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

// Cuts or blank-fills to exactly n bytes, so that a seek matches the whole code field: "A01" at 12
// becomes "A01" and nine blanks, which cannot match "A0123".
std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

// Shifts only a to z, whatever the locale.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Stores the target in the current record. A put the record refuses is
// answered at the Commit (see xbase::Table::PutString).
xbase::Status StoreTarget(xbase::Table& d, const BorTarget& t) {
    xbase::Ignore(d.PutString("BR_FILE", t.file));
    xbase::Ignore(d.PutString("BR_CODE", t.code));
    xbase::Ignore(d.PutString("BR_TITLE", t.title));
    xbase::Ignore(d.PutDouble("BR_FSEQ", t.fromSeq));
    xbase::Ignore(d.PutDouble("BR_TSEQ", t.toSeq));
    // BR_ERR holds "O" when the target is marked done, else "X".
    xbase::Ignore(d.PutString("BR_ERR", t.done ? "O" : "X"));
    return d.Commit();
}

// The answer of a target list write the table refused: the file and why.
std::string TargetFault(const TVynTable& list, xbase::Status s) {
    return std::string(kBorTargetFault) + "\r" + TableFaultText(list, s);
}

} // namespace

const char* BorResultTable(bool bow) {
    return bow ? "PROJBOW.DBF" : "PROJBOR.DBF";
}

// A result table that is absent or cannot be opened counts as having no rows.
bool BorHasRows(TProjInfo& project, const std::string& code, bool bow) {
    if (FindFileNoCase(project.ProjPath, BorResultTable(bow)).empty()) return false;
    TVynTable t;
    if (!t.OpenTable(project.ProjPath, BorResultTable(bow), "CDX")) return false;
    t.SetOrder(1);
    // The index key is BM_CODE followed by BM_CODE1, so these 12 bytes are its leading part and
    // reach the item's first row whatever its resource key.
    const std::string key = Pad(Trim(code), 12);
    t.Engine().Seek(key, true);
    // The seek's own answer is not used: the row it stands on must carry this very code, as a
    // neighbouring item's row may be current instead.
    const bool found = !t.Eof() && t.Data().GetString("BM_CODE") == key;
    t.Close();
    return found;
}

std::vector<BorTarget> BuildBorTargets(TProjInfo& project, bool bow) {
    std::vector<BorTarget> out;
    TVynTable& n2 = project.Table(TblNCode2);
    if (!n2.Active()) return out;
    int number = 2;
    for (n2.GoTop(); !n2.Eof(); n2.Skip(1)) {
        const std::string code = Trim(n2.Data().GetString("F_CODE"));
        // The walk ends at the first code that fails the prefix test, so the wanted codes must
        // stand together at the front of the table's current order.
        if (!ValidateCodePrefix(code, "A", false)) break;
        BorTarget t;
        char buf[8];
        // Numbers start at "0002"; the remainder keeps them to the four characters of BR_FILE, so
        // the 9999th item gets "0000".
        std::snprintf(buf, sizeof buf, "%04d", number++ % 10000);
        t.file = buf;
        t.code = code;
        t.title = TrimRight(n2.Data().GetString("F_DES"));
        out.push_back(t);
    }
    for (BorTarget& t : out)
        t.done = BorHasRows(project, t.code, bow);
    return out;
}

bool CreateBorInfo(const std::string& workDir, TProjInfo& project,
                   const std::vector<BorTarget>& targets, bool bow) {
    const std::string name = bow ? "BOWINFO" : "BORINFO";
    DeleteFiles(TablePath(workDir, name + ".*"));
    // For BOR the project folder's copies go too; a BOW run leaves that folder's BOWINFO files
    // alone.
    if (!bow) DeleteFiles(TablePath(project.ProjPath, name + ".*"));
    static const FieldDef fields[] = {
        {"BR_FILE", 'C', 4, 0}, {"BR_CODE", 'C', 12, 0}, {"BR_TITLE", 'C', 60, 0},
        {"BR_FSEQ", 'N', 5, 0}, {"BR_TSEQ", 'N', 5, 0},  {"BR_ERR", 'C', 1, 0},
    };
    // Every failure is told: the file and why (the list is made again at
    // the next showing).
    const std::string path = TablePath(workDir, name + ".DBF");
    // Shows the failure and gives false, so each failing step can return it directly. An empty
    // fault falls back to the table's path with the general I/O error text.
    const auto unmade = [&](const std::string& fault) {
        ShowMessage(MsgKind::Error,
                    std::string(kBorTargetFault) + "\r" +
                        (fault.empty() ? PathText(std::filesystem::path(path)) + "\r" +
                                             xbase::StatusText(xbase::Status::IoError)
                                       : fault));
        return false;
    };
    if (!TVynTable::CreateTableFile(workDir, name + ".DBF", FoxDriver, fields)) return unmade("");
    TVynTable t;
    t.SetExclusive(true);
    if (!t.OpenTable(workDir, name + ".DBF", "CDX"))
        return unmade(t.OpenRefusal() == xbase::Status::Ok ? std::string()
                                                           : TableFaultText(t, t.OpenRefusal()));
    // Holds the first failure: the loop stops on it, and the index and flush are then passed over.
    xbase::Status s = xbase::Status::Ok;
    for (const BorTarget& target : targets) {
        s = t.Data().Append();
        if (xbase::Done(s)) s = StoreTarget(t.Data(), target);
        if (!xbase::Done(s)) break;
    }
    // The list and its index whole on the disk before the close, which then
    // has nothing left to write.
    if (xbase::Done(s) && CreateIndexTag(t, "CODE", "BR_CODE", "", &s) > 0) s = t.Engine().Flush();
    if (!xbase::Done(s)) {
        // The text is taken from t before it is closed.
        const std::string fault = TableFaultText(t, s);
        t.Close();
        return unmade(fault);
    }
    t.Close();
    // Reached only once the new list is complete; after a failure the project's RR_ files stay.
    DeleteFiles(TablePath(project.ProjPath, "RR_*.*"));
    return true;
}

// The first table holding the code wins, TblNCode2 before TblHCode2. An item with a blank
// description gives an empty string, not nullopt, so callers can test for existence alone.
std::optional<std::string> BorTargetName(TProjInfo& project, const std::string& code) {
    const std::string key = Pad(Upper(Trim(code)), 12);
    for (int table : {int(TblNCode2), int(TblHCode2)}) {
        TVynTable& t = project.Table(table);
        if (t.Active() && t.Engine().Seek(key, false)) return Trim(t.Data().GetString("F_DES"));
    }
    return std::nullopt;
}

// Gives nullopt on success, otherwise the message to show. The list must be on its BR_CODE order
// for the duplicate test to work.
std::optional<std::string> AddBorTarget(TVynTable& list, TProjInfo& project, BorTarget target,
                                        bool bow) {
    target.code = Upper(Trim(target.code));
    if (!BorTargetName(project, target.code)) return std::string("공종이 존재하지 않습니다.");
    if (list.Engine().Seek(Pad(target.code, 12), false))
        return std::string("동일 코드가 존재합니다.");
    // Added rows all share this fixed value instead of taking a running number.
    target.file = "100";
    target.done = BorHasRows(project, target.code, bow);
    xbase::Status s = list.Data().Append();
    if (xbase::Done(s)) s = StoreTarget(list.Data(), target);
    if (!xbase::Done(s)) return TargetFault(list, s);
    return std::nullopt;
}

// Changes only the title and the Seq range of an existing row; its code, file number and done mark
// stay as stored. Returns as AddBorTarget does.
std::optional<std::string> ModifyBorTarget(TVynTable& list, TProjInfo& project,
                                           const BorTarget& target) {
    const std::string code = Upper(Trim(target.code));
    if (!BorTargetName(project, code)) return std::string("공종이 존재하지 않습니다.");
    if (!list.Engine().Seek(Pad(code, 12), false)) return std::string(kBorTargetFault);
    xbase::Table& d = list.Data();
    // A put the record refuses is answered at the Commit.
    xbase::Ignore(d.PutString("BR_TITLE", target.title));
    xbase::Ignore(d.PutDouble("BR_FSEQ", target.fromSeq));
    xbase::Ignore(d.PutDouble("BR_TSEQ", target.toSeq));
    if (const xbase::Status s = d.Commit(); !xbase::Done(s)) return TargetFault(list, s);
    return std::nullopt;
}

// True means there are results to go on with: declining keeps whatever is stored, while accepting
// makes the answer depend on the new calculation alone, even if older results existed.
bool CheckBorResults(TProjInfo& project, const std::function<bool(TProjInfo&)>& calculate,
                     bool bow) {
    const bool stored = !FindFileNoCase(project.ProjPath, BorResultTable(bow)).empty();
    const std::string side = bow ? "Bow" : "Bor";
    const MsgButton answer =
        Ask(MsgKind::Question,
            stored ? "이미 계산된 " + side + " 데이터가 존재합니다. 갱신하시겠습니까?"
                   : side + "계산이 되지 않았습니다. " + side + "계산작업을 수행합니까?",
            MsgButtons::YesNo);
    if (answer != MsgButton::Yes) return stored;
    bool ready = false;
    // The lump-sum list exists only while a BOR calculation runs, and starts empty each time.
    if (!bow) LumpSumList.emplace();
    try {
        ready = calculate(project);
    } catch (const std::exception&) {
        // A calculation that throws may leave the work table open, so it is closed here before the
        // collected errors are shown.
        CloseCalcWorkTable();
        ShowCalcErrList(bow ? "BOW계산" : "BOR계산");
        ready = false;
    }
    // Runs after a caught exception as well, so no list is left over for a later run.
    if (!bow) LumpSumList.reset();
    return ready;
}

} // namespace vyn
