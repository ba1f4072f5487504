#pragma once
// Text routines over formula and memo texts.

#include <string>
#include <vector>

#include "core/startupcalc.h" // DeleteAll, DesSizeFilter

namespace vyn {

// Appends to `list` every code a calculation-basis or take-off memo refers
// to: markers ~CODE~ (as written, e.g. "A01.L") and the first arguments of
// LA("..."), MA("..."), EQ("...") (with ".L", ".M", ".E" unless the bare code
// is listed already), TOT("...") and QTY("...") (bare). Lines are taken
// upper-cased. The list is kept sorted (byte order) and holds each entry
// once; it is not emptied first.
void ExtractCodeRefs(const std::string& memoText, std::vector<std::string>& list);

} // namespace vyn
