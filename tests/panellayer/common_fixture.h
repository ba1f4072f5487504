#pragma once
// A program folder with the formula library open and fixture projects in the
// first slots, for the shared dialogs and the work macros.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace vyntest {

class CommonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(vyn::SyscomDir());
        std::filesystem::create_directories(vyn::WorkDir());
        ASSERT_TRUE(vyn::CreateSyscomTable(vyn::SyscomDir().string(), vyn::SyscomTable::Formula));
        ASSERT_TRUE(vyn::OpenFormulaTable());
        ASSERT_TRUE(vyn::CreateProjectSlots());
        vyn::OpenProjectCount = 0;
        vyn::CalcErrorList.clear();
    }
    void TearDown() override {
        vyn::FreeProjectSlots();
        vyn::OpenProjectCount = 0;
        vyn::CloseSystemTables();
        vyn::CalcErrorList.clear();
    }

    // A new project with every table, open in the next slot.
    vyn::TProjInfo& AddProject(const std::string& code) {
        std::filesystem::path dir = home_.path() / "DATA" / code;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(vyn::CreateProjectTables(dir.string(), vyn::FoxDriver));
        int slot = ++vyn::OpenProjectCount;
        vyn::TProjInfo& p = *vyn::ProjSlot(slot);
        p.Code = code;
        p.SetProjPath(dir.string());
        EXPECT_TRUE(p.Open(true));
        return p;
    }

    // Appends a record with the given field values (numbers as text for
    // numeric fields) and leaves it current.
    static void AddRow(vyn::TVynTable& table,
                       std::initializer_list<std::pair<const char*, std::string>> cells) {
        vyn::xbase::Table& t = table.Data();
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        for (const auto& [field, value] : cells) {
            int i = t.FieldIndex(field);
            ASSERT_GE(i, 0) << field;
            if (t.Field(i).type == 'N')
                ASSERT_EQ(t.PutDouble(i, std::stod(value)), vyn::xbase::Status::Ok);
            else
                ASSERT_EQ(t.PutString(i, value), vyn::xbase::Status::Ok);
        }
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }

    static std::string Str(vyn::TVynTable& table, const char* field) {
        return vyn::TrimRight(table.Data().GetString(field));
    }
    static double Num(vyn::TVynTable& table, const char* field) {
        return table.Data().GetDouble(field);
    }

    TempHome home_;
    vyn::ScriptedMessages msgs_;
};

} // namespace vyntest
