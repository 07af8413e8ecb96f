#pragma once
// tsConnFail: the Oxlet could not be synchronised after three attempts.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct ConnFailControls {
    QWidget* tsConnFail = nullptr;
    QLabel* lbFail = nullptr;
    QLabel* lbFail1 = nullptr;
    QLabel* lbFail2 = nullptr;
    QLabel* imConnFail = nullptr;
    QPushButton* btClose7 = nullptr;
};

void BuildConnFailPage(QStackedWidget* pc, ConnFailControls& c);

} // namespace pages
} // namespace oxlet
