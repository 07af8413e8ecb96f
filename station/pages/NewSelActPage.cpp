// tsNewSelAct: the three activities the Oxlet offers.
#include "pages/PageKit.h"
#include "pages/NewSelActPage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

// Adds a page with three rows of caption and chooser, a sync button and a message area on the
// right. The choosers start without entries; btSyncAct and both parts of the message start hidden.
void BuildNewSelActPage(QStackedWidget* pc, NewSelActControls& c)
{
    QWidget* page = c.tsNewSelAct = AddPage(pc, "tsNewSelAct");
    c.Image25 = Background(page, "Image25");
    c.lbSelAct1 = TextBlock(page, "lbSelAct1", QRect(60, 20, 900, 40), 16);
    c.lbOxletActivities = Label(page, "lbOxletActivities", QRect(60, 80, 600, 30), 13);
    // Pointers to c's separate fields let one loop fill them. The four arrays must keep the same
    // order, as index i picks a row's caption, box and both names.
    QLabel** captions[] = {&c.lbAct1, &c.lbAct2, &c.lbAct3};
    QComboBox** boxes[] = {&c.cbact1, &c.cbact2, &c.cbact3};
    const char* captionNames[] = {"lbAct1", "lbAct2", "lbAct3"};
    const char* boxNames[] = {"cbact1", "cbact2", "cbact3"};
    for (int i = 0; i < 3; ++i) {
        *captions[i] = Label(page, captionNames[i], QRect(60, 130 + i * 60, 200, 40), 13);
        *boxes[i] = Combo(page, boxNames[i], QRect(270, 130 + i * 60, 420, 40));
    }
    c.lbBelow = TextBlock(page, "lbBelow", QRect(60, 320, 630, 60), 12);
    c.btSyncAct1 = Button(page, "btSyncAct1", QRect(270, 390, 300, 56));
    c.btSyncAct1->setProperty("role", QStringLiteral("primary"));
    // Lies exactly over btSyncAct1, so swapping them means hiding one and showing the other.
    c.btSyncAct = Button(page, "btSyncAct", QRect(270, 390, 300, 56));
    c.btSyncAct->hide();

    c.imSelAct = Picture(page, "imSelAct", QRect(720, 130, 260, 190), picture::kMessage);
    c.imSelAct->setScaledContents(true);
    c.imSelAct->hide();
    // Created after the picture, so it lies on top of it, 20 px in from each edge. The two are
    // siblings and must be shown and hidden separately.
    c.lbcheckinselact = TextBlock(page, "lbcheckinselact", QRect(740, 150, 220, 150), 13);
    c.lbcheckinselact->setAlignment(Qt::AlignCenter);
    c.lbcheckinselact->hide();

    c.btMainMenuenew1 = MainMenuButton(page, "btMainMenuenew1");
}

} // namespace oxlet::pages
