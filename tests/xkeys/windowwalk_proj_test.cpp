// The price-database side windows and the project manager's copy walked
// under a real X server: each opened the way a user opens it (a menu item
// clicked, a key in the manager), keys and clicks typed behind the click or
// key that opened it, at each pace, with and without a window manager; what
// they store is read back, and the main window has the keyboard after.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/paths.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/sysprojwin.h"
#include "walk.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

namespace {

using ProjWindowWalk = ManagerWalk;

// Whether a book of the name is in `books`.
bool HasBook(TVynTable& books, const std::string& name) {
    for (books.GoTop(); !books.Eof(); books.Skip(1))
        if (!books.Data().Deleted() && Trim(books.Data().GetString("F_DBNAME")) == name)
            return true;
    return false;
}

// A user book editor of the main menu: the menu item, the editor's window
// and its button for the book register, and the register's table.
struct BookCase {
    const char* name;
    const char* item;
    std::function<QToolButton*(QWidget* modal)> booksButton;
    TVynTable& books;
};

const BookCase kBookCases[] = {
    {"labour", "C_Mni_DbLaUser",
     [](QWidget* m) {
         auto* w = dynamic_cast<TFM_LdbUser*>(m);
         return w ? w->SpeedButton2 : nullptr;
     },
     LdbUInfoTable},
    {"material", "C_Mni_DbMaUser",
     [](QWidget* m) {
         auto* w = dynamic_cast<TFM_MDbUser*>(m);
         return w ? w->SpeedButton1 : nullptr;
     },
     MdbUInfoTable}};

// 노임 DB › 사용자 노임DB 편집 and 자재 DB › 사용자 자재DB 편집 clicked from
// the menu; in the editor its book register button clicked, and behind the
// click F6 (a book added), F7 (its name opened), the name typed, Enter, and
// Alt+X twice (the register closed, then the editor). The book is stored
// under the name typed, and the main window has the keyboard back.
TEST_P(ProjWindowWalk, UserBookNamedBehindTheClickIsStored) {
    int n = 0;
    for (const BookCase& c : kBookCases) {
        QAction* item = main_->Action(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        QMenu* menu = nullptr;
        for (QMenu* m : main_->menuBar()->findChildren<QMenu*>())
            if (m->actions().contains(item)) menu = m;
        ASSERT_NE(menu, nullptr) << "no menu holds " << c.item;
        for (const Pace& pace : {kPaces[0], kPaces[3]}) {
            SCOPED_TRACE(std::string(c.name) + ", " + PaceName(pace));
            const std::string book = "BK" + std::to_string(n++);
            // The menu of the bar holding the item's submenu, dropped down
            // by a click on its title.
            QMenu* top = menu;
            for (QMenu* m : main_->menuBar()->findChildren<QMenu*>())
                if (m->actions().contains(menu->menuAction())) top = m;
            const QRect title = main_->menuBar()->actionGeometry(top->menuAction());
            ASSERT_TRUE(Post({Click(main_->menuBar(), title.center())}, pace,
                             [&] { return top->isVisible(); }))
                << "the menu never opened";
            if (menu != top) {
                ASSERT_TRUE(Post({Click(top, top->actionGeometry(menu->menuAction()).center())},
                                 pace, [&] { return menu->isVisible(); }))
                    << "the submenu never opened";
            }
            bool shown = false;
            EXPECT_TRUE(Post(
                {Click(menu, menu->actionGeometry(item).center())}, pace,
                [&] {
                    return c.booksButton(Modal()) &&
                           QGuiApplication::focusWindow() == Modal()->windowHandle();
                },
                [&] {
                    QWidget* editor = Modal();
                    shown = true;
                    Shot(editor, std::string("userbook-") + c.name);
                    std::vector<Input> in{Click(c.booksButton(editor))};
                    Add(in, Inputs({{XK_F6}, {XK_F7}}));
                    Add(in, Inputs(Typed(book + "\r")));
                    Add(in, Inputs({{'x', false, false, true}, {'x', false, false, true}}));
                    std::string seen;
                    EXPECT_TRUE(Post(in, pace, [&] {
                        QWidget* m = Modal();
                        seen = m ? m->metaObject()->className() : "none";
                        return !m;
                    })) << "left open: "
                        << seen;
                }))
                << "the editor never opened";
            EXPECT_TRUE(shown);
            EXPECT_TRUE(HasBook(c.books, book)) << "no book " << book;
            KeyboardBack();
        }
    }
}

// The project manager's 프로젝트복사 (F2) on a project of the test's, typed
// behind the click that puts the cursor on it, and behind F2 the new code
// typed over the old one (Ctrl+A) and Ctrl+PgDn (확인); in the copy's
// options Enter (확인, which has the keyboard) and Esc (closing the
// manager). The copy is registered under the code typed in a folder of its
// own, and the main window has the keyboard back.
TEST_P(ProjWindowWalk, CopyCodeTypedBehindF2IsRegistered) {
    int n = 0;
    for (const Pace& pace : {kPaces[0], kPaces[3]}) {
        SCOPED_TRACE(PaceName(pace));
        const std::string k = std::to_string(n++), source = "CPS" + k, copy = "CPT" + k;
        AddProject(source);
        ASSERT_FALSE(HasFatalFailure());
        bool options = false;
        EXPECT_TRUE(InWindow<TFm_SysProj>({{'p', false, false, true}}, [&](TFm_SysProj& m) {
            std::vector<Input> in{ClickItem(m, QString::fromStdString(source))};
            Add(in, Inputs({{XK_F2}, {'a', false, true}}));
            Add(in, Inputs(Typed(copy)));
            Add(in, Inputs({{XK_Next, false, true}}));
            EXPECT_TRUE(PostInto<TFM_ProjCopy>(in, pace, [&](TFM_ProjCopy& d) {
                options = true;
                Shot(&d, "project-copy");
                std::vector<Input> more = Inputs({{XK_Return}, {XK_Escape}});
                std::string seen;
                EXPECT_TRUE(Post(more, pace, [&] {
                    QWidget* at = Modal();
                    seen = at ? at->metaObject()->className() : "none";
                    return !at;
                })) << "left open: "
                    << seen;
            })) << "no copy options";
        })) << "Alt+P opened no project manager";
        EXPECT_TRUE(options);
        EXPECT_NE(Registered(copy), "(none)");
        EXPECT_TRUE(fs::is_directory(ProgramDir() / "DATA" / copy));
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, ProjWindowWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
