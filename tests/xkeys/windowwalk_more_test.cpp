// The last of the program's windows walked under a real X server (walk.h):
// the take-off's and the global variables' choice of another project, the
// user books of the price databases opened from the main menu by its keys,
// the automatic cost summary builder with its profit adjustment and the
// matching of rate kinds after the overhead-rate wizard, the project
// manager's copy, the take-off variable picker of a bill line, and the
// take-off memo's text-file preview and its result's print direction, and the
// calculation basis of a bill item shown from the auxiliary window. Each is
// opened the way a user opens it, what goes into it is typed behind the key
// or click that opened it, with and without a window manager, and what it
// stored is read back; the main window has the keyboard after it closed.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "boq/gui/naepanel.h"
#include "boq/subwinport.h"
#include "core/userconfig.h"
#include "costsummary/gui/autojibwin.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "panellayer/workhooks.h"
#include "platform/gui/qtext.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "projects/gui/projcopywin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/projdir.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/gui/sanwindows.h"
#include "quantity/sanvar.h"
#include "support/jiblines.h"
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

// The tool button of `w` captioned `text` (`w` itself, the case failed,
// when it has none).
QWidget* ToolButton(QWidget& w, const QString& text) {
    for (QToolButton* t : w.findChildren<QToolButton*>())
        if (t->text() == text) return t;
    ADD_FAILURE() << "no " << text.toStdString();
    return &w;
}

class MoreWindowWalk : public ManagerWalk {
protected:
    // The cost summary of `code` opened as the program opens it; once it
    // has the keyboard, `then` runs inside it (closed after when a case
    // that failed left it open). Whether `then` ran.
    bool InCostSummary(TProjInfo& p, const std::string& code,
                       const std::function<void(TFM_JibGae&)>& then) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<TFM_JibGae*>(Modal());
            if (!sheet) {
                ADD_FAILURE() << "the cost summary did not open: " << ModalName();
                return CloseAbove(nullptr);
            }
            EXPECT_TRUE(
                Until([&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); },
                      [&] {
                          then(*sheet);
                          ran = true;
                      }))
                << "the cost summary never had the keyboard";
            if (Modal() == sheet) sheet->reject();
        });
        CurrentWorkHooks().costSummary(p, code);
        return ran;
    }
    // 집계반영 clicked in the builder `b`, with Enter (the calculation's
    // notice) and Alt+X (closing the cost summary) behind it, at the pace.
    void PostApplyAndClose(TFm_AutoJib& b, const Pace& pace) {
        std::vector<Input> in{Click(ToolButton(b, u"집계반영"_qs))};
        Add(in, Inputs({{XK_Return}, {'x', false, false, true}}));
        keys_.Post(in, pace.gap);
    }
    // The cost summary of the bill item `head` opened; once it has the
    // keyboard, its 총괄집계장 자동작성 clicked with `behind` typed behind
    // the click, posted at the pace until `done` holds (`told` says what
    // was left when it never does). False when the cost summary never came.
    bool OnAutoCostSummary(TProjInfo& p, const std::string& head, const Pace& pace,
                           const std::vector<Input>& behind, const std::function<bool()>& done,
                           const std::function<std::string()>& told) {
        return InCostSummary(p, head, [&](TFM_JibGae& sheet) {
            std::vector<Input> in{Click(sheet.SpeedButton2)};
            Add(in, behind);
            EXPECT_TRUE(Post(in, pace, done)) << "left open: " << ModalName() << "; " << told();
        });
    }
};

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
        bool applying = false;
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
            PostApplyAndClose(*b, pace);
        });
        watch.start(5);
        std::vector<Input> in;
        if (k != "0") Add(in, Inputs({{XK_Return}}));
        Add(in, Inputs({{XK_End, false, true}, {XK_Insert}}));
        Add(in, Inputs(Typed(name + "\r\r\r\r\r" + amount + "\r\r")));
        ASSERT_TRUE(OnAutoCostSummary(
            p, head, pace, in, [&] { return applying && keys_.Done() && !Modal(); },
            [&] { return "the sheet's rows " + rows + "; " + log.Seen(); }));
        EXPECT_TRUE(applied(name)) << "no row " << name << " under " << head << "; " << log.Seen();
        KeyboardBack();
    }
}

// The profit adjustment of the automatic cost summary: in the builder
// (opened from the cost summary of the bill's first item, the earlier
// application kept by Enter), 금액조정 clicked and behind it, where the
// sheet has no row marked as the profit, Enter on "비목 [이윤]이 존재하지
// 않습니다.", the profit row chosen in 비목 매칭 by its first letter, Enter
// (on to 확인) and Enter (확인); in 공사금액 조정 Ctrl+A, the amount, Enter
// (on to 실행) and Enter (실행). The sheet then totals the amount (to the
// won: the rate is nudged a few times at most); 집계반영
// clicked, with Enter (the notice) and Alt+X (the cost summary) behind it,
// stores the profit line with the rate found, and the main window has the
// keyboard back.
TEST_P(MoreWindowWalk, ProfitAdjustedBehindTheClickIsApplied) {
    TProjInfo& p = *ProjSlot(1);
    TVynTable& items = p.Table(TblNCode2);
    items.GoTop();
    ASSERT_FALSE(items.Eof()) << "no bill item";
    const std::string head = Trim(items.Data().GetString("F_CODE")), profit = Cp949(u8"이윤");
    // The size (rates and the rows they apply to) of the profit line
    // applied under the item.
    const auto stored = [&] {
        TVynTable& t = p.Table(TblNCode1);
        std::string size = "(none)";
        for (t.GoTop(); !t.Eof(); t.Skip(1))
            if (!t.Data().Deleted() && Trim(t.Data().GetString("F_CODE")) == head &&
                Trim(t.Data().GetString("F_DES")) == profit)
                size = Trim(t.Data().GetString("F_SIZE"));
        return size;
    };
    const auto builder = [] { return dynamic_cast<TFm_AutoJib*>(Modal()); };
    const struct {
        const char* name;
        bool untagged; // no row of the sheet is marked as the profit
    } cases[] = {{"profit row marked", false}, {"profit row chosen", true}};
    // Totals the profit alone can reach (the sheet's 31,812,632 without a
    // profit is 31,103,050).
    long target = 31600000;
    for (const auto& c : cases)
        for (const Pace& pace : kMorePaces) {
            SCOPED_TRACE(std::string(c.name) + ", " + PaceName(pace));
            const bool earlier = target != 31600000;
            const std::string amount = std::to_string(target -= 100000);
            ModalLog log;
            std::string refs = "(never adjusted)";
            // In the builder: 금액조정 clicked with the keys behind it; once
            // the sheet totals the amount, 집계반영 clicked with its keys.
            enum { Opening, Adjusting, Applying } step = Opening;
            std::string total = "(never read)"; // the sheet's, as last seen
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                TFm_AutoJib* b = builder();
                if (!b || QGuiApplication::focusWindow() != b->windowHandle()) return;
                TAutoJib& jib = b->Sheet();
                total = JibPlain(jib.Total());
                if (step == Opening) {
                    step = Adjusting;
                    if (c.untagged)
                        for (JibRow& r : jib.rows)
                            if (Trim(r.tag) == profit) r.tag.clear();
                    std::vector<Input> in{Click(ToolButton(*b, u"금액조정"_qs))};
                    if (c.untagged) {
                        Add(in, Inputs({{XK_Return}}));
                        Add(in, Inputs(Typed(reinterpret_cast<const char*>(u8"이"))));
                        Add(in, Inputs({{XK_Return}, {XK_Return}}));
                    }
                    Add(in, Inputs({{'a', false, true}}));
                    Add(in, Inputs(Typed(amount + "\r\r")));
                    keys_.Post(in, pace.gap);
                } else if (step == Adjusting && keys_.Done() && TypeAheadKeysPending() == 0 &&
                           std::abs(jib.Total() - double(target)) <= 1) {
                    step = Applying;
                    Shot(b, "auto-cost-summary-adjusted");
                    refs = jib.FormatRateRefs(jib.profit.var);
                    PostApplyAndClose(*b, pace);
                }
            });
            watch.start(5);
            ASSERT_TRUE(OnAutoCostSummary(
                p, head, pace, earlier ? Inputs({{XK_Return}}) : std::vector<Input>{},
                [&] { return step == Applying && keys_.Done() && !Modal(); },
                [&] { return "the sheet totals " + total + "; " + log.Seen(); }));
            EXPECT_EQ(stored(), refs) << log.Seen();
            if (c.untagged)
                EXPECT_NE(log.Seen().find(reinterpret_cast<const char*>(u8"비목 매칭")),
                          std::string::npos)
                    << log.Seen();
            KeyboardBack();
        }
}

// ---- the rate kinds matched ----

// 제경비율(%) of the automatic cost summary where no row of the sheet is
// marked as the indirect labour or the profit: behind the click on
// 제경비율(%), the paste keys with an empty clipboard and Enter through every
// page of the overhead-rate wizard (반영하기 last); in 비목 매칭, which opens
// as the wizard closes, the paste keys again, then the two rows chosen by
// their first letters with Enter on to 확인 and Enter (확인), or 확인
// clicked behind the letters, or Esc behind the first letters. The two rows
// are marked (none when Esc cancelled the matching); 집계반영 clicked, with
// Enter (the notice) and Alt+X (the cost summary) behind it, closes
// everything, and the main window has the keyboard back.
TEST_P(MoreWindowWalk, RateKindsMatchedBehindTheRateClickAreMarked) {
    TProjInfo& p = *ProjSlot(1);
    TVynTable& items = p.Table(TblNCode2);
    items.GoTop();
    ASSERT_FALSE(items.Eof()) << "no bill item";
    const std::string head = Trim(items.Data().GetString("F_CODE"));
    const std::string labour = Cp949(u8"간노"), profit = Cp949(u8"이윤");
    // The rows marked with either, by name.
    const auto marked = [&](const TAutoJib& jib) {
        std::string names[2];
        for (const JibRow& r : jib.rows)
            for (int k = 0; k < 2; ++k)
                if (Trim(r.tag) == (k ? profit : labour)) names[k] += Trim(r.name) + ";";
        return labour + "=" + names[0] + " " + profit + "=" + names[1];
    };
    const std::string chosen = labour + "=" + Cp949(u8"간접노무비;") + " " + profit + "=" +
                               Cp949(u8"이윤;"),
                      none = labour + "= " + profit + "=";
    const auto builder = [] { return dynamic_cast<TFm_AutoJib*>(Modal()); };
    enum class End { Typed, Clicked, Esc };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"Enter on OK", End::Typed}, {"OK clicked", End::Clicked}, {"Esc", End::Esc}};
    const std::string letters = reinterpret_cast<const char*>(u8"간접노\r이");
    bool earlier = false; // an application before: the builder asks whether to take it out
    for (const auto& c : cases)
        for (const Pace& pace : kMorePaces) {
            SCOPED_TRACE(std::string(c.name) + ", " + PaceName(pace));
            ModalLog log;
            enum { Opening, Matching, Applying } step = Opening;
            bool clicked = false;
            std::string marks = "(never read)";
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto* m = dynamic_cast<TFm_JosaRatioMatch*>(Modal())) {
                    if (QGuiApplication::focusWindow() != m->windowHandle()) return;
                    Shot(m, "rate-matching");
                    if (c.end != End::Clicked || clicked) return;
                    clicked = true;
                    std::vector<Input> in = Inputs(Typed(letters));
                    for (QPushButton* b : m->findChildren<QPushButton*>())
                        if (b->text() == u"확  인"_qs) in.push_back(Click(b));
                    keys_.Post(in, pace.gap);
                    return;
                }
                TFm_AutoJib* b = builder();
                if (!b || QGuiApplication::focusWindow() != b->windowHandle()) return;
                TAutoJib& jib = b->Sheet();
                if (step == Opening) {
                    step = Matching;
                    for (JibRow& r : jib.rows)
                        if (Trim(r.tag) == labour || Trim(r.tag) == profit) r.tag.clear();
                    std::vector<Input> in{Click(ToolButton(*b, u"제경비율(%)"_qs))};
                    Add(in, EmptyPaste());
                    Add(in, Inputs(Typed("\r\r\r\r\r\r\r")));
                    Add(in, EmptyPaste());
                    if (c.end == End::Typed) Add(in, Inputs(Typed(letters + "\r\r")));
                    if (c.end == End::Esc) {
                        Add(in, Inputs(Typed(reinterpret_cast<const char*>(u8"간접노"))));
                        Add(in, Inputs({{XK_Escape}}));
                    }
                    keys_.Post(in, pace.gap);
                } else if (step == Matching && keys_.Done() && TypeAheadKeysPending() == 0 &&
                           log.Seen().find(reinterpret_cast<const char*>(u8"비목 매칭")) !=
                               std::string::npos) {
                    step = Applying;
                    marks = marked(jib);
                    Shot(b, "auto-cost-summary-rates");
                    PostApplyAndClose(*b, pace);
                }
            });
            watch.start(5);
            ASSERT_TRUE(OnAutoCostSummary(
                p, head, pace, earlier ? Inputs({{XK_Return}}) : std::vector<Input>{},
                [&] { return step == Applying && keys_.Done() && !Modal(); },
                [&] { return "the marks " + marks + "; " + log.Seen(); }));
            earlier = true;
            EXPECT_EQ(marks, c.end == End::Esc ? none : chosen) << log.Seen();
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

// ---- the take-off windows ----

// A take-off code `code` whose calculation named the quantities `named`
// ("NAME:VALUE" lines).
void AddNamedQuantities(TProjInfo& p, const std::string& code, const std::string& named) {
    xbase::Table& t = p.Table(TblQCode).Data();
    ASSERT_TRUE(xbase::Done(t.Append()));
    ASSERT_EQ(t.PutString("F_CODE", code), xbase::Status::Ok);
    ASSERT_EQ(t.WriteMemo("F_QTYMEMO", named), xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(t.Commit()));
}

// The bill in cell mode, the first item that has lines expanded; the grid
// row of its first line (0: none).
int FirstBillLine(TNaePanel& bill) {
    TVynGrid* grid = bill.XGrid();
    if (!bill.RowSelect()) bill.ToggleMode();
    bill.ClearSelection();
    bill.RefreshRows();
    bill.CollapseAll();
    for (int row = 1; row <= bill.TreeRows(); ++row) {
        const AList& a = bill.List()[size_t(row)];
        if (a.Source != "FILE2" || a.ExpandMark != "+") continue;
        grid->SetRow(row);
        bill.ExpandItem();
        if (row + 1 <= bill.TreeRows() && bill.List()[size_t(row + 1)].Source == "FILE1") {
            bill.ToggleMode();
            grid->SetRow(row + 1);
            grid->setFocus();
            QApplication::processEvents();
            return row + 1;
        }
        bill.CollapseItem();
    }
    return 0;
}

// The take-off column of a bill line (수량산출 변수 불러오기): a click on the
// cell of the bill's first line in that column (the column shown), and
// behind it a take-off code typed, Enter (the picker of the code's named
// quantities opens), Down and Enter (the second name chosen). The line
// holds the code and the name, and the main window has the keyboard back.
// (The auxiliary window the first key opens beside the cell takes no key.)
// Each round clicks the same cell: the poster keeps the second click out of
// the first one's double-click interval, or the bill would run its
// double-click action on the line (the child's panel shown) instead.
TEST_P(MoreWindowWalk, TakeOffQuantityPickedBehindTheTypedCodeIsStored) {
    TProjInfo& p = *ProjSlot(1);
    struct ColumnShown {
        bool was = UserConfig.DspQCode;
        ColumnShown() { UserConfig.DspQCode = true; }
        ~ColumnShown() { UserConfig.DspQCode = was; }
    } column;
    main_->CurrentWindow->ShowJob(0, 0);
    auto& bill = dynamic_cast<TNaePanel&>(*main_->CurrentWindow->NaePanel);
    bill.OpenJob(0); // the columns as now set
    ASSERT_GE(bill.GridColOf(bcQCode), 0) << "no take-off column";
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string code = "Q9P" + std::to_string(n++);
        AddNamedQuantities(p, code, "QTYA:1.5\r\nQTYB:2.5\r\n");
        ASSERT_FALSE(HasFatalFailure());
        const int line = FirstBillLine(bill);
        ASSERT_GT(line, 0) << "no item with lines";
        const uint32_t recNo = bill.List()[size_t(line)].RecNo;
        const auto stored = [&] {
            TVynTable& t = p.Table(TblNCode1);
            return t.Go(recNo) ? Trim(t.Data().GetString("F_QCODE")) : "(no record)";
        };
        TVynGrid* grid = bill.XGrid();
        std::vector<Input> in{
            Click(grid->viewport(), grid->CellRect(bill.GridColOf(bcQCode), line).center())};
        Add(in, Inputs(Typed(code + "\r")));
        Add(in, Inputs({{XK_Down}, {XK_Return}}));
        ModalLog log;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [] {
            if (auto* d = dynamic_cast<TFM_QCodeCall*>(Modal())) Shot(d, "take-off-variables");
        });
        look.start(5);
        EXPECT_TRUE(Post(in, pace, [&] { return !Modal() && stored() == code + ".QTYB"; }))
            << "left open: " << ModalName() << "; stored " << stored() << "; " << log.Seen();
        EXPECT_EQ(stored(), code + ".QTYB") << log.Seen();
        KeyboardBack();
    }
}

// The take-off memo's 파일불러오기 (Ctrl+F10) typed behind a click into the
// memo, Ctrl+End and Enter: the path of a text file in a folder of a Hangul
// name typed into the chooser, and Enter. In the preview (TFM_LoadTxt)
// Ctrl+End, the paste keys with nothing in the clipboard and a line typed,
// its 입력 clicked behind them, then Esc and Enter answering
// "저장하시겠습니까?". The memo stored holds the file's text and the line on
// new lines, and the main window has the keyboard back.
TEST_P(MoreWindowWalk, TextFileChosenBehindCtrlF10IsLoadedIntoTheTakeOffMemo) {
    TProjInfo& p = *ProjSlot(1);
    TempDir dir;
    const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"물량자료");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / std::filesystem::path(u8"벽체.TXT");
    const std::string text = Cp949(u8"벽길이=3\r\n높이=2");
    WriteBytes(file, text);
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string line = "W" + std::to_string(n++) + "=4";
        const uint32_t recNo = OnTakeOffCode();
        ASSERT_NE(recNo, 0u) << "no take-off code";
        QApplication::processEvents();
        const std::string want = StoredMemo(p, TblQCode, recNo) + "\r\n" + text + "\r\n" + line;
        QWidget* memo = main_->CurrentWindow->QcodePanel->Xpnl_Surang()->XC_Red_Memo();
        std::vector<Input> in{Click(memo)};
        Add(in, Inputs({{XK_End, false, true}, {XK_Return}, {XK_F10, false, true}}));
        Add(in, Inputs(Typed(file.string() + "\r")));
        ModalLog log;
        bool shown = false;
        // The preview up: the keys and the click posted from here, the
        // preview's own loop running, as the user's hand goes on.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFM_LoadTxt*>(Modal());
            if (shown || !d || QGuiApplication::focusWindow() != d->windowHandle()) return;
            shown = true;
            Shot(d, "take-off-load-text");
            EXPECT_EQ(d->windowTitle(), QStringFromPath(file));
            std::vector<Input> more = Inputs({{XK_End, false, true}});
            Add(more, EmptyPaste());
            Add(more, Inputs(Typed("\r" + line)));
            more.push_back(Click(d->C_Bbt_Ok));
            Add(more, Inputs({{XK_Escape}, {XK_Return}}));
            keys_.Post(more, pace.gap);
        });
        watch.start(5);
        EXPECT_TRUE(Post(in, pace, [&] {
            return shown && keys_.Done() && !Modal() && StoredMemo(p, TblQCode, recNo) == want;
        })) << "left open: " << ModalName() << "; stored " << StoredMemo(p, TblQCode, recNo)
            << "; " << log.Seen();
        EXPECT_TRUE(shown);
        EXPECT_EQ(StoredMemo(p, TblQCode, recNo), want) << log.Seen();
        KeyboardBack();
    }
}

// The page width and height of the first page of a PDF file, from its
// MediaBox; 0 when it has none.
std::pair<double, double> PdfPageSize(const std::filesystem::path& pdf) {
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*\])"));
    const QRegularExpressionMatch m =
        box.match(QString::fromLatin1(QByteArray::fromStdString(ReadBytes(pdf))));
    if (!m.hasMatch()) return {0, 0};
    return {m.captured(3).toDouble() - m.captured(1).toDouble(),
            m.captured(4).toDouble() - m.captured(2).toDouble()};
}

// The take-off result window's 인쇄 (Ctrl+P) with the print direction
// typed behind it: a click into the memo, Ctrl+End, a formula on a new line,
// F3 (the result window opens and takes the keys), Ctrl+P, and in
// 인쇄방향 Space on 횡방향 인쇄 (the first control), Enter (on to 인쇄, the
// other direction unchosen) and Enter on it; in the PDF chooser Ctrl+A, a
// name and Enter. The PDF written has landscape pages; with the result
// window closed, Esc and Enter answer "저장하시겠습니까?", and the main
// window has the keyboard back. (The last key typed into the chooser goes to
// the result window while the print paints its pages.)
TEST_P(MoreWindowWalk, PrintDirectionTypedBehindCtrlPIsThePrintsDirection) {
    TProjInfo& p = *ProjSlot(1);
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string k = std::to_string(n++), name = "SR" + k;
        const std::filesystem::path pdf = WorkDir() / (name + ".pdf");
        const uint32_t recNo = OnTakeOffCode();
        ASSERT_NE(recNo, 0u) << "no take-off code";
        QApplication::processEvents();
        const std::string formula = "P" + k + "=2*3";
        const std::string want = StoredMemo(p, TblQCode, recNo) + "\r\n" + formula;
        QWidget* memo = main_->CurrentWindow->QcodePanel->Xpnl_Surang()->XC_Red_Memo();
        std::vector<Input> in{Click(memo)};
        Add(in, Inputs({{XK_End, false, true}}));
        Add(in, Inputs(Typed("\r" + formula)));
        Add(in, Inputs({{XK_F3}, {'p', false, true}, {' '}, {XK_Return}, {XK_Return},
                        {'a', false, true}}));
        Add(in, Inputs(Typed(name + "\r")));
        ModalLog log;
        // The controls of 인쇄방향 that had the keyboard, in turn.
        std::string focus;
        QWidget* last = nullptr;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFM_PrnOp*>(Modal());
            QWidget* at = QApplication::focusWidget();
            if (!d || !at || at->window() != d || at == last) return;
            Shot(d, "print-direction");
            last = at;
            auto* b = qobject_cast<QAbstractButton*>(at);
            focus += (b ? b->text().toStdString() : at->metaObject()->className()) + "; ";
        });
        look.start(2);
        EXPECT_TRUE(Post(in, pace, [&] {
            return !Modal() && TFM_SResult::Open() && PdfPageSize(pdf).first > 0;
        })) << "left open: " << ModalName() << "; result window "
            << (TFM_SResult::Open() ? "open" : "closed") << "; keys waiting "
            << TypeAheadKeysPending() << "; " << log.Seen();
        const auto [width, height] = PdfPageSize(pdf);
        EXPECT_GT(width, height) << pdf << " (" << width << " x " << height << "); the keyboard on "
                                 << focus << "; " << log.Seen();
        if (TFM_SResult* r = TFM_SResult::Open()) r->close();
        EXPECT_TRUE(Post(Inputs({{XK_Escape}, {XK_Return}}), pace, [&] {
            return !Modal() && StoredMemo(p, TblQCode, recNo) == want;
        })) << "stored: " << StoredMemo(p, TblQCode, recNo);
        KeyboardBack();
    }
}

// ---- the calculation basis shown from the auxiliary window ----

// A cost summary line's code cell in editing: the code of a bill item typed
// (its first key opens the auxiliary window's pick on the bill), and behind
// it Ctrl+Q (산출근거 보기: the item's calculation basis in 산출근거 내용),
// Esc (the viewer closed), Esc (the pick closed, nothing picked), Esc (the
// cell's edit left) and Alt+X (the cost summary closed). The viewer showed
// the item's memo under its code, name and size, centred on the screen
// with a maximise button; the line holds no code, and the main window has
// the keyboard back.
TEST_P(MoreWindowWalk, CalculationBasisShownBehindTheTypedCodeClosesOnEsc) {
    TProjInfo& p = *ProjSlot(1);
    AddRow(p, TblJCode2, {T("F_CODE", "SV"), T("F_DES", "JOB")});
    AddRow(p, TblJCode1, {T("F_CODE", "SV"), N("F_SEQ", 10), T("F_DES", "LINE"), N("F_QMOD", 1),
                          N("F_QINC", 100)});
    int n = 0;
    for (const Pace& pace : kMorePaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string code = "Q9SV" + std::to_string(n++);
        const std::string memo = Cp949(u8"벽체=3*2\r\n") + code + "=4";
        {
            xbase::Table& t = p.Table(TblNCode2).Data();
            ASSERT_TRUE(xbase::Done(t.Append()));
            ASSERT_EQ(t.PutString("F_CODE", code), xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_DES", "WALL " + code), xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_SIZE", "S1"), xbase::Status::Ok);
            ASSERT_EQ(t.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
            ASSERT_TRUE(xbase::Done(t.Commit()));
        }
        ModalLog log;
        // What the viewer showed: its caption line and its text, how far its
        // middle lay from the screen's, and whether it can be maximised.
        std::string caption = "(never shown)", text;
        int offCentre = -1;
        bool maximise = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* v = dynamic_cast<TFM_SanView*>(Modal());
            if (!v || !v->windowHandle() || !v->windowHandle()->isExposed()) return;
            Shot(v, "calculation-basis-view");
            caption = v->Label1->text().toStdString();
            text = v->Memo->toPlainText().toStdString();
            offCentre = (v->geometry().center() - v->screen()->availableGeometry().center())
                            .manhattanLength();
            maximise = v->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
        });
        look.start(2);
        ASSERT_TRUE(InCostSummary(p, "SV", [&](TFM_JibGae& sheet) {
            TVynGrid* grid = sheet.Panel()->XGrid();
            TJibModel& m = sheet.Panel()->Model();
            grid->setFocus();
            QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
            QApplication::sendEvent(grid, &f7); // cell-edit mode
            for (int r = 1; r <= m.WindowRows(); ++r)
                if (m.KindOf(r) == JibRowKind::Line && m.Row(r).Seq == "10") grid->SetRow(r);
            grid->SetCol(sheet.Panel()->GridColOf(jcCode));
            grid->SetEditorMode(true);
            ASSERT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
            std::vector<Input> in = Inputs(Typed(code));
            Add(in, Inputs({{'q', false, true},
                            {XK_Escape},
                            {XK_Escape},
                            {XK_Escape},
                            {'x', false, false, true}}));
            EXPECT_TRUE(Post(in, pace, [&] { return !Modal(); }))
                << "left open: " << ModalName() << "; " << log.Seen();
        }));
        EXPECT_EQ(caption, code + " WALL " + code + " S1") << log.Seen();
        EXPECT_EQ(text, QStringFromCp949(memo).replace(u"\r\n"_qs, u"\n"_qs).toStdString());
        // Centred on the screen (its title bar, under a window manager, moves
        // the window's inside down a little).
        EXPECT_GE(offCentre, 0);
        EXPECT_LE(offCentre, 30);
        EXPECT_TRUE(maximise);
        EXPECT_FALSE(SubWinOpen());
        EXPECT_EQ(StoredJibLine(p, "SV", 10)["F_CODE1"], "") << log.Seen();
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, MoreWindowWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace


