#pragma once
// The lines of the training details grid: one per stored training and one per activity that
// earned points in it. A line keeps its numbers and turns them into text only when the grid
// paints it, so a member with thousands of trainings gets the screen at once.

#include "TitledTableModel.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace oxlet {

class TTrainingDetailsModel : public TTitledTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 16;
    // Columns of a line (0-based: column 1 of the screen is index 0).
    enum Column {
        cWeek = 0,
        cDate,
        cTime,
        cTotalTime,
        cTotalPoints,
        cTimeIn,
        cTimeLo,
        cTimeHi,
        cHRAverage,
        cHRmax,
        cCalories,
        cActivity,
        cActivityPoints,
        cTimeEquivalent,
        cSource,
        cEnteredAt
    };

    // A training's line.
    struct TrainingLine {
        QVariant week, date, time, enteredAt, hrAverage, hrMax, oxlet; // as the database gives them
        int32_t timeLo = 0, timeIn = 0, timeHi = 0;
        int32_t points = 0;   // tenths
        int32_t calories = 0; // tenths of a kilocalorie
        int32_t enterType = 0;
    };
    // An activity's line.
    struct ActivityLine {
        int32_t nameIndex = 0;          // into the names the model holds
        int32_t points = 0;             // tenths
        int32_t equivalentSeconds = -1; // -1: no time equivalent shown
    };
    struct Line {
        int32_t training = 0; // ordinal of the training, 1 for the newest
        bool isActivity = false;
        int32_t index = 0; // into the training or the activity lines
    };

    explicit TTrainingDetailsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every line; an empty set shows one empty line.
    void SetLines(std::vector<TrainingLine> trainings, std::vector<ActivityLine> activities, std::vector<Line> lines,
                  QStringList names);
    void Clear();
    // Where a training came from, by its entry type: 0 "Oxlet" and the device, 1 by the staff,
    // 2 by hand, 3 "CMC" (not for custom programmes), 4 "VNX".
    void SetSourceTexts(bool customProgramme, const QString& byStaff, const QString& byHand);

    // The training ordinal of a line (0 for the empty line).
    int32_t TrainingOf(int row) const;

private:
    QString Format(const Line& line, int column) const;

    std::vector<TrainingLine> trainings_;
    std::vector<ActivityLine> activities_;
    std::vector<Line> lines_;
    QString SourceText(const TrainingLine& t) const;

    QStringList names_;
    bool customProgramme_ = false;
    QString byStaff_, byHand_;
};

} // namespace oxlet
