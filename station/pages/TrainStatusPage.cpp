// tsTrainStatus: the member's week, target and achievement, and the weekly summary grid.
#include "pages/PageKit.h"
#include "pages/TrainStatusPage.h"
#include "widgets/WeekChart.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace oxlet::pages {

void BuildTrainStatusPage(QStackedWidget* pc, TrainStatusControls& c)
{
    QWidget* page = c.tsTrainStatus = AddPage(pc, "tsTrainStatus");
    c.Image22 = Background(page, "Image22");
    c.lbTrainStatusCheckin = TextBlock(page, "lbTrainStatusCheckin", QRect(24, 10, 820, 40), 16);
    c.imPhoto = Picture(page, "imPhoto", QRect(894, 10, 100, 120), QString());
    c.imPhoto->setScaledContents(true);
    c.imPhoto->hide();

    // Captions on the left, values beside them.
    c.lbStdate = Label(page, "lbStdate", QRect(24, 56, 200, 26), 12);
    c.lbVStDate = Label(page, "lbVStDate", QRect(230, 56, 300, 26), 12);
    c.lbWeek = Label(page, "lbWeek", QRect(24, 84, 200, 26), 12);
    c.lbVWeek = Label(page, "lbVWeek", QRect(230, 84, 300, 26), 12);
    c.lbWeekTargets = Label(page, "lbWeekTargets", QRect(24, 112, 200, 26), 12);
    c.lbvWeektargets = Label(page, "lbvWeektargets", QRect(230, 112, 90, 26), 12);
    c.lbFittUnits = Label(page, "lbFittUnits", QRect(324, 112, 200, 26), 12);
    c.lbAchieved = Label(page, "lbAchieved", QRect(24, 140, 200, 26), 12);
    c.lbVAchieved = Label(page, "lbVAchieved", QRect(230, 140, 300, 26), 12);
    for (QLabel* value : {c.lbVStDate, c.lbVWeek, c.lbvWeektargets, c.lbVAchieved})
        value->setFont(ArialFont(12, true));
    // The grid's caption, left of the week marker's row.
    c.lbTotals = Label(page, "lbTotals", QRect(24, 170, 160, 24), 12);

    // The grid: name, twelve weeks, sub-total and totals.
    c.dbgTrainsum1 = new QTableView(page);
    c.dbgTrainsum1->setObjectName(QStringLiteral("dbgTrainsum1"));
    // Name 170, twelve weeks of 48, sub-total 65, totals 63, a header and seven lines of 36.
    c.dbgTrainsum1->setGeometry(24, 196, 874 + 2, 28 + 7 * 36 + 2);
    c.dbgTrainsum1->setSelectionMode(QAbstractItemView::NoSelection);
    c.dbgTrainsum1->setFocusPolicy(Qt::NoFocus);
    c.dbgTrainsum1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.dbgTrainsum1->verticalHeader()->hide();
    c.dbgTrainsum1->setFont(ArialFont(11));
    c.dbgTrainsum1->horizontalHeader()->setDefaultSectionSize(48);
    c.dbgTrainsum1->setWordWrap(true);

    // The week marker sits above the grid's current week; lbweekpos marks where week 1 begins.
    c.lbweekpos = Label(page, "lbweekpos", QRect(24 + 1 + 170, 172, 48, 22), 8);
    c.lbweekpos->hide();
    c.imWeek = Picture(page, "imWeek", QRect(24 + 1 + 170, 172, 48, 22), picture::kWeekMarker);
    c.imWeek->hide();
    // In place of the grid while the server cannot be reached.
    c.lbNoServer = Notice(page, "lbNoServerStatus", c.dbgTrainsum1->geometry());

    // What the synchronisation did, beside the week's values; shown only after one.
    c.lbSyncSummary = TextBlock(page, "lbSyncSummary", QRect(556, 56, 324, 84), 12);
    c.lbSyncSummary->setFont(ArialFont(12, true));
    c.lbSyncSummary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.lbSyncSummary->setStyleSheet(QStringLiteral(
        "QLabel { background: #e3f0f2; color: #145662; border-left: 4px solid #1b6a7a; border-radius: 4px;"
        " padding: 4px 10px; }"));
    c.lbSyncSummary->hide();

    // The chart of the weeks takes the table's place; the button above the totals switches.
    c.btChart = Button(page, "btChart", QRect(900 - 140, 148, 140, 40));
    c.btChart->setProperty("role", QStringLiteral("secondary"));
    c.btChart->setFont(ArialFont(12, true));
    c.chWeeks = new WeekChart(page);
    c.chWeeks->setObjectName(QStringLiteral("chWeeks"));
    c.chWeeks->setGeometry(c.dbgTrainsum1->geometry());
    c.chWeeks->hide();

    c.btTrainDetNew = Button(page, "btTrainDetNew", QRect(24, 506, 220, 56));
    c.btTrainActNew = Button(page, "btTrainActNew", QRect(264, 506, 220, 56));
    c.btAddPoints = Button(page, "btAddPoints", QRect(504, 506, 220, 56));
    c.btDelPoints = Button(page, "btDelPoints", QRect(744, 506, 220, 56));
    // Twin of btTrainDetNew that the form keeps hidden.
    c.btTrainingDetails = Button(page, "btTrainingDetails", QRect(24, 506, 220, 56));
    c.btTrainingDetails->hide();
}

} // namespace oxlet::pages
