#include "core/setaside.h"

#include <gtest/gtest.h>

#include <map>

#include "core/openproject.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using vyntest::ReadBytes;
using vyntest::WriteBytes;

namespace {

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = ReadBytes(e.path());
    return out;
}

// The state a kill while a set's new files were placed leaves: the old
// set aside with the list of the new files, two of them placed (one over an
// old name, one new), one not yet.
struct KilledPlacing {
    vyntest::TempDir dir;
    fs::path folder = dir.path() / "P", build = folder / ".CONV$",
             aside = folder / vyn::kMovedAsideFolder;
    std::map<std::string, std::string> before;
    KilledPlacing() {
        fs::create_directories(build);
        WriteBytes(folder / "MCODE.DBF", "old m");
        WriteBytes(folder / "FILE1.DBF", "old f");
        WriteBytes(folder / "NOTES.TXT", "kept");
        before = Files(folder);
        fs::create_directories(aside);
        for (const char* name : {"MCODE.DBF", "FILE1.DBF"})
            fs::rename(folder / name, aside / name);
        WriteBytes(aside / ".PLACED$", "MCODE.DBF\nNCODE1.DBF\nNCODE2.DBF\n");
        WriteBytes(folder / "MCODE.DBF", "new m");
        WriteBytes(folder / "NCODE1.DBF", "new n1");
        WriteBytes(build / "NCODE2.DBF", "new n2");
    }
};

} // namespace

// The new files a killed run placed go with the put-back (one of them over
// an old name, which comes back), so that the folder reads as the old set.
TEST(SetAsideTest, APutBackRemovesTheNewFilesAKilledRunPlaced) {
    KilledPlacing k;
    EXPECT_EQ(ReadBytes(k.folder / "NCODE1.DBF"), "new n1");
    ASSERT_TRUE(vyn::PutBackSetAside(k.folder, k.aside));
    fs::remove_all(k.build);
    EXPECT_EQ(Files(k.folder), k.before);
}

// Two processes at one folder: the set a live run holds aside (locked by
// another open of it, as another process holds it) is never put back; once
// let go, the next look puts it back.
TEST(SetAsideTest, ALiveRunsSetIsNotPutBack) {
    KilledPlacing k;
    const auto placed = Files(k.folder);
    vyntest::DirHeldElsewhere other(k.aside);
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(vyn::PutBackSetAside(k.folder, k.aside));
    EXPECT_EQ(Files(k.folder), placed);
    other.LetGo();
    ASSERT_TRUE(vyn::PutBackSetAside(k.folder, k.aside));
    fs::remove_all(k.build);
    EXPECT_EQ(Files(k.folder), k.before);
}

// The next look at a project folder (an open, a registration) puts back the
// set a killed conversion or merge left aside and removes its private
// folder; a live conversion's build folder (held by another open of it, as
// another process holds it) stays.
TEST(SetAsideTest, TheNextLookAtTheFolderSettlesAKilledConversion) {
    KilledPlacing k;
    vyn::ResolveFolderLeftovers(k.folder.string(), "P");
    EXPECT_EQ(Files(k.folder), k.before);
    EXPECT_FALSE(fs::exists(k.build));

    fs::create_directories(k.build);
    WriteBytes(k.build / "NCODE1.DBF", "being built");
    vyntest::DirHeldElsewhere other(k.build);
    ASSERT_TRUE(other.Held());
    vyn::ResolveFolderLeftovers(k.folder.string(), "P");
    EXPECT_EQ(ReadBytes(k.build / "NCODE1.DBF"), "being built");
    other.LetGo();

    // An equipment merge killed while it placed its tables.
    const fs::path merge = k.folder / vyn::kMergeFolder, aside = merge / vyn::kMergeAsideFolder;
    fs::create_directories(aside);
    fs::rename(k.folder / "MCODE.DBF", aside / "MCODE.DBF");
    WriteBytes(aside / ".PLACED$", "MCODE.DBF\nJUNG.DBF\n");
    WriteBytes(k.folder / "MCODE.DBF", "merged m");
    WriteBytes(k.folder / "JUNG.DBF", "merged j");
    WriteBytes(merge / "NCODE1.DBF", "copy");
    vyn::ResolveFolderLeftovers(k.folder.string(), "P");
    fs::remove_all(k.build);
    EXPECT_EQ(Files(k.folder), k.before);
}
