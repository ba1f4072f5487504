#pragma once
// The texts the bill panel shows about a row beyond its plain cells: the
// numbering label of a list item, the unit relation and the ratios of a
// detail line (mode 1 for the grid's columns, mode 2 for the status line),
// the status line of a detail line with its posting note, and the repair of
// a material line's unit fields. All from record values, no table access.

#include <string>

#include "boq/rowrecords.h"

namespace vyn {

inline constexpr int TextModeGrid = 1;
inline constexpr int TextModeStatus = 2;

// "별표 1/2", "산근 7", "호표 3", "번호12" or "" by class and F_TF.
std::string GetNumberLabel(int codeClass, const std::string& tf, const std::string& tfno,
                           const std::string& tfnos);
std::string GetUnitConvText(const TFile1& line, int mode, int projectClassNo);
std::string GetRatioText(const TFile1& line, int mode, int projectClassNo);

struct RowStatusLine {
    bool visible = false;
    std::string text;
};
RowStatusLine DetailStatusLine(const TFile1& line, int projectClassNo);

// A material line's unit fields as they should be: F_FORM follows the
// material's unit (the line's own unit when the material is missing), and a
// line whose units agree gets F_QMOD and F_QVAL 1. True when anything
// changed. Showing a line applies it to the texts only; the line's next
// commit writes it.
bool RepairMaterialUnits(TFile1& line, bool materialFound, const std::string& materialUnit);

} // namespace vyn
