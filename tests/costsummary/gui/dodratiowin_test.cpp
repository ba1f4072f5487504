// The overhead-rate wizard as a user drives it with the keys, the builder's
// 제경비율(%) filling its sheet from the wizard, and the row editor's amount
// copy through the bill browser's slot.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "calc/projectrows.h"
#include "core/gui/uihelpers.h"
#include "core/ratetables.h"
#include "core/syscom.h"
#include "costsummary/gui/autojibwin.h"
#include "costsummary/gui/dodratiowin.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

std::string Text(const QString& s) {
    return Cp949FromQString(s);
}

// Calls `fn` with the modal window of the given type as soon as one shows,
// on every tick until the object dies.
template <class W> std::unique_ptr<QTimer> WhenModal(std::function<void(W*)> fn) {
    auto t = std::make_unique<QTimer>();
    t->setInterval(10);
    QObject::connect(t.get(), &QTimer::timeout, [fn] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget())) fn(w);
    });
    t->start();
    return t;
}

class DodRatioWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        xbase::EngineSettings().deleted = true;
        std::filesystem::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::JibTemplate));
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::RateTable));
        ASSERT_TRUE(WriteStatutoryRateFile(SyscomDir().string()));
        Add(TblNCode2,
            {T("F_CODE", "A001"), N("F_MA", 1000000), N("F_LA", 2000000), N("F_EQ", 500000)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 100), T("F_CODE1", "M1")});
    }
    TempDir home;
    ScopedEnv env{"VYN_HOME", home.str()};
    ScriptedMessages msgs;
};

TEST_F(DodRatioWindowTest, KeysWalkThePagesAndEscLeavesUnapplied) {
    TFM_DodRatio w;
    w.SetItemCode("A001");
    w.show();
    QApplication::processEvents();
    SaveShot(w.grab(), "dodratio_year.png");
    EXPECT_EQ(Text(w.windowTitle()), "제경비율 선택");
    EXPECT_EQ(Text(w.Title()->text()), "적 용 년 도");
    EXPECT_FALSE(w.PreviousButton()->isEnabled());
    QTableWidget* g = w.Grid();
    EXPECT_EQ(Text(g->item(0, 0)->text()), "2016년도 제경비율표");
    EXPECT_TRUE(g->isColumnHidden(1));
    Key(g, Qt::Key_Return);
    EXPECT_EQ(Text(w.Title()->text()), "공사부문 선정");
    SaveShot(w.grab(), "dodratio_sector.png");
    Key(g, Qt::Key_Right, Qt::ControlModifier); // 건축공사
    g->setCurrentCell(1, 0);                    // 5억원 이상 ~ 30억원 미만
    Key(w.ForwardButton(), Qt::Key_Return);
    Key(g, Qt::Key_Left, Qt::ControlModifier); // back to the scale page
    EXPECT_EQ(Text(w.Title()->text()), "공사규모 선정");
    g->setCurrentCell(1, 0);
    for (int i = 0; i < 4; ++i) // scale, period, kind, grade (1등급)
        Key(g, Qt::Key_Return);
    EXPECT_EQ(Text(w.Title()->text()), "2016년도 제경비율");
    EXPECT_EQ(Text(w.ForwardButton()->text()), "반영하기");
    EXPECT_EQ(g->rowCount(), 10);
    EXPECT_EQ(g->columnWidth(0), 340);
    EXPECT_TRUE(g->isColumnHidden(3));
    EXPECT_EQ(Text(g->item(3, 1)->text()), "5,349,000");
    SaveShot(w.grab(), "dodratio_rates.png");
    Key(g, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Rates().applied);
}

// Enter on either button goes on to the next page, "이전" included, with
// Enter on a focused button pressing it everywhere else in the program.
TEST_F(DodRatioWindowTest, EnterOnEitherButtonIsNext) {
    InstallButtonEnterKeys(qApp); // as the program does
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "previous" : "next");
        TFM_DodRatio w;
        w.SetItemCode("A001");
        w.show();
        QApplication::setActiveWindow(&w);
        Key(w.Grid(), Qt::Key_Return);
        ASSERT_EQ(Text(w.Title()->text()), "공사부문 선정");
        QPushButton* b = previous ? w.PreviousButton() : w.ForwardButton();
        b->setFocus();
        Key(b, Qt::Key_Return);
        EXPECT_EQ(Text(w.Title()->text()), "공사규모 선정");
    }
}

TEST_F(DodRatioWindowTest, RateCommandFillsTheSheetFromTheWizard) {
    InstallDodRatio();
    TFm_AutoJib jib(p, "A001");
    jib.show();
    QApplication::processEvents();
    // Enter on every page: the first row of each list, then 반영하기.
    auto timer = WhenModal<TFM_DodRatio>([](TFM_DodRatio* w) { Key(w->Grid(), Qt::Key_Return); });
    jib.FillRates();
    timer.reset();
    JibRates().runWizard = nullptr;
    auto row = [&jib](const char* var) -> const JibRow& {
        for (const JibRow& r : jib.Sheet().rows)
            if (r.var == var) return r;
        static JibRow none;
        return none;
    };
    EXPECT_EQ(row("B02").rate, "13.83"); // 건축, under 5억, under 6 months: (14.5+14+13)/3
    EXPECT_EQ(row("C02").rate, "3.8");
    EXPECT_EQ(row("C03").rate, "1.5"); // 1등급
    EXPECT_EQ(row("C04").rate, "2.93");
    EXPECT_EQ(row("C04").add, "");
    EXPECT_EQ(row("D01").rate, "6");
    EXPECT_EQ(row("D02").rate, "15");
    EXPECT_EQ(row("C05").rate, "0");
    EXPECT_TRUE(jib.Sheet().messages.empty());
    jib.Sheet().applied = true; // closes without the question
}

TEST_F(DodRatioWindowTest, AmountCopyTakesTheChosenAmount) {
    Tfm_AutoJibInput editor;
    editor.SetProject(&p);
    editor.CopyAmount();
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("금액복사"));

    std::string mode;
    bool done = false;
    JibBillBrowser().pick = [&](TProjInfo&, const std::string& m) {
        mode = m;
        return BillAmountPick{done, 1000000, 250000, 1234};
    };
    editor.CopyAmount(); // closed without a pick: nothing asked, nothing changed
    EXPECT_EQ(mode, "JIBGAE");
    EXPECT_TRUE(editor.AmountField()->text().isEmpty());

    done = true;
    auto timer = WhenModal<TFM_PriceCopyOption>([](TFM_PriceCopyOption* d) {
        EXPECT_TRUE(d->Choice(0)->isChecked());
        SaveShot(d->grab(), "pricecopy.png");
        d->Choice(1)->setChecked(true); // 노무비 금액
        d->findChild<QPushButton*>()->click();
    });
    editor.CopyAmount();
    EXPECT_EQ(Text(editor.AmountField()->text()), "250,000");
    timer = WhenModal<TFM_PriceCopyOption>([](TFM_PriceCopyOption* d) { d->reject(); });
    editor.AmountField()->clear();
    editor.CopyAmount(); // closed without OK
    EXPECT_TRUE(editor.AmountField()->text().isEmpty());
    timer.reset();
    JibBillBrowser().pick = nullptr;
}

} // namespace
