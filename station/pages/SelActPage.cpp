// tsSelAct: the older activity choice; its load button does nothing.
#include "pages/PageKit.h"
#include "pages/Pages.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildSelActPage(TfrmMainControls& c)
{
    QWidget* page = c.tsSelAct = AddPage(c.PC, "tsSelAct");
    c.Image12 = Background(page, "Image12");
    c.lbTrainingselect = TextBlock(page, "lbTrainingselect", QRect(120, 80, 778, 60), 14);
    c.btLoadOxlet = Button(page, "btLoadOxlet", QRect(120, 180, 260, 52), QStringLiteral("Load Oxlet"));
    c.btMainmenue2 = MainMenuButton(page, "btMainmenue2");
    c.btClose5 = CloseButton(page, "btClose5");
}

} // namespace oxlet::pages
