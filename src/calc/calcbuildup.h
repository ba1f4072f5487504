#pragma once
// The cost build-up of one composite code (bill item, unit-price analysis,
// equipment-cost analysis, cost-summary sheet): its memo, then every detail
// line by the kind of its child, the ">" heading sums and the "." summary
// levels, and the final rounding of the three totals.

#include <string>
#include <string_view>

#include "calc/calcstate.h"

namespace vyn {

class TProjInfo;
struct RelationLines;

inline constexpr int CalcModeAll = 0;
inline constexpr int CalcModeSummary = 44;
inline constexpr int CalcModeHeadingGroup = 66;
inline constexpr int CalcModeDotGroup = 88;

// Kind letter of the code being built up ("J", "A", "F" or "T"), the first
// character of the current line's child, and the group letter of the last
// equipment-cost analysis built up.
extern std::string ItemKindLetter;
extern std::string ChildLetter;
extern char EquipGroupLetter;
extern int CurDotLevel;
extern int PrevDotLevel;
// Labour, material and expense factors of a premium pass ("99").
extern CostParts PremiumFactors;

// The group letter of an equipment-cost analysis code: after a "/" as the
// last but one character, or the last character of a code as long as the
// code width; else "1"; anything outside "123ABCDEFXYZ" gives "1".
char EquipmentGroupLetter(const std::string& code);

// Number of leading "." after leading blanks.
int GetDotLevel(std::string_view text);

// Builds up the code. True when it ran to its end (la, ma, eq written only
// then, outside a premium pass); false when the code is not in its list
// table or a group run left its group. With `lines` (calcorder.h, runs
// linked) a run of all lines steps from line to line by the records listed
// for the code, ending where the index walk would.
bool CalcCodeCost(const std::string& code, TProjInfo& project, int codeClass, double& la,
                  double& ma, double& eq, int mode, const std::string& pass,
                  const RelationLines* lines = nullptr);

// Computes the current detail line: 0 or the error number it reported.
int CalcDetailLine(TProjInfo& project, int codeClass, const std::string& kindLetter,
                   const std::string& childLetter, int mode);

} // namespace vyn
