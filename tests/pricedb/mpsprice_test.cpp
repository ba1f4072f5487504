#include "pricedb/mpsprice.h"

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "pricedb_fixture.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace vyn;
using vyntest::Cp949;
using vyntest::MpsEntryBytes;

namespace {

// One text can be both a book and a region, and the two lookups are independent: "a" is book 1 and
// region 1. Case and outer blanks do not matter. Region letters run twice over the same seven
// numbers, so "c" and "j" both give 3 and "n" gives 7. Unknown or empty text gives 0.
TEST(MpsVocabulary, BooksRegionsAndConditions) {
    struct {
        std::string text;
        int book, region;
    } rows[] = {
        {"a", 1, 1},
        {"E", 5, 5},
        {"C", 3, 3},
        {"j", 0, 3},
        {"n", 0, 7},
        {"F", 0, 6},
        {"z", 0, 0},
        {Cp949(u8"유통물가"), 5, 0},
        {Cp949(u8" 물가정보 "), 2, 0},
        {Cp949(u8"인천"), 0, 7},
        {Cp949(u8"서울 "), 0, 2},
        {"", 0, 0},
    };
    for (auto& r : rows) {
        EXPECT_EQ(MpsBookIndex(r.text), r.book) << r.text;
        EXPECT_EQ(MpsRegionIndex(r.text), r.region) << r.text;
        // The book wins where a text is both; the region counts only when the book lookup gives 0,
        // so "F" ends as 6.
        EXPECT_EQ(MpsSlotIndex(r.text), r.book ? r.book : r.region) << r.text;
    }
    // The second argument picks the form wanted: N the name, A the short name, C the code letter.
    // An unknown text or an unknown form gives an empty string, except that an unknown region
    // asked for as a code gives one blank.
    EXPECT_EQ(MpsBookName("B", 'N', "i"), Cp949(u8"물가정보면세"));
    EXPECT_EQ(MpsBookName("B", 'N', "b"), Cp949(u8"물가정보"));
    EXPECT_EQ(MpsBookName("a", 'A'), Cp949(u8"가정"));
    EXPECT_EQ(MpsBookName(Cp949(u8"물가자료"), 'C'), "D");
    EXPECT_EQ(MpsBookName("X", 'N'), "");
    EXPECT_EQ(MpsBookName("A", 'Q'), "");
    EXPECT_EQ(MpsRegionName("j", 'N'), Cp949(u8"부산(면세)"));
    EXPECT_EQ(MpsRegionName("c", 'N'), Cp949(u8"부산"));
    EXPECT_EQ(MpsRegionName("C", 'N'), Cp949(u8"부산(면세)"));
    EXPECT_EQ(MpsRegionName("j", 'C'), "c");
    EXPECT_EQ(MpsRegionName("x", 'C'), " ");
    EXPECT_EQ(MpsRegionName("x", 'A'), "");
    EXPECT_EQ(MpsRegionName("c", ' '), "");
    // Numbers 1 to 29 are the ends of the named range; 0 and 30 lie just outside and give empty
    // text. Two numbers may share one name, as 16 and 19 do.
    EXPECT_EQ(MpsDeliveryName(16), MpsDeliveryName(19));
    EXPECT_EQ(MpsDeliveryName(1), Cp949(u8"납품장소도"));
    EXPECT_EQ(MpsDeliveryName(29), Cp949(u8"하치장상차도"));
    EXPECT_EQ(MpsDeliveryName(0), "");
    EXPECT_EQ(MpsDeliveryName(30), "");
}

TEST(MpsVocabulary, EntryTexts) {
    // INDO is the two letters followed by the code right-aligned in five places, so 0x0203 = 515
    // prints as two blanks and 515. With the first letter NUL the low byte drops out (0x0200 =
    // 512); with the second NUL the high byte does (0x0003 = 3). An entry of seven bytes is too
    // short and yields nothing.
    struct {
        std::string raw;
        std::string page, indo;
    } rows[] = {
        {MpsEntryBytes('B', 'b', 12345, 125), "125", "Bb12345"},
        {MpsEntryBytes('A', 'C', 0x0203, 0x0101), "257", "AC  515"},
        // A NUL letter: the code byte it guards does not count.
        {MpsEntryBytes('\0', 'b', 0x0203, 7), "7", " b  512"},
        {MpsEntryBytes('A', '\0', 0x0203, 0), "0", "A     3"},
        {std::string("Bb\x01\x00\x00\x00\x05", 7), "", ""},
    };
    for (auto& r : rows) {
        EXPECT_EQ(MpsEntryText(r.raw, "PAGE"), r.page);
        EXPECT_EQ(MpsEntryText(r.raw, "INDO"), r.indo);
        EXPECT_EQ(MpsEntryText(r.raw, "OTHER"), "");
    }
}

TEST(MpsRule, AppliedPrice) {
    // Order value 6 hands the choice to the rule: 1 lowest, 2 middle, 3 highest, with zero prices
    // left out. Other order values name slots to try in turn, and the rule then has no say: {2, 1}
    // gives 150 from slot 2 under rule 1 and rule 3 alike. On equal prices the lowest rule reports
    // the earlier slot and the highest rule the later one. For 10, 20, 30, 500 the middle is the
    // upper of the two inner prices, 30.
    struct {
        std::array<double, 5> prices;
        std::array<int, 5> order;
        int rule, slots;
        double want;
        int slot;
    } rows[] = {
        {{300, 0, 200, 200, 0}, {6, 0, 0, 0, 0}, 1, 5, 200, 3},
        {{300, 0, 300, 100, 0}, {6, 0, 0, 0, 0}, 3, 5, 300, 3},
        {{10, 500, 20, 30, 0}, {6, 0, 0, 0, 0}, 2, 5, 30, 4},
        {{10, 500, 20, 30, 0}, {6, 0, 0, 0, 0}, 0, 5, 30, 4}, // 0 counts as the middle
        {{0, 150, 0, 0, 0}, {2, 1, 0, 0, 0}, 1, 2, 150, 2},
        {{0, 150, 0, 0, 0}, {2, 1, 0, 0, 0}, 3, 2, 150, 2},
        {{100, 0, 0, 90, 0}, {4, 1, 0, 0, 0}, 3, 3, 100, 1}, // 4 beyond the slot count
        {{0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}, 1, 5, 0, 0},
        {{0, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, 3, 5, 0, 0},
    };
    for (auto& r : rows) {
        TMpsRunSettings s;
        s.order = r.order;
        s.rule = r.rule;
        s.slotCount = r.slots;
        // Starts at -1, which no row expects, so the rows wanting slot 0 prove that the call sets
        // it even when there is no price.
        int slot = -1;
        EXPECT_EQ(CalcAppliedPrice(s, r.prices, slot), r.want);
        EXPECT_EQ(slot, r.slot);
        EXPECT_EQ(CalcAppliedPriceValue(s, r.prices), r.want);
    }
    // A book is shortened in the source text while a region name stays whole; the page is trimmed
    // before it is joined on.
    EXPECT_EQ(MpsPriceSource(Cp949(u8"물가자료"), " 125 "), Cp949(u8"물자/125"));
    EXPECT_EQ(MpsPriceSource(Cp949(u8"가격정보"), "125"), Cp949(u8"가정/125"));
    EXPECT_EQ(MpsPriceSource(Cp949(u8"서울"), "125"), Cp949(u8"서울/125"));
}

// The unit question answered by the test.
class FakeUnits : public TUnitQuestion {
public:
    // Left empty it stands for a cancelled question; otherwise it holds the two factors A and B of
    // "A old units = B new units".
    std::optional<std::pair<double, double>> answer;
    std::vector<std::string> asked;
    std::optional<std::pair<double, double>>
    AskUnitFactors(const std::string& pu, const std::string& du, const std::string& what) override {
        asked.push_back(pu + "|" + du + "|" + what);
        return answer;
    }
};

class MpsPriceTest : public testing::Test {
protected:
    vyntest::TempDir db, proj;
    TProjInfo p;
    TMpsPriceDb mps;
    TVynTable noTable; // no unit groups, no conversions, no user books
    FakeUnits units;
    TUnitQuestion* oldUnits = nullptr;
    vyn::ScriptedMessages msgs;

    void SetUp() override {
        // Has to be in place before a test can meet unlike units; the old question is kept because
        // `units` dies with the fixture and TearDown must put the former one back.
        oldUnits = SetUnitQuestion(&units);
        mps.userInfo = mps.userPrices = mps.suppliers = mps.unitGroups = mps.unitConv = &noTable;
        ASSERT_TRUE(CreateProjectTables(proj.str(), FoxDriver));
        p.SetProjPath(proj.str());
        ASSERT_TRUE(p.Open(true));
        p.MaName1 = Cp949(u8"가격정보");
        p.MaName2 = Cp949(u8"물가정보");
        p.MaName3 = Cp949(u8"물가자료");
        // With books as names, the sequence numbers are regions in the order they are tried: 서울,
        // 부산, 전국. The 물가자료 entry has nothing in 서울, so its 부산 price is taken.
        p.MaSeq1 = 2, p.MaSeq2 = 3, p.MaSeq3 = 1;
        // Order value 6 leaves the choice to the rule, and MaCal2 = 1 makes that rule the lowest
        // price.
        p.MaCal11 = 6;
        p.MaCal2 = 1;
        std::vector<vyntest::MpsCostRow> rows = {
            {"100001",
             Cp949(u8"철근"),
             "D10",
             "TON",
             "KG",
             1000,
             {{MpsEntryBytes('A', 'b', 101, 10), 500000},
              {MpsEntryBytes('B', 'b', 102, 11), 520000},
              {MpsEntryBytes('B', 'i', 103, 12), 510000}, // the later one of 서울
              {MpsEntryBytes('D', 'C', 0x0104, 125), 550000},
              {MpsEntryBytes('Q', 'b', 105, 13), 1}}},
            // F_CNT beyond the fields, and a short last field: no price there.
            {"100002",
             Cp949(u8"시멘트"),
             "40KG",
             Cp949(u8"개"),
             "",
             0,
             {{MpsEntryBytes('C', 'c', 1, 5), 4000}, {MpsEntryBytes('D', 'a', 2, 6), 0}},
             40},
        };
        // Blank entries fill places three to five so that the A/a price of 9999 lands in the sixth
        // field, the short one, where it must not be read.
        rows[1].entries.resize(5, {"", 0});
        rows[1].entries.push_back({MpsEntryBytes('A', 'a', 3, 7), 9999});
        ASSERT_TRUE(vyntest::MakeMpsCost(db.str(), rows, 6, 6));
        ASSERT_TRUE(mps.OpenPriceTable(db.str()));
        mps.LoadRunSettings(p);
    }
    void TearDown() override { SetUnitQuestion(oldUnits); }

    void SeekCost(const std::string& code) { ASSERT_TRUE(mps.Cost().Engine().SeekExact(code)); }
    // Adds one row to the project's material table. F_PGJY starts as KEEP so that a test can tell
    // an untouched source text from a rewritten one. The helper returns void because the ASSERT
    // macros leave a function without a value.
    void AddMaterial(const std::string& code, const std::string& unit, const std::string& link) {
        auto& d = p.Table(TblMCode).Data();
        ASSERT_EQ(d.Append(), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_QUNIT", unit), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE2", link), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_PGJY", "KEEP"), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    }
    // Reads the record the table stands on, so the caller must have sought the material
    // beforehand.
    std::string Row(const char* field) { return p.Table(TblMCode).Data().GetString(field); }
    double RowNum(const char* field) { return p.Table(TblMCode).Data().GetDouble(field); }
};

TEST_F(MpsPriceTest, MatrixSlotsAndComparedPrices) {
    SeekCost("100001");
    TMpsPriceMatrix m = mps.ReadPriceMatrix();
    EXPECT_EQ(m.price[1][1], 510000); // book B, 서울: the later entry
    EXPECT_EQ(m.entry[1][1], "3");
    // The entry's region letter is a capital C, whose price includes the tax: 550000 / 1.1 =
    // 500000.
    EXPECT_EQ(m.price[3][2], 500000); // 550000 with VAT, region 부산
    EXPECT_EQ(m.price[0][1], 500000);
    EXPECT_EQ(m.page[4][6], "  ");

    // KG is the row's second unit with factor 1000, so 510000 per TON becomes 510. The fourth slot
    // has no name and stays 0.
    TdbValue v = mps.CollectComparedPrices('E', 3); // per KG: / 1000
    EXPECT_EQ(v[0].Price, 500);
    EXPECT_EQ(v[0].Page, "10");
    EXPECT_EQ(v[1].Price, 510);
    EXPECT_EQ(v[2].Price, 500);
    EXPECT_EQ(v[2].Page, "125");
    EXPECT_EQ(v[3].Price, 0);
    v = mps.CollectComparedPrices('Q', 3);
    EXPECT_EQ(v[1].Price, 510000);

    SeekCost("100002");
    p.MaName1 = Cp949(u8"부산");
    p.MaName2 = Cp949(u8"전국");
    // Now the names are regions, so the numbers turn into books tried in order: C, D, A. 부산 finds
    // its price under C at once.
    p.MaSeq1 = 3, p.MaSeq2 = 4, p.MaSeq3 = 1, p.MaSeq4 = 0;
    mps.LoadRunSettings(p);
    v = mps.ReadPriceSlots();
    EXPECT_EQ(v[0].Price, 4000); // C/c
    // 전국: D/a has 0 and A/a sits in the short sixth field.
    EXPECT_EQ(v[1].Price, 0);
    EXPECT_EQ(v[1].Entry, "");
}

TEST_F(MpsPriceTest, WriteMaterialPrices) {
    CalcErrorList.clear();
    AddMaterial("M1", "KG", "100001");
    AddMaterial("M2", "EA", "100002");
    AddMaterial("M3", "KG", "");
    AddMaterial("M4", "KG", "999999");
    p.MaDb1 = "200212";
    // The inner braces select F_MA1 and F_MA3; F_MA2 is switched off and has to remain 0 below.
    TMpsTargets all{true, true, {true, false, true}};
    int updated = 0, failed = 0;
    // Without a database setting nothing is written.
    p.MaDb1 = "";
    EXPECT_FALSE(mps.UpdateMaterialsFromMpsDb(p, {"M1"}, all, updated, failed, false));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"설정된 DB가 없습니다."));

    // M1 directly: KG is the alternative unit, lowest of 500, 510, 500.
    ASSERT_TRUE(p.Table(TblMCode).Engine().SeekExact("M1"));
    SeekCost("100001");
    ASSERT_TRUE(mps.WriteMaterialPrices(p, all, updated, false));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(Trim(Row("F_DES")), Cp949(u8"철근"));
    EXPECT_EQ(RowNum("F_MA1"), 500);
    EXPECT_EQ(RowNum("F_MA2"), 0);
    EXPECT_EQ(RowNum("F_MA3"), 500);
    EXPECT_EQ(RowNum("F_CS02"), 510);
    EXPECT_EQ(Trim(Row("F_PG03")), "125");
    EXPECT_EQ(Trim(Row("F_ID03")), "DC  260");
    // Slots 1 and 3 tie at 500; the earlier one gives the source, hence page 10 and not 125.
    EXPECT_EQ(Trim(Row("F_PGJY")), Cp949(u8"가정/10"));
    EXPECT_EQ(RowNum("F_CS04"), 0);

    // M2: EA against 개 with no conversion row asks; cancel writes nothing.
    ASSERT_TRUE(p.Table(TblMCode).Engine().SeekExact("M2"));
    SeekCost("100002");
    units.answer.reset();
    EXPECT_FALSE(mps.WriteMaterialPrices(p, all, updated, false));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(Trim(Row("F_QUNIT")), "EA");
    EXPECT_EQ(Trim(Row("F_PGJY")), "KEEP");
    ASSERT_EQ(units.asked.size(), 1u);
    // The question names the material by its description and size, joined by a blank.
    EXPECT_EQ(units.asked[0], "EA|" + Cp949(u8"개") + "|" + Cp949(u8"시멘트 40KG"));
    // 1 = 1 and Yes: the unit becomes the database's, prices unconverted.
    units.answer = std::pair{1.0, 1.0};
    msgs.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(mps.WriteMaterialPrices(p, all, updated, false));
    EXPECT_EQ(Trim(Row("F_QUNIT")), Cp949(u8"개"));
    EXPECT_EQ(RowNum("F_MA1"), 0); // no compared book has a price in 서울/부산/전국 order
    EXPECT_EQ(Trim(Row("F_PGJY")), "KEEP");
    // 2 = 5: prices scaled by B / A.
    ASSERT_TRUE(p.Table(TblMCode).Engine().SeekExact("M2"));
    // The previous step stored 개 in this row. Without EA put back the units would agree and no
    // question would come up.
    ASSERT_EQ(p.Table(TblMCode).Data().PutString("F_QUNIT", "EA"), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblMCode).Data().Commit(), xbase::Status::Ok);
    p.MaName1 = Cp949(u8"거래가격");
    p.MaSeq1 = 3;
    mps.LoadRunSettings(p);
    units.answer = std::pair{2.0, 5.0};
    EXPECT_TRUE(mps.WriteMaterialPrices(p, all, updated, false));
    // 4000 * 5 / 2 = 10000.
    EXPECT_EQ(RowNum("F_CS01"), 10000);
    EXPECT_EQ(RowNum("F_MA1"), 10000);
    EXPECT_EQ(Trim(Row("F_PGJY")), Cp949(u8"거가/5"));
}

TEST_F(MpsPriceTest, RecalcAppliedPriceFromStoredPrices) {
    AddMaterial("M1", "KG", "100001");
    auto& d = p.Table(TblMCode).Data();
    ASSERT_EQ(d.PutDouble("F_CS01", 300.456), xbase::Status::Ok);
    ASSERT_EQ(d.PutDouble("F_CS02", 0), xbase::Status::Ok);
    ASSERT_EQ(d.PutDouble("F_CS03", 200.789), xbase::Status::Ok);
    ASSERT_EQ(d.PutDouble("F_CS04", 77), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_PG03", "125"), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
    p.MaName4 = p.MaName5 = "";
    int updated = 0, failed = 0;
    // Works from the prices stored in the row, without a look at the cost table. Only F_MA2 is
    // selected, and the 1 keeps one decimal: the lowest of 300.456 and 200.789 becomes 200.7. The
    // stored 77 would have been lower, but its slot has no name. "NONE" has no row and counts as
    // failed.
    mps.RecalcAppliedPrice(p, {"M1", "NONE"}, {false, true, false}, 1, updated, failed);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(failed, 1);
    ASSERT_TRUE(p.Table(TblMCode).Engine().SeekExact("M1"));
    EXPECT_EQ(RowNum("F_MA2"), 200.7); // cut, not rounded
    EXPECT_EQ(RowNum("F_CS04"), 0);    // beyond the blank fourth name
    EXPECT_EQ(Trim(Row("F_PGJY")), Cp949(u8"물자/125"));
}

} // namespace
