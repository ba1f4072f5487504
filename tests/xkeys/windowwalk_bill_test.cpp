// The bill's command dialogs walked under a real X server (walk.h): each
// opened by its key on the bill's row, the way a user opens it, with what
// goes into it typed behind that key (before the dialog is up) and its 확인
// clicked behind the keys, at each pace, with and without a window manager.
// What the dialog did is read back from the bill's tables, and the main
// window has the keyboard after it closed.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/gui/naepanel.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "walk.h"

using namespace vyn;
using namespace vyntest;

namespace {

class BillCommandWalk : public WindowWalk {
protected:
    TNaePanel& Panel() { return *dynamic_cast<TNaePanel*>(main_->CurrentWindow->NaePanel); }
    // The bill shown in row-select mode, its first item that has lines
    // expanded; its grid row and that of its first line.
    bool OpenItem(int& item, int& line) {
        main_->CurrentWindow->ShowJob(0, 0);
        TNaePanel& p = Panel();
        p.ClearSelection();
        if (!p.RowSelect()) p.ToggleMode();
        p.RefreshRows();
        p.CollapseAll();
        TVynGrid* grid = p.XGrid();
        for (int row = 1; row <= p.TreeRows(); ++row) {
            const AList& a = p.List()[size_t(row)];
            if (a.Source != "FILE2" || a.ExpandMark != "+") continue;
            grid->SetRow(row);
            p.ExpandItem();
            if (row + 1 <= p.TreeRows() && p.List()[size_t(row + 1)].Source == "FILE1") {
                item = row;
                line = row + 1;
                grid->setFocus();
                QApplication::processEvents();
                return true;
            }
            p.CollapseItem();
        }
        return false;
    }
    Input ClickCell(BillCol c, int row) {
        TVynGrid* grid = Panel().XGrid();
        return Click(grid->viewport(), grid->CellRect(Panel().GridColOf(c), row).center());
    }
    // The stored field of the record behind grid row `row`.
    std::string StoredAt(int row, int table, const char* field) {
        TVynTable& t = ProjSlot(1)->Table(table);
        if (!t.Go(Panel().List()[size_t(row)].RecNo)) return "(no record)";
        return Trim(t.Data().GetString(field));
    }
    static bool HasItem(const std::string& code) {
        return SeekExact(ProjSlot(1)->Table(TblNCode2), PadCode(code));
    }
    // Types `in` and waits until a modal `T` has the keyboard and `ready`
    // holds of it; `then` runs inside it.
    template <class T>
    bool PostInto(std::vector<Input> in, const Pace& pace, const std::function<bool(T&)>& ready,
                  const std::function<void(T&)>& then, std::string& seen) {
        return Post(
            std::move(in), pace,
            [&] {
                auto* d = dynamic_cast<T*>(Modal());
                QWidget* at = QApplication::focusWidget();
                seen = d ? std::string("the dialog up, keyboard on ") +
                               (at ? at->metaObject()->className() : "nothing")
                         : "no dialog";
                return d && QGuiApplication::focusWindow() == d->windowHandle() && ready(*d);
            },
            [&] { then(*dynamic_cast<T*>(Modal())); });
    }
    // Clicks `ok` and waits until no modal window is left.
    bool ClickedShut(QPushButton* ok, const Pace& pace) {
        std::string seen;
        const bool shut = Post({Click(ok)}, pace, [&] {
            seen = Modal() ? Modal()->metaObject()->className() : "";
            return !Modal();
        });
        EXPECT_TRUE(shut) << "left open: " << seen;
        return shut;
    }
};

// 하위코드대치 (Ctrl+R) on a line, behind the click that puts the cursor on
// it: the new child code typed into 변경코드 before the dialog is up; then
// 확인 clicked. The line has the new child code.
TEST_P(BillCommandWalk, ChildCodeTypedBehindCtrlRReplacesTheLines) {
    const std::string codes[] = {"M0001", "M0002"};
    for (const std::string& c : codes)
        if (!SeekExact(ProjSlot(1)->Table(TblMCode), PadCode(c)))
            AddRow(*ProjSlot(1), TblMCode, {T("F_CODE", c), T("F_DES", "MATERIAL " + c)});
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        int item = 0, line = 0;
        ASSERT_TRUE(OpenItem(item, line)) << "no item with lines";
        const std::string now = StoredAt(line, TblNCode1, "F_CODE1");
        const std::string code = now == codes[0] ? codes[1] : codes[0];
        std::vector<Input> in{ClickCell(bcName, line)};
        Add(in, Inputs({{'r', false, true}}));
        Add(in, Inputs(Typed(code)));
        std::string seen;
        bool shown = false;
        EXPECT_TRUE(PostInto<TFm_SubReplace>(
            in, pace,
            [&](TFm_SubReplace& d) { return d.C_Edt_Code->text().toStdString() == code; },
            [&](TFm_SubReplace& d) {
                shown = true;
                Shot(&d, "bill-subreplace");
                EXPECT_EQ(d.C_Edt_Code1->text().toStdString(), now);
                ClickedShut(d.C_Bbt_Ok, pace);
            },
            seen))
            << seen;
        EXPECT_TRUE(shown);
        EXPECT_EQ(StoredAt(line, TblNCode1, "F_CODE1"), code);
        KeyboardBack();
    }
}

// 자신의복제 (F2) on an item, behind the click that puts the cursor on it:
// Ctrl+A and the new code typed before the dialog is up; then 확인
// clicked. The bill has an item of the new code.
TEST_P(BillCommandWalk, CodeTypedBehindF2DuplicatesTheItem) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string code = "A9X" + std::to_string(n++);
        int item = 0, line = 0;
        ASSERT_TRUE(OpenItem(item, line)) << "no item with lines";
        std::vector<Input> in{ClickCell(bcName, item)};
        Add(in, Inputs({{XK_F2}, {'a', false, true}}));
        Add(in, Inputs(Typed(code)));
        std::string seen;
        bool shown = false;
        EXPECT_TRUE(PostInto<TFm_SelfCopy>(
            in, pace, [&](TFm_SelfCopy& d) { return d.C_Edt_Code->text().toStdString() == code; },
            [&](TFm_SelfCopy& d) {
                shown = true;
                Shot(&d, "bill-selfcopy");
                ClickedShut(d.C_Bbt_Ok, pace);
            },
            seen))
            << seen;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(HasItem(code)) << "no item " << code;
        KeyboardBack();
    }
}

// 코드변경 (Ctrl+Y) on an item selected by Space, behind the click that puts
// the cursor on it: Enter (the new-code cell opens on the old code), Ctrl+A,
// the new code and Enter (the last row: 확인) typed before the dialog is up.
// The item has its new code, and its old one is gone.
TEST_P(BillCommandWalk, NewCodeTypedBehindCtrlYRenamesTheItem) {
    int n = 0;
    for (const Pace& pace : kPaces) {
        SCOPED_TRACE(PaceName(pace));
        const std::string code = "A9Y" + std::to_string(n++);
        int item = 0, line = 0;
        ASSERT_TRUE(OpenItem(item, line)) << "no item with lines";
        const std::string old = StoredAt(item, TblNCode2, "F_CODE");
        std::vector<Input> in{ClickCell(bcName, item)};
        Add(in, Inputs({{' '}, {'y', false, true}, {XK_Return}, {'a', false, true}}));
        Add(in, Inputs(Typed(code + "\r")));
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [] {
            if (auto* d = dynamic_cast<TFM_CodeChAdd*>(Modal())) Shot(d, "bill-codechange");
        });
        look.start(5);
        EXPECT_TRUE(Post(in, pace, [&] { return !Modal() && HasItem(code); }))
            << (Modal() ? Modal()->metaObject()->className() : "no dialog left open");
        EXPECT_TRUE(HasItem(code)) << "no item " << code;
        EXPECT_FALSE(HasItem(old)) << "the old code " << old << " is still there";
        KeyboardBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, BillCommandWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowManager" : "Bare"; });

} // namespace
