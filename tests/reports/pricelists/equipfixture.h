#pragma once
// A project with three equipment analyses (E001 with lines of every kind,
// E002 with one labour line, E003 without lines), the equipment resource
// prices in JLME, the calculation basis JUNG.DBF, the delivered equipment
// layouts in the work folder's catalogue and the template in SYSCOM.

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "platform/paths.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/pricefixture.h"

namespace vyntest {

inline void AddEquipment(RptProject& p) {
    AddRows(p.Table(vyn::TblECode2),
            {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_TFNO", "F_MA", "F_LA", "F_EQ"},
            {{"E001", "S-01", "굴삭기", "0.7M3", "HR", "2", "105", "200", "300"},
             {"E002", "S-02", "덤프트럭", "15TON", "HR", "1", "0", "20", "0"},
             {"E003", "", "로더", "", "HR", "3", "0", "0", "0"}});
    AddRows(p.Table(vyn::TblECode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_MA0", "F_LA0",
             "F_EQ0", "F_MA", "F_LA", "F_EQ"},
            {{"E001", "1", "G001", "손료", "", "0.5", "HR", "0", "0", "100", "0", "0", "50"},
             {"E001", "2", "E010", "주연료", "경유", "4", "L", "10", "0", "0", "40", "0", "0"},
             {"E001", "3", "M001", "잡재료", "", "1", "식", "5", "0", "0", "65", "0", "0"},
             {"E001", "4", "L001", "운전사", "", "0.1", "인", "0", "2000", "0", "0", "200", "0"},
             {"E001", "5", "", "메모줄", "", "0", "", "0", "0", "0", "5", "0", "0"},
             {"E001", "6", "F001", "잡품", "", "1", "식", "0", "0", "250", "0", "0", "250"},
             {"E002", "1", "L001", "운전사", "", "0.01", "인", "0", "2000", "0", "0", "20", "0"}});
    AddRows(
        p.Table(vyn::TblJlme),
        {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_MA2", "F_MA3", "F_LA1",
         "F_LA2", "F_LA3", "F_EQ1", "F_EQ2", "F_EQ3", "F_BIGO"},
        {{"G001", "SG1", "굴삭기손료", "0.7M3", "HR", "10", "11", "12", "20", "21", "22", "1000",
          "2000", "3000", "손료"},
         {"G002", "SG2", "크레인손료", "25TON", "HR", "1", "1", "1", "2", "2", "2", "300", "300",
          "300", ""},
         {"L001", "SL1", "운전사", "", "인", "0", "0", "0", "100", "200", "300", "0", "0", "0", ""},
         {"L002", "SL2", "조수", "", "인", "0", "0", "0", "80", "90", "95", "0", "0", "0", ""},
         {"M001", "SM1", "경유", "", "L", "1500", "1600", "1700", "0", "0", "0", "0", "0", "0", ""},
         {"X001", "SX1", "다른항목", "", "EA", "1", "1", "1", "1", "1", "1", "1", "1", "1", ""}});
}

// The delivered layout of an equipment report with some keys replaced.
inline std::string EquipMemo(const std::string& code,
                             const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    std::string memo = vyn::rpt::EquipReportLayout(code);
    for (const auto& [key, value] : keys)
        vyn::rpt::SetRptInfoValue(memo, key, value);
    return memo;
}

inline std::string SyscomFolder() {
    return vyn::SyscomDir().string();
}

} // namespace vyntest
