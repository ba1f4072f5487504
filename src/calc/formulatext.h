#pragma once
// Text routines over formula and memo texts.

#include <string>
#include <vector>

namespace vyn {

// Appends to `list` every code a calculation-basis or take-off memo refers
// to: markers ~CODE~ (as written, e.g. "A01.L") and the first arguments of
// LA("..."), MA("..."), EQ("...") (with ".L", ".M", ".E" unless the bare code
// is listed already), TOT("...") and QTY("...") (bare). Lines are taken
// upper-cased. The list is kept sorted (byte order) and holds each entry
// once; it is not emptied first.
void ExtractCodeRefs(const std::string& memoText, std::vector<std::string>& list);

// The text with every occurrence of `part` removed, `count` bytes at a time
// at the first occurrence. A count below 1 or an empty part changes nothing.
std::string DeleteAll(const std::string& text, const std::string& part, int count);

// A find expression with each condition DES = 'literal' or SIZE = "literal"
// (name in any letter case) turned into AT('literal',DES)>0 or
// AT("literal",SIZE)>0, so names and sizes are matched as parts.
std::string DesSizeFilter(const std::string& expression);

} // namespace vyn
