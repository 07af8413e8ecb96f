#pragma once
// The failure page (tsConnFail): the station gave up after three failed attempts and says so for
// a few seconds before it returns to idle.
//
// It owns its page's controls and wires its close button to its signal.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/ConnFailPage.h"
#include "visit/SyncReport.h"
#endif

#include <QObject>

class QStackedWidget;

namespace oxlet {

class ConnFailScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    explicit ConnFailScreen(QStackedWidget* pc, QObject* parent = nullptr);

    pages::ConnFailControls& Controls() { return c_; }
    const pages::ConnFailControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsConnFail; }
    void SetCaptions();

    // Why the synchronisation ended (the cause of the last attempt) and what to do now.
    void ShowGivenUp(SyncFailure cause = SyncFailure::OxletNotAnswering);

signals:
    void CloseAsked();

private:
    pages::ConnFailControls c_;
};

} // namespace oxlet
