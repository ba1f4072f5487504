#pragma once
// CP949 text: conversion to and from Unicode (through iconv) and byte-width
// helpers that never split a double-byte character.
//
// Conversions keep their iconv descriptors per thread, so they may be called
// from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace vyn {

// What to do with a character the target cannot hold (or a malformed byte
// sequence in the source).
enum class Unmappable {
    Reject,  // give up: empty text, exact = false
    Replace, // put '?' in its place and go on
};

template <class Text> struct Converted {
    Text text;
    bool exact = true; // false when a character could not be held
    explicit operator bool() const { return exact; }
};

Converted<std::string> Cp949ToUtf8(std::string_view cp949, Unmappable mode = Unmappable::Replace);
Converted<std::string> Utf8ToCp949(std::string_view utf8, Unmappable mode = Unmappable::Replace);
Converted<std::u16string> Cp949ToUtf16(std::string_view cp949,
                                       Unmappable mode = Unmappable::Replace);
Converted<std::string> Utf16ToCp949(std::u16string_view utf16,
                                    Unmappable mode = Unmappable::Replace);
// True when the bytes are well-formed UTF-8 (ASCII included).
bool IsUtf8(std::string_view text);

// First byte of a double-byte character (0x81..0xFE). The byte after a lead
// byte is its trail byte, whatever its value; a lead byte at the very end
// stands alone.
constexpr bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
constexpr bool IsLeadByte(char c) {
    return IsLeadByte(static_cast<unsigned char>(c));
}

// The largest character boundary <= pos (pos beyond the end gives size()).
std::size_t CharBoundary(std::string_view s, std::size_t pos);

// True when byte pos is the trail byte of a double-byte character.
bool IsTrailByteAt(std::string_view s, std::size_t pos);

// At most n bytes of s, ending on a character boundary.
std::string CutBytes(std::string_view s, std::size_t n);

// s followed (or, for the Left form, preceded) by fill up to n bytes; longer
// text is returned unchanged.
std::string PadBytes(std::string_view s, std::size_t n, char fill = ' ');
std::string PadBytesLeft(std::string_view s, std::size_t n, char fill = ' ');

// Exactly n bytes: cut on a character boundary, then padded with fill.
std::string FitBytes(std::string_view s, std::size_t n, char fill = ' ');

// ASCII letters upper- or lower-cased; the bytes of double-byte characters
// (whose trail bytes may look like letters) are left alone.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);

// Equal without regard to ASCII letter case (CP949-aware as above).
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace vyn
