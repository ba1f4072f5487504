#include "panellayer/workmacro.h"

#include "calc/calcvars.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "common_fixture.h"
#include "core/codescheme.h"
#include "core/projservices.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "support/failingwrites.h"
#include "support/runstops.h"
#include "xbase/fileio.h"

namespace vyntest {
namespace {

using namespace vyn;

std::string Key(const std::string& code) {
    return PadRight(Variant(code), 12);
}
std::string DetailKey(const std::string& code, int seq) {
    return Key(code) + PadLeft(Variant(std::to_string(seq)), 5);
}

std::string Errors() {
    std::string s;
    for (const TVynError& e : CalcErrorList)
        s += TrimRight(e.Text) + "\n";
    return s;
}

TEST(WorkMacroCompile, StatementsOrErrorLine) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> statements;
        std::string error; // the error line when compiling fails
    } cases[] = {
        {"X = 1, Y = X + 1", {{"X", "1"}, {"Y", "X + 1"}}, ""},
        {"; a note", {}, ""},
        {"A = 1 ; note", {{"A", "1"}}, ""},
        {". B = 2", {{"B", "2"}}, ""},
        {"S = \"a;b\"", {{"S", "\"a;b\""}}, ""},
        {"X = IIF(A, 1, 2), Y = {3}", {{"X", "IIF(A, 1, 2)"}, {"_BRACE_", "3"}, {"Y", "(3)"}}, ""},
        {"X = (A = B)", {{"X", "(A = B)"}}, ""},
        {"x y = 1", {{"XY", "1"}}, ""},
        {"T = {LA() * 1.1, '9.99'}",
         {{"_BRACE_", "RND(LA() * 1.1,2)"}, {"T", "(RND(LA() * 1.1,2))"}},
         ""},
        {"T = {V = LA(), '9.99c'} + 1", {{"V", "CUT(LA(),3)"}, {"T", "(CUT(LA(),3)) + 1"}}, ""},
        {"T = {LA(), '999'}", {{"_BRACE_", "RND(LA(),0)"}, {"T", "(RND(LA(),0))"}}, ""},
        {"1X = 2", {}, "Line 0 Syntax ERR.-->1X = 2"},
        {"X", {}, "Line 0 Syntax ERR.-->X"},
        {"A = 1\r\nB = 2 = 3", {}, "Line 1 Syntax ERR.-->B = 2 = 3"},
        {"A = 1\r\n\r\nX = 'a, b", {}, "Line 2 Syntax ERR.-->X = 'a, b"},
        {"X = {1 + 2", {}, "Line 0 Syntax ERR.-->X = {1 + 2"},
        {"X.Y = 1", {}, "Line 0 Syntax ERR.-->X.Y = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CalcErrorList.clear();
        MemoErrorCode = 0;
        bool ok = CompileWorkMacro(c.text);
        EXPECT_EQ(ok, c.error.empty());
        std::vector<std::pair<std::string, std::string>> got;
        for (const MacroStatement& s : CompiledMacro)
            got.push_back({s.target, s.expression});
        EXPECT_EQ(got, c.statements);
        if (!c.error.empty()) {
            EXPECT_EQ(MemoErrorCode, 99);
            EXPECT_EQ(Errors(), c.error + "\n");
        }
    }
    CalcErrorList.clear();
}

class WorkMacroTest : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        RegisterFormulaFunctions(2);
        MacroEngine().ClearVariables();
        p_ = &AddProject("P1");
        p_->PrcDec = 2;
        p_->CstDec = 1;
        AddRow(p_->Table(TblNCode2),
               {{"F_CODE", "A1"}, {"F_LA", "1"}, {"F_MA", "2"}, {"F_EQ", "3"}, {"F_AUTO", "N"}});
        AddRow(p_->Table(TblNCode2), {{"F_CODE", "A3"}, {"F_LA", "10"}, {"F_MA", "20"}});
        AddRow(p_->Table(TblNCode1), {{"F_CODE", "A1"},
                                      {"F_SEQ", "1"},
                                      {"F_CODE1", "L1"},
                                      {"F_TUNIT", "D"},
                                      {"F_TMOD", "1"}});
        AddRow(p_->Table(TblNCode1), {{"F_CODE", "A1"}, {"F_SEQ", "2"}, {"F_LA0", "4"}});
        AddRow(p_->Table(TblNCode1),
               {{"F_CODE", "A1"}, {"F_SEQ", "3"}, {"F_CODE1", "G"}, {"F_TMOD", "1"}});
        AddRow(p_->Table(TblMCode), {{"F_CODE", "M1"}, {"F_MA1", "100"}, {"F_MA2", "200"}});
    }
    int Run(int table, std::vector<std::string> keys, const std::string& text) {
        CalcErrorList.clear();
        return RunWorkMacro(*p_, p_->Table(table), ClassOfTable(table), keys, text);
    }
    TVynTable& At(int table, const std::string& key) {
        EXPECT_TRUE(SeekExact(p_->Table(table), key)) << key;
        return p_->Table(table);
    }
    double Var(const char* name) {
        MacroValue v = MacroEngine().GetVariable(name);
        return v.IsNumber() ? v.number : v.integer;
    }
    std::string Text(const char* name) { return MacroEngine().GetVariable(name).text; }
    TProjInfo* p_ = nullptr;
};

TEST_F(WorkMacroTest, RunsOverTheFoundKeysAndCountsThem) {
    EXPECT_EQ(
        Run(TblNCode2, {Key("A1"), Key("A9"), Key("A3")}, "X = TOT(), LA = X * 1.23456, X = X"), 2);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(msgs_.texts().back(), "완료되었습니다. 총실행갯수...2");
    EXPECT_EQ(msgs_.shown().back().caption, "확인");
    EXPECT_DOUBLE_EQ(Num(At(TblNCode2, Key("A1")), "F_LA"), 7.4); // 6 * 1.23456 cut to 2
    EXPECT_DOUBLE_EQ(Num(At(TblNCode2, Key("A3")), "F_LA"), 37.03);
    EXPECT_EQ(Var("X"), 30); // variables carry from row to row
}

TEST_F(WorkMacroTest, AFailingStatementEndsTheRunAndRestoresItsRow) {
    struct Case {
        std::string text;
        std::string error;
        double laA1, laA3; // F_LA after the run
    } cases[] = {
        {"X = 10 / 0", "Line 0 0.0 으로 나눔-->[X=10 / 0]\n", 1, 10},
        // The third statement fails on A3 only: A1 keeps its changes, A3 is
        // put back.
        {"LA = 7, MA = 8, Y = 1 / EQ()", "Line 0 0.0 으로 나눔-->[Y=1 / EQ()]\n", 7, 10},
        {"Q = 1\r\nMATOT = 2", "Line 1 예약변수에 기록할 수 없음-->MATOT\n", 1, 10},
        {"F_MA = 1", "Line 0 예약변수에 기록할 수 없음-->F_MA\n", 1, 10},
        {"LA = 5\r\nLA1 = 5", "Line 1 LA1() ERR.-->[LA1=5]\n", 1, 10},
        {"Z = NOSUCH + 1", "Line 0 잘못된 매크로 표현식 -->[Z=NOSUCH + 1]\n", 1, 10},
        {"Z = 1 +* 2", "Line 0 Syntax ERR.-->[Z=1 +* 2]\n", 1, 10},
        {"AUTO = \"x\"", "Line 0 AUTO() ERR.-->[AUTO=\"x\"]\n", 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessages local;
        Run(TblNCode2, {Key("A1"), Key("A3")}, c.text);
        EXPECT_EQ(Errors(), c.error);
        EXPECT_TRUE(local.texts().empty());
        EXPECT_EQ(Num(At(TblNCode2, Key("A1")), "F_LA"), c.laA1);
        EXPECT_EQ(Num(At(TblNCode2, Key("A3")), "F_LA"), c.laA3);
        ASSERT_EQ(At(TblNCode2, Key("A1")).Data().PutDouble("F_LA", 1), vyn::xbase::Status::Ok);
        ASSERT_EQ(At(TblNCode2, Key("A1")).Data().PutDouble("F_MA", 2), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(p_->Table(TblNCode2).Data().Commit()));
    }
}

// Figures at the limit of their fields (amounts 19 places with 6 decimals,
// quantities 19 with 7; an item's amount is the sum of its parts): the
// largest that fits is stored whole; one over, or a large negative, ends the
// run with the numeric overflow naming the row, the row unchanged and no
// "done".
TEST_F(WorkMacroTest, AFigureThatDoesNotFitEndsTheRunAndKeepsTheRow) {
    struct Case {
        int table;
        std::string key, text;
        const char* field;
        double stored;
        std::string error; // "" when stored
    } cases[] = {
        {TblNCode2, Key("A3"), "LA = 999999999979", "F_LA", 999999999979.0, ""},
        {TblNCode2, Key("A3"), "LA = 999999999980", "F_LA", 10,
         "Line 0 숫자 OverFlow->[LA=999999999980] (A3 F_LA)\n"},
        {TblNCode2, Key("A3"), "LA = -99999999999", "F_LA", -99999999999.0, ""},
        {TblNCode2, Key("A3"), "LA = -150000000000", "F_LA", 10,
         "Line 0 숫자 OverFlow->[LA=-150000000000] (A3 F_LA)\n"},
        {TblNCode2, Key("A3"), "QTY = 99999999999", "F_QQTY", 99999999999.0, ""},
        {TblNCode2, Key("A3"), "QTY = 100000000000", "F_QQTY", 0,
         "Line 0 숫자 OverFlow->[QTY=100000000000] (A3 F_QQTY)\n"},
        {TblNCode1, DetailKey("A1", 2), "QTY = 100000000000", "F_QQTY", 0,
         "Line 0 숫자 OverFlow->[QTY=100000000000] (A1 2 F_QQTY)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessages local;
        EXPECT_EQ(Run(c.table, {c.key}, c.text), c.error.empty() ? 1 : 0);
        EXPECT_EQ(Errors(), c.error);
        EXPECT_DOUBLE_EQ(Num(At(c.table, c.key), c.field), c.stored);
        EXPECT_EQ(local.texts(), c.error.empty()
                                     ? std::vector<std::string>{"완료되었습니다. 총실행갯수...1"}
                                     : std::vector<std::string>{});
        ASSERT_EQ(At(TblNCode2, Key("A3")).Data().PutDouble("F_LA", 10), vyn::xbase::Status::Ok);
        ASSERT_EQ(At(TblNCode2, Key("A3")).Data().PutDouble("F_QQTY", 0), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(p_->Table(TblNCode2).Data().Commit()));
    }
}

TEST_F(WorkMacroTest, RowVariablesByRowKind) {
    // List rows.
    Run(TblNCode2, {Key("A1")}, "AUTO = \"y\", D = DES(), T = TID()");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Str(At(TblNCode2, Key("A1")), "F_AUTO"), "Y");
    EXPECT_EQ(Text("D").size(), 40u); // padded to the field width

    // A labour child: SPY is not applicable, TUNIT reads the field.
    Run(TblNCode1, {DetailKey("A1", 1)}, "S = SPY(), U = TUNIT(), OPV = OP()");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Text("S"), " ");
    EXPECT_EQ(Text("U"), "D");
    EXPECT_EQ(Var("OPV"), 0);

    // No child: LA0 is not applicable, the assignment changes nothing.
    Run(TblNCode1, {DetailKey("A1", 2)}, "LA0 = 9, V = LA0()");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Num(At(TblNCode1, DetailKey("A1", 2)), "F_LA0"), 4);
    EXPECT_EQ(Var("V"), 0);

    // An expense child: LA0 is the rate, written cut to the price decimals
    // into both fields.
    Run(TblNCode1, {DetailKey("A1", 3)}, "LA0 = 3.456789, T0 = TOT0()");
    EXPECT_EQ(Errors(), "");
    TVynTable& d = At(TblNCode1, DetailKey("A1", 3));
    EXPECT_DOUBLE_EQ(Num(d, "F_TMOD"), 3.45);
    EXPECT_DOUBLE_EQ(Num(d, "F_LA0"), 3.45);
    EXPECT_DOUBLE_EQ(Var("T0"), 3.45);

    // A new child code resets the fields of its kind.
    Run(TblNCode1, {DetailKey("A1", 2)}, "CODE = \"m1\"");
    EXPECT_EQ(Errors(), "");
    TVynTable& d2 = At(TblNCode1, DetailKey("A1", 2));
    EXPECT_EQ(Str(d2, "F_CODE1"), "M1");
    EXPECT_EQ(Num(d2, "F_QMOD"), 1);
    EXPECT_EQ(Str(d2, "F_TUNIT"), "1");

    // Resource rows: their code stays, the statement goes on.
    Run(TblMCode, {Key("M1")}, "CODE = \"M2\", T2 = TOT2(), MA3 = 5");
    EXPECT_EQ(Errors(), "코드는 수정할 수 없습니다.[코드변경 메뉴를 사용]\n");
    EXPECT_EQ(Str(At(TblMCode, Key("M1")), "F_CODE"), "M1");
    EXPECT_EQ(Var("T2"), 200);
    EXPECT_EQ(Num(At(TblMCode, Key("M1")), "F_MA3"), 5);

    Run(TblMCode, {Key("M1")}, "X = LA()");
    EXPECT_EQ(Errors(), "Line 0 LA() ERR.-->[X=LA()]\n");
}

TEST_F(WorkMacroTest, ReadsFromOtherProjects) {
    TProjInfo& p2 = AddProject("P2");
    TProjInfo& p3 = AddProject("P3");
    AddRow(p2.Table(TblNCode2), {{"F_CODE", "A1"}, {"F_LA", "100"}});
    AddRow(p3.Table(TblNCode2), {{"F_CODE", "A3"}, {"F_LA", "1000"}});
    struct Case {
        std::string text;
        double x;
        std::string errors;
    } cases[] = {
        {"X = TOT(1, 0, 3)", 106, "Warning... 프로젝트 3의 A1          는 존재하지 않음\n"},
        {"X = LA(2, 1)", 101, ""},
        {"X = LA(1, -1, 2) + 0", 101, ""},
        {"X = LA(4)", 0, "Error..... 프로젝트 4는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(4)]\n"},
        {"X = LA(0)", 0, "Error..... 프로젝트 0는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(0)]\n"},
        // ranges and numbers far beyond the seven slots end at the first
        // number past them, never listing the rest
        {"X = LA(1, 0, 2147483647)", 0,
         "Warning... 프로젝트 3의 A1          는 존재하지 않음\n"
         "Error..... 프로젝트 4는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(1, 0, 2147483647)]\n"},
        {"X = LA(1, -1, 1E300)", 0,
         "Warning... 프로젝트 3의 A1          는 존재하지 않음\n"
         "Error..... 프로젝트 4는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(1, -1, 1E300)]\n"},
        {"X = LA(-1E300, 0, 2)", 0,
         "Error..... 프로젝트 -1E+300는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(-1E300, 0, 2)]\n"},
        {"X = LA(9E18)", 0,
         "Error..... 프로젝트 9E+18는 존재하지 않음\nLine 0 LA() ERR.-->[X=LA(9E18)]\n"},
        {"X = 1, Y = DES(1, 2)", 1, "Line 0 DES() ERR.-->[Y=DES(1, 2)]\n"},
        {"X = 2, Y = LA(\"a\")", 2, "Line 0 LA() ERR.-->[Y=LA(\"a\")]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MacroEngine().SetVariable("X", MacroValue::Number(-1), "F");
        Run(TblNCode2, {Key("A1")}, c.text);
        EXPECT_EQ(Errors(), c.errors);
        if (c.errors.find("Line") == std::string::npos || c.x != 0) EXPECT_EQ(Var("X"), c.x);
    }
    // The current project's row stays current after reading it again.
    Run(TblNCode2, {Key("A1"), Key("A3")}, "X = LA(1) + LA(2), LA = X");
    EXPECT_EQ(Num(At(TblNCode2, Key("A1")), "F_LA"), 101);
}

TEST_F(WorkMacroTest, TheCommandAsksAndWritesTheErrorFile) {
    msgs_.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(RunMacroCommand(*p_, TblNCode2, {Key("A1")}, "LA = 99"));
    EXPECT_EQ(Num(At(TblNCode2, Key("A1")), "F_LA"), 1);
    EXPECT_EQ(msgs_.shown().back().caption, "실행");

    msgs_.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(RunMacroCommand(*p_, TblNCode2, {Key("A1")}, "LA = 1 / 0"));
    std::string file = ReadBytes(ErrorFilePath(ErrorKind::Macro));
    EXPECT_NE(file.find("Line 0 0.0"), std::string::npos);
    EXPECT_EQ(ErrListClassCaption, "메크로");
}

// Each sync of the run failed in turn (EIO, ENOSPC): the run is never said
// done and the message names the file that failed.
TEST_F(WorkMacroTest, AFailedSyncIsToldAndNeverSaidDone) {
    const std::vector<std::string> keys = {Key("A1"), Key("A3")};
    const int syncs = SyncsOf([&] { return Run(TblNCode2, keys, "X = TOT(), LA = X * 1.5") == 2; });
    ASSERT_GT(syncs, 0);
    int saidDone = 0, runs = 0;
    for (const int error : {EIO, ENOSPC})
        for (int k = 0; k < syncs; ++k) {
            SCOPED_TRACE("sync " + std::to_string(k + 1) + " error " + std::to_string(error));
            const size_t shown = msgs_.shown().size();
            xbase::FailSyncsForTests(1, k, error);
            Run(TblNCode2, keys, "X = TOT(), LA = X * 1.5");
            xbase::FailSyncsForTests(0);
            std::string told;
            bool done = false;
            for (size_t i = shown; i < msgs_.texts().size(); ++i) {
                told += msgs_.texts()[i] + "\n";
                done = done || msgs_.texts()[i].starts_with("완료되었습니다.");
            }
            told += Errors(); // the run's error list
            ++runs;
            if (done) ++saidDone;
            EXPECT_FALSE(done) << told;
            EXPECT_NE(UpperAscii(told).find("NCODE2."), std::string::npos) << told;
            // The table is opened afresh (a failed sync holds until its close).
            ASSERT_TRUE(p_->Table(TblNCode2).Reopen());
        }
    std::printf("%d of %d runs with a failed sync said done\n", saidDone, runs);
}

// A row's write refused ends the run, naming the file; after a row was
// written the error list says what the run left (kRunLeftText), at the
// first row it does not.
TEST_F(WorkMacroTest, ARefusedWriteAfterARowWasWrittenSaysWhatTheRunLeft) {
    struct Case {
        int refused; // the row write refused, from 1
        int done;
        bool left;
    } cases[] = {{2, 1, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ScriptedMessages local;
        int done = 0;
        {
            FailingWrites failing(p_->Table(TblNCode2).Data(), {c.refused});
            done = Run(TblNCode2, {Key("A1"), Key("A3")}, "LA = 7");
        }
        EXPECT_EQ(done, c.done);
        EXPECT_NE(UpperAscii(Errors()).find("NCODE2."), std::string::npos) << Errors();
        EXPECT_EQ(Errors().find(kRunLeftText) != std::string::npos, c.left) << Errors();
        EXPECT_TRUE(local.texts().empty());
    }
}

// A row a failing statement cannot put back (its write refused) keeps what
// the macro wrote to it: the error list names the file and says what the
// run left, besides the statement that failed.
TEST_F(WorkMacroTest, ARowThatCannotBePutBackIsTold) {
    ScriptedMessages local;
    {
        // A1 takes two writes, A3 two more; the fifth puts A3 back.
        FailingWrites failing(p_->Table(TblNCode2).Data(), {5});
        EXPECT_EQ(Run(TblNCode2, {Key("A1"), Key("A3")}, "LA = 7, MA = 8, Y = 1 / EQ()"), 1);
    }
    EXPECT_NE(UpperAscii(Errors()).find("NCODE2."), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(kRunLeftText), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("[Y=1 / EQ()]"), std::string::npos) << Errors();
    EXPECT_EQ(Num(At(TblNCode2, Key("A3")), "F_LA"), 7);
    EXPECT_TRUE(local.texts().empty());
}

} // namespace
} // namespace vyntest
