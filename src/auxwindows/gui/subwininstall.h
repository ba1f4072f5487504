#pragma once
// Fills the seams through which other panels open the auxiliary window:
// the bill panel's SubWinPort (modes 1, 4 and 10; the cost-summary panel's
// modes 1 with "JIB" and 5), the calculation-basis and take-off formula
// editors' MemoSubWinPort (modes 2, 52 and 3), and the calls of the
// material, labour, expense and take-off panels (mode 20).
//
// A modal caller that wants the key handed back (mode 5) calls setCaller
// before initSubWin: callbacks given while no window exists are kept for the
// next window.

namespace vyn {

void InstallAuxWindows();

} // namespace vyn
