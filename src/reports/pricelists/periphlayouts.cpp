/*
 * Builds the delivered layouts of the take-off, formula, landscaping and budget reports, each as
 * one memo text of keys and values. A list function takes the shared page keys from ListPage,
 * appends its column specs and, where an order can be chosen, the sort key, and Memo joins the
 * pairs. The budget statements hand their pairs straight to Memo, having no columns.
 * PeripheryLayout picks the function by report code, and AddPeripheryLayouts enters the results in
 * the catalogue; nothing is kept between calls.
 */
#include "reports/pricelists/periphlayouts.h"

#include <utility>
#include <vector>

#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

using Keys = std::vector<std::pair<const char*, std::string>>;

// The pairs are set one by one in the order of the vector, so page keys come before the specs a
// list appends.
std::string Memo(const Keys& keys) {
    std::string memo;
    for (const auto& [key, value] : keys)
        SetRptInfoValue(memo, key, value);
    return memo;
}

// The page of a portrait list: rules, 35 rows, margins, fonts, title at the
// top centre, comment top left, "- n -" bottom centre, company bottom right.
Keys ListPage(const char* code, const char* fieldCount, const char* title, const char* comment,
              const char* outline) {
    // No sort key is set here, since RPTQ99 offers no choice; the other lists append their own.
    // The first part of fieldCount must match the specs the caller appends, the third the columns
    // it shows.
    return {{kRptCode, code},
            {kRptType, "K"},
            {kFieldCount, fieldCount},
            {kOutline, outline},
            {kLine, "35|23|1|"},
            {kPageSpace, "8|0|4|4|"},
            {kOptionSet, "0|0|2|1|5|3|1|"},
            {kFont, "굴림체|10|100|0|129|"},
            {kTitleFont, "굴림체|16|100|0|129|"},
            {kTitle, title},
            {kDes, comment}};
}

// Spec parts: position|group|group size|line|width%|share|kind|field|item
// name|item title|column title|colour|number kind|align|P|field width|
// decimals|print|
std::string TakeOffList() {
    Keys k = ListPage("RPTA07", "6|0|6|", "수 량 산 출 목 록", "수량산출목록", "0");
    // The width parts share out the whole line, 13 + 29 + 24 + 14 + 7 + 13 = 100, so a wider
    // column must take its percent from another.
    k.insert(k.end(), {{"F1", "1|1|1|1|13|100|S|F_CODE|코드|코드|코드|0|N|C||12|0|1|"},
                       {"F2", "2|2|1|1|29|100|S|F_DES|품명|품명|품명|0|N|L||60|0|1|"},
                       {"F3", "3|3|1|1|24|100|S|F_SIZE|규격|규격|규격|0|N|L||60|0|1|"},
                       {"F4", "4|4|1|1|14|100|D|F_QTY|수량|수량|수량|0|N|R||19|7|1|"},
                       {"F5", "5|5|1|1|7|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|"},
                       {"F6", "6|6|1|1|13|100|S|F_BIGO|비고|비고|비고|0|N|L||60|0|1|"},
                       {kSort, "C,D|1|"}});
    return Memo(k);
}

std::string FormulaList() {
    Keys k = ListPage("RPTS01", "4|0|4|", "장비공식-매크로 목록", "공식목록", "0");
    // BuildRptS01 copies these fields by name; one that the library or the report table lacks is
    // skipped by ListWriter::Copy without a message.
    k.insert(k.end(), {{"F1", "1|1|1|1|15|100|S|F_CODE|코드|코드|코드|0|N|C||12|0|1|"},
                       {"F2", "2|2|1|1|40|100|S|F_DES|명칭|명칭|명칭|0|N|L||60|0|1|"},
                       {"F3", "3|3|1|1|35|100|S|F_SIZE|규격|규격|규격|0|N|L||60|0|1|"},
                       {"F4", "4|4|1|1|10|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|"},
                       {kSort, "C,D|1|"}});
    return Memo(k);
}

// The heading row carries the formula (code, name, size, unit); its text
// lines run over the first three columns (F_MEMO through CFIELD "M").
std::string FormulaDetail() {
    Keys k = ListPage("RPTS02", "5|0|4|", "장비공식-매크로 내역", "공식내역", "3");
    // F5 must stay the last spec: BuildRptS02 copies the fields before it and writes the text into
    // F_MEMO itself. Position 0 keeps F5 out of the columns, hence 5 specs but 4 columns in the
    // field count, whose widths make 15 + 40 + 35 + 10 = 100.
    k.insert(k.end(), {{"F1", "1|1|1|1|15|100|S|F_CODE|코드|코드|코드|0|N|L||12|0|1|"},
                       {"F2", "2|2|1|1|40|100|S|F_DES|명칭|명칭|명칭|0|N|L||60|0|1|"},
                       {"F3", "3|3|1|1|35|100|S|F_SIZE|규격|규격|규격|0|N|L||60|0|1|"},
                       {"F4", "4|4|1|1|10|100|S|F_QUNIT|단위|단위|단위|0|N|L||6|0|1|"},
                       {"F5", "0|5|1|10|0|100|M|F_MEMO|내용|내용|내용|0|N|L||10|0|1|"},
                       {kCField, "M"},
                       {kSort, "C,D|1|"}});
    return Memo(k);
}

// The columns of QtyJ.dbf the landscaping report shows.
std::string LandscapingQuantities() {
    Keys k = ListPage("RPTQ99", "7|0|7|", "수 량 산 출 (조 경)", "수량산출(조경)", "0");
    k.insert(k.end(), {{"F1", "1|1|1|1|11|100|S|F_CODE2|코드|코드|코드|0|N|C||12|0|1|"},
                       {"F2", "2|2|1|1|20|100|S|F_DES|품명|품명|품명|0|N|L||60|0|1|"},
                       {"F3", "3|3|1|1|14|100|S|F_SIZE|규격|규격|규격|0|N|L||60|0|1|"},
                       {"F4", "4|4|1|1|28|100|S|F_FORM|산출식|산출식|산출식|0|N|L||100|0|1|"},
                       {"F5", "5|5|1|1|11|100|D|F_QTY|수량|수량|수량|0|N|R||19|7|1|"},
                       {"F6", "6|6|1|1|6|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|"},
                       {"F7", "7|7|1|1|10|100|S|F_BIGO|비고|비고|비고|0|N|L||40|0|1|"}});
    return Memo(k);
}

// No columns: the table holds F_NUM, F_ITEM, F_COST and F_BIGO (CFIELD);
// the page is painted by the statement's own painter.
std::string BudgetStatement(const char* code, const char* title) {
    // The field count is all zeros to agree with the absence of F specs; the two statements differ
    // only in code and title.
    return Memo({{kRptCode, code},
                 {kRptType, "K"},
                 {kFieldCount, "0|0|0|"},
                 {kCField, "NIOB"},
                 {kLine, "35|23|1|"},
                 {kPageSpace, "8|0|4|4|"},
                 {kOptionSet, "0|0|0|0|0|0|1|"},
                 {kFont, "굴림체|11|100|0|129|"},
                 {kTitleFont, "굴림체|16|100|0|129|"},
                 {kTitle, title}});
}

} // namespace

std::string PeripheryLayout(std::string_view code) {
    if (code == "RPTA07") return TakeOffList();
    if (code == "RPTS01") return FormulaList();
    if (code == "RPTS02") return FormulaDetail();
    if (code == "RPTQ99") return LandscapingQuantities();
    if (code == "RPTB09") return BudgetStatement("RPTB09", "공사비예산서(KOPEC)");
    if (code == "RPTB11") return BudgetStatement("RPTB11", "공사비예산서(한전)");
    return {};
}

void AddPeripheryLayouts() {
    // A new code belongs both here and in PeripheryLayout: listed only here, it would be added
    // with an empty memo.
    for (const char* code : {"RPTA07", "RPTS01", "RPTS02", "RPTQ99", "RPTB09", "RPTB11"})
        AddDeliveredRptLayout(code, PeripheryLayout(code));
}

} // namespace vyn::rpt
