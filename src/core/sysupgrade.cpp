#include "core/sysupgrade.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "core/catalog.h"
#include "core/progress.h"
#include "core/systables.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/area.h"
#include "xbase/dbfformat.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

namespace vyn {

namespace fs = std::filesystem;
using xbase::Done;
using xbase::Status;

namespace {

constexpr int MaxConvertFields = 50;
constexpr const char* kStagingInfix = ".upgrade-";
constexpr const char* kJournal = "REBUILD";
constexpr const char* kLockSuffix = ".upgrade-lock";

// The replacement lock of the table `stem` in `folder` (see
// TableSetReplacement): a write lock of an open file description on
// ".<STEM>.upgrade-lock", the stem in upper case so that every spelling of
// the table takes the same lock.
fs::path LockPath(const fs::path& folder, const std::string& stem) {
    return folder / ("." + UpperAscii(stem) + kLockSuffix);
}

// Takes the lock, trying again for `waitMs` while another holds it; answers
// its descriptor, or -errno (-EBUSY: held by another). Its holder removes
// the file before letting the lock go: a lock taken on a file no longer at
// the name is let go and the name opened again.
int TakeReplaceLock(const fs::path& folder, const std::string& stem, int waitMs) {
    const fs::path path = LockPath(folder, stem);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return -errno;
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
            struct stat held {}, named {};
            if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return fd;
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN && error != EACCES) return -error;
        if (std::chrono::steady_clock::now() >= until) return -EBUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Removes the lock's file and lets the lock go.
void LetGoReplaceLock(int& fd, const fs::path& folder, const std::string& stem) {
    if (fd < 0) return;
    ::unlink(LockPath(folder, stem).c_str());
    ::close(fd);
    fd = -1;
}

// The lock held while the object lives (fd < 0: not taken, -errno).
struct ReplaceLock {
    ReplaceLock(const fs::path& f, const std::string& s, int waitMs)
        : folder(f), stem(s), fd(TakeReplaceLock(f, s, waitMs)) {}
    ~ReplaceLock() { LetGoReplaceLock(fd, folder, stem); }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;
    fs::path folder;
    std::string stem;
    int fd;
};

// A fresh private folder beside the table, on its file system; empty when
// none could be made.
fs::path MakeStagingDir(const fs::path& folder, const std::string& stem) {
    std::string templ = (folder / ("." + stem + kStagingInfix + "XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return fs::path(buf.data());
}

// The files of one table in a folder: the DBF and the index and memo files
// of the same base name, found whatever their letter case. *error (when
// given) gets the errno of a listing that failed.
std::vector<fs::path> TableFiles(const fs::path& folder, const std::string& stem,
                                 int* error = nullptr) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        fs::path p = it->path();
        std::string ext = UpperAscii(p.extension().string());
        if (EqualsNoCase(p.stem().string(), stem) &&
            (ext == ".DBF" || ext == ".CDX" || ext == ".FPT" || ext == ".DBT"))
            out.push_back(p);
    }
    if (error) *error = ec.value();
    return out;
}

// Moves each file into `to` under the same name, `before` asked before each
// rename (false: the rename is not made); on a failure moves the ones
// already moved back and answers false, with the errno and the file in
// *error and *failed when given.
bool MoveFiles(const std::vector<fs::path>& files, const fs::path& to, std::vector<fs::path>* moved,
               const std::function<bool()>& before, int* error = nullptr,
               fs::path* failed = nullptr) {
    std::vector<std::pair<fs::path, fs::path>> done;
    for (const fs::path& f : files) {
        fs::path dest = to / f.filename();
        std::error_code ec;
        if (before())
            fs::rename(f, dest, ec);
        else
            ec = std::make_error_code(std::errc::operation_canceled);
        if (ec) {
            if (error) *error = ec.value();
            if (failed) *failed = dest;
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                fs::rename(it->second, it->first, ec);
            return false;
        }
        done.emplace_back(f, dest);
    }
    if (moved)
        for (auto& d : done)
            moved->push_back(d.second);
    return true;
}

// What a file holds: its size and two checksums of all its bytes. A copy
// of the folder (new inodes, other times) still matches, and another
// table's file of the same name does not.
struct FileSum {
    uint64_t size = 0;
    uint32_t crc = 0, adler = 0;
    bool operator==(const FileSum&) const = default;
};

std::optional<FileSum> SumOf(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    FileSum sum;
    sum.crc = uint32_t(crc32(0L, Z_NULL, 0));
    sum.adler = uint32_t(adler32(0L, Z_NULL, 0));
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::vector<unsigned char> buf(size_t(1) << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        sum.size += uint64_t(n);
        sum.crc = uint32_t(crc32(sum.crc, buf.data(), uInt(n)));
        sum.adler = uint32_t(adler32(sum.adler, buf.data(), uInt(n)));
    }
    ::close(fd);
    return ok ? std::optional<FileSum>(sum) : std::nullopt;
}

// Which file a path is by device and inode (journals of earlier versions
// name files so).
struct FileId {
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t sec = 0, nsec = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                  int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

// One file a rebuild journal names: by its extension and what it holds
// (or, in an earlier version's journal, by device and inode).
struct JournalFile {
    std::string ext; // upper case, with the dot
    FileSum sum;
    std::optional<FileId> id;
};

// The journal of a rebuild's replacing step: the old and the new table's
// files, each by what it is. A recovery acts only on files it names.
struct RebuildJournal {
    std::vector<JournalFile> old, fresh;
};

constexpr const char* kJournalHead = "SUMS";

// Whether the file at `p` is the one the entry names; `sums` keeps what
// was read of each path.
bool Is(const JournalFile& entry, const fs::path& p,
        std::map<fs::path, std::optional<FileSum>>& sums) {
    if (entry.id) return IdOf(p) == entry.id;
    if (UpperAscii(p.extension().string()) != entry.ext) return false;
    std::error_code ec;
    const uintmax_t size = fs::file_size(p, ec);
    if (ec || size != entry.sum.size) return false;
    auto it = sums.find(p);
    if (it == sums.end()) it = sums.emplace(p, SumOf(p)).first;
    return it->second == entry.sum;
}

// Written whole, synced, and renamed into the staging folder, which is
// synced with its own entry in the table's folder; `before` is asked
// before the rename.
bool WriteRebuildJournal(const fs::path& staging, const fs::path& dir,
                         const std::vector<fs::path>& oldFiles,
                         const std::vector<fs::path>& newFiles,
                         const std::function<bool()>& before) {
    std::string text = std::string(kJournalHead) + "\n";
    for (const auto& [letter, files] : {std::pair{'O', &oldFiles}, std::pair{'N', &newFiles}})
        for (const fs::path& f : *files) {
            const std::optional<FileSum> sum = SumOf(f);
            const std::string ext = UpperAscii(f.extension().string());
            if (!sum || ext.empty()) return false;
            text += std::string(1, letter) + " " + ext + " " + std::to_string(sum->size) + " " +
                    std::to_string(sum->crc) + " " + std::to_string(sum->adler) + "\n";
        }
    text += "END\n";
    // Through the writer of whole files; the folders' syncs are this
    // journal's own (it counts only once its name is on the disk).
    AsideFile journal(staging / kJournal);
    return journal.Descriptor() >= 0 &&
           ::write(journal.Descriptor(), text.data(), text.size()) == ssize_t(text.size()) &&
           before() && journal.Place() && SyncToDisk(staging) && SyncToDisk(dir);
}

std::optional<RebuildJournal> ReadRebuildJournal(const fs::path& staging) {
    std::ifstream in(staging / kJournal, std::ios::binary);
    RebuildJournal j;
    std::string line;
    bool sums = false;
    for (bool first = true; std::getline(in, line); first = false) {
        if (line == "END") return j;
        if (first && line == kJournalHead) {
            sums = true;
            continue;
        }
        std::istringstream fields(line);
        char letter = 0;
        JournalFile file;
        bool read = false;
        if (sums) {
            read = bool(fields >> letter >> file.ext >> file.sum.size >> file.sum.crc >>
                        file.sum.adler);
        } else {
            FileId id;
            read = bool(fields >> letter >> id.dev >> id.ino >> id.size >> id.sec >> id.nsec);
            file.id = id;
        }
        if (!read || (letter != 'O' && letter != 'N')) return std::nullopt;
        (letter == 'O' ? j.old : j.fresh).push_back(file);
    }
    return std::nullopt; // cut short: never renamed into place
}

// The old files go first, then the journal: a removal cut short leaves a
// journal only while the old files it names may still be needed.
void DropStaging(const fs::path& staging, const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(staging / "old", ec);
    if (fs::remove(staging / kJournal, ec)) SyncToDisk(staging);
    fs::remove_all(staging, ec);
    SyncToDisk(dir);
}

// The replacing step of a structure change and of a table-set replacement:
// the new files of `staging` synced, the journal naming both sets written,
// the table's files in `dir` moved into staging/old and the new ones renamed
// into their place (`renaming` asked before each rename, `replacing` between
// the two moves), the folder synced. UpgradeDone when the new set stands on
// the disk (FinishPlaced then drops the old one); UpgradeNotCreated when a
// new file could not be synced, UpgradeNotReplaced when a rename or the
// folder's sync after the renames failed, each with the old set back in
// place (or, when it could not be put back, aside with the journal for the
// next recovery), the errno and file in *error and *failed.
int PlaceStaged(const fs::path& dir, const std::string& stem, const fs::path& staging,
                const std::function<bool()>& renaming, const std::function<bool()>& replacing,
                int& error, fs::path& failed) {
    const fs::path aside = staging / "old";
    std::error_code ec;
    fs::create_directory(aside, ec);
    if (ec) {
        error = ec.value();
        failed = aside;
        return UpgradeNotReplaced;
    }
    // Both sets listed whole: an old file not seen would stay beside the new set.
    int listed = 0, listedNew = 0;
    const std::vector<fs::path> oldFiles = TableFiles(dir, stem, &listed);
    const std::vector<fs::path> newFiles = TableFiles(staging, stem, &listedNew);
    if (listed != 0 || listedNew != 0) {
        error = listed != 0 ? listed : listedNew;
        failed = listed != 0 ? dir : staging;
        return UpgradeNotReplaced;
    }
    for (const fs::path& f : newFiles)
        if ((error = SyncPath(f)) != 0) {
            failed = dir / f.filename();
            return UpgradeNotCreated;
        }
    errno = 0;
    if (!WriteRebuildJournal(staging, dir, oldFiles, newFiles, renaming)) {
        error = errno != 0 ? errno : ECANCELED;
        failed = staging;
        return UpgradeNotReplaced;
    }
    std::vector<fs::path> movedAside, movedIn;
    if (!MoveFiles(oldFiles, aside, &movedAside, renaming, &error, &failed))
        return UpgradeNotReplaced;
    // The new files back in the private folder and the old ones in their
    // place, on the disk before the caller drops the journal (a failed sync
    // here leaves what the failure already told).
    auto putBack = [&]() {
        for (const fs::path& f : movedIn)
            fs::rename(f, staging / f.filename(), ec);
        for (const fs::path& f : movedAside)
            fs::rename(f, dir / f.filename(), ec);
        SyncPath(dir);
    };
    if (!replacing()) {
        error = ECANCELED;
        failed = dir;
        putBack();
        return UpgradeNotReplaced;
    }
    if (!MoveFiles(newFiles, dir, &movedIn, renaming, &error, &failed)) {
        putBack();
        return UpgradeNotReplaced;
    }
    // The placement on the disk before the run is done: a sync that fails
    // is the run's failure, with the old set back.
    if ((error = SyncPath(dir)) != 0) {
        failed = dir;
        putBack();
        return UpgradeNotReplaced;
    }
    return UpgradeDone;
}

// After PlaceStaged put the new set in place (and synced its folder): the
// old files go only once their moves aside are on the disk too.
void FinishPlaced(const fs::path& dir, const fs::path& staging) {
    if (SyncPath(staging / "old") == 0) DropStaging(staging, dir);
}

// Removes a private folder that was not placed, unless old files a failed
// put-back left aside are the only copy.
void RemoveUnplaced(const fs::path& staging) {
    std::error_code ec;
    const fs::path aside = staging / "old";
    if (!fs::exists(aside, ec) || fs::is_empty(aside, ec)) fs::remove_all(staging, ec);
}

// Whether another open of the table holds it (it cannot be had alone).
bool Held(const fs::path& dbf) {
    xbase::Table t;
    xbase::OpenMode mode;
    mode.exclusive = true;
    return t.Open(dbf.string(), mode) == Status::InUse;
}

bool Hook(const RebuildOptions& o, RebuildStage stage, uint32_t count) {
    return !o.hook || o.hook(stage, count);
}

// Shows a rebuild on the shared progress window.
class ShownProgress final : public TransferProgress {
public:
    explicit ShownProgress(std::string caption) : caption_(std::move(caption)) {}
    ~ShownProgress() override {
        if (started_) ProgressEnd();
    }
    void SetTotal(int size) override { started_ = ProgressStart(size, caption_); }
    void SetStep(int size) override {
        step_ = size;
        pos_ = 0;
    }
    void Advance(int n, const std::string& text) override {
        if (!started_) return;
        pos_ += n;
        ProgressStep(n == 0 ? -1 : n, text);
    }
    void CompleteStep() override {
        if (started_ && pos_ < step_) ProgressStep(step_ - pos_);
        pos_ = step_;
    }
    void Finish() override {
        if (started_) ProgressEnd();
        started_ = false;
    }

private:
    std::string caption_;
    bool started_ = false;
    int step_ = 0;
    int pos_ = 0;
};

// Width of F_CODE of a table, -1 when it cannot be read or has none.
int CodeFieldWidth(const std::string& path) {
    xbase::Table t;
    xbase::OpenMode mode;
    mode.readOnly = true;
    if (t.Open(path, mode) != Status::Ok) return -1;
    int i = t.FieldIndex("F_CODE");
    return i < 0 ? -1 : t.Field(i).width;
}

// The widening of one system table under a progress display, as start-up
// runs it.
int WidenWithProgress(const std::string& folder, const std::string& fileName,
                      const std::vector<std::string>& fields) {
    std::string path = FindFileNoCase(folder, fileName);
    uint32_t records = 0;
    {
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        if (t.Open(path, mode) == Status::Ok) records = t.PhysicalCount();
    }
    ShownProgress shared(fs::path(path).filename().string());
    std::unique_ptr<TransferProgress> window;
    if (CurrentTransferProgressMaker()) window = CurrentTransferProgressMaker()();
    TransferProgress& progress = window ? *window : shared;
    progress.SetTotal(static_cast<int>(records) + 20);
    progress.SetStep(10);
    progress.Advance(5, "새 파일을 생성하고 있습니다.");
    progress.CompleteStep();
    RebuildOptions options;
    options.title = fs::path(path).filename().string();
    options.progress = &progress;
    int code = WidenCodeFields(folder, fileName, fields, options);
    progress.SetStep(10);
    progress.Advance(3, "임시 파일을 삭제하고 있습니다.");
    progress.CompleteStep();
    progress.Finish();
    return code;
}

} // namespace

namespace {
thread_local std::string t_rebuildFault;
} // namespace

const std::string& LastRebuildFault() {
    return t_rebuildFault;
}

int RebuildTableStructure(const std::string& folder, const std::string& fileName,
                          const ReshapeFields& reshape, const RebuildOptions& options) {
    std::string path = FindFileNoCase(folder, fileName);
    // The file and the reason of a failure, for the caller to tell.
    t_rebuildFault.clear();
    const auto told = [](int code, const std::string& fault) {
        t_rebuildFault = fault;
        return code;
    };
    if (path.empty())
        return told(UpgradeMissing, PathText(fs::path(TablePath(folder, fileName))) + "\r" +
                                        xbase::StatusText(Status::NotFound));
    fs::path dbf(path);
    fs::path dir = dbf.parent_path();
    std::string stem = dbf.stem().string();

    // Hold the old table alone for the whole copy. A damaged production
    // index does not stop the copy; the new table then has no index and its
    // opener builds one.
    xbase::Area old;
    xbase::OpenMode exclusive;
    exclusive.exclusive = true;
    Status s = old.Open(path, exclusive);
    if (s == Status::Corrupt && old.table().IsOpen())
        // read only here: the rebuild makes the new table
        xbase::Ignore(old.CloseIndexes());
    else if (!Done(s))
        return told(UpgradeNotReplaced, AreaFaultText(old, path, s));

    // No recovery takes up the private folder while the rebuild runs.
    const ReplaceLock lock(dir, stem, xbase::EngineSettings().lockTimeoutMs);
    if (lock.fd < 0)
        return told(lock.fd == -EBUSY ? UpgradeNotReplaced : UpgradeNotCreated,
                    FileAndWriteReason(lock.fd == -EBUSY ? dbf : dir, -lock.fd));

    std::vector<xbase::FieldDef> fields;
    for (const xbase::FieldInfo& f : old.table().Fields())
        fields.push_back({f.name, f.type, f.width, f.decimals});
    if (!reshape(fields))
        return told(UpgradeRefused, PathText(dbf) + "\r새 구조로 바꿀 수 없는 테이블입니다.");

    std::vector<xbase::OrderInfo> tags;
    std::string production = old.ProductionPath();
    for (int i = 1; i <= old.OrderCount(); ++i)
        if (fs::path(old.OrderFile(i)) == fs::path(production)) tags.push_back(*old.Order(i));
    // read only here: the rebuild makes the new table
    xbase::Ignore(old.SetOrder(0));

    fs::path staging = MakeStagingDir(dir, stem);
    if (staging.empty()) return told(UpgradeNotCreated, FileAndWriteReason(dir, errno));
    // A file of the private folder is named as the table's file it is to be.
    auto fail = [&](int code, std::string fault = {}) {
        RemoveUnplaced(staging);
        if (fault.empty()) fault = PathText(dbf) + "\r" + xbase::StatusText(Status::IoError);
        return told(code, ReplaceAll(fault, PathText(staging), PathText(dir)));
    };

    // The new table, filled and indexed in the private folder.
    fs::path newPath = staging / dbf.filename();
    xbase::CreateOptions create;
    create.overwrite = false;
    if (old.table().CodePage() != 0) create.codePage = old.table().CodePage();
    if (const Status made = xbase::Table::Create(newPath.string(), fields, create); !Done(made))
        return fail(UpgradeNotCreated, PathText(newPath) + "\r" + xbase::StatusText(made));
    uint32_t written = 0;
    {
        xbase::Area fresh;
        if (const Status opened =
                fresh.Open(newPath.string(), exclusive, xbase::IndexKind::Cdx, false);
            !Done(opened))
            return fail(UpgradeNotCreated, AreaFaultText(fresh, newPath.string(), opened));
        TransferOptions transfer;
        transfer.progress = options.progress;
        transfer.beforeWrite = options.beforeWrite;
        if (options.hook)
            transfer.afterRecord = [&](uint32_t n) {
                return Hook(options, RebuildStage::Copied, n);
            };
        TransferResult r = TransferTableRecords(
            fresh.table(), old.table(),
            options.title.empty() ? dbf.filename().string() : options.title, transfer);
        if (!r.ok) return fail(UpgradeNotCreated, r.fault);
        written = r.written;
        for (const xbase::OrderInfo& tag : tags) {
            int order = 0;
            if (const Status indexed = fresh.IndexTag("", tag.name, tag.keyExpr, tag.forExpr,
                                                      tag.descending, tag.unique, order);
                !Done(indexed))
                return fail(UpgradeNotCreated, AreaFaultText(fresh, newPath.string(), indexed));
        }
        if (const Status closed = fresh.Close(); !Done(closed))
            return fail(UpgradeNotCreated, AreaFaultText(fresh, newPath.string(), closed));
    }
    // Count what reached the file.
    {
        xbase::Table check;
        if (check.Open(newPath.string()) != Status::Ok || check.PhysicalCount() != written)
            return fail(UpgradeNotCreated);
    }
    if (!Hook(options, RebuildStage::Built, written)) return fail(UpgradeNotCreated);

    // Replace: the old files aside, the new ones in their place. The old
    // table stays held until the new one stands, so no write slips in. The
    // new files and the journal naming both tables reach the disk first.
    uint32_t renames = 0;
    int error = 0;
    fs::path failed;
    const int placed = PlaceStaged(
        dir, stem, staging, [&] { return Hook(options, RebuildStage::Renaming, renames++); },
        [&] { return Hook(options, RebuildStage::Replacing, written); }, error, failed);
    if (placed != UpgradeDone)
        return fail(placed, FileAndWriteReason(failed.empty() ? dbf : failed, error));
    // read only here: the rebuild makes the new table
    xbase::Ignore(old.Close());
    FinishPlaced(dir, staging);
    return UpgradeDone;
}

TableSetReplacement::TableSetReplacement(const fs::path& folder, const std::string& stem)
    : folder_(folder), stem_(stem) {
    lock_ = TakeReplaceLock(folder, stem, xbase::EngineSettings().lockTimeoutMs);
    if (lock_ < 0) {
        Fail(-lock_, lock_ == -EBUSY ? folder / (stem + ".DBF") : folder);
        return;
    }
    errno = 0;
    staging_ = MakeStagingDir(folder, stem);
    if (staging_.empty()) Fail(errno != 0 ? errno : EIO, folder);
}

TableSetReplacement::~TableSetReplacement() {
    if (!placed_ && !staging_.empty()) {
        SyncPath(folder_); // what a failure put back stands before its journal goes
        RemoveUnplaced(staging_);
    }
    LetGoReplaceLock(lock_, folder_, stem_);
}

std::string TableSetReplacement::AsPlaced(std::string text) const {
    if (staging_.empty()) return text;
    return ReplaceAll(text, PathText(staging_), PathText(folder_));
}

bool TableSetReplacement::Fail(int error, const fs::path& file) {
    error_ = error;
    failedPath_ = file;
    return false;
}

bool TableSetReplacement::SourceFail(int error, const fs::path& file) {
    sourceFailed_ = true;
    return Fail(error, file);
}

bool TableSetReplacement::ReadSource(const fs::path& source, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SourceFail(errno, source);
    char buf[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return SourceFail(error, source);
        }
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool TableSetReplacement::Stage(const fs::path& name, const std::string& bytes) {
    int error = 0;
    if (!ReplaceFileContents(staging_ / name, bytes, &error))
        return Fail(error != 0 ? error : EIO, folder_ / name);
    return true;
}

bool TableSetReplacement::CopyIn(const fs::path& source, const fs::path& name) {
    if (staging_.empty()) return false;
    std::string bytes;
    return ReadSource(source, bytes) && Stage(name, bytes);
}

namespace {

// Whether a table's header (the first bytes of its DBF) has memo fields; a
// header that cannot be read says none.
bool HeaderHasMemoFields(const std::string& dbf) {
    if (dbf.size() < xbase::dbf::kHeaderFixed) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(dbf.data());
    xbase::dbf::Header header;
    xbase::dbf::ReadHeader(bytes, header);
    std::vector<xbase::FieldInfo> fields;
    if (xbase::dbf::ParseFields(bytes, dbf.size(), header, fields) != Status::Ok) return false;
    return std::any_of(fields.begin(), fields.end(),
                       [](const xbase::FieldInfo& f) { return xbase::dbf::IsMemoType(f.type); });
}

// The memo and index files beside a table, by its base name in any letter
// case: the one spelt with the table's extension's case first, else the
// first in byte order. False, with the errno, when the folder cannot be
// listed whole.
struct SideFiles {
    fs::path fpt, dbt, cdx;
};

bool ListSideFiles(const fs::path& dbf, SideFiles& out, int& error) {
    const fs::path folder = dbf.parent_path().empty() ? fs::path(".") : dbf.parent_path();
    const std::string base = dbf.stem().string(), dbfExt = dbf.extension().string();
    const bool upper = dbfExt.size() > 1 && dbfExt[1] >= 'A' && dbfExt[1] <= 'Z';
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return false;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            error = errno;
            break;
        }
        const fs::path name(e->d_name);
        if (EqualsNoCase(name.stem().string(), base)) names.push_back(e->d_name);
    }
    ::closedir(dir);
    if (error != 0) return false;
    std::sort(names.begin(), names.end());
    for (const char* ext : {".FPT", ".DBT", ".CDX"}) {
        fs::path& slot = ext[1] == 'F' ? out.fpt : ext[1] == 'D' ? out.dbt : out.cdx;
        const std::string preferred = base + (upper ? std::string(ext) : LowerAscii(ext));
        for (const std::string& name : names)
            if (UpperAscii(fs::path(name).extension().string()) == ext &&
                (slot.empty() || name == preferred))
                slot = folder / name;
    }
    return true;
}

} // namespace

bool TableSetReplacement::CopyTableIn(const fs::path& dbf, const std::string& stem,
                                      bool lowerSides) {
    if (staging_.empty()) return false;
    std::string table;
    if (!ReadSource(dbf, table)) return false;
    SideFiles sides;
    int error = 0;
    if (!ListSideFiles(dbf, sides, error))
        return SourceFail(error, dbf.parent_path().empty() ? fs::path(".") : dbf.parent_path());
    // The table's memos are in its memo file (an FPT, else a DBT): a table
    // without it is not copied.
    const fs::path memo = sides.fpt.empty() ? sides.dbt : sides.fpt;
    if (memo.empty() && HeaderHasMemoFields(table)) {
        const std::string ext = dbf.extension().string();
        const bool upper = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
        return SourceFail(ENOENT, dbf.parent_path() / (dbf.stem().string() + (upper ? ".FPT" : ".fpt")));
    }
    if (!Stage(stem + dbf.extension().string(), table)) return false;
    for (const fs::path& side : {memo, sides.cdx}) {
        if (side.empty()) continue;
        std::string bytes;
        const std::string ext = side.extension().string();
        if (!ReadSource(side, bytes) || !Stage(stem + (lowerSides ? LowerAscii(ext) : ext), bytes))
            return false;
    }
    return true;
}

bool TableSetReplacement::Place() {
    if (staging_.empty()) return false;
    fs::path failed;
    int error = 0;
    // Each rename a step of the engine's kind (a test stops or kills there).
    const auto step = [] {
        xbase::WriteStep(-1, xbase::StepKind::Path);
        return true;
    };
    if (PlaceStaged(folder_, stem_, staging_, step, step, error, failed) != UpgradeDone) {
        // An old file is told by its name in the folder, a step of the
        // private folder by the table's file.
        if (failed.parent_path() == staging_ / "old") {
            failed = folder_ / failed.filename();
        } else if (failed.parent_path() != folder_ || failed == staging_) {
            failed = folder_ / (stem_ + ".DBF");
            for (const fs::path& f : TableFiles(staging_, stem_))
                if (UpperAscii(f.extension().string()) == ".DBF") failed = folder_ / f.filename();
        }
        return Fail(error != 0 ? error : EIO, failed);
    }
    placed_ = true;
    FinishPlaced(folder_, staging_);
    return true;
}

namespace {

// What a recovery did with one private folder.
enum class Recovered { Nothing, PutBack, Kept, Retry };

// Finishes one rebuild's private folder by its journal (see
// RecoverInterruptedRebuilds). Deletes only what it put back, what the
// journal shows superseded by a new table that stands whole, and files
// that hold the same bytes as one that stays in the folder.
Recovered RecoverStaging(const fs::path& folder, const fs::path& staging, const std::string& stem,
                         const RebuildJournal& journal) {
    const fs::path aside = staging / "old";
    std::error_code ec;
    std::map<fs::path, std::optional<FileSum>> sums;
    auto named = [&](const std::vector<JournalFile>& files, const fs::path& p) {
        return std::any_of(files.begin(), files.end(),
                           [&](const JournalFile& f) { return Is(f, p, sums); });
    };
    auto standing = [&](const JournalFile& f) {
        const std::vector<fs::path> here = TableFiles(folder, stem);
        return std::any_of(here.begin(), here.end(),
                           [&](const fs::path& p) { return Is(f, p, sums); });
    };
    auto all = [&](const std::vector<JournalFile>& files) {
        return std::all_of(files.begin(), files.end(), standing);
    };
    // Every old file put aside holds the bytes of one in the folder (it
    // came back, or it is a copy of one there).
    auto asideStands = [&] {
        const std::vector<fs::path> here = TableFiles(folder, stem);
        for (const fs::path& f : TableFiles(aside, stem)) {
            const std::optional<FileSum> sum = SumOf(f);
            const std::string ext = UpperAscii(f.extension().string());
            if (!sum || !std::any_of(here.begin(), here.end(), [&](const fs::path& p) {
                    return Is(JournalFile{ext, *sum, std::nullopt}, p, sums);
                }))
                return false;
        }
        return true;
    };

    // A folder file of the table that the journal does not name: the folder
    // holds another table by now (a project made in the folder of a deleted
    // one, a restored backup); nothing of it is touched.
    bool foreign = false;
    for (const fs::path& f : TableFiles(folder, stem))
        foreign = foreign || (!named(journal.fresh, f) && !named(journal.old, f));
    if (foreign) return asideStands() ? Recovered::Nothing : Recovered::Kept;
    // The new table stands whole: the old one was replaced.
    if (!journal.fresh.empty() && all(journal.fresh)) return Recovered::Nothing;

    // The new table did not stand whole: its placed files go back to the
    // private folder, the old ones come back, and that is on the disk
    // before the journal goes.
    int moved = 0;
    for (const fs::path& f : TableFiles(folder, stem))
        if (!named(journal.old, f)) {
            if (fs::exists(staging / f.filename(), ec)) return Recovered::Kept;
            xbase::WriteStep(-1, xbase::StepKind::Path); // a test stops or kills there
            fs::rename(f, staging / f.filename(), ec);
            sums.clear(); // what a path holds changed
            if (ec) return Recovered::Retry;
        }
    for (const JournalFile& want : journal.old) {
        if (standing(want)) continue;
        for (const fs::path& f : TableFiles(aside, stem)) {
            if (!Is(want, f, sums) || fs::exists(folder / f.filename(), ec)) continue;
            xbase::WriteStep(-1, xbase::StepKind::Path);
            fs::rename(f, folder / f.filename(), ec);
            sums.clear();
            if (ec) return Recovered::Retry;
            ++moved;
            break;
        }
    }
    // No `old` (a drop cut short after removing it): nothing came from it,
    // and nothing there to sync.
    const bool asideGone = fs::symlink_status(aside, ec).type() == fs::file_type::not_found;
    if (!SyncToDisk(folder) || (!asideGone && !SyncToDisk(aside))) return Recovered::Retry;
    if (!all(journal.old) || !asideStands()) return Recovered::Kept;
    return moved ? Recovered::PutBack : Recovered::Nothing;
}

// Keeps a private folder whose old files could not be put back under a
// name that no recovery takes up again; answers its new path (the old one
// when it could not be renamed).
fs::path KeepStaging(const fs::path& folder, const fs::path& staging, const std::string& stem) {
    const std::string name = staging.filename().string();
    const std::string tail =
        name.substr(name.rfind(kStagingInfix) + std::string(kStagingInfix).size());
    const fs::path kept = folder / (stem + ".kept-" + tail);
    std::error_code ec;
    if (fs::exists(kept, ec)) return staging;
    fs::rename(staging, kept, ec);
    if (ec) return staging;
    SyncToDisk(folder);
    return kept;
}

} // namespace

int RecoverInterruptedRebuilds(const std::string& folderIn) {
    fs::path folder(folderIn);
    int restored = 0;
    std::error_code ec;
    // The private folders and the lock files of each table (by its stem in
    // upper case).
    std::map<std::string, std::vector<fs::path>> tables;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() < 2 || name[0] != '.') continue;
        if (name.find(kStagingInfix) != std::string::npos && it->is_directory(ec))
            tables[UpperAscii(name.substr(1, name.rfind(kStagingInfix) - 1))].push_back(
                it->path());
        else if (name.ends_with(kLockSuffix) && name.size() > std::strlen(kLockSuffix) + 1)
            tables[name.substr(1, name.size() - std::strlen(kLockSuffix) - 1)];
    }
    std::string kept;
    for (const auto& [table, stagings] : tables) {
        // A replacement of the table at work, or another recovery of it,
        // holds its lock: its private folders are left alone. A lock file no
        // one holds goes with the lock let go.
        const ReplaceLock lock(folder, table, 0);
        if (lock.fd < 0) continue;
        for (const fs::path& staging : stagings) {
            std::string name = staging.filename().string();
            std::string stem = name.substr(1, name.rfind(kStagingInfix) - 1);
            fs::path aside = staging / "old";
            // A rebuild still running holds its old table alone: leave it be.
            bool held = false;
            for (const fs::path& f : TableFiles(folder, stem))
                held = held || (UpperAscii(f.extension().string()) == ".DBF" && Held(f));
            for (const fs::path& f : TableFiles(aside, stem))
                held = held || (UpperAscii(f.extension().string()) == ".DBF" && Held(f));
            if (held) continue;

            const std::optional<RebuildJournal> journal = ReadRebuildJournal(staging);
            if (!journal) {
                // Nothing was put aside before the journal was on the disk: a
                // new table in the making. Old files without one are kept.
                if (TableFiles(aside, stem).empty()) {
                    xbase::WriteStep(-1, xbase::StepKind::Path);
                    DropStaging(staging, folder);
                }
                continue;
            }
            switch (RecoverStaging(folder, staging, stem, *journal)) {
            case Recovered::PutBack:
                ++restored;
                [[fallthrough]];
            case Recovered::Nothing:
                xbase::WriteStep(-1, xbase::StepKind::Path);
                DropStaging(staging, folder);
                break;
            case Recovered::Kept:
                kept += PathText(KeepStaging(folder, staging, stem)) + "\r\n";
                break;
            case Recovered::Retry: // kept for the next try
                break;
            }
        }
    }
    if (!kept.empty())
        ShowMessage(MsgKind::Warning,
                    "구조 변경이 중단된 테이블의 원래 파일을 되돌리지 못해 다음 폴더에 "
                    "보관했습니다. 확인 후 필요한 파일을 옮기십시오.\r\n" +
                        kept);
    return restored;
}

int RebuildToDefinition(const std::string& folder, const std::string& fileName, const TableDef& def,
                        const RebuildOptions& options) {
    const std::vector<xbase::FieldDef> current = XbaseFieldDefs(def.fields);
    return RebuildTableStructure(
        folder, fileName,
        [&](std::vector<xbase::FieldDef>& fields) {
            fields = current;
            return true;
        },
        options);
}

bool ConvertSanVarTable(const std::string& folder) {
    return ConvertSanVarTable(folder, RebuildOptions{});
}

bool ConvertSanVarTable(const std::string& folderIn, const RebuildOptions& given) {
    const std::string folder = TrimSpaces(folderIn);
    const std::string path = FindFileNoCase(folder, "SANVAR.DBF");
    if (path.empty()) return true;
    uint32_t records = 0;
    {
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        if (t.Open(path, mode) != Status::Ok) return false;
        if (t.FieldIndex("F_VARSTA") >= 0) return true;
        records = t.PhysicalCount();
    }
    ShowMessage(MsgKind::Information, "데이터 구조가 바뀌었습니다. 변환합니다.", "확인");
    ShownProgress progress("데이터 구조를 변환하고 있습니다.");
    progress.SetTotal(static_cast<int>(records) * 2);
    progress.SetStep(static_cast<int>(records));
    RebuildOptions options = given;
    if (options.title.empty()) options.title = "SANVAR.DBF";
    options.progress = &progress;
    const int code = RebuildToDefinition(folder, fs::path(path).filename().string(),
                                         TableDefinition(TableId::SanVar), options);
    progress.Finish();
    if (code != UpgradeDone) return false;
    // An old table without its index gets the tag now.
    TVynTable table;
    bool indexed = true;
    if (table.OpenExclusive(folder, fs::path(path).filename().string(), "CDX")) {
        if (table.Engine().TagArea("VAR") == 0) indexed = CreateIndexTag(table, "VAR", "F_VAR") > 0;
        table.Close();
    }
    return indexed;
}

int WidenCodeFields(const std::string& folder, const std::string& fileName,
                    const std::vector<std::string>& fieldNames, const RebuildOptions& options) {
    return RebuildTableStructure(
        folder, fileName,
        [&](std::vector<xbase::FieldDef>& fields) {
            if (fields.size() > size_t(MaxConvertFields)) return false;
            for (xbase::FieldDef& f : fields)
                for (const std::string& name : fieldNames)
                    if (EqualsNoCase(f.name, name) && f.type == 'C') f.width = CodeWidth;
            return true;
        },
        options);
}

bool HasOldCodeWidth(const std::string& folder, const std::string& fileName) {
    std::string path = FindFileNoCase(folder, fileName);
    if (path.empty()) return false;
    int width = CodeFieldWidth(path);
    return width > 0 && width != CodeWidth;
}

int UpgradeSystemCodeTable(const std::string& folder, const std::string& fileName) {
    if (FindFileNoCase(folder, fileName).empty()) return UpgradeMissing;
    if (!HasOldCodeWidth(folder, fileName)) return UpgradeDone;
    return WidenWithProgress(folder, fileName, {"F_CODE"});
}

bool ConvertSystemCodeTables(const std::string& syscomDir) {
    struct Item {
        const char* name;
        std::vector<std::string> fields;
    };
    const Item items[] = {
        {"HCODE2", {"F_CODE"}},
        {"HCODE1", {"F_CODE", "F_CODE1"}},
        {"FILE2F", {"F_CODE"}},
    };
    std::string errors;
    for (const Item& item : items) {
        std::string file = std::string(item.name) + ".DBF";
        if (!HasOldCodeWidth(syscomDir, file)) continue;
        if (WidenWithProgress(syscomDir, file, item.fields) != UpgradeDone)
            errors += std::string(item.name) + "을 변환중 에러가 발생하였습니다.\r\n";
    }
    if (errors.empty()) return true;
    ShowMessage(MsgKind::Error, errors);
    return false;
}

namespace {

// One system table of the pack and reindex: a tag is built in a new index
// file (the old one, which may be damaged, is deleted once the table is held
// alone), other tables are packed. Empty when done; otherwise the file that
// failed (`named` when the table is missing) and the reason.
std::string PackOrReindex(const fs::path& programDir, const std::string& root,
                          const std::string& stored, const std::string& named, const char* tag,
                          const char* key, const SystemTableLookup& lookup) {
    const std::string missing = named + "\r" + xbase::StatusText(xbase::Status::NotFound);
    std::string rel = stored.substr(1);
    std::string folder = root;
    size_t sep = rel.find('\\');
    if (sep != std::string::npos) {
        PathResult sub = JoinPath(programDir, rel.substr(0, sep));
        if (!sub || !sub.exists) return missing;
        folder = sub.path.string();
        rel = rel.substr(sep + 1);
    }
    std::string file = FindFileNoCase(folder, rel);
    if (file.empty()) return missing;
    const std::string name = fs::path(file).filename().string();
    TVynTable local;
    TVynTable* table = lookup ? lookup(stored) : nullptr;
    if (!table) {
        table = &local;
        if (!local.SetDatabaseName(folder) || !local.SetTableName(name))
            return PathText(fs::path(file)) + "\r" + xbase::StatusText(xbase::Status::BadArgument);
    }
    bool done = false;
    try {
        done = tag ? table->RebuildTag(tag, key, fs::path(name).stem().string() + ".CDX")
                   : table->Pack();
    } catch (...) {
        done = false;
    }
    if (done) return {};
    if (!table->WorkFault().empty()) return table->WorkFault();
    if (!table->WorkRefusal().empty()) return table->WorkRefusal();
    return PathText(fs::path(file)) + "\r" + xbase::StatusText(xbase::Status::IoError);
}

} // namespace

bool PackReindexSystemTables(const fs::path& programDir, const SystemTableLookup& lookup) {
    struct Work {
        const char* path; // below the program folder, as messages show it
        const char* tag;  // rebuilt tag; nullptr: pack only
        const char* key;
    };
    const Work works[] = {
        {"\\SYSTREE.DBF", "CODE", "F_CODE+Str(F_Seq,5)"},
        {"\\SYSPROJ.DBF", nullptr, nullptr},
        {"\\SYSCOM\\FILE2F.DBF", "CODE", "F_CODE"},
        {"\\MPSINFO.DBF", nullptr, nullptr},
        {"\\SYSCOM\\LDBCINFO.DBF", "DBNAME", "F_DBNAME"},
        {"\\SYSCOM\\LDBUINFO.DBF", "DBNAME", "F_DBNAME"},
        {"\\SYSCOM\\LDBUSER.DBF", nullptr, nullptr},
        {"\\SYSCOM\\LDBCOST.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MPSUNIA.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MPSCDMK.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MPSCLAS.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MPSUNIG.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MDBUSER.DBF", nullptr, nullptr},
        {"\\SYSCOM\\MDBUINFO.DBF", nullptr, nullptr},
        {"\\SYSCOM\\CmpyInfo.DBF", nullptr, nullptr},
        {"\\SYSCOM\\CMPYRELA.DBF", nullptr, nullptr},
    };
    ProgressStart(static_cast<int>(std::size(works)) + 1, "Pack/Reindex");
    // A table that fails is named at the end with the reason; the others
    // are still done.
    std::string failed;
    const std::string root = programDir.string();
    for (const Work& w : works) {
        std::string stored = w.path;
        const std::string named = PathText(programDir) + stored;
        ProgressStep(1, named + "를 Pack/Reindex합니다.");
        if (std::string fault = PackOrReindex(programDir, root, stored, named, w.tag, w.key, lookup);
            !fault.empty())
            failed += fault + "\r";
    }
    // The facility-code catalogue's indexes are rebuilt when next opened.
    PathResult sub = JoinPath(programDir, "SYSCOM");
    std::string syscom = sub && sub.exists ? sub.path.string() : std::string();
    if (!syscom.empty())
        for (const char* name :
             {"SICODE.CDX", "SICODECLAS.CDX", "SICODECDMK.CDX", "MAPPING.CDX", "MAPPINGL.CDX"}) {
            std::string found = FindFileNoCase(syscom, name);
            std::error_code ec;
            if (!found.empty()) fs::remove(found, ec);
        }
    ProgressEnd();
    if (failed.empty()) return true;
    ShowMessage(MsgKind::Error, failed + "Pack/ReIndex중에 오류가  발생했습니다.");
    return false;
}

} // namespace vyn
