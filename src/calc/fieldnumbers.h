#pragma once
// Field numbers of a fixed list of names, kept for the few tables a
// calculation goes through in turn instead of being looked up by name for
// every row.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace vyn {

// The numbers kept for a table are taken again while its list of fields is
// the same one (the same layout id); else they are looked up again.
class FieldNumbers {
public:
    FieldNumbers(std::initializer_list<std::string_view> names) : names_(names) {}
    explicit FieldNumbers(std::span<const char* const> names)
        : names_(names.begin(), names.end()) {}
    // The number of each name in `data`, in the list's order; -1 for an
    // absent one. Valid until the next call.
    const int* In(const xbase::Table& data) {
        const uint64_t id = data.LayoutId();
        for (Kept& k : kept_)
            if (k.id == id && !k.at.empty()) return k.at.data();
        Kept& k = kept_[next_];
        next_ = (next_ + 1) % kept_.size();
        k.id = id;
        k.at.resize(names_.size());
        for (size_t i = 0; i < names_.size(); ++i)
            k.at[i] = data.FieldIndex(names_[i]);
        return k.at.data();
    }

private:
    struct Kept {
        uint64_t id = 0;
        std::vector<int> at;
    };

    std::vector<std::string_view> names_;
    std::array<Kept, 8> kept_{};
    size_t next_ = 0;
};

} // namespace vyn
