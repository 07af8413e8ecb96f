#pragma once
// tsInfo: the member's heart-rate zones and the intensity memo.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct InfoControls {
    QWidget* tsInfo = nullptr;
    QLabel* Image11 = nullptr;
    std::array<QPlainTextEdit*, 4> MemoZones{}; // memos A to D
    QLabel* lbUnitValue = nullptr;
    QPlainTextEdit* MemoInt = nullptr;
    QLabel* lbtr1 = nullptr;
    QLabel* lbtr2 = nullptr;
    QLabel* lbtr3 = nullptr;
    QPushButton* btChangeAct = nullptr;
    QPushButton* btVNX = nullptr;
    QPushButton* btmainMenue3 = nullptr;
    QPushButton* btClose4 = nullptr;
};

void BuildInfoPage(QStackedWidget* pc, InfoControls& c);

} // namespace pages
} // namespace oxlet
