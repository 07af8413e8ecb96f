// tsPersInfo: the serial number of the found Oxlet and the question to link it.
#include "pages/PageKit.h"
#include "pages/PersInfoPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildPersInfoPage(QStackedWidget* pc, PersInfoControls& c)
{
    QWidget* page = c.tsPersInfo = AddPage(pc, "tsPersInfo");
    c.image10 = Background(page, "image10");
    c.lbSerNo = Label(page, "lbSerNo", QRect(120, 80, 778, 40), 18);
    c.lbLinkQuestion = TextBlock(page, "lbLinkQuestion", QRect(120, 140, 778, 60), 14,
                                 QStringLiteral("Link this Oxlet to your account?"));
    c.btConnectOxletToVnx = Button(page, "btConnectOxletToVnx", QRect(120, 230, 280, 56), QStringLiteral("Link"));
    c.btClose3 = CloseButton(page, "btClose3");
}

} // namespace oxlet::pages
