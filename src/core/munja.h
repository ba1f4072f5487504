#pragma once
// The special characters offered by the character picker: 17 groups (group 0
// four ready text snippets, the others CP949 symbols by code range), the
// picker's options in SAVEOPTION.INI [MUNJA], and the rule by which the
// picker builds a string of several characters.

#include <filesystem>
#include <string>
#include <vector>

namespace vyn {

constexpr int MunjaGroupCount = 17;
constexpr int MunjaGridSize = 10; // the character grid is 10 x 10

// Caption of a group in the group box (CP949); "" outside 0..16.
std::string MunjaGroupCaption(int group);

// The entries of a group in display order, CP949: the snippets of group 0,
// the characters (two bytes each) of the others; empty outside 0..16.
const std::vector<std::string>& MunjaGroupItems(int group);

// What the picker remembers between uses.
struct MunjaOptions {
    int group = 0;      // Group
    int xcode = 0;      // XCODE: column of the cell last selected
    int ycode = 0;      // YCODE: row of the cell last selected
    bool expand = true; // EXPAND as stored: true means the window opens collapsed
};

// SAVEOPTION.INI in the work folder.
std::filesystem::path MunjaOptionFile();

// Reads the options. A missing file is created with Group 0, XCODE 0,
// YCODE 0 and EXPAND 1; missing keys read as 0 (so EXPAND 0: expanded).
// Values outside the grid or the groups are brought into range.
MunjaOptions LoadMunjaOptions(const std::filesystem::path& file);
// False after telling the file and why it could not be written.
bool SaveMunjaOptions(const std::filesystem::path& file, const MunjaOptions& opts);

// One press of "문자선택" on the grid's current cell (col, row): whether the
// selected entry is appended to the string, and the next current cell. The
// character grid appends unless the cell lies in row or column 9 and moves
// right, wrapping to the next row (never beyond row 9); the snippet grid
// (one column) appends unless the row is 9 and moves one row down.
bool MunjaAppendStep(bool snippetGrid, int& col, int& row);

} // namespace vyn
