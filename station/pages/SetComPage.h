#pragma once
// tsSetCom: shown while the station looks for its receiver.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct SetComControls {
    QWidget* tsSetCom = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lbDetect = nullptr;
    QLabel* imred = nullptr; // its pixel (10, 10) gives the warning colour
    QLabel* imReceiver = nullptr;
    QPushButton* btClose = nullptr;
};

void BuildSetComPage(QStackedWidget* pc, SetComControls& c);

} // namespace pages
} // namespace oxlet
