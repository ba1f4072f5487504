// Two users who open a price table whose index is missing or was left
// empty by a cut, at the same moment, through the price database's and the
// catalogue's openers (which build the index they find missing), each then
// adding rows: every row is found by every tag afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/catalogue.h"
#include "pricedb/mpsprice.h"
#include "pricedb_fixture.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

constexpr int kRows = 1000, kEach = 50, kTries = 5;

// How the index stands when the two users come: none, empty or zeroed (as a
// cut left it), or none beside the aside file of a cut build.
enum class Start { None, Empty, Zeroed, Aside };
constexpr Start kStarts[] = {Start::None, Start::Empty, Start::Zeroed, Start::Aside};
const char* StartName(Start s) {
    return s == Start::None     ? "no index"
           : s == Start::Empty  ? "empty index"
           : s == Start::Zeroed ? "zeroed index"
                                : "aside file left";
}
void Arrange(const std::filesystem::path& cdx, Start s) {
    std::filesystem::remove(cdx);
    if (s == Start::Empty) std::ofstream(cdx.string(), std::ios::binary).flush();
    if (s == Start::Zeroed)
        std::ofstream(cdx.string(), std::ios::binary) << std::string(8192, '\0');
    if (s == Start::Aside)
        std::ofstream((cdx.parent_path() / ("." + cdx.filename().string() + ".k3Xq9Z")).string(),
                      std::ios::binary)
            << std::string(1536, 'x');
}

// Runs `user` in two processes that start it at the same moment; answers
// whether both went through.
bool TwoUsersAtOnce(const std::function<bool(int)>& user) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return false;
    std::vector<pid_t> pids;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            char c = 'r';
            bool ok = write(ready[1], &c, 1) == 1 && read(go[0], &c, 1) == 1;
            ok = ok && user(p);
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    char c = 0;
    bool ok =
        read(ready[0], &c, 1) == 1 && read(ready[0], &c, 1) == 1 && write(go[1], "gg", 2) == 2;
    for (pid_t pid : pids) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
    return ok;
}

// Appends the user's rows to the open table in one held run.
bool AddRows(TVynTable& t, const char* field, int user) {
    TableHold hold({&t});
    if (!hold.Ok()) return false;
    for (int i = 1; i <= kEach; ++i) {
        if (t.Data().Append() != xbase::Status::Ok ||
            t.Data().PutString(field, "U" + std::to_string(user) + "-" + std::to_string(i)) !=
                xbase::Status::Ok ||
            !xbase::Done(t.Data().Commit()))
            return false;
    }
    return hold.Release();
}

// What a walk of every tag finds wrong (empty: every row found by every tag).
std::string Faults(const std::string& folder, const char* file, size_t tags) {
    TVynTable t;
    if (!t.OpenTable(folder, file, "CDX")) return "not opened";
    std::string out;
    const std::vector<xbase::OrderCheck> checks = t.Engine().CheckOrders();
    if (checks.size() != tags) out += std::to_string(checks.size()) + " tags; ";
    for (const xbase::OrderCheck& oc : checks) {
        if (oc.keys != uint64_t(kRows + 2 * kEach))
            out += oc.name + ": " + std::to_string(oc.keys) + " keys; ";
        if (!oc.faults.empty()) out += oc.name + ": " + oc.faults.front() + "; ";
    }
    return out;
}

class SharedIndexBuild : public testing::Test {
protected:
    vyntest::TempHome home;
    vyntest::TempDir db;
    ScriptedMessages msgs;
    int saved = 0;
    void SetUp() override {
        saved = xbase::EngineSettings().lockTimeoutMs;
        xbase::EngineSettings().lockTimeoutMs = 20000; // the other user's build is waited for
    }
    void TearDown() override { xbase::EngineSettings().lockTimeoutMs = saved; }
};

TEST_F(SharedIndexBuild, ThePriceDatabaseOpenerLosesNoRow) {
    std::vector<vyntest::MpsCostRow> rows(kRows);
    for (int i = 0; i < kRows; ++i)
        rows[size_t(i)].code = "C" + std::to_string(i);
    const std::filesystem::path rowsOnly = home.path() / "MPSCOST.DBF"; // put back each try
    ASSERT_TRUE(vyntest::MakeMpsCost(db.str(), rows, 2));
    std::filesystem::copy_file(db.path() / "MPSCOST.DBF", rowsOnly);
    int bad = 0, all = 0;
    std::string first;
    for (Start start : kStarts)
        for (int t = 0; t < kTries; ++t) {
            SCOPED_TRACE(std::string(StartName(start)) + " try " + std::to_string(t));
            std::filesystem::copy_file(rowsOnly, db.path() / "MPSCOST.DBF",
                                       std::filesystem::copy_options::overwrite_existing);
            Arrange(db.path() / "MPSCOST.CDX", start);
            EXPECT_TRUE(TwoUsersAtOnce([&](int user) {
                TMpsPriceDb price;
                return price.OpenPriceTable(db.str()) && AddRows(price.Cost(), "F_CODE", user);
            }));
            ++all;
            const std::string fault = Faults(db.str(), "MPSCOST.DBF", 1);
            if (!fault.empty() && ++bad == 1) first = std::string(StartName(start)) + ": " + fault;
        }
    EXPECT_EQ(bad, 0) << bad << " of " << all << " tries lost rows; first: " << first;
}

TEST_F(SharedIndexBuild, TheCatalogueOpenerLosesNoRow) {
    ASSERT_TRUE(EnsureProgramFolders());
    const std::string syscom = SyscomDir().string();
    const std::filesystem::path table = std::filesystem::path(syscom) / "MAPPING.DBF";
    const std::filesystem::path rowsOnly = db.path() / "MAPPING.DBF"; // the rows, put back each try
    ASSERT_TRUE(CreateSyscomTables(syscom));
    {
        TVynTable m;
        ASSERT_TRUE(m.OpenTable(syscom, "MAPPING.DBF", "CDX"));
        TableHold hold({&m});
        for (int i = 0; i < kRows; ++i) {
            ASSERT_EQ(m.Data().Append(), xbase::Status::Ok);
            ASSERT_EQ(m.Data().PutString("F_MPSCODE", "M" + std::to_string(i)), xbase::Status::Ok);
            ASSERT_EQ(m.Data().PutString("F_SCODE", "S" + std::to_string(i)), xbase::Status::Ok);
            ASSERT_TRUE(xbase::Done(m.Data().Commit()));
        }
        ASSERT_TRUE(hold.Release());
    }
    std::filesystem::copy_file(table, rowsOnly);
    int bad = 0, all = 0;
    std::string first;
    for (Start start : kStarts)
        for (int t = 0; t < kTries; ++t) {
            SCOPED_TRACE(std::string(StartName(start)) + " try " + std::to_string(t));
            std::filesystem::copy_file(rowsOnly, table,
                                       std::filesystem::copy_options::overwrite_existing);
            Arrange(std::filesystem::path(syscom) / "MAPPING.CDX", start);
            EXPECT_TRUE(TwoUsersAtOnce([&](int user) {
                TVynTable m;
                return OpenCatalogueTable(m, syscom, "MAPPING.DBF", SyscomTable::Mapping) &&
                       AddRows(m, "F_MPSCODE", user);
            }));
            ++all;
            const std::string fault = Faults(syscom, "MAPPING.DBF", 3);
            if (!fault.empty() && ++bad == 1) first = std::string(StartName(start)) + ": " + fault;
        }
    EXPECT_EQ(bad, 0) << bad << " of " << all << " tries lost rows; first: " << first;
}

} // namespace
