// TfrmMain: deleting hand-entered points. The page lists the member's hand-entered trainings of
// the current programme; deleting one takes its points off the programme's counters (never
// below 0), saves the programme and removes the row, after a yes/no question.
//
// The deletion screen (screens/DeletionScreen) owns the page, the list and the question; the
// visit has the member's ledger delete the row and save the programme in one transaction: when
// either fails (a lost connection included), nothing is committed, the counters in memory are put
// back and the member is told. A row that is no longer there (deleted at another station
// meanwhile) changes no counter.
#include "HarbexHome.h"

#include "screens/DeletionScreen.h"

namespace oxlet {

void TfrmMain::btDelPointsClick()
{
    DeleteScreen().Refresh();
    RestartTimer(60);
    ShowPage(DeleteScreen().Page());
    PCChange();
}

int TfrmMain::AskYesNo(const QString& question)
{
    // The restart timer leaves the visit alone while the member is asked.
    BusyScope busy(*this);
    return DeleteScreen().AskYesNo(question) ? mrYes : mrNo;
}

void TfrmMain::btDelPoints1Click()
{
    RestartTimer(58);
    // The question and the deletion; the restart timer leaves the visit alone meanwhile.
    BusyScope busy(*this);
    DeleteScreen().DeleteChosen();
}

} // namespace oxlet
