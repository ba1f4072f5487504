#include "reports/dseries/escalation.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "calc/blankview.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/recordrows.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "xbase/dbfformat.h"
#include "xbase/parallel.h"

namespace vyn::rpt {

namespace {

constexpr const char* kF1 = "RptF1.DBF";
constexpr const char* kF2 = "RptF2.DBF";
constexpr const char* kCaption = "물가연동 보고서를 작성중입니다.";
constexpr int kSizeWidth = 20;
constexpr int kEscalationStages = 4;

enum Section { kMaterial, kLabour, kExpense, kTotal };
constexpr std::string_view kLabels[] = {"재료", "노무", "경비", "계"};

// The field numbers of a stage table's unit prices and amounts by section
// (material, labour, expense); -1 for a field it lacks.
struct SectionFields {
    std::array<int, 3> unit{}, amount{};
    explicit SectionFields(const xbase::Table& t)
        : unit{t.FieldIndex("F_MA0"), t.FieldIndex("F_LA0"), t.FieldIndex("F_EQ0")},
          amount{t.FieldIndex("F_MA"), t.FieldIndex("F_LA"), t.FieldIndex("F_EQ")} {}
    // The unit prices, then the amounts (the values a line keeps).
    std::vector<int> Numbers() const {
        return {unit[0], unit[1], unit[2], amount[0], amount[1], amount[2]};
    }
};
constexpr size_t kSectionNumbers = 6;

// Field `field` of `record` (an image of a record of `t`); 0 for -1.
double Value(const xbase::Table& t, const char* record, int field) {
    return field >= 0 ? t.GetDoubleIn(record, field) : 0;
}

// A bill item's code: the rule (ValidateCodePrefix, kind "A") reads only
// the first byte after the blanks, in upper case.
bool IsBillCode(std::string_view code) {
    const std::string_view c = TrimmedLeftView(code);
    if (c.empty()) return false;
    const char first = c[0] >= 'a' && c[0] <= 'z' ? static_cast<char>(c[0] - 'a' + 'A') : c[0];
    return BillCodeLetters.find(first) != std::string_view::npos;
}

// The stages' values of every section; the work table's record is the
// source of the rows.
using Record = std::array<EscalationValues, 4>;
// What each section row shows.
using Shown = std::array<EscalationRow, 4>;

// The fields a work table takes from a stage table, by their numbers in
// both (found once per stage table); F_SIZE cut on a character boundary.
class FieldCopy {
public:
    FieldCopy(const xbase::Table& out, const xbase::Table& src) {
        for (const char* f : {"F_CODE", "F_SEQ", "F_CODE1", "F_SOS", "F_DES", "F_SIZE", "F_QQTY",
                              "F_QUNIT", "F_TMOD"}) {
            const int to = out.FieldIndex(f), from = src.FieldIndex(f);
            if (to < 0 || from < 0) continue;
            const char type = out.Field(to).type;
            fields_.push_back(
                {to, from, type == 'N' || type == 'F', std::string_view(f) == "F_SIZE"});
        }
    }
    void Append(xbase::Table& out, const xbase::Table& src) const {
        RequireRptWrite(out, out.Append());
        for (const Field& f : fields_) {
            if (f.number)
                PutRptNumber(out, f.to, src.GetDouble(f.from), src);
            else
                PutRptText(out, f.to, f.size ? CutBytes(src.GetTrimmed(f.from), kSizeWidth)
                                           : src.GetTrimmed(f.from));
        }
        RequireRptWrite(out, out.Commit());
    }

private:
    struct Field {
        int to, from;
        bool number, size;
    };
    std::vector<Field> fields_;
};

// The fields of the lines' work table, in this order.
enum LineField {
    kLineCode,
    kLineSeq,
    kLineChild,
    kLineSos,
    kLineDes,
    kLineSize,
    kLineQuantity,
    kLineUnit,
    kLineTmod,
    kLineFields
};
const std::vector<FieldDef>& LineWorkFields() {
    static const std::vector<FieldDef> fields = {
        {"F_CODE", 'C', CodeWidth, 0}, {"F_SEQ", 'N', SeqWidth, 0}, {"F_CODE1", 'C', CodeWidth, 0},
        {"F_SOS", 'C', 1, 0},          {"F_DES", 'C', DesWidth, 0}, {"F_SIZE", 'C', kSizeWidth, 0},
        {"F_QQTY", 'N', 19, 7},        {"F_QUNIT", 'C', 6, 0},      {"F_TMOD", 'N', 19, 6}};
    return fields;
}

// A stage line as the lines' work table would hold it once copied
// (FieldCopy) and read back: texts cut to the work field's width (F_SIZE
// first to its width in bytes) without trailing blanks, numbers at the
// field's decimals. The walk reads the stage's line itself instead of a copy.
// The texts lie in the stage table's mapping, or in `own`, the record's copy
// when the table has none.
struct KeptLine {
    std::array<std::string_view, kLineFields> text;
    std::array<double, kLineFields> number{};
    std::vector<char> own;
};

// Without trailing blanks and NULs (as GetTrimmed reads a field); a wide
// field is mostly blanks, dropped eight at a time (each byte 0x20 or 0).
std::string_view TrimmedEnd(std::string_view t) {
    for (uint64_t w = 0; t.size() >= sizeof w; t.remove_suffix(sizeof w)) {
        std::memcpy(&w, t.data() + t.size() - sizeof w, sizeof w);
        if ((w & ~uint64_t{0x2020202020202020}) != 0) break;
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
        t.remove_suffix(1);
    return t;
}

class KeptLineReader {
public:
    // The fields the walk reads (all but F_SEQ and F_TMOD), found once per
    // stage table.
    explicit KeptLineReader(const xbase::Table& src) {
        const std::vector<FieldDef>& defs = LineWorkFields();
        for (size_t k = 0; k < kLineTmod; ++k) {
            if (k == kLineSeq) continue;
            Source f{k, src.FieldIndex(defs[k].name), 0, 0};
            if (f.from >= 0) {
                f.offset = src.Field(f.from).offset;
                f.width = src.Field(f.from).width;
            }
            (defs[k].type == 'N' ? numbers_ : texts_).push_back(f);
        }
    }
    // The texts from `record` (an image of a record of `src`) in place:
    // the line's texts lie in `record`.
    void Read(const xbase::Table& src, const char* record, KeptLine& line) const {
        const std::vector<FieldDef>& defs = LineWorkFields();
        for (const Source& f : texts_) {
            std::string_view t = TrimmedEnd(std::string_view(record + f.offset, f.width));
            if (f.k == kLineSize) t = TrimmedEnd(t.substr(0, CharBoundary(t, kSizeWidth)));
            if (const auto width = static_cast<size_t>(defs[f.k].width); t.size() > width)
                t = TrimmedEnd(t.substr(0, CharBoundary(t, width)));
            line.text[f.k] = t;
        }
        for (const Source& f : numbers_) {
            const FieldDef& d = defs[f.k];
            const double v = Value(src, record, f.from);
            double& kept = line.number[f.k];
            if (xbase::dbf::ScaledReadBack(v, d.width, d.decimals, kept)) continue;
            char digits[32];
            kept = xbase::dbf::FormatNumber(v, d.width, d.decimals, digits)
                       ? xbase::dbf::ParseNumber(
                             std::string_view(digits, static_cast<size_t>(d.width)))
                       : 0.0;
        }
    }

private:
    // A work field `k` and the stage table's field it is read from (width
    // 0 when the table lacks it).
    struct Source {
        size_t k;
        int from;
        size_t offset, width;
    };
    std::vector<Source> texts_, numbers_;
};

// The field numbers of a work table's texts (-1 for a field it lacks),
// found once per table.
struct TextFields {
    explicit TextFields(const xbase::Table& t)
        : code(t.FieldIndex("F_CODE")), child(t.FieldIndex("F_CODE1")), des(t.FieldIndex("F_DES")),
          size(t.FieldIndex("F_SIZE")), unit(t.FieldIndex("F_QUNIT")),
          quantity(t.FieldIndex("F_QQTY")), seq(t.FieldIndex("F_SEQ")), sos(t.FieldIndex("F_SOS")) {
    }
    int code, child, des, size, unit, quantity, seq, sos;
};

// The texts of a record's rows (the work table's item or line), read once
// for its four section rows: a work line's in the kept line's storage, a
// table's in its own.
struct SourceTexts {
    SourceTexts(const xbase::Table& source, const TextFields& f) {
        const auto text = [&](int i, std::string& kept) -> std::string_view {
            if (i >= 0) kept = source.GetTrimmed(i);
            return kept;
        };
        code = text(f.code, kept_[0]);
        child = TrimmedView(text(f.child, kept_[1]));
        des = text(f.des, kept_[2]);
        size = text(f.size, kept_[3]);
        unit = text(f.unit, kept_[4]);
        if (f.quantity >= 0) quantity = source.GetDouble(f.quantity);
        Settle();
    }
    explicit SourceTexts(const xbase::Table& source) : SourceTexts(source, TextFields(source)) {}
    explicit SourceTexts(const KeptLine& line)
        : code(line.text[kLineCode]), child(TrimmedView(line.text[kLineChild])),
          des(line.text[kLineDes]), size(line.text[kLineSize]), unit(line.text[kLineUnit]),
          quantity(line.number[kLineQuantity]) {
        Settle();
    }
    SourceTexts(const SourceTexts&) = delete;
    SourceTexts& operator=(const SourceTexts&) = delete;

    std::string_view code, child, des, size, unit;
    double quantity = 0;
    bool blank = false;     // neither a description nor a size
    bool billChild = false; // the child code names a bill item (IsBillCode)
    // Whether a line's rows show amounts only (EscalationRowValues).
    bool AmountsOnly(bool itemRow) const { return itemRow || child.empty() || billChild; }

private:
    void Settle() {
        blank = TrimmedView(des).empty() && TrimmedView(size).empty();
        billChild = IsBillCode(child);
    }
    std::array<std::string, 5> kept_; // texts read from a table
};

// The section rows' fields by spec number 1..16 (17: F_TYPE).
constexpr std::array<const char*, 18> kSectionFields = {
    "",       "F_DES", "F_SIZE", "F_QUNIT", "F_QQTY", "F_BIMOK", "F_TOT01", "F_TOT1", "F_TOT02",
    "F_TOT2", "F_UDV", "F_UDP",  "F_TOT03", "F_TOT3", "F_CV",    "F_CC",    "F_CODE", "F_TYPE"};

// The names a section row gives its values by spec number: -1 for a spec
// the layout leaves empty.
using SectionNames = std::array<int, 18>;
// As RecordRows names them.
SectionNames NamesOfSections(RecordRows& rows, const CompareRun& run) {
    SectionNames names{};
    for (int n = 0; n < 17; ++n)
        names[static_cast<size_t>(n)] = rows.NameId(run.Flag(n) != 0 ? kSectionFields[n] : "");
    names[17] = rows.NameId(kSectionFields[17]);
    return names;
}

// The rows of one record of the walk, put straight into the run's
// RowWriter's batch and held there until the record is complete (the page
// rules may drop it again): fields the report table lacks left out, a
// number into a text field as its text with at most two decimals. The
// section fields are looked up once, not row after row; the values are
// named by spec number (SectionNames).
class SectionRows {
public:
    // The report table's fields for the layout's specs; before any row,
    // while the run has a RowWriter.
    void Resolve(CompareRun& run) {
        writer_ = run.Writer;
        for (size_t n = 0; n < kSectionFields.size(); ++n) {
            const bool printed = n == 17 || (n > 0 && run.Flag(static_cast<int>(n)) != 0);
            names_[n] = printed ? static_cast<int>(n) : -1;
            bool numeric = false;
            fields_[n] = printed ? writer_->Field(kSectionFields[n], numeric) : -1;
            numeric_[n] = numeric;
            // Only read here: the field list stays as it is while rows go in.
            blankText_[n] =
                fields_[n] >= 0 && run.ReportTable->Data().Field(fields_[n]).type == 'C';
        }
        bool numeric = false;
        pageField_ = writer_->Field("F_PAGE", numeric);
        for (size_t k = kMaterial; k <= kTotal; ++k)
            labels_[k] = writer_->Constant(kLabels[k]);
    }
    const SectionNames& Names() const { return names_; }

    void Add(int page = 0) {
        if (rows_++ == 0)
            mark_ = writer_->Hold();
        else
            writer_->EndRow();
        writer_->BeginRow(page, pageField_);
    }
    // An empty text into a character field is left out: a row begins blank.
    void Text(int name, std::string_view text) {
        if (const int field = FieldOf(name);
            field >= 0 && !(text.empty() && blankText_[static_cast<size_t>(name)]))
            writer_->Value(field, RowValue::Text, text, 0);
    }
    // The section's label (as Text), kept by the writer.
    void Label(int name, Section section) {
        if (const int field = FieldOf(name); field >= 0)
            writer_->ConstantText(field, labels_[static_cast<size_t>(section)]);
    }
    void Number(int name, double value) {
        if (const int field = FieldOf(name); field >= 0)
            writer_->Value(field,
                           numeric_[static_cast<size_t>(name)] ? RowValue::Number
                                                               : RowValue::NumberText,
                           {}, value);
    }
    int Size() const { return rows_; }
    void Drop() {
        if (rows_ > 0) writer_->Drop(mark_);
        rows_ = 0;
    }
    // The rows go on to the report table.
    void Write() {
        if (rows_ == 0) return;
        writer_->EndRow();
        writer_->Keep();
        rows_ = 0;
    }

private:
    int FieldOf(int name) const { return name >= 0 ? fields_[static_cast<size_t>(name)] : -1; }

    RowWriter* writer_ = nullptr;
    RowWriter::Mark mark_{};
    int rows_ = 0; // since the mark
    SectionNames names_{}, fields_{};
    std::array<bool, 18> numeric_{}, blankText_{};
    int pageField_ = -1;
    std::array<uint32_t, 4> labels_{}; // the writer's Constant() by section
};

// The section's label into a row.
void Label(SectionRows& rows, int name, Section section) {
    rows.Label(name, section);
}
void Label(RecordRows& rows, int name, Section section) {
    rows.Text(name, kLabels[section]);
}

// One section row: the texts on the material row, the label, the values.
// `shown`, when given, is EscalationRowValues of `v` made beforehand.
template <class Rows>
void SectionRow(Section section, bool showRate, const SourceTexts& source, Rows& rows,
                const SectionNames& names, const EscalationValues& v, bool itemRow, int page = 0,
                const EscalationRow* shown = nullptr) {
    rows.Add(page);
    if (itemRow) rows.Text(names[17], "M");
    const auto field = [&names](int n) { return names[static_cast<size_t>(n)]; };
    if (section == kMaterial) {
        std::string room; // a line's child code behind two blanks, a converted description
        if (itemRow) {
            rows.Text(field(16), StrippedOfUnderscore(TrimmedView(source.code)));
        } else {
            room.assign("  ").append(StrippedOfUnderscore(source.child));
            rows.Text(field(16), room);
        }
        rows.Text(field(1), ConvertLevelMark(source.des, room));
        rows.Text(field(2), TrimmedView(source.size));
        rows.Text(field(3), TrimmedView(source.unit));
        if (source.quantity != 0) rows.Number(field(4), source.quantity);
    }
    Label(rows, field(5), section);
    if (source.blank) return;

    const EscalationRow r =
        shown ? *shown : EscalationRowValues(v, source.AmountsOnly(itemRow), section == kTotal);
    const auto nonZero = [&](int n, double value) {
        if (value != 0) rows.Number(field(n), value);
    };
    nonZero(6, r.p[1]);
    nonZero(7, r.q[1]);
    nonZero(8, r.p[2]);
    nonZero(9, r.q[2]);
    nonZero(10, r.p[3]);
    if (showRate && section != kTotal) rows.Number(field(11), r.rate);
    nonZero(12, r.p[4]);
    nonZero(13, r.q[4]);
    nonZero(14, r.f);
    nonZero(15, r.sum);
}

class RptD08 {
public:
    explicit RptD08(CompareRun& run) : run_(run), perPage_(std::max(run.RowsPerPage - 1, 1)) {}

    bool Build() {
        run_.HeadTableIndex = run_.Opt1 == "NP" ? 1 : 3;
        run_.LineTableIndex = run_.Opt1 == "NP" ? 0 : 2;
        if (!ResolveStages()) return false;
        SaveStagePositions(run_, run_.StageCount);
        StageHold held(run_); // let go once the positions are put back
        bool ok = Prepare();
        if (ok) {
            // Some 1.4 million rows for 20,000 items: written by a thread of
            // their own while the machine has an idle core, their images
            // made by one more while it has two, by two while it has three,
            // as whole record images either way. With one thread beside the
            // build, the build makes the images of a batch while the thread
            // is behind.
            RowWriter writer(run_, static_cast<int>(std::min(xbase::BulkThreads(), 4u)) - 1,
                             /*balance=*/true);
            ok = Walk();
            writer.Finish();
        }
        RestoreStagePositions(run_, run_.StageCount);
        f2_.Close();
        EndRptProgress();
        if (!held.Release() || !ok) return false;
        if (run_.RowsWritten > 0) return true;
        ShowMessage(MsgKind::Warning, kEmptyScopeText, "경고");
        return false;
    }

private:
    // Every stage of PROJ part 6 must name an open project.
    bool ResolveStages() {
        run_.StageSlots.fill(0);
        run_.StageCount = std::clamp(GetRptFieldInt(6, GetRptInfoValue(run_.LayoutMemo, kProj), 1),
                                     0, kMaxStages);
        const std::string list = GetRptInfoValue(run_.LayoutMemo, kProjList);
        for (int i = 1; i <= run_.StageCount; ++i) {
            const std::string name = GetRptField(i, list, "");
            int slot = 0;
            for (int k = 1; k <= OpenStageCount(run_) && slot == 0; ++k)
                if (TProjInfo* p = OpenStageSlot(run_, k); p && Trim(p->Code) == name) slot = k;
            if (slot == 0) {
                ShowMessage(MsgKind::Error, name + "프로젝트가 현재 실행중이 아닙니다", "오류");
                return false;
            }
            run_.StageSlots[static_cast<size_t>(i)] = slot;
        }
        return true;
    }

    bool Prepare() {
        if (const std::string fault = CreateEscalationTempTables(run_); !fault.empty()) {
            ShowWorkTableFault(run_.WorkDir, fault);
            return false;
        }
        if (!FillEscalationTempTables(run_, &records_)) return false;
        if (!OpenRptWorkTable(f2_, run_.WorkDir, kF2)) return false;
        headFields_.emplace(f2_.Data());
        StartRptProgress(static_cast<int>(records_.WorkCount(false)), kCaption);
        for (int s = 1; s <= kEscalationStages; ++s)
            if (TProjInfo* p = Stage(s)) {
                p->Table(run_.HeadTableIndex).SetOrder(1);
                p->Table(run_.LineTableIndex).SetOrder(1);
            }
        return true;
    }

    // The stage's project; stages beyond PROJ's count hold nothing. Looked
    // up once per build: line after line asks.
    TProjInfo* Stage(int s) {
        if (!stagesKnown_) {
            for (int k = 1; k <= kMaxStages; ++k)
                stages_[static_cast<size_t>(k)] = k <= run_.StageCount ? run_.Stage(k) : nullptr;
            stagesKnown_ = true;
        }
        return s >= 1 && s <= kMaxStages ? stages_[static_cast<size_t>(s)] : nullptr;
    }

    // The section values of stage s from `record`, an image of a record of
    // `t` (fields `f`): a head (amounts only) or a line; the total row sums
    // the three sections.
    static void Read(Record& r, int s, const xbase::Table& t, const SectionFields& f,
                     const char* record, bool line) {
        std::array<double, kSectionNumbers> values{};
        for (size_t k = kMaterial; k < kTotal; ++k) {
            values[k] = line ? Value(t, record, f.unit[k]) : 0;
            values[3 + k] = Value(t, record, f.amount[k]);
        }
        Take(r, s, values.data());
    }
    // The same from a line's kept numbers (SectionFields::Numbers order).
    static void Take(Record& r, int s, const double* values) {
        const size_t stage = static_cast<size_t>(s);
        auto& total = r[kTotal];
        for (size_t k = kMaterial; k < kTotal; ++k) {
            r[k].p[stage] = values[k];
            r[k].q[stage] = values[3 + k];
            total.p[stage] += r[k].p[stage];
            total.q[stage] += r[k].q[stage];
        }
    }

    void Count() {
        // The page is seldom full: no division row after row.
        if (++run_.RowInPage >= perPage_ && run_.RowInPage % perPage_ == 0) {
            run_.RowInPage = 0;
            ++page_;
        }
    }

    // `shown`: the rows' values made beforehand (EscalationRowValues).
    void WriteRecord(SectionRows& rows, const SourceTexts& source, const Record& r, bool showRate,
                     bool itemRow, const Shown* shown = nullptr) {
        for (int k = kMaterial; k <= kTotal; ++k) {
            SectionRow(static_cast<Section>(k), showRate, source, rows, rows.Names(),
                       r[static_cast<size_t>(k)], itemRow, page_,
                       shown ? &(*shown)[static_cast<size_t>(k)] : nullptr);
            ++run_.RowsWritten;
            Count();
        }
    }

    // A stage's tables as the walk's readers see them: records read by
    // number (in place, else copied: RecordOf), the tables never moved, so
    // that several readers may read at once; their fields found once.
    struct StageTables {
        xbase::Table* lines = nullptr; // nullptr: no such stage
        xbase::Table* heads = nullptr;
        std::optional<KeptLineReader> kept;
        std::optional<SectionFields> lineFields, headFields;
    };
    // What one reader keeps from line to line.
    struct Reading {
        std::string item;        // the item of the line last read
        uint32_t head = 0;       // its record in the heads' work table (0: none)
        std::vector<char> image; // a record image, any stage table's
    };
    // The stages' tables made ready for the readers; before any reads.
    void KnowStageTables() {
        for (int s = 1; s <= kMaxStages; ++s)
            if (TProjInfo* p = Stage(s)) {
                StageTables& t = tables_[static_cast<size_t>(s)];
                t.lines = &p->Table(run_.LineTableIndex).Data();
                t.heads = &p->Table(run_.HeadTableIndex).Data();
                for (xbase::Table* table : {t.lines, t.heads}) {
                    table->PrepareReaders();
                    imageSize_ = std::max<size_t>(imageSize_, table->RecordLength());
                }
                t.kept.emplace(*t.lines);
                t.lineFields.emplace(*t.lines);
                t.headFields.emplace(*t.heads);
            }
    }
    // Record `recno` of `t`: in place when it can be, else copied into the
    // reading's image; nullptr when there is no such record.
    static const char* RecordOf(xbase::Table& t, uint32_t recno, Reading& reading) {
        if (const char* in = t.MappedRecordAt(recno)) return in;
        return t.ReadRecordAt(recno, reading.image.data()) ? reading.image.data() : nullptr;
    }
    const StageTables& Tables(int s) const {
        static const StageTables none;
        return s >= 1 && s <= kMaxStages ? tables_[static_cast<size_t>(s)] : none;
    }
    // The values of item `code` from every stage's head into `r`; its
    // record in the heads' work table into the reading.
    void ReadItem(const std::string& code, Record& r, Reading& reading) const {
        r = {};
        const std::string key = RptCodeKey(Trim(code));
        std::array<uint32_t, kEscalationStages + 1> records{};
        {
            // The records' head lookups follow the keys asked before: one
            // reader at a time.
            const std::lock_guard<std::mutex> hold(headLookup_);
            for (int s = 1; s <= kEscalationStages; ++s)
                if (Tables(s).heads) records[static_cast<size_t>(s)] = records_.Find(s, true, key);
            reading.head = records_.Work(true, key);
        }
        for (int s = 1; s <= kEscalationStages; ++s) {
            const StageTables& t = Tables(s);
            if (const uint32_t record = records[static_cast<size_t>(s)]; record != 0)
                if (const char* image = RecordOf(*t.heads, record, reading))
                    Read(r, s, *t.heads, *t.headFields, image, false);
        }
    }

    // The item row of `code` with its values `r` (ReadItem); `shown`, when
    // given, its rows' values.
    void Item(const std::string& code, const Record& r, const Shown* shown) {
        WriteRecord(rows_, SourceTexts(f2_.Data(), *headFields_), r, !IsBillCode(code), true,
                    shown);
        rows_.Write();
    }

    // A work line read ahead of its rows: the line as the lines' work table
    // would hold it and its stages' section values.
    struct Ahead {
        StageRecords::WorkRecord at;
        bool read = false; // false: the line cannot be read
        KeptLine line;
        Record values{};
        // With `shown`, the section rows' values (made on a reader thread).
        Shown rowValues{};
        // The item's record in the heads' work table (0: outside the scope);
        // at an item's first line its values (ReadItem) and, with
        // `itemShown`, its rows' values.
        uint32_t head = 0;
        Record item{};
        Shown itemRows{};
        bool held = false; // a stage holds the line
        bool shown = false, itemRead = false, itemShown = false;
    };

    // Work line `at` read into `a`: the line from the stage line it would
    // have been copied from, the values from every stage holding it, its
    // item's work record, and at an item's first line the item's values.
    // Reads only the stages' tables (by record, never moving them) and the
    // records, never what the rows are written from.
    void ReadAhead(const StageRecords::WorkRecord& at, Ahead& a, Reading& reading) const {
        a.at = at;
        a.read = a.shown = a.itemRead = a.itemShown = false;
        const StageTables& from = Tables(at.stage);
        const char* image = from.lines ? RecordOf(*from.lines, at.recno, reading) : nullptr;
        if (!image) return;
        if (image == reading.image.data()) { // a copy: the next read takes its place
            a.line.own.assign(image, image + from.lines->RecordLength());
            image = a.line.own.data();
        }
        from.kept->Read(*from.lines, image, a.line);
        a.read = true;
        // The lines come in key order: an item's lines one after the other.
        if (const std::string_view code = a.line.text[kLineCode]; code != reading.item) {
            reading.item = code;
            ReadItem(reading.item, a.item, reading);
            a.itemRead = true;
        }
        a.head = reading.head;
        Record& r = a.values;
        r = {};
        a.held = false;
        for (int s = 1; s <= kEscalationStages; ++s) {
            const StageTables& t = Tables(s);
            // The walk's records know the stages' line holders: no key lookup.
            const uint32_t record = t.lines ? records_.LineRecord(s, at) : 0;
            if (record == 0) continue;
            if (const double* kept = records_.LineNumbers(s, record)) {
                Take(r, s, kept);
            } else {
                const char* line = RecordOf(*t.lines, record, reading);
                if (!line) continue;
                Read(r, s, *t.lines, *t.lineFields, line, true);
            }
            a.held = true;
        }
        if (a.held)
            for (EscalationValues& v : r)
                v.presetRate = EscalationPresetRate(v);
    }
    // The section rows' values of a line read ahead (none for a blank line
    // or one not read), and at an item's first line the item rows'. Made on
    // the reader thread, they spare the build's;
    // on the build's own they would cost the same here as there, and more
    // for the copies. Apart from ReadAhead, which stays small enough to be
    // inlined.
    static void RowValuesAhead(Ahead& a) {
        if (!a.read) return;
        if (a.itemRead) {
            for (size_t k = kMaterial; k <= kTotal; ++k)
                a.itemRows[k] = EscalationRowValues(a.item[k], true, k == kTotal);
            a.itemShown = true;
        }
        if (const SourceTexts texts(a.line); !texts.blank) {
            for (size_t k = kMaterial; k <= kTotal; ++k)
                a.rowValues[k] =
                    EscalationRowValues(a.values[k], texts.AmountsOnly(false), k == kTotal);
            a.shown = true;
        }
    }

    // The work lines in key order, read ahead (ReadAhead) a batch at a time:
    // on threads of their own while the machine has idle cores (the build
    // then writes the rows of one batch while the next ones are read), else
    // on the caller's. With several readers the batches go to them in turn,
    // each reader with its own place in the lines; the build takes the
    // batches in order, so the rows come out as with one.
    class LinesAhead {
    public:
        LinesAhead(RptD08& build, size_t readers)
            : build_(build), slots_(std::max<size_t>(2 * readers, 1)) {
            for (size_t r = 0; r < std::max<size_t>(readers, 1); ++r) {
                places_.push_back({StageRecords::WorkCursor(build.records_, false), 0, {}});
                places_.back().reading.image.resize(build.imageSize_);
            }
            for (size_t r = 0; r < readers; ++r)
                threads_.emplace_back([this, r, readers] { Run(r, readers); });
        }
        ~LinesAhead() {
            {
                const std::lock_guard<std::mutex> hold(lock_);
                stop_ = true;
            }
            changed_.notify_all();
            for (std::thread& t : threads_)
                t.join();
        }
        LinesAhead(const LinesAhead&) = delete;
        LinesAhead& operator=(const LinesAhead&) = delete;

        // The next line; nullptr after the last. A failure of a reader is
        // raised here, once the lines read before it are taken.
        const Ahead* Next() {
            Batch* b = &slots_[taking_ % slots_.size()];
            if (at_ < have_) return &b->lines[at_++];
            at_ = 0;
            if (threads_.empty()) { // one line at a time: it stays in the cache
                Fill(*b, places_[0], places_[0].index, 1, false);
                have_ = b->count;
                return have_ > 0 ? &b->lines[at_++] : nullptr;
            }
            if (taken_ && have_ < kBatchLines) return nullptr; // the last batch is done
            std::unique_lock<std::mutex> hold(lock_);
            if (taken_) { // done with it: its reader may fill it again
                b->full = false;
                changed_.notify_all();
                b = &slots_[++taking_ % slots_.size()];
            }
            taken_ = true;
            changed_.wait(hold, [&] { return b->full || (failed_ && taking_ >= failedBatch_); });
            if (!b->full) std::rethrow_exception(std::exchange(failed_, nullptr));
            have_ = b->count;
            return have_ > 0 ? &b->lines[at_++] : nullptr;
        }

    private:
        static constexpr size_t kBatchLines = 1024;
        struct Batch {
            std::vector<Ahead> lines = std::vector<Ahead>(kBatchLines);
            size_t count = 0;
            bool full = false; // filled, not yet taken back (threaded)
        };
        // A reader's place: its cursor, the lines it has passed, its reading.
        struct Place {
            StageRecords::WorkCursor cursor;
            size_t index;
            Reading reading;
        };
        // Up to `most` lines from line `first` on (the cursor moved there
        // first) into `b`.
        void Fill(Batch& b, Place& p, size_t first, size_t most, bool rowValues) {
            if (p.index < first) {
                for (; p.index < first && !p.cursor.Done(); ++p.index)
                    p.cursor.Next();
                p.reading.item.clear(); // the line before is another reader's
            }
            b.count = 0;
            for (; b.count < most && !p.cursor.Done(); p.cursor.Next(), ++p.index) {
                Ahead& a = b.lines[b.count++];
                build_.ReadAhead(p.cursor.Current(), a, p.reading);
                if (rowValues) RowValuesAhead(a);
            }
        }
        // Reader `r` of `readers`: batches r, r + readers, ... until one is
        // short (the last: the build takes none after it).
        void Run(size_t r, size_t readers) {
            size_t batch = r;
            try {
                for (;; batch += readers) {
                    Batch& b = slots_[batch % slots_.size()];
                    {
                        std::unique_lock<std::mutex> hold(lock_);
                        changed_.wait(hold, [&] { return !b.full || stop_; });
                        if (stop_ || (failed_ && batch > failedBatch_)) return;
                    }
                    Fill(b, places_[r], batch * kBatchLines, kBatchLines, true);
                    const bool last = b.count < kBatchLines;
                    {
                        const std::lock_guard<std::mutex> hold(lock_);
                        b.full = true;
                    }
                    changed_.notify_all();
                    if (last) return;
                }
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock_);
                if (!failed_ || batch < failedBatch_) {
                    failed_ = std::current_exception();
                    failedBatch_ = batch;
                }
            }
            changed_.notify_all();
        }

        RptD08& build_;
        // Batch k in slot k % size: each reader fills two in turn.
        std::vector<Batch> slots_;
        std::vector<Place> places_; // by reader
        // The batch the build takes its lines from (once taken_), the lines
        // it holds and the next one taken.
        size_t taking_ = 0, have_ = 0, at_ = 0;
        bool taken_ = false;
        std::mutex lock_;
        std::condition_variable changed_;
        bool stop_ = false;
        std::exception_ptr failed_;
        size_t failedBatch_ = 0; // the batch failed_ came from
        std::vector<std::thread> threads_;
    };

    // Work line `a`; false after a cancel.
    bool Line(const Ahead& a) {
        const KeptLine& w = a.line;
        const std::string_view code = w.text[kLineCode];
        if (code != current_) {
            if (a.head == 0 || !f2_.Go(a.head)) return true; // outside the scope
            // An item's first line: the item read with it.
            current_ = code;
            Item(current_, a.item, a.itemShown ? &a.itemRows : nullptr);
            currentIsBill_ = IsBillCode(code);
        }
        SectionRows& rows = rows_;
        const SourceTexts texts(w);
        if (texts.blank) {
            for (int k = 0; k < 4; ++k) {
                rows.Add(page_);
                Count();
            }
        } else {
            const std::string_view child = texts.child;
            bool showRate = child.empty() || !texts.billChild;
            if (currentIsBill_ && !child.empty() && child[0] == 'F') showRate = false;
            WriteRecord(rows, texts, a.values, showRate, false, a.shown ? &a.rowValues : nullptr);
        }
        if (!TrimmedLeftView(w.text[kLineSos]).starts_with('S')) {
            rows.Write();
            return StepRptProgress(1, page_, caption_);
        }
        if (run_.RowInPage / 4 >= 2) {
            rows.Write();
            FillRestOfPage(run_, page_, perPage_);
        } else if (TrimmedView(w.text[kLineChild]).empty() &&
                   TrimmedView(w.text[kLineDes]).empty()) {
            run_.RowInPage = std::max(run_.RowInPage - rows.Size(), 0); // the four rows go again
            rows.Drop();
        } else {
            rows.Write();
        }
        return true;
    }

    // The threads reading the lines ahead: one while the machine has a core
    // beside the build's and the writer's, a second while it has six.
    static size_t Readers() {
        const unsigned n = xbase::BulkThreads();
        return n > 5 ? 2 : n > 2 ? 1 : 0;
    }

    bool Walk() {
        run_.RowInPage = 0;
        run_.RowsWritten = 0;
        rows_.Resolve(run_);
        KnowStageTables(); // before the lines are read ahead
        // The lines are read from the stages' tables only, the rows written
        // from the heads' work table.
        LinesAhead lines(*this, Readers());
        while (const Ahead* a = lines.Next())
            if (!a->read || !Line(*a)) break; // cancelled: the rows so far stay
        return true;
    }

    CompareRun& run_;
    StageRecords records_;
    TVynTable f2_;
    SectionRows rows_;
    std::optional<TextFields> headFields_;
    std::array<StageTables, kMaxStages + 1> tables_;
    size_t imageSize_ = 0;          // the longest record of tables_
    mutable std::mutex headLookup_; // ReadItem's
    std::array<TProjInfo*, kMaxStages + 1> stages_{};
    bool stagesKnown_ = false;
    std::string current_;
    const std::string caption_ = kCaption; // made once, told at every line
    bool currentIsBill_ = false;           // IsBillCode(current_)
    int perPage_;
    int page_ = 1;
};

} // namespace

double EscalationPresetRate(const EscalationValues& v) {
    const double p1 = v.p[1], p2 = v.p[2], p3 = v.p[3];
    if (p1 < p2 && p2 < p3) return 100;
    if (p2 >= p1 && p2 >= p3 && p1 < p3) return 0;
    return p1 != 0 ? CutDecimals(p3 / p1 * 100 - 100, 2) : 0;
}

EscalationRow EscalationRowValues(const EscalationValues& v, bool amountsOnly, bool total) {
    EscalationRow r;
    r.p = v.p;
    r.q = v.q;
    const auto& p = r.p;
    const auto& q = r.q;
    r.rate = v.presetRate;
    bool amountMode = false;
    for (int s = 1; s <= kEscalationStages; ++s)
        amountMode =
            amountMode || (p[static_cast<size_t>(s)] == 0 && q[static_cast<size_t>(s)] != 0);
    if (amountMode) {
        r.p = {};
        if (q[1] < q[2] && q[2] < q[3])
            r.rate = q[2] != 0 ? CutDecimals(q[4] / q[2] * 100, 2) : 0;
        else
            r.rate = q[1] != 0 ? CutDecimals(q[3] / q[1] * 100 - 100, 2) : 0;
        r.f = 0;
        r.p[3] = q[3];
        r.p[4] = q[4];
    } else {
        if (p[1] < p[2] && p[2] < p[3]) r.rate = p[2] != 0 ? CutDecimals(p[4] / p[2] * 100, 2) : 0;
        r.f = p[2] + p[4];
    }
    r.sum = q[2] + q[4];
    if (amountsOnly) {
        r.p = {};
        r.f = 0;
    }
    if (!total && r.p[1] == 0 && r.p[2] == 0 && r.p[3] == 0 && r.p[4] == 0) r.rate = 0;
    if (r.p[2] == 0) r.p[4] = 0;
    return r;
}

void BuildRptD08Material(bool showRate, const xbase::Table& source, RecordRows& rows,
                         const CompareRun& run, const EscalationValues& v, bool itemRow) {
    SectionRow(kMaterial, showRate, SourceTexts(source), rows, NamesOfSections(rows, run), v,
               itemRow);
}

void BuildRptD08Labour(bool showRate, const xbase::Table& source, RecordRows& rows,
                       const CompareRun& run, const EscalationValues& v, bool itemRow) {
    SectionRow(kLabour, showRate, SourceTexts(source), rows, NamesOfSections(rows, run), v,
               itemRow);
}

void BuildRptD08Expense(bool showRate, const xbase::Table& source, RecordRows& rows,
                        const CompareRun& run, const EscalationValues& v, bool itemRow) {
    SectionRow(kExpense, showRate, SourceTexts(source), rows, NamesOfSections(rows, run), v,
               itemRow);
}

void BuildRptD08Total(bool showRate, const xbase::Table& source, RecordRows& rows,
                      const CompareRun& run, const EscalationValues& v, bool itemRow) {
    SectionRow(kTotal, showRate, SourceTexts(source), rows, NamesOfSections(rows, run), v, itemRow);
}

std::string CreateEscalationTempTables(const CompareRun& run) {
    const std::vector<FieldDef>& lines = LineWorkFields();
    const std::vector<FieldDef> heads = {{"F_CODE", 'C', CodeWidth, 0},
                                         {"F_DES", 'C', DesWidth, 0},
                                         {"F_SIZE", 'C', kSizeWidth, 0},
                                         {"F_QQTY", 'N', 19, 7},
                                         {"F_QUNIT", 'C', 6, 0}};
    std::string fault = MakeRptWorkTable(run.WorkDir, "RptF1", kF1, lines, run.Sweep);
    if (fault.empty()) fault = MakeRptWorkTable(run.WorkDir, "RptF2", kF2, heads, run.Sweep);
    return fault;
}

namespace {

// The stages' line keys into the records, each stage after the earlier
// ones; every line first met is copied into the work table `f1`.
void AdoptStageLines(const CompareRun& run, const std::vector<int>& stages,
                     std::vector<StageLineKeys>& stageKeys, StageRecords& records, TVynTable& f1) {
    std::vector<int> earlier;
    for (size_t v = 0; v < stages.size(); ++v) {
        const int i = stages[v];
        earlier.assign(stages.begin(), stages.begin() + static_cast<std::ptrdiff_t>(v));
        TVynTable& lines = run.Stage(i)->Table(run.LineTableIndex);
        const xbase::Table& src = lines.Data();
        const FieldCopy copy(f1.Data(), src);
        StageLineKeys& keys = stageKeys[v];
        const uint32_t base = records.Adopt(i, false, keys.TakeText(), keys.Count());
        const std::string_view text = records.Text(i, false);
        std::string_view last;
        keys.ForEachInOrder([&](const StageLineKeys::Entry& e) {
            const std::string_view key = text.substr(base + e.at, e.length());
            uint32_t work = 0;
            if (records.IsNew(i, false, key, last, earlier)) {
                lines.Go(e.recno);
                copy.Append(f1.Data(), src);
                work = f1.Data().RecNo();
            }
            records.AddAt(i, false, base + e.at, e.length(), e.recno, work);
            last = key;
        });
        keys = {}; // its entries are done with
    }
}

// f(v) for each v in [0, n), the last first, on up to BulkThreads() threads
// at once; a failure of any is raised once all are done.
template <class F> void EachStageAtOnce(size_t n, F&& f) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::exception_ptr failed;
    xbase::ForSlices(n, std::min<size_t>(n, xbase::BulkThreads()), [&](size_t, size_t, size_t) {
        try {
            for (size_t k; (k = next++) < n;)
                f(n - 1 - k);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!failed) failed = std::current_exception();
        }
    });
    if (failed) std::rethrow_exception(failed);
}

// A part of a stage's entries worth a thread of its own holds this many.
constexpr size_t kPartEntries = 256;

// The stages' line keys into the records for a walk that reads the lines
// from the stages: the same records as one stage after the other gives
// (a line is written by the first stage holding its key, work lines
// numbered in that order from 1), each stage told the lines it holds
// (HoldsLine: the records know the stages' line holders already, and the
// keys' entries are in key order in memory). The stages go at the same
// time: first each finds, line by
// line, whether it met the key already, else the first earlier stage
// holding it (the earlier stages' keys read, not their records); then,
// with each stage's first work line known, each puts its lines in.
void AdoptStageLinesAtOnce(const std::vector<int>& stages, std::vector<StageLineKeys>& stageKeys,
                           StageRecords& records) {
    const size_t n = stages.size();
    std::vector<const BigVector<StageLineKeys::Entry>*> entries;
    for (const StageLineKeys& keys : stageKeys)
        entries.push_back(&keys.Entries()); // in key order in memory already
    // By stage and entry: `holder` the earlier stage (index + 1) that writes
    // the line, `ref` its entry there; else (holder 0) `ref` the line's
    // number among those the stage writes (from 1), or 0 for a key met
    // again. `written`: the lines each stage writes.
    struct Found {
        BigVector<uint8_t> holder;
        BigVector<uint32_t> ref;
        uint32_t written = 0;
    };
    std::vector<Found> found(n);
    // Each stage's entries in parts read at the same time (the later stages,
    // looking through more earlier ones, first): a part's cursors start at
    // its first key, and its lines are numbered from 1, then after the
    // earlier parts' of its stage.
    struct Part {
        size_t stage, begin, end;
        uint32_t written = 0, before = 0;
    };
    std::vector<Part> parts;
    for (size_t v = 0; v < n; ++v) {
        const size_t size = entries[v]->size();
        const size_t count = std::clamp<size_t>(size / kPartEntries, 1, xbase::BulkThreads());
        for (size_t s = 0; s < count; ++s)
            parts.push_back(
                {v, xbase::SliceStart(size, count, s), xbase::SliceStart(size, count, s + 1)});
        found[v].holder.resize(size); // every entry written by its part
        found[v].ref.resize(size);
    }
    EachStageAtOnce(parts.size(), [&](size_t p) {
        Part& part = parts[p];
        const size_t v = part.stage;
        const StageLineKeys& keys = stageKeys[v];
        const auto& own = *entries[v];
        Found& f = found[v];
        if (part.begin == part.end) return;
        // A cursor in each earlier stage's keys.
        std::vector<size_t> at(v, 0);
        const std::string_view start = keys.Key(own[part.begin]);
        for (size_t u = 0; u < v; ++u)
            at[u] = static_cast<size_t>(
                std::lower_bound(
                    entries[u]->begin(), entries[u]->end(), start,
                    [&keys = stageKeys[u]](const StageLineKeys::Entry& e, std::string_view k) {
                        return keys.Key(e) < k;
                    }) -
                entries[u]->begin());
        std::string_view last = part.begin > 0 ? keys.Key(own[part.begin - 1]) : std::string_view();
        for (size_t k = part.begin; k < part.end; ++k) {
            const std::string_view key = keys.Key(own[k]);
            f.holder[k] = 0;
            f.ref[k] = 0;
            if (k > 0 && key == last) continue; // met again
            last = key;
            for (size_t u = 0; u < v; ++u) {
                const auto& other = *entries[u];
                size_t& c = at[u];
                // One comparison a key passed: below, then equal or not.
                int order = 1;
                while (c < other.size() && (order = stageKeys[u].Key(other[c]).compare(key)) < 0)
                    ++c;
                if (c < other.size() && order == 0) {
                    f.holder[k] = static_cast<uint8_t>(u + 1);
                    f.ref[k] = static_cast<uint32_t>(c);
                    break;
                }
            }
            if (f.holder[k] == 0) f.ref[k] = ++part.written;
        }
    });
    for (Part& part : parts) {
        part.before = found[part.stage].written;
        found[part.stage].written += part.written;
    }
    EachStageAtOnce(parts.size(), [&](size_t p) {
        const Part& part = parts[p];
        if (part.before == 0) return;
        Found& f = found[part.stage];
        for (size_t k = part.begin; k < part.end; ++k)
            if (f.holder[k] == 0 && f.ref[k] != 0) f.ref[k] += part.before;
    });
    std::vector<uint32_t> first(n, 0); // the work lines before each stage's
    for (size_t v = 1; v < n; ++v)
        first[v] = first[v - 1] + found[v - 1].written;
    // Each stage's keys and numbers go to the records; its lines are put in
    // by the parts again.
    std::vector<uint32_t> base(n);
    for (size_t v = 0; v < n; ++v) {
        const int i = stages[v];
        StageLineKeys& keys = stageKeys[v];
        const size_t count = keys.Count();
        base[v] = records.Adopt(i, false, keys.TakeText(), count);
        records.MakeLineRoom(i, entries[v]->size());
        records.AdoptLineNumbers(i, keys.TakeNumbers(), kSectionNumbers);
    }
    EachStageAtOnce(parts.size(), [&](size_t p) {
        const Part& part = parts[p];
        const size_t v = part.stage;
        const int i = stages[v];
        const Found& f = found[v];
        const auto& own = *entries[v];
        for (size_t k = part.begin; k < part.end; ++k) {
            const StageLineKeys::Entry& e = own[k];
            const size_t holder = f.holder[k];
            const uint32_t work = holder == 0 && f.ref[k] ? first[v] + f.ref[k] : 0;
            const uint32_t held = holder ? first[holder - 1] + found[holder - 1].ref[f.ref[k]] : 0;
            if (held || work) records.HoldsLine(i, held ? held : work, e.recno);
            records.PutLineAt(i, k, base[v] + e.at, e.length(), e.recno, work);
        }
    });
    for (StageLineKeys& keys : stageKeys)
        keys = {}; // their entries are done with
}

// The heads of every stage within PRINTSCOPE into the work table `f2`, each
// written by the first stage holding it; false on a cancel.
bool FillStageHeads(const CompareRun& run, const std::vector<int>& stages, StageRecords& records,
                    TVynTable& f2) {
    const std::string scope = GetRptInfoValue(run.LayoutMemo, kPrintScope);
    const std::string first = Trim(GetRptField(2, scope, ""));
    const std::string last = Trim(GetRptField(3, scope, ""));
    long long total = 0;
    for (int i : stages)
        total += run.Stage(i)->Table(run.HeadTableIndex).Data().PhysicalCount();
    PercentSteps progress(total, "임시화일2를 작성중입니다.");
    std::vector<int> earlier;
    for (size_t v = 0; v < stages.size(); ++v) {
        const int i = stages[v];
        earlier.assign(stages.begin(), stages.begin() + static_cast<std::ptrdiff_t>(v));
        TVynTable& heads = run.Stage(i)->Table(run.HeadTableIndex);
        heads.SetOrder(1);
        const xbase::Table& src = heads.Data();
        const FieldCopy copy(f2.Data(), src);
        const int codeField = src.FieldIndex("F_CODE");
        if (first.empty())
            heads.GoTop();
        else
            heads.Engine().SeekSoft(first);
        std::string lastKey;
        for (; !heads.Eof(); heads.Skip()) {
            const std::string code = Trim(src.GetString(codeField));
            if (!last.empty() && code > last) break; // an empty end is open ("_" codes too)
            std::string key = RptCodeKey(code);
            const bool write = records.IsNew(i, true, key, lastKey, earlier);
            if (write) copy.Append(f2.Data(), src);
            records.Add(i, true, key, src.RecNo(), write ? f2.Data().RecNo() : 0);
            lastKey = std::move(key);
            if (!progress.Read()) {
                EndRptProgress();
                return false;
            }
        }
    }
    EndRptProgress();
    return true;
}

} // namespace

bool FillEscalationTempTables(const CompareRun& run, StageRecords* records) {
    std::vector<int> stages;
    for (int i = 1; i <= run.StageCount; ++i)
        if (run.Stage(i)) stages.push_back(i);
    // The keys met are kept in memory; each tag is built once its table is
    // full, or not at all when the walk takes the order from the records.
    const bool indexed = !records;
    StageRecords own;
    if (!records) records = &own;
    TVynTable f1, f2;
    if (!OpenRptWorkTable(f1, run.WorkDir, kF1) || !f1.Hold()) return false;
    long long total = 0;
    for (int i : stages)
        total += run.Stage(i)->Table(run.LineTableIndex).Data().PhysicalCount();
    // A walk takes the lines' unit prices and amounts from the keys'
    // pass: it need not go to every stage's line again for them.
    std::vector<std::vector<int>> numbers;
    for (int i : stages) {
        TVynTable& lines = run.Stage(i)->Table(run.LineTableIndex);
        lines.SetOrder(1);
        if (!indexed) numbers.push_back(SectionFields(lines.Data()).Numbers());
    }
    std::vector<StageLineKeys> stageKeys;
    const auto linesProgress = [total] { return PercentSteps(total, "임시화일1을 작성중입니다."); };
    if (indexed) {
        {
            PercentSteps progress = linesProgress();
            const bool read = ReadStageLineKeys(run, stages, stageKeys, progress, numbers);
            EndRptProgress();
            if (!read) return false;
        }
        AdoptStageLines(run, stages, stageKeys, *records, f1);
        IndexRptWorkTable(f1, "F_CODE+str(F_SEQ,5)");
        // The work tables are read back by the walk: one not written whole
        // stops the build (the release tells the file).
        if (!f1.Release()) return false;
        f1.Close();
        if (!OpenRptWorkTable(f2, run.WorkDir, kF2) || !f2.Hold() ||
            !FillStageHeads(run, stages, *records, f2))
            return false;
        IndexRptWorkTable(f2, "F_CODE");
        return f2.Release();
    }
    // Given the records, the lines are not copied: the walk reads each from
    // the stage it would have been copied from, as the copy would hold it,
    // and the work table stays empty. The keys are read on threads of their
    // own while the heads are filled here (they touch only the stages' head
    // tables and the records' heads; the progress stays here); this thread
    // then reads what the threads left, and the records' lines go in.
    StageKeyReads reads(run, stages, stageKeys, numbers, {}, true);
    // The stages' line holders (megabytes of fresh memory) cleared meanwhile.
    xbase::SideJob holders([&] { records->KnowLineHolders(stages, static_cast<size_t>(total)); });
    if (!OpenRptWorkTable(f2, run.WorkDir, kF2) || !f2.Hold() ||
        !FillStageHeads(run, stages, *records, f2))
        return false; // the threads stop
    PercentSteps progress = linesProgress();
    bool read = reads.ReadHere(progress, true);
    read = reads.Finish(read ? &progress : nullptr) && read;
    EndRptProgress();
    holders.Wait();
    if (!read) return false;
    AdoptStageLinesAtOnce(stages, stageKeys, *records);
    return f2.Release(); // written whole, or the release tells the file
}

bool BuildRptD08(CompareRun& run) {
    return RptD08(run).Build();
}

bool RunRptD08(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD08", BuildRptD08);
}

} // namespace vyn::rpt
