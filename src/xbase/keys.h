#pragma once
// Index keys as the files hold them: character keys are the bytes of the key
// expression padded with blanks, numeric and date keys an ordered encoding of
// a double (the byte order of the encoding is the order of the numbers).
// Keys compare byte by byte (CP949 text sorts by its bytes).

#include "xbase/value.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vyn::xbase {

enum class KeyType : uint8_t { Char, Number, Date, Logical };

// The byte that stands for a trailing position left out in a compressed leaf:
// blank for character keys, zero for the binary ones.
inline char KeyFill(KeyType t) {
    return t == KeyType::Char || t == KeyType::Logical ? ' ' : '\0';
}

// Eight bytes that sort like the number: big-endian IEEE double with the sign
// bit flipped for positive numbers and every bit flipped for negative ones.
void EncodeNumberKey(double value, char out[8]);
double DecodeNumberKey(const char in[8]);
// A date key is the Julian day number as a double (0 for the empty date).
inline void EncodeDateKey(Date d, char out[8]) {
    EncodeNumberKey(static_cast<double>(d), out);
}

// Turns an evaluated key expression into the stored key of `keyLen` bytes.
// Character values are cut or padded with blanks. Answers false when the
// value's type does not fit the key type.
bool MakeKey(const Value& v, KeyType type, uint16_t keyLen, std::string& out);
bool MakeKey(const Value& v, KeyType type, uint16_t keyLen, char* out);

// The key type an expression result gives, false for Nil.
bool KeyTypeOf(ValueType vt, KeyType& out);

// Byte-wise comparison of two keys of equal length.
inline int CompareKeys(const char* a, const char* b, size_t len) {
    // Eight bytes at a time as big-endian numbers: keys are short and this
    // runs in every step of every search.
    while (len >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        a += 8;
        b += 8;
        len -= 8;
    }
    for (; len > 0; --len, ++a, ++b)
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    return 0;
}

} // namespace vyn::xbase
