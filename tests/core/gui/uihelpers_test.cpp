#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "support/testutil.h"

using namespace vyn;

TEST(PrinterHelpers, MarginsAndOrigin) {
    vyntest::TempDir t;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(t.str() + "/page.pdf"));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 20, 30, 40), QPageLayout::Millimeter));
    int offX = 0, offY = 0, right = 0, bottom = 0;
    GetPrinterMargins(printer, offX, offY, right, bottom);
    // The layout keeps its margins in whole points; compare in device pixels.
    QMargins m = printer.pageLayout().marginsPixels(printer.resolution());
    EXPECT_NEAR(offX, m.left(), 1);
    EXPECT_NEAR(offY, m.top(), 1);
    EXPECT_NEAR(right, m.right(), 1);
    EXPECT_NEAR(bottom, m.bottom(), 1);
    EXPECT_GT(right, offX);

    QPainter painter(&printer);
    QPoint previous(-1, -1);
    SetPrinterOrigin(painter, printer, QPoint(100, 200), previous);
    EXPECT_EQ(previous, QPoint(0, 0));
    EXPECT_EQ(painter.window().topLeft(), QPoint(offX - 100, 200 - offY));
    painter.end();
}

TEST(TreeHelpers, SelectByText) {
    QTreeWidget tree;
    auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A")});
    auto* hidden = new QTreeWidgetItem(a, QStringList{QStringLiteral("토목")});
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("토목")});
    a->setExpanded(false);
    // Depth first: the collapsed child comes before the later top-level item.
    EXPECT_TRUE(SelectTreeNodeByText(&tree, vyntest::Cp949(u8"토목")));
    EXPECT_EQ(tree.currentItem(), hidden);
    EXPECT_TRUE(SelectTreeNodeByText(&tree, QStringLiteral("A")));
    EXPECT_EQ(tree.currentItem(), a);
    EXPECT_FALSE(SelectTreeNodeByText(&tree, QStringLiteral("a")));
    EXPECT_EQ(tree.currentItem(), a);
}

namespace {

class FakeLookup : public QWidget, public LookupComboControl {
public:
    bool open = false;
    QStringList calls;
    bool IsListOpen() const override { return open; }
    void OpenList() override { calls << "open"; }
    void CloseList() override { calls << "close"; }
    void TakeListValue() override { calls << "take"; }
    void ClearValue() override { calls << "clear"; }
    void Click() override { calls << "click"; }
};

} // namespace

TEST(ComboKeyHandlerQt, ComboBox) {
    QComboBox combo;
    combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo.setCurrentIndex(1);
    QSignalSpy activated(&combo, &QComboBox::activated);
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_Up, none), 1);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_Down, none), 2);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_Return, none), 2);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_Escape, none), 27);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_PageDown, Qt::ControlModifier), 34);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_A, none), kComboKeyPassOn);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(ComboKeyHandler(&combo, Qt::Key_Delete, none), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(activated.count(), 1);
}

TEST(ComboKeyHandlerQt, NumberEditAndLookup) {
    QLineEdit edit;
    edit.setProperty(kNumberEditProperty, true);
    EXPECT_EQ(ComboKeyHandler(&edit, Qt::Key_Enter, Qt::NoModifier), 0);
    EXPECT_EQ(ComboKeyHandler(&edit, Qt::Key_Delete, Qt::NoModifier), kComboKeyPassOn);
    QLineEdit plain;
    EXPECT_EQ(ComboKeyHandler(&plain, Qt::Key_Return, Qt::NoModifier), 2);

    FakeLookup lookup;
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_PageDown, Qt::NoModifier), 0);
    lookup.open = true;
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_PageDown, Qt::NoModifier), 99);
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_Down, Qt::NoModifier), kComboKeyPassOn);
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_Return, Qt::NoModifier), 2);
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_Escape, Qt::NoModifier), 0);
    lookup.open = false;
    EXPECT_EQ(ComboKeyHandler(&lookup, Qt::Key_Delete, Qt::NoModifier), 0);
    EXPECT_EQ(lookup.calls, (QStringList{"open", "take", "click", "close", "clear", "click"}));
}

TEST(ComboKeyHandlerQt, Filter) {
    QComboBox combo;
    combo.addItems({QStringLiteral("one")});
    std::vector<int> answers;
    ComboKeyFilter filter([&](QWidget* w, int a) {
        EXPECT_EQ(w, &combo);
        answers.push_back(a);
    });
    combo.installEventFilter(&filter);
    auto press = [&](int key) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
        return QCoreApplication::sendEvent(&combo, &ev) && ev.isAccepted();
    };
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    press(Qt::Key_Delete); // consumed, answer 0 not reported
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(answers, (std::vector<int>{27, 2}));
}

// Enter in a number field of a dialog whose fields take the shared keys
// moves the focus to the next field exactly once, keeps the number typed and
// never presses the default button; Up goes back to it.
TEST(ComboKeyHandlerQt, EnterInANumberFieldMovesOnOnce) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* price = new TNumberEdit(&dialog);
    auto* unit = new QLineEdit(&dialog);
    auto* note = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{name, price, unit, note, ok})
        layout->addWidget(w);
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
    InstallFieldKeys(&dialog, {name, price, unit, note});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    price->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "125");
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        price->setFocus();
        QTest::keyClick(QApplication::focusWidget(), enter);
        EXPECT_EQ(QApplication::focusWidget(), unit);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_EQ(double(price->Value()), 125);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(dialog.isVisible());
}

// After a modal window closes the keys go back to the control they came
// from, even where the control lost its focus meanwhile (its panel disabled
// during a copy) or no window was left active; a control the caller focused
// on purpose keeps the focus; a message the caller shows next hands the
// place on; a closed editor's place falls to its nearest focusable ancestor.
TEST(WindowFocusReturn, TheKeysGoBackToTheControlTheyCameFrom) {
    InstallWindowFocusReturn(qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window); // first in the focus chain
    auto* area = new QWidget(&window);
    auto* areaLayout = new QVBoxLayout(area);
    auto* grid = new QTableWidget(3, 3, area);
    areaLayout->addWidget(grid);
    layout->addWidget(first);
    layout->addWidget(area);
    window.show();
    QApplication::setActiveWindow(&window);
    auto runModal = [&](const std::function<void()>& whileOpen) {
        QDialog dialog(&window);
        QTimer::singleShot(0, &dialog, [&] {
            if (whileOpen) whileOpen();
            dialog.accept();
        });
        dialog.exec();
    };
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };

    // The area disabled and enabled again while the window is open.
    grid->setFocus();
    runModal([&] {
        area->setEnabled(false);
        area->setEnabled(true);
    });
    settle();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);

    // The caller moves the focus on purpose after the window.
    runModal(nullptr);
    first->setFocus();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), first);

    // The focus lost, then a second modal window before the first's place
    // was given back: it comes back once that one closes too.
    grid->setFocus();
    runModal([&] { grid->setEnabled(false); });
    grid->setEnabled(true);
    runModal(nullptr);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // A cell editor closed meanwhile: its ancestor, the grid, takes the keys.
    auto* editor = new QLineEdit(grid);
    editor->show();
    editor->setFocus();
    runModal([&] { delete editor; });
    settle();
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// Windows that close rather than hide, and windows that are not modal, give
// the keys back as well, with no window manager to do it: a dialog closed
// for good (a cost-summary window), a window beside the main one closed
// while it held the keys. A window the user had left changes nothing. The
// keys are pressed where the keyboard sends them, so a shortcut of the
// caller's window (Ctrl+P) fires only when that window has them.
TEST(WindowFocusReturn, ClosedAndNonModalWindowsGiveTheKeysBack) {
    InstallWindowFocusReturn(qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* grid = new QTableWidget(3, 3, &window);
    layout->addWidget(first);
    layout->addWidget(grid);
    int printed = 0;
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &window);
    QObject::connect(print, &QShortcut::activated, [&] { ++printed; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    // On a display server, long enough for it to tell the window's going.
    auto settle = [] {
        QTest::qWait(QGuiApplication::platformName() == QStringLiteral("offscreen") ? 0 : 700);
    };
    auto ctrlP = [] {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier);
    };

    // A modal window of no owner, deleted as it closes, opened while the
    // caller's controls are off for the run it belongs to (the focus
    // dropped), as a preview over a report being built.
    window.setEnabled(false);
    {
        auto* dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* field = new QLineEdit(dialog);
        QTimer::singleShot(0, dialog, [dialog, field] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            field->setFocus();
            dialog->close();
        });
        dialog->exec();
    }
    window.setEnabled(true);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    ctrlP();
    EXPECT_EQ(printed, 1);

    // A window beside it, shown, given the keys and closed by them.
    auto openBeside = [&] {
        auto* beside = new QWidget(nullptr, Qt::Window);
        beside->setAttribute(Qt::WA_DeleteOnClose);
        auto* field = new QLineEdit(beside);
        beside->show();
        beside->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(beside));
        field->setFocus();
        return beside;
    };
    QWidget* beside = openBeside();
    ASSERT_EQ(QApplication::activeWindow(), beside);
    beside->close();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    ctrlP();
    EXPECT_EQ(printed, 2);

    // One the user left for the main window: the focus stays where it went,
    // also when the user comes back to the window to close it.
    beside = openBeside();
    window.activateWindow();
    settle();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    first->setFocus();
    beside->activateWindow();
    settle();
    beside->close();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// Controls reached by Enter or the arrows draw their focus frame as after
// a Tab: a focused combo box, check box and button look otherwise than
// unfocused ones.
TEST(KeyboardFocusFrames, ControlsReachedByKeysShowTheFocus) {
    InstallKeyboardFocusFrames(qApp);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    auto* check = new QCheckBox(QStringLiteral("check"), &dialog);
    auto* button = new QPushButton(QStringLiteral("button"), &dialog);
    button->setAutoDefault(false); // as in the dialogs whose fields take Enter
    for (QWidget* w : std::initializer_list<QWidget*>{name, combo, check, button})
        layout->addWidget(w);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    name->setFocus(Qt::MouseFocusReason);
    const QImage unfocused[] = {combo->grab().toImage(), check->grab().toImage(),
                                button->grab().toImage()};
    QWidget* controls[] = {combo, check, button};
    for (size_t i = 0; i < std::size(controls); ++i) {
        FocusNextControl(QApplication::focusWidget()); // as Enter moves on
        ASSERT_EQ(QApplication::focusWidget(), controls[i]);
        EXPECT_NE(controls[i]->grab().toImage(), unfocused[i]) << i;
    }
}
