/*
 * Checks the sorted code list. The first test looks only at the text built from a sheet's kind and
 * its two numbers. The others fill a table of the fixture's project, call InitSort and then
 * SetTable, and compare Rows with the expected order. They also pin down that a view's rows do not
 * follow later appends, and that a second view cannot start while another holds the work file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "res_fixture.h"
#include "resources/sortview.h"

using namespace vyn;

namespace {

// For class H, "A" shows both numbers, "F" the second alone, blank and "H" the first alone. A
// number left in the field that does not count must not show: "F" with 9 and 7 gives "#.7". Class
// E shows just the first number, even for "A".
TEST(SortNoTest, SheetNumbersByKind) {
    struct Case {
        int codeClass;
        const char* tf;
        const char* no;
        const char* nos;
        const char* text;
    } cases[] = {
        {ClassH, "A", "3", "2", "N.3/#.2"}, {ClassH, "A", "", "2", "/#.2"},
        {ClassH, "A", "3", "", "N.3"},      {ClassH, "F", "9", "7", "#.7"},
        {ClassH, "", "12", "4", "N.12"},    {ClassH, "H", " 5  ", "", "N.5"},
        {ClassE, "A", "8", "1", "N.8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortNoText(c.codeClass, c.tf, c.no, c.nos), c.text) << c.text;
}

class SortViewTest : public vyntest::ResFixture {
protected:
    static void AddSheet(TVynTable& t, const char* code, const char* des, const char* tf,
                         const char* no, const char* nos) {
        AddRow(t,
               {{"F_CODE", code}, {"F_DES", des}, {"F_TF", tf}, {"F_TFNO", no}, {"F_TFNOS", nos}});
    }
    static std::vector<std::string> Codes(SortView& v) {
        std::vector<std::string> r;
        for (const auto& row : v.Rows())
            r.push_back(row[0]);
        return r;
    }
};

// The records are appended out of code order, so a view that merely copied the table would fail
// the first comparison.
TEST_F(SortViewTest, UnitPriceAnalysesByNumberShowOnlyMainSheets) {
    TVynTable& h = p1_->Table(TblHCode2);
    AddSheet(h, "H003", "가", "", "  2", "   1");
    AddSheet(h, "H001", "다", "", "  1", "   2");
    AddSheet(h, "H002", "나", "F", "", "   7");
    AddSheet(h, "H004", "라", "A", "  3", "   2");
    AddSheet(h, "H005", "마", "", "  1", "   1");
    SortView v;
    ASSERT_TRUE(v.InitSort(*p1_, ClassH));
    ASSERT_TRUE(v.SetTable());
    EXPECT_EQ(v.Info().caption, "일위대가 정렬");
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"H001", "H002", "H003", "H004", "H005"}));
    v.SelectOrder(1);
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"H003", "H002", "H001", "H004", "H005"}));
    // Order 2 also moves the view to subset 1, the sheets with a blank F_TF, so H002 and H004 drop
    // out. H005 and H001 share F_TFNO 1, and F_TFNOS 1 before 2 decides between them although that
    // number is not shown.
    v.SelectOrder(2);
    EXPECT_EQ(v.Subset(), 1);
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"H005", "H001", "H003"}));
    EXPECT_EQ(v.Rows()[0][1], "N.1");
    v.SelectSubset(3);
    EXPECT_EQ(v.Rows(), (std::vector<std::vector<std::string>>{{"H004", "N.3/#.2", "라", ""}}));
    v.SelectSubset(2);
    EXPECT_EQ(Codes(v), std::vector<std::string>{"H002"});
    // Subset 0 brings back all five sheets and, with them, code order.
    v.SelectSubset(0);
    EXPECT_EQ(v.Order(), 0);
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"H001", "H002", "H003", "H004", "H005"}));
    EXPECT_EQ(v.CurrentCode(), "H001");
    // Sorting must leave the project's own table on its index order 1.
    EXPECT_EQ(p1_->Table(TblHCode2).IndexOrd(), 1);
}

TEST_F(SortViewTest, AReopenedViewShowsACodeAddedMeanwhile) {
    TVynTable& m = p1_->Table(TblMCode);
    AddRow(m, {{"F_CODE", "M002"}, {"F_DES", "모래"}});
    {
        SortView v;
        ASSERT_TRUE(v.InitSort(*p1_, ClassM));
        ASSERT_TRUE(v.SetTable());
        EXPECT_EQ(Codes(v), std::vector<std::string>{"M002"});
        AddRow(m, {{"F_CODE", "M001"}, {"F_DES", "자갈"}});
        EXPECT_EQ(Codes(v), std::vector<std::string>{"M002"}); // a snapshot
    }
    // The first view ended with its block, so this one can start. M001 was appended last yet comes
    // first, which shows the rows were read and sorted anew.
    SortView again;
    ASSERT_TRUE(again.InitSort(*p1_, ClassM));
    ASSERT_TRUE(again.SetTable());
    EXPECT_EQ(Codes(again), (std::vector<std::string>{"M001", "M002"}));
    EXPECT_TRUE(msgs_.texts().empty());
}

TEST_F(SortViewTest, AWorkFileInUseIsNotReplaced) {
    AddRow(p1_->Table(TblLCode), {{"F_CODE", "L001"}});
    SortView first;
    ASSERT_TRUE(first.InitSort(*p1_, ClassL));
    ASSERT_TRUE(first.SetTable()); // holds TBLSORT.DBF alone
    SortView second;
    // The refusal comes from InitSort already, with one message naming the file, and the first
    // view keeps its rows.
    EXPECT_FALSE(second.InitSort(*p1_, ClassL));
    ASSERT_EQ(msgs_.texts().size(), 1u);
    EXPECT_NE(msgs_.texts()[0].find("TBLSORT.DBF"), std::string::npos);
    EXPECT_EQ(Codes(first), std::vector<std::string>{"L001"});
}

} // namespace
