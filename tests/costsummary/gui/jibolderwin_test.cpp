// The older builder's dialog offscreen: its level list, a run through the
// cost summary window's slot, and the sheet it leaves.

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "costsummary/gui/jibolderwin.h"
#include "costsummary/jibports.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyntest;

namespace {

// Drives the dialog over a two-level bill, first by calling its handlers directly, then through
// the installed slot while a timer presses the button. The sheet is judged after the direct run,
// by its count of undeleted rows; the slot run is judged by its result, the refresh callback and
// the last message. The slot outlives the dialog, so the test empties it at the end.
class OlderJibWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        std::filesystem::create_directories(WorkDir());
        Add(TblNCode2, {T("F_CODE", "A0"), T("F_DES", "ROOT")});
        Add(TblNCode2, {T("F_CODE", "A1"), T("F_DES", "SUB")});
        // F_CODE1 names A1, so this line of A0 leads down to A1's own line and gives the bill its
        // second level.
        Add(TblNCode1,
            {T("F_CODE", "A0"), N("F_SEQ", 10), T("F_CODE1", "A1"), T("F_DES", Cp(u8"토공"))});
        Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", 10), T("F_DES", Cp(u8"터파기"))});
    }
    int SheetRows() {
        int n = 0;
        TVynTable& j = p.Table(TblJCode1);
        // An empty table makes GoTop() return false, so the count stays 0.
        for (bool more = j.GoTop(); more && !j.Eof(); more = j.Skip(1))
            if (!j.Data().Deleted()) ++n;
        return n;
    }
    TempHome home;
    ScriptedMessages msgs;
};

TEST_F(OlderJibWindowTest, LevelListAndRun) {
    TFM_JibAuto d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf16(u"총괄집계장 자동 작성"));
    ASSERT_EQ(d.LevelList()->count(), 9);
    EXPECT_EQ(d.LevelList()->currentText(), QStringLiteral("1"));
    SaveShot(d.grab(), QStringLiteral("olderjib.png"));
    EXPECT_TRUE(d.SetProject(p));
    d.LevelList()->setCurrentIndex(1);
    d.C_Bbt_OkClick();
    EXPECT_TRUE(d.Succeeded());
    EXPECT_EQ(SheetRows(), 2);

    // Through the window's slot: the dialog shows, "확인" at level 1.
    InstallOlderJib();
    // Armed before RunOlderBuilder because the click must come from the event loop running inside
    // that call. The visibility check passes over d, which is still alive as a top-level widget
    // but was never shown.
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = dynamic_cast<TFM_JibAuto*>(w); dlg && dlg->isVisible())
                dlg->C_Bbt_OkClick();
    });
    bool refreshed = false;
    EXPECT_TRUE(RunOlderBuilder(p, [&] { refreshed = true; }, {}));
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(msgs.shown().back().text, OlderBuilderDoneText);
    JibBuilders().runOlder = {};
}

} // namespace
