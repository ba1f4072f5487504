#pragma once
// Walks a print option dialog by keys as a user does: from the control the
// dialog opens on, Enter on each control, and Down where a numeric edit
// keeps its Enter, up to "보고서 작성", whose Enter builds. Every key goes to
// the focused control.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gui/uihelpers.h"
#include "reports/framework/gui/rptmain.h"

namespace vyntest {

// The controls the walk stood on, by class name, until the build; fails
// where a key left the focus where it was (but Enter on a numeric edit) or
// took it out of the dialog.
inline std::vector<std::string> WalkOptionToBuild(vyn::rpt::Tfm_RptOption& option,
                                                  const std::function<void()>& beforeBuild = {}) {
    std::vector<std::string> passed;
    option.show();
    QApplication::setActiveWindow(&option);
    EXPECT_EQ(QApplication::focusWidget(), option.c_Edt_FileName) << "the dialog opens on the name";
    for (int step = 0; step < 64; ++step) {
        QWidget* at = QApplication::focusWidget();
        if (!at || at->window() != &option) {
            ADD_FAILURE() << "the keys left the dialog after " << passed.size() << " controls";
            return passed;
        }
        passed.emplace_back(at->metaObject()->className());
        if (at == option.c_bbt_MakeReport) {
            if (beforeBuild) beforeBuild();
            QTest::keyClick(at, Qt::Key_Return);
            return passed;
        }
        if (at->property(vyn::kNumberEditProperty).toBool()) {
            // The numeric edit keeps Enter; the walk goes on with Down.
            QTest::keyClick(at, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), at);
            QTest::keyClick(at, Qt::Key_Down);
        } else {
            QTest::keyClick(at, Qt::Key_Return);
        }
        if (QApplication::focusWidget() == at) {
            ADD_FAILURE() << "the walk stopped on " << passed.back() << " after "
                          << passed.size() - 1 << " controls";
            return passed;
        }
        EXPECT_TRUE(option.isVisible());
    }
    ADD_FAILURE() << "the walk never reached the build";
    return passed;
}

} // namespace vyntest
