// The take-off quantity run on small projects: dependency order, loops,
// the stored results, references to codes that are no take-off codes, a
// given code that does not exist, and the amount runs reading computed
// quantities.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "calc/calcitem.h"
#include "calc/calcstate.h"
#include "calc/funcsets.h"
#include "calc/qtycalc.h"
#include "calc/vqmacro.h"
#include "calc/wholecalc.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/utils.h"
#include "core/wholerun.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projectrows.h"
#include "support/failingwrites.h"
#include "support/fulldisk.h"
#include "support/runfaults.h"
#include "support/testutil.h"
#include "xbase/fileio.h"

namespace {

using namespace vyn;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

class QtyCalcTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        CalcErrorList.clear();
        ErrListClassCaption.clear();
    }
    void TearDown() override {
        ASSERT_TRUE(FreeCalcWorkTable());
        CalcErrorList.clear();
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
    }
    // A take-off code with its memo (lines joined by "\n") and a stale
    // quantity of 99.
    void Code(const std::string& code, const std::string& memo) {
        Add(TblQCode, {T("F_CODE", code), N("F_QTY", 99)});
        TVynTable& q = p.Table(TblQCode);
        ASSERT_TRUE(q.Engine().Seek(PadRight(Variant(code), CodeWidth), false));
        ASSERT_EQ(q.Data().WriteMemo("F_MEMO", ReplaceAll(memo, "\n", "\r\n")), xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
    }
    double Qty(const std::string& code) {
        TVynTable& q = p.Table(TblQCode);
        EXPECT_TRUE(q.Engine().Seek(PadRight(Variant(code), CodeWidth), false)) << code;
        return q.Data().GetDouble("F_QTY");
    }
    std::string QtyMemo(const std::string& code) {
        TVynTable& q = p.Table(TblQCode);
        EXPECT_TRUE(q.Engine().Seek(PadRight(Variant(code), CodeWidth), false)) << code;
        std::string memo;
        ReadMemoQuiet(q.Data(), "F_QTYMEMO", memo);
        return memo;
    }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "|" + std::to_string(e.Class) + "\n";
        return out;
    }
    std::string ErrorFile() { return vyntest::ReadBytes(ErrorFilePath(ErrorKind::Calc)); }
    std::string LastMessage() {
        return messages.shown().empty() ? std::string() : messages.shown().back().text;
    }

    vyntest::TempHome home;
    ScriptedMessages messages;
};

TEST_F(QtyCalcTest, CodesAreComputedAfterWhatTheyUse) {
    Code("Q1", "QTYA = 5\nQTY = QTY(\"Q2\") * 2");
    Code("Q2", "QTY = 3\nDES = \"slab\"");
    Code("Q3", "QTY = ~Q1.QTYA~ + QTY(\"Q2\") + ~Q2~");
    CalcQuantities(p, "");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(LastMessage(), Cp(u8"계산이 완료되었습니다."));
    EXPECT_EQ(messages.shown().back().caption, Cp(u8"알림"));
    EXPECT_DOUBLE_EQ(Qty("Q2"), 3);
    EXPECT_DOUBLE_EQ(Qty("Q1"), 6);
    EXPECT_DOUBLE_EQ(Qty("Q3"), 11);
    EXPECT_EQ(QtyMemo("Q1"), "QTYA:5\r\n");
    EXPECT_EQ(QtyMemo("Q2"), "");
    TVynTable& q = p.Table(TblQCode);
    ASSERT_TRUE(q.Engine().Seek("Q2          ", false));
    EXPECT_EQ(Trim(q.Data().GetString("F_DES")), "slab");
    EXPECT_FALSE(CalcWorkTable) << "the work table lives for one run";
}

TEST_F(QtyCalcTest, ARunWhoseTablesCannotBeWrittenOutAnnouncesNoFinish) {
    // The disk fails from each sync of the run on: whatever failure is said,
    // no notice of a finished run follows it. A table whose sync failed
    // takes no more writes until it is opened again: the project is.
    Code("Q1", "QTY = 5");
    int failuresSaid = 0;
    for (int after = 0; after < 12; ++after) {
        SCOPED_TRACE(after);
        p.Open(false);
        ASSERT_TRUE(p.Open(true));
        // A stale quantity again, so that the run has a record to write.
        TVynTable& q = p.Table(TblQCode);
        ASSERT_TRUE(q.Engine().Seek(PadRight(Variant("Q1"), CodeWidth), false));
        ASSERT_EQ(q.Data().PutDouble("F_QTY", 99), xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
        const size_t before = messages.shown().size();
        xbase::FailSyncsForTests(1000, after);
        CalcQuantities(p, "");
        xbase::FailSyncsForTests(0);
        const auto& shown = messages.shown();
        const bool failed =
            shown.size() > before && shown[before].text != Cp(u8"계산이 완료되었습니다.");
        if (!failed) continue;
        ++failuresSaid;
        for (size_t i = before; i < shown.size(); ++i)
            EXPECT_NE(shown[i].text, Cp(u8"계산이 완료되었습니다."))
                << "a finish announced after: " << shown[before].text;
    }
    EXPECT_GT(failuresSaid, 0);
}

// Each write of the run's work table and of its index refused in turn: the
// run names the file that refused and never says it is done.
TEST_F(QtyCalcTest, AWorkTableWriteRefusedIsToldAndNeverDone) {
    Code("Q1", "QTY = QTY(\"Q2\") * 2");
    Code("Q2", "QTY = 3");
    for (const std::string file : {"CCIJ.DBF", "CCIJ.CDX"}) {
        const int refused = vyntest::RefuseEachWrite(
            file, messages,
            [&] {
                CalcQuantities(p, "");
                return false; // told by what it shows
            },
            [&](bool, const std::string& told) {
                EXPECT_EQ(told.find(Cp(u8"계산이 완료되었습니다.")), std::string::npos) << told;
                EXPECT_NE(told.find("/TEMP/" + file + "\r"), std::string::npos) << told;
            },
            [&] { return Errors(); });
        EXPECT_GT(refused, 0) << file;
    }
}

// A run that fails after it wrote a quantity says that it did not finish
// and that what it changed was not taken back (kRunLeftText): a sync failed
// at its release, or a code's write refused after another's was stored. A
// run whose every write was refused wrote nothing and does not say it.
TEST_F(QtyCalcTest, ARunThatFailsAfterItWroteSaysWhatItLeft) {
    Code("Q1", "QTY = QTY(\"Q2\") * 2");
    Code("Q2", "QTY = 3");
    const std::string done = Cp(u8"계산이 완료되었습니다.");
    struct Case {
        const char* what;
        std::function<void()> run;
        bool left;
    };
    const auto refusing = [&](std::set<int> writes) {
        return [this, writes] {
            vyntest::FailingWrites failing(p.Table(TblQCode).Data(), writes);
            CalcQuantities(p, "");
        };
    };
    const Case cases[] = {
        {"the take-off table's sync at the release",
         [&] {
             vyntest::FailedSyncFor failing("QCODE.DBF", 1);
             CalcQuantities(p, "");
         },
         true},
        {"the second code's write refused", refusing({2}), true},
        {"every write refused", refusing({1, 2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.Open(false);
        ASSERT_TRUE(p.Open(true));
        for (const char* code : {"Q1", "Q2"}) { // stale again: the run has them to write
            TVynTable& q = p.Table(TblQCode);
            ASSERT_TRUE(q.Engine().Seek(PadRight(Variant(code), CodeWidth), false));
            ASSERT_EQ(q.Data().PutDouble("F_QTY", 99), xbase::Status::Ok);
            ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
        }
        CalcErrorList.clear();
        const size_t shown = messages.shown().size();
        c.run();
        std::string told = Errors();
        for (size_t i = shown; i < messages.shown().size(); ++i)
            told += messages.shown()[i].text + "\n";
        EXPECT_EQ(told.find(done), std::string::npos) << told;
        EXPECT_EQ(told.find(kRunLeftText) != std::string::npos, c.left) << told;
    }
}

// Quantities at the limit of F_QTY (19 places, 7 of them decimals): the
// largest that fits is stored whole; one over, or a negative below
// -9,999,999,999.9999999, is an error naming the code and the quantity, the
// code keeps its 99, and the run is not announced as finished.
TEST_F(QtyCalcTest, AQuantityThatDoesNotFitIsAnErrorAndKeepsTheOldOne) {
    struct Case {
        const char* code;
        const char* qty;
        double stored;
        const char* shown; // the quantity in the error, "" when stored
    } cases[] = {
        {"Q1", "99999999999", 99999999999.0, ""},
        {"Q2", "100000000000", 99, "100,000,000,000"},
        {"Q3", "-9999999999", -9999999999.0, ""},
        {"Q4", "-10000000000", 99, "-10,000,000,000"},
        {"Q5", "-100000000000", 99, "-100,000,000,000"},
    };
    for (const Case& c : cases)
        Code(c.code, std::string("QTY = ") + c.qty);
    // Q6 uses Q2, Q7 uses Q6: neither is computed from Q2's old 99.
    Code("Q6", "QTY = QTY(\"Q2\") + 1");
    Code("Q7", "QTY = QTY(\"Q6\") + QTY(\"Q1\")");
    CalcQuantities(p, "");
    const std::string errors = Errors();
    for (const auto& [code, child] : {std::pair{"Q6", "Q2"}, std::pair{"Q7", "Q6"}}) {
        EXPECT_DOUBLE_EQ(Qty(code), 99) << code;
        const std::string error = "(" + PadRight(Variant(std::string(code)), CodeWidth) + ") " +
                                  child + Cp(u8"이 계산 미완료(FATAL)") + "|" +
                                  std::to_string(ClassQ) + "\n";
        EXPECT_NE(errors.find(error), std::string::npos) << error << errors;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_DOUBLE_EQ(Qty(c.code), c.stored);
        const std::string error = "(" + PadRight(Variant(c.code), CodeWidth) + Cp(u8") 수량 ") +
                                  c.shown + Cp(u8" : 숫자가 필드 폭을 넘습니다.") + "|" +
                                  std::to_string(ClassQ) + "\n";
        EXPECT_EQ(errors.find(error) != std::string::npos, *c.shown != 0) << errors;
    }
    for (const auto& m : messages.shown())
        EXPECT_NE(m.text, Cp(u8"계산이 완료되었습니다."));
}

TEST_F(QtyCalcTest, OneCodeComputesWhatItUsesButNotItsUsers) {
    Code("Q1", "QTY = QTY(\"Q2\") + 1");
    Code("Q2", "QTY = 3");
    Code("Q4", "QTY = QTY(\"Q1\")");
    CalcQuantities(p, "q1");
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(Qty("Q1"), 4);
    EXPECT_DOUBLE_EQ(Qty("Q2"), 3);
    EXPECT_DOUBLE_EQ(Qty("Q4"), 99);
}

TEST_F(QtyCalcTest, LoopsAreReportedAndNotComputed) {
    Code("Q1", "QTY = QTY(\"Q2\")");
    Code("Q2", "QTY = QTY(\"Q1\") + 1");
    Code("Q3", "QTY = 7");
    CalcQuantities(p, "");
    const std::string loops = "Q1          <-->Q2           Looping " + Cp(u8"에러 발생") +
                              "|6\nQ2          <-->Q1           Looping " + Cp(u8"에러 발생") +
                              "|6\n";
    EXPECT_EQ(Errors(), loops);
    EXPECT_DOUBLE_EQ(Qty("Q1"), 99);
    EXPECT_DOUBLE_EQ(Qty("Q2"), 99);
    EXPECT_DOUBLE_EQ(Qty("Q3"), 7);
    EXPECT_NE(ErrorFile().find("Q1          <-->Q2"), std::string::npos);
    EXPECT_NE(ErrorFile().find("Q2          <-->Q1"), std::string::npos);
    EXPECT_EQ(ErrListClassCaption, Cp(u8"금액계산"));
    EXPECT_NE(LastMessage(), Cp(u8"계산이 완료되었습니다."));
}

TEST_F(QtyCalcTest, RelationsHoldEachPairOnce) {
    Code("Q1", "QTY = QTY(\"Q2\") + ~Q2~ + QTY(\"Q2.QTYA\") + QTY(\"H001\")");
    Code("Q2", "QTY = 1");
    ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", false));
    EXPECT_TRUE(BuildQtyRelations(p, "Q1", false));
    std::vector<std::string> rows;
    TVynTable& w = *CalcWorkTable;
    w.SetOrder(1);
    for (w.GoTop(); !w.Eof(); w.Skip(1))
        rows.push_back(Trim(w.Data().GetString("CC_I")) + ">" + Trim(w.Data().GetString("CC_J")));
    EXPECT_EQ(rows, (std::vector<std::string>{"Q1>Q2", "Q2>1"}));
}

TEST_F(QtyCalcTest, MemoErrorsAndMissingCodesAreErrors) {
    // A reference to a code that is no take-off code makes no pair: the code
    // runs and its memo line reports the reference.
    Code("Q5", "QTY = QTY(\"H001\") + 1");
    CalcQuantities(p, "");
    EXPECT_EQ(Errors(), "(Q5          ) Line 1 " + Cp(u8"[코드 미정의] ERR.-->") +
                            "QTY = QTY(\"H001\") + 1|6\n");
    EXPECT_NE(ErrorFile().find("QTY(\"H001\")"), std::string::npos);
    EXPECT_EQ(ErrListClassCaption, Cp(u8"금액계산"));

    // A given code that does not exist is error 31, not a success.
    CalcQuantities(p, "NOPE");
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_EQ(CalcErrorList[0].Class, ClassQ);
    EXPECT_EQ(CalcErrorList[0].Text.substr(0, 12), "NOPE        ");
    EXPECT_NE(LastMessage(), Cp(u8"계산이 완료되었습니다."));
}

TEST_F(QtyCalcTest, NothingToComputeShowsNothing) {
    CalcQuantities(p, "");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(Errors(), "");
}

// The amount runs read computed quantities when the take-off update is on.
class QtyLinkTest : public QtyCalcTest {
protected:
    void SetUp() override {
        QtyCalcTest::SetUp();
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        Add(TblLCode, {T("F_CODE", "L002"), N("F_LA1", 1)});
        Add(TblNCode2, {T("F_CODE", "A1"), T("F_AUTO", "Y")});
        Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", 10), T("F_CODE1", "L002"), T("F_TUNIT", "D"),
                        T("F_QCODE", "Q1"), N("F_QQTY", 1), N("F_QINC", 100), N("F_TMOD", 100),
                        N("F_TQTY", 100), N("F_QVAL", 100)});
        Code("Q1", "QTY = QTY(\"Q2\") * 2");
        Code("Q2", "QTY = 4");
        SetCalcRunForms(&forms);
        RegisterFormulaFunctions(1);
    }
    void TearDown() override {
        SetCalcRunForms(nullptr);
        QtyAutoUpdate = false;
        QuietItemCalc = false;
        QtyCalcTest::TearDown();
    }
    double LineQty() {
        TVynTable& t = p.Table(TblNCode1);
        EXPECT_TRUE(t.Engine().Seek("A1             10", false));
        return t.Data().GetDouble("F_QQTY");
    }
    class Forms : public CalcRunForms {
    public:
        void ShowItemChoice() override {
            CalcItemChoice = 1;
            CalcItemChoiceDone = true;
        }
        void ShowCalcOptions(CalcOptions& o) override {
            o.QtyUpdate = qtyUpdate;
            o.Numbering = false;
            AcceptCalcOptions(o);
        }
        bool qtyUpdate = true;
    } forms;
};

TEST_F(QtyLinkTest, WholeRunWithTheUpdateComputesTheTakeoffsFirst) {
    messages.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_DOUBLE_EQ(Qty("Q1"), 8);
    EXPECT_DOUBLE_EQ(LineQty(), 8);

    // Without the update nothing is recomputed.
    forms.qtyUpdate = false;
    TVynTable& q = p.Table(TblQCode);
    ASSERT_TRUE(q.Engine().Seek("Q2          ", false));
    ASSERT_EQ(q.Data().WriteMemo("F_MEMO", "QTY = 5"), xbase::Status::Ok);
    ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_DOUBLE_EQ(Qty("Q2"), 4);
}

TEST_F(QtyLinkTest, ItemRunWithTheUpdateComputesTheLinkedTakeoffs) {
    QtyAutoUpdate = true;
    QuietItemCalc = true;
    QuietItemChoice = 1;
    TVynTable& list = p.Table(TblNCode2);
    ASSERT_TRUE(list.Engine().Seek("A1          ", false));
    EXPECT_TRUE(CalcCurrentItem(p, ClassN, TblNCode2, 1, list.RecNo(), "1", ""));
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(Qty("Q1"), 8);
    EXPECT_DOUBLE_EQ(LineQty(), 8);
    ASSERT_TRUE(list.Engine().Seek("A1          ", false));
    EXPECT_DOUBLE_EQ(list.Data().GetDouble("F_LA"), 8);
}

} // namespace
