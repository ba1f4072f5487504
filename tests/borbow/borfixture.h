/*
 * Builds a project with known rows and lets a test run one memo against one of them. SetUp fills
 * the tables and names the work folder; MakeTables must follow before a memo that expands into
 * run's tables. Eval then positions the row, loads its variables and interprets the memo, leaving
 * result lines in run.queue and messages in the global CalcErrorList. TearDown frees the tables
 * and empties the evaluator and the global lists, which outlive a single test.
 */
#pragma once
// A small project for the aggregation tests: item H001 with lines Seq 10
// (labour L001), 20 (material M001), 30 (item H002) and 40 (lump sum G);
// item H002; resources L001, L002, M001, G001. The run's tables are made in
// the project's TEMP folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "borbow/bormemo.h"
#include "borbow/borrun.h"
#include "borbow/bortables.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/funcsets.h"
#include "calc/projectrows.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "platform/msgbox.h"

namespace vyntest {

class BorProjectTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.AcostLa = 1;
        p.AcostMa = 1;
        p.AcostEq = 1;
        Add(vyn::TblHCode2, {T("F_CODE", "H001")});
        Add(vyn::TblHCode2, {T("F_CODE", "H002"), N("F_LA", 10), N("F_MA", 20), N("F_EQ", 30)});
        Add(vyn::TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 10), T("F_CODE1", "L001")});
        Add(vyn::TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 20), T("F_CODE1", "M001")});
        Add(vyn::TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 30), T("F_CODE1", "H002")});
        Add(vyn::TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 40), T("F_CODE1", "G")});
        Add(vyn::TblLCode, {T("F_CODE", "L001"), N("F_LA1", 1000)});
        Add(vyn::TblLCode, {T("F_CODE", "L002"), N("F_LA1", 2000)});
        Add(vyn::TblMCode, {T("F_CODE", "M001"), N("F_MA1", 10)});
        Add(vyn::TblGCode, {T("F_CODE", "G001"), N("F_LA1", 1), N("F_MA1", 2), N("F_EQ1", 4)});
        work = (dir.path() / "TEMP").string();
        std::filesystem::create_directories(work);
        vyn::CalcErrorList.clear();
        vyn::GlobalVarList.clear();
    }
    void TearDown() override {
        vyn::FreeBorTables(run);
        ASSERT_TRUE(vyn::FreeCalcWorkTable());
        vyn::SetFieldProvider(nullptr);
        vyn::MacroEngine().ClearVariables();
        vyn::CalcErrorList.clear();
        vyn::GlobalVarList.clear();
    }
    void MakeTables(bool bow) {
        run.bow = bow;
        // A failed assertion leaves only this helper, so the calling test goes on without tables.
        ASSERT_TRUE(vyn::CreateBorTables(run, p, work));
    }
    // The list item H001 (seq 0) or its line of that Seq, with the row's
    // field variables loaded.
    vyn::TVynTable& Row(int seq) {
        vyn::TVynTable& list = p.Table(vyn::TblHCode2);
        EXPECT_TRUE(list.Engine().Seek("H001        ", false));
        vyn::TVynTable& detail = p.Table(vyn::TblHCode1);
        if (seq == 0) {
            EXPECT_TRUE(detail.Engine().Seek("H001        ", true));
        } else {
            // The line key is the code padded to 12 characters plus the Seq right-aligned in 5:
            // Seq 30 seeks "H001", eight blanks, then "   30".
            EXPECT_TRUE(
                detail.Engine().Seek("H001        " + vyn::PadLeft(vyn::Variant(seq), 5), false));
        }
        vyn::RegisterFormulaFunctions(1);
        vyn::LoadCodeFieldVariables(p, seq == 0 ? "FILE2" : "FILE1", vyn::ClassH);
        // These are globals, so they are set on each call rather than left as an earlier test had
        // them.
        vyn::CurPriceDec = 2;
        vyn::CurAmountDec = 2;
        return seq == 0 ? list : detail;
    }
    int Eval(const std::string& memo, const std::string& mode = "BOR", int seq = 0,
             bool publish = true) {
        // Empties the queue and clears its overflow mark, so the queue shows this memo alone.
        // Scratch rows and CalcErrorList carry over between calls; tests clear those themselves.
        run.ResetMemoQueue();
        // A result of 0 does not mean no errors: a sum of 51 resource terms returns 0 yet lists
        // three, so tests check CalcErrorList too.
        return vyn::EvalBorBowMemo(run, p, Row(seq), vyn::ClassH, mode, publish, memo);
    }
    std::string Errors() const {
        std::string out;
        for (const vyn::TVynError& e : vyn::CalcErrorList)
            out += e.Text + "\n";
        return out;
    }

    std::string work;
    vyn::BorRunContext run;
};

} // namespace vyntest
