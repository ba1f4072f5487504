#include "xbase/nsx.h"

namespace vyn::xbase {

Status OpenNsx(const std::string&, std::unique_ptr<IndexFile>&) {
    return Status::NotFound;
}

} // namespace vyn::xbase
