// The program under a GNOME desktop's settings, on the test's own virtual X
// server (xserver.h): Qt's GTK platform theme installed and
// XDG_CURRENT_DESKTOP=GNOME, so the toolkit would show the desktop's own
// file chooser, and the clipboard is the X server's, owned by no program
// until one copies. Keys typed ahead of the file chooser reach it, never the
// window under it; a paste with nothing in the clipboard does nothing, in
// every editor, by key, middle click or menu.
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "calc/projectrows.h"
#include "controls/gridlayout.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/macrowindow.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/workhooks.h"
#include "panellayer/workpanel.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/typeahead.h"
#include "platform/paths.h"
#include "quantity/gui/sanpanel.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"
#include "waits.h"
#include "xserver.h"

using namespace vyn;
using namespace vyntest;

namespace {

// The window has the keyboard (it is activated when it has not).
bool HasKeys(QWidget* w) {
    if (QGuiApplication::focusWindow() != w->windowHandle()) w->activateWindow();
    return Until([w] { return QGuiApplication::focusWindow() == w->windowHandle(); });
}

// Counts the End keys and middle clicks that reach a widget: the input
// posted before them has been handled once they are counted.
class Arrivals : public QObject {
public:
    Arrivals() { qApp->installEventFilter(this); }
    int ends = 0, middles = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType() || !e->spontaneous()) return false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_End)
            ++ends;
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton)
            ++middles;
        return false;
    }
};

// No program owns the clipboard, nor the X selection.
void EmptyClipboard() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    QApplication::processEvents();
}

QString TextOf(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) return plain->toPlainText();
    return qobject_cast<QTextEdit*>(editor)->toPlainText();
}

void SelectAll(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->selectAll();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) return plain->selectAll();
    qobject_cast<QTextEdit*>(editor)->selectAll();
}

// The paste keys; Ctrl+Shift+Insert pastes the X selection into the text
// editors (into a line editor the selection or the clipboard, as the
// desktop's key scheme has it).
struct PasteKey {
    const char* name;
    Stroke stroke;
    bool selection;
};
const PasteKey kPasteKeys[] = {
    {"Ctrl+V", {'v', false, true}, false},
    {"Shift+Insert", {XK_Insert, true}, false},
    {"Ctrl+Shift+Insert", {XK_Insert, true, true}, true},
};

// Pastes into `editor`, which has the keyboard, with every paste key and a
// middle click, through the toolkit's own menu (a right click) where the
// editor shows it, and through `menuPaste` when given (the window's 붙여넣기):
// with nothing in the clipboard the text (all of it selected) stays as it
// was; with text there the paste puts it in place of the selection.
void CheckPastes(KeyPoster& keys, QWidget* editor, const std::function<void()>& menuPaste = {}) {
    Arrivals seen;
    const QString before = TextOf(editor);
    ASSERT_FALSE(before.isEmpty());
    auto typeAndWait = [&](const Stroke& key) {
        const int ends = seen.ends;
        keys.Type({key, {XK_End}}, 0);
        return Until([&] { return keys.Done() && seen.ends > ends; });
    };
    const bool lineEditor = qobject_cast<QLineEdit*>(editor);
    for (const PasteKey& k : kPasteKeys) {
        SCOPED_TRACE(k.name);
        EmptyClipboard();
        SelectAll(editor);
        EXPECT_TRUE(typeAndWait(k.stroke)) << "the keys never arrived";
        EXPECT_EQ(TextOf(editor).toStdString(), before.toStdString());
        if (k.selection && !lineEditor) { // text in the clipboard, none in the selection
            QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
            SelectAll(editor);
            EXPECT_TRUE(typeAndWait(k.stroke)) << "the keys never arrived";
            EXPECT_EQ(TextOf(editor).toStdString(), before.toStdString());
        }
        QGuiApplication::clipboard()->setText(QStringLiteral(u"붙임"));
        if (k.selection)
            QGuiApplication::clipboard()->setText(QStringLiteral(u"붙임"), QClipboard::Selection);
        SelectAll(editor);
        EXPECT_TRUE(typeAndWait(k.stroke)) << "the keys never arrived";
        EXPECT_EQ(TextOf(editor).toStdString(), QStringLiteral(u"붙임").toStdString());
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(before);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) plain->setPlainText(before);
        if (auto* rich = qobject_cast<QTextEdit*>(editor)) rich->setPlainText(before);
    }
    {
        SCOPED_TRACE("middle click");
        EmptyClipboard();
        QWidget* page = editor;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) page = area->viewport();
        const QPoint at = page->mapToGlobal(QPoint(3, 3));
        keys.Click(at.x(), at.y(), 2);
        EXPECT_TRUE(Until([&] { return seen.middles > 0; })) << "the click never arrived";
        QApplication::processEvents();
        EXPECT_EQ(TextOf(editor).toStdString(), before.toStdString());
    }
    if (editor->contextMenuPolicy() == Qt::DefaultContextMenu) {
        SCOPED_TRACE("the toolkit's own menu");
        EmptyClipboard();
        SelectAll(editor);
        QWidget* page = editor;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) page = area->viewport();
        const QPoint at = page->mapToGlobal(QPoint(5, 5));
        keys.Click(at.x(), at.y(), 3);
        EXPECT_TRUE(Until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                          [&] {
                              auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                              QAction* paste = nullptr;
                              // Named so by the text editors; the line editor's
                              // shows the paste key behind its text.
                              const QString key =
                                  QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                              std::string items;
                              for (QAction* a : menu->actions()) {
                                  items += a->text().toStdString() + "; ";
                                  if (a->objectName() == QLatin1String("edit-paste") ||
                                      a->text().endsWith(u'\t' + key))
                                      paste = a;
                              }
                              ASSERT_NE(paste, nullptr) << "no paste item among " << items;
                              paste->trigger(); // even where it is shown disabled
                              menu->close();
                          }))
            << "no menu";
        QApplication::processEvents();
        EXPECT_EQ(TextOf(editor).toStdString(), before.toStdString());
    }
    if (menuPaste) {
        SCOPED_TRACE("menu");
        EmptyClipboard();
        SelectAll(editor);
        menuPaste();
        EXPECT_EQ(TextOf(editor).toStdString(), before.toStdString());
        QGuiApplication::clipboard()->setText(QStringLiteral(u"메뉴"));
        SelectAll(editor);
        menuPaste();
        EXPECT_EQ(TextOf(editor).toStdString(), QStringLiteral(u"메뉴").toStdString());
    }
    EmptyClipboard();
}

// The toolkit's own editors in a window of the test's, with the program's
// paste guard and type-ahead: every paste key and the middle click.
TEST(DesktopPaste, ToolkitEditorsPasteNothingFromAnEmptyClipboard) {
    InstallTypeAheadKeys(*qApp);
    InstallPasteGuard(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit(QStringLiteral("line"));
    auto* plain = new QPlainTextEdit(QStringLiteral("plain"));
    auto* rich = new QTextEdit(QStringLiteral("rich"));
    for (QWidget* w :
         {static_cast<QWidget*>(line), static_cast<QWidget*>(plain), static_cast<QWidget*>(rich)})
        layout->addWidget(w);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(HasKeys(&window));
    KeyPoster keys;
    for (QWidget* editor :
         {static_cast<QWidget*>(line), static_cast<QWidget*>(plain), static_cast<QWidget*>(rich)}) {
        SCOPED_TRACE(editor->metaObject()->className());
        editor->setFocus();
        CheckPastes(keys, editor);
    }
}

// The whole program, as main() puts it together over the demo program
// folder, on the desktop; its bill has the item A310 and its cost summary an
// item A.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        StartWholeProgram(VYN_MKDEMO, main);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(main->EnvironmentOpen());
        TProjInfo& p = *ProjSlot(1);
        AddRow(p, TblNCode2,
               {T("F_CODE", "A310"), T("F_DES", "WORK A310"), T("F_SIZE", "S1"), T("F_QUNIT", "M3"),
                N("F_MA", 1000)});
        AddRow(p, TblJCode2, {T("F_CODE", "A"), T("F_DES", "JOB")});
        AddRow(p, TblJCode1,
               {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", "LINE"), N("F_QMOD", 1)});
        Bill().RefreshRows();
        ASSERT_TRUE(HasKeys(main.get()));
    }
    void TearDown() override {
        CloseAbove(nullptr); // what a failed case left open
        main.reset();
        QApplication::processEvents();
    }

    TWorkPanel& Bill() { return *main->CurrentWindow->NaePanel; }
    void BillCursorOn(const std::string& code) {
        TVynGrid* grid = Bill().XGrid();
        for (int row = 1; row < grid->RowCount(); ++row) {
            PanelRow entry;
            if (Bill().RowEntry(row, entry) && Trim(entry.Code) == code) {
                grid->SetRow(row);
                grid->setFocus();
                return;
            }
        }
        ADD_FAILURE() << "no item " << code << " in the bill";
    }
    // The bill item's memo, given the keyboard by Ctrl+Q (a question whether
    // to show the memos is answered yes).
    TSanPanel* BillMemo() {
        BillCursorOn("A310");
        keys_.Type({{'q', false, true}}, 0);
        TSanPanel* san = nullptr;
        Until([&] {
            if (auto* box = qobject_cast<QMessageBox*>(Modal()))
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            for (QWidget* w = QApplication::focusWidget(); w && !san; w = w->parentWidget())
                san = qobject_cast<TSanPanel*>(w);
            return keys_.Done() && TypeAheadKeysPending() == 0 && san &&
                   QApplication::focusWidget() == san->MemoEdit();
        });
        return san;
    }

    TempHome home;
    std::unique_ptr<TFM_WrkMain> main;
    KeyPoster keys_;
};

// Paste into the bill item's memo by keys, a middle click and its menu's
// 붙여넣기.
TEST_F(Desktop, BillMemoPastesNothingFromAnEmptyClipboard) {
    TSanPanel* san = BillMemo();
    ASSERT_NE(san, nullptr) << "Ctrl+Q gave the memo no keyboard";
    auto* memo = static_cast<QPlainTextEdit*>(san->MemoEdit());
    memo->setPlainText(QStringLiteral("memo"));
    auto* menuPaste = san->findChild<QAction*>(QStringLiteral("MI_Paste"));
    ASSERT_NE(menuPaste, nullptr);
    {
        SCOPED_TRACE("bill memo");
        CheckPastes(keys_, memo, [menuPaste] { menuPaste->trigger(); });
    }
}

// Paste into the cost summary's memo and cell editor and the macro window,
// each a modal window of its own, by keys, a middle click and the window's
// 붙여넣기.
TEST_F(Desktop, CostSummaryAndMacroWindowPasteNothingFromAnEmptyClipboard) {
    auto inside = [](const std::function<void()>& open,
                     const std::function<bool(QWidget*)>& isTheWindow,
                     const std::function<void(QWidget*)>& run) {
        bool ran = false;
        QTimer wait;
        QObject::connect(&wait, &QTimer::timeout, [&] {
            QWidget* w = Modal();
            if (!w || !isTheWindow(w)) return;
            wait.stop();
            if (HasKeys(w)) {
                run(w);
                ran = true;
            }
            CloseAbove(nullptr);
        });
        wait.start(10);
        open();
        EXPECT_TRUE(ran) << "the window did not open";
    };
    {
        SCOPED_TRACE("cost summary memo");
        inside([] { CurrentWorkHooks().costSummary(*ProjSlot(1), "A"); },
               [](QWidget* w) { return dynamic_cast<TFM_JibGae*>(w) != nullptr; },
               [this](QWidget* sheet) {
                   TSanPanel* san = sheet->findChild<TSanPanel*>();
                   ASSERT_NE(san, nullptr);
                   auto* memo = static_cast<QPlainTextEdit*>(san->MemoEdit());
                   ASSERT_TRUE(memo->isVisible());
                   QAction* menuPaste = san->findChild<QAction*>(QStringLiteral("MI_Paste"));
                   ASSERT_NE(menuPaste, nullptr);
                   memo->setFocus();
                   memo->setPlainText(QStringLiteral("memo"));
                   {
                       SCOPED_TRACE("memo");
                       CheckPastes(keys_, memo, [menuPaste] { menuPaste->trigger(); });
                   }
               });
    }
    {
        SCOPED_TRACE("cost summary cell");
        inside([] { CurrentWorkHooks().costSummary(*ProjSlot(1), "A"); },
               [](QWidget* w) { return dynamic_cast<TFM_JibGae*>(w) != nullptr; },
               [this](QWidget* sheet) {
                   auto* jib = static_cast<TFM_JibGae*>(sheet);
                   TVynGrid* grid = jib->Panel()->XGrid();
                   TJibModel& m = jib->Panel()->Model();
                   for (int r = m.WindowRows(); r >= 1; --r)
                       if (m.KindOf(r) == JibRowKind::Line) grid->SetRow(r);
                   grid->SetCol(jib->Panel()->GridColOf(jcName));
                   for (int tries = 0; tries < 2; ++tries) { // rows or cells: F7 switches
                       grid->setFocus();
                       grid->SetEditorMode(true);
                       if (grid->InplaceEditor() && grid->InplaceEditor()->isVisible()) break;
                       QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
                       QApplication::sendEvent(grid, &f7);
                   }
                   QLineEdit* cell = grid->InplaceEditor();
                   ASSERT_NE(cell, nullptr) << "no cell editor";
                   ASSERT_EQ(QApplication::focusWidget(), cell);
                   cell->setText(QStringLiteral("cell"));
                   CheckPastes(keys_, cell);
                   grid->SetEditorMode(false);
               });
    }
    {
        SCOPED_TRACE("macro window");
        inside([] { CurrentWorkHooks().macroEditor({"MACRO"}, ProjSlot(1), KeyList{{"A310"}}, 0); },
               [](QWidget* w) { return dynamic_cast<TFM_Macro*>(w) != nullptr; },
               [this](QWidget* w) {
                   auto* macro = static_cast<TFM_Macro*>(w);
                   QPlainTextEdit* text = macro->C_Red_Macro;
                   text->setFocus();
                   QAction* menuPaste = nullptr;
                   for (QAction* a : macro->C_Pmn_Menu->actions())
                       if (a->text() == QStringLiteral(u"붙여넣기")) menuPaste = a;
                   ASSERT_NE(menuPaste, nullptr);
                   CheckPastes(keys_, text, [menuPaste] { menuPaste->trigger(); });
               });
    }
}

// The desktop's file chooser would be shown: Qt took the GTK theme.
bool DesktopThemeLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqgtk3.so");
}

// In the bill item's memo, Ctrl+F9 (save to a text file) with the file's
// name and Enter typed behind it in one burst, or a name and Esc: the name
// goes to the chooser, which saves under it or closes; the memo keeps its
// text and gets the keyboard back.
TEST_F(Desktop, NameTypedAheadOfTheFileChooserGoesToTheChooser) {
    ASSERT_TRUE(DesktopThemeLoaded()) << "Qt's GTK platform theme is not in use";
    const std::pair<const char*, bool> cases[] = {{"repx\r", true}, {"repy\x1b", false}};
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed);
        TSanPanel* san = BillMemo();
        ASSERT_NE(san, nullptr) << "Ctrl+Q gave the memo no keyboard";
        auto* memo = static_cast<QPlainTextEdit*>(san->MemoEdit());
        memo->setPlainText(QStringLiteral("memo"));
        const std::string name(typed, 4);
        const std::filesystem::path file = WorkDir() / (name + ".TXT");
        std::vector<Stroke> burst{{XK_F9, false, true}};
        for (const Stroke& s : Typed(name))
            burst.push_back(s);
        burst.push_back({typed[4] == '\r' ? uint32_t(XK_Return) : uint32_t(XK_Escape)});
        bool opened = false;
        keys_.Type(burst, 0);
        EXPECT_TRUE(Until([&] {
            opened = opened || qobject_cast<QFileDialog*>(Modal());
            return opened && !Modal() && keys_.Done() && TypeAheadKeysPending() == 0 &&
                   QApplication::focusWidget() == memo;
        })) << "the chooser was "
            << (opened ? "left open" : "never shown");
        EXPECT_EQ(memo->toPlainText().toStdString(), "memo");
        EXPECT_EQ(std::filesystem::exists(file), saved) << file;
        ASSERT_TRUE(HasKeys(main.get()));
    }
}

} // namespace
