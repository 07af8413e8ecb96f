#pragma once
// The training status screen (page tsTrainStatus), the member's home screen during a visit: start
// date, current week, the week's target and what was achieved, and the weekly summary grid with
// its week columns coloured by progress and a marker over the current week.
//
// It owns its page's controls and wires its buttons to its signals; the window decides which
// page follows. It reads the programme it is handed and the data module's datasets, and runs no
// query of its own.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "data/DateTime.h"
#include "model/CardioTraindata.h"
#include "pages/TrainStatusPage.h"
#include "visit/SyncReport.h"
#include "widgets/WeekChart.h"
#endif

#include <QColor>
#include <QObject>

#include <array>
#include <cstdint>

class QPixmap;
class QStackedWidget;

namespace oxlet {

class TdmData;
class TDataSetTableModel;

class TrainingStatusScreen : public QObject {
    Q_OBJECT

public:
    static constexpr int kColumns = 15; // name, twelve weeks, sub-total, totals

    // Builds the page as the next page of pc.
    TrainingStatusScreen(TdmData& dm, QStackedWidget* pc, QObject* parent = nullptr);

    pages::TrainStatusControls& Controls() { return c_; }
    const pages::TrainStatusControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsTrainStatus; }
    // The grid model over tTrainSum1.
    TDataSetTableModel& SummaryModel() const { return *summary_; }

    // The screen for this programme (none: an empty summary): the weekly summary afresh, its grid
    // following the dataset while it is rebuilt, and the week's values as of today.
    void Refresh(const TCardioTraindata* programme, TDateTime today);
    // "No connection to the server" in place of the grid (or the grid again).
    void ShowNoServer(bool shown);
    // Once the page is shown: the grid stands still, whatever happens to its dataset.
    void HoldGrid();
    // What showing the page does: the unit caption in the member's language.
    void Shown(const TCardioTraindata* programme);
    void SetCaptions();

    // The greeting above the values and the member's photo.
    void SetGreeting(const QString& text);
    void SetPhoto(const QPixmap& picture);
    void ShowPhoto(bool shown);

    // The colour a column of the grid is painted in (the grid's base colour for a
    // WindowBackground colour); the SubTotal column's is set by the weekly summary's line 5.
    void SetColumnColour(int column, const TColor& colour);
    // Invalid: the grid's own.
    QColor ColumnColour(int column) const;

    // The line saying what the synchronisation did (its attempts together), in the words of the
    // programme's kind; nothing when it read no trainings and wrote no programme.
    void ShowSynchronisation(const TSyncReport& report, const TCardioTraindata* programme);
    void ClearSynchronisation();

    // The chart of the weeks in the table's place, or the table again (the first view).
    void ShowChart(bool shown);
    bool ChartShown() const;
    WeekChart& Chart() const { return *c_.chWeeks; }

signals:
    void DetailsAsked();
    void ActivitiesAsked();
    void AddPointsAsked();
    void DeletePointsAsked();

private:
    void ShowValues(const TCardioTraindata& t, int32_t week, TDateTime today);
    void FillChart(const TCardioTraindata& t, int32_t week);
    void ShowSummaryText();
    void ChartCaptions();

    TdmData& dm_;
    pages::TrainStatusControls c_;
    TDataSetTableModel* summary_ = nullptr;
    std::array<QColor, kColumns> columnColours_{};
    bool weekMarked_ = false;  // the table's week marker shows
    bool chartChosen_ = false; // the member asked for the chart instead of the table
    bool noServer_ = false;    // the notice shows instead of either
    // The synchronisation's line, kept so that a new language says it again.
    TSyncReport synchronisation_;
    bool synchronised_ = false;
    int unitText_ = 0; // the text that names the credited points of the programme's kind
    int chartCollectedText_ = 0;
    int chartTargetText_ = 0;
};

// The line for what a synchronisation did ("8 new trainings, 12.5 points."), in the words of
// the programme's kind; empty when it read no trainings and wrote no programme.
QString SynchronisationSummary(const TSyncReport& report, const TCardioTraindata* programme);

} // namespace oxlet
