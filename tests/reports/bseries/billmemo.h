#pragma once
// The layouts the bill-series tests and benchmark build with: a description that
// carries its size, unit, quantity, a "재료비" group (unit price, amount),
// total and remark.

#include <string>

#include "reports/framework/rptmemo.h"

namespace vyntest {

// `rows` the portrait row count of LINE; `unitFlag` the print flag of F2.
inline std::string BillMemo(const std::string& code, const std::string& rows = "35",
                            const std::string& unitFlag = "0") {
    using namespace vyn::rpt;
    std::string m;
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kFieldCount, "8|0|7|");
    // position|column|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1", "1|1|1|2|30|100|S|F_DES|품명|품명|품명|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|6|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|" + unitFlag + "|");
    SetRptInfoValue(m, "F3", "3|3|1|1|10|100|D|F_QQTY|수량|수량|수량|0|N|R||19|7|1|");
    SetRptInfoValue(m, "F4", "4|4|2|1|12|50|D|F_MA0|단가|단가|재료비|0|D|R||19|2|1|");
    SetRptInfoValue(m, "F5", "5|4|2|1|14|50|D|F_MA|금액|금액|재료비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F6", "6|6|1|1|14|100|D|F_TOT|합계|합계|합계|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F7", "7|7|1|1|14|100|S|F_BIGO|비고|비고|비고|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F8", "8|8|1|10|10|100|D|F_LA|노무비|노무비|노무비|0|G|R||19|0|1|");
    SetRptInfoValue(m, kCField, "UY");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, rows + "|32|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|10|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "내 역 서");
    SetRptInfoValue(m, kDes, "공사명 : 시험공사");
    SetRptInfoValue(m, kOpt1, "2|1|HY|NO|");
    SetRptInfoValue(m, kBigo, "4|1|H|P|X|C|");
    return m;
}

// The cost statement: label columns F_BIMOK1, F_BIMOK2 and the item name
// joined under F1's split title, amount, share, rate basis and remark.
inline std::string CostStatementMemo() {
    using namespace vyn::rpt;
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB13");
    SetRptInfoValue(m, kFieldCount, "7|0|7|");
    SetRptInfoValue(m, "F1", "1|1|3|1|8|100|S|F_BIMOK1|구분|구분|구분/비목|0|N|C||20|0|1|");
    SetRptInfoValue(m, "F2", "2|1|3|1|8|100|S|F_BIMOK2|구분|구분|구분|0|N|C||20|0|1|");
    SetRptInfoValue(m, "F3", "3|1|3|1|24|100|S|F_BIMOK|비목|비목|비목|0|N|L||40|0|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|18|100|D|F_PRICE|금액|금액|금액|0|G|R||19|0|1|");
    SetRptInfoValue(m, "F5", "5|5|1|1|10|100|D|F_RATE|구성비|구성비|구성비|0|N|R||8|2|1|");
    SetRptInfoValue(m, "F6", "6|6|1|1|22|100|S|F_SANGUN|산출근거|산출근거|산출근거|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F7", "7|7|1|1|10|100|S|F_BIGO|비고|비고|비고|0|N|L||20|0|1|");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|10|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "공사원가계산서");
    return m;
}

} // namespace vyntest
