// Draws the station's pictures (logo, receiver, Oxlet, markers) as PNG files
// into a folder; the station carries them as resources. Run by hand when a picture changes:
//   oxlet-draw-pictures station/resources/pictures
//
// Two pixels are read by the station: (300, 10) of the logo is the header colour and (10, 10)
// of the warning sample is the colour of warning texts.
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor kHeaderYellow(0xF4, 0xC4, 0x30);
const QColor kWarningRed(0xC6, 0x28, 0x28);
const QColor kTeal(0x1B, 0x6A, 0x7A);
const QColor kCharcoal(0x26, 0x32, 0x38);
const QColor kOrange(0xE4, 0x57, 0x2E);

// A new QImage holds undefined pixels, so the fill is what makes the area around the drawn shapes
// transparent.
QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage Logo()
{
    QImage image(400, 71, QImage::Format_ARGB32);
    // Opaque, unlike the Canvas pictures, and filled before anything is painted, so each pixel the
    // drawing leaves alone keeps exactly the header colour.
    image.fill(kHeaderYellow);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Emblem: a heart inside a ring.
    p.setPen(QPen(kCharcoal, 4));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(38, 35.5), 24, 24);
    QPainterPath heart;
    // Two curves mirrored about x = 38: from the tip at (38, 47) up the left side to the notch at
    // (38, 30), then down the right side back to the tip.
    heart.moveTo(38, 47);
    heart.cubicTo(22, 36, 28, 22, 38, 30);
    heart.cubicTo(48, 22, 54, 36, 38, 47);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawPath(heart);
    QFont font(QStringLiteral("Arial"), 26, QFont::Bold);
    p.setFont(font);
    p.setPen(kCharcoal);
    const QString brand = QStringLiteral("Oxlet");
    p.drawText(QRect(74, 8, 140, 56), Qt::AlignVCenter | Qt::AlignLeft, brand);
    // Measured while the font is still bold, as the word was drawn; after setBold(false) the width
    // would be that of the lighter face and the second word would start in the wrong place.
    const int brandWidth = QFontMetrics(font).horizontalAdvance(brand);
    font.setBold(false);
    p.setFont(font);
    p.setPen(kTeal);
    // (300, 10) stays the header colour: the sample pixel of the header.
    p.drawText(QRect(74 + brandWidth + 6, 8, 120, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sync"));
    return image;
}

QImage WarningSample()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(kWarningRed);
    return image;
}

// Draws arcs that open upwards from centre, each 16 further out and 50 fainter than the last. A
// count of 3 from radius 22 gives radii 22, 38 and 54 with alpha 220, 170 and 120. The alpha would
// fall below zero at the sixth arc, so count stays at 5 or less. The painter's pen and brush are
// left changed.
void RadioWaves(QPainter& p, QPointF centre, int count, qreal startRadius)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const qreal r = startRadius + i * 16;
        p.setPen(QPen(QColor(kTeal.red(), kTeal.green(), kTeal.blue(), 220 - i * 50), 5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree: the arc starts at 45 degrees and spans
        // 90, which centres it on straight up.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
}

QImage Receiver()
{
    QImage image = Canvas(230, 230);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Plug
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xBE, 0xC5));
    p.drawRoundedRect(QRectF(92, 170, 46, 44), 4, 4);
    p.setBrush(QColor(0x78, 0x90, 0x9C));
    p.drawRect(QRectF(102, 186, 8, 8));
    p.drawRect(QRectF(120, 186, 8, 8));
    // Body
    p.setBrush(kCharcoal);
    // Painted after the plug: the body reaches down to 176 and covers the plug's top, which starts
    // at 170, so the two join without a gap.
    p.drawRoundedRect(QRectF(72, 80, 86, 96), 18, 18);
    p.setBrush(QColor(0x4C, 0xAF, 0x50));
    p.drawEllipse(QPointF(115, 104), 7, 7);
    RadioWaves(p, QPointF(115, 80), 3, 22);
    return image;
}

// One drawing serves two pictures. With missing set, the device is faded and a red ring with a
// slash is laid over it; otherwise radio waves rise from its case.
QImage Oxlet(bool missing)
{
    QImage image = Canvas(260, 300);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (missing)
        p.setOpacity(0.45);
    // Strap
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x37, 0x47, 0x4F));
    p.drawRoundedRect(QRectF(95, 40, 70, 250), 22, 22);
    // Case and face
    p.setBrush(kCharcoal);
    p.drawEllipse(QPointF(130, 170), 72, 72);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(130, 170), 60, 60);
    p.setPen(QPen(kTeal, 6));
    p.setBrush(Qt::NoBrush);
    // Starts at twelve o'clock, and the negative span runs clockwise through 250 of the 360
    // degrees, ending a little below nine o'clock.
    p.drawArc(QRectF(78, 118, 104, 104), 90 * 16, -250 * 16);
    // Heart and pulse
    QPainterPath heart;
    heart.moveTo(130, 168);
    heart.cubicTo(112, 154, 118, 136, 130, 146);
    heart.cubicTo(142, 136, 148, 154, 130, 168);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawPath(heart);
    p.setPen(QPen(kCharcoal, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF pulse;
    pulse << QPointF(96, 190) << QPointF(114, 190) << QPointF(122, 176) << QPointF(132, 204) << QPointF(140, 184)
          << QPointF(146, 190) << QPointF(164, 190);
    p.drawPolyline(pulse);
    // Opacity applies to whatever is painted next, so it returns to full before the red sign;
    // otherwise the sign would be as faint as the device.
    p.setOpacity(1.0);
    if (missing) {
        p.setPen(QPen(kWarningRed, 12, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(200, 70), 42, 42);
        // Both ends lie 29 across and 29 down or up from the ring's centre, about 41 away, so the
        // slash meets the ring of radius 42.
        p.drawLine(QPointF(171, 99), QPointF(229, 41));
    } else {
        // The centre is the top of the case, 170 - 72 = 98.
        RadioWaves(p, QPointF(130, 98), 3, 20);
    }
    return image;
}

QImage WeekMarker()
{
    // The same 48 by 22 as the rectangle of imWeek on the training status page; the tip at x = 24
    // points to the middle of a week's column.
    QImage image = Canvas(48, 22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    QPolygonF arrow;
    arrow << QPointF(10, 2) << QPointF(38, 2) << QPointF(24, 20);
    p.drawPolygon(arrow);
    return image;
}

QImage ComboArrow()
{
    QImage image = Canvas(14, 9);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kCharcoal);
    QPolygonF arrow;
    arrow << QPointF(1, 1) << QPointF(13, 1) << QPointF(7, 8);
    p.drawPolygon(arrow);
    return image;
}

QImage Message()
{
    QImage image = Canvas(250, 190);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTeal, 4));
    p.setBrush(Qt::white);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 4, 242, 160), 22, 22);
    QPainterPath tail;
    tail.moveTo(40, 160);
    tail.lineTo(30, 186);
    tail.lineTo(76, 160);
    // The tail starts at 160, inside the bubble that ends at 164; uniting the paths leaves one
    // outline with no line between bubble and tail.
    p.drawPath(bubble.united(tail));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts can be used, so it has to exist before Logo()
    // measures and draws its text.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oxlet-draw-pictures FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so the pictures can be drawn again into
    // the same place.
    if (!QDir().mkpath(dir.path()))
        return 1;
    // All the pictures are drawn while this array is built, before the first one is saved.
    const std::pair<const char*, QImage> pictures[] = {
        {"logo.png", Logo()},        {"warning-sample.png", WarningSample()}, {"receiver.png", Receiver()},
        {"oxlet.png", Oxlet(false)}, {"no-oxlet.png", Oxlet(true)},           {"week-marker.png", WeekMarker()},
        {"message.png", Message()},  {"combo-arrow.png", ComboArrow()},
    };
    for (const auto& [name, image] : pictures) {
        // The suffix in the name selects the PNG format. The first failure ends the run, and files
        // written before it stay.
        if (!image.save(dir.filePath(QLatin1String(name)))) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
