// The auxiliary-window and base-data seams: unfilled they say so and answer
// false, filled they reach the subsystem.

#include <gtest/gtest.h>

#include "boq/engineports.h"
#include "boq/subwinport.h"
#include "core/projinfo.h"

using namespace vyn;

TEST(SubWinPort, UnfilledSlotsSayNotReady) {
    std::vector<std::string> notices;
    // Starts from a copy of the current ports so that only notReady differs, and each setter hands
    // back what it replaced for the restore at the end.
    ItemEnginePorts ports = EnginePorts();
    ports.notReady = [&](const std::string& c) { notices.push_back(c); };
    const ItemEnginePorts old = SetItemEnginePorts(ports);
    const SubWinPort oldWin = SetSubWinPort({});
    const JungLmeAt oldJung = SetJungLmeAt({});
    TProjInfo p;
    EXPECT_FALSE(SubWinOpen());
    EXPECT_FALSE(InitSubWin("P", "", 0, SubWinChildPick, ""));
    SubWinAddRecord();
    EXPECT_FALSE(InitJungLmeAt(p, "M1"));
    // Four calls leave three notices, two for the window and one for the base data, so one of the
    // window calls answers without a notice.
    EXPECT_EQ(notices, (std::vector<std::string>{"보조화면", "보조화면", "중기기초자료"}));

    std::string calls;
    SubWinPort win;
    win.isOpen = [] { return true; };
    win.initSubWin = [&](const std::string& proj, const std::string& key, int cls, int mode,
                         const std::string& tag) {
        // The class 1 and the mode 4 run together as digits, giving PK14SU; for the call below.
        calls += proj + key + std::to_string(cls) + std::to_string(mode) + tag + ";";
        return true;
    };
    win.addRecord = [&] { calls += "add;"; };
    SetSubWinPort(win);
    SetJungLmeAt([&](TProjInfo&, const std::string& code) {
        calls += "jung " + code + ";";
        return true;
    });
    EXPECT_TRUE(SubWinOpen());
    EXPECT_TRUE(InitSubWin("P", "K", 1, SubWinTakeOffPick, "SU"));
    SubWinAddRecord();
    EXPECT_TRUE(InitJungLmeAt(p, "M1"));
    EXPECT_EQ(calls, "PK14SU;add;jung M1;");
    // Still the three from before: a filled slot gives no notice.
    EXPECT_EQ(notices.size(), 3u);

    // The installed lambdas refer to this test's locals, so the old slots must be back before it
    // returns.
    SetSubWinPort(oldWin);
    SetJungLmeAt(oldJung);
    SetItemEnginePorts(old);
}
