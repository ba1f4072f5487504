#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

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

// After a modal window closes the keys go back to the control they came
// from, even where the control lost its focus meanwhile (its panel disabled
// during a copy) or no window was left active; a control the caller focused
// on purpose keeps the focus; a message the caller shows next hands the
// place on; a closed editor's place falls to its nearest focusable ancestor.
TEST(ModalFocusReturn, TheKeysGoBackToTheControlTheyCameFrom) {
    InstallModalFocusReturn(qApp);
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
