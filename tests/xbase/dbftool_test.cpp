// The table tool opens a table named with its folder, whatever its index kind.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <string>

#include "support/testutil.h"
#include "xbase/area.h"

namespace {

using namespace vyn::xbase;
namespace fs = std::filesystem;

// Runs the command through the shell and returns what it printed, with errors folded into the same
// text. exitCode receives the wait status from pclose and not the plain exit code: 0 means
// success, and other values need WIFEXITED and WEXITSTATUS. If the command cannot be started,
// exitCode keeps what the caller put there.
std::string RunTool(const std::string& command, int& exitCode) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 512> buf{};
    // The output is read to its end before pclose, so the tool never waits on a full pipe or loses
    // its reader halfway.
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        out.append(buf.data(), n);
    exitCode = pclose(p);
    return out;
}

TEST(DbfTool, InfoOfATableNamedWithItsFolder) {
    vyntest::TempDir dir;
    fs::create_directories(dir.path() / "DATA");
    const std::array<FieldDef, 1> fields{{{"F_CODE", 'C', 12, 0}}};
    struct Case {
        const char* table;
        IndexKind kind;
        const char* index;
    } cases[] = {{"TCDX", IndexKind::Cdx, "CDX"}, {"TNTX", IndexKind::Ntx, "NTX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string path = (dir.path() / "DATA" / (std::string(c.table) + ".DBF")).string();
        ASSERT_EQ(Table::Create(path, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path, OpenMode{true, false}, c.kind), Status::Ok);
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_CODE", "A1"), Status::Ok);
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        int order = 0;
        // The two kinds are made by different calls: an NTX index is named here after its table,
        // while a CDX tag is given only its tag name. The record is already there, so the index
        // has a key to hold.
        if (c.kind == IndexKind::Ntx)
            ASSERT_EQ(
                a.Index(std::string(c.table) + "_C", "F_CODE", "", false, false, c.kind, order),
                Status::Ok);
        else
            ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        // Closed before the tool starts, since another process is about to open the same table and
        // index.
        ASSERT_EQ(a.Close(), Status::Ok);
        // named relative to the current folder, through its own folder
        int code = -1;
        // The shell enters the temporary folder first, so the tool sees DATA/TCDX, a relative path
        // without an extension. The quotes keep paths with blanks in one piece.
        const std::string out =
            RunTool("cd '" + dir.str() + "' && '" VYN_DBF_TOOL "' info DATA/" + c.table, code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find(std::string("index ") + c.index), std::string::npos) << out;
    }
}

// One check over several tables (a folder's, at once): a fault's line
// begins with its table, a table that cannot be opened is said and the
// others are still checked, and the answer is the worst of them.
TEST(DbfTool, CheckOfSeveralTables) {
    vyntest::TempDir dir;
    const std::array<FieldDef, 1> fields{{{"F_CODE", 'C', 12, 0}}};
    for (const char* name : {"SOUND", "BROKEN"}) {
        const std::string path = (dir.path() / (std::string(name) + ".DBF")).string();
        ASSERT_EQ(Table::Create(path, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path, OpenMode{true, false}, IndexKind::Cdx), Status::Ok);
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_CODE", "A1"), Status::Ok);
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    // The record's key changed behind its index.
    const fs::path broken = dir.path() / "BROKEN.DBF";
    std::string bytes = vyntest::ReadBytes(broken);
    // The last match is taken because the record's data comes after the header.
    const size_t at = bytes.rfind("A1");
    ASSERT_NE(at, std::string::npos);
    // Two bytes replace two, so the file's length and layout stay as they were. Only the index
    // still holds the old key A1.
    bytes.replace(at, 2, "Z9");
    vyntest::WriteBytes(broken, bytes);
    const std::string tool = "'" VYN_DBF_TOOL "' check ";
    const std::string sound = (dir.path() / "SOUND.DBF").string(),
                      missing = (dir.path() / "NONE.DBF").string();
    struct Case {
        std::string tables;
        int exit;
    } cases[] = {{sound, 0},
                 {sound + " " + sound, 0},
                 {sound + " " + broken.string(), 1},
                 {missing + " " + broken.string() + " " + sound, 2}};
    // The expected exit is 0 when all tables are sound, 1 when a key does not match, and 2 when a
    // table cannot be opened. The missing table stands first in the last case, to show that the
    // ones after it are still checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables);
        int code = -1;
        const std::string out = RunTool(tool + c.tables, code);
        ASSERT_TRUE(WIFEXITED(code));
        EXPECT_EQ(WEXITSTATUS(code), c.exit) << out;
        // OK is the whole output, printed once however many tables were named, and only when
        // nothing was wrong.
        EXPECT_EQ(out == "OK\n", c.exit == 0) << out;
        const bool withBroken = c.tables.find("BROKEN") != std::string::npos;
        // The table's name must begin a line, either the first one or one after a line break.
        EXPECT_EQ(out.find("\n" + broken.string() + ": ") != std::string::npos ||
                      out.starts_with(broken.string() + ": "),
                  withBroken)
            << out;
        EXPECT_EQ(out.find(missing) != std::string::npos, c.exit == 2) << out;
        // A sound table gets no line of its own, even beside one that fails.
        EXPECT_EQ(out.find(sound + ":"), std::string::npos) << out;
    }
}

} // namespace
