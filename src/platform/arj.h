#pragma once
// ARJ archive reader: stored members and the two compression families
// (methods 1-3, LZ77 with Huffman-coded blocks; method 4, LZ77 with
// variable-length codes), multi-volume sets (.ARJ, .A01, .A02, ...), member
// parts continued across volumes.
//
// Extraction is all or nothing: members are written into a private folder
// inside the target, and moved into the target only when every member's
// CRC-32 held. A failure or a cancel leaves the target as it was. Member
// names lose their paths; empty names, "." and "..", and names with control
// bytes are refused; nothing is written through a link. Messages are CP949.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vyn::arj {

enum class ArjError {
    None,
    Open,      // a volume cannot be read
    NotArj,    // no ARJ header where one belongs
    HeaderCrc, // a header's CRC does not hold
    Garbled,   // encrypted member or archive
    Method,    // unknown compression method
    Type,      // unknown member type
    Name,      // refused member name
    TooLarge,  // declared sizes beyond the limits
    Truncated, // a volume ends inside a header or a member
    Corrupt,   // compressed data that cannot be decoded
    Crc,       // a member's CRC-32 does not hold
    Volume,    // a following volume is missing or does not continue the set
    Cancelled, // the caller cancelled
    Write,     // the target cannot be written
};

struct ArjLimits {
    uint64_t maxEntryBytes = uint64_t(1) << 31; // one member, all its parts
    uint64_t maxTotalBytes = uint64_t(1) << 32; // the whole set
    uint64_t maxVolumeBytes = uint64_t(1) << 31;
};

// Asked for a volume not found in the folder of the one before it:
// volumeName is its file name (e.g. "MPS0212.A01"), disk its number counted
// from 1 for the first volume (.A01 is disk 2). Returns the folder to look
// in, or nothing to cancel.
using ArjNextVolume = std::function<std::optional<std::filesystem::path>(
    const std::string& volumeName, int disk, const std::filesystem::path& folder)>;
// Progress of one member: bytes written of its size. false cancels.
using ArjProgress = std::function<bool(const std::string& name, uint64_t done, uint64_t size)>;

struct ArjOptions {
    ArjNextVolume nextVolume; // none: a missing volume fails
    ArjProgress progress;
    ArjLimits limits;
};

struct ArjResult {
    ArjError error = ArjError::None;
    std::string message;            // CP949, empty on success
    std::vector<std::string> files; // names placed in the target, in archive order
    explicit operator bool() const { return error == ArjError::None; }
};

// Extracts the set whose first volume is `first` into the existing folder
// `target`. Members with the same name: the later one wins.
ArjResult ExtractArj(const std::filesystem::path& first, const std::filesystem::path& target,
                     const ArjOptions& options = {});

// File name of volume `index` of a set (0: the first itself; 1: ".A01", with
// the letter in the case of the first volume's extension).
std::string ArjVolumeName(const std::string& firstName, int index);

// Member name without its path (CP949 aware: a trail byte 0x5C is no
// separator), as the file's name on the disk: UTF-8 (stored names are CP949
// text); nothing when the rest is refused.
std::optional<std::string> ArjMemberName(std::string_view stored);

// One member of one volume as its headers describe it.
struct ArjMember {
    std::string storedName;
    uint8_t flags = 0, method = 0, type = 0;
    uint32_t compressedSize = 0, originalSize = 0, crc = 0;
    uint32_t position = 0; // start within the file of a continued part
    size_t dataOffset = 0; // of the compressed bytes in the volume
};
struct ArjVolume {
    uint8_t flags = 0; // main header flags; 0x04: the set continues
    std::vector<ArjMember> members;
};
// Reads the headers of one volume held in memory.
ArjError ParseArjVolume(std::span<const uint8_t> bytes, ArjVolume& volume);

// Decodes one member part. The sink receives the bytes in order and returns
// false to stop (ArjError::Cancelled). Does not check the CRC.
using ArjSink = std::function<bool(const uint8_t* data, size_t size)>;
ArjError ArjDecode(int method, std::span<const uint8_t> compressed, uint64_t originalSize,
                   const ArjSink& sink);

uint32_t ArjCrc32(uint32_t crc, const uint8_t* data, size_t size);

// Flag bits of the headers.
constexpr uint8_t kArjGarbled = 0x01;
constexpr uint8_t kArjVolume = 0x04;  // continues in the next volume
constexpr uint8_t kArjExtFile = 0x08; // continues a part of the volume before

} // namespace vyn::arj
