/*
 * Converts between stored BGR integers and QColor: a high byte of 0xFF selects a fixed colour by
 * the low byte, and other values are unpacked byte by byte.
 */
#include "controls/colors.h"

namespace vyn {

QColor VynColor(TColor c) {
    const uint32_t u = static_cast<uint32_t>(c);
    if ((u & 0xFF000000u) == 0xFF000000u) {
        switch (u & 0xFFu) {
        case 5:
            return QColor(0xFF, 0xFF, 0xFF); // window
        case 8:
            return QColor(0, 0, 0); // window text
        case 13:
            return QColor(0x00, 0x78, 0xD7); // highlight
        case 14:
            return QColor(0xFF, 0xFF, 0xFF); // highlight text
        case 15:
            return QColor(0xF0, 0xF0, 0xF0); // button face
        case 16:
            return QColor(0xA0, 0xA0, 0xA0); // button shadow
        case 20:
            return QColor(0xFF, 0xFF, 0xFF); // button highlight
        default:
            return QColor(0xF0, 0xF0, 0xF0);
        }
    }
    // The lowest byte is red: clMaroon, 0x000080, gives red 128, green 0, blue 0.
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// Alpha is dropped, leaving the high byte 0, so the result cannot read back as a system colour.
TColor VynBgr(const QColor& c) {
    return static_cast<TColor>(uint32_t(c.red()) | (uint32_t(c.green()) << 8) |
                               (uint32_t(c.blue()) << 16));
}

} // namespace vyn
