// The bill panel's selection offscreen: keys and presses on a fixture job,
// and the delete of the current row through the item engine.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "boq/gui/naepanel.h"
#include "controls/workgrid.h"
#include "core/userconfig.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;

namespace {

// A shown panel over a job of four items, A10 to A40, each with one line. A test drives it through
// Key and Click and reads the result back with Marks.
struct SelectFixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    // Copied by the member initialiser, before the constructor body changes NSub, so the
    // destructor puts back the settings the test found.
    TUserConfig savedConfig = UserConfig;
    std::unique_ptr<TNaePanel> panel;

    SelectFixture() {
        xbase::EngineSettings().deleted = true;
        UserConfig.NSub = false;
        std::vector<Item> bill;
        for (const char* code : {"A10", "A20", "A30", "A40"}) {
            Item it{code, "", {}, 0, 0, ""};
            it.lines.push_back({10, "M1", "", 0, 0, 0, 0, 1, "", ""});
            bill.push_back(it);
        }
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), bill));
        panel = std::make_unique<TNaePanel>(nullptr, 8);
        panel->XProj_No = 3;
        panel->SetXA_Vyn(&proj);
        panel->resize(1000, 360);
        panel->show();
        panel->OpenJob(0);
        // Delivers the events that showing the window has queued, so the grid is laid out before
        // Click asks for a cell's rectangle.
        QApplication::processEvents();
    }
    ~SelectFixture() {
        // The panel goes first, while the job it points to and the settings it ran under are still
        // in place.
        panel.reset();
        UserConfig = savedConfig;
    }
    TVynGrid* Grid() { return panel->XGrid(); }
    // sendEvent returns after the event is handled, so a test can check the effect right after the
    // call.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(Grid(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(Grid(), &release);
    }
    // Aims at the middle of the cell in column 2. The release carries NoButton because Qt reports
    // the buttons still held after the event.
    void Click(int row, Qt::KeyboardModifiers mods) {
        const QPoint at = Grid()->CellRect(2, row).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, Grid()->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(Grid()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Grid()->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(Grid()->viewport(), &release);
    }
    // The marked rows' codes.
    std::string Marks() {
        std::string s;
        // Rows count from 1, and the same number indexes List().
        for (int r = 1; r <= panel->TreeRows(); ++r) {
            const AList& a = panel->List()[size_t(r)];
            if (a.SelectMark != "+") continue;
            std::string c = a.Code;
            // Codes are padded with blanks; without them the expected text can be written as "A10
            // A30".
            while (!c.empty() && c.back() == ' ')
                c.pop_back();
            s += (s.empty() ? "" : " ") + c;
        }
        return s;
    }
};

} // namespace

TEST(NaeSelect, KeysAndPressesMarkRows) {
    SelectFixture f;
    f.Grid()->SetRow(1);
    f.Key(Qt::Key_Space);
    EXPECT_EQ(f.Marks(), "A10");
    EXPECT_EQ(f.Grid()->Row(), 2); // Space moves down one row
    f.Click(3, Qt::ShiftModifier);
    EXPECT_EQ(f.Marks(), "A10 A20 A30");
    EXPECT_EQ(f.panel->TSelectList.items.size(), 3u);
    // Ctrl on the marked row 2 takes out A20 alone and leaves the marks on either side.
    f.Click(2, Qt::ControlModifier);
    EXPECT_EQ(f.Marks(), "A10 A30");
    f.Key(Qt::Key_Escape);
    EXPECT_EQ(f.Marks(), "");
    EXPECT_TRUE(f.panel->TSelectList.items.empty());
    f.Grid()->SetRow(4);
    // Row 4 holds the last item, so there is no item below to move to.
    f.Key(Qt::Key_Down, Qt::ShiftModifier); // the row being left
    EXPECT_EQ(f.Marks(), "A40");
    // In cell-edit mode with the editor closed a space starts no editor: it
    // moves down and marks nothing.
    f.panel->ToggleMode();
    f.Grid()->SetRow(1);
    f.Key(Qt::Key_Space);
    EXPECT_FALSE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->Row(), 2);
    // A40 was marked before the mode changed, so the empty result also shows that this mark is
    // gone.
    EXPECT_EQ(f.Marks(), "");
}

TEST(NaeSelect, DeleteTakesTheCurrentRowAlone) {
    SelectFixture f;
    ScriptedMessages msgs;
    // Queued before the key, since Key comes back after the delete has run, question included.
    msgs.QueueAnswer(MsgButton::Yes);
    f.Grid()->SetRow(2);
    f.Key(Qt::Key_Delete);
    EXPECT_TRUE(f.panel->TSelectList.items.empty());
    TVynTable& list = f.proj.Table(TblNCode2);
    EXPECT_FALSE(list.Engine().Seek(PadCode("A20"), false));
    // A30 is looked up too, so a delete that took the following row as well would fail here.
    EXPECT_TRUE(list.Engine().Seek(PadCode("A30"), false));
    EXPECT_EQ(f.panel->List()[2].Code.substr(0, 3), "A30"); // the window was re-read
}
