// The project manager over a large register: 5,000 projects in 400
// categories (fixed seed). Building the category tree and every project's
// information row, against reading the same SYSTREE and SYSPROJ rows in the
// same run (ratio_to_read).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>

#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/paths.h"
#include "program_folder.h"
#include "projects/projinforow.h"
#include "projects/projtree.h"
#include "support/made.h"
#include "xbase/table.h"

namespace {

constexpr int kMajors = 20;
constexpr int kMinorsPerMajor = 19; // 20 + 380 = 400 categories
constexpr int kProjects = 5000;

// The lambda runs once per process and its result is kept, so a failed setup stays failed and
// later calls do not try again.
bool Prepare() {
    static bool ready = [] {
        const std::string tmpl = vynbench::OpenFreshProgramFolder("vyn-projects-bench");
        if (tmpl.empty()) return false;
        std::mt19937 rng(20261213);
        // Held for the run of writes.
        vyn::TableHold hold({&vyn::SysTreeTable, &vyn::SysProjTable});
        vyn::xbase::Table& tree = vyn::SysTreeTable.Data();
        // A row names its parent in F_CODE and itself in F_CODE1. Links go by name, so the MAJ,
        // MIN and P prefixes keep the names of the three levels apart.
        auto addRow = [&](const std::string& parent, int seq, const std::string& name) {
            MADE(tree.Append());
            MADE(tree.PutString("F_CODE", parent));
            MADE(tree.PutInteger("F_SEQ", seq));
            MADE(tree.PutString("F_CODE1", name));
            MADE(tree.Commit());
        };
        std::vector<std::string> minors;
        for (int m = 0; m < kMajors; ++m) {
            const std::string major = "MAJ" + std::to_string(m);
            // Majors hang under the root name and take the sequence numbers 100, 110 up to 290.
            addRow("전체\\", 100 + m * 10, major);
            for (int n = 0; n < kMinorsPerMajor; ++n) {
                minors.push_back("MIN" + std::to_string(m) + "_" + std::to_string(n));
                addRow(major, 10 + n * 10, minors.back());
            }
        }
        // One counter per minor category, so sequence numbers rise by 10 within each category
        // however the projects are scattered.
        std::vector<int> seqs(minors.size(), 0);
        // Both bounds are inclusive, hence the minus one: the picks run from 0 to 379.
        std::uniform_int_distribution<size_t> pick(0, minors.size() - 1);
        vyn::xbase::Table& reg = vyn::SysProjTable.Data();
        for (int p = 0; p < kProjects; ++p) {
            char code[16];
            std::snprintf(code, sizeof code, "P%05d", p);
            const size_t c = pick(rng);
            // The addition yields the new value, so the first project of a category gets 10 and
            // the next 20. Projects go under minors only.
            addRow(minors[c], seqs[c] += 10, code);
            MADE(reg.Append());
            MADE(reg.PutString("F_CODE", code));
            // Only the register row is made; no folder is created at this path, as the benchmark
            // reads just the two system tables.
            MADE(reg.PutString("F_LOC", std::string(".\\DATA\\") + code));
            MADE(reg.PutString("F_DES", std::string("공사 ") + code));
            MADE(reg.PutInteger("F_ACOSTMA", 1 + p % 3));
            MADE(reg.PutString("F_LASTD", "20261213"));
            MADE(reg.Commit());
        }
        // The result of ending the hold decides whether the setup counts as ready, so a failure
        // here skips the benchmark.
        return hold.Release();
    }();
    return ready;
}

// The rows of both tables read once in index order.
size_t ReadRows() {
    size_t bytes = 0;
    for (vyn::TVynTable* t : {&vyn::SysTreeTable, &vyn::SysProjTable}) {
        t->SetOrder(1);
        vyn::xbase::Table& d = t->Data();
        for (t->GoTop(); !t->Eof(); t->Skip())
            for (int f = 0; f < d.FieldCount(); ++f)
                bytes += d.GetString(f).size();
    }
    return bytes;
}

void BM_ManagerTreeAndInfo(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the program folder could not be made");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double build = 0, read = 0;
    size_t projects = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        vyn::TProjectTree tree(vyn::SysTreeTable);
        tree.Rebuild();
        const std::vector<vyn::ProjectInfoRow> rows =
            vyn::ReadAllProjectInfoRows(vyn::SysProjTable);
        // The map points into rows, which is const and outlives it, so the pointers stay valid. If
        // a code came twice, emplace would keep the first row.
        std::unordered_map<std::string, const vyn::ProjectInfoRow*> byCode;
        for (const vyn::ProjectInfoRow& r : rows)
            byCode.emplace(r.code, &r);
        // Joins the tree to the register: a node counts only if it is a project and has an
        // information row. The count adds up over all iterations, 25,000 for five full runs.
        for (const vyn::TreeNode& n : tree.Nodes())
            if (n.level == vyn::LevelProject && byCode.count(n.name)) ++projects;
        // One clock reading ends the build and starts the plain read, so the join is charged to
        // the build.
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadRows());
        auto t2 = Clock::now();
        build += std::chrono::duration<double>(t1 - t0).count();
        read += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["projects_per_s"] = projects / build;
    state.counters["ratio_to_read"] = build / read;
}
BENCHMARK(BM_ManagerTreeAndInfo)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
