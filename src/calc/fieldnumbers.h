#pragma once
// Field numbers of a fixed list of names, kept for the few tables a
// calculation goes through in turn instead of being looked up by name for
// every row.

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace vyn {

// The numbers kept for a table are taken again while every field at a kept
// number still bears its name and the table's list of fields is the same one
// (same place, same count: an absent name stays absent); else they are looked
// up again.
class FieldNumbers {
public:
    FieldNumbers(std::initializer_list<std::string_view> names) : names_(names) {}
    explicit FieldNumbers(std::span<const char* const> names)
        : names_(names.begin(), names.end()) {}
    // The number of each name in `data`, in the list's order; -1 for an
    // absent one. Valid until the next call.
    const int* In(const xbase::Table& data) {
        const std::span<const xbase::FieldInfo> fields = data.Fields();
        for (Kept& k : kept_) {
            if (k.fields != fields.data() || k.count != fields.size()) continue;
            if (Same(k, fields)) return k.at.data();
            Find(k, data);
            return k.at.data();
        }
        Kept& k = kept_[next_];
        next_ = (next_ + 1) % kept_.size();
        k.fields = fields.data();
        k.count = fields.size();
        Find(k, data);
        return k.at.data();
    }

private:
    struct Kept {
        const xbase::FieldInfo* fields = nullptr;
        size_t count = 0;
        std::vector<int> at;
    };
    bool Same(const Kept& k, std::span<const xbase::FieldInfo> fields) const {
        if (k.at.size() != names_.size()) return false;
        for (size_t i = 0; i < names_.size(); ++i) {
            const int f = k.at[i];
            if (f >= 0 && fields[size_t(f)].name != names_[i]) return false;
        }
        return true;
    }
    void Find(Kept& k, const xbase::Table& data) const {
        k.at.resize(names_.size());
        for (size_t i = 0; i < names_.size(); ++i)
            k.at[i] = data.FieldIndex(names_[i]);
    }

    std::vector<std::string_view> names_;
    std::array<Kept, 8> kept_{};
    size_t next_ = 0;
};

} // namespace vyn
