#include "platform/archive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <locale.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "platform/cp949.h"
#include "platform/entryname.h"
#include "platform/filereplace.h"
#include "platform/lockeddir.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

struct EntryInfo {
    std::string name;   // UTF-8 (EntryNameUtf8); '?' for what cannot be read
    bool nameOk = true; // the stored name could be read as text
    bool cp949 = false; // stored unmarked in CP949 and read as such
    bool dir = false;
    bool regular = true;
    uint64_t size = 0;
    time_t mtime = 0; // 0: the archive keeps no time
};
// Reads up to n bytes: > 0 bytes, 0 at the end, < 0 on an error.
using ReadChunk = std::function<long(char* buffer, size_t n)>;
// Called per entry; readData is empty in a listing pass. false stops.
using Visitor = std::function<bool(const EntryInfo& entry, const ReadChunk& readData)>;

ArchiveResult Fail(ArchiveError error, const std::string& message) {
    return ArchiveResult::Failed(error, message);
}

bool HasHighByte(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// An entry's name (UTF-8) for a message (CP949).
std::string ShownName(std::string_view utf8) {
    return Utf8ToCp949(utf8).text;
}

// The stored name decoded (see EntryNameUtf8).
void SetEntryName(EntryInfo& e, std::string_view stored, bool markedUtf8) {
    std::optional<std::string> text = EntryNameUtf8(stored, markedUtf8);
    e.nameOk = text.has_value();
    e.name = text ? *text : Cp949ToUtf8(stored).text;
    e.cp949 = text && !markedUtf8 && *text != stored;
}

// A name as the user tells it from its twin: one in CP949 bytes (an older
// version's) is marked so.
const char* const kCp949Mark = " (이전 버전의 CP949 이름)";

// Two files that would be written under one name: refused, both named.
ArchiveResult SameNameFailure(const std::string& lead, const std::string& first,
                              const std::string& second) {
    return Fail(ArchiveError::Name, lead + "\r" + first + "\r" + second);
}

// What a file to pack is called in the messages (its name is UTF-8, or the
// CP949 bytes an older version left).
std::string PackedNameShown(const std::string& name) {
    if (IsUtf8(name)) return ShownName(name);
    return EntryNameUtf8(name, false) ? name + kCp949Mark : name;
}

// Where an extraction puts an entry named `utf8` (as read back): folders
// are matched case-blind, file names as they are.
std::string UnpackPlace(const std::string& utf8) {
    std::vector<std::string> parts = SplitEntryName(utf8, NameText::Utf8);
    std::string place;
    for (size_t i = 0; i < parts.size(); ++i)
        place += (i ? "/" : "") + (i + 1 < parts.size() ? UpperAscii(parts[i]) : parts[i]);
    return place;
}

bool LooksLikeZip(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    return in && magic[0] == 'P' && magic[1] == 'K';
}

// ZIP through libzip.
ArchiveResult WalkZip(const fs::path& archive, bool withData, const Visitor& visit) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return Fail(err == ZIP_ER_OPEN || err == ZIP_ER_NOENT ? ArchiveError::Open
                                                              : ArchiveError::Format,
                    "압축화일을 읽을 수 없습니다: " + PathText(archive.filename()));
    std::unique_ptr<zip_t, void (*)(zip_t*)> hold(za, [](zip_t* z) { zip_discard(z); });
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryInfo e;
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
        const char* strict = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_STRICT);
        // A name marked UTF-8 (the flag, or the Unicode path field libzip
        // reads in its place) comes back unchanged by the strict reading; an
        // unmarked one with high bytes is changed by it.
        SetEntryName(e, raw, strict && HasHighByte(raw) && std::string_view(raw) == strict);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
        e.size = st.size;
        if (st.valid & ZIP_STAT_MTIME) e.mtime = st.mtime;
        e.dir = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attr >> 16);
            if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) e.regular = false;
        }
        if (!withData || e.dir || !e.regular) {
            if (!visit(e, {})) return Fail(ArchiveError::Cancelled, {});
            continue;
        }
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + ShownName(e.name));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
        const ReadChunk read = [zf](char* buffer, size_t n) {
            return long(zip_fread(zf, buffer, n));
        };
        if (!visit(e, read)) return Fail(ArchiveError::Cancelled, {});
    }
    return {};
}

// LZH through libarchive.
// libarchive turns LHA names into text through the thread's locale, which
// must hold Hangul: a UTF-8 one while the walk runs.
struct Utf8Locale {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    locale_t before = utf8 ? uselocale(utf8) : locale_t(nullptr);
    Utf8Locale() = default;
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;
    ~Utf8Locale() {
        if (!utf8) return;
        uselocale(before);
        freelocale(utf8);
    }
};

ArchiveResult WalkLzh(const fs::path& archive, bool /*withData*/, const Visitor& visit) {
    const Utf8Locale locale;
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_read_new(),
                                                                archive_read_free);
    archive_read_support_format_lha(a.get());
    archive_read_support_filter_none(a.get());
    // Names are CP949, as the older versions wrote them (libarchive would
    // take a DOS archive's names for Japanese).
    archive_read_set_options(a.get(), "hdrcharset=CP949");
    if (archive_read_open_filename(a.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
        return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
    for (;;) {
        struct archive_entry* ae = nullptr;
        const int r = archive_read_next_header(a.get(), &ae);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN)
            return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
        EntryInfo e;
        const char* utf8 = archive_entry_pathname_utf8(ae);
        if (!utf8) return Fail(ArchiveError::Name, "허용되지 않는 화일명이 있습니다.");
        SetEntryName(e, utf8, true);
        const auto type = archive_entry_filetype(ae);
        e.dir = type == AE_IFDIR;
        e.regular = (type == AE_IFREG || e.dir) && !archive_entry_hardlink(ae) &&
                    !archive_entry_symlink(ae);
        e.size = archive_entry_size_is_set(ae) ? uint64_t(archive_entry_size(ae)) : 0;
        if (archive_entry_mtime_is_set(ae)) e.mtime = archive_entry_mtime(ae);
        const ReadChunk read = [&a](char* buffer, size_t n) {
            const la_ssize_t got = archive_read_data(a.get(), buffer, n);
            return got < 0 ? -1L : long(got);
        };
        if (!visit(e, e.dir || !e.regular ? ReadChunk{} : read))
            return Fail(ArchiveError::Cancelled, {});
    }
    return {};
}

ArchiveResult Walk(const fs::path& archive, bool withData, const Visitor& visit) {
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec))
        return Fail(ArchiveError::Open,
                    "압축화일을 읽을 수 없습니다: " + PathText(archive.filename()));
    return LooksLikeZip(archive) ? WalkZip(archive, withData, visit)
                                 : WalkLzh(archive, withData, visit);
}

// Reads an entry to the sink; Corrupt unless exactly the declared size came
// back without an error.
ArchiveError ReadWhole(const EntryInfo& e, const ReadChunk& read,
                       const std::function<bool(const char*, size_t)>& sink) {
    std::vector<char> buffer(1 << 16);
    uint64_t done = 0;
    for (;;) {
        const long got = read(buffer.data(), buffer.size());
        if (got < 0) return ArchiveError::Corrupt;
        if (got == 0) break;
        done += uint64_t(got);
        if (done > e.size) return ArchiveError::Corrupt;
        if (!sink(buffer.data(), size_t(got))) return ArchiveError::Write;
    }
    return done == e.size ? ArchiveError::None : ArchiveError::Corrupt;
}

bool WriteAllFd(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool DiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}
const char* const kDiskFull = "Disk의 용량이 부족합니다.";

// The archive could not be written: Space for a full disk, otherwise Write
// with the path and the reason (the system's error, or libzip's own words).
ArchiveResult ArchiveWriteFailure(const fs::path& archive, int error, const char* library = "") {
    ArchiveResult r;
    r.reason = error ? FileWriteReason(archive, error) : std::string(library);
    r.systemError = error;
    if (DiskFull(error)) {
        r.error = ArchiveError::Space;
        r.message = kDiskFull;
    } else {
        r.error = ArchiveError::Write;
        r.message = "압축화일을 쓸 수 없습니다: " + PathText(archive) + "\r" + r.reason;
    }
    return r;
}

// One file read into an archive: opened when libzip reads it (so that a
// large folder never holds every file open), and the reason it could not be
// read kept, so that the failure names the file.
struct PackSource {
    explicit PackSource(fs::path path) : path(std::move(path)) { zip_error_init(&error); }
    ~PackSource() {
        if (fd >= 0) ::close(fd);
        zip_error_fini(&error);
    }
    fs::path path;
    int fd = -1;
    mode_t mode = 0;    // as the last look found it
    std::string reason; // CP949; empty while nothing failed
    zip_error_t error;
    int systemError = 0; // the errno behind the reason, when there is one
    zip_int64_t Failed(int sys, std::string why = {}) {
        if (why.empty()) systemError = sys;
        reason = why.empty() ? FileReadReason(sys) : std::move(why);
        zip_error_set(&error, ZIP_ER_READ, sys);
        return -1;
    }
};

zip_int64_t ReadPackSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<PackSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_STAT:
    case ZIP_SOURCE_OPEN: {
        struct stat st {};
        if (cmd == ZIP_SOURCE_OPEN) {
            // Never waits: a pipe in the file's place is refused below.
            if (s->fd >= 0) ::close(s->fd);
            s->fd = ::open(s->path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (s->fd < 0 || ::fstat(s->fd, &st) != 0) return s->Failed(errno);
        } else if (::stat(s->path.c_str(), &st) != 0) {
            return s->Failed(errno);
        }
        if (S_ISDIR(st.st_mode)) return s->Failed(EISDIR);
        if (!S_ISREG(st.st_mode)) return s->Failed(EINVAL, "일반 화일이 아닙니다.");
        s->mode = st.st_mode;
        if (cmd == ZIP_SOURCE_OPEN) return 0;
        auto* out = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
        if (!out) return -1;
        zip_stat_init(out);
        out->size = zip_uint64_t(st.st_size);
        out->mtime = st.st_mtime;
        out->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_READ:
        for (;;) {
            const ssize_t got = ::read(s->fd, data, len);
            if (got >= 0) return got;
            if (errno != EINTR) return s->Failed(errno);
        }
    case ZIP_SOURCE_CLOSE:
        if (s->fd >= 0) ::close(s->fd);
        s->fd = -1;
        return 0;
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: { // the file's mode, as the zip tool keeps it
        auto* out = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &s->error);
        if (!out) return -1;
        zip_file_attributes_init(out);
        if (s->mode == 0) return 0;
        out->host_system = ZIP_OPSYS_UNIX;
        out->external_file_attributes = zip_uint32_t(s->mode) << 16;
        out->valid |=
            ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // the state belongs to the writer
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
const char* const kUnpackSpace = "Disk의 용량이 부족합니다. 압축을 풀 수 없습니다.";
const char* const kSameNameInArchive = "압축화일에 같은 이름으로 풀리는 화일이 둘 있습니다.";
// The pack's own folder is ".<archive name>.part", locked by its run for
// its life (LockedDir); it writes the archive there as kPartFile, and
// libzip's temporary beside that adds ".XXXXXX". (An earlier version wrote
// ".<archive name>.part" as a file, libzip's beside it.)
constexpr std::string_view kPartSuffix = ".part";
constexpr const char* kPartFile = "PACK.ZIP";
static_assert(1 + kPartSuffix.size() == kArchiveNameReserve);

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// `name` is `part` or the archive writer's temporary of it (six more
// characters after a ".").
bool IsPartOf(const std::string& name, const std::string& part) {
    if (name == part) return true;
    return name.size() == part.size() + 7 && name.starts_with(part) && name[part.size()] == '.';
}

// Removes what killed packs left: part folders no live pack holds, and the
// part files of an earlier version.
void RemovePartFiles(const fs::path& folder, const std::function<bool(const std::string&)>& match) {
    std::error_code ec;
    std::vector<fs::path> files, dirs;
    for (const auto& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        if (!match(e.path().filename().string()) || e.is_symlink(ec)) continue;
        if (e.is_regular_file(ec))
            files.push_back(e.path());
        else if (e.is_directory(ec))
            dirs.push_back(e.path());
    }
    for (const fs::path& p : files)
        fs::remove(p, ec);
    for (const fs::path& p : dirs)
        RemoveUnheldDir(p);
}

// ---- the moving step of an extraction ----
//
// The staging folder holds "new" (the extracted files), "old" (what the move
// put aside) and, while the move runs, the journal naming both.
const char* const kStagingPrefix = ".vyn-unpack-";
const char* const kJournal = "MOVING";
const char* const kFreshFolder = "new";
const char* const kOldFolder = "old";

struct MovePlan {
    std::vector<std::string> old;   // files of the target put aside: replaced or removed
    std::vector<std::string> fresh; // staged files moved in
    std::vector<std::string> made;  // folders of the target the move creates
    // What the move is bound to: the archive (relative to the target when it
    // can be), what its bytes were, and the caller's owner (a project code).
    std::string archive, archiveId, owner;
    bool bound = false; // the journal names all three
};

std::string Hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> Unhex(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        int v = 0;
        for (char c : s.substr(i, 2)) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        out += char(v);
    }
    return out;
}

// What an archive's bytes are, in short: its size and a CRC of its first and
// last 64 KiB (a ZIP's last bytes hold every entry's CRC). Empty when it
// cannot be read.
std::string ArchiveIdentity(const fs::path& archive) {
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    struct stat st {};
    std::string id;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t span = 1 << 16;
        std::vector<unsigned char> buffer(static_cast<size_t>(span));
        uLong crc = crc32(0, nullptr, 0);
        bool ok = true;
        for (const off_t at : {off_t(0), std::max(off_t(0), st.st_size - span)}) {
            const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
            if (got < 0)
                ok = false;
            else
                crc = crc32(crc, buffer.data(), uInt(got));
        }
        if (ok) id = std::to_string(st.st_size) + " " + std::to_string(crc);
    }
    ::close(fd);
    return id;
}

fs::path Lexical(const fs::path& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}

// The archive as the journal names it: relative to the target when it can
// be, so that a folder tree moved as a whole keeps its journals.
std::string ArchiveReference(const fs::path& archive, const fs::path& target) {
    const fs::path a = Lexical(archive);
    const fs::path rel = a.lexically_relative(Lexical(target));
    return (rel.empty() ? a : rel).string();
}

// A journal is acted on only for the owner and the archive it was written
// for, the archive's bytes unchanged.
bool BoundHere(const MovePlan& plan, const fs::path& target, const std::string& owner) {
    if (!plan.bound || plan.owner != owner) return false;
    const fs::path ref(plan.archive);
    const fs::path archive = ref.is_absolute() ? ref : Lexical(target) / ref;
    const std::string id = ArchiveIdentity(archive.lexically_normal());
    return !id.empty() && id == plan.archiveId;
}

bool ValidRel(const std::string& rel) {
    if (rel.empty() || rel[0] == '/' || rel.find('\0') != std::string::npos) return false;
    int parts = 0;
    for (const auto& part : fs::path(rel)) {
        if (part == "." || part == ".." || part.empty()) return false;
        ++parts;
    }
    return parts <= 2;
}

std::optional<MovePlan> ReadPlan(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    MovePlan plan;
    std::string line;
    int named = 0;
    while (std::getline(in, line)) {
        if (line == "END") {
            plan.bound = named == 3;
            return plan;
        }
        if (line.size() >= 2 && line[1] == ' ' && (line[0] == 'A' || line[0] == 'P')) {
            auto text = Unhex(std::string_view(line).substr(2));
            if (!text) return std::nullopt;
            (line[0] == 'A' ? plan.archive : plan.owner) = *text;
            ++named;
            continue;
        }
        if (line.size() >= 2 && line[1] == ' ' && line[0] == 'I') {
            plan.archiveId = line.substr(2);
            ++named;
            continue;
        }
        if (line.size() < 3 || line[1] != ' ' || !ValidRel(line.substr(2))) return std::nullopt;
        const std::string rel = line.substr(2);
        switch (line[0]) {
        case 'O':
            plan.old.push_back(rel);
            break;
        case 'N':
            plan.fresh.push_back(rel);
            break;
        case 'D':
            plan.made.push_back(rel);
            break;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt; // cut short: never renamed into place
}

// The folders a move touches, each synced: the target's (and the target's
// own entry in its parent, for a target made just before) and the staging's.
bool SyncTouched(const fs::path& staging, const fs::path& target, const MovePlan& plan) {
    std::set<fs::path> folders = {target, staging, staging / kFreshFolder, staging / kOldFolder};
    if (target.has_parent_path()) folders.insert(target.parent_path());
    for (const auto* list : {&plan.old, &plan.fresh})
        for (const std::string& rel : *list) {
            const fs::path parent = fs::path(rel).parent_path();
            if (parent.empty()) continue;
            folders.insert(target / parent);
            folders.insert(staging / kFreshFolder / parent);
            folders.insert(staging / kOldFolder / parent);
        }
    bool ok = true;
    for (const fs::path& f : folders)
        if (Exists(f) && SyncPath(f) != 0) ok = false;
    return ok;
}

// The journal reaches the disk whole, after the staged files and before the
// first move.
bool WritePlan(const fs::path& staging, const MovePlan& plan) {
    std::string text =
        "A " + Hex(plan.archive) + "\nI " + plan.archiveId + "\nP " + Hex(plan.owner) + "\n";
    for (const std::string& rel : plan.old)
        text += "O " + rel + "\n";
    for (const std::string& rel : plan.fresh)
        text += "N " + rel + "\n";
    for (const std::string& rel : plan.made)
        text += "D " + rel + "\n";
    text += "END\n";
    MovePlan staged;
    staged.fresh = plan.fresh;
    if (!SyncTouched(staging, staging, staged)) return false;
    // Through the writer of whole files; the folder's sync is the plan's own
    // (it counts only once its name is on the disk).
    return ReplaceFileContents(staging / kJournal, text) && SyncPath(staging) == 0;
}

// Puts aside what is replaced or removed, then moves the staged files in.
// Safe to run again on a move cut short at any point.
bool FinishMove(const fs::path& staging, const fs::path& target, const MovePlan& plan,
                std::string& failed) {
    std::error_code ec;
    const fs::path fresh = staging / kFreshFolder, old = staging / kOldFolder;
    const std::set<std::string> incoming(plan.fresh.begin(), plan.fresh.end());
    for (const std::string& rel : plan.old) {
        if (Exists(old / rel)) continue;                           // put aside already
        if (incoming.count(rel) && !Exists(fresh / rel)) continue; // replaced already
        if (!Exists(target / rel)) continue;
        fs::create_directories((old / rel).parent_path(), ec);
        if (::rename((target / rel).c_str(), (old / rel).c_str()) != 0) {
            failed = rel;
            return false;
        }
    }
    for (const std::string& rel : plan.fresh) {
        if (!Exists(fresh / rel)) continue; // moved already
        fs::create_directory((target / rel).parent_path(), ec);
        if (::rename((fresh / rel).c_str(), (target / rel).c_str()) != 0) {
            failed = rel;
            return false;
        }
    }
    return SyncTouched(staging, target, plan);
}

// Takes the moved files out again and puts back what was put aside.
bool UndoMove(const fs::path& staging, const fs::path& target, const MovePlan& plan) {
    std::error_code ec;
    bool ok = true;
    const fs::path fresh = staging / kFreshFolder, old = staging / kOldFolder;
    for (auto it = plan.fresh.rbegin(); it != plan.fresh.rend(); ++it) {
        const std::string& rel = *it;
        if (Exists(fresh / rel) || !Exists(target / rel)) continue; // never moved in
        const int r = Exists(old / rel) ? ::rename((old / rel).c_str(), (target / rel).c_str())
                                        : ::unlink((target / rel).c_str());
        if (r != 0) ok = false;
    }
    for (const std::string& rel : plan.old)
        if (Exists(old / rel) && !Exists(target / rel)) {
            fs::create_directory((target / rel).parent_path(), ec);
            if (::rename((old / rel).c_str(), (target / rel).c_str()) != 0) ok = false;
        }
    for (auto it = plan.made.rbegin(); it != plan.made.rend(); ++it)
        fs::remove(target / *it, ec); // only when left empty
    return SyncTouched(staging, target, plan) && ok;
}

// The journal goes first, so that a removal cut short is never taken for a
// move to finish.
void CloseStaging(const fs::path& staging, const fs::path& target) {
    std::error_code ec;
    if (fs::remove(staging / kJournal, ec)) SyncPath(staging);
    fs::remove_all(staging, ec);
    SyncPath(target);
}

} // namespace

ArchiveResult CheckArchive(const fs::path& archive) {
    std::vector<std::string> names;
    ArchiveError error = ArchiveError::None;
    std::string bad;
    ArchiveResult r = Walk(archive, true, [&](const EntryInfo& e, const ReadChunk& read) {
        names.push_back(e.name);
        if (!read) return true;
        error = ReadWhole(e, read, [](const char*, size_t) { return true; });
        if (error != ArchiveError::None) bad = e.name;
        return error == ArchiveError::None;
    });
    if (error != ArchiveError::None)
        return Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + ShownName(bad));
    if (!r) return r;
    r.files = std::move(names);
    return r;
}

ArchiveResult WriteZipArchive(const fs::path& archive, const std::vector<ArchiveInput>& inputs,
                              const ArchiveProgress& progress) {
    // Every file under the name an extraction will give it (as the archive
    // is read back): no two may share one, and the read-back must find
    // exactly these.
    std::vector<std::string> unpacked;
    std::map<std::string, size_t> places;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i].name;
        std::optional<std::string> text = EntryNameUtf8(name, IsUtf8(name));
        if (!text)
            return Fail(ArchiveError::Name, "화일을 압축할 수 없습니다: " + PackedNameShown(name) +
                                                "\r화일 이름을 읽을 수 없습니다.");
        const auto [at, fresh] = places.emplace(UnpackPlace(*text), i);
        if (!fresh)
            return SameNameFailure("압축하면 이름이 같아지는 화일이 둘 있습니다. 하나의 이름을 "
                                   "바꾼 뒤 다시 하십시요.",
                                   PackedNameShown(inputs[at->second].name), PackedNameShown(name));
        unpacked.push_back(std::move(*text));
    }
    const fs::path folder = archive.parent_path();
    const std::string partName = "." + archive.filename().string() + std::string(kPartSuffix);
    // What a run cut short left: its part folder, or an earlier version's
    // part file and the writer's temporary. A live pack to the same name (of
    // another process) keeps its folder, and this one fails.
    RemovePartFiles(folder, [&](const std::string& name) { return IsPartOf(name, partName); });
    errno = 0;
    const LockedDir held = LockedDir::MakeNamed(folder / partName);
    if (held.Path().empty())
        return ArchiveWriteFailure(archive, errno == 0 || errno == EEXIST ? EBUSY : errno);
    const fs::path part = held.Path() / kPartFile;
    std::error_code ec;
    // The part folder goes with whatever ends the pack (the archive moved
    // out of it first when it is done).
    struct RemoveAtEnd {
        const fs::path& dir;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removeAtEnd{held.Path()};
    int err = 0;
    zip_t* za = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        ArchiveResult r = ArchiveWriteFailure(archive, 0, zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return r;
    }
    const auto discard = [&](ArchiveResult failure) {
        zip_discard(za);
        std::error_code ignored;
        fs::remove(part, ignored);
        return failure;
    };
    std::vector<std::unique_ptr<PackSource>> sources;
    for (const ArchiveInput& in : inputs) {
        sources.push_back(std::make_unique<PackSource>(in.source));
        zip_source_t* src = zip_source_function(za, ReadPackSource, sources.back().get());
        if (!src) return discard(Fail(ArchiveError::Write, zip_strerror(za)));
        // A name with other than ASCII is stored as UTF-8 and marked so; one
        // that is no UTF-8 (a file named in CP949 by an older copy) as it is.
        const zip_flags_t encoding = IsUtf8(in.name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
        const zip_int64_t idx = zip_file_add(za, in.name.c_str(), src, encoding);
        if (idx < 0) {
            zip_source_free(src);
            return discard(
                Fail(ArchiveError::Name,
                     "화일을 압축할 수 없습니다: " + ShownName(in.name) + "\r" + zip_strerror(za)));
        }
        // zlib's level 6, as the zip tool: libzip's default is the slowest level,
        // several times slower for a few per cent less.
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    struct State {
        const ArchiveProgress* progress;
        bool cancelled = false;
    } state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(
            za, 0.01,
            [](zip_t*, double done, void* ud) {
                auto* s = static_cast<State*>(ud);
                if (!(*s->progress)(uint64_t(done * 1000), 1000)) s->cancelled = true;
            },
            nullptr, &state);
        zip_register_cancel_callback_with_state(
            za, [](zip_t*, void* ud) { return static_cast<State*>(ud)->cancelled ? 1 : 0; },
            nullptr, &state);
    }
    if (zip_close(za) != 0) {
        zip_error_t* ze = zip_get_error(za);
        const int sys = zip_error_system_type(ze) == ZIP_ET_SYS ? zip_error_code_system(ze) : 0;
        if (state.cancelled)
            return discard(Fail(ArchiveError::Cancelled, "압축이 취소되었습니다."));
        // A file that could not be read is named with its reason.
        for (size_t i = 0; i < sources.size(); ++i)
            if (!sources[i]->reason.empty()) {
                ArchiveResult r = Fail(ArchiveError::Open,
                                       "화일을 읽을 수 없습니다: " + ShownName(inputs[i].name) +
                                           "\r" + sources[i]->reason);
                r.reason = sources[i]->reason;
                r.systemError = sources[i]->systemError;
                return discard(std::move(r));
            }
        return discard(ArchiveWriteFailure(archive, sys, zip_strerror(za)));
    }
    const auto failAfterClose = [&](int error) {
        fs::remove(part, ec);
        return ArchiveWriteFailure(archive, error);
    };
    if (inputs.empty()) { // libzip writes no file for an empty archive
        static const char kEmpty[22] = {'P', 'K', 5, 6};
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return failAfterClose(errno);
        const bool written = WriteAllFd(fd, kEmpty, sizeof kEmpty);
        const int error = errno;
        if (::close(fd) != 0 || !written) return failAfterClose(written ? errno : error);
    }
    // The archive's bytes reach the disk before its name does; its folder
    // after the rename, before any caller removes what was packed.
    if (const int error = SyncPath(part)) return failAfterClose(error);
    // Read back whole, every entry under the name it was written with.
    ArchiveResult check = CheckArchive(part);
    if (!check || check.files != unpacked) {
        fs::remove(part, ec);
        ArchiveResult r =
            Fail(ArchiveError::Corrupt, "압축화일을 확인할 수 없습니다: " + PathText(archive));
        if (!check)
            r.reason = check.message;
        else if (check.files.size() != unpacked.size())
            r.reason = "압축화일을 다시 읽은 화일 수가 다릅니다.";
        else
            for (size_t i = 0; i < unpacked.size() && r.reason.empty(); ++i)
                if (check.files[i] != unpacked[i])
                    r.reason = "압축화일을 다시 읽은 화일 이름이 다릅니다: " +
                               PackedNameShown(inputs[i].name);
        return r;
    }
    if (::rename(part.c_str(), archive.c_str()) != 0) return failAfterClose(errno);
    if (const int error = SyncPath(folder.empty() ? fs::path(".") : folder))
        return ArchiveWriteFailure(archive, error);
    check.files.clear();
    for (const ArchiveInput& in : inputs)
        check.files.push_back(in.name);
    return check;
}

bool SyncToDisk(const fs::path& path) {
    return SyncPath(path) == 0;
}

void RemoveArchiveLeftovers(const fs::path& folder) {
    RemovePartFiles(folder, [](const std::string& name) {
        // ".<name>.ZIP.part" and the writer's ".<name>.ZIP.part.XXXXXX"
        const size_t at = name.rfind(".part");
        if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 5) return false;
        if (UpperAscii(name.substr(at - 4, 4)) != ".ZIP") return false;
        return IsPartOf(name, name.substr(0, at + 5));
    });
}

void RecoverInterruptedExtraction(const fs::path& target, const std::string& owner) {
    std::error_code ec;
    std::vector<fs::path> staged;
    for (const auto& e : fs::directory_iterator(target, ec))
        if (e.path().filename().string().starts_with(kStagingPrefix) &&
            fs::is_directory(e.symlink_status(ec)))
            staged.push_back(e.path());
    for (const fs::path& dir : staged) {
        // A live extraction (of this process or another) holds its folder.
        const LockedDir left = LockedDir::TakeLeft(dir);
        if (left.Path().empty()) continue;
        if (fs::exists(dir / kJournal, ec)) {
            // The staged files were whole and on the disk before the first
            // move: the move is finished, or undone when it cannot be.
            const std::optional<MovePlan> plan = ReadPlan(dir / kJournal);
            if (!plan) continue; // kept for a person to look at
            // A move for another owner, or whose archive is gone or changed,
            // is never finished: the folder may hold another project by now.
            // Its staging goes and the folder's files stay as they are.
            std::string failed;
            if (BoundHere(*plan, target, owner) && !FinishMove(dir, target, *plan, failed) &&
                !UndoMove(dir, target, *plan))
                continue; // everything kept for the next try
        }
        CloseStaging(dir, target);
    }
}

ArchiveResult ExtractArchiveTo(const fs::path& archive, const fs::path& target,
                               const ExtractOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(target, ec)))
        return Fail(ArchiveError::Write, "압축을 풀 디렉토리가 없습니다: " + PathText(target));
    RecoverInterruptedExtraction(target, options.owner);

    // 1. The listing: names, types and declared sizes, before any write.
    uint64_t total = 0;
    ArchiveResult refused;
    std::map<std::string, std::string> places; // where each file goes: the entry, shown
    ArchiveResult listed = Walk(archive, false, [&](const EntryInfo& e, const ReadChunk&) {
        auto rel = SafeEntryPath(e.name, options.allowedFolders, NameText::Utf8);
        if (!rel || !e.regular || !e.nameOk) {
            refused = Fail(ArchiveError::Name,
                           "허용되지 않는 화일이 압축화일에 있습니다: " + ShownName(e.name));
            return false;
        }
        // No file is written over another of the archive's.
        const std::string shown = ShownName(e.name) + (e.cp949 ? kCp949Mark : "");
        if (const auto [at, fresh] = places.emplace(*rel, shown); !fresh && !e.dir) {
            refused = SameNameFailure(kSameNameInArchive, at->second, shown);
            return false;
        }
        total += e.size;
        return true;
    });
    if (refused.error != ArchiveError::None) return refused;
    if (!listed) return listed;
    struct statvfs vfs {};
    if (total > options.maxTotalBytes ||
        (statvfs(target.c_str(), &vfs) == 0 &&
         total + (uint64_t(1) << 20) > uint64_t(vfs.f_bavail) * vfs.f_frsize))
        return Fail(ArchiveError::Space, kUnpackSpace);

    // 2. Everything into a private folder inside the target, each file on the
    // disk before the move begins.
    // Held for the extraction's life: another run's recovery leaves it be.
    const LockedDir held(target, kStagingPrefix);
    if (held.Path().empty())
        return Fail(ArchiveError::Write,
                    "압축을 풀 디렉토리에 쓸 수 없습니다: " + PathText(target));
    const fs::path staging = held.Path();
    const fs::path fresh = staging / kFreshFolder;
    struct Cleanup {
        fs::path dir, target;
        ~Cleanup() {
            if (!dir.empty()) CloseStaging(dir, target);
        }
    } cleanup{staging, target};

    std::vector<std::string> order;
    std::set<std::string> seen;
    uint64_t done = 0;
    ArchiveResult failed;
    ArchiveResult walked = Walk(archive, true, [&](const EntryInfo& e, const ReadChunk& read) {
        const std::string rel = *SafeEntryPath(e.name, options.allowedFolders, NameText::Utf8);
        if (!read) return true; // folders are made with their files
        const fs::path out = fresh / rel;
        fs::create_directories(out.parent_path(), ec);
        const int fd =
            ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            failed = Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + ShownName(e.name) +
                                                   "\r" + FileWriteReason(out, error));
            return false;
        }
        bool cancelled = false;
        int writeError = 0;
        const ArchiveError r = ReadWhole(e, read, [&](const char* data, size_t n) {
            if (!WriteAllFd(fd, data, n)) {
                writeError = errno;
                return false;
            }
            done += n;
            if (options.progress && !options.progress(done, total)) {
                cancelled = true;
                return false;
            }
            return true;
        });
        // The file keeps the time it had when it was packed (the report
        // list shows it as the day a report was made).
        if (r == ArchiveError::None && e.mtime > 0) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {e.mtime, 0}};
            ::futimens(fd, times);
        }
        if (r == ArchiveError::None && ::fsync(fd) != 0) writeError = errno;
        const bool closed = ::close(fd) == 0;
        if (cancelled) {
            failed = Fail(ArchiveError::Cancelled, "압축해제가 취소되었습니다.");
            return false;
        }
        if (r == ArchiveError::Corrupt) {
            failed = Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + ShownName(e.name));
            return false;
        }
        if (DiskFull(writeError)) {
            failed = Fail(ArchiveError::Space, kUnpackSpace);
            return false;
        }
        if (r != ArchiveError::None || writeError != 0 || !closed) {
            failed =
                Fail(ArchiveError::Write,
                     "화일을 쓸 수 없습니다: " + ShownName(e.name) +
                         (writeError ? "\r" + FileWriteReason(out, writeError) : std::string()));
            return false;
        }
        if (!seen.insert(rel).second) { // the archive changed since it was listed
            failed = SameNameFailure(kSameNameInArchive, ShownName(rel), ShownName(e.name));
            return false;
        }
        order.push_back(rel);
        return true;
    });
    if (failed.error != ArchiveError::None) return failed;
    if (!walked) return walked;
    if (options.accept && !options.accept(fresh))
        return Fail(ArchiveError::Refused, "압축화일의 내용을 사용할 수 없습니다.");

    // 3. Nothing may stand in the way as a folder or link.
    for (const std::string& rel : order) {
        const fs::path dest = target / rel;
        const auto st = fs::symlink_status(dest, ec);
        if (fs::is_directory(st))
            return Fail(ArchiveError::Write, "같은 이름의 디렉토리가 있습니다: " + ShownName(rel));
        const auto parent = fs::symlink_status(dest.parent_path(), ec);
        if (fs::exists(parent) && !fs::is_directory(parent))
            return Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + ShownName(rel));
    }

    // 4. The move, written down first: a failure puts back what was replaced,
    // and a run cut short is finished by the next look at the folder.
    MovePlan plan;
    plan.fresh = order;
    plan.archive = ArchiveReference(archive, target);
    plan.archiveId = ArchiveIdentity(archive);
    plan.owner = options.owner;
    if (plan.archiveId.empty())
        return Fail(ArchiveError::Open,
                    "압축화일을 읽을 수 없습니다: " + PathText(archive.filename()));
    const std::set<std::string> incoming(order.begin(), order.end());
    for (const std::string& rel : order)
        if (fs::exists(fs::symlink_status(target / rel, ec))) plan.old.push_back(rel);
    if (options.replaceFiles)
        for (const auto& e : fs::directory_iterator(target, ec)) {
            const std::string name = e.path().filename().string();
            std::error_code follow;
            if (name.empty() || name[0] == '.' || incoming.count(name) ||
                fs::is_directory(e.status(follow)))
                continue;
            plan.old.push_back(name);
        }
    for (const std::string& rel : order) {
        const fs::path parent = fs::path(rel).parent_path();
        if (!parent.empty() && !fs::exists(target / parent, ec) &&
            std::find(plan.made.begin(), plan.made.end(), parent.string()) == plan.made.end())
            plan.made.push_back(parent.string());
    }
    if (!WritePlan(staging, plan))
        return Fail(ArchiveError::Write,
                    "압축을 풀 디렉토리에 쓸 수 없습니다: " + PathText(target));
    std::string failedName;
    if (!FinishMove(staging, target, plan, failedName)) {
        if (!UndoMove(staging, target, plan)) cleanup.dir.clear(); // left for the next run
        return Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + ShownName(failedName));
    }
    ArchiveResult result;
    result.files = order;
    return result;
}

} // namespace vyn
