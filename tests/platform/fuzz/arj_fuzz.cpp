// Arbitrary bytes as an ARJ volume and as compressed member data: parsing and
// decoding stay in bounds, never write more than the declared size and never
// loop without consuming input.
#include "platform/arj.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

using namespace vyn::arj;

namespace {

#define CHECK(ok)                                                                                  \
    ((ok) ? void() : (std::fprintf(stderr, "check failed at line %d\n", __LINE__), std::abort()))

constexpr uint64_t kMaxOut = 1 << 20;

void Decode(int method, std::span<const uint8_t> in, uint64_t size) {
    uint64_t written = 0;
    ArjError e = ArjDecode(method, in, size, [&](const uint8_t*, size_t n) {
        written += n;
        return written <= size;
    });
    CHECK(written <= size);
    if (e == ArjError::None) CHECK(written == size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    int mode = data[0] % 6;
    if (mode < 5) {
        // The member data of the given method, decoded to a size the input
        // bounds (an empty table may expand without consuming bits).
        uint64_t want = std::min<uint64_t>(kMaxOut, 64 + rest.size() * 64);
        Decode(mode, rest, mode == 0 ? rest.size() : want);
        return 0;
    }
    ArjVolume volume;
    if (ParseArjVolume(rest, volume) != ArjError::None) return 0;
    for (const auto& m : volume.members) {
        CHECK(m.dataOffset + m.compressedSize <= rest.size());
        (void)ArjMemberName(m.storedName);
        if (m.originalSize > kMaxOut) continue;
        Decode(m.method, rest.subspan(m.dataOffset, m.compressedSize), m.originalSize);
    }
    return 0;
}
