#pragma once
// The facility-material code catalogue window without its widgets: classes,
// code groups and codes of SICODE, copies of marked codes into GCODE (table
// index 8) or JLME (12, and 5), updates of the caller's rows, and the labour
// price of the labour facility codes.

#include <string>
#include <string_view>
#include <vector>

#include "core/vyntable.h"
#include "pricedb/codemarks.h"
#include "pricedb/copycdt.h"
#include "pricedb/labourdb.h"
#include "pricedb/madbcopy.h"

namespace vyn {

class TProjInfo;
struct RowEdit;

struct TSICodeTarget {
    std::string key; // the caller's code padded to 12
    std::string scode, des, size, qunit, status;
};

enum class TSICodeLayout { TreeAndGroups = 1, Groups = 2, Codes = 3 };

class TSICodeSession {
public:
    TProjInfo* project = nullptr;
    int tableIndex = 8;
    TLabourSource labour; // prices of the project's labour database
    TLabourDbTables labourTables;
    bool updateMode = false, changed = false;
    std::vector<TSICodeTarget> targets;
    int targetIndex = 1;
    bool prevEnabled = true, nextEnabled = true;
    std::string targetLine, targetStatus;
    TCodeMarks marks;
    TMaDbCdtMemory memory; // 계속적용 of this window
    TVynTable siClass, siCode, siCdmk, mappingL;
    std::string lastWord;
    int copied = 0, updated = 0;

    // Opening: the update question, the catalogue tables of `syscom` (a
    // missing one: its message and false) and the targets.
    bool SetInit(TProjInfo& proj, const std::vector<std::string>& selected, int index);
    bool SetInit(TProjInfo& proj, const std::vector<std::string>& selected, int index,
                 const std::string& syscom);
    // The table copies and updates write: GCODE for 8, JLME otherwise.
    int TargetTable() const;

    // The class tree (8 and 12; 12 with the node "중기").
    TClassNode Tree();
    // Rows of the group grid at `level` (0: the equipment groups; 1 root;
    // 2 a top class; 3 a subclass); `path` gets the path line. Empty with
    // `unchanged` set when the level lists nothing and stays as it was.
    std::vector<TClassRow> ListGroups(int level, const TClassNode& node, const TClassNode* parent,
                                      std::string& path, bool& unchanged);
    // Limits the catalogue to a group ("CDMK") or one found code ("L").
    void OpenGroupRow(const TClassRow& row);
    // Find: groups or labour codes holding `word`; `header` gets the title.
    std::vector<TClassRow> FindInCatalogue(const std::string& word, std::string& header);

    // The labour price of a labour facility code; 0 when there is none.
    double LabourPrice(const std::string& code);

    // n > 0 shows target n, 0 steps by "PREV"/"NEXT"; true when the code
    // grid shows the target's catalogue row.
    bool SetUpdate(int n, std::string_view direction);
    // Copy of the marks (copy mode) or update of the current target from the
    // current catalogue row; true when the window closes.
    bool Copy();
    bool Update();

private:
    bool shownCodes_ = false;
    bool AskConditions(bool update, CopyConditions& cond);
    // F_LA1 of the row being edited: the unit check and conversion; false
    // when cancelled.
    bool PriceWithUnit(RowEdit& row, const std::string& targetUnit, const std::string& line,
                       double price);
};

} // namespace vyn
