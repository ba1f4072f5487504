#include "calc/calcbuildup.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "calc/blankview.h"
#include "calc/calcequip.h"
#include "calc/calcerror.h"
#include "calc/calclines.h"
#include "calc/calcorder.h"
#include "calc/calcstate.h"
#include "calc/costmemo.h"
#include "calc/linenumbers.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

std::string ItemKindLetter;
std::string ChildLetter;
char EquipGroupLetter = '1';
int CurDotLevel = 0;
int PrevDotLevel = 0;
CostParts PremiumFactors;

namespace {

constexpr int kLevels = 10;

using Parts = std::array<double, 3>; // LA, MA, EQ

// The line's amounts: as its calculation kept them, else from the record.
Parts LineAmounts(const xbase::Table& d, const int* at) {
    LineNumbers& kept = CurrentLineNumbers();
    if (kept.On(d)) return {kept.N(lf::LA), kept.N(lf::MA), kept.N(lf::EQ)};
    return {d.GetDouble(at[lf::LA]), d.GetDouble(at[lf::MA]), d.GetDouble(at[lf::EQ])};
}

void Add(Parts& to, const Parts& v) {
    for (int i = 0; i < 3; ++i)
        to[size_t(i)] += v[size_t(i)];
}

bool SeparateSupply(const xbase::Table& d, const int* at) {
    const std::string_view child = d.Raw(at[lf::CODE1]);
    if (child.empty() || child[0] != 'M') return false;
    const std::string_view supply = TrimmedView(d.Raw(at[lf::TUNIT]));
    return supply == "2" || supply == "3";
}

// The summary levels of one build-up.
struct DotTables {
    std::array<uint32_t, kLevels + 1> record{};
    std::array<Parts, kLevels + 1> sum{};
    int first = 0;
    bool recordsCleared = false;
    bool sumsCleared = false;
};

// Closes the levels from PrevDotLevel - 1 down to CurDotLevel: each summary
// line gains the sum of the deeper lines below it.
bool CloseDotLevels(TProjInfo& project, int codeClass, TVynTable& detail, DotTables& t) {
    bool withChild = false;
    for (int i = std::min(PrevDotLevel - 1, kLevels); i >= CurDotLevel && i >= 1; --i) {
        if (t.record[size_t(i)] != 0) {
            detail.Go(t.record[size_t(i)]);
            xbase::Table& d = detail.Data();
            const int* at = LineFieldNumbers(d);
            if (!TrimmedView(d.Raw(at[lf::CODE1])).empty()) {
                ReportCalcError(project, codeClass, 41, "");
                withChild = true;
            }
            const uint64_t before = d.NumberOverflows();
            for (int part = 0; part < 3; ++part) {
                const int field = at[lf::LA + part];
                // Counted (the line's error 38); a refused put answers at the Commit.
                xbase::Ignore(
                    d.PutDouble(field, d.GetDouble(field) + t.sum[size_t(i)][size_t(part)]));
            }
            ReportLineOverflow(project, codeClass, before);
            CommitCalcRow(detail, codeClass); // a refusal is reported: the run fails
        }
        if (i >= 2) Add(t.sum[size_t(i - 1)], t.sum[size_t(i)]);
        t.sum[size_t(i)] = {};
    }
    return withChild;
}

// Back on line `rec` after work that may have moved the lines. A line still
// current, clean and between the ends is left as it is (no reading it
// again), so the area keeps its place in the order for the next step.
void BackToLine(TVynTable& detail, uint32_t rec) {
    if (detail.RecNo() != rec || detail.Eof() || detail.Bof() || detail.Data().Dirty())
        detail.Go(rec);
}

// The child letter in capitals as MacroUpper makes it, one string per byte.
const std::string& UpperLetterText(char c) {
    static const std::array<std::string, 256> letters = [] {
        std::array<std::string, 256> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = MacroUpper(std::string(1, static_cast<char>(i)));
        return made;
    }();
    return letters[static_cast<unsigned char>(c)];
}

// Runs a row's memo as a line or item memo of the build-up (the row's
// results posted unless `post` is false). A line's number that does not fit
// is reported by its line (CalcDetailLine counts the overflows).
// A row its table refused is reported (the row, the file and the reason).
MemoStore RunRowMemo(TProjInfo& project, TVynTable& row, int codeClass, const std::string& source,
                     const std::string& memo, bool keep, int amountMode, bool post = true) {
    LoadCodeFieldVariables(project, source, codeClass);
    EvalCostMemo(project, row, codeClass, memo, nullptr, false, keep, true);
    xbase::Status why = xbase::Status::Ok;
    const MemoStore stored = StoreMemoResults(project, source, codeClass, amountMode, post, &why);
    if (stored == MemoStore::NotWritten) ReportRefusedWrite(row.Data(), codeClass, why);
    return stored;
}

} // namespace

char EquipmentGroupLetter(const std::string& code) {
    const std::string c = Trim(code);
    char letter = '1';
    if (c.size() >= 2 && c[c.size() - 2] == '/')
        letter = c.back();
    else if (c.size() == size_t(CodeWidth))
        letter = c.back();
    return std::string("123ABCDEFXYZ").find(letter) == std::string::npos ? '1' : letter;
}

int GetDotLevel(std::string_view text) {
    const std::string_view t = TrimmedLeftView(text);
    int n = 0;
    while (size_t(n) < t.size() && t[size_t(n)] == '.')
        ++n;
    return n;
}

namespace {

int CalcLine(TProjInfo& project, int codeClass, const std::string& kindLetter,
             const std::string& childLetter, int mode) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = project.Table(detailIndex);
    xbase::Table& d = detail.Data();
    const uint32_t rec = detail.RecNo();
    // Every line starts from zero. The cleared record is written with the
    // line's results (by its calculator, or by the move back to the line at
    // the end), not once more on its own. While the table is held the line's
    // numbers are kept from here: the zeros wait for the calculator's own
    // numbers (a field it writes is not cleared first), and a memo run or the
    // equipment formula writes them and forgets the numbers before it runs.
    LineNumbers& kept = CurrentLineNumbers();
    const int* at = LineFieldNumbers(d);
    const bool keep = kept.Start(d);
    // The child code in capitals (written only when it holds small letters;
    // the cleared amounts below change the record anyway).
    if (const std::string_view code1 = d.Raw(at[lf::CODE1]);
        std::any_of(code1.begin(), code1.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        // A refused put answers at the Commit.
        xbase::Ignore(d.PutString(at[lf::CODE1], MacroUpper(std::string(code1))));
    static constexpr lf::F amounts[] = {lf::LA0, lf::MA0, lf::EQ0, lf::LA, lf::MA, lf::EQ};
    if (keep) {
        uint32_t fields = 0;
        for (lf::F f : amounts)
            fields |= 1u << f;
        kept.ClearFields(fields);
    } else {
        for (lf::F f : amounts)
            // A refused put answers at the Commit.
            xbase::Ignore(d.PutDouble(at[f], 0));
    }
    // The zeros still waiting are written however the line's work ends.
    struct Settle {
        LineNumbers& kept;
        bool keep;
        ~Settle() {
            if (keep) kept.Flush();
        }
        void operator()() const {
            if (keep) kept.Flush();
        }
    } settle{kept, keep};
    const std::string child(TrimmedView(d.Raw(at[lf::CODE1])));
    if (d.Raw(at[lf::SOS]) == "*" && project.ClassNo == 1 && codeClass == ClassN)
        ReportCalcError(project, codeClass, 33, "");
    if (child == "G" && project.ClassNo == 1) ReportCalcError(project, codeClass, 34, "");
    // Most lines have no memo: no block, nothing to read.
    std::string memo;
    if (d.MemoBlock(at[lf::MEMO]) != 0) ReadRowMemo(detail, memo);
    int r = 0;
    if ((kindLetter == "A" || kindLetter == "J") && childLetter != "F") {
        // The line memo sets the line's fields, not its amounts; they are
        // written with the amounts unless the memo moved the table.
        if (!TrimmedView(memo).empty()) {
            kept.Forget();
            RunRowMemo(project, detail, codeClass, "FILE1", memo, false, 2, false);
            if (detail.Eof() || detail.RecNo() != rec) detail.Go(rec);
        }
        if (kindLetter == "J") {
            kept.Forget();
            r = CalcEquipmentFormula(project, codeClass, child);
            detail.Go(rec);
            if (r != 0) {
                ReportCalcError(project, codeClass, r, "");
                return r;
            }
        }
    }
    if (childLetter.empty() || childLetter == " ") {
        settle();
        if (!CommitCalcRow(detail, codeClass)) return kRefusedWrite;
        return 0;
    }
    if (childLetter == "F" || kindLetter == "F") {
        kept.Forget();
        if (childLetter == "M" && kindLetter == "F") {
            // A refused put answers at the Commit.
            xbase::Ignore(d.PutString(at[lf::TUNIT], "1"));
            if (!CommitCalcRow(detail, codeClass)) return kRefusedWrite;
        }
        if (kindLetter == "J" &&
            (child == "F/M1" || child == "F/G" || child == "F/L" || child == "F/M")) {
            r = CalcEquipmentFormula(project, codeClass, child);
        } else if (RunRowMemo(project, detail, codeClass, "FILE1", memo, false, 1) ==
                   MemoStore::NotWritten) {
            r = kRefusedWrite;
        }
        if (r == 0) {
            detail.Go(rec);
            if (d.Raw(at[lf::SOS]) != "*") {
                PartSums.LA += d.GetDouble(at[lf::LA]);
                PartSums.MA += d.GetDouble(at[lf::MA]);
                PartSums.EQ += d.GetDouble(at[lf::EQ]);
            }
        }
    } else if (childLetter == "L") {
        r = CalcLabourLine(project, codeClass, kindLetter);
    } else if (childLetter == "M") {
        r = CalcMaterialLine(project, codeClass, kindLetter);
    } else if (childLetter == "G") {
        r = CalcExpenseLine(project, codeClass, kindLetter);
    } else if (mode == CalcModeSummary) {
        r = CalcSummaryLink(project);
    } else if (CodeKindLetter(child, TrimmedView(d.Raw(at[lf::TUNIT]))) == "J") {
        r = CalcEquipItemLine(project, codeClass);
    } else {
        r = CalcNestedItemLine(project, codeClass);
    }
    settle();
    BackToLine(detail, rec);
    if (r != 0) ReportCalcError(project, codeClass, r, "");
    return r;
}

} // namespace

// An amount of the line that does not fit its field is reported for the
// line (38); the field keeps its zero.
int CalcDetailLine(TProjInfo& project, int codeClass, const std::string& kindLetter,
                   const std::string& childLetter, int mode) {
    const uint64_t before = LineOverflows(project, codeClass);
    const int r = CalcLine(project, codeClass, kindLetter, childLetter, mode);
    return ReportLineOverflow(project, codeClass, before) && r == 0 ? 38 : r;
}

bool CalcCodeCost(const std::string& code, TProjInfo& project, int codeClass, double& la,
                  double& ma, double& eq, int mode, const std::string& pass,
                  const RelationLines* lines) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = project.Table(detailIndex);
    TVynTable& list = project.Table(listIndex);
    const uint32_t startRec = detail.RecNo();
    const std::string key = PadRight(Variant(Trim(code)), CodeWidth);
    DotTables dots;
    PartSums = {};
    Parts headingRun{};
    std::array<Parts, kLevels + 1> headingSum{};
    int prevHeading = 0;
    PrevDotLevel = 0;
    const bool premium = pass == "99";
    // In the calculation walk the item's list row is where the class
    // look-up found it, and its lines are those the order build listed.
    const bool walk = lines && mode == CalcModeAll && !premium;
    const CodePlace* listRow = walk ? CodeClassScope::Recall(project, key) : nullptr;
    if (listRow && listRow->cls != codeClass) listRow = nullptr;
    const auto toListRow = [&] {
        return listRow ? list.Go(listRow->recno) : list.Engine().Seek(key, false);
    };
    if (!list.Active() || !toListRow()) return false;
    xbase::Table& l = list.Data();
    const int* item = ItemFieldNumbers(l);
    ItemKindLetter = CodeKindLetter(key, TrimmedView(l.Raw(item[itf::TF])));
    const bool bill = ValidateCodePrefix(key, "A", false);
    const bool noListDecimals = project.Status != "N" && bill;
    if (codeClass == ClassE) EquipGroupLetter = EquipmentGroupLetter(l.GetString(item[itf::CODE]));

    // The item memo.
    TVqMacro& m = MacroEngine();
    m.ClearVariables();
    GetAmountDecimals(project, l.GetString(item[itf::CODE]), CurPriceDec, CurAmountDec, CurListDec);
    std::string memo;
    ReadRowMemo(list, memo);
    CopyVariables("G->M");
    if (codeClass == ClassE) LoadJungVariables(project);
    CopyVariables("M->N");
    if (!Trim(memo).empty()) {
        const uint64_t before = l.NumberOverflows();
        const MemoStore stored = RunRowMemo(project, list, codeClass, "FILE2", memo, true,
                                            l.Raw(item[itf::AUTO]) == "Y" ? 1 : 2);
        toListRow();
        // A part, or the parts' sum, that does not fit: the item keeps what
        // it held (37).
        if (!ReportItemOverflow(project, codeClass, before) && stored == MemoStore::TooWide)
            ReportMemoTooWide(project, "FILE2", codeClass);
        PartSums = {l.GetDouble(item[itf::LA]), l.GetDouble(item[itf::MA]),
                    l.GetDouble(item[itf::EQ])};
    }

    // The lines: a code with lines takes its totals from them.
    xbase::Table& d = detail.Data();
    const int* at = LineFieldNumbers(d);
    const RelationLines::Item* walked = nullptr;
    if (walk && detail.Active()) {
        const auto it = lines->items.find(key);
        if (it != lines->items.end() && it->second.detailIndex == detailIndex &&
            it->second.order == detail.IndexOrd() && !it->second.recs.empty())
            walked = &it->second;
    }
    // The first line listed is the one the seek finds.
    if (detail.Active() &&
        (walked ? detail.Go(walked->recs.front()) : detail.Engine().Seek(key, true)) &&
        !detail.Eof() && d.Raw(at[lf::CODE]) == key) {
        PartSums = {};
        PrevDotLevel = 0;
    }
    if (mode == CalcModeDotGroup) {
        detail.Go(startRec);
    } else if (mode == CalcModeHeadingGroup) {
        detail.Go(startRec);
        const int l0 = LeadingGtCount(d.Raw(at[lf::DES]));
        for (;;) {
            // At the first record of the table the group starts there.
            if (!detail.Skip(-1) || detail.Bof()) break;
            if (d.Raw(at[lf::CODE]) != key || LeadingGtCount(d.Raw(at[lf::DES])) >= l0) {
                detail.Skip(1);
                break;
            }
        }
        prevHeading = 0;
    }
    // The records listed for the code's lines, when the walk starts on the
    // first of them: each step is a plain Go, and the last goes where the
    // index walk would.
    const RelationLines::Item* listed =
        walked && !detail.Eof() && walked->recs.front() == detail.RecNo() ? walked : nullptr;
    size_t place = 0; // the line's place in the listed records
    auto nextLine = [&] {
        if (!listed)
            detail.Skip(1);
        else if (++place < listed->recs.size())
            detail.Go(listed->recs[place]);
        else if (listed->after != 0)
            detail.Go(listed->after);
        else
            detail.Skip(1);
    };
    while (detail.Active() && !detail.Eof() && d.Raw(at[lf::CODE]) == key) {
        if (premium) {
            const std::string child = MacroUpper(TrimLeft(d.GetString(at[lf::CODE1])));
            if (!child.empty() && child[0] == 'G') {
                const auto scaled = [&](lf::F to, lf::F price, double factor) {
                    // Counted (the line's error 38); a refused put answers at the Commit.
                    xbase::Ignore(
                        d.PutDouble(at[to], CutDecimals(d.GetDouble(at[price]) * factor, 0)));
                };
                const uint64_t before = d.NumberOverflows();
                scaled(lf::TMOD, lf::LA0, PremiumFactors.LA);
                scaled(lf::TQTY, lf::MA0, PremiumFactors.MA);
                scaled(lf::QVAL, lf::EQ0, PremiumFactors.EQ);
                ReportLineOverflow(project, codeClass, before);
                CommitCalcRow(detail, codeClass); // a refusal is reported: the run fails
            }
            detail.Skip(1);
            continue;
        }
        const uint32_t rec = detail.RecNo();
        if (listed && (place >= listed->recs.size() || listed->recs[place] != rec))
            listed = nullptr;
        if (const std::string qcode =
                QtyAutoUpdate && bill ? Trim(d.Raw(at[lf::QCODE])) : std::string();
            !qcode.empty()) {
            double q = 0;
            if (GetTakeoffQuantity(project, qcode, q)) {
                const uint64_t before = d.NumberOverflows();
                // Counted (the line's error 38); a refused put answers at the Commit.
                xbase::Ignore(d.PutDouble(at[lf::QQTY], q));
                ReportLineOverflow(project, codeClass, before);
                CommitCalcRow(detail, codeClass); // a refusal is reported: the run fails
            } else {
                AddMissingTakeoffError(key, Trim(d.Raw(at[lf::SEQ])), qcode);
            }
        }
        // Summary level of the line.
        CurDotLevel = GetDotLevel(d.Raw(at[lf::DES]));
        const bool inTables = CurDotLevel >= 1 && CurDotLevel <= kLevels;
        if (CurDotLevel >= 1 && !dots.recordsCleared) {
            dots.record = {};
            dots.first = CurDotLevel;
            dots.recordsCleared = true;
        }
        if (CurDotLevel >= 2 && !dots.sumsCleared) {
            dots.sum = {};
            dots.sumsCleared = true;
        }
        if (inTables && PrevDotLevel >= 1 && CurDotLevel > PrevDotLevel) {
            for (int i = PrevDotLevel + 1; i <= CurDotLevel - 1; ++i)
                dots.record[size_t(i)] = 0;
        }
        if (CurDotLevel > kLevels) {
            // Deeper than the tables: reported, and kept out of them.
            ReportCalcError(project, codeClass, 42, "");
        } else if (CurDotLevel < PrevDotLevel) {
            CloseDotLevels(project, codeClass, detail, dots);
            if (mode == CalcModeDotGroup && CurDotLevel >= 1 && CurDotLevel <= dots.first) {
                m.ClearVariables();
                return false;
            }
        }
        BackToLine(detail, rec);
        const std::string_view stored = d.Raw(at[lf::CODE1]);
        ChildLetter.assign(1, stored.empty() ? ' ' : stored[0]);
        // The line's work ends back on the line.
        CalcDetailLine(project, codeClass, ItemKindLetter, UpperLetterText(ChildLetter[0]), mode);
        // Headings.
        const int h = LeadingGtCount(d.Raw(at[lf::DES]));
        bool headingError = false;
        if (!BlankByte(ChildLetter[0]) && h >= 1) {
            ReportCalcError(project, codeClass, 81, "");
            headingError = true;
        } else if (h > kLevels) {
            ReportCalcError(project, codeClass, 82, "");
            headingError = true;
        }
        if (!headingError && h >= 1) {
            CurrentLineNumbers().Forget(); // the heading's sums go in by name
            const int p = prevHeading;
            if (h > p && p != 0) {
                Add(headingRun, headingSum[size_t(p)]);
                Add(headingSum[size_t(h)], headingRun);
                headingSum[size_t(p)] = {};
            } else if (h > p || h < p) {
                headingSum[size_t(h)] = headingRun;
            } else {
                Add(headingSum[size_t(h)], headingRun);
            }
            const uint64_t before = d.NumberOverflows();
            for (int part = 0; part < 3; ++part)
                // Counted (the line's error 38); a refused put answers at the Commit.
                xbase::Ignore(d.PutDouble(at[lf::LA + part], headingRun[size_t(part)]));
            ReportLineOverflow(project, codeClass, before);
            CommitCalcRow(detail, codeClass); // a refusal is reported: the run fails
            headingRun = {};
            prevHeading = h;
            if (mode == CalcModeHeadingGroup && rec == startRec) {
                m.ClearVariables();
                return false;
            }
        } else if (!headingError) {
            const std::string_view child = d.Raw(at[lf::CODE1]);
            if (!(d.Raw(at[lf::SOS]) == "*" || SeparateSupply(d, at) || child.empty() ||
                  child[0] == ' '))
                Add(headingRun, LineAmounts(d, at));
        }
        if (CurDotLevel >= 2 && inTables && !SeparateSupply(d, at))
            Add(dots.sum[size_t(CurDotLevel - 1)], LineAmounts(d, at));
        if (inTables) {
            dots.record[size_t(CurDotLevel)] = rec;
            PrevDotLevel = CurDotLevel;
        }
        CurrentLineNumbers().Forget();
        nextLine();
    }
    if (premium) {
        m.ClearVariables();
        return true;
    }
    if (PrevDotLevel > 1) {
        const uint32_t listRec = list.RecNo();
        CurDotLevel = 1;
        CloseDotLevels(project, codeClass, detail, dots);
        list.Go(listRec);
    }
    if (ItemKindLetter == "J") {
        PartSums.LA = CutDecimals(PartSums.LA, project.DecLa);
        PartSums.MA = CutDecimals(PartSums.MA, project.DecMa);
        PartSums.EQ = CutDecimals(PartSums.EQ, project.DecEq);
    } else {
        RoundCostParts(project, PartSums.LA, PartSums.MA, PartSums.EQ, 0,
                       noListDecimals ? 0 : CurListDec);
    }
    la = PartSums.LA;
    ma = PartSums.MA;
    eq = PartSums.EQ;
    m.ClearVariables();
    return true;
}

} // namespace vyn
