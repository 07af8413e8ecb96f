#pragma once
// tsTrainStatus: the member's week, target and achievement, and the weekly summary grid.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace oxlet {

class WeekChart;

namespace pages {

struct TrainStatusControls {
    QWidget* tsTrainStatus = nullptr;
    QLabel* Image22 = nullptr;
    QLabel* imPhoto = nullptr;
    QLabel* lbTrainStatusCheckin = nullptr;
    QLabel* lbStdate = nullptr;
    QLabel* lbWeek = nullptr;
    QLabel* lbFittUnits = nullptr;
    QLabel* lbWeekTargets = nullptr;
    QLabel* lbAchieved = nullptr;
    QLabel* lbTotals = nullptr;
    QLabel* lbVStDate = nullptr;
    QLabel* lbVWeek = nullptr;
    QLabel* lbvWeektargets = nullptr;
    QLabel* lbVAchieved = nullptr;
    QTableView* dbgTrainsum1 = nullptr;
    QLabel* imWeek = nullptr;
    QLabel* lbweekpos = nullptr;
    QLabel* lbNoServer = nullptr; // "no connection to the server" in place of the grid
    QPushButton* btTrainDetNew = nullptr;
    QPushButton* btTrainingDetails = nullptr;
    QPushButton* btTrainActNew = nullptr;
    QPushButton* btAddPoints = nullptr;
    QPushButton* btDelPoints = nullptr;
    QLabel* lbSyncSummary = nullptr; // what the synchronisation did, in one line
    QPushButton* btChart = nullptr;  // between the weekly table and its chart
    WeekChart* chWeeks = nullptr;    // the weeks as bars, in the table's place
};

void BuildTrainStatusPage(QStackedWidget* pc, TrainStatusControls& c);

} // namespace pages
} // namespace oxlet
