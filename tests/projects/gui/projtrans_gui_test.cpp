// The conversion progress window and the 4.1 confirmation as a user sees
// them (kept when $VYN_SHOTS names a folder), and the opener asking before
// it converts a 4.1 project.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "controls/bytelimitedit.h"
#include "core/codescheme.h"
#include "core/openproject.h"
#include "core/progress.h"
#include "core/sysupgrade.h"
#include "core/transfer.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/projtranswin.h"
#include "projects/importrun.h"
#include "projects/managerport.h"
#include "projects/projects_fixture.h"
#include "support/shots.h"

namespace vyntest {
namespace {

using namespace vyn;

// Drives the window by hand through one run: totals first, then the step size, one advance, the
// end of the step and the finish. While the window is up, the global Fm_ProjTransProgress points
// at it and ProgressShowing is true.
TEST(ProjTransWindows, ProgressWindowShowsTheGauges) {
    TFm_ProjTransProgress w;
    w.show();
    EXPECT_EQ(Fm_ProjTransProgress, &w);
    EXPECT_TRUE(ProgressShowing);
    w.ResetTotal();
    w.ResetStep();
    w.SetTotal(40);
    w.SetStep(10);
    w.Advance(15, "  자재 m001 을(를) 변환하고 있습니다.");
    // 15 of 40 is 37.5 percent, so the expected 38 also pins that the gauge does not cut the
    // fraction off.
    EXPECT_EQ(w.FlatGauge1->value(), 38);
    EXPECT_EQ(w.FlatGauge2->value(), 50);
    // The message went in as "  자재 m001 ..."; the label drops the leading blanks and shows the
    // code in capitals.
    EXPECT_EQ(w.Label3->text(), u"자재 M001 을(를) 변환하고 있습니다."_qs);
    EXPECT_EQ(w.windowTitle(), u"프로젝트 변환 진행과정"_qs);
    EXPECT_EQ(w.size(), QSize(532, 190));
    // A label narrower than its minimum size hint would cut its text, so this catches a caption
    // that outgrows the fixed layout.
    for (QLabel* l : {w.Label1, w.Label2, w.Label3})
        EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
    SaveShot(w.grab(), u"projtransprogress.png"_qs);
    w.CompleteStep();
    EXPECT_EQ(w.FlatGauge2->value(), 100);
    // Finish fills the total gauge although only 15 of 40 was reported, then hides the window and
    // clears ProgressShowing.
    w.Finish();
    EXPECT_EQ(w.FlatGauge1->value(), 100);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(ProgressShowing);
}

TEST(ProjTransWindows, ConfirmationResults) {
    TFM_ProjectTran dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"프로젝트 변환"_qs);
    for (QLabel* l : dlg.findChildren<QLabel*>())
        EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
    SaveShot(dlg.grab(), u"projecttran.png"_qs);
    EXPECT_EQ(dlg.OkResult(), 1);
    dlg.CheckBox1->setChecked(true);
    EXPECT_EQ(dlg.OkResult(), 8);
    // Ends unticked after several toggles: the result must follow the box as it stands, not the
    // fact that it was once ticked.
    dlg.CheckBox1->setChecked(false);
    dlg.CheckBox1->setChecked(true);
    dlg.CheckBox1->setChecked(false);
    EXPECT_EQ(dlg.OkResult(), 1);
    // OK with the box ticked answers 8; closing without OK answers 2.
    QTimer::singleShot(0, [] {
        // AskProjectTran blocks in its own modal loop, so the click has to be queued before the
        // call; it runs inside that loop, where the active modal widget is the dialog.
        auto* d = qobject_cast<TFM_ProjectTran*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->CheckBox1->setChecked(true);
        d->BitBtn1->click();
    });
    EXPECT_EQ(AskProjectTran(), 8);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(AskProjectTran(), 2);
}

class OpenOld41Test : public ProjectsTest {};

TEST_F(OpenOld41Test, OpeningA41ProjectAsksAndConverts) {
    // A registered project whose tables have the 4.1 code width.
    const fs::path old = home.path() / "DATA" / "OLD";
    fs::create_directories(old);
    for (int i = 0; i < ProjTableCount; ++i) {
        // Starts from the current table definitions and narrows just F_CODE and F_CODE1 to 10, so
        // the code width is all that marks these tables as old.
        std::vector<xbase::FieldDef> defs = XbaseFieldDefs(ProjectTableDefinition(i)->fields);
        for (auto& d : defs)
            if (d.name == "F_CODE" || d.name == "F_CODE1") d.width = 10;
        ASSERT_TRUE(
            xbase::Done(xbase::Table::Create((old / ProjectTableFileName(i)).string(), defs)));
    }
    Register("OLD", ".\\DATA\\OLD");
    InstallProjectConversion();
    // The refusal comes first: closing the dialog must leave the project old, or the second pass
    // would find nothing to ask about and its timer no dialog.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "OK" : "closed");
        QTimer::singleShot(0, [answer] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            if (answer)
                qobject_cast<TFM_ProjectTran*>(d)->BitBtn1->click();
            else
                d->close();
        });
        ScriptedMessages script;
        std::string result;
        OpenProject(1, "OLD", result);
        EXPECT_EQ(result == "1", answer) << result;
    }
    // Still a single row: the conversion redirects the existing entry to the new folder and adds
    // no second one.
    EXPECT_EQ(RegisterRows(), std::vector<std::string>{"OLD|C:\\Vyn4.3Data\\OLD"});
    EXPECT_EQ(ProjectDataVersion(NormalizePath("C:\\Vyn4.3Data\\OLD")), "4");
    // These hooks are global to the process; clearing them keeps the conversion out of the tests
    // that run later.
    SetOlderProjectHandler({});
    SetProjectRunPort({});
    SetManagerCommandPort({});
    SetTransferProgressMaker({});
}

TEST(ProjTransWindows, SystemTableUpgradesShowTheConversionWindow) {
    TempDir dir;
    std::vector<xbase::FieldDef> defs = {{"F_CODE", 'C', 10, 0}, {"F_DES", 'C', 20, 0}};
    ASSERT_TRUE(xbase::Done(xbase::Table::Create((dir.path() / "LDBUSER.DBF").string(), defs)));
    int made = 0;
    // Starts at -1 so that a window never destroyed cannot pass for one that ended at 0 percent.
    int finalPercent = -1;
    struct Watched : TFm_ProjTransProgress {
        int* out = nullptr;
        // The upgrade owns the window and destroys it before the test could look, so the last
        // percentage is copied out here, while the base part with its gauges is still alive.
        ~Watched() override { *out = Gauges().TotalPercent(); }
    };
    SetTransferProgressMaker([&]() -> std::unique_ptr<TransferProgress> {
        ++made;
        auto w = std::make_unique<Watched>();
        w->out = &finalPercent;
        w->show();
        return w;
    });
    EXPECT_EQ(UpgradeSystemCodeTable(dir.str(), "LDBUSER.DBF"), UpgradeDone);
    // The maker holds references to this test's locals, so it must be gone before they are.
    SetTransferProgressMaker({});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(finalPercent, 100);
    EXPECT_FALSE(HasOldCodeWidth(dir.str(), "LDBUSER.DBF"));
}

class TextImportDialogTest : public ProjectsTest {};

TEST_F(TextImportDialogTest, TheDialogShowsTheStandardTextHeader) {
    const fs::path src = home.path() / "SRC";
    fs::create_directories(src);
    // The header is laid out in bytes: code padded to 10, title to 50, then the company. Text is
    // therefore turned into CP949 before padding; the title takes 13 bytes there (six syllables of
    // two and a blank) and gets 37 blanks. The second memo line is indented by 10, the length of "
    // [TEXT] ".
    const std::string text = "[PROJECT]\r\n" + PadBytes("P001", 10) +
                             PadBytes(Cp949(u8"교량 보수공사"), 50) + Cp949(u8"한국건설") + "\r\n" +
                             "   [DEC]  23121Y1N1\r\n" + "   [TEXT] " + Cp949(u8"첫째 줄") +
                             "\r\n" + "          " + Cp949(u8"둘째 줄") + "\r\n";
    WriteBytes(home.path() / "KSC41.TXT", text);
    ASSERT_TRUE(WriteZipArchive(src / "KSC41.ZIP", {{home.path() / "KSC41.TXT", "KSC41.TXT"}}));
    TFM_ProjectAdd dlg;
    ASSERT_TRUE(SetTextMode(dlg.Logic(), "", src / "KSC41.ZIP", ""));
    dlg.Prepare();
    dlg.show();
    EXPECT_EQ(dlg.C_Edt_ProjDes->text(), QStringFromCp949(Cp949(u8"교량 보수공사")));
    EXPECT_EQ(dlg.C_Edt_ProjCompany->text(), QStringFromCp949(Cp949(u8"한국건설")));
    const QString memo = dlg.C_Mem_ProjMemo->toPlainText();
    // Checks just the two ends of the memo, leaving open how the lines are joined.
    EXPECT_TRUE(memo.startsWith(u"첫째 줄"_qs)) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(u"둘째 줄"_qs)) << memo.toStdString();
    SaveShot(dlg.grab(), u"projectadd_text.png"_qs);
}

} // namespace
} // namespace vyntest
