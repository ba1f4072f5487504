#pragma once
// Clicks every control of a window as a user does with the mouse: for each
// visible control, the pointer moves onto its centre, presses there, moves a
// few pixels with the button down and lets go. The window system delivers
// each event to whatever widget lies under the point (and, while the button
// is down, to the one that took the press), as it does for a user.
// With `rightClicks`, each control is right-clicked as well, and with
// `doubleClicks` double-clicked. With `cells`, the cells of its grids are
// clicked one by one the same way (the first rows of a list's columns, every
// section of a header, the rows and columns of a drawn grid). Each tab of a
// tab bar, and each page button a test names (`pagesOf`),
// opens its page, and the page's controls are clicked in turn. A menu a
// click drops down has each of its items chosen once per kind of window.
// A window a click opens (a font dialog, the layout editor, a preview) is
// clicked through the same way the first time a window of its type opens,
// then closed (a modal dialog cancelled); a window a click closed or hid is
// shown again, so that the walk reaches every control. Message boxes and
// file choosers are answered by the test's message layer. A crash ends the
// test run; a walk that cannot go on fails the test.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace vyntest {

class ClickWalk {
public:
    // Windows clicked through, by type, in the order they opened.
    std::vector<std::string> walked;
    // Clicks given, by the type of the window that took them.
    std::map<std::string, int> clicksOf;

    // Right clicks given, by the type of the window that took them.
    std::map<std::string, int> rightClicksOf;
    // Each control is also right-clicked after its click.
    bool rightClicks = false;
    // Each control is also double-clicked after its click.
    bool doubleClicks = false;
    // The cells and header sections of the window's grids are clicked too.
    bool cells = false;
    // Double clicks given, by the type of the window that took them.
    std::map<std::string, int> doubleClicksOf;
    // Page buttons of a kind of window (none by default).
    std::function<std::vector<QWidget*>(QWidget* window)> pagesOf;
    // Menu items and controls never chosen or clicked (those that end the
    // program), by object name.
    std::set<QString> skipped;

    // Clicks through `window` (shown here when it is not) and the windows
    // its clicks open.
    void Walk(QWidget* window) {
        Enter();
        walked.emplace_back(TypeOf(window));
        seen_.insert(walked.back());
        stack_.emplace_back(window);
        QPointer<QWidget> w = window;
        // A window that frees itself on close is held while it is walked
        // (a click that closes it hides it, to be shown again); it goes
        // when the walk closes it at the end.
        const bool freesItself = window->testAttribute(Qt::WA_DeleteOnClose);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        std::set<QWidget*> clicked;
        ClickControls(w, clicked);
        // Each page: its button, then the controls it shows.
        std::vector<QPointer<QWidget>> pages;
        if (w && pagesOf)
            for (QWidget* page : pagesOf(w))
                pages.emplace_back(page);
        // Each page: its button, then every other control again (a page
        // gives the same buttons other work).
        std::set<QWidget*> pageButtons;
        for (const QPointer<QWidget>& page : pages)
            pageButtons.insert(page);
        for (const QPointer<QWidget>& page : pages) {
            if (!Back(w)) break;
            if (!page || !page->isVisible()) continue;
            Click(w, page->mapTo(w, page->rect().center()));
            std::set<QWidget*> onPage = pageButtons;
            ClickControls(w, onPage);
        }
        if (w)
            for (const QPointer<QTabBar>& tabs : Visible<QTabBar>(w))
                for (int i = 0; tabs && i < tabs->count(); ++i) {
                    if (!Back(w)) break;
                    if (!tabs || !tabs->isVisible() || !tabs->isTabEnabled(i)) continue;
                    Click(w, tabs->mapTo(w, tabs->tabRect(i).center()));
                    ClickControls(w, clicked);
                }
        if (cells) ClickCells(w);
        if (w && freesItself) w->setAttribute(Qt::WA_DeleteOnClose);
        stack_.pop_back();
        Leave();
    }

    // One control clicked (or right-clicked) at its centre as the walk
    // clicks, the windows it opens walked.
    void ClickOn(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
        if (!control || !control->isVisible()) return;
        Enter();
        QPointer<QWidget> w = control->window();
        const QPoint at = control->mapTo(w, control->rect().center());
        if (button == Qt::RightButton)
            RightClick(w, at);
        else
            Click(w, at);
        Leave();
    }

    // Runs `what` (a menu item chosen, a key given) with the windows it
    // opens walked as a click's are.
    void Do(const std::string& name, const std::function<void()>& what) {
        Enter();
        ++clicksOf[name];
        what();
        Settle();
        Leave();
    }

    // Chooses `item` as a user does from its menu, unless it is skipped or
    // disabled; a submenu's items each in turn.
    void Choose(QAction* item) {
        if (!item || item->isSeparator() || skipped.count(item->objectName())) return;
        if (QMenu* sub = item->menu()) {
            std::vector<QPointer<QAction>> items;
            for (QAction* a : sub->actions())
                items.emplace_back(a);
            for (const QPointer<QAction>& a : items)
                Choose(a);
            return;
        }
        if (!item->isEnabled()) return;
        ++chosen;
        QPointer<QAction> a = item;
        Do("menu " + item->text().toStdString(), [a] {
            if (a) a->trigger();
        });
    }

    // Menu items chosen.
    int chosen = 0;

private:
    static std::string TypeOf(const QWidget* w) { return typeid(*w).name(); }

    template <class T> static std::vector<QPointer<T>> Visible(QWidget* w) {
        std::vector<QPointer<T>> found;
        for (T* c : w->findChildren<T*>())
            if (c->isVisible() && c->window() == w) found.emplace_back(c);
        return found;
    }

    // The first walk of a run notes the windows already open. Each walk
    // polls for windows its clicks open while a click's own loop runs (a
    // timer does not fire inside its own handler, so a walk nested in one
    // has a timer of its own).
    void Enter() {
        if (polls_.empty())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) before_.insert(w);
        auto poll = std::make_unique<QTimer>();
        poll->setInterval(10);
        QObject::connect(poll.get(), &QTimer::timeout, [this] { TakeOpened(); });
        poll->start();
        polls_.push_back(std::move(poll));
    }
    void Leave() {
        polls_.pop_back();
        if (polls_.empty()) before_.clear();
    }

    // Clicks the visible controls of `w` not clicked yet.
    void ClickControls(const QPointer<QWidget>& w, std::set<QWidget*>& clicked) {
        if (!w) return;
        std::vector<QPointer<QWidget>> controls;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (!clicked.count(c)) controls.emplace_back(c);
        for (const QPointer<QWidget>& c : controls) {
            if (!Back(w)) break;
            if (!c || !c->isVisible() || c->window() != w || c->size().isEmpty() ||
                skipped.count(c->objectName()))
                continue;
            const QPoint at = c->mapTo(w, c->rect().center());
            if (!w->rect().contains(at)) continue;
            clicked.insert(c);
            ClickEachWay(w, c, c->rect().center());
        }
    }

    // A click at `at` in `c`, then the right and double clicks asked for.
    void ClickEachWay(const QPointer<QWidget>& w, const QPointer<QWidget>& c, QPoint at) {
        if (!w || !c || !c->isVisible()) return;
        Click(w, c->mapTo(w, at));
        if (rightClicks && w && c && c->isVisible()) RightClick(w, c->mapTo(w, at));
        if (doubleClicks && w && c && c->isVisible()) DoubleClick(w, c->mapTo(w, at));
    }

    // Each cell of the window's grids as far as they show (a list's first
    // rows), each section of their headers.
    void ClickCells(const QPointer<QWidget>& w) {
        constexpr int kRows = 6;
        if (!w) return;
        std::vector<std::pair<QPointer<QWidget>, QPoint>> points;
        for (QAbstractScrollArea* area : w->findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisible() || area->window() != w || qobject_cast<QPlainTextEdit*>(area) ||
                qobject_cast<QTextEdit*>(area))
                continue;
            QWidget* page = area->viewport();
            const QRect shown = page->rect();
            if (auto* header = qobject_cast<QHeaderView*>(area)) {
                for (int i = 0; i < header->count(); ++i) {
                    const int at = header->sectionViewportPosition(header->logicalIndex(i)) +
                                   header->sectionSize(header->logicalIndex(i)) / 2;
                    const QPoint p = header->orientation() == Qt::Horizontal
                                         ? QPoint(at, shown.center().y())
                                         : QPoint(shown.center().x(), at);
                    if (shown.contains(p)) points.emplace_back(page, p);
                }
            } else if (auto* list = qobject_cast<QAbstractItemView*>(area)) {
                QAbstractItemModel* m = list->model();
                for (int r = 0; m && r < std::min(kRows, m->rowCount(list->rootIndex())); ++r)
                    for (int col = 0; col < m->columnCount(list->rootIndex()); ++col) {
                        const QPoint p =
                            list->visualRect(m->index(r, col, list->rootIndex())).center();
                        if (shown.contains(p)) points.emplace_back(page, p);
                    }
            } else { // a drawn grid: its rows and columns at the spacing of a cell
                for (int y = 8; y < std::min(shown.height(), 8 + 18 * kRows); y += 18)
                    for (int x = 10; x < shown.width(); x += 40)
                        points.emplace_back(page, QPoint(x, y));
            }
        }
        for (const auto& [page, p] : points) {
            if (!Back(w)) break;
            ClickEachWay(w, page, p);
        }
    }

    // The window shown again when a click closed or hid it; false when it
    // is gone.
    static bool Back(const QPointer<QWidget>& w) {
        if (!w) return false;
        if (w->isVisible()) return true;
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        return w;
    }

    void Click(const QPointer<QWidget>& w, QPoint at) {
        QPointer<QWindow> handle = w->windowHandle();
        ASSERT_TRUE(handle) << TypeOf(w);
        ++clicksOf[TypeOf(w)];
        const QPoint to(std::min(at.x() + 3, w->width() - 1),
                        std::min(at.y() + 1, w->height() - 1));
        QTest::mouseMove(handle, at);
        if (handle) QTest::mousePress(handle, Qt::LeftButton, {}, at);
        if (handle) QTest::mouseMove(handle, to);
        if (handle)
            QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        else
            QTestPrivate::qtestMouseButtons = Qt::NoButton;
        Settle();
    }

    // A right click: its menu, if any, has its items chosen (TakeOpened).
    void RightClick(const QPointer<QWidget>& w, QPoint at) {
        QPointer<QWindow> handle = w->windowHandle();
        if (!handle) return;
        ++rightClicksOf[TypeOf(w)];
        QTest::mouseMove(handle, at);
        if (handle) QTest::mousePress(handle, Qt::RightButton, {}, at);
        if (handle)
            QTest::mouseRelease(handle, Qt::RightButton, {}, at);
        else
            QTestPrivate::qtestMouseButtons = Qt::NoButton;
        Settle();
    }

    void DoubleClick(const QPointer<QWidget>& w, QPoint at) {
        QPointer<QWindow> handle = w->windowHandle();
        if (!handle) return;
        ++doubleClicksOf[TypeOf(w)];
        QTest::mouseMove(handle, at);
        if (handle) QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
        if (!handle) QTestPrivate::qtestMouseButtons = Qt::NoButton;
        Settle();
    }

    void Settle() {
        for (int round = 0; round < 4; ++round) {
            TakeOpened();
            QApplication::processEvents();
        }
    }

    // A window opened meanwhile: a menu that dropped down has its items
    // chosen the first time it shows for its window, and closes; any other
    // window is clicked through when it is the first of its kind, and
    // closed (a dialog cancelled).
    void TakeOpened() {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            std::vector<QPointer<QAction>> items;
            if (auto* menu = qobject_cast<QMenu*>(popup))
                for (QAction* a : menu->actions())
                    if (menus_
                            .insert(TypeOf(popup->parentWidget() ? popup->parentWidget()->window()
                                                                 : popup) +
                                    "/" + a->text().toStdString())
                            .second)
                        items.emplace_back(a);
            popup->close();
            for (const QPointer<QAction>& a : items)
                Choose(a);
        }
        std::vector<QPointer<QWidget>> tops;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !before_.count(top) &&
                std::find(stack_.begin(), stack_.end(), top) == stack_.end() &&
                top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
                tops.emplace_back(top);
        for (const QPointer<QWidget>& top : tops) {
            if (!top || !top->isVisible()) continue;
            if (seen_.insert(TypeOf(top)).second) Walk(top);
            if (auto* dialog = qobject_cast<QDialog*>(top.data())) dialog->reject();
            if (top && top->isVisible()) top->close();
        }
    }

    std::vector<QPointer<QWidget>> stack_;
    std::set<QWidget*> before_;
    std::set<std::string> seen_;
    std::set<std::string> menus_;
    std::vector<std::unique_ptr<QTimer>> polls_;
};

// Every control, cell and header of `window` (shown again when hidden)
// clicked, right-clicked and double-clicked, the windows they open walked;
// no modal loop nor menu is left open after. `setUp` gives the walk what a
// kind of window needs (its page buttons).
inline void WalkEveryWay(QWidget* window, const std::function<void(ClickWalk&)>& setUp = {}) {
    ClickWalk walk;
    walk.rightClicks = walk.doubleClicks = walk.cells = true;
    if (setUp) setUp(walk);
    if (!window->isVisible()) window->show();
    walk.Walk(window);
    EXPECT_FALSE(walk.clicksOf.empty() || walk.doubleClicksOf.empty()) << "nothing was clicked";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal loop was left running";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu was left open";
}

} // namespace vyntest
