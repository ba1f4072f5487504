#include "calc/linenumbers.h"

#include <bit>
#include <iterator>

#include "calc/fieldnumbers.h"
#include "xbase/dbfformat.h"

namespace vyn {

const int* LineFieldNumbers(const xbase::Table& d) {
    thread_local FieldNumbers numbers{"F_CODE", "F_SEQ",   "F_DES",   "F_QCODE", "F_MEMO", "F_INT1",
                                      "F_SOS",  "F_CODE1", "F_TUNIT", "F_QUNIT", "F_LA",   "F_MA",
                                      "F_EQ",   "F_LA0",   "F_MA0",   "F_EQ0",   "F_QINC", "F_QQTY",
                                      "F_QVAL", "F_TMOD",  "F_TQTY",  "F_QMOD"};
    return numbers.In(d);
}

const int* ItemFieldNumbers(const xbase::Table& l) {
    thread_local FieldNumbers numbers{"F_CODE", "F_TF", "F_AUTO", "F_CALC", "F_QUNIT",
                                      "F_QQTY", "F_LA", "F_MA",   "F_EQ"};
    return numbers.In(l);
}

bool LineNumbers::Start(xbase::Table& d) {
    Flush();
    known_ = written_ = 0;
    // Unheld, another program may write the record between two readings.
    if (!d.Held()) {
        table_ = nullptr;
        return false;
    }
    at_ = LineFieldNumbers(d);
    table_ = &d;
    rec_ = d.RecNo();
    layout_ = d.LayoutId();
    return true;
}

double LineNumbers::N(lf::F f) {
    const uint32_t bit = 1u << f;
    if (known_ & bit) {
        if (written_ & bit) {
            value_[f] = ReadBack(f);
            written_ &= ~bit;
        }
        return value_[f];
    }
    value_[f] = Read(f);
    known_ |= bit;
    return value_[f];
}

// The prices and amounts are mostly zeros the line's work has just written
// (before a line memo or the equipment formula ran): a field holding the
// zero's text reads as the +0 it parses to, without the parse. The other
// numbers but the quantities (the increments, the modes, the values) mostly
// repeat the text the same field held on the line before: the last text each
// of them showed and its number spare those parses.
double LineNumbers::Read(lf::F f) {
    constexpr uint32_t parts =
        1u << lf::LA | 1u << lf::MA | 1u << lf::EQ | 1u << lf::LA0 | 1u << lf::MA0 | 1u << lf::EQ0;
    constexpr uint32_t quantities = 1u << lf::QQTY | 1u << lf::TQTY;
    if (zeros_ == nullptr || zeros_->layout != layout_) FindZeros();
    const uint32_t bit = 1u << f;
    if (!(zeros_->zeroable & bit) || (quantities & bit)) return table_->GetDouble(at_[f]);
    if ((parts & bit) && zeros_->Holds(table_->Record(), f)) return 0;
    return zeros_->seen[f].Of(*table_, at_[f]);
}

xbase::Status LineNumbers::Put(lf::F f, double v) {
    const uint32_t bit = 1u << f;
    const bool wasCleared = (cleared_ & bit) != 0;
    cleared_ &= ~bit;
    const xbase::Status s = table_->PutDouble(at_[f], v);
    if (s != xbase::Status::Ok) {
        // A number that does not fit leaves the field as it was: a cleared
        // field keeps its waiting zero.
        if (wasCleared && s == xbase::Status::Overflow) {
            cleared_ |= bit;
            return s;
        }
        known_ &= ~bit;
        written_ &= ~bit;
        return s;
    }
    value_[f] = v;
    known_ |= bit;
    if (v == 0) {
        value_[f] = 0; // written as zero, read as +0
        written_ &= ~bit;
    } else {
        written_ |= bit;
    }
    return s;
}

void LineNumbers::FindZeros() {
    for (Zeros& z : kept_) {
        if (z.layout == layout_ && layout_ != 0) {
            zeros_ = &z;
            return;
        }
    }
    Zeros& z = kept_[nextZeros_];
    nextZeros_ = (nextZeros_ + 1) % std::size(kept_);
    z.layout = layout_;
    z.zeroable = 0;
    for (int i = 0; i < lf::Count; ++i) {
        z.text[i].clear();
        z.seen[i].Clear();
        if (at_[i] < 0) continue;
        const xbase::FieldInfo& info = table_->Field(at_[i]);
        if (info.type != 'N' && info.type != 'F') continue;
        std::string text(info.width, ' ');
        if (!xbase::dbf::FormatNumber(0.0, info.width, info.decimals, text.data())) continue;
        z.text[i] = std::move(text);
        z.offset[i] = info.offset;
        z.zeroable |= 1u << i;
    }
    zeros_ = &z;
}

void LineNumbers::Flush() {
    if (cleared_ == 0) return;
    const uint32_t cleared = cleared_;
    cleared_ = 0;
    if (table_ == nullptr || !On(*table_)) return;
    // The fields that do not hold their zero yet.
    const char* record = table_->Record();
    uint32_t write = 0;
    for (uint32_t left = cleared; left != 0; left &= left - 1) {
        const int f = std::countr_zero(left);
        if (!zeros_->Holds(record, f)) write |= 1u << f;
    }
    if (write == 0) return;
    if ((write & (write - 1)) == 0) {
        const int f = std::countr_zero(write);
        if (table_->PutRaw(at_[f], zeros_->text[f]) != xbase::Status::Ok)
            known_ &= ~write; // not written: read what the record holds
        return;
    }
    // Several: the zeros go into a copy of the record, put back at once.
    scratch_.assign(record, record + table_->RecordLength());
    for (uint32_t left = write; left != 0; left &= left - 1) {
        const int f = std::countr_zero(left);
        const std::string& zero = zeros_->text[f];
        std::memcpy(scratch_.data() + zeros_->offset[f], zero.data(), zero.size());
    }
    if (table_->PutRecord(scratch_.data()) != xbase::Status::Ok) known_ &= ~write;
}

// The number the text PutDouble wrote for value_[f] reads back as: the
// value rounded to the field's places; what the quick scaling declines is
// read from the record.
double LineNumbers::ReadBack(lf::F f) const {
    const xbase::FieldInfo& info = table_->Field(at_[f]);
    if (info.type == 'N' || info.type == 'F') {
        if (double stored;
            xbase::dbf::ScaledReadBack(value_[f], int(info.width), info.decimals, stored))
            return stored;
    }
    return table_->GetDouble(at_[f]);
}

LineNumbers& CurrentLineNumbers() {
    thread_local LineNumbers line;
    return line;
}

} // namespace vyn
