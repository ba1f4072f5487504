#pragma once
// What a writer does with a row whose write failed: an edit is dropped, so
// the next move of the table does not store it after all; a record appended
// for the write is taken away again (marked deleted: it is in the file
// already), so no blank row is left behind.

#include <string>

#include "xbase/table.h"

namespace vyn {

// How a refused read or write of an engine table is told: the file that
// failed (the memo or index file when it was that one), a line break and
// the reason (as TableFaultText for the program's tables).
std::string EngineFaultText(const xbase::Table& t, xbase::Status s);

void DropFailedRow(xbase::Table& t, bool appended);

} // namespace vyn
