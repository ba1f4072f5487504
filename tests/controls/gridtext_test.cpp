// A cell's text laid out once draws the same pixels as the one-off drawing,
// whatever the font, the cell's height, the text or its colour.
#include "controls/fonts.h"
#include "controls/gridtext.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

// The pixel size grows with scale while painter coordinates stay logical: at 1.25 the image holds
// 325 by 50 pixels but is still painted as 260 by 40. QImage leaves new pixels unset, so without
// the fill two canvases could differ before anything is drawn.
QImage Canvas(qreal scale = 1) {
    QImage img(QSize(260, 40) * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::white);
    return img;
}

TEST(GridTextLayout, DrawsWhatTheOneOffDrawingDraws) {
    struct Case {
        const char* name;
        QFont font;
        QString text;
        QRect cell;
        QColor pen;
        qreal scale = 1; // device pixels per pixel
    } cases[] = {
        {"digits", QFont(), QStringLiteral("12,345.50"), QRect(3, 5, 120, 20), Qt::black},
        {"korean", VynFont(9), QString::fromUtf16(u"터파기 보통토사"), QRect(0, 0, 200, 20),
         Qt::black},
        {"mixed in a tall cell", VynFixedFont(11), QString::fromUtf16(u"QTY=12.5,터파기"),
         QRect(10, 2, 240, 35), Qt::darkBlue},
        {"odd height", QFont(), QStringLiteral("Q0001"), QRect(1, 1, 80, 17), Qt::red},
        {"wider than its cell", VynFont(9), QString::fromUtf16(u"아주 긴 이름의 자재 코드"),
         QRect(4, 4, 60, 20), Qt::black},
        {"control characters", QFont(), QStringLiteral("A\tB\r\nC"), QRect(0, 0, 200, 20),
         Qt::black},
        {"line separator", QFont(), QString::fromUtf16(u"A\u2028B\u0085C"), QRect(0, 0, 200, 20),
         Qt::black},
        {"high density screen", VynFont(9), QString::fromUtf16(u"터파기 Q0001"),
         QRect(2, 3, 150, 20), Qt::black, 2},
        {"fractional density", VynFixedFont(9), QString::fromUtf16(u"QTY=3,콘크리트"),
         QRect(2, 3, 150, 19), Qt::black, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage once = Canvas(c.scale), laid = Canvas(c.scale);
        GridTextMetrics metrics;
        GridTextLayout layout;
        {
            // The painter lives in its own block so that it has finished with the image before the
            // comparison reads it.
            QPainter p(&once);
            p.setFont(c.font);
            p.setPen(c.pen);
            p.setClipRect(c.cell);
            GridDrawText(p, c.cell, c.text);
        }
        for (int twice = 0; twice < 2; ++twice) { // the second draw takes the kept layout
            // Both passes share one layout and one metrics object, but each gets a new canvas.
            // Drawing over the first pass would blend smoothed glyph edges twice, and the result
            // would no longer match a single drawing.
            laid = Canvas(c.scale);
            QPainter p(&laid);
            p.setFont(c.font);
            p.setPen(c.pen);
            p.setClipRect(c.cell);
            layout.Draw(p, c.cell, c.text, metrics.For(p.font()));
        }
        EXPECT_EQ(once, laid);
    }
}

TEST(GridTextLayout, FollowsANewTextAndANewFont) {
    GridTextMetrics metrics;
    GridTextLayout layout;
    const QRect cell(0, 0, 200, 24);
    // The lambda holds the layout and metrics by reference, so a kept draw meets whatever the
    // previous kept draw left behind. With kept false neither is touched, which gives an
    // independent reference image.
    auto draw = [&](const QFont& font, const QString& text, bool kept) {
        QImage img = Canvas();
        QPainter p(&img);
        p.setFont(font);
        if (kept)
            layout.Draw(p, cell, text, metrics.For(p.font()));
        else
            GridDrawText(p, cell, text);
        return img;
    };
    const QString a = QStringLiteral("Q0001"), b = QString::fromUtf16(u"콘크리트");
    // Order matters here: the first kept draw fills the layout, the second changes only the text,
    // and the third changes only the font. A layout that missed either change would paint stale
    // glyphs.
    EXPECT_EQ(draw(QFont(), a, true), draw(QFont(), a, false));
    EXPECT_EQ(draw(QFont(), b, true), draw(QFont(), b, false));
    EXPECT_EQ(draw(VynFont(14), b, true), draw(VynFont(14), b, false));
}

} // namespace
