#pragma once
// The older cost summary builder ("총괄집계장자동작성(예전)"): the upper
// levels of the project's bill tree copied into the sheet JCODE1 under its
// root row "A", each row indented by dots for its level, down to a chosen
// level. The sheet is built aside and replaces the old one only when the
// whole walk succeeded, all or nothing (a WholeRun): a refused run, a kill,
// a power cut or a failed sync leaves the sheet as it was or the new one.

#include <string>

namespace vyn {

class TProjInfo;

inline constexpr const char* JibNoBillText =
    "내역서가 없는 프로젝트입니다.\n자동작성을 할 수 없습니다.";
inline constexpr const char* JibUnstableText =
    "데이타상태가 불안정합니다.\n프로젝트관리에서 프로젝트검사를 실행하십시오.";
inline constexpr const char* JibTooDeepText = "레벨초과오류가 발생했습니다.";

// The level a line is written at when met at level `level`: a name that
// begins with n dots (n > 0) gives level + n - 1, at most 9.
int OlderJibLevel(const std::string& name, int level);
// A formula line met at level 2 whose name (blanks removed) holds one of the
// overhead words the sheet computes itself.
bool OlderJibSkipsOverhead(const std::string& child, const std::string& name);

// MakeJib for the chosen level 1..9; false after its message.
bool MakeOlderJib(TProjInfo& project, int chosenLevel);

} // namespace vyn
