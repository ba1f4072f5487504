#include "costsummary/jibports.h"

#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {
JibBuilderPort& Port() {
    static JibBuilderPort port;
    return port;
}
} // namespace

JibBuilderPort SetJibBuilderPort(JibBuilderPort port) {
    JibBuilderPort old = std::move(Port());
    Port() = std::move(port);
    return old;
}

JibBuilderPort& JibBuilders() {
    return Port();
}

bool RunAutoBuilder(TProjInfo& project, const std::string& headCode,
                    const std::function<void()>& refreshPanel, const JibAfterBuild& afterBuild) {
    JibBuilderPort& p = Port();
    if (!p.prepareAuto || !p.runAuto) {
        ShowNotReady(CaptionAutoBuilder);
        return false;
    }
    if (!p.prepareAuto(project)) return false;
    if (p.calcBillForSummary && !p.calcBillForSummary()) return false;
    if (refreshPanel) refreshPanel();
    if (!p.runAuto(project, headCode)) {
        // The preparation may have taken an earlier application out of the
        // sheet: its totals are worked out again even when nothing new was
        // applied; the user asked for no calculation, so none is announced.
        if (afterBuild) afterBuild(false);
        return false;
    }
    if (p.refreshMain) p.refreshMain();
    if (p.calcBillForSummary && !(p.calcBillForSummary() && p.calcBillForSummary())) return true;
    if (refreshPanel) refreshPanel();
    if (afterBuild) afterBuild(true);
    return true;
}

bool RunOlderBuilder(TProjInfo& project, const std::function<void()>& refreshPanel,
                     const JibAfterBuild& afterBuild) {
    JibBuilderPort& p = Port();
    if (!p.runOlder) {
        ShowNotReady(CaptionOlderBuilder);
        return false;
    }
    if (!p.runOlder(project)) return false;
    if (refreshPanel) refreshPanel();
    ShowMessage(MsgKind::Warning, OlderBuilderDoneText, "");
    if (afterBuild) afterBuild(true);
    return true;
}

} // namespace vyn
