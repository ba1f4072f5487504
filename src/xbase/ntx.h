#pragma once
// Clipper single-order indexes (NTX): a B-tree of 1024-byte pages whose keys
// are text (numbers as their STR text, dates as DTOS).

#include "xbase/indexfile.h"

#include <memory>
#include <string>

namespace vyn::xbase {

Status OpenNtx(const std::string& path, bool readOnly, bool shared,
               std::unique_ptr<IndexFile>& out);
// Opens the writable copy at `fd` (taken over) of the NTX at `path`, a copy
// with no name of its own: it and its order answer the original's name.
Status OpenNtxCopy(int fd, const std::string& path, std::unique_ptr<IndexFile>& out);
// Makes an NTX of the order `info` with no key on the empty file at `fd`
// (taken over), a file with no name of its own, and opens it as OpenNtxCopy
// does.
Status CreateNtxCopy(int fd, const std::string& path, const OrderInfo& info,
                     std::unique_ptr<IndexFile>& out);
// Writes a new NTX holding `keys` (sorted) and opens it.
Status CreateNtx(const std::string& path, const OrderInfo& info, KeyType type, const KeyBatch& keys,
                 std::unique_ptr<IndexFile>& out);

} // namespace vyn::xbase
