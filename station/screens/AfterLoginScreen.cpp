/*
 * Runs the page a member sees after checking in: a greeting, a few lines of text, a photo and
 * three buttons whose clicks are passed on as signals. ShowVisitStart writes the greeting and the
 * ordinary lines, while lbAfter4 is kept for a special notice, either that the programme has ended
 * or that the Oxlet was set up again. Both notices set the label's colour as well as its text,
 * since it keeps the colour of the one before.
 */
#include "screens/AfterLoginScreen.h"
#include "Texts.h"

#include "data/Translations.h"
#include "pages/PageKit.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace oxlet {

namespace {

void SetFontColour(QLabel* label, const QColor& colour)
{
    // Works on a copy of the label's palette, so its other colours stay as they were.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

AfterLoginScreen::AfterLoginScreen(QStackedWidget* pc, QObject* parent) : QObject(parent)
{
    pages::BuildAfterLoginPage(pc, c_);
    for (QLabel* l : {c_.lbAfter1, c_.lbAfter2, c_.lbAfter3})
        l->setFont(pages::ArialFont(12));
    connect(c_.btShowTrStatus, &QPushButton::clicked, this, &AfterLoginScreen::StatusAsked);
    connect(c_.btChangeTrAct, &QPushButton::clicked, this, &AfterLoginScreen::ActivitiesAsked);
    connect(c_.btLogoff, &QPushButton::clicked, this, &AfterLoginScreen::LogoffAsked);
}

void AfterLoginScreen::SetCaptions()
{
    c_.btLogoff->setText(Translate(text::kLogOff));
    c_.btShowTrStatus->setText(Translate(text::kTrainingStatus));
    c_.btChangeTrAct->setText(Translate(text::kChangeActivities));
}

// Empties the notice in lbAfter4 too, so a caller clears first and shows a notice afterwards.
void AfterLoginScreen::Clear()
{
    for (QLabel* l : {c_.lbAfterCheckin1, c_.lbAfter1, c_.lbAfter2, c_.lbAfter4})
        l->clear();
}

void AfterLoginScreen::ShowProgrammeEnded(const QColor& warningColour)
{
    SetFontColour(c_.lbAfter4, warningColour);
    c_.lbAfter4->setText(Translate(text::kProgrammeEnded));
}

void AfterLoginScreen::ShowOxletRewritten()
{
    // In the colour of the ordinary lines, whatever a warning before it set.
    SetFontColour(c_.lbAfter4, c_.lbAfter2->palette().color(QPalette::WindowText));
    c_.lbAfter4->setText(Translate(text::kOxletSetUpForProgramme));
}

// Leaves lbAfter4 alone, so a notice already shown there remains.
void AfterLoginScreen::ShowVisitStart(const QString& greeting, bool pointsCredited)
{
    c_.lbAfterCheckin1->setText(greeting);
    c_.lbAfter1->setText(Translate(pointsCredited ? text::kNewTrainingsCredited : text::kNoNewPoints));
    c_.lbAfter2->setText(Translate(text::kChooseWhatToSee));
    c_.lbAfter3->setText(Translate(text::kAskStaffForQuestions));
}

void AfterLoginScreen::SetPhoto(const QPixmap& picture)
{
    c_.imPhoto1->setPixmap(picture);
}

void AfterLoginScreen::ShowPhoto(bool shown)
{
    c_.imPhoto1->setVisible(shown);
}

} // namespace oxlet
