/*
 * Appends result rows on a second thread by swapping two batches. The caller fills one without
 * locking while Run writes the other; handed_, kept under the lock, tells whose turn the second
 * batch is. Drain hands over what is left and waits, and Finish drains, then joins the thread. A
 * failed write sets failed_ for good: waits end, later batches are thrown away, and Drain and
 * Finish answer false.
 */
#include "borbow/borwriter.h"

#include <cstring>
#include <exception>

#include "borbow/borpass.h"
#include "borbow/bortables.h"
#include "core/runflags.h"
#include "xbase/indexfile.h"
#include "xbase/table.h"

namespace vyn {

BorResultWriter::BorResultWriter(xbase::Table& table, const xbase::FieldInfo* code1,
                                 const xbase::FieldInfo* qty, xbase::AppendedKeys* keys)
    : table_(table), code1_(code1), qty_(qty), keys_(keys), recordLength_(table.RecordLength()),
      image_(recordLength_), rows_(table.PhysicalCount()) {
    // What the first append would sync is done here, on the run's thread:
    // the thread's appends then sync nothing. When it fails the thread
    // writes nothing and Finish answers false.
    failed_ = table.BeginAppends() != xbase::Status::Ok;
    thread_ = std::thread([this] { Run(); });
}

BorResultWriter::~BorResultWriter() {
    Finish();
}

void BorResultWriter::Hand() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !handed_ || failed_; });
    if (!failed_) {
        std::swap(filling_, writing_);
        handed_ = true;
        changed_.notify_all();
    }
    filling_.items.clear(); // after a failure the thread writes no more
    filling_.codes.clear();
    filling_.qtys.clear();
    filling_.itemOf.clear();
    filling_.lumps.clear();
    // Append derives a row's item index from the images in the batch, so the fresh batch must
    // begin with the current image: one image gives index 0.
    if (!item_.empty()) AddItem(); // its rows may go on
}

bool BorResultWriter::Drain() {
    if (!filling_.qtys.empty() || !filling_.lumps.empty()) Hand();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !handed_ || failed_; });
    return !failed_;
}

bool BorResultWriter::Finish() {
    // A repeated call finds the thread joined and only gives the outcome again, so the destructor
    // may follow an explicit Finish().
    if (!thread_.joinable()) return !failed_;
    const bool ok = Drain();
    {
        std::lock_guard<std::mutex> hold(lock_);
        finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    return ok;
}

void BorResultWriter::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return handed_ || finishing_; });
        if (!handed_) return; // finishing, all written
        // The batch is the thread's until handed_ is cleared.
        hold.unlock();
        bool ok = false;
        try {
            ok = Write(writing_);
        } catch (const std::exception&) {
            ok = false;
        }
        hold.lock();
        handed_ = false;
        failed_ = failed_ || !ok;
        changed_.notify_all();
    }
}

bool BorResultWriter::Write(const Batch& b) {
    char* const image = image_.data();
    for (size_t i = 0; i < b.qtys.size(); ++i) {
        // The whole image is copied for each row before its key and quantity go in. With records
        // of 50 bytes, a row of item 1 copies from byte 50.
        std::memcpy(image, b.items.data() + size_t(b.itemOf[i]) * recordLength_, recordLength_);
        if (code1_)
            std::memcpy(image + code1_->offset, b.codes.data() + i * code1_->width, code1_->width);
        if (qty_) BorPutNumber(*qty_, b.qtys[i], image + qty_->offset);
        if (!xbase::Done(table_.AppendRecord(image))) return false;
        if (keys_) keys_->Add(image);
    }
    for (const BorLumpLine& line : b.lumps) {
        if (!LumpSumList) break;
        TLumpSumList& list = *LumpSumList;
        while (list.size() <= line.at)
            list.push_back({});
        line.TextInto(text_);
        list.Set(line.at, text_);
    }
    return true;
}

void BorLumpLine::TextInto(std::string& line) const {
    line.assign(head.data(), head.size());
    line.append(key.data(), key.size());
    line += "  (";
    line += BorLumpTotalText(total);
    line += ')';
    // Cuts or pads, so the class starts at byte 100 whatever the length of the total.
    line.resize(100, ' ');
    line.append(cls.data(), cls.size());
    line.append(head.data() + 1, 12); // the code
    // Offset 14 skips the "(", the 12 bytes of the code and the blank.
    line.append(head.data() + 14, 5); // the Seq
}

} // namespace vyn
