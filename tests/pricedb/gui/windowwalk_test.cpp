// The labour and material price-database windows, the supplier windows, the
// comparison sheet, the material, facility-code and labour calls and the
// bulk-update dialogs walked as a user walks them: Enter in every field,
// every control, cell and header clicked, right-clicked and double-clicked,
// the paste keys with an empty clipboard in every editor and grid, the
// records behind them read back unchanged; each grabbed for a look. Every one of them is made on the stack by the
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
#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/copycdtwin.h"
#include "pricedb/gui/dbconfigwin.h"
#include "pricedb/gui/mabookwin.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/registerwin.h"
#include "pricedb/gui/sicodewin.h"
#include "pricedb/gui/supplierwin.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "support/projectdump.h"
#include "support/stackwalk.h"

using namespace vyn;

namespace vyntest {
namespace {

// One window to walk. The name becomes part of the test name and of the window's label in the
// walk, so it has to be unique and made of ASCII letters, digits and underscores. open hands over
// ownership of a window that is ready to use; an empty enterDoes means that no field is exempt
// from moving on with Enter.
struct WalkCase {
    const char* name;
    // Opens the window over the fixture's project and price databases.
    std::function<std::unique_ptr<QWidget>(TProjInfo&)> open;
    // Fields where Enter does what the window's caption says in place of
    // moving on.
    std::function<std::set<QWidget*>(QWidget*)> enterDoes{};
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

// The price databases' own tables, in the program folder.
TVynTable* const kBooks[] = {&MpsInfoTable,  &MdbUInfoTable, &MdbUserTable,
                             &LdbcInfoTable, &LdbUInfoTable, &LdbUserTable,
                             &CmpyInfoTable, &CmpyRelaTable, &MpsClasTable,
                             &MpsCdmkTable};

// CatalogueTest is a plain fixture, so the parameter interface is added beside it to allow TEST_P.
// SetUp fills each table the windows read with at least one linked row, so that the walk meets
// cells to click and not only empty grids.
class PriceDbWindowWalk : public CatalogueTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Put on the application before a window exists, so that the paste keys pressed during the
        // walk meet it everywhere.
        InstallPasteGuard(*qApp);
        // The second material has no price entries at all, which takes the windows through a row
        // without prices.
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
        // The results are dropped here because the loop below checks each table in kBooks, these
        // three included, and names the one that is not open.
        OpenLdbUserTable(), OpenMdbUserTable(), OpenCmpyRelaTable();
        for (TVynTable* t : kBooks)
            ASSERT_TRUE(EnsureTableOpen(*t)) << t->TableName();
        AddRow(MpsClasTable, {{"F_CODE", "..A01"}, {"F_DES", Cp949(u8"철강재")}});
        // The range M10010 to M10020 takes in both materials, whose codes begin with M10010; the
        // row 10010 added next names that group.
        AddRow(MpsClasTable, {{"F_CODE", ".A01B"},
                              {"F_DES", Cp949(u8"봉강")},
                              {"F_FCODE", "M10010"},
                              {"F_TCODE", "M10020"}});
        AddRow(MpsCdmkTable, {{"F_CODE", "10010"}, {"F_DES", Cp949(u8"이형철근")}});
        AddRow(MdbUInfoTable, {{"F_DBNAME", Cp949(u8"현장조사")}, {"F_DBFLD", "01"}});
        // C1 ties the supplier rows together: this price names it, the company row describes it,
        // and the relation row links it to M10010, the first six characters of the material code.
        AddRow(MdbUserTable,
               {{"F_CODE", "M10010001"}, {"F_CO01", "C1"}, {"F_UN01", "TON"}, {"F_CS01", "12345"}});
        AddRow(CmpyInfoTable,
               {{"F_CODE", "C1"}, {"F_CONAME", Cp949(u8"대한제강")}, {"F_TEL", "02-123-4567"}});
        AddRow(CmpyRelaTable, {{"F_CODE", "M10010"}, {"F_SEQ", "0"}, {"F_COCODE", "C1"}});
        // The same name and period are passed to the ldbconfig case, and the user book added next
        // is the one LabourCall sets in the project.
        AddRow(LdbcInfoTable, {{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.05"}});
        AddRow(LdbUInfoTable, {{"F_DBNAME", Cp949(u8"우리회사")}, {"F_DBFLD", "01"}});
        AddRow(LdbUserTable,
               {{"F_CODE", "L001"}, {"F_DES", Cp949(u8"보통인부")}, {"F_CS01", "75000"}});
        // One record for each kind of project code. The cases refer to them by code, G1 and
        // M10010001, or by record number, as MaterialBook does with 1.
        AddTarget(TblMCode, {{"F_CODE", "M10010001"}, {"F_DES", Cp949(u8"이형철근")}});
        AddTarget(TblGCode, {{"F_CODE", "G1"}, {"F_DES", Cp949(u8"모래")}});
        AddTarget(TblLCode, {{"F_CODE", "L1"}, {"F_DES", Cp949(u8"보통인부")}});
        // The facility codes: a group, its class and one code.
        FillFacilityGroups();
        Fill("SICODE.DBF", {{{"F_CODE", "56900010001"},
                             {"F_DES", Cp949(u8"노무비")},
                             {"F_SIZE", Cp949(u8"보통인부")},
                             {"F_QUNIT", Cp949(u8"인")}}});
    }
    void TearDown() override {
        CatalogueTest::TearDown();
        // The system tables are globals and would stay open into the next case, whose fixture sets
        // up its own data.
        CloseSystemTables();
    }
    // What a paste could change: the project's codes and the databases.
    std::string Stored() {
        std::string all = RecordsInPlace(p, {TblMCode, TblGCode, TblLCode});
        // The tables are appended in the fixed order of kBooks, so two dumps of unchanged data are
        // equal as strings.
        for (TVynTable* t : kBooks)
            all += TableInPlace(*t);
        return all;
    }
};


TEST_P(PriceDbWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(p);
    // A null window would be dereferenced by the walk, so the case ends here.
    ASSERT_TRUE(w);
    // The dump is passed as a function and not as a string, so the walk can read the records again
    // after its key presses and clicks. The window stays owned by w and is destroyed when the test
    // body ends, before the project in the fixture.
    WalkStackWindow(w.get(), QString::fromLatin1(c.name), [this] { return Stored(); }, false,
                    c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
}

// Forwarding keeps references intact, so the book register windows get the global tables
// themselves and not copies. Returning the base pointer is sound because QWidget has a virtual
// destructor.
template <class T, class... A> std::unique_ptr<QWidget> Made(A&&... args) {
    return std::make_unique<T>(std::forward<A>(args)...);
}

// The project is not needed, but the parameter stays so that the function fits WalkCase::open.
std::unique_ptr<QWidget> MaterialSettings(TProjInfo&) {
    auto w = std::make_unique<TFM_MDbConfig>();
    TMdbSettings::Stored st;
    st.kind = 1;
    st.madb1 = "200212";
    // Two of the five book names are filled, and seq has no position beyond those two, so the
    // window shows used and unused slots side by side.
    st.names = {Cp949(u8"가격정보"), Cp949(u8"물가정보"), "", "", ""};
    st.seq = {2, 1, 0, 0, 0, 0, 0};
    st.cal = {6, 0, 0, 0, 0};
    w->InitMdbConfig(st);
    // EXPECT is used in these functions because ASSERT contains a plain return, which does not
    // compile in a function that returns a value. After a failure the window is still returned and
    // walked.
    EXPECT_TRUE(w->Setting());
    return w;
}

// The comparison sheet at the project's material.
std::unique_ptr<QWidget> MaterialBook(TProjInfo& p) {
    auto w = std::make_unique<TFM_MaBook>();
    EXPECT_TRUE(w->SetInit(p, 1));
    // FormShow is called by hand once SetInit has chosen the record, in the same order as in
    // windows_test.cpp.
    w->FormShow();
    return w;
}
// The labour call over the user book the project applies.
std::unique_ptr<QWidget> LabourCall(TProjInfo& p) {
    // Has to be set before InitLabourDb, which looks the name up; it matches the LdbUInfoTable row
    // from SetUp. The project belongs to the fixture and is made anew for each case, so the change
    // does not reach the others.
    p.LaDb1 = Cp949(u8"우리회사");
    auto w = std::make_unique<TFm_LaDB>();
    EXPECT_TRUE(w->InitLabourDb(p, {}, false));
    w->FormShow();
    return w;
}
std::unique_ptr<QWidget> BulkUpdate(TProjInfo& p) {
    auto w = std::make_unique<TFm_IlUpdate>();
    // G1 is the facility code added in SetUp, so the list of codes to update has one real record
    // behind it.
    w->InitBulkUpdate(p, {"G1"}, TblGCode);
    return w;
}
std::unique_ptr<QWidget> AppliedPriceUpdate(TProjInfo& p) {
    auto w = std::make_unique<Tfm_JukyDtUp>();
    EXPECT_TRUE(w->InitAppliedPriceUpdate(p, {"M10010001"}));
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PriceDbWindowWalk,
    ::testing::Values(
        WalkCase{"mpsinfo",
                 [](TProjInfo&) {
                     // The register's tables are opened by a static call before the constructor
                     // runs, so this order has to stay.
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
                     // Windows with an init step of their own are built here and not through Made,
                     // which only constructs. The pointer is converted to the base type on return.
                     auto w = std::make_unique<TFM_MDbUser>();
                     EXPECT_TRUE(w->InitUserMaterialDb());
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"ldbuser", [](TProjInfo&) { return Made<TFM_LdbUser>(); }},
        WalkCase{"bookregister_material",
                 [](TProjInfo&) {
                     // The last argument goes with the tables: true with the material pair here,
                     // false with the labour pair in the next case.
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
                 }},
        WalkCase{"company",
                 [](TProjInfo&) {
                     auto w = std::make_unique<TFM_Company>();
                     // The fixture links C1 to M10010 and not to the full code, so this also goes
                     // through finding suppliers by the start of a material code.
                     EXPECT_TRUE(w->InitRelatedSuppliers("M10010001", "VIEW"));
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"allcmpy",
                 [](TProjInfo&) {
                     auto w = std::make_unique<TFM_AllCmpy>();
                     EXPECT_TRUE(w->InitSupplierList("MNG", ""));
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"cmpyadd",
                 [](TProjInfo&) {
                     auto w = std::make_unique<TFM_CmpyAdd>();
                     // C1 has to exist for this mode, which opens a stored supplier for changing;
                     // SetUp adds it.
                     EXPECT_TRUE(w->InitSupplierEdit("MOD", "C1"));
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"mabook", MaterialBook},
        WalkCase{"madb",
                 [](TProjInfo& p) {
                     auto w = std::make_unique<TFM_MaDb>();
                     EXPECT_TRUE(w->InitMaterialDb(p, {}, false));
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"sicodecall",
                 [](TProjInfo& p) {
                     auto w = std::make_unique<TFm_SICodecall>();
                     EXPECT_TRUE(w->SetInit(p, {}, TblGCode));
                     return std::unique_ptr<QWidget>(std::move(w));
                 }},
        WalkCase{"ladb", LabourCall},
        WalkCase{"scodelsearchresult",
                 [](TProjInfo&) {
                     // The found rows are given directly, so no search has to run first; the code
                     // is the one SetUp puts into SICODE.DBF.
                     return Made<TFM_ScodeLSearchResult>(
                         nullptr,
                         std::vector<TLaDbSession::Found>{{"56900010001", Cp949(u8"노무비"),
                                                           Cp949(u8"보통인부"), Cp949(u8"인")}});
                 }},
        WalkCase{"ilupdate", BulkUpdate}, WalkCase{"jukydtup", AppliedPriceUpdate}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vyntest
