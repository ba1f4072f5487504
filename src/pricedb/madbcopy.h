#pragma once
// The material price database window without its widgets: the tables it
// opens, the marked rows (MaDbSel.DBF), the update targets and their
// stepping, and the copy/update command that writes database materials or
// facility-material codes into MCODE (or JLME).
//
// Rows are written whole, one at a time: a row that cannot be written (held
// by another user, a failed write) becomes an error entry and is never
// counted; a copy run ends with "CopyErr.Txt" ("복사"), an update with
// "UpdateErr.Txt" ("일괄갱신").

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/vyntable.h"
#include "pricedb/copycdt.h"
#include "pricedb/mpsprice.h"

namespace vyn {

class TProjInfo;

// One project row the update mode steps through.
struct TMaDbTarget {
    std::string code, des, size, code2, status, unit;
};

// Where SetUpdate put the window.
enum class TMaDbShown { Cost, SiCode, Class };

// A node of the class trees: code, name, and for a second-level material
// class the range of lowest classes it covers.
struct TClassNode {
    std::string code, name, from, to;
    std::vector<TClassNode> children;
};

// A row of the class list: its text, the record of its source row and its
// kind ("CLASS1", "CLASS2", "CDMK").
struct TClassRow {
    std::string text;
    uint32_t recno = 0;
    std::string kind;
};

class TMaDbSession {
public:
    TMaDbSession();
    ~TMaDbSession();

    // ---- state read by the window ----
    TProjInfo* project = nullptr;
    bool noDb = true;
    bool jlme = false;
    int targetTable = 0;
    bool updateMode = false;
    std::vector<TMaDbTarget> targets;
    int targetIndex = 1; // 1-based
    bool prevEnabled = true, nextEnabled = true;
    int currentTab = 2; // 1 material database, 2 facility catalogue
    char unitMode = 'E';
    int priceDecimals = 3;
    int bookCount = 0;
    bool changed = false;
    bool copyRunning = false;
    std::string anchor;    // the code left when the marks held exactly one
    std::string dbName;    // F_MADB1 as shown
    TMaDbCdtMemory memory; // 계속적용 of this window
    TMpsPriceDb db;        // run settings and MPSCOST.DBF
    TVynTable siCode, siClass, siCdmk, mapping, selection;
    // The material classes (default: the start-up's MpsClas and MpsCdmk).
    TVynTable* mpsClas;
    TVynTable* mpsCdmk;
    std::string targetLine, targetStatus; // the update strip
    int copied = 0, updated = 0;          // rows written by the last command

    // Prepares the window: asks whether to update the selected codes, opens
    // the catalogue tables of `syscom` and the project's database. False
    // (with the message) when the window cannot run. An update mode that
    // finds none of the codes in the target table opens in copy mode.
    bool Init(TProjInfo& proj, const std::vector<std::string>& selected, bool jlmeMode);
    // The same with the catalogue from another folder (tests).
    bool Init(TProjInfo& proj, const std::vector<std::string>& selected, bool jlmeMode,
              const std::string& syscom, const std::string& workDir);

    // ---- class trees and list ----
    TClassNode FacilityTree();
    TClassNode MaterialTree();
    // Rows of the class list for `node` at `level` (0 root, 1, 2) of tab
    // 1 or 2; `path` gets the path line.
    std::vector<TClassRow> ClassRows(int tab, int level, const TClassNode& node,
                                     const TClassNode* parent, std::string& path);
    // Scopes the grid table of a "CDMK" row; the table shown.
    TVynTable* OpenLowestClass(int tab, uint32_t recno);
    // Find: rows of the lowest classes whose name holds `word`; empty after
    // "조건에 맞는 데이타가 없습니다.".
    std::vector<TClassRow> FindClasses(int tab, const std::string& word);

    // ---- marks (copy mode) ----
    void AddSelect(const std::string& code);
    // AddSelect for each code, as one held run of the selection table.
    void AddSelects(const std::vector<std::string>& codes);
    bool IsSelected(const std::string& code);
    std::vector<std::string> Selected();
    void ClearSelection();
    // Shift+click on the current row of `grid`: the range to the anchor,
    // marked in one held run.
    void SelectRange(TVynTable& grid);

    // ---- update targets ----
    // n > 0 shows target n; n == 0 steps by "PREV" or "NEXT".
    TMaDbShown SetUpdate(int n, std::string_view direction);
    // Where the last SetUpdate put the window (an update steps on by itself).
    TMaDbShown Shown() const { return shown_; }

    // ---- the copy/update command ----
    // Copy mode: every marked row. Update mode: the current target from the
    // current row of the grid of `currentTab`. True when the window closes.
    bool CopyOrUpdate();
    bool CopyRun();
    bool UpdateCurrent();

    // Unit columns and displayed prices of the current MPSCOST.DBF row in
    // the unit mode (book strip): the five prices, their pages and the
    // applied price.
    struct Strip {
        std::array<std::string, 5> page;
        std::array<double, 5> price{};
        double applied = 0;
        std::string linked; // "시설자재코드 : ..." / "MPS 코드 : ..."
    };
    Strip ShowPrices();

private:
    std::map<std::string, std::pair<char, int>> selected_; // code -> unit mode, decimals
    TMaDbShown shown_ = TMaDbShown::Class;
    bool OpenCatalogue(const std::string& syscom);
    bool OpenSelection(const std::string& workDir);
    bool ExistsInTarget(const std::string& code);
    TVynTable& Target();
};

// Price text of the book strip: thousands separators and 3 decimals.
std::string StripPriceText(double value);

} // namespace vyn
