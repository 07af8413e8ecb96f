// The pictures of the pages: the backdrop every page paints, and the pictures a preload decodes
// ahead of their first use on another thread.
#include "StationFixture.h"

#include "pages/Backdrop.h"
#include "pages/PageKit.h"
#include "pages/PicturePreload.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <thread>

using namespace oxlet;
using namespace oxlet::test;

namespace {

QImage Premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool SameColour(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(Backdrop, EveryPageBackgroundPaintsTheGradientAndTheEllipses)
{
    EnsureWidgetApp();
    QWidget page;
    page.resize(pages::kPageWidth, pages::kPageHeight);
    QLabel* background = pages::Background(&page, "Image2");
    // Nothing to copy from another page: the label paints the backdrop itself.
    EXPECT_TRUE(background->pixmap().isNull());
    const QImage shown = background->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(pages::kPageWidth, pages::kPageHeight));
    // Top and bottom of the gradient, away from the ellipses.
    EXPECT_TRUE(SameColour(shown.pixel(500, 0), qRgb(0xF7, 0xFA, 0xFC)));
    EXPECT_TRUE(SameColour(shown.pixel(500, pages::kPageHeight - 1), qRgb(0xE4, 0xEC, 0xF1)));
    // Inside the lower right ellipse the pale blue lies over the gradient; inside the upper left
    // one the white.
    const QRgb under = shown.pixel(500, 580);
    const QRgb blue = shown.pixel(980, 580);
    EXPECT_FALSE(SameColour(blue, under));
    EXPECT_LT(qRed(blue), qRed(under));
    const QRgb white = shown.pixel(20, 20);
    EXPECT_GT(qRed(white), qRed(shown.pixel(500, 20)));
    EXPECT_TRUE(SameColour(white, qRgb(0xFB, 0xFC, 0xFD), 3));
}

TEST(PicturePreload, AnOfferedPictureIsTakenAsDecodedAheadAndSharedByItsUsers)
{
    EnsureWidgetApp();
    pages::PicturePreload preload({pages::picture::kOxlet});
    std::thread decoding([&] {
        // The GUI thread asks before the picture is there: it waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        preload.Decode();
    });
    const QPixmap first = pages::ResourcePixmap(pages::picture::kOxlet);
    decoding.join();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Premultiplied(first.toImage()), Premultiplied(QImage(pages::picture::kOxlet)));
    // One decoding per run: the next label shows the same pixmap.
    EXPECT_EQ(pages::ResourcePixmap(pages::picture::kOxlet).cacheKey(), first.cacheKey());
}

TEST(PicturePreload, APictureNotDecodedOrWithdrawnIsDecodedByItsUser)
{
    EnsureWidgetApp();
    {
        // Offered, never decoded, gone with its preload: nobody waits for it.
        pages::PicturePreload withdrawn({pages::picture::kNoOxlet});
    }
    EXPECT_EQ(Premultiplied(pages::ResourcePixmap(pages::picture::kNoOxlet).toImage()),
              Premultiplied(QImage(pages::picture::kNoOxlet)));
    // One that cannot be decoded is answered all the same; its user finds nothing either.
    const QString missing = QStringLiteral(":/pictures/missing.png");
    pages::PicturePreload broken({missing});
    broken.Decode();
    EXPECT_TRUE(pages::ResourcePixmap(missing).isNull());
}

} // namespace
