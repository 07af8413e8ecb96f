/*
 * Turns the cause of a failed synchronisation into a headline, two lines of text and a picture
 * that is shown or hidden. ShowGivenUp writes all of them on each call, so nothing of an earlier
 * cause remains on the page.
 */
#include "screens/ConnFailScreen.h"
#include "Texts.h"

#include "data/Translations.h"

#include <QLabel>
#include <QPushButton>

namespace oxlet {

ConnFailScreen::ConnFailScreen(QStackedWidget* pc, QObject* parent) : QObject(parent)
{
    pages::BuildConnFailPage(pc, c_);
    connect(c_.btClose7, &QPushButton::clicked, this, &ConnFailScreen::CloseAsked);
}

void ConnFailScreen::SetCaptions()
{
    c_.btClose7->setText(Translate(text::kClose));
}

void ConnFailScreen::ShowGivenUp(SyncFailure cause)
{
    c_.lbFail->setText(Translate(text::kSynchronisationFailed));
    // Where the server or the storing failed, the first line adds that the Oxlet keeps its
    // trainings; only a missing server also suggests trying again later.
    switch (cause) {
    case SyncFailure::NoServer:
        c_.lbFail1->setText(Translate(text::kNoServerConnection) + QLatin1Char(' ')
                            + Translate(text::kOxletKeepsTrainings));
        c_.lbFail2->setText(Translate(text::kTryAgainLater) + QLatin1Char(' ')
                            + Translate(text::kAskStaffForQuestions));
        break;
    case SyncFailure::NotStored:
        c_.lbFail1->setText(Translate(text::kTrainingsNotStored) + QLatin1Char(' ')
                            + Translate(text::kOxletKeepsTrainings));
        c_.lbFail2->setText(Translate(text::kAskStaffForQuestions));
        break;
    // Takes the remaining causes, including the default argument OxletNotAnswering, and a new
    // cause lands here too unless it gets its own case.
    default:
        c_.lbFail1->setText(Translate(text::kOxletNotReached));
        c_.lbFail2->setText(Translate(text::kAskStaffForQuestions));
        break;
    }
    // The picture of a missing Oxlet only when the Oxlet was what failed.
    c_.imConnFail->setVisible(cause != SyncFailure::NoServer && cause != SyncFailure::NotStored);
}

} // namespace oxlet
