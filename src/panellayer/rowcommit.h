#pragma once
// A row a window writes at the user's word, its refusal told.

#include "xbase/status.h"

namespace vyn {

class TVynTable;

// Commits the table's current row after `change` (the answer of the put,
// Delete or Append before it; a put the row refuses is answered at the
// Commit too): true when stored. A refusal drops the edit and is told (the
// file and why).
bool CommitRowOrTell(TVynTable& table, xbase::Status change = xbase::Status::Ok);
// Marks the current row deleted and commits it, as CommitRowOrTell.
bool DeleteRowOrTell(TVynTable& table);

} // namespace vyn
