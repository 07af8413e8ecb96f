#include "screens/ConnectingScreen.h"
#include "Texts.h"

#include "data/Translations.h"

#include <QLabel>

namespace oxlet {

ConnectingScreen::ConnectingScreen(QStackedWidget* pc, QObject* parent) : QObject(parent)
{
    pages::BuildConnectingPage(pc, c_);
}

void ConnectingScreen::SetCaptions()
{
    ResetSynchronisingText();
    c_.lbinConnecting->setText(Translate(text::kSynchronisingWait));
}

void ConnectingScreen::ShowProgress(const QString& text)
{
    c_.lbProgress->setText(text);
    c_.lbProgress->repaint();
}

void ConnectingScreen::ShowSynchronising(bool shown)
{
    c_.lbConnecting1->setVisible(shown);
    c_.lbConnecting1->repaint();
}

void ConnectingScreen::ResetSynchronisingText()
{
    c_.lbConnecting1->setText(Translate(text::kLookingForOxlet));
}

void ConnectingScreen::Clear()
{
    c_.lbConnecting1->clear();
}

} // namespace oxlet
