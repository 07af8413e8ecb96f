/*
 * Shows the running phase as a line of text and a bar. ShowPhase opens a phase and resets the bar;
 * ShowSteps then moves it forward, but only for that same phase, so ShowPhase has to come first.
 * Labels and bar are repainted directly, so progress appears without waiting for the event loop.
 */
#include "screens/ConnectingScreen.h"
#include "Texts.h"

#include "data/Translations.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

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

void ConnectingScreen::ShowPhase(VisitPhase phase, const QString& text)
{
    phase_ = phase;
    QProgressBar* bar = c_.pbProgress;
    // An empty bar of one step, so the first ShowSteps call of the new phase is not measured
    // against the old phase's progress.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setVisible(!text.isEmpty());
    ShowProgress(text);
}

void ConnectingScreen::ShowSteps(VisitPhase phase, int done, int total)
{
    if (phase != phase_)
        return;
    if (total <= 0) {
        done = 1;
        total = 1;
    }
    done = std::clamp(done, 0, total);
    QProgressBar* bar = c_.pbProgress;
    // Behind what the bar shows already (a count announced anew, news that came late): keep it.
    const long long shown = static_cast<long long>(bar->value()) * total;
    // Compares the two fractions by cross-multiplying, in 64 bits so the products cannot overflow.
    // With the bar at 3 of 10, news of 1 of 5 gives 10 against 15 and is dropped; 2 of 5 gives 20
    // and is shown.
    if (static_cast<long long>(done) * bar->maximum() < shown)
        return;
    // Never painted in between: the value follows the range at once.
    if (bar->maximum() != total)
        bar->setRange(0, total);
    bar->setValue(done);
    bar->repaint();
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
    c_.pbProgress->hide();
}

} // namespace oxlet
