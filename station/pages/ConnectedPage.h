#pragma once
// tsConnected: connected to the online service; the member links his Oxlet from here.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct ConnectedControls {
    QWidget* tsConnected = nullptr;
    QLabel* Image8 = nullptr;
    QLabel* lbConnectedInfo = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbConnectedName = nullptr;
    QLabel* lbPress = nullptr;
    QLabel* lbConnecting = nullptr;
    QLabel* lbAnother = nullptr;
    QPushButton* btConnectOxlet = nullptr;
    QPushButton* btClose2 = nullptr;
};

void BuildConnectedPage(QStackedWidget* pc, ConnectedControls& c);

} // namespace pages
} // namespace oxlet
