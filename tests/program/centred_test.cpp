// The windows that open centred on the screen, whatever window they are
// opened from: each is shown over a small main window in the screen's
// top-left corner, and its frame (title bar included) must stand in the
// middle of the free area of the screen.
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "boq/gui/boquiport.h"
#include "boq/gui/pricetowhere.h"
#include "calc/gui/calcforms.h"
#include "costsummary/gui/jibgae.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/vynabout.h"
#include "panellayer/chamjo.h"
#include "panellayer/gui/gotojobdlg.h"
#include "platform/paths.h"
#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/registerwin.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/projtranswin.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/gui/sanwindows.h"
#include "support/testutil.h"

using namespace vyn;

namespace {

using Make = std::function<std::unique_ptr<QWidget>(QWidget* parent)>;

template <class W> Make Plain() {
    return [](QWidget* parent) { return std::make_unique<W>(parent); };
}

TEST(CentredWindows, OpenInTheMiddleOfTheScreen) {
    static CalcOptions options;
    const struct {
        const char* name;
        Make make;
    } windows[] = {
        {"TFM_NaeInput", Plain<TFM_NaeInput>()},
        {"TFM_PriceToWhere", Plain<TFM_PriceToWhere>()},
        {"TFm_CalQ1Add", Plain<TFm_CalQ1Add>()},
        {"TFm_CalWAdd", [](QWidget* p) { return std::make_unique<TFm_CalWAdd>(options, p); }},
        {"TFM_ProjDel", [](QWidget* p) { return std::make_unique<TFM_ProjDel>(p, "P1", "."); }},
        {"TFM_ProjRestore", Plain<TFM_ProjRestore>()},
        {"TFM_ProjectTran", Plain<TFM_ProjectTran>()},
        {"TFm_ProjTransProgress", Plain<TFm_ProjTransProgress>()},
        {"TFM_JibGae", Plain<TFM_JibGae>()},
        {"TFM_SanView", Plain<TFM_SanView>()},
        {"TFM_SResult", Plain<TFM_SResult>()},
        {"TFM_PrnOp", Plain<TFM_PrnOp>()},
        {"TFM_VarInput", Plain<TFM_VarInput>()},
        {"TFM_SurangIlUpdate", Plain<TFM_SurangIlUpdate>()},
        {"TFM_QCodeCall", Plain<TFM_QCodeCall>()},
        {"TFm_IlUpdate", Plain<TFm_IlUpdate>()},
        {"Tfm_JukyDtUp", Plain<Tfm_JukyDtUp>()},
        {"TFm_MpsInfo", Plain<TFm_MpsInfo>()},
        {"TFm_History", Plain<TFm_History>()},
        {"TFm_SelectJob", Plain<TFm_SelectJob>()},
        {"TFM_VynAbout", Plain<TFM_VynAbout>()},
        {"TFM_UserConfig", Plain<TFM_UserConfig>()},
    };
    QWidget main;
    main.setGeometry(10, 30, 240, 160);
    main.show();
    const QRect area = main.screen()->availableGeometry();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make(&main);
        window->show();
        QApplication::processEvents();
        const QPoint off = window->frameGeometry().center() - area.center();
        EXPECT_LE(std::abs(off.x()), 2) << off.x() << "," << off.y();
        EXPECT_LE(std::abs(off.y()), 2) << off.x() << "," << off.y();
        window->hide();
    }
}

// The take-off result window opens centred while no place is kept for it,
// and where it was closed after that (its place kept in the work folder).
TEST(CentredWindows, TheResultWindowComesBackWhereItWasClosed) {
    vyntest::TempHome home; // its work folder keeps no place yet
    ASSERT_TRUE(EnsureProgramFolders());
    const std::string mode = TFM_SResult::Mode();
    TFM_SResult::Mode() = "SS";
    QWidget main;
    main.setGeometry(10, 30, 240, 160);
    main.show();
    const QRect area = main.screen()->availableGeometry();
    QPointer<TFM_SResult> first = TFM_SResult::ForEditor(nullptr);
    first->show();
    QApplication::processEvents();
    const QPoint off = first->frameGeometry().center() - area.center();
    EXPECT_LE(std::abs(off.x()), 2) << off.x() << "," << off.y();
    EXPECT_LE(std::abs(off.y()), 2) << off.x() << "," << off.y();
    const QPoint placed = area.topLeft() + QPoint(40, 50);
    first->move(placed);
    QApplication::processEvents();
    const QPoint at = first->pos();
    first->close();
    QApplication::processEvents();
    ASSERT_TRUE(first.isNull()) << "the window stayed";
    QPointer<TFM_SResult> again = TFM_SResult::ForEditor(nullptr);
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->pos(), at);
    delete again.data();
    TFM_SResult::Mode() = mode;
}

} // namespace
