// One running VYN per program folder: a second process is told the folder
// is in use, the holder may ask again, and the lock goes with its process.

#include "platform/folderlock.h"

#include "support/testutil.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vyn;

namespace {

// HoldProgramFolder in a child process: 0 held, 1 in use.
int InChild() {
    const pid_t pid = fork();
    if (pid == 0) _exit(HoldProgramFolder() == FolderLock::InUse ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, ASecondProcessFindsTheFolderInUse) {
    vyntest::TempDir a, b;
    {
        vyntest::ScopedEnv home{"VYN_HOME", a.str()};
        EXPECT_EQ(InChild(), 0); // nobody holds it: the child takes it and ends
        ASSERT_EQ(HoldProgramFolder(), FolderLock::Held);
        EXPECT_EQ(HoldProgramFolder(), FolderLock::Held); // asked again
        EXPECT_EQ(InChild(), 1);
        EXPECT_NE(ProgramFolderInUseText().find("이미 실행 중입니다."), std::string::npos);
    }
    // Another folder is free; holding it lets the first one go.
    vyntest::ScopedEnv home{"VYN_HOME", b.str()};
    EXPECT_EQ(InChild(), 0);
    ASSERT_EQ(HoldProgramFolder(), FolderLock::Held);
    EXPECT_EQ(InChild(), 1);
    vyntest::ScopedEnv back{"VYN_HOME", a.str()};
    EXPECT_EQ(InChild(), 0);
}

} // namespace
