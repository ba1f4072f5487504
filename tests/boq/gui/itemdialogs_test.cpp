// The small item dialogs offscreen over fixture projects: each is prepared,
// shown, OK pressed, and its work is found in the tables; a picture of each.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "boq/enginefixture.h"
#include "boq/gui/itemdialogs.h"
#include "controls/numedit.h"
#include "core/codescheme.h"
#include "platform/gui/qtext.h"

namespace vyn {
namespace {

using namespace enginetest;

class ItemDialogs : public EngineTest {
protected:
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        p1 = &Project(1, Codes({"A1"}));
        p2 = &Project(2, Codes({"A1"}));
        AddLine(*p1, TblNCode1, "A1", 10, "M1");
        AddLine(*p2, TblNCode1, "A1", 20, "M2");
        AddRow(*p1, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
        AddRow(*p1, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND"), S("F_SIZE", "FINE")});
        AddRow(*p2, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND")});
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), PadCode("A1") + SeqText5(10)));
    }
    static void Shot(QWidget& w, const char* name) {
        w.show();
        const QImage shot = w.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (const char* out = std::getenv("VYN_SHOT_DIR"))
            shot.save(QString::fromLocal8Bit(out) + "/" + name + ".png");
    }
};

TEST_F(ItemDialogs, EachRunsOnOk) {
    {
        TFm_SubReplace d;
        ASSERT_TRUE(d.InitSubReplace(*p1, ClassN));
        d.FormShow();
        EXPECT_EQ(d.C_Edt_Code1->text(), QStringLiteral("M1"));
        EXPECT_EQ(d.C_Edt_Des1->text(), QStringLiteral("CEMENT "));
        d.C_Edt_Code->setText(QStringLiteral("m2"));
        Shot(d, "subreplace");
        d.C_Bbt_Ok->click();
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Lines(*p1, TblNCode1, "A1"), std::vector<std::string>{"10 SAND"});
    }
    {
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode2), PadCode("A1")));
        TFm_SelfCopy d;
        ASSERT_TRUE(d.InitSelfCopy(*p1, ClassN, "FILE2"));
        d.FormShow();
        EXPECT_EQ(d.C_Cmb_Project->count(), 2);
        EXPECT_FALSE(d.C_Ned_Seq->isVisibleTo(&d));
        d.C_Edt_Code->setText(QStringLiteral("A2"));
        Shot(d, "selfcopy");
        d.C_Bbt_Ok->click();
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Lines(*p1, TblNCode1, "A2"), std::vector<std::string>{"10 SAND"});
    }
    {
        KeyList keys;
        keys.items = {PadCode("A1")};
        TFM_NaeIlUpdate d;
        ASSERT_TRUE(d.InitNaeIlUpdate(*p1, keys, ClassN));
        d.FormShow();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf16(u"내역서 일괄갱신"));
        Shot(d, "naeilupdate");
        msgs->QueueAnswer(MsgButton::Ok);
        d.C_Bbt_Ok->click();
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Lines(*p1, TblNCode1, "A1"), std::vector<std::string>{"20 LINE 20"});
    }
    {
        TFM_SubCopy d;
        ASSERT_TRUE(d.InitSubCopy(*p2, ClassN, {"N" + PadCode("A1") + SeqText5(20)}));
        d.FormShow();
        EXPECT_EQ(d.C_Chk_SubCode->text(), QString::fromUtf16(u"[A1             20]의 하위"));
        EXPECT_EQ(d.C_Cmb_Project->itemText(0), QStringLiteral("자동 Search"));
        Shot(d, "subcopy");
        d.C_Bbt_Ok->click(); // P2 holds M2 already: nothing to copy
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Texts().back(), "총 0개 복사되었습니다.");
    }
}

} // namespace
} // namespace vyn
