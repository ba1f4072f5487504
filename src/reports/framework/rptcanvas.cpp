#include "reports/framework/rptcanvas.h"

namespace vyn::rpt {

void RecordingCanvas::Rectangle(const RptRect& r, int penWidth) {
    ops.push_back({Kind::Rectangle, r, penWidth, false, {}, RptAlign::Left, {}});
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2, int penWidth, bool dotted) {
    ops.push_back({Kind::Line, {x1, y1, x2, y2}, penWidth, dotted, {}, RptAlign::Left, {}});
}

void RecordingCanvas::Text(const RptRect& r, const std::string& text, RptAlign align,
                           const RptFont& font) {
    ops.push_back({Kind::Text, r, 0, false, text, align, font});
}

void RecordingCanvas::Picture(const RptRect& r, const std::string& path) {
    ops.push_back({Kind::Picture, r, 0, false, path, RptAlign::Left, {}});
}

std::vector<std::string> RecordingCanvas::Texts() const {
    std::vector<std::string> out;
    for (const Op& op : ops)
        if (op.kind == Kind::Text) out.push_back(op.text);
    return out;
}

const RecordingCanvas::Op* RecordingCanvas::FindText(const std::string& text) const {
    for (const Op& op : ops) {
        if (op.kind != Kind::Text) continue;
        std::string t = op.text;
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        if (t == text) return &op;
    }
    return nullptr;
}

} // namespace vyn::rpt
