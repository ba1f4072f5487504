#pragma once
// The result rows of a run appended on a thread of their own: the item
// passes hand each row's record image over and go on with their next
// items while the thread writes the quantity into the image (as the table
// stores it) and appends it. The rows reach the table in the order handed
// over, so the table's bytes are those the passes' own appends give.
//
// From its making to Finish() the table is the thread's: nothing else
// reads or writes it, except after Drain() until the next Append().

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vyn::xbase {
class Table;
struct FieldInfo;
} // namespace vyn::xbase

namespace vyn {

class BorResultWriter {
public:
    // Appends to `table` (held exclusively); qty is the numeric field each
    // image's quantity goes into (null: none).
    BorResultWriter(xbase::Table& table, const xbase::FieldInfo* qty);
    ~BorResultWriter(); // Finish()
    BorResultWriter(const BorResultWriter&) = delete;
    BorResultWriter& operator=(const BorResultWriter&) = delete;

    // A record image (the table's record length) and its quantity; the
    // record number it gets.
    uint32_t Append(const char* image, double qty) {
        filling_.images.insert(filling_.images.end(), image, image + recordLength_);
        filling_.qtys.push_back(qty);
        if (filling_.qtys.size() >= kBatchRows) Hand();
        return ++rows_;
    }
    // Waits until every row handed over is in the table (the caller may
    // then use the table until its next Append). False when a write
    // failed: the rows after it are not written.
    bool Drain();
    // Drain() and the thread ends.
    bool Finish();

private:
    static constexpr size_t kBatchRows = 4096;
    struct Batch {
        std::vector<char> images;
        std::vector<double> qtys;
    };
    // Waits until the thread has written its batch, then gives it the
    // filling one and fills the other.
    void Hand();
    void Run();
    bool Write(Batch& b); // false when an append failed

    xbase::Table& table_;
    const xbase::FieldInfo* qty_;
    size_t recordLength_;
    uint32_t rows_; // the table's records, handed over included
    Batch filling_, writing_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool handed_ = false; // writing_ holds rows the thread has yet to write
    bool finishing_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace vyn
