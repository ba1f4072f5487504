#pragma once
// Program-wide state of the calculation runs that several layers read.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/bulkmem.h"

namespace vyn {

// A BOR or a BOW run is in progress (set by the work window around the run,
// cleared by the run's end and by BeginCalc).
extern bool BorRunning;
extern bool BowRunning;

// Lines of text kept end to end in large blocks: a BOR run's lump-sum list
// holds one short line per (detail line, key), hundreds of thousands in a
// large project, which as strings of their own would cost an allocation
// each and about half as much memory again. The blocks are bulk memory
// (huge pages where the kernel gives them, kept for the next run), so
// filling them costs few page faults.
class TLumpSumList {
public:
    TLumpSumList() = default;
    TLumpSumList(std::initializer_list<std::string_view> lines);
    TLumpSumList(TLumpSumList&&) noexcept = default;
    TLumpSumList& operator=(TLumpSumList&&) noexcept = default;

    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](size_t i) const {
        const Span& s = spans_[i];
        return {blocks_.empty() ? nullptr : blocks_[s.block].get() + s.offset, s.size};
    }
    void push_back(std::string_view line);
    // Line i becomes text: in its place when the length is the same.
    void Set(size_t i, std::string_view text);
    void clear();

    class const_iterator {
    public:
        const_iterator(const TLumpSumList* list, size_t at) : list_(list), at_(at) {}
        std::string_view operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const TLumpSumList* list_;
        size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, spans_.size()}; }

    // The lines, each ended by CR LF.
    std::string Text() const;

private:
    static constexpr size_t BlockSize = size_t(2) << 20;
    struct Span {
        uint32_t block = 0, offset = 0, size = 0;
    };
    Span Place(std::string_view text);
    std::vector<Span, xbase::BulkAllocator<Span>> spans_;
    std::vector<xbase::BulkArray<char>> blocks_;
    size_t used_ = 0, room_ = 0; // bytes taken and left in the last block
};

// The lump-sum lines a BOR run collects, one entry per line in the layout of
// the error files; exists only while the work window's BOR command runs.
extern std::optional<TLumpSumList> LumpSumList;

// While set the item calculation does not ask how to calculate and takes
// QuietItemChoice (1: the item alone) as the answer.
extern bool QuietItemCalc;
extern int QuietItemChoice;

} // namespace vyn
