// The copy run of the material price database window: 20,000 rows marked in
// a price database (half of them already in the project's MCODE), a project
// comparing five slots (four books and one user price book). Reports
// rows_per_s and ratio_to_table_io: the run's time over the time of seeking
// and writing the same rows and fields through TVynTable, the table held for
// the writes as the run holds it, and the fdatasync calls of marking the
// 20,000 rows and of the copy run. One run each, on projects of their own.
// Also a Shift+click range of 5,000 marks in the same database (BM_MarkRange).
#include <benchmark/benchmark.h>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mpscost_bench_support.h"
#include "platform/paths.h"
#include "pricedb/copycdt.h"
#include "pricedb/madbcopy.h"
#include "xbase/fileio.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

namespace fs = std::filesystem;
using namespace vyn;

namespace {

constexpr int kRows = 20000;
constexpr int kEntries = 12;
using Clock = std::chrono::steady_clock;

std::string Code(int i) {
    return "M" + std::to_string(10000000 + i);
}

struct Fixture {
    xbase_bench::ScratchFolder home{"vyn-pricedb-copy-bench"};
    std::string db, sys;
    TVynTable info, prices, suppliers;

    Fixture() {
        setenv("VYN_HOME", home.path().c_str(), 1);
        EnsureProgramFolders();
        sys = SyscomDir().string();
        CreateSyscomTables(sys);
        db = (home.path() / "MPSDB").string();
        fs::create_directories(db);
        std::vector<FieldDef> f = {{"F_CODE", 'C', 12, 0},  {"F_DES", 'C', 40, 0},
                                   {"F_SIZE", 'C', 40, 0},  {"F_QUNIT", 'C', 6, 0},
                                   {"F_EUNIT", 'C', 6, 0},  {"F_TMOD", 'N', 10, 3},
                                   {"F_CODE1", 'C', 10, 0}, {"F_CNT", 'N', 3, 0}};
        for (int n = 1; n <= kEntries; ++n) {
            f.push_back({"F_PG" + std::to_string(n), 'C', 8, 0});
            f.push_back({"F_CS" + std::to_string(n), 'N', 14, 2});
        }
        TVynTable::CreateTableFile(TablePath(db, "MPSCOST.DBF"), FoxDriver, f);
        std::mt19937 gen(5);
        {
            TVynTable cost;
            cost.OpenTable(db, "MPSCOST.DBF", "CDX");
            auto hold = std::make_unique<TableHold>(std::initializer_list<TVynTable*>{&cost});
            xbase::Table& t = cost.Data(); // filled as a run fills a table: held
            for (int i = 0; i < kRows; ++i) {
                MADE(t.Append());
                MADE(t.PutString("F_CODE", Code(i)));
                MADE(t.PutString("F_DES", "MATERIAL " + std::to_string(i)));
                MADE(t.PutString("F_SIZE", "SIZE"));
                MADE(t.PutString("F_QUNIT", "TON"));
                MADE(t.PutString("F_EUNIT", "KG"));
                MADE(t.PutDouble("F_TMOD", 1000));
                MADE(t.PutInteger("F_CNT", kEntries));
                vynbench::PutRandomPriceEntries(t, gen, kEntries);
                MADE(t.Commit());
            }
            hold.reset();
            MADE(CreateIndexTag(cost, "CODE", "F_CODE") >= 0);
        }
        info.OpenTable(sys, "MdbUinfo.DBF", "CDX");
        prices.OpenTable(sys, "MdbUser.DBF", "CDX");
        suppliers.OpenTable(sys, "CmpyInfo.DBF", "CDX");
        vynbench::AddUserBookAndSupplier(info, suppliers);
        TableHold pricesHold({&prices}); // held for the run of writes
        for (int i = 0; i < kRows; i += 10) {
            MADE(prices.Data().Append());
            MADE(prices.Data().PutString("F_CODE", Code(i)));
            MADE(prices.Data().PutString("F_CO03", "C1"));
            MADE(prices.Data().PutString("F_UN03", "KG"));
            MADE(prices.Data().PutDouble("F_CS03", 1234));
            MADE(prices.Data().Commit());
        }
        MADE(pricesHold.Release());
        for (TVynTable* t : {&info, &prices, &suppliers})
            t->SetOrder(1);
        OpenMpsInfoTable();
        EnsureTableOpen(MpsInfoTable);
        MADE(MpsInfoTable.Data().Append());
        MADE(MpsInfoTable.Data().PutString("F_BASED", "BENCH1"));
        MADE(MpsInfoTable.Data().PutString("F_LOC", ToStoredPath(db).value_or(db)));
        MADE(MpsInfoTable.Data().Commit());
        SetMaDbCdtDialog([](bool, CopyConditions& out, bool& cont) {
            out = CopyConditions{};
            cont = false;
            return true;
        });
    }

    // A project whose MCODE holds every second marked code.
    void MakeProject(TProjInfo& p, const std::string& name) {
        std::string folder = (home.path() / name).string();
        fs::create_directories(folder);
        CreateProjectTables(folder, FoxDriver);
        p.SetProjPath(folder);
        p.Open(true);
        p.MaDb1 = "BENCH1";
        p.MaName1 = "가격정보", p.MaName2 = "물가정보", p.MaName3 = "거래가격";
        p.MaName4 = "물가자료", p.MaName5 = "MYBOOK";
        p.MaSeq1 = 2, p.MaSeq2 = 1, p.MaSeq3 = 3;
        p.MaCal11 = 6, p.MaCal2 = 1;
        TableHold hold({&p.Table(TblMCode)});
        xbase::Table& t = p.Table(TblMCode).Data();
        for (int i = 0; i < kRows; i += 2) {
            MADE(t.Append());
            MADE(t.PutString("F_CODE", Code(i)));
            MADE(t.PutString("F_QUNIT", "KG"));
            MADE(t.Commit());
        }
    }
};

// One fixture for the process: the program folder is set once.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The same rows and fields written plainly: seek the price record and the
// project row, then append or edit and post every field the copy writes.
void PlainCopy(TProjInfo& p, TVynTable& cost) {
    TVynTable& target = p.Table(TblMCode);
    xbase::Table& t = target.Data();
    xbase::Table& c = cost.Data();
    TableHold hold({&target});
    cost.SetOrder(1);
    for (int i = 0; i < kRows; ++i) {
        std::string code = Code(i);
        code.resize(12, ' ');
        if (!cost.Engine().SeekExact(code.substr(0, 10))) continue;
        const bool exists = target.Engine().SeekExact(code);
        if (!exists) {
            MADE(t.Append());
            MADE(t.PutString("F_CODE", code));
            MADE(t.PutString("F_DES", c.GetString("F_DES")));
            MADE(t.PutString("F_SIZE", c.GetString("F_SIZE")));
            MADE(t.PutString("F_QUNIT", c.GetString("F_EUNIT")));
        }
        for (const char* f : {"F_CODE1", "F_CODE2", "F_SCODE", "F_SCODE1"})
            MADE(t.PutString(f, c.GetString("F_CODE1")));
        for (int n = 1; n <= 5; ++n) {
            const std::string k = "0" + std::to_string(n);
            MADE(t.PutString("F_PG" + k, c.GetString("F_PG" + std::to_string(n)).substr(0, 4)));
            MADE(t.PutString("F_ID" + k, c.GetString("F_PG" + std::to_string(n)).substr(0, 7)));
            MADE(t.PutDouble("F_CS" + k, c.GetDouble("F_CS" + std::to_string(n))));
        }
        MADE(t.PutString("F_PGJY", c.GetString("F_PG1").substr(0, 4)));
        MADE(t.PutDouble("F_CSJY", c.GetDouble("F_CS1")));
        MADE(t.PutDouble("F_MA1", c.GetDouble("F_CS1")));
        MADE(t.Commit());
    }
}

void BM_CopyMarkedRows(benchmark::State& state) {
    Fixture& f = Shared();
    double ours = 0, plain = 0, markSyncs = 0, copySyncs = 0;
    for (auto _ : state) {
        TProjInfo p, q;
        f.MakeProject(p, "P1");
        f.MakeProject(q, "P2");
        TMaDbSession s;
        s.Init(p, {}, false);
        s.db.userInfo = &f.info;
        s.db.userPrices = &f.prices;
        s.db.suppliers = &f.suppliers;
        s.db.LoadRunSettings(p);
        s.db.settings.slotCount = s.bookCount;
        s.db.settings.hasUserSlot = true;
        std::vector<std::string> codes;
        for (int i = 0; i < kRows; ++i)
            codes.push_back(Code(i));
        uint64_t before = xbase::SyncCount();
        s.AddSelects(codes); // marked in one held run, as a range is
        markSyncs = double(xbase::SyncCount() - before);
        before = xbase::SyncCount();
        auto t0 = Clock::now();
        s.CopyRun();
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        copySyncs = double(xbase::SyncCount() - before);
        if (s.copied + s.updated != kRows) state.SkipWithError("rows missing");
        auto t1 = Clock::now();
        PlainCopy(q, s.db.Cost());
        plain = std::chrono::duration<double>(Clock::now() - t1).count();
    }
    state.counters["rows_per_s"] = double(kRows) / ours;
    state.counters["ratio_to_table_io"] = ours / plain;
    state.counters["syncs_marking"] = markSyncs;
    state.counters["syncs_copy_run"] = copySyncs;
}
BENCHMARK(BM_CopyMarkedRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Shift+click range of 5,000 codes in the database grid, the first code
// marked before. Reports marks_per_s and syncs_per_range (fdatasync calls
// of the range).
void BM_MarkRange(benchmark::State& state) {
    Fixture& f = Shared();
    constexpr int kRange = 5000;
    double seconds = 0;
    uint64_t syncs = 0;
    for (auto _ : state) {
        TProjInfo p;
        f.MakeProject(p, "P3");
        TMaDbSession s;
        s.Init(p, {}, false);
        TVynTable& grid = s.db.Cost();
        grid.SetOrder(1);
        s.AddSelect(Code(0));
        if (!grid.Engine().SeekExact(Code(kRange - 1))) state.SkipWithError("no row");
        const uint64_t before = xbase::SyncCount();
        auto t0 = Clock::now();
        s.SelectRange(grid);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        syncs = xbase::SyncCount() - before;
        if (s.Selected().size() != size_t(kRange)) state.SkipWithError("marks missing");
    }
    state.counters["marks_per_s"] = kRange / seconds;
    state.counters["syncs_per_range"] = double(syncs);
}
BENCHMARK(BM_MarkRange)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
