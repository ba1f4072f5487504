#include "waits.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <thread>

#include "platform/gui/typeahead.h"

namespace vyntest {

QWidget* Modal() {
    return QApplication::activeModalWidget();
}

void CloseAbove(QWidget* base) {
    for (int i = 0; i < 20; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = Modal(); modal && modal != base) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        } else {
            return;
        }
        QApplication::processEvents();
    }
}

bool Until(const std::function<bool()>& done, const std::function<void()>& then) {
    QPointer<QWidget> base = Modal();
    QEventLoop loop;
    QTimer poll;
    bool held = false, finished = false;
    QDeadlineTimer deadline(15000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished) return;
        const bool ok = done();
        if (!ok && !deadline.hasExpired()) return;
        finished = true;
        held = ok;
        poll.stop();
        if (ok && then) then();
        CloseAbove(base);
        loop.quit();
    });
    poll.start(5);
    loop.exec();
    return held;
}

bool HandledUntil(const KeyPoster& keys, const std::function<bool()>& done,
                  const std::function<void()>& then) {
    return Until(
        [&] {
            const bool held = done(); // every turn: it may watch a window come and go
            return held && keys.Done() && vyn::TypeAheadKeysPending() == 0;
        },
        then);
}

bool PostUntil(KeyPoster& keys, std::vector<Input> inputs, int gapMs, Program program,
               const std::function<bool()>& done, const std::function<void()>& then) {
    if (program == Program::Stopped) {
        keys.PostStopped(inputs, gapMs);
    } else {
        keys.Post(std::move(inputs), gapMs);
        while (program == Program::Busy && !keys.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return HandledUntil(keys, done, then);
}

} // namespace vyntest
