// The seven row records: each written and read back field for field, and the
// rules around the fields no record carries and the refused first letters.

#include <gtest/gtest.h>

#include "boq/rowrecords.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "support/testutil.h"

using namespace vyn;

namespace {

// Empty project tables in a temporary folder, opened for use. dir is declared before proj, so proj
// is destroyed first and the folder object outlives the open tables.
struct Project {
    vyntest::TempDir dir;
    TProjInfo proj;
    Project() {
        // The tables have to exist before Open can find them. EXPECT is used because gtest's
        // ASSERT macros return from the function and so cannot stand in a constructor; a failure
        // here is recorded and the test goes on.
        EXPECT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
        proj.SetProjPath(dir.str());
        EXPECT_TRUE(proj.Open(true));
    }
    TVynTable& T(int index) { return proj.Table(index); }
};

// Every field gets a value of its own that fills its width; the code field
// gets `code`.
template <class R> R Filled(TVynTable& t, const std::string& code) {
    R r;
    int k = 0;
    // The null pointer only hands over the type R; no record stands behind it. k counts the fields
    // from 1 and makes the values differ from field to field, so two swapped columns show up as a
    // mismatch.
    for (const RecordField<R>& f : FieldsOf(static_cast<const R*>(nullptr))) {
        ++k;
        const xbase::FieldInfo& info = t.Data().Field(t.Data().FieldIndex(f.name));
        if (auto* s = std::get_if<std::string R::*>(&f.member)) {
            // The name without its first two characters, then the position: F_DES as third field
            // would give "DES3".
            std::string v = std::string(f.name).substr(2) + std::to_string(k);
            // A memo has no fixed width, so it is neither cut nor padded. Its line break and its
            // double-byte Korean text have to come back unchanged.
            if (f.memo)
                v = "memo " + v + "\r\n" + vyntest::Cp949(u8"둘째 줄");
            else if (std::string(f.name) == "F_CODE")
                v = code;
            // Character fields come back at full column width, and ExpectSame compares exactly, so
            // the expected text needs the same trailing blanks: "DES3" in a column of six becomes
            // "DES3  ". A longer text is cut to the width.
            if (!f.memo) {
                v.resize(std::min<size_t>(v.size(), info.width));
                v.resize(info.width, ' ');
            }
            r.** s = v;
        } else if (auto* d = std::get_if<double R::*>(&f.member)) {
            // A quarter has an exact binary form, so equality without a tolerance works: the third
            // field holds 3.25. It also needs two decimals, which a column rounding to one would
            // lose.
            r.** d = k + 0.25;
        } else if (auto* i = std::get_if<int32_t R::*>(&f.member)) {
            r.** i = k * 10;
        }
    }
    return r;
}

// Compares two records through the same field list that Filled uses. The member pointers in the
// variant have different types, hence the generic lambda; the trace names the field that differs.
template <class R> void ExpectSame(const R& a, const R& b) {
    for (const RecordField<R>& f : FieldsOf(static_cast<const R*>(nullptr))) {
        SCOPED_TRACE(f.name);
        std::visit([&](auto m) { EXPECT_EQ(a.*m, b.*m); }, f.member);
    }
}

// Adds a filled row, reads it back, then replaces it and reads again. The bool given to the writer
// is true for adding and false for replacing. The reader gets no key, so it depends on the writer
// leaving the table on the row just written. A failed ASSERT leaves this helper only; the calling
// test goes on with its next table.
template <class R>
void RoundTrip(TVynTable& t, const std::string& code, vyn::xbase::Status (*write)(const R&, TVynTable&, bool),
               void (*read)(R&, TVynTable&)) {
    const R in = Filled<R>(t, code);
    ASSERT_EQ(write(in, t, true), vyn::xbase::Status::Ok);
    R out;
    read(out, t);
    ExpectSame(in, out);
    // Replacing the row with changed numbers.
    R changed = in;
    // Only the numbers of type double move, say 3.25 to 4.25. Texts and integers stay, so the
    // second comparison also shows that replacing a row does not disturb them.
    for (const RecordField<R>& f : FieldsOf(static_cast<const R*>(nullptr)))
        if (auto* d = std::get_if<double R::*>(&f.member)) changed.** d += 1;
    ASSERT_EQ(write(changed, t, false), vyn::xbase::Status::Ok);
    // A new record rather than out, so a field the reader missed shows its default and not the
    // value of the first read.
    R again;
    read(again, t);
    ExpectSame(changed, again);
}

} // namespace

TEST(RowRecords, EveryRecordRoundTripsFieldForField) {
    // One project serves all the tables. Each code begins with the letter its table takes, since
    // the writers refuse others.
    Project p;
    {
        SCOPED_TRACE("TFile1");
        // The same record type and functions serve two tables, so the column widths are looked up
        // in the table passed in and not fixed by the record.
        RoundTrip<TFile1>(p.T(TblNCode1), "A100", StoreDetailRecord, ReadDetailRecord);
        RoundTrip<TFile1>(p.T(TblJCode1), "J100", StoreDetailRecord, ReadDetailRecord);
    }
    {
        SCOPED_TRACE("TFile2 (F_INT2 to F_INT4 too)");
        RoundTrip<TFile2>(p.T(TblHCode2), "H100", StoreListRecord, ReadListRecord);
    }
    RoundTrip<TMCODE>(p.T(TblMCode), "M100", StoreMaterialRecord, ReadMaterialRecord);
    RoundTrip<TLCODE>(p.T(TblLCode), "L100", StoreLabourRecord, ReadLabourRecord);
    RoundTrip<TGCODE>(p.T(TblGCode), "G100", StoreExpenseRecord, ReadExpenseRecord);
    RoundTrip<TJLME>(p.T(TblJlme), "J200", StoreJlmeRecord, ReadJlmeRecord);
    RoundTrip<TQCODE>(p.T(TblQCode), "Q100", StoreQuantityRecord, ReadQuantityRecord);
}

TEST(RowRecords, FieldsNoRecordCarries) {
    Project p;
    // A take-off row keeps its unit when replaced and gets none when added.
    TVynTable& q = p.T(TblQCode);
    TQCODE qr;
    qr.F_CODE = "Q1";
    ASSERT_EQ(StoreQuantityRecord(qr, q, true), vyn::xbase::Status::Ok);
    // Put straight into the current row, because TQCODE has no member for this column. The
    // replacing write that follows must leave it alone.
    ASSERT_EQ(q.Data().PutString("F_QUNIT", "M3"), vyn::xbase::Status::Ok);
    ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
    qr.F_DES = "NEW";
    ASSERT_EQ(StoreQuantityRecord(qr, q, false), vyn::xbase::Status::Ok);
    EXPECT_EQ(q.Data().GetTrimmed(q.Data().FieldIndex("F_QUNIT")), "M3");
    // Adds a second row with the code Q1, which is accepted, and the table then stands on it. The
    // empty unit below is that of the new row; the first row's M3 must not carry over.
    ASSERT_EQ(StoreQuantityRecord(qr, q, true), vyn::xbase::Status::Ok);
    EXPECT_EQ(q.Data().GetTrimmed(q.Data().FieldIndex("F_QUNIT")), "");
    // Same for F_SCODE1 of a material row.
    TVynTable& m = p.T(TblMCode);
    TMCODE mr;
    mr.F_CODE = "M1";
    ASSERT_EQ(StoreMaterialRecord(mr, m, true), vyn::xbase::Status::Ok);
    ASSERT_EQ(m.Data().PutString("F_SCODE1", "S1"), vyn::xbase::Status::Ok);
    ASSERT_EQ(m.Data().Commit(), vyn::xbase::Status::Ok);
    ASSERT_EQ(StoreMaterialRecord(mr, m, false), vyn::xbase::Status::Ok);
    EXPECT_EQ(m.Data().GetTrimmed(m.Data().FieldIndex("F_SCODE1")), "S1");
    ASSERT_EQ(StoreMaterialRecord(mr, m, true), vyn::xbase::Status::Ok);
    EXPECT_EQ(m.Data().GetTrimmed(m.Data().FieldIndex("F_SCODE1")), "");
}

TEST(RowRecords, WritersRefuseAWrongFirstLetter) {
    Project p;
    // A lower-case first letter is accepted like the capital; another letter and an empty code are
    // both refused.
    struct Case {
        const char* code;
        bool written;
    } cases[] = {{"M10", true}, {"m11", true}, {"L10", false}, {"", false}};
    TVynTable& m = p.T(TblMCode);
    uint32_t rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TMCODE r;
        r.F_CODE = c.code;
        EXPECT_EQ(vyn::xbase::Done(StoreMaterialRecord(r, m, true)), c.written);
        // The bool counts as 0 or 1, so the expected row count runs 1, 2, 2, 2. Checking it after
        // each write shows that a refused record leaves no blank row behind.
        rows += c.written;
        EXPECT_EQ(m.Data().PhysicalCount(), rows);
    }
    TLCODE l;
    l.F_CODE = "M1";
    // The same check in the three other writers, each given a letter that belongs to another kind
    // of code. They must answer BadArgument.
    EXPECT_EQ(StoreLabourRecord(l, p.T(TblLCode), true), vyn::xbase::Status::BadArgument);
    TGCODE g;
    g.F_CODE = "L1";
    EXPECT_EQ(StoreExpenseRecord(g, p.T(TblGCode), true), vyn::xbase::Status::BadArgument);
    TQCODE q;
    q.F_CODE = "A1";
    EXPECT_EQ(StoreQuantityRecord(q, p.T(TblQCode), true), vyn::xbase::Status::BadArgument);
    EXPECT_EQ(p.T(TblQCode).Data().PhysicalCount(), 0u);
}

TEST(RowRecords, CopyingAListRowKeepsItsMemoAndIntFields) {
    Project p;
    TVynTable& from = p.T(TblNCode2);
    TFile2 a;
    a.F_CODE = "A1";
    a.F_INT2 = "X";
    a.F_INT4 = "Z";
    a.F_MEMO = "1+2";
    ASSERT_EQ(StoreListRecord(a, from, true), vyn::xbase::Status::Ok);
    TFile2 copy;
    ReadListRecord(copy, from);
    // Only the code changes between reading and storing. Whatever else arrives in the second table
    // was carried by the record itself.
    copy.F_CODE = "H1";
    ASSERT_EQ(StoreListRecord(copy, p.T(TblHCode2), true), vyn::xbase::Status::Ok);
    TFile2 back;
    ReadListRecord(back, p.T(TblHCode2));
    // The column is two characters wide, so "X" returns with one blank behind it. The memo returns
    // without padding.
    EXPECT_EQ(back.F_INT2, "X ");
    EXPECT_EQ(back.F_INT4, "Z ");
    EXPECT_EQ(back.F_MEMO, "1+2");
    // An empty memo is written as empty; the row's other fields even so.
    TFile1 line;
    line.F_CODE = "A1";
    line.F_SEQ = 10;
    ASSERT_EQ(StoreDetailRecord(line, p.T(TblNCode1), true), vyn::xbase::Status::Ok);
    TFile1 lb;
    // Filled beforehand so that a reader which skipped an empty memo would be caught: "old" would
    // still stand there.
    lb.F_MEMO = "old";
    ReadDetailRecord(lb, p.T(TblNCode1));
    EXPECT_EQ(lb.F_MEMO, "");
    EXPECT_EQ(lb.F_SEQ, 10);
}
