#pragma once
// The rows of one multi-row record of a comparison report, kept until the
// record is complete: the page rules may drop a record again (a blank line
// marked "S" at the top of a page), and a dropped record never reaches the
// report table.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reports/dseries/comparerun.h"

namespace vyn::xbase {
class Table;
struct FieldInfo;
} // namespace vyn::xbase

namespace vyn::rpt {

// A row's page number (PutInteger), its text formatted once per page: the
// rows of a page all take the same bytes.
class PageStamp {
public:
    void Put(xbase::Table& t, int field, int page);
    // The same bytes into number field `f` of a record image.
    void Put(const xbase::FieldInfo& f, char* image, int page);

private:
    const xbase::Table* table_ = nullptr;
    const xbase::FieldInfo* info_ = nullptr; // the image form's field
    int field_ = -1, page_ = 0;
    bool raw_ = false; // a number field: bytes_ is what PutInteger would store
    std::string bytes_;
};

// How a value reaches its field: a text as given, a number, or a number
// written as text (an amount's general-number text; else at most two
// decimals).
enum class RowValue : uint8_t { Text, Number, AmountText, NumberText };
// The value into field `field` of the table's current record. A number that
// does not fit its field stops the build (RequireRptNumber), naming the
// record's F_CODE as far as written.
void PutRowValue(xbase::Table& t, int field, RowValue kind, std::string_view text, double number);

// Writes the rows that RecordRows::Write hands over to the run's report
// table, in the order handed over: each row's record image made whole and
// appended at once. With `threads` 1, on a thread of its own while the build
// goes on with its next records; with more, `threads` - 1 threads make the
// record images of batches while another appends them in order; with 0,
// each full batch at once on the caller's thread. From its making to Finish()
// every row of the report table goes through RecordRows (FillRestOfPage
// included), and the run's PageStarts are the writer's.
class RowWriter {
public:
    // Rows a batch holds before the threads take it (rows held go on
    // filling it), at most: a quarter of that with two cores or fewer.
    static constexpr size_t kBatchRows = 4096;

    // `balance`, with `threads` 1: while the thread has not yet taken the
    // batch handed over before, the caller makes the next batch's record
    // images itself as the values come, and the thread only appends them;
    // the work goes to whichever of the two has room for it. With `threads`
    // 0, every row's image is made as its values come.
    explicit RowWriter(CompareRun& run, int threads = 1, bool balance = false);
    ~RowWriter(); // Finish(), a failure left unraised
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    // Waits until every row handed over is in the table; a failure of the
    // thread (out of memory, a write that failed) is raised here, and by the
    // EndRow() that hands the next batch over.
    void Finish();

    // The report table's field of `name` (any letter case, blanks around
    // it) and whether it is numeric; -1 when it has none. Found in a copy
    // of the table's names made beforehand: the table is the thread's.
    int Field(std::string_view name, bool& numeric) const;
    // A row appended on `page` (0: none; F_PAGE is `pageField`), its values,
    // its end.
    // Inline: a build hands over some five values a row.
    void BeginRow(int page, int pageField) {
        if (direct_) {
            BeginImage(page, pageField);
            return;
        }
        Push(Step::Number(Op::Begin, RowValue::Number, pageField, double(page)));
    }
    void Value(int field, RowValue kind, std::string_view text, double number) {
        if (direct_)
            PutDirect(field, kind, text, number);
        else
            PushValue(field, kind, text, number);
    }
    // A text many rows take (a row's label), kept by the writer from here
    // on: Constant() before the first row, then each row's ConstantText()
    // hands it over by its number instead of copying it into the batch.
    uint32_t Constant(std::string_view text);
    void ConstantText(int field, uint32_t constant) {
        const Span& c = constantSpans_[constant];
        if (direct_) {
            PutDirect(field, RowValue::Text, std::string_view(constants_).substr(c.at, c.length),
                      0);
            return;
        }
        Push(Step::Text(Op::Constant, field, c.at, c.length));
    }
    void EndRow() {
        if (direct_) {
            if (row_.rest != kWhole) Push(Step::Number(Op::End, RowValue::Number, -1, 0));
            filling_->made.push_back(row_);
        } else {
            Push(Step::Number(Op::End, RowValue::Number, -1, 0));
        }
        if (++filling_->rows >= batchRows_ && !holding_) HandFull();
    }
    // Rows begun from Hold() on may still be dropped: no batch is handed
    // over until Keep() lets them go on or Drop() takes them out again.
    struct Mark {
        size_t steps, text, rows;
    };
    Mark Hold() {
        holding_ = true;
        return {filling_->used, filling_->text.size(), filling_->rows};
    }
    void Keep() {
        holding_ = false;
        if (filling_->rows >= batchRows_) HandFull();
    }
    void Drop(const Mark& m) {
        holding_ = false;
        filling_->used = m.steps;
        filling_->text.resize(m.text);
        filling_->rows = m.rows;
        if (filling_->direct) filling_->made.resize(m.rows);
    }

private:
    // Constant: a value whose text is in constants_.
    enum class Op : uint8_t { Begin, Value, Constant, End };
    // Sixteen bytes: a build hands over some fifteen a row. A step holds a
    // number (or Begin's page) or, kind Text, a text: `at` and `length` in
    // Batch::text (Constant: in constants_).
    struct Step {
        Op op;
        RowValue kind;
        int16_t field; // a record has at most 255 fields
        uint32_t length;
        union {
            double number;
            uint32_t at;
        };
        static Step Number(Op op, RowValue kind, int field, double number) {
            Step s{op, kind, static_cast<int16_t>(field), 0, {}};
            s.number = number;
            return s;
        }
        static Step Text(Op op, int field, size_t at, size_t length) {
            Step s{
                op, RowValue::Text, static_cast<int16_t>(field), static_cast<uint32_t>(length), {}};
            s.at = static_cast<uint32_t>(at);
            return s;
        }
        // The number of a step that holds one (0 for a text).
        double NumberOr0() const { return kind == RowValue::Text ? 0.0 : number; }
    };
    static_assert(sizeof(Step) == 16);
    // A row's image made: its page and the step from which its values go
    // on field by field once the image is appended (kWhole: none).
    struct Made {
        int page;
        uint32_t rest;
    };
    static constexpr uint32_t kWhole = UINT32_MAX;
    struct Batch {
        std::vector<Step> steps; // steps[0, used) in use, the rest room for more
        size_t used = 0;
        std::string text;
        size_t rows = 0;
        uint64_t number = 0; // in the order handed over
        bool direct = false; // its images made as the rows came
        // Made by MakeImages: the rows' images, one after the other, and
        // what else each row needs.
        std::vector<char> images;
        std::vector<Made> made;
        void Clear();
    };
    using Queue = std::deque<std::unique_ptr<Batch>>;
    // What a thread making images keeps from batch to batch: per field the
    // number last formatted into it (its bits) and its bytes
    // (a report repeats a column's number row after row).
    struct Formatted {
        uint64_t bits = 0;
        bool set = false;
        std::string bytes;
    };
    struct Maker {
        std::vector<Formatted> formatted;
        std::vector<uint8_t> kinds; // by field, Make's
        PageStamp stamp;
    };
    // Hands the filling batch to the threads (not threaded: writes it);
    // the failure, when writing failed (the batch is dropped then).
    std::exception_ptr Hand();
    // Hand() from EndRow(), the thread's failure raised.
    void HandFull();
    // A thread's loop: the batches of `from` (`inOrder`: only the next one
    // handed over), told by `arrived`, `work` done on each and the batch put
    // on `to` in the order handed over (`told`, when given, told of it);
    // until `from` is empty once `fromEnded`. False when a thread failed.
    template <class Work>
    bool Serve(Queue& from, const bool& fromEnded, bool inOrder, std::condition_variable& arrived,
               Queue& to, std::condition_variable* told, Work work);
    // A failure: the queues emptied and every waiting thread woken.
    void Fail(std::exception_ptr failure);
    // Each row's record image is made (at `images` + row * `stride`) and
    // told to done(image, Made); a row with a value for a field neither C,
    // N nor F (a memo) goes on field by field from that value.
    template <class Done>
    void Make(Maker& m, const Batch& b, char* images, size_t stride, Done done);
    // A step into the filling batch (inline: some fifteen a row).
    [[gnu::always_inline]] void Push(const Step& s) {
        Batch& b = *filling_;
        if (b.used == b.steps.size()) [[unlikely]]
            b.steps.resize(std::max<size_t>(b.steps.size() * 2, 1024));
        b.steps[b.used++] = s;
    }
    // A value as a step, its text copied into the filling batch.
    [[gnu::always_inline]] void PushValue(int field, RowValue kind, std::string_view text,
                                          double number) {
        if (kind != RowValue::Text) {
            Push(Step::Number(Op::Value, kind, field, number));
            return;
        }
        Batch& b = *filling_;
        Push(Step::Text(Op::Value, field, b.text.size(), text.size()));
        if (!text.empty()) b.text.append(text);
    }
    // A made row appended to the table (inline: a row at a time).
    [[gnu::always_inline]] inline void Append(const Batch& b, const char* image, Made m);
    // The rows of a batch made into images one after the other (b.images,
    // b.made).
    void MakeImages(Maker& m, Batch& b);
    // The rows of a batch made into images (b.made), appended in order.
    void AppendMade(const Batch& b);
    // MakeImages() (unless the batch's images are made) and AppendMade().
    void Write(Maker& m, Batch& b);
    // A new row's image in the filling batch (direct_), blank but for its
    // page.
    void BeginImage(int page, int pageField);
    // A value into the row's image (direct_), or kept as a step once the row
    // goes on field by field.
    void PutDirect(int field, RowValue kind, std::string_view text, double number);
    // The kinds of the table's fields (Make's).
    void KnowKinds(Maker& m) const;
    // `number` into number field `f` of `image`, formatted again only when
    // it is not the one `c` formatted last. One that does not fit stops the
    // build (RequireRptNumber) naming the image's F_CODE as far as written.
    [[gnu::always_inline]] inline void PutFormatted(Formatted& c, const xbase::FieldInfo& f,
                                                    char* image, double number) const;
    [[noreturn]] void TooWide(const xbase::FieldInfo& f, const char* image, double number) const;
    // The text of a step of `b` (empty for a number).
    std::string_view TextOf(const Batch& b, const Step& s) const {
        if (s.kind != RowValue::Text) return {};
        return std::string_view(s.op == Op::Constant ? constants_ : b.text).substr(s.at, s.length);
    }

    CompareRun& run_;
    xbase::Table& t_;
    size_t batchRows_ = kBatchRows;
    bool balance_ = false;
    bool direct_ = false; // the filling batch's images made as its rows come
    // Direct: the row being made and its image in the filling batch.
    Made row_{0, kWhole};
    char* image_ = nullptr;
    struct FieldOf {
        int field;
        bool numeric;
    };
    std::unordered_map<std::string, FieldOf> fields_;
    // The table's fields and blank record, copied beforehand: the threads
    // making images leave the table to the one appending.
    std::vector<xbase::FieldInfo> fieldInfo_;
    std::vector<char> blank_;
    std::unique_ptr<Batch> filling_;
    // The texts of Constant(), one after the other, and where each lies.
    struct Span {
        uint32_t at, length;
    };
    std::string constants_;
    std::vector<Span> constantSpans_;
    std::mutex lock_;
    // Each waiter has its own: a batch handed over wakes one thread making
    // or writing, not every thread (the build pays for each wake).
    std::condition_variable handedOver_; // full_ has a batch, or finishing_
    std::condition_variable madeOne_;    // made_ has one, or madeAll_
    std::condition_variable room_;       // a batch was taken off full_ or made_
    // Batches handed over, made (threads of their own), written.
    Queue full_, made_, spare_;
    uint64_t handed_ = 0, appending_ = 0; // batch numbers
    bool finishing_ = false;
    int makers_ = 0;       // making threads still at work
    bool madeAll_ = false; // and none is
    bool open_ = true;     // until Finish()
    bool holding_ = false; // from Hold() to Keep() or Drop()
    std::exception_ptr failed_;
    std::vector<Maker> makerState_;    // one per making thread (or writing)
    Maker here_;                       // the caller's, for batches made as they fill
    std::vector<std::thread> threads_; // none when not threaded
};

// Reused from record to record, it keeps the report table's field numbers.
class RecordRows {
public:
    // A new row on `page` (0: no page).
    void Add(int page = 0);
    // Sets the last row's page.
    void Page(int page);
    // A value of the last row; a later value of the same field replaces it.
    void Text(std::string_view field, std::string text);
    void Number(std::string_view field, double value);
    // The number standing for `field` in the two below (asked once, used
    // row after row); -1 for an empty name, whose values are left out.
    int NameId(std::string_view field);
    void Text(int name, std::string_view text);
    void Number(int name, double value);
    // A numeric field takes the number, a text field its general-number text
    // (up to 15 significant digits, no separators).
    void Amount(std::string_view field, double value);
    int Size() const { return static_cast<int>(used_); }
    // Removes the last `count` rows.
    void Drop(int count);
    // Appends every row to the run's report table in order (fields the
    // table lacks are left out) and forgets them.
    void Write(CompareRun& run);

private:
    enum class Kind { Text, Number, Amount };
    struct Value {
        int name; // index in names_
        Kind kind;
        std::string text; // Text only; an amount's text is made when written
        double number;
    };
    struct Row {
        int page = 0;
        size_t count = 0;   // values in use; the rest keep their storage
        uint64_t named = 0; // bit n: name n (below 64) has a value in use
        std::vector<Value> values;
    };
    // What a field name is in the table last written.
    struct Name {
        std::string text;
        int field = -2; // -2: not looked up yet
        bool numeric = false;
    };
    void Set(std::string_view field, Kind kind, std::string text, double number);
    void Set(int name, Kind kind, std::string text, double number);
    int NameOf(std::string_view field);
    const Name& Resolved(const xbase::Table& t, const RowWriter* writer, int name);
    // Rows in use are rows_[0, used_); those after keep their storage for
    // the next record.
    std::vector<Row> rows_;
    size_t used_ = 0;
    // Field names met, each looked up once per table written; callers name
    // fields by the same literals, so a name's text address is tried first.
    std::vector<Name> names_;
    std::array<std::pair<const char*, int>, 64> hints_{};
    const xbase::Table* cachedFor_ = nullptr;
    int pageName_ = -1;
    PageStamp page_;
};

// Rows that carry only the page number until the run's RowInPage is a whole
// multiple of `perPage`; then RowInPage is 0 and `page` the next one.
void FillRestOfPage(CompareRun& run, int& page, int perPage);

} // namespace vyn::rpt
