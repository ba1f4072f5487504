#pragma once
// INI files with the behaviour of the Windows profile functions and of the
// class library's INI object built on them.
//
// - Text is CP949 bytes, in the calls and on disk; lines end with CR LF on
//   write, and files with LF-only lines read as well.
// - Section and key names compare without regard to ASCII letter case; the
//   first section and the first key of a name win when a file repeats them.
// - A value is read with the blanks around it removed and one pair of
//   matching quotes ('...' or "...") taken off; a value that is only blanks
//   (such as one blank) is returned as written.
// - Every write goes to disk at once: the file is rewritten in a temporary
//   file in the same folder, synced, renamed over the old one and the folder
//   synced (ReplaceFileContents), so a crash or power cut leaves the old or
//   the new file, never half of one and never none. Other sections, keys,
//   comments and odd lines keep their text and order. The file is created by
//   the first write; its folder must exist. Writes report failure by
//   returning false. So does a name that would not read back as itself: a
//   section name holding "]", a key holding "=" or starting with "[" or ";".
//   Between BeginUpdate and EndUpdate writes stay in memory and the file is
//   written once, at EndUpdate, and only when something changed. One save
//   of many values (a settings window, a window's place and size) goes
//   through a TIniSave, so that a cut leaves the values before the save or
//   after it, never some of each.
// - Reads see changes made by other objects or programs: the file is read
//   again whenever it was replaced or its size or time stamp changed.
//
// One object is not meant to be shared between threads.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vyn {

class TIniFile {
public:
    explicit TIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Optional blanks and sign, then decimal digits, or "0x" and hex digits;
    // whatever follows the digits is ignored. No digits, or a number outside
    // the int range, gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool WriteInteger(const std::string& section, const std::string& key, int value);

    // A number read as ReadInteger: non-zero is true. Written as "1" or "0".
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool WriteBool(const std::string& section, const std::string& key, bool value);

    // The whole value must be a number with "." as decimal point; else def.
    double ReadFloat(const std::string& section, const std::string& key, double def) const;
    // Up to 15 significant digits, "." as decimal point.
    bool WriteFloat(const std::string& section, const std::string& key, double value);

    // Key names of a section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Section names in file order.
    std::vector<std::string> ReadSections() const;
    // Keys and their values (read as ReadString reads them) in file order.
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(const std::string& section) const;

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Both succeed when there is nothing to remove.
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

    // Many writes, one file write: see the notes above. EndUpdate answers
    // whether that write succeeded (true when nothing changed); CancelUpdate
    // drops the writes held since BeginUpdate (the file is read again).
    void BeginUpdate();
    [[nodiscard]] bool EndUpdate();
    void CancelUpdate();
    // The file's text as the next write would make it.
    std::string Text() const;

private:
    void Load() const;
    bool Save();
    // Line index of the first header of section, or npos.
    std::size_t FindSection(const std::string& section) const;
    // End (exclusive) of the section whose header is at line h.
    std::size_t SectionEnd(std::size_t h) const;
    // Line index of key inside the section at h, or npos.
    std::size_t FindKey(std::size_t h, const std::string& key) const;

    std::filesystem::path fileName_;
    mutable std::vector<std::string> lines_; // without line ends
    mutable bool loaded_ = false;
    bool updating_ = false;
    bool changed_ = false; // a write held back while updating
    // Identity of the file last read: device, inode, size, time stamp (ns).
    mutable std::uint64_t stamp_[4] = {};
};

// One save of many values: the writes made through `ini` while it lives are
// held, and Commit writes the file once (answering whether it could). Ended
// without Commit (an early return, an exception) it writes nothing.
class TIniSave {
public:
    explicit TIniSave(TIniFile& ini) : ini_(ini) { ini_.BeginUpdate(); }
    ~TIniSave() {
        if (!done_) ini_.CancelUpdate();
    }
    TIniSave(const TIniSave&) = delete;
    TIniSave& operator=(const TIniSave&) = delete;
    [[nodiscard]] bool Commit() {
        done_ = true;
        return ini_.EndUpdate();
    }

private:
    TIniFile& ini_;
    bool done_ = false;
};

} // namespace vyn
