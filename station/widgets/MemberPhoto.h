#pragma once
// A member's photo from the database, decoded for the status and visit pages. The bytes come from
// whoever filled the Photos table, so only the two formats a photo comes in are decoded, and a
// picture whose header announces more pixels than a photo has is refused before it is decoded.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace oxlet {

inline constexpr qsizetype kMaxPhotoBytes = 8 * 1024 * 1024;
inline constexpr int kMaxPhotoSide = 4096;
inline constexpr qint64 kMaxPhotoPixels = 16 * 1024 * 1024;

// The picture, or a null image with why not in problem.
QImage DecodeMemberPhoto(const QByteArray& bytes, QString& problem);

} // namespace oxlet
