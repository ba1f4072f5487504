/*
 * Turns the CP949 paths kept in tables and settings into native paths and back. ResolveStoredPath
 * picks a starting folder from the form of the text, asking DriveRoot for drive letters, and
 * ResolveBelow then walks down from it part by part, matching spelling through FindEntry and
 * checking links. JoinPath does the same from a folder the caller names, and FolderListing answers
 * plain names from one directory read, handing the rest to JoinPath. ToStoredPath goes the other
 * way. Nothing is cached between calls here: the environment and the drive map are consulted each
 * time.
 */
#include "platform/paths.h"

#include "platform/cp949.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vyn {

namespace {

const char kDriveSection[] = "DRIVEMAP";

// Joins the two parts byte for byte without conversion, so a native path has to go through
// PathText first, as EnsureProgramFolders does.
std::string Message(std::string_view stored, const char* sentence) {
    return std::string(stored) + "\r" + sentence;
}

// ASCII case folding on UTF-8 names (every byte of a multi-byte character is
// >= 0x80, so only real letters change).
bool SameNameNoCase(std::string_view a, std::string_view b) {
    // ASCII folding never changes the byte length, so names of different length cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// The spelling of name inside dir: the exact one when it exists, else the
// first (in byte order) that differs only in letter case. `status` gets the
// exact one's own status (links not followed); it stays unknown otherwise.
std::optional<std::string> FindEntry(const fs::path& dir, const std::string& name,
                                     fs::file_status& status) {
    std::error_code ec;
    status = fs::file_status();
    // The link itself is looked at, not its target, so a dangling link still counts as found and
    // reaches the link check in ResolveBelow.
    if (fs::file_status s = fs::symlink_status(dir / name, ec); fs::exists(s)) {
        status = s;
        return name;
    }
    std::optional<std::string> best;
    // Directory order is unspecified, so the whole folder is scanned for the smallest match: for
    // "data" with "Data" and "DATA" present, "DATA" wins because 'A' sorts before 'a'. An
    // unreadable folder yields no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameNameNoCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best;
}

// True when p lies in root (or is root); rest gets the part below it.
bool Below(const fs::path& p, const fs::path& root, fs::path& rest) {
    // Compares whole components, not characters: "/a/bc" is not below "/a/b". rest is left as it
    // was when the answer is false.
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    // A trailing "/" in root leaves one empty component behind.
    if (r != root.end() && !(std::next(r) == root.end() && r->empty())) return false;
    rest.clear();
    for (; q != p.end(); ++q)
        rest /= *q;
    return true;
}

// Resolves the "/"-separated UTF-8 path rel below root.
PathResult ResolveBelow(const fs::path& root, std::string_view rel, std::string_view stored) {
    // The parts are settled before the disk is touched, so ".." works on the text alone: "A/../B"
    // becomes "B" without A being looked up, while "A/../../B" is refused.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The "<=" lets the part after the last "/" through. For "A/B" (size 3) start goes 0, 2, 4 and
    // the loop ends; find's npos is cut down to the size by min.
    while (start <= rel.size()) {
        std::size_t end = std::min(rel.find('/', start), rel.size());
        std::string part(rel.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty())
                return {{}, false, Message(stored, "허용된 폴더 밖을 가리키는 경로입니다.")};
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    PathResult r;
    r.path = root;
    std::error_code ec;
    // Below a root that does not exist the first part is not found either.
    r.exists = parts.empty() ? fs::exists(root, ec) : true;
    fs::path realRoot, realHome;
    for (const std::string& part : parts) {
        std::optional<std::string> found;
        fs::file_status status;
        // Once a part is missing nothing below it can exist, so the remaining parts are appended
        // as written without a look-up.
        if (r.exists) found = FindEntry(r.path, part, status);
        r.exists = found.has_value();
        r.path /= found ? *found : part;
        r.type = fs::file_type::none;
        // FindEntry fills the status for an exact match only; a name matched by letter case still
        // needs its own look-up, or a link would slip past the check below.
        if (found && status.type() == fs::file_type::none) status = fs::symlink_status(r.path, ec);
        if (found && !fs::is_symlink(status)) r.type = status.type();
        // A link planted inside may lead neither nowhere nor out of the
        // folder the path starts from and the program folder.
        if (found && fs::is_symlink(status)) {
            // Worked out once, at the first link met. The target is compared in canonical form, so
            // the roots must be canonical too, or a root itself reached through a link would never
            // match.
            if (realRoot.empty()) {
                realRoot = fs::weakly_canonical(root, ec);
                realHome = fs::weakly_canonical(ProgramDir(), ec);
            }
            // Fails for a link that leads nowhere, which sets ec and refuses the path. The result
            // keeps the link's own name; the target serves the check only.
            fs::path target = fs::canonical(r.path, ec);
            fs::path rest;
            if (ec || !(Below(target, realRoot, rest) || Below(target, realHome, rest)))
                return {{}, false, Message(stored, "허용된 폴더 밖을 가리키는 경로입니다.")};
            r.exists = fs::exists(target, ec);
        }
    }
    return r;
}

// An empty HOME counts as unset; then the user database is asked, and the temporary folder is the
// last resort.
fs::path HomeDir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// Absolute, without "." and ".." and without a trailing "/".
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    fs::path n = (ec ? p : a).lexically_normal();
    // "/a/b/" ends in an empty file name, and its parent_path is "/a/b". The root "/" has no file
    // name either and must stay as it is.
    if (!n.has_filename() && n != n.root_path()) n = n.parent_path();
    return n;
}

struct DriveFolder {
    char letter;
    fs::path root;
};

// Lists only the letters set in the INI file. A drive without an entry is not listed; its default
// folder lies below the program folder.
std::vector<DriveFolder> MappedDrives() {
    std::vector<DriveFolder> drives;
    TIniFile ini(UserIniPath());
    for (const auto& [key, value] : ini.ReadSectionValues(kDriveSection)) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
        if (value.empty()) continue;
        // DriveRoot interprets the value, so the same rules hold here as when a path is resolved;
        // a value it refuses drops the drive from the list.
        if (fs::path root = DriveRoot(key[0]); !root.empty())
            drives.push_back({char(std::toupper(key[0])), std::move(root)});
    }
    return drives;
}

} // namespace

fs::path ProgramDir() {
    fs::path dir;
    // An empty VYN_HOME counts as unset. A relative one is taken from the current directory by
    // Normal.
    if (const char* home = std::getenv("VYN_HOME"); home && *home)
        dir = home;
    else
        dir = HomeDir() / ".local" / "share" / "vyn";
    return Normal(dir);
}

namespace {
// A fixed entry of the program folder, as it is spelt there. It is the
// installation's own: a link the installer made stays usable.
fs::path ProgramEntry(const char* name) {
    const fs::path home = ProgramDir();
    fs::file_status status;
    std::optional<std::string> found = FindEntry(home, name, status);
    return home / (found ? *found : std::string(name));
}
} // namespace

fs::path SyscomDir() {
    return ProgramEntry("SYSCOM");
}
fs::path WorkDir() {
    return ProgramEntry("TEMP");
}
fs::path TrashDir() {
    return ProgramEntry("DUMMY");
}
fs::path UserIniPath() {
    return ProgramEntry("User.INI");
}

bool EnsureProgramFolders(std::string* error) {
    const fs::path dirs[] = {ProgramDir(), SyscomDir(), WorkDir(), TrashDir()};
    for (const fs::path& dir : dirs) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        // A folder that is already there is no error, so success is judged by what stands at the
        // path afterwards. The first failure ends the loop, leaving the folders made before it.
        if (ec || !fs::is_directory(dir)) {
            if (error) *error = Message(PathText(dir), "폴더를 만들 수 없습니다.");
            return false;
        }
    }
    return true;
}

fs::path DriveRoot(char letter) {
    const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    TIniFile ini(UserIniPath());
    std::string mapped = ini.ReadString(kDriveSection, std::string(1, upper), "");
    if (!mapped.empty()) {
        // A value that cannot be converted gives an empty path, which callers must treat as a
        // refusal and not as a folder.
        auto utf8 = Cp949ToUtf8(mapped, Unmappable::Reject);
        if (!utf8) return {};
        std::string text = std::move(utf8.text);
        std::replace(text.begin(), text.end(), '\\', '/');
        const fs::path value(text);
        // An absolute value may name a folder anywhere; only relative ones are held inside the
        // program folder.
        if (value.is_absolute()) return Normal(value);
        // A relative value is taken below the program folder and stays there.
        const fs::path home = ProgramDir();
        // Normal removes the ".." before the comparison: with the program folder at /p, "..\X"
        // becomes /X, which is not below /p, so the answer is empty.
        const fs::path below = Normal(home / value);
        fs::path rest;
        return Below(below, home, rest) ? below : fs::path();
    }
    // Going through JoinPath picks up the on-disk spelling of DATA and the letter and applies the
    // link check; if that refuses, the path is empty.
    return JoinPath(ProgramDir(), std::string("DATA\\") + upper).path;
}

PathResult ResolveStoredPath(std::string_view stored) {
    std::size_t b = stored.find_first_not_of(" \t");
    std::size_t e = stored.find_last_not_of(" \t");
    std::string_view s =
        b == std::string_view::npos ? std::string_view() : stored.substr(b, e - b + 1);
    if (s.empty()) return {{}, false, "경로가 비어 있습니다."};
    auto utf8 = Cp949ToUtf8(s, Unmappable::Reject);
    // A NUL would end the name early in the system calls, so another file than the one named could
    // be reached.
    if (!utf8 || s.find('\0') != std::string_view::npos)
        return {{}, false, Message(s, "경로에 쓸 수 없는 문자가 있습니다.")};
    std::string u = std::move(utf8.text);

    // Only the two characters "C:" are cut off: "C:\A\B" leaves "/A/B", whose leading empty part
    // is skipped. "C:A" therefore means the same as "C:\A".
    if (u.size() >= 2 && std::isalpha(static_cast<unsigned char>(u[0])) && u[1] == ':') {
        std::replace(u.begin(), u.end(), '\\', '/');
        const fs::path root = DriveRoot(u[0]);
        if (root.empty()) return {{}, false, Message(s, "허용된 폴더 밖을 가리키는 경로입니다.")};
        return ResolveBelow(root, std::string_view(u).substr(2), s);
    }
    // Must come before the single-separator cases below, or "\\server\share" would be looked up as
    // a path on drive C.
    if (u.starts_with("\\\\") || u.starts_with("//") || u.starts_with("\\/") ||
        u.starts_with("/\\"))
        return {{}, false, Message(s, "지원하지 않는 경로입니다.")};
    if (u.front() == '\\') {
        std::replace(u.begin(), u.end(), '\\', '/');
        const fs::path root = DriveRoot('C');
        if (root.empty()) return {{}, false, Message(s, "허용된 폴더 밖을 가리키는 경로입니다.")};
        return ResolveBelow(root, u, s);
    }
    if (u.front() == '/') {
        // A native path: only inside the folders stored paths may reach.
        std::replace(u.begin(), u.end(), '\\', '/');
        // Normalised first, so that a path such as "/p/../x" is compared as "/x" and does not pass
        // as lying below /p.
        const fs::path p = fs::path(u).lexically_normal();
        std::vector<fs::path> roots{ProgramDir()};
        for (const DriveFolder& d : MappedDrives())
            roots.push_back(d.root);
        fs::path rest;
        // The root's own part must match exactly, letter case included; the rest goes through
        // ResolveBelow for spelling and links. The first root that fits is taken.
        for (const fs::path& root : roots)
            if (Below(p, root, rest)) return ResolveBelow(root, rest.string(), s);
        return {{}, false, Message(s, "허용된 폴더 밖을 가리키는 경로입니다.")};
    }
    std::replace(u.begin(), u.end(), '\\', '/');
    return ResolveBelow(ProgramDir(), u, s);
}

PathResult JoinPath(const fs::path& folder, std::string_view name) {
    auto utf8 = Cp949ToUtf8(name, Unmappable::Reject);
    if (!utf8 || name.find('\0') != std::string_view::npos)
        return {{}, false, Message(name, "경로에 쓸 수 없는 문자가 있습니다.")};
    std::string u = std::move(utf8.text);
    std::replace(u.begin(), u.end(), '\\', '/');
    // A drive letter has no meaning below a given folder, so a colon is refused anywhere in the
    // name. An empty name resolves to the folder itself.
    if (u.find(':') != std::string::npos)
        return {{}, false, Message(name, "지원하지 않는 경로입니다.")};
    return ResolveBelow(folder, u, name);
}

FolderListing::FolderListing(fs::path folder) : folder_(std::move(folder)) {
    DIR* dir = ::opendir(folder_.c_str());
    // listed_ stays false, so Join passes every name on to JoinPath.
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        hidden_ = hidden_ || name.front() == '.';
        entries_.push_back({std::string(name), e->d_type});
    }
    ::closedir(dir);
    listed_ = true;
    // Join relies on this order twice: for its binary search, and so that the first
    // case-insensitive hit is the one FindEntry would choose.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

PathResult FolderListing::Join(std::string_view name) const {
    auto utf8 = Cp949ToUtf8(name, Unmappable::Reject);
    // The length 4 is given so that the NUL counts as one of the searched characters instead of
    // ending the string.
    if (!listed_ || !utf8 || utf8.text.empty() || utf8.text == "." || utf8.text == ".." ||
        utf8.text.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
        return JoinPath(folder_, name);
    const std::string& u = utf8.text;
    // As FindEntry: the exact spelling, else the first in byte order that
    // differs only in letter case.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), u,
                               [](const Entry& e, const std::string& n) { return e.name < n; });
    const Entry* found = at != entries_.end() && at->name == u ? &*at : nullptr;
    // The linear scan runs only when the exact spelling is absent.
    for (auto it = entries_.begin(); !found && it != entries_.end(); ++it)
        if (SameNameNoCase(it->name, u)) found = &*it;
    PathResult r;
    if (!found) {
        r.path = folder_ / u;
        return r;
    }
    // A link needs its target checked and an unknown type needs a look-up, so both take the slower
    // way.
    if (found->type != DT_REG && found->type != DT_DIR) return JoinPath(folder_, name);
    r.path = folder_ / found->name;
    r.exists = true;
    r.type = found->type == DT_REG ? fs::file_type::regular : fs::file_type::directory;
    return r;
}

std::optional<std::string> ToStoredPath(const fs::path& native) {
    const fs::path p = Normal(native);
    const fs::path home = ProgramDir();

    // Candidate folders with what stands for them; the longest match wins.
    struct Root {
        std::string prefix; // "C:" or "."
        fs::path dir;
    };
    std::vector<Root> roots;
    for (const DriveFolder& d : MappedDrives())
        roots.push_back({{d.letter, ':'}, Normal(d.root)});
    const fs::path data = JoinPath(home, "DATA").path;
    fs::path rest;
    // A drive without a mapping lives in DATA/<letter>, so a path in there can be written with
    // that letter.
    if (Below(p, data, rest) && !rest.empty()) {
        const std::string first = rest.begin()->string();
        const bool letter = first.size() == 1 && std::isalpha(static_cast<unsigned char>(first[0]));
        const char upper = char(std::toupper(static_cast<unsigned char>(first[0])));
        // Skipped when the letter is mapped, since "C:" then leads to the mapped folder: with C
        // mapped elsewhere, DATA/C/X is stored as ".\DATA\C\X".
        if (letter && std::none_of(roots.begin(), roots.end(),
                                   [&](const Root& r) { return r.prefix[0] == upper; }))
            roots.push_back({{upper, ':'}, data / first});
    }
    roots.push_back({".", home});
    // Longest folder first, so the first match is the most specific. The sort is stable and "."
    // was added last, so a drive mapped to the program folder itself wins over ".".
    std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
        return a.dir.native().size() > b.dir.native().size();
    });

    std::string text;
    for (const Root& r : roots) {
        if (!Below(p, r.dir, rest)) continue;
        // The program folder itself becomes ".", a drive folder itself "C:\".
        if (r.prefix == ".")
            text = rest.empty() ? "." : ".\\" + rest.string();
        else
            text = r.prefix + "\\" + rest.string();
        break;
    }
    if (text.empty()) return std::nullopt;
    std::replace(text.begin(), text.end(), '/', '\\');
    // Rejects instead of substituting, because a name with a replaced character would no longer
    // lead back to this file.
    auto cp949 = Utf8ToCp949(text, Unmappable::Reject);
    if (!cp949) return std::nullopt;
    return cp949.text;
}

std::string PathText(const fs::path& native) {
    return Utf8ToCp949(native.string()).text;
}

// Separators are not converted and letter case is not matched, so a backslash stays part of a
// name.
fs::path PathFromText(std::string_view cp949) {
    return fs::path(Cp949ToUtf8(cp949).text);
}

} // namespace vyn
