// Input: the bytes of an index file, read as CDX/IDX, NTX and NSX in turn.
// Every order is walked both ways, sought, checked, and (for the writable
// kinds) changed; a damaged file must answer an error, never crash or loop.
#include "fuzz_files.h"
#include "xbase/cdx.h"
#include "xbase/nsx.h"
#include "xbase/ntx.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace vyn::xbase;

namespace {

void Walk(IndexFile& f, const uint8_t* data, size_t size) {
    for (int t = 0; t < f.TagCount() && t < 16; ++t) {
        uint16_t kl = f.Info(t).keyLen;
        // Damaged input may refuse any call: the index only must not crash.
        Ignore(f.SetKeyType(t, kl == 8 && (size & 1) ? KeyType::Number : KeyType::Char));
        for (bool back : {false, true}) {
            IndexEntry e;
            Status s = back ? f.Last(t, e) : f.First(t, e);
            for (int steps = 0; s == Status::Ok && steps < 20000; ++steps) {
                IndexEntry n;
                s = back ? f.Prev(t, e, n) : f.Next(t, e, n);
                e = n;
            }
        }
        std::string key(reinterpret_cast<const char*>(data), std::min<size_t>(size, kl));
        IndexEntry e;
        Ignore(f.Seek(t, key, 0, false, e));
        Ignore(f.Seek(t, key.substr(0, key.size() / 2), 0, true, e));
        if (auto* cdx = dynamic_cast<CdxFile*>(&f)) {
            uint64_t n = 0;
            std::string fault;
            Ignore(cdx->CheckTree(t, n, fault));
        }
        if (!f.ReadOnly()) {
            std::string k(kl, 'A');
            for (uint32_t r = 1; r < 40; ++r) {
                k[r % kl] = char('A' + r % 26);
                if (f.Insert(t, k, r) != Status::Ok) break;
            }
            Ignore(f.Erase(t, k, 39));
            Ignore(f.Flush());
            IndexEntry x;
            Status s = f.First(t, x);
            for (int steps = 0; s == Status::Ok && steps < 20000; ++steps) {
                IndexEntry n;
                s = f.Next(t, x, n);
                x = n;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = xbasefuzz::WriteScratch("F.cdx", data, size);
    for (bool readOnly : {true, false}) {
        std::unique_ptr<CdxFile> cdx;
        if (CdxFile::Open(path, readOnly, false, cdx) == Status::Ok) Walk(*cdx, data, size);
    }
    path = xbasefuzz::WriteScratch("F.ntx", data, size);
    for (bool readOnly : {true, false}) {
        std::unique_ptr<IndexFile> ntx;
        if (OpenNtx(path, readOnly, false, ntx) == Status::Ok) Walk(*ntx, data, size);
    }
    path = xbasefuzz::WriteScratch("F.nsx", data, size);
    std::unique_ptr<IndexFile> nsx;
    if (OpenNsx(path, nsx) == Status::Ok) Walk(*nsx, data, size);
    return 0;
}
