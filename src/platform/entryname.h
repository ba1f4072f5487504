#pragma once
// Rules for the names stored in archives (ZIP, LZH, ARJ), shared by every
// reader so that no archive entry can write outside its folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

// The stored name split at "/" and "\" (CP949 aware: a trail byte 0x5C is
// no separator). Empty parts are kept, so "/x" starts with "".
std::vector<std::string> SplitEntryName(std::string_view stored);

// One part that may become a file or folder name: not empty, not "." or
// "..", no control bytes, no ":" (drive letters, streams) nor a "/" hidden in a
// trail byte, not ending in half a character, at most 255 bytes.
bool SafeEntryPart(std::string_view part);

// The stored name as a relative path inside the extraction folder: base
// names, or "<folder>/<name>" when the folder is one of allowedFolders
// (compared case-blind; returned as given there). Absolute names, drive
// letters, "..", "\\server" and deeper paths give nothing. A name ending in
// a separator (a folder entry) is answered with its folder alone.
std::optional<std::string> SafeEntryPath(std::string_view stored,
                                         const std::vector<std::string>& allowedFolders = {});

} // namespace vyn
