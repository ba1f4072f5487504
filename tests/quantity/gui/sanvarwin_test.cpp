// The global-variable windows offscreen: the list opened on a project
// without a table, entries typed into the entry dialog (refusals keep it
// open), modify, delete, the copy dialog, the keys; PNGs of each window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "boq/enginefixture.h"
#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "grabpng.h"
#include "platform/gui/qtext.h"
#include "quantity/gui/sanvarwin.h"

namespace {

using namespace vyn;
using namespace enginetest;
using quantitytest::GrabPng;

// One answer for the entry dialog. The value stays text even for a number, so that a test can type
// one the dialog must refuse, and `numeric` decides which radio button and which value edit it
// goes to.
struct Typed {
    QString name;
    bool numeric = true;
    QString value;
    QString description;
};

class SanVarWindows : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        vyn::InstallButtonEnterKeys(qApp); // as the program does
    }
    // Entry dialogs answered in turn: typed into, then 저 장.
    std::vector<Typed> entries;
    // The name each entry dialog held when it opened, taken before anything is typed, so a test
    // can tell what the window itself had filled in.
    std::vector<std::string> shownNames;

    // Replaces the window's modal call, so no nested event loop waits for a user. The lambda shows
    // the dialog, fills it, clicks its button and hands back the dialog's result. It keeps a
    // pointer to the fixture, which outlives the window made inside a test.
    void Answer(TFM_SanVar& w) {
        w.ShowModal = [this](QDialog& d) {
            if (auto* in = dynamic_cast<TFM_VarInput*>(&d)) {
                shownNames.push_back(in->C_Edt_VarName->Cp949Text());
                // An entry dialog beyond the queued answers counts as cancelled.
                if (entries.empty()) return int(QDialog::Rejected);
                // Copied, not referenced, because the erase below removes the element.
                const Typed t = entries.front();
                entries.erase(entries.begin());
                // Shown before it is filled, and the kind is chosen before the value, since the
                // kind decides which of the two value edits is visible.
                in->show();
                (t.numeric ? in->C_Rbt_FValue : in->C_Rbt_SValue)->setChecked(true);
                in->C_Edt_VarName->setText(t.name);
                if (t.numeric)
                    in->C_Nbe_FValue->setText(t.value);
                else
                    in->C_Edt_SValue->setText(t.value);
                in->C_Edt_VarSta->setText(t.description);
                GrabPng(in, t.numeric ? "sanvar_input_number" : "sanvar_input_text");
                QTest::mouseClick(in->C_Bbt_Save, Qt::LeftButton);
                // After a refused save the dialog is still open and its result is still the
                // initial 0, which is Rejected, so the window adds nothing.
                return in->result();
            }
            if (auto* copy = dynamic_cast<TFM_GlobalCopy*>(&d)) {
                copy->show();
                GrabPng(copy, "sanvar_copy");
                QTest::mouseClick(copy->C_Bbt_Ok, Qt::LeftButton);
                return copy->result();
            }
            return int(QDialog::Rejected);
        };
    }
    // Lists "name=value" in the table's current order. Numbers go through std::to_string, which
    // writes six decimals, so 1.5 reads "1.500000". The walk leaves the table at its end, which is
    // why the test goes back to the top before it works on the current row.
    std::vector<std::string> Names(TFM_SanVar& w) {
        std::vector<std::string> v;
        TVynTable& t = w.List().Table();
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            v.push_back(w.List().Current().name + "=" +
                        (w.List().Current().type == 'N' ? std::to_string(w.List().Current().fvalue)
                                                        : w.List().Current().svalue));
        return v;
    }
};

// One list carried through all steps, so each expectation builds on the rows the step before it
// left.
TEST_F(SanVarWindows, EnterModifyDeleteAndCopy) {
    TProjInfo& p = Project(1);
    TProjInfo& other = Project(2);
    {
        // The block ends this list before the window comes to copy from the same project.
        TSanVarList src;
        ASSERT_TRUE(src.Open(other.ProjPath));
        ASSERT_TRUE(src.Add({"WIDTH", 'N', 2.5, "", ""}));
    }
    TFM_SanVar w;
    Answer(w);
    ASSERT_TRUE(w.SetProject(p));
    ASSERT_TRUE(w.FormShow());
    EXPECT_FALSE(FindFileNoCase(p.ProjPath, "SANVAR.DBF").empty());
    w.show();

    // Refused first (an amount variable, then too big a number), then saved.
    entries = {{"ma", true, "1", ""},
               {"BIG", true, "10000000000", ""},
               {"RATE", true, "1.5", QString::fromUtf16(u"할증률")},
               {"NAME", false, QString::fromUtf16(u"콘크리트"), ""}};
    // Each click takes one queued entry. The first two are refused, so four clicks leave two rows.
    w.C_Sbt_AddClick();
    EXPECT_EQ(Texts().back(), "금액변수는 선언할 수 없습니다.");
    w.C_Sbt_AddClick();
    EXPECT_EQ(Texts().back(),
              "변수값은 -99,999,999.999999에서 999,999,999.999999 사이로 입력하십시오.");
    w.C_Sbt_AddClick();
    w.C_Sbt_AddClick();
    // NAME comes before RATE although it was entered later: the list stands in name order.
    EXPECT_EQ(Names(w),
              (std::vector<std::string>{"NAME=" + vyntest::Cp949(u8"콘크리트"), "RATE=1.500000"}));
    // A duplicate name: the message, nothing added.
    entries = {{"rate", true, "2", ""}};
    // The lower-case "rate" collides with the stored RATE, so a difference in case does not make a
    // new name.
    QTest::keyClick(w.C_Dbg_SanVar, Qt::Key_F6);
    EXPECT_EQ(Texts().back(), "같은 이름의 변수명이 존재합니다.");
    EXPECT_EQ(Names(w).size(), 2u);

    // Modify the current row (NAME): the dialog comes filled with it.
    w.List().Table().GoTop();
    entries = {{"NAME2", false, "X", ""}};
    QTest::keyClick(w.C_Dbg_SanVar, Qt::Key_F7);
    EXPECT_EQ(shownNames.back(), "NAME");
    EXPECT_EQ(Names(w), (std::vector<std::string>{"NAME2=X", "RATE=1.500000"}));
    GrabPng(&w, "sanvar_list");

    // Copy from P2.
    w.C_Spt_CopyClick();
    // The copy dialog is accepted as it opens, with nothing chosen by hand, and adds P2's row to
    // those already here.
    EXPECT_EQ(Names(w), (std::vector<std::string>{"NAME2=X", "RATE=1.500000", "WIDTH=2.500000"}));

    // Delete the current row after Yes.
    w.List().Table().GoTop();
    // Queued ahead of the key, because the question is asked and answered while the key is being
    // handled.
    msgs->QueueAnswer(MsgButton::Yes);
    QTest::keyClick(w.C_Dbg_SanVar, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Texts().back(), "전역변수 NAME2 를 삭제하시겠습니까?");
    EXPECT_EQ(Names(w).size(), 2u);

    // Escape must close the table as well as the window.
    QTest::keyClick(w.C_Dbg_SanVar, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.List().Table().Active());
}

TEST_F(SanVarWindows, EntryDialogKeysAndKinds) {
    TFM_VarInput d;
    d.show();
    // A widget reports focus only in the active window, so the focus checks below depend on this.
    QApplication::setActiveWindow(&d);
    d.C_Edt_VarName->setFocus();
    // Fourteen letters are typed and the edit keeps the first ten.
    QTest::keyClicks(d.C_Edt_VarName, "abcdefghijklmn");
    EXPECT_EQ(d.C_Edt_VarName->Cp949Text(), "abcdefghij");
    QTest::keyClick(d.C_Edt_VarName, Qt::Key_Return);
    EXPECT_TRUE(d.C_Nbe_FValue->hasFocus());
    // hasFocus() also answers for a focus proxy, so the key is sent to the widget that really
    // holds the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(d.C_Edt_VarSta->hasFocus());
    // Changing the kind swaps the visible value edit, and Enter from the name must then lead to
    // the text edit instead of the number.
    d.C_Rbt_SValue->setChecked(true);
    EXPECT_FALSE(d.C_Nbe_FValue->isVisible());
    EXPECT_TRUE(d.C_Edt_SValue->isVisible());
    d.C_Edt_VarName->setFocus();
    QTest::keyClick(d.C_Edt_VarName, Qt::Key_Return);
    EXPECT_TRUE(d.C_Edt_SValue->hasFocus());
    QTest::keyClick(d.C_Edt_SValue, Qt::Key_Return);
    EXPECT_TRUE(d.C_Edt_VarSta->hasFocus());
    QTest::keyClick(d.C_Edt_VarSta, Qt::Key_Return);
    EXPECT_TRUE(d.C_Bbt_Save->hasFocus());
    QTest::keyClick(d.C_Bbt_Save, Qt::Key_Return);
    // The text value was left empty, and the entry is accepted all the same.
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(d.Result().type, 'S');
    EXPECT_EQ(d.Result().fvalue, 0);

    TFM_VarInput e;
    e.show();
    // QH1 is a name the dialog refuses as taken by another calculation. Done() stays false after
    // the refusal and also after Alt+X, so it tells a saved entry from a dialog that was merely
    // closed.
    e.SetValues("QH1", "", 'N', 3, "");
    e.C_Bbt_SaveClick();
    EXPECT_FALSE(e.Done());
    EXPECT_EQ(Texts().back(), "중기사용료에서 사용하는 변수입니다.\r다른 이름으로 입력하십시오.");
    QTest::keyClick(e.C_Edt_VarName, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.Done());
}

// The keys go where a user types: the list's grid as it opens (F6 adds),
// the entry dialog's name edit, Enter on to the value.
TEST_F(SanVarWindows, KeysStartInTheGridAndTheName) {
    TProjInfo& p = Project(1);
    TFM_SanVar w;
    ASSERT_TRUE(w.SetProject(p));
    ASSERT_TRUE(w.FormShow());
    // Sets no focus itself: the keys go to whatever widget has it, so a wrong starting field would
    // put the name in the wrong place.
    w.ShowModal = [](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        QTest::keyClicks(QApplication::focusWidget(), "LEN");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "2");
        QTest::mouseClick(static_cast<TFM_VarInput&>(d).C_Bbt_Save, Qt::LeftButton);
        return d.result();
    };
    w.show();
    QApplication::setActiveWindow(&w);
    // An ASSERT, because the next line sends a key to this widget.
    ASSERT_EQ(QApplication::focusWidget(), w.C_Dbg_SanVar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(Names(w), (std::vector<std::string>{"LEN=2.000000"}));
}

TEST_F(SanVarWindows, CopyNeedsAnotherProject) {
    TProjInfo& p = Project(1);
    TFM_SanVar w;
    Answer(w);
    w.SetProject(p);
    ASSERT_TRUE(w.FormShow());
    // Only one project is open, so there is no source to offer, and the message must be the only
    // box.
    w.C_Spt_CopyClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{"갱신해올 대상이 없습니다."});
}

} // namespace
