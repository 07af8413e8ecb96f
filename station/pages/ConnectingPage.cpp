// tsConnecting: shown while the Oxlet is linked, read and written.
#include "pages/PageKit.h"
#include "pages/ConnectingPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

namespace oxlet::pages {

// Adds the progress page: a picture on the left, with a title, a detail line, a progress text and
// a bar stacked to its right. The detail line and the bar start hidden, and each needs its own
// show().
void BuildConnectingPage(QStackedWidget* pc, ConnectingControls& c)
{
    QWidget* page = c.tsConnecting = AddPage(pc, "tsConnecting");
    Background(page, "imConnectingBackground");
    c.imConnecting = PictureWhenShown(page, "imConnecting", QRect(60, 60, 260, 300), picture::kOxlet);
    c.lbinConnecting = TextBlock(page, "lbinConnecting", QRect(360, 60, 620, 90), 20);
    c.lbinConnecting->setProperty("role", QStringLiteral("title"));
    c.lbConnecting1 = TextBlock(page, "lbConnecting1", QRect(360, 170, 620, 80), 14);
    c.lbConnecting1->hide();
    c.lbProgress = TextBlock(page, "lbProgress", QRect(360, 270, 620, 60), 16);
    c.pbProgress = new QProgressBar(page);
    c.pbProgress->setObjectName(QStringLiteral("pbProgress"));
    c.pbProgress->setGeometry(360, 336, 560, 20);
    // The words are left to lbProgress, which ends 6 px above the bar.
    c.pbProgress->setTextVisible(false);
    // The chunk's radius is the frame's 6 px less its 1 px border, so the filled part follows the
    // inner curve.
    c.pbProgress->setStyleSheet(
        QStringLiteral("QProgressBar { background: white; border: 1px solid #b0bec5; border-radius: 6px; }"
                       "QProgressBar::chunk { background: #1b6a7a; border-radius: 5px; }"));
    c.pbProgress->hide();
}

} // namespace oxlet::pages
