#pragma once
// The page after the check-in (tsAfterLogin): the member's greeting and photo, whether points were
// credited, the end-date warning and whether the Oxlet was rewritten, with the ways on to the
// status and activities screens.
//
// It owns its page's controls and wires its buttons to its signals; the window decides which
// page follows.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/AfterLoginPage.h"
#endif

#include <QColor>
#include <QObject>

class QPixmap;
class QStackedWidget;

namespace oxlet {

class AfterLoginScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    explicit AfterLoginScreen(QStackedWidget* pc, QObject* parent = nullptr);

    pages::AfterLoginControls& Controls() { return c_; }
    const pages::AfterLoginControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsAfterLogin; }
    void SetCaptions();

    // Nothing of the last member: no greeting, no points line, no warning.
    void Clear();
    // The programme is past its end date: the warning in the warning colour.
    void ShowProgrammeEnded(const QColor& warningColour);
    // The Oxlet was rewritten with the member's programme.
    void ShowOxletRewritten();
    // The greeting, whether points were credited and what next.
    void ShowVisitStart(const QString& greeting, bool pointsCredited);

    void SetPhoto(const QPixmap& picture);
    void ShowPhoto(bool shown);

signals:
    void StatusAsked();
    void ActivitiesAsked();
    void LogoffAsked();

private:
    pages::AfterLoginControls c_;
};

} // namespace oxlet
