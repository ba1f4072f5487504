#pragma once
// Row records of the code tables: one in-memory record per kind of table,
// through which rows are copied inside a project and between projects. Each
// record carries exactly its field list below (one list of data per record,
// which both its reader and its writer walk); a caller may change fields
// between reading and writing.
//
// Texts are held exactly as the table layer returns them (character fields
// blank-padded to their width, memos as their whole text); numbers as
// doubles, F_SEQ as a 32-bit integer. A reader overwrites only the fields the
// record carries. A writer appends a row (append) or replaces the current one
// (a table without a current row gets a new row), assigns every field in the
// record's order and posts the row; memo texts are written in the same
// commit as the row.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "xbase/status.h"

namespace vyn {

class TVynTable;

// A detail row of NCODE1, HCODE1, ECODE1, JCODE1.
struct TFile1 {
    std::string F_CODE;
    int32_t F_SEQ = 0;
    std::string F_SOS, F_CODE1, F_SCODE, F_QCODE, F_DES, F_SIZE, F_QUNIT;
    double F_QMOD = 0, F_QQTY = 0, F_QINC = 0;
    std::string F_TUNIT;
    double F_TMOD = 0, F_TQTY = 0;
    std::string F_FORM;
    double F_QVAL = 0;
    std::string F_INT1;
    double F_LA0 = 0, F_MA0 = 0, F_EQ0 = 0, F_LA = 0, F_MA = 0, F_EQ = 0;
    std::string F_BIGO, F_MEMO;
};

// A list row of NCODE2, HCODE2, ECODE2, JCODE2.
struct TFile2 {
    std::string F_CODE, F_SCODE, F_DES, F_SIZE, F_QUNIT;
    double F_QQTY = 0;
    std::string F_TF, F_TFNO, F_TFNOS, F_AUTO, F_CALC, F_PROJ, F_INT1, F_INT2, F_INT3, F_INT4;
    double F_LA = 0, F_MA = 0, F_EQ = 0;
    std::string F_BIGO, F_MEMO;
};

// A material row (MCODE).
struct TMCODE {
    std::string F_CODE, F_SCODE, F_DES, F_SIZE, F_QUNIT;
    double F_MA1 = 0, F_MA2 = 0, F_MA3 = 0;
    std::string F_INT1, F_CODE1, F_CODE2, F_PG01, F_PG02, F_PG03, F_PG04, F_PG05, F_PGJY;
    double F_CS01 = 0, F_CS02 = 0, F_CS03 = 0, F_CS04 = 0, F_CS05 = 0;
    std::string F_ID01, F_ID02, F_ID03, F_ID04, F_ID05;
    double F_CSJY = 0;
    std::string F_INT2, F_INT3, F_INT4, F_BIGO;
};

// A labour row (LCODE).
struct TLCODE {
    std::string F_CODE, F_SCODE, F_DES, F_SIZE, F_QUNIT, F_CODE1, F_CODE2;
    double F_LA1 = 0, F_LA2 = 0, F_LA3 = 0;
    std::string F_INT1, F_BIGO;
};

// An expense row (GCODE).
struct TGCODE {
    std::string F_CODE, F_SCODE, F_DES, F_SIZE, F_QUNIT, F_CODE1, F_CODE2;
    double F_LA1 = 0, F_MA1 = 0, F_EQ1 = 0, F_LA2 = 0, F_MA2 = 0, F_EQ2 = 0, F_LA3 = 0, F_MA3 = 0,
           F_EQ3 = 0;
    std::string F_INT1, F_INT2, F_INT3, F_BIGO;
};

// An equipment-cost base-data row (JLME).
struct TJLME {
    std::string F_CODE, F_CODE1, F_CODE2, F_SCODE, F_DES, F_SIZE, F_QUNIT;
    double F_MA1 = 0, F_MA2 = 0, F_MA3 = 0, F_LA1 = 0, F_LA2 = 0, F_LA3 = 0, F_EQ1 = 0, F_EQ2 = 0,
           F_EQ3 = 0;
    std::string F_INT1, F_INT2, F_INT3, F_BIGO;
};

// A take-off row (QCODE).
struct TQCODE {
    std::string F_CODE, F_SCODE, F_DES, F_SIZE;
    double F_QTY = 0;
    std::string F_MEMO, F_QTYMEMO, F_BIGO;
};

// One field of a record: the table field's name and the member holding it.
template <class R> struct RecordField {
    const char* name;
    std::variant<std::string R::*, double R::*, int32_t R::*> member;
    bool memo = false;
};

// The field lists, in the records' order.
std::span<const RecordField<TFile1>> FieldsOf(const TFile1*);
std::span<const RecordField<TFile2>> FieldsOf(const TFile2*);
std::span<const RecordField<TMCODE>> FieldsOf(const TMCODE*);
std::span<const RecordField<TLCODE>> FieldsOf(const TLCODE*);
std::span<const RecordField<TGCODE>> FieldsOf(const TGCODE*);
std::span<const RecordField<TJLME>> FieldsOf(const TJLME*);
std::span<const RecordField<TQCODE>> FieldsOf(const TQCODE*);

// Readers: the table's current row into the record.
void ReadDetailRecord(TFile1& r, TVynTable& table);
void ReadListRecord(TFile2& r, TVynTable& table);
void ReadMaterialRecord(TMCODE& r, TVynTable& table);
void ReadLabourRecord(TLCODE& r, TVynTable& table);
void ReadExpenseRecord(TGCODE& r, TVynTable& table);
void ReadJlmeRecord(TJLME& r, TVynTable& table);
void ReadQuantityRecord(TQCODE& r, TVynTable& table);

// Writers: Ok when the row was posted, else the engine's status (the first
// refusal); a refused row is dropped (an appended one taken away again), so
// no blank or half row stays. The material, labour, expense and take-off
// writers refuse (BadArgument, table untouched) a code whose upper-cased
// first letter is not M, L, G or Q.
xbase::Status StoreDetailRecord(const TFile1& r, TVynTable& table, bool append);
xbase::Status StoreListRecord(const TFile2& r, TVynTable& table, bool append);
xbase::Status StoreMaterialRecord(const TMCODE& r, TVynTable& table, bool append);
xbase::Status StoreLabourRecord(const TLCODE& r, TVynTable& table, bool append);
xbase::Status StoreExpenseRecord(const TGCODE& r, TVynTable& table, bool append);
xbase::Status StoreJlmeRecord(const TJLME& r, TVynTable& table, bool append);
xbase::Status StoreQuantityRecord(const TQCODE& r, TVynTable& table, bool append);

} // namespace vyn
