#pragma once
// CP949 <-> QString for the grid family: table data and layout captions are
// CP949 bytes, the widgets show UTF-16.

#include <QFont>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <string>
#include <string_view>

class QPainter;

namespace vyn {

QString GridFromCp949(std::string_view bytes);
// Characters CP949 cannot hold become '?'.
std::string GridToCp949(const QString& text);

// One line of text in a cell, left-aligned after `indent` pixels and
// centred vertically; the caller clips to the cell. Cheaper than the
// wrapping QPainter::drawText(QRect, ...), which lays the text out first.
void GridDrawText(QPainter& p, const QRect& cell, const QString& text, int indent = 2);

// The vertical measures GridDrawText takes from a font, worked out once per
// font instead of once per cell.
class GridTextMetrics {
public:
    // The measures of the painter's font (recomputed only when it changed).
    const GridTextMetrics& For(const QFont& font);
    // The baseline of a line of text centred in the cell.
    int Baseline(const QRect& cell) const {
        return cell.top() + (cell.height() - height_) / 2 + ascent_;
    }
    // From the baseline to the top of a laid-out line.
    qreal LineBase() const { return lineBase_; }

private:
    QFont font_;
    bool known_ = false;
    int height_ = 0, ascent_ = 0;
    qreal lineBase_ = 0;
};

// A cell's text laid out once (shaped glyphs kept) and drawn where
// GridDrawText draws it, in the painter's pen: the layout is redone only
// when the text or the painter's font changes. Texts with control
// characters take GridDrawText.
class GridTextLayout {
public:
    void Draw(QPainter& p, const QRect& cell, const QString& text, const GridTextMetrics& m,
              int indent = 2);

private:
    QStaticText laid_;
    bool ready_ = false;
    bool plain_ = false;
};

} // namespace vyn
