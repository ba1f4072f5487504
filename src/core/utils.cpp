/*
 * Gathers helpers for turning variants into text and comparing them, for cutting and aligning byte
 * strings, for copying, deleting and creating files and folders, for .MEM variable files and for
 * key handling in dialogs. VarToStr underlies the trimming, padding and text comparison of
 * variants, and ClampTextCount bounds the lengths the text builders accept. Text lengths count
 * bytes, and positions handed to callers count from 1. Functions that delete collect the directory
 * entries first and remove them afterwards. Nothing here keeps state between calls.
 */
#include "core/utils.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/numfmt.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace vyn {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in CP949 text, would be negative
// and count as blank. Control characters, including the zero byte, do count.
bool IsBlankByte(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

// Takes 64 bits so that a caller can pass a computed length and have it bounded before it is
// narrowed to int. Negative counts become 0.
int ClampTextCount(int64_t n) {
    if (n <= 0) return 0;
    return n > kMaxBuiltText ? kMaxBuiltText : int(n);
}

// ---- variants as text ----

std::string DateToDotText(Date d) {
    if (d.IsEmpty()) return "";
    int y, m, dd;
    d.ToYmd(y, m, dd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, dd);
    return buf;
}

// Null and Empty both give "", so callers that must tell them apart have to test the variant
// itself, as CompareVariants does.
std::string VarToStr(const Variant& v) {
    switch (v.Type()) {
    case VarType::Null:
    case VarType::Empty:
        return "";
    case VarType::Text:
        return v.Text();
    case VarType::Number:
        return GeneralNumberText(v.Number());
    case VarType::Integer:
        return std::to_string(v.Integer());
    case VarType::Date:
        return DateToDotText(v.DateValue());
    case VarType::Logical:
        return v.Logical() ? ".T." : ".F.";
    }
    return "";
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlankByte(s[b]))
        ++b;
    while (e > b && IsBlankByte(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlankByte(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlankByte(s[b]))
        ++b;
    return std::string(s.substr(b));
}

// Unlike Trim, this takes off only the space character; tabs and line ends at the edges stay.
std::string TrimSpaces(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string VarToTrimStr(const Variant& v) {
    return Trim(VarToStr(v));
}
std::string VarRTrim(const Variant& v) {
    return TrimRight(VarToStr(v));
}
std::string VarLTrim(const Variant& v) {
    return TrimLeft(VarToStr(v));
}

// Gives exactly n bytes, cutting as well as filling: "abc" becomes "abc  " for 5 and "ab" for 2.
// Blanks already in the value are kept, unlike in PadLeft.
std::string PadRight(const Variant& v, int n) {
    n = ClampTextCount(n);
    if (n <= 0) return "";
    std::string s = VarToStr(v);
    s.resize(size_t(n), ' ');
    return s;
}

// The value is trimmed before it is measured, so old padding does not count: " 12 " with n = 5
// gives three spaces and "12". A value that is too long keeps its left end, so "123" with n = 2
// gives "12".
std::string PadLeft(const Variant& v, int n) {
    n = ClampTextCount(n);
    if (n <= 0) return "";
    std::string s = VarToTrimStr(v);
    if (s.size() >= size_t(n)) return s.substr(0, size_t(n));
    return std::string(size_t(n) - s.size(), ' ') + s;
}

namespace {

// Day serial of the old date type (30 December 1899 is day 0).
double DateSerial(Date d) {
    return double(d.jd) - 2415019.0;
}

// False means there is no numeric reading, which sends CompareVariants on to comparing texts.
// Empty counts as 0 and a Logical as 1 or 0; Null ends in the default branch.
bool AsNumber(const Variant& v, double& out) {
    switch (v.Type()) {
    case VarType::Number:
    case VarType::Integer:
        out = v.Number();
        return true;
    case VarType::Logical:
        out = v.Logical() ? 1 : 0;
        return true;
    case VarType::Date:
        out = DateSerial(v.DateValue());
        return true;
    case VarType::Empty:
        out = 0;
        return true;
    case VarType::Text:
        return ParseNumber(v.Text(), out);
    default:
        return false;
    }
}

int Sign(double d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

// Orders in three steps: Null comes below everything else and equals Null; two texts compare byte
// by byte; other pairs compare as numbers if both can be read so, else as texts. Text "10" against
// the number 9 gives 10 - 9 and so 1, while the texts "10" and "9" give -1 because '1' sorts
// before '9'.
int CompareVariants(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return (a.IsNull() ? 0 : 1) - (b.IsNull() ? 0 : 1);
    // Empty beside a text stands for "", not 0, so it equals an empty text and sorts before any
    // longer one.
    bool aText = a.IsText() || (a.IsEmpty() && b.IsText());
    bool bText = b.IsText() || (b.IsEmpty() && a.IsText());
    if (!(aText && bText)) {
        double x, y;
        if (AsNumber(a, x) && AsNumber(b, y)) return Sign(x - y);
    }
    int c = VarToStr(a).compare(VarToStr(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Returns a reference to one of the arguments, so a result bound to a temporary must not outlive
// the full expression. On a tie a is returned, here and in MinVar.
const Variant& MaxVar(const Variant& a, const Variant& b) {
    return CompareVariants(a, b) < 0 ? b : a;
}

const Variant& MinVar(const Variant& a, const Variant& b) {
    return CompareVariants(a, b) > 0 ? b : a;
}

// ---- texts ----

std::string Spaces(int n) {
    return std::string(size_t(ClampTextCount(n)), ' ');
}

std::string ReplicateChar(char c, int n) {
    return std::string(size_t(ClampTextCount(n)), c);
}

std::string ReplicateStr(std::string_view s, int n) {
    std::string out;
    if (s.empty()) return out;
    // The limit applies to the finished length, so the count is held to as many whole copies as
    // fit. The empty text has returned already, which keeps the division from dividing by zero.
    n = std::min(ClampTextCount(n), int(kMaxBuiltText / s.size()));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

bool ContainsText(std::string_view part, std::string_view whole) {
    // find would report an empty part at position 0; the first test makes that case false instead.
    return !part.empty() && whole.find(part) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    // An empty oldText matches at every position without moving pos forward, so the loop below
    // would not end.
    if (oldText.empty() || oldText == newText) return std::string(text);
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t f = text.find(oldText, pos);
        if (f == std::string_view::npos) break;
        out.append(text.substr(pos, f - pos));
        out.append(newText);
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again. Replacing "a" with "aa" in "aba" gives "aabaa" and ends.
        pos = f + oldText.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Gives 0 when nothing is found, where PosFrom gives -1. An empty part gives 1 here but -1 there,
// so the two results cannot be tested alike.
int LastPos(std::string_view part, std::string_view text) {
    if (part.empty()) return 1;
    size_t f = text.rfind(part);
    return f == std::string_view::npos ? 0 : int(f) + 1;
}

int PosFrom(std::string_view part, std::string_view text, int start) {
    if (part.empty()) return -1;
    if (start < 1) start = 1;
    if (size_t(start) > text.size()) return -1;
    // start counts from 1 and find from 0, so the value is shifted down here and back up in the
    // result. With "b" in "abcb", start 3 searches from index 2, finds index 3 and returns 4.
    size_t f = text.find(part, size_t(start - 1));
    return f == std::string_view::npos ? -1 : int(f) + 1;
}

bool IsBlank(std::string_view text) {
    return Trim(text).empty();
}

// Looks at the first byte only, so "A1" passes.
bool IsAsciiLetter(std::string_view text) {
    return !text.empty() &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Spaces are allowed, and the empty text passes because no byte fails the test.
bool IsLettersOnly(std::string_view text) {
    for (char c : text) {
        char u = UpperAscii(c);
        if (!(u == ' ' || (u >= 'A' && u <= 'Z'))) return false;
    }
    return true;
}

// Leading spaces move to the end, so the length stays the same: "  ab" becomes "ab  ".
std::string LeftJustify(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && text[b] == ' ')
        ++b;
    return std::string(text.substr(b)) + std::string(b, ' ');
}

std::string StripLeadingDots(std::string_view text, int n) {
    size_t i = 0;
    // With n at 0 or below there is no limit and all leading dots go; "...a" with n = 2 keeps one
    // dot and gives ".a".
    while (i < text.size() && text[i] == '.' && (n <= 0 || i < size_t(n)))
        ++i;
    return std::string(text.substr(i));
}

int IndexOfText(const std::vector<std::string>& list, std::string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return int(i) + 1;
    return 0;
}

// Appends without clearing the list. A line end at the very end adds no empty line: "a\r\nb\r\n"
// gives two entries, because the loop stops once pos reaches the end.
void TextToLines(std::string_view text, std::vector<std::string>& list) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t f = text.find("\r\n", pos);
        if (f == std::string_view::npos) {
            list.emplace_back(text.substr(pos));
            return;
        }
        list.emplace_back(text.substr(pos, f - pos));
        pos = f + 2;
    }
}

// Unlike TextToLines, this keeps the empty piece after a final delimiter: "a/b/" split at "/"
// gives "a", "b" and "". MakeDirPath relies on that piece to recognise a path ending in a slash.
// An empty value adds nothing.
void SplitToList(std::vector<std::string>& list, std::string_view value,
                 std::string_view delimiter) {
    if (value.empty()) return;
    if (delimiter.empty()) {
        list.emplace_back(value);
        return;
    }
    size_t pos = 0;
    for (;;) {
        size_t f = value.find(delimiter, pos);
        if (f == std::string_view::npos) {
            list.emplace_back(value.substr(pos));
            return;
        }
        list.emplace_back(value.substr(pos, f - pos));
        pos = f + delimiter.size();
    }
}

// Writes the lowest n bits, highest first: value 5 with n = 4 gives "0101". The cap of 32 keeps
// the shift below the width of the value, since a wider shift is undefined.
std::string IntToBinText(uint32_t value, int n, bool grouped) {
    if (n > 32) n = 32;
    std::string out;
    for (int pos = n; pos >= 1; --pos) {
        if (grouped && pos % 8 == 0) out += ' ';
        out += ((value >> (pos - 1)) & 1u) ? '1' : '0';
    }
    return out;
}

bool BinTextToInt(std::string_view text, int64_t& out) {
    std::string s = RemoveSpaces(text);
    if (s.size() > 62) return false;
    int64_t v = 0, w = 1;
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] < '0' || s[i] > '9') return false;
        v += int64_t(s[i] - '0') * w;
        w *= 2;
    }
    out = v;
    return true;
}

// Cuts or fills the text to width bytes without splitting a two-byte character. next receives the
// position where the following piece starts, so a caller can go on from there. With one ASCII
// letter followed by two-byte characters, width 3 takes the letter and one pair and sets next to
// 4; width 2 takes the letter and a blank and sets next to 2.
std::string FitToWidthDbcs(std::string_view text, int width, int& next) {
    width = ClampTextCount(width);
    if (width <= 0) {
        next = 1;
        return "";
    }
    size_t w = size_t(width);
    // A text that fits ends here, so the walk below knows the text is longer than w and can read
    // the bytes before w without another check.
    if (text.size() <= w) {
        next = int(text.size()) + 1;
        std::string s(text);
        s.resize(w, ' ');
        return s;
    }
    std::string out;
    size_t i = 0; // 0-based walk over the first `width` positions
    next = 1;
    while (i < w) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            next = int(i) + 1;
        } else if (i + 1 == w) { // lead byte on the last position
            out += ' ';
            // next points at the lead byte itself, so the whole character opens the following
            // piece.
            next = int(i) + 1;
            break;
        } else {
            out += text.substr(i, 2);
            i += 2;
            next = int(i) + 1;
        }
    }
    return out;
}

// Only the left gap is inserted here; FitToWidthDbcs fills the right side or cuts a text that is
// too long. For "abc" in width 8 the gap is 5, so mode C puts 2 blanks before it and leaves 3
// after it. Modes other than R and C align left.
std::string AlignToWidth(std::string_view text, char mode, int width) {
    width = ClampTextCount(width);
    std::string s = Trim(text);
    if (int(s.size()) < width) {
        size_t gap = size_t(width) - s.size();
        if (mode == 'R' || mode == 'r')
            s.insert(0, gap, ' ');
        else if (mode == 'C' || mode == 'c')
            s.insert(0, gap / 2, ' ');
    }
    int next = 0;
    return FitToWidthDbcs(s, width, next);
}

// ---- files and folders ----

std::string AddPathDelim(std::string_view folder) {
    if (folder.empty()) return "";
    char last = folder.back();
    if (last == '/' || last == '\\' || last == ':') return std::string(folder);
    // The new delimiter follows the style of the path: a backslash only if the folder has
    // backslashes and no slash, otherwise a slash.
    bool backslashes =
        folder.find('\\') != std::string_view::npos && folder.find('/') == std::string_view::npos;
    return std::string(folder) + (backslashes ? '\\' : '/');
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool CopyFileByStream(const std::string& source, const std::string& target) {
    if (source == target) return false;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    // The whole source is in memory before the target is touched, so a failed read leaves the
    // target as it was.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return ReplaceFileContents(target, data);
}

// Deletes the files in one folder that match a mask, ignoring case; folders and names starting
// with a dot are passed over. False also when nothing matched. The first file that cannot be
// removed ends the run, and files removed before it stay removed.
bool DeleteFiles(const std::string& pattern) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(ReplaceAll(pattern, "\\", "/")), ec);
    if (ec) return false;
    fs::path dir = p.parent_path();
    std::string mask = Cp949ToUtf8(p.filename().string()).text;
    // To fnmatch, "*.*" asks for a dot in the name; as "*" it also takes names without an
    // extension.
    if (mask == "*.*") mask = "*";
    if (mask.empty()) return false;
    // Matches are collected before the first removal, because it is unspecified whether a
    // directory iterator sees changes made during the walk.
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        std::error_code ec2;
        if (fs::is_directory(it->path(), ec2)) continue;
        matches.push_back(it->path());
    }
    if (matches.empty()) return false;
    for (const auto& m : matches) {
        std::error_code ec2;
        if (!fs::remove(m, ec2) || ec2) return false;
    }
    return true;
}

namespace {

// True when the path or any folder on the way to it is a symbolic link.
bool PassesThroughLink(const fs::path& abs) {
    fs::path walk;
    // Each leading part is tested in turn: for /a/b/c that is /, /a, /a/b and /a/b/c.
    // symlink_status looks at the link itself, where status would follow it.
    for (const auto& part : abs) {
        walk /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(walk, ec))) return true;
    }
    return false;
}

bool IsAncestorOf(const fs::path& folder, fs::path inner) {
    // A trailing slash is dropped first; otherwise the first parent_path of "/a/b/" would be
    // "/a/b" itself and not "/a".
    if (!inner.has_filename()) inner = inner.parent_path();
    for (fs::path up = inner.parent_path(); !up.empty(); up = up.parent_path()) {
        if (up == folder) return true;
        // The parent of the root is the root again, so without this stop the walk would not end.
        if (up == up.root_path()) break;
    }
    return false;
}

// Whether `folder` is "/" or one of the folders above the program folder,
// as written or with its links resolved.
bool IsProtectedFolder(const fs::path& folder) {
    if (folder == folder.root_path()) return true;
    std::error_code ec;
    fs::path prog = fs::absolute(ProgramDir(), ec).lexically_normal();
    if (ec || prog.empty()) return true; // no program folder to judge by: refuse
    if (IsAncestorOf(folder, prog)) return true;
    fs::path real = fs::weakly_canonical(prog, ec);
    return !ec && IsAncestorOf(folder, real);
}

// Empties dir but leaves dir itself to the caller. A failure is remembered and the walk goes on,
// but from then on no subfolder is removed at this level.
bool DeleteTree(const fs::path& dir, bool removeFolders) {
    bool ok = true;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec) return false;
    for (const auto& e : entries) {
        std::error_code ec2;
        auto st = fs::symlink_status(e.path(), ec2);
        // The link test comes from symlink_status, so a link to a folder goes to the else branch:
        // the link is removed and its target is not entered.
        if (!fs::is_symlink(st) && fs::is_directory(st)) {
            if (!DeleteTree(e.path(), removeFolders)) ok = false;
            if (removeFolders && ok) {
                if (!fs::remove(e.path(), ec2) || ec2) ok = false;
            }
        } else {
            if (!fs::remove(e.path(), ec2) || ec2) ok = false;
        }
    }
    return ok;
}

} // namespace

// Settles the path first, then tests it, then deletes. With removeFolders false, files and links
// go and the folder structure stays.
bool DeleteDirTree(const std::string& folder, bool removeFolders) {
    // A blank name must stop here, because making an empty path absolute can yield the current
    // folder.
    if (Trim(folder).empty()) return false;
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(ReplaceAll(folder, "\\", "/")), ec).lexically_normal();
    if (ec) return false;
    // A trailing slash leaves an empty file name; it is taken off so that the comparisons in
    // IsProtectedFolder see the plain folder path.
    if (!abs.has_filename() && abs != abs.root_path()) abs = abs.parent_path();
    if (IsProtectedFolder(abs) || PassesThroughLink(abs)) return false;
    if (!fs::is_directory(fs::symlink_status(abs, ec))) return false;
    bool ok = DeleteTree(abs, removeFolders);
    if (removeFolders && ok) {
        if (!fs::remove(abs, ec) || ec) ok = false;
    }
    return ok;
}

// Creates the missing folders from the root down. A final slash changes the result for a folder
// that exists: "/a/b" ends in mkdir for b and gives false, while "/a/b/" treats b as a step on the
// way and gives true.
bool MakeDirPath(const std::string& path) {
    std::string p = ReplaceAll(path, "\\", "/");
    if (p.empty()) return false;
    if (p[0] != '/') {
        std::error_code ec;
        p = fs::absolute(fs::path(p), ec).string();
        if (ec) return false;
    }
    std::vector<std::string> pieces;
    SplitToList(pieces, p, "/");
    // pieces[0] is the empty root piece of an absolute path.
    std::string acc;
    std::vector<std::string> parts;
    // Empty pieces from doubled slashes are dropped, but the last piece is kept even when empty
    // because it marks a final slash.
    for (size_t i = 1; i < pieces.size(); ++i)
        if (!pieces[i].empty() || i + 1 == pieces.size()) parts.push_back(pieces[i]);
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (last && parts[i].empty()) return true; // path ended with "/"
        acc += "/" + parts[i];
        if (last) return ::mkdir(acc.c_str(), 0777) == 0;
        struct stat st;
        if (::stat(acc.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (::mkdir(acc.c_str(), 0777) != 0) return false;
    }
    return false; // "/" alone: nothing to create
}

// ---- .MEM files ----

std::string ReadMemVar(std::istream& in, std::string_view name) {
    // Both names are put in capitals before they are compared, so the case of the request and of
    // the file does not matter.
    std::string wanted;
    for (char c : name)
        wanted += UpperAscii(c);
    unsigned char head[32];
    for (;;) {
        // peek leaves the byte in the stream, so a header that follows is still read from its
        // first byte.
        if (in.peek() == 0x1A) return ""; // the end marker
        in.read(reinterpret_cast<char*>(head), sizeof head);
        if (in.gcount() < std::streamsize(sizeof head)) return ""; // end, or a short header
        size_t nameLen = 0;
        while (nameLen < 11 && head[nameLen] != 0)
            ++nameLen;
        std::string varName;
        for (size_t i = 0; i < nameLen; ++i)
            varName += UpperAscii(char(head[i]));
        // The type letter is stored with its high bit set: 0xC3 & 0x7F is 0x43, the letter 'C'.
        char type = char(head[11] & 0x7F);
        bool match = varName == wanted;
        if (type == 'C') {
            // The length has its low byte first: 0x2C and 0x01 give 44 + 256 = 300.
            size_t len = size_t(head[16]) | (size_t(head[17]) << 8);
            if (len > kMemMaxValue) {
                if (match) return ""; // refused
                // A value that is too long is skipped in full, which leaves the stream at the next
                // header.
                in.ignore(std::streamsize(len));
                if (in.gcount() < std::streamsize(len)) return "";
                continue;
            }
            char buf[kMemMaxValue];
            in.read(buf, std::streamsize(len));
            if (in.gcount() < std::streamsize(len)) return "";
            // The stored length includes the closing zero byte, so strnlen cuts there, or at len
            // if no zero is found.
            if (match) return std::string(buf, strnlen(buf, len));
        } else if (type == 'N') {
            unsigned char b[8];
            in.read(reinterpret_cast<char*>(b), 8);
            if (in.gcount() < 8) return "";
            if (match) {
                uint64_t bits = 0;
                // Byte 7 goes in first and ends up highest, so the stored order is low byte first
                // whatever the order of the machine. memcpy then takes the bits over as a double
                // without converting them.
                for (int i = 7; i >= 0; --i)
                    bits = (bits << 8) | b[i];
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return FormatNumMinDecimals(d, 0, 3);
            }
        } else if (type == 'D') {
            in.ignore(8);
            if (in.gcount() < 8) return "";
        } else if (type == 'L') {
            in.ignore(1);
            if (in.gcount() < 1) return "";
        }
        // Other type letters carry no value: the next header follows.
    }
}

std::string ReadMemFileVar(const std::string& file, std::string_view name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "";
    return ReadMemVar(in, name);
}

// All records are built in memory and the file is replaced at the end, so one invalid variable
// gives false and leaves the file untouched.
bool WriteMemFile(const std::string& file, const std::vector<MemVar>& vars) {
    std::string bytes;
    for (const MemVar& v : vars) {
        // Ten bytes at most leave head[10] zero, which ends the name for ReadMemVar.
        if (v.name.empty() || v.name.size() > 10 || (v.type != 'C' && v.type != 'N')) return false;
        unsigned char head[32] = {};
        std::memcpy(head, v.name.data(), v.name.size());
        head[11] = static_cast<unsigned char>(v.type | 0x80);
        if (v.type == 'C') {
            if (v.text.find('\0') != std::string::npos || v.text.size() + 1 > kMemMaxValue)
                return false;
            // Counts the closing zero byte: "AB" is stored with length 3.
            size_t len = v.text.size() + 1;
            head[16] = static_cast<unsigned char>(len & 0xFF);
            head[17] = static_cast<unsigned char>(len >> 8);
            bytes.append(reinterpret_cast<const char*>(head), sizeof head);
            bytes += v.text;
            bytes += '\0';
        } else {
            bytes.append(reinterpret_cast<const char*>(head), sizeof head);
            uint64_t bits;
            std::memcpy(&bits, &v.number, sizeof bits);
            for (int i = 0; i < 8; ++i)
                bytes += char((bits >> (8 * i)) & 0xFF);
        }
    }
    return ReplaceFileContents(file, bytes);
}

// ---- dialog key logic ----

ComboKeyResult ComboKeyDecide(const ComboKeyState& s) {
    bool combo = s.kind == ComboKind::ComboBox || s.kind == ComboKind::LookupCombo;
    bool open = combo && s.listOpen;
    ComboKeyResult r;
    switch (s.key) {
    case kKeyUp:
    case kKeyDown:
    case kKeyPageDown:
    case kKeyReturn:
        // Page Down is settled before the shared branches because Ctrl outranks the list: with
        // Ctrl the code is 34 whether the list is open or closed.
        if (s.key == kKeyPageDown && s.ctrl) {
            r.code = 34;
        } else if (s.key == kKeyPageDown) {
            if (open) {
                r.code = 99;
            } else {
                r.code = 0;
                if (combo) r.action = ComboAction::OpenList;
            }
        } else if (!open) {
            // With no open list, Up gives 1 and Down or Return gives 2. Return in a NumberEdit is
            // the exception and gives 0.
            if (s.key == kKeyReturn && s.kind == ComboKind::NumberEdit)
                r.code = 0;
            else
                r.code = s.key == kKeyUp ? 1 : 2;
        } else if (s.key == kKeyReturn) {
            r.code = 2;
            if (s.kind == ComboKind::LookupCombo) {
                r.action = ComboAction::TakeLookupValue;
                r.fireClick = true;
            }
        } else {
            r.code = s.key; // the open list moves
        }
        return r;
    case kKeyEscape:
    case kKeyDelete:
        // An open list takes both keys first, so Delete closes it and clears the selection only
        // when pressed with the list closed.
        if (open) {
            r.code = 0;
            r.action = ComboAction::CloseList;
        } else if (s.key == kKeyEscape) {
            r.code = 27;
        } else if (combo) {
            r.code = 0;
            r.action = ComboAction::ClearSelection;
            r.fireClick = true;
        } else {
            r.code = kKeyDelete;
        }
        return r;
    default:
        r.code = s.key;
        return r;
    }
}

} // namespace vyn
