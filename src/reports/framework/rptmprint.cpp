#include "reports/framework/rptmprint.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "xbase/table.h"

namespace vyn::rpt {

namespace {

// "─" (CP949 A6 A1) n times.
std::string Rule(int n) {
    std::string s;
    s.reserve(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i)
        s += "\xA6\xA1";
    return s;
}

std::string Fit(std::string_view text, int width) {
    int next = 0;
    return FitToWidthDbcs(text, width, next);
}

// A memo line as printed: 100 columns, trailing blanks removed.
std::string MemoLine(std::string_view line) {
    return TrimRight(Fit(line, 100));
}

// Field indexes of the tables the list reads (-1 when missing).
struct Fields {
    explicit Fields(const xbase::Table& t)
        : code(t.FieldIndex("F_CODE")), des(t.FieldIndex("F_DES")), size(t.FieldIndex("F_SIZE")),
          unit(t.FieldIndex("F_QUNIT")), qty(t.FieldIndex("F_QQTY")), tf(t.FieldIndex("F_TF")),
          tfno(t.FieldIndex("F_TFNO")), tfnos(t.FieldIndex("F_TFNOS")),
          memo(t.FieldIndex("F_MEMO")), seq(t.FieldIndex("F_SEQ")), sos(t.FieldIndex("F_SOS")),
          code1(t.FieldIndex("F_CODE1")), tunit(t.FieldIndex("F_TUNIT")),
          qmod(t.FieldIndex("F_QMOD")), qinc(t.FieldIndex("F_QINC")), tmod(t.FieldIndex("F_TMOD")),
          tqty(t.FieldIndex("F_TQTY")), qval(t.FieldIndex("F_QVAL")) {}
    int code, des, size, unit, qty, tf, tfno, tfnos, memo, seq, sos, code1, tunit, qmod, qinc, tmod,
        tqty, qval;
};

std::string Str(const xbase::Table& t, int field) {
    return field >= 0 ? t.GetString(field) : std::string();
}
double Num(const xbase::Table& t, int field) {
    return field >= 0 ? t.GetDouble(field) : 0.0;
}
// A memo as printed: one that cannot be read prints no lines (nothing is
// written here).
std::string MemoText(xbase::Table& t, int field) {
    std::string memo;
    xbase::Ignore(t.ReadMemo(field, memo));
    return memo;
}

// A rate of the rate line: two decimals, "%" unless a formula line, its
// leading blanks moved to its end.
std::string Rate(double v, bool percent) {
    std::string s = FormatNumberTrim("999,999,999,999.99", v) + (percent ? "%" : "");
    const size_t lead = s.find_first_not_of(' ');
    if (lead == std::string::npos || lead == 0) return s;
    return s.substr(lead) + std::string(lead, ' ');
}

class ListPrinter {
public:
    ListPrinter(RptPageSink& sink) : sink_(sink), font_(MPrintFont()) {}

    bool Text(const std::string& text) {
        if (!canvas_ && !StartPage()) return false;
        const int top = kMPrintOriginY + MPrintUnits(y_);
        canvas_->Text({kMPrintOriginX + MPrintUnits(kMPrintLeft), top, 2100, top + font_.height},
                      text, RptAlign::Left, font_);
        ++result_.lines;
        return true;
    }

    // A page of its own for the next head; the page left ends with a rule
    // and " <Continue> ".
    int Header(bool first) {
        if (!first) {
            y_ += 140;
            Text(Rule(44));
            y_ += 120;
            Text(std::string(76, ' ') + " <Continue> ");
        }
        if (y_ != kMPrintTop) EndPage();
        y_ = kMPrintTop;
        Text("Dump List " + std::string(65, ' ') + "VYN Ver 4.3");
        y_ += 100;
        Text(Rule(44));
        return 0;
    }

    // A new page when the page's 51 lines are used, or when the next block
    // (with a rate line and the page's closing lines) would pass the
    // grid's bottom.
    int Check(int needed, int count) {
        if (count + needed > kMPrintLinesPerPage ||
            y_ + 140 * (needed + 1) + 260 > kMPrintGridHeight)
            count = Header(false);
        return count + 1;
    }

    int MemoLines(const std::string& memo, int count, int indent, const char* mark) {
        std::vector<std::string> lines;
        TextToLines(memo, lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            count = Check(1, count);
            y_ += i == 0 ? 140 : 100;
            Text(std::string(static_cast<size_t>(indent), ' ') + mark + MemoLine(lines[i]));
        }
        return count;
    }

    int Title(int count, xbase::Table& t, const Fields& f, bool takeOff) {
        count = Check(2, count);
        y_ += 140;
        std::string line =
            Str(t, f.code) + " " + Fit(Str(t, f.des), 30) + " " + Fit(Str(t, f.size), 20) + " ";
        if (takeOff) {
            line += Trim(Str(t, f.unit));
        } else {
            const std::string tf = Str(t, f.tf);
            const bool basis = tf == "F" && f.tfnos >= 0;
            line += FormatNumMaxDecimals(Num(t, f.qty), 0, 1) + " " + Str(t, f.unit) + " [" + tf +
                    Trim(Str(t, basis ? f.tfnos : f.tfno)) + "]";
        }
        Text(line);
        y_ += 140;
        Text(Rule(44));
        if (!takeOff && f.memo >= 0) {
            count = MemoLines(MemoText(t, f.memo), count, 6, "");
        }
        return count;
    }

    // A detail line of an item whose kind (the list item's F_TF) is `tf`.
    int Detail(xbase::Table& t, const Fields& f, const std::string& tf, int count) {
        const std::string code1 = Str(t, f.code1);
        const char letter = code1.empty() ? ' ' : code1[0];
        std::string word;
        if (tf != "F" && (letter == 'M' || letter == 'E')) {
            if (letter == 'M') {
                const std::string tunit = Str(t, f.tunit);
                // "별산", "관급", "사급"
                word = tunit == "3"   ? "\xBA\xB0\xBB\xEA"
                       : tunit == "2" ? "\xB0\xFC\xB1\xDE"
                                      : "\xBB\xE7\xB1\xDE";
            } else {
                word = "OP=" + FormatNumMaxDecimals(Num(t, f.qmod), 0, 0);
            }
            const double inc = Num(t, f.qinc);
            if (inc != 100) // " 할증:"
                word += " \xC7\xD2\xC1\xF5:" + FormatNumMaxDecimals(inc, 0, 0) + "%";
        }
        const bool sheet = tf == "T" || tf == "A";
        count = Check(sheet ? 2 : 1, count);
        y_ += 140;
        const double qty = Num(t, f.qty);
        Text(TrimRight(Str(t, f.seq) + Str(t, f.sos) + code1 + " " + Fit(Str(t, f.des), 22) + " " +
                       Fit(Str(t, f.size), 16) + " " +
                       (qty == 0 ? std::string() : FormatNumberTrim("9999999.999999", qty)) + " " +
                       Str(t, f.unit) + " " + word));
        if (sheet && letter != ' ' && letter != 'L' && letter != 'E' && letter != 'M' &&
            letter != 'F') {
            const double la = Num(t, f.tmod), ma = Num(t, f.tqty), eq = Num(t, f.qval);
            if (Trim(code1) == "G" || la != 100 || ma != 100 || eq != 100) {
                const bool percent = letter != 'G';
                y_ += 140;
                Text(std::string(17, ' ') + "LA : " + Rate(la, percent) +
                     "MA : " + Rate(ma, percent) + "EQ : " + Rate(eq, percent));
            }
        }
        count = Check(1, count);
        if ((tf == "F" || tf == "A" || letter == 'F') && f.memo >= 0) {
            count = MemoLines(MemoText(t, f.memo), count, 5, "]");
            count = Check(1, count);
        }
        return count;
    }

    int TakeOffMemo(xbase::Table& t, const Fields& f, int count) {
        count = Check(1, count);
        y_ += 140;
        count = MemoLines(f.memo >= 0 ? MemoText(t, f.memo) : std::string(), count, 5, "]");
        return Check(1, count);
    }

    void End() {
        y_ += 140;
        Text("End of List " + Rule(38));
        EndPage();
    }

    TMPrintResult result_;

private:
    bool StartPage() {
        canvas_ = sink_.BeginPage();
        if (!canvas_) return false;
        ++result_.pages;
        return true;
    }
    void EndPage() {
        if (!canvas_) return;
        sink_.EndPage();
        canvas_ = nullptr;
    }

    RptPageSink& sink_;
    RptFont font_;
    RptCanvas* canvas_ = nullptr;
    int y_ = kMPrintTop;
};

} // namespace

RptFont MPrintFont() {
    RptFont font;
    font.face = "\xB1\xBC\xB8\xB2\xC3\xBC"; // 굴림체, a fixed-pitch face
    font.height = 32;                       // 9 points
    font.width = 16;
    return font;
}

TMPrintResult PrintMPrintList(TProjInfo& project, const TMPrintRequest& request,
                              RptPageSink& sink) {
    ListPrinter out(sink);
    const bool takeOff = request.kind == kMPrintTakeOff;
    int headIndex = TblQCode, lineIndex = -1;
    switch (request.kind) {
    case kMPrintBill:
        headIndex = TblNCode2, lineIndex = TblNCode1;
        break;
    case kMPrintAnalysis:
        headIndex = TblHCode2, lineIndex = TblHCode1;
        break;
    case kMPrintEquipment:
        headIndex = TblECode2, lineIndex = TblECode1;
        break;
    default:
        break;
    }
    TVynTable& heads = project.Table(headIndex);
    if (!heads.Active()) return out.result_;
    RptTablePlace keepHeads(heads);
    heads.SetOrder(1);
    xbase::Table& h = heads.Data();
    const Fields hf(h);
    TVynTable* lines = lineIndex >= 0 ? &project.Table(lineIndex) : nullptr;
    if (lines && !lines->Active()) lines = nullptr;
    std::unique_ptr<RptTablePlace> keepLines;
    std::unique_ptr<Fields> lf;
    if (lines) {
        keepLines = std::make_unique<RptTablePlace>(*lines);
        lines->SetOrder(1);
        lf = std::make_unique<Fields>(lines->Data());
    }
    const std::string last = request.end.empty() ? "ZZZZZZZZZZ" : request.end;
    std::string start = request.start;
    start.resize(std::max<size_t>(start.size(), CodeWidth), ' ');
    bool first = true;
    int count = 0;
    heads.Engine().SeekSoft(start);
    for (; !heads.Eof(); heads.Skip()) {
        const std::string code = Str(h, hf.code);
        if (Trim(code) > last) break;
        if (request.kind == kMPrintAnalysis && request.content != kMPrintAll) {
            const bool sheet = Str(h, hf.tf) == "T";
            if (sheet != (request.content == kMPrintSheets)) continue;
        }
        count = out.Header(first);
        first = false;
        ++out.result_.heads;
        count = out.Title(count, h, hf, takeOff);
        if (takeOff) {
            count = out.TakeOffMemo(h, hf, count);
            continue;
        }
        if (!lines) continue;
        xbase::Table& d = lines->Data();
        const std::string tf = Trim(Str(h, hf.tf));
        lines->Engine().SeekSoft(code);
        for (; !lines->Eof() && Str(d, lf->code) == code; lines->Skip())
            count = out.Detail(d, *lf, tf, count);
    }
    out.End();
    return out.result_;
}

} // namespace vyn::rpt
