#pragma once
// The formula library and a budget window for the tests of the formula
// lists and the budget statements.

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/startup.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/pricelists/budgetport.h"

namespace vyntest {

// The names of the files in a folder, sorted; none when it is missing.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A message holding `part` was shown.
inline bool WasShown(const vyn::ScriptedMessages& msgs, const std::string& part) {
    for (const auto& m : msgs.shown())
        if (m.text.find(part) != std::string::npos) return true;
    return false;
}

// FILE2F.DBF made anew in SYSCOM and opened as the program's library, with
// (code, description, text) rows in this order; size "규격" + code, unit "식".
inline void WriteFormulaLibrary(const std::vector<std::array<std::string, 3>>& rows) {
    using namespace vyn;
    if (FormulaTable.Active()) FormulaTable.Close();
    std::filesystem::create_directories(SyscomDir());
    for (const char* f : {"FILE2F.DBF", "FILE2F.FPT", "FILE2F.CDX"})
        std::filesystem::remove(SyscomDir() / f);
    EXPECT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::Formula));
    EXPECT_TRUE(OpenFormulaTable());
    xbase::Table& t = FormulaTable.Data();
    for (const auto& r : rows) {
        EXPECT_EQ(t.Append(), xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", r[0]), xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_DES", r[1]), xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_SIZE", "규격" + r[0]), xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_QUNIT", "식"), xbase::Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", r[2]), xbase::Status::Ok);
        EXPECT_EQ(t.Commit(), xbase::Status::Ok);
    }
}

// A line of the statement.
struct BudgetLine {
    std::string item;
    double cost;
    std::string remark;
};

// The budget window as the statements need it: writes its header values
// and lines the way the window does (RKSBY-style records).
struct FakeBudgetWindow {
    std::vector<BudgetLine> lines;
    std::string title1 = "OO지구 정비공사", title2 = "(1공구)", date = "2026-12-13";
    std::string rate = "87.5";
    bool fail = false; // creates the table, then fails
    std::string lastCode;

    vyn::BudgetReportPort Port() {
        using namespace vyn;
        using namespace vyn::rpt;
        return {[this](const std::string& code, const std::filesystem::path& folder,
                       const std::string& fileName, std::string& memo) {
            lastCode = code;
            const std::string reportFolder = RptFolder(folder.string());
            if (!CreateRptDataFile(memo, 0, 0, {}, false,
                                   TablePath(reportFolder, fileName + ".DBF")))
                return false;
            if (fail) return false;
            std::string d = date;
            std::replace(d.begin(), d.end(), '-', '.');
            for (const auto& [key, value] :
                 std::vector<std::pair<const char*, std::string>>{{"TITLE1", title1},
                                                                  {"TITLE2", title2},
                                                                  {"DATE", d},
                                                                  {"RATE", rate},
                                                                  {"MAN1", "홍길동"},
                                                                  {"MAN2", "김검토"},
                                                                  {"MAN3", "이검토"}})
                SetRptInfoValue(memo, key, value);
            TVynTable t;
            if (!t.OpenTable(reportFolder, fileName + ".DBF", "CDX")) return false;
            int n = 0;
            for (const BudgetLine& l : lines) {
                EXPECT_EQ(t.Data().Append(), xbase::Status::Ok);
                EXPECT_EQ(t.Data().PutInteger("F_NUM", ++n), xbase::Status::Ok);
                EXPECT_EQ(t.Data().PutString("F_ITEM", l.item), xbase::Status::Ok);
                EXPECT_EQ(t.Data().PutDouble("F_COST", l.cost), xbase::Status::Ok);
                // A remark longer than the field is cut to it, as a user's is.
                EXPECT_TRUE(xbase::Done(t.Data().PutString("F_BIGO", l.remark)));
                EXPECT_EQ(t.Data().Commit(), xbase::Status::Ok);
            }
            return true;
        }};
    }
};

} // namespace vyntest
