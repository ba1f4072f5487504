#pragma once
// A report font value as the layouts store it, "face|size|width%|colour|
// charset|" (the approval sheet adds "alignment|"), and the sixteen named
// colours the font dialogs offer. CP949 text, no Qt.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vyn::rpt {

struct RptNamedColour {
    uint32_t value;   // 0x00BBGGRR
    const char* name; // "Black", "Maroon", ...
};
// The sixteen colours in the pickers' order.
std::span<const RptNamedColour> RptNamedColours();
// Index of the colour among them; -1 when it is not one of them.
int RptColourIndex(uint32_t colour);

// What the dialogs' sample shows for a value: face (default "굴림체"),
// colour (default 0), height = size × 2 (size default 11) and width =
// (width% div 2) × height / 100 (width% default 80), in pixels.
struct RptFontSample {
    std::string face;
    uint32_t colour = 0;
    int height = 22;
    int width = 8;
};
RptFontSample RptFontSampleOf(std::string_view value);

// The value with its first `parts` parts present ("|" added as needed).
std::string PadRptFontValue(std::string_view value, int parts);
// Replaces part n of the value, adding missing parts first.
void SetRptFontPart(std::string& value, int n, std::string_view text);

// The default character set a new font gets (parts 5 of values stored by
// the dialogs).
inline constexpr int kRptDefaultCharset = 1;

// Approval-sheet alignment in part 6: 0 left, 1 centre, 2 right (upper-
// cased "R" right, "C" centre, anything else left), and the letter stored.
int GabJiAlignIndex(std::string_view value);
const char* GabJiAlignCode(int index);

} // namespace vyn::rpt
