// The flat row window of the code panels over a project's material table: a
// randomized walk of moves, jumps, deletes and appends, compared after every
// step with the whole table read in code order.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "panellayer/rowwindow.h"
#include "res_fixture.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

struct NullReader : RowReader {
    void ReadListRow(int, TVynTable&, bool, bool) override {}
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int) override {}
    void MoveRow(int, int) override {}
};

class ResWalkTest : public vyntest::ResFixture {
protected:
    void TearDown() override {
        xbase::EngineSettings().deleted = false;
        ResFixture::TearDown();
    }
    // The live codes in code order.
    static std::vector<std::string> Whole(TVynTable& t) {
        std::vector<std::string> v;
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            v.push_back(TrimRight(t.Data().GetString("F_CODE")));
        return v;
    }
    static std::string Code(int n) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "M%03d", n);
        return buf;
    }
};

TEST_F(ResWalkTest, RandomWalkStaysASliceOfTheTable) {
    xbase::EngineSettings().deleted = true; // as the program runs
    TVynTable& t = p1_->Table(TblMCode);
    std::mt19937 rnd(27);
    std::set<int> used;
    while (used.size() < 60) {
        const int n = int(rnd() % 900);
        if (used.insert(n).second) AddRow(t, {{"F_CODE", Code(n)}});
    }
    const int rows = 7;
    RowWindowKind k;
    k.list = &t;
    k.rows = rows;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    NullReader reader;
    KeyList none;
    TRowWindow w(k, reader, none);
    w.Recount();
    ASSERT_TRUE(w.GotoKey("", 1));
    std::vector<std::string> whole = Whole(t);
    size_t top = 0; // index of row 1's code in `whole`
    for (int step = 0; step < 800; ++step) {
        const int last = int(whole.size()) - 1;
        long expectTop = -1; // the top row's index the move must give, -1: not checked
        const int what = int(rnd() % 10);
        std::string did;
        bool bounded = true;
        w.ResetRecordsRead();
        if (what == 0) {
            const std::string key = whole[rnd() % whole.size()];
            const int row = 1 + int(rnd() % rows);
            did = "goto " + key + " @" + std::to_string(row);
            ASSERT_TRUE(w.GotoKey(PadCode(key), row)) << did;
            EXPECT_EQ(TrimRight(w.Ref(w.Cursor()).code), key) << did;
            EXPECT_LE(w.Cursor(), row) << did;
            bounded = false;
        } else if (what == 1) {
            did = "goto a missing key";
            w.GotoKey(PadCode("M999"), 1 + int(rnd() % rows));
            EXPECT_EQ(TrimRight(w.Ref(1).code), whole.front()) << did;
            bounded = false;
        } else if (what <= 5) {
            const ScrollCode codes[] = {ScrollCode::LineUp, ScrollCode::LineDown,
                                        ScrollCode::PageUp, ScrollCode::PageDown};
            const int cursor = 1 + int(rnd() % rows);
            did = "scroll " + std::to_string(what - 2) + " from row " + std::to_string(cursor);
            // At the window's edges the window moves by a line or a page;
            // paging past the end shows the last record alone on row 1.
            const bool atEdge = (what % 2 == 0) ? cursor == 1 : cursor == rows;
            const bool full = w.FilledRows() == rows;
            if (atEdge && what == 2) expectTop = std::max(0L, long(top) - 1);
            if (atEdge && what == 3 && full)
                expectTop = std::min(long(top) + 1, long(last) - rows + 1);
            if (atEdge && what == 4) expectTop = std::max(0L, long(top) - rows);
            if (atEdge && what == 5 && full) expectTop = std::min(long(top) + rows, long(last));
            if (!atEdge) expectTop = long(top);
            w.SetCursor(cursor);
            w.Scroll(codes[what - 2]);
            EXPECT_GE(w.Cursor(), 1) << did;
            EXPECT_LE(w.Cursor(), rows) << did;
        } else if (what == 6) {
            const int pos = int(rnd() % whole.size());
            did = "thumb to " + std::to_string(pos);
            w.ScrollToPosition(pos);
            EXPECT_EQ(TrimRight(w.Ref(1).code), whole[size_t(pos)]) << did;
            bounded = false;
        } else if (what <= 8 && whole.size() > 5) {
            // Delete a record (often one on screen), then re-read from row 1.
            const int row = 1 + int(rnd() % rows);
            std::string code =
                w.Ref(row).recNo ? TrimRight(w.Ref(row).code) : whole[rnd() % whole.size()];
            did = "delete " + code + ", refill";
            // The window restarts at its top record, or at the first when that is gone.
            const bool topGone = code == TrimRight(w.Ref(1).code);
            ASSERT_TRUE(SeekExact(t, PadCode(code)));
            ASSERT_TRUE(xbase::Done(t.Data().Delete()));
            ASSERT_TRUE(xbase::Done(t.Data().Commit()));
            used.erase(std::atoi(code.c_str() + 1));
            w.Recount();
            const std::string before = TrimRight(w.Ref(1).code);
            w.FillFrom(RowSource::List, w.Ref(1).recNo);
            EXPECT_EQ(TrimRight(w.Ref(1).code), topGone ? Whole(t).front() : before) << did;
            bounded = false;
        } else {
            int n = int(rnd() % 900);
            while (used.count(n))
                n = (n + 1) % 900;
            used.insert(n);
            did = "append " + Code(n) + ", refill";
            AddRow(t, {{"F_CODE", Code(n)}});
            w.Recount();
            w.FillFrom(RowSource::List, w.Ref(1).recNo);
            bounded = false;
        }
        if (bounded) EXPECT_LE(w.RecordsRead(), uint64_t(3 * rows)) << did;
        whole = Whole(t);
        const int filled = w.FilledRows();
        ASSERT_GT(filled, 0) << did;
        for (int r = filled + 1; r <= rows; ++r)
            ASSERT_EQ(w.Ref(r).recNo, 0u) << did << " row " << r;
        const auto at = std::find(whole.begin(), whole.end(), TrimRight(w.Ref(1).code));
        ASSERT_NE(at, whole.end()) << did;
        const size_t start = size_t(at - whole.begin());
        top = start;
        if (expectTop >= 0) ASSERT_EQ(long(start), expectTop) << did;
        for (int r = 1; r <= filled; ++r)
            ASSERT_EQ(TrimRight(w.Ref(r).code), whole.at(start + size_t(r - 1)))
                << did << " row " << r;
        // A window that is not full ends with the table.
        if (filled < rows) ASSERT_EQ(start + size_t(filled), whole.size()) << did;
    }
}

} // namespace
