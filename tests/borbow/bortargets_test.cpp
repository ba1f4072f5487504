// The target list of the resource summary and the check that opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "borbow/borreport.h"
#include "borbow/bortargets.h"
#include "calc/projectrows.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/runfaults.h"

namespace {

using namespace vyn;
using vyntest::N;
using vyntest::T;

class BorTargetsTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        old = SetMessageBackend(&msgs);
        Add(TblNCode2, {T("F_CODE", "A01"), T("F_DES", "토공")});
        Add(TblNCode2, {T("F_CODE", "A02"), T("F_DES", "배수공")});
        Add(TblNCode2, {T("F_CODE", "M01"), T("F_DES", "자재")});
        Add(TblNCode2, {T("F_CODE", "Z01"), T("F_DES", "끝")});
        Add(TblHCode2, {T("F_CODE", "H01"), T("F_DES", "거푸집")});
    }
    void TearDown() override { SetMessageBackend(old); }
    void Results(const std::vector<std::pair<std::string, BorRptRow>>& rows, bool bow = false) {
        ASSERT_TRUE(CreateTableFromDef(p.ProjPath, bow ? "PROJBOW" : "PROJBOR", FoxDriver,
                                       TableDefinition(bow ? TableId::ProjBow : TableId::ProjBor)));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.ProjPath, BorResultTable(bow), "CDX"));
        for (const auto& [item, r] : rows) {
            ASSERT_EQ(t.Data().Append(), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("BM_CODE", item), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("BM_CODE1", r.key), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutDouble("BM_QTY", double(r.qty)), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
        }
        t.Close();
    }
    ScriptedMessages msgs;
    MessageBackend* old = nullptr;
    vyntest::TempDir work;
};

TEST_F(BorTargetsTest, ListStopsAtTheFirstCodeThatIsNoBillItem) {
    Results({{"A02", {"L001L=L", 2}}});
    const auto targets = BuildBorTargets(p);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].file, "0002");
    EXPECT_EQ(targets[1].file, "0003");
    EXPECT_EQ(targets[1].title, "배수공");
    EXPECT_FALSE(targets[0].done);
    EXPECT_TRUE(targets[1].done);
    EXPECT_EQ(targets[1].toSeq, 99999);
    EXPECT_EQ(ReadBorRows(p, "A02").size(), 1u);

    std::filesystem::path rr = std::filesystem::path(p.ProjPath) / "RR_1.DBF";
    {
        std::FILE* f = std::fopen(rr.c_str(), "w");
        std::fclose(f);
    }
    ASSERT_TRUE(CreateBorInfo(work.str(), p, targets));
    EXPECT_FALSE(std::filesystem::exists(rr));

    TVynTable list;
    ASSERT_TRUE(list.OpenTable(work.str(), "BORINFO.DBF", "CDX"));
    list.SetOrder(1);
    struct Case {
        bool add;
        std::string code, want;
    };
    const std::vector<Case> cases = {
        {true, "h01", ""},                          // an analysis joins
        {true, "A01", "동일 코드가 존재합니다."},   // already listed
        {true, "X99", "공종이 존재하지 않습니다."}, // neither list table
        {false, "A01", ""},
        {false, "M01", "오류가 발생했습니다."}, // a bill item not in the list
    };
    for (const Case& c : cases) {
        BorTarget t{"", c.code, "새 이름", 1, 99999, false};
        const auto err = c.add ? AddBorTarget(list, p, t) : ModifyBorTarget(list, p, t);
        EXPECT_EQ(err.value_or(""), c.want) << c.code;
    }
    ASSERT_TRUE(list.Engine().Seek(std::string("H01") + std::string(9, ' '), false));
    EXPECT_EQ(list.Data().GetString("BR_FILE"), "100 ");
    EXPECT_EQ(list.Data().GetString("BR_ERR"), "X");
    // A stored last Seq of 99999 is kept.
    ASSERT_TRUE(list.Engine().Seek(std::string("A01") + std::string(9, ' '), false));
    EXPECT_EQ(list.Data().GetDouble("BR_TSEQ"), 99999);
    EXPECT_EQ(TrimRight(list.Data().GetString("BR_TITLE")), "새 이름");
    EXPECT_EQ(list.Data().PhysicalCount(), 3u);
}

// Each write of the list and of its journal refused in turn (its index is
// built aside under another name and moved in whole): the list is not made,
// and a box names the file that refused and why.
TEST_F(BorTargetsTest, AListWriteRefusedIsToldNamingTheFile) {
    const auto targets = BuildBorTargets(p);
    ASSERT_FALSE(targets.empty());
    for (const std::string file : {"BORINFO.DBF", "BORINFO.RJ$"}) {
        const int refused = vyntest::RefuseEachWrite(
            file, msgs, [&] { return CreateBorInfo(work.str(), p, targets); },
            [&](bool made, const std::string& told) {
                EXPECT_FALSE(made);
                EXPECT_NE(told.find(std::string(kBorTargetFault) + "\r"), std::string::npos)
                    << told;
                EXPECT_NE(told.find("/" + file + "\r" + xbase::StatusText(xbase::Status::IoError)),
                          std::string::npos)
                    << told;
            });
        EXPECT_GT(refused, 0) << file;
    }
}

// The work-unit list: BOWINFO.DBF, done by PROJBOW rows; PROJBOR rows do
// not count; the project's own BOWINFO files stay.
TEST_F(BorTargetsTest, WorkUnitList) {
    Results({{"A01", {"L001L=L", 1}}});
    Results({{"A02", {"H01L", 2}}}, true);
    const auto targets = BuildBorTargets(p, true);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_FALSE(targets[0].done);
    EXPECT_TRUE(targets[1].done);
    const auto kept = std::filesystem::path(p.ProjPath) / "BOWINFO.TXT";
    std::FILE* f = std::fopen(kept.c_str(), "w");
    std::fclose(f);
    ASSERT_TRUE(CreateBorInfo(work.str(), p, targets, true));
    EXPECT_TRUE(std::filesystem::exists(kept));
    TVynTable list;
    ASSERT_TRUE(list.OpenTable(work.str(), "BOWINFO.DBF", "CDX"));
    list.SetOrder(1);
    EXPECT_FALSE(AddBorTarget(list, p, {"", "H01", "거푸집", 1, 9999, false}, true));
    ASSERT_TRUE(list.Engine().Seek(std::string("H01") + std::string(9, ' '), false));
    EXPECT_EQ(list.Data().GetString("BR_ERR"), "X"); // rows of A02 only
}

TEST_F(BorTargetsTest, CheckAsksAndRuns) {
    struct Case {
        bool bow;
        bool stored;
        MsgButton answer;
        int runResult; // -1 throws
        bool ready, ran;
        const char* question;
    };
    const char* again = "이미 계산된 Bor 데이터가 존재합니다. 갱신하시겠습니까?";
    const char* first = "Bor계산이 되지 않았습니다. Bor계산작업을 수행합니까?";
    const char* bowAgain = "이미 계산된 Bow 데이터가 존재합니다. 갱신하시겠습니까?";
    const char* bowFirst = "Bow계산이 되지 않았습니다. Bow계산작업을 수행합니까?";
    const std::vector<Case> cases = {
        {false, true, MsgButton::No, 1, true, false, again},
        {false, true, MsgButton::Yes, 1, true, true, again},
        {false, true, MsgButton::Yes, 0, false, true, again},
        {false, false, MsgButton::No, 1, false, false, first},
        {false, false, MsgButton::Yes, 1, true, true, first},
        {false, false, MsgButton::Yes, -1, false, true, first},
        {true, true, MsgButton::No, 1, true, false, bowAgain},
        {true, false, MsgButton::No, 1, false, false, bowFirst},
        {true, false, MsgButton::Yes, -1, false, true, bowFirst},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        for (const char* f : {"PROJBOR.DBF", "PROJBOR.CDX", "PROJBOW.DBF", "PROJBOW.CDX"})
            std::filesystem::remove_all(std::filesystem::path(p.ProjPath) / f);
        // The other side's results count for nothing.
        Results({}, !c.bow);
        std::filesystem::remove_all(std::filesystem::path(p.ProjPath) / BorResultTable(!c.bow));
        if (c.stored) Results({}, c.bow);
        msgs.QueueAnswer(c.answer);
        bool ran = false;
        const bool ready = CheckBorResults(
            p,
            [&](TProjInfo&) {
                ran = true;
                if (c.runResult < 0) throw std::runtime_error("boom");
                return c.runResult == 1;
            },
            c.bow);
        EXPECT_EQ(ready, c.ready) << c.question << int(c.answer);
        EXPECT_EQ(ran, c.ran);
        ASSERT_GT(msgs.shown().size(), seen);
        EXPECT_EQ(msgs.shown()[seen].text, c.question);
        seen = msgs.shown().size();
    }
}

} // namespace
