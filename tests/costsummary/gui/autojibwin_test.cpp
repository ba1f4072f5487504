// The builder window as a user drives it: opened on the shipped template with
// the head item's amounts, a row added through the editor, the error list
// with its jump, and 집계반영 writing the bill and the sheet.

#include <QApplication>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "costsummary/gui/autojibwin.h"
#include "costsummary/jibsheet.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

class AutoJibWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        xbase::EngineSettings().deleted = true;
        std::filesystem::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::JibTemplate));
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), N("F_MA", 1000000),
                        N("F_LA", 2000000), N("F_EQ", 500000)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 100), T("F_CODE1", "M1")});
        w = std::make_unique<TFm_AutoJib>(p, "A001");
        w->show();
        QApplication::processEvents();
    }
    QString Cell(const char* var, int col) {
        QTableWidget* g = w->Grid();
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 2)->text() == var) return g->item(r, col)->text();
        return "?";
    }
    TempDir home;
    ScopedEnv env{"VYN_HOME", home.str()};
    ScriptedMessages msgs;
    std::unique_ptr<TFm_AutoJib> w;
};

TEST_F(AutoJibWindowTest, OpensOnTheTemplateWithTheHeadAmounts) {
    SaveShot(w->grab(), "autojib.png");
    EXPECT_EQ(Cell("A01", 7), "1,000,000");
    EXPECT_EQ(Cell("ABC", 7), "3,500,000");
    EXPECT_EQ(Cell("D01", 7), "210,000");
    EXPECT_EQ(Cell("D05", 8), "100");
    EXPECT_EQ(w->Grid()->rowCount(), int(w->Sheet().rows.size()) + 1); // the blank last row
    EXPECT_FALSE(w->ErrorList()->isVisible());
    EXPECT_EQ(CurrentAutoJib(), &w->Sheet()); // for the cost statement while open
    w.reset();
    EXPECT_EQ(CurrentAutoJib(), nullptr);
}

TEST_F(AutoJibWindowTest, RowEditorLoadsTheRowAndOffersStatutoryRates) {
    Tfm_AutoJibInput editor(w.get());
    editor.Load(w->Sheet().RowInput(9),
                QString::fromUtf16(u"총괄 집계장 자동 작성 - [ C03 수정 ]"));
    EXPECT_TRUE(editor.RateButton()->isHidden());
    editor.SetRateKind(1); // 고용보험료
    editor.show();
    QApplication::processEvents();
    SaveShot(editor.grab(), "autojib_input.png");
    EXPECT_TRUE(editor.RateButton()->isVisible());
    EXPECT_EQ(Cp949FromQString(editor.windowTitle()), "총괄 집계장 자동 작성 - [ C03 수정 ]");
    EXPECT_EQ(editor.Result().name, "고용보험료");
    EXPECT_EQ(editor.Result().formula, "B");
}

TEST_F(AutoJibWindowTest, BadFormulaListsTheErrorAndJumps) {
    w->Sheet().rows[5].formula = "B01*0.1"; // 간접노무비
    w->Calculate();
    ASSERT_TRUE(w->ErrorList()->isVisible());
    SaveShot(w->ErrorList()->grab(), "autojib_errors.png");
    auto* list = w->ErrorList()->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(w->Grid()->currentRow(), 5);
    // Applying with messages stops with the list; nothing is written.
    w->Apply();
    EXPECT_FALSE(w->Applied());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(AutoJibWindowTest, ErrorListPrintsToPdf) {
    w->Sheet().rows[5].formula = "B01*0.1";
    w->Calculate();
    auto* list = w->ErrorList()->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    const auto pdf = home.path() / "err.pdf";
    msgs.QueuePath(pdf);
    w->ErrorList()->PrintList();
    const auto txt = home.path() / "err.txt";
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(QString::fromUtf16(u"총괄집계장 자동작성 계산 에러").toStdString()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(QString::fromUtf16(u"에러 개수 : 2").toStdString()), std::string::npos)
        << text;
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(text.find(list->item(i)->text().simplified().toStdString()), std::string::npos)
            << text;
    EXPECT_NE(text.find("- 1 / 1 -"), std::string::npos) << text;
}

TEST_F(AutoJibWindowTest, ApplyWritesTheBillAndTheSheet) {
    w->Apply();
    EXPECT_TRUE(w->Applied());
    EXPECT_FALSE(w->isVisible());
    TVynTable& sheet = p.Table(TblJCode1);
    int rows = 0;
    for (sheet.GoTop(); !sheet.Eof(); sheet.Skip(1))
        ++rows;
    EXPECT_EQ(rows, 1 + 14); // direct cost and the fourteen untagged items
    TVynTable& bill = p.Table(TblNCode1);
    bill.SetOrder(0);
    bill.GoBottom();
    EXPECT_EQ(bill.Data().GetInteger("F_SEQ"), 100 + 15 * 10);
    EXPECT_EQ(bill.Data().GetTrimmed(bill.Data().FieldIndex("F_TUNIT")), "J");
}

TEST_F(AutoJibWindowTest, ClosingUnappliedAsksFirst) {
    msgs.QueueAnswer(MsgButton::Cancel);
    w->close();
    EXPECT_TRUE(w->isVisible());
    msgs.QueueAnswer(MsgButton::Ok);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(msgs.shown().back().text, "집계를 반영하지 않겠습니까?");
}

} // namespace
