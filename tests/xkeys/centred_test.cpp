// The windows that open centred on the screen (program/centredwindows.h) on
// an X server: under a window manager, with a panel along the top edge of
// the screen, each frame, title bar included, stands in the middle of the
// area the panel leaves free; on a bare display each window stands in the
// middle of the screen.
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gui/xprops.h"
#include "program/centredwindows.h"
#include "xserver.h"

using namespace vyntest;

namespace {

constexpr int kPanelHeight = 48;

// Runs the event loop until `done` holds or 10 s pass; whether it held.
bool Settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// A desktop panel along the top edge: a dock window that reserves its
// strip of the screen, as a desktop's task bar does.
class TopPanel {
public:
    TopPanel() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        w_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w_, s->root, 0, 0, s->width_in_pixels,
                          kPanelHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, 0,
                          nullptr);
        const xcb_atom_t dock = vyn::XAtom(c_, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, vyn::XAtom(c_, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge
        const uint32_t strut[12] = {0, 0, kPanelHeight, 0, 0, 0, 0, 0,
                                    0, uint32_t(s->width_in_pixels - 1), 0, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, vyn::XAtom(c_, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, vyn::XAtom(c_, "_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, 4, strut);
        Map();
    }
    // Asks for the panel to be shown (again: a window manager that has just
    // started may pass over a request made before it manages windows).
    void Map() {
        if (!w_) return;
        xcb_map_window(c_, w_);
        xcb_flush(c_);
    }
    ~TopPanel() {
        if (w_) xcb_destroy_window(c_, w_);
        xcb_disconnect(c_);
    }
    TopPanel(const TopPanel&) = delete;
    TopPanel& operator=(const TopPanel&) = delete;

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t w_ = 0;
};

// A window's frame as the X server has it, title bar included: the
// outermost window around it (the window manager's frame, or the window
// itself where nothing frames it), and whether the window manager has
// framed it (told the frame's size on the window).
struct ServerFrame {
    QRect rect;
    bool viewable = false, framed = false;
};

ServerFrame FrameOnTheServer(QWidget& w) {
    ServerFrame out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t window = xcb_window_t(w.winId());
    xcb_window_t outer = window;
    for (;;) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr);
        const bool top = !t || t->parent == t->root;
        if (!top) outer = t->parent;
        free(t);
        if (top) break;
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr);
    if (g) out.rect = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    free(g);
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    out.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    out.framed = outer != window &&
                 vyn::XProperty(c, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    xcb_disconnect(c);
    return out;
}

// On an X server with a window manager (and a desktop panel along the top
// edge) and on one without (a bare display: no frame, no title bar).
class CentredOnAnXServer : public CentredWindowsProject,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(CentredOnAnXServer, EachWindowOpensInTheMiddleOfTheFreeArea) {
    std::optional<WindowManager> wm;
    std::optional<TopPanel> panel;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (GetParam()) {
        wm.emplace();
        ASSERT_TRUE(wm->Running()) << "openbox did not start";
        panel.emplace();
        ASSERT_TRUE(Settle([&] {
            panel->Map();
            return screen->availableGeometry().top() == kPanelHeight;
        })) << "the panel's strip was never taken from the free area";
    } else // the whole screen (a window manager of a case before gone)
        ASSERT_TRUE(Settle([&] { return screen->availableGeometry() == screen->geometry(); }))
            << "the free area was never the whole screen";
    const bool managed = GetParam();
    // Shown (and framed, under a window manager), then left where it goes:
    // its frame as the X server has it, the same for three looks 200 ms
    // apart.
    const auto settled = [managed](QWidget& w) {
        Settle([&] {
            const ServerFrame f = FrameOnTheServer(w);
            return f.viewable && (!managed || f.framed);
        });
        QRect last;
        int same = 0;
        Settle([&] {
            QThread::msleep(200);
            QApplication::processEvents();
            const QRect now = FrameOnTheServer(w).rect;
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        });
        // The whole screen as the user sees it: panel, frame and window.
        if (qEnvironmentVariableIsSet("VYN_SHOTS"))
            SaveShot(w.screen()->grabWindow(0),
                     QStringLiteral("centred-screen-%1.png").arg(w.windowTitle()));
        return last;
    };
    // A title bar the window manager draws may be a few pixels higher or
    // lower than the one reckoned before it is known.
    ExpectEachCentred(settled, 4);
}

INSTANTIATE_TEST_SUITE_P(Display, CentredOnAnXServer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
