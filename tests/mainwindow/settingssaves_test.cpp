// Every save of many settings writes its file once, so that a power cut
// leaves the settings before the save or after it, never some of each.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "core/munja.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "costsummary/budget.h"
#include "mainwindow/siblings.h"
#include "panellayer/chamjo.h"
#include "panellayer/findexpr.h"
#include "panellayer/macrocatalog.h"
#include "panellayer/seldisplay.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/projtree.h"
#include "reports/framework/rptgabji.h"
#include "support/testutil.h"

namespace vyn {
namespace {

namespace fs = std::filesystem;

TEST(SettingsSaves, EachSaveWritesItsFileOnce) {
    struct Case {
        const char* name;
        std::function<fs::path()> file;
        std::function<void()> save;
    };
    const auto work = [](const char* name) { return [name] { return WorkDir() / name; }; };
    const std::vector<Case> cases = {
        {"environment settings", [] { return UserIniPath(); },
         [] {
             TUserConfig c;
             c.Company = "회사";
             c.DspInc = true;
             EXPECT_TRUE(WriteUserConfig(c, UserIniPath()));
         }},
        {"approval sheet", work(rpt::kGabJiInfoName),
         [] {
             rpt::TGabJiInfo info;
             info.cols = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
             info.contents = {"날짜", "공사", "기타", "개요"};
             info.text = "글";
             EXPECT_TRUE(rpt::SaveGabJiInfo(WorkDir().string(), info));
         }},
        {"budget header", work("RKSBY.INI"),
         [] {
             const BudgetInfo info{"공사", "2공구", 87.5, "2026-12-16", "작성", "검토1", "검토2"};
             EXPECT_TRUE(WriteBudgetInfo(WorkDir(), "RKSBY", info));
         }},
        {"character picker", [] { return MunjaOptionFile(); },
         [] {
             EXPECT_TRUE(SaveMunjaOptions(MunjaOptionFile(), {3, 4, 5, false}));
         }},
        {"character picker's first use", [] { return MunjaOptionFile(); },
         [] { LoadMunjaOptions(MunjaOptionFile()); }},
        {"open projects list made", [] { return fs::path(SysProjIniPath()); },
         [] { EXPECT_TRUE(CreateSysProjIni()); }},
        {"project tree nodes", work("ProjNode.ini"),
         [] {
             WriteNodeState({{{"A", true}, {"B", false}, {"C", true}}, "B"});
         }},
        {"project manager's place", work("SRetSize.ini"),
         [] {
             WriteManagerGeometry({1, 2, 3, 4, 5});
         }},
        {"macro window's place", work("SRetSize.ini"),
         [] {
             EXPECT_TRUE(WriteMacroGeometry({1, 2, 3, 4, 5, 6}));
         }},
        {"reference window's place", work("SRetSize.ini"),
         [] {
             EXPECT_TRUE(WriteWindowGeometry("CHAMJO", {1, 2, 3, 4}));
         }},
        {"find options", [] { return FindOptionPath(); },
         [] { EXPECT_TRUE(WriteFindOptions({})); }},
        {"selection options", [] { return SelOptionPath(); },
         [] {
             EXPECT_TRUE(WriteSelOptions({2, false, true, true, "X"}));
         }},
        {"cost program hand-over", work("OFASYSPROJ.INI"),
         [] {
             const fs::path installed = ProgramDir().parent_path() / "bin";
             fs::create_directories(installed);
             std::ofstream(installed / "VOZAZA.EXE") << "#!/bin/sh\nexit 0\n";
             ::chmod((installed / "VOZAZA.EXE").c_str(), 0755);
             EXPECT_TRUE(StartCostProgram(nullptr, installed));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyntest::TempDir tmp;
        vyntest::ScopedEnv env("VYN_HOME", (tmp.path() / "home").string());
        fs::create_directories(WorkDir());
        ScriptedMessages msgs;
        EXPECT_EQ(vyntest::WritesOf(c.file(), c.save), 1);
        EXPECT_TRUE(fs::exists(c.file()));
        EXPECT_TRUE(msgs.texts().empty());
    }
}

} // namespace
} // namespace vyn
