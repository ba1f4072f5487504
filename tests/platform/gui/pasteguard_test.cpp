// The paste keys where there is no text editor to paste into: a choice list
// that takes its choice by the letters typed.
#include "platform/gui/pasteguard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

void Press(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &release);
}

// The paste keys typed into a closed choice list, as the X server gives them
// (Ctrl+V carries its control character), leave the letters typed right
// behind them to choose the row they begin.
TEST(PasteGuard, PasteKeysLeaveAChoiceListsLettersAlone) {
    InstallPasteGuard(*qApp);
    QGuiApplication::clipboard()->clear();
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
    } pastes[] = {{"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16))},
                  {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, QString()}};
    for (const auto& paste : pastes) {
        SCOPED_TRACE(paste.name);
        QComboBox box;
        box.addItems({u"간접재료비"_qs, u"간접노무비"_qs, u"이윤"_qs});
        box.setCurrentIndex(-1);
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
        Press(&box, paste.key, paste.mods, paste.text);
        EXPECT_EQ(box.currentIndex(), -1) << "the paste chose a row";
        for (const char16_t* letter : {u"간", u"접", u"노"})
            Press(&box, 0, Qt::NoModifier, QString::fromUtf16(letter));
        EXPECT_EQ(box.currentText(), u"간접노무비"_qs);
    }
}

} // namespace
