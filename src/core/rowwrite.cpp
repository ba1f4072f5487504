#include "core/rowwrite.h"

#include <filesystem>

#include "platform/paths.h"

namespace vyn {

std::string EngineFaultText(const xbase::Table& t, xbase::Status s) {
    const std::string& other = t.FailedFile();
    const std::string& file = s == xbase::Status::IoError && !other.empty() ? other : t.Path();
    return PathText(std::filesystem::path(file)) + "\r" + xbase::StatusText(s);
}

void DropFailedRow(xbase::Table& t, bool appended) {
    t.Discard();
    // A mark that cannot be written now stays pending and is stored as such.
    if (appended) xbase::Ignore(t.Delete());
}

} // namespace vyn
