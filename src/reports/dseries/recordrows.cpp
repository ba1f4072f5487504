/*
 * Gathers report rows by field name and puts them into the report table, either one field at a
 * time or as ready record images written in batches. RecordRows buffers the rows; its Write()
 * resolves the names to fields and sends the rows to the table or, while a RowWriter is open, to
 * that writer through run.Writer. The writer fills a batch, Hand() passes it on, images are made
 * from its steps, and the batches are appended in the order they were built. lock_ guards the
 * queues and the failure shared by the threads. Constants come before the first row, and Finish()
 * writes what is left.
 */
#include "reports/dseries/recordrows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "reports/dseries/comparework.h"
#include "reports/framework/rptlib.h"
#include "xbase/dbfformat.h"
#include "xbase/parallel.h"

namespace vyn::rpt {

namespace {

// A field's `n` bytes (a number's width: up to 32) copied as two
// overlapping moves of a fixed size: no call a field, row after row.
[[gnu::always_inline]] inline void CopyFieldBytes(char* to, const char* from, size_t n) {
    // For n = 20 the moves cover bytes 0 to 15 and 4 to 19. The shared bytes 4 to 15 are stored
    // twice with the same content, so nothing past the field's width is touched.
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        std::memcpy(to, from, n);
    }
}

} // namespace

// The formatted page is kept while table, field and page stay the same, so a page's many rows
// format it once. Both overloads share bytes_; each clears the other's key (table_ or info_) so
// that neither takes the other's bytes for its own.
void PageStamp::Put(xbase::Table& t, int field, int page) {
    if (table_ != &t || field_ != field || page_ != page) {
        table_ = &t;
        info_ = nullptr;
        field_ = field;
        page_ = page;
        const xbase::FieldInfo& f = t.Field(field);
        raw_ = f.type == 'N' || f.type == 'F';
        if (raw_) {
            bytes_.assign(f.width, ' ');
            xbase::dbf::FormatInteger(page, f.width, f.decimals, bytes_.data()); // asterisks too
        }
    }
    if (raw_)
        RequireRptWrite(t, t.PutRaw(field, bytes_)); // the digits or asterisks, as formatted
    else
        PutRptInteger(t, field, page);
}

// The same for a record image. There is no fallback by type here: the callers stamp only a field
// of kind kNumber.
void PageStamp::Put(const xbase::FieldInfo& f, char* image, int page) {
    if (info_ != &f || page_ != page) {
        table_ = nullptr;
        info_ = &f;
        page_ = page;
        bytes_.assign(f.width, ' ');
        xbase::dbf::FormatInteger(page, f.width, f.decimals, bytes_.data()); // asterisks too
    }
    CopyFieldBytes(image + f.offset, bytes_.data(), f.width);
}

// Rows past used_ are left from earlier use and are taken again with their strings' memory.
// Setting count and named to 0 is what hides their old values; without it they would show up in
// the new row.
void RecordRows::Add(int page) {
    if (used_ < rows_.size()) {
        rows_[used_].page = page;
        rows_[used_].count = 0;
        rows_[used_].named = 0;
    } else {
        rows_.push_back({page, 0, 0, {}});
    }
    ++used_;
}

// Moves the row added last to another page; without rows it does nothing.
void RecordRows::Page(int page) {
    if (used_ > 0) rows_[used_ - 1].page = page;
}

int RecordRows::NameOf(std::string_view field) {
    // The hint is found by the address of the name's characters, which is quick for literals used
    // row after row. The text is compared too, since another name may later stand at the same
    // address.
    auto& hint = hints_[(reinterpret_cast<uintptr_t>(field.data()) >> 3) % hints_.size()];
    if (hint.first == field.data() && names_[static_cast<size_t>(hint.second)].text == field)
        return hint.second;
    int name = 0;
    while (name < static_cast<int>(names_.size()) &&
           names_[static_cast<size_t>(name)].text != field)
        ++name;
    // Names are only appended, so an id once given out stays good for later rows and after
    // Write().
    if (name == static_cast<int>(names_.size())) names_.push_back({std::string(field)});
    hint = {field.data(), name};
    return name;
}

void RecordRows::Set(std::string_view field, Kind kind, std::string text, double number) {
    if (used_ == 0 || field.empty()) return;
    Set(NameOf(field), kind, std::move(text), number);
}

// An empty name gives -1, which Set() ignores, so a caller can pass the id on without a test of
// its own.
int RecordRows::NameId(std::string_view field) {
    return field.empty() ? -1 : NameOf(field);
}

void RecordRows::Text(int name, std::string_view text) {
    Set(name, Kind::Text, std::string(text), 0);
}

void RecordRows::Number(int name, double value) {
    Set(name, Kind::Number, {}, value);
}

void RecordRows::Set(int name, Kind kind, std::string text, double number) {
    if (used_ == 0 || name < 0) return;
    Row& row = rows_[used_ - 1];
    // A name not yet given a value in the row is added without a search.
    const uint64_t bit = name < 64 ? uint64_t{1} << name : 0;
    // named has a bit for each of the first 64 names. With 3 values in the row and name 5 not yet
    // set, i starts at 3 and the value is added there. Name 70 has no bit and is searched for from
    // 0, as is a name already set, whose value is then replaced.
    size_t i = bit != 0 && (row.named & bit) == 0 ? row.count : 0;
    while (i < row.count && row.values[i].name != name)
        ++i;
    row.named |= bit;
    // values may be longer than count, as slots of an earlier row remain; it grows only when no
    // slot is left over.
    if (i == row.values.size()) row.values.emplace_back();
    Value& v = row.values[i];
    v.name = name;
    v.kind = kind;
    v.text = std::move(text);
    v.number = number;
    if (i == row.count) ++row.count;
}

void RecordRows::Text(std::string_view field, std::string text) {
    Set(field, Kind::Text, std::move(text), 0);
}

void RecordRows::Number(std::string_view field, double value) {
    Set(field, Kind::Number, {}, value);
}

void RecordRows::Amount(std::string_view field, double value) {
    Set(field, Kind::Amount, {}, value);
}

// Takes back the rows added last. A negative count drops none, and one above Size() drops all: 4
// rows less 6 gives -2, raised to 0.
void RecordRows::Drop(int count) {
    used_ = static_cast<size_t>(std::max(Size() - std::max(count, 0), 0));
}

// Pads the page with rows that carry nothing but the page number, then turns the page. With
// perPage 10 and RowInPage 27 three rows are added. At a multiple of perPage, 0 included, none is
// added, but the page still goes up by one. perPage must not be 0.
void FillRestOfPage(CompareRun& run, int& page, int perPage) {
    RecordRows filler;
    while (run.RowInPage % perPage != 0) {
        filler.Add(page);
        ++run.RowInPage;
    }
    filler.Write(run);
    run.RowInPage = 0;
    ++page;
}

const RecordRows::Name& RecordRows::Resolved(const xbase::Table& t, const RowWriter* writer,
                                             int name) {
    // Field -2 means not looked up yet, a negative result of the lookup means the table has no
    // such field. A change of table sets every name back to -2, as the indexes belong to one
    // table's layout.
    if (cachedFor_ != &t) {
        for (Name& n : names_)
            n.field = -2;
        cachedFor_ = &t;
    }
    Name& n = names_[static_cast<size_t>(name)];
    if (n.field == -2) {
        if (writer) {
            n.field = writer->Field(n.text, n.numeric);
        } else {
            n.field = t.FieldIndex(n.text);
            const char type = n.field >= 0 ? t.Field(n.field).type : ' ';
            n.numeric = type == 'N' || type == 'F';
        }
    }
    return n;
}

void PutRowValue(xbase::Table& t, int field, RowValue kind, std::string_view text, double number) {
    switch (kind) {
    case RowValue::Text:
        PutRptText(t, field, text);
        break;
    case RowValue::Number:
        PutRptNumber(t, field, number, t); // the record's own code
        break;
    case RowValue::AmountText:
        PutRptText(t, field, GeneralNumberText(number));
        break;
    case RowValue::NumberText:
        PutRptText(t, field, FormatNumMaxDecimals(number, 0, 2));
        break;
    }
}

// Writes the buffered rows in the order they were added and empties the buffer, keeping rows,
// names and resolved fields for the next use.
void RecordRows::Write(CompareRun& run) {
    xbase::Table& t = run.ReportTable->Data();
    RowWriter* writer = run.Writer;
    if (pageName_ < 0) pageName_ = NameOf("F_PAGE");
    const int pageField = Resolved(t, writer, pageName_).field;
    for (size_t k = 0; k < used_; ++k) {
        const Row& r = rows_[k];
        if (writer) {
            writer->BeginRow(r.page, pageField);
        } else {
            RequireRptWrite(t, t.Append());
            // Noted after the append, because only then is RecNo() the new record's number. On the
            // writer's path Append() and AppendMade() do this instead.
            run.PageStarts.Note(r.page, t.RecNo());
            if (pageField >= 0 && r.page > 0) page_.Put(t, pageField, r.page);
        }
        for (size_t i = 0; i < r.count; ++i) {
            const Value& v = r.values[i];
            const Name& n = Resolved(t, writer, v.name);
            // A name the table lacks is skipped without an error, so one set of rows can serve
            // tables of different layouts.
            if (n.field < 0) continue;
            // Text stays text even for a numeric field. An Amount and a Number differ only in a
            // field that is not numeric, where each has its own text form; in a numeric field both
            // are stored as numbers.
            const RowValue kind = v.kind == Kind::Text                   ? RowValue::Text
                                  : v.kind == Kind::Amount && !n.numeric ? RowValue::AmountText
                                  : n.numeric                            ? RowValue::Number
                                                                         : RowValue::NumberText;
            if (writer)
                writer->Value(n.field, kind, v.text, v.number);
            else
                PutRowValue(t, n.field, kind, v.text, v.number);
        }
        if (writer)
            writer->EndRow();
        else
            RequireRptWrite(t, t.Commit());
    }
    used_ = 0;
}

// ---- the writing thread ----

namespace {

// The batches waiting for the thread at most (the build waits beyond).
constexpr size_t kWaitingBatches = 8;

// Used both for the table's names and for those asked for, so " f_page " finds F_PAGE.
std::string NameKey(std::string_view name) {
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    return UpperAscii(name);
}

} // namespace

// With threads 0 the caller does all the work, with 1 a single thread makes the images and appends
// them, and with more all but one make images and the last appends: 4 gives three makers and one
// appender. balance lets the caller make images itself and counts only for 0 or 1 threads.
RowWriter::RowWriter(CompareRun& run, int threads, bool balance)
    : run_(run), t_(run.ReportTable->Data()), balance_(balance && threads <= 1),
      fieldInfo_(t_.Fields().begin(), t_.Fields().end()),
      blank_(t_.BlankRecord(), t_.BlankRecord() + t_.RecordLength()),
      filling_(std::make_unique<Batch>()) {
    // What the first append would sync (the run's journal begun) is done
    // here, on the run's thread: the threads' appends then sync nothing.
    if (threads >= 1) RequireRptWrite(t_, t_.BeginAppends());
    for (int f = 0; f < t_.FieldCount(); ++f) {
        const xbase::FieldInfo& info = t_.Field(f);
        fields_.emplace(NameKey(info.name), FieldOf{f, info.type == 'N' || info.type == 'F'});
    }
    run_.Writer = this;
    // With two cores or fewer the build and the writer share them: smaller
    // batches keep their steps and images in a core's cache from their
    // making to their writing. More cores gain more from fewer hand-overs.
    if (xbase::BulkThreads() <= 2) batchRows_ = kBatchRows / 4;
    // Sized before a thread starts, since the makers hold references to the elements and a later
    // resize would leave them dangling.
    makerState_.resize(static_cast<size_t>(std::max(threads - 1, 1)));
    // The caller's own images need the field kinds from the first row on; Make() refreshes only
    // the state of its own maker.
    if (balance_) KnowKinds(here_);
    // Not threaded, the images are made as the rows come: no steps between.
    direct_ = filling_->direct = balance_ && threads == 0;
    if (threads == 1) {
        threads_.emplace_back([this] {
            Serve(full_, finishing_, false, handedOver_, spare_, nullptr, [this](Batch& b) {
                Write(makerState_[0], b);
                b.Clear();
            });
        });
    } else if (threads >= 2) {
        // Set before the first maker starts, as each counts it down when it ends.
        makers_ = threads - 1;
        for (Maker& m : makerState_)
            threads_.emplace_back([this, &m] {
                const bool ok = Serve(full_, finishing_, false, handedOver_, made_, &madeOne_,
                                      [this, &m](Batch& b) { MakeImages(m, b); });
                const std::lock_guard<std::mutex> hold(lock_);
                // Only the last maker to end may set madeAll_: before that another could still
                // bring a batch, and the appender would stop too early. After a failure the flag
                // stays unset; Fail() wakes the appender.
                if (ok && --makers_ == 0) {
                    madeAll_ = true;
                    madeOne_.notify_all();
                }
            });
        threads_.emplace_back([this] {
            Serve(made_, madeAll_, true, madeOne_, spare_, nullptr, [this](Batch& b) {
                AppendMade(b);
                b.Clear();
            });
        });
    }
}

RowWriter::~RowWriter() {
    try {
        Finish();
    } catch (...) { // NOLINT(bugprone-empty-catch): raised by an explicit Finish() only
    }
}

// Only the counts go back: steps and images keep their size and old content, so readers must stop
// at used and rows. number and direct are left for Hand() to set.
void RowWriter::Batch::Clear() {
    used = 0;
    text.clear();
    rows = 0;
    made.clear();
}

// Returns the id of the text. Spans hold offsets and not pointers, because constants_ may move as
// it grows: "ab" and then "cde" give {0, 2} and {2, 3}.
uint32_t RowWriter::Constant(std::string_view text) {
    // The threads read constants_ from the first batch on.
    if (handed_ > 0 || filling_->rows > 0) throw std::logic_error("RowWriter::Constant after rows");
    constantSpans_.push_back(
        {static_cast<uint32_t>(constants_.size()), static_cast<uint32_t>(text.size())});
    constants_.append(text);
    return static_cast<uint32_t>(constantSpans_.size() - 1);
}

int RowWriter::Field(std::string_view name, bool& numeric) const {
    const auto it = fields_.find(NameKey(name));
    numeric = it != fields_.end() && it->second.numeric;
    return it != fields_.end() ? it->second.field : -1;
}

void RowWriter::HandFull() {
    // The thread's failure stops the build at once (the destructor's
    // Finish() lets the thread go).
    if (std::exception_ptr failed = Hand()) std::rethrow_exception(failed);
}

// Returns the failure instead of throwing it, so that Finish() can still join the threads before
// it raises it.
std::exception_ptr RowWriter::Hand() {
    if (threads_.empty()) { // not threaded: written here
        try {
            if (!failed_) Write(makerState_[0], *filling_);
        } catch (...) {
            failed_ = std::current_exception();
        }
        filling_->Clear();
        return failed_;
    }
    std::unique_lock<std::mutex> hold(lock_);
    // Holds the build back while 8 batches wait, which bounds the memory used. A failure ends the
    // wait too, as nothing would make room any more.
    room_.wait(hold, [this] { return full_.size() + made_.size() < kWaitingBatches || failed_; });
    if (failed_) {
        filling_->Clear(); // the threads write no more
        return failed_;
    }
    // The number is the batch's place in the build; the appender goes by it when several makers
    // finish out of turn.
    filling_->number = handed_++;
    const size_t steps = filling_->steps.size(), text = filling_->text.capacity();
    const bool behind = !full_.empty(); // the thread has not taken the last one yet
    full_.push_back(std::move(filling_));
    if (!spare_.empty()) { // the one written last: its memory the warmest
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    hold.unlock();
    handedOver_.notify_one();
    if (!filling_) {
        // As large as the one handed over: it takes its room at once
        // instead of growing to it by doubling, a copy at each step.
        filling_ = std::make_unique<Batch>();
        filling_->steps.resize(steps);
        filling_->text.reserve(text);
    }
    // While the thread is behind, the caller makes the next batch's images.
    direct_ = filling_->direct = balance_ && behind;
    return nullptr;
}

// Called with lock_ held. Emptying the queues drops the batches still waiting, and waking all
// three conditions lets the build and the other threads see failed_.
void RowWriter::Fail(std::exception_ptr failure) {
    failed_ = std::move(failure);
    full_.clear();
    made_.clear();
    handedOver_.notify_all();
    madeOne_.notify_all();
    room_.notify_all();
}

// A thread's loop: takes a batch from one queue, works on it without the lock and puts it into the
// next queue. Returns true when the source is empty and ended, false after a failure here or in
// another thread.
template <class Work>
bool RowWriter::Serve(Queue& from, const bool& fromEnded, bool inOrder,
                      std::condition_variable& arrived, Queue& to, std::condition_variable* told,
                      Work work) {
    std::unique_lock<std::mutex> hold(lock_);
    const auto next = [&] {
        // In order, a batch is ready only when it is the next number due: with appending_ at 4 and
        // batch 5 in front, the thread waits on.
        return !from.empty() && (!inOrder || from.front()->number == appending_);
    };
    for (;;) {
        arrived.wait(hold, [&] { return next() || (from.empty() && fromEnded) || failed_; });
        if (failed_) return false;
        if (!next()) return true; // all done
        std::unique_ptr<Batch> b = std::move(from.front());
        from.pop_front();
        if (inOrder) ++appending_;
        room_.notify_one();
        hold.unlock();
        try {
            work(*b);
        } catch (...) {
            hold.lock();
            Fail(std::current_exception());
            return false;
        }
        hold.lock();
        // Keeps the queue sorted by number, so that the front is the lowest: batch 4 goes between
        // 3 and 5.
        auto at = to.end(); // batches made on several threads come back in any order
        while (at != to.begin() && (*std::prev(at))->number > b->number)
            --at;
        to.insert(at, std::move(b));
        if (told) told->notify_one();
    }
}

namespace {

// What PutRowValue stores into a C, N or F field, written into the image.
// False when a number (or a text holding one) does not fit its field; the
// other refusal, a number into a C field, stores nothing as PutDouble does.
[[gnu::always_inline]] inline bool PutImageValue(const xbase::FieldInfo& f, char* image,
                                                 RowValue kind, std::string_view text,
                                                 double number) {
    xbase::Status s = xbase::Status::Ok;
    switch (kind) {
    case RowValue::Text:
        s = xbase::dbf::PutFieldText(f, image, text);
        break;
    case RowValue::Number:
        s = xbase::dbf::PutFieldNumber(f, image, number);
        break;
    case RowValue::AmountText:
        s = xbase::dbf::PutFieldText(f, image, GeneralNumberText(number));
        break;
    case RowValue::NumberText:
        s = xbase::dbf::PutFieldText(f, image, FormatNumMaxDecimals(number, 0, 2));
        break;
    }
    // Only an overflow counts as a failure here; other refusals leave the row to go on.
    return s != xbase::Status::Overflow;
}

} // namespace

namespace {

// A field's kind for the images: a value into a field neither C, N nor F (a
// memo) sends the rest of its row field by field.
enum : uint8_t { kText, kNumber, kOther };

} // namespace

void RowWriter::PutFormatted(Formatted& c, const xbase::FieldInfo& f, char* image,
                             double number) const {
    // Compared as bits, so 0.0 and -0.0 are formatted apart and a NaN matches itself, neither of
    // which == would do.
    const auto bits = std::bit_cast<uint64_t>(number);
    if (!c.set || c.bits != bits) {
        c.bytes.resize(f.width);
        if (!xbase::dbf::FormatNumber(number, f.width, f.decimals, c.bytes.data())) {
            // The buffer may be partly overwritten by now, so it must not count as the last
            // number's digits any longer.
            c.set = false;
            TooWide(f, image, number);
        }
        c.bits = bits;
        c.set = true;
    }
    CopyFieldBytes(image + f.offset, c.bytes.data(), f.width);
}

// Never returns. The code is read from the image as filled so far, so it is blank when F_CODE
// comes after the number that fails.
void RowWriter::TooWide(const xbase::FieldInfo& f, const char* image, double number) const {
    std::string code;
    for (const xbase::FieldInfo& c : fieldInfo_)
        if (c.name == "F_CODE") code.assign(image + c.offset, c.width); // trimmed in the text
    throw RptWriteFailure(xbase::Status::Overflow, NumberTooWideText(code, f.name, number));
}

void RowWriter::KnowKinds(Maker& m) const {
    const std::span<const xbase::FieldInfo> fields = fieldInfo_;
    m.formatted.resize(fields.size());
    m.kinds.resize(fields.size());
    for (size_t f = 0; f < fields.size(); ++f)
        m.kinds[f] = fields[f].type == 'C'                            ? kText
                     : fields[f].type == 'N' || fields[f].type == 'F' ? kNumber
                                                                      : kOther;
}

// Plays a batch's steps into images, one every stride bytes, and calls done at each row's End.
template <class Done>
void RowWriter::Make(Maker& m, const Batch& b, char* images, size_t stride, Done done) {
    const std::span<const xbase::FieldInfo> fields = fieldInfo_;
    const char* blank = blank_.data();
    const size_t length = blank_.size();
    KnowKinds(m);
    // Pointers held here: the stores into the image could alias the
    // containers' own.
    const uint8_t* kinds = m.kinds.data();
    Formatted* formatted = m.formatted.data();
    const Step* const first = b.steps.data();
    // Bounded by used, as the steps beyond it are left from an earlier batch.
    const Step* const end = first + b.used;
    char* image = images;
    Made row{0, kWhole};
    for (const Step* s = first; s != end; ++s)
        switch (s->op) {
        case Op::Begin:
            // A Begin step carries the page in number and the page field in field.
            row = {static_cast<int>(s->number), kWhole};
            std::memcpy(image, blank, length);
            if (s->field >= 0 && row.page > 0 && kinds[s->field] == kNumber)
                m.stamp.Put(fields[static_cast<size_t>(s->field)], image, row.page);
            break;
        case Op::Value:
        case Op::Constant: {
            if (row.rest != kWhole) break; // goes on field by field
            const uint8_t kind = kinds[s->field];
            const xbase::FieldInfo& f = fields[static_cast<size_t>(s->field)];
            if (kind == kOther) {
                // The index of the first step the image could not take. With Begin at 0, values at
                // 1 and 2, a memo at 3 and a value at 4, rest is 3: Append() then stores steps 3
                // and 4 through the table, which keeps the order of the values.
                row.rest = static_cast<uint32_t>(s - first);
            } else if (s->kind == RowValue::Number && kind == kNumber) {
                PutFormatted(formatted[s->field], f, image, s->number);
            } else if (!PutImageValue(f, image, s->kind, TextOf(b, *s), s->NumberOr0())) {
                TooWide(f, image, s->kind == RowValue::Text ? StrToFloatDef0(Trim(TextOf(b, *s)))
                                                            : s->NumberOr0());
            }
            break;
        }
        case Op::End:
            done(static_cast<const char*>(image), row);
            image += stride;
            break;
        }
}

// Appends one row. A row with steps left over is opened as a record, given its image and then its
// remaining values, and committed last.
void RowWriter::Append(const Batch& b, const char* image, Made m) {
    if (m.rest == kWhole) {
        RequireRptWrite(t_, t_.AppendRecord(image));
    } else {
        RequireRptWrite(t_, t_.Append());
        RequireRptWrite(t_, t_.PutRecord(image));
        for (size_t k = m.rest; b.steps[k].op != Op::End; ++k) {
            const Step& s = b.steps[k];
            PutRowValue(t_, s.field, s.kind, TextOf(b, s), s.NumberOr0());
        }
        RequireRptWrite(t_, t_.Commit());
    }
    run_.PageStarts.Note(m.page, t_.RecNo());
}

void RowWriter::AppendMade(const Batch& b) {
    const size_t length = blank_.size();
    for (size_t k = 0; k < b.made.size();) {
        // The whole rows from k on go in at once, straight from their images.
        size_t whole = k;
        while (whole < b.made.size() && b.made[whole].rest == kWhole)
            ++whole;
        if (whole == k) {
            Append(b, b.images.data() + k * length, b.made[k]);
            ++k;
            continue;
        }
        RequireRptWrite(t_, t_.AppendRecords(b.images.data() + k * length, whole - k));
        const uint32_t last = t_.RecNo();
        // The table stands on the last record added. With last at 105 and three rows written, the
        // first is 105 - 2 = 103, and each row's page is noted with its own record number.
        for (uint32_t recno = last - static_cast<uint32_t>(whole - k - 1); k < whole; ++k, ++recno)
            run_.PageStarts.Note(b.made[k].page, recno);
    }
}

// Image k starts at k * length and belongs to made[k]; AppendMade() relies on the two staying in
// step.
void RowWriter::MakeImages(Maker& m, Batch& b) {
    const size_t length = blank_.size();
    if (b.images.size() < b.rows * length) b.images.resize(b.rows * length); // kept from use to use
    b.made.clear();
    Make(m, b, b.images.data(), length, [&b](const char*, Made row) { b.made.push_back(row); });
}

void RowWriter::Write(Maker& m, Batch& b) {
    // A direct batch got its images while its rows came in; making them again from its steps would
    // lose the values that were never kept as steps.
    if (!b.direct) MakeImages(m, b);
    AppendMade(b);
}

void RowWriter::BeginImage(int page, int pageField) {
    Batch& b = *filling_;
    // The first growth takes room for a full batch and 8 rows more, so that growing, which copies
    // all images, is rare. image_ is set only after it, because the resize may move them.
    const size_t length = blank_.size(), end = (b.rows + 1) * length;
    // A batch's room for images, once grown, stays with it from use to use.
    if (b.images.size() < end) b.images.resize(std::max(end, (batchRows_ + 8) * length));
    image_ = b.images.data() + b.rows * length;
    row_ = {page, kWhole};
    std::memcpy(image_, blank_.data(), length);
    if (pageField >= 0 && page > 0 && here_.kinds[static_cast<size_t>(pageField)] == kNumber)
        here_.stamp.Put(fieldInfo_[static_cast<size_t>(pageField)], image_, page);
}

void RowWriter::PutDirect(int field, RowValue kind, std::string_view text, double number) {
    Maker& m = here_;
    const auto f = static_cast<size_t>(field);
    // From the first value the image cannot take, the rest of the row is kept as steps, and rest
    // marks where they begin, as Make() does.
    if (row_.rest == kWhole && m.kinds[f] == kOther)
        row_.rest = static_cast<uint32_t>(filling_->used);
    if (row_.rest != kWhole) { // kept as a step
        PushValue(field, kind, text, number);
        return;
    }
    const xbase::FieldInfo& info = fieldInfo_[f];
    if (kind == RowValue::Number && m.kinds[f] == kNumber) {
        PutFormatted(m.formatted[f], info, image_, number);
    } else if (!PutImageValue(info, image_, kind, text, number)) {
        TooWide(info, image_, kind == RowValue::Text ? StrToFloatDef0(Trim(text)) : number);
    }
}

void RowWriter::Finish() {
    if (!open_) return;
    // Cleared first, so that a second call, such as the destructor's after an explicit one, does
    // nothing.
    open_ = false;
    // Hands over the last, partly filled batch. A failure it returns is not lost: it stands in
    // failed_ and is raised below.
    if (filling_->rows > 0) Hand();
    if (!threads_.empty()) {
        {
            // Set under the lock, so that a thread between its test and its sleep cannot miss the
            // wake-up.
            const std::lock_guard<std::mutex> hold(lock_);
            finishing_ = true;
        }
        handedOver_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    // Done after the join and before the throw, so that even after a failure RecordRows::Write()
    // no longer reaches for this writer.
    run_.Writer = nullptr;
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
}

} // namespace vyn::rpt
