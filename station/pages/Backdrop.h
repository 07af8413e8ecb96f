#pragma once
// The pages' background: a soft gradient with two pale ellipses, painted straight into the
// window whenever a page is drawn. No page-sized picture is kept for it: making one (2.4 MB of
// fresh memory) cost the station's start more than painting the backdrop costs a paint.

#include <QLabel>

class QPainter;

namespace oxlet::pages {

// Paints the backdrop of a page (1018 x 591) with its top left corner at the painter's origin.
void PaintBackdrop(QPainter& painter);

// A page's background control: paints the backdrop below whatever a QLabel shows.
class BackdropLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace oxlet::pages
