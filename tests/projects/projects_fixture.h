/*
 * Gives a test the global system tables of namespace vyn, opened in a temporary folder, and undoes
 * that state afterwards. The tables, project slots and settings are globals that outlive a test,
 * so SetUp clears tables and slots before it opens anything and TearDown clears them again. The
 * helpers append and read rows straight through the open tables, so they work only between those
 * two calls.
 */
#pragma once
// A program folder of its own with the system tables open: the register,
// the category tree with its seed rows and the slots.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace vyntest {

namespace fs = std::filesystem;

class ProjectsTest : public ::testing::Test {
public:
    void SetUp() override {
        vyn::CloseSystemTables();
        vyn::FreeProjectSlots();
        ASSERT_NE(vyn::EnsureSyscomFolder(vyn::ProgramDir()), vyn::SyscomSetup::Failed);
        ASSERT_TRUE(vyn::EnsureProgramFolders());
        // The flag is raised only around the open. If the assertion fails, SetUp returns with it
        // still raised and TearDown lowers it.
        vyn::StartingUp = true;
        ASSERT_TRUE(vyn::OpenSystemEnvironment());
        vyn::StartingUp = false;
        vyn::UserConfig.DataDir = ".\\DATA";
    }
    void TearDown() override {
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
        vyn::StartingUp = false;
        vyn::UserConfig = vyn::TUserConfig{};
    }

    // A fresh program folder for the next case of a table.
    void Reset() {
        // The tables are closed before their files are removed. The home folder itself stays, and
        // so do the messages already gathered in msgs.
        TearDown();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home.path()))
            fs::remove_all(e.path(), ec);
        SetUp();
    }
    // A folder below the program folder with every project table.
    fs::path MakeProjectFolder(const std::string& name) {
        const fs::path f = home.path() / "DATA" / name;
        fs::create_directories(f);
        // EXPECT is used because ASSERT needs a void function and this one returns the folder.
        EXPECT_TRUE(vyn::CreateProjectTables(f.string(), vyn::FoxDriver));
        return f;
    }
    // The location is stored as given and no folder is made for it. An empty description becomes
    // "Project " plus the code, so P1 gives "Project P1". A failed ASSERT ends this helper, not
    // the test that called it.
    void Register(const std::string& code, const std::string& stored, const std::string& des = "") {
        vyn::xbase::Table& t = vyn::SysProjTable.Data();
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_LOC", stored), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_DES", des.empty() ? "Project " + code : des),
                  vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    // A registered project with its folder .\DATA\<code>.
    void AddProject(const std::string& code) {
        MakeProjectFolder(code);
        Register(code, ".\\DATA\\" + code);
    }
    // Register rows as "CODE|LOC", in index order.
    std::vector<std::string> RegisterRows() {
        std::vector<std::string> out;
        vyn::TVynTable& reg = vyn::SysProjTable;
        // The order set here and the end-of-table position stay on the shared table afterwards.
        reg.SetOrder(1);
        for (reg.GoTop(); !reg.Eof(); reg.Skip())
            if (!reg.Data().Deleted())
                out.push_back(vyn::Trim(reg.Data().GetString("F_CODE")) + "|" +
                              vyn::Trim(reg.Data().GetString("F_LOC")));
        return out;
    }
    // Tree rows as "parent|seq|name", in index order.
    std::vector<std::string> TreeRows() {
        std::vector<std::string> out;
        vyn::TVynTable& t = vyn::SysTreeTable;
        t.SetOrder(1);
        for (t.GoTop(); !t.Eof(); t.Skip())
            if (!t.Data().Deleted())
                out.push_back(vyn::TrimRight(t.Data().GetString("F_CODE")) + "|" +
                              std::to_string(t.Data().GetInteger("F_SEQ")) + "|" +
                              vyn::TrimRight(t.Data().GetString("F_CODE1")));
        return out;
    }
    // The caller chooses seq, and nothing here checks whether the parent already has a row with
    // that number.
    void AddTreeRow(const std::string& parent, int seq, const std::string& name) {
        vyn::xbase::Table& t = vyn::SysTreeTable.Data();
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", parent), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", seq), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE1", name), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }

    TempHome home;
    vyn::ScriptedMessages msgs;
};

} // namespace vyntest
