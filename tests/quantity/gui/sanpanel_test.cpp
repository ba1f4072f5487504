// The calculation-basis memo editor offscreen under a fake host: editing,
// leaving, the calculation and its result window, the error pane, the
// auxiliary-window pick, the small windows and the PDF prints.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <fstream>

#include "calc/vqmacro.h"
#include "core/vyntable.h"
#include "fakesubwin.h"
#include "panellayer/chamjo.h"
#include "panellayer/codeentry.h"
#include "panellayer/gui/codeentrydlg.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "quantity/gui/sanpanel.h"
#include "quantity/gui/sanwindows.h"
#include "sanfixture.h"
#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"

namespace {

using namespace vyn;
using santest::Cp;

void Grab(QWidget* w, const char* name) {
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const char* d = std::getenv("VYN_GRAB_DIR"))
        img.save(QString::fromLocal8Bit(d) + "/san_" + QString::fromLatin1(name) + ".png");
}

struct Host {
    QWidget window;
    QLineEdit* grid;
    TSanPanel* san;
    std::vector<std::pair<bool, bool>> modify;
    int entered = 0, valueChanged = 0;
    explicit Host(int height = 400) {
        auto* lay = new QVBoxLayout(&window);
        grid = new QLineEdit(&window);
        san = new TSanPanel(&window);
        lay->addWidget(grid);
        lay->addWidget(san, 1);
        san->OnSanModify = [this](bool m, bool f) { modify.emplace_back(m, f); };
        san->OnSanEnter = [this] { ++entered; };
        san->OnChangeValue = [this] { ++valueChanged; };
        window.resize(700, height);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(san->XC_Red_Memo()); }
    void Enter() {
        Memo()->setFocus();
        QApplication::processEvents();
    }
    void TypeAtEnd(const QString& text) {
        Memo()->moveCursor(QTextCursor::End);
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) QTest::keyClick(Memo(), Qt::Key_Return);
            for (const QChar c : parts[i]) {
                if (c.isSurrogate() || c.unicode() > 0x7F)
                    Memo()->insertPlainText(QString(c)); // not a key of the keyboard
                else
                    QTest::keyClicks(Memo(), QString(c));
            }
        }
    }
    QString Text() { return Memo()->toPlainText(); }
};

class SanPanelTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMacroEngine(); }
    void TearDown() override {
        if (TFM_SResult* r = TFM_SResult::Open()) delete r;
        MacroEngine().ClearVariables();
    }
    // A detail line's memo with an error calculated: the error pane shows.
    void ShowErrors(Host& h) {
        h.san->LoadMemo(TblHCode1, &s.p, ClassH, s.line30);
        h.Enter();
        h.Memo()->setPlainText(QStringLiteral("LA = 1\nMA = ("));
        h.san->CalcMemo();
    }
    santest::SanProject s;
    ScriptedMessages msgs;
};

TEST_F(SanPanelTest, EditCalculateAndDiscard) {
    Host h;
    // The main window has F3 and Esc too: in the memo they run the memo's
    // command only.
    int windowCommands = 0;
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_Escape)}) {
        auto* a = new QAction(&h.window);
        a->setShortcut(key);
        h.window.addAction(a);
        QObject::connect(a, &QAction::triggered, [&windowCommands] { ++windowCommands; });
    }
    h.san->LoadMemo(TblHCode2, &s.p, ClassH, s.itemRec);
    EXPECT_EQ(h.Text(), "MA = 5");
    h.Enter();
    EXPECT_EQ(h.entered, 1);
    EXPECT_TRUE(h.san->Xpnl_Sts()->isVisible());
    h.TypeAtEnd("\nLA = 9");
    ASSERT_FALSE(h.modify.empty());
    EXPECT_EQ(h.modify.back(), std::make_pair(true, false));
    QTest::keyClick(h.Memo(), Qt::Key_F3);
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_LA"), 9);
    EXPECT_EQ(h.valueChanged, 1);
    TFM_SResult* r = TFM_SResult::Open();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->C_Pnl_Money->text(), QStringLiteral(u"       재료비:5    노무비:9    경  비:0  "));
    Grab(r, "result");
    Grab(&h.window, "editing");
    // Focus in the result window is not leaving the memo.
    EXPECT_TRUE(h.modify.back().first);

    // Esc, No: the stored text comes back and so do the row's amounts.
    msgs.QueueAnswer(MsgButton::No);
    QTest::keyClick(h.Memo(), Qt::Key_Escape);
    EXPECT_EQ(msgs.texts().back(), "저장하시겠습니까?");
    EXPECT_EQ(h.Text(), "MA = 5");
    EXPECT_DOUBLE_EQ(s.Field(TblHCode2, s.itemRec, "F_LA"), 0);
    EXPECT_EQ(h.valueChanged, 2);
    EXPECT_EQ(h.modify.back(), std::make_pair(false, true));
    QApplication::processEvents();
    EXPECT_EQ(TFM_SResult::Open(), nullptr);
    EXPECT_EQ(s.StoredMemo(TblHCode2, s.itemRec), "MA = 5");
    EXPECT_EQ(windowCommands, 0);
}

TEST_F(SanPanelTest, WritingAndLeaving) {
    Host h;
    h.san->LoadMemo(TblHCode2, &s.p, ClassH, s.itemRec);
    h.Enter();
    struct Step {
        QString typed;       // appended before Esc
        MsgButton answer;    // to "저장하시겠습니까?"
        bool closeTable;     // the write fails
        std::string stored;  // F_MEMO afterwards
        bool left;           // OnSanModify(false, true) raised
        std::string message; // the last box shown
    } steps[] = {
        {QStringLiteral("\nX = 1"), MsgButton::Cancel, false, "MA = 5", false, "저장하시겠습니까?"},
        {QString::fromUtf16(u"\n😀 = 2"), MsgButton::Yes, false, "MA = 5", false,
         "2번째 줄에 저장할 수 없는 문자가 있습니다."},
        {QStringLiteral("\nY = 3"), MsgButton::No, false, "MA = 5", true, "저장하시겠습니까?"},
        // told with the table and why
        {QStringLiteral("   \n\n"), MsgButton::Yes, true, "MA = 5", false,
         "산출근거를 저장할 수 없습니다.\r" +
             TableFaultText(s.p.Table(TblHCode2), xbase::Status::NotOpen)},
        {QStringLiteral("\nLA = 2   "), MsgButton::Yes, false, "MA = 5\r\nLA = 2", true,
         "저장하시겠습니까?"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.stored + " " + st.message);
        h.Enter();
        h.TypeAtEnd(st.typed);
        if (st.closeTable) s.p.Table(TblHCode2).Close();
        h.modify.clear();
        msgs.QueueAnswer(st.answer);
        QTest::keyClick(h.Memo(), Qt::Key_Escape);
        if (st.closeTable) {
            s.p.Open(false);
            ASSERT_TRUE(s.p.Open(true));
        }
        EXPECT_EQ(s.StoredMemo(TblHCode2, s.itemRec), st.stored);
        EXPECT_EQ(!h.modify.empty() && h.modify.back() == std::make_pair(false, true), st.left);
        EXPECT_EQ(msgs.texts().back(), st.message);
        if (!st.left) {
            msgs.QueueAnswer(MsgButton::No);
            h.san->ExitEdit(); // back to the stored text for the next step
        }
    }
    // The first Esc in drawing mode leaves drawing mode only.
    h.Enter();
    h.san->SetDrawMode();
    EXPECT_TRUE(h.san->DrawModeOn());
    EXPECT_EQ(h.san->Xpnl_Sts()->ThirdTxt(), "D");
    EXPECT_TRUE(h.san->Xpnl_Sts()->LTypeShow());
    Grab(h.san, "drawing");
    h.modify.clear();
    h.san->ExitEdit();
    EXPECT_FALSE(h.san->DrawModeOn());
    EXPECT_EQ(h.san->Xpnl_Sts()->ThirdTxt(), "A");
    EXPECT_TRUE(h.modify.empty());
    h.san->ExitEdit();
    EXPECT_EQ(h.modify.back(), std::make_pair(false, true));
}

TEST_F(SanPanelTest, LeavingForAnotherControlAsks) {
    Host h;
    h.san->LoadMemo(TblHCode2, &s.p, ClassH, s.itemRec);
    h.Enter();
    h.TypeAtEnd("\nQ = 1");
    msgs.QueueAnswer(MsgButton::Cancel);
    h.grid->setFocus();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(h.Memo()->hasFocus());
    EXPECT_TRUE(h.Memo()->document()->isModified());
    msgs.QueueAnswer(MsgButton::No);
    h.grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(h.Text(), "MA = 5");
    EXPECT_EQ(h.modify.back(), std::make_pair(false, true));
    EXPECT_EQ(msgs.texts().size(), 2u);
}

TEST_F(SanPanelTest, ResultRowMovesTheCaret) {
    Host h;
    h.san->LoadMemo(TblHCode2, &s.p, ClassH, s.itemRec);
    h.Enter();
    h.Memo()->setPlainText(QStringLiteral("A = 1\nX = MA(\"M001\") * 2 =? MA+\nB = 2\nC = 3"));
    h.Memo()->moveCursor(QTextCursor::Start);
    h.san->CalcMemo();
    TFM_SResult* r = TFM_SResult::Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CurrentRow(), 1);
    ASSERT_EQ(r->RowCount(), 5);
    EXPECT_EQ(r->SectionRows, std::vector<int>{3});
    Grab(r, "result_reference");
    r->SetCurrentRow(4); // memo line 3, below the description row
    // Its place and column widths are saved in one write.
    EXPECT_EQ(vyntest::WritesOf(RetSizePath(),
                                [&] {
                                    r->close();
                                    QApplication::processEvents();
                                }),
              1);
    EXPECT_EQ(h.Memo()->textCursor().blockNumber(), 2);
    // Closing without moving leaves the caret.
    h.Memo()->setTextCursor(QTextCursor(h.Memo()->document()->findBlockByNumber(1)));
    h.san->CalcMemo();
    r = TFM_SResult::Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CurrentRow(), 2);
    r->close();
    QApplication::processEvents();
    EXPECT_EQ(h.Memo()->textCursor().blockNumber(), 1);
}

// A place the file does not take (a folder stands at its name) is told once,
// with the file and the reason; the result window and the error pane still
// close.
TEST_F(SanPanelTest, APlaceTheFileDoesNotTakeIsToldOnce) {
    std::filesystem::create_directories(RetSizePath() / "x");
    const std::string told = "창 위치 화일을 저장할 수 없습니다.\r" + PathText(RetSizePath());
    Host h;
    ShowErrors(h);
    ASSERT_TRUE(h.san->ErrorPaneShown());
    h.san->ToggleErrorWindow();
    ASSERT_TRUE(h.san->ErrorPaneSeparate());
    h.san->ToggleErrorWindow();
    EXPECT_FALSE(h.san->ErrorPaneSeparate());
    ASSERT_EQ(msgs.texts().size(), 1u);
    EXPECT_TRUE(msgs.texts()[0].starts_with(told)) << msgs.texts()[0];
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Error);
    // The result window, closed twice: nothing more is said.
    for (int i = 0; i < 2; ++i) {
        h.Memo()->setPlainText(QStringLiteral("X = 1 =? MA+"));
        h.san->CalcMemo();
        TFM_SResult* r = TFM_SResult::Open();
        ASSERT_NE(r, nullptr);
        r->close();
        QApplication::processEvents();
        EXPECT_EQ(TFM_SResult::Open(), nullptr);
    }
    EXPECT_EQ(msgs.texts().size(), 1u);
}

TEST_F(SanPanelTest, ErrorPaneDockedSeparatedDocked) {
    Host h;
    ShowErrors(h);
    ASSERT_TRUE(h.san->ErrorPaneShown());
    EXPECT_FALSE(h.san->ErrorPaneSeparate());
    ASSERT_GE(h.san->XC_Lst_Err()->count(), 1);
    Grab(&h.window, "errors_docked");
    h.san->ErrorListDblClick(0);
    EXPECT_EQ(h.Memo()->textCursor().selectedText(), QStringLiteral("MA = ("));
    h.san->ToggleErrorWindow();
    EXPECT_TRUE(h.san->ErrorPaneSeparate());
    Grab(h.san->ErrorWindow(), "errors_separate");
    // Docked again: the window's place is saved in one write.
    EXPECT_EQ(vyntest::WritesOf(RetSizePath(), [&] { h.san->ToggleErrorWindow(); }), 1);
    EXPECT_FALSE(h.san->ErrorPaneSeparate());
    EXPECT_TRUE(h.san->ErrorPaneShown());
    // The separate window's close box closes the whole pane.
    h.san->ToggleErrorWindow();
    h.san->ErrorWindow()->close();
    QApplication::processEvents();
    EXPECT_FALSE(h.san->ErrorPaneShown());
    // An error of the owning item's memo, a detail line loaded.
    h.Memo()->setPlainText(QStringLiteral("LA = 1"));
    SanMemoRow item;
    std::string t;
    LoadSanMemo(item, TblHCode2, &s.p, ClassH, s.itemRec, t);
    ASSERT_EQ(WriteSanMemo(item, "MA = ("), MemoWrite::Ok);
    h.san->CalcMemo();
    ASSERT_TRUE(h.san->ErrorPaneShown());
    h.san->ErrorListDblClick(0);
    EXPECT_EQ(msgs.texts().back(), "상위목록의 오류입니다.");
    // A calculation without errors closes the pane.
    ASSERT_EQ(WriteSanMemo(item, "MA = 5"), MemoWrite::Ok);
    h.san->CalcMemo();
    EXPECT_FALSE(h.san->ErrorPaneShown());
}

TEST_F(SanPanelTest, LowEditorOpensTheErrorWindow) {
    Host h(110);
    h.san->LoadMemo(TblHCode2, &s.p, ClassH, s.itemRec);
    h.Enter();
    h.Memo()->setPlainText(QStringLiteral("MA = ("));
    h.san->CalcMemo();
    EXPECT_TRUE(h.san->ErrorPaneSeparate());
}

TEST_F(SanPanelTest, DrawnTableSavedAndRoundTrippedAsTextFile) {
    Host h;
    h.san->LoadMemo(TblHCode1, &s.p, ClassH, s.line30);
    h.Enter();
    const QString table = QStringLiteral(u"┌──┬──┐\n│가│나│\n└──┴──┘\nLA = 7");
    h.Memo()->setPlainText(table);
    h.Memo()->document()->setModified(true);
    QTest::keyClick(h.Memo(), Qt::Key_W, Qt::ControlModifier); // save and leave
    const std::string stored = Cp(u8"┌──┬──┐\r\n│가│나│\r\n└──┴──┘\r\nLA = 7");
    EXPECT_EQ(s.StoredMemo(TblHCode1, s.line30), stored);
    EXPECT_EQ(h.modify.back(), std::make_pair(false, true));

    // Saved as a CP949 text file; an existing file is overwritten only on Yes.
    const auto file = s.dir.path() / "TABLE.TXT";
    h.Enter();
    msgs.QueuePath(s.dir.path() / "TABLE");
    h.san->SaveToTextFile();
    EXPECT_EQ(vyntest::ReadBytes(file), stored);
    msgs.QueuePath(file);
    msgs.QueueAnswer(MsgButton::No);
    h.Memo()->setPlainText("X = 1");
    h.san->SaveToTextFile();
    EXPECT_EQ(msgs.texts().back(), "화일이 존재합니다. 덮어씌우시겠습니까?");
    EXPECT_EQ(vyntest::ReadBytes(file), stored);

    // Loaded back through the preview at the caret.
    h.Memo()->clear();
    msgs.QueuePath(file);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFM_LoadTxt*>(w); d && d->isVisible()) d->C_Bbt_Ok->click();
    });
    h.san->LoadFromTextFile();
    EXPECT_EQ(h.san->MemoText(), stored);
    // A file in another encoding is refused.
    vyntest::WriteBytes(file, "\xEA\xB0\x80 = 1\r\n"); // UTF-8
    msgs.QueuePath(file);
    h.san->LoadFromTextFile();
    EXPECT_EQ(msgs.texts().back(), "CP949 텍스트 파일이 아닙니다.");
    EXPECT_EQ(h.san->MemoText(), stored);
}

// A text file under a Hangul name in a Hangul folder. The name checked is
// the one written, ".TXT" added: where that cannot be written (a folder
// stands there; a name whose temporary beside it would be too long) the
// chooser names the path and the reason at once and opens again in that
// folder, and nothing is asked or written before.
TEST_F(SanPanelTest, TextFileUnderAHangulNameAndTheChooserAgainAfterAFailure) {
    Host h;
    h.san->LoadMemo(TblHCode1, &s.p, ClassH, s.line30);
    h.Enter();
    h.Memo()->setPlainText(QStringLiteral("LA = 7"));
    const std::filesystem::path folder = s.dir.path() / u8"산출 근거";
    std::filesystem::create_directories(folder / u8"조경.TXT");
    const std::string longName(245, 'a'); // fits, but not with ".TXT" and the temporary's 8
    struct Case {
        std::filesystem::path chosen, written;
        std::string reason;
    } cases[] = {
        {folder / u8"조경", folder / u8"조경.TXT", "같은 이름의 폴더가 있습니다."},
        {folder / longName, folder / (longName + ".TXT"), "화일 이름이나 경로가 너무 깁니다."},
    };
    for (const Case& c : cases) {
        msgs.QueuePath(c.chosen);
        msgs.QueuePath(folder / u8"조경 산출.txt");
        const size_t chosen = msgs.chosen().size(), shown = msgs.texts().size();
        h.san->SaveToTextFile();
        ASSERT_EQ(msgs.chosen().size(), chosen + 2);
        EXPECT_EQ(msgs.chosen().back().folder, folder);
        ASSERT_EQ(msgs.texts().size(), shown + 1);
        EXPECT_EQ(msgs.texts().back(), "텍스트 화일을 저장할 수 없습니다.\r" + PathText(c.written) +
                                           "\r" + c.reason + "\r다른 곳을 선택해 주십시요.");
        EXPECT_EQ(vyntest::ReadBytes(folder / u8"조경 산출.txt"), "LA = 7");
        std::filesystem::remove(folder / u8"조경 산출.txt");
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / u8"조경.TXT"));
}

using santest::FakeSubWin;

TEST_F(SanPanelTest, CodeCallThroughThePort) {
    Host h;
    h.san->LoadMemo(TblHCode1, &s.p, ClassH, s.line30);
    h.Enter();
    SetMemoSubWinPort(nullptr);
    QTest::keyClick(h.Memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("보조화면 호출"));
    FakeSubWin port;
    port.answer = {true, "M001", {}};
    SetMemoSubWinPort(&port);
    h.Memo()->moveCursor(QTextCursor::End);
    QTest::keyClick(h.Memo(), Qt::Key_Tab, Qt::ControlModifier);
    SetMemoSubWinPort(nullptr);
    EXPECT_EQ(port.call, "H001           30|S|2|1");
    EXPECT_EQ(h.Text(), "LA = 7~M001~");
}

// F2 on a code in a bill item's memo opens the entry of the code's own list:
// an analysis, an equipment-cost analysis or a bill item, filled from it.
TEST_F(SanPanelTest, CodeQueryOpensTheEntryOfTheCodesOwnList) {
    s.Add(TblECode2,
          {{"F_CODE", "E001"}, {"F_DES", Cp(u8"굴삭기")}, {"F_SIZE", "0.7M3"}, {"F_QUNIT", "HR"}},
          "");
    s.Add(TblNCode2,
          {{"F_CODE", "A002"},
           {"F_DES", Cp(u8"터파기")},
           {"F_SIZE", Cp(u8"토사")},
           {"F_QUNIT", "M3"}},
          "");
    const uint32_t bill = s.Add(TblNCode2, {{"F_CODE", "A001"}}, "~M001~ ~H001~ ~E001~ ~A002~");
    struct Case {
        int column; // the caret inside the marker
        const char16_t* caption;
        std::string des, size, unit;
        int cls;
    };
    const Case cases[] = {
        {10, u"일위대가 목록수정", Cp(u8"콘크리트 타설"), "25-240-12", "M3", ClassH},
        {17, u"중기 목록수정", Cp(u8"굴삭기"), "0.7M3", "HR", ClassE},
        {24, u"내역서 목록수정", Cp(u8"터파기"), Cp(u8"토사"), "M3", ClassN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Host h;
        h.san->LoadMemo(TblNCode2, &s.p, ClassN, bill);
        h.Enter();
        QTextCursor cur = h.Memo()->textCursor();
        cur.setPosition(c.column);
        h.Memo()->setTextCursor(cur);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TFM_HCodeInput*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            EXPECT_EQ(d->windowTitle(), QString::fromUtf16(c.caption));
            const CodeEntryForm f = d->Form();
            EXPECT_EQ(f.des, c.des);
            EXPECT_EQ(f.size, c.size);
            EXPECT_EQ(f.unit, c.unit);
            d->C_Bbt_CancelClick();
        });
        QTest::keyClick(h.Memo(), Qt::Key_F2);
        EXPECT_TRUE(seen);
        EXPECT_EQ(CodeInputClass(), c.cls);
        EXPECT_EQ(CodeInputMode(), "MOD");
        EXPECT_TRUE(msgs.shown().empty());
    }
}

TEST_F(SanPanelTest, SmallWindowsAndPrints) {
    TStsPanel sts;
    sts.resize(600, 20);
    sts.SetFirstTxt("Line :  3");
    sts.SetThirdTxt("D");
    sts.SetFourthTxt(QStringLiteral(u"키:→(Right),←(Left),↑(Up),↓(Down)"));
    sts.SetLTypeShow(true);
    Grab(&sts, "status");
    TFM_LoadTxt load;
    load.SetFileName("memo.txt", Cp(u8"가 = 1\r\nMA = 가"));
    EXPECT_EQ(load.Memo1->toPlainText(), QStringLiteral(u"가 = 1\nMA = 가"));
    load.Memo1->appendPlainText("B = 2");
    load.C_Bbt_Ok->click();
    EXPECT_TRUE(load.Done);
    EXPECT_EQ(load.Result, Cp(u8"가 = 1\nMA = 가\nB = 2"));
    Grab(&load, "loadtxt");
    auto* view = new TFM_SanView;
    EXPECT_TRUE(view->ShowText(Cp(u8"MA = 5\r\nLA = 가"), Cp(u8"(H001) 콘크리트")));
    Grab(view, "sanview");
    delete view;
    TFM_PrnOp op;
    Grab(&op, "prnop");
    op.C_Rbt_LandScape->setChecked(true);
    op.C_Spb_Print->click();
    EXPECT_TRUE(op.Print);
    EXPECT_EQ(op.Orientation, 'L');

    // Both prints as PDF files.
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(Cp(u8"가나다 = ") + std::to_string(i));
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({Cp(u8"항목 ") + std::to_string(i) + (i % 10 == 9 ? "\x01LINE=" : ""),
                        "1,000", "20", "", "1,020"});
    const char* dir = std::getenv("VYN_GRAB_DIR");
    for (int which = 0; which < 2; ++which) {
        const std::string file =
            (dir ? std::string(dir) : s.dir.str()) + (which ? "/san_result.pdf" : "/san_dump.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        printer.setPageSize(QPageSize(QPageSize::A4));
        const auto pages = which ? LayoutAmountPrint(Cp(u8"(H001) 콘크리트"), rows, 'P')
                                 : LayoutMemoDump(Cp(u8"산근식 코드 : H001"), lines, 'P');
        ASSERT_TRUE(PaintLinePages(printer, pages));
        std::ifstream in(file, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head, "%PDF");
    }
}

// The find window (F4) walked as a user walks it: Enter in its field finds
// the next place (its default button, "다음 찾기") and the window stays;
// every control clicked, right-clicked and double-clicked; the paste keys
// with an empty clipboard change neither the text to find nor the memo;
// closed, it goes, and F4 makes a new one.
TEST_F(SanPanelTest, FindWindowWalk) {
    InstallPasteGuard(*qApp);
    Host h;
    h.san->LoadMemo(TblHCode1, &s.p, ClassH, s.line30);
    h.Enter();
    h.Memo()->setPlainText(QStringLiteral("LA = 7\nMA = LA"));
    h.san->FindText();
    QApplication::processEvents();
    QPointer<QDialog> find;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d->parent() == h.san)
            find = d;
    ASSERT_TRUE(find);
    Grab(find, "find");
    auto* field = find->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(QApplication::focusWidget(), field);
    field->setText(QStringLiteral("LA"));

    const auto did = vyntest::WalkEnter(find);
    ASSERT_EQ(did.size(), 1u);
    EXPECT_EQ(did[0].outcome, vyntest::EnterOutcome::Stays);
    EXPECT_EQ(h.Memo()->textCursor().selectedText(), QStringLiteral("LA")); // found
    EXPECT_TRUE(find && find->isVisible());

    const QString memo = h.Text();
    EXPECT_EQ(vyntest::CheckEmptyPasteChangesNothing(find, [&] { return h.Text().toStdString(); }),
              1);
    EXPECT_EQ(field->text(), QStringLiteral("LA"));

    vyntest::WalkEveryWay(find);
    EXPECT_EQ(h.Text(), memo);
    ASSERT_TRUE(find);
    find->show(); // the walk's last click may have closed it, which it then held
    EXPECT_TRUE(find->close());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find) << "the find window stays after its close";
    h.san->FindText(); // a new one, typed over
    QApplication::processEvents();
    QLineEdit* again = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->text().isEmpty() || again->selectedText() == again->text());
    again->window()->close();
}

} // namespace
