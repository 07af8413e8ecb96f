// tsSetCom: shown while the station looks for its receiver.
#include "pages/PageKit.h"
#include "pages/SetComPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace oxlet::pages {

void BuildSetComPage(QStackedWidget* pc, SetComControls& c)
{
    QWidget* page = c.tsSetCom = AddPage(pc, "tsSetCom");
    c.Image2 = Background(page, "Image2");
    c.imReceiver = PictureWhenShown(page, "imReceiver", QRect(394, 70, 230, 230), picture::kReceiver);
    c.lbDetect = TextBlock(page, "lbDetect", QRect(120, 330, 778, 110), 18);
    c.lbDetect->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The colour sample of the warning texts; a small mark, not a message.
    c.imred = Picture(page, "imred", QRect(24, 24, 24, 24), picture::kWarningSample);
    c.imred->hide();
    c.btClose = CloseButton(page, "btClose");
}

} // namespace oxlet::pages
