#pragma once
// A hand-made bill report for tests, the benchmark and vyn-report: a layout
// memo with a code column, a description that prints its size, unit,
// quantity, a two-level "재료비" group (unit price, amount) and a remark, and
// a report table of lines.

#include "support/made.h"
#include <string>

#include "core/vyntable.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace vyntest {

inline std::string SampleRptMemo() {
    using namespace vyn::rpt;
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB01");
    SetRptInfoValue(m, kFieldCount, "7|0|7|");
    // position|column|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1", "1|1|1|1|12|100|S|F_CODE|코드||코드|0|N|L||12|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|2|34|100|S|F_DES|품명||품명|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F3", "3|3|1|1|6|100|S|F_UNIT|단위||단위|0|N|C||4|0|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|12|100|D|F_QQTY|수량||수량|0|N|R||19|7|1|");
    SetRptInfoValue(m, "F5", "5|5|2|1|12|50|D|F_MPRICE|단가|단가|재료비|0|D|R||15|2|1|");
    SetRptInfoValue(m, "F6", "6|5|2|1|14|50|D|F_MAMT|금액|금액|재료비|0|G|R||15|0|1|");
    SetRptInfoValue(m, "F7", "7|7|1|1|10|100|S|F_BIGO2|비고||비고|0|N|L||20|0|1|");
    SetRptInfoValue(m, kCField, "S");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|10|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "내 역 서");
    SetRptInfoValue(m, kDes, "공사명 : 시험공사");
    SetRptInfoValue(m, kComName, "(주)브이와이엔건설");
    SetRptInfoValue(m, kPrcDec, "2");
    SetRptInfoValue(m, kCstDec, "0");
    SetRptInfoValue(m, kNCut, "N");
    return m;
}

// Writes <folder>/<fileName>.DBF with `items` lines, `perPage` to a page;
// false on any failure.
inline bool WriteSampleReport(const std::string& folder, const std::string& fileName, int items,
                              const std::string& memo = SampleRptMemo(), int perPage = 35) {
    using namespace vyn;
    const int positions[] = {1, 2, 3, 4, 5, 6, 7};
    if (!rpt::CreateRptDataFile(memo, 7, 7, positions, false, folder + "/" + fileName + ".DBF"))
        return false;
    TVynTable t; // held alone for the whole run of writes
    t.SetExclusive(true);
    if (!t.OpenTable(folder, fileName + ".DBF", "CDX")) return false;
    xbase::Table& d = t.Data();
    const char* names[] = {"레미콘", "철근", "거푸집", "터파기", "되메우기"};
    const char* sizes[] = {"25-24-150", "HD13", "합판 3회", "", "인력 30%"};
    const char* units[] = {"M3", "TON", "M2", "M3", "M3"};
    for (int i = 0; i < items; ++i) {
        if (d.Append() != xbase::Status::Ok) return false;
        char code[16];
        std::snprintf(code, sizeof code, "A%05d", i % 20000 + 1);
        MADE(d.PutString("F_CODE", code));
        MADE(d.PutString("F_DES", names[i % 5]));
        MADE(d.PutString("F_SIZE", sizes[i % 5]));
        MADE(d.PutString("F_UNIT", units[i % 5]));
        MADE(d.PutDouble("F_QQTY", i % 7 == 3 ? 0.0 : 12.5 + i));
        MADE(d.PutDouble("F_MPRICE", 1234.5 + i % 100));
        MADE(d.PutDouble("F_MAMT", 1234567.0 + i));
        MADE(d.PutString("F_BIGO2", i % 4 == 0 ? "호표 1" : ""));
        MADE(d.PutInteger("F_PAGE", i / perPage + 1));
        if (i == 0) MADE(d.WriteMemo("F_INIT", memo));
        if (d.Commit() != xbase::Status::Ok) return false;
    }
    t.Close();
    return true;
}

} // namespace vyntest
