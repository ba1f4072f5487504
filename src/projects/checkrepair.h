#pragma once
// Project check and repair ("프로젝트 검사").
//
// The data of the project's registered folder is judged by its version:
// older data is offered for conversion, archived data is reported, and in
// current data five table structures are tested; an old one is rebuilt in
// the current structure beside the project's table, every row kept, and put
// in its place by rename only when the copy is whole, so a failure leaves
// the table as it was. Finally detail lines whose list row is missing get a
// list row and rows with a blank code are deleted. One message says what was
// changed and one what failed; otherwise the data is sound.

#include <functional>
#include <string>

#include "core/sysupgrade.h"

namespace vyn {

// The conversions the check hands older data to. An empty entry makes the
// check say "<caption>: 준비 중인 기능입니다." in the status bar.
struct ProjectConversionPort {
    // Version "4O": the conversion dialog, then the conversion into a new
    // folder (the facility-code choice is the dialog's).
    std::function<void(const std::string& code, const std::string& folder)> convertProject;
    // Versions "3" and "2": the conversion of the project of that code in
    // its folder.
    std::function<bool(const std::string& version, const std::string& code,
                       const std::string& folder)>
        convertOldProject;
};
ProjectConversionPort SetProjectConversionPort(ProjectConversionPort port);
const ProjectConversionPort& CurrentProjectConversionPort();

// Consulted by every table rebuild (tests make one fail at a stage).
using RepairHook =
    std::function<bool(const std::string& table, RebuildStage stage, uint32_t count)>;

// Checks and repairs the registered project of the code. False when the
// code is not registered (after the message); the caller shows nothing
// further.
bool CheckAndRepairProject(const std::string& code, const RepairHook& hook = {});

} // namespace vyn
