/*
 * Exercises copying selected code rows from one project to another and deleting them, against real
 * project tables. The fixture answers the copy-condition question from its own fields, so a test
 * sets the options, calls the copy or delete function, then reads rows back and compares them with
 * the source or the earlier state. Outcomes are also checked through the returned bool, the run
 * counts, the recorded message boxes and the copy error file. The last test stands apart and
 * drives the shared condition record directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/errlist.h"
#include "core/wholerun.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "res_fixture.h"
#include "support/failingwrites.h"
#include "resources/rescopy.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

// Replaces the two places where a copy asks for its conditions. Tests steer both through options_
// and confirm_, which are read when the question is asked, so they may be changed between two
// copies of one test.
class ResCopyTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // This dialog hands its answer over through CopyConditionOk or CopyConditionCancel and
        // also returns it. The lambda holds this, so it must not stay installed once the test
        // object is gone.
        oldDialog_ = SetCopyConditionDialog([this] {
            ++asked_;
            if (!confirm_) {
                CopyConditionCancel();
                return false;
            }
            CopyConditionOk(options_);
            return true;
        });
        // The material port answers through its out parameter instead. It fills out even when
        // confirm_ is false, so the returned bool alone marks a cancel.
        oldPort_ = SetMaterialConditionPort([this](bool updateOnly, CopyConditions& out) {
            ++asked_;
            EXPECT_FALSE(updateOnly);
            out = options_;
            return confirm_;
        });
    }
    // Both earlier handlers go back before the base teardown, because the installed lambdas point
    // into this object, which gtest destroys after the test.
    void TearDown() override {
        SetCopyConditionDialog(oldDialog_);
        SetMaterialConditionPort(oldPort_);
        ResFixture::TearDown();
    }

    using CopyFn = bool (*)(const ResourceCopySource&, TProjInfo&);

    CopyConditions options_;
    bool confirm_ = true;
    // Counts questions from either handler; zero after a refused copy shows that the refusal came
    // before the user was asked.
    int asked_ = 0;
    CopyConditionDialog oldDialog_;
    MaterialConditionPort oldPort_;
};

// Fifteen names, three prefixes times the digits 1 to 5: "F_PG0" with 1 gives F_PG01, and the last
// is F_CS05.
std::set<std::string> Pages() {
    std::set<std::string> s;
    for (int i = 1; i <= 5; ++i)
        for (const char* p : {"F_PG0", "F_ID0", "F_CS0"})
            s.insert(p + std::to_string(i));
    return s;
}

std::set<std::string> Join(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Compare L001 with L002: under the same default options an existing row keeps its own F_DES and
// F_SIZE, while a new row receives them. With UP1 off the first price and F_QUNIT stay as they
// were (G001); UP2 brings F_QUNIT back with the second prices (G002). SDes off leaves F_DES blank
// in a new row but still writes F_SIZE (M001).
TEST_F(ResCopyTest, FieldsWrittenByKindExistenceAndConditions) {
    CopyConditions upd2;
    upd2.UP1 = false;
    upd2.UP2 = true;
    CopyConditions noPrice;
    noPrice.UP1 = false;
    CopyConditions noName;
    noName.SDes = false;
    const CopyConditions defaults;
    struct Case {
        const char* code;
        int table;
        CopyFn copy;
        bool exists;
        CopyConditions options;
        // The exact set of fields that must carry the source value. A field outside it must be
        // unchanged in an existing row, or blank or zero in a new one, so a field too many fails
        // as well as one too few.
        std::set<std::string> written;
    } cases[] = {
        {"L001",
         TblLCode,
         CopySelectedLabourToProject,
         true,
         defaults,
         {"F_CODE", "F_LA1", "F_QUNIT", "F_INT1", "F_CODE1", "F_CODE2", "F_BIGO"}},
        {"L002",
         TblLCode,
         CopySelectedLabourToProject,
         false,
         defaults,
         {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA1", "F_INT1", "F_CODE1", "F_CODE2",
          "F_BIGO"}},
        {"G001",
         TblGCode,
         CopySelectedExpensesToProject,
         true,
         noPrice,
         {"F_CODE", "F_INT1", "F_CODE1", "F_CODE2", "F_BIGO"}},
        {"G002",
         TblGCode,
         CopySelectedExpensesToProject,
         true,
         upd2,
         {"F_CODE", "F_QUNIT", "F_MA2", "F_LA2", "F_EQ2", "F_INT1", "F_CODE1", "F_CODE2",
          "F_BIGO"}},
        {"M001", TblMCode, CopySelectedMaterialsToProject, false, noName,
         Join({"F_CODE", "F_CODE2", "F_CODE1", "F_SIZE", "F_MA1", "F_QUNIT"}, Pages())},
        {"M002", TblMCode, CopySelectedMaterialsToProject, true, defaults,
         Join({"F_CODE", "F_CODE2", "F_CODE1", "F_MA1", "F_QUNIT"}, Pages())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TVynTable& from = p1_->Table(c.table);
        TVynTable& to = p2_->Table(c.table);
        // Source and target rows are seeded differently, "S" with 10 against "T" with 50, so that
        // a copied value can be told from a kept one.
        AddFull(from, c.code, "S", 10);
        if (c.exists) AddFull(to, c.code, "T", 50);
        const Row source = Read(from, c.code);
        // Has to be taken before the copy, which overwrites the row. It is consulted only when the
        // target row existed, since at() throws for a field that is not there.
        Row before = Read(to, c.code);
        options_ = c.options;
        KeyList keys = Keys({c.code});
        ASSERT_TRUE(c.copy({p1_, &keys, TableFileName(c.table)}, *p2_));
        const Row after = Read(to, c.code);
        ASSERT_FALSE(after.empty());
        for (const auto& [field, value] : after) {
            if (c.written.count(field))
                EXPECT_EQ(value, source.at(field)) << field;
            else if (c.exists)
                EXPECT_EQ(value, before.at(field)) << field;
            else
                EXPECT_TRUE(value.empty() || value == "0.000000") << field << "=" << value;
        }
    }
    EXPECT_TRUE(msgs_.texts().empty());
}

TEST_F(ResCopyTest, RefusalsWriteNothing) {
    AddFull(p1_->Table(TblLCode), "L001", "S", 10);
    KeyList one = Keys({"L001"});
    KeyList none;
    struct Case {
        const char* name;
        ResourceCopySource source;
        TProjInfo* target;
        bool confirm;
        const char* message; // "" none
        // The expected number of condition questions: 0 where the source or target is rejected
        // first, 1 for the cancelled case, which gets as far as the question and then ends without
        // a message.
        int asked;
    } cases[] = {
        {"same project",
         {p1_, &one, "LCODE"},
         p1_,
         true,
         "동일한 프로젝트로 복사할 수 없습니다.",
         0},
        {"empty list", {p1_, &none, "LCODE"}, p2_, true, "선택된 데이타가 없습니다.", 0},
        {"nothing selected", {p1_, &one, ""}, p2_, true, "선택된 데이타가 없습니다.", 0},
        {"bill rows", {p1_, &one, "FILE2"}, p2_, true, "내역은 복사할 수 없습니다.", 0},
        {"bill lines", {p1_, &one, "FILE1"}, p2_, true, "내역은 복사할 수 없습니다.", 0},
        {"other kind",
         {p1_, &one, "MCODE"},
         p2_,
         true,
         "다른 종류의 코드는 복사할 수 없습니다.",
         0},
        {"cancelled", {p1_, &one, "LCODE"}, p2_, false, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder per case starts empty, so the comparison sees only the text produced by this
        // case's call.
        vyn::ScriptedMessages msgs;
        asked_ = 0;
        confirm_ = c.confirm;
        EXPECT_FALSE(CopySelectedLabourToProject(c.source, *c.target));
        EXPECT_EQ(asked_, c.asked);
        if (*c.message)
            EXPECT_EQ(msgs.texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(msgs.texts().empty());
        EXPECT_TRUE(Read(p2_->Table(TblLCode), "L001").empty());
    }
}

TEST_F(ResCopyTest, MaterialsWithoutTheConditionPortSayNotReady) {
    AddFull(p1_->Table(TblMCode), "M001", "S", 10);
    // An empty port means the conditions cannot be asked for. The copy then answers false and puts
    // its text in the status hint; TearDown puts the earlier port back.
    SetMaterialConditionPort({});
    KeyList keys = Keys({"M001"});
    EXPECT_FALSE(CopySelectedMaterialsToProject({p1_, &keys, "MCODE"}, *p2_));
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(CaptionMaterialCondition));
    EXPECT_TRUE(Read(p2_->Table(TblMCode), "M001").empty());
}

TEST_F(ResCopyTest, KeysAreSortedAndMissingSourceKeysPassedOver) {
    for (const char* c : {"G003", "G001"})
        AddFull(p1_->Table(TblGCode), c, "S", 10);
    KeyList keys = Keys({"G003", "G002", "G001"});
    ASSERT_TRUE(CopySelectedExpensesToProject({p1_, &keys, "GCODE"}, *p2_));
    // The copy sorts the caller's own list in place and leaves G002 in it, although no source row
    // has that code; only the count shows that it was passed over.
    EXPECT_EQ(keys.items, Keys({"G001", "G002", "G003"}).items);
    EXPECT_EQ(LastCopyCounts().copied, 2);
    EXPECT_TRUE(Read(p2_->Table(TblGCode), "G002").empty());
}

TEST_F(ResCopyTest, ARowHeldByAnotherUserGoesToCopyErrAndTheOthersAreWritten) {
    for (const char* c : {"L001", "L002", "L003"}) {
        AddFull(p1_->Table(TblLCode), c, "S", 10);
        AddFull(p2_->Table(TblLCode), c, "T", 50);
    }
    TVynTable& target = p2_->Table(TblLCode);
    ASSERT_TRUE(SeekExact(target, FitBytes("L002", 12)));
    // RecNo gives the current record, so it has to be read straight after the seek and before
    // anything else moves the table.
    const uint32_t held = target.RecNo();
    // Another user holds the row (its own open of the file, its own lock).
    xbase::Table other;
    ASSERT_EQ(other.Open(target.Path()), xbase::Status::Ok);
    ASSERT_EQ(other.Lock(held), xbase::Status::Ok);
    const int oldTimeout = xbase::EngineSettings().lockTimeoutMs;
    // Shortens the wait for the held row so the test does not sit through the normal lock timeout.
    // The setting is shared by the whole process, hence the saved value.
    xbase::EngineSettings().lockTimeoutMs = 50;

    // Removes what an earlier run may have left, so the single line expected below must come from
    // this copy.
    std::filesystem::remove(ErrorFilePath(ErrorKind::Copy));
    KeyList keys = Keys({"L001", "L002", "L003"});
    // The result is kept and checked later: a failing ASSERT here would leave the test before the
    // timeout is restored and the other handle closed.
    const bool ran = CopySelectedLabourToProject({p1_, &keys, "LCODE"}, *p2_);
    xbase::EngineSettings().lockTimeoutMs = oldTimeout;
    ASSERT_EQ(other.Close(), xbase::Status::Ok);

    // One row that cannot be written does not fail the run: L001 and L003 count as updated, L002
    // as failed, and the answer is still true.
    EXPECT_TRUE(ran);
    EXPECT_EQ(LastCopyCounts().updated, 2);
    EXPECT_EQ(LastCopyCounts().failed, 1);
    EXPECT_EQ(Read(target, "L001")["F_LA1"], Read(p1_->Table(TblLCode), "L001")["F_LA1"]);
    EXPECT_EQ(Read(target, "L003")["F_LA1"], Read(p1_->Table(TblLCode), "L003")["F_LA1"]);
    EXPECT_NE(Read(target, "L002")["F_LA1"], Read(p1_->Table(TblLCode), "L002")["F_LA1"]);
    const auto lines = ReadErrorFile(ErrorFilePath(ErrorKind::Copy));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ErrorLineClass(lines[0].classText), ClassL);
    EXPECT_EQ(TrimRight(lines[0].codeText), "L002");
    // The line names the table's file after what failed.
    EXPECT_NE(UpperAscii(lines[0].text).find("LCODE.DBF"), std::string::npos) << lines[0].text;
    EXPECT_EQ(ErrListClassCaption, "복사");
    // Copy failures go to their own file under the copy caption and leave the calculation error
    // list untouched.
    EXPECT_TRUE(CalcErrorList.empty());
}

TEST_F(ResCopyTest, DeleteCountsOnlyCodesFound) {
    for (const char* c : {"M001", "M002", "M003"})
        AddFull(p1_->Table(TblMCode), c, "S", 10);
    KeyList keys = Keys({"M001", "M002", "M003"});
    int deleted = 0;
    // The answer is queued before the call because the delete asks its question while running. No
    // gives false, with nothing deleted.
    msgs_.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(DeleteSelectedMaterials(*p1_, keys, deleted));
    EXPECT_EQ(deleted, 0);
    // Another window deleted one already.
    ASSERT_TRUE(SeekExact(p1_->Table(TblMCode), FitBytes("M002", 12)));
    ASSERT_EQ(p1_->Table(TblMCode).Data().Delete(), xbase::Status::Ok);
    ASSERT_EQ(p1_->Table(TblMCode).Data().Commit(), xbase::Status::Ok);
    msgs_.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(DeleteSelectedMaterials(*p1_, keys, deleted));
    // Three keys minus M002, which is already gone, gives 2. A code not found is no failure, so
    // the run still answers true.
    EXPECT_EQ(deleted, 2);
    for (const char* c : {"M001", "M003"})
        EXPECT_TRUE(Read(p1_->Table(TblMCode), c).empty()) << c;
}

// A delete refused ends the run: the box names the file and, when rows were
// deleted before it, says what the run left; the run answers failed (no done
// text follows) and the rows after it stay.
TEST_F(ResCopyTest, ARefusedDeleteEndsTheRunAndIsTold) {
    struct Case {
        int refused; // the row write refused, from 1
        int deleted;
        // Whether the box must carry kRunLeftText. Refusing write 1 leaves nothing deleted, so the
        // text is absent; refusing write 2 comes after M001 went, so it must appear.
        bool left;
    } cases[] = {{1, 0, false}, {2, 1, true}};
    const char* codes[] = {"M001", "M002", "M003"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        TVynTable& t = p1_->Table(TblMCode);
        // Adds only what the previous case removed; adding without the check would give a code a
        // second row.
        for (const char* code : codes)
            if (Read(t, code).empty()) AddFull(t, code, "S", 10);
        const size_t before = msgs_.shown().size();
        msgs_.QueueAnswer(MsgButton::Yes);
        int deleted = 0;
        // Starts at the opposite of the expected answer, so the check below proves that the call
        // set it.
        bool done = true;
        {
            vyntest::FailingWrites failing(t.Data(), {c.refused});
            done = DeleteSelectedMaterials(*p1_, Keys({"M001", "M002", "M003"}), deleted);
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(deleted, c.deleted);
        ASSERT_EQ(msgs_.shown().size(), before + 2); // the question, then the failure
        const auto& box = msgs_.shown().back();
        EXPECT_EQ(box.kind, MsgKind::Error);
        EXPECT_NE(UpperAscii(box.text).find("MCODE.DBF"), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find(kRunLeftText) != std::string::npos, c.left) << box.text;
        // Rows go in key order, so the first c.deleted codes are gone: with 1, M001 reads empty
        // while M002 and M003 remain.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Read(t, codes[i]).empty(), i < c.deleted) << codes[i];
    }
}

// A code that lines of the project use: the question names those lines
// (a few, then how many more) before anything is deleted.
TEST_F(ResCopyTest, DeleteNamesTheLinesThatUseTheCodes) {
    for (const char* c : {"M001", "M002", "L001"})
        AddFull(p1_->Table(c[0] == 'M' ? TblMCode : TblLCode), c, "S", 10);
    AddRow(p1_->Table(TblHCode1), {{"F_CODE", "H001"}, {"F_SEQ", "10"}, {"F_CODE1", "M001"}});
    // The lower-case m001 is deliberate: the question must still list this line under [M001], so
    // codes are matched without regard to case.
    AddRow(p1_->Table(TblNCode1), {{"F_CODE", "A001"}, {"F_SEQ", "20"}, {"F_CODE1", "m001"}});
    // Nine using lines exceed what the question lists: it names them up to Seq 8 and sums up the
    // remaining 9 - 8 = 1 as "... 외 1건".
    for (int seq = 1; seq <= 9; ++seq)
        AddRow(p1_->Table(TblHCode1),
               {{"F_CODE", "H002"}, {"F_SEQ", std::to_string(seq)}, {"F_CODE1", "L001"}});
    struct Case {
        std::vector<const char*> keys;
        std::vector<std::string> said; // pieces of the question, in order
        // Text that must be absent. The "\r" in "Seq 9\r" ties the match to the end of a line.
        const char* notSaid;
    };
    const Case cases[] = {
        {{"M002"}, {"선택된 데이타를 삭제하시겠습니까?"}, "사용하는 내역"},
        {{"M001", "M002"},
         {"선택된 코드를 사용하는 내역이 있습니다.", "[M001] 내역서 A001 Seq 20",
          "[M001] 일위대가 H001 Seq 10", "금액계산", "선택된 데이타를 삭제하시겠습니까?"},
         "외"},
        {{"L001"}, {"[L001] 일위대가 H002 Seq 8", "... 외 1건"}, "Seq 9\r"},
    };
    for (const Case& c : cases) {
        KeyList keys;
        for (const char* k : c.keys)
            keys.items.push_back(FitBytes(k, 12));
        SCOPED_TRACE(c.keys.front());
        const size_t before = msgs_.shown().size();
        // Answering No keeps the rows, which the later cases need because they share the same
        // tables.
        msgs_.QueueAnswer(MsgButton::No);
        int deleted = 0;
        EXPECT_FALSE((c.keys.front()[0] == 'M' ? DeleteSelectedMaterials
                                               : DeleteSelectedLabour)(*p1_, keys, deleted));
        ASSERT_EQ(msgs_.shown().size(), before + 1);
        const std::string& q = msgs_.shown().back().text;
        size_t at = 0;
        for (const std::string& piece : c.said) {
            const size_t found = q.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << " in " << q;
            // Searching on from the end of the last match enforces the order of the pieces. A
            // missing piece leaves the position alone, so the later ones are still checked.
            if (found != std::string::npos) at = found + piece.size();
        }
        EXPECT_EQ(q.find(c.notSaid), std::string::npos) << q;
        for (const char* k : c.keys)
            EXPECT_FALSE(Read(p1_->Table(k[0] == 'M' ? TblMCode : TblLCode), k).empty()) << k;
    }
}

TEST(CopyConditionTest, ContinueAnswersLikeOkAndStaysSet) {
    // DbCdt is shared state outside any fixture, so the test clears it here and again at its end.
    DbCdt = {};
    CopyConditions chosen;
    chosen.UDes = true;
    ASSERT_TRUE(InitCopyCondition("LADB", true, true));
    CopyConditionContinue(chosen);
    EXPECT_TRUE(DbCdt.Done);
    EXPECT_TRUE(DbCdt.Continue);
    EXPECT_TRUE(DbCdt.Options.UDes);
    // Cancel takes back Done but not Continue: once set, Continue outlives a later cancel.
    CopyConditionCancel();
    EXPECT_FALSE(DbCdt.Done);
    EXPECT_TRUE(DbCdt.Continue);
    EXPECT_EQ(CopyConditionCaptions("EQDB").first, "신규경비");
    // A name such as "XX" still gets captions, here with the labour wording as the second.
    EXPECT_EQ(CopyConditionCaptions("XX").second, "갱신노임");
    DbCdt = {};
}

} // namespace
