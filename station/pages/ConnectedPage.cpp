// tsConnected: connected to the online service; the member links his Oxlet from here.
#include "pages/PageKit.h"
#include "pages/ConnectedPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

// Lays out the page on pc and hands every control back through c, so that texts and clicks can be
// attached later. Three texts are fixed here; the other controls start empty. The two status lines
// below the button are built with the rest but start hidden.
void BuildConnectedPage(QStackedWidget* pc, ConnectedControls& c)
{
    QWidget* page = c.tsConnected = AddPage(pc, "tsConnected");
    c.Image8 = Background(page, "Image8");
    c.lbConnectedInfo =
        TextBlock(page, "lbConnectedInfo", QRect(120, 60, 778, 60), 14,
                  QStringLiteral("You are now connected to Vantrel Online with the following specifications:"));
    c.lbName = Label(page, "lbName", QRect(120, 140, 180, 32), 14);
    c.lbConnectedName = Label(page, "lbConnectedName", QRect(310, 140, 560, 32), 14);
    c.lbPress = TextBlock(page, "lbPress", QRect(120, 200, 778, 60), 14);
    c.btConnectOxlet = Button(page, "btConnectOxlet", QRect(120, 280, 280, 56), QStringLiteral("Connect to Oxlet"));
    c.lbConnecting = TextBlock(page, "lbConnecting", QRect(120, 360, 778, 60), 14);
    // An explicit hide() outlasts the showing of the page, so the label needs its own show() to
    // appear.
    c.lbConnecting->hide();
    c.lbAnother = TextBlock(page, "lbAnother", QRect(120, 430, 778, 40), 14,
                            QStringLiteral("The Oxlet is assigned to another person."));
    c.lbAnother->hide();
    c.btClose2 = CloseButton(page, "btClose2");
}

} // namespace oxlet::pages
