// tsDelTraining: the trainings the member entered by hand, to delete one.
#include "pages/PageKit.h"
#include "pages/DelTrainingPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace oxlet::pages {

void BuildDelTrainingPage(QStackedWidget* pc, DelTrainingControls& c)
{
    QWidget* page = c.tsDelTraining = AddPage(pc, "tsDelTraining");
    Background(page, "imDelTrainingBackground");
    c.lbCheckinDelTr = TextBlock(page, "lbCheckinDelTr", QRect(24, 10, 960, 40), 16);
    c.DBGridTrain = new QTableView(page);
    c.DBGridTrain->setObjectName(QStringLiteral("DBGridTrain"));
    c.DBGridTrain->setGeometry(24, 60, 910, 440);
    c.DBGridTrain->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.DBGridTrain->setSelectionMode(QAbstractItemView::SingleSelection);
    c.DBGridTrain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.DBGridTrain->verticalHeader()->hide();
    c.DBGridTrain->horizontalHeader()->setFixedHeight(29);
    c.DBGridTrain->horizontalHeader()->setFont(ArialFont(11, true));
    c.DBGridTrain->setFont(ArialFont(12));
    // In place of the list while the server cannot be reached.
    c.lbNoServer = Notice(page, "lbNoServerDel", c.DBGridTrain->geometry());
    // A short message when a deletion could not be stored.
    QLabel* message = c.lbDelMessage = TextBlock(page, "lbDelMessage", QRect(260, 526, 470, 48), 13);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: #c62828;"));
    message->hide();
    c.btDelPoints1 = Button(page, "btDelPoints1", QRect(744, 526, 250, 48));
    c.btMainmenueNew4 = MainMenuButton(page, "btMainmenueNew4");
}

} // namespace oxlet::pages
