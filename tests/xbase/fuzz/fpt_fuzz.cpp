// Input: 1 byte (low 4 bits: a count k; the rest picks FPT, dBASE III or
// dBASE IV), k big-endian 4-byte block numbers, then the memo file. Reads
// those blocks and every block up to the end, then rewrites some.
#include "fuzz_files.h"
#include "xbase/fpt.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace vyn::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t k = data[0] % 16;
    std::vector<uint32_t> blocks;
    size_t pos = 1;
    for (size_t i = 0; i < k && pos + 4 <= size; ++i, pos += 4)
        blocks.push_back((uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                         (uint32_t(data[pos + 2]) << 8) | uint32_t(data[pos + 3]));
    std::string path = xbasefuzz::WriteScratch("M.fpt", data + pos, size - pos);
    MemoFile memo;
    static const MemoFile::Format formats[] = {MemoFile::Format::Fpt, MemoFile::Format::Dbt3,
                                               MemoFile::Format::Dbt4};
    if (memo.Open(path, true, false, 0, formats[(data[0] >> 4) % 3]) != Status::Ok) return 0;
    std::string out;
    for (uint32_t b : blocks)
        (void)memo.Read(b, out);
    for (uint32_t b = 0; b < 64; ++b) {
        uint32_t len = 0;
        if (memo.Length(b, len) == Status::Ok) (void)memo.Read(b, out);
    }
    uint32_t nb = 0;
    for (uint32_t b : blocks)
        (void)memo.Write(b, std::string(b % 200, 'x'), nb);
    (void)memo.Write(0, "fresh", nb);
    (void)memo.Read(nb, out);
    return 0;
}
