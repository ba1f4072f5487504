#pragma once
// What the cost summary window starts but does not own: the automatic
// builder of the sheet and the older builder, the main window's quiet bill
// calculation and its refresh. Their subsystems fill the slots at start-up;
// tests use fakes. An empty builder slot says "…: 준비 중인 기능입니다." in the
// status bar and builds nothing.

#include <functional>
#include <string>

namespace vyn {

class TProjInfo;

struct JibBuilderPort {
    // The current builder: prepares on the project (false stops), then runs
    // modally for the caller's bill item; true when it applied its result.
    std::function<bool(TProjInfo& project)> prepareAuto;
    std::function<bool(TProjInfo& project, const std::string& headCode)> runAuto;
    // The older builder: true when it built the sheet.
    std::function<bool(TProjInfo& project)> runOlder;
    // The main window's quiet bill calculation (false: it has shown the errors).
    std::function<bool()> calcBillForSummary;
    // The main window's refresh after the builder changed the bill.
    std::function<void()> refreshMain;
};

JibBuilderPort SetJibBuilderPort(JibBuilderPort port);
JibBuilderPort& JibBuilders();

inline constexpr const char* CaptionAutoBuilder = "총괄집계장 자동작성";
inline constexpr const char* CaptionOlderBuilder = "총괄집계장자동작성(예전)";
inline constexpr const char* OlderBuilderDoneText =
    "집계표 자동작성을 실행한 후  사용자가 알맞게\n편집을 해야 합니다.";

// The runs the window's two builder buttons start; each ends with the sheet
// normalised and calculated through `afterBuild` when the builder wrote it.
// False when nothing was built. `afterBuild(announce)`: false when the
// calculation only follows what the preparation took out of the sheet (the
// builder closed without applying), so that it ends without a notice.
using JibAfterBuild = std::function<void(bool announce)>;
bool RunAutoBuilder(TProjInfo& project, const std::string& headCode,
                    const std::function<void()>& refreshPanel, const JibAfterBuild& afterBuild);
bool RunOlderBuilder(TProjInfo& project, const std::function<void()>& refreshPanel,
                     const JibAfterBuild& afterBuild);

} // namespace vyn
