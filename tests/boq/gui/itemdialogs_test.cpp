// The small item dialogs offscreen over fixture projects: each is prepared,
// shown, OK pressed, and its work is found in the tables; a picture of each.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "boq/enginefixture.h"
#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/gui/pricetowhere.h"
#include "controls/numedit.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/gui/munjawindow.h"
#include "platform/gui/qtext.h"

namespace vyn {
namespace {

using namespace enginetest;

// Takes each dialog through its preparation call, FormShow and a button click, then reads the
// project tables, the grid or the recorded messages to see what the click did. SetUp builds two
// projects that share item A1 but hold different lines and materials under it, so a copy between
// them can be recognised. The blocks of EachRunsOnOk hand the changed tables on to one another, so
// their order matters. The dialogs that get no key work from the table cursor, which has to be
// placed before their preparation call.
class ItemDialogs : public EngineTest {
protected:
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        p1 = &Project(1, Codes({"A1"}));
        p2 = &Project(2, Codes({"A1"}));
        // The two A1 lines differ in sequence and material, so a later check can tell whose line
        // A1 holds: 10 is project 1's, 20 is project 2's.
        AddLine(*p1, TblNCode1, "A1", 10, "M1");
        AddLine(*p2, TblNCode1, "A1", 20, "M2");
        AddRow(*p1, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
        AddRow(*p1, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND"), S("F_SIZE", "FINE")});
        AddRow(*p2, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND")});
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), PadCode("A1") + SeqText5(10)));
    }
    // Renders the widget and checks the picture on every run, but writes a PNG only when
    // VYN_SHOT_DIR is set. Nothing here creates that directory.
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
        // Typed in lower case, the code still finds M2: the line takes over that material's
        // description, SAND.
        d.C_Edt_Code->setText(QStringLiteral("m2"));
        Shot(d, "subreplace");
        d.C_Bbt_Ok->click();
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Lines(*p1, TblNCode1, "A1"), std::vector<std::string>{"10 SAND"});
    }
    {
        // The self copy is told the table name FILE2 but not which item, so the item cursor has to
        // stand on A1 first.
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode2), PadCode("A1")));
        TFm_SelfCopy d;
        ASSERT_TRUE(d.InitSelfCopy(*p1, ClassN, "FILE2"));
        d.FormShow();
        EXPECT_EQ(d.C_Cmb_Project->count(), 2);
        // isVisibleTo asks for the state inside the dialog, so the check works although the dialog
        // itself is not on screen yet.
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
        // The question comes up inside the click, so its answer must be queued beforehand.
        msgs->QueueAnswer(MsgButton::Ok);
        d.C_Bbt_Ok->click();
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(Lines(*p1, TblNCode1, "A1"), std::vector<std::string>{"20 LINE 20"});
    }
    {
        TFM_SubCopy d;
        // The key is the letter N, the padded code and the sequence; the check box caption shows
        // it without the N.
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

TEST_F(ItemDialogs, CtrlQOpensTheSpecialCharacters) {
    TFm_SubReplace d;
    ASSERT_TRUE(d.InitSubReplace(*p1, ClassN));
    d.FormShow();
    bool picker = false;
    // The picker is modal, so sendEvent returns only after it closes. The timer is set beforehand
    // and fires inside the picker's event loop, where it notes the window's type and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* opened = QApplication::activeModalWidget();
        picker = qobject_cast<TFM_MunJa*>(opened) != nullptr;
        if (opened) opened->close();
    });
    QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
    QApplication::sendEvent(d.C_Edt_Code, &ctrlQ);
    EXPECT_TRUE(picker);
}

TEST_F(ItemDialogs, CodeChangeAndPostingRunOnOk) {
    {
        AddRow(*p1, TblNCode2, {S("F_CODE", "A2"), S("F_DES", "OTHER")});
        KeyList keys;
        // The keys are given out of order on purpose: the grid lists A1 in row 1 and A2 in row 2.
        // With the header this makes three rows.
        keys.items = {PadCode("A2"), PadCode("A1"), PadCode("GONE")};
        TFM_CodeChAdd d;
        ASSERT_TRUE(d.InitCodeChange(*p1, keys, ClassN));
        d.FormShow();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf16(u"코드변경"));
        EXPECT_FALSE(d.C_Pnl_Top->isVisibleTo(&d)); // the user code only
        TVynGrid* g = d.C_Sgd_CodeCh;
        ASSERT_EQ(g->RowCount(), 3); // a code no longer there gets no row
        EXPECT_EQ(g->CellText(0, 1), "A1");
        EXPECT_EQ(g->CellText(1, 2), "OTHER");
        // Opening the editor on an empty cell proposes the old code.
        g->SetRow(1);
        g->SetCol(3);
        g->ShowEditor();
        EXPECT_EQ(g->CellText(3, 1), "A1");
        // The text goes in as lower case and becomes A9 when the editor closes, so it is read
        // after HideEditor.
        g->SetCellText(3, 1, "a9");
        g->HideEditor();
        EXPECT_EQ(g->CellText(3, 1), "A9");
        // A new code another row already has is refused as existing.
        g->SetCellText(3, 2, "A9");
        Shot(d, "codechange");
        d.BitBtn1->click();
        EXPECT_FALSE(d.Done());
        EXPECT_NE(Texts().back().find("중복되는 코드"), std::string::npos);
        // With its new code blank again, A2 no longer clashes, and the second OK renames A1 alone,
        // together with its line.
        g->SetCellText(3, 2, "");
        d.BitBtn1->click();
        EXPECT_TRUE(d.Done());
        EXPECT_TRUE(Has(*p1, TblNCode2, PadCode("A9")));
        EXPECT_FALSE(Has(*p1, TblNCode2, PadCode("A1")));
        EXPECT_EQ(Lines(*p1, TblNCode1, "A9"), std::vector<std::string>{"10 LINE 10"});
    }
    {
        // Each pass builds a new dialog, so the table names the expected button by member pointer
        // instead of by address.
        struct Case {
            const char* initial;
            QRadioButton* TFM_PriceToWhere::*checked;
        };
        const Case cases[] = {{"M", &TFM_PriceToWhere::C_Rbt_Ma},
                              {"L", &TFM_PriceToWhere::C_Rbt_La},
                              {"E", &TFM_PriceToWhere::C_Rbt_Eq},
                              {"T", &TFM_PriceToWhere::C_Rbt_Lme},
                              {"", &TFM_PriceToWhere::C_Rbt_Lme}};
        for (const Case& c : cases) {
            TFM_PriceToWhere d;
            ASSERT_TRUE(d.InitPriceToWhere(c.initial));
            d.FormShow();
            EXPECT_TRUE((d.*c.checked)->isChecked()) << c.initial;
            if (std::string(c.initial) == "L") Shot(d, "pricetowhere");
            d.C_Bbt_Ok->click();
            EXPECT_TRUE(d.Done());
            // An empty initial value checks the same button as T and also answers "T"; the other
            // initials come back unchanged.
            EXPECT_EQ(d.Answer(), *c.initial ? c.initial : "T");
        }
        TFM_PriceToWhere d;
        d.InitPriceToWhere("M");
        d.FormShow();
        // The choice is changed before Cancel, so the check shows that a changed button alone does
        // not make the dialog count as done.
        d.C_Rbt_Eq->setChecked(true);
        d.C_Bbt_Cancel->click();
        EXPECT_FALSE(d.Done());
    }
}

} // namespace
} // namespace vyn
