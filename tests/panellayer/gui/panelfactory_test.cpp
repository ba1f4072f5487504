/*
 * Checks that the panel factory makes a placeholder for each panel kind until a maker is
 * registered, and that putting the former maker back restores this. A placeholder's buttons are
 * also clicked, to see that they raise the window and close events.
 */
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/workgrid.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/placeholderpanel.h"

namespace {

using vyn::PanelKind;

TEST(PanelFactory, PlaceholdersUntilALibraryRegisters) {
    // The host is declared before the stack panel p, so p is destroyed first and leaves its
    // parent; in the other order the host would delete an object on the stack.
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

    // Its head line raises the second-window and close events.
    vyn::TPlaceholderPanel p(PanelKind::MCode, &host);
    std::vector<std::string> raised;
    p.OnScreenSet = [&](int slot, const std::string& dir) {
        raised.push_back(dir + std::to_string(slot));
    };
    p.OnExitClick = [&](vyn::TWorkPanel* s) { raised.push_back(s == &p ? "exit" : "?"); };
    for (QToolButton* b : p.findChildren<QToolButton*>())
        b->click();
    // The events arrive in the order in which findChildren returns the buttons, so rearranging
    // their creation changes this list.
    EXPECT_EQ(raised, (std::vector<std::string>{"TR0", "BR0", "TL0", "BL0", "exit"}));

    // Own is itself a placeholder, so a cast to Own, not to the base, tells a registered maker
    // from the default one.
    struct Own : vyn::TPlaceholderPanel {
        using TPlaceholderPanel::TPlaceholderPanel;
    };
    auto old = vyn::SetPanelFactory(PanelKind::QCode, [](QWidget* parent) -> vyn::TWorkPanel* {
        return new Own(PanelKind::QCode, parent);
    });
    EXPECT_NE(dynamic_cast<Own*>(vyn::CreateWorkPanel(PanelKind::QCode, &host)), nullptr);
    // The registry outlives the test, so the former maker goes back in; the next panel made must
    // no longer be an Own.
    vyn::SetPanelFactory(PanelKind::QCode, old);
    EXPECT_EQ(dynamic_cast<Own*>(vyn::CreateWorkPanel(PanelKind::QCode, &host)), nullptr);
}

} // namespace
