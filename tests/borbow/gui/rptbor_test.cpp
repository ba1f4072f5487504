// The resource summary's window, target dialog and notice as a user sees them.
#include <QApplication>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "borbow/gui/rptbor.h"
#include "core/codescheme.h"
#include "core/gui/numedit.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/rptproject.h"
#include "support/shots.h"

using namespace vyn;
using vyntest::AddRows;

namespace {

TEST(BorReportWindow, TargetsDialogAndNotice) {
    ScriptedMessages msgs;
    MessageBackend* old = SetMessageBackend(&msgs);
    vyntest::RptProject p;
    std::filesystem::create_directories(WorkDir());
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES"},
            {{"A01", "00지구 도로공사"}, {"A02", "I.배수공"}, {"M01", "자재"}});
    ASSERT_TRUE(CreateTableFromDef(p.project.ProjPath, "PROJBOR", FoxDriver,
                                   TableDefinition(TableId::ProjBor)));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.project.ProjPath, "PROJBOR.DBF", "CDX"));
        AddRows(t, {"BM_CODE", "BM_CODE1", "BM_QTY"}, {{"A01", "L001L=L", "1"}});
    }
    std::string opened;
    {
        TFM_RptBor window(nullptr, [&](const std::string& code) { opened = code; });
        msgs.QueueAnswer(MsgButton::No); // keep the stored results
        // The notice is modal: closed as soon as it shows.
        QTimer::singleShot(200, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        ASSERT_TRUE(window.CheckBorCalc(p.project, [](TProjInfo&) { return false; }));
        window.FormShow();
        ASSERT_EQ(window.C_Dbg_Bor->rowCount(), 2);
        EXPECT_EQ(window.C_Dbg_Bor->item(0, 2)->text(), u"O"_qs);
        EXPECT_EQ(window.C_Dbg_Bor->item(1, 2)->text(), u"X"_qs);
        window.show();
        vyntest::SaveShot(window.grab(), u"rptbor.png"_qs);
        window.C_Dbg_Bor->selectRow(1);
        window.C_Sbt_ReportClick();
        EXPECT_EQ(opened, "RptC01");
        EXPECT_EQ(CurrentBorTarget(), "A02");

        TFM_RptBorAdd add(&window);
        ASSERT_TRUE(add.PrepareBorAdd(p.project, window.Targets(), "MOD", "A01"));
        EXPECT_FALSE(add.C_Edt_Code->isEnabled());
        EXPECT_EQ(double(add.C_Ned_To->Value()), 99999.0); // kept, not cut to 9999
        add.show();
        vyntest::SaveShot(add.grab(), u"rptboradd.png"_qs);

        TFM_BorReadMe notice;
        notice.show();
        vyntest::SaveShot(notice.grab(), u"borreadme.png"_qs);
    }
    EXPECT_EQ(CurrentBorTarget(), "");
    SetMessageBackend(old);
}

} // namespace
