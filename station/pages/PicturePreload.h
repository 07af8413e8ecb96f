#pragma once
// Pictures decoded ahead of their first use, on another thread, so that building the window does
// not wait for them. A preload offers its pictures as it is made; Picture() and the pictures
// shown later take an offered picture (waiting for it if need be) instead of decoding it again.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace oxlet::pages {

class PicturePreload {
public:
    // Offers resources; nothing is decoded until Decode runs.
    explicit PicturePreload(QStringList resources);
    // Withdraws what nobody took. Decode must have ended (or never started).
    ~PicturePreload();
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;

    // Decodes the offered pictures in their order, on any thread. Every offer is answered, a
    // picture that could not be decoded with a null image (its user then decodes it itself).
    void Decode() noexcept;

private:
    QStringList resources_;
};

// The station's picture at resource, decoded once per run and shared by every label that shows
// it: taken from a preload when one offers it, else decoded here. GUI thread only.
QPixmap ResourcePixmap(const QString& resource);

} // namespace oxlet::pages
