#include "reports/framework/rptoption.h"

#include <algorithm>

#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

struct Caption {
    const char* code;
    const char* text;
};

const Caption kSortCaptions[] = {
    {"C", "코드"}, {"D", "명칭"}, {"N", "번호"}, {"P", "품셈"}, {"B", "부표"}};

const Caption kOptionCaptions[] = {
    {"NC", "내용이 Page에 분리되지 않게 인쇄"},
    {"P", "Page별 인쇄"},
    {"CD", "명칭앞 코드인쇄"},
    {"ND", "명칭앞 번호인쇄"},
    {"C", "연속인쇄"},
    {"HP", "호표인쇄"},
    {"PP", "품셈인쇄"},
    {"A", "전체"},
    {"G", "경비"},
    {"E", "장비"},
    {"NP", "내역서 인쇄"},
    {"IP", "일위대가 인쇄"},
    {"B", "별표포함"},
    {"NB", "별표포함하지 않음"},
    {"NF", "일반형식"},
    {"BF", "부표형식"},
    {"HF", "호표형식"},
    {"BP", "별표형식"},
    {"SK", "산근형식"},
    {"CF", "코드인쇄"},
    {"PT", "재/노/경 인쇄"},
    {"P1", "재료비 인쇄"},
    {"P2", "노무비 인쇄"},
    {"P3", "경  비 인쇄"},
    {"HY", "할증 인쇄"},
    {"HN", "할증 인쇄하지 않음"},
    {"FP", "원Proj기준 - 공종/규격/단위"},
    {"LP", "최종Proj기준 - 공종/규격/단위"},
    {"SL", "실선 인쇄"},
    {"DL", "점선 인쇄"},
    {"NL", "무선 인쇄"},
};

const Caption kBigoCaptions[] = {
    {"B", "적용물가지"},
    {"C", "일위대가코드"},
    {"D", "진척율(전월/도급, 당월/도급)"},
    {"E", "진척율(전월+당월/도급)"},
    {"G", "사용자비고 인쇄"},
    {"H", "번호(호표)"},
    {"M", "변동차액"},
    {"N", "산근/호표번호"},
    {"O", "산근/호표번호-변동차액"},
    {"P", "번호(품셈)"},
    {"S", "수량산출코드"},
    {"X", "번호(부표)"},
    {"Y", "실선 인쇄"},
    {"Z", "점선 인쇄"},
};

std::string Find(const Caption* begin, const Caption* end, std::string_view code) {
    for (const Caption* c = begin; c != end; ++c)
        if (code == c->code) return c->text;
    return {};
}

std::vector<std::string> SplitCodes(std::string_view codes) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= codes.size()) {
        size_t comma = codes.find(',', start);
        std::string c = Trim(codes.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!c.empty()) out.push_back(UpperAscii(c));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

} // namespace

int RptD07ListPart(int slot) {
    static const int order[] = {1, 4, 2, 5, 3, 6};
    return slot >= 1 && slot <= 6 ? order[slot - 1] : slot;
}

bool RptLayoutFitsProjects(std::string_view memo, std::string_view code,
                           const OpenProjectCodes& open) {
    const std::string proj = GetRptInfoValue(memo, kProj);
    const std::string list = GetRptInfoValue(memo, kProjList);
    const std::string fitted = Trim(GetRptField(6, proj, "0"));
    const int n = static_cast<int>(open.size());
    if (fitted == "0" || fitted.empty() || GetRptFieldInt(6, proj, 0) != n) return false;
    const bool yearly = code == "RPTD07";
    for (int i = 1; i <= std::min(n, 6); ++i) {
        const int part = yearly ? RptD07ListPart(i) : i;
        if (Trim(GetRptField(part, list, "")) != open[static_cast<size_t>(i - 1)]) return false;
    }
    return true;
}

namespace {

// The column groups of a layout's F-specs 1..nF, each as its spec numbers,
// in the order their columns print. A group is the F-spec and the ones that
// follow it up to its group count when they share its column number;
// otherwise the next F-specs of its column number (a layout that numbers its
// specs by kind, quantities before amounts, and groups them by stage).
// Groups print in the order of their first member's position (a spec
// without one keeps its spec number's place).
std::vector<std::vector<int>> RefitGroups(const std::string& memo, int nF) {
    auto part = [&](int f, int n, int def) {
        return GetRptFieldInt(n, GetRptInfoValue(memo, FSpecKey(f)), def);
    };
    std::vector<bool> taken(static_cast<size_t>(nF) + 1, false);
    std::vector<std::vector<int>> groups;
    for (int f = 1; f <= nF; ++f) {
        if (taken[static_cast<size_t>(f)]) continue;
        const size_t size = static_cast<size_t>(std::max(1, part(f, kFGroupSize, 1)));
        const int column = part(f, kFColumn, 0);
        std::vector<int> members, byColumn;
        bool shareColumn = true;
        for (int m = f; m <= nF && members.size() < size && !taken[static_cast<size_t>(m)]; ++m) {
            members.push_back(m);
            shareColumn = shareColumn && part(m, kFColumn, 0) == column;
        }
        for (int m = f; m <= nF && byColumn.size() < size; ++m)
            if (!taken[static_cast<size_t>(m)] && part(m, kFColumn, 0) == column)
                byColumn.push_back(m);
        if (byColumn.size() == size && !(shareColumn && members.size() == size)) members = byColumn;
        for (int m : members)
            taken[static_cast<size_t>(m)] = true;
        groups.push_back(std::move(members));
    }
    auto order = [&](const std::vector<int>& g) {
        const int position = part(g.front(), kFPosition, 0);
        return std::pair(position >= 1 ? position : g.front(), g.front());
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return order(a) < order(b); });
    return groups;
}

} // namespace

void RefitRptProjects(std::string& memo, std::string_view code, const OpenProjectCodes& open) {
    std::string proj = GetRptInfoValue(memo, kProj);
    const int n = std::min(GetRptFieldInt(5, proj, 6), static_cast<int>(open.size()));
    SetRptField(6, proj, std::to_string(n));
    SetRptInfoValue(memo, kProj, proj);
    std::string list = "||||||";
    const bool yearly = code == "RPTD07";
    for (int i = 1; i <= n && i <= 6; ++i)
        SetRptField(yearly ? RptD07ListPart(i) : i, list, open[static_cast<size_t>(i - 1)]);
    SetRptInfoValue(memo, kProjList, list);
    if (yearly) return; // its specs stay as delivered
    const bool inName = Trim(GetRptField(2, proj, "0")) != "0";
    auto codeOf = [&](int slot) { return open[static_cast<size_t>(slot - 1)]; };
    const std::string count = GetRptInfoValue(memo, kFieldCount);
    int shown = 1, hidden = 1, stage = 1;
    if (Trim(GetRptField(3, proj, "0")) != "0") {
        // The compared projects are record lines.
        const int nV = GetRptFieldInt(2, count, 0);
        for (int v = 1; v <= nV && v <= kMaxComparisonRecordLines; ++v) {
            std::string spec = GetRptInfoValue(memo, VSpecKey(v));
            if (spec.empty()) continue;
            if (Trim(GetRptField(kVStage, spec, "")) == "P") {
                int slot = stage, limit = n;
                if (code == "RPTD13") {
                    slot = stage - 2; // the first two stage lines always print
                    limit = n + 2;
                }
                if (stage > limit) {
                    SetRptField(kVSelector, spec, "11");
                    SetRptField(kVLine, spec, std::to_string(hidden++));
                } else {
                    if (slot >= 1) SetRptField(inName ? kVItemName : kVTitle, spec, codeOf(slot));
                    SetRptField(kVSelector, spec, "1");
                    SetRptField(kVLine, spec, std::to_string(shown++));
                }
                ++stage;
            } else {
                const bool isHidden = GetRptFieldInt(kVSelector, spec, 1) > 9;
                SetRptField(kVLine, spec, std::to_string(isHidden ? hidden++ : shown++));
            }
            SetRptInfoValue(memo, VSpecKey(v), spec);
        }
        return;
    }
    // The compared projects are column groups.
    const int nF = std::min(GetRptFieldInt(1, count, 0), kMaxFSpecs);
    for (const std::vector<int>& group : RefitGroups(memo, nF)) {
        const std::string lastSpec = GetRptInfoValue(memo, FSpecKey(group.back()));
        const bool marked = Trim(GetRptField(kFPerProject, lastSpec, "")) == "P";
        const bool isShown = marked ? stage <= n : GetRptFieldInt(kFLine, lastSpec, 1) <= 9;
        const int position = isShown ? shown : hidden;
        for (int m : group) {
            std::string spec = GetRptInfoValue(memo, FSpecKey(m));
            if (Trim(GetRptField(kFPerProject, spec, "")) == "P") {
                if (stage > n) {
                    const int line = GetRptFieldInt(kFLine, spec, 1);
                    if (line < kExcludedLine)
                        SetRptField(kFLine, spec, std::to_string(line + kExcludedLine));
                } else {
                    SetRptField(inName ? kFItemName : kFColumnTitle, spec, codeOf(stage));
                    SetRptField(kFLine, spec, "1");
                }
            }
            SetRptField(kFPosition, spec, std::to_string(position));
            SetRptInfoValue(memo, FSpecKey(m), spec);
        }
        (isShown ? shown : hidden)++;
        if (marked) ++stage;
    }
}

std::string RptSortCaption(std::string_view code) {
    return Find(std::begin(kSortCaptions), std::end(kSortCaptions), code);
}

std::string RptOptionCaption(std::string_view code) {
    return Find(std::begin(kOptionCaptions), std::end(kOptionCaptions), code);
}

std::string RptBigoCaption(std::string_view code, std::string_view reportCode) {
    if (code.empty()) return {};
    const std::string first(code.substr(0, 1));
    if (first == "C") {
        static const char* const kCodeOnly[] = {"RPTB03", "RPTB04", "RPTB10",
                                                "RPTB14", "RPTB15", "RPTB16"};
        for (const char* c : kCodeOnly)
            if (reportCode == c) return "코드";
    }
    return Find(std::begin(kBigoCaptions), std::end(kBigoCaptions), first);
}

std::vector<std::string> RptChoiceCodes(std::string_view value) {
    if (value.find('|') == std::string_view::npos) return SplitCodes(value);
    const std::string first = Trim(GetRptField(1, value, ""));
    if (first.empty() || !IsDigitStr(first)) return SplitCodes(first);
    // Every part after the selection is a code, whatever the count says.
    std::vector<std::string> codes;
    for (size_t bar = value.find('|', value.find('|') + 1); bar != std::string_view::npos;) {
        const size_t next = value.find('|', bar + 1);
        if (next == std::string_view::npos) break;
        const std::string c = UpperAscii(Trim(value.substr(bar + 1, next - bar - 1)));
        if (!c.empty()) codes.push_back(c);
        bar = next;
    }
    return codes;
}

std::string ChosenRptOption(std::string_view memo, std::string_view key) {
    const std::string value = GetRptInfoValue(memo, key);
    if (value.find('|') == std::string::npos) return Trim(value);
    const std::vector<std::string> codes = RptChoiceCodes(value);
    const int k = GetRptFieldInt(2, value, 1);
    return k >= 1 && k <= int(codes.size()) ? codes[size_t(k - 1)] : std::string();
}

RptChoice ReadRptChoice(std::string_view memo, std::string_view key, std::string_view reportCode) {
    RptChoice choice;
    const std::string value = GetRptInfoValue(memo, key);
    if (Trim(value).empty()) return choice;
    for (const std::string& c : RptChoiceCodes(value)) {
        std::string caption = key == kSort   ? RptSortCaption(c)
                              : key == kBigo ? RptBigoCaption(c, reportCode)
                                             : RptOptionCaption(c);
        if (caption.empty()) continue; // a code outside the list adds no item
        choice.codes.push_back(c);
        choice.captions.push_back(caption);
    }
    if (key == kBigo && reportCode == "RPTB04") {
        choice.codes.emplace_back("");
        choice.captions.emplace_back("공란");
    }
    const int sel = GetRptFieldInt(2, value, 1) - 1;
    choice.selected = choice.codes.empty() ? 0 : std::clamp(sel, 0, int(choice.codes.size()) - 1);
    return choice;
}

std::string RptOptionState::Prefix() const {
    const std::string name = GetRptInfoValue(memo, kRptName);
    const std::string orientation = GetRptField(2, GetRptInfoValue(memo, kOptionSet), "0");
    std::string prefix = Trim(orientation) == "0" ? "P" : "L";
    std::string mid = name.size() > 1 ? name.substr(1, 8) : std::string();
    if (mid.size() < 8) mid = "_" + code + "_";
    return prefix + mid;
}

std::string RptOptionState::Name() const {
    const std::string name = GetRptInfoValue(memo, kRptName);
    return name.size() > 9 ? Trim(name.substr(9)) : std::string();
}

std::string RptOptionState::FieldList() const {
    std::vector<std::string> places;
    for (int column = 1; column <= nColumns; ++column) {
        std::string found;
        bool any = false;
        for (int n = 1; n <= nF && n <= kMaxFSpecs; ++n) {
            const std::string spec = GetRptInfoValue(memo, FSpecKey(n));
            if (GetRptFieldInt(kFColumn, spec, 0) != column) continue;
            any = true;
            if (GetRptFieldInt(kFLine, spec, 1) <= 9) {
                const int pos = GetRptFieldInt(kFPosition, spec, 0);
                if (pos >= 1) {
                    if (places.size() < static_cast<size_t>(pos)) places.resize(pos);
                    places[pos - 1] = GetRptField(kFItemName, spec, "");
                }
            }
            break;
        }
        if (!any) break;
    }
    while (!places.empty() && places.back().empty())
        places.pop_back();
    std::string out;
    for (size_t i = 0; i < places.size(); ++i)
        out += (i ? "/" : "") + places[i];
    return out;
}

std::array<std::string, 2> RptOptionState::PrintScopeEdits() const {
    const std::string scope = GetRptInfoValue(memo, kPrintScope);
    const RptChoice sort = ReadRptChoice(memo, kSort, code);
    const bool byCode = !sort.codes.empty() && sort.codes[sort.selected] == "C";
    return {GetRptField(byCode ? 2 : 4, scope, ""), GetRptField(byCode ? 3 : 5, scope, "")};
}

std::function<RptWorkTypeChoice(TProjInfo& project)>& RptWorkTypeBrowser() {
    static std::function<RptWorkTypeChoice(TProjInfo & project)> browser;
    return browser;
}

RptBuildChoices& RptBuildOptions() {
    static RptBuildChoices choices;
    return choices;
}

std::string RptDecimalsFormat(int decimals) {
    decimals = std::clamp(decimals, 0, 3);
    return decimals == 0 ? "#,###" : "#,###." + std::string(static_cast<size_t>(decimals), '0');
}

namespace {
bool OneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
} // namespace

bool RptShowsAutoTotal(std::string_view code) {
    return OneOf(code, {"RPTB03", "RPTB10", "RPTB14", "RPTB15"});
}

bool RptShowsFacilityCode(std::string_view code) {
    return OneOf(code, {"RPTA01", "RPTA02", "RPTA03", "RPTA04", "RPTA05", "RPTA06", "RPTB02",
                        "RPTB03", "RPTB04", "RPTB10", "RPTB14", "RPTB15", "RPTB16", "RPTD01",
                        "RPTD02", "RPTD03", "RPTD05", "RPTD06", "RPTD10", "RPTD11", "RPTD12",
                        "RPTD15", "RPTE02", "RPTE03", "RPTE04", "RPTE05"});
}

bool RptNeedsWorkType(std::string_view code) {
    return OneOf(code, {"RPTB14", "RPTB15", "RPTB16"});
}

bool PrepareRptOption(RptOptionState& state, std::string_view code, const OpenProjectCodes& open,
                      const std::string& syscomDir, const std::string& workDir) {
    state = RptOptionState{};
    state.code = UpperAscii(std::string(code));
    if (open.empty()) {
        ShowMessage(MsgKind::Warning, "프로젝트가 하나이상 선택되어 있어야만 합니다.");
        return false;
    }
    if (!GetWorkingRptMemo(syscomDir, workDir, state.code, state.memo)) return false;
    const std::string count = GetRptInfoValue(state.memo, kFieldCount);
    state.nF = GetRptFieldInt(1, count, 1);
    state.nV = GetRptFieldInt(2, count, 1);
    state.nColumns = GetRptFieldInt(3, count, 1);
    const int projects = static_cast<int>(open.size());
    if (state.code == "RPTD04") state.nV = projects;
    const std::string proj = GetRptInfoValue(state.memo, kProj);
    if (Trim(GetRptField(1, proj, "")) == "1") {
        const int needed = GetRptFieldInt(4, proj, 1);
        if (projects < needed) {
            ShowMessage(MsgKind::Information,
                        "이 보고서는 " + std::to_string(needed) +
                            "개 이상의프로젝트를 필요로 합니다.\r프로젝트 관리에서 프로젝트를 "
                            "설정해 주십시요.");
            return false;
        }
        if (state.code == "RPTD13" && projects != 4 && projects != 6)
            ShowMessage(MsgKind::Information,
                        "이 보고서는 4개나 6개의 프로젝트를 필요로 합니다.\r프로젝트 관리에서 "
                        "프로젝트를 설정해 주십시요.");
        // Every code, RPTD07 included, is fitted to the projects open now:
        // a yearly layout fitted to six projects and kept while four are
        // open would name projects that are not open (or none at all).
        if (!RptLayoutFitsProjects(state.memo, state.code, open)) {
            std::string delivered;
            if (!GetDeliveredRptMemo(syscomDir, state.code, delivered)) return false;
            RefitRptProjects(delivered, state.code, open);
            state.memo = std::move(delivered);
        }
        if (state.code == "RPTD13") state.nV = projects + 2;
    }
    return true;
}

void ApplyRptPrintScope(std::string& memo, std::string_view start, std::string_view end) {
    std::string scope = GetRptInfoValue(memo, kPrintScope);
    if (Trim(scope).empty()) return;
    const RptChoice sort = ReadRptChoice(memo, kSort, GetRptInfoValue(memo, kRptCode));
    if (!sort.codes.empty() && sort.codes[sort.selected] == "C") {
        SetRptField(2, scope, UpperAscii(Trim(start)));
        SetRptField(3, scope, UpperAscii(Trim(end)));
    } else {
        std::string s = Trim(start).substr(0, 9), e = Trim(end).substr(0, 9);
        SetRptField(4, scope, s.empty() ? "1" : s);
        SetRptField(5, scope, e.empty() ? "999999999" : e);
    }
    SetRptInfoValue(memo, kPrintScope, scope);
}

void ApplyRptOption(RptOptionState& state, const RptOptionInput& input, const TProjInfo& project) {
    std::string& memo = state.memo;
    SetRptInfoValue(memo, kRptName, state.Prefix() + input.name);
    auto select = [&](const char* key, int index) {
        std::string value = GetRptInfoValue(memo, key);
        if (Trim(value).empty() || index < 0) return;
        if (ReadRptChoice(memo, key, state.code).codes.size() < 2) return;
        SetRptField(2, value, std::to_string(index + 1));
        SetRptInfoValue(memo, key, value);
    };
    if (!Trim(GetRptInfoValue(memo, kSort)).empty() && input.sort >= 0) {
        std::string value = GetRptInfoValue(memo, kSort);
        SetRptField(2, value, std::to_string(input.sort + 1));
        SetRptInfoValue(memo, kSort, value);
    }
    ApplyRptPrintScope(memo, input.printStart, input.printEnd);
    select(kBigo, input.bigo);
    const char* opts[] = {kOpt1, kOpt2, kOpt3, kOpt4};
    for (int i = 0; i < 4; ++i)
        select(opts[i], input.options[static_cast<size_t>(i)]);
    std::string space;
    for (int m : input.margins)
        space += std::to_string(m) + "|";
    SetRptInfoValue(memo, kPageSpace, space);
    SetRptInfoValue(memo, kComName, project.ComName);
    SetRptInfoValue(memo, kNCut, Trim(project.Status).substr(0, 1));
    SetRptInfoValue(memo, kPrcDec, std::to_string(project.PrcDec));
    SetRptInfoValue(memo, kCstDec, std::to_string(project.CstDec));
    SetRptInfoValue(memo, kMokDec, std::to_string(project.MokDec));
    const std::pair<const char*, int> qdec[] = {
        {kQDecPMa, project.DecPMa},
        {kQDecCMa, project.DecCMa},
        {kQDecMa, project.DecMa},
        {kQDecPLa, project.DecPLa},
        {kQDecCLa, project.DecCLa},
        {kQDecLa, project.DecLa},
        {kQDecPEq, project.DecPEq},
        {kQDecCEq, project.DecCEq},
        {kQDecEq, project.DecEq},
        {kQDecP, std::max({project.DecPMa, project.DecPLa, project.DecPEq})},
        {kQDecC, std::max({project.DecCMa, project.DecCLa, project.DecCEq})},
        {kQDecM, std::max({project.DecMa, project.DecLa, project.DecEq})},
    };
    for (const auto& [key, value] : qdec)
        SetRptInfoValue(memo, key, std::to_string(value));
}

void FitPriceBookColumns(std::string& memo, const std::array<std::string, 5>& books) {
    constexpr int kFirst = 1, kLast = 16; // the specs renumbered
    // The catalogue's layout serves every project: the pairs an earlier
    // fitting left out for want of a publication are noted, and come back
    // when the project names them; pairs the layout leaves out stay out.
    const std::string before = GetRptInfoValue(memo, kPriceBooksOut);
    std::string out;
    std::vector<int> back; // specs brought back
    for (int k = 1; k <= 5; ++k) {
        std::string name = Trim(books[static_cast<size_t>(k - 1)]);
        const bool none = name.empty();
        if (none) name = "[물가지없음]";
        const bool wasOut = GetRptFieldInt(k, before, 0) == 1;
        bool leftOut = none && wasOut;
        for (int n : {3 + 2 * k, 4 + 2 * k}) {
            std::string spec = GetRptInfoValue(memo, FSpecKey(n));
            if (Trim(spec).empty()) continue;
            SetRptField(kFItemName, spec, name);
            SetRptField(kFColumnTitle, spec, name);
            const int line = GetRptFieldInt(kFLine, spec, 1);
            if (none && line < kExcludedLine) {
                SetRptField(kFLine, spec, std::to_string(line + kExcludedLine));
                leftOut = true;
            } else if (!none && wasOut && line >= kExcludedLine) {
                SetRptField(kFLine, spec, std::to_string(line - kExcludedLine));
                back.push_back(n);
            }
            SetRptInfoValue(memo, FSpecKey(n), spec);
        }
        out += leftOut ? "1|" : "0|";
    }
    SetRptInfoValue(memo, kPriceBooksOut, out);
    // Printed specs numbered 1, 2, ... in their order (specs sharing a
    // position keep sharing it), the excluded ones after them. A spec
    // brought back goes after the printed spec before it in spec order.
    struct Spec {
        int n;
        double position;
        bool printed;
    };
    std::vector<Spec> specs;
    double previous = 0;
    for (int n = kFirst; n <= kLast; ++n) {
        const std::string spec = GetRptInfoValue(memo, FSpecKey(n));
        if (Trim(spec).empty()) continue;
        const bool printed = GetRptFieldInt(kFLine, spec, 1) < kExcludedLine;
        double position = GetRptFieldInt(kFPosition, spec, 0);
        if (std::find(back.begin(), back.end(), n) != back.end())
            position = previous + 0.5 + n * 0.001;
        else if (printed)
            previous = position;
        specs.push_back({n, position, printed});
    }
    std::stable_sort(specs.begin(), specs.end(), [](const Spec& a, const Spec& b) {
        return a.printed != b.printed ? a.printed : a.position < b.position;
    });
    int next = 0;
    double lastOld = -1;
    bool lastPrinted = true;
    for (const Spec& s : specs) {
        if (s.position != lastOld || s.printed != lastPrinted) ++next;
        lastOld = s.position;
        lastPrinted = s.printed;
        std::string spec = GetRptInfoValue(memo, FSpecKey(s.n));
        SetRptField(kFPosition, spec, std::to_string(next));
        SetRptInfoValue(memo, FSpecKey(s.n), spec);
    }
}

} // namespace vyn::rpt
