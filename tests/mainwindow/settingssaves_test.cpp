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

// Who tells the user of a save that cannot be written.
enum class Told {
    Itself,   // the save: the file and why
    ByCaller, // the save answers false; its window tells
    Quietly,  // nothing of the user's is lost (defaults laid down at a first use)
    Once      // a window's place: the save, once a session for each file
};

struct SettingsSave {
    const char* name;
    std::function<fs::path()> file;
    std::function<bool()> save; // its answer (true for a save that answers nothing)
    Told told;
};

std::vector<SettingsSave> SettingsSaves() {
    const auto work = [](const char* name) { return [name] { return WorkDir() / name; }; };
    return {
        {"environment settings", [] { return UserIniPath(); },
         [] {
             TUserConfig c;
             c.Company = "회사";
             c.DspInc = true;
             return WriteUserConfig(c, UserIniPath());
         },
         Told::ByCaller},
        {"approval sheet", work(rpt::kGabJiInfoName),
         [] {
             rpt::TGabJiInfo info;
             info.cols = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
             info.contents = {"날짜", "공사", "기타", "개요"};
             info.text = "글";
             return rpt::SaveGabJiInfo(WorkDir().string(), info);
         },
         Told::ByCaller},
        {"budget header", work("RKSBY.INI"),
         [] {
             const BudgetInfo info{"공사", "2공구", 87.5, "2026-12-16", "작성", "검토1", "검토2"};
             return WriteBudgetInfo(WorkDir(), "RKSBY", info);
         },
         Told::ByCaller},
        {"character picker", [] { return MunjaOptionFile(); },
         [] {
             return SaveMunjaOptions(MunjaOptionFile(), {3, 4, 5, false});
         },
         Told::Itself},
        {"character picker's first use", [] { return MunjaOptionFile(); },
         [] {
             LoadMunjaOptions(MunjaOptionFile());
             return true;
         },
         Told::Quietly},
        {"open projects list made", [] { return fs::path(SysProjIniPath()); },
         [] { return CreateSysProjIni(); }, Told::Quietly},
        {"project tree nodes", work("ProjNode.ini"),
         [] {
             return WriteNodeState({{{"A", true}, {"B", false}, {"C", true}}, "B"});
         },
         Told::Once},
        {"project manager's place", work("SRetSize.ini"),
         [] {
             return WriteManagerGeometry({1, 2, 3, 4, 5});
         },
         Told::Once},
        {"macro window's place", work("SRetSize.ini"),
         [] {
             return WriteMacroGeometry({1, 2, 3, 4, 5, 6});
         },
         Told::Once},
        {"reference window's place", work("SRetSize.ini"),
         [] {
             return WriteWindowGeometry("CHAMJO", {1, 2, 3, 4});
         },
         Told::Once},
        {"find options", [] { return FindOptionPath(); }, [] { return WriteFindOptions({}); },
         Told::Itself},
        {"selection options", [] { return SelOptionPath(); },
         [] {
             return WriteSelOptions({2, false, true, true, "X"});
         },
         Told::Itself},
        {"cost program hand-over", work("OFASYSPROJ.INI"),
         [] {
             const fs::path installed = ProgramDir().parent_path() / "bin";
             fs::create_directories(installed);
             std::ofstream(installed / "VOZAZA.EXE") << "#!/bin/sh\nexit 0\n";
             ::chmod((installed / "VOZAZA.EXE").c_str(), 0755);
             return StartCostProgram(nullptr, installed);
         },
         Told::Itself},
    };
}

TEST(SettingsSaves, EachSaveWritesItsFileOnce) {
    for (const SettingsSave& c : SettingsSaves()) {
        SCOPED_TRACE(c.name);
        vyntest::TempDir tmp;
        vyntest::ScopedEnv env("VYN_HOME", (tmp.path() / "home").string());
        fs::create_directories(WorkDir());
        ScriptedMessages msgs;
        bool answer = false;
        EXPECT_EQ(vyntest::WritesOf(c.file(), [&] { answer = c.save(); }), 1);
        EXPECT_TRUE(answer);
        EXPECT_TRUE(fs::exists(c.file()));
        EXPECT_TRUE(msgs.texts().empty());
    }
}

// A save whose file cannot be written (a folder stands at its name) never
// answers saved, and is told naming the file (or by the window that asked).
TEST(SettingsSaves, ASaveThatCannotBeWrittenIsTold) {
    int silent = 0;
    for (const SettingsSave& c : SettingsSaves()) {
        if (c.told == Told::Quietly) continue;
        SCOPED_TRACE(c.name);
        vyntest::TempDir tmp;
        vyntest::ScopedEnv env("VYN_HOME", (tmp.path() / "home").string());
        fs::create_directories(c.file() / "x");
        ScriptedMessages msgs;
        const bool answer = c.save();
        std::string said;
        for (const std::string& t : msgs.texts())
            said += t + "\n";
        const bool named = said.find(c.file().filename().string()) != std::string::npos;
        if (answer || (c.told != Told::ByCaller && !named)) {
            ++silent;
            ADD_FAILURE() << (answer ? "answered saved" : "named no file") << ": " << said;
        }
    }
    EXPECT_EQ(silent, 0);
}

// A window's place its file does not take is told once a session for each
// file: the window closing again says nothing more, and still answers false.
TEST(SettingsSaves, AWindowPlaceNotTakenIsToldOnce) {
    int places = 0;
    for (const SettingsSave& c : SettingsSaves()) {
        if (c.told != Told::Once) continue;
        SCOPED_TRACE(c.name);
        ++places;
        vyntest::TempDir tmp;
        vyntest::ScopedEnv env("VYN_HOME", (tmp.path() / "home").string());
        fs::create_directories(c.file() / "x");
        ScriptedMessages msgs;
        EXPECT_FALSE(c.save());
        EXPECT_FALSE(c.save());
        EXPECT_EQ(msgs.texts().size(), 1u);
    }
    EXPECT_EQ(places, 4);
}

} // namespace
} // namespace vyn
