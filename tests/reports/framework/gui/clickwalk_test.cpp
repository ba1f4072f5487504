// Every window of the report framework clicked through with the mouse
// (clickwalk.h): each control pressed at its centre, moved over with the
// button down and let go, and every window those clicks open walked the same
// way. No click may end the program.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>

#include "core/gui/printcopies.h"
#include "core/projinfo.h"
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
#include "reports/framework/rptengine.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptsample.h"
#include "support/clickwalk.h"
#include "support/rptproject.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

bool Walked(const vyntest::ClickWalk& walk, const std::type_info& type) {
    return std::find(walk.walked.begin(), walk.walked.end(), type.name()) != walk.walked.end();
}

// Every window walked took clicks on several of its controls.
void ExpectEachClicked(const vyntest::ClickWalk& walk) {
    for (const std::string& type : walk.walked) {
        const auto it = walk.clicksOf.find(type);
        EXPECT_GE(it == walk.clicksOf.end() ? 0 : it->second, 3) << type;
    }
}

} // namespace

// A press on a cell's label selects the cell (the label is not the cell:
// its position is the label's own); a press at a cell's right edge and a
// move with the button down set the cell's width.
TEST(RptClickWalk, ApprovalBoxCellsTakeClicksOnTheirLabels) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    TFM_Gabji d(dir.str());
    TApprovalSettings s;
    std::string memo;
    d.SetupGabji(s, memo);
    d.show();
    QApplication::setActiveWindow(&d);
    QWindow* window = d.windowHandle();
    ASSERT_NE(window, nullptr);
    for (int cell = 0; cell < 9; ++cell) {
        QLabel* label = cell % 2 ? d.TitleLabels[cell / 2][0] : d.NameLabels[cell];
        const QPoint at = label->mapTo(&d, QPoint(2, label->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        EXPECT_EQ(d.SelectedCell(), cell);
    }
    QLabel* jang = d.TitleLabels[3][2];
    QTest::mouseClick(window, Qt::LeftButton, {}, jang->mapTo(&d, jang->rect().center()));
    EXPECT_EQ(d.SelectedCell(), 7);
    EXPECT_EQ(d.Edit1->text(), u"과장"_qs);
    // The right edge of cell 3, inside its label.
    QLabel* label = d.NameLabels[2];
    const int before = d.Widths[2];
    const QPoint edge = label->mapTo(&d, QPoint(label->width() - 2, label->height() / 2));
    QTest::mouseMove(window, edge);
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    QTest::mouseMove(window, edge + QPoint(30, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(30, 0));
    EXPECT_GT(d.Widths[2], before + 20);
    EXPECT_EQ(d.SelectedCell(), 7); // a drag selects nothing
    EXPECT_TRUE(messages.texts().empty());
}

TEST(RptClickWalk, CoverApprovalSheetAndTheirFontDialogs) {
    ScriptedMessages messages;
    vyntest::TempDir dir;
    vyntest::ClickWalk walk;
    {
        TFM_Gabji d(dir.str());
        TApprovalSettings s;
        std::string memo;
        FillMissingApprovalFonts(memo);
        d.SetupGabji(s, memo);
        walk.Walk(&d);
    }
    {
        Tfm_RptCover d;
        TCoverSettings s;
        std::string memo;
        FillMissingCoverFonts(memo);
        d.SetupCover(s, memo);
        walk.Walk(&d);
    }
    EXPECT_TRUE(Walked(walk, typeid(TFm_GabJiFont)));
    EXPECT_TRUE(Walked(walk, typeid(TFm_RptFontDlg)));
    ExpectEachClicked(walk);
}

// The option dialog of every report code, with the layout editor, the font
// dialog and the build they open.
TEST(RptClickWalk, EveryOptionDialog) {
    vyntest::OneOpenProject f;
    std::map<std::string, int> built;
    // The layouts in the working catalogue only: the delivered ones stay as
    // the other tests of this program expect them.
    std::filesystem::create_directories(WorkDir());
    ASSERT_TRUE(CreateRptUse(WorkDir().string()));
    for (const std::string& code : vyntest::OptionWalkCodes()) {
        ASSERT_TRUE(WriteWorkingRptMemo(WorkDir().string(), code, vyntest::OptionWalkLayout(code)));
        RegisterRptEntry(
            code, [&built, code](TProjInfo&, const std::string&, const std::string&, int mode) {
                if (mode == kRptBuild) ++built[code];
                return true;
            });
    }
    ScriptedMessages messages;
    vyntest::ClickWalk walk;
    for (const std::string& code : vyntest::OptionWalkCodes()) {
        SCOPED_TRACE(code);
        Tfm_RptOption option;
        ASSERT_TRUE(option.Classinit(*f.p, code));
        option.c_Edt_FileName->setText(u"click"_qs);
        walk.Walk(&option);
        RegisterRptEntry(code, nullptr);
    }
    EXPECT_GT(built.size(), 0u);
    EXPECT_TRUE(Walked(walk, typeid(TFm_RptSubjAdd)));
    EXPECT_TRUE(Walked(walk, typeid(TFm_RptFontDlg)));
    ExpectEachClicked(walk);
}

// The report window with a saved report, the preview and its value search,
// the correction window, the title window, the list print and the
// print-copies dialog.
TEST(RptClickWalk, ReportWindowPreviewAndTheirDialogs) {
    vyntest::RptProject project;
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    std::filesystem::create_directories(WorkDir());
    ASSERT_TRUE(vyntest::WriteSampleReport(project.ReportDir(), "P_RPTB01_click", 3 * 35));
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    ProjSlot(1)->Code = project.project.Code;
    ProjSlot(1)->Dir = project.project.Dir;
    ScriptedMessages messages;
    vyntest::ClickWalk walk;
    {
        TRptRun run;
        ASSERT_TRUE(run.OpenPages(project.ReportDir(), "P_RPTB01_click"));
        TFM_Preview preview;
        preview.OnDrawPage = [&](int page) { return DrawRptPageToMetafile(run, page, 80.0); };
        preview.OnPrintPages = [](const PreviewRange&, const QString&) {};
        preview.SetReport(1, run.TotalPages(), &run.Table(), run.layout.memo, 1);
        walk.Walk(&preview);
        run.ClosePages();
    }
    EXPECT_TRUE(Walked(walk, typeid(Tfm_RptValueSearch)));
    {
        TFm_Rpt_ValueCorrect correct;
        ASSERT_TRUE(correct.ClassInit(project.ReportDir(), "P_RPTB01_click.DBF"));
        walk.Walk(&correct);
    }
    {
        Tfm_RptTitleSetting titles;
        ASSERT_TRUE(titles.Open());
        walk.Walk(&titles);
    }
    {
        TFM_MPrint print;
        print.SetInit(project.project, "A01", kMPrintBill);
        print.PdfPath = QString::fromStdString(project.WorkDir() + "/list.pdf");
        walk.Walk(&print);
    }
    {
        TFM_PrintOption copies;
        walk.Walk(&copies);
    }
    {
        TFM_RptMain window;
        walk.Walk(&window);
    }
    ExpectEachClicked(walk);
    FreeProjectSlots();
}
