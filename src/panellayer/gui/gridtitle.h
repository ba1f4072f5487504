#pragma once
// The title row of the work panels' grids: a column title on the grid's
// title colour, and the project slot's number in the corner cell.

#include "controls/colors.h"

class QPainter;
class QRect;
class QString;

namespace vyn {

// Where a title stands in its cell: on the middle line, or 4 pixels below
// the top (the bill panel and the code panels).
enum class TitlePlace { Middle, Top };

// Fills the cell inside its one-pixel frame with the grid's title colour
// `top` and writes the trimmed `text` centred, or from the left when it is
// wider than the cell. The text is navy over a teal title row when
// `navyOnTeal`, the window text colour otherwise.
void DrawGridTitle(QPainter& p, const QRect& rect, const QString& text, TColor top, bool navyOnTeal,
                   TitlePlace place);

// The project slot's number (1..7) circled, in red, at the cell's top left.
void DrawSlotMark(QPainter& p, const QRect& rect, int slot);

} // namespace vyn
