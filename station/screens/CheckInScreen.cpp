/*
 * Moves one shared set of labels, buttons and a picture between the looks of a check-in:
 * instructions, waiting, retry, failure and idle. No current look is stored; a method writes just
 * the controls it names, so whatever it leaves alone carries over from the call before. Texts are
 * translated when a method runs and then stay until another one replaces them. Both synchronise
 * buttons end in the same signal, so a listener cannot tell them apart.
 */
#include "screens/CheckInScreen.h"
#include "Texts.h"

#include "data/Translations.h"
#include "pages/PageKit.h"

#include <QLabel>
#include <QPushButton>

namespace oxlet {

namespace {
// lbInstr1 and lbInstr2 both start at 14 points; later only lbInstr2 changes, down to 12 for retry
// and failure lines and back to 14 in ShowIdle.
constexpr int kLargeInstructions = 14;
constexpr int kRetryInstructions = 12;
} // namespace

CheckInScreen::CheckInScreen(QStackedWidget* pc, QObject* parent) : QObject(parent)
{
    pages::BuildCheckinPage(pc, c_);
    c_.LbCheckin->setFont(pages::ArialFont(16));
    for (QLabel* l : {c_.lbInstr1, c_.lbInstr2})
        l->setFont(pages::ArialFont(kLargeInstructions));
    for (QLabel* l : {c_.lbInstr3, c_.lbInstr4, c_.lbInstr5})
        l->setFont(pages::ArialFont(12));
    for (QPushButton* sync : {c_.btSyncronizeNew, c_.btSyncronize})
        connect(sync, &QPushButton::clicked, this, &CheckInScreen::SynchroniseAsked);
    connect(c_.btLinkNewOxlet, &QPushButton::clicked, this, &CheckInScreen::LinkNewOxletAsked);
}

void CheckInScreen::SetCaptions()
{
    c_.btSyncronizeNew->setText(Translate(text::kSynchronise));
    SetMessage(Translate(text::kWelcomeSynchronise));
}

void CheckInScreen::SetMessage(const QString& text)
{
    c_.LbCheckin->setText(text);
    c_.LbCheckin->show();
}

QString CheckInScreen::Message() const
{
    return c_.LbCheckin->text();
}

void CheckInScreen::ClearMessage()
{
    c_.LbCheckin->clear();
}

void CheckInScreen::ShowInstructions()
{
    SetMessage(Translate(text::kWelcomeSynchronise));
    c_.lbInstr1->setText(Translate(text::kInstructionPressButton));
    c_.lbInstr2->setText(Translate(text::kInstructionSyncMode));
    c_.lbInstr3->setText(Translate(text::kInstructionHoldClose));
    c_.lbInstr4->setText(Translate(text::kInstructionWaitForStatus));
    c_.lbInstr5->clear();
    c_.lbInstr6->setText(Translate(text::kQuestionsAskStaff));
}

void CheckInScreen::ShowRetryInstructions()
{
    SetMessage(Translate(text::kOxletNotFound) + Translate(text::kTryingAgainSoon));
    c_.imNoOxlet->show();
    // The new font takes only the family from the old one, so other attributes such as bold are
    // not carried over.
    c_.lbInstr2->setFont(QFont(c_.lbInstr2->font().family(), kRetryInstructions));
    c_.lbInstr1->setText(Translate(text::kCheckSyncMode));
    c_.lbInstr2->setText(Translate(text::kHoldOxletClose));
    c_.lbInstr3->setText(Translate(text::kCheckBattery));
    c_.lbInstr4->setText(Translate(text::kStillNotWorkingAskStaff));
    c_.lbInstr5->clear();
    c_.lbInstr6->clear();
}

void CheckInScreen::ShowMemberLoading()
{
    for (QLabel* l : {c_.lbInstr1, c_.lbInstr2, c_.lbInstr3, c_.lbInstr4, c_.lbInstr5})
        l->clear();
    c_.lbInstr2->setText(Translate(text::kTrainingDataLoading));
    c_.lbInstr3->setText(Translate(text::kKeepOxletNear));
}

void CheckInScreen::ShowFailure(const QString& message, const QStringList& lines)
{
    SetMessage(message);
    // The Oxlet itself is not what failed.
    c_.imNoOxlet->hide();
    c_.lbInstr2->setFont(QFont(c_.lbInstr2->font().family(), kRetryInstructions));
    QLabel* labels[] = {c_.lbInstr1, c_.lbInstr2, c_.lbInstr3, c_.lbInstr4, c_.lbInstr5, c_.lbInstr6};
    // Each of the six labels is either written or cleared, so no line of an earlier failure
    // survives: two lines fill lbInstr1 and lbInstr2 and empty the other four. A seventh line
    // would be dropped.
    for (int i = 0; i < 6; ++i) {
        if (i < lines.size())
            labels[i]->setText(lines[i]);
        else
            labels[i]->clear();
    }
}

void CheckInScreen::PrepareCheckIn()
{
    c_.btSyncronize->hide();
    c_.btSyncronizeNew->hide();
    c_.lbInstr6->clear();
}

void CheckInScreen::ClearAfterGivingUp()
{
    for (QLabel* l : {c_.lbInstr3, c_.lbInstr4, c_.lbInstr5, c_.lbInstr6})
        l->clear();
    c_.btSyncronize->hide();
    c_.btSyncronizeNew->hide();
}

void CheckInScreen::ShowIdle()
{
    // Undoes the smaller font of ShowRetryInstructions and ShowFailure. The texts are not touched
    // here.
    c_.lbInstr2->setFont(QFont(c_.lbInstr2->font().family(), kLargeInstructions));
    c_.btSyncronizeNew->show();
    c_.imNoOxlet->hide();
}

void CheckInScreen::ShowNoOxlet(bool shown)
{
    c_.imNoOxlet->setVisible(shown);
}

} // namespace oxlet
