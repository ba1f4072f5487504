// The delivered layouts of the amount comparisons. Stage columns carry "P"
// in part 15: the option dialog writes the open projects' codes into their
// item names (PROJ part 2) and hides the stages beyond the open projects.

#include <algorithm>
#include <string>
#include <vector>

#include "reports/dseries/amountreports.h"
#include "reports/dseries/yearlychange.h"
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
    SetRptInfoValue(m, kDes, kCompareNameLabel);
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

// One column spec of a stage-comparison layout.
struct Col {
    int spec, position, column, group, width;
    const char* field;
    const char* itemName; // "#" : the stage's name ("<i>단계"), printed "P"
    const char* title;
    const char* numberKind;
    int line = 1;
    int print = 1;
};

std::string StageLayout(const char* code, const char* title, const char* proj,
                        const std::vector<Col>& cols) {
    std::string m;
    PageKeys(m, code, title, proj);
    int printed = 0;
    for (const Col& c : cols)
        printed += c.line < kExcludedLine ? 1 : 0;
    SetRptInfoValue(m, kFieldCount,
                    std::to_string(cols.size()) + "|0|" + std::to_string(printed) + "|");
    for (const Col& c : cols) {
        const bool text = std::string(c.numberKind) == "N";
        const std::string field = c.field;
        const bool quantity = field.rfind("F_QQTY", 0) == 0 || field == "F_QUP" ||
                              field == "F_QDOWN" || field == "F_QQTYX";
        std::string item = c.itemName;
        std::string perStage;
        if (item == "#") {
            // The stage number is the field's last digit.
            item = std::string(1, field.back()) + "단계";
            perStage = "P";
        }
        const bool number = !text || quantity;
        SetRptInfoValue(m, FSpecKey(c.spec),
                        Spec(c.position, c.column, c.group, c.line, c.width, number ? "D" : "S",
                             c.field, item.c_str(), c.title, item.c_str(),
                             quantity ? "N" : c.numberKind, number ? 'R' : 'L', perStage.c_str(),
                             number ? 19 : 40, number ? (quantity ? 7 : 6) : 0, c.print));
    }
    SetRptInfoValue(m, kBigo, "2|1|N|C|");
    return m;
}

std::string RptD02Layout() {
    std::vector<Col> cols = {
        {1, 1, 1, 1, 14, "F_DES", "품명", "품명", "N"},
        {2, 2, 2, 1, 10, "F_SIZE", "규격", "규격", "N"},
        {3, 3, 3, 1, 4, "F_QUNIT", "단위", "단위", "N"},
        {4, 4, 4, 1, 8, "F_PRC", "단가", "단가", "D"},
        {11, 8, 11, 1, 14, "F_BIGO", "비고", "비고", "N"},
        {12, 9, 12, 1, 6, "F_QQTY", "수량", "수량", "N", 12},
        {13, 10, 13, 1, 8, "F_TOTX", "금액", "금액", "G", 12},
        {14, 11, 14, 1, 8, "F_CODE", "코드", "코드", "N"},
        {15, 12, 15, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12},
    };
    static const std::string qty[] = {"F_QQTY1", "F_QQTY2", "F_QQTY3"};
    static const std::string amount[] = {"F_TOT1", "F_TOT2", "F_TOT3"};
    for (int i = 1; i <= 3; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        cols.push_back({2 * i + 3, 4 + i, 2 * i + 3, 2, 6, qty[k].c_str(), "#", "수량", "N"});
        cols.push_back({2 * i + 4, 4 + i, 2 * i + 3, 2, 8, amount[k].c_str(), "#", "금액", "G"});
    }
    std::sort(cols.begin(), cols.end(), [](const Col& a, const Col& b) { return a.spec < b.spec; });
    std::string m = StageLayout("RPTD02", "기  성 (일 반)", "1|1|0|1|3|3|", cols);
    SetRptInfoValue(m, kBigo, "2|1|D|E|M|N|");
    return m;
}

std::string RptD03Layout() {
    std::vector<Col> cols = {
        {1, 1, 1, 1, 12, "F_DES", "품명", "품명", "N"},
        {2, 2, 2, 1, 4, "F_QUNIT", "단위", "단위", "N"},
        {3, 3, 3, 1, 8, "F_CODE", "코드", "코드", "N"},
        {13, 7, 13, 2, 5, "F_QQTYX", "합계", "수량", "N"},
        {14, 7, 13, 2, 7, "F_TOTX", "합계", "금액", "G"},
        {15, 8, 15, 1, 8, "F_BIGO", "비고", "비고", "N"},
        {16, 9, 16, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12},
    };
    static const std::string qty[] = {"F_QQTY1", "F_QQTY2", "F_QQTY3"};
    static const std::string unit[] = {"F_TOT01", "F_TOT02", "F_TOT03"};
    static const std::string amount[] = {"F_TOT1", "F_TOT2", "F_TOT3"};
    for (int i = 1; i <= 3; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        cols.push_back({3 * i + 1, 3 + i, 3 * i + 1, 3, 5, qty[k].c_str(), "#", "수량", "N"});
        cols.push_back({3 * i + 2, 3 + i, 3 * i + 1, 3, 6, unit[k].c_str(), "#", "단가", "D"});
        cols.push_back({3 * i + 3, 3 + i, 3 * i + 1, 3, 7, amount[k].c_str(), "#", "금액", "G"});
    }
    std::sort(cols.begin(), cols.end(), [](const Col& a, const Col& b) { return a.spec < b.spec; });
    return StageLayout("RPTD03", "수량/단가/금액 대비", "1|1|0|1|3|3|", cols);
}

std::string RptD05Layout() {
    return StageLayout("RPTD05", "금  액  변  경", "1|1|0|1|2|3|",
                       {{1, 1, 1, 1, 16, "F_DES", "품명", "품명", "N"},
                        {2, 2, 2, 1, 12, "F_SIZE", "규격", "규격", "N"},
                        {3, 3, 3, 1, 5, "F_QUNIT", "단위", "단위", "N"},
                        {4, 4, 4, 1, 7, "F_QQTY", "수량", "수량", "N"},
                        {5, 5, 5, 1, 11, "F_TOT1", "#", "금액", "G"},
                        {6, 6, 6, 1, 11, "F_TOT2", "#", "금액", "G"},
                        {7, 7, 7, 2, 10, "F_UP", "증감", "증", "G"},
                        {8, 7, 7, 2, 10, "F_DOWN", "증감", "감", "G"},
                        {9, 8, 9, 1, 10, "F_BIGO", "비고", "비고", "N"},
                        {10, 9, 10, 1, 8, "F_CODE", "코드", "코드", "N"},
                        {11, 10, 11, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12}});
}

std::string RptD06Layout() {
    return StageLayout("RPTD06", "수  량  변  경", "1|1|0|1|2|3|",
                       {{1, 1, 1, 1, 14, "F_DES", "품명", "품명", "N"},
                        {2, 3, 2, 2, 6, "F_QQTY1", "#", "수량", "N"},
                        {3, 4, 3, 2, 6, "F_QQTY2", "#", "수량", "N"},
                        {4, 5, 4, 2, 6, "F_QUP", "수량증감", "증", "N"},
                        {5, 5, 4, 2, 6, "F_QDOWN", "수량증감", "감", "N"},
                        {6, 3, 2, 2, 9, "F_TOT1", "#", "금액", "G"},
                        {7, 4, 3, 2, 9, "F_TOT2", "#", "금액", "G"},
                        {8, 6, 8, 2, 9, "F_TUP", "금액증감", "증", "G"},
                        {9, 6, 8, 2, 9, "F_TDOWN", "금액증감", "감", "G"},
                        {10, 7, 10, 1, 8, "F_BIGO", "비고", "비고", "N"},
                        {11, 8, 11, 1, 8, "F_CODE", "코드", "코드", "N"},
                        {12, 2, 12, 1, 10, "F_SIZE", "규격", "규격", "N"},
                        {13, 9, 13, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12}});
}

std::string RptD10Layout() {
    return StageLayout("RPTD10", "전체/금회 기성", "1|1|0|1|2|3|",
                       {{1, 1, 1, 1, 13, "F_DES", "품명", "품명", "N"},
                        {2, 2, 2, 1, 10, "F_SIZE", "규격", "규격", "N"},
                        {3, 4, 3, 3, 6, "F_QQTY1", "#", "수량", "N"},
                        {4, 5, 4, 3, 6, "F_QQTY2", "#", "수량", "N"},
                        {5, 3, 5, 1, 4, "F_QUNIT", "단위", "단위", "N"},
                        {6, 4, 3, 3, 8, "F_TOT01", "#", "단가", "D"},
                        {7, 5, 4, 3, 8, "F_TOT02", "#", "단가", "D"},
                        {8, 4, 3, 3, 10, "F_TOT1", "#", "금액", "G"},
                        {9, 5, 4, 3, 10, "F_TOT2", "#", "금액", "G"},
                        {10, 6, 10, 1, 10, "F_BIGO", "비고", "비고", "N"},
                        {11, 7, 11, 1, 8, "F_CODE", "코드", "코드", "N"},
                        {12, 8, 12, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12}});
}

std::string RptD12Layout() {
    return StageLayout("RPTD12", "수량/단가/금액 변경", "1|1|0|1|2|3|",
                       {{1, 1, 1, 1, 12, "F_DES", "품명", "품명", "N"},
                        {2, 2, 2, 1, 9, "F_SIZE", "규격", "규격", "N"},
                        {3, 3, 3, 1, 4, "F_QUNIT", "단위", "단위", "N"},
                        {4, 4, 4, 1, 8, "F_CODE", "코드", "코드", "N"},
                        {5, 5, 5, 3, 5, "F_QQTY1", "#", "수량", "N"},
                        {6, 5, 5, 3, 7, "F_TOT01", "#", "단가", "D"},
                        {7, 5, 5, 3, 9, "F_TOT1", "#", "금액", "G"},
                        {8, 6, 8, 3, 5, "F_QQTY2", "#", "수량", "N"},
                        {9, 6, 8, 3, 7, "F_TOT02", "#", "단가", "D"},
                        {10, 6, 8, 3, 9, "F_TOT2", "#", "금액", "G"},
                        {11, 7, 11, 2, 5, "F_QQTYX", "증감", "수량", "N"},
                        {12, 7, 11, 2, 9, "F_TOTX", "증감", "금액", "G"},
                        {13, 8, 13, 1, 8, "F_BIGO", "비고", "비고", "N"},
                        {14, 9, 14, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12}});
}

std::string RptD15Layout() {
    return StageLayout("RPTD15", "설 계 변 경 (좌우)", "1|1|0|1|2|3|",
                       {{1, 1, 1, 1, 12, "F_DES", "품명", "품명", "N"},
                        {2, 4, 2, 3, 5, "F_QQTY1", "#", "수량", "N"},
                        {3, 5, 3, 3, 5, "F_QQTY2", "#", "수량", "N"},
                        {4, 6, 4, 3, 5, "F_QUP", "증감", "증", "N"},
                        {5, 6, 4, 3, 5, "F_QDOWN", "증감", "감", "N"},
                        {6, 4, 2, 3, 8, "F_TOT1", "#", "금액", "G"},
                        {7, 5, 3, 3, 8, "F_TOT2", "#", "금액", "G"},
                        {8, 6, 4, 3, 8, "F_TOTX", "증감", "금액", "G"},
                        {9, 5, 3, 3, 7, "F_TOT02", "#", "단가", "D"},
                        {10, 4, 2, 3, 7, "F_TOT01", "#", "단가", "D"},
                        {11, 2, 11, 1, 8, "F_SIZE", "규격", "규격", "N"},
                        {12, 3, 12, 1, 4, "F_QUNIT", "단위", "단위", "N"},
                        {13, 7, 13, 1, 7, "F_BIGO", "비고", "비고", "N"},
                        {14, 8, 14, 1, 7, "F_CODE", "코드", "코드", "N"},
                        {15, 9, 15, 1, 8, "F_SCODE", "시설코드", "시설코드", "N", 12}});
}

// ---- the stage-line design changes and the price escalation ----

// A number column of the stage-line layouts: price "D", amount "G", quantity "N".
std::string NumberSpec(int position, int column, int group, int width, const char* field,
                       const char* itemTitle, const char* columnTitle, const char* numberKind,
                       int decimals) {
    return Spec(position, column, group, 1, width, "D", field, itemTitle, itemTitle, columnTitle,
                numberKind, 'R', "", 19, decimals, 1);
}

std::string TextSpec(int position, int width, const char* field, const char* title, char align,
                     int fieldWidth) {
    return Spec(position, position, 1, 1, width, "S", field, title, title, title, "N", align, "",
                fieldWidth, 0, 1);
}

// F4 .. F13 of RPTD04 and RPTD13 from print position `first`: quantity,
// unit price and amount, then the material, labour and expense groups
// (unit price, amount) and the remark.
void StageRowColumns(std::string& m, int first) {
    SetRptInfoValue(m, "F4", NumberSpec(first, first, 1, 6, "F_QQTY", "수량", "수량", "N", 7));
    SetRptInfoValue(m, "F5",
                    NumberSpec(first + 1, first + 1, 1, 7, "F_TOT0", "단가", "단가", "D", 6));
    SetRptInfoValue(m, "F6",
                    NumberSpec(first + 2, first + 2, 1, 8, "F_TOT", "금액", "금액", "G", 6));
    const char* groups[] = {"재료비", "노무비", "경비"};
    const char* fields[][2] = {{"F_MA0", "F_MA"}, {"F_LA0", "F_LA"}, {"F_EQ0", "F_EQ"}};
    for (int k = 0; k < 3; ++k) {
        const int pos = first + 3 + k;
        SetRptInfoValue(m, FSpecKey(7 + 2 * k),
                        NumberSpec(pos, pos, 2, 6, fields[k][0], "단가", groups[k], "D", 6));
        SetRptInfoValue(m, FSpecKey(8 + 2 * k),
                        NumberSpec(pos, pos, 2, 7, fields[k][1], "금액", groups[k], "G", 6));
    }
    SetRptInfoValue(m, "F13", TextSpec(first + 6, 8, "F_BIGO", "비고", 'R', 40));
    SetRptInfoValue(m, "F14", TextSpec(first + 7, 6, "F_CODE", "코드", 'L', 14));
}

void StageLineKeys(std::string& m, const char* code, const char* title, const char* proj,
                   const char* des) {
    PageKeys(m, code, title, proj);
    SetRptInfoValue(m, kCField, "YD");
    SetRptInfoValue(m, kLine, "35|32|1|");
    SetRptInfoValue(m, kSort, "2|1|C|N|");
    SetRptInfoValue(m, kBigo, "4|1|M|G|N|O|");
    SetRptInfoValue(m, kDes, des);
}

std::string RptD04Layout() {
    std::string m;
    StageLineKeys(m, "RPTD04", "설 계 변 경 (상하)", "1|0|1|1|4|4|",
                  "1단:원설계단가1, 2단:1차설계변경, 3단:2차설계변경, 4단:3차설계변경");
    SetRptInfoValue(m, kFieldCount, "14|4|14|");
    SetRptInfoValue(m, "F1", TextSpec(1, 13, "F_DES", "품명", 'L', 40));
    SetRptInfoValue(m, "F2", TextSpec(2, 9, "F_SIZE", "규격", 'L', 40));
    SetRptInfoValue(m, "F3", TextSpec(3, 4, "F_QUNIT", "단위", 'C', 6));
    StageRowColumns(m, 4);
    SetRptInfoValue(m, kDotLine, "10|4|5|6|7|8|9|10|11|12|13|");
    const char* titles[] = {"원설계", "1차설계변경", "2차설계변경", "3차설계변경"};
    for (int i = 1; i <= 4; ++i)
        SetRptInfoValue(m, VSpecKey(i),
                        std::to_string(i) + "|1|" + titles[i - 1] + "||P|" +
                            (i == 1 ? "0" : "8388608") + "|0|");
    return m;
}

std::string RptD13Layout() {
    std::string m;
    StageLineKeys(m, "RPTD13", "설 계 변 경 (종합)", "1|0|1|1|6|6|",
                  "1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경, "
                  "5단:2차설계계획, 6단:2차설계변경, 7단:3차설계계획, 8단:3차설계변경");
    SetRptInfoValue(m, kFieldCount, "15|8|15|");
    SetRptInfoValue(m, "F1", TextSpec(2, 11, "F_DES", "품명", 'L', 40));
    SetRptInfoValue(m, "F2", TextSpec(3, 8, "F_SIZE", "규격", 'L', 40));
    SetRptInfoValue(m, "F3", TextSpec(4, 4, "F_QUNIT", "단위", 'C', 6));
    StageRowColumns(m, 5);
    SetRptInfoValue(m, "F15", TextSpec(1, 3, "F_GUBUN", "구분", 'C', 4));
    SetRptInfoValue(m, kDotLine, "11|4|5|6|7|8|9|10|11|12|13|15|");
    const char* titles[] = {"전체설계계획", "전체설계변경", "1차설계계획", "1차설계변경",
                            "2차설계계획",  "2차설계변경",  "3차설계계획", "3차설계변경"};
    for (int i = 1; i <= 8; ++i)
        SetRptInfoValue(m, VSpecKey(i),
                        std::to_string(i) + "|1|" + titles[i - 1] + "||P|" +
                            (i % 2 == 0 ? "8388608" : "0") + "|" + (i <= 2 ? "1" : "0") + "|");
    return m;
}

std::string RptD08Layout() {
    std::string m;
    PageKeys(m, "RPTD08", "물 가 연 동 제", "1|0|0|1|4|4|");
    SetRptInfoValue(m, kLine, "35|35|1|");
    SetRptInfoValue(m, kFieldCount, "16|0|16|");
    SetRptInfoValue(m, "F1", TextSpec(1, 13, "F_DES", "품명", 'L', 40));
    SetRptInfoValue(m, "F2", TextSpec(2, 9, "F_SIZE", "규격", 'L', 40));
    SetRptInfoValue(m, "F3", TextSpec(3, 3, "F_QUNIT", "단위", 'C', 6));
    SetRptInfoValue(m, "F4", NumberSpec(4, 4, 1, 5, "F_QQTY", "수량", "수량", "N", 7));
    SetRptInfoValue(m, "F5", TextSpec(5, 4, "F_BIMOK", "구분", 'C', 10));
    // The unit price and amount groups: stage 1 (A), stage 2 (B), stage 4
    // (E) and their sum (F).
    const struct {
        int spec, position;
        const char *unit, *amount, *title;
    } groups[] = {{6, 6, "F_TOT01", "F_TOT1", "기준"},
                  {8, 7, "F_TOT02", "F_TOT2", "현재"},
                  {12, 10, "F_TOT03", "F_TOT3", "등락금액"},
                  {14, 11, "F_CV", "F_CC", "적용"}};
    for (const auto& g : groups) {
        SetRptInfoValue(m, FSpecKey(g.spec),
                        NumberSpec(g.position, g.position, 2, 5, g.unit, "단가", g.title, "D", 6));
        SetRptInfoValue(
            m, FSpecKey(g.spec + 1),
            NumberSpec(g.position, g.position, 2, 7, g.amount, "금액", g.title, "G", 6));
    }
    SetRptInfoValue(m, "F10", NumberSpec(8, 8, 1, 5, "F_UDV", "단가", "등락된단가", "D", 6));
    SetRptInfoValue(m, "F11", NumberSpec(9, 9, 1, 5, "F_UDP", "등락율", "등락율", "2", 2));
    SetRptInfoValue(m, "F16", TextSpec(12, 6, "F_CODE", "코드", 'L', 14));
    SetRptInfoValue(m, kDotLine, "11|5|6|7|8|9|10|11|12|13|14|15|");
    SetRptInfoValue(m, kBigo, "");
    return m;
}
} // namespace

std::string ComparisonLayout(std::string_view code) {
    if (code == "RPTD01") return RptD01Layout();
    if (code == "RPTD09") return RptD09Layout();
    if (code == "RPTD02") return RptD02Layout();
    if (code == "RPTD03") return RptD03Layout();
    if (code == "RPTD05") return RptD05Layout();
    if (code == "RPTD06") return RptD06Layout();
    if (code == "RPTD10") return RptD10Layout();
    if (code == "RPTD12") return RptD12Layout();
    if (code == "RPTD15") return RptD15Layout();
    if (code == "RPTD07") return YearlyChangeLayout();
    if (code == "RPTD04") return RptD04Layout();
    if (code == "RPTD13") return RptD13Layout();
    if (code == "RPTD08") return RptD08Layout();
    return {};
}

void AddComparisonLayouts() {
    for (const char* code :
         {"RPTD01", "RPTD09", "RPTD02", "RPTD03", "RPTD05", "RPTD06", "RPTD10", "RPTD12", "RPTD15"})
        AddDeliveredRptLayout(code, ComparisonLayout(code));
    AddDeliveredRptLayout("RPTD07", YearlyChangeLayout());
    for (const char* code : {"RPTD04", "RPTD13", "RPTD08"})
        AddDeliveredRptLayout(code, ComparisonLayout(code));
}

} // namespace vyn::rpt
