#include "platform/gui/qtext.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

TEST(QtPlatform, MessageBackendInstallsAndNeverBlocksOffscreen) {
    MessageBackend* previous = &CurrentMessageBackend();
    InstallQtMessageBackend();
    EXPECT_NE(dynamic_cast<QtMessages*>(&CurrentMessageBackend()), nullptr);
    // No screen here: the boxes fall back to stderr and the default answer.
    EXPECT_EQ(Ask(MsgKind::Question, "계속할까요?", MsgButtons::YesNo, MsgButton::No),
              MsgButton::No);
    EXPECT_EQ(ChooseOpenFile("열기", "/tmp", "DBF|*.dbf"), std::nullopt);
    SetMessageBackend(previous);
}

TEST(QtPlatform, TextAndFiltersConvert) {
    EXPECT_EQ(QStringFromCp949("내역서 A"), QString::fromUtf16(u"내역서 A"));
    EXPECT_EQ(Cp949FromQString(QString::fromUtf16(u"자재 1")), "자재 1");
    EXPECT_EQ(Cp949FromQString(QString::fromUtf16(u"x\U0001F600")), "x?");
    EXPECT_EQ(QtFileFilter("DBF 파일 (*.dbf)|*.dbf|모든 파일|*.*"),
              QString::fromUtf16(u"DBF 파일 (*.dbf) (*.dbf *.DBF);;모든 파일 (*)"));
    EXPECT_EQ(QtFileFilter(""), QString());
}

TEST(QtPlatform, InputModeIsAHintOnTheWidget) {
    QLineEdit edit;
    edit.setInputMethodHints(Qt::ImhNoAutoUppercase);
    ApplyInputHint(&edit, InputMode::English);
    EXPECT_EQ(edit.inputMethodHints(), Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    ApplyInputHint(&edit, InputMode::Unknown);
    EXPECT_EQ(edit.inputMethodHints(), Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    ApplyInputHint(&edit, InputMode::Hangul);
    EXPECT_EQ(edit.inputMethodHints(), Qt::ImhNoAutoUppercase);

    InputModeBackend* previous = SetInputModeBackend(nullptr);
    InstallQtInputMode();
    SetInputMode(InputMode::English); // no focus widget: only recorded
    EXPECT_EQ(CurrentInputMode(), InputMode::English);
    SetInputModeBackend(previous);
}

} // namespace
