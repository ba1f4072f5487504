#include "core/gui/uihelpers.h"

#include <QTextLayout>
#include <cmath>

#include <QFontDatabase>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>

#include "core/utils.h"
#include "platform/gui/qtext.h"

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
    if (answer != 0 && onAnswer_) onAnswer_(control, answer);
    return true;
}

namespace {

class ButtonEnterKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

} // namespace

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

void InstallButtonEnterKeys(QApplication* app) {
    static bool installed = false;
    if (!app || installed) return;
    installed = true;
    app->installEventFilter(new ButtonEnterKeys(app));
}

} // namespace vyn
