#pragma once
// Texts without their blank bytes (at or below the space, the blanks Trim,
// TrimLeft and TrimRight drop) at one or both ends, as views: no copy.

#include <string_view>

namespace vyn {

inline bool BlankByte(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

inline std::string_view TrimmedLeftView(std::string_view s) {
    while (!s.empty() && BlankByte(s.front()))
        s.remove_prefix(1);
    return s;
}

inline std::string_view TrimmedRightView(std::string_view s) {
    while (!s.empty() && BlankByte(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::string_view TrimmedView(std::string_view s) {
    return TrimmedRightView(TrimmedLeftView(s));
}

} // namespace vyn
