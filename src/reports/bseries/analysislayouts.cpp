/*
 * Builds the default layout texts of six reports as key and value entries, and returns them paired
 * with their report codes. The four sheet reports share one thirteen-column layout and differ in
 * title and in the choices for the second option; the summary and the unit conversion have their
 * own columns. The builders address columns by these F numbers, so moving a column here means
 * changing the builders too.
 */
#include "reports/bseries/analysissheet.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// The parts a layout shares: page, fonts, labels.
void PageKeys(std::string& m, const std::string& code, const std::string& title,
              const std::string& orientation) {
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kRptType, "K");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|25|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    // The second part is the one that varies: "1" for the sheets and the unit conversion, "0" for
    // the appendix summary.
    SetRptInfoValue(m, kOptionSet, "1|" + orientation + "|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, "");
}

// A sheet layout: description, size, unit, quantity, the three parts and
// the total each as unit price and amount, remark.
std::string SheetLayout(const std::string& code, const std::string& title,
                        const std::string& opt2) {
    std::string m;
    PageKeys(m, code, title, "1");
    // Thirteen specs follow: F1 to F4, eight from the loop, and F13.
    SetRptInfoValue(m, kFieldCount, "13|0|13|");
    // position|group|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1", "1|1|1|1|17|100|S|F_DES|품명|품명|품    명|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|11|100|S|F_SIZE|규격|규격|규    격|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F3", "3|3|1|1|4|100|S|F_QUNIT|단위|단위|단위|0|N|C||10|0|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|6|100|D|F_QQTY|수량|수량|수량|0|N|R||19|7|1|");
    // The order fixes the column numbers: material 5 and 6, labour 7 and 8, expenses 9 and 10,
    // total 11 and 12. The line and total rows are written by these numbers.
    const char* parts[][3] = {{"F_MA0", "F_MA", "재 료 비"},
                              {"F_LA0", "F_LA", "노 무 비"},
                              {"F_EQ0", "F_EQ", "경    비"},
                              {"F_TOT0", "F_TOT", "합    계"}};
    int n = 5;
    for (const auto& p : parts) {
        // Both columns of a pair carry the first one's number as group, with group size 2. For n =
        // 5 this gives F5 starting "5|5|2|" and F6 starting "6|5|2|".
        const std::string g = std::to_string(n);
        SetRptInfoValue(m, FSpecKey(n),
                        g + "|" + g + "|2|1|6|50|D|" + p[0] + "|단가|단가|" + p[2] +
                            "|0|D|R||19|6|1|");
        SetRptInfoValue(m, FSpecKey(n + 1),
                        std::to_string(n + 1) + "|" + g + "|2|1|7|50|D|" + p[1] + "|금액|금액|" +
                            p[2] + "|0|G|R||19|6|1|");
        n += 2;
    }
    SetRptInfoValue(m, "F13", "13|13|1|1|10|100|S|F_BIGO|비고|비고|비    고|0|N|L||60|0|1|");
    SetRptInfoValue(m, kCField, "UQ2Y");
    // BuildSheets takes C as code order and anything else as number order.
    SetRptInfoValue(m, kSort, "C,N|2|");
    // The codes SeparateTables tests: NC keeps a sheet together, P starts a new page, C puts a
    // blank row between.
    SetRptInfoValue(m, kOpt1, "NC,P,C|1|");
    SetRptInfoValue(m, kOpt2, opt2);
    SetRptInfoValue(m, kBigo, "C,H|2|");
    // Parts 2 and 3 are the first and last code, empty for no limit; parts 4 and 5 are the first
    // and last number, here 1 to 9999.
    SetRptInfoValue(m, kPrintScope, "0|||1|9999|");
    return m;
}

std::string AppendixSummaryLayout() {
    std::string m;
    PageKeys(m, "RPTB06", "별  표  총  괄", "0");
    SetRptInfoValue(m, kFieldCount, "7|0|7|");
    SetRptInfoValue(m, "F1", "1|1|1|1|34|100|S|F_DES|품명|품명|품    명|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|20|100|S|F_SIZE|규격|규격|규    격|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F3", "3|3|1|1|7|100|S|F_QUNIT|단위|단위|단위|0|N|C||10|0|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|10|100|D|F_QQTY|수량|수량|수    량|0|N|R||19|7|1|");
    SetRptInfoValue(m, "F5", "5|5|1|1|16|100|S|F_BIGO|비고|비고|비    고|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F6", "6|6|1|1|13|100|S|F_CODE1|코드|코드|코    드|0|N|L||12|0|1|");
    // The print flag is 0, so SheetWriter leaves this column unfilled.
    SetRptInfoValue(m, "F7", "7|7|1|10|10|100|S|F_CODE|코드|코드|코드|0|N|L||12|0|0|");
    SetRptInfoValue(m, kCField, "Y");
    SetRptInfoValue(m, kSort, "C,N|1|");
    SetRptInfoValue(m, kOpt1, "NC,P,C|1|");
    // Chooses the prefix before the table number when the summary runs in number order.
    SetRptInfoValue(m, kOpt2, "BP,SK|1|");
    SetRptInfoValue(m, kPrintScope, "0|||1|9999|");
    return m;
}

std::string UnitConversionLayout() {
    std::string m;
    PageKeys(m, "RPTB12", "일위대가 단위변환", "1");
    SetRptInfoValue(m, kFieldCount, "10|0|10|");
    SetRptInfoValue(m, "F1", "1|1|1|1|10|100|S|F_CODE|코드|코드|일위대가|0|N|L||12|0|1|");
    SetRptInfoValue(m, "F2", "2|2|1|1|6|100|D|F_SEQ|순번|순번|순번|0|N|R||5|0|1|");
    SetRptInfoValue(m, "F3", "3|3|1|1|10|100|S|F_CODE1|자재|자재|자재코드|0|N|L||12|0|1|");
    SetRptInfoValue(m, "F4", "4|4|1|1|22|100|S|F_DES|품명|품명|품    명|0|N|L||60|0|1|");
    SetRptInfoValue(m, "F5", "5|5|1|1|18|100|S|F_SIZE|규격|규격|규    격|0|N|L||60|0|1|");
    // F6 and F7 form group 6 under one title: the line's unit beside the material's unit. F8 and
    // F9 pair the two conversion factors in the same way.
    SetRptInfoValue(m, "F6", "6|6|2|1|6|50|S|F_QUNIT|일위|일위|단    위|0|N|C||6|0|1|");
    SetRptInfoValue(m, "F7", "7|6|2|1|6|50|S|F_MUNIT|자재|자재|단    위|0|N|C||6|0|1|");
    SetRptInfoValue(m, "F8", "8|8|2|1|7|50|S|F_QMOD|할증|할증|변환계수|0|N|R||20|0|1|");
    SetRptInfoValue(m, "F9", "9|8|2|1|7|50|S|F_QVAL|환산|환산|변환계수|0|N|R||20|0|1|");
    SetRptInfoValue(m, "F10", "10|10|1|1|8|100|S|F_BIGO|비고|비고|비    고|0|N|L||60|0|1|");
    // No sort or scope is set, because BuildRptB12 runs through all detail lines in code order.
    return m;
}

} // namespace

// The sub-sheet reports RPTB10 and RPTB15 offer BF as a third choice, which switches the builder
// to sub-sheet numbering.
std::vector<std::pair<std::string, std::string>> AnalysisSheetLayouts() {
    return {{"RPTB03", SheetLayout("RPTB03", "일 위 대 가 표", "HP,PP|1|")},
            {"RPTB10", SheetLayout("RPTB10", "일 위 대 가 표", "HP,PP,BF|3|")},
            {"RPTB14", SheetLayout("RPTB14", "공 종 별 일 위 대 가 표", "HP,PP|1|")},
            {"RPTB15", SheetLayout("RPTB15", "공 종 별 일 위 대 가 표", "HP,PP,BF|3|")},
            {"RPTB06", AppendixSummaryLayout()},
            {"RPTB12", UnitConversionLayout()}};
}

} // namespace vyn::rpt
