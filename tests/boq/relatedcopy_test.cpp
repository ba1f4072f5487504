// Related codes across three fixture projects: chains, codes the target has,
// the equipment base data, memos naming each other, formula and lump-sum
// lines, a search of every open project, and the work table held elsewhere.

#include "boq/enginefixture.h"
#include "boq/itemcopy.h"
#include "boq/relatedcopy.h"
#include "core/codescheme.h"

using namespace vyn;
using namespace enginetest;

namespace {

class RelatedCopyTest : public EngineTest {
protected:
    // P1: A1 -> H1 -> M1; E1 -> L1 (base data and price row); H2 <-> H3 by
    // memo; A2 with a formula line naming M2 and a line "G"; A3 with a
    // take-off reference.
    TProjInfo& Source() {
        TProjInfo& p = Project(1, Codes({"A1", "A2", "A3"}));
        AddLine(p, TblNCode1, "A1", 10, "H1");
        AddRow(p, TblHCode2, {S("F_CODE", "H1"), S("F_DES", "SOURCE H1")});
        AddLine(p, TblHCode1, "H1", 10, "M1");
        AddRow(p, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT"), N("F_MA1", 5)});
        AddRow(p, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND")});
        AddRow(p, TblECode2, {S("F_CODE", "E1")});
        AddLine(p, TblECode1, "E1", 10, "L1");
        AddRow(p, TblLCode, {S("F_CODE", "L1"), S("F_DES", "PRICE ROW")});
        AddRow(p, TblJlme, {S("F_CODE", "L1"), S("F_DES", "BASE ROW")});
        AddRow(p, TblHCode2, {S("F_CODE", "H2"), S("F_MEMO", "X=~H3~\r\n")});
        AddRow(p, TblHCode2, {S("F_CODE", "H3"), S("F_MEMO", "Y=~H2~\r\n")});
        AddLine(p, TblNCode1, "A2", 10, "F001", "Z=~M2~*2\r\n");
        AddLine(p, TblNCode1, "A2", 20, "G");
        AddRow(p, TblGCode, {S("F_CODE", "G")});
        AddLine(p, TblNCode1, "A3", 10, "M1", "", {S("F_QCODE", "Q1.V")});
        return p;
    }
};

TEST_F(RelatedCopyTest, WalksAndCopiesWhatTheTargetLacks) {
    TProjInfo& src = Source();
    TProjInfo& tgt = Project(2);
    int count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A1", src, tgt, count, true));
    EXPECT_TRUE(Has(tgt, TblNCode2, PadCode("A1")));
    EXPECT_TRUE(Has(tgt, TblHCode2, PadCode("H1")));
    EXPECT_EQ(Lines(tgt, TblHCode1, "H1"), std::vector<std::string>{"10 LINE 10"});
    EXPECT_TRUE(Has(tgt, TblMCode, PadCode("M1")));
    EXPECT_EQ(T(tgt.Table(TblMCode).Data().GetString("F_DES")), "CEMENT");
    EXPECT_EQ(count, 5); // A1 + line, H1 + line, M1

    // Equipment analyses bring the base-data row of their labour.
    count = 0;
    ASSERT_TRUE(CopyRelatedCodes("E1", src, tgt, count, true));
    EXPECT_TRUE(Has(tgt, TblJlme, PadCode("L1")));
    EXPECT_FALSE(Has(tgt, TblLCode, PadCode("L1")));

    // Memos naming each other: each walked once, the walk ends.
    count = 0;
    ASSERT_TRUE(CopyRelatedCodes("H2", src, tgt, count, true));
    EXPECT_TRUE(Has(tgt, TblHCode2, PadCode("H3")));
    EXPECT_EQ(count, 2);

    // A formula line gives its memo's codes; "G" alone gives nothing.
    count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A2", src, tgt, count, true));
    EXPECT_TRUE(Has(tgt, TblMCode, PadCode("M2")));
    EXPECT_FALSE(Has(tgt, TblGCode, PadCode("G")));
    EXPECT_EQ(count, 4); // A2 + 2 lines, M2
}

TEST_F(RelatedCopyTest, NeverTouchesWhatTheTargetHas) {
    TProjInfo& src = Source();
    TProjInfo& tgt = Project(2);
    AddRow(tgt, TblHCode2, {S("F_CODE", "H1"), S("F_DES", "TARGET H1")});
    int count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A1", src, tgt, count, true));
    ASSERT_TRUE(Has(tgt, TblHCode2, PadCode("H1")));
    EXPECT_EQ(T(tgt.Table(TblHCode2).Data().GetString("F_DES")), "TARGET H1");
    EXPECT_TRUE(Lines(tgt, TblHCode1, "H1").empty());
    EXPECT_EQ(count, 3); // A1 + line, and M1 reached through the source's H1
    // Without related codes only the item itself.
    count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A2", src, tgt, count, false));
    EXPECT_FALSE(Has(tgt, TblMCode, PadCode("M2")));
    EXPECT_EQ(count, 3);
}

TEST_F(RelatedCopyTest, TakeOffCodesWaitForTheirSubsystem) {
    TProjInfo& src = Source();
    TProjInfo& tgt = Project(2);
    std::vector<std::string> asked;
    int count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A3", src, tgt, count, true));
    EXPECT_TRUE(Has(tgt, TblNCode2, PadCode("A3")));
    // Through the drop of the item's line the run says it left them.
    KeyList keys;
    keys.items = {DetailKey("A3", 10)};
    DragInfo = TDragInfo{&src, &keys, "FILE1", nullptr, ClassN};
    const auto rows = Buffer({ListRow("A3")});
    DropInfo = TDropInfo{&tgt, &rows, "FILE2", nullptr, ClassN};
    msgs->QueueAnswer(MsgButton::Yes);
    ASSERT_TRUE(DropCopyRows(1, 1, true));
    EXPECT_EQ(notReady, std::vector<std::string>{"수량산출 복사"});
    // With the take-off copy installed it is asked for the code part.
    EnginePorts().copyQCodes = [&](const std::string& code, TProjInfo&, TProjInfo&, bool, bool,
                                   int&, TEngineRun*) {
        asked.push_back(code);
        return true;
    };
    TProjInfo& third = Project(3);
    count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A3", src, third, count, true));
    EXPECT_EQ(asked, std::vector<std::string>{PadCode("Q1")});
}

TEST_F(RelatedCopyTest, SearchAllOpenProjects) {
    Source();
    TProjInfo& tgt = Project(2, Codes({"B1"}));
    AddLine(tgt, TblNCode1, "B1", 10, "M9");
    AddLine(tgt, TblNCode1, "B1", 20, "H1");
    TProjInfo& third = Project(3);
    AddRow(third, TblMCode, {S("F_CODE", "M9"), S("F_DES", "ONLY IN P3")});
    int count = 0;
    ASSERT_TRUE(RunRelatedCopy({"N" + PadCode("B1")}, tgt, nullptr, count, true, false));
    EXPECT_TRUE(Has(tgt, TblMCode, PadCode("M9")));
    EXPECT_TRUE(Has(tgt, TblHCode2, PadCode("H1"))); // from P1, with its M1
    EXPECT_TRUE(Has(tgt, TblMCode, PadCode("M1")));
    // The whole project from one source finds nothing more.
    count = 0;
    ASSERT_TRUE(RunRelatedCopy({}, tgt, ProjSlot(1), count, false, true));
    EXPECT_EQ(count, 0);
}

TEST_F(RelatedCopyTest, WorkTableHeldByAnotherRun) {
    TProjInfo& src = Source();
    TProjInfo& tgt = Project(2);
    int count = 0;
    ASSERT_TRUE(CopyRelatedCodes("A2", src, tgt, count, false)); // makes Copy.DBF
    TVynTable held;
    ASSERT_TRUE(held.OpenExclusive(WorkDir().string(), "Copy.DBF", "CDX"));
    count = 0;
    EXPECT_FALSE(CopyRelatedCodes("A1", src, tgt, count, true));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Has(tgt, TblNCode2, PadCode("A1")));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("다른 사용자가 사용하고 있습니다."), std::string::npos);
}

TEST_F(RelatedCopyTest, MemoCodesAreCutAndSorted) {
    std::vector<std::string> codes{"OLD"};
    CollectMemoRefCodes("A=~M2.L~+~H1~\r\nB=LA(\"H1\")+~M2~\r\n", codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"H1", "M2"}));
}

} // namespace
