/*
 * Drives the edit strip above the grid with real focus changes and key presses, and checks what it
 * hands to a bill panel. TopEdit opens the editor that suits the column, and the values then go
 * back through BeginInput or CommitInput, which the fake panel turns into strings in its calls
 * list. SelectCol only fills the display fields. Focus decides when a value is committed, so the
 * fixture needs an active window and a second field outside the strip to move to.
 */
#include "mainwindow/topeditline.h"

#include "controls/gridlayout.h"
#include "controls/workgrid.h"
#include "panellayer/workpanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vyn {
namespace {

// A bill panel that records what the strip hands it.
class FakeBillPanel : public QWidget, public TWorkPanel {
public:
    FakeBillPanel() : TWorkPanel(PanelKind::Nae) {
        grid_ = new TVynGrid(this);
        grid_->SetKind(0);
    }
    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }
    // Answers with the same entry for whatever row is asked, so a test shapes the line by changing
    // entry before it calls the strip.
    bool RowEntry(int row, PanelRow& e) const override {
        (void)row;
        e = entry;
        return true;
    }
    // Each flag becomes its letter or a dash: start and cancel with an empty value give "begin SC
    // " with a trailing blank, and neither flag with rates gives "begin -- 1$2$3$".
    void BeginInput(bool start, bool cancel, const std::string& value) override {
        calls.push_back(std::string("begin ") + (start ? "S" : "-") + (cancel ? "C" : "-") + " " +
                        value);
    }
    void CommitInput(int column, int gridColumn, int row, const std::string& value) override {
        calls.push_back("commit " + std::to_string(column) + " " + std::to_string(gridColumn) +
                        " " + std::to_string(row) + " " + value);
    }
    PanelRow entry;
    std::vector<std::string> calls;
    TVynGrid* grid_;
};

class TopEditLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        strip = new TTopEditLine(&window);
        other = new QLineEdit(&window);
        layout->addWidget(strip);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // The hasFocus checks fail in a window that is not active, so the set-up stops here if
        // activation does not come.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus starts outside the strip, so that TopEdit has to bring it in.
        other->setFocus();
        panel.entry.SourceMark = "FILE1";
        panel.entry.Code = "H0001";
        panel.entry.ChildCode = "H0002";
        panel.entry.Seq = 10;
    }
    FakeBillPanel panel; // outlives the window that shows it
    QWidget window;
    TTopEditLine* strip;
    QLineEdit* other;
};

TEST_F(TopEditLineTest, RatesCommitOnlyWhenTheGroupIsLeft) {
    TVynGrid* g = panel.XGrid();
    g->SetCol(g->ColIndex(gcEtc));
    strip->TopEdit(&panel, g, g->ColIndex(gcEtc), 1);
    ASSERT_TRUE(strip->C_Pnl_Gitail->isVisible());
    EXPECT_TRUE(strip->C_Ned_MaRate->hasFocus());
    EXPECT_TRUE(strip->TopEditing);
    strip->C_Ned_MaRate->setText("10");
    strip->C_Ned_LaRate->setFocus();
    strip->C_Ned_LaRate->setText("20");
    strip->C_Ned_EqRate->setFocus();
    strip->C_Ned_EqRate->setText("30");
    // Two moves between the rate fields have happened by now, and still the opening call is the
    // sole one: the three fields count as one group.
    EXPECT_EQ(panel.calls, std::vector<std::string>{"begin SC "});
    other->setFocus();
    ASSERT_EQ(panel.calls.size(), 2u);
    // Each rate is followed by a dollar sign, the last one too, so 10, 20 and 30 travel as
    // "10$20$30$".
    EXPECT_EQ(panel.calls[1], "commit " + std::to_string(g->ColIndex(gcEtc)) + " " +
                                  std::to_string(g->ColIndex(gcEtc)) + " " +
                                  std::to_string(g->Row()) + " 10$20$30$");
    EXPECT_FALSE(strip->TopEditing);
}

TEST_F(TopEditLineTest, EnterThroughTheRatesSavesAndEscCancels) {
    TVynGrid* g = panel.XGrid();
    strip->TopEdit(&panel, g, g->ColIndex(gcEtc), 1);
    strip->C_Ned_MaRate->setText("1");
    QTest::keyClick(strip->C_Ned_MaRate, Qt::Key_Return);
    EXPECT_TRUE(strip->C_Ned_LaRate->hasFocus());
    strip->C_Ned_LaRate->setText("2");
    QTest::keyClick(strip->C_Ned_LaRate, Qt::Key_Return);
    strip->C_Ned_EqRate->setText("3");
    // Return in the third field hands the values over through BeginInput with both flags off, not
    // through CommitInput.
    QTest::keyClick(strip->C_Ned_EqRate, Qt::Key_Return);
    EXPECT_EQ(panel.calls.back(), "begin -- 1$2$3$");
    other->setFocus(); // handed over once: leaving commits nothing more
    EXPECT_EQ(panel.calls.back(), "begin -- 1$2$3$");

    panel.calls.clear();
    strip->TopEdit(&panel, g, g->ColIndex(gcEtc), 1);
    QTest::keyClick(strip->C_Ned_MaRate, Qt::Key_Escape);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"begin SC ", "begin -C "}));
    // Esc has already ended the edit, so leaving the strip must not commit the untouched rates.
    other->setFocus();
    EXPECT_EQ(panel.calls.size(), 2u);
}

TEST_F(TopEditLineTest, LabourByDaySavesOneAndOneFromTheCombo) {
    // With the child code L0001 the same kind of edit opens the labour controls.
    panel.entry.ChildCode = "L0001";
    TVynGrid* g = panel.XGrid();
    strip->TopEdit(&panel, g, g->ColIndex(gcUnitConv), 1); // no project: F_TUNIT blank is "Day"
    ASSERT_TRUE(strip->C_Pnl_La->isVisible());
    EXPECT_EQ(strip->C_Cmb_La->currentText(), QStringLiteral("Day"));
    EXPECT_FALSE(strip->C_Ned_La1->isVisible());
    // The list is shut first, so that Return meets the combo box in its closed state.
    strip->C_Cmb_La->hidePopup();
    QTest::keyClick(strip->C_Cmb_La, Qt::Key_Return);
    EXPECT_EQ(panel.calls.back(), "begin -- D$1$1$");
}

TEST_F(TopEditLineTest, SelectionShowsTheListItemOfADetailLine) {
    panel.entry.SourceMark = "FILE2";
    panel.entry.Name = "콘크리트";
    panel.entry.Size = "25-24-15";
    strip->SelectCol(&panel, panel.XGrid(), 2, 1, false);
    // The code is shown padded with blanks to twelve characters.
    EXPECT_EQ(strip->C_Pnl_DspCode->text(), QStringLiteral("H0001       "));
    EXPECT_EQ(strip->C_Pnl_Dsp->text(), QStringLiteral("콘크리트 / 25-24-15"));
    EXPECT_FALSE(strip->C_Edt_Input->isVisible());
    // The fake panel would still supply an entry for row 1000, so the emptied text has to come
    // from a check of the position itself.
    strip->SelectCol(&panel, panel.XGrid(), 1000, 1000, false);
    EXPECT_TRUE(strip->C_Pnl_Dsp->text().isEmpty());
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {
// Writes the strip with each editor as a picture when VYN_GRAB_DIR is set.
TEST_F(TopEditLineTest, FocusGivenBackOpensNoList) {
    TVynGrid* g = panel.XGrid();
    strip->TopEdit(&panel, g, g->ColIndex(gcMark), 1);
    QComboBox* sos = strip->C_Cmb_Sos;
    EXPECT_TRUE(sos->view()->isVisible()); // entered from the grid: the list opens
    sos->hidePopup();
    // The window activated again, or a message box closed: no list.
    QWidget box;
    // A null old widget stands for the window being activated again, and box for focus coming back
    // from another window. The cast gives both list items one type, which the loop needs.
    for (QWidget* old : {static_cast<QWidget*>(nullptr), &box}) {
        emit qApp->focusChanged(old, sos);
        EXPECT_FALSE(sos->view()->isVisible()) << (old ? "dialog" : "activation");
        // Closing the list after each round keeps a failure in the first from showing up again in
        // the second.
        sos->hidePopup();
    }
}

TEST_F(TopEditLineTest, GrabWhenAsked) {
    const char* dir = std::getenv("VYN_GRAB_DIR");
    // Without the variable the test passes at once and writes nothing.
    if (!dir) return;
    TVynGrid* g = panel.XGrid();
    panel.entry.SourceMark = "FILE2";
    panel.entry.Name = "콘크리트 타설";
    panel.entry.Size = "25-24-15";
    strip->SelectCol(&panel, g, 2, 1, false);
    // The display text was filled from a FILE2 line; the mark goes back to FILE1 before the
    // editors are opened.
    panel.entry.SourceMark = "FILE1";
    const std::pair<const char*, GridSlot> shots[] = {
        {"rates", gcEtc}, {"il", gcUnitConv}, {"sos", gcMark}};
    for (const auto& [name, slot] : shots) {
        strip->TopEdit(&panel, g, g->ColIndex(slot), 1);
        strip->C_Cmb_Sos->hidePopup();
        strip->grab().save(QString::fromLocal8Bit(dir) + "/topline-" + name + ".png");
    }
}
} // namespace
} // namespace vyn
