// The bill panel's editing offscreen on a fixture job: add with the choice
// answered by a fake port, the in-place editor's commit and cursor move, the
// top edit line, Esc out of cell-edit mode, expansion by press and
// double-click, drags from the mark column and project-button drops.

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "boq/gui/boquiport.h"
#include "boq/gui/naepanel.h"
#include "boq/itemcopy.h"
#include "boq/subwinport.h"
#include "boq/uiport.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "panellayer/gui/rowdrag.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;

namespace {

struct EditFixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    TUserConfig savedConfig = UserConfig;
    bool savedMove = ColumnMoveAfterEdit;
    BoqUiPort savedPort;
    std::vector<CodeEntryRequest> requests;
    int choice = 0;
    std::unique_ptr<TNaePanel> panel;

    EditFixture() {
        xbase::EngineSettings().deleted = true;
        UserConfig.NSub = false;
        UserConfig.DspUnitK = true; // the unit-relation column shown
        ColumnMoveAfterEdit = true;
        std::vector<Item> bill;
        for (const char* code : {"A10", "A20", "A30"}) {
            Item it{code, "", {}, 0, 0, ""};
            it.lines.push_back({10, "M1", "", 0, 0, 0, 0, 1, "", ""});
            it.lines.push_back({20, "M2", "", 0, 0, 0, 0, 1, "", ""});
            bill.push_back(it);
        }
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), bill));
        BoqUiPort port;
        port.addChoice = [this] { return choice; };
        port.codeEntry = [this](const CodeEntryRequest& r) {
            requests.push_back(r);
            return EntryResult::NotStored;
        };
        savedPort = SetBoqUiPort(port);
        panel = std::make_unique<TNaePanel>(nullptr, 8);
        panel->XProj_No = 3;
        panel->SetXA_Vyn(&proj);
        panel->resize(1000, 360);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        panel->OpenJob(0);
        QApplication::processEvents();
        Grid()->setFocus();
    }
    ~EditFixture() {
        panel.reset();
        SetBoqUiPort(savedPort);
        UserConfig = savedConfig;
        ColumnMoveAfterEdit = savedMove;
    }
    TVynGrid* Grid() { return panel->XGrid(); }
    QWidget* KeyTarget() {
        TInplaceEdit* e = Grid()->InplaceEditor();
        return e && e->isVisible() ? static_cast<QWidget*>(e) : Grid();
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QWidget* to = KeyTarget();
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(KeyTarget(), &release);
    }
    void Type(const QString& s) {
        for (QChar c : s)
            Key(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, Grid()->viewport()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(Grid()->viewport(), &e);
    }
    std::string Code(int row) {
        std::string c = panel->List()[size_t(row)].Code;
        while (!c.empty() && c.back() == ' ')
            c.pop_back();
        return c;
    }
    std::string Rows() {
        std::string s;
        for (int r = 1; r <= panel->TreeRows(); ++r) {
            const AList& a = panel->List()[size_t(r)];
            if (a.RecNo == 0) continue;
            s += (s.empty() ? "" : " ") + (a.Source == "FILE1" ? a.Seq : Code(r) + a.ExpandMark);
        }
        return s;
    }
    TVynTable& Detail() { return proj.Table(TblNCode1); }
    bool HasLine(const char* code, int seq) {
        return Detail().Engine().Seek(DetailKey(code, seq), false);
    }
};

} // namespace

// Shift+Insert is the paste key: it opens no entry row where Insert does.
TEST(NaeEdit, ShiftInsertOpensNoEntryRow) {
    for (const auto& [mods, opens] : {std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), false},
                                     std::pair{Qt::KeyboardModifiers(Qt::NoModifier), true}}) {
        SCOPED_TRACE(opens ? "Insert" : "Shift+Insert");
        EditFixture f;
        ScriptedMessages msgs;
        f.Grid()->SetRow(1);
        f.choice = 2; // a detail line
        f.Key(Qt::Key_Insert, mods);
        EXPECT_EQ(!f.panel->RowSelect(), opens);
        EXPECT_EQ(f.Rows(), opens ? "A10- 10 20 A20+ A30+" : "A10+ A20+ A30+");
    }
}

TEST(NaeEdit, InsertOpensAnEntryRowUnderACollapsedItem) {
    EditFixture f;
    ScriptedMessages msgs;
    EXPECT_EQ(f.Rows(), "A10+ A20+ A30+");
    f.Grid()->SetRow(1);
    f.choice = 0; // Esc on the choice: nothing
    f.Key(Qt::Key_Insert);
    EXPECT_TRUE(f.panel->RowSelect());
    f.choice = 2; // a detail line
    f.Key(Qt::Key_Insert);
    EXPECT_FALSE(f.panel->RowSelect());
    // the item was expanded and the blank row opened under the list row
    EXPECT_EQ(f.Code(1), "A10");
    EXPECT_EQ(f.panel->List()[1].ExpandMark, "-");
    EXPECT_EQ(f.Grid()->Row(), 2);
    EXPECT_EQ(f.panel->List()[2].RecNo, 0u);
    ASSERT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("5")); // half of the first Seq
    f.Key(Qt::Key_Return);
    EXPECT_TRUE(f.HasLine("A10", 5));
    EXPECT_EQ(f.Rows(), "A10- 5 10 20 A20+ A30+");
    EXPECT_TRUE(msgs.shown().empty());
    // the cursor passes over */S (picked on the top line) to the child code
    EXPECT_EQ(f.Grid()->Row(), 2);
    EXPECT_EQ(f.Grid()->Col(), f.panel->GridColOf(bcChild));

    // Esc while typing the entry row's Seq makes the row go away
    f.Grid()->SetRow(4); // line 20, the last of A10
    f.Key(Qt::Key_Insert);
    ASSERT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("30"));
    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.HasLine("A10", 30));
    EXPECT_EQ(f.Rows(), "A10- 5 10 20 A20+ A30+");

    // a list item through the code-entry dialog, pre-filled from the row
    f.Key(Qt::Key_Escape); // back to row-select mode
    EXPECT_TRUE(f.panel->RowSelect());
    f.Grid()->SetRow(5);
    f.choice = 1;
    f.Key(Qt::Key_Insert);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].dialog, EntryDialog::ListItem);
    EXPECT_EQ(f.requests[0].code, "");
    EXPECT_EQ(f.requests[0].fillCode, "A20");
}

TEST(NaeEdit, SeqGapTooSmallAndTheProcurementRule) {
    EditFixture f;
    ScriptedMessages msgs;
    f.choice = 2;
    f.Grid()->SetRow(1);
    f.Key(Qt::Key_Insert); // line 5
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Escape);
    f.Grid()->SetRow(2); // line 5; next 10: half the gap 2.5 rounds to 2
    f.Key(Qt::Key_Insert);
    ASSERT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("7"));
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_Escape);
    // a bill with a list item in a procurement-office project: no second item,
    // and on a list row the add is a line without asking
    f.proj.ClassNo = 1;
    f.choice = 1;
    f.Grid()->SetRow(1);
    f.Key(Qt::Key_Insert);
    EXPECT_TRUE(f.requests.empty());
    EXPECT_FALSE(f.panel->RowSelect());
    EXPECT_TRUE(f.Grid()->EditorMode());
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_Escape);
    f.Grid()->SetRow(8); // a row without data
    f.Key(Qt::Key_Insert);
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].caption, "경고");
    EXPECT_TRUE(f.requests.empty());
}

TEST(NaeEdit, EditorCommitsAndMoves) {
    EditFixture f;
    ScriptedMessages msgs;
    f.Grid()->SetRow(1);
    f.Key(Qt::Key_Return); // double-click action: expands A10
    EXPECT_EQ(f.Rows(), "A10- 10 20 A20+ A30+");
    f.panel->EditRecord(); // cell-edit mode
    EXPECT_FALSE(f.panel->RowSelect());
    const int name = f.panel->GridColOf(bcName);
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(name);
    f.Type(QStringLiteral("PIPE"));
    ASSERT_TRUE(f.Grid()->EditorMode());
    f.Key(Qt::Key_Return);
    ASSERT_TRUE(f.HasLine("A10", 10));
    EXPECT_EQ(TrimRight(f.Detail().Data().GetString("F_DES")), "PIPE");
    EXPECT_EQ(f.Grid()->Col(), name + 1); // the next column
    EXPECT_EQ(f.Grid()->Row(), 2);

    // rows instead of columns
    ColumnMoveAfterEdit = false;
    f.Grid()->SetCol(name);
    f.Type(QStringLiteral("X"));
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.Grid()->Row(), 3);
    EXPECT_EQ(f.Grid()->Col(), name);

    // a refused Seq: the message, the old text back, the editor open again
    const int code = f.panel->GridColOf(bcCode);
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(code);
    f.Type(QStringLiteral("20"));
    f.Key(Qt::Key_Return);
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text, "동일한 번호가 존재합니다.");
    EXPECT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->Row(), 2);
    EXPECT_EQ(Cp949FromQString(f.Grid()->Cells(code, 2)), "10");
    f.Key(Qt::Key_Escape); // the editor closes cancelled
    EXPECT_FALSE(f.Grid()->EditorMode());
    EXPECT_FALSE(f.panel->RowSelect());
    f.Key(Qt::Key_Escape); // then back to row-select mode, selection empty
    EXPECT_TRUE(f.panel->RowSelect());
    EXPECT_TRUE(f.panel->TSelectList.items.empty());
    // modify: first the mode, then the editor
    f.panel->EditRecord();
    EXPECT_FALSE(f.Grid()->EditorMode());
    f.panel->EditRecord();
    EXPECT_TRUE(f.Grid()->EditorMode());
}

// Line 10 of A10 (row 2) opened for editing, the cursor on the given
// column; answers the grid column.
static int EditLineCell(EditFixture& f, BillCol c) {
    f.Grid()->SetRow(1);
    f.panel->ExpandItem();
    f.panel->EditRecord();
    const int col = f.panel->GridColOf(c);
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(col);
    return col;
}

// A letter in a number cell: every key is typed, the commit refuses with
// the grids' message, the editor keeps the text, and the corrected number is
// what Enter stores; Esc after a refusal still brings the old value back.
TEST(NaeEdit, BadNumberIsCorrectedInPlace) {
    EditFixture f;
    ScriptedMessages msgs;
    const int qty = EditLineCell(f, bcQty);
    f.Type(QStringLiteral("12a5"));
    EXPECT_TRUE(msgs.shown().empty()); // no box while typing
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("12a5"));
    f.Key(Qt::Key_Return);
    ASSERT_EQ(msgs.texts(), std::vector<std::string>{"입력[12a5]이 잘못되어 습니다."});
    ASSERT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->Col(), qty);
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("12a5"));
    f.Key(Qt::Key_Left);
    f.Key(Qt::Key_Backspace); // 125
    f.Key(Qt::Key_Return);
    EXPECT_EQ(msgs.shown().size(), 1u);
    EXPECT_FALSE(f.Grid()->EditorMode());
    ASSERT_TRUE(f.HasLine("A10", 10));
    EXPECT_EQ(f.Detail().Data().GetDouble("F_QQTY"), 125);

    // refused again, then given up with Esc: the stored value shows
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(qty);
    const QString before = f.Grid()->Cells(qty, 2);
    f.Type(QStringLiteral("x"));
    f.Key(Qt::Key_Return);
    ASSERT_TRUE(f.Grid()->EditorMode());
    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->Cells(qty, 2), before);
    ASSERT_TRUE(f.HasLine("A10", 10));
    EXPECT_EQ(f.Detail().Data().GetDouble("F_QQTY"), 125);
}

TEST(NaeEdit, BadSeqIsCorrectedInPlace) {
    EditFixture f;
    ScriptedMessages msgs;
    EditLineCell(f, bcCode);
    f.Type(QStringLiteral("2b"));
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("2b"));
    f.Key(Qt::Key_Return);
    ASSERT_EQ(msgs.texts(), std::vector<std::string>{"입력[2b]이 잘못되어 습니다."});
    ASSERT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->InplaceEditor()->text(), QStringLiteral("2b"));
    f.Key(Qt::Key_Backspace); // 2
    f.Key(Qt::Key_Return);
    EXPECT_EQ(msgs.shown().size(), 1u);
    EXPECT_TRUE(f.HasLine("A10", 2));
}

// A key typed on a cell that takes no typing (the material amount of a line
// priced by its child code) passes on to the next cell, as the bill does,
// and the status line says why.
TEST(NaeEdit, ARefusedCellSaysWhyTheCursorPassesOn) {
    EditFixture f;
    ScriptedMessages msgs;
    f.Grid()->SetRow(1);
    f.panel->ExpandItem();
    f.panel->EditRecord();
    const int ma = f.panel->GridColOf(bcMa);
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(ma);
    SetStatusText(StatusPanelHint, "");
    f.Type(QStringLiteral("1"));
    EXPECT_NE(f.Grid()->Col(), ma);
    EXPECT_EQ(StatusText(StatusPanelHint), CellRefusedNotice);
    EXPECT_TRUE(msgs.shown().empty());
}

TEST(NaeEdit, TopEditLineValues) {
    EditFixture f;
    ScriptedMessages msgs;
    f.Grid()->SetRow(1);
    f.panel->ExpandItem();
    f.panel->ToggleMode();
    std::vector<std::string> topEdits;
    f.panel->OnTopEdit = [&](TVynGrid*, int, int, const std::string& text, bool) {
        topEdits.push_back(text);
    };
    // the unit relation goes to the top edit line, which hands back "2$3$"
    const int conv = f.panel->GridColOf(bcUnitConv);
    const int name = f.panel->GridColOf(bcName);
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(name);
    f.panel->BeginInput(true, false, "");
    f.panel->BeginInput(false, false, "LINE TEN");
    ASSERT_TRUE(f.HasLine("A10", 10));
    EXPECT_EQ(TrimRight(f.Detail().Data().GetString("F_DES")), "LINE TEN");
    ASSERT_GE(conv, 0);
    f.Grid()->SetCol(conv);
    f.Key(Qt::Key_Return); // the editor would open: the top line takes the cell
    EXPECT_EQ(topEdits.size(), 1u);
    EXPECT_FALSE(f.Grid()->EditorMode());
    f.panel->CommitInput(conv, conv, 2, "2$3$");
    ASSERT_TRUE(f.HasLine("A10", 10));
    EXPECT_EQ(f.Detail().Data().GetDouble("F_QMOD"), 2);
    EXPECT_EQ(f.Detail().Data().GetDouble("F_QVAL"), 3);
    EXPECT_EQ(f.Grid()->Col(), conv + 1);
    EXPECT_TRUE(msgs.shown().empty());
}

TEST(NaeEdit, PressesDragsAndDrops) {
    EditFixture f;
    ScriptedMessages msgs;
    // a plain press on a list row's mark expands and collapses it
    const QPoint mark1 = f.Grid()->CellRect(0, 1).center();
    f.Mouse(QEvent::MouseButtonPress, mark1);
    f.Mouse(QEvent::MouseButtonRelease, mark1);
    EXPECT_EQ(f.Rows(), "A10- 10 20 A20+ A30+");
    f.Mouse(QEvent::MouseButtonPress, mark1);
    f.Mouse(QEvent::MouseButtonRelease, mark1);
    EXPECT_EQ(f.Rows(), "A10+ A20+ A30+");

    // drags start from a marked row's mark cell beyond 4 pixels
    int drags = 0;
    std::string tableDuringDrag;
    auto old = SetRowDragRunner([&](QWidget*, QMimeData* data) {
        ++drags;
        tableDuringDrag = DragInfo.TableName;
        EXPECT_TRUE(data->hasFormat(QString::fromLatin1(BoqMimeGridRows)));
        delete data;
    });
    const QPoint name2 = f.Grid()->CellRect(f.panel->GridColOf(bcName), 2).center();
    f.Mouse(QEvent::MouseButtonPress, name2, Qt::ControlModifier);
    f.Mouse(QEvent::MouseButtonRelease, name2, Qt::ControlModifier);
    ASSERT_EQ(f.panel->TSelectList.items.size(), 1u);
    DragInfo.TableName.clear();
    f.Key(Qt::Key_C, Qt::ControlModifier); // the grid's own copy fills the drag source
    EXPECT_EQ(DragInfo.TableName, "FILE2");
    EXPECT_EQ(DragInfo.SelectList, &f.panel->TSelectList);
    const QPoint mark2 = f.Grid()->CellRect(0, 2).center();
    auto move = [&](int dx) {
        QMouseEvent e(QEvent::MouseMove, mark2 + QPoint(dx, 0),
                      f.Grid()->viewport()->mapToGlobal(mark2 + QPoint(dx, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Grid()->viewport(), &e);
    };
    QMouseEvent press(QEvent::MouseButtonPress, mark2, f.Grid()->viewport()->mapToGlobal(mark2),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Grid()->viewport(), &press);
    move(4);
    EXPECT_EQ(drags, 0);
    move(5);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(tableDuringDrag, "FILE2");
    EXPECT_EQ(DragInfo.TableName, ""); // emptied when the drag ended
    // a press outside the mark column never arms one
    QMouseEvent pressName(QEvent::MouseButtonPress, name2, f.Grid()->viewport()->mapToGlobal(name2),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Grid()->viewport(), &pressName);
    QMouseEvent far(QEvent::MouseMove, name2 + QPoint(30, 0),
                    f.Grid()->viewport()->mapToGlobal(name2 + QPoint(30, 0)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Grid()->viewport(), &far);
    EXPECT_EQ(drags, 1);
    SetRowDragRunner(old);

    // project buttons dropped on the grid ask for a second window
    ASSERT_TRUE(CreateProjectSlots());
    ProjSlot(2)->Code = "P2";
    std::vector<std::pair<int, std::string>> screens;
    f.panel->OnScreenSet = [&](int slot, const std::string& dir) {
        screens.push_back({slot, dir});
    };
    auto drop = [&](int slot, QPoint at) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(BoqMimeProjectButton), QByteArray::number(slot));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Grid()->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Grid()->viewport(), &e);
    };
    const QSize size = f.Grid()->viewport()->size();
    drop(2, QPoint(size.width() / 2, size.height() / 2)); // the centre counts top left
    drop(2, QPoint(size.width() - 5, size.height() - 5));
    drop(3, QPoint(5, 5)); // a button without a project
    EXPECT_EQ(screens, (std::vector<std::pair<int, std::string>>{{2, "TL"}, {2, "BR"}}));
    FreeProjectSlots();
    EXPECT_TRUE(msgs.shown().empty());
}

TEST(NaeEdit, GrabInCellEditMode) {
    EditFixture f;
    f.Grid()->SetRow(1);
    f.panel->ExpandItem();
    f.panel->EditRecord();
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(f.panel->GridColOf(bcName));
    f.Type(QStringLiteral("PIPE"));
    f.panel->grab().save(QStringLiteral("/tmp/vyn_naeedit.png"));
    EXPECT_TRUE(f.Grid()->EditorMode());
}

TEST(NaeEdit, NumbersSitMidRowLikeText) {
    const bool keep = UserConfig.DspPrice;
    for (const bool price : {false, true}) { // 20- or 24-pixel rows
        SCOPED_TRACE(price);
        UserConfig.DspPrice = price;
        EditFixture f;
        f.Grid()->SetRow(1);
        f.panel->ExpandItem(); // line 10 on row 2, M1 its child
        QApplication::processEvents();
        for (int r = 1; r < f.Grid()->RowCount(); ++r)
            EXPECT_EQ(f.Grid()->RowHeights(r), price ? 24 : 20) << r;
        const QImage shot = f.Grid()->viewport()->grab().toImage();
        // first and last pixel rows with ink inside a cell
        auto ink = [&](BillCol c) {
            const QRect r = f.Grid()->CellRect(f.panel->GridColOf(c), 2).adjusted(1, 1, -2, -2);
            int top = -1, bottom = -1;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 100) {
                        if (top < 0) top = y;
                        bottom = y;
                        break;
                    }
            return std::pair{top, bottom};
        };
        const auto text = ink(bcChild);
        EXPECT_GE(text.first, 0);
        EXPECT_EQ(ink(bcCode), text); // the Seq
    }
    UserConfig.DspPrice = keep;
}

// Cell-edit mode on line 10 of A10 (row 2), the child-code column, typed.
static void TypeChildCode(EditFixture& f, const QString& text) {
    f.Grid()->SetRow(1);
    f.panel->ExpandItem();
    f.panel->ToggleMode();
    f.Grid()->SetRow(2);
    f.Grid()->SetCol(f.panel->GridColOf(bcChild));
    f.Type(text);
}

TEST(NaeEdit, ChildCodeTypingOpensThePick) {
    EditFixture f;
    ScriptedMessages msgs;
    std::vector<std::string> inits;
    bool open = false;
    SubWinPort win;
    win.isOpen = [&] { return open; };
    win.initSubWin = [&](const std::string& proj, const std::string& key, int cls, int mode,
                         const std::string& tag) {
        inits.push_back(proj + "|" + key + "|" + std::to_string(cls) + "|" + std::to_string(mode) +
                        "|" + tag);
        return true;
    };
    std::vector<int> forwarded;
    win.forwardKey = [&](int key, int) { forwarded.push_back(key); };
    const SubWinPort old = SetSubWinPort(win);
    TypeChildCode(f, QStringLiteral("L"));
    EXPECT_EQ(inits, std::vector<std::string>{"TEST|L|0|1|"});
    // while the window is open the editor's navigation keys go to it
    open = true;
    f.Key(Qt::Key_Down);
    EXPECT_EQ(forwarded, std::vector<int>{Qt::Key_Down});
    EXPECT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(f.Grid()->Row(), 2);
    SetSubWinPort(old);
    EXPECT_TRUE(msgs.shown().empty());
}

// Without the auxiliary window built, typing a child code is just typing:
// no notice of a window nobody asked for.
TEST(NaeEdit, ChildCodeTypingWithoutTheWindowSaysNothing) {
    EditFixture f;
    const SubWinPort old = SetSubWinPort({});
    SetStatusText(StatusPanelHint, "");
    TypeChildCode(f, QStringLiteral("L"));
    EXPECT_TRUE(f.Grid()->EditorMode());
    EXPECT_EQ(StatusText(StatusPanelHint), "");
    SetSubWinPort(old);
}

TEST(NaeEdit, ExpandAndCollapse) {
    EditFixture f;
    f.panel->ExpandAll();
    EXPECT_EQ(f.Rows(), "A10- 10 20 A20- 10 20 A30- 10");
    f.Grid()->SetRow(3); // line 20 of A10
    f.panel->CollapseItem();
    EXPECT_EQ(f.Rows(), "A10+ A20- 10 20 A30- 10 20");
    EXPECT_EQ(f.Grid()->Row(), 1);
    f.Grid()->SetRow(2);
    f.panel->CollapseItem(); // A20 on its list row
    EXPECT_EQ(f.Rows(), "A10+ A20+ A30- 10 20");
    f.panel->ExpandItem();
    EXPECT_EQ(f.Rows(), "A10+ A20- 10 20 A30- 10 20");
    f.panel->CollapseAll();
    EXPECT_EQ(f.Rows(), "A10+ A20+ A30+");
}

TEST(NaeEdit, RowDropsAndTheDoubleClickOnALine) {
    EditFixture f;
    ScriptedMessages msgs;
    f.panel->ExpandAll();
    // options of the two modes
    EXPECT_TRUE(f.Grid()->Options() & goRowSelect);
    f.panel->ToggleMode();
    EXPECT_FALSE(f.Grid()->Options() & goRowSelect);
    EXPECT_TRUE(f.Grid()->Options() & goEditing);
    f.panel->ToggleMode();

    // a detail line dropped on another item's line is copied there
    const QPoint line10 = f.Grid()->CellRect(2, 2).center();
    f.Mouse(QEvent::MouseButtonPress, line10, Qt::ControlModifier);
    f.Mouse(QEvent::MouseButtonRelease, line10, Qt::ControlModifier);
    f.Grid()->SetRow(2);
    f.Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(DragInfo.TableName, "FILE1");
    QMimeData mime;
    mime.setData(QString::fromLatin1(BoqMimeGridRows), "FILE1\n0\n3");
    const QPoint target = f.Grid()->CellRect(2, 5).center(); // A20, line 10
    QDragEnterEvent enter(target, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Grid()->viewport(), &enter);
    QDropEvent drop(QPointF(target), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Grid()->viewport(), &drop);
    EXPECT_EQ(DropInfo.TableName, "FILE1");
    int lines = 0;
    for (f.Detail().Engine().Seek(PadCode("A20"), true);
         !f.Detail().Eof() && f.Detail().Data().GetString("F_CODE") == PadCode("A20");
         f.Detail().Skip(1))
        ++lines;
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(f.Rows(), "A10- 10 20 A20- 10 20 30 A30-"); // re-read
    DragInfo.TableName.clear();

    // a line whose child is not registered asks first; No opens nothing
    std::vector<int> jobs;
    f.panel->OnHistory = [&](TWorkPanel*, int, int job, const std::string&, int) {
        jobs.push_back(job);
    };
    const size_t before = msgs.shown().size();
    msgs.QueueAnswer(MsgButton::No);
    f.Grid()->SetRow(2);
    f.Key(Qt::Key_Return);
    ASSERT_EQ(msgs.shown().size(), before + 1);
    EXPECT_EQ(msgs.shown().back().caption, "확인");
    EXPECT_TRUE(jobs.empty());
    TVynTable& m = f.proj.Table(TblMCode);
    ASSERT_TRUE(xbase::Done(m.Data().Append()));
    ASSERT_EQ(m.Data().PutString("F_CODE", "M1"), vyn::xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(m.Data().Commit()));
    f.Key(Qt::Key_Return);
    EXPECT_EQ(jobs, std::vector<int>{JobMaterial});
}

TEST(NaeEdit, AddChoiceDialog) {
    for (int press : {0, 1, 2}) {
        TFM_NaeInput d;
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("입력선택"));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("입력할 항목을 선택하세요."));
        if (press == 0) {
            d.adjustSize();
            d.grab().save(QStringLiteral("/tmp/vyn_naeinput.png"));
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
        } else {
            (press == 1 ? d.BitBtn1 : d.BitBtn2)->click();
        }
        EXPECT_EQ(d.Choice(), press);
        EXPECT_FALSE(d.isVisible());
    }
}
