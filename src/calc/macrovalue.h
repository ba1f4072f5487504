#pragma once
// A value as the formula evaluator computes with it: empty (no value), null,
// number (64-bit floating), integer (32-bit), text (CP949 bytes), logical or
// date (a floating day number counted from 30 December 1899, the fraction
// being the time of day).

#include <array>
#include <cstdint>
#include <string>

#include "core/variant.h"

namespace vyn {

enum class MacroType : uint8_t { Empty, Null, Number, Integer, Text, Logical, Date };

// Day number of 30 December 1899 as a Julian day (vyn::Date counts those).
inline constexpr int32_t kMacroDateEpochJd = 2415019;

struct MacroValue {
    MacroType type = MacroType::Empty;
    bool logical = false;
    int32_t integer = 0;
    double number = 0; // Number, and the day number of a Date
    std::string text;

    MacroValue() = default;
    // Copies carry the text only for texts (the hot paths copy numbers).
    MacroValue(const MacroValue& o)
        : type(o.type), logical(o.logical), integer(o.integer), number(o.number),
          text(o.type == MacroType::Text ? o.text : std::string()) {}
    MacroValue(MacroValue&&) noexcept = default;
    MacroValue& operator=(const MacroValue& o) {
        type = o.type;
        logical = o.logical;
        integer = o.integer;
        number = o.number;
        if (o.type == MacroType::Text) {
            text = o.text;
        } else {
            text.clear();
        }
        return *this;
    }
    MacroValue& operator=(MacroValue&&) noexcept = default;
    static MacroValue Null() { return Of(MacroType::Null); }
    static MacroValue Number(double d) {
        MacroValue v = Of(MacroType::Number);
        v.number = d;
        return v;
    }
    static MacroValue Integer(int32_t i) {
        MacroValue v = Of(MacroType::Integer);
        v.integer = i;
        return v;
    }
    static MacroValue Text(std::string s) {
        MacroValue v = Of(MacroType::Text);
        v.text = std::move(s);
        return v;
    }
    static MacroValue Logical(bool b) {
        MacroValue v = Of(MacroType::Logical);
        v.logical = b;
        return v;
    }
    static MacroValue DateDays(double days) {
        MacroValue v = Of(MacroType::Date);
        v.number = days;
        return v;
    }
    static MacroValue FromDate(Date d) { return DateDays(double(d.jd - kMacroDateEpochJd)); }

    bool IsEmpty() const { return type == MacroType::Empty; }
    bool IsNull() const { return type == MacroType::Null; }
    bool IsText() const { return type == MacroType::Text; }
    bool IsNumber() const { return type == MacroType::Number; }
    bool IsInteger() const { return type == MacroType::Integer; }
    bool IsLogical() const { return type == MacroType::Logical; }
    bool IsDate() const { return type == MacroType::Date; }

    // The calendar day of a Date value (the time of day dropped).
    Date AsCalendarDate() const;

    // Conversions at the edge to the rest of the program: a vyn::Date holds
    // whole days only; an integer beyond 32 bits becomes a number.
    static MacroValue FromVariant(const Variant& v);
    Variant ToVariant() const;

    friend bool operator==(const MacroValue& a, const MacroValue& b);

private:
    static MacroValue Of(MacroType t) {
        MacroValue v;
        v.type = t;
        return v;
    }
};

// The argument array handed to a function procedure: slot 0 holds the number
// of arguments as an integer, slots 1 up to that number the arguments. Other
// slots hold nothing meaningful.
class MacroArgs {
public:
    static constexpr int kMaxArgs = 20;
    int Count() const { return slot[0].integer; }
    MacroValue& operator[](int i) { return slot[size_t(i)]; }
    const MacroValue& operator[](int i) const { return slot[size_t(i)]; }
    void SetCount(int n) {
        slot[0].type = MacroType::Integer;
        slot[0].integer = n;
    }

    std::array<MacroValue, kMaxArgs + 1> slot;
};

// The type letter of a value: "B" logical, "S" text, "D" date, "F" anything
// else (what ResultType answers and what variables are stored under).
inline const std::string& ValueTypeLetter(const MacroValue& v) {
    static const std::string logical = "B", text = "S", date = "D", number = "F";
    switch (v.type) {
    case MacroType::Logical:
        return logical;
    case MacroType::Text:
        return text;
    case MacroType::Date:
        return date;
    default:
        return number;
    }
}

} // namespace vyn
