#include "widgets/WeekChart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace oxlet {

namespace {

// The colours of the status screen: its grid's lines and text, and the week marker's orange.
const QColor kText(0x37, 0x47, 0x4f);
const QColor kGridLine(0xcf, 0xd8, 0xdc);
const QColor kBorder(0xb0, 0xbe, 0xc5);
const QColor kMarker(0xe4, 0x57, 0x2e);
const QColor kCurrentWeekTint(0xfd, 0xee, 0xe8);
const QColor kNoBand(0xec, 0xef, 0xf1);

constexpr int kLegendHeight = 30;
constexpr int kValueRoom = 18; // above the highest bar, for its value
constexpr int kAxisWidth = 52;
constexpr int kWeekRow = 26;

QString Tenths(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

// A scale step of 1, 2 or 5 times a power of ten that divides top into at most five steps.
int ScaleStep(int top)
{
    int step = 10; // one point, in tenths
    for (;;) {
        for (int factor : {1, 2, 5}) {
            if (step * factor * 5 >= top)
                return step * factor;
        }
        step *= 10;
    }
}

} // namespace

WeekChart::WeekChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WeekChart::SetWeeks(std::vector<WeekBar> bars, int currentWeek)
{
    bars_ = std::move(bars);
    currentWeek_ = currentWeek;
    update();
}

void WeekChart::SetCaptions(const QString& collected, const QString& target, const QString& current)
{
    collectedCaption_ = collected;
    targetCaption_ = target;
    currentCaption_ = current;
    update();
}

void WeekChart::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    p.setPen(kBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    p.setFont(font);
    const QFontMetrics fm(font);

    // The legend: a bar, the target line, the marked week.
    int x = 12;
    const int legendMiddle = kLegendHeight / 2 + 2;
    auto legendText = [&](const QString& text) {
        p.setPen(kText);
        p.drawText(QRect(x, legendMiddle - 10, fm.horizontalAdvance(text) + 2, 20), Qt::AlignVCenter, text);
        x += fm.horizontalAdvance(text) + 28;
    };
    // The bars take the progress colours of the table's weeks: the swatch shows all four.
    const QColor bands[] = {QColor(255, 191, 191), QColor(255, 196, 136), QColor(192, 220, 192), QColor(115, 230, 0)};
    for (int band = 0; band < 4; ++band)
        p.fillRect(QRectF(x + band * 5, legendMiddle - 7, 5, 14), bands[band]);
    p.setPen(kBorder);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x, legendMiddle - 7, 20, 14));
    x += 26;
    legendText(collectedCaption_);
    p.setPen(QPen(kText, 3));
    p.drawLine(QPointF(x, legendMiddle), QPointF(x + 18, legendMiddle));
    x += 24;
    legendText(targetCaption_);
    if (currentWeek_ > 0) {
        p.setPen(QPen(kMarker, 2));
        p.setBrush(kCurrentWeekTint);
        p.drawRect(QRectF(x, legendMiddle - 7, 14, 14));
        x += 20;
        legendText(currentCaption_);
    }

    if (bars_.empty())
        return;

    // The plot: weeks side by side, a scale on the left.
    const QRectF plot(kAxisWidth, kLegendHeight + kValueRoom, width() - kAxisWidth - 12,
                      height() - kLegendHeight - kValueRoom - kWeekRow);
    int top = 10;
    for (const WeekBar& bar : bars_)
        top = std::max({top, bar.reached ? bar.collected : 0, bar.target});
    const int step = ScaleStep(top);
    const int scaleTop = (top + step - 1) / step * step;
    auto yOf = [&](int tenths) { return plot.bottom() - plot.height() * std::max(0, tenths) / scaleTop; };

    // The current week's place, framed in the marker's colour down to its number.
    const double slot = plot.width() / static_cast<double>(bars_.size());
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (bars_[i].week == currentWeek_) {
            p.setPen(QPen(kMarker, 2));
            p.setBrush(kCurrentWeekTint);
            p.drawRect(QRectF(plot.left() + slot * i + 1, plot.top() - kValueRoom, slot - 2,
                              plot.height() + kValueRoom + kWeekRow - 2));
        }
    }

    QFont small = font;
    small.setPixelSize(12);
    p.setFont(small);
    for (int value = 0; value <= scaleTop; value += step) {
        const double y = yOf(value);
        p.setPen(QPen(kGridLine, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(kText);
        p.drawText(QRectF(0, y - 9, kAxisWidth - 6, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(value / 10));
    }

    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const WeekBar& bar = bars_[i];
        const double left = plot.left() + slot * i;
        const double middle = left + slot / 2;
        double barTop = plot.bottom();
        if (bar.reached) {
            const double barWidth = slot * 0.56;
            barTop = yOf(bar.collected);
            const QColor fill = bar.colour.isValid() ? bar.colour : kNoBand;
            p.setPen(QPen(fill.darker(150), 1));
            p.setBrush(fill);
            p.drawRect(QRectF(middle - barWidth / 2, barTop, barWidth, plot.bottom() - barTop));
        }
        // The value sits on its bar, or above the target line where the line would cross it.
        double labelBottom = barTop;
        if (bar.target > 0) {
            const double y = yOf(bar.target);
            p.setPen(QPen(kText, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(middle - slot * 0.4, y), QPointF(middle + slot * 0.4, y));
            if (y <= barTop + 2 && y >= barTop - kValueRoom - 2)
                labelBottom = y;
        }
        if (bar.reached) {
            p.setPen(kText);
            p.drawText(QRectF(left, labelBottom - kValueRoom, slot, kValueRoom - 2), Qt::AlignHCenter | Qt::AlignBottom,
                       Tenths(bar.collected));
        }

        // The week's number under its bar; the current one bold under a marker.
        QFont weekFont = font;
        weekFont.setBold(bar.week == currentWeek_);
        p.setFont(weekFont);
        p.setPen(bar.week == currentWeek_ ? kMarker : kText);
        p.drawText(QRectF(left, plot.bottom() + 2, slot, kWeekRow - 4), Qt::AlignCenter, QString::number(bar.week));
        p.setFont(small);
    }
    p.setPen(QPen(kText, 1));
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
}

} // namespace oxlet
