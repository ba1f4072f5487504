// Assigning the child code of a detail line over a fixture project: the
// registration dialogs through a fake port, the name and memo questions, the
// fields copied by kind, the applied price column and the unit repair that
// every commit on a material line carries.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "boq/boqfixture.h"
#include "boq/childopen.h"
#include "boq/fieldentry.h"
#include "boq/uiport.h"
#include "core/detaildefaults.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;
using boqtest::Line;

namespace {

using Fields = std::map<std::string, std::string>;

// Appends one record and commits it, with the cells given as text. Numeric columns go through
// std::stod, so their text has to start with a number or the call throws. An unknown column
// returns false before the commit, which the callers turn into a test failure. On success the
// table stays on the new record, which the constructor relies on for the formula memo.
bool AddRow(TVynTable& t, const Fields& cells) {
    xbase::Table& d = t.Data();
    if (!xbase::Done(d.Append())) return false;
    for (auto& [f, v] : cells) {
        const int i = d.FieldIndex(f);
        if (i < 0) return false;
        if (d.Field(i).type == 'N' || d.Field(i).type == 'F')
            EXPECT_EQ(d.PutDouble(i, std::stod(v)), vyn::xbase::Status::Ok);
        else
            EXPECT_EQ(d.PutString(i, v), vyn::xbase::Status::Ok);
    }
    return xbase::Done(d.Commit());
}

// Strips blanks at both ends, since character columns come back padded and some test values are
// right-aligned. Text of blanks alone becomes empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
}

// A bill job and an equipment-cost job whose lines all carry a name; the
// resource, item and formula tables hold one registered code of each kind.
struct ChildProject {
    // Declared before proj so that it is destroyed after it: members go in reverse order, and the
    // tables inside this directory must be closed first.
    vyntest::TempHome home;
    TProjInfo proj;
    CommitJob job;
    // Every registration dialog asked for, in order. An empty list proves that no dialog was
    // opened.
    std::vector<CodeEntryRequest> requests;
    // Read when the dialog is called, not when the port is installed, so a test may set it after
    // construction.
    EntryResult answer = EntryResult::NotStored;
    Fields registerAs; // the row a "Stored" answer writes into the price table

    static std::vector<Item> Bill() {
        Item it{"A00010", "", {}, 0, 0, ""};
        for (int seq : {10, 20, 30})
            it.lines.push_back(Line{seq, "", "", 0, 0, 0, 0, 1, "", "EA"});
        it.lines[0].child = "M1";
        it.lines[1].child = "H0001";
        it.lines[1].ma0 = 70;
        it.lines[1].la0 = 80;
        return {it};
    }
    // The steps depend on each other. The folders must exist before tables are made in them, and
    // both jobs are written before the project is opened, because WriteJob holds its tables
    // exclusively. The resource rows are then added through the open project, and the fake port
    // goes in last.
    explicit ChildProject(int panelClass = ClassN) {
        xbase::EngineSettings().deleted = true;
        std::filesystem::create_directories(SyscomDir());
        EXPECT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::Formula));
        EXPECT_TRUE(OpenFormulaTable());
        const std::string dir = (home.path() / "P").string();
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(CreateProjectTables(dir, FoxDriver));
        EXPECT_TRUE(boqtest::WriteJob(dir, TblNCode1, TblNCode2, Bill()));
        EXPECT_TRUE(
            boqtest::WriteJob(dir, TblECode1, TblECode2,
                              {{"E00010", "", {{10, "", "", 0, 0, 0, 0, 1, "", "EA"}}, 0, 0, ""}}));
        proj.Code = "TEST";
        proj.SetProjPath(dir);
        EXPECT_TRUE(proj.Open(true));
        // The two price columns differ, 100 and 200, so the price found on a line tells which
        // column was applied.
        EXPECT_TRUE(AddRow(proj.Table(TblMCode), {{"F_CODE", "M1"},
                                                  {"F_DES", "MAT"},
                                                  {"F_QUNIT", "M3"},
                                                  {"F_SCODE", "S1"},
                                                  {"F_MA1", "100"},
                                                  {"F_MA2", "200"}}));
        EXPECT_TRUE(
            AddRow(proj.Table(TblLCode), {{"F_CODE", "L1"}, {"F_DES", "LAB"}, {"F_LA1", "50"}}));
        EXPECT_TRUE(AddRow(proj.Table(TblGCode),
                           {{"F_CODE", "G1"}, {"F_MA1", "1"}, {"F_LA1", "2"}, {"F_EQ1", "3"}}));
        // The same code M1 as in the material table, with another unit and price, so that a result
        // of 7 and KG shows the lookup went to this table.
        EXPECT_TRUE(
            AddRow(proj.Table(TblJlme), {{"F_CODE", "M1"}, {"F_QUNIT", "KG"}, {"F_MA1", "7"}}));
        // F_TFNO and F_TFNOS hold different numbers, 3 and 12. The line is later expected to show
        // 12, which proves which of the two was copied.
        EXPECT_TRUE(AddRow(proj.Table(TblHCode2), {{"F_CODE", "H0001"},
                                                   {"F_DES", "ANALYSIS"},
                                                   {"F_TF", "F"},
                                                   {"F_TFNO", "   3"},
                                                   {"F_TFNOS", "  12"},
                                                   {"F_QQTY", "2"},
                                                   {"F_MA", "10"},
                                                   {"F_LA", "20"}}));
        EXPECT_TRUE(AddRow(proj.Table(TblECode2),
                           {{"F_CODE", "E0001"}, {"F_TFNO", "   5"}, {"F_EQ", "30"}}));
        EXPECT_TRUE(AddRow(FormulaTable, {{"F_CODE", "F1"}, {"F_DES", "FORM"}, {"F_QUNIT", "KG"}}));
        // AddRow has left the table on the new formula, so the memo lands in that record. It needs
        // a commit of its own, as AddRow has already committed the other cells.
        EXPECT_EQ(FormulaTable.Data().WriteMemo("F_MEMO", "A=1"), vyn::xbase::Status::Ok);
        EXPECT_EQ(FormulaTable.Data().Commit(), vyn::xbase::Status::Ok);
        job.project = &proj;
        job.panelClass = panelClass;
        // Fills the indexes of the detail and list tables for the class; Detail() and the commits
        // under test work through them.
        TablesOfClass(panelClass, job.detailIndex, job.listIndex);
        BoqUiPort port;
        // Plays the registration dialog: it logs the request and, for a "Stored" answer, writes
        // registerAs into the price table chosen by the first letter of the kind. The caller can
        // then find the new code by seeking again, just as after a real registration.
        port.codeEntry = [this](const CodeEntryRequest& r) {
            requests.push_back(r);
            if (answer == EntryResult::Stored)
                AddRow(proj.Table(ResourceTableOf(job.panelClass, r.kind[0])), registerAs);
            return answer;
        };
        // The port is global, so the former one is kept for the destructor to put back.
        old_ = SetBoqUiPort(port);
    }
    // The installed port holds a pointer to this object, so it has to be replaced before the
    // object goes away. The formula table is global too and is closed here for the next test.
    ~ChildProject() {
        SetBoqUiPort(old_);
        CloseSystemTables();
    }
    TVynTable& Detail() { return proj.Table(job.detailIndex); }
    // Finds a line by sequence number in the one item of the job, E00010 for ClassE and A00010
    // otherwise, and returns 0 when there is none. The seek moves the detail table.
    uint32_t LineRec(int seq) {
        const std::string code = job.panelClass == ClassE ? "E00010" : "A00010";
        return Detail().Engine().Seek(DetailKey(code, seq), false) ? Detail().RecNo() : 0;
    }
    // Reads a stored cell back as text so that one map can hold the expectations for every column
    // type. It goes to the line again first, because the code under test may have moved the table.
    // The column name must exist, as its index is used directly.
    std::string Field(int seq, const char* f) {
        if (!Detail().Go(LineRec(seq))) return "<none>";
        xbase::Table& d = Detail().Data();
        const int i = d.FieldIndex(f);
        if (d.Field(i).type == 'N' || d.Field(i).type == 'F') {
            char buf[32];
            // "%g" drops trailing zeros, so a stored 100.00 compares equal to "100" and an empty
            // price to "0".
            std::snprintf(buf, sizeof buf, "%g", d.GetDouble(i));
            return buf;
        }
        if (d.Field(i).type == 'M') {
            std::string m;
            EXPECT_EQ(d.ReadMemo(i, m), vyn::xbase::Status::Ok);
            return m;
        }
        return Trimmed(d.GetString(i));
    }

private:
    BoqUiPort old_;
};

} // namespace

// Each kind of child code fills its own set of columns. Every code here is registered beforehand,
// so no dialog may open, and just the name question is asked, in the rows that list an answer for
// it.
TEST(ChildAssign, FieldsByKind) {
    struct Case {
        const char* name;
        int panelClass;
        int seq;
        const char* typed;
        std::vector<MsgButton> answers; // name question first
        int acostMa;
        Fields expect;
    };
    const std::vector<Case> cases = {
        {"material, names kept",
         ClassN,
         30,
         "m1",
         {MsgButton::No},
         0,
         {{"F_CODE1", "M1"},
          {"F_DES", "LINE 30"},
          {"F_FORM", "M3"},
          {"F_SCODE", "S1"},
          {"F_TUNIT", "1"},
          {"F_QMOD", "1"},
          {"F_QVAL", "1"},
          {"F_QINC", "100"},
          {"F_MA0", "100"},
          {"F_MA", "100"}}},
        {"material at price column 2, names copied",
         ClassN,
         30,
         "M1",
         {MsgButton::Yes},
         2,
         {{"F_DES", "MAT"}, {"F_QUNIT", "M3"}, {"F_MA0", "200"}, {"F_MA", "200"}}},
        {"price column 7 counts as 1", ClassN, 30, "M1", {MsgButton::Yes}, 7, {{"F_MA0", "100"}}},
        {"labour",
         ClassN,
         30,
         "L1",
         {MsgButton::Yes},
         0,
         {{"F_TUNIT", "D"},
          {"F_TMOD", "1"},
          {"F_QVAL", "1"},
          {"F_LA0", "50"},
          {"F_LA", "50"},
          {"F_MA", "0"},
          {"F_DES", "LAB"}}},
        {"expense",
         ClassN,
         30,
         "G1",
         {MsgButton::No},
         0,
         {{"F_TUNIT", "H"}, {"F_MA0", "1"}, {"F_LA0", "2"}, {"F_EQ0", "3"}, {"F_EQ", "3"}}},
        {"analysis of kind F",
         ClassN,
         30,
         "H0001",
         {MsgButton::No},
         0,
         {{"F_TUNIT", "F"},
          {"F_FORM", "12"},
          {"F_QMOD", "2"},
          {"F_TMOD", "100"},
          {"F_TQTY", "100"},
          {"F_QVAL", "100"},
          {"F_MA0", "10"},
          {"F_LA0", "20"},
          {"F_MA", "0"}}},
        {"equipment item",
         ClassN,
         30,
         "E0001",
         {MsgButton::No},
         0,
         {{"F_TUNIT", "H"},
          {"F_FORM", "5"},
          {"F_QMOD", "1"},
          {"F_TMOD", "1"},
          {"F_QVAL", "1"},
          {"F_EQ0", "30"}}},
        {"lump sum keeps the unit prices",
         ClassN,
         20,
         "g",
         {},
         0,
         {{"F_CODE1", "G"},
          {"F_TQTY", "70"},
          {"F_TMOD", "80"},
          {"F_QVAL", "0"},
          {"F_QMOD", "1"},
          {"F_TUNIT", ""}}},
        {"blank child zeroes, names stay",
         ClassN,
         20,
         "",
         {},
         0,
         {{"F_CODE1", ""},
          {"F_MA0", "0"},
          {"F_LA0", "0"},
          {"F_QINC", "0"},
          {"F_DES", "LINE 20"},
          {"F_QUNIT", "EA"}}},
        {"bare F", ClassN, 30, "f", {}, 0, {{"F_CODE1", "F"}}},
        {"formula",
         ClassN,
         30,
         "F1",
         {MsgButton::Yes},
         0,
         {{"F_DES", "FORM"},
          {"F_QUNIT", ""},
          {"F_EQ0", "0"},
          {"F_EQ", "0"},
          {"F_QINC", "0"},
          {"F_MEMO", "A=1"}}},
        {"equipment-cost job seeks materials in JLME",
         ClassE,
         10,
         "M1",
         {MsgButton::No},
         0,
         {{"F_MA0", "7"}, {"F_FORM", "KG"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project per row, since a commit rewrites the line and the next row would start
        // from its result.
        ChildProject p(c.panelClass);
        p.proj.AcostMa = c.acostMa;
        ScriptedMessages msgs;
        for (MsgButton b : c.answers)
            msgs.QueueAnswer(b);
        AList row;
        // "OLD" is passed as the former code so that it differs from everything typed; an
        // unchanged code would write nothing.
        const CommitOutcome o = CommitChildCode(p.job, p.LineRec(c.seq), c.typed, "OLD", row);
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(o.reloadFromTop);
        EXPECT_TRUE(p.requests.empty());
        // Compares the exact number of messages, so a question too many fails as well as one left
        // out.
        EXPECT_EQ(msgs.shown().size(), c.answers.size());
        for (auto& [f, v] : c.expect)
            EXPECT_EQ(p.Field(c.seq, f.c_str()), v) << f;
    }
}

// Codes that are not registered yet. The commit succeeds whatever the dialog answers and the typed
// code stays on the line. When L9 is not stored, the line gets the defaults of its kind and a
// price of 0; when it is stored, the price 30 and the name come from the new row. An item code
// such as X9 asks for the list dialog with class -1.
TEST(ChildAssign, Registration) {
    struct Case {
        const char* typed;
        EntryResult answer;
        EntryDialog dialog;
        int dialogClass;
        Fields expect;
    };
    const std::vector<Case> cases = {
        {"L9",
         EntryResult::NotStored,
         EntryDialog::Price,
         ClassN,
         {{"F_CODE1", "L9"}, {"F_TUNIT", "D"}, {"F_TMOD", "1"}, {"F_QVAL", "1"}, {"F_LA0", "0"}}},
        {"L9",
         EntryResult::Stored,
         EntryDialog::Price,
         ClassN,
         {{"F_CODE1", "L9"}, {"F_LA0", "30"}, {"F_DES", "NEW"}}},
        {"X9",
         EntryResult::NotStored,
         EntryDialog::ListItem,
         -1,
         {{"F_CODE1", "X9"},
          {"F_TUNIT", "T"},
          {"F_QMOD", "1"},
          {"F_TMOD", "100"},
          {"F_QVAL", "100"}}},
        {"F77", EntryResult::NotPrepared, EntryDialog::Formula, 0, {{"F_CODE1", "F77"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ChildProject p;
        p.answer = c.answer;
        p.registerAs = {{"F_CODE", "L9"}, {"F_DES", "NEW"}, {"F_LA1", "30"}};
        ScriptedMessages msgs;
        msgs.QueueAnswer(MsgButton::Yes); // names, asked once the code is registered
        AList row;
        const CommitOutcome o = CommitChildCode(p.job, p.LineRec(30), c.typed, "", row);
        EXPECT_TRUE(o.ok);
        // ASSERT stops the test here, because the next lines read the first request.
        ASSERT_EQ(p.requests.size(), 1u);
        EXPECT_EQ(p.requests[0].dialog, c.dialog);
        EXPECT_EQ(p.requests[0].codeClass, c.dialogClass);
        EXPECT_EQ(p.requests[0].code, c.typed);
        // The name question comes just when the dialog stored the code. Otherwise there is no
        // registered name to copy and the queued answer stays unused.
        EXPECT_EQ(msgs.shown().size(), c.answer == EntryResult::Stored ? 1u : 0u);
        for (auto& [f, v] : c.expect)
            EXPECT_EQ(p.Field(30, f.c_str()), v) << f;
    }
}

TEST(ChildAssign, QuestionsAndShortcuts) {
    {
        // a formula does not replace a line memo without asking; No keeps it
        ChildProject p;
        // Both rounds use the same line, so the old memo is written back at the start of each;
        // otherwise the second round would depend on the first.
        for (MsgButton memo : {MsgButton::No, MsgButton::Yes}) {
            ASSERT_TRUE(p.Detail().Go(p.LineRec(30)));
            ASSERT_EQ(p.Detail().Data().WriteMemo("F_MEMO", "OLD MEMO"), vyn::xbase::Status::Ok);
            ASSERT_EQ(p.Detail().Data().Commit(), vyn::xbase::Status::Ok);
            ScriptedMessages msgs;
            msgs.QueueAnswer(MsgButton::No);
            msgs.QueueAnswer(memo);
            AList row;
            EXPECT_TRUE(CommitChildCode(p.job, p.LineRec(30), "F1", "", row).ok);
            ASSERT_EQ(msgs.shown().size(), 2u);
            EXPECT_EQ(msgs.shown()[1].caption, "확인");
            // Declining keeps just the memo. The code F1 is assigned to the line in both rounds,
            // as the next check shows.
            EXPECT_EQ(p.Field(30, "F_MEMO"), memo == MsgButton::No ? "OLD MEMO" : "A=1");
            EXPECT_EQ(p.Field(30, "F_CODE1"), "F1");
            EXPECT_EQ(p.Field(30, "F_DES"), "LINE 30");
        }
    }
    {
        // the old code again writes nothing unless the commit is forced
        ChildProject p;
        ScriptedMessages msgs;
        msgs.QueueAnswer(MsgButton::Yes);
        AList row;
        // "m1" counts as the same code as "M1", so the case is ignored. The commit reports not ok,
        // and the price stays at the 0 the line was created with.
        EXPECT_FALSE(CommitChildCode(p.job, p.LineRec(10), "m1", "M1", row).ok);
        EXPECT_EQ(p.Field(10, "F_MA0"), "0");
        // Forcing runs the whole assignment again for the same code, which is how the line picks
        // up the current price of 100.
        p.job.forceCommit = true;
        EXPECT_TRUE(CommitChildCode(p.job, p.LineRec(10), "m1", "M1", row).ok);
        EXPECT_EQ(p.Field(10, "F_MA0"), "100");
    }
}

// A commit on a line with a material child also brings its unit data up to date, whichever field
// was edited. The calls build on each other and must stay in this order.
TEST(ChildAssign, MaterialLineCommitsCarryTheUnitRepair) {
    ChildProject p;
    ScriptedMessages msgs;
    AList row;
    // line 10 holds M1 with no F_FORM; the material's unit is M3
    EXPECT_TRUE(CommitDetailField(p.job, p.LineRec(10), bcName, "PIPE", "", row).ok);
    EXPECT_EQ(p.Field(10, "F_FORM"), "M3");
    EXPECT_EQ(p.Field(10, "F_DES"), "PIPE");
    // units that agree drop the conversion
    EXPECT_TRUE(CommitDetailField(p.job, p.LineRec(10), bcUnitConv, "2$3$", "", row).ok);
    EXPECT_EQ(p.Field(10, "F_QMOD"), "2");
    // Now the line's unit equals F_FORM, both M3, so the factor 2 no longer applies and F_QMOD and
    // F_QVAL return to 1.
    EXPECT_TRUE(CommitDetailField(p.job, p.LineRec(10), bcUnit, "M3", "", row).ok);
    EXPECT_EQ(p.Field(10, "F_QMOD"), "1");
    EXPECT_EQ(p.Field(10, "F_QVAL"), "1");
    // lines of other kinds are left alone
    EXPECT_TRUE(CommitDetailField(p.job, p.LineRec(20), bcName, "X", "", row).ok);
    EXPECT_EQ(p.Field(20, "F_FORM"), "");
    EXPECT_TRUE(msgs.shown().empty());
}

// A registered code opens its history without a question. In the ClassE panel M1 leads to JungLme
// instead, a bare F opens the memo, and a bare G or a blank child does nothing. An unregistered
// code first asks whether to register it.
TEST(ChildAssign, OpeningAChild) {
    struct Case {
        int panelClass;
        const char* child;
        MsgButton question; // None: not asked
        EntryResult dialog;
        ChildOpen::Kind kind;
        int job;
        bool dialogRun;
    };
    using K = ChildOpen::Kind;
    // For the unregistered M9, No ends it without a dialog, although the dialog would have stored
    // the code. Yes opens the history just when the code was stored. X9 shows that NotPrepared
    // differs from NotStored: the history of ClassH opens all the same.
    const std::vector<Case> cases = {
        {ClassN, "M1", MsgButton::None, EntryResult::NotStored, K::History, 3, false},
        {ClassN, "L1", MsgButton::None, EntryResult::NotStored, K::History, 4, false},
        {ClassN, "G1", MsgButton::None, EntryResult::NotStored, K::History, 5, false},
        {ClassN, "F1", MsgButton::None, EntryResult::NotStored, K::History, 9, false},
        {ClassN, "H0001", MsgButton::None, EntryResult::NotStored, K::History, ClassH, false},
        {ClassN, "E0001", MsgButton::None, EntryResult::NotStored, K::History, ClassE, false},
        {ClassE, "M1", MsgButton::None, EntryResult::NotStored, K::JungLme, 0, false},
        {ClassN, "F", MsgButton::None, EntryResult::NotStored, K::Memo, 0, false},
        {ClassN, "G", MsgButton::None, EntryResult::NotStored, K::Nothing, 0, false},
        {ClassN, "", MsgButton::None, EntryResult::NotStored, K::Nothing, 0, false},
        {ClassN, "M9", MsgButton::No, EntryResult::Stored, K::Nothing, 0, false},
        {ClassN, "M9", MsgButton::Yes, EntryResult::NotStored, K::Nothing, 0, true},
        {ClassN, "M9", MsgButton::Yes, EntryResult::Stored, K::History, 3, true},
        {ClassN, "X9", MsgButton::Yes, EntryResult::NotPrepared, K::History, ClassH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        ChildProject p(c.panelClass);
        p.answer = c.dialog;
        // A row with nothing but the code is enough, as opening a child just has to find it.
        p.registerAs = {{"F_CODE", "M9"}};
        ScriptedMessages msgs;
        if (c.question != MsgButton::None) msgs.QueueAnswer(c.question);
        ChildLine line;
        line.child = c.child;
        // The trailing blanks imitate a value read from a padded column; the dialog is expected to
        // receive "PIPE" without them.
        line.des = "PIPE  ";
        const ChildOpen o = OpenChildCode(p.proj, c.panelClass, line);
        EXPECT_EQ(o.kind, c.kind);
        // The job has a meaning just for a history, so the 0 in the other rows is not compared.
        if (c.kind == K::History) EXPECT_EQ(o.job, c.job);
        EXPECT_EQ(msgs.shown().size(), c.question == MsgButton::None ? 0u : 1u);
        ASSERT_EQ(p.requests.size(), c.dialogRun ? 1u : 0u);
        if (c.dialogRun) {
            EXPECT_TRUE(p.requests[0].prefill);
            EXPECT_EQ(p.requests[0].des, "PIPE");
        }
    }
}
