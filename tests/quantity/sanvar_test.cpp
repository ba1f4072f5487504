// Project global variables: the entry checks as a table, the list window's
// add, modify and delete with the duplicate rule, and the copy from another
// open project, whose table is only read.

#include "quantity/sanvar.h"

#include <gtest/gtest.h>

#include "boq/enginefixture.h"
#include "core/systables.h"
#include "platform/cp949.h"

namespace {

using namespace vyn;
using namespace enginetest;

// Exercises the list of global variables on three levels: the input check on its own, the list
// over a project's table, and the copy between projects. The input cases need no project; the
// other tests open projects through the fixture and compare the whole table, flattened to one
// string per record. User dialogs are scripted: answers are queued before the call that asks, and
// the last shown text is compared afterwards. Source text is UTF-8 while names and messages are
// CP949, so Hangul names are converted first and count two bytes a syllable.
std::string Cp(const char8_t* utf8) {
    return vyntest::Cp949(utf8);
}

TEST(SanVarInput, ChecksInOrder) {
    const std::string amount = "금액변수는 선언할 수 없습니다.";
    const std::string blank = "변수명이 입력되지 않았습니다.";
    const std::string letter = "변수명은 알파벳으로 시작해야 합니다.";
    const std::string equip = "중기사용료에서 사용하는 변수입니다.\r다른 이름으로 입력하십시오.";
    const std::string longName = "변수명은 10바이트(한글 5자)까지 입력할 수 있습니다.";
    const std::string big =
        "변수값은 -99,999,999.999999에서 999,999,999.999999 사이로 입력하십시오.";
    // An empty message means the input is accepted.
    struct Case {
        std::string name;
        bool numeric;
        long double value;
        std::string message;
    };
    // Rows that break two rules fix the order: "EQ" with 1e20 is also out of range, yet gets the
    // name's message. The length limit counts bytes: "A" plus four syllables is 1 + 8 = 9 and
    // passes, with five it is 11 and fails. The range is uneven, a digit shorter below zero, and
    // applies to numeric variables only.
    const Case cases[] = {
        {"ma", true, 0, amount},
        {" La ", false, 0, amount},
        {"EQ", true, 1e20L, amount},
        {"", true, 0, blank},
        {"   ", true, 0, blank},
        {"1AB", true, 0, letter},
        {Cp(u8"가나"), true, 0, letter},
        {"_A", true, 0, letter},
        {"qh1", true, 0, equip},
        {"Sang", true, 0, equip},
        {"QEQTY1", true, 0, equip},
        {"qlincz", false, 0, equip},
        {"QH3", true, 0, ""},
        {"MAX", true, 0, ""},
        {"ABCDEFGHIJ", true, 0, ""},
        {"ABCDEFGHIJK", true, 0, longName},
        {"A" + Cp(u8"가나다라"), true, 0, ""},
        {"A" + Cp(u8"가나다라마"), true, 0, longName},
        {"V", true, 999999999.999999L, ""},
        {"V", true, -99999999.999999L, ""},
        {"V", true, 1000000000.0L, big},
        {"V", true, -100000000.0L, big},
        {"V", true, 999999999999.0L, big},
        {"V", false, 999999999999.0L, ""},
    };
    EXPECT_EQ(EquipmentVarNames().size(), 41u);
    for (const Case& c : cases)
        EXPECT_EQ(CheckVarInput(c.name, c.numeric, c.value), c.message) << c.name;
}

class SanVarTest : public EngineTest {
protected:
    // Walks in the active index order and leaves the table at its end, so a test must seek or go
    // to the top again before it modifies or deletes the current record. The order is by bytes:
    // "TX" comes before "rate", but "tx" after it.
    std::vector<std::string> Rows(TSanVarList& list) {
        std::vector<std::string> v;
        TVynTable& t = list.Table();
        for (t.GoTop(); !t.Eof(); t.Skip(1)) {
            const TSanVarValues r = list.Current();
            v.push_back(r.name + "|" + r.type + "|" + std::to_string(r.fvalue) + "|" + r.svalue +
                        "|" + r.description);
        }
        return v;
    }
    static TSanVarValues Num(const std::string& name, double v, const std::string& des = "") {
        return {name, 'N', v, "", des};
    }
    static TSanVarValues Text(const std::string& name, const std::string& v) {
        return {name, 'S', 0, v, ""};
    }
};

TEST_F(SanVarTest, AddModifyDeleteKeepNamesApart) {
    TProjInfo& p = Project(1);
    TSanVarList list;
    ASSERT_TRUE(list.Open(p.ProjPath));
    ASSERT_FALSE(FindFileNoCase(p.ProjPath, "SANVAR.CDX").empty());
    // An active order is what makes the row sequences compared below predictable.
    EXPECT_GT(list.Table().IndexOrd(), 0);
    EXPECT_TRUE(list.Empty());

    ASSERT_TRUE(list.Add(Num("rate", 1.5, "RATE OF X")));
    ASSERT_TRUE(list.Add(Text("TX", "HELLO")));
    // Differs from "rate" only in case and outer blanks, so it counts as a duplicate.
    EXPECT_FALSE(list.Add(Num(" RATE ", 2)));
    EXPECT_EQ(Texts().back(), "같은 이름의 변수명이 존재합니다.");
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"TX|S|0.000000|HELLO|", "rate|N|1.500000||RATE OF X"}));

    // Modifying another variable to a name in use is refused too.
    ASSERT_TRUE(SeekExact(list.Table(), FitBytes("TX", 10)));
    // Modify acts on the current record, hence the exact seek with the name padded to the 10-byte
    // field.
    EXPECT_FALSE(list.Modify(Text("Rate", "X")));
    // Its own name, in another case, is its own.
    ASSERT_TRUE(SeekExact(list.Table(), FitBytes("TX", 10)));
    EXPECT_TRUE(list.Modify(Num("tx", 7)));
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"rate|N|1.500000||RATE OF X", "tx|N|7.000000||"}));

    list.Table().GoTop();
    msgs->QueueAnswer(MsgButton::No);
    EXPECT_FALSE(list.DeleteCurrent());
    msgs->QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(list.DeleteCurrent());
    // The question is still the last text, so a successful delete shows no further message.
    EXPECT_EQ(Texts().back(), "전역변수 rate 를 삭제하시겠습니까?");
    EXPECT_EQ(Rows(list), std::vector<std::string>{"tx|N|7.000000||"});

    // A failed write says so and leaves the table.
    FailWriteAt(1);
    EXPECT_FALSE(list.Add(Num("NEW", 1)));
    EXPECT_EQ(Texts().back(), WriteFailureText(0, "NEW"));
    EXPECT_EQ(Rows(list).size(), 1u);
}

TEST_F(SanVarTest, CopyFromAnotherProjectReadsItOnly) {
    TProjInfo& target = Project(1);
    TProjInfo& source = Project(2);
    TProjInfo& bare = Project(3);
    {
        // The inner scope ends this list before its index is removed and the folder is recorded.
        TSanVarList from;
        ASSERT_TRUE(from.Open(source.ProjPath));
        ASSERT_TRUE(from.Add(Num("B", 2)));
        ASSERT_TRUE(from.Add(Text("A", "SOURCE A")));
        ASSERT_TRUE(from.Add(Num("C", 3, "THIRD")));
    }
    // The source folder without its index: the copy builds none there.
    std::filesystem::remove(FindFileNoCase(source.ProjPath, "SANVAR.CDX"));
    // Taken after the index is removed, so a rebuilt index would show up as a difference too.
    const auto sourceBytes = FolderBytes(source.ProjPath);

    TSanVarList list;
    ASSERT_TRUE(list.Open(target.ProjPath));
    // Lower case on purpose: it collides with the source's "A".
    ASSERT_TRUE(list.Add(Num("a", 9)));
    TGlobalCopyState s;
    ASSERT_TRUE(InitGlobalCopy(s, target));
    // The target itself is not offered. P3 is, although it has no table; that only comes out when
    // the copy runs.
    EXPECT_EQ(s.projects, (std::vector<std::string>{"P2", "P3"}));

    EXPECT_FALSE(RunGlobalCopy(s, "P9", list));
    EXPECT_EQ(Texts().back(), "복사해올 프로젝트를 선택하십시오.");
    EXPECT_FALSE(RunGlobalCopy(s, "P3", list));
    EXPECT_EQ(Texts().back(), "선택된 프로젝트에는 전역변수가 없습니다.");
    EXPECT_TRUE(FindFileNoCase(bare.ProjPath, "SANVAR.DBF").empty());

    msgs->QueueAnswer(MsgButton::Yes);
    // One more text for three source records: only "A" exists in the target, while B and C are
    // added unasked.
    const size_t asked = Texts().size();
    ASSERT_TRUE(RunGlobalCopy(s, "P2", list));
    EXPECT_EQ(Texts().size(), asked + 1);
    EXPECT_EQ(Texts().back(), "등록된 변수 A가 존재합니다. 갱신하시겠습니까?");
    // Yes replaces the entire record: "a" with 9 becomes text "A", its number back to 0.
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"A|S|0.000000|SOURCE A|", "B|N|2.000000||",
                                                    "C|N|3.000000||THIRD"}));
    EXPECT_EQ(FolderBytes(source.ProjPath), sourceBytes);

    // No: the variable stays as it is.
    ASSERT_TRUE(SeekExact(list.Table(), FitBytes("A", 10)));
    ASSERT_TRUE(list.Modify(Num("A", 5)));
    // After the first copy A, B and C all exist, so each record needs its own answer. Declining
    // still counts as a successful run.
    msgs->QueueAnswer(MsgButton::No);
    msgs->QueueAnswer(MsgButton::No);
    msgs->QueueAnswer(MsgButton::No);
    ASSERT_TRUE(RunGlobalCopy(s, "P2", list));
    EXPECT_EQ(Rows(list).front(), "A|N|5.000000||");

    // Only the current project open: nothing to copy from.
    OpenProjectCount = 1;
    EXPECT_FALSE(InitGlobalCopy(s, target));
    EXPECT_EQ(Texts().back(), "갱신해올 대상이 없습니다.");
}

} // namespace
