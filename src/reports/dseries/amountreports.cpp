#include "reports/dseries/amountreports.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "calc/blankview.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/stagelines.h"
#include "reports/dseries/yearlychange.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

bool IsNumber(const xbase::Table& t, int f) {
    const char type = t.Field(f).type;
    return type == 'N' || type == 'F';
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Item row columns F1..F4 from the head (names beginning F_TOT skipped).
void DescriptiveColumns(CompareRow& row, const xbase::Table& head) {
    for (int n = 1; n <= 4; ++n)
        if (row.Allowed(n, true) && !StartsWith(row.SpecField(n), "F_TOT"))
            CopySameField(row, row.SpecField(n), head);
}

} // namespace

namespace {

// A field's bytes without the spaces that pad them, skipped eight at a time.
std::string_view WithoutPadding(std::string_view bytes) {
    constexpr uint64_t kSpaces = 0x2020202020202020;
    uint64_t word = 0;
    while (bytes.size() >= sizeof word) {
        std::memcpy(&word, bytes.data() + bytes.size() - sizeof word, sizeof word);
        if (word != kSpaces) break;
        bytes.remove_suffix(sizeof word);
    }
    return bytes;
}

// A field's text without blank bytes at either end, as Trim cuts it.
std::string_view TrimmedField(std::string_view bytes) {
    return TrimmedView(WithoutPadding(bytes));
}

// Text field `s` of the source into text field `f` of the row: trimmed, or
// for F_DES (`des`) without its trailing blanks and with its level marks
// turned into blanks.
void CopyText(CompareRow& row, int f, const xbase::Table& src, int s, bool des) {
    const std::string_view bytes = src.Raw(s);
    if (!des) {
        row.Put(f, RowValue::Text, TrimmedField(bytes));
        return;
    }
    std::string_view text = WithoutPadding(bytes); // as GetTrimmed reads it
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    // Only a first byte '.' or '>' after the blanks is a level mark.
    const std::string_view marked = TrimmedLeftView(text);
    if (!marked.empty() && (marked[0] == '.' || marked[0] == '>'))
        row.Put(f, RowValue::Text, ConvertLevelMark(text));
    else
        row.Put(f, RowValue::Text, text);
}

} // namespace

// The source's field of the same name into the row (F_DES with its level
// marks turned into blanks).
void CopySameField(CompareRow& row, const std::string& field, const xbase::Table& src) {
    const int s = SourceField(src, field.c_str());
    if (s < 0) return;
    const int f = row.Field(field);
    if (f < 0) return;
    if (IsNumber(row.Table(), f)) {
        row.Number(f, IsNumber(src, s) ? src.GetDouble(s) : StrToFloatDef0(src.GetTrimmed(s)));
        return;
    }
    CopyText(row, f, src, s, field == "F_DES");
}

SameFieldCopy::SameFieldCopy(std::string field)
    : field_(std::move(field)), des_(field_ == "F_DES") {}

void SameFieldCopy::Copy(CompareRow& row, const xbase::Table& src) {
    if (from_ != &src) {
        from_ = &src;
        source_ = src.FieldIndex(field_);
        fromNumber_ = source_ >= 0 && IsNumber(src, source_);
    }
    if (source_ < 0) return;
    if (out_ != &row.Table()) {
        out_ = &row.Table();
        to_ = row.Field(field_);
        toNumber_ = to_ >= 0 && IsNumber(*out_, to_);
    }
    if (to_ < 0) return;
    if (toNumber_) {
        row.Number(to_,
                   fromNumber_ ? src.GetDouble(source_) : StrToFloatDef0(src.GetTrimmed(source_)));
        return;
    }
    CopyText(row, to_, src, source_, des_);
}

int SourceField(const xbase::Table& t, const char* name) {
    struct Slot {
        const xbase::Table* table = nullptr;
        const char* name = nullptr;
        int field = -1;
    };
    thread_local std::array<Slot, 128> slots;
    const auto h =
        (reinterpret_cast<uintptr_t>(&t) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 3);
    Slot& s = slots[h % slots.size()];
    if (s.table == &t && s.name == name && s.field < t.FieldCount() &&
        t.Field(s.field).name == name)
        return s.field;
    const int f = t.FieldIndex(name);
    if (f >= 0) s = {&t, name, f};
    return f;
}

const StageLineTexts::Known& StageLineTexts::Of(const xbase::Table& t) {
    if (last_ < known_.size() && known_[last_].table == &t) return known_[last_];
    for (last_ = 0; last_ < known_.size(); ++last_)
        if (known_[last_].table == &t) return known_[last_];
    known_.push_back({&t, t.FieldIndex("F_CODE1"), t.FieldIndex("F_SCODE"), t.FieldIndex("F_SIZE"),
                      t.FieldIndex("F_BIGO")});
    return known_[last_];
}

std::string_view StageLineTexts::Code(const CompareRun& run, const xbase::Table& l) {
    const Known& k = Of(l);
    std::string_view code = TrimmedField(l.Raw(run.Options.facilityCodes ? k.facility : k.child));
    if (!code.empty() && code[0] == '_') code.remove_prefix(1);
    buffer_.assign("  ");
    buffer_.append(code);
    return buffer_;
}

std::string_view StageLineTexts::Child(const xbase::Table& l) {
    return l.Raw(Of(l).child);
}

std::string_view StageLineTexts::Size(const xbase::Table& l) {
    return TrimmedField(l.Raw(Of(l).size));
}

std::string_view StageLineTexts::Remark(const xbase::Table& l) {
    return TrimmedField(l.Raw(Of(l).remark));
}

namespace {

double SourceNumber(const xbase::Table& t, const char* name) {
    const int f = SourceField(t, name);
    return f < 0 ? 0.0 : t.GetDouble(f);
}

} // namespace

double SumOf3(const xbase::Table& t, const char* a, const char* b, const char* c) {
    return SourceNumber(t, a) + SourceNumber(t, b) + SourceNumber(t, c);
}

std::string ChangeRemarkText(double change) {
    return change == 0 ? std::string() : AddThousandSeparators(GeneralNumberText(change), ',', 15);
}

const StageSums::Known& StageSums::Of(const xbase::Table& t) {
    if (last_ < known_.size() && known_[last_].table == &t) return known_[last_];
    for (last_ = 0; last_ < known_.size(); ++last_)
        if (known_[last_].table == &t) return known_[last_];
    int stage = 0;
    for (int i = 1; run_ && i <= kMaxStages && stage == 0; ++i)
        if (TProjInfo* p = run_->Stage(i); p && &p->Table(run_->LineTableIndex).Data() == &t)
            stage = i;
    known_.push_back({&t,
                      {t.FieldIndex("F_MA"), t.FieldIndex("F_LA"), t.FieldIndex("F_EQ")},
                      {t.FieldIndex("F_MA0"), t.FieldIndex("F_LA0"), t.FieldIndex("F_EQ0")},
                      t.FieldIndex("F_QQTY"),
                      stage});
    return known_[last_];
}

const double* StageSums::Kept(const Known& k, const xbase::Table& t) const {
    if (k.stage == 0 || !run_ || !run_->Records) return nullptr;
    return run_->Records->LineNumbers(k.stage, t.RecNo());
}

StageSums::Record StageSums::At(const xbase::Table& t) {
    const Known& k = Of(t);
    return {k, t, Kept(k, t)};
}

double StageSums::Record::Amount() const {
    return kept_ ? kept_[0] : Sum(known_.amount, table_);
}

double StageSums::Record::UnitPrice() const {
    return kept_ ? kept_[1] : Sum(known_.unit, table_);
}

double StageSums::Record::Quantity() const {
    if (kept_) return kept_[2];
    return known_.quantity < 0 ? 0.0 : table_.GetDouble(known_.quantity);
}

double StageSums::Sum(const std::array<int, 3>& f, const xbase::Table& t) {
    const auto value = [&t](int field) { return field < 0 ? 0.0 : t.GetDouble(field); };
    return value(f[0]) + value(f[1]) + value(f[2]);
}

namespace {

// ValidateCodePrefix(code, "H", false), remembered for the codes met last:
// the lines of a project name the same children over and over. A code
// takes the first of four slots from its hash that is free or its own
// (the first when none is).
bool NamesAnalysis(std::string_view code) {
    struct Known {
        std::string code;
        bool valid = false, set = false;
    };
    constexpr size_t kSlots = 1024, kTries = 4;
    thread_local std::vector<Known> known(kSlots);
    const size_t h = std::hash<std::string_view>{}(code);
    Known* slot = &known[h % kSlots];
    for (size_t i = 0; i < kTries; ++i) {
        Known& k = known[(h + i) % kSlots];
        if (!k.set) {
            slot = &k;
            break;
        }
        if (k.code == code) return k.valid;
    }
    *slot = {std::string(code), ValidateCodePrefix(code, "H", false), true};
    return slot->valid;
}

} // namespace

std::string LineItemRemark(CompareRun& run, std::string_view childCode, TProjInfo* project) {
    if (!project) project = run.ReportProject;
    const std::string_view child = TrimmedField(childCode);
    if (child.empty() || !project || !NamesAnalysis(child)) return {};
    if (run.Bigo != "C") return StageItemRef(child, *project);
    TVynTable& list = project->Table(3); // HCODE2
    if (!list.Active()) return {};
    const int order = list.IndexOrd();
    const uint32_t record = list.RecNo();
    list.SetOrder(1);
    std::string text;
    std::string key(child);
    key.resize(std::max<size_t>(key.size(), CodeWidth), ' ');
    if (list.Engine().SeekExact(key))
        text = StripUnderscore(
            Trim(list.Data().GetString(run.Options.facilityCodes ? "F_SCODE" : "F_CODE")));
    list.SetOrder(order);
    if (record > 0) list.Go(record);
    return text;
}

int LimitPrintedStages(CompareRun& run, int firstTotSpec, int specStep) {
    int limit = 0;
    while (limit < kMaxStages) {
        const int i = limit + 1;
        const int n = firstTotSpec + specStep * (i - 1);
        const std::string field = UpperAscii(
            Trim(GetRptField(kFField, GetRptInfoValue(run.LayoutMemo, FSpecKey(n)), "")));
        if (n > run.Layout.specCount || field != "F_TOT" + std::to_string(i)) break;
        ++limit;
    }
    run.PrintedStages = limit;
    for (int i = limit + 1; i <= run.StageCount; ++i) {
        TProjInfo* p = run.Stage(i);
        if (!p) continue;
        ShowMessage(MsgKind::Information,
                    std::to_string(i) + "단계 프로젝트(" + Trim(p->Code) +
                        ")부터는 보고서 양식에 출력할 칸이 없어 출력하지 않습니다.",
                    "알림");
        break;
    }
    return limit;
}

namespace {

// What RPTD01's rows write, decided at the walk's first row: the line rule's
// columns in spec order, and the stage columns' field numbers.
class AmountColumns {
public:
    enum class Kind { Code, Remark, Copy };
    struct Column {
        Kind kind;
        std::string field;
        SameFieldCopy copy; // Kind::Copy
    };
    std::vector<Column>& LineColumns(const CompareRow& row) {
        if (!lineKnown_) {
            for (int n = 1; n <= row.SpecCount(); ++n) {
                const std::string& field = row.SpecField(n);
                if (StartsWith(field, "F_TOT") || !row.Allowed(n, false)) continue;
                line_.push_back({field == "F_CODE"   ? Kind::Code
                                 : field == "F_BIGO" ? Kind::Remark
                                                     : Kind::Copy,
                                 field, SameFieldCopy(field)});
            }
            lineKnown_ = true;
        }
        return line_;
    }
    // A stage's number column of a row: its field (-1: not written) and how
    // the field takes the number.
    struct Put {
        int field = -1;
        RowValue kind = RowValue::Number;
        void Into(CompareRow& row, double value) const {
            if (field >= 0) row.Put(field, kind, {}, value);
        }
    };
    struct Stage {
        Put unitPrice, amount; // F_TOT0i and F_TOTi
        Put itemAmount;        // F_TOTi of an item row
    };
    // Stage i's columns as its flags allow them.
    const Stage& Of(const CompareRun& run, CompareRow& row, int i) {
        if (!stagesKnown_) {
            const auto put = [&row](const std::string& name, bool allowed) {
                const int f = allowed ? row.Field(name) : -1;
                const char type = f >= 0 ? row.Table().Field(f).type : 'N';
                return Put{f, type == 'N' || type == 'F' ? RowValue::Number : RowValue::NumberText};
            };
            for (int k = 1; k <= kMaxStages; ++k) {
                const int unit = run.Flag(2 * k + 3), amount = run.Flag(2 * k + 4);
                const std::string n = std::to_string(k);
                stages_[static_cast<size_t>(k)] = {put("F_TOT0" + n, unit != 0 && unit != 9),
                                                   put("F_TOT" + n, amount != 0 && amount != 9),
                                                   put("F_TOT" + n, amount != 0)};
            }
            stagesKnown_ = true;
        }
        return i >= 1 && i <= kMaxStages ? stages_[static_cast<size_t>(i)] : stages_[0];
    }

private:
    std::vector<Column> line_;
    std::array<Stage, kMaxStages + 1> stages_{}; // [0]: none written
    bool lineKnown_ = false, stagesKnown_ = false;
};

} // namespace

bool BuildRptD01(CompareRun& run) {
    LimitPrintedStages(run, 6, 2);
    CompareWalkHooks hooks;
    hooks.caption = "금액대비 보고서를 작성중입니다.";
    hooks.readsBack = false;
    StageSums sums(&run);
    AmountColumns columns;
    hooks.itemRow = [&run, &sums, &columns](CompareRow& row, int i, TVynTable& heads, bool first) {
        const xbase::Table& h = heads.Data();
        if (first) {
            DescriptiveColumns(row, h);
            const std::string code = Trim(h.GetString("F_CODE"));
            if (row.Allowed(14, true))
                row.Text(row.SpecField(14),
                         StripUnderscore(run.Options.facilityCodes ? Trim(h.GetString("F_SCODE"))
                                                                   : code));
            if (row.Allowed(15, true))
                row.Text(row.SpecField(15), StripUnderscore(Trim(h.GetString("F_SCODE"))));
            if (i == 1) row.Text("F_BIGO", Trim(h.GetString("F_BIGO")));
            row.Text("F_TYPE", "M");
        }
        if (const AmountColumns::Put& amount = columns.Of(run, row, i).itemAmount;
            amount.field >= 0)
            amount.Into(row, sums.Amount(h));
    };
    StageLineTexts texts;
    hooks.lineRow = [&run, &sums, &columns, &texts](CompareRow& row, int i, TVynTable& lines,
                                                    bool first) {
        const xbase::Table& l = lines.Data();
        if (first) {
            std::string bigo = i == 1 ? std::string(texts.Remark(l)) : std::string();
            for (AmountColumns::Column& c : columns.LineColumns(row)) {
                switch (c.kind) {
                case AmountColumns::Kind::Code:
                    row.Text(c.field, texts.Code(run, l));
                    break;
                case AmountColumns::Kind::Remark:
                    if (const std::string remark = LineItemRemark(run, texts.Child(l));
                        !remark.empty())
                        bigo = bigo.empty() ? remark : bigo + "/" + remark;
                    break;
                case AmountColumns::Kind::Copy:
                    c.copy.Copy(row, l);
                    break;
                }
            }
            row.Text("F_BIGO", bigo);
        }
        const AmountColumns::Stage& stage = columns.Of(run, row, i);
        if (stage.unitPrice.field < 0 && stage.amount.field < 0) return;
        const StageSums::Record line = sums.At(l);
        if (stage.unitPrice.field >= 0) stage.unitPrice.Into(row, line.UnitPrice());
        if (stage.amount.field >= 0) stage.amount.Into(row, line.Amount());
    };
    return RunCompareWalk(run, hooks);
}

bool BuildRptD09(CompareRun& run) {
    LimitPrintedStages(run, 5, 1);
    CompareWalkHooks hooks;
    hooks.caption = "목록금액대비 보고서를 작성중입니다.";
    hooks.readsBack = false;
    hooks.withLines = false;
    hooks.emptyRowAfterItem = false;
    hooks.itemRow = [&run](CompareRow& row, int i, TVynTable& heads, bool first) {
        const xbase::Table& h = heads.Data();
        if (first) {
            DescriptiveColumns(row, h);
            if (row.Allowed(12, true))
                row.Text(row.SpecField(12), StripUnderscore(Trim(h.GetString("F_CODE"))));
            row.Text("F_TYPE", "M");
        }
        if (run.Flag(4 + i) != 0)
            row.Number("F_TOT" + std::to_string(i), SumOf3(h, "F_MA", "F_LA", "F_EQ"));
    };
    return RunCompareWalk(run, hooks);
}

bool RunRptD01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD01", BuildRptD01);
}

bool RunRptD09(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD09", BuildRptD09);
}

void RegisterComparisonReports(
    const std::function<void(std::string_view code, CompareEntry entry)>& registerEntry,
    const std::function<CompareRunOptions()>& options) {
    using Entry =
        bool (*)(TProjInfo&, const std::string&, const std::string&, int, const CompareRunOptions&);
    const std::pair<const char*, Entry> entries[] = {
        {"RPTD04", RunRptD04}, {"RPTD13", RunRptD13}, {"RPTD08", RunRptD08}, {"RPTD01", RunRptD01},
        {"RPTD09", RunRptD09}, {"RPTD02", RunRptD02}, {"RPTD03", RunRptD03}, {"RPTD05", RunRptD05},
        {"RPTD06", RunRptD06}, {"RPTD10", RunRptD10}, {"RPTD12", RunRptD12}, {"RPTD15", RunRptD15}};
    for (const auto& [code, run] : entries)
        registerEntry(code, [run, options](TProjInfo& p, const std::string& workDir,
                                           const std::string& name, int mode) {
            return run(p, workDir, name, mode, options ? options() : CompareRunOptions{});
        });
    registerEntry("RPTD07", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptD07(p, workDir, name, mode, options ? options() : CompareRunOptions{});
    });
}

} // namespace vyn::rpt
