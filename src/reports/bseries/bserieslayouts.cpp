#include "reports/bseries/bserieslayouts.h"

#include <initializer_list>

#include "reports/bseries/analysissheet.h"
#include "reports/bseries/appendixreport.h"
#include "reports/bseries/designchange.h"
#include "reports/bseries/linetable.h"
#include "reports/bseries/takeoffreport.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

// Column specs: position|column|group size|line|width %|share|kind|field|item
// name|item title|column title|colour|number kind|align|per project|field
// width|decimals|print|
std::string Memo(std::string_view code, const char* title,
                 std::initializer_list<const char*> columns, const char* extraFields,
                 const char* optionSet, const char* lines,
                 std::initializer_list<std::pair<const char*, const char*>> options = {}) {
    std::string m;
    SetRptInfoValue(m, kRptCode, std::string(code));
    const std::string n = std::to_string(columns.size());
    SetRptInfoValue(m, kFieldCount, n + "|0|" + n + "|");
    int i = 0;
    for (const char* c : columns)
        SetRptInfoValue(m, FSpecKey(++i), c);
    SetRptInfoValue(m, kCField, extraFields);
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, lines);
    SetRptInfoValue(m, kPageSpace, "8|4|4|4|");
    SetRptInfoValue(m, kOptionSet, optionSet);
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, "");
    for (const auto& [key, value] : options)
        SetRptInfoValue(m, key, value);
    return m;
}

// The bill of quantities and its premium copy: description, size, unit and
// quantity, then unit price and amount of material, labour, expense and
// their total, and the remark.
std::string BillMemo(std::string_view code, const char* title) {
    return Memo(code, title,
                {
                    "1|1|1|1|17|100|S|F_DES|품명|품    명|품    명|0|N|L||40|0|1|",
                    "2|2|1|1|12|100|S|F_SIZE|규격|규    격|규    격|0|N|L||40|0|1|",
                    "3|3|1|1|4|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|",
                    "4|4|1|1|7|100|D|F_QQTY|수량|수  량|수  량|0|N|R||19|7|1|",
                    "5|5|2|1|6|50|D|F_MA0|단가|단  가|재  료  비|0|D|R||19|6|1|",
                    "6|5|2|1|7|50|D|F_MA|금액|금  액|재  료  비|0|G|R||19|6|1|",
                    "7|7|2|1|6|50|D|F_LA0|단가|단  가|노  무  비|0|D|R||19|6|1|",
                    "8|7|2|1|7|50|D|F_LA|금액|금  액|노  무  비|0|G|R||19|6|1|",
                    "9|9|2|1|6|50|D|F_EQ0|단가|단  가|경      비|0|D|R||19|6|1|",
                    "10|9|2|1|7|50|D|F_EQ|금액|금  액|경      비|0|G|R||19|6|1|",
                    "11|11|2|1|6|50|D|F_TOT0|단가|단  가|합      계|0|D|R||19|6|1|",
                    "12|11|2|1|7|50|D|F_TOT|금액|금  액|합      계|0|G|R||19|6|1|",
                    "13|13|1|1|8|100|S|F_BIGO|비고|비  고|비  고|0|N|L||40|0|1|",
                },
                "CUY", "1|1|2|1|5|3|1|", "35|23|1|",
                {{kOpt1, "2|1|HY|HN|"}, {kBigo, "5|1|H|P|X|C|G|"}});
}

} // namespace

std::string BillSeriesLayout(std::string_view code) {
    if (code == "RPTB01")
        return Memo(code, "총 괄 집 계 장",
                    {
                        "1|1|1|1|22|100|S|F_DES|공종|공    종|공    종|0|N|L||40|0|1|",
                        "2|2|1|1|12|100|S|F_SIZE|규격|규    격|규    격|0|N|L||40|0|1|",
                        "3|3|1|1|5|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|",
                        "4|4|1|1|7|100|D|F_QQTY|수량|수  량|수  량|0|N|R||19|7|1|",
                        "5|5|1|1|11|100|D|F_MA|재료비|재  료  비|재  료  비|0|G|R||19|6|1|",
                        "6|6|1|1|11|100|D|F_LA|노무비|노  무  비|노  무  비|0|G|R||19|6|1|",
                        "7|7|1|1|11|100|D|F_EQ|경비|경      비|경      비|0|G|R||19|6|1|",
                        "8|8|1|1|12|100|D|F_TOT|합계|합      계|합      계|0|G|R||19|6|1|",
                        "9|9|1|1|9|100|S|F_BIGO|비고|비  고|비  고|0|N|L||40|0|1|",
                    },
                    "Y", "1|1|2|1|5|3|1|", "35|23|1|");
    if (code == "RPTB02") return BillMemo(code, "내    역    서");
    if (code == "RPTB08") return BillMemo(code, "할 증 내 역 서");
    if (code == "RPTB13")
        return Memo(code, "공사원가계산서",
                    {
                        "1|1|3|1|6|100|S|F_BIMOK1|구분|구분|구  분/비  목|0|N|C||20|0|1|",
                        "2|1|3|1|6|100|S|F_BIMOK2|구분|구분|구  분|0|N|C||20|0|1|",
                        "3|1|3|1|20|100|S|F_BIMOK|비목|비목|비  목|0|N|L||40|0|1|",
                        "4|4|1|1|18|100|D|F_PRICE|금액|금  액|금    액|0|G|R||19|0|1|",
                        "5|5|1|1|9|100|D|F_RATE|구성비|구성비|구성비(%)|0|N|R||8|2|1|",
                        "6|6|1|1|29|100|S|F_SANGUN|산출근거|산출근거|산  출  근  거|0|N|L||60|0|1|",
                        "7|7|1|1|12|100|S|F_BIGO|비고|비  고|비  고|0|N|L||20|0|1|",
                    },
                    "", "1|0|2|1|5|3|1|", "35|23|1|");
    return {};
}

void AddBillSeriesLayouts() {
    static const bool added = [] {
        for (const char* code : {"RPTB01", "RPTB02", "RPTB08", "RPTB13"})
            AddDeliveredRptLayout(code, BillSeriesLayout(code));
        for (auto& [code, memo] : AnalysisSheetLayouts())
            AddDeliveredRptLayout(code, memo);
        AddDeliveredRptLayout("RPTB04", LineTableB04Layout());
        AddDeliveredRptLayout("RPTB05", LineTableB05Layout());
        AddDeliveredRptLayout("RPTB16", LineTableB16Layout());
        AddDeliveredRptLayout("RPTB07", LineTableB07Layout());
        AddDeliveredRptLayout("RPTD11", LineTableD11Layout());
        return true;
    }();
    (void)added;
}

} // namespace vyn::rpt
