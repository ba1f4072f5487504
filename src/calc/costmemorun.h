#pragma once
// The state of the running calculation-basis memo, shared by the
// interpreter (costmemo.cpp) and its listing (costmemolist.cpp). One memo
// runs at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/calcvars.h"
#include "calc/memotranslate.h"
#include "calc/vqmacro.h"

namespace vyn {

class TProjInfo;
class TVynTable;
class MemoStream;

// A statement of a memo line held for the evaluator: its expression, and
// for a target of one plain name that name, its slot and what it is; its
// further targets prepared the same way (each with its text).
struct PreparedStatement {
    TVqMacro::Formula expression;
    std::string target; // a further target's text
    std::vector<PreparedStatement> further;
    bool plain = false;
    bool reserved = false;   // a name no memo may assign
    bool internal = false;   // an internal name, never kept
    bool selfAssign = false; // the name is the statement's expression: nothing to set
    bool part = false;       // the target begins with MA, LA or EQ (in any case)
    // Whether the target is a field call, as worked out while the field
    // call prefixes had the change count `fieldCallAt` (0: not yet).
    bool fieldCall = false;
    uint64_t fieldCallAt = 0;
    std::string name;
    TVqMacro::Slot slot;
    // A target "name+" (summing): the name, the formula of the sum, that of
    // the name's call, and whether the name is a field call (worked out as
    // fieldCall above).
    bool summing = false;
    std::string summed;
    TVqMacro::Formula sum, summedCall;
    bool summedFieldCall = false;
    uint64_t summedFieldCallAt = 0;
};

// One line of a memo: trimmed, classified, its last translation and the
// statements of that translation held for the evaluator.
struct PreparedLine {
    std::string trimmed;
    MemoLineInfo info;
    MemoLineHint hint;
    std::shared_ptr<const MemoLineStatements> table; // what `statements` were made from
    std::vector<PreparedStatement> statements;
};

// A memo as every run of the same text finds it again (kept by its text).
struct PreparedMemo {
    std::vector<std::string> lines;
    std::vector<PreparedLine> prepared;
};

struct CostMemoRun {
    bool active = false;
    bool takeoff = false; // a take-off memo (EvalQtyMemo)
    TProjInfo* project = nullptr;
    TVynTable* rowTable = nullptr;
    TVynTable* detail = nullptr;
    TVynTable* list = nullptr;
    int codeClass = 0;
    bool listRow = false; // the memo belongs to a list item
    std::string codeKey;  // code padded to 12 (and Seq in 5 for a detail line)
    bool equipment = false;
    int priceDec = 0;           // unit-price decimals parts are cut to
    int amountDec = 0;          // amount decimals
    int partDec[3] = {0, 0, 0}; // amount decimals of MA, LA, EQ in the listing

    std::shared_ptr<PreparedMemo> memo; // the memo running
    const std::vector<std::string>& Lines() const {
        static const std::vector<std::string> none;
        return memo ? memo->lines : none;
    }
    int cur = 0; // current line index
    MemoTranslator tr;
    int result = 0;
    int pendingLine = -1;
    bool assignMode = false;
    MacroValue assignValue;
    bool stopped = false;
    bool ended = false;
    bool firstPass = false;
    bool retry = false;
    bool forwardPass = true;
    bool undefined = false;
    bool firstErrorOnly = false;
    bool reported = false;
    bool procurement = false;
    bool keepVars = false;
    size_t lineKept = 0;
    size_t blockKept = 0;
    double base[3][3] = {};  // base 0..2, parts MA LA EQ
    double carry[4][3] = {}; // levels 2 and 3
    // The evaluator's change count (TVqMacro::Changes) when MATOT ... EQTOT2
    // were last set to the running parts over the bases; while it stays and
    // the bases stay, they hold.
    static constexpr uint64_t kTotalsUnset = ~uint64_t(0);
    uint64_t totalsAt = kTotalsUnset;
    std::vector<std::string>* results = nullptr;
    // Where kept variables go ("M", or "G" for a streamed memo).
    std::vector<TGlobalVar>* keepList = &SavedVarList;
    // A streamed memo: part statements and marks go here (EvalStreamedMemo).
    MemoStream* stream = nullptr;
    const std::string* streamExpr = nullptr; // the expression of the statement being assigned
    int resumeLine = -1; // after a fatal error: where the rest of the memo is read for marks

    // Back to a fresh run, as CostMemoRun{} is, keeping the buffers of the
    // statements (a run starts for every memo). Every member above is set
    // here.
    void Reset();
};

extern CostMemoRun MemoRun;

// Reports the current memo error (MemoErrorCode) for the current line.
void CostErrorText(const std::string& lineText);
// Appends the result lines of memo lines first..last.
void ListCostMemoResults(int first, int last);

// The same for a take-off memo: the code key is the take-off code, class Q,
// and every error is reported.
void QtyErrorText(const std::string& lineText);
// Result lines of a take-off memo: one value (VAL) per line, reference calls
// shown with one decimal trimmed.
void ListQtyMemoResults(int first, int last);

} // namespace vyn
