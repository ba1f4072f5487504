#pragma once
// Scripts a modal dialog: `step` runs on the dialog of type T once the
// command under test has shown it.

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace vyntest {

template <class T> void WhenShown(std::function<void(T*)> step) {
    QTimer::singleShot(0, [step] {
        auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        step(d);
    });
}

} // namespace vyntest
