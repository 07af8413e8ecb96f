// tsCheckin: the idle page with the synchronisation button and the greeting after check-in.
#include "pages/PageKit.h"
#include "pages/CheckinPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildCheckinPage(QStackedWidget* pc, CheckinControls& c)
{
    QWidget* page = c.tsCheckin = AddPage(pc, "tsCheckin");
    c.Image4 = Background(page, "Image4");
    c.imOxlet = Picture(page, "imOxlet", QRect(60, 60, 260, 300), picture::kOxlet);
    // Occupies the same rectangle as imOxlet and lies above it, being created later. It starts
    // hidden, so imOxlet is the one seen first; code that swaps them should hide one and show the
    // other.
    c.imNoOxlet = PictureWhenShown(page, "imNoOxlet", QRect(60, 60, 260, 300), picture::kNoOxlet);
    c.imNoOxlet->hide();

    c.LbCheckin = TextBlock(page, "LbCheckin", QRect(360, 40, 620, 80), 16);
    c.LbCheckin->setProperty("role", QStringLiteral("title"));
    const int top = 130;
    // Names and addresses are paired by index. Lines start every 50 pixels from y = 130 to 380 and
    // are 48 high, so a longer text has only 2 pixels before the next line.
    QLabel** lines[] = {&c.lbInstr1, &c.lbInstr2, &c.lbInstr3, &c.lbInstr4, &c.lbInstr5, &c.lbInstr6};
    const char* names[] = {"lbInstr1", "lbInstr2", "lbInstr3", "lbInstr4", "lbInstr5", "lbInstr6"};
    for (int i = 0; i < 6; ++i)
        *lines[i] = TextBlock(page, names[i], QRect(360, top + i * 50, 620, 48), 12);

    c.btSyncronizeNew = Button(page, "btSyncronizeNew", QRect(60, 400, 260, 72));
    c.btSyncronizeNew->setProperty("role", QStringLiteral("primary"));
    // Set after Button() has returned, so this larger font replaces whatever the helper chose.
    c.btSyncronizeNew->setFont(ArialFont(18, true));
    // Twins the form keeps hidden.
    c.btSyncronize = Button(page, "btSyncronize", QRect(60, 480, 260, 40));
    c.btSyncronize->hide();
    // Shares its rectangle with btSyncronize; if both were shown, this one would cover the other
    // and take its clicks.
    c.btLinkNewOxlet = Button(page, "btLinkNewOxlet", QRect(60, 480, 260, 40));
    c.btLinkNewOxlet->hide();
}

} // namespace oxlet::pages
