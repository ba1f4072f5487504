// Converting a project's variables table of the older structure (no
// F_VARSTA): rows kept, the tag VAR, nothing left beside it; a rebuild that
// fails midway leaves the old table byte for byte.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>

#include "core/systables.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace {

using namespace vyn;
namespace fs = std::filesystem;

// Rows are written as brace lists, so the member order counts: the number comes before the text,
// as in {"ZETA", 1.5, "", "N"}.
struct OldRow {
    const char* name;
    double number;
    const char* text;
    const char* type;
};

// An old SANVAR.DBF with the rows; `tag`: with its CDX tag VAR.
void MakeOldTable(const std::string& folder, const std::vector<OldRow>& rows, bool tag) {
    // A failed ASSERT in this helper returns only from the helper; the calling test goes on with
    // whatever was made so far.
    const std::vector<xbase::FieldDef> fields = {{"F_VAR", 'C', 10, 0},
                                                 {"F_FVALUE", 'N', 16, 6},
                                                 {"F_SVALUE", 'C', 40, 0},
                                                 {"F_TYPE", 'C', 1, 0}};
    ASSERT_EQ(xbase::Table::Create(TablePath(folder, "SANVAR.DBF"), fields), xbase::Status::Ok);
    TVynTable t;
    ASSERT_TRUE(t.OpenExclusive(folder, "SANVAR.DBF", "CDX"));
    for (const OldRow& r : rows) {
        xbase::Table& d = t.Data();
        ASSERT_EQ(d.Append(), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_VAR", r.name), xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble("F_FVALUE", r.number), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_SVALUE", r.text), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_TYPE", r.type), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    }
    // The tag is made once the rows are in, so it is built over the filled table.
    if (tag) ASSERT_GT(CreateIndexTag(t, "VAR", "F_VAR"), 0);
}

// Maps each name in the folder to its bytes, so comparing two maps shows a file added, removed,
// renamed or changed. A folder inside counts by name only and is not entered.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder))
        m[e.path().filename().string()] = e.is_directory() ? "<dir>" : vyntest::ReadBytes(e.path());
    return m;
}

TEST(SanVarConvert, OldTablesAreRebuiltKeepingTheirRows) {
    struct Case {
        const char* what;
        std::vector<OldRow> rows;
        bool tag;
    };
    // The first case's rows stand out of name order, so reading them back sorted shows that the
    // tag VAR works. The second has neither rows nor an index, and must still end with the tag.
    const Case cases[] = {
        {"three rows with their index",
         {{"ZETA", 1.5, "", "N"}, {"ALPHA", 0, "TEXT", "S"}, {"MID", -2.25, "", "N"}},
         true},
        {"empty, without an index", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyntest::TempDir dir;
        ScriptedMessages msgs;
        MakeOldTable(dir.str(), c.rows, c.tag);
        ASSERT_TRUE(ConvertSanVarTable(dir.str()));
        // The whole list is compared, so a second message would fail here too.
        EXPECT_EQ(msgs.texts(),
                  std::vector<std::string>{"데이터 구조가 바뀌었습니다. 변환합니다."});
        EXPECT_EQ(msgs.shown().at(0).caption, "확인");

        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "SANVAR.DBF", "CDX"));
        EXPECT_GE(t.Data().FieldIndex("F_VARSTA"), 0);
        ASSERT_GT(t.Engine().TagArea("VAR"), 0);
        ASSERT_TRUE(t.SetOrder(t.Engine().TagArea("VAR")));
        std::vector<std::string> got;
        // Each row becomes one text of five parts, read in the order of VAR. ALPHA gives
        // "ALPHA|TEXT|0.000000|S|": the number has the six decimals of std::to_string, and the
        // empty last part is F_VARSTA, which the old rows had no value for.
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            got.push_back(
                Trim(t.Data().GetString("F_VAR")) + "|" + Trim(t.Data().GetString("F_SVALUE")) +
                "|" + std::to_string(t.Data().GetDouble("F_FVALUE")) + "|" +
                t.Data().GetString("F_TYPE") + "|" + Trim(t.Data().GetString("F_VARSTA")));
        std::vector<std::string> want;
        std::vector<OldRow> sorted = c.rows;
        // Making a std::string of one side compares the texts; two bare const char* would compare
        // addresses. The order here is ALPHA, MID, ZETA.
        std::sort(sorted.begin(), sorted.end(),
                  [](const OldRow& a, const OldRow& b) { return std::string(a.name) < b.name; });
        for (const OldRow& r : sorted)
            want.push_back(std::string(r.name) + "|" + r.text + "|" + std::to_string(r.number) +
                           "|" + r.type + "|");
        EXPECT_EQ(got, want);
        t.Close();
        // Nothing beside the table.
        for (const auto& [name, bytes] : Files(dir.str()))
            EXPECT_TRUE(name.rfind("SANVAR.", 0) == 0) << name;

        // A current table is left alone and nothing is asked.
        const auto before = Files(dir.str());
        // The count stays at 1 because msgs still holds the message of the first conversion.
        ASSERT_TRUE(ConvertSanVarTable(dir.str()));
        EXPECT_EQ(msgs.texts().size(), 1u);
        EXPECT_EQ(Files(dir.str()), before);
    }
}

TEST(SanVarConvert, AFailureMidwayLeavesTheOldTable) {
    for (RebuildStage stage :
         {RebuildStage::Copied, RebuildStage::Built, RebuildStage::Replacing}) {
        vyntest::TempDir dir;
        ScriptedMessages msgs;
        MakeOldTable(dir.str(), {{"A", 1, "", "N"}, {"B", 2, "", "N"}, {"C", 0, "X", "S"}}, true);
        const auto before = Files(dir.str());
        RebuildOptions options;
        // A hook that returns false stops the rebuild. For Copied only the call with count 2 is
        // refused, so the call with count 1 passes; Built and Replacing are refused whatever the
        // count, and calls at other stages go on.
        options.hook = [stage](RebuildStage at, uint32_t count) {
            return !(at == stage && (stage != RebuildStage::Copied || count == 2));
        };
        EXPECT_FALSE(ConvertSanVarTable(dir.str(), options));
        // Names are compared along with bytes, so a work file left beside the old table would fail
        // here as well.
        EXPECT_EQ(Files(dir.str()), before);
    }
    // No table: nothing to convert.
    vyntest::TempDir empty;
    // A folder without the table counts as success, and the call must not create one.
    EXPECT_TRUE(ConvertSanVarTable(empty.str()));
    EXPECT_TRUE(Files(empty.str()).empty());
}

} // namespace
