// tsConnFail: the Oxlet could not be synchronised after three attempts.
#include "pages/PageKit.h"
#include "pages/ConnFailPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

// Adds the failure page to pc and records its controls in c, whose pointers own nothing: Qt
// deletes the widgets with their parents. The three text blocks start empty and get their wording
// through c.
void BuildConnFailPage(QStackedWidget* pc, ConnFailControls& c)
{
    QWidget* page = c.tsConnFail = AddPage(pc, "tsConnFail");
    Background(page, "imConnFailBackground");
    c.imConnFail = PictureWhenShown(page, "imConnFail", QRect(60, 60, 260, 300), picture::kNoOxlet);
    c.lbFail = TextBlock(page, "lbFail", QRect(360, 60, 620, 90), 20);
    // A dynamic property, which style sheets can select on.
    c.lbFail->setProperty("role", QStringLiteral("warning"));
    c.lbFail1 = TextBlock(page, "lbFail1", QRect(360, 170, 620, 80), 14);
    c.lbFail2 = TextBlock(page, "lbFail2", QRect(360, 260, 620, 80), 14);
    c.btClose7 = CloseButton(page, "btClose7");
}

} // namespace oxlet::pages
