/*
 * Checks how expression text is compiled against a table and evaluated on its record, as index
 * keys and filters need it. The fixture makes a table of one record with known values, and Eval
 * compiles a text, evaluates it and turns the result into a string to compare. Tests about errors,
 * key widths, changed inputs and directly copied keys use Expression itself. The engine settings
 * are shared by the whole process, so each test begins from the defaults and the previous ones are
 * put back afterwards. Within a test a changed setting stays in force until it is changed again.
 */
#include "support/testutil.h"
#include "xbase/expr.h"
#include "xbase/keys.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vyn::xbase;

namespace {

// Each test gets a new fixture object, and with it its own temporary folder and table file, so
// records changed in one test are not seen by another.
class XbaseExpr : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything can fail, because TearDown runs even after a failed ASSERT here
        // and would otherwise put back settings that were never read.
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        std::vector<FieldDef> fields = {{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0},
                                        {"F_NAME", 'C', 20, 0}, {"F_QTY", 'N', 12, 3},
                                        {"F_DATE", 'D', 8, 0},  {"F_FLAG", 'L', 1, 0}};
        path_ = (dir_.path() / "e.dbf").string();
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        ASSERT_EQ(table_.Open(path_), Status::Ok);
        ASSERT_EQ(table_.Append(), Status::Ok);
        ASSERT_EQ(table_.PutString("F_CODE", "AB12"), Status::Ok);
        ASSERT_EQ(table_.PutInteger("F_SEQ", 7), Status::Ok);
        // Fields hold CP949 bytes, so the UTF-8 literal is converted first. The text then has 6 +
        // 4 = 10 bytes, and blanks fill the field to 20.
        ASSERT_EQ(table_.PutString("F_NAME", "Steel " + vyntest::Cp949(u8"철근")), Status::Ok);
        ASSERT_EQ(table_.PutDouble("F_QTY", -12.5), Status::Ok);
        ASSERT_EQ(table_.PutDate("F_DATE", DateFromYmd(2023, 1, 31)), Status::Ok);
        ASSERT_EQ(table_.PutLogical("F_FLAG", true), Status::Ok);
        ASSERT_EQ(table_.Commit(), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // The value as text: characters as they are, numbers with %g, dates as
    // DTOS, logicals as .T./.F.
    std::string Eval(const std::string& text) {
        Expression e;
        Status s = e.Compile(text, table_);
        // Every compile failure looks alike here; BadExpressionsGiveErrors tells them apart by
        // status.
        if (s != Status::Ok) return "error";
        const Value& v = e.Evaluate(table_);
        char buf[64];
        switch (v.type) {
        case ValueType::Char:
            // The quotes make leading and trailing blanks visible, and the text is copied while
            // the expression still exists.
            return "'" + std::string(v.text) + "'";
        case ValueType::Number:
            std::snprintf(buf, sizeof buf, "%.10g", v.number);
            return buf;
        case ValueType::Date: {
            // DToS fills exactly eight characters and adds no terminator, so the length is given
            // when the string is built.
            char d[8];
            DToS(v.date, d);
            return "{" + std::string(d, 8) + "}";
        }
        case ValueType::Logical:
            return v.logical ? ".T." : ".F.";
        default:
            return "nil";
        }
    }

    vyntest::TempDir dir_;
    std::string path_;
    Table table_;
    Settings saved_;
};

} // namespace

// A character field enters with its full width: F_CODE gives AB12 and eight blanks, and Str(F_SEQ,
// 5) adds four more before the 7. Str without a width takes the field's own width and decimals,
// and ten places for a computed number.
TEST_F(XbaseExpr, KeyAndFilterExpressions) {
    // Some results are rules of the language and not plain arithmetic. Division by zero gives 0,
    // text minus text moves the left side's trailing blanks to the end, a function name may be
    // shortened to four letters, and At and Rat count from 1 and give 0 when nothing is found.
    // Round goes half away from zero at negative places too: -1250 at -2 is -1300.
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"F_CODE + Str( F_SEQ, 5 )", "'AB12            7'"},
        {"f_code+str(f_seq,5)", "'AB12            7'"},
        {"Upper( 'abc' ) + DToS( F_DATE )", "'ABC20230131'"},
        {"F_FLAG", ".T."},
        {"F_QTY", "-12.5"},
        {"Str(F_SEQ)", "'    7'"},
        {"Str(F_QTY)", "'     -12.500'"},
        {"Str(F_SEQ * 2)", "'        14'"},
        {"Str(F_QTY, 8, 2)", "'  -12.50'"},
        {"Str(123456, 3)", "'***'"},
        {"StrZero(F_SEQ, 4)", "'0007'"},
        {"StrZero(-5, 4)", "'-005'"},
        {"SubStr(F_CODE, 2, 2)", "'B1'"},
        {"SubStr(F_CODE, 3)", "'12        '"},
        {"SubStr('abc', 10, 2)", "''"},
        {"Left(F_CODE, 3) + Right('xyz', 1)", "'AB1z'"},
        {"AllTrim('  a b  ') + '|'", "'a b|'"},
        {"LTrim('  a ') + RTrim(' b  ') + Trim('c ')", "'a  bc'"},
        {"At('12', F_CODE)", "3"},
        {"At('', F_CODE)", "0"},
        {"Rat('a', 'banana')", "6"},
        {"Val(' 12.75abc')", "12.75"},
        {"Val('x')", "0"},
        {"Len(F_NAME)", "20"},
        {"Len(Space(3))", "3"},
        {"PadR('ab', 4) + '|' + PadL('ab', 4, '*') + PadC('ab', 6, '-')", "'ab  |**ab--ab--'"},
        {"IIf(F_SEQ > 5, 'big', 'sml')", "'big'"},
        {"IIf(F_SEQ > 5, 1, 2) * 10", "10"},
        {"Empty(F_CODE)", ".F."},
        {"Empty(Space(4)) .AND. Empty(0) .AND. !Empty(.T.)", ".T."},
        {"Deleted()", ".F."},
        {"RecNo()", "1"},
        {"F_DATE + 1", "{20230201}"},
        {"F_DATE - CToD('01/01/2023')", "30"},
        {"DToC(F_DATE)", "'01/31/23'"},
        {"SToD('20240229') - 1", "{20240228}"},
        {"Year(F_DATE) * 100 + Month(F_DATE)", "202301"},
        {"'12' $ F_CODE", ".T."},
        {"'ZZ' $ F_CODE .OR. F_SEQ = 7", ".T."},
        {".NOT. F_FLAG", ".F."},
        {"1 + 2 * 3 - 4 / 2", "5"},
        {"2 ^ 10 + 7 % 4", "1027"},
        {"-F_SEQ + 1", "-6"},
        {"10 / 0", "0"},
        {"[br] + \"dq\" + 'sq'", "'brdqsq'"},
        {"F_SEQ >= 7 .AND. F_SEQ <= 7 .AND. F_SEQ # 8 .AND. F_SEQ != 8 .AND. F_SEQ <> 8", ".T."},
        {"Round(2.675, 2)", "2.68"},
        {"Round(-1250, -2)", "-1300"},
        {"Int(-3.7) + Abs(-2)", "-1"},
        {"Max(3, 9) + Min(3, 9)", "12"},
        {"Chr(65) + Str(Asc('a'), 3)", "'A 97'"},
        {"alias->F_SEQ", "7"},
        {"Uppe('x')", "'X'"},
        {"'a' - 'b'", "'ab'"},
        {"'a  ' - 'b'", "'ab  '"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(XbaseExpr, UpperChangesAsciiLettersByteByByte) {
    // Like the find dialogs' upper-casing of typed text: every byte a-z, also
    // a CP949 trail byte (0xB0 0x61), so both sides of a comparison agree.
    Expression e;
    // The trail byte 0x61 becomes 0x41 just as the letter a would, while 0xB0 and 0xA1 are outside
    // a-z and stay. Lower does the reverse for 0x41.
    ASSERT_EQ(e.Compile("Upper('\xB0\x61z\xB0\xA1') + Lower('\xB0\x41Z')", table_), Status::Ok);
    EXPECT_EQ(std::string(e.Evaluate(table_).text), "\xB0\x41Z\xB0\xA1\xB0\x61z");
}

TEST_F(XbaseExpr, TextComparisonFollowsExactSetting) {
    // Without exact, = asks whether the left text begins with the right one, so 'ABC' = 'AB'
    // holds, the reverse does not, and an empty right side matches anything. With exact, both must
    // be equal apart from trailing blanks. == counts the blanks too and does not depend on the
    // setting.
    struct Case {
        const char* expr;
        const char* notExact;
        const char* exact;
    } cases[] = {
        {"'ABC' = 'AB'", ".T.", ".F."},   {"'AB' = 'ABC'", ".F.", ".F."},
        {"'AB' = 'AB   '", ".T.", ".T."}, {"'AB  ' = 'AB'", ".T.", ".T."},
        {"'AB' = ''", ".T.", ".F."},      {"'AB ' == 'AB'", ".F.", ".F."},
        {"'AB' == 'AB'", ".T.", ".T."},   {"F_CODE = 'AB12'", ".T.", ".T."},
        {"F_CODE = 'AB'", ".T.", ".F."},  {"F_CODE <> 'AB'", ".F.", ".T."},
        {"'B' > 'ABC'", ".T.", ".T."},    {"'AB' < 'ABC'", ".T.", ".T."},
    };
    for (const Case& c : cases) {
        // The setting is changed before Eval, which compiles the text anew, so both compiling and
        // evaluating see the same value.
        EngineSettings().exact = false;
        EXPECT_EQ(Eval(c.expr), c.notExact) << c.expr;
        EngineSettings().exact = true;
        EXPECT_EQ(Eval(c.expr), c.exact) << c.expr << " (exact)";
    }
}

TEST_F(XbaseExpr, DateTextsFollowSettings) {
    EngineSettings().century = true;
    EXPECT_EQ(Eval("DToC(F_DATE)"), "'01/31/2023'");
    // Century is still on, so the year keeps four digits in this format as well.
    EngineSettings().dateFormat = DateFormat::Ansi;
    EXPECT_EQ(Eval("DToC(F_DATE)"), "'2023.01.31'");
    EXPECT_EQ(Eval("CToD('2023.02.01') - F_DATE"), "1");
    // Text that is no date gives the empty date, which prints as blanks over the full ten
    // characters of a date with century.
    EXPECT_EQ(Eval("DToC(CToD('x'))"), "'          '");
}

TEST_F(XbaseExpr, BadExpressionsGiveErrors) {
    // The status tells the kinds apart: text that cannot be read, or a call with too few
    // arguments, is a SyntaxError; an unknown field or function is UnknownName; and operands that
    // do not go together are a TypeMismatch. The types are already judged in Compile, which is why
    // both branches of IIf must agree whichever one would be taken.
    struct Case {
        const char* expr;
        Status status;
    } cases[] = {
        {"", Status::SyntaxError},
        {"F_CODE +", Status::SyntaxError},
        {"(F_SEQ", Status::SyntaxError},
        {"'open", Status::SyntaxError},
        {"F_SEQ F_SEQ", Status::SyntaxError},
        {"&macro", Status::SyntaxError},
        {"F_NOPE", Status::UnknownName},
        {"NoSuchFn(1)", Status::UnknownName},
        {"F_CODE + 1", Status::TypeMismatch},
        {"F_FLAG .AND. 1", Status::TypeMismatch},
        {"Str('x')", Status::TypeMismatch},
        {"Upper()", Status::SyntaxError},
        {"IIf(.T., 1, 'a')", Status::TypeMismatch},
        {"1 $ 'a'", Status::TypeMismatch},
        {"F_CODE := 'x'", Status::SyntaxError},
    };
    for (const Case& c : cases) {
        Expression e;
        EXPECT_EQ(e.Compile(c.expr, table_), c.status) << c.expr;
        EXPECT_FALSE(e.Valid()) << c.expr;
        EXPECT_FALSE(e.ErrorMessage().empty()) << c.expr;
        // An expression that did not compile can still be asked, and answers false, so no record
        // passes it as a condition.
        EXPECT_FALSE(e.IsTrue(RecordContext{table_.Record(), 1}));
    }
    // Deep nesting is refused, not a stack overflow.
    std::string deep(100000, '(');
    Expression e;
    EXPECT_EQ(e.Compile(deep + "1", table_), Status::SyntaxError);
}

TEST_F(XbaseExpr, LongOperatorChainsAreRefusedNotOverflowed) {
    // 100,000 terms joined by each operator family: a clear error, through
    // Compile and through a filter (which keeps the old one).
    struct Join {
        const char* op;
        const char* term;
    } joins[] = {{"+", "1"},       {"*", "F_SEQ"},   {"^", "1"},  {"-", "-1"},
                 {".AND.", ".T."}, {".OR.", "!.F."}, {"+", "'a'"}};
    // Each family is tried on its own, with terms that carry a sign, a negation or a field as well
    // as plain constants.
    for (const auto& [op, term] : joins) {
        std::string text = term;
        for (int i = 1; i < 100000; ++i)
            text += std::string(op) + term;
        Expression e;
        EXPECT_EQ(e.Compile(text, table_), Status::SyntaxError) << op;
        // The status is the same as for any unreadable text, so the message is what shows that the
        // length was the reason.
        EXPECT_EQ(e.ErrorMessage(), "식이 너무 깁니다.") << op;
        EXPECT_EQ(table_.SetFilter(text), Status::SyntaxError) << op;
    }
    // No filter was set before, so after all the refused ones there must still be none.
    EXPECT_EQ(table_.FilterText(), "");
    // A chain of a few hundred terms still compiles and evaluates.
    std::string sum = "F_SEQ";
    for (int i = 0; i < 500; ++i)
        sum += "+1";
    // The record's F_SEQ is 7, and 500 ones are added to it.
    EXPECT_EQ(Eval(sum), "507");
}

TEST_F(XbaseExpr, ResultWidthIsTheKeyLength) {
    // Character results add up their parts: 12 + 5 = 17 and 20 + 8 = 28. A date or number key
    // takes 8 bytes whatever the field's width, so F_QTY gives 8 and not 12. Trim of a blank field
    // leaves nothing, hence 0.
    struct Case {
        const char* expr;
        size_t width;
    } cases[] = {
        {"F_CODE + Str( F_SEQ, 5 )", 17},
        {"Upper( F_NAME ) + DToS( F_DATE )", 28},
        {"F_DATE", 8},
        {"F_QTY", 8},
        {"F_FLAG", 1},
        {"Trim(F_CODE)", 0},
    };
    for (const Case& c : cases) {
        Expression e;
        ASSERT_EQ(e.Compile(c.expr, table_), Status::Ok) << c.expr;
        EXPECT_EQ(e.ResultWidth(table_.BlankRecord()), c.width) << c.expr;
    }
}

// Two images of the record that differ in one place: the expression sees
// the same inputs only when it reads none of the changed bytes.
TEST_F(XbaseExpr, SameInputsWhenNoByteReadChanged) {
    // Works on a copy, so the table's own record stays as the image to compare with. Flipping the
    // lowest bit of a field's first byte is sure to change it, whatever it held; byte 0 is the
    // deletion flag, which * sets.
    auto changed = [&](const char* field) {
        std::string rec(table_.Record(), table_.RecordLength());
        if (std::string_view(field) == "*")
            rec[0] = '*';
        else
            rec[table_.Field(table_.FieldIndex(field)).offset] ^= 1;
        return rec;
    };
    // What counts is which bytes are read, not whether the result would differ. The record number
    // is not among the record's bytes, so RecNo() does not stop two images from being the same.
    struct Case {
        const char* expr;
        const char* change; // a field, or "*" for the deletion flag
        bool same;
    } cases[] = {
        {"Upper(F_NAME) + Str(F_SEQ, 5)", "F_SEQ", false},
        {"Upper(F_NAME) + Str(F_SEQ, 5)", "F_NAME", false},
        {"Upper(F_NAME) + Str(F_SEQ, 5)", "F_QTY", true},
        {"SubStr(F_CODE, 3, 2) + DToS(F_DATE)", "F_DATE", false},
        {"SubStr(F_CODE, 3, 2) + DToS(F_DATE)", "F_FLAG", true},
        {"F_SEQ > 5 .AND. .NOT. Deleted()", "*", false},
        {"F_SEQ > 5 .AND. .NOT. Deleted()", "F_CODE", true},
        {"F_CODE", "*", true},
        {"Str(RecNo(), 7) + F_CODE", "F_NAME", true},
        {"IIf(F_FLAG, F_CODE, Space(12))", "F_FLAG", false},
        {"DToS(Date()) + F_CODE", "F_NAME", false}, // the clock can move
    };
    for (const Case& c : cases) {
        Expression e;
        ASSERT_EQ(e.Compile(c.expr, table_), Status::Ok) << c.expr;
        std::string other = changed(c.change);
        EXPECT_EQ(e.SameInputs(table_.Record(), other.data()), c.same)
            << c.expr << " / " << c.change;
        // A record compared with itself has the same inputs, unless the expression reads the date,
        // which is no part of the record.
        EXPECT_EQ(e.SameInputs(table_.Record(), table_.Record()),
                  std::string_view(c.expr).find("Date()") == std::string_view::npos)
            << c.expr;
    }
    // An expression that was never compiled must not claim that nothing changed.
    EXPECT_FALSE(Expression().SameInputs(table_.Record(), table_.Record()));
}

// Keys joined from character fields give the bytes the general evaluation
// gives (a constant at the end takes that way), fields in the order written.
TEST_F(XbaseExpr, JoinedFieldsGiveTheirBytesEndToEnd) {
    struct Case {
        const char* expr;
        size_t width;
    } cases[] = {
        {"F_CODE+F_NAME", 32},
        {"F_NAME + F_CODE + F_NAME", 52},
        {"(F_CODE+F_NAME)+F_CODE", 44},
        {"F_CODE+(F_NAME+F_CODE)", 44},
    };
    for (const Case& c : cases) {
        const std::string joined = Eval(c.expr);
        // Adding an empty text leaves the value as it is but takes the expression off the
        // joined-fields way, so the two ways can be compared.
        EXPECT_EQ(joined, Eval(std::string(c.expr) + "+''")) << c.expr;
        // The two quotes from Eval are added to the width: 32 bytes of fields give 34 characters.
        EXPECT_EQ(joined.size(), c.width + 2) << c.expr; // quoted
    }
    EXPECT_EQ(Eval("F_NAME+F_CODE").substr(0, 7), "'Steel ");
}

// A key of character fields end to end is copied from the record (fields
// side by side as one stretch), cut or blank-padded to the key's length: the
// bytes of the evaluated key. Any other expression is left to evaluation.
TEST_F(XbaseExpr, JoinedKeysAreTheEvaluatedKeysBytes) {
    const std::string path = (dir_.path() / "j.dbf").string();
    // F_A and F_B lie side by side, while F_N stands between F_B and F_C. The joins below
    // therefore cover fields that touch, fields with a gap, fields in reverse order, and one field
    // used twice.
    const std::vector<FieldDef> fields = {
        {"F_A", 'C', 3, 0}, {"F_B", 'C', 4, 0}, {"F_N", 'N', 5, 0}, {"F_C", 'C', 2, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(path), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.PutString("F_A", "ab"), Status::Ok);
    ASSERT_EQ(t.PutString("F_B", "cdef"), Status::Ok);
    ASSERT_EQ(t.PutInteger("F_N", 7), Status::Ok);
    ASSERT_EQ(t.PutString("F_C", "gh"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    for (const char* expr : {"F_A+F_B", "F_A+F_B+F_C", "F_B+F_A", "F_C+F_A+F_B", "F_A+F_A"})
        for (size_t length : {4, 9, 12}) {
            SCOPED_TRACE(std::string(expr) + " in " + std::to_string(length));
            Expression joined, general;
            ASSERT_EQ(joined.Compile(expr, t), Status::Ok);
            ASSERT_EQ(general.Compile(std::string(expr) + "+''", t), Status::Ok);
            // Both buffers begin as question marks, so a byte that was not written, such as
            // missing padding, shows as a difference.
            std::string want(length, '?'), got(length, '?');
            ASSERT_TRUE(MakeKey(general.Evaluate(t), KeyType::Char, uint16_t(length), want.data()));
            EXPECT_TRUE(joined.JoinedKey(t.Record(), got.data(), length));
            EXPECT_EQ(got, want);
        }
    // One field alone is refused too, as are a constant, a function around the join, and a number
    // turned into text. The refusal must leave the buffer untouched.
    for (const char* other : {"F_A", "F_A+'x'", "UPPER(F_A+F_B)", "F_A+STR(F_N,5)"}) {
        Expression e;
        ASSERT_EQ(e.Compile(other, t), Status::Ok) << other;
        std::string out(4, '?');
        EXPECT_FALSE(e.JoinedKey(t.Record(), out.data(), out.size())) << other;
        EXPECT_EQ(out, "????") << other;
    }
}

TEST_F(XbaseExpr, FindDialogExpressions) {
    // Filters as the find dialog builds them from what the user typed.
    EngineSettings().exact = true;
    // The texts mix upper and lower case and both kinds of quotes. In 0.AND.F_QTY the point after
    // the 0 belongs to the operator and not to the number. F_MAX looks like a field but is called
    // as a function, so it gives an error.
    struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"(at(\"12\",F_CODE)>0)", ".T."},
        {"(F_SEQ=7 .and. F_CODE=\"AB12\")", ".T."},
        {"(\"7\"=alltrim(Str(F_SEQ)) .and. alltrim(F_CODE)=\"AB12\")", ".T."},
        {"AT('STEEL',upper(F_NAME))>0.AND.F_QTY<10", ".T."},
        {"(upper(F_CODE)='AB')", ".F."},
        {"upper(F_CODE)='AB12'", ".T."},
        {"F_MAX(F_SEQ,1)>5", "error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}
