#pragma once
// Merge of an old (version 3.1 or earlier) equipment-cost project into a
// registered project ("중기 프로젝트 병합").
//
// The old project's files (File1, File2, MCode, LCode, ECode, XINFO.MEM)
// stand in the work folder, extracted there from its LZH archive. Its bill
// rows go to NCODE2/NCODE1, its analyses to ECODE2/ECODE1 as "E" codes, its
// materials, labour and other expenses to JLME and its equipment codes to
// ECODE2; a row whose key the target holds is overwritten, so merging twice
// gives the same tables. A bill row the target holds only takes the old
// memo below its own, once. The changed tables are built in a private
// folder inside the project folder and renamed into place at the end, so a
// failure leaves the project as it was.

#include <functional>
#include <string>

namespace vyn {

class TProjInfo;

// Moves the variables of the project's first bill row memo into SANVAR.DBF
// (and an equipment project's reserved ones into JUNG.DBF). Installed by the
// conversion of older projects; while empty the merge says "중기 변수
// 이동: 준비 중인 기능입니다." in the status bar and leaves the variables.
using MoveJungVarsPort = std::function<void(TProjInfo& project, bool equipment)>;
MoveJungVarsPort SetMoveJungVarsToSanVar(MoveJungVarsPort port);

// Merges the old project of the version ("3" or "2") in the work folder into
// the registered project of the code. False when the code is not
// registered (no message), the old files are missing, the old project is no
// equipment-cost project, or a table cannot be written (each after its
// message).
bool MergeOldEquipmentProject(const std::string& version, const std::string& code,
                              bool showProgress);

// The manager's command on the project of the code (blank: no project
// chosen): the archive is chosen, extracted into the work folder, its
// version judged, the merge asked for and run. True when merged.
bool RunEquipmentMerge(const std::string& code);

} // namespace vyn
