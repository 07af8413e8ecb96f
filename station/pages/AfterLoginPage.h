#pragma once
// tsAfterLogin: the summary after a check-in. Its labels are filled by every synchronisation.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct AfterLoginControls {
    QWidget* tsAfterLogin = nullptr;
    QLabel* imPhoto1 = nullptr;
    QLabel* lbAfterCheckin1 = nullptr;
    QLabel* lbAfter1 = nullptr;
    QLabel* lbAfter2 = nullptr;
    QLabel* lbAfter3 = nullptr;
    QLabel* lbAfter4 = nullptr;
    QPushButton* btShowTrStatus = nullptr;
    QPushButton* btChangeTrAct = nullptr;
    QPushButton* btLogoff = nullptr;
};

void BuildAfterLoginPage(QStackedWidget* pc, AfterLoginControls& c);

} // namespace pages
} // namespace oxlet
