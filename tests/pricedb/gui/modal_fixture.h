#pragma once
// Answers for the modal dialogs the price-database windows open.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/bytelimitedit.h"
#include "panellayer/gui/smallfindwin.h"

namespace vyntest {

// Acts on the modal dialog of type T as soon as it shows.
template <class T> void WhenShown(std::function<void(T&)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        }
    });
    timer->start(5);
}

// Types the word into the next find prompt and confirms it.
inline void AnswerFindWord(const QString& word) {
    WhenShown<vyn::TFM_SmallFind>([word](vyn::TFM_SmallFind& f) {
        f.C_Edt_Find->setText(word);
        QTest::keyClick(f.C_Edt_Find, Qt::Key_Return);
    });
}

} // namespace vyntest
