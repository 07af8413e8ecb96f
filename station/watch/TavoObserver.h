#pragma once
// Watching where the watch-link engine's time goes. The engine tells an attached observer when
// a pause the protocol asks for (Delay) runs, when a waiting loop starts, is answered and ends,
// when a receiver command runs and when a download's rows are being stored. The station itself
// attaches none; benchmarks attach a ProtocolClock to split the wall time into the protocol's
// share and the station's.

#include <QElapsedTimer>
#include <QtGlobal>

namespace oxlet {

class TavoObserver {
public:
    virtual ~TavoObserver() = default;

    // Delay(n): n steps of stepMs each, ms in all.
    virtual void PauseStarted(qint64 /*ms*/) {}
    virtual void PauseEnded() {}
    // A waiting loop (search, reply, download, end of link) starts; a tick took what it waits
    // for (the first call after WaitStarted counts); the loop is over.
    virtual void WaitStarted() {}
    virtual void WaitAnswered() {}
    virtual void WaitEnded() {}
    // One command to the receiver.
    virtual void ReceiverCommandStarted() {}
    virtual void ReceiverCommandEnded() {}
    // A download's rows are written, credited and committed: started, then ended only when the
    // commit went through.
    virtual void StoringStarted() {}
    virtual void StoringEnded() {}

protected:
    TavoObserver() = default;
    TavoObserver(const TavoObserver&) = default;
    TavoObserver& operator=(const TavoObserver&) = default;
};

// The time the protocol itself takes: the pauses it asks for (nominal), for every wait the time
// from its start until the tick that took the answer (radio, line, receiver and timer periods),
// and the receiver commands outside waits and pauses. The rest of the wall time is the
// station's.
class ProtocolClock : public TavoObserver {
public:
    struct Account {
        qint64 delayMs = 0;
        qint64 awaitedMs = 0;
        qint64 receiverMs = 0; // commands to the receiver outside waits and pauses
        qint64 storeMs = 0;    // writing, crediting and committing the last download

        qint64 ProtocolMs() const { return delayMs + awaitedMs + receiverMs; }
    };

    const Account& Time() const { return account_; }
    void Reset() { account_ = {}; }

    void PauseStarted(qint64 ms) override;
    void PauseEnded() override;
    void WaitStarted() override;
    void WaitAnswered() override;
    void WaitEnded() override;
    void ReceiverCommandStarted() override;
    void ReceiverCommandEnded() override;
    void StoringStarted() override;
    void StoringEnded() override;

private:
    Account account_;
    QElapsedTimer waitClock_;
    qint64 answeredAtMs_ = -1;
    int pauseDepth_ = 0;
    QElapsedTimer commandClock_;
    QElapsedTimer storeClock_;
};

} // namespace oxlet
