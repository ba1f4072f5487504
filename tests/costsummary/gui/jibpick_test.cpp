// The sheet's modal bill-code pick driven by keys as a keyboard gives them, at
// several speeds: a code typed into an empty code cell and Enter store the
// same line however fast or slow the keys come, and it is the pick's line.

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include "auxwindows/gui/subwininstall.h"
#include "boq/subwinport.h"
#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "panellayer/mainglobals.h"
#include "platform/msgbox.h"
#include "quantity/sanmemo.h"
#include "support/jiblines.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

using Line = std::map<std::string, std::string>;

// How the keys come: where each is queued and how many turns of the running
// event loop (the sheet's, or the pick's once it is open) pass between them.
struct Speed {
    const char* name;
    bool toCellEditor; // queued for the cell editor, as keys typed before the pick came up
    bool allAtOnce;    // all queued in one turn, before any is handled
    int turnsBetween;  // turns of the event loop between two keys
};

// Feeds keys, each press and release posted to the cell editor or to what
// has the keys when it is posted, one key every few turns of whatever event
// loop runs: the sheet's, or the modal pick's once it is open.
class KeyFeed : public QObject {
public:
    KeyFeed(QWidget* editor, const Speed& speed, QString keys)
        : editor_(editor), speed_(speed), keys_(std::move(keys)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { Turn(); });
        timer_.start();
    }
    bool Done() const { return next_ >= keys_.size(); }

private:
    void Turn() {
        if (Done()) return timer_.stop();
        if (speed_.allAtOnce) {
            while (!Done())
                PostNext();
            return;
        }
        if (wait_-- > 0) return;
        PostNext();
        wait_ = speed_.turnsBetween;
    }
    void PostNext() {
        const QChar c = keys_.at(next_++);
        const int key = c == u'\r' ? int(Qt::Key_Return) : c.toUpper().unicode();
        const QString text = c == u'\r' ? QStringLiteral("\r") : QString(c);
        QWidget* to = speed_.toCellEditor ? editor_ : QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QWidget* editor_;
    Speed speed_;
    QString keys_;
    qsizetype next_ = 0;
    int wait_ = 0;
    QTimer timer_;
};

// An open project in slot 1 with the bill items A301, A305 and A310 and a
// cost-summary sheet whose item A has empty lines 10..40; the sheet window
// shown with the auxiliary window installed.
class SheetPick : public ::testing::Test {
protected:
    void SetUp() override {
        xbase::EngineSettings().deleted = true;
        savedMove = ColumnMoveAfterEdit;
        ColumnMoveAfterEdit = false;
        ASSERT_TRUE(CreateProjectSlots());
        TProjInfo& p = *ProjSlot(1);
        ASSERT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
        p.SetProjPath(dir.str());
        p.Dir = dir.str();
        ASSERT_TRUE(p.Open(true));
        p.Code = "P1";
        OpenProjectCount = 1;
        CurrentSlot = 1;
        for (const char* code : {"A301", "A305", "A310"})
            AddRow(p, TblNCode2,
                   {T("F_CODE", code), T("F_DES", std::string("WORK ") + code), T("F_SIZE", "S1"),
                    T("F_QUNIT", "M3"), N("F_MA", 1000), N("F_LA", 200), N("F_EQ", 30)});
        AddRow(p, TblJCode2, {T("F_CODE", "A"), T("F_DES", "JOB")});
        for (int seq : {10, 20, 30, 40, 50})
            AddRow(p, TblJCode1,
                   {T("F_CODE", "A"), N("F_SEQ", seq), T("F_DES", "LINE"), N("F_QMOD", 1),
                    N("F_QINC", 100)});
        InstallAuxWindows();
        w = std::make_unique<TFM_JibGae>();
        w->SetJibCallInfo("A");
        ASSERT_TRUE(w->InitJibTables(p));
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        Grid()->setFocus();
        Key(Qt::Key_F7); // cell-edit mode
    }
    void TearDown() override {
        SubWinClose();
        QApplication::processEvents();
        w.reset();
        SetSubWinPort({});
        SetMemoSubWinPort(nullptr);
        FreeProjectSlots();
        ColumnMoveAfterEdit = savedMove;
    }
    TJibPanel& Panel() { return *w->Panel(); }
    TVynGrid* Grid() { return Panel().XGrid(); }
    void Key(int key, const QString& text = {}) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to,
                                &release);
        QApplication::processEvents();
    }
    // The editor open on the code cell of line `seq`.
    QWidget* EditCode(int seq) {
        TJibModel& m = Panel().Model();
        for (int r = 1; r <= m.WindowRows(); ++r)
            if (m.KindOf(r) == JibRowKind::Line && m.Row(r).Seq == std::to_string(seq))
                Grid()->SetRow(r);
        Grid()->SetCol(Panel().GridColOf(jcCode));
        QApplication::setActiveWindow(w.get()); // back from the last pick
        Grid()->setFocus();
        Grid()->SetEditorMode(true);
        EXPECT_TRUE(Grid()->EditorMode());
        EXPECT_EQ(QApplication::focusWidget(), Grid()->InplaceEditor());
        return Grid()->InplaceEditor();
    }
    // Runs the event loop until the keys are in and no pick is open.
    void Drain(const KeyFeed& feed) {
        for (int i = 0; i < 2000 && (!feed.Done() || SubWinOpen()); ++i)
            QApplication::processEvents();
        EXPECT_TRUE(feed.Done());
        EXPECT_FALSE(SubWinOpen()) << "the pick is still open";
        QApplication::processEvents();
    }
    Line Stored(int seq) { return StoredJibLine(*ProjSlot(1), "A", seq); }

    TempHome home;
    TempDir dir;
    ScriptedMessages msgs;
    std::unique_ptr<TFM_JibGae> w;
    bool savedMove = false;
};

} // namespace

// "A305" and Enter typed into empty code cells at several speeds: each line
// holds the bill item A305 as the pick writes it, and the lines are equal
// field by field whatever the speed.
TEST_F(SheetPick, CodeAndEnterStoreThePicksLineAtAnySpeed) {
    const Speed speeds[] = {
        {"all queued for the cell in one turn", true, true, 0},
        {"queued for the cell, a turn each", true, false, 0},
        {"to what has the keys, a turn each", false, false, 0},
        {"to what has the keys, spread out", false, false, 5},
    };
    std::vector<Line> lines;
    int seq = 10;
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.name);
        KeyFeed feed(EditCode(seq), s, QStringLiteral("A305\r"));
        Drain(feed);
        lines.push_back(Stored(seq));
        EXPECT_EQ(lines.back()["F_CODE1"], "A305");
        EXPECT_EQ(lines.back()["F_QCODE"], "A305");
        EXPECT_EQ(lines.back()["F_DES"], "WORK A305");
        EXPECT_EQ(lines.back()["F_QUNIT"], Cp949(u8"식"));
        EXPECT_EQ(lines.back()["F_QQTY"].find_first_not_of(' '), lines.back()["F_QQTY"].find('1'));
        EXPECT_EQ(lines.back()["F_TUNIT"], "");
        EXPECT_EQ(lines.back(), lines.front());
        EXPECT_FALSE(Grid()->EditorMode());
        seq += 10;
    }
}

// BackSpace erasing a code down to its letter, and to nothing, never opens
// the pick, not even later; F2 opens one pick, and F2 in it, whether it
// reaches the pick or was queued for the cell, opens no second one.
TEST_F(SheetPick, BackSpaceNeverOpensThePickAndF2OpensOne) {
    QWidget* editor = EditCode(10);
    ASSERT_NE(editor, nullptr);
    Key(Qt::Key_F7); // the window beside takes a code typed without a pick
    ASSERT_TRUE(SubWinOpen());
    Key('A', QStringLiteral("A"));
    Key('3', QStringLiteral("3"));
    SubWinClose();
    QApplication::processEvents();
    ASSERT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("A3"));
    // Each pick seen is counted; F2 goes to it and to the cell editor, and a
    // few turns later the pick still open is closed with Esc.
    QPointer<QWidget> seen;
    int opened = 0, turns = 0;
    bool keptAfterF2 = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* pick = SubWinOpen() ? QApplication::activeModalWidget() : nullptr;
        if (pick && pick != seen) {
            seen = pick;
            ++opened;
            turns = 0;
            for (QWidget* to : {QApplication::focusWidget(), editor})
                QApplication::postEvent(
                    to, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        } else if (seen && ++turns == 3) {
            keptAfterF2 = pick == seen;
            if (pick)
                QApplication::postEvent(
                    QApplication::focusWidget(),
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    watch.start();
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QString());
    QTest::qWait(400); // nothing opens afterwards either
    EXPECT_EQ(opened, 0) << "erasing opened the pick";
    Key(Qt::Key_F2);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(keptAfterF2) << "F2 in the pick closed it";
    EXPECT_FALSE(SubWinOpen());
    EXPECT_TRUE(Grid()->EditorMode()); // nothing picked: the editor stays
}
