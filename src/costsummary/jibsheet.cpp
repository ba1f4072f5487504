#include "costsummary/jibsheet.h"

#include <algorithm>
#include <cmath>

#include "calc/calcbuildup.h"
#include "calc/calcerror.h"
#include "calc/calcstate.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

constexpr std::string_view kBillChars = "ABCD0123456789";

std::string Pad12(const std::string& code) {
    std::string s = Trim(code);
    s.resize(CodeWidth, ' ');
    return s;
}

std::string Seq5(int seq) {
    std::string s = std::to_string(seq);
    return s.size() >= 5 ? s : std::string(5 - s.size(), ' ') + s;
}

// Rounds halves to the even neighbour.
int RoundHalfEven(double v) {
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5) return int(f) + 1;
    if (diff < 0.5) return int(f);
    return (int64_t(f) % 2 == 0) ? int(f) : int(f) + 1;
}

bool TableFileExists(const std::string& folder, const char* name) {
    return !FindFileNoCase(folder, name).empty();
}

} // namespace

std::string JibRootCode() {
    return Pad12("A");
}

bool InitJibTables(TProjInfo& project) {
    if (!TableFileExists(project.ProjPath, "JCODE1.DBF") ||
        !TableFileExists(project.ProjPath, "JCODE2.DBF"))
        return false;
    TVynTable& list = project.Table(JibListTable);
    TVynTable& detail = project.Table(JibDetailTable);
    if (!list.Active() || !detail.Active()) return false;
    list.SetOrder(1);
    list.GoTop();
    xbase::Table& l = list.Data();
    // Puts are answered at the PostJibRow that follows them (see
    // xbase::Table::PutString); a refused row is said there.
    if (!list.Eof()) {
        if (Trim(l.GetString("F_CODE")) == "A") {
            xbase::Ignore(l.PutString("F_CODE", "A"));
            xbase::Ignore(l.PutString("F_TF", "T"));
            if (!PostJibRow(list)) return false;
        }
    } else {
        if (const xbase::Status s = l.Append(); !xbase::Done(s)) return SayJibFault(list, s);
        xbase::Ignore(l.PutString("F_CODE", "A"));
        xbase::Ignore(l.PutString("F_DES", project.Des));
        xbase::Ignore(l.PutString("F_TF", "T"));
        if (!PostJibRow(list)) return false;
    }
    detail.SetOrder(1);
    detail.GoTop();
    if (detail.Eof()) {
        xbase::Table& d = detail.Data();
        if (const xbase::Status s = d.Append(); !xbase::Done(s)) return SayJibFault(detail, s);
        xbase::Ignore(d.PutString("F_CODE", "A"));
        xbase::Ignore(d.PutInteger("F_SEQ", 10));
        if (!PostJibRow(detail)) return false;
    }
    list.SetOrder(1);
    detail.SetOrder(1);
    return true;
}

bool SayJibFault(TVynTable& t, xbase::Status s) {
    ShowMessage(MsgKind::Error, DropRow(t, s));
    return false;
}

bool PostJibRow(TVynTable& t) {
    const std::string fault = PostRow(t);
    if (!fault.empty()) ShowMessage(MsgKind::Error, fault);
    return fault.empty();
}

bool IsJibBillRef(const std::string& childCode) {
    return !childCode.empty() && kBillChars.find(childCode[0]) != std::string_view::npos;
}

bool NormaliseJibLines(TVynTable& detail, const std::function<bool(TVynTable&)>& post) {
    const uint32_t back = detail.RecNo();
    xbase::Table& d = detail.Data();
    const std::string root = JibRootCode();
    // A refused post (said by `post`) ends the walk there.
    const auto stop = [&] {
        if (back) detail.Go(back);
        return false;
    };
    detail.GoTop();
    while (!detail.Eof()) {
        if (d.GetString("F_CODE") != root) {
            // Answered at the post (see xbase::Table::PutString).
            xbase::Ignore(d.Delete());
            if (!post(detail)) return stop();
        }
        detail.Skip(1);
    }
    detail.GoTop();
    if (detail.Eof()) return false;
    detail.GoBottom();
    int below = GetDotLevel(d.GetString("F_DES"));
    while (!detail.Bof() && !detail.Eof()) {
        const int level = GetDotLevel(d.GetString("F_DES"));
        const std::string child = d.GetString("F_CODE1");
        if (IsJibBillRef(child)) {
            if (level > 0 && level < below) {
                if (!Trim(child).empty()) {
                    xbase::Ignore(d.PutString("F_CODE1", "")); // answered at the post
                    if (!post(detail)) return stop();
                }
            } else if (Trim(child) != Trim(d.GetString("F_QCODE"))) {
                xbase::Ignore(d.PutString("F_CODE1", d.GetString("F_QCODE"))); // at the post
                if (!post(detail)) return stop();
            }
        }
        below = level;
        detail.Skip(-1);
    }
    if (back) detail.Go(back);
    return true;
}

bool NormaliseJibSheet(TProjInfo& project) {
    TVynTable& detail = project.Table(JibDetailTable);
    TableHold hold({&detail});
    if (!hold.Ok()) return false; // said
    const bool normalised = NormaliseJibLines(detail);
    return hold.Release() && normalised; // a failure said, naming the file
}

int ProposeJibSeq(int lineSeq, int nextSeq) {
    if (lineSeq <= 0) return nextSeq <= 0 ? 10 : RoundHalfEven(nextSeq / 2.0);
    if (nextSeq <= 0) return lineSeq + 10;
    const int step = RoundHalfEven((nextSeq - lineSeq) / 2.0);
    return step <= 0 ? 0 : lineSeq + step;
}

// ---- renumbering ----

namespace {

bool IsWholeItem(const std::string& item) {
    if (item == "-1") return true;
    if (!IsUnsignedNumber(item)) return false;
    if (item.find('.') != std::string::npos) return false; // a quantity, not a Seq
    return true;
}

int MapSeq(int v, const SeqPairs& pairs) {
    if (pairs.empty() || v < pairs.front().first || v > pairs.back().first) return v;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (v == pairs[i].first) return pairs[i].second;
        if (i + 1 < pairs.size() && v > pairs[i].first && v < pairs[i + 1].first)
            return pairs[i].second;
    }
    return v;
}

std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t c = s.find(',', from);
        out.push_back(s.substr(from, c == std::string::npos ? std::string::npos : c - from));
        if (c == std::string::npos) break;
        from = c + 1;
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::vector<ArgSpan> SpansOf(const std::string& line) {
    static const char* names[] = {"LA(", "MA(", "EQ(", "TOT(", "QTY("};
    const std::string up = Upper(line);
    std::vector<ArgSpan> spans;
    for (const char* name : names) {
        size_t at = 0;
        while ((at = up.find(name, at)) != std::string::npos) {
            const size_t open = up.find('(', at);
            if (open == std::string::npos) break;
            const size_t close = up.find(')', open);
            if (close == std::string::npos || close == open + 1) break;
            spans.push_back({open + 1, close});
            at = close;
        }
    }
    // The rewrite goes from the last span to the first.
    std::sort(spans.begin(), spans.end(),
              [](const ArgSpan& a, const ArgSpan& b) { return a.begin < b.begin; });
    return spans;
}

} // namespace

bool RemapSeqArgs(std::string& line, const std::vector<ArgSpan>& spans, const SeqPairs& pairs) {
    bool changed = false;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        const std::string text = line.substr(it->begin, it->end - it->begin);
        std::vector<std::string> items = SplitComma(text);
        bool valid = true;
        for (std::string& item : items) {
            item = Trim(item);
            if (!IsWholeItem(item)) valid = false;
        }
        if (!valid) continue;
        bool spanChanged = false;
        for (size_t i = 0; i < items.size(); ++i) {
            const int v = int(StrToIntDef0(items[i]));
            if (items.size() == 3 && i == 1 && (v == 0 || v == -1)) continue;
            const int m = MapSeq(v, pairs);
            if (m != v) {
                items[i] = std::to_string(m);
                spanChanged = true;
            }
        }
        if (!spanChanged) continue;
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i)
            joined += (i ? "," : "") + items[i];
        line.replace(it->begin, it->end - it->begin, joined);
        changed = true;
    }
    return changed;
}

std::string RemapSeqRefsInMemo(const std::string& memo, const SeqPairs& pairs) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t e = memo.find("\r\n", from);
        if (e == std::string::npos) {
            const std::string last = memo.substr(from);
            if (!Trim(last).empty()) lines.push_back(last);
            break;
        }
        lines.push_back(memo.substr(from, e - from));
        from = e + 2;
    }
    bool changed = false;
    std::string out;
    for (std::string& line : lines) {
        const std::vector<ArgSpan> spans = SpansOf(line);
        if (!spans.empty() && RemapSeqArgs(line, spans, pairs)) changed = true;
        out += TrimRight(line) + "\r\n";
    }
    return changed ? out : std::string();
}

namespace {

// One record's change in a renumbering: its Seq, or the memo of a formula
// line, as it was and as it becomes.
struct SeqChange {
    uint32_t rec;
    int oldSeq, newSeq;
};
struct MemoChange {
    uint32_t rec;
    std::string oldMemo, newMemo;
};

// Writes one record's change (the current record); the status of the write.
xbase::Status WriteSeq(xbase::Table& d, int seq) {
    xbase::Status s = d.PutInteger("F_SEQ", seq);
    if (xbase::Done(s)) s = d.Commit();
    if (!xbase::Done(s)) d.Discard();
    return s;
}
xbase::Status WriteMemoText(xbase::Table& d, const std::string& memo) {
    xbase::Status s = d.WriteMemo("F_MEMO", memo);
    if (xbase::Done(s)) s = d.Commit();
    if (!xbase::Done(s)) d.Discard();
    return s;
}

} // namespace

bool RenumberJibSeq(TProjInfo& project, const std::string& headCode, int /*rangeStart*/,
                    int rangeEnd, int newStart, int step, SeqPairs* pairsOut) {
    TVynTable& detail = project.Table(JibDetailTable);
    xbase::Table& d = detail.Data();
    std::vector<SeqChange> seqs;
    while (!detail.Eof() && int(d.GetInteger("F_SEQ")) <= rangeEnd) {
        seqs.push_back({detail.RecNo(), int(d.GetInteger("F_SEQ")), 0});
        detail.Skip(1);
    }
    if (seqs.empty()) return true;
    const int64_t last = int64_t(newStart) + int64_t(step) * int64_t(seqs.size() - 1);
    if (last > JibMaxSeq) {
        ShowMessage(MsgKind::Warning, RenumberOverflowText);
        return false;
    }
    SeqPairs pairs;
    for (size_t i = 0; i < seqs.size(); ++i) {
        seqs[i].newSeq = newStart + int(i) * step;
        pairs.emplace_back(seqs[i].oldSeq, seqs[i].newSeq);
    }
    // Every change is known before the first is written.
    std::vector<MemoChange> memos;
    const std::string head = Pad12(headCode);
    SeekSoft(detail, head);
    for (; !detail.Eof() && d.GetString("F_CODE") == head; detail.Skip(1)) {
        const std::string child = d.GetString("F_CODE1");
        if (child.size() < 2 || child[0] != 'F' || child[1] != ' ') continue;
        std::string memo;
        // A formula that cannot be read would keep the old Seqs: nothing is
        // renumbered.
        if (const xbase::Status s = d.ReadMemo("F_MEMO", memo); !xbase::Done(s))
            return SayJibFault(detail, s);
        std::string remapped = RemapSeqRefsInMemo(memo, pairs);
        if (!Trim(remapped).empty())
            memos.push_back({detail.RecNo(), std::move(memo), std::move(remapped)});
    }

    // All or nothing: a refused write puts back what was written before it,
    // so that no formula line names another line. One held run, all or
    // nothing: written out once at its end; a kill, a power cut or a failed
    // sync before that has the next open take it back whole (a failed
    // release reopens the table at once, and says which file failed).
    if (!detail.HoldWhole()) return false;
    xbase::Status failed = xbase::Status::Ok;
    for (const SeqChange& c : seqs) {
        if (!xbase::Done(failed)) break;
        detail.Go(c.rec);
        failed = WriteSeq(d, c.newSeq);
    }
    for (const MemoChange& m : memos) {
        if (!xbase::Done(failed)) break;
        detail.Go(m.rec);
        failed = WriteMemoText(d, m.newMemo);
    }
    if (!xbase::Done(failed)) {
        bool back = true;
        for (auto m = memos.rbegin(); m != memos.rend(); ++m) {
            std::string memo;
            if (!detail.Go(m->rec) || !xbase::Done(d.ReadMemo("F_MEMO", memo)))
                back = false;
            else if (memo != m->oldMemo)
                back = xbase::Done(WriteMemoText(d, m->oldMemo)) && back;
        }
        for (auto c = seqs.rbegin(); c != seqs.rend(); ++c) {
            if (!detail.Go(c->rec))
                back = false;
            else if (int(d.GetInteger("F_SEQ")) != c->oldSeq)
                back = xbase::Done(WriteSeq(d, c->oldSeq)) && back;
        }
        // The file that failed: the table's, or its journal when a line's
        // old image could not be journalled.
        const std::string file = d.FailedFile();
        if (!detail.Release()) return false; // said; the sheet taken back
        ShowMessage(MsgKind::Error, (file.empty() ? TableFaultText(detail, failed)
                                                  : PathText(std::filesystem::path(file)) + "\r" +
                                                        xbase::StatusText(failed)) +
                                        (back ? "" : std::string("\r") + RenumberNotUndoneText));
        return false;
    }
    // An index file alone that fails leaves the sheet renumbered (said so,
    // naming the file): as done.
    if (detail.ReleaseStanding() == Standing::Failed) return false;
    if (pairsOut) *pairsOut = std::move(pairs);
    return true;
}

// ---- deletion ----

bool DeleteJibRows(TProjInfo& project, const KeyList& keys, bool showProgress, int& count) {
    count = 0;
    TVynTable& detail = project.Table(JibDetailTable);
    if (Ask(MsgKind::Question, " 삭제하시겠습니까?", MsgButtons::YesNo) != MsgButton::Yes)
        return false;
    ControlsDisabled guard;
    if (!keys.items.empty()) {
        // Held for the run, written out once at its end.
        TableHold hold({&detail});
        if (!hold.Ok()) return false; // said
        if (showProgress) ProgressStart(int(keys.items.size()), "데이타를 삭제하고 있습니다.");
        for (const std::string& key : keys.items) {
            if (showProgress) ProgressStep(1, "[" + key + "]를 삭제하고 있습니다.");
            if (SeekExact(detail, key)) {
                xbase::Table& d = detail.Data();
                // The delete is answered at the post; a refusal is said and
                // ends the deletion (the lines before it are deleted).
                xbase::Ignore(d.Delete());
                if (!PostJibRow(detail)) {
                    if (showProgress) ProgressEnd();
                    return false;
                }
                ++count;
            }
        }
        if (showProgress) ProgressEnd();
        // Not deleted until written out (a failure said, naming the file).
        if (!hold.Release()) return false;
    }
    return true;
}

// ---- calculation ----

namespace {

// The sheet's lines held for this process while a run writes every line:
// the index pages are written once at the end instead of at each line. When
// another user has the table open the run goes on shared.
class HeldForRun {
public:
    explicit HeldForRun(TVynTable& t) : t_(t) { held_ = Reopen(true); }
    ~HeldForRun() {
        if (held_) Reopen(false);
    }
    HeldForRun(const HeldForRun&) = delete;
    HeldForRun& operator=(const HeldForRun&) = delete;
    // Writes out and syncs what the run stored while the table was held
    // (the close that ends the hold answers nothing). Shared, every commit
    // was written out already.
    [[nodiscard]] xbase::Status WriteOut() { return held_ ? t_.Engine().Flush() : xbase::Status::Ok; }

private:
    bool Reopen(bool exclusive) {
        if (!t_.Active()) return false;
        const std::string folder = t_.DatabaseName(), name = t_.TableName();
        const int order = t_.IndexOrd();
        const uint32_t rec = t_.RecNo();
        t_.Close();
        t_.SetExclusive(exclusive);
        bool ok = t_.OpenTable(folder, name, "CDX");
        t_.SetExclusive(false);
        if (!ok) t_.OpenTable(folder, name, "CDX");
        t_.SetOrder(order);
        if (rec) t_.Go(rec);
        return ok && exclusive;
    }
    TVynTable& t_;
    bool held_ = false;
};

} // namespace

JibTotals CalcJibTotals(TProjInfo& project) {
    JibTotals r;
    TVynTable& detail = project.Table(JibDetailTable);
    TVynTable& list = project.Table(JibListTable);
    HeldForRun hold(detail);
    BeginCalc(project);
    ResetCalcErrors();
    // A line the normalisation cannot write is an error of the run (39,
    // naming the file and the reason), and nothing is built on the sheet
    // it left.
    const uint64_t refused = RefusedWrites();
    NormaliseJibLines(detail, [](TVynTable& t) { return CommitCalcRow(t, JibClass); });
    detail.GoTop();
    double la = 0, ma = 0, eq = 0;
    const uint64_t failures = ItemFailures();
    if (RefusedWrites() == refused &&
        CalcCodeCost(JibRootCode(), project, JibClass, la, ma, eq, CalcModeSummary, "")) {
        list.GoTop();
        xbase::Table& l = list.Data();
        // A part or a sum that does not fit (37), or a line that did not
        // (38), or a line whose write was refused (39): reported, and the
        // row keeps its own.
        if (!(RefusedWrites() == refused && ItemFailures() == failures &&
              PutItemTotals(project, JibClass, l, la, ma, eq) && CommitCalcRow(list, JibClass)))
            l.Discard();
        r.built = true;
        r.la = la;
        r.ma = ma;
        r.eq = eq;
    }
    if (const xbase::Status s = hold.WriteOut(); !xbase::Done(s))
        AddCalcError(TableFaultText(detail, s), JibClass, "");
    r.errors = int(CalcErrorList.size());
    return r;
}

JibTotals RunJibCalculation(TProjInfo& project) {
    const JibTotals r = CalcJibTotals(project);
    ReportJibCalculation(r);
    return r;
}

void ReportJibCalculation(const JibTotals& r, bool announce) {
    if (r.errors == 0) {
        MacroEngine().ClearVariables();
        if (announce)
            ShowMessage(MsgKind::Information, CalcDoneText, MsgCaption(MsgKind::Question));
    } else {
        WriteErrorFile(CalcErrorList, WorkDir() / "CALCERR.TXT");
        ShowCalcErrList("금액계산");
        MacroEngine().ClearVariables();
    }
}

namespace {

// The puts below are answered at the post that follows them (see
// xbase::Table::PutString).
void PutRatios(xbase::Table& d, bool withQuantity = true) {
    if (withQuantity) {
        xbase::Ignore(d.PutDouble("F_QMOD", 1));
        xbase::Ignore(d.PutDouble("F_QINC", 100));
        xbase::Ignore(d.PutString("F_TUNIT", "T"));
    }
    xbase::Ignore(d.PutDouble("F_TMOD", 100));
    xbase::Ignore(d.PutDouble("F_TQTY", 100));
    xbase::Ignore(d.PutDouble("F_QVAL", 100));
}

void PutTexts(xbase::Table& d,
              std::initializer_list<std::pair<const char*, std::string_view>> texts) {
    for (const auto& [field, text] : texts)
        xbase::Ignore(d.PutString(field, text));
}

void PutAmounts(xbase::Table& d, double ma0, double la0, double eq0, double ma, double la,
                double eq) {
    const std::pair<const char*, double> amounts[] = {
        {"F_MA0", ma0}, {"F_LA0", la0}, {"F_EQ0", eq0}, {"F_MA", ma}, {"F_LA", la}, {"F_EQ", eq}};
    for (const auto& [field, value] : amounts)
        xbase::Ignore(d.PutDouble(field, value));
}

// The bill line key of "code.seq", empty when the text has no ".".
std::string BillLineKey(const std::string& code) {
    const size_t dot = code.find('.');
    if (dot == std::string::npos) return {};
    return Pad12(code.substr(0, dot)) + Seq5(int(StrToIntDef0(Trim(code.substr(dot + 1)))));
}

} // namespace

// ---- line defaults and child codes ----

bool SetJibLineDefaults(TProjInfo& project, const std::string& previousCode,
                        const std::string& newCode) {
    const std::string n = Trim(newCode);
    const std::string p = Trim(previousCode);
    if (n.empty() || (!p.empty() && p[0] == n[0])) return true;
    if (n[0] == 'F') return true;
    TVynTable& detail = project.Table(JibDetailTable);
    xbase::Table& d = detail.Data();
    // Answered at the post (see xbase::Table::PutString).
    xbase::Ignore(d.PutString("F_TUNIT", "T"));
    xbase::Ignore(d.PutDouble("F_QMOD", 1));
    xbase::Ignore(d.PutString("F_FORM", " "));
    PutRatios(d, false);
    return PostJibRow(detail);
}

bool JibChildCodeAccepted(const std::string& code) {
    const std::string key = CodeGroupKey(Upper(Trim(code)));
    return key.empty() ||
           std::string_view("ABCD0123456789UF/ ").find(key) != std::string_view::npos;
}

bool WriteJibChildCode(TProjInfo& project, const std::string& typed, const std::string& oldCode) {
    TVynTable& detail = project.Table(JibDetailTable);
    xbase::Table& d = detail.Data();
    const std::string code = Upper(Trim(typed));
    if (code.empty()) {
        PutTexts(d, {{"F_CODE1", ""}, {"F_QCODE", ""}});
        for (const char* f : {"F_QMOD", "F_QINC", "F_TMOD", "F_TQTY", "F_QVAL"})
            xbase::Ignore(d.PutDouble(f, 0)); // answered at the post
        PutTexts(d, {{"F_TUNIT", ""}, {"F_FORM", ""}});
        PutAmounts(d, 0, 0, 0, 0, 0, 0);
        return PostJibRow(detail);
    }
    const bool composite = IsCompositeCode(code);
    if (composite && code[0] != 'F') {
        const std::string lineKey = BillLineKey(code);
        TVynTable& bill = project.Table(lineKey.empty() ? TblNCode2 : TblNCode1);
        if (SeekExact(bill, lineKey.empty() ? Pad12(code) : lineKey)) {
            // A bill item's unit amounts are its amounts; a bill line has its own.
            const xbase::Table& b = bill.Data();
            const std::string ref = lineKey.empty() ? Trim(b.GetString("F_CODE")) : code;
            const char* unit[3] = {"F_MA", "F_LA", "F_EQ"};
            const char* lineUnit[3] = {"F_MA0", "F_LA0", "F_EQ0"};
            const char** u = lineKey.empty() ? unit : lineUnit;
            PutTexts(d, {{"F_CODE1", ref},
                         {"F_QCODE", ref},
                         {"F_DES", b.GetString("F_DES")},
                         {"F_SIZE", b.GetString("F_SIZE")},
                         {"F_QUNIT", b.GetString("F_QUNIT")}});
            PutRatios(d);
            PutAmounts(d, b.GetDouble(u[0]), b.GetDouble(u[1]), b.GetDouble(u[2]),
                       b.GetDouble("F_MA"), b.GetDouble("F_LA"), b.GetDouble("F_EQ"));
            return PostJibRow(detail);
        }
        PutTexts(d, {{"F_CODE1", code}, {"F_QCODE", code}, {"F_TUNIT", "T"}});
        return PostJibRow(detail) && SetJibLineDefaults(project, oldCode, code);
    }
    PutTexts(d, {{"F_CODE1", code}});
    return PostJibRow(detail) && SetJibLineDefaults(project, oldCode, code);
}

bool WritePickedBillCode(TProjInfo& project, const std::string& key) {
    TVynTable& detail = project.Table(JibDetailTable);
    xbase::Table& d = detail.Data();
    const bool line = key.size() > size_t(CodeWidth);
    TVynTable& bill = project.Table(line ? TblNCode1 : TblNCode2);
    if (!SeekExact(bill, line ? key : Pad12(key))) return false;
    const xbase::Table& b = bill.Data();
    std::string code = Trim(b.GetString("F_CODE"));
    if (line) code += "." + std::to_string(b.GetInteger("F_SEQ"));
    const double ma = b.GetDouble("F_MA"), la = b.GetDouble("F_LA"), eq = b.GetDouble("F_EQ");
    PutTexts(d, {{"F_CODE1", code},
                 {"F_QCODE", code},
                 {"F_DES", b.GetString("F_DES")},
                 {"F_SIZE", b.GetString("F_SIZE")}});
    xbase::Ignore(d.PutDouble("F_QQTY", 1)); // answered at the post
    PutTexts(d, {{"F_QUNIT", "식"}});
    PutRatios(d);
    PutTexts(d, {{"F_TUNIT", ""}});
    PutAmounts(d, ma, la, eq, ma, la, eq);
    return PostJibRow(detail);
}

} // namespace vyn
