#pragma once
// Where a window of its own goes on the screen: whole and inside the area
// the desktop leaves free (panels excluded), its title bar included.

#include <QRect>

class QWidget;

namespace vyn {

// `frame` moved, and shrunk where it is larger, so that it lies inside `area`.
QRect KeptInside(QRect frame, const QRect& area);

// The window's frame on the screen, title bar included, as the window
// manager has drawn it around the window (the window alone while it has
// not framed it).
QRect FrameOnScreen(const QWidget* window);

// The window centred on the free area of its screen (before or after it is
// shown).
void CentreOnScreen(QWidget* window);

// The window centred on the free area of its screen when it is first shown,
// once its layout has given it its size (in place of Qt's placement over
// the parent window); a window moved before then keeps its place.
void CentreOnScreenWhenShown(QWidget* window);

// Puts the window's frame at `position` (as QWidget::pos() gives it) with
// `size` inside the frame (a saved place and size), kept inside the free
// area of its screen.
void PlaceOnScreen(QWidget* window, const QPoint& position, const QSize& size);

} // namespace vyn
