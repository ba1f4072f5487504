// Runs the memo translation case tables: tests/calc/cases/memo/*.txt and
// every file named in VYN_MEMO_CASES (paths separated by ":"). The format is
// described at the top of cases/memo/translate.txt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "calc/memotranslate.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

// Stripping \r along with blanks lets case files with CRLF line endings compare equal. A field of
// nothing but blanks returns early, since there is then no last character to cut at.
std::string TrimField(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Empty pieces between separators are kept, so field positions stay fixed. Empty text gives no
// pieces at all, not one empty piece.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, sep))
        out.push_back(piece);
    // getline yields nothing after a trailing separator, so the last empty field is added here:
    // "A|x|" gives "A" and "x" from the loop and "" from this line, three fields in all.
    if (!text.empty() && text.back() == sep) out.emplace_back();
    return out;
}

// Case files are written in UTF-8 while the translator is fed CP949. The memo line and the
// expected text both pass through here, so the comparison is made in one encoding.
std::string Cp(const std::string& utf8) {
    return vyntest::Cp949(reinterpret_cast<const char8_t*>(utf8.c_str()));
}

// Turns statements into the notation of the expected column, such as "A := 1 ;; B := 2 => C". A
// line that succeeds without producing statements shows as "-", which keeps it distinct from the
// "99" of a failed one.
std::string Render(const std::vector<vyn::MemoStatement>& statements) {
    if (statements.empty()) return "-";
    std::string out;
    for (const vyn::MemoStatement& s : statements) {
        if (!out.empty()) out += " ;; ";
        out += s.target + " := " + s.expr;
        if (!s.further.empty()) out += " => " + s.further;
    }
    std::string shown;
    // The separator characters inside a statement are swapped for marks that can be typed in a
    // case file.
    for (char c : out) {
        if (c == vyn::kMemoSep1)
            shown += " & ";
        else if (c == vyn::kMemoSep2)
            shown += '#';
        else
            shown += c;
    }
    return shown;
}

// Needs at least three fields in f: memo line, settings and expected result; a fourth lists state
// to check afterwards. The caller asserts the count. Settings must be in place before the line is
// classified and translated, because classification already depends on takeoff.
void RunCase(const std::string& where, const std::vector<std::string>& f) {
    SCOPED_TRACE(where);
    vyn::MemoTranslator tr;
    tr.priceDec = 2;
    tr.amountDec = 1;
    bool listing = false;
    const std::vector<std::string> settings = Split(TrimField(f[1]), ' ');
    // Looked up ahead of the loop because takeoff brings its own default picture. An explicit pic=
    // then wins wherever it stands: "pic=9.9 takeoff" ends with 9.9.
    if (std::find(settings.begin(), settings.end(), "takeoff") != settings.end()) {
        tr.takeoff = true;
        tr.picture = "9.99999R";
    }
    for (const std::string& w : settings) {
        // Two blanks in a row split into an empty word, which is not a setting.
        if (w.empty() || w == "takeoff") continue;
        // rfind with position 0 can match only at the start, so this is a prefix test: "line=12"
        // matches and substr(5) leaves "12".
        if (w.rfind("line=", 0) == 0)
            tr.lineNo = std::stoi(w.substr(5));
        else if (w.rfind("price=", 0) == 0)
            tr.priceDec = std::stoi(w.substr(6));
        else if (w.rfind("amount=", 0) == 0)
            tr.amountDec = std::stoi(w.substr(7));
        else if (w.rfind("pic=", 0) == 0)
            tr.picture = w.substr(4);
        else if (w == "listing")
            listing = true;
        else
            FAIL() << "unknown setting " << w;
    }
    const vyn::MemoLineInfo info = vyn::ClassifyMemoLine(Cp(TrimField(f[0])), tr.takeoff);
    // Listing can be asked for by the settings word or by a mark on the memo line itself; either
    // is enough.
    tr.listing = listing || info.listing;
    // Empty, rule and separator lines count as successes without reaching the translator. Other
    // kinds hand over info.text, from which the classifier has already taken level marks and
    // notes.
    const bool ok = info.kind == vyn::MemoLineKind::Empty || info.kind == vyn::MemoLineKind::Rule ||
                    info.kind == vyn::MemoLineKind::Separator || tr.TranslateLine(info.text);
    // A failed translation is written as 99 in the expected column.
    EXPECT_EQ(ok ? Render(tr.Statements()) : std::string("99"), Cp(TrimField(f[2])));
    if (f.size() < 4) return;
    // State words are checked only when named: a case without "paren" says nothing about
    // parenParts. An unknown word is reported but, unlike an unknown setting, does not end the
    // case.
    for (const std::string& w : Split(TrimField(f[3]), ' ')) {
        if (w.rfind("pic=", 0) == 0)
            EXPECT_EQ(tr.picture, w.substr(4));
        else if (w.rfind("keys=", 0) == 0)
            EXPECT_EQ(tr.listedKeys, w.substr(5));
        else if (w == "paren")
            EXPECT_TRUE(tr.parenParts);
        else if (!w.empty())
            ADD_FAILURE() << "unknown state " << w;
    }
}

// Takes the .txt files directly in the memo folder, in whatever order the directory gives them,
// then the extra files, whose extension is not checked.
std::vector<fs::path> CaseFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(VYN_CALC_CASES_DIR) / "memo"))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // getenv returns null when the variable is unset, and a string must not be built from that.
    if (const char* extra = std::getenv("VYN_MEMO_CASES")) {
        for (const std::string& p : Split(extra, ':'))
            if (!p.empty()) files.emplace_back(p);
    }
    return files;
}

TEST(MemoCasesTest, CaseFiles) {
    int cases = 0;
    for (const fs::path& file : CaseFiles()) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        std::string line;
        int no = 0;
        while (std::getline(in, line)) {
            // Counted before any line is skipped, so the trace shows the line's real position in
            // the file.
            ++no;
            // A comment needs its '#' in the first column; an indented one is read as a case. The
            // blank test comes first, so line[0] exists.
            if (TrimField(line).empty() || line[0] == '#') continue;
            std::vector<std::string> f = Split(line, '|');
            const std::string where = file.filename().string() + ":" + std::to_string(no);
            ASSERT_TRUE(f.size() == 3 || f.size() == 4) << where;
            RunCase(where, f);
            ++cases;
        }
    }
    // Keeps the test from passing when no case was found.
    EXPECT_GT(cases, 0);
}

// A line translated again answers from the kept translation of the same
// line and settings; every setting the translation reads tells the kept
// results apart, so each case answers as a fresh translation would, twice.
TEST(MemoCasesTest, RepeatedLinesTranslateAsFresh) {
    struct Case {
        std::string text;
        int line, price, amount;
        bool listing, takeoff;
        std::string picture, keys;
    };
    const std::string listed = "[] * 2 =? []+", rounded = "A = 2 =? MA+",
                      brace = "B = {C = 3, '9.9'} * 2";
    // Neighbouring rows with the same text mostly differ in one setting, such as price 2 against 4
    // for the rounded line, so a result kept under the wrong settings would show up as a mismatch.
    const Case cases[] = {
        {listed, 0, 2, 1, true, false, "9.9R", "\\"},
        {listed, 3, 2, 1, true, false, "9.9R", "\\"},
        {listed, 3, 2, 3, true, false, "9.9R", "\\"},
        {listed, 3, 2, 3, false, false, "9.9R", "\\"},
        {listed, 3, 2, 3, true, false, "9.9R", "\\3_1\\"},
        {rounded, 0, 2, 1, false, false, "9.9R", "\\"},
        {rounded, 0, 4, 1, false, false, "9.9R", "\\"},
        {rounded, 0, 4, 1, false, false, "9.99C", "\\"},
        {brace, 0, 2, 1, false, false, "9.9R", "\\"},
        {brace, 5, 2, 1, false, false, "9.9R", "\\"},
        {"?= 9.999C", 0, 2, 1, false, false, "9.9R", "\\"},
        {"?= 9.999C", 0, 2, 1, false, false, "9.99", "\\"},
        {"12.5*3 =? QTYA", 0, 2, 1, false, true, "9.999", "\\"},
        {"12.5*3 =? QTYA", 0, 2, 1, false, true, "9.9", "\\"},
        {"A = (2", 0, 2, 1, false, false, "9.9R", "\\"},
        {"a1..3 = 2, B = @ + A1..2, 1x = 4", 0, 2, 1, false, false, "9.9R", "\\"},
        {"Q1..2 = @ * 2", 0, 2, 1, false, true, "9.9R", "\\"},
    };
    auto set = [](vyn::MemoTranslator& tr, const Case& c) {
        tr.lineNo = c.line;
        tr.priceDec = c.price;
        tr.amountDec = c.amount;
        tr.listing = c.listing;
        tr.takeoff = c.takeoff;
        tr.picture = c.picture;
        tr.listedKeys = c.keys;
    };
    // One hint per text, kept across the cases: made for one setting and
    // offered for the next.
    std::map<std::string, vyn::MemoLineHint> hints;
    // In the second round each text's first case is offered the hint left by its last case, and
    // lines already translated come up again.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + " line " + std::to_string(c.line) + " pic " + c.picture +
                         " keys " + c.keys + " round " + std::to_string(round));
            // Three translators get equal settings: one goes through the kept results, one also
            // passes a hint, and fresh, which works the line out anew, is the reference for both.
            vyn::MemoTranslator kept, hinted, fresh;
            set(kept, c);
            set(hinted, c);
            set(fresh, c);
            const bool ok = fresh.TranslateLineAfresh(c.text);
            EXPECT_EQ(kept.TranslateLine(c.text), ok);
            EXPECT_EQ(hinted.TranslateLine(c.text, hints[c.text]), ok);
            EXPECT_EQ(Render(kept.Statements()), Render(fresh.statements));
            EXPECT_EQ(Render(hinted.Statements()), Render(fresh.statements));
            EXPECT_EQ(hinted.picture, fresh.picture);
            EXPECT_EQ(hinted.listedKeys, fresh.listedKeys);
            EXPECT_EQ(hinted.statementNo, fresh.statementNo);
            EXPECT_EQ(hinted.nameCounter, fresh.nameCounter);
            EXPECT_EQ(kept.picture, fresh.picture);
            EXPECT_EQ(kept.listedKeys, fresh.listedKeys);
            EXPECT_EQ(kept.parenParts, fresh.parenParts);
            EXPECT_EQ(kept.statementNo, fresh.statementNo);
            EXPECT_EQ(kept.nameCounter, fresh.nameCounter);
            // As evaluated: the kept answers against the statements worked out anew.
            for (size_t i = 0; i <= fresh.statements.size(); ++i) {
                // The index runs one past the last statement, so both must also agree on the
                // answer for a statement that does not exist. The outputs are declared inside the
                // loop so nothing carries over from the previous index.
                std::string keptTarget, keptExpr, freshTarget, freshExpr;
                bool keptRange = false, freshRange = false;
                EXPECT_EQ(vyn::GetMemoStatement(kept, i, keptTarget, keptExpr, keptRange),
                          vyn::GetMemoStatement(fresh, i, freshTarget, freshExpr, freshRange));
                EXPECT_EQ(keptTarget + " = " + keptExpr, freshTarget + " = " + freshExpr);
                EXPECT_EQ(keptRange, freshRange);
            }
        }
    }
}

TEST(MemoCasesTest, LinesClassifyByTheirMarks) {
    using K = vyn::MemoLineKind;
    struct Case {
        std::string line;
        bool takeoff;
        K kind;
        int level;
        bool listing;
        std::string text;
    };
    // The rows pin down edge cases: blanks between level marks are passed over, levels stop at 3
    // so a fourth ">" stays in the text, and "[" or ">" has no special meaning under takeoff. Text
    // ends at ";" but keeps the blank before it.
    const Case cases[] = {
        {"", false, K::Empty, 0, false, ""},
        {" - \t", false, K::Rule, 0, false, ""},
        {"  @  ", false, K::Separator, 0, false, ""},
        {" . ", true, K::Separator, 0, false, ""},
        {"[A = 1 ; note  ", false, K::Statement, 0, true, "[A = 1 "},
        {"[A = 1", true, K::Statement, 0, false, "[A = 1"},
        {"[", false, K::Statement, 0, true, "["},
        {"\tX = 1;", false, K::Statement, 0, false, "X = 1"},
        {" >> \t> B=2", false, K::Level, 3, false, "B=2"},
        {">>>>C=1 ;x", false, K::Level, 3, false, ">C=1 "},
        {">", false, K::Level, 1, false, ""},
        {">", true, K::Statement, 0, false, ">"},
        {". /MA=3", false, K::Part, 0, true, "A=3"},
        {"./", false, K::Empty, 0, true, ""},
        {"  ; only a note", false, K::Empty, 0, false, ""},
        {"A = 1 ; \x80\xb0", false, K::Statement, 0, false, "A = 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "] takeoff " + std::to_string(c.takeoff));
        const vyn::MemoLineInfo info = vyn::ClassifyMemoLine(c.line, c.takeoff);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.level, c.level);
        EXPECT_EQ(info.listing, c.listing);
        EXPECT_EQ(info.text, c.text);
    }
}

} // namespace
