/*
 * Shows the link page's captions and its two notices, and passes its button clicks on as signals.
 * Both Show methods switch one way only: neither puts back the labels it changed.
 */
#include "screens/ConnectedScreen.h"
#include "Texts.h"

#include "data/Translations.h"

#include <QLabel>
#include <QPushButton>

namespace oxlet {

ConnectedScreen::ConnectedScreen(QStackedWidget* pc, QObject* parent) : QObject(parent)
{
    pages::BuildConnectedPage(pc, c_);
    connect(c_.btConnectOxlet, &QPushButton::clicked, this, &ConnectedScreen::ConnectAsked);
    connect(c_.btClose2, &QPushButton::clicked, this, &ConnectedScreen::CloseAsked);
}

void ConnectedScreen::SetCaptions()
{
    c_.btClose2->setText(Translate(text::kClose));
    c_.lbName->setText(Translate(text::kName));
    c_.lbConnecting->setText(Translate(text::kConnectingOxlet));
}

void ConnectedScreen::ShowConnecting()
{
    c_.lbPress->hide();
    c_.lbConnecting->show();
    // Paints at once instead of waiting for the event loop, so the line is visible even if the
    // work that follows keeps the loop busy.
    c_.lbConnecting->repaint();
}

void ConnectedScreen::ShowAnotherOxlet()
{
    c_.lbAnother->show();
}

} // namespace oxlet
