/*
 * Loads the memo of one cost or take-off row, calculates it, stores text and results, and turns
 * the result listing into grid rows and printed pages. LoadSanMemo ties a SanMemoRow to a table
 * and a record number; the later calls go back to that record by number, because the tables are
 * shared and may stand elsewhere. The calculations work through the common macro engine and
 * CalcErrorList, so they take their results out before clearing the variables. A listing passes
 * through SplitResultColumns to rows, through ResultLabel to text with a rule marker, and the
 * print layouts take that marker off again.
 */
#include "quantity/sanmemo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/formulatext.h"
#include "calc/funcsets.h"
#include "calc/memoresult.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/errlistmodel.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace {

// kMark parts a label from its rule marker. kSep2 and kSep3 open and close one reference group in
// the text DescribeReferences reads.
constexpr char kMark = '\x01';
constexpr char kSep2 = '\x02';
constexpr char kSep3 = '\x03';
// Rows of reference descriptions begin with this text; IsSectionLabel and the print layout
// recognise them by it.
const std::string kSection = "◐◑";

// Blanks at the right go first, so an already padded code comes out the same, and a short one is
// filled to the 12 columns of a seek key.
std::string Pad12(const std::string& code) {
    return FitText(TrimRight(code), 12);
}

// Remembers the record of each table touched and puts it back.
class RecordKeeper {
public:
    explicit RecordKeeper(TProjInfo& p) : p_(p) {}
    // Runs on every way out of the owning function, early returns included. A table closed in the
    // meantime is passed over.
    ~RecordKeeper() {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (p_.Table(it->first).Active()) p_.Table(it->first).Go(it->second);
    }
    // The first call for a table counts and later ones are ignored, so it must come before the
    // table is moved; otherwise the moved position would be restored.
    void Keep(int table) {
        for (const auto& k : kept_)
            if (k.first == table) return;
        if (p_.Table(table).Active()) kept_.emplace_back(table, p_.Table(table).RecNo());
    }

private:
    TProjInfo& p_;
    std::vector<std::pair<int, uint32_t>> kept_;
};

bool ReadStoredMemo(TVynTable& t, std::string& text) {
    // Cleared first, so that a failed read does not leave the text of another row in the caller's
    // string.
    text.clear();
    return ReadMemoField(t.Data(), "F_MEMO", text);
}

} // namespace

// ---- the loaded row ----

bool LoadSanMemo(SanMemoRow& row, int tableIndex, TProjInfo* project, int codeClass, uint32_t recNo,
                 std::string& text) {
    // Tested before row or text changes, so a refused load leaves the previously loaded memo as it
    // was.
    if (recNo != 0 && project != nullptr) {
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        if (tableIndex != detail && tableIndex != list) {
            ShowMessage(MsgKind::Error, "산출근거 오류입니다.");
            return false;
        }
    }
    text.clear();
    // Stays false on every early return below; it is set only once the memo has really been read.
    // A true return alone therefore does not mean that there is a memo to edit.
    row.enabled = false;
    row.recNo = recNo;
    // A blank row is no error. The row keeps the project and table of an earlier load here, and it
    // is the record number 0 that stops writing, snapshot and calculation from touching them.
    if (recNo == 0 || project == nullptr) {
        row.recNo = 0;
        return true;
    }
    TablesOfClass(codeClass, row.nFile1, row.nFile2);
    row.tableIndex = tableIndex;
    row.project = project;
    row.codeClass = codeClass;
    // Emptied before reading, so a load that ends early does not show the codes of the row loaded
    // before.
    row.code.clear();
    row.code1.clear();
    TVynTable& list = project->Table(row.nFile2);
    if (tableIndex == row.nFile1) {
        TVynTable& detail = project->Table(row.nFile1);
        // The line's code is read at the loaded record, not wherever the
        // detail table happens to stand.
        if (detail.RecNo() != recNo) detail.Go(recNo);
        const std::string code = detail.Data().GetString("F_CODE");
        // The list table is moved only when it does not already stand on the line's item.
        if (list.Data().GetString("F_CODE") != code) list.Engine().Seek(code, false);
        const std::string tf = Trim(list.Data().GetString("F_TF"));
        const std::string code1 = detail.Data().GetString("F_CODE1");
        // For an item with T in F_TF, only lines whose F_CODE1 begins with F go on to the memo;
        // for the others the load succeeds with the row disabled and the text empty.
        if (tf == "T" && Trim(code1).rfind('F', 0) != 0) return true;
        if (!ReadStoredMemo(detail, text)) {
            text.clear();
            return true;
        }
        row.code = code;
        row.code1 = code1;
        // The sequence number is set right in 5 places, so keys of one item sort by number: 9
        // comes before 12, which plain text would put the other way round.
        row.startKey = code + PadLeft(Trim(detail.Data().GetString("F_SEQ")), 5);
    } else {
        if (list.RecNo() != recNo) list.Go(recNo);
        if (!ReadStoredMemo(list, text)) {
            text.clear();
            return true;
        }
        // A list item has no sequence number, so its code alone is the key.
        row.code = list.Data().GetString("F_CODE");
        row.startKey = row.code;
    }
    row.enabled = true;
    return true;
}

// Gives 0 for a list item. For a line the detail table is moved to the loaded record and left
// there, unlike in the calls that use a RecordKeeper.
int LoadedSeq(SanMemoRow& row) {
    if (!row.DetailLine() || row.project == nullptr) return 0;
    TVynTable& detail = row.project->Table(row.nFile1);
    if (detail.RecNo() != row.recNo) detail.Go(row.recNo);
    return int(detail.Data().GetDouble("F_SEQ"));
}

std::string MemoTextToStore(const std::string& text) {
    // Only the end is trimmed: "A=1", a line break and two blanks are stored as "A=1", while
    // blanks and empty lines at the start or in the middle stay.
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n' ||
                     text[n - 1] == '\t'))
        --n;
    return text.substr(0, n);
}

MemoWrite WriteSanMemo(SanMemoRow& row, const std::string& text, bool keepTrailingBlanks) {
    const std::string stored = keepTrailingBlanks ? text : MemoTextToStore(text);
    // Measured after the trimming, so trailing blanks do not make a text too long unless the
    // caller asked to keep them. The limit counts bytes.
    if (stored.size() > MemoMaxLength) {
        ShowMessage(MsgKind::Error, "내용이 너무 길어서 저장할 수 없습니다.");
        return MemoWrite::TooLong;
    }
    if (row.project == nullptr || row.recNo == 0) return MemoWrite::Failed;
    TVynTable& t = row.project->Table(row.tableIndex);
    // Set before the move, so that a table that is closed and a record that cannot be reached each
    // get their own reason in the message below.
    xbase::Status s = t.Active() ? xbase::Status::NoRecord : xbase::Status::NotOpen;
    if (t.Active() && t.Go(row.recNo)) {
        s = t.Data().WriteMemo("F_MEMO", stored);
        // The memo counts as written only after the commit; a failure of either step ends in the
        // discard below.
        if (s == xbase::Status::Ok) s = t.Data().Commit();
    }
    if (s != xbase::Status::Ok) {
        // Dropped, or the next move of the table would store it after all.
        if (t.Active()) t.Data().Discard();
        ShowMessage(MsgKind::Error, "산출근거를 저장할 수 없습니다.\r" + TableFaultText(t, s));
        return MemoWrite::Failed;
    }
    return MemoWrite::Ok;
}

RowSnapshot SnapshotRow(SanMemoRow& row) {
    RowSnapshot s;
    if (row.project == nullptr || row.recNo == 0) return s;
    TVynTable& t = row.project->Table(row.tableIndex);
    // Taking the snapshot must not be noticed by whoever is using the table, so its position is
    // put back on return.
    RecordKeeper keep(*row.project);
    keep.Keep(row.tableIndex);
    if (!t.Go(row.recNo)) return s;
    const xbase::Table& d = t.Data();
    // Only numeric and character fields are taken, by field position; memo, date and other types
    // are left out and so are not put back by RestoreRow.
    for (int i = 0; i < d.FieldCount(); ++i) {
        const char type = d.Field(i).type;
        if (type == 'N' || type == 'F' || type == 'B' || type == 'I')
            s.numbers.emplace_back(i, d.GetDouble(i));
        else if (type == 'C')
            s.texts.emplace_back(i, d.GetString(i));
    }
    // Filled in last, so a snapshot whose record could not be reached carries no record number.
    s.recNo = row.recNo;
    s.tableIndex = row.tableIndex;
    return s;
}

std::string RestoreRow(SanMemoRow& row, const RowSnapshot& snap) {
    // Nothing was saved, so there is nothing to put back, and the empty text reports no failure.
    if (snap.Empty() || row.project == nullptr) return {};
    // Table and record come from the snapshot and not from the row, which may have been loaded
    // with another record since.
    TVynTable& t = row.project->Table(snap.tableIndex);
    RecordKeeper keep(*row.project);
    keep.Keep(snap.tableIndex);
    if (!t.Active()) return TableFaultText(t, xbase::Status::NotOpen);
    // The engine's own move is used because it returns the status that the message needs. Without
    // this test the old values could be put into whatever record the table stands on.
    if (const xbase::Status s = t.Engine().Go(snap.recNo); !xbase::Done(s))
        return TableFaultText(t, s);
    xbase::Table& d = t.Data();
    // The values were read from this record: a put answers only a refusal,
    // which the commit answers too (see xbase::Table::PutString).
    for (const auto& [i, v] : snap.texts)
        xbase::Ignore(d.PutRaw(i, v));
    for (const auto& [i, v] : snap.numbers)
        xbase::Ignore(d.PutDouble(i, v));
    // The fields are posted together after all puts, so the row is written in one step.
    return PostRow(t);
}

// ---- the calculation ----

SanCalcOutcome CalcSanMemo(SanMemoRow& row, const std::string& text) {
    SanCalcOutcome out;
    if (row.project == nullptr || row.recNo == 0) return out;
    TProjInfo& p = *row.project;
    // Evaluation and storing move both tables; the positions found here come back when the
    // function returns.
    RecordKeeper keep(p);
    keep.Keep(row.nFile2);
    keep.Keep(row.nFile1);
    BeginCalc(p);
    CopyVariables("G->M");
    TVynTable& list = p.Table(row.nFile2);
    TVynTable& detail = p.Table(row.nFile1);
    const bool detailLine = row.DetailLine();
    if (detailLine) {
        detail.Go(row.recNo);
        // The owning item is looked up by the line's code, because its memo and fields are
        // evaluated ahead of the line's.
        list.Engine().Seek(detail.Data().GetString("F_CODE"), true);
    } else {
        list.Go(row.recNo);
    }
    int listDec = 0;
    // The owning item first (its stored memo), then the line.
    std::string memo = text;
    // For a line, the text passed in belongs to the line and is evaluated in the second pass, so
    // the item's stored memo takes its place here. One that cannot be read is evaluated as empty.
    if (detailLine && !ReadRowMemo(list, memo)) memo.clear();
    CopyVariables("M->N");
    LoadCodeFieldVariables(p, "FILE2", row.codeClass);
    GetAmountDecimals(p, list.Data().GetString("F_CODE"), CurPriceDec, CurAmountDec, listDec);
    // When a line is calculated, the item's pass gets no listing, so the listing shown holds the
    // results of the line alone.
    EvalCostMemo(p, list, row.codeClass, memo, detailLine ? nullptr : &out.listing, !detailLine,
                 false, false);
    if (detailLine) {
        CopyVariables("M->N");
        // The item's evaluation may have moved the detail table, so the line is sought again
        // before its fields are loaded.
        detail.Go(row.recNo);
        LoadCodeFieldVariables(p, "FILE1", row.codeClass);
        GetAmountDecimals(p, detail.Data().GetString("F_CODE"), CurPriceDec, CurAmountDec, listDec);
        EvalCostMemo(p, detail, row.codeClass, text, &out.listing, true, false, false);
    }
    out.errors = !CalcErrorList.empty();
    // A memo with errors leaves the row as it was; so does one whose figure
    // does not fit (an error of its own).
    if (!out.errors) {
        (detailLine ? detail : list).Go(row.recNo);
        // Names the one row that receives results: calculating a line does not store anything for
        // its item.
        const std::string source = detailLine ? "FILE1" : "FILE2";
        xbase::Status why = xbase::Status::Ok;
        const MemoStore stored = StoreMemoResults(p, source, row.codeClass, 1, true, &why);
        out.stored = stored == MemoStore::Stored;
        if (stored == MemoStore::TooWide) {
            if (detailLine) detail.Data().Discard();
            ReportMemoTooWide(p, source, row.codeClass);
            out.errors = true;
        } else if (stored == MemoStore::NotWritten) {
            // Not stored: the row, the file and the reason are listed.
            ReportRefusedWrite((detailLine ? detail : list).Data(), row.codeClass, why);
            out.errors = true;
        }
    }
    // The caller gets either results or error texts in the listing, not a mixture. On errors the
    // three amounts and the caption keep their initial values.
    if (out.errors) {
        out.listing.clear();
        for (const TVynError& e : CalcErrorList)
            out.listing.push_back(e.Text);
    } else {
        TVqMacro& m = MacroEngine();
        // A name the engine cannot evaluate counts as 0. Integers and fractions lie in different
        // members of the result, hence the choice.
        auto value = [&m](const char* name) {
            const MacroValue v = m.Evaluate(name);
            return m.ErrorCode() != 0 ? 0.0 : (v.IsInteger() ? double(v.integer) : v.number);
        };
        out.ma = value("F_MA");
        out.la = value("F_LA");
        out.eq = value("F_EQ");
        const std::string des = Trim(list.Data().GetString("F_DES"));
        const std::string size = Trim(list.Data().GetString("F_SIZE"));
        if (detailLine) {
            detail.Go(row.recNo);
            out.caption = "(" + list.Data().GetString("F_CODE") + " " +
                          Trim(detail.Data().GetString("F_SEQ")) + ") " + des + " (" + size + ")";
        } else {
            out.caption = "(" + list.Data().GetString("F_CODE") + ") " + des + " (" + size + ")";
        }
    }
    // Has to follow the reading of F_MA, F_LA and F_EQ above, which are evaluated from the
    // engine's variables.
    MacroEngine().ClearVariables();
    return out;
}

SanCalcOutcome CalcTakeOffMemo(SanMemoRow& row, const std::string& text) {
    SanCalcOutcome out;
    if (row.project == nullptr || row.recNo == 0) return out;
    TProjInfo& p = *row.project;
    TVynTable& q = p.Table(TblQCode);
    // A closed QCODE table gives an empty outcome with no error set and no message.
    if (!q.Active()) return out;
    RecordKeeper keep(p);
    // The evaluation can visit other take-off codes, so the position of the table is kept for the
    // caller.
    keep.Keep(TblQCode);
    BeginCalc(p);
    RegisterFormulaFunctions(3);
    CopyVariables("G->N");
    if (!q.Go(row.recNo)) return out;
    LoadCodeFieldVariables(p, "QCODE", ClassQ);
    // Unlike a cost line, a take-off row has no owning item: the text is evaluated in a single
    // pass.
    EvalQtyMemo(p, text, &out.listing, true);
    out.errors = !CalcErrorList.empty();
    // Back to the row being calculated, since the results are stored in the record the table
    // stands on.
    q.Go(row.recNo);
    // A memo with errors leaves the row as it was; so does a quantity that
    // does not fit (an error of its own).
    if (!out.errors) {
        xbase::Status why = xbase::Status::Ok;
        const MemoStore stored = StoreMemoResults(p, "QCODE", ClassQ, 1, true, &why);
        // Either failure is turned into an entry of the error list, so the block below shows it in
        // the same way as a mistake in the memo.
        out.stored = stored == MemoStore::Stored;
        if (stored == MemoStore::TooWide) {
            ReportMemoTooWide(p, "QCODE", ClassQ);
            out.errors = true;
        } else if (stored == MemoStore::NotWritten) {
            ReportRefusedWrite(q.Data(), ClassQ, why);
            out.errors = true;
        }
    }
    if (out.errors) {
        out.listing.clear();
        for (const TVynError& e : CalcErrorList)
            out.listing.push_back(e.Text);
    }
    out.caption = "(" + q.Data().GetString("F_CODE") + ") 수량산출 결과";
    MacroEngine().ClearVariables();
    return out;
}

std::vector<ResultRow> TakeOffResultRows(TProjInfo& project,
                                         const std::vector<std::string>& listing) {
    // Shared by all lines of this listing, so a code named on several of them is sought in QCODE
    // once.
    std::map<std::string, std::string> described;
    return SplitResultColumns(listing, [&project, &described](const std::string& marks) {
        return DescribeReferences(project, marks, &described, true);
    });
}

// ---- result rows ----

std::string ShortAmountText(double v) {
    std::string t = FixedText(v, CanonicalDecimals(v), true);
    // The zeros are dropped only behind a decimal point: 12.500 becomes 12.5 and 3.000 becomes 3,
    // while 100 must not shrink to 1.
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    // A tiny negative amount can round to zero and keep its sign; callers compare with "0" to
    // blank the cell.
    if (t == "-0") t = "0";
    return t;
}

std::string GroupedValue(const std::string& value) {
    const std::string v = Trim(value);
    if (v.empty()) return v;
    const bool paren = v.front() == '(';
    // The closing bracket is optional: "(1234)" and "(1234" both leave 1234, and the result gets
    // both brackets back.
    std::string inner = paren ? v.substr(1, v.size() - (v.back() == ')' ? 2 : 1)) : v;
    // Separators go before parsing, so a value that is already grouped is accepted. Text that is
    // no number returns unchanged except for outer blanks.
    inner = ReplaceAll(inner, ",", "");
    double n = 0;
    if (!ParseNumber(inner, n)) return v;
    const std::string g = ShortAmountText(n);
    return paren ? "(" + g + ")" : g;
}

// Undoes ResultLabel: a label followed by kMark and "LINE=" gives the bare label and rule 2. An
// unknown marker is still cut off but gives rule 0, and rule may be null when the caller wants
// only the text.
std::string StripRuleMarker(const std::string& label, int* rule) {
    const size_t m = label.find(kMark);
    if (rule) *rule = 0;
    if (m == std::string::npos) return label;
    const std::string marker = label.substr(m + 1);
    if (rule) {
        if (marker.rfind("LINE-", 0) == 0)
            *rule = 1;
        else if (marker.rfind("LINE=", 0) == 0)
            *rule = 2;
        else if (marker.rfind("LINE3", 0) == 0)
            *rule = 3;
    }
    return label.substr(0, m);
}

bool IsSectionLabel(const std::string& label) {
    return Trim(label).rfind(kSection, 0) == 0;
}

// Gives one row for each listing line, in order, and a further row behind a line whose references
// could be described. Rows therefore run ahead of memo lines, which ResultRowForCaret and
// MemoLineForResultRow make up for.
std::vector<ResultRow>
SplitResultColumns(const std::vector<std::string>& listing,
                   const std::function<std::string(const std::string&)>& describe) {
    std::vector<ResultRow> rows;
    rows.reserve(listing.size());
    for (const std::string& line : listing) {
        const MemoResultLine in = ReadMemoResultLine(line);
        ResultRow r;
        // A header still takes up an empty row, so that rows and listing lines stay in step.
        if (in.header) {
            rows.push_back(r);
            continue;
        }
        r.text = in.text;
        // The rule arrives as a digit character; '2' becomes 2.
        r.rule = in.rule - '0';
        if (!in.valued) {
            rows.push_back(r);
            continue;
        }
        if (in.hasVal) {
            double sum = 0;
            bool paren = false;
            // The total adds the figures without their brackets, and one bracketed part puts the
            // whole total in brackets: 100, (50) and 0 give (150). A part that is no number adds
            // nothing.
            for (const std::string& part : in.values) {
                std::string t = Trim(part);
                if (!t.empty() && t.front() == '(') {
                    paren = true;
                    t = ReplaceAll(ReplaceAll(t, "(", ""), ")", "");
                }
                double n = 0;
                if (ParseNumber(t, n)) sum += n;
            }
            std::string total = ShortAmountText(sum);
            if (paren) total = "(" + total + ")";
            // Zero amounts are shown as blank cells, bracketed zeros too.
            auto shown = [](const std::string& s) {
                const std::string t = Trim(s);
                return t == "0" || t == "(0)" ? std::string() : GroupedValue(t);
            };
            r.ma = shown(in.values[0]);
            r.la = shown(in.values[1]);
            r.eq = shown(in.values[2]);
            r.total = total == "0" || total == "(0)" ? std::string() : total;
        }
        rows.push_back(r);
        // The quoted bracket is how a code is named inside a reference; without one there is
        // nothing to look up.
        if (in.hasRef && describe && in.refPart.find("(\"") != std::string::npos) {
            const std::string d = describe(in.refPart);
            if (!d.empty()) {
                ResultRow dr;
                dr.text = d;
                dr.description = true;
                rows.push_back(dr);
            }
        }
    }
    return rows;
}

std::string DescribeReferences(TProjInfo& project, const std::string& marks,
                               std::map<std::string, std::string>* cache, bool takeoff) {
    // Looking up descriptions moves the code tables, possibly in the middle of other work, so each
    // one used is put back.
    RecordKeeper keep(project);
    std::string out = kSection;
    size_t from = 0;
    for (;;) {
        const size_t open = marks.find(kSep2, from);
        if (open == std::string::npos) break;
        // A group that is opened but not closed ends the scan; what was found up to there is kept.
        const size_t close = marks.find(kSep3, open + 1);
        if (close == std::string::npos) break;
        const std::string group = marks.substr(open + 1, close - open - 1);
        from = close + 1;
        if (group.empty()) continue;
        const char part = char(std::toupper(static_cast<unsigned char>(group[0])));
        const size_t q1 = group.find("(\"");
        // In the group L("G100") the quote pair starts at 1 and ends at 7, so the code is the four
        // bytes from 3, G100, and the part letter is L.
        const size_t q2 = q1 == std::string::npos ? q1 : group.find("\")", q1 + 2);
        if (q2 == std::string::npos) continue;
        std::string code = Trim(group.substr(q1 + 2, q2 - q1 - 2));
        // A take-off reference may name one quantity behind a dot: Q100.A is described by the row
        // of Q100.
        if (takeoff) code = Trim(code.substr(0, code.find('.')));
        if (code.empty()) continue;
        // The part letter belongs to the key because it can change the prefix: the same code may
        // be shown once as MA( and once as LA(.
        const std::string cacheKey = std::string(1, part) + code;
        if (cache) {
            if (const auto it = cache->find(cacheKey); it != cache->end()) {
                out += it->second;
                continue;
            }
        }
        int table = -1;
        std::string prefix;
        const char first = char(std::toupper(static_cast<unsigned char>(code[0])));
        // Codes beginning with M or L fix both table and prefix by themselves. For the others the
        // part letter chooses the prefix, and the table is GCODE or the list table of the code's
        // class.
        if (takeoff) {
            table = TblQCode;
            prefix = "QTY(";
        } else if (first == 'M') {
            table = TblMCode;
            prefix = "MA(";
        } else if (first == 'L') {
            table = TblLCode;
            prefix = "LA(";
        } else {
            if (first == 'G') {
                table = TblGCode;
            } else {
                int d = 0, l = 0;
                const int cls = ClassOfCodeEx(project, code);
                if (TablesOfClass(cls, d, l)) table = l;
            }
            prefix = part == 'L' ? "LA(" : part == 'E' ? "EQ(" : part == 'T' ? "TOT(" : "MA(";
        }
        // A code of unknown class or a closed table is left out of the description without a
        // message.
        if (table < 0 || !project.Table(table).Active()) continue;
        keep.Keep(table);
        TVynTable& t = project.Table(table);
        // A code that is not found is skipped and not cached, so its next mention is sought again.
        if (!t.Engine().Seek(Pad12(MacroUpper(code)), false)) continue;
        const xbase::Table& d = t.Data();
        const std::string text = "  " + prefix + Trim(d.GetString("F_DES")) + " " +
                                 Trim(d.GetString("F_SIZE")) + " " + Trim(d.GetString("F_QUNIT")) +
                                 ")";
        if (cache) (*cache)[cacheKey] = text;
        out += text;
    }
    // The bare section mark means that nothing was found; the empty text keeps the caller from
    // adding a row.
    return out == kSection ? std::string() : out;
}

std::string ResultLabel(const ResultRow& row) {
    static const char* const markers[4] = {"", "LINE-", "LINE=", "LINE3"};
    // A rule outside 1 to 3 has no marker, and the text goes out unchanged.
    if (row.rule <= 0 || row.rule > 3) return row.text;
    return row.text + kMark + markers[row.rule];
}

int ResultRowForCaret(const std::vector<ResultRow>& rows, int caretLine) {
    int count = 0, before = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].description) continue;
        // The position less the descriptions before it tells which memo line the description
        // follows, so descriptions behind the caret's line are not counted.
        const int position = int(i) + 1;
        if (position - before <= caretLine + 1) ++count;
        ++before;
    }
    const int row = caretLine + 1 + count;
    // A caret beyond the last result is held at the last row, and an empty list still gives 1.
    return std::clamp(row, 1, std::max(1, int(rows.size())));
}

int MemoLineForResultRow(const std::vector<int>& sectionRows, int row) {
    int s = 0;
    for (int r : sectionRows) {
        if (r > row) break;
        ++s;
    }
    return row - s;
}

std::string MoneyText(double ma, double la, double eq) {
    return "       재료비:" + ShortAmountText(ma) + "    노무비:" + ShortAmountText(la) +
           "    경  비:" + ShortAmountText(eq) + "  ";
}

// ---- references ----

std::string PickedCodeText(const std::string& picked) {
    return "~" + Trim(picked) + "~";
}

std::string SeqRangeLines(const std::string& first, const std::string& last, bool includeExcluded) {
    // The middle argument carries the choice: from 3 to 7 the first line reads .MA=MA(3,0,7) when
    // excluded lines are included and .MA=MA(3,-1,7) when they are not.
    const std::string mid = includeExcluded ? ",0," : ",-1,";
    const std::string a = Trim(first), b = Trim(last);
    return ".MA=MA(" + a + mid + b + ")\r\n.LA=LA(" + a + mid + b + ")\r\n.EQ=EQ(" + a + mid + b +
           ")\r\n";
}

// Sequence numbers 1 and 4 give .MA=MA(1,4) and the same list for LA and EQ.
std::string SeqListLines(const std::vector<std::string>& seqs) {
    std::string joined;
    for (const std::string& s : seqs)
        joined += (joined.empty() ? "" : ",") + Trim(s);
    return ".MA=MA(" + joined + ")\r\n.LA=LA(" + joined + ")\r\n.EQ=EQ(" + joined + ")\r\n";
}

std::string CodeMarkers(const std::string& tableName, const std::vector<std::string>& keys) {
    // The ending depends on the table: M10 from MCODE becomes ~M10.M~, while a code from FILE2 or
    // GCODE ends in .MLE~. Another table gives an empty text.
    std::string ending;
    if (tableName == "FILE2" || tableName == "GCODE")
        ending = ".MLE~";
    else if (tableName == "MCODE")
        ending = ".M~";
    else if (tableName == "LCODE")
        ending = ".L~";
    else
        return {};
    std::string out;
    for (const std::string& k : keys)
        out += "~" + Trim(k) + ending;
    return out;
}

std::string CodeAtCaret(const std::vector<std::string>& lines, int line, int column) {
    if (line < 0 || line >= int(lines.size())) return {};
    const std::string& t = lines[size_t(line)];
    // A caret outside the line is drawn to its nearest end, so the scans to both sides stay within
    // the text.
    column = std::clamp(column, 0, int(t.size()));
    std::string left;
    // Both scans stop at the nearest tilde or quote and write it as a tilde, so codes quoted in a
    // function call are found like marked ones. In A=~M10.M~*2 with the caret at 5, the left part
    // is ~M1 and the right part 0.M~, which together give M10.
    for (int i = column - 1; i >= 0; --i) {
        const char c = t[size_t(i)];
        if (c == '~' || c == '"') {
            left.insert(left.begin(), '~');
            break;
        }
        left.insert(left.begin(), c);
    }
    std::string right;
    for (size_t i = size_t(column); i < t.size(); ++i) {
        const char c = t[i];
        if (c == '~' || c == '"') {
            right += '~';
            break;
        }
        right += c;
    }
    const std::string around = left + right;
    // An odd count means a delimiter on one side only: the caret does not stand inside a closed
    // reference.
    if (std::count(around.begin(), around.end(), '~') % 2 != 0) return {};
    std::vector<std::string> refs;
    ExtractCodeRefs(around, refs);
    if (refs.empty()) return {};
    std::string code = refs.front();
    if (const size_t dot = code.find('.'); dot != std::string::npos) code.resize(dot);
    return Trim(code);
}

// ---- editor font ----

std::string ReplaceEvery(const std::string& text, const std::string& oldText,
                         const std::string& newText) {
    return ReplaceAll(text, oldText, newText);
}

std::string SanFontToText(const SanFontSpec& f) {
    std::string style;
    auto add = [&style](bool on, const char* name) {
        if (on) style += (style.empty() ? "" : ", ") + std::string(name);
    };
    add(f.bold, "fsBold");
    add(f.italic, "fsItalic");
    add(f.underline, "fsUnderline");
    add(f.strikeOut, "fsStrikeOut");
    // Quotes are doubled for the quoted name, and SanFontFromText halves them again. The @ is
    // taken out because @@ joins the lines, and a name containing it would break the text apart on
    // reading.
    std::string name = ReplaceAll(f.name, "'", "''");
    name = ReplaceAll(name, "@", "");
    const std::string lines[] = {
        "object FontDialog: TFontDialog",
        "  Font.Charset = " + std::to_string(f.charset),
        "  Font.Color = " + std::to_string(f.color),
        "  Font.Height = " + std::to_string(-f.size * 96 / 72),
        "  Font.Name = '" + name + "'",
        "  Font.Size = " + std::to_string(f.size),
        "  Font.Style = [" + style + "]",
        "end",
    };
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : "@@") + l;
    return out;
}

bool SanFontFromText(const std::string& text, SanFontSpec& font) {
    // The caller's font takes its defaults first and the parsed values at the very end, so
    // malformed text does not leave it half filled. Blank text is accepted and means the defaults.
    font = SanFontSpec{};
    if (Trim(text).empty()) return true;
    const std::string body = ReplaceAll(text, "@@", "\r\n");
    std::vector<std::string> lines;
    TextToLines(body, lines);
    if (lines.empty() || Trim(lines.front()).rfind("object ", 0) != 0 ||
        Trim(lines.back()) != "end")
        return false;
    SanFontSpec f;
    bool haveName = false, haveSize = false;
    int height = 0;
    for (const std::string& raw : lines) {
        const std::string l = Trim(raw);
        const size_t eq = l.find(" = ");
        // The object and end lines hold no assignment and pass by here, as do assignments to keys
        // not listed below.
        if (eq == std::string::npos) continue;
        const std::string key = l.substr(0, eq), value = l.substr(eq + 3);
        double n = 0;
        if (key == "Font.Name" && value.size() >= 2 && value.front() == '\'') {
            // The first and last characters are the enclosing quotes; doubled quotes between them
            // become single ones.
            f.name = ReplaceAll(value.substr(1, value.size() - 2), "''", "'");
            haveName = !f.name.empty();
        } else if (key == "Font.Size" && ParseNumber(value, n) && n > 0) {
            f.size = int(n);
            haveSize = true;
        } else if (key == "Font.Height" && ParseNumber(value, n)) {
            height = int(n);
        } else if (key == "Font.Color" && ParseNumber(value, n)) {
            f.color = uint32_t(n);
        } else if (key == "Font.Charset" && ParseNumber(value, n)) {
            f.charset = int(n);
        } else if (key == "Font.Style") {
            f.bold = value.find("fsBold") != std::string::npos;
            f.italic = value.find("fsItalic") != std::string::npos;
            f.underline = value.find("fsUnderline") != std::string::npos;
            f.strikeOut = value.find("fsStrikeOut") != std::string::npos;
        }
    }
    // Text without a usable size gets it from the height, whatever its sign: -12 gives 12 * 72 /
    // 96 = 9.
    if (!haveSize && height != 0) {
        f.size = std::abs(height) * 72 / 96;
        haveSize = f.size > 0;
    }
    // Name and size are required; colour, charset and style fall back on the defaults.
    if (!haveName || !haveSize) return false;
    font = f;
    return true;
}

std::filesystem::path SanFontIniPath() {
    return WorkDir() / "SanFont.INI";
}

bool EnsureSanFontIni() {
    std::error_code ec;
    // An existing file is left untouched, so a stored font is not overwritten by the empty entry.
    if (std::filesystem::exists(SanFontIniPath(), ec)) return true;
    std::filesystem::create_directories(WorkDir(), ec);
    // The result of creating the folder is not tested: if it failed, this write fails and reports
    // it.
    return TIniFile(SanFontIniPath()).WriteString("Font", "SanFont", "");
}

std::string ReadSanFontText() {
    std::error_code ec;
    if (!std::filesystem::exists(SanFontIniPath(), ec)) {
        ShowMessage(MsgKind::Error, "SanFont.Ini를 열 수 없습니다.");
        return {};
    }
    return TIniFile(SanFontIniPath()).ReadString("Font", "SanFont", "");
}

bool SaveSanFontText(const std::string& text) {
    std::error_code ec;
    // Saving does not create the file; EnsureSanFontIni, called by LoadSanFont, does that.
    if (!std::filesystem::exists(SanFontIniPath(), ec)) {
        ShowMessage(MsgKind::Error, "SanFont.Ini를 열 수 없습니다.");
        return false;
    }
    if (TIniFile(SanFontIniPath()).WriteString("Font", "SanFont", text)) return true;
    // The chosen font stays for this editor only: the user is told why.
    ShowMessage(MsgKind::Error, FileWriteFailure("글꼴 설정", SanFontIniPath()));
    return false;
}

SanFontSpec LoadSanFont() {
    SanFontSpec f;
    // The results need no test here: a missing file reads as empty text after its message, and
    // text that cannot be parsed leaves f at the defaults.
    EnsureSanFontIni();
    SanFontFromText(ReadSanFontText(), f);
    return f;
}

// ---- text files ----

namespace {
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 20);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Takes the second half of a CR LF pair along; without this the pair would come out as
            // two line ends. Text that already uses CR LF passes unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

bool SaveMemoTextFile(const std::filesystem::path& file, const std::string& text) {
    // Written aside and renamed over the old file: a failed write or a crash
    // keeps it.
    return ReplaceFileContents(file, WithCrLf(text));
}

MemoFileRead ReadMemoTextFile(const std::filesystem::path& file, std::string& text) {
    text.clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return MemoFileRead::Unreadable;
    // This measures the file as it stands; bare line feeds grow by a byte each in the conversion,
    // and WriteSanMemo measures the text again before storing it.
    if (size > MemoMaxLength) return MemoFileRead::TooLong; // never read whole
    std::ifstream in(file, std::ios::binary);
    if (!in) return MemoFileRead::Unreadable;
    std::string bytes(size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // The file may have become shorter since its size was taken, so the buffer is cut to the bytes
    // really read.
    bytes.resize(size_t(in.gcount()));
    text = WithCrLf(bytes);
    return MemoFileRead::Ok;
}

// ---- pages ----

std::string FitText(const std::string& text, int width) {
    if (width <= 0) return {};
    int next = 0;
    std::string t = FitToWidthDbcs(text, width, next);
    // The cut text can be shorter than asked, either from the start or because a two-byte
    // character did not fit in the last column; blanks fill the rest so that printed columns line
    // up.
    if (int(t.size()) < width) t.append(size_t(width) - t.size(), ' ');
    return t;
}

namespace {

// The shared text-page layout, with the rule of each printed line attached.
std::vector<LinePrintPage> TextPages(int width, int linesPerPage,
                                     const std::function<std::string(int)>& header,
                                     const std::vector<std::string>& lines,
                                     const std::vector<LinePrintRow>& rules) {
    TextPageSpec spec;
    spec.width = width;
    spec.linesPerPage = linesPerPage;
    spec.header = header;
    spec.footer = "VYN DUMP LIST";
    spec.closing = "End Of LIST";
    std::vector<LinePrintPage> pages;
    // Runs on across the pages, because the rules are numbered by line of the whole text and not
    // by page.
    size_t line = 0;
    for (const ErrorPrintPage& page : LayoutTextPages(spec, lines)) {
        LinePrintPage out;
        for (size_t i = 0; i < page.size(); ++i) {
            LinePrintRow r{page[i].row, page[i].text, 0, 0, 0};
            // header, rule, the lines, rule, footer or closing
            if (i >= 2 && i + 2 < page.size() && line < lines.size()) {
                // The rule list may be shorter than the lines or empty, as for the memo dump; such
                // lines print without a rule.
                if (line < rules.size()) {
                    r.rule = rules[line].rule;
                    r.ruleFrom = rules[line].ruleFrom;
                    r.ruleChars = rules[line].ruleChars;
                }
                ++line;
            }
            out.push_back(std::move(r));
        }
        pages.push_back(std::move(out));
    }
    return pages;
}

} // namespace

std::vector<LinePrintPage> LayoutMemoDump(const std::string& header,
                                          const std::vector<std::string>& lines, char orientation) {
    const bool portrait = orientation == 'P';
    const int w = portrait ? 100 : 150;
    return TextPages(w, portrait ? 55 : 35,
                     [&header, w](int page) {
                         // The header takes 50 columns and the page number is set right in the
                         // remaining ones, so the line fills the page width: 50 + 50 in portrait,
                         // 50 + 100 otherwise.
                         return FitText(header, 50) +
                                PadLeft(std::to_string(page) + " Page", w - 50);
                     },
                     lines, {});
}

std::string SanDumpHeader(const SanMemoRow& row) {
    std::string seq;
    if (row.DetailLine() && row.project != nullptr) {
        TVynTable& detail = row.project->Table(row.nFile1);
        // Composing a header must not move the detail table for its other users, so the position
        // is put back.
        RecordKeeper keep(*row.project);
        keep.Keep(row.nFile1);
        detail.Go(row.recNo);
        seq = Trim(detail.Data().GetString("F_SEQ"));
    }
    // A list item's memo has no Seq of its own.
    std::string h = "산근식 코드 : " + row.code;
    if (row.DetailLine()) h += "  SEQ 번호 : " + seq;
    return h;
}

namespace {

std::vector<LinePrintPage> LayoutGridPrint(const std::string& heading, int ruleWidth,
                                           const std::vector<std::vector<std::string>>& rows,
                                           int limit, int width, int figure, bool amounts) {
    std::vector<std::string> lines;
    std::vector<LinePrintRow> rules;
    const int columns = amounts ? 4 : 1;
    for (const std::vector<std::string>& r : rows) {
        const std::string raw = r.empty() ? std::string() : r[0];
        // Description rows are shown on screen but left out of the print, before their labels are
        // examined.
        if (raw.find(kSection) != std::string::npos) continue;
        int rule = 0;
        const std::string label = StripRuleMarker(raw, &rule);
        std::string figures;
        for (int c = 1; c <= columns; ++c) {
            // A row with fewer cells than columns prints blanks there, so the bars stay aligned.
            const std::string cell = size_t(c) < r.size() ? Trim(r[size_t(c)]) : std::string();
            figures += "|" + PadLeft(cell, figure);
        }
        lines.push_back(FitText(label, width) + figures);
        // The rule begins behind the first bar and covers the figures up to the end. In portrait
        // the amounts have width 68 and figure 20, so figures is 4 * 21 = 84 long, and the rule
        // starts at 69 and runs for 83 characters. Every line adds an entry, if only an empty one,
        // because TextPages pairs lines and rules by index.
        if (amounts && rule > 0)
            rules.push_back({0, {}, rule, width + 1, int(figures.size()) - 1});
        else
            rules.push_back({});
    }
    // The first page holds `limit` rows, the others one fewer.
    return TextPages(
        ruleWidth, limit - 1, [&heading](int) { return heading; }, lines, rules);
}

} // namespace

std::vector<LinePrintPage> LayoutAmountPrint(const std::string& caption,
                                             const std::vector<std::vector<std::string>>& rows,
                                             char orientation) {
    const bool portrait = orientation == 'P';
    const int w = portrait ? 68 : 100, a = portrait ? 20 : 25, limit = portrait ? 55 : 35;
    std::string heading = FitText("산출근거내용(" + caption + ")", w);
    for (const char* h : {"재료비", "노무비", "경 비", "합 계"})
        heading += FitText(h, a + 2);
    // The width is the label, four amounts and one bar before each: 68 + 4 * 20 + 4 = 152 in
    // portrait and 100 + 4 * 25 + 4 = 204 otherwise.
    return LayoutGridPrint(TrimRight(heading), 4 * a + w + 4, rows, limit, w, a, true);
}

std::vector<LinePrintPage> LayoutQuantityPrint(const std::string& caption,
                                               const std::vector<std::vector<std::string>>& rows,
                                               char orientation) {
    const bool portrait = orientation == 'P';
    const int w = portrait ? 100 : 150, a = 15, limit = portrait ? 55 : 35;
    // Only the bracketed code of the caption goes into the heading: the text CalcTakeOffMemo puts
    // behind the first closing bracket is cut off. A caption without a bracket is used whole.
    const size_t close = caption.find(')');
    const std::string cap = close == std::string::npos ? caption : caption.substr(0, close + 1);
    const std::string heading = FitText("수량산출내용" + cap, w + 1) + FitText("수 량", a);
    // One quantity column and its bar make the width 100 + 15 + 1 = 116 in portrait. The final
    // false asks for a single figure column and no rules.
    return LayoutGridPrint(TrimRight(heading), w + a + 1, rows, limit, w, a, false);
}

} // namespace vyn
