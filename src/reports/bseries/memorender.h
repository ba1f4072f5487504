#pragma once
// Memo-template rendering: the result lines of a memo evaluated in report
// mode become what the line-table reports store row by row. Every function
// rewrites `texts` in place and appends one entry per line to each other
// list (the caller empties them), so entry i of every list belongs to line
// i. Lines are read by ReadMemoResultLine (calc/memoresult.h).

#include <string>
#include <vector>

#include "calc/memoresult.h"

namespace vyn::rpt {

using TextList = std::vector<std::string>;

// The text a header line becomes: the page ends there.
inline const std::string kPageSkipLine = "\x01PAGESKIP";
bool IsPageSkipLine(const std::string& text);

// Amount memos: three values a line (material, labour, expense; "," removed,
// parentheses kept, "0" when the line has none), the reference's display
// text (" " when none) and the rule kind "0".."3".
void RenderMemoTemplate(TextList& texts, TextList& material, TextList& labour, TextList& expense,
                        TextList& references, TextList& kinds);
// Take-off memos: one value a line, the whole text after the value mark.
void RenderQtyMemoTemplate(TextList& texts, TextList& values, TextList& references,
                           TextList& kinds);
// Texts only.
void RenderAppendixTemplate(TextList& texts);

} // namespace vyn::rpt
