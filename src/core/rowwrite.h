#pragma once
// Writing one row of a table, and what a writer does when the write is
// refused: the edit is dropped, so the next move of the table does not store
// it after all; a record appended for the write is taken away again (marked
// deleted: it is in the file already), so no blank row is left behind; the
// user is told the file that failed and the reason.

#include <cstdint>
#include <string>

#include "xbase/table.h"

namespace vyn {

class TVynTable;

// The answers of the puts that fill one row. The first put that did not
// store (a field the table lacks, a value of the wrong type, a record the
// table refused) is kept, and the row's commit fails on it: no row is
// written with one of its fields missing.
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

void DropFailedRow(xbase::Table& t, bool appended);

// Commits the row being edited in t (PostRow), or deletes the row under
// t's cursor and commits that (DeleteRowOf). Empty when it is stored;
// otherwise the edit is dropped and the answer is the file that failed and
// the reason (TableFaultText), and inside an ordinary held run that wrote
// t before, RunLeftLine.
[[nodiscard]] std::string PostRow(TVynTable& t);
[[nodiscard]] std::string DeleteRowOf(TVynTable& t);
// The same for a change of t already refused with `s`.
[[nodiscard]] std::string DropRow(TVynTable& t, xbase::Status s);

// Record `recNo` of t given the code `code` (F_CODE) and committed: the
// step that failed answers (the record not read, the put or the commit
// refused), and the table's edit is dropped so that no later move stores it.
[[nodiscard]] xbase::Status PutCodeAt(TVynTable& t, uint32_t recNo, const std::string& code);

} // namespace vyn
