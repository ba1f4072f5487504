// The BOR pass of one item and the BOR run over a project.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "borbow/borpass.h"
#include "borbow/bortables.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/projectrows.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/fulldisk.h"
#include "support/syncthreads.h"
#include "support/testutil.h"
#include "xbase/dbfformat.h"
#include "xbase/parallel.h"

namespace {

using namespace vyn;
using vyntest::Cell;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

using Rows = std::map<std::string, double>;

class BorPassTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        CalcErrorList.clear();
        LumpSumList.emplace();
        old = SetMessageBackend(&msgs);
        Add(TblLCode, {T("F_CODE", "L001")});
        Add(TblMCode, {T("F_CODE", "M001"), T("F_QUNIT", "M3")});
    }
    void TearDown() override {
        FreeBorTables(run);
        ASSERT_TRUE(FreeCalcWorkTable());
        SetMessageBackend(old);
        LumpSumList.reset();
        CalcErrorList.clear();
        CancelRequested = false;
        SetCalcProgressFactory(nullptr);
    }
    void Item(const std::string& code, double qqty = 0, const std::string& autoMark = "") {
        Add(TblHCode2, {T("F_CODE", code), N("F_QQTY", qqty), T("F_AUTO", autoMark)});
    }
    void Line(const std::string& code, int seq, std::vector<Cell> cells) {
        cells.push_back(T("F_CODE", code));
        cells.push_back(N("F_SEQ", seq));
        Add(TblHCode1, cells);
    }
    // PROJBOR rows of an item: key → quantity (none without the table: a
    // run whose walk did not finish leaves what was there before).
    Rows Result(const std::string& code) {
        if (FindFileNoCase(p.ProjPath, "PROJBOR.DBF").empty()) return {};
        TVynTable t;
        EXPECT_TRUE(t.OpenTable(p.ProjPath, "PROJBOR.DBF", "CDX"));
        Rows rows;
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            if (Trim(t.Data().GetString("BM_CODE")) == code)
                rows[Trim(t.Data().GetString("BM_CODE1"))] += t.Data().GetDouble("BM_QTY");
        t.Close();
        return rows;
    }
    std::string Errors() const {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "\n";
        return out;
    }

    vyntest::TempHome home;
    ScriptedMessages msgs;
    MessageBackend* old = nullptr;
    BorRunContext run;
};

// ---- detail lines of one item ----

struct LineCase {
    const char* name;
    std::vector<std::vector<Cell>> lines; // Seq 10, 20 ... of item H100
    Rows rows;
    size_t errors = 0;
    size_t lumpEntries = 0;
};

TEST_F(BorPassTest, DetailLinesGiveResourceRows) {
    const auto day = [](const char* code, double q) {
        return std::vector<Cell>{T("F_CODE1", code), N("F_QQTY", q), N("F_QINC", 100),
                                 T("F_TUNIT", "D")};
    };
    auto with = [](std::vector<Cell> c, std::vector<Cell> more) {
        c.insert(c.end(), more.begin(), more.end());
        return c;
    };
    const std::vector<LineCase> cases = {
        {"labour by day", {day("L001", 2)}, {{"L001L=L", 2}}},
        {"labour by hour",
         {{T("F_CODE1", "L001"), N("F_QQTY", 2), N("F_QINC", 100), T("F_TUNIT", "H"),
           N("F_QVAL", 1), N("F_TMOD", 8)}},
         {{"L001L=L", 0.25}}},
        {"labour without conversion",
         {{T("F_CODE1", "L001"), N("F_QQTY", 2), N("F_QINC", 100), T("F_TUNIT", "H"),
           N("F_QVAL", 1)}},
         {},
         1},
        {"allowance and same resource twice",
         {with(day("L001", 2), {N("F_QINC", 150)}), day("L001", 1)},
         {{"L001L=L", 4}}},
        {"material supplied by the client, same unit",
         {{T("F_CODE1", "M001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "2"),
           T("F_QUNIT", "m3 ")}},
         {{"N001M=M", 3}}},
        {"material in another unit",
         {{T("F_CODE1", "M001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "1"),
           T("F_QUNIT", "KG"), N("F_QVAL", 1), N("F_QMOD", 1000)}},
         {{"M001M=M", 0.003}}},
        {"material in another unit without conversion",
         {{T("F_CODE1", "M001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_QUNIT", "KG")}},
         {},
         1},
        {"unknown material counts as blank unit",
         {{T("F_CODE1", "M999"), N("F_QQTY", 3), N("F_QINC", 100)}},
         {{"O999M=M", 3}}},
        {"equipment with a dividing quantity",
         {{T("F_CODE1", "E001"), N("F_QQTY", -4), N("F_QINC", 100), T("F_TUNIT", "H")}},
         {{"E001L=L", 0.25}, {"E001M=M", 0.25}, {"E001E=E", 0.25}}},
        {"equipment in days",
         {{T("F_CODE1", "E001"), N("F_QQTY", 2), N("F_QINC", 100), T("F_TUNIT", "D"),
           N("F_QVAL", 1), N("F_TMOD", 8)}},
         {{"E001L=L", 0.25}, {"E001M=M", 0.25}, {"E001E=E", 0.25}}},
        {"lump sum",
         {{T("F_CODE1", "G"), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 1000),
           N("F_QVAL", 500)}},
         {{"GL=L", 1000}, {"GM=M", 0}, {"GE=E", 500}},
         0,
         2},
        {"expense", {day("G001", 2)}, {{"G001L=L", 2}, {"G001M=M", 2}, {"G001E=E", 2}}},
        {"part override", {with(day("L001", 2), {T("F_INT1", "M")})}, {{"L001L=M", 2}}},
        {"line left out of the sum", {with(day("L001", 2), {T("F_SOS", "*")})}, {}},
        {"missing nested item", {day("H999", 2)}, {}, 1},
        {"nested item by reference factor",
         {{T("F_CODE1", "H200"), N("F_QQTY", 3), N("F_QINC", 100), N("F_QMOD", 1), N("F_TMOD", 100),
           N("F_TQTY", 50)}},
         {{"L001L=L", 3}, {"O001M=M", 15}}},
        {"nested item without its labour",
         {{T("F_CODE1", "H200"), N("F_QQTY", 3), N("F_QINC", 100), N("F_QMOD", 1),
           N("F_TQTY", 100)}},
         {{"O001M=M", 30}}},
        {"nested item counted in another part",
         {{T("F_CODE1", "H200"), N("F_QQTY", 100), N("F_QINC", 100), N("F_QMOD", 1),
           N("F_TMOD", 100), N("F_TQTY", 100), T("F_INT1", "E")}},
         {{"L001L=E", 100}, {"O001M=E", 1000}}},
    };
    // H200 per 100 units: 100 days of L001 and 1000 of M001.
    Item("H200", 100);
    Line("H200", 10, day("L001", 100));
    Line("H200", 20,
         {T("F_CODE1", "M001"), N("F_QQTY", 1000), N("F_QINC", 100), T("F_QUNIT", "M3")});
    run.bow = false;
    ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    ASSERT_TRUE(CalcBorItem(run, p, "H200", ClassH, 0, 99999));
    int n = 0;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = "H1" + std::to_string(10 + n++);
        Item(code);
        int seq = 0;
        for (const auto& l : c.lines)
            Line(code, seq += 10, l);
        CalcErrorList.clear();
        LumpSumList->clear();
        run.lumpSums.clear();
        ASSERT_TRUE(CalcBorItem(run, p, code, ClassH, 0, 99999));
        FreeBorTables(run);
        EXPECT_EQ(Result(code), c.rows);
        EXPECT_EQ(CalcErrorList.size(), c.errors) << Errors();
        EXPECT_EQ(LumpSumList->size(), c.lumpEntries);
        // Fresh tables for the next case, the nested item computed again.
        ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
        ASSERT_TRUE(CalcBorItem(run, p, "H200", ClassH, 0, 99999));
    }
}

TEST_F(BorPassTest, LumpSumEntryGrowsAndKeepsItsLine) {
    Item("H100");
    Line("H100", 10, {T("F_CODE1", "G"), N("F_QQTY", 2), N("F_QINC", 100), N("F_TMOD", 1500.5)});
    ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    ASSERT_TRUE(CalcBorItem(run, p, "H100", ClassH, 0, 99999));
    ASSERT_EQ(LumpSumList->size(), 1u);
    const std::string_view l = (*LumpSumList)[0];
    EXPECT_EQ(l.substr(0, 20), "(H100            10)");
    EXPECT_EQ(Trim(l.substr(0, 100)), "(H100            10)GL=L  (3,001.00)");
    EXPECT_EQ(l.substr(100), "1    H100           10");
    // The same item passed again adds to its entry, which keeps its place.
    LumpSumList->push_back("other");
    ASSERT_TRUE(CalcBorItem(run, p, "H100", ClassH, 0, 99999));
    ASSERT_EQ(LumpSumList->size(), 2u);
    EXPECT_EQ(Trim((*LumpSumList)[0].substr(0, 100)), "(H100            10)GL=L  (6,002.00)");
    EXPECT_EQ((*LumpSumList)[1], "other");
}

// The entry's total reads as the list's number text does, half-way values,
// negatives (one place less), separators and the large ranges included.
TEST(BorLumpTotal, ReadsAsTheListText) {
    std::vector<double> values = {0,
                                  -0.0,
                                  1e-9,
                                  -1e-9,
                                  0.00000005,
                                  -0.0000005,
                                  0.005,
                                  2.675,
                                  -2.675,
                                  1.0000005,
                                  3001,
                                  -3001.5,
                                  1234567.125,
                                  99999999.99999995,
                                  123456789.1234565,
                                  -123456789.123456,
                                  9999999999.99999,
                                  1e12,
                                  -1e12 - 0.05,
                                  999999999999999.0,
                                  1e15,
                                  -2.5e16,
                                  1e18,
                                  std::numeric_limits<double>::infinity()};
    // A spread of magnitudes and fractions, the same every run.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const double mantissa = double(x % 100000000000ull) / 1e7;
        const double scale = std::pow(10.0, double(int(x >> 40) % 16) - 6);
        values.push_back(((x >> 63) ? -1 : 1) * mantissa * scale);
        values.push_back(double(int64_t(x % 2000001) - 1000000) / 1000 + 0.0005);
    }
    for (double v : values)
        ASSERT_EQ(BorLumpTotalText(v), FormatNumMaxDecimals(v, 2, 1)) << v;
}

// A result quantity's bytes are those the table's own number routine
// writes: rounding, half-way values, signs, places and fields too narrow.
TEST(BorNumberText, WritesAsTheTableDoes) {
    std::vector<double> values = {0,
                                  -0.0,
                                  1e-8,
                                  -1e-8,
                                  0.00000005,
                                  -0.00000005,
                                  0.5,
                                  -0.5,
                                  2.675,
                                  -2.675,
                                  99999.5,
                                  9999999999.99999995,
                                  -99999999999.9999999,
                                  123456789012.1234567,
                                  1e15,
                                  -1e18,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const double mantissa = double(x % 100000000000ull) / 1e7;
        values.push_back(((x >> 63) ? -1 : 1) * mantissa *
                         std::pow(10.0, double(int(x >> 40) % 18) - 8));
        values.push_back(double(int64_t(x % 2000001) - 1000000) / 1000 + 0.0005);
    }
    for (const auto& [width, places] :
         {std::pair{19, 7}, {19, 2}, {10, 2}, {5, 0}, {3, 1}, {20, 15}, {4, 3}, {1, 0}}) {
        xbase::FieldInfo f;
        f.type = 'N';
        f.width = uint16_t(width);
        f.decimals = uint8_t(places);
        for (double v : values) {
            std::string ours(size_t(width), 'x'), table(size_t(width), 'x');
            const bool fits = BorPutNumber(f, v, ours.data());
            ASSERT_EQ(fits, xbase::dbf::PutFieldNumber(f, table.data(), v) == xbase::Status::Ok);
            ASSERT_EQ(ours, table) << v << " in N(" << width << "," << places << ")";
            ASSERT_EQ(BorNumberFits(f, v), fits) << v << " in N(" << width << "," << places << ")";
        }
    }
}

// A kept row gives back its stored text and key, held in the row or, when
// longer than the row holds, beside it.
TEST(BorResultRows, GiveBackTheStoredTextAndKey) {
    BorRunContext run;
    struct Case {
        std::string stored, key;
    } cases[] = {
        {"R100L=L        ", "R100L=L"},
        {"  H1L", "H1L"},
        {"", ""},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {" ABCDEFGHIJKLMNOPQRS  ", "ABCDEFGHIJKLMNOPQRS"},
        {std::string(40, 'X') + "   ", std::string(40, 'X')},
    };
    std::vector<BorResultRow> rows;
    for (const Case& c : cases)
        rows.push_back(run.MakeResultRow(c.stored, 1.5, uint32_t(rows.size() + 1)));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(run.Code1(rows[i]), cases[i].stored) << i;
        EXPECT_EQ(run.KeyOf(rows[i]), cases[i].key) << i;
        EXPECT_EQ(rows[i].rec, i + 1);
        EXPECT_EQ(rows[i].qty, 1.5);
    }
}

// Kept rows are taken side by side from blocks: takes that fill a block,
// cross into the next or are larger than a block never share a row, with
// the next block made when needed or ahead on a thread of its own.
TEST(BorRowStores, TakesNeverOverlap) {
    constexpr size_t block = (size_t(2) << 20) / sizeof(BorResultRow);
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        xbase::BulkThreadSetting() = threads;
        BorRowStore store;
        for (int round = 0; round < 2; ++round) {
            std::vector<std::span<BorResultRow>> taken;
            for (size_t n : {size_t(1), block - 2, size_t(0), size_t(3), block + 5, size_t(7)})
                taken.push_back(store.Take(n));
            uint32_t at = 0;
            for (const auto& rows : taken)
                for (BorResultRow& r : rows)
                    r.rec = ++at;
            at = 0;
            for (const auto& rows : taken)
                for (const BorResultRow& r : rows)
                    ASSERT_EQ(r.rec, ++at);
            EXPECT_EQ(at, 2 * block + 14);
            store.Clear();
        }
    }
    xbase::BulkThreadSetting() = 0;
}

TEST(BorSeqList, PiecesAndLimits) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> list;
    } cases[] = {
        {"10", true, {10}},
        {"10,0,50", true, {10, 0, 50}},
        {"10,-1,50", true, {10, -1, 50}},
        {"10,x", false, {}},
        {"10,,20", false, {}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> list;
        EXPECT_EQ(ParseSeqList(c.text, list), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(list, c.list) << c.text;
    }
}

// ---- the run over a project ----

struct WalkCase {
    const char* name;
    std::vector<std::vector<std::string>> items; // code, F_AUTO, children...
    bool ok;
    Rows top; // PROJBOR rows of HA
    std::vector<std::string> errors;
};

const std::string kPad = "          ";

const std::vector<WalkCase>& WalkCases() {
    static const std::vector<WalkCase> cases = {
        {"empty project", {}, true, {}, {}},
        {"chain",
         {{"HA", "", "HB"}, {"HB", "", "HC"}, {"HC", "", "L001"}},
         true,
         {{"L001L=L", 18}},
         {}},
        {"diamond",
         {{"HA", "", "HB", "HC"}, {"HB", "", "HD"}, {"HC", "", "HD"}, {"HD", "", "L001"}},
         true,
         {{"L001L=L", 36}},
         {}},
        {"mutual loop",
         {{"HA", "", "HB"}, {"HB", "", "HA"}},
         false,
         {},
         {"HA" + kPad + "<-->HB" + kPad + " Looping 에러 발생",
          "HB" + kPad + "<-->HA" + kPad + " Looping 에러 발생"}},
        {"loop of items left out of the calculation",
         {{"HA", "N", "HB"}, {"HB", "N", "HA"}},
         false,
         {},
         {"HA" + kPad + "은 하위코드 HB이 계산에서 제외되어 계산하지 못함.",
          "HB" + kPad + "은 하위코드 HA이 계산에서 제외되어 계산하지 못함."}},
    };
    return cases;
}

class BorWalkTest : public BorPassTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BorWalkTest, OrderLoopsAndMessages) {
    const WalkCase& c = WalkCases()[GetParam()];
    SCOPED_TRACE(c.name);
    for (const auto& item : c.items) {
        Item(item[0], 0, item[1]);
        for (size_t k = 2; k < item.size(); ++k) {
            const bool labour = item[k][0] == 'L';
            Line(item[0], int(k) * 10,
                 {T("F_CODE1", item[k]), N("F_QQTY", labour ? 2 : 3), N("F_QINC", 100),
                  N("F_TMOD", 100), T("F_TUNIT", "D")});
        }
    }
    // A stale error file of an earlier run never stands for this one.
    vyntest::WriteBytes(ErrorFilePath(ErrorKind::Bor), "old\r\n");
    EXPECT_EQ(RunBorBowCalc(p, "BOR", false), c.ok);
    EXPECT_FALSE(BorRunning);
    EXPECT_EQ(Result("HA"), c.top);
    std::vector<std::string> errors;
    for (const TVynError& e : CalcErrorList)
        errors.push_back(Trim(e.Text));
    EXPECT_EQ(errors, c.errors);
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text,
              c.ok ? Cp(u8"계산이 완료되었습니다.")
                   : Cp(u8"BOR/BOW 계산상의 오류가 발생했습니다.\n"
                        u8"레포트를 종료하신후 계산상의 오류를 수정한 후 작성해 주십시오."));
    EXPECT_EQ(std::filesystem::exists(ErrorFilePath(ErrorKind::Bor)), !c.ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, BorWalkTest, ::testing::Range(size_t(0), WalkCases().size()));

TEST_F(BorPassTest, ModeMustBeExact) {
    EXPECT_FALSE(RunBorBowCalc(p, "bor", true));
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, Cp(u8"Bor/Bow 계산에 오류가 생겼습니다.[1]"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.ProjPath) / "PROJBOR.DBF"));
}

} // namespace

namespace {

// A progress window whose Cancel button is pressed once, on its first
// update.
class CancellingView : public vyn::CalcProgressView {
public:
    bool Show(const vyn::CalcProgressState&) override { return true; }
    void Update(const vyn::CalcProgressState&) override {
        if (fired_) return;
        fired_ = true;
        vyn::CancelCalcProgress();
    }
    void Hide() override {}
    void Close() override {}

private:
    bool fired_ = false;
};

TEST_F(BorPassTest, CancelKeepsThePreviousResultsOrGoesOn) {
    for (const char* item : {"HA", "HB", "HC"})
        Item(item);
    const auto line = [&](const char* code, int seq, const char* child, double q) {
        Line(code, seq,
             {T("F_CODE1", child), N("F_QQTY", q), N("F_QINC", 100), N("F_TMOD", 100),
              T("F_TUNIT", "D")});
    };
    line("HA", 10, "HB", 1);
    line("HB", 10, "HC", 1);
    line("HC", 10, "L001", 2);
    ASSERT_TRUE(RunBorBowCalc(p, "BOR", true));
    const auto file = std::filesystem::path(p.ProjPath) / "PROJBOR.DBF";
    const std::string before = vyntest::ReadBytes(file);
    ASSERT_FALSE(before.empty());
    line("HC", 20, "L001", 5);
    struct Case {
        MsgButton answer;
        bool ok;
        Rows top;
    } cases[] = {{MsgButton::Yes, false, {{"L001L=L", 2}}},
                 {MsgButton::No, true, {{"L001L=L", 7}}}};
    for (const Case& c : cases) {
        SetCalcProgressFactory([] { return std::make_unique<CancellingView>(); });
        msgs.QueueAnswer(c.answer);
        const size_t shown = msgs.shown().size();
        EXPECT_EQ(RunBorBowCalc(p, "BOR", true), c.ok);
        ASSERT_GT(msgs.shown().size(), shown);
        EXPECT_EQ(msgs.shown()[shown].text, Cp(u8"프로젝트 계산을 중지할까요?"));
        EXPECT_EQ(msgs.shown().back().text == Cp(u8"계산이 완료되었습니다."), c.ok);
        EXPECT_EQ(Result("HA"), c.top);
        if (!c.ok) EXPECT_EQ(vyntest::ReadBytes(file), before);
    }
}

// The result table of a finished run is found by its key: rows that went
// in without index work get their index when the run ends, and a nested
// item's rows reach its parent.
TEST_F(BorPassTest, FinishedResultsAreIndexed) {
    Item("HA");
    Item("HB");
    Item("HC");
    for (const char* parent : {"HA", "HB"})
        Line(parent, 10, {T("F_CODE1", "HC"), N("F_QQTY", 2), N("F_QINC", 100), N("F_TMOD", 100)});
    Line("HC", 10, {T("F_CODE1", "L001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "D")});
    Line("HC", 20, {T("F_CODE1", "L001"), N("F_QQTY", 1), N("F_QINC", 100), T("F_TUNIT", "D")});
    ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(p.ProjPath, "PROJBOR.DBF", "CDX"));
    ASSERT_EQ(t.Engine().OrderCount(), 1);
    for (const xbase::OrderCheck& c : t.Engine().CheckOrders()) {
        EXPECT_TRUE(c.faults.empty()) << c.faults.front();
        EXPECT_EQ(c.keys, t.Data().PhysicalCount());
    }
    ASSERT_TRUE(t.SetOrder(1));
    for (const char* code : {"HA", "HB", "HC"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(t.Engine().Seek(PadRight(Variant(code), 12) + "L001L=L", false));
        EXPECT_EQ(t.Data().GetDouble("BM_QTY"), std::string(code) == "HC" ? 4 : 8);
    }
    t.Close();
}

// A run's tables are the same whether threads of their own append the
// result rows and the last item's scratch rows or the run does it all, and
// so are those of an item summed twice (its rows rewritten in place).
TEST_F(BorPassTest, ResultsDoNotDependOnTheThreadCount) {
    Item("HA");
    Item("HB");
    Item("HC");
    for (const char* parent : {"HA", "HB"})
        Line(parent, 10,
             {T("F_CODE1", "HC"), N("F_QQTY", 2), N("F_QINC", 100), N("F_TMOD", 100),
              N("F_TQTY", 100)});
    Line("HC", 10, {T("F_CODE1", "L001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "D")});
    Line("HC", 20, {T("F_CODE1", "M001"), N("F_QQTY", 1), N("F_QINC", 100), T("F_QUNIT", "M3")});
    Line("HC", 30,
         {T("F_CODE1", "G"), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 100), N("F_TQTY", 50),
          N("F_QVAL", 10)});
    struct Threads {
        ~Threads() { xbase::BulkThreadSetting() = 0; }
    } restore;
    // The result table, the scratch rows of the last item and the lump-sum list.
    const auto bytes = [&] {
        EXPECT_FALSE(LumpSumList->empty());
        std::string all = LumpSumList->Text();
        LumpSumList.emplace();
        for (const auto& file : {std::filesystem::path(p.ProjPath) / "PROJBOR.DBF",
                                 std::filesystem::path(p.ProjPath) / "PROJBOR.CDX",
                                 WorkDir() / "BORFREE.DBF", WorkDir() / "BORFREE.CDX"})
            all += vyntest::ReadBytes(file);
        return all;
    };
    std::string first;
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        xbase::BulkThreadSetting() = threads;
        ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
        std::string got = bytes();
        BeginCalc(p);
        BorRunContext direct; // the second pass of HA finds its lump-sum entries
        ASSERT_TRUE(CreateBorTables(direct, p, WorkDir().string()));
        ASSERT_TRUE(DeferBorResultIndex(direct));
        EXPECT_EQ(StartBorResultWriter(direct), threads > 1);
        for (const char* code : {"HC", "HA", "HA"})
            ASSERT_TRUE(CalcBorItem(direct, p, code, ClassH, 0, 99999));
        FreeBorTables(direct);
        ASSERT_TRUE(FreeCalcWorkTable());
        EXPECT_EQ(Result("HA"),
                  (Rows{{"L001L=L", 12}, {"O001M=M", 4}, {"GL=L", 400}, {"GM=M", 200}}));
        got += bytes();
        if (first.empty())
            first = got;
        else
            EXPECT_TRUE(got == first) << "the tables differ";
    }
}

// Every sync of a run with threads of its own beside it (the result
// writer) is made by the run's own thread; the first sync of the result
// table's journal, made before the writer's first append, fails the run,
// named.
TEST_F(BorPassTest, EverySyncOfARunIsMadeByItsThread) {
    Item("HA");
    Line("HA", 10, {T("F_CODE1", "L001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "D")});
    struct Threads {
        ~Threads() { xbase::BulkThreadSetting() = 0; }
    } restore;
    xbase::BulkThreadSetting() = 4;
    {
        vyntest::SyncThreads syncs;
        ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
        EXPECT_NE(syncs.Files(), std::vector<std::string>{});
        EXPECT_EQ(syncs.Elsewhere(), std::vector<std::string>{});
    }
    CalcErrorList.clear();
    vyntest::SyncThreads syncs;
    {
        vyntest::FailedSyncFor failed("PROJBOR.RJ$", 1);
        EXPECT_FALSE(RunBorBowCalc(p, "BOR", true));
        EXPECT_EQ(failed.Syncs(), 1);
    }
    EXPECT_EQ(syncs.Elsewhere(), std::vector<std::string>{});
    EXPECT_NE(Errors().find("PROJBOR.RJ$"), std::string::npos) << Errors();
    EXPECT_EQ(Result("HA"), (Rows{{"L001L=L", 3}})) << "the last result is kept";
}

// A nested item's rows as later lines of the parent and the scratch table
// see them: a Seq list copies the rows of a nested line (not those another
// nested line moved to another part), and after a run BORFREE.DBF holds the
// last item's rows one by one, nested ones included, with their Seq. The
// parent is done last, as a direct pass that sums an item twice is.
TEST_F(BorPassTest, NestedRowsAreRowsOfTheirLine) {
    const auto nested = [](double qty, const char* part) {
        return std::vector<Cell>{T("F_CODE1", "HC"), N("F_QQTY", qty), N("F_QINC", 100),
                                 N("F_QMOD", 1),     N("F_TMOD", 100), N("F_TQTY", 100),
                                 T("F_INT1", part)};
    };
    Item("HC");
    Line("HC", 10, {T("F_CODE1", "L001"), N("F_QQTY", 3), N("F_QINC", 100), T("F_TUNIT", "D")});
    Line("HC", 20, {T("F_CODE1", "M001"), N("F_QQTY", 1000), N("F_QINC", 100), T("F_QUNIT", "M3")});
    Item("HP");
    Line("HP", 10, nested(2, ""));
    Line("HP", 20, nested(1, "E"));
    Line("HP", 30, {T("F_CODE1", "F")});
    Line("HP", 40, nested(1, ""));
    TVynTable& d = p.Table(TblHCode1);
    ASSERT_TRUE(d.Engine().Seek(PadRight(Variant("HP"), 12) + "   30", false));
    ASSERT_EQ(d.Data().WriteMemo("F_MEMO", "LA = LA(10,20)*2"), xbase::Status::Ok);
    const Rows parent = {
        {"L001L=L", 6 + 12 + 3}, {"O001M=M", 2000 + 1000}, {"L001L=E", 3}, {"O001M=E", 1000}};
    const std::vector<std::string> scratch = {
        ".   10 L001L=L 6",  ".   10 O001M=M 2000", ".   20 L001L=E 3",   ".   20 O001M=E 1000",
        ".   30 L001L=L 12", ".   40 L001L=L 3",    ".   40 O001M=M 1000"};
    const auto freeRows = [&] {
        std::vector<std::string> out;
        TVynTable t;
        EXPECT_TRUE(t.OpenTable(WorkDir().string(), "BORFREE.DBF", "CDX"));
        for (uint32_t rec = 1; rec <= t.Data().PhysicalCount(); ++rec)
            if (t.Go(rec) && !t.Data().Deleted())
                out.push_back(TrimRight(t.Data().GetString("BFR_CODE")) + " " +
                              Trim(t.Data().GetString("BFR_CODE1")) + " " +
                              FormatNumMaxDecimals(t.Data().GetDouble("BFR_QTY"), 0, 3));
        t.Close();
        return out;
    };

    ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
    EXPECT_EQ(Result("HP"), parent);
    EXPECT_EQ(freeRows(), scratch);

    BeginCalc(p);
    ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    ASSERT_TRUE(CalcBorItem(run, p, "HC", ClassH, 0, 99999));
    ASSERT_TRUE(CalcBorItem(run, p, "HP", ClassH, 0, 99999));
    ASSERT_TRUE(CalcBorItem(run, p, "HP", ClassH, 0, 99999));
    FreeBorTables(run);
    Rows twice = parent;
    for (auto& [key, qty] : twice)
        qty *= 2;
    EXPECT_EQ(Result("HP"), twice);
    EXPECT_EQ(freeRows(), scratch);
}

} // namespace

namespace {

// Formula lines and memo-only items post the terms their memos queue.
TEST_F(BorPassTest, MemoTermsBecomeRows) {
    struct Case {
        const char* name;
        int listTable, lineTable, cls;
        const char* code;
        const char* tf;
        const char* ownMemo;
        const char* lineMemo; // a formula line at Seq 30 (nullptr: none)
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"resource term",
         TblHCode2,
         TblHCode1,
         ClassH,
         "H301",
         "",
         "",
         "LA = 2*LA(\"L001\")",
         {{"L001L=L", 2 + 2 + 1}}},
        {"Seq list of earlier lines",
         TblHCode2,
         TblHCode1,
         ClassH,
         "H302",
         "",
         "",
         "LA = LA(10,20)*2",
         {{"L001L=L", 2 + 1 + 6}}},
        {"total of the memo's part moved to another part",
         TblHCode2,
         TblHCode1,
         ClassH,
         "H303",
         "",
         "",
         "LA = LA(\"L001\")*2\r\nMA = LATOT*0.5",
         {{"L001L=L", 2 + 1 + 2}, {"L001L=M", 1}}},
        {"formula line of a bill item",
         TblNCode2,
         TblNCode1,
         ClassN,
         "A001",
         "",
         "",
         "LA = 2*LA(\"L001\")",
         {{"L001L=L", 2 + 1}}},
        {"memo-only item",
         TblHCode2,
         TblHCode1,
         ClassH,
         "H304",
         "F",
         "LA = LA(\"L001\")*3",
         nullptr,
         {{"L001L=L", 3}}},
    };
    BeginCalc(p); // the evaluator's functions, as a run starts
    ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add(c.listTable, {T("F_CODE", c.code), T("F_TF", c.tf)});
        if (*c.ownMemo) {
            ASSERT_TRUE(p.Table(c.listTable).Engine().Seek(PadRight(Variant(c.code), 12), false));
            ASSERT_EQ(p.Table(c.listTable).Data().WriteMemo("F_MEMO", c.ownMemo),
                      xbase::Status::Ok);
        }
        if (c.lineMemo) {
            const std::vector<Cell> day = {N("F_QINC", 100), T("F_TUNIT", "D"), T("F_CODE", c.code),
                                           T("F_CODE1", "L001")};
            auto l10 = day, l20 = day;
            l10.push_back(N("F_SEQ", 10));
            l10.push_back(N("F_QQTY", 2));
            l20.push_back(N("F_SEQ", 20));
            l20.push_back(N("F_QQTY", 1));
            Add(c.lineTable, l10);
            Add(c.lineTable, l20);
            Add(c.lineTable, {T("F_CODE", c.code), N("F_SEQ", 30), T("F_CODE1", "F")});
            TVynTable& d = p.Table(c.lineTable);
            ASSERT_TRUE(d.Engine().Seek(PadRight(Variant(c.code), 12) + "   30", false));
            ASSERT_EQ(d.Data().WriteMemo("F_MEMO", c.lineMemo), xbase::Status::Ok);
        }
        CalcErrorList.clear();
        ASSERT_TRUE(CalcBorItem(run, p, c.code, c.cls, 0, 99999));
        EXPECT_TRUE(CalcErrorList.empty()) << Errors();
        FreeBorTables(run);
        EXPECT_EQ(Result(c.code), c.rows);
        ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    }
}

} // namespace

namespace {

// ---- the BOW run ----

// PROJBOW rows of every item: item → (key → quantity).
std::map<std::string, Rows> BowResult(const std::string& folder) {
    std::map<std::string, Rows> out;
    if (FindFileNoCase(folder, "PROJBOW.DBF").empty()) return out;
    TVynTable t;
    EXPECT_TRUE(t.OpenTable(folder, "PROJBOW.DBF", "CDX"));
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        out[Trim(t.Data().GetString("BM_CODE"))][Trim(t.Data().GetString("BM_CODE1"))] +=
            t.Data().GetDouble("BM_QTY");
    t.Close();
    return out;
}

class BowRunTest : public BorPassTest {
protected:
    // A line of a bill item ("A...", NCODE1) or of an analysis (HCODE1).
    void BowLine(const std::string& code, int seq, std::vector<Cell> cells,
                 const char* memo = nullptr) {
        const int table = code[0] == 'A' ? TblNCode1 : TblHCode1;
        cells.push_back(T("F_CODE", code));
        cells.push_back(N("F_SEQ", seq));
        Add(table, cells);
        if (!memo) return;
        TVynTable& d = p.Table(table);
        ASSERT_TRUE(d.Engine().Seek(PadRight(Variant(code), 12) + PadLeft(Variant(seq), 5), false));
        ASSERT_EQ(d.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
    }
    void BowItem(const std::string& code, const char* tf = "", const std::string& memo = "") {
        const int table = code[0] == 'A' ? TblNCode2 : TblHCode2;
        Add(table, {T("F_CODE", code), T("F_TF", tf)});
        if (memo.empty()) return;
        ASSERT_TRUE(p.Table(table).Engine().Seek(PadRight(Variant(code), 12), false));
        ASSERT_EQ(p.Table(table).Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
    }
};

// Nested items with their parts' percentages (labour, material, expense).
std::vector<Cell> Nested(const char* child, double qty, double la, double ma, double ex) {
    return {T("F_CODE1", child), N("F_QQTY", qty), N("F_QINC", 100),
            N("F_TMOD", la),     N("F_TQTY", ma),  N("F_QVAL", ex)};
}

TEST_F(BowRunTest, WorkItemsOfEveryItem) {
    const std::vector<Cell> day = {T("F_CODE1", "L001"), N("F_QQTY", 1), N("F_QINC", 100),
                                   T("F_TUNIT", "D")};
    BowItem("H2");
    BowLine("H2", 10, day);
    BowItem("H1");
    BowLine("H1", 10, Nested("H2", 2, 100, 0, 0));
    BowItem("H2345678901");
    BowItem("H23456789012");
    // Bill items.
    BowItem("A001"); // a nested item two deep
    BowLine("A001", 10, Nested("H1", 5, 100, 100, 0));
    BowLine("A001", 20, day);
    BowItem("A002"); // resources only
    BowLine("A002", 10, day);
    BowLine("A002", 20, {T("F_CODE1", "M001"), N("F_QQTY", 3), N("F_QINC", 100)});
    BowLine("A002", 30, {T("F_CODE1", "G"), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 9)});
    BowItem("A003"); // every percentage 0
    BowLine("A003", 10, Nested("H1", 5, 0, 0, 0));
    BowItem("A004"); // codes of 11 and 12 characters
    BowLine("A004", 10, Nested("H2345678901", 1, 100, 0, 0));
    BowLine("A004", 20, Nested("H23456789012", 2, 0, 100, 0));
    BowItem("A005"); // no part override; a line left out of the sum
    auto counted = Nested("H1", 1, 100, 0, 0);
    counted.push_back(T("F_INT1", "E"));
    BowLine("A005", 10, counted);
    auto starred = Nested("H1", 7, 100, 0, 0);
    starred.push_back(T("F_SOS", "*"));
    BowLine("A005", 20, starred);
    BowItem("A006"); // a bill item's formula line adds nothing
    BowLine("A006", 10, {T("F_CODE1", "F")}, "LA = LA(\"H2\")");
    // Formula lines of an analysis: a work item, a material, a Seq list.
    BowItem("H3");
    BowLine("H3", 10, Nested("H1", 1, 100, 0, 0));
    BowLine("H3", 20, {T("F_CODE1", "F")}, "LA = 2*LA(\"H2\")");
    BowLine("H3", 30, {T("F_CODE1", "F")}, "MA = MA(\"M001\")");
    BowLine("H3", 40, {T("F_CODE1", "F")}, "LA = LA(10)*3");
    // Only a memo, read again for its terms.
    BowItem("H4", "F", "MA = MA(\"H1\")*3");
    // Bill items whose own memos queue 270 lines each: the queue starts
    // empty for every item, so the run never overflows it.
    std::string big;
    for (int s = 0; s < 6; ++s) {
        big += "LA = LA(\"H2\")";
        for (int k = 1; k < 45; ++k)
            big += "+LA(\"H2\")";
        big += "\r\n";
    }
    BowItem("A007", "", big);
    BowItem("A008", "", big);

    EXPECT_TRUE(RunBorBowCalc(p, "BOW", true)) << Errors();
    EXPECT_FALSE(BowRunning);
    EXPECT_EQ(Errors(), "");
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().front().text, Cp(u8"계산이 완료되었습니다."));
    EXPECT_EQ(msgs.shown().size(), 1u);
    const std::map<std::string, Rows> want = {
        {"H1", {{"H2L", 2}}},
        {"A001", {{"H1L", 5}, {"H1M", 5}, {"H2L", 10}}},
        {"A004", {{"H2345678901L", 1}, {"H23456789012M", 2}}},
        {"A005", {{"H1L", 1}, {"H2L", 2}}},
        {"H3", {{"H1L", 1 + 3}, {"H2L", 2 + 2 + 6}}},
        {"H4", {{"H1M", 3}}},
    };
    EXPECT_EQ(BowResult(p.ProjPath), want);
    // A BOW run leaves the BOR results alone.
    EXPECT_TRUE(FindFileNoCase(p.ProjPath, "PROJBOR.DBF").empty());

    // A missing nested item: error 1, the other items still done, the
    // results put in place and BowErr.TXT written.
    BowItem("A009");
    BowLine("A009", 10, Nested("H9", 1, 100, 0, 0));
    vyntest::WriteBytes(ErrorFilePath(ErrorKind::Bow), "old\r\n");
    EXPECT_FALSE(RunBorBowCalc(p, "BOW", false));
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_NE(CalcErrorList[0].Text.find("H9"), std::string::npos) << Errors();
    EXPECT_EQ(BowResult(p.ProjPath), want);
    const std::string file = vyntest::ReadBytes(ErrorFilePath(ErrorKind::Bow));
    EXPECT_NE(file.find("H9"), std::string::npos) << file;
    EXPECT_EQ(msgs.shown().back().text,
              Cp(u8"BOR/BOW 계산상의 오류가 발생했습니다.\n"
                 u8"레포트를 종료하신후 계산상의 오류를 수정한 후 작성해 주십시오."));
}

// In an item numbered as a formula (F_TF "F") every line is a formula
// line, one without a child code too, in both runs; in any other item a
// line without a child code adds nothing.
TEST_F(BowRunTest, BlankLinesOfAFormulaItemAreFormulaLines) {
    BowItem("H2");
    BowLine("H2", 10, {T("F_CODE1", "L001"), N("F_QQTY", 1), N("F_QINC", 100), T("F_TUNIT", "D")});
    BowItem("HF", "F");
    BowLine("HF", 10, {}, "LA = 3*LA(\"L001\")");
    BowLine("HF", 20, {}, "LA = 2*LA(\"H2\")");
    BowItem("HN");
    BowLine("HN", 10, {}, "LA = 3*LA(\"L001\")");
    ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
    EXPECT_EQ(Result("HF"), (Rows{{"L001L=L", 3 + 2}}));
    EXPECT_EQ(Result("HN"), Rows{});
    ASSERT_TRUE(RunBorBowCalc(p, "BOW", true)) << Errors();
    const auto bow = BowResult(p.ProjPath);
    ASSERT_TRUE(bow.contains("HF"));
    EXPECT_EQ(bow.at("HF"), (Rows{{"H2L", 2}}));
    EXPECT_FALSE(bow.contains("HN"));
}

// Only an item's own lump-sum lines make entries of the lump-sum list: the
// lump sums a nested item brings were listed under its own line, and the
// rows a Seq list copies make none either.
TEST_F(BowRunTest, LumpSumEntriesComeFromTheItemsOwnLines) {
    const auto lump = [](double amount) {
        return std::vector<Cell>{T("F_CODE1", "G"), N("F_QQTY", 1), N("F_QINC", 100),
                                 N("F_TMOD", amount)};
    };
    BowItem("HC");
    BowLine("HC", 10, lump(1000));
    BowItem("HP");
    BowLine("HP", 10, Nested("HC", 2, 100, 0, 0));
    BowLine("HP", 20, {T("F_CODE1", "F")}, "LA = LA(10)");
    BowLine("HP", 30, lump(50));
    ASSERT_TRUE(RunBorBowCalc(p, "BOR", true)) << Errors();
    EXPECT_EQ(Result("HP"), (Rows{{"GE=E", 0}, {"GL=L", 2000 + 2000 + 50}, {"GM=M", 0}}));
    std::vector<std::string> entries;
    for (size_t i = 0; i < LumpSumList->size(); ++i)
        entries.push_back(Trim((*LumpSumList)[i].substr(0, 100)));
    const std::string gap(14, ' ');
    EXPECT_EQ(entries, (std::vector<std::string>{"(HC" + gap + "10)GL=L  (1,000.00)",
                                                 "(HP" + gap + "30)GL=L  (50.00)"}));
}

// A nested item's work item whose quantity BFR_QTY cannot hold is an error
// record of the line; its other work items and the nested item itself
// still count.
TEST_F(BowRunTest, NestedWorkItemTooLargeIsListed) {
    const std::vector<Cell> day = {T("F_CODE1", "L001"), N("F_QQTY", 1), N("F_QINC", 100),
                                   T("F_TUNIT", "D")};
    BowItem("H2");
    BowLine("H2", 10, day);
    BowItem("H5");
    BowLine("H5", 10, day);
    BowItem("H1");
    BowLine("H1", 10, Nested("H2", 2, 100, 0, 0));
    BowLine("H1", 20, Nested("H5", 1, 100, 0, 0));
    BowItem("A010");
    BowLine("A010", 10, Nested("H1", 6e9, 100, 0, 0));

    EXPECT_FALSE(RunBorBowCalc(p, "BOW", false));
    ASSERT_EQ(CalcErrorList.size(), 1u) << Errors();
    EXPECT_EQ(CalcErrorList[0].Text,
              Cp(u8"(A010            10) H2L의 수량이 너무 커서 기록할 수 없음."));
    EXPECT_EQ(BowResult(p.ProjPath)["A010"], (Rows{{"H1L", 6e9}, {"H5L", 6e9}}));
}

// An item's total that BM_QTY (19 places, 7 of them decimals) cannot hold
// is named in the error list (37, with the key and the quantity) and not written, never as
// asterisks that read back as 0; the run ends failed and the other totals stand.
TEST_F(BowRunTest, ATotalTooLargeForItsFieldIsNamedNotWritten) {
    const std::vector<Cell> days = {T("F_CODE1", "L001"), N("F_QQTY", 9e9), N("F_QINC", 100),
                                    T("F_TUNIT", "D")};
    const std::vector<Cell> few = {T("F_CODE1", "L002"), N("F_QQTY", 3), N("F_QINC", 100),
                                   T("F_TUNIT", "D")};
    BowItem("A030");
    for (int k = 1; k <= 12; ++k) // 108,000,000,000 days of L001 in all
        BowLine("A030", 10 * k, days);
    BowLine("A030", 200, few);
    EXPECT_FALSE(RunBorBowCalc(p, "BOR", false));
    ASSERT_EQ(CalcErrorList.size(), 1u) << Errors();
    // Error 37's own text, and on a second line the quantity that did not fit.
    EXPECT_EQ(CalcErrorList[0].Text,
              Cp(u8"(A030        ) 금액이 1조원을 초과했음.\r수량 : L001L=L 108,000,000,000"));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(p.ProjPath, "PROJBOR.DBF", "CDX"));
    std::string rows;
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        rows += Trim(t.Data().GetString("BM_CODE")) + ">" + Trim(t.Data().GetString("BM_CODE1")) +
                ":" + Trim(t.Data().GetString("BM_QTY")) + " ";
    t.Close();
    EXPECT_EQ(rows, "A030>L002L=L:3.0000000 ");
}

// The expansion's limits met inside a BOW run stop nothing: each goes to
// the error list with its statement, the run goes on to the other items
// and ends with the error report as its only message.
TEST_F(BowRunTest, LimitsInsideARunAreListedNotBoxed) {
    const auto sum = [](const std::string& term, int n) {
        std::string s = term;
        for (int k = 1; k < n; ++k)
            s += "+" + term;
        return s;
    };
    std::string overflow;
    for (int k = 0; k < 501; ++k)
        overflow += "X = LA(\"H2\") =? LA+\r\n";
    struct Case {
        const char* item;
        std::string memo;
        const char* text;
    } cases[] = {
        {"A001", "LA = " + sum("LA(\"H2\")", 51),
         "%%%% BOW Error, 아래 라인의 자원수가 너무 많음.%%%%"},
        {"A002", "LA = " + sum("1", 101), "%%%% BOW Error, 아래 라인의 항목이 너무 많음.%%%%"},
        {"A003", overflow, "%%%% BOW Error, BOW-TABLE Overflow %%%%"},
    };
    BowItem("H2");
    BowLine("H2", 10, {T("F_CODE1", "L001"), N("F_QQTY", 1), N("F_QINC", 100), T("F_TUNIT", "D")});
    for (const Case& c : cases)
        BowItem(c.item, "", c.memo);
    BowItem("A009");
    BowLine("A009", 10, Nested("H2", 4, 100, 0, 0));

    EXPECT_FALSE(RunBorBowCalc(p, "BOW", false));
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text,
              Cp(u8"BOR/BOW 계산상의 오류가 발생했습니다.\n"
                 u8"레포트를 종료하신후 계산상의 오류를 수정한 후 작성해 주십시오."));
    const std::string errors = Errors(), file = vyntest::ReadBytes(ErrorFilePath(ErrorKind::Bow));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_NE(errors.find(c.text), std::string::npos) << errors;
        EXPECT_NE(file.find(c.text), std::string::npos);
    }
    // The statement follows its limit text, as in a BOR run.
    EXPECT_NE(errors.find("%%%%LA(\"H2\")+LA(\"H2\")"), std::string::npos) << errors;
    EXPECT_EQ(BowResult(p.ProjPath)["A009"], (Rows{{"H2L", 4}}));
    EXPECT_FALSE(BowRunning);
}

} // namespace

namespace {

// Items' own memos publish their variables for the items after them; a
// name published again replaces its earlier entry, so a long run neither
// grows the list nor slows down item by item.
TEST_F(BorPassTest, PublishedVariablesKeepOneEntryPerName) {
    BeginCalc(p);
    GlobalVarList.push_back({"R", MacroValue::Number(10), "F"}); // as the project defines it
    ASSERT_TRUE(CreateBorTables(run, p, WorkDir().string()));
    for (int k = 1; k <= 3; ++k) {
        const std::string code = "H40" + std::to_string(k);
        Item(code);
        TVynTable& list = p.Table(TblHCode2);
        ASSERT_TRUE(list.Engine().Seek(PadRight(Variant(code), 12), false));
        ASSERT_EQ(list.Data().WriteMemo("F_MEMO", "K = " + std::to_string(k) + "\r\nJ = K * R"),
                  xbase::Status::Ok);
        ASSERT_TRUE(CalcBorItem(run, p, code, ClassH, 0, 99999));
    }
    std::map<std::string, double> vars;
    for (const TGlobalVar& g : GlobalVarList)
        vars[g.Name] = ValueNumber(g.Value);
    EXPECT_EQ(GlobalVarList.size(), vars.size());
    EXPECT_EQ(vars["R"], 10);
    EXPECT_EQ(vars["K"], 3);
    EXPECT_EQ(vars["J"], 30);
    EXPECT_TRUE(CalcErrorList.empty()) << Errors();
}

} // namespace
