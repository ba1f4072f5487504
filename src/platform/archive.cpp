#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include "platform/cp949.h"
#include "platform/entryname.h"
#include "platform/paths.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

struct EntryInfo {
    std::string name; // CP949 as stored
    bool dir = false;
    bool regular = true;
    uint64_t size = 0;
};
// Reads up to n bytes: > 0 bytes, 0 at the end, < 0 on an error.
using ReadChunk = std::function<long(char* buffer, size_t n)>;
// Called per entry; readData is empty in a listing pass. false stops.
using Visitor = std::function<bool(const EntryInfo& entry, const ReadChunk& readData)>;

ArchiveResult Fail(ArchiveError error, const std::string& message) {
    ArchiveResult r;
    r.error = error;
    r.message = message;
    return r;
}

bool HasHighByte(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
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
        e.name = raw;
        const char* strict = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_STRICT);
        // A name flagged UTF-8 comes back unchanged by the strict reading;
        // an unflagged one with high bytes is changed by it.
        if (strict && HasHighByte(e.name) && e.name == strict) {
            auto cp = Utf8ToCp949(e.name, Unmappable::Reject);
            if (!cp) return Fail(ArchiveError::Name, "허용되지 않는 화일명이 있습니다: " + e.name);
            e.name = cp.text;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
        e.size = st.size;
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
        if (!zf) return Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + e.name);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
        const ReadChunk read = [zf](char* buffer, size_t n) {
            return long(zip_fread(zf, buffer, n));
        };
        if (!visit(e, read)) return Fail(ArchiveError::Cancelled, {});
    }
    return {};
}

// LZH through libarchive.
ArchiveResult WalkLzh(const fs::path& archive, bool /*withData*/, const Visitor& visit) {
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_read_new(),
                                                                archive_read_free);
    archive_read_support_format_lha(a.get());
    archive_read_support_filter_none(a.get());
    if (archive_read_open_filename(a.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
        return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
    for (;;) {
        struct archive_entry* ae = nullptr;
        const int r = archive_read_next_header(a.get(), &ae);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN)
            return Fail(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
        EntryInfo e;
        const char* name = archive_entry_pathname(ae);
        if (!name) {
            const char* utf8 = archive_entry_pathname_utf8(ae);
            if (!utf8) return Fail(ArchiveError::Name, "허용되지 않는 화일명이 있습니다.");
            e.name = Utf8ToCp949(utf8).text;
        } else {
            e.name = name;
        }
        const auto type = archive_entry_filetype(ae);
        e.dir = type == AE_IFDIR;
        e.regular = (type == AE_IFREG || e.dir) && !archive_entry_hardlink(ae) &&
                    !archive_entry_symlink(ae);
        e.size = archive_entry_size_is_set(ae) ? uint64_t(archive_entry_size(ae)) : 0;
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
        return Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + bad);
    if (!r) return r;
    r.files = std::move(names);
    return r;
}

ArchiveResult WriteZipArchive(const fs::path& archive, const std::vector<ArchiveInput>& inputs,
                              const ArchiveProgress& progress) {
    const fs::path part = archive.parent_path() / ("." + archive.filename().string() + ".part");
    std::error_code ec;
    fs::remove(part, ec);
    int err = 0;
    zip_t* za = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return Fail(ArchiveError::Write, "압축화일을 만들 수 없습니다: " + PathText(archive));
    const auto discard = [&](ArchiveError error, const std::string& message) {
        zip_discard(za);
        std::error_code ignored;
        fs::remove(part, ignored);
        return Fail(error, message);
    };
    for (const ArchiveInput& in : inputs) {
        zip_source_t* src = zip_source_file(za, in.source.c_str(), 0, -1);
        if (!src) return discard(ArchiveError::Open, "화일을 읽을 수 없습니다: " + in.name);
        const zip_int64_t idx =
            zip_file_add(za, in.name.c_str(), src, ZIP_FL_ENC_CP437 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            return discard(ArchiveError::Write, "화일을 압축할 수 없습니다: " + in.name);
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
        const bool cancelled = state.cancelled;
        return discard(cancelled ? ArchiveError::Cancelled : ArchiveError::Write,
                       cancelled ? std::string("압축이 취소되었습니다.")
                                 : "압축화일을 쓸 수 없습니다: " + PathText(archive));
    }
    if (inputs.empty()) { // libzip writes no file for an empty archive
        std::ofstream out(part, std::ios::binary);
        static const char kEmpty[22] = {'P', 'K', 5, 6};
        out.write(kEmpty, sizeof kEmpty);
    }
    ArchiveResult check = CheckArchive(part);
    if (!check || check.files.size() != inputs.size()) {
        fs::remove(part, ec);
        return Fail(ArchiveError::Corrupt, "압축화일을 확인할 수 없습니다: " + PathText(archive));
    }
    fs::rename(part, archive, ec);
    if (ec) {
        fs::remove(part, ec);
        return Fail(ArchiveError::Write, "압축화일을 쓸 수 없습니다: " + PathText(archive));
    }
    check.files.clear();
    for (const ArchiveInput& in : inputs)
        check.files.push_back(in.name);
    return check;
}

ArchiveResult ExtractArchiveTo(const fs::path& archive, const fs::path& target,
                               const ExtractOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(target, ec)))
        return Fail(ArchiveError::Write, "압축을 풀 디렉토리가 없습니다: " + PathText(target));

    // 1. The listing: names, types and declared sizes, before any write.
    uint64_t total = 0;
    ArchiveResult refused;
    ArchiveResult listed = Walk(archive, false, [&](const EntryInfo& e, const ReadChunk&) {
        auto rel = SafeEntryPath(e.name, options.allowedFolders);
        if (!rel || !e.regular) {
            refused =
                Fail(ArchiveError::Name, "허용되지 않는 화일이 압축화일에 있습니다: " + e.name);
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
        return Fail(ArchiveError::Space, "Disk의 용량이 부족합니다. 압축을 풀 수 없습니다.");

    // 2. Everything into a private folder inside the target.
    std::string tmpl = (target / ".vyn-unpack-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return Fail(ArchiveError::Write,
                    "압축을 풀 디렉토리에 쓸 수 없습니다: " + PathText(target));
    const fs::path staging(tmpl);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{staging};

    std::vector<std::string> order;
    std::set<std::string> seen;
    uint64_t done = 0;
    ArchiveResult failed;
    ArchiveResult walked = Walk(archive, true, [&](const EntryInfo& e, const ReadChunk& read) {
        const std::string rel = *SafeEntryPath(e.name, options.allowedFolders);
        if (!read) return true; // folders are made with their files
        const fs::path out = staging / rel;
        fs::create_directories(out.parent_path(), ec);
        const int fd =
            ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            failed = Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + e.name);
            return false;
        }
        bool cancelled = false;
        const ArchiveError r = ReadWhole(e, read, [&](const char* data, size_t n) {
            if (!WriteAllFd(fd, data, n)) return false;
            done += n;
            if (options.progress && !options.progress(done, total)) {
                cancelled = true;
                return false;
            }
            return true;
        });
        const bool closed = ::close(fd) == 0;
        if (cancelled) {
            failed = Fail(ArchiveError::Cancelled, "압축해제가 취소되었습니다.");
            return false;
        }
        if (r == ArchiveError::Corrupt) {
            failed = Fail(ArchiveError::Corrupt, "압축화일이 손상되었습니다: " + e.name);
            return false;
        }
        if (r != ArchiveError::None || !closed) {
            failed = Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + e.name);
            return false;
        }
        if (seen.insert(rel).second) order.push_back(rel);
        return true;
    });
    if (failed.error != ArchiveError::None) return failed;
    if (!walked) return walked;

    // 3. Moved in only now; nothing may stand in the way as a folder or link.
    for (const std::string& rel : order) {
        const fs::path dest = target / rel;
        const auto st = fs::symlink_status(dest, ec);
        if (fs::is_directory(st))
            return Fail(ArchiveError::Write, "같은 이름의 디렉토리가 있습니다: " + rel);
        const auto parent = fs::symlink_status(dest.parent_path(), ec);
        if (fs::exists(parent) && !fs::is_directory(parent))
            return Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + rel);
    }
    ArchiveResult result;
    for (const std::string& rel : order) {
        const fs::path dest = target / rel;
        fs::create_directory(dest.parent_path(), ec);
        fs::rename(staging / rel, dest, ec);
        if (ec) return Fail(ArchiveError::Write, "화일을 쓸 수 없습니다: " + rel);
        result.files.push_back(rel);
    }
    return result;
}

} // namespace vyn
