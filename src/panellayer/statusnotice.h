#pragma once
// The main window's status bar as panels and windows reach it.
//
// Four sections: 0 the current project's name, 1 its class, 2 hints and
// notices, 3 the selection count. The main window installs a sink that
// paints them; without one (headless runs, tests) the texts are only kept.

#include <functional>
#include <string>

namespace vyn {

inline constexpr int StatusPanelCount = 4;
inline constexpr int StatusPanelHint = 2;

// CP949 text into a status section 0..3 (others are ignored).
using StatusSink = std::function<void(int panel, const std::string& text)>;
// Installs the sink (empty: none) and returns the one replaced.
StatusSink SetStatusSink(StatusSink sink);

void SetStatusText(int panel, const std::string& text);
// The text last put into a section ("" for another number).
const std::string& StatusText(int panel);

// The notice of a command whose window is not built yet: the caption
// followed by ": 준비 중인 기능입니다." in section 2.
void ShowNotReady(const std::string& caption);
std::string NotReadyText(const std::string& caption);

} // namespace vyn
