#include "core/rowwrite.h"

namespace vyn {

void DropFailedRow(xbase::Table& t, bool appended) {
    t.Discard();
    // A mark that cannot be written now stays pending and is stored as such.
    if (appended) xbase::Ignore(t.Delete());
}

} // namespace vyn
