#include "core/rowwrite.h"

namespace vyn {

void DropFailedRow(xbase::Table& t, bool appended) {
    if (!appended) {
        t.Discard();
        return;
    }
    // A mark that cannot be written now stays pending and is stored as such.
    t.Delete();
}

} // namespace vyn
