// tsShowTrainDet: every stored training of the programme, newest first.
#include "pages/PageKit.h"
#include "pages/Pages.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace oxlet::pages {

void BuildShowTrainDetPage(TfrmMainControls& c)
{
    QWidget* page = c.tsShowTrainDet = AddPage(c.PC, "tsShowTrainDet");
    c.Image23 = Background(page, "Image23");
    c.lb20 = Label(page, "lb20", QRect(24, 10, 700, 34), 16);
    c.lbTraindet = Label(page, "lbTraindet", QRect(730, 10, 260, 34), 12);
    c.lbTraindet->hide();

    auto* grid = c.sgCardioresults = new QTableWidget(page);
    grid->setObjectName(QStringLiteral("sgCardioresults"));
    grid->setGeometry(24, 52, 970, 460);
    grid->setColumnCount(16);
    static const int widths[16] = {47, 71, 64, 64, 64, 64, 64, 53, 49, 52, 46, 64, 55, 57, 69, 64};
    for (int i = 0; i < 16; ++i)
        grid->setColumnWidth(i, widths[i]);
    grid->horizontalHeader()->setFixedHeight(50);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setFont(ArialFont(9));
    grid->setWordWrap(true);

    c.btMainmenue = MainMenuButton(page, "btMainmenue");
}

} // namespace oxlet::pages
