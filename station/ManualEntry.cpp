// TfrmMain: manual training entry. The member enters a training done without the Oxlet: the
// programme week, the day, the start time and up to three activities with their time. Each
// activity's time becomes points; the training is stored as one row of OxletTrainings with
// entry type 2 and its points are added to the programme.
//
// The hand entry screen (screens/HandEntryScreen) owns the page and gathers the entry; the visit
// has the member's ledger store the row and save the programme in one transaction: when either
// fails (a lost connection included), nothing is committed, the counters in memory are put back
// and the member is told.
//
// Custom-activity programmes (REZ, RedeVev) store the custom activity's identifier in Code n,
// as the Oxlet's own trainings do, and the ledger credits its counters where a download does. The
// deletion screen and the details screen read a custom programme's code as the identifier, and a
// deletion takes the points off the counters the entry put them on.
#include "HarbexHome.h"

#include "screens/HandEntryScreen.h"

namespace oxlet {

void TfrmMain::btAddPointsClick()
{
    // No message of an earlier entry or activity change.
    TimerPointsTimer();
    EntryScreen().Start();
    RestartTimer(60);
    ShowPage(EntryScreen().Page());
    PCChange();
}

void TfrmMain::edweekChange()
{
    EntryScreen().edweekChange();
}

void TfrmMain::btminus1Click()
{
    EntryScreen().btminus1Click();
}

void TfrmMain::btplus1Click()
{
    EntryScreen().btplus1Click();
}

void TfrmMain::bminustrtimehrClick()
{
    EntryScreen().bminustrtimehrClick();
}

void TfrmMain::bplustrtimehrClick()
{
    EntryScreen().bplustrtimehrClick();
}

void TfrmMain::bminustrtimeminClick()
{
    EntryScreen().bminustrtimeminClick();
}

void TfrmMain::bplustrtimeminClick()
{
    EntryScreen().bplustrtimeminClick();
}

void TfrmMain::SpinButton1DownClick(int tag)
{
    EntryScreen().SpinButton1DownClick(tag);
}

void TfrmMain::SpinButton1UpClick(int tag)
{
    EntryScreen().SpinButton1UpClick(tag);
}

void TfrmMain::SpinButton2DownClick(int tag)
{
    EntryScreen().SpinButton2DownClick(tag);
}

void TfrmMain::SpinButton2UpClick(int tag)
{
    EntryScreen().SpinButton2UpClick(tag);
}

void TfrmMain::btEnterClick()
{
    RestartTimer(58);
    // The restart timer leaves the visit alone while the entry is stored.
    BusyScope busy(*this);
    EntryScreen().Enter();
}

} // namespace oxlet
