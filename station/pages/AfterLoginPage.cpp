// tsAfterLogin: the summary after a check-in. Its labels are filled by every synchronisation.
#include "pages/PageKit.h"
#include "pages/AfterLoginPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildAfterLoginPage(QStackedWidget* pc, AfterLoginControls& c)
{
    QWidget* page = c.tsAfterLogin = AddPage(pc, "tsAfterLogin");
    Background(page, "imAfterLoginBackground");
    // Created with an empty picture name and hidden, so nothing appears in its place until other
    // code shows it.
    c.imPhoto1 = Picture(page, "imPhoto1", QRect(40, 40, 180, 220), QString());
    c.imPhoto1->setScaledContents(true);
    c.imPhoto1->hide();
    c.lbAfterCheckin1 = TextBlock(page, "lbAfterCheckin1", QRect(250, 40, 730, 60), 16);
    // The loop stores through these addresses into c. Lines start at y = 120, 170, 220 and 270, so
    // the last ends at 316, above the buttons at 360.
    QLabel** lines[] = {&c.lbAfter1, &c.lbAfter2, &c.lbAfter3, &c.lbAfter4};
    const char* names[] = {"lbAfter1", "lbAfter2", "lbAfter3", "lbAfter4"};
    for (int i = 0; i < 4; ++i)
        *lines[i] = TextBlock(page, names[i], QRect(250, 120 + i * 50, 730, 46), 12);
    // Three buttons of 230 with gaps of 20 span x = 250 to 980, the same width as the text lines
    // above.
    c.btShowTrStatus = Button(page, "btShowTrStatus", QRect(250, 360, 230, 56));
    c.btChangeTrAct = Button(page, "btChangeTrAct", QRect(500, 360, 230, 56));
    c.btLogoff = Button(page, "btLogoff", QRect(750, 360, 230, 56));
}

} // namespace oxlet::pages
