/*
 * Keeps the last text of each status section and passes it on to the installed sink, so StatusText
 * answers the same with or without one.
 */
#include "panellayer/statusnotice.h"

#include <array>

namespace vyn {

namespace {

StatusSink g_sink;
std::array<std::string, StatusPanelCount> g_texts;

} // namespace

StatusSink SetStatusSink(StatusSink sink) {
    StatusSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void SetStatusText(int panel, const std::string& text) {
    if (panel < 0 || panel >= StatusPanelCount) return;
    g_texts[static_cast<size_t>(panel)] = text;
    // The text is stored before the sink runs, so a sink that calls StatusText already gets the
    // new one.
    if (g_sink) g_sink(panel, text);
}

const std::string& StatusText(int panel) {
    static const std::string none;
    if (panel < 0 || panel >= StatusPanelCount) return none;
    return g_texts[static_cast<size_t>(panel)];
}

std::string NotReadyText(const std::string& caption) {
    return caption + ": 준비 중인 기능입니다.";
}

void ShowNotReady(const std::string& caption) {
    SetStatusText(StatusPanelHint, NotReadyText(caption));
}

} // namespace vyn
