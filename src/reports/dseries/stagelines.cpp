/*
 * Fills the report table for two stage comparisons by walking the work tables RptF2 (heads) and
 * RptF1 (lines of a head's code) and looking each record up by key in the stages' own tables.
 * StageLineBuild owns the walk, the held stage tables, the progress and the page counters; RptD04
 * and RptD13 supply Item and Line, which collect one record in RecordRows and then write it. A
 * row's page has to be taken before the row is counted, and a stage record may be read only after
 * its seek succeeded. The stage positions are put back when the builder is destroyed.
 */
#include "reports/dseries/stagelines.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/recordrows.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr const char* kCaption = "설계변경 보고서를 작성중입니다.";

bool IsNumberField(const xbase::Table& t, int f) {
    const char type = t.Field(f).type;
    return type == 'N' || type == 'F';
}

// The source's field of the same name into the row (F_DES through its
// level marks); nothing when the source lacks it.
void CopyField(RecordRows& rows, const std::string& field, const xbase::Table& src) {
    const int s = src.FieldIndex(field);
    if (s < 0) return;
    if (IsNumberField(src, s))
        rows.Number(field, src.GetDouble(s));
    else
        rows.Text(field,
                  field == "F_DES" ? ConvertLevelMark(src.GetTrimmed(s)) : Trim(src.GetString(s)));
}

// OPT1 "IP": the item number before an item's description.
std::string ItemNumberPrefix(const CompareRun& run, const xbase::Table& head) {
    if (run.Opt1 != "IP") return {};
    // F_TF picks both the word and the source of the number: "F" takes it from F_TFNOS, the other
    // kinds from F_TFNO. With "F" and "0012" the prefix is "산근.12 ", its closing blank keeping it
    // apart from the description.
    const std::string tf = Trim(head.GetString("F_TF"));
    if (tf == "F") return "산근." + StripLeadingZeros(Trim(head.GetString("F_TFNOS"))) + " ";
    return std::string(tf == "A" ? "별표." : "호표.") +
           StripLeadingZeros(Trim(head.GetString("F_TFNO"))) + " ";
}

// Specs 5, 7, 9 and 11 are passed over for items in RptD04::Item and RptD13::Gather; lines read
// them like the other specs.
bool IsUnitPriceSpec(int n) {
    return n == 5 || n == 7 || n == 9 || n == 11;
}

// What RPTD04 and RPTD13 share: the stage tables held and put back, the
// work tables made and opened (heads in code or work-unit order), the
// progress window and the page counters.
class StageLineBuild {
public:
    // Needs run.ReportTable set, since row_ is bound to its data here. One row of RowsPerPage is
    // kept out of the count, so 35 gives 34 rows to a page, and the floor of 1 keeps the modulo in
    // CountOnPage from dividing by zero.
    explicit StageLineBuild(CompareRun& run)
        : run_(run), row_(run, run.ReportTable->Data()),
          perPage_(std::max(run.RowsPerPage - 1, 1)) {}

    // The body runs before the members are destroyed, so after an Open that failed midway the
    // positions go back while held_ is still in place.
    ~StageLineBuild() {
        RestoreStagePositions(run_, kMaxStages);
        f1_.Close();
        f2_.Close();
    }
    StageLineBuild(const StageLineBuild&) = delete;
    StageLineBuild& operator=(const StageLineBuild&) = delete;

    // False when the work tables could not be made or opened.
    bool Open() {
        mode_ = GetWorkUnitSortMode(run_);
        // Heads and lines come from a pair of tables: 1 and 0 under "NP", 3 and 2 otherwise. Both
        // indexes are set first because the stage lookups further down go through them.
        run_.HeadTableIndex = run_.Opt1 == "NP" ? 1 : 3;
        run_.LineTableIndex = run_.Opt1 == "NP" ? 0 : 2;
        // Saved before anything moves the stage tables: SetOrder below and the seeks in Item and
        // Line leave them on other records.
        SaveStagePositions(run_, kMaxStages);
        held_.emplace(run_); // let go once the positions are put back
        if (!PrepareRptTempTables(run_)) return false;
        if (!OpenRptWorkTable(f1_, run_.WorkDir, "RptF1.DBF") ||
            !OpenRptWorkTable(f2_, run_.WorkDir, "RptF2.DBF"))
            return false;
        f1_.SetOrder(1);
        f2_.SetOrder(1);
        StartRptProgress(static_cast<int>(f1_.Data().PhysicalCount() + f2_.Data().PhysicalCount()),
                         kCaption);
        for (int i = 1; i <= kMaxStages; ++i)
            if (TProjInfo* p = run_.Stage(i)) {
                p->Table(run_.HeadTableIndex).SetOrder(1);
                p->Table(run_.LineTableIndex).SetOrder(1);
            }
        IndexRptF2ByWorkUnit(run_, mode_, 2, f2_);
        run_.RowInPage = 0;
        run_.RowsWritten = 0;
        return true;
    }

    // Every head with its lines; `item` writes a head's record, `line` a
    // line's (false: cancelled).
    template <typename Item, typename Line> void Walk(Item item, Line line) {
        for (f2_.GoTop(); !f2_.Eof(); f2_.Skip()) {
            // In mode 2 a head that IsItemOfKind(2) accepts gets neither a record nor its lines,
            // but it still takes its progress step.
            if (mode_ == 2 && IsItemOfKind(2, f2_)) {
                if (!Step()) return;
                continue;
            }
            // The code stays untrimmed, because it is both the seek key and the value compared
            // with the lines' F_CODE as stored; a trimmed copy would not equal a padded one.
            const std::string code = f2_.Data().GetString("F_CODE");
            item(code);
            xbase::Table& l = f1_.Data();
            // SeekSoft stops on the first line of this code or, when there is none, on a later
            // record or the end. The comparison in the loop then fails at once and the head simply
            // has no lines.
            f1_.Engine().SeekSoft(code);
            for (; !f1_.Eof() && l.GetString("F_CODE") == code; f1_.Skip())
                if (!line(code)) return;
            if (!Step()) return;
        }
    }

    // The report's records: `report.Item` and `report.Line` over the walk.
    template <typename Report> bool Build(Report& report) {
        if (!Open()) return false;
        // A false from Line or from a progress step ends the walk early, yet Finish still runs: a
        // cancelled report keeps the rows written so far and counts as built if there are any.
        Walk([&](const std::string& code) { report.Item(code); },
             [&](const std::string& code) { return report.Line(code); });
        return Finish();
    }

    // False with the empty-scope warning when nothing was written.
    bool Finish() {
        EndRptProgress();
        if (held_ && !held_->Release()) return false; // told by the release
        if (run_.RowsWritten > 0) return true;
        ShowMessage(MsgKind::Warning, kEmptyScopeText, "경고");
        return false;
    }

    // One row counted on the page, the page changed when full.
    void Count() {
        ++run_.RowsWritten;
        CountOnPage();
    }
    void CountOnPage() {
        // With 34 rows to a page the 34th row wraps RowInPage to 0 and turns page_. This is why
        // callers read Page() before Count(): the other way round, the last row of a page would
        // carry the next page's number.
        if (++run_.RowInPage % perPage_ == 0) {
            run_.RowInPage = 0;
            ++page_;
        }
    }
    // Rows of only a page number to the end of the page; the next page. A
    // page the last row filled is ended already.
    void FillPage() {
        if (run_.RowInPage % perPage_ != 0) FillRestOfPage(run_, page_, perPage_);
    }
    // Takes back `count` rows counted on the page.
    void Uncount(int count) { run_.RowInPage = std::max(run_.RowInPage - count, 0); }
    bool Step() { return StepRptProgress(1, page_, kCaption); }

    int Page() const { return page_; }
    const xbase::Table& Head() { return f2_.Data(); }
    const xbase::Table& Line() { return f1_.Data(); }
    const std::string& SpecField(int n) const { return row_.SpecField(n); }
    // The line's child code and description are blank in the work table.
    bool BlankLine() {
        return Trim(Line().GetString("F_CODE1") + Line().GetString("F_DES")).empty();
    }
    bool PageBreakLine() { return Trim(Line().GetString("F_SOS")) == "S"; }

    // Row 1's texts from the work table's record: specs 1 to 3 by name.
    void WorkTexts(RecordRows& rows, const xbase::Table& w, const std::string& prefix) {
        for (int n = 1; n <= 3; ++n) {
            if (run_.Flag(n) == 0) continue;
            const std::string& field = SpecField(n);
            if (field == "F_DES")
                rows.Text(field, prefix + ConvertLevelMark(w.GetTrimmed(w.FieldIndex("F_DES"))));
            else if (const int f = w.FieldIndex(field); f >= 0)
                rows.Text(field, Trim(w.GetString(f)));
        }
    }

private:
    CompareRun& run_;
    std::optional<StageHold> held_;
    CompareRow row_;
    TVynTable f1_, f2_;
    int mode_ = 1;
    int perPage_;
    int page_ = 1;
};

// ---- RPTD04 ----

class RptD04 {
public:
    explicit RptD04(CompareRun& run) : run_(run), b_(run) {}

    bool Build() { return b_.Build(*this); }

private:
    // At least 1, because Line divides by it and a record needs one row to carry its texts.
    int Lines() const { return std::max(run_.RecordLineCount, 1); }

    // A stage that lacks the item or line: the running values become 0,
    // the change from row 2 on against them under "M" and "O".
    void Missing(RecordRows& rows, int g) {
        // The change is measured from the values before the reset. Under "M", 100 in stage 1 and
        // no such item in stage 2 give row 2 a change of -100, and 150 in stage 3 then shows as
        // 150 against the 0 left here.
        const double oldA = a_, oldB = b2_;
        a_ = b2_ = 0;
        if (g < 2) return;
        if (run_.Bigo == "M") rows.Number("F_BIGO", 0 - oldA);
        if (run_.Bigo == "O") rows.Text("F_DES2", GeneralNumberText(0 - oldB));
    }

    // The stage columns every row kind fills alike.
    void StageValue(RecordRows& rows, const std::string& field, int g, const xbase::Table& s,
                    double amount) {
        // F_BIGO as a column field means the numeric change here, not the stage's own remark. Row
        // 1 only stores its amount as the base for row 2.
        if (field == "F_BIGO") {
            const double old = a_;
            a_ = amount;
            if (g >= 2) rows.Number(field, a_ - old);
        } else if (field == "F_TOT") {
            rows.Number(field, amount);
        } else {
            CopyField(rows, field, s);
        }
    }

    // The change under "O" from row 2 on.
    void Des2Change(RecordRows& rows, int g, double amount) {
        const double old = b2_;
        b2_ = amount;
        if (g >= 2) rows.Text("F_DES2", GeneralNumberText(b2_ - old));
    }

public:
    void Item(const std::string& code) {
        RecordRows rows;
        // Starting from 0 keeps the previous item's amounts out: when stage 1 has no project and
        // stage 2 holds 100, the change shown is 100.
        a_ = b2_ = 0;
        const std::string key = RptCodeKey(Trim(code));
        for (int g = 1; g <= Lines(); ++g) {
            rows.Add();
            if (g == 1) {
                b_.WorkTexts(rows, b_.Head(), ItemNumberPrefix(run_, b_.Head()));
                if (run_.Flag(14) != 0) rows.Text("F_CODE", StripUnderscore(Trim(code)));
            }
            // A stage without a project fills no amount columns and leaves the running values
            // alone, so the next stage is compared with the last one that had a project: 100, no
            // project, 130 gives 30.
            if (TProjInfo* p = run_.Stage(g)) {
                TVynTable& heads = p->Table(run_.HeadTableIndex);
                // GetStageAmount does no seek of its own and reads the record the table stands on,
                // so it may be called only once this seek has found the item.
                if (heads.Engine().SeekExact(key)) {
                    const xbase::Table& h = heads.Data();
                    const double amount = GetStageAmount(run_, g, run_.HeadTableIndex, "");
                    for (int n = 4; n <= 13; ++n) {
                        if (IsUnitPriceSpec(n) || run_.Flag(n) == 0) continue;
                        const std::string& field = b_.SpecField(n);
                        if (field != "F_DES2")
                            StageValue(rows, field, g, h, amount);
                        else if (run_.Bigo == "O")
                            Des2Change(rows, g, amount);
                        else
                            rows.Text(field, Trim(h.GetString("F_BIGO")));
                    }
                } else {
                    Missing(rows, g);
                }
            }
            // Only item rows get the "M" mark; Line leaves F_TYPE unset.
            rows.Text("F_TYPE", "M");
            rows.Page(b_.Page());
            b_.Count();
        }
        rows.Write(run_);
    }

    // The item-number text of the last stage's line `key` (its child).
    std::string LastStageRef(const std::string& key) {
        // The seek moves the last stage's line table. Line calls this on row 1, before its loop
        // reaches that stage and seeks the same key again; with a single stage the seek lands on
        // the record already in use.
        TProjInfo* last = run_.Stage(Lines());
        if (!last || !run_.ReportProject) return {};
        TVynTable& lines = last->Table(run_.LineTableIndex);
        if (!lines.Engine().SeekExact(key)) return {};
        return StageItemRef(lines.Data().GetString("F_CODE1"), *run_.ReportProject);
    }

    void Des2Text(RecordRows& rows, const std::string& text) {
        if (!text.empty()) rows.Text("F_DES2", text);
    }

    bool Line(const std::string& code) {
        const xbase::Table& w = b_.Line();
        // Code and F_SEQ together name one line, so a child listed twice under the same item is
        // matched separately in the stages.
        const std::string key = RptLineKey(code, w.GetDouble("F_SEQ"));
        RecordRows rows;
        a_ = b2_ = 0;
        for (int g = 1; g <= Lines(); ++g) {
            rows.Add();
            if (g == 1) {
                b_.WorkTexts(rows, w, "");
                if (run_.Flag(14) != 0)
                    rows.Text("F_CODE", "  " + StripUnderscore(Trim(w.GetString("F_CODE1"))));
            }
            TProjInfo* p = run_.Stage(g);
            TVynTable* lines = p ? &p->Table(run_.LineTableIndex) : nullptr;
            if (lines && lines->Engine().SeekExact(key)) {
                const xbase::Table& l = lines->Data();
                const double amount = GetStageAmount(run_, g, run_.LineTableIndex, "");
                const std::string child = l.GetString("F_CODE1");
                for (int n = 4; n <= 13; ++n) {
                    if (run_.Flag(n) == 0) continue;
                    const std::string& field = b_.SpecField(n);
                    // F_TOT0 is summed from the three unit prices instead of being copied from the
                    // stage table, just as F_TOT is from the amounts.
                    if (field == "F_TOT0") {
                        rows.Number(field, GetStageAmount(run_, g, run_.LineTableIndex, "0"));
                    } else if (field != "F_DES2") {
                        StageValue(rows, field, g, l, amount);
                    } else if (run_.Bigo == "N" && g == Lines()) {
                        if (run_.ReportProject)
                            Des2Text(rows, StageItemRef(child, *run_.ReportProject));
                    } else if (run_.Bigo == "O") {
                        // Row 1 has no stage above it, so Des2Change only stores the amount there
                        // and F_DES2 stays free for the last stage's item reference.
                        Des2Change(rows, g, amount);
                        if (g == 1) Des2Text(rows, LastStageRef(key));
                    } else {
                        rows.Text(field, Trim(l.GetString("F_BIGO")));
                    }
                }
            } else if (p) {
                Missing(rows, g);
                if (run_.Bigo == "O" && g == 1) Des2Text(rows, LastStageRef(key));
            }
            rows.Page(b_.Page());
            b_.Count();
        }
        if (!b_.PageBreakLine()) {
            rows.Write(run_);
            return b_.Step();
        }
        // The record's rows are counted already, so a quotient of 1 or less means it opened this
        // page or has just ended one. With two stages, 2 / 2 = 1 is the page's first record, while
        // 4 / 2 = 2 is the second, and the page is then filled up.
        if (run_.RowInPage / Lines() <= 1) {
            if (b_.BlankLine())
                b_.Uncount(rows.Size()); // the record goes again
            else
                rows.Write(run_);
            return true;
        }
        // Written ahead of the filler rows so that the record stays above them. Page-break lines
        // return true without a progress step.
        rows.Write(run_);
        b_.FillPage();
        return true;
    }

private:
    CompareRun& run_;
    StageLineBuild b_;
    double a_ = 0, b2_ = 0; // the previous stage's amount for F_BIGO and F_DES2
};

// ---- RPTD13 ----

struct StageRecord {
    // Kept as text so that a blank quantity can be told from 0: a blank one is neither summed by
    // Overall nor written by Values.
    std::string qty;
    double ma0 = 0, ma = 0, la0 = 0, la = 0, eq0 = 0, eq = 0, total = 0;
    // Stored with the row because Gather counts from the last stage down, while Write puts the
    // rows out from the first stage up.
    int page = 0;
    std::string child, size, unit;
};

class RptD13 {
public:
    explicit RptD13(CompareRun& run) : run_(run), b_(run) {}

    bool Build() { return b_.Build(*this); }

private:
    // Two rows of the record are the overall ones, so 8 rows leave 6 stages. The clamp keeps the
    // stage number inside rec_.
    int Stages() const { return std::clamp(run_.RecordLineCount - 2, 0, kMaxStages); }

    // The stage records from the last stage to the first, each row counted
    // on its page.
    void Gather(bool item, const std::string& key) {
        for (StageRecord& r : rec_) {
            r = StageRecord();
            // A stage that lacks the item therefore has quantity 0, while a stage that lacks a
            // line stays blank.
            if (item) r.qty = "0";
        }
        for (int j = Stages(); j >= 1; --j) {
            StageRecord& r = rec_[static_cast<size_t>(j)];
            TProjInfo* p = run_.Stage(j);
            TVynTable* t =
                p ? &p->Table(item ? run_.HeadTableIndex : run_.LineTableIndex) : nullptr;
            if (t && t->Engine().SeekExact(key)) {
                const xbase::Table& s = t->Data();
                if (!item) r.child = Trim(s.GetString("F_CODE1"));
                r.size = Trim(s.GetString("F_SIZE"));
                r.unit = Trim(s.GetString("F_QUNIT"));
                // For lines specs 1 to 3 are scanned too, and Read ignores field names it does not
                // handle. A value whose column is off keeps its starting value and so adds nothing
                // to the overall rows.
                for (int n = item ? 4 : 1; n <= 13; ++n) {
                    if ((item && IsUnitPriceSpec(n)) || run_.Flag(n) == 0) continue;
                    Read(r, b_.SpecField(n), s);
                }
            }
            r.page = b_.Page();
            b_.Count();
        }
    }

    static void Read(StageRecord& r, const std::string& field, const xbase::Table& s) {
        if (field == "F_TOT") {
            r.total = SumOf3(s, "F_MA", "F_LA", "F_EQ");
        } else if (field == "F_QQTY") {
            const int f = s.FieldIndex(field);
            r.qty = f >= 0 && !Trim(s.GetString(f)).empty() ? GeneralNumberText(s.GetDouble(f))
                                                            : std::string();
        } else {
            static constexpr std::pair<const char*, double StageRecord::*> kValues[] = {
                {"F_MA0", &StageRecord::ma0}, {"F_MA", &StageRecord::ma},
                {"F_LA0", &StageRecord::la0}, {"F_LA", &StageRecord::la},
                {"F_EQ0", &StageRecord::eq0}, {"F_EQ", &StageRecord::eq}};
            for (const auto& [name, member] : kValues)
                if (field == name && s.FieldIndex(name) >= 0) r.*member = s.GetDouble(name);
        }
    }

    // The overall row over the stages first, first + 2, ...
    StageRecord Overall(bool item, int first) const {
        StageRecord o;
        double qty = 0;
        bool anyQty = false;
        int last = 0;
        // The step of 2 stays on one side: from 1 it visits stages 1, 3, 5 and from 2 stages 2, 4,
        // 6. The last stage visited is kept for the unit prices below.
        for (int j = first; j <= Stages(); j += 2) {
            const StageRecord& r = rec_[static_cast<size_t>(j)];
            o.ma += r.ma;
            o.la += r.la;
            o.eq += r.eq;
            if (!r.qty.empty()) {
                qty += StrToFloatDef0(r.qty);
                anyQty = true;
            }
            last = j;
        }
        // Unit prices are not added up; a line takes those of the last stage on its side.
        // Quantities "2" and "3" in stages 1 and 3 give 5 at stage 3's prices. With no stage on
        // this side last is 0 and the prices stay 0.
        if (!item && last > 0) {
            const StageRecord& r = rec_[static_cast<size_t>(last)];
            o.ma0 = r.ma0;
            o.la0 = r.la0;
            o.eq0 = r.eq0;
        }
        o.total = o.ma + o.la + o.eq;
        o.qty = anyQty ? GeneralNumberText(qty) : std::string();
        // Stage 1's child decides for the change row as well as the plan row. Under "NP" an item,
        // or a line whose child passes the "A" prefix test or is "F", counts as 1 whatever the
        // stages add up to.
        const std::string& child = rec_[1].child;
        if (run_.Opt1 == "NP" &&
            (item || (!child.empty() && (ValidateCodePrefix(child, "A", false) || child == "F"))))
            o.qty = "1";
        return o;
    }

    static void Values(RecordRows& rows, const StageRecord& r, bool item, bool stageRow) {
        if (!r.qty.empty()) rows.Text("F_QQTY", r.qty); // a blank quantity stays blank
        rows.Amount("F_MA", r.ma);
        rows.Amount("F_LA", r.la);
        rows.Amount("F_EQ", r.eq);
        rows.Amount("F_TOT", r.total);
        if (!item || stageRow) {
            rows.Amount("F_MA0", r.ma0);
            rows.Amount("F_LA0", r.la0);
            rows.Amount("F_EQ0", r.eq0);
            rows.Amount("F_TOT0", r.total);
        }
        if (item) rows.Text("F_TYPE", "M");
    }

    // The block's rows: overall plan (with the block's texts and code),
    // overall change, then one row per stage.
    void Write(RecordRows& rows, bool item, const xbase::Table& w, const std::string& prefix,
               const std::string& code) {
        // Both sums come from rec_, so Gather must have run for this same record first.
        const StageRecord plan = Overall(item, 1), change = Overall(item, 2);
        rows.Add(b_.Page());
        b_.WorkTexts(rows, w, prefix);
        // Comes after WorkTexts so that stage 1's values replace those of the work table; they are
        // blank when stage 1 lacks the item.
        if (item) {
            // Size and unit from stage 1's head.
            for (int n = 1; n <= 3; ++n)
                if (run_.Flag(n) != 0 && b_.SpecField(n) == "F_SIZE")
                    rows.Text("F_SIZE", rec_[1].size);
                else if (run_.Flag(n) != 0 && b_.SpecField(n) == "F_QUNIT")
                    rows.Text("F_QUNIT", rec_[1].unit);
        }
        if (run_.Flag(14) != 0) rows.Text("F_CODE", code);
        rows.Text("F_GUBUN", "전체");
        Values(rows, plan, item, false);
        b_.Count();
        rows.Add(b_.Page());
        Values(rows, change, item, false);
        if (run_.Bigo == "M") rows.Text("F_BIGO", ChangeRemarkText(change.total - plan.total));
        b_.Count();
        for (int j = 1; j <= Stages(); ++j) {
            const StageRecord& r = rec_[static_cast<size_t>(j)];
            rows.Add(r.page);
            // Plan stages are the odd ones, so j / 2 + 1 numbers the pairs: stages 1, 3 and 5 give
            // 1, 2 and 3. The change row under each goes without a label.
            if (j % 2 == 1) rows.Text("F_GUBUN", std::to_string(j / 2 + 1) + "차");
            Values(rows, r, item, true);
            // A change stage is measured against the plan of its own pair, not against the change
            // of the pair before.
            if (run_.Bigo == "M" && j % 2 == 0)
                rows.Text("F_BIGO",
                          ChangeRemarkText(r.total - rec_[static_cast<size_t>(j - 1)].total));
            if (run_.Bigo == "N" && !item && j == Stages() && run_.ReportProject) {
                const std::string ref = StageItemRef(r.child, *run_.ReportProject);
                if (!ref.empty()) rows.Text("F_DES2", ref);
            }
        }
    }

public:
    void Item(const std::string& code) {
        RecordRows rows;
        Gather(true, RptCodeKey(Trim(code)));
        Write(rows, true, b_.Head(), ItemNumberPrefix(run_, b_.Head()),
              StripUnderscore(Trim(code)));
        rows.Write(run_);
    }

    bool Line(const std::string& code) {
        const xbase::Table& w = b_.Line();
        const bool pageBreak = b_.PageBreakLine();
        // A page-break line is a whole block like any line, on the record
        // grid with its name and code, wherever it falls; below a page's top
        // it then ends the page. At the top it breaks nothing: blank, it
        // leaves no block.
        const bool atTop = pageBreak && run_.RowInPage < std::max(run_.RecordLineCount - 1, 1);
        // Returns before Gather counts anything, so the page needs no correction. atTop is
        // likewise taken before the block's own rows are added: with 8 rows to a record, a
        // RowInPage of 0 to 6 is still the top.
        if (atTop && b_.BlankLine()) return true;
        RecordRows rows;
        Gather(false, RptLineKey(code, w.GetDouble("F_SEQ")));
        Write(rows, false, w, "", " " + StripUnderscore(Trim(w.GetString("F_CODE1"))));
        rows.Write(run_);
        if (!pageBreak) return b_.Step();
        if (!atTop) b_.FillPage();
        return true;
    }

private:
    CompareRun& run_;
    StageLineBuild b_;
    // One element more than the stages, so that rec_[j] is stage j. rec_[1] exists even when
    // Stages() is 0, which Overall and Write rely on.
    std::array<StageRecord, kMaxStages + 1> rec_{};
};

} // namespace

double GetStageAmount(const CompareRun& run, int stage, int tableIndex, std::string_view suffix) {
    TProjInfo* p = run.Stage(stage);
    if (!p) return 0;
    const xbase::Table& t = p->Table(tableIndex).Data();
    if (suffix == "0") return SumOf3(t, "F_MA0", "F_LA0", "F_EQ0");
    return SumOf3(t, "F_MA", "F_LA", "F_EQ");
}

void UseRemarkTextColumn(RptPageLayout& layout, std::string_view bigo) {
    // With other values, "M" among them, column 13 keeps the field, kind and alignment the layout
    // gave it.
    if (bigo != "G" && bigo != "N" && bigo != "O") return;
    for (RptPageColumn& c : layout.columns)
        if (c.specIndex == 13) {
            c.field = "F_DES2";
            c.kind = 'S';
            c.align = 'L';
        }
}

bool BuildRptD04(CompareRun& run) {
    // The builder is a temporary, so its destructor has put the stage positions back by the time
    // the caller gets the result.
    return RptD04(run).Build();
}

bool BuildRptD13(CompareRun& run) {
    return RptD13(run).Build();
}

bool RunRptD04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD04", BuildRptD04);
}

bool RunRptD13(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options) {
    return RunCompareReport(project, workDir, name, mode, options, "RPTD13", BuildRptD13);
}

} // namespace vyn::rpt
