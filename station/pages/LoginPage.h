#pragma once
// tsLogin: the online login (member id and birthday).
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct LoginControls {
    QWidget* tsLogin = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* lbSPID = nullptr;
    QLabel* lbBirth = nullptr;
    QLabel* lbday = nullptr;
    QLabel* lbMonth = nullptr;
    QLabel* lbYear = nullptr;
    QLineEdit* edVnx = nullptr;
    QLineEdit* edDay = nullptr;
    QLineEdit* edMonth = nullptr;
    QLineEdit* edyear = nullptr;
    QPushButton* btConnecttovnx = nullptr;
    QPushButton* btClose1 = nullptr;
};

void BuildLoginPage(QStackedWidget* pc, LoginControls& c);

} // namespace pages
} // namespace oxlet
