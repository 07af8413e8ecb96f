#pragma once
// The link page (tsConnected): the member presses the button and the station links the Oxlet at
// the receiver, saying when another Oxlet answered instead.
//
// It owns its page's controls and wires its buttons to its signals; the window runs the link
// and decides which page follows.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/ConnectedPage.h"
#endif

#include <QObject>

class QStackedWidget;

namespace oxlet {

class ConnectedScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    explicit ConnectedScreen(QStackedWidget* pc, QObject* parent = nullptr);

    pages::ConnectedControls& Controls() { return c_; }
    const pages::ConnectedControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsConnected; }
    void SetCaptions();

    // The link runs: no more "press", the connecting line instead.
    void ShowConnecting();
    // The Oxlet that answered is not the one this visit knew.
    void ShowAnotherOxlet();

signals:
    void ConnectAsked();
    void CloseAsked();

private:
    pages::ConnectedControls c_;
};

} // namespace oxlet
