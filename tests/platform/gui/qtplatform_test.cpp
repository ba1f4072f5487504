/*
 * Runs the Qt side of the platform layer without a screen: message boxes and choosers, Korean
 * captions and translation, window placement, text conversion and input hints. The message and
 * input mode backends are shared by the whole process, so a test that installs the Qt one keeps
 * the earlier pointer and puts it back at its end. Tests that rely on the Korean translation
 * install it themselves and so do not depend on running order. The widgets need a QApplication to
 * exist before a test body starts.
 */
#include "platform/gui/qtext.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/qttranslation.h"
#include "platform/gui/screenplace.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <fstream>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

TEST(QtPlatform, MessageBackendInstallsAndNeverBlocksOffscreen) {
    // Taken before the install, which replaces the current backend. The last line hands it back,
    // so later tests do not talk to Qt.
    MessageBackend* previous = &CurrentMessageBackend();
    InstallQtMessageBackend();
    // The pointer form of dynamic_cast gives null for another type, so this checks which backend
    // is current without throwing.
    EXPECT_NE(dynamic_cast<QtMessages*>(&CurrentMessageBackend()), nullptr);
    // No screen here: the boxes fall back to stderr and the default answer.
    EXPECT_EQ(Ask(MsgKind::Question, "계속할까요?", MsgButtons::YesNo, MsgButton::No),
              MsgButton::No);
    EXPECT_EQ(ChooseOpenFile("열기", "/tmp", "DBF|*.dbf"), std::nullopt);
    SetMessageBackend(previous);
}

TEST(QtPlatform, BoxesAndDialogsSpeakKorean) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf16(u"확인"),
                    QString::fromUtf16(u"프린터로 인쇄하시겠습니까?\n(아니오: PDF 파일로 저장)"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // button() returns null for a button the box does not have, so every caption checked below
    // must belong to a flag given to the constructor.
    SetKoreanButtonCaptions(box);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf16(u"예"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf16(u"아니오"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf16(u"취소"));
    box.show();
    vyntest::SaveShot(box.grab(), QStringLiteral("msgbox.png"));
    QMessageBox ok(QMessageBox::Information, QString(), QStringLiteral("x"), QMessageBox::Ok);
    SetKoreanButtonCaptions(ok);
    EXPECT_EQ(ok.button(QMessageBox::Ok)->text(), QString::fromUtf16(u"확인"));

    // Qt's own texts (here a file dialog's button) come from its Korean translation.
    ASSERT_TRUE(InstallQtKoreanTranslation());
    // Context and source text must match exactly, ampersand included. Without a loaded
    // translation, translate() returns the English source.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString::fromUtf16(u"열기(&O)"));
}

TEST(QtPlatform, InputBoxShowsItsWholeCaption) {
    // The price-database folder box asks only in its caption.
    const std::string caption = "자재DB를 저장할 디렉토리를 입력하십시오.";
    auto box = PromptDialog(caption, "", "/data/MPS2512");
    box->show();
    QFont bold = box->font();
    // Measured in bold, normally the wider face, so a title bar drawn in bold still fits the
    // caption.
    bold.setBold(true);
    const QFontMetrics title(bold);
    // the caption, and room for the title bar's icon and buttons
    EXPECT_GE(box->width(),
              title.horizontalAdvance(QStringFromCp949(caption)) + 3 * title.height());
    EXPECT_EQ(box->textValue(), QStringLiteral("/data/MPS2512"));
}

TEST(QtPlatform, FileChoosersNameFileTypesInKorean) {
    // The chooser's "Type" column, as its model asks the icon provider.
    ASSERT_TRUE(InstallQtKoreanTranslation());
    vyntest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    // The explicit length makes the content exactly three bytes. Neither they nor the extension
    // should match a known type, which brings out the provider's fallback text.
    std::ofstream(dir.path() / "data.zz9", std::ios::binary) << std::string("\x01\x02\xfe", 3);
    QFileIconProvider provider;
    const QString folder = QStringFromPath(dir.path() / "folder");
    const QString unknown = QStringFromPath(dir.path() / "data.zz9");
    EXPECT_EQ(provider.type(QFileInfo(folder)), QString::fromUtf16(u"폴더"));
    EXPECT_EQ(provider.type(QFileInfo(unknown)), QString::fromUtf16(u"알 수 없음"));
}

TEST(QtPlatform, WindowsAreKeptInsideTheFreeArea) {
    // The area spans x 0 to 1600 and y 30 to 1000. A 400 by 300 frame at (1500, 900) therefore
    // moves to 1600 - 400 = 1200 and 1000 - 300 = 700.
    const QRect area(0, 30, 1600, 970); // a panel above
    const struct {
        QRect frame, kept;
    } cases[] = {
        {{300, 200, 400, 300}, {300, 200, 400, 300}},   // inside: as it is
        {{200, -15, 375, 430}, {200, 30, 375, 430}},    // title bar above the area
        {{-400, -300, 700, 500}, {0, 30, 700, 500}},    // above and left
        {{1500, 900, 400, 300}, {1200, 700, 400, 300}}, // below and right
        {{100, 100, 2000, 1200}, {0, 30, 1600, 970}},   // larger: shrunk
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptInside(c.frame, area), c.kept) << c.frame.x() << "," << c.frame.y();
}

TEST(QtPlatform, TextAndFiltersConvert) {
    // Holds only when plain literals are compiled to CP949 bytes; the u literals are UTF-16.
    EXPECT_EQ(QStringFromCp949("내역서 A"), QString::fromUtf16(u"내역서 A"));
    EXPECT_EQ(Cp949FromQString(QString::fromUtf16(u"자재 1")), "자재 1");
    // The emoji is outside CP949 and takes two UTF-16 units, yet it must give one question mark,
    // not two.
    EXPECT_EQ(Cp949FromQString(QString::fromUtf16(u"x\U0001F600")), "x?");
    // Label and pattern pairs become Qt entries joined by ";;". The extension is added in capitals
    // as well, and "*.*" becomes "*", which also matches names without a dot.
    EXPECT_EQ(QtFileFilter("DBF 파일 (*.dbf)|*.dbf|모든 파일|*.*"),
              QString::fromUtf16(u"DBF 파일 (*.dbf) (*.dbf *.DBF);;모든 파일 (*)"));
    EXPECT_EQ(QtFileFilter(""), QString());
}

TEST(QtPlatform, InputModeIsAHintOnTheWidget) {
    QLineEdit edit;
    // A hint unrelated to the mode, set first to show that it survives: English adds
    // ImhPreferLatin, Unknown changes nothing, and Hangul removes only that flag.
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
