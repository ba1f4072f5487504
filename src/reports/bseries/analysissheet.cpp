/*
 * Fills the report tables for unit-price analysis sheets, the appendix summary and the
 * unit-conversion list from the project's tables. A registered entry calls its Run function, which
 * hands a builder to RunBillReport; the builder walks the source records in code or number order
 * and sends rows to a SheetWriter, which maps layout columns to fields and counts rows and pages.
 * The project tables are shared cursors, so their order and record are saved, moved and put back.
 * Row counting for page breaks must agree with what is actually printed.
 */
#include "reports/bseries/analysissheet.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "calc/calclines.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

constexpr const char* kEmptyResultText =
    "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요";
constexpr const char* kSheetCaption = "호표 보고서를 작성중입니다.";
constexpr const char* kIndent = "       "; // seven blanks before a line's description
constexpr int kCodeWidth = 12;
constexpr int kNumberWidth = 4;

// Seeks on the code tags use the full twelve-character key, so a trimmed code has to be padded
// before each of them.
std::string PadCode(std::string_view code) {
    return PadRight(Variant(std::string(code)), kCodeWidth);
}

// Right-aligned, so that text order equals number order: "   9" sorts before "  10", while
// unpadded "10" would sort before "9".
std::string PadNumber(int n) {
    return PadLeft(Variant(std::to_string(n)), kNumberWidth);
}

void EmptyResult() {
    // The progress display is closed before the message appears.
    EndRptProgress();
    ShowMessage(MsgKind::Warning, kEmptyResultText);
}

// The numeric field types of an xbase table; the other types are read and written as text.
bool IsNumberField(const xbase::Table& t, int field) {
    const char type = t.Field(field).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

std::string Text(const xbase::Table& t, std::string_view field) {
    // A field the table lacks reads as empty text, so one builder can serve tables with different
    // fields.
    const int f = t.FieldIndex(field);
    return f >= 0 ? t.GetString(f) : std::string();
}

double Number(const xbase::Table& t, std::string_view field) {
    const int f = t.FieldIndex(field);
    if (f < 0) return 0;
    // Numbers kept in text fields are parsed; a missing field counts as 0.
    return IsNumberField(t, f) ? t.GetDouble(f) : StrToFloatDef0(Trim(t.GetString(f)));
}

// Fields of a source row found by name once: the names are literals, kept by
// their address.
class Fields {
public:
    explicit Fields(const xbase::Table& t) : t_(t) {}
    // Compares pointers, not characters. The same name at another address merely adds a second
    // entry, but a name must stay alive and unchanged as long as this object. Absent fields are
    // remembered too, as -1.
    int Index(const char* name) {
        for (const auto& [n, i] : known_)
            if (n == name) return i;
        const int i = t_.FieldIndex(name);
        known_.emplace_back(name, i);
        return i;
    }
    std::string S(const char* name) {
        const int f = Index(name);
        return f >= 0 ? t_.GetString(f) : std::string();
    }
    double N(const char* name) {
        const int f = Index(name);
        if (f < 0) return 0;
        return IsNumberField(t_, f) ? t_.GetDouble(f) : StrToFloatDef0(Trim(t_.GetString(f)));
    }

private:
    const xbase::Table& t_;
    std::vector<std::pair<const char*, int>> known_;
};

// The first record whose key is not below `key` (the first of all for none).
void SeekStart(TVynTable& t, const std::string& key) {
    if (key.empty())
        t.GoTop();
    else
        t.Engine().SeekSoft(key);
}

// A table's order and record, put back when the keeper goes.
using KeepTable = RptTablePlace;

// A temporary tag in a file of the work folder for one build; the file is
// removed and the table put back on its first tag whenever it was made.
class TempIndex {
public:
    TempIndex(TVynTable& t, std::string path) : t_(t), path_(std::move(path)) {}
    ~TempIndex() { Remove(); }
    TempIndex(const TempIndex&) = delete;
    TempIndex& operator=(const TempIndex&) = delete;

    // The tag `tag` as the table's order: the table's own when it has one,
    // else built in the work file. False when neither works.
    bool Use(const std::string& tag, const std::string& key) {
        // A tag of the table itself needs no file, so Remove then has nothing to undo.
        if (const int own = t_.Engine().TagArea(tag); own > 0) return t_.SetOrder(own);
        std::error_code ec;
        // A file left at this path would get in the way of the fresh build, so it goes first; a
        // missing one is no error.
        std::filesystem::remove(path_, ec);
        // Set before the build, so that a half-made file is also removed when IndexTag or SetOrder
        // fails.
        built_ = true;
        // Built beside the open table: the file is this run's alone, so the
        // table needs no exclusive use (the program keeps it open elsewhere).
        int order = 0;
        return xbase::Done(t_.Engine().IndexTag(path_, tag, key, "", false, false, order)) &&
               order > 0 && t_.SetOrder(order);
    }
    void Remove() {
        if (!built_) return;
        // Cleared first, which makes a second call harmless: FinishBuild calls Remove and the
        // destructor calls it again.
        built_ = false;
        // The order is dropped and the table closed because it holds the index file open. Folder
        // and name are fetched beforehand for reopening. The record position is lost here, so a
        // saved place must be restored after Remove, not before.
        const std::string folder = t_.DatabaseName(), name = t_.TableName();
        t_.SetOrder(0);
        t_.Close();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        if (t_.OpenTable(folder, name, "CDX")) t_.SetOrder(1);
    }

private:
    TVynTable& t_;
    std::string path_;
    bool built_ = false;
};

// One F-spec of the layout: its field, whether it is written (its fill
// flag) and its field in the report table.
struct SpecColumn {
    std::string field;
    bool fill = false;
    int target = -1;
};

// Writes the rows of a report table of the analysis sheets: columns by their
// layout number (F1..), fields by name where the table has them, and the
// page count of rows.
class SheetWriter {
public:
    SheetWriter(BillRun& run, bool sizeRule) : run_(run), t_(run.report->Data()) {
        const std::string& memo = run.layout.memo;
        std::array<std::string, kFSpecParts> p;
        // One extra element lets the F number serve as index; element 0 stays unused.
        specs_.resize(static_cast<size_t>(run.layout.specCount) + 1);
        for (int n = 1; n <= run.layout.specCount; ++n) {
            // Clears the parts of the previous spec, which a shorter spec text would otherwise
            // leave standing.
            p.fill({});
            SplitRptFields(GetRptInfoValue(memo, FSpecKey(n)), p);
            SpecColumn& c = specs_[static_cast<size_t>(n)];
            c.field = UpperAscii(Trim(p[kFField - 1]));
            // The separator is added so that the single part can be read as field 1 of a list; a
            // missing line number counts as 1.
            const int line = GetRptFieldInt(1, p[kFLine - 1] + "|", 1);
            const std::string flag = Trim(p[kFPrintContent - 1]);
            // A flag that is not an integer counts as 0, so the column is hidden.
            const int value = IsSignedIntStr(flag) ? GetRptFieldInt(1, flag + "|", 0) : 0;
            // Hidden columns are not written, except the size column while
            // the description carries the size (the table then has F_SIZE).
            c.fill = (line < kExcludedLine && value != 0) ||
                     (sizeRule && n == 2 && run.layout.sizeInDescription);
            // -1 marks a column whose field the report table does not have; writes to it are
            // dropped silently.
            c.target = c.field.empty() ? -1 : t_.FieldIndex(c.field);
        }
        page_ = t_.FieldIndex("F_PAGE");
    }

    const SpecColumn* Spec(int n) const {
        // Null for 0, negative or too large numbers, so callers may ask for a column that this
        // layout lacks.
        if (n < 1 || n >= static_cast<int>(specs_.size())) return nullptr;
        return &specs_[static_cast<size_t>(n)];
    }
    bool Filled(int n) const {
        const SpecColumn* c = Spec(n);
        return c && c->fill && c->target >= 0;
    }
    std::string FieldOf(int n) const {
        const SpecColumn* c = Spec(n);
        return c ? c->field : std::string();
    }

    // A new row on the current page; `counts` when it is a data row.
    bool Begin(bool counts = true) {
        // Posts a row still open, so that starting the next one cannot lose it.
        if (pending_) End();
        RequireRptWrite(t_, t_.Append());
        // The page is stamped when the row starts; End moves the counter on only after the row is
        // posted.
        if (page_ >= 0) PutRptInteger(t_, page_, page);
        pending_ = true;
        if (counts) ++written;
        return true;
    }
    // Posts the row and counts it on the page.
    void End() {
        // Without an open row this does nothing, so it may be called as a precaution at the end of
        // a build. With 30 rows to a page, the thirtieth End sets onPage to 0 and raises page by
        // one.
        if (!pending_) return;
        pending_ = false;
        RequireRptWrite(t_, t_.Commit());
        if (++onPage >= run_.RowsOnPage()) {
            ++page;
            onPage = 0;
        }
    }
    // A row that carries only its page.
    void Blank() {
        if (Begin(false)) End();
    }
    // Blank rows until the page is full (nothing on an empty page).
    void FillPage() {
        // The loop ends through End, which raises page once the last free row is posted. With
        // onPage at 0 it would add a whole blank page, hence the early return.
        if (onPage == 0) return;
        const int start = page;
        while (page == start)
            Blank();
    }

    void Put(int n, std::string_view text) {
        if (Filled(n)) PutField(specs_[static_cast<size_t>(n)].target, text);
    }
    void Put(int n, double value) {
        if (Filled(n)) PutField(specs_[static_cast<size_t>(n)].target, value);
    }
    // Column n by its field name from the source row (F_TOT and F_TOT0 as
    // sums of the three parts).
    void Copy(int n, const xbase::Table& src) {
        // Remembered even when the column is hidden, because the message about a number that does
        // not fit names this code.
        if (const int c = src.FieldIndex("F_CODE"); c >= 0) code_ = src.GetTrimmed(c);
        if (!Filled(n)) return;
        const std::string& f = specs_[static_cast<size_t>(n)].field;
        const int target = specs_[static_cast<size_t>(n)].target;
        // Summed here from the parts: F_TOT from F_MA, F_LA and F_EQ, and F_TOT0 from the same
        // names ending in 0.
        if (f == "F_TOT" || f == "F_TOT0") {
            const std::string s = f == "F_TOT" ? "" : "0";
            PutField(target,
                     Number(src, "F_MA" + s) + Number(src, "F_LA" + s) + Number(src, "F_EQ" + s));
            return;
        }
        const int from = src.FieldIndex(f);
        if (from < 0) return;
        // A text target receives the source's stored text, so its digits stay as written; only
        // numeric targets go through a double.
        if (IsNumberField(t_, target))
            PutField(target, Number(src, f));
        else
            PutRptText(t_, target, TrimRight(src.GetString(from)));
    }
    // A field by name, only where the table has it.
    void Raw(const char* field, std::string_view text) {
        // Ignores the layout's print flags, unlike Put. Callers that must respect them test Filled
        // first.
        if (const int f = fields_.Index(field); f >= 0) PutField(f, text);
    }
    void Raw(const char* field, double value) {
        if (const int f = fields_.Index(field); f >= 0) PutField(f, value);
    }

    // onPage counts the posted rows of the current page, blanks included. written counts data rows
    // only, so a report of nothing but blanks is still recognised as empty.
    int page = 1, onPage = 0, written = 0;

private:
    void PutField(int f, std::string_view text) {
        // Text meant for a numeric field is parsed, so it gets the same range check as a number.
        if (IsNumberField(t_, f))
            PutField(f, StrToFloatDef0(Trim(text)));
        else
            PutRptText(t_, f, text);
    }
    // A number that does not fit its report field stops the build with a
    // message naming the row (RequireRptNumber).
    void PutField(int f, double value) {
        if (IsNumberField(t_, f))
            PutRptNumber(t_, f, value, code_);
        else
            PutRptText(t_, f, GeneralNumberText(value));
    }

    BillRun& run_;
    xbase::Table& t_;
    // Has to stay below t_, since members are initialised in declaration order and this one binds
    // to it.
    Fields fields_{t_};
    std::vector<SpecColumn> specs_;
    int page_ = -1;
    bool pending_ = false;
    std::string code_; // of the last source row copied
};

// ---- the sheet builder ----

enum class SheetMember { Main, Sub };

// What the functions of one build share. BuildSheets fills the options and counters before the
// first sheet; only stop changes later, from within a sheet.
struct SheetBuild {
    BillRun& run;
    const SheetOptions& options;
    SheetMember member;
    const std::vector<std::string>* set = nullptr; // work-type set, or all

    TProjInfo& project() { return *run.project; }
    std::string sort{}, opt2{}, rptType{};
    int sheetCount = 0;
    int largestH = 0;
    bool stop = false; // a sub-sheet number is missing
};

bool IsSubForm(const SheetBuild& b) {
    // Sub-sheets with option BF are numbered from 1 after the H sheets; the other combinations
    // print the stored number.
    return b.member == SheetMember::Sub && b.opt2 == "BF";
}

// Whether the list record is printed as a sheet.
bool Chosen(const SheetBuild& b, const xbase::Table& list) {
    // Records marked F are never printed as sheets, whatever the options.
    if (Trim(Text(list, "F_TF")) == "F") return false;
    const std::string code = Text(list, "F_CODE");
    if (b.member == SheetMember::Sub) {
        // For sub-sheets BF keeps the codes that do not start with H and PP keeps those that do.
        // Another option value lets both through.
        const bool h = !code.empty() && code[0] == 'H';
        if (b.opt2 == "BF" && h) return false;
        if (b.opt2 == "PP" && !h) return false;
    }
    // binary_search needs a sorted set of untrimmed codes, which is how WorkTypeAnalyses builds
    // it. An empty set prints nothing, while a null pointer applies no limit.
    if (b.set && !std::binary_search(b.set->begin(), b.set->end(), code)) return false;
    return true;
}

std::string ItemCode(const SheetBuild& b, const xbase::Table& t, const char* codeField) {
    // With facility codes switched on F_SCODE is printed instead of the given field.
    return StripUnderscore(
        Trim(b.run.options.facilityCodes ? Text(t, "F_SCODE") : Text(t, codeField)));
}

// The remark of a line row.
std::string LineRemark(const SheetBuild& b, Fields& line, char c) {
    const std::string tunit = Trim(line.S("F_TUNIT"));
    // Each part brings its own leading slash. A labour line with unit H, 100 percent and the note
    // "X" gives "/시간당/X"; without a code or label before it, the last return strips the first
    // slash and leaves "시간당/X".
    std::string t;
    if (c == 'L' && tunit == "H") t = "/시간당";
    if (c == 'L' && tunit == "M") t = "/월당";
    if (c == 'E' && tunit == "D") t = "/일당";
    if (c == 'E' && tunit == "M") t = "/월당";
    const double qinc = line.N("F_QINC");
    // 100 percent is the normal case and is not mentioned; F lines do not show the percentage at
    // all.
    if (qinc != 100 && c != 'F') {
        const std::string q = FormatNumMaxDecimals(qinc, 0, 1);
        // The formatter may return an empty text for zero, which would print a bare percent sign.
        t += "/" + (q.empty() ? std::string("0") : q) + "%";
    }
    if (const std::string own = Trim(line.S("F_BIGO")); !own.empty()) t += "/" + own;

    const std::string& bigo = b.run.bigo;
    if (bigo == "C")
        return StripUnderscore(
                   Trim(b.run.options.facilityCodes ? line.S("F_SCODE") : line.S("F_CODE1"))) +
               t;
    // The remark then refers to the sheet of the child item. F children get "#." and their number;
    // for T and A children the label follows the second option, and other kinds get none.
    if (bigo == "H" && ValidateCodePrefix(std::string(1, c), "H", false)) {
        const std::string letter = CodeKindLetter(line.S("F_CODE1"), tunit);
        const std::string form = Trim(line.S("F_FORM"));
        std::string label;
        if (letter == "F") {
            label = "#." + form;
        } else if (letter == "T" || letter == "A") {
            if (b.opt2 == "HP")
                label = "N." + form;
            else if (b.opt2 == "PP" || IsSubForm(b))
                label = AnalysisFormLabel(c, b.sheetCount, form);
        }
        return label + t;
    }
    return t.empty() ? t : t.substr(1);
}

// The extra rows a line and a sheet may print.
bool OperatingRow(char c, double qmod) {
    // These three tests decide both what is printed and what CountSheetRows counts. A condition
    // changed in just one of those places would make the page breaks wrong.
    return c == 'E' && qmod != 1;
}
bool RatioRow(char c, double tmod, double tqty, double qval) {
    // Composite here means a child code that is neither blank nor starts with E, F, G, L or M.
    // Ratios of 100, 100 and 100 change nothing and need no row; 100, 50 and 100 do.
    const bool composite = c != ' ' && c != 'E' && c != 'F' && c != 'G' && c != 'L' && c != 'M';
    return composite && (tmod != 100 || tqty != 100 || qval != 100);
}
bool UnitPriceRow(double itemQty) {
    // 1 leaves the price unchanged, and 0 is ruled out because the amounts are divided by this
    // quantity.
    return itemQty != 1 && itemQty != 0;
}

void LineRows(SheetBuild& b, SheetWriter& w, const xbase::Table& item) {
    TVynTable& lines = b.project().Table(TblHCode1);
    xbase::Table& L = lines.Data();
    // Bound to the table and not to a record, so its reads follow the cursor through the loop.
    Fields f(L);
    const std::string code = Text(item, "F_CODE");
    // Relies on the code order BuildSheets has set: the soft seek lands on the first line of the
    // item or beyond it, and the loop ends at the first other code. An item without lines
    // therefore prints none.
    lines.Engine().SeekSoft(PadCode(code));
    for (; !lines.Eof() && f.S("F_CODE") == code; lines.Skip()) {
        const std::string child = f.S("F_CODE1");
        // A line without a child code becomes a blank letter, which asks for no extra rows.
        const char c = child.empty() ? ' ' : child[0];
        const std::string tunit = Trim(f.S("F_TUNIT"));
        const double qqty = f.N("F_QQTY"), qmod = f.N("F_QMOD");
        const double ma0 = f.N("F_MA0"), ma = f.N("F_MA");
        const double la0 = f.N("F_LA0"), la = f.N("F_LA");
        const double eq0 = f.N("F_EQ0"), eq = f.N("F_EQ");
        const bool operating = OperatingRow(c, qmod);

        if (!w.Begin()) return;
        w.Raw("F_TUNIT", tunit);
        w.Raw("F_QQTY", qqty);
        w.Raw("F_CHAR1", std::string(1, c));
        w.Put(1, kIndent + ConvertLevelMark(TrimRight(f.S("F_DES"))));
        w.Put(2, ConvertLevelMark(TrimRight(f.S("F_SIZE"))));
        // An equipment line with negative quantity shows the unit of the sheet's item instead of
        // its own.
        w.Put(3, TrimRight(c == 'E' && qqty < 0 ? Text(item, "F_QUNIT") : f.S("F_QUNIT")));
        w.Put(4, qqty);
        // For such material lines the eight price and amount columns are written as 0, so the row
        // keeps its quantity but adds no cost.
        const bool supplied = c == 'M' && (tunit == "2" || tunit == "3");
        if (supplied) {
            for (int n = 5; n <= 12; ++n)
                w.Put(n, 0.0);
        } else {
            // When an operating-time row follows, material cost moves to that row and its columns
            // stay empty here.
            if (!operating) {
                w.Put(5, ma0);
                w.Put(6, ma);
            }
            w.Put(7, la0);
            w.Put(8, la);
            w.Put(9, eq0);
            w.Put(10, eq);
            // The total leaves material out for the same reason. With material 30, labour 20 and
            // expenses 50 this row shows 70 and the next one 30, together 100.
            w.Put(11, operating ? la0 + eq0 : ma0 + la0 + eq0);
            w.Put(12, operating ? la + eq : ma + la + eq);
        }
        w.Put(13, LineRemark(b, f, c));
        w.Raw("F_TYPE", "");
        w.End();

        if (operating) {
            if (!w.Begin()) return;
            // Ditto marks refer to the description and unit of the row above.
            w.Put(1, std::string(kIndent) + "〃");
            w.Put(3, "〃");
            const int option = b.options.opOption;
            // An option outside 0 to 2 leaves the quantity of this row empty.
            if (option >= 0 && option <= 2)
                w.Put(4, ActualOperatingTime(qqty * qmod, b.options.opDecimal, option));
            w.Put(5, ma0);
            w.Put(11, ma0);
            w.Put(6, ma);
            w.Put(12, ma);
            w.Put(13, "실가동시간");
            w.Raw("F_TYPE", "");
            w.End();
        }
        const double tmod = f.N("F_TMOD"), tqty = f.N("F_TQTY"), qval = f.N("F_QVAL");
        if (RatioRow(c, tmod, tqty, qval)) {
            if (!w.Begin()) return;
            // The ratios stand in the unit-price columns, in the order F_TQTY, F_TMOD, F_QVAL.
            w.Put(2, "적용비율");
            w.Put(3, "%");
            w.Put(5, tqty);
            w.Put(7, tmod);
            w.Put(9, qval);
            w.Raw("F_TYPE", "J");
            w.End();
        }
    }
}

// The sheet number of a sub-sheet: F_TFNO less the largest H number; false
// when F_TFNO is no number.
bool SubNumber(const SheetBuild& b, const xbase::Table& item, std::string& out) {
    const std::string tfno = Trim(Text(item, "F_TFNO"));
    // out is left untouched on failure. With the largest H number at 50, a stored 57 becomes
    // sub-sheet 7.
    if (!IsSignedIntStr(tfno)) return false;
    out = std::to_string(StrToIntDef0(tfno) - b.largestH);
    return true;
}

void MissingSubNumber(SheetBuild& b) {
    EndRptProgress();
    ShowMessage(MsgKind::Information,
                "호표/산근번호가 없습니다.\r\r전체금액계산을 수행해주십시요.\r[①일위대가번호매김]"
                "옵션에 [코드순]을 선택하여 계산을 수행합니다.",
                "알림");
    // Only raises a flag: the sheet in progress is finished, and the loop in BuildSheets ends
    // before the next one.
    b.stop = true;
}

void Sheet(SheetBuild& b, SheetWriter& w, const xbase::Table& item) {
    const bool byCode = b.sort == "C";
    const std::string tfno = Trim(Text(item, "F_TFNO"));
    const std::string des = ConvertLevelMark(TrimRight(Text(item, "F_DES")));
    const std::string own = Trim(Text(item, "F_BIGO"));
    const std::string s = own.empty() ? std::string() : "/" + own;
    const std::string code = ItemCode(b, item, "F_CODE");

    if (!w.Begin()) return;
    std::string head, remark;
    // Head and remark swap roles with the order. By code, the head shows the code and the remark
    // the sheet number; by number, item 12 gets the head "No.12호표" with its description, and the
    // code moves to the remark.
    if (byCode) {
        head = code + " " + des;
        if (IsSubForm(b)) {
            std::string no;
            if (SubNumber(b, item, no))
                remark = "부표-" + no + s;
            else
                MissingSubNumber(b);
        } else {
            remark = (b.opt2 == "PP" ? "품셈-" : "호표-") + tfno + s;
        }
    } else {
        std::string no;
        // A sub-sheet without a usable number falls through to the ordinary head here, whereas in
        // code order it ends the build.
        if (IsSubForm(b) && SubNumber(b, item, no))
            head = "부표-" + no + " " + des;
        else if (b.opt2 == "PP")
            head = "품셈-" + tfno + " " + des;
        else
            head = "No." + tfno + "호표 " + des;
        remark = code + s;
    }
    w.Put(1, head);
    w.Put(13, remark);
    // Besides filling the column, Copy stores the item's code, which then also names the detail
    // rows of this sheet in a number error, as those are written without Copy.
    w.Copy(2, item);
    w.Copy(3, item);
    w.Copy(4, item);
    w.End();

    // Moves only the detail table, so item still reads the same list record for the rows below.
    LineRows(b, w, item);

    const double ma = Number(item, "F_MA"), la = Number(item, "F_LA"), eq = Number(item, "F_EQ");
    if (b.options.sheetTotal) {
        if (w.Begin()) {
            w.Put(1, b.rptType == "K" ? "       계" : "      Total");
            // The amounts are read through the layout's own field names, so the layout decides
            // what these columns show.
            for (int n : {6, 8, 10})
                w.Put(n, Number(item, w.FieldOf(n)));
            w.Put(12, ma + la + eq);
            // Items of kind A also have an appendix number, which the total row mentions.
            if (CodeKindLetter(Text(item, "F_CODE"), Trim(Text(item, "F_TF"))) == "A")
                w.Put(13, "별표-" + Trim(Text(item, "F_TFNOS")));
            // The item's own amounts, which the calculation cut to the total
            // decimals: printed as a list row prints them ("33,968" under
            // lines of 33,968.2, never "33,968.0").
            w.Raw("F_TYPE", "M");
            w.End();
        }
    }
    const double q = Number(item, "F_QQTY");
    // The order of the tests matters: Begin would open a row even when none is wanted.
    if (UnitPriceRow(q) && w.Begin()) {
        w.Put(1, "    적 용 단 가");
        w.Put(2, "1/" + GeneralNumberText(q));
        w.Put(6, CutDecimals(ma / q, 0));
        w.Put(8, CutDecimals(la / q, 0));
        w.Put(10, CutDecimals(eq / q, 0));
        // Cut from the full sum, not added up from the three cut parts, so it can be larger than
        // the columns beside it suggest.
        w.Put(12, CutDecimals((ma + la + eq) / q, 0));
        w.Raw("F_TYPE", "");
        w.End();
    }
}

// The separation by OPT1 of a table from the next one, which needs `needed`
// of the rows a page has left after a blank (for "NC").
void SeparateTables(const BillRun& run, SheetWriter& w, const std::string& opt1, bool hasNext,
                    int needed) {
    if (opt1 == "NC") {
        if (!hasNext) return;
        // With 40 rows and 30 used, 40 - 2 - 30 leaves 8: a next table of 8 rows follows after one
        // blank, one of 9 starts on a new page. A table longer than a page is not held back, since
        // FillPage does nothing on an empty page.
        if (run.rowsPerPage - 2 - w.onPage < needed)
            w.FillPage();
        else if (w.onPage > 0)
            w.Blank();
    } else if (opt1 == "P") {
        if (hasNext) w.FillPage();
    } else if (opt1 == "C") {
        // Does not look at hasNext, so the last table is followed by a blank too, unless it just
        // filled its page.
        if (w.onPage > 0) w.Blank();
    }
}

// The list in code order from the scope's first code, or in number order
// (the tag `tag` on `key`, its own or the temporary one) from the first
// number not below the scope's; `endKey` the scope's end ("" none). False
// after `failure` when the order cannot be had.
bool OrderScope(TVynTable& list, TempIndex& temp, bool byCode, const std::string& scope,
                const std::string& tag, const std::string& failure, const std::string& caption,
                std::string& endKey) {
    if (byCode) {
        list.SetOrder(1);
        // Trimmed, because the loops compare it with right-trimmed codes.
        endKey = Trim(GetRptField(3, scope, ""));
        SeekStart(list, Trim(GetRptField(2, scope, "")));
        return true;
    }
    if (!temp.Use(tag, "F_" + tag)) {
        // The work file is removed before the message, as FinishBuild is not reached on this path.
        temp.Remove();
        EndRptProgress();
        ShowMessage(MsgKind::Error, failure, caption);
        return false;
    }
    // Padded like the tag's keys, since both the seek and the later end test compare text.
    endKey = PadNumber(GetRptFieldInt(5, scope, 1));
    list.Engine().SeekSoft(PadNumber(GetRptFieldInt(4, scope, 1)));
    return true;
}

// The end of a build on every path: the row posted, the index removed, the
// tables put back, the layout stored; false with the message when nothing
// was written.
bool FinishBuild(BillRun& run, SheetWriter& w, TempIndex& temp, KeepTable& list, KeepTable& lines) {
    // The sequence matters: the last row is posted before the written count is judged, and the
    // index is removed before the places are restored, because Remove reopens the list and loses
    // its record. The layout is stored for an empty result as well.
    w.End();
    temp.Remove();
    list.Restore();
    lines.Restore();
    StoreRptLayout(*run.report, run.layout.memo);
    if (w.written == 0) {
        EmptyResult();
        return false;
    }
    EndRptProgress();
    return true;
}

// Number of detail lines of a code in HCODE1.
int CountLines(TVynTable& lines, const std::string& code) {
    int n = 0;
    lines.Engine().SeekSoft(PadCode(code));
    for (; !lines.Eof() && Text(lines.Data(), "F_CODE") == code; lines.Skip())
        ++n;
    return n;
}

// Every row the sheet of the list's current item prints: head, lines with
// their operating-time and applied-ratio rows, total and unit-price rows.
int CountSheetRows(const SheetBuild& b, TVynTable& list, TVynTable& lines) {
    const xbase::Table& item = list.Data();
    const std::string code = Text(item, "F_CODE");
    // Mirrors Sheet and LineRows and must change with them. An item of quantity 10 with a total
    // row and three lines, one with operating time, counts 1 + 1 + 1 + 3 + 1 = 7.
    int n = 1 + (b.options.sheetTotal ? 1 : 0) + (UnitPriceRow(Number(item, "F_QQTY")) ? 1 : 0);
    Fields f(lines.Data());
    lines.Engine().SeekSoft(PadCode(code));
    for (; !lines.Eof() && f.S("F_CODE") == code; lines.Skip()) {
        const std::string child = f.S("F_CODE1");
        const char c = child.empty() ? ' ' : child[0];
        n += 1 + (OperatingRow(c, f.N("F_QMOD")) ? 1 : 0) +
             (RatioRow(c, f.N("F_TMOD"), f.N("F_TQTY"), f.N("F_QVAL")) ? 1 : 0);
    }
    return n;
}

// The separation of the sheet at the list's current record from the next.
void Separate(SheetBuild& b, SheetWriter& w, const std::string& opt1) {
    TVynTable& list = b.project().Table(TblHCode2);
    // Looking ahead moves the shared list, so the current record is noted first and set again
    // before returning.
    const uint32_t here = list.RecNo();
    bool hasNext = true;
    list.Skip();
    if (list.Eof()) {
        list.Go(here); // the last item counts as its own next sheet
    } else {
        // Records marked F print no sheet and so cannot be the next one. If only such records
        // remain, nothing follows.
        while (!list.Eof() && Trim(Text(list.Data(), "F_TF")) == "F")
            list.Skip();
        hasNext = !list.Eof();
    }
    // Counting reads the detail lines of the next sheet, so it is done only for NC, the one option
    // that uses the result.
    const int needed =
        hasNext && opt1 == "NC" ? CountSheetRows(b, list, b.project().Table(TblHCode1)) : 0;
    list.Go(here);
    SeparateTables(b.run, w, opt1, hasNext, needed);
}

bool BuildSheets(BillRun& run, const SheetOptions& options, SheetMember member,
                 const std::vector<std::string>* set) {
    TProjInfo& pr = *run.project;
    TVynTable& list = pr.Table(TblHCode2);
    TVynTable& lines = pr.Table(TblHCode1);
    SheetBuild b{run, options, member, set};
    const std::string& memo = run.layout.memo;

    // Declared before the temporary index, so they are destroyed after it and restore the places
    // once the list has been reopened.
    KeepTable keepLines(lines), keepList(list);
    // Runs through the whole list and leaves it at the end; it must come before OrderScope sets
    // the starting record.
    b.sheetCount = CountAnalysisSheets(list);
    b.sort = ChosenRptOption(memo, kSort);
    run.opt1 = ChosenRptOption(memo, kOpt1);
    b.opt2 = ChosenRptOption(memo, kOpt2);
    run.bigo = ChosenRptOption(memo, kBigo);
    b.rptType = Trim(GetRptInfoValue(memo, kRptType));
    const bool byCode = b.sort == "C";

    StartRptProgress(static_cast<int>(list.Data().Count()), kSheetCaption);
    SheetWriter w(run, true);
    if (IsSubForm(b)) b.largestH = GetMaxTfNo(list);
    // LineRows and the row count find an item's lines by seeking its code, which needs this order.
    lines.SetOrder(1);

    TempIndex temp(list, TablePath(run.workDir, "HCODE.CDX"));
    std::string endKey;
    if (!OrderScope(
            list, temp, byCode, GetRptInfoValue(memo, kPrintScope), "TFNO",
            "호표보고서작성 중 오류가 발생했습니다\r해당 프로젝트를 Pack/Reindex해주십시요.",
            "오류", endKey))
        return false;

    bool cancelled = false;
    while (!list.Eof() && !cancelled && !b.stop) {
        const uint32_t here = list.RecNo();
        const xbase::Table& item = list.Data();
        // The end is inclusive. In code order an empty end means no limit; in number order aligned
        // texts are compared, so with an end of "   9" the number "  10" stops the loop.
        if (byCode ? (!endKey.empty() && TrimRight(Text(item, "F_CODE")) > endKey)
                   : Text(item, "F_TFNO") > endKey)
            break;
        if (Chosen(b, item)) {
            Sheet(b, w, item);
            Separate(b, w, run.opt1);
            // The record must be the current one again before the skip, or items would be left out
            // or repeated.
            list.Go(here);
        }
        list.Skip();
        // Cancelling only ends the loop: the rows written so far stay in the report and
        // FinishBuild still puts the tables back.
        if (!StepRptProgress(1, w.page, kSheetCaption)) cancelled = true;
    }
    return FinishBuild(run, w, temp, keepList, keepLines);
}

std::vector<std::string> WorkTypeSet(BillRun& run, const SheetOptions& options) {
    // Analyses of kind F are refused here already; Chosen would not print them either.
    return WorkTypeAnalyses(*run.project, options.workType, options.firstSeq, options.lastSeq,
                            options.zeroExcluded,
                            [](std::string_view kind) { return kind != "F"; });
}

bool RefusedWithoutWorkType(int mode, const SheetOptions& sheet) {
    // Only a build needs the work type; the other modes go on without the question.
    if (mode != kBillBuild || !Trim(sheet.workType).empty()) return false;
    ShowMessage(MsgKind::Information,
                "공종을 선택하지 않으셨습니다.\r\n\r\n공종 선택후 보고서 작성이 가능합니다.",
                "알 림");
    return true;
}

} // namespace

int CountAnalysisSheets(TVynTable& list) {
    int n = 0;
    const xbase::Table& t = list.Data();
    // Leaves the list at its end, so callers have to save and restore the place themselves.
    for (list.GoTop(); !list.Eof(); list.Skip()) {
        const std::string tf = Trim(Text(t, "F_TF"));
        if (Text(t, "F_CODE").starts_with("H") && (tf == "T" || tf == "A")) ++n;
    }
    return n;
}

std::string AnalysisFormLabel(char childInitial, int sheetCount, std::string_view form) {
    const std::string f = Trim(form);
    // H children keep their number. Others are counted from the end of the main sheets: form "57"
    // with 50 sheets gives "부.7", and a form that is no integer gives just "부.".
    if (childInitial == 'H') return "품." + f;
    if (f.empty() || !IsSignedIntStr(f)) return "부.";
    return "부." + std::to_string(StrToIntDef0(f) - sheetCount);
}

std::vector<std::string> WorkTypeAnalyses(TProjInfo& project, std::string_view workType,
                                          int firstSeq, int lastSeq, bool zeroExcluded,
                                          const std::function<bool(std::string_view)>& kindPasses) {
    std::vector<std::string> set;
    TVynTable& items = project.Table(TblNCode2);
    TVynTable& lines = project.Table(TblNCode1);
    TVynTable& analyses = project.Table(TblHCode2);
    // Restores all three tables on each return, including the early one for an unknown work type.
    KeepTable keepItems(items), keepLines(lines), keepAnalyses(analyses);
    const std::string w = PadCode(UpperAscii(Trim(workType)));
    items.SetOrder(1);
    lines.SetOrder(1);
    analyses.SetOrder(1);
    // An unknown work type gives an empty set, which makes the sheet builders print nothing
    // instead of everything.
    if (!items.Engine().SeekExact(w)) return set;
    lines.Engine().SeekSoft(w);
    const xbase::Table& L = lines.Data();
    const xbase::Table& A = analyses.Data();
    for (; !lines.Eof() && Text(L, "F_CODE") == w; lines.Skip()) {
        const std::string child = Text(L, "F_CODE1");
        if (!IsCompositeCode(child)) continue;
        const double seq = Number(L, "F_SEQ");
        // Both ends of the range are included.
        if (seq < firstSeq || seq > lastSeq) continue;
        // The child must exist as an analysis; the seek also places A on its record for the kind
        // and code read below.
        if (!analyses.Engine().SeekExact(PadCode(TrimRight(child)))) continue;
        if (!kindPasses(Trim(Text(A, "F_TF")))) continue;
        if (Number(L, "F_QQTY") == 0 && zeroExcluded) continue;
        const std::string code = Text(A, "F_CODE");
        // Inserting at the lower bound keeps the set sorted and free of duplicates: an analysis
        // used by several lines of the work type prints one sheet.
        const auto at = std::lower_bound(set.begin(), set.end(), code);
        if (at == set.end() || *at != code) set.insert(at, code);
    }
    return set;
}

bool BuildRptB03(BillRun& run, const SheetOptions& options) {
    return BuildSheets(run, options, SheetMember::Main, nullptr);
}

bool BuildRptB10(BillRun& run, const SheetOptions& options) {
    return BuildSheets(run, options, SheetMember::Sub, nullptr);
}

bool BuildRptB14(BillRun& run, const SheetOptions& options) {
    const std::vector<std::string> set = WorkTypeSet(run, options);
    // Passed even when empty, so that no match means no sheets. The set lives on this stack frame
    // for the whole build.
    return BuildSheets(run, options, SheetMember::Main, &set);
}

bool BuildRptB15(BillRun& run, const SheetOptions& options) {
    const std::vector<std::string> set = WorkTypeSet(run, options);
    return BuildSheets(run, options, SheetMember::Sub, &set);
}

// ---- the appendix-table summary ----

bool BuildRptB06(BillRun& run) {
    TProjInfo& pr = *run.project;
    TVynTable& list = pr.Table(TblHCode2);
    TVynTable& lines = pr.Table(TblHCode1);
    const std::string& memo = run.layout.memo;
    const std::string sort = ChosenRptOption(memo, kSort);
    run.opt1 = ChosenRptOption(memo, kOpt1);
    const std::string opt2 = ChosenRptOption(memo, kOpt2);
    const std::string scope = GetRptInfoValue(memo, kPrintScope);
    const bool byCode = sort == "C";
    constexpr const char* caption = "별표총괄 보고서를 작성중입니다.";

    KeepTable keepLines(lines), keepList(list);
    StartRptProgress(static_cast<int>(lines.Data().Count()), caption);
    SheetWriter w(run, true);
    lines.SetOrder(1);
    TempIndex temp(list, TablePath(run.workDir, "BCODE.CDX"));
    std::string endKey;
    if (!OrderScope(
            list, temp, byCode, scope, "TFNOS",
            "별표총괄 보고서작성 중 오류가 발생했습니다\r해당 프로젝트를 Pack/Reindex해주십시요.",
            "오류", endKey))
        return false;

    const xbase::Table& H = list.Data();
    const xbase::Table& L = lines.Data();
    // Reads whichever record the list stands on at the moment of the call, so it also serves the
    // look-ahead below.
    auto isTable = [&] { return Trim(Text(H, "F_TF")) == "A"; };
    bool cancelled = false;
    while (!list.Eof() && !cancelled) {
        if (!isTable()) {
            list.Skip();
            if (!StepRptProgress(1, w.page, caption)) cancelled = true;
            continue;
        }
        if (byCode ? (!endKey.empty() && TrimRight(Text(H, "F_CODE")) > endKey)
                   : Text(H, "F_TFNOS") > endKey)
            break;
        const uint32_t here = list.RecNo();
        const std::string code = Text(H, "F_CODE");
        const std::string des = ConvertLevelMark(TrimRight(Text(H, "F_DES")));
        if (!w.Begin()) break;
        if (w.Filled(1)) {
            std::string head;
            if (byCode) {
                head = StripUnderscore(Trim(code)) + " " + des;
            } else {
                // Only the prefix depends on the option; any other value prints the bare number.
                head = opt2 == "BP" ? "별표-" : opt2 == "SK" ? "산근-" : "";
                head += Trim(Text(H, "F_TFNOS")) + " " + des;
            }
            w.Raw("F_DES", head);
        }
        for (int n = 2; n <= 4; ++n)
            w.Copy(n, H);
        if (w.Filled(5) && !Trim(Text(H, "F_BIGO")).empty())
            w.Raw("F_BIGO", TrimRight(Text(H, "F_BIGO")));
        w.Raw("F_TYPE", "M");
        w.End();

        lines.Engine().SeekSoft(PadCode(code));
        for (; !lines.Eof() && Text(L, "F_CODE") == code; lines.Skip()) {
            if (!w.Begin()) break;
            // Goes by field name, not by column number, so the description keeps its indent
            // wherever the layout puts it.
            for (int n = 1; n <= run.layout.specCount; ++n) {
                if (w.FieldOf(n) == "F_DES")
                    w.Put(n, kIndent + ConvertLevelMark(TrimRight(Text(L, "F_DES"))));
                else
                    w.Copy(n, L);
            }
            const double qmod = Number(L, "F_QMOD");
            // Comes after the copy loop on purpose: for equipment with a factor other than 1 it
            // replaces the line's own remark, for example with "OP=0.8".
            if (Text(L, "F_CODE1").starts_with("E") && qmod != 1 && w.Filled(5))
                w.Raw("F_BIGO", "OP=" + GeneralNumberText(qmod));
            w.Raw("F_TYPE", "");
            w.End();
            if (!StepRptProgress(1, w.page, caption)) {
                cancelled = true;
                break;
            }
        }
        // A cancelled table gets no separation, and FinishBuild closes the report as it stands.
        if (cancelled) break;

        // The next table, for the separation.
        list.Skip();
        while (!list.Eof() && !isTable()) {
            list.Skip();
            StepRptProgress(1, w.page, caption);
        }
        const bool hasNext = !list.Eof();
        // Taken while the list still stands on the next table; after the Go below, H reads the
        // current one again.
        const std::string next = hasNext ? Text(H, "F_CODE") : std::string();
        list.Go(here);
        // One title row plus the lines: a next table with 4 lines needs 5 rows.
        SeparateTables(run, w, run.opt1, hasNext,
                       hasNext && run.opt1 == "NC" ? 1 + CountLines(lines, next) : 0);
        list.Skip();
        if (!StepRptProgress(1, w.page, caption)) cancelled = true;
    }
    return FinishBuild(run, w, temp, keepList, keepLines);
}

// ---- the unit-conversion list ----

bool BuildRptB12(BillRun& run) {
    TProjInfo& pr = *run.project;
    TVynTable& lines = pr.Table(TblHCode1);
    TVynTable& materials = pr.Table(TblMCode);
    const std::string& memo = run.layout.memo;
    run.opt1 = ChosenRptOption(memo, kOpt1);
    run.bigo = ChosenRptOption(memo, kBigo);
    constexpr const char* caption = "일위대가 단위변환 보고서를 작성중입니다.";

    StartRptProgress(static_cast<int>(lines.Data().Count()), caption);
    // The order of the detail table is noted here and set again by hand at the end.
    const int order = lines.IndexOrd();
    KeepTable keepMaterials(materials);
    materials.SetOrder(1);
    // Code order keeps the lines of one analysis together, which the comparison with lastCode
    // needs.
    lines.SetOrder(1);
    SheetWriter w(run, false);
    const xbase::Table& L = lines.Data();
    const xbase::Table& M = materials.Data();
    std::string lastCode;
    for (lines.GoTop(); !lines.Eof(); lines.Skip()) {
        const std::string child = Text(L, "F_CODE1");
        if (!Trim(child).starts_with("M")) {
            if (!StepRptProgress(1, w.page, caption)) break;
            continue;
        }
        const std::string u = Trim(Text(L, "F_QUNIT"));
        // Factors of 1 and 1 mean the line is taken over without conversion.
        const bool bothOne = Number(L, "F_QMOD") == 1 && Number(L, "F_QVAL") == 1;
        const bool found = materials.Engine().SeekExact(PadCode(child));
        const std::string m = found ? Trim(Text(M, "F_QUNIT")) : std::string();
        const bool sameUnit = UpperAscii(u) == UpperAscii(m);
        bool row = false;
        std::string remark = TrimRight(Text(L, "F_BIGO"));
        // A material missing from the price list is always reported. Otherwise equal units need no
        // entry, and differing units give a row only if at least one factor is not 1. The remark
        // becomes "*" when both units lead to the same group unit.
        if (!found) {
            row = true;
        } else {
            if (sameUnit) continue;
            row = !bothOne;
            if (Trim(GetUnitGroupUnit(UnitGroupTable, u)) ==
                Trim(GetUnitGroupUnit(UnitGroupTable, m)))
                remark = "*";
        }
        if (row && w.Begin()) {
            const std::string code = Text(L, "F_CODE");
            // The code is printed on its first row only. lastCode changes just for printed rows,
            // so skipped lines cannot use up the heading.
            if (code != lastCode) w.Put(1, TrimRight(code));
            lastCode = code;
            w.Copy(2, L);
            w.Copy(3, L);
            if (w.Filled(4))
                w.Raw("F_DES", found ? TrimRight(Text(L, "F_DES")) : "자재 단가에 존재하지 않음");
            w.Copy(5, L);
            // Written whatever their flags, where the table has the field.
            const std::string texts[] = {u, m, GeneralNumberText(Number(L, "F_QMOD")),
                                         GeneralNumberText(Number(L, "F_QVAL"))};
            // Columns 6 to 9 take texts 0 to 3: line unit, material unit, F_QMOD and F_QVAL. The
            // name pointer handed to Raw stays valid because the specs are not changed after
            // construction.
            for (int n = 6; n <= 9; ++n)
                if (const SpecColumn* c = w.Spec(n); c && c->target >= 0)
                    w.Raw(c->field.c_str(), texts[n - 6]);
            if (w.Filled(10)) w.Raw("F_BIGO", remark);
            w.Raw("F_TYPE", "");
        }
        const bool go = StepRptProgress(1, w.page, caption);
        // Does nothing for a line that produced no row.
        w.End();
        if (!go) break;
    }
    w.End();
    StoreRptLayout(*run.report, memo);
    lines.SetOrder(order);
    if (w.written == 0) {
        EmptyResult();
        return false;
    }
    EndRptProgress();
    return true;
}

// ---- entries ----

bool RunRptB03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options, const SheetOptions& sheet) {
    return RunBillReport(project, workDir, name, mode, options, "RPTB03",
                         [&sheet](BillRun& run) { return BuildRptB03(run, sheet); });
}

bool RunRptB10(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options, const SheetOptions& sheet) {
    return RunBillReport(project, workDir, name, mode, options, "RPTB10",
                         [&sheet](BillRun& run) { return BuildRptB10(run, sheet); });
}

bool RunRptB14(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options, const SheetOptions& sheet) {
    // Tested before RunBillReport, so a refused build starts nothing.
    if (RefusedWithoutWorkType(mode, sheet)) return false;
    return RunBillReport(project, workDir, name, mode, options, "RPTB14",
                         [&sheet](BillRun& run) { return BuildRptB14(run, sheet); });
}

bool RunRptB15(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options, const SheetOptions& sheet) {
    if (RefusedWithoutWorkType(mode, sheet)) return false;
    return RunBillReport(project, workDir, name, mode, options, "RPTB15",
                         [&sheet](BillRun& run) { return BuildRptB15(run, sheet); });
}

bool RunRptB06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options) {
    return RunBillReport(project, workDir, name, mode, options, "RPTB06", BuildRptB06);
}

bool RunRptB12(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options) {
    return RunBillReport(project, workDir, name, mode, options, "RPTB12", BuildRptB12);
}

void RegisterAnalysisSheetReports(
    const std::function<void(std::string_view code, SheetEntry entry)>& registerEntry,
    const std::function<BillRunOptions()>& billOptions,
    const std::function<SheetOptions()>& sheetOptions) {
    using Sheets = bool (*)(TProjInfo&, const std::string&, const std::string&, int,
                            const BillRunOptions&, const SheetOptions&);
    using Plain =
        bool (*)(TProjInfo&, const std::string&, const std::string&, int, const BillRunOptions&);
    const std::pair<const char*, Sheets> sheets[] = {
        {"RPTB03", RunRptB03}, {"RPTB10", RunRptB10}, {"RPTB14", RunRptB14}, {"RPTB15", RunRptB15}};
    // The function pointer and both option sources are captured by value, since this array and the
    // parameters are gone when an entry runs. The options are fetched on each call, so a report
    // uses the settings of that moment.
    for (const auto& [code, run] : sheets)
        registerEntry(code, [run, billOptions, sheetOptions](TProjInfo& p, const std::string& dir,
                                                             const std::string& name, int mode) {
            return run(p, dir, name, mode, billOptions(), sheetOptions());
        });
    // These two take no sheet options, hence the separate signature and loop.
    const std::pair<const char*, Plain> plain[] = {{"RPTB06", RunRptB06}, {"RPTB12", RunRptB12}};
    for (const auto& [code, run] : plain)
        registerEntry(
            code, [run, billOptions](TProjInfo& p, const std::string& dir, const std::string& name,
                                     int mode) { return run(p, dir, name, mode, billOptions()); });
}

} // namespace vyn::rpt
