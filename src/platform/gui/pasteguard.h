#pragma once
// Pastes from the clipboard that insert only what is there. Under X11 the
// toolkit's text editors (QPlainTextEdit, QTextEdit; Qt 6.4 on xcb) crash
// pasting while no program owns the clipboard, and a line editor's paste of
// nothing deletes its selected text. Every paste of the program goes through
// here: the menu items through PasteInto, the keys and the middle click
// typed into any text editor through the filter InstallPasteGuard puts on
// the whole program. A paste with no text in the clipboard does nothing.

class QApplication;
class QLineEdit;
class QPlainTextEdit;

namespace vyn {

// Whether the clipboard (the X selection when `selection`) holds text.
bool ClipboardHasText(bool selection = false);

// Pastes the clipboard's text at the editor's cursor; nothing when the
// clipboard holds no text.
void PasteInto(QLineEdit* editor);
void PasteInto(QPlainTextEdit* editor);

// Once per application: the paste keys (Ctrl+V, Shift+Insert, and
// Ctrl+Shift+Insert for the X selection) and the middle click do nothing in
// an editable text editor (line, plain or rich) while there is no text to
// paste; with text they paste as before. In a choice list without an
// editor (a combo box that is not editable) the paste keys do nothing.
void InstallPasteGuard(QApplication& app);

} // namespace vyn
