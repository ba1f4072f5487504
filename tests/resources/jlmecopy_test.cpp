/*
 * Drives the copy and the delete of TblJlme rows between two fixture projects and compares the
 * rows read back field by field. The condition dialog is replaced by a callback that notes the
 * kind it was asked for and hands back a preset answer, so a test sets its conditions, or a
 * cancel, before it calls the copy. Source and target rows are seeded with different tags and
 * numbers, which lets a comparison tell a copied field from a kept one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "res_fixture.h"
#include "resources/rescopy.h"

namespace {

using namespace vyn;

class JLmeCopyTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // The callback captures this object, so TearDown has to put the previous dialog back
        // before the fixture is destroyed.
        old_ = SetJLmeConditionDialog([this](const std::string& kind, JLmeConditions& c) {
            asked_ = kind;
            if (!answer_) return false;
            c = *answer_;
            return true;
        });
    }
    void TearDown() override {
        SetJLmeConditionDialog(old_);
        ResFixture::TearDown();
    }
    TVynTable& Jlme(TProjInfo* p) { return p->Table(TblJlme); }

    JLmeConditionDialog old_;
    // An empty optional makes the dialog return false, as a cancel does.
    std::optional<JLmeConditions> answer_ = JLmeConditions{};
    std::string asked_;
};

TEST_F(JLmeCopyTest, FieldsWrittenByExistenceAndConditions) {
    struct Case {
        bool exists;
        JLmeConditions c;
        std::vector<const char*> copied; // besides F_CODE, F_SCODE and F_BIGO
    };
    JLmeConditions noUp2;
    noUp2.UP2 = false;
    JLmeConditions noUPrices;
    noUPrices.UP1 = noUPrices.UP2 = noUPrices.UP3 = false;
    JLmeConditions bareNew;
    bareNew.SDes = bareNew.SP1 = bareNew.SP2 = bareNew.SP3 = false;
    // For a row that exists the UP flags pick the prices; for a new one SDes and the SP flags pick
    // description and prices. F_QUNIT comes along where a price is copied and stays out where none
    // is.
    const Case cases[] = {
        {true, noUp2, {"F_DES", "F_SIZE", "F_EQ1", "F_EQ3", "F_QUNIT"}},
        {true, noUPrices, {"F_DES", "F_SIZE"}},
        {false, bareNew, {"F_SIZE"}},
        {false, JLmeConditions{}, {"F_DES", "F_SIZE", "F_EQ1", "F_EQ2", "F_EQ3", "F_QUNIT"}},
    };
    for (const Case& c : cases) {
        // Numbers start at 100 in the source and 500 in the target, so equal values in one field
        // can't come about by chance.
        AddFull(Jlme(p2_), "G0001", "s", 100);
        if (c.exists) AddFull(Jlme(p1_), "G0001", "t", 500);
        const Row before = Read(Jlme(p1_), "G0001");
        const Row src = Read(Jlme(p2_), "G0001");
        answer_ = c.c;
        KeyList keys = Keys({"G0001"});
        int added = 0, updated = 0;
        ASSERT_TRUE(CopySelectedJLmeToProject(*p1_, *p2_, keys, "EQ", added, updated));
        EXPECT_EQ(asked_, "EQ");
        EXPECT_EQ(updated, c.exists ? 1 : 0);
        EXPECT_EQ(added, c.exists ? 0 : 1);
        const Row after = Read(Jlme(p1_), "G0001");
        ASSERT_FALSE(after.empty());
        std::set<std::string> copied = {"F_CODE", "F_SCODE", "F_BIGO"};
        copied.insert(c.copied.begin(), c.copied.end());
        for (const auto& [field, value] : after) {
            if (copied.count(field))
                EXPECT_EQ(value, src.at(field)) << field;
            else if (c.exists)
                EXPECT_EQ(value, before.at(field)) << field;
            else
                EXPECT_TRUE(value.empty() || std::stod(value) == 0) << field << "=" << value;
        }
        // Both tables are emptied so that the next case's exists flag alone decides whether the
        // target has the row.
        for (TProjInfo* p : {p1_, p2_})
            ASSERT_TRUE(Jlme(p).Zap());
    }
}

TEST_F(JLmeCopyTest, RefusalsWriteNothing) {
    AddFull(Jlme(p2_), "L0001", "s", 1);
    KeyList none;
    KeyList keys = Keys({"L0001"});
    int added = 0, updated = 0;
    EXPECT_FALSE(CopySelectedJLmeToProject(*p1_, *p2_, none, "LA", added, updated));
    EXPECT_FALSE(CopySelectedJLmeToProject(*p2_, *p2_, keys, "LA", added, updated));
    answer_.reset();
    // A cancelled dialog refuses without a message, which is why only two texts are expected
    // below.
    EXPECT_FALSE(CopySelectedJLmeToProject(*p1_, *p2_, keys, "LA", added, updated));
    EXPECT_EQ(asked_, "LA");
    EXPECT_EQ(msgs_.texts(), (std::vector<std::string>{"선택된 데이타가 없습니다.",
                                                       "동일한 프로젝트로 복사할 수 없습니다."}));
    EXPECT_TRUE(Read(Jlme(p1_), "L0001").empty());
    EXPECT_EQ(added + updated, 0);
    EXPECT_EQ(JLmeConditionCaptions("MA"),
              (std::pair<std::string, std::string>{"신규자재", "갱신자재"}));
}

TEST_F(JLmeCopyTest, DeleteCountsFoundRows) {
    for (const char* c : {"M0001", "M0002", "L0001"})
        AddFull(Jlme(p1_), c, "t", 1);
    int deleted = 0;
    msgs_.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(DeleteSelectedJLme(*p1_, Keys({"M0001"}), deleted));
    msgs_.QueueAnswer(MsgButton::Yes);
    // M0009 has no row, so three keys give a count of 2. M0001 is still there to be counted
    // because the No above deleted nothing.
    EXPECT_TRUE(DeleteSelectedJLme(*p1_, Keys({"M0001", "L0001", "M0009"}), deleted));
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(Read(Jlme(p1_), "M0001").empty());
    EXPECT_FALSE(Read(Jlme(p1_), "M0002").empty());
}

} // namespace
