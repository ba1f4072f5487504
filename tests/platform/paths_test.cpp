/*
 * Checks how Windows-style stored paths turn into native ones and back. Relative names start at
 * the program folder, taken from VYN_HOME; a drive letter leads to DATA/<letter> below it, or to
 * the folder that the DRIVEMAP section of User.INI names. Names match in any case and come back
 * with the spelling on disk, and a path or link that leads outside these folders is refused.
 * FolderListing must give the same answers as JoinPath, which serves as the reference. The tests
 * expect a file system that tells upper from lower case.
 */
#include "platform/paths.h"

#include "platform/inifile.h"
#include "support/testutil.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace vyn;
namespace fs = std::filesystem;

namespace {

class PathsTest : public testing::Test {
protected:
    // Creates missing parent folders first, because opening an ofstream does not.
    static void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    vyntest::TempDir root;
    fs::path home = root.path() / "home";
    fs::path other = root.path() / "other";
    // The members are initialised in this order, each from those above it: root, then home, then
    // the variable that makes home the program folder. Moving this one up would read home before
    // it is built.
    vyntest::ScopedEnv homeEnv_{"VYN_HOME", home.string()};
};

TEST_F(PathsTest, ProgramFoldersAreCreatedOnceWithTheirSpelling) {
    EXPECT_EQ(ProgramDir(), home);
    // Differs from SYSCOM only in case. The existing folder must be taken over as it is, not
    // joined by a second one.
    fs::create_directories(home / "syscom"); // left by an older copy
    std::string error;
    ASSERT_TRUE(EnsureProgramFolders(&error)) << error;
    EXPECT_EQ(SyscomDir(), home / "syscom");
    EXPECT_EQ(WorkDir(), home / "TEMP");
    EXPECT_EQ(TrashDir(), home / "DUMMY");
    EXPECT_TRUE(fs::is_directory(home / "TEMP"));
    EXPECT_TRUE(fs::is_directory(home / "DUMMY"));
    EXPECT_FALSE(fs::exists(home / "SYSCOM"));
    EXPECT_EQ(UserIniPath(), home / "User.INI");

    // Without the variable the program folder falls back to one named "vyn" below "share".
    unsetenv("VYN_HOME");
    EXPECT_EQ(ProgramDir().filename(), "vyn");
    EXPECT_EQ(ProgramDir().parent_path().filename(), "share");
}

TEST_F(PathsTest, StoredPathsResolveCaseInsensitively) {
    ASSERT_TRUE(EnsureProgramFolders());
    Touch(home / "SYSCOM" / "Unit.DBF");
    fs::create_directories(home / "DATA" / "C" / "VYN4.3DATA" / "P1");
    Touch(other / "Proj" / "NCODE1.DBF");
    Touch(home / "Dup" / "a.txt");
    Touch(home / "Dup" / "A.TXT");
    Touch(home / fs::path(u8"한글") / fs::path(u8"자재.DBF"));
    // The drive letter is stored in lower case here and asked for as both "d:" and "D:" below; the
    // mapping must match either way.
    TIniFile(UserIniPath()).WriteString("DRIVEMAP", "d", other.string());

    // A path that does not exist is still accepted, with exists false: the part found on disk
    // takes the disk's spelling and the rest keeps the spelling given.
    struct Case {
        std::string stored;
        fs::path expected;
        bool exists;
    };
    const fs::path c = home / "DATA" / "C" / "VYN4.3DATA";
    // "c:\vyn4.3data\p1" goes to DATA/C and then matches VYN4.3DATA and P1 on disk. A leading
    // backslash without a drive means drive C, and "D:PROJ" is read from the root of D. Where two
    // names differ only in case, an exact match wins; otherwise the first in byte order does, so
    // "a.Txt" gives A.TXT, as 'A' sorts before 'a'.
    const Case cases[] = {
        {".\\SYSCOM\\UNIT.DBF", home / "SYSCOM" / "Unit.DBF", true},
        {"SYSCOM\\unit.dbf", home / "SYSCOM" / "Unit.DBF", true},
        {".\\syscom\\New.DBF", home / "SYSCOM" / "New.DBF", false},
        {".\\NoDir\\Sub\\X.DBF", home / "NoDir" / "Sub" / "X.DBF", false},
        {"  .\\SYSCOM\\  ", home / "SYSCOM", true},
        {".", home, true},
        {".\\SYSCOM\\..\\TEMP", home / "TEMP", true},
        {"c:\\vyn4.3data\\p1", c / "P1", true},
        {"C:\\VYN4.3DATA\\P2\\NCODE1.DBF", c / "P2" / "NCODE1.DBF", false},
        {"\\Vyn4.3Data\\P1\\", c / "P1", true},
        {"d:\\proj\\ncode1.dbf", other / "Proj" / "NCODE1.DBF", true},
        {"D:PROJ", other / "Proj", true},
        {".\\Dup\\A.TXT", home / "Dup" / "A.TXT", true},
        {".\\Dup\\a.txt", home / "Dup" / "a.txt", true},
        {".\\dup\\a.Txt", home / "Dup" / "A.TXT", true},
        {"한글\\자재.dbf", home / fs::path(u8"한글") / fs::path(u8"자재.DBF"), true},
        {(home / "syscom" / "unit.dbf").string(), home / "SYSCOM" / "Unit.DBF", true},
        {(other / "Proj").string(), other / "Proj", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        PathResult r = ResolveStoredPath(k.stored);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.path, k.expected);
        EXPECT_EQ(r.exists, k.exists);
    }
}

TEST_F(PathsTest, StoredPathsMayNotEscape) {
    ASSERT_TRUE(EnsureProgramFolders());
    // ".." is refused only when it climbs above the starting folder: ".\SYSCOM\..\..\x" does,
    // while ".\SYSCOM\..\TEMP" in the test above does not. The last entry holds a byte that is not
    // valid CP949; its literal is split because the B would otherwise be read as part of the hex
    // escape.
    const std::string refused[] = {
        "",
        "   ",
        "..\\x",
        ".\\SYSCOM\\..\\..\\x",
        "C:\\..\\x",
        "C:\\A\\..\\..\\..\\etc",
        "\\\\server\\share\\x",
        "/etc/passwd",
        (home / ".." / "other").string(),
        "A\xFF"
        "B",
    };
    for (const std::string& s : refused) {
        SCOPED_TRACE(s);
        PathResult r = ResolveStoredPath(s);
        EXPECT_FALSE(r);
        // A refusal carries no path, so a caller that overlooks the error has nothing to open.
        EXPECT_TRUE(r.path.empty());
        EXPECT_FALSE(r.error.empty());
    }
    // JoinPath takes a name below the given folder, so a drive letter is refused even for drive C.
    EXPECT_FALSE(JoinPath(home, "..\\x"));
    EXPECT_FALSE(JoinPath(home, "C:\\x"));

    // Links planted inside lead nowhere outside; one that stays inside is followed.
    Touch(other / "secret.txt");
    Touch(home / "SYSCOM" / "inside.txt");
    fs::create_directories(home / "DATA" / "C");
    fs::create_directory_symlink(other, home / "out");
    fs::create_directory_symlink(other, home / "DATA" / "C" / "OUT");
    fs::create_symlink(other / "secret.txt", home / "SYSCOM" / "secret.txt");
    fs::create_symlink(other / "gone.txt", home / "SYSCOM" / "dangling.txt");
    // Leaves DATA/C but stays below the program folder, so it may be followed.
    fs::create_directory_symlink(home / "SYSCOM", home / "DATA" / "C" / "SYS");
    // Covers a file behind a link, the link itself, a new name behind it and a link to a missing
    // file. The last two matter for writing, which would create a file outside.
    for (const char* stored :
         {".\\out\\secret.txt", ".\\OUT", "C:\\out\\secret.txt", "\\OUT\\new.dbf",
          ".\\SYSCOM\\secret.txt", ".\\SYSCOM\\dangling.txt"}) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(ResolveStoredPath(stored));
    }
    EXPECT_FALSE(JoinPath(home / "SYSCOM", "secret.txt"));
    PathResult inside = ResolveStoredPath("C:\\SYS\\inside.txt");
    ASSERT_TRUE(inside) << inside.error;
    EXPECT_TRUE(inside.exists);

    // A relative drive folder stays below the program folder.
    TIniFile ini(UserIniPath());
    // Relative to the program folder, "../other" is the sibling folder, so every path on drive E
    // is refused. G stays inside and resolves although its folder does not exist.
    ini.WriteString("DRIVEMAP", "E", "../other");
    ini.WriteString("DRIVEMAP", "F", "sub\\..\\..\\other");
    ini.WriteString("DRIVEMAP", "G", "maps\\g");
    EXPECT_FALSE(ResolveStoredPath("E:\\secret.txt"));
    EXPECT_FALSE(ResolveStoredPath("F:\\secret.txt"));
    EXPECT_EQ(ResolveStoredPath("G:\\x").path, home / "maps" / "g" / "x");
    // No accepted drive leads to this folder, so it has no stored form.
    EXPECT_EQ(ToStoredPath(other / "secret.txt"), std::nullopt);
    // Here a leading backslash is dropped and the name stays in the given folder;
    // ResolveStoredPath would take it as the root of drive C.
    EXPECT_EQ(JoinPath(home / "TEMP", "\\sysproj.ini").path, home / "TEMP" / "sysproj.ini");
}

TEST_F(PathsTest, AFolderListingAnswersAsJoinPath) {
    ASSERT_TRUE(EnsureProgramFolders());
    const fs::path folder = home / "DATA" / "P1";
    Touch(folder / "NCODE1.DBF");
    Touch(folder / "jcode1.dbf");
    Touch(folder / "Mix.Cdx");
    Touch(folder / "mix.CDX"); // two spellings: the first in byte order is taken
    Touch(folder / fs::path(u8"자재.DBF"));
    Touch(folder / "sub" / "x.dbf");
    Touch(folder / ".part");
    Touch(home / "SYSCOM" / "inside.txt");
    Touch(other / "secret.txt");
    // One link that stays inside, one that leads outside and one whose target is missing: the
    // listing has to judge links as JoinPath does, not only compare names.
    fs::create_symlink(home / "SYSCOM" / "inside.txt", folder / "LINKED.DBF");
    fs::create_symlink(other / "secret.txt", folder / "OUT.DBF");
    fs::create_symlink(other / "gone.txt", folder / "GONE.DBF");

    const FolderListing listed(folder);
    ASSERT_TRUE(listed.Listed());
    EXPECT_TRUE(listed.HasHidden());
    const std::string names[] = {"NCODE1.DBF",
                                 "ncode1.dbf",
                                 "JCODE1.DBF",
                                 "MIX.CDX",
                                 "mix.cdx",
                                 "Mix.Cdx",
                                 "\xC0\xDA\xC0\xE7.DBF", // 자재.DBF in CP949
                                 "SUB",
                                 "sub\\X.DBF",
                                 "MISSING.DBF",
                                 "LINKED.DBF",
                                 "OUT.DBF",
                                 "GONE.DBF",
                                 "..\\x",
                                 "C:\\x",
                                 "",
                                 ".",
                                 "A\xFF"
                                 "B",
                                 ".PART"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // No expected values are listed: the two results are compared field by field, error text
        // included, so a change to one function must be made in the other as well.
        const PathResult a = listed.Join(name), b = JoinPath(folder, name);
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.exists, b.exists);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.error, b.error);
    }

    // A folder that is not there: nothing listed, names answered as JoinPath does.
    const FolderListing none(folder / "NONE");
    // Listed() tells a folder that could not be read from one that is merely empty.
    EXPECT_FALSE(none.Listed());
    EXPECT_FALSE(none.Join("NCODE1.DBF").exists);
    fs::remove(folder / ".part");
    EXPECT_FALSE(FolderListing(folder).HasHidden());
}

TEST_F(PathsTest, NativePathsTurnBackIntoStoredOnes) {
    ASSERT_TRUE(EnsureProgramFolders());
    fs::create_directories(other / "Proj");
    TIniFile ini(UserIniPath());
    // Joining "" adds a trailing slash, which must not stop the folder from matching.
    ini.WriteString("DRIVEMAP", "D", (other / "").string());
    ini.WriteString("DRIVEMAP", "H", (home / "Sub").string()); // inside the program folder
    struct Case {
        fs::path native;
        std::optional<std::string> stored;
    };
    // A mapped drive is preferred to a path relative to the program folder, so Sub/P becomes
    // "H:\P" and not ".\Sub\P". DATA/D/X cannot become "D:\X", because that would resolve to the
    // mapped folder; it is written relative instead.
    const Case cases[] = {
        {home / "SYSCOM" / "Unit.DBF", ".\\SYSCOM\\Unit.DBF"},
        {home, "."},
        {home / "Sub" / "P", "H:\\P"},
        {home / fs::path(u8"한글") / fs::path(u8"자재.DBF"), ".\\한글\\자재.DBF"},
        {home / "DATA" / "C" / "VYN4.3DATA" / "P1", "C:\\VYN4.3DATA\\P1"},
        {home / "DATA" / "E", "E:\\"},
        {other / "Proj", "D:\\Proj"},
        {home / "DATA" / "D" / "X", ".\\DATA\\D\\X"}, // D is mapped elsewhere
        {root.path() / "elsewhere", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.native.string());
        EXPECT_EQ(ToStoredPath(k.native), k.stored);
        if (k.stored) {
            // Every stored form must lead back to the same native path, whether or not anything
            // exists there.
            EXPECT_EQ(ResolveStoredPath(*k.stored).path, k.native);
        }
    }
}

} // namespace
