#include "pages/Backdrop.h"

#include "pages/PageKit.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QImage>
#include <QPainter>

#include <vector>

namespace oxlet::pages {

namespace {

// The sky's colour in each row of a page, as a gradient fill gives it; rows of one colour are
// filled together.
struct SkyBand {
    int top;
    int height;
    QColor colour;
};

const std::vector<SkyBand>& SkyBands()
{
    static const std::vector<SkyBand> bands = [] {
        // The gradient runs top to bottom only: one pixel wide holds every row's colour.
        QImage column(1, kPageHeight, QImage::Format_RGB32);
        QPainter p(&column);
        QLinearGradient sky(0, 0, 0, kPageHeight);
        sky.setColorAt(0, QColor(0xF7, 0xFA, 0xFC));
        sky.setColorAt(1, QColor(0xE4, 0xEC, 0xF1));
        p.fillRect(column.rect(), sky);
        p.end();
        std::vector<SkyBand> result;
        for (int y = 0; y < kPageHeight; ++y) {
            const QColor colour = column.pixelColor(0, y);
            if (!result.empty() && result.back().colour == colour)
                ++result.back().height;
            else
                result.push_back({y, 1, colour});
        }
        return result;
    }();
    return bands;
}

} // namespace

void PaintBackdrop(QPainter& p)
{
    p.save();
    const QRect page(0, 0, kPageWidth, kPageHeight);
    for (const SkyBand& band : SkyBands())
        p.fillRect(QRect(0, band.top, kPageWidth, band.height), band.colour);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(page, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDB, 0xE6, 0xEC, 140));
    p.drawEllipse(QPointF(960, 600), 260, 200);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 120));
    p.drawEllipse(QPointF(60, -40), 220, 150);
    p.restore();
}

void BackdropLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        PaintBackdrop(painter);
    }
    QLabel::paintEvent(event);
}

} // namespace oxlet::pages
