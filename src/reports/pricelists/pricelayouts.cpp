/*
 * Builds the delivered layouts of the price lists RPTA01 to RPTA06 as memo texts. Page writes the
 * common keys, then each builder adds its columns under F1, F2 and so on, mostly through Text and
 * Price, which fill in the usual parts and leave the joining to Spec. A builder that needs another
 * value for a common key sets it again, which has to happen after the call of Page.
 * PriceListLayout finds the builder of a code, and AddPriceListLayouts enters the results in the
 * catalogue.
 */
#include "reports/pricelists/pricelayouts.h"

#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// position|group|group size|line|width%|share|kind|field|item name|item
// title|column title|colour|number kind|align|P|field width|decimals|print|
std::string Spec(int position, int group, int line, int width, const char* kind,
                 const std::string& field, const std::string& title, const char* numberKind,
                 const char* align, int fieldWidth, int decimals, int groupSize = 1,
                 const std::string& itemTitle = {}) {
    // Without an itemTitle the column title serves as item name and item title too; the price-book
    // pairs of RPTA03 pass one, since two columns there share a title.
    const std::string item = itemTitle.empty() ? title : itemTitle;
    // Parts are known by their place alone, so a "|" inside a field or title would shift all that
    // follow. Text("F_CODE", "코드", 1, 14, 12, "C") gives
    // 1|1|1|1|14|100|S|F_CODE|코드|코드|코드|0|N|C||12|0|1| with the P part empty.
    return std::to_string(position) + "|" + std::to_string(group) + "|" +
           std::to_string(groupSize) + "|" + std::to_string(line) + "|" + std::to_string(width) +
           "|100|" + kind + "|" + field + "|" + item + "|" + item + "|" + title + "|0|" +
           numberKind + "|" + align + "||" + std::to_string(fieldWidth) + "|" +
           std::to_string(decimals) + "|1|";
}

// The position doubles as the group number, so each text column is a group of its own, of size 1.
std::string Text(const std::string& field, const std::string& title, int position, int width,
                 int fieldWidth, const char* align = "L", int line = 1) {
    return Spec(position, position, line, width, "S", field, title, "N", align, fieldWidth, 0);
}

std::string Price(const std::string& field, const std::string& title, int position, int width,
                  int line = 1) {
    return Spec(position, position, line, width, "D", field, title, "D", "R", 16, 3);
}

// The keys every price list shares.
std::string Page(const std::string& code, const std::string& fieldCount, const char* title,
                 const char* comment, const char* optionSet) {
    // The parts of fieldCount must agree with what the caller adds: F specs, V lines, columns
    // shown. RPTA04's 8|3|8| goes with F1 to F8 and V1 to V3.
    std::string m;
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kRptType, "K");
    SetRptInfoValue(m, kFieldCount, fieldCount);
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    // fixed decimals|orientation|title|comment|page number|company|page style|
    SetRptInfoValue(m, kOptionSet, optionSet);
    SetRptInfoValue(m, kFont, "굴림체|10|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, comment);
    // A default only: RPTA05 and RPTA06 set this key again after the call.
    SetRptInfoValue(m, kSort, "C,D|1|");
    return m;
}

std::string LabourPrices() {
    std::string m = Page("RPTA01", "8|0|6|", "노 임 단 가 표", "노임단가", "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, "F1", Text("F_CODE", "코드", 1, 14, 12, "C"));
    SetRptInfoValue(m, "F2", Text("F_DES", "직종명", 2, 30, 40));
    SetRptInfoValue(m, "F3", Text("F_SIZE", "규격", 3, 18, 40));
    SetRptInfoValue(m, "F4", Text("F_QUNIT", "단위", 4, 8, 6, "C"));
    SetRptInfoValue(m, "F5", Price("F_LA1", "노임단가", 5, 15));
    // Spec number and position part here: the two hidden prices take positions 7 and 8, so that
    // the remark, F8, follows the shown price at 6. The widths of the six shown columns alone make
    // 100 (14 + 30 + 18 + 8 + 15 + 15).
    SetRptInfoValue(m, "F6", Price("F_LA2", "노임단가2", 7, 15, 10));
    SetRptInfoValue(m, "F7", Price("F_LA3", "노임단가3", 8, 15, 10));
    SetRptInfoValue(m, "F8", Text("F_BIGO", "비고", 6, 15, 40));
    return m;
}

std::string MaterialPrices() {
    std::string m = Page("RPTA02", "8|0|6|", "자 재 단 가 표", "자재단가", "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, "F1", Text("F_CODE", "코드", 1, 12, 12, "C"));
    SetRptInfoValue(m, "F2", Text("F_DES", "품명", 2, 26, 40));
    SetRptInfoValue(m, "F3", Text("F_SIZE", "규격", 3, 20, 40));
    SetRptInfoValue(m, "F4", Text("F_QUNIT", "단위", 4, 7, 6, "C"));
    SetRptInfoValue(m, "F5", Price("F_MA1", "단가", 5, 15));
    SetRptInfoValue(m, "F6", Price("F_MA2", "단가2", 7, 15, 10));
    SetRptInfoValue(m, "F7", Price("F_MA3", "단가3", 8, 15, 10));
    SetRptInfoValue(m, "F8", Text("F_BIGO", "비고", 6, 20, 60));
    return m;
}

// Specs 5 to 14 are the five price-book column pairs (price and page);
// the first three are shown.
std::string MaterialList() {
    std::string m = Page("RPTA03", "16|0|12|", "자 재 조 서", "자재조서", "0|1|2|1|5|3|1|");
    SetRptInfoValue(m, "F1", Text("F_CODE", "코드", 1, 7, 12, "C"));
    SetRptInfoValue(m, "F2", Text("F_DES", "품명", 2, 15, 40));
    SetRptInfoValue(m, "F3", Text("F_SIZE", "규격", 3, 12, 40));
    SetRptInfoValue(m, "F4", Text("F_QUNIT", "단위", 4, 4, 6, "C"));
    for (int k = 1; k <= 5; ++k) {
        // The single leading zero suits one-digit numbers: the fields run from F_CS01 to F_CS05.
        const std::string n = "0" + std::to_string(k);
        const std::string book = "물가지" + std::to_string(k);
        const bool shown = k <= 3;
        // Shown pairs stand at 5 to 10. The same formula would put the fourth pair at 11 and 12,
        // where the applied price and the remark stand, so hidden pairs go to 19 to 22.
        const int position = shown ? 3 + 2 * k : 11 + 2 * k;
        const int line = shown ? 1 : 11;
        // Price and page of one book form a group of two under the book's title. For k = 3 they
        // are specs F9 and F10 at positions 9 and 10, in group 7.
        SetRptInfoValue(
            m, FSpecKey(3 + 2 * k),
            Spec(position, 4 + k, line, 10, "D", "F_CS" + n, book, "D", "R", 12, 3, 2, "가격"));
        SetRptInfoValue(
            m, FSpecKey(4 + 2 * k),
            Spec(position + 1, 4 + k, line, 4, "S", "F_PG" + n, book, "N", "C", 12, 0, 2, "면"));
    }
    // The applied price is the material's F_MA1..3, N(16,3).
    SetRptInfoValue(m, "F15", Spec(11, 15, 1, 10, "D", "F_CSJY", "적용단가", "D", "R", 16, 3));
    // The twelfth shown column completes the width: 38 for the first four, 3 x 14 for the pairs,
    // 10 for the applied price and 10 here.
    SetRptInfoValue(m, "F16", Text("F_BIGO", "비고", 12, 10, 14));
    SetRptInfoValue(m, kBigo, "B|1|");
    return m;
}

// One item of two lines: the unit prices of columns 1 and 2.
std::string ExpensePrices() {
    std::string m = Page("RPTA04", "8|3|8|", "경 비 단 가 표", "경비단가", "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, "F1", Text("F_CODE", "코드", 1, 12, 12, "C"));
    SetRptInfoValue(m, "F2", Text("F_DES", "품명", 2, 24, 40));
    SetRptInfoValue(m, "F3", Text("F_SIZE", "규격", 3, 16, 40));
    SetRptInfoValue(m, "F4", Text("F_QUNIT", "단위", 4, 6, 6, "C"));
    SetRptInfoValue(m, "F5", Price("F_MA", "재료비", 5, 10));
    SetRptInfoValue(m, "F6", Price("F_LA", "노무비", 6, 10));
    SetRptInfoValue(m, "F7", Price("F_EQ", "경비", 7, 11));
    SetRptInfoValue(m, "F8", Price("F_TOT", "합계", 8, 11));
    // line|shown below 10|item name|title|stage|colour|bold|
    SetRptInfoValue(m, "V1", "1|1|단가1|단가1||0|0|");
    SetRptInfoValue(m, "V2", "2|2|단가2|단가2||0|0|");
    // The 10 is not below 10, so this line stays off and an item keeps two lines, though the field
    // count includes it.
    SetRptInfoValue(m, "V3", "3|10|단가3|단가3||0|0|");
    SetRptInfoValue(m, kDotLine, "4|5|6|7|8|");
    return m;
}

// The analyses in their groups: the number or code before the name, the
// other in the remark.
std::string AnalysisList() {
    std::string m =
        Page("RPTA05", "8|0|8|", "일 위 대 가 목 록", "일위대가 목록표 : ", "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, "F1", Text("F_DES", "품명", 1, 34, 60));
    SetRptInfoValue(m, "F2", Text("F_SIZE", "규격", 2, 18, 40));
    SetRptInfoValue(m, "F3", Text("F_QUNIT", "단위", 3, 6, 6, "C"));
    SetRptInfoValue(m, "F4", Price("F_MA", "재료비", 4, 9));
    SetRptInfoValue(m, "F5", Price("F_LA", "노무비", 5, 9));
    SetRptInfoValue(m, "F6", Price("F_EQ", "경비", 6, 8));
    SetRptInfoValue(m, "F7", Price("F_TOT", "합계", 7, 9));
    SetRptInfoValue(m, "F8", Text("F_BIGO", "비고", 8, 7, 20));
    SetRptInfoValue(m, kCField, "CTY");
    // Takes the place of Page's choice to offer N as a third order; C stays the one selected.
    SetRptInfoValue(m, kSort, "C,D,N|1|");
    SetRptInfoValue(m, kOpt1, "HP,PP,BF|1|");
    SetRptInfoValue(m, kOpt2, "CD,ND|1|");
    return m;
}

// Each analysis as its head line and detail lines, two texts a line.
std::string AnalysisDetail() {
    std::string m =
        Page("RPTA06", "2|0|2|", "일 위 대 가 내 역", "일위대가 내역", "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, "F1", Text("F_HEAD", "코드 / 품명 / 규격", 1, 58, 100));
    SetRptInfoValue(m, "F2", Text("F_TAIL", "수량 및 산출내역", 2, 42, 254));
    SetRptInfoValue(m, kSort, "");
    // The selected number counts from 1, as a 2 over two codes shows, so C is the choice at the
    // start.
    SetRptInfoValue(m, kOpt1, "P,C|2|");
    SetRptInfoValue(m, kOpt2, "IP,NP|1|");
    return m;
}

} // namespace

std::string PriceListLayout(std::string_view code) {
    if (code == "RPTA01") return LabourPrices();
    if (code == "RPTA02") return MaterialPrices();
    if (code == "RPTA03") return MaterialList();
    if (code == "RPTA04") return ExpensePrices();
    if (code == "RPTA05") return AnalysisList();
    if (code == "RPTA06") return AnalysisDetail();
    return {};
}

void AddPriceListLayouts() {
    // This list and the codes of PriceListLayout must agree: a code without a builder there would
    // enter the catalogue with an empty memo.
    for (const char* code : {"RPTA01", "RPTA02", "RPTA03", "RPTA04", "RPTA05", "RPTA06"})
        AddDeliveredRptLayout(code, PriceListLayout(code));
}

} // namespace vyn::rpt
