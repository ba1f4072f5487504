/*
 * Applies a mode request to the widget that has the focus at that moment; a widget focused later
 * keeps its own hints.
 */
#include "platform/gui/qtinputmode.h"

#include <QApplication>
#include <QInputMethod>
#include <QWidget>

namespace vyn {

void QtInputMode::Apply(InputMode mode) {
    ApplyInputHint(QApplication::focusWidget(), mode);
}

void ApplyInputHint(QWidget* w, InputMode mode) {
    if (!w || mode == InputMode::Unknown) return;
    Qt::InputMethodHints hints = w->inputMethodHints() & ~(Qt::ImhPreferLatin | Qt::ImhLatinOnly);
    if (mode == InputMode::English) hints |= Qt::ImhPreferLatin;
    if (hints == w->inputMethodHints()) return;
    w->setInputMethodHints(hints);
    if (w->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImHints);
}

void InstallQtInputMode() {
    // Static, since the backend is handed over by address and must outlive this call.
    static QtInputMode qt;
    SetInputModeBackend(&qt);
}

} // namespace vyn
