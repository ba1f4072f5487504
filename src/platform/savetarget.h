#pragma once
// Where the user asks for a file to be written: whether a file can be made
// there, and a save chooser that asks again, naming the path and the reason,
// until the chosen file can be written or the user gives up.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyn {

// Why no file can be written at `file`, in Korean ("폴더가 없습니다." and the
// like); empty when one can. What is checked is what the writer of whole
// files (`ReplaceFileContents`, `AsideFile`) will do: a link is followed to
// the file it leads to, whose folder takes the new version; a link that
// leads nowhere, a folder, a pipe (FIFO), a socket or a device is refused
// with its reason, as the writer refuses it; the temporary names its writer
// makes beside the file must fit the folder's name length: `nameReserve`
// bytes more than the name (the writer of whole files: ".<name>.XXXXXX";
// the archive writer: kArchiveNameReserve). Nothing is made, changed or
// removed: the folder is asked whether this process may write in it, an
// existing file is opened for writing (no creation, no truncation, never
// waiting) and closed again.
inline constexpr size_t kAsideNameReserve = 8;
std::string FileWriteProblem(const std::filesystem::path& file,
                             size_t nameReserve = kAsideNameReserve);

// Why writing `file` failed, for the user: the reason of `error`, the errno
// (or the writer's refusal) of the step that failed; a refused permission
// says whether the file or its folder refused. Without an error, the error
// of the last failed write of `file` through the writer on this thread;
// failing that FileWriteProblem, and when the place looks writable that the
// writing failed (the disk's free space only when the disk is full).
std::string FileWriteReason(const std::filesystem::path& file);
std::string FileWriteReason(const std::filesystem::path& file, int error);
// The file's path as messages show it (PathText), a line break and
// FileWriteReason.
std::string FileAndWriteReason(const std::filesystem::path& file);
std::string FileAndWriteReason(const std::filesystem::path& file, int error);
// Why a file could not be read, for the user: the reason of the errno `error`.
std::string FileReadReason(int error);
// "<kind> 화일을 저장할 수 없습니다.", the path and FileWriteReason.
std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file);
std::string FileWriteFailure(const std::string& kind, const std::filesystem::path& file, int error);

// The answer of a save of a window's place (its place and size, its
// columns, a tree's open nodes), made as the window closes or moves on: one
// that failed is told (FileWriteFailure "창 위치" with the file and the
// reason) once a session for each file, and never stops the window.
// Answers `saved`.
bool TellWindowPlaceSave(bool saved, const std::filesystem::path& file);

// `file` with `extension` (".pdf") added unless its name already ends in it,
// in any case of its letters ("보고서.PDF" is kept, "보고서" and "보고서.v2"
// are not); blanks and dots at the end of the name are dropped before it
// ("memo." and "memo " give "memo.TXT"). Without a file name or an
// extension, or with a name of blanks and dots alone, `file` as it is.
std::filesystem::path WithExtension(const std::filesystem::path& file, std::string_view extension);
// Whether the name of `file` has a stem before `extension` (any case) that
// is more than blanks and dots: ".pdf" and "." have none.
bool HasFileStem(const std::filesystem::path& file, std::string_view extension);
// What a user who chose a name without a stem is told ("화일 이름이 없습니다."
// and, with an extension, to type a name in front of it).
std::string NoFileStemText(std::string_view extension);

// ChooseSaveFile that checks the chosen file: when it cannot be written the
// user is told (FileWriteFailure) and the chooser opens again, in the nearest
// folder of the chosen path that exists, with the chosen name. A chosen name
// gets `extension` (".TXT"; none when empty) as WithExtension adds it before
// it is checked, and is given back with it; a name without a stem (".pdf")
// is refused with "화일 이름이 없습니다." and the chooser opens again, so the file written is one
// the chooser's filter shows; `nameReserve` is that of the file's writer (see FileWriteProblem).
// Nothing when the user cancels.
std::optional<std::filesystem::path>
ChooseWritableFile(const std::string& caption, const std::filesystem::path& folder,
                   const std::string& filter, const std::string& fileName, const std::string& kind,
                   const std::string& extension = {}, size_t nameReserve = kAsideNameReserve);

// The chooser every PDF file is named in: ChooseWritableFile with the filter
// "*.pdf" and the extension ".pdf".
std::optional<std::filesystem::path> ChoosePdfFile(const std::string& caption,
                                                   const std::filesystem::path& folder,
                                                   const std::string& fileName);

} // namespace vyn
