// TfrmMain: the training status screen, the member's home screen during a visit.
#include "HarbexHome.h"

#include "data/DataModule.h"

namespace oxlet {

void TfrmMain::ConnectStatusHandlers() {}

void TfrmMain::btShowTrStatusClick()
{
    RestartTimer(60);
    ShowPage(tsTrainStatus);
    PCChange();
    RestartTimer(60);
}

void TfrmMain::btMainmenueClick()
{
    btShowTrStatusClick();
    RestartTimer(60);
    PCChange();
}

} // namespace oxlet
