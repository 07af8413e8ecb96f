#include "pages/Backdrop.h"

#include "pages/PageKit.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace oxlet::pages {

void PaintBackdrop(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect page(0, 0, kPageWidth, kPageHeight);
    QLinearGradient sky(0, 0, 0, kPageHeight);
    sky.setColorAt(0, QColor(0xF7, 0xFA, 0xFC));
    sky.setColorAt(1, QColor(0xE4, 0xEC, 0xF1));
    p.fillRect(page, sky);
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
