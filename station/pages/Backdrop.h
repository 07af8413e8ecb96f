#pragma once
// The pages' background: a soft gradient with two pale ellipses. Drawn once per process instead
// of decoded from a picture: decoding a page-sized PNG cost more than the rest of a page.

#include <QImage>
#include <QPixmap>

namespace oxlet::pages {

// The background at the size of a page (1018 x 591).
QImage DrawBackdrop();
// The same, drawn on first use and shared by every page (Qt's pixmap cache ends with the
// application, so no pixmap outlives it).
QPixmap BackdropPixmap();

} // namespace oxlet::pages
