#pragma once
// A small project for the analysis-sheet reports: sheet 12 (H0001) with a
// labour line by the hour, an equipment line run at 60 %, a supplied
// material, a nested analysis at 80 % and an equipment line priced by its
// output; sheet 40 (H0002) with material lines in other units; a
// calculation-basis item; the appendix table I0001 (sheet 43, appendix 2);
// an analysis "_001"; and the bill work type A01 that uses some of them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog.h"
#include "core/startup.h"
#include "support/rptproject.h"

namespace vyntest {

inline void FillSheetProject(RptProject& p) {
    using namespace vyn;
    AddRows(p.Table(TblHCode2),
            {"F_CODE", "F_DES", "F_QQTY", "F_QUNIT", "F_TF", "F_TFNO", "F_TFNOS", "F_MA", "F_LA",
             "F_EQ"},
            {{"H0001", "터파기", "100", "M3", "T", "  12", "", "1234567", "89012", "0"},
             {"H0002", "잡석깔기", "1", "M3", "T", "  40", "", "20", "0", "0"},
             {"H0003", "산근", "1", "식", "F", "", "   1", "0", "0", "0"},
             {"I0001", "부대공", "1", "식", "A", "  43", "   2", "0", "0", "10"},
             {"_001", "기타", "1", "식", "T", "  60", "", "0", "0", "0"}});
    AddRows(
        p.Table(TblHCode1),
        {"F_CODE", "F_SEQ",  "F_CODE1", "F_DES",  "F_SIZE", "F_QUNIT", "F_QQTY",
         "F_QMOD", "F_QINC", "F_TUNIT", "F_TMOD", "F_TQTY", "F_QVAL",  "F_FORM",
         "F_MA0",  "F_MA",   "F_LA0",   "F_LA",   "F_EQ0",  "F_EQ",    "F_BIGO"},
        {{"H0001", "10",  "L001", "보통인부", "",  "인",     "0.5",   "1", "150", "H",   "100",
          "100",   "100", "",     "0",        "0", "100000", "50000", "0", "0",   "야간"},
         {"H0001", "20",  "E001", "굴삭기", "1.0",  "hr",   "8",     "0.6",  "100",   "H", "100",
          "100",   "100", "",     "1000",   "4800", "2000", "16000", "3000", "24000", ""},
         {"H0001", "30", "M001", "모래", "",    "M3", "1", "1", "100", "2", "100",
          "100",   "1",  "",     "500",  "500", "0",  "0", "0", "0",   ""},
         {"H0001", "40", "H0002", "잡석깔기", "",   "M3", "2", "1", "100", "T", "100",
          "100",   "80", "  40",  "10",       "20", "0",  "0", "0", "0",   ""},
         {"H0001", "50",  "E002", "덤프", "",  "hr", "-2.5", "1",  "100", "D", "100",
          "100",   "100", "",     "0",    "0", "0",  "0",    "10", "25",  ""},
         {"H0002", "10", "M004", "철근", "",  "TON", "1", "1000", "100", "", "100",
          "100",   "1",  "",     "0",    "0", "0",   "0", "0",    "0",   ""},
         {"H0002", "20", "M009", "미등록", "",  "개", "1", "1", "100", "",    "100",
          "100",   "1",  "",     "0",      "0", "0",  "0", "0", "0",   "비고"},
         {"H0002", "30", "M002", "시멘트", "",  "포", "1", "40", "100", "", "100",
          "100",   "1",  "",     "0",      "0", "0",  "0", "0",  "0",   ""},
         {"H0002", "40", "M001", "모래", "",  "m3", "1", "2", "100", "", "100",
          "100",   "1",  "",     "0",    "0", "0",  "0", "0", "0",   ""},
         {"I0001", "10",  "E003", "굴삭기", "",  "hr", "1", "1.5", "100", "H", "100",
          "100",   "100", "",     "0",      "0", "0",  "0", "10",  "10",  ""}});
    AddRows(p.Table(TblMCode), {"F_CODE", "F_DES", "F_QUNIT"},
            {{"M001", "모래", "M3"}, {"M002", "시멘트", "KG"}, {"M004", "철근", "KG"}});
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES"}, {{"A01", "토공"}});
    AddRows(p.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY"},
            {{"A01", "10", "H0002", "1"},
             {"A01", "20", "I0001", "1"},
             {"A01", "30", "H0002", "2"},
             {"A01", "40", "H0003", "1"},
             {"A01", "50", "M001", "1"},
             {"A01", "60", "H0001", "0"}});
}

// The unit groups of the program for the life of the object.
class UnitGroups {
public:
    UnitGroups(const std::string& folder,
               const std::vector<std::pair<std::string, std::string>>& groups) {
        const std::vector<vyn::FieldDef> fields = {{"F_GROUP", 'C', 60, 0}, {"F_QUNIT", 'C', 6, 0}};
        const std::string path = (std::filesystem::path(folder) / "MPSUNIG.DBF").string();
        EXPECT_TRUE(vyn::TVynTable::CreateTableFile(path, vyn::FoxDriver, fields));
        EXPECT_TRUE(vyn::UnitGroupTable.OpenTable(folder, "MPSUNIG.DBF", "CDX"));
        for (const auto& [g, u] : groups)
            AddRows(vyn::UnitGroupTable, {"F_GROUP", "F_QUNIT"}, {{g, u}});
    }
    ~UnitGroups() { vyn::UnitGroupTable.Close(); }
    UnitGroups(const UnitGroups&) = delete;
    UnitGroups& operator=(const UnitGroups&) = delete;
};

} // namespace vyntest
