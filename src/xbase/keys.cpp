/*
 * Converts values into fixed-length index keys whose byte order is their sort order, and turns
 * number keys back into doubles. KeyTypeOf picks the key type for a value type, and MakeKey then
 * writes the bytes, passing numbers and dates through the same double encoding.
 */
#include "xbase/keys.h"

#include <bit>

namespace vyn::xbase {

void EncodeNumberKey(double value, char out[8]) {
    if (value == 0) value = 0; // -0 sorts as 0
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // 1.0 has the bits 3FF0000000000000 and becomes BFF0000000000000; -1.0 has BFF0000000000000
    // and becomes 400FFFFFFFFFFFFF, which sorts lower. Flipping every bit of a negative also puts
    // -2 before -1.
    if (bits & 0x8000000000000000ull)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(bits & 0xff);
        bits >>= 8;
    }
}

double DecodeNumberKey(const char in[8]) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(in[i]);
    // The stored top bit is the inverse of the sign, so a set bit here means zero or above.
    if (bits & 0x8000000000000000ull)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

bool KeyTypeOf(ValueType vt, KeyType& out) {
    switch (vt) {
    case ValueType::Char:
        out = KeyType::Char;
        return true;
    case ValueType::Number:
        out = KeyType::Number;
        return true;
    case ValueType::Date:
        out = KeyType::Date;
        return true;
    case ValueType::Logical:
        out = KeyType::Logical;
        return true;
    default:
        return false;
    }
}

bool MakeKey(const Value& v, KeyType type, uint16_t keyLen, char* out) {
    switch (type) {
    case KeyType::Char: {
        if (v.type != ValueType::Char) return false;
        size_t n = v.text.size() < keyLen ? v.text.size() : keyLen;
        std::memcpy(out, v.text.data(), n);
        std::memset(out + n, ' ', keyLen - n);
        return true;
    }
    case KeyType::Number:
        if (v.type != ValueType::Number || keyLen != 8) return false;
        EncodeNumberKey(v.number, out);
        return true;
    case KeyType::Date:
        if (v.type != ValueType::Date || keyLen != 8) return false;
        EncodeDateKey(v.date, out);
        return true;
    case KeyType::Logical:
        if (v.type != ValueType::Logical || keyLen != 1) return false;
        out[0] = v.logical ? 'T' : 'F';
        return true;
    }
    return false;
}

bool MakeKey(const Value& v, KeyType type, uint16_t keyLen, std::string& out) {
    // Resized before the type check, so a false result still leaves `out` at `keyLen` bytes.
    out.resize(keyLen);
    return MakeKey(v, type, keyLen, out.data());
}

} // namespace vyn::xbase
