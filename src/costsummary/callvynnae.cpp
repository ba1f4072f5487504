#include "costsummary/callvynnae.h"

#include <algorithm>

#include "boq/naerows.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"

namespace vyn {

TProjInfo* CallNaeProject = nullptr;
std::string CallNaeMode;
bool CallNaeDone = false;
std::string CallNaeKey;
double CallNaeMa = 0, CallNaeLa = 0, CallNaeEq = 0;
int CallNaeFromSeq = 0, CallNaeToSeq = 99999;

bool SetCallNaeMode(TProjInfo* project, const std::string& mode) {
    CallNaeProject = project;
    CallNaeMode = mode;
    return true;
}

CallNaeCaptions CaptionsOfMode(const std::string& mode, const std::string& projectCode) {
    CallNaeCaptions c{"VYN 프로젝트 금액복사", "복사", "복사하기(F2)", false};
    const std::string code = Trim(projectCode);
    if (mode == CallNaeModeBudgetAmount) {
        c.caption = "[" + code + "] 금액복사";
        c.button = "금액복사";
    } else if (mode == CallNaeModeBudgetCode) {
        c.caption = "[" + code + "] 코드지정";
        c.button = "코드지정";
    } else if (mode == CallNaeModeWorkType) {
        c.caption = "출력할 공종 지정";
        c.button = "선택 완료";
        c.hint = "공종 선택하기(F2)";
        c.workType = true;
    }
    return c;
}

CallNaeRowTexts SelectCallNaeRow(const AList& row) {
    CallNaeRowTexts t;
    CallNaeKey.clear();
    const bool line = row.Source == "FILE1";
    const RowDecimals d =
        CallNaeProject ? DecimalsOfRow(*CallNaeProject, 0, row.Code) : RowDecimals{};
    const auto num = [](double v, int n) { return FormatNumFixedDecimals(v, n, 0); };
    if (line) {
        t.unit[0] = num(row.UnitTotal, d.unitTotal);
        t.unit[1] = num(row.UnitMa, d.unitMa);
        t.unit[2] = num(row.UnitLa, d.unitLa);
        t.unit[3] = num(row.UnitEq, d.unitEq);
    }
    const int total = line ? d.amtTotal : d.listTotal;
    const int ma = line ? d.amtMa : d.listMa;
    const int la = line ? d.amtLa : d.listLa;
    const int eq = line ? d.amtEq : d.listEq;
    t.amount[0] = num(row.AmtTotal, total);
    t.amount[1] = num(row.AmtMa, ma);
    t.amount[2] = num(row.AmtLa, la);
    t.amount[3] = num(row.AmtEq, eq);
    if (line)
        CallNaeKey = DetailKey(TrimRight(row.Code), int(StrToIntDef0(row.Seq)));
    else
        CallNaeKey = PadCode(TrimRight(row.Code));
    CallNaeMa = row.AmtMa;
    CallNaeLa = row.AmtLa;
    CallNaeEq = row.AmtEq;
    return t;
}

WorkTypeCheck CheckWorkType(TProjInfo& project, const std::string& code, const std::string& seq1,
                            const std::string& seq2) {
    std::string c = Trim(code);
    std::transform(c.begin(), c.end(), c.begin(),
                   [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; });
    TVynTable& list = project.Table(TblNCode2);
    if (!list.Active()) return WorkTypeCheck::NoCode;
    const uint32_t at = list.RecNo();
    const bool found = !c.empty() && SeekExact(list, PadCode(c));
    if (at) list.Go(at);
    if (!found) return WorkTypeCheck::NoCode;
    CallNaeKey = PadCode(c);
    const std::string a = Trim(seq1), b = Trim(seq2);
    int from = 0, to = 99999;
    if (!a.empty() || !b.empty()) {
        if (!IsIntegerText(a) || !IsIntegerText(b)) return WorkTypeCheck::BadSeq;
        from = int(StrToIntDef0(a));
        to = int(StrToIntDef0(b));
        if (from > to) std::swap(from, to);
    }
    CallNaeFromSeq = from;
    CallNaeToSeq = to;
    return WorkTypeCheck::Ok;
}

} // namespace vyn
