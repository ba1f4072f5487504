// Every run that writes many records holds the tables it writes for its
// length: another user (a second handle with its own file description and
// locks, as another program has) trying to write a record of such a table
// while the run goes on waits the lock timeout and is refused; the run
// finishes as without the other user, and the table is free again after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boq/codechange.h"
#include "boq/engineports.h"
#include "boq/itemcopy.h"
#include "boq/itemdelete.h"
#include "boq/naecommands.h"
#include "boq/naeilupdate.h"
#include "boq/seqsort.h"
#include "boq/subcopy.h"
#include "boq/subreplace.h"
#include "calc/calcitem.h"
#include "calc/funcsets.h"
#include "calc/qtycalc.h"
#include "calc/vqmacro.h"
#include "calc/wholecalc.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "panellayer/workmacro.h"
#include "quantity/qcodeops.h"
#include "quantity/sanvar.h"
#include "resources/pricecolswitch.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"
#include "support/peeruser.h"
#include "xbase/settings.h"

namespace {

using namespace vyn;

// Answers the calculation's dialogs: item mode, every amount.
class AnsweringForms : public CalcRunForms {
public:
    // Stands in for the window by setting the globals it would leave; the done flag marks the
    // choice as made.
    void ShowItemChoice() override {
        CalcItemChoice = 1;
        CalcItemChoiceDone = true;
    }
    // Confirmed is cleared first, so the confirmation has to come from AcceptCalcOptions, as when
    // the user accepts the window.
    void ShowCalcOptions(CalcOptions& o) override {
        o.Bill = o.UnitPrice = o.Equipment = true;
        o.Confirmed = false;
        AcceptCalcOptions(o);
    }
};

// Runs one family of the table below for each parameter, on the projects p1_ and p2_ of the base
// fixture. The engine settings, forms and ports it replaces outlast a test, so SetUp keeps the old
// ones and TearDown puts them back.
class RunHoldTest : public vyntest::ResFixture, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        saved_ = xbase::EngineSettings();
        // The other user's refused write waits this long, so a short timeout keeps the many runs
        // quick.
        xbase::EngineSettings().lockTimeoutMs = 150;
        xbase::EngineSettings().deleted = true; // as the program runs
        oldForms_ = SetCalcRunForms(&forms_);
        // Answers the material condition question with yes and leaves the conditions as they came,
        // so that no window is needed.
        oldPort_ = SetMaterialConditionPort([](bool, CopyConditions&) { return true; });
        ItemEnginePorts ports;
        ports.copyConfirm = [] { return 1; }; // paste inside a project: copy
        oldEngine_ = SetItemEnginePorts(ports);
    }
    void TearDown() override {
        // Goes first, so that nothing written during the clean-up calls the probe of a finished
        // run.
        SetTableHoldProbe(nullptr);
        // A copy source names a project of this fixture, which must not be pasted from in a later
        // test.
        CopyInfo = DragInfo = {};
        DropInfo = {};
        SetItemEnginePorts(oldEngine_);
        SetMaterialConditionPort(oldPort_);
        // forms_ is a member and ends with the fixture, so the calculation must be pointed back at
        // the old forms before then.
        SetCalcRunForms(oldForms_);
        ASSERT_TRUE(FreeCalcWorkTable());
        MacroEngine().ClearVariables();
        xbase::EngineSettings() = saved_;
        ResFixture::TearDown();
    }

    // A bill item A1 of two lines (a labour code and a text line), and the
    // labour code's price; answers the path of the table `heldTable`.
    std::string Bill(TProjInfo& p, int heldTable) {
        Fill(p);
        return p.Table(heldTable).Data().Path();
    }
    // The figures are chosen for an easy check: price 1 in F_LA1 and 5 in F_QQTY give item A1 the
    // labour amount 5. F_AUTO starts as "Y" so that the work macro has something to change.
    void Fill(TProjInfo& p) {
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        AddRow(p.Table(TblLCode), {{"F_CODE", "L002"}, {"F_LA1", "1"}});
        AddRow(p.Table(TblNCode2), {{"F_CODE", "A1"}, {"F_AUTO", "Y"}});
        for (int seq : {10, 20})
            AddRow(p.Table(TblNCode1), {{"F_CODE", "A1"},
                                        {"F_SEQ", std::to_string(seq)},
                                        {"F_CODE1", seq == 10 ? "L002" : ""},
                                        {"F_TUNIT", "D"},
                                        {"F_QQTY", "5"},
                                        {"F_QINC", "100"},
                                        {"F_TMOD", "100"},
                                        {"F_TQTY", "100"},
                                        {"F_QVAL", "100"}});
    }
    // Bill item A1's labour amount as the calculation left it.
    void ExpectItemLabour(double la) {
        // The amount is read from the current record, so the item has to be found first; a missing
        // item ends this helper and fails the test.
        ASSERT_TRUE(Seek(p1_->Table(TblNCode2), FitBytes("A1", 12)));
        EXPECT_DOUBLE_EQ(Num(p1_->Table(TblNCode2), "F_LA"), la);
    }
    // An exact match may still be a record marked deleted, which counts here as not found; the
    // checks after a delete rely on it.
    static bool Seek(TVynTable& t, const std::string& key) {
        return SeekExact(t, key) && !t.Data().Deleted();
    }
    // The key is the code filled to 12 bytes and the number set right in 5: "A1" and 10 give "A1",
    // ten blanks, three blanks and "10", 17 bytes in all.
    static std::string DetailKey(const std::string& code, int seq) {
        return FitBytes(code, 12) + PadLeft(Variant(int64_t(seq)), 5);
    }
    // Copy (the Copy command's source) of `keys` of `table` in `from`, pasted
    // onto row 1 of a panel of P1 showing `row`.
    void Copy(TProjInfo& from, std::vector<std::string> keys, const std::string& table, int cls) {
        KeyList k;
        k.items = std::move(keys);
        RecordCopySource(&from, k, table, nullptr, cls);
    }
    // A seq of 0 makes the target an item row of FILE2 with a blank number; another value makes it
    // a detail row of FILE1. The same copy source thus pastes as items or as lines depending on
    // this argument.
    bool PasteOnP1(const std::string& code, int seq) {
        rows_.assign(3, AList{});
        rows_[1].Code = FitBytes(code, 12);
        rows_[1].Seq = seq ? std::to_string(seq) : "";
        rows_[1].Source = seq ? "FILE1" : "FILE2";
        rows_[1].RecNo = 1;
        return PasteCopySource({p1_, &rows_, rows_[1].Source, nullptr, ClassN}, 1, 1);
    }
    // The child code of P1's detail line code/seq ("<none>" without the line).
    std::string ChildOf(const std::string& code, int seq) {
        TVynTable& d = p1_->Table(TblNCode1);
        return Seek(d, DetailKey(code, seq)) ? Str(d, "F_CODE1") : "<none>";
    }

    std::vector<AList> rows_; // the paste target's panel rows
    ItemEnginePorts oldEngine_;
    TSanVarList sanvars_; // the global-variable run's list, open over P1
    AnsweringForms forms_;
    CalcRunForms* oldForms_ = nullptr;
    MaterialConditionPort oldPort_;
    xbase::Settings saved_;
};

// Sizes the table and the parameter range together, so it must grow with each new family. Too
// small a number does not compile, and too large a one leaves an entry without functions.
constexpr size_t kFamilies = 21;

// A family is a name, a preparation that answers the path of the table to watch, the run with its
// answer for success, and a check of the result. The check shows that the run did its work
// although the other user tried to write in the middle of it.
TEST_P(RunHoldTest, AnotherUsersWriteMidRunIsRefusedAndTheRunFinishes) {
    auto& t = *this;
    // This and the states below are filled by a preparation and used by the run after it, so they
    // have to live outside both lambdas.
    KeyList keys; // the codes a dialog run was opened on
    TSubCopyState subCopy;
    TSubReplaceState subReplace;
    TCodeChAddState codeChange;
    TNaeIlUpdateState billUpdate;
    TSurangIlUpdateState takeOffUpdate;
    // The whole table is built for each parameter, but only the chosen entry's functions are
    // called, so one family's rows never mix with another's.
    const vyntest::HeldRun families[kFamilies] = {
        {"take-off calculation",
         [&] {
             TVynTable& q = t.p1_->Table(TblQCode);
             // The stored 99 is wrong on purpose: only a calculation that writes its result can
             // turn it into the 6 of the formula 2 * 3.
             AddRow(q, {{"F_CODE", "Q1"}, {"F_QTY", "99"}});
             EXPECT_EQ(q.Data().WriteMemo("F_MEMO", "QTY = 2 * 3"), xbase::Status::Ok);
             EXPECT_EQ(q.Data().Commit(), xbase::Status::Ok);
             return q.Data().Path();
         },
         [&] {
             // The answer comes from the error list, which stays empty when the formula was worked
             // out.
             CalcQuantities(*t.p1_, "");
             return CalcErrorList.empty();
         },
         [&] {
             ASSERT_TRUE(Seek(t.p1_->Table(TblQCode), FitBytes("Q1", 12)));
             EXPECT_DOUBLE_EQ(Num(t.p1_->Table(TblQCode), "F_QTY"), 6);
         }},
        {"whole-project calculation", [&] { return t.Bill(*t.p1_, TblNCode1); },
         [&] { return CalculateWholeProject(*t.p1_) && CalcErrorList.empty(); },
         [&] { t.ExpectItemLabour(5); }},
        {"item calculation", [&] { return t.Bill(*t.p1_, TblNCode2); },
         [&] {
             // The calculation is told which record to work on by its number, so the list must
             // stand on A1 before RecNo is read.
             TVynTable& list = t.p1_->Table(TblNCode2);
             return Seek(list, FitBytes("A1", 12)) &&
                    CalcCurrentItem(*t.p1_, ClassN, TblNCode2, 1, list.RecNo(), "1", "");
         },
         [&] { t.ExpectItemLabour(5); }},
        {"work macro", [&] { return t.Bill(*t.p1_, TblNCode2); },
         [&] {
             // The macro is started directly here, so the test itself empties the error list and
             // registers the formula functions beforehand.
             CalcErrorList.clear();
             RegisterFormulaFunctions(2);
             return RunWorkMacro(*t.p1_, t.p1_->Table(TblNCode2), ClassN, {FitBytes("A1", 12)},
                                 "AUTO = \"N\"") == 1;
         },
         [&] {
             ASSERT_TRUE(Seek(t.p1_->Table(TblNCode2), FitBytes("A1", 12)));
             EXPECT_EQ(Str(t.p1_->Table(TblNCode2), "F_AUTO"), "N");
         }},
        {"item delete", [&] { return t.Bill(*t.p1_, TblNCode1); },
         [&] {
             // The count must be above 0 too, so a run that succeeds without deleting anything
             // does not pass.
             int deleted = 0;
             return DeleteItemAndLines(*t.p1_, ClassN, "A1", deleted) && deleted > 0;
         },
         [&] {
             EXPECT_FALSE(Seek(t.p1_->Table(TblNCode2), FitBytes("A1", 12)));
             EXPECT_FALSE(Seek(t.p1_->Table(TblNCode1), DetailKey("A1", 10)));
         }},
        {"line renumbering", [&] { return t.Bill(*t.p1_, TblNCode1); },
         [&] {
             return Seek(t.p1_->Table(TblNCode1), DetailKey("A1", 10)) &&
                    RenumberSeq(*t.p1_, ClassN, "A1", 10, 20, 100, 10);
         },
         [&] {
             EXPECT_TRUE(Seek(t.p1_->Table(TblNCode1), DetailKey("A1", 100)));
             EXPECT_TRUE(Seek(t.p1_->Table(TblNCode1), DetailKey("A1", 110)));
             EXPECT_FALSE(Seek(t.p1_->Table(TblNCode1), DetailKey("A1", 10)));
         }},
        {"lines pasted below a line",
         [&] {
             t.Copy(*t.p1_, {DetailKey("A1", 10)}, "FILE1", ClassN);
             return t.Bill(*t.p1_, TblNCode1);
         },
         [&] { return t.PasteOnP1("A1", 20); },
         [&] {
             EXPECT_EQ(t.ChildOf("A1", 30), "L002");
             EXPECT_EQ(t.ChildOf("A1", 20), "");
         }},
        {"items pasted into another project",
         [&] {
             AddRow(t.p2_->Table(TblNCode2), {{"F_CODE", "B1"}});
             AddRow(t.p2_->Table(TblNCode1),
                    {{"F_CODE", "B1"}, {"F_SEQ", "10"}, {"F_CODE1", "L002"}});
             t.Copy(*t.p2_, {FitBytes("B1", 12)}, "FILE2", ClassN);
             // Answers are queued before the run, because the question comes up while it is going
             // on.
             t.msgs_.QueueAnswer(MsgButton::No); // without related codes
             // The item table is watched here, though the paste writes lines as well; the check
             // looks at both.
             return t.Bill(*t.p1_, TblNCode2);
         },
         [&] { return t.PasteOnP1("A1", 0); },
         [&] {
             EXPECT_TRUE(Seek(t.p1_->Table(TblNCode2), FitBytes("B1", 12)));
             EXPECT_EQ(t.ChildOf("B1", 10), "L002");
         }},
        {"items pasted as lines",
         [&] {
             const std::string path = t.Bill(*t.p1_, TblNCode1);
             AddRow(t.p1_->Table(TblNCode2), {{"F_CODE", "B1"}});
             // An item copied from FILE2 and pasted on a detail row becomes a line that has the
             // item as its child code.
             t.Copy(*t.p1_, {FitBytes("B1", 12)}, "FILE2", ClassN);
             return path;
         },
         [&] { return t.PasteOnP1("A1", 10); },
         [&] {
             EXPECT_EQ(t.ChildOf("A1", 20), "B1");
             EXPECT_EQ(t.ChildOf("A1", 30), "");
         }},
        {"price codes pasted as lines",
         [&] {
             // The copied key is a price code of the labour table, not an item, so the class goes
             // with it as ClassL.
             t.Copy(*t.p1_, {FitBytes("L002", 12)}, "LCODE", ClassL);
             t.msgs_.QueueAnswer(MsgButton::Ok); // the announcement
             return t.Bill(*t.p1_, TblNCode1);
         },
         [&] { return t.PasteOnP1("A1", 20); }, [&] { EXPECT_EQ(t.ChildOf("A1", 30), "L002"); }},
        {"child codes copied from another project",
         [&] {
             t.Fill(*t.p1_);
             AddRow(t.p1_->Table(TblNCode1),
                    {{"F_CODE", "A1"}, {"F_SEQ", "30"}, {"F_CODE1", "M5"}});
             // The other user needs a record to try to write, so the watched table gets a row of
             // its own before the run.
             AddFull(t.p1_->Table(TblMCode), "M009", "T", 1);
             AddFull(t.p2_->Table(TblMCode), "M5", "S", 10);
             // The key of a detail line is led by the letter "N" here, unlike the plain keys used
             // for a paste.
             EXPECT_TRUE(InitSubCopy(subCopy, *t.p1_, ClassN, {"N" + DetailKey("A1", 30)}));
             return t.p1_->Table(TblMCode).Data().Path();
         },
         [&] { return RunSubCopy(subCopy, 1, false); },
         [&] { EXPECT_FALSE(Read(t.p1_->Table(TblMCode), "M5").empty()); }},
        {"child code replaced",
         [&] {
             const std::string path = t.Bill(*t.p1_, TblNCode1);
             AddFull(t.p1_->Table(TblMCode), "M5", "S", 10);
             EXPECT_TRUE(t.p1_->SeekExact(TblNCode1, DetailKey("A1", 10)));
             EXPECT_TRUE(InitSubReplace(subReplace, *t.p1_, ClassN));
             return path;
         },
         [&] { return RunSubReplace(subReplace, ReplaceInProject, "L002", "M5"); },
         [&] { EXPECT_EQ(t.ChildOf("A1", 10), "M5"); }},
        {"code change",
         [&] {
             t.Fill(*t.p1_);
             keys = Keys({"L002"});
             // The rows to edit are there only after the form's show step, so the new code is
             // entered last. The guard keeps an empty list from being indexed; the check then
             // fails for want of L003.
             EXPECT_TRUE(InitCodeChange(codeChange, *t.p1_, keys, ClassL));
             CodeChangeFormShow(codeChange);
             if (!codeChange.rows.empty()) codeChange.rows[0].newCode = "L003";
             return t.p1_->Table(TblNCode1).Data().Path();
         },
         [&] { return RunCodeChange(codeChange); },
         [&] {
             // A changed code must arrive in both places: in its own price table and in the bill
             // line that uses it.
             EXPECT_FALSE(Read(t.p1_->Table(TblLCode), "L003").empty());
             EXPECT_EQ(t.ChildOf("A1", 10), "L003");
         }},
        {"bill update from another project",
         [&] {
             const std::string path = t.Bill(*t.p1_, TblNCode1);
             AddRow(t.p2_->Table(TblNCode2), {{"F_CODE", "A1"}});
             AddRow(t.p2_->Table(TblNCode1),
                    {{"F_CODE", "A1"}, {"F_SEQ", "10"}, {"F_CODE1", "M7"}});
             keys = Keys({"A1"});
             EXPECT_TRUE(InitNaeIlUpdate(billUpdate, *t.p1_, keys, ClassN));
             t.msgs_.QueueAnswer(MsgButton::Ok);
             return path;
         },
         [&] { return RunNaeIlUpdate(billUpdate, "P2"); },
         [&] {
             EXPECT_EQ(t.ChildOf("A1", 10), "M7");
             EXPECT_EQ(t.ChildOf("A1", 20), "<none>");
         }},
        {"take-off delete",
         [&] {
             // Q2 is not selected and must survive, which shows that the run deletes the chosen
             // code alone.
             for (const char* c : {"Q2", "Q1"})
                 AddRow(t.p1_->Table(TblQCode), {{"F_CODE", c}});
             t.msgs_.QueueAnswer(MsgButton::Yes);
             return t.p1_->Table(TblQCode).Data().Path();
         },
         [&] {
             int deleted = 0;
             return DeleteSelectedQCodes(*t.p1_, Keys({"Q1"}), deleted) && deleted == 1;
         },
         [&] {
             EXPECT_TRUE(Read(t.p1_->Table(TblQCode), "Q1").empty());
             EXPECT_FALSE(Read(t.p1_->Table(TblQCode), "Q2").empty());
         }},
        {"take-off copy",
         [&] {
             // Q9 plays no part in the copy; it gives the other user a record to try while Q1 is
             // still missing from P1.
             AddRow(t.p1_->Table(TblQCode), {{"F_CODE", "Q9"}});
             AddRow(t.p2_->Table(TblQCode), {{"F_CODE", "Q1"}, {"F_DES", "FROM P2"}});
             t.msgs_.QueueAnswer(MsgButton::No); // without related codes
             return t.p1_->Table(TblQCode).Data().Path();
         },
         [&] { return CopyQCodesBetween(t.p2_, Keys({"Q1"}), t.p1_); },
         [&] { EXPECT_EQ(Read(t.p1_->Table(TblQCode), "Q1")["F_DES"], "FROM P2"); }},
        {"take-off update from another project",
         [&] {
             // Both projects have Q1 with different texts, so "NEW" in P1 can only have come from
             // P2.
             AddRow(t.p1_->Table(TblQCode), {{"F_CODE", "Q1"}, {"F_DES", "OLD"}});
             AddRow(t.p2_->Table(TblQCode), {{"F_CODE", "Q1"}, {"F_DES", "NEW"}});
             EXPECT_TRUE(InitSurangIlUpdate(takeOffUpdate, *t.p1_, {FitBytes("Q1", 12)}));
             t.msgs_.QueueAnswer(MsgButton::Ok);
             return t.p1_->Table(TblQCode).Data().Path();
         },
         [&] { return RunSurangIlUpdate(takeOffUpdate, "P2"); },
         [&] { EXPECT_EQ(Read(t.p1_->Table(TblQCode), "Q1")["F_DES"], "NEW"); }},
        {"resource delete",
         [&] {
             for (const char* c : {"M001", "M002"})
                 AddFull(t.p1_->Table(TblMCode), c, "S", 10);
             // One answer is queued for two materials, as the question is asked for the selection
             // and not for each code.
             t.msgs_.QueueAnswer(MsgButton::Yes);
             return t.p1_->Table(TblMCode).Data().Path();
         },
         [&] {
             int deleted = 0;
             return DeleteSelectedMaterials(*t.p1_, Keys({"M001", "M002"}), deleted) &&
                    deleted == 2;
         },
         [&] {
             EXPECT_TRUE(Read(t.p1_->Table(TblMCode), "M001").empty());
             EXPECT_TRUE(Read(t.p1_->Table(TblMCode), "M002").empty());
         }},
        {"resource copy",
         [&] {
             // M009 is there before the run for the other user to try; M001 arrives only with the
             // copy.
             AddFull(t.p1_->Table(TblMCode), "M009", "T", 1);
             AddFull(t.p2_->Table(TblMCode), "M001", "S", 10);
             return t.p1_->Table(TblMCode).Data().Path();
         },
         [&] {
             KeyList keys = Keys({"M001"});
             return CopySelectedMaterialsToProject({t.p2_, &keys, "MCODE"}, *t.p1_);
         },
         [&] {
             // Compared with the source row instead of a fixed figure, so the check holds whatever
             // price AddFull lays down.
             EXPECT_EQ(Read(t.p1_->Table(TblMCode), "M001").at("F_MA1"),
                       Read(t.p2_->Table(TblMCode), "M001").at("F_MA1"));
         }},
        {"unit-price switch",
         [&] {
             AddFull(t.p1_->Table(TblLCode), "L001", "S", 100);
             t.msgs_.QueueAnswer(MsgButton::Ok);
             return t.p1_->Table(TblLCode).Data().Path();
         },
         [&] {
             PriceSwitch s;
             // The state is set up for the labour price "LA" of the one selected code before Run
             // is called.
             s.InitPriceSwitch(*t.p1_, Keys({"L001"}), "LA", false, "");
             return s.Run(0, 1, false, false, false) == PriceSwitch::Result::Done;
         },
         [&] {
             const Row r = Read(t.p1_->Table(TblLCode), "L001");
             EXPECT_EQ(r.at("F_LA2"), r.at("F_LA1"));
         }},
        {"global-variable copy",
         [&] {
             {
                 // The inner block closes P2's list before the run, which opens that project's
                 // variables by itself.
                 TSanVarList from;
                 EXPECT_TRUE(from.Open(t.p2_->ProjPath));
                 EXPECT_TRUE(from.Add({"B", 'N', 2, "", ""}));
             }
             // P1's list stays open as a member, because the run adds to this very list and the
             // check reads it afterwards.
             EXPECT_TRUE(t.sanvars_.Open(t.p1_->ProjPath));
             EXPECT_TRUE(t.sanvars_.Add({"A", 'N', 1, "", ""}));
             // The list is opened by folder, so the path to watch is looked up by file name, in
             // whatever case it was written.
             return FindFileNoCase(t.p1_->ProjPath, "SANVAR.DBF");
         },
         [&] {
             TGlobalCopyState s;
             return InitGlobalCopy(s, *t.p1_) && RunGlobalCopy(s, "P2", t.sanvars_);
         },
         [&] { EXPECT_TRUE(t.sanvars_.ExistsVarName("B")); }},
    };

    vyntest::ExpectRunHoldsTable(families[GetParam()]);
}

// Gives each family a test of its own, so that one failing run does not hide the others and each
// starts from a fresh fixture.
INSTANTIATE_TEST_SUITE_P(EveryRun, RunHoldTest, ::testing::Range<size_t>(0, kFamilies));

} // namespace
