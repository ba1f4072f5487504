#pragma once
// xBase expressions for index keys, filters and scopes, compiled once against
// a table's fields and evaluated per record without allocating.
//
// Supported: fields (by name, any case; an "alias->" prefix is ignored),
// texts in "..", '..' or [..], numbers, .T. .F. .Y. .N. (no {date}
// literals: CTOD/STOD make dates); + - * / % ^ (text + text concatenates,
// text - text moves trailing blanks to the end, date +/- number, date - date);
// comparisons = == <> # != < > <= >=, $ (contained in), .AND. .OR. .NOT. !,
// parentheses, and the functions STR STRZERO UPPER LOWER SUBSTR LEFT RIGHT
// ALLTRIM LTRIM RTRIM TRIM AT RAT VAL LEN SPACE REPLICATE PADR PADL PADC DTOS
// DTOC CTOD STOD IIF (IF) EMPTY DELETED RECNO ABS INT ROUND MAX MIN YEAR MONTH
// DAY DATE CHR ASC ISALPHA ISDIGIT ISUPPER ISLOWER; a function name may be cut
// to its first four letters or more. UPPER and LOWER change the ASCII letters
// byte by byte. No macros (&), no assignment, no function with side effects:
// a filter can only select records. Division by zero gives 0.
//
// Text comparisons are byte comparisons (CP949 is compared as bytes). With the
// exact setting off, "a" = "b" compares only as many bytes as the right side
// has (an empty right side always matches); with it on, trailing blanks are
// ignored and the rest must be equal. "==" is always exact (trailing blanks count).

#include "xbase/status.h"
#include "xbase/table.h"
#include "xbase/value.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vyn::xbase {

// What an evaluation reads: the record image (deletion flag first) and its number.
struct RecordContext {
    const char* record = nullptr;
    uint32_t recno = 0;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Compiles `text` against the fields. On failure the expression stays
    // empty, and ErrorMessage()/ErrorPosition() tell what and where.
    Status Compile(std::string_view text, std::span<const FieldInfo> fields);
    Status Compile(std::string_view text, const Table& table) {
        return Compile(text, table.Fields());
    }

    bool Valid() const;
    const std::string& Text() const;
    ValueType Type() const;                  // known after compiling
    const std::string& ErrorMessage() const; // Korean (CP949)
    size_t ErrorPosition() const;            // byte offset in the text

    // Evaluates against a record. The returned value (and any text it points
    // to) stays valid until the next evaluation of this expression. Runtime
    // faults (a type fault found only now) give a Nil value.
    const Value& Evaluate(const RecordContext& ctx);
    const Value& Evaluate(const Table& table); // the table's current record
    // Whether the expression gives one result for two images of a record
    // with the same number: every byte it reads (its fields; the deletion
    // flag for DELETED()) is equal in both, and it reads nothing else that
    // can change (DATE() can). False when not compiled.
    bool SameInputs(const char* a, const char* b) const;
    // For a concatenation of character fields ("F_A+F_B"): the fields'
    // bytes end to end, cut or blank-padded to `length`, written to `out`
    // (the character key of the record) without evaluating; false, and
    // nothing written, for any other expression.
    bool JoinedKey(const char* record, char* out, size_t length) const;
    // The record bytes JoinedKey copies: offset and width of each run of
    // neighbouring fields, in key order; empty for any other expression.
    using Spans = std::span<const std::pair<uint32_t, uint32_t>>;
    Spans JoinedFields() const;
    // The spans' bytes end to end, cut or blank-padded to `length`.
    static void CopyJoined(Spans fields, const char* record, char* out, size_t length) {
        if (fields.size() == 1 && fields[0].second >= length) { // mostly
            std::memcpy(out, record + fields[0].first, length);
            return;
        }
        size_t at = 0;
        for (const auto& [offset, width] : fields) {
            const size_t n = std::min<size_t>(width, length - at);
            std::memcpy(out + at, record + offset, n);
            at += n;
        }
        if (at < length) std::memset(out + at, ' ', length - at);
    }
    // For filters: a logical result, false for anything else.
    bool IsTrue(const RecordContext& ctx);

    // Width of a character result as evaluated on a blank record (key length
    // of an index on this expression); 8 for dates, 8 for numbers, 1 for logicals.
    size_t ResultWidth(const char* blankRecord);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// UPPER() of one byte: ASCII letters only, CP949 trail bytes included. Text
// compared with an UPPER() result (find literals) is upper-cased with it.
constexpr char UpperByte(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
std::string UpperBytes(std::string_view text);

// Text comparison as "=" does it under the current exact setting: <0, 0, >0.
int CompareText(std::string_view left, std::string_view right, bool exact);

} // namespace vyn::xbase
