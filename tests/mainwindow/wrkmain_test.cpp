#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/syscom.h"
#include "mainwindow/wrkmain.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own for each test, prepared as the program entry
// does it; VYN_HOME is put back afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    static void Prepare() {
        ASSERT_NE(vyn::EnsureSyscomFolder(vyn::ProgramDir()), vyn::SyscomSetup::Failed);
        ASSERT_TRUE(vyn::EnsureProgramFolders());
    }

    vyntest::TempHome home;
};

TEST_F(MainWindowTest, FreshInstallOpensTheEnvironmentAndCloses) {
    Prepare();
    vyn::ScriptedMessages messages;
    vyn::TFM_WrkMain w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VYN"));
    EXPECT_TRUE(w.EnvironmentOpen());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(fs::exists(home.path() / "SYSCOM" / "FILE2F.DBF"));
    EXPECT_TRUE(fs::exists(home.path() / "TEMP" / "SYSPROJ.INI"));
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, ASyscomLackingAFileEndsTheStart) {
    Prepare();
    fs::remove(home.path() / "SYSCOM" / "FILE2F.DBF");
    vyn::ScriptedMessages messages;
    vyn::TFM_WrkMain w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.EnvironmentOpen());
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text, "프로젝트관련 정보를 오픈하는데 오류가 발생했습니다.");
    EXPECT_FALSE(w.isVisible());
}

} // namespace
