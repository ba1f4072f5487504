#pragma once
// Walks a print option dialog by keys as a user does: from the control the
// dialog opens on, Enter alone on each control (numeric edits included), up
// to "보고서 작성", whose Enter builds. Every key goes to the focused control.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gui/uihelpers.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptsample.h"

namespace vyntest {

// The report codes whose option dialogs the walks open.
inline const std::vector<std::string>& OptionWalkCodes() {
    static const std::vector<std::string> codes{
        "RPTA01", "RPTA02", "RPTA03", "RPTA04", "RPTA05", "RPTA06", "RPTA07", "RPTB01", "RPTB02",
        "RPTB03", "RPTB04", "RPTB05", "RPTB06", "RPTB07", "RPTB10", "RPTB12", "RPTB13", "RPTB14",
        "RPTB15", "RPTB16", "RPTD01", "RPTD02", "RPTD03", "RPTD04", "RPTD05", "RPTD06", "RPTD07",
        "RPTD08", "RPTD09", "RPTD10", "RPTD11", "RPTD12", "RPTD13", "RPTD15", "RPTE01", "RPTE02",
        "RPTE03", "RPTE04", "RPTE05", "RPTE06", "RPTS01", "RPTS02", "RPTQ99"};
    return codes;
}

// The layout a code gets for the walks: the sample layout with a sort, a
// print range, two report options and a remark column, so that every kind
// of row of the dialog shows.
inline std::string OptionWalkLayout(const std::string& code) {
    using namespace vyn::rpt;
    std::string layout = SampleRptMemo();
    SetRptInfoValue(layout, kRptCode, code);
    SetRptInfoValue(layout, kRptName, "P_" + code + "_");
    SetRptInfoValue(layout, kSort, "N,C|1|");
    SetRptInfoValue(layout, kPrintScope, "Y|||||");
    SetRptInfoValue(layout, kOpt1, "NC,P|1|");
    SetRptInfoValue(layout, kOpt2, "A,B|1|");
    SetRptInfoValue(layout, kBigo, "B,C|1|");
    return layout;
}

// The controls the walk stood on, by class name, until the build; fails
// where a key left the focus where it was or took it out of the dialog.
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
        QTest::keyClick(at, Qt::Key_Return);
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
