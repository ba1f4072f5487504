// The project manager's side windows, the settings and the about box walked
// under a real X server, as the data-entry windows are (windowwalk_test.cpp):
// each opened the way a user opens it, a burst of keys and clicks into it at
// each pace, with and without a window manager; what it stores is read back,
// the option chosen in a window of options reaches its run, and the main
// window has the keyboard after it closed.
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/catalogcreate.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/vynabout.h"
#include "platform/paths.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/sysprojwin.h"
#include "projects/projarchive.h"
#include "walk.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

namespace {

// Shifted punctuation arrives as typed: each symbol on a key's shift level
// goes with Shift.
TEST(TypedKeys, ShiftedPunctuationArrivesAsTyped) {
    QLineEdit field;
    field.resize(300, 30);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(Until([&] {
        return QGuiApplication::focusWindow() == field.windowHandle() && field.hasFocus();
    }));
    KeyPoster keys;
    const std::string typed = "()!@#%*_+:<>?\"{}|~^&$";
    keys.Type(Typed(typed), 0);
    EXPECT_TRUE(HandledUntil(keys, [&] { return field.text().size() >= int(typed.size()); }))
        << "the field holds " << field.text().toStdString();
    EXPECT_EQ(field.text().toStdString(), typed);
}

// Where the input is: the modal window and the control with the keyboard.
std::string Where() {
    QWidget* m = Modal();
    QWidget* at = QApplication::focusWidget();
    return std::string("modal ") +
           (m ? m->metaObject()->className() + (" \"" + m->windowTitle().toStdString() + "\"")
              : std::string("none")) +
           ", keyboard on " + (at ? at->metaObject()->className() : "nothing") + " in " +
           (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString()
                                           : std::string("no window"));
}

// The number of rows of a project table in `folder`; -1 when it cannot be
// read.
long RowsOf(const fs::path& folder, const char* file) {
    TVynTable t;
    if (!t.OpenTable(folder.string(), file, "CDX")) return -1;
    long rows = 0;
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted()) ++rows;
    return rows;
}

// The whole program, with projects of the test's for the project manager.
using SideWindowWalk = ManagerWalk;

// The manager's 삭제 (Ctrl+D) on a project of the test's, typed behind the
// click that puts the cursor on it; in the deletion window a click on
// "프로젝트 정보" and on 확인, and behind them Enter (answering
// "프로젝트정보가 삭제되었습니다.") and Esc (closing the manager). The
// register has lost the project while its folder keeps its tables, as the
// scope chosen says, and the main window has the keyboard back.
TEST_P(SideWindowWalk, DeletionScopeClickedReachesTheDeletion) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string code = "DEL" + std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        AddProject(code);
        ASSERT_FALSE(HasFatalFailure());
        bool deleting = false;
        EXPECT_TRUE(InWindow<TFm_SysProj>({{'p', false, false, true}}, [&](TFm_SysProj& m) {
            std::vector<Input> in{ClickItem(m, QString::fromStdString(code))};
            Add(in, Inputs({{'d', false, true}}));
            EXPECT_TRUE(PostInto<TFM_ProjDel>(in, pace, [&](TFM_ProjDel& d) {
                deleting = true;
                Shot(&d, "project-deletion");
                QPushButton* ok = nullptr;
                for (QPushButton* b : d.findChildren<QPushButton*>())
                    if (b->text() == u"확  인"_qs) ok = b;
                ASSERT_NE(ok, nullptr) << "no 확인";
                std::vector<Input> more{Click(d.C_Rbt_ProjInfo), Click(ok)};
                Add(more, Inputs({{XK_Return}, {XK_Escape}}));
                std::string seen;
                EXPECT_TRUE(PostUntil(keys_, more, pace.gap, pace.program, [&] {
                    seen = Where();
                    return !Modal();
                })) << seen;
            })) << "Ctrl+D opened no deletion window";
        })) << "Alt+P opened no project manager";
        EXPECT_TRUE(deleting);
        EXPECT_EQ(Registered(code), "(none)");
        EXPECT_EQ(RowsOf(ProgramDir() / "DATA" / code, "NCODE2.DBF"), 0)
            << "the project's tables went with its register row";
        KeyboardBack();
    }
}

// The manager's 도구 › "휴지통 보기" clicked over two entries of the trash;
// behind the click Down, Delete (the second entry emptied out of the trash),
// Esc (closing the trash window without a restore) and Esc (closing the
// manager). The first entry stays, and the main window has the
// keyboard back.
TEST_P(SideWindowWalk, TrashEntryDeletedByItsKeyIsGone) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++), kept = "OLD" + k, gone = "OLE" + k;
        SCOPED_TRACE(PaceName(pace));
        fs::create_directories(TrashDir());
        for (const std::string& c : {kept, gone})
            std::ofstream(TrashEntryPath(c)) << "zip";
        bool shown = false;
        EXPECT_TRUE(InWindow<TFm_SysProj>({{'p', false, false, true}}, [&](TFm_SysProj& m) {
            QAction* trash = m.actions["C_Pmi_DummyClick"];
            auto* bar = qobject_cast<QMenuBar*>(m.layout()->menuBar());
            ASSERT_TRUE(trash && bar) << "no 휴지통 보기";
            QMenu* tools = nullptr;
            for (QMenu* menu : bar->findChildren<QMenu*>())
                if (menu->actions().contains(trash)) tools = menu;
            ASSERT_NE(tools, nullptr) << "no menu holds 휴지통 보기";
            std::vector<Input> in{ClickItem(m, u"소분류"_qs),
                                  Click(bar, bar->actionGeometry(tools->menuAction()).center())};
            // The menu opened, then its item clicked: the trash window, and
            // behind the click the keys into it.
            EXPECT_TRUE(PostUntil(
                keys_, in, pace.gap, pace.program, [&] { return tools->isVisible(); },
                [&] {
                    std::vector<Input> more{Click(tools, tools->actionGeometry(trash).center())};
                    Add(more, Inputs({{XK_Down}, {XK_Delete}, {XK_Escape}, {XK_Escape}}));
                    std::string seen;
                    EXPECT_TRUE(PostUntil(keys_, more, pace.gap, pace.program, [&] {
                        if (auto* r = dynamic_cast<TFM_ProjRestore*>(Modal())) {
                            shown = true;
                            Shot(r, "trash");
                        }
                        seen = Where();
                        return !Modal();
                    })) << seen;
                }))
                << "the menu 도구 never opened";
        })) << "Alt+P opened no project manager";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(fs::exists(TrashEntryPath(kept)));
        EXPECT_FALSE(fs::exists(TrashEntryPath(gone)));
        fs::remove(TrashEntryPath(kept));
        KeyboardBack();
    }
}

// ---- the settings and the about box ----

// The settings clicked open (환경설정 on the icon bar), and behind the click
// (before the window is up) Ctrl+A and the company typed over, Enter (on to
// the user's name); then a click on the user's name, a paste of the empty
// clipboard, Ctrl+A, the name typed over, and 확인 clicked. The settings and
// User.INI hold both texts, and the main window has the keyboard back.
TEST_P(SideWindowWalk, SettingsTypedBehindTheClickAreStored) {
    auto* open = qobject_cast<QToolButton*>(main_->Control(u"C_Sbt_Dsplay"_qs));
    ASSERT_TRUE(open && open->isVisible()) << "no 환경설정 button";
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const std::string company = Text(pace, u8"건설", "C" + k),
                          name = Text(pace, u8"홍길동", "U" + k);
        std::vector<Input> in{Click(open)};
        Add(in, Inputs({{'a', false, true}}));
        Add(in, Inputs(Typed(company + "\r")));
        bool shown = false;
        std::string seen = "no settings window";
        EXPECT_TRUE(PostUntil(
            keys_, in, pace.gap, pace.program,
            [&] {
                auto* d = dynamic_cast<TFM_UserConfig*>(Modal());
                if (!d) return false;
                QWidget* at = QApplication::focusWidget();
                seen = "company \"" + d->C_Edt_Company->text().toStdString() + "\", keyboard on " +
                       (at ? at->metaObject()->className() : "nothing") +
                       (QGuiApplication::focusWindow() == d->windowHandle() ? "" : " elsewhere");
                return QGuiApplication::focusWindow() == d->windowHandle() &&
                       d->C_Edt_Company->text().toStdString() == company && at != d->C_Edt_Company;
            },
            [&] {
                auto& d = *dynamic_cast<TFM_UserConfig*>(Modal());
                shown = true;
                Shot(&d, "settings");
                std::vector<Input> more{Click(d.C_Edt_Name)};
                Add(more, EmptyPaste());
                Add(more, Inputs({{'a', false, true}}));
                Add(more, Inputs(Typed(name)));
                more.push_back(Click(d.C_Bbt_Ok));
                EXPECT_TRUE(PostUntil(keys_, more, pace.gap, pace.program, [] { return !Modal(); }))
                    << "the settings were left open: name " << d.C_Edt_Name->text().toStdString();
            }))
            << seen;
        EXPECT_TRUE(shown);
        EXPECT_EQ(UserConfig.Company, Cp949(reinterpret_cast<const char8_t*>(company.c_str())));
        EXPECT_EQ(UserConfig.Name, Cp949(reinterpret_cast<const char8_t*>(name.c_str())));
        const std::string ini = ReadBytes(UserIniPath());
        EXPECT_NE(ini.find(Cp949(reinterpret_cast<const char8_t*>(company.c_str()))),
                  std::string::npos)
            << ini;
        EXPECT_NE(ini.find(Cp949(reinterpret_cast<const char8_t*>(name.c_str()))),
                  std::string::npos)
            << ini;
        KeyboardBack();
    }
}

// The about box opened from the menu (도움말 clicked, then
// "VYN에 관하여..."), and behind the click letters, a paste of the empty
// clipboard and Enter. Enter closes the box; no letter reaches the window
// behind it, which has the keyboard back with the same field.
TEST_P(SideWindowWalk, KeysTypedIntoTheAboutBoxStayThere) {
    QAction* about = main_->Action(u"C_Mni_HelpAbout"_qs);
    ASSERT_NE(about, nullptr);
    QMenu* help = nullptr;
    for (QMenu* m : main_->menuBar()->findChildren<QMenu*>())
        if (m->actions().contains(about)) help = m;
    ASSERT_NE(help, nullptr) << "no menu holds VYN에 관하여";
    int n = 0;
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        ++n;
        QWidget* before = QApplication::focusWidget();
        const QRect title = main_->menuBar()->actionGeometry(help->menuAction());
        EXPECT_TRUE(PostUntil(
            keys_, {Click(main_->menuBar(), title.center())}, pace.gap, pace.program,
            [&] { return help->isVisible(); },
            [&] {
                std::vector<Input> in{Click(help, help->actionGeometry(about).center())};
                Add(in, Inputs(Typed("xq")));
                Add(in, EmptyPaste());
                Add(in, Inputs({{XK_Return}}));
                bool shown = false;
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (auto* box = dynamic_cast<TFM_VynAbout*>(Modal())) {
                        shown = true;
                        Shot(box, "about");
                    }
                });
                poll.start(5);
                EXPECT_TRUE(
                    PostUntil(keys_, in, pace.gap, pace.program,
                              [] { return !Modal() && !QApplication::activePopupWidget(); }))
                    << "left open: " << (Modal() ? Modal()->metaObject()->className() : "a menu");
                EXPECT_TRUE(shown) << "the about box never showed";
            }))
            << "the help menu never opened";
        KeyboardBack();
        EXPECT_EQ(QApplication::focusWidget(), before)
            << "the keyboard went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        for (QLineEdit* e : main_->findChildren<QLineEdit*>())
            EXPECT_FALSE(e->isVisible() && e->text().contains(u'x')) << "a letter reached a field";
    }
}

INSTANTIATE_TEST_SUITE_P(Display, SideWindowWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
