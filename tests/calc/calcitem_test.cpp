// F3 on a small project: item mode with and without sub-items, the bill
// item's choice, F_AUTO "N", line mode with nested items, take-off links and
// groups, and loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "calc/calcitem.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "calc/wholecalc.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projectrows.h"
#include "support/failingwrites.h"
#include "support/fulldisk.h"
#include "support/projectdump.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "support/syscallsweep.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

namespace {

using namespace vyn;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

// The dialog answered from a script: 0 cancels, 1 or 2 is the choice.
class FakeForms : public CalcRunForms {
public:
    void ShowItemChoice() override {
        ++shown;
        CalcItemChoiceDone = false;
        if (answer == 0) return;
        CalcItemChoice = answer;
        CalcItemChoiceDone = true;
    }
    void ShowCalcOptions(CalcOptions& o) override {
        ++optionsShown;
        if (!options) return;
        o = *options;
        o.Confirmed = false;
        AcceptCalcOptions(o);
    }
    int answer = 1;
    int shown = 0;
    std::optional<CalcOptions> options; // unset: cancel
    int optionsShown = 0;
};

// Asks for a stop when the amount phase has taken `stopAt` steps.
class StoppingView : public CalcProgressView {
public:
    explicit StoppingView(int stopAt) : stopAt_(stopAt) {}
    bool Show(const CalcProgressState&) override { return true; }
    void Update(const CalcProgressState& s) override {
        if (s.amountCurrent && s.position == stopAt_) CancelRequested = true;
    }
    void Hide() override {}
    void Close() override {}

private:
    int stopAt_;
};

// Asks for a stop when the numbering has taken `stopAt` steps, and counts
// the numbering's steps in `steps` (from 0 for each window).
class NumberingStopView : public CalcProgressView {
public:
    NumberingStopView(const int& stopAt, int& steps) : stopAt_(stopAt), steps_(steps) {
        steps_ = 0;
    }
    bool Show(const CalcProgressState&) override { return true; }
    void Update(const CalcProgressState& s) override {
        if (!s.numberCurrent || s.position == position_) return; // not a step
        position_ = s.position;
        if (++steps_ == stopAt_) CancelRequested = true;
    }
    void Hide() override {}
    void Close() override {}

private:
    const int& stopAt_;
    int& steps_;
    int position_ = -1;
};

class CalcItemTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ProjectTest::SetUp();
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        Add(TblLCode, {T("F_CODE", "L002"), N("F_LA1", 1)});
        // H1 = 2 (two days of L002), H2 = 3 x H1, A1 = 1 x H2 + 5 days.
        Item(TblHCode2, "H1", 10);
        Line(TblHCode1, "H1", 10, "L002", 2);
        Item(TblHCode2, "H2", 10);
        Line(TblHCode1, "H2", 10, "H1", 3);
        Item(TblNCode2, "A1", 100);
        Line(TblNCode1, "A1", 10, "H2", 1);
        Line(TblNCode1, "A1", 20, "L002", 5);
        SetCalcRunForms(&forms);
        RegisterFormulaFunctions(1);
        CalcErrorList.clear();
    }
    void TearDown() override {
        SetCalcRunForms(nullptr);
        ASSERT_TRUE(FreeCalcWorkTable());
        CalcErrorList.clear();
        QuietItemCalc = false;
        CancelRequested = false;
        SetCalcProgressFactory(nullptr);
        SetFieldProvider(nullptr);
        MacroEngine().ClearVariables();
    }
    void Item(int table, const std::string& code, double la, const char* autoMark = "Y") {
        Add(table, {T("F_CODE", code), T("F_AUTO", autoMark), N("F_LA", la)});
    }
    void Line(int table, const std::string& code, int seq, const std::string& child, double qty,
              const std::string& des = "") {
        Add(table, {T("F_CODE", code), N("F_SEQ", seq), T("F_CODE1", child), T("F_DES", des),
                    T("F_TUNIT", child[0] == 'L' ? "D" : ""), N("F_QQTY", qty), N("F_QINC", 100),
                    N("F_TMOD", 100), N("F_TQTY", 100), N("F_QVAL", 100)});
    }
    uint32_t ListRec(int table, const std::string& code) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(PadRight(Variant(code), CodeWidth), false)) << code;
        return t.RecNo();
    }
    uint32_t LineRec(int table, const std::string& code, int seq) {
        TVynTable& t = p.Table(table);
        EXPECT_TRUE(t.Engine().Seek(
            PadRight(Variant(code), CodeWidth) + PadLeft(Variant(int64_t(seq)), 5), false))
            << code << seq;
        return t.RecNo();
    }
    double ListLA(int table, const std::string& code) {
        ListRec(table, code);
        return p.Table(table).Data().GetDouble("F_LA");
    }
    double LineField(int table, const std::string& code, int seq, const char* field = "F_LA") {
        LineRec(table, code, seq);
        return p.Table(table).Data().GetDouble(field);
    }
    // F3 on a list item of the class.
    void F3Item(int codeClass, const std::string& code) {
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        EXPECT_TRUE(CalcCurrentItem(p, codeClass, list, 1, ListRec(list, code), "1", ""));
    }
    // F3 on a detail line.
    void F3Line(int codeClass, const std::string& code, int seq) {
        int detail = 0, list = 0;
        TablesOfClass(codeClass, detail, list);
        EXPECT_TRUE(CalcCurrentItem(p, codeClass, detail, LineRec(detail, code, seq),
                                    ListRec(list, code), "1", ""));
    }
    std::string Errors() {
        std::string out;
        for (const TVynError& e : CalcErrorList)
            out += e.Text + "|" + std::to_string(e.Class) + "\n";
        return out;
    }

    FakeForms forms;
    vyntest::TempHome home;
    ScriptedMessages messages;
};

// F3 on an item and on a line with each of its syncs failed in turn (EIO,
// ENOSPC): the failure is told naming the file, and every figure the next
// open finds is as before the run or as after it.
TEST_F(CalcItemTest, EveryFailedSyncIsToldNamingTheFile) {
    namespace fs = std::filesystem;
    auto figures = [&] {
        std::map<std::string, std::string> out;
        for (int t : {TblNCode1, TblNCode2, TblHCode1, TblHCode2}) {
            TVynTable& table = p.Table(t);
            xbase::Table& r = table.Data();
            for (uint32_t rec = 1; rec <= r.Count(); ++rec) {
                table.Go(rec);
                out[std::to_string(t) + Trim(r.GetString("F_CODE")) + " " +
                    Trim(r.GetString("F_SEQ"))] = r.GetString("F_LA") + "/" + r.GetString("F_CALC");
            }
        }
        return out;
    };
    vyntest::TempDir start;
    ASSERT_TRUE(p.Open(false));
    for (const auto& e : fs::directory_iterator(dir.path()))
        fs::copy_file(e.path(), start.path() / e.path().filename());
    auto restart = [&] {
        ASSERT_TRUE(p.Open(false));
        for (const auto& e : fs::directory_iterator(start.path()))
            fs::copy_file(e.path(), dir.path() / e.path().filename(),
                          fs::copy_options::overwrite_existing);
        ASSERT_TRUE(p.Open(true));
        CalcErrorList.clear();
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"item",
         [&] { CalcCurrentItem(p, ClassN, TblNCode2, 1, ListRec(TblNCode2, "A1"), "1", ""); }},
        {"line",
         [&] {
             CalcCurrentItem(p, ClassN, TblNCode1, LineRec(TblNCode1, "A1", 20),
                             ListRec(TblNCode2, "A1"), "1", "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const auto before = figures();
        const uint64_t from = xbase::SyncCount();
        c.run();
        const int syncs = int(xbase::SyncCount() - from);
        ASSERT_TRUE(CalcErrorList.empty()) << Errors();
        const auto after = figures();
        ASSERT_NE(before, after);
        ASSERT_GT(syncs, 0);
        for (const int error : {EIO, ENOSPC})
            for (int k = 0; k < syncs; ++k) {
                SCOPED_TRACE("sync " + std::to_string(k + 1) + (error == EIO ? " EIO" : " ENOSPC"));
                restart();
                const size_t shown = messages.shown().size();
                xbase::FailSyncsForTests(1, k, error);
                c.run();
                xbase::FailSyncsForTests(0);
                std::string told;
                for (size_t i = shown; i < messages.shown().size(); ++i)
                    told += messages.shown()[i].text + "\n";
                told += Errors();
                std::string upper = UpperAscii(told);
                EXPECT_TRUE(upper.find(".DBF") != std::string::npos ||
                            upper.find(".CDX") != std::string::npos ||
                            upper.find(".FPT") != std::string::npos)
                    << "the failed file is not named:\n"
                    << told;
                ASSERT_TRUE(p.Open(false));
                ASSERT_TRUE(p.Open(true));
                for (const auto& [row, value] : figures())
                    EXPECT_TRUE(value == before.at(row) || value == after.at(row))
                        << row << " holds " << value << " (before " << before.at(row) << ", after "
                        << after.at(row) << ")\n"
                        << told;
            }
    }
}

TEST_F(CalcItemTest, ItemModeByChoiceAndKind) {
    struct Case {
        const char* what;
        int codeClass;
        const char* code;
        int answer; // dialog: 0 cancel
        int shown;  // times the dialog showed
        double a1, h2, h1;
    } cases[] = {
        {"bill item alone: the children's stored amounts", ClassN, "A1", 1, 1, 15, 10, 10},
        {"bill item with sub-items, each after its own", ClassN, "A1", 2, 1, 11, 6, 2},
        {"unit-price item: never asked, sub-items first", ClassH, "H2", 1, 0, 100, 6, 2},
        {"cancel: nothing computed", ClassN, "A1", 0, 1, 100, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [table, code, la] :
             {std::tuple{TblNCode2, "A1", 100.0}, std::tuple{TblHCode2, "H2", 10.0},
              std::tuple{TblHCode2, "H1", 10.0}}) {
            ListRec(table, code);
            ASSERT_EQ(p.Table(table).Data().PutDouble("F_LA", la), xbase::Status::Ok);
            ASSERT_EQ(p.Table(table).Data().Commit(), xbase::Status::Ok);
        }
        forms.answer = c.answer;
        forms.shown = 0;
        F3Item(c.codeClass, c.code);
        EXPECT_EQ(forms.shown, c.shown);
        EXPECT_EQ(Errors(), "");
        EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), c.a1);
        EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), c.h2);
        EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), c.h1);
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(CalcItemTest, QuietCalculationAsksNothing) {
    QuietItemCalc = true;
    QuietItemChoice = 1;
    F3Item(ClassN, "A1");
    EXPECT_EQ(forms.shown, 0);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 15);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 10);
}

TEST_F(CalcItemTest, ManualItemAsksAfterTheRun) {
    ListRec(TblNCode2, "A1");
    ASSERT_EQ(p.Table(TblNCode2).Data().PutString("F_AUTO", "N"), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblNCode2).Data().Commit(), xbase::Status::Ok);
    forms.answer = 2;
    messages.QueueAnswer(MsgButton::No);
    F3Item(ClassN, "A1");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              Cp(u8"자동계산 일위대가가 아닙니다.\r계산된 금액으로 갱신 할까요 ?"));
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100); // No keeps the stored amounts
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 6);   // while its sub-items are updated

    messages.QueueAnswer(MsgButton::Yes);
    F3Item(ClassN, "A1");
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 11);
    EXPECT_EQ(p.Table(TblNCode2).Data().GetString("F_CALC"), "Y");

    // Without detail lines nothing is asked and the amounts stay.
    Item(TblNCode2, "A9", 7, "N");
    F3Item(ClassN, "A9");
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A9"), 7);
}

TEST_F(CalcItemTest, LineWithNestedItemComputesItFirst) {
    F3Line(ClassN, "A1", 10);
    EXPECT_EQ(forms.shown, 0);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), 2);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H2"), 6);
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 10), 6);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100); // the item is not rewritten in line mode
}

TEST_F(CalcItemTest, MissingTakeoffIsReportedAndTheLineKeepsItsQuantity) {
    Add(TblQCode, {T("F_CODE", "Q001"), N("F_QTY", 7)});
    LineRec(TblNCode1, "A1", 20);
    ASSERT_EQ(p.Table(TblNCode1).Data().PutString("F_QCODE", "Q009"), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    F3Line(ClassN, "A1", 20);
    EXPECT_EQ(Errors(), "A1           20" + Cp(u8"에 수량산출[Q009]를 찾을 수 없음") + "|6\n");
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20), 5);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 100);
    EXPECT_EQ(vyntest::ReadBytes(ErrorFilePath(ErrorKind::Calc)).substr(0, 15), "A1           20");

    // Found: the link applies whatever the update option says.
    LineRec(TblNCode1, "A1", 20);
    ASSERT_EQ(p.Table(TblNCode1).Data().PutString("F_QCODE", "Q001"), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    QtyAutoUpdate = false;
    F3Line(ClassN, "A1", 20);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20, "F_QQTY"), 7);
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A1", 20), 7);
}

TEST_F(CalcItemTest, SummaryAndHeadingGroups) {
    // A "." header over two dotted lines up to the next header, then lines
    // closed by a ">" heading.
    Item(TblHCode2, "H5", 0);
    Line(TblHCode1, "H5", 10, "", 0, ".SUM");
    Line(TblHCode1, "H5", 20, "H1", 1, "..a");
    Line(TblHCode1, "H5", 30, "L002", 4, "..b");
    Line(TblHCode1, "H5", 35, "", 0, ".NEXT");
    Line(TblHCode1, "H5", 40, "L002", 1);
    Line(TblHCode1, "H5", 50, "L002", 2);
    Line(TblHCode1, "H5", 60, "", 0, ">HEAD");
    F3Line(ClassH, "H5", 10);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H1"), 2); // the nested item first
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 20), 2);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 30), 4);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 10), 6);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 40), 0); // outside both runs so far

    F3Line(ClassH, "H5", 60);
    EXPECT_EQ(Errors(), "");
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 40), 1);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 60), 9); // every line since the item began
}

// A nested item of a summary group that cannot be computed (here its work
// table cannot be made, which a box tells): the header keeps what it held,
// never a sum of what the item held before.
TEST_F(CalcItemTest, ANestedItemNotComputedLeavesTheGroupSum) {
    Item(TblHCode2, "H5", 0);
    Line(TblHCode1, "H5", 10, "", 0, ".SUM");
    Line(TblHCode1, "H5", 20, "H1", 1, "..a");
    Line(TblHCode1, "H5", 30, "L002", 4, "..b");
    std::filesystem::remove_all(WorkDir());
    vyntest::WriteBytes(WorkDir(), "not a folder");
    const size_t shown = messages.shown().size();
    F3Line(ClassH, "H5", 10);
    EXPECT_DOUBLE_EQ(LineField(TblHCode1, "H5", 10), 0);
    ASSERT_GT(messages.shown().size(), shown);
    EXPECT_EQ(messages.shown()[shown].text,
              PathText(WorkDir() / "CCIJ.DBF") + "\r" + xbase::StatusText(xbase::Status::IoError));
}

TEST_F(CalcItemTest, MakeCalcOrderEdges) {
    BeginCalc(p);
    // A kept item is not computed for a line.
    Item(TblHCode2, "H7", 9, "N");
    Line(TblHCode1, "H7", 10, "L002", 4);
    EXPECT_TRUE(MakeCalcOrder(p, "H7", "1", false, false, ""));
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H7"), 9);
    // Two items that use each other: both pairs reported.
    Item(TblHCode2, "H8", 0);
    Line(TblHCode1, "H8", 10, "H9", 1);
    Item(TblHCode2, "H9", 0);
    Line(TblHCode1, "H9", 10, "H8", 1);
    EXPECT_FALSE(MakeCalcOrder(p, "H8", "2", false, false, ""));
    EXPECT_NE(Errors().find("H8          <-->H9"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("H9          <-->H8"), std::string::npos) << Errors();
    // An unknown code: error 1.
    CalcErrorList.clear();
    EXPECT_FALSE(MakeCalcOrder(p, "H404", "2", false, false, ""));
    EXPECT_EQ(CalcErrorList.size(), 1u);
    // A work table that cannot be made stops the run with the message: the
    // file and the true reason (no other user holds it).
    CalcErrorList.clear();
    std::filesystem::remove_all(WorkDir());
    vyntest::WriteBytes(WorkDir(), "not a folder");
    EXPECT_FALSE(MakeCalcOrder(p, "H1", "2", false, false, ""));
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text,
              PathText(WorkDir() / "CCIJ.DBF") + "\r" + xbase::StatusText(xbase::Status::IoError));
}

// Each write of the calculation's work table and of its index refused in
// turn while a walk makes them (the table is made three times: at the
// walk's start, with the relations, with the walk's last rows): the walk
// stops and names the file that refused the write and why (the table's
// header marks the index as its own while the index is built).
TEST_F(CalcItemTest, AWorkTableWriteRefusedStopsTheWalkNamingTheFile) {
    for (const std::string file : {"CCIJ.DBF", "CCIJ.CDX"}) {
        const int refused = vyntest::RefuseEachWrite(
            file, messages,
            [&] {
                CalcErrorList.clear();
                return MakeCalcOrder(p, "H1", "2", false, false, "");
            },
            [&](bool ok, const std::string& told) {
                EXPECT_FALSE(ok) << told;
                EXPECT_NE(
                    told.find("/TEMP/" + file + "\r" + xbase::StatusText(xbase::Status::IoError)),
                    std::string::npos)
                    << told;
            },
            [&] { return Errors(); });
        std::printf("%s: %d writes refused\n", file.c_str(), refused);
        EXPECT_GT(refused, 0) << file;
    }
}

// ---- the whole-project run ----

TEST_F(CalcItemTest, OptionChecks) {
    struct Case {
        const char* what;
        CalcOptions in;
        MsgButton answer; // to the quantity question
        bool closes, qtyUpdate;
        const char8_t* shown;
    } cases[] = {
        {"nothing chosen",
         {false, false, false, false, false, false, false, 0},
         MsgButton::None,
         false,
         false,
         u8"계산할 항목을 선택하십시오"},
        {"numbering only",
         {false, false, false, false, false, false, true, 0},
         MsgButton::None,
         true,
         false,
         u8""},
        {"quantity question cancelled",
         {false, false, true, true, true, true, true, 0},
         MsgButton::Cancel,
         false,
         true,
         u8"수량산출서와 연결된 내역서의 수량을 갱신하겠습니까?"},
        {"quantities not refreshed",
         {false, false, true, true, true, true, true, 0},
         MsgButton::No,
         true,
         false,
         u8"수량산출서와 연결된 내역서의 수량을 갱신하겠습니까?"},
        {"quantities refreshed",
         {false, false, true, true, true, true, true, 0},
         MsgButton::Yes,
         true,
         true,
         u8"수량산출서와 연결된 내역서의 수량을 갱신하겠습니까?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessages msgs;
        msgs.QueueAnswer(c.answer);
        CalcOptions o = c.in;
        EXPECT_EQ(AcceptCalcOptions(o), c.closes);
        EXPECT_EQ(o.Confirmed, c.closes);
        EXPECT_EQ(o.QtyUpdate, c.qtyUpdate);
        EXPECT_EQ(msgs.shown().empty() ? std::string() : msgs.shown()[0].text, Cp(c.shown));
    }
}

class WholeRunTest : public CalcItemTest {
protected:
    void SetUp() override {
        CalcItemTest::SetUp();
        // A1 uses H3 then H1; H3 uses H2; H4 (kind A) and H9 are used by no bill item.
        Line(TblNCode1, "A1", 30, "H3", 1);
        Line(TblNCode1, "A1", 40, "H1", 1);
        Item(TblHCode2, "H3", 0);
        Line(TblHCode1, "H3", 10, "H2", 1);
        SetField(TblHCode2, "H3", "F_TF", "T");
        Item(TblHCode2, "H4", 0);
        SetField(TblHCode2, "H4", "F_TF", "A");
        Item(TblHCode2, "H9", 0);
        // Line 10 (H2) becomes a text line: the bill uses H3, then H1.
        LineRec(TblNCode1, "A1", 10);
        ASSERT_EQ(p.Table(TblNCode1).Data().PutString("F_CODE1", ""), xbase::Status::Ok);
        ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    }
    void SetField(int table, const std::string& code, const char* field, const std::string& v) {
        ListRec(table, code);
        ASSERT_EQ(p.Table(table).Data().PutString(field, v), xbase::Status::Ok);
        ASSERT_EQ(p.Table(table).Data().Commit(), xbase::Status::Ok);
    }
    std::string Field(int table, const std::string& code, const char* field) {
        ListRec(table, code);
        return p.Table(table).Data().GetString(field);
    }
    // "code:F_TFNO/F_TFNOS/F_PROJ" of the analyses.
    std::string Numbers() {
        std::string out;
        for (const char* c : {"H1", "H2", "H3", "H4", "H9"})
            out += std::string(c) + ":" + Trim(Field(TblHCode2, c, "F_TFNO")) + "/" +
                   Trim(Field(TblHCode2, c, "F_TFNOS")) + "/" + Field(TblHCode2, c, "F_PROJ") + " ";
        return out;
    }
    // "code seq>child unit/form" of every line, in the order of the lines.
    std::vector<std::string> LineMarks() {
        std::vector<std::string> out;
        for (int t : {TblNCode1, TblHCode1}) {
            TVynTable& d = p.Table(t);
            for (d.GoTop(); !d.Eof(); d.Skip(1)) {
                const xbase::Table& r = d.Data();
                out.push_back(r.GetString("F_CODE") + r.GetString("F_SEQ") + ">" +
                              r.GetString("F_CODE1") + " " + r.GetString("F_TUNIT") + "/" +
                              r.GetString("F_FORM"));
            }
        }
        return out;
    }
    void MarkLinesStale() {
        for (int t : {TblNCode1, TblHCode1}) {
            TVynTable& d = p.Table(t);
            for (d.GoTop(); !d.Eof(); d.Skip(1)) {
                ASSERT_EQ(d.Data().PutString("F_TUNIT", "X"), xbase::Status::Ok);
                ASSERT_EQ(d.Data().PutString("F_FORM", "XXXXXX"), xbase::Status::Ok);
                ASSERT_EQ(d.Data().Commit(), xbase::Status::Ok);
            }
        }
    }
    static CalcOptions Options(bool amounts, bool numbering, int mode) {
        CalcOptions o;
        o.Bill = o.UnitPrice = o.Equipment = amounts;
        o.Numbering = numbering;
        o.Mode = mode;
        return o;
    }
};

// A settings table the run needs and cannot open stops the whole run and F3
// before anything is calculated, with a message naming the table.
TEST_F(WholeRunTest, ASettingsTableThatCannotBeOpenedStopsTheRun) {
    for (const char* table : {"SANVAR.DBF", "JUNG.DBF"}) {
        SCOPED_TRACE(table);
        vyntest::WriteBytes(dir.path() / table, "not a table");
        const std::string stop =
            std::string(table) + " 화일을 열 수 없어 계산을 중단합니다.\n" + PathText(dir.path());
        forms.options = Options(true, true, 0);
        EXPECT_FALSE(CalculateWholeProject(p));
        ASSERT_FALSE(messages.texts().empty());
        EXPECT_EQ(messages.texts().back(), stop);
        EXPECT_EQ(forms.optionsShown, 0);
        EXPECT_FALSE(CalcCurrentItem(p, ClassN, TblNCode2, 1, ListRec(TblNCode2, "A1"), "1", ""));
        EXPECT_EQ(messages.texts().back(), stop);
        EXPECT_EQ(ListLA(TblNCode2, "A1"), 100);
        std::filesystem::remove(dir.path() / table);
    }
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_NE(ListLA(TblNCode2, "A1"), 100);
}

TEST_F(WholeRunTest, NumberingModes) {
    struct Case {
        int mode;
        const char* numbers;
    } cases[] = {
        // bill order, level by level: H3 and H1 (the bill's lines), then H2 below H3
        {0, "H1:2//Y H2:3//Y H3:1//Y H4:4/1/N H9:5//N "},
        // code order: the list table's order
        {1, "H1:1//Y H2:2//Y H3:3//Y H4:4/1/N H9:5//N "},
        // depth-first: H3, what H3 uses, then H1
        {2, "H1:3//Y H2:2//Y H3:1//Y H4:4/1/N H9:5//N "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        forms.options = Options(false, true, c.mode);
        EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
        EXPECT_EQ(Numbers(), c.numbers);
        // The bill line using H3 carries its letter and number.
        LineRec(TblNCode1, "A1", 30);
        EXPECT_EQ(p.Table(TblNCode1).Data().GetString("F_TUNIT"), "T");
        EXPECT_EQ(p.Table(TblNCode1).Data().GetString("F_FORM"),
                  PadLeft(Variant(Field(TblHCode2, "H3", "F_TFNO")), 4) + "  ");
    }
}

// Breadth-first numbering follows an analysis memo's references, and the
// work table it leaves holds its pairs and ready rows in the order taken,
// found through its tags. After the amounts it takes the references the
// order build parsed, with the same outcome.
TEST_F(WholeRunTest, NumberingFollowsMemosAndLeavesItsWorkRows) {
    SetField(TblHCode2, "H1", "F_TF", "A");
    ListRec(TblHCode2, "H1");
    ASSERT_EQ(p.Table(TblHCode2).Data().WriteMemo("F_MEMO", "X=~H9~*2+~L002~"), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblHCode2).Data().Commit(), xbase::Status::Ok);
    for (const bool amounts : {false, true}) {
        SCOPED_TRACE(amounts ? "after the amounts" : "numbering alone");
        forms.options = Options(amounts, true, 0);
        EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
        // H9 is numbered through H1's memo, after the codes of the level above.
        EXPECT_EQ(Numbers(), "H1:2/1/Y H2:3//Y H3:1//Y H4:5/2/N H9:4//Y ");
        // In record order, through CC_IJ and through CC_J.
        const std::vector<std::string> rows = vyntest::LeftWorkRows({0, 1, 3});
        EXPECT_EQ(rows, (std::vector<std::string>{"1A1>H3 2A1>H1 3H3>H2 4H1>H9 5H2>H1 6H9>1 ",
                                                  "2A1>H1 1A1>H3 4H1>H9 5H2>H1 3H3>H2 6H9>1 ",
                                                  "6H9>1 2A1>H1 5H2>H1 3H3>H2 1A1>H3 4H1>H9 "}));
    }
}

// A bill numbered again on the work table it left: its pairs are there, so
// it takes only a ready row of its own.
TEST_F(WholeRunTest, BillNumberedAgainKeepsItsPairs) {
    auto rows = [] {
        std::string out;
        TVynTable& w = *CalcWorkTable;
        for (uint32_t rec = 1; rec <= w.Data().PhysicalCount() && w.Go(rec); ++rec)
            out += std::to_string(rec) + Trim(w.Data().GetString("CC_I")) + ">" +
                   Trim(w.Data().GetString("CC_J")) + " ";
        return out;
    };
    NumberingMode = 0;
    ASSERT_TRUE(OpenCalcWorkTable(WorkDir().string(), "CCIJ", false));
    ASSERT_TRUE(NumberItemsInBillOrder(p, "A1"));
    EXPECT_EQ(rows(), "1A1>H3 2A1>H1 3H3>H2 4H1>1 5H2>H1 ");
    ASSERT_TRUE(NumberItemsInBillOrder(p, "A1"));
    EXPECT_EQ(rows(), "1A1>H3 2A1>H1 3H3>H2 4H1>1 5H2>H1 6A1>1 ");
}

// The last pass reads each child's list row once; after it the analysis
// list stands on the row the last look-up left it on, whether that child was
// met before or not, and a missing child moves nothing. After the amounts
// the look-ups start from the codes the order build found, to the same end.
TEST_F(WholeRunTest, NumberingLeavesTheListOnTheLastChildLookedUp) {
    // Each case adds the lines of one more code, walked after all others.
    struct Case {
        const char* code;
        std::vector<std::string> children;
        const char* standsOn;
        bool ok;
    } cases[] = {
        {"", {}, "H2", true},                    // H3's line using H2 is the last
        {"HZ1", {"H1"}, "H1", true},             // met on the bill line and on H2's line
        {"HZ2", {"H3"}, "H3", true},             // met on the bill line
        {"HZ3", {"H9", "H1", "H9"}, "H9", true}, // met on this code's first line
        {"HZ4", {"H2", "  H3"}, "H3", true},     // a child with leading blanks
        {"HZ5", {"H1", "H8"}, "H1", false},      // H8 has no list row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standsOn);
        for (size_t i = 0; i < c.children.size(); ++i)
            Line(TblHCode1, c.code, 10 * int(i + 1), c.children[i], 1);
        // (A missing child stops the amounts before the numbering.)
        for (const bool amounts : {false, true}) {
            if (amounts && !c.ok) continue;
            SCOPED_TRACE(amounts ? "after the amounts" : "numbering alone");
            CalcErrorList.clear();
            forms.options = Options(amounts, true, 0);
            EXPECT_EQ(CalculateWholeProject(p), c.ok) << Errors();
            EXPECT_EQ(Trim(p.Table(TblHCode2).Data().GetString("F_CODE")), c.standsOn);
            // Each line using an analysis carries its letter and number.
            for (size_t i = 0; i < c.children.size(); ++i) {
                if (c.children[i] == "H8") continue;
                LineRec(TblHCode1, c.code, 10 * int(i + 1));
                const std::string form = p.Table(TblHCode1).Data().GetString("F_FORM");
                const std::string child = Trim(c.children[i]);
                EXPECT_EQ(form, PadLeft(Variant(Field(TblHCode2, child, "F_TFNO")), 4) + "  ");
            }
        }
    }
}

// Stopped at any step of the numbering, a line the last pass reached holds
// its letter and number as a whole run leaves them, another line of a listed
// code whose child may be numbered is reset, and the rest keep what they had.
TEST_F(WholeRunTest, NumberingStopLeavesLinesNumberedOrReset) {
    Line(TblHCode1, "H7", 10, "H1", 1); // H7 has no list row
    Line(TblHCode1, "H9", 10, "A1", 1); // a bill item is never numbered
    struct Row {
        int table;
        uint32_t rec;
        std::string code, child;
    };
    std::vector<Row> rows; // in the order the last pass walks them
    for (int t : {TblNCode1, TblHCode1}) {
        TVynTable& d = p.Table(t);
        for (d.GoTop(); !d.Eof(); d.Skip(1))
            rows.push_back(
                {t, d.RecNo(), Trim(d.Data().GetString("F_CODE")), d.Data().GetString("F_CODE1")});
    }
    const std::string stale = "X/XXXXXX", reset = " /      ";
    auto mark = [&](const Row& r) {
        xbase::Table& d = p.Table(r.table).Data();
        EXPECT_TRUE(p.Table(r.table).Go(r.rec));
        return d.GetString("F_TUNIT") + "/" + d.GetString("F_FORM");
    };
    auto makeStale = [&] {
        for (const Row& r : rows) {
            xbase::Table& d = p.Table(r.table).Data();
            ASSERT_TRUE(p.Table(r.table).Go(r.rec));
            ASSERT_EQ(d.PutString("F_TUNIT", "X"), xbase::Status::Ok);
            ASSERT_EQ(d.PutString("F_FORM", "XXXXXX"), xbase::Status::Ok);
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
    };
    // After the amounts the bill lines are walked as the order build listed them.
    for (const bool amounts : {false, true}) {
        SCOPED_TRACE(amounts ? "after the amounts" : "numbering alone");
        int stopAt = 0, steps = 0;
        SetCalcProgressFactory([&] { return std::make_unique<NumberingStopView>(stopAt, steps); });
        forms.options = Options(amounts, true, 0);
        makeStale();
        ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
        std::vector<std::string> whole;
        for (const Row& r : rows)
            whole.push_back(mark(r));
        // The line using a bill item is reset, the line of H7 numbered only.
        EXPECT_EQ(whole.back(), reset);
        const int total = steps;
        // The list rows in the order they are reset, one step each; the last
        // pass takes the last steps, one a line.
        const std::vector<std::string> listed = {"A1", "H1", "H2", "H3", "H4", "H9"};
        const int lastPass = total - int(rows.size());
        for (stopAt = 1; stopAt < total; ++stopAt) {
            SCOPED_TRACE(stopAt);
            makeStale();
            CancelRequested = false;
            messages.QueueAnswer(MsgButton::Yes);
            EXPECT_FALSE(CalculateWholeProject(p));
            const int resetRows = std::min<int>(stopAt, int(listed.size()));
            for (size_t i = 0; i < rows.size(); ++i) {
                const Row& r = rows[i];
                const bool reached = int(i) < stopAt - lastPass;
                const bool isListed = std::find(listed.begin(), listed.begin() + resetRows,
                                                r.code) != listed.begin() + resetRows;
                const bool resettable =
                    isListed && std::string_view(" LEMFG").find(
                                    r.child.empty() ? ' ' : r.child[0]) == std::string_view::npos;
                EXPECT_EQ(mark(r), reached      ? whole[i]
                                   : resettable ? reset
                                                : stale)
                    << r.code << " > " << r.child;
            }
        }
    }
    CancelRequested = false;
}

// After the amounts the numbering walks the lines the order build listed
// where they are all of a table's lines, else the table: either way each
// line and analysis ends as the numbering alone leaves it.
TEST_F(WholeRunTest, NumberingAfterAmountsLeavesWhatNumberingAloneLeaves) {
    struct Case {
        const char* what;
        bool billAmounts;  // else the bill lines are not listed
        bool orphanLines;  // lines of a code without list row, never listed
        bool billItemLine; // a bill line names a bill item: reset, never numbered
    } cases[] = {
        {"every line listed", true, false, false},
        {"bill items not computed", false, false, false},
        {"a code without list row", true, true, false},
        {"a bill line names a bill item", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.orphanLines) {
            Line(TblHCode1, "H7", 10, "H1", 1);
            Line(TblHCode1, "H7", 20, "L002", 1);
            Line(TblHCode1, "H7", 30, "H3", 1);
        }
        if (c.billItemLine) {
            Item(TblNCode2, "A2", 0);
            Line(TblNCode1, "A1", 50, "A2", 1);
        }
        forms.options = Options(false, true, 0);
        MarkLinesStale();
        ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
        const std::vector<std::string> alone = LineMarks();
        const std::string numbers = Numbers();

        forms.options = Options(true, true, 0);
        forms.options->Bill = c.billAmounts;
        MarkLinesStale();
        ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
        EXPECT_EQ(LineMarks(), alone);
        EXPECT_EQ(Numbers(), numbers);
    }
}

// The amounts then the numbering: the work table is the numbering's; a stop
// before the numbering makes it leaves the amount walk's rows, as a run of
// the amounts alone does.
TEST_F(WholeRunTest, WorkTableAfterAmountsAndNumbering) {
    const std::initializer_list<int> orders = {0, 1, 2, 3};
    forms.options = Options(true, false, 0);
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    const std::vector<std::string> walked = vyntest::LeftWorkRows(orders);
    ASSERT_NE(walked[0].find("1DA1>"), std::string::npos); // done rows of the walk
    forms.options = Options(false, true, 0);
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    const std::vector<std::string> numbered = vyntest::LeftWorkRows(orders);

    forms.options = Options(true, true, 0);
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_EQ(vyntest::LeftWorkRows(orders), numbered);
    int stopAt = 1, steps = 0;
    SetCalcProgressFactory([&] { return std::make_unique<NumberingStopView>(stopAt, steps); });
    messages.QueueAnswer(MsgButton::Yes);
    EXPECT_FALSE(CalculateWholeProject(p));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(vyntest::LeftWorkRows(orders), walked);
}

TEST_F(WholeRunTest, SuccessWritesTheRegisterAndKeepsCalcMarks) {
    forms.options = Options(true, true, 0);
    p.LastD = "19990101";
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text, Cp(u8"계산이 완료되었습니다."));
    EXPECT_EQ(p.LastD.size(), 8u);
    EXPECT_NE(p.LastD, "19990101");
    EXPECT_EQ(p.NoRec, 5);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H3"), 6);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A1"), 5 + 6 + 2);
    // Numbering after the amounts leaves the rows computed as computed.
    EXPECT_EQ(Field(TblHCode2, "H3", "F_CALC"), "Y");
    EXPECT_EQ(Field(TblNCode2, "A1", "F_CALC"), "Y");
}

// The register's row of the project and its copy in the project folder are
// the run's last writes: one that is refused fails the run, names its file,
// and the run is not announced as done.
TEST_F(WholeRunTest, ARegisterRowThatCannotBeWrittenFailsTheRun) {
    namespace fs = std::filesystem;
    vyntest::TempHome home;
    fs::create_directories(WorkDir());
    forms.options = Options(true, true, 0);
    const std::string done = Cp(u8"계산이 완료되었습니다.");
    ASSERT_TRUE(OpenSysProjTable());
    struct Closed {
        ~Closed() { SysProjTable.Close(); }
    } closed;
    // Registered below the program folder, as ".\DATA\P01".
    const fs::path folder = home.path() / "DATA" / "P01";
    ASSERT_TRUE(p.Open(false));
    fs::create_directories(folder);
    fs::copy(dir.path(), folder, fs::copy_options::recursive);
    p.SetProjPath(folder.string());
    p.Dir = folder.string();
    ASSERT_TRUE(p.Open(true));
    p.Code = "P01";
    xbase::Table& reg = SysProjTable.Data();
    ASSERT_TRUE(xbase::Done(reg.Append()));
    ASSERT_EQ(reg.PutString("F_CODE", p.Code), xbase::Status::Ok);
    ASSERT_EQ(reg.PutString("F_LOC", ".\\DATA\\P01"), xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(reg.Commit()));
    const fs::path copy = folder / "PROJINFO.INI";
    struct Case {
        const char* file;
        std::function<bool()> run;
    } cases[] = {
        {"SYSPROJ.DBF",
         [&] {
             vyntest::FailingWrites refused(reg, {1});
             return CalculateWholeProject(p);
         }},
        {"PROJINFO.INI",
         [&] {
             fs::create_directories(copy / "x"); // a folder at its name
             const bool answered = CalculateWholeProject(p);
             fs::remove_all(copy);
             return answered;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const size_t shown = messages.shown().size();
        EXPECT_FALSE(c.run());
        std::string told;
        for (size_t i = shown; i < messages.shown().size(); ++i)
            told += messages.shown()[i].text + "\n";
        EXPECT_EQ(told.find(done), std::string::npos) << told;
        EXPECT_NE(told.find(c.file), std::string::npos) << told;
        CalcErrorList.clear();
    }
    // Both writable: done, and the folder keeps the row.
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_EQ(messages.shown().back().text, done);
    EXPECT_TRUE(fs::is_regular_file(copy));
}

TEST_F(WholeRunTest, FailureWritesTheErrorFileOnly) {
    Line(TblHCode1, "H9", 10, "H404", 1);
    forms.options = Options(true, true, 0);
    p.LastD = "19990101";
    EXPECT_FALSE(CalculateWholeProject(p));
    EXPECT_EQ(p.LastD, "19990101");
    ASSERT_FALSE(CalcErrorList.empty());
    const std::string file = vyntest::ReadBytes(ErrorFilePath(ErrorKind::Calc));
    EXPECT_EQ(file.size(), CalcErrorList.size() * (ErrorLineWidth + 2));
    EXPECT_EQ(file.substr(0, ErrorLineWidth), FormatErrorLine(CalcErrorList[0]));
}

// The whole run with each of its syncs failed in turn (EIO, then ENOSPC),
// each write of its bill lines and analysis lines refused in turn, and the
// disk full for each file it grows: a run that met a failure is never
// announced done, it names the file that failed, and every figure of every
// row is as before the run or as a whole run leaves it (no item summed
// without a line whose write was refused, no line stored later).
TEST_F(WholeRunTest, EveryFailedSyncOrWriteFailsTheRunAndStoresNoPartOfAnItem) {
    namespace fs = std::filesystem;
    forms.options = Options(true, true, 0);
    const std::string done = Cp(u8"계산이 완료되었습니다.");
    // "code seq:LA/MA/EQ" of every line and item row.
    auto figures = [&] {
        std::map<std::string, std::string> out;
        for (int t : {TblNCode1, TblNCode2, TblHCode1, TblHCode2}) {
            TVynTable& table = p.Table(t);
            xbase::Table& r = table.Data();
            const bool lines = t == TblNCode1 || t == TblHCode1;
            for (uint32_t rec = 1; rec <= r.Count(); ++rec) {
                table.Go(rec);
                out[std::to_string(t) + Trim(r.GetString("F_CODE")) +
                    (lines ? " " + Trim(r.GetString("F_SEQ")) : "")] =
                    r.GetString("F_LA") + "/" + r.GetString("F_MA") + "/" + r.GetString("F_EQ");
            }
        }
        return out;
    };
    auto copyTables = [](const fs::path& from, const fs::path& to) {
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file())
                fs::copy_file(e.path(), to / e.path().filename(),
                              fs::copy_options::overwrite_existing);
    };
    vyntest::TempDir start;
    ASSERT_TRUE(p.Open(false));
    copyTables(dir.path(), start.path());
    ASSERT_TRUE(p.Open(true));
    // Each try starts from the project as it was, opened afresh.
    auto restart = [&] {
        ASSERT_TRUE(p.Open(false));
        copyTables(start.path(), dir.path());
        ASSERT_TRUE(p.Open(true));
        CalcErrorList.clear();
    };
    const auto before = figures();
    const uint64_t syncsBefore = xbase::SyncCount();
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    const int syncs = int(xbase::SyncCount() - syncsBefore);
    const auto after = figures();
    ASSERT_NE(before, after);
    ASSERT_GT(syncs, 0);

    int tries = 0, saidDone = 0;
    // One run under `fault` (a failure that will happen when `certain`).
    auto run = [&](const std::string& what, bool certain, const std::function<void()>& fault) {
        SCOPED_TRACE(what);
        restart();
        const size_t shown = messages.shown().size();
        fault();
        std::string told;
        bool announced = false;
        for (size_t i = shown; i < messages.shown().size(); ++i) {
            told += messages.shown()[i].text + "\n";
            announced = announced || messages.shown()[i].text == done;
        }
        told += Errors();
        if (certain) {
            ++tries;
            if (announced) ++saidDone;
        }
        // The figures as the next open finds them.
        ASSERT_TRUE(p.Open(false));
        ASSERT_TRUE(p.Open(true));
        const auto now = figures();
        if (announced) {
            EXPECT_FALSE(certain) << "a failure announced as done:\n" << told;
            EXPECT_EQ(now, after) << "done, yet not every figure stored";
            return;
        }
        std::string upper = told;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        EXPECT_TRUE(upper.find(".DBF") != std::string::npos ||
                    upper.find(".CDX") != std::string::npos ||
                    upper.find(".FPT") != std::string::npos)
            << "the failed file is not named:\n"
            << told;
        for (const auto& [row, value] : now)
            EXPECT_TRUE(value == before.at(row) || value == after.at(row))
                << row << " holds " << value << " (before " << before.at(row) << ", after "
                << after.at(row) << ")\n"
                << told;
    };
    for (const int error : {EIO, ENOSPC})
        for (int k = 0; k < syncs; ++k)
            run("sync " + std::to_string(k + 1) + (error == EIO ? " EIO" : " ENOSPC"), true, [&] {
                xbase::FailSyncsForTests(1, k, error);
                CalculateWholeProject(p);
                xbase::FailSyncsForTests(0);
            });
    for (const int table : {TblNCode1, TblHCode1}) {
        int writes = 0;
        run("writes counted", false, [&] {
            vyntest::FailingWrites counting(p.Table(table).Data(), {});
            CalculateWholeProject(p);
            writes = counting.Writes();
        });
        ASSERT_GT(writes, 0);
        for (int k = 1; k <= writes; ++k)
            run("write " + std::to_string(k) + " of table " + std::to_string(table), true, [&] {
                vyntest::FailingWrites failing(p.Table(table).Data(), {k});
                CalculateWholeProject(p);
            });
    }
    for (const char* file : {"CCIJ.DBF", "CCIJ.CDX", "NCODE1.CDX", "HCODE1.CDX", "HCODE2.DBF"})
        run(std::string("full disk for ") + file, false, [&] {
            vyntest::FullDiskFor full(file);
            CalculateWholeProject(p);
        });
    std::printf("%d of %d failed runs said done\n", saidDone, tries);
}

// The whole run once, for the sweep that fails each of its system calls in
// turn (tests/sweeps/strace_sweep.sh); skipped unless it names this run.
TEST_F(WholeRunTest, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("wholecalc");
    forms.options = Options(true, true, 0);
    ASSERT_TRUE(p.Open(false));
    const vyntest::Files start = vyntest::ReadFolder(dir.path());
    ASSERT_TRUE(p.Open(true));
    const std::string old = vyntest::DumpProjectTables(p);
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    const std::string now = vyntest::DumpProjectTables(p);
    vyntest::SweepRun r;
    r.restart = [&] {
        ASSERT_TRUE(p.Open(false));
        vyntest::PutFolder(dir.path(), start);
        ASSERT_TRUE(p.Open(true));
        CalcErrorList.clear();
    };
    r.run = [&] { return CalculateWholeProject(p); };
    r.close = [&] { p.Open(false); };
    r.open = [&] { return p.Open(true); };
    r.found = [&] { return vyntest::DumpFound(vyntest::DumpProjectTables(p), old, now); };
    r.told = [&] { return Errors(); };
    r.folder = dir.path();
    r.doneText = Cp(u8"계산이 완료되었습니다.");
    vyntest::SweepOnce(r, messages);
}

// Each write of the work table and of its index refused in turn through
// the whole run (the order walk, the numbering that makes it again): the
// run fails, names the file and never says it is done.
TEST_F(WholeRunTest, AWorkTableWriteRefusedFailsTheRunNamingTheFile) {
    forms.options = Options(true, true, 0);
    const std::string done = Cp(u8"계산이 완료되었습니다.");
    for (const std::string file : {"CCIJ.DBF", "CCIJ.CDX"}) {
        const int refused = vyntest::RefuseEachWrite(
            file, messages,
            [&] {
                CalcErrorList.clear();
                return CalculateWholeProject(p);
            },
            [&](bool ok, const std::string& told) {
                EXPECT_FALSE(ok) << told;
                EXPECT_EQ(told.find(done), std::string::npos) << told;
                EXPECT_NE(UpperAscii(told).find(file), std::string::npos) << told;
            },
            [&] { return Errors(); });
        EXPECT_GT(refused, 0) << file;
    }
}

TEST_F(WholeRunTest, ABlankRowThatCannotGoFailsTheRun) {
    Add(TblNCode1, {T("F_CODE", ""), N("F_SEQ", 1)});
    forms.options = Options(true, true, 0);
    {
        vyntest::FailingWrites failing(p.Table(TblNCode1).Data(), {1});
        EXPECT_FALSE(CalculateWholeProject(p));
    }
    for (const auto& m : messages.shown())
        EXPECT_NE(m.text, Cp(u8"계산이 완료되었습니다."));
    ASSERT_FALSE(CalcErrorList.empty());
    // The row names the file that refused and the reason.
    const std::string row = CalcErrorList[0].Text;
    EXPECT_NE(row.find(Cp(u8"삭제하지 못했습니다.")), std::string::npos) << row;
    EXPECT_NE(UpperAscii(row).find("NCODE1.DBF"), std::string::npos) << row;
    EXPECT_NE(row.find(xbase::StatusText(xbase::Status::LockFailed)), std::string::npos) << row;
    p.Table(TblNCode1).GoTop();
    EXPECT_TRUE(Trim(p.Table(TblNCode1).Data().GetString("F_CODE")).empty());
    EXPECT_FALSE(p.Table(TblNCode1).Data().Deleted());
}

// A run that fails after it wrote says that it did not finish and that what
// it changed was not taken back (kRunLeftText): a sync failed at its
// release (in the box naming the file), a line's write refused midway (in
// its error list), in the whole run as in the item calculation (F3). A run refused before it wrote (another user's lock) and
// a run that met no fault never say it. None says done.
TEST_F(WholeRunTest, ARunThatFailsAfterItWroteSaysWhatItLeft) {
    forms.options = Options(true, true, 0);
    const std::string done = Cp(u8"계산이 완료되었습니다.");
    const int savedTimeout = xbase::EngineSettings().lockTimeoutMs;
    xbase::EngineSettings().lockTimeoutMs = 50;
    struct Case {
        const char* what;
        std::function<bool()> run;
        bool left;
    };
    const Case cases[] = {
        {"the bill lines' sync at the release",
         [&] {
             vyntest::FailedSyncFor failing("NCODE1.DBF", 1);
             return CalculateWholeProject(p);
         },
         true},
        {"a bill line's write refused after the analyses were written",
         [&] {
             vyntest::FailingWrites failing(p.Table(TblNCode1).Data(), {1});
             return CalculateWholeProject(p);
         },
         true},
        {"the item calculation's line refused after another was written",
         [&] {
             vyntest::FailingWrites failing(p.Table(TblNCode1).Data(), {2});
             CalcCurrentItem(p, ClassN, TblNCode2, 1, ListRec(TblNCode2, "A1"), "1", "");
             return false; // told by what it shows
         },
         true},
        {"another user's lock before the first write",
         [&] {
             xbase::Table peer;
             EXPECT_EQ(peer.Open((dir.path() / "NCODE1.DBF").string()), xbase::Status::Ok);
             EXPECT_EQ(peer.LockFile(), xbase::Status::Ok);
             return CalculateWholeProject(p);
         },
         false},
        {"no fault", [&] { return CalculateWholeProject(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.Open(false);
        ASSERT_TRUE(p.Open(true));
        CalcErrorList.clear();
        const size_t shown = messages.shown().size();
        const bool answer = c.run();
        std::string told = Errors();
        bool said = false;
        for (size_t i = shown; i < messages.shown().size(); ++i) {
            told += messages.shown()[i].text + "\n";
            said = said || messages.shown()[i].text == done;
        }
        EXPECT_EQ(told.find(kRunLeftText) != std::string::npos, c.left) << told;
        if (c.left) {
            EXPECT_FALSE(answer) << told;
            EXPECT_FALSE(said) << told;
        }
    }
    xbase::EngineSettings().lockTimeoutMs = savedTimeout;
}

TEST_F(WholeRunTest, CancelKeepsBlankRowsAndProcurementCountsCodes) {
    Add(TblNCode1, {T("F_CODE", ""), N("F_SEQ", 1)});
    const auto lines = p.Table(TblNCode1).Data().Count();
    forms.options.reset();
    EXPECT_FALSE(CalculateWholeProject(p));
    EXPECT_EQ(forms.optionsShown, 1);
    EXPECT_EQ(p.Table(TblNCode1).Data().Count(), lines);
    p.Table(TblNCode1).GoTop();
    EXPECT_FALSE(p.Table(TblNCode1).Data().Deleted());

    // A procurement project with one bill item and a blank one still runs.
    Add(TblNCode2, {T("F_CODE", "")});
    p.ClassNo = 1;
    forms.options = Options(false, true, 1);
    EXPECT_TRUE(CalculateWholeProject(p)) << Errors();
    EXPECT_EQ(forms.optionsShown, 2);
    p.Table(TblNCode1).GoTop();
    EXPECT_TRUE(p.Table(TblNCode1).Data().Deleted()); // cleaned after OK
    // Two coded bill items: refused before the dialog.
    Item(TblNCode2, "A2", 0);
    EXPECT_FALSE(CalculateWholeProject(p));
    EXPECT_EQ(forms.optionsShown, 2);
    p.ClassNo = 0;
}

TEST_F(WholeRunTest, StopKeepsWhatWasComputed) {
    // The full run's amounts, then a stop after two codes from the old ones.
    forms.options = Options(true, false, 0);
    ASSERT_TRUE(CalculateWholeProject(p)) << Errors();
    std::map<std::string, double> full;
    const char* codes[] = {"H1", "H2", "H3", "H4", "H9"};
    for (const char* c : codes) {
        full[c] = ListLA(TblHCode2, c);
        ListRec(TblHCode2, c);
        ASSERT_EQ(p.Table(TblHCode2).Data().PutDouble("F_LA", -7), xbase::Status::Ok);
        ASSERT_EQ(p.Table(TblHCode2).Data().PutString("F_CALC", "N"), xbase::Status::Ok);
        ASSERT_EQ(p.Table(TblHCode2).Data().Commit(), xbase::Status::Ok);
    }
    SetCalcProgressFactory([] { return std::make_unique<StoppingView>(2); });
    messages.QueueAnswer(MsgButton::Yes);
    p.LastD = "19990101";
    EXPECT_FALSE(CalculateWholeProject(p));
    EXPECT_EQ(p.LastD, "19990101");
    int computed = 0;
    std::string last;
    for (const char* c : codes) {
        if (Field(TblHCode2, c, "F_CALC") == "Y") {
            ++computed;
            EXPECT_DOUBLE_EQ(ListLA(TblHCode2, c), full[c]) << c;
        } else {
            EXPECT_DOUBLE_EQ(ListLA(TblHCode2, c), -7) << c;
        }
    }
    EXPECT_EQ(computed, 2);
    ASSERT_FALSE(CalcErrorList.empty());
    EXPECT_NE(CalcErrorList.back().Text.find(Cp(u8"사용자가 계산을 중지함")), std::string::npos);
    EXPECT_NE(
        vyntest::ReadBytes(ErrorFilePath(ErrorKind::Calc)).find(Cp(u8"사용자가 계산을 중지함")),
        std::string::npos);
}

} // namespace

// Amounts that do not fit the amount fields (19 places, 6 of them decimals:
// at most 999,999,999,999.999999, and -99,999,999,999.999999 below zero).
// Each is reported, 37 for an item's total and 38 for a line, the run does
// not end as completed, and no field holds asterisks that read back as 0:
// the item keeps the total it held, the line its zero.
class AmountOverflowTest : public WholeRunTest {
protected:
    void SetUp() override {
        WholeRunTest::SetUp();
        Add(TblLCode, {T("F_CODE", "L900"), N("F_LA1", 600000000000.0)});
        // A7: two lines of 600,000,000,000 each, 1,200,000,000,000 in all.
        Item(TblNCode2, "A7", 7);
        Line(TblNCode1, "A7", 10, "L900", 1);
        Line(TblNCode1, "A7", 20, "L900", 1);
        // A8: one line of 1,050,000,000,000.
        Item(TblNCode2, "A8", 8);
        Line(TblNCode1, "A8", 10, "L900", 1.75);
        Line(TblNCode1, "A8", 20, "L002", 3);
        // A9: a deduction of -105,000,000,000.
        Item(TblNCode2, "A9", 9);
        Line(TblNCode1, "A9", 10, "L900", -0.175);
        Line(TblNCode1, "A9", 20, "L002", 4);
    }
    std::string ItemText(const std::string& code) {
        return "(" + PadRight(Variant(code), CodeWidth) + Cp(u8") 금액이 1조원을 초과했음.") + "|" +
               std::to_string(ClassN) + "\n";
    }
    std::string LineText(const std::string& code, int seq, const std::string& child) {
        const int width =
            p.Table(TblNCode1).Data().Field(p.Table(TblNCode1).Data().FieldIndex("F_CODE1")).width;
        return "(" + PadRight(Variant(code), CodeWidth) + " " + PadRight(Variant(int64_t(seq)), 5) +
               ") " + PadRight(Variant(child), width) + Cp(u8"에 금액 초과했음.") + "|" +
               std::to_string(ClassN) + "\n";
    }
    // No amount field of the bill holds asterisks.
    void NoStars() {
        for (int t : {TblNCode1, TblNCode2}) {
            TVynTable& d = p.Table(t);
            for (d.GoTop(); !d.Eof(); d.Skip(1))
                for (const char* f : {"F_LA", "F_MA", "F_EQ", "F_LA0", "F_MA0", "F_EQ0"})
                    if (d.Data().FieldIndex(f) >= 0)
                        EXPECT_EQ(std::string(d.Data().Raw(f)).find('*'), std::string::npos)
                            << d.Data().GetString("F_CODE") << " " << f;
        }
    }
};

TEST_F(AmountOverflowTest, ItemCalculationReportsEachAmountThatDoesNotFit) {
    struct Case {
        const char* code;
        double keptTotal;
        std::string errors;
        double line10;
    } cases[] = {
        {"A7", 7, ItemText("A7"), 600000000000.0},
        {"A8", 8, LineText("A8", 10, "L900"), 0},
        {"A9", 9, LineText("A9", 10, "L900"), 0},
    };
    QuietItemCalc = true;
    QuietItemChoice = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CalcErrorList.clear();
        F3Item(ClassN, c.code);
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_DOUBLE_EQ(ListLA(TblNCode2, c.code), c.keptTotal);
        EXPECT_DOUBLE_EQ(LineField(TblNCode1, c.code, 10), c.line10);
        NoStars();
    }
}

TEST_F(AmountOverflowTest, WholeProjectRunReportsThemAndDoesNotComplete) {
    forms.options = Options(true, false, 0);
    EXPECT_FALSE(CalculateWholeProject(p));
    for (const auto& m : messages.shown())
        EXPECT_NE(m.text, Cp(u8"계산이 완료되었습니다."));
    const std::string errors = Errors();
    for (const std::string& e :
         {ItemText("A7"), LineText("A8", 10, "L900"), LineText("A9", 10, "L900")})
        EXPECT_NE(errors.find(e), std::string::npos) << e << " in\n" << errors;
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A7"), 7);
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A7", 20), 600000000000.0);
    // The lines that fit are stored; an item with a line that did not fit
    // keeps its total rather than one that leaves the line out.
    EXPECT_DOUBLE_EQ(LineField(TblNCode1, "A8", 20), 3);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A8"), 8);
    EXPECT_DOUBLE_EQ(ListLA(TblNCode2, "A9"), 9);
    NoStars();
}

namespace {

// An item's amount is the sum of its parts: parts that each fit and add up
// to more than the amount field holds are refused like a part (37), in F3,
// the whole run and the item's own memo. The item keeps its total and is
// not marked calculated; the largest amount that fits is stored whole.
class ItemTotalTest : public AmountOverflowTest {
protected:
    struct Case {
        const char* code;
        double la, ma; // the prices of the item's two lines (quantity 1)
        bool fits;
    };
    static constexpr Case kCases[] = {
        {"A21", 1, 999999999998.0, true},               // 999,999,999,999
        {"A22", 600000000000.0, 600000000000.0, false}, // 1,200,000,000,000
        {"A23", 1, 999999999999.0, false},              // exactly 10^12
        {"A24", -50000000000.0, -50000000000.0, false}, // -100,000,000,000
        {"A25", -49999999999.0, -50000000000.0, true},  // -99,999,999,999
    };
    void SetUp() override {
        AmountOverflowTest::SetUp();
        for (const Case& c : kCases) {
            const std::string n(c.code + 1);
            Add(TblLCode, {T("F_CODE", "L" + n), N("F_LA1", c.la)});
            Add(TblMCode, {T("F_CODE", "M" + n), N("F_MA1", c.ma)});
            Add(TblNCode2, {T("F_CODE", c.code), T("F_AUTO", "Y"), T("F_CALC", "Y"), N("F_LA", 5)});
            if (byMemo) {
                // The same figures from the item's own memo, without lines.
                char memo[128];
                std::snprintf(memo, sizeof memo, "LA = %.0f, MA = %.0f", c.la, c.ma);
                ListRec(TblNCode2, c.code);
                ASSERT_EQ(p.Table(TblNCode2).Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
                ASSERT_EQ(p.Table(TblNCode2).Data().Commit(), xbase::Status::Ok);
                continue;
            }
            Line(TblNCode1, c.code, 10, "L" + n, 1);
            Line(TblNCode1, c.code, 20, "M" + n, 1);
        }
    }
    bool byMemo = false;
    // F3 on each case's item: the errors of the runs.
    std::string RunF3() {
        QuietItemCalc = true;
        QuietItemChoice = 1;
        std::string errors;
        for (const Case& c : kCases) {
            CalcErrorList.clear();
            F3Item(ClassN, c.code);
            errors += Errors();
        }
        return errors;
    }
    // The whole-project run, never said to be complete: its errors.
    std::string RunWhole() {
        forms.options = Options(true, false, 0);
        EXPECT_FALSE(CalculateWholeProject(p));
        for (const auto& m : messages.shown())
            EXPECT_NE(m.text, Cp(u8"계산이 완료되었습니다."));
        return Errors();
    }
    // Each case's item after a run: its total and mark, and its error.
    void Check(const std::string& errors) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.code);
            ListRec(TblNCode2, c.code);
            const xbase::Table& l = p.Table(TblNCode2).Data();
            const bool named = errors.find(ItemText(c.code)) != std::string::npos;
            if (c.fits) {
                EXPECT_DOUBLE_EQ(l.GetDouble("F_LA"), c.la);
                EXPECT_DOUBLE_EQ(l.GetDouble("F_MA"), c.ma);
                EXPECT_EQ(l.GetString("F_CALC"), "Y");
                EXPECT_FALSE(named) << errors;
            } else {
                EXPECT_DOUBLE_EQ(l.GetDouble("F_LA"), 5);
                EXPECT_DOUBLE_EQ(l.GetDouble("F_MA"), 0);
                EXPECT_EQ(l.GetString("F_CALC"), "N");
                EXPECT_TRUE(named) << errors;
            }
        }
        NoStars();
    }
};

TEST_F(ItemTotalTest, ItemCalculationRefusesASumThatDoesNotFit) {
    Check(RunF3());
}

TEST_F(ItemTotalTest, WholeRunRefusesItAndDoesNotComplete) {
    Check(RunWhole());
}

class ItemMemoTotalTest : public ItemTotalTest {
protected:
    void SetUp() override {
        byMemo = true;
        ItemTotalTest::SetUp();
    }
};

TEST_F(ItemMemoTotalTest, ItemMemoRefusesItInTheWholeRunAndF3) {
    Check(RunWhole());
    Check(RunF3());
}

// A parent is never built from children the run could not store: bill item
// A31 uses item A7 (1,200,000,000,000: refused) and analysis H7 (refused the
// same way), and L002. A31 keeps its total, is not marked calculated, and an
// error names it with each such line; A32 above A31 is named too.
TEST_F(AmountOverflowTest, ParentOfChildrenThatFailedKeepsItsTotal) {
    Add(TblMCode, {T("F_CODE", "M900"), N("F_MA1", 600000000000.0)});
    Item(TblHCode2, "H7", 5);
    Line(TblHCode1, "H7", 10, "L900", 1);
    Line(TblHCode1, "H7", 20, "M900", 1);
    Add(TblNCode2, {T("F_CODE", "A31"), T("F_AUTO", "Y"), T("F_CALC", "Y"), N("F_LA", 3017)});
    Line(TblNCode1, "A31", 10, "A7", 1);
    Line(TblNCode1, "A31", 20, "H7", 2);
    Line(TblNCode1, "A31", 30, "L002", 3);
    Add(TblNCode2, {T("F_CODE", "A32"), T("F_AUTO", "Y"), T("F_CALC", "Y"), N("F_LA", 11)});
    Line(TblNCode1, "A32", 10, "A31", 1);
    forms.options = Options(true, false, 0);
    EXPECT_FALSE(CalculateWholeProject(p));
    const std::string errors = Errors();
    const auto lineText = [&](const char* code, int seq, const char* child) {
        const int width =
            p.Table(TblNCode1).Data().Field(p.Table(TblNCode1).Data().FieldIndex("F_CODE1")).width;
        return "(" + PadRight(Variant(code), CodeWidth) + " " + PadRight(Variant(int64_t(seq)), 5) +
               ") " + PadRight(Variant(std::string(child)), width) + Cp(u8"이 계산 미완료(FATAL)") +
               "|" + std::to_string(ClassN) + "\n";
    };
    for (const std::string& e : {ItemText("A7"), lineText("A31", 10, "A7"),
                                 lineText("A31", 20, "H7"), lineText("A32", 10, "A31")})
        EXPECT_NE(errors.find(e), std::string::npos) << e << " in\n" << errors;
    EXPECT_EQ(errors.find(lineText("A31", 30, "L002")), std::string::npos);
    EXPECT_DOUBLE_EQ(ListLA(TblHCode2, "H7"), 5);
    for (const auto& [code, total] : {std::pair{"A31", 3017.0}, std::pair{"A32", 11.0}}) {
        SCOPED_TRACE(code);
        EXPECT_DOUBLE_EQ(ListLA(TblNCode2, code), total);
        EXPECT_EQ(p.Table(TblNCode2).Data().GetString("F_CALC"), "N");
    }
    // A1 uses none of them: computed and stored.
    EXPECT_EQ(Field(TblNCode2, "A1", "F_CALC"), "Y");
    NoStars();
}

} // namespace
