#include "platform/entryname.h"

#include <cstdint>

namespace vyn {

namespace {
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

std::vector<std::string> SplitEntryName(std::string_view stored) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < stored.size(); ++i) {
        auto c = uint8_t(stored[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < stored.size()) {
            parts.back() += stored.substr(i, 2); // a trail byte is no separator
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

bool SafeEntryPart(std::string_view part) {
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == ':' || c == '/') return false;
    // A lead byte with no byte after it ends the name in half a character.
    for (size_t i = 0; i < part.size(); ++i)
        if (uint8_t(part[i]) >= 0x81 && uint8_t(part[i]) <= 0xFE && ++i == part.size())
            return false;
    return true;
}

std::optional<std::string> SafeEntryPath(std::string_view stored,
                                         const std::vector<std::string>& allowedFolders) {
    std::vector<std::string> parts = SplitEntryName(stored);
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back(); // a folder entry
    if (parts.size() == 1) {
        if (!SafeEntryPart(parts[0])) return std::nullopt;
        return parts[0];
    }
    if (parts.size() != 2) return std::nullopt;
    for (const std::string& folder : allowedFolders) {
        if (!SameAsciiCaseBlind(parts[0], folder)) continue;
        if (!SafeEntryPart(parts[1])) return std::nullopt;
        return folder + "/" + parts[1];
    }
    return std::nullopt;
}

} // namespace vyn
