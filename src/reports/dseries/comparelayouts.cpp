// The delivered layouts of the amount comparisons. Stage columns carry "P"
// in part 15: the option dialog writes the open projects' codes into their
// item names (PROJ part 2) and hides the stages beyond the open projects.

#include "reports/dseries/amountreports.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// position|column|group size|line|width%|share|kind|field|item name|item
// title|column title|colour|number kind|align|P|field width|decimals|print|
std::string Spec(int position, int column, int group, int line, int width, const char* kind,
                 const char* field, const char* itemName, const char* itemTitle,
                 const char* columnTitle, const char* numberKind, char align, const char* perStage,
                 int fieldWidth, int decimals, int print) {
    return std::to_string(position) + "|" + std::to_string(column) + "|" + std::to_string(group) +
           "|" + std::to_string(line) + "|" + std::to_string(width) + "|100|" + kind + "|" + field +
           "|" + itemName + "|" + itemTitle + "|" + columnTitle + "|0|" + numberKind + "|" +
           std::string(1, align) + "|" + perStage + "|" + std::to_string(fieldWidth) + "|" +
           std::to_string(decimals) + "|" + std::to_string(print) + "|";
}

void PageKeys(std::string& m, const char* code, const char* title, const char* proj) {
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kCField, "Y");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|1|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, "공사명 : ");
    SetRptInfoValue(m, kSort, "1|1|C|");
    SetRptInfoValue(m, kPrintScope, "1|||1|999999999|");
    SetRptInfoValue(m, kOpt1, "2|1|NP|IP|");
    SetRptInfoValue(m, kOpt2, "3|1|SL|DL|NL|");
    SetRptInfoValue(m, kProj, proj);
    SetRptInfoValue(m, kProjList, "||||||");
}

void ItemColumns(std::string& m) {
    SetRptInfoValue(
        m, "F1",
        Spec(1, 1, 1, 1, 13, "S", "F_DES", "품명", "품명", "품명", "N", 'L', "", 40, 0, 1));
    SetRptInfoValue(
        m, "F2",
        Spec(2, 2, 1, 1, 10, "S", "F_SIZE", "규격", "규격", "규격", "N", 'L', "", 40, 0, 1));
    SetRptInfoValue(
        m, "F3",
        Spec(3, 3, 1, 1, 4, "S", "F_QUNIT", "단위", "단위", "단위", "N", 'C', "", 6, 0, 1));
    SetRptInfoValue(
        m, "F4",
        Spec(4, 4, 1, 1, 6, "D", "F_QQTY", "수량", "수량", "수량", "N", 'R', "", 19, 7, 9));
}

std::string RptD01Layout() {
    std::string m;
    PageKeys(m, "RPTD01", "금  액  대  비", "1|1|0|1|4|3|");
    SetRptInfoValue(m, kFieldCount, "15|0|13|");
    ItemColumns(m);
    for (int i = 1; i <= 4; ++i) {
        const std::string stage = std::to_string(i);
        const int unit = 2 * i + 3, amount = 2 * i + 4;
        const int line = i <= 3 ? 1 : 11;
        const std::string name = stage + "단계";
        SetRptInfoValue(m, FSpecKey(unit),
                        Spec(4 + i, unit, 2, line, 7, "D", ("F_TOT0" + stage).c_str(), name.c_str(),
                             "단가", "단가", "D", 'R', "P", 19, 6, 1));
        SetRptInfoValue(m, FSpecKey(amount),
                        Spec(4 + i, unit, 2, line, 9, "D", ("F_TOT" + stage).c_str(), name.c_str(),
                             "금액", "금액", "G", 'R', "P", 19, 6, 1));
    }
    SetRptInfoValue(
        m, "F13",
        Spec(9, 13, 1, 1, 10, "S", "F_BIGO", "비고", "비고", "비고", "N", 'L', "", 40, 0, 1));
    SetRptInfoValue(
        m, "F14",
        Spec(10, 14, 1, 11, 8, "S", "F_CODE", "코드", "코드", "코드", "N", 'L', "", 14, 0, 1));
    SetRptInfoValue(m, "F15",
                    Spec(11, 15, 1, 12, 8, "S", "F_SCODE", "시설코드", "시설코드", "시설코드", "N",
                         'L', "", 11, 0, 1));
    SetRptInfoValue(m, kBigo, "2|1|N|C|");
    return m;
}

std::string RptD09Layout() {
    std::string m;
    PageKeys(m, "RPTD09", "목록 금액 대비", "1|1|0|1|6|3|");
    SetRptInfoValue(m, kFieldCount, "12|0|12|");
    ItemColumns(m);
    for (int i = 1; i <= 6; ++i) {
        const std::string stage = std::to_string(i);
        const std::string name = stage + "단계";
        SetRptInfoValue(m, FSpecKey(4 + i),
                        Spec(4 + i, 4 + i, 1, i <= 3 ? 1 : 11, 10, "D", ("F_TOT" + stage).c_str(),
                             name.c_str(), "금액", "금액", "G", 'R', "P", 19, 6, 1));
    }
    SetRptInfoValue(
        m, "F11",
        Spec(11, 11, 1, 1, 10, "S", "F_BIGO", "비고", "비고", "비고", "N", 'L', "", 40, 0, 1));
    SetRptInfoValue(
        m, "F12",
        Spec(12, 12, 1, 11, 8, "S", "F_CODE", "코드", "코드", "코드", "N", 'L', "", 14, 0, 1));
    return m;
}

} // namespace

std::string ComparisonLayout(std::string_view code) {
    if (code == "RPTD01") return RptD01Layout();
    if (code == "RPTD09") return RptD09Layout();
    return {};
}

void AddComparisonLayouts() {
    for (const char* code : {"RPTD01", "RPTD09"})
        AddDeliveredRptLayout(code, ComparisonLayout(code));
}

} // namespace vyn::rpt
