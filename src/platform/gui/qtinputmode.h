#pragma once
// The Hangul/English request as a Qt input hint on the focus widget:
// English sets Qt::ImhPreferLatin, Hangul clears it (and Qt::ImhLatinOnly).

#include "platform/ime.h"

class QWidget;

namespace vyn {

class QtInputMode : public InputModeBackend {
public:
    void Apply(InputMode mode) override;
};

// Sets or clears the hint on one widget.
void ApplyInputHint(QWidget* widget, InputMode mode);

// Installs the Qt backend for the rest of the run (after the QApplication
// exists).
void InstallQtInputMode();

} // namespace vyn
