// A record journal beside a table that is not the table's own (here a folder
// at its name) makes the table refuse to open. Every path that opens tables
// says so with the table's path and what to do, never as another user's hold
// or a missing file, and a project met at start-up is not dropped silently.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/openproject.h"
#include "startup_fixture.h"
#include "xbase/status.h"

namespace vyntest {
namespace {

using vyn::FindFileNoCase;

class ForeignJournalTest : public StartupTest {
protected:
    // A folder at the record journal's name of `table` in `folder`.
    static fs::path PutForeignJournal(const fs::path& folder, const std::string& table) {
        fs::path dbf = FindFileNoCase(folder.string(), table);
        EXPECT_FALSE(dbf.empty()) << table;
        const std::string ext = dbf.extension().string();
        const bool upper = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
        fs::path journal = dbf.replace_extension(upper ? ".RJ$" : ".rj$");
        fs::create_directory(journal);
        return FindFileNoCase(folder.string(), table);
    }
    // The message for it: the table's path, then what to do.
    static std::string Refusal(const fs::path& dbf) {
        return vyn::PathText(dbf) + "\r" +
               vyn::xbase::StatusText(vyn::xbase::Status::ForeignJournal);
    }
    std::vector<std::string> ShownSince(size_t before) {
        const std::vector<std::string> all = msgs_.texts();
        return {all.begin() + long(before), all.end()};
    }
};

TEST_F(ForeignJournalTest, AProjectTableIsNamedOnEveryPathThatOpensIt) {
    ASSERT_TRUE(Start());
    vyn::InstallProjectOpener();
    AddProject("P1", "P1");
    AddProject("P2", "P2");
    AddProject("PX", "PX", false); // its folder is missing
    const std::string refusal = Refusal(PutForeignJournal(ProjectFolder("P2"), "NCODE1.DBF"));
    vyn::StartingUp = false;

    // The project open answers it.
    std::string result;
    vyn::OpenProject(1, "P2", result);
    EXPECT_EQ(result, refusal);

    // A slot open shows it, and the slot is left free.
    size_t before = msgs_.texts().size();
    EXPECT_FALSE(vyn::SetProject(1, "P2"));
    EXPECT_EQ(ShownSince(before), std::vector<std::string>{refusal});
    EXPECT_EQ(vyn::OpenProjectCount, 0);

    // Reopening the slot's project shows it too.
    before = msgs_.texts().size();
    vyn::TProjInfo slot;
    vyn::ReopenProject(slot, "P2");
    EXPECT_EQ(ShownSince(before), std::vector<std::string>{refusal});
    Stop();

    // At start-up the project is left out and the user is told why; the
    // others open.
    Remember({"P1", "P2"});
    before = msgs_.texts().size();
    ASSERT_TRUE(Start());
    EXPECT_EQ(ShownSince(before), std::vector<std::string>{refusal});
    EXPECT_EQ(vyn::OpenProjectCount, 1);
    EXPECT_EQ(SlotCode(1), "P1");
    // Another start-up failure stays quiet, as before.
    Stop();
    Remember({"P1", "PX"});
    before = msgs_.texts().size();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ShownSince(before).empty());
    Stop();
}

TEST_F(ForeignJournalTest, ASystemTableIsNamedInsteadOfMissing) {
    ASSERT_TRUE(Start());
    Stop();
    struct Case {
        const char* folder;
        const char* table;
    } cases[] = {{"", "SYSTREE.DBF"},
                 {"", "SYSPROJ.DBF"},
                 {"SYSCOM", "FILE2F.DBF"},
                 {"SYSCOM", "MPSUNIG.DBF"},
                 {"SYSCOM", "LDBUSER.DBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const fs::path folder = *c.folder ? home_ / c.folder : home_;
        const fs::path dbf = PutForeignJournal(folder, c.table);
        const size_t before = msgs_.texts().size();
        EXPECT_FALSE(Start());
        EXPECT_EQ(ShownSince(before), std::vector<std::string>{Refusal(dbf)});
        Stop();
        std::string ext = dbf.extension().string();
        fs::path journal = dbf;
        fs::remove(journal.replace_extension(ext[1] >= 'A' && ext[1] <= 'Z' ? ".RJ$" : ".rj$"));
        ASSERT_TRUE(Start());
        Stop();
    }
}

} // namespace
} // namespace vyntest
