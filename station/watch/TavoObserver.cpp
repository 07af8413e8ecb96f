/*
 * Keeps the time account: waits, commands and storing run on clocks of their own, pauses are
 * booked at the length announced, and a command inside a wait or pause adds nothing.
 */
#include "watch/TavoObserver.h"

namespace oxlet {

void ProtocolClock::PauseStarted(qint64 ms)
{
    account_.delayMs += ms;
    ++pauseDepth_;
}

void ProtocolClock::PauseEnded()
{
    --pauseDepth_;
}

void ProtocolClock::WaitStarted()
{
    waitClock_.start();
    answeredAtMs_ = -1;
}

void ProtocolClock::WaitAnswered()
{
    if (waitClock_.isValid() && answeredAtMs_ < 0)
        answeredAtMs_ = waitClock_.elapsed();
}

void ProtocolClock::WaitEnded()
{
    if (!waitClock_.isValid())
        return;
    // A wait answered after 40 ms but ended at 100 ms adds 40; one never answered adds its full
    // length.
    account_.awaitedMs += answeredAtMs_ >= 0 ? answeredAtMs_ : waitClock_.elapsed();
    waitClock_.invalidate();
}

void ProtocolClock::ReceiverCommandStarted()
{
    commandClock_.start();
}

void ProtocolClock::ReceiverCommandEnded()
{
    // Inside a wait or a pause the time is already counted.
    if (!waitClock_.isValid() && pauseDepth_ == 0)
        account_.receiverMs += commandClock_.elapsed();
}

void ProtocolClock::StoringStarted()
{
    storeClock_.start();
}

void ProtocolClock::StoringEnded()
{
    account_.storeMs = storeClock_.elapsed();
}

} // namespace oxlet
