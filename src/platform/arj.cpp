/*
 * Unpacks ARJ archives, also ones split over several volumes, into an existing folder. Each volume
 * is read whole into memory and its checked headers become a member list; then each file member is
 * decoded through a sink that writes it into a private staging folder and sums its CRC. A sink
 * that answers false stops the decoder. A member cut at a volume's end keeps its output file open
 * until the next volume continues it. The staged files are moved into the target in one commit
 * after the last volume, so an earlier failure leaves the files already there untouched.
 */
#include "platform/arj.h"
#include "platform/entryname.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace vyn::arj {

namespace {

constexpr size_t kMaxBasicHeader = 2600;
constexpr int kDicSize = 26624;
constexpr int kThreshold = 3;
// Codes 0 to 255 are literal bytes and 256 to 509 are match lengths 3 to 256, which makes 510.
constexpr int kNC = 255 + 256 + 2 - kThreshold; // literal and length codes
constexpr int kNP = 16 + 1;                     // position codes
constexpr int kNT = 16 + 3;                     // code-length codes
// Widths of the fields that tell how many code lengths follow; 9 bits reach 511, enough for the
// 510 of kNC.
constexpr int kCBit = 9, kPBit = 5, kTBit = 5;
constexpr int kNPT = kNT; // max(kNT, kNP)

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// MSB-first bit reader. Past the end it reads zero bits and counts them, so a
// stream that runs out is noticed instead of decoded for ever.
class BitIn {
public:
    explicit BitIn(std::span<const uint8_t> in) : p_(in.data()), end_(in.data() + in.size()) {
        Refill();
    }
    uint32_t Peek16() const { return uint32_t(buf_ >> 48); }
    // Callers take at most 16 bits at a time. Since at least 32 are buffered after each call, cnt_
    // cannot go negative and Peek16 has 16 bits to show even past the end.
    void Skip(int n) {
        buf_ <<= n;
        cnt_ -= n;
        if (cnt_ < 32) Refill();
    }
    uint32_t Get(int n) {
        // A shift by 64 would be undefined; position code 1 and the shortest prefixed numbers do
        // ask for zero bits.
        if (n == 0) return 0;
        uint32_t v = uint32_t(buf_ >> (64 - n));
        Skip(n);
        return v;
    }
    // More bits taken than the input holds.
    bool Overrun() const { return past_ * 8 > size_t(cnt_); }

private:
    // New bytes go below the bits still held, so padding lies behind the real data and Overrun can
    // compare its size with what is left. With one input byte, 7 padding bytes join it: after 8
    // bits are taken 56 remain and all is well, after 9 only 55 remain and the overrun shows.
    void Refill() {
        while (cnt_ <= 56) {
            uint8_t b = 0;
            if (p_ < end_)
                b = *p_++;
            else
                ++past_;
            buf_ |= uint64_t(b) << (56 - cnt_);
            cnt_ += 8;
        }
    }
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buf_ = 0;
    int cnt_ = 0;
    size_t past_ = 0;
};

// The sliding window: bytes go out through the sink each time it fills.
class Window {
public:
    // The zero fill gives a distance that reaches before the first output byte defined contents.
    // The sink is held by reference and must outlive the window.
    explicit Window(const ArjSink& sink) : sink_(sink) { text_.fill(0); }
    bool Put(uint8_t c) {
        text_[pos_] = c;
        if (++pos_ == kDicSize) return Flush();
        return true;
    }
    // Distance 0 is the byte written last: at pos_ 10 the copy starts at 9, at pos_ 0 it wraps to
    // 26623. Copying byte by byte matters because source and destination may overlap: distance 0
    // with length 5 repeats the last byte five times.
    bool Copy(int length, uint32_t distance) {
        int r = int(pos_) - int(distance % kDicSize) - 1;
        if (r < 0) r += kDicSize;
        while (length-- > 0) {
            text_[pos_] = text_[r];
            if (++r == kDicSize) r = 0;
            if (++pos_ == kDicSize && !Flush()) return false;
        }
        return true;
    }
    // Resets the write position but keeps the bytes in text_, which are the history later copies
    // read. An empty window succeeds without calling the sink, so decoders can end with this call
    // wherever pos_ stands.
    bool Flush() {
        bool ok = pos_ == 0 || sink_(text_.data(), pos_);
        pos_ = 0;
        return ok;
    }

private:
    const ArjSink& sink_;
    std::array<uint8_t, kDicSize> text_;
    size_t pos_ = 0;
};

// Canonical Huffman table: codes up to tableBits long resolve in one lookup,
// longer ones walk a small tree below the table entry.
struct Huffman {
    std::vector<uint16_t> table;
    // Links of the tree nodes, indexed by node number. Numbers from nchar up are nodes and smaller
    // ones are symbols, so one value can hold either.
    std::array<uint16_t, 2 * kNC> left{}, right{};

    // Builds the table from one code length per symbol, where 0 means the symbol is not used.
    // Lengths above 16 and sets that do not fill the code space exactly are refused.
    bool Make(int nchar, const uint8_t* bitlen, int tableBits) {
        table.assign(size_t(1) << tableBits, 0);
        uint32_t count[17] = {}, weight[17], start[18];
        for (int i = 0; i < nchar; ++i) {
            if (bitlen[i] > 16) return false;
            ++count[bitlen[i]];
        }
        start[1] = 0;
        // start[i] becomes the first code of length i, aligned to the top of 16 bits. Lengths 1,
        // 2, 2 add up to 32768 + 2 * 16384 = 65536 and pass; 1 and 2 alone reach 49152 and fail.
        for (int i = 1; i <= 16; ++i)
            start[i + 1] = start[i] + (count[i] << (16 - i));
        if (start[17] != (1u << 16)) return false;
        // Codes that fit the table are measured in table slots from here on, longer ones stay in
        // 16-bit units. With 12 table bits a 3-bit code fills 512 slots.
        int jut = 16 - tableBits;
        for (int i = 1; i <= tableBits; ++i) {
            start[i] >>= jut;
            weight[i] = 1u << (tableBits - i);
        }
        for (int i = tableBits + 1; i <= 16; ++i)
            weight[i] = 1u << (16 - i);
        uint32_t avail = uint32_t(nchar);
        uint32_t mask = 1u << (15 - tableBits);
        left.fill(0);
        right.fill(0);
        for (int ch = 0; ch < nchar; ++ch) {
            int len = bitlen[ch];
            if (len == 0) continue;
            uint32_t k = start[len];
            uint32_t next = k + weight[len];
            if (len <= tableBits) {
                if (next > table.size()) return false;
                for (uint32_t i = k; i < next; ++i)
                    table[i] = uint16_t(ch);
            } else {
                // The top tableBits bits pick the slot and each further bit of k goes one step
                // left or right; a link of 0 is still empty and gets a new node. A 14-bit code
                // under a 12-bit table takes two steps, and the link reached last receives the
                // symbol.
                uint16_t* p = &table[k >> jut];
                for (int i = len - tableBits; i != 0; --i) {
                    if (*p == 0) {
                        if (avail >= left.size()) return false;
                        left[avail] = right[avail] = 0;
                        *p = uint16_t(avail++);
                    }
                    p = (k & mask) ? &right[*p] : &left[*p];
                    k <<= 1;
                }
                *p = uint16_t(ch);
            }
            start[len] = next;
        }
        return true;
    }
    // Symbol of the next code; `bits` are the next 16 input bits.
    int Decode(uint32_t bits, int nchar, int tableBits) const {
        // nchar and tableBits must be the values the table was made with. The bits behind the
        // table index lead down the tree for at most 16 - tableBits steps, and -1 means they ran
        // out before a symbol. Nothing is consumed here: the caller skips the symbol's own code
        // length.
        int j = table[bits >> (16 - tableBits)];
        uint32_t mask = 1u << (15 - tableBits);
        while (j >= nchar) {
            if (mask == 0) return -1;
            j = (bits & mask) ? right[size_t(j)] : left[size_t(j)];
            mask >>= 1;
        }
        return j;
    }
};

// Decodes methods 1 to 3, whose data comes in blocks that each bring their own Huffman tables. One
// object serves one call of ArjDecode, so the window and the bit position start fresh for each
// piece of a split member.
class Decoder13 {
public:
    Decoder13(std::span<const uint8_t> in, const ArjSink& sink) : bits_(in), window_(sink) {}

    ArjError Run(uint64_t originalSize) {
        uint64_t count = 0;
        uint32_t blockSize = 0;
        while (count < originalSize) {
            if (blockSize == 0) {
                // The count says how many codes use the tables behind it. The order of the three
                // reads is fixed: the first loads ptTable_ with the code ReadCLen decodes by, the
                // last overwrites it with the position code.
                blockSize = bits_.Get(16);
                if (!ReadPtLen(kNT, kTBit, 3) || !ReadCLen() || !ReadPtLen(kNP, kPBit, -1))
                    return ArjError::Corrupt;
            }
            --blockSize;
            int c = cTable_.Decode(bits_.Peek16(), kNC, 12);
            if (c < 0) return ArjError::Corrupt;
            bits_.Skip(cLen_[size_t(c)]);
            if (c <= 255) {
                if (!window_.Put(uint8_t(c))) return ArjError::Cancelled;
                ++count;
            } else {
                // Code 256 gives length 3 and code 509 gives 256.
                int length = c - (256 - kThreshold);
                int p = ptTable_.Decode(bits_.Peek16(), kNP, 8);
                if (p < 0) return ArjError::Corrupt;
                bits_.Skip(ptLen_[size_t(p)]);
                // The code tells how many plain bits follow: 1 is distance 1 with none, 5 is 16
                // plus four bits, so 16 to 31.
                uint32_t distance = p == 0 ? 0 : (1u << (p - 1)) + bits_.Get(p - 1);
                // Keeps the output within the declared size, the one ExtractArj tested against its
                // limits.
                if (count + uint64_t(length) > originalSize) return ArjError::Corrupt;
                if (!window_.Copy(length, distance)) return ArjError::Cancelled;
                count += uint64_t(length);
            }
            // Without this test a cut stream would go on decoding padding zeros until originalSize
            // was reached.
            if (bits_.Overrun()) return ArjError::Corrupt;
        }
        return window_.Flush() ? ArjError::None : ArjError::Cancelled;
    }

private:
    bool ReadPtLen(int nn, int nbit, int special) {
        // Reads code lengths into ptLen_ and builds ptTable_ with an 8-bit lookup. After length
        // number `special` two extra bits count zero lengths to insert; -1 never matches and turns
        // that off.
        int n = int(bits_.Get(nbit));
        // A count of 0 means the block uses a single symbol: the whole table names it and its
        // length is 0, so decoding it takes no bits. c below nn also keeps Decode away from tree
        // links left by an earlier table.
        if (n == 0) {
            int c = int(bits_.Get(nbit));
            if (c >= nn) return false;
            ptLen_.fill(0);
            ptTable_.table.assign(256, uint16_t(c));
            return true;
        }
        if (n > nn) return false;
        int i = 0;
        while (i < n) {
            uint32_t b = bits_.Peek16();
            int c = int(b >> 13);
            // Lengths 0 to 6 are plain three-bit numbers; from 7 on, each further 1 bit adds one
            // until a 0 closes it. The bits 111110 give 9 and take six bits, which is c - 3.
            if (c == 7) {
                uint32_t mask = 1u << 12;
                while (mask & b) {
                    mask >>= 1;
                    ++c;
                }
            }
            if (c > 16) return false;
            bits_.Skip(c < 7 ? 3 : c - 3);
            ptLen_[size_t(i++)] = uint8_t(c);
            if (i == special) {
                int zeros = int(bits_.Get(2));
                if (i + zeros > nn) return false;
                while (zeros-- > 0)
                    ptLen_[size_t(i++)] = 0;
            }
        }
        while (i < nn)
            ptLen_[size_t(i++)] = 0;
        return ptTable_.Make(nn, ptLen_.data(), 8);
    }

    // Reads the literal and length code's lengths, themselves coded with ptTable_, so the kNT
    // table must have been loaded just before. The result uses a 12-bit lookup, which the 4096
    // entries of the one-symbol case match.
    bool ReadCLen() {
        int n = int(bits_.Get(kCBit));
        if (n == 0) {
            int c = int(bits_.Get(kCBit));
            if (c >= kNC) return false;
            cLen_.fill(0);
            cTable_.table.assign(4096, uint16_t(c));
            return true;
        }
        if (n > kNC) return false;
        int i = 0;
        while (i < n) {
            int c = ptTable_.Decode(bits_.Peek16(), kNT, 8);
            if (c < 0) return false;
            bits_.Skip(ptLen_[size_t(c)]);
            if (c <= 2) {
                // Symbol 0 is one unused code, 1 a run of 3 to 18 and 2 a run of 20 to 531. Higher
                // symbols are a length plus 2: 3 means 1 and 18 means 16. A run may pass n but not
                // kNC, the size of cLen_.
                int run = c == 0 ? 1 : c == 1 ? int(bits_.Get(4)) + 3 : int(bits_.Get(kCBit)) + 20;
                if (i + run > kNC) return false;
                while (run-- > 0)
                    cLen_[size_t(i++)] = 0;
            } else {
                cLen_[size_t(i++)] = uint8_t(c - 2);
            }
        }
        while (i < kNC)
            cLen_[size_t(i++)] = 0;
        return cTable_.Make(kNC, cLen_.data(), 12);
    }

    BitIn bits_;
    Window window_;
    Huffman cTable_, ptTable_;
    std::array<uint8_t, kNC> cLen_{};
    std::array<uint8_t, kNPT> ptLen_{};
};

// Method 4: lengths and positions as unary-prefixed numbers.
uint32_t ReadPrefixed(BitIn& bits, int first, int stop) {
    // Each 1 bit widens the number and adds the size of the range it leaves behind; a 0 bit, or
    // reaching `stop`, ends the prefix. From width 0, a lone 0 is the value 0, 10 plus one bit
    // gives 1 or 2, and 110 plus two bits gives 3 to 6.
    uint32_t plus = 0, pwr = 1u << first;
    int width = first;
    for (; width < stop; ++width) {
        if (bits.Get(1) == 0) break;
        plus += pwr;
        pwr <<= 1;
    }
    return plus + bits.Get(width);
}

// No tables are stored in this method: a prefixed 0 announces a literal byte, any other number a
// match.
ArjError Decode4(std::span<const uint8_t> in, uint64_t originalSize, const ArjSink& sink) {
    BitIn bits(in);
    Window window(sink);
    uint64_t count = 0;
    while (count < originalSize) {
        uint32_t c = ReadPrefixed(bits, 0, 7);
        if (c == 0) {
            if (!window.Put(uint8_t(bits.Get(8)))) return ArjError::Cancelled;
            ++count;
        } else {
            // c runs from 1 to 254 here, giving lengths 3 to 256.
            int length = int(c) - 1 + kThreshold;
            // Without a leading 1 the distance is 0 to 511; four of them lead up to 15871, still
            // inside the window.
            uint32_t distance = ReadPrefixed(bits, 9, 13);
            if (count + uint64_t(length) > originalSize) return ArjError::Corrupt;
            if (!window.Copy(length, distance)) return ArjError::Cancelled;
            count += uint64_t(length);
        }
        if (bits.Overrun()) return ArjError::Corrupt;
    }
    return window.Flush() ? ArjError::None : ArjError::Cancelled;
}

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// An entry of `folder` named `name` compared without ASCII case.
std::optional<fs::path> FindNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // An exact name wins over one that differs in case, which matters where the file system tells
    // the two apart.
    if (fs::exists(folder / name, ec)) return folder / name;
    std::string want = UpperAscii(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (UpperAscii(it->path().filename().string()) == want) return it->path();
    return std::nullopt;
}

std::string Message(ArjError e, const std::string& what) {
    const char* text = "";
    switch (e) {
    case ArjError::None:
        return {};
    case ArjError::Open:
        text = "압축 화일을 읽을 수 없습니다: ";
        break;
    case ArjError::NotArj:
        text = "ARJ 압축 화일이 아니거나 손상되었습니다: ";
        break;
    case ArjError::HeaderCrc:
        text = "압축 화일의 헤더가 손상되었습니다: ";
        break;
    case ArjError::Garbled:
        text = "암호화된 압축 화일은 해제할 수 없습니다: ";
        break;
    case ArjError::Method:
        text = "지원하지 않는 압축 방식입니다: ";
        break;
    case ArjError::Type:
        text = "지원하지 않는 항목입니다: ";
        break;
    case ArjError::Name:
        text = "사용할 수 없는 화일 이름입니다: ";
        break;
    case ArjError::TooLarge:
        text = "화일 크기가 허용 범위를 넘습니다: ";
        break;
    case ArjError::Truncated:
        text = "압축 화일이 잘려 있습니다: ";
        break;
    case ArjError::Corrupt:
        text = "압축 자료가 손상되었습니다: ";
        break;
    case ArjError::Crc:
        text = "CRC 오류가 있습니다: ";
        break;
    case ArjError::Volume:
        text = "다음 압축 화일이 없거나 맞지 않습니다: ";
        break;
    case ArjError::Cancelled:
        return "압축 해제가 취소되었습니다.";
    case ArjError::Write:
        text = "화일을 쓸 수 없습니다: ";
        break;
    }
    return text + what;
}

bool ReadWhole(const fs::path& file, uint64_t limit, std::vector<uint8_t>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The size is tested against the limit before memory is taken for it, and a read that comes
    // back shorter counts as a failure.
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || uint64_t(size) > limit) return false;
    in.seekg(0);
    out.resize(size_t(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    return in.gcount() == size;
}

// The private folder members are written to; removed with its contents.
class Staging {
public:
    // Members go into their own folder: no member name can meet the folder
    // Commit keeps replaced files in.
    explicit Staging(const fs::path& target) {
        // Lying inside the target, the folder is normally on the same file system, which the
        // renames in Commit need. If anything fails here dir_ stays empty, and that is how the
        // caller notices.
        std::string tmpl = (target / ".vynarj.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        std::error_code ec;
        if (!fs::create_directory(Members(), ec) || !fs::create_directory(Replaced(), ec)) {
            fs::remove_all(dir_, ec);
            dir_.clear();
        }
    }
    fs::path Members() const { return dir_ / "members"; }
    fs::path Replaced() const { return dir_ / "replaced"; }
    ~Staging() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
};

class FileOut {
public:
    ~FileOut() { Close(); }
    // Removes a file staged earlier under this name, so a repeated member replaces it; O_EXCL and
    // O_NOFOLLOW then make sure a new file is opened and no link followed.
    bool Create(const fs::path& path) {
        Close();
        ::unlink(path.c_str());
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return fd_ >= 0;
    }
    // write may take part of the data or be interrupted by a signal, so it goes on until all bytes
    // are out.
    bool Write(const uint8_t* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    // The result counts, since a file system may report a failed write only at close. Closing
    // again does nothing and succeeds.
    bool Close() {
        bool ok = true;
        if (fd_ >= 0) ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Moves the staged members into the target; on any failure puts back what
// it replaced and removes what it placed.
bool Commit(const Staging& staging, const fs::path& target, const std::vector<std::string>& names) {
    std::error_code ec;
    const fs::path old = staging.Replaced();
    // What undoing one step needs: the file placed and, if it displaced one, where that was kept
    // and its old path, whose case may differ from the new name.
    struct Moved {
        fs::path placed;
        std::optional<fs::path> saved, savedFrom;
    };
    std::vector<Moved> done;
    // A folder where a member goes stops everything before anything moves.
    for (const auto& name : names) {
        auto existing = FindNoCase(target, name);
        // symlink_status looks at a link itself, so a link to a folder does not stop the commit
        // but is set aside like a file.
        if (existing && fs::is_directory(fs::symlink_status(*existing, ec))) return false;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < names.size(); ++i) {
        Moved m;
        m.placed = target / names[i];
        if (auto existing = FindNoCase(target, names[i])) {
            // Numbered by position, so no two kept files can meet whatever their names were.
            fs::path keep = old / std::to_string(i);
            if (::rename(existing->c_str(), keep.c_str()) != 0) {
                ok = false;
                break;
            }
            m.saved = keep;
            m.savedFrom = *existing;
        }
        fs::path from = staging.Members() / names[i];
        if (::rename(from.c_str(), m.placed.c_str()) != 0) {
            ok = false;
            if (m.saved) ::rename(m.saved->c_str(), m.savedFrom->c_str());
            break;
        }
        done.push_back(m);
    }
    if (ok) return true;
    // Undone backwards because a later member may have displaced an earlier one: if A.DAT and
    // a.dat are both staged, the second sets the first aside, and A.DAT must be back before its
    // own step is undone.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        ::unlink(it->placed.c_str());
        if (it->saved) ::rename(it->saved->c_str(), it->savedFrom->c_str());
    }
    return false;
}

} // namespace

// Continues from `crc`, with 0 to start. zlib takes the length as uInt, so longer data goes in
// pieces of 1 GiB.
uint32_t ArjCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    while (size > 0) {
        uInt n = uInt(std::min<size_t>(size, 1u << 30));
        crc = uint32_t(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

std::string ArjVolumeName(const std::string& firstName, int index) {
    if (index <= 0) return firstName;
    auto dot = firstName.rfind('.');
    std::string stem = dot == std::string::npos ? firstName : firstName.substr(0, dot);
    bool lower = dot != std::string::npos && dot + 1 < firstName.size() &&
                 firstName[dot + 1] >= 'a' && firstName[dot + 1] <= 'z';
    char buf[16];
    if (index < 100)
        std::snprintf(buf, sizeof buf, ".%c%02d", lower ? 'a' : 'A', index);
    else
        std::snprintf(buf, sizeof buf, ".%d", index);
    return stem + buf;
}

std::optional<std::string> ArjMemberName(std::string_view stored) {
    std::string name = SplitEntryName(stored).back(); // members lose their paths
    // The name is checked as stored and again as UTF-8, because the conversion yields different
    // bytes that become the name on the disk.
    if (!SafeEntryPart(name)) return std::nullopt;
    // On the disk as UTF-8, as every name the program makes there.
    std::optional<std::string> text = EntryNameUtf8(name, false);
    if (!text || !SafeEntryPart(*text, NameText::Utf8)) return std::nullopt;
    return text;
}

// Walks the headers and records where each member's data lies without decoding it. Every advance
// of pos is tested against the remaining bytes first, so bytes.size() - pos cannot wrap. The first
// header describes the archive, the later ones members, and a header size of 0 ends the volume.
ArjError ParseArjVolume(std::span<const uint8_t> bytes, ArjVolume& volume) {
    volume = {};
    size_t pos = 0;
    bool first = true;
    for (;;) {
        if (bytes.size() - pos < 4) return first ? ArjError::NotArj : ArjError::Truncated;
        if (bytes[pos] != 0x60 || bytes[pos + 1] != 0xEA) return ArjError::NotArj;
        size_t size = Le16(&bytes[pos + 2]);
        pos += 4;
        if (size == 0) {
            if (first) return ArjError::NotArj;
            return ArjError::None;
        }
        // The lower bound makes the fixed fields up to h[29] readable without further tests.
        if (size > kMaxBasicHeader || size < 30) return ArjError::NotArj;
        if (bytes.size() - pos < size + 4) return ArjError::Truncated;
        const uint8_t* h = &bytes[pos];
        if (ArjCrc32(0, h, size) != Le32(h + size)) return ArjError::HeaderCrc;
        pos += size + 4;
        // Extended headers follow, each with its own CRC: skipped.
        for (;;) {
            if (bytes.size() - pos < 2) return ArjError::Truncated;
            size_t ext = Le16(&bytes[pos]);
            pos += 2;
            if (ext == 0) break;
            if (bytes.size() - pos < ext + 4) return ArjError::Truncated;
            if (ArjCrc32(0, &bytes[pos], ext) != Le32(&bytes[pos + ext]))
                return ArjError::HeaderCrc;
            pos += ext + 4;
        }
        size_t firstSize = h[0];
        if (firstSize < 30 || firstSize > size) return ArjError::NotArj;
        if (first) {
            if (h[4] & kArjGarbled) return ArjError::Garbled;
            volume.flags = h[4];
            first = false;
            continue;
        }
        ArjMember m;
        m.flags = h[4];
        m.method = h[5];
        m.type = h[6];
        m.compressedSize = Le32(h + 12);
        m.originalSize = Le32(h + 16);
        m.crc = Le32(h + 20);
        // The position takes bytes 30 to 33, which a first part of 30 bytes does not have.
        if ((m.flags & kArjExtFile) && firstSize >= 34) m.position = Le32(h + 30);
        const uint8_t* name = h + firstSize;
        // The search for the closing zero stays inside the header, so a name without one is
        // refused instead of read beyond it.
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(name, 0, size - firstSize));
        if (!nul) return ArjError::NotArj;
        m.storedName.assign(reinterpret_cast<const char*>(name), size_t(nul - name));
        if (bytes.size() - pos < m.compressedSize) return ArjError::Truncated;
        m.dataOffset = pos;
        pos += m.compressedSize;
        volume.members.push_back(std::move(m));
    }
}

ArjError ArjDecode(int method, std::span<const uint8_t> compressed, uint64_t originalSize,
                   const ArjSink& sink) {
    switch (method) {
    case 0: {
        // Stored data has no codes to check, so both sizes must agree.
        if (compressed.size() != originalSize) return ArjError::Corrupt;
        constexpr size_t kChunk = 1 << 16;
        for (size_t off = 0; off < compressed.size(); off += kChunk)
            if (!sink(compressed.data() + off, std::min(kChunk, compressed.size() - off)))
                return ArjError::Cancelled;
        return ArjError::None;
    }
    case 1:
    case 2:
    case 3: {
        // On the heap, as the window and the trees take over 30 KB.
        auto decoder = std::make_unique<Decoder13>(compressed, sink);
        return decoder->Run(originalSize);
    }
    case 4:
        return Decode4(compressed, originalSize, sink);
    default:
        return ArjError::Method;
    }
}

ArjResult ExtractArj(const fs::path& first, const fs::path& target, const ArjOptions& options) {
    ArjResult result;
    // Clears the file list, so a failed result never names files as extracted.
    auto fail = [&](ArjError e, const std::string& what) {
        result.error = e;
        result.message = Message(e, what);
        result.files.clear();
        return result;
    };
    std::error_code ec;
    if (!fs::is_directory(target, ec) || fs::is_symlink(target, ec))
        return fail(ArjError::Write, target.string());
    // Declared before `out`, so on every return the open file is closed before the folder is
    // removed.
    Staging staging(target);
    if (staging.Dir().empty()) return fail(ArjError::Write, target.string());

    const std::string firstName = first.filename().string();
    fs::path folder = first.parent_path();
    fs::path volumePath = first;
    std::vector<std::string> order; // staged names, archive order, no repeats
    uint64_t total = 0;
    // The member continued from the volume before.
    FileOut out;
    std::string pendingName;
    uint64_t pendingDone = 0;

    for (int index = 0;; ++index) {
        if (index > 0) {
            std::string want = ArjVolumeName(firstName, index);
            std::optional<fs::path> found = FindNoCase(folder, want);
            // Asks again until the volume is in the folder given; that folder is then searched
            // first for the volumes after it. index + 1 counts volumes from 1.
            while (!found) {
                if (!options.nextVolume) return fail(ArjError::Volume, want);
                auto chosen = options.nextVolume(want, index + 1, folder);
                if (!chosen) return fail(ArjError::Cancelled, {});
                folder = *chosen;
                found = FindNoCase(folder, want);
            }
            volumePath = *found;
        }
        const std::string volName = volumePath.filename().string();
        std::vector<uint8_t> bytes;
        if (!ReadWhole(volumePath, options.limits.maxVolumeBytes, bytes))
            return fail(ArjError::Open, volName);
        ArjVolume volume;
        if (ArjError e = ParseArjVolume(bytes, volume); e != ArjError::None)
            return fail(e, volName);

        for (const ArjMember& m : volume.members) {
            if (m.flags & kArjGarbled) return fail(ArjError::Garbled, m.storedName);
            if (m.method > 4) return fail(ArjError::Method, m.storedName);
            if (m.type == 3 || m.type == 4) continue; // folders and volume labels
            if (m.type > 1) return fail(ArjError::Type, m.storedName);
            auto name = ArjMemberName(m.storedName);
            if (!name) return fail(ArjError::Name, m.storedName);
            bool continues = (m.flags & kArjExtFile) != 0;
            if (continues) {
                // A continuation must match the open file in name and in the bytes already
                // written: after a first piece of 1000 bytes, the next must state position 1000.
                if (!out.IsOpen() || *name != pendingName || m.position != pendingDone)
                    return fail(ArjError::Volume, volName);
            } else {
                // A file still open means the member before was marked as going on but nothing
                // continued it.
                if (out.IsOpen()) return fail(ArjError::Volume, volName);
                pendingName = *name;
                pendingDone = 0;
                if (!out.Create(staging.Members() / *name)) return fail(ArjError::Write, *name);
                // A name that comes again keeps one entry, at its later place, as Create has
                // replaced the staged file.
                order.erase(std::remove(order.begin(), order.end(), *name), order.end());
                order.push_back(*name);
            }
            // Tested before decoding, on the declared sizes: the entry limit covers all pieces so
            // far, the total limit all members.
            if (pendingDone + m.originalSize > options.limits.maxEntryBytes ||
                total + m.originalSize > options.limits.maxTotalBytes)
                return fail(ArjError::TooLarge, *name);
            total += m.originalSize;
            // Each piece of a split member has its own CRC, so the sum starts anew while
            // pendingDone carries on.
            uint32_t crc = 0;
            uint64_t size = pendingDone + m.originalSize;
            bool writeFailed = false;
            // Called once ahead of the data, so an empty member is reported too and can be
            // cancelled. For a split member the size grows with each piece: 1000, then 1500 when
            // 500 more follow.
            if (options.progress && !options.progress(*name, pendingDone, size))
                return fail(ArjError::Cancelled, {});
            ArjSink sink = [&](const uint8_t* data, size_t n) {
                crc = ArjCrc32(crc, data, n);
                if (!out.Write(data, n)) {
                    writeFailed = true;
                    return false;
                }
                pendingDone += n;
                return !options.progress || options.progress(*name, pendingDone, size);
            };
            ArjError e =
                ArjDecode(m.method, std::span(bytes).subspan(m.dataOffset, m.compressedSize),
                          m.originalSize, sink);
            // Tested first because the decoder returns Cancelled for any false from the sink, a
            // failed write included.
            if (writeFailed) return fail(ArjError::Write, *name);
            if (e != ArjError::None) return fail(e, *name);
            if (crc != m.crc) return fail(ArjError::Crc, *name);
            // A piece marked as continued leaves the file open for the next volume.
            if (!(m.flags & kArjVolume) && !out.Close()) return fail(ArjError::Write, *name);
        }
        if (!(volume.flags & kArjVolume)) break;
    }
    // The last volume ended while a member still waited for its next piece.
    if (out.IsOpen()) return fail(ArjError::Volume, pendingName);
    // The target's own files change here for the first time; the files Commit replaced go away
    // with the staging folder on return.
    if (!Commit(staging, target, order)) return fail(ArjError::Write, target.string());
    result.files = std::move(order);
    return result;
}

} // namespace vyn::arj
