#include "screens/ConnFailScreen.h"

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
    c_.btClose7->setText(Translate(71));
}

void ConnFailScreen::ShowGivenUp()
{
    c_.lbFail->setText(Translate(881));
    c_.lbFail1->setText(Translate(882));
    c_.lbFail2->setText(Translate(883));
}

} // namespace oxlet
