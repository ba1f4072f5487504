#pragma once
// A set of files replaced in place in a folder (a project's tables, by a
// conversion or the equipment merge): the old files are moved into a
// folder of their own inside it (`aside`), a list of the new files' names
// written there, the new files renamed in from the folder they were made
// in, and the folder synced before the old set goes. A run killed or cut by
// a power loss in between is undone by the next run that meets the folder
// (PutBackSetAside): the new files it placed go and the old ones come back,
// so that a half-replaced set reads as the old one, never as a new set
// with old tables in it. `aside` is held locked by its run for its life:
// another process never puts back the set of a live run.

#include <filesystem>
#include <vector>

namespace vyn {

// The aside folder of a conversion in place, inside the project's folder,
// and its name once the new set stands (`aside` + "~" for any other).
inline constexpr const char* kMovedAsideFolder = ".PREV$";
inline constexpr const char* kMovedAsideDone = ".PREV$~";
// The folder a conversion in place builds the new set in, locked by its run
// for its life (platform/lockeddir.h): one a killed run left is never needed
// again (the put-back needs only the old set) and goes at the next look.
inline constexpr const char* kConvertBuildFolder = ".CONV$";
// A conversion into a new folder builds it beside its place, in
// ".<name>" + kConvertBuildFolder, locked by its run for its life.
std::filesystem::path ConvertBuildFolderOf(const std::filesystem::path& target);
// Removes the build folders of conversions into new folders of `root`
// that killed runs left (none a live run holds).
void RemoveLeftConversionBuilds(const std::filesystem::path& root);
// The equipment merge's private copy of the project's tables, locked by its
// run for its life, and inside it the aside folder of its placing.
inline constexpr const char* kMergeFolder = ".merge";
inline constexpr const char* kMergeAsideFolder = "old";

// Replaces `oldFiles` (files of `folder`), and every file of the folder
// named as a new one in any letter case, by `newFiles` (each renamed into
// the folder under its own name). A leftover of a killed run at `aside` is
// put back first. True when the new set stands on the disk (what is left
// of the old one then goes, now or at the next run); false when anything
// failed, with the new files back where they were and the old set in its
// place (or, when it cannot go back, aside for the next run).
[[nodiscard]] bool PlaceSet(const std::filesystem::path& folder,
                            const std::vector<std::filesystem::path>& oldFiles,
                            const std::vector<std::filesystem::path>& newFiles,
                            const std::filesystem::path& aside);

// What a run killed while it replaced the set left is undone: the new
// files it had placed whose names no old file aside holds removed, each
// file in `aside` back at its name (over a new one of that name), the
// folder synced, then `aside` dropped. A set aside whose new set stood (its
// done name) is only removed. True when nothing was aside or all is back;
// false, with `aside` kept, when a file cannot go back, the folder cannot
// be synced or a live run holds `aside`.
[[nodiscard]] bool PutBackSetAside(const std::filesystem::path& folder,
                                   const std::filesystem::path& aside);

// Once the new set stands (placed and its folder synced), `aside` is
// renamed to its done name, the folder synced, and then removed: a kill
// before the removal leaves a folder PutBackSetAside only removes (the old
// files in it are never put back over the new set). False (the folder left
// for the next run) when the rename or the sync fails.
[[nodiscard]] bool DropSetAside(const std::filesystem::path& folder,
                                const std::filesystem::path& aside);

} // namespace vyn
