// TfrmMain: the three activities the Oxlet offers. The activities screen takes the member's
// choice; the visit stores it in the programme and loads it onto the Oxlet at once.
#include "HarbexHome.h"
#include "Texts.h"

#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "screens/ActivitiesScreen.h"

namespace oxlet {

void TfrmMain::FillActivityBox(QComboBox* box)
{
    NewSelAct().FillActivityBox(box, Member().Train_.get());
    ActCustom_ = NewSelAct().CustomIds();
}

void TfrmMain::btChangeTrActClick()
{
    if (!Member().Train_)
        return;
    NewSelAct().Show(*Member().Train_);
    RestartTimer(58);
    ShowPage(NewSelAct().Page());
    PCChange();
}

void TfrmMain::btSyncActClick()
{
    if (!Member().Train_)
        return;
    BusyScope busy(*this);
    const ActivitiesScreen::Choice choice = NewSelAct().Chosen(*Member().Train_);
    if (choice.refusal != 0) {
        if (choice.unfit != 0)
            LogWarning(lcUi, QStringLiteral("member %1 chose custom activity %2, which an Oxlet cannot hold; "
                                            "activities not changed")
                                 .arg(Member().MFPID_)
                                 .arg(choice.unfit));
        ShowActivityMessage(Translate(choice.refusal), 5000);
        return;
    }
    if (!visit_->ChangeActivities(choice.codes)) {
        ShowActivityMessage(Translate(text::kActivitiesNotSaved), 5000);
        return;
    }
    // Onto the Oxlet now; without it the next synchronisation takes the marked programme.
    ShowActivityMessage(Translate(text::kLoadingActivities), 60000);
    if (const int message = ActivitiesScreen::UploadMessage(visit_->UploadActivities()); message != 0)
        ShowActivityMessage(Translate(message), 5000);
}

bool TfrmMain::SaveProgramme()
{
    return visit_->SaveProgramme();
}

void TfrmMain::ShowActivityMessage(const QString& text, int milliseconds)
{
    NewSelAct().ShowMessage(text);
    TimerPoints.setInterval(std::max(1, static_cast<int>(milliseconds * timing_.secondsScale)));
    TimerPoints.start();
}

void TfrmMain::btChangeActClick()
{
    RestartTimer(60);
    ShowPage(NewSelAct().Page());
    RestartTimer(60);
    PCChange();
}

} // namespace oxlet
