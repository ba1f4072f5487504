#pragma once
// The standard project text (KSC41.TXT in KSC41.ZIP, KSC.TXT in KSC.ZIP or
// KSC.LZH): CP949 lines, the first one "[PROJECT]"; ";" starts a comment, a
// blank line is skipped and a line beginning with "[" opens a section. Only
// the section [PROJECT] is read: a record line (code in columns 1-10,
// description 11-60, company 61-end) and sub-record lines (three blanks and
// a key in columns 4-9: [S/W], [DATE], [DEC], [MADB], [LADB], [EQDB],
// [TEXT]) with fixed columns.

#include <string>
#include <string_view>

#include "projects/projectadd.h"

namespace vyn {

struct StandardTextValues {
    std::string code, des, company, date, eqDb;
    int acostLa = 1, acostMa = 1, acostEq = 1; // applied price columns
    int prcDec = 2, cstDec = 1, mokDec = 0;    // unit price, amount, total decimals
    std::string totAdj = "N";                  // total-price adjustment
    std::string status = "Y";                  // bill-amount cut
    int classNo = 2;                           // 1 procurement-office delivery, 2 general
    ProjDbSettings db;
    std::string memo; // lines joined by CR LF
};

struct StandardTextParse {
    bool ok = false;
    std::string error; // CP949: why the text was refused
    StandardTextValues values;
};

// Reads the [PROJECT] section. A text whose first line is not "[PROJECT]" is
// refused with "표준형식에 위배됩니다.( [PROJECT] keyword Not Found!)"; a
// [DEC] line whose price column or decimal digit is not a number is refused
// with a message naming the line.
StandardTextParse ParseStandardText(std::string_view text);

// The values read over the dialog's fields (description, company, price
// columns, decimals, switches, price databases, class, memo).
void ApplyStandardText(const StandardTextValues& v, ProjectFields& fields);

} // namespace vyn
