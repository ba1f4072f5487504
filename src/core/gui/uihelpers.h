#pragma once
// Qt side of the utility library: printer margins and origin for the report
// page engine and direct prints, finding a tree node by its text, and the
// shared key handling of dialog combo boxes over the headless decision in
// core/utils.h.

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QApplication;
class QDialog;
class QKeyEvent;
class QPainter;
class QPrinter;
class QTreeWidget;
class QWidget;

namespace vyn {

// Printable-area offset and the unprintable right and bottom margins of the
// printer's page, in device pixels: right = paper width - printable width -
// offset X, bottom likewise.
void GetPrinterMargins(const QPrinter& printer, int& offsetX, int& offsetY, int& rightMargin,
                       int& bottomMargin);
// Puts the painter's window origin at (offset X - x, y - offset Y), the
// offsets those of GetPrinterMargins, and gives the origin it replaced.
void SetPrinterOrigin(QPainter& painter, const QPrinter& printer, QPoint point,
                      QPoint& previousOrigin);

// Selects and focuses the first item, walking every item depth first from
// the top (collapsed branches too), whose column-0 text equals `text`.
bool SelectTreeNodeByText(QTreeWidget* tree, const QString& text);
bool SelectTreeNodeByText(QTreeWidget* tree, const std::string& textCp949);

// The program's Korean fonts, chosen here only: 굴림체 (fixed pitch) is
// NanumGothicCoding and 굴림 (proportional) NanumGothic, both from Debian's
// fonts-nanum packages; the system fixed and general fonts stand in when they
// are missing.
QFont GulimCheFont(double pixelHeight, bool bold = false);
QFont GulimFont(double pixelHeight, bool bold = false);
// Height of a list row in the font: one laid-out line of Hangul and Latin
// text (fallback fonts included), its line spacing at least, and a pixel's
// gap above and below so that neighbouring rows never touch.
int TextRowHeight(const QFont& font);

// Enter (or the keypad's Enter) on a focused push button or tool button
// clicks that button, in every window of the program: dialogs whose fields
// take Enter as "next field" keep their buttons from being auto-default, and
// Qt would otherwise let Enter pass a focused 확인 by (a tool button to the
// window's default button, or to nothing). On a tool button that toggles
// (checkable) Enter moves on to the next control, as in a field. A held
// Enter clicks once. Installed once on the application.
void InstallButtonEnterKeys(QApplication* app);
// A button whose window gives Enter a meaning of its own there (a wizard's
// "이전", where Enter is "다음"): InstallButtonEnterKeys leaves the key to
// the window's own handling.
void LeaveEnterToWindow(QAbstractButton* button);

// After a window closes or hides (a modal dialog, a print preview, a
// window opened beside the main window), the keyboard focus goes back to the
// control that had it when the window opened (a work grid's cell, a
// dialog's field): the widget itself or, when it is gone, hidden or
// disabled, its nearest ancestor that takes the focus. It does so only where
// the focus was lost meanwhile (its window has no focus widget, or the
// toolkit gave the focus to the first control when the window came back); a
// control the caller focused on purpose keeps it. A window that is not modal
// gives the keys back only when it held them as it went. When no window of
// the program holds the keys afterwards (no window manager), the caller's
// window is activated. Installed once on the application.
void InstallWindowFocusReturn(QApplication* app);

// Whatever control holds the keys shows it: buttons, combo boxes and check
// boxes draw their focus frame however the focus came to them (Enter and
// the arrows as well as Tab), not only after a Tab. Installed once on the
// application.
void InstallKeyboardFocusFrames(QApplication* app);

// Moves the focus from `from` to the next (or previous) control of its window
// that takes the Tab key, passing over labels, group boxes and hidden or
// disabled controls that the plain focus chain also holds.
void FocusNextControl(QWidget* from, bool forward = true);

// Data-aware lookup combo boxes implement this so the shared key handling
// can drive their list.
class LookupComboControl {
public:
    virtual ~LookupComboControl() = default;
    virtual bool IsListOpen() const = 0;
    virtual void OpenList() = 0;
    virtual void CloseList() = 0;
    // The key value of the list source's current record becomes the value.
    virtual void TakeListValue() = 0;
    virtual void ClearValue() = 0; // a null key value
    virtual void Click() = 0;
};

// Numeric edits mark themselves with this dynamic property set to true.
inline constexpr const char* kNumberEditProperty = "vynNumberEdit";

// Answer for a key the dialog processes as usual.
inline constexpr int kComboKeyPassOn = -1;

// The shared key-down handling of dialog combo boxes and numeric edits.
// Applies the list action to a QComboBox or a LookupComboControl and answers
// 0 key consumed, 1 previous control, 2 next control, 27 cancel the dialog,
// 34 Ctrl+PgDn, 99 PgDn on an open list, or kComboKeyPassOn. A cleared or
// chosen combo box reports through its activated() signal.
int ComboKeyHandler(QWidget* control, int qtKey, Qt::KeyboardModifiers modifiers);

// Enter (or the keypad's Enter) on a numeric edit. ComboKeyHandler answers
// 0 for it so that the dialog does not move as well: the edit moves the
// focus to the next control itself, exactly once. A dialog that runs the
// handler itself moves on in the edit's place (answer 2), unless Enter in
// that field is meant to do nothing.
bool IsNumberEditEnter(const QWidget* control, int qtKey);

// Event filter a dialog installs on its combo boxes and numeric edits: key
// presses go through ComboKeyHandler; every answer but kComboKeyPassOn
// consumes the key and, unless it is 0, is handed to `onAnswer` with the
// control (the dialog moves the focus, cancels, pages ...). Enter on a
// numeric edit is handed on as 2 (the edit's move to the next control).
class ComboKeyFilter : public QObject {
public:
    using Callback = std::function<void(QWidget* control, int answer)>;
    explicit ComboKeyFilter(Callback onAnswer, QObject* parent = nullptr)
        : QObject(parent), onAnswer_(std::move(onAnswer)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callback onAnswer_;
};

// The shared key handling of a dialog's fields: each of `fields` takes its
// keys through ComboKeyHandler (Up to the previous control, Down and Enter to
// the next one, numeric edits included, Esc cancels the dialog),
// and none of the dialog's push buttons is default or auto-default, so an
// Enter never presses a button the focus is not on (a focused button takes
// it: InstallButtonEnterKeys). Call it once the buttons exist.
void InstallFieldKeys(QDialog* dialog, const std::vector<QWidget*>& fields);
// The key moves alone, buttons left as they are: Up to the previous control,
// Down and Enter to the next, Esc runs `onEsc` (the dialog's reject when
// empty).
void InstallMoveKeys(QDialog* dialog, const std::vector<QWidget*>& fields,
                     std::function<void()> onEsc = {});
// Takes default and auto-default off every push button of the dialog.
void NoDefaultButtons(QDialog* dialog);
// Enter on any of `fields` puts the focus on `target` and goes no further.
void EnterFocuses(QWidget* target, const std::vector<QWidget*>& fields);
// Insert as the key that adds a row or an entry: without Shift, which
// makes it the paste key (Ctrl+Insert counts).
bool InsertAddsRow(const QKeyEvent& e);
// Enter on any of `fields` moves the focus to the control after it
// (FocusNextControl) and goes no further: no default button takes it.
void EnterMovesOn(const std::vector<QWidget*>& fields);

} // namespace vyn
