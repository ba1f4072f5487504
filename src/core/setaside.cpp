#include "core/setaside.h"

#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/lockeddir.h"
#include "xbase/status.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// The names of the new files, in `aside`, written once the old set is aside
// on the disk and before the first new file is placed.
constexpr const char* kPlacedList = ".PLACED$";

fs::path DoneOf(const fs::path& aside) {
    return aside.parent_path() / (aside.filename().string() + "~");
}

// A plain file name of the folder itself (the list is read back from the
// disk: nothing in it may lead elsewhere).
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::vector<std::string> ReadPlacedList(const fs::path& file, bool& read) {
    std::vector<std::string> names;
    std::ifstream in(file, std::ios::binary);
    read = bool(in);
    for (std::string line; std::getline(in, line);)
        if (PlainName(line)) names.push_back(line);
    return names;
}

// A set aside whose new set stood: removed, unless a live run holds it.
bool RemoveDone(const fs::path& aside) {
    const fs::path done = DoneOf(aside);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(done, ec))) return true;
    const LockedDir left = LockedDir::TakeLeft(done);
    if (left.Path().empty()) return false;
    fs::remove_all(done, ec);
    return !ec;
}

// PutBackSetAside with `aside` held by the caller.
bool PutBack(const fs::path& folder, const fs::path& aside) {
    std::error_code ec;
    std::vector<fs::path> back;
    std::set<std::string> asideNames;
    for (const auto& e : fs::directory_iterator(aside, ec)) {
        const std::string name = e.path().filename().string();
        if (name == kPlacedList || !e.is_regular_file()) continue;
        back.push_back(e.path());
        asideNames.insert(UpperAscii(name));
    }
    if (ec) return false;
    if (const fs::path list = aside / kPlacedList; fs::exists(fs::symlink_status(list, ec))) {
        // The new files placed without an old one of their name go, and
        // that is on the disk before the list goes: a put-back cut later
        // never takes an old file that came back for a new one.
        bool read = false;
        for (const std::string& name : ReadPlacedList(list, read)) {
            if (asideNames.count(UpperAscii(name))) continue; // the old one goes back over it
            const std::string there = FindFileNoCase(folder.string(), name);
            if (!there.empty() && (!fs::remove(there, ec) || ec)) return false;
        }
        if (!read || SyncPath(folder) != 0 || !fs::remove(list, ec) || SyncPath(aside) != 0)
            return false;
    }
    for (const fs::path& f : back) {
        const std::string name = f.filename().string();
        const std::string there = FindFileNoCase(folder.string(), name);
        fs::rename(f, there.empty() ? folder / name : fs::path(there), ec);
        if (ec) return false;
    }
    if (SyncPath(folder) != 0) return false;
    fs::remove_all(aside, ec);
    return !ec;
}

} // namespace

fs::path ConvertBuildFolderOf(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + kConvertBuildFolder);
}

void RemoveLeftConversionBuilds(const fs::path& root) {
    const std::string suffix = kConvertBuildFolder;
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > suffix.size() + 1 && name[0] == '.' &&
            UpperAscii(name).ends_with(suffix) && fs::is_directory(e.symlink_status(ec)))
            found.push_back(e.path());
    }
    for (const fs::path& dir : found)
        RemoveUnheldDir(dir);
}

bool PutBackSetAside(const fs::path& folder, const fs::path& aside) {
    if (!RemoveDone(aside)) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(aside, ec))) return true;
    const LockedDir left = LockedDir::TakeLeft(aside);
    return !left.Path().empty() && PutBack(folder, aside);
}

bool DropSetAside(const fs::path& folder, const fs::path& aside) {
    std::error_code ec;
    const fs::path done = DoneOf(aside);
    if (!RemoveDone(aside)) return false;
    fs::rename(aside, done, ec);
    if (ec || SyncPath(folder) != 0) return false;
    fs::remove_all(done, ec);
    return true;
}

bool PlaceSet(const fs::path& folder, const std::vector<fs::path>& oldFiles,
              const std::vector<fs::path>& newFiles, const fs::path& aside) {
    if (!PutBackSetAside(folder, aside)) return false;
    const LockedDir held = LockedDir::MakeNamed(aside);
    if (held.Path().empty()) return false;
    std::error_code ec;
    // The old files, and the folder's files a new one would replace.
    std::vector<fs::path> old = oldFiles;
    std::set<std::string> oldNames, newNames;
    std::string list;
    for (const fs::path& f : oldFiles)
        oldNames.insert(f.filename().string());
    for (const fs::path& f : newFiles) {
        newNames.insert(UpperAscii(f.filename().string()));
        list += f.filename().string() + "\n";
    }
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && newNames.count(UpperAscii(name)) && !oldNames.count(name))
            old.push_back(e.path());
    }
    bool ok = !ec;
    for (const fs::path& f : old) {
        if (!ok) break;
        fs::rename(f, aside / f.filename(), ec);
        ok = !ec;
    }
    // The old set aside on the disk before the list of what is placed.
    ok = ok && SyncPath(folder) == 0 && SyncPath(aside) == 0 &&
         ReplaceFileContents(aside / kPlacedList, list);
    std::vector<std::pair<fs::path, fs::path>> placed;
    for (const fs::path& f : newFiles) {
        if (!ok) break;
        const fs::path to = folder / f.filename();
        fs::rename(f, to, ec);
        ok = !ec;
        if (ok) placed.emplace_back(f, to);
    }
    // The new set on the disk before the old one goes.
    if (ok && SyncPath(folder) == 0) {
        // What is left of the old set goes now or at the next run, never
        // back over the new set.
        xbase::Ignore(DropSetAside(folder, aside)); // the new set stands either way
        return true;
    }
    for (const auto& [from, to] : placed)
        fs::rename(to, from, ec);
    // What cannot go back stays aside for the next run; the run fails either way.
    xbase::Ignore(PutBack(folder, aside));
    return false;
}

} // namespace vyn
