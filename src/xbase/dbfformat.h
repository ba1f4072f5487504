#pragma once
// Low-level pieces of the DBF format shared by the table code: header layout,
// field descriptors, number and text formatting of field values.

#include "xbase/status.h"
#include "xbase/table.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::xbase::dbf {

constexpr size_t kHeaderFixed = 32;
constexpr size_t kDescriptorSize = 32;
constexpr unsigned char kTerminator = 0x0D;
constexpr unsigned char kEofMark = 0x1A;
constexpr size_t kMaxFields = 2046;

// Lock bytes (see table.h).
constexpr uint64_t kOpenLockOffset = 0x7FFFFFFF;
constexpr uint64_t kHeaderLockOffset = 0x7FFFFFFE;
constexpr uint64_t kFileLockOffset = 0x40000000;
constexpr uint64_t kFileLockLength = 0x3FFFFFFE;
inline uint64_t RecordLockOffset(uint32_t recno) {
    return kHeaderLockOffset - recno;
}
constexpr uint32_t kMaxRecords = 0x3FFFFFFD;

struct Header {
    uint8_t version = 0;
    uint8_t yy = 0, mm = 0, dd = 0;
    uint32_t count = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t flags = 0;
    uint8_t codePage = 0;
};

void ReadHeader(const unsigned char* p, Header& h);
void WriteHeader(unsigned char* p, const Header& h); // 32 bytes

// Parses the field descriptors after the fixed header. `bytes` holds the
// header (headerLength bytes, or fewer when the file is shorter).
Status ParseFields(const unsigned char* bytes, size_t size, const Header& h,
                   std::vector<FieldInfo>& out);

bool IsMemoType(char t);

// Cuts `text` to at most `width` bytes without splitting a CP949 double-byte
// character; answers the number of bytes kept.
size_t Cp949Cut(std::string_view text, size_t width);

// Formats a number into `out` (width bytes) right-aligned with `decimals`
// places, rounding half away from zero; asterisks and false when it does not fit.
bool FormatNumber(double value, int width, int decimals, char* out);
// The same bytes as FormatNumber, always from the value's shortest decimal
// text (the form FormatNumber takes for the values ScaleNumber declines).
bool FormatNumberText(double value, int width, int decimals, char* out);

// A number's magnitude rounded to `decimals` places as a whole count of the
// last place, with its digit count and the length of its field text.
struct ScaledNumber {
    uint64_t units = 0;
    int digits = 1;
    int length = 0;
    bool negative = false;
};
// The usual case of a number's field text. False when the value lies so near
// the half-way point that only the decimal text can tell the way, or is not
// finite, or too large, or decimals is outside 0..15.
bool ScaleNumber(double value, int decimals, ScaledNumber& s);
// units / 10^decimals: the number that field text reads back as.
double ScaledValue(const ScaledNumber& s, int decimals);
// What `value` stored in a number field of `width` and `decimals` reads back
// as, without making its text: true with `out` set when ScaleNumber takes
// the value and its text fits; false when only the field's bytes can tell.
bool ScaledReadBack(double value, int width, int decimals, double& out);
bool FormatInteger(int64_t value, int width, int decimals, char* out);

// Whether `value` fits number field `f` as a put would write it (a put of a
// value that does not answers Overflow).
bool NumberFits(const FieldInfo& f, double value);

// A value written into field `f` of a record image by the field's rules, as
// Table's puts write it. Text: a C field takes it cut at a whole CP949
// character (Truncated when cut), blanks after; an N or F field reads it as a
// number. A number goes into an N or F field right-aligned; one too wide
// for the field answers Overflow and leaves the field as it was (never the
// asterisks that read back as 0). WrongType, nothing written, for other
// fields (and a number for a C field).
Status PutFieldText(const FieldInfo& f, char* record, std::string_view text);
inline Status PutFieldNumber(const FieldInfo& f, char* record, double value) {
    if (f.type != 'N' && f.type != 'F') return Status::WrongType;
    char text[256];
    if (f.width > sizeof text) return Status::Overflow; // no number field is that wide
    if (!FormatNumber(value, f.width, f.decimals, text)) return Status::Overflow;
    std::memcpy(record + f.offset, text, f.width);
    return Status::Ok;
}
// Reads a number from field text: leading blanks, sign, digits, point, digits.
// Anything else (asterisks, garbage) stops the reading; nothing read gives 0.
double ParseNumber(std::string_view text);

} // namespace vyn::xbase::dbf
