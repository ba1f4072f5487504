#pragma once
// The synthetic project of the calculation benchmarks, made with a fixed
// seed: 20,000 list items (bill items, unit-price analyses nested six deep,
// 1,000 equipment analyses) and 200,000 detail lines of every child kind
// (labour, material, expense, lump-sum "G", nested analysis, equipment
// analysis, text lines), memos on a third of the lines and on every
// analysis, 4,000 take-off codes (QCODE) that half the bill lines take their
// quantity from, JUNG.DBF and SANVAR.DBF rows, in a temporary folder that
// is removed with the object.
//
// The take-off codes are made as a project stands after its take-off
// formulas were edited: every fourth code's stored results (F_QTYMEMO) are
// out of date, so the take-off pass rewrites them, and the others' quantity
// (F_QTY) alone is, so the pass stores a number into them.
//
// VYN_CALC_BENCH_SCALE=n divides every count by n (quick checks).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "calc/calcitem.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/made.h"
#include "xbase/settings.h"

namespace vynbench {

namespace fs = std::filesystem;
using namespace vyn;

int Scale() {
    const char* s = std::getenv("VYN_CALC_BENCH_SCALE");
    const int n = s ? std::atoi(s) : 1;
    return n > 0 ? n : 1;
}

struct Sizes {
    int bills, analyses, equipment, lines, takeoffs;
    int labour = 300, material = 2000, expense = 300;
    int Items() const { return bills + analyses + equipment; }
};

// `times`: a project that many times the usual size (the resources stay).
Sizes BenchSizes(int times = 1) {
    const int s = Scale();
    return {4000 * times / s, 15000 * times / s, 1000 * times / s, 200000 * times / s,
            4000 * times / s};
}

std::string Code(char letter, int n) {
    std::string digits = std::to_string(n);
    return std::string(1, letter) + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') +
           digits;
}

// Appends rows to a table: Begin().S(...).N(...).End().
class Writer {
public:
    explicit Writer(TVynTable& t) : d_(t.Data()) {}
    Writer& Begin() {
        MADE(d_.Append());
        return *this;
    }
    Writer& S(const char* f, const std::string& v) {
        MADE(d_.PutString(f, v));
        return *this;
    }
    Writer& N(const char* f, double v) {
        MADE(d_.PutDouble(f, v));
        return *this;
    }
    Writer& Memo(const std::string& text, const char* field = "F_MEMO") {
        MADE(d_.WriteMemo(field, text));
        return *this;
    }
    void End() { MADE(d_.Commit()); }

private:
    xbase::Table& d_;
};

// Options of the whole run: every class, numbering in bill order; given
// the run's message answers, the bill's quantities updated from the
// take-offs too (its question answered yes).
class BenchForms : public CalcRunForms {
public:
    explicit BenchForms(ScriptedMessages* takeoffs = nullptr) : takeoffs_(takeoffs) {}
    void ShowItemChoice() override {}
    void ShowCalcOptions(CalcOptions& o) override {
        o.Bill = o.UnitPrice = o.Equipment = true;
        o.QtyUpdate = takeoffs_ != nullptr;
        if (takeoffs_) takeoffs_->QueueAnswer(MsgButton::Yes);
        o.Numbering = true;
        o.Mode = 0;
        AcceptCalcOptions(o);
    }

private:
    ScriptedMessages* takeoffs_;
};

struct BenchProject {
    fs::path dir;
    TProjInfo p;
    Sizes n;

    explicit BenchProject(const std::string& prefix = "calc_bench", int times = 1)
        : n(BenchSizes(times)) {
        dir = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()));
        fs::create_directories(dir / "TEMP");
        setenv("VYN_HOME", dir.c_str(), 1);
        xbase::EngineSettings().deleted = true; // as the program sets it at start-up
        CreateProjectTables(dir.string(), FoxDriver);
        CreateTableFromDef(dir.string(), "SANVAR", FoxDriver, TableDefinition(TableId::SanVar));
        p.SetProjPath(dir.string());
        p.Dir = dir.string();
        p.Open(true);
        Fill();
    }
    ~BenchProject() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Fill() {
        TableHold hold(p); // the project's tables held for the run of writes
        std::mt19937 rng(24);
        auto pick = [&](int count) { return int(rng() % unsigned(count)) + 1; };
        {
            TVynTable sv;
            sv.OpenTable(dir.string(), "SANVAR.DBF", "CDX");
            Writer w(sv);
            for (int i = 1; i <= 20; ++i)
                w.Begin()
                    .S("F_VAR", "RATE" + std::to_string(i))
                    .S("F_TYPE", "N")
                    .N("F_FVALUE", 1 + i * 0.01);
            w.End();
        }
        Writer lab(p.Table(TblLCode)), mat(p.Table(TblMCode)), exp(p.Table(TblGCode));
        for (int i = 1; i <= n.labour; ++i)
            lab.Begin()
                .S("F_CODE", Code('L', i))
                .N("F_LA1", 50000 + pick(100000))
                .S("F_QUNIT", "D")
                .End();
        for (int i = 1; i <= n.material; ++i)
            mat.Begin().S("F_CODE", Code('M', i)).N("F_MA1", pick(50000)).S("F_QUNIT", "EA").End();
        for (int i = 1; i <= n.expense; ++i)
            exp.Begin()
                .S("F_CODE", Code('G', i))
                .N("F_LA1", pick(1000))
                .N("F_MA1", pick(1000))
                .N("F_EQ1", pick(5000))
                .End();

        // The equipment analyses' own resources (JLME): the first 100 codes
        // of each kind.
        Writer jl(p.Table(TblJlme));
        for (int i = 1; i <= 100; ++i) {
            jl.Begin().S("F_CODE", Code('L', i)).N("F_LA1", 60000).S("F_QUNIT", "D").End();
            jl.Begin().S("F_CODE", Code('M', i)).N("F_MA1", 300 + i).S("F_QUNIT", "EA").End();
            jl.Begin().S("F_CODE", Code('G', i)).N("F_EQ1", 900 + i).End();
        }

        // Take-off codes: QTY from two parts, every eighth also from the
        // code before it (the pass computes that one first). Every fourth
        // code's results are stale; the others hold theirs, with a stale
        // quantity.
        {
            std::mt19937 qrng(25); // apart from the rest: the other rows stay as they were
            Writer q(p.Table(TblQCode));
            for (int i = 1; i <= n.takeoffs; ++i) {
                const int a = int(qrng() % 50) + 1, b = int(qrng() % 20) + 1;
                std::string memo = "QTYA = " + std::to_string(a) +
                                   "\r\nQTYB = " + std::to_string(b) + "\r\nQTY = QTYA * QTYB";
                if (i % 8 == 0) memo += " + QTY(\"" + Code('Q', i - 1) + "\")";
                const std::string results =
                    i % 4 == 0
                        ? "QTYA:0\r\n"
                        : "QTYA:" + std::to_string(a) + "\r\nQTYB:" + std::to_string(b) + "\r\n";
                q.Begin()
                    .S("F_CODE", Code('Q', i))
                    .S("F_DES", "take-off " + std::to_string(i))
                    .S("F_QUNIT", "M3")
                    .N("F_QTY", 0)
                    .Memo(memo)
                    .Memo(results, "F_QTYMEMO")
                    .End();
            }
        }

        // Analyses in six levels: a level-k analysis uses level k+1 ones.
        const int perLevel = std::max(1, n.analyses / 6);
        auto analysis = [&](int level, int k) { return Code('H', level * perLevel + k); };
        std::vector<std::pair<std::string, int>> items; // code, level (-1 bill, 6 equipment)
        for (int level = 0; level < 6; ++level)
            for (int k = 1; k <= perLevel; ++k)
                items.push_back({analysis(level, k), level});
        for (int i = 1; i <= n.equipment; ++i)
            items.push_back({Code('E', i), 6});
        for (int i = 1; i <= n.bills; ++i)
            items.push_back({Code('A', i), -1});

        Writer nl(p.Table(TblNCode2)), hl(p.Table(TblHCode2)), el(p.Table(TblECode2));
        Writer nd(p.Table(TblNCode1)), hd(p.Table(TblHCode1)), ed(p.Table(TblECode1));
        const int perItem = std::max(1, n.lines / int(items.size()));
        int lineNo = 0;
        for (const auto& [code, level] : items) {
            Writer& list = level < 0 ? nl : level == 6 ? el : hl;
            Writer& lines = level < 0 ? nd : level == 6 ? ed : hd;
            list.Begin().S("F_CODE", code).S("F_AUTO", "Y").S("F_DES", "item " + code);
            list.S("F_TF", level == 6 ? "J" : level >= 0 ? "A" : "");
            if (level >= 0) list.Memo("B = 2\r\nC = B * RATE" + std::to_string(pick(20)));
            list.End();
            for (int s = 1; s <= perItem; ++s) {
                ++lineNo;
                std::string child, unit;
                const int kind = int(rng() % 8);
                // Equipment analyses use their own resources.
                const bool equip = level == 6;
                auto res = [&](int count) { return pick(equip ? std::min(count, 100) : count); };
                switch (kind) {
                case 0:
                    child = Code('L', res(n.labour)), unit = "D";
                    break;
                case 1:
                case 2:
                    child = Code('M', res(n.material));
                    break;
                case 3:
                    child = Code('G', res(n.expense));
                    break;
                case 4:
                    child = "G";
                    break;
                case 5:
                    // A nested analysis one level down (none under the last
                    // level and under equipment: a material line then).
                    if (level < 0)
                        child = analysis(int(rng() % 6), pick(perLevel));
                    else if (level < 5)
                        child = analysis(level + 1, pick(perLevel));
                    else
                        child = Code('M', res(n.material));
                    break;
                case 6:
                    child = level < 0 && n.equipment > 0 ? Code('E', pick(n.equipment))
                                                         : Code('M', res(n.material));
                    break;
                default:
                    child.clear(); // a text line
                    break;
                }
                lines.Begin()
                    .S("F_CODE", code)
                    .N("F_SEQ", s * 10)
                    .S("F_CODE1", child)
                    .S("F_DES", child.empty() ? "note" : "line")
                    .S("F_TUNIT", unit)
                    .S("F_QUNIT", !child.empty() && child[0] == 'M' ? "EA" : "")
                    .N("F_QQTY", child.empty() ? 0 : 1 + pick(100) * 0.01)
                    .N("F_QINC", 100)
                    .N("F_TMOD", 100)
                    .N("F_TQTY", 100)
                    .N("F_QVAL", 100);
                if (child == "G") lines.N("F_TQTY", 1000 + pick(1000));
                // Half the bill lines take their quantity from a take-off.
                if (level < 0 && !child.empty() && lineNo % 2 == 0 && n.takeoffs > 0)
                    lines.S("F_QCODE", Code('Q', lineNo / 2 % n.takeoffs + 1));
                if (!child.empty() && lineNo % 3 == 0)
                    lines.Memo("X = RATE" + std::to_string(pick(20)) + " * 2");
                lines.End();
            }
        }
    }
};

// Every list and detail record, every memo and each line's child row,
// read the fastest way the engine offers: the project's tables held
// (TableHold), so records come from the mapping of each file, not one
// read call each.
inline double ReadAll(TProjInfo& p) {
    TableHold hold(p);
    double sum = 0;
    std::string memo;
    auto childTable = [&](const std::string& c) -> TVynTable* {
        if (c.empty()) return nullptr;
        switch (c[0]) {
        case 'L':
            return &p.Table(TblLCode);
        case 'M':
            return &p.Table(TblMCode);
        case 'G':
            return c.size() > 1 ? &p.Table(TblGCode) : nullptr;
        case 'H':
            return &p.Table(TblHCode2);
        case 'E':
            return &p.Table(TblECode2);
        default:
            return nullptr;
        }
    };
    for (int t : {TblNCode2, TblHCode2, TblECode2}) {
        TVynTable& list = p.Table(t);
        for (list.GoTop(); !list.Eof(); list.Skip(1)) {
            xbase::Table& d = list.Data();
            sum += d.GetDouble("F_LA") + d.GetDouble("F_MA") + d.GetDouble("F_EQ");
            sum += double(d.GetString("F_CODE").size() + d.GetString("F_TF").size());
            ReadMemoQuiet(d, "F_MEMO", memo);
            sum += double(memo.size());
        }
    }
    for (int t : {TblNCode1, TblHCode1, TblECode1}) {
        TVynTable& lines = p.Table(t);
        for (lines.GoTop(); !lines.Eof(); lines.Skip(1)) {
            xbase::Table& d = lines.Data();
            sum += d.GetDouble("F_QQTY") + d.GetDouble("F_LA") + d.GetDouble("F_MA");
            ReadMemoQuiet(d, "F_MEMO", memo);
            sum += double(memo.size());
            const std::string child = Trim(d.GetString("F_CODE1"));
            if (TVynTable* c = childTable(child);
                c && c->Engine().Seek(PadRight(Variant(child), CodeWidth), false))
                sum += c->Data().GetDouble("F_LA1") + c->Data().GetDouble("F_LA");
        }
    }
    return sum;
}
inline double ReadAll(BenchProject& b) {
    return ReadAll(b.p);
}

} // namespace vynbench
