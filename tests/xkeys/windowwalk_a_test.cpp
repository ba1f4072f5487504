// More of the program's windows walked under a real X server (walk.h): the
// code grids of the resources and the take-off, and the option windows of
// the bill, the cost summary and the take-off. Into each a burst of keys and
// clicks interleaved, all at once and 12 ms apart, while the program runs
// and while it is busy; the records typed are read back from their tables,
// the options chosen from the dialog's answer, and the window that had the
// keyboard before a window opened has it back after it closed.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "boq/gui/naepanel.h"
#include "boq/gui/seqsortdlg.h"
#include "controls/bytelimitedit.h"
#include "core/codescheme.h"
#include "core/gui/numedit.h"
#include "panellayer/workhooks.h"
#include "platform/cp949.h"
#include "quantity/gui/sanvarwin.h"
#include "resources/gui/rescodepanel.h"
#include "resources/gui/sortwin.h"
#include "resources/rescodes.h"
#include "walk.h"

using namespace vyn;
using namespace vyntest;

namespace {

class WindowWalkA : public WindowWalk {
protected:
    // A left click on the middle of the cell (`col`, `row`) of `grid`.
    Input ClickCell(TVynGrid* grid, int col, int row) {
        return Click(grid->viewport(), grid->CellRect(col, row).center());
    }
    // The bill shown with every item collapsed, in row-select mode, its
    // cursor on the first row and the keyboard on its grid.
    void BillAtTheTop(TNaePanel& bill) {
        main_->CurrentWindow->ShowJob(0, 0);
        bill.RefreshRows();
        bill.CollapseAll();
        if (!bill.RowSelect()) bill.ToggleMode();
        bill.XGrid()->SetRow(1);
        bill.XGrid()->setFocus();
        QApplication::processEvents();
    }
};

// The record of `code` in `table`: the fields asked for, joined by '|';
// "(none)" when no record has the code.
std::string StoredCode(TVynTable& t, const std::string& code,
                       std::initializer_list<const char*> fields) {
    for (t.GoTop(); !t.Eof(); t.Skip(1)) {
        if (t.Data().Deleted() || Trim(t.Data().GetString("F_CODE")) != code) continue;
        std::string out;
        for (const char* f : fields)
            out += (out.empty() ? "" : "|") + Trim(t.Data().GetString(f));
        return out;
    }
    return "(none)";
}

// ---- the code grids ----

// One code grid of the main window: its job, the panel, the table, the
// first letter of its codes and the grid columns of the code, name and size.
struct CodeGrid {
    const char* name;
    int job;
    int table;
    const char* letter;
    bool facilityCode; // a 시설자재코드 column between the code and the name
};
constexpr CodeGrid kCodeGrids[] = {{"material", 3, TblMCode, "M", true},
                                   {"labour", 4, TblLCode, "L", true},
                                   {"expense", 5, TblGCode, "G", true},
                                   {"take-off", 6, TblQCode, "Q", false}};

// A code grid walked: a click on the first row's name, F6 (추가: a row
// below it, its code cell open), the code typed, Enter, the facility code
// (where there is one), Enter, the name, a paste of the empty
// clipboard (Ctrl+V and Shift+Insert), Enter, the size, Enter; a click on
// the first row's size and a size typed over it, Enter. The new row is stored
// with what was typed into each cell (the first key typed on the code-system
// letter column, which never opens, goes on to the facility code), the
// record the first row shows holds the size typed, and the main window has
// the keyboard.
TEST_P(WindowWalkA, CodeGridRowsTypedAreStored) {
    // The demo has no expense code: one.
    AddRow(*ProjSlot(1), TblGCode, {T("F_CODE", "G001"), T("F_DES", "EXPENSE"), T("F_SIZE", "E")});
    int n = 0;
    for (const CodeGrid& g : kCodeGrids)
        for (const Pace& pace : kPaces) {
            const std::string k = std::to_string(n++);
            SCOPED_TRACE(std::string(g.name) + ", " + PaceName(pace));
            TVynPanel& w = *main_->CurrentWindow;
            if (g.job == 6) ASSERT_NE(OnTakeOffCode(), 0u) << "no take-off code";
            w.ShowJob(0, g.job);
            TWorkPanel* panel = w.VisiblePanel();
            ASSERT_NE(panel, nullptr);
            auto* flat = dynamic_cast<TFlatCodePanel*>(panel->Widget());
            ASSERT_NE(flat, nullptr);
            panel->RefreshRows();
            TVynGrid* grid = panel->XGrid();
            grid->setFocus();
            QApplication::processEvents();
            Shot(main_.get(), std::string("code-grid-") + g.name);
            int codeCol = 0, nameCol = 0, sizeCol = 0;
            if (g.job == 6) {
                codeCol = flat->GridCol(int(QCol::Code));
                nameCol = flat->GridCol(int(QCol::Des));
                sizeCol = flat->GridCol(int(QCol::Size));
            } else {
                const auto kind = ResKind(g.job - 3);
                codeCol = flat->GridCol(ResColumnIndex(kind, ResColRole::Code));
                nameCol = flat->GridCol(ResColumnIndex(kind, ResColRole::Des));
                sizeCol = flat->GridCol(ResColumnIndex(kind, ResColRole::Size));
            }
            ASSERT_FALSE(Trim(grid->CellText(codeCol, 1)).empty()) << "no record on the first row";
            const std::string code = std::string(g.letter) + "9Z" + k,
                              facility = g.facilityCode ? "F" + k : std::string(),
                              name = Text(pace, u8"철근", "N" + k), size = "S" + k,
                              resize = "R" + k;
            std::vector<Input> in{ClickCell(grid, nameCol, 1)};
            Add(in, Inputs({{XK_F6}}));
            Add(in, Inputs(Typed(code + "\r" + (g.facilityCode ? facility + "\r" : "") + name)));
            Add(in, EmptyPaste());
            Add(in, Inputs(Typed("\r" + size + "\r")));
            in.push_back(ClickCell(grid, sizeCol, 1));
            Add(in, Inputs(Typed(resize + "\r")));
            TVynTable& t = ProjSlot(1)->Table(g.table);
            const auto stored = [&] {
                return g.facilityCode ? StoredCode(t, code, {"F_SCODE", "F_DES", "F_SIZE"})
                                      : StoredCode(t, code, {"F_DES", "F_SIZE"});
            };
            const std::string want = (g.facilityCode ? facility + "|" : "") +
                                     Cp949(reinterpret_cast<const char8_t*>(name.c_str())) + "|" +
                                     size;
            // The click lands on what the first row shows by then (adding a row
            // may scroll the window): that record, and it alone, has the size.
            const auto resized = [&] {
                int records = 0;
                for (t.GoTop(); !t.Eof(); t.Skip(1))
                    records += !t.Data().Deleted() && Trim(t.Data().GetString("F_SIZE")) == resize;
                const std::string shown = Trim(grid->CellText(codeCol, 1));
                return records == 1 && StoredCode(t, shown, {"F_SIZE"}) == resize;
            };
            EXPECT_TRUE(Post(in, pace, [&] { return stored() == want && resized(); }))
                << "new row: " << stored() << "; first row " << grid->CellText(codeCol, 1)
                << " size " << grid->CellText(sizeCol, 1) << " stored "
                << StoredCode(t, Trim(grid->CellText(codeCol, 1)), {"F_SIZE"});
            if (!panel->RowSelect()) panel->ToggleMode();
            KeyboardBack();
        }
}

// ---- the bill's command windows ----

// The Seq of the lines of the bill item `code`, in the order of the table.
std::vector<int> LineSeqs(const std::string& code) {
    TVynTable& t = ProjSlot(1)->Table(TblNCode1);
    std::vector<int> seqs;
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted() && Trim(t.Data().GetString("F_CODE")) == code)
            seqs.push_back(int(t.Data().GetInteger("F_SEQ")));
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

// "Seq 재배열" (Ctrl+N on a bill item) walked: a click on 시작Seq, Ctrl+A, a
// paste of the empty clipboard, the start typed, Enter (on to 간격), Ctrl+A,
// the step typed, and 확인 clicked. The item's lines are numbered from the
// start by the step, and the main window has the keyboard back.
TEST_P(WindowWalkA, SeqRenumberingTypedRunsAsTyped) {
    auto& bill = dynamic_cast<TNaePanel&>(*main_->CurrentWindow->NaePanel);
    int n = 0;
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        BillAtTheTop(bill);
        const AList& item = bill.List()[1];
        ASSERT_EQ(item.Source, "FILE2") << "no item on the first row";
        TVynTable& items = ProjSlot(1)->Table(TblNCode2);
        ASSERT_TRUE(items.Go(item.RecNo));
        const std::string code = Trim(items.Data().GetString("F_CODE"));
        const size_t lines = LineSeqs(code).size();
        ASSERT_GE(lines, 2u) << "the item " << code << " has no two lines";
        const int start = 100 * ++n, step = n + 2;
        std::vector<int> want;
        for (size_t i = 0; i < lines; ++i)
            want.push_back(start + int(i) * step);
        EXPECT_TRUE(InWindow<TFM_SeqSort>({{'n', false, true}}, [&](TFM_SeqSort& d) {
            Shot(&d, "seq-renumbering");
            std::vector<Input> in{Click(d.C_Ned_Seq1)};
            Add(in, Inputs({{'a', false, true}}));
            Add(in, EmptyPaste());
            Add(in, Inputs(Typed(std::to_string(start) + "\r")));
            Add(in, Inputs({{'a', false, true}}));
            Add(in, Inputs(Typed(std::to_string(step))));
            in.push_back(Click(d.C_Bbt_Start));
            EXPECT_TRUE(Post(in, pace, [] { return !Modal(); }))
                << "left open: start " << d.C_Ned_Seq1->text().toStdString() << ", step "
                << d.C_Ned_Seq2->text().toStdString();
        })) << "Ctrl+N opened no Seq 재배열";
        EXPECT_EQ(LineSeqs(code), want);
        KeyboardBack();
    }
}

// ---- the take-off helpers ----

// The global variable `name` of the open list: its value and description.
std::string StoredVariable(TFM_SanVar& list, const std::string& name) {
    TVynTable& t = list.List().Table();
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted() && Trim(t.Data().GetString("F_VAR")) == name)
            return QString::number(t.Data().GetDouble("F_FVALUE"), 'g', 15).toStdString() + "|" +
                   Trim(t.Data().GetString("F_VARSTA"));
    return "(none)";
}

// "프로젝트 전역변수" walked: 추가 clicked, and behind the click (before
// its window is up) the name typed, Enter (on to the value) and the value;
// then a click on 변수설명, a paste of the empty clipboard, the description
// typed and 저 장 clicked; Esc closes the list. The variable is stored with
// what was typed, and the main window has the keyboard back.
TEST_P(WindowWalkA, GlobalVariableTypedBehindTheClickOnAddIsStored) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        const std::string k = std::to_string(n++);
        SCOPED_TRACE(PaceName(pace));
        const std::string name = "V" + k, value = "1" + k + ".25",
                          description = Text(pace, u8"길이", "D" + k);
        std::string stored;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* list = dynamic_cast<TFM_SanVar*>(Modal());
            ASSERT_NE(list, nullptr) << "the global variables did not open";
            EXPECT_TRUE(Until(
                [&] { return QGuiApplication::focusWindow() == list->windowHandle(); },
                [&] {
                    Shot(list, "global-variables");
                    std::vector<Input> in{Click(list->C_Sbt_Add)};
                    Add(in, Inputs(Typed(name + "\r" + value)));
                    const auto entry = [] { return dynamic_cast<TFM_VarInput*>(Modal()); };
                    EXPECT_TRUE(Post(
                        in, pace,
                        [&] {
                            return entry() &&
                                   QApplication::focusWidget() == entry()->C_Nbe_FValue &&
                                   entry()->C_Nbe_FValue->text().remove(u',') ==
                                       QString::fromStdString(value);
                        },
                        [&] {
                            TFM_VarInput& d = *entry();
                            Shot(&d, "global-variable-entry");
                            EXPECT_EQ(d.C_Edt_VarName->text().toStdString(), name);
                            std::vector<Input> more{Click(d.C_Edt_VarSta)};
                            Add(more, EmptyPaste());
                            Add(more, Inputs(Typed(description)));
                            more.push_back(Click(d.C_Bbt_Save));
                            EXPECT_TRUE(Post(more, pace, [&] { return !entry(); }))
                                << "the entry was left open: description "
                                << d.C_Edt_VarSta->text().toStdString();
                        }))
                        << "the entry: "
                        << (entry() ? "name " + entry()->C_Edt_VarName->text().toStdString() +
                                          ", value " +
                                          entry()->C_Nbe_FValue->text().toStdString()
                                    : std::string("not open"));
                    EXPECT_TRUE(
                        Until([&] { return StoredVariable(*list, name) != "(none)"; }))
                        << "nothing stored";
                    stored = StoredVariable(*list, name);
                    ran = true;
                }))
                << "the global variables never had the keyboard";
            EXPECT_TRUE(Post(Inputs({{XK_Escape}}), pace, [] { return !Modal(); }))
                << "Esc left the list open";
        });
        CurrentWorkHooks().globalVariables(*ProjSlot(1));
        ASSERT_TRUE(ran);
        EXPECT_EQ(stored, value + "|" + Cp949(reinterpret_cast<const char8_t*>(description.c_str())));
        KeyboardBack();
    }
}

// The sort view (Alt+S) and the keys typed behind it: the command closes
// the view open before and opens the new one, and no key goes to the bill in
// between. Alt+S, Down, Down and Esc: the view takes the Downs and closes on
// the Esc, the bill's row is where it was, and the main window has the
// keyboard back.
TEST_P(WindowWalkA, KeysTypedBehindTheSortViewsKeyReachTheView) {
    TNaePanel& bill = dynamic_cast<TNaePanel&>(*main_->CurrentWindow->NaePanel);
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        BillAtTheTop(bill);
        EXPECT_TRUE(Post(Inputs({{'s', false, false, true}, {XK_Down}, {XK_Down}, {XK_Escape}}),
                         pace, [] {
                             TFm_Sort* v = SortViewWindow();
                             return !v || !v->isVisible();
                         }))
            << "the sort view stayed open";
        EXPECT_EQ(bill.XGrid()->Row(), 1) << "a key reached the bill";
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, WindowWalkA, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
