#pragma once
// The result rows of a run appended on a thread of their own: a sum hands
// over its item's record image once and then each row's key and quantity,
// and the passes go on with their next items while the thread makes each
// record (the quantity as the table stores it) and appends it. The rows
// reach the table in the order handed over, so the table's bytes are those
// the passes' own appends give. The lump-sum list lines of a BOR run go
// the same way.
//
// From its making to Finish() the table and the list are the thread's:
// nothing else reads or writes them, except after Drain() until more is
// handed over.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vyn::xbase {
class AppendedKeys;
class Table;
struct FieldInfo;
} // namespace vyn::xbase

namespace vyn {

// An entry of a BOR run's lump-sum list as the list shows it once its item
// is done: its head ("(", the item's code fitted to 12, a blank, the Seq
// fitted to 5, ")"), its key, its total and the item's class fitted to 5.
struct BorLumpLine {
    size_t at = 0; // the entry's index in LumpSumList
    double total = 0;
    std::array<char, 20> head{};
    std::array<char, 4> key{};
    std::array<char, 5> cls{};
    // The head, the key and the total fitted to 100, then the class, the
    // code and the Seq.
    void TextInto(std::string& line) const;
};

class BorResultWriter {
public:
    // Appends to `table` (held exclusively); code1 is the field each row's
    // key goes into and qty the numeric field its quantity goes into (null:
    // the table has none).
    // `keys` (may be null) gets each row's record as it is appended.
    BorResultWriter(xbase::Table& table, const xbase::FieldInfo* code1, const xbase::FieldInfo* qty,
                    xbase::AppendedKeys* keys);
    ~BorResultWriter(); // Finish()
    BorResultWriter(const BorResultWriter&) = delete;
    BorResultWriter& operator=(const BorResultWriter&) = delete;

    // The rows that follow are an item's: its record image with all but
    // the key and the quantity in place (the table's record length).
    void BeginItem(std::string_view image) {
        item_.assign(image);
        AddItem();
    }
    // A row of the item begun last: the key as the field stores it (its
    // width of bytes) and the quantity; the record number it gets.
    uint32_t Append(std::string_view code1, double qty) {
        filling_.codes.insert(filling_.codes.end(), code1.begin(), code1.end());
        filling_.qtys.push_back(qty);
        filling_.itemOf.push_back(uint32_t(filling_.items.size() / recordLength_ - 1));
        if (filling_.qtys.size() >= kBatchRows) Hand();
        return ++rows_;
    }
    // A lump-sum list entry's text, put in the list (LumpSumList, which
    // gets blank lines up to it when shorter). Until Finish the list is the
    // writer's: the caller counts the entries it adds and reads the list
    // only after Drain().
    void SetLumpLine(const BorLumpLine& line) {
        filling_.lumps.push_back(line);
        if (filling_.lumps.size() >= kBatchRows) Hand();
    }
    // Waits until every row and line handed over is written (the caller
    // may then use the table and the list until it hands more over). False
    // when a write failed: the rows after it are not written.
    bool Drain();
    // Drain() and the thread ends.
    bool Finish();

private:
    static constexpr size_t kBatchRows = 16384;
    struct Batch {
        std::vector<char> items;      // item images
        std::vector<char> codes;      // the rows' keys
        std::vector<double> qtys;     // and quantities
        std::vector<uint32_t> itemOf; // and items
        std::vector<BorLumpLine> lumps;
    };
    void AddItem() { filling_.items.insert(filling_.items.end(), item_.begin(), item_.end()); }
    // Waits until the thread has written its batch, then gives it the
    // filling one and fills the other.
    void Hand();
    void Run();
    bool Write(const Batch& b); // false when an append failed

    xbase::Table& table_;
    const xbase::FieldInfo* code1_;
    const xbase::FieldInfo* qty_;
    xbase::AppendedKeys* keys_;
    size_t recordLength_;
    std::string item_;        // the item begun last
    std::vector<char> image_; // the thread's: a record being made
    uint32_t rows_;           // the table's records, handed over included
    std::string text_;        // the thread's: a lump-sum line being made
    Batch filling_, writing_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool handed_ = false; // writing_ holds rows the thread has yet to write
    bool finishing_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace vyn
