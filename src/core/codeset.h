#pragma once
// A set of codes held as their keys (CodeBytes) in one block: open
// addressing, linear probing, at most half full (no node per code), so a
// look-up reads one place of the block.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "core/codescheme.h"

namespace vyn {

class CodeSet {
public:
    void Reserve(size_t n) {
        if (2 * n > slots_.size()) Rehash(std::bit_ceil(std::max<size_t>(2 * n, 64)));
    }
    bool Contains(const CodeBytes& code) const {
        if (slots_.empty()) return false;
        for (size_t i = Home(code);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (!s.used) return false;
            if (s.code == code) return true;
        }
    }
    // False when the code was there.
    bool Insert(const CodeBytes& code) {
        if (2 * (count_ + 1) > slots_.size()) Rehash(std::max<size_t>(64, 2 * slots_.size()));
        if (!Place(code)) return false;
        ++count_;
        return true;
    }
    size_t Size() const { return count_; }
    void Clear() {
        slots_ = {};
        count_ = 0;
    }

private:
    struct Slot {
        CodeBytes code;
        bool used = false;
    };
    size_t Home(const CodeBytes& code) const {
        return size_t(code.Hash() >> 32) & (slots_.size() - 1);
    }
    bool Place(const CodeBytes& code) {
        for (size_t i = Home(code);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {code, true};
                return true;
            }
            if (s.code == code) return false;
        }
    }
    void Rehash(size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.used) Place(s.code);
    }

    std::vector<Slot> slots_; // a power of two of them
    size_t count_ = 0;
};

} // namespace vyn
