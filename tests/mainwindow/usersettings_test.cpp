/*
 * Works the settings dialog through its controls and compares three places afterwards: the global
 * UserConfig record, the User.INI file and the columns derived from the record. The dialog loads
 * from the record when it is built, so tests set UserConfig first and construct the dialog after
 * that. OK carries the controls into the record and the file, while Cancel and Esc must leave both
 * alone. The record is shared by the whole process, so the fixture resets it before and after each
 * test.
 */
#include "mainwindow/usersettings.h"

#include "controls/numedit.h"
#include "controls/usercolumns.h"
#include "core/userconfig.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/enterwalk.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

// The program folder is a fresh temporary folder for each test.
class UserSettingsTest : public testing::Test {
protected:
    void SetUp() override { UserConfig = TUserConfig{}; }
    void TearDown() override { UserConfig = TUserConfig{}; }
    std::filesystem::path Ini() const { return dir_.path() / "User.INI"; }

    vyntest::TempHome dir_;
};

// Clears a line edit and types the text; Korean arrives as the input method
// commits it.
void Retype(QLineEdit* edit, const QString& text) {
    edit->clear();
    // Key clicks are made from single Latin characters, so text with even one other character,
    // such as a drive letter before a Korean folder name, is sent whole as one input method
    // commit. Empty text counts as ASCII and simply leaves the field cleared.
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

TEST_F(UserSettingsTest, ChangesOnEveryPageAreSavedByOk) {
    // The file starts with a section the dialog has no control for and with a SAVEOP other than
    // the one OK writes. Binary mode keeps the CR LF pairs exactly as given.
    std::ofstream(Ini(), std::ios::binary) << "[DRIVEMAP]\r\nC=data/c\r\n[FIND]\r\nSAVEOP=7\r\n";
    // These values are put in the record and not in the file, so seeing them in the controls shows
    // where the dialog loads from.
    UserConfig.Company = "OLD";
    UserConfig.OPDecimal = 4;
    TFM_UserConfig dlg;
    std::vector<bool> treeCalls;
    dlg.OnProjTree = [&](bool on) { treeCalls.push_back(on); };
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("환경 설정"));
    EXPECT_EQ(dlg.IniFile(), Ini());

    // Loaded from the record, first page shown.
    EXPECT_EQ(dlg.C_Pgs_Pages->currentWidget(), dlg.C_Pnl_Gibon);
    EXPECT_EQ(dlg.C_Edt_Company->text(), QStringLiteral("OLD"));
    EXPECT_EQ(dlg.C_Edt_Dir->text(), QStringLiteral("C:\\VYN4.3DATA"));
    // isHidden reports the group's own hidden state, whichever page happens to be in front.
    EXPECT_TRUE(dlg.C_Grp_VynDirect->isHidden());
    EXPECT_TRUE(dlg.C_Chk_DspBigo->isChecked());
    EXPECT_TRUE(dlg.C_Chk_ProjTree->isChecked());
    EXPECT_EQ(dlg.C_Cmb_UnitIn->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dlg.NumberEdit1->Value(), 4);
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("절사"));

    // 기본설정
    Retype(dlg.C_Edt_Company, QStringLiteral("(주)대한건설"));
    Retype(dlg.C_Edt_Name, QStringLiteral("홍길동"));
    Retype(dlg.C_Edt_Dir, QStringLiteral("D:\\견적"));
    // 화면설정
    dlg.C_Sbt_Screen->click();
    EXPECT_EQ(dlg.C_Pgs_Pages->currentWidget(), dlg.c_pnl_screen);
    // A check box reacts on its indicator and label, which may end before the middle of a wide
    // widget, so the click goes five pixels from the left edge. Each click reverses the box:
    // DspBigo and ProjTree, seen checked above, end up off.
    for (QCheckBox* b : {dlg.C_Chk_DspNSub, dlg.C_Chk_DspInc, dlg.C_Chk_DspBigo, dlg.C_Chk_DspScode,
                         dlg.C_Chk_DspGSub, dlg.C_Chk_ProjTree})
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
    // 입력환경
    dlg.C_Sbt_Input->click();
    EXPECT_EQ(dlg.C_Pgs_Pages->currentWidget(), dlg.C_Pnl_Input);
    QTest::keyClick(dlg.C_Cmb_CodeIn, Qt::Key_Down); // 영문 -> 한글
    QTest::keyClick(dlg.C_Cmb_UnitIn, Qt::Key_Up);   // None -> 한글
    // 출력환경
    dlg.C_Sbt_Output->click();
    EXPECT_EQ(dlg.C_Pgs_Pages->currentWidget(), dlg.C_Pnl_OutPut);
    Retype(dlg.NumberEdit1, QStringLiteral("3"));
    // End picks the last item of the rounding list, which is stored as OpDecimalRoundUp.
    QTest::keyClick(dlg.ComboBox1, Qt::Key_End);

    dlg.C_Bbt_Ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());

    // Starting from a default record and setting just the expected changes makes the comparison
    // below catch a field that was altered by accident.
    TUserConfig want;
    want.Company = vyntest::Cp949(u8"(주)대한건설");
    want.Name = vyntest::Cp949(u8"홍길동");
    want.DataDir = vyntest::Cp949(u8"D:\\견적");
    // No control was used for this one: OK itself turns the 7 in the file into 1.
    want.SaveOp = 1;
    want.NSub = false;
    want.DspInc = true;
    want.DspBigo = false;
    want.SCode = true;
    want.GSub = false;
    want.ProjTree = false;
    want.InputCode = InputModeHangul;
    want.InputUnit = InputModeHangul;
    want.OPDecimal = 3;
    want.OPDecimalOption = OpDecimalRoundUp;
    EXPECT_TRUE(UserConfig == want);
    EXPECT_TRUE(ReadUserConfig(Ini()) == want);
    // The tree callback is expected once, with the new state, although OK saves many other
    // settings.
    EXPECT_EQ(treeCalls, std::vector<bool>{false});
    TIniFile ini(Ini());
    // Saving keeps what was already in the file under other sections.
    EXPECT_EQ(ini.ReadString("DRIVEMAP", "C", ""), "data/c");
    EXPECT_EQ(ini.ReadString("FIND", "SAVEOP", ""), "1");

    // The grid's optional columns follow the record.
    WorkGridColumnSettings cols = UserColumnSettings();
    // The two boxes that were off and got clicked are now columns; the other five stay off.
    EXPECT_TRUE(cols.DspInc && cols.SCode);
    EXPECT_FALSE(cols.DspBigo || cols.DspQCode || cols.DspUnitK || cols.DspGita || cols.DspPrice);
}

TEST_F(UserSettingsTest, FirstOkCreatesTheFileWithEveryKey) {
    ASSERT_FALSE(std::filesystem::exists(Ini()));
    TFM_UserConfig dlg;
    dlg.show();
    dlg.C_Bbt_Ok->click();
    TIniFile ini(Ini());
    size_t keys = 0;
    for (const std::string& s : ini.ReadSections())
        keys += ini.ReadSection(s).size();
    // The keys are counted over all sections, so a setting added to or dropped from the saved file
    // changes this number.
    EXPECT_EQ(keys, 23u);
    TUserConfig want;
    want.SaveOp = 1;
    EXPECT_TRUE(ReadUserConfig(Ini()) == want);
    EXPECT_TRUE(UserConfig == want);
}

TEST_F(UserSettingsTest, AFractionalDecimalCountKeepsTheOldOne) {
    UserConfig.OPDecimal = 5;
    TFM_UserConfig dlg;
    dlg.show();
    Retype(dlg.C_Edt_Name, QStringLiteral("kim"));
    // The text is set directly instead of being typed, so it reaches OK as 2.5 however the field
    // treats a typed point.
    dlg.NumberEdit1->setText(QStringLiteral("2.5"));
    dlg.C_Bbt_Ok->click();
    EXPECT_EQ(UserConfig.OPDecimal, 5);
    // The unusable count holds back just its own field; the name entered beside it is still saved.
    EXPECT_EQ(UserConfig.Name, "kim");
    EXPECT_EQ(ReadUserConfig(Ini()).OPDecimal, 5);
}

TEST_F(UserSettingsTest, CancelAndEscChangeNothing) {
    UserConfig.Name = "lee";
    // A copy is needed because the dialog works on the global record itself.
    const TUserConfig before = UserConfig;
    struct Case {
        const char* what;
        std::function<QWidget*(TFM_UserConfig&)> control;
        // Tells whether Esc in that control closes the dialog. Where it does not, the dialog must
        // still be open and is then left by Cancel.
        bool closes;
    };
    const Case cases[] = {
        {"edit", [](TFM_UserConfig& d) { return d.C_Edt_Name; }, true},
        {"input list", [](TFM_UserConfig& d) { return d.C_Cmb_BigoIn; }, true},
        {"check box", [](TFM_UserConfig& d) { return d.C_Chk_DspGita; }, true},
        {"form", [](TFM_UserConfig& d) { return &d; }, true},
        {"facility-code box", [](TFM_UserConfig& d) { return d.C_Chk_DspScode; }, false},
        {"VYN Direct box", [](TFM_UserConfig& d) { return d.C_Chk_ShowVynDirect; }, false},
        {"decimals", [](TFM_UserConfig& d) { return d.NumberEdit1; }, false},
        {"rounding list", [](TFM_UserConfig& d) { return d.ComboBox1; }, false},
        {"ok button", [](TFM_UserConfig& d) { return d.C_Bbt_Ok; }, false},
    };
    for (const Case& c : cases) {
        TFM_UserConfig dlg;
        dlg.show();
        // Two changes are made before leaving, so that there is something which could wrongly be
        // kept.
        Retype(dlg.C_Edt_Name, QStringLiteral("park"));
        dlg.C_Chk_DspGita->setChecked(true);
        QTest::keyClick(c.control(dlg), Qt::Key_Escape);
        EXPECT_EQ(dlg.isVisible(), !c.closes) << c.what;
        if (dlg.isVisible()) dlg.C_Bbt_Cancel->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.what;
        EXPECT_FALSE(dlg.isVisible()) << c.what;
    }
    EXPECT_TRUE(UserConfig == before);
    // The file did not exist before, so its absence shows that none of the nine rounds wrote
    // anything.
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(UserSettingsTest, PagesAreReachedFromTheKeyboard) {
    TFM_UserConfig dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    vyntest::SaveShot(dlg.grab(), QStringLiteral("usersettings.png"));
    auto page = [&] { return dlg.C_Pgs_Pages->currentIndex(); };
    // Keys go to whatever holds the focus, as a user's would, so each step also depends on where
    // the step before left it.
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    };
    ASSERT_EQ(page(), TFM_UserConfig::PageGibon);
    // The steps run on from each other, starting at the first page. Going forward from the last
    // page wraps to the first and going back from the first wraps to the last; the Alt digits
    // count pages from 1, so Alt+2 is PageScreen.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, TFM_UserConfig::PageScreen},
        {Qt::Key_PageDown, Qt::ControlModifier, TFM_UserConfig::PageInput},
        {Qt::Key_Tab, Qt::ControlModifier, TFM_UserConfig::PageOutput},
        {Qt::Key_Tab, Qt::ControlModifier, TFM_UserConfig::PageGibon}, // round again
        {Qt::Key_PageUp, Qt::ControlModifier, TFM_UserConfig::PageOutput},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, TFM_UserConfig::PageInput},
        {Qt::Key_2, Qt::AltModifier, TFM_UserConfig::PageScreen},
        {Qt::Key_4, Qt::AltModifier, TFM_UserConfig::PageOutput},
        {Qt::Key_1, Qt::AltModifier, TFM_UserConfig::PageGibon},
    };
    for (const auto& s : steps) {
        press(s.key, s.mods);
        EXPECT_EQ(page(), s.page) << s.key;
        // The page's first control takes the focus, so typing goes on there.
        EXPECT_TRUE(dlg.C_Pgs_Pages->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    }
    // Enter in the decimals moves on.
    press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(vyntest::CheckNumberEditsMoveOnByEnter(&dlg), 1);
    // Enter in a number field must move on without also pressing the dialog's OK button.
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(UserSettingsTest, OddRecordValuesAreKeptWhenTheirControlIsLeftAlone) {
    UserConfig.InputDes = 7; // no such item: the list shows nothing
    TFM_UserConfig dlg;
    dlg.show();
    // With no matching item the index is -1, and OK must not store that over the 7.
    EXPECT_EQ(dlg.C_Cmb_DesIn->currentIndex(), -1);
    dlg.C_Bbt_Ok->click();
    EXPECT_EQ(UserConfig.InputDes, 7);
}

TEST_F(UserSettingsTest, AFailedWriteIsReported) {
    // The folder named here does not exist, so the settings file cannot be created in it. This has
    // to be set before the dialog is built and OK is pressed.
    setenv("VYN_HOME", (dir_.path() / "missing").c_str(), 1);
    vyn::ScriptedMessages script;
    TFM_UserConfig dlg;
    dlg.show();
    Retype(dlg.C_Edt_Company, QStringLiteral("x"));
    dlg.C_Bbt_Ok->click();
    // The record takes the new value even though the file could not be written.
    EXPECT_EQ(UserConfig.Company, "x");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MsgKind::Error);
    // rfind with position 0 tests for a prefix: the message has to begin with the file's path
    // followed by a carriage return.
    EXPECT_EQ(script.shown()[0].text.rfind(PathText(dlg.IniFile()) + "\r", 0), 0u);
}

} // namespace
