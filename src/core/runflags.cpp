/*
 * Defines the globals the calculation runs share, and the block storage of the lump-sum list. Each
 * line's characters are copied into the last block, and a span records where they lie. Reading
 * goes through the spans alone, so they give the order of the lines, whatever the order of the
 * bytes.
 */
#include "core/runflags.h"

#include <algorithm>
#include <cstring>

namespace vyn {

bool BorRunning = false;
bool BowRunning = false;
std::optional<TLumpSumList> LumpSumList;
bool QuietItemCalc = false;
int QuietItemChoice = 0;

TLumpSumList::TLumpSumList(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
        push_back(line);
}

TLumpSumList::Span TLumpSumList::Place(std::string_view text) {
    Span s;
    s.size = uint32_t(text.size());
    if (text.empty()) return s;
    // Only the last block is looked at: with 10 bytes left, a 12-byte line opens a new block and
    // those 10 stay unused.
    if (text.size() > room_) {
        // A new block; a line longer than a block gets one of its own.
        const size_t size = std::max(BlockSize, text.size());
        blocks_.emplace_back(size);
        used_ = 0;
        room_ = size;
    }
    s.block = uint32_t(blocks_.size() - 1);
    s.offset = uint32_t(used_);
    std::memcpy(blocks_.back().get() + used_, text.data(), text.size());
    used_ += text.size();
    room_ -= text.size();
    return s;
}

void TLumpSumList::push_back(std::string_view line) {
    spans_.push_back(Place(line));
}

void TLumpSumList::Set(size_t i, std::string_view text) {
    Span& s = spans_[i];
    if (s.size == text.size()) {
        // An empty line has no block behind it, so nothing may be copied.
        if (!text.empty())
            std::memmove(blocks_[s.block].get() + s.offset, text.data(), text.size());
        return;
    }
    // The old bytes stay unused until clear().
    s = Place(text);
}

void TLumpSumList::clear() {
    spans_.clear();
    blocks_.clear();
    used_ = room_ = 0;
}

std::string TLumpSumList::Text() const {
    size_t n = 0;
    for (const Span& s : spans_)
        n += s.size + 2;
    std::string out;
    out.reserve(n);
    for (std::string_view line : *this) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace vyn
