#include "calc/wholecalc.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "calc/blankview.h"
#include "calc/calcerror.h"
#include "calc/calcitem.h"
#include "calc/calcorder.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "calc/childclasses.h"
#include "calc/costmemo.h"
#include "calc/fieldnumbers.h"
#include "calc/qtycalc.h"
#include "calc/tablecounts.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/codeset.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/openproject.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/parallel.h"

namespace vyn {

int NumberingMode = 0;

namespace {

namespace fs = std::filesystem;

constexpr const char* kBillLetters = "ABCD0123456789";
// First letters of codes that are never numbered.
constexpr const char* kNotNumbered = " 0123456789ABCDFGLM";
constexpr const char* kPackWarning = " Pack/Reindex작업을 수행하뒤 작업하십시오.";

// The classes whose amounts this run computed (their F_CALC stays).
bool AmountsRan = false;
// The last code numbered, for the stop record.
std::string LastNumbered;
int LastNumberedClass = -1;

std::string TodayYmd() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &tm);
    return text;
}

// The code trimmed, as the code field holds it.
std::string Pad(std::string_view code) {
    std::string padded = Trim(code);
    padded.resize(CodeWidth, ' ');
    return padded;
}

// A number right-aligned in four (its first four digits when longer).
std::string Num4(int n) {
    const std::string digits = std::to_string(n);
    if (digits.size() >= 4) return digits.substr(0, 4);
    return std::string(4 - digits.size(), ' ') + digits;
}

bool In(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// In() for a set asked about once per line, by table.
class Letters {
public:
    constexpr explicit Letters(const char* set) {
        for (; *set; ++set)
            in_[static_cast<unsigned char>(*set)] = true;
    }
    bool Has(char c) const { return in_[static_cast<unsigned char>(c)]; }

private:
    bool in_[256] = {};
};
constexpr Letters kBillLetterSet{kBillLetters};
// Children whose lines keep their analysis letter and number.
constexpr Letters kNoLineReset{" LEMFG"};
// Children of lines that take no number.
constexpr Letters kLineNotNumbered{" ABCD0123456789LMGF"};
// Children a bill's numbering neither pairs nor reads the memo of (but in a
// memo kind), and those it never pairs.
constexpr Letters kResources{" LMG"}, kNeverPaired{" LMFG"};

char FirstChar(std::string_view s) {
    if (s.empty()) return ' ';
    const char c = s[0];
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    if (static_cast<unsigned char>(c) < 0x80) return c;
    return char(MacroUpper(std::string(s.substr(0, 1)))[0]);
}

// FirstChar of the field's text trimmed (a blank text reads as ' ').
char FirstNonBlank(std::string_view field) {
    size_t lead = 0;
    while (lead < field.size() && static_cast<unsigned char>(field[lead]) <= ' ')
        ++lead;
    return FirstChar(field.substr(lead));
}

bool Blank(const std::string& s) {
    return Trim(s).empty();
}

// The numbering's fields of a list row, by kept number.
namespace nf {
enum F { CODE, TF, TFNO, TFNOS, CALC, PROJ, INT1 };
}
const int* ListFields(const xbase::Table& list) {
    thread_local FieldNumbers numbers{"F_CODE", "F_TF",   "F_TFNO", "F_TFNOS",
                                      "F_CALC", "F_PROJ", "F_INT1"};
    return numbers.In(list);
}

std::string KindOf(xbase::Table& list) {
    const int* at = ListFields(list);
    return CodeKindLetter(list.Raw(at[nf::CODE]), Trim(list.Raw(at[nf::TF])));
}

// The stop question between rows; true when the user stops (the stop record
// names the last row numbered).
bool StopRequested() {
    if (!CancelRequested) return false;
    PumpEvents();
    if (Ask(MsgKind::Question, " 프로젝트 계산을 중지할까요?", MsgButtons::YesNo) ==
        MsgButton::Yes) {
        AddStopRecord(LastNumbered, LastNumberedClass);
        return true;
    }
    ReshowCalcProgress();
    CancelRequested = false;
    return false;
}

bool ClassComputed(int cls) {
    if (!AmountsRan) return false;
    return cls == ClassN ? CalcBill : cls == ClassH ? CalcUnitPrice : CalcEquipment;
}

// The list row of a code, found through its class.
struct Found {
    int cls = -1;
    TVynTable* list = nullptr;
    TVynTable* detail = nullptr;
};
Found FindCode(TProjInfo& project, const std::string& code, ChildClasses* classes = nullptr) {
    Found f;
    // The class found leaves its list table on the code's row (the exact
    // seek of the trimmed code padded to the code width, or a known row).
    f.cls = classes ? classes->Stand(Trim(code)) : ClassOfCode(project, Trim(code));
    if (f.cls < 0) return f;
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(f.cls, detailIndex, listIndex);
    f.list = &project.Table(listIndex);
    f.detail = &project.Table(detailIndex);
    return f;
}

bool PackWarning() {
    Ask(MsgKind::Warning, kPackWarning, MsgButtons::Ok, MsgButton::None, "경고");
    return false;
}

// The reset of a line's analysis letter and number (F_TUNIT, F_FORM) when
// its child is a code the numbering may give a number to.
bool NeedsLineReset(std::string_view child) {
    return !kNoLineReset.Has(FirstChar(child));
}

// A line whose child is blank or a code never numbered takes no number.
bool TakesNoNumber(std::string_view child) {
    return kLineNotNumbered.Has(FirstNonBlank(child));
}

// The numbering's progress steps, handed to the window a batch at a time (a
// step per row would update it and pump events for every row); a batch stays
// under one per cent of the steps, the gauge's own grain.
class NumberSteps {
public:
    NumberSteps() : batch_(std::max(1, CalcProgress().numberTotal / 256)) {}
    ~NumberSteps() { Show(); }
    NumberSteps(const NumberSteps&) = delete;
    NumberSteps& operator=(const NumberSteps&) = delete;
    void Step(size_t n = 1) {
        pending_ += n;
        if (pending_ >= batch_) Show();
    }
    void Show() {
        if (pending_ == 0) return;
        // A single step marks the numbering's phase; batches of one are
        // single steps.
        StepCalcProgress(-1, 1);
        --pending_;
        if (batch_ == 1)
            for (; pending_ > 0; --pending_)
                StepCalcProgress(-1, 1);
        else if (pending_ > 0)
            StepCalcProgress(-1, int(pending_));
        pending_ = 0;
    }

private:
    size_t batch_;
    size_t pending_ = 0;
};

// The code and child fields of a line table (its lines are read in place).
struct LineCodes {
    int code, child, unit, form;
    explicit LineCodes(const xbase::Table& d) {
        thread_local FieldNumbers numbers{"F_CODE", "F_CODE1", "F_TUNIT", "F_FORM"};
        const int* at = numbers.In(d);
        code = at[0], child = at[1], unit = at[2], form = at[3];
    }
};
void ResetLineUnit(xbase::Table& d, const LineCodes& f) {
    // A refused put answers at the Commit.
    xbase::Ignore(d.PutString(f.unit, " "));
    xbase::Ignore(d.PutString(f.form, "      "));
}

// A walk over detail lines (or list rows) in the table's order: over the
// records the order build listed for them where it has (each a plain Go, no
// index step), else by the index's own steps. The table stands on each line
// in turn and, once the walk is done, where the index walk would have left it.
class LineWalk {
public:
    // The lines of one code (the lines whose code field is `key`).
    LineWalk(TVynTable& t, const std::vector<uint32_t>* recs, const std::string& key, int code)
        : t_(t), recs_(recs), key_(&key), code_(code) {
        if (!recs_)
            t_.Engine().Seek(key, true);
        else if (!recs_->empty())
            Stand();
    }
    // Every line (row) of the table (`recs` never empty). With `passOver`
    // (by record number) the listed records it marks are passed without
    // standing on them while no stop is asked for; Passed() counts them.
    LineWalk(TVynTable& t, const std::vector<uint32_t>* recs,
             const std::vector<char>* passOver = nullptr)
        : t_(t), recs_(recs), passOver_(recs ? passOver : nullptr) {
        if (!recs_)
            t_.GoTop();
        else
            StandOnNext();
    }
    bool More() const {
        if (recs_) return at_ < recs_->size();
        return !t_.Eof() && (!key_ || t_.Data().Raw(code_) == *key_);
    }
    void Next() {
        if (!recs_) {
            t_.Skip(1);
            return;
        }
        ++at_;
        if (passOver_)
            StandOnNext();
        else if (at_ < recs_->size())
            Stand();
        else if (!key_)
            End();
    }
    // The records passed over since the last call.
    size_t Passed() { return std::exchange(passed_, 0); }

private:
    void Stand() { t_.Go((*recs_)[at_]); }
    void End() {
        t_.GoBottom(); // past the last line, as the index walk ends
        t_.Skip(1);
    }
    bool PassesOver(uint32_t rec) const {
        return passOver_ && !CancelRequested && rec < passOver_->size() && (*passOver_)[rec];
    }
    // Stands on the first record from at_ on not passed over (every line).
    void StandOnNext() {
        for (; at_ < recs_->size(); ++at_) {
            if (PassesOver((*recs_)[at_])) {
                ++passed_;
                continue;
            }
            Stand();
            return;
        }
        End();
    }
    TVynTable& t_;
    const std::vector<uint32_t>* recs_;
    const std::vector<char>* passOver_ = nullptr;
    const std::string* key_ = nullptr;
    int code_ = -1;
    size_t at_ = 0;
    size_t passed_ = 0;
};

// The records the order build walked for the lines of `key` in the detail
// table `detailIndex` as it stands (nullptr: not walked, or in another order).
const std::vector<uint32_t>* WalkedLines(const RelationLines* lines, int detailIndex,
                                         TVynTable& detail, const std::string& key) {
    if (!lines) return nullptr;
    const auto it = lines->items.find(key);
    if (it == lines->items.end()) return nullptr;
    const RelationLines::Item& item = it->second;
    if (item.detailIndex != detailIndex || item.order != detail.IndexOrd()) return nullptr;
    return &item.recs;
}

// The lines of the list rows already reset, whose own reset waits for the
// numbering's last pass: that pass writes each line once, the reset and its
// number together. A line waits when its code is one of its class's list
// codes (the lines a seek of each code reaches in the code order). Whatever
// ends the numbering early gets the resets still waiting written, so the
// tables stand as if every line had been reset at once.
struct PendingLineResets {
    static constexpr int kClasses[3] = {ClassN, ClassH, ClassE};
    // Looked up by the line's code field as it stands in the record.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> codes[3];
    bool deferred[3] = {false, false, false};
    bool handled[3] = {false, false, false}; // the last pass has walked it
    bool resume[3] = {false, false, false};  // the last pass stopped on its current line

    static int Slot(int cls) { return cls == ClassN ? 0 : cls == ClassH ? 1 : 2; }
    // Lines wait only under the code order.
    static bool CanDefer(TVynTable& detail) { return CodeOrdered(detail); }
    bool Waits(int slot, const xbase::Table& d, const LineCodes& f) const {
        return deferred[slot] && !handled[slot] && NeedsLineReset(d.Raw(f.child)) &&
               Listed(slot, d.Raw(f.code));
    }
    // Writes the resets still waiting.
    void Apply(TProjInfo& project) {
        for (int slot = 0; slot < 3; ++slot) {
            if (!deferred[slot] || handled[slot] || codes[slot].empty()) continue;
            int detailIndex = 0, listIndex = 0;
            TablesOfClass(kClasses[slot], detailIndex, listIndex);
            TVynTable& detail = project.Table(detailIndex);
            if (!detail.Active()) continue;
            xbase::Table& d = detail.Data();
            if (!resume[slot]) detail.GoTop();
            const LineCodes f(d);
            for (; !detail.Eof(); detail.Skip(1)) {
                if (!Waits(slot, d, f)) continue;
                ResetLineUnit(d, f);
                CommitCalcRow(d, kClasses[slot]); // a refusal is reported: the run fails
            }
            handled[slot] = true;
        }
    }

private:
    // Whether a code is one of the slot's list codes; the lines of a code
    // come one after another, so the last answer is kept.
    bool Listed(int slot, std::string_view code) const {
        Last& last = last_[slot];
        if (!last.known || code != last.code) {
            last.code.assign(code);
            last.listed = codes[slot].find(code) != codes[slot].end();
            last.known = true;
        }
        return last.listed;
    }
    struct Last {
        bool known = false, listed = false;
        std::string code;
    };
    mutable Last last_[3];
};

// Numbers a row of a kind with the next numbers where `blankOnly` rows only
// when the number is still blank.
void NumberByKind(xbase::Table& l, const std::string& kind, bool blankOnly) {
    const int* at = ListFields(l);
    auto give = [&](int field, int& counter) {
        if (!blankOnly || TrimmedView(l.Raw(at[field])).empty())
            // A refused put answers at the Commit.
            xbase::Ignore(l.PutString(at[field], Num4(++counter)));
    };
    if (kind != "F" && kind != "J") give(nf::TFNO, ItemNoCounter);
    if (kind != "T" && kind != "J") give(nf::TFNOS, BasisNoCounter);
    if (kind == "J") give(nf::TFNO, EquipNoCounter);
}

// The codes a memo names that can be numbered, sorted.
void AppendMemoCodes(const std::string& memo, std::vector<std::string>& out) {
    std::vector<std::string> refs;
    AddRelations(memo, refs);
    for (const std::string& r : refs)
        if (!In(FirstChar(r), kNotNumbered)) out.push_back(r);
}

// The analyses an analysis uses, in the order the depth-first numbering
// visits them: the own memo's codes for kinds F and A, then the item
// children of the lines in Seq order, a formula line contributing the codes
// of its memo at its place.
std::vector<std::string> UsedAnalyses(const Found& f, const std::string& kind) {
    std::vector<std::string> out;
    const std::string key = Pad(f.list->Data().GetString("F_CODE"));
    if (kind == "F" || kind == "A") {
        std::string memo;
        ReadRowMemo(*f.list, memo);
        AppendMemoCodes(memo, out);
    }
    TVynTable& d = *f.detail;
    if (!d.Active() || f.detail == f.list) return out;
    for (d.Engine().Seek(key, true); !d.Eof() && d.Data().GetString("F_CODE") == key; d.Skip(1)) {
        const std::string child = MacroUpper(Trim(d.Data().GetString("F_CODE1")));
        if (child == "F") {
            std::string memo;
            ReadRowMemo(d, memo);
            AppendMemoCodes(memo, out);
        } else if (!In(FirstChar(child), kNotNumbered)) {
            out.push_back(child);
        }
    }
    return out;
}

// The message of a child missing from the list tables.
std::string MissingChildText(const std::string& code, const std::string& child) {
    return "       **  목록없는 내역 발견 ***\r   " + code + " --> " + child + "\r" +
           "   단가/금액계산 결과가 정상이 아니었거나, " + "\r" + "   데이타 인덱스 에러입니다." +
           "\r" + "   금액계산을 에러없이 완료했습니까? 그렇다면," + "\r" +
           "   인덱스복구(Packing)를 한 뒤에 작업하십시오." + "\r" +
           "   [프로젝트 검사]작업을 수행하십시오.";
}

// The numbering's work rows (pairs CC_I -> CC_J, ready rows CC_I -> its
// number), kept in memory while the numbering runs and written to the work
// table once at its end, as the rows appended one by one would stand there.
// The rows of a code are appended while the numbering stands on it (Begin):
// whether a pair is there already is asked of that code's rows alone.
struct NumberingWork {
    // A code as the table's field holds it, kept in place.
    using Key = CodeBytes;
    struct KeyHash {
        size_t operator()(const Key& k) const { return size_t(k.Hash()); }
    };
    std::vector<CalcWorkRow> rows;
    // Rows before this one were there before the numbering began (they are
    // no pairs of it).
    size_t own = 0;
    CodeSet codes;                        // CC_I
    const RelationLines* lines = nullptr; // the lines the order build walked
    // By class slot and record number: the lines met here that the line pass
    // leaves as they are (their child codes do not change before it).
    std::vector<char> leftAsIs[3];
    void NoteLine(int cls, uint32_t rec, std::string_view child) {
        if (NeedsLineReset(child) || !TakesNoNumber(child)) return;
        std::vector<char>& marks = leftAsIs[PendingLineResets::Slot(cls)];
        if (marks.size() <= rec) marks.resize(std::max<size_t>(rec + 1, 2 * marks.size()));
        marks[rec] = 1;
    }

    // A code as the table's field holds it.
    static std::string Fit(std::string_view code) { return CodeClassKey(code); }
    static Key KeyOf(std::string_view code) { return Key(code); }
    // The rows of the open work table.
    void Load() {
        xbase::Table& d = CalcWorkTable->Data();
        for (uint32_t rec = 1; rec <= d.PhysicalCount(); ++rec)
            if (CalcWorkTable->Go(rec)) {
                rows.push_back({"", Fit(d.GetString("CC_I")), Fit(d.GetString("CC_J"))});
                if (rows.size() == 1 || rows.back().i != rows[rows.size() - 2].i)
                    codes.Insert(KeyOf(rows.back().i));
            }
    }
    bool HasRow(std::string_view code) const { return codes.Contains(KeyOf(code)); }
    // Stands on a code: the pairs taken next are its own.
    void Begin(const std::string& code) {
        current_ = Fit(code);
        counted_ = codes.Contains(KeyOf(current_));
        taken_.Clear();
        if (counted_)
            for (size_t r = own; r < rows.size(); ++r)
                if (rows[r].i == current_) taken_.Insert(KeyOf(rows[r].j));
    }
    // Appends the pair of the code stood on and `child` unless it is there
    // already; true when appended.
    bool Take(std::string_view child) {
        if (!taken_.Insert(KeyOf(child))) return false;
        Add(Fit(child));
        return true;
    }
    // Appends the code's ready row.
    void Ready(std::string number) { Add(std::move(number)); }
    // Makes the work table afresh with the rows (its object stays), then
    // lets them go. False when the table could not be made (see
    // CalcWorkTableFault; may run on a side job: the caller reports it).
    bool WriteOut() {
        bool made = true;
        if (CalcWorkTable && CalcWorkTable->Active()) {
            const fs::path path = CalcWorkTable->Data().Path();
            made =
                OpenCalcWorkTable(path.parent_path().string(), path.stem().string(), false, rows);
        }
        rows = {};
        codes.Clear();
        return made;
    }

private:
    void Add(std::string j) {
        if (!counted_) codes.Insert(KeyOf(current_));
        counted_ = true;
        rows.push_back({"", current_, std::move(j)});
    }
    // The children a code has pairs with, looked through while few.
    class Taken {
    public:
        bool Insert(const Key& k) {
            if (many_.empty()) {
                if (std::find(few_.begin(), few_.end(), k) != few_.end()) return false;
                if (few_.size() < kFew) {
                    few_.push_back(k);
                    return true;
                }
                many_.insert(few_.begin(), few_.end());
            }
            return many_.insert(k).second;
        }
        void Clear() {
            few_.clear();
            if (!many_.empty()) many_ = {};
        }

    private:
        static constexpr size_t kFew = 32;
        std::vector<Key> few_;
        std::unordered_set<Key, KeyHash> many_;
    };
    std::string current_;
    bool counted_ = false; // current_ is in codes
    Taken taken_;
};

// The numbering's rows while NumberUnitPriceItems runs.
NumberingWork* Numbering = nullptr;

bool NumberBreadthFirst(TProjInfo& project, const std::string& billCode, NumberingWork& w) {
    std::string x = Trim(billCode);
    int ready = 0;
    // Rows already in the work table belong to the bills numbered before:
    // each of their children has rows of its own by now, so the search for
    // the next code starts after them (a scan from the first row would make
    // the numbering grow with the square of the bills).
    size_t last = w.rows.size();
    // The children's look-ups leave the lists where they would stand on
    // every way out.
    ChildClasses classes(project);
    NumberSteps steps;
    for (;;) {
        bool added = false;
        Found f = FindCode(project, x, &classes);
        if (f.cls < 0) {
            classes.Settle();
            return PackWarning();
        }
        xbase::Table& l = f.list->Data();
        const std::string kind = KindOf(l);
        const bool memoKind = kind == "F" || kind == "A";
        if (NumberingMode == 0 && !ValidateCodePrefix(x, "A", false)) NumberByKind(l, kind, true);
        // A refused put answers at the Commit.
        xbase::Ignore(l.PutString(ListFields(l)[nf::PROJ], "Y"));
        CommitCalcRow(l, f.cls); // a refusal is reported: the run fails
        LastNumbered = x;
        LastNumberedClass = f.cls;
        w.Begin(x);
        // A memo's references become pairs of the code.
        auto pairMemo = [&](TVynTable& row) {
            for (const std::string& ref : RowMemoRefs(row, w.lines))
                if (IsRelationCode(ref, false) && w.Take(ref)) added = true;
        };
        if (memoKind) pairMemo(*f.list);
        TVynTable& d = *f.detail;
        const std::string key = Pad(x);
        if (d.Active() && f.detail != f.list) {
            const LineCodes lf(d.Data());
            int detailIndex = 0, listIndex = 0;
            TablesOfClass(f.cls, detailIndex, listIndex);
            for (LineWalk line(d, WalkedLines(w.lines, detailIndex, d, key), key, lf.code);
                 line.More(); line.Next()) {
                if (CancelRequested) classes.Settle();
                if (StopRequested()) return false;
                steps.Step();
                const uint32_t rec = d.RecNo();
                const std::string_view raw = d.Data().Raw(lf.child);
                w.NoteLine(f.cls, rec, raw);
                const char c = FirstNonBlank(raw);
                if (!memoKind && kResources.Has(c)) continue;
                if (!kNeverPaired.Has(c)) {
                    const std::string child = Trim(d.Data().Raw(lf.child));
                    if (classes.Of(child) < 0) {
                        classes.Settle();
                        d.Go(rec);
                        ShowMessage(MsgKind::Error,
                                    MissingChildText(d.Data().GetString("F_CODE"),
                                                     d.Data().GetString("F_CODE1")),
                                    "오류");
                        return false;
                    }
                    if (w.Take(child)) added = true;
                }
                if (memoKind || c == 'F') pairMemo(d);
            }
        }
        if (!added) w.Ready(PadLeft(Variant(int64_t(++ready)), 12));
        // The next code: the first pair child after the last one taken that
        // has no rows of its own yet.
        bool next = false;
        for (size_t rec = last + 1; rec <= w.rows.size() && !next; ++rec) {
            const std::string& j = w.rows[rec - 1].j;
            if (j.empty() || j[0] == ' ' || w.HasRow(j)) continue;
            x = Trim(j);
            last = rec;
            next = true;
        }
        if (!next) {
            classes.Settle();
            return true;
        }
    }
}

} // namespace

bool AcceptCalcOptions(CalcOptions& o) {
    o.AnyAmounts = o.Bill || o.UnitPrice || o.Equipment;
    if (!o.AnyAmounts && !o.Numbering) {
        ShowMessage(MsgKind::Warning, "계산할 항목을 선택하십시오", "");
        return false;
    }
    if (o.Bill && o.QtyUpdate) {
        const MsgButton b =
            Ask(MsgKind::Question, "수량산출서와 연결된 내역서의 수량을 갱신하겠습니까?",
                MsgButtons::YesNoCancel, MsgButton::No, "경고");
        if (b == MsgButton::Cancel || b == MsgButton::None) return false;
        if (b == MsgButton::No) o.QtyUpdate = false;
    }
    o.Confirmed = true;
    return true;
}

void PrepareItemNumbering(TProjInfo& project, int codeClass, int mode) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    xbase::Table& l = project.Table(listIndex).Data();
    const int* at = ListFields(l);
    // A refused put answers at the Commit.
    if (!ClassComputed(codeClass)) xbase::Ignore(l.PutString(at[nf::CALC], "N"));
    xbase::Ignore(l.PutString(at[nf::PROJ], "N"));
    xbase::Ignore(l.PutString(at[nf::INT1], "    "));
    if (kBillLetterSet.Has(FirstNonBlank(l.Raw(at[nf::CODE]))) || mode != 1) {
        // A refused put answers at the Commit.
        xbase::Ignore(l.PutString(at[nf::TFNO], "    "));
        xbase::Ignore(l.PutString(at[nf::TFNOS], "    "));
    } else {
        const std::string kind = KindOf(l);
        if (kind == "F") {
            // A refused put answers at the Commit.
            xbase::Ignore(l.PutString(at[nf::TFNOS], Num4(++BasisNoCounter)));
        } else if (kind == "A") {
            // A refused put answers at the Commit.
            xbase::Ignore(l.PutString(at[nf::TFNOS], Num4(++BasisNoCounter)));
            xbase::Ignore(l.PutString(at[nf::TFNO], Num4(++ItemNoCounter)));
        } else if (kind == "J") {
            // A refused put answers at the Commit.
            xbase::Ignore(l.PutString(at[nf::TFNO], Num4(++EquipNoCounter)));
        } else {
            // A refused put answers at the Commit.
            xbase::Ignore(l.PutString(at[nf::TFNO], Num4(++ItemNoCounter)));
        }
    }
    CommitCalcRow(l, codeClass); // a refusal is reported: the run fails
}

namespace {

// The list rows' reset; with `pending` the lines' resets wait for the last
// numbering pass where their order allows it. With `lines` the list rows
// are visited by the records the order build walked.
bool ResetRows(TProjInfo& project, PendingLineResets* pending,
               const RelationLines* lines = nullptr) {
    for (int cls : {ClassN, ClassH, ClassE}) {
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(cls, detailIndex, listIndex);
        TVynTable& list = project.Table(listIndex);
        TVynTable& detail = project.Table(detailIndex);
        if (!list.Active()) continue;
        const int slot = PendingLineResets::Slot(cls);
        const bool defer = pending && detail.Active() && PendingLineResets::CanDefer(detail);
        if (pending) pending->deferred[slot] = defer;
        NumberSteps steps;
        for (LineWalk row(list, lines ? lines->ListRows(listIndex, list) : nullptr); row.More();
             row.Next()) {
            PrepareItemNumbering(project, cls, NumberingMode);
            steps.Step();
            const std::string key = Pad(list.Data().Raw(ListFields(list.Data())[nf::CODE]));
            LastNumbered = key;
            LastNumberedClass = cls;
            if (defer) {
                pending->codes[slot].insert(key);
            } else if (detail.Active()) {
                xbase::Table& d = detail.Data();
                const LineCodes f(d);
                for (detail.Engine().Seek(key, true); !detail.Eof() && d.GetString(f.code) == key;
                     detail.Skip(1)) {
                    if (!NeedsLineReset(d.GetString(f.child))) continue;
                    ResetLineUnit(d, f);
                    CommitCalcRow(d, cls); // a refusal is reported: the run fails
                }
            }
            if (StopRequested()) return false;
        }
    }
    return true;
}

} // namespace

bool ResetItemLineUnits(TProjInfo& project) {
    return ResetRows(project, nullptr);
}

bool NumberItemTree(TProjInfo& project, const std::string& code) {
    // Each level keeps the codes it still has to visit.
    struct Level {
        std::vector<std::string> codes;
        size_t next = 0;
    };
    std::vector<Level> stack;
    auto visit = [&](const std::string& c) -> bool {
        if (StopRequested()) return false;
        Found f = FindCode(project, c);
        if (f.cls < 0) return PackWarning();
        xbase::Table& l = f.list->Data();
        const std::string kind = KindOf(l);
        const bool numbered = !Blank(l.GetString(kind == "F" ? "F_TFNOS" : "F_TFNO"));
        if (numbered) return true;
        // A refused put answers at the Commit.
        if (kind == "T" || kind == "A") xbase::Ignore(l.PutString("F_TFNO", Num4(++ItemNoCounter)));
        if (kind == "A" || kind == "F")
            xbase::Ignore(l.PutString("F_TFNOS", Num4(++BasisNoCounter)));
        if (kind == "J") xbase::Ignore(l.PutString("F_TFNO", Num4(++EquipNoCounter)));
        xbase::Ignore(l.PutString("F_PROJ", "Y"));
        CommitCalcRow(l, f.cls); // a refusal is reported: the run fails
        LastNumbered = c;
        LastNumberedClass = f.cls;
        stack.push_back({UsedAnalyses(f, kind), 0});
        return true;
    };
    if (!visit(code)) return false;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.codes.size()) {
            stack.pop_back();
            continue;
        }
        const std::string c = top.codes[top.next++];
        if (!visit(c)) return false;
    }
    return true;
}

bool NumberItemsInBillOrder(TProjInfo& project, const std::string& billCode) {
    if (NumberingMode != 2) {
        if (Numbering) return NumberBreadthFirst(project, billCode, *Numbering);
        if (!CalcWorkTable || !CalcWorkTable->Active()) return false;
        NumberingWork work;
        work.Load();
        const bool ok = NumberBreadthFirst(project, billCode, work);
        if (work.WriteOut()) return ok;
        AddWorkTableFault(ClassN);
        return false;
    }
    Found f = FindCode(project, billCode);
    if (f.cls < 0) return PackWarning();
    TVynTable& d = *f.detail;
    const int order = d.IndexOrd();
    d.SetOrder(1);
    const std::string key = Pad(billCode);
    std::vector<std::string> children;
    for (d.Engine().Seek(key, true); !d.Eof() && d.Data().GetString("F_CODE") == key; d.Skip(1))
        children.push_back(Trim(d.Data().GetString("F_CODE1")));
    for (const std::string& child : children) {
        if (!In(FirstChar(child), kNotNumbered) && !NumberItemTree(project, child)) {
            d.SetOrder(order);
            return false;
        }
        StepCalcProgress(-1, 1);
    }
    d.SetOrder(order);
    return true;
}

namespace {

// Numbering pass 2; the lines' resets `pending` holds are written with the
// lines' numbers in the last pass.
bool NumberRows(TProjInfo& project, PendingLineResets* pending, const RelationLines* lines) {
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", false)) {
        // A full disk or an I/O error is told as such, with the file.
        ShowCalcWorkTableFault();
        AddWorkTableFault(ClassN);
        return false;
    }
    // The amount walk's last rows of the table just made afresh never count;
    // their block holds the numbering's rows.
    NumberingWork work;
    work.rows = DropDeferredWorkRows(WorkDir().string(), "CCIJ");
    work.own = work.rows.size();
    CalcWorkTable->SetOrder(1);
    // The work rows live in memory until the bills are numbered (or the
    // numbering stops); the table is written then.
    work.lines = lines;
    Numbering = &work;
    // Once the bills are numbered nothing reads the work table again: it is
    // written beside the passes that follow and waited for before it is
    // freed.
    // Its boxes (a table that cannot be made) wait for the job's end.
    KeptMessages writingBoxes;
    std::optional<xbase::SideJob> writing;
    bool written = true; // the side job's answer
    auto writeOut = [&] {
        if (!Numbering) return;
        Numbering = nullptr;
        writing.emplace([&work, &writingBoxes, &written] {
            KeptMessages::KeepHere here(writingBoxes);
            written = work.WriteOut();
        });
    };
    // False when the work table could not be written: an error of the run.
    auto freeWork = [&] {
        if (writing) {
            writing->Wait();
            writingBoxes.ShowKept();
            writing.reset();
        }
        if (!written) AddWorkTableFault(ClassN);
        return FreeCalcWork(ClassN) && written;
    };
    TVynTable& billLines = project.Table(TblNCode1);
    TVynTable& bills = project.Table(TblNCode2);
    billLines.GoTop();
    if (!billLines.Eof() && ValidateCodePrefix(billLines.Data().GetString("F_CODE"), "A", false)) {
        for (bills.GoTop();
             !bills.Eof() && ValidateCodePrefix(bills.Data().GetString("F_CODE"), "A", false);
             bills.Skip(1)) {
            if (bills.Data().GetString("F_PROJ") == "Y") continue;
            const uint32_t rec = bills.RecNo();
            if (!NumberItemsInBillOrder(project, bills.Data().GetString("F_CODE"))) {
                writeOut();
                xbase::Ignore(freeWork()); // failing already: a fault of it is listed
                return false;
            }
            bills.Go(rec);
        }
    }
    writeOut();
    // Analyses the bill does not use are numbered after the used ones.
    if (NumberingMode != 1) {
        for (int table : {TblHCode2, TblECode2}) {
            TVynTable& list = project.Table(table);
            if (!list.Active()) continue;
            xbase::Table& l = list.Data();
            NumberSteps steps;
            for (LineWalk row(list, lines ? lines->ListRows(table, list) : nullptr); row.More();
                 row.Next()) {
                if (StopRequested()) {
                    xbase::Ignore(freeWork()); // failing already: a fault of it is listed
                    return false;
                }
                steps.Step();
                const int* at = ListFields(l);
                const std::string_view code = l.Raw(at[nf::CODE]);
                if (In(FirstChar(code), " ABCD0123456789") || l.Raw(at[nf::PROJ]) == "Y") continue;
                const std::string kind = KindOf(l);
                if (table == TblHCode2) {
                    if (kind != "F" && kind != "J")
                        // A refused put answers at the Commit.
                        xbase::Ignore(l.PutString(at[nf::TFNO], Num4(++ItemNoCounter)));
                    if (kind != "T" && kind != "J")
                        // A refused put answers at the Commit.
                        xbase::Ignore(l.PutString(at[nf::TFNOS], Num4(++BasisNoCounter)));
                } else if (kind == "J") {
                    // A refused put answers at the Commit.
                    xbase::Ignore(l.PutString(at[nf::TFNO], Num4(++EquipNoCounter)));
                }
                LastNumbered = code;
                LastNumberedClass = table == TblHCode2 ? ClassH : ClassE;
                CommitCalcRow(l, LastNumberedClass); // a refusal is reported: the run fails
            }
        }
    }
    // Every line that uses an analysis takes its letter and number. No list
    // row changes while the lines take them: each child's class and list
    // fields are read from its row once, and a child met again is answered
    // from them.
    struct ListRow {
        int cls;
        bool equipment;
        std::string tf, tfno, tfnos;
    };
    ChildClasses classes(project);
    std::unordered_map<std::string, ListRow> listRows;
    for (int cls : {ClassN, ClassH, ClassE}) {
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(cls, detailIndex, listIndex);
        TVynTable& detail = project.Table(detailIndex);
        if (!detail.Active()) continue;
        xbase::Table& d = detail.Data();
        const int slot = PendingLineResets::Slot(cls);
        const LineCodes lf(d);
        NumberSteps steps;
        // The lines the bills' numbering met and found nothing to do for are
        // passed over.
        LineWalk line(detail, lines ? lines->Covering(detailIndex, detail) : nullptr,
                      &work.leftAsIs[slot]);
        for (; line.More(); line.Next()) {
            steps.Step(line.Passed());
            if (CancelRequested) classes.Settle();
            if (StopRequested()) {
                if (pending) pending->resume[slot] = true;
                xbase::Ignore(freeWork()); // failing already: a fault of it is listed
                return false;
            }
            steps.Step();
            const bool reset = pending && pending->Waits(slot, d, lf);
            if (reset) ResetLineUnit(d, lf);
            // Lines whose child is blank or never numbered only take their reset.
            if (TakesNoNumber(d.Raw(lf.child))) {
                if (reset) CommitCalcRow(d, cls); // a refusal is reported: the run fails
                continue;
            }
            const std::string child = Trim(d.Raw(lf.child));
            std::string key = CodeClassKey(child);
            auto known = listRows.find(key);
            if (known != listRows.end()) {
                classes.Again(known->second.cls, key);
            } else {
                // First met: its list goes to its row, as a look-up leaves it
                // (the look-up moves only list tables, never the lines walked
                // here).
                const int found = classes.Stand(child);
                if (found < 0) {
                    classes.Settle();
                    if (reset) CommitCalcRow(d, cls); // a refusal is reported: the run fails
                    ReportCalcError(project, cls, 13, "");
                    continue;
                }
                int detailIndex = 0, listIndex = 0;
                TablesOfClass(found, detailIndex, listIndex);
                xbase::Table& l = project.Table(listIndex).Data();
                const int* at = ListFields(l);
                known = listRows
                            .emplace(std::move(key), ListRow{found, KindOf(l) == "J",
                                                             std::string(l.Raw(at[nf::TF])),
                                                             std::string(l.Raw(at[nf::TFNO])),
                                                             std::string(l.Raw(at[nf::TFNOS]))})
                            .first;
            }
            const ListRow& row = known->second;
            // A refused put answers at the Commit.
            if (!row.equipment) xbase::Ignore(d.PutString(lf.unit, row.tf));
            xbase::Ignore(d.PutString(lf.form, Trim(d.Raw(lf.unit)) == "F" ? row.tfnos : row.tfno));
            CommitCalcRow(d, cls); // a refusal is reported: the run fails
            LastNumbered = d.Raw(lf.code);
            LastNumberedClass = cls;
        }
        steps.Step(line.Passed());
        if (pending) pending->handled[slot] = true;
    }
    classes.Settle();
    return freeWork();
}

// Both numbering passes, each line written once by them.
// `lines` lists the lines the order build walked (nullptr: none).
bool NumberProject(TProjInfo& project, const RelationLines* lines) {
    PendingLineResets pending;
    const bool ok = ResetRows(project, &pending, lines) && NumberRows(project, &pending, lines);
    pending.Apply(project);
    return ok;
}

} // namespace

bool NumberUnitPriceItems(TProjInfo& project) {
    return NumberRows(project, nullptr, nullptr);
}

bool CalculateWholeProject(TProjInfo& project, const std::function<void()>& showFigures) {
    ControlsDisabled guard;
    BeginCalc(project);
    if (!CalcSettingsReady(project)) return false;
    NumberingMode = 0;
    AmountsRan = false;
    LastNumbered.clear();
    LastNumberedClass = -1;
    TVynTable& bills = project.Table(TblNCode2);
    TVynTable& billLines = project.Table(TblNCode1);
    if (project.ClassNo == 1) {
        int withCode = 0;
        for (bills.GoTop(); !bills.Eof(); bills.Skip(1))
            if (!Blank(bills.Data().GetString("F_CODE"))) ++withCode;
        if (withCode > 1) {
            ShowMessage(MsgKind::Error,
                        "[조달청 설계서 납품용]으로 설정된 프로젝트는\n 내역서 목록을 하나로 "
                        "작성해야합니다.\n\n도움말을 참조하십시오.",
                        "");
            return false;
        }
    }
    CalcOptions options;
    CalcRunForms* forms = SetCalcRunForms(nullptr);
    SetCalcRunForms(forms);
    if (forms)
        forms->ShowCalcOptions(options);
    else
        ShowMessage(MsgKind::Information, "전체 금액계산: 준비 중인 기능입니다.");
    if (!options.Confirmed) return false;
    TableHold hold(project);
    if (!hold.Ok()) return false;
    const uint64_t faultsBefore = StoreFaults();
    CalcHoldWritesNoMemo(hold, project);
    hold.ReadAhead(); // every stage reads every line
    // The order building, the amounts and the numbering read the same memos.
    std::vector<const xbase::Table*> memoTables;
    for (int t : {TblNCode1, TblNCode2, TblHCode1, TblHCode2, TblECode1, TblECode2})
        if (project.Table(t).Active()) memoTables.push_back(&project.Table(t).Data());
    MemoReadCache memos(std::move(memoTables));
    // Bill rows without a code go, with the list row of the blank code.
    std::vector<uint32_t> blankRows;
    for (billLines.GoTop(); !billLines.Eof() && Blank(billLines.Data().GetString("F_CODE"));
         billLines.Skip(1))
        blankRows.push_back(billLines.RecNo());
    // A row that cannot be deleted is an error of the run, never passed over.
    auto drop = [](TVynTable& t, const char* what) {
        const xbase::Status s = t.Data().Delete();
        if (xbase::Done(s)) return;
        // Named before the discard, which forgets the file that failed.
        const std::string fault = TableFaultText(t, s);
        t.Data().Discard();
        AddStoreFault(std::string("코드가 없는 ") + what + " 행(" + std::to_string(t.RecNo()) +
                          ")을 삭제하지 못했습니다. " + fault,
                      ClassN);
    };
    for (uint32_t rec : blankRows)
        if (billLines.Go(rec)) drop(billLines, "내역");
    if (!blankRows.empty() && bills.Engine().Seek(Pad(""), false)) drop(bills, "내역 목록");
    CalcBill = options.Bill;
    CalcUnitPrice = options.UnitPrice;
    CalcEquipment = options.Equipment;
    QtyAutoUpdate = options.QtyUpdate;
    NumberingMode = options.Mode;
    CodeClassScope classes(project); // the list rows stay as they are from here on
    const std::vector<uint32_t> counts =
        CountAtOnce(project, {TblNCode2, TblHCode2, TblECode2, TblNCode1, TblHCode1, TblECode1});
    const int lists = int(counts[0] + counts[1] + counts[2]);
    const int lines = int(counts[3] + counts[4] + counts[5]);
    bool result = false;
    if (!options.AnyAmounts) {
        ShowCalcProgress(-1, 2 * lists + 2 * lines, false, true, "CALC");
        result = NumberProject(project, nullptr);
    } else {
        AmountsRan = true;
        // Bill quantities refreshed from the take-offs read them computed.
        // Its failures are listed: the run fails at its end.
        if (options.Bill && options.QtyUpdate) xbase::Ignore(UpdateTakeoffQuantities(project, {}));
        // The build-up and the numbering walk the lines the order build
        // listed.
        RelationLines walkedLines;
        walkedLines.keepMemoRefs = options.Numbering; // the numbering reads the memos again
        result = OpenCalcOrder(project, &walkedLines);
        if (result) {
            CoveringLineRuns(project, walkedLines);
            const int numbers = options.Numbering ? (NumberingMode == 2 ? 2 * lists + lines + 1
                                                                        : 2 * lists + 2 * lines + 1)
                                                  : -1;
            ShowCalcProgress(lists + 1, numbers, true, options.Numbering, "CALC");
            // The numbering makes the work table afresh: the walk's last
            // write of it waits and goes only when the numbering does not
            // get that far.
            DeferFinalWorkRows = options.Numbering;
            result = RunCalcOrder(project, &walkedLines);
            DeferFinalWorkRows = false;
            if (result && options.Numbering) {
                // The numbering writes each line once more, in order; the
                // list rows it numbers as it finds them, in any order.
                hold.LastPass({&project.Table(TblNCode1), &project.Table(TblHCode1),
                               &project.Table(TblECode1)});
                walkedLines.lastMemoPass = true; // and reads the memos for the last time
                result = NumberProject(project, &walkedLines);
            }
            if (!WriteDeferredWorkRows()) result = false;
        }
    }
    if (!FreeCalcWork(ClassN)) result = false;
    const bool wrote = hold.Wrote();
    if (!hold.Release())
        result = false; // said, with what the run left
    else
        AddRunLeft(wrote, faultsBefore, ClassN);
    CloseCalcProgress();
    if (showFigures) showFigures();
    if (!CalcErrorList.empty()) {
        result = false;
        WriteRunErrors(ErrorKind::Calc);
    }
    if (result) {
        auto count = [&](int t) {
            return project.Table(t).Active() ? int(project.Table(t).Data().Count()) : 0;
        };
        project.NoRec = count(TblHCode2);
        project.NoJun = count(TblECode2);
        project.NoLa = count(TblLCode);
        project.NoMa = count(TblMCode);
        project.NoEq = count(TblGCode);
        project.LastD = TodayYmd();
        // The register's row (and its copy in the folder) is part of the
        // run: a refused write of it is told, and the run is not done. A
        // project the register does not hold has no row to write.
        std::string fault;
        if (!WriteProjInfoToSysProj(project, &fault) && !fault.empty()) {
            ShowMessage(MsgKind::Error, "프로젝트 정보를 저장할 수 없습니다.\r" + fault);
            result = false;
        } else {
            ShowMessage(MsgKind::Information, "계산이 완료되었습니다.", "");
        }
    } else if (!CalcErrorList.empty()) {
        ShowCalcErrList("금액계산");
    }
    return result;
}

} // namespace vyn
