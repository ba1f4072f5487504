#pragma once
// SIx Driver compound indexes (NSX), opened for reading: the tags, their key
// and FOR expressions, and navigation in key order. A table written while an
// NSX is open gets its tags rebuilt as CDX tags by the work area.

#include "xbase/indexfile.h"

#include <memory>
#include <string>

namespace vyn::xbase {

Status OpenNsx(const std::string& path, std::unique_ptr<IndexFile>& out);

} // namespace vyn::xbase
