#pragma once
// tsAddman: a training entered by hand: week, day, start time and up to three activities.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet {

class TNumEdit;
class TSpinButton;

namespace pages {

struct AddmanControls {
    QWidget* tsAddman = nullptr;
    QLabel* Image26 = nullptr;
    QLabel* lbInstrAdd = nullptr;
    QLabel* lbTrWeek = nullptr;
    QLabel* lbTrDate1 = nullptr;
    QLabel* lbTrTime = nullptr;
    QLabel* lbTimeInzone = nullptr;
    QLabel* lbactiv1 = nullptr;
    QLabel* lbActiv2 = nullptr;
    QLabel* lbActiv3 = nullptr;
    QLabel* lbhr = nullptr;
    QLabel* Label2 = nullptr; // "min"
    TNumEdit* edweek = nullptr;
    TSpinButton* sbWeek = nullptr;
    QComboBox* cbDate = nullptr;
    TNumEdit* edtrtimehr = nullptr;
    TSpinButton* sbTimeHr = nullptr;
    TNumEdit* edtrtimemin = nullptr;
    TSpinButton* sbTimeMin = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    TNumEdit* NumEdit2 = nullptr;
    TNumEdit* NumEdit3 = nullptr;
    TNumEdit* NumEdit4 = nullptr;
    TNumEdit* NumEdit5 = nullptr;
    TNumEdit* NumEdit6 = nullptr;
    TSpinButton* SpinButton1 = nullptr;
    TSpinButton* SpinButton2 = nullptr;
    TSpinButton* SpinButton3 = nullptr;
    TSpinButton* SpinButton4 = nullptr;
    TSpinButton* SpinButton5 = nullptr;
    TSpinButton* SpinButton6 = nullptr;
    QLabel* lbAdded = nullptr;
    QLabel* Imagemessages1 = nullptr;
    QPushButton* btEnter = nullptr;
    QPushButton* btmainmenuenew2 = nullptr;
};

void BuildAddmanPage(QStackedWidget* pc, AddmanControls& c);

} // namespace pages
} // namespace oxlet
