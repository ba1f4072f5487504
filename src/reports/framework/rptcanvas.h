#pragma once
// What the page engine paints on: rectangles, solid and dotted lines and
// single-line texts, in units of 0.1 mm with y growing downward from the
// paper's top-left corner. The program paints through a QPainter
// (reports/framework/gui/rptpainter.h: page images, the printer, PDF); tests
// record the calls (RecordingCanvas).

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::rpt {

// A report font as the layout gives it: the stored face name (CP949, never
// changed), the cell height and the average character width in 0.1 mm, the
// colour as a decimal RGB value (red in the low byte), the character set.
struct RptFont {
    std::string face;
    int height = 30;
    int width = 15;
    uint32_t colour = 0;
    int charset = 129;
    bool bold = false;
    bool operator==(const RptFont&) const = default;
};

struct RptRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RptRect&) const = default;
};

enum class RptAlign { Left, Centre, Right };

// How a cell text wider than its cell is kept inside it: cut at the cell's
// edge, or narrowed whole (a code or a unit cut short would read as another).
enum class RptCellFit { Cut, Narrow };

class RptCanvas {
public:
    virtual ~RptCanvas() = default;
    // The outline of a rectangle with the pen width.
    virtual void Rectangle(const RptRect& r, int penWidth) = 0;
    // A horizontal or vertical line; dotted or solid.
    virtual void Line(int x1, int y1, int x2, int y2, int penWidth, bool dotted) = 0;
    // One line of text, vertically centred in the rectangle, aligned
    // horizontally; never wrapped.
    virtual void Text(const RptRect& r, const std::string& textCp949, RptAlign align,
                      const RptFont& font) = 0;
    // The text of a table cell: as Text, but kept inside the rectangle as a
    // printed form clips it (canvases that do not measure draw it as Text).
    // Figures are always narrowed; other texts are cut unless `fit` says
    // Narrow.
    virtual void CellText(const RptRect& r, const std::string& textCp949, RptAlign align,
                          const RptFont& font, RptCellFit fit = RptCellFit::Cut) {
        (void)fit;
        Text(r, textCp949, align, font);
    }
    // The width one line of the text takes in the font, in 0.1 mm.
    // Canvases that do not measure count the font's character width per
    // byte (a Hangul syllable two), as the fixed-pitch report faces print.
    virtual int TextWidth(const std::string& textCp949, const RptFont& font);
    // A picture file (BMP or JPEG) stretched into the rectangle; nothing
    // when the file cannot be read. Canvases without pictures draw nothing.
    virtual void Picture(const RptRect& r, const std::string& path) {
        (void)r;
        (void)path;
    }
};

// The text broken into lines no wider than `width` as the canvas measures
// them: at a blank where the line can break there, else between two
// characters (never inside one); the blanks at a break are dropped, those
// that start the text kept. An empty text gives no lines.
std::vector<std::string> WrapRptText(RptCanvas& canvas, const std::string& textCp949,
                                     const RptFont& font, int width);

// A canvas that keeps every call, for tests and the developer command.
class RecordingCanvas : public RptCanvas {
public:
    enum class Kind { Rectangle, Line, Text, Picture };
    struct Op {
        Kind kind;
        RptRect rect; // the rectangle, or the line from (left, top) to (right, bottom)
        int penWidth = 0;
        bool dotted = false;
        std::string text;
        RptAlign align = RptAlign::Left;
        RptFont font;
    };
    void Rectangle(const RptRect& r, int penWidth) override;
    void Line(int x1, int y1, int x2, int y2, int penWidth, bool dotted) override;
    void Text(const RptRect& r, const std::string& textCp949, RptAlign align,
              const RptFont& font) override;
    // Kept with the path as its text.
    void Picture(const RptRect& r, const std::string& path) override;

    std::vector<Op> ops;
    // The texts in drawing order.
    std::vector<std::string> Texts() const;
    // The first text op whose text equals `text` (trailing blanks ignored);
    // nullptr when none.
    const Op* FindText(const std::string& text) const;
};

} // namespace vyn::rpt
