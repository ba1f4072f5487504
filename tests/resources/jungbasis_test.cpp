/*
 * Exercises TJungBasis, which holds a project's JUNG.DBF while its values are edited, together
 * with the formula check, the loading of decimals and the copy from another project. Init takes
 * the project, Display fills a JungValues, and Commit checks the formulas, writes the record and
 * lets the table go, while Close gives up the hold without writing. The tests read the file back
 * through a table of their own once the hold is gone. The check also puts variables into the
 * shared MacroEngine, so the tests look at what is left there.
 */
#include "resources/jungbasis.h"

#include <filesystem>

#include "calc/vqmacro.h"
#include "core/startupcalc.h"
#include "res_fixture.h"

namespace {

using namespace vyn;

class JungBasisTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        for (TProjInfo* p : {p1_, p2_})
            p->Dir = p->ProjPath;
    }
    std::string Folder(TProjInfo& p) { return p.ProjPath; }
    // The first record of a folder's JUNG.DBF, read shared.
    JungValues FileValues(TProjInfo& p) {
        JungValues v;
        TVynTable t;
        t.SetExclusive(false);
        // EXPECT is used because the ASSERT macros need a function that returns void; a failed
        // open is reported and the remaining lines still run.
        EXPECT_TRUE(t.OpenTable(Folder(p), JungFileName, "CDX"));
        EXPECT_TRUE(t.GoTop());
        ReadJungValues(t.Data(), v);
        return v;
    }
    // A failed ASSERT here leaves only this helper, and the calling test goes on. Call it before a
    // TJungBasis takes hold of the same table.
    void PutNumber(TProjInfo& p, const char* field, double value) {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(Folder(p), JungFileName, "CDX"));
        ASSERT_TRUE(t.GoTop());
        ASSERT_EQ(t.Data().PutDouble(field, value), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    }
};

TEST_F(JungBasisTest, CreatedTableAndMissingTableDecimals) {
    TJungBasis b;
    ASSERT_TRUE(b.Init(*p1_));
    JungValues v;
    ASSERT_TRUE(b.Display(Folder(*p1_), v));
    EXPECT_EQ(v.Number("F_DecPMA"), 2);
    EXPECT_EQ(v.Number("F_DecCMA"), 2);
    EXPECT_EQ(v.Number("F_DecMA"), 2);
    EXPECT_EQ(v.Text("F_Eqty3"), "(SANG + JUNG + int(KWAN/3))*10^-4");
    b.Close();

    std::filesystem::remove(FindFileNoCase(Folder(*p2_), JungFileName));
    LoadJungDecimals(*p2_);
    // Without a table the fallback decimals apply, and they differ from those of a created table:
    // DecCMa is 1 here, while F_DecCMA above is 2.
    EXPECT_EQ(p2_->DecPMa, 2);
    EXPECT_EQ(p2_->DecCMa, 1);
    EXPECT_EQ(p2_->DecMa, 2);
}

TEST_F(JungBasisTest, FormulaCheck) {
    // The faulty texts break in different ways: a power without an exponent, an unknown variable
    // and a trailing operator. The last case shows that the ratio variables may also be used in an
    // F_H field.
    struct Case {
        const char* field;
        const char* text;
        const char* faulty; // nullptr: passes
    } cases[] = {
        {"F_Eqty1", "KAM*(SANG + JUNG + KWAN)*10^-4", nullptr},
        {"F_Eqty2", "(SANG + JUNG + KWAN)*10^", "F_Eqty2"},
        {"F_Eqty3", "NOSUCHVAR*2", "F_Eqty3"},
        {"F_H21", "25/20 * 16/12 * ", "F_H21"},
        {"F_H33", "SANG+KAM", nullptr},
    };
    TJungBasis b;
    ASSERT_TRUE(b.Init(*p1_));
    JungValues base;
    ASSERT_TRUE(b.Display(Folder(*p1_), base));
    // The check returns the index of the faulty field, or -1 when all of them pass, so the
    // unchanged values must give -1 before single fields are spoiled.
    EXPECT_EQ(CheckJungFormulas(base), -1);
    for (const Case& c : cases) {
        JungValues v = base;
        v.Text(c.field) = c.text;
        EXPECT_EQ(CheckJungFormulas(v), c.faulty ? JungFieldIndex(c.faulty) : -1) << c.text;
        // the ratio variables of the check are gone, refused or not
        for (const char* n : {"SANG", "JUNG", "KWAN", "KAM"})
            EXPECT_EQ(MacroEngine().VariableType(n), "U") << n << " after " << c.text;
    }
    // A faulty formula writes nothing and keeps the table held.
    JungValues v = base;
    v.Text("F_Eqty2") = "(SANG + JUNG + KWAN)*10^";
    // A valid change goes along with the faulty formula, so a partial write would show up in the
    // file as 999 instead of 1200.
    v.Number("F_US2WON") = 999;
    // The start value -2 is neither a field index nor the -1 of a passed check, so a Commit that
    // left it untouched would be noticed.
    int bad = -2;
    EXPECT_EQ(b.Commit(v, bad), TJungBasis::Save::BadFormula);
    EXPECT_EQ(bad, JungFieldIndex("F_Eqty2"));
    EXPECT_EQ(JungFields()[size_t(bad)].page, JungPage::Expense);
    EXPECT_TRUE(b.Holding());
    b.Close();
    EXPECT_EQ(FileValues(*p1_).Number("F_US2WON"), 1200);
}

TEST_F(JungBasisTest, SaveWritesClearsVariablesAndReloadsDecimals) {
    PutNumber(*p1_, "F_DecPLA", 5); // outside the choices: shows and saves as 0
    TJungBasis b;
    ASSERT_TRUE(b.Init(*p1_));
    JungValues v;
    ASSERT_TRUE(b.Display(Folder(*p1_), v));
    EXPECT_EQ(v.Number("F_DecPLA"), 0);
    v.Number("F_DecMA") = 3;
    v.Number("F_LincZ") = 1.25;
    v.Text("F_H1") = "25/22*16/12*1/8";
    // This variable has nothing to do with the formulas. The count of 0 below shows that a save
    // clears every macro variable, not just those of the check.
    MacroEngine().SetVariable("OTHER", MacroValue::Number(1), "F");
    int bad = -2;
    ASSERT_EQ(b.Commit(v, bad), TJungBasis::Save::Saved);
    EXPECT_FALSE(b.Holding());
    EXPECT_EQ(MacroEngine().VariableCount(), 0u);
    // The save also refreshes the decimals kept in the project object, so no separate
    // LoadJungDecimals call is needed after it.
    EXPECT_EQ(p1_->DecMa, 3);
    EXPECT_EQ(p1_->DecMax, 3);
    JungValues f = FileValues(*p1_);
    // The 5 put into the file at the start has been replaced by the 0 that was displayed.
    EXPECT_EQ(f.Number("F_DecPLA"), 0);
    EXPECT_DOUBLE_EQ(f.Number("F_LincZ"), 1.25);
    EXPECT_EQ(f.Text("F_H1"), "25/22*16/12*1/8");
}

TEST_F(JungBasisTest, TemplateThenCancelLeavesFile) {
    TJungBasis b;
    ASSERT_TRUE(b.Init(*p1_));
    JungValues v;
    // No template: the message, and the project's own values.
    v.Number("F_US2WON") = 0;
    EXPECT_TRUE(b.DisplayTemplate(v));
    ASSERT_EQ(msgs_.texts().size(), 1u);
    EXPECT_EQ(msgs_.texts()[0], PathText(SyscomDir()) + "에 JUNG.DBF 화일이 없습니다.");
    EXPECT_EQ(v.Number("F_US2WON"), 1200);
    EXPECT_TRUE(b.Holding());

    ASSERT_TRUE(CreateJungDbf(SyscomDir().string()));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(SyscomDir().string(), JungFileName, "CDX"));
        ASSERT_TRUE(t.GoTop());
        ASSERT_EQ(t.Data().PutDouble("F_US2WON", 1300), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    }
    // Now the template exists and its 1300 reaches the displayed values, while the project's file
    // keeps 1200 because nothing is committed.
    EXPECT_TRUE(b.DisplayTemplate(v));
    EXPECT_EQ(v.Number("F_US2WON"), 1300);
    EXPECT_TRUE(b.Holding());
    b.Close(); // "취소"
    EXPECT_EQ(FileValues(*p1_).Number("F_US2WON"), 1200);
}

TEST_F(JungBasisTest, RefusedReopenWritesNothingAndKeepsSession) {
    TJungBasis b;
    ASSERT_TRUE(b.Init(*p1_));
    JungValues v;
    ASSERT_TRUE(b.Display(Folder(*p1_), v));
    v.Number("F_US2WON") = 1500;
    // Held by pointer so that reset() can close this second opening at a chosen moment, between
    // the two commits.
    auto other = std::make_unique<TVynTable>();
    b.Close(); // the hold let go, as after a template display
    other->SetExclusive(false);
    ASSERT_TRUE(other->OpenTable(Folder(*p1_), JungFileName, "CDX"));
    int bad = -2;
    // Commit opens the table again when the hold was given up. The other opening is in the way, so
    // it refuses with a message and writes nothing.
    EXPECT_EQ(b.Commit(v, bad), TJungBasis::Save::Refused);
    EXPECT_FALSE(msgs_.texts().empty());
    other.reset();
    EXPECT_EQ(FileValues(*p1_).Number("F_US2WON"), 1200);
    // No new Init or Display is needed: the session and the edited 1500 outlive the refusal, and
    // the same call succeeds once the file is free.
    EXPECT_EQ(b.Commit(v, bad), TJungBasis::Save::Saved);
    EXPECT_EQ(FileValues(*p1_).Number("F_US2WON"), 1500);
}

TEST_F(JungBasisTest, CopyFromAnotherProject) {
    std::vector<std::string> codes;
    EXPECT_TRUE(PrepareJungCopy(*p1_, codes));
    // The project that asks is left out of its own list of sources.
    EXPECT_EQ(codes, std::vector<std::string>{"P2"});

    // P2's table without F_SDR2WON: the SDR box keeps its value.
    const std::string dir = Folder(*p2_);
    // The index and memo files go together with the table, since a new table with fewer fields
    // takes its place.
    for (const char* ext : {".DBF", ".CDX", ".FPT"}) {
        const std::string f = FindFileNoCase(dir, std::string("JUNG") + ext);
        if (!f.empty()) std::filesystem::remove(f);
    }
    std::vector<FieldDef> fields;
    for (const FieldDef& f : TableDefinition(TableId::Jung).fields)
        if (f.name != std::string("F_SDR2WON")) fields.push_back(f);
    ASSERT_TRUE(TVynTable::CreateTableFile(TablePath(dir, JungFileName), FoxDriver, fields));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir, JungFileName, "CDX"));
        // A table just created has no record, so one is appended before its fields are set.
        ASSERT_TRUE(xbase::Done(t.Data().Append()));
        ASSERT_EQ(t.Data().PutDouble("F_US2WON", 1111), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_H2", "1/8  "), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    }
    JungValues v;
    v.Number("F_SDR2WON") = 777;
    ASSERT_TRUE(JungCopyFrom("P2", v));
    EXPECT_EQ(v.Number("F_SDR2WON"), 777);
    EXPECT_EQ(v.Number("F_US2WON"), 1111);
    // Trailing blanks of the stored text are dropped on the way in.
    EXPECT_EQ(v.Text("F_H2"), "1/8");

    // An unknown project code gives the first message; a known project whose table has been
    // removed gives the second.
    EXPECT_FALSE(JungCopyFrom("P9", v));
    std::filesystem::remove(FindFileNoCase(dir, JungFileName));
    EXPECT_FALSE(JungCopyFrom("P2", v));
    EXPECT_EQ(msgs_.texts(),
              (std::vector<std::string>{"복사해올 프로젝트를 선택하십시오.",
                                        "선택된 프로젝트에는 중기사용료 산출 기초가 없습니다."}));
}

TEST_F(JungBasisTest, CopyWithOneOpenProject) {
    // Both the count and the second slot's code are changed, so that the two agree on a single
    // open project.
    OpenProjectCount = 1;
    ProjSlot(2)->Code.clear();
    std::vector<std::string> codes;
    EXPECT_FALSE(PrepareJungCopy(*p1_, codes));
    EXPECT_EQ(msgs_.texts(), std::vector<std::string>{"갱신해올 대상이 없습니다."});
}

} // namespace
