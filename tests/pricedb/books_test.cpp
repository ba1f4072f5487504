/*
 * Checks user price books, supplier links, the material class tree and the database settings,
 * mostly against open table files. The BooksTest cases add rows, move a table to the wanted
 * record, call the function under test and read the record back. DeleteUserBook and
 * StoreUserBookPrice act on the current record, so Go() has to come before them. LockedElsewhere
 * plays a second user by locking a record through its own open of the file. Refusals are read from
 * msgs_, while the SupplierLinks and DbSettings tests work on plain values and need no fixture.
 */
#include <gmock/gmock.h>

#include "core/startup_fixture.h"
#include "pricedb/dbsettings.h"
#include "pricedb/mpsprice.h"
#include "pricedb/pricedb_fixture.h"
#include "pricedb/suppliers.h"
#include "platform/cp949.h"
#include "pricedb/userbooks.h"
#include "xbase/settings.h"
#include "xbase/value.h"

using namespace vyn;
using vyntest::Cp949;

namespace {

// SetUp stops at the first table that cannot be opened, so a test body can use the eight tables
// without checking them again.
class BooksTest : public vyntest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        for (TVynTable* t : {&MdbUInfoTable, &MdbUserTable, &LdbUInfoTable, &LdbUserTable,
                             &CmpyInfoTable, &CmpyRelaTable, &MpsClasTable, &MpsCdmkTable})
            ASSERT_TRUE(EnsureTableOpen(*t));
    }
    void Add(TVynTable& table, const std::vector<std::pair<const char*, std::string>>& values) {
        vyntest::AddRow(table, values);
    }
    // Lists the column numbers of the books in the order LoadUserBooks returns them. It passes
    // false, so looking at the books does not ask for the rebuild that true asks for.
    std::vector<std::string> Columns(TVynTable& books) {
        std::vector<std::string> out;
        for (auto& b : LoadUserBooks(books, false))
            out.push_back(b.column);
        return out;
    }
};

// Record `rec` of the table locked by another user (its own open of the
// file) while this lives, with a short lock time-out.
class LockedElsewhere {
public:
    // The old time-out is saved in the initializer list, before the body overwrites it. With 50 ms
    // the code under test gives up on the lock quickly instead of holding up the test run.
    LockedElsewhere(TVynTable& t, uint32_t rec) : saved_(xbase::EngineSettings().lockTimeoutMs) {
        xbase::EngineSettings().lockTimeoutMs = 50;
        // The file is opened a second time because the lock must belong to another table object
        // than the one under test.
        EXPECT_EQ(other_.Open(t.Data().Path()), xbase::Status::Ok);
        EXPECT_EQ(other_.Lock(rec), xbase::Status::Ok);
    }
    ~LockedElsewhere() {
        // Closing ends this second use of the file, so the record can be read and written again
        // after the scope. The engine-wide time-out is then put back for later tests.
        EXPECT_EQ(other_.Close(), xbase::Status::Ok);
        xbase::EngineSettings().lockTimeoutMs = saved_;
    }
    // A copy would close the table and restore the time-out a second time.
    LockedElsewhere(const LockedElsewhere&) = delete;
    LockedElsewhere& operator=(const LockedElsewhere&) = delete;

private:
    int saved_;
    xbase::Table other_;
};

TEST_F(BooksTest, BookColumnsAreReusedUpToTen) {
    // The gap at 03 shows that the lowest unused column is offered, not the one after the highest.
    for (const char* c : {"01", "02", "04"})
        Add(MdbUInfoTable, {{"F_DBNAME", std::string("B") + c}, {"F_DBFLD", c}});
    EXPECT_EQ(NextFreeBookColumn(MdbUInfoTable), "03");
    // Three books plus these seven make ten, the limit; the first of them fills the gap at 03.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(AddUserBook(MdbUInfoTable));
    // An empty column number means that no column is free, and AddUserBook then refuses with a
    // message.
    EXPECT_EQ(NextFreeBookColumn(MdbUInfoTable), "");
    EXPECT_FALSE(AddUserBook(MdbUInfoTable));
    EXPECT_EQ(msgs_.texts().back(), Cp949(u8"사용자 DB는 10개까지 사용하실수 있습니다."));

    // Labour: deleting book 03 of five frees 03 for the next one.
    for (const char* c : {"01", "02", "03", "04", "05"})
        Add(LdbUInfoTable, {{"F_DBNAME", std::string("L") + c}, {"F_DBFLD", c}});
    // L1 has prices in columns 02 and 03, L2 in 03 and 04, so clearing the wrong column or only
    // the first row would show.
    Add(LdbUserTable, {{"F_CODE", "L1"}, {"F_CS02", "100"}, {"F_CS03", "300"}});
    Add(LdbUserTable, {{"F_CODE", "L2"}, {"F_CS03", "50"}, {"F_CS04", "40"}});
    // Rows were added in column order, so record 3 is book 03, and DeleteUserBook deletes the book
    // of the current record.
    ASSERT_TRUE(LdbUInfoTable.Go(3));
    ASSERT_TRUE(DeleteUserBook(LdbUInfoTable, LdbUserTable, false));
    EXPECT_EQ(NextFreeBookColumn(LdbUInfoTable), "03");
    xbase::Table& p = LdbUserTable.Data();
    ASSERT_EQ(p.Go(1), xbase::Status::Ok);
    EXPECT_EQ(p.GetDouble("F_CS02"), 100);
    EXPECT_EQ(p.GetDouble("F_CS03"), 0);
    ASSERT_EQ(p.Go(2), xbase::Status::Ok);
    EXPECT_EQ(p.GetDouble("F_CS04"), 40);
    // A book left without a name goes when the columns are rebuilt.
    ASSERT_TRUE(AddUserBook(LdbUInfoTable));
    // AddUserBook put a nameless book into free column 03, making five again. Passing true drops
    // it, which leaves four, and the remaining books keep their column numbers.
    EXPECT_EQ(LoadUserBooks(LdbUInfoTable, true).size(), 4u);
    EXPECT_EQ(Columns(LdbUInfoTable), (std::vector<std::string>{"01", "02", "04", "05"}));
}

TEST_F(BooksTest, DeletingAMaterialBookClearsItsColumnButNotTheDate) {
    Add(MdbUInfoTable, {{"F_DBNAME", "A"}, {"F_DBFLD", "01"}});
    Add(MdbUInfoTable, {{"F_DBNAME", "B"}, {"F_DBFLD", "02"}});
    Add(MdbUserTable, {{"F_CODE", "100001"},
                       {"F_CO02", "C1"},
                       {"F_UN02", "EA"},
                       {"F_CS02", "12345.6"},
                       {"F_CS01", "7"}});
    // The date is written through the engine and needs its own Commit, since Add takes its values
    // as text.
    xbase::Table& u = MdbUserTable.Data();
    ASSERT_EQ(u.Go(1), xbase::Status::Ok);
    ASSERT_EQ(u.PutDate("F_YM02", xbase::DateFromYmd(2002, 12, 1)), xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(u.Commit()));
    // Record 2 is book B with column 02. The last argument is true for the material tables, where
    // the code and unit fields of the column are cleared along with its price.
    ASSERT_TRUE(MdbUInfoTable.Go(2));
    ASSERT_TRUE(DeleteUserBook(MdbUInfoTable, MdbUserTable, true));
    ASSERT_EQ(u.Go(1), xbase::Status::Ok);
    EXPECT_EQ(u.GetDouble("F_CS02"), 0);
    EXPECT_EQ(Trim(u.GetString("F_CO02")), "");
    EXPECT_EQ(Trim(u.GetString("F_UN02")), "");
    // F_YM02 belongs to the deleted column and still keeps its date, while F_CS01 shows that the
    // neighbouring book is untouched.
    EXPECT_EQ(u.GetDate("F_YM02"), (xbase::DateFromYmd(2002, 12, 1)));
    EXPECT_EQ(u.GetDouble("F_CS01"), 7);
}

// A price typed into a book at the limit of F_CSnn N(16,3): the largest that
// fits is stored whole; one over, a large negative or no number is refused
// with its message and the old price stays.
TEST_F(BooksTest, TypedPricesAtTheLimitOfTheBookField) {
    Add(MdbUserTable, {{"F_CODE", "100001"}, {"F_CS01", "7"}});
    ASSERT_TRUE(MdbUserTable.Go(1));
    const std::string tooWide = Cp949(u8"]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.");
    // The cases run in order on one row, and price is what the field holds after the attempt. A
    // refused case therefore repeats the price of the last stored one. An empty message in a
    // refused case stands for the text about input that is not a number.
    struct Case {
        const char* typed;
        bool stored;
        double price;
        std::string message;
    } cases[] = {
        {"999,999,999,999.99", true, 999999999999.99, ""},
        {"1000000000000", false, 999999999999.99, "1000000000000" + tooWide},
        {"-100,000,000,000", false, 999999999999.99, "-100,000,000,000" + tooWide},
        {"-99999999999.99", true, -99999999999.99, ""},
        {"12a", false, -99999999999.99, ""},
    };
    // The width of 16 counts sign and point: 999999999999.990 takes 16 places and
    // 1000000000000.000 takes 17. A minus sign costs one digit, so -99999999999.990 just fits and
    // -100000000000.000 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Counted before the call, so that a stored price can be shown to raise no message and a
        // refused one exactly one.
        const size_t shown = msgs_.texts().size();
        EXPECT_EQ(StoreUserBookPrice(MdbUserTable, "01", c.typed), c.stored);
        // Reopening makes the check read the table afresh, not a value left in the current record.
        // Go(1) then also sets the record for the next case.
        MdbUserTable.Reopen();
        ASSERT_TRUE(MdbUserTable.Go(1));
        EXPECT_DOUBLE_EQ(MdbUserTable.Data().GetDouble("F_CS01"), c.price);
        if (c.stored) {
            EXPECT_EQ(msgs_.texts().size(), shown);
        } else {
            ASSERT_EQ(msgs_.texts().size(), shown + 1);
            // The message for a price that is too wide quotes the input between brackets; tooWide
            // starts with the closing one.
            EXPECT_EQ(msgs_.texts().back(), c.message.empty()
                                                ? Cp949(u8"단가란은 숫지만 입력가능합니다.")
                                                : Cp949(u8"입력[") + c.message);
        }
    }
}

TEST_F(BooksTest, ABookWhosePricesAnotherUserLocksStays) {
    Add(LdbUInfoTable, {{"F_DBNAME", "A"}, {"F_DBFLD", "01"}});
    Add(LdbUserTable, {{"F_CODE", "L1"}, {"F_CS01", "100"}});
    ASSERT_TRUE(LdbUInfoTable.Go(1));
    {
        // The lock is on the price row, not on the book's own row, so the deletion fails while
        // clearing prices. The inner scope ends it before the checks.
        LockedElsewhere other(LdbUserTable, 1);
        EXPECT_FALSE(DeleteUserBook(LdbUInfoTable, LdbUserTable, false));
    }
    EXPECT_THAT(msgs_.texts().back(), testing::EndsWith(Cp949(u8"다른 사용자가 잠그고 있습니다.")));
    // The book must stay as long as its prices do. If its row went first, column 01 would count as
    // free and the next book would take over the old prices.
    EXPECT_EQ(Columns(LdbUInfoTable), std::vector<std::string>{"01"});
    ASSERT_EQ(LdbUserTable.Data().Go(1), xbase::Status::Ok);
    EXPECT_EQ(LdbUserTable.Data().GetDouble("F_CS01"), 100);
}

// A price typed on a row another user locks is refused with the file and
// the reason, and the row keeps its price.
TEST_F(BooksTest, APriceOnARowAnotherUserLocksIsTold) {
    Add(LdbUserTable, {{"F_CODE", "L1"}, {"F_CS01", "100"}});
    ASSERT_TRUE(LdbUserTable.Go(1));
    const size_t shown = msgs_.texts().size();
    {
        LockedElsewhere other(LdbUserTable, 1);
        EXPECT_FALSE(StoreUserBookPrice(LdbUserTable, "01", "250"));
    }
    ASSERT_EQ(msgs_.texts().size(), shown + 1);
    // Upper-cased first, because the case of the file name in the message does not matter here.
    EXPECT_NE(UpperAscii(msgs_.texts().back()).find("LDBUSER.DBF"), std::string::npos)
        << msgs_.texts().back();
    EXPECT_THAT(msgs_.texts().back(), testing::EndsWith(Cp949(u8"다른 사용자가 잠그고 있습니다.")));
    ASSERT_EQ(LdbUserTable.Data().Go(1), xbase::Status::Ok);
    EXPECT_EQ(LdbUserTable.Data().GetDouble("F_CS01"), 100);
}

// Links below 100 are delivered ones and user links start at 100. New numbers go in steps of 10,
// or halfway between two neighbours: between 100 and 104 comes 102. Between 100 and 101 there is
// no room, so the next unused number is taken, and the order is then no longer that of the
// selection.
TEST(SupplierLinks, UserLinksAreNumberedAbove99) {
    using L = std::vector<TSupplierLink>;
    struct {
        L links;
        std::string selected;
        int want;
    } rows[] = {
        {{{"C1", 0, 0}}, "C1", 100},                   // a delivered link selected
        {{{"C1", 0, 0}, {"C2", 10, 0}}, "", 100},      // nothing selected: after the last
        {{{"C1", 10, 0}, {"U1", 100, 0}}, "U1", 110},  // after the selected user link
        {{{"U1", 100, 0}, {"U2", 104, 0}}, "U1", 102}, // between two user links
        {{{"U1", 100, 0}, {"U2", 101, 0}}, "U1", 102}, // no room: the next unused
        {{{"U1", 99990, 0}}, "U1", 100000},
    };
    for (auto& r : rows)
        EXPECT_EQ(NextUserLinkSeq(r.links, r.selected), r.want) << r.selected;
    // The key is the first six characters of the code, padded with blanks to twelve.
    EXPECT_EQ(SupplierClassKey("1234567890"), "123456      ");
}

TEST_F(BooksTest, LinksAndSuppliersOfAMaterial) {
    const std::string key = SupplierClassKey("100001");
    // With true the supplier is saved as a new one, which is why the second C1 below is refused.
    // The message pointer may be null when the reason is not wanted.
    SaveSupplier(CmpyInfoTable, {"C1", "first", "", "", "", "02", "", ""}, true, nullptr);
    SaveSupplier(CmpyInfoTable, {"C2", "second", "", "", "", "", "", ""}, true, nullptr);
    SaveSupplier(CmpyInfoTable, {"C3", "third", "", "", "", "", "", ""}, true, nullptr);
    std::string message;
    EXPECT_FALSE(
        SaveSupplier(CmpyInfoTable, {"C1", "again", "", "", "", "", "", ""}, true, &message));
    EXPECT_EQ(message, Cp949(u8"동일한 코드가 존재합니다."));

    // The first link of a material gets 0. C2, added after C1, gets 100; C3 is also added after
    // C1, finds 100 taken and gets 110. The last two calls add nothing, as the list of three below
    // confirms.
    EXPECT_EQ(AddSupplierLink(CmpyRelaTable, key, "C1", ""), LinkResult::Added);
    EXPECT_EQ(AddSupplierLink(CmpyRelaTable, key, "C2", "C1"), LinkResult::Added);
    EXPECT_EQ(AddSupplierLink(CmpyRelaTable, key, "C3", "C1"), LinkResult::Added);
    EXPECT_EQ(AddSupplierLink(CmpyRelaTable, key, "C2", "C3"), LinkResult::AlreadyLinked);
    EXPECT_EQ(AddSupplierLink(CmpyRelaTable, key, " ", "C1"), LinkResult::NoCode);
    std::vector<std::pair<std::string, int>> got;
    for (auto& l : ReadSupplierLinks(CmpyRelaTable, key))
        got.push_back({l.coCode, l.seq});
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"C1", 0}, {"C2", 100}, {"C3", 110}}));

    // A deleted supplier keeps its link and shows a blank row at the end.
    ASSERT_TRUE(CmpyInfoTable.SetOrder(1));
    // The seek uses the index order set just before, and Delete then acts on the record it found.
    ASSERT_TRUE(CmpyInfoTable.Engine().SeekExact("C2"));
    ASSERT_EQ(CmpyInfoTable.Data().Delete(), xbase::Status::Ok);
    ASSERT_EQ(CmpyInfoTable.Data().Commit(), xbase::Status::Ok);
    auto rows = RelatedSuppliers(CmpyRelaTable, CmpyInfoTable, key);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "first");
    EXPECT_EQ(rows[1].name, "third");
    EXPECT_EQ(rows[2].code, "");
    EXPECT_TRUE(DeleteSupplierLink(CmpyRelaTable, key, "C1"));
    // A material without links still yields one row, so the size of the result is not the number
    // of suppliers.
    EXPECT_EQ(RelatedSuppliers(CmpyRelaTable, CmpyInfoTable, SupplierClassKey("999999")).size(),
              1u);
}

TEST_F(BooksTest, ClassTreeAndFindWords) {
    Add(MpsClasTable, {{"F_CODE", "..A01"}, {"F_DES", "top"}});
    Add(MpsClasTable,
        {{"F_CODE", ".A01B"}, {"F_DES", "second"}, {"F_FCODE", "M10010"}, {"F_TCODE", "M10020"}});
    // This code has no leading dots and must not turn up as a second top node.
    Add(MpsClasTable, {{"F_CODE", "X99"}, {"F_DES", "other"}});
    for (const char* c : {"10005", "10010", "10015", "10020", "10021"})
        Add(MpsCdmkTable, {{"F_CODE", c}, {"F_DES", std::string("name ") + c}});
    auto tree = ReadMpsClassTree(MpsClasTable);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].children.size(), 1u);
    std::vector<std::string> names;
    // The class range is M10010 to M10020 while the names are stored without the M. Both ends
    // belong to the range, so 10005 and 10021 fall out.
    for (auto& n : ReadClassNames(MpsCdmkTable, tree[0].children[0]))
        names.push_back(n.code);
    EXPECT_EQ(names, (std::vector<std::string>{"10010", "10015", "10020"}));
    EXPECT_EQ(MaterialPrefixOfClass("99999"), "M99999");

    // The word is quoted with the first delimiter it does not contain: double quotes, then single
    // quotes, then square brackets. With several fields the tests are joined by .or., each in its
    // own parentheses.
    EXPECT_EQ(ContainsFilter("steel", {"F_DES"}), "(at(\"steel\",F_DES)>0)");
    EXPECT_EQ(ContainsFilter("a\"b", {"F_CONAME", "F_BIGO"}),
              "(at('a\"b',F_CONAME)>0).or.(at('a\"b',F_BIGO)>0)");
    EXPECT_EQ(ContainsFilter("\"'x", {"F_DES"}), "(at([\"'x],F_DES)>0)");
    // An opening bracket inside the word does no harm, because only the closing one ends a
    // bracketed text.
    EXPECT_EQ(ContainsFilter("\"'[", {"F_DES"}), "(at([\"'[],F_DES)>0)");
    // a word holding every closing delimiter stays one text value
    EXPECT_EQ(ContainsFilter("\"']x", {"F_DES"}), "(at([\"']+\"]x\",F_DES)>0)");
}

TEST(DbSettings, OrderPicker) {
    TMdbSettings s;
    s.bookList = {"A", "B", "C", "D", "E", "USER"};
    s.regionList = {"1", "2", "3", "4", "5", "6", "7"};
    // The picker starts with the first five books ticked and numbered 1 to 5, leaving USER
    // unticked. Indexes count from 0, numbers from 1, and number 0 means not ticked.
    TOrderPicker p(s, "DBOOK");
    EXPECT_EQ(p.Count(), 6);
    EXPECT_EQ(p.Caption(), Cp949(u8"대비책자"));
    EXPECT_EQ(p.Number(4), 5);
    EXPECT_EQ(p.LineText(0), "A             1");
    // Clearing 2 closes the gap; a new tick takes the next number.
    EXPECT_FALSE(p.Toggle(1));
    EXPECT_EQ(p.Number(2), 2);
    EXPECT_EQ(p.Number(4), 4);
    EXPECT_FALSE(p.Toggle(5));
    EXPECT_EQ(p.Number(5), 5);
    // A sixth tick finishes with the first five.
    EXPECT_TRUE(p.Toggle(1));
    EXPECT_EQ(p.Number(1), 0);
    auto r = p.Finish();
    ASSERT_TRUE(r.ok);
    // The result lists item numbers in the order of their ticks. Item 2 was cleared and USER, item
    // 6, was ticked last.
    EXPECT_EQ(r.order, (TOrder{1, 3, 4, 5, 6}));

    TOrderPicker g(s, "GBOOK");
    EXPECT_EQ(g.Number(5), 6); // region 6 is ticked like the others
    for (int i = 0; i < 7; ++i)
        g.Toggle(i); // clears all seven
    auto none = g.Finish();
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, Cp949(u8"기준지역이 하나라도 선택이 되어야합니다."));
    // Ticking index 6 before index 0 gives 7, 1, and unused places are filled with 0. An order by
    // position would give 1, 7.
    for (int i : {6, 0})
        EXPECT_FALSE(g.Toggle(i));
    EXPECT_EQ(g.Finish().order, (TOrder{7, 1, 0, 0, 0, 0, 0}));

    s.compared = {"A", "C"};
    TOrderPicker j(s, "JBOOK");
    EXPECT_EQ(j.Count(), 2);
    // Only A and C are compared, so item numbers here are 1 and 2, and 6 cannot be one. Store()
    // gives the same 6 in cal[0] when the applied order is not usable.
    EXPECT_EQ(j.Finish().order, (TOrder{6, 0, 0, 0, 0}));
}

TEST(DbSettings, LoadShowAndStore) {
    TMdbSettings s;
    s.bookList = {Cp949(u8"가격정보"), Cp949(u8"물가정보"), Cp949(u8"거래가격"),
                  Cp949(u8"물가자료"), Cp949(u8"유통물가"), "MYBOOK"};
    s.regionList = {Cp949(u8"전국"), Cp949(u8"서울"), Cp949(u8"부산"), Cp949(u8"대구"),
                    Cp949(u8"광주"), Cp949(u8"대전"), Cp949(u8"인천"), "MYBOOK"};
    // The reference order counts in regionList, so 2, 1 gives the second region before the first.
    // The applied order counts in the compared names, so 2, 1 gives MYBOOK first. The trailing
    // blank of "MYBOOK " is dropped on loading.
    s.Load(1, "200212", {Cp949(u8"물가정보"), "MYBOOK ", "", "", ""}, {2, 1, 0, 0, 0, 0, 0},
           {2, 1, 0, 0, 0}, 0);
    EXPECT_EQ(s.ReferenceText(), Cp949(u8"서울>전국"));
    EXPECT_EQ(s.ComparedText(), Cp949(u8"물가정보:MYBOOK"));
    EXPECT_EQ(s.AppliedText(), Cp949(u8"MYBOOK>물가정보"));
    EXPECT_EQ(s.RuleItem(), 1); // rule 0 applies the middle value
    // Switching the kind keeps both kinds' arrays.
    s.kind = 2;
    // Kind 2 compares regions instead of books and shows the first five.
    EXPECT_EQ(s.ComparedText(), Cp949(u8"전국:서울:부산:대구:광주"));
    s.kind = 1;
    EXPECT_EQ(s.ComparedText(), Cp949(u8"물가정보:MYBOOK"));
    // An applied order beyond the compared items falls back to none.
    s.orders["JBOOK"] = {3, 0, 0, 0, 0};
    EXPECT_EQ(s.AppliedText(), Cp949(u8"[선택완료]"));
    auto st = s.Store();
    EXPECT_EQ(st.names[1], "MYBOOK");
    EXPECT_EQ(st.names[2], "");
    EXPECT_EQ(st.cal[0], 6);
    EXPECT_EQ(MaterialDbFieldText("200212    ", 1), Cp949(u8"200212,물가지대비"));
    EXPECT_EQ(MaterialDbFieldText("", 2), "");
    // The marker is as long as the blank-padded database code used above, ten characters.
    EXPECT_EQ(std::string(kEmptyDb).size(), 10u);
    EXPECT_TRUE(IsNoMaterialDb(kEmptyDb));
    EXPECT_TRUE(IsNoMaterialDb("   "));
    EXPECT_FALSE(IsNoMaterialDb("200212"));
}

TEST_F(BooksTest, EmptyDbIsNoDatabase) {
    TProjInfo p;
    p.MaDb1 = kEmptyDb;
    TMpsPriceDb mps;
    // Both counters start at 0 and must stay there, since the marker is refused before a material
    // is handled.
    int updated = 0, failed = 0;
    EXPECT_FALSE(mps.UpdateMaterialsFromMpsDb(p, {"M1"}, {}, updated, failed, false));
    EXPECT_EQ(msgs_.texts().back(), Cp949(u8"설정된 DB가 없습니다."));
    EXPECT_EQ(updated + failed, 0);
}

} // namespace
