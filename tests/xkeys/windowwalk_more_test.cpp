// The last of the program's windows walked under a real X server (walk.h):
// the take-off's and the global variables' choice of another project, the
// user books of the price databases opened from the main menu by its keys,
// the automatic cost summary builder and the project manager's copy. Each is
// opened the way a user opens it, what goes into it is typed behind the key
// or click that opened it, with and without a window manager, and what it
// stored is read back; the main window has the keyboard after it closed.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "costsummary/gui/autojibwin.h"
#include "costsummary/gui/jibgae.h"
#include "panellayer/workhooks.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/projdir.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/sanvar.h"
#include "walk.h"

using namespace vyn;
using namespace vyntest;

namespace {

// The paces of these walks: all at once while the program runs, and a key
// every 12 ms while it is busy.
constexpr Pace kMorePaces[] = {kPaces[0], kPaces[3]};

// What the modal windows said on their way: each window's class and caption,
// a message box's text with it.
class ModalLog {
public:
    ModalLog() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* m = Modal();
            if (!m || m == last_) return;
            last_ = m;
            std::string line = m->metaObject()->className() + (" \"" + m->windowTitle().toStdString() + "\"");
            if (auto* box = qobject_cast<QMessageBox*>(m)) line += ": " + box->text().toStdString();
            seen_ += (seen_.empty() ? "" : "; ") + line;
        });
        poll_.start(2);
    }
    const std::string& Seen() const { return seen_; }

private:
    QTimer poll_;
    QWidget* last_ = nullptr;
    std::string seen_;
};

std::string ModalName() {
    QWidget* m = Modal();
    return m ? m->metaObject()->className() + (" \"" + m->windowTitle().toStdString() + "\"")
             : std::string("none");
}

// ---- another project chosen ----

// The take-off code `code` of `p`: its name; "(none)" when there is none.
std::string TakeOffName(TProjInfo& p, const std::string& code) {
    TVynTable& t = p.Table(TblQCode);
    if (!SeekExact(t, FitBytes(code, 12))) return "(none)";
    return Trim(t.Data().GetString("F_DES"));
}

// The global variable `name` of `p`: its value and description.
std::string GlobalVariable(TProjInfo& p, const std::string& name) {
    TSanVarList list;
    if (!list.Open(SanVarFolder(p))) return "(unread)";
    TVynTable& t = list.Table();
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted() && Trim(t.Data().GetString("F_VAR")) == name)
            return QString::number(t.Data().GetDouble("F_FVALUE"), 'g', 15).toStdString() + "|" +
                   Trim(t.Data().GetString("F_VARSTA"));
    return "(none)";
}

// A window that copies from another open project (P2 into P1): how its
// source is made, the keys that open it from the main window and choose P2,
// and what P1 holds after it.
struct ChoiceCase {
    const char* name;
    std::function<void(const std::string& k)> source;
    std::function<bool(const std::string& k)> ready; // the window's opening key reaches it
    std::function<std::vector<Input>()> input;
    bool list; // the keys open the global variables' list, whose 복 사 opens the window
    std::function<std::string(const std::string& k)> stored, want;
};

class MoreWindowWalk : public ManagerWalk {};

// 수량산출 일괄갱신 (the take-off tab's 일괄갱신 clicked on a code selected
// by Space) and
// 전역변수복사 (프로젝트 › 프로젝트 전역변수 by the menu's keys, then 복 사):
// behind the click or key that opens the window, Enter (from the project to 확인)
// and Enter (확인); the bulk update's question (Cancel its default) is
// answered by Tab and Enter, and Esc closes the variables' list. P1 holds
// what P2 had, and the main window has the keyboard back.
TEST_P(MoreWindowWalk, OtherProjectChosenByItsKeysIsCopiedIn) {
    TProjInfo& p1 = *ProjSlot(1);
    TProjInfo& p2 = *ProjSlot(2);
    const ChoiceCase cases[] = {
        {"take-off bulk update",
         [&](const std::string& k) {
             AddRow(p1, TblQCode, {T("F_CODE", "Q9U" + k), T("F_DES", "MINE " + k)});
             AddRow(p2, TblQCode, {T("F_CODE", "Q9U" + k), T("F_DES", "FROM P2 " + k)});
             main_->CurrentWindow->ShowJob(0, 6);
             auto& takeOff = dynamic_cast<TQCodePanel&>(*main_->CurrentWindow->QcodePanel);
             takeOff.RefreshRows();
             if (!takeOff.RowSelect()) takeOff.ToggleMode();
             TVynGrid* grid = takeOff.XGrid();
             grid->setFocus();
             for (int row = 1; row < grid->RowCount(); ++row)
                 if (Trim(takeOff.RowCode(row)) == "Q9U" + k) grid->SetRow(row);
             QApplication::processEvents();
         },
         [&](const std::string& k) {
             auto& takeOff = dynamic_cast<TQCodePanel&>(*main_->CurrentWindow->QcodePanel);
             return Trim(takeOff.RowCode(takeOff.XGrid()->Row())) == "Q9U" + k;
         },
         [&] {
             auto* update = main_->Control(u"c_sbt_qilupdate"_qs);
             std::vector<Input> in = Inputs({{' '}});
             in.push_back(Click(update));
             Add(in, Inputs({{XK_Return}, {XK_Return}, {XK_Tab}, {XK_Return}}));
             return in;
         },
         false,
         [&](const std::string& k) { return TakeOffName(p1, "Q9U" + k); },
         [](const std::string& k) { return "FROM P2 " + k; }},
        {"global variables copy",
         [&](const std::string& k) {
             // P2's variables: this one alone, so that the copy asks
             // about no name P1 has from an earlier copy.
             TSanVarList list;
             ASSERT_TRUE(list.Open(SanVarFolder(p2)));
             TVynTable& t = list.Table();
             for (t.GoTop(); !t.Eof(); t.Skip(1))
                 if (!t.Data().Deleted()) ASSERT_TRUE(xbase::Done(t.Data().Delete()));
             ASSERT_TRUE(list.Add({"W" + k, 'N', 7.5, {}, "P2 " + k}));
         },
         [](const std::string&) { return true; },
         [] { return Inputs({{'j', false, false, true}, {XK_Down}, {XK_Down}, {XK_Return}}); },
         true,
         [&](const std::string& k) { return GlobalVariable(p1, "W" + k); },
         [](const std::string& k) { return "7.5|P2 " + k; }},
    };
    int n = 0;
    for (const ChoiceCase& c : cases)
        for (const Pace& pace : kMorePaces) {
            const std::string k = std::to_string(n++);
            SCOPED_TRACE(std::string(c.name) + ", " + PaceName(pace));
            c.source(k);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(c.ready(k)) << "the cursor is not on the code";
            ModalLog log;
            std::vector<Input> in = c.input();
            if (c.list) {
                // The list opened by the menu's keys: 복 사 clicked there,
                // and behind the click the keys choosing P2, then Esc.
                EXPECT_TRUE(Post(
                    in, pace,
                    [] {
                        return dynamic_cast<TFM_SanVar*>(Modal()) &&
                               QGuiApplication::focusWindow() == Modal()->windowHandle();
                    },
                    [&] {
                        auto& list = *dynamic_cast<TFM_SanVar*>(Modal());
                        Shot(&list, "global-variables-list");
                        std::vector<Input> more{Click(list.C_Spt_Copy)};
                        Add(more, Inputs({{XK_Return}, {XK_Return}, {XK_Escape}}));
                        EXPECT_TRUE(Post(more, pace, [] { return !Modal(); }))
                            << "left open: " << ModalName();
                    }))
                    << "the menu's keys opened no global variables: " << ModalName();
            } else {
                EXPECT_TRUE(Post(in, pace, [&] { return !Modal() && c.stored(k) == c.want(k); }))
                    << "left open: " << ModalName() << "; stored " << c.stored(k);
            }
            EXPECT_EQ(c.stored(k), c.want(k)) << log.Seen();
            KeyboardBack();
        }
}

// ---- the user books ----

// Whether a book of the name is in `books`.
bool HasBook(TVynTable& books, const std::string& name) {
    for (books.GoTop(); !books.Eof(); books.Skip(1))
        if (!books.Data().Deleted() && Trim(books.Data().GetString("F_DBNAME")) == name)
            return true;
    return false;
}

// 데이타베이스 › 노임 DB › 사용자 노임DB 편집 opened by the menu's keys
// (Alt+D, Right into the submenu, Down, Enter); in the editor its book
// register button (사용자 노임DB 항목) clicked, and behind the click F6 (a
// book added), F7 (its name opened), the name typed, Enter, and Alt+X twice
// (the register closed, then the editor). The book is stored under the name
// typed, and the main window has the keyboard back. (The material book's
// editor opens over a registered material database, which the demo lacks.)
TEST_P(MoreWindowWalk, UserBookNamedBehindTheClickIsStored) {
    const auto editor = [] { return dynamic_cast<TFM_LdbUser*>(Modal()); };
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string book = "BK" + std::to_string(n++);
        ModalLog log;
        bool shown = false;
        EXPECT_TRUE(Post(
            Inputs({{'d', false, false, true}, {XK_Right}, {XK_Down}, {XK_Return}}), pace,
            [&] { return editor() && QGuiApplication::focusWindow() == editor()->windowHandle(); },
            [&] {
                TFM_LdbUser& e = *editor();
                shown = true;
                Shot(&e, "userbook-labour");
                std::vector<Input> in{Click(e.SpeedButton2)};
                Add(in, Inputs({{XK_F6}, {XK_F7}}));
                Add(in, Inputs(Typed(book + "\r")));
                Add(in, Inputs({{'x', false, false, true}, {'x', false, false, true}}));
                EXPECT_TRUE(Post(in, pace, [&] { return !Modal(); }))
                    << "left open: " << ModalName();
            }))
            << "the menu's keys opened no editor: " << ModalName() << "; " << log.Seen();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(HasBook(LdbUInfoTable, book)) << "no book " << book << "; " << log.Seen();
        KeyboardBack();
    }
}

// ---- the automatic cost summary ----

// The cost summary of the bill's first item (its code), 총괄집계장 자동작성
// clicked, and behind the click (before the builder is up): Enter (the
// earlier application kept, when there is one), Ctrl+End (the blank row),
// Insert (the row editor), the name typed, Enter through 계산 포함, 산출
// 근거, 비율 and 추가 금액, the amount typed, Enter (on to 확인) and Enter
// (확인); once the row is in the sheet, 집계반영 clicked, and behind it Enter
// (answering the calculation's notice) and Alt+X (closing the cost summary).
// The bill holds the row under the item, with its name, and the main window
// has the keyboard back.
TEST_P(MoreWindowWalk, AutoCostSummaryRowTypedBehindTheClickIsApplied) {
    TProjInfo& p = *ProjSlot(1);
    TVynTable& items = p.Table(TblNCode2);
    items.GoTop();
    ASSERT_FALSE(items.Eof()) << "no bill item";
    const std::string head = Trim(items.Data().GetString("F_CODE"));
    const auto applied = [&p, &head](const std::string& name) {
        TVynTable& t = p.Table(TblNCode1);
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            if (!t.Data().Deleted() && Trim(t.Data().GetString("F_CODE")) == head &&
                Trim(t.Data().GetString("F_DES")) == name)
                return true;
        return false;
    };
    const auto builder = [] { return dynamic_cast<TFm_AutoJib*>(Modal()); };
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string k = std::to_string(n++), name = "AROW" + k, amount = "12345" + k;
        bool ran = false, applying = false;
        ModalLog log;
        std::string rows = "(never read)";
        // The row in the builder's sheet: 집계반영 clicked, Enter behind it.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TFm_AutoJib* b = builder();
            if (applying || !b) return;
            rows.clear();
            bool has = false;
            for (const JibRow& r : b->Sheet().rows) {
                rows += Trim(r.name) + "=" + Trim(r.amount) + ";";
                has = has || Trim(r.name) == name;
            }
            if (!has) return;
            applying = true;
            Shot(b, "auto-cost-summary");
            QToolButton* apply = nullptr;
            for (QToolButton* t : b->findChildren<QToolButton*>())
                if (t->text() == u"집계반영"_qs) apply = t;
            ASSERT_NE(apply, nullptr) << "no 집계반영";
            std::vector<Input> in{Click(apply)};
            Add(in, Inputs({{XK_Return}, {'x', false, false, true}}));
            keys_.Post(in, pace.gap);
        });
        watch.start(5);
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<TFM_JibGae*>(Modal());
            if (!sheet) {
                ADD_FAILURE() << "the cost summary did not open: " << ModalName();
                return CloseAbove(nullptr);
            }
            EXPECT_TRUE(Until(
                [&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); },
                [&] {
                    std::vector<Input> in{Click(sheet->SpeedButton2)};
                    if (k != "0") Add(in, Inputs({{XK_Return}}));
                    Add(in, Inputs({{XK_End, false, true}, {XK_Insert}}));
                    Add(in, Inputs(Typed(name + "\r\r\r\r\r" + amount + "\r\r")));
                    EXPECT_TRUE(Post(in, pace, [&] { return applying && keys_.Done() && !Modal(); })) << "left open: " << ModalName() << "; the sheet's rows " << rows << "; "
                        << log.Seen();
                    ran = true;
                }))
                << "the cost summary never had the keyboard";
            if (Modal() == sheet) sheet->reject(); // a case that failed
        });
        CurrentWorkHooks().costSummary(p, head);
        ASSERT_TRUE(ran);
        EXPECT_TRUE(applied(name)) << "no row " << name << " under " << head << "; " << log.Seen();
        KeyboardBack();
    }
}

// ---- the project copy ----

// The number of rows of the table `file` of the registered project `code`;
// -1 when it cannot be read.
long RowsOf(const std::string& code, const char* file) {
    TVynTable& reg = SysProjTable;
    std::string loc;
    for (reg.GoTop(); !reg.Eof(); reg.Skip(1))
        if (!reg.Data().Deleted() && Trim(reg.Data().GetString("F_CODE")) == code)
            loc = Trim(reg.Data().GetString("F_LOC"));
    TVynTable t;
    if (loc.empty() || !t.OpenTable(NativeProjectFolder(loc).string(), file, "CDX")) return -1;
    long rows = 0;
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        rows += !t.Data().Deleted();
    return rows;
}

// The project manager (Alt+P) and its 프로젝트복사 (F2) on a project of the
// test's, typed behind the click that puts the cursor on it; behind F2 the
// new code typed over the old one (Ctrl+A) and Ctrl+PgDn (확인); in the
// copy's options Enter (확인, which has the keyboard) and Esc behind it,
// closing the manager once the copy is done. The copy is registered under
// the code typed, its folder holds the source's tables, and the main window
// has the keyboard back.
TEST_P(MoreWindowWalk, ProjectCopyCodeTypedBehindF2IsRegistered) {
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string k = std::to_string(n++), source = "CPS" + k, copy = "CPT" + k;
        AddProject(source);
        ASSERT_FALSE(HasFatalFailure());
        ModalLog log;
        bool options = false;
        // The copy's options up: Enter and Esc typed there, and nothing
        // waited for inside them, since the copy runs once they have closed.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFM_ProjCopy*>(Modal());
            if (options || !d || QGuiApplication::focusWindow() != d->windowHandle()) return;
            options = true;
            Shot(d, "project-copy");
            keys_.Post(Inputs({{XK_Return}, {XK_Escape}}), pace.gap);
        });
        watch.start(5);
        EXPECT_TRUE(InWindow<TFm_SysProj>({{'p', false, false, true}}, [&](TFm_SysProj& m) {
            std::vector<Input> in{ClickItem(m, QString::fromStdString(source))};
            Add(in, Inputs({{XK_F2}, {'a', false, true}}));
            Add(in, Inputs(Typed(copy)));
            Add(in, Inputs({{XK_Next, false, true}}));
            EXPECT_TRUE(Post(in, pace, [&] { return options && keys_.Done() && !Modal(); }))
                << "left open: " << ModalName() << "; " << log.Seen();
        })) << "Alt+P opened no project manager";
        EXPECT_TRUE(options);
        EXPECT_NE(Registered(copy), "(none)") << log.Seen();
        EXPECT_EQ(RowsOf(copy, "NCODE2.DBF"), 0) << "the copy's tables: " << log.Seen();
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, MoreWindowWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace

