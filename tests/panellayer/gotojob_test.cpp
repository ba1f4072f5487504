/*
 * Checks how a typed code picks a row in the job list and which job and key come out on
 * confirming, and how a recent entry is cut into its parts. The model is driven in the order the
 * dialog needs: fill the list, select a row, report the changed code, confirm.
 */
#include "panellayer/gotojob.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The first letter decides, with leading blanks and case ignored. Jobs 0 and 1 are the ones with a
// line number, so Seq is enabled just for them. An empty code changes nothing.
TEST(GotoJob, TypedCodeSelectsItsRow) {
    struct Case {
        bool equipment;
        int before; // row selected before typing
        const char* code;
        int job;  // job of the selected row after typing
        bool seq; // Seq edit enabled
    } cases[] = {
        {false, 0, "M0001", 3, false},
        {false, 0, " l12", 4, false},
        {false, 0, "G/01", 5, false},
        {false, 0, "F0001", 9, false},
        {false, 0, "E0001", 2, false},
        {false, 0, "Q0001", 6, false},
        {false, 3, "A0101", 0, true},
        {false, 3, "1000", 0, true},
        {false, 0, "H0001", 1, true},
        {false, 0, "가나", 1, true},
        {false, 4, "", 4, false},
        {true, 1, "Q0001", 3, false}, // the equipment list keeps its row
        {true, 1, "A0101", 3, false},
        {true, 1, "H0001", 3, false},
        {true, 0, "M01", 3, false},
        {true, 0, "f01", 9, false},
    };
    for (const Case& c : cases) {
        SelectJobModel m;
        m.InitJobList(c.equipment);
        m.Select(c.before);
        m.CodeChanged(c.code);
        EXPECT_EQ(m.SelectedJob(), c.job) << c.code;
        EXPECT_EQ(m.SeqEnabled(), c.seq) << c.code;
    }
}

TEST(GotoJob, ArrowsWrapAndConfirmGivesJobAndKey) {
    SelectJobModel m;
    m.Previous();
    EXPECT_EQ(m.SelectedJob(), 9);
    m.Next();
    EXPECT_EQ(m.SelectedJob(), 0);
    m.InitJobList(true);
    EXPECT_EQ(m.Rows().size(), 5u);
    EXPECT_EQ(m.SelectedJob(), 2);
    m.Previous();
    EXPECT_EQ(m.SelectedJob(), 9);

    int job = -1;
    std::string key;
    // Back to the full list, since the equipment list starts at job 2.
    m.InitJobList(false);
    m.CodeChanged("a0101");
    ASSERT_TRUE(m.Confirm("a0101", " 10 ", &job, &key));
    EXPECT_EQ(job, 0);
    EXPECT_EQ(key, "A0101          10");
    ASSERT_TRUE(m.Confirm("a0101", "", &job, &key));
    EXPECT_EQ(key, "A0101");
    EXPECT_FALSE(m.Confirm("a0101", "1x", &job, &key));
    EXPECT_FALSE(m.Confirm("a0101", "-", &job, &key));
    // The code wins over the selected row: F0001 gives job 9.
    m.Select(7);
    m.ConfirmFromList("f0001", &job, &key);
    EXPECT_EQ(job, 9);
    EXPECT_EQ(key, "F0001");
}

// Six characters in front, the last being the slot, then 12 of code, 5 of seq and the rest
// untrimmed.
TEST(GotoJob, RecentEntryIsCutAtItsFixedPlaces) {
    HistoryRow r = SplitHistoryEntry("   403A0101          10 콘크리트 ");
    EXPECT_EQ(r.slot, "3");
    EXPECT_EQ(r.code, "A0101       ");
    EXPECT_EQ(r.seq, "   10");
    EXPECT_EQ(r.rest, " 콘크리트 ");
    HistoryRow shortOne = SplitHistoryEntry("   4");
    EXPECT_EQ(shortOne.slot, "");
    EXPECT_EQ(shortOne.rest, "");
}

} // namespace
} // namespace vyn
