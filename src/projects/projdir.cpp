/*
 * Turns typed project folders into the stored upper-case form and back into native paths, and
 * recognises the program's own folders. It also creates folder chains that can be undone, counts
 * files, and lists and numbers BOQ tables. MakeDirPathTracked and RemoveEmptyCreated work as a
 * pair through the list of created folders.
 */
#include "projects/projdir.h"

#include <algorithm>
#include <system_error>

#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/paths.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

bool IsDrivePath(const std::string& s) {
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           s[2] == '\\';
}

// Stops at three characters so that "C:\" keeps its slash; "C:" would mean the drive's current
// folder and fail IsDrivePath.
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

// Falls back to a purely textual clean-up when the file system cannot resolve the path.
fs::path Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

} // namespace

std::optional<std::string> StoredProjectFolder(const std::string& typed) {
    std::string s = Trim(typed);
    if (s.empty()) return std::nullopt;
    if (s[0] == '/') {
        const auto native = Cp949ToUtf8(s);
        auto stored = ToStoredPath(fs::path(native.text));
        if (!stored) return std::nullopt;
        s = *stored;
    }
    s = UpperAscii(WithoutTrailingSlash(ReplaceAll(s, "\\\\", "\\")));
    const bool program = s.rfind(".\\", 0) == 0 && s.size() > 2;
    if (!IsDrivePath(s) && !program) return std::nullopt;
    if (s.find("..") != std::string::npos && !program) return std::nullopt;
    if (!ResolveStoredPath(s)) return std::nullopt;
    return s;
}

// An unresolvable folder gives an empty path, which callers must test.
fs::path NativeProjectFolder(const std::string& stored) {
    PathResult r = ResolveStoredPath(Trim(stored));
    return r ? r.path : fs::path();
}

bool SysTemCheck(const std::string& folder) {
    const std::string up = UpperAscii(WithoutTrailingSlash(Trim(folder)));
    // This test works on the text alone, so it also answers for a folder that cannot be resolved.
    if (up.size() >= 8) {
        const std::string tail = up.substr(up.size() - 8);
        if (tail == "VYN4DATA" || tail == "VYN3DATA") return true;
    }
    const fs::path native = NativeProjectFolder(folder);
    if (native.empty()) return false;
    const fs::path n = Canonical(native);
    for (const fs::path& p : {ProgramDir(), SyscomDir(), WorkDir(), TrashDir()}) {
        std::error_code ec;
        // Comparing paths covers folders that do not exist; equivalent catches another spelling of
        // one that does.
        if (n == Canonical(p) || fs::equivalent(n, p, ec)) return true;
    }
    return false;
}

bool MakeDirPathTracked(const fs::path& folder, std::vector<fs::path>& created) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    // Parents must be made first: for a/b/c with only a present, the list c, b turns into b, c.
    std::reverse(missing.begin(), missing.end());
    for (const fs::path& p : missing) {
        if (!fs::create_directory(p, ec) && !fs::is_directory(p)) return false;
        created.push_back(p);
    }
    return fs::is_directory(folder, ec);
}

void RemoveEmptyCreated(const std::vector<fs::path>& created) {
    std::error_code ec;
    // Going backwards removes children first, so their parents can become empty. A folder with
    // content stays.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (fs::is_directory(*it, ec) && fs::is_empty(*it, ec)) fs::remove(*it, ec);
}

int FolderFileCount(const fs::path& folder) {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) ++n;
    return n;
}

std::vector<std::string> ListBoqIdentifiers(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = Utf8ToCp949(it->path().filename().string()).text;
        const std::string up = UpperAscii(name);
        if (up.size() >= 7 && up.rfind("BOQ", 0) == 0 && up.substr(up.size() - 4) == ".DBF")
            names.push_back(name);
    }
    // Sorted as text, so BOQ10.DBF precedes BOQ2.DBF; the identifiers are "10" and "2".
    std::sort(names.begin(), names.end());
    std::vector<std::string> ids;
    for (const std::string& n : names)
        ids.push_back(n.substr(3, n.find('.') - 3));
    return ids;
}

// Toggles a row's number, 0 meaning unchosen. From 2,0,1,3, toggling row 0 gives 0,0,1,2; toggling
// row 1 then gives 0,3,1,2.
void TBoqNumbering::NumDisplay(size_t row) {
    int& n = numbers_.at(row);
    if (n == 0) {
        n = *std::max_element(numbers_.begin(), numbers_.end()) + 1;
        return;
    }
    const int removed = n;
    n = 0;
    for (int& m : numbers_)
        if (m > removed) --m;
}

// Follows the numbers 1, 2, 3 and stops at the first one missing, so it relies on NumDisplay
// closing gaps. Numbers 2,0,1 with A,B,C give C,A.
std::vector<std::string> TBoqNumbering::SetBOQFileList(const std::vector<std::string>& ids) const {
    std::vector<std::string> out;
    for (int k = 1;; ++k) {
        auto it = std::find(numbers_.begin(), numbers_.end(), k);
        if (it == numbers_.end()) break;
        const size_t row = size_t(it - numbers_.begin());
        out.push_back(row < ids.size() ? ids[row] : std::string());
    }
    return out;
}

} // namespace vyn
