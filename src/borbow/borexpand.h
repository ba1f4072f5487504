#pragma once
// Result-line expansion: the memo interpreter hands every statement
// assigned to a target beginning with LA, MA or EQ, and every end-of-block
// (".") and heading mark (">", ">>", ">>>"), to the expander of the run's
// mode. A statement's expression is split into additive terms, groups in
// parentheses are multiplied out, and each term becomes one reference and
// a multiplier computed by the evaluator with the reference read as 1.
//
// References (searched in the order LA, MA, EQ; TOT( stands for the
// target's own part): LA("code") a resource or item code (an empty code:
// the owner's own child code), LA(10,20) Seq numbers of the item's lines,
// LA() the memo's part so far, LAUP / LATOT the last heading's block / the
// lines since the last heading, any other name (LAX) the scratch rows
// written earlier under key X. A term without reference is a constant,
// queued as a lump sum "G" of the part (BOR only).
//
// The targets LA, MA, EQ and LA+, MA+, EQ+ queue their terms (run.queue);
// any other such target (LAX, MA_) writes them at once as BORFREE rows under
// the key that follows its first two letters ("+" removed).
//
// BOR: entry texts are keys "code kind = part" ("L001L=M"), "G" Q "=" Q for
// constants, "(" kind "=" Q for LA(), "+"/"-" kind "=" Q for UP / TOT, the
// argument + kind "=" Q for Seq lists. Limits go to the calculation error
// list. BOW: only work-item codes (quoted codes not beginning with L, E, M,
// F or G) and only terms of the statement's own part count; texts carry no
// "=" part; limits go to the calculation error list during a run and are
// shown in message boxes captioned "오류" outside one.
//
// Either way a statement that cannot be expanded adds error 20 naming the
// current detail line.

#include <string>

#include "borbow/borrun.h"

namespace vyn {

class TProjInfo;

void ExpandBorLine(BorRunContext& run, TProjInfo& project, const std::string& target,
                   const std::string& expression, const std::string& ownerKind, int codeClass);
void ExpandBowLine(BorRunContext& run, TProjInfo& project, const std::string& target,
                   const std::string& expression, const std::string& ownerKind, int codeClass);

// The pieces, on the statement context of `run` (target, part, owner ...).
// Parse: fills run.terms; false when the expression cannot be turned into
// terms (too many pieces or terms, a closing factor without its group).
bool ParseBorExpr(BorRunContext& run, const std::string& expression, const std::string& target);
bool ParseBowExpr(BorRunContext& run, const std::string& expression, const std::string& target);
// Appends one result line; false on the overflow of the queue (reported
// once; the memo's later lines are dropped).
bool QueueBorLine(BorRunContext& run, const std::string& text, long double value, bool accumulate);
bool QueueBowLine(BorRunContext& run, const std::string& text, long double value, bool accumulate);
// The terms as result lines; only the first line of a plain statement
// carries accumulate false. False when the queue overflowed.
bool QueueBorTerms(BorRunContext& run);
bool QueueBowTerms(BorRunContext& run);
// The terms as scratch rows under the target's key. Always true.
bool WriteBorTerms(BorRunContext& run);
bool WriteBowTerms(BorRunContext& run);
// Copies to the key the queued lines of the kind of the last heading's
// block (Up) or since the last heading (Tot).
void CopyBorUpGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate);
void CopyBowUpGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate);
void CopyBorTotGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate);
void CopyBowTotGroup(BorRunContext& run, const std::string& key, char kind, bool accumulate);
// Deletes the key's scratch rows of the statement's part.
void DeleteBorKeyRows(BorRunContext& run, const std::string& key);

// Position of the ")" matching the "(" at `open`, or text.size().
size_t FindClosingParen(const std::string& text, size_t open);

} // namespace vyn
