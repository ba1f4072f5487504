// The colour and font pickers and the two report font dialogs.

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/gui/numedit.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptfontdlg.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/rptfontvalue.h"
#include "reports/framework/rptmemo.h"
#include "support/enterwalk.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

// 굴림체 and 돋움 in CP949.
const std::string kGulimChe = "\xB1\xBC\xB8\xB2\xC3\xBC";
const std::string kDotum = "\xB5\xB8\xBF\xF2";

void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(RptPickers, ColourComboTakesOnlyItsSixteenColours) {
    TvqColorComboBox box;
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetColorValue(8388608);
    EXPECT_EQ(box.currentText(), u"Navy"_qs);
    EXPECT_EQ(box.ColorValue(), 8388608u);
    box.SetColorValue(0x123456); // not one of them: nothing changes
    EXPECT_EQ(box.ColorValue(), 8388608u);
    EXPECT_EQ(changes, 1);
    box.activated(9); // a click on Red
    EXPECT_EQ(box.ColorValue(), 0x0000FFu);
}

TEST(RptPickers, FontComboHoldsInstalledAndStoredFaces) {
    TvqFontComboBox box;
    // The installed stand-in and the stored faces it prints, each once, sorted.
    EXPECT_GE(box.findText(u"NanumGothicCoding"_qs), 0);
    EXPECT_GE(box.findText(QStringFromCp949(kGulimChe)), 0);
    EXPECT_GE(box.findText(u"GulimChe"_qs), 0);
    for (int i = 1; i < box.count(); ++i)
        EXPECT_LT(box.itemText(i - 1).compare(box.itemText(i), Qt::CaseInsensitive), 0)
            << box.itemText(i).toStdString();
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetFontName(u"gulimche"_qs);
    EXPECT_EQ(box.GetFontName(), u"GulimChe"_qs);
    box.SetFontName(u"No Such Face"_qs);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(box.GetFontName().isEmpty());
    EXPECT_EQ(changes, 2);
    // Rebuilding for other options keeps the chosen face.
    box.SetFontName(u"NanumGothicCoding"_qs);
    box.SetOptions(TvqFontComboBox::ScalableOnly);
    EXPECT_EQ(box.GetFontName(), u"NanumGothicCoding"_qs);

    EXPECT_TRUE(RptFacePrintable(QStringFromCp949(kGulimChe)));
    EXPECT_TRUE(RptFacePrintable(u"NanumGothic"_qs));
    EXPECT_FALSE(RptFacePrintable(u"No Such Face"_qs));
    EXPECT_FALSE(RptFacePrintable(QString()));
}

TEST(RptFontDialog, ChoicesAreStoredOnlyByOk) {
    ScriptedMessages messages;
    std::string value = kGulimChe + "|10|80|0|129|";
    bool changed = false;
    TFm_RptFontDlg dlg;
    dlg.ClassInit(value, changed);
    EXPECT_EQ(dlg.FontComboBox->GetFontName(), QStringFromCp949(kGulimChe));
    EXPECT_EQ(dlg.c_Ned_FontSize->text(), u"10"_qs);
    EXPECT_EQ(dlg.ColorComboBox->currentText(), u"Black"_qs);
    vyntest::SaveShot(dlg.grab(), u"rptfontdlg.png"_qs);
    dlg.show();
    EXPECT_EQ(vyntest::CheckNumberEditsMoveOnByEnter(&dlg), 2); // size and width move on
    EXPECT_EQ(value, kGulimChe + "|10|80|0|129|");

    dlg.ColorComboBox->activated(4); // Navy
    dlg.FontComboBox->setCurrentIndex(dlg.FontComboBox->findText(QStringFromCp949(kDotum)));
    dlg.FontComboBox->activated(dlg.FontComboBox->currentIndex());
    dlg.c_ned_FontWidth->setText(u"90"_qs);
    PressEnter(dlg.c_ned_FontWidth);
    EXPECT_EQ(RptFontSampleOf(dlg.Value()).width, 9); // 45 × 20 / 100
    // A size typed without Enter leaves the sample, yet OK stores it.
    dlg.c_Ned_FontSize->setText(u"12"_qs);
    EXPECT_EQ(RptFontSampleOf(dlg.Value()).height, 20);
    EXPECT_EQ(value, kGulimChe + "|10|80|0|129|"); // nothing stored before OK
    dlg.c_btn_SaveClick();
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, kDotum + "|12|90|8388608|1|");
    EXPECT_TRUE(messages.shown().empty());

    std::string cancelled = value;
    bool cancelChanged = false;
    TFm_RptFontDlg again;
    again.ClassInit(cancelled, cancelChanged);
    again.ColorComboBox->activated(9);
    again.c_btn_Cancel->click();
    EXPECT_FALSE(cancelChanged);
    EXPECT_EQ(cancelled, value);
}

TEST(RptFontDialog, UnknownFaceAndColourAreKept) {
    // A face that is neither installed nor mapped and a colour outside the
    // sixteen: the lists show no selection and OK keeps both.
    std::string value = "Old Printer Face|9|100|1193046|129|";
    bool changed = false;
    TFm_RptFontDlg dlg;
    dlg.ClassInit(value, changed);
    EXPECT_EQ(dlg.FontComboBox->currentIndex(), -1);
    EXPECT_EQ(dlg.ColorComboBox->currentIndex(), -1);
    dlg.c_btn_SaveClick();
    EXPECT_EQ(value, "Old Printer Face|9|100|1193046|1|");
}

TEST(RptFontDialog, ApprovalFontKeepsTheAlignment) {
    ScriptedMessages messages;
    struct Case {
        const char* stored;
        int shown;
        int chosen;
        const char* after;
    } cases[] = {
        {"|11|80|0|129|c|", 1, -1, "C"},
        {"|11|80|0|129|", 0, 2, "R"},
        {"|11|80|0|129|R|", 2, 0, "L"},
    };
    for (const Case& c : cases) {
        std::string value = kGulimChe + c.stored;
        bool changed = false;
        TFm_GabJiFont dlg;
        dlg.ClassInit(value, changed);
        EXPECT_EQ(dlg.Order->currentIndex(), c.shown) << c.stored;
        if (c.chosen >= 0) dlg.Order->setCurrentIndex(c.chosen);
        if (c.chosen == 0) vyntest::SaveShot(dlg.grab(), u"gabjifont.png"_qs);
        dlg.c_btn_SaveClick();
        EXPECT_EQ(GetRptField(6, value, ""), c.after) << c.stored;
        EXPECT_EQ(GetRptField(1, value, ""), kGulimChe);
    }
    // The face is checked as it changes: a mapped face is taken at once.
    std::string value = kGulimChe + "|11|80|0|129|L|";
    bool changed = false;
    TFm_GabJiFont dlg;
    dlg.ClassInit(value, changed);
    dlg.FontComboBox->setCurrentIndex(dlg.FontComboBox->findText(QStringFromCp949(kDotum)));
    EXPECT_EQ(GetRptField(1, dlg.Value(), ""), kDotum);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(RptFontDialog, OptionDialogFontButtonWritesFont) {
    ScriptedMessages messages;
    Tfm_RptOption option;
    SetRptInfoValue(option.State.memo, kFont, kGulimChe + "|10|80|0|129|");
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* font = dynamic_cast<TFm_RptFontDlg*>(dlg);
        ASSERT_NE(font, nullptr);
        font->ColorComboBox->activated(4);
        font->c_btn_Save->click();
    });
    option.c_spb_Font->click();
    EXPECT_EQ(GetRptInfoValue(option.State.memo, kFont), kGulimChe + "|10|80|8388608|1|");
}
