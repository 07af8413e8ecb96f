// tsConnecting: shown while the Oxlet is linked, read and written.
#include "pages/PageKit.h"
#include "pages/ConnectingPage.h"

#include <QLabel>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildConnectingPage(QStackedWidget* pc, ConnectingControls& c)
{
    QWidget* page = c.tsConnecting = AddPage(pc, "tsConnecting");
    Background(page, "imConnectingBackground");
    c.imConnecting = Picture(page, "imConnecting", QRect(60, 60, 260, 300), picture::kOxlet);
    c.lbinConnecting = TextBlock(page, "lbinConnecting", QRect(360, 60, 620, 90), 20);
    c.lbinConnecting->setProperty("role", QStringLiteral("title"));
    c.lbConnecting1 = TextBlock(page, "lbConnecting1", QRect(360, 170, 620, 80), 14);
    c.lbConnecting1->hide();
    c.lbProgress = TextBlock(page, "lbProgress", QRect(360, 270, 620, 60), 16);
}

} // namespace oxlet::pages
