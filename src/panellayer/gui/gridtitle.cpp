/*
 * Paints the title cells of a grid, choosing the alignment from the text's measured width, and the
 * slot mark in the corner.
 */
#include "panellayer/gui/gridtitle.h"

#include <QPainter>
#include <QString>

namespace vyn {

namespace {
constexpr TColor kTeal = 0x808000;
} // namespace

void DrawGridTitle(QPainter& p, const QRect& rect, const QString& text, TColor top, bool navyOnTeal,
                   TitlePlace place) {
    p.fillRect(rect.adjusted(1, 1, -1, -1), VynColor(top));
    p.setPen(VynColor(navyOnTeal && top == kTeal ? clNavy : clWindowText));
    const QString cap = text.trimmed();
    // Centring a title wider than its cell would cut off its beginning too; drawn from the left it
    // loses only its end.
    const bool wide = p.fontMetrics().horizontalAdvance(cap) > rect.width();
    if (place == TitlePlace::Middle) {
        if (wide)
            p.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, cap);
        else
            p.drawText(rect, Qt::AlignCenter, cap);
    } else if (wide) {
        p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, cap);
    } else {
        p.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, cap);
    }
}

void DrawSlotMark(QPainter& p, const QRect& rect, int slot) {
    p.setPen(VynColor(clRed));
    // Slot 1 gives U+2474, the parenthesised digit one, and slot 7 gives U+247A.
    p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               QString(QChar(0x2473 + slot)));
}

} // namespace vyn
