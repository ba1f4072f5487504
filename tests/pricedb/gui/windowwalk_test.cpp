// The labour and material price-database windows walked as a user walks
// them: Enter in every field, every control, cell and header clicked,
// right-clicked and double-clicked, the paste keys with an empty clipboard
// in every editor and grid, the records behind them read back unchanged;
// each grabbed for a look. Every one of them is made on the stack by the
// program and never frees itself.

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "core/startup.h"
#include "platform/gui/pasteguard.h"
#include "pricedb/catalogue_fixture.h"
#include "pricedb/dbsettings.h"
#include "pricedb/gui/copycdtwin.h"
#include "pricedb/gui/dbconfigwin.h"
#include "pricedb/gui/registerwin.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "support/projectdump.h"
#include "support/stackwalk.h"

using namespace vyn;

namespace vyntest {
namespace {

struct WalkCase {
    const char* name;
    // Opens the window over the fixture's project and price databases.
    std::function<std::unique_ptr<QWidget>(TProjInfo&)> open;
    // Fields where Enter does what the window's caption says in place of
    // moving on.
    std::function<std::set<QWidget*>(QWidget*)> enterDoes;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

// The price databases' own tables, in the program folder.
TVynTable* const kBooks[] = {&MpsInfoTable,  &MdbUInfoTable, &MdbUserTable,
                             &LdbcInfoTable, &LdbUInfoTable, &LdbUserTable,
                             &CmpyInfoTable, &CmpyRelaTable, &MpsClasTable,
                             &MpsCdmkTable};

class PriceDbWindowWalk : public CatalogueTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        InstallPasteGuard(*qApp);
        RegisterMpsDb({{"M10010001",
                        Cp949(u8"이형철근"),
                        "SD400 D10",
                        "TON",
                        "KG",
                        1000,
                        {{MpsEntryBytes('A', 'b', 101, 10), 500000}}},
                       {"M10010002", Cp949(u8"이형철근"), "SD400 D13", "TON", "KG", 1000, {}}});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(OpenLdbcInfoTable() && OpenLdbUInfoTable() && OpenMdbUInfoTable() &&
                    OpenMpsCdmkTable() && OpenMpsClasTable() && OpenCmpyInfoTable());
        OpenLdbUserTable(), OpenMdbUserTable(), OpenCmpyRelaTable();
        for (TVynTable* t : kBooks)
            ASSERT_TRUE(EnsureTableOpen(*t)) << t->TableName();
        AddRow(MpsClasTable, {{"F_CODE", "..A01"}, {"F_DES", Cp949(u8"철강재")}});
        AddRow(MpsClasTable, {{"F_CODE", ".A01B"},
                              {"F_DES", Cp949(u8"봉강")},
                              {"F_FCODE", "M10010"},
                              {"F_TCODE", "M10020"}});
        AddRow(MpsCdmkTable, {{"F_CODE", "10010"}, {"F_DES", Cp949(u8"이형철근")}});
        AddRow(MdbUInfoTable, {{"F_DBNAME", Cp949(u8"현장조사")}, {"F_DBFLD", "01"}});
        AddRow(MdbUserTable,
               {{"F_CODE", "M10010001"}, {"F_CO01", "C1"}, {"F_UN01", "TON"}, {"F_CS01", "12345"}});
        AddRow(CmpyInfoTable,
               {{"F_CODE", "C1"}, {"F_CONAME", Cp949(u8"대한제강")}, {"F_TEL", "02-123-4567"}});
        AddRow(CmpyRelaTable, {{"F_CODE", "M10010"}, {"F_SEQ", "0"}, {"F_COCODE", "C1"}});
        AddRow(LdbcInfoTable, {{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.05"}});
        AddRow(LdbUInfoTable, {{"F_DBNAME", Cp949(u8"우리회사")}, {"F_DBFLD", "01"}});
        AddRow(LdbUserTable,
               {{"F_CODE", "L001"}, {"F_DES", Cp949(u8"보통인부")}, {"F_CS01", "75000"}});
        AddTarget(TblMCode, {{"F_CODE", "M10010001"}, {"F_DES", Cp949(u8"이형철근")}});
        AddTarget(TblGCode, {{"F_CODE", "G1"}, {"F_DES", Cp949(u8"모래")}});
        AddTarget(TblLCode, {{"F_CODE", "L1"}, {"F_DES", Cp949(u8"보통인부")}});
    }
    void TearDown() override {
        CatalogueTest::TearDown();
        CloseSystemTables();
    }
    // What a paste could change: the project's codes and the databases.
    std::string Stored() {
        std::string all = RecordsInPlace(p, {TblMCode, TblGCode, TblLCode});
        for (TVynTable* t : kBooks)
            all += TableInPlace(*t);
        return all;
    }
};


TEST_P(PriceDbWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(p);
    ASSERT_TRUE(w);
    WalkStackWindow(w.get(), QString::fromLatin1(c.name), [this] { return Stored(); }, false,
                    c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
}

template <class T, class... A> std::unique_ptr<QWidget> Made(A&&... args) {
    return std::make_unique<T>(std::forward<A>(args)...);
}

std::unique_ptr<QWidget> MaterialSettings(TProjInfo&) {
    auto w = std::make_unique<TFM_MDbConfig>();
    TMdbSettings::Stored st;
    st.kind = 1;
    st.madb1 = "200212";
    st.names = {Cp949(u8"가격정보"), Cp949(u8"물가정보"), "", "", ""};
    st.seq = {2, 1, 0, 0, 0, 0, 0};
    st.cal = {6, 0, 0, 0, 0};
    w->InitMdbConfig(st);
    EXPECT_TRUE(w->Setting());
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PriceDbWindowWalk,
    ::testing::Values(
        WalkCase{"mpsinfo",
                 [](TProjInfo&) {
                     EXPECT_TRUE(TFm_MpsInfo::OpenMaterialDbRegister());
                     return Made<TFm_MpsInfo>();
                 }},
        WalkCase{"mpsinfodel",
                 [](TProjInfo&) {
                     EXPECT_TRUE(TFm_MpsInfo::OpenMaterialDbRegister());
                     return Made<TFM_MpsInfoDel>();
                 }},
        WalkCase{"ldbinfo",
                 [](TProjInfo&) {
                     EXPECT_TRUE(TFM_LdbInfo::OpenLabourDbRegister());
                     return Made<TFM_LdbInfo>();
                 }},
        WalkCase{"mdbuser",
                 [](TProjInfo&) {
                     auto w = std::make_unique<TFM_MDbUser>();
                     EXPECT_TRUE(w->InitUserMaterialDb());
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"ldbuser", [](TProjInfo&) { return Made<TFM_LdbUser>(); }},
        WalkCase{"bookregister_material",
                 [](TProjInfo&) {
                     return Made<TFM_BookRegister>(nullptr, MdbUInfoTable, MdbUserTable, true);
                 }},
        WalkCase{"bookregister_labour",
                 [](TProjInfo&) {
                     return Made<TFM_BookRegister>(nullptr, LdbUInfoTable, LdbUserTable, false);
                 }},
        WalkCase{"mdbconfig", MaterialSettings},
        WalkCase{"gijun",
                 [](TProjInfo&) {
                     return Made<TFM_Gijun>(nullptr, TMdbSettings::Current(), "DBOOK");
                 }},
        WalkCase{"ldbconfig",
                 [](TProjInfo&) {
                     return Made<TFm_LdbConfig>(nullptr, Cp949(u8"일반공사"), "1999.05");
                 }},
        WalkCase{"madbcdt",
                 [](TProjInfo&) {
                     auto w = std::make_unique<TFM_MaDbCdt>();
                     w->InitCopyCondition(true);
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"tranunit",
                 [](TProjInfo&) {
                     return Made<TFm_TranUnit>(Cp949(u8"톤"), "KG", Cp949(u8"철근 D10"));
                 }}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vyntest
