#pragma once
// tsSelAct: the older activity choice; its load button does nothing.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct SelActControls {
    QWidget* tsSelAct = nullptr;
    QLabel* Image12 = nullptr;
    QLabel* lbTrainingselect = nullptr;
    QPushButton* btLoadOxlet = nullptr;
    QPushButton* btMainmenue2 = nullptr;
    QPushButton* btClose5 = nullptr;
};

void BuildSelActPage(QStackedWidget* pc, SelActControls& c);

} // namespace pages
} // namespace oxlet
