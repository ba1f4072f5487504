/*
 * Answers from lines_, the file's text split into lines, and finds sections and keys by parsing
 * those lines anew at each lookup. Reads and writes call Load first, which reads the file again
 * when its stamp differs; the indexes from FindSection and FindKey hold only until lines_ next
 * changes. Writes edit lines_, so untouched lines keep their text, and end in Save, which replaces
 * the file or, during an update, only marks the change for EndUpdate. The typed calls convert to
 * and from the string calls.
 */
#include "platform/inifile.h"

#include "platform/cp949.h"
#include "platform/filereplace.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vyn {

namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "[name]" (the closing bracket may be missing, as the profile functions allow).
bool ParseHeader(std::string_view line, std::string_view& name) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    t.remove_prefix(1);
    // Without "]" find gives npos and the whole rest is the name; text behind the bracket is
    // ignored, so "[ a ] x" names "a".
    name = Trim(t.substr(0, t.find(']')));
    return true;
}

// "key=value"; comments and lines without "=" or without a key are not keys.
bool ParseKey(std::string_view line, std::string_view& key, std::string_view& raw) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first "=" splits: "a = b=c" gives key "a" and raw " b=c", with its blanks still on for
    // ValueOf.
    std::size_t eq = line.find('=');
    if (eq == npos) return false;
    key = Trim(line.substr(0, eq));
    raw = line.substr(eq + 1);
    return !key.empty();
}

std::string ValueOf(std::string_view raw) {
    std::string_view t = Trim(raw);
    if (t.empty()) return std::string(raw); // blanks only: kept as written
    // A lone quote is too short to be a pair and stays. Blanks inside the quotes survive, as Trim
    // ran before they came off.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return std::string(t);
}

// A line break inside a name or value would split the line and could forge
// sections or keys; it becomes a blank.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

bool IsBlank(const std::string& line) {
    return Trim(line).empty();
}

// Names that would read back as something else: a section name holding "]"
// (it would end early and alias another section), a key holding "=" (it
// would split there), or starting with "[" (a header) or ";" (a comment).
bool SectionNameOk(const std::string& name) {
    return !name.empty() && name.find(']') == npos;
}
bool KeyNameOk(const std::string& name) {
    return !name.empty() && name.find('=') == npos && name.front() != '[' && name.front() != ';';
}

} // namespace

TIniFile::TIniFile(fs::path fileName) : fileName_(std::move(fileName)) {}

namespace {
// Device, inode, size and time stamp; all zero when the file is missing.
void StampOf(const fs::path& p, std::uint64_t (&stamp)[4]) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fill(std::begin(stamp), std::end(stamp), 0);
        return;
    }
    stamp[0] = st.st_dev;
    stamp[1] = st.st_ino;
    stamp[2] = std::uint64_t(st.st_size);
    stamp[3] = std::uint64_t(st.st_mtim.tv_sec) * 1000000000u + std::uint64_t(st.st_mtim.tv_nsec);
}
} // namespace

void TIniFile::Load() const {
    std::uint64_t stamp[4];
    if (loaded_ && updating_) return; // held writes are the text until EndUpdate
    // The stamp is taken before the file is read: a file replaced in between then differs from the
    // kept stamp at the next Load and is read again.
    StampOf(fileName_, stamp);
    if (loaded_ && std::equal(std::begin(stamp), std::end(stamp), std::begin(stamp_))) return;
    std::copy(std::begin(stamp), std::end(stamp), std::begin(stamp_));
    loaded_ = true;
    lines_.clear();
    if (stamp[1] == 0) return; // no file yet

    std::ifstream in(fileName_, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Lines end with CR LF, LF or a lone CR (never a CP949 trail byte).
    std::size_t start = 0;
    // A break at the very end adds no empty line. Without one, end is data.size(), where compare
    // is still allowed and finds no match, and start moves past the end.
    while (start < data.size()) {
        std::size_t end = data.find_first_of("\r\n", start);
        if (end == npos) end = data.size();
        lines_.emplace_back(data, start, end - start);
        start = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

namespace {
std::string Joined(const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }
    return data;
}
} // namespace

std::string TIniFile::Text() const {
    Load();
    return Joined(lines_);
}

void TIniFile::BeginUpdate() {
    // Load has to come before the flag: with updating_ set it keeps lines already read, even if
    // the file has changed since.
    Load();
    updating_ = true;
    changed_ = false;
}

bool TIniFile::EndUpdate() {
    // Cleared first, or Save would only mark the change again and write nothing.
    updating_ = false;
    if (!changed_) return true;
    changed_ = false;
    return Save();
}

void TIniFile::CancelUpdate() {
    updating_ = false;
    changed_ = false;
    loaded_ = false; // the held lines are not the file's
}

bool TIniFile::Save() {
    if (updating_) {
        changed_ = true;
        return true;
    }
    if (!ReplaceFileContents(fileName_, Joined(lines_))) {
        loaded_ = false; // read the file again next time
        return false;
    }
    // Recording the stamp of the object's own write keeps the next Load from taking it for an
    // outside change.
    StampOf(fileName_, stamp_);
    return true;
}

std::size_t TIniFile::FindSection(const std::string& section) const {
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (ParseHeader(lines_[i], name) && EqualsNoCase(name, Trim(section))) return i;
    return npos;
}

// Any header ends the section, even one of the same name, so a repeated section is not merged with
// the first.
std::size_t TIniFile::SectionEnd(std::size_t h) const {
    std::string_view name;
    std::size_t i = h + 1;
    while (i < lines_.size() && !ParseHeader(lines_[i], name))
        ++i;
    return i;
}

std::size_t TIniFile::FindKey(std::size_t h, const std::string& key) const {
    std::string_view k, raw;
    for (std::size_t i = h + 1, end = SectionEnd(h); i < end; ++i)
        if (ParseKey(lines_[i], k, raw) && EqualsNoCase(k, Trim(key))) return i;
    return npos;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    Load();
    std::size_t h = FindSection(section);
    if (h == npos) return def;
    std::size_t k = FindKey(h, key);
    if (k == npos) return def;
    std::string_view name, raw;
    ParseKey(lines_[k], name, raw);
    // A key present without a value, as in "key=", gives an empty string here and not def.
    return ValueOf(raw);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    Load();
    const std::string sec = OneLine(std::string(Trim(section)));
    const std::string name = OneLine(std::string(Trim(key)));
    const std::string val = OneLine(value);
    if (!SectionNameOk(sec) || !KeyNameOk(name)) return false;

    std::size_t h = FindSection(sec);
    if (h == npos) {
        // A blank line sets the new section off, unless the file is empty or already ends with
        // one.
        if (!lines_.empty() && !IsBlank(lines_.back())) lines_.emplace_back();
        lines_.push_back("[" + sec + "]");
        lines_.push_back(name + "=" + val);
        return Save();
    }
    if (std::size_t k = FindKey(h, name); k != npos) {
        std::string_view stored, raw;
        ParseKey(lines_[k], stored, raw);
        // The key keeps the file's spelling, but the blanks around "=" go: writing 2 under "key"
        // turns "Key = 1" into "Key=2". stored points into lines_[k], so the new line is built
        // before that one is overwritten.
        std::string line = std::string(stored) + "=" + val;
        // An unchanged line causes no file write and does not mark an update as changed.
        if (line == lines_[k]) return true;
        lines_[k] = std::move(line);
        return Save();
    }
    // A new key goes after the last non-blank line of its section.
    std::size_t at = SectionEnd(h);
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, at goes from 3 to 2
    // and the blank stays between the sections. It never moves above the line after the header.
    while (at > h + 1 && IsBlank(lines_[at - 1]))
        --at;
    lines_.insert(lines_.begin() + at, name + "=" + val);
    return Save();
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const std::string s = ReadString(section, key, "");
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int base = 10;
    // Hex needs a digit behind the "x": "0x" alone stays decimal and reads as 0.
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        base = 16;
        i += 2;
    }
    // from_chars takes a minus of its own, so a second sign has to be turned away here. A letter
    // such as "a" passes in decimal too, but then from_chars reads nothing and def is returned.
    if (i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i]))) return def; // no "--5"
    long long v = 0;
    const char* first = s.data() + i;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v, base);
    if (ptr == first || ec != std::errc()) return def;
    if (neg) v = -v;
    // Only hex wraps: 0x80000000 is 2147483648 and becomes -2147483648, while the same number in
    // decimal is out of range and gives def.
    if (base == 16 && v > 0x7FFFFFFF && v <= 0xFFFFFFFFLL) v -= 0x100000000LL; // 0xFFFFFFFF = -1
    if (v < INT32_MIN || v > INT32_MAX) return def;
    return int(v);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Words are not understood: "true" has no digits and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const std::string s = ReadString(section, key, "");
    std::string_view t = Trim(s);
    // from_chars accepts a leading minus but no plus.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars also reads "inf" and "nan", which isfinite turns down; "1.5x" and "1,5" give def
    // because ptr stops before the end.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v))
        return def;
    return v;
}

bool TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return WriteString(section, key, buf);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (auto& kv : ReadSectionValues(section))
        keys.push_back(std::move(kv.first));
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Load();
    std::vector<std::string> names;
    std::string_view name;
    for (const std::string& line : lines_) {
        if (!ParseHeader(line, name)) continue;
        bool seen = false;
        // Later repeats are left out, since lookups reach only the first section of a name; the
        // first spelling is the one returned.
        for (const std::string& n : names)
            seen = seen || EqualsNoCase(n, name);
        if (!seen) names.emplace_back(name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(const std::string& section) const {
    Load();
    std::vector<std::pair<std::string, std::string>> values;
    std::size_t h = FindSection(section);
    if (h == npos) return values;
    std::string_view key, raw;
    for (std::size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (!ParseKey(lines_[i], key, raw)) continue;
        bool seen = false;
        for (const auto& kv : values)
            seen = seen || EqualsNoCase(kv.first, key);
        if (!seen) values.emplace_back(std::string(key), ValueOf(raw));
    }
    return values;
}

bool TIniFile::SectionExists(const std::string& section) const {
    Load();
    return FindSection(section) != npos;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    Load();
    std::size_t h = FindSection(section);
    // The test of h matters: npos + 1 wraps to 0, so FindKey would search the lines before the
    // first header. A key with an empty value still exists.
    return h != npos && FindKey(h, key) != npos;
}

bool TIniFile::EraseSection(const std::string& section) {
    Load();
    bool changed = false;
    // Each section of that name goes, because removing just the first would bring a later one into
    // effect. The index is looked up anew every round, as erase shifts the lines.
    for (std::size_t h; (h = FindSection(section)) != npos; changed = true)
        lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
    return !changed || Save();
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Load();
    std::size_t h = FindSection(section);
    if (h == npos) return true;
    bool changed = false;
    // Repeats of the key go too, or the next one would become the value; only the first section of
    // the name is searched.
    for (std::size_t k; (k = FindKey(h, key)) != npos; changed = true)
        lines_.erase(lines_.begin() + k);
    return !changed || Save();
}

} // namespace vyn
