/*
 * Reads OxletTrainings for display and looks up the name of a custom activity. Next builds its
 * condition from the start and id of the last row the previous call read, converts the rows, then
 * records the new last row and whether more may follow. OpenHandEntries instead leaves the
 * caller's query open on its result.
 */
#include "model/StoredTrainings.h"

#include "data/DbConnection.h"
#include "data/DataSet.h"
#include "model/TrainingLedger.h"
#include "model/CustomActivityFields.h"

namespace oxlet {

ProgrammeTrainingPages::ProgrammeTrainingPages(TDbConnection& db, int32_t clientId, int32_t trainId)
    : db_(db), clientId_(clientId), trainId_(trainId)
{
}

std::vector<TStoredTraining> ProgrammeTrainingPages::Next(int count)
{
    // A count of 0 or less runs no query and leaves the paging state alone.
    if (atEnd_ || count <= 0)
        return {};
    // The shown columns only, then the row's place in the order. The start travels as text, so
    // the next page compares with exactly what the server holds (no time zone in between).
    // Ordered descending, rows without a start come after all others.
    QString sql =
        QStringLiteral("SELECT Week, Traindate, TrainTime, TimeLo, TimeIn, TimeHi, HRAverage, HRmax, Calories, "
                       "Units1, Units2, Units3, Code1, Code2, Code3, EnterType, Oxlet, EnteredAt, "
                       "idOxletTrainings, CAST(TraindateTime AS CHAR) "
                       "FROM OxletTrainings WHERE ClientID = ? AND TrainID = ? ");
    QVariantList values{clientId_, trainId_};
    // In SQL a comparison with NULL is never true, so rows without a start need their own branch.
    // After a row with start S and id 7, the page takes earlier starts, rows at S with an id below
    // 7, and rows without a start.
    if (started_ && !lastStart_.isNull()) {
        sql += QStringLiteral("AND (TraindateTime < ? OR (TraindateTime = ? AND idOxletTrainings < ?) "
                              "OR TraindateTime IS NULL) ");
        values << lastStart_ << lastStart_ << lastId_;
    } else if (started_) {
        // Once the last row had no start, only such rows remain, ordered by id alone.
        sql += QStringLiteral("AND TraindateTime IS NULL AND idOxletTrainings < ? ");
        values << lastId_;
    }
    sql += QStringLiteral("ORDER BY TraindateTime DESC, idOxletTrainings DESC LIMIT ?");
    // Values bind by position, so count goes in last, as LIMIT ends the statement.
    values << count;
    const TResultSet result = db_.Select(sql, values);
    // Must keep the order of the SELECT list, since rows are read by these indexes. fId and fStart
    // serve only the paging.
    enum Field {
        fWeek,
        fDate,
        fTime,
        fLo,
        fIn,
        fHi,
        fHRAvg,
        fHRMax,
        fCal,
        fUnits1,
        fUnits2,
        fUnits3,
        fCode1,
        fCode2,
        fCode3,
        fType,
        fOxlet,
        fAt,
        fId,
        fStart
    };

    std::vector<TStoredTraining> trainings;
    trainings.reserve(result.rows.size());
    for (const QVector<QVariant>& row : result.rows) {
        // A NULL column becomes 0 here; the fields copied as QVariant stay null.
        auto integer = [&](Field field) { return row.at(field).toInt(); };
        TStoredTraining t;
        t.week = row.at(fWeek);
        t.date = row.at(fDate);
        t.time = row.at(fTime);
        t.timeLo = integer(fLo);
        t.timeIn = integer(fIn);
        t.timeHi = integer(fHi);
        t.hrAverage = row.at(fHRAvg);
        t.hrMax = row.at(fHRMax);
        t.calories = integer(fCal);
        t.units = {integer(fUnits1), integer(fUnits2), integer(fUnits3)};
        t.codes = {integer(fCode1), integer(fCode2), integer(fCode3)};
        t.enterType = integer(fType);
        t.oxlet = row.at(fOxlet);
        t.enteredAt = row.at(fAt);
        trainings.push_back(std::move(t));
    }
    // The position moves only after the whole page is converted, so an exception from Select
    // leaves it where it was. An empty page keeps it too.
    if (!result.rows.empty()) {
        const QVector<QVariant>& last = result.rows.back();
        started_ = true;
        lastId_ = last.at(fId).toInt();
        // Null is kept as null rather than as empty text, because the next call chooses its
        // condition by isNull().
        lastStart_ = last.at(fStart).isNull() ? QVariant() : QVariant(last.at(fStart).toString());
    }
    // A full page cannot tell whether more follows: with 40 rows and a count of 20, the third call
    // reads none and sets the flag.
    atEnd_ = static_cast<int>(result.rows.size()) < count;
    return trainings;
}

void OpenHandEntries(TDbQuery& query, int32_t clientId, int32_t trainId)
{
    query.Close();
    query.SetSQL({QStringLiteral("Select * FROM OxletTrainings"),
                  QStringLiteral("Where ClientID= :ClientID AND TrainID= :TrainID AND EnterType = :teMANUAL")});
    query.ParamByName(QStringLiteral("ClientID")).SetAsInteger(clientId);
    query.ParamByName(QStringLiteral("TrainID")).SetAsInteger(trainId);
    query.ParamByName(QStringLiteral("teMANUAL")).SetAsInteger(TrainingLedger::kEnterTypeManual);
    query.Prepare();
    query.Open();
}

QString LocationActivityName(TDbConnection& db, int32_t location, int32_t id)
{
    const TResultSet custom =
        db.Select(QStringLiteral("SELECT ActName FROM customactivities WHERE Location = ? AND ID = ?"), {location, id});
    // Without a row the result is empty and CustomActivityName is not called.
    if (custom.rows.empty())
        return {};
    return CustomActivityName(id, custom.rows.front().value(0).toString());
}

} // namespace oxlet
