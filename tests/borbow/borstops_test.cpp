// A BOR run whose sync or write fails: the run fails, names the file, never
// says done, and the project keeps the result it had (the run's tables are
// written aside and put in place only when whole).

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "borbow/borpass.h"
#include "borbow/bortables.h"
#include "calc/calcstate.h"
#include "calc/projectrows.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/fulldisk.h"
#include "support/runstops.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/parallel.h"

namespace {

using namespace vyn;
using vyntest::Cell;
using vyntest::N;
using vyntest::T;

using Rows = std::map<std::string, std::map<std::string, double>>; // item → key → qty

class BorStopsTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        CalcErrorList.clear();
        LumpSumList.emplace();
        old = SetMessageBackend(&msgs);
        Add(TblLCode, {T("F_CODE", "L001")});
        Add(TblLCode, {T("F_CODE", "L002")});
        for (const char* item : {"HA", "HB"})
            Add(TblHCode2, {T("F_CODE", item)});
        Line("HA", 10, "L001", 2);
        Line("HA", 20, "HB", 3);
        Line("HB", 10, "L002", 5);
        Line("HB", 20, "L001", 1);
    }
    void TearDown() override {
        xbase::BulkThreadSetting() = 0;
        SetMessageBackend(old);
        LumpSumList.reset();
        CalcErrorList.clear();
    }
    void Line(const char* code, int seq, const char* child, double q) {
        Add(TblHCode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), N("F_QQTY", q),
                        N("F_QINC", 100), N("F_TMOD", 100), T("F_TUNIT", "D")});
    }
    std::string Errors() const {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "\n";
        for (const auto& m : msgs.shown())
            out += m.text + "\n";
        return out;
    }
    // Every PROJBOR row as the next open finds it.
    Rows Result() {
        Rows rows;
        if (FindFileNoCase(p.ProjPath, "PROJBOR.DBF").empty()) return rows;
        TVynTable t;
        EXPECT_TRUE(t.OpenTable(p.ProjPath, "PROJBOR.DBF", "CDX"));
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            rows[Trim(t.Data().GetString("BM_CODE"))][Trim(t.Data().GetString("BM_CODE1"))] +=
                t.Data().GetDouble("BM_QTY");
        t.Close();
        return rows;
    }

    vyntest::TempHome home;
    ScriptedMessages msgs;
    MessageBackend* old = nullptr;
};

// The name a file is told by: an index made aside (".NAME.CDX.xxxxxx") by
// the name it is made for.
std::string TableFileNamed(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.')
        name = name.substr(1, name.size() - 8);
    return name;
}

TEST_F(BorStopsTest, EveryFailedSyncOrWriteFailsTheRunAndKeepsTheLastResult) {
    namespace fs = std::filesystem;
    const std::string done = vyntest::Cp(u8"계산이 완료되었습니다.");
    ASSERT_TRUE(RunBorBowCalc(p, "BOR", false)) << Errors();
    const Rows before = Result();
    ASSERT_FALSE(before.empty());
    // The result a run stores now differs from the one kept.
    ASSERT_TRUE(p.Table(TblHCode1).Engine().Seek("HB             10", false));
    ASSERT_TRUE(xbase::Done(p.Table(TblHCode1).Data().PutDouble("F_QQTY", 7)));
    ASSERT_TRUE(xbase::Done(p.Table(TblHCode1).Data().Commit()));
    std::map<std::string, std::string> kept; // PROJBOR's files as the first run left them
    for (const char* name : {"PROJBOR.DBF", "PROJBOR.CDX"})
        kept[name] = vyntest::ReadBytes(fs::path(p.ProjPath) / name);
    const auto restore = [&] {
        for (const auto& [name, bytes] : kept)
            vyntest::WriteBytes(fs::path(p.ProjPath) / name, bytes);
        CalcErrorList.clear();
    };
    int tries = 0, saidDone = 0, kept0 = 0;
    Rows after;
    // `fault` answers the run and sets `failed`, the file that refused.
    std::string failed;
    const auto run = [&](const std::string& what, bool certain,
                         const std::function<bool()>& fault) {
        SCOPED_TRACE(what);
        restore();
        failed.clear();
        const size_t shown = msgs.shown().size();
        const bool ok = fault();
        std::string told;
        bool announced = false;
        for (size_t i = shown; i < msgs.shown().size(); ++i) {
            told += msgs.shown()[i].text + "\n";
            announced = announced || msgs.shown()[i].text == done;
        }
        for (const TVynError& e : CalcErrorList)
            told += e.Text + "\n";
        const Rows now = Result();
        if (!certain && ok && announced && now == after) return;
        ++tries;
        if (announced) ++saidDone;
        EXPECT_FALSE(ok) << told;
        EXPECT_FALSE(announced) << "a failure announced as done:\n" << told;
        EXPECT_NE(UpperAscii(told).find(UpperAscii(failed)), std::string::npos)
            << "the failed file " << failed << " is not named:\n"
            << told;
        EXPECT_TRUE(now == before || now == after) << "neither the last result nor the new one:\n"
                                                   << told;
        if (now == before) ++kept0;
    };
    for (const unsigned threads : {1u, 2u}) {
        xbase::BulkThreadSetting() = threads;
        restore();
        const int syncs = vyntest::SyncsOf([&] { return RunBorBowCalc(p, "BOR", false); });
        after = Result();
        ASSERT_NE(after, before);
        ASSERT_GT(syncs, 0);
        for (const int error : {EIO, ENOSPC})
            for (int k = 0; k < syncs; ++k)
                run(std::to_string(threads) + " threads, sync " + std::to_string(k + 1) +
                        (error == EIO ? " EIO" : " ENOSPC"),
                    true, [&] {
                        xbase::FailSyncsForTests(1, k, error);
                        const bool ok = RunBorBowCalc(p, "BOR", false);
                        failed = TableFileNamed(xbase::FailedSyncFileForTests());
                        xbase::FailSyncsForTests(0);
                        return ok;
                    });
    }
    // Writes refused in turn (one thread: the writes come in one order).
    xbase::BulkThreadSetting() = 1;
    for (const char* file : {"BORFREE.DBF", "PROJBOR.DBF", "CCIJ.DBF"}) {
        int steps = 0;
        run(std::string("writes of ") + file + " counted", false, [&] {
            vyntest::FailedWriteFor counting(file, 0);
            const bool ok = RunBorBowCalc(p, "BOR", false);
            steps = counting.Steps();
            return ok;
        });
        ASSERT_GT(steps, 0) << file;
        for (int k = 1; k <= steps; ++k)
            // A step that writes into a mapped page cannot be refused: a run
            // that comes out whole and right is no fault there.
            run(std::string("write ") + std::to_string(k) + " of " + file, false, [&] {
                vyntest::FailedWriteFor failing(file, k);
                failed = file;
                return RunBorBowCalc(p, "BOR", false);
            });
    }
    std::printf("%d of %d failed runs said done; %d kept the last result\n", saidDone, tries,
                kept0);
}

} // namespace
