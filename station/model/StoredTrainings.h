#pragma once
// The stored trainings of a member's programme as the training details screen lists them, the
// hand entries the deletion screen offers, and the name of a location's custom activity. Reads
// only; writes go through the training ledger.

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace oxlet {

class TDbConnection;
class TDbQuery;

// One row of OxletTrainings, in the columns the details screen shows.
struct TStoredTraining {
    QVariant week, date, time, hrAverage, hrMax, oxlet, enteredAt; // as the database gives them
    int32_t timeLo = 0, timeIn = 0, timeHi = 0;                    // seconds
    int32_t calories = 0;                                          // tenths of a kilocalorie
    int32_t enterType = 0;
    std::array<int32_t, 3> units{}; // tenths of a point per activity
    std::array<int32_t, 3> codes{}; // activity code (standard) or identifier (custom)
};

// The member's trainings of one programme, newest first (of two with the same start the one
// stored later comes first; those without a start last), read a page at a time. Each page goes on
// after the last row of the one before, by start and row id, so what a page costs does not grow
// with the history, and a training stored meanwhile is never listed twice.
class ProgrammeTrainingPages {
public:
    ProgrammeTrainingPages(TDbConnection& db, int32_t clientId, int32_t trainId);

    // Up to count further trainings; fewer than count once the last is read. Throws as the
    // connection does, and the same page is read again by the next call.
    std::vector<TStoredTraining> Next(int count);
    bool AtEnd() const { return atEnd_; }

private:
    TDbConnection& db_;
    int32_t clientId_;
    int32_t trainId_;
    bool atEnd_ = false;
    // The last row read: its start as the server writes it (null when it has none) and its id.
    bool started_ = false;
    QVariant lastStart_;
    int32_t lastId_ = 0;
};

// Opens on query (the deletion list's dataset) the member's trainings of one programme that were
// entered by hand, in the dataset's own order. Throws as the connection does.
void OpenHandEntries(TDbQuery& query, int32_t clientId, int32_t trainId);

// The shown name of the custom activity with this identifier at the location (read by
// identifier, not through a table whose filter another screen set); empty when there is none.
QString LocationActivityName(TDbConnection& db, int32_t location, int32_t id);

} // namespace oxlet
