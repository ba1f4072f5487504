// The table tool opens a table named with its folder, whatever its index kind.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/testutil.h"
#include "xbase/area.h"

namespace {

using namespace vyn::xbase;
namespace fs = std::filesystem;

std::string RunTool(const std::string& command, int& exitCode) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 512> buf{};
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
        if (c.kind == IndexKind::Ntx)
            ASSERT_EQ(
                a.Index(std::string(c.table) + "_C", "F_CODE", "", false, false, c.kind, order),
                Status::Ok);
        else
            ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        // named relative to the current folder, through its own folder
        int code = -1;
        const std::string out =
            RunTool("cd '" + dir.str() + "' && '" VYN_DBF_TOOL "' info DATA/" + c.table, code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find(std::string("index ") + c.index), std::string::npos) << out;
    }
}

} // namespace
