#pragma once
// tswebp: the member portal button.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct WebControls {
    QWidget* tswebp = nullptr;
    QLabel* Image19 = nullptr;
    QPushButton* btVNX1 = nullptr;
};

void BuildWebPage(QStackedWidget* pc, WebControls& c);

} // namespace pages
} // namespace oxlet
