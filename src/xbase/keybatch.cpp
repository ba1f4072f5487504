// Keys of one order gathered for a bulk load and put in order.
#include "xbase/expr.h"
#include "xbase/indexfile.h"
#include "xbase/parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace vyn::xbase {

namespace {
// Fewer keys than this in a slice of a pass over the batch are not worth a thread.
constexpr size_t kBulkSlice = size_t(1) << 13;
} // namespace

void KeyBatch::Reset(uint16_t keyLen) {
    keyLen_ = keyLen;
    keys_.clear();
    recs_.clear();
    DropAdded();
    sorted_ = decltype(sorted_)();
    common_ = decltype(common_)();
    size_ = 0;
}

bool AppendedKeys::Start(const Table& table, std::string_view keyExpr, size_t expected) {
    *this = {};
    Expression key;
    if (key.Compile(keyExpr, table) != Status::Ok || key.Type() != ValueType::Char) return false;
    const Expression::Spans spans = key.JoinedFields();
    const size_t width = key.ResultWidth(table.BlankRecord());
    if (spans.empty() || width == 0 || width > 240) return false;
    keyExpr_ = keyExpr;
    spans_.assign(spans.begin(), spans.end());
    keyLen_ = uint16_t(width);
    key_.resize(width);
    batch_.Reset(keyLen_);
    batch_.Reserve(expected);
    return true;
}

void AppendedKeys::Add(const char* record) {
    Expression::CopyJoined(spans_, record, key_.data(), keyLen_);
    batch_.Add(key_.data(), uint32_t(batch_.SlotCount() + 1));
}

bool AppendedKeys::Cover(std::string_view keyExpr, uint16_t keyLen, size_t records) const {
    return Started() && keyExpr == keyExpr_ && keyLen == keyLen_ && batch_.SlotCount() == records;
}

void KeyBatch::Reserve(size_t n) {
    keys_.reserve(n * keyLen_);
    recs_.reserve(n);
    added_.reserve(n);
    addedRoom_.reserve(n);
    addedCommon_.reserve(n);
}

void KeyBatch::DropAdded() {
    added_ = decltype(added_)();
    addedRoom_ = decltype(addedRoom_)();
    addedCommon_ = decltype(addedCommon_)();
}

namespace {

// The eight key bytes from `from` (zeros past the key) as one number that
// orders as the bytes do.
uint64_t KeyWord(const unsigned char* k, size_t from, uint16_t kl) {
    if (from + 8 <= kl) {
        uint64_t w;
        std::memcpy(&w, k + from, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
    }
    uint64_t p = 0;
    for (size_t b = from; b < from + 8; ++b)
        p = (p << 8) | (b < kl ? k[b] : 0);
    return p;
}

} // namespace

void KeyBatch::Add(const char* key, uint32_t recno) {
    const size_t slot = recs_.size();
    if (added_.size() == slot && recno != 0 && (slot == 0 || recs_.back() < recno)) {
        const Entry e{KeyWord(reinterpret_cast<const unsigned char*>(key), 0, keyLen_),
                      uint32_t(slot)};
        added_.push_back(e);
        addedRoom_.push_back(e); // the page is the sort's, first touched here
        addedCommon_.push_back(0);
    } else if (!added_.empty()) {
        DropAdded();
    }
    keys_.insert(keys_.end(), key, key + keyLen_);
    recs_.push_back(recno);
}

namespace {

// Bytes two keys share from their start.
size_t SharedBytes(const unsigned char* x, const unsigned char* y, size_t kl) {
    size_t c = 0;
    for (; c + 8 <= kl; c += 8) {
        uint64_t a, b;
        std::memcpy(&a, x + c, 8);
        std::memcpy(&b, y + c, 8);
        if (a != b)
            return c + size_t(std::endian::native == std::endian::little
                                  ? std::countr_zero(a ^ b)
                                  : std::countl_zero(a ^ b)) /
                           8;
    }
    while (c < kl && x[c] == y[c])
        ++c;
    return c;
}

// Calls f(i) for each of `jobs` jobs, taken in order by up to `threads`
// threads (the caller's among them); returns when all are done.
template <class F> void ShareOut(size_t jobs, unsigned threads, F&& f) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs;)
            f(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < jobs; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

// Most-significant-byte-first radix sort of a batch's keys: each pass counts
// the first byte where the keys of a run equal so far differ (the bytes they
// all share are passed over a word at a time) and moves them, stably, into
// the buckets of the values that byte takes. The keys start in record-number order, so
// keys equal in every byte stay in it. Eight key bytes ride along with each
// entry (reloaded every eighth depth) so a pass reads no key from the heap;
// runs of a few keys are finished by insertion.
class RadixSort {
public:
    using Item = KeyBatch::Entry; // word: key bytes [depth & ~7, +8), big-endian

    // `common` receives, for each place of the order, the bytes its key
    // shares with the key before it.
    // `scratch` (room for n entries) is the sort's working copy; null: its own.
    RadixSort(Item* items, uint16_t* common, size_t n, const char* keys, uint16_t keyLen,
              const uint32_t* recs, Item* scratch)
        : a_(items), common_(common), n_(n), own_(scratch ? 0 : n),
          tmp_(scratch ? scratch : own_.get()), keys_(keys), recs_(recs), kl_(keyLen) {}

    void Run() {
        size_t n = n_;
        if (n > 0) common_[0] = 0;
        unsigned cores = BulkThreads();
        if (n < kThreaded || cores < 2) {
            Sort(0, n, 0, false, nullptr);
            return;
        }
        // Split sequentially until the keys part, then hand the runs out,
        // largest first, to the threads.
        std::vector<Run_> runs;
        Sort(0, n, 0, false, &runs);
        std::sort(runs.begin(), runs.end(),
                  [](const Run_& x, const Run_& y) { return x.hi - x.lo > y.hi - y.lo; });
        ShareOut(runs.size(), cores, [&](size_t i) {
            Sort(runs[i].lo, runs[i].hi, runs[i].depth, runs[i].inTmp, nullptr);
        });
    }

    // Orders [lo, hi), whose keys share their first `depth` bytes, on one
    // thread; the entries are in Scratch(), in record order, and their
    // words hold the first eight key bytes. Keys that come in ascending runs
    // (a few keys each on average) are merged run by run; others radix sorted.
    void SortShared(size_t lo, size_t hi, size_t depth) {
        const bool tried = hi - lo > kSmall && depth < kl_;
        if (tried && MergeRuns(lo, hi, depth)) return;
        if (tried || (depth % 8 != 0 && depth > 8))
            for (size_t i = lo; i < hi; ++i)
                tmp_[i].word = Word(Key(tmp_[i]), depth / 8 * 8, kl_);
        Sort(lo, hi, depth, true, nullptr);
    }
    // Room for n entries, overwritten by the sorts.
    Item* Scratch() { return tmp_; }
    // Enough keys to sort on several threads.
    static bool Threaded(size_t n) { return n >= kThreaded; }

    static uint64_t Word(const unsigned char* k, size_t from, uint16_t kl) {
        return KeyWord(k, from, kl);
    }

private:
    struct Run_ {
        size_t lo, hi, depth;
        bool inTmp;
    };
    static constexpr size_t kSmall = 24;
    static constexpr size_t kThreaded = size_t(1) << 14;

    const unsigned char* Key(const Item& it) const {
        return reinterpret_cast<const unsigned char*>(keys_) + size_t(it.idx) * kl_;
    }

    // Orders [lo, hi), whose keys agree before `depth`, into a_; the entries
    // are in tmp_ when `inTmp` (each pass moves them from one array to the
    // other). With `runs`, the buckets of the first split are listed there
    // instead of sorted.
    void Sort(size_t lo, size_t hi, size_t depth, bool inTmp, std::vector<Run_>* runs) {
        Item* src = inTmp ? tmp_ : a_;
        for (;;) {
            size_t n = hi - lo;
            if (n < 2) break;
            if (depth >= kl_) { // equal keys, already in record order
                std::fill(common_ + lo + 1, common_ + hi, kl_);
                break;
            }
            if (depth % 8 == 0 && depth > 0)
                for (size_t i = lo; i < hi; ++i)
                    src[i].word = Word(Key(src[i]), depth, kl_);
            if (n <= kSmall && !runs) {
                if (inTmp) std::copy(src + lo, src + hi, a_ + lo);
                Insertion(lo, hi, depth);
                return;
            }
            // Bytes every key shares from here to the end of the word are
            // passed over at once: the first byte where two keys differ splits.
            const uint64_t first = src[lo].word;
            uint64_t differ = 0;
            for (size_t i = lo + 1; i < hi; ++i)
                differ |= src[i].word ^ first;
            if (differ == 0) {
                depth = (depth / 8 + 1) * 8;
                continue;
            }
            depth = depth / 8 * 8 + size_t(std::countl_zero(differ)) / 8;
            const unsigned shift = 56 - 8 * unsigned(depth % 8);
            uint32_t count[256] = {};
            unsigned low = 255, high = 0;
            for (size_t i = lo; i < hi; ++i) {
                const unsigned b = unsigned(src[i].word >> shift) & 0xff;
                ++count[b];
                low = std::min(low, b);
                high = std::max(high, b);
            }
            size_t start[256];
            size_t put[256];
            size_t at = lo;
            for (unsigned b = low; b <= high; ++b) {
                start[b] = put[b] = at;
                at += count[b];
            }
            Item* dst = inTmp ? a_ : tmp_;
            for (size_t i = lo; i < hi; ++i)
                dst[put[(src[i].word >> shift) & 0xff]++] = src[i];
            for (unsigned b = low; b <= high; ++b) {
                if (count[b] == 0) continue;
                // The first key of a bucket parts here from the last of the one before.
                if (start[b] > lo) common_[start[b]] = uint16_t(depth);
                if (count[b] == 1) {
                    a_[start[b]] = dst[start[b]];
                } else if (runs) {
                    runs->push_back({start[b], start[b] + count[b], depth + 1, !inTmp});
                } else {
                    Sort(start[b], start[b] + count[b], depth + 1, !inTmp, nullptr);
                }
            }
            return;
        }
        if (inTmp) std::copy(src + lo, src + hi, a_ + lo);
    }

    // Entries in key, then record, order; their words hold the key bytes
    // before `tail`, from where the keys differ on.
    bool Less(const Item& x, const Item& y, size_t tail) const {
        if (x.word != y.word) return x.word < y.word;
        if (tail < kl_) {
            int c = std::memcmp(Key(x) + tail, Key(y) + tail, kl_ - tail);
            if (c != 0) return c < 0;
        }
        return recs_[x.idx] < recs_[y.idx];
    }

    // [lo, hi) of Scratch(), in record order, keys sharing their first
    // `depth` bytes: its ascending runs merged pairwise into a_ (each word
    // then holds the eight key bytes from `depth`). False, with nothing
    // moved but the words, when the runs are too short for merging to pay.
    bool MergeRuns(size_t lo, size_t hi, size_t depth) {
        constexpr size_t kMinRun = 4;  // keys per run on average
        const size_t tail = depth + 8; // first byte not in the word
        auto less = [&](const Item& x, const Item& y) { return Less(x, y, tail); };
        for (size_t i = lo; i < hi; ++i)
            tmp_[i].word = Word(Key(tmp_[i]), depth, kl_);
        std::vector<size_t> bounds{lo};
        for (size_t i = lo + 1; i < hi; ++i)
            if (less(tmp_[i], tmp_[i - 1])) {
                bounds.push_back(i);
                if ((bounds.size() + 1) * kMinRun > hi - lo) return false;
            }
        bounds.push_back(hi);
        Item* src = tmp_;
        Item* dst = a_;
        while (bounds.size() > 2) {
            size_t out = 0;
            size_t r = 0;
            for (; r + 2 < bounds.size(); r += 2) {
                const Item* x = src + bounds[r];
                const Item* xe = src + bounds[r + 1];
                const Item* y = xe;
                const Item* ye = src + bounds[r + 2];
                Item* o = dst + bounds[r];
                while (x != xe && y != ye)
                    *o++ = less(*y, *x) ? *y++ : *x++;
                o = std::copy(x, xe, o);
                std::copy(y, ye, o);
                bounds[out++] = bounds[r];
            }
            if (r + 1 < bounds.size()) { // an odd run left: moved as it is
                std::copy(src + bounds[r], src + bounds[r + 1], dst + bounds[r]);
                bounds[out++] = bounds[r];
            }
            bounds[out++] = hi;
            bounds.resize(out);
            std::swap(src, dst);
        }
        if (src != a_) std::copy(src + lo, src + hi, a_ + lo);
        for (size_t i = lo + 1; i < hi; ++i) {
            const Item& x = a_[i - 1];
            const Item& y = a_[i];
            const size_t c =
                x.word != y.word ? depth + size_t(std::countl_zero(x.word ^ y.word)) / 8
                : tail < kl_     ? tail + SharedBytes(Key(x) + tail, Key(y) + tail, kl_ - tail)
                                 : kl_;
            common_[i] = uint16_t(std::min<size_t>(c, kl_));
        }
        return true;
    }

    // Few keys: straight insertion on the remaining bytes, then the record.
    void Insertion(size_t lo, size_t hi, size_t depth) {
        size_t rest = (depth / 8 + 1) * 8; // first byte not in the word
        auto less = [&](const Item& x, const Item& y) { return Less(x, y, rest); };
        for (size_t i = lo + 1; i < hi; ++i) {
            Item v = a_[i];
            size_t j = i;
            for (; j > lo && less(v, a_[j - 1]); --j)
                a_[j] = a_[j - 1];
            a_[j] = v;
        }
        const size_t from = depth / 8 * 8; // first byte of the word
        for (size_t i = lo + 1; i < hi; ++i) {
            const Item& x = a_[i - 1];
            const Item& y = a_[i];
            size_t c;
            if (x.word != y.word) {
                c = from + size_t(std::countl_zero(x.word ^ y.word)) / 8;
            } else {
                c = rest;
                while (c < kl_ && Key(x)[c] == Key(y)[c])
                    ++c;
            }
            common_[i] = uint16_t(std::min<size_t>(c, kl_));
        }
    }

    Item* a_;
    uint16_t* common_;
    size_t n_;
    BulkArray<Item> own_;
    Item* tmp_; // not cleared: every slot is written before it is read
    const char* keys_;
    const uint32_t* recs_; // record number of each key slot
    uint16_t kl_;
};

// Keys appended a group at a time (a table written item by item, each
// item's rows sharing its code) come in long stretches of records whose keys
// share a prefix. The stretches are ordered by their prefix bytes, those with
// the same prefix laid end to end in record order, and only the bytes after
// the prefix are radix sorted, within each group. `items` are in record
// order on entry and in the sorted order on return; false (nothing done)
// when no prefix gives long enough stretches to pay.
bool SortPrefixGroups(KeyBatch::Entry* items, uint16_t* common, size_t n, const char* keys,
                      uint16_t kl, const uint32_t* recs, KeyBatch::Entry* scratch) {
    using Item = KeyBatch::Entry;
    constexpr size_t kMinStretch = 16; // keys per stretch on average
    if (n < 2 * kMinStretch) return false;
    auto key = [&](const Item& it) {
        return reinterpret_cast<const unsigned char*>(keys) + size_t(it.idx) * kl;
    };
    // shared[i]: bytes key i shares with key i - 1 (the room of `common`
    // until the sort), counted by slices of the keys; the longest prefix
    // that leaves few enough stretches.
    uint16_t* shared = common;
    const size_t slices = SliceCount(n, kBulkSlice);
    std::vector<std::vector<size_t>> counts(slices, std::vector<size_t>(size_t(kl) + 1));
    ForSlices(n - 1, slices, [&](size_t s, size_t lo, size_t hi) {
        std::vector<size_t>& sharing = counts[s];
        for (size_t i = lo + 1; i <= hi; ++i) {
            const Item& x = items[i - 1];
            const Item& y = items[i];
            size_t c = x.word != y.word ? size_t(std::countl_zero(x.word ^ y.word)) / 8
                       : kl <= 8        ? kl
                                        : 8 + SharedBytes(key(x) + 8, key(y) + 8, kl - 8);
            c = std::min<size_t>(c, kl);
            shared[i] = uint16_t(c);
            ++sharing[c];
        }
    });
    std::vector<size_t>& sharing = counts[0];
    for (size_t s = 1; s < slices; ++s)
        for (size_t c = 0; c <= kl; ++c)
            sharing[c] += counts[s][c];
    size_t prefix = 0, breaks = 0;
    for (size_t p = 1; p <= kl; ++p) {
        breaks += sharing[p - 1]; // pairs sharing fewer than p bytes
        if ((breaks + 1) * kMinStretch > n) break;
        prefix = p;
    }
    if (prefix == 0) return false;
    // Where the stretches start, each slice listing its own.
    std::vector<std::vector<uint32_t>> breaksIn(slices);
    ForSlices(n - 1, slices, [&](size_t s, size_t lo, size_t hi) {
        for (size_t i = lo + 1; i <= hi; ++i)
            if (shared[i] < prefix) breaksIn[s].push_back(uint32_t(i));
    });
    std::vector<uint32_t> starts{0};
    starts.reserve(breaks + 2);
    for (const std::vector<uint32_t>& b : breaksIn)
        starts.insert(starts.end(), b.begin(), b.end());
    const size_t stretches = starts.size();
    starts.push_back(uint32_t(n));
    // By prefix, then record (the stretches are in record order). Each
    // stretch's first 16 prefix bytes ride along as two words.
    struct Head {
        uint64_t high, low;
        uint32_t stretch;
    };
    const auto masked = [&](uint64_t w, size_t from) {
        const size_t bytes = prefix > from ? std::min<size_t>(prefix - from, 8) : 0;
        return bytes == 0 ? 0 : bytes == 8 ? w : w & ~(~uint64_t(0) >> (8 * bytes));
    };
    std::vector<Head> order(stretches);
    for (size_t r = 0; r < stretches; ++r) {
        const Item& first = items[starts[r]];
        order[r] = {masked(first.word, 0), masked(RadixSort::Word(key(first), 8, kl), 8),
                    uint32_t(r)};
    }
    // Compares the prefix bytes past the words.
    const auto rest = [&](const Head& x, const Head& y) {
        return prefix <= 16 ? 0
                            : std::memcmp(key(items[starts[x.stretch]]) + 16,
                                          key(items[starts[y.stretch]]) + 16, prefix - 16);
    };
    std::sort(order.begin(), order.end(), [&](const Head& x, const Head& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        const int d = rest(x, y);
        return d != 0 ? d < 0 : x.stretch < y.stretch;
    });
    const auto samePrefix = [&](const Head& x, const Head& y) {
        return x.high == y.high && x.low == y.low && rest(x, y) == 0;
    };
    // A group: the stretches of one prefix, gathered in that order at `at`
    // of the sort's room, then sorted from there back into `items`.
    struct Group {
        size_t at, size;
    };
    std::vector<Group> groups;
    std::vector<size_t> placed(stretches); // where each stretch in `order` goes
    for (size_t g = 0, at = 0; g < stretches;) {
        Group& group = groups.emplace_back(Group{at, 0});
        const Head& first = order[g];
        do {
            placed[g] = at + group.size;
            group.size += starts[order[g].stretch + 1] - starts[order[g].stretch];
        } while (++g < stretches && samePrefix(first, order[g]));
        at += group.size;
    }
    RadixSort sort(items, common, n, keys, kl, recs, scratch);
    Item* to = sort.Scratch();
    ForSlices(stretches, std::min(SliceCount(n, kBulkSlice), stretches),
              [&](size_t, size_t lo, size_t hi) {
                  for (size_t g = lo; g < hi; ++g) {
                      const uint32_t r = order[g].stretch;
                      std::copy(items + starts[r], items + starts[r + 1], to + placed[g]);
                  }
              });
    const auto sortGroup = [&](const Group& group) {
        sort.SortShared(group.at, group.at + group.size, prefix);
    };
    // The groups are apart: on the threads there are, largest first (the
    // size above the group's place, ties by place).
    const unsigned cores = RadixSort::Threaded(n) && groups.size() > 1 ? BulkThreads() : 1;
    if (cores > 1) {
        std::vector<uint64_t> bySize(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            bySize[g] = uint64_t(groups[g].size) << 32 | (UINT32_MAX - uint32_t(g));
        std::sort(bySize.begin(), bySize.end(), std::greater<>());
        ShareOut(bySize.size(), cores,
                 [&](size_t i) { sortGroup(groups[UINT32_MAX - uint32_t(bySize[i])]); });
    } else {
        for (const Group& group : groups)
            sortGroup(group);
    }
    common[0] = 0;
    for (size_t g = 1; g < groups.size(); ++g) {
        const size_t from = groups[g].at;
        common[from] = uint16_t(SharedBytes(key(items[from - 1]), key(items[from]), kl));
    }
    return true;
}

} // namespace

void KeyBatch::Resize(size_t n) {
    keys_.resize(n * keyLen_);
    recs_.resize(n);
    DropAdded();
    sorted_ = decltype(sorted_)();
    common_ = decltype(common_)();
    size_ = 0;
}

void KeyBatch::Sort(bool unique) {
    // Ascending key bytes, then record number (which orders equal keys).
    using Item = RadixSort::Item;
    const size_t total = recs_.size();
    const uint16_t kl = keyLen_;
    const char* base = keys_.data();
    auto keyAt = [&](size_t i) { return reinterpret_cast<const unsigned char*>(base + i * kl); };
    // The entries kept (those with a record number): each slice writes its
    // own from where it starts, then moves them down behind the slices before.
    // Each slice also tells whether its record numbers ascend, and its
    // first and last one (0 for none).
    struct Slice {
        size_t kept = 0;
        uint32_t first = 0, last = 0;
        bool ascending = true;
    };
    std::vector<Item, BulkAllocator<Item>> items, room;
    std::vector<uint16_t, BulkAllocator<uint16_t>> common;
    size_t n = 0;
    // Keys are added in record order when a table is scanned; otherwise put
    // them in it first (stable passes over the record number's bytes).
    bool inRecordOrder = true;
    if (added_.size() == total) { // made as the keys were added, in record order
        items = std::exchange(added_, {});
        room = std::exchange(addedRoom_, {});
        common = std::exchange(addedCommon_, {});
        n = total;
    } else {
        const size_t slices = SliceCount(total, kBulkSlice);
        std::vector<Slice> made(slices);
        items.resize(total);
        ForSlices(total, slices, [&](size_t s, size_t lo, size_t hi) {
            Slice& m = made[s];
            Item* out = items.data() + lo;
            for (size_t i = lo; i < hi; ++i) {
                const uint32_t r = recs_[i];
                if (r == 0) continue;
                *out++ = {KeyWord(keyAt(i), 0, kl), uint32_t(i)};
                if (m.first == 0) m.first = r;
                m.ascending = m.ascending && m.last <= r;
                m.last = r;
            }
            m.kept = size_t(out - (items.data() + lo));
        });
        uint32_t last = 0;
        for (size_t s = 0; s < slices; ++s) {
            const Slice& m = made[s];
            size_t lo = SliceStart(total, slices, s);
            if (n != lo) std::memmove(items.data() + n, items.data() + lo, m.kept * sizeof(Item));
            n += m.kept;
            if (m.kept == 0) continue;
            inRecordOrder = inRecordOrder && m.ascending && last <= m.first;
            last = m.last;
        }
    }
    const uint32_t* recs = recs_.data();
    if (!inRecordOrder) {
        std::vector<Item, BulkAllocator<Item>> tmp(n);
        for (unsigned shift = 0; shift < 32; shift += 8) {
            size_t at[257] = {};
            for (size_t i = 0; i < n; ++i)
                ++at[((recs[items[i].idx] >> shift) & 0xff) + 1];
            for (int b = 0; b < 256; ++b)
                at[b + 1] += at[b];
            for (size_t i = 0; i < n; ++i)
                tmp[at[(recs[items[i].idx] >> shift) & 0xff]++] = items[i];
            items.swap(tmp);
        }
    }
    common.resize(n);
    Item* scratch = room.size() == n ? room.data() : nullptr;
    if (!SortPrefixGroups(items.data(), common.data(), n, base, kl, recs, scratch))
        RadixSort(items.data(), common.data(), n, base, kl, recs, scratch).Run();
    if (unique) {
        // A key dropped equals the one kept before it, so the next key shares
        // as much with the kept one as with the dropped.
        size_t to = 0;
        for (size_t i = 0; i < n; ++i)
            if (to == 0 || common[i] < kl) {
                common[to] = to == 0 ? 0 : common[i];
                items[to++] = items[i];
            }
        n = to;
    }
    sorted_ = std::move(items);
    common_ = std::move(common);
    size_ = n;
}

} // namespace vyn::xbase
