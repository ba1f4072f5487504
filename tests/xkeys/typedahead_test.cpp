// Keys typed ahead of a window, under a real X server: the whole program,
// started as main() starts it over the demo program folder, shown on the
// test's own virtual X server (xserver.h), and keys posted through the
// server as a keyboard types them, all at once and 3 to 50 ms apart, with
// and without a window manager. Each key must reach, in the order typed, the
// window that has the keyboard when it is handled: the window a key opened,
// the one that got the keyboard back when a key closed a window, a menu
// opened inside a modal window.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QRadioButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "auxwindows/gui/subwin.h"
#include "boq/gui/seqsortdlg.h"
#include "boq/subwinport.h"
#include "calc/calcprogress.h"
#include "calc/gui/calcprogresswin.h"
#include "calc/projectrows.h"
#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/gui/progresswin.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/startup.h"
#include "core/openproject.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/budget.h"
#include "costsummary/gui/budgetwin.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/codeentrydlg.h"
#include "panellayer/findexpr.h"
#include "panellayer/gui/filterformwin.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/rowwindow.h"
#include "panellayer/workhooks.h"
#include "panellayer/workpanel.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "pricedb/pricedb_fixture.h"
#include "programsetup.h"
#include "support/jiblines.h"
#include "support/qtwarnings.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"
#include "waits.h"
#include "xserver.h"

using namespace vyn;
using namespace vyntest;

namespace {

constexpr const char* kItems[] = {"A301", "A305", "A310", "A320"};
// ms between two keys: all at once, a burst, a fast typist, a quick one
constexpr int kGaps[] = {0, 3, 12, 50};

// Counts the modal windows shown, however briefly.
class ModalShows : public QObject {
public:
    ModalShows() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal()) ++count;
        }
        return false;
    }
};

// The keys pressed in the program, in the order its widgets got them: the
// key and the class of the window it went to.
class KeysTaken : public QObject {
public:
    KeysTaken() { qApp->installEventFilter(this); }
    std::vector<std::pair<int, std::string>> keys;
    std::vector<QString> texts;
    // The keys taken, each with its window's class.
    std::string Told() const {
        std::string told;
        for (const auto& [key, window] : keys)
            told += QKeySequence(key).toString().toStdString() + " to " + window + "; ";
        return told;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && o == QApplication::focusWidget()) {
            auto* k = static_cast<QKeyEvent*>(e);
            keys.emplace_back(k->key(),
                              static_cast<QWidget*>(o)->window()->metaObject()->className());
            texts.push_back(k->text());
        }
        return false;
    }
};

// Runs `seen` on each event the program's objects get while it lives.
class OnEvent : public QObject {
public:
    explicit OnEvent(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        seen_(o, e);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

// The requests the program made have reached the X server.
void ProgramRequestsTaken() {
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The main window over the demo program folder with its priced projects,
// put together as main() does; its bill has the items A301, A305, A310 and
// A320 besides the demo's own, and its cost summary an item A with empty lines.
// Message boxes are the program's own, answered by keys.
class TypedAhead : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            wm.emplace();
            ASSERT_TRUE(wm->Running()) << "openbox did not take the screen";
        }
        StartWholeProgram(VYN_MKDEMO, main);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(main->EnvironmentOpen());
        TProjInfo& p = *ProjSlot(1);
        for (const char* code : kItems)
            AddRow(p, TblNCode2,
                   {T("F_CODE", code), T("F_DES", std::string("WORK ") + code), T("F_SIZE", "S1"),
                    T("F_QUNIT", "M3"), N("F_MA", 1000), N("F_LA", 200), N("F_EQ", 30)});
        AddRow(p, TblJCode2, {T("F_CODE", "A"), T("F_DES", "JOB")});
        for (int seq : {10, 20, 30, 40, 50, 60})
            AddRow(p, TblJCode1,
                   {T("F_CODE", "A"), N("F_SEQ", seq), T("F_DES", "LINE"), N("F_QMOD", 1),
                    N("F_QINC", 100)});
        Bill().RefreshRows();
        ASSERT_TRUE(HasKeys(main.get()));
    }
    void TearDown() override {
        CloseAbove(nullptr);
        main.reset();
        QApplication::processEvents();
    }

    // The window has the keyboard (it is activated when it has not).
    static bool HasKeys(QWidget* w) {
        if (QGuiApplication::focusWindow() != w->windowHandle()) w->activateWindow();
        return Until([w] { return QGuiApplication::focusWindow() == w->windowHandle(); });
    }
    // The main window has the keyboard back, in the program and at the X
    // server, without being given it.
    bool KeyboardBack() {
        const bool back = Until([this] {
            return QGuiApplication::focusWindow() == main->windowHandle() &&
                   keys_.KeyboardWindow() == uint32_t(main->winId());
        });
        if (!back)
            ADD_FAILURE() << "the main window has not got the keyboard back (X server: window "
                          << keys_.KeyboardWindow() << ", main " << main->winId() << ")";
        return back;
    }

    TWorkPanel& Bill() { return *main->CurrentWindow->NaePanel; }
    // The bill's cursor on the list item `code`.
    // An empty code: the first item.
    void BillCursorOn(const std::string& code) {
        TVynGrid* grid = Bill().XGrid();
        for (int row = 1; row < grid->RowCount(); ++row) {
            PanelRow entry;
            if (Bill().RowEntry(row, entry) && entry.SourceMark == "FILE2" &&
                (code.empty() || Trim(entry.Code) == code)) {
                grid->SetRow(row);
                grid->setFocus();
                return;
            }
        }
        ADD_FAILURE() << "no item " << code << " in the bill";
    }
    bool BillHas(const std::string& code) { return BillName(code).has_value(); }
    // The name of the bill's list item `code`, none when there is none.
    std::optional<std::string> BillName(const std::string& code) {
        TVynTable& list = ProjSlot(1)->Table(TblNCode2);
        for (list.GoTop(); !list.Eof(); list.Skip(1))
            if (Trim(list.Data().GetString("F_CODE")) == code && !list.Data().Deleted())
                return Trim(list.Data().GetString("F_DES"));
        return std::nullopt;
    }

    // Types the strokes and waits until the server has taken them all, the
    // program has handled every key and `done` holds (Until, with `then`).
    bool TypeUntil(std::vector<Stroke> keys, int gap, const std::function<bool()>& done,
                   const std::function<void()>& then = {}) {
        keys_.Type(std::move(keys), gap);
        return WaitUntil(done, then);
    }
    bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& then = {}) {
        return HandledUntil(keys_, done, then);
    }

    // Runs `walk` inside the dialog `w`, which it shows, once that has the
    // keyboard (Until), then closes it; false when it never had it (`what`
    // names it in the failure).
    bool InWindow(QDialog& w, const std::string& what, const std::function<void()>& walk) {
        bool ran = false;
        QTimer::singleShot(0, &w, [&] {
            EXPECT_TRUE(Until([&] { return QGuiApplication::focusWindow() == w.windowHandle(); },
                              [&] {
                                  walk();
                                  ran = true;
                              }))
                << what << " never had the keyboard";
            if (w.isVisible()) w.reject();
        });
        w.exec();
        return ran;
    }
    // `more` after the inputs `in`.
    static void Add(std::vector<Input>& in, const std::vector<Input>& more) {
        in.insert(in.end(), more.begin(), more.end());
    }

    // A turn of the wheel (down, else up) over the middle of `w`.
    Input TurnOn(QWidget* w, bool down) {
        Input turn = ClickOn(w);
        turn.button = down ? 5 : 4;
        return turn;
    }
    // A left click on the middle of `w`, where the X server shows it.
    Input ClickOn(QWidget* w) { return ClickOn(w, w->rect().center()); }
    // The same on the point `p` of `w`.
    Input ClickOn(QWidget* w, QPoint p) {
        const QPoint at = w->mapTo(w->window(), p);
        int x = at.x(), y = at.y();
        keys_.ToScreen(uint32_t(w->window()->winId()), x, y);
        return ClickAt(x, y);
    }

    // A left click on the bill's row of the item `code`; its row in `row`.
    Input ClickOnBillItem(const std::string& code, int& row) {
        TVynGrid* grid = Bill().XGrid();
        for (row = 1; row < grid->RowCount(); ++row) {
            PanelRow entry;
            if (Bill().RowEntry(row, entry) && entry.SourceMark == "FILE2" &&
                Trim(entry.Code) == code)
                break;
        }
        EXPECT_LT(row, grid->RowCount()) << "no item " << code << " in the bill";
        auto* area = qobject_cast<QAbstractScrollArea*>(grid);
        QWidget* in = area ? area->viewport() : grid;
        const QPoint at = in->mapTo(grid->window(), grid->CellRect(1, row).center());
        int x = at.x(), y = at.y();
        keys_.ToScreen(uint32_t(grid->window()->winId()), x, y);
        return ClickAt(x, y);
    }
    std::string BillCursorCode() {
        PanelRow entry;
        return Bill().RowEntry(Bill().XGrid()->Row(), entry) ? Trim(entry.Code) : "";
    }

    // The list item entry of the bill (F6 on an item, then Return: 목록),
    // with the keyboard; `then` runs inside it (Until), and it closes after.
    bool InItemEntry(const std::function<void(TCodeEntryDialog&)>& then) {
        return TypeUntil(
            {{XK_F6}, {XK_Return}}, 0,
            [] {
                return dynamic_cast<TCodeEntryDialog*>(Modal()) &&
                       QGuiApplication::focusWindow() == Modal()->windowHandle();
            },
            [&] { then(*dynamic_cast<TCodeEntryDialog*>(Modal())); });
    }

    // The program's refresh of every table (Ctrl+S's run, whose progress
    // window has no 취소: the user's input waits for the run's end), started
    // here. Once its progress window shows, `during` runs inside the run,
    // and the run goes on for `moreMs`, letting its events run as a run
    // does between its steps.
    void DuringRun(const std::function<void()>& during, int moreMs) {
        bool ran = false;
        OnEvent shown([&](QObject* o, QEvent* e) {
            if (ran || e->type() != QEvent::Show || !qobject_cast<TFm_Progress*>(o)) return;
            ran = true;
            during();
            QElapsedTimer run;
            run.start();
            while (run.elapsed() < moreMs) {
                vyn::PumpEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        main->C_SpB_ReFreshClick();
        EXPECT_TRUE(ran) << "the run showed no progress window";
    }
    // Posts the input as `program` says, from inside a run: busy (the run's
    // thread goes on once the server has taken the last) or stopped
    // meanwhile; the run reads it all.
    void PostInRun(const std::vector<Input>& input, int gap, Program program) {
        if (program == Program::Stopped)
            keys_.PostStopped(input, gap);
        else
            keys_.Post(input, gap);
        while (!keys_.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The list item entry given the code `code`, its name selected: the
    // input typing "XYZW" over the name, clicking 확인 and typing Down twice.
    std::vector<Input> NameOkThenDowns(TCodeEntryDialog& d, const std::string& code) {
        d.C_Edt_Code->setText(QString::fromStdString(code));
        d.C_Edt_Des->setFocus();
        d.C_Edt_Des->selectAll();
        std::vector<Input> input = Inputs(Typed("XYZW"));
        input.push_back(ClickOn(d.C_Bbt_Ok));
        Add(input, Inputs({{XK_Down}, {XK_Down}}));
        return input;
    }
    // Until the entry has closed with the item `code` stored (WaitUntil).
    void WaitForTheEntryToStore(TCodeEntryDialog& d, const std::string& code) {
        EXPECT_TRUE(WaitUntil([&] { return !Modal() && BillHas(code); }))
            << "entry " << (Modal() ? "open" : "closed") << ", name field holds "
            << d.C_Edt_Des->text().toStdString();
    }

    std::optional<WindowManager> wm;
    ModalShows shows_;
    TempHome home;
    std::unique_ptr<TFM_WrkMain> main;
    KeyPoster keys_;
};

// F4 opens the find window; the code typed behind it is all in its field.
TEST_P(TypedAhead, FindFieldHoldsTheCodeTypedBehindF4) {
    for (int gap : kGaps) {
        SCOPED_TRACE(gap);
        BillCursorOn("A0001");
        std::vector<Stroke> keys{{XK_F4}};
        for (const Stroke& s : Typed("A310"))
            keys.push_back(s);
        QString field;
        TypeUntil(keys, gap, [&] {
            auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!Modal() || !edit || edit->window() != Modal()) return false;
            field = edit->text();
            return field == QStringLiteral("A310");
        });
        EXPECT_EQ(field.toStdString(), "A310");
        ASSERT_TRUE(KeyboardBack());
    }
}

// A message box answered by the key typed behind the one that asked for it
// (Ctrl+D on an item): Esc keeps the item, Enter deletes it.
TEST_P(TypedAhead, MessageBoxAnsweredByTheKeyTypedBehind) {
    for (size_t i = 0; i < std::size(kGaps); ++i) {
        const int gap = kGaps[i];
        SCOPED_TRACE(gap);
        const std::string code = kItems[i]; // deleted by Enter
        for (uint32_t answer : {uint32_t(XK_Escape), uint32_t(XK_Return)}) {
            SCOPED_TRACE(answer == XK_Escape ? "Esc" : "Enter");
            BillCursorOn(code);
            const int before = shows_.count;
            EXPECT_TRUE(TypeUntil({{'d', false, true}, {answer}}, gap,
                                  [&] { return shows_.count > before && !Modal(); }))
                << "the box was " << (shows_.count > before ? "left open" : "never shown");
            EXPECT_EQ(BillHas(code), answer == XK_Escape);
            ASSERT_TRUE(KeyboardBack());
        }
    }
}

// Ctrl+N (the Seq box), Alt+P (the project manager) and Ctrl+P (the report
// window, whose Esc asks first: Enter answers), each with Esc typed behind
// it: the window opens and closes.
TEST_P(TypedAhead, WindowOpenedByAKeyClosesOnTheEscTypedBehind) {
    const std::pair<const char*, std::vector<Stroke>> cases[] = {
        {"Ctrl+N", {{'n', false, true}, {XK_Escape}}},
        {"Alt+P", {{'p', false, false, true}, {XK_Escape}}},
        {"Ctrl+P", {{'p', false, true}, {XK_Escape}, {XK_Return}}}};
    for (int gap : kGaps)
        for (const auto& [name, keys] : cases) {
            SCOPED_TRACE(std::to_string(gap) + " ms, " + name);
            BillCursorOn("A0001");
            const int before = shows_.count;
            EXPECT_TRUE(TypeUntil(keys, gap, [&] { return shows_.count > before && !Modal(); }))
                << "the window was " << (shows_.count > before ? "left open" : "never shown");
            ASSERT_TRUE(KeyboardBack());
        }
}

// Esc closes the add choice (F6 on an item) and the Down typed behind it
// moves the bill's cursor.
TEST_P(TypedAhead, DownTypedBehindTheEscThatClosesADialogMovesTheCursor) {
    for (int gap : kGaps) {
        SCOPED_TRACE(gap);
        BillCursorOn("A0001");
        EXPECT_TRUE(TypeUntil(
            {{XK_F6}}, 0,
            [] { return Modal() && QGuiApplication::focusWindow() == Modal()->windowHandle(); },
            [&] {
                const int row = Bill().XGrid()->Row();
                EXPECT_TRUE(TypeUntil({{XK_Escape}, {XK_Down}}, gap,
                                      [&] { return !Modal() && Bill().XGrid()->Row() == row + 1; }))
                    << "dialog " << (Modal() ? "open" : "closed") << ", cursor on row "
                    << Bill().XGrid()->Row() << " (was " << row << ")";
            }))
            << "F6 opened no dialog";
        ASSERT_TRUE(KeyboardBack());
    }
}

// Keys typed into the list item entry's name and 확인 clicked behind them,
// in one burst, at once and 12 ms apart, the program running or stopped
// while the input is posted: the item is stored with the name typed, and
// the main window has the keyboard back. Hangul typed on a spare key code
// (mapped to each character just for its press, as xdotool and remote
// desktops type), with ASCII between, is stored as typed while the program
// runs or is busy (stopped, no thread of it reads the map before the tool
// takes it back).
TEST_P(TypedAhead, NameTypedThenOkClickedIsStored) {
    const char8_t* hangul = u8"가a나다b라마바사아";
    const struct {
        const char8_t* name;
        Program program;
        int gap;
    } cases[] = {{u8"XYZW", Program::Running, 0}, {u8"XYZW", Program::Running, 12},
                 {u8"XYZW", Program::Stopped, 0}, {u8"XYZW", Program::Stopped, 12},
                 {hangul, Program::Running, 0},   {hangul, Program::Running, 50},
                 {hangul, Program::Busy, 0},      {hangul, Program::Busy, 12}};
    int n = 0;
    for (const auto& [name, program, gap] : cases) {
        const std::string code = "A4" + std::to_string(10 + n++);
        SCOPED_TRACE(code + ", " + std::to_string(int(program)) + " (running, busy, stopped), " +
                     std::to_string(gap) + " ms");
        Bill().RefreshRows(); // with the item added before
        BillCursorOn("");
        EXPECT_TRUE(InItemEntry([&](TCodeEntryDialog& d) {
            d.C_Edt_Code->setText(QString::fromStdString(code));
            d.C_Edt_Des->setFocus();
            d.C_Edt_Des->selectAll();
            std::vector<Input> input = Inputs(Typed(reinterpret_cast<const char*>(name)));
            input.push_back(ClickOn(d.C_Bbt_Ok));
            EXPECT_TRUE(PostUntil(keys_, input, gap, program,
                                  [&] { return !Modal() && BillHas(code); }))
                << "entry " << (Modal() ? "open" : "closed") << ", name field holds "
                << d.C_Edt_Des->text().toStdString();
        }));
        EXPECT_EQ(BillName(code).value_or("(none)"), Cp949(name));
        ASSERT_TRUE(KeyboardBack());
    }
}

// The keys typed before the click on the list item entry's 확인 went to the
// entry, the two Downs typed after it to the main window.
constexpr const char* kNameThenDowns =
    "W to QDialog; Down to vyn::TFM_WrkMain; Down to vyn::TFM_WrkMain; ";

// Keys typed into the list item entry's name, 확인 clicked and Down typed
// twice, all while a run holds the user's input back (at once and 12 ms
// apart, the run busy or stopped meanwhile): once the run is over, the
// name typed is stored, the entry closed, and the two Downs go to the main
// window, in the order typed and clicked.
TEST_P(TypedAhead, KeysAndClickPostedDuringARunKeepTheirOrder) {
    const struct {
        Program program;
        int gap;
    } cases[] = {{Program::Busy, 0}, {Program::Busy, 12}, {Program::Stopped, 0},
                 {Program::Stopped, 12}};
    int n = 0;
    for (const auto& [program, gap] : cases) {
        const std::string code = "A4" + std::to_string(50 + n++);
        SCOPED_TRACE(code + (program == Program::Stopped ? ", stopped, " : ", busy, ") +
                     std::to_string(gap) + " ms");
        Bill().RefreshRows();
        BillCursorOn("");
        KeysTaken taken;
        EXPECT_TRUE(InItemEntry([&](TCodeEntryDialog& d) {
            const std::vector<Input> input = NameOkThenDowns(d, code);
            DuringRun([&] { PostInRun(input, gap, program); }, 300);
            WaitForTheEntryToStore(d, code);
        }));
        EXPECT_EQ(BillName(code).value_or("(none)"), "XYZW");
        EXPECT_THAT(taken.Told(), ::testing::EndsWith(kNameThenDowns));
        ASSERT_TRUE(KeyboardBack());
    }
}

// With a window manager, whose grab holds a click back at the X server: the
// name typed, 확인 clicked and two Downs typed behind it while the window
// manager is stopped; then a run starts, the window manager goes on (the
// click comes to the program while the run holds input back) and the run
// lasts beyond the while a click's place is kept. After the run the click
// closes the entry, and the Downs typed after it go to the main window.
class TypedAheadWindowManager : public TypedAhead {};

TEST_P(TypedAheadWindowManager, ClickHeldBackUntilARunKeepsItsPlaceBeforeTheKeysTypedAfterIt) {
    Bill().RefreshRows();
    BillCursorOn("");
    KeysTaken taken;
    const std::string code = "A460";
    EXPECT_TRUE(InItemEntry([&](TCodeEntryDialog& d) {
        const std::vector<Input> input = NameOkThenDowns(d, code);
        wm->Hold(true);
        keys_.Post(input, 0);
        // The keys before the click are in the name; the click (its press
        // and release) and the two Downs after it (theirs) wait, nothing
        // else is on its way.
        EXPECT_TRUE(Until([&] {
            return keys_.Done() && d.C_Edt_Des->text() == "XYZW" && TypeAheadKeysPending() == 6;
        })) << "name field holds " << d.C_Edt_Des->text().toStdString() << ", "
            << TypeAheadKeysPending() << " waiting";
        DuringRun([&] { wm->Hold(false); }, 2500);
        WaitForTheEntryToStore(d, code);
    }));
    wm->Hold(false);
    EXPECT_EQ(BillName(code).value_or("(none)"), "XYZW");
    EXPECT_THAT(taken.Told(), ::testing::EndsWith(kNameThenDowns));
    ASSERT_TRUE(KeyboardBack());
}

// A run whose progress window takes input (its 취소), as the whole-project
// calculation's, with its controls disabled: Down and Enter typed while it
// runs, then its 취소 clicked (busy or stopped meanwhile, at once and 12 ms
// apart). The click stops the run at once; the keys wait for the run's end
// and go to the notice it shows then, which the Enter closes, none to the
// window under the run. The main window has the keyboard back.
TEST_P(TypedAhead, KeysTypedDuringARunThatTakesClicksGoToTheNoticeAfterIt) {
    const struct {
        Program program;
        int gap;
    } cases[] = {{Program::Busy, 0}, {Program::Busy, 12}, {Program::Stopped, 12}};
    for (const auto& [program, gap] : cases) {
        SCOPED_TRACE(std::string(program == Program::Stopped ? "stopped, " : "busy, ") +
                     std::to_string(gap) + " ms");
        BillCursorOn("A0001");
        const int row = Bill().XGrid()->Row();
        bool closed = false;
        OnEvent seen([&](QObject* o, QEvent* e) {
            if (auto* box = qobject_cast<QMessageBox*>(o); box && e->type() == QEvent::Hide &&
                                                            box->text().contains(u"계산이 완료"))
                closed = true;
        });
        KeysTaken taken;
        {
            const ControlsDisabled guard;
            CancelRequested = false;
            ASSERT_TRUE(ShowCalcProgress(10, 10, true, true, "CALC"));
            TFm_CalWPBar* bar = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<TFm_CalWPBar*>(w); b && b->isVisible()) bar = b;
            ASSERT_TRUE(bar);
            std::vector<Input> in = Inputs({{XK_Down}, {XK_Return}});
            in.push_back(ClickOn(bar->C_Bbt_Cancel));
            PostInRun(in, gap, program);
            QDeadlineTimer run(5000);
            while (!CancelRequested && !run.hasExpired()) {
                vyn::PumpEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(CancelRequested) << "the click on 취소 did not reach it";
            CloseCalcProgress();
        }
        QTimer::singleShot(0, main.get(), [] {
            ShowMessage(MsgKind::Information, "계산이 완료되었습니다.", "");
        });
        EXPECT_TRUE(WaitUntil([&] { return closed && !Modal(); }))
            << "the notice was left open; keys: " << taken.Told();
        EXPECT_EQ(Bill().XGrid()->Row(), row) << "keys: " << taken.Told();
        ASSERT_TRUE(KeyboardBack());
    }
}

// A click on 목록 in the add choice opens the list item entry: the keys
// typed behind the click go to its field, running or stopped (a window
// manager holds the click back at the X server while the keys go on).
TEST_P(TypedAhead, KeysTypedBehindTheClickThatOpensADialogReachIt) {
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "running");
        BillCursorOn("A0001");
        QString field;
        bool posted = false;
        // The click and the keys are posted from the wait itself, once the
        // add choice has the keyboard, so that the entry opens below it.
        EXPECT_TRUE(
            TypeUntil({{XK_F6}}, 0,
                      [&] {
                          QWidget* m = Modal();
                          if (!posted) {
                              if (!m || QGuiApplication::focusWindow() != m->windowHandle())
                                  return false;
                              QPushButton* list = nullptr;
                              for (QPushButton* b : m->findChildren<QPushButton*>())
                                  if (b->text().remove(' ') == QStringLiteral("목록")) list = b;
                              if (!list) return false;
                              std::vector<Input> input{ClickOn(list)};
                              for (const Input& key : Inputs(Typed("XYZW")))
                                  input.push_back(key);
                              if (stopped)
                                  keys_.PostStopped(input, 0);
                              else
                                  keys_.Post(input, 0);
                              posted = true;
                              return false;
                          }
                          auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                          if (!dynamic_cast<TCodeEntryDialog*>(m) || !edit || edit->window() != m)
                              return false;
                          field = edit->text();
                          return field.contains(QStringLiteral("XYZW"));
                      }))
            << "the entry's field holds " << field.toStdString();
        ASSERT_TRUE(KeyboardBack());
    }
}

// The budget window walked by keys and clicks in one burst: 공사정보
// clicked, each field clicked, its text selected (Ctrl+A) and typed over,
// 저장 clicked, two amounts typed into the grid (a click on the first cell,
// Enter going one row down to the next) and Esc; at once, 12 and 50 ms
// apart, the program running, busy or stopped while the input is posted.
// Every text is stored in its own field and line, the toolkit complains of
// nothing, and the main window has the keyboard back. With a window
// manager, whose click-to-focus grab holds each click back while the keys
// typed behind it go on, and lets it go where a later motion took the
// pointer.
class TypedAheadWalk : public TypedAhead {
protected:
    // A walk's case: the program running, busy or stopped while the input
    // is posted, and the ms between two inputs.
    struct Walk {
        Program program;
        int gap;
    };
    // At once, 12 and 50 ms apart, the program running, busy or stopped.
    static constexpr Walk kWalks[] = {{Program::Running, 0},
                                      {Program::Running, 12},
                                      {Program::Running, 50},
                                      {Program::Busy, 0},
                                      {Program::Stopped, 12}};
    static std::string Told(const Walk& walk) {
        return std::to_string(int(walk.program)) + " (running, busy, stopped), " +
               std::to_string(walk.gap) + " ms";
    }

    // Each case of kWalks over a material price database of the test's own
    // with a class for each (MakeMaterialDb), from the bill's first item:
    // `walk` runs with the case's number `k` and the class's name to type,
    // "철근K<k>" (Hangul is typed on a spare key code mapped just for its
    // press, which a stopped program cannot read before the tool takes it
    // back: "K<k>" then). The main window has the keyboard back after each.
    void ForEachClassWalk(
        const std::function<void(const std::string& k, const Walk&, const std::string& word)>&
            walk) {
        MakeMaterialDb(int(std::size(kWalks)));
        ASSERT_FALSE(HasFatalFailure());
        int n = 0;
        for (const Walk& each : kWalks) {
            const std::string k = std::to_string(n++);
            SCOPED_TRACE(Told(each));
            BillCursorOn("A0001");
            walk(k, each,
                 each.program == Program::Stopped ? "K" + k
                                                : reinterpret_cast<const char*>(u8"철근K") + k);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(KeyboardBack());
        }
    }
    // F4 and the class's name typed into the find prompt with Enter, the
    // class found clicked (`click`) and opened by Enter.
    static std::vector<Input> OpenClass(const std::string& word, const Input& click) {
        std::vector<Input> in = Inputs({{XK_F4}});
        Add(in, Inputs(Typed(word + "\r")));
        in.push_back(click);
        in.push_back({{XK_Return}});
        return in;
    }

    // A material price database "200212" of the test's own, registered and
    // named by the project: a class 철강재 => 철근 and the lowest classes
    // "철근K<k>" (k below `classes`), each with the materials M1000<k>1 and
    // M1000<k>2 (sizes "D11 K<k>" and "D12 K<k>").
    void MakeMaterialDb(int classes) {
        const std::filesystem::path db = ProgramDir() / "DATA" / "C" / "MPSDATA" / "0212";
        std::filesystem::create_directories(db);
        std::vector<MpsCostRow> rows;
        for (int k = 0; k < classes; ++k)
            for (int n : {1, 2})
                rows.push_back({"M1000" + std::to_string(k) + std::to_string(n),
                                Cp949(u8"이형철근"),
                                "D1" + std::to_string(n) + " K" + std::to_string(k),
                                "TON",
                                "TON",
                                1,
                                {{MpsEntryBytes('A', 'b', 101, 10), 500000.0 + n}}});
        ASSERT_TRUE(MakeMpsCost(db.string(), rows, 4));
        ASSERT_TRUE(OpenMpsInfoTable());
        ASSERT_TRUE(EnsureTableOpen(MpsInfoTable));
        AddRow(MpsInfoTable, {{"F_BASED", "200212"}, {"F_LOC", "C:\\MPSDATA\\0212"}});
        ASSERT_TRUE(EnsureTableOpen(MpsClasTable));
        ASSERT_TRUE(EnsureTableOpen(MpsCdmkTable));
        AddRow(MpsClasTable, {{"F_CODE", "..10"}, {"F_DES", Cp949(u8"철강재")}});
        AddRow(MpsClasTable, {{"F_CODE", ".1010"},
                              {"F_DES", Cp949(u8"철근")},
                              {"F_FCODE", "M10000"},
                              {"F_TCODE", "M10099"}});
        for (int k = 0; k < classes; ++k)
            AddRow(MpsCdmkTable, {{"F_CODE", "1000" + std::to_string(k)},
                                  {"F_DES", Cp949(u8"철근K") + std::to_string(k)}});
        TProjInfo& p = *ProjSlot(1);
        p.MaDb1 = "200212";
        p.MaName1 = Cp949(u8"가격정보");
        p.MaSeq1 = 2;
        p.MaCal11 = 6;
        p.MaCal2 = 1;
    }
};

TEST_P(TypedAheadWalk, KeysAndClicksInTheBudgetWindowStayInTheirFields) {
    int n = 0;
    for (const Walk& walk : kWalks) {
        const auto [program, gap] = walk;
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(Told(walk));
        BillCursorOn("A0001");
        const QtWarnings warnings;
        TFM_24EKMA w(main.get(), {});
        ASSERT_TRUE(w.InitBudget(*ProjSlot(1), "RPTB09"));
        // Hangul is typed on a spare key code mapped just for its press, which
        // a stopped program cannot read before the tool takes it back.
        const std::string title =
            program == Program::Stopped ? "T" : reinterpret_cast<const char*>(u8"공사");
        const std::string typed[] = {title + k, "B" + k, "8" + k + ".5",
                                     "2026121" + k, "W" + k, "R" + k, "S" + k};
        ASSERT_TRUE(InWindow(w, "the budget window", [&] {
            std::vector<Input> in{ClickOn(w.Button("info"))};
            for (int i = 0; i < 7; ++i) {
                in.push_back(ClickOn(w.Field(i)));
                Add(in, Inputs({{'a', false, true}}));
                Add(in, Inputs(Typed(typed[i])));
            }
            in.push_back(ClickOn(w.Button("info")));
            QTableWidget* grid = w.Grid();
            in.push_back(
                ClickOn(grid->viewport(), grid->visualItemRect(grid->item(3, 1)).center()));
            Add(in, Inputs(Typed("1234" + k + "\r56" + k + "\r")));
            Add(in, Inputs({{XK_Escape}}));
            if (!PostUntil(keys_, in, gap, program, [&] { return !w.isVisible(); })) {
                std::string fields;
                for (int i = 0; i < 7; ++i)
                    fields += " [" + w.Field(i)->text().toStdString() + "]";
                QWidget* at = QApplication::focusWidget();
                ADD_FAILURE() << "the budget window was left open; fields" << fields << ", button "
                              << w.Button("info")->text().toStdString() << ", keyboard on "
                              << (at ? at->metaObject()->className() : "none");
            }
        }));
        BudgetInfo info;
        EXPECT_TRUE(ReadBudgetInfo(w.Folder(), BudgetWorkName("RPTB09"), info));
        EXPECT_EQ(info.title1, Cp949(reinterpret_cast<const char8_t*>(typed[0].c_str())));
        EXPECT_EQ(info.title2, typed[1]);
        EXPECT_EQ(info.rate, std::stod(typed[2]));
        EXPECT_EQ(info.date, "2026-12-1" + k);
        EXPECT_EQ(info.writer + info.reviewer1 + info.reviewer2, typed[4] + typed[5] + typed[6]);
        EXPECT_EQ(w.Grid()->item(3, 1)->text().remove(u',').toStdString(), "1234" + k);
        EXPECT_EQ(w.Grid()->item(4, 1)->text().remove(u',').toStdString(), "56" + k);
        EXPECT_EQ(warnings.told().join(u'\n').toStdString(), "");
        ASSERT_TRUE(KeyboardBack());
    }
}

// The material price database window walked by keys and clicks in one
// burst, over a database of the test's own (registered as "200212", one
// lowest class "철근K<n>" with two materials for each case): the 자재 DB tab
// clicked, F4 and the class's name typed into the find prompt with Enter,
// the class found clicked and opened by Enter, both materials marked by
// Space, 복사/갱신 clicked and its conditions taken by Ctrl+PageDown; at
// once, 12 and 50 ms apart, the program running, busy or stopped. Both
// materials are copied into the project's material table whole, nothing
// else is, and the main window has the keyboard back.
TEST_P(TypedAheadWalk, KeysAndClicksInTheMaterialDbWindowCopyTheMarkedMaterials) {
    TProjInfo& p = *ProjSlot(1);
    auto copied = [&p] {
        std::map<std::string, std::pair<std::string, std::string>> found;
        TVynTable& t = p.Table(TblMCode);
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            if (!t.Data().Deleted() && Trim(t.Data().GetString("F_CODE")).starts_with("M1000"))
                found[Trim(t.Data().GetString("F_CODE"))] = {Trim(t.Data().GetString("F_DES")),
                                                            Trim(t.Data().GetString("F_SIZE"))};
        return found;
    };
    ForEachClassWalk([&](const std::string& k, const Walk& walk, const std::string& word) {
        // What the table holds before, read back: a case that failed does
        // not fail the ones after it.
        std::map<std::string, std::pair<std::string, std::string>> expected = copied();
        const QtWarnings warnings;
        TFM_MaDb w(main.get());
        ASSERT_TRUE(w.InitMaterialDb(p, {}, false));
        ASSERT_TRUE(InWindow(w, "the material price database window", [&] {
            QTabBar* tabs = w.PageControl1->tabBar();
            QTableWidget* list = w.C_Sgd_Class;
            std::vector<Input> in{ClickOn(tabs, tabs->tabRect(1).center())};
            Add(in, OpenClass(word, ClickOn(list->viewport(),
                                            list->visualItemRect(list->item(0, 0)).center())));
            Add(in, Inputs({{XK_space}, {XK_space}}));
            in.push_back(ClickOn(w.C_Sbt_Copy));
            Add(in, Inputs({{XK_Next, false, true}}));
            if (!PostUntil(keys_, in, walk.gap, walk.program, [&] { return !w.isVisible(); })) {
                QWidget* at = QApplication::focusWidget();
                ADD_FAILURE() << "the window was left open on " << w.C_Pnl_Path->text().toStdString()
                              << ", " << w.s.Selected().size() << " marked, keyboard on "
                              << (at ? at->metaObject()->className() : "none");
            }
        }));
        for (const char* size : {"D11 K", "D12 K"})
            expected["M1000" + k + size[2]] = {Cp949(u8"이형철근"), size + k};
        EXPECT_EQ(copied(), expected);
        EXPECT_EQ(warnings.told().join(u'\n').toStdString(), "");
    });
}

// The user material book editor (사용자 자재DB 편집) over the test's own
// price database walked by keys and clicks, in two bursts: F4 and the
// class's name typed into the find prompt with Enter, the class found
// clicked and opened by Enter, Down to the second material and Ins to give
// it a user price; then its price cell clicked and typed over with Enter,
// its unit cell the same, and Alt+X; at once, 12 and 50 ms apart, the
// program running, busy or stopped. Each material gets the price and unit
// typed in the book's columns, and the main window has the keyboard back.
TEST_P(TypedAheadWalk, KeysAndClicksInTheUserMaterialBookStoreItsPrice) {
    ASSERT_TRUE(EnsureTableOpen(MdbUInfoTable));
    ASSERT_TRUE(EnsureTableOpen(MdbUserTable));
    if (MdbUInfoTable.Data().Count() == 0)
        AddRow(MdbUInfoTable, {{"F_DBFLD", "01"}, {"F_DBNAME", "BOOK1"}});
    MdbUInfoTable.SetOrder(1);
    ASSERT_TRUE(MdbUInfoTable.GoTop());
    const std::string nn = Trim(MdbUInfoTable.Data().GetString("F_DBFLD"));
    ForEachClassWalk([&](const std::string& k, const Walk& walk, const std::string& word) {
        const QtWarnings warnings;
        TFM_MDbUser w(main.get());
        ASSERT_TRUE(w.InitUserMaterialDb());
        ASSERT_TRUE(InWindow(w, "the user material book", [&] {
            QListWidget* list = w.C_Sgd_Class;
            std::vector<Input> in = OpenClass(
                word, ClickOn(list->viewport(), list->visualItemRect(list->item(0)).center()));
            Add(in, Inputs({{XK_Down}, {XK_Insert}}));
            QTableWidget* user = w.C_Sgd_User;
            if (!PostUntil(keys_, in, walk.gap, walk.program, [&] {
                    return user->isVisible() && QApplication::focusWidget() == user;
                })) {
                ADD_FAILURE() << "no user price on " << w.C_Pnl_Path->text().toStdString();
                return;
            }
            in = {ClickOn(user->viewport(), user->visualItemRect(user->item(0, 3)).center())};
            Add(in, Inputs(Typed("1234" + k + "\r")));
            in.push_back(ClickOn(user->viewport(), user->visualItemRect(user->item(0, 2)).center()));
            Add(in, Inputs(Typed("KG" + k + "\r")));
            Add(in, Inputs({{'x', false, false, true}}));
            if (!PostUntil(keys_, in, walk.gap, walk.program, [&] { return !w.isVisible(); })) {
                QWidget* at = QApplication::focusWidget();
                ADD_FAILURE() << "the editor was left open, keyboard on "
                              << (at ? at->metaObject()->className() : "none");
            }
        }));
        const std::string code = "M1000" + k + "2";
        ASSERT_TRUE(MdbUserTable.Engine().SeekExact(code + std::string(12 - code.size(), ' ')))
            << code << " has no user price";
        EXPECT_EQ(MdbUserTable.Data().GetDouble("F_CS" + nn), 12340 + std::stoi(k));
        EXPECT_EQ(Trim(MdbUserTable.Data().GetString("F_UN" + nn)), "KG" + k);
        EXPECT_EQ(warnings.told().join(u'\n').toStdString(), "");
    });
}

// The register of the user labour books (사용자 노임DB 항목) walked by keys
// and clicks in one burst: the first book's description clicked and typed
// over with Enter, a book added (추가 clicked, or F6), its name
// typed on the new row, Tab, its description typed, Enter, and Esc; at
// once, 12 and 50 ms apart, the program running, busy or stopped. Typing on
// the row opens its field (no F7 first); each book is stored with the name
// and description typed, and the main window has the keyboard back.
TEST_P(TypedAheadWalk, KeysAndClicksInTheLabourBookRegisterStoreEachBook) {
    const struct {
        Program program;
        int gap;
        bool click; // 추가 clicked, else F6
    } cases[] = {{Program::Running, 0, true},
                 {Program::Running, 12, false},
                 {Program::Running, 50, true},
                 {Program::Busy, 0, false},
                 {Program::Stopped, 12, true}};
    ASSERT_TRUE(EnsureTableOpen(LdbUInfoTable));
    ASSERT_TRUE(EnsureTableOpen(LdbUserTable));
    auto books = [] {
        std::map<std::string, std::string> found; // name: description
        for (bool more = LdbUInfoTable.GoTop(); more && !LdbUInfoTable.Eof();
             more = LdbUInfoTable.Skip(1))
            if (!LdbUInfoTable.Data().Deleted())
                found[Trim(LdbUInfoTable.Data().GetString("F_DBNAME"))] =
                    Trim(LdbUInfoTable.Data().GetString("F_DBDES"));
        return found;
    };
    int n = 0;
    for (const auto& [program, gap, click] : cases) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(std::to_string(int(program)) + " (running, busy, stopped), " +
                     std::to_string(gap) + " ms" + (click ? ", clicked" : ", F6"));
        BillCursorOn("A0001");
        // The books stored before, read back: a case that failed does not
        // fail the ones after it.
        std::map<std::string, std::string> expected = books();
        const QtWarnings warnings;
        TFM_LdbuserAdd w(main.get(), LdbUInfoTable, LdbUserTable, false);
        // Hangul is typed on a spare key code mapped just for its press, which
        // a stopped program cannot read before the tool takes it back.
        const std::string name =
            program == Program::Stopped ? "BOOK" + k
                                        : reinterpret_cast<const char*>(u8"노임") + k;
        const std::string des = "D" + k + reinterpret_cast<const char*>(
                                              program == Program::Stopped ? u8" X" : u8" 설명");
        std::optional<std::string> firstName;
        ASSERT_TRUE(InWindow(w, "the register", [&] {
            // The first book's description clicked and typed over.
            TVQ_DBGrid* grid = w.Grid->Grid();
            std::vector<Input> in;
            if (grid->model()->rowCount() > 0) {
                const QModelIndex first = grid->model()->index(0, 1);
                firstName =
                    Cp949FromQString(grid->model()->index(0, 0).data().toString().trimmed());
                in.push_back(ClickOn(grid->viewport(), grid->visualRect(first).center()));
                Add(in, Inputs(Typed("E" + k + "\r")));
            }
            if (click)
                in.push_back(ClickOn(w.C_Sbt_Add));
            else
                in.push_back({{XK_F6}});
            Add(in, Inputs(Typed(name)));
            in.push_back({{XK_Tab}});
            Add(in, Inputs(Typed(des + "\r")));
            in.push_back({{XK_Escape}});
            if (!PostUntil(keys_, in, gap, program, [&] { return !w.isVisible(); })) {
                QWidget* at = QApplication::focusWidget();
                ADD_FAILURE() << "the register was left open, keyboard on "
                              << (at ? at->metaObject()->className() : "none");
            }
        }));
        if (firstName) expected[*firstName] = "E" + k;
        expected[Cp949(reinterpret_cast<const char8_t*>(name.c_str()))] =
            Cp949(reinterpret_cast<const char8_t*>(des.c_str()));
        EXPECT_EQ(books(), expected);
        EXPECT_EQ(warnings.told().join(u'\n').toStdString(), "");
        ASSERT_TRUE(KeyboardBack());
    }
}

// A code typed into F4's find field, 확인 clicked behind it and Enter typed
// behind the click, at once and 12 ms apart, the program running or stopped
// while the input is posted: the search runs on the code typed, Enter picks
// its item in the result window the click opened, and the bill's cursor is
// on that item with the keyboard.
TEST_P(TypedAhead, CodeTypedIntoTheFindFieldThenOkClickedFindsIt) {
    const struct {
        const char* code;
        Program program;
        int gap;
    } cases[] = {{"A301", Program::Running, 0},
                 {"A305", Program::Running, 12},
                 {"A310", Program::Stopped, 0},
                 {"A320", Program::Stopped, 12}};
    for (const auto& [code, program, gap] : cases) {
        SCOPED_TRACE(std::string(code) + ", " +
                     (program == Program::Stopped ? "stopped" : "running") +
                     ", " + std::to_string(gap) + " ms");
        BillCursorOn(""); // the bill shows the items from the one found before
        const int before = shows_.count;
        EXPECT_TRUE(TypeUntil(
            {{XK_F4}}, 0,
            [] {
                return dynamic_cast<TFm_Find*>(Modal()) &&
                       QGuiApplication::focusWindow() == Modal()->windowHandle();
            },
            [&] {
                auto& find = *dynamic_cast<TFm_Find*>(Modal());
                find.C_PCl_Find->setCurrentIndex(0);
                find.C_Rbt_Code->setChecked(true);
                find.C_Edt_Pg1->clear();
                find.C_Edt_Pg1->setFocus();
                // What the search ran on; the result window closes in 15 s
                // when no key does, so that a lost key fails the case. No
                // event loop turns while it is half shown (on its way to the
                // screen): a call queued before it shows runs once it is up.
                std::string searched;
                bool halfShown = false;
                find.RunResultWindow = [&](TFm_FilterForm& form) {
                    searched = FindExpr;
                    QMetaObject::invokeMethod(
                        &form,
                        [&form, &halfShown] {
                            halfShown = !form.windowHandle() || !form.windowHandle()->isVisible();
                        },
                        Qt::QueuedConnection);
                    QTimer::singleShot(15000, &form, [&form] { form.done(2); });
                    return form.exec();
                };
                std::vector<Input> input = Inputs(Typed(code));
                input.push_back(ClickOn(find.C_Bbt_Ok));
                input.push_back({{XK_Return}});
                KeysTaken taken;
                EXPECT_TRUE(PostUntil(keys_, input, gap, program, [&] { return !Modal(); }))
                    << "find " << (Modal() == &find ? "open" : "closed")
                    << ", its field holds " << find.C_Edt_Pg1->text().toStdString() << ", OK ran "
                    << find.OkRuns() << " times; keys taken: " << taken.Told();
                EXPECT_NE(searched.find(code), std::string::npos) << "searched " << searched;
                EXPECT_FALSE(halfShown) << "the result window turned the event loop in its show";
            }))
            << "F4 opened no find window";
        EXPECT_EQ(shows_.count - before, 2) << "the find window and its result window";
        EXPECT_EQ(BillCursorCode(), code);
        ASSERT_TRUE(KeyboardBack());
    }
}

// A click on an item of the bill, Ctrl+N (the Seq box) with Down and Esc
// behind it, a click on another item and Down, at once and 12 ms apart,
// the program running or stopped while the input is posted: the box opens
// on the item clicked first, Down and Esc reach it, and the second click and
// Down reach the bill after it closed. With a window manager the burst ends
// at Esc: the click that gives the main window back its keyboard is still
// overtaken by the Down typed behind it there.
TEST_P(TypedAhead, ClicksAndKeysAroundTheSeqBoxKeepTheirOrder) {
    const struct {
        Program program;
        int gap;
    } cases[] = {{Program::Running, 0},
                 {Program::Running, 12},
                 {Program::Stopped, 0},
                 {Program::Stopped, 12}};
    for (const auto& [program, gap] : cases) {
        SCOPED_TRACE(std::string(program == Program::Stopped ? "stopped" : "running") + ", " +
                     std::to_string(gap) + " ms");
        BillCursorOn("A320");
        int first = 0, second = 0;
        std::vector<Input> input{ClickOnBillItem("A0001", first),
                                 {{'n', false, true}},
                                 {{XK_Down}},
                                 {{XK_Escape}}};
        const bool clickAfter = !wm;
        if (clickAfter) {
            input.push_back(ClickOnBillItem("A305", second));
            input.push_back({{XK_Down}});
        }
        const int last = clickAfter ? second + 1 : first;
        std::string boxItem;
        const OnEvent onShow([&](QObject* o, QEvent* e) {
            if (auto* seq = dynamic_cast<TFM_SeqSort*>(o); seq && e->type() == QEvent::Show)
                boxItem = Trim(seq->State().itemCode);
        });
        KeysTaken taken;
        const int before = shows_.count;
        EXPECT_TRUE(PostUntil(keys_, input, gap, program, [&] {
            return shows_.count > before && !Modal() && Bill().XGrid()->Row() == last;
        })) << "the box was "
            << (shows_.count > before ? (Modal() ? "left open" : "closed") : "never shown")
            << ", the cursor on row " << Bill().XGrid()->Row() << " (not " << last << ")";
        EXPECT_EQ(boxItem, "A0001");
        std::vector<std::pair<int, std::string>> got;
        for (const auto& [key, window] : taken.keys)
            if (key == Qt::Key_N || key == Qt::Key_Down || key == Qt::Key_Escape)
                got.emplace_back(key, window);
        const std::string mainClass = main->metaObject()->className(),
                          box = TFM_SeqSort::staticMetaObject.className();
        std::vector<std::pair<int, std::string>> order{
            {Qt::Key_N, mainClass}, {Qt::Key_Down, box}, {Qt::Key_Escape, box}};
        if (clickAfter) order.emplace_back(Qt::Key_Down, mainClass);
        EXPECT_EQ(got, order) << taken.Told();
        ASSERT_TRUE(KeyboardBack());
    }
}

// A click the window manager takes for itself (Alt+click, which openbox
// keeps to move the window) on F4's find field with a code typed behind
// it, at once and 12 ms apart: the keys go on without waiting for the
// click, which never comes to the program.
TEST_P(TypedAhead, KeysTypedBehindAClickTheWindowManagerTakesGoOnAtOnce) {
    BillCursorOn("A0001");
    EXPECT_TRUE(TypeUntil(
        {{XK_F4}}, 0,
        [] {
            return dynamic_cast<TFm_Find*>(Modal()) &&
                   QGuiApplication::focusWindow() == Modal()->windowHandle();
        },
        [&] {
            auto& find = *dynamic_cast<TFm_Find*>(Modal());
            find.C_PCl_Find->setCurrentIndex(0);
            for (int gap : {0, 12}) {
                SCOPED_TRACE(gap);
                find.C_Edt_Pg1->clear();
                find.C_Edt_Pg1->setFocus();
                std::vector<Input> input{ClickOn(find.C_Edt_Pg1)};
                input[0].stroke.alt = true;
                for (const Input& key : Inputs(Typed("A310")))
                    input.push_back(key);
                const int givenUp = TypeAheadPlacesGivenUp();
                EXPECT_TRUE(PostUntil(keys_, input, gap, Program::Running,
                                      [&] { return find.C_Edt_Pg1->text() == "A310"; }))
                    << "the field holds " << find.C_Edt_Pg1->text().toStdString();
                EXPECT_EQ(TypeAheadPlacesGivenUp(), givenUp) << "the keys waited for the click";
            }
        }))
        << "F4 opened no find window";
    ASSERT_TRUE(KeyboardBack());
}

// A click on the list item entry's name with a name typed behind it, the
// window manager stopped meanwhile for 1.5 s, as a loaded machine holds it
// back while its grab has the click: the keys wait for the click however
// long, and all go to the name, none to the code field that had the
// keyboard before.
TEST_P(TypedAhead, KeysWaitForTheClickAWindowManagerHoldsBack) {
    BillCursorOn("");
    EXPECT_TRUE(InItemEntry([&](TCodeEntryDialog& d) {
        d.C_Edt_Code->clear();
        d.C_Edt_Des->clear();
        d.C_Edt_Code->setFocus();
        std::vector<Input> input{ClickOn(d.C_Edt_Des)};
        for (const Input& key : Inputs(Typed("XYZW")))
            input.push_back(key);
        if (wm) {
            wm->Hold(true);
            QTimer::singleShot(1500, [this] { wm->Hold(false); });
        }
        EXPECT_TRUE(PostUntil(keys_, input, 0, Program::Running,
                              [&] { return d.C_Edt_Des->text() == "XYZW"; }))
            << "name [" << d.C_Edt_Des->text().toStdString() << "], code ["
            << d.C_Edt_Code->text().toStdString() << "]";
        EXPECT_EQ(d.C_Edt_Code->text().toStdString(), "");
    }));
    if (wm) wm->Hold(false);
    ASSERT_TRUE(KeyboardBack());
}

// A character beyond the 16-bit range, typed on a spare key code while the
// program is busy (the map has moved on when it is handled): it goes to the
// field as typed, its key the character's capital.
TEST_P(TypedAhead, CharacterBeyondSixteenBitsKeepsItsKey) {
    const QString small = QString::fromUtf8(u8"\U00010428"), capital = QString::fromUtf8(u8"\U00010400");
    BillCursorOn("A0001");
    EXPECT_TRUE(TypeUntil(
        {{XK_F4}}, 0,
        [] {
            return dynamic_cast<TFm_Find*>(Modal()) &&
                   QGuiApplication::focusWindow() == Modal()->windowHandle();
        },
        [&] {
            auto& find = *dynamic_cast<TFm_Find*>(Modal());
            find.C_PCl_Find->setCurrentIndex(0);
            find.C_Edt_Pg1->clear();
            find.C_Edt_Pg1->setFocus();
            KeysTaken taken;
            EXPECT_TRUE(PostUntil(keys_,
                                  Inputs(Typed(reinterpret_cast<const char*>(u8"\U00010428a"))), 0,
                                  Program::Busy,
                                  [&] { return find.C_Edt_Pg1->text() == small + "a"; }))
                << "the field holds " << find.C_Edt_Pg1->text().toStdString();
            ASSERT_EQ(taken.keys.size(), 2u);
            EXPECT_EQ(taken.keys[0].first, int(capital.toUcs4().at(0)));
            EXPECT_EQ(taken.texts[0], small);
            EXPECT_EQ(taken.keys[1].first, Qt::Key_A);
        }))
        << "F4 opened no find window";
    ASSERT_TRUE(KeyboardBack());
}

// Hangul typed on spare key codes while a list popped up over a field
// has the keyboard (the file chooser's completion of a name, which grabs it
// for itself) and the program is busy (the map has moved on when each key
// is handled): the name reaches the field as typed.
TEST_P(TypedAhead, HangulTypedIntoAPoppedUpListKeepsItsCharacters) {
    TempDir dir;
    const QString folder = QString::fromUtf8(u8"a물량자료");
    std::filesystem::create_directories(dir.path() /
                                        std::filesystem::path(folder.toStdU16String()));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(Until(
            [] {
                auto* d = qobject_cast<QFileDialog*>(Modal());
                return d && QGuiApplication::focusWindow() == d->windowHandle() &&
                       qobject_cast<QLineEdit*>(QApplication::focusWidget());
            },
            [&] {
                auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                EXPECT_TRUE(TypeUntil(
                    {{'a'}}, 0, [] { return QApplication::activePopupWidget(); },
                    [&] {
                        shown = true;
                        EXPECT_TRUE(PostUntil(keys_, Inputs(Typed(folder.mid(1).toStdString())),
                                              0, Program::Busy,
                                              [&] { return name->text() == folder; }))
                            << "the name holds " << name->text().toStdString();
                    }))
                    << "no completion popped up";
            }))
            << "the chooser never had the keyboard";
        CloseAbove(nullptr);
    });
    ChooseFolder("T", dir.path());
    EXPECT_TRUE(shown);
    ASSERT_TRUE(KeyboardBack());
}

// Keys typed into a menu, which takes the keyboard from the filter's own
// reading of the keys: with the keyboard map unchanged, none waits for it.
TEST_P(TypedAhead, KeysIntoAMenuWaitForNothing) {
    BillCursorOn("A0001");
    int row = 0;
    const Input click = ClickOnBillItem("A0001", row);
    // The keyboard the keys come from has typed before (the server tells of a
    // new keyboard map on the first key of another keyboard).
    EXPECT_TRUE(TypeUntil({{XK_Shift_L}}, 0, [] { return true; }));
    const int waits = TypeAheadReaderWaits();
    keys_.Click(click.x, click.y, 3);
    EXPECT_TRUE(Until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                      [&] {
                          EXPECT_TRUE(TypeUntil({{XK_Down}, {XK_Down}, {XK_Escape}}, 12, [] {
                              return !QApplication::activePopupWidget();
                          })) << "the menu stayed open";
                      }))
        << "no menu";
    EXPECT_EQ(TypeAheadReaderWaits(), waits);
    ASSERT_TRUE(KeyboardBack());
}

// A window given the keyboard that never gets it (it takes no keyboard):
// the Down typed behind waits a while for it, then goes on to the bill
// that has the keyboard, and the wait is counted as given up.
TEST_P(TypedAhead, KeysWaitingForAWindowThatNeverTakesTheKeyboardGoOn) {
    BillCursorOn("A0001");
    TVynGrid* grid = Bill().XGrid();
    const int row = grid->Row(), givenUp = TypeAheadActivationsGivenUp();
    QWidget beside(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus);
    beside.resize(200, 100);
    beside.show();
    QtWarnings quiet; // the toolkit warns of the activation it refuses
    GiveKeyboardTo(beside);
    EXPECT_TRUE(TypeUntil({{XK_Down}}, 0, [&] { return grid->Row() == row + 1; }))
        << "the cursor stayed on row " << grid->Row();
    EXPECT_EQ(TypeAheadActivationsGivenUp(), givenUp + 1);
    beside.hide();
    ASSERT_TRUE(KeyboardBack());
}

// A window with the keyboard closed by the program itself, or by the window
// manager's close request, and Down typed right behind: F4's find window
// (modal) and a window beside the main window that is not modal (as the
// take-off result window is). The main window has the keyboard back and its
// cursor moves.
TEST_P(TypedAhead, DownTypedAsTheProgramClosesAWindowMovesTheCursor) {
    for (bool modal : {true, false})
        for (bool byRequest : {false, true})
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(std::string(modal ? "find window, " : "window beside, ") +
                             (byRequest ? "close request, " : "closed, ") + std::to_string(round));
                BillCursorOn("A0001");
                const int row = Bill().XGrid()->Row();
                QPointer<QWidget> open;
                const auto close = [&] {
                    if (byRequest) {
                        keys_.AskToClose(uint32_t(open->winId()));
                        EXPECT_TRUE(WaitUntil([&] { return !open || !open->isVisible(); }))
                            << "not closed";
                    } else {
                        open->close();
                        ProgramRequestsTaken();
                    }
                    keys_.Type({{XK_Down}}, 0);
                };
                std::unique_ptr<QWidget> beside;
                if (modal) {
                    EXPECT_TRUE(TypeUntil(
                        {{XK_F4}}, 0,
                        [] {
                            return Modal() &&
                                   QGuiApplication::focusWindow() == Modal()->windowHandle();
                        },
                        [&] {
                            open = Modal();
                            close();
                        }))
                        << "F4 opened no window";
                } else {
                    beside = std::make_unique<QWidget>(main.get(), Qt::Window);
                    beside->resize(200, 100);
                    open = beside.get();
                    beside->show();
                    GiveKeyboardTo(*beside);
                    ASSERT_TRUE(WaitUntil([&] {
                        return QGuiApplication::focusWindow() == beside->windowHandle();
                    })) << "the window beside never had the keyboard";
                    close();
                }
                EXPECT_TRUE(WaitUntil([&] {
                    return !Modal() && Bill().XGrid()->Row() == row + 1;
                })) << "cursor on row " << Bill().XGrid()->Row() << " (was " << row << ")";
                ASSERT_TRUE(KeyboardBack());
            }
}

// The user goes to another program while a window of this one has the
// keyboard (handed back to it as a modal window asked over it closed), and
// this program then closes that window itself, as a run that ends does,
// before or after it has heard that the keyboard went: the other program
// keeps the keyboard. A window that is modal and one beside the main window.
TEST_P(TypedAhead, AWindowClosedWhileAnotherProgramHasTheKeyboardLeavesItThere) {
    for (bool modal : {true, false})
        for (bool heard : {false, true}) {
            SCOPED_TRACE(std::string(modal ? "modal, " : "beside, ") +
                         (heard ? "heard" : "not yet heard"));
            BillCursorOn("A0001");
            auto open = std::make_unique<QDialog>(main.get());
            open->setModal(modal);
            open->resize(200, 100);
            open->show();
            GiveKeyboardTo(*open);
            ASSERT_TRUE(Until([&] { return QGuiApplication::focusWindow() == open->windowHandle(); }))
                << "the window never had the keyboard";
            {
                QDialog asked(open.get());
                asked.setModal(true);
                asked.resize(100, 50);
                asked.show();
                ASSERT_TRUE(Until([&] { return QGuiApplication::focusWindow() == asked.windowHandle(); }))
                    << "the window asked never had the keyboard";
                asked.hide();
            }
            ASSERT_TRUE(Until([&] {
                return QGuiApplication::focusWindow() == open->windowHandle() &&
                       keys_.KeyboardWindow() == uint32_t(open->winId());
            })) << "the keyboard was not handed back to the window";
            const uint32_t other = keys_.OtherProgramTakesKeyboard();
            if (heard)
                EXPECT_TRUE(Until([] {
                    return QGuiApplication::applicationState() != Qt::ApplicationActive;
                })) << "the program never heard that the keyboard went";
            open->close();
            ProgramRequestsTaken();
            QElapsedTimer settle;
            settle.start();
            EXPECT_TRUE(Until([&] { return settle.elapsed() > 300; }));
            EXPECT_EQ(keys_.KeyboardWindow(), other) << "the program took the keyboard";
            open.reset();
            keys_.OtherProgramLeaves(other);
            keys_.KeyboardTo(uint32_t(main->winId()));
            ASSERT_TRUE(KeyboardBack());
        }
}

// A dialog with a find field over a list of 200 rows; `taken` holds the
// keys the field got and the turns of the wheel the list got ('-' down,
// '+' up), in the order they came.
struct FindAndList {
    explicit FindAndList(QWidget* parent) : w(parent) {
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(find);
        layout->addWidget(list);
        for (int row = 0; row < 200; ++row)
            list->addItem(QString::number(row));
        w.resize(300, 400);
    }
    int Scrolled() const { return list->verticalScrollBar()->value(); }

    QDialog w;
    QLineEdit* find = new QLineEdit(&w);
    QListWidget* list = new QListWidget(&w);
    std::string taken;
    const OnEvent order{[this](QObject* o, QEvent* e) {
        if (e->type() == QEvent::KeyPress && o == find)
            taken += static_cast<QKeyEvent*>(e)->text().toStdString();
        else if (e->type() == QEvent::Wheel && o == list->viewport())
            taken += static_cast<QWheelEvent*>(e)->angleDelta().y() < 0 ? '-' : '+';
    }};
};

// Keys typed into a list's find field with turns of the wheel over the list
// between them ('-' a turn down, '+' one up: the wheel's buttons, as the X
// server gives a wheel without scroll values), at once and 12 ms apart, the
// program running, busy or stopped while the input is posted: the field and
// the list get them in the order typed and turned, each turn once, and the
// list has scrolled.
TEST_P(TypedAhead, WheelTurnsKeepTheirPlaceAmongTheKeys) {
    const struct {
        const char* typed;
        Program program;
        int gap;
    } cases[] = {{"ab-cd-e+f", Program::Running, 0}, {"ab-cd-e+f", Program::Running, 12},
                 {"ab-cd-e+f", Program::Busy, 0},    {"ab-cd-e+f", Program::Stopped, 12},
                 {"-ab", Program::Running, 0},       {"a-+-", Program::Stopped, 0}};
    for (const auto& [typed, program, gap] : cases) {
        SCOPED_TRACE(std::string(typed) + ", " + std::to_string(int(program)) +
                     " (running, busy, stopped), " + std::to_string(gap) + " ms");
        FindAndList f(main.get());
        ASSERT_TRUE(InWindow(f.w, "the window", [&] {
            std::vector<Input> in;
            for (const char* c = typed; *c; ++c)
                in.push_back(*c == '-' || *c == '+' ? TurnOn(f.list->viewport(), *c == '-')
                                                    : Input{{uint32_t(*c)}});
            EXPECT_TRUE(
                PostUntil(keys_, in, gap, program, [&] { return f.taken.size() >= strlen(typed); }))
                << "taken: " << f.taken;
        }));
        EXPECT_EQ(f.taken, typed);
        EXPECT_GT(f.Scrolled(), 0);
        ASSERT_TRUE(KeyboardBack());
    }
}

// A turn of the wheel over the list behind the key that opens a modal
// window above it (Ctrl+M), with a key and Esc behind the turn, at once,
// the program running, busy or stopped: the turn scrolls nothing behind
// the modal window, and the key reaches that window.
TEST_P(TypedAhead, WheelTurnedBehindTheKeyThatOpensAModalWindowScrollsNothingBehindIt) {
    for (Program program : {Program::Running, Program::Busy, Program::Stopped}) {
        SCOPED_TRACE(std::to_string(int(program)) + " (running, busy, stopped)");
        FindAndList f(main.get());
        std::optional<std::string> above; // the field of the modal window, once closed
        const QShortcut opens(QKeySequence(QStringLiteral("Ctrl+M")), &f.w, [&] {
            QDialog modal(&f.w);
            auto* field = new QLineEdit(&modal);
            modal.exec();
            above = field->text().toStdString();
        });
        ASSERT_TRUE(InWindow(f.w, "the window", [&] {
            const std::vector<Input> in{{{'a'}},
                                        {{'m', false, true}},
                                        TurnOn(f.list->viewport(), true),
                                        {{'x'}},
                                        {{XK_Escape}}};
            EXPECT_TRUE(PostUntil(keys_, in, 0, program, [&] { return above.has_value(); }))
                << "taken: " << f.taken;
        }));
        EXPECT_EQ(f.taken, "a");
        EXPECT_EQ(f.Scrolled(), 0);
        EXPECT_EQ(above, "x");
        ASSERT_TRUE(KeyboardBack());
    }
}

// The cost summary of item A, open in cell editing; `run` runs inside it,
// and it closes after.
class TypedAheadSheet : public TypedAhead {
protected:
    void OnSheet(const std::function<void()>& run) {
        bool ran = false;
        QTimer wait;
        QObject::connect(&wait, &QTimer::timeout, [&] {
            auto* sheet = dynamic_cast<TFM_JibGae*>(Modal());
            if (!sheet) return;
            wait.stop();
            if (HasKeys(sheet)) {
                sheet_ = sheet;
                Grid()->setFocus();
                QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
                QApplication::sendEvent(Grid(), &f7); // cell-edit mode
                run();
                ran = true;
            }
            CloseAbove(nullptr);
        });
        wait.start(10);
        CurrentWorkHooks().costSummary(*ProjSlot(1), "A");
        EXPECT_TRUE(ran) << "the cost summary did not open";
    }
    TVynGrid* Grid() { return sheet_->Panel()->XGrid(); }
    // The editor open on the code cell of line `seq`.
    void EditCode(int seq) {
        TJibModel& m = sheet_->Panel()->Model();
        for (int r = 1; r <= m.WindowRows(); ++r)
            if (m.KindOf(r) == JibRowKind::Line && m.Row(r).Seq == std::to_string(seq))
                Grid()->SetRow(r);
        Grid()->SetCol(sheet_->Panel()->GridColOf(jcCode));
        ASSERT_TRUE(HasKeys(sheet_));
        Grid()->setFocus();
        Grid()->SetEditorMode(true);
        ASSERT_EQ(QApplication::focusWidget(), Grid()->InplaceEditor());
    }
    JibLine Stored(int seq) { return StoredJibLine(*ProjSlot(1), "A", seq); }
    // In the open pick: a right click on its bill opens the bill's menu;
    // Down, Down and Esc go to the menu, which closes over the pick.
    void RightClickThePicksBillAndType(int gap) {
        QWidget* pick = Modal();
        TVynGrid* tree = nullptr;
        for (TVynGrid* g : pick->findChildren<TVynGrid*>())
            if (g->isVisible() &&
                (!tree || g->width() * g->height() > tree->width() * tree->height()))
                tree = g;
        ASSERT_NE(tree, nullptr);
        const QPoint at = tree->mapToGlobal(QPoint(tree->width() / 3, tree->height() / 3));
        keys_.Click(at.x(), at.y(), 3);
        EXPECT_TRUE(Until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                          [&] {
                              EXPECT_TRUE(TypeUntil({{XK_Down}, {XK_Down}, {XK_Escape}}, gap, [] {
                                  return !QApplication::activePopupWidget();
                              })) << "the menu stayed open";
                              EXPECT_TRUE(SubWinOpen());
                              EXPECT_EQ(Modal(), pick);
                          }))
            << "no menu";
    }

    QPointer<TFM_JibGae> sheet_;
};

// "A305" and Enter typed into an empty code cell open the pick on the A and
// pick A305: the line stored is the pick's, field by field, at any speed.
TEST_P(TypedAheadSheet, CodeAndEnterStoreThePicksLine) {
    OnSheet([this] {
        int seq = 10;
        std::vector<JibLine> lines;
        for (int gap : kGaps) {
            SCOPED_TRACE(gap);
            EditCode(seq);
            EXPECT_TRUE(
                TypeUntil(Typed("A305\r"), gap,
                          [&] { return !SubWinOpen() && Stored(seq)["F_CODE1"] == "A305"; }))
                << "pick " << (SubWinOpen() ? "open" : "closed") << ", line holds "
                << Stored(seq)["F_CODE1"];
            lines.push_back(Stored(seq));
            EXPECT_EQ(lines.back()["F_CODE1"], "A305");
            EXPECT_EQ(lines.back()["F_QCODE"], "A305");
            EXPECT_EQ(lines.back()["F_DES"], "WORK A305");
            EXPECT_EQ(lines.back()["F_QUNIT"], Cp949(u8"식"));
            EXPECT_EQ(lines.back(), lines.front());
            seq += 10;
        }
    });
}

// A right click on the pick's bill opens its menu: Down, Down and Esc typed
// behind it go to the menu, which closes; nothing is picked.
TEST_P(TypedAheadSheet, MenuInsideThePickTakesItsKeys) {
    OnSheet([this] {
        int seq = 30;
        for (int gap : kGaps) {
            SCOPED_TRACE(gap);
            EditCode(seq);
            EXPECT_TRUE(TypeUntil(
                Typed("A"), 0,
                [] {
                    return SubWinOpen() && Modal() &&
                           QGuiApplication::focusWindow() == Modal()->windowHandle();
                },
                [this, gap] { RightClickThePicksBillAndType(gap); }))
                << "the pick did not open";
            EXPECT_EQ(Stored(seq)["F_CODE1"], "") << "a line was picked";
            seq += 10;
        }
    });
}

// The filter's own reading of the keys typed ends with its connection to
// the X server (here the server closes it): the keys typed on a changing
// keyboard map wait for it no more. It ends for the rest of the test
// program, so these cases come last.
class TypedAheadReaderGone : public TypedAhead {
protected:
    // Closes the connection of the filter's reader: the one client with a
    // 1x1 input-only window at (-1, -1), as the filter makes, besides the
    // program's own connection (none once it was closed).
    static void CloseReader(QWidget* program) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_setup_t* setup = xcb_get_setup(c);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const uint32_t ours = uint32_t(program->winId()) & ~setup->resource_id_mask;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            if ((w & ~setup->resource_id_mask) == ours) continue;
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            if (g && a && g->x == -1 && g->y == -1 && g->width == 1 && g->height == 1 &&
                a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
                xcb_kill_client(c, w);
            }
            free(g);
            free(a);
        }
        free(tree);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
};

// Hangul typed on a spare key code (the map changes for each character)
// into F4's find field once the reader is gone: a character goes on
// without waiting for it.
TEST_P(TypedAheadReaderGone, KeysWaitForNoReaderOnceItEnded) {
    BillCursorOn("A0001");
    EXPECT_TRUE(TypeUntil(
        {{XK_F4}}, 0,
        [] {
            return dynamic_cast<TFm_Find*>(Modal()) &&
                   QGuiApplication::focusWindow() == Modal()->windowHandle();
        },
        [&] {
            auto& find = *dynamic_cast<TFm_Find*>(Modal());
            find.C_PCl_Find->setCurrentIndex(0);
            find.C_Edt_Pg1->clear();
            find.C_Edt_Pg1->setFocus();
            CloseReader(main.get());
            // The reader may still be reading as the first keys come: a
            // character typed after it ended waits for nothing.
            bool waited = true;
            for (int typed = 1; waited && typed <= 20; ++typed) {
                const int waits = TypeAheadReaderWaits();
                EXPECT_TRUE(TypeUntil(Typed(reinterpret_cast<const char*>(u8"가")), 0,
                                      [&] { return find.C_Edt_Pg1->text().size() == typed; }))
                    << "the field holds " << find.C_Edt_Pg1->text().toStdString();
                waited = TypeAheadReaderWaits() != waits;
            }
            EXPECT_FALSE(waited) << "every key waited for the reader";
        }))
        << "F4 opened no find window";
    ASSERT_TRUE(KeyboardBack());
}

INSTANTIATE_TEST_SUITE_P(Display, TypedAhead, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });
INSTANTIATE_TEST_SUITE_P(Display, TypedAheadWindowManager, ::testing::Values(true),
                         [](const auto&) { return "WindowManager"; });
INSTANTIATE_TEST_SUITE_P(Display, TypedAheadWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });
INSTANTIATE_TEST_SUITE_P(Display, TypedAheadSheet, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });
INSTANTIATE_TEST_SUITE_P(Display, TypedAheadReaderGone, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
