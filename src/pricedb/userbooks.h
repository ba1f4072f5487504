#pragma once
// The user's own price books (material: MDBUINFO/MDBUSER; labour:
// LdbUInfo/LdbUser), the class tree the material books are browsed by, and
// the quoting of find words into filters.

#include <optional>
#include <string>
#include <vector>

namespace vyn {

class TVynTable;

inline constexpr int kMaxUserBooks = 10;

// The lowest free book column ("01".."10") among the register's F_DBFLD;
// "" when all ten are used.
std::string NextFreeBookColumn(TVynTable& books);
// Appends a book row with the next free column; false with the ten-book
// message when none is free.
bool AddUserBook(TVynTable& books);
// Deletes the current book row of `books` and clears its column in every
// row of `prices`: material books F_CS = 0, F_CO and F_UN blank (the survey
// date stays); labour books F_CS = 0. False when there was no row, or
// after the refusal when another user has either table locked (nothing
// written).
bool DeleteUserBook(TVynTable& books, TVynTable& prices, bool material);

// Stores a typed price in book `column` ("01".."10", field F_CS<column>)
// of the current row of `prices` (separators "," ignored). A text that is no
// number is refused with "단가란은 숫지만 입력가능합니다.", a price too wide
// for the field with the bad-number message; either way the field keeps
// what it held and false is answered, as for a refused write.
bool StoreUserBookPrice(TVynTable& prices, const std::string& column, const std::string& text);

// The books of a register: name and column, in order (blank names deleted
// when `dropBlank`).
struct TUserBook {
    std::string name, column;
};
std::vector<TUserBook> LoadUserBooks(TVynTable& books, bool dropBlank);

// ---- the class tree of the material databases ----

struct TMpsClass {
    std::string code, des, fcode, tcode;
    std::vector<TMpsClass> children; // second level under a top class
};
// Top-level classes (codes beginning "..") in code order, each with the
// classes whose code begins with characters 2-4 of its code.
std::vector<TMpsClass> ReadMpsClassTree(TVynTable& classes);
// A class name (MpsCdmk) of a second-level class's range.
struct TMpsClassName {
    std::string code, des;
};
std::vector<TMpsClassName> ReadClassNames(TVynTable& names, const TMpsClass& second);
// The code prefix of a class name's materials: "M" + its five digits.
std::string MaterialPrefixOfClass(const std::string& cdmkCode);

// ---- find words ----

// "at(<word>,F_DES)>0" and the like over the fields, joined by ".or."
// each in parentheses; the word is always one quoted text value.
std::string ContainsFilter(const std::string& word, const std::vector<std::string>& fields);

} // namespace vyn
