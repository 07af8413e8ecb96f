#pragma once
// tsDelTraining: the trainings the member entered by hand, to delete one.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace oxlet {

namespace pages {

struct DelTrainingControls {
    QWidget* tsDelTraining = nullptr;
    QLabel* lbCheckinDelTr = nullptr;
    QTableView* DBGridTrain = nullptr;
    QPushButton* btDelPoints1 = nullptr;
    QPushButton* btMainmenueNew4 = nullptr;
    QLabel* lbDelMessage = nullptr; // a deletion that could not be stored
    QLabel* lbNoServer = nullptr;   // "no connection to the server" in place of the list
};

void BuildDelTrainingPage(QStackedWidget* pc, DelTrainingControls& c);

} // namespace pages
} // namespace oxlet
