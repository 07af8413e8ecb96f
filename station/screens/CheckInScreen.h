#pragma once
// The check-in page (tsCheckin), the station's idle page: the instructions for laying the Oxlet at
// the receiver, the instructions after a failed attempt, the wait while the member's data are
// read, and the synchronisation button.
//
// It owns its page's controls and wires its buttons to its signals; the window runs the
// synchronisation and decides which page follows.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/CheckinPage.h"
#endif

#include <QObject>
#include <QStringList>

class QStackedWidget;

namespace oxlet {

class CheckInScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    explicit CheckInScreen(QStackedWidget* pc, QObject* parent = nullptr);

    pages::CheckinControls& Controls() { return c_; }
    const pages::CheckinControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsCheckin; }
    void SetCaptions();

    // The message at the top: the greeting or why a check-in failed.
    void SetMessage(const QString& text);
    QString Message() const;
    void ClearMessage();

    // How to lay the Oxlet at the receiver.
    void ShowInstructions();
    // After a failed attempt: what to try, and the picture of a missing Oxlet.
    void ShowRetryInstructions();
    // While the member's data are read.
    void ShowMemberLoading();
    // Why the synchronisation failed (the message) and what to do (a line each).
    void ShowFailure(const QString& message, const QStringList& lines);
    // What a check-in begins with: no button, no instructions of the last attempt.
    void PrepareCheckIn();
    // When the station gives up: nothing left to follow.
    void ClearAfterGivingUp();
    // The idle look the station returns to.
    void ShowIdle();
    void ShowNoOxlet(bool shown);

signals:
    void SynchroniseAsked();
    void LinkNewOxletAsked();

private:
    pages::CheckinControls c_;
};

} // namespace oxlet
