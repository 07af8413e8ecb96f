#pragma once
// tsConnecting: shown while the Oxlet is linked, read and written.
// The page's controls: its builder creates them, names each after its pointer and fills the
// pointers here.

class QLabel;
class QProgressBar;
class QStackedWidget;
class QWidget;

namespace oxlet {

namespace pages {

struct ConnectingControls {
    QWidget* tsConnecting = nullptr;
    QLabel* lbinConnecting = nullptr;
    QLabel* lbConnecting1 = nullptr;
    QLabel* lbProgress = nullptr;       // how far a download or an upload has come
    QProgressBar* pbProgress = nullptr; // the same in steps of the phase now running
    QLabel* imConnecting = nullptr;
};

void BuildConnectingPage(QStackedWidget* pc, ConnectingControls& c);

} // namespace pages
} // namespace oxlet
