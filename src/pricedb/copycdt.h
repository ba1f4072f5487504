#pragma once
// The questions every copy of database materials asks: which parts of a
// material it writes (copy conditions, with 계속적용 remembered by the window
// that asked) and, when units cannot be matched, how many project units equal
// how many database units.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "resources/rescopy.h"

namespace vyn {

// 계속적용 of one window: later copies there take the stored conditions
// without asking. Owned by the window; it dies with it.
struct TMaDbCdtMemory {
    bool ContinueAll = false;
    CopyConditions Conditions;
};

// The condition dialog: update-only in; the twelve conditions and whether
// 계속적용 was pressed out; true when confirmed.
using MaDbCdtDialog = std::function<bool(bool updateOnly, CopyConditions& out, bool& continueAll)>;
// Installs the dialog (empty: none); returns the one replaced.
MaDbCdtDialog SetMaDbCdtDialog(MaDbCdtDialog dialog);

// The conditions of one copy or update: the stored ones after 계속적용, else
// the dialog's (stored when confirmed). False when cancelled, or after
// "복사/갱신 조건: 준비 중인 기능입니다." when no dialog is installed.
bool AskMaDbConditions(TMaDbCdtMemory& memory, bool updateOnly, CopyConditions& out);

// The unit-conversion answer: a units of the project's equal b of the
// database's. Nothing, after "환산계수가 "0"입니다.", when either is 0.
std::optional<std::pair<double, double>> TranUnitAnswer(double a, double b);

} // namespace vyn
