#include "core/rowwrite.h"

#include "core/vyntable.h"

namespace vyn {

void DropFailedRow(xbase::Table& t, bool appended) {
    t.Discard();
    // A mark that cannot be written now stays pending and is stored as such.
    if (appended) xbase::Ignore(t.Delete());
}

std::string DropRow(TVynTable& t, xbase::Status s) {
    if (!t.Active()) return TableFaultText(t, s);
    t.Data().Discard();
    // Inside an ordinary held run that wrote before: what it wrote stands.
    const bool left = t.Held() && !t.Data().InWholeRun() && t.Data().RunWrote();
    return TableFaultText(t, s) + RunLeftLine(left);
}

std::string PostRow(TVynTable& t) {
    const xbase::Status s = t.Data().Commit();
    return xbase::Done(s) ? std::string() : DropRow(t, s);
}

std::string DeleteRowOf(TVynTable& t) {
    xbase::Status s = t.Data().Delete();
    if (xbase::Done(s)) s = t.Data().Commit();
    return xbase::Done(s) ? std::string() : DropRow(t, s);
}

xbase::Status PutCodeAt(TVynTable& t, uint32_t recNo, const std::string& code) {
    xbase::Table& d = t.Data();
    xbase::Status s = t.Engine().Go(recNo);
    if (xbase::Done(s)) {
        RowPuts puts;
        puts(d.PutString("F_CODE", code));
        s = puts.Commit(d);
    }
    if (!xbase::Done(s)) d.Discard();
    return s;
}

} // namespace vyn
