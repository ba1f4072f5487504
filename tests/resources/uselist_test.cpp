/*
 * Checks the search for the places that use a code, and what is made of its result. The fixture
 * fills bill, unit-price and equipment tables with items and lines that name each other by child
 * code, by take-off code or inside a memo. A query set up by InitUseList goes to FindParentCodes,
 * and UseRowOf turns each entry into five text cells. Those cells then feed the jump to the parent
 * record and the printed pages, which are tested with rows made by hand.
 */
#include <gtest/gtest.h>

#include "res_fixture.h"
#include "resources/uselist.h"

using namespace vyn;

namespace {

class UseListTest : public vyntest::ResFixture {
protected:
    // The memo is written only when there is one, so other records keep an untouched memo field.
    // An ASSERT that fails here leaves just this helper; the calling test runs on.
    static void AddItem(TVynTable& t, const char* code, const char* des,
                        const std::string& memo = {}) {
        xbase::Table& d = t.Data();
        ASSERT_TRUE(xbase::Done(d.Append()));
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", des), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_SIZE", "규격"), vyn::xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(d.Commit()));
    }
    // A line belongs to `code` and is ordered by `seq`. It names what it uses through F_CODE1 or
    // F_QCODE, or in its memo.
    static void AddLine(TVynTable& t, const char* code, int seq, const char* child,
                        const char* qcode = "", const std::string& memo = {}) {
        xbase::Table& d = t.Data();
        ASSERT_TRUE(xbase::Done(d.Append()));
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble("F_SEQ", seq), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE1", child), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_QCODE", qcode), vyn::xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(d.Commit()));
    }
    // Code and Seq of every entry, in search order.
    static std::vector<std::string> Hits(const std::vector<UseEntry>& entries) {
        std::vector<std::string> r;
        for (const UseEntry& e : entries) {
            const UseRow row = UseRowOf(e);
            r.push_back(row.cells[0] + "/" + row.cells[1] + "/" + row.cells[4]);
        }
        return r;
    }

    // The base SetUp must run first, since it is what makes p1_ usable. Changing a record here
    // shifts the hits expected by the search tests below.
    void SetUp() override {
        ResFixture::SetUp();
        TProjInfo& p = *p1_;
        AddItem(p.Table(TblNCode2), "A001", "토공", "노무=LA(\"L0009\")\r\n");
        // The code is in small letters to show that a memo is matched without regard to case.
        AddItem(p.Table(TblNCode2), "B001", "철근", "~m0001.ma~");
        AddLine(p.Table(TblNCode1), "A001", 10, "H001");
        AddLine(p.Table(TblNCode1), "A001", 20, "", "Q001.VOL");
        AddItem(p.Table(TblHCode2), "H001", "거푸집");
        AddLine(p.Table(TblHCode1), "H001", 10, "M0001");
        AddLine(p.Table(TblHCode1), "H001", 20, "M0001");
        // The memo names M0001 in two ways, as a ~ ~ reference and as an MA call, so this one line
        // yields two hits. Its child code L0001 yields none for M0001.
        AddLine(p.Table(TblHCode1), "H001", 30, "L0001", "", "재료비=~M0001.MA~*MA(\"M0001\")");
        AddLine(p.Table(TblHCode1), "H001", 40, "", "q001");
        AddItem(p.Table(TblECode2), "E001", "굴삭기");
        AddLine(p.Table(TblECode1), "E001", 10, "E0002");
        // This line uses M0001 too, yet a search for M0001 must not list it: the equipment-cost
        // lines turn up in the search for E0002 but not in the one for a material.
        AddLine(p.Table(TblECode1), "E001", 20, "M0001");
    }

    std::vector<UseEntry> Find(int codeClass, const char* code) {
        UseListQuery q;
        InitUseList(q, *p1_, codeClass, code, "desc");
        return FindParentCodes(q);
    }
};

// The hits are compared in order, the bill before the analyses, and repeats are kept. " m0001 "
// also shows that blanks around the code and its case do not matter.
TEST_F(UseListTest, SearchOrderKindsAndRepeats) {
    struct Case {
        int codeClass;
        const char* code;
        std::vector<std::string> hits;
    } cases[] = {
        // Memo of a bill item, child codes, and a line memo naming it twice.
        {ClassM,
         " m0001 ",
         {"B001//내역서", "H001/10/일위대가", "H001/20/일위대가", "H001/30/일위대가",
          "H001/30/일위대가"}},
        // Only in a bill item's memo (LA call): blank Seq.
        {ClassL, "L0009", {"A001//내역서"}},
        // Take-off codes by F_QCODE cut at "."; memos are not searched.
        {ClassQ, "Q001", {"A001/20/내역서", "H001/40/일위대가"}},
        // "E" codes are searched in the equipment-cost analyses too.
        {ClassH, "E0002", {"E001/10/중기사용료"}},
        {ClassM, "M9999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Hits(Find(c.codeClass, c.code)), c.hits);
    }
}

// C001 names M0001 in its memo and would be a sixth hit. Once its memo field is spoiled, the
// search must still finish, return the five hits of the fixture and show no message.
TEST_F(UseListTest, ADamagedMemoIsScannedAsEmpty) {
    TVynTable& t = p1_->Table(TblNCode2);
    AddItem(t, "C001", "망가진", "~M0001~");
    ASSERT_TRUE(SeekExact(t, FitBytes("C001", 12)));
    const int memo = t.Data().FieldIndex("F_MEMO");
    // A memo field of a DBF record holds the block number of its text. This one points far beyond
    // the few memos written here.
    ASSERT_TRUE(xbase::Done(t.Data().PutRaw(memo, "   9999999")));
    ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    const auto hits = Hits(Find(ClassM, "M0001"));
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "C001//내역서"), 0);
    EXPECT_EQ(hits.size(), 5u);
    EXPECT_TRUE(msgs_.texts().empty());
}

// The key is 17 characters: the code padded to 12, then Seq right-aligned in 5, so "30" becomes "
// 30". A bill row without Seq has its code padded to the full 17.
TEST_F(UseListTest, JumpKeysFollowTheKindColumn) {
    struct Case {
        UseRow row;
        bool jumps;
        int jobClass;
        std::string key;
    } cases[] = {
        {{{"H001", "30", "", "", "일위대가"}}, true, ClassH, FitBytes("H001", 12) + "   30"},
        {{{"A001", "", "", "", "내역서"}}, true, ClassN, FitBytes("A001", 17)},
        {{{"E001", "10", "", "", "중기사용료"}}, true, ClassE, FitBytes("E001", 12) + "   10"},
        {{{"", "", "", "", ""}}, false, 0, ""},
    };
    for (const Case& c : cases) {
        int jobClass = -1;
        std::string key;
        EXPECT_EQ(UseRowJump(c.row, jobClass, key), c.jumps) << c.row.cells[0];
        // A row with no kind gives no jump, and its class and key are not looked at.
        if (!c.jumps) continue;
        EXPECT_EQ(jobClass, c.jobClass);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(key.size(), 17u);
    }
}

// The 120 rows and the column header make 121 body lines: 56 + 55 + 10 upright, 36 + 35 + 35 + 15
// across. The first page holds one line more than a full later page.
TEST(UseListPages, HeadersFootersAndTheLongerFirstPage) {
    std::vector<UseRow> rows(120);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {{"H" + std::to_string(i), std::to_string(i), "명칭", "규격", "일위대가"}};
    struct Case {
        char orientation;
        size_t width;
        std::vector<size_t> bodyLines; // rows of body per page
    } cases[] = {{'P', 150, {56, 55, 10}}, {'L', 220, {36, 35, 35, 15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto pages = LayoutUseListPages("M0001 시멘트", rows, c.orientation);
        ASSERT_EQ(pages.size(), c.bodyLines.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            const auto& page = pages[p];
            const bool last = p + 1 == pages.size();
            // The four lines besides the body are the title, the rule under it, the closing rule
            // and the footer.
            ASSERT_EQ(page.size(), c.bodyLines[p] + 4);
            EXPECT_EQ(page[0].row, 2);
            // size() counts bytes, so a Korean letter takes up more than one place of the width.
            EXPECT_EQ(page[0].text.size(), c.width);
            EXPECT_EQ(page[0].text.rfind("M0001 시멘트", 0), 0u);
            EXPECT_NE(page[0].text.find("[부모 코드 찾기]"), std::string::npos);
            EXPECT_TRUE(page[0].text.ends_with(" " + std::to_string(p + 1) + " Page"));
            EXPECT_EQ(page[1].text, std::string(c.width, '='));
            EXPECT_EQ(page[2].row, 4);
            EXPECT_EQ(page[page.size() - 2].text, std::string(c.width, '='));
            EXPECT_EQ(page.back().text, last ? "End Of LIST" : "부모 코드 찾기");
        }
        EXPECT_EQ(pages[0][2].text.rfind("코드", 0), 0u); // the header row is printed first
    }
    // With no rows there is still one page: the four fixed lines, the column header and one blank
    // body line.
    const auto empty = LayoutUseListPages("X", {}, 'P');
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_EQ(empty[0].size(), 6u);
    EXPECT_EQ(empty[0][3].text, "");
    EXPECT_EQ(empty[0][5].text, "End Of LIST");
}

} // namespace
