/*
 * Runs price-database code against real tables in temporary folders, while scripted objects answer
 * the questions a user would get. SetUp builds the tables, opens the project and puts the test's
 * unit question and condition dialog into process-wide hooks; TearDown puts the former ones back.
 * A test fills the shared tables, the project's tables or a material database, sets the answers,
 * runs the code and reads the results back by code or by row count.
 */
#pragma once
// A program folder with an empty SYSCOM and a project, for the price-database
// windows: rows are added to the catalogue tables by file name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/copycdt.h"
#include "pricedb/mpsprice.h"
#include "pricedb_fixture.h"
#include "support/testutil.h"

namespace vyntest {

using Row = std::vector<std::pair<const char*, std::string>>;

// Scripted answers of the unit question.
struct ScriptedUnitQuestion : vyn::TUnitQuestion {
    std::optional<std::pair<double, double>> answer;
    std::vector<std::string> asked; // "A|B|line"
    std::optional<std::pair<double, double>>
    AskUnitFactors(const std::string& a, const std::string& b, const std::string& line) override {
        // The question is recorded whatever the answer is, so a test can check both that it was
        // asked and with which units.
        asked.push_back(a + "|" + b + "|" + line);
        return answer;
    }
};

class CatalogueTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, so p is gone before the folders it works in.
    TempHome home;
    TempDir projDir;
    vyn::TProjInfo p;
    vyn::ScriptedMessages msgs;
    ScriptedUnitQuestion units;
    vyn::TUnitQuestion* oldUnits = nullptr;
    // The condition dialog's answer.
    vyn::CopyConditions cond;
    bool condOk = true, condContinue = false;
    int condAsked = 0;
    vyn::MaDbCdtDialog oldDialog;

    // The steps build on each other: the SYSCOM tables need the program folders, and p can open
    // only the tables CreateProjectTables has written.
    void SetUp() override {
        ASSERT_TRUE(vyn::EnsureProgramFolders());
        ASSERT_TRUE(vyn::CreateSyscomTables(vyn::SyscomDir().string()));
        ASSERT_TRUE(vyn::CreateProjectTables(projDir.str(), vyn::FoxDriver));
        p.SetProjPath(projDir.str());
        p.Code = "P1";
        ASSERT_TRUE(p.Open(true));
        oldUnits = vyn::SetUnitQuestion(&units);
        // The lambda reads cond, condContinue and condOk when it is called, so a test may change
        // them at any time after SetUp.
        oldDialog = vyn::SetMaDbCdtDialog([this](bool, vyn::CopyConditions& out, bool& cont) {
            ++condAsked;
            out = cond;
            cont = condContinue;
            return condOk;
        });
        vyn::CalcErrorList.clear();
    }
    void TearDown() override {
        // The register table is shared by the process; left open, it would still point into this
        // test's folder when the next one starts.
        vyn::MpsInfoTable.Close();
        vyn::SetUnitQuestion(oldUnits);
        vyn::SetMaDbCdtDialog(oldDialog);
        vyn::CalcErrorList.clear();
    }

    // The project's material database "200212" (registered at C:\MPSDATA\0212)
    // with the rows, compared in two books (가격정보, 물가정보) of 서울, lowest.
    void RegisterMpsDb(const std::vector<MpsCostRow>& rows) {
        // The registered path C:\MPSDATA\0212 lies under the program folder as
        // DATA/C/MPSDATA/0212: the drive letter becomes a folder.
        const std::filesystem::path dir = vyn::ProgramDir() / "DATA" / "C" / "MPSDATA" / "0212";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(MakeMpsCost(dir.string(), rows, 4));
        ASSERT_TRUE(vyn::OpenMpsInfoTable());
        ASSERT_TRUE(vyn::EnsureTableOpen(vyn::MpsInfoTable));
        AddRow(vyn::MpsInfoTable, {{"F_BASED", "200212"}, {"F_LOC", "C:\\MPSDATA\\0212"}});
        p.MaDb1 = "200212";
        p.MaName1 = Cp949(u8"가격정보");
        p.MaName2 = Cp949(u8"물가정보");
        p.MaSeq1 = 2;
        p.MaCal11 = 6;
        p.MaCal2 = 1;
    }

    // Adds rows to SYSCOM/<file>.
    void Fill(const char* file, const std::vector<Row>& rows) {
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(vyn::SyscomDir().string(), file, "CDX")) << file;
        for (const Row& r : rows)
            AddRow(t, r);
    }
    // The facility codes' group 공통자재 with its class 골재, whose code mark
    // 모래 is X1234567.
    void FillFacilityGroups() {
        Fill("SICODECLAS.DBF", {{{"F_CODE", "..01"}, {"F_DES", Cp949(u8"공통자재")}},
                                {{"F_CODE", ".0101"}, {"F_DES", Cp949(u8"골재")}}});
        Fill("SICODECDMK.DBF",
             {{{"F_ACODE", ".0101"}, {"F_DES", Cp949(u8"모래")}, {"F_CODE", "X1234567"}}});
    }
    void AddTarget(int table, const Row& r) { AddRow(p.Table(table), r); }
    std::string Str(int table, const std::string& code, const char* field) {
        auto& t = p.Table(table);
        // EXPECT and not ASSERT, as a function that returns a value cannot use ASSERT. A missing
        // code is reported with its name and the read still runs.
        EXPECT_TRUE(t.Engine().SeekExact(code)) << code;
        return vyn::Trim(t.Data().GetString(field));
    }
    double Num(int table, const std::string& code, const char* field) {
        auto& t = p.Table(table);
        EXPECT_TRUE(t.Engine().SeekExact(code)) << code;
        return t.Data().GetDouble(field);
    }
    int Count(int table) {
        auto& t = p.Table(table);
        int n = 0;
        // The walk leaves the table at its end, so seek again before reading a record.
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            ++n;
        return n;
    }
};

} // namespace vyntest
