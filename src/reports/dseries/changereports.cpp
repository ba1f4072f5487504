/*
 * Builds the stage comparison reports listed in Maps() with one row builder, steered by a column
 * map for each report code. The builder picks the map, settles flags and limits, and hands its
 * hooks to RunCompareWalk, which calls back for item rows, line rows and finished rows. Item and
 * line hooks write the texts on a call marked first and one stage's numbers on each call. The
 * row-done hook derives sums and changes from those numbers as the table stores them, then moves
 * the row counter that tells current numbers from old ones, so it must end every row.
 */
#include "reports/dseries/changereports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/comparework.h"
#include "reports/framework/rptlib.h"
#include "xbase/dbfformat.h"
#include "xbase/table.h"

namespace vyn::rpt {

namespace {

// The column spec of stage i: base + step * i; base 0: the report has none.
struct StageSpec {
    int base = 0, step = 0;
    // Stages count from 1, so base lies one step before the first column: {4, 1} gives specs 5, 6
    // and 7 for stages 1 to 3, and {1, 3} gives 4, 7 and 10.
    int Of(int stage) const { return base ? base + step * stage : 0; }
};

// How the item row writes F_CODE among its descriptive columns.
enum class ItemCode {
    Stored,            // as stored, "_" kept
    StoredOrFacility,  // as stored, or F_SCODE with the facility-code choice
    StrippedOrFacility // without "_", F_SCODE without "_" with the choice
};

// A head field the item row writes whatever the descriptive columns are.
enum class HeadValue { Bigo, CodeStripped, Scode, ScodeStripped };
// The spec only supplies the fill flag here; the field written follows from the value, even if the
// spec names another field.
struct FixedItemColumn {
    int spec;
    HeadValue value;
};

// Derived columns, from the row's own stage fields after the write.
enum class Rule {
    Sum,        // field = the sum over the stages
    Change,     // field rise / field2 fall from stage 1 to 2, magnitudes
    Difference, // field = stage 2 - stage 1
    RiseFall    // field = stage 2 - stage 1 through spec when above 0, spec2 below
};
// The specs are switches as well: their flags decide whether a result is written, while the target
// fields are found by name. A source other than "F_QQTY" is taken as the amounts.
struct DerivedColumn {
    Rule rule;
    const char* source; // "F_QQTY" or "F_TOT"
    const char* field;
    // Used by Rule::Change alone; RiseFall has two specs but writes both directions into the first
    // field.
    const char* field2;
    int spec, spec2;
    bool linesOnly;
};

// The entries in Maps() are positional, so a member inserted or moved here shifts the values after
// it in each of them. progressPayment comes last with a default, which lets an entry leave it out.
struct ColumnMap {
    const char* code;
    const char* caption;
    const char* stepCaption;
    // A column group left as {} yields spec 0 for every stage, which Filled refuses, so that group
    // is never written.
    StageSpec quantity, unitPrice, amount;
    // Item row: the descriptive specs (empty: every spec, `listedNames` only)
    // and their F_CODE rule; the fixed head columns.
    std::vector<int> itemSpecs;
    ItemCode itemCode;
    std::vector<FixedItemColumn> fixedItem;
    // Line rule: the specs it leaves (stage names by prefix or these spec
    // numbers) and the names it handles (empty: every name).
    bool lineSkipsStageNames;
    // These are spec numbers of the layout, so renumbering its columns means changing them too.
    std::vector<int> lineSkip;
    std::vector<std::string> listedNames;
    std::vector<std::string> itemNames; // item row's names when itemSpecs is empty
    // F_SIZE is then written on item and line rows alike, whatever the fill flags say.
    bool sizeAlways;
    // When set, Run keeps the fill flags it finds; otherwise it calls MakeCompareFillFlags before
    // the walk.
    bool forceSpec2;
    // Handed to the walk as it stands. A map that fills it also goes without the
    // LimitPrintedStages call, which Run makes only for an empty order.
    std::vector<int> stageOrder;
    bool emptyRowAfterItem;
    bool lineRemarkFromStage2; // remark only from stage 2's own analyses
    std::vector<DerivedColumn> derived;
    bool blankTestOnWorkLine;
    // The progress payment: quantities on line rows only, F_PRC skipped on
    // item rows, the copied remark of stage 1 and the share remark by BIGO.
    bool progressPayment = false;
};

// Built at the first call and kept for the life of the program, so pointers to its entries stay
// valid. To read an entry, take RPTD03: stage 1 has its quantity, unit price and amount in specs
// 4, 5 and 6, stage 3 in 10, 11 and 12, then come the two sums in 13 and 14 and the fixed columns
// in 15 and 16.
const std::vector<ColumnMap>& Maps() {
    static const std::vector<ColumnMap> maps = {
        {"RPTD03",
         "수량-단가-금액 보고서를 작성중입니다.",
         "",
         {1, 3},
         {2, 3},
         {3, 3},
         {1, 2, 3},
         ItemCode::StoredOrFacility,
         {{15, HeadValue::Bigo}, {16, HeadValue::Scode}},
         true,
         {},
         {},
         {},
         true,
         false,
         {},
         true,
         false,
         {{Rule::Sum, "F_QQTY", "F_QQTYX", "", 13, 0, true},
          {Rule::Sum, "F_TOT", "F_TOTX", "", 14, 0, false}},
         false},
        {"RPTD05",
         "금액변경 보고서를 작성중입니다.",
         "",
         {},
         {},
         {4, 1},
         {1, 2, 3, 4},
         ItemCode::Stored,
         {{9, HeadValue::Bigo}, {10, HeadValue::CodeStripped}, {11, HeadValue::Scode}},
         false,
         {5, 6, 7, 8},
         {},
         {},
         false,
         true,
         {},
         true,
         false,
         {{Rule::Change, "F_TOT", "F_UP", "F_DOWN", 7, 8, false}},
         false},
        {"RPTD06",
         "수량변경 보고서를 작성중입니다.",
         "",
         {1, 1},
         {},
         {5, 1},
         {1},
         ItemCode::Stored,
         {{10, HeadValue::Bigo}, {11, HeadValue::CodeStripped}, {13, HeadValue::Scode}},
         false,
         {3, 4, 7, 8},
         {"F_DES", "F_CODE", "F_BIGO", "F_SCODE"},
         {},
         true,
         false,
         {},
         true,
         false,
         {{Rule::Change, "F_QQTY", "F_QUP", "F_QDOWN", 4, 5, false},
          {Rule::Change, "F_TOT", "F_TUP", "F_TDOWN", 8, 9, false}},
         false},
        {"RPTD10",
         "전체vs금회기성 보고서를 작성중입니다.",
         "",
         {2, 1},
         {5, 1},
         {7, 1},
         {1, 2, 5},
         ItemCode::Stored,
         {{11, HeadValue::CodeStripped}, {12, HeadValue::ScodeStripped}},
         false,
         {3, 4, 6, 7, 8, 9},
         {},
         {},
         false,
         true,
         {},
         true,
         false,
         {},
         false},
        {"RPTD12",
         "수량/단가/금액 변경 보고서를 작성중입니다.",
         "",
         {2, 3},
         {3, 3},
         {4, 3},
         {1, 2, 3, 4},
         ItemCode::StoredOrFacility,
         {{13, HeadValue::Bigo}, {14, HeadValue::Scode}},
         true,
         {},
         {},
         {},
         true,
         false,
         {2, 1},
         false,
         true,
         {{Rule::Difference, "F_QQTY", "F_QQTYX", "", 11, 0, false},
          {Rule::Difference, "F_TOT", "F_TOTX", "", 12, 0, false}},
         false},
        {"RPTD15",
         "설계변경내역서를 작성중입니다.",
         "설계변경 내역서를 작성중입니다.",
         {1, 1},
         {3, 3},
         {5, 1},
         {},
         ItemCode::StrippedOrFacility,
         {},
         false,
         {},
         {"F_DES", "F_CODE", "F_BIGO", "F_QUNIT", "F_SIZE", "F_SCODE"},
         {"F_DES", "F_BIGO", "F_CODE", "F_SIZE", "F_QUNIT", "F_SCODE"},
         false,
         false,
         {},
         true,
         false,
         {{Rule::Change, "F_QQTY", "F_QUP", "F_QDOWN", 4, 5, false},
          {Rule::RiseFall, "F_TOT", "F_TOTX", "", 8, 9, false}},
         true},
        {"RPTD02",
         "기성(일반) 보고서를 작성중입니다.",
         "",
         {3, 2},
         {},
         {4, 2},
         {1, 2, 3, 4},
         ItemCode::Stored,
         {{14, HeadValue::CodeStripped}, {15, HeadValue::ScodeStripped}},
         true,
         {},
         {},
         {},
         false,
         true,
         {},
         true,
         false,
         {},
         false,
         true},
    };
    return maps;
}

// A code without a map gives nullptr, which callers must test before use; this is also how a code
// is recognised as one of these reports.
const ColumnMap* MapOf(std::string_view code) {
    for (const ColumnMap& m : Maps())
        if (code == m.code) return &m;
    return nullptr;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    // Searching backwards from position 0 can match only at the start of the text, so the rest is
    // not scanned.
    return s.rfind(prefix, 0) == 0;
}

// The report table's stage fields by stage 1..6 (-1: absent).
struct StageFields {
    // Slot 0 is no stage, yet it holds 0, which the ">= 0" tests would take for an existing field;
    // loops over these arrays must therefore start at 1.
    std::array<int, kMaxStages + 1> quantity{}, unitPrice{}, amount{};
    const std::array<int, kMaxStages + 1>& Of(std::string_view source) const {
        return source == "F_QQTY" ? quantity : amount;
    }
};

// One builder serves one walk. Field numbers, the line plan and the stage columns are worked out
// once and never reset, so the report table and the flags must not change under it, and the run
// and the map must outlive it.
class ChangeBuilder {
public:
    ChangeBuilder(CompareRun& run, const ColumnMap& map) : run_(run), map_(map) {}

    bool Run() {
        // Has to come before the walk: LinePlan and PutsOf read the flags once and keep the
        // outcome, so a flag changed later would go unnoticed.
        if (!map_.forceSpec2) MakeCompareFillFlags(run_, false);
        // The first amount spec and the step tell how many stages the layout has room for; RPTD05
        // passes 5 and 1, RPTD03 passes 6 and 3.
        if (map_.stageOrder.empty()) LimitPrintedStages(run_, map_.amount.Of(1), map_.amount.step);
        CompareWalkHooks hooks;
        hooks.caption = map_.caption;
        hooks.stepCaption = map_.stepCaption;
        hooks.stageOrder = map_.stageOrder;
        hooks.emptyRowAfterItem = map_.emptyRowAfterItem;
        if (map_.blankTestOnWorkLine) {
            hooks.blankTestAtRow = 1;
            hooks.blankTestOnWorkLine = true;
        }
        // The hooks capture this builder, so they may be called only while it lives; the walk runs
        // inside this function.
        hooks.itemRow = [this](CompareRow& row, int i, TVynTable& heads, bool first) {
            // Every hook begins with this call, so whichever runs first takes the decision before
            // a value is put; later calls return at once.
            KnowReadBack(row);
            if (first) ItemTexts(row, heads.Data());
            // Must follow ItemTexts, which may already have written the head's remark. Only a
            // remark from stage 1 is kept; an item whose first call is for another stage gets an
            // empty one.
            if (first && map_.progressPayment)
                row.Text("F_BIGO", i == 1 ? Trim(heads.Data().GetString("F_BIGO")) : "");
            StageColumns(row, i, heads.Data(), true);
        };
        hooks.lineRow = [this](CompareRow& row, int i, TVynTable& lines, bool first) {
            KnowReadBack(row);
            // The texts come from the stage of the first call only, while the numbers below are
            // added for each stage the hook is called with.
            if (first) LineTexts(row, i, lines.Data());
            StageColumns(row, i, lines.Data(), false);
        };
        hooks.rowDone = [this](CompareRow& row, bool itemRow) {
            KnowReadBack(row);
            // Derived reads what the stage calls have put and then closes the row, so nothing may
            // put stage numbers for this row after it.
            Derived(row, itemRow);
        };
        return RunCompareWalk(run_, hooks);
    }

private:
    // Flags 0 and 9 both leave a column unwritten. Spec 0, which StageSpec::Of gives for a column
    // the report lacks, is refused whatever its flag is.
    bool Filled(int n) const {
        const int flag = run_.Flag(n);
        return n > 0 && flag != 0 && flag != 9;
    }
    // Spec n filled and naming a field of the report table.
    bool Writes(CompareRow& row, int n) const { return Filled(n) && row.SpecFieldNumber(n) >= 0; }

    std::string Code(const xbase::Table& h, bool strip) const {
        const std::string code =
            Trim(h.GetString(run_.Options.facilityCodes ? "F_SCODE" : "F_CODE"));
        return strip ? StripUnderscore(code) : code;
    }

    void ItemTexts(CompareRow& row, const xbase::Table& h) {
        std::vector<int> specs = map_.itemSpecs;
        // No specs listed means all of them, narrowed by itemNames below; RPTD15 chooses its item
        // texts this way, by field name and not by column number.
        if (specs.empty())
            for (int n = 1; n <= row.SpecCount(); ++n)
                specs.push_back(n);
        for (int n : specs) {
            if (!Writes(row, n)) continue;
            const std::string& field = row.SpecField(n);
            if (!map_.itemNames.empty() && !Has(map_.itemNames, field)) continue;
            if (map_.progressPayment && field == "F_PRC") continue;
            // With ItemCode::Stored the code falls through to CopySameField, so the facility-code
            // choice has no effect in this loop.
            if (field == "F_CODE" && map_.itemCode != ItemCode::Stored)
                row.Text(field, Code(h, map_.itemCode == ItemCode::StrippedOrFacility));
            else if (field == "F_BIGO")
                row.Text(field, Trim(h.GetString("F_BIGO")));
            else
                CopySameField(row, field, h);
        }
        // Runs after the loop above, so a fixed column wins over a text the loop put into the same
        // field: an F_CODE copied as stored is replaced by the stripped one when the CodeStripped
        // spec is filled.
        for (const FixedItemColumn& c : map_.fixedItem) {
            if (!Filled(c.spec)) continue;
            switch (c.value) {
            case HeadValue::Bigo:
                row.Text("F_BIGO", Trim(h.GetString("F_BIGO")));
                break;
            case HeadValue::CodeStripped:
                // Goes through Code, so with the facility-code choice F_CODE receives the text of
                // F_SCODE.
                row.Text("F_CODE", Code(h, true));
                break;
            case HeadValue::Scode:
                row.Text("F_SCODE", Trim(h.GetString("F_SCODE")));
                break;
            case HeadValue::ScodeStripped:
                row.Text("F_SCODE", StripUnderscore(Trim(h.GetString("F_SCODE"))));
                break;
            }
        }
        if (map_.sizeAlways) row.Text("F_SIZE", Trim(h.GetString("F_SIZE")));
        row.Text("F_TYPE", "M");
    }

    // Decides whether a line's text rule may write spec n: the column must be filled and exist in
    // the table, must not be left to the number rules, and must pass the list of names if there is
    // one.
    bool LineRuleFills(CompareRow& row, int n) const {
        if (!Writes(row, n)) return false;
        const std::string& field = row.SpecField(n);
        // The prefixes cover more than the plain stage fields: "F_TOT" also matches unit prices
        // such as F_TOT01 and the sum F_TOTX, and "F_QQT" matches F_QQTYX. StageColumns and
        // Derived write those.
        if (map_.lineSkipsStageNames && (StartsWith(field, "F_TOT") || StartsWith(field, "F_QQT")))
            return false;
        if (std::find(map_.lineSkip.begin(), map_.lineSkip.end(), n) != map_.lineSkip.end())
            return false;
        return map_.listedNames.empty() || Has(map_.listedNames, field);
    }

    // What the line rule writes, spec by spec: the same for every line of
    // a walk, so decided at its first line.
    enum class LineText { Code, Price, Remark, Copy };
    struct LineStep {
        LineText what;
        int field;          // the report table's
        SameFieldCopy copy; // LineText::Copy
    };
    // KnowReadBack may ask for the plan at an item row, before any line was seen; that works
    // because nothing here depends on a line. The steps are handed out writable since each
    // SameFieldCopy remembers the tables it has met.
    std::vector<LineStep>& LinePlan(CompareRow& row) {
        if (linePlanKnown_) return linePlan_;
        for (int n = 1; n <= row.SpecCount(); ++n) {
            if (!LineRuleFills(row, n)) continue;
            const std::string& field = row.SpecField(n);
            const int f = row.Field(field);
            if (field == "F_CODE")
                linePlan_.push_back({LineText::Code, f, SameFieldCopy(field)});
            else if (field == "F_PRC" && map_.progressPayment)
                linePlan_.push_back({LineText::Price, f, SameFieldCopy(field)});
            else if (field == "F_BIGO" && map_.progressPayment)
                continue; // below, whatever the column flag
            else if (field == "F_BIGO")
                linePlan_.push_back({LineText::Remark, f, SameFieldCopy(field)});
            else
                linePlan_.push_back({LineText::Copy, f, SameFieldCopy(field)});
        }
        // Looked up even if no spec names F_SIZE, as sizeAlways writes it without a step in the
        // plan.
        sizeField_ = row.Field("F_SIZE");
        linePlanKnown_ = true;
        return linePlan_;
    }

    void LineTexts(CompareRow& row, int stage, const xbase::Table& l) {
        for (LineStep& step : LinePlan(row)) {
            switch (step.what) {
            case LineText::Code:
                row.Put(step.field, RowValue::Text, texts_.Code(run_, l));
                break;
            case LineText::Price:
                row.Number(step.field, sums_.UnitPrice(l)); // F_MA0 + F_LA0 + F_EQ0
                break;
            case LineText::Remark: {
                // With lineRemarkFromStage2 the child is looked up in stage 2's project alone, so
                // a line first written from another stage gets an empty remark.
                std::string remark;
                if (!map_.lineRemarkFromStage2)
                    remark = LineItemRemark(run_, texts_.Child(l));
                else if (stage == 2)
                    remark = LineItemRemark(run_, texts_.Child(l), run_.Stage(2));
                row.Put(step.field, RowValue::Text, remark);
                break;
            }
            case LineText::Copy:
                step.copy.Copy(row, l);
                break;
            }
        }
        if (map_.sizeAlways) row.Put(sizeField_, RowValue::Text, texts_.Size(l));
        if (map_.progressPayment) {
            // Joins two remarks: a stage 1 remark "A" and a child remark "B" give "A/B", and if
            // either is empty the other stands without a slash. The child is looked up only when a
            // filled spec names F_BIGO, but the result is written in any case, even when empty.
            std::string bigo = stage == 1 ? std::string(texts_.Remark(l)) : std::string();
            if (HasBigoSpec(row)) {
                const std::string remark = LineItemRemark(run_, texts_.Child(l));
                if (!remark.empty()) bigo = bigo.empty() ? remark : bigo + "/" + remark;
            }
            row.Text("F_BIGO", bigo);
        }
    }

    // A filled spec names F_BIGO.
    bool HasBigoSpec(CompareRow& row) const {
        for (int n = 1; n <= row.SpecCount(); ++n)
            if (row.SpecField(n) == "F_BIGO" && Writes(row, n)) return true;
        return false;
    }

    // Looked up once: rows ask for them over and over.
    const StageFields& Fields(CompareRow& row) {
        if (!fieldsKnown_) {
            for (int i = 1; i <= kMaxStages; ++i) {
                const std::string stage = std::to_string(i);
                const auto at = static_cast<size_t>(i);
                fields_.quantity[at] = row.Field("F_QQTY" + stage);
                // The leading 0 tells unit prices from amounts: stage 2 uses F_QQTY2, F_TOT02 and
                // F_TOT2.
                fields_.unitPrice[at] = row.Field("F_TOT0" + stage);
                fields_.amount[at] = row.Field("F_TOT" + stage);
            }
            fieldsKnown_ = true;
        }
        return fields_;
    }

    // Stage i's number fields as their specs' flags let rows fill them (-1:
    // not filled): the same for every row of a walk, so decided at its first.
    struct StagePuts {
        int quantity = -1, unitPrice = -1, amount = -1;
    };
    const StagePuts& PutsOf(CompareRow& row, int i) {
        if (!stagePutsKnown_) {
            const StageFields& f = Fields(row);
            for (int s = 1; s <= kMaxStages; ++s) {
                const auto at = static_cast<size_t>(s);
                // Two conditions meet here: the spec's flag allows the column and the table has
                // the stage's field. Either one missing leaves -1, which StageColumns takes as
                // nothing to write.
                stagePuts_[at] = {Filled(map_.quantity.Of(s)) ? f.quantity[at] : -1,
                                  Filled(map_.unitPrice.Of(s)) ? f.unitPrice[at] : -1,
                                  Filled(map_.amount.Of(s)) ? f.amount[at] : -1};
            }
            stagePutsKnown_ = true;
        }
        // A stage out of range gets slot 0, whose fields are all -1, so it writes nothing.
        return stagePuts_[i >= 1 && i <= kMaxStages ? static_cast<size_t>(i) : 0];
    }

    void StageColumns(CompareRow& row, int i, const xbase::Table& t, bool itemRow) {
        const StagePuts& put = PutsOf(row, i);
        // Item rows never show a unit price, and in the progress payment no quantity either; their
        // amount is written like that of a line.
        const bool quantity = put.quantity >= 0 && !(itemRow && map_.progressPayment);
        const bool unitPrice = put.unitPrice >= 0 && !itemRow;
        // Leaves before the source table is looked up when this stage has no column to fill.
        if (!quantity && !unitPrice && put.amount < 0) return;
        const StageSums::Record sums = sums_.At(t);
        if (quantity) PutStage(row, put.quantity, sums.Quantity());
        if (unitPrice) PutStage(row, put.unitPrice, sums.UnitPrice());
        if (put.amount >= 0) PutStage(row, put.amount, sums.Amount());
    }

    // The report table's field `field` as the row's numbers use it, and the
    // stage number last put into it.
    struct Column {
        bool known = false, numeric = false;
        int width = 0, decimals = 0;
        uint32_t row = 0; // rows_ when the number was put; another: none this row
        double number = 0;
        bool readBack = false; // `stored` made
        double stored = 0;
    };
    // The list grows on demand, so a reference returned here must not be used after a call for a
    // higher field number, which may move the columns.
    Column& ColumnOf(CompareRow& row, int field) {
        if (columns_.size() <= static_cast<size_t>(field))
            columns_.resize(static_cast<size_t>(field) + 1);
        Column& c = columns_[static_cast<size_t>(field)];
        if (!c.known) {
            const xbase::FieldInfo& f = row.Table().Field(field);
            // This also resets the row mark to 0. As rows_ is never 0 when rows are written, a new
            // column counts as not put yet.
            c = {true, f.type == 'N' || f.type == 'F', int(f.width), f.decimals};
        }
        return c;
    }

    void PutStage(CompareRow& row, int field, double value) {
        if (field < 0) return;
        Column& c = ColumnOf(row, field);
        row.Put(field, c.numeric ? RowValue::Number : RowValue::NumberText, {}, value);
        // Marks the number as belonging to the current row. A second put in the same row replaces
        // it, and clearing readBack makes Stored work the value out again.
        c.row = rows_;
        c.number = value;
        c.readBack = false;
    }

    // Decided at the walk's first hook: while a writer thread writes the
    // rows, the row need not keep its values for Stored when nothing but
    // StageColumns can put a value into a stage field and every stage field
    // is a number field. Stored then answers from the numbers put alone.
    void KnowReadBack(CompareRow& row) {
        if (readBackKnown_) return;
        readBackKnown_ = true;
        // Without a writer the row goes on keeping its values, and Stored may ask it whenever the
        // number alone does not settle the answer.
        if (!run_.Writer) return;
        std::vector<int> stageFields;
        const StageFields& f = Fields(row);
        for (const auto* fields : {&f.quantity, &f.unitPrice, &f.amount})
            for (size_t i = 1; i < fields->size(); ++i)
                if (const int field = (*fields)[i]; field >= 0) {
                    if (!ColumnOf(row, field).numeric) return;
                    stageFields.push_back(field);
                }
        // The fields the item and line texts and the derived columns can reach.
        std::vector<int> others;
        // Takes every spec when none is listed, without applying itemNames. The test therefore
        // leans towards keeping the row's values, which costs time but cannot give a wrong number.
        std::vector<int> specs = map_.itemSpecs;
        if (specs.empty())
            for (int n = 1; n <= row.SpecCount(); ++n)
                specs.push_back(n);
        for (int n : specs)
            others.push_back(row.SpecFieldNumber(n));
        for (const LineStep& step : LinePlan(row))
            others.push_back(step.field);
        // These are written by name outside the spec loops, by the fixed columns, the size, the
        // row type and the remarks. Code that writes a further field by name must add it here, or
        // Stored could miss that the field was overwritten.
        for (const char* name : {"F_BIGO", "F_CODE", "F_SCODE", "F_SIZE", "F_TYPE"})
            others.push_back(row.Field(name));
        for (const DerivedFields& d : FieldsOfDerived(row)) {
            others.push_back(d.field);
            others.push_back(d.field2);
        }
        // A stage field that something else can write may hold a value Stored has no number for,
        // so the row has to keep its values.
        for (int field : others)
            if (field >= 0 &&
                std::find(stageFields.begin(), stageFields.end(), field) != stageFields.end())
                return;
        // These two belong together: once the row drops its values Stored must not ask it, and
        // that is what ownReadBack_ prevents.
        ownReadBack_ = true;
        row.KeepValues(false);
    }

    // What field `field` of the row reads back (0 for -1): a stage number
    // put in this row's number field is known from the number itself.
    double Stored(CompareRow& row, int field) {
        if (field < 0) return 0;
        Column& c = ColumnOf(row, field);
        // A field with no number from this row is blank and counts as 0, provided only PutStage
        // can fill it. Otherwise a text may have gone in, and the row itself is asked.
        if (c.row != rows_) return ownReadBack_ ? 0.0 : row.Stored(field); // blank when own
        if (!c.numeric) return row.Stored(field);
        if (!c.readBack) {
            c.readBack = true;
            // The quick way works from the number, the field's width and its decimals. Where it
            // cannot tell, the stored text decides, made afresh when the row keeps none. The
            // result is held, so a field used by several rules is converted once per put.
            if (!xbase::dbf::ScaledReadBack(c.number, c.width, c.decimals, c.stored))
                c.stored = ownReadBack_ ? FieldText(c) : row.Stored(field);
        }
        return c.stored;
    }

    // A number the scaled count cannot tell, read back from the field text
    // that stores it (asterisks read 0).
    static double FieldText(const Column& c) {
        std::array<char, 256> bytes;
        // Cuts the width to the buffer, so that a wider field cannot write past its end.
        const auto width = std::min<size_t>(static_cast<size_t>(c.width), bytes.size());
        std::fill_n(bytes.begin(), width, ' ');
        xbase::dbf::FormatNumber(c.number, static_cast<int>(width), c.decimals, bytes.data());
        return xbase::dbf::ParseNumber(std::string_view(bytes.data(), width));
    }

    // A derived column's number; a stage number kept for the field is then
    // no longer what it holds.
    void PutDerived(CompareRow& row, int field, double value) {
        row.Number(field, value);
        // 0 never equals rows_, so Stored will not return the earlier stage number for this field.
        // A field beyond the list never had such a number.
        if (field >= 0 && static_cast<size_t>(field) < columns_.size())
            columns_[static_cast<size_t>(field)].row = 0;
    }

    // The report table's fields of a derived column: its own and its stage fields.
    struct DerivedFields {
        int field, field2;
        // Points into fields_ of this builder, so a copied or moved builder would carry pointers
        // to the old one.
        const std::array<int, kMaxStages + 1>* source;
    };
    const std::vector<DerivedFields>& FieldsOfDerived(CompareRow& row) {
        if (derivedFields_.size() != map_.derived.size())
            for (const DerivedColumn& d : map_.derived)
                derivedFields_.push_back(
                    {row.Field(d.field), row.Field(d.field2), &Fields(row).Of(d.source)});
        return derivedFields_;
    }

    void Derived(CompareRow& row, bool itemRow) {
        // Comes before the counter moves on, because it reads this row's amounts through Stored.
        if (map_.progressPayment) ShareRemark(row);
        const auto& fields = FieldsOfDerived(row);
        for (size_t k = 0; k < map_.derived.size(); ++k) {
            const DerivedColumn& d = map_.derived[k];
            if (itemRow && d.linesOnly) continue;
            const auto& [field, field2, stages] = fields[k];
            const auto& source = *stages;
            // Stages 1 and 2 as stored.
            const auto ends = [&] {
                // Working with stored values keeps a change in step with the columns beside it: if
                // a field rounds to two decimals, 10.004 and 10.006 are stored as 10.00 and 10.01,
                // and their difference comes out as 0.01, not 0.002.
                return std::pair(Stored(row, source[1]), Stored(row, source[2]));
            };
            switch (d.rule) {
            case Rule::Sum: {
                if (!Filled(d.spec)) break;
                double sum = 0;
                // Runs over all stages without checking which are there: an absent field or a
                // stage not put in this row adds 0.
                for (int i = 1; i <= kMaxStages; ++i)
                    sum += Stored(row, source[static_cast<size_t>(i)]);
                PutDerived(row, field, sum);
                break;
            }
            case Rule::Change: {
                const auto [v1, v2] = ends();
                // Both columns are written, the one that does not apply as 0: from 100 to 130
                // gives a rise of 30 and a fall of 0, from 100 to 70 a rise of 0 and a fall of 30.
                if (Filled(d.spec)) PutDerived(row, field, v1 > v2 ? 0.0 : v2 - v1);
                if (Filled(d.spec2)) PutDerived(row, field2, v1 > v2 ? v1 - v2 : 0.0);
                break;
            }
            case Rule::Difference: {
                const auto [v1, v2] = ends();
                if (Filled(d.spec)) PutDerived(row, field, v2 - v1);
                break;
            }
            case Rule::RiseFall: {
                const auto [v1, v2] = ends();
                // Here the sign stays and both cases share one field: from 100 to 70 writes -30 if
                // spec2 is filled. Equal stages write nothing, so the field is left as it was.
                if (v2 > v1 && Filled(d.spec)) PutDerived(row, field, v2 - v1);
                if (v2 < v1 && Filled(d.spec2)) PutDerived(row, field, v2 - v1);
                break;
            }
            }
        }
        // Moving the counter makes every number of the finished row out of date at once, with no
        // need to clear the columns.
        if (++rows_ == 0) { // wrapped: no kept number may look current
            for (Column& c : columns_)
                c.row = 0;
            rows_ = 1;
        }
    }

    // The remark comparing the row's F_TOT1..3 as stored, by BIGO.
    void ShareRemark(CompareRow& row) {
        if (row.Field("F_BIGO") < 0) return;
        const int f1 = row.Field("F_TOT1"), f2 = row.Field("F_TOT2"), f3 = row.Field("F_TOT3");
        const bool has1 = f1 >= 0, has2 = f2 >= 0, has3 = f3 >= 0;
        const double a1 = Stored(row, f1), a2 = Stored(row, f2), a3 = Stored(row, f3);
        // Stage 1 is the divisor, so with an amount of 0 there the remark written earlier stays.
        // For amounts 200, 50 and 30, "D" gives "25 %, 15 %" and "E" gives "40 %".
        if ((run_.Bigo == "D" || run_.Bigo == "E") && has1 && a1 != 0) {
            if (run_.Bigo == "D")
                row.Text("F_BIGO",
                         ShareText(a2 * 100 / a1) + " %, " + ShareText(a3 * 100 / a1) + " %");
            else
                row.Text("F_BIGO", ShareText((a2 * 100 + a3 * 100) / a1) + " %");
        } else if (run_.Bigo == "M") {
            // Stage 1 less the two others: 200, 50 and 30 give 120. The first difference counts
            // only if the table has both fields, and a missing F_TOT3 takes nothing off.
            double d = has1 && has2 ? a1 - a2 : 0.0;
            if (has3) d -= a3;
            row.Text("F_BIGO", ChangeRemarkText(d));
        }
    }

    static std::string ShareText(double v) {
        // Cuts to two decimals towards zero without rounding: 33.3366 becomes 33.33. The small
        // nudge away from zero catches products that fall just short of a whole number: 0.29 * 100
        // is 28.999999999999996 in a double and would otherwise be cut to 0.28.
        const double cut = std::trunc(v * 100 + (v < 0 ? -1e-7 : 1e-7)) / 100;
        return GeneralNumberText(cut);
    }

    CompareRun& run_;
    const ColumnMap& map_;
    StageFields fields_;
    bool fieldsKnown_ = false;
    std::array<StagePuts, kMaxStages + 1> stagePuts_{}; // [0]: none filled
    bool stagePutsKnown_ = false;
    std::vector<LineStep> linePlan_;
    int sizeField_ = -1;
    bool linePlanKnown_ = false;
    // Takes its address from run_, which must therefore stay declared above it.
    StageSums sums_{&run_};
    StageLineTexts texts_;
    std::vector<Column> columns_; // by field number
    uint32_t rows_ = 1;           // the rows done, from 1
    std::vector<DerivedFields> derivedFields_;
    // ownReadBack_ stays false unless KnowReadBack has proved that columns_ alone can answer for
    // the stage fields.
    bool readBackKnown_ = false, ownReadBack_ = false;
};

} // namespace

bool IsChangeReportCode(std::string_view code) {
    return MapOf(code) != nullptr;
}

// The map follows from the run's ReportCode; a code without one returns false before anything is
// built.
bool BuildChangeReport(CompareRun& run) {
    const ColumnMap* map = MapOf(run.ReportCode);
    return map && ChangeBuilder(run, *map).Run();
}

// This and the Build functions below differ in name only: the run's ReportCode picks the report,
// so a run must carry the right code whichever of them is called.
bool BuildRptD02(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD03(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD05(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD06(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD10(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD12(CompareRun& run) {
    return BuildChangeReport(run);
}
bool BuildRptD15(CompareRun& run) {
    return BuildChangeReport(run);
}

// Refuses an unknown code before the run is started. The builder handed over finds the map again
// from the run's own code.
bool RunChangeReport(std::string_view code, TProjInfo& project, const std::string& workDir,
                     const std::string& name, int mode, const CompareRunOptions& options) {
    if (!IsChangeReportCode(code)) return false;
    return RunCompareReport(project, workDir, name, mode, options, std::string(code),
                            BuildChangeReport);
}

// Unlike the Build functions, each Run function names its report code itself, so the caller cannot
// pair it with another report.
bool RunRptD02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD02", project, workDir, name, mode, options);
}
bool RunRptD03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD03", project, workDir, name, mode, options);
}
bool RunRptD05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD05", project, workDir, name, mode, options);
}
bool RunRptD06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD06", project, workDir, name, mode, options);
}
bool RunRptD10(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD10", project, workDir, name, mode, options);
}
bool RunRptD12(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD12", project, workDir, name, mode, options);
}
bool RunRptD15(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunChangeReport("RPTD15", project, workDir, name, mode, options);
}

} // namespace vyn::rpt
