#include "borbow/borwriter.h"

#include <exception>

#include "borbow/bortables.h"
#include "xbase/table.h"

namespace vyn {

BorResultWriter::BorResultWriter(xbase::Table& table, const xbase::FieldInfo* qty)
    : table_(table), qty_(qty), recordLength_(table.RecordLength()), rows_(table.PhysicalCount()),
      filling_(std::make_unique<Batch>()) {
    thread_ = std::thread([this] { Run(); });
}

BorResultWriter::~BorResultWriter() {
    Finish();
}

void BorResultWriter::Hand() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return full_.size() < kWaitingBatches || failed_; });
    if (failed_) { // the thread writes no more
        filling_->images.clear();
        filling_->qtys.clear();
        return;
    }
    full_.push_back(std::move(filling_));
    if (!spare_.empty()) {
        filling_ = std::move(spare_.front());
        spare_.pop_front();
    } else {
        filling_ = std::make_unique<Batch>();
    }
    changed_.notify_all();
}

bool BorResultWriter::Drain() {
    if (!filling_->qtys.empty()) Hand();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return (full_.empty() && !writing_) || failed_; });
    return !failed_;
}

bool BorResultWriter::Finish() {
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
        changed_.wait(hold, [this] { return !full_.empty() || finishing_; });
        if (full_.empty()) return; // finishing, all written
        std::unique_ptr<Batch> b = std::move(full_.front());
        full_.pop_front();
        writing_ = true;
        changed_.notify_all();
        hold.unlock();
        bool ok = false;
        try {
            ok = Write(*b);
        } catch (const std::exception&) {
            ok = false;
        }
        b->images.clear();
        b->qtys.clear();
        hold.lock();
        writing_ = false;
        if (!ok) {
            failed_ = true;
            full_.clear();
        } else {
            spare_.push_back(std::move(b));
        }
        changed_.notify_all();
    }
}

bool BorResultWriter::Write(Batch& b) {
    for (size_t i = 0; i < b.qtys.size(); ++i) {
        char* image = b.images.data() + i * recordLength_;
        if (qty_) BorPutNumber(*qty_, b.qtys[i], image + qty_->offset);
        if (!xbase::Done(table_.AppendRecord(image))) return false;
    }
    return true;
}

} // namespace vyn
