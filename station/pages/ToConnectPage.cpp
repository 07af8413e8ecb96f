// tsToConnect: the Oxlet did not answer; how to put it into sync mode.
#include "pages/PageKit.h"
#include "pages/ToConnectPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildToConnectPage(QStackedWidget* pc, ToConnectControls& c)
{
    QWidget* page = c.tsToConnect = AddPage(pc, "tsToConnect");
    // The result is dropped because the struct has no pointer for this background.
    Background(page, "imToConnectBackground");
    c.lbToConnect = TextBlock(page, "lbToConnect", QRect(120, 50, 778, 60), 18,
                              QStringLiteral("To connect your Oxlet please put it into Sync mode first"));
    // lines and names are read with the same index, so both keep the same order and the length of
    // 5 that the loop uses.
    QLabel** lines[] = {&c.lb1, &c.lb2, &c.lb3, &c.lb4, &c.lb5};
    const char* names[] = {"lb1", "lb2", "lb3", "lb4", "lb5"};
    // Rows start 50 apart and are 46 high: lb1 starts at 130 and lb5 at 330, ending at 376, clear
    // of lberrconnect1 at 400.
    for (int i = 0; i < 5; ++i)
        *lines[i] = TextBlock(page, names[i], QRect(120, 130 + i * 50, 778, 46), 14);
    c.lberrconnect1 = TextBlock(page, "lberrconnect1", QRect(120, 400, 778, 50), 14);
    c.btClose6 = CloseButton(page, "btClose6");
}

} // namespace oxlet::pages
