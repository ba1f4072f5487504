// Dependency relations and the calculation order on small projects.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "calc/calcorder.h"
#include "calc/calcstate.h"
#include "core/catalogcreate.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projectrows.h"
#include "support/testutil.h"
#include "xbase/parallel.h"

namespace {

using namespace vyn;
using vyntest::AddRow;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

class CalcOrderTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        CalcErrorList.clear();
        CalcBill = CalcUnitPrice = CalcEquipment = true;
    }
    void TearDown() override {
        ASSERT_TRUE(FreeCalcWorkTable());
        CalcErrorList.clear();
        CalcBill = CalcUnitPrice = CalcEquipment = true;
        CancelRequested = false;
    }
    // The detail (first) or list (second) table of a code's class.
    static std::pair<int, int> TablesOf(const std::string& code) {
        const int cls = code[0] == 'E'                                      ? ClassE
                        : ContainsText(code.substr(0, 1), "ABCD0123456789") ? ClassN
                                                                            : ClassH;
        int detail = 0, list = 0;
        TablesOfClass(cls, detail, list);
        return {detail, list};
    }
    void Item(const std::string& code, const std::string& memo = "", const char* autoMark = "Y") {
        AddRow(p, TablesOf(code).second, {T("F_CODE", code), T("F_AUTO", autoMark), N("F_LA", -1)});
        if (memo.empty()) return;
        xbase::Table& d = p.Table(TablesOf(code).second).Data();
        ASSERT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    }
    void Line(const std::string& code, int seq, const std::string& child) {
        AddRow(p, TablesOf(code).first, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child)});
    }
    // Runs the whole project; the codes in the order computed, joined by ",".
    bool RunAll(std::string& order) {
        order.clear();
        if (!OpenCalcOrder(p)) return false;
        return RunCalcOrder(
            p, [&](TProjInfo&, const std::string& code, int, double& la, double& ma, double& eq) {
                order += (order.empty() ? "" : ",") + Trim(code);
                la = 1, ma = 2, eq = 3;
                if (onCompute) onCompute();
                return true;
            });
    }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "|" + std::to_string(e.Class) + "\n";
        return out;
    }
    std::string ListField(int table, const std::string& code, const char* field) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), 12), false));
        return Trim(t.Data().GetString(field));
    }

    vyntest::TempHome home;
    std::function<void()> onCompute;
};

TEST_F(CalcOrderTest, ChainComputesChildrenFirst) {
    Item("A1");
    Line("A1", 10, "H1");
    Item("H1");
    Line("H1", 10, "H2");
    Line("H1", 20, "M001");
    Item("H2");
    std::string order;
    EXPECT_TRUE(RunAll(order)) << Errors();
    EXPECT_EQ(order, "H2,H1,A1");
    EXPECT_EQ(ListField(TblNCode2, "A1", "F_CALC"), "Y");
    EXPECT_EQ(ListField(TblNCode2, "A1", "F_MA"), "2.000000");
}

TEST_F(CalcOrderTest, DiamondAndMemoReferences) {
    Item("H1", "X = TOT(\"H3\")");
    Line("H1", 10, "H2");
    Item("H2");
    Line("H2", 10, "H4");
    Item("H3");
    Line("H3", 10, "h4");
    Item("H4");
    std::string order;
    EXPECT_TRUE(RunAll(order)) << Errors();
    EXPECT_EQ(order, "H4,H2,H3,H1");
}

TEST_F(CalcOrderTest, LoopsAreReportedAndNothingInThemComputed) {
    Item("H1");
    Line("H1", 10, "H2");
    Item("H2", "", "N");
    Line("H2", 10, "H1");
    Item("H3");
    Line("H3", 10, "H1");
    Item("H5");
    std::string order;
    EXPECT_FALSE(RunAll(order));
    EXPECT_EQ(order, "H5");
    // The pair whose child is entered by hand is reported too.
    EXPECT_EQ(Errors(), "H1          <-->H2           Looping " + Cp(u8"에러 발생") + "|1\n" +
                            "H2          <-->H1           Looping " + Cp(u8"에러 발생") + "|1\n" +
                            "H3          <-->H1           Looping " + Cp(u8"에러 발생") + "|1\n");
}

TEST_F(CalcOrderTest, WorkTableLeftBehindHoldsTheFinalRows) {
    // Two parents on one child (numbered in record order), a loop.
    for (const char* code : {"H1", "H2", "H3", "H4", "H5", "H6"})
        Item(code);
    Line("H1", 10, "H2");
    Line("H2", 10, "H4");
    Line("H3", 10, "H4");
    Line("H5", 10, "H6");
    Line("H6", 10, "H5");
    std::string order;
    EXPECT_FALSE(RunAll(order));
    EXPECT_EQ(order, "H4,H2,H3,H1");
    EXPECT_EQ(CalcErrorList.size(), size_t(2));
    const std::vector<std::string> rows = vyntest::LeftWorkRows({0, 3, 1});
    EXPECT_EQ(rows, (std::vector<std::string>{"1DH1>4 2DH2>2 3DH3>3 4DH4>1 5 H5>H6 6 H6>H5 ",
                                              "6 H6>H5 5 H5>H6 4DH4>1 2DH2>2 3DH3>3 1DH1>4 ",
                                              "5 H5>H6 6 H6>H5 1DH1>4 2DH2>2 3DH3>3 4DH4>1 "}));
}

// The whole-project run hands the relations to the walk in memory: the order,
// the errors and the work table left behind are those of a walk that reads
// the relations from the table (numeric bill codes among the children
// included: the walk's next number follows the table's order).
struct WalkCase {
    const char* name;
    std::function<void(CalcOrderTest&)> make;
};
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}
class WalkFromMemoryTest : public CalcOrderTest, public ::testing::WithParamInterface<WalkCase> {
public:
    void Make() { GetParam().make(*this); }
    using CalcOrderTest::Item;
    using CalcOrderTest::Line;
};

TEST_P(WalkFromMemoryTest, AsFromTheTable) {
    Make();
    std::string order[2], errors[2];
    std::vector<std::string> left[2];
    bool answer[2] = {};
    for (int fromTable = 0; fromTable < 2; ++fromTable) {
        CalcErrorList.clear();
        if (fromTable) {
            // The build writes the table; the walk reads it.
            ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", true));
            answer[1] = BuildCostRelations("", p, true, true, "CALC", false) &&
                        RunCalcOrder(p, [&](TProjInfo&, const std::string& code, int, double&,
                                            double&, double&) {
                            order[1] += (order[1].empty() ? "" : ",") + Trim(code);
                            return true;
                        });
        } else {
            answer[0] = RunAll(order[0]);
        }
        ASSERT_TRUE(FreeCalcWorkTable());
        errors[fromTable] = Errors();
        left[fromTable] = vyntest::LeftWorkRows({0, 1, 3});
    }
    EXPECT_EQ(answer[0], answer[1]);
    EXPECT_EQ(order[0], order[1]);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(left[0], left[1]);
    EXPECT_FALSE(left[0][0].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Projects, WalkFromMemoryTest,
    ::testing::Values(WalkCase{"ChainSharedChildLoop",
                               [](CalcOrderTest& t) {
                                   auto& w = static_cast<WalkFromMemoryTest&>(t);
                                   for (const char* code : {"H1", "H2", "H3", "H4", "H5", "H6"})
                                       w.Item(code);
                                   w.Line("H1", 10, "H2");
                                   w.Line("H2", 10, "H4");
                                   w.Line("H3", 10, "H4");
                                   w.Line("H5", 10, "H6");
                                   w.Line("H6", 10, "H5");
                               }},
                      WalkCase{"NumericBillCodes",
                               [](CalcOrderTest& t) {
                                   auto& w = static_cast<WalkFromMemoryTest&>(t);
                                   w.Item("A1", "X = TOT(\"100\")");
                                   w.Line("A1", 10, "H1");
                                   w.Item("100");
                                   w.Line("100", 10, "H1");
                                   w.Item("7");
                                   w.Line("7", 10, "100");
                                   w.Item("H1");
                               }},
                      WalkCase{"MissingCodes",
                               [](CalcOrderTest& t) {
                                   auto& w = static_cast<WalkFromMemoryTest&>(t);
                                   w.Item("H1", "X = TOT(\"H8\")");
                                   w.Line("H1", 20, "H2");
                                   w.Line("H1", 30, "H9");
                                   w.Item("H2");
                               }}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The build looks each child's class up once; the list tables still stand
// where looking every child up would leave them (the last children of the
// last equipment item are on the unit-price list, H1 known from before).
TEST_F(CalcOrderTest, ListsStandWhereTheLookUpsLeaveThem) {
    Item("A1");
    Line("A1", 10, "H3");
    Line("A1", 20, "h1");
    for (const char* code : {"H1", "H2", "H3"})
        Item(code);
    Item("E1");
    Line("E1", 10, "H2");
    Line("E1", 20, "H1");
    Line("E1", 30, "H2");
    ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", true));
    ASSERT_TRUE(BuildCostRelations("", p, true, false, "CALC", false)) << Errors();
    const std::pair<int, const char*> stands[] = {
        {TblNCode2, "A1"}, {TblHCode2, "H1"}, {TblECode2, "E1"}};
    for (const auto& [table, code] : stands)
        EXPECT_EQ(Trim(p.Table(table).Data().GetString("F_CODE")), code) << table;
}

// A build from one code over more codes than a first block of the build's
// code set holds: each code followed once (a child every parent shares and
// met again after the set grew, a line repeated), and a second build over
// the rows the first left pending adds nothing.
TEST_F(CalcOrderTest, OneCodeBuildFollowsEachCodeOnce) {
    constexpr int kParents = 80;
    Item("H000");
    Item("H999");
    for (int n = 1; n <= kParents; ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "H%03d", n);
        Item(code);
        Line("H000", n, code);
        Line(code, 10, n == 1 ? "H999" : "H001");
    }
    Line("H000", kParents + 1, "H001");
    ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", true));
    const auto rows = [&] {
        std::map<std::string, int> count;
        xbase::Table& d = CalcWorkTable->Data();
        for (CalcWorkTable->GoTop(); !CalcWorkTable->Eof(); CalcWorkTable->Skip(1))
            ++count[d.GetString("CC_I") + d.GetString("CC_J")];
        return count;
    };
    for (int build = 0; build < 2; ++build) {
        ASSERT_TRUE(BuildCostRelations("H000", p, false, false, "CALC", false)) << Errors();
        const std::map<std::string, int> count = rows();
        EXPECT_EQ(count.size(), size_t(2 * kParents + 1)) << build;
        for (const auto& [pair, n] : count)
            EXPECT_EQ(n, 1) << pair << " build " << build;
        EXPECT_EQ(count.count(PadRight("H999", 12) + PadLeft("1", 12)), size_t(1));
        EXPECT_EQ(count.count(PadRight("H080", 12) + PadRight("H001", 12)), size_t(1));
    }
}

TEST_F(CalcOrderTest, HandEnteredAmountsStay) {
    Item("H1", "", "N");
    std::string order;
    EXPECT_TRUE(RunAll(order));
    EXPECT_EQ(ListField(TblHCode2, "H1", "F_CALC"), "Y");
    EXPECT_EQ(ListField(TblHCode2, "H1", "F_LA"), "-1.000000");
}

TEST_F(CalcOrderTest, MissingCodesStopTheWholeRun) {
    Item("H1", "X = TOT(\"H8\")");
    Line("H1", 20, "H9");
    Item("H2");
    std::string order;
    EXPECT_FALSE(RunAll(order));
    EXPECT_EQ(order, "");
    EXPECT_EQ(Errors(), "(H1          ) H8" + Cp(u8"은 일위대가 목록에서 찾을 수 없음.") + "|1\n" +
                            "(H1           20   ) " + Cp(u8"하위코드 ") + "H9          " +
                            Cp(u8"은 존재하지 않음.") + "|1\n");
}

// A code in a list its first letter does not lead the class look-up to is
// not found there, also when the build starts from the rows its walk of the
// lists met (a bill code among the analyses, an analysis among equipment).
TEST_F(CalcOrderTest, CodesInAnotherClassListAreNotFound) {
    Item("H1");
    Line("H1", 10, "X1");
    Line("H1", 20, "A9");
    AddRow(p, TblECode2, {T("F_CODE", "X1")});
    AddRow(p, TblHCode2, {T("F_CODE", "A9")});
    RelationLines lines;
    EXPECT_FALSE(OpenCalcOrder(p, &lines));
    const std::string missing = Cp(u8"하위코드 ");
    const std::string absent = Cp(u8"은 존재하지 않음.") + "|1\n";
    EXPECT_EQ(Errors(), "(H1           10   ) " + missing + "X1          " + absent +
                            "(H1           20   ) " + missing + "A9          " + absent);
}

// Memos that say the same give the same references, each row those of
// its own text, whether the listing keeps them by memo or not.
TEST_F(CalcOrderTest, MemoReferencesOfEachRow) {
    const std::string shared = "X = TOT(\"H3\")", other = "X = TOT(\"H5\") + LA(\"L1\")";
    Item("H1", shared);
    Item("H2", shared);
    Item("H4", other);
    Item("H6");
    TVynTable& list = p.Table(TblHCode2);
    for (const bool keep : {false, true}) {
        RelationLines lines;
        lines.keepMemoRefs = keep;
        for (const char* code : {"H1", "H4", "H2", "H6", "H1", "H4"}) {
            ASSERT_TRUE(list.Engine().Seek(PadRight(Variant(code), CodeWidth), false));
            std::string joined;
            for (const std::string& ref : RowMemoRefs(list, &lines))
                joined += ref + ";";
            const std::string want = code == std::string("H4")   ? "H5;L1;"
                                     : code == std::string("H6") ? ""
                                                                 : "H3;";
            EXPECT_EQ(joined, want) << code << " keep " << keep;
        }
    }
}

TEST_F(CalcOrderTest, ClassOptionsAndModes) {
    Item("H1");
    Line("H1", 10, "E1");
    Item("E1");
    Line("E1", 10, "H2");
    Item("H2");
    CalcEquipment = false; // H1 does not wait for E1, nor E1 for H2
    std::string order;
    EXPECT_TRUE(RunAll(order)) << Errors();
    EXPECT_EQ(order, "H1,H2");

    CalcEquipment = true;
    ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", true));
    EXPECT_TRUE(BuildCostRelations("", p, true, false, "BOR", false));
    std::string rows;
    for (CalcWorkTable->GoTop(); !CalcWorkTable->Eof(); CalcWorkTable->Skip(1))
        rows += Trim(CalcWorkTable->Data().GetString("CC_I")) + ">" +
                Trim(CalcWorkTable->Data().GetString("CC_J")) + " ";
    EXPECT_EQ(rows, "H1>1 H2>2 ");
    ASSERT_TRUE(FreeCalcWorkTable());

    EXPECT_TRUE(IsCodeIncluded("CALC", "A1"));
    CalcBill = false;
    EXPECT_FALSE(IsCodeIncluded("CALC", "A1"));
    CalcUnitPrice = false;
    EXPECT_FALSE(IsCodeIncluded("CALC", "H1"));
    EXPECT_TRUE(IsCodeIncluded("CALC", "E1"));
    EXPECT_FALSE(IsCodeIncluded("BOR", "E1"));
    EXPECT_TRUE(IsCodeIncluded("XX", "E1"));
}

TEST_F(CalcOrderTest, CancelAsksWhetherToStop) {
    for (MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        SCOPED_TRACE(answer == MsgButton::Yes ? "yes" : "no");
        ASSERT_TRUE(FreeCalcWorkTable());
        if (answer == MsgButton::No) {
            Item("H1");
            Line("H1", 10, "H2");
            Item("H2");
        }
        ScriptedMessages msgs;
        msgs.QueueAnswer(answer);
        msgs.QueueAnswer(answer);
        onCompute = [] { CancelRequested = true; };
        std::string order;
        EXPECT_EQ(RunAll(order), answer == MsgButton::No);
        EXPECT_EQ(order, answer == MsgButton::No ? "H2,H1" : "H2");
        ASSERT_GE(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text, Cp(u8" 프로젝트 계산을 중지할까요?"));
        onCompute = nullptr;
    }
}

TEST_F(CalcOrderTest, LongChainAndLoopEnd) {
    const int n = 10000;
    auto code = [](int i) { return "H" + std::to_string(i); };
    {
        TableHold hold(p); // written as a bulk run writes them: one sync at the end
        ASSERT_TRUE(hold.Ok());
        for (int i = 0; i < n; ++i) {
            Item(code(i));
            Line(code(i), 10, code(i + 1 < n ? i + 1 : 0)); // the last closes the loop
        }
        ASSERT_TRUE(hold.Release());
    }
    std::string order;
    EXPECT_FALSE(RunAll(order));
    EXPECT_EQ(order, "");
    EXPECT_EQ(CalcErrorList.size(), size_t(n));
    // Open the loop: a chain of n codes computed from its end.
    TVynTable& d = p.Table(TblHCode1);
    ASSERT_TRUE(d.Engine().Seek(PadRight(Variant(code(n - 1)), 12), true));
    ASSERT_EQ(d.Data().PutString("F_CODE1", "M001"), xbase::Status::Ok);
    ASSERT_EQ(d.Data().Commit(), xbase::Status::Ok);
    CalcErrorList.clear();
    EXPECT_TRUE(RunAll(order)) << Errors().substr(0, 200);
    EXPECT_EQ(order.substr(0, 12), "H9999,H9998,");
    EXPECT_EQ(order.substr(order.size() - 3), ",H0");
}

} // namespace

namespace {

TEST_F(CalcOrderTest, WholeProjectWithTheBuildUp) {
    Item("A1");
    xbase::Table& n = p.Table(TblNCode1).Data();
    ASSERT_EQ(n.Append(), xbase::Status::Ok);
    ASSERT_EQ(n.PutString("F_CODE", "A1"), xbase::Status::Ok);
    ASSERT_EQ(n.PutInteger("F_SEQ", 10), xbase::Status::Ok);
    ASSERT_EQ(n.PutString("F_CODE1", "H1"), xbase::Status::Ok);
    ASSERT_EQ(n.PutDouble("F_QQTY", 3), xbase::Status::Ok);
    ASSERT_EQ(n.PutDouble("F_QINC", 100), xbase::Status::Ok);
    for (const char* f : {"F_TMOD", "F_TQTY", "F_QVAL"}) // part ratios of a bill line
        ASSERT_EQ(n.PutDouble(f, 100), xbase::Status::Ok);
    ASSERT_EQ(n.Commit(), xbase::Status::Ok);
    Item("H1", "MA = 2.5");
    BeginCalc(p);
    ASSERT_TRUE(OpenCalcOrder(p));
    EXPECT_TRUE(RunCalcOrder(p)) << Errors();
    EXPECT_EQ(ListField(TblHCode2, "H1", "F_MA"), "2.000000"); // list decimals 0
    EXPECT_EQ(ListField(TblNCode2, "A1", "F_MA"), "6.000000");
}

} // namespace

namespace {

// The build-up steps through the lines the order build listed, each run
// linked to the first line of the next code's run. Lines entered out of
// order (H2/20, H3/10, H2/10): the links and the table's line list follow
// the code order, a line of a code outside the relations (H9) leaves every
// run unlinked and the table unlisted, and either
// way the amounts and where the lines table stands after the run are those
// of the index walk (the same figures with and without the list).
struct ListedCase {
    bool orphan;
    bool listed;
};
class ListedLinesTest : public CalcOrderTest, public ::testing::WithParamInterface<ListedCase> {};

TEST_P(ListedLinesTest, BuildUpAsTheIndexWalk) {
    const auto [orphan, listed] = GetParam();
    Item("H1", "MA = 2.5");
    Item("H2");
    Item("H3");
    for (const auto& [code, seq] : {std::pair{"H2", 20}, {"H3", 10}, {"H2", 10}})
        AddRow(p, TblHCode1,
               {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", "H1"), N("F_QQTY", seq),
                N("F_QINC", 100), N("F_TQTY", 100)});
    if (orphan) Line("H9", 10, "");
    BeginCalc(p);
    RelationLines lines;
    ASSERT_TRUE(OpenCalcOrder(p, &lines));
    CoveringLineRuns(p, lines);
    auto after = [&](const char* code) {
        return lines.items.at(PadRight(Variant(code), CodeWidth)).after;
    };
    EXPECT_EQ(after("H1"), orphan ? 0u : 3u);
    EXPECT_EQ(after("H2"), orphan ? 0u : 2u);
    EXPECT_EQ(after("H3"), 0u);
    using Recs = std::vector<uint32_t>;
    const Recs* all = lines.Covering(TblHCode1, p.Table(TblHCode1));
    EXPECT_EQ(all ? *all : Recs{}, orphan ? Recs{} : Recs({3, 1, 2}));
    EXPECT_TRUE(RunCalcOrder(p, listed ? &lines : nullptr)) << Errors();
    std::string amounts;
    for (const char* code : {"H1", "H2", "H3"})
        amounts += ListField(TblHCode2, code, "F_MA") + " ";
    EXPECT_EQ(amounts, "2.000000 60.000000 20.000000 ");
    TVynTable& d = p.Table(TblHCode1);
    EXPECT_EQ(d.Eof() ? std::string("eof") : Trim(d.Data().GetString("F_CODE")),
              orphan ? "H9" : "eof");
}

INSTANTIATE_TEST_SUITE_P(Lines, ListedLinesTest,
                         ::testing::Values(ListedCase{false, false}, ListedCase{false, true},
                                           ListedCase{true, false}, ListedCase{true, true}));

} // namespace

namespace {

// A whole-project build that reads its items ahead on several threads
// leaves what the build reading every row as it goes leaves: the same rows,
// errors in the same order (with the lines and lists standing as then:
// the messages read them), the same lines listed per item, the same memo
// references kept and the tables standing in the same places. The project
// has shared children, loops, resources, formula lines, memo references,
// missing children and references, and an empty memo.
class ReadAheadTest : public CalcOrderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadAheadTest, AsReadingAsItGoes) {
    const std::string mode = GetParam();
    auto h = [](int i) { return "H" + std::to_string(100 + i); };
    const int n = 700;  // the readers wait for seeks and are woken more than once
    TableHold built(p); // the project written as a bulk run writes it
    ASSERT_TRUE(built.Ok());
    for (int i = 0; i < n; ++i) {
        const std::string memo = i % 7 == 0    ? "X = TOT(\"" + h((i * 3 + 1) % n) + "\")"
                                 : i % 50 == 3 ? "X = TOT(\"H999\") + LA(\"L1\")"
                                 : i % 11 == 0 ? " "
                                               : "";
        Item(h(i), memo);
        Line(h(i), 10, h((i + 1) % n == 0 ? 1 : i + 1)); // loops back to the start
        if (i % 3 == 0) Line(h(i), 20, "M001");
        if (i % 4 == 0) Line(h(i), 30, i % 8 == 0 ? "E1" : h((i * 7) % n));
        if (i % 40 == 5) Line(h(i), 40, "H9" + std::to_string(i));
        if (i % 9 == 0) {
            Line(h(i), 50, "F");
            xbase::Table& d = p.Table(TblHCode1).Data();
            const std::string formula =
                i % 18 == 0 ? "TOT(\"" + h((i + 5) % n) + "\")" : "LA(\"H998\")";
            ASSERT_EQ(d.WriteMemo("F_MEMO", formula), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
    }
    for (int i = 0; i < 80; ++i) {
        Item("A" + std::to_string(i));
        Line("A" + std::to_string(i), 10, h(i * 3));
        if (i % 5 == 0) Line("A" + std::to_string(i), 20, "A" + std::to_string(i + 1));
    }
    Item("E1");
    Line("E1", 10, h(2));
    ASSERT_TRUE(built.Release());
    const int tables[] = {TblNCode1, TblNCode2, TblHCode1, TblHCode2, TblECode1, TblECode2};
    for (const int t : tables)
        ASSERT_TRUE(p.Table(t).Hold());
    struct Result {
        bool ok = false;
        std::string errors, items, memoRefs, places;
        std::vector<std::string> rows;
    } results[2];
    for (const unsigned threads : {1u, 4u}) {
        Result& r = results[threads > 1];
        for (const int t : tables)
            p.Table(t).Go(2);
        CalcErrorList.clear();
        xbase::BulkThreadSetting() = threads;
        RelationLines lines;
        lines.keepMemoRefs = true;
        ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", true));
        r.ok = BuildCostRelations("", p, true, false, mode, false, &lines);
        xbase::BulkThreadSetting() = 0;
        ASSERT_TRUE(FreeCalcWorkTable());
        r.errors = Errors();
        r.rows = vyntest::LeftWorkRows({0, 1, 3});
        std::map<std::string, std::string> items, memoRefs;
        for (const auto& [key, item] : lines.items) {
            std::string& s = items[key];
            s = std::to_string(item.detailIndex) + "/" + std::to_string(item.order) + ":";
            for (const uint32_t rec : item.recs)
                s += std::to_string(rec) + ",";
        }
        lines.memoRefs.ForEach([&](const void* table, uint32_t block,
                                   const std::vector<std::string>& refs) {
            std::string& s =
                memoRefs[std::to_string(block) + (table == &p.Table(TblHCode1).Data() ? "d" : "l")];
            for (const std::string& ref : refs)
                s += ref + ";";
        });
        for (const auto& [key, s] : items)
            r.items += key + "=" + s + "\n";
        for (const auto& [key, s] : memoRefs)
            r.memoRefs += key + "=" + s + "\n";
        for (const int t : tables)
            r.places += std::to_string(p.Table(t).RecNo()) + " ";
    }
    for (const int t : tables)
        ASSERT_TRUE(p.Table(t).Release());
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[1].ok, results[0].ok);
    EXPECT_NE(results[0].errors, "");
    EXPECT_EQ(results[1].errors, results[0].errors);
    EXPECT_EQ(results[1].rows, results[0].rows);
    EXPECT_GT(results[0].items.size(), size_t(n));
    EXPECT_EQ(results[1].items, results[0].items);
    EXPECT_NE(results[0].memoRefs, "");
    EXPECT_EQ(results[1].memoRefs, results[0].memoRefs);
    EXPECT_EQ(results[1].places, results[0].places);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadAheadTest, ::testing::Values("CALC", "BOR"));

} // namespace

namespace {

// Memo references kept by table and block, near and far blocks alike; the
// first kept for a block stays.
TEST(RelationLines, KeptMemoRefsByTableAndBlock) {
    RelationLines::KeptMemoRefs kept;
    const std::vector<std::string> a{"H1"}, b{"H2"}, none;
    const int t1 = 0, t2 = 0;
    const uint32_t far = 0xFFFFFFF0u;
    kept.Keep(&t1, 3, &a);
    kept.Keep(&t1, 3, &b);
    kept.Keep(&t2, 3, &b);
    kept.Keep(&t1, 100000, &none);
    kept.Keep(&t1, far, &b);
    EXPECT_EQ(kept.Find(&t1, 3), &a);
    EXPECT_EQ(kept.Find(&t2, 3), &b);
    EXPECT_EQ(kept.Find(&t1, 100000), &none);
    EXPECT_EQ(kept.Find(&t1, far), &b);
    for (const uint32_t block : {0u, 2u, 4u, 99999u, 5000000u, far + 1})
        EXPECT_EQ(kept.Find(&t1, block), nullptr) << block;
    EXPECT_EQ(kept.Find(&t2, far), nullptr);
    int count = 0;
    kept.ForEach([&](const void*, uint32_t, const std::vector<std::string>&) { ++count; });
    EXPECT_EQ(count, 4);
    kept.Clear();
    EXPECT_EQ(kept.Find(&t1, 3), nullptr);
}

} // namespace
