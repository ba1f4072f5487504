#pragma once
// The equipment-cost calculation basis of a project (JUNG.DBF, one record):
// its 39 fields as data, the values an editor shows and writes, the check of
// the quantity and hourly-wage formulas, the editor's session on the table
// (held exclusively from preparation to save) and copying the values of
// another open project.

#include <array>
#include <string>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

class TProjInfo;

enum class JungKind { Number, Formula, Decimal };
// The editor page a field is on: expense, labour or material.
enum class JungPage { Expense = 1, Labour = 2, Material = 3 };

struct JungField {
    const char* name;
    JungKind kind;
    JungPage page;
};

inline constexpr int JungFieldCount = 39;
// The fields in table order.
const std::array<JungField, JungFieldCount>& JungFields();
// Index of a field (any letter case), -1 when it is none of the 39.
int JungFieldIndex(const std::string& name);

// The editor's buffer: numbers and decimals in `number`, formulas in `text`.
struct JungValues {
    std::array<double, JungFieldCount> number{};
    std::array<std::string, JungFieldCount> text;
    double& Number(const std::string& name) { return number[size_t(JungFieldIndex(name))]; }
    std::string& Text(const std::string& name) { return text[size_t(JungFieldIndex(name))]; }
};

// Puts the values of the current record into v for every field the table
// has (fields it lacks keep their values): formulas trimmed, a decimal
// setting outside 0..3 as 0.
void ReadJungValues(xbase::Table& table, JungValues& v);
// Writes every field the table has into the current record and commits;
// false (nothing written) when the engine refuses.
bool WriteJungValues(xbase::Table& table, const JungValues& v);

// Evaluates the three quantity formulas (SANG, JUNG, KWAN and KAM at 1)
// and then the six hourly-wage formulas on the shared evaluator: the index
// of the first that does not evaluate, -1 when all do.
int CheckJungFormulas(const JungValues& v);

// The editor's hold on a project's JUNG.DBF.
class TJungBasis {
public:
    // Registers the common formula functions, makes sure the table exists in
    // the current structure and opens it exclusively (a refusal shows the
    // shared message): false when it cannot be held.
    bool Init(TProjInfo& project);
    // The values of folder's JUNG.DBF: the project's own, or another
    // folder's read shared while the project's table is let go. A folder
    // without the table shows "<program folder>\SYSCOM에 JUNG.DBF 화일이
    // 없습니다." and gives the project's own values. The project's table is
    // held again afterwards when it can be; false when no values were read.
    bool Display(const std::string& folder, JungValues& v);
    // Display of the template in the program's SYSCOM folder.
    bool DisplayTemplate(JungValues& v);

    enum class Save { Saved, BadFormula, Refused };
    // Checks the formulas (badField: the faulty one), writes the record,
    // lets the table go, clears the evaluator's variables and reloads the
    // project's decimal settings. A table that could not be held again is
    // reopened first; when that is refused nothing is written (Refused) and
    // the session stays as it was.
    Save Commit(const JungValues& v, int& badField);
    void Close();
    bool Holding() const { return table_.Active(); }
    const std::string& Folder() const { return folder_; }

private:
    bool Hold();
    TProjInfo* project_ = nullptr;
    std::string folder_;
    TVynTable table_;
};

// The codes of the open projects other than current, slot order, stopping at
// the first empty slot.
std::vector<std::string> JungCopySources(const TProjInfo& current);
// Preparation of the copy dialog: false after "갱신해올 대상이 없습니다." when
// fewer than two projects are open.
bool PrepareJungCopy(const TProjInfo& current, std::vector<std::string>& codes);
// Reads the values of the open project named code into v (fields its table
// lacks stay as they are). False after "복사해올 프로젝트를 선택하십시오." or
// "선택된 프로젝트에는 중기사용료 산출 기초가 없습니다.".
bool JungCopyFrom(const std::string& code, JungValues& v);

} // namespace vyn
