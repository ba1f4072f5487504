#include "xbase/ntx.h"

namespace vyn::xbase {

Status OpenNtx(const std::string&, bool, bool, std::unique_ptr<IndexFile>&) {
    return Status::NotFound;
}
Status CreateNtx(const std::string&, const OrderInfo&, KeyType, const KeyBatch&,
                 std::unique_ptr<IndexFile>&) {
    return Status::NotFound;
}

} // namespace vyn::xbase
