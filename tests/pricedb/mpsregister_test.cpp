/*
 * Runs whole registrations of material and labour price databases in a temporary program folder
 * and compares the files and tables before and after. A test builds a delivery, queues the answers
 * to the prompts, calls the registration and then looks at the system folder, the target folder
 * and the list of registered databases. The main rule under test is all or nothing: a refused,
 * damaged or interrupted registration leaves the old set, or after the deciding step the whole new
 * one. Crashes are played through a commit hook that stops at a chosen step, followed by closing
 * the system tables and running recovery. The labour tests reuse the same fixture with a smaller
 * state to compare.
 */
#include "pricedb/mpsregister.h"

#include "core/codescheme.h"
#include "core/progress.h"

#include "core/startup_fixture.h"
#include "core/syscom.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "pricedb/delivery_fixture.h"
#include "pricedb/fileset.h"
#include "pricedb/mpsprice.h"
#include "pricedb_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

using namespace vyn;
namespace fs = std::filesystem;
using vyntest::Cp949;
using vyntest::ReadBytes;

namespace {

using Files = std::map<std::string, std::string>;

// Every file below a folder with its bytes.
Files Snapshot(const fs::path& dir) {
    // The keys are paths relative to the folder, so snapshots taken at different times compare
    // directly. A folder that does not exist gives an empty map, which lets a test ask for a
    // target that was not created.
    Files m;
    std::error_code ec;
    if (!fs::exists(dir)) return m;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        // An empty record journal beside an open table holds nothing: it
        // comes and goes with the tables' opens and closes.
        if (it->is_regular_file() && !(it->path().extension() == ".RJ$" && it->file_size() == 0))
            m[fs::relative(it->path(), dir).string()] = ReadBytes(it->path());
    return m;
}

// Returns the trimmed values of one field in physical record order, without deleted records. The
// order matters to the expected lists: a record kept in place comes before one appended later. A
// closed table is opened first, so this also works after CloseSystemTables and a restart.
std::vector<std::string> Column(TVynTable& table, const char* field) {
    std::vector<std::string> out;
    if (!table.Active()) table.OpenTable(table.DatabaseName(), table.TableName(), "CDX");
    xbase::Table& t = table.Data();
    // Record numbers start at 1, and the physical count includes deleted records, which is why
    // each one is tested.
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
        if (t.Go(r) == xbase::Status::Ok && !t.Deleted()) out.push_back(Trim(t.GetString(field)));
    return out;
}

// What the progress windows show, in order: each new caption, the
// per cent on a gauge of the shared window; small windows prefixed "small:".
struct ProgressLog : ProgressBackend {
    // Both kinds of window write into the one log they point to, so the log has to outlive the
    // windows made from it.
    struct View : ProgressView {
        ProgressLog* log;
        bool small;
        View(ProgressLog* l, bool s) : log(l), small(s) {}
        void SetCaption(const std::string& c) override {
            std::string e = (small ? "small:" : "") + c;
            // A caption set again without a change is recorded once; the expected lists therefore
            // hold changes and not calls.
            if (log->events.empty() || log->events.back() != e) log->events.push_back(e);
        }
        void SetGauge(int p, int) override {
            // The gauge is stored with the caption showing at that moment, so a test can pick out
            // the steps of one phase. Small windows are left out because their gauge would mix
            // with that of the shared one.
            if (!small) log->gauges.push_back({log->events.empty() ? "" : log->events.back(), p});
        }
        bool Close() override { return true; }
    };
    std::unique_ptr<ProgressView> CreateSharedProgress() override {
        return std::make_unique<View>(this, false);
    }
    std::unique_ptr<ProgressView> CreateSmallProgress() override {
        return std::make_unique<View>(this, true);
    }
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string&) override { return nullptr; }
    void PumpEvents() override {}
    std::vector<std::string> events;
    std::vector<std::pair<std::string, int>> gauges; // last caption, per cent
};

class RegisterTest : public vyntest::StartupTest {
protected:
    fs::path disk = tmp_.path() / "disk1";
    fs::path disk2 = tmp_.path() / "disk2";
    TRegisterPort port; // answers through the scripted message layer

    void SetUp() override {
        // The base fixture comes first, then the program start, and only then the rows, since they
        // go into the system tables of the started program.
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        // The shared relations hold a user's own link (above 99) and a
        // delivered one; the suppliers one that the delivery changes.
        AddSharedRows();
    }
    // Sets up one row for each outcome of a merge. In the relations, sequence 5 belongs to the
    // delivery and must be replaced, while 100 and 150 are the user's and must stay. In the
    // suppliers, C1 gets a new name and C9, which the delivery does not have, is kept.
    void AddSharedRows() {
        for (auto [table, rows] :
             {std::pair{&CmpyRelaTable,
                        std::vector<std::map<std::string, std::string>>{
                            {{"F_CODE", "100001"}, {"F_SEQ", "5"}, {"F_COCODE", "OLD"}},
                            {{"F_CODE", "100001"}, {"F_SEQ", "100"}, {"F_COCODE", "MINE1"}},
                            {{"F_CODE", "100001"}, {"F_SEQ", "150"}, {"F_COCODE", "MINE2"}}}},
              std::pair{&CmpyInfoTable, std::vector<std::map<std::string, std::string>>{
                                            {{"F_CODE", "C1"}, {"F_CONAME", "old name"}},
                                            {{"F_CODE", "C9"}, {"F_CONAME", "kept"}}}}}) {
            ASSERT_TRUE(table->OpenTable(table->DatabaseName(), table->TableName(), "CDX"));
            for (const auto& row : rows) {
                xbase::Table& t = table->Data();
                ASSERT_EQ(t.Append(), xbase::Status::Ok);
                // F_SEQ is a numeric field and needs the number; the other values are stored as
                // text.
                for (const auto& [f, v] : row)
                    f == "F_SEQ" ? t.PutDouble(f, std::atof(v.c_str())) : t.PutString(f, v);
                ASSERT_TRUE(xbase::Done(t.Commit()));
            }
        }
    }

    void MakeDelivery() { vyntest::MakeMaterialDelivery(tmp_.path() / "delivery", disk, disk2); }

    // The state a registration may change.
    struct State {
        Files syscom, target;
        std::string mpsInfo;
        // Compares names and bytes of all three members, so one changed byte in a table or an
        // extra file left behind makes two states differ.
        bool operator==(const State&) const = default;
    };
    // A stored path with a drive letter lives below DATA in the program folder: C:\MPSDATA\0212 is
    // DATA/C/MPSDATA/0212.
    fs::path Target() { return home_ / "DATA" / "C" / "MPSDATA" / "0212"; }
    State Now() {
        return {Snapshot(home_ / "SYSCOM"), Snapshot(Target()),
                ReadBytes(FindFileNoCase(home_.string(), "MPSINFO.DBF"))};
    }
    // Answers: the proposed folder, then the second disk's folder.
    void Answer() {
        msgs_.QueueText("C:\\MPSDATA\\0212");
        msgs_.QueueText(disk2.string());
    }
};

TEST_F(RegisterTest, TwoVolumeDeliveryRegistersWithItsSharedTables) {
    MakeDelivery();
    Answer();
    ProgressLog progress;
    // The log is a local variable, so the former backend is put back straight after the
    // registration and before the result is asserted, which could leave the test early.
    ProgressBackend* before = SetProgressBackend(&progress);
    const bool registered = RegisterMaterialDb(disk / "MPS0212.MEM", port);
    SetProgressBackend(before);
    ASSERT_TRUE(registered) << ::testing::PrintToString(msgs_.texts());
    // Extraction steps once for every quarter of each file's bytes: six
    // files, 24 of the 25 steps (24 * 100 / 26 per cent) before the end.
    const std::string unpacking = Cp949(u8"자재 DB화일을 해제하고 있습니다.");
    int most = 0;
    // Readings of 100 mark the end and are passed over; the highest one left is 24 * 100 / 26,
    // which is 92 in whole numbers.
    for (auto& [caption, gauge] : progress.gauges)
        if (caption == unpacking && gauge < 100) most = std::max(most, gauge);
    EXPECT_EQ(most, 24 * 100 / 26);
    // The shared tables: five steps, each with its caption; the suppliers in
    // a window of their own.
    const std::string suppliers = Cp949(u8"업체정보를 갱신하고 있습니다.(잠시 기다려 주세요.)");
    auto from = std::find(progress.events.begin(), progress.events.end(),
                          Cp949(u8"기타 정보를 갱신하고 있습니다."));
    // Must hold before `from + 1` is formed below. The list then runs to the last event, so a
    // caption too many after the suppliers fails the test as well.
    ASSERT_NE(from, progress.events.end());
    EXPECT_EQ(std::vector<std::string>(from + 1, progress.events.end()),
              (std::vector<std::string>{Cp949(u8"MpsUniG.DBF 파일을 갱신하고 있습니다."),
                                        Cp949(u8"MpsUniA.DBF 파일을 갱신하고 있습니다."),
                                        Cp949(u8"MpsClas.DBF 파일을 갱신하고 있습니다."),
                                        Cp949(u8"MpsCdmk.DBF 파일을 갱신하고 있습니다."), suppliers,
                                        "small:" + suppliers}));
    ASSERT_EQ(msgs_.prompted().size(), 2u);
    EXPECT_EQ(msgs_.prompted()[0].caption, Cp949(u8"자재DB를 저장할 디렉토리를 입력하십시오."));
    EXPECT_EQ(msgs_.prompted()[0].value, "C:\\MPSDATA\\0212");
    EXPECT_EQ(msgs_.prompted()[1].caption, Cp949(u8"자재DB DISK 2번을 넣으십시오."));
    EXPECT_EQ(msgs_.prompted()[1].prompt, "MPS0212.A01");

    // The month 0212 of the file name is stored with its century, and the folder is stored as it
    // was typed and not as the real path.
    EXPECT_EQ(Column(MpsInfoTable, "F_BASED"), std::vector<std::string>{"200212"});
    EXPECT_EQ(Column(MpsInfoTable, "F_LOC"), std::vector<std::string>{"C:\\MPSDATA\\0212"});
    EXPECT_EQ(Column(MpsInfoTable, "F_NOMA"), std::vector<std::string>{"3000"});
    Files target = Snapshot(Target());
    EXPECT_TRUE(target.count("MPSCOST.DBF"));
    EXPECT_TRUE(target.count("XM_INFO.MEM"));
    EXPECT_TRUE(target.count("EGAPSPM.FCE"));
    EXPECT_FALSE(target.count("MpsClas.DBF")); // moved to SYSCOM, not left here
    EXPECT_FALSE(target.count("README.TXT"));  // no file of a database: left out, listed
    EXPECT_EQ(target.size(), 3u);
    EXPECT_EQ(msgs_.texts().back(),
              Cp949(u8"자재DB의 화일이 아니어서 설치하지 않은 화일:\rREADME.TXT"));
    std::string info = (Target() / "XM_INFO.MEM").string();
    EXPECT_EQ(ReadMemFileVar(info, "XM_NO"), "7"); // from XM_N0
    EXPECT_EQ(ReadMemFileVar(info, "XM_ADPAS"), "0");
    EXPECT_EQ(ReadMemFileVar(info, "XM_LOC"), "C:\\MPSDATA\\0212");

    // The refreshed tables are open at once.
    ASSERT_TRUE(MpsClasTable.Active());
    EXPECT_EQ(Column(MpsClasTable, "F_CODE"), std::vector<std::string>{"..A"});
    ASSERT_TRUE(CmpyRelaTable.Active());
    // The delivered link with sequence 5 is gone, the two links of the user keep their places, and
    // the delivery's own links follow.
    EXPECT_EQ(Column(CmpyRelaTable, "F_COCODE"),
              (std::vector<std::string>{"MINE1", "MINE2", "C1", "C2"}));
    ASSERT_TRUE(CmpyInfoTable.Active());
    // C1 is renamed in its old place, C9 is untouched and C2 is appended.
    EXPECT_EQ(Column(CmpyInfoTable, "F_CONAME"),
              (std::vector<std::string>{"new name", "kept", "second"}));
    EXPECT_TRUE(Snapshot(home_ / "SYSCOM").size() > 0);
    // Names with .vyn belong to the registration's own working files; one left in the system
    // folder would mean that the cleanup did not finish.
    for (auto& [name, bytes] : Snapshot(home_ / "SYSCOM"))
        EXPECT_EQ(name.find(".vyn"), std::string::npos) << name;

    // A project applying the new database takes its prices from it.
    fs::path proj = tmp_.path() / "proj";
    fs::create_directories(proj);
    ASSERT_TRUE(CreateProjectTables(proj.string(), FoxDriver));
    TProjInfo p;
    p.SetProjPath(proj.string());
    ASSERT_TRUE(p.Open(true));
    p.MaDb1 = "200212";
    p.MaName1 = Cp949(u8"가격정보");
    p.MaSeq1 = 2;
    // Order value 1 takes the first compared slot directly, here 가격정보 in region 2, without a
    // lowest or highest rule.
    p.MaCal11 = 1;
    xbase::Table& m = p.Table(TblMCode).Data();
    ASSERT_EQ(m.Append(), xbase::Status::Ok);
    ASSERT_EQ(m.PutString("F_CODE", "M1"), xbase::Status::Ok);
    ASSERT_EQ(m.PutString("F_QUNIT", "TON"), xbase::Status::Ok);
    ASSERT_EQ(m.PutString("F_CODE2", "100007"), xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(m.Commit()));
    TMpsPriceDb mps;
    int updated = 0, failed = 0;
    TMpsTargets targets;
    targets.price = {true, false, false};
    // No run settings are loaded here beforehand: the update takes them from the project itself.
    // M2 has no row in the project, so it counts as failed while the call as a whole still
    // succeeds.
    ASSERT_TRUE(mps.UpdateMaterialsFromMpsDb(p, {"M1", "M2"}, targets, updated, failed, false));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(failed, 1);
    ASSERT_TRUE(p.Table(TblMCode).Engine().SeekExact("M1"));
    EXPECT_EQ(m.GetDouble("F_MA1"), 500007);

    // The same month again is refused.
    msgs_.QueueText("C:\\MPSDATA\\0212B");
    EXPECT_FALSE(RegisterMaterialDb(disk / "MPS0212.MEM", port));
    EXPECT_EQ(msgs_.texts().back(), Cp949(u8"동일한 DB가 존재합니다."));
}

// A folder typed for the next volume outside the program's folders, named in
// Korean, is looked in as typed.
TEST_F(RegisterTest, ANextVolumeFolderTypedInKoreanIsFound) {
    vyntest::TempDir outside;
    // The folder is not created: the check is that the typed text comes back as the same path,
    // with its Korean letters intact and not moved below the program's folders.
    const fs::path folder = outside.path() / u8"자재 디스크" / "2";
    msgs_.QueueText(PathText(folder));
    EXPECT_EQ(port.NextVolume("MPS0212.A01", 2, disk), std::optional<fs::path>(folder));
}

TEST_F(RegisterTest, FailuresChangeNothing) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string message; // part of the last message
    };
    // Each case damages the delivery or queues an answer that cannot be accepted. The first queues
    // just the target folder, so the prompt for the second disk is left without an answer and
    // counts as cancelled. The CRC case flips bits in the middle byte of the second volume, and
    // the truncated one keeps 60 bytes of the .MEM file. The last path is 73 characters long,
    // above the 60 its message speaks of.
    std::vector<Case> cases = {
        {"second volume missing, cancelled", [&] { msgs_.QueueText("C:\\MPSDATA\\0212"); },
         Cp949(u8"취소")},
        {"bad CRC",
         [&] {
             std::string a = ReadBytes(disk2 / "mps0212.a01");
             a[a.size() / 2] ^= 0x55;
             vyntest::WriteBytes(disk2 / "mps0212.a01", a);
             Answer();
         },
         ""},
        {"truncated .MEM",
         [&] {
             std::string m = ReadBytes(disk / "MPS0212.MEM");
             vyntest::WriteBytes(disk / "MPS0212.MEM", m.substr(0, 60));
             Answer();
         },
         "XM_INFO.MEM"},
        {"a shared table held elsewhere", [&] { Answer(); }, Cp949(u8"다른 사용자")},
        {"target inside SYSCOM", [&] { msgs_.QueueText(".\\SYSCOM\\X"); },
         Cp949(u8"설치할 수 없습니다")},
        {"target too long", [&] { msgs_.QueueText("C:\\" + std::string(70, 'A')); }, Cp949(u8"60")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases alter the delivered files, so every round starts from a newly built delivery.
        fs::remove_all(disk);
        fs::remove_all(disk2);
        fs::remove_all(tmp_.path() / "delivery");
        MakeDelivery();
        c.prepare();
        // Taken after the preparation, which touches only the disks and the queued answers, and
        // before the registration, so a difference can come from the registration alone.
        State before = Now();
        // Lives to the end of the round, so the table is still held while the registration runs
        // and while the states are compared.
        std::unique_ptr<xbase::Table> holder;
        if (std::string(c.what) == "a shared table held elsewhere") {
            // Another user has the supplier list open.
            holder = std::make_unique<xbase::Table>();
            ASSERT_EQ(holder->Open(FindFileNoCase((home_ / "SYSCOM").string(), "CmpyInfo.DBF")),
                      xbase::Status::Ok);
        }
        EXPECT_FALSE(RegisterMaterialDb(disk / "MPS0212.MEM", port));
        ASSERT_FALSE(msgs_.texts().empty());
        EXPECT_NE(msgs_.texts().back().find(c.message), std::string::npos) << msgs_.texts().back();
        EXPECT_TRUE(Now() == before);
    }
}

// Repeats the same registration and stops it one step later each time, until a run either
// completes or is stopped after its row is in the list. That row is the deciding point: without it
// recovery must bring back the old files byte for byte, with it the new set must be complete.
TEST_F(RegisterTest, AKillAtEachCommitStepRecoversTheOldSetOrTheWholeNewOne) {
    MakeDelivery();
    State before = Now();
    for (int kill = 0;; ++kill) {
        SCOPED_TRACE(kill);
        Answer();
        TRegisterOptions opt;
        // Returning false plays the crash: with kill = 3 the steps before it pass and step 3 ends
        // the run.
        opt.commitHook = [&](int step) { return step != kill; };
        bool done = RegisterMaterialDb(disk / "MPS0212.MEM", port, opt);
        // The restart after the crash.
        CloseSystemTables();
        RecoverPriceDbRegistrations();
        State after = Now();
        ASSERT_TRUE(Start());
        bool posted = Column(MpsInfoTable, "F_BASED") == std::vector<std::string>{"200212"};
        // The answers and the delivery serve again in the next round only because a stopped run is
        // undone; a posted month would be refused as a duplicate, so that branch ends the loop
        // too.
        if (done) break; // no step was stopped: the whole run went through
        if (!posted) {
            EXPECT_TRUE(after.syscom == before.syscom);
            EXPECT_TRUE(after.mpsInfo == before.mpsInfo);
            EXPECT_TRUE(after.target.empty());
        } else {
            // Stopped after the row: the whole new set stands.
            EXPECT_GT(kill, 5);                 // every move before was a stop of its own
            EXPECT_EQ(after.target.size(), 3u); // MPSCOST.DBF, XM_INFO.MEM, EGAPSPM.FCE
            EXPECT_EQ(Column(CmpyRelaTable, "F_COCODE"),
                      (std::vector<std::string>{"MINE1", "MINE2", "C1", "C2"}));
            for (auto& [name, bytes] : after.syscom)
                EXPECT_EQ(name.find(".vyn"), std::string::npos) << name;
            break;
        }
        // Bounds the loop in case neither ending is ever reached.
        ASSERT_LT(kill, 100);
    }
}

TEST_F(RegisterTest, ChosenFilesAndInPlaceRegistration) {
    // The stored form of this folder is C:\OLDDB, so a database already lying here can be
    // registered where it is, without copying.
    disk = home_ / "DATA" / "C" / "OLDDB"; // a folder a stored path reaches
    fs::create_directories(disk);
    // MPSCOST.DBF without XM_INFO.MEM names the folder.
    ASSERT_TRUE(vyntest::MakeMpsCost(disk.string(), {{"100001", "A", "", "EA", "", 0, {}}}));
    EXPECT_FALSE(RegisterMaterialDb(disk / "MPSCOST.DBF", port));
    EXPECT_EQ(msgs_.texts().back(), PathText(disk) + "\\XM_INFO.MEM 화일이 없습니다.");
    EXPECT_FALSE(RegisterMaterialDb(disk / "OTHER.TXT", port));
    EXPECT_EQ(msgs_.texts().back(), Cp949(u8"관련 화일이 없습니다."));
    // MPS9912.MEM beside MPSCOST.DBF: registered in place, December 1999.
    ASSERT_TRUE(WriteMemFile((disk / "MPS9912.MEM").string(),
                             {{"XM_BASED", 'C', "9912", 0}, {"XM_CODE", 'C', "M9912", 0}}));
    ASSERT_TRUE(RegisterMaterialDb(disk / "MPS9912.MEM", port))
        << ::testing::PrintToString(msgs_.texts());
    EXPECT_EQ(Column(MpsInfoTable, "F_BASED"), std::vector<std::string>{"199912"});
    // The month's .MEM file has become XM_INFO.MEM. That is also what lets the later registration
    // through MPSCOST.DBF succeed, which was refused above for want of this file.
    EXPECT_TRUE(fs::exists(disk / "XM_INFO.MEM"));
    EXPECT_FALSE(fs::exists(disk / "MPS9912.MEM"));
    EXPECT_TRUE(fs::exists(disk / "MPSCOST.DBF"));
    // Deleting the registration only: the files stay.
    ASSERT_TRUE(MpsInfoTable.GoTop());
    EXPECT_TRUE(DeleteMaterialDbRegistration(false));
    EXPECT_TRUE(fs::exists(disk / "MPSCOST.DBF"));
    // ... and it can be registered again through its MPSCOST.DBF.
    ASSERT_TRUE(RegisterMaterialDb(disk / "MPSCOST.DBF", port));
    ASSERT_TRUE(MpsInfoTable.GoTop());
    // With true the database files go together with the row.
    EXPECT_TRUE(DeleteMaterialDbRegistration(true));
    EXPECT_FALSE(fs::exists(disk / "MPSCOST.DBF"));
    EXPECT_FALSE(fs::exists(disk / "XM_INFO.MEM"));
    // The first two digits decide the century: 02 and 90 belong to 20xx and 99 to 19xx, so the
    // change lies somewhere after 90.
    EXPECT_EQ(Get2000("0212"), "200212");
    EXPECT_EQ(Get2000("9912"), "199912");
    EXPECT_EQ(Get2000("9012"), "209012");
}

} // namespace

namespace {

class LabourRegisterTest : public RegisterTest {
protected:
    // 9905COST.DBF (codes 10 wide, as older deliveries have them) and
    // 9905INFO.DBF in `folder`.
    void MakePair(const fs::path& folder, bool withInfo = true) {
        fs::create_directories(folder);
        std::vector<FieldDef> f = {{"F_CODE", 'C', 10, 0}, {"F_DES", 'C', 40, 0},
                                   {"F_SIZE", 'C', 40, 0}, {"F_QUNIT", 'C', 6, 0},
                                   {"F_CS01", 'N', 16, 3}, {"F_CS02", 'N', 16, 3}};
        ASSERT_TRUE(TVynTable::CreateTableFile((folder / "9905COST.DBF").string(), FoxDriver, f));
        xbase::Table t;
        ASSERT_EQ(t.Open((folder / "9905COST.DBF").string()), xbase::Status::Ok);
        for (auto [code, price] : {std::pair{"L0001", 91000.0}, std::pair{"L0002", 120500.0}}) {
            ASSERT_EQ(t.Append(), xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", code), xbase::Status::Ok);
            ASSERT_EQ(t.PutDouble("F_CS01", price), xbase::Status::Ok);
            ASSERT_TRUE(xbase::Done(t.Commit()));
        }
        ASSERT_EQ(t.Close(), xbase::Status::Ok);
        if (!withInfo) return;
        // The info table is created under its system name in a folder of its own, then moved
        // beside the cost table under the delivery's name, and the helper folder is removed.
        fs::path tmp = folder / "info";
        fs::create_directories(tmp);
        vyntest::AddRows(
            tmp, SyscomTable::LdbcInfo,
            {{{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.05"}, {"F_DBFLD", "01"}},
             {{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.09"}, {"F_DBFLD", "02"}}});
        fs::rename(FindFileNoCase(tmp.string(), "LdbcInfo.DBF"), folder / "9905INFO.DBF");
        fs::remove_all(tmp);
    }
    // Keeps just the system files whose names begin with LDBC, in upper or lower case, so
    // LdbcInfo.DBF counts. The other two members stay empty because a labour registration is
    // judged by these tables alone.
    State Labour() {
        Files f;
        for (auto& [name, bytes] : Snapshot(home_ / "SYSCOM"))
            if (Upper(name).rfind("LDBC", 0) == 0) f[name] = bytes;
        return {f, {}, {}};
    }
    static std::string Upper(std::string s) { return UpperAscii(s); }
};

// Two refusals are told apart. The first three names do not fit LDB9905.ARJ or 9905COST.DBF in
// length or kind; the last two fit in length but have letters in the place of the four digits, and
// get the other message.
TEST_F(LabourRegisterTest, NamesOfTheDelivery) {
    struct {
        const char* name;
        const char8_t* message;
    } rows[] = {
        {"LDB99.ARJ", u8"원하는 화일이 아닙니다."},  {"9905INFO.DBF", u8"원하는 화일이 아닙니다."},
        {"COST.DBF", u8"원하는 화일이 아닙니다."},   {"ABCDCOST.DBF", u8"노임DB화일이 없습니다."},
        {"LDBABCD.ARJ", u8"노임DB화일이 없습니다."},
    };
    for (auto& r : rows) {
        EXPECT_FALSE(RegisterLabourDb(disk / r.name, port));
        EXPECT_EQ(msgs_.texts().back(), Cp949(r.message)) << r.name;
    }
}

TEST_F(LabourRegisterTest, ArchiveAndPairReplaceBothTables) {
    fs::path work = tmp_.path() / "ldb";
    MakePair(work);
    vyntest::Arj(work, "a -y LDB9905.ARJ 9905COST.DBF 9905INFO.DBF");
    fs::create_directories(disk);
    // Renamed to lower case on the way, so the test also shows that the case of the archive's name
    // does not matter.
    fs::rename(work / "LDB9905.ARJ", disk / "ldb9905.arj");
    ASSERT_TRUE(RegisterLabourDb(disk / "ldb9905.arj", port))
        << ::testing::PrintToString(msgs_.texts());
    ASSERT_TRUE(EnsureTableOpen(LdbCostTable));
    EXPECT_EQ(Column(LdbCostTable, "F_CODE"), (std::vector<std::string>{"L0001", "L0002"}));
    // The delivered codes are 10 wide; the registered table must have the program's own width, so
    // the copy converts the field and does not just take over the file.
    EXPECT_EQ(LdbCostTable.Data().Field(LdbCostTable.Data().FieldIndex("F_CODE")).width, CodeWidth);
    ASSERT_TRUE(LdbCostTable.SetOrder(1));
    EXPECT_TRUE(LdbCostTable.Engine().SeekExact("L0002")); // tag CODE stands
    ASSERT_TRUE(EnsureTableOpen(LdbcInfoTable));
    EXPECT_EQ(Column(LdbcInfoTable, "F_DBDES"), (std::vector<std::string>{"1999.05", "1999.09"}));
    for (auto& [name, bytes] : Snapshot(home_ / "SYSCOM"))
        EXPECT_EQ(name.find(".vyn"), std::string::npos) << name;

    // A pair whose INFO table is missing: the copy fails, nothing changes.
    fs::path pair = tmp_.path() / "pair";
    MakePair(pair, false);
    // The state after the successful archive registration, so the failures below must preserve the
    // new tables and not the ones from the start.
    State before = Labour();
    EXPECT_FALSE(RegisterLabourDb(pair / "9905COST.DBF", port));
    EXPECT_NE(msgs_.texts().back().find(Cp949(u8"복사하는데 실패했습니다.")), std::string::npos);
    EXPECT_TRUE(Labour() == before);

    // A crash in the middle of the renames: the old pair after recovery.
    fs::remove_all(pair);
    MakePair(pair);
    TRegisterOptions opt;
    // Stops the run at step 2, with part of the renames done, so recovery has something to take
    // back.
    opt.commitHook = [](int step) { return step != 2; };
    EXPECT_FALSE(RegisterLabourDb(pair / "9905COST.DBF", port, opt));
    CloseSystemTables();
    // The result is the number of registrations recovered, here the one just stopped. The tables
    // are closed beforehand so that their files can be put back.
    EXPECT_EQ(RecoverPriceDbRegistrations(), 1);
    EXPECT_TRUE(Labour() == before);
    ASSERT_TRUE(Start());
    // Without the crash, from a folder of its own.
    EXPECT_TRUE(RegisterLabourDb(pair / "9905COST.DBF", port));
}

// A registration killed while it built its private folder (before its
// journal was written) leaves the folder: the next registration that makes
// one beside it removes it, and never one a live registration holds.
TEST_F(LabourRegisterTest, APrivateFolderAKilledRegistrationLeftGoesAtTheNextOne) {
    fs::path pair = tmp_.path() / "pair";
    MakePair(pair);
    const fs::path syscom = home_ / "SYSCOM";
    // Two folders with equal contents; the only difference between them is that `held` is kept by
    // another holder, so that alone must decide which one is removed.
    const fs::path left = syscom / ".vynreg-Ab12Cd", held = syscom / ".vynreg-Ef34Gh";
    for (const fs::path& d : {left, held}) {
        fs::create_directory(d);
        std::ofstream(d / "9905COST.DBF") << "x";
    }
    vyntest::DirHeldElsewhere other(held);
    // Checked first, because without a real hold the folder would count as abandoned and the next
    // expectations would prove nothing.
    ASSERT_TRUE(other.Held());
    ASSERT_TRUE(RegisterLabourDb(pair / "9905COST.DBF", port))
        << ::testing::PrintToString(msgs_.texts());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held / "9905COST.DBF"));
    // Once released, the folder is like the abandoned one, and the following registration clears
    // it away.
    other.LetGo();
    ASSERT_TRUE(RegisterLabourDb(pair / "9905COST.DBF", port));
    for (auto& [name, bytes] : Snapshot(syscom))
        EXPECT_EQ(name.find(".vyn"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(held));
}

} // namespace
