#include "core/vyntable.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/utils.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;
using xbase::Done;
using xbase::Status;

namespace {

const char* const kInUse = "다른 사용자가 사용하고 있습니다.";
const char* const kInUseAlone = "다른 사용자가 단독으로 사용하고 있습니다.";
const char* const kLocked = "다른 사용자가 잠그고 있습니다.";

bool EndsWithSeparator(const std::string& s) {
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// The kinds a table opens with.
bool KnownKind(const std::string& kind) {
    return kind == "CDX" || kind == "NTX" || kind == "NSX";
}

} // namespace

std::string TablePath(const std::string& folder, const std::string& fileName) {
    if (folder.empty() || EndsWithSeparator(folder)) return folder + fileName;
    return folder + "/" + fileName;
}

namespace {

std::string FolderOf(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && EndsWithSeparator(f))
        f.pop_back();
    return f;
}

std::string RegularFile(const PathResult& r) {
    if (!r || !r.exists) return {};
    std::error_code ec;
    if (r.type == fs::file_type::none ? !fs::is_regular_file(r.path, ec)
                                      : r.type != fs::file_type::regular)
        return {};
    return r.path.string();
}

} // namespace

std::string FindFileNoCase(const std::string& folder, const std::string& fileName) {
    const std::string f = FolderOf(folder);
    if (f.empty() || fileName.empty()) return {};
    return RegularFile(JoinPath(fs::path(f), fileName));
}

FolderListing ListFolder(const std::string& folder) {
    return FolderListing(fs::path(FolderOf(folder)));
}

std::string FindFileNoCase(const FolderListing& listed, const std::string& fileName) {
    if (listed.Folder().empty() || fileName.empty()) return {};
    return RegularFile(listed.Join(fileName));
}

struct TVynTable::Impl {
    xbase::Area area;
    std::string folder;
    std::string file;
    std::string kind = "CDX";
    bool exclusive = false;
    bool scratch = false;
    bool opened = false;
    int held = 0;                              // Hold() depth
    xbase::Status refused = xbase::Status::Ok; // the last open's failure
    std::string refusedFile; // the file the last open's failure came from, if known
    std::string workFault;                     // see WorkFault
    std::string workRefusal;                   // see WorkRefusal
};

TVynTable::TVynTable() : d_(std::make_unique<Impl>()) {}

TVynTable::~TVynTable() {
    Close();
}

xbase::Area& TVynTable::Engine() {
    return d_->area;
}
xbase::Table& TVynTable::Data() {
    return d_->area.table();
}

bool TVynTable::SetDatabaseName(const std::string& folder) {
    if (Active()) return false;
    d_->folder = folder;
    return true;
}

bool TVynTable::SetTableName(const std::string& fileName) {
    if (Active()) return false;
    d_->file = fileName;
    return true;
}

const std::string& TVynTable::DatabaseName() const {
    return d_->folder;
}
const std::string& TVynTable::TableName() const {
    return d_->file;
}
void TVynTable::SetExclusive(bool exclusive) {
    d_->exclusive = exclusive;
}
bool TVynTable::Exclusive() const {
    return d_->exclusive;
}
void TVynTable::SetScratch(bool scratch) {
    d_->scratch = scratch;
}
bool TVynTable::Active() const {
    return d_->area.IsOpen();
}
bool TVynTable::Opened() const {
    return d_->opened && Active();
}
std::string TVynTable::Path() const {
    return TablePath(d_->folder, d_->file);
}

namespace {

// Opens the dataset named by folder and file (found whatever the case of the
// name) with the index kind.
Status OpenArea(xbase::Area& area, const std::string& folder, const std::string& file,
                const std::string& kind, bool exclusive, bool scratch, bool production = true,
                const FolderListing* listed = nullptr) {
    std::string path = listed ? FindFileNoCase(*listed, file) : FindFileNoCase(folder, file);
    if (path.empty()) return Status::NotFound;
    xbase::IndexKind k;
    if (!xbase::ParseIndexKind(kind, k) || k == xbase::IndexKind::Idx) return Status::BadArgument;
    xbase::OpenMode mode;
    mode.exclusive = exclusive;
    mode.scratch = scratch;
    Status s = area.Open(path, mode, k, production);
    // A damaged production index leaves nothing half open (`s` answers).
    if (!Done(s)) xbase::Ignore(area.Close());
    return s;
}

// "folder/file", a line break and the sentence, as an error box. Faults other
// than another user's hold are named as what they are.
std::string RefusalText(const std::string& folder, const std::string& file, const char* sentence,
                        Status s) {
    return PathText(fs::path(TablePath(folder, file))) + "\r" +
           (s == Status::InUse || s == Status::LockFailed ? sentence : xbase::StatusText(s));
}

void ShowRefusal(const std::string& folder, const std::string& file, const char* sentence,
                 Status s) {
    ShowMessage(MsgKind::Error, RefusalText(folder, file, sentence, s));
}

// ShowRefusal naming the file whose sync or journal write failed, when one
// did (a memo file or a run journal beside the table): its true reason.
// `tail`, when given, ends the same box (from a line break on).
void ShowFault(xbase::Area& area, const std::string& folder, const std::string& file,
               const char* sentence, Status s, const std::string& tail = {}) {
    std::string failed = area.IsOpen() ? area.FailedFile() : std::string();
    if (failed.empty() && area.IsOpen() && area.table().SyncLost())
        failed = area.table().FailedFile();
    if (failed.empty() || s == Status::InUse || s == Status::LockFailed)
        ShowMessage(MsgKind::Error, RefusalText(folder, file, sentence, s) + tail);
    else
        ShowMessage(MsgKind::Error,
                    PathText(fs::path(failed)) + "\r" + xbase::StatusText(s) + tail);
}

// The file a closed area names as the one that failed (an index or memo
// file, a journal), empty when none.
const std::string& ClosedFailedFile(xbase::Area& area) {
    return area.FailedFile().empty() ? area.table().FailedFile() : area.FailedFile();
}

bool SameFileName(const std::string& a, const std::string& b) {
    return UpperAscii(a) == UpperAscii(b);
}

} // namespace

xbase::Status TVynTable::OpenRefusal() const {
    return d_->refused;
}

void TVynTable::NoteOpen(Status s) {
    d_->refused = Done(s) ? Status::Ok : s;
    d_->refusedFile = Done(s) ? std::string() : ClosedFailedFile(d_->area);
}

namespace {

// The file a failure is told with: the other file of the table that failed
// (`failed`) for a refused write or sync, the table's own otherwise.
std::string FaultText(const std::string& failed, const std::string& table, Status s) {
    const std::string& file = s == Status::IoError && !failed.empty() ? failed : table;
    return PathText(fs::path(file)) + "\r" + xbase::StatusText(s);
}

} // namespace

std::string TableFaultText(const TVynTable& t, Status s) {
    // The table's file as it is named on the disk.
    const std::string found = FindFileNoCase(t.DatabaseName(), t.TableName());
    return FaultText(t.FailedFile(), found.empty() ? t.Path() : found, s);
}

std::string RunLeftLine(bool wrote) {
    return wrote ? std::string("\r") + kRunLeftText : std::string();
}

std::string EngineFaultText(const xbase::Table& t, Status s) {
    return FaultText(t.FailedFile(), t.Path(), s);
}

std::string AreaFaultText(xbase::Area& area, const std::string& tablePath, Status s) {
    return FaultText(ClosedFailedFile(area), tablePath, s);
}

std::string OpenFaultLine(const TVynTable& t) {
    return t.OpenRefusal() == Status::Ok ? std::string() : "\r" + TableFaultText(t, t.OpenRefusal());
}

std::string ForeignJournalText(const TVynTable& t) {
    if (t.OpenRefusal() != Status::ForeignJournal) return {};
    return TableFaultText(t, Status::ForeignJournal);
}

bool IsForeignJournalText(std::string_view text) {
    return text.find(xbase::StatusText(Status::ForeignJournal)) != std::string_view::npos;
}

bool TVynTable::OpenTable(const std::string& folder, const std::string& file,
                          const std::string& indexKind) {
    return Open(folder, file, indexKind, nullptr);
}

bool TVynTable::OpenTable(const std::string& folder, const std::string& file,
                          const std::string& indexKind, const FolderListing& listed) {
    return Open(folder, file, indexKind, &listed);
}

bool TVynTable::Open(const std::string& folderIn, const std::string& fileIn,
                     const std::string& indexKind, const FolderListing* listed) {
    std::string folder = TrimSpaces(folderIn);
    std::string file = TrimSpaces(fileIn);
    if (d_->opened || Active()) Close();
    if (!SetDatabaseName(folder) || !SetTableName(file)) return false;
    if (!KnownKind(indexKind)) return false;
    d_->kind = indexKind;
    const Status s =
        OpenArea(d_->area, folder, file, indexKind, d_->exclusive, d_->scratch, true, listed);
    NoteOpen(s);
    if (!Done(s)) return false;
    d_->opened = true;
    return true;
}

bool TVynTable::OpenExclusive(const std::string& folder, const std::string& file,
                              const std::string& indexKind) {
    if (Active()) Close();
    if (!SetDatabaseName(folder) || !SetTableName(file)) return false;
    if (FindFileNoCase(folder, file).empty() || !KnownKind(indexKind)) return false;
    d_->kind = indexKind;
    d_->exclusive = true;
    Status s = OpenArea(d_->area, folder, file, indexKind, true, d_->scratch);
    NoteOpen(s);
    if (!Done(s)) {
        ShowRefusal(folder, file, kInUse, s);
        return false;
    }
    return true;
}

void TVynTable::Close() {
    // A run's failure was told by its Release; what a close still writes
    // out of a table no run held is the caller's to have synced before.
    if (d_->area.IsOpen()) xbase::Ignore(d_->area.Close());
    d_->opened = false;
    d_->held = 0;
}

bool TVynTable::Reopen() {
    if (!Active()) return true;
    int order = IndexOrd();
    uint32_t recno = RecNo();
    // The order and record are taken back below; a close that fails leaves
    // a run's failure to the table's next release (the reopened handle's).
    xbase::Ignore(d_->area.SetOrder(0));
    xbase::Ignore(d_->area.Close());
    const Status s = OpenArea(d_->area, d_->folder, d_->file, d_->kind, d_->exclusive, d_->scratch);
    NoteOpen(s);
    if (!Done(s)) {
        d_->opened = false;
        return false;
    }
    if (d_->held > 0 && d_->area.Hold() != Status::Ok) {
        ShowFault(d_->area, d_->folder, d_->file, kLocked, Status::LockFailed);
        return false;
    }
    bool ok = SetOrder(order);
    return Go(recno) && ok;
}

bool TVynTable::Hold() {
    if (d_->held > 0 || !Active()) {
        if (Active()) ++d_->held;
        return true;
    }
    Status s = d_->area.Hold();
    if (s != Status::Ok) {
        ShowFault(d_->area, d_->folder, d_->file, kLocked, s);
        return false;
    }
    d_->held = 1;
    return true;
}

bool TVynTable::HoldWhole() {
    if (!Hold()) return false;
    if (!Active() || !d_->area.Held()) return true;
    const Status s = d_->area.table().AllOrNothing();
    if (s == Status::Ok) return true;
    // Nothing of the run is written yet: `s` is told.
    xbase::Ignore(Release());
    ShowFault(d_->area, d_->folder, d_->file, kLocked, s);
    return false;
}

bool TVynTable::Release() {
    return Release(false, false) == Standing::Written;
}

Standing TVynTable::ReleaseStanding() {
    return Release(true, false);
}

Standing TVynTable::Release(bool standing, bool runWrote) {
    if (d_->held == 0) return Standing::Written;
    if (--d_->held > 0) return Standing::Written;
    // Asked before the release, which ends the run.
    const bool whole = d_->area.table().InWholeRun();
    const bool wrote = runWrote || d_->area.table().RunWrote();
    Status s = d_->area.Release();
    if (s == Status::Ok) return Standing::Written;
    // Read at once: the next release of the area answers anew.
    const bool indexAlone = d_->area.IndexFailed();
    ShowFault(d_->area, d_->folder, d_->file, kLocked, s,
              standing && indexAlone ? std::string("\r") + kIndexAgainText
                                     : RunLeftLine(!whole && wrote && !indexAlone));
    // A run that is all or nothing is taken back by the next open: now.
    if (d_->area.Held() && d_->area.table().RunFailed()) Reopen();
    return standing && indexAlone ? Standing::IndexAgain : Standing::Failed;
}

std::string TVynTable::FailedFile() const {
    // Closed: the file a refused open failed at, else the one the engine's
    // own close (Engine().Close(), its write-out and syncs) refused.
    if (!Active()) return d_->refusedFile.empty() ? ClosedFailedFile(d_->area) : d_->refusedFile;
    const std::string& released = d_->area.FailedFile();
    return released.empty() ? d_->area.table().FailedFile() : released;
}

bool TVynTable::Held() const {
    return d_->held > 0;
}

bool TVynTable::HeldOnce() const {
    return d_->held == 1;
}

int TVynTable::IndexOrd() const {
    return Active() ? d_->area.IndexOrd() : 0;
}
uint32_t TVynTable::RecNo() const {
    return Active() ? d_->area.RecNo() : 0;
}
bool TVynTable::GoTop() {
    return Active() && Done(d_->area.GoTop());
}
bool TVynTable::GoBottom() {
    return Active() && Done(d_->area.GoBottom());
}
bool TVynTable::Skip(int64_t count) {
    return Active() && Done(d_->area.Skip(count));
}
bool TVynTable::Eof() const {
    return !Active() || d_->area.Eof();
}
bool TVynTable::Bof() const {
    return !Active() || d_->area.Bof();
}
bool TVynTable::SetOrder(int order) {
    return Active() && Done(d_->area.SetOrder(order));
}
bool TVynTable::Go(uint32_t recno) {
    return Active() && Done(d_->area.Go(recno));
}

const std::string& TVynTable::WorkFault() const {
    return d_->workFault;
}

const std::string& TVynTable::WorkRefusal() const {
    return d_->workRefusal;
}

bool TVynTable::ExclusiveWork(bool production, const std::function<Status(xbase::Area&)>& work) {
    d_->workFault.clear();
    d_->workRefusal.clear();
    bool wasOpen = Active();
    int order = IndexOrd();
    const int held = d_->held;
    if (wasOpen) xbase::Ignore(d_->area.SetOrder(0)); // put back by restore()
    // The shared handle writes out what it still holds (an edit pending, a
    // run held) before the table is had alone: when that is refused the
    // work is not done, and the file that failed is told.
    const Status closed = d_->area.IsOpen() ? d_->area.Close() : Status::Ok;
    Close();
    const std::string folder = d_->folder;
    const std::string file = d_->file;
    const std::string kind = d_->kind;
    auto restore = [&] {
        d_->exclusive = false;
        if (wasOpen && OpenTable(folder, file, kind)) {
            if (held > 0 && d_->area.Hold() == Status::Ok) d_->held = held;
            if (order > 0) SetOrder(order);
        }
    };
    // The table's file as it is named on the disk.
    const auto onDisk = [&] {
        const std::string found = FindFileNoCase(folder, file);
        return found.empty() ? TablePath(folder, file) : found;
    };
    if (!Done(closed)) {
        d_->workFault = FaultText(ClosedFailedFile(d_->area), onDisk(), closed);
        ShowMessage(MsgKind::Error, d_->workFault);
        restore();
        return false;
    }
    d_->exclusive = true;
    Status s = OpenArea(d_->area, folder, file, kind, true, d_->scratch, production);
    if (!Done(s)) {
        d_->workRefusal = RefusalText(folder, file, kInUseAlone, s);
        if (s != Status::NotFound && s != Status::BadArgument)
            ShowMessage(MsgKind::Error, d_->workRefusal);
        restore();
        return false;
    }
    Status w = work(d_->area);
    xbase::Ignore(d_->area.SetOrder(0)); // closed next: the close answers
    Status c = d_->area.Close();
    if (!Done(w) || !Done(c))
        d_->workFault = FaultText(ClosedFailedFile(d_->area), onDisk(), Done(w) ? c : w);
    restore();
    return Done(w) && Done(c);
}

bool TVynTable::Pack() {
    return ExclusiveWork(true, [](xbase::Area& a) { return a.Pack(); });
}

bool TVynTable::Zap() {
    return ExclusiveWork(true, [](xbase::Area& a) { return a.Zap(); });
}

bool TVynTable::RebuildTag(const std::string& tag, const std::string& keyExpr,
                           const std::string& indexFile) {
    std::string file = TrimSpaces(indexFile);
    if (!file.empty() && fs::path(file).extension().empty()) file += ".CDX";
    // Is it the production index (same base name as the table)? Then the
    // table is opened without it, and the new file, made aside once we hold
    // the table alone, takes the old one's place whole.
    fs::path table(d_->file);
    bool production =
        file.empty() || (SameFileName(fs::path(file).stem().string(), table.stem().string()) &&
                         SameFileName(fs::path(file).extension().string(), ".CDX") &&
                         fs::path(file).parent_path().empty());
    std::string folder = d_->folder;
    return ExclusiveWork(!production, [&](xbase::Area& a) {
        // A key the table cannot evaluate must not cost the old index.
        xbase::Expression probe;
        if (Status s = probe.Compile(keyExpr, a.table()); s != Status::Ok) return s;
        if (!file.empty())
            if (std::string old = FindFileNoCase(folder, file); !old.empty()) file = old;
        int order = 0;
        Status s = a.IndexTagAnew(production ? "" : file, tag, keyExpr, "", false, false, order);
        if (!Done(s)) return s;
        return a.Pack();
    });
}

bool TVynTable::CreateIndex(const std::string& indexFile, const std::string& tag,
                            const std::string& keyExpr, int option, bool descending,
                            const std::string& condition, const std::string& indexKind) {
    xbase::IndexKind kind;
    if (!xbase::ParseIndexKind(indexKind, kind)) return false;
    bool single = kind == xbase::IndexKind::Ntx || kind == xbase::IndexKind::Idx;
    bool unique = option == 1;
    std::string file = TrimSpaces(indexFile);
    bool wasOpen = Active();
    bool ok = ExclusiveWork(true, [&](xbase::Area& a) {
        int built = 0;
        return single ? a.Index(file, keyExpr, condition, descending, unique, kind, built)
                      : a.IndexTag(file, tag, keyExpr, condition, descending, unique, built);
    });
    if (!ok || !wasOpen) return ok;
    // The open table takes the new index as its order.
    int order = 0;
    if (!file.empty()) {
        std::string path = FindFileNoCase(d_->folder, file);
        if (path.empty() && fs::path(file).extension().empty())
            path = FindFileNoCase(d_->folder, file + (single ? "." + indexKind : ".CDX"));
        bool isProduction = !path.empty() && fs::path(path) == fs::path(d_->area.ProductionPath());
        if (!isProduction && (path.empty() || !Done(d_->area.IndexOpen(path, order)))) return false;
    }
    if (!single) order = d_->area.TagArea(tag);
    return order > 0 && SetOrder(order);
}

bool TVynTable::CreateTableFile(const std::string& path, int driver,
                                std::span<const FieldDef> fields, Status* why) {
    Status s = Status::BadArgument;
    if (driver == FoxDriver && !fields.empty()) {
        xbase::CreateOptions options;
        options.overwrite = false;
        s = xbase::Table::Create(path, XbaseFieldDefs(fields), options);
    }
    if (why) *why = s;
    return Done(s);
}

bool TVynTable::CreateTableFile(const std::string& folder, const std::string& fileName, int driver,
                                std::span<const FieldDef> fields) {
    return CreateTableFileTold(folder, fileName, driver, fields).empty();
}

std::string TVynTable::CreateTableFileTold(const std::string& folder, const std::string& fileName,
                                           int driver, std::span<const FieldDef> fields) {
    const PathResult native = JoinPath(fs::path(FolderOf(folder)), fileName);
    if (!native) return native.error;
    Status s = Status::Ok;
    if (CreateTableFile(native.path.string(), driver, fields, &s)) return {};
    // The engine says only that the disk refused: the errno of the place says why.
    return PathText(native.path) + "\r" +
           (s == Status::IoError ? FileWriteReason(native.path) : xbase::StatusText(s));
}

std::vector<xbase::FieldDef> XbaseFieldDefs(std::span<const FieldDef> fields) {
    std::vector<xbase::FieldDef> defs;
    defs.reserve(fields.size());
    for (const FieldDef& f : fields)
        defs.push_back({UpperAscii(f.name), f.type, static_cast<uint16_t>(f.width),
                        static_cast<uint8_t>(f.decimals)});
    return defs;
}

int CreateIndexTag(TVynTable& table, const std::string& tag, const std::string& keyExpr,
                   const std::string& condition, xbase::Status* why) {
    if (why) *why = Status::NotOpen;
    if (!table.Active()) return -1;
    int order = 0;
    const Status s = table.Engine().IndexTag("", tag, keyExpr, condition, false, false, order);
    if (why) *why = Done(s) && order <= 0 ? Status::NotFound : s;
    if (!Done(s) || order <= 0) return -1;
    if (!table.SetOrder(order)) {
        if (why) *why = Status::IoError;
        return -1;
    }
    return order;
}

bool IndexFileStands(const std::string& folder, const std::string& indexName) {
    const std::string path = FindFileNoCase(folder, indexName);
    return !path.empty() && !xbase::CdxFile::NeverWritten(path);
}

bool OpenWithTags(TVynTable& table, const std::string& folder, const std::string& fileName,
                  std::span<const TagDef> tags, const FolderListing* listed) {
    auto open = [&] {
        return listed ? table.OpenTable(folder, fileName, "CDX", *listed)
                      : table.OpenTable(folder, fileName, "CDX");
    };
    auto has = [&](const TagDef& tag) { return table.Engine().TagArea(tag.tag) > 0; };
    table.SetExclusive(false);
    if (!open()) return false;
    if (std::ranges::all_of(tags, has)) return true;
    // Looked at again once held alone: another user may have built them.
    table.Close();
    table.SetExclusive(true);
    bool built = open();
    for (const TagDef& tag : tags)
        built = built && (has(tag) || CreateIndexTag(table, tag.tag, tag.key, tag.condition) > 0);
    table.Close();
    table.SetExclusive(false);
    return built && open();
}

} // namespace vyn
