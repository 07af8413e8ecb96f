#pragma once
// The card that warns a member in the last seconds before an idle visit ends: how many seconds
// are left, and that a touch keeps the visit. The window owns it above its pages and says when
// it shows and with which number.

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace oxlet {

class LogoffCountdown : public QFrame {
    Q_OBJECT

public:
    // Placed over the page area of window (below its header of headerHeight pixels), hidden.
    LogoffCountdown(QWidget* window, int headerHeight);

    // Shows the seconds left. The texts are read in the station's language when the card
    // appears, so a countdown costs no lookup per second.
    void ShowSeconds(int seconds);
    void HideCountdown();
    // The seconds shown; 0 while hidden.
    int Seconds() const { return seconds_; }
    // The border in the header's colour, so the card reads as the station's own.
    void SetAccentColour(const QColor& colour);

private:
    QLabel* lbLogoffCountdown_ = nullptr;
    QLabel* lbLogoffTouch_ = nullptr;
    QString format_;
    int seconds_ = 0;
};

} // namespace oxlet
