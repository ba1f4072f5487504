#pragma once
// The walk of the program's windows under the test's X server: the whole
// program over the demo program folder, shown on the virtual X server
// (xserver.h), with and without a window manager, the paces a burst of keys
// and clicks is posted at, and the helpers the walks share.
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/vynpanel.h"
#include "platform/gui/typeahead.h"
#include "quantity/gui/qcodepanel.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"
#include "waits.h"
#include "xserver.h"

namespace vyntest {

using namespace vyn;

// How the program is while the burst is posted: running, its thread busy
// (a save, a calculation) until the server has taken the last input, or
// stopped meanwhile and continued after.
enum class Program { Running, Busy, Stopped };

struct Pace {
    Program program;
    int gap; // ms between two inputs
};
inline constexpr Pace kPaces[] = {
    {Program::Running, 0}, {Program::Running, 12}, {Program::Busy, 0}, {Program::Busy, 12}};

inline std::string PaceName(const Pace& p) {
    static const char* const names[] = {"running", "busy", "stopped"};
    return std::string(names[int(p.program)]) + ", " + std::to_string(p.gap) + " ms";
}

// Hangul typed on a spare key code (mapped just for its press) while the
// program runs; plain letters where a stopped program cannot read the map
// before the tool takes it back.
inline std::string Text(const Pace& p, const char8_t* hangul, const std::string& plain) {
    return p.program == Program::Stopped ? plain : reinterpret_cast<const char*>(hangul) + plain;
}

// `more` posted behind `in`.
inline void Add(std::vector<Input>& in, const std::vector<Input>& more) {
    in.insert(in.end(), more.begin(), more.end());
}

// A window's picture, once per kind, into the folder VYN_WALK_SHOTS names
// (none: no picture), for an eye to look at.
inline void Shot(QWidget* w, const std::string& name) {
    static std::set<std::string> taken;
    const char* folder = std::getenv("VYN_WALK_SHOTS");
    if (!folder || !w || !taken.insert(name).second) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    w->grab().save(QString::fromLocal8Bit(folder) + '/' + QString::fromStdString(name) + ".png");
}

// The main window over the demo program folder with its priced projects,
// put together as main() does, shown on the test's X server.
class WindowWalk : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            wm_.emplace();
            ASSERT_TRUE(wm_->Running()) << "openbox did not take the screen";
        }
        StartWholeProgram(VYN_MKDEMO, main_);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(main_->EnvironmentOpen());
        if (QGuiApplication::focusWindow() != main_->windowHandle()) main_->activateWindow();
        ASSERT_TRUE(
            Until([this] { return QGuiApplication::focusWindow() == main_->windowHandle(); }));
    }
    void TearDown() override {
        CloseAbove(nullptr);
        main_.reset();
        QApplication::processEvents();
    }

    // Posts the input at the pace and waits until the server has taken it
    // all, the program has handled every key and `done` holds; `then` runs
    // there, inside the windows open at that moment (Until).
    bool Post(std::vector<Input> input, const Pace& pace, const std::function<bool()>& done,
              const std::function<void()>& then = {}) {
        if (pace.program == Program::Stopped) {
            keys_.PostStopped(input, pace.gap);
        } else {
            keys_.Post(std::move(input), pace.gap);
            while (pace.program == Program::Busy && !keys_.Done())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Until([&] { return done() && keys_.Done() && TypeAheadKeysPending() == 0; }, then);
    }
    // A left click on the point `at` of `w` (its middle when none), where
    // the X server shows it.
    Input Click(QWidget* w, std::optional<QPoint> at = {}) {
        const QPoint p = w->mapTo(w->window(), at.value_or(w->rect().center()));
        int x = p.x(), y = p.y();
        keys_.ToScreen(uint32_t(w->window()->winId()), x, y);
        return ClickAt(x, y);
    }
    // The main window has the keyboard, in the program and at the X server,
    // without the test giving it back.
    void KeyboardBack() {
        EXPECT_TRUE(Until([this] {
            return QGuiApplication::focusWindow() == main_->windowHandle() &&
                   keys_.KeyboardWindow() == uint32_t(main_->winId());
        })) << "the main window has not got the keyboard back (X server: window "
            << keys_.KeyboardWindow() << ", main " << main_->winId() << ")";
    }

    // Types `open` and waits until a modal window `T` has the keyboard;
    // `then` runs inside it, and the windows opened since are closed after.
    template <class T>
    bool InWindow(const std::vector<Stroke>& open, const std::function<void(T&)>& then) {
        keys_.Type(open, 0);
        return Until(
            [] {
                return dynamic_cast<T*>(Modal()) &&
                       QGuiApplication::focusWindow() == Modal()->windowHandle();
            },
            [&] { then(*dynamic_cast<T*>(Modal())); });
    }
    // The take-off panel shown, its cursor on the code Q901 (made when there
    // is none); the code's record.
    uint32_t OnTakeOffCode() {
        main_->CurrentWindow->ShowJob(0, 6);
        auto& takeOff = dynamic_cast<TQCodePanel&>(*main_->CurrentWindow->QcodePanel);
        TVynTable& codes = ProjSlot(1)->Table(TblQCode);
        if (!SeekExact(codes, FitBytes("Q901", 12)))
            AddRow(*ProjSlot(1), TblQCode, {T("F_CODE", "Q901"), T("F_DES", "TAKE-OFF")});
        takeOff.RefreshRows();
        TVynGrid* grid = takeOff.XGrid();
        grid->setFocus();
        for (int row = 1; row < grid->RowCount(); ++row)
            if (Trim(takeOff.RowCode(row)) == "Q901") {
                grid->SetRow(row);
                return takeOff.RowRecNo(row);
            }
        return 0;
    }

    // The keys pasting the clipboard into a text field, with nothing in it.
    static std::vector<Input> EmptyPaste() {
        return Inputs({{'v', false, true}, {XK_Insert, true}});
    }

    std::optional<WindowManager> wm_;
    TempHome home_;
    std::unique_ptr<TFM_WrkMain> main_;
    KeyPoster keys_;
};

} // namespace vyntest
