#include "screens/CheckInScreen.h"

#include "data/Translations.h"
#include "pages/PageKit.h"

#include <QLabel>
#include <QPushButton>

namespace oxlet {

namespace {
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
    c_.btSyncronizeNew->setText(Translate(854));
    SetMessage(Translate(853));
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
    SetMessage(Translate(853));
    c_.lbInstr1->setText(Translate(855));
    c_.lbInstr2->setText(Translate(856));
    c_.lbInstr3->setText(Translate(857));
    c_.lbInstr4->setText(Translate(858));
    c_.lbInstr5->clear();
    c_.lbInstr6->setText(Translate(859));
}

void CheckInScreen::ShowRetryInstructions()
{
    SetMessage(Translate(865) + Translate(870));
    c_.imNoOxlet->show();
    c_.lbInstr2->setFont(QFont(c_.lbInstr2->font().family(), kRetryInstructions));
    c_.lbInstr1->setText(Translate(866));
    c_.lbInstr2->setText(Translate(867));
    c_.lbInstr3->setText(Translate(868));
    c_.lbInstr4->setText(Translate(869));
    c_.lbInstr5->clear();
    c_.lbInstr6->clear();
}

void CheckInScreen::ShowMemberLoading()
{
    for (QLabel* l : {c_.lbInstr1, c_.lbInstr2, c_.lbInstr3, c_.lbInstr4, c_.lbInstr5})
        l->clear();
    c_.lbInstr2->setText(Translate(885));
    c_.lbInstr3->setText(Translate(886));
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
    c_.lbInstr2->setFont(QFont(c_.lbInstr2->font().family(), kLargeInstructions));
    c_.btSyncronizeNew->show();
    c_.imNoOxlet->hide();
}

void CheckInScreen::ShowNoOxlet(bool shown)
{
    c_.imNoOxlet->setVisible(shown);
}

} // namespace oxlet
