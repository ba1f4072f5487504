// Report copies in and out and the delivered catalogue's install replace the
// files of one table together: a failed write, a kill or a power cut at any
// step leaves the old set or the new one whole (its first record's memo the
// one its table was written with), and the next copy or start works.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptfiles.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptsample.h"
#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/fileio.h"

namespace fs = std::filesystem;
using namespace vyn;
using namespace vyn::rpt;
using vyntest::CrashState;
using vyntest::FileCall;
using vyntest::FileRecord;
using vyntest::InjectedFault;
using vyntest::TempDir;

namespace {

// The files of one table: upper-case extension -> bytes.
using Set = std::map<std::string, std::string>;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of the table `stem` in the folder, whatever their letter case.
Set TableSet(const fs::path& folder, const std::string& stem) {
    Set set;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && EqualsNoCase(e.path().stem().string(), stem))
            set[UpperAscii(e.path().extension().string())] = ReadAll(e.path());
    return set;
}

// What a run left in the folder under names beginning with ".".
std::vector<std::string> Hidden(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(".")) names.push_back(e.path().string());
    return names;
}

// The private folders a recovery kept under "<table>.kept-...".
std::vector<std::string> Kept(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().find(".kept-") != std::string::npos)
            names.push_back(e.path().string());
    return names;
}

// The memo of the first record, as the table is opened after a reboot.
std::string FirstMemo(const fs::path& folder, const std::string& file, const char* field) {
    xbase::SetBootForTests("after a power cut");
    std::string memo;
    {
        TVynTable t;
        if (t.OpenTable(folder.string(), file, "CDX")) {
            t.GoTop();
            if (!t.Eof()) EXPECT_EQ(t.Data().ReadMemo(field, memo), xbase::Status::Ok);
        }
    }
    xbase::SetBootForTests("");
    return memo;
}

// A layout memo of about 12 KB (the old table's is the sample's few hundred
// bytes): a new table read with the old memo file shows the wrong one.
std::string LongMemo() {
    std::string memo = vyntest::SampleRptMemo();
    SetRptInfoValue(memo, kDes, std::string(12000, 'x'));
    return memo;
}

// A folder the report is copied from ("in": 10 rows and the long layout),
// a project's report folder and another folder that hold an older report of
// the same name (3 rows, the sample layout), copied from one template for
// every run. The import copies from "in" into "Report", the export from "in"
// into "out".
class RptCopyTest : public ::testing::Test {
protected:
    const std::string name = vyntest::Cp949(u8"P_RPTB01_조경집계");
    const std::string file = name + ".DBF";
    const std::string stem = Cp949ToUtf8(name).text;

    void SetUp() override {
        for (const char* folder : {"Report", "out", "in"})
            fs::create_directories(model.path() / folder);
        ASSERT_TRUE(
            vyntest::WriteSampleReport((model.path() / "in").string(), name, 10, LongMemo()));
        for (const char* folder : {"Report", "out"})
            ASSERT_TRUE(vyntest::WriteSampleReport((model.path() / folder).string(), name, 3));
        fresh = TableSet(model.path() / "in", stem);
        old = TableSet(model.path() / "out", stem);
        ASSERT_EQ(fresh.size(), 2u); // the table and its memo file
        ASSERT_NE(fresh, old);
        ASSERT_EQ(TableSet(model.path() / "Report", stem), old);
    }

    // A fresh copy of the template.
    fs::path Prepare(const fs::path& root) {
        fs::remove_all(root);
        fs::copy(model.path(), root, fs::copy_options::recursive);
        return root;
    }

    // The table in the folder is the old set or the new one, whole, and
    // its first record's memo is the one that table was written with.
    void ExpectWhole(const fs::path& folder, const std::string& what) {
        const Set now = TableSet(folder, stem);
        EXPECT_TRUE(now == old || now == fresh) << what << ": a mix of the two tables";
        const std::string memo = FirstMemo(folder, file, "F_INIT");
        EXPECT_EQ(memo, now == fresh ? LongMemo() : vyntest::SampleRptMemo()) << what;
    }

    TempDir model, runs;
    Set fresh, old;
};

struct CopyCase {
    const char* what;
    const char* target; // the folder written, below the root
    std::function<bool(const fs::path& root, const std::string& file, bool* failed)> run;
    std::string prefix, tableText, sideText; // the failure's words around the path
    // What the next look at the target does first.
    std::function<void(const fs::path& target)> next;
};

std::vector<CopyCase> CopyCases() {
    return {
        {"import", "Report",
         [](const fs::path& root, const std::string& file, bool* failed) {
             const PathResult from = JoinPath(root / "in", file);
             return ImportRptFile(from.path.string(), (root / "Report").string(), failed);
         },
         "", "를 복사할 수 없습니다.", "를 복사할 수 없습니다.",
         // The report window lists the folder.
         [](const fs::path& target) { ListRptFiles(target.string()); }},
        {"export", "out",
         [](const fs::path& root, const std::string& file, bool* failed) {
             return ExportRptFile((root / "in").string(), file, (root / "out").string(), failed);
         },
         " ", "를 복사할 수 없습니다.", "에 복사할 수 없습니다.",
         // The next export into the folder.
         [](const fs::path& target) { RecoverInterruptedRebuilds(target.string()); }},
    };
}

} // namespace

// Every write, rename and sync of an import and an export failed in turn (a
// full disk, a refused rename, a failing sync): a copy that says it failed
// leaves the old table, names the file that could not be written and the
// reason and asks for another place; one that says it worked leaves the new
// table. Either way the next copy works and leaves nothing behind.
TEST_F(RptCopyTest, AFailedStepLeavesTheOldTableOrTheNewWhole) {
    const struct {
        FileCall::Kind kind;
        int error;
    } faults[] = {{FileCall::Write, ENOSPC}, {FileCall::Rename, EIO}, {FileCall::Sync, EIO}};
    int faulted = 0, saidFailed = 0;
    for (const CopyCase& c : CopyCases())
        for (const auto& f : faults)
            for (int nth = 1;; ++nth) {
                const std::string what = std::string(c.what) + " call " + std::to_string(f.kind) +
                                         " #" + std::to_string(nth);
                const fs::path root = Prepare(runs.path() / "run");
                const fs::path target = root / c.target, said = runs.path() / "said";
                const FileRecord rec = vyntest::RecordFileOps(
                    target,
                    [&] {
                        ScriptedMessages msgs;
                        msgs.QueueAnswer(MsgButton::Yes); // replace the old table
                        bool failed = false;
                        const bool ok = c.run(root, file, &failed);
                        std::ofstream(said) << (failed ? "failed\n" : "\n")
                                            << (msgs.texts().empty() ? "" : msgs.texts().back());
                        return ok;
                    },
                    {InjectedFault{f.kind, nth, f.error}});
                if (rec.faultsInjected == 0) break;
                ++faulted;
                saidFailed += rec.exitCode == 1;
                ASSERT_TRUE(rec.exitCode == 0 || rec.exitCode == 1) << what;
                const Set now = TableSet(target, stem);
                if (rec.exitCode == 0) {
                    EXPECT_EQ(now, fresh) << what << ": said done";
                } else {
                    EXPECT_EQ(now, old) << what << ": said failed";
                    EXPECT_TRUE(Hidden(target).empty()) << what;
                    const std::string text = ReadAll(said);
                    const std::string words = text.substr(text.find('\n') + 1);
                    EXPECT_TRUE(text.starts_with("failed\n")) << what;
                    bool named = false;
                    for (const auto& [ext, bytes] : old) {
                        const std::string path = PathText(target / (stem + ext));
                        const std::string after = ext == ".DBF" ? c.tableText : c.sideText;
                        named = named || UpperAscii(words).starts_with(
                                             UpperAscii(c.prefix + path + after + "\r"));
                    }
                    EXPECT_TRUE(named) << what << ": " << Cp949ToUtf8(words).text;
                    EXPECT_GT(words.size(), words.find('\r') + 1) << what << ": no reason";
                }
                ExpectWhole(target, what);
                ScriptedMessages msgs;
                msgs.QueueAnswer(MsgButton::Yes);
                EXPECT_TRUE(c.run(root, file, nullptr)) << what;
                EXPECT_EQ(TableSet(target, stem), fresh) << what;
                EXPECT_TRUE(Hidden(target).empty()) << what;
            }
    EXPECT_GT(saidFailed, 10);
    RecordProperty("faulted", faulted);
    RecordProperty("said_failed", saidFailed);
}

// An import and an export killed at every write, rename and sync, and cut
// by a power loss at every point: after what the next copy into the folder
// does first, the folder (and a copy of it made before, as a backup would)
// holds the old table or the new one whole, and that next copy works.
TEST_F(RptCopyTest, AKillOrAPowerCutLeavesTheOldTableOrTheNewWhole) {
    int killed = 0, cuts = 0;
    for (const CopyCase& c : CopyCases()) {
        const auto copy = [&](const fs::path& root) {
            ScriptedMessages msgs;
            msgs.QueueAnswer(MsgButton::Yes);
            return c.run(root, file, nullptr);
        };
        // The next copy's first step on a folder a run left, and a copy of
        // that folder recovered the same way; then the copy itself.
        const auto settle = [&](const fs::path& root, const std::string& what) {
            const fs::path target = root / c.target, backup = runs.path() / "backup";
            fs::remove_all(backup);
            fs::copy(target, backup, fs::copy_options::recursive);
            {
                // Finished or undone without a word: nothing is kept aside.
                ScriptedMessages msgs;
                c.next(target);
                c.next(backup);
                EXPECT_EQ(msgs.texts(), std::vector<std::string>{}) << what;
            }
            EXPECT_EQ(TableSet(backup, stem), TableSet(target, stem)) << what;
            ExpectWhole(target, what);
            EXPECT_TRUE(Hidden(target).empty()) << what;
            EXPECT_EQ(Kept(target), std::vector<std::string>{}) << what;
            EXPECT_TRUE(copy(root)) << what;
            EXPECT_EQ(TableSet(target, stem), fresh) << what;
        };
        for (FileCall::Kind kind : {FileCall::Write, FileCall::Rename, FileCall::Sync})
            for (int nth = 1;; ++nth) {
                const fs::path root = Prepare(runs.path() / "run");
                const FileRecord rec = vyntest::RecordFileOps(
                    root / c.target, [&] { return copy(root); }, {InjectedFault{kind, nth, 0}});
                if (rec.faultsInjected == 0) break;
                ++killed;
                settle(root, std::string(c.what) + " killed at call " + std::to_string(kind) +
                                 " #" + std::to_string(nth));
            }

        const fs::path root = Prepare(runs.path() / "run");
        const std::vector<std::string> only = {c.target};
        const vyntest::RootSnapshot start = vyntest::SnapshotRoot(root, only);
        const FileRecord rec = vyntest::RecordFileOps(root, [&] { return copy(root); });
        ASSERT_EQ(rec.exitCode, 0);
        int n = 0;
        const int count = vyntest::CrashStates(
            root, start, rec,
            [&](const CrashState& cut) {
                // The cut's target folder beside the template's others.
                const fs::path state = Prepare(runs.path() / "state"),
                               cutRoot = runs.path() / "cut";
                fs::remove_all(state / c.target);
                fs::remove_all(cutRoot);
                cut.Materialize(cutRoot);
                fs::rename(cutRoot / c.target, state / c.target);
                settle(state, std::string(c.what) + " cut, state " + std::to_string(++n));
            },
            only);
        EXPECT_GT(count, 10) << c.what;
        cuts += count;
    }
    EXPECT_GT(killed, 20);
    RecordProperty("killed", killed);
    RecordProperty("states", cuts);
}

// A source set that cannot be read whole is not copied: an import and an
// export of a table whose memo file is missing, or whose folder cannot be
// listed (each listing of the source folder failing in turn with an I/O
// error), refuse with the file and the reason and leave the target's old
// table whole; a copy that says it worked left the new table whole.
TEST_F(RptCopyTest, ASourceSetNotReadWholeIsNotCopied) {
    int refused = 0;
    for (const CopyCase& c : CopyCases()) {
        // The memo file missing beside the source table.
        {
            const fs::path root = Prepare(runs.path() / "run"), target = root / c.target;
            fs::path memo;
            for (const auto& e : fs::directory_iterator(root / "in"))
                if (UpperAscii(e.path().extension().string()) == ".FPT") memo = e.path();
            ASSERT_FALSE(memo.empty());
            fs::remove(memo);
            ScriptedMessages msgs;
            msgs.QueueAnswer(MsgButton::Yes);
            bool failed = false;
            EXPECT_FALSE(c.run(root, file, &failed)) << c.what << ": no memo file";
            EXPECT_FALSE(failed) << c.what << ": no other place to offer";
            ASSERT_FALSE(msgs.texts().empty()) << c.what;
            EXPECT_EQ(msgs.texts().back(), "원본 화일 " + PathText(memo) +
                                               "를 읽을 수 없습니다.\r" + FileReadReason(ENOENT))
                << c.what << ": " << Cp949ToUtf8(msgs.texts().back()).text;
            EXPECT_EQ(TableSet(target, stem), old) << c.what << ": no memo file";
            EXPECT_TRUE(Hidden(target).empty()) << c.what;
        }
        // Every listing of the source folder failing in turn.
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 50);
            const std::string what = std::string(c.what) + " listing #" + std::to_string(nth);
            const fs::path root = Prepare(runs.path() / "run"), target = root / c.target,
                           said = runs.path() / "said";
            const FileRecord rec =
                vyntest::RecordFileOps(root / "in",
                                       [&] {
                                           ScriptedMessages msgs;
                                           msgs.QueueAnswer(MsgButton::Yes);
                                           const bool ok = c.run(root, file, nullptr);
                                           std::ofstream(said)
                                               << (msgs.texts().empty() ? "" : msgs.texts().back());
                                           return ok;
                                       },
                                       {InjectedFault{FileCall::List, nth, EIO}});
            if (rec.faultsInjected == 0) break;
            ASSERT_TRUE(rec.exitCode == 0 || rec.exitCode == 1) << what;
            const Set now = TableSet(target, stem);
            if (rec.exitCode == 0) {
                EXPECT_EQ(now, fresh) << what << ": said done";
                continue;
            }
            ++refused;
            EXPECT_EQ(now, old) << what << ": said failed";
            EXPECT_TRUE(Hidden(target).empty()) << what;
            EXPECT_EQ(ReadAll(said), "원본 화일 " + PathText(root / "in") +
                                         "를 읽을 수 없습니다.\r" + FileReadReason(EIO))
                << what << ": " << Cp949ToUtf8(ReadAll(said)).text;
        }
    }
    EXPECT_GE(refused, 2);
}

namespace {

// A child process that stops at its n-th rename step (the engine's step
// hook) until the test lets it go.
int g_stopAt = 0, g_steps = 0, g_stopped = -1, g_go = -1;
std::vector<int> g_goEnds; // the test's ends of the children's go pipes

void StopAtRename(int) {
    if (xbase::StepKindNow() != xbase::StepKind::Path || ++g_steps != g_stopAt) return;
    char c = 's';
    if (::write(g_stopped, &c, 1) != 1) _exit(3);
    if (::read(g_go, &c, 1) < 0) _exit(3); // the test closes its end: go on
}

class StoppedChild {
public:
    // Runs `run` in a child stopped at its rename step `at`; answers once it
    // stopped there or ended.
    StoppedChild(int at, const std::function<bool()>& run) {
        int stopped[2], go[2];
        if (::pipe(stopped) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stopped[0]);
            ::close(go[1]);
            for (int end : g_goEnds) // another child's: it goes on when the test closes it
                ::close(end);
            g_stopAt = at;
            g_steps = 0;
            g_stopped = stopped[1];
            g_go = go[0];
            xbase::SetWriteStepHook(StopAtRename);
            _exit(run() ? 0 : 1);
        }
        ::close(stopped[1]);
        ::close(go[0]);
        go_ = go[1];
        g_goEnds.push_back(go_);
        char byte = 0;
        halted_ = ::read(stopped[0], &byte, 1) == 1;
        ::close(stopped[0]);
    }
    ~StoppedChild() { Finish(); }
    bool Halted() const { return halted_; }
    // Lets it go on and answers its exit code (-1: it did not end well).
    int Finish() {
        if (pid_ <= 0) return -1;
        ::close(go_);
        std::erase(g_goEnds, go_);
        int status = 0;
        const bool ended = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = 0;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool halted_ = false;
};

} // namespace

// A copy stopped at each rename of its replacement while another process
// looks at the target folder (the report list, the next export), which
// finishes or undoes interrupted copies, itself stopped at each of its
// renames while the copy goes on and ends: the copy's replacement is left
// alone, and once both have ended the target holds the old table or the new
// one whole, as the copy's answer says.
TEST_F(RptCopyTest, ARecoveryInAnotherProcessLeavesACopyAtWorkAlone) {
    int stops = 0, bad = 0;
    for (const CopyCase& c : CopyCases())
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 30);
            bool copyHalted = false;
            for (int mth = 1;; ++mth) {
                ASSERT_LT(mth, 30);
                const std::string what = std::string(c.what) + " stopped at rename #" +
                                         std::to_string(nth) + ", the recovery at #" +
                                         std::to_string(mth);
                const fs::path root = Prepare(runs.path() / "run"), target = root / c.target;
                StoppedChild copy(nth, [&] {
                    ScriptedMessages msgs;
                    msgs.QueueAnswer(MsgButton::Yes);
                    return c.run(root, file, nullptr);
                });
                copyHalted = copy.Halted();
                StoppedChild recovery(mth, [&] {
                    c.next(target);
                    return true;
                });
                const int answer = copy.Finish();
                EXPECT_EQ(recovery.Finish(), 0) << what;
                ASSERT_TRUE(answer == 0 || answer == 1) << what;
                const Set now = TableSet(target, stem);
                if (now != (answer == 0 ? fresh : old) && ++bad <= 3)
                    ADD_FAILURE() << what << (answer == 0 ? ": said done" : ": said failed")
                                  << ", left " << now.size() << " files";
                RecoverInterruptedRebuilds(target.string());
                EXPECT_TRUE(Hidden(target).empty()) << what;
                stops += copyHalted;
                if (!recovery.Halted()) break;
            }
            if (!copyHalted) break;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(stops, 6);
    RecordProperty("stops", stops);
}

// The delivered catalogue replacing an older one at start-up, cut by a power
// loss at every point: after the recovery the next start runs first, RPTINIT
// and the title table are each the old set or the new one whole (the new
// catalogue never beside an old title table), the catalogue's version is
// the one its layouts were written with, and the next start installs the
// new catalogue whole. A full disk stops the install with the old catalogue
// standing and a reason naming it.
TEST(RptCatalogInstall, APowerCutOrAFullDiskLeavesTheOldCatalogueOrTheNew) {
    TempDir home, states;
    const fs::path sys = home.path() / "SYSCOM";
    fs::create_directories(sys);
    // The catalogue of an older version, with a long layout, and its titles.
    ASSERT_TRUE(CreateRptCatalogTable(sys.string(), kRptInitName));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(sys.string(), kRptInitName, "CDX"));
        xbase::Table& d = t.Data();
        std::string ver;
        SetRptInfoValue(ver, kRptVer, std::to_string(kDeliveredRptVersion - 1));
        for (const auto& [code, memo] : {std::pair{std::string(kRptVerCode), ver},
                                         std::pair{std::string("RPTB01"), LongMemo()}}) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_CODE", code), xbase::Status::Ok);
            ASSERT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
    }
    std::ofstream(sys / kTitleSetName, std::ios::binary) << "old titles";
    const Set oldInit = TableSet(sys, "RPTINIT"), oldTitles = TableSet(sys, "TitleSet");

    // A full disk for the new memo file, in a copy: the old catalogue
    // stands, the reason names it.
    {
        TempDir other;
        const fs::path copy = other.path() / "SYSCOM";
        fs::copy(sys, copy, fs::copy_options::recursive);
        vyntest::FullDiskFor full("RPTINIT.FPT");
        std::string problem;
        EXPECT_FALSE(InstallDeliveredRptCatalog(copy.string(), &problem));
        EXPECT_TRUE(problem.starts_with(PathText(copy / kRptInitName) + "\r"))
            << Cp949ToUtf8(problem).text;
        EXPECT_GT(problem.size(), PathText(copy / kRptInitName).size() + 1);
        EXPECT_EQ(TableSet(copy, "RPTINIT"), oldInit);
        EXPECT_TRUE(Hidden(copy).empty());
    }

    const vyntest::RootSnapshot start = vyntest::SnapshotRoot(home.path());
    const FileRecord rec = vyntest::RecordFileOps(
        home.path(), [&] { return InstallDeliveredRptCatalog(sys.string()); });
    ASSERT_EQ(rec.exitCode, 0);
    const Set newInit = TableSet(sys, "RPTINIT"), newTitles = TableSet(sys, "TitleSet");
    ASSERT_NE(newInit, oldInit);
    ASSERT_NE(newTitles, oldTitles);
    const auto version = [](const std::string& memo) {
        return Trim(GetRptInfoValue(memo, kRptVer));
    };

    int n = 0, mixed = 0;
    const int count = vyntest::CrashStates(home.path(), start, rec, [&](const CrashState& cut) {
        const fs::path root = states.path() / std::to_string(++n);
        cut.Materialize(root);
        const fs::path dir = root / "SYSCOM";
        RecoverInterruptedRebuilds(dir.string());
        const Set init = TableSet(dir, "RPTINIT"), titles = TableSet(dir, "TitleSet");
        const bool whole = (init == oldInit || init == newInit) &&
                           (titles == oldTitles || titles == newTitles) &&
                           (init != newInit || titles == newTitles);
        if (!whole && ++mixed <= 3) ADD_FAILURE() << "state " << n << ": a mix";
        const std::string memo = FirstMemo(dir, kRptInitName, "F_MEMO");
        EXPECT_EQ(version(memo),
                  std::to_string(init == newInit ? kDeliveredRptVersion : kDeliveredRptVersion - 1))
            << "state " << n;
        EXPECT_TRUE(InstallDeliveredRptCatalog(dir.string())) << "state " << n;
        EXPECT_EQ(TableSet(dir, "RPTINIT"), newInit) << "state " << n;
        EXPECT_EQ(TableSet(dir, "TitleSet"), newTitles) << "state " << n;
        EXPECT_TRUE(Hidden(dir).empty()) << "state " << n;
        fs::remove_all(root);
    });
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(count, 20);
    RecordProperty("states", count);
}
