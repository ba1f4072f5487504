// The preview window over a saved report: page moves, zoom buttons, a
// printed range to PDF read back; the report window lists the report.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

#include "controls/dbgrid.h"
#include "core/gui/numedit.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/optionwalk.h"
#include "reports/framework/gui/rptcorrect.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptsample.h"
#include "support/enterwalk.h"
#include "support/rptproject.h"
#include "support/shots.h"
#include "support/testutil.h"
#include <QKeyEvent>

using namespace vyn;
using namespace vyn::rpt;

TEST(RptPreviewWin, PagesZoomAndPrintedRange) {
    vyntest::TempDir dir;
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_v", 7 * 35));
    TRptRun run;
    ASSERT_TRUE(run.OpenPages(dir.str(), "P_RPTB01_v"));
    ASSERT_EQ(run.TotalPages(), 7);
    TFM_Preview preview;
    int drawn = 0;
    preview.OnDrawPage = [&](int page) {
        ++drawn;
        return DrawRptPageToMetafile(run, page, 80.0);
    };
    QString printedTo;
    PreviewRange printed;
    preview.OnPrintPages = [&](const PreviewRange& r, const QString& pdf) {
        printed = r;
        printedTo = pdf;
        PrintRptRange(run, r, pdf, &preview);
    };
    preview.SetReport(1, 7, &run.Table(), run.layout.memo, 1);
    preview.show();
    QApplication::processEvents();
    EXPECT_EQ(drawn, 1);
    EXPECT_FALSE(preview.C_SBT_First->isEnabled());
    EXPECT_TRUE(preview.C_SBT_Next->isEnabled());
    preview.LastPage();
    EXPECT_EQ(preview.CurrentPage, 7);
    EXPECT_FALSE(preview.C_SBT_Last->isEnabled());
    for (int i = 0; i < 3; ++i)
        preview.ZoomOut();
    EXPECT_EQ(preview.Zoom, 70);
    EXPECT_FALSE(preview.C_SBT_ZoomOut->isEnabled());
    vyntest::SaveShot(preview.grab(), u"preview.png"_qs);
    // Enter in the page, range, start number and copies fields moves on.
    EXPECT_EQ(vyntest::CheckNumberEditsMoveOnByEnter(&preview), 5);
    EXPECT_EQ(preview.CurrentPage, 7);

    preview.C_EDT_START->SetValue(2);
    emit preview.C_EDT_START->editingFinished();
    preview.C_EDT_END->SetValue(4);
    emit preview.C_EDT_END->editingFinished();
    preview.c_Ned_PrintPageNum->SetValue(7);
    const QString pdf = QString::fromStdString(dir.str() + "/range.pdf");
    preview.OnPrintPages(preview.Range(), pdf);
    // what the print button reads
    EXPECT_EQ(printed.start, 2);
    EXPECT_EQ(printed.end, 4);
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count(QChar(u'\f')), 3);
    EXPECT_TRUE(text.contains(u"레미콘"_qs));
    run.ClosePages();
}

// "PDF로 저장" proposes the report's name in its project's folder (beside the
// Report folder), not the work folder, and asks again for a file it cannot
// write.
TEST(RptPreviewWin, PdfIsProposedInTheProjectFolder) {
    vyntest::TempHome home;
    vyntest::TempDir project;
    ASSERT_TRUE(vyntest::WriteSampleReport(RptFolder(project.str()), "P_RPTB01_pdf", 3));
    TRptRun run;
    ASSERT_TRUE(run.OpenPages(RptFolder(project.str()), "P_RPTB01_pdf"));
    EXPECT_EQ(RptPdfFolder(run), std::filesystem::path(project.str()));
    EXPECT_EQ(RptPdfName(run), "P_RPTB01_pdf.pdf");
    ScriptedMessages msgs;
    msgs.QueuePath(std::nullopt);
    TFM_Preview preview;
    preview.PdfFolder = RptPdfFolder(run);
    preview.PdfName = RptPdfName(run);
    preview.OnPrintPages = [](const PreviewRange&, const QString&) {};
    preview.SetReport(1, run.TotalPages(), &run.Table(), run.layout.memo, 1);
    preview.SavePdf();
    ASSERT_EQ(msgs.chosen().size(), 1u);
    EXPECT_EQ(msgs.chosen()[0].folder, std::filesystem::path(project.str()));

    // Into a folder that does not exist: the path and the reason are said
    // and the file is chosen again; the pages go where the user then chose.
    const std::filesystem::path missing = project.path() / u8"없는폴더" / "P_RPTB01_pdf.pdf";
    const std::filesystem::path chosen = project.path() / "P_RPTB01_pdf.pdf";
    msgs.QueuePath(missing);
    msgs.QueuePath(chosen);
    preview.OnPrintPages = [&](const PreviewRange& r, const QString& pdf) {
        PrintRptRange(run, r, pdf, &preview);
    };
    preview.SavePdf();
    ASSERT_EQ(msgs.shown().size(), 1u);
    const std::string& text = msgs.shown()[0].text;
    EXPECT_NE(text.find(PathText(missing)), std::string::npos) << text;
    EXPECT_NE(text.find("폴더가 없습니다."), std::string::npos) << text;
    ASSERT_EQ(msgs.chosen().size(), 3u);
    EXPECT_EQ(msgs.chosen()[2].folder, project.path());
    ASSERT_TRUE(std::filesystem::exists(chosen));
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, QStringFromPath(chosen), u"-"_qs});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(u"레미콘"_qs));
    run.ClosePages();
}

TEST(RptMainWin, ListsTheProjectsReports) {
    vyntest::TempHome home;
    vyntest::TempDir projectDir;
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    TProjInfo* p = ProjSlot(1);
    p->Code = "TEST01";
    p->Dir = projectDir.str();
    ASSERT_TRUE(vyntest::WriteSampleReport(RptFolder(projectDir.str()), "P_RPTB01_first", 10));
    {
        TFM_RptMain window;
        EXPECT_EQ(window.C_Sgr_RptFile->rowCount(), 1);
        EXPECT_EQ(window.C_Sgr_RptFile->item(0, 0)->text(), u"P_RPTB01_first.DBF"_qs);
        EXPECT_EQ(window.C_Sgr_RptFile->item(0, 2)->text(), u"총 괄 집 계 장"_qs);
        EXPECT_FALSE(window.ComparisonMenu->isEnabled());
        window.resize(1000, 500);
        vyntest::SaveShot(window.grab(), u"rptmain.png"_qs);
    }
    FreeProjectSlots();
}

// The title button opens the title window as Ctrl+K does; notices of the
// moment show in the report window's own status bar (the main window's is
// behind it) and still reach the main window, whose bar is given back when
// the window closes.
TEST(RptMainWin, TitleButtonAndNoticesWhereTheUserLooks) {
    vyntest::TempHome home;
    vyntest::TempDir projectDir;
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    std::filesystem::create_directories(WorkDir());
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    ProjSlot(1)->Code = "TEST01";
    ProjSlot(1)->Dir = projectDir.str();
    std::vector<std::string> mainBar;
    SetStatusSink([&](int panel, const std::string& text) {
        if (panel == StatusPanelHint) mainBar.push_back(text);
    });
    ScriptedMessages msgs;
    {
        TFM_RptMain window;
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(QApplication::focusWidget(), window.C_Sgr_RptFile); // Esc, Del reach the list
        QToolButton* titles = nullptr;
        for (QToolButton* b : window.findChildren<QToolButton*>())
            if (b->toolTip().startsWith(u"보고서제목 한영전환설정"_qs)) titles = b;
        ASSERT_NE(titles, nullptr);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = dynamic_cast<Tfm_RptTitleSetting*>(w) != nullptr;
                w->close();
            }
        });
        titles->click();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(mainBar.empty());

        window.MenuCommand("RptZ99");
        ASSERT_FALSE(mainBar.empty());
        EXPECT_NE(mainBar.back().find("준비 중인 기능입니다."), std::string::npos);
        EXPECT_EQ(window.C_Status->currentMessage(),
                  QString::fromStdString(Cp949ToUtf8(mainBar.back()).text));
        window.resize(1000, 500);
        vyntest::SaveShot(window.grab(), u"rptmain-notice.png"_qs);
    }
    SetStatusText(StatusPanelHint, "다음");
    EXPECT_EQ(mainBar.back(), "다음");
    SetStatusSink(nullptr);
    FreeProjectSlots();
}

// A fake builder registered for RPTB01: the option dialog saves its choices
// into the memo, the builder writes the table from that memo, the preview
// port writes the pages to PDF.
TEST(RptMainWin, OptionDialogBuildsThroughTheRegisteredEntry) {
    vyntest::TempHome home;
    vyntest::TempDir projectDir;
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    TProjInfo* p = ProjSlot(1);
    p->Code = "TEST01";
    p->Dir = projectDir.str();
    p->ComName = "(주)보고서건설";
    std::string layout = vyntest::SampleRptMemo();
    SetRptInfoValue(layout, kRptName, "P_RPTB01_");
    SetRptInfoValue(layout, kSort, "N,C|1|");
    SetRptInfoValue(layout, kPrintScope, "N|||||");
    SetRptInfoValue(layout, kOpt1, "NC,P|2|");
    SetRptInfoValue(layout, kBigo, "B,C|1|");
    AddDeliveredRptLayout("RPTB01", layout);
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    ScriptedMessages msgs;
    const std::string pdf = projectDir.str() + "/built.pdf";
    SetRptPreviewer([&](TRptRun& run) { return SaveRptPdf(run, QString::fromStdString(pdf)); });
    std::string builtName, builtMemo;
    RegisterRptEntry("RPTB01", [&](TProjInfo& project, const std::string& work,
                                   const std::string& name, int mode) {
        if (mode != kRptBuild ||
            !GetWorkingRptMemo(SyscomDir().string(), work, "RPTB01", builtMemo))
            return false;
        builtName = "P_RPTB01_" + name;
        const std::string folder = RptFolder(project.Dir);
        EXPECT_TRUE(vyntest::WriteSampleReport(folder, builtName, 40, builtMemo));
        TRptRun run;
        EXPECT_TRUE(run.OpenPages(folder, builtName));
        const bool shown = ShowRptPreview(run);
        EXPECT_TRUE(shown);
        run.ClosePages();
        return shown;
    });
    {
        TFM_RptMain window;
        Tfm_RptOption option(&window);
        ASSERT_TRUE(option.Classinit(*p, "RptB01"));
        EXPECT_EQ(option.windowTitle(), u"인쇄옵션 - 총 괄 집 계 장"_qs);
        EXPECT_EQ(option.c_edt_FieldList->text(), u"코드/품명/단위/수량/단가"_qs);
        EXPECT_EQ(option.c_cbx_Option[0]->currentText(), u"Page별 인쇄"_qs);
        EXPECT_FALSE(option.c_cbx_Option[1]->parentWidget()->isVisibleTo(&option));
        option.c_Edt_FileName->setText(u"첫보고"_qs);
        option.c_edt_PrintEnd->setText(u"1234567890"_qs);
        option.c_cbx_Option[0]->setCurrentIndex(0);
        option.adjustSize();
        vyntest::SaveShot(option.grab(), u"rptoption.png"_qs);
        // A name refused says why and hands the name back to be typed again.
        const struct {
            QString name;
            const char* said;
        } refused[] = {
            {u"a/b"_qs, "보고서 이름에는 \\ / : * ? \" < > | 와 .. 및 제어문자를 쓸 수 없습니다."},
            {QString(), "보고서 이름을 입력해 주십시오."},
            {u"   "_qs, "보고서 이름을 입력해 주십시오."},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name.toStdString());
            option.c_Edt_FileName->setText(r.name);
            option.c_bbt_MakeReport->setFocus(); // clicked
            option.MakeReport();
            EXPECT_TRUE(builtName.empty());
            ASSERT_FALSE(msgs.texts().empty());
            EXPECT_EQ(msgs.texts().back(), r.said);
            EXPECT_EQ(option.focusWidget(), option.c_Edt_FileName);
        }
        ASSERT_EQ(msgs.texts().size(), std::size(refused));
        option.c_Edt_FileName->setText(u"첫보고"_qs);
        option.MakeReport();
        ASSERT_EQ(builtName, "P_RPTB01_첫보고");
        EXPECT_EQ(GetRptInfoValue(builtMemo, kRptName), "P_RPTB01_첫보고");
        EXPECT_EQ(GetRptInfoValue(builtMemo, kOpt1), "NC,P|1|");
        EXPECT_EQ(GetRptInfoValue(builtMemo, kPrintScope), "N|||1|123456789|");
        EXPECT_EQ(GetRptInfoValue(builtMemo, kComName), "(주)보고서건설");
        window.DisplayFileList();
        EXPECT_EQ(window.C_Sgr_RptFile->rowCount(), 1);
    }
    ASSERT_TRUE(std::filesystem::exists(pdf));
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_qs, {u"-layout"_qs, QString::fromStdString(pdf), u"-"_qs});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"(주)보고서건설"_qs)) << text.left(400).toStdString();
    EXPECT_EQ(text.count(QChar(u'\f')), 2);
    RegisterRptEntry("RPTB01", nullptr);
    SetRptPreviewer(nullptr);
    FreeProjectSlots();
}

// A comparison report's first option starts the range edits over; the
// dialog carries its help context.
TEST(RptMainWin, ComparisonFirstOptionClearsTheRange) {
    vyntest::TempHome home;
    vyntest::TempDir projectDir;
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 1;
    TProjInfo* p = ProjSlot(1);
    p->Code = "TEST01";
    p->Dir = projectDir.str();
    std::string layout = vyntest::SampleRptMemo();
    SetRptInfoValue(layout, kRptCode, "RPTD01");
    SetRptInfoValue(layout, kRptName, "P_RPTD01_");
    SetRptInfoValue(layout, kSort, "C|1|");
    SetRptInfoValue(layout, kPrintScope, "Y|A01|A99|||");
    SetRptInfoValue(layout, kOpt1, "NP,IP|1|");
    AddDeliveredRptLayout("RPTD01", layout);
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    ScriptedMessages msgs;
    {
        Tfm_RptOption option;
        ASSERT_TRUE(option.Classinit(*p, "RptD01"));
        EXPECT_EQ(option.property("helpContext").toInt(), 60002);
        EXPECT_EQ(option.c_edt_PrintStart->text(), u"A01"_qs);
        option.c_cbx_Option[0]->setCurrentIndex(1);
        emit option.c_cbx_Option[0]->activated(1);
        EXPECT_TRUE(option.c_edt_PrintStart->text().isEmpty());
        EXPECT_TRUE(option.c_edt_PrintEnd->text().isEmpty());
        // Enter moves from the name past the print-format button, and where
        // no field takes it, it is "보고서 작성"'s, never the format editor's.
        option.show();
        QApplication::setActiveWindow(&option);
        option.c_Edt_FileName->setFocus();
        QTest::keyClick(option.c_Edt_FileName, Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), option.c_Edt_FileName);
        EXPECT_NE(QApplication::focusWidget(), option.c_bbt_PrintStyle);
        EXPECT_TRUE(option.c_bbt_MakeReport->isDefault());
        EXPECT_FALSE(option.c_bbt_PrintStyle->isDefault());
        EXPECT_TRUE(option.isVisible());
    }
    FreeProjectSlots();
}

// Tab and Shift+Tab move between the open projects whichever control has
// the focus (the file list would otherwise take Tab for its cells): right
// past the last open slot to slot 1, left from slot 1 to the last open one.
TEST(RptMainWin, TabAndShiftTabMoveBetweenTheProjects) {
    vyntest::TempHome home;
    vyntest::TempDir a, b, c;
    ASSERT_TRUE(CreateProjectSlots());
    OpenProjectCount = 3;
    const std::pair<const char*, std::string> projects[] = {
        {"PA", a.str()}, {"PB", b.str()}, {"PC", c.str()}};
    for (int i = 0; i < 3; ++i) {
        ProjSlot(i + 1)->Code = projects[i].first;
        ProjSlot(i + 1)->Dir = projects[i].second;
    }
    ASSERT_TRUE(vyntest::WriteSampleReport(RptFolder(b.str()), "P_RPTB01_b", 3));
    ScriptedMessages msgs;
    {
        TFM_RptMain window;
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::focusWidget(), window.C_Sgr_RptFile);
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Tab, Qt::NoModifier},
            {Qt::Key_Tab, Qt::NoModifier},
            {Qt::Key_Tab, Qt::NoModifier},
            {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Backtab, Qt::ShiftModifier}};
        const int expected[] = {2, 3, 1, 3, 2};
        for (size_t i = 0; i < std::size(keys); ++i) {
            QTest::keyClick(QApplication::focusWidget(), keys[i].first, keys[i].second);
            EXPECT_EQ(window.Slot(), expected[i]) << "key " << i;
        }
        EXPECT_EQ(window.C_Lbl_Dir->text(), QString::fromStdString(RptFolder(b.str())));
        EXPECT_EQ(window.C_Sgr_RptFile->item(0, 0)->text(), u"P_RPTB01_b.DBF"_qs);
        EXPECT_EQ(QApplication::focusWidget(), window.C_Sgr_RptFile);
        // From a project button as well.
        window.C_Pnl_Sel[0]->setFocus();
        QTest::keyClick(window.C_Pnl_Sel[0], Qt::Key_Tab);
        EXPECT_EQ(window.Slot(), 3);
        EXPECT_TRUE(msgs.texts().empty());
        window.resize(1000, 400);
        vyntest::SaveShot(window.grab(), u"rptmain-tab.png"_qs);
    }
    FreeProjectSlots();
}

// Enter on a check box or on the read-only field list moves to the next
// control and builds nothing; RPTE05 shows no remark caption.
TEST(RptMainWin, OptionEnterMovesOnFromCheckBoxesAndTheFieldList) {
    vyntest::OneOpenProject f;
    TProjInfo* p = f.p;
    for (const char* code : {"RPTB03", "RPTE05"}) {
        std::string layout = vyntest::SampleRptMemo();
        SetRptInfoValue(layout, kRptCode, code);
        SetRptInfoValue(layout, kRptName, std::string("P_") + code + "_");
        SetRptInfoValue(layout, kBigo, "B,C|1|");
        AddDeliveredRptLayout(code, layout);
    }
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    ScriptedMessages msgs;
    int built = 0;
    RegisterRptEntry("RPTB03", [&](TProjInfo&, const std::string&, const std::string&, int) {
        ++built;
        return true;
    });
    {
        Tfm_RptOption option;
        ASSERT_TRUE(option.Classinit(*p, "RptB03"));
        EXPECT_EQ(option.c_lbl_Bigo->text(), u"비고내용:"_qs);
        option.show();
        QApplication::setActiveWindow(&option);
        for (QWidget* from : {static_cast<QWidget*>(option.c_edt_FieldList),
                              static_cast<QWidget*>(option.Chk_TotAutoInsert),
                              static_cast<QWidget*>(option.CheckBox1)}) {
            ASSERT_TRUE(from->isVisible());
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Return);
            EXPECT_NE(QApplication::focusWidget(), from);
            EXPECT_EQ(built, 0);
            EXPECT_TRUE(option.isVisible());
        }
        // Up goes back to the box Enter left.
        option.Chk_TotAutoInsert->setFocus();
        QTest::keyClick(option.Chk_TotAutoInsert, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), option.Chk_TotAutoInsert);
        // Enter on "보고서 작성" itself builds.
        option.c_Edt_FileName->setText(u"b03"_qs);
        option.c_bbt_MakeReport->setFocus();
        QTest::keyClick(option.c_bbt_MakeReport, Qt::Key_Return);
        EXPECT_EQ(built, 1);
    }
    {
        Tfm_RptOption option;
        ASSERT_TRUE(option.Classinit(*p, "RptE05"));
        EXPECT_TRUE(option.c_lbl_Bigo->text().isEmpty());
        EXPECT_TRUE(option.c_cbx_Bigo->isVisibleTo(&option));
        option.adjustSize();
        vyntest::SaveShot(option.grab(), u"rptoption-e05.png"_qs);
    }
    RegisterRptEntry("RPTB03", nullptr);
}

TEST(RptCorrectWin, EditsSavedRowsOnly) {
    vyntest::TempDir dir;
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_c", 3));
    ScriptedMessages msgs;
    {
        TFm_Rpt_ValueCorrect dialog;
        ASSERT_TRUE(dialog.ClassInit(dir.str(), "P_RPTB01_c.DBF"));
        const auto& columns = dialog.c_Dbg_correct->Columns();
        ASSERT_EQ(columns.size(), 8u);
        EXPECT_EQ(columns[4].Title, u"단가_단가"_qs);
        EXPECT_EQ(columns[7].Title, u"Page번호"_qs);
        EXPECT_TRUE(columns[7].ReadOnly);
        QAbstractItemModel* m = dialog.c_Dbg_correct->model();
        ASSERT_TRUE(m->setData(m->index(1, 1), u"수정품명"_qs, Qt::EditRole));
        dialog.show();
        dialog.c_Dbg_correct->setCurrentIndex(m->index(2, 0));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(dialog.c_Dbg_correct, &down);
        EXPECT_EQ(m->rowCount(), 3);
        vyntest::SaveShot(dialog.grab(), u"rptcorrect.png"_qs);
        dialog.reject();
    }
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTB01_c.DBF", "CDX"));
    EXPECT_EQ(t.Data().PhysicalCount(), 3u);
    t.Go(2);
    EXPECT_EQ(t.Data().GetTrimmed(t.Data().FieldIndex("F_DES")), "수정품명");
    // A table without a layout is refused.
    TFm_Rpt_ValueCorrect other;
    EXPECT_FALSE(other.ClassInit(dir.str(), "missing.DBF"));
    EXPECT_EQ(msgs.texts().back(), "사용할 수 있는 보고서가 아닙니다.");
}

TEST(RptTitleWin, WorkCopyAndReset) {
    vyntest::TempHome home;
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    std::filesystem::create_directories(WorkDir());
    {
        Tfm_RptTitleSetting dialog;
        ASSERT_TRUE(dialog.Open());
        EXPECT_GT(dialog.c_dbg_TitleSet->model()->rowCount(), 5);
        QAbstractItemModel* m = dialog.c_dbg_TitleSet->model();
        ASSERT_TRUE(m->setData(m->index(0, 1), u"CODE NO"_qs, Qt::EditRole));
        vyntest::SaveShot(dialog.grab(), u"rpttitles.png"_qs);
        dialog.Reset();
        EXPECT_EQ(dialog.c_dbg_TitleSet->model()->index(0, 1).data().toString(), u"CODE"_qs);
    }
}

// Every print option dialog walks by Enter alone from the name to the
// build, the margins' numeric edits included, each moving one control on;
// nothing stops the walk, and after the build the keys are still on
// "보고서 작성".
TEST(RptMainWin, EveryOptionDialogWalksByKeysToTheBuild) {
    vyntest::OneOpenProject f;
    const std::vector<std::string>& codes = vyntest::OptionWalkCodes();
    std::map<std::string, int> built;
    for (const std::string& code : codes) {
        AddDeliveredRptLayout(code, vyntest::OptionWalkLayout(code));
        RegisterRptEntry(
            code, [&built, code](TProjInfo&, const std::string&, const std::string&, int mode) {
                if (mode == kRptBuild) ++built[code];
                return true;
            });
    }
    ASSERT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
    ScriptedMessages msgs;
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        Tfm_RptOption option;
        ASSERT_TRUE(option.Classinit(*f.p, code));
        option.c_Edt_FileName->setText(u"walk"_qs);
        const auto passed = vyntest::WalkOptionToBuild(option, [&] {
            if (RptNeedsWorkType(code)) RptBuildOptions().workTypeCode = "A01";
        });
        EXPECT_EQ(built[code], 1);
        EXPECT_GE(passed.size(), 8u);
        EXPECT_EQ(QApplication::focusWidget(), option.c_bbt_MakeReport);
        // Each margin's Enter moves one control on, never two.
        EXPECT_GE(vyntest::CheckNumberEditsMoveOnByEnter(&option), 4);
        EXPECT_EQ(built[code], 1);
        RegisterRptEntry(code, nullptr);
    }
    EXPECT_TRUE(msgs.texts().empty());
}
