#include "core/ratetables.h"

#include <cstdio>
#include <filesystem>

#include "core/numfmt.h"
#include "core/vyntable.h"
#include "platform/filereplace.h"

namespace vyn {

namespace {

// Figures in force in 2016, from public Korean sources:
//  - indirect labour: 기획재정부 계약예규 「예정가격 작성기준」 [별표 2-1]
//    간접노무비율, the mean of the rates by kind of work, by size and by
//    duration;
//  - general administration: the same rules, [별표 3] 일반관리비율 by size,
//    general contracts (종합공사) and special trades (전문·전기·정보통신·소방
//    및 기타공사) apart; never above the 6 % of 「국가를 당사자로 하는 계약에
//    관한 법률 시행규칙」 제8조;
//  - industrial accident insurance: 건설업 3.8 % (고용노동부고시 제2015-101호,
//    2016년도 사업종류별 산재보험료율);
//  - safety management: 고용노동부 고시 「건설업 산업안전보건관리비 계상 및
//    사용기준」 [별표 1], rate by kind and size, with the base amount for
//    works of 5억 to 50억 won;
//  - employment insurance (grade list): the employer's share of
//    unemployment benefit 0.65 % (rate 1.3 %, split evenly) plus the
//    employment security rate 0.25 %, 0.45 %, 0.65 % or 0.85 % by size
//    (「고용보험 및 산업재해보상보험의 보험료징수 등에 관한 법률 시행령」
//    제12조), the grades mapped smallest to 0.25 %.
// Other expenses are an analysed rate with no statutory figure: 0, for the
// estimator to set.

struct Choice {
    const char* text;
};

const Choice kSectors[] = {
    {"건축공사"}, {"토목공사"}, {"특수공사 (포장, 준설 등)"}, {"기타공사 (전문, 전기, 통신 등)"}};
const double kSectorLabour[] = {14.5, 15.0, 15.5, 15.0};

const Choice kScales[] = {{"5억원 미만"},
                          {"5억원 이상 ~ 30억원 미만"},
                          {"30억원 이상 ~ 50억원 미만"},
                          {"50억원 이상 ~ 300억원 미만"},
                          {"300억원 이상 ~ 1,000억원 미만"},
                          {"1,000억원 이상"}};
const double kScaleLabour[] = {14, 15, 16, 16, 16, 16};
// General administration by size: general contracts, special trades.
const double kAdminGeneral[] = {6.0, 6.0, 6.0, 5.5, 5.0, 4.5};
const double kAdminSpecial[] = {6.0, 5.5, 5.0, 5.0, 5.0, 5.0};

const Choice kPeriods[] = {{"6개월 미만"}, {"6개월 이상 ~ 12개월 미만"}, {"12개월 이상"}};
const double kPeriodLabour[] = {13, 15, 17};

struct SafetyKind {
    const char* text;
    double below5;  // under 5억
    double middle;  // 5억 to 50억, with the base amount
    double base;    // won
    double above50; // 50억 and more
};
const SafetyKind kKinds[] = {
    {"일반건설공사 (갑)", 2.93, 1.86, 5349000, 1.97},
    {"일반건설공사 (을)", 3.09, 1.99, 5499000, 2.10},
    {"중건설공사", 3.43, 2.35, 5400000, 2.44},
    {"철도·궤도신설공사", 2.45, 1.57, 4411000, 1.66},
    {"특수 및 기타건설공사", 1.85, 1.20, 3250000, 1.27},
};

struct Grade {
    const char* text;
    double rate;
};
const Grade kGrades[] = {
    {"1등급 : 토목 700억 이상 (건축 400억 이상)", 1.50},
    {"2등급 : 토목 700억 미만 ~ 370억 이상 (건축 400억 ~ 250억)", 1.30},
    {"3등급 : 토목 370억 미만 ~ 150억 이상 (건축 250억 ~ 130억)", 1.10},
    {"4등급 이하 : 토목 150억 미만 (건축 130억 미만)", 0.90},
};

constexpr double kAccidentInsurance = 3.8;

std::string Digit(size_t i) {
    return std::to_string(i + 1);
}

SeedRow ListRecord(const char* list, size_t index, const char* text, double grade = 0) {
    SeedRow r{{"F_R_TYPE", "1", 0},
              {"F_CODE_COL", list, 0},
              {"F_STRT_COD", Digit(index), 0},
              {"F_DISCRIP", text, 0}};
    if (grade != 0) r.push_back({"F_GBR1", "", grade});
    return r;
}

} // namespace

TableDef RateTable2016Definition() {
    TableDef t{"RATE2016",
               {{"F_R_TYPE", 'C', 1, 0},
                {"F_CODE_COL", 'C', 1, 0},
                {"F_STRT_COD", 'C', 2, 0},
                {"F_DISCRIP", 'C', 60, 0},
                {"F_GBR1", 'N', 8, 3},
                {"F_CODE", 'C', 10, 0},
                {"F_D_GNB1", 'N', 10, 5},
                {"F_D_SBR1", 'N', 10, 5},
                {"F_D_AKB1", 'N', 10, 5},
                {"F_D_AKB2", 'N', 12, 0},
                {"F_D_GKB1", 'N', 10, 5},
                {"F_D_IKB1", 'N', 10, 5}},
               {{"CDX1", "F_R_TYPE", ""},
                {"CDX12", "F_R_TYPE+F_CODE_COL", ""},
                {"CDX123", "F_R_TYPE+F_CODE_COL+F_STRT_COD", ""},
                {"CDX4", "F_CODE", ""}},
               {}};
    for (size_t i = 0; i < std::size(kSectors); ++i)
        t.seeds.push_back(ListRecord("1", i, kSectors[i].text));
    for (size_t i = 0; i < std::size(kScales); ++i)
        t.seeds.push_back(ListRecord("2", i, kScales[i].text));
    for (size_t i = 0; i < std::size(kPeriods); ++i)
        t.seeds.push_back(ListRecord("3", i, kPeriods[i].text));
    for (size_t i = 0; i < std::size(kKinds); ++i)
        t.seeds.push_back(ListRecord("4", i, kKinds[i].text));
    for (size_t i = 0; i < std::size(kGrades); ++i)
        t.seeds.push_back(ListRecord("5", i, kGrades[i].text, kGrades[i].rate));

    for (size_t s = 0; s < std::size(kSectors); ++s)
        for (size_t z = 0; z < std::size(kScales); ++z)
            for (size_t p = 0; p < std::size(kPeriods); ++p)
                for (size_t k = 0; k < std::size(kKinds); ++k) {
                    const SafetyKind& kind = kKinds[k];
                    const double labour =
                        CutDecimals((kSectorLabour[s] + kScaleLabour[z] + kPeriodLabour[p]) / 3, 5);
                    const bool middle = z == 1 || z == 2;
                    const double safety = z == 0   ? kind.below5
                                          : middle ? kind.middle
                                                   : kind.above50;
                    const double admin = s == 3 ? kAdminSpecial[z] : kAdminGeneral[z];
                    t.seeds.push_back({{"F_R_TYPE", "2", 0},
                                       {"F_CODE", Digit(s) + Digit(z) + Digit(p) + Digit(k), 0},
                                       {"F_D_GNB1", "", labour},
                                       {"F_D_SBR1", "", kAccidentInsurance},
                                       {"F_D_AKB1", "", safety},
                                       {"F_D_AKB2", "", middle ? kind.base : 0},
                                       {"F_D_GKB1", "", 0},
                                       {"F_D_IKB1", "", admin}});
                }
    return t;
}

std::string StatutoryRateIniText() {
    std::string s;
    auto line = [&s](const std::string& l) { s += l + "\r\n"; };
    line("; 고용보험료율 (%, 노무비 대비): 실업급여 사업주 부담 0.65 + 고용안정·직업능력개발");
    line("; 0.85 / 0.65 / 0.45 / 0.25 (「고용보험 및 산업재해보상보험의 보험료징수 등에 관한");
    line("; 법률 시행령」 제12조, 2016년 기준)");
    line("[Imployment]");
    for (size_t i = 0; i < std::size(kGrades); ++i)
        line(Digit(i) + "=" + FormatNumMinDecimals(kGrades[i].rate, 2, 3));
    line("");
    line("; 퇴직공제부금비율과 환경보전비율은 발주기관이 정하는 값을 입력하십시오.");
    line("[Retirement]");
    line("");
    line("[Environment]");
    return s;
}

bool WriteStatutoryRateFile(const std::string& folder) {
    namespace fs = std::filesystem;
    if (!FindFileNoCase(folder, "JGRatio.ini").empty()) return true;
    return CreateFileContents(fs::path(folder) / "JGRatio.ini", StatutoryRateIniText());
}

} // namespace vyn
