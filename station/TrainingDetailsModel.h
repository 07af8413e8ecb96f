#pragma once
// The lines of the training details grid: one per stored training and one per activity that
// earned points in it. The lines come a page at a time from a source, the first when the screen
// opens and the next whenever the grid scrolls to the end of what it has (canFetchMore and
// fetchMore); a line keeps its numbers and turns them into text only when the grid paints it.
// So the screen costs the same for a member with ten trainings or ten thousand.

#include "TitledTableModel.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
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
        int32_t index = 0; // into the training or the activity lines (of its page, in a Page)
    };
    // The lines of the next trainings.
    struct Page {
        std::vector<TrainingLine> trainings;
        std::vector<ActivityLine> activities;
        std::vector<Line> lines;
        QStringList names; // names first used by this page, numbered on from the earlier ones
        bool last = false; // no trainings after these
    };
    // Where the pages come from.
    class PageSource {
    public:
        virtual ~PageSource() = default;
        // The next page; false when it could not be read (the source says why in the log).
        virtual bool Next(Page& page) = 0;
    };

    explicit TTrainingDetailsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Starts over with the first page of source; false when it could not be read, which leaves
    // one empty line.
    bool Show(std::unique_ptr<PageSource> source);
    // One empty line and no source.
    void Clear();
    // Whether the last page asked for could not be read (no further page is asked then).
    bool ReadFailed() const { return failed_; }
    // Where a training came from, by its entry type: 0 "Oxlet" and the device, 1 by the staff,
    // 2 by hand, 3 "CMC" (not for custom programmes), 4 "VNX".
    void SetSourceTexts(bool customProgramme, const QString& byStaff, const QString& byHand);

    // The training ordinal of a line (0 for the empty line).
    int32_t TrainingOf(int row) const;

signals:
    // A further page could not be read while the member scrolled.
    void PageNotRead();

private:
    QString Format(const Line& line, int column) const;
    // Reads the next page and keeps its lines; false when it could not be read.
    bool ReadPage(Page& page);
    void Append(Page& page);

    std::unique_ptr<PageSource> source_;
    bool last_ = true;
    bool failed_ = false;
    std::vector<TrainingLine> trainings_;
    std::vector<ActivityLine> activities_;
    std::vector<Line> lines_;
    QString SourceText(const TrainingLine& t) const;

    QStringList names_;
    bool customProgramme_ = false;
    QString byStaff_, byHand_;
};

} // namespace oxlet
