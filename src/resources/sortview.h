#pragma once
// The sort view: the list items of one job, or the codes of one resource or
// take-off table, sorted by code, by name or (unit-price and equipment-cost
// analyses) by sheet number, over a snapshot: the project's table is copied
// to "TBLSORT.DBF" in the work folder and indexed there, so the project's own
// indexes and data never change.

#include <string>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

struct SortClassInfo {
    int table = -1;                   // the project table copied
    std::string caption;              // "내역서 정렬" ...
    std::vector<std::string> orders;  // "코 드", "명 칭"[, "번 호"]
    std::vector<std::string> subsets; // "전 체"[, "호 표", "산 근", "별 표"]
    bool numbered = false;            // the grid with the calculated sheet number
};
// False for a class without a sort view.
bool SortClassOf(int codeClass, SortClassInfo& info);

// The calculated sheet number of a row (class 1 unit-price, 2 equipment cost).
std::string SortNoText(int codeClass, const std::string& tf, const std::string& tfno,
                       const std::string& tfnos);

// Work file names.
inline constexpr const char* SortWorkDbf = "TBLSORT.DBF";
inline constexpr const char* SortWorkCdx = "TBLSORT.CDX";

class SortView {
public:
    SortView() = default;
    SortView(const SortView&) = delete;
    SortView& operator=(const SortView&) = delete;

    // Deletes the old work files, copies the class's table (its DBF alone)
    // to the work folder and puts the project table back on its first tag.
    // A failure says so ("정렬 작업화일을 ...") and answers false: no view.
    bool InitSort(TProjInfo& project, int codeClass);
    // Opens the work table alone, builds the tags CODE, DES (and NO for the
    // numbered classes) and selects CODE. False, with a message, when it
    // cannot be opened.
    bool SetTable();

    int CodeClass() const { return class_; }
    const SortClassInfo& Info() const { return info_; }
    TVynTable& Table() { return table_; }

    int Order() const { return order_; }   // item of 방법: 0 코드, 1 명칭, 2 번호
    int Subset() const { return subset_; } // item of 대상: 0 전체, 1 호표, 2 산근, 3 별표
    // A change of 방법: 번 호 with 전 체 switches the subset of unit-price
    // analyses to 호 표 first.
    void SelectOrder(int item);
    // A change of 대상: 전 체 while sorted by 번 호 switches the order of
    // unit-price analyses back to 코 드 first; then the filter.
    void SelectSubset(int item);

    // The code of the current row (to jump to), "" when none.
    std::string CurrentCode();
    // Display rows of the current order and filter: code, [no,] name, size.
    std::vector<std::vector<std::string>> Rows();

private:
    void ApplyOrder();
    void ApplySubset();

    TProjInfo* project_ = nullptr;
    int class_ = -1;
    SortClassInfo info_;
    TVynTable table_;
    int order_ = 0;
    int subset_ = 0;
};

} // namespace vyn
