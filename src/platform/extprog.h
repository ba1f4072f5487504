#pragma once
// Programs outside VYN that it starts: the sibling programs installed beside
// the vyn binary, and help pages. Programs are found only in the folder of
// the installed binary (never in the writable program folder), matched
// without regard to letter case, and started detached without a shell.

#include <filesystem>
#include <string>
#include <vector>

namespace vyn {

// The folder of the running vyn binary (where the installed files live).
std::filesystem::path InstalledDir();

// The file `name` in `folder`, its exact spelling first, else matched without
// regard to ASCII case; empty when there is none or it is no regular file.
std::filesystem::path FindInFolderNoCase(const std::filesystem::path& folder,
                                         const std::string& name);

// Starts the program with its arguments in the given working folder and does
// not wait for it (it is not our child once started). False when it could not
// be started.
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir);

} // namespace vyn
