#include "core/gui/uihelpers.h"

#include <QTextLayout>
#include <cmath>

#include <QFontDatabase>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <vector>

#include "core/utils.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"

namespace vyn {

void GetPrinterMargins(const QPrinter& printer, int& offsetX, int& offsetY, int& rightMargin,
                       int& bottomMargin) {
    QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    QRectF page = printer.pageRect(QPrinter::DevicePixel);
    offsetX = qRound(page.left() - paper.left());
    offsetY = qRound(page.top() - paper.top());
    rightMargin = qRound(paper.width()) - qRound(page.width()) - offsetX;
    bottomMargin = qRound(paper.height()) - qRound(page.height()) - offsetY;
}

void SetPrinterOrigin(QPainter& painter, const QPrinter& printer, QPoint point,
                      QPoint& previousOrigin) {
    int offX, offY, right, bottom;
    GetPrinterMargins(printer, offX, offY, right, bottom);
    QRect window = painter.window();
    previousOrigin = window.topLeft();
    window.moveTopLeft(QPoint(offX - point.x(), point.y() - offY));
    painter.setWindow(window);
}

namespace {

QTreeWidgetItem* FindItem(QTreeWidgetItem* item, const QString& text) {
    if (item->text(0) == text) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* hit = FindItem(item->child(i), text)) return hit;
    return nullptr;
}

} // namespace

bool SelectTreeNodeByText(QTreeWidget* tree, const QString& text) {
    if (!tree) return false;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* hit = FindItem(tree->topLevelItem(i), text)) {
            tree->setCurrentItem(hit);
            tree->setFocus();
            return true;
        }
    }
    return false;
}

namespace {

QFont KoreanFont(const QString& family, QFontDatabase::SystemFont fallback, double pixelHeight,
                 bool bold) {
    QFont f = QFontDatabase::systemFont(fallback);
    f.setFamilies({family, f.family()});
    f.setPixelSize(std::max(1, qRound(pixelHeight)));
    f.setBold(bold);
    return f;
}

} // namespace

QFont GulimCheFont(double pixelHeight, bool bold) {
    QFont f = KoreanFont(QStringLiteral("NanumGothicCoding"), QFontDatabase::FixedFont, pixelHeight,
                         bold);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

QFont GulimFont(double pixelHeight, bool bold) {
    return KoreanFont(QStringLiteral("NanumGothic"), QFontDatabase::GeneralFont, pixelHeight, bold);
}

int TextRowHeight(const QFont& font) {
    QTextLayout layout(QString::fromUtf16(u"가힣ㄱ[Agjy]①㎥"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const int laid = line.isValid() ? int(std::ceil(line.height())) : 0;
    return std::max(QFontMetrics(font).lineSpacing(), laid) + 2;
}

bool SelectTreeNodeByText(QTreeWidget* tree, const std::string& textCp949) {
    return SelectTreeNodeByText(tree, QStringFromCp949(textCp949));
}

namespace {

int KeyCodeOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_PageDown:
        return kKeyPageDown;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Down:
        return kKeyDown;
    case Qt::Key_Delete:
        return kKeyDelete;
    default:
        return 0; // no key the decision knows
    }
}

} // namespace

int ComboKeyHandler(QWidget* control, int qtKey, Qt::KeyboardModifiers modifiers) {
    int key = KeyCodeOf(qtKey);
    if (!control || key == 0) return kComboKeyPassOn;
    auto* lookup = dynamic_cast<LookupComboControl*>(control);
    auto* combo = qobject_cast<QComboBox*>(control);
    ComboKeyState state;
    state.key = key;
    state.ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (lookup) {
        state.kind = ComboKind::LookupCombo;
        state.listOpen = lookup->IsListOpen();
    } else if (combo) {
        state.kind = ComboKind::ComboBox;
        state.listOpen = combo->view() && combo->view()->isVisible();
    } else if (control->property(kNumberEditProperty).toBool()) {
        state.kind = ComboKind::NumberEdit;
    }
    ComboKeyResult r = ComboKeyDecide(state);
    switch (r.action) {
    case ComboAction::OpenList:
        if (lookup)
            lookup->OpenList();
        else if (combo)
            combo->showPopup();
        break;
    case ComboAction::CloseList:
        if (lookup)
            lookup->CloseList();
        else if (combo)
            combo->hidePopup();
        break;
    case ComboAction::ClearSelection:
        if (lookup)
            lookup->ClearValue();
        else if (combo)
            combo->setCurrentIndex(-1);
        break;
    case ComboAction::TakeLookupValue:
        if (lookup) lookup->TakeListValue();
        break;
    case ComboAction::None:
        break;
    }
    if (r.fireClick) {
        if (lookup)
            lookup->Click();
        else if (combo)
            emit combo->activated(combo->currentIndex());
    }
    // Keys answered as themselves (Up and Down in an open list, Delete in a
    // control without a list) go on to the control as usual; 27 and 34 are
    // answers of their own.
    if (r.code == key && key != kKeyEscape && key != kKeyPageDown) return kComboKeyPassOn;
    return r.code;
}

bool ComboKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* control = static_cast<QWidget*>(watched);
    int answer = ComboKeyHandler(control, key->key(), key->modifiers());
    if (answer == kComboKeyPassOn) return false;
    // The handler's 0 keeps the dialog from moving as well; the numeric
    // edit's own step then moves to the next control, once, here through the
    // dialog's move so that it passes over what the dialog's walk passes over.
    if (answer == 0 && IsNumberEditEnter(control, key->key())) answer = 2;
    if (answer != 0 && onAnswer_) onAnswer_(control, answer);
    return true;
}

bool IsNumberEditEnter(const QWidget* control, int qtKey) {
    return control && (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) &&
           control->property(kNumberEditProperty).toBool();
}

namespace {

constexpr const char* kEnterToWindow = "vynEnterToWindow";

class ButtonEnterKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled() || button->property(kEnterToWindow).toBool())
            return false;
        // A tool button that toggles is a choice, as a check box is: Enter
        // moves on from it, past whatever the window would make of the key.
        const bool tool = qobject_cast<QToolButton*>(button) != nullptr;
        if (tool && button->isCheckable()) {
            FocusNextControl(button);
            return true;
        }
        if (!tool && !qobject_cast<QPushButton*>(button)) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

// Remembers, per window shown, where the focus was; gives it back after
// the window has gone (hidden or closed) and its caller has run on. A modal
// window always gives it back; any other window only when it held the keys
// as it went, so a window the user left for another changes nothing.
class WindowFocusReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            lastFocus_ = w;
            lastReason_ = static_cast<QFocusEvent*>(event)->reason();
            break;
        case QEvent::Show:
            if (Tracked(w) && !places_.count(w)) Keep(w, ChainOf(FocusBefore(w), w));
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                if (auto it = places_.find(w); it != places_.end()) {
                    Chain chain = std::move(it->second);
                    places_.erase(it);
                    if (!w->isModal() && !HeldTheKeys(w)) break;
                    QPointer<QWidget> atHide = chain.back() ? chain.back()->focusWidget() : nullptr;
                    QPointer<QWidget> gone = w;
                    const bool modal = w->isModal();
                    QTimer::singleShot(0, this, [this, chain, atHide, gone, modal] {
                        GiveBack(chain, atHide, gone, modal);
                    });
                }
            break;
        default:
            break;
        }
        return false;
    }

private:
    using Chain = std::vector<QPointer<QWidget>>;

    // Windows the program opens on the user's behalf: any modal window, and
    // windows, dialogs and tool windows that are not; never menus, lists
    // that drop down, tips or splashes.
    static bool Tracked(const QWidget* w) {
        if (!w->isWindow()) return false;
        if (w->isModal()) return true;
        const Qt::WindowType type = w->windowType();
        return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
    }

    // The window had the keys as it went: it was the active window, or the
    // focused control lay in it, or no window had them (the toolkit may
    // drop the active window before the window's hiding is told).
    static bool HeldTheKeys(const QWidget* w) {
        const QWidget* active = QApplication::activeWindow();
        if (!active || active == w) return true;
        const QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == w;
    }

    // The focused control and its ancestors up to its window; empty when
    // there is none or it lies in the window being shown.
    static Chain ChainOf(QWidget* focus, QWidget* shown) {
        Chain chain;
        if (!focus || focus->window() == shown) return chain;
        for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
            chain.emplace_back(w);
        return chain;
    }

    // The control that had the keys before `modal` showed: the focus
    // widget, or, with no window active or the focus already in `modal`
    // (shown again under a new owner), the focus widget its owner's window
    // keeps, or, dropped meanwhile (the caller's controls disabled for the
    // run the window belongs to), the last control that had the keys.
    QWidget* FocusBefore(QWidget* modal) const {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() != modal) return focus;
        if (QWidget* owner = modal->parentWidget())
            if (QWidget* kept = owner->window()->focusWidget()) return kept;
        if (lastFocus_ && lastFocus_->window() != modal && lastFocus_->window()->isVisible())
            return lastFocus_;
        return nullptr;
    }

    void Keep(QWidget* modal, Chain chain) {
        if (chain.empty()) return;
        places_[modal] = std::move(chain);
        if (modal->property("vynFocusReturn").toBool()) return;
        modal->setProperty("vynFocusReturn", true);
        connect(modal, &QObject::destroyed, this, [this, modal] { places_.erase(modal); });
    }

    static bool Takes(const QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
    }

    // `atHide`: the window's focus widget when the modal window went; a
    // change since is the caller's, kept unless the toolkit made it on
    // giving the window back. `gone`: the window that went.
    void GiveBack(const Chain& chain, const QPointer<QWidget>& atHide,
                  const QPointer<QWidget>& gone, bool wasModal) {
        QWidget* window = chain.back();
        if (!window || !window->isVisible()) return;
        if (gone && gone->isVisible()) return; // shown again meanwhile
        QWidget* active = QApplication::activeWindow();
        const bool lost = !active || !active->isVisible() || active == gone.data();
        // Another modal window opened meanwhile: the place of a modal
        // window waits until it closes too, unless the caller had moved the
        // focus on purpose before opening it; the keys are the open one's.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
            if (wasModal) {
                auto it = places_.find(modal);
                QWidget* itsOwn = it == places_.end() ? nullptr : it->second.front().data();
                if (!itsOwn || itsOwn == atHide) Keep(modal, chain);
            }
            if (lost) GiveKeyboardTo(*modal);
            return;
        }
        // Another window of the program took the keys meanwhile (the caller
        // opened it): it keeps them.
        if (!wasModal && !lost && active != window) return;
        QWidget* now = window->focusWidget();
        if (!now || !now->isVisible() || !now->isEnabled()) {
            // Lost: the control, or its nearest ancestor that can take it.
            for (const QPointer<QWidget>& w : chain)
                if (Takes(w)) {
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
        } else if (wasModal && now != chain.front() && Takes(chain.front()) &&
                   (now == atHide ||
                    (now == lastFocus_ && lastReason_ == Qt::ActiveWindowFocusReason))) {
            // Moved while the modal window was open (the control disabled
            // for a while), or to the first control when the window came
            // back. Beside a window that is not modal the user may have
            // moved it: kept.
            chain.front()->setFocus(Qt::OtherFocusReason);
        }
        // No window of the program holds the keys (no window manager gives
        // them back, and the toolkit may still count the window that went
        // as active until the display server says otherwise): the caller's
        // window takes them.
        if (lost) GiveKeyboardTo(*window);
    }

    std::map<QObject*, Chain> places_;
    QPointer<QWidget> lastFocus_;
    Qt::FocusReason lastReason_ = Qt::OtherFocusReason;
};

} // namespace

namespace {

// The style draws the focus frame of buttons, combo boxes and check boxes
// only in a window whose focus moved by keys; the Tab key alone tells it
// so. Enter and the arrows move the focus by program: any focus not given
// by the mouse marks its window the same way.
class KeyboardFocusFrames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
            window->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};

} // namespace

void InstallKeyboardFocusFrames(QApplication* app) {
    static bool installed = false;
    if (!app || installed) return;
    installed = true;
    app->installEventFilter(new KeyboardFocusFrames(app));
}

void InstallWindowFocusReturn(QApplication* app) {
    static bool installed = false;
    if (!app || installed) return;
    installed = true;
    app->installEventFilter(new WindowFocusReturn(app));
}

void FocusNextControl(QWidget* from, bool forward) {
    if (!from) return;
    QWidget* next = from;
    for (int guard = 0; guard < 1000; ++guard) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == from) return;
        if (next->window() == from->window() && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

namespace {

// Enter on a watched field: the focus to `target`, or (with none) to the
// control after the field.
class EnterFocusFilter : public QObject {
public:
    EnterFocusFilter(QWidget* target, QObject* parent)
        : QObject(parent), target_(target), next_(!target) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (next_)
            FocusNextControl(static_cast<QWidget*>(watched));
        else if (target_)
            target_->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QPointer<QWidget> target_;
    bool next_;
};

} // namespace

void EnterFocuses(QWidget* target, const std::vector<QWidget*>& fields) {
    auto* filter = new EnterFocusFilter(target, target);
    for (QWidget* w : fields)
        if (w) w->installEventFilter(filter);
}

bool InsertAddsRow(const QKeyEvent& e) {
    return e.key() == Qt::Key_Insert && !(e.modifiers() & Qt::ShiftModifier);
}

void EnterMovesOn(const std::vector<QWidget*>& fields) {
    for (QWidget* w : fields)
        if (w) w->installEventFilter(new EnterFocusFilter(nullptr, w));
}

void NoDefaultButtons(QDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void InstallMoveKeys(QDialog* dialog, const std::vector<QWidget*>& fields,
                     std::function<void()> onEsc) {
    auto* keys = new ComboKeyFilter(
        [dialog, onEsc = std::move(onEsc)](QWidget* control, int answer) {
            if ((answer == 1 || answer == 2) && control)
                FocusNextControl(control, answer == 2);
            else if (answer == 27)
                onEsc ? onEsc() : dialog->reject();
        },
        dialog);
    for (QWidget* w : fields)
        if (w) w->installEventFilter(keys);
}

void InstallFieldKeys(QDialog* dialog, const std::vector<QWidget*>& fields) {
    InstallMoveKeys(dialog, fields);
    NoDefaultButtons(dialog);
}

void LeaveEnterToWindow(QAbstractButton* button) {
    if (button) button->setProperty(kEnterToWindow, true);
}

void InstallButtonEnterKeys(QApplication* app) {
    static bool installed = false;
    if (!app || installed) return;
    installed = true;
    app->installEventFilter(new ButtonEnterKeys(app));
}

} // namespace vyn
