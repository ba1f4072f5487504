#pragma once
// The pieces the window walks share: the paces a burst is posted at, the
// whole program on the test's X server as a fixture (WindowWalk) with its
// clicks, waits and checks, and the readers of what the windows stored.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/catalogcreate.h"
#include "core/memorefs.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/vynpanel.h"
#include "platform/cp949.h"
#include "platform/gui/typeahead.h"
#include "platform/paths.h"
#include "projects/gui/sysprojwin.h"
#include "quantity/gui/qcodepanel.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"
#include "waits.h"
#include "xserver.h"

namespace vyntest {

// How the program is while a burst is posted (Program, waits.h), and the
// gap between two inputs.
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
        return PostUntil(keys_, std::move(input), pace.gap, pace.program, done, then);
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
        auto& takeOff = dynamic_cast<vyn::TQCodePanel&>(*main_->CurrentWindow->QcodePanel);
        vyn::TVynTable& codes = vyn::ProjSlot(1)->Table(vyn::TblQCode);
        if (!vyn::SeekExact(codes, vyn::FitBytes("Q901", 12)))
            AddRow(*vyn::ProjSlot(1), vyn::TblQCode, {T("F_CODE", "Q901"), T("F_DES", "TAKE-OFF")});
        takeOff.RefreshRows();
        vyn::TVynGrid* grid = takeOff.XGrid();
        grid->setFocus();
        for (int row = 1; row < grid->RowCount(); ++row)
            if (vyn::Trim(takeOff.RowCode(row)) == "Q901") {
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
    std::unique_ptr<vyn::TFM_WrkMain> main_;
    KeyPoster keys_;
};

// The memo of record `recNo` of a project table, as stored.
inline std::string StoredMemo(vyn::TProjInfo& p, int table, uint32_t recNo) {
    vyn::TVynTable& t = p.Table(table);
    std::string memo;
    if (!t.Go(recNo) || !vyn::ReadMemoQuiet(t.Data(), "F_MEMO", memo)) return "(unread)";
    return memo;
}

// The project register's row of `code`: name, company and memo.
inline std::string Registered(const std::string& code) {
    vyn::TVynTable& t = vyn::SysProjTable;
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted() && vyn::Trim(t.Data().GetString("F_CODE")) == code) {
            std::string memo;
            if (!vyn::ReadMemoQuiet(t.Data(), "F_MEMO", memo)) memo = "(unread)";
            return vyn::Trim(t.Data().GetString("F_DES")) + "|" +
                   vyn::Trim(t.Data().GetString("F_COMNAME")) + "|" + memo;
        }
    return "(none)";
}

// The whole program, with projects of the test's for the project manager
// (Alt+P) and clicks on its tree.
class ManagerWalk : public WindowWalk {
protected:
    // A registered project `code` with empty tables in .\DATA\<code>, filed
    // under the small category "소분류" of the demo's tree.
    void AddProject(const std::string& code) {
        const std::filesystem::path folder = vyn::ProgramDir() / "DATA" / code;
        std::filesystem::create_directories(folder);
        std::string why;
        ASSERT_TRUE(vyn::CreateProjectTables(folder.string(), vyn::FoxDriver, &why)) << why;
        vyn::xbase::Table& reg = vyn::SysProjTable.Data();
        ASSERT_TRUE(vyn::xbase::Done(reg.Append()));
        ASSERT_EQ(reg.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(reg.PutString("F_LOC", ".\\DATA\\" + code), vyn::xbase::Status::Ok);
        ASSERT_EQ(reg.PutString("F_DES", "Project " + code), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(reg.Commit()));
        vyn::xbase::Table& tree = vyn::SysTreeTable.Data();
        ASSERT_TRUE(vyn::xbase::Done(tree.Append()));
        ASSERT_EQ(tree.PutString("F_CODE", "소분류"), vyn::xbase::Status::Ok);
        ASSERT_EQ(tree.PutInteger("F_SEQ", 90), vyn::xbase::Status::Ok);
        ASSERT_EQ(tree.PutString("F_CODE1", code), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(tree.Commit()));
    }
    // A click on the tree's item `name` of the manager `m`.
    Input ClickItem(vyn::TFm_SysProj& m, const QString& name) {
        const QList<QTreeWidgetItem*> items =
            m.C_Trv_Proj->findItems(name, Qt::MatchStartsWith | Qt::MatchRecursive);
        EXPECT_FALSE(items.empty()) << "no " << name.toStdString() << " in the tree";
        if (items.empty()) return ClickAt(0, 0);
        m.C_Trv_Proj->scrollToItem(items.front());
        return Click(m.C_Trv_Proj->viewport(),
                     m.C_Trv_Proj->visualItemRect(items.front()).center());
    }
    // Posts `in` and waits until a modal `T` has the keyboard; `then` runs
    // inside it.
    template <class T>
    bool PostInto(std::vector<Input> in, const Pace& pace, const std::function<void(T&)>& then) {
        return PostUntil(
            keys_, std::move(in), pace.gap, pace.program,
            [] {
                return dynamic_cast<T*>(Modal()) &&
                       QGuiApplication::focusWindow() == Modal()->windowHandle();
            },
            [&] { then(*dynamic_cast<T*>(Modal())); });
    }
};

} // namespace vyntest
