// The find model: the expression rewrite, quoting, page-1 filters, the
// options file, the result window's passes, marks and choice.

#include "core/utils.h"
#include "panellayer/filterform.h"
#include "panellayer/find_fixture.h"
#include "panellayer/findexpr.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "xbase/expr.h"
#include "xbase/exprquote.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vyn;
using vyntest::FindProject;

namespace {

std::vector<std::string> Codes(const std::vector<FoundRow>& rows) {
    std::vector<std::string> out;
    for (const FoundRow& r : rows)
        out.push_back(Trim(r.cells[0]) + (r.cells.size() == 7 ? "/" + r.cells[1] : ""));
    return out;
}

// Codes of the records the table shows, in its order.
std::vector<std::string> Shown(TVynTable& t) {
    // Walks the table itself with GoTop and Skip, so the active filter and order decide what comes
    // out, and the current record is lost: the table is left at its end. Tests about the record
    // position compare RecNo() instead.
    std::vector<std::string> out;
    for (t.GoTop(); !t.Eof(); t.Skip())
        out.push_back(t.Data().GetTrimmed(t.Data().FieldIndex("F_CODE")));
    return out;
}

} // namespace

// Every Hangul syllable whose trail byte reads as a lower-case letter: a
// find of it, exact or contained, finds the record that holds it.
TEST(FindExprTest, EverySyllableFindsItsRecord) {
    // One character field of 40 bytes that starts at offset 1, behind the record's first byte. The
    // record built in the loop has to match it: 1 blank + 2 bytes of syllable + 38 blanks = 41
    // bytes.
    const std::vector<xbase::FieldInfo> fields = {{"F_DES", 'C', 40, 0, 1, 0}};
    const auto keywords = FindKeywords(FindKindOf("MCODE"));
    // Failures are collected instead of asserted one by one, so a broken rewrite reports how many
    // syllables it loses and one example rather than thousands of lines.
    std::vector<std::string> missed;
    int syllables = 0;
    // Trail bytes 'a' to 'z' are the ones a byte-wise upper-casing changes, which turns the
    // syllable into another character. The find still works only if the typed literal and the
    // field are changed in the same way.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 'a'; trail <= 'z'; ++trail) {
            const std::string s{char(lead), char(trail)};
            const auto u = Cp949ToUtf16(s, Unmappable::Reject);
            // Drops byte pairs that CP949 does not map and pairs that give something other than
            // one precomposed Hangul syllable (U+AC00 to U+D7A3).
            if (!u || u.text.size() != 1 || u.text[0] < 0xAC00 || u.text[0] > 0xD7A3) continue;
            ++syllables;
            std::string record = " " + s + std::string(38, ' ');
            // Both forms are tried because they are rewritten differently: the parenthesised one
            // keeps its comparison, the bare one becomes an AT() test for contained text.
            for (const std::string& typed : {"(DES='" + s + "')", "DES='" + s + "'"}) {
                xbase::Expression e;
                ASSERT_EQ(e.Compile(RewriteFindExpr(typed, keywords), fields), xbase::Status::Ok);
                if (!e.IsTrue({record.data(), 1})) missed.push_back(typed);
            }
        }
    // 1794 is 69 lead bytes (0x81 to 0xC5) times 26 trail bytes. Without this count the test would
    // also pass if the loop skipped every pair.
    EXPECT_EQ(syllables, 1794);
    EXPECT_TRUE(missed.empty()) << missed.size() << " missed, first "
                                << (missed.empty() ? "" : missed[0]);
}

// Compares the rewritten text only; nothing is evaluated here. The same keyword can stand for
// different fields by kind: CODE becomes F_CODE for NCODE2 but F_CODE1 for HCODE1. An "=" between
// DES or SIZE and a literal turns into AT(...)>0, while another operator, as in SIZE>'갵', or an
// unquoted right side keeps the comparison.
TEST(FindExprTest, RewriteByKind) {
    struct Case {
        const char* kind;
        const char* typed;
        const char* filter;
    } cases[] = {
        {"NCODE2", "DES='관'.AND.QTY>10", "AT('관',upper(F_DES))>0.AND.F_QQTY>10"},
        {"MCODE", "MA1>=1000", "F_MA1>=1000"},
        {"NCODE1", "CODM='A01' .AND. SEQ<5", "upper(F_CODE)='A01' .AND. F_SEQ<5"},
        {"NCODE1", "LA0>0", "F_LA0>0"},
        {"HCODE1", "code='m01' .and. op>1", "upper(F_CODE1)='M01' .AND. F_QMOD>1"},
        // Keywords inside literals and function names are left alone.
        {"NCODE2", "DES='MA'", "AT('MA',upper(F_DES))>0"},
        {"NCODE2", "CODE=[MA] .OR. CODE=\"EQ\"", "upper(F_CODE)=[MA] .OR. upper(F_CODE)=\"EQ\""},
        {"NCODE2", "MAX(QTY,1)>5", "MAX(F_QQTY,1)>5"},
        {"NCODE2", "MAX (QTY, 1)>5", "MAX (F_QQTY, 1)>5"},
        // A parenthesised comparison stays exact; literals are upper-cased.
        {"GCODE", "(DES='관')", "(upper(F_DES)='관')"},
        {"NCODE2", "des = 'ab'", "AT('AB',upper(F_DES))>0"},
        // Typed field names stay fields; a keyword only begins a name.
        {"NCODE2", "F_DES='X' .AND. F_MA>0", "F_DES='X' .AND. F_MA>0"},
        {"HCODE2", "TFNO='  12'.OR.TNO='3'.OR.HON=SAN",
         "F_TFNOS='  12'.OR.F_TFNO='3'.OR.F_TFNO=F_TFNOS"},
        {"ECODE2", "JUN='1' .AND. TID='T' .AND. AUTO='Y'",
         "F_TFNO='1' .AND. upper(F_TF)='T' .AND. upper(F_AUTO)='Y'"},
        {"JLCODE", "LA1>0 .AND. MA2<EQ3", "F_LA1>0 .AND. F_MA2<F_EQ3"},
        {"LADB", "LA1>0 .AND. CODE='X'", "F_LA1>0 .AND. upper(F_CODE)='X'"},
        {"FCODE", "CODE='F1' .AND. BIGO<>''", "upper(F_CODE)='F1' .AND. upper(F_BIGO)<>''"},
        {"QCODE", "UNIT='M3' .AND. SIZE='A'", "upper(F_QUNIT)='M3' .AND. AT('A',upper(F_SIZE))>0"},
        // Double-byte characters whose second byte reads as a letter ("갡"
        // ends in M, "갵" in a) are no keywords; they are upper-cased byte by
        // byte as the engine's upper() does the field ("갵" becomes "갂").
        {"MCODE", "DES=갡A1", "upper(F_DES)=갡A1"},
        {"MCODE", "SIZE>'갵'", "upper(F_SIZE)>'갂'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteFindExpr(c.typed, FindKeywords(FindKindOf(c.kind))), c.filter) << c.typed;
    // The list selection: SOS on detail tables, JLME's own order, no FCODE.
    EXPECT_EQ(RewriteFindExpr("SOS='S' .AND. SEQ>0", SelectKeywords("NCODE1")),
              "upper(F_SOS)='S' .AND. F_SEQ>0");
    // Keywords on both sides of an operator are rewritten, so two fields of one record can be
    // compared.
    EXPECT_EQ(RewriteFindExpr("MA1>LA1", SelectKeywords("JLME")), "F_MA1>F_LA1");
    // An empty keyword list means the kind has no list selection by expression. FCODE and JLCODE
    // still have find keywords, as the cases above show, so the two lists must not be merged.
    EXPECT_TRUE(SelectKeywords("FCODE").empty());
    EXPECT_TRUE(SelectKeywords("JLCODE").empty());
    // A kind that is not in the table still yields a usable FindKind, one without keywords, so
    // callers get a reference and need no null test.
    EXPECT_TRUE(FindKeywords(FindKindOf("SUMMARY")).empty());
}

TEST(FindExprTest, KindsAndCaptions) {
    // Pins the size of the kind table; adding or removing a kind means changing this number as
    // well.
    EXPECT_EQ(FindKinds().size(), 15u);
    EXPECT_STREQ(FindKindOf("HCODE2").findCaption, "[일위대가] 목록 찾기");
    EXPECT_STREQ(FindKindOf("LADB").resultCaption, "[노임DB] 찾기 결과");
    EXPECT_EQ(FindKindOf("ECODE1").listIndex, 5);
    // The lower-case key misses the table and falls back to the entry with the general caption,
    // not to the one of NCODE1.
    EXPECT_STREQ(FindKindOf("ncode1").findCaption, "찾기"); // keys are exact
    // The layout flags decide which controls the find dialog shows for a kind; the dialog test
    // PagesArrangedByKind checks the same choices on the widgets.
    EXPECT_FALSE(FindLayoutOf(FindKindOf("FCODE")).bigo);
    EXPECT_TRUE(FindLayoutOf(FindKindOf("HCODE2")).numbers);
    EXPECT_FALSE(FindLayoutOf(FindKindOf("MCODE")).codeSan);
}

// FindChangeFilter takes the typed expression by reference, rewrites it and sets it as the filter
// of the kind's table. It gives true only if the expression is a valid condition and some record
// passes; otherwise the table must be left without a filter.
TEST(FindExprTest, ChangeFilterSetsAndCounts) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    struct Case {
        const char* kind;
        const char* typed;
        std::vector<std::string> shown; // empty: false, table unfiltered
    } cases[] = {
        {"MCODE", "MA1>=1000", {"M02", "M03"}},
        {"NCODE2", "DES='철근'", {"A01", "B01"}},
        {"NCODE2", "MAX(QTY,1)>0", {"A01", "A02", "A03", "B01", "B02"}},
        {"NCODE1", "CODE='M' .AND. SEQ<15", {"A01", "A02"}},
        {"JMCODE", "MA1>0", {"M001"}}, // no first-letter condition yet
        {"NCODE2", "QTY>", {}},        // not an expression
        {"NCODE2", "QTY", {}},         // not a condition
        {"NCODE2", "DES='없음'", {}},
        {"NCODE2", "XYZ>1", {}},
    };
    for (const Case& c : cases) {
        const FindKind& k = FindKindOf(c.kind);
        // A copy is needed because the call changes the string: for MCODE, "MA1>=1000" comes back
        // as "F_MA1>=1000".
        std::string expr = c.typed;
        EXPECT_EQ(FindChangeFilter(expr, k, &p.project), !c.shown.empty()) << c.typed;
        TVynTable& t = p.Table(k.table);
        if (!c.shown.empty()) {
            // After a success the string and the table's filter are the same text, so a caller may
            // keep using either.
            EXPECT_EQ(t.Data().FilterText(), expr);
            // For the detail table NCODE1 the list shows F_CODE, the code a line belongs to, while
            // CODE in the expression tests the line's own code. That is why CODE='M' gives A01 and
            // A02.
            EXPECT_EQ(Shown(t), c.shown) << c.typed;
        } else {
            EXPECT_TRUE(t.Data().FilterText().empty()) << c.typed;
        }
        // The cases share tables, so a filter left over from one would make the next one's check
        // for an empty filter text fail.
        t.Engine().ClearFilter();
    }
    // For a kind without a table entry the call fails before the rewrite, and the typed text stays
    // exactly as it was.
    std::string expr = "CODE='A'";
    EXPECT_FALSE(FindChangeFilter(expr, FindKindOf("SUMMARY"), &p.project));
    EXPECT_EQ(expr, "CODE='A'");
}

// Text typed on page 1 goes into the filter as a literal, whatever quote characters it holds. The
// two cases with .OR. check that such text is searched for and not run as part of the expression:
// if a quote closed the literal early, the .T. in the second would show every record.
TEST(FindExprTest, QuotedTextFindsExactlyWhatHoldsIt) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    // Codes with each of the closing quote characters, one with all three of them and one with an
    // opening bracket, next to the fixture's own Q01 and Q02.
    for (const char* code : {"Q\"1", "Q'2", "Q]3", "Q\"']4", "Q[5"})
        p.Item(TblQCode, code, "", "", "", "");
    // The expected codes are in the byte order of the code key: the double quote (0x22) sorts
    // before the single quote (0x27), digits follow, then "[" and "]". So Q"']4 comes before Q"1,
    // and Q]3 is last.
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"\"", {"Q\"']4", "Q\"1"}},
        {"'", {"Q\"']4", "Q'2"}},
        {"]", {"Q\"']4", "Q]3"}},
        {"\"']", {"Q\"']4"}},
        {"[", {"Q[5"}},
        {"\") .OR. (\"", {}},
        {"'] .OR. .T. .OR. ['", {}},
        {"Q", {"Q\"']4", "Q\"1", "Q'2", "Q01", "Q02", "Q[5", "Q]3"}},
    };
    for (const Case& c : cases) {
        std::string filter;
        ASSERT_TRUE(BuildPage1Filter(FindKindOf("QCODE"), FindPage1Mode::Code, c.text, filter));
        TVynTable& t = p.Table(TblQCode);
        ASSERT_TRUE(xbase::Done(t.Engine().SetFilter(filter))) << filter;
        EXPECT_EQ(Shown(t), c.found) << c.text << " as " << filter;
        t.Engine().ClearFilter();
    }
    // The literal takes the first delimiter that the text does not contain: double quotes, then
    // single quotes, then brackets.
    EXPECT_EQ(xbase::QuoteLiteral(""), "\"\"");
    EXPECT_EQ(xbase::QuoteLiteral("a\"b"), "'a\"b'");
    EXPECT_EQ(xbase::QuoteLiteral("\"'"), "[\"']");
    // No single delimiter fits a text with all three closers, so it is cut in two and joined with
    // +. The part "' goes into brackets, and the rest, ]x, starts a new literal in double quotes.
    EXPECT_EQ(xbase::QuoteLiteral("\"']x"), "[\"']+\"]x\"");
}

// Page 1 builds its filter from a mode and a text. Sheet numbers are right-aligned in four places,
// so 12 becomes "  12" and an empty text counts as 0, "   0"; without the blanks they would not
// equal the stored field. Text that is not a number is refused with a message.
TEST(FindExprTest, PageOneFilters) {
    // Stands in for the message boxes and records them; it has to exist before the first refused
    // case.
    ScriptedMessages msgs;
    struct Case {
        const char* kind;
        FindPage1Mode mode;
        const char* text;
        const char* filter; // nullptr: refused
    } cases[] = {
        {"NCODE1", FindPage1Mode::Code, "A12", "(at(\"A12\",F_CODE1)>0)"},
        {"NCODE2", FindPage1Mode::Code, "A12", "(at(\"A12\",F_CODE)>0)"},
        {"HCODE2", FindPage1Mode::HoNo, "12", "(F_TFNO=\"  12\" .and. F_TF=\"T\")"},
        {"HCODE2", FindPage1Mode::HoNo, "", "(F_TFNO=\"   0\" .and. F_TF=\"T\")"},
        {"HCODE2", FindPage1Mode::SanNo, "12", "(F_TFNOS=\"  12\" .and. F_TF=\"F\")"},
        {"NCODE2", FindPage1Mode::SanNo, "7",
         "(\"7\"=alltrim(F_FORM) .and. alltrim(F_TUNIT)=\"F\")"},
        {"HCODE2", FindPage1Mode::HoNo, "1X", nullptr},
        {"HCODE2", FindPage1Mode::SanNo, "\"", nullptr},
    };
    for (const Case& c : cases) {
        std::string filter;
        EXPECT_EQ(BuildPage1Filter(FindKindOf(c.kind), c.mode, c.text, filter),
                  c.filter != nullptr);
        // The filter string is looked at only for accepted input; after a refusal its content is
        // not part of the contract.
        if (c.filter) EXPECT_EQ(filter, c.filter);
    }
    // One message for each refused case, in the order of the table: first the HoNo case "1X", then
    // the SanNo case with the quote.
    EXPECT_EQ(msgs.texts(), (std::vector<std::string>{"호표번호는 숫자만 가능합니다.",
                                                      "산근번호는 숫자만 가능합니다."}));
    // The sheet-number filters find their records.
    FindProject p;
    ASSERT_TRUE(p.opened);
    std::string filter;
    ASSERT_TRUE(BuildPage1Filter(FindKindOf("HCODE2"), FindPage1Mode::HoNo, "12", filter));
    ASSERT_TRUE(SetCountedFilter(&p.Table(TblHCode2), filter));
    EXPECT_EQ(Shown(p.Table(TblHCode2)), std::vector<std::string>{"H01"});
}

TEST(FindExprTest, OptionFileDefaultsAndSection) {
    vyntest::TempHome home;
    // Only the file itself is meant to be missing at the first read, so its folder is made
    // beforehand.
    std::filesystem::create_directories(FindOptionPath().parent_path());
    TFindOptions o = ReadFindOptions(); // missing: created with the defaults
    EXPECT_EQ(o.iPage, 1);
    TIniFile ini(FindOptionPath());
    // The comparison covers the order of the keys too, so moving a key in the writer fails here.
    EXPECT_EQ(ini.ReadSection("FIND"),
              (std::vector<std::string>{"iPAGE", "sPG1", "bCode", "bSNO", "bHNO", "sPG2", "bDES",
                                        "bSIZE", "bUNIT", "bBIGO", "sPG3", "bCSan", "bMSan"}));
    // An unset text is stored as one blank. The fallback "x" would come back if the key were
    // missing, so this tells a blank value from an absent one.
    EXPECT_EQ(ini.ReadString("FIND", "sPG1", "x"), " ");
    o.iPage = 3;
    o.sPG3 = "QTY>1";
    o.bUNIT = true;
    ASSERT_TRUE(WriteFindOptions(o));
    // Read back through the file, with one number, one text and one flag changed from the values
    // written by default.
    const TFindOptions back = ReadFindOptions();
    EXPECT_EQ(back.iPage, 3);
    EXPECT_EQ(back.sPG3, "QTY>1");
    EXPECT_TRUE(back.bUNIT);
    // A file without the section gets the defaults written; keys any case.
    ASSERT_TRUE(ini.EraseSection("FIND"));
    ASSERT_TRUE(ini.WriteString("OTHER", "x", "1"));
    EXPECT_EQ(ReadFindOptions().iPage, 1);
    EXPECT_TRUE(ini.SectionExists("FIND"));
    // The lower-case names must hit the existing section and key; a second section beside the
    // first would leave the page at 1.
    ASSERT_TRUE(ini.WriteString("find", "ipage", "2"));
    EXPECT_EQ(ReadFindOptions().iPage, 2);
}

// ---------------------------------------------------------------- result window

TEST(FindResultTest, MemoPassListsCodeMatchesThenMemosOnce) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    TFindSearch s;
    // The arguments are the project, the kind, the filter for the first pass, the word for the
    // memo pass and whether that pass runs. With it on, the rows are copied into a list (ListView)
    // instead of being shown from the table.
    ASSERT_TRUE(s.SetFindFilter(&p.project, "NCODE2", "(at(\"A01\",F_CODE)>0)", "A01", true));
    EXPECT_TRUE(s.ListView());
    // A01 comes from the code filter. The codes B01 and B02 do not contain A01, so those rows can
    // only come from the memo pass, and they follow the code matches.
    EXPECT_EQ(Codes(s.Rows()), (std::vector<std::string>{"A01", "B01", "B02"}));
    // Cells keep the full width of their field, 40 bytes for the name, which is why Codes() trims.
    EXPECT_EQ(s.Rows()[0].cells[1], PadRight(Variant(std::string("철근 가공")), 40));
    s.Close();
    // Close() takes the filter off again, so all five records count.
    EXPECT_EQ(p.Table(TblNCode2).Engine().Count(), 5u);

    // Detail layout: code and Seq, each line once.
    TFindSearch d;
    ASSERT_TRUE(d.SetFindFilter(&p.project, "NCODE1", "(at(\"M0\",F_CODE1)>0)", "A01", true));
    EXPECT_EQ(Codes(d.Rows()), (std::vector<std::string>{"A01/10", "A02/10"}));
}

TEST(FindResultTest, FilterWithoutMemoShowsTheTableAndMarksOnlyMatches) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    TVynTable& t = p.Table(TblNCode2);
    TFindSearch s;
    // With the memo pass off, the window works on the project's own table under the filter and
    // copies no rows. Table() is that very object, so each move in the window moves the project's
    // record as well.
    ASSERT_TRUE(s.SetFindFilter(&p.project, "NCODE2", "(at(\"A0\",F_CODE)>0)", "A0", false));
    EXPECT_FALSE(s.ListView());
    EXPECT_EQ(s.Table(), &t);
    // Record numbers, not row numbers, of the records that pass the filter: A01, A02 and A03. The
    // marks need this list before the first toggle, since they refuse anything outside it.
    const std::vector<uint32_t> matched = s.BuildMatched();
    EXPECT_EQ(matched, (std::vector<uint32_t>{1, 2, 3}));
    TFindMarks m;
    m.Reset(true, matched);
    EXPECT_FALSE(m.Toggle(4)); // B01 does not pass
    EXPECT_TRUE(m.Toggle(3));
    EXPECT_TRUE(m.Toggle(1));
    // In data-aware mode the marks are kept sorted by record number: 3 was marked before 1, yet 1
    // comes first.
    EXPECT_EQ(m.Entries(), (std::vector<int64_t>{1, 3}));
    std::vector<std::string> keys;
    // Marks are 64-bit entries, while Choose() takes 32-bit record numbers, hence the converting
    // copy.
    std::vector<uint32_t> marked(m.Entries().begin(), m.Entries().end());
    // Record 2 is the row chosen by the cursor, 1 and 3 are the marked ones. The keys are built
    // from the marked records only, so A02 becomes the current record but gives no key. Keys are
    // padded to the 12 bytes of the code.
    s.Choose(2, marked, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{PadRight(Variant("A01"), 12),
                                              PadRight(Variant("A03"), 12)}));
    EXPECT_EQ(t.RecNo(), 2u);
    s.Close();
    EXPECT_EQ(t.RecNo(), 2u); // a choice stays
    EXPECT_TRUE(t.Data().FilterText().empty());

    // A material find (memo box hidden but on) still shows the table.
    TFindSearch mat;
    ASSERT_TRUE(mat.SetFindFilter(&p.project, "MCODE", "F_MA1>600", "", true));
    EXPECT_FALSE(mat.ListView());
}

TEST(FindResultTest, ChoiceInAnotherOrderAndBackOnTheRecord) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    TVynTable& t = p.Table(TblNCode1);
    // Set off the code order on purpose: a choice found by key would depend on the active tag, one
    // by record number does not.
    ASSERT_TRUE(t.SetOrder(0)); // natural order, not the code tag
    ASSERT_TRUE(t.Go(2));
    {
        // No Close() in this block; the search ends with its scope, and the chosen record must
        // remain current even so.
        TFindSearch s;
        TextScanFields f;
        f.des = true;
        ASSERT_TRUE(s.SetFindText(&p.project, "NCODE1", "합판", f, true));
        ASSERT_EQ(s.Rows().size(), 1u);
        std::vector<std::string> keys;
        s.Choose(s.RowRecNo(0), {s.RowRecNo(0)}, keys);
        EXPECT_EQ(s.ChosenRecNo(), 3u);
        // A detail key is the code padded to 12 plus the line number right-aligned in 5, 17
        // characters in all.
        EXPECT_EQ(keys, std::vector<std::string>{"A02            10"});
    }
    EXPECT_EQ(t.RecNo(), 3u);
    // "뒤  로" (no choice): back on the record it stood on, filter gone.
    ASSERT_TRUE(t.Go(2));
    {
        TFindSearch s;
        ASSERT_TRUE(s.SetFindFilter(&p.project, "NCODE1", "F_SEQ=10", "", false));
        s.BuildMatched();
        // Moves the shared table as browsing in the window would, so that the return to record 2
        // below is really the work of Close().
        t.Go(3);
        s.Close();
    }
    EXPECT_EQ(t.RecNo(), 2u);
    // The filter F_SEQ=10 is gone: all three lines count again.
    EXPECT_EQ(t.Engine().Count(), 3u);
}

TEST(FindResultTest, TextScan) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    // The flags pick the fields to scan. A03 appears only when the second flag is on too. Blanks
    // inside the typed text do not matter, "철 근" finds what "철근" finds, but a text of blanks alone
    // finds nothing. The last flag alone finds B01 and B02 for "A01", the rows that the memo pass
    // adds in the filter test.
    struct Case {
        const char* kind;
        const char* text;
        TextScanFields fields;
        std::vector<std::string> found; // empty: "조건에 맞는..." and false
    } cases[] = {
        {"NCODE2", "철근", {true, true, false, false, false}, {"A01", "A03", "B01"}},
        {"NCODE2", "철 근", {true, false, false, false, false}, {"A01", "B01"}},
        {"NCODE2", "철근", {false, false, false, false, true}, {"A02"}},
        {"NCODE2", "A01", {false, false, false, false, true}, {"B01", "B02"}},
        {"NCODE2", "   ", {true, true, true, true, true}, {}},
        {"JLCODE", "운전", {true, false, false, false, false}, {"L001"}},
        {"JMCODE", "운전", {true, false, false, false, false}, {}},
        {"QCODE", "터파기", {true, false, false, false, true}, {"Q01", "Q02"}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count below covers just this search: one message when
        // nothing was found, none otherwise.
        ScriptedMessages msgs;
        TFindSearch s;
        EXPECT_EQ(s.SetFindText(&p.project, c.kind, c.text, c.fields, true), !c.found.empty());
        EXPECT_EQ(Codes(s.Rows()), c.found) << c.kind << " " << c.text;
        EXPECT_EQ(msgs.shown().size(), c.found.empty() ? 1u : 0u);
        s.Close();
        EXPECT_TRUE(p.Table(FindKindOf(c.kind).table).Data().FilterText().empty());
    }
}

TEST(FindResultTest, NothingMatchedAndUnknownKinds) {
    FindProject p;
    ASSERT_TRUE(p.opened);
    // A known kind without a match and a kind that does not exist must look the same to the user:
    // false and one warning.
    for (const char* kind : {"QCODE", "SUMMARY"}) {
        ScriptedMessages msgs;
        TFindSearch s;
        EXPECT_FALSE(s.SetFindFilter(&p.project, kind, "F_CODE='ZZ'", "", true)) << kind;
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{"조건에 맞는 데이타가 없습니다."});
        EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Warning);
    }
    // A find that fails takes its filter back by itself; no Close() was needed here.
    EXPECT_TRUE(p.Table(TblQCode).Data().FilterText().empty());
    // A take-off find with memos copies the filtered rows and keeps the
    // filter until the window closes.
    TFindSearch q;
    ASSERT_TRUE(q.SetFindFilter(&p.project, "QCODE", "F_CODE='Q02'", "", true));
    EXPECT_EQ(Codes(q.Rows()), std::vector<std::string>{"Q02"});
    EXPECT_FALSE(p.Table(TblQCode).Data().FilterText().empty());
    q.Close();
    EXPECT_EQ(p.Table(TblQCode).Engine().Count(), 2u);
}

TEST(FindResultTest, Marks) {
    TFindMarks m;
    // Plain mode, for the copied rows: any row number may be marked, and the entries keep the
    // order in which they were marked.
    m.Reset(false);
    // Shift+click from row 7 to row 3 with row 7 marked first.
    m.Toggle(7);
    m.Toggle(9);
    // The range starts at the first mark, 7, and replaces all the marks, so 9 drops out. It is
    // filled from the anchor towards the clicked row, hence the falling order.
    m.ShiftClick(3);
    EXPECT_EQ(m.Entries(), (std::vector<int64_t>{7, 6, 5, 4, 3}));
    // Toggling unmarks; Shift+click with nothing marked toggles the row.
    m.Toggle(5);
    EXPECT_FALSE(m.Marked(5));
    // Escape() gives true only when there was nothing to clear, which tells the window to close.
    EXPECT_FALSE(m.Escape()); // marks cleared
    EXPECT_TRUE(m.Entries().empty());
    m.ShiftClick(4);
    EXPECT_EQ(m.Entries(), std::vector<int64_t>{4});
    EXPECT_FALSE(m.Escape());
    EXPECT_TRUE(m.Escape()); // second Esc: back to the find dialog

    // Data-aware: the range runs from the anchor over matched records only.
    m.Reset(true, {2, 4, 5, 9});
    m.Toggle(9);
    m.Toggle(4);
    // The anchor is 9, the first one marked, although 4 sorts before it. With 4 as the anchor,
    // record 5 would not be in the result.
    m.ShiftClick(2);
    EXPECT_EQ(m.Entries(), (std::vector<int64_t>{2, 4, 5, 9}));
    m.Escape();
    m.Toggle(5);
    // Record 12 is not among the matched ones, so the range from 5 runs up to it but takes in only
    // 5 and 9.
    m.ShiftClick(12);
    EXPECT_EQ(m.Entries(), (std::vector<int64_t>{5, 9}));
}
