#pragma once
// The syncs the older sheet's side table makes before the walk writes it:
// the table the run makes and opens for itself and throws away (none of
// them a sync of the project's files).

#include "core/catalogcreate.h"
#include "core/vyntable.h"
#include "support/runstops.h"
#include "support/testutil.h"

namespace vyntest {

inline int OlderJibSideSyncs() {
    TempDir side;
    return SyncsOf([&] {
        vyn::TVynTable t;
        t.SetExclusive(true);
        t.SetScratch(true);
        return vyn::CreateCodeDetailTable(side.str(), "JCODE1", vyn::FoxDriver) &&
               t.OpenTable(side.str(), "JCODE1.DBF", "CDX");
    });
}

} // namespace vyntest
