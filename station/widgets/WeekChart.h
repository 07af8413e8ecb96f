#pragma once
// WeekChart: the programme's weeks as bars, painted. Each week's bar is what was collected in it,
// filled in the week's progress colour, with the week's target as a line across the bar's place;
// the current week is marked. It shows what it is given and computes nothing, so the status
// screen decides what a week holds and this widget only draws it.

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace oxlet {

struct WeekBar {
    int week = 0;        // 1 to 12
    int collected = 0;   // tenths
    int target = 0;      // tenths; 0: none
    bool reached = true; // a week begun: its collected value counts (weeks to come show the target only)
    QColor colour;       // the bar's fill; invalid: no progress colour (no target)

    bool operator==(const WeekBar&) const = default;
};

class WeekChart : public QWidget {
    Q_OBJECT

public:
    explicit WeekChart(QWidget* parent = nullptr);

    // The weeks to draw and the week to mark (0: none, as after week 12).
    void SetWeeks(std::vector<WeekBar> bars, int currentWeek);
    const std::vector<WeekBar>& Bars() const { return bars_; }
    int CurrentWeek() const { return currentWeek_; }
    // The legend: what the bars are, what the line is, and the marked week.
    void SetCaptions(const QString& collected, const QString& target, const QString& current);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<WeekBar> bars_;
    int currentWeek_ = 0;
    QString collectedCaption_;
    QString targetCaption_;
    QString currentCaption_;
};

} // namespace oxlet
