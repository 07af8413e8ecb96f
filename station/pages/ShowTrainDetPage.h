#pragma once
// tsShowTrainDet: every stored training of the programme, newest first.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace oxlet {

class TTrainingDetailsModel;

namespace pages {

struct ShowTrainDetControls {
    QWidget* tsShowTrainDet = nullptr;
    QLabel* Image23 = nullptr;
    QLabel* lb20 = nullptr;
    QLabel* lbTraindet = nullptr;
    QLabel* lbNoServer = nullptr; // "no connection to the server" in place of the grid
    QTableView* sgCardioresults = nullptr;
    TTrainingDetailsModel* sgCardioresultsLines = nullptr; // the grid's lines
    QPushButton* btMainmenue = nullptr;
};

void BuildShowTrainDetPage(QStackedWidget* pc, ShowTrainDetControls& c);

} // namespace pages
} // namespace oxlet
