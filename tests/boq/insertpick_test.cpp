/*
 * Inserts picked rows into an item's lines and copies picked codes between two small projects,
 * checking the resulting numbers, the refusals and the running count. Each test starts from the
 * same two projects; Pick builds the keys that say what is taken and from which project, and
 * Children reads the item's lines back as text. Inserted rows are numbered in tens after the
 * chosen line, and the lines behind them move up.
 */
#include "boq/insertpick.h"

#include <gtest/gtest.h>

#include "boq/itemcopy.h"
#include "core/codescheme.h"
#include "enginefixture.h"

namespace vyn {
namespace {

using namespace enginetest;

class InsertPick : public EngineTest {
protected:
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    int count = 0;

    // P1: A1 with lines 10, 20, 30 and A9 with line 99990; M1, M2. P2: H5
    // with a line M7, M7, and A2 with line 10 of child M7.
    void SetUp() override {
        // The base set-up has to run first, as the projects below are built with its helpers.
        EngineTest::SetUp();
        p1 = &Project(1, Codes({"A1", "A9"}));
        p2 = &Project(2, Codes({"A2"}));
        for (int seq : {10, 20, 30})
            AddLine(*p1, TblNCode1, "A1", seq, "X" + std::to_string(seq));
        AddLine(*p1, TblNCode1, "A9", 99990, "X");
        AddRow(*p1, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT"), N("F_MA1", 5)});
        AddRow(*p1, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND"), N("F_MA1", 6)});
        AddRow(*p2, TblHCode2, {S("F_CODE", "H5"), S("F_DES", "ANALYSIS"), N("F_MA", 9)});
        AddLine(*p2, TblHCode1, "H5", 10, "M7");
        AddRow(*p2, TblMCode, {S("F_CODE", "M7"), S("F_DES", "STONE")});
        AddLine(*p2, TblNCode1, "A2", 10, "M7", "", {S("F_DES", "PICKED")});
        count = 0;
    }
    // A key is the project's number, the class digit, the padded code and, for a single line, its
    // five-character Seq. Pick(1, 3, "M1") gives "13" and the padded M1, while Pick(1, 0, "A1",
    // 30) gives "10", the padded A1 and the text of 30. A negative seq leaves the number out, so
    // the key names the code as a whole.
    static std::string Pick(int slot, int cls, const std::string& code, int seq = -1) {
        return std::to_string(slot) + std::to_string(cls) + PadCode(code) +
               (seq < 0 ? "" : SeqText5(seq));
    }
    std::vector<std::string> Children(TProjInfo& p, const std::string& code) {
        std::vector<std::string> v;
        TVynTable& d = p.Table(TblNCode1);
        // Seeks with the code alone to land on its first line, then reads until the code changes.
        // This relies on the table being ordered by code and Seq; a code without lines gives an
        // empty list.
        SeekSoft(d, PadCode(code));
        for (; !d.Eof() && d.Data().GetString("F_CODE") == PadCode(code); d.Skip(1))
            v.push_back(std::to_string(d.Data().GetInteger("F_SEQ")) + " " +
                        T(d.Data().GetString("F_CODE1")));
        return v;
    }
};

TEST_F(InsertPick, InsertsAfterALineOrTheItem) {
    struct Case {
        const char* name;
        int after;
        std::vector<std::string> keys;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"after line 20",
         20,
         {Pick(1, 3, "M1"), Pick(1, 3, "M2")},
         {"10 X10", "20 X20", "30 M1", "40 M2", "50 X30"}},
        {"after the item", 0, {Pick(1, 3, "M2")}, {"10 M2", "20 X10", "30 X20", "40 X30"}},
        {"a line of the same item",
         10,
         {Pick(1, 0, "A1", 30)},
         {"10 X10", "20 X30", "30 X20", "40 X30"}},
        {"a missing row keeps its number free",
         10,
         {Pick(1, 3, "M9"), Pick(1, 3, "M1")},
         {"10 X10", "30 M1", "40 X20", "50 X30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        std::vector<std::string> keys = c.keys;
        ASSERT_TRUE(
            InsertRowsAfter(*p1, PadCode("A1") + SeqText5(c.after), ClassN, false, keys, count));
        EXPECT_EQ(Children(*p1, "A1"), c.lines);
        EXPECT_TRUE(Texts().empty());
    }
    // The material line takes the applied price column.
    ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), PadCode("A1") + SeqText5(30)));
    // The project of the last case is still in place, with M1 at 30; its F_MA1 of 5 arrives as
    // F_MA0. A case added at the end of the table would change what is found here.
    EXPECT_EQ(p1->Table(TblNCode1).Data().GetDouble("F_MA0"), 5);
    EXPECT_EQ(T(p1->Table(TblNCode1).Data().GetString("F_TUNIT")), "1");
}

TEST_F(InsertPick, RefusalsAndRelatedCodes) {
    std::vector<std::string> keys;
    // With no keys there is nothing to insert, and the answer is false.
    EXPECT_FALSE(InsertRowsAfter(*p1, PadCode("A1") + SeqText5(10), ClassN, false, keys, count));
    keys = {Pick(1, 3, "M1")};
    EXPECT_FALSE(InsertRowsAfter(*p1, PadCode("A1") + SeqText5(15), ClassN, false, keys, count));
    EXPECT_EQ(Texts().back(), "Refresh 작업을 실행하십시오.");
    // Past 99,999: refused before anything is written.
    EXPECT_FALSE(InsertRowsAfter(*p1, PadCode("A9") + SeqText5(99990), ClassN, false, keys, count));
    // The new line would need 99990 + 10 = 100000, one more than five digits hold.
    EXPECT_EQ(Texts().back(), SeqCeilingText);
    EXPECT_EQ(Children(*p1, "A9"), std::vector<std::string>{"99990 X"});

    // An analysis of another project arrives with its lines and children.
    keys = {Pick(2, 1, "H5")};
    // The flag is true here, unlike in the other calls, and the rows H5 depends on come along from
    // the second project.
    ASSERT_TRUE(InsertRowsAfter(*p1, PadCode("A1") + SeqText5(30), ClassN, true, keys, count));
    EXPECT_EQ(Children(*p1, "A1").back(), "40 H5");
    EXPECT_TRUE(Has(*p1, TblHCode2, PadCode("H5")));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M7")));
    EXPECT_EQ(count, 4); // the line, H5 with its line, M7
}

TEST_F(InsertPick, CopyCodesFromProject) {
    // An empty pick list answers false, as it does for an insert.
    EXPECT_FALSE(CopyCodesFromProject(*p1, ClassN, count, {}, false));
    // A line whose item the target lacks: the item's row and that line.
    ASSERT_TRUE(CopyCodesFromProject(*p1, ClassN, count, {Pick(2, 0, "A2", 10)}, false));
    EXPECT_TRUE(Has(*p1, TblNCode2, PadCode("A2")));
    EXPECT_EQ(Children(*p1, "A2"), std::vector<std::string>{"10 M7"});
    // A code of the target itself is passed over; a material is copied once.
    ASSERT_TRUE(CopyCodesFromProject(
        *p1, ClassN, count, {Pick(1, 3, "M1"), Pick(2, 3, "M7"), Pick(2, 3, "M7")}, false));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M7")));
    // The 3 are A2's row, its line and M7. The count carries on over both calls, and neither M1
    // nor the repeated M7 adds to it.
    EXPECT_EQ(count, 3);
}

} // namespace
} // namespace vyn
