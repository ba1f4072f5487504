#pragma once
// Colours as the tables and settings store them: Windows TColor integers,
// blue in the high byte (BGR), with the high byte 0xFF marking a system colour.
// Every conversion to a QColor goes through VynColor.

#include <QColor>
#include <cstdint>

namespace vyn {

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor VynSystemColor(int index) {
    return static_cast<TColor>(0xFF000000u | index);
}
constexpr TColor clWindow = VynSystemColor(5);
constexpr TColor clWindowText = VynSystemColor(8);
constexpr TColor clHighlight = VynSystemColor(13);
constexpr TColor clHighlightText = VynSystemColor(14);
constexpr TColor clBtnFace = VynSystemColor(15);
constexpr TColor clBtnShadow = VynSystemColor(16);
constexpr TColor clBtnHighlight = VynSystemColor(20);

// The QColor of a stored colour. System colours take the fixed values of the
// standard Windows scheme so that screens and printouts look the same on
// every desktop theme.
QColor VynColor(TColor c);

// The stored form of a QColor (always a plain BGR value).
TColor VynBgr(const QColor& c);

} // namespace vyn
