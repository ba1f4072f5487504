#pragma once
// Where the work windows stand: two columns of up to ColumnSize windows each
// and the list of windows not shown. Windows are numbered 1 and 2 here; 0 is
// an empty place. Each window's position in its column is its screen sort
// number.

#include <array>
#include <string>

namespace vyn {

class ColumnModel {
public:
    static constexpr int ColumnSize = 2;
    static constexpr int WindowCount = 2;

    // Window 1 alone in the left column, window 2 free.
    ColumnModel();

    // Positions 1..ColumnSize; 0 for an empty place.
    int Left(int pos) const { return left_.at(static_cast<size_t>(pos - 1)); }
    int Right(int pos) const { return right_.at(static_cast<size_t>(pos - 1)); }
    int Free(int pos) const { return free_.at(static_cast<size_t>(pos - 1)); }
    int ScreenSort(int window) const { return sort_.at(static_cast<size_t>(window - 1)); }
    bool InLeft(int window) const;
    bool InRight(int window) const;
    bool Shown(int window) const { return InLeft(window) || InRight(window); }
    // Windows of a column up to its first empty place.
    int LeftCount() const;
    int RightCount() const;

    enum class OpenResult { NoFreeWindow, Placed, NotPlaced };
    // Places the first free window beside `from` as cDir says ("TR", "TL",
    // "BR", "BL"); the placed window's number goes to placed.
    OpenResult Open(int from, const std::string& cDir, int& placed);

    enum class CloseResult { Refused, Closed, NotShown };
    // Refused for the first window of the left column (or the only left one).
    CloseResult Close(int window);

private:
    using Column = std::array<int, ColumnSize>;
    void InsertAt(Column& column, int pos, int window);
    Column left_{}, right_{}, free_{};
    std::array<int, WindowCount> sort_{};
};

// The height of each later window of a column: total / count rounded to the
// nearest integer, halves to even; 0 for an empty column.
int ColumnShare(int total, int count);

} // namespace vyn
