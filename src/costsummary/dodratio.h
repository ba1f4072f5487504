#pragma once
// The overhead-rate wizard without its window: the pages of one list each
// (year, sector, scale, period, kind, grade, type), the choices kept when a
// page is left forward and forgotten when it is left backward, and the rates
// of the chosen combination read from a yearly rate table RATE<year>.DBF of
// the SYSCOM folder.

#include <memory>
#include <string>
#include <vector>

#include "costsummary/autojib.h"

namespace vyn {

class TVynTable;

// What the wizard's grid and buttons show.
struct DodRatioPage {
    std::string title;
    // Rows of cells: one visible column on the list pages (text, code in
    // cell 1, rate in cell 3); label, value and unit on the last page.
    std::vector<std::vector<std::string>> rows;
    int columns = 1;  // 1, or 4 on the last page
    int selected = 0; // the row the grid selects
    std::string forwardText = "다음 ";
    bool previousEnabled = false;
};

class TDodRatio {
public:
    // The rate tables are looked for in `syscomFolder`.
    explicit TDodRatio(std::string syscomFolder);
    ~TDodRatio();
    TDodRatio(const TDodRatio&) = delete;
    TDodRatio& operator=(const TDodRatio&) = delete;

    void SetItemCode(const std::string& code) { itemCode_ = code; }
    const std::string& ItemCode() const { return itemCode_; }

    // Shows step 1.
    void Start();
    // "다음" with the grid's current row: keeps the page's choice and shows
    // the next page. False when the wizard closes (the "종료" of an empty
    // year list, or "반영하기" on the last page: `Rates().applied` set).
    bool Forward(int row);
    // "이전": forgets the choice of the page left and shows the page before.
    void Previous();

    int Step() const { return step_; }
    const DodRatioPage& Page() const { return page_; }
    const OverheadRates& Rates() const { return rates_; }
    const std::string& Key() const { return key_; }
    const std::string& FileName() const { return fileName_; }

    // The key of a rate record: the trimmed codes joined, padded with blanks
    // to five characters when shorter.
    static std::string RateKey(const std::string& sector, const std::string& scale,
                               const std::string& period, const std::string& kind);

private:
    void Show(bool forward);
    void SetYear();
    // Opens the year's table, its index built first when it has none; false
    // with `faultLine` (a line break, the file that failed and why, or
    // empty) when it cannot be.
    bool OpenTable(std::string& faultLine);
    void FillList(const char* title, const char* list, const char* rateField);
    void SetGabji();
    std::string Cell(int row, int col) const;

    std::string folder_, itemCode_;
    std::unique_ptr<TVynTable> table_;
    int step_ = 1;
    std::string fileName_, sector_, scale_, period_, kind_, key_;
    double gradeRate_ = 0, sectorRate_ = 0, typeRate_ = 0;
    DodRatioPage page_;
    OverheadRates rates_;
};

inline constexpr const char* NoRateFileText = "제경비율표 화일이 없습니다!";

} // namespace vyn
