// tswebp: the member portal button.
#include "pages/PageKit.h"
#include "pages/WebPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildWebPage(QStackedWidget* pc, WebControls& c)
{
    QWidget* page = c.tswebp = AddPage(pc, "tswebp");
    c.Image19 = Background(page, "Image19");
    c.btVNX1 = Button(page, "btVNX1", QRect(379, 260, 260, 56));
    // A Qt property, so code that holds only the QWidget can read it by this name; setting it does
    // not itself hide the page.
    c.tswebp->setProperty("tabVisible", false);
}

} // namespace oxlet::pages
