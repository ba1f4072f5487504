// The report window and the windows it opens (the print options, the layout
// editor, the cover and approval sheet with their font dialogs, the preview
// with its search, the correction and title windows, the list print) walked
// as a user walks them: Enter in every field, every control, cell and header
// clicked, right-clicked and double-clicked, the paste keys with an empty
// clipboard in every editor and grid; each grabbed for a look.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "core/gui/numedit.h"
#include "core/gui/printcopies.h"
#include "core/projinfo.h"
#include "platform/gui/pasteguard.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/optionwalk.h"
#include "reports/framework/gui/rptcorrect.h"
#include "reports/framework/gui/rptcoverwin.h"
#include "reports/framework/gui/rptfontdlg.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptmprintwin.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/gui/rptsubjwin.h"
#include "reports/framework/gui/rptvaluesearch.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptcover.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptgabji.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptmprint.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptsample.h"
#include "support/rptproject.h"
#include "support/stackwalk.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;
using namespace vyntest;

namespace {

class RptWindowWalk;

struct WalkCase {
    const char* name;
    // Opens the window (made on the stack by the program) over the project.
    std::function<std::unique_ptr<QWidget>(RptWindowWalk&)> open;
    // Fields where Enter does what the window says in place of moving on.
    std::function<std::set<QWidget*>(QWidget*)> enterDoes;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kReport = "P_RPTB01_walk";
constexpr const char* kCode = "RPTB01";

class RptWindowWalk : public ::testing::TestWithParam<WalkCase> {
public:
    void SetUp() override {
        InstallPasteGuard(*qApp);
        ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
        std::filesystem::create_directories(WorkDir());
        ASSERT_TRUE(CreateRptUse(WorkDir().string()));
        ASSERT_TRUE(WriteWorkingRptMemo(WorkDir().string(), kCode, OptionWalkLayout(kCode)));
        RegisterRptEntry(
            kCode, [](TProjInfo&, const std::string&, const std::string&, int) { return true; });
        ASSERT_TRUE(WriteSampleReport(project.ReportDir(), kReport, 3 * 35));
        ASSERT_TRUE(CreateProjectSlots());
        OpenProjectCount = 1;
        ProjSlot(1)->Code = project.project.Code;
        ProjSlot(1)->Dir = project.project.Dir;
        FillMissingCoverFonts(coverMemo);
        FillMissingApprovalFonts(approvalMemo);
    }
    void TearDown() override {
        RegisterRptEntry(kCode, nullptr);
        run.ClosePages();
        FreeProjectSlots();
    }

    ScriptedMessages messages;
    RptProject project;
    TRptRun run;
    Tfm_RptOption option;
    TCoverSettings cover;
    TApprovalSettings approval;
    std::string coverMemo, approvalMemo;
    std::string font = "GulimChe|10|80|0|129|", approvalFont = "GulimChe|10|80|0|129|1|";
    bool fontChanged = false;
};

std::unique_ptr<QWidget> Option(RptWindowWalk&) {
    auto w = std::make_unique<Tfm_RptOption>();
    EXPECT_TRUE(w->Classinit(*ProjSlot(1), kCode));
    return w;
}
std::unique_ptr<QWidget> Layout(RptWindowWalk& f) {
    EXPECT_TRUE(f.option.Classinit(*ProjSlot(1), kCode));
    auto w = std::make_unique<TFm_RptSubjAdd>(f.option);
    w->SetInfo();
    return w;
}
std::unique_ptr<QWidget> Cover(RptWindowWalk& f) {
    auto w = std::make_unique<Tfm_RptCover>();
    w->SetupCover(f.cover, f.coverMemo);
    return w;
}
std::unique_ptr<QWidget> Approval(RptWindowWalk& f) {
    auto w = std::make_unique<TFM_Gabji>(f.project.WorkDir());
    w->SetupGabji(f.approval, f.approvalMemo);
    return w;
}
// A font dialog `T` on the fixture's font value `value`.
template <class T, std::string RptWindowWalk::*value>
std::unique_ptr<QWidget> FontDialog(RptWindowWalk& f) {
    auto w = std::make_unique<T>();
    w->ClassInit(f.*value, f.fontChanged);
    return w;
}
std::unique_ptr<QWidget> Preview(RptWindowWalk& f) {
    EXPECT_TRUE(f.run.OpenPages(f.project.ReportDir(), kReport));
    auto w = std::make_unique<TFM_Preview>();
    w->OnDrawPage = [&f](int page) { return DrawRptPageToMetafile(f.run, page, 80.0); };
    w->OnPrintPages = [](const PreviewRange&, const QString&) {};
    w->SetReport(1, f.run.TotalPages(), &f.run.Table(), f.run.layout.memo, 1);
    return w;
}
std::unique_ptr<QWidget> Search(RptWindowWalk& f) {
    EXPECT_TRUE(f.run.OpenPages(f.project.ReportDir(), kReport));
    auto w = std::make_unique<Tfm_RptValueSearch>();
    w->SetSearch(f.run.Table(), f.run.layout.memo, 1, 0, "", true);
    return w;
}
std::unique_ptr<QWidget> Correction(RptWindowWalk& f) {
    auto w = std::make_unique<TFm_Rpt_ValueCorrect>();
    EXPECT_TRUE(w->ClassInit(f.project.ReportDir(), std::string(kReport) + ".DBF"));
    return w;
}
std::unique_ptr<QWidget> Titles(RptWindowWalk&) {
    auto w = std::make_unique<Tfm_RptTitleSetting>();
    EXPECT_TRUE(w->Open());
    return w;
}
std::unique_ptr<QWidget> ListPrint(RptWindowWalk& f) {
    auto w = std::make_unique<TFM_MPrint>();
    w->SetInit(f.project.project, "A01", kMPrintBill);
    w->PdfPath = QString::fromStdString(f.project.WorkDir() + "/list.pdf");
    return w;
}
template <class T> std::unique_ptr<QWidget> Plain(RptWindowWalk&) {
    return std::make_unique<T>();
}

TEST_P(RptWindowWalk, EnterClicksAndEmptyPaste) {
    const WalkCase& c = GetParam();
    std::unique_ptr<QWidget> w = c.open(*this);
    ASSERT_TRUE(w);
    WalkStackWindow(w.get(), QString::fromLatin1(c.name), {}, false,
                    c.enterDoes ? c.enterDoes(w.get()) : std::set<QWidget*>{});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RptWindowWalk,
    ::testing::Values(
        WalkCase{"report_window", Plain<TFM_RptMain>, {}}, WalkCase{"option", Option, {}},
        WalkCase{"layout", Layout, {}}, WalkCase{"cover", Cover, {}},
        // Enter in the cell text writes it into the selected cell.
        WalkCase{
            "approval_sheet", Approval,
            [](QWidget* w) -> std::set<QWidget*> { return {static_cast<TFM_Gabji*>(w)->Edit1}; }},
        WalkCase{"font", FontDialog<TFm_RptFontDlg, &RptWindowWalk::font>, {}},
        WalkCase{"approval_font", FontDialog<TFm_GabJiFont, &RptWindowWalk::approvalFont>, {}},
        WalkCase{"preview", Preview, {}},
        // Enter in the text searches (and closes); the item list takes
        // no key but Esc.
        WalkCase{"value_search", Search,
                 [](QWidget* w) -> std::set<QWidget*> {
                     auto* s = static_cast<Tfm_RptValueSearch*>(w);
                     return {s->Edit1, s->ComboBox1};
                 }},
        WalkCase{"correction", Correction, {}}, WalkCase{"titles", Titles, {}},
        WalkCase{"list_print", ListPrint, {}},
        // Enter in the number of copies does nothing.
        WalkCase{"print_copies", Plain<TFM_PrintOption>,
                 [](QWidget* w) -> std::set<QWidget*> {
                     return {static_cast<TFM_PrintOption*>(w)->C_Nbe_Copy};
                 }}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

} // namespace
