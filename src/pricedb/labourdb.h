#pragma once
// The labour price database window without its widgets: the labour source a
// project names, copies of marked labour and catalogue codes into LCODE (or
// JLME), the update of one target from the row the user points at, and the
// window's marks and targets.

#include <string>
#include <string_view>
#include <vector>

#include "core/vyntable.h"
#include "pricedb/bulkupdate.h"
#include "pricedb/codemarks.h"
#include "resources/rescopy.h"

namespace vyn {

class TProjInfo;

// The project's labour price table and its price field; prices is nullptr
// when the project names no labour database or it is not found.
struct TLabourSource {
    TVynTable* prices = nullptr;
    std::string priceField; // "F_CS" + F_DBFLD
    std::string column;     // F_DBFLD
    bool userBook = false;  // LdbUser.Dbf (with a unit column)
    double Price() const;   // of the current row
};
// Looks the project's F_LADB1 up among the user books, then among the
// periods (with F_LADB2); quiet.
TLabourSource ResolveLabourSource(const TProjInfo& project, const TLabourDbTables& tables = {});

// Copies the marked codes (labour database codes or catalogue codes) into
// the target table under the conditions: an existing row is updated, a new
// one appended. Rows that cannot be written go to the error list.
bool CopyLabourFromDb(TProjInfo& project, TVynTable& siCode, TVynTable& mappingL, bool noDb,
                      bool jlme, int& updated, int& copied, const TLabourSource& source,
                      const std::vector<std::string>& selection, const CopyConditions& cond);

// Updates the target row `targetCode` from the current row of the labour
// page (`labourPage`: the labour price table) or of the catalogue. False
// when the target is missing or the row could not be written.
bool UpdateLabourTarget(TProjInfo& project, TVynTable& pageRow, bool labourPage,
                        TVynTable& mappingL, bool jlme, const TLabourSource& source,
                        const std::string& targetCode, const CopyConditions& cond, int& updated);

struct TLaDbTarget {
    std::string code, des, size, code2, status;
};

enum class TLaDbShown { Labour, Facility };

// The window's state.
class TLaDbSession {
public:
    TProjInfo* project = nullptr;
    bool jlme = false, noDb = false, updateMode = false, changed = false;
    std::vector<TLaDbTarget> targets;
    int targetIndex = 1;
    bool prevEnabled = true, nextEnabled = true;
    std::string targetLine, targetStatus, dbLine;
    TCodeMarks marks;
    TLabourSource source;
    TLabourDbTables tables;
    TVynTable siCode, mappingL;
    int copied = 0, updated = 0;

    // Opening: the no-DB warning, the update question and the targets.
    bool InitLabourDb(TProjInfo& proj, const std::vector<std::string>& selected, bool jlmeMode);
    // Showing: the source, the catalogue (of `syscom`) limited to the
    // labour codes. False after the message when a catalogue table is
    // missing (the window stays open without catalogue data).
    bool Prepare(const std::string& syscom);
    // n > 0 shows target n; 0 steps by "PREV" / "NEXT".
    TLaDbShown SetUpdate(int n, std::string_view direction);
    // Copy (copy mode) or update of the current target from the current row
    // of the page; true when the window closes.
    bool Copy();
    bool Update(bool labourPage);
    // " 시설자재코드 : ..." / "노임DB코드 : ..." of the current row.
    std::string MappedCode(bool labourPage);
    // Find on the catalogue page: rows whose job title holds `word`.
    struct Found {
        std::string code, des, size, unit;
    };
    std::vector<Found> FindFacility(const std::string& word);
    // A user book on the labour page (the find dialog searches the common
    // labour prices): the codes of the rows whose name or size holds the
    // word, the table at the first of them; none: "조건에 맞는 데이타가
    // 없습니다." and the table where it was.
    std::vector<std::string> FindLabourRows(const std::string& word);

private:
    TLaDbShown shown_ = TLaDbShown::Facility;
    bool AskConditions(bool update, CopyConditions& cond);
};

} // namespace vyn
