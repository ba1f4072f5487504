#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/catalogcreate.h"
#include "core/syscom.h"
#include "core/systables.h"
#include "core/sysupgrade.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/table.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

using vyntest::ReadBytes;

// A table of an older installation: codes 10 wide, a tag on F_CODE, a memo,
// three live records and one deleted.
void MakeOld(const std::string& folder, const std::string& name, bool withCode1 = false) {
    std::vector<FieldDef> fields = {{"F_CODE", 'C', 10, 0}};
    if (withCode1) fields.push_back({"F_CODE1", 'C', 10, 0});
    fields.insert(fields.end(),
                  {{"F_DES", 'C', 40, 0}, {"F_CS01", 'N', 16, 3}, {"F_MEMO", 'M', 10, 0}});
    ASSERT_TRUE(
        CreateTableFromDef(folder, name, FoxDriver, {"", fields, {{"CODE", "F_CODE", ""}}, {}}));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(folder, name + ".DBF", "CDX"));
    xbase::Table& d = t.Data();
    const char* codes[] = {"L003", "L001", "GONE", "L002"};
    for (const char* code : codes) {
        ASSERT_TRUE(xbase::Done(d.Append()));
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        if (withCode1)
            ASSERT_EQ(d.PutString("F_CODE1", std::string(code) + "X"), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", std::string("name ") + code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble("F_CS01", 1234.5), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.WriteMemo("F_MEMO", std::string("memo ") + code), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(d.Commit()));
    }
    ASSERT_TRUE(t.Go(3));
    ASSERT_TRUE(xbase::Done(d.Delete()) && xbase::Done(d.Commit()));
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& it : fs::directory_iterator(folder))
        out.push_back(it.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The widened table: 12-wide codes, the three live records in order with
// their values and memos, its tag rebuilt and sound.
void ExpectWidened(const std::string& folder, const std::string& file, bool withCode1 = false) {
    SCOPED_TRACE(file);
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(folder, file, "CDX"));
    xbase::Table& d = t.Data();
    EXPECT_EQ(d.Field(d.FieldIndex("F_CODE")).width, CodeWidth);
    if (withCode1) EXPECT_EQ(d.Field(d.FieldIndex("F_CODE1")).width, CodeWidth);
    EXPECT_EQ(d.Field(d.FieldIndex("F_DES")).width, 40);
    ASSERT_EQ(d.PhysicalCount(), 3u);
    const char* codes[] = {"L003", "L001", "L002"};
    for (uint32_t r = 0; r < 3; ++r) {
        ASSERT_TRUE(t.Go(r + 1));
        EXPECT_EQ(d.GetTrimmed(d.FieldIndex("F_CODE")), codes[r]);
        EXPECT_EQ(d.GetDouble("F_CS01"), 1234.5);
        std::string memo;
        ASSERT_EQ(d.ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        EXPECT_EQ(memo, std::string("memo ") + codes[r]);
    }
    ASSERT_EQ(t.Engine().TagArea("CODE"), 1);
    ASSERT_TRUE(t.SetOrder(1));
    EXPECT_TRUE(t.Engine().SeekExact("L002        "));
    for (const auto& c : t.Engine().CheckOrders())
        EXPECT_TRUE(c.faults.empty()) << c.name;
}

} // namespace

TEST(SysUpgradeTest, WidensOldCodeTables) {
    vyntest::TempDir dir;
    std::string syscom = dir.str();
    MakeOld(syscom, "LdbUser");
    EXPECT_TRUE(HasOldCodeWidth(syscom, "LDBUSER.DBF"));
    EXPECT_EQ(UpgradeSystemCodeTable(syscom, "LDBUSER.DBF"), UpgradeDone);
    ExpectWidened(syscom, "LdbUser.DBF");
    EXPECT_FALSE(HasOldCodeWidth(syscom, "LdbUser.DBF"));
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{"LdbUser.CDX", "LdbUser.DBF", "LdbUser.FPT"}));

    // Current and missing tables.
    std::string current = ReadBytes(dir.path() / "LdbUser.DBF");
    EXPECT_EQ(UpgradeSystemCodeTable(syscom, "LdbUser.Dbf"), UpgradeDone);
    EXPECT_EQ(ReadBytes(dir.path() / "LdbUser.DBF"), current);
    EXPECT_EQ(UpgradeSystemCodeTable(syscom, "MdbUser.Dbf"), UpgradeMissing);
}

TEST(SysUpgradeTest, FailureLeavesTheOldTableWhole) {
    struct Case {
        RebuildStage stage;
        uint32_t at;
        int code;
    } cases[] = {
        {RebuildStage::Copied, 2, UpgradeNotCreated},
        {RebuildStage::Built, 3, UpgradeNotCreated},
        {RebuildStage::Replacing, 3, UpgradeNotReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stage));
        vyntest::TempDir dir;
        MakeOld(dir.str(), "CmpyRela");
        std::vector<std::string> before = Entries(dir.path());
        std::string dbf = ReadBytes(dir.path() / "CmpyRela.DBF");
        std::string cdx = ReadBytes(dir.path() / "CmpyRela.CDX");
        std::string fpt = ReadBytes(dir.path() / "CmpyRela.FPT");
        RebuildOptions options;
        std::vector<std::pair<RebuildStage, uint32_t>> seen;
        options.hook = [&](RebuildStage stage, uint32_t n) {
            seen.emplace_back(stage, n);
            return !(stage == c.stage && n == c.at);
        };
        EXPECT_EQ(WidenCodeFields(dir.str(), "CMPYRELA.DBF", {"F_CODE"}, options), c.code);
        EXPECT_EQ(seen.back(), std::make_pair(c.stage, c.at));
        EXPECT_EQ(Entries(dir.path()), before); // no private folder left behind
        EXPECT_EQ(ReadBytes(dir.path() / "CmpyRela.DBF"), dbf);
        EXPECT_EQ(ReadBytes(dir.path() / "CmpyRela.CDX"), cdx);
        EXPECT_EQ(ReadBytes(dir.path() / "CmpyRela.FPT"), fpt);
        EXPECT_TRUE(HasOldCodeWidth(dir.str(), "CmpyRela.DBF"));
    }
}

// The folder's sync after the new files were renamed in fails: the run is
// not done (a power cut could still lose the new table), and the old table
// is back with nothing of the run left.
TEST(SysUpgradeTest, AFailedSyncOfThePlacedTableIsAFailure) {
    using vyntest::FileCall;
    auto run = [](const vyntest::TempDir& dir) {
        return WidenCodeFields(dir.str(), "CMPYRELA.DBF", {"F_CODE"});
    };
    // Which sync is the folder's after the last rename into it.
    int nth = 0;
    {
        vyntest::TempDir dir;
        MakeOld(dir.str(), "CmpyRela");
        const fs::path folder = fs::canonical(dir.path());
        const vyntest::FileRecord clean =
            vyntest::RecordFileOps(dir.path(), [&] { return run(dir) == UpgradeDone; });
        ASSERT_EQ(clean.exitCode, 0);
        nth = vyntest::FolderSyncAfterRename(
            clean, [&](const fs::path& to) { return to.parent_path() == folder; }, folder);
        ASSERT_GT(nth, 0);
    }
    vyntest::TempDir dir;
    MakeOld(dir.str(), "CmpyRela");
    const std::vector<std::string> before = Entries(dir.path());
    const std::string dbf = ReadBytes(dir.path() / "CmpyRela.DBF");
    const vyntest::FileRecord failed = vyntest::RecordFileOps(
        dir.path(), [&] { return run(dir) == UpgradeNotReplaced; },
        {{FileCall::Sync, nth, EIO}});
    EXPECT_EQ(failed.faultsInjected, 1);
    EXPECT_EQ(failed.exitCode, 0) << "the failed sync was answered done";
    EXPECT_EQ(Entries(dir.path()), before);
    EXPECT_EQ(ReadBytes(dir.path() / "CmpyRela.DBF"), dbf);
    EXPECT_TRUE(HasOldCodeWidth(dir.str(), "CmpyRela.DBF"));
}

TEST(SysUpgradeTest, TableHeldByAnotherIsNotTouched) {
    vyntest::TempDir dir;
    MakeOld(dir.str(), "MdbUser");
    TVynTable holder;
    ASSERT_TRUE(holder.OpenTable(dir.str(), "MdbUser.DBF", "CDX"));
    EXPECT_EQ(WidenCodeFields(dir.str(), "MdbUser.DBF", {"F_CODE"}), UpgradeNotReplaced);
    holder.Close();
    EXPECT_TRUE(HasOldCodeWidth(dir.str(), "MdbUser.DBF"));

    // 51 fields: refused.
    std::vector<FieldDef> wide = {{"F_CODE", 'C', 10, 0}};
    for (int i = 1; i <= 50; ++i)
        wide.push_back({"F_X" + std::to_string(i), 'C', 2, 0});
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "WIDE", FoxDriver, {"", wide, {}, {}}));
    EXPECT_EQ(WidenCodeFields(dir.str(), "WIDE.DBF", {"F_CODE"}), UpgradeRefused);
}

TEST(SysUpgradeTest, ConvertSystemCodeTables) {
    vyntest::TempDir dir;
    ScriptedMessages messages;
    MakeOld(dir.str(), "HCODE1", true);
    MakeOld(dir.str(), "HCODE2");
    ASSERT_TRUE(CreateSyscomTable(dir.str(), SyscomTable::Formula));
    std::string formula = ReadBytes(dir.path() / "FILE2F.DBF");
    EXPECT_TRUE(ConvertSystemCodeTables(dir.str()));
    ExpectWidened(dir.str(), "HCODE1.DBF", true);
    ExpectWidened(dir.str(), "HCODE2.DBF");
    EXPECT_EQ(ReadBytes(dir.path() / "FILE2F.DBF"), formula);
    EXPECT_TRUE(messages.texts().empty());

    // A table that cannot be widened is named in one error box.
    vyntest::TempDir other;
    std::vector<FieldDef> wide = {{"F_CODE", 'C', 10, 0}};
    for (int i = 1; i <= 50; ++i)
        wide.push_back({"F_X" + std::to_string(i), 'C', 2, 0});
    ASSERT_TRUE(CreateTableFromDef(other.str(), "FILE2F", FoxDriver, {"", wide, {}, {}}));
    EXPECT_FALSE(ConvertSystemCodeTables(other.str()));
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"FILE2F을 변환중 에러가 발생하였습니다.\r\n"});
}

TEST(SysUpgradeTest, PackReindexSystemTables) {
    vyntest::TempDir home;
    ScriptedMessages messages;
    ASSERT_EQ(EnsureSyscomFolder(home.path()), SyscomSetup::Created);
    std::string root = home.str();
    ASSERT_TRUE(CreateSysProjTable(root, "SYSPROJ", FoxDriver));
    ASSERT_TRUE(CreateSysTreeTable(root, "SYSTREE", FoxDriver));
    ASSERT_TRUE(CreateMpsInfoTable(root, "MPSINFO", FoxDriver));
    // The tree is held open by the program the whole time.
    TVynTable tree;
    ASSERT_TRUE(tree.OpenTable(root, "SYSTREE.DBF", "CDX"));
    ASSERT_TRUE(SeedSysTree(tree));
    ASSERT_TRUE(tree.Go(2) && xbase::Done(tree.Data().Delete()) &&
                xbase::Done(tree.Data().Commit()));
    auto lookup = [&](const std::string& path) {
        return path == "\\SYSTREE.DBF" ? &tree : nullptr;
    };

    EXPECT_TRUE(PackReindexSystemTables(home.path(), lookup));
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_TRUE(tree.Active());
    EXPECT_EQ(tree.Data().PhysicalCount(), 3u);
    fs::path syscom = home.path() / "SYSCOM";
    for (const char* cdx :
         {"SICODE.CDX", "SICODECLAS.CDX", "SICODECDMK.CDX", "MAPPING.CDX", "MAPPINGL.CDX"})
        EXPECT_FALSE(fs::exists(syscom / cdx)) << cdx;
    EXPECT_TRUE(fs::exists(syscom / "FILE2F.CDX"));

    // A damaged tree index is built anew; a missing table is named at the
    // end while the tables after it are still packed.
    tree.Close();
    { std::ofstream(home.path() / "SYSTREE.CDX", std::ios::binary | std::ios::trunc) << "damaged"; }
    fs::remove(syscom / "MpsUniA.DBF");
    TVynTable rela;
    ASSERT_TRUE(rela.OpenTable(syscom.string(), "CmpyRela.DBF", "CDX"));
    ASSERT_TRUE(xbase::Done(rela.Data().Append()) && xbase::Done(rela.Data().Commit()));
    ASSERT_TRUE(rela.Go(1) && xbase::Done(rela.Data().Delete()) &&
                xbase::Done(rela.Data().Commit()));
    rela.Close();
    EXPECT_FALSE(PackReindexSystemTables(home.path()));
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{PathText(home.path()) + "\\SYSCOM\\MPSUNIA.DBF\r" +
                                       xbase::StatusText(xbase::Status::NotFound) + "\r" +
                                       "Pack/ReIndex중에 오류가  발생했습니다."});
    ASSERT_TRUE(tree.OpenTable(root, "SYSTREE.DBF", "CDX"));
    EXPECT_TRUE(tree.SetOrder(1));
    EXPECT_EQ(tree.Data().PhysicalCount(), 3u);
    ASSERT_TRUE(rela.OpenTable(syscom.string(), "CmpyRela.DBF", "CDX"));
    EXPECT_EQ(rela.Data().PhysicalCount(), 0u);
    rela.Close();
    tree.Close();

    // A table whose pack or rebuilt index the disk refuses is named with the
    // file that failed and the reason, and so is one another user holds.
    const std::string io = xbase::StatusText(xbase::Status::IoError);
    struct Refused {
        const char* suffix;
        fs::path failed;
    } refusals[] = {{"MPSINFO.DBF", home.path() / "MPSINFO.DBF"},
                    {"SYSTREE.CDX", home.path() / "SYSTREE.CDX"}};
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.suffix);
        bool told = false;
        {
            vyntest::FailedSyncFor fail(r.suffix, 1);
            EXPECT_FALSE(PackReindexSystemTables(home.path()));
            told = fail.Syncs() > 0;
        }
        EXPECT_TRUE(told);
        ASSERT_FALSE(messages.texts().empty());
        const std::string said = messages.texts().back();
        EXPECT_NE(said.find(PathText(r.failed) + "\r" + io + "\r"), std::string::npos) << said;
    }
    TVynTable other;
    ASSERT_TRUE(other.OpenTable(root, "MPSINFO.DBF", "CDX"));
    EXPECT_FALSE(PackReindexSystemTables(home.path()));
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_NE(messages.texts().back().find(PathText(home.path() / "MPSINFO.DBF") + "\r" +
                                           "다른 사용자가 단독으로 사용하고 있습니다.\r"),
              std::string::npos)
        << messages.texts().back();
}

// Widens LdbCost in the folder and cuts the rebuild short at the stage (as a
// power cut would); answers its private folder.
fs::path WidenCutAt(const fs::path& dir, RebuildStage cut) {
    RebuildOptions options;
    options.hook = [cut](RebuildStage stage, uint32_t) {
        if (stage == cut) throw std::runtime_error("power cut");
        return true;
    };
    EXPECT_THROW(WidenCodeFields(dir.string(), "LdbCost.DBF", {"F_CODE"}, options),
                 std::runtime_error);
    fs::path staging;
    for (const auto& it : fs::directory_iterator(dir))
        if (it.is_directory()) staging = it.path();
    return staging;
}

TEST(SysUpgradeTest, RecoveryAfterAnInterruptedRebuild) {
    // Where the rebuild stopped, and how much of the new table had been put
    // in place by then.
    enum class Placed { None, Part, All };
    struct Case {
        RebuildStage stage;
        Placed placed;
        int restored;
        bool widened; // the new table stands afterwards
    } cases[] = {
        {RebuildStage::Copied, Placed::None, 0, false},
        {RebuildStage::Replacing, Placed::None, 1, false},
        {RebuildStage::Replacing, Placed::Part, 1, false},
        {RebuildStage::Replacing, Placed::All, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placed));
        vyntest::TempDir dir;
        MakeOld(dir.str(), "LdbCost");
        std::vector<std::string> before = Entries(dir.path());
        std::string dbf = ReadBytes(dir.path() / "LdbCost.DBF");
        const fs::path staging = WidenCutAt(dir.path(), c.stage);
        ASSERT_FALSE(staging.empty());
        if (c.placed != Placed::None) {
            std::ofstream(staging / "placing") << "1";
            for (const char* f : {"LdbCost.DBF", "LdbCost.CDX", "LdbCost.FPT"}) {
                fs::rename(staging / f, dir.path() / f);
                if (c.placed == Placed::Part) break;
            }
        }
        EXPECT_EQ(RecoverInterruptedRebuilds(dir.str()), c.restored);
        EXPECT_EQ(Entries(dir.path()), before);
        if (c.widened) {
            ExpectWidened(dir.str(), "LdbCost.DBF");
        } else {
            EXPECT_EQ(ReadBytes(dir.path() / "LdbCost.DBF"), dbf);
            EXPECT_TRUE(HasOldCodeWidth(dir.str(), "LdbCost.DBF"));
        }
    }

    // A rebuild still running (its table held) is left alone.
    vyntest::TempDir dir;
    MakeOld(dir.str(), "LdbCost");
    fs::create_directory(dir.path() / ".LdbCost.upgrade-abc123");
    TVynTable holder;
    holder.SetExclusive(true);
    ASSERT_TRUE(holder.OpenTable(dir.str(), "LdbCost.DBF", "CDX"));
    EXPECT_EQ(RecoverInterruptedRebuilds(dir.str()), 0);
    EXPECT_TRUE(fs::exists(dir.path() / ".LdbCost.upgrade-abc123"));
    holder.Close();
    EXPECT_EQ(RecoverInterruptedRebuilds(dir.str()), 0);
    EXPECT_FALSE(fs::exists(dir.path() / ".LdbCost.upgrade-abc123"));
}

// The drop of a rebuild's private folder cut short after its old files went
// and before its journal did (a recovery had put the old table back, or the
// rebuild had put the new one in place): the next recovery finishes it, in
// the folder and in a copy of it made as `cp -a` makes one, keeping nothing
// and warning of nothing; a later structure change cut short is then
// recovered as any other.
TEST(SysUpgradeTest, ADropCutAfterTheOldFilesWentIsFinished) {
    struct Case {
        const char* what;
        bool placed; // the new table stands
    } cases[] = {{"the old table put back", false}, {"the new table in place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyntest::TempDir base;
        ScriptedMessages messages;
        const fs::path dir = base.path() / "folder", copy = base.path() / "copy";
        fs::create_directory(dir);
        MakeOld(dir.string(), "LdbCost");
        const std::vector<std::string> before = Entries(dir);
        const std::string dbf = ReadBytes(dir / "LdbCost.DBF");
        const fs::path staging = WidenCutAt(dir, RebuildStage::Replacing);
        ASSERT_FALSE(staging.empty());
        for (const char* f : {"LdbCost.DBF", "LdbCost.CDX", "LdbCost.FPT"})
            fs::rename((c.placed ? staging : staging / "old") / f, dir / f);
        fs::remove_all(staging / "old");
        ASSERT_TRUE(fs::exists(staging / "REBUILD"));
        ASSERT_EQ(std::system(("cp -a '" + dir.string() + "' '" + copy.string() + "'").c_str()), 0);
        for (const fs::path& folder : {dir, copy}) {
            SCOPED_TRACE(folder.filename().string());
            EXPECT_EQ(RecoverInterruptedRebuilds(folder.string()), 0);
            EXPECT_EQ(Entries(folder), before);
            if (c.placed) {
                ExpectWidened(folder.string(), "LdbCost.DBF");
                continue;
            }
            EXPECT_EQ(ReadBytes(folder / "LdbCost.DBF"), dbf);
            ASSERT_FALSE(WidenCutAt(folder, RebuildStage::Replacing).empty());
            EXPECT_EQ(RecoverInterruptedRebuilds(folder.string()), 1);
            EXPECT_EQ(Entries(folder), before);
            EXPECT_EQ(ReadBytes(folder / "LdbCost.DBF"), dbf);
        }
        EXPECT_TRUE(messages.texts().empty());
    }
}

// A rebuild cut short in a folder that holds another table of the name by
// the time it is recovered (a project made where a deleted one was, a
// backup restored): the folder's table is left as it is, and the old files
// put aside, the only copy of that table, are kept in a folder beside it
// that a warning names.
TEST(SysUpgradeTest, RecoveryLeavesAnotherTableAlone) {
    for (const bool placedOne : {false, true}) {
        SCOPED_TRACE(placedOne);
        vyntest::TempDir dir, other;
        ScriptedMessages messages;
        MakeOld(dir.str(), "LdbCost");
        std::map<std::string, std::string> ours;
        for (const auto& it : fs::directory_iterator(dir.path()))
            ours[it.path().filename().string()] = ReadBytes(it.path());
        MakeOld(other.str(), "LdbCost", true);
        const fs::path staging = WidenCutAt(dir.path(), RebuildStage::Replacing);
        ASSERT_FALSE(staging.empty());
        if (placedOne) {
            std::ofstream(staging / "placing") << "1";
            fs::rename(staging / "LdbCost.DBF", dir.path() / "LdbCost.DBF");
        }
        std::map<std::string, std::string> theirs;
        for (const auto& it : fs::directory_iterator(other.path())) {
            const std::string name = it.path().filename().string();
            theirs[name] = ReadBytes(it.path());
            fs::remove(dir.path() / name);
            fs::rename(it.path(), dir.path() / name);
        }
        EXPECT_EQ(RecoverInterruptedRebuilds(dir.str()), 0);
        EXPECT_FALSE(fs::exists(staging));
        std::map<std::string, std::string> now;
        fs::path kept;
        for (const auto& it : fs::directory_iterator(dir.path()))
            if (it.is_directory())
                kept = it.path();
            else
                now[it.path().filename().string()] = ReadBytes(it.path());
        EXPECT_EQ(now, theirs);
        ASSERT_EQ(kept.filename().string().rfind("LdbCost.kept-", 0), 0u) << kept;
        std::map<std::string, std::string> keptFiles;
        for (const auto& it : fs::directory_iterator(kept / "old"))
            keptFiles[it.path().filename().string()] = ReadBytes(it.path());
        EXPECT_EQ(keptFiles, ours);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_NE(messages.texts()[0].find(PathText(kept)), std::string::npos);
        // Taken up no more.
        EXPECT_EQ(RecoverInterruptedRebuilds(dir.str()), 0);
        EXPECT_TRUE(fs::exists(kept / "old"));
        EXPECT_EQ(messages.texts().size(), 1u);
    }
}

// A structure change of a table of some hundred records, memos and two
// tags, cut short before each rename of its replacing step (the journal
// into place, each old file aside, each new one in) as a crash would, then
// recovered in a copy of the folder made as `cp -a` makes one (new inodes)
// and in place: both give the old table back byte for byte (the new one
// once every rename was made), whole (its records, orders and memos), and
// leave the same files.
TEST(SysUpgradeTest, ACopiedFolderRecoversAsTheFolderItself) {
    constexpr int kRecords = 300;
    vyntest::TempDir base;
    const fs::path made = base.path() / "made";
    fs::create_directory(made);
    {
        std::vector<FieldDef> fields = {
            {"F_CODE", 'C', 10, 0}, {"F_DES", 'C', 40, 0}, {"F_MEMO", 'M', 10, 0}};
        ASSERT_TRUE(
            CreateTableFromDef(made.string(), "HCode2", FoxDriver,
                               {"", fields, {{"CODE", "F_CODE", ""}, {"DES", "F_DES", ""}}, {}}));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(made.string(), "HCode2.DBF", "CDX"));
        ASSERT_TRUE(t.Hold());
        xbase::Table& d = t.Data();
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_TRUE(xbase::Done(d.Append()));
            ASSERT_EQ(d.PutString("F_CODE", "C" + std::to_string(kRecords - i)),
                      vyn::xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_DES", "name " + std::to_string(i)), vyn::xbase::Status::Ok);
            ASSERT_EQ(d.WriteMemo("F_MEMO", "memo " + std::to_string(i) +
                                                std::string(size_t(i % 9) * 60, '#')),
                      vyn::xbase::Status::Ok);
            ASSERT_TRUE(xbase::Done(d.Commit()));
        }
        ASSERT_TRUE(t.Release());
    }
    auto files = [](const fs::path& folder) {
        std::map<std::string, std::string> out;
        // Each file by its size and a hash: a failure names what differs.
        for (const auto& it : fs::directory_iterator(folder)) {
            const std::string bytes = it.is_directory() ? "" : ReadBytes(it.path());
            out[it.path().filename().string()] =
                it.is_directory() ? "<folder>"
                                  : std::to_string(bytes.size()) + " bytes, hash " +
                                        std::to_string(std::hash<std::string>{}(bytes));
        }
        return out;
    };
    const std::map<std::string, std::string> original = files(made);
    auto expectWhole = [&](const fs::path& folder) {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(folder.string(), "HCode2.DBF", "CDX"));
        xbase::Table& d = t.Data();
        ASSERT_EQ(d.PhysicalCount(), uint32_t(kRecords));
        for (int i = 0; i < kRecords; i += 37) {
            ASSERT_TRUE(t.Go(uint32_t(i + 1)));
            std::string memo;
            ASSERT_EQ(d.ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
            EXPECT_EQ(memo, "memo " + std::to_string(i) + std::string(size_t(i % 9) * 60, '#'));
        }
        ASSERT_EQ(t.Engine().OrderCount(), 2);
        for (const auto& c : t.Engine().CheckOrders())
            EXPECT_TRUE(c.faults.empty()) << c.name;
        ASSERT_TRUE(t.SetOrder(1));
        std::string key = "C17";
        key.resize(size_t(d.Field(d.FieldIndex("F_CODE")).width), ' ');
        EXPECT_TRUE(t.Engine().SeekExact(key));
    };
    // Cut 7: every rename made, the private folder not yet gone.
    for (uint32_t cut = 0; cut <= 7; ++cut) {
        SCOPED_TRACE("cut before rename " + std::to_string(cut));
        ScriptedMessages messages;
        const fs::path dir = base.path() / ("in-place" + std::to_string(cut));
        const fs::path copy = base.path() / ("copy" + std::to_string(cut));
        fs::copy(made, dir);
        RebuildOptions options;
        options.hook = [cut](RebuildStage stage, uint32_t n) {
            if (stage == RebuildStage::Renaming && n == std::min(cut, 6u))
                throw std::runtime_error("power cut");
            return true;
        };
        EXPECT_THROW(WidenCodeFields(dir.string(), "HCode2.DBF", {"F_CODE"}, options),
                     std::runtime_error);
        if (cut == 7)
            for (const auto& it : fs::directory_iterator(dir))
                if (it.is_directory())
                    for (const auto& f : fs::directory_iterator(it.path()))
                        if (f.is_regular_file() && f.path().stem() == "HCode2")
                            fs::rename(f.path(), dir / f.path().filename());
        ASSERT_EQ(std::system(("cp -a '" + dir.string() + "' '" + copy.string() + "'").c_str()), 0);
        const int restored = RecoverInterruptedRebuilds(copy.string());
        EXPECT_EQ(RecoverInterruptedRebuilds(dir.string()), restored);
        EXPECT_EQ(files(copy), files(dir));
        if (cut < 7) EXPECT_EQ(files(dir), original);
        EXPECT_EQ(HasOldCodeWidth(dir.string(), "HCode2.DBF"), cut < 7);
        EXPECT_EQ(Entries(dir), Entries(made));
        expectWhole(copy);
        expectWhole(dir);
        EXPECT_TRUE(messages.texts().empty());
    }
}

// A structure change cut by a power loss at every point, its new table's
// index among what it writes: after the restart and the recovery each
// state opens as the old table or the new one, rows and index whole.
TEST(SysUpgradeTest, APowerCutLeavesTheOldTableOrTheNewWithItsIndex) {
    vyntest::TempDir dir;
    MakeOld(dir.str(), "LdbCost");
    int widened = 0;
    const vyntest::CutCheck cuts = vyntest::CheckEveryCut(
        dir.path(),
        [&] { return WidenCodeFields(dir.str(), "LdbCost.DBF", {"F_CODE"}) == UpgradeDone; },
        [&](const fs::path& state) {
            xbase::SetBootForTests("after a power cut"); // the states, not the record
            RecoverInterruptedRebuilds(state.string());
            TVynTable t;
            if (!t.OpenTable(state.string(), "LdbCost.DBF", "CDX"))
                return std::string("not opened");
            xbase::Table& d = t.Data();
            const bool wide = d.Field(d.FieldIndex("F_CODE")).width == CodeWidth;
            widened += wide;
            if (d.PhysicalCount() != (wide ? 3u : 4u)) return std::string("rows lost");
            if (t.Engine().TagArea("CODE") != 1) return std::string("no tag");
            for (const xbase::OrderCheck& oc : t.Engine().CheckOrders())
                if (!oc.faults.empty()) return oc.name + ": " + oc.faults.front();
            return std::string();
        });
    xbase::SetBootForTests("");
    EXPECT_GT(widened, 0);
    EXPECT_EQ(cuts.bad, 0) << "of " << cuts.states << " states; first: " << cuts.first;
}

TEST(SysUpgradeTest, RebuildsToAGivenStructure) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "SET", FoxDriver,
                                   {"", {{"F_US2WON", 'N', 9, 4}, {"F_H1", 'C', 30, 0}}, {}, {}}));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "SET.DBF", "CDX"));
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_US2WON", "", 1200}, {"F_H1", "25/20", 0}}}));
    }
    RebuildOptions options;
    options.beforeWrite = [](xbase::Table& dest, xbase::Table& source) {
        if (source.FieldIndex("F_SDR2WON") < 0)
            ASSERT_EQ(dest.PutDouble("F_SDR2WON", 1000), vyn::xbase::Status::Ok);
    };
    int code = RebuildTableStructure(
        dir.str(), "set.dbf",
        [](std::vector<xbase::FieldDef>& fields) {
            fields = {{"F_US2WON", 'N', 9, 4}, {"F_SDR2WON", 'N', 9, 4}, {"F_H1", 'C', 60, 0}};
            return true;
        },
        options);
    ASSERT_EQ(code, UpgradeDone);
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "SET.DBF", "CDX"));
    ASSERT_TRUE(t.GoTop());
    xbase::Table& d = t.Data();
    EXPECT_EQ(d.Field(d.FieldIndex("F_H1")).width, 60);
    EXPECT_EQ(d.GetDouble("F_US2WON"), 1200);
    EXPECT_EQ(d.GetDouble("F_SDR2WON"), 1000);
    EXPECT_EQ(d.GetTrimmed(d.FieldIndex("F_H1")), "25/20");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"SET.DBF"});
}
