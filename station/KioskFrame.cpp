// TfrmMain in kiosk mode: the 1018 x 662 panel in the middle of a full screen, the header's
// colour across the top band so the header reads as the screen's own, a calm fill elsewhere.
#include "HarbexHome.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace oxlet {

namespace {

constexpr int kHeaderBand = 71;
// The light blue-grey the pages' background fades into.
const QColor kKioskFill(0xe4, 0xe9, 0xef);

} // namespace

void TfrmMain::PlaceContent()
{
    // A screen smaller than the panel shows its top left part rather than cutting the header.
    content_->move(std::max(0, (width() - content_->width()) / 2), std::max(0, (height() - content_->height()) / 2));
    update();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (kiosk_)
        PlaceContent();
}

void TfrmMain::PaintFrame(QPaintEvent* event)
{
    if (!kiosk_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int bandBottom = content_->y() + kHeaderBand;
    painter.fillRect(QRect(0, 0, width(), bandBottom), HeaderColor_);
    painter.fillRect(QRect(0, bandBottom, width(), height() - bandBottom), kKioskFill);
}

} // namespace oxlet
