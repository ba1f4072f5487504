#pragma once
// A program folder of its own for start-up tests: VYN_HOME points into a
// temp folder, message boxes are scripted, and the system tables and slots
// are let go afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/openproject.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace vyntest {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        vyn::CloseSystemTables();
        vyn::FreeProjectSlots();
        vyn::StartingUp = true;
        engine_ = vyn::xbase::EngineSettings();
    }
    void TearDown() override {
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
        vyn::StartingUp = false;
        vyn::SetProjectOpener(nullptr);
        vyn::UserConfig = vyn::TUserConfig{};
        vyn::xbase::EngineSettings() = engine_;
    }

    // A start-up as the main window runs it.
    bool Start() {
        vyn::StartingUp = true;
        return vyn::OpenSystemEnvironment();
    }
    // Lets go of everything a start-up opened, as at the end of the program.
    void Stop() {
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
    }

    // The native folder of ".\DATA\<name>".
    fs::path ProjectFolder(const std::string& name) { return home_ / "DATA" / name; }

    // A project folder with every table, registered under code.
    void AddProject(const std::string& code, const std::string& name, bool makeFolder = true) {
        if (makeFolder) {
            fs::create_directories(ProjectFolder(name));
            ASSERT_TRUE(vyn::CreateProjectTables(ProjectFolder(name).string(), vyn::FoxDriver));
        }
        Register(code, ".\\DATA\\" + name);
    }
    void Register(const std::string& code, const std::string& storedFolder) {
        vyn::TVynTable& reg = vyn::SysProjTable;
        ASSERT_TRUE(reg.Active());
        vyn::xbase::Table& t = reg.Data();
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_LOC", storedFolder), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_DES", "Project " + code), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    void Remember(const std::vector<std::string>& codes) {
        vyn::TIniFile ini(vyn::WorkDir() / "SYSPROJ.INI");
        ini.WriteInteger("SYSPROJ", "X_MAXPROJ", int(codes.size()));
        for (int i = 1; i <= vyn::ProjSlotCount; ++i)
            ini.WriteString("SYSPROJ", "X_CODE" + std::to_string(i),
                            i <= int(codes.size()) ? codes[size_t(i - 1)] : "");
    }
    std::string IniValue(const std::string& key) {
        return vyn::TIniFile(vyn::WorkDir() / "SYSPROJ.INI").ReadString("SYSPROJ", key, "?");
    }
    std::string SlotCode(int slot) { return vyn::Trim(vyn::ProjSlot(slot)->Code); }
    // The program folder's native text followed by a place in it.
    std::string FileText(const std::string& place) { return vyn::PathText(home_) + place; }

    TempDir tmp_;
    fs::path home_ = tmp_.path() / "vyn";
    ScopedEnv homeEnv_{"VYN_HOME", home_.string()};
    vyn::ScriptedMessages msgs_;
    vyn::xbase::Settings engine_;
};

// Number of records of a table file.
inline uint32_t RecordCount(const fs::path& file) {
    vyn::xbase::Table t;
    if (!vyn::xbase::Done(t.Open(file.string()))) return 0;
    return t.Count();
}

inline bool HasField(const fs::path& file, const char* field, int& width, int& decimals) {
    vyn::xbase::Table t;
    if (!vyn::xbase::Done(t.Open(file.string()))) return false;
    int i = t.FieldIndex(field);
    if (i < 0) return false;
    width = t.Field(i).width;
    decimals = t.Field(i).decimals;
    return true;
}

} // namespace vyntest
