#include "core/jibtemplate.h"

namespace vyn {

namespace {

struct TemplateRow {
    const char* var;
    const char* name;
    const char* formula;
    double rate;
    const char* sos;
    const char* tag;
};

// The shipped sheet: material, labour and expense groups with their detail
// rows, the net construction cost, then overheads, profit and totals; the
// last row is the total. Rates left 0 are filled from the yearly overhead
// rates and the statutory rates when the sheet is built. Figures given:
//  - 일반관리비 6 %: the upper limit of the general administration rate for
//    construction works, 「국가를 당사자로 하는 계약에 관한 법률 시행규칙」
//    제8조 (2024);
//  - 이윤 15 %: the upper limit of the profit rate for construction works,
//    same article (2024);
//  - 부가가치세 10 %: 「부가가치세법」 제30조 (세율, 2024).
// 안전관리비 takes 재료비 and 직접노무비 as its base (산업안전보건관리비 계상
// 및 사용기준, 고용노동부 고시); its rate and base amount come from the
// overhead-rate tables.
const TemplateRow kRows[] = {
    {"A", "재료비", "", 0, "", ""},
    {"A01", "직접재료비", "", 0, "", "MA"},
    {"A02", "간접재료비", "", 0, "", ""},
    {"B", "노무비", "", 0, "", ""},
    {"B01", "직접노무비", "", 0, "", "LA"},
    {"B02", "간접노무비", "B01", 0, "", "간노"},
    {"C", "경비", "", 0, "", ""},
    {"C01", "기계경비", "", 0, "", "EQ"},
    {"C02", "산재보험료", "B", 0, "", "산보"},
    {"C03", "고용보험료", "B", 0, "", "고보"},
    {"C04", "안전관리비", "A + B01", 0, "", "안관"},
    {"C05", "퇴직공제부금", "B01", 0, "", "퇴부"},
    {"C06", "환경보전비", "A + B + C01", 0, "", "환보"},
    {"C07", "기타경비", "A + B", 0, "", "기경"},
    {"ABC", "순공사원가", "A + B + C", 100, "*", ""},
    {"D01", "일반관리비", "ABC", 6, "", "일관"},
    {"D02", "이윤", "B + C + D01", 15, "", "이윤"},
    {"D03", "총원가", "ABC + D01 + D02", 100, "*", ""},
    {"D04", "부가가치세", "D03", 10, "", ""},
    {"D05", "총공사비", "D03 + D04", 100, "*", ""},
};

std::string NoBlanks(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

} // namespace

TableDef JibTemplateDefinition() {
    TableDef t{"Jib",
               {{"F_Order", 'C', 3, 0},
                {"F_Bimok", 'C', 60, 0},
                {"F_Bimok1", 'C', 60, 0},
                {"F_Bimok2", 'C', 60, 0},
                {"F_Rate", 'N', 19, 9},
                {"F_Sos", 'C', 1, 0},
                {"F_Var", 'C', 3, 0},
                {"F_F", 'C', 60, 0},
                {"F_Bigo", 'C', 40, 0}},
               {},
               {}};
    for (const TemplateRow& r : kRows) {
        const std::string var = r.var;
        t.seeds.push_back({{"F_Order", var == "ABC" ? "" : var, 0},
                           {"F_Bimok", r.name, 0},
                           {"F_Bimok1", NoBlanks(r.name), 0},
                           {"F_Bimok2", NoBlanks(r.name), 0},
                           {"F_Rate", "", r.rate},
                           {"F_Sos", r.sos, 0},
                           {"F_Var", var, 0},
                           {"F_F", r.formula, 0},
                           {"F_Bigo", r.tag, 0}});
    }
    return t;
}

} // namespace vyn
