// The bill browser dialog driven offscreen: its captions, the row shown at
// once, the copy command, closing without a result, the work-type fields,
// and the two callers it fills.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "costsummary/autojib.h"
#include "costsummary/gui/callvynnae.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/rptoption.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyntest;

namespace {

QString U(const char8_t* s) {
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

// Runs `fn` on the browser once it shows modally.
void OnBrowser(std::function<void(TFM_CallVynNae*)> fn) {
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, fn] {
        if (auto* w = dynamic_cast<TFM_CallVynNae*>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            fn(w);
        }
    });
    t->start();
}

class BillBrowserWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.Code = "P01";
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), N("F_MA", 1200000),
                        N("F_LA", 250000), N("F_EQ", 3000), N("F_QQTY", 1), T("F_QUNIT", "M3")});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_DES", Cp(u8"터파기")),
                        N("F_QQTY", 100), N("F_MA0", 12000), N("F_MA", 1200000)});
        Add(TblNCode2, {T("F_CODE", "B001"), T("F_DES", Cp(u8"철근콘크리트"))});
    }
    ScriptedMessages msgs;
};

TEST_F(BillBrowserWindowTest, CopyModeShowsRowOneAndCopiesOnlyByCommand) {
    TFM_CallVynNae::SetCopyMode(&p, CallNaeModeJibGae);
    TFM_CallVynNae d;
    d.show();
    EXPECT_EQ(d.windowTitle(), U(u8"VYN 프로젝트 금액복사"));
    EXPECT_EQ(d.CopyButton()->text(), U(u8"복사"));
    EXPECT_FALSE(d.Edit1()->isVisible());
    // Row 1 is reported before any key.
    EXPECT_EQ(d.AmountText(0), "1,453,000");
    EXPECT_EQ(d.AmountText(2), "250,000");
    EXPECT_EQ(d.Panel()->XGrid()->Kind(), 11);
    d.Panel()->ToggleRow();
    SaveShot(d.grab(), "billbrowser.png");
    d.reject();
    EXPECT_FALSE(CallNaeDone); // closing gives nothing, even after a row was shown

    TFM_CallVynNae d2;
    d2.show();
    d2.Panel()->ToggleRow(); // A001 with its line
    d2.Panel()->XGrid()->SetRow(2);
    QApplication::processEvents();
    EXPECT_EQ(d2.UnitText(1), "12,000");
    d2.C_SBT_CopyClick();
    EXPECT_TRUE(CallNaeDone);
    EXPECT_EQ(CallNaeKey, "A001           10");
    EXPECT_EQ(CallNaeMa, 1200000);
}

TEST_F(BillBrowserWindowTest, HeldKeyReportsOnlyAtRelease) {
    for (int i = 0; i < 6; ++i)
        Add(TblNCode2, {T("F_CODE", "C00" + std::to_string(i))});
    TComNaePanel panel;
    panel.SetXA_Vyn(&p);
    std::vector<int> reported;
    panel.OnSelectCol = [&](TComNaePanel*, int, int row, bool) { reported.push_back(row); };
    panel.show();
    panel.OpenJob(0);
    EXPECT_EQ(reported, std::vector<int>{1}); // opening reports row 1
    reported.clear();
    TVynGrid* g = panel.XGrid();
    g->setFocus();
    for (int i = 0; i < 4; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(g, &down);
        QApplication::processEvents();
    }
    EXPECT_TRUE(reported.empty());
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(g, &up);
    QApplication::processEvents();
    EXPECT_EQ(reported, std::vector<int>{5});

    // A mouse selection without a key is reported at once.
    reported.clear();
    g->SetRow(2);
    QApplication::processEvents();
    EXPECT_EQ(reported, std::vector<int>{2});
}

TEST_F(BillBrowserWindowTest, WorkTypeFieldsAndMessages) {
    TFM_CallVynNae::SetCopyMode(&p, CallNaeModeWorkType);
    TFM_CallVynNae d;
    d.show();
    EXPECT_EQ(d.windowTitle(), U(u8"출력할 공종 지정"));
    EXPECT_EQ(d.CopyButton()->text(), U(u8"선택 완료"));
    ASSERT_TRUE(d.Edit1()->isVisible());
    EXPECT_EQ(d.Edit1()->maxLength(), 12);
    EXPECT_EQ(d.Edit2()->maxLength(), 5);

    // The row action on a line fills the code with its item's code.
    d.Panel()->ToggleRow();
    d.Panel()->XGrid()->SetRow(2);
    QApplication::processEvents();
    d.Panel()->ToggleRow();
    EXPECT_EQ(d.Edit1()->text(), "A001");
    SaveShot(d.grab(), "billbrowser_worktype.png");

    // Letters are not typed into the Seq fields.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(d.Edit2(), &letter);
    EXPECT_TRUE(d.Edit2()->text().isEmpty());

    d.Edit1()->setText("z9");
    d.C_SBT_CopyClick();
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text, CallNaeNoCodeText);
    EXPECT_EQ(msgs.shown()[0].caption, Cp(u8"에러"));
    EXPECT_FALSE(CallNaeDone);

    d.Edit1()->setText("a001");
    d.Edit2()->setText("30");
    d.C_SBT_CopyClick();
    ASSERT_EQ(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[1].text, CallNaeBadSeqText);

    d.Edit3()->setText("10");
    d.C_SBT_CopyClick();
    EXPECT_TRUE(CallNaeDone);
    EXPECT_EQ(CallNaeFromSeq, 10);
    EXPECT_EQ(CallNaeToSeq, 30);
}

TEST_F(BillBrowserWindowTest, InstalledForTheBuilderAndTheReportDialog) {
    InstallBillBrowser();
    OnBrowser([](TFM_CallVynNae* d) { d->C_SBT_CopyClick(); });
    const BillAmountPick pick = JibBillBrowser().pick(p, JibBrowserMode);
    EXPECT_TRUE(pick.done);
    EXPECT_EQ(pick.la, 250000);

    OnBrowser([](TFM_CallVynNae* d) { d->reject(); });
    EXPECT_FALSE(JibBillBrowser().pick(p, JibBrowserMode).done);

    OnBrowser([](TFM_CallVynNae* d) {
        d->Edit1()->setText("B001");
        d->C_SBT_CopyClick();
    });
    const rpt::RptWorkTypeChoice c = rpt::RptWorkTypeBrowser()(p);
    EXPECT_TRUE(c.done);
    EXPECT_EQ(c.code, "B001");
    EXPECT_EQ(c.firstSeq, 0);
    EXPECT_EQ(c.lastSeq, 99999);
    JibBillBrowser().pick = nullptr;
    rpt::RptWorkTypeBrowser() = nullptr;
}

} // namespace
