/*
 * Checks the texts shown for price book entries and the lookup of a supplier. The first two tests
 * call plain functions on literal values and need no tables. The third builds two indexed tables
 * in a temporary directory, since the lookup goes from an item code to a company code and then to
 * the company's name and telephone.
 */
#include "pricedb/mabook.h"

#include <gtest/gtest.h>

#include "core/catalog.h"
#include "pricedb_fixture.h"
#include "support/testutil.h"

using namespace vyn;
using vyntest::Cp949;

namespace {

TEST(MaBookTexts, EntryCodesGiveMarkDeliveryAndArea) {
    struct {
        const char* entry;
        const char8_t* slot;
        const char8_t *mark, *delivery, *area;
    } cases[] = {
        {"Ab 1063", u8"가격정보", u8"수수료포함", u8"생산공장도", u8"서울"},
        {"Ab 1060", u8"가격정보", u8"[대리점]", u8"생산공장도", u8"서울"},
        {"Ab 2061", u8"가격정보", u8"수수료별도", u8"생산공장도", u8"서울"},
        {"Ab 2300", u8"가격정보", u8"[공장도]", u8"", u8"서울"},
        {"Ab 9990", u8"서울", u8"", u8"", u8"가격정보"}, // a region slot: the book
        {"A9 3000", u8"가격정보", u8"", u8"", u8""},
    };
    // Ab 1063 and Ab 1060 differ in the last digit only, and only the mark changes with it. The
    // slot name matters too: an ordinary slot gives 서울 as its area, a region slot gives the book.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TSlotDetails d = DecodeEntryCode(c.entry, Cp949(c.slot));
        EXPECT_EQ(d.mark, Cp949(c.mark));
        EXPECT_EQ(d.delivery, Cp949(c.delivery));
        EXPECT_EQ(d.area, Cp949(c.area));
    }
}

TEST(MaBookTexts, FooterTitlesAndPrices) {
    // The facility number printed is the last argument: with 5 and 7 the text shows 7, and without
    // it that part is left out. An empty code gives no text at all.
    struct {
        const char *code, *std, *fac, *fac1;
        const char8_t* text;
    } footers[] = {
        {"100001", "100001", "5", "5", u8"[표준코드체계] [시설코드체계]"},
        {"M1", "", "", "", u8"[사용자코드]"},
        {"M1", "100001", "5", "", u8" [표준코드..100001] [사용자코드]"},
        {"M1", "", "5", "7", u8"[사용자코드] [시설코드..7]"},
        {"", "1", "", "", u8""},
    };
    for (const auto& f : footers)
        EXPECT_EQ(CodeSystemText(f.code, f.std, f.fac, f.fac1), Cp949(f.text)) << f.code;
    // The entry for slot n is order[n - 1]: slot 1 reads 2 and becomes "(2)". Slot 5 reads 0 and
    // gets no number.
    std::array<int, 5> order{2, 1, 3, 0, 0};
    EXPECT_EQ(SlotTitle(1, Cp949(u8"물가정보"), order), Cp949(u8"(2)물가정보"));
    EXPECT_EQ(SlotTitle(2, Cp949(u8"가격정보"), order), Cp949(u8"(1)가격정보"));
    EXPECT_EQ(SlotTitle(5, "X", order), "X");
    EXPECT_EQ(AppliedPriceTitle(0), Cp949(u8"적용단가(중간값)"));
    EXPECT_EQ(AppliedPriceTitle(1), Cp949(u8"적용단가(최저값)"));
    EXPECT_EQ(AppliedPriceTitle(3), Cp949(u8"적용단가(최고값)"));
    EXPECT_EQ(SheetPriceText(1234567.5), "1,234,567.5");
    EXPECT_EQ(SheetPriceText(1000), "1,000");
}

TEST(MaBookTexts, FirstRelatedSupplier) {
    vyntest::TempDir dir;
    TVynTable links, info;
    ASSERT_TRUE(TVynTable::CreateTableFile(TablePath(dir.str(), "CMPYRELA.DBF"), FoxDriver,
                                           std::vector<FieldDef>{{"F_CODE", 'C', 12, 0},
                                                                 {"F_SEQ", 'N', 5, 0},
                                                                 {"F_COCODE", 'C', 12, 0}}));
    ASSERT_TRUE(TVynTable::CreateTableFile(TablePath(dir.str(), "CMPYINFO.DBF"), FoxDriver,
                                           std::vector<FieldDef>{{"F_CODE", 'C', 12, 0},
                                                                 {"F_CONAME", 'C', 40, 0},
                                                                 {"F_TEL", 'C', 20, 0}}));
    ASSERT_TRUE(links.OpenTable(dir.str(), "CMPYRELA.DBF", "CDX"));
    ASSERT_TRUE(info.OpenTable(dir.str(), "CMPYINFO.DBF", "CDX"));
    // Str pads the sequence to five characters, so the text key sorts by number: 2 comes before
    // 10. The tag must exist before the lookup.
    ASSERT_GT(CreateIndexTag(links, "CODESEQ", "F_CODE+Str(F_SEQ,5)"), 0);
    ASSERT_GT(CreateIndexTag(info, "CODE", "F_CODE"), 0);
    vyntest::AddRow(links, {{"F_CODE", "100001"}, {"F_SEQ", "1"}, {"F_COCODE", "C1"}});
    vyntest::AddRow(info, {{"F_CODE", "C1"}, {"F_CONAME", "ACME "}, {"F_TEL", "02-1"}});
    // The link is stored under 100001, so the two further digits of the item code do not prevent a
    // match. The blank after ACME is trimmed before the telephone is appended.
    EXPECT_EQ(GetCompany("10000123", links, info), "ACME02-1");
    EXPECT_EQ(GetCompany("200001", links, info), Cp949(u8"<관련업체없음> "));
}

} // namespace
