/*
 * Turns names stored in archives into relative paths that stay inside an extraction folder, and
 * decodes them to UTF-8. SafeEntryPath has SplitEntryName cut the name at its separators and
 * accepts one part, or an allowed folder with one part below it; SafeEntryPart judges the parts.
 * The checks work on bytes, so the NameText passed in must match the encoding of the name.
 */
#include "platform/entryname.h"

#include <cstdint>

#include "platform/cp949.h"

namespace vyn {

namespace {
// Folds only a to z, so bytes above 0x7F must match exactly, whatever the locale.
bool SameAsciiCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = uint8_t(a[i]), y = uint8_t(b[i]);
        if (x >= 'a' && x <= 'z') x = uint8_t(x - 32);
        if (y >= 'a' && y <= 'z') y = uint8_t(y - 32);
        if (x != y) return false;
    }
    return true;
}
} // namespace

std::vector<std::string> SplitEntryName(std::string_view stored, NameText text) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < stored.size(); ++i) {
        auto c = uint8_t(stored[i]);
        // In CP949 a trail byte is no separator; no UTF-8 sequence holds one.
        if (text == NameText::Cp949 && IsLeadByte(c) && i + 1 < stored.size()) {
            parts.back() += stored.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back() += char(c);
    }
    return parts;
}

bool SafeEntryPart(std::string_view part, NameText text) {
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == ':' || c == '/') return false;
    if (text == NameText::Utf8) return IsUtf8(part);
    // A lead byte with no byte after it ends the name in half a character.
    for (size_t i = 0; i < part.size(); ++i)
        if (IsLeadByte(part[i]) && ++i == part.size()) return false;
    return true;
}

std::optional<std::string> SafeEntryPath(std::string_view stored,
                                         const std::vector<std::string>& allowedFolders,
                                         NameText text) {
    std::vector<std::string> parts = SplitEntryName(stored, text);
    // "DATA/" splits into "DATA" and "", leaving one part here; "/" leaves a single empty part,
    // which SafeEntryPart refuses.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back(); // a folder entry
    if (parts.size() == 1) {
        if (!SafeEntryPart(parts[0], text)) return std::nullopt;
        return parts[0];
    }
    if (parts.size() != 2) return std::nullopt;
    for (const std::string& folder : allowedFolders) {
        if (!SameAsciiCaseBlind(parts[0], folder)) continue;
        if (!SafeEntryPart(parts[1], text)) return std::nullopt;
        // The caller's spelling wins: "data/x" with "DATA" allowed gives "DATA/x", not a second
        // folder differing in case.
        return folder + "/" + parts[1];
    }
    return std::nullopt;
}

std::optional<std::string> EntryNameUtf8(std::string_view stored, bool markedUtf8) {
    if (markedUtf8) {
        if (!IsUtf8(stored)) return std::nullopt;
        return std::string(stored);
    }
    // Tried first, so unmarked bytes that are valid in both encodings are read as CP949.
    if (Converted<std::string> text = Cp949ToUtf8(stored, Unmappable::Reject)) return text.text;
    if (IsUtf8(stored)) return std::string(stored);
    return std::nullopt;
}

} // namespace vyn
