// The take-off formula editor offscreen: where it differs from the
// calculation-basis editor, the code call into the named-quantity picker
// and the take-off calculation with its result window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "calc/vqmacro.h"
#include "core/vyntable.h"
#include "fakesubwin.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "quantity/gui/sanwindows.h"
#include "quantity/gui/surangpanel.h"
#include "quantity/qcodes.h"
#include "sanfixture.h"
#include "support/failingwrites.h"
#include "xbase/table.h"

namespace {

using namespace vyn;
using santest::Cp;

using santest::FakeSubWin;

class SurangPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMacroEngine();
        q1 = s.Add(TblQCode, {{"F_CODE", "Q001"}, {"F_QTY", "4.5"}, {"F_DES", Cp(u8"터파기")}},
                   "QTY = 4.5");
        q2 = s.Add(TblQCode, {{"F_CODE", "Q002"}, {"F_QTY", "7"}, {"F_DES", "old"}}, "QTY = 7  ");
        TVynTable& q = s.p.Table(TblQCode);
        q.Go(q2);
        ASSERT_EQ(q.Data().WriteMemo("F_QTYMEMO", "QTYZ:1\r\n"), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
        auto* lay = new QVBoxLayout(&window);
        grid = new QLineEdit(&window);
        ed = new TSurangPanel(&window);
        lay->addWidget(grid);
        lay->addWidget(ed, 1);
        ed->OnSanModify = [this](bool m, bool) { modified = m; };
        window.resize(700, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    void TearDown() override {
        if (TFM_SResult* r = TFM_SResult::Open()) delete r;
        MacroEngine().ClearVariables();
        TakeOffOps() = {};
        SetMemoSubWinPort(nullptr);
    }
    QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(ed->XC_Red_Memo()); }
    void Type(const QString& text) {
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) QTest::keyClick(Memo(), Qt::Key_Return);
            QTest::keyClicks(Memo(), parts[i]);
        }
    }
    void Enter() {
        Memo()->setFocus();
        QApplication::processEvents();
    }
    std::string QtyMemo(uint32_t rec) {
        TVynTable& t = s.p.Table(TblQCode);
        t.Go(rec);
        std::string m;
        EXPECT_EQ(t.Data().ReadMemo("F_QTYMEMO", m), vyn::xbase::Status::Ok);
        return m;
    }

    santest::SanProject s;
    ScriptedMessages msgs;
    QWidget window;
    QLineEdit* grid = nullptr;
    TSurangPanel* ed = nullptr;
    bool modified = false;
    uint32_t q1 = 0, q2 = 0;
};

TEST_F(SurangPanelTest, LoadKeepsTrailingBlanksAndTagsTheResultWindow) {
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    EXPECT_EQ(ed->MemoText(), "QTY = 7  ");
    EXPECT_TRUE(Memo()->isEnabled());
    // Record 0 disables the memo and leaves its text.
    ed->LoadMemo(TblQCode, &s.p, ClassQ, 0);
    EXPECT_FALSE(Memo()->isEnabled());
    EXPECT_EQ(ed->MemoText(), "QTY = 7  ");
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    Enter();
    EXPECT_EQ(TFM_SResult::Mode(), "SS");
    EXPECT_FALSE(ed->Xpnl_Sts()->PanelType);
    Memo()->moveCursor(QTextCursor::End);
    Type("\nQTYA = 2   ");
    ed->SaveMemo();
    EXPECT_EQ(s.StoredMemo(TblQCode, q2), "QTY = 7  \r\nQTYA = 2   ");
    // No code query in this editor; the file keys are its own.
    bool dansearch = false;
    for (QAction* a : ed->PopupMenu()->actions()) {
        if (a->objectName() == "MI_DANSEARCH") dansearch = true;
        if (a->objectName() == "MI_TXTLOAD")
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F10));
        if (a->objectName() == "MI_CODECALL") EXPECT_EQ(a->text(), QStringLiteral(u"보조화면호출"));
    }
    EXPECT_FALSE(dansearch);
}

// Saving to a text file that exists asks first; No leaves the file alone.
TEST_F(SurangPanelTest, TextFileIsOverwrittenOnlyAfterAsking) {
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    const std::filesystem::path file = s.dir.path() / "TAKEOFF.TXT";
    vyntest::WriteBytes(file, "old\r\n");
    for (MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        msgs.QueuePath(file);
        msgs.QueueAnswer(answer);
        ed->SaveToTextFile();
        EXPECT_EQ(msgs.texts().back(), "화일이 존재합니다. 덮어씌우시겠습니까?");
        const std::string bytes = vyntest::ReadBytes(file);
        EXPECT_EQ(bytes.rfind(answer == MsgButton::No ? "old" : "QTY = 7  ", 0), 0u) << bytes;
    }
}

TEST_F(SurangPanelTest, CodeCallPicksANamedQuantity) {
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    Enter();
    QTest::keyClick(Memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("보조화면호출"));
    FakeSubWin port;
    SetMemoSubWinPort(&port);
    // The code being edited is refused.
    port.answer = {true, "16Q002", {}};
    QTest::keyClick(Memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(port.call, "Q002        |SU|3|6");
    EXPECT_EQ(msgs.texts().back(), "현재 작업하는 코드와 동일합니다.");
    EXPECT_EQ(ed->MemoText(), "QTY = 7  ");
    // Another code goes through the picker; its choice is inserted.
    std::string asked;
    TakeOffOps().pickQuantity = [&](TProjInfo&, const std::string& code, std::string& chosen) {
        asked = code;
        chosen = " Q001.QTYA ";
        return true;
    };
    port.answer = {true, "16Q001 ", {}};
    Memo()->moveCursor(QTextCursor::End);
    QTest::keyClick(Memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(asked, "Q001");
    EXPECT_EQ(ed->MemoText(), "QTY = 7  ~Q001.QTYA~");
    EXPECT_TRUE(modified);
}

// F3 in the editor gives the result window the keys, also when it is open
// already behind the editor's window: Esc closes it, not the editor.
TEST_F(SurangPanelTest, ResultWindowGetsTheKeysAtEveryF3) {
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    Enter();
    Memo()->selectAll();
    Type("QTYB = 2\nQTY = QTYB * 3");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QApplication::setActiveWindow(&window);
        Memo()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QApplication::processEvents();
        TFM_SResult* r = TFM_SResult::Open();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(QApplication::activeWindow(), r);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->window(), r);
    }
    QPointer<TFM_SResult> r = TFM_SResult::Open();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(r.isNull() || !r->isVisible());
    EXPECT_TRUE(Memo()->isEnabled()); // the editor stays open
}

TEST_F(SurangPanelTest, CalculateShowsQuantitiesAndNoPutsTheRowBack) {
    ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
    Enter();
    Memo()->selectAll();
    Type("QTYB = 2\n~Q001~ * 3 =? QTY");
    s.p.Table(TblQCode).Go(q1);
    QTest::keyClick(Memo(), Qt::Key_F3);
    EXPECT_DOUBLE_EQ(s.Field(TblQCode, q2, "F_QTY"), 13.5);
    EXPECT_EQ(QtyMemo(q2), "QTYB:2\r\n");
    TFM_SResult* r = TFM_SResult::Open();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->windowTitle().toStdString().find("(Q002"), 0u);
    const auto rows = r->GridRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "13.5");
    if (const char* d = std::getenv("VYN_GRAB_DIR"))
        r->grab().save(QString::fromLocal8Bit(d) + "/surang_result.png");

    // An error closes the result window and writes nothing.
    Memo()->moveCursor(QTextCursor::End);
    Type("\nQTYC = (");
    QTest::keyClick(Memo(), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(TFM_SResult::Open(), nullptr);
    ASSERT_NE(ed->XC_Lst_Err(), nullptr);
    EXPECT_GT(ed->XC_Lst_Err()->count(), 0);
    EXPECT_EQ(QtyMemo(q2), "QTYB:2\r\n");

    // Leaving without saving puts back what the calculation wrote.
    msgs.QueueAnswer(MsgButton::No);
    ed->ExitEdit();
    EXPECT_DOUBLE_EQ(s.Field(TblQCode, q2, "F_QTY"), 7);
    EXPECT_EQ(QtyMemo(q2), "QTYZ:1\r\n");
    EXPECT_EQ(s.StoredMemo(TblQCode, q2), "QTY = 7  ");
    EXPECT_EQ(ed->MemoText(), "QTY = 7  ");
}

// Leaving without saving when a write that puts the row back is refused:
// told with the file and the reason, and the row shows what it holds.
TEST_F(SurangPanelTest, APutBackRefusedIsTold) {
    struct Case {
        int refused;     // the write refused, from 1: the row's values, then its memo
        double qty;      // what the row holds after
    } cases[] = {{1, 13.5}, {2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ed->LoadMemo(TblQCode, &s.p, ClassQ, q2);
        Enter();
        Memo()->selectAll();
        Type("QTYB = 2\n~Q001~ * 3 =? QTY");
        QTest::keyClick(Memo(), Qt::Key_F3);
        ASSERT_DOUBLE_EQ(s.Field(TblQCode, q2, "F_QTY"), 13.5);
        const size_t before = msgs.shown().size();
        msgs.QueueAnswer(MsgButton::No);
        {
            vyntest::FailingWrites failing(s.p.Table(TblQCode).Data(), {c.refused});
            ed->ExitEdit();
        }
        ASSERT_EQ(msgs.shown().size(), before + 2); // the question, then the failure
        const auto& box = msgs.shown().back();
        EXPECT_EQ(box.kind, MsgKind::Error);
        EXPECT_NE(UpperAscii(box.text).find("QCODE.DBF"), std::string::npos) << box.text;
        EXPECT_DOUBLE_EQ(s.Field(TblQCode, q2, "F_QTY"), c.qty);
        EXPECT_EQ(QtyMemo(q2), "QTYB:2\r\n"); // the memo was not put back
        EXPECT_EQ(s.StoredMemo(TblQCode, q2), "QTY = 7  ");
        // Put back by hand for the next case.
        TVynTable& q = s.p.Table(TblQCode);
        q.Go(q2);
        ASSERT_EQ(q.Data().PutDouble("F_QTY", 7), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().WriteMemo("F_QTYMEMO", "QTYZ:1\r\n"), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
    }
}

} // namespace
