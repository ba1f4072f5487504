// The kept numbers of a detail line: what they answer is what the record
// reads, and they are kept only on a held table and its one record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "calc/linenumbers.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace {

using namespace vyn;

class LineNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The kept fields in several shapes: an integer amount, two places,
        // narrow fields (overflow; F_QINC not even a zero fits), three and four
        // places, a float field, a character field and one absent field
        // (F_QMOD).
        const std::vector<xbase::FieldDef> fields = {
            {"F_CODE", 'C', 12},    {"F_LA", 'N', 12, 0},   {"F_MA", 'N', 15, 2},
            {"F_EQ", 'N', 5, 2},    {"F_LA0", 'N', 8, 3},   {"F_MA0", 'F', 20, 4},
            {"F_EQ0", 'C', 10},     {"F_QQTY", 'N', 18, 6}, {"F_QINC", 'N', 3, 2},
            {"F_QVAL", 'N', 10, 0}, {"F_TMOD", 'N', 20, 15}};
        path = dir.str() + "/LINES.DBF";
        ASSERT_EQ(xbase::Table::Create(path, fields), xbase::Status::Ok);
        ASSERT_EQ(d.Open(path), xbase::Status::Ok);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
        ASSERT_EQ(d.Go(1), xbase::Status::Ok);
    }
    void TearDown() override { CurrentLineNumbers().Forget(); }
    vyntest::TempDir dir;
    std::string path;
    xbase::Table d;
};

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(LineNumbersTest, WrittenNumbersReadAsTheRecordReadsThem) {
    ASSERT_EQ(d.Hold(), xbase::Status::Ok);
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -1.5,
                             2.675,
                             1.005,
                             -0.285,
                             0.125,
                             99.995,
                             123456.78,
                             0.0004,
                             -0.0005,
                             1e-9,
                             1e14,
                             -1e15,
                             1e20,
                             12345.5,
                             0.1 + 0.2,
                             1.0 / 3,
                             2.0 / 3,
                             4503599627370496.5,
                             std::numeric_limits<double>::infinity(),
                             std::nan("")};
    const lf::F kept[] = {lf::LA,   lf::MA,   lf::EQ,   lf::LA0,  lf::MA0, lf::EQ0,
                          lf::QQTY, lf::QINC, lf::QVAL, lf::TMOD, lf::QMOD};
    const int* at = LineFieldNumbers(d);
    for (const double v : values) {
        LineNumbers n;
        ASSERT_TRUE(n.Start(d));
        for (const lf::F f : kept) {
            SCOPED_TRACE(testing::Message() << "value " << v << " field " << int(f));
            // Overflow, a character field, an absent one: what the record reads is checked.
            xbase::Ignore(n.Put(f, v));
            const double want = d.GetDouble(at[f]);
            EXPECT_TRUE(SameBits(n.N(f), want)) << n.N(f) << " against " << want;
            EXPECT_TRUE(SameBits(n.N(f), want)); // asked again
        }
    }
    // Read first, then written: the written number wins.
    LineNumbers n;
    ASSERT_TRUE(n.Start(d));
    ASSERT_EQ(d.PutDouble(at[lf::QQTY], 7.25), xbase::Status::Ok);
    ASSERT_TRUE(n.Start(d)); // started after the write above
    EXPECT_EQ(n.N(lf::QQTY), 7.25);
    ASSERT_EQ(n.Put(lf::QQTY, 3.1234567), xbase::Status::Ok);
    EXPECT_EQ(n.N(lf::QQTY), 3.123457);
    ASSERT_EQ(d.Release(), xbase::Status::Ok);
}

// A cleared field holds, once flushed (or forgotten), what PutDouble(0)
// writes; a number put after the clear is what it holds then.
TEST_F(LineNumbersTest, ClearedFieldsHoldWhatPutDoubleWrites) {
    ASSERT_EQ(d.Hold(), xbase::Status::Ok);
    const int* at = LineFieldNumbers(d);
    const lf::F kept[] = {lf::LA, lf::MA, lf::EQ, lf::LA0, lf::MA0, lf::EQ0, lf::QINC, lf::QMOD};
    enum Before { Blank, Number, Zero };
    enum End { Flush, Forget, PutAfter };
    for (const lf::F f : kept) {
        for (const Before before : {Blank, Number, Zero}) {
            for (const End end : {Flush, Forget, PutAfter}) {
                SCOPED_TRACE(testing::Message() << "field " << int(f) << " before " << int(before)
                                                << " end " << int(end));
                // The puts' answers differ by field (too narrow, characters, absent): what
                // the record then holds is the reference.
                auto setUp = [&] {
                    if (before == Blank) xbase::Ignore(d.PutRaw(at[f], ""));
                    if (before == Number) xbase::Ignore(d.PutDouble(at[f], 5));
                    if (before == Zero) xbase::Ignore(d.PutDouble(at[f], 0));
                };
                setUp();
                xbase::Ignore(d.PutDouble(at[f], end == PutAfter ? 7.5 : 0));
                const std::string want(d.Raw(at[f]));
                const double wantValue = d.GetDouble(at[f]);
                setUp();
                LineNumbers n;
                ASSERT_TRUE(n.Start(d));
                n.Clear(f);
                if (end == PutAfter) xbase::Ignore(n.Put(f, 7.5));
                const double kept = n.N(f);
                if (end == Forget)
                    n.Forget();
                else
                    n.Flush();
                EXPECT_EQ(std::string(d.Raw(at[f])), want);
                EXPECT_TRUE(SameBits(kept, wantValue)) << kept << " against " << wantValue;
                // Read again by a line started afresh on the written record.
                LineNumbers again;
                ASSERT_TRUE(again.Start(d));
                EXPECT_TRUE(SameBits(again.N(f), wantValue)) << again.N(f);
            }
        }
    }
    // Every field cleared at once, one put: the others' zeros are written
    // together.
    uint32_t fields = 0;
    for (const lf::F f : kept) {
        xbase::Ignore(
            d.PutDouble(at[f], 5)); // a character field, an absent one: as the record reads
        fields |= 1u << f;
    }
    LineNumbers n;
    ASSERT_TRUE(n.Start(d));
    n.ClearFields(fields);
    for (const lf::F f : kept)
        EXPECT_EQ(n.N(f), 0) << int(f);
    ASSERT_EQ(n.Put(lf::MA, 3), xbase::Status::Ok);
    n.Flush();
    for (const lf::F f : kept)
        EXPECT_EQ(d.GetDouble(at[f]), f == lf::MA ? 3 : 0) << int(f);
    ASSERT_EQ(d.Release(), xbase::Status::Ok);
}

// A field's number is remembered with the text it was parsed from: a line
// whose text repeats the line before reads the same number, and any other
// text (one byte apart, another width, asterisks, blanks) is parsed again.
TEST_F(LineNumbersTest, RepeatedTextsReadAsTheRecordReadsThem) {
    ASSERT_EQ(d.Hold(), xbase::Status::Ok);
    const int* at = LineFieldNumbers(d);
    struct Step {
        uint32_t rec;
        const char* text;
    };
    const Step steps[] = {{1, "12"},   {2, "12"},         {1, "13"},  {2, "13"}, {2, "1.5"},
                          {1, "-1.5"}, {2, "**********"}, {1, ""},    {2, "7"},  {1, "7"},
                          {1, "70"},   {2, "0"},          {1, "0.0"}, {2, "0"}};
    const lf::F fields[] = {lf::LA, lf::MA0, lf::QVAL, lf::TMOD};
    LineNumbers n; // one memory over all the lines
    for (const Step& step : steps) {
        ASSERT_EQ(d.Go(step.rec), xbase::Status::Ok);
        for (const lf::F f : fields) { // right-aligned as numbers are written
            std::string text(d.Field(at[f]).width, ' ');
            const size_t len = std::strlen(step.text);
            text.replace(text.size() - len, len, step.text);
            ASSERT_EQ(d.PutRaw(at[f], text), xbase::Status::Ok);
        }
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        ASSERT_TRUE(n.Start(d));
        for (const lf::F f : fields) {
            SCOPED_TRACE(testing::Message() << "record " << step.rec << " text '" << step.text
                                            << "' field " << int(f));
            EXPECT_TRUE(SameBits(n.N(f), d.GetDouble(at[f]))) << n.N(f);
        }
    }
    n.Forget();
    // One memory over fields of two widths: a text that starts as the last
    // one did is still another text.
    RepeatedNumber r;
    ASSERT_EQ(d.PutRaw(at[lf::QVAL], "        12"), xbase::Status::Ok);
    ASSERT_EQ(d.PutRaw(at[lf::TMOD], "        1234567890"), xbase::Status::Ok);
    EXPECT_EQ(r.Of(d, at[lf::QVAL]), 12);
    EXPECT_EQ(r.Of(d, at[lf::TMOD]), 1234567890);
    EXPECT_EQ(r.Of(d, at[lf::QVAL]), 12);
    ASSERT_EQ(d.Release(), xbase::Status::Ok);
}

TEST_F(LineNumbersTest, KeptOnlyOnTheHeldRecordTheyStartedOn) {
    LineNumbers n;
    EXPECT_FALSE(n.Start(d)); // not held: another program may write the record
    EXPECT_FALSE(n.On(d));
    ASSERT_EQ(d.Hold(), xbase::Status::Ok);
    ASSERT_TRUE(n.Start(d));
    EXPECT_TRUE(n.On(d));
    ASSERT_EQ(d.Go(2), xbase::Status::Ok);
    EXPECT_FALSE(n.On(d));
    ASSERT_EQ(d.Go(1), xbase::Status::Ok);
    EXPECT_TRUE(n.On(d)); // back on the line: the numbers the line was left with
    n.Forget();
    EXPECT_FALSE(n.On(d));
    xbase::Table other;
    ASSERT_EQ(other.Open(path), xbase::Status::Ok);
    ASSERT_EQ(other.Go(1), xbase::Status::Ok);
    ASSERT_TRUE(n.Start(d));
    EXPECT_FALSE(n.On(other));
    ASSERT_EQ(d.Release(), xbase::Status::Ok);
}

} // namespace
