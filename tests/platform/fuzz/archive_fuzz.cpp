// Arbitrary bytes as an archive member name and as a whole archive: a name
// the check lets through is a base name or "Report/<name>" made of safe
// parts, and extracting any archive writes only inside the target folder and
// only when it succeeds.
#include "platform/archive.h"
#include "platform/entryname.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

#define CHECK(ok)                                                                                  \
    ((ok) ? void() : (std::fprintf(stderr, "check failed at line %d\n", __LINE__), std::abort()))

void CheckName(std::string_view stored, vyn::NameText text) {
    const auto path = vyn::SafeEntryPath(stored, {"Report"}, text);
    if (!path) return;
    const auto parts = vyn::SplitEntryName(*path, text);
    CHECK(!parts.empty() && parts.size() <= 2);
    for (const std::string& p : parts)
        CHECK(vyn::SafeEntryPart(p, text));
    if (parts.size() == 2) CHECK(parts[0] == "Report");
    CHECK(path->find('\\') == std::string::npos || parts.size() == 1);
}

// A scratch folder of the run, removed at its end.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vyn-fuzz-archive-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Scratch() {
    static const ScratchFolder dir;
    return dir.path;
}

size_t CountBelow(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        ++n;
    return n;
}

void CheckArchive(const uint8_t* data, size_t size) {
    const fs::path root = Scratch();
    const fs::path archive = root / "in.zip", target = root / "t" / "project";
    fs::remove_all(root / "t");
    fs::create_directories(target);
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    options.maxTotalBytes = 1 << 22;
    const vyn::ArchiveResult r = vyn::ExtractArchiveTo(archive, target, options);
    CHECK(CountBelow(root / "t") == 1 + CountBelow(target)); // nothing beside the target
    if (!r) CHECK(fs::is_empty(target));                     // all or nothing
    for (const std::string& f : r.files)                     // decoded to UTF-8
        CheckName(f, vyn::NameText::Utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 4 != 0) {
        const std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
        CheckName(stored, vyn::NameText::Cp949);
        CheckName(stored, vyn::NameText::Utf8);
        return 0;
    }
    CheckArchive(data + 1, size - 1);
    return 0;
}
