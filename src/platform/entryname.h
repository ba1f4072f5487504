#pragma once
// Rules for the names stored in archives (ZIP, LZH, ARJ), shared by every
// reader so that no archive entry can write outside its folder.
//
// A name is checked as it is stored (CP949, where a lead byte keeps the byte
// after it from being a separator) and as it is written to the disk: UTF-8,
// every reader decoding the stored name with EntryNameUtf8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

enum class NameText { Cp949, Utf8 };

// The stored name split at "/" and "\" (CP949 aware: a trail byte 0x5C is
// no separator). Empty parts are kept, so "/x" starts with "".
std::vector<std::string> SplitEntryName(std::string_view stored, NameText text = NameText::Cp949);

// One part that may become a file or folder name: not empty, not "." or
// "..", no control bytes, no ":" (drive letters, streams) nor a "/" hidden in a
// trail byte, not ending in half a character (UTF-8: well-formed), at most
// 255 bytes.
bool SafeEntryPart(std::string_view part, NameText text = NameText::Cp949);

// The stored name as a relative path inside the extraction folder: base
// names, or "<folder>/<name>" when the folder is one of allowedFolders
// (compared case-blind; returned as given there). Absolute names, drive
// letters, "..", "\\server" and deeper paths give nothing. A name ending in
// a separator (a folder entry) is answered with its folder alone.
std::optional<std::string> SafeEntryPath(std::string_view stored,
                                         const std::vector<std::string>& allowedFolders = {},
                                         NameText text = NameText::Cp949);

// A ZIP or LZH entry's stored name as UTF-8: as it stands when the archive
// marks it UTF-8; otherwise read as CP949 (archives of the older versions
// and of most Korean tools), or, when it is no CP949 text, as UTF-8 (an
// unmarked archive made on Linux). Nothing when it is neither.
std::optional<std::string> EntryNameUtf8(std::string_view stored, bool markedUtf8);

} // namespace vyn
