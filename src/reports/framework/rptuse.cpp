#include "reports/framework/rptuse.h"

#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

bool ReadRptUseMemo(const std::string& workDir, const std::string& code, std::string& memo) {
    TVynTable use;
    if (!use.OpenTable(workDir, "RPTUSE.DBF", "CDX")) {
        ShowMessage(MsgKind::Error, "보고서 정보파일(RPTUSE.DBF)을 열 수 없습니다." + OpenFaultLine(use));
        return false;
    }
    xbase::Table& t = use.Data();
    const int codeField = t.FieldIndex("F_CODE");
    use.SetOrder(0);
    for (use.GoTop(); codeField >= 0 && !use.Eof(); use.Skip()) {
        if (UpperAscii(Trim(t.GetString(codeField))) != code) continue;
        if (!ReadRptMemo(use, "F_MEMO", memo)) return false;
        if (GetRptInfoValue(memo, kRptCode).empty()) SetRptInfoValue(memo, kRptCode, code);
        return true;
    }
    ShowMessage(MsgKind::Error, "보고서 정보에 " + code +
                                    " 보고서가 없습니다.\r[인쇄형식]화면에서 보고서정보를 "
                                    "초기화시켜주십시요.");
    return false;
}

} // namespace vyn::rpt
