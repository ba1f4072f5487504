#pragma once

// A fresh program folder for a benchmark: made under /tmp, set as VYN_HOME,
// its SYSCOM and work folders made and the system environment opened as a
// start opens it (StartingUp is left set). Answers the folder, or "" when a
// step failed.

#include <cstdlib>
#include <string>

#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "platform/paths.h"

namespace vynbench {

inline std::string OpenFreshProgramFolder(const std::string& name) {
    std::string folder = "/tmp/" + name + "-XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    setenv("VYN_HOME", folder.c_str(), 1);
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir()) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders())
        return {};
    vyn::StartingUp = true;
    if (!vyn::OpenSystemEnvironment()) return {};
    return folder;
}

} // namespace vynbench
