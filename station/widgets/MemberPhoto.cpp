/*
 * Turns photo bytes into an image through checks that go from cheap to costly: byte count, format,
 * announced size, and only then the decoding. Each refusal returns a null image with its reason in
 * problem; on success problem is left untouched.
 */
#include "widgets/MemberPhoto.h"

#include <QBuffer>
#include <QImageReader>

namespace oxlet {

QImage DecodeMemberPhoto(const QByteArray& bytes, QString& problem)
{
    if (bytes.size() > kMaxPhotoBytes) {
        problem = QStringLiteral("%1 bytes, more than a photo's %2").arg(bytes.size()).arg(kMaxPhotoBytes);
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name to go by, so the format is taken from the bytes.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") {
        problem = format.isEmpty() ? QStringLiteral("not a picture")
                                   : QStringLiteral("a %1 picture; only PNG and JPEG are shown")
                                         .arg(QString::fromLatin1(format.toUpper()));
        return {};
    }
    const QSize size = reader.size();
    // A picture whose size cannot be told beforehand is refused too, as its memory need is
    // unknown.
    if (!size.isValid() || size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide
        || qint64{size.width()} * size.height() > kMaxPhotoPixels) {
        problem = QStringLiteral("%1×%2 pixels, more than a photo's %3×%3")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(kMaxPhotoSide);
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        problem = QStringLiteral("not readable: %1").arg(reader.errorString());
    return image;
}

} // namespace oxlet
