/*
 * Composes the default layouts of the equipment reports as memo text and registers them by report
 * code. EquipPage writes the settings the reports share and one spec a column; each layout
 * function then sets its own sort, option and line keys on top, replacing a shared value where the
 * key is the same. The builders and painters read these keys back, so the choice codes written
 * here must match the ones they compare with.
 */
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"
#include "reports/pricelists/equipreports.h"

namespace vyn::rpt {

namespace {

// A column: kind "S" text or "D" number (number kind "D" price, "G"
// amount), alone in its group, on line 1.
struct Column {
    const char* field;
    const char* title;
    // Where the column is printed, apart from its spec number, which is its place in the list: in
    // RPTE03 F_TOT is spec 5 but stands at position 6.
    int position;
    // The widths of each layout here add up to 100, as 30+18+6+9+9+9+10+9 in RPTE02; widening one
    // column means narrowing another.
    int width;
    const char* kind = "S";
    int fieldWidth = 40;
    const char* align = "L";
    // Handed to GetRptRowDecimals when a list row is painted, where "D" picks the price decimals
    // and other kinds the amount decimals.
    const char* numberKind = "N";
    int decimals = 0;
};

// The fields are told apart by their place between the bars, so a title must not hold a bar
// itself. The remarks column of RPTE02 becomes "8|8|1|1|9|100|S|F_BIGO|비고|비고|비고|0|N|L||40|0|1|".
std::string ColumnSpec(const Column& c) {
    const std::string pos = std::to_string(c.position);
    return pos + "|" + pos + "|1|1|" + std::to_string(c.width) + "|100|" + c.kind + "|" + c.field +
           "|" + c.title + "|" + c.title + "|" + c.title + "|0|" + c.numberKind + "|" + c.align +
           "||" + std::to_string(c.fieldWidth) + "|" + std::to_string(c.decimals) + "|1|";
}

// A right-aligned number column, 16 wide in the table with 3 decimals; the decimals printed are
// settled separately by the QDEC keys.
Column Amount(const char* field, const char* title, int position, int width,
              const char* numberKind = "G") {
    return {field, title, position, width, "D", 16, "R", numberKind, 3};
}

std::string EquipPage(const char* code, const char* title, const char* comment,
                      const std::vector<Column>& columns, const char* extraFields) {
    std::string m;
    const std::string n = std::to_string(columns.size());
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kRptType, "K");
    // The column count stands here twice, so 8 columns give "8|0|8|". Taking it from the list
    // keeps it in step with the specs written below.
    SetRptInfoValue(m, kFieldCount, n + "|0|" + n + "|");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    // fixed decimals|orientation|title|comment|page number|company|page style|
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|10|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, comment);
    SetRptInfoValue(m, kCField, extraFields);
    // Spec keys count from 1, so the order of the list fixes the spec numbers the builders rely
    // on.
    for (size_t k = 0; k < columns.size(); ++k)
        SetRptInfoValue(m, FSpecKey(static_cast<int>(k) + 1), ColumnSpec(columns[k]));
    // These are the decimals GetRptRowDecimals returns: by default amounts get 0 and unit prices 2
    // on material, labor and equipment rows.
    for (const char* key : {kQDecM, kQDecMa, kQDecLa, kQDecEq, kQDecCMa, kQDecCLa, kQDecCEq})
        SetRptInfoValue(m, key, "0");
    for (const char* key : {kQDecPMa, kQDecPLa, kQDecPEq})
        SetRptInfoValue(m, key, "2");
    return m;
}

// The section title and its heading above the template's lines.
std::string BasisLayout() {
    std::string m = EquipPage(
        "RPTE01", "중 기 사 용 료 산 출 기 초", "중기 산출 기초",
        {{"F_TITLE1", "구분", 1, 60, "S", 40}, {"F_TITLE2", "항목", 2, 40, "S", 20}}, "M");
    // Replaces the outline "0" that EquipPage has just written.
    SetRptInfoValue(m, kOutline, "3");
    return m;
}

std::string ListLayout() {
    std::string m = EquipPage("RPTE02", "중 기 목 록", "중기 목록",
                              {{"F_DES", "품명", 1, 30},
                               {"F_SIZE", "규격", 2, 18},
                               {"F_QUNIT", "단위", 3, 6, "S", 6, "C"},
                               Amount("F_MA", "재료비", 4, 9),
                               Amount("F_LA", "노무비", 5, 9),
                               Amount("F_EQ", "경비", 6, 9),
                               Amount("F_TOT", "합계", 7, 10),
                               {"F_BIGO", "비고", 8, 9}},
                              "CYF");
    // ListOrder acts on these codes: "C" walks the list by its first index, "N" sorts by number
    // and then code.
    SetRptInfoValue(m, kSort, "C,N|1|");
    // CD and ND ask for the code or the number beside the description, and SL for solid lines, all
    // read by the page painter.
    SetRptInfoValue(m, kOpt1, "CD,ND,SL|1|");
    return m;
}

// The amounts here are unit prices, hence kind "D" with its own decimals. The comment given is a
// starting value: ApplyEquipReportOptions replaces it by one that fits the kOpt2 choice.
std::string PriceLayout() {
    std::string m = EquipPage("RPTE05", "중 기 재 노 경 단 가", "중기 노임/자재/경비 단가",
                              {{"F_DES", "품명", 1, 28},
                               {"F_SIZE", "규격", 2, 18},
                               {"F_QUNIT", "단위", 3, 6, "S", 6, "C"},
                               Amount("F_MA", "재료비", 4, 10, "D"),
                               Amount("F_LA", "노무비", 5, 10, "D"),
                               Amount("F_EQ", "경비", 6, 10, "D"),
                               Amount("F_TOT", "합계", 7, 10, "D"),
                               {"F_BIGO", "비고", 8, 8}},
                              "CYF");
    // No sort choice: BuildRptE05 fixes the order of the rows itself, and the painter derives the
    // sub-cell from kOpt1.
    SetRptInfoValue(m, kSort, "");
    SetRptInfoValue(m, kOpt1, "CD,ND|1|");
    // PT takes labor, materials and equipment together; P1, P2 and P3 take materials, labor or
    // equipment alone, as BuildRptE05 maps them.
    SetRptInfoValue(m, kOpt2, "PT,P1,P2,P3|1|");
    SetRptInfoValue(m, kBigo, "Y,Z|1|");
    return m;
}

// Spec 1 the description and spec 5 the amount, as the builder expects;
// the unit price stands before the amount.
std::string DetailLayout() {
    std::string m = EquipPage("RPTE03", "중 기 사 용 료 산 출 내 역", "중기 산출 내역(일반)",
                              {{"F_DES", "품명", 1, 30, "S", 60},
                               {"F_SIZE", "규격", 2, 16},
                               {"F_QQTY", "수량", 3, 9, "D", 19, "R", "N", 7},
                               {"F_QUNIT", "단위", 4, 6, "S", 6, "C"},
                               Amount("F_TOT", "금액", 6, 13),
                               Amount("F_PRC", "단가", 5, 12, "D"),
                               {"F_BIGO", "비고", 7, 14}},
                              "CDY");
    SetRptInfoValue(m, kSort, "");
    SetRptInfoValue(m, kOpt1, "SL,DL|1|");
    return m;
}

// Spec 1 the description, 2 the size, 6 the amount, 7 the remarks;
// ruled rows.
std::string AnnexLayout() {
    // The price is spec 5 and the amount spec 6 here, the reverse of RPTE03, so spec numbers
    // cannot be carried from one layout to the other.
    std::string m = EquipPage("RPTE04", "중 기 사 용 료 산 출 내 역", "중기 산출 내역(부표)",
                              {{"F_DES", "품명", 1, 30, "S", 60},
                               {"F_SIZE", "규격", 2, 16},
                               {"F_QQTY", "수량", 3, 9, "D", 19, "R", "N", 7},
                               {"F_QUNIT", "단위", 4, 6, "S", 6, "C"},
                               Amount("F_PRC", "단가", 5, 12, "D"),
                               Amount("F_TOT", "금액", 6, 13),
                               {"F_BIGO", "비고", 7, 14}},
                              "CY");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kSort, "");
    SetRptInfoValue(m, kOpt1, "BF,HF,CD|1|");
    return m;
}

// Spec 1 the label, 5 the amount; the heading fields by CFIELD (code,
// annex number and rate, price in thousand won, row kind).
std::string RoadLayout() {
    // Unlike the other detail layouts this one prints the amount before the unit price and has
    // neither a size nor a remarks column.
    std::string m = EquipPage("RPTE06", "중 기 사 용 료 산 출 내 역", "산출내역(도로)",
                              {{"F_SPAR", "구분", 1, 13, "S", 10},
                               {"F_DES", "명칭", 2, 25, "S", 60},
                               {"F_QQTY", "수량", 3, 14, "D", 19, "R", "N", 7},
                               {"F_QUNIT", "단위", 4, 9, "S", 6, "C"},
                               Amount("F_TOT", "금액", 5, 21),
                               Amount("F_PRC", "단가(원)", 6, 18, "D")},
                              "CIPY");
    SetRptInfoValue(m, kLine, "36|24|1|");
    SetRptInfoValue(m, kSort, "");
    return m;
}

} // namespace

// An unknown code gives an empty text, so a code added to the loop in AddEquipReportLayouts needs
// a branch here too.
std::string EquipReportLayout(std::string_view code) {
    if (code == "RPTE01") return BasisLayout();
    if (code == "RPTE02") return ListLayout();
    if (code == "RPTE03") return DetailLayout();
    if (code == "RPTE04") return AnnexLayout();
    if (code == "RPTE06") return RoadLayout();
    if (code == "RPTE05") return PriceLayout();
    return {};
}

void AddEquipReportLayouts() {
    for (const char* code : {"RPTE01", "RPTE02", "RPTE03", "RPTE04", "RPTE05", "RPTE06"})
        AddDeliveredRptLayout(code, EquipReportLayout(code));
}

} // namespace vyn::rpt
