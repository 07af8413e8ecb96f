// tsSelAct: the older activity choice; its load button does nothing.
#include "pages/PageKit.h"
#include "pages/SelActPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildSelActPage(QStackedWidget* pc, SelActControls& c)
{
    // One assignment stores the page in c and in the local that each helper below takes as its
    // first argument, so the page has to exist before any of its controls.
    QWidget* page = c.tsSelAct = AddPage(pc, "tsSelAct");
    c.Image12 = Background(page, "Image12");
    c.lbTrainingselect = TextBlock(page, "lbTrainingselect", QRect(120, 80, 778, 60), 14);
    c.btLoadOxlet = Button(page, "btLoadOxlet", QRect(120, 180, 260, 52), QStringLiteral("Load Oxlet"));
    c.btMainmenue2 = MainMenuButton(page, "btMainmenue2");
    c.btClose5 = CloseButton(page, "btClose5");
}

} // namespace oxlet::pages
