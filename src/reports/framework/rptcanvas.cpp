#include "reports/framework/rptcanvas.h"

#include "platform/cp949.h"

namespace vyn::rpt {

int RptCanvas::TextWidth(const std::string& text, const RptFont& font) {
    return static_cast<int>(text.size()) * font.width;
}

std::vector<std::string> WrapRptText(RptCanvas& canvas, const std::string& text,
                                     const RptFont& font, int width) {
    std::vector<std::string> lines;
    std::string line;
    bool afterBreak = false; // blanks that would start a continued line go
    auto flush = [&](std::string done) {
        while (!done.empty() && done.back() == ' ')
            done.pop_back();
        lines.push_back(std::move(done));
        afterBreak = true;
    };
    for (size_t i = 0; i < text.size();) {
        const size_t n = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
        const std::string ch = text.substr(i, n);
        i += n;
        if (afterBreak && line.empty() && ch == " ") continue;
        if (line.empty() || canvas.TextWidth(line + ch, font) <= width) {
            line += ch;
            continue;
        }
        if (ch == " ") {
            flush(std::move(line));
            line.clear();
            continue;
        }
        // Break at the line's last blank that follows some text; a word
        // longer than the line breaks where the line is full.
        const size_t blank = line.find_last_of(' ');
        const bool wordBreak = blank != std::string::npos && line.find_first_not_of(' ') < blank;
        if (wordBreak) {
            std::string rest = line.substr(blank + 1);
            flush(line.substr(0, blank));
            line = std::move(rest);
            if (canvas.TextWidth(line + ch, font) > width) {
                flush(std::move(line));
                line.clear();
            }
            line += ch;
        } else {
            flush(std::move(line));
            line = ch;
        }
    }
    if (!line.empty()) flush(std::move(line));
    return lines;
}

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
