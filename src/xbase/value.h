#pragma once
// Values of xBase expressions and the date helpers they share with tables.

#include <cstdint>
#include <string>
#include <string_view>

namespace vyn::xbase {

// A date is its Julian day number; 0 is the empty date.
using Date = int32_t;

Date DateFromYmd(int year, int month, int day); // 0 when not a valid date
void YmdFromDate(Date d, int& year, int& month, int& day);
// "YYYYMMDD" (8 bytes) <-> Date; blanks or garbage give 0.
Date DateFromDToS(std::string_view text);
void DToS(Date d, char out[8]); // eight blanks for the empty date

enum class ValueType : uint8_t { Nil, Char, Number, Date, Logical };

// The result of evaluating an expression. `text` points into storage owned
// by the expression (or the record); it stays valid until the next evaluation.
struct Value {
    ValueType type = ValueType::Nil;
    std::string_view text; // Char
    double number = 0;     // Number
    Date date = 0;         // Date
    bool logical = false;  // Logical
};

} // namespace vyn::xbase
