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

void ConnFailScreen::ShowGivenUp()
{
    c_.lbFail->setText(Translate(text::kSynchronisationFailed));
    c_.lbFail1->setText(Translate(text::kOxletNotReached));
    c_.lbFail2->setText(Translate(text::kAskStaffForQuestions));
}

} // namespace oxlet
