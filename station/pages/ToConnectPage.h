#pragma once
// tsToConnect: the Oxlet did not answer; how to put it into sync mode.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct ToConnectControls {
    QWidget* tsToConnect = nullptr;
    QLabel* lbToConnect = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLabel* lb4 = nullptr;
    QLabel* lb5 = nullptr;
    QLabel* lberrconnect1 = nullptr;
    QPushButton* btClose6 = nullptr;
};

void BuildToConnectPage(QStackedWidget* pc, ToConnectControls& c);

} // namespace pages
} // namespace oxlet
