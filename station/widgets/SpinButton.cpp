/*
 * Stacks two arrow buttons of equal standing and forwards their clicks as the widget's own
 * signals, so a screen connects to the pair without reaching for the buttons.
 */
#include "widgets/SpinButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace oxlet {

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A button held down repeats clicked, so one long press emits UpClick or DownClick many
        // times.
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, &TSpinButton::UpClick);
    connect(down_, &QToolButton::clicked, this, &TSpinButton::DownClick);
}

} // namespace oxlet
