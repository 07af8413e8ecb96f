#pragma once
// tsPersInfo: the serial number of the found Oxlet and the question to link it.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct PersInfoControls {
    QWidget* tsPersInfo = nullptr;
    QLabel* image10 = nullptr;
    QLabel* lbSerNo = nullptr;
    QLabel* lbLinkQuestion = nullptr;
    QPushButton* btConnectOxletToVnx = nullptr;
    QPushButton* btClose3 = nullptr;
};

void BuildPersInfoPage(QStackedWidget* pc, PersInfoControls& c);

} // namespace pages
} // namespace oxlet
