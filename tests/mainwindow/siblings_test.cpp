/*
 * Runs the launch of two outside programs and the help page lookup against a throwaway folder
 * tree, with message boxes captured instead of shown. One test walks a single sequence in which
 * each stage builds on the files left by the last: programs missing, then present, then the
 * hand-over file OFASYSPROJ.INI blocked, then help. The order therefore matters.
 */
#include "mainwindow/siblings.h"

#include "core/projinfo.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vyn {
namespace {

namespace fs = std::filesystem;

TEST(Siblings, CostProgramHandOverAndMissingPrograms) {
    vyntest::TempDir tmp;
    const fs::path installed = tmp.path() / "bin";
    const fs::path home = tmp.path() / "home";
    fs::create_directories(installed);
    fs::create_directories(home / "TEMP");
    vyntest::ScopedEnv env("VYN_HOME", home.string());
    ScriptedMessages msgs;

    EXPECT_FALSE(StartCostProgram(nullptr, installed));
    EXPECT_EQ(msgs.texts().back(),
              "원가계산 실행화일[" + (installed / "VOZAZA.EXE").string() + "]이 없습니다.");
    // A refused start leaves no hand-over file behind, so the program is looked for before
    // anything is written.
    EXPECT_FALSE(fs::exists(WorkDir() / "OFASYSPROJ.INI"));
    EXPECT_FALSE(StartBidProgram(installed));
    EXPECT_EQ(msgs.texts().back(),
              "전산내역입찰 실행화일[" + (installed / "ZEDURI.EXE").string() + "]이 없습니다.");

    // A copy in the writable program folder is never started.
    for (const fs::path& where : {home, installed}) {
        // The file name is lower case while the messages say VOZAZA.EXE, so on a case-sensitive
        // file system the lookup has to ignore case.
        std::ofstream f(where / "vozaza.exe");
        f << "#!/bin/sh\nexit 0\n";
        f.close();
        chmod((where / "vozaza.exe").c_str(), 0755);
    }
    TProjInfo p;
    // The code is padded with blanks to ten characters and must read back as plain "P1".
    p.Code = "P1        ";
    p.Dir = ".\\DATA\\P1";
    EXPECT_TRUE(StartCostProgram(&p, installed));
    TIniFile ini(WorkDir() / "OFASYSPROJ.INI");
    EXPECT_TRUE(ini.ReadBool("OFASYSPROJ", "X_VYNREL", false));
    EXPECT_EQ(ini.ReadString("OFASYSPROJ", "X_LOC", "?"), ".\\DATA\\P1");
    EXPECT_EQ(ini.ReadString("OFASYSPROJ", "X_CODE", "?"), "P1");

    EXPECT_TRUE(StartCostProgram(nullptr, installed));
    TIniFile after(WorkDir() / "OFASYSPROJ.INI");
    // The defaults here are the opposite of what is expected, so a key that was left out fails the
    // check just as a stale one does.
    EXPECT_FALSE(after.ReadBool("OFASYSPROJ", "X_VYNREL", true));
    EXPECT_EQ(after.ReadString("OFASYSPROJ", "X_LOC", "?"), "");
    EXPECT_EQ(after.ReadString("OFASYSPROJ", "X_CODE", "?"), "");

    // A hand-over that cannot be written (a folder stands at its name) is
    // told with the file, and the program is not started on an old one.
    fs::remove(WorkDir() / "OFASYSPROJ.INI");
    fs::create_directories(WorkDir() / "OFASYSPROJ.INI");
    EXPECT_FALSE(StartCostProgram(&p, installed));
    EXPECT_NE(msgs.texts().back().find((WorkDir() / "OFASYSPROJ.INI").string()), std::string::npos)
        << msgs.texts().back();
    fs::remove(WorkDir() / "OFASYSPROJ.INI");

    EXPECT_TRUE(HelpPage(HelpContextMain, installed).empty());
    fs::create_directories(installed / "help");
    std::ofstream(installed / "help" / "10038.html") << "<p>도움말</p>";
    EXPECT_EQ(HelpPage(HelpContextMain, installed), installed / "help" / "10038.html");
}

} // namespace
} // namespace vyn
