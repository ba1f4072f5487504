// The print-format editor window over the option dialog: items moved,
// excluded and resized as a user would, the page settings, saving into the
// working catalogue, the close question and the reset.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/gui/numedit.h"
#include "core/projinfo.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptsubjwin.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"
#include "support/shots.h"
#include "support/testutil.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

// Three columns (코드, 품명, 금액), one record line, labels: title top centre,
// page number bottom right.
std::string Layout(const char* userOpt = "1|1|") {
    std::string memo;
    SetRptInfoValue(memo, kRptName, "P_RPTA02_");
    SetRptInfoValue(memo, kUserOpt, userOpt);
    SetRptInfoValue(memo, kFieldCount, "3|1|3|");
    SetRptInfoValue(memo, FSpecKey(1), "1|1|1|1|20|100|C|F_CODE|코드||코드|||||||1|");
    SetRptInfoValue(memo, FSpecKey(2), "2|2|1|1|50|100|C|F_DES|품명||품  명|||||||1|");
    SetRptInfoValue(memo, FSpecKey(3), "3|3|1|1|30|100|N|F_AMT|금액||금  액|||||||1|");
    SetRptInfoValue(memo, VSpecKey(1), "1|1|F_SIZE|규격||0|0|");
    SetRptInfoValue(memo, kLine, "40|25|1|");
    SetRptInfoValue(memo, kOptionSet, "0|0|2|0|6|0|1|");
    SetRptInfoValue(memo, kTitle, "자재단가표");
    SetRptInfoValue(memo, kRptType, "K");
    return memo;
}

// A program folder with the delivered layout, one open project and the
// option dialog prepared on it.
struct EditorFixture {
    explicit EditorFixture(const std::string& layout) {
        ScriptedMessages quiet;
        EXPECT_TRUE(CreateProjectSlots());
        OpenProjectCount = 1;
        project = ProjSlot(1);
        project->Code = "TEST01";
        project->Dir = projectDir.str();
        AddDeliveredRptLayout("RPTA02", layout);
        EXPECT_TRUE(WriteDeliveredRptCatalog(SyscomDir().string()));
        EXPECT_TRUE(CreateRptUse(WorkDir().string()));
        EXPECT_TRUE(WriteWorkingRptMemo(WorkDir().string(), "RPTA02", layout));
        EXPECT_TRUE(option.Classinit(*project, "RPTA02"));
    }
    ~EditorFixture() { FreeProjectSlots(); }
    std::string Stored() const {
        std::string memo;
        EXPECT_TRUE(GetWorkingRptMemo(SyscomDir().string(), WorkDir().string(), "RPTA02", memo));
        return memo;
    }
    vyntest::TempHome home;
    vyntest::TempDir projectDir;
    TProjInfo* project = nullptr;
    Tfm_RptOption option;
};

std::vector<int> Strip(const TFm_RptSubjAdd& e, SubjStrip s) {
    return e.Layout.Strip(s);
}

void Mouse(QWidget* w, QEvent::Type type, QPoint local) {
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags from a point of a panel to a point of another widget.
void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    Mouse(from, QEvent::MouseButtonPress, start);
    const QPoint local = from->mapFromGlobal(to->mapToGlobal(end));
    Mouse(from, QEvent::MouseMove, local);
    Mouse(from, QEvent::MouseButtonRelease, local);
}

} // namespace

TEST(RptSubjWindow, EditsTheLayoutAndSavesIntoTheCatalogue) {
    EditorFixture f(Layout());
    ScriptedMessages messages;
    TFm_RptSubjAdd e(f.option);
    ASSERT_EQ(e.Panels.size(), 4u);
    EXPECT_EQ(e.Panels[1]->text(), u"품명"_qs);
    EXPECT_EQ(Strip(e, SubjStrip::Printed), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Strip(e, SubjStrip::Rows), (std::vector<int>{3}));
    EXPECT_EQ(e.Panels[1]->width(), 330); // 50 % of the strip
    EXPECT_EQ(e.c_nbt_LineNum->Value(), 40);
    EXPECT_EQ(e.c_cbx_Label[0]->currentText(), u"상중"_qs);
    EXPECT_EQ(e.c_cbx_Label[2]->currentText(), u"하우"_qs);
    EXPECT_EQ(e.combobox5->currentText(), u"- 1 -"_qs);
    EXPECT_EQ(e.c_lbl_PanelInfo->text(), u"항목정보"_qs);
    EXPECT_EQ(e.Current(), 0);
    EXPECT_FALSE(e.Changed());
    vyntest::SaveShot(e.grab(), u"rptsubjadd.png"_qs);

    // Excluding: the line gains 10; the last printed column stays.
    EXPECT_TRUE(e.DropItem(1, SubjStrip::Excluded, -1));
    EXPECT_TRUE(e.DropItem(0, SubjStrip::Excluded, 1)); // before 품명
    EXPECT_FALSE(e.DropItem(2, SubjStrip::Excluded, -1));
    EXPECT_EQ(messages.texts().back(), "인쇄할 항목이 하나이상있어야 합니다.");
    EXPECT_EQ(Strip(e, SubjStrip::Printed), (std::vector<int>{2}));
    EXPECT_EQ(Strip(e, SubjStrip::Excluded), (std::vector<int>{0, 1}));
    EXPECT_FALSE(e.DropItem(3, SubjStrip::Printed, -1)); // a record line never prints as a column

    // The item box of an excluded item counts its line from 11.
    e.SelectItem(1);
    e.c_cbx_OutPut->setCurrentIndex(1);
    emit e.c_cbx_OutPut->activated(1); // "품명+규격"
    EXPECT_EQ(e.c_cbx_OutPut->currentText(), u"품  명+규격"_qs);
    EXPECT_EQ(e.Layout.items[1].line, 12);

    e.c_spb_expend->click(); // 금액 alone takes the whole width
    EXPECT_EQ(e.Layout.items[2].width, 100);
    EXPECT_FALSE(e.c_lbl_OverPrintScope->isVisibleTo(&e));

    // The page number onto the title's place is refused and kept.
    e.c_cbx_Label[2]->setCurrentIndex(2);
    emit e.c_cbx_Label[2]->activated(2);
    EXPECT_EQ(messages.texts().back(), "[제목]과 위치가 중복됩니다.");
    EXPECT_EQ(e.c_cbx_Label[2]->currentIndex(), 6);
    e.c_cbx_Label[3]->setCurrentIndex(4);
    emit e.c_cbx_Label[3]->activated(4);

    // Landscape shows the landscape lines and renames the option prefix.
    e.c_cbx_Direction->setCurrentIndex(1);
    emit e.c_cbx_Direction->activated(1);
    EXPECT_EQ(e.c_nbt_LineNum->Value(), 25);
    EXPECT_TRUE(f.option.c_Lbl_RptName->text().startsWith(u'L'));
    e.c_nbt_LineNum->setText(u"20"_qs);
    emit e.c_nbt_LineNum->textEdited(u"20"_qs);
    e.c_edt_label1->setText(u"자재단가 목록"_qs);

    // English titles from the title table, shown on the items at once.
    e.c_cbx_RptType->setCurrentIndex(1);
    emit e.c_cbx_RptType->activated(1);
    EXPECT_EQ(e.Panels[2]->text(), u"AMOUNT"_qs);

    e.c_spb_Save->click();
    EXPECT_FALSE(e.Changed());
    const std::string stored = f.Stored();
    EXPECT_EQ(GetRptField(kFLine, GetRptInfoValue(stored, FSpecKey(2)), ""), "12");
    EXPECT_EQ(GetRptField(kFPosition, GetRptInfoValue(stored, FSpecKey(2)), ""), "2");
    EXPECT_EQ(GetRptField(kFLine, GetRptInfoValue(stored, FSpecKey(1)), ""), "11");
    EXPECT_EQ(GetRptField(kFWidthPercent, GetRptInfoValue(stored, FSpecKey(3)), ""), "100");
    EXPECT_EQ(GetRptInfoValue(stored, kOptionSet), "0|1|2|0|6|4|1|");
    EXPECT_EQ(GetRptInfoValue(stored, kLine), "40|20|1|");
    EXPECT_EQ(GetRptInfoValue(stored, kTitle), "자재단가 목록");
    EXPECT_EQ(GetRptInfoValue(stored, kRptType), "E");
    EXPECT_EQ(f.option.c_edt_FieldList->text(), u"AMOUNT"_qs);
    EXPECT_EQ(messages.shown().size(), 2u);
}

TEST(RptSubjWindow, MouseMovesAndResizesItems) {
    EditorFixture f(Layout());
    ScriptedMessages messages;
    TFm_RptSubjAdd e(f.option);
    e.show();
    // A press and release without moving selects only.
    Drag(e.Panels[2], {10, 10}, e.Panels[2], {12, 12});
    EXPECT_EQ(e.Current(), 2);
    EXPECT_FALSE(e.Changed());
    // 금액 dropped onto 코드 goes before it; 코드 dragged into the empty
    // excluded strip.
    Drag(e.Panels[2], {10, 10}, e.Panels[0], {5, 5});
    EXPECT_EQ(Strip(e, SubjStrip::Printed), (std::vector<int>{2, 0, 1}));
    Drag(e.Panels[0], {10, 10}, e.c_pnl_Exp, {300, 10});
    EXPECT_EQ(Strip(e, SubjStrip::Excluded), (std::vector<int>{0}));
    EXPECT_EQ(e.Layout.items[0].line, 11);

    // The right edge: below 10 pixels refused with the warning, else percent.
    QWidget* name = e.Panels[1];
    const int edge = name->width() - 2;
    Drag(name, {edge, 10}, name, {5, 10});
    EXPECT_EQ(messages.texts().back(), "더이상 항목의 너비를 줄일 수 없습니다.");
    EXPECT_EQ(e.Layout.items[1].width, 1); // 13 pixels of 660
    Drag(name, {name->width() - 1, 10}, name, {200, 10});
    EXPECT_EQ(e.Layout.items[1].width, 30);
    EXPECT_EQ(e.c_Ned_SubjWidth->Value(), 30);
    vyntest::SaveShot(e.grab(), u"rptsubjadd-moved.png"_qs);
    e.hide();
}

TEST(RptSubjWindow, CloseAsksResetRestoresAndFixedLayoutsRefuse) {
    EditorFixture f(Layout());
    ScriptedMessages messages;
    {
        TFm_RptSubjAdd e(f.option);
        EXPECT_TRUE(e.DropItem(0, SubjStrip::Excluded, -1));
        messages.QueueAnswer(MsgButton::Cancel);
        e.c_spb_close->click(); // stays
        EXPECT_TRUE(e.Changed());
        messages.QueueAnswer(MsgButton::Yes);
        e.c_spb_close->click(); // saves
        EXPECT_FALSE(e.Changed());
        EXPECT_EQ(messages.texts().back(), "저장하시겠습니까?");
    }
    EXPECT_EQ(GetRptField(kFLine, GetRptInfoValue(f.Stored(), FSpecKey(1)), ""), "11");
    {
        TFm_RptSubjAdd e(f.option);
        EXPECT_EQ(Strip(e, SubjStrip::Excluded), (std::vector<int>{0}));
        messages.QueueAnswer(MsgButton::No);
        e.c_spb_New->click(); // not confirmed: nothing happens
        EXPECT_EQ(Strip(e, SubjStrip::Excluded), (std::vector<int>{0}));
        messages.QueueAnswer(MsgButton::Yes);
        e.c_spb_New->click();
        EXPECT_EQ(messages.texts().back(), "모든 정보가 초기화 되었습니다.");
        EXPECT_TRUE(Strip(e, SubjStrip::Excluded).empty());
        EXPECT_EQ(GetRptField(kFLine, GetRptInfoValue(f.option.State.memo, FSpecKey(1)), ""), "1");
    }
    EXPECT_EQ(GetRptField(kFLine, GetRptInfoValue(f.Stored(), FSpecKey(1)), ""), "1");

    // The option dialog's button opens the editor modally.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* e = dynamic_cast<TFm_RptSubjAdd*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        opened = true;
        e->c_spb_close->click();
    });
    ASSERT_TRUE(f.option.c_bbt_PrintStyle->isEnabled());
    f.option.c_bbt_PrintStyle->click();
    EXPECT_TRUE(opened);

    // USEROPT part 1 "0": items fixed; part 2 "0": no editor.
    SetRptInfoValue(f.option.State.memo, kUserOpt, "0|1|");
    {
        TFm_RptSubjAdd e(f.option);
        EXPECT_EQ(e.c_lbl_Main->text(), u"출력항목 (항목 고정)"_qs);
        EXPECT_FALSE(e.c_pnl_Exp->isVisibleTo(&e));
        EXPECT_FALSE(e.DropItem(0, SubjStrip::Printed, 2));
    }
    SetRptInfoValue(f.option.State.memo, kUserOpt, "1|0|");
    EXPECT_FALSE(OpenRptSubjEditor(f.option));
}
