#pragma once
// The connecting page (tsConnecting): what the station is doing while it looks for the Oxlet,
// reads the member's data, downloads the trainings and writes the programme.
//
// It owns its page's controls; the window shows it while the visit's synchronisation runs and
// hands it the visit's progress.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/ConnectingPage.h"
#include "visit/Visit.h"
#endif

#include <QObject>

class QStackedWidget;

namespace oxlet {

class ConnectingScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    explicit ConnectingScreen(QStackedWidget* pc, QObject* parent = nullptr);

    pages::ConnectingControls& Controls() { return c_; }
    const pages::ConnectingControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsConnecting; }
    void SetCaptions();

    // What the station is doing now (empty: nothing yet).
    void ShowProgress(const QString& text);
    // A phase begins: its text, and its bar from the start (no bar while nothing runs yet).
    void ShowPhase(VisitPhase phase, const QString& text);
    // done of total steps of the running phase (a total of 0: nothing to do, complete). The bar
    // never goes back within a phase; news of another phase than the running one is ignored.
    void ShowSteps(VisitPhase phase, int done, int total);
    VisitPhase Phase() const { return phase_; }
    // The line saying a synchronisation runs: shown at once, or hidden (the Oxlet answered).
    void ShowSynchronising(bool shown);
    // Its text again, shown with the next attempt.
    void ResetSynchronisingText();
    // Nothing of the attempt that was given up.
    void Clear();

private:
    pages::ConnectingControls c_;
    VisitPhase phase_ = VisitPhase::Searching;
};

} // namespace oxlet
