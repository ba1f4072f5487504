/*
 * Keeps which of the two windows stands where: a left and a right column, a queue of windows not
 * shown, and sort_, the reverse map from a window to its position. Open takes the head of the
 * queue and InsertAt puts it into a column, while Close takes a window out and queues it again.
 * The columns and the queue stay packed, with zeros only at the end, and LeftCount, RightCount and
 * the tests of the first element depend on that. Each move in a column also updates sort_.
 */
#include "mainwindow/columnmodel.h"

#include <cmath>

namespace vyn {

ColumnModel::ColumnModel() {
    left_[0] = 1;
    free_[0] = 2;
    sort_ = {1, 0};
}

bool ColumnModel::InLeft(int window) const {
    // Asking for window 0 matches an empty place, so the answer then is false and not "shown".
    for (int w : left_)
        if (w == window) return window != 0;
    return false;
}

bool ColumnModel::InRight(int window) const {
    for (int w : right_)
        if (w == window) return window != 0;
    return false;
}

int ColumnModel::LeftCount() const {
    int n = 0;
    while (n < ColumnSize && left_[static_cast<size_t>(n)] != 0)
        ++n;
    return n;
}

int ColumnModel::RightCount() const {
    int n = 0;
    while (n < ColumnSize && right_[static_cast<size_t>(n)] != 0)
        ++n;
    return n;
}

void ColumnModel::InsertAt(Column& column, int pos, int window) {
    // Shifts from the end down so that no window is overwritten before it has been copied. Putting
    // window 2 at position 1 of {1, 0} gives {2, 1}, and sort_ becomes {2, 1}.
    for (int p = ColumnSize; p > pos; --p) {
        int& to = column[static_cast<size_t>(p - 1)];
        to = column[static_cast<size_t>(p - 2)];
        if (to) sort_[static_cast<size_t>(to - 1)] = p;
    }
    column[static_cast<size_t>(pos - 1)] = window;
    sort_[static_cast<size_t>(window - 1)] = pos;
}

ColumnModel::OpenResult ColumnModel::Open(int from, const std::string& cDir, int& placed) {
    placed = 0;
    if (free_[0] == 0) return OpenResult::NoFreeWindow;
    const int n = free_[0];
    // ScreenSort throws for a number outside 1 to WindowCount, so `from` must be a real window.
    const int k = ScreenSort(from);
    Column& own = InLeft(from) ? left_ : right_;
    const bool top = cDir == "TR" || cDir == "TL";
    const bool bottom = cDir == "BR" || cDir == "BL";
    if (!top && !bottom) return OpenResult::NotPlaced;
    if (right_[0] != 0) {
        if (k + (bottom ? 1 : 0) > ColumnSize) return OpenResult::NotPlaced;
        // With a right column in use, the new window joins the column of `from` and only top or
        // bottom counts. "T" takes the position of `from` and pushes it down; "B" takes the next
        // one.
        InsertAt(own, top ? k : k + 1, n);
    } else if (cDir == "TR" || cDir == "BR") {
        InsertAt(right_, 1, n);
    } else {
        if (k + (bottom ? 1 : 0) > ColumnSize) return OpenResult::NotPlaced;
        InsertAt(left_, top ? k : k + 1, n);
    }
    // Moves the queue up by one so that its head is again the next free window, or 0 when none is
    // left.
    for (int p = 0; p + 1 < ColumnSize; ++p)
        free_[static_cast<size_t>(p)] = free_[static_cast<size_t>(p + 1)];
    free_[ColumnSize - 1] = 0;
    placed = n;
    return OpenResult::Placed;
}

ColumnModel::CloseResult ColumnModel::Close(int window) {
    // The left column must never become empty, and its first window cannot be closed even when
    // another stands below it.
    if (InLeft(window) && (left_[1] == 0 || left_[0] == window)) return CloseResult::Refused;
    Column* column = InLeft(window) ? &left_ : InRight(window) ? &right_ : nullptr;
    if (!column) return CloseResult::NotShown;
    for (int& f : free_)
        if (f == 0) {
            f = window;
            break;
        }
    sort_[static_cast<size_t>(window - 1)] = 0;
    int pos = 0;
    while ((*column)[static_cast<size_t>(pos)] != window)
        ++pos;
    // Closes the gap by moving later windows up one place; p is zero-based, so the new sort number
    // is p + 1.
    for (int p = pos; p + 1 < ColumnSize; ++p) {
        int& to = (*column)[static_cast<size_t>(p)];
        to = (*column)[static_cast<size_t>(p + 1)];
        if (to) sort_[static_cast<size_t>(to - 1)] = p + 1;
    }
    (*column)[ColumnSize - 1] = 0;
    return CloseResult::Closed;
}

// For a total of 5 and a count of 2 the share is 2, and for 7 and 2 it is 4.
int ColumnShare(int total, int count) {
    if (count <= 0) return 0;
    return static_cast<int>(std::nearbyint(static_cast<double>(total) / count));
}

} // namespace vyn
