#pragma once
// The header panel: logo, language chooser, version, log-off and close.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace oxlet {

namespace pages {

struct HeaderControls {
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr; // logo; its pixel (300, 10) gives the header colour
    QLabel* lblang = nullptr;
    QLabel* Label1 = nullptr; // version
    QPushButton* btCloseim = nullptr;
    QPushButton* btLogoff3 = nullptr;
    QComboBox* cbLang = nullptr;
    QPushButton* btStart = nullptr;
    QPushButton* btClosenew = nullptr;
    QPushButton* Button2 = nullptr; // "Numb login"
};

void BuildHeaderPanel(HeaderControls& c, QWidget* window);

} // namespace pages
} // namespace oxlet
