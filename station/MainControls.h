#pragma once
// Every control of the main window, by the name the screens' code and the tests use. The page
// builders in pages/ create them (each sets its objectName to the same name) and fill these
// pointers; TfrmMain holds one instance. A control belongs to the page named in its group.

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace oxlet {

class TNumEdit;
class TTrainingDetailsModel;
class TSpinButton;

struct TfrmMainControls {
    // Header panel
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

    QStackedWidget* PC = nullptr;

    // tsSetCom: the receiver page
    QWidget* tsSetCom = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lbDetect = nullptr;
    QLabel* imred = nullptr; // its pixel (10, 10) gives the warning colour
    QLabel* imReceiver = nullptr;
    QPushButton* btClose = nullptr;

    // tsLogin: online login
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

    // tsConnected
    QWidget* tsConnected = nullptr;
    QLabel* Image8 = nullptr;
    QLabel* lbConnectedInfo = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbConnectedName = nullptr;
    QLabel* lbPress = nullptr;
    QLabel* lbConnecting = nullptr;
    QLabel* lbAnother = nullptr;
    QPushButton* btConnectOxlet = nullptr;
    QPushButton* btClose2 = nullptr;

    // tsPersInfo
    QWidget* tsPersInfo = nullptr;
    QLabel* image10 = nullptr;
    QLabel* lbSerNo = nullptr;
    QLabel* lbLinkQuestion = nullptr;
    QPushButton* btConnectOxletToVnx = nullptr;
    QPushButton* btClose3 = nullptr;

    // tsInfo: heart-rate zone summary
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

    // tsSelAct: the older activity choice
    QWidget* tsSelAct = nullptr;
    QLabel* Image12 = nullptr;
    QLabel* lbTrainingselect = nullptr;
    QPushButton* btLoadOxlet = nullptr;
    QPushButton* btMainmenue2 = nullptr;
    QPushButton* btClose5 = nullptr;

    // tsCheckin: the idle page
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

    // tswebp
    QWidget* tswebp = nullptr;
    QLabel* Image19 = nullptr;
    QPushButton* btVNX1 = nullptr;

    // tsToConnect
    QWidget* tsToConnect = nullptr;
    QLabel* lbToConnect = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLabel* lb4 = nullptr;
    QLabel* lb5 = nullptr;
    QLabel* lberrconnect1 = nullptr;
    QPushButton* btClose6 = nullptr;

    // tsAfterLogin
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

    // tsTrainStatus
    QWidget* tsTrainStatus = nullptr;
    QLabel* Image22 = nullptr;
    QLabel* imPhoto = nullptr;
    QLabel* lbTrainStatusCheckin = nullptr;
    QLabel* lbStdate = nullptr;
    QLabel* lbWeek = nullptr;
    QLabel* lbFittUnits = nullptr;
    QLabel* lbWeekTargets = nullptr;
    QLabel* lbAchieved = nullptr;
    QLabel* lbTotals = nullptr;
    QLabel* lbVStDate = nullptr;
    QLabel* lbVWeek = nullptr;
    QLabel* lbvWeektargets = nullptr;
    QLabel* lbVAchieved = nullptr;
    QTableView* dbgTrainsum1 = nullptr;
    QLabel* imWeek = nullptr;
    QLabel* lbweekpos = nullptr;
    QPushButton* btTrainDetNew = nullptr;
    QPushButton* btTrainingDetails = nullptr;
    QPushButton* btTrainActNew = nullptr;
    QPushButton* btAddPoints = nullptr;
    QPushButton* btDelPoints = nullptr;

    // tsShowTrainDet
    QWidget* tsShowTrainDet = nullptr;
    QLabel* Image23 = nullptr;
    QLabel* lb20 = nullptr;
    QLabel* lbTraindet = nullptr;
    QTableView* sgCardioresults = nullptr;
    TTrainingDetailsModel* sgCardioresultsLines = nullptr; // the grid's lines
    QPushButton* btMainmenue = nullptr;

    // tsNewSelAct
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

    // tsConnecting
    QWidget* tsConnecting = nullptr;
    QLabel* lbinConnecting = nullptr;
    QLabel* lbConnecting1 = nullptr;
    QLabel* lbProgress = nullptr; // how far a download or an upload has come
    QLabel* imConnecting = nullptr;

    // tsDelTraining
    QWidget* tsDelTraining = nullptr;
    QLabel* lbCheckinDelTr = nullptr;
    QTableView* DBGridTrain = nullptr;
    QPushButton* btDelPoints1 = nullptr;
    QPushButton* btMainmenueNew4 = nullptr;

    // tsAddman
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

    // tsConnFail
    QWidget* tsConnFail = nullptr;
    QLabel* lbFail = nullptr;
    QLabel* lbFail1 = nullptr;
    QLabel* lbFail2 = nullptr;
    QLabel* imConnFail = nullptr;
    QPushButton* btClose7 = nullptr;
};

} // namespace oxlet
