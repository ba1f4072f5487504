// The unit-price analysis reports: the list in its groups (RPTA05) and the
// analyses line by line with the texts that explain each quantity (RPTA06).
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/listwriter.h"
#include "reports/pricelists/pricelists.h"

namespace vyn::rpt {

namespace {

// The text cut to n bytes on a character boundary and blank-padded to n.
std::string PadBytes(std::string_view text, int n) {
    std::string s = TruncateDbcs(text, n);
    if (static_cast<int>(s.size()) < n) s.append(static_cast<size_t>(n) - s.size(), ' ');
    return s;
}

std::string Q1(double v) {
    return v == 0 ? std::string() : FormatSignificantZero(v, 1, 7);
}

std::string Q0(double v) {
    return FormatSignificantZero(v, 0, 7);
}

// Reads fields of the current record of a table by name (blank or 0 when
// the table has no such field).
class Fields {
public:
    explicit Fields(const xbase::Table& t) : t_(t) {}
    std::string Raw(std::string_view name) const {
        const int f = t_.FieldIndex(name);
        return f >= 0 ? t_.GetTrimmed(f) : std::string();
    }
    std::string Text(std::string_view name) const { return Trim(Raw(name)); }
    double Value(std::string_view name) const {
        const int f = t_.FieldIndex(name);
        return f >= 0 ? t_.GetDouble(f) : 0.0;
    }

private:
    const xbase::Table& t_;
};

// Writes the report table's records.
class ReportWriter {
public:
    explicit ReportWriter(xbase::Table& out) : out_(out), page_(out.FieldIndex("F_PAGE")) {}
    // A row of the source item `code` (named when a number does not fit).
    bool Begin(int page, std::string_view code = {}) {
        RequireRptWrite(out_, out_.Append());
        if (page_ >= 0) PutRptInteger(out_, page_, page);
        code_ = code;
        return true;
    }
    void End() { RequireRptWrite(out_, out_.Commit()); }
    void Text(std::string_view to, std::string_view text) {
        const int f = out_.FieldIndex(to);
        if (f < 0) return;
        if (IsNumericField(out_, f))
            PutRptNumber(out_, f, StrToFloatDef0(Trim(text)), code_);
        else
            PutRptText(out_, f, TruncateDbcs(text, out_.Field(f).width));
    }
    void Number(std::string_view to, double value) {
        const int f = out_.FieldIndex(to);
        if (f < 0) return;
        if (IsNumericField(out_, f))
            PutRptNumber(out_, f, value, code_);
        else
            PutRptText(out_, f, FormatNumMaxDecimals(value, 0, 2));
    }

private:
    xbase::Table& out_;
    int page_;
    std::string code_;
};

// Source records in an order made in memory: by `key` of each record (ties
// in record order); an empty key function keeps the table's current order.
std::vector<uint32_t> OrderBy(TVynTable& t,
                              const std::function<std::string(const Fields&)>& key = {}) {
    const Fields f(t.Data());
    return RecordsByKey(t, [&](const xbase::Table&) { return key ? key(f) : std::string(); });
}

// ---- RPTA05 ----

struct AnalysisListChoices {
    std::string sort, numbering, first; // SORT, OPT1, OPT2
    int maxSheet = 0;                   // largest 호표 number ("BF")
};

// The number text of a list item in group 1..3.
std::string SheetNumberText(const AnalysisListChoices& c, const std::string& code,
                            const std::string& kind, int group, const Fields& f) {
    const std::string tfno = f.Text("F_TFNO"), tfnos = f.Text("F_TFNOS");
    if (kind == "F" || (c.first == "ND" && kind == "A" && group == 1)) return "#." + tfnos;
    std::string text;
    if (c.numbering == "HP") {
        text = "No." + tfno;
    } else if (c.numbering == "PP") {
        text = "품셈." + tfno;
    } else if (c.numbering == "BF") {
        if (code.rfind('H', 0) == 0)
            text = "품셈." + tfno;
        else if (tfno.empty())
            text = "부표." + std::to_string(-c.maxSheet);
        else if (IsDigitStr(tfno) && tfno.size() < 10)
            text = "부표." + std::to_string(std::stoi(tfno) - c.maxSheet);
        // A sheet number that is no number prints no number text.
    }
    if (c.first == "CD" && kind == "A") text += "  #." + tfnos;
    return text;
}

} // namespace

bool BuildRptA05(RptPageState& s) {
    TVynTable& source = s.project->Table(TblHCode2);
    const xbase::Table& src = source.Data();
    const Fields f(src);
    ReportWriter out(s.report->Data());
    AnalysisListChoices c;
    c.sort = ChosenRptOption(s.layout.memo, kSort);
    c.numbering = ChosenRptOption(s.layout.memo, kOpt1);
    c.first = ChosenRptOption(s.layout.memo, kOpt2);
    const int groups = c.numbering == "BF" ? 3 : 2;
    if (groups == 3) c.maxSheet = GetMaxTfNo(source);

    const uint32_t recNo = source.Eof() ? 0 : source.RecNo();
    const int order = source.IndexOrd();
    const char* caption = "일위목록 보고서를 작성중입니다.";
    StartRptProgress(static_cast<int>(source.Data().PhysicalCount()) * groups, caption);

    std::vector<uint32_t> records;
    if (c.sort == "C") {
        source.SetOrder(1);
        records = OrderBy(source);
    } else if (c.sort == "D") {
        records = OrderBy(source, [](const Fields& r) { return r.Raw("F_DES"); });
    } else if (c.sort != "N") {
        records = OrderBy(source);
    }

    const int lines = s.BodyLines();
    int page = 1, onPage = 0, total = 0;
    bool cancelled = false;
    for (int group = 1; group <= groups && !cancelled; ++group) {
        const char* letter = group == 1 ? "F" : group == 2 ? "T" : "A";
        if (c.sort == "N" && group < 3)
            records = OrderBy(source, [group](const Fields& r) {
                return PadBytes(r.Raw(group == 1 ? "F_TFNOS" : "F_TFNO"), 4) + r.Raw("F_CODE");
            });
        for (uint32_t rec : records) {
            if (!source.Go(rec)) break;
            const std::string code = f.Text("F_CODE");
            const std::string kind = CodeKindLetter(code, f.Text("F_TF"));
            const bool billItem = !code.empty() && ValidateCodePrefix(code, "A", false);
            bool taken = !billItem && (group == 1 ? kind != "T" : kind != "F");
            if (taken && groups == 3 && group >= 2)
                taken = (code.rfind('H', 0) == 0) == (group == 2);
            if (taken) {
                if (!out.Begin(page, code)) {
                    cancelled = true;
                    break;
                }
                const std::string shown = s.options.facilityCodes ? f.Text("F_SCODE") : code;
                const std::string codeText = StripUnderscore(shown);
                const std::string number = SheetNumberText(c, code, kind, group, f);
                const bool codeFirst = c.first == "CD";
                for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
                    const std::string& field = s.fields[n];
                    if (s.flags[n] == 0 || field.empty()) continue;
                    if (field == "F_DES")
                        out.Text(field, PadBytes(codeFirst ? codeText : number, CodeWidth + 1) +
                                            f.Text("F_DES"));
                    else if (field == "F_BIGO")
                        out.Text(field, codeFirst ? number : codeText);
                    else if (field == "F_TOT")
                        out.Number(field, f.Value("F_MA") + f.Value("F_LA") + f.Value("F_EQ"));
                    else if (const int sf = src.FieldIndex(field); sf >= 0)
                        IsNumericField(src, sf) ? out.Number(field, src.GetDouble(sf))
                                                : out.Text(field, src.GetTrimmed(sf));
                }
                out.Text("F_CODE", shown);
                out.Text("F_TF", letter);
                out.Text("F_TYPE", "M");
                out.End();
                ++total;
                if (++onPage >= lines) {
                    ++page;
                    onPage = 0;
                }
            }
            // A cancel ends the whole build; what was written is kept.
            if (!StepRptProgress(1, page, caption)) {
                cancelled = true;
                break;
            }
        }
        if (group < groups && onPage > 0 && !cancelled) {
            for (; onPage < lines; ++onPage)
                if (out.Begin(page)) out.End();
            ++page;
            onPage = 0;
        }
    }

    source.SetOrder(order);
    if (recNo > 0) source.Go(recNo);
    if (total == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    EndRptProgress();
    return true;
}

// ---- RPTA06 ----

namespace {

std::string AnalysisHeadTail(const std::string& code, const Fields& item) {
    return Q1(item.Value("F_QQTY")) + " " + item.Text("F_QUNIT") + "," +
           CodeKindLetter(code, item.Text("F_TF")) + item.Text("F_TFNO") + ",자동계산(" +
           item.Raw("F_AUTO") + ")" + ",계산완료(" + item.Raw("F_CALC") + ")" + ",프로젝트관련(" +
           item.Raw("F_PROJ") + ")";
}

std::string Premium(const Fields& d) {
    const double inc = d.Value("F_QINC");
    return inc != 100 ? ",할증 " + Q0(inc) + "%" : std::string();
}

// The memo's CR LF pairs within its first 200 characters as "▶".
std::string FormulaText(const std::string& memo) {
    const size_t window = std::min<size_t>(memo.size(), 200);
    std::string text;
    size_t from = 0;
    for (size_t at = memo.find("\r\n"); at != std::string::npos && at + 2 <= window;
         at = memo.find("\r\n", from)) {
        text += memo.substr(from, at - from) + "▶";
        from = at + 2;
    }
    return text + memo.substr(from);
}

std::string AnalysisLineTail(const Fields& d, const std::string& memo,
                             const std::function<std::string(const std::string&)>& annexOf) {
    const std::string child = d.Text("F_CODE1");
    const char kind = child.empty() ? ' ' : static_cast<char>(std::toupper(child[0]));
    const double qty = d.Value("F_QQTY");
    const std::string unit = d.Text("F_QUNIT"), tunit = d.Raw("F_TUNIT");
    switch (kind) {
    case ' ':
        return qty != 0 ? Q1(qty) + " " + unit : std::string();
    case 'L': {
        std::string t = Q0(qty) + " " + unit;
        if (tunit != "D")
            t += ",(" + Q0(d.Value("F_TMOD")) + " " + tunit + "=" + Q0(d.Value("F_QVAL")) + " D)";
        return t + Premium(d);
    }
    case 'M': {
        std::string t = Q1(qty) + " " + unit;
        const std::string form = d.Text("F_FORM");
        if (UpperAscii(unit) != UpperAscii(form))
            t += ",(" + Q1(d.Value("F_QMOD")) + " " + unit + "=" + Q1(d.Value("F_QVAL")) + " " +
                 form + ")";
        if (tunit == "2") t += ",관급";
        if (tunit == "3") t += ",별산";
        const double inc = d.Value("F_QINC");
        if (inc != 100) t += ",할증" + Q0(inc) + "%";
        return t;
    }
    case 'E': {
        std::string t = qty > 0 ? Q1(qty) + " " + unit : "Q = " + Q0(-qty) + "/" + Trim(tunit);
        if (tunit != "H")
            t += ", (" + Q0(d.Value("F_TMOD")) + tunit + "=" + Q0(d.Value("F_QVAL")) + " H)";
        if (d.Value("F_QMOD") != 1) t += ",OP=" + Q0(d.Value("F_QMOD"));
        return t + Premium(d);
    }
    case 'G':
        return Q1(qty) + " " + unit + ", MA: " + Q0(d.Value("F_TQTY")) +
               " LA: " + Q0(d.Value("F_TMOD")) + " EQ: " + Q0(d.Value("F_QVAL")) + Premium(d);
    case 'F':
        return FormulaText(memo);
    default: {
        std::string t = Q1(qty) + " (" + Q0(d.Value("F_QMOD")) + " " + unit + " 기준) ";
        const double ma = d.Value("F_TQTY"), la = d.Value("F_TMOD"), eq = d.Value("F_QVAL");
        if (!(ma == 100 && la == 100 && eq == 100))
            t += ", MA:" + Q0(ma) + "% LA: " + Q0(la) + "% EQ: " + Q0(eq) + "% ";
        const std::string form = TrimLeft(d.Raw("F_FORM"));
        if (tunit == "F") t += ",산근-" + form;
        if (tunit == "T") t += ",호표-" + form;
        if (tunit == "A" && annexOf) t += annexOf(child);
        return t + Premium(d);
    }
    }
}

} // namespace

bool BuildRptA06(RptPageState& s) {
    const bool newPages = ChosenRptOption(s.layout.memo, kOpt1) == "P";
    const bool bill = ChosenRptOption(s.layout.memo, kOpt2) == "NP";
    TVynTable& list = s.project->Table(bill ? TblNCode2 : TblHCode2);
    TVynTable& detail = s.project->Table(bill ? TblNCode1 : TblHCode1);
    TVynTable& analyses = s.project->Table(TblHCode2);
    const Fields item(list.Data()), line(detail.Data()), annex(analyses.Data());
    ReportWriter out(s.report->Data());
    const bool headShown = s.flags[1] != 0, tailShown = s.flags[2] != 0;

    const uint32_t listRec = list.Eof() ? 0 : list.RecNo();
    const int listOrder = list.IndexOrd(), analysesOrder = analyses.IndexOrd();
    const int detailOrder = detail.IndexOrd();
    list.SetOrder(1);
    analyses.SetOrder(1);
    detail.SetOrder(1); // code and sequence: an item's lines together
    const uint32_t detailRec = detail.Eof() ? 0 : detail.RecNo();
    const char* caption = "일위내역 보고서를 작성중입니다.";
    StartRptProgress(static_cast<int>(detail.Data().PhysicalCount()), caption);

    const int lines = s.BodyLines();
    int page = 1, onPage = 0, total = 0;
    auto count = [&](bool real) {
        out.End();
        if (real) ++total;
        if (++onPage >= lines) {
            ++page;
            onPage = 0;
        }
    };
    auto code = [&](const Fields& r, const char* field) {
        return StripUnderscore(r.Text(s.options.facilityCodes ? "F_SCODE" : field));
    };
    // ",별표-" with the sheet numbers of a nested analysis still listed.
    auto annexOf = [&](const std::string& child) {
        const uint32_t rec = analyses.Eof() ? 0 : analyses.RecNo();
        std::string t;
        if (SeekExact(analyses, PadBytes(child, CodeWidth)))
            t = ",별표-" + TrimLeft(annex.Raw("F_TFNO")) + "/" + TrimLeft(annex.Raw("F_TFNOS"));
        if (rec > 0) analyses.Go(rec);
        return t;
    };

    bool stop = false;
    detail.GoTop();
    while (!detail.Eof() && !stop) {
        const std::string current = line.Raw("F_CODE");
        const bool found = SeekExact(list, PadBytes(current, CodeWidth));
        if (!found) {
            // Lines of an item no longer listed are passed over.
            detail.Skip();
            stop = !StepRptProgress(1, page, caption);
            continue;
        }
        // The item before ends with a blank line or its page.
        if (total > 0) {
            if (newPages) {
                if (onPage > 0) {
                    ++page;
                    onPage = 0;
                }
            } else if (out.Begin(page)) {
                count(false);
            }
        }
        if (!out.Begin(page)) break;
        if (headShown)
            out.Text("F_HEAD", "   " + PadBytes(code(item, "F_CODE"), CodeWidth) +
                                   PadBytes(item.Text("F_DES"), 40) +
                                   PadBytes(item.Text("F_SIZE"), 40));
        if (tailShown) out.Text("F_TAIL", AnalysisHeadTail(current, item));
        count(true);
        while (!detail.Eof() && line.Raw("F_CODE") == current) {
            if (!out.Begin(page)) {
                stop = true;
                break;
            }
            if (headShown)
                out.Text("F_HEAD", PadLeft(line.Text("F_SEQ"), 5) + PadBytes(line.Raw("F_SOS"), 1) +
                                       PadBytes(code(line, "F_CODE1"), CodeWidth) +
                                       PadBytes(line.Text("F_DES"), 40) +
                                       PadBytes(line.Text("F_SIZE"), 40));
            if (tailShown) {
                std::string memo;
                if (!line.Text("F_CODE1").empty() && std::toupper(line.Text("F_CODE1")[0]) == 'F')
                    // A formula the build cannot read stops it, naming the file.
                    RequireRptWrite(detail.Data(), detail.Data().ReadMemo("F_MEMO", memo));
                out.Text("F_TAIL", AnalysisLineTail(line, memo, annexOf));
            }
            count(true);
            detail.Skip();
            // A cancel stops after the line being written.
            if (!StepRptProgress(1, page, caption)) {
                stop = true;
                break;
            }
        }
    }

    list.SetOrder(listOrder);
    analyses.SetOrder(analysesOrder);
    if (listRec > 0) list.Go(listRec);
    detail.SetOrder(detailOrder);
    if (detailRec > 0) detail.Go(detailRec);
    if (total == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    EndRptProgress();
    return true;
}

} // namespace vyn::rpt
