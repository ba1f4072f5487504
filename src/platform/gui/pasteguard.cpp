#include "platform/gui/pasteguard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace vyn {

namespace {

QClipboard::Mode ModeOf(bool selection) {
    return selection ? QClipboard::Selection : QClipboard::Clipboard;
}

// The editable text editor `o` is, or whose page (viewport) it is; null for
// anything else.
QWidget* EditableEditor(QObject* o) {
    if (auto* line = qobject_cast<QLineEdit*>(o)) return line->isReadOnly() ? nullptr : line;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    for (QWidget* each : {w, w->parentWidget()}) {
        auto* area = qobject_cast<QAbstractScrollArea*>(each);
        if (!area || (each != w && area->viewport() != w)) continue;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(area))
            return plain->isReadOnly() ? nullptr : plain;
        if (auto* rich = qobject_cast<QTextEdit*>(area)) return rich->isReadOnly() ? nullptr : rich;
    }
    return nullptr;
}

// Whether a paste key has text to paste into `editor`. Ctrl+Shift+Insert
// pastes the X selection into the text editors; a line editor pastes the
// selection or the clipboard with it, as the desktop's key scheme has it:
// both must hold text there. The other paste keys paste the clipboard.
bool KeyHasTextFor(QWidget* editor, const QKeyEvent& k) {
    const bool selectionKey = k.key() == Qt::Key_Insert &&
                              k.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                              QGuiApplication::clipboard()->supportsSelection();
    if (!selectionKey) return ClipboardHasText();
    if (qobject_cast<QLineEdit*>(editor)) return ClipboardHasText() && ClipboardHasText(true);
    return ClipboardHasText(true);
}

class PasteGuard : public QObject {
public:
    explicit PasteGuard(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (!k->matches(QKeySequence::Paste)) return false;
            // A choice list without an editor pastes nothing; its search by
            // the letters typed would take Ctrl+V's control character and
            // then find no row for the letters typed behind it.
            if (auto* box = qobject_cast<QComboBox*>(o)) return !box->isEditable();
            QWidget* editor = EditableEditor(o);
            return editor && !KeyHasTextFor(editor, *k);
        }
        case QEvent::MouseButtonRelease:
            return static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton &&
                   QGuiApplication::clipboard()->supportsSelection() && EditableEditor(o) &&
                   !ClipboardHasText(true);
        default:
            return false;
        }
    }
};

} // namespace

bool ClipboardHasText(bool selection) {
    if (!qApp) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(ModeOf(selection));
    return data && data->hasText() && !data->text().isEmpty();
}

void PasteInto(QLineEdit* editor) {
    if (editor && ClipboardHasText()) editor->paste();
}

void PasteInto(QPlainTextEdit* editor) {
    if (editor && ClipboardHasText()) editor->paste();
}

void InstallPasteGuard(QApplication& app) {
    static QPointer<QObject> guard; // goes with its application
    if (!guard) guard = new PasteGuard(app);
}

} // namespace vyn
