#pragma once
// Where the user asks for a file to be written: whether a file can be made
// there, and a save chooser that asks again, naming the path and the reason,
// until the chosen file can be written or the user gives up.

#include <filesystem>
#include <optional>
#include <string>

namespace vyn {

// Why no file can be written at `file`, in Korean ("폴더가 없습니다." and the
// like); empty when one can. Nothing is made, changed or removed: a new
// name's folder is asked whether this process may write in it, an existing
// file is opened for writing (no creation, no truncation, never waiting) and
// closed again. A link is followed; one that leads nowhere, a folder, a pipe
// (FIFO), a socket or a device is refused with its reason.
std::string FileWriteProblem(const std::filesystem::path& file);

// Why writing `file` failed: FileWriteProblem, or, when the place looks
// writable, that the writing itself failed (the disk's free space).
std::string FileWriteReason(const std::filesystem::path& file);
// "<kind> 화일을 저장할 수 없습니다.", the path and FileWriteReason.
std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file);

// ChooseSaveFile that checks the chosen file: when it cannot be written the
// user is told (FileWriteFailure) and the chooser opens again, in the nearest
// folder of the chosen path that exists, with the chosen name. Nothing when
// the user cancels.
std::optional<std::filesystem::path>
ChooseWritableFile(const std::string& caption, const std::filesystem::path& folder,
                   const std::string& filter, const std::string& fileName, const std::string& kind);

} // namespace vyn
