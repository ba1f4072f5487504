#pragma once
// Small routines of the calculation layer that opening a project and the
// find dialogs use: the decimal settings of a project's JUNG.DBF, the
// "contains" rewrite of find expressions and deleting every occurrence of a
// part of a text.

#include <string>
#include <string_view>

namespace vyn {

class TProjInfo;

// A project folder as a slot holds it (Dir): native already, or a stored
// path resolved by NormalizePath.
std::string NativeFolder(const std::string& dir);
// The folder a project's tables and settings tables are read in: the slot's
// ProjPath (absolute, see TProjInfo::SetProjPath), or NativeFolder(Dir)
// for a project object that has no ProjPath.
std::string ProjectFolderOf(const TProjInfo& project);

// Fills the twelve decimal fields of the project from the first record of
// JUNG.DBF in its folder (Dir): F_DecPEQ .. F_DecMA, and the three maxima
// over equipment, labour and material. Without a readable JUNG.DBF (or
// without a record): 0, 0, 0, 0, 0, 0, 2, 1, 2 and the maxima 2, 1, 2.
void LoadJungDecimals(TProjInfo& project);

// Rewrites every "DES = 'x'" and "SIZE == "x"" (a word exactly DES or SIZE,
// any case, followed by optional blanks, one or more "=", optional blanks
// and a quoted literal) as "AT('x',DES)>0": the test that the literal occurs
// in the field. Words that only end in DES or SIZE ("F_DES", "(DES"), other
// operators and unclosed literals are left as they are.
std::string DesSizeFilter(std::string_view text);

// Deletes every occurrence of part: after each find, count characters at the
// found place, searching again from the start. An empty part or a count
// below 1 changes nothing.
std::string DeleteAll(std::string_view text, std::string_view part, int count);

} // namespace vyn
