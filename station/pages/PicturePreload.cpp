#include "pages/PicturePreload.h"

#include <QPixmapCache>

#include <future>
#include <map>
#include <mutex>
#include <utility>

namespace oxlet::pages {

namespace {

// Offers of the preloads alive: a promise the decoding thread keeps, a future the GUI thread
// takes. The lock guards the map only; nobody waits while holding it.
struct Offer {
    std::promise<QImage> promise;
    std::shared_future<QImage> image;
};

std::mutex gOffersLock;
std::map<QString, Offer> gOffers;

// The offered picture of resource, waiting for it; null when none is offered. The offer ends
// with it, so that the image taken is the only one holding its pixels.
QImage TakeOffered(const QString& resource)
{
    std::shared_future<QImage> offered;
    {
        const std::lock_guard lock(gOffersLock);
        const auto it = gOffers.find(resource);
        if (it == gOffers.end())
            return {};
        offered = it->second.image;
    }
    QImage image = offered.get();
    offered = {};
    const std::lock_guard lock(gOffersLock);
    gOffers.erase(resource);
    return image;
}

} // namespace

PicturePreload::PicturePreload(QStringList resources) : resources_(std::move(resources))
{
    const std::lock_guard lock(gOffersLock);
    for (const QString& resource : std::as_const(resources_)) {
        Offer& offer = gOffers[resource];
        offer.image = offer.promise.get_future().share();
    }
}

PicturePreload::~PicturePreload()
{
    const std::lock_guard lock(gOffersLock);
    for (const QString& resource : std::as_const(resources_))
        gOffers.erase(resource);
}

void PicturePreload::Decode() noexcept
{
    for (const QString& resource : std::as_const(resources_)) {
        QImage image;
        try {
            // Converted here to the format a pixmap draws from, so that making the pixmap on
            // the GUI thread copies nothing.
            image = QImage(resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } catch (...) {
            image = QImage();
        }
        const std::lock_guard lock(gOffersLock);
        const auto it = gOffers.find(resource);
        if (it != gOffers.end())
            it->second.promise.set_value(std::move(image));
    }
}

QPixmap ResourcePixmap(const QString& resource)
{
    // Qt's pixmap cache ends with the application: no pixmap outlives it.
    const QString key = QStringLiteral("oxlet-picture:") + resource;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImage image = TakeOffered(resource);
    pixmap = image.isNull() ? QPixmap(resource) : QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace oxlet::pages
