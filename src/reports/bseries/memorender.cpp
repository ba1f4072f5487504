#include "reports/bseries/memorender.h"

namespace vyn::rpt {

namespace {

// The common part of a line: its text, reference and kind; false for a
// header line (texts[i] is then the page-skip line).
bool RenderLine(std::string& text, const MemoResultLine& in, TextList& references,
                TextList& kinds) {
    if (in.header) {
        text = kPageSkipLine;
        references.push_back(" ");
        kinds.push_back("0");
        return false;
    }
    text = in.text;
    references.push_back(in.hasRef ? FormatMemoRef(in.refExpr) : std::string(" "));
    kinds.push_back(std::string(1, in.rule));
    return true;
}

} // namespace

bool IsPageSkipLine(const std::string& text) {
    return text.find(kPageSkipLine) != std::string::npos;
}

void RenderMemoTemplate(TextList& texts, TextList& material, TextList& labour, TextList& expense,
                        TextList& references, TextList& kinds) {
    for (std::string& text : texts) {
        const MemoResultLine in = ReadMemoResultLine(text);
        const bool values = RenderLine(text, in, references, kinds) && in.hasVal;
        material.push_back(values ? in.values[0] : "0");
        labour.push_back(values ? in.values[1] : "0");
        expense.push_back(values ? in.values[2] : "0");
    }
}

void RenderQtyMemoTemplate(TextList& texts, TextList& values, TextList& references,
                           TextList& kinds) {
    for (std::string& text : texts) {
        const MemoResultLine in = ReadMemoResultLine(text);
        const bool value = RenderLine(text, in, references, kinds) && in.hasVal;
        std::string v = value ? in.value : "0";
        std::erase(v, ',');
        values.push_back(std::move(v));
    }
}

void RenderAppendixTemplate(TextList& texts) {
    for (std::string& text : texts) {
        const MemoResultLine in = ReadMemoResultLine(text);
        text = in.header ? kPageSkipLine : in.text;
    }
}

} // namespace vyn::rpt
