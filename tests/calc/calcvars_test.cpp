// The variable sets "G" and "M": loading SANVAR.DBF and handing the sets to
// the shared evaluator.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/systables.h"
#include "core/vyntable.h"
#include "support/testutil.h"

namespace {

using namespace vyn;

// Writes SANVAR.DBF into a temporary project folder, loads it with LoadSanVar into GlobalVarList,
// the set "G", and passes the sets on with CopyVariables: "G->M" fills SavedVarList, while "G->N"
// and "M->N" hand a set to the evaluator. The lists and the evaluator are globals, so the lists
// are emptied before a test and the evaluator's variables after it.
class CalcVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project.Dir = dir.str();
        GlobalVarList.clear();
        SavedVarList.clear();
    }
    void TearDown() override { MacroEngine().ClearVariables(); }
    // A failed ASSERT in here leaves only this helper; the calling test runs on.
    void WriteSanVar(const std::vector<SeedRow>& rows) {
        ASSERT_TRUE(CreateSanVarTable(dir.str()));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "SANVAR.DBF", "CDX"));
        ASSERT_TRUE(AppendSeedRows(t, rows));
    }
    vyntest::TempDir dir;
    TProjInfo project;
};

TEST_F(CalcVarsTest, LoadSanVarReadsNamesTypesAndValues) {
    WriteSanVar({
        {{"F_VAR", " abc"}, {"F_TYPE", "S"}, {"F_SVALUE", "x  "}},
        {{"F_VAR", ""}, {"F_TYPE", "N"}, {"F_FVALUE", "", 9}},
        {{"F_VAR", "rate"}, {"F_TYPE", "N"}, {"F_FVALUE", "", 1234.5}},
        {{"F_VAR", "odd"}, {"F_TYPE", "D"}},
    });
    // A record from before the load must be gone afterwards, not joined by the new ones.
    GlobalVarList.push_back({"STALE", MacroValue::Number(1), "F"});
    ASSERT_TRUE(LoadSanVar(project));
    // Four rows give three variables: the row with the empty name is dropped.
    ASSERT_EQ(GlobalVarList.size(), 3u);
    std::map<std::string, TGlobalVar> byName;
    for (const TGlobalVar& v : GlobalVarList)
        byName[v.Name] = v;
    ASSERT_EQ(byName.count("ABC"), 1u);
    // The name " abc" loses its blank and is upper-cased, and the text "x  " loses its trailing
    // blanks.
    EXPECT_EQ(byName["ABC"].Value, MacroValue::Text("x"));
    EXPECT_EQ(byName["ABC"].TypeLetter, "S");
    EXPECT_EQ(byName["RATE"].Value, MacroValue::Number(1234.5));
    EXPECT_EQ(byName["RATE"].TypeLetter, "F");
    EXPECT_TRUE(byName["ODD"].Value.IsEmpty());
    // Type D gives no value: the name stays in the set, with an empty value and no letter.
    EXPECT_EQ(byName["ODD"].TypeLetter, "");
}

TEST_F(CalcVarsTest, MissingSanVarLeavesTheSetEmptyAndUnreadableFails) {
    GlobalVarList.push_back({"STALE", MacroValue::Number(1), "F"});
    EXPECT_TRUE(LoadSanVar(project));
    EXPECT_TRUE(GlobalVarList.empty());
    // An absent file counts as an empty set, but one that cannot be opened as a table is a
    // failure.
    vyntest::WriteBytes(dir.path() / "SANVAR.DBF", "not a table");
    EXPECT_FALSE(LoadSanVar(project));
}

// A folder given relative to the working directory is the folder the slot
// holds from then on: its variables are read there after the working
// directory changed, not from a folder of that name elsewhere.
TEST_F(CalcVarsTest, ARelativeProjectFolderIsReadWhereItWasGiven) {
    WriteSanVar({{{"F_VAR", "rate"}, {"F_TYPE", "N"}, {"F_FVALUE", "", 2.5}}});
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().parent_path());
    TProjInfo relative;
    relative.SetProjPath(dir.path().filename().string());
    relative.Dir = dir.path().filename().string();
    // The bare folder name was given while its parent was the working directory; the load below
    // runs from the first directory again.
    std::filesystem::current_path(was);
    EXPECT_TRUE(std::filesystem::path(relative.ProjPath).is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(relative.ProjPath, dir.path()));
    ASSERT_TRUE(LoadSanVar(relative));
    ASSERT_EQ(GlobalVarList.size(), 1u);
    EXPECT_EQ(GlobalVarList[0].Value, MacroValue::Number(2.5));
}

TEST_F(CalcVarsTest, CopyVariablesByMode) {
    GlobalVarList = {{"A", MacroValue::Number(2), "F"}, {"T", MacroValue::Text("\"q\""), "S"}};
    SavedVarList = {{"OLD", MacroValue::Number(5), "F"}};
    CopyVariables("G->M");
    // The copy replaces "M": OLD is gone, and A and T stand at 0 and 1.
    ASSERT_EQ(SavedVarList.size(), 2u);
    EXPECT_EQ(SavedVarList[1].Name, "T");
    SavedVarList.push_back({"A", MacroValue::Number(7), "F"}); // a later duplicate wins

    TVqMacro& m = MacroEngine();
    m.ClearVariables();
    CopyVariables("X->N");
    EXPECT_EQ(m.VariableCount(), 0u);
    CopyVariables("G->N");
    EXPECT_EQ(m.Evaluate("A*2"), MacroValue::Number(4));
    CopyVariables("M->N");
    // Both records of A are handed over, 2 and then 7, and the 2 left by "G->N" is replaced as
    // well.
    EXPECT_EQ(m.Evaluate("A"), MacroValue::Number(7));
    EXPECT_EQ(m.Evaluate("T"), MacroValue::Text("\"q\""));
}

} // namespace
