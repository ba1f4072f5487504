#pragma once
// A field value as it travels between tables, the evaluator and the panels:
// null, empty, text (CP949 bytes), number, integer, date or logical.

#include <cstdint>
#include <string>
#include <variant>

namespace vyn {

// A calendar date held as its Julian day number (0 = empty date), which is
// also how xBase counts days.
struct Date {
    int32_t jd = 0;
    bool IsEmpty() const { return jd == 0; }
    // A date that does not exist (31 February, year 0) gives the empty date.
    static Date FromYmd(int y, int m, int d);
    void ToYmd(int& y, int& m, int& d) const;
    // "YYYYMMDD" as DBF date fields hold it; eight blanks for an empty date.
    std::string ToDbf() const;
    // Parses "YYYYMMDD"; anything else (blanks included) gives the empty date.
    static Date FromDbf(const std::string& s);
    friend bool operator==(Date a, Date b) { return a.jd == b.jd; }
    friend auto operator<=>(Date a, Date b) { return a.jd <=> b.jd; }
};

enum class VarType { Null, Empty, Text, Number, Integer, Date, Logical };

class Variant {
public:
    Variant() = default; // null
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(double d) : v_(d) {}
    Variant(int i) : v_(int64_t(i)) {}
    Variant(int64_t i) : v_(i) {}
    Variant(bool b) : v_(b) {}
    Variant(Date d) : v_(d) {}
    static Variant Empty() {
        Variant v;
        v.v_ = EmptyTag{};
        return v;
    }

    VarType Type() const { return static_cast<VarType>(v_.index()); }
    bool IsNull() const { return Type() == VarType::Null; }
    bool IsEmpty() const { return Type() == VarType::Empty; }
    bool IsNullOrEmpty() const { return IsNull() || IsEmpty(); }
    bool IsText() const { return Type() == VarType::Text; }
    bool IsNumeric() const { return Type() == VarType::Number || Type() == VarType::Integer; }
    bool IsDate() const { return Type() == VarType::Date; }
    bool IsLogical() const { return Type() == VarType::Logical; }

    // Raw access; the caller has checked the type.
    const std::string& Text() const { return std::get<std::string>(v_); }
    double Number() const {
        return Type() == VarType::Integer ? double(std::get<int64_t>(v_)) : std::get<double>(v_);
    }
    int64_t Integer() const { return std::get<int64_t>(v_); }
    Date DateValue() const { return std::get<Date>(v_); }
    bool Logical() const { return std::get<bool>(v_); }

    friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

private:
    struct EmptyTag {
        friend bool operator==(EmptyTag, EmptyTag) { return true; }
    };
    std::variant<std::monostate, EmptyTag, std::string, double, int64_t, Date, bool> v_;
};

} // namespace vyn
