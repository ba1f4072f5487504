/*
 * Tests the stage comparison reports from the bottom up: layouts and project lists, the work
 * tables that unite the stages, the reading of line keys, then whole builds and the drawn page.
 * The lower tests make a run by hand, resolve its stage projects, set the table indices and only
 * then fill work tables or read keys; the upper ones write a catalogue, run a report and read its
 * table back. Several tests change settings shared by the whole program (hidden deleted records,
 * thread count, progress backend, read hook) and put the old value back at their end. Expected
 * values are mostly worked out from small rows, or taken from a simpler way of reading the same
 * data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/stagefixture.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;
using vyntest::Stages;

namespace {

// Looks for a part of the text, so a test need not repeat a whole message. No message at all gives
// false.
bool Shown(const ScriptedMessages& m, const std::string& text) {
    for (const auto& s : m.shown())
        if (s.text.find(text) != std::string::npos) return true;
    return false;
}

// Stage 1's line table holding `lines`, records `deleted` marked deleted.
TVynTable& StageLines(Stages& s, const CaseRows& lines, const std::vector<uint32_t>& deleted) {
    // The lines are written first and in order, so the first line is record 1 and `deleted` can
    // name records by number. The table returned belongs to `s` and is valid only while `s` lives.
    s.Lines(1, lines);
    TVynTable& t = s[1].Table(TblNCode1);
    for (const uint32_t r : deleted) {
        EXPECT_TRUE(t.Go(r));
        EXPECT_EQ(t.Data().Delete(), xbase::Status::Ok);
        EXPECT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    return t;
}

// A run over the stages' slots with the given memo (no report table).
CompareRun MakeRun(Stages& s, const std::string& code, const std::string& memo) {
    // Fills by hand what the lower-level calls need, without starting a report. The run points at
    // the project inside `s`, so `s` must outlive it. The table indices stay unset; a test that
    // fills work tables or reads keys sets them itself.
    CompareRun run;
    run.ReportCode = code;
    run.ReportProject = &s.Report().project;
    run.WorkDir = s.Report().WorkDir();
    run.LayoutMemo = memo;
    run.Options = s.Options();
    // The layout is read before ApplyComparisonLayout, which works on the run with its layout
    // filled in.
    ReadRptLayout(memo, run.Layout);
    ApplyComparisonLayout(run);
    return run;
}

// Every delivered comparison layout's printed columns fit the page: their
// widths sum to at most 100 %.
TEST(ComparisonLayouts, PrintedColumnsFitThePage) {
    ScriptedMessages msgs;
    for (const char* code : {"RPTD01", "RPTD02", "RPTD03", "RPTD04", "RPTD05", "RPTD06", "RPTD07",
                             "RPTD08", "RPTD09", "RPTD10", "RPTD12", "RPTD13", "RPTD15"}) {
        SCOPED_TRACE(code);
        // A fresh layout for every code, so columns of the report before cannot add to the sum.
        RptPageLayout layout;
        ASSERT_TRUE(ReadRptLayout(ComparisonLayout(code), layout));
        int sum = 0;
        for (const RptPageColumn& c : layout.columns)
            sum += c.widthPercent;
        EXPECT_LE(sum, 100);
    }
}

// Part 6 of the project value is the stage count, and each name in the list is looked up among the
// open projects: "ST3|ST1|ST2|" gives the slots 3, 1, 2. An empty name leaves slot 0 without a
// warning, while a name that is not open stops the search, so stages after it keep slot 0.
TEST(StageProjects, ResolvedFromTheProjectList) {
    struct Case {
        const char *proj, *list;
        std::array<int, 4> slots; // stages 1..4
        bool resolved;
        const char* warning;
    } cases[] = {
        {"1|1|0|1|4||", "ST1|ST2|", {1, 0, 0, 0}, true, nullptr}, // no part 6: one stage
        {"1|1|0|1|4|3|", "ST3|ST1|ST2|", {3, 1, 2, 0}, true, nullptr},
        {"1|1|0|1|4|2|", "XX|ST2|", {0, 0, 0, 0}, false, "XX프로젝트가 현재 실행중이 아닙니다"},
        {"1|1|0|1|4|3|", "ST1|XX|ST2|", {1, 0, 0, 0}, false, "XX프로젝트"}, // later stages stop
        {"1|1|0|1|4|3|", "ST1||ST3|", {1, 0, 3, 0}, true, nullptr},         // empty second
    };
    Stages s(3);
    for (const Case& c : cases) {
        // A new recorder for each case, so that the message count below belongs to that case
        // alone.
        ScriptedMessages msgs;
        std::string memo = ComparisonLayout("RPTD01");
        SetRptInfoValue(memo, kProj, c.proj);
        SetRptInfoValue(memo, kProjList, c.list);
        CompareRun run = MakeRun(s, "RPTD01", memo);
        EXPECT_EQ(ResolveStageProjects(run), c.resolved) << c.list;
        // StageSlots is indexed by stage number from 1, the expected array from 0, hence the i -
        // 1.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(run.StageSlots[static_cast<size_t>(i)], c.slots[static_cast<size_t>(i - 1)])
                << c.list << " stage " << i;
        EXPECT_EQ(msgs.shown().size(), c.warning ? 1u : 0u) << c.list;
        if (c.warning) {
            EXPECT_TRUE(Shown(msgs, c.warning)) << c.list;
            EXPECT_EQ(msgs.shown()[0].caption, "경고");
        }
    }
}

// The legend is put together from the V values of the stages, giving "1단:원설계, 2단:변경". It replaces
// the description only when that is still the delivered text, so a description the user has edited
// survives.
TEST(StageProjects, LegendReplacesOnlyTheDeliveredDescription) {
    // Has to equal the delivered description to the letter. With any difference, the first pass
    // would take it for an edited text and leave it alone.
    const std::string def = "1단:원설계단가1, 2단:1차설계변경, 3단:2차설계변경, 4단:3차설계변경";
    Stages s(2);
    for (const std::string& des : {def, std::string("공사명 : 수정")}) {
        std::string memo = ComparisonLayout("RPTD01");
        SetRptInfoValue(memo, kRptCode, "RPTD04");
        SetRptInfoValue(memo, kProj, "1|1|1|1|4|2|");
        SetRptInfoValue(memo, kProjList, "ST1|ST2|");
        SetRptInfoValue(memo, "V1", "1|1|원설계|ST1|P|0|0|");
        SetRptInfoValue(memo, "V2", "2|1|변경|ST2|P|0|0|");
        SetRptInfoValue(memo, kDes, des);
        CompareRun run = MakeRun(s, "RPTD04", memo);
        ScriptedMessages msgs;
        EXPECT_TRUE(ResolveStageProjects(run));
        EXPECT_EQ(run.StageSlots[1], 1);
        EXPECT_EQ(run.StageSlots[2], 2);
        // Read from the run's memo, since the resolving step writes the legend there and the local
        // memo stays as it was.
        EXPECT_EQ(GetRptInfoValue(run.LayoutMemo, kDes), des == def ? "1단:원설계, 2단:변경" : des);
    }
}

// Stage 1 holds A01, B01 and _X01, stage 2 holds A01, A02 and the calculation item C01. Each case
// gives a report code and a scope with the item codes expected in key order. A01 is in both stages
// with different texts, which shows whose text a report keeps.
TEST(WorkTables, UnionOfTheStagesWithinTheScope) {
    struct Case {
        const char* code;
        const char *first, *last;
        std::vector<std::string> heads;
        const char* desOfA01; // wide tables only
    } cases[] = {
        // an item only in stage 2, the calculation item; "_" codes lie
        // beyond an open end
        {"RPTD01", "", "", {"A01", "A02", "B01", "C01"}, nullptr},
        {"RPTD01", "B", "", {"B01", "C01"}, nullptr},   // open end from "B"
        {"RPTD01", "", "A02", {"A01", "A02"}, nullptr}, // each stage up to A02
        {"RPTD01", "", "_X01", {"A01", "A02", "B01", "C01", "_X01"}, nullptr}, // named end
        {"RPTD04", "", "", {"A01", "A02", "B01"}, "둘째"}, // latest stage's text
        {"RPTD15", "", "", {"A01", "A02", "B01"}, "첫째"}, // first stage's text
    };
    Stages s(2);
    s.Heads(1, {{"A01", "첫째"}, {"B01", "나"}, {"_X01", "밑줄"}});
    s.Heads(2, {{"A01", "둘째"}, {"A02", "추가"}, {"C01", "계산", "", "", "", "", "", "", "F"}});
    s.Lines(1, {{"A01", "1"}, {"A01", "2"}});
    // A01/2 is in both stages and must appear once in the union: A01/1, A01/2, A01/3 and C01/1.
    s.Lines(2, {{"A01", "2"}, {"A01", "3"}, {"C01", "1"}});
    for (const Case& c : cases) {
        std::string memo = s.Memo("RPTD01", 2, "ST1|ST2|");
        SetRptInfoValue(memo, kRptCode, c.code);
        SetRptInfoValue(memo, "V1", "1|1|원설계|ST1|P|0|0|"); // RPTD04: stage of each line
        SetRptInfoValue(memo, "V2", "2|1|변경|ST2|P|0|0|");
        // An empty first or last code leaves that end of the scope open. "_X01" sorts after the
        // letters, so it is reached only when the scope names it as its end.
        SetRptInfoValue(memo, kPrintScope, std::string("1|") + c.first + "|" + c.last + "|1|9|");
        CompareRun run = MakeRun(s, c.code, memo);
        run.ReportCode = c.code;
        ASSERT_TRUE(ResolveStageProjects(run));
        // MakeRun does not set these two; they tell the filling step which tables of each stage
        // hold the items and the lines.
        run.HeadTableIndex = TblNCode2;
        run.LineTableIndex = TblNCode1;
        ASSERT_TRUE(PrepareRptTempTables(run));
        TVynTable f2, f1;
        ASSERT_TRUE(f2.OpenTable(run.WorkDir, "RptF2.DBF", "CDX"));
        ASSERT_TRUE(f1.OpenTable(run.WorkDir, "RptF1.DBF", "CDX"));
        // Order 1 walks the items by key. Without it they would come in the order in which the
        // stages wrote them.
        f2.SetOrder(1);
        f1.SetOrder(1);
        std::vector<std::string> heads;
        std::string desOfA01;
        for (f2.GoTop(); !f2.Eof(); f2.Skip()) {
            heads.push_back(Trim(f2.Data().GetString("F_CODE")));
            if (heads.back() == "A01" && c.desOfA01) desOfA01 = Trim(f2.Data().GetString("F_DES"));
        }
        // The calculation item C01 is left out of RPTD04 and RPTD15.
        EXPECT_EQ(heads, c.heads) << c.code << " " << c.first << "-" << c.last;
        if (c.desOfA01) EXPECT_EQ(desOfA01, c.desOfA01) << c.code;
        // Lines: every stage's, each key once (C01's only in the narrow ones).
        EXPECT_EQ(f1.Data().PhysicalCount(), std::string(c.code) == "RPTD01" ? 4u : 3u) << c.code;
        // Both tables are closed because the second PrepareRptTempTables below fills the same
        // files again.
        f1.Close();
        f2.Close();

        // Filled for a walk: the same union, in the order the tags give.
        StageRecords records;
        // Given a StageRecords, the filling also notes where each key lies in the work table and
        // in each stage. The order can then be had from it instead of from the table's tags.
        ASSERT_TRUE(PrepareRptTempTables(run, &records));
        std::vector<std::string> walked;
        ASSERT_TRUE(f2.OpenTable(run.WorkDir, "RptF2.DBF", "CDX"));
        // The argument true asks for the items and false for the lines. The walk goes by record
        // number, as f2 was opened again without an order set.
        for (const StageRecords::WorkRecord& h : records.WorkOrder(true)) {
            ASSERT_TRUE(f2.Go(h.record));
            walked.push_back(Trim(f2.Data().GetString("F_CODE")));
            EXPECT_EQ(Trim(h.key), walked.back());
        }
        EXPECT_EQ(walked, c.heads) << c.code << " " << c.first << "-" << c.last;
        // The line count does not depend on the scope: the case from "B" expects no A01 item, yet
        // the three A01 lines are still there. Only leaving out C01 changes it, from 4 to 3.
        EXPECT_EQ(records.WorkOrder(false).size(), std::string(c.code) == "RPTD01" ? 4u : 3u);
        // Stage 2's line A01/3 is where its table holds it.
        TVynTable& lines2 = s[2].project.Table(TblNCode1);
        ASSERT_TRUE(records.Go(2, false, RptLineKey("A01", 3), lines2));
        EXPECT_EQ(lines2.Data().GetDouble("F_SEQ"), 3);
        // Stage 1 has no line A01/3; record 0 is the answer for a key a stage does not hold.
        EXPECT_EQ(records.Find(1, false, RptLineKey("A01", 3)), 0u);
    }
}

// Find has to give the right record whether the questions come in key order, repeat, skip a key or
// go back, and whether or not the stage's own keys were added in order.
TEST(WorkTables, StageRecordsWhateverTheOrderOfAsking) {
    // Stage 1 in key order holding B twice, stage 2 met out of order.
    StageRecords r;
    // The arguments are the stage, item or line, the key, the record in the stage and the record
    // in the work table. A last value of 0 means that the stage wrote no work record for that key,
    // as with stage 2's A, which stage 1 wrote before.
    r.Add(1, false, "A", 1, 1);
    r.Add(1, false, "B", 2, 2);
    r.Add(1, false, "B", 3, 0);
    r.Add(1, false, "D", 4, 3);
    r.Add(2, false, "C", 7, 4);
    r.Add(2, false, "A", 8, 0);
    // Stage 1 is asked forward with repeats, past the gap at C, back from D to B, and beyond both
    // ends. B lies in records 2 and 3, and the first one is the answer. Stage 3 was never added
    // and gives 0.
    const struct {
        int stage;
        const char* key;
        uint32_t record;
    } asks[] = {
        {1, "A", 1}, {1, "A", 1}, {1, "B", 2}, {1, "B", 2}, {1, "C", 0}, {1, "D", 4}, {1, "B", 2},
        {1, "E", 0}, {1, "0", 0}, {2, "C", 7}, {2, "A", 8}, {2, "B", 0}, {3, "A", 0},
    };
    for (const auto& a : asks)
        EXPECT_EQ(r.Find(a.stage, false, a.key), a.record) << a.stage << a.key;
    // Key order, not order of writing: C has work record 4 and D has 3, yet C comes first. The
    // keys added with work record 0 do not appear again.
    std::vector<std::pair<std::string, uint32_t>> order;
    for (const StageRecords::WorkRecord& w : r.WorkOrder(false))
        order.emplace_back(std::string(w.key), w.record);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, uint32_t>>{
                         {"A", 1}, {"B", 2}, {"C", 4}, {"D", 3}}));
    // The cursor meets the same, each with its stage and stage record; a
    // seek goes forward past keys and back.
    using Met = std::vector<std::tuple<std::string, uint32_t, int, uint32_t>>;
    // Takes the cursor by reference and runs it to its end, so each later check needs a Seek
    // first.
    const auto rest = [](StageRecords::WorkCursor& c) {
        Met m;
        for (; !c.Done(); c.Next()) {
            const StageRecords::WorkRecord w = c.Current();
            m.emplace_back(std::string(w.key), w.record, w.stage, w.recno);
        }
        return m;
    };
    StageRecords::WorkCursor cursor(r, false);
    EXPECT_EQ(rest(cursor), (Met{{"A", 1, 1, 1}, {"B", 2, 1, 2}, {"C", 4, 2, 7}, {"D", 3, 1, 4}}));
    EXPECT_EQ(r.WorkCount(false), 4u);
    // The first Seek moves back from the end. The second names a key that does not exist and stops
    // at the next greater one: from "BB" that is C.
    cursor.Seek("B");
    cursor.Seek("BB");
    EXPECT_EQ(rest(cursor), (Met{{"C", 4, 2, 7}, {"D", 3, 1, 4}}));
    cursor.Seek("A");
    EXPECT_EQ(rest(cursor), (Met{{"A", 1, 1, 1}, {"B", 2, 1, 2}, {"C", 4, 2, 7}, {"D", 3, 1, 4}}));
    EXPECT_EQ(r.Work(false, "C"), 4u);
    EXPECT_EQ(r.Work(false, "E"), 0u);
    // New to a fill: neither met before in the stage nor written by an earlier one.
    EXPECT_FALSE(r.IsNew(2, false, "A", "", {1}));
    EXPECT_TRUE(r.IsNew(2, false, "E", "D", {1}));
    // Both keys are already in stage 1: D is the same as the key passed fourth, A lies before it.
    // Neither is new, even with no earlier stage listed.
    EXPECT_FALSE(r.IsNew(1, false, "D", "D", {}));
    EXPECT_FALSE(r.IsNew(1, false, "A", "D", {}));
    EXPECT_TRUE(r.IsNew(3, false, "B", "", {2})); // stage 2 never wrote B
}

// The table's own index gives the expected order, and StageLineKeys must reach it without that
// index. The cases are the record orders that matter: items out of order, an item split in two
// places, Seqs going down, and keys held twice, which stay in record order.
TEST(WorkTables, StageLineKeysInTheOrderOfTheCodeTag) {
    struct Case {
        const char* what;
        CaseRows lines; // code, Seq in record order
        uint32_t deletedRecord;
    } cases[] = {
        {"later items first, Seqs out of order, a key held twice, a negative Seq",
         {{"B01", "2"},
          {"A02", "1"},
          {"B01", "1"},
          {"A02", "10"},
          {"A02", "9"},
          {"B01", "2"},
          {"A01", "-3"},
          {"C01", "1"}},
         8},
        {"items out of order, each with its lines together",
         {{"B01", "1"}, {"B01", "2"}, {"A01", "1"}, {"A01", "3"}, {"C01", "1"}, {"A02", "5"}},
         4},
        {"an item's lines in two places", {{"A01", "1"}, {"B01", "1"}, {"A01", "2"}}, 0},
        {"an item's Seqs going down", {{"A01", "3"}, {"A01", "1"}, {"A01", "2"}}, 0},
        {"a key in two places", {{"A01", "1"}, {"B01", "1"}, {"A01", "1"}}, 0},
        {"a key in two places, the later one's lines first in key order",
         {{"A01", "2"}, {"A01", "3"}, {"A01", "1"}, {"A01", "2"}},
         0},
    };
    const bool deleted = xbase::EngineSettings().deleted;
    // Hides deleted records while the tag is walked, so the expected list leaves them out just as
    // the key reading does. The old value is put back after the cases.
    xbase::EngineSettings().deleted = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stages s(1);
        TVynTable& t = StageLines(s, c.lines,
                                  c.deletedRecord ? std::vector<uint32_t>{c.deletedRecord}
                                                  : std::vector<uint32_t>{});
        t.SetOrder(1);
        using Met = std::vector<std::tuple<std::string, uint32_t, std::string, double>>;
        // The reference: code, Seq and record number as the tag gives them. Equal keys can be told
        // apart by the record number alone.
        Met byTag;
        for (t.GoTop(); !t.Eof(); t.Skip())
            byTag.emplace_back(
                RptLineKey(t.Data().GetString("F_CODE"), t.Data().GetDouble("F_SEQ")), t.RecNo(),
                t.Data().GetString("F_CODE"), t.Data().GetDouble("F_SEQ"));
        ASSERT_EQ(byTag.size(), c.lines.size() - (c.deletedRecord ? 1 : 0));
        StageLineKeys keys;
        ASSERT_TRUE(keys.Read(t, [] { return true; }));
        // Walked where they lie, then put in order.
        Met walked, read;
        // Called before Entries() on purpose: it hands out the entries in order while they still
        // lie as they were read. Asking for Entries() first would leave this way of walking
        // untested.
        keys.ForEachInOrder([&](const StageLineKeys::Entry& e) {
            walked.emplace_back(std::string(keys.Key(e)), e.recno, std::string(keys.Code(e)),
                                e.seq);
        });
        EXPECT_EQ(walked, byTag);
        for (const StageLineKeys::Entry& e : keys.Entries())
            read.emplace_back(std::string(keys.Key(e)), e.recno, std::string(keys.Code(e)), e.seq);
        EXPECT_EQ(read, byTag);
        // The read must leave the table on the order it had, since the caller goes on using it;
        // the same is checked after a cancelled read below.
        EXPECT_EQ(t.IndexOrd(), 1);
        // A cancel at the second record stops the read.
        int told = 0;
        // The callback is asked at each record and false stops the read. It returns true at the
        // first record and false at the second, so exactly two calls are expected.
        EXPECT_FALSE(keys.Read(t, [&told] { return ++told < 2; }));
        EXPECT_EQ(told, 2);
        EXPECT_EQ(t.IndexOrd(), 1);
    }
    xbase::EngineSettings().deleted = deleted;
}

// Reads each table once whole and once in slices and expects the same entries, marks and kept
// numbers.
TEST(WorkTables, StageLineKeysReadInSlicesAsReadWhole) {
    // Lines with amounts to keep and now and then an "S" line.
    const auto line = [](const std::string& code, int seq, int k) {
        // The two amounts, k and 2k, differ from line to line, so a number kept under the wrong
        // record would show. Every fiftieth line, from k = 0, carries an "S".
        return std::vector<std::string>{
            code, std::to_string(seq),   "", "", "", std::to_string(k),     "",
            "",   std::to_string(k * 2), "", "", "", k % 50 == 0 ? "S" : ""};
    };
    // 300 lines each. In `scattered` the code repeats every 13 lines and the Seq every 9, so a key
    // returns after 117 lines: k = 0 and k = 117 are both A10 with Seq 1. Equal keys thus fall
    // into different slices and must still come out in record order.
    CaseRows scattered, halves;
    for (int k = 0; k < 300; ++k) {
        scattered.push_back(line("A" + std::to_string(10 + (k * 7) % 13), 1 + k % 9, k));
        // Each half in key order, the second's keys below the first's.
        halves.push_back(line(k < 150 ? "B01" : "A01", 1 + k % 150, k));
    }
    std::vector<uint32_t> middle; // every record of the middle slice of three
    for (uint32_t r = 101; r <= 200; ++r)
        middle.push_back(r);
    struct Case {
        const char* what;
        // A reference to one of the two tables above, which therefore have to outlive the cases.
        const CaseRows& lines;
        std::vector<uint32_t> deleted; // record numbers
        size_t slices;
    } cases[] = {
        {"items out of order across the slices", scattered, {}, 2},
        {"seven slices, deleted records here and there", scattered, {1, 2, 43, 150, 300}, 7},
        {"a slice with every record deleted", scattered, middle, 3},
        {"each slice in order, not the two together", halves, {}, 2},
    };
    const bool hideDeleted = xbase::EngineSettings().deleted;
    xbase::EngineSettings().deleted = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stages s(1);
        TVynTable& t = StageLines(s, c.lines, c.deleted);
        // The -1 is a field that the table lacks; it still takes its place among the numbers kept.
        const std::vector<int> fields = {t.Data().FieldIndex("F_MA0"), t.Data().FieldIndex("F_MA"),
                                         -1};
        using Met = std::vector<std::tuple<std::string, uint32_t, double, char>>;
        const auto read = [](StageLineKeys& k) {
            Met m;
            for (const StageLineKeys::Entry& e : k.Entries())
                m.emplace_back(std::string(k.Key(e)), e.recno, e.seq, e.sos);
            return m;
        };
        StageLineKeys whole, sliced;
        // The fields to keep are named before either read, as the numbers are gathered while the
        // records are read.
        whole.KeepNumbers(fields, {2, 1});
        sliced.KeepNumbers(fields, {2, 1});
        ASSERT_TRUE(whole.Read(t, [] { return true; }));
        // The order of calls is Slice, then each ReadSlice once, then EndSlices, which makes one
        // ordered list out of the slices. The entries may be asked for only after that.
        ASSERT_TRUE(sliced.Slice(t, c.slices));
        // The slices read in any order.
        size_t told = 0;
        // Counts down from the last slice to 0; the test before the decrement keeps the unsigned
        // index from wrapping. The callback always answers true and merely counts.
        for (size_t k = c.slices; k-- > 0;)
            ASSERT_TRUE(sliced.ReadSlice(t, k, [&told] { return ++told > 0; }));
        ASSERT_TRUE(sliced.EndSlices(t, [] { return true; }));
        // Each record that is not deleted is told once over all slices, for example 300 - 5 = 295
        // for the seven slices.
        EXPECT_EQ(told, c.lines.size() - c.deleted.size());
        EXPECT_EQ(sliced.OneByteSos(), whole.OneByteSos());
        EXPECT_EQ(read(sliced), read(whole));
        const BigVector<double> a = whole.TakeNumbers(), b = sliced.TakeNumbers();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    }
    xbase::EngineSettings().deleted = hideDeleted;
    // A filter: read whole.
    Stages s(1);
    s.Lines(1, halves);
    TVynTable& t = s[1].Table(TblNCode1);
    ASSERT_EQ(t.Data().SetFilter("F_SEQ > 1"), xbase::Status::Ok);
    StageLineKeys keys;
    // With a filter set, Slice refuses and returns false; the caller then has to read the table
    // whole.
    EXPECT_FALSE(keys.Slice(t, 2));
}

// Records the gauge; cancels at its first step once armed.
class GaugeProgress : public RptProgressBackend {
public:
    // The views come and go with each progress display, so what they see is written to the owner,
    // where a test can still read it after the display has closed.
    class View : public RptProgressView {
    public:
        explicit View(GaugeProgress& owner) : owner_(owner) {}
        void SetCaption(const std::string&) override {}
        void SetGauge(int percent) override {
            owner_.gauge = percent;
            owner_.gauges.push_back(percent);
            // The 0 set at the start is not a step; a cancel there would come before anything was
            // read.
            if (!owner_.cancelAtFirstStep || percent == 0) return;
            // Disarmed before the click, so one arming gives one cancel even if the click sets the
            // gauge again. The Yes is queued first because the click asks for confirmation.
            owner_.cancelAtFirstStep = false;
            owner_.answers.QueueAnswer(MsgButton::Yes);
            RptProgressCancelClicked();
        }
        void SetPage(int) override {}
        void SetVisible(bool) override {}
        void Close() override {}

    private:
        GaugeProgress& owner_;
    };
    std::unique_ptr<RptProgressView> Create() override { return std::make_unique<View>(*this); }
    int gauge = 0;
    std::vector<int> gauges; // every one set
    bool cancelAtFirstStep = false;
    ScriptedMessages answers;
};

// Telling n records at once must set the gauge to the same values, in the same order, as n single
// calls. For a total of 7 the runs add up to 0 + 1 + 2 + 5 + 2 + 1 + 7 + 3 = 21 records, three
// times the total, so the behaviour past the end is compared as well.
TEST(WorkTables, PercentStepsToldInRunsStepAsOneByOne) {
    GaugeProgress gauge;
    RptProgressBackend* old = SetRptProgressBackend(&gauge);
    // Totals below, at and above 100 records a percent, past their end too.
    for (const long long total : {1LL, 7LL, 100LL, 299LL, 1001LL}) {
        const auto gauges = [&](const std::vector<long long>& runs) {
            gauge.gauges.clear();
            PercentSteps progress(total, "읽는 중");
            // A run of one goes through Read() without an argument, so the list made of ones never
            // uses Read(n) and is an independent reference.
            for (const long long n : runs)
                EXPECT_TRUE(n == 1 ? progress.Read() : progress.Read(n));
            EndRptProgress();
            return gauge.gauges;
        };
        const std::vector<long long> runs = {0, 1, 2, 5, total / 3, 1, total, 3};
        long long count = 0;
        for (const long long n : runs)
            count += n;
        EXPECT_EQ(gauges(runs), gauges(std::vector<long long>(static_cast<size_t>(count), 1)))
            << total;
    }
    SetRptProgressBackend(old);
}

// Each stage is first read alone, and then all of them with one, two and three threads. Keys, kept
// numbers and the final gauge must not depend on how the work was shared out.
TEST(WorkTables, StageLineKeysOfEveryStageReadAtOnce) {
    Stages s(3);
    s.Lines(1, {{"A01", "1"}, {"A01", "2"}, {"B01", "1"}});
    // Five lines out of order, so that this stage also needs sorting, followed by 1500 more. Being
    // far longer than the other two, it is the stage that several threads can share.
    CaseRows second = {{"B01", "2"}, {"A01", "3"}, {"A01", "1"}, {"C01", "1"}, {"A01", "2"}};
    for (int k = 1; k <= 1500; ++k) // long enough for two readers of it to meet
        second.push_back({"D01", std::to_string(k)});
    s.Lines(2, second);
    s.Lines(3, {{"C01", "5"}});
    std::string memo = s.Memo("RPTD01", 3, "ST1|ST2|ST3|");
    CompareRun run = MakeRun(s, "RPTD01", memo);
    ASSERT_TRUE(ResolveStageProjects(run));
    run.LineTableIndex = TblNCode1;
    using Met = std::vector<std::pair<std::string, uint32_t>>;
    const auto met = [](const StageLineKeys& k) {
        Met m;
        for (const StageLineKeys::Entry& e : k.Entries())
            m.emplace_back(std::string(k.Key(e)), e.recno);
        return m;
    };
    // The reference for every case below, read on this thread before any other thread starts.
    std::map<int, Met> alone;
    for (int i = 1; i <= 3; ++i) {
        StageLineKeys k;
        ASSERT_TRUE(k.Read(run.Stage(i)->Table(TblNCode1), [] { return true; }));
        alone[i] = met(k);
    }
    struct Case {
        std::vector<int> stages;
        unsigned threads;
        bool kept; // the numbers are kept only when read on threads of their own
    } cases[] = {
        {{2, 3, 1}, 1, false},
        {{2, 3, 1}, 2, true}, // this thread reads a stage besides the first
        {{2, 3, 1}, 3, true},
        {{1, 2, 3}, 2, true},     // a thread reads the long stage after this one
        {{2, 3, 1, 2}, 3, false}, // a project named twice: read one after the other
    };
    const unsigned threads = xbase::BulkThreadSetting();
    GaugeProgress gauge;
    RptProgressBackend* old = SetRptProgressBackend(&gauge);
    int full = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stages.size() << " stages, " << c.threads);
        xbase::BulkThreadSetting() = c.threads;
        // Each stage keeps F_SEQ and a field it lacks (0) by record number.
        std::vector<std::vector<int>> numbers;
        long long total = 0;
        for (int i : c.stages) {
            // Two numbers for each record: the Seq, which can be checked against the entry, and a
            // field the table lacks, which must read as 0.
            numbers.push_back({run.Stage(i)->Table(TblNCode1).Data().FieldIndex("F_SEQ"), -1});
            // The total covers every mention of a stage, so stage 2 counts twice where it is named
            // twice: 3 + 1505 + 1 = 1509 records, or 3014 with the repeat.
            total += static_cast<long long>(alone[i].size());
        }
        std::vector<StageLineKeys> keys;
        {
            PercentSteps progress(total, "읽는 중");
            gauge.gauge = 0;
            ASSERT_TRUE(ReadStageLineKeys(run, c.stages, keys, progress, numbers));
        }
        ASSERT_EQ(keys.size(), c.stages.size());
        for (size_t v = 0; v < c.stages.size(); ++v) {
            const int stage = c.stages[v];
            EXPECT_EQ(met(keys[v]), alone[stage]) << "stage " << stage;
            StageRecords records;
            // The 2 is how many numbers lie together for each record and must match the two fields
            // asked for above. Where nothing was kept, LineNumbers gives null for every record.
            records.AdoptLineNumbers(stage, keys[v].TakeNumbers(), 2);
            for (const StageLineKeys::Entry& e : keys[v].Entries()) {
                const double* kept = records.LineNumbers(stage, e.recno);
                ASSERT_EQ(kept != nullptr, c.kept);
                if (!kept) continue;
                EXPECT_EQ(kept[0], e.seq);
                EXPECT_EQ(kept[1], 0.0);
            }
            EXPECT_EQ(records.LineNumbers(stage, 99999), nullptr); // no such record
        }
        // Every record told: the gauge ends where the one-by-one read leaves it.
        if (full < 0) full = gauge.gauge;
        EXPECT_EQ(gauge.gauge, full);
        EXPECT_GT(full, 90);
        // In steps, the last stages left to the threads: each stage's keys
        // are whole once waited for, and the gauge is full before they are.
        {
            std::vector<StageLineKeys> stepped;
            PercentSteps progress(total, "읽는 중");
            // `stepped` is declared before `reads`, so the keys outlive the object whose threads
            // fill them. The calls go in this order: ReadHere for this thread's share, TellOthers
            // for the gauge of the rest, Wait for each stage before its keys are used, and Finish
            // at the end.
            StageKeyReads reads(run, c.stages, stepped, numbers);
            ASSERT_TRUE(reads.ReadHere(progress, false));
            ASSERT_TRUE(reads.TellOthers(progress));
            EXPECT_EQ(gauge.gauge, full);
            for (size_t v = 0; v < c.stages.size(); ++v) {
                ASSERT_TRUE(reads.Wait(v));
                EXPECT_EQ(met(stepped[v]), alone[c.stages[v]]) << "stage " << c.stages[v];
            }
            EXPECT_TRUE(reads.Finish(nullptr));
        }
        // A cancel while the first stage is read stops them all.
        gauge.cancelAtFirstStep = true;
        PercentSteps progress(total, "읽는 중");
        EXPECT_FALSE(ReadStageLineKeys(run, c.stages, keys, progress));
        // Ends the cancelled display, so the next case starts with a progress of its own.
        EndRptProgress();
    }
    xbase::BulkThreadSetting() = threads;
    SetRptProgressBackend(old);
}

// The thread of a stage's earlier slice may be done with it only after
// another thread has read the last slice and joined them: the stage stays
// read, and nothing is cancelled.
TEST(WorkTables, AnEarlierSliceDoneLastLeavesTheStageRead) {
    // A single stage of 1500 lines and two threads: each of its two slices can go to a thread of
    // its own.
    Stages s(1);
    CaseRows lines;
    for (int k = 1; k <= 1500; ++k) // two slices
        lines.push_back({"D01", std::to_string(k)});
    s.Lines(1, lines);
    CompareRun run = MakeRun(s, "RPTD01", s.Memo("RPTD01", 1, "ST1|"));
    ASSERT_TRUE(ResolveStageProjects(run));
    run.LineTableIndex = TblNCode1;
    const unsigned threads = xbase::BulkThreadSetting();
    xbase::BulkThreadSetting() = 2;
    // Every slice but the last is held back for 200 ms, so the last one is finished first. That
    // brings about an order which would otherwise depend on the load of the machine.
    SetStageItemReadHook([](bool last) {
        if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    std::vector<StageLineKeys> keys;
    {
        PercentSteps progress(1500, "읽는 중");
        EXPECT_TRUE(ReadStageLineKeys(run, {1}, keys, progress));
        EndRptProgress();
    }
    // The hook and the thread count are shared by the whole program, so both are put back before
    // the first check that could leave the test early.
    SetStageItemReadHook(nullptr);
    xbase::BulkThreadSetting() = threads;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Count(), 1500u);
}

// XX is not open, and the search stops there, so ST1 is not reached either although it is open and
// has an item. The build then finds no rows, gives both messages, returns false and leaves no
// report table.
TEST(WorkTables, NoStageLeavesThemEmptyAndTheBuildWarns) {
    Stages s(1);
    s.Heads(1, {{"A01", "토공"}});
    s.Catalogue("RPTD01", s.Memo("RPTD01", 2, "XX|ST1|"));
    ScriptedMessages msgs;
    EXPECT_FALSE(RunRptD01(s.Report().project, s.Report().WorkDir(), "X", 1, s.Options()));
    EXPECT_TRUE(Shown(msgs, "XX프로젝트가 현재 실행중이 아닙니다"));
    EXPECT_TRUE(Shown(msgs, "인쇄범위내에 Data가 없습니다."));
    EXPECT_FALSE(s.Report().ReportExists("L_RPTD01_X"));
}

// Numbers are padded with zeros to four digits so that they sort as text in numeric order: without
// it "12" would come before "7". An empty number becomes "0000" and sorts first.
TEST(WorkUnits, NumbersPaddedAndNamed) {
    Stages s(1);
    s.Heads(1, {{"H01", "", "", "", "", "", "", "", "T", "7"},
                {"H02", "", "", "", "", "", "", "", "T", "12"},
                {"H03", "", "", "", "", "", "", "", "T", ""}});
    TVynTable& t = s[1].Table(TblNCode2);
    SetWorkUnitOrder(t, "T", "");
    std::vector<std::string> numbers;
    for (t.GoTop(); !t.Eof(); t.Skip())
        numbers.push_back(t.Data().GetString("F_TFNO"));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0000", "0007", "0012"}));
    // The first argument chooses which number is printed: "A" and "T" take the second argument as
    // "No.", "J" takes the third as "#.".
    EXPECT_EQ(FormatItemNo("A", "12", ""), "No.12");
    EXPECT_EQ(FormatItemNo("T", "5", "9"), "No.5");
    EXPECT_EQ(FormatItemNo("J", "", "3"), "#.3");
    std::string memo = ComparisonLayout("RPTD01");
    SetRptInfoValue(memo, kOpt1, "2|2|NP|IP|");
    SetRptInfoValue(memo, kSort, "2|2|C|N|");
    CompareRun run = MakeRun(s, "RPTD01", memo);
    EXPECT_EQ(GetWorkUnitSortMode(run), 2);
    // Changed in the run's memo, not in the local one, as the sort mode is read from the run each
    // time it is asked for.
    SetRptInfoValue(run.LayoutMemo, kSort, "2|1|C|N|");
    EXPECT_EQ(GetWorkUnitSortMode(run), 1);
}

// ---- RPTD01 ----

class AmountComparison : public ::testing::Test {
protected:
    // The analysis numbers come in the forms a remark has to handle: one with leading blanks ("
    // 12" must print as No.12), one under a "_" code, and one of the other kind, held in F_TFNOS,
    // which prints as #.3.
    AmountComparison() : s(2) {
        AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO", "F_TFNOS"},
                {{"H0012", "T", "  12", ""}, {"_H0013", "T", "13", ""}, {"I0001", "D", "", "3"}});
        // An item's amount is the sum of its parts: A01 has 1000 + 500 = 1500 here and 1100 + 500
        // = 1600 in stage 2. A02 exists only here and A03 only in stage 2.
        s.Heads(1, {{"A01", "..토공", "", "식", "1", "1000", "500", "0", "", "", "원안"},
                    {"A02", "철근", "HD13", "TON", "2", "200", "0", "0"}});
        s.Heads(2, {{"A01", "토공변경", "", "식", "1", "1100", "500", "0", "", "", "변경"},
                    {"A03", "신규", "", "개", "1", "300", "0", "0", "", "", "새것"}});
        s.Lines(1, {{"A01", "1", "H0012", "타설", "M3", "10", "5", "0", "100", "50", "0", ""},
                    {"A01", "2", "M0001", "레미콘", "M3", "1", "0", "0", "30", "0", "0", "자재"},
                    {"A01", "3", "_H0013", "다짐", "M3", "1", "0", "0", "2", "0", "0", "별도"},
                    {"A01", "4", "I0001", "운반", "M3", "1", "0", "0", "3", "0", "0", ""}});
        s.Lines(2, {{"A01", "1", "H0012", "타설", "M3", "11", "5", "0", "110", "50", "0", "둘"},
                    {"A01", "5", "", "추가줄", "M3", "1", "0", "0", "7", "0", "0", ""},
                    {"A03", "1", "", "신규줄", "개", "1", "0", "0", "300", "0", "0", ""}});
    }

    // Returns no rows when the report refuses. Every test reads the same eight fields, so the
    // indices used on the rows follow the list below: 2 and 3 are stage 1's unit price and amount,
    // 4 and 5 stage 2's, and 6 is the remark.
    CaseRows Build(const std::string& memo, const CompareRunOptions& o) {
        s.Catalogue("RPTD01", memo);
        if (!RunRptD01(s.Report().project, s.Report().WorkDir(), "T", 1, o)) return {};
        return s.Rows("L_RPTD01_T", {"F_TYPE", "F_DES", "F_TOT01", "F_TOT1", "F_TOT02", "F_TOT2",
                                     "F_BIGO", "F_PAGE"});
    }

    Stages s;
    ScriptedMessages msgs;
};

// The first line has the unit prices 10 + 5 = 15 and 11 + 5 = 16 and the amounts 100 + 50 = 150
// and 110 + 50 = 160. Where a line has a remark and an analysis number, both are printed with a
// slash between them, as in 별도/No.13.
TEST_F(AmountComparison, StageColumnsRemarksAndBlanks) {
    const CaseRows rows = Build(s.Memo("RPTD01", 2, "ST1|ST2|"), s.Options());
    const CaseRows expected = {
        // item row: texts and remark from stage 1, each stage its amount
        {"M", "  토공", "", "1500", "", "1600", "원안", "1"}, // level marks as blanks
        // a line of both stages: remark of stage 1's line (empty) + item number
        {"", "타설", "15", "150", "16", "160", "No.12", "1"},
        // material child: its own remark only
        {"", "레미콘", "1", "30", "", "", "자재", "1"},
        {"", "다짐", "1", "2", "", "", "별도/No.13", "1"},
        {"", "운반", "1", "3", "", "", "#.3", "1"},
        // a line only stage 2 holds: stage 1 stays blank, no stage-1 remark
        {"", "추가줄", "", "", "1", "7", "", "1"},
        {"", "", "", "", "", "", "", "1"}, // empty row after the item
        {"M", "철근", "", "200", "", "", "", "1"},
        {"", "", "", "", "", "", "", "1"},
        // an item only stage 2 holds: texts from stage 2, no remark from it
        {"M", "신규", "", "", "", "300", "", "1"},
        {"", "신규줄", "", "", "1", "300", "", "1"},
        {"", "", "", "", "", "", "", "1"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(AmountComparison, RemarkChoiceAndItemRowOnlyFlags) {
    std::string memo = s.Memo("RPTD01", 2, "ST1|ST2|");
    // Choice 2 puts the child's code into the remark instead of its analysis number: H0012 where
    // the test above has No.12.
    SetRptInfoValue(memo, kBigo, "2|2|N|C|");
    // F6 (stage 1 amount) on item rows only.
    std::string f6 = GetRptInfoValue(memo, "F6");
    // Part 18 of a column spec says where the column is filled: 1 on all rows, 9 on item rows
    // only, 0 nowhere. The spec is a copy and has to be written back to the memo afterwards.
    SetRptField(18, f6, "9");
    SetRptInfoValue(memo, "F6", f6);
    // F7 (stage 2 unit price) off; stage 2's amount still fills.
    std::string f7 = GetRptInfoValue(memo, "F7");
    SetRptField(18, f7, "0");
    SetRptInfoValue(memo, "F7", f7);
    const CaseRows rows = Build(memo, s.Options());
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0][3], "1500"); // item row keeps it
    EXPECT_EQ(rows[1][3], "");     // line rows leave it
    EXPECT_EQ(rows[1][2], "15");   // the unit price still fills
    EXPECT_EQ(rows[1][4], "");
    EXPECT_EQ(rows[1][5], "160");
    EXPECT_EQ(rows[1][6], "H0012");
    EXPECT_EQ(rows[3][6], "별도/H0013"); // the code without its "_"
}

TEST_F(AmountComparison, PagesBreakAtMarkedLines) {
    // R = 8: a page holds 7 rows.
    struct Case {
        int lines, markAt;
        bool blankMark;        // the marked line has no child code nor description
        bool onlyInStage2;     // stage 1 lacks the marked line; stage 2 holds it
        std::vector<int> page; // F_PAGE of each row
    } cases[] = {
        // a mark in mid-page: its own row counts, the page is filled up
        {4, 2, false, false, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
        // a mark at a page top that is blank in stage 1 leaves no row
        {8, 7, true, false, {1, 1, 1, 1, 1, 1, 1, 2, 2}},
        // not blank: it stays and counts
        {8, 7, false, false, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
        // the test reads the first stage that holds the line
        {8, 7, false, true, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        Stages t(2);
        t.Heads(1, {{"A01", "토공", "", "식", "1", "1"}});
        CaseRows lines;
        for (int i = 1; i <= c.lines; ++i) {
            const bool mark = i == c.markAt;
            lines.push_back({"A01", std::to_string(i), "",
                             mark && c.blankMark ? "" : "L" + std::to_string(i), "", "", "", "",
                             "1", "", "", "", mark ? "S" : ""});
        }
        if (c.onlyInStage2) {
            // Copied to stage 2 before it is erased from stage 1's lines; the other way round, the
            // index would name the next line.
            t.Lines(2, {lines[static_cast<size_t>(c.markAt - 1)]});
            lines.erase(lines.begin() + (c.markAt - 1));
        }
        t.Lines(1, lines);
        t.Catalogue("RPTD01", t.Memo("RPTD01", 2, "ST1|ST2|", "35|7|1|"));
        ASSERT_TRUE(RunRptD01(t.Report().project, t.Report().WorkDir(), "P", 1, t.Options()));
        std::vector<int> pages;
        for (const auto& r : t.Rows("L_RPTD01_P", {"F_PAGE"}))
            pages.push_back(std::stoi(r[0]));
        EXPECT_EQ(pages, c.page) << c.lines << "/" << c.markAt << "/" << c.blankMark << "/"
                                 << c.onlyInStage2;
    }
}

// A cancel during the writing is not a failure: the report returns true, keeps the rows written so
// far and shows them. The full result of 60 rows would need at least nine pages of 7 rows, and two
// are expected.
TEST_F(AmountComparison, ACancelKeepsTheRowsAndPreviewsThem) {
    Stages t(1);
    CaseRows heads;
    for (int i = 1; i <= 30; ++i)
        heads.push_back({"A" + std::to_string(100 + i), "항목", "", "식", "1", "1"});
    t.Heads(1, heads);
    t.Catalogue("RPTD01", t.Memo("RPTD01", 1, "ST1|", "35|7|1|"));
    ScriptedMessages answers;
    vyntest::CancellingProgress progress("금액대비", answers);
    RptProgressBackend* old = SetRptProgressBackend(&progress);
    int previewed = 0;
    CompareRunOptions o = t.Options();
    // Stands in the place of the preview window and notes how many pages the report was about to
    // show.
    o.preview = [&](TRptRun& run) {
        previewed = run.TotalPages();
        return true;
    };
    EXPECT_TRUE(RunRptD01(t.Report().project, t.Report().WorkDir(), "C", 1, o));
    SetRptProgressBackend(old);
    const CaseRows rows = t.Rows("L_RPTD01_C", {"F_PAGE"});
    EXPECT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 60u); // 30 items and their empty rows were not all written
    EXPECT_EQ(previewed, 2);
}

TEST_F(AmountComparison, ACodeMissingFromTheCatalogueBuildsNothing) {
    // The catalogue is replaced by one that knows only RPTD09, so the code asked for is not found;
    // the stage data itself would be enough for a build.
    s.Report().WriteCatalogue({{"RPTD09", ComparisonLayout("RPTD09")}});
    EXPECT_FALSE(RunRptD01(s.Report().project, s.Report().WorkDir(), "M", 1, s.Options()));
    EXPECT_TRUE(Shown(msgs, "보고서 정보에 RPTD01 보고서가 없습니다."));
    EXPECT_FALSE(s.Report().ReportExists("L_RPTD01_M"));
}

// The fifth stage is a warning and not an error. The report is still built, and the stages before
// it keep their own columns: 100 for stage 1 and 300 for stage 3.
TEST_F(AmountComparison, StagesBeyondTheLayoutsColumnsAreLeftOut) {
    Stages t(5);
    for (int i = 1; i <= 5; ++i)
        t.Heads(i, {{"A01", "토공", "", "식", "1", std::to_string(i * 100)}});
    std::string memo = t.Memo("RPTD01", 5, "ST1|ST2|ST3|ST4|ST5|");
    t.Catalogue("RPTD01", memo);
    ASSERT_TRUE(RunRptD01(t.Report().project, t.Report().WorkDir(), "W", 1, t.Options()));
    EXPECT_TRUE(Shown(msgs, "5단계 프로젝트(ST5)부터는 보고서 양식에 출력할 칸이 없어"));
    const CaseRows rows = t.Rows("L_RPTD01_W", {"F_TOT1", "F_TOT3"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"100", "300"}));
}

// With 0 in place of 1, the report opens an existing table instead of building one, and the name
// is then the whole table name, not just the suffix. The table has to be built first, hence the
// ASSERT.
TEST_F(AmountComparison, ViewModeReopensTheSavedTable) {
    ASSERT_FALSE(Build(s.Memo("RPTD01", 2, "ST1|ST2|"), s.Options()).empty());
    int pages = 0;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        pages = run.TotalPages();
        return true;
    };
    EXPECT_TRUE(RunRptD01(s.Report().project, s.Report().WorkDir(), "L_RPTD01_T", 0, o));
    EXPECT_EQ(pages, 1);
}

// ---- RPTD09 ----

TEST(ItemAmountComparison, ItemsOnlyPagedAtRowsPerPage) {
    // RPTD09 writes neither lines nor empty rows, so 40 items give exactly 40 rows: 35 on page 1
    // and 5 on page 2. Stage 2 holds only the odd items, so the second row has no amount for it.
    Stages s(2);
    CaseRows heads1, heads2;
    for (int i = 1; i <= 40; ++i) {
        const std::string code = "A" + std::to_string(100 + i);
        heads1.push_back({code, "항목", "", "식", "1", "10"});
        if (i % 2) heads2.push_back({code, "항목", "", "식", "1", "20"});
    }
    s.Heads(1, heads1);
    s.Heads(2, heads2);
    // Must leave no trace in the result; a report that walked the lines would give 41 rows or
    // more.
    s.Lines(1, {{"A101", "1", "", "줄", "", "", "", "", "5"}});
    ScriptedMessages msgs;
    s.Catalogue("RPTD09", s.Memo("RPTD09", 2, "ST1|ST2|", "35|35|1|"));
    int recordLines = 0;
    CompareRunOptions o = s.Options();
    o.preview = [&](TRptRun& run) {
        recordLines = run.layout.recordLines;
        return true;
    };
    ASSERT_TRUE(RunRptD09(s.Report().project, s.Report().WorkDir(), "N", 1, o));
    const CaseRows rows = s.Rows("L_RPTD09_N", {"F_TYPE", "F_TOT1", "F_TOT2", "F_PAGE", "F_BIGO"});
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r[3] == "1"; }),
              35);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"M", "10", "20", "1", ""}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"M", "10", "", "1", ""}));
    EXPECT_EQ(rows.back()[3], "2");
    EXPECT_EQ(recordLines, 1);
}

TEST(ComparisonEntries, RegisteredWithTheirOptions) {
    // The registration hands each code with its entry to the first callback. They are collected by
    // code, so a code registered twice would count once and the total would fall short of 13.
    std::map<std::string, CompareEntry> entries;
    int made = 0;
    RegisterComparisonReports(
        [&](std::string_view code, CompareEntry e) { entries[std::string(code)] = std::move(e); },
        [&] {
            ++made;
            return CompareRunOptions{};
        });
    EXPECT_EQ(entries.size(), 13u);
    EXPECT_TRUE(entries.count("RPTD01") && entries.count("RPTD09"));
    EXPECT_TRUE(entries.count("RPTD04") && entries.count("RPTD13") && entries.count("RPTD08"));
}

// ---- page output ----

TEST(ComparisonPages, TitlesBandsRulesAndDecimals) {
    // The amounts show that decimals are cut and not rounded: 1234.56 without decimals is 1,234
    // and not 1,235, 12.345 with two is 12.34, and 98.765 with one is 98.7.
    Stages s(2);
    s.Heads(1, {{"A01", "토공", "", "식", "1", "1234.56"}});
    s.Heads(2, {{"A01", "토공", "", "식", "1", "1300"}});
    s.Lines(1, {{"A01", "1", "", "타설", "M3", "12.345", "0", "0", "98.765"}});
    struct Case {
        const char *ncut, *opt1;
        std::vector<std::string> texts;
    } cases[] = {
        // analyses: item row with MOKDEC 0, line rows PRCDEC 2 / CSTDEC 1
        {"", "2|2|NP|IP|", {"1,234", "1,300", "12.34", "98.7"}},
        // bill items without NCUT "N": no decimals
        {"", "2|1|NP|IP|", {"1,234", "12", "98"}},
        {"N", "2|1|NP|IP|", {"12.34", "98.7"}},
    };
    for (const Case& c : cases) {
        std::string memo = s.Memo("RPTD01", 2, "ST1|ST2|");
        SetRptInfoValue(memo, kNCut, c.ncut);
        SetRptInfoValue(memo, kOpt1, c.opt1);
        SetRptInfoValue(memo, kPrcDec, "2");
        SetRptInfoValue(memo, kCstDec, "1");
        SetRptInfoValue(memo, kMokDec, "0");
        s.Catalogue("RPTD01", memo);
        // The analyses' tables hold the same rows for the IP case.
        if (std::string(c.opt1) == "2|2|NP|IP|" &&
            s[1].Table(TblHCode1).Data().PhysicalCount() == 0) {
            // The analysis tables are filled only once, because the projects are shared by the
            // cases. Stage 2 gets no line, so the line's figures on the page can come from stage 1
            // alone.
            AddRows(s[1].Table(TblHCode2), vyntest::kHeadFields,
                    {{"A01", "토공", "", "식", "1", "1234.56"}});
            AddRows(s[2].Table(TblHCode2), vyntest::kHeadFields,
                    {{"A01", "토공", "", "식", "1", "1300"}});
            AddRows(s[1].Table(TblHCode1), vyntest::kLineFields,
                    {{"A01", "1", "", "타설", "M3", "12.345", "0", "0", "98.765"}});
        }
        RecordingCanvas canvas;
        int band = 0;
        CompareRunOptions o = s.Options();
        // The page is drawn inside the preview call, while the report still has its table open,
        // and the canvas and band height are examined after the run.
        o.preview = [&](TRptRun& run) {
            band = run.layout.bandHeight;
            run.DrawPage(canvas, 1);
            return true;
        };
        ScriptedMessages msgs;
        ASSERT_TRUE(RunRptD01(s.Report().project, s.Report().WorkDir(), "D", 1, o)) << c.opt1;
        EXPECT_EQ(band, 120);
        const auto texts = canvas.Texts();
        for (const std::string& want : c.texts)
            EXPECT_TRUE(std::find_if(texts.begin(), texts.end(),
                                     [&](const std::string& t) { return Trim(t) == want; }) !=
                        texts.end())
                << c.ncut << c.opt1 << " " << want;
        // "P" columns print their item name: the project code over the group.
        EXPECT_TRUE(canvas.FindText("ST1"));
        EXPECT_TRUE(canvas.FindText("ST2"));
    }
}

// Page 1 of a report table with the given fields and rows under `memo`,
// with the family's page options, drawn on a recorder.
struct DrawnPage {
    // Copies of what a test looks at, so they remain valid after the run that drew the page has
    // closed its table.
    RptPageLayout layout;
    RptPageGeometry geometry;
    RecordingCanvas canvas;
};

// Draws without building a report: it writes the rows straight into a table and opens that for
// paging. This lets a test choose a memo and fields that suit one drawing rule.
DrawnPage DrawPage(const std::string& memo, const std::vector<FieldDef>& fields,
                   const std::vector<std::string>& names, const CaseRows& rows) {
    DrawnPage out;
    Stages s(1);
    TRptRun run;
    EXPECT_TRUE(ReadRptLayout(memo, run.layout));
    ApplyComparisonPageOptions(run.layout);
    const std::string dir = s.Report().ReportDir();
    std::filesystem::create_directories(dir);
    std::vector<FieldDef> all = fields;
    // Added to every table here, so the callers name only the fields they care about.
    all.push_back({"F_PAGE", 'N', 5, 0});
    all.push_back({"F_INIT", 'M', 10, 0});
    EXPECT_TRUE(TVynTable::CreateTableFile(dir + "/P_PAGE.DBF", FoxDriver, all));
    {
        TVynTable t;
        // The block closes the table before OpenPages opens the same file for drawing.
        EXPECT_TRUE(t.OpenTable(dir, "P_PAGE.DBF", "CDX"));
        std::vector<std::string> withPage = names;
        // The page field goes last in the names and "1" last in each row, so every row must have
        // as many values as the caller gave names.
        withPage.push_back("F_PAGE");
        CaseRows paged = rows;
        for (auto& r : paged)
            r.push_back("1");
        AddRows(t, withPage, paged);
    }
    EXPECT_TRUE(run.OpenPages(dir, "P_PAGE"));
    run.DrawPage(out.canvas, 1);
    // Taken after the drawing and before the pages are closed, as the tests compare positions on
    // the canvas with this geometry.
    out.layout = run.layout;
    out.geometry = run.Geometry();
    run.ClosePages();
    return out;
}

// The text op whose text without blanks is `text` (titles are spread).
const RecordingCanvas::Op* Spaced(const RecordingCanvas& canvas, const std::string& text) {
    // The blanks are removed from the drawn text only, so `text` must be given without any. The
    // result points into the canvas and is valid while that lives; null means that no such text
    // was drawn.
    for (const auto& op : canvas.ops) {
        std::string joined;
        for (char ch : op.text)
            if (ch != ' ') joined += ch;
        if (op.kind == RecordingCanvas::Kind::Text && joined == text) return &op;
    }
    return nullptr;
}

std::string Spec(int position, int column, int group, int line, const char* kind, const char* field,
                 const char* itemTitle, const char* columnTitle, const char* numberKind = "N",
                 const char* align = "L") {
    // Writes one column spec as parts with a bar after each. Parts 16, 17 and 18 are the width 40,
    // the decimals 2 and the fill flag 1, the same parts that other tests change one at a time.
    // The item title is written twice.
    return std::to_string(position) + "|" + std::to_string(column) + "|" + std::to_string(group) +
           "|" + std::to_string(line) + "|20|100|" + kind + "|" + field + "|" + itemTitle + "|" +
           itemTitle + "|" + columnTitle + "|0|" + numberKind + "|" + align + "||40|2|1|";
}

// A two-line record layout with DOTLINE naming spec 3.
TEST(ComparisonPages, RulesInsideARecord) {
    // With DL in the second option the rule inside a record is dotted, NL in the third takes it
    // away, and without either it is solid. RPTD13 draws a rule only between records, so none
    // falls inside.
    struct Case {
        const char *code, *opt2, *opt3;
        int dotted, solidInside;
    } cases[] = {{"RPTD03", "DL", "", 4, 0},
                 {"RPTD03", "DL", "NL", 0, 0},
                 {"RPTD03", "", "", 0, 4},
                 {"RPTD13", "", "", 0, 0}}; // every second boundary: two lines a record
    for (const Case& c : cases) {
        std::string m;
        SetRptInfoValue(m, kRptCode, c.code);
        SetRptInfoValue(m, kFieldCount, "3|2|3|");
        SetRptInfoValue(m, "F1", Spec(1, 1, 1, 1, "S", "F_DES", "품명", "품명"));
        SetRptInfoValue(m, "F2", Spec(2, 2, 1, 1, "S", "F_SIZE", "규격", "규격"));
        SetRptInfoValue(m, "F3", Spec(3, 3, 1, 1, "D", "F_TOT1", "금액", "금액", "G", "R"));
        SetRptInfoValue(m, "V1", "1|1|변경전||P|0|0|");
        SetRptInfoValue(m, "V2", "2|1|변경후||P|255|1|");
        SetRptInfoValue(m, kDotLine, "1|3|");
        SetRptInfoValue(m, kOutline, "0");
        SetRptInfoValue(m, kLine, "9|9|1|");
        SetRptInfoValue(m, kOpt2, c.opt2);
        SetRptInfoValue(m, kOpt3, c.opt3);
        const DrawnPage p =
            DrawPage(m, {{"F_DES", 'C', 40, 0}, {"F_SIZE", 'C', 40, 0}, {"F_TOT1", 'N', 19, 2}},
                     {"F_DES"}, {{"a"}, {"b"}, {"c"}});
        EXPECT_EQ(p.layout.bandHeight, 80);
        const int bandBottom = p.geometry.top + p.layout.bandHeight;
        // At least 1, as it divides below.
        const int rowH = std::max(p.geometry.rowHeight, 1);
        int dotted = 0, solidInside = 0;
        for (const auto& op : p.canvas.ops) {
            // Only level lines count. Measured in rows from the band's lower edge, an odd boundary
            // such as 1 or 3 lies inside a two-line record and an even one between two records.
            // Dotted rules are counted wherever they lie.
            if (op.kind != RecordingCanvas::Kind::Line || op.rect.top != op.rect.bottom) continue;
            const int u = (op.rect.top - bandBottom) / rowH;
            const bool inside =
                op.rect.top > bandBottom && (op.rect.top - bandBottom) % rowH == 0 && u % 2 == 1;
            if (op.dotted)
                ++dotted;
            else if (inside)
                ++solidInside;
        }
        EXPECT_EQ(dotted, c.dotted) << c.code << c.opt2 << c.opt3;
        EXPECT_EQ(solidInside, c.solidInside) << c.code << c.opt2 << c.opt3;
    }
}

// One memo and one set of rows drawn under three report codes: the title split of RPTD15, the
// cells of RPTD04 and the remark of RPTD02 each differ only through the code and the remark
// choice.
TEST(ComparisonPages, ReportsOwnTitlesAndCells) {
    const std::vector<FieldDef> fields = {{"F_DES", 'C', 40, 0},  {"F_DES2", 'C', 60, 0},
                                          {"F_TOT1", 'N', 19, 2}, {"F_TOT2", 'N', 19, 2},
                                          {"F_BIGO", 'C', 40, 0}, {"F_TYPE", 'C', 1, 0}};
    const std::vector<std::string> names = {"F_DES", "F_DES2", "F_TOT1", "F_BIGO", "F_TYPE"};
    const CaseRows rows = {{"토공", "12.5", "10", "비고", "D"}, {"", "기존", "", "", "D"}};
    auto memo = [](const char* code, const char* bigo) {
        std::string m;
        SetRptInfoValue(m, kRptCode, code);
        SetRptInfoValue(m, kFieldCount, "5|2|4|");
        SetRptInfoValue(m, "F1", Spec(1, 1, 1, 1, "S", "F_DES", "품명", "품명"));
        SetRptInfoValue(m, "F2", Spec(2, 2, 1, 1, "S", "F_DES2", "증감", "증감", "D"));
        // This spec and the next share position, column and group and differ in their line, which
        // makes them one group under the title 금액, with 변경전 as the item title of its first column.
        SetRptInfoValue(m, "F3", Spec(3, 3, 2, 2, "D", "F_TOT1", "변경전", "금액", "G", "R"));
        SetRptInfoValue(m, "F4", Spec(3, 3, 2, 3, "D", "F_TOT2", "변경후", "금액", "G", "R"));
        SetRptInfoValue(m, "F5", Spec(4, 5, 1, 1, "S", "F_BIGO", "비고", "비고"));
        SetRptInfoValue(m, "V1", "1|1|첫줄||P|255|0|");
        SetRptInfoValue(m, "V2", "2|1|둘째||P|0|0|");
        SetRptInfoValue(m, kDotLine, "1|3|");
        SetRptInfoValue(m, kBigo, bigo);
        SetRptInfoValue(m, kLine, "9|9|1|");
        return m;
    };
    auto text = [](const DrawnPage& p, const std::string& t) { return p.canvas.FindText(t); };
    {
        // RPTD15: a group on line 2 shows its title in the band's upper half
        // and the item title of its first column in the lower half.
        const DrawnPage p = DrawPage(memo("RPTD15", "2|1|N|O|"), fields, names, rows);
        const int half = p.geometry.top + p.layout.bandHeight / 2;
        const auto* title = Spaced(p.canvas, "금액");
        const auto* item = Spaced(p.canvas, "변경전");
        // Both pointers are checked before the rectangles are read, since Spaced gives null for a
        // text that was not drawn.
        ASSERT_TRUE(title && item);
        EXPECT_EQ(title->rect.bottom, half);
        EXPECT_EQ(item->rect.top, half);
    }
    {
        // BIGO "O": F_DES2 numbers right-aligned with the column's decimals,
        // other texts left; RPTD04's description in black on a red line.
        const DrawnPage p = DrawPage(memo("RPTD04", "2|2|N|O|"), fields, names, rows);
        // The text 12.5 of F_DES2 is printed as 12.50, with the two decimals of its spec, whereas
        // 기존 is no number and stays on the left.
        const auto* number = text(p, "12.50");
        ASSERT_TRUE(number);
        EXPECT_EQ(number->align, RptAlign::Right);
        const auto* word = text(p, "기존");
        ASSERT_TRUE(word);
        EXPECT_EQ(word->align, RptAlign::Left);
        const auto* des = text(p, "토공");
        ASSERT_TRUE(des);
        // The first line's colour is 255, so a 0 here shows that the description does not follow
        // the line.
        EXPECT_EQ(des->font.colour, 0u);
    }
    {
        // RPTD02 with BIGO "E": the remark right-aligned.
        const DrawnPage p = DrawPage(memo("RPTD02", "2|2|N|E|"), fields, names, rows);
        const auto* remark = text(p, "비고");
        ASSERT_TRUE(remark);
        EXPECT_EQ(remark->align, RptAlign::Right);
    }
}

// RPTD08 writes titles of its own into the band, such as (A), (C) and the formula of the rate,
// which stand nowhere in this memo.
TEST(ComparisonPages, EscalationTitleCellsAndRows) {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTD08");
    SetRptInfoValue(m, kFieldCount, "11|0|6|");
    for (int n = 1; n <= 5; ++n)
        SetRptInfoValue(m, FSpecKey(n), Spec(1, n, 1, 11, "S", "F_X", "x", "x"));
    // Replaces the F1 that the loop has just written, so it has to come after the loop; F2 to F5
    // keep the filler spec.
    SetRptInfoValue(m, "F1", Spec(1, 1, 1, 1, "S", "F_DES", "품명", "품명"));
    SetRptInfoValue(m, "F6", Spec(2, 6, 2, 1, "D", "F_TOT1", "단가", "기준"));
    SetRptInfoValue(m, "F7", Spec(2, 6, 2, 1, "D", "F_TOT2", "금액", "기준"));
    SetRptInfoValue(m, "F8", Spec(3, 8, 1, 11, "S", "F_X", "x", "x"));
    SetRptInfoValue(m, "F9", Spec(3, 9, 1, 11, "S", "F_X", "x", "x"));
    SetRptInfoValue(m, "F10", Spec(4, 10, 1, 1, "D", "F_TOT3", "", "등락"));
    SetRptInfoValue(m, "F11", Spec(5, 11, 1, 1, "D", "F_TOT4", "", "등락율"));
    SetRptInfoValue(m, kLine, "35|23|1|");
    const DrawnPage p = DrawPage(m,
                                 {{"F_DES", 'C', 40, 0},
                                  {"F_TOT1", 'N', 19, 2},
                                  {"F_TOT2", 'N', 19, 2},
                                  {"F_TOT3", 'N', 19, 2},
                                  {"F_TOT4", 'N', 19, 2}},
                                 {"F_DES"}, {{"철근"}});
    // Not a figure from the memo, whose line value carries 35 and 23: the page options of this
    // report decide the rows and the band height.
    EXPECT_EQ(p.layout.rowsPerPage, 33);
    EXPECT_EQ(p.layout.bandHeight, 120);
    for (const char* t : {"(A)", "(C)", "(D(%)=", "[C-A]/A)"})
        EXPECT_TRUE(p.canvas.FindText(t)) << t;
    // 등락된 is drawn although the memo says only 등락. These titles are spread with blanks, so they
    // are looked up without them.
    for (const char* t : {"등락된", "등락율", "단가"})
        EXPECT_TRUE(Spaced(p.canvas, t)) << t;
}

} // namespace
