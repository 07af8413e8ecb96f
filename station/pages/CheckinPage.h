#pragma once
// tsCheckin: the idle page with the synchronisation button and the greeting after check-in.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct CheckinControls {
    QWidget* tsCheckin = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* imOxlet = nullptr;
    QLabel* LbCheckin = nullptr;
    QLabel* lbInstr1 = nullptr;
    QLabel* lbInstr2 = nullptr;
    QLabel* lbInstr3 = nullptr;
    QLabel* lbInstr4 = nullptr;
    QLabel* lbInstr5 = nullptr;
    QLabel* lbInstr6 = nullptr;
    QLabel* imNoOxlet = nullptr;
    QPushButton* btSyncronizeNew = nullptr;
    QPushButton* btSyncronize = nullptr;
    QPushButton* btLinkNewOxlet = nullptr;
};

void BuildCheckinPage(QStackedWidget* pc, CheckinControls& c);

} // namespace pages
} // namespace oxlet
