// The result lines of an evaluated memo block: the memo text with the
// computed values in place of the "?" marks, brace groups and reference
// calls, preceded by the marks the result window and the reports read.

#include <algorithm>
#include <array>
#include <span>

#include "calc/blankview.h"
#include "calc/calcvars.h"
#include "calc/costmemorun.h"
#include "calc/vqmacro.h"
#include "core/numfmt.h"
#include "core/utils.h"

namespace vyn {

namespace {

// The order counts: the listing records the calls before index kAmountCalls as amount references,
// so a new amount call goes into that leading group with the count raised, and other calls go
// after it.
constexpr std::array<const char*, 18> kRefCalls = {
    "LA(", "MA(",  "EQ(",   "LA_(", "MA_(",  "EQ_(",  "TOT(", "TOT_(", "QTY(",
    "OP(", "INC(", "CODE(", "DES(", "SIZE(", "UNIT(", "TID(", "TNO(",  "SPY("};
constexpr size_t kAmountCalls = 8; // LA( through TOT_(
constexpr std::array<const char*, 5> kQtyRefCalls = {"QTY(", "CODE(", "DES(", "SIZE(", "BIGO("};
// A string and not a char because the bar takes more than one byte; the text is searched and split
// by the whole sequence.
const std::string kBar = "│";

// Marks are strung together in front of a result line and a "|" parts them from the shown text; a
// line made of a mark alone carries no "|".
std::string Mark(const std::string& name) {
    return std::string(1, kMemoSep1) + name;
}

// Leaves `out` as it was when the variable does not exist, so callers go by the return value
// before using it.
bool ValueOf(TVqMacro& m, const std::string& name, MacroValue& out) {
    const MacroValue* v = m.FindVariable(name);
    if (v == nullptr) return false;
    out = *v;
    return true;
}

// Tests the beginning of the name, so "QTY" and "QTY2" both pass; a shorter or empty name fails
// without an exception. The name must be upper-cased already.
bool IsQuantityName(const std::string& upperName) {
    return upperName.compare(0, 3, "QTY") == 0;
}

// The index follows the order MA, LA, EQ that CostMemoRun::partDec and the VAL mark use, not the
// order in which the memo names them. Two letters decide: "MATOT" gives 0, "QTY" gives -1.
int PartIndex(const std::string& upperName) {
    const std::string head = upperName.substr(0, 2);
    return head == "MA" ? 0 : head == "LA" ? 1 : head == "EQ" ? 2 : -1;
}

// The statement's text after its last "?", trimmed and upper-cased, its
// opening parentheses removed: where the value also goes.
std::string ValueTail(const std::string& stmt) {
    // Without a "?" rfind gives npos, and npos + 1 is 0, so the whole statement would be the tail.
    // With "3*2=?(ma)" the tail is "MA)": just the opening parentheses go.
    std::string tail = MacroUpper(Trim(std::string_view(stmt).substr(stmt.rfind('?') + 1)));
    size_t open = 0;
    while (open < tail.size() && tail[open] == '(')
        ++open;
    tail.erase(0, open);
    return tail;
}

// Display picture of the "?" at q of the statement, `tail` its ValueTail.
std::string BuildValuePicture(const CostMemoRun& r, const std::string& stmt, size_t q,
                              const std::string& tail) {
    // Each rounding call ends with "(": text before the "?" that does not
    // ends none of them.
    size_t end = q;
    // Blanks between the parenthesis and the "?" do not hide the rounding call: "ROUND( ?,2)" is
    // recognised as well.
    while (end > 0 && static_cast<unsigned char>(stmt[end - 1]) <= ' ')
        --end;
    const std::string before =
        end > 0 && stmt[end - 1] == '(' ? MacroUpper(stmt.substr(0, end)) : std::string();
    // The call's first letter becomes the rounding letter of the picture: "ROUND(?,2)" gives n = 2
    // and "9.RR", "CUT(?)" gives n = 0 and "9C".
    for (const char* call : {"CUTOFF(", "ROUND(", "CUT(", "RND("}) {
        const std::string c = call;
        if (before.size() >= c.size() &&
            before.compare(before.size() - c.size(), c.size(), c) == 0) {
            // The decimals are read between the next comma and the next ")". When the ")" comes
            // first, that comma belongs to something else and n stays 0.
            const size_t comma = stmt.find(',', q);
            const size_t close = stmt.find(')', q);
            int n = 0;
            if (comma != std::string::npos && close != std::string::npos && comma < close) {
                n = int(StrToIntDef0(Trim(stmt.substr(comma + 1, close - comma - 1))));
            }
            // Bounds the length of the picture: a negative count becomes 0, and 9 becomes 7.
            n = std::clamp(n, 0, 7);
            return n == 0 ? std::string("9") + c[0] : "9." + std::string(size_t(n), c[0]);
        }
    }
    // A quantity keeps the number of decimals of the memo's picture but is cut: with 3 decimals
    // the result is "9.CCC".
    if (r.takeoff && IsQuantityName(tail)) {
        const int dec = PictureDecimals(r.tr.picture);
        return dec <= 0 ? std::string("9C") : "9." + std::string(size_t(std::min(dec, 7)), 'C');
    }
    // An underscore in the target, as in "LA_", selects the unit-price decimals, any other part
    // target the amount decimals; with priceDec 1 "LA_" gives "9.C".
    if (!r.takeoff && PartIndex(tail) >= 0) {
        const int dec = tail.find('_') != std::string::npos ? r.priceDec : r.amountDec;
        return dec <= 0 ? std::string("9C") : "9." + std::string(size_t(std::min(dec, 7)), 'C');
    }
    return r.tr.picture;
}

std::string FormatValue(const MacroValue& v, const std::string& picture) {
    return ValueToText(v.ToVariant(), picture);
}

// Every "'" label kept at its column, everything else blank.
std::string LabelsOnly(const std::string& text) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t a = text.find('\'', pos);
        if (a == std::string::npos) break;
        const size_t b = text.find('\'', a + 1);
        if (b == std::string::npos) break;
        // Padding to a + 1 blanks out the opening quote as well, and the blank added after the
        // label stands for the closing one. For "12 'ab' 3 'c'" the text "ab" stays at column 4
        // and "c" at column 11. An unpaired last quote ends the loop and its text is dropped.
        if (out.size() < a + 1) out.append(a + 1 - out.size(), ' ');
        out += text.substr(a + 1, b - a - 1) + " ";
        pos = b + 1;
    }
    return out;
}

// Aligns the display so every "│" stands in the column it has in the line.
std::string AlignColumnMarks(const std::string& written, const std::string& shown) {
    std::vector<std::string> w, s;
    SplitToList(w, written, kBar);
    SplitToList(s, shown, kBar);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        std::string seg = s[i];
        // The last segment has no bar after it and so keeps its length, as does a segment with no
        // counterpart in the written line.
        if (i + 1 < s.size() && i < w.size()) {
            const size_t width = w[i].size();
            // Widths are in bytes. A segment that is too long first loses its trailing blanks,
            // then the leading ones, and becomes asterisks if it still does not fit: for a width
            // of 6, "a=1234  " shrinks to "a=1234", while "a=12345" gives "******". After these
            // steps the padding count below cannot go negative.
            if (seg.size() > width) seg = TrimRight(seg);
            if (seg.size() > width) seg = Trim(seg);
            if (seg.size() > width) seg = std::string(width, '*');
            seg.append(width - seg.size(), ' ');
        }
        if (i > 0) out += kBar;
        out += seg;
    }
    return out;
}

} // namespace

// Both entries run the same loop; the memo kind comes from CostMemoRun::takeoff, not from the
// entry that is called.
void ListQtyMemoResults(int first, int last) {
    ListCostMemoResults(first, last);
}

// Translates each line again to find the names under which the run stored its values, puts these
// values into the text, then evaluates the reference calls left in it and prefixes the marks. The
// evaluator must therefore still hold the run's variables. MemoErrorCode is cleared for every
// line, so r.cur is what points to the last line that failed.
void ListCostMemoResults(int first, int last) {
    CostMemoRun& r = MemoRun;
    if (r.results == nullptr) return;
    TVqMacro& m = MacroEngine();
    // The size is converted to int before subtracting, so an empty memo gives -1 and the loop does
    // not run.
    last = std::min(last, int(r.Lines().size()) - 1);
    for (int i = std::max(first, 0); i <= last; ++i) {
        MemoErrorCode = 0;
        std::string text = TrimRight(r.Lines()[size_t(i)]);
        // A line with ";" in its first column gives no result line, so the results cannot be
        // matched to memo lines by index. An indented comment is cut off below and still gives a
        // line, if an empty one.
        if (!text.empty() && text[0] == ';') continue;
        if (const size_t semi = text.find(';'); semi != std::string::npos)
            text = TrimRight(text.substr(0, semi));
        if (TrimmedView(text) == "-") {
            r.results->push_back(Mark("HDR"));
            continue;
        }
        int level = 0;
        bool labelsOnly = false, partValues = false;
        const size_t lead = text.find_first_not_of(' ');
        const char c0 = lead == std::string::npos ? ' ' : text[lead];
        std::string body = text;
        // Each ">" is blanked rather than removed, which keeps the labels in their columns. ">>"
        // gives level 2 and the mark TOT2; a fourth ">" stays in the text.
        if (c0 == '>' && !r.takeoff) {
            size_t p = lead;
            while (p < body.size() && body[p] == '>' && level < 3) {
                body[p++] = ' ';
                ++level;
            }
            labelsOnly = partValues = true;
        } else if (c0 == '@') {
            // With no body there are no statements, but the line still reaches the end of the loop
            // and keeps its place as an empty result.
            body.clear();
        } else if (c0 == '.') {
            body[lead] = ' ';
            // Blanks may stand between "." and "/". "./-" and "./=" give a LINE mark with that
            // character; any other "./" line gives no result line at all.
            const size_t next = body.find_first_not_of(' ', lead);
            if (next != std::string::npos && body[next] == '/') {
                const char kind = next + 1 < body.size() ? body[next + 1] : ' ';
                if (kind == '-' || kind == '=')
                    r.results->push_back(Mark(std::string("LINE") + kind));
                continue;
            }
            labelsOnly = true;
        } else if (!r.takeoff && !text.empty() && text[0] == '[') {
            labelsOnly = partValues = true;
        }
        // In the order MA, LA, EQ, as PartIndex numbers them; filled while the values are put into
        // the text and used for the VAL mark unless stored part values replace them.
        double parts[3] = {0, 0, 0};
        double shownQty = 0; // the line's display value in a take-off memo
        bool paren = false;
        // Each line gets its own translator, set up from the run's, so that statement numbers, the
        // name counter and the callback below do not alter r.tr.
        MemoTranslator tr;
        tr.takeoff = r.takeoff;
        tr.lineNo = i;
        tr.priceDec = r.priceDec;
        tr.amountDec = r.amountDec;
        tr.picture = r.tr.picture;
        tr.listedKeys = r.tr.listedKeys;
        std::vector<std::string> rendered;
        std::string shownRefsBody;
        int statementNo = 0;
        size_t pos = 0;
        const std::string work = std::move(body);
        // The translator's callback for a brace group: `name` finds the value, `user` tells which
        // part or quantity it also counts as. It holds references to this line's locals, so it
        // must not outlive the loop pass.
        tr.groupValue = [&](const std::string& name, const std::string& pic,
                            const std::string& user) {
            MacroValue v;
            if (!ValueOf(m, name, v)) return std::string("?");
            if (r.takeoff) {
                if (IsQuantityName(user)) shownQty = ValueNumber(v);
            } else if (const int p = PartIndex(user); p >= 0) {
                parts[p] = ValueNumber(v);
            }
            return FormatValue(v, pic);
        };
        while (pos < work.size()) {
            std::string stmt;
            std::string rest = work.substr(pos);
            if (!NextMemoStatement(rest, stmt)) {
                MemoErrorCode = 91;
                rendered.push_back(work.substr(pos));
                break;
            }
            // What is left in `rest` tells how much was taken: with 20 characters in `work` and 8
            // left, the next statement starts at 12.
            pos = work.size() - rest.size();
            // Statements count from 1 and the name counter starts again for each. These numbers
            // form the variable names looked up below, so they must agree with those used when the
            // values were stored.
            ++statementNo;
            tr.statementNo = statementNo;
            tr.nameCounter = 0;
            try {
                // A failed step throws into the handler below, which shows the statement as it
                // stands by then; the line's other statements are still handled.
                if (!ConvertTildeRefs(stmt, r.takeoff)) throw 0;
                // The tests for "]" and "?" use this copy with its labels extracted, so that such
                // characters inside a quoted label do not count; `stmt` keeps the labels for
                // display.
                std::string plain = stmt;
                if (!tr.ExtractQuotedLabels(plain)) throw 0;
                bool vector = !r.takeoff && plain.find(']') != std::string::npos;
                if (!tr.WrapReferenceCalls(stmt, true)) throw 0;
                // Once a statement of the line has a "]", the statements after it show part sums
                // too.
                partValues = partValues || vector;
                const std::string key = std::to_string(i) + "_" + std::to_string(statementNo);
                if (const size_t q = plain.rfind('?'); q != std::string::npos) {
                    // One "(" after a statement's last "?" is enough to put the line's VAL numbers
                    // in parentheses.
                    paren = paren ||
                            TrimmedLeftView(std::string_view(plain).substr(q + 1)).starts_with('(');
                }
                std::string out;
                size_t from = 0;
                const std::string tail =
                    stmt.find('?') != std::string::npos ? ValueTail(stmt) : std::string();
                for (size_t q = stmt.find('?'); q != std::string::npos; q = stmt.find('?', from)) {
                    out += stmt.substr(from, q - from);
                    std::string pic;
                    size_t after = q + 1;
                    // A picture may be written after the mark, as in "?&9.99&". An unclosed "&"
                    // stays as text; an empty "&&" is swallowed and the picture is worked out
                    // instead.
                    if (after < stmt.size() && stmt[after] == '&') {
                        const size_t close = stmt.find('&', after + 1);
                        if (close != std::string::npos) {
                            pic = stmt.substr(after + 1, close - after - 1);
                            after = close + 1;
                        }
                    }
                    if (pic.empty()) pic = BuildValuePicture(r, stmt, q, tail);
                    MacroValue v;
                    bool have = false;
                    if (partValues) {
                        // The "?" shows the sum of the stored parts: LA 10 and EQ 20 without an MA
                        // give 30. It stays a "?" when none of the three exists.
                        double sum = 0;
                        for (const char* p : {"_LA", "_MA", "_EQ"}) {
                            MacroValue pv;
                            if (ValueOf(m, std::string("A") + kMemoSep2 + key + p, pv)) {
                                sum += ValueNumber(pv);
                                have = true;
                            }
                        }
                        v = MacroValue::Number(sum);
                    } else {
                        // The loop does not advance the counter, so several "?" in one statement
                        // show the same variable.
                        have = ValueOf(m,
                                       std::string("A") + kMemoSep2 + key + "_" +
                                           std::to_string(tr.nameCounter),
                                       v);
                        if (r.takeoff) {
                            if (have && IsQuantityName(tail)) shownQty = ValueNumber(v);
                        } else if (const int p = PartIndex(tail); have && p >= 0) {
                            parts[p] = ValueNumber(v);
                        }
                    }
                    // A missing value leaves the "?" in place and is not counted as an error.
                    out += have ? FormatValue(v, pic) : std::string("?");
                    from = after;
                }
                out += stmt.substr(from);
                rendered.push_back(std::move(out));
            } catch (...) {
                MemoErrorCode = 91;
                rendered.push_back(stmt);
            }
        }
        // Joined before the reference calls are looked for, so the recorded positions count from
        // the start of the line and not of a statement.
        std::string shown;
        for (size_t k = 0; k < rendered.size(); ++k) {
            if (k) shown += ',';
            shown += rendered[k];
        }
        // Reference calls show their values; amount references are recorded.
        std::string refEntries, lastRef;
        const std::span<const char* const> calls = r.takeoff
                                                       ? std::span<const char* const>(kQtyRefCalls)
                                                       : std::span<const char* const>(kRefCalls);
        // Every call ends with "(": a text without one holds none. The
        // upper-cased text is made again only when a call was replaced.
        std::string upper =
            shown.find('(') != std::string::npos ? MacroUpper(shown) : std::string();
        for (size_t kind = 0; kind < calls.size() && !upper.empty(); ++kind) {
            const std::string_view call = calls[kind];
            size_t from = 0;
            for (;;) {
                // Positions found in `upper` are used in `shown`, so the two must stay equal in
                // length; hence the new copy after each replacement.
                const size_t p = upper.find(call, from);
                if (p == std::string::npos) break;
                const size_t close = FindClosingBracket(shown, p);
                if (close == std::string::npos) break;
                const std::string callText = shown.substr(p, close - p + 1);
                // The entry keeps the call as written and its position in the text at this moment,
                // with earlier calls already replaced. Calls are taken kind by kind, so lastRef is
                // the last one of the latest kind in kRefCalls, not the rightmost.
                if (!r.takeoff && kind < kAmountCalls) {
                    if (!refEntries.empty()) refEntries += kMemoSep2;
                    refEntries += callText + kMemoSep3 + std::to_string(p);
                    lastRef = callText;
                }
                // vq_DecTrim turns a number into text with at least one decimal in a take-off memo
                // and none required otherwise; a text result, such as a name, comes back
                // unchanged.
                const MacroValue v =
                    m.Evaluate("vq_DecTrim(" + callText + (r.takeoff ? ",1,0)" : ",0,0)"));
                if (m.ErrorCode() == 0) {
                    const std::string value = MacroValueText(v);
                    shown.replace(p, callText.size(), value);
                    from = p + value.size();
                } else {
                    // Overwriting the first letter marks the call as unresolved, "LA(" becoming
                    // "?A(", and the search moves on past it.
                    shown[p] = '?';
                    from = p + 1;
                }
                upper = MacroUpper(shown);
            }
        }
        if (labelsOnly)
            shown = LabelsOnly(shown);
        else
            std::replace(shown.begin(), shown.end(), '\'', ' ');
        shown = TrimRight(shown);
        // Done last, since values, labels and trimming all change the lengths between the bars.
        if (text.find(kBar) != std::string::npos) shown = AlignColumnMarks(text, shown);
        // Marks.
        std::string marks;
        if (level > 0) marks += Mark("TOT" + std::to_string(level));
        if (!refEntries.empty()) marks += Mark("REF") + lastRef + kMemoSep2 + refEntries;
        // A total line finds its values under statement 1, any other line under its last
        // statement: line index 7 with two statements gives "7_2".
        const std::string key =
            std::to_string(i) + "_" + std::to_string(level > 0 ? 1 : statementNo);
        if (r.takeoff) {
            MacroValue listed;
            double v = shownQty;
            bool write = v != 0;
            // The backslashes on both sides keep "1_2" from being found inside "11_2" or "1_21".
            // For a listed key the stored quantity replaces the shown one and is written even when
            // it is 0.
            if (tr.listedKeys.find("\\" + key + "\\") != std::string::npos) {
                v = ValueOf(m, std::string("A") + kMemoSep2 + key + "_QTY", listed)
                        ? ValueNumber(listed)
                        : 0;
                write = true;
            }
            if (write) {
                const std::string t = FormatNumMaxDecimals(v, 1, 0);
                marks += Mark("VAL") + (paren ? "(" + t + ")" : t);
            }
            r.results->push_back(marks.empty() ? shown : marks + "|" + shown);
            if (MemoErrorCode != 0) r.cur = i;
            continue;
        }
        double val[3] = {parts[0], parts[1], parts[2]};
        bool writeVal = false;
        // Total lines and listed keys take the stored parts, a missing one counting as 0, and
        // write VAL in any case; other lines use the parts gathered from the text and write it
        // only if one is not 0.
        if (level > 0 || tr.listedKeys.find("\\" + key + "\\") != std::string::npos) {
            for (int p = 0; p < 3; ++p) {
                MacroValue pv;
                const char* names[3] = {"_MA", "_LA", "_EQ"};
                val[p] = ValueOf(m, std::string("A") + kMemoSep2 + key + names[p], pv)
                             ? ValueNumber(pv)
                             : 0;
            }
            writeVal = true;
        } else {
            writeVal = val[0] != 0 || val[1] != 0 || val[2] != 0;
        }
        if (writeVal) {
            std::string v = Mark("VAL");
            for (int p = 0; p < 3; ++p) {
                // A zero part is written as a bare "0" without decimals, so VAL has three entries
                // whatever the values are.
                std::string t = val[p] == 0 ? std::string("0")
                                            : FormatNumFixedDecimals(val[p], r.partDec[p], 0);
                if (paren) t = "(" + t + ")";
                v += (p ? std::string(1, kMemoSep2) : std::string()) + t;
            }
            marks += v;
        }
        r.results->push_back(marks.empty() ? shown : marks + "|" + shown);
        if (MemoErrorCode != 0) r.cur = i;
    }
}

} // namespace vyn
