// Every Kind rendered on the demo form: the picture is not blank and the
// header row carries the layout's captions.
#include "controls/gridtext.h"
#include "griddemo.h"
#include "support/testutil.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <set>

using namespace vyn;

namespace {

// Distinct colours in the picture: a blank one has one or two.
size_t Colours(const QImage& img) {
    // Every third pixel each way is enough to tell a drawn grid from a blank one, and keeps the
    // slow pixel() calls to about a ninth.
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// Share of pixels in a band that are dark (text and lines).
double DarkShare(const QImage& img, QRect band) {
    // Clip first, since pixel() must not be asked for points outside the image. QRect's bottom()
    // and right() are the last pixels inside, hence the <= in the loops.
    band &= img.rect();
    int dark = 0, all = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x, ++all)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
    // A band wholly outside the picture has no pixels; it gives 0 rather than a division by zero.
    return all ? double(dark) / all : 0;
}

void Save(const QPixmap& shot, const vyntest::TempDir& dir, const QString& name) {
    shot.save(QString::fromStdString(dir.str()) + u'/' + name);
    // When this variable names a directory, a second copy of the shot goes there for someone to
    // look at.
    const QByteArray keep = qgetenv("VYN_GRID_SHOTS");
    if (!keep.isEmpty()) shot.save(QString::fromLocal8Bit(keep) + u'/' + name);
}

TEST(GridDemo, EveryKindRendersWithItsCaptions) {
    vyntest::TempDir dir;
    for (int kind : LayoutKinds()) {
        SCOPED_TRACE(kind);
        vyntest::GridDemoForm form(kind);
        form.show();
        QApplication::processEvents();
        TVynGrid* g = form.Grid();
        const QPixmap shot = g->grab();
        Save(shot, dir, QStringLiteral("kind%1.png").arg(kind));
        const QImage img = shot.toImage();
        EXPECT_GT(Colours(img), 3u);
        // text in the body rows
        const QRect body(0, g->CellRect(1, 1).top(), img.width(), 3 * g->RowHeights(1));
        // The band starts at the top of row 1 and is three rows high, so the captions in row 0
        // can't make up for an empty body.
        EXPECT_GT(DarkShare(img, body), 0.01);

        const KindLayout* l = FindKindLayout(kind);
        // Has to be an ASSERT: the loop below goes through the pointer.
        ASSERT_TRUE(l);
        // On a freshly built grid each slot must stand at the column its layout gives. Layouts
        // without captions must show an empty header there; the others show the caption converted
        // from CP949.
        for (const KindColumn& c : l->columns) {
            const QString want =
                l->captions == CaptionSource::None ? QString() : GridFromCp949(c.caption);
            EXPECT_EQ(g->Cells(g->ColIndex(c.slot), 0), want) << "slot " << c.slot;
            EXPECT_EQ(g->ColIndex(c.slot), c.col);
        }
        EXPECT_EQ(g->ColCount(), l->cols);
    }
}

TEST(GridDemo, DataAwareGridRenders) {
    vyntest::TempDir dir;
    // A negative kind builds the data-aware grid, so DBGrid() is set here and Grid() is null.
    vyntest::GridDemoForm form(-1);
    form.show();
    QApplication::processEvents();
    const QPixmap shot = form.grab();
    Save(shot, dir, QStringLiteral("dbgrid.png"));
    EXPECT_GT(Colours(shot.toImage()), 3u);
    EXPECT_EQ(form.DBGrid()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral(u"명칭"));
    // Row 1 comes from the second fixture item, so this text has travelled from the table through
    // the source and the model.
    EXPECT_EQ(form.DBGrid()->model()->data(form.DBGrid()->model()->index(1, 1)).toString(),
              QStringLiteral(u"철근"));
}

} // namespace
