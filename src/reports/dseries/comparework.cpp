#include "reports/dseries/comparework.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/recordrows.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "xbase/dbfformat.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"

namespace vyn::rpt {

namespace {

constexpr const char* kF1 = "RptF1.DBF";
constexpr const char* kF2 = "RptF2.DBF";
constexpr const char* kOpenScopeEnd = "ZZZZZZZZZZZ";

std::string PadCode(std::string_view code) {
    std::string s(code);
    if (s.size() < static_cast<size_t>(CodeWidth)) s.append(CodeWidth - s.size(), ' ');
    return s;
}

std::string SeqKey(double seq) {
    std::string s = std::to_string(static_cast<long long>(seq));
    return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
}

} // namespace

namespace {

// The Seq of a line key in digits.
struct SeqDigits {
    explicit SeqDigits(double seq) {
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(seq));
        length = static_cast<size_t>(r.ptr - digits);
    }
    char digits[24];
    size_t length;
};

// The length of RptLineKey(code, seq) for a code of `code` bytes.
size_t LineKeyLength(size_t code, const SeqDigits& seq) {
    return std::max(code, static_cast<size_t>(CodeWidth)) + std::max<size_t>(seq.length, 5);
}

// RptLineKey's bytes (LineKeyLength of them) at `p`.
void PutLineKey(char* p, std::string_view code, const SeqDigits& seq) {
    const size_t blanks =
        (code.size() < static_cast<size_t>(CodeWidth) ? CodeWidth - code.size() : 0) +
        (seq.length < 5 ? 5 - seq.length : 0);
    if (!code.empty()) std::memcpy(p, code.data(), code.size());
    p += code.size();
    std::memset(p, ' ', blanks);
    std::memcpy(p + blanks, seq.digits, seq.length);
}

// RptLineKey appended to `out`, its bytes put in place at once.
template <class String> void AppendLineKey(String& out, std::string_view code, double seq) {
    const SeqDigits digits(seq);
    const size_t at = out.size();
    out.resize(at + LineKeyLength(code.size(), digits));
    PutLineKey(out.data() + at, code, digits);
}

} // namespace

void RptLineKeyInto(std::string& key, std::string_view code, double seq) {
    key.clear();
    AppendLineKey(key, code, seq);
}

namespace {

bool DropsCalculationItems(std::string_view code) {
    return code == "RPTD04" || code == "RPTD13" || code == "RPTD15";
}

// The work table `file` made anew with `fields`, every file of the folder
// whose name without extension is `stem` (any letter case) taken away first
// (by `sweep` when given, else at once): empty when made, else the file that
// stood in the way and why.
std::string MakeTable(const std::string& workDir, const char* stem, const char* file,
                      const std::vector<FieldDef>& fields, FileSweep* sweep) {
    FileSweep now;
    if (!FindFileNoCase(workDir, file).empty() && !(sweep ? *sweep : now).Take(workDir, stem))
        return OldFilesFault(workDir, stem);
    return TVynTable::CreateTableFileTold(workDir, file, FoxDriver, fields);
}

// The visiting order of the stages: those with a project, reversed for
// RPTD04 and RPTD13 (the latest stage gives the texts).
std::vector<int> VisitOrder(const CompareRun& run) {
    std::vector<int> order;
    for (int i = 1; i <= run.StageCount; ++i)
        if (run.Stage(i)) order.push_back(i);
    if (run.ReportCode == "RPTD04" || run.ReportCode == "RPTD13")
        std::reverse(order.begin(), order.end());
    return order;
}

} // namespace

std::string RptCodeKey(std::string_view code) {
    return PadCode(code);
}

std::string RptLineKey(std::string_view code, double seq) {
    return PadCode(code) + SeqKey(seq);
}

std::string MakeRptWorkTable(const std::string& workDir, const char* stem, const char* file,
                             const std::vector<FieldDef>& fields, FileSweep* sweep) {
    return MakeTable(workDir, stem, file, fields, sweep);
}

bool OpenRptWorkTable(TVynTable& t, const std::string& workDir, const char* file) {
    t.SetExclusive(true);
    t.SetScratch(true);
    return t.OpenTable(workDir, file, "CDX");
}

namespace {
// A work table's index that could not be built stops the build.
void RequireRptIndex(TVynTable& t, bool built) {
    if (built) return;
    // A refusal to have the table alone has been told already (empty text).
    throw RptWriteFailure(xbase::Status::IoError, t.WorkFault());
}
} // namespace

void IndexRptWorkTable(TVynTable& t, const char* key) {
    RequireRptIndex(t, t.CreateIndex("", "F_CODE", key, 0, false, "", "CDX"));
}

PercentSteps::PercentSteps(long long total, std::string caption)
    : total_(std::max(total, 1LL)), next_((total_ + 99) / 100), caption_(std::move(caption)) {
    StartRptProgress(100, caption_);
}

bool PercentSteps::Step() {
    const int now = static_cast<int>(read_ * 100 / total_);
    const int step = now - shown_;
    shown_ = now;
    // The least count whose percent is above now's.
    next_ = ((static_cast<long long>(now) + 1) * total_ + 99) / 100;
    return StepRptProgress(step, 0, caption_);
}

bool PercentSteps::Read(long long n) {
    while (n > 0) {
        const long long quiet = std::min(n, next_ - read_) - 1; // below the next percent
        read_ += quiet;
        n -= quiet + 1;
        if (!Read()) return false;
    }
    return true;
}

StageHold::StageHold(CompareRun& run) {
    std::vector<TVynTable*> tables;
    for (int i = 1; i <= run.StageCount; ++i)
        if (TProjInfo* p = run.Stage(i))
            for (int index : {run.HeadTableIndex, run.LineTableIndex})
                tables.push_back(&p->Table(index));
    hold_.emplace(std::move(tables), IfLocked::RowByRow);
}

bool StageHold::Release() {
    return !hold_ || hold_->Release();
}

bool UsesWideWorkTables(std::string_view code) {
    return code == "RPTD04" || code == "RPTD07" || code == "RPTD13" || code == "RPTD15";
}

std::string CreateRptTempTables(const CompareRun& run) {
    const bool wide = UsesWideWorkTables(run.ReportCode);
    std::vector<FieldDef> f1 = {{"F_CODE", 'C', CodeWidth, 0}};
    if (wide) f1.push_back({"F_CODE1", 'C', CodeWidth, 0});
    f1.push_back({"F_SEQ", 'N', SeqWidth, 0});
    f1.push_back({"F_SOS", 'C', 1, 0});
    if (wide) {
        f1.push_back({"F_DES", 'C', DesWidth, 0});
        f1.push_back({"F_SIZE", 'C', DesWidth, 0});
        f1.push_back({"F_QUNIT", 'C', 6, 0});
    }
    std::vector<FieldDef> f2 = {{"F_CODE", 'C', CodeWidth, 0}};
    if (wide) {
        f2.push_back({"F_DES", 'C', DesWidth, 0});
        f2.push_back({"F_SIZE", 'C', DesWidth, 0});
        f2.push_back({"F_QUNIT", 'C', 6, 0});
        f2.push_back({"F_TF", 'C', 1, 0});
        f2.push_back({"F_TFNO", 'C', 4, 0});
        f2.push_back({"F_TFNOS", 'C', 4, 0});
    }
    std::string fault = MakeTable(run.WorkDir, "RptF1", kF1, f1, run.Sweep);
    if (fault.empty()) fault = MakeTable(run.WorkDir, "RptF2", kF2, f2, run.Sweep);
    return fault;
}

void StageRecords::Add(int stage, bool head, std::string_view key, uint32_t recno, uint32_t work) {
    BigText& text = (head ? heads_ : lines_)[static_cast<size_t>(stage)].text;
    const auto at = static_cast<uint32_t>(text.size());
    text.insert(text.end(), key.begin(), key.end());
    AddAt(stage, head, at, static_cast<uint32_t>(key.size()), recno, work);
}

uint32_t StageRecords::Adopt(int stage, bool head, BigText text, size_t count) {
    Keys& k = (head ? heads_ : lines_)[static_cast<size_t>(stage)];
    k.entries.reserve(k.entries.size() + count);
    const auto at = static_cast<uint32_t>(k.text.size());
    if (at == 0)
        k.text = std::move(text);
    else
        k.text.insert(k.text.end(), text.begin(), text.end());
    return at;
}

std::string_view StageRecords::Text(int stage, bool head) const {
    const BigText& text = Of(stage, head).text;
    return {text.data(), text.size()};
}

void StageRecords::AddAt(int stage, bool head, uint32_t at, uint32_t length, uint32_t recno,
                         uint32_t work, const char* sos) {
    Keys& k = (head ? heads_ : lines_)[static_cast<size_t>(stage)];
    const std::string_view key(k.text.data() + at, length);
    if (!k.entries.empty() && key < k.Key(k.entries.back())) k.sorted = false;
    k.entries.push_back(
        {at, static_cast<uint16_t>(length), sos ? *sos : ' ', sos != nullptr, recno, work});
}

void StageRecords::MakeLineRoom(int stage, size_t count) {
    lines_[static_cast<size_t>(stage)].entries.resize(count); // left unwritten for the puts
}

const StageRecords::Keys& StageRecords::Of(int stage, bool head) const {
    return (head ? heads_ : lines_)[static_cast<size_t>(stage)];
}

namespace {

// The order of two keys as std::string_view::compare gives it (its sign),
// in line: walks ask for keys millions of times.
inline int KeyOrder(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    if (const int c = common ? std::memcmp(a.data(), b.data(), common) : 0) return c;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace

void StageRecords::Keys::Sort() const {
    if (sorted) return;
    // Stable: of equal keys the first met stays first, as a seek finds it.
    std::stable_sort(entries.begin(), entries.end(),
                     [this](const Entry& a, const Entry& b) { return Key(a) < Key(b); });
    sorted = true;
}

const StageRecords::Keys::Entry* StageRecords::Keys::Find(std::string_view key) const {
    const size_t n = entries.size();
    // A walk asks in ascending order: the cursor's entry (the first of its
    // key), or nothing between the entry before the cursor and it.
    if (sorted && (next == 0 || KeyOrder(Key(entries[next - 1]), key) < 0)) {
        if (next == n) return nullptr;
        const int order = KeyOrder(key, Key(entries[next]));
        if (order == 0) return &entries[next++];
        if (order < 0) return nullptr;
    }
    Sort();
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), key,
                         [this](const Entry& e, std::string_view k) { return Key(e) < k; });
    next = static_cast<size_t>(it - entries.begin());
    if (it == entries.end() || Key(*it) != key) return nullptr;
    ++next;
    return &*it;
}

std::vector<StageRecords::WorkRecord> StageRecords::WorkOrder(bool head) const {
    // Each stage's written keys are in order: one run a stage, merged in place.
    const auto& all = head ? heads_ : lines_;
    size_t total = 0;
    for (const Keys& k : all) {
        k.Sort();
        for (const Keys::Entry& e : k.entries)
            total += e.work != 0;
    }
    std::vector<WorkRecord> order;
    order.reserve(total);
    const auto less = [](const WorkRecord& a, const WorkRecord& b) { return a.key < b.key; };
    for (size_t s = 0; s < all.size(); ++s) {
        const Keys& k = all[s];
        const auto middle = static_cast<std::ptrdiff_t>(order.size());
        for (const Keys::Entry& e : k.entries)
            if (e.work)
                order.push_back(
                    {k.Key(e), e.work, static_cast<int>(s), e.recno, e.sos, e.sosKnown});
        std::inplace_merge(order.begin(), order.begin() + middle, order.end(), less);
    }
    return order;
}

size_t StageRecords::WorkCount(bool head) const {
    size_t total = 0;
    for (const Keys& k : head ? heads_ : lines_)
        for (const Keys::Entry& e : k.entries)
            total += e.work != 0;
    return total;
}

StageRecords::WorkCursor::WorkCursor(const StageRecords& records, bool head) {
    const auto& all = head ? records.heads_ : records.lines_;
    for (size_t s = 0; s < all.size(); ++s) {
        all[s].Sort();
        at_[s].keys = &all[s];
        Settle(at_[s]);
    }
    Pick();
}

void StageRecords::WorkCursor::Settle(At& a) {
    while (a.next < a.keys->entries.size() && a.keys->entries[a.next].work == 0)
        ++a.next;
}

void StageRecords::WorkCursor::Pick() {
    // Of equal keys the earlier stage's first, as a stable merge gives them;
    // the stage holding the next least key is kept for Next.
    stage_ = other_ = -1;
    std::string_view least, second;
    for (size_t s = 0; s < at_.size(); ++s) {
        const At& a = at_[s];
        if (a.next >= a.keys->entries.size()) continue;
        const std::string_view key = a.keys->Key(a.keys->entries[a.next]);
        if (stage_ < 0 || key < least) {
            other_ = stage_;
            second = least;
            stage_ = static_cast<int>(s);
            least = key;
        } else if (other_ < 0 || key < second) {
            other_ = static_cast<int>(s);
            second = key;
        }
    }
}

StageRecords::WorkRecord StageRecords::WorkCursor::Current() const {
    const At& a = at_[static_cast<size_t>(stage_)];
    const Keys::Entry& e = a.keys->entries[a.next];
    return {a.keys->Key(e), e.work, stage_, e.recno, e.sos, e.sosKnown};
}

void StageRecords::WorkCursor::Next() {
    if (stage_ < 0) return;
    At& a = at_[static_cast<size_t>(stage_)];
    ++a.next;
    Settle(a);
    // A stage mostly writes runs of lines: while its next key stays below
    // every other stage's, it stays the least.
    if (a.next < a.keys->entries.size()) {
        if (other_ < 0) return;
        const At& o = at_[static_cast<size_t>(other_)];
        const int order =
            KeyOrder(a.keys->Key(a.keys->entries[a.next]), o.keys->Key(o.keys->entries[o.next]));
        if (order < 0 || (order == 0 && stage_ < other_)) return;
    }
    Pick();
}

void StageRecords::WorkCursor::Seek(std::string_view key) {
    for (At& a : at_) {
        const auto& entries = a.keys->entries;
        if (a.next > 0 && !(a.keys->Key(entries[a.next - 1]) < key)) {
            // Backwards: searched.
            a.next = static_cast<size_t>(
                std::lower_bound(
                    entries.begin(), entries.end(), key,
                    [&a](const Keys::Entry& e, std::string_view k) { return a.keys->Key(e) < k; }) -
                entries.begin());
        } else {
            while (a.next < entries.size() && a.keys->Key(entries[a.next]) < key)
                ++a.next;
        }
        Settle(a);
    }
    Pick();
}

uint32_t StageRecords::Find(int stage, bool head, std::string_view key) const {
    const Keys::Entry* e = Of(stage, head).Find(key);
    return e ? e->recno : 0;
}

bool StageRecords::IsNew(int stage, bool head, std::string_view key, std::string_view last,
                         const std::vector<int>& earlier) const {
    return !MetBefore(stage, head, key, last) && WrittenBy(earlier, head, key) == 0;
}

bool StageRecords::MetBefore(int stage, bool head, std::string_view key,
                             std::string_view last) const {
    return !last.empty() && key <= last && (key == last || Find(stage, head, key));
}

uint32_t StageRecords::WrittenBy(const std::vector<int>& earlier, bool head,
                                 std::string_view key) const {
    for (int s : earlier)
        if (const Keys::Entry* e = Of(s, head).Find(key); e && e->work) return e->work;
    return 0;
}

uint32_t StageRecords::Work(bool head, std::string_view key) const {
    for (int s = 1; s <= kMaxStages; ++s)
        if (const Keys::Entry* e = Of(s, head).Find(key); e && e->work) return e->work;
    return 0;
}

bool StageRecords::Go(int stage, bool head, std::string_view key, TVynTable& table) const {
    const uint32_t r = Find(stage, head, key);
    return r != 0 && table.Go(r);
}

void StageRecords::KnowLineHolders(const std::vector<int>& stages, size_t lines) {
    // Megabytes of fresh memory a stage: a thread each while the machine has
    // idle cores.
    xbase::ForSlices(stages.size(), std::min<size_t>(stages.size(), xbase::BulkThreads()),
                     [&](size_t, size_t begin, size_t end) {
                         for (size_t v = begin; v < end; ++v)
                             lineHolders_[static_cast<size_t>(stages[v])].assign(lines + 1, 0);
                     });
    holdersKnown_ = true;
}

uint32_t StageRecords::LineRecord(int stage, const WorkRecord& line) const {
    if (!holdersKnown_) return Find(stage, false, line.key);
    const auto& at = lineHolders_[static_cast<size_t>(stage)];
    return line.record < at.size() ? at[line.record] : 0;
}

bool StageRecords::GoLine(int stage, const WorkRecord& line, TVynTable& table) const {
    const uint32_t r = LineRecord(stage, line);
    return r != 0 && table.Go(r);
}

void StageRecords::AdoptLineNumbers(int stage, BigVector<double> numbers, size_t perRecord) {
    lineNumbers_[static_cast<size_t>(stage)] = {std::move(numbers), perRecord};
}

const double* StageRecords::LineNumbers(int stage, uint32_t recno) const {
    if (stage < 0 || stage > kMaxStages) return nullptr;
    const Numbers& n = lineNumbers_[static_cast<size_t>(stage)];
    const size_t at = static_cast<size_t>(recno) * n.perRecord;
    if (n.perRecord == 0 || at + n.perRecord > n.values.size()) return nullptr;
    return n.values.data() + at;
}

namespace {

// A field's number as GetDouble reads it (0 for field -1): an N or F
// field's text parsed straight from the record, the field found once per
// table.
class FieldNumber {
public:
    FieldNumber(const xbase::Table& t, int field) : field_(field) {
        if (field < 0) return;
        const xbase::FieldInfo& f = t.Field(field);
        text_ = f.type == 'N' || f.type == 'F';
        offset_ = f.offset;
        width_ = f.width;
        kept_ = text_ && width_ <= sizeof last_;
    }
    double Of(const xbase::Table& t, const char* record) const {
        if (text_) {
            // A column mostly repeats its text from record to record (zero
            // amounts, one unit price): the same bytes, the same number.
            const char* text = record + offset_;
            if (known_ && SameBytes(text)) return value_;
            value_ = xbase::dbf::ParseNumber(std::string_view(text, width_));
            if (kept_) {
                std::memcpy(last_, text, width_);
                known_ = true;
            }
            return value_;
        }
        return field_ >= 0 ? t.GetDouble(field_) : 0.0;
    }
    // Whether Of reads only the record given (any record image, any thread).
    bool FromBytes() const { return text_ || field_ < 0; }
    size_t Width() const { return width_; }

private:
    // Whether `text` holds the bytes last read (width_ of at most 32): two
    // moves of a fixed size, overlapping.
    bool SameBytes(const char* text) const {
        if (width_ >= 16)
            return std::memcmp(text, last_, 16) == 0 &&
                   std::memcmp(text + width_ - 16, last_ + width_ - 16, 16) == 0;
        if (width_ >= 8)
            return std::memcmp(text, last_, 8) == 0 &&
                   std::memcmp(text + width_ - 8, last_ + width_ - 8, 8) == 0;
        if (width_ >= 4) // a Seq's five digits: no call either
            return std::memcmp(text, last_, 4) == 0 &&
                   std::memcmp(text + width_ - 4, last_ + width_ - 4, 4) == 0;
        return std::memcmp(text, last_, width_) == 0;
    }

    int field_;
    bool text_ = false;
    size_t offset_ = 0, width_ = 0;
    bool kept_ = false; // a text field short enough to keep its bytes
    // The text last read and its number: each reader has its own.
    mutable char last_[32]{};
    mutable bool known_ = false;
    mutable double value_ = 0;
};

// What the keys' pass reads of a stage line (F_CODE, F_SEQ, a one-byte
// F_SOS and the numbers kept), the fields found once per table; one per
// reading thread (it keeps the numbers' texts last read).
class LineFields {
public:
    LineFields(const xbase::Table& src, const std::vector<int>& numberFields,
               const std::vector<int>& sums)
        : seq_(src, src.FieldIndex("F_SEQ")), sums_(sums), count_(numberFields.size()) {
        if (const int code = src.FieldIndex("F_CODE"); code >= 0) {
            codeOffset_ = src.Field(code).offset;
            codeWidth_ = src.Field(code).width;
        }
        if (const int sos = src.FieldIndex("F_SOS"); sos >= 0 && src.Field(sos).width == 1)
            sos_ = static_cast<int>(src.Field(sos).offset);
        for (const int f : numberFields)
            numbers_.emplace_back(src, f);
    }
    bool OneByteSos() const { return sos_ >= 0; }
    // Whether the values come from the record's bytes alone.
    bool FromBytes() const {
        return seq_.FromBytes() && std::all_of(numbers_.begin(), numbers_.end(),
                                               [](const FieldNumber& n) { return n.FromBytes(); });
    }
    // The most bytes a key takes when FromBytes(): the Seq read from a field
    // of n bytes has at most n digits (sign included), one more when its
    // fraction rounds up.
    size_t KeyRoom() const {
        return std::max(codeWidth_, static_cast<size_t>(CodeWidth)) +
               std::max<size_t>(seq_.Width() + 1, 5);
    }
    std::string_view Code(const char* record) const { return {record + codeOffset_, codeWidth_}; }
    double Seq(const xbase::Table& src, const char* record) const { return seq_.Of(src, record); }
    char Sos(const char* record) const { return sos_ >= 0 ? record[sos_] : ' '; }
    // The numbers kept of the record into `at` (as StageLineKeys::KeepNumbers
    // says: each field's, or the sums).
    void Numbers(const xbase::Table& src, const char* record, double* at) const {
        // The value of the n-th field named.
        const auto value = [&](size_t n) {
            return n < numbers_.size() ? numbers_[n].Of(src, record) : 0.0;
        };
        if (sums_.empty())
            for (size_t n = 0; n < count_; ++n)
                *at++ = value(n);
        else
            for (size_t n = 0, k = 0; k < sums_.size(); ++k) {
                // From the first value on, as the walk's sums add them.
                double sum = value(n++);
                for (int more = 1; more < sums_[k]; ++more)
                    sum = sum + value(n++);
                *at++ = sum;
            }
    }

private:
    FieldNumber seq_;
    std::vector<FieldNumber> numbers_;
    const std::vector<int>& sums_;
    size_t count_;
    size_t codeOffset_ = 0, codeWidth_ = 0;
    int sos_ = -1;
};

} // namespace

bool StageLineKeys::Read(TVynTable& lines, const std::function<bool()>& read) {
    text_.clear();
    entries_.clear();
    order_.clear();
    slices_.clear();
    const int order = lines.IndexOrd();
    lines.SetOrder(0);
    xbase::Table& src = lines.Data();
    const LineFields fields(src, numberFields_, numberSums_);
    oneByteSos_ = fields.OneByteSos();
    entries_.reserve(src.PhysicalCount());
    text_.reserve(static_cast<size_t>(src.PhysicalCount()) * (CodeWidth + 5));
    const size_t perRecord = NumbersPerRecord();
    numbers_.assign(perRecord ? (static_cast<size_t>(src.PhysicalCount()) + 1) * perRecord : 0,
                    0.0);
    bool ordered = true, cancelled = false;
    // The fields are read in place.
    for (lines.GoTop(); !lines.Eof(); lines.Skip()) {
        const char* record = src.Record();
        const std::string_view itemCode = fields.Code(record);
        const double seq = fields.Seq(src, record);
        const size_t at = text_.size();
        AppendLineKey(text_, itemCode, seq);
        const std::string_view key(text_.data() + at, text_.size() - at);
        if (ordered && !entries_.empty() && key < Key(entries_.back())) ordered = false;
        entries_.push_back(
            {static_cast<uint32_t>(at), src.RecNo(), seq, static_cast<uint16_t>(itemCode.size()),
             static_cast<uint8_t>(key.size() - itemCode.size()), fields.Sos(record)});
        if (perRecord && static_cast<size_t>(src.RecNo() + 1) * perRecord <= numbers_.size())
            fields.Numbers(src, record,
                           numbers_.data() + static_cast<size_t>(src.RecNo()) * perRecord);
        if (!read()) {
            cancelled = true;
            break;
        }
    }
    lines.SetOrder(order);
    if (!ordered) SortByKey();
    return !cancelled;
}

bool StageLineKeys::Slice(TVynTable& lines, size_t slices) {
    text_.clear();
    entries_.clear();
    order_.clear();
    slices_.clear();
    xbase::Table& src = lines.Data();
    const LineFields fields(src, numberFields_, numberSums_);
    if (!src.FilterText().empty() || !fields.FromBytes()) return false;
    oneByteSos_ = fields.OneByteSos();
    src.PrepareReaders();
    const size_t count = src.PhysicalCount(), room = fields.KeyRoom();
    // Each slice writes its own part of the buffers (their pages first
    // touched by its thread); the parts are joined by EndSlices.
    entries_.resize(count);
    text_.resize(count * room);
    const size_t perRecord = NumbersPerRecord();
    numbers_.resize(perRecord ? (count + 1) * perRecord : 0);
    std::fill_n(numbers_.data(), perRecord, 0.0); // record 0
    for (size_t s = 0; s < slices; ++s) {
        const size_t first = xbase::SliceStart(count, slices, s);
        slices_.push_back({static_cast<uint32_t>(first + 1),
                           static_cast<uint32_t>(xbase::SliceStart(count, slices, s + 1) + 1),
                           first, first * room});
    }
    return true;
}

bool StageLineKeys::ReadSlice(TVynTable& lines, size_t s, const std::function<bool()>& read) {
    Part& slice = slices_[s];
    const xbase::Table& src = lines.Data();
    const LineFields fields(src, numberFields_, numberSums_);
    const size_t perRecord = NumbersPerRecord(),
                 textEnd = slice.text + SliceRecords(s) * fields.KeyRoom();
    const bool hideDeleted = xbase::EngineSettings().deleted;
    std::string copy;
    size_t at = slice.text;
    Entry* entry = entries_.data() + slice.entry;
    for (uint32_t recno = slice.first; recno < slice.end; ++recno) {
        // Read in place from the table's mapping, else copied.
        const char* record = src.MappedRecordAt(recno);
        if (!record) {
            copy.resize(src.RecordLength());
            if (!lines.Data().ReadRecordAt(recno, copy.data()))
                throw std::runtime_error("a stage line cannot be read");
            record = copy.data();
        }
        double* numbers =
            perRecord ? numbers_.data() + static_cast<size_t>(recno) * perRecord : nullptr;
        if (hideDeleted && record[0] == '*') {
            if (numbers) std::fill_n(numbers, perRecord, 0.0);
            continue;
        }
        const std::string_view itemCode = fields.Code(record);
        const double seq = fields.Seq(src, record);
        const SeqDigits digits(seq);
        const size_t length = LineKeyLength(itemCode.size(), digits);
        if (textEnd - at < length) {
            slice.overflow = true;
            return true;
        }
        PutLineKey(text_.data() + at, itemCode, digits);
        const std::string_view key(text_.data() + at, length);
        if (slice.ordered && slice.count > 0 && key < Key(entry[-1])) slice.ordered = false;
        *entry++ = {static_cast<uint32_t>(at),
                    recno,
                    seq,
                    static_cast<uint16_t>(itemCode.size()),
                    static_cast<uint8_t>(length - itemCode.size()),
                    fields.Sos(record)};
        ++slice.count;
        at += length;
        if (numbers) fields.Numbers(src, record, numbers);
        if (!read()) return false;
    }
    return true;
}

bool StageLineKeys::EndSlices(TVynTable& lines, const std::function<bool()>& read) {
    const bool overflow =
        std::any_of(slices_.begin(), slices_.end(), [](const Part& s) { return s.overflow; });
    if (overflow) return Read(lines, read);
    // The slices' entries one after the other, as one read leaves them.
    size_t count = 0;
    bool ordered = true;
    for (const Part& s : slices_) {
        if (s.count == 0) continue;
        if (count > 0 && Key(entries_[s.entry]) < Key(entries_[count - 1])) ordered = false;
        if (s.entry != count)
            std::memmove(entries_.data() + count, entries_.data() + s.entry,
                         s.count * sizeof(Entry));
        count += s.count;
        ordered = ordered && s.ordered;
    }
    entries_.resize(count);
    slices_.clear();
    if (!ordered) SortByKey();
    return true;
}

void StageLineKeys::SortByKey() {
    const auto less = [this](const Entry& a, const Entry& b) { return Key(a) < Key(b); };
    // The lines of an item mostly lie together in key order: such blocks are
    // ordered by their first keys. When every block then ends below the next
    // one's first key, that is the order (and no key is held by two blocks),
    // kept as the blocks' order (copying the entries into it would cost more
    // than the ordering: fresh memory); otherwise the lines are sorted one by
    // one, stable.
    // Each block's first eight key bytes, as a number that orders as the
    // bytes do: most blocks are told apart by it without a comparison call.
    struct Block {
        uint64_t head;
        Range range;
    };
    std::vector<Block> heads;
    const auto headOf = [this](const Entry& e) {
        const std::string_view key = Key(e);
        unsigned char bytes[8] = {};
        std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), 8));
        uint64_t head = 0;
        for (const unsigned char b : bytes)
            head = head << 8 | b;
        return head;
    };
    for (size_t k = 0; k < entries_.size(); ++k)
        if (k == 0 || Code(entries_[k]) != Code(entries_[k - 1]) ||
            less(entries_[k], entries_[k - 1]))
            heads.push_back({headOf(entries_[k]), {k, k + 1}});
        else
            heads.back().range.end = k + 1;
    std::stable_sort(heads.begin(), heads.end(), [&](const Block& a, const Block& b) {
        if (a.head != b.head) return a.head < b.head;
        return less(entries_[a.range.begin], entries_[b.range.begin]);
    });
    std::vector<Range> blocks(heads.size());
    for (size_t b = 0; b < heads.size(); ++b)
        blocks[b] = heads[b].range;
    for (size_t b = 1; b < blocks.size(); ++b)
        if (!less(entries_[blocks[b - 1].end - 1], entries_[blocks[b].begin])) {
            std::stable_sort(entries_.begin(), entries_.end(), less);
            return;
        }
    order_ = std::move(blocks);
}

const BigVector<StageLineKeys::Entry>& StageLineKeys::Entries() const {
    if (order_.empty()) return entries_;
    BigVector<Entry> ordered;
    ordered.reserve(entries_.size());
    ForEachInOrder([&ordered](const Entry& e) { ordered.push_back(e); });
    entries_.swap(ordered);
    order_.clear();
    return entries_;
}

namespace {

// The fields copied from a stage table into a work table, by field number
// (source, work); those either table lacks are left out.
using FieldPairs = std::vector<std::pair<int, int>>;
FieldPairs CopiedFields(const xbase::Table& from, const xbase::Table& to,
                        std::initializer_list<const char*> names) {
    FieldPairs pairs;
    for (const char* f : names)
        if (const int s = from.FieldIndex(f), o = to.FieldIndex(f); s >= 0 && o >= 0)
            pairs.emplace_back(s, o);
    return pairs;
}

void CopyFields(xbase::Table& to, const xbase::Table& from, const FieldPairs& pairs) {
    for (const auto& [s, o] : pairs)
        PutRptText(to, o, from.GetTrimmed(s));
}

// A one-byte field's text as GetTrimmed reads it.
std::string_view SosText(const char& sos) {
    return std::string_view(&sos, sos == ' ' || sos == '\0' ? 0 : 1);
}

// The work table `file` opened alone for its fill; its tag, when wanted, is
// built once the records are in (one pass instead of a key insert a record).
bool OpenForFill(TVynTable& t, const CompareRun& run, const char* file) {
    return OpenRptWorkTable(t, run.WorkDir, file);
}

// A slice of a stage's records is worth a thread of its own from this many on.
constexpr size_t kSliceRecords = 512;

StageItemReadHook g_itemReadHook = nullptr;

} // namespace

void SetStageItemReadHook(StageItemReadHook hook) {
    g_itemReadHook = hook;
}

StageKeyReads::StageKeyReads(const CompareRun& run, const std::vector<int>& stages,
                             std::vector<StageLineKeys>& keys,
                             const std::vector<std::vector<int>>& numberFields,
                             const std::vector<int>& numberSums, bool inOrder)
    : keys_(keys), left_(stages.size(), 1), inOrder_(inOrder), read_(stages.size(), false) {
    keys.clear();
    keys.resize(stages.size());
    for (int i : stages)
        tables_.push_back(&run.Stage(i)->Table(run.LineTableIndex));
    // Two stages may name the same project: its table is then read by one
    // thread after the other.
    bool shared = false;
    for (size_t v = 0; v < tables_.size(); ++v)
        shared =
            shared || std::find(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(v),
                                tables_[v]) != tables_.begin() + static_cast<std::ptrdiff_t>(v);
    threads_ = shared || stages.empty() ? 1 : xbase::BulkThreads();
    // The numbers are worth keeping only when read off the caller's thread:
    // read here, they cost the walk as much as they spare it.
    for (size_t v = 0; threads_ > 1 && v < numberFields.size() && v < keys.size(); ++v)
        keys[v].KeepNumbers(numberFields[v], numberSums);
    // With threads to share them, the stages' records are cut in slices,
    // some for every thread: one that comes late still finds some, and the
    // threads end together.
    const size_t perStage = threads_ > 1 ? (8 * threads_ + stages.size() - 1) / stages.size() : 1;
    for (size_t v = 0; v < stages.size(); ++v) {
        const size_t records = tables_[v]->Data().PhysicalCount();
        const size_t slices = std::min(perStage, records / kSliceRecords);
        if (slices > 1 && keys[v].Slice(*tables_[v], slices)) {
            left_[v] = slices;
            for (size_t s = 0; s < slices; ++s)
                items_.push_back({v, static_cast<int>(s), keys[v].SliceRecords(s)});
        } else {
            items_.push_back({v, -1, static_cast<long long>(records)});
        }
    }
    told_.assign(items_.size(), false);
    threads_ = std::clamp<size_t>(items_.size(), 1, threads_);
    // Each item is read by one thread only; the progress (and with it the
    // user's cancel) stays on the caller's.
    for (size_t t = 1; t < threads_; ++t)
        pool_.emplace_back([this] {
            for (size_t k; !cancelled_ && (k = next_++) < items_.size();)
                Read(k, [this] { return !cancelled_.load(); });
        });
}

StageKeyReads::~StageKeyReads() {
    Stop();
}

void StageKeyReads::Read(size_t k, const std::function<bool()>& read) {
    const Item& item = items_[k];
    const size_t v = item.stage;
    StageLineKeys& keys = keys_[v];
    // A failure (out of memory) stops the others and is raised by Finish.
    const auto failed = [this] {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!failed_) failed_ = std::current_exception();
    };
    bool ok = false;
    try {
        ok = item.slice < 0 ? keys.Read(*tables_[v], read)
                            : keys.ReadSlice(*tables_[v], static_cast<size_t>(item.slice), read);
    } catch (...) {
        failed();
    }
    bool last = false, whole = false; // the stage's last item; its keys whole
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!ok) cancelled_ = true;
        last = --left_[v] == 0;
        whole = last && !cancelled_;
    }
    if (g_itemReadHook) g_itemReadHook(last);
    // Only the thread that read the stage's last item settles the stage: a
    // thread done with an earlier slice may come here after it.
    if (last) {
        // The last slice of a stage read joins them.
        if (whole) try {
                if (item.slice >= 0) whole = keys.EndSlices(*tables_[v], read);
                if (whole && inOrder_) keys.Entries();
            } catch (...) {
                failed();
                whole = false;
            }
        const std::lock_guard<std::mutex> hold(lock_);
        read_[v] = whole;
        if (!whole) cancelled_ = true;
    }
    done_.notify_all();
}

bool StageKeyReads::ReadHere(PercentSteps& progress, bool all) {
    const auto readHere = [&](size_t k) {
        told_[k] = true;
        Read(k, [&progress] { return progress.Read(); });
        return !cancelled_;
    };
    const size_t helpers = threads_ - 1;
    bool ok = true;
    for (bool first = true;
         ok && !cancelled_ &&
         (first || all || items_.size() - std::min(next_.load(), items_.size()) > helpers);
         first = false) {
        const size_t k = next_++;
        if (k >= items_.size()) break;
        ok = readHere(k);
    }
    return ok && !cancelled_;
}

bool StageKeyReads::TellOthers(PercentSteps& progress) {
    for (size_t k = 0; k < items_.size(); ++k)
        if (!told_[k] && !progress.Read(items_[k].records)) {
            Stop();
            return false;
        }
    std::fill(told_.begin(), told_.end(), true);
    return true;
}

bool StageKeyReads::Wait(size_t v) {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return read_[v] || cancelled_; });
    return read_[v];
}

void StageKeyReads::Stop() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        cancelled_ = true;
    }
    done_.notify_all();
    for (std::thread& t : pool_)
        if (t.joinable()) t.join();
}

bool StageKeyReads::Finish(PercentSteps* progress) {
    for (std::thread& t : pool_)
        if (t.joinable()) t.join();
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
    bool ok = !cancelled_;
    for (size_t k = 0; ok && progress && k < items_.size(); ++k)
        if (!told_[k])
            ok = progress->Read(items_[k].slice < 0
                                    ? static_cast<long long>(keys_[items_[k].stage].Count())
                                    : items_[k].records);
    return ok;
}

bool ReadStageLineKeys(const CompareRun& run, const std::vector<int>& stages,
                       std::vector<StageLineKeys>& keys, PercentSteps& progress,
                       const std::vector<std::vector<int>>& numberFields,
                       const std::vector<int>& numberSums) {
    StageKeyReads reads(run, stages, keys, numberFields, numberSums);
    const bool ok = reads.ReadHere(progress, true);
    return reads.Finish(ok ? &progress : nullptr) && ok;
}

bool FillRptTempTables(const CompareRun& run, StageRecords* records) {
    const std::vector<int> order = VisitOrder(run);
    const bool wide = UsesWideWorkTables(run.ReportCode);
    const bool dropF = DropsCalculationItems(run.ReportCode);
    // A walk that is given the records takes the order from them.
    const bool indexed = !records;
    StageRecords own;
    if (!records) records = &own;
    // Lines: every line of every visited stage. A key is written once: from
    // the first visited stage holding it whose record is not left out.
    TVynTable f1;
    std::vector<StageLineKeys> stageKeys;
    std::optional<StageKeyReads> reads;
    std::optional<xbase::SideJob> linesJob; // waited for before the above go
    {
        if (!OpenForFill(f1, run, kF1)) return false;
        long long total = 0;
        for (int i : order)
            total += run.Stage(i)->Table(run.LineTableIndex).Data().PhysicalCount();
        PercentSteps progress(total, "임시화일1을 작성중입니다.");
        for (int i : order) {
            run.Stage(i)->Table(run.HeadTableIndex).SetOrder(1);
            run.Stage(i)->Table(run.LineTableIndex).SetOrder(1);
        }
        // The walk's sums take the lines' numbers from the keys' pass.
        const bool keepNumbers = records->KeepsLineNumbers();
        std::vector<std::vector<int>> numbers;
        for (int i : order)
            if (keepNumbers) {
                const xbase::Table& t = run.Stage(i)->Table(run.LineTableIndex).Data();
                std::vector<int> fields;
                for (const char* f : kKeptLineNumbers)
                    fields.push_back(t.FieldIndex(f));
                numbers.push_back(std::move(fields));
            }
        const std::vector<int> sums(kKeptLineSums.begin(), kKeptLineSums.end());
        // Writing nothing and reading no stage table, the records' lines go
        // in beside the heads' fill below (they touch only the records'
        // lines; the progress stays on this thread), each stage's as soon as
        // its keys are read: this thread leaves the last stages to the
        // readers' threads and fills the heads meanwhile.
        const bool beside = !indexed && !wide && records->LinesOut() && !dropF;
        reads.emplace(run, order, stageKeys, numbers, sums);
        bool ok = reads->ReadHere(progress, !beside);
        if (ok) ok = beside ? reads->TellOthers(progress) : reads->Finish(&progress);
        if (!ok) {
            reads->Finish(nullptr); // raises a failure of the threads
            EndRptProgress();
            return false;
        }
        EndRptProgress();
        // The keys into the records, and the lines first met into the work
        // table unless the walk reads them from the stages.
        const auto adoptLines = [&run, &order, &stageKeys, &f1, &reads, records, wide, dropF,
                                 keepNumbers, total] {
            xbase::Table& out = f1.Data();
            const int outCode = out.FieldIndex("F_CODE"), outSeq = out.FieldIndex("F_SEQ");
            std::vector<int> earlier;
            std::string_view lastKey;
            uint32_t workLines = 0; // the lines a walk meets when none are written
            // Without items left out, a stage holding a line another wrote is
            // told so: the walk goes to its record without a lookup.
            if (!dropF) records->KnowLineHolders(order, static_cast<size_t>(total));
            for (size_t v = 0; v < order.size(); ++v) {
                if (!reads->Wait(v)) return; // stopped: the caller learns it from Finish
                const int i = order[v];
                earlier.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(v));
                TProjInfo& p = *run.Stage(i);
                TVynTable& lines = p.Table(run.LineTableIndex);
                TVynTable& heads = p.Table(run.HeadTableIndex);
                xbase::Table& src = lines.Data();
                FieldPairs copied = CopiedFields(src, out, {"F_SOS"});
                if (wide) {
                    const FieldPairs texts =
                        CopiedFields(src, out, {"F_CODE1", "F_DES", "F_SIZE", "F_QUNIT"});
                    copied.insert(copied.end(), texts.begin(), texts.end());
                }
                StageLineKeys& keys = stageKeys[v];
                // Narrow tables copy F_SOS only: taken from the keys' pass, the
                // line is not read again.
                const bool sosOnly = !wide && copied.size() == 1 && keys.OneByteSos();
                // Nothing written at all when the walk reads F_SOS from the stages.
                const bool linesOut = !wide && records->LinesOut();
                const uint32_t base = records->Adopt(i, false, keys.TakeText(), keys.Count());
                const std::string_view text = records->Text(i, false);
                std::string_view lastCode;
                bool lastIsF = false;
                lastKey = {};
                keys.ForEachInOrder([&](const StageLineKeys::Entry& e) {
                    const std::string_view itemCode = text.substr(base + e.at, e.codeLength),
                                           key = text.substr(base + e.at, e.length());
                    bool skip = false;
                    if (dropF) {
                        if (lastCode.data() == nullptr || itemCode != lastCode) {
                            lastCode = itemCode;
                            lastIsF = heads.Engine().SeekExact(PadCode(Trim(itemCode))) &&
                                      Trim(heads.Data().GetString("F_TF")) == "F";
                        }
                        skip = lastIsF;
                    }
                    // A key met again in the stage, else the work record an
                    // earlier stage wrote it to (0: none did).
                    const bool again = !skip && records->MetBefore(i, false, key, lastKey);
                    const uint32_t held =
                        skip || again ? 0 : records->WrittenBy(earlier, false, key);
                    const bool write = !skip && !again && held == 0;
                    if (held) records->HoldsLine(i, held, e.recno);
                    if (write && !linesOut) {
                        if (!sosOnly) lines.Go(e.recno);
                        RequireRptWrite(out, out.Append());
                        PutRptText(out, outCode, itemCode);
                        PutRptNumber(out, outSeq, e.seq, itemCode);
                        if (sosOnly)
                            PutRptText(out, copied.front().second, SosText(e.sos));
                        else
                            CopyFields(out, src, copied);
                        RequireRptWrite(out, out.Commit());
                    }
                    const uint32_t work = !write ? 0 : linesOut ? ++workLines : out.RecNo();
                    if (work) records->HoldsLine(i, work, e.recno);
                    records->AddAt(i, false, base + e.at, e.length(), e.recno, work,
                                   keys.OneByteSos() ? &e.sos : nullptr);
                    lastKey = key;
                });
                if (keepNumbers)
                    records->AdoptLineNumbers(i, keys.TakeNumbers(), kKeptLineSums.size());
                keys = {}; // its entries are done with
            }
        };
        if (beside)
            linesJob.emplace(adoptLines);
        else
            adoptLines();
        // The lines reach the file here, before the walk reads them back: a
        // refused write stops the build (told with the file and the reason).
        if (!beside) RequireRptWrite(f1.Data(), f1.Engine().Flush());
        if (indexed) IndexRptWorkTable(f1, "F_CODE+str(F_SEQ,5)");
    }

    // Heads: within the print scope.
    TVynTable f2;
    if (!OpenForFill(f2, run, kF2)) return false;
    xbase::Table& out = f2.Data();
    const int outCode = out.FieldIndex("F_CODE");
    const std::string scope = GetRptInfoValue(run.LayoutMemo, kPrintScope);
    const std::string first = Trim(GetRptField(2, scope, ""));
    std::string last = Trim(GetRptField(3, scope, ""));
    // An open end stops after the letters: "_" codes sort beyond it.
    if (last.empty()) last = kOpenScopeEnd;
    long long total = 0;
    for (int i : order)
        total += run.Stage(i)->Table(run.HeadTableIndex).Data().PhysicalCount();
    PercentSteps progress(total, "임시화일2를 작성중입니다.");
    std::string lastKey;
    std::vector<int> earlier;
    for (size_t v = 0; v < order.size(); ++v) {
        const int i = order[v];
        earlier.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(v));
        TVynTable& heads = run.Stage(i)->Table(run.HeadTableIndex);
        heads.SetOrder(1);
        xbase::Table& src = heads.Data();
        const int codeField = src.FieldIndex("F_CODE"), tf = src.FieldIndex("F_TF");
        const FieldPairs copied =
            wide ? CopiedFields(src, out,
                                {"F_DES", "F_SIZE", "F_QUNIT", "F_TF", "F_TFNO", "F_TFNOS"})
                 : FieldPairs{};
        if (first.empty())
            heads.GoTop();
        else
            heads.Engine().SeekSoft(first);
        lastKey.clear();
        for (; !heads.Eof(); heads.Skip()) {
            const std::string stored = src.GetTrimmed(codeField);
            const std::string code = Trim(stored);
            if (code > last) break;
            const std::string key = PadCode(stored);
            const bool skip = dropF && tf >= 0 && Trim(src.GetString(tf)) == "F";
            const bool write = !skip && records->IsNew(i, true, key, lastKey, earlier);
            if (write) {
                RequireRptWrite(out, out.Append());
                PutRptText(out, outCode, code);
                CopyFields(out, src, copied);
                RequireRptWrite(out, out.Commit());
            }
            records->Add(i, true, key, src.RecNo(), write ? out.RecNo() : 0);
            lastKey = key;
            if (!progress.Read()) {
                EndRptProgress();
                return false;
            }
        }
    }
    EndRptProgress();
    if (linesJob) linesJob->Wait();
    if (!reads->Finish(nullptr)) return false;
    RequireRptWrite(out, f2.Engine().Flush()); // the heads, as the lines above
    if (indexed) IndexRptWorkTable(f2, "F_CODE");
    return true;
}

bool PrepareRptTempTables(const CompareRun& run, StageRecords* records) {
    if (const std::string fault = CreateRptTempTables(run); !fault.empty()) {
        ShowWorkTableFault(run.WorkDir, fault);
        return false;
    }
    return FillRptTempTables(run, records);
}

int GetWorkUnitSortMode(const CompareRun& run) {
    const std::string sort = GetRptInfoValue(run.LayoutMemo, kSort);
    const int k = GetRptFieldInt(2, sort, 1);
    const std::string letter = Trim(GetRptField(k + 2, sort, ""));
    return run.Opt1 == "IP" && letter == "N" ? 2 : 1;
}

void IndexRptF2ByWorkUnit(const CompareRun& run, int mode, int kind, TVynTable& table) {
    if (mode != 2) return;
    // The tag goes into the table's own index (rptf2.CDX on a case-blind
    // file system): the table is made anew for every build.
    (void)run;
    SetWorkUnitOrder(table, kind == 1 ? "F" : "T", "");
}

void SetWorkUnitOrder(TVynTable& table, std::string_view letter, const std::string& indexFile) {
    const std::string field = letter == "F" ? "F_TFNOS" : "F_TFNO";
    table.SetOrder(0);
    ZeroPadField(table, field, 4);
    RequireRptIndex(table, table.CreateIndex(indexFile, field.substr(2), field + "+F_CODE", 0,
                                             false, "", "CDX"));
}

bool IsItemOfKind(int kind, TVynTable& table) {
    const xbase::Table& t = table.Data();
    const std::string letter =
        CodeKindLetter(Trim(t.GetString("F_CODE")), Trim(t.GetString("F_TF")));
    if (kind == 1) return letter == "T";
    if (kind == 2) return letter == "F";
    return false;
}

std::string FormatItemNo(std::string_view kindLetter, std::string_view tfno,
                         std::string_view tfnos) {
    if (kindLetter == "T" || kindLetter == "A") return "No." + std::string(tfno);
    return "#." + std::string(tfnos);
}

std::string StageItemRef(std::string_view code, TProjInfo& project) {
    const std::string c = Trim(code);
    if (c.empty() || !ValidateCodePrefix(c, "H", false)) return {};
    TVynTable& list = project.Table(3); // HCODE2
    if (!list.Active()) return {};
    const int order = list.IndexOrd();
    const uint32_t record = list.RecNo();
    list.SetOrder(1);
    std::string text;
    if (list.Engine().SeekExact(PadCode(c))) {
        const xbase::Table& t = list.Data();
        text = FormatItemNo(CodeKindLetter(Trim(t.GetString("F_CODE")), Trim(t.GetString("F_TF"))),
                            Trim(t.GetString("F_TFNO")), Trim(t.GetString("F_TFNOS")));
    }
    list.SetOrder(order);
    if (record > 0) list.Go(record);
    return text;
}

void FormatStageItemRef(std::string_view code, TProjInfo& project, TVynTable& table,
                        std::string_view field) {
    const std::string text = StageItemRef(code, project);
    if (!text.empty() && table.Data().FieldIndex(field) >= 0) PutRptText(table.Data(), field, text);
}

// ---- the report row ----

CompareRow::CompareRow(CompareRun& run, xbase::Table& table) : run_(run), t_(table) {
    for (int f = 0; f < t_.FieldCount(); ++f)
        fields_.emplace(UpperAscii(t_.Field(f).name), f);
}

int CompareRow::Field(std::string_view name) const {
    FieldHint& hint = hints_[(reinterpret_cast<uintptr_t>(name.data()) >> 3) % hints_.size()];
    if (hint.at == name.data() && hint.name == name) return hint.field;
    const int f = FieldByName(name);
    hint.at = name.data();
    hint.name = name;
    hint.field = f;
    return f;
}

int CompareRow::FieldByName(std::string_view name) const {
    std::string key(name);
    if (const auto it = fields_.find(key); it != fields_.end()) return it->second;
    // Another letter case, blanks, or a field the table lacks: asked once.
    const int f = t_.FieldIndex(name);
    fields_.emplace(std::move(key), f);
    return f;
}

int CompareRow::SpecCount() const {
    return static_cast<int>(run_.FillFlags.size());
}

void CompareRow::KnowSpecs() const {
    const std::vector<RptPageColumn>& columns = run_.Layout.columns;
    if (specColumns_ == columns.data() && specColumnCount_ == columns.size()) return;
    specFields_.clear();
    specNumbers_.clear();
    for (const RptPageColumn& c : columns) {
        if (c.specIndex < 1) continue;
        const auto at = static_cast<size_t>(c.specIndex - 1);
        if (specFields_.size() <= at) {
            specFields_.resize(at + 1, nullptr);
            specNumbers_.resize(at + 1, -1);
        }
        if (!specFields_[at]) {
            specFields_[at] = &c.field;
            specNumbers_[at] = c.field.empty() ? -1 : FieldByName(c.field);
        }
    }
    specColumns_ = columns.data();
    specColumnCount_ = columns.size();
}

const std::string& CompareRow::SpecField(int n) const {
    static const std::string none;
    KnowSpecs();
    if (n < 1 || static_cast<size_t>(n) > specFields_.size()) return none;
    const std::string* field = specFields_[static_cast<size_t>(n - 1)];
    return field ? *field : none;
}

int CompareRow::SpecFieldNumber(int n) const {
    KnowSpecs();
    if (n < 1 || static_cast<size_t>(n) > specNumbers_.size()) return -1;
    return specNumbers_[static_cast<size_t>(n - 1)];
}

bool CompareRow::Allowed(int n, bool itemRow) const {
    const int flag = run_.Flag(n);
    return flag != 0 && (itemRow || flag != 9) && SpecFieldNumber(n) >= 0;
}

void CompareRow::Begin(int page, int pageField) {
    if (RowWriter* w = run_.Writer) {
        w->BeginRow(page, pageField);
        pending_.clear();
        pendingText_.clear();
        indexed_ = 0;
        if (++rows_ == 0) { // wrapped: no entry may look current
            std::fill(lastPut_.begin(), lastPut_.end(), LastPut{});
            rows_ = 1;
        }
        return;
    }
    RequireRptWrite(t_, t_.Append());
    run_.PageStarts.Note(page, t_.RecNo());
    if (pageField >= 0 && page > 0) stamp_.Put(t_, pageField, page);
}

void CompareRow::End() {
    if (RowWriter* w = run_.Writer)
        w->EndRow();
    else
        RequireRptWrite(t_, t_.Commit());
}

void CompareRow::PutKept(int field, RowValue kind, std::string_view text, double number) {
    if (field < 0) return;
    RowWriter* w = run_.Writer;
    if (!w) {
        PutRowValue(t_, field, kind, text, number);
        return;
    }
    w->Value(field, kind, text, number);
    if (!keepValues_) return;
    pending_.push_back({field, kind, number, static_cast<uint32_t>(pendingText_.size()),
                        static_cast<uint32_t>(text.size()), false, 0});
    pendingText_.append(text);
}

double CompareRow::Stored(int field) const {
    if (field < 0) return 0;
    if (!run_.Writer) return t_.GetDouble(field);
    // The row is the writer's: its field's bytes made as the table makes
    // them from the last value put (blank when none) and read back. Only
    // the types of a report table's values (N, F, C) are made; others read 0.
    for (; indexed_ < pending_.size(); ++indexed_) {
        const auto at = static_cast<size_t>(pending_[indexed_].field);
        if (lastPut_.size() <= at) lastPut_.resize(at + 1);
        lastPut_[at] = {rows_, static_cast<uint32_t>(indexed_)};
    }
    if (static_cast<size_t>(field) >= lastPut_.size() || lastPut_[size_t(field)].row != rows_)
        return 0; // blank
    const Pending* last = &pending_[lastPut_[size_t(field)].at];
    if (last->known) return last->stored;
    const xbase::FieldInfo& f = t_.Field(field);
    last->known = true;
    // A number that rounds to a whole count of the last place the field
    // holds in full reads back as that count.
    if (double stored; last->kind == RowValue::Number && (f.type == 'N' || f.type == 'F') &&
                       xbase::dbf::ScaledReadBack(last->number, int(f.width), f.decimals, stored))
        return last->stored = stored;
    std::array<char, 256> bytes;
    const size_t width = std::min<size_t>(f.width, bytes.size());
    std::fill_n(bytes.begin(), width, ' ');
    const std::string_view given(pendingText_.data() + last->at, last->length);
    std::string made;
    if (last->kind == RowValue::AmountText) made = GeneralNumberText(last->number);
    if (last->kind == RowValue::NumberText) made = FormatNumMaxDecimals(last->number, 0, 2);
    const std::string_view text = last->kind == RowValue::Text ? given : made;
    if ((f.type == 'N' || f.type == 'F') && width == f.width) {
        const double value =
            last->kind == RowValue::Number ? last->number : xbase::dbf::ParseNumber(text);
        xbase::dbf::FormatNumber(value, f.width, f.decimals, bytes.data()); // stars too
    } else if (f.type == 'C') {
        const size_t keep = CharBoundary(text, width);
        std::copy_n(text.begin(), keep, bytes.begin());
    } else {
        return last->stored = 0;
    }
    last->stored = xbase::dbf::ParseNumber(std::string_view(bytes.data(), width));
    return last->stored;
}

void CompareRow::Text(std::string_view field, std::string_view text) {
    Put(Field(field), RowValue::Text, text);
}

void CompareRow::Number(std::string_view field, double value) {
    Number(Field(field), value);
}

void CompareRow::Number(int f, double value) {
    if (f < 0) return;
    const char type = t_.Field(f).type;
    Put(f, type == 'N' || type == 'F' ? RowValue::Number : RowValue::NumberText, {}, value);
}

// ---- the walk ----

namespace {

class Walk {
public:
    Walk(CompareRun& run, const CompareWalkHooks& hooks, const StageRecords& records, TVynTable& f1,
         TVynTable& f2)
        : run_(run), hooks_(hooks), records_(records), lines_(records, false), f1_(f1), f2_(f2),
          out_(run.ReportTable->Data()), row_(run, run.ReportTable->Data()) {
        pageField_ = out_.FieldIndex("F_PAGE");
        sosField_ = f1_.Data().FieldIndex("F_SOS");
        perPage_ = std::max(run.RowsPerPage - 1, 1);
        for (int i = 1; i <= kMaxStages; ++i)
            projects_[static_cast<size_t>(i)] = run.Stage(i);
        row_.KeepValues(hooks_.readsBack);
        if (!hooks_.stageOrder.empty())
            stages_ = hooks_.stageOrder;
        else
            for (int i = 1; i <= std::min(run_.StageCount, run_.PrintedStages); ++i)
                stages_.push_back(i);
    }

    // False after a cancel.
    bool Item() {
        const std::string code = f2_.Data().GetString("F_CODE");
        const std::string key = PadCode(Trim(code));
        Begin();
        bool first = true;
        for (int i : Stages()) {
            TProjInfo* p = Stage(i);
            if (!p) continue;
            TVynTable& heads = p->Table(run_.HeadTableIndex);
            if (!records_.Go(i, true, key, heads)) continue;
            if (hooks_.itemRow) hooks_.itemRow(row_, i, heads, first);
            first = false;
        }
        if (hooks_.rowDone) hooks_.rowDone(row_, true);
        End();
        Count();
        if (hooks_.withLines && !Lines(code)) return false;
        if (hooks_.emptyRowAfterItem && run_.RowInPage != 0) {
            Begin();
            End();
            Count();
        }
        return StepRptProgress(1, page_, hooks_.stepCaption);
    }

    int Page() const { return page_; }

private:
    // The stage's project, looked up once for the walk.
    TProjInfo* Stage(int i) const {
        return i >= 1 && i <= kMaxStages ? projects_[static_cast<size_t>(i)] : nullptr;
    }

    // The stages a row reads, in their order.
    const std::vector<int>& Stages() const { return stages_; }

    void Begin() {
        row_.Begin(page_, pageField_);
        ++run_.RowsWritten;
    }
    void End() { row_.End(); }

    // One row counted on the page, the page changed when full.
    void Count() {
        ++run_.RowInPage;
        if (run_.RowInPage % perPage_ == 0) {
            run_.RowInPage = 0;
            ++page_;
        }
    }

    // The stages holding the line `key`, in stage order.
    int FirstHolding(const std::string& key) {
        for (int i : Stages())
            if (TProjInfo* p = Stage(i);
                p && records_.Go(i, false, key, p->Table(run_.LineTableIndex)))
                return i;
        return 0;
    }

    // An "S" line at a page top that is blank in the stage the test reads.
    bool BlankAtTop(const std::string& key) {
        if (hooks_.blankTestOnWorkLine) {
            const xbase::Table& w = f1_.Data();
            return Trim(w.GetString("F_CODE1") + w.GetString("F_DES")).empty();
        }
        const int stage =
            hooks_.blankTestStage ? hooks_.blankTestStage(run_, key) : FirstHolding(key);
        TProjInfo* p = Stage(stage);
        if (!p) return false; // nothing to read: not blank
        TVynTable& lines = p->Table(run_.LineTableIndex);
        if (!records_.Go(stage, false, key, lines)) return true;
        const xbase::Table& t = lines.Data();
        return Trim(t.GetString("F_CODE1") + t.GetString("F_DES")).empty();
    }

    // The work line's F_SOS: from the work table, or as its one-byte field
    // would hold the stage line's when the lines were not written.
    std::string Sos(const StageRecords::WorkRecord& line) {
        if (!records_.LinesOut()) {
            f1_.Go(line.record);
            return sosField_ >= 0 ? f1_.Data().GetString(sosField_) : std::string();
        }
        TProjInfo* p = Stage(line.stage);
        if (!p) return {};
        if (line.sosKnown) return std::string(SosText(line.sos)); // kept by the keys' pass
        TVynTable& lines = p->Table(run_.LineTableIndex);
        const int field = SourceField(lines.Data(), "F_SOS");
        if (field < 0 || !lines.Go(line.recno)) return {};
        std::string text = lines.Data().GetTrimmed(field);
        text.resize(CharBoundary(text, 1));
        return text;
    }

    // Whether the work line is an "S" line (by its F_SOS).
    bool PageBreak(const StageRecords::WorkRecord& line) {
        if (records_.LinesOut() && line.sosKnown) return line.sos == 'S'; // kept by the keys' pass
        return Trim(Sos(line)) == "S";
    }

    bool Lines(const std::string& code) {
        for (lines_.Seek(code); !lines_.Done(); lines_.Next()) {
            const StageRecords::WorkRecord line = lines_.Current();
            if (line.key.substr(0, code.size()) != code) break;
            const std::string_view key = line.key; // in the records, as long as they live
            const bool pageBreak = PageBreak(line);
            if (pageBreak && run_.RowInPage == hooks_.blankTestAtRow &&
                BlankAtTop(std::string(key)))
                continue;
            Begin();
            bool first = true;
            for (int i : Stages()) {
                TProjInfo* p = Stage(i);
                if (!p) continue;
                TVynTable& lines = p->Table(run_.LineTableIndex);
                if (!records_.GoLine(i, line, lines)) continue;
                if (hooks_.lineRow) hooks_.lineRow(row_, i, lines, first);
                first = false;
            }
            if (hooks_.rowDone) hooks_.rowDone(row_, false);
            End();
            if (pageBreak) {
                // The line's own row counts; the rest of the page is left empty.
                const bool top = run_.RowInPage == 0;
                Count();
                if (!top)
                    while (run_.RowInPage != 0) {
                        Begin();
                        End();
                        Count();
                    }
                continue;
            }
            Count();
            if (!StepRptProgress(1, page_, hooks_.stepCaption)) return false;
        }
        return true;
    }

    CompareRun& run_;
    const CompareWalkHooks& hooks_;
    const StageRecords& records_;
    StageRecords::WorkCursor lines_; // the work lines in key order
    TVynTable &f1_, &f2_;
    xbase::Table& out_;
    CompareRow row_;
    std::vector<int> stages_;
    std::array<TProjInfo*, kMaxStages + 1> projects_{};
    int pageField_ = -1, sosField_ = -1;
    int perPage_ = 35;
    int page_ = 1;
};

} // namespace

bool RunCompareWalk(CompareRun& run, const CompareWalkHooks& hooks) {
    run.HeadTableIndex = run.Opt1 == "NP" ? 1 : 3;
    run.LineTableIndex = run.Opt1 == "NP" ? 0 : 2;
    SaveStagePositions(run, run.StageCount);
    // The stage tables are only read: held for the build, they are read from
    // their mapping.
    StageHold held(run);
    StageRecords records;
    records.KeepLineNumbers(hooks.withLines);
    // A narrow walk reads only F_SOS of the work lines: from the stage lines.
    records.KeepLinesOut(!UsesWideWorkTables(run.ReportCode) && !hooks.blankTestOnWorkLine);
    if (!PrepareRptTempTables(run, &records)) {
        RestoreStagePositions(run, run.StageCount);
        return false;
    }
    TVynTable f1, f2;
    bool written = false;
    if (OpenRptWorkTable(f1, run.WorkDir, kF1) && OpenRptWorkTable(f2, run.WorkDir, kF2)) {
        long long steps = f2.Data().PhysicalCount();
        if (hooks.withLines) steps += static_cast<long long>(records.WorkCount(false));
        StartRptProgress(static_cast<int>(steps), hooks.caption);
        for (int i = 1; i <= run.StageCount; ++i)
            if (TProjInfo* p = run.Stage(i)) {
                p->Table(run.HeadTableIndex).SetOrder(1);
                p->Table(run.LineTableIndex).SetOrder(1);
            }
        run.RowInPage = 0;
        run.RowsWritten = 0;
        run.Records = &records;
        // The rows are written by a thread of their own while the machine
        // has an idle core.
        std::optional<RowWriter> writer;
        if (xbase::BulkThreads() > 1) writer.emplace(run);
        Walk walk(run, hooks, records, f1, f2);
        for (const StageRecords::WorkRecord& head : records.WorkOrder(true))
            if (!f2.Go(head.record) || !walk.Item()) break; // cancelled: the rows so far stay
        if (writer) writer->Finish();
        run.Records = nullptr;
        written = run.RowsWritten > 0;
    }
    RestoreStagePositions(run, run.StageCount);
    f1.Close();
    f2.Close();
    if (!held.Release()) {
        EndRptProgress();
        return false;
    }
    if (!written) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText, "경고");
        return false;
    }
    EndRptProgress();
    return true;
}

} // namespace vyn::rpt
