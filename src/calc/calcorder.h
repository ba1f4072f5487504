#pragma once
// Dependency relations and the calculation order of the amount runs.
//
// An item is computed after every item it uses: the child codes of its
// detail lines and the codes its memos reference. The relations are built in
// the work table CCIJ (core/ccij.h, variant with the done column): a pair row
// CC_I = parent, CC_J = child says the parent waits for the child; a ready
// row CC_I = code, CC_J = its order number right-aligned in 12 (so it sorts
// before every pair on tag CC_J). The walk computes the ready codes in
// number order and makes a parent ready when its last pending pair is done;
// pairs still pending at the end wait in a loop.
//
// Everything runs on the rows of the table: no recursion follows the data,
// so chains and loops of any depth end.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ccij.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// Whether a build in mode "CALC" (the class options CalcBill, CalcUnitPrice,
// CalcEquipment) or "BOR" (no equipment codes) follows the code.
bool IsCodeIncluded(const std::string& mode, const std::string& code);

// The codes a memo references, each once, without a "." suffix, sorted.
void AddRelations(const std::string& memoText, std::vector<std::string>& list);

// The references of a memo a parent can wait for: no labour, material or
// expense code (nor the bare letter F) and, with compositeOnly, composite;
// each once, sorted.
std::vector<std::string> MemoRelationCodes(const std::string& memoText, bool compositeOnly);
// Whether MemoRelationCodes keeps the reference `ref` (an AddRelations entry).
bool IsRelationCode(const std::string& ref, bool compositeOnly);

// Appends a pair parent -> reference to the open work table for every
// reference of MemoRelationCodes not yet paired. Sets added when it appended
// one. False when the table refuses a row (listed: the file and why).
bool AddRelationsForCode(const std::string& parentCode, const std::string& memoText,
                         bool compositeOnly, bool& added);

// Builds the relations of the project (allCodes) or of one code and what
// lies below it in the open work table; mode "CALC" or "BOR". singleReady
// (without allCodes) only makes the code ready. False for a blank code, an
// empty start, a damaged memo, when a child or reference is not registered
// (errors 1, 35, 36, reported and the build finished first), or when the
// rows cannot be written to the work table (listed: the file and why).
// With lines, the detail records it walked are listed there per item.
struct RelationLines;
[[nodiscard]] bool BuildCostRelations(const std::string& code, TProjInfo& project, bool allCodes,
                                      bool showProgress, const std::string& mode, bool singleReady,
                                      RelationLines* lines = nullptr);

// The detail lines of each item a relation build followed, by the item's
// key as the build sought it: the table, its order and the records in
// that order.
struct RelationLines {
    // Moved, never copied: the kept references point into refsByText.
    RelationLines() = default;
    RelationLines(RelationLines&&) = default;
    RelationLines& operator=(RelationLines&&) = default;
    RelationLines(const RelationLines&) = delete;
    RelationLines& operator=(const RelationLines&) = delete;

    struct Item {
        int detailIndex = 0;
        int order = 0;
        std::vector<uint32_t> recs;
        // The record a walk of the order stands on after the lines (0: not
        // known, or past the end); set by CoveringLineRuns.
        uint32_t after = 0;
    };
    std::unordered_map<std::string, Item> items;
    // Every line of a detail table (by its index) in the order `order`, where
    // the listed items hold all of them; set by CoveringLineRuns.
    struct Table {
        int order = 0;
        std::vector<uint32_t> recs;
    };
    std::unordered_map<int, Table> tables;
    // The lines of the detail table in its order as it stands, when the
    // listed items hold all of them (nullptr: walk the index).
    const std::vector<uint32_t>* Covering(int detailIndex, TVynTable& detail) const;
    // Every row of a list table (by its index) in the order `order` (by
    // code), as the build walked it for its codes.
    std::unordered_map<int, Table> lists;
    // The rows of the list table in its order as it stands, when the build
    // walked all of them in it (nullptr: walk the index).
    const std::vector<uint32_t>* ListRows(int listIndex, TVynTable& list) const;

    // The references (AddRelations) of the F_MEMO memos read through
    // RowMemoRefs, by table and memo block, when keepMemoRefs (a later pass
    // reads the memos again). No run rewrites F_MEMO, so a block keeps its
    // text while the listing lives.
    bool keepMemoRefs = false;
    // References kept by table and memo block: a list by block number per
    // table (the passes read the blocks about in file order, so a look-up
    // mostly finds its neighbour's place in the cache), blocks far out in a
    // map.
    class KeptMemoRefs {
    public:
        using Refs = std::vector<std::string>;
        const Refs* Find(const void* table, uint32_t block) const;
        // The first references kept for a block stay.
        void Keep(const void* table, uint32_t block, const Refs* refs);
        void Clear() { tables_.clear(); }
        // f(table, block, refs) for every block kept.
        template <class F> void ForEach(F&& f) const {
            for (const OfTable& t : tables_) {
                for (size_t b = 0; b < t.byBlock.size(); ++b)
                    if (t.byBlock[b]) f(t.table, uint32_t(b), *t.byBlock[b]);
                for (const auto& [b, refs] : t.far)
                    f(t.table, b, *refs);
            }
        }

    private:
        // Blocks below this are listed by number.
        static constexpr uint32_t kListed = uint32_t(1) << 22;
        struct OfTable {
            const void* table = nullptr;
            std::vector<const Refs*> byBlock;
            std::unordered_map<uint32_t, const Refs*> far;
        };
        std::vector<OfTable> tables_;
    };
    mutable KeptMemoRefs memoRefs;
    // Set for the last pass that reads the memos: what it reads anew is not
    // kept there.
    bool lastMemoPass = false;
    // The references of each memo text read through RowMemoRefs (memos that
    // say the same, as copied formulas do, are parsed once).
    mutable std::unordered_map<std::string, std::vector<std::string>> refsByText;
};

// The references (AddRelations) of the F_MEMO memo of the row the table
// stands on (none past the end). With `lines`, a text is parsed once; when
// they keep them, a memo is read once: its references are kept there for
// the next read of it.
const std::vector<std::string>& RowMemoRefs(TVynTable& row, const RelationLines* lines);

// Whether the lines of the detail table stand in the code order: the lines
// of a code together from the seek of the code on, the codes' runs in the
// order of their bytes.
bool CodeOrdered(TVynTable& detail);

// Where the listed items of a detail table hold every line of the table in
// the code order: lists those lines in `tables` and sets each item's `after`
// to the first line of the next run in key order (the last run keeps 0).
void CoveringLineRuns(TProjInfo& project, RelationLines& lines);

// Recreates CCIJ in the work folder and builds the whole project in mode
// "CALC" with progress. False (after a message when the table is held by
// another run) when it cannot. With lines, the detail records the build
// walked are listed there per item.
[[nodiscard]] bool OpenCalcOrder(TProjInfo& project, RelationLines* lines = nullptr);

// The amounts of one code (labour, material, expense). False when the code
// could not be built up; an exception is reported and the walk goes on.
using CodeCostFunction = std::function<bool(TProjInfo& project, const std::string& code,
                                            int codeClass, double& la, double& ma, double& eq)>;

// Computes every code of the relations in order, writing F_CALC "Y" and
// (unless F_AUTO is "N") the amounts into its list row. True when every
// code was computed and no pair was left waiting; frees the work table.
[[nodiscard]] bool RunCalcOrder(TProjInfo& project, const CodeCostFunction& computeCode);
// The same with every code taken as of the class fixedClass (the codes of
// the cost-summary sheet are in no table ClassOfCode reads).
[[nodiscard]] bool RunCalcOrder(TProjInfo& project, const CodeCostFunction& computeCode,
                                int fixedClass);
// The same with the code cost build-up (CalcCodeCost, every line); with
// `lines` (a CoveringLineRuns list) the build-up steps by their records.
[[nodiscard]] bool RunCalcOrder(TProjInfo& project, const RelationLines* lines = nullptr);

// While set, the end of a walk that gets through leaves its last write of
// the work table waiting, for a caller that makes the table afresh next
// (the whole-project numbering). DropDeferredWorkRows forgets the rows once
// the table was made afresh in the same place and hands back their block,
// emptied, for the caller's own rows; WriteDeferredWorkRows writes what
// still waits, as the walk would have, and frees the table again (false
// when it could not: an error of the run).
extern bool DeferFinalWorkRows;
std::vector<CalcWorkRow> DropDeferredWorkRows(const std::string& folder, const std::string& name);
[[nodiscard]] bool WriteDeferredWorkRows();

} // namespace vyn
