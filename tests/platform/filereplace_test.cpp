// Files a user keeps, rewritten whole: what a power cut can leave at every
// step, links and permissions, and files laid down once.
#include "platform/filereplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "platform/inifile.h"
#include "support/filerecorder.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

TEST(FileReplace, APowerCutLeavesTheOldFileOrTheNewWhole) {
    TempDir dir;
    const fs::path file = dir.path() / u8"조경 산출.TXT";
    const std::string old(9000, 'o'), fresh = std::string(12000, 'n') + "\r\n";
    WriteBytes(file, old);
    ExpectOldOrNewAfterACut(dir.path(), file.filename().string(), {old, fresh},
                            [&] { return ReplaceFileContents(file, fresh); });
}

TEST(FileReplace, TheIniWriterLeavesTheOldSettingsOrTheNewWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "GabJiInfo.INI";
    const std::string old = "[GABJI]\r\nCol_1=A\r\n";
    WriteBytes(file, old);
    ExpectOldOrNewAfterACut(dir.path(), "GabJiInfo.INI", {old, "[GABJI]\r\nCol_1=B\r\n"}, [&] {
        TIniFile ini(file);
        return ini.WriteString("GABJI", "Col_1", "B");
    });
}

TEST(FileReplace, LinksPermissionsAndFilesLaidDownOnce) {
    TempDir dir;
    const fs::path target = dir.path() / "real.ini", link = dir.path() / "link.ini";
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileContents(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link)); // written through, kept
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const fs::path once = dir.path() / "JGRatio.ini";
    ASSERT_TRUE(CreateFileContents(once, "first"));
    ASSERT_TRUE(CreateFileContents(once, "second")); // what stands there is kept
    EXPECT_EQ(ReadBytes(once), "first");

    int error = 0;
    EXPECT_FALSE(ReplaceFileContents(dir.path() / "none" / "a.ini", "x", &error));
    EXPECT_EQ(error, ENOENT);
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}
