#pragma once
// TSpinButton: an up and a down arrow stacked, as beside the numeric edits of the manual entry.
// The buttons only signal; what a step does and how it wraps belongs to the screen. Tag tells
// the three activity rows apart.

#include <QWidget>

class QToolButton;

namespace oxlet {

class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* parent = nullptr);

    int Tag = 0;
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void UpClick();
    void DownClick();

private:
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace oxlet
