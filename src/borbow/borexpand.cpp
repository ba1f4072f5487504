/*
 * Turns one memo statement, a target and an expression, into quantity lines. The term parser
 * splits the expression, multiplies its groups out and reduces each product to a reference and a
 * multiplier in run.terms. Targets LA, MA and EQ then go to the in-memory queue, named ones such
 * as LAX to rows of the scratch table. Later statements read both back, so the order of the
 * statements matters. BOR and BOW share the code and differ by a flag: BOW has no lump sums and no
 * "=part" suffix. The state between calls lives in BorRunContext.
 */
#include "borbow/borexpand.h"

#include <algorithm>

#include "borbow/bortables.h"
#include "calc/calcerror.h"
#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

bool IsOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '%';
}
bool BeginsFactor(const std::string& e) {
    return !e.empty() && (e[0] == '*' || e[0] == '/');
}
// Only '*' opens a group: 2*(A+B) can be multiplied out piece by piece, X/(A+B) cannot.
bool EndsFactor(const std::string& e) {
    return !e.empty() && e.back() == '*';
}
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool IsNameEnd(char c) {
    return c == '*' || c == '/' || c == '+' || c == '-' || c == ' ' || c == ',' || c == ')';
}
std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string ModeName(bool bow) {
    return bow ? "BOW" : "BOR";
}

// A limit of the expansion goes to the calculation error list, which the
// run writes to its error file and shows at its end. Only a BOW statement
// expanded outside a run shows it in a box: inside a run of thousands of
// items a box per line would stop the run until someone confirms it.
void ExpandFault(BorRunContext& run, bool bow, const std::string& message, bool withExpression) {
    if (bow && !BowRunning) {
        ShowMessage(MsgKind::Error, message + (withExpression ? "\n" + run.expression : ""));
        return;
    }
    ReportCalcError(*run.project, run.codeClass, 100, message);
    if (withExpression) ReportCalcError(*run.project, run.codeClass, 100, "%%%%" + run.expression);
}

// ---- scratch rows ----

struct ScratchRow {
    uint32_t rec = 0;
    std::string code1; // trailing blanks removed
    long double qty = 0;
};

// A name's rows through run.namedRows: the rows, in the order, the index
// walk finds (its records of the name, not deleted). False when the walk
// is needed: a key with blanks at an end, or a stored name that sorts
// apart from its own padded form.
bool NamedRowsOf(BorRunContext& run, TVynTable& t, const std::string& key,
                 std::vector<ScratchRow>& rows) {
    // The map is keyed by the name without trailing blanks, so a key with outer blanks would miss
    // its entry.
    if (run.namedRowsWalk || key.empty() || Trim(key).size() != key.size()) return false;
    const auto it = run.namedRows.find(key);
    // A name without an entry has no rows. This holds only while each row added to the scratch
    // table is also passed to NoteNamedRow.
    if (it == run.namedRows.end()) return true;
    std::vector<uint32_t>& recs = it->second;
    xbase::Table& d = t.Data();
    size_t kept = 0;
    for (const uint32_t rec : recs) {
        // A record that cannot be reached, is deleted or now carries another name is dropped from
        // the list for good: {3, 7, 9} with record 7 deleted becomes {3, 9}.
        if (!t.Go(rec) || d.Deleted() || TrimRight(d.GetString("BFR_CODE")) != key) continue;
        recs[kept++] = rec;
        rows.push_back({rec, TrimRight(d.GetString("BFR_CODE1")), d.GetDouble("BFR_QTY")});
    }
    recs.resize(kept);
    return true;
}

// Keeps the record numbers of a name ascending and without duplicates, which is the order
// NamedRowsOf hands them out in.
void NoteNamedRow(BorRunContext& run, const std::string& stored, uint32_t rec) {
    // A character below the blank sorts before the padding of the field, so index order and map
    // order could differ. One such name sends the lookups of this run to the index walk.
    for (const char c : stored)
        if (static_cast<unsigned char>(c) < ' ') run.namedRowsWalk = true;
    std::vector<uint32_t>& recs = run.namedRows[TrimRight(stored)];
    if (recs.empty() || recs.back() < rec) {
        recs.push_back(rec);
        return;
    }
    // The last record is not below rec here, so lower_bound finds an element and reading it is
    // valid.
    const auto at = std::lower_bound(recs.begin(), recs.end(), rec);
    if (*at != rec) recs.insert(at, rec);
}

// Returns a snapshot, so callers may delete, change or append rows while they go through it. The
// scratch table is left on some other record: a caller that changes a row must first go to its
// rec. A missing or inactive table gives no rows.
std::vector<ScratchRow> RowsOfKey(BorRunContext& run, const std::string& key) {
    std::vector<ScratchRow> rows;
    TVynTable* t = run.freeTable.get();
    if (t == nullptr || !t->Active()) return rows;
    if (NamedRowsOf(run, *t, key, rows)) return rows;
    // The rows of one name lie next to each other in the index, so the first other name ends the
    // walk.
    t->Engine().Seek(key, true);
    for (; !t->Eof(); t->Skip(1)) {
        xbase::Table& d = t->Data();
        if (Trim(d.GetString("BFR_CODE")) != key) break;
        if (d.Deleted()) continue;
        rows.push_back({t->RecNo(), TrimRight(d.GetString("BFR_CODE1")), d.GetDouble("BFR_QTY")});
    }
    return rows;
}

void AddScratchRow(BorRunContext& run, const std::string& key, const std::string& code1,
                   long double qty) {
    TVynTable* t = run.freeTable.get();
    if (t == nullptr || !t->Active()) return;
    if (!AppendBorFreeRow(run)) return;
    xbase::Table& d = t->Data();
    // The puts are answered at the Commit.
    xbase::Ignore(d.PutString("BFR_CODE", key));
    xbase::Ignore(d.PutString("BFR_CODE1", code1));
    xbase::Ignore(d.PutDouble("BFR_QTY", double(qty)));
    if (!CommitBorRow(d)) return;
    // The name is read back from the field, so the map holds what a later read of the row will
    // compare, even if the field stored it differently from key. A row whose commit failed is not
    // noted.
    NoteNamedRow(run, d.GetString("BFR_CODE"), t->RecNo());
}

// "code kind = part" with its part replaced.
std::string Repart(const std::string& text, char kind, char part) {
    // The last "=kind" is the one replaced, since a code could hold an equals sign itself. "A1L=L"
    // with kind L and part M becomes "A1L=M": the code and its own kind letter stay. Text without
    // that ending, such as a BOW line, comes back unchanged.
    const size_t eq = text.rfind(std::string("=") + kind);
    if (eq == std::string::npos) return text;
    std::string out = text;
    out[eq + 1] = part;
    return out;
}

// The last letter of a BOR line is the part it counts in ("A1L=M" gives M); the last letter of a
// BOW line is the kind behind its code ("A1L" gives L).
bool EndsInLetter(const std::string& text, char letter) {
    const std::string t = Trim(text);
    return !t.empty() && t.back() == letter;
}

// ---- the term parser ----

class TermParser {
public:
    // An instance parses one expression: split_ and list_ are filled but never cleared.
    TermParser(BorRunContext& run, bool bow) : run_(run), bow_(bow) {}

    bool Parse(const std::string& expression) {
        // "**" becomes "^" first, so that every operator is a single character and the scans below
        // need no look-ahead. The terms of the statement before are cleared even when this parse
        // fails.
        const std::string text =
            Trim(expression.find("**") == std::string::npos ? expression
                                                            : ReplaceAll(expression, "**", "^"));
        run_.expression = text;
        run_.terms.clear();
        return Split(text) && MultiplyOut() && Terms();
    }

private:
    // A list may take one more entry (pieces, products, open factors).
    bool Room(size_t used) {
        // The check comes before the entry is added. Without the BOW flag no text is given here;
        // the false ends the parse, and ExpandLine reports the failed statement.
        if (used < BorListSize) return true;
        if (bow_)
            ExpandFault(run_, true, "%%%% BOW Error, 아래 라인의 항목이 너무 많음.%%%%", true);
        return false;
    }
    // Only a minus is carried into the piece. The sign may also be '+', a parenthesis or the first
    // character of the text, and all of these count as plus.
    bool Add(const std::string& piece, char sign) {
        if (!Room(split_.size())) return false;
        split_.push_back(sign == '-' ? "-" + piece : piece);
        return true;
    }

    // Phase 1: the pieces between top-level signs; a group in parentheses
    // leaves its factor ("2*", "-1*") before its pieces and a closing
    // factor ("*1", "*3") after them.
    bool Split(const std::string& text) {
        // Without a sign anywhere there is nothing to spread, so the whole text is one product,
        // parentheses included.
        if (text.find_first_of("+-") == std::string::npos) {
            split_.push_back(text);
            return true;
        }
        const size_t len = text.size();
        size_t start = 0;
        char sign = ' ', prev = ' ';
        const auto piece = [&](size_t i) {
            return Trim(std::string_view(text).substr(start, i - start));
        };
        // The loop starts at 1, so the first character is dealt with here: a leading parenthesis
        // opens its group with "1*", a leading sign becomes the sign of the first piece.
        const char c0 = text[0];
        if (c0 == '(' && !Add("1*", ' ')) return false;
        start = (c0 == '+' || c0 == '-' || c0 == '(' || c0 == ')') ? 1 : 0;
        sign = prev = c0;
        for (size_t i = 1; i < len; ++i) {
            const char c = text[i];
            if (c == '(') {
                const size_t close = FindClosingParen(text, i);
                // A parenthesis after anything but an operator, a blank or another parenthesis
                // belongs to a call. The scan jumps past it, so signs among the arguments do not
                // split the piece.
                if (std::string("( +-*/^%").find(prev) == std::string::npos) {
                    i = close; // a call: LA(...), ABS(...)
                    prev = 'X';
                    continue;
                }
                size_t j = close + 1;
                while (j < len && text[j] == ' ')
                    ++j;
                if (j < len && (text[j] == '^' || text[j] == '%')) {
                    // A group raised to a power stays one factor of its piece.
                    ++j;
                    while (j < len && (text[j] == ' ' || text[j] == '+' || text[j] == '-'))
                        ++j;
                    if (j < len && text[j] == '(') {
                        i = FindClosingParen(text, j);
                    } else {
                        size_t k = j;
                        while (k < len && !IsOperator(text[k]))
                            ++k;
                        // One less than the end of the exponent, because the loop's own increment
                        // follows.
                        i = k - 1;
                    }
                    prev = 'X';
                    continue;
                }
                std::string factor = WithoutBlanks(piece(i));
                if (factor.empty()) factor = "1*";
                // X/(A+B) is not X/A+X/B, so such a group must not be spread. The same goes for a
                // group used as an exponent.
                if (EndsWith(factor, "/") || EndsWith(factor, "/+") || EndsWith(factor, "/-") ||
                    EndsWith(factor, "^") || EndsWith(factor, "%")) {
                    i = close; // divided by a group: one factor of its piece
                    prev = 'X';
                    continue;
                }
                if (!Add(EndsFactor(factor) ? factor : factor + "1*", sign)) return false;
                sign = prev = '(';
                start = i + 1;
            } else if (c == ')') {
                const std::string p = piece(i);
                // Text before the parenthesis is the group's last piece. With none, and another
                // group closed just before, as in ((A+B)), a neutral "*1" closes that one:
                // MultiplyOut needs one closing factor for each opening one.
                if (!p.empty()) {
                    if (!Add(p, sign)) return false;
                } else if (sign == ')') {
                    if (!Add("*1", sign)) return false;
                }
                sign = prev = ')';
                start = i + 1;
            } else if (c == '+' || c == '-') {
                const std::string p = piece(i);
                if (!p.empty()) {
                    // In A*-2 the text before the minus ends in an operator, so the minus belongs
                    // to the factor and the piece goes on.
                    if (!IsOperator(p.back())) {
                        if (!Add(p, sign)) return false;
                        sign = c;
                        start = i + 1;
                    }
                } else {
                    // In (A+B)+C no factor follows the group, so "*1" closes it before C starts.
                    if (sign == ')' && !Add("*1", sign)) return false;
                    // Signs in a row fold into one: in A--B the second minus turns the first into
                    // a plus, in A-+B the minus stays.
                    if (c == '+')
                        sign = sign == '-' ? '-' : '+';
                    else
                        sign = sign == '-' ? '+' : '-';
                    start = i + 1;
                }
                prev = c;
            } else {
                prev = c;
            }
        }
        // What is left after the last split is the final piece, or the closing factor of the last
        // group, such as "*3". A group that ends the text gets "*1".
        if (start < len) {
            const std::string rest = Trim(std::string_view(text).substr(start));
            if (!rest.empty() && !Add(rest, sign)) return false;
        } else if (sign == ')') {
            if (!Add("*1", sign)) return false;
        }
        return true;
    }

    bool NoFactor() {
        if (bow_)
            ExpandFault(run_, true, "%%%% BOW Error, 아래 라인의 수량추출이 불가능.%%%%", true);
        return false;
    }

    // Phase 2: every piece joined to the factors of the groups around it.
    bool MultiplyOut() {
        // An opening factor still waiting for its closing one; index is its place in list_, so the
        // pieces of its group start at index + 1.
        struct Open {
            std::string factor;
            size_t index;
        };
        std::vector<Open> stack;
        bool cross = false;
        size_t crossFrom = 0, crossTo = 0; // [from, to)
        // Factor entries stay in list_ as marks and must not be multiplied themselves.
        const auto joinable = [](const std::string& e) {
            return !BeginsFactor(e) && !EndsFactor(e);
        };
        // 2*(A+B)*3 arrives as "2*", "A", "B", "*3". "2*" is pushed, A and B become "2*A" and
        // "2*B", and "*3" makes them "2*A*3" and "2*B*3". The two marks stay in the list and are
        // skipped by Terms.
        for (const std::string& raw : split_) {
            const std::string e = Trim(raw);
            if (!Room(list_.size())) return false;
            list_.push_back(e);
            const size_t n = list_.size() - 1;
            const bool opens = EndsFactor(e), closes = BeginsFactor(e);
            if (opens && !closes) {
                if (!Room(stack.size())) return false;
                stack.push_back({e, n});
            } else if (closes && !opens) {
                // A closing factor with no group open has nothing to apply to, so the statement is
                // given up.
                if (stack.empty()) return NoFactor();
                for (size_t k = stack.back().index + 1; k < n; ++k)
                    if (joinable(list_[k])) list_[k] += e;
                stack.pop_back();
                cross = false;
            } else if (closes && opens) {
                if (stack.empty()) return NoFactor();
                // Two groups multiplied, as in (A+B)*(C+D). The finished products of the first are
                // remembered as a range and get the joining factor at their end: "1*A*" and
                // "1*B*". The joining piece replaces the first group's entry on the stack and
                // opens the second group.
                crossFrom = stack.back().index + 1;
                crossTo = n;
                cross = true;
                for (size_t k = crossFrom; k < crossTo; ++k)
                    if (joinable(list_[k])) list_[k] += e;
                stack.back() = {e, n};
            } else if (cross) {
                // A piece of the second group is replaced by its product with each entry of the
                // first: C gives "1*A*C" and "1*B*C". The entries "1*A*" and "1*B*" still end in
                // '*', so Terms leaves them out.
                list_.pop_back();
                for (size_t k = crossFrom; k < crossTo; ++k) {
                    if (!Room(list_.size())) return false;
                    list_.push_back(list_[k] + e);
                }
            } else if (!stack.empty()) {
                // All open factors apply, outermost first: in 2*(3*(A+B)) the piece A becomes
                // "2*3*A".
                std::string joined;
                for (const Open& o : stack)
                    joined += o.factor;
                list_[n] = joined + e;
            }
        }
        return true;
    }

    // The owner's own child code (a detail line) or its code (a list item).
    std::string OwnerCode() {
        // Reads the record the owner table stands on, so the caller must have positioned it. A
        // closed table or one at its end gives an empty code.
        const bool line = run_.ownerKind == "FILE1";
        TVynTable& t = run_.project->Table(line ? run_.detailIndex : run_.listIndex);
        if (!t.Active() || t.Eof()) return "";
        return Trim(t.Data().GetString(line ? "F_CODE1" : "F_CODE"));
    }

    long double Multiplier(const std::string& text) {
        TVqMacro& m = MacroEngine();
        const MacroValue v = m.Evaluate(text);
        // A text that cannot be evaluated is reported and counts as 0. The parse goes on: a
        // reference keeps its term with value 0, a lump sum is dropped.
        if (m.ErrorCode() != 0) {
            ReportCalcError(*run_.project, run_.codeClass, 100,
                            "%%%% " + ModeName(bow_) + " Error, 수량을 계산할 수 없음(" + text +
                                ").%%%%");
            return 0;
        }
        return ValueNumber(v);
    }

    // Phase 3: each product reduced to one reference and its multiplier.
    bool Terms() {
        size_t count = 0;
        for (const std::string& entry : list_) {
            // Marks and unfinished products are passed over: opening and closing factors, and the
            // halves of crossed groups.
            if (entry.empty() || BeginsFactor(entry) || EndsFactor(entry) || entry.back() == '/')
                continue;
            std::string t = MacroUpper(entry);
            // Counted before the term is built, so the limit stops the statement before a term too
            // many is stored. A product without a term gives its place back below.
            if (++count > BorTermLimit) {
                ExpandFault(
                    run_, bow_,
                    "%%%% " + ModeName(bow_) + " Error, 아래 라인의 자원수가 너무 많음.%%%%", true);
                return false;
            }
            if (!Term(std::move(t))) --count;
        }
        return true;
    }

    // One product; false when it gives no term.
    bool Term(std::string t) {
        const bool mayRefer =
            t.find("LA") != std::string::npos || t.find("MA") != std::string::npos ||
            t.find("EQ") != std::string::npos || t.find("TOT(") != std::string::npos;
        size_t at = std::string::npos;
        if (mayRefer) {
            // TOT( stands for the first two letters of the target: with target MA, TOT("A1") is
            // read as MA("A1").
            if (t.find("TOT(") != std::string::npos)
                t = ReplaceAll(t, "TOT(", run_.target.substr(0, 2) + "(");
            for (const char* name : {"LA", "MA", "EQ"}) {
                for (size_t p = t.find(name); p != std::string::npos; p = t.find(name, p + 1)) {
                    // The name must start the product or follow an operator, a blank or a
                    // parenthesis. This keeps letters inside a quoted code or a longer word from
                    // being taken for a reference. The first match, tried in the order LA, MA, EQ,
                    // is the product's only reference.
                    if (p == 0 ||
                        std::string_view("*/+- (%^").find(t[p - 1]) != std::string_view::npos) {
                        at = p;
                        break;
                    }
                }
                if (at != std::string::npos) break;
            }
        }
        if (at == std::string::npos) {
            if (bow_) return false; // no lump sums among work items
            // A product without a reference is a lump sum of the target's part: 3*1000 with part L
            // gives the term "1GL" with value 3000. Zero gives no term.
            const std::string c = WithoutBlanks(t);
            if (c.empty() || c == "0") return false;
            const long double v = Multiplier(c);
            if (v == 0) return false;
            run_.terms.push_back({std::string("1G") + run_.part, v});
            return true;
        }
        const char kind = t[at];
        const std::string name = t.substr(at, 2);
        size_t end = 0; // one past the reference
        std::string term;
        const size_t after = at + 2;
        // The first character of a term tells its form: "1" a quoted code followed by its kind,
        // "2" a name, UP or TOT with its two letters in front, "3" the unquoted text in
        // parentheses followed by its kind. PartsOf takes it apart again.
        if (after < t.size() && t[after] == '(') {
            if (after + 1 < t.size() && t[after + 1] == '"') {
                const size_t quote = t.find('"', after + 2);
                if (quote == std::string::npos) return false;
                const size_t close = t.find(')', after + 2);
                if (close == std::string::npos) return false;
                std::string code = t.substr(after + 2, quote - (after + 2));
                // LA("") refers to the code of the line or item that owns the memo.
                if (code.empty()) code = MacroUpper(OwnerCode());
                if (bow_ && !code.empty() &&
                    std::string("LEMFG").find(code[0]) != std::string::npos)
                    return false; // resources are no work items
                term = "1" + code + kind;
                end = close + 1;
            } else {
                const size_t close = t.find(')', after);
                if (close == std::string::npos) return false;
                term = "3" + t.substr(after + 1, close - after - 1) + kind;
                end = close + 1;
            }
        } else {
            // UP and TOT count only when the name ends right there: LAUP*2 is the group above,
            // LAUPX refers to the name UPX.
            const auto endsAt = [&](size_t p) { return p >= t.size() || IsNameEnd(t[p]); };
            if (t.compare(after, 2, "UP") == 0 && endsAt(after + 2)) {
                term = "2" + name + "UP";
                end = after + 2;
            } else if (t.compare(after, 3, "TOT") == 0 && endsAt(after + 3)) {
                term = "2" + name + "TOT";
                end = after + 3;
            } else {
                end = after;
                while (!endsAt(end))
                    ++end;
                term = "2" + t.substr(at, end - at);
            }
        }
        // The product with the reference as 1, without blanks.
        std::string multiplier;
        // For 2*LA("A1")*3 the text becomes "2*1*3", so the term "1A1L" gets the value 6. The 1
        // keeps the operators on both sides valid.
        multiplier.reserve(t.size() - (end - at) + 1);
        const auto unblanked = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (t[i] != ' ') multiplier += t[i];
        };
        unblanked(0, at);
        multiplier += '1';
        unblanked(end, t.size());
        run_.terms.push_back({std::move(term), Multiplier(multiplier)});
        return true;
    }

    BorRunContext& run_;
    bool bow_;
    std::vector<std::string> split_;
    std::vector<std::string> list_;
};

// ---- queue and scratch rows ----

struct TermParts {
    char type = ' ';
    std::string body;
    char kind = ' ';
};

// The kind letter stands first in a name term ("LAX") and last in the other two forms ("A1L").
// Empty text gives blanks, which match no part.
TermParts PartsOf(const BorTerm& term) {
    TermParts p;
    if (term.text.empty()) return p;
    p.type = term.text[0];
    p.body = term.text.substr(1);
    if (!p.body.empty()) p.kind = p.type == '2' ? p.body[0] : p.body.back();
    return p;
}

// Drops the two letters in front: "LAX" gives "X", and a bare "LA" gives an empty name.
std::string NameKey(const std::string& body) {
    return body.size() > 2 ? body.substr(2) : std::string();
}

bool QueueLine(BorRunContext& run, bool bow, const std::string& text, long double value,
               bool accumulate) {
    if (run.queueOverflow) return true; // the memo posts nothing any more
    // On overflow the lines queued so far are thrown away too, so no partial memo remains. The
    // flag makes later calls answer true without posting, and the error is thus reported once.
    if (run.queue.size() >= BorQueueSize) {
        const std::string message =
            "%%%% " + ModeName(bow) + " Error, " + ModeName(bow) + "-TABLE Overflow %%%%";
        ExpandFault(run, bow, message, false);
        run.queue.clear();
        run.queueOverflow = true;
        return false;
    }
    run.queue.push_back({text, value, accumulate});
    return true;
}

bool QueueTerms(BorRunContext& run, bool bow) {
    const std::string suffix = bow ? std::string() : std::string("=") + run.part;
    bool queued = false;
    // Only the first line of a plain statement replaces what the part held.
    const auto put = [&](const std::string& text, long double value) {
        // A term can post several lines and may post none, so it is the first posted line, not the
        // first term, that carries the replacing flag.
        const bool ok = QueueLine(run, bow, text, value, run.accumulate || queued);
        queued = true;
        return ok;
    };
    for (const BorTerm& term : run.terms) {
        const TermParts p = PartsOf(term);
        // A BOW line has no part of its own, so a term of another kind cannot be turned into the
        // target's part and is left out.
        if (bow && p.kind != run.part) continue;
        bool ok = true;
        if (p.type == '1') {
            ok = put(p.body + suffix, term.value);
        } else if (p.type == '2') {
            const std::string r = NameKey(p.body);
            // A group reference is queued as a mark, not as its lines: LAUP with target MA gives
            // "+L=M", LATOT gives "-L=M", each with the term's multiplier as value.
            if (r == "UP" || r == "TOT") {
                ok = put((r == "UP" ? "+" : "-") + std::string(1, p.kind) + suffix, term.value);
            } else {
                for (const ScratchRow& row : RowsOfKey(run, r)) {
                    // A name can hold rows of several parts; only those of the referenced one
                    // count. With MA = LAX*2, a row "A1L=L" of 1.5 is queued as "A1L=M" with 3.
                    if (!EndsInLetter(row.code1, p.kind)) continue;
                    ok = put(bow ? row.code1 : Repart(row.code1, p.kind, run.part),
                             row.qty * term.value);
                    if (!ok) break;
                }
            }
        } else {
            // Empty parentheses leave only the kind letter, and a "(" in front marks that case:
            // LA() in target MA gives "(L=M".
            ok = put((p.body.size() == 1 ? "(" : "") + p.body + suffix, term.value);
        }
        if (!ok) return false;
    }
    return true;
}

// Removes only the rows of the current part, so rows of the same name in other parts stay.
// run.part must be set before the call.
void DeleteKeyRows(BorRunContext& run, const std::string& key) {
    TVynTable* t = run.freeTable.get();
    if (t == nullptr) return;
    for (const ScratchRow& row : RowsOfKey(run, key)) {
        if (!EndsInLetter(row.code1, run.part)) continue;
        t->Go(row.rec);
        if (!CommitBorRow(t->Data(), t->Data().Delete())) return;
    }
}

// The queued lines of a heading's block (up) or since the last heading.
void CopyGroup(BorRunContext& run, bool bow, const std::string& key, char kind, bool accumulate,
               bool up) {
    // The queue is scanned from its end for headings, the entries starting with '>'. With a, >, b,
    // >, c the walk for up finds the last heading, then the one before it, and takes b; otherwise
    // it stops at the last heading and takes c. A single heading gives up everything before it,
    // and without one the other call takes the whole queue.
    const std::vector<BorQueueEntry>& q = run.queue;
    size_t from = 0, to = q.size();
    size_t marks = 0;
    for (size_t i = q.size(); i-- > 0;) {
        if (q[i].text.empty() || q[i].text[0] != '>') continue;
        if (++marks == 1) {
            if (!up) {
                from = i + 1;
                break;
            }
            to = i;
        } else {
            from = i + 1;
            break;
        }
    }
    // Without a heading there is no block above. Returning here, before the delete, leaves the
    // target's rows as they were.
    if (up && marks == 0) return;
    if (!accumulate) DeleteKeyRows(run, key);
    const std::vector<BorQueueEntry> group(q.begin() + std::ptrdiff_t(from),
                                           q.begin() + std::ptrdiff_t(to));
    for (const BorQueueEntry& e : group) {
        if (!EndsInLetter(e.text, kind)) continue;
        const std::string text = Trim(e.text);
        AddScratchRow(run, key, bow ? text : Repart(text, kind, run.part), e.value);
    }
}

bool WriteTerms(BorRunContext& run, bool bow) {
    // The name is the target without its two letters and without plus signs: "LAX+" gives "X".
    const std::string key =
        ReplaceAll(run.target.substr(std::min<size_t>(2, run.target.size())), "+", "");
    const std::string suffix = bow ? std::string() : std::string("=") + run.part;
    for (size_t k = 0; k < run.terms.size(); ++k) {
        const BorTerm& term = run.terms[k];
        const TermParts p = PartsOf(term);
        if (bow && p.kind != run.part) continue;
        // Only the first term may clear the name. Clearing at a later one would delete the rows
        // the terms before it just wrote.
        const bool acc = k == 0 ? run.accumulate : true;
        if (p.type == '1') {
            if (!acc) DeleteKeyRows(run, key);
            AddScratchRow(run, key, p.body + suffix, term.value);
        } else if (p.type == '2') {
            const std::string r = NameKey(p.body);
            if (r == "UP" || r == "TOT") {
                // A named target needs real rows, so the group is copied out of the queue at once,
                // whereas QueueTerms only posts a mark. The lines are copied with their own
                // values.
                CopyGroup(run, bow, key, p.kind, acc, r == "UP");
            } else if (r == key && p.kind == run.part) {
                // The statement scales its own rows.
                for (const ScratchRow& row : RowsOfKey(run, key)) {
                    if (!EndsInLetter(row.code1, run.part)) continue;
                    run.freeTable->Go(row.rec);
                    xbase::Table& d = run.freeTable->Data();
                    // A row of 10 becomes 20 under LAX = LAX*2. An adding statement keeps the old
                    // quantity as well: LAX+ = LAX*0.1 makes it 11. Changing rows in place avoids
                    // deleting the very rows the statement reads.
                    const xbase::Status put = d.PutDouble(
                        "BFR_QTY", double(row.qty * (acc ? term.value + 1 : term.value)));
                    // A refusal is an error of the run already (no statement error).
                    if (!CommitBorRow(d, put)) return true;
                }
            } else {
                if (!acc) DeleteKeyRows(run, key);
                // If the source has the target's own name, its kind differs from the part here, so
                // the delete above has spared the rows read now. They are collected before the
                // first one is added, so new rows are not read again.
                for (const ScratchRow& row : RowsOfKey(run, r)) {
                    if (!EndsInLetter(row.code1, p.kind)) continue;
                    AddScratchRow(run, key, bow ? row.code1 : Repart(row.code1, p.kind, run.part),
                                  row.qty * term.value);
                }
            }
        } else {
            if (!acc) DeleteKeyRows(run, key);
            if (p.body.size() == 1 && p.kind == run.part) {
                // LA() : the part's lines of the memo so far.
                const std::vector<BorQueueEntry> queued = run.queue;
                // Queued lines already end in their part, so they are written as they stand,
                // without another suffix.
                for (const BorQueueEntry& e : queued)
                    if (!e.text.empty() && e.text.back() == p.kind)
                        AddScratchRow(run, key, e.text, e.value * term.value);
            } else {
                AddScratchRow(run, key, p.body + suffix, term.value);
            }
        }
    }
    // A statement such as LAX = 0 gives no term, so the loop never cleared the name. A plain
    // statement still has to empty it.
    if (run.terms.empty() && !run.accumulate) DeleteKeyRows(run, key);
    return true;
}

// Sets the whole context of the statement before parsing, since the parser and both writers read
// target, part, owner and table indexes from the run. The owner table must already stand on the
// record the memo belongs to.
void ExpandLine(BorRunContext& run, bool bow, TProjInfo& project, const std::string& target,
                const std::string& expression, const std::string& ownerKind, int codeClass) {
    run.project = &project;
    run.target = MacroUpper(Trim(target));
    run.ownerKind = ownerKind;
    run.codeClass = codeClass;
    TablesOfClass(codeClass, run.detailIndex, run.listIndex);
    // The first letter of the target is its part, and a '+' at its end makes the statement add to
    // what is there: "MA+" gives part M and accumulate.
    run.part = run.target.empty() ? ' ' : run.target[0];
    run.accumulate = !run.target.empty() && run.target.back() == '+';
    std::string expr = Trim(expression);
    const std::string upper = MacroUpper(expr);
    if ((upper.rfind("RND", 0) == 0 || upper.rfind("CUT", 0) == 0 ||
         upper.rfind("ROUND", 0) == 0) &&
        !expr.empty() && expr.back() == ')') {
        // One outer rounding call: its first argument.
        const size_t open = expr.find('('), comma = expr.rfind(',');
        // The last comma separates the digits argument: ROUND(2*LA("A1"),1) goes on as 2*LA("A1"),
        // so the quantities stay unrounded. A call without a comma leaves an empty expression,
        // which gives no term.
        expr = open != std::string::npos && comma != std::string::npos && comma > open
                   ? expr.substr(open + 1, comma - open - 1)
                   : std::string();
    }
    // Marks go into the queue as they are, with value 0. CopyGroup later finds the ones starting
    // with '>' as the borders of its blocks.
    if (expr == "." || expr == ">" || expr == ">>" || expr == ">>>") {
        QueueLine(run, bow, expr, 0, true);
        return;
    }
    TVynTable& owner = project.Table(ownerKind == "FILE1" ? run.detailIndex : run.listIndex);
    const bool keep = owner.Active();
    const uint32_t rec = keep ? owner.RecNo() : 0;
    bool ok = TermParser(run, bow).Parse(expr);
    if (ok) {
        static const char* const queued[] = {"LA", "MA", "EQ", "LA+", "MA+", "EQ+"};
        // Only the bare part names, with or without '+', go to the queue; anything longer names
        // rows of the scratch table.
        const bool toQueue =
            std::find(std::begin(queued), std::end(queued), run.target) != std::end(queued);
        ok = toQueue ? QueueTerms(run, bow) : WriteTerms(run, bow);
    }
    // The owner goes back to its record if the expansion moved it, because the caller is still
    // working on that line. This happens on failure too.
    if (keep && owner.RecNo() != rec) owner.Go(rec);
    if (!ok) ReportCalcError(project, codeClass, 20, "");
}

} // namespace

// open is the index of the opening parenthesis; in "(A(B)C)" index 0 gives 6. An unclosed one
// gives the length of the text, so a caller's scan simply ends there.
size_t FindClosingParen(const std::string& text, size_t open) {
    int depth = 1;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i;
    }
    return text.size();
}

void ExpandBorLine(BorRunContext& run, TProjInfo& project, const std::string& target,
                   const std::string& expression, const std::string& ownerKind, int codeClass) {
    ExpandLine(run, false, project, target, expression, ownerKind, codeClass);
}
void ExpandBowLine(BorRunContext& run, TProjInfo& project, const std::string& target,
                   const std::string& expression, const std::string& ownerKind, int codeClass) {
    ExpandLine(run, true, project, target, expression, ownerKind, codeClass);
}
// Sets only the target and its part. The project, owner kind and table indexes must already be in
// the run, since LA("") and a failed multiplier use them, and accumulate keeps its earlier value.
bool ParseBorExpr(BorRunContext& run, const std::string& expression, const std::string& target) {
    run.target = MacroUpper(Trim(target));
    run.part = run.target.empty() ? ' ' : run.target[0];
    return TermParser(run, false).Parse(expression);
}
bool ParseBowExpr(BorRunContext& run, const std::string& expression, const std::string& target) {
    run.target = MacroUpper(Trim(target));
    run.part = run.target.empty() ? ' ' : run.target[0];
    return TermParser(run, true).Parse(expression);
}
bool QueueBorLine(BorRunContext& run, const std::string& text, long double value, bool accumulate) {
    return QueueLine(run, false, text, value, accumulate);
}
bool QueueBowLine(BorRunContext& run, const std::string& text, long double value, bool accumulate) {
    return QueueLine(run, true, text, value, accumulate);
}
bool QueueBorTerms(BorRunContext& run) {
    return QueueTerms(run, false);
}
bool QueueBowTerms(BorRunContext& run) {
    return QueueTerms(run, true);
}
bool WriteBorTerms(BorRunContext& run) {
    return WriteTerms(run, false);
}
bool WriteBowTerms(BorRunContext& run) {
    return WriteTerms(run, true);
}
// The four group copies take the part from the run, not from kind: kind selects the queued lines,
// run.part decides which rows are cleared and which part the BOR copies get.
void CopyBorUpGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate) {
    CopyGroup(run, false, key, kind, accumulate, true);
}
void CopyBowUpGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate) {
    CopyGroup(run, true, key, kind, accumulate, true);
}
void CopyBorTotGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate) {
    CopyGroup(run, false, key, kind, accumulate, false);
}
void CopyBowTotGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate) {
    CopyGroup(run, true, key, kind, accumulate, false);
}
// Serves both modes, since the last letter of a row is compared the same way in each.
void DeleteBorKeyRows(BorRunContext& run, const std::string& key) {
    DeleteKeyRows(run, key);
}

} // namespace vyn
