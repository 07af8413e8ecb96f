#pragma once
// tsNewSelAct: the three activities the Oxlet offers.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct NewSelActControls {
    QWidget* tsNewSelAct = nullptr;
    QLabel* Image25 = nullptr;
    QLabel* lbSelAct1 = nullptr;
    QLabel* lbOxletActivities = nullptr;
    QLabel* lbAct1 = nullptr;
    QLabel* lbAct2 = nullptr;
    QLabel* lbAct3 = nullptr;
    QLabel* lbBelow = nullptr;
    QComboBox* cbact1 = nullptr;
    QComboBox* cbact2 = nullptr;
    QComboBox* cbact3 = nullptr;
    QPushButton* btSyncAct1 = nullptr;
    QPushButton* btSyncAct = nullptr;
    QLabel* lbcheckinselact = nullptr;
    QLabel* imSelAct = nullptr;
    QPushButton* btMainMenuenew1 = nullptr;
};

void BuildNewSelActPage(QStackedWidget* pc, NewSelActControls& c);

} // namespace pages
} // namespace oxlet
