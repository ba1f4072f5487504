#pragma once
// The windows that open centred on the screen, whatever window they are
// opened from, as one table: each is shown over a small main window in the
// screen's top-left corner, once its own content has given it its final
// size, and its frame (title bar included) must stand in the middle of the
// free area of the screen. Checked offscreen and on an X server under a
// window manager, whose title bars and panels the offscreen screen lacks.
#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auxwindows/gui/subwin.h"
#include "boq/gui/boquiport.h"
#include "boq/gui/pricetowhere.h"
#include "calc/calcprogress.h"
#include "calc/gui/calcforms.h"
#include "calc/gui/calcprogresswin.h"
#include "calc/projectrows.h"
#include "core/gui/printcopies.h"
#include "core/ratetables.h"
#include "core/syscom.h"
#include "costsummary/callvynnae.h"
#include "costsummary/gui/callvynnae.h"
#include "costsummary/gui/dodratiowin.h"
#include "costsummary/gui/jibgae.h"
#include "mainwindow/splash.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/vynabout.h"
#include "panellayer/chamjo.h"
#include "panellayer/gui/copyconfirm.h"
#include "panellayer/gui/filterformwin.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/gui/smallfindwin.h"
#include "panellayer/seldisplay.h"
#include "platform/paths.h"
#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/registerwin.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/projtranswin.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/gui/sanwindows.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptprogresswin.h"
#include "support/shots.h"
#include "support/testutil.h"

namespace vyntest {

// Opens the window over `parent` (its owner, the main window); the window
// goes when the pointer does.
using OpenWindow = std::function<std::shared_ptr<QWidget>(QWidget* parent)>;

struct CentredWindow {
    const char* name;
    OpenWindow open;
};

template <class W> OpenWindow Owned() {
    return [](QWidget* parent) { return std::make_shared<W>(parent); };
}

// A project of one bill item in a program folder of its own (the find
// options, the overhead-rate table), over which the find dialogs, the bill
// browser and the overhead-rate wizard open; the selection dialog's state
// set to it while it lives.
class CentredWindowsProject : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        ASSERT_TRUE(vyn::EnsureProgramFolders());
        ASSERT_TRUE(vyn::CreateSyscomTable(vyn::SyscomDir().string(), vyn::SyscomTable::RateTable));
        ASSERT_TRUE(vyn::WriteStatutoryRateFile(vyn::SyscomDir().string()));
        Add(vyn::TblNCode2, {T("F_CODE", "A001"), T("F_DES", "EARTH")});
        vyn::SelProject = &p;
        vyn::SelCodeList = &codes_;
        vyn::SelKind = "NCODE2";
    }
    void TearDown() override {
        vyn::SelProject = nullptr;
        vyn::SelCodeList = nullptr;
    }

    // Every window said to open centred on the screen.
    std::vector<CentredWindow> Windows() {
        using namespace vyn;
        static CalcOptions options;
        TProjInfo* project = &p;
        return {
            {"TFM_NaeInput", Owned<TFM_NaeInput>()},
            {"TFM_PriceToWhere", Owned<TFM_PriceToWhere>()},
            {"TFm_CalQ1Add", Owned<TFm_CalQ1Add>()},
            {"TFm_CalWAdd", [](QWidget* w) { return std::make_shared<TFm_CalWAdd>(options, w); }},
            {"TFM_ProjDel", [](QWidget* w) { return std::make_shared<TFM_ProjDel>(w, "P1", "."); }},
            {"TFM_ProjRestore", Owned<TFM_ProjRestore>()},
            {"TFM_ProjectTran", Owned<TFM_ProjectTran>()},
            {"TFm_ProjTransProgress", Owned<TFm_ProjTransProgress>()},
            {"TFM_JibGae", Owned<TFM_JibGae>()},
            {"TFM_SanView", Owned<TFM_SanView>()},
            {"TFM_SResult", Owned<TFM_SResult>()},
            {"TFM_PrnOp", Owned<TFM_PrnOp>()},
            {"TFM_VarInput", Owned<TFM_VarInput>()},
            {"TFM_SurangIlUpdate", Owned<TFM_SurangIlUpdate>()},
            {"TFM_QCodeCall", Owned<TFM_QCodeCall>()},
            {"TFm_IlUpdate", Owned<TFm_IlUpdate>()},
            {"Tfm_JukyDtUp", Owned<Tfm_JukyDtUp>()},
            {"TFm_MpsInfo", Owned<TFm_MpsInfo>()},
            {"TFm_History", Owned<TFm_History>()},
            {"TFm_SelectJob", Owned<TFm_SelectJob>()},
            {"TFM_VynAbout", Owned<TFM_VynAbout>()},
            {"TFM_UserConfig", Owned<TFM_UserConfig>()},
            {"TFM_SubWin", Owned<TFM_SubWin>()},
            {"TFM_CopyConfirm", Owned<TFM_CopyConfirm>()},
            {"TFm_Find",
             [project](QWidget* w) {
                 auto find = std::make_shared<TFm_Find>(w);
                 find->InitFind("NCODE2", project);
                 return find;
             }},
            {"TFM_SmallFind", Owned<TFM_SmallFind>()},
            {"TFm_FilterForm", Owned<TFm_FilterForm>()},
            {"TFM_SelDisplay", Owned<TFM_SelDisplay>()},
            {"TFM_PrintOption", Owned<TFM_PrintOption>()},
            {"Tfm_RptOption", Owned<rpt::Tfm_RptOption>()},
            {"TFM_CallVynNae",
             [project](QWidget* w) {
                 TFM_CallVynNae::SetCopyMode(project, CallNaeModeJibGae);
                 return std::make_shared<TFM_CallVynNae>(w);
             }},
            {"TFM_CallVynNae_worktype",
             [project](QWidget* w) {
                 TFM_CallVynNae::SetCopyMode(project, CallNaeModeWorkType);
                 return std::make_shared<TFM_CallVynNae>(w);
             }},
            {"TFM_DodRatio", Owned<TFM_DodRatio>()},
            {"TFM_Splash", Owned<TFM_Splash>()},
            {"Tfm_RptProgress", [](QWidget*) { return std::make_shared<rpt::Tfm_RptProgress>(); }},
            {"TFm_CalWPBar", // as a calculation shows it, over no window
             [](QWidget*) {
                 InstallQtCalcProgress();
                 EXPECT_TRUE(ShowCalcProgress(11, 3, true, true, "CALC"));
                 return std::shared_ptr<QWidget>(CalcProgressWindow(),
                                                 [](QWidget*) { CloseCalcProgress(); });
             }},
        };
    }

    // Shows each window over a small main window in the screen's top-left
    // corner; `settled` waits until the window stands where it goes and
    // gives its frame on the screen. Each frame's middle must be at most
    // `slack` pixels from the free area's.
    void ExpectEachCentred(const std::function<QRect(QWidget&)>& settled, int slack) {
        QWidget main;
        main.setGeometry(10, 30, 240, 160);
        main.show();
        for (const CentredWindow& w : Windows()) {
            SCOPED_TRACE(w.name);
            std::shared_ptr<QWidget> window = w.open(&main);
            ASSERT_TRUE(window);
            window->show();
            const QRect frame = settled(*window);
            const QRect area = window->screen()->availableGeometry();
            const QPoint off = frame.center() - area.center();
            EXPECT_LE(std::abs(off.x()), slack) << off.x() << "," << off.y();
            EXPECT_LE(std::abs(off.y()), slack) << off.x() << "," << off.y();
            SaveShot(window->grab(), QStringLiteral("centred-%1.png").arg(w.name));
            window->hide();
        }
    }

    std::vector<std::string> codes_;
    TempHome home; // the program folder of its own
};

} // namespace vyntest
