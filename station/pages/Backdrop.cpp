#include "pages/Backdrop.h"

#include "pages/PageKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

namespace oxlet::pages {

QImage DrawBackdrop()
{
    // Opaque: nothing behind a page shows through, and an opaque image draws fastest.
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPageHeight);
    sky.setColorAt(0, QColor(0xF7, 0xFA, 0xFC));
    sky.setColorAt(1, QColor(0xE4, 0xEC, 0xF1));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDB, 0xE6, 0xEC, 140));
    p.drawEllipse(QPointF(960, 600), 260, 200);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 120));
    p.drawEllipse(QPointF(60, -40), 220, 150);
    return image;
}

QPixmap BackdropPixmap()
{
    static const QString key = QStringLiteral("oxlet-page-backdrop");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(DrawBackdrop());
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace oxlet::pages
