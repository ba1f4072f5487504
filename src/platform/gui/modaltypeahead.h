#pragma once
// Keys typed while a modal window comes up. The X11 window system addresses
// each key to the window that has the keyboard when it is pressed, so keys
// typed fast behind the key that opened a modal window are addressed to the
// window it now blocks, and the toolkit drops them. While a ModalTypeAhead
// exists, such keys are held and handed to the modal window, in the order
// typed, once it has the keyboard; keys typed later wait behind them. Under
// other window systems keys already go to the window that has the keyboard
// when they are handled, and it does nothing.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <array>
#include <deque>

namespace vyn {

class ModalTypeAhead : public QAbstractNativeEventFilter {
public:
    ModalTypeAhead();
    ~ModalTypeAhead() override;
    ModalTypeAhead(const ModalTypeAhead&) = delete;
    ModalTypeAhead& operator=(const ModalTypeAhead&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    // Sends the held keys on to the modal window, which has the keyboard.
    void Release();

    bool active_ = false;
    std::deque<std::array<char, 32>> held_; // key events as the window system gave them
    int inFlight_ = 0;                      // sent on, not yet back
    QPointer<QWindow> target_;
    QMetaObject::Connection focusWatch_;
};

} // namespace vyn
