#pragma once
// The answers of the puts that fill one row. The first put that did not
// store (a field the table lacks, a value of the wrong type, a record the
// table refused) is kept, and the row's commit fails on it: no row is
// written with one of its fields missing.

#include <string>

#include "core/rowwrite.h" // EngineFaultText
#include "xbase/table.h"

namespace vyn {

class RowPuts {
public:
    // Takes one put's answer.
    void operator()(xbase::Status s) {
        if (xbase::Done(first_) && !xbase::Done(s)) first_ = s;
    }
    // Commits t when every put stored; otherwise drops the edit and answers
    // the first put that did not.
    [[nodiscard]] xbase::Status Commit(xbase::Table& t) {
        const xbase::Status put = first_;
        first_ = xbase::Status::Ok;
        if (xbase::Done(put)) return t.Commit();
        t.Discard();
        return put;
    }

private:
    xbase::Status first_ = xbase::Status::Ok;
};

} // namespace vyn
