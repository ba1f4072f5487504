/*
 * Checks that each panel kind gets a placeholder from the factory while nothing else is
 * registered. A creator registered for one kind is then used for that kind until the earlier one
 * is put back.
 */
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/workgrid.h"
#include "mainwindow/common/gui/panelfactory.h"
#include "mainwindow/common/gui/placeholderpanel.h"

namespace {

using vyn::PanelKind;

TEST(PanelFactory, PlaceholdersUntilALibraryRegisters) {
    QWidget host;
    for (PanelKind kind : vyn::AllPanelKinds) {
        vyn::TWorkPanel* p = vyn::CreateWorkPanel(kind, &host);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(dynamic_cast<vyn::TPlaceholderPanel*>(p), nullptr);
        EXPECT_EQ(p->Widget()->parentWidget(), &host);
        EXPECT_EQ(p->XGrid()->Kind(), vyn::PanelGridKind(kind));
        EXPECT_EQ(p->Kind(), kind);
        EXPECT_TRUE(p->Widget()->findChild<QLabel*>()->text() ==
                    QStringLiteral(u"준비 중인 작업화면입니다."));
    }

    struct Own : vyn::TPlaceholderPanel {
        using TPlaceholderPanel::TPlaceholderPanel;
    };
    // SetPanelFactory returns the creator it replaces. Keeping it lets the test put the registry
    // back, so Own, a type local to this test, is not built afterwards.
    auto old = vyn::SetPanelFactory(PanelKind::QCode, [](QWidget* parent) -> vyn::TWorkPanel* {
        return new Own(PanelKind::QCode, parent);
    });
    EXPECT_NE(dynamic_cast<Own*>(vyn::CreateWorkPanel(PanelKind::QCode, &host)), nullptr);
    vyn::SetPanelFactory(PanelKind::QCode, old);
    EXPECT_EQ(dynamic_cast<Own*>(vyn::CreateWorkPanel(PanelKind::QCode, &host)), nullptr);
}

} // namespace
