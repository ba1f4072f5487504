// RPTE06: the equipment-cost details in the road form (산출내역(도로)): four
// boxed items a page, the machine line split into its wear charges, the
// dollar exchange rate on every page.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <variant>

#include "calc/calcequip.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/evalhold.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

namespace {

// One cost kind of an item box. A line of the item belongs to the kind when the first letter of
// its F_CODE1 is in `taken`, or when the code starts with `formula`. `letter` becomes the F_TYPE
// of the detail rows and `subtotalKind` that of the subtotal. The two never share a letter, so the
// painter can count detail rows apart from subtotals.
struct RoadGroup {
    const char* label;
    const char* letter;
    const char* taken;   // first letters taken
    const char* formula; // "F/x" lines taken
    const char* amount;
    const char* price;
    const char* subtotalKind;
};

// The order here is the print order, and DrawRptItemBoxE06 places its rules by it: expense,
// labour, material. A machine line (code "G...") falls under expense and gets rows of type "E",
// while row type "G" marks material, so the same letter means different things in F_CODE1 and
// F_TYPE.
const RoadGroup kRoadGroups[] = {
    {"경  비", "E", "EG", "F/G", "F_EQ", "F_EQ0", "C"},
    {"노무비", "L", "EL", "F/L", "F_LA", "F_LA0", "B"},
    {"재료비", "G", "EM", "F/M", "F_MA", "F_MA0", "A"},
};

// Rows an item box holds below its heading.
constexpr int kBoxRows = 15;

// Index keys are fixed-width, so a code is filled with blanks before a seek. A longer code is kept
// whole, not cut.
std::string PaddedCode(const std::string& code) {
    std::string s = code;
    s.resize(std::max<size_t>(s.size(), CodeWidth), ' ');
    return s;
}

// A numeric field stays a double and other fields become trimmed text. A field the table lacks
// gives an empty string, so a layout may name columns the source does not have.
std::variant<std::string, double> SourceCell(const xbase::Table& t, const std::string& field) {
    const int f = t.FieldIndex(field);
    if (f < 0) return std::string();
    if (IsNumberField(t, f)) return t.GetDouble(f);
    return t.GetTrimmed(f);
}

// Gives the shared evaluator back as it was: functions, variables, the
// build-up's saved variables and the field-call prefixes.
class EvaluatorRestore {
public:
    // Must be constructed before functions or variables are registered, since what it saves here
    // is what the destructor puts back.
    explicit EvaluatorRestore(TVqMacro& m)
        : m_(m), tables_(m.SaveTables()), saved_(SavedVarList), prefixes_(FieldCallPrefixes()) {}
    // Runs on every way out of the build, an exception included. The saved state is moved out, so
    // it can be given back once.
    ~EvaluatorRestore() {
        m_.RestoreTables(std::move(tables_));
        SavedVarList = std::move(saved_);
        FieldCallPrefixes() = std::move(prefixes_);
    }
    // A copy would restore the evaluator a second time at the end of its own life, hence none is
    // allowed.
    EvaluatorRestore(const EvaluatorRestore&) = delete;
    EvaluatorRestore& operator=(const EvaluatorRestore&) = delete;

private:
    TVqMacro& m_;
    TVqMacro::SavedTables tables_;
    std::vector<TGlobalVar> saved_;
    std::vector<std::string> prefixes_;
};

struct WearCharge {
    double first = 0, second = 0, kam = 1;
};

// The wear-charge split of the current ECODE1 line (a machine line); a
// formula that fails gives no split and a factor of 1.
WearCharge SplitMachineLine(TProjInfo& p) {
    // Works on the record TblECode1 stands on, so the caller must position the table first. The
    // two amounts are fetched because the call returns them and are then dropped. On failure the
    // whole struct is reset, because the call may already have written one of the charges.
    WearCharge w;
    double amtTotal = 0, amtRest = 0, kam = 1;
    if (EquipmentCostFormulas(p, w.first, w.second, amtTotal, amtRest, kam))
        w.kam = kam;
    else
        w = {};
    return w;
}

} // namespace

// Writes one report row per heading, detail, subtotal and total. The rows of an item are first
// gathered in memory, because they must be complete before they are dealt out to boxes and pages.
bool BuildRptE06(RptPageState& s) {
    TProjInfo& p = *s.project;
    // The hold comes before any table or evaluator state is touched, so a refusal can return
    // without undoing anything.
    MacroEngineHold hold("RPTE06");
    if (!hold.Held()) {
        ShowMessage(MsgKind::Warning, "수식 계산기를 다른 작업(" + MacroEngineHold::Owner() +
                                          ")이 사용하고 있어 산출내역(도로) 보고서를 작성할 수 "
                                          "없습니다.");
        return false;
    }
    TVqMacro& m = hold.Engine();
    // Declared after `hold`, hence destroyed before it: the evaluator is put back while this build
    // still owns it.
    EvaluatorRestore restore(m);
    // Functions and variables have to be in place before the first Evaluate, which reads the
    // exchange rate.
    RegisterFormulaFunctions(m, 1);
    LoadJungVariables(p);
    CopyVariables("M->N");
    const MacroValue rateValue = m.Evaluate("QUS2WON");
    // An evaluation error gives a rate of 0, and the build goes on with that value in its
    // headings.
    const double rate = m.ErrorCode() == 0 ? StrToFloatDef0(MacroValueText(rateValue)) : 0;
    const std::string rateText = GeneralNumberText(rate);

    TVynTable& list = p.Table(TblECode2);
    TVynTable& lines = p.Table(TblECode1);
    TVynTable& jlme = p.Table(TblJlme);
    const char* caption = "산출내역(도로) 보고서를 작성중입니다.";
    StartRptProgress(static_cast<int>(list.Data().PhysicalCount()), caption);
    const bool labelPrinted = s.flags[1] != 0, totalPrinted = s.flags[5] != 0;
    // 0 stands for "was at the end", which is no valid record number; the restore at the end then
    // leaves the position alone.
    const uint32_t listRec = list.Eof() ? 0 : list.RecNo();
    const uint32_t jlmeRec = jlme.Eof() ? 0 : jlme.RecNo();
    const int listOrder = list.IndexOrd(), linesOrder = lines.IndexOrd(),
              jlmeOrder = jlme.IndexOrd();
    const uint32_t linesRec = lines.Eof() ? 0 : lines.RecNo();
    // Order 1 must keep the lines of one F_CODE together, because the loops below seek the first
    // line and stop at the first other code.
    list.SetOrder(1);
    lines.SetOrder(1);
    jlme.SetOrder(1);
    const xbase::Table& src = list.Data();
    const xbase::Table& l = lines.Data();
    const xbase::Table& j = jlme.Data();
    EquipRecordWriter w(s.report->Data());
    int page = 1, boxes = 0;
    bool stopped = false;
    // Once a write fails, `stopped` stays set: later calls write nothing and the loops end on it.
    // `page` is captured by reference, so a row gets the page current when it is emitted.
    auto emit = [&](const PendingRow& row) { stopped = stopped || !w.Write(page, row); };
    for (list.GoTop(); !list.Eof() && !stopped; list.Skip()) {
        const uint32_t itemRec = list.RecNo();
        const std::string code = src.GetTrimmed(src.FieldIndex("F_CODE"));
        PendingRow head;
        // Field specs count from 1. Price, total and label columns are left out of the heading;
        // F_TOT is filled later with the machine's price, which is not a cost of the item.
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
            const std::string& field = s.fields[n];
            if (s.flags[n] == 0 || field.empty() || field == "F_PRC" || field == "F_TOT" ||
                field == "F_SPAR")
                continue;
            if (field == "F_DES")
                head.Set(field, src.GetTrimmed(src.FieldIndex("F_DES")) + "   " +
                                    src.GetTrimmed(src.FieldIndex("F_SIZE")));
            else
                head.Set(field, SourceCell(src, field));
        }
        // The total comes from the three sums stored in the item record; it is not added up from
        // the printed lines.
        const double itemTotal =
            src.GetDouble("F_MA") + src.GetDouble("F_LA") + src.GetDouble("F_EQ");
        head.Set("F_CODE", code);

        // The machine line: the item's first "G" line, split once.
        std::map<uint32_t, WearCharge> splits;
        WearCharge machine;
        std::string machineCode;
        double machinePrice = 0;
        // A soft seek stops at the next higher key when the code is absent, so the loop's own
        // comparison makes an item without lines end at once.
        lines.Engine().SeekSoft(PaddedCode(code));
        for (; !lines.Eof() && l.GetTrimmed(l.FieldIndex("F_CODE")) == code; lines.Skip()) {
            const std::string child = l.GetTrimmed(l.FieldIndex("F_CODE1"));
            if (!child.empty() && child[0] == 'G') {
                machineCode = child;
                machinePrice = l.GetDouble("F_EQ0");
                machine = splits[lines.RecNo()] = SplitMachineLine(p);
                break;
            }
        }
        // Without a machine line or a matching price record, the heading gets no price here.
        if (!machineCode.empty() && jlme.Engine().SeekExact(PaddedCode(machineCode))) {
            // The road form prices the machine from the first price column,
            // whatever columns the project applies.
            head.Set("F_TOT", AppliedPrice(j, "F_LA", 1) + AppliedPrice(j, "F_MA", 1) +
                                  AppliedPrice(j, "F_EQ", 1));
            const std::string unit = j.GetTrimmed(j.FieldIndex("F_QUNIT"));
            head.Set("F_QUNIT", unit);
            // Read back by DrawRptColumnTitlesE06, which shows a second price box when the unit is
            // "$".
            if (unit == "$") head.Set("F_FLOAT1", machinePrice);
        }
        // Two values share this field, split at "|" by the painter: "12|1300" prints 12 in the
        // number box and 1300 as the page's rate. Stored this way, a saved report keeps the rate
        // it was built with.
        head.Set("F_ITEM", Trim(src.GetString("F_TFNO")) + "|" + rateText);
        head.Set("F_QQTY", machine.kam);
        // Type "M" marks a heading; the painter opens a new box at each such row.
        head.Set("F_TYPE", std::string("M"));

        std::vector<PendingRow> rows;
        for (const RoadGroup& g : kRoadGroups) {
            std::string label = labelPrinted ? g.label : "";
            bool wrote = false;
            // Each cost kind walks the item's lines again from the first one.
            lines.Engine().SeekSoft(PaddedCode(code));
            for (; !lines.Eof() && l.GetTrimmed(l.FieldIndex("F_CODE")) == code; lines.Skip()) {
                const std::string child = l.GetTrimmed(l.FieldIndex("F_CODE1"));
                // Needed before strchr, which also finds the closing null character: an empty code
                // would match every group.
                if (child.empty()) continue;
                // For labour, "L001" passes by its letter and "F/L2" by its prefix, while "F/M2"
                // is left to material.
                if (!std::strchr(g.taken, child[0]) && child.rfind(g.formula, 0) != 0) continue;
                const double amount = l.GetDouble(g.amount);
                // "E" lines are open to all three groups, so a zero amount decides where they stay
                // out. With F_EQ 0, F_LA 500 and F_MA 0 the line appears under labour alone.
                if (child[0] == 'E' && amount == 0) continue;
                if (child[0] == 'G') {
                    auto found = splits.find(lines.RecNo());
                    const WearCharge wear =
                        found != splits.end() ? found->second : SplitMachineLine(p);
                    // The machine line becomes two rows. The first carries the group label, the
                    // amount and the price; the second just its own charge, so the amount is not
                    // printed twice.
                    PendingRow first, second;
                    first.Set("F_SPAR", label);
                    first.Set("F_DES", std::string("손료1"));
                    first.Set("F_QQTY", wear.first);
                    first.Set("F_TOT", l.GetDouble("F_EQ"));
                    first.Set("F_PRC", l.GetDouble("F_EQ0"));
                    second.Set("F_DES", std::string("손료2"));
                    second.Set("F_QQTY", wear.second);
                    for (PendingRow* r : {&first, &second}) {
                        r->Set("F_CODE", code);
                        r->Set("F_TYPE", std::string(g.letter));
                        rows.push_back(std::move(*r));
                    }
                } else {
                    PendingRow row;
                    for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
                        const std::string& field = s.fields[n];
                        if (s.flags[n] == 0 || field.empty() || field == "F_DES2") continue;
                        if (field == "F_SPAR")
                            row.Set(field, label);
                        else if (field == "F_PRC")
                            row.Set(field, l.GetDouble(g.price));
                        else if (field == "F_DES")
                            row.Set(field, l.GetTrimmed(l.FieldIndex("F_DES")));
                        else if (field == "F_TOT")
                            row.Set(field, amount);
                        else
                            row.Set(field, SourceCell(l, field));
                    }
                    row.Set("F_CODE", code);
                    row.Set("F_TYPE", std::string(g.letter));
                    rows.push_back(std::move(row));
                }
                wrote = true;
                // The label stands on the first row of its group; the rows after it get an empty
                // one.
                label.clear();
            }
            // A group without lines still gets one row, which holds its label above the subtotal
            // and keeps the row count of its type at 1 or more.
            if (!wrote) {
                PendingRow row;
                row.Set("F_CODE", code);
                row.Set("F_SPAR", label);
                row.Set("F_TYPE", std::string(g.letter));
                rows.push_back(std::move(row));
            }
            PendingRow subtotal;
            subtotal.Set("F_CODE", code);
            if (labelPrinted) subtotal.Set("F_SPAR", std::string("소  계"));
            if (totalPrinted) subtotal.Set("F_TOT", src.GetDouble(g.amount));
            subtotal.Set("F_TYPE", std::string(g.subtotalKind));
            rows.push_back(std::move(subtotal));
        }
        PendingRow total;
        total.Set("F_CODE", code);
        if (labelPrinted) total.Set("F_SPAR", std::string("  계"));
        if (totalPrinted) total.Set("F_TOT", itemTotal);
        total.Set("F_TYPE", std::string("S"));
        rows.push_back(std::move(total));
        // Back to this item before the loop's Skip, wherever the calls made with the project have
        // left the table.
        list.Go(itemRec);

        // Four boxes a page; an item of more rows than a box holds goes on
        // in the next box under its heading again.
        for (size_t k = 0; k < rows.size() && !stopped; ++k) {
            // With 34 rows, k = 0, 15 and 30 each open a box, so the heading is written three
            // times. The page moves on before the fifth heading is emitted, so that a heading and
            // its rows share a page.
            if (k % kBoxRows == 0) {
                if (boxes == 4) {
                    ++page;
                    boxes = 0;
                }
                ++boxes;
                emit(head);
            }
            emit(rows[k]);
        }
        // A false result ends the run early, yet the tables are still restored and
        // FinishEquipBuild is still called.
        if (!StepRptProgress(1, page, caption)) break;
    }
    // Order first, then record: the position is set under the index the caller had.
    list.SetOrder(listOrder);
    if (listRec > 0) list.Go(listRec);
    lines.SetOrder(linesOrder);
    if (linesRec > 0) lines.Go(linesRec);
    jlme.SetOrder(jlmeOrder);
    if (jlmeRec > 0) jlme.Go(jlmeRec);
    return FinishEquipBuild(s, w);
}

std::string SpaceOutRptTitleE06(const std::string& title, int cellWidth, int charWidth) {
    // The cast matters: bytes of Korean text are above 127 and may be negative as char, which
    // isalpha must not be given.
    if (title.empty() || std::isalpha(static_cast<unsigned char>(title[0]))) return title;
    const size_t open = title.find('(');
    if (open == std::string::npos) return SpaceOutRptTitle(title, cellWidth, charWidth);
    const std::string kept = title.substr(open);
    // The part from "(" on takes its bytes times the character width. In a cell of 100 with
    // characters of 10, "(EA)" uses 40 and leaves 60 for spreading the rest; a part too long
    // leaves 0.
    const int room = cellWidth - static_cast<int>(kept.size()) * std::max(charWidth, 0);
    return SpaceOutRptTitle(title.substr(0, open), std::max(room, 0), charWidth) + kept;
}

namespace {

// Paints one page from the report table, whose current record is shared by the methods: the box
// and title methods expect it on a heading. Most members are references, so the object must not
// outlive the run and canvas. `half` holds one boundary more than there are columns, measured from
// the left edge of a box.
struct E06Page {
    const EquipPageContext& p;
    RptPageLayout& L;
    const RptPageGeometry& g;
    RptCanvas& c;
    const RptFont& font;
    TVynTable& table;
    const xbase::Table& t;
    std::vector<int> half; // half boundaries hb(0..n)
    int band = 200;

    int BoxWidth() const { return half.back(); }
    int Top(int y) const { return g.top + y; }

    // The rate ends nine tenths across, placed with the page labels after
    // the title: where a label (a long company name) needs that room, the
    // rate moves aside and the label makes room for it.
    void DrawRptPageFrameE06(const std::string& rate) {
        const int right = g.tableWidth + g.left;
        RptPageLabel label{3, "1$ = " + rate + " ", font};
        // With a table width of 1800 and a left margin of 100, the label gets the span from 950 to
        // 1710, set to the right.
        label.within = RptRect{right / 2, g.top - 60, right * 9 / 10, g.top};
        label.withinAlign = RptAlign::Right;
        DrawRptPageLabels(p.run, c, p.page, p.printedNumber, false, {label});
    }

    struct Counts {
        int e = 0, l = 0, gr = 0, all = 0;
    };

    // The records of the box after its heading (the table stays where it was).
    Counts CountRptItemLines() {
        Counts n;
        const uint32_t rec = table.RecNo();
        // Starts on the heading, hence the Skip first, and ends at the next heading or page. Going
        // back to the record afterwards is essential, since the titles and Paint's loop go on from
        // the heading.
        for (table.Skip(); !table.Eof() && t.GetInteger("F_PAGE") == p.page; table.Skip()) {
            const std::string type = Trim(t.GetString("F_TYPE"));
            if (type == "M") break;
            ++n.all;
            n.e += type == "E";
            n.l += type == "L";
            n.gr += type == "G";
        }
        table.Go(rec);
        return n;
    }

    void DrawRptItemBoxE06(int left, int y, const Counts& n) {
        const int h = g.rowHeight, right = left + BoxWidth();
        const int bottom = Top(y) + band + kBoxRows * h + 6;
        c.Line(left, Top(y), right, Top(y), 2, false);
        c.Line(left, Top(y), left, bottom, 2, false);
        c.Line(right, Top(y), right, bottom, 2, false);
        c.Line(left, bottom, right, bottom, 2, false);
        // A rule goes under each subtotal. With 4 expense, 3 labour and 2 material rows the
        // subtotals are rows 5, 9 and 12, and the total is row 13. The comparison drops rules that
        // would fall below the rows present.
        for (int under : {n.e + 1, n.e + n.l + 2, n.e + n.l + n.gr + 3})
            if (under <= n.all) {
                const int ry = Top(y) + band + under * h - 2;
                c.Line(left, ry, right, ry, 1, false);
            }
        // Inner boundaries only, since the outer edges are drawn above. They begin at the last
        // quarter of the band, where the column titles stand, and leave the heading fields
        // uncrossed.
        for (size_t k = 1; k + 1 < half.size(); ++k)
            c.Line(left + half[k], Top(y) + 3 * band / 4 + 6, left + half[k], bottom, 1, false);
        // Closes the last row used. For a full box of 15 rows this falls exactly on the bottom
        // edge.
        const int last = Top(y) + band + std::min(n.all, kBoxRows) * h + 6;
        c.Line(left, last, right, last, 1, false);
    }

    void DrawRptColumnTitlesE06(int left, int y) {
        const int q = band / 4;
        auto rowRect = [&](int row, int x0, int x1) {
            return RptRect{left + x0, Top(y) + (row - 1) * q + 5, left + x1, Top(y) + row * q - 5};
        };
        auto label = [&](int row, int x0, int x1, const std::string& s) {
            c.Text(rowRect(row, x0, x1), s, RptAlign::Left, font);
        };
        // Frame and text have separate spans, so the text stands off the frame. An empty text
        // still leaves its frame drawn.
        auto boxed = [&](int row, int bx0, int bx1, int tx0, int tx1, const std::string& s,
                         RptAlign a, RptCellFit fit = RptCellFit::Narrow) {
            c.Rectangle(rowRect(row, bx0, bx1), 1);
            if (!s.empty()) c.CellText(rowRect(row, tx0, tx1), s, a, font, fit);
        };
        const std::string unit = Trim(t.GetString("F_QUNIT"));
        const std::string item = t.GetString("F_ITEM");
        label(1, 0, 100, " 중기명");
        boxed(1, 105, 850, 115, 845, Trim(t.GetString("F_DES")), RptAlign::Left, RptCellFit::Cut);
        label(2, 0, 100, " 코드명");
        boxed(2, 105, 250, 115, 245, Trim(t.GetString("F_CODE")), RptAlign::Left);
        label(2, 265, 375, "중기가격");
        const std::string price = FormatNumMaxDecimals(t.GetDouble("F_TOT"), 0, 1);
        boxed(2, 380, 600, 390, 595, price.empty() ? price : price + " ", RptAlign::Right);
        boxed(2, 610, 690, 620, 685, unit, RptAlign::Left);
        label(2, 730, 850, "감가계수");
        label(3, 0, 100, " 번  호");
        // Without a "|" the find gives npos and substr returns the whole field.
        boxed(3, 105, 250, 110, 245, Trim(item.substr(0, item.find('|'))), RptAlign::Left);
        if (unit == "$") {
            const std::string won = FormatNumMaxDecimals(t.GetDouble("F_FLOAT1"),
                                                         GetRptRowDecimals(L.memo, "E", 'D'), 1);
            boxed(3, 380, 600, 390, 595, won.empty() ? won : won + " ", RptAlign::Right);
            boxed(3, 610, 690, 620, 685, "천원", RptAlign::Left);
        }
        const std::string kam = FormatNumMaxDecimals(t.GetDouble("F_QQTY"), 0, 1);
        boxed(3, 730, 850, 740, 845, kam.empty() ? kam : kam + " ", RptAlign::Right);
        const int right = left + BoxWidth();
        c.Line(left, Top(y) + 3 * q + 6, right, Top(y) + 3 * q + 6, 1, false);
        c.Line(left, Top(y) + 4 * q + 6, right, Top(y) + 4 * q + 6, 1, false);
        for (size_t k = 0; k < L.columns.size(); ++k) {
            const int x0 = left + half[k], x1 = left + half[k + 1];
            c.Text({x0, Top(y) + 3 * q + 6, x1, Top(y) + 4 * q + 6},
                   SpaceOutRptTitleE06(L.columns[k].columnTitle, x1 - x0, font.width),
                   RptAlign::Centre, font);
        }
    }

    void Paint() {
        if (!p.run.IsOpen()) return;
        std::string rate;
        // The rate is taken from the report's first record, as the build puts the same one in
        // every heading. This moves the table, so it has to come before SeekRptPage.
        if (table.GoTop() && !table.Eof()) {
            const std::string item = t.GetString("F_ITEM");
            const size_t bar = item.find('|');
            rate = bar == std::string::npos ? std::string() : Trim(item.substr(bar + 1));
        }
        // Drawn before the page is looked up, so a page without rows still gets its frame and
        // labels.
        DrawRptPageFrameE06(rate);
        if (!SeekRptPage(p.run, p.page)) return;
        const bool fixed = GetRptFieldInt(1, GetRptInfoValue(L.memo, kOptionSet), 0) == 1;
        int left = g.left, y = 0, row = 1, items = 0;
        EquipRowCells cells{c,
                            L,
                            font,
                            t,
                            [&](size_t k) { return left + half[k]; },
                            [&](const RptPageColumn& col) {
                                const bool e = Trim(t.GetString("F_TYPE")) == "E";
                                return EquipCellText(col, t, L.memo, fixed, e ? 4 : 0);
                            }};
        for (; !table.Eof() && t.GetInteger("F_PAGE") == p.page; table.Skip()) {
            if (Trim(t.GetString("F_TYPE")) == "M") {
                if (items == 4) break;
                // Boxes fill left to right, then down. For the lower two, y is chosen so that
                // Top(y) is half the paper height: height 2000 and top 200 give y = 800 and a box
                // top at 1000.
                left = items % 2 == 0 ? g.left - 2 : g.left + BoxWidth() + 2;
                y = items < 2 ? 0 : g.paperHeight / 2 - g.top;
                ++items;
                // Counting must come before the titles and leave the table on the heading, whose
                // fields the titles print.
                DrawRptItemBoxE06(left, y, CountRptItemLines());
                DrawRptColumnTitlesE06(left, y);
                row = 1;
                continue;
            }
            // Rows ahead of the page's first heading have no box to go in.
            if (items == 0) continue;
            const int y0 = Top(y) + band + (row - 1) * g.rowHeight;
            cells.Draw(y0, y0 + g.rowHeight);
            ++row;
        }
    }
};

} // namespace

// Turns the column percentages into boundaries for a box of half the table width, then lets
// E06Page paint.
void PrintRptBodyE06(const EquipPageContext& p) {
    TRptRun& run = p.run;
    RptPageLayout& L = run.layout;
    const RptPageGeometry& g = run.Geometry();
    std::vector<int> half{0};
    int sum = 0;
    for (const RptPageColumn& col : L.columns) {
        sum += col.widthPercent;
        // Rounding the running sum, not each width, keeps rounding errors from adding up. Widths
        // of 20, 30 and 50 on a table of 1800 give 180, 450 and 900.
        half.push_back(static_cast<int>(std::lround(g.tableWidth * sum / 100.0)) / 2);
    }
    // Together with the shifts of 2 in Paint this parts the two boxes: with 898 the left one ends
    // at 896 and the right one starts at 900, counted from the left margin. Without columns just
    // the 0 is there and must stay.
    if (half.size() > 1) half.back() -= 2;
    // Values are matched to E06Page's members by position, so a change of member order there must
    // be repeated here.
    E06Page page{p,
                 L,
                 g,
                 p.canvas,
                 RptBodyFont(run),
                 run.Table(),
                 run.Table().Data(),
                 half,
                 L.bandHeight > 0 ? L.bandHeight : 200};
    page.Paint();
}

} // namespace vyn::rpt
