#include "reports/framework/rptfontvalue.h"

#include <array>

#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

namespace {

constexpr std::array<RptNamedColour, 16> kColours{{
    {0x000000, "Black"},
    {0x000080, "Maroon"},
    {0x008000, "Green"},
    {0x008080, "Olive"},
    {0x800000, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {0xC0C0C0, "Silver"},
    {0x0000FF, "Red"},
    {0x00FF00, "Lime"},
    {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},
    {0xFF00FF, "Fuchsia"},
    {0xFFFF00, "Aqua"},
    {0xFFFFFF, "White"},
}};

} // namespace

std::span<const RptNamedColour> RptNamedColours() {
    return kColours;
}

int RptColourIndex(uint32_t colour) {
    for (size_t i = 0; i < kColours.size(); ++i)
        if (kColours[i].value == colour) return static_cast<int>(i);
    return -1;
}

RptFontSample RptFontSampleOf(std::string_view value) {
    RptFontSample s;
    s.face = GetRptField(1, value, "\xB1\xBC\xB8\xB2\xC3\xBC"); // 굴림체
    s.colour = static_cast<uint32_t>(GetRptFieldInt(4, value, 0));
    s.height = GetRptFieldInt(2, value, 11) * 2;
    s.width = (GetRptFieldInt(3, value, 80) / 2) * s.height / 100;
    return s;
}

std::string PadRptFontValue(std::string_view value, int parts) {
    std::string v(value);
    if (!v.empty() && v.back() != '|') v += '|';
    for (int n = CountRptFields(v); n < parts; ++n)
        v += '|';
    return v;
}

void SetRptFontPart(std::string& value, int n, std::string_view text) {
    value = PadRptFontValue(value, n);
    SetRptField(n, value, text);
}

int GabJiAlignIndex(std::string_view value) {
    std::string a = GetRptField(6, value, "");
    for (char& c : a)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return a == "R" ? 2 : a == "C" ? 1 : 0;
}

const char* GabJiAlignCode(int index) {
    return index == 2 ? "R" : index == 1 ? "C" : "L";
}

} // namespace vyn::rpt
