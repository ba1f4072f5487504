#pragma once
// The numbers of the detail line a calculation works on. A line's
// calculation reads some fields several times and reads back what it has
// just written (the cleared amounts, the prices it looked up, the amounts
// the build-up then sums): the kept values spare those second readings of
// the record's text.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "xbase/table.h"

namespace vyn {

// The detail-line fields the build-up and the line calculators read and
// write.
namespace lf {
enum F {
    CODE,
    SEQ,
    DES,
    QCODE,
    MEMO,
    INT1,
    SOS,
    CODE1,
    TUNIT,
    QUNIT,
    LA,
    MA,
    EQ,
    LA0,
    MA0,
    EQ0,
    QINC,
    QQTY,
    QVAL,
    TMOD,
    TQTY,
    QMOD,
    Count
};
static_assert(Count <= 32, "the kept fields are bits of a 32-bit word");
} // namespace lf

// The numbers of the fields above in `d` (-1 for an absent field); valid
// while the table keeps its field list.
const int* LineFieldNumbers(const xbase::Table& d);

// The item-row fields (of the list tables) the build-up and the line
// calculators read.
namespace itf {
enum F { CODE, TF, AUTO, CALC, QUNIT, QQTY, LA, MA, EQ };
}
// Their numbers in `l`, as LineFieldNumbers.
const int* ItemFieldNumbers(const xbase::Table& l);

// The number of a field's text that remembers the last text it parsed: a
// field whose text repeats from row to row (the increments, the modes) is
// parsed once. A number field's number depends on its bytes alone.
class RepeatedNumber {
public:
    // Table::GetDouble(field) of the current record.
    double Of(const xbase::Table& t, int field) {
        if (field < 0) return t.GetDouble(field);
        const xbase::FieldInfo& info = t.Field(field);
        if (info.type != 'N' && info.type != 'F') return t.GetDouble(field);
        const std::string_view text(t.Record() + info.offset, info.width);
        if (text_ == text) return value_;
        value_ = t.GetDouble(field);
        text_.assign(text);
        return value_;
    }
    void Clear() { text_.clear(); }

private:
    std::string text_; // empty: none yet
    double value_ = 0;
};

// The kept numbers of one record: a field is read from the record at most
// once, and a number written through Put is known as the field's text reads
// back. Kept only while the table is held (no other program can write the
// record) and only for the record they were started on; whoever writes the
// record another way calls Forget first. A cleared field's zero waits until
// Flush (or Forget): a number put before then replaces it unwritten; the
// record is flushed before it is committed or left.
class LineNumbers {
public:
    LineNumbers() = default;
    LineNumbers(const LineNumbers&) = delete;
    LineNumbers& operator=(const LineNumbers&) = delete;
    // Starts over on the current record of `d`: false (nothing kept) when
    // the table is not held.
    bool Start(xbase::Table& d);
    // Kept for the current record of `d`.
    bool On(const xbase::Table& d) const {
        return table_ == &d && rec_ == d.RecNo() && layout_ == d.LayoutId();
    }
    // Flushes, then keeps nothing.
    void Forget() {
        Flush();
        table_ = nullptr;
        known_ = 0;
    }
    // The field's number as the record holds it (only while On).
    double N(lf::F f);
    // Writes the number to the field as Table::PutDouble (only while On).
    xbase::Status Put(lf::F f, double v);
    // Put(f, 0), the zero written at the next Flush unless a number is put
    // first; a field that already holds the zero's text is left as it is.
    void Clear(lf::F f) { ClearFields(1u << f); }
    // Clear of each field of `fields` (bits of lf::F) at once.
    void ClearFields(uint32_t fields) {
        if (zeros_ == nullptr || zeros_->layout != layout_) FindZeros();
        for (uint32_t put = fields & ~zeros_->zeroable; put != 0; put &= put - 1)
            xbase::Ignore(
                Put(lf::F(std::countr_zero(put)), 0)); // a zero fits; refusals answer at the Commit
        const uint32_t zero = fields & zeros_->zeroable;
        cleared_ |= zero;
        known_ |= zero;
        written_ &= ~zero;
        for (uint32_t left = zero; left != 0; left &= left - 1)
            value_[std::countr_zero(left)] = 0;
    }
    // Writes the zeros still waiting (while On; else they are dropped).
    void Flush();

private:
    double Read(lf::F f);
    double ReadBack(lf::F f) const;
    void FindZeros();

    xbase::Table* table_ = nullptr;
    uint32_t rec_ = 0;
    uint64_t layout_ = 0;
    const int* at_ = nullptr;
    uint32_t known_ = 0;   // values in value_
    uint32_t written_ = 0; // of those, written numbers not yet turned into their text's value
    uint32_t cleared_ = 0; // zeros not yet written
    double value_[lf::Count] = {};
    // The text of a zero in each field of a layout (zeroable: the fields
    // that have one; Put writes the others), for the last few layouts.
    struct Zeros {
        uint64_t layout = 0;
        uint32_t zeroable = 0;
        std::string text[lf::Count];
        uint32_t offset[lf::Count] = {}; // of the field within the record
        RepeatedNumber seen[lf::Count];  // the numbers read
        // Whether field f of `record` holds its zero's text.
        bool Holds(const char* record, int f) const {
            return std::memcmp(record + offset[f], text[f].data(), text[f].size()) == 0;
        }
    };
    Zeros kept_[4];
    std::string scratch_; // a record image for Flush
    size_t nextZeros_ = 0;
    Zeros* zeros_ = nullptr;
};

// The line the running calculation is on (one per thread).
LineNumbers& CurrentLineNumbers();

} // namespace vyn
