// The delivered layouts as a fresh installation has them: installed into
// SYSCOM at start-up, copied into the work catalogue on first use, and a
// bill built on them reads as a bill of quantities.
#include <QLineEdit>
#include <QRegularExpression>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/bseries/billreports.h"
#include "reports/bseries/bserieslayouts.h"
#include "reports/framework/gui/optionwalk.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptregistry.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

TEST(DeliveredLayouts, EveryColumnSetFillsThePageWidth) {
    for (const char* code : {"RPTB01", "RPTB02", "RPTB08", "RPTB13"}) {
        SCOPED_TRACE(code);
        const std::string memo = BillSeriesLayout(code);
        ASSERT_FALSE(memo.empty());
        EXPECT_EQ(GetRptInfoValue(memo, kRptCode), code);
        const int specs = GetRptFieldInt(1, GetRptInfoValue(memo, kFieldCount), 0);
        int width = 0;
        for (int n = 1; n <= specs; ++n)
            width += GetRptFieldInt(kFWidthPercent, GetRptInfoValue(memo, FSpecKey(n)), 0);
        EXPECT_EQ(width, 100);
    }
    EXPECT_TRUE(BillSeriesLayout("RPTB03").empty());
}

TEST(DeliveredLayouts, InstalledWhenMissingOrOlderAndKeptWhenCurrent) {
    vyntest::TempHome home;
    AddBillSeriesLayouts();
    const std::filesystem::path syscom = SyscomDir();
    std::filesystem::create_directories(syscom);
    // An older catalogue of another letter case is replaced.
    {
        const std::vector<FieldDef> f = {{"F_CODE", 'C', 12, 0}, {"F_MEMO", 'M', 10, 0}};
        ASSERT_TRUE(TVynTable::CreateTableFile((syscom / "RptInit.dbf").string(), FoxDriver, f));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(syscom.string(), "RptInit.dbf", "CDX"));
        ASSERT_EQ(t.Data().Append(), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_CODE", "RPTVER"), xbase::Status::Ok);
        std::string ver;
        SetRptInfoValue(ver, kRptVer, "1");
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", ver), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    ASSERT_TRUE(InstallDeliveredRptCatalog(syscom.string()));
    EXPECT_FALSE(std::filesystem::exists(syscom / "RptInit.dbf"));
    std::string memo;
    ASSERT_TRUE(GetDeliveredRptMemo(syscom.string(), "RPTB02", memo));
    // Delivered as the bill layout, said to be titled in Korean.
    std::string delivered = BillSeriesLayout("RPTB02");
    EXPECT_EQ(GetRptInfoValue(delivered, kRptType), "");
    SetRptInfoValue(delivered, kRptType, "K");
    EXPECT_EQ(memo, delivered);
    EXPECT_FALSE(std::filesystem::exists(syscom / ".rptinit-new"));
    // A current catalogue is left as it is.
    const auto stamp = std::filesystem::last_write_time(syscom / "RPTINIT.DBF");
    ASSERT_TRUE(InstallDeliveredRptCatalog(syscom.string()));
    EXPECT_EQ(std::filesystem::last_write_time(syscom / "RPTINIT.DBF"), stamp);
}

TEST(DeliveredLayouts, ABillBuiltOnThemReadsAsABillOfQuantities) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    AddBillSeriesLayouts();
    ASSERT_TRUE(InstallDeliveredRptCatalog(SyscomDir().string()));
    // The option dialog takes the working memo first: copied from the delivered one.
    std::string working;
    ASSERT_TRUE(GetWorkingRptMemo(SyscomDir().string(), p.WorkDir(), "RPTB02", working));
    std::string delivered = BillSeriesLayout("RPTB02");
    SetRptInfoValue(delivered, kRptType, "K");
    EXPECT_EQ(working, delivered);
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_MA", "F_LA"},
            {{"A01", "토공", "", "1", "식", "300", "1000"}});
    AddRows(p.Table(TblNCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QUNIT", "F_QQTY", "F_MA0", "F_MA",
             "F_LA0", "F_LA", "F_QINC"},
            {{"A01", "1", "M0001", "레미콘", "25-24-150", "M3", "3", "100", "300", "0", "0", "100"},
             {"A01", "2", "L0001", "보통인부", "", "인", "10", "0", "0", "100", "1000", "100"}});
    QStringList pages;
    BillRunOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b02.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB02(p.project, p.WorkDir(), "D", kBillBuild, o))
        << (msgs.shown().empty() ? "" : msgs.shown()[0].text);
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    const auto has = [&](const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    EXPECT_TRUE(has(u"내\\s*역\\s*서"_qs)) << page.toStdString();
    EXPECT_TRUE(has(u"재\\s*료\\s*비\\s+노\\s*무\\s*비\\s+경\\s*비\\s+합\\s*계"_qs))
        << page.toStdString();
    EXPECT_TRUE(has(u"^\\s*레미콘\\s+25-24-150\\s+M3\\s+3\\s+100\\s+300\\s+100\\s+300"_qs))
        << page.toStdString();
    EXPECT_TRUE(has(u"^\\s*보통인부\\s+인\\s+10\\s+100\\s+1,000\\s+100\\s+1,000"_qs))
        << page.toStdString();
    EXPECT_FALSE(page.contains(u"F_"_qs));
}

} // namespace

namespace {

// Each delivered layout's option dialog (the bill, the analysis sheets, the
// line tables ...) walks by keys from the name to the build: Enter on each
// control, Down past a numeric edit, nothing else stopping the walk.
TEST(DeliveredLayouts, EveryOptionDialogWalksByKeysToTheBuild) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    AddBillSeriesLayouts();
    ASSERT_TRUE(InstallDeliveredRptCatalog(SyscomDir().string()));
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    ProjSlot(1)->Code = p.project.Code;
    int dialogs = 0;
    for (const auto& [code, memo] : DeliveredRptLayouts()) {
        // RPTVER is the catalogue's version row; RPTB08 has a window of its own.
        if (code == "RPTVER" || code == "RPTB08") continue;
        SCOPED_TRACE(code);
        int built = 0;
        RegisterRptEntry(code,
                         [&built](TProjInfo&, const std::string&, const std::string&, int mode) {
                             if (mode == kRptBuild) ++built;
                             return true;
                         });
        {
            Tfm_RptOption option;
            ASSERT_TRUE(option.Classinit(p.project, code));
            option.c_Edt_FileName->setText(QStringLiteral("walk"));
            const std::string c = code;
            vyntest::WalkOptionToBuild(option, [&] {
                if (RptNeedsWorkType(c)) RptBuildOptions().workTypeCode = "A01";
            });
            EXPECT_EQ(built, 1);
            ++dialogs;
        }
        RegisterRptEntry(code, nullptr);
    }
    FreeProjectSlots();
    EXPECT_GE(dialogs, 3);
    EXPECT_TRUE(msgs.texts().empty()) << msgs.texts().front();
}

} // namespace
