// The price reader over a large price database: 100,000 materials with 12
// price entries each, a project comparing five slots (four books and one
// user price book). Reports materials_per_s for the compared prices and the
// applied price of every material, and ratio_to_read: that time over the
// time of reading the same fields (and the same user-book seeks) plainly.
#include <benchmark/benchmark.h>

#include "core/catalog.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mpscost_bench_support.h"
#include "pricedb/mpsprice.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <chrono>
#include <random>

namespace fs = std::filesystem;
using namespace vyn;

namespace {

constexpr int kMaterials = 100000;
// Sets both the number of F_PG/F_CS column pairs and the F_CNT of every row, so no material has an
// empty entry.
constexpr int kEntries = 12;
using xbase_bench::Clock;
using xbase_bench::Seconds;

// Members are destroyed in reverse order: mps goes first, as it keeps pointers to the three
// tables, and the folder object goes last. Keep dir at the top and mps at the bottom.
struct Fixture {
    xbase_bench::ScratchFolder dir{"vyn-pricedb-bench"};
    TVynTable info, prices, suppliers;
    TMpsPriceDb mps;

    Fixture() {
        std::string folder = dir.path().string();
        std::vector<FieldDef> f = {{"F_CODE", 'C', 12, 0},  {"F_DES", 'C', 40, 0},
                                   {"F_SIZE", 'C', 40, 0},  {"F_QUNIT", 'C', 6, 0},
                                   {"F_EUNIT", 'C', 6, 0},  {"F_TMOD", 'N', 10, 3},
                                   {"F_CODE1", 'C', 10, 0}, {"F_CNT", 'N', 3, 0}};
        // Columns are numbered from 1, F_PG1 and F_CS1 up to F_PG12 and F_CS12, which adds 24
        // fields to the 8 fixed ones.
        for (int n = 1; n <= kEntries; ++n) {
            f.push_back({"F_PG" + std::to_string(n), 'C', 8, 0});
            f.push_back({"F_CS" + std::to_string(n), 'N', 14, 2});
        }
        TVynTable::CreateTableFile(TablePath(folder, "MPSCOST.DBF"), FoxDriver, f);
        for (SyscomTable t : {SyscomTable::MdbUInfo, SyscomTable::MdbUser, SyscomTable::CmpyInfo})
            CreateSyscomTable(folder, t);
        std::mt19937 gen(3);
        {
            // Lives in its own block so that this table object is gone before mps opens the price
            // table of the same folder.
            TVynTable cost;
            cost.OpenTable(folder, "MPSCOST.DBF", "CDX");
            TableHold hold({&cost}); // held for the run of writes
            xbase::Table& t = cost.Data();
            for (int i = 0; i < kMaterials; ++i) {
                MADE(t.Append());
                // Codes run from M10000000 to M10099999. All have nine characters, so text order
                // is also number order.
                MADE(t.PutString("F_CODE", std::string("M").append(std::to_string(10000000 + i))));
                MADE(t.PutString("F_QUNIT", "TON"));
                MADE(t.PutString("F_EUNIT", "KG"));
                MADE(t.PutDouble("F_TMOD", 1000));
                MADE(t.PutInteger("F_CNT", kEntries));
                vynbench::PutRandomPriceEntries(t, gen, kEntries);
                MADE(t.Commit());
            }
            // The hold ends before the index is built. The tag is made once over the filled table
            // instead of being kept up through 100,000 appends.
            MADE(hold.Release());
            MADE(CreateIndexTag(cost, "CODE", "F_CODE") >= 0);
        }
        for (TVynTable* t : {&info, &prices, &suppliers})
            t->SetExclusive(false);
        info.OpenTable(folder, "MdbUinfo.DBF", "CDX");
        prices.OpenTable(folder, "MdbUser.DBF", "CDX");
        suppliers.OpenTable(folder, "CmpyInfo.DBF", "CDX");
        vynbench::AddUserBookAndSupplier(info, suppliers);
        TableHold hold({&prices}); // held for the run of writes
        // One material in ten gets a user price, 10,000 rows in all, so nine of ten price seeks in
        // the user book find nothing.
        for (int i = 0; i < kMaterials; i += 10) {
            MADE(prices.Data().Append());
            MADE(prices.Data().PutString("F_CODE",
                                         std::string("M").append(std::to_string(10000000 + i))));
            MADE(prices.Data().PutString("F_CO03", "C1"));
            MADE(prices.Data().PutString("F_UN03", "TON"));
            MADE(prices.Data().PutDouble("F_CS03", 1234));
            MADE(prices.Data().Commit());
        }
        MADE(hold.Release());
        // The exact seeks of PlainRead need an active order on these three tables.
        for (TVynTable* t : {&info, &prices, &suppliers})
            t->SetOrder(1);
        mps.userInfo = &info;
        mps.userPrices = &prices;
        mps.suppliers = &suppliers;
        mps.OpenPriceTable(folder);
        // Order 0 walks the records as stored, without an index. Both timed loops use this same
        // table object, so they move through the materials in the same way.
        mps.Cost().SetOrder(0);
        mps.settings.names = {"가격정보", "물가정보", "거래가격", "물가자료", "MYBOOK"};
        mps.settings.seq = {2, 1, 3, 4, 5, 6, 7};
        mps.settings.order = {6, 0, 0, 0, 0};
        mps.settings.rule = 1;
        mps.settings.slotCount = 5;
        mps.settings.hasUserSlot = true;
    }
};

// Built on the first call and kept for the process. The benchmark calls it before its loop, so
// filling the tables is not timed.
Fixture& Get() {
    static Fixture f;
    return f;
}

// The same fields read plainly: the entries, the units and the user book.
double PlainRead(Fixture& f) {
    TVynTable& cost = f.mps.Cost();
    xbase::Table& t = cost.Data();
    // Field positions are looked up once, before the walk, so the row loop reads the price table
    // by number and not by name.
    int code = t.FieldIndex("F_CODE"), cnt = t.FieldIndex("F_CNT"), qu = t.FieldIndex("F_QUNIT"),
        eu = t.FieldIndex("F_EUNIT"), tm = t.FieldIndex("F_TMOD");
    std::vector<int> pg, cs;
    for (int n = 1; n <= kEntries; ++n) {
        pg.push_back(t.FieldIndex("F_PG" + std::to_string(n)));
        cs.push_back(t.FieldIndex("F_CS" + std::to_string(n)));
    }
    double sum = 0;
    size_t bytes = 0;
    for (bool ok = cost.GoTop(); ok && !cost.Eof(); ok = cost.Skip(1)) {
        std::string c = t.GetString(code);
        bytes += t.GetString(qu).size() + t.GetString(eu).size();
        sum += t.GetDouble(tm) + double(t.GetInteger(cnt));
        for (int e = 0; e < kEntries; ++e) {
            bytes += t.Raw(pg[size_t(e)]).size();
            sum += t.GetDouble(cs[size_t(e)]);
        }
        // The book name is padded to 12 characters. This seek is repeated for every material
        // although its key never changes; the price seek runs only when it succeeds.
        if (f.info.Engine().SeekExact("MYBOOK      ") && f.prices.Engine().SeekExact(c)) {
            sum += f.prices.Data().GetDouble("F_CS03");
            bytes += f.prices.Data().GetString("F_UN03").size();
            if (f.suppliers.Engine().SeekExact(Trim(f.prices.Data().GetString("F_CO03")) +
                                               "          "))
                bytes += f.suppliers.Data().GetString("F_CONAME").size();
        }
    }
    return sum + double(bytes);
}

void BM_ComparedAndAppliedPrices(benchmark::State& state) {
    Fixture& f = Get();
    double ours = 0, plain = 0;
    int runs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        double total = 0;
        TVynTable& cost = f.mps.Cost();
        for (bool ok = cost.GoTop(); ok && !cost.Eof(); ok = cost.Skip(1)) {
            TdbValue v = f.mps.CollectComparedPrices('Q', 3);
            // Moves the five slot prices into the plain array that CalcAppliedPrice takes. The
            // slot it reports is not used, only the price is summed.
            std::array<double, 5> p{};
            for (int i = 0; i < 5; ++i)
                p[size_t(i)] = v[size_t(i)].Price;
            int slot = 0;
            total += CalcAppliedPrice(f.mps.settings, p, slot);
        }
        benchmark::DoNotOptimize(total);
        ours += Seconds(t0);
        state.PauseTiming();
        // The clock is read again after the pause, so the cost of PauseTiming falls into neither
        // total.
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainRead(f));
        plain += Seconds(t1);
        state.ResumeTiming();
        ++runs;
    }
    // Both totals cover the same runs, so the ratio needs no run count, while the rate does: 3
    // runs in 6 seconds give 50,000 materials per second.
    state.counters["materials_per_s"] = double(kMaterials) * runs / ours;
    state.counters["ratio_to_read"] = ours / plain;
}
BENCHMARK(BM_ComparedAndAppliedPrices)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
