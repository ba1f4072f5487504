/*
 * Stores or drops a table's pending row change and reports a refusal to the user.
 */
#include "panellayer/rowcommit.h"

#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

bool CommitRowOrTell(TVynTable& table, xbase::Status change) {
    xbase::Table& t = table.Data();
    // A change that already failed is not committed; its own status is reported.
    const xbase::Status s = xbase::Done(change) ? t.Commit() : change;
    if (xbase::Done(s)) return true;
    t.Discard();
    ShowMessage(MsgKind::Error, TableFaultText(table, s));
    return false;
}

bool DeleteRowOrTell(TVynTable& table) {
    return CommitRowOrTell(table, table.Data().Delete());
}

} // namespace vyn
