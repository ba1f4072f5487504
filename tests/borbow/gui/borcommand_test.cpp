// The work window's BOR command running the real BOR run on a small project:
// the progress window, the completion message, the results and the
// lump-sum list file.

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "borbow/borpass.h"
#include "calc/calcprogress.h"
#include "calc/gui/calcprogresswin.h"
#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/gui/progresswin.h"
#include "core/progress.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/workhooks.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"

namespace {

using namespace vyn;
using vyntest::Cp;
using vyntest::N;
using vyntest::T;

// What the progress window showed while the run let events through.
struct SeenProgress {
    std::string caption;
    int total = -1;
    bool visible = false;
    bool grabbed = false;
};

class BorCommandTest : public vyntest::ProjectTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        ProjectTest::SetUp();
        p.Code = "P1";
        CalcErrorList.clear();
        WorkHooks hooks;
        hooks.runBorBowCalc = [](TProjInfo& project, const std::string& mode, bool showErrors) {
            RunBorBowCalc(project, mode, showErrors);
        };
        oldHooks = SetWorkHooks(hooks);
        InstallQtCalcProgress();
        oldBackend = SetProgressBackend(&QtProgressBackend());
        // Looks at the window whenever the run lets events through.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            TFm_CalWPBar* w = CalcProgressWindow();
            if (!w) return;
            const CalcProgressState& s = CalcProgress();
            seen.caption = s.caption;
            seen.total = std::max(seen.total, s.amountTotal);
            seen.visible = seen.visible || w->isVisible();
            const char* out = std::getenv("VYN_BOR_PROGRESS_PNG");
            if (out && s.position > 0 && !seen.grabbed)
                seen.grabbed = w->grab().save(QString::fromLocal8Bit(out));
        });
        watch.start();
        window = std::make_unique<TVynPanel>();
        window->SetXA_Vyn(&p);
        window->show();
    }
    void TearDown() override {
        window.reset();
        watch.stop();
        SetProgressBackend(oldBackend);
        SetCalcProgressFactory(nullptr);
        SetWorkHooks(oldHooks);
        CalcErrorList.clear();
    }

    vyntest::TempHome home;
    ScriptedMessages messages;
    WorkHooks oldHooks;
    SeenProgress seen;
    QTimer watch;
    ProgressBackend* oldBackend = nullptr;
    std::unique_ptr<TVynPanel> window;
};

TEST_F(BorCommandTest, RunsWithProgressAndWritesTheLumpSumList) {
    Add(TblLCode, {T("F_CODE", "L001")});
    for (const char* code : {"H001", "H002"})
        Add(TblHCode2, {T("F_CODE", code)});
    Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 10), T("F_CODE1", "H002"), N("F_QQTY", 2),
                    N("F_QINC", 100), N("F_TMOD", 100)});
    Add(TblHCode1, {T("F_CODE", "H001"), N("F_SEQ", 20), T("F_CODE1", "G"), N("F_QQTY", 1),
                    N("F_QINC", 100), N("F_TMOD", 1000), N("F_QVAL", 500)});
    Add(TblHCode1, {T("F_CODE", "H002"), N("F_SEQ", 10), T("F_CODE1", "L001"), N("F_QQTY", 3),
                    N("F_QINC", 100), T("F_TUNIT", "D")});
    const auto list = WorkDir() / "CalcBorList.Txt";
    std::filesystem::remove(list);

    window->CalculateBor();

    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.caption, Cp(u8"BOR(소요자원) 계산"));
    EXPECT_EQ(seen.total, 2); // one pair per item: H001 waits for H002
    EXPECT_FALSE(CalcProgress().open);
    ASSERT_EQ(messages.shown().size(), 1u) << messages.shown().front().text;
    EXPECT_EQ(messages.shown()[0].text, Cp(u8"계산이 완료되었습니다."));
    EXPECT_EQ(messages.shown()[0].caption, Cp(u8"확인"));
    EXPECT_FALSE(BorRunning);
    EXPECT_TRUE(window->isEnabled());

    // Both lump-sum entries of H001's line 20 (the zero amount has none), in the error-file layout.
    const auto entry = [](const std::string& key, const std::string& amount) {
        const std::string head =
            "(H001" + std::string(12, ' ') + "20)" + key + "  (" + amount + ")";
        return head + std::string(100 - head.size(), ' ') + "1    H001" + std::string(11, ' ') +
               "20\r\n";
    };
    EXPECT_EQ(vyntest::ReadBytes(list), entry("GL=L", "1,000.00") + entry("GE=E", "500.00"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(p.ProjPath) / "PROJBOR.DBF"));
}

} // namespace
