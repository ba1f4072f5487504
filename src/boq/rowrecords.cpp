/*
 * Moves one table row into a typed record and back, driven by a field list per record type that
 * pairs a table field's name with the member holding it. One read template and one write template
 * walk that list and choose the table call from the member's type, so the named functions at the
 * end are thin entry points. Both work on the row where the table's cursor stands, so the caller
 * positions it first. A new field needs a member and a list entry; the templates stay as they are.
 */
#include "boq/rowrecords.h"

#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/rowwrite.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

// The member pointer's type decides the table call: F_SEQ is an int32_t and goes through
// GetInteger and PutInteger, F_QMOD is a double, F_DES a string. F_MEMO carries the trailing true
// because a memo is a std::string too, and its type alone would send it to the plain character
// calls.
constexpr RecordField<TFile1> kTFile1[] = {
    {"F_CODE", &TFile1::F_CODE},   {"F_SEQ", &TFile1::F_SEQ},         {"F_SOS", &TFile1::F_SOS},
    {"F_CODE1", &TFile1::F_CODE1}, {"F_SCODE", &TFile1::F_SCODE},     {"F_QCODE", &TFile1::F_QCODE},
    {"F_DES", &TFile1::F_DES},     {"F_SIZE", &TFile1::F_SIZE},       {"F_QUNIT", &TFile1::F_QUNIT},
    {"F_QMOD", &TFile1::F_QMOD},   {"F_QQTY", &TFile1::F_QQTY},       {"F_QINC", &TFile1::F_QINC},
    {"F_TUNIT", &TFile1::F_TUNIT}, {"F_TMOD", &TFile1::F_TMOD},       {"F_TQTY", &TFile1::F_TQTY},
    {"F_FORM", &TFile1::F_FORM},   {"F_QVAL", &TFile1::F_QVAL},       {"F_INT1", &TFile1::F_INT1},
    {"F_LA0", &TFile1::F_LA0},     {"F_MA0", &TFile1::F_MA0},         {"F_EQ0", &TFile1::F_EQ0},
    {"F_LA", &TFile1::F_LA},       {"F_MA", &TFile1::F_MA},           {"F_EQ", &TFile1::F_EQ},
    {"F_BIGO", &TFile1::F_BIGO},   {"F_MEMO", &TFile1::F_MEMO, true},
};

// The compiler checks the member's type but not that the quoted name belongs to it: "F_LA" paired
// with &TFile2::F_MA would compile and put one amount under the other's name.
constexpr RecordField<TFile2> kTFile2[] = {
    {"F_CODE", &TFile2::F_CODE}, {"F_SCODE", &TFile2::F_SCODE}, {"F_DES", &TFile2::F_DES},
    {"F_SIZE", &TFile2::F_SIZE}, {"F_QUNIT", &TFile2::F_QUNIT}, {"F_QQTY", &TFile2::F_QQTY},
    {"F_TF", &TFile2::F_TF},     {"F_TFNO", &TFile2::F_TFNO},   {"F_TFNOS", &TFile2::F_TFNOS},
    {"F_AUTO", &TFile2::F_AUTO}, {"F_CALC", &TFile2::F_CALC},   {"F_PROJ", &TFile2::F_PROJ},
    {"F_INT1", &TFile2::F_INT1}, {"F_INT2", &TFile2::F_INT2},   {"F_INT3", &TFile2::F_INT3},
    {"F_INT4", &TFile2::F_INT4}, {"F_LA", &TFile2::F_LA},       {"F_MA", &TFile2::F_MA},
    {"F_EQ", &TFile2::F_EQ},     {"F_BIGO", &TFile2::F_BIGO},   {"F_MEMO", &TFile2::F_MEMO, true},
};

// No entry sets the memo flag, so F_BIGO is handled as a plain character field. F_PGJY is text
// while F_CSJY is a number, so the two take different calls despite their similar names.
constexpr RecordField<TMCODE> kTMCODE[] = {
    {"F_CODE", &TMCODE::F_CODE},   {"F_SCODE", &TMCODE::F_SCODE}, {"F_DES", &TMCODE::F_DES},
    {"F_SIZE", &TMCODE::F_SIZE},   {"F_QUNIT", &TMCODE::F_QUNIT}, {"F_MA1", &TMCODE::F_MA1},
    {"F_MA2", &TMCODE::F_MA2},     {"F_MA3", &TMCODE::F_MA3},     {"F_INT1", &TMCODE::F_INT1},
    {"F_CODE1", &TMCODE::F_CODE1}, {"F_CODE2", &TMCODE::F_CODE2}, {"F_PG01", &TMCODE::F_PG01},
    {"F_PG02", &TMCODE::F_PG02},   {"F_PG03", &TMCODE::F_PG03},   {"F_PG04", &TMCODE::F_PG04},
    {"F_PG05", &TMCODE::F_PG05},   {"F_PGJY", &TMCODE::F_PGJY},   {"F_CS01", &TMCODE::F_CS01},
    {"F_CS02", &TMCODE::F_CS02},   {"F_CS03", &TMCODE::F_CS03},   {"F_CS04", &TMCODE::F_CS04},
    {"F_CS05", &TMCODE::F_CS05},   {"F_ID01", &TMCODE::F_ID01},   {"F_ID02", &TMCODE::F_ID02},
    {"F_ID03", &TMCODE::F_ID03},   {"F_ID04", &TMCODE::F_ID04},   {"F_ID05", &TMCODE::F_ID05},
    {"F_CSJY", &TMCODE::F_CSJY},   {"F_INT2", &TMCODE::F_INT2},   {"F_INT3", &TMCODE::F_INT3},
    {"F_INT4", &TMCODE::F_INT4},   {"F_BIGO", &TMCODE::F_BIGO},
};

// The span takes its length from the array, so a new entry reaches reader and writer with no count
// to adjust. A member without an entry is skipped silently by both, and a copied row would lack
// its value.
constexpr RecordField<TLCODE> kTLCODE[] = {
    {"F_CODE", &TLCODE::F_CODE},   {"F_SCODE", &TLCODE::F_SCODE}, {"F_DES", &TLCODE::F_DES},
    {"F_SIZE", &TLCODE::F_SIZE},   {"F_QUNIT", &TLCODE::F_QUNIT}, {"F_CODE1", &TLCODE::F_CODE1},
    {"F_CODE2", &TLCODE::F_CODE2}, {"F_LA1", &TLCODE::F_LA1},     {"F_LA2", &TLCODE::F_LA2},
    {"F_LA3", &TLCODE::F_LA3},     {"F_INT1", &TLCODE::F_INT1},   {"F_BIGO", &TLCODE::F_BIGO},
};

// Amounts are grouped by number here (F_LA1, F_MA1, F_EQ1, then the 2s), while kTJLME groups them
// by kind. Both load correctly because entries are matched by name; the order only settles the
// sequence of assignments, and so which refusal WriteRecord reports.
constexpr RecordField<TGCODE> kTGCODE[] = {
    {"F_CODE", &TGCODE::F_CODE},   {"F_SCODE", &TGCODE::F_SCODE}, {"F_DES", &TGCODE::F_DES},
    {"F_SIZE", &TGCODE::F_SIZE},   {"F_QUNIT", &TGCODE::F_QUNIT}, {"F_CODE1", &TGCODE::F_CODE1},
    {"F_CODE2", &TGCODE::F_CODE2}, {"F_LA1", &TGCODE::F_LA1},     {"F_MA1", &TGCODE::F_MA1},
    {"F_EQ1", &TGCODE::F_EQ1},     {"F_LA2", &TGCODE::F_LA2},     {"F_MA2", &TGCODE::F_MA2},
    {"F_EQ2", &TGCODE::F_EQ2},     {"F_LA3", &TGCODE::F_LA3},     {"F_MA3", &TGCODE::F_MA3},
    {"F_EQ3", &TGCODE::F_EQ3},     {"F_INT1", &TGCODE::F_INT1},   {"F_INT2", &TGCODE::F_INT2},
    {"F_INT3", &TGCODE::F_INT3},   {"F_BIGO", &TGCODE::F_BIGO},
};

constexpr RecordField<TJLME> kTJLME[] = {
    {"F_CODE", &TJLME::F_CODE},   {"F_CODE1", &TJLME::F_CODE1}, {"F_CODE2", &TJLME::F_CODE2},
    {"F_SCODE", &TJLME::F_SCODE}, {"F_DES", &TJLME::F_DES},     {"F_SIZE", &TJLME::F_SIZE},
    {"F_QUNIT", &TJLME::F_QUNIT}, {"F_MA1", &TJLME::F_MA1},     {"F_MA2", &TJLME::F_MA2},
    {"F_MA3", &TJLME::F_MA3},     {"F_LA1", &TJLME::F_LA1},     {"F_LA2", &TJLME::F_LA2},
    {"F_LA3", &TJLME::F_LA3},     {"F_EQ1", &TJLME::F_EQ1},     {"F_EQ2", &TJLME::F_EQ2},
    {"F_EQ3", &TJLME::F_EQ3},     {"F_INT1", &TJLME::F_INT1},   {"F_INT2", &TJLME::F_INT2},
    {"F_INT3", &TJLME::F_INT3},   {"F_BIGO", &TJLME::F_BIGO},
};

// F_QTY is a number and F_QTYMEMO a separate text beside it. This is the one list with two memo
// entries, and both need the flag.
constexpr RecordField<TQCODE> kTQCODE[] = {
    {"F_CODE", &TQCODE::F_CODE},
    {"F_SCODE", &TQCODE::F_SCODE},
    {"F_DES", &TQCODE::F_DES},
    {"F_SIZE", &TQCODE::F_SIZE},
    {"F_QTY", &TQCODE::F_QTY},
    {"F_MEMO", &TQCODE::F_MEMO, true},
    {"F_QTYMEMO", &TQCODE::F_QTYMEMO, true},
    {"F_BIGO", &TQCODE::F_BIGO},
};

} // namespace

// The unnamed pointer only selects the overload, so a template can ask for the list of its own R
// with a null pointer that is not dereferenced. The span refers to an array with static storage
// and stays valid after the return.
std::span<const RecordField<TFile1>> FieldsOf(const TFile1*) {
    return kTFile1;
}
std::span<const RecordField<TFile2>> FieldsOf(const TFile2*) {
    return kTFile2;
}
std::span<const RecordField<TMCODE>> FieldsOf(const TMCODE*) {
    return kTMCODE;
}
std::span<const RecordField<TLCODE>> FieldsOf(const TLCODE*) {
    return kTLCODE;
}
std::span<const RecordField<TGCODE>> FieldsOf(const TGCODE*) {
    return kTGCODE;
}
std::span<const RecordField<TJLME>> FieldsOf(const TJLME*) {
    return kTJLME;
}
std::span<const RecordField<TQCODE>> FieldsOf(const TQCODE*) {
    return kTQCODE;
}

namespace {

template <class R> void ReadRecord(R& r, TVynTable& table) {
    // Without a current row the record is left untouched: a fresh one keeps its defaults, a reused
    // one its old values. Nothing is reported, so a caller that must know tests the table
    // beforehand.
    if (!table.Active() || table.Eof()) return;
    xbase::Table& t = table.Data();
    for (const RecordField<R>& f : FieldsOf(static_cast<const R*>(nullptr))) {
        // get_if yields a pointer to the stored member pointer, hence the two stars: the inner one
        // fetches the member pointer, the outer .* applies it to r.
        if (auto* s = std::get_if<std::string R::*>(&f.member)) {
            if (f.memo)
                ReadMemoField(t, f.name, r.**s);
            else
                r.** s = t.GetString(f.name);
        } else if (auto* d = std::get_if<double R::*>(&f.member)) {
            r.** d = t.GetDouble(f.name);
        } else if (auto* i = std::get_if<int32_t R::*>(&f.member)) {
            // The result is narrowed to 32 bits, the width of F_SEQ, the one integer member in
            // these lists.
            r.** i = int32_t(t.GetInteger(f.name));
        }
    }
}

// A refused row is dropped, an appended one taken away again (see
// DropFailedRow); the answer is the first refusal.
template <class R> xbase::Status WriteRecord(const R& r, TVynTable& table, bool append) {
    if (!table.Active()) return xbase::Status::NotOpen;
    xbase::Table& t = table.Data();
    // At the end of the table there is no row to replace, so the call becomes an append. The flag
    // itself is changed because the cleanup below must know that the row is new.
    append = append || table.Eof();
    if (append)
        if (const xbase::Status s = t.Append(); !xbase::Done(s)) {
            // Append itself was refused, so the flag says there is no added row to take away.
            DropFailedRow(t, false);
            return s;
        }
    xbase::Status first = xbase::Status::Ok;
    for (const RecordField<R>& f : FieldsOf(static_cast<const R*>(nullptr))) {
        xbase::Status s = xbase::Status::Ok;
        if (auto* str = std::get_if<std::string R::*>(&f.member))
            s = f.memo ? t.WriteMemo(f.name, r.**str) : t.PutString(f.name, r.**str);
        else if (auto* d = std::get_if<double R::*>(&f.member))
            s = t.PutDouble(f.name, r.**d);
        else if (auto* i = std::get_if<int32_t R::*>(&f.member))
            s = t.PutInteger(f.name, r.**i);
        // Later fields are still assigned after a refusal, but only the first status is kept: if
        // F_DES and then F_BIGO fail, the answer is the one for F_DES, and the commit is skipped.
        if (xbase::Done(first) && !xbase::Done(s)) first = s;
    }
    // The memo texts are stored already; the row and its memo pointers go
    // to the file in this one commit.
    if (xbase::Done(first)) first = t.Commit();
    // Covers a refused field and a refused commit alike.
    if (!xbase::Done(first)) DropFailedRow(t, append);
    return first;
}

// The first-letter test of the resource and take-off writers (it looks at
// the upper-cased code).
bool PrefixOk(const std::string& code, const char* kind) {
    return ValidateCodePrefix(code, kind, false);
}

} // namespace

void ReadDetailRecord(TFile1& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadListRecord(TFile2& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadMaterialRecord(TMCODE& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadLabourRecord(TLCODE& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadExpenseRecord(TGCODE& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadJlmeRecord(TJLME& r, TVynTable& table) {
    ReadRecord(r, table);
}
void ReadQuantityRecord(TQCODE& r, TVynTable& table) {
    ReadRecord(r, table);
}

// No letter test here: TFile1 serves tables of several classes and this function is not told which
// one it gets. RunSelfCopy checks the prefix itself before storing.
xbase::Status StoreDetailRecord(const TFile1& r, TVynTable& table, bool append) {
    return WriteRecord(r, table, append);
}
xbase::Status StoreListRecord(const TFile2& r, TVynTable& table, bool append) {
    return WriteRecord(r, table, append);
}
xbase::Status StoreMaterialRecord(const TMCODE& r, TVynTable& table, bool append) {
    // The letter test runs before WriteRecord, so a material code "L010" gives BadArgument even on
    // a closed table, where WriteRecord would answer NotOpen.
    return PrefixOk(r.F_CODE, "M") ? WriteRecord(r, table, append) : xbase::Status::BadArgument;
}
xbase::Status StoreLabourRecord(const TLCODE& r, TVynTable& table, bool append) {
    return PrefixOk(r.F_CODE, "L") ? WriteRecord(r, table, append) : xbase::Status::BadArgument;
}
xbase::Status StoreExpenseRecord(const TGCODE& r, TVynTable& table, bool append) {
    return PrefixOk(r.F_CODE, "G") ? WriteRecord(r, table, append) : xbase::Status::BadArgument;
}
// Takes any first letter, in step with PrefixKind in the self-copy code, which returns an empty
// kind for this table.
xbase::Status StoreJlmeRecord(const TJLME& r, TVynTable& table, bool append) {
    return WriteRecord(r, table, append);
}
xbase::Status StoreQuantityRecord(const TQCODE& r, TVynTable& table, bool append) {
    return PrefixOk(r.F_CODE, "Q") ? WriteRecord(r, table, append) : xbase::Status::BadArgument;
}

} // namespace vyn
