#pragma once
// What a writer does with a row whose write failed: an edit is dropped, so
// the next move of the table does not store it after all; a record appended
// for the write is taken away again (marked deleted: it is in the file
// already), so no blank row is left behind.

#include "xbase/table.h"

namespace vyn {

void DropFailedRow(xbase::Table& t, bool appended);

} // namespace vyn
