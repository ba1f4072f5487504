#pragma once
// PROJINFO.INI: a copy of a project's register row kept inside the project
// folder, from which the row is rebuilt when the folder is registered again.
// One section "PROJINFO". Memo line ends are kept as "\n" (a "\" as "\\"),
// so a memo never breaks the file's lines.

#include <string>

namespace vyn {

inline constexpr const char* ProjInfoIniName = "PROJINFO.INI";

// Writes the file of the registered project into its folder (the register's
// F_LOC). The new file replaces the old one only when it is complete.
// Nothing is written for an unregistered code. Empty when written (or
// nothing to write); else the file and why it could not be written.
[[nodiscard]] std::string WriteProjInfoIni(const std::string& code);

// When the folder holds PROJINFO.INI and the code is registered, writes the
// register row of the code from it: F_CODE := code, F_LOC := folder (its
// stored form when a native folder is given), F_NOREC := 0, the other values
// from the file or their defaults. Answers empty, or the register's file and
// the reason when its row could not be written.
std::string ReadProjInfoIni(const std::string& code, const std::string& folder);

} // namespace vyn
