/*
 * Shows a warning card over the page with a number that its caller counts down. The card has no
 * timer: each number arrives through ShowSeconds, whose first call on a hidden card also reads the
 * texts and brings the card to the front, until HideCountdown ends it. A change of language
 * therefore shows at the next appearance, not during a countdown.
 */
#include "widgets/LogoffCountdown.h"

#include "Texts.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "pages/PageKit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace oxlet {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 132;

} // namespace

LogoffCountdown::LogoffCountdown(QWidget* window, int headerHeight) : QFrame(window)
{
    setObjectName(QStringLiteral("pnLogoffCountdown"));
    // In the middle of the page, where a member looks; it covers the page only for seconds.
    setGeometry((pages::kPageWidth - kWidth) / 2, headerHeight + (pages::kPageHeight - kHeight) / 2, kWidth, kHeight);

    lbLogoffCountdown_ = new QLabel(this);
    lbLogoffCountdown_->setObjectName(QStringLiteral("lbLogoffCountdown"));
    lbLogoffCountdown_->setTextFormat(Qt::PlainText);
    lbLogoffCountdown_->setFont(pages::ArialFont(20, true));
    lbLogoffCountdown_->setAlignment(Qt::AlignCenter);
    lbLogoffCountdown_->setWordWrap(true);
    lbLogoffTouch_ = new QLabel(this);
    lbLogoffTouch_->setObjectName(QStringLiteral("lbLogoffTouch"));
    lbLogoffTouch_->setTextFormat(Qt::PlainText);
    lbLogoffTouch_->setFont(pages::ArialFont(14));
    lbLogoffTouch_->setAlignment(Qt::AlignCenter);
    lbLogoffTouch_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(lbLogoffCountdown_);
    layout->addWidget(lbLogoffTouch_);

    SetAccentColour(QColor(244, 196, 48));
    // An explicit hide keeps the card down when the window is shown; Qt would otherwise show it
    // along with its parent.
    hide();
}

void LogoffCountdown::SetAccentColour(const QColor& colour)
{
    // One arg() fills both %1 places, so border and touch line share the colour; the extra id in
    // the last rule makes it win over the white.
    setStyleSheet(
        QStringLiteral("#pnLogoffCountdown { background: #37474f; border: 4px solid %1; border-radius: 14px; }"
                       "#pnLogoffCountdown QLabel { background: transparent; color: white; }"
                       "#pnLogoffCountdown #lbLogoffTouch { color: %1; }")
            .arg(colour.name()));
}

void LogoffCountdown::ShowSeconds(int seconds)
{
    // isHidden() stays false when only the window is hidden, so the texts are not read again then.
    if (isHidden()) {
        format_ = Translate(text::kLogoffCountdown);
        lbLogoffTouch_->setText(Translate(text::kTouchToStay));
    }
    seconds_ = seconds;
    lbLogoffCountdown_->setText(FormatText(format_, QString::number(seconds)));
    if (isHidden()) {
        show();
        raise();
    }
}

void LogoffCountdown::HideCountdown()
{
    seconds_ = 0;
    hide();
}

} // namespace oxlet
