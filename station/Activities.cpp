// TfrmMain: the three activities the Oxlet offers. The member's choice is stored in the
// programme, saved and loaded onto the Oxlet at once.
#include "HarbexHome.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/ActivityCounters.h"
#include "model/CardioTraindata.h"

#include <QComboBox>
#include <QLabel>

namespace oxlet {

namespace {
constexpr int kStandardActivities = 15;
constexpr int kTextActivitiesNotSaved = 1730;
constexpr int kTextNotYourOxlet = 1731;
constexpr int kTextNotForOxlet = 1732;
} // namespace

void TfrmMain::FillActivityBox(QComboBox* box)
{
    box->clear();
    box->addItem(QString()); // no activity
    if (Member().Train_ && Member().Train_->ISVantrelTraining()) {
        for (int code = 1; code <= kStandardActivities; ++code)
            box->addItem(ActivityName(code));
        return;
    }
    if (!Member().Train_)
        return;
    // The location's custom activities in use, in the order of the table.
    ActCustom_.assign(1, 0);
    TDbTable& activities = dm_.tCustAct;
    activities.SetFilter(QStringLiteral("InUse=1 AND Location = %1").arg(Member().Train_->Location_));
    activities.SetFiltered(true);
    if (!activities.Active())
        activities.Open();
    for (activities.First(); !activities.Eof(); activities.Next()) {
        if (activities.FieldByName(QStringLiteral("InUse")).AsInteger() != 1)
            continue;
        box->addItem(activities.FieldByName(QStringLiteral("ActNameStr")).AsString());
        ActCustom_.push_back(activities.FieldByName(QStringLiteral("ID")).AsInteger());
    }
}

int32_t TfrmMain::CustomActivityIndex(int32_t id) const
{
    if (id == 0)
        return 0;
    for (std::size_t i = 1; i < ActCustom_.size(); ++i)
        if (ActCustom_[i] == id)
            return static_cast<int32_t>(i);
    return 0;
}

void TfrmMain::btChangeTrActClick()
{
    if (!Member().Train_)
        return;
    if (!dm_.tCustAct.Active())
        dm_.tCustAct.Open();
    for (int k = 0; k < 3; ++k) {
        FillActivityBox(cbAct_[k]);
        const uint8_t chosen = Member().Train_->PWActivities_[k];
        const int position = Member().Train_->ISVantrelTraining() ? (chosen <= kStandardActivities ? chosen : 0)
                                                                  : CustomActivityIndex(chosen);
        cbAct_[k]->setCurrentIndex(position);
    }
    RestartTimer(58);
    ShowPage(tsNewSelAct);
    PCChange();
}

void TfrmMain::btSyncActClick()
{
    if (!Member().Train_)
        return;
    BusyScope busy(*this);
    // Activities fill the boxes from the first, without gaps.
    const bool has1 = cbact1->currentIndex() > 0;
    const bool has2 = cbact2->currentIndex() > 0;
    const bool has3 = cbact3->currentIndex() > 0;
    if ((!has1 && (has2 || has3)) || (!has2 && has3)) {
        ShowActivityMessage(Translate(517), 5000);
        return;
    }
    // An Oxlet holds an activity in one byte: an identifier it cannot carry is refused, never
    // loaded as the activity its low byte names.
    if (!Member().Train_->ISVantrelTraining()) {
        for (int k = 0; k < 3; ++k) {
            const int position = cbAct_[k]->currentIndex();
            if (position <= 0 || position >= static_cast<int>(ActCustom_.size()))
                continue;
            const int32_t id = ActCustom_[static_cast<std::size_t>(position)];
            if (ActivityCounters::CarriedByOxlet(id))
                continue;
            LogWarning(lcUi, QStringLiteral("member %1 chose custom activity %2, which an Oxlet cannot hold; "
                                            "activities not changed")
                                 .arg(Member().MFPID_)
                                 .arg(id));
            ShowActivityMessage(Translate(kTextNotForOxlet), 5000);
            return;
        }
    }
    // A new choice starts a synchronisation of its own.
    visit_->MarkSynchronising();
    // The choice into the programme.
    const auto before = Member().Train_->PWActivities_;
    for (int k = 0; k < 3; ++k) {
        const int position = std::max(0, cbAct_[k]->currentIndex());
        if (Member().Train_->ISVantrelTraining())
            Member().Train_->PWActivities_[k] = static_cast<uint8_t>(position);
        else
            Member().Train_->PWActivities_[k] = position > 0 && position < static_cast<int>(ActCustom_.size())
                                                    ? static_cast<uint8_t>(ActCustom_[position])
                                                    : 0;
    }
    // A choice that is not stored goes nowhere: not onto the Oxlet, not into a mark.
    if (!SaveProgramme()) {
        Member().Train_->PWActivities_ = before;
        ShowActivityMessage(Translate(kTextActivitiesNotSaved), 5000);
        return;
    }
    LogInfo(lcUi, QStringLiteral("member %1 chose activities %2, %3, %4")
                      .arg(Member().MFPID_)
                      .arg(Member().Train_->PWActivities_[0])
                      .arg(Member().Train_->PWActivities_[1])
                      .arg(Member().Train_->PWActivities_[2]));
    // Onto the Oxlet now; without it the next synchronisation takes the marked programme.
    ShowActivityMessage(Translate(901), 60000);
    switch (visit_->UploadActivities()) {
    case ActivityUpload::Loaded:
        ShowActivityMessage(Translate(900), 5000);
        break;
    case ActivityUpload::NotMembers:
        ShowActivityMessage(Translate(kTextNotYourOxlet), 5000);
        break;
    case ActivityUpload::NoOxlet:
    case ActivityUpload::NotConfirmed:
        break;
    }
}

bool TfrmMain::SaveProgramme()
{
    return visit_->SaveProgramme();
}

void TfrmMain::ShowActivityMessage(const QString& text, int milliseconds)
{
    lbcheckinselact->setText(text);
    lbcheckinselact->show();
    imSelAct->show();
    imSelAct->raise();
    lbcheckinselact->raise();
    TimerPoints.setInterval(std::max(1, static_cast<int>(milliseconds * timing_.secondsScale)));
    TimerPoints.start();
}

void TfrmMain::btChangeActClick()
{
    RestartTimer(60);
    ShowPage(tsNewSelAct);
    RestartTimer(60);
    PCChange();
}

} // namespace oxlet
