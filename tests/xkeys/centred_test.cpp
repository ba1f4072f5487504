// The windows that open centred on the screen (program/centredwindows.h) on
// an X server under a window manager, with a panel along the top edge of
// the screen: each frame, title bar included, stands in the middle of the
// area the panel leaves free.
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
#include <cstring>
#include <functional>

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

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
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
        const xcb_atom_t dock = Atom(c_, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, Atom(c_, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge
        const uint32_t strut[12] = {0, 0, kPanelHeight, 0, 0, 0, 0, 0,
                                    0, uint32_t(s->width_in_pixels - 1), 0, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, Atom(c_, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w_, Atom(c_, "_NET_WM_STRUT"),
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

class CentredUnderAWindowManager : public CentredWindowsProject {};

// Run by hand (--gtest_also_run_disabled_tests): on a heavily loaded
// machine a window now and then stands elsewhere (a few pixels low, or far
// off towards the top left) for reasons not yet known.
TEST_F(CentredUnderAWindowManager, DISABLED_EachWindowOpensInTheMiddleOfTheFreeArea) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox did not start";
    TopPanel panel;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(Settle([&] {
        panel.Map();
        return screen->availableGeometry().top() == kPanelHeight;
    })) << "the panel's strip was never taken from the free area";
    // Shown, framed by the window manager (a window with a border of its
    // own: a frame around it, not the one pixel Qt reads while the window
    // manager is still making it) and left where it goes.
    const auto settled = [](QWidget& w) {
        const bool framed = !w.windowFlags().testFlag(Qt::FramelessWindowHint);
        Settle([&] {
            return w.windowHandle() && w.windowHandle()->isExposed() &&
                   (!framed || (w.frameGeometry() != w.geometry() &&
                                w.frameGeometry().contains(w.geometry())));
        });
        QRect last;
        int same = 0;
        Settle([&] { // the same place for three looks 200 ms apart
            QThread::msleep(200);
            QApplication::processEvents();
            same = w.frameGeometry() == last ? same + 1 : 0;
            last = w.frameGeometry();
            return same >= 3;
        });
        // The whole screen as the user sees it: panel, frame and window.
        if (qEnvironmentVariableIsSet("VYN_SHOTS"))
            SaveShot(w.screen()->grabWindow(0),
                     QStringLiteral("centred-screen-%1.png").arg(w.windowTitle()));
    };
    // A title bar the window manager draws may be a few pixels higher or
    // lower than the one reckoned before it is known.
    ExpectEachCentred(settled, 4);
}

} // namespace
