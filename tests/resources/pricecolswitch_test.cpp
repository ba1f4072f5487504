/*
 * Checks PriceSwitch, which copies one price column onto another, or clears it, in the rows of a
 * key list. InitPriceSwitch takes the project, the keys, the kind and the base data flag, from
 * which the table and the initial boxes follow. Run then asks for confirmation and changes the
 * chosen parts. Each run is compared over the whole row, so a change to a field outside the
 * expected ones fails as well.
 */
#include <gtest/gtest.h>

#include "res_fixture.h"
#include "resources/pricecolswitch.h"

using namespace vyn;

namespace {

class PriceSwitchTest : public vyntest::ResFixture {};

TEST_F(PriceSwitchTest, InitialBoxesByKind) {
    struct Case {
        const char* kind;
        bool jlme;
        int table;
        // The first three values are the ticks for ma, la and eq, the last three whether each box
        // can be changed. Only EQ without base data offers all three parts.
        PriceSwitch::Boxes boxes;
    } cases[] = {
        {"MA", false, TblMCode, {true, false, false, false, false, false}},
        {"LA", false, TblLCode, {false, true, false, false, false, false}},
        {"EQ", true, TblJlme, {false, false, true, false, false, true}},
        {"EQ", false, TblGCode, {true, true, true, true, true, true}},
        {"MA", true, TblJlme, {true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        PriceSwitch s;
        s.InitPriceSwitch(*p1_, {}, c.kind, c.jlme, "");
        const auto b = s.InitialBoxes();
        EXPECT_EQ(s.TableIndex(), c.table) << c.kind << c.jlme;
        EXPECT_EQ(std::tie(b.ma, b.la, b.eq, b.maEnabled, b.laEnabled, b.eqEnabled),
                  std::tie(c.boxes.ma, c.boxes.la, c.boxes.eq, c.boxes.maEnabled, c.boxes.laEnabled,
                           c.boxes.eqEnabled))
            << c.kind << c.jlme;
    }
}

TEST_F(PriceSwitchTest, SwitchesOnlyTheChosenPartsOfTheTarget) {
    struct Case {
        const char* name;
        const char* kind;
        bool jlme;
        // Columns count from 0, and source 3 means no column: the target is cleared. Source 2 onto
        // target 0 puts F_MA3 into F_MA1.
        int source, target;
        // These count for EQ only. The LA and MA cases leave all three false and still change
        // their price, as the kind names the part.
        bool ma, la, eq;
        // AddFull stores 100 plus the field's index, so the 108 expected in F_LA2 is the value of
        // F_LA1 at index 8.
        std::map<std::string, double> changed; // field -> new value; every other keeps
    } cases[] = {
        {"labour 1 onto 2", "LA", false, 0, 1, false, false, false, {{"F_LA2", 108}}},
        {"material clear 3", "MA", false, 3, 2, false, false, false, {{"F_MA3", 0}}},
        {"expense clear 3, labour only", "EQ", false, 3, 2, false, true, false, {{"F_LA3", 0}}},
        {"expense 3 onto 1, all",
         "EQ",
         false,
         2,
         0,
         true,
         true,
         true,
         {{"F_MA1", 115}, {"F_LA1", 114}, {"F_EQ1", 116}}},
        {"base data expense 2 onto 3", "EQ", true, 1, 2, false, false, true, {{"F_EQ3", 115}}},
        {"same column", "LA", false, 1, 1, false, false, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share tables, so each one gets a code of its own, X001 onwards.
        const std::string code = "X00" + std::to_string(++n);
        PriceSwitch s;
        // X404 has no row; a key that isn't found must not keep Run from ending in Done.
        KeyList keys = Keys({"X404"});
        keys.items.insert(keys.items.begin(), FitBytes(code, 12));
        s.InitPriceSwitch(*p1_, keys, c.kind, c.jlme, "");
        TVynTable& t = p1_->Table(s.TableIndex());
        AddFull(t, code, "S", 100);
        const Row before = Read(t, code);
        msgs_.QueueAnswer(MsgButton::Ok);
        EXPECT_EQ(s.Run(c.source, c.target, c.ma, c.la, c.eq), PriceSwitch::Result::Done);
        EXPECT_TRUE(s.Done());
        const Row after = Read(t, code);
        for (const auto& [field, value] : after) {
            auto it = c.changed.find(field);
            if (it != c.changed.end())
                EXPECT_EQ(value, std::to_string(it->second)) << field;
            else
                EXPECT_EQ(value, before.at(field)) << field;
        }
    }
}

TEST_F(PriceSwitchTest, CancelAndNoPartChangeNothing) {
    AddFull(p1_->Table(TblJlme), "G001", "S", 100);
    const Row before = Read(p1_->Table(TblJlme), "G001");
    PriceSwitch s;
    s.InitPriceSwitch(*p1_, Keys({"G001"}), "EQ", true, "경비단가 복사");
    msgs_.QueueAnswer(MsgButton::Cancel);
    EXPECT_EQ(s.Run(0, 1, false, false, true), PriceSwitch::Result::Cancelled);
    msgs_.QueueAnswer(MsgButton::Ok);
    // The question comes before the check for a chosen part, so this refusal also uses up an
    // answer and shows the question a second time.
    EXPECT_EQ(s.Run(0, 1, false, false, false), PriceSwitch::Result::Refused);
    EXPECT_FALSE(s.Done());
    EXPECT_EQ(msgs_.texts(),
              (std::vector<std::string>{"진행하시겠습니까?", "진행하시겠습니까?",
                                        "자재,노임,경비 중 하나라도 선택해야 합니다."}));
    EXPECT_EQ(Read(p1_->Table(TblJlme), "G001"), before);
}

} // namespace
