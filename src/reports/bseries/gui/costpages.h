#pragma once
// The cost statement's one page on Qt devices: as an image (the preview's
// page) and as a PDF file.

#include <QImage>
#include <QString>

class QWidget;

#include "reports/bseries/coststatement.h"

namespace vyn::rpt {

// The whole A4 sheet, white, at `dotsPerInch`.
QImage DrawCostStatementImage(const CostStatementPage& page, double dotsPerInch = 80.0);
// False (after a Korean message) when the fonts are missing or the file
// cannot be written.
bool SaveCostStatementPdf(const CostStatementPage& page, const QString& path);
// The page in the report preview, with its print and PDF commands; returns
// when the preview closes.
bool PreviewCostStatement(const CostStatementPage& page, QWidget* parent = nullptr);

} // namespace vyn::rpt
