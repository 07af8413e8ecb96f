#include "model/TrainingLedger.h"

#include "data/DataModule.h"
#include "data/DatabaseError.h"
#include "data/Rounding.h"
#include "data/StationLog.h"
#include "data/TransactionRetry.h"
#include "model/ActivityCounters.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <climits>
#include <exception>
#include <map>

namespace oxlet {

namespace {

constexpr int32_t kLargestUint16 = 0xFFFF;

// Columns of OxletTrainings and the programme's counters are 32-bit signed.
constexpr int64_t kMaxColumnInt = INT32_MAX;

constexpr int kRowsPerInsert = 64;
const QString kInsertTraining = QStringLiteral(
    "INSERT INTO OxletTrainings (ClientID, TrainID, TestID, TraindateTime, Traindate, TrainTime, Training, "
    "Week, HRAverage, HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Units2, Units3, Code1, Code2, Code3, "
    "EnterType, EnteredAt, Oxlet) VALUES ");
const QString kRowPlaces = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// A training's start as whole seconds, to compare starts without floating point.
int64_t StartKey(int32_t days, int secondOfDay)
{
    return static_cast<int64_t>(days) * 86400 + secondOfDay;
}

int32_t SaturatedSum(int32_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// value - amount, and 0 where that would go below 0.
int32_t Reduced(int32_t value, int32_t amount)
{
    const int64_t rest = static_cast<int64_t>(value) - amount;
    return rest < 0 ? 0 : static_cast<int32_t>(rest);
}

bool CountedWeek(int32_t week)
{
    return TCardioTraindata::WeekInts::Contains(week);
}

QString ShortDate(TDateTime date)
{
    return QLocale().toString(date.ToQDate(), QLocale::ShortFormat);
}

QString LongTime(TDateTime time)
{
    return time.ToQTime().toString(QStringLiteral("HH:mm:ss"));
}

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

TCardioTraindata& ProgrammeOf(MemberSession& session)
{
    if (!session.Train_)
        throw EDatabaseError(QStringLiteral("no programme loaded for member %1").arg(session.MFPID_));
    return *session.Train_;
}

// What one write of the ledger does inside its transaction.
struct LedgerWork {
    // Names the write in the log ("download for member 7").
    QString what;
    // Writes the rows and credits the programme in memory; true when the programme is to be
    // saved. Runs again whole, duplicate check included, when the transaction is repeated.
    std::function<bool()> write;
    // After a connection lost at the commit, asked on a new connection (reading what the cluster
    // committed before): whether what the last run of write() wrote is stored. Empty when that
    // cannot be told.
    std::function<bool()> isStored;
};

// Reads the programme back after a commit that may or may not have happened: memory then holds
// what the server kept, and a later save adds nothing twice.
void ReadBack(MemberSession& session, TCardioTraindata& train)
{
    try {
        train.ReadFromDB();
    } catch (const std::exception& again) {
        LogError(lcModel, QStringLiteral("programme %1 of member %2 not read back: %3")
                              .arg(train.ID_)
                              .arg(session.MFPID_)
                              .arg(What(again)));
    }
}

// One run of a ledger write: its own transaction (or the caller's, when own is false) that locks
// the programme's row, writes, saves the programme and commits. A failure rolls back and puts
// the programme's counters in memory back as they were.
bool RunOnce(MemberSession& session, TCardioTraindata& train, bool own, const TCardioTraindata::Counters& before,
             const std::function<void()>& beforeSave, const std::function<void()>& beforeCommit, const LedgerWork& work)
{
    TDbConnection& connection = session.DataModule().cnctZVB;
    try {
        if (own)
            connection.StartTransaction();
        // Another station writing for the same programme waits here until this one commits.
        if (!train.LockRow())
            throw EDatabaseError(QStringLiteral("the programme's row is gone"));
        if (work.write()) {
            if (beforeSave)
                beforeSave();
            if (!train.SaveToDB())
                throw EDatabaseError(QStringLiteral("the programme could not be saved"));
        }
        if (own) {
            if (beforeCommit)
                beforeCommit();
            connection.Commit();
        }
        return own;
    } catch (const ECommitUncertain&) {
        throw;
    } catch (...) {
        if (own && connection.InTransaction())
            connection.Rollback();
        before.ApplyTo(train);
        throw;
    }
}

// One write of the ledger, as a unit: run again whole (rolled back, the counters in memory put
// back, the row locked and the duplicate check made anew) after a deadlock, a cluster's
// conflict, a lock wait time-out, a node without quorum or a connection lost before the commit.
// When the connection breaks at the commit itself the outcome is settled on a new connection:
// stored, the programme is read back and the write counts as done; not stored, it runs again.
// Inside an open transaction of the caller it runs once, as part of the caller's unit. Returns
// whether it committed itself.
bool InProgrammeTransaction(MemberSession& session, TCardioTraindata& train, bool callersTransaction,
                            const std::function<void()>& beforeSave, const std::function<void()>& beforeCommit,
                            const LedgerWork& work)
{
    TDbConnection& connection = session.DataModule().cnctZVB;
    const TCardioTraindata::Counters before = TCardioTraindata::Counters::Of(train);
    if (callersTransaction && connection.InTransaction())
        return RunOnce(session, train, false, before, beforeSave, beforeCommit, work);

    return RunRetried(connection, work.what, [&](int) {
        try {
            return RunOnce(session, train, true, before, beforeSave, beforeCommit, work);
        } catch (const ECommitUncertain& e) {
            LogError(lcModel, QStringLiteral("%1: connection lost at commit, finding out what was stored: %2")
                                  .arg(work.what, What(e)));
            if (!work.isStored) {
                ReadBack(session, train);
                throw;
            }
            bool stored = false;
            try {
                stored = work.isStored();
            } catch (const std::exception& again) {
                LogError(lcModel, QStringLiteral("%1: not settled: %2").arg(work.what, What(again)));
                ReadBack(session, train);
                throw e;
            }
            if (stored) {
                LogWarning(lcModel, QStringLiteral("%1: stored by the commit whose answer was lost").arg(work.what));
                ReadBack(session, train);
                return true;
            }
            // The server never committed it: nothing of it is stored, so it runs again.
            before.ApplyTo(train);
            throw EConnectionLost(QStringLiteral("%1: not committed before the connection was lost").arg(work.what),
                                  e.Code());
        }
    });
}

} // namespace

// ---------------------------------------------------------------------------------------
// The credit rules

bool TrainingLedger::RegPoints(TCardioTraindata& p, int32_t pnt, int32_t code, int32_t weeknr, bool bNoCollected,
                               bool bNoOxlet)
{
    if (pnt == 0 || code <= 0 || !CountedWeek(weeknr))
        return false;
    if (!bNoOxlet)
        p.PWPointsAchieved_[weeknr] = static_cast<uint16_t>(p.PWPointsAchieved_[weeknr] + pnt);
    if (!bNoCollected)
        p.CollectedFitUnits_[weeknr] += pnt;
    // An activity without a counter of its own (a custom identifier above 23) still counts in
    // the week totals.
    const int32_t slot = ActivityCounters::SlotOf(code);
    if (slot == ActivityCounters::kNoSlot)
        return true;
    p.PWActWeekPoints_[slot][weeknr] += pnt;
    p.PointsPerPWActivities_[slot] = static_cast<uint16_t>(p.PointsPerPWActivities_[slot] + pnt);
    if (slot - 1 >= 1 && slot - 1 <= 12)
        p.CollectedUnitsPerActivity_[slot - 1] += pnt;
    p.ActWeekPoints_[slot][weeknr] += pnt;
    return true;
}

int32_t TrainingLedger::HandEntryPoints(const TCardioTraindata& p, int32_t activity, int32_t minutes)
{
    if (p.ISVantrelTraining()) {
        if (!TCardioTraindata::ActivityValues::Contains(activity))
            return 0;
        return static_cast<int32_t>(
            RoundHalfEven(static_cast<long double>(minutes) * p.FITTUnitValue_[activity].Value()));
    }
    int32_t hrMin = 0;
    int32_t hrMax = 0;
    Real6 perMinute;
    p.GetCustomActivity(activity, hrMin, hrMax, perMinute);
    long double points = static_cast<long double>(minutes) * perMinute.Value();
    if (!p.IsInRedeVevTraining())
        points *= 10;
    return static_cast<int32_t>(RoundHalfEven(points));
}

void TrainingLedger::CreditHandEntry(TCardioTraindata& p, int32_t activity, int32_t week, int32_t points)
{
    if (points == 0 || activity <= 0 || !CountedWeek(week))
        return;
    if (p.IsInRedeVevTraining()) {
        p.PWPointsAchieved_[week] =
            static_cast<uint16_t>(std::min<int32_t>(kLargestUint16, p.PWPointsAchieved_[week] + points));
    } else if (p.ISVantrelTraining() || p.ISTMVTraining()) {
        p.CollectedFitUnits_[week] += points;
    } else {
        return;
    }
    p.CollectedUnitsPerActivity_[week] += points;
    if (const int32_t slot = ActivityCounters::SlotOf(activity); slot != ActivityCounters::kNoSlot)
        p.ActWeekPoints_[slot][week] += points;
}

void TrainingLedger::TakeBackHandEntry(TCardioTraindata& p, int32_t activity, int32_t week, int32_t points)
{
    if (points <= 0 || activity <= 0 || !CountedWeek(week))
        return;
    if (p.IsInRedeVevTraining())
        p.PWPointsAchieved_[week] = static_cast<uint16_t>(Reduced(p.PWPointsAchieved_[week], points));
    else if (p.ISVantrelTraining() || p.ISTMVTraining())
        p.CollectedFitUnits_[week] = Reduced(p.CollectedFitUnits_[week], points);
    else
        return;
    p.CollectedUnitsPerActivity_[week] = Reduced(p.CollectedUnitsPerActivity_[week], points);
    if (const int32_t slot = ActivityCounters::SlotOf(activity); slot != ActivityCounters::kNoSlot)
        p.ActWeekPoints_[slot][week] = Reduced(p.ActWeekPoints_[slot][week], points);
}

// ---------------------------------------------------------------------------------------
// A download

DownloadOutcome TrainingLedger::StoreDownload(const std::vector<DownloadedTraining>& trainings,
                                              const DownloadSource& source, const Note& note)
{
    auto append = [&note](const QString& line) {
        if (note)
            note(line, false);
    };
    auto warn = [&note](const QString& line) {
        if (note)
            note(line, true);
    };
    DownloadOutcome outcome;
    TCardioTraindata* train = session_.Train_.get();
    if (!train) {
        warn(QStringLiteral("No member programme: trainings not stored"));
        return outcome;
    }
    if (!source.ownProgramme)
        append(QStringLiteral("Trainings of another programme"));
    if (source.owner != session_.MFPID_)
        append(QStringLiteral("Trainings of the previous wearer %1, stored uncredited").arg(source.owner));
    // The row's member id is the checked-in member's; without one there is nobody to credit.
    if (session_.MFPID_ == 0) {
        warn(QStringLiteral("No member checked in: trainings not stored"));
        return outcome;
    }

    // The starts the last run wrote, whole seconds since 30 Dec 1899 as the key holds them.
    std::vector<QDateTime> written;
    LedgerWork work;
    work.what = QStringLiteral("download for member %1").arg(source.owner);
    work.write = [&] {
        // A repeated run starts afresh: what an undone run counted was never stored.
        const bool committed = outcome.committed;
        outcome = {};
        outcome.committed = committed;
        written.clear();
        return StoreRows(trainings, source, note, outcome, written) > 0;
    };
    work.isStored = [&] { return WrittenStartsStored(source.owner, written); };
    try {
        outcome.committed = InProgrammeTransaction(session_, *train, true, BeforeProgrammeSave, BeforeCommit, work);
    } catch (const ECommitUncertain& e) {
        // The server may have committed the rows and the credit: the programme was read back,
        // and the next synchronisation's duplicate check finds whatever rows were committed.
        warn(QStringLiteral("Connection lost at commit; programme read back from the database: %1").arg(What(e)));
        throw;
    } catch (const std::exception& e) {
        // The rows shown there were never committed.
        session_.DataModule().qOxletTraining.Close();
        warn(QStringLiteral("Trainings not stored, nothing committed: %1").arg(What(e)));
        throw;
    }
    outcome.stored = true;
    return outcome;
}

int TrainingLedger::StoreRows(const std::vector<DownloadedTraining>& trainings, const DownloadSource& source,
                              const Note& note, DownloadOutcome& outcome, std::vector<QDateTime>& written)
{
    TCardioTraindata& train = *session_.Train_;
    TDbConnection& connection = session_.DataModule().cnctZVB;
    auto append = [&note](const QString& line) {
        if (note)
            note(line, false);
    };

    append(QStringLiteral("Reading %1 trainings").arg(trainings.size()));

    // The duplicate check of every record, answered from one query: the starts the member
    // already has, and those this download adds (the same transaction sees its own rows).
    std::set<int64_t> starts = StoredTrainingStarts(source.owner, trainings);
    // Rows of another member belong to none of this member's programmes and weeks.
    const bool members = source.owner == session_.MFPID_;

    // Rows go to the server in a few multi-row statements; all of them inside the download's
    // transaction, so how they are grouped changes nothing of what is committed.
    QVariantList pending;
    int pendingRows = 0;
    auto flush = [&] {
        if (pendingRows == 0)
            return;
        QStringList places;
        for (int k = 0; k < pendingRows; ++k)
            places.append(kRowPlaces);
        connection.Execute(kInsertTraining + places.join(QStringLiteral(", ")), pending);
        pending.clear();
        pendingRows = 0;
    };

    const bool noCollected = train.ISTMVTraining() || train.IsInRedeVevTraining();
    const TDateTime begin = train.TrainBegdate_.DateOnly();
    int added = 0;
    for (const DownloadedTraining& r : trainings) {
        append(QStringLiteral("Training %1 %2").arg(ShortDate(r.date), LongTime(r.time)));
        // No date or no time (a start at exactly midnight included): not a usable training.
        if (r.date == TDateTime() || r.time == TDateTime())
            continue;
        const int64_t start = StartKey(r.date.Days(), r.hour * 3600 + r.minute * 60 + r.second);
        if (starts.count(start) != 0)
            continue;

        // The programme week the row is stored and credited under. An Oxlet counts the weeks from
        // the start day it holds, so on its own programme the record's week is the programme's;
        // for another programme's trainings the date tells. A training before the programme's
        // start lies in none of its weeks (0) and earns nothing in it.
        int32_t week = 0;
        if (members && r.date >= begin)
            week = source.ownProgramme ? r.week : static_cast<int32_t>((r.date.Days() - begin.Days()) / 7 + 1);

        append(QStringLiteral("Adding training"));
        // A corrupt energy value must not make the row unstorable (and with it every later
        // synchronisation of the member): it is kept inside the column's range and logged.
        const int32_t energy = static_cast<int32_t>(std::min<int64_t>(r.energyTenths, kMaxColumnInt));
        if (energy != r.energyTenths && note)
            note(QStringLiteral("Training %1 %2: energy %3 out of range, stored as %4")
                     .arg(ShortDate(r.date), LongTime(r.time))
                     .arg(r.energyTenths)
                     .arg(energy),
                 true);
        const QDate qdate = r.date.ToQDate();
        const QTime qtime(r.hour, r.minute, r.second);
        pending.append({source.owner,
                        members ? train.ID_ : 0,
                        members ? train.TestID_ : 0,
                        QDateTime(qdate, qtime),
                        qdate,
                        qtime,
                        r.number,
                        week,
                        r.hrAverage,
                        r.hrMax,
                        r.timeLo,
                        r.timeIn,
                        r.timeHi,
                        energy,
                        r.units[0],
                        r.units[1],
                        r.units[2],
                        r.codes[0],
                        r.codes[1],
                        r.codes[2],
                        kEnterTypeOxlet,
                        source.enteredAt.ToQDateTime(),
                        source.oxlet});
        ++pendingRows;
        if (pendingRows == kRowsPerInsert)
            flush();
        starts.insert(start);
        written.push_back(QDateTime(qdate, qtime));
        ++added;

        for (std::size_t j = 0; j < 3; ++j) {
            if (r.units[j] > 0 && RegPoints(train, r.units[j], r.codes[j], week, noCollected, false)) {
                outcome.pointsRegistered = true;
                outcome.creditedPoints += r.units[j];
            }
        }
        if (week >= 1 && week <= 12) {
            if (energy != 0)
                train.Calories_[week] = SaturatedSum(train.Calories_[week], energy);
            if (r.timeIn != 0)
                train.TimeInZone_[week] = SaturatedSum(train.TimeInZone_[week], r.timeIn);
        }
    }
    flush();
    outcome.storedTrainings = added;
    return added;
}

std::set<int64_t> TrainingLedger::StoredTrainingStarts(int32_t clientId,
                                                       const std::vector<DownloadedTraining>& trainings)
{
    // Only the days the download has trainings on: reading the member's whole history would make
    // every synchronisation slower than the one before.
    std::map<int64_t, QDate> days;
    for (const DownloadedTraining& r : trainings)
        if (r.date != TDateTime() && r.time != TDateTime())
            days.emplace(static_cast<int64_t>(r.date.Days()), r.date.ToQDate());

    std::set<int64_t> starts;
    constexpr int kDaysPerQuery = 100;
    for (auto day = days.begin(); day != days.end();) {
        QVariantList values{clientId};
        QStringList places;
        for (; day != days.end() && places.size() < kDaysPerQuery; ++day) {
            values << day->second;
            places << QStringLiteral("?");
        }
        const TResultSet result = session_.DataModule().cnctZVB.Select(
            QStringLiteral("Select Traindate, TrainTime FROM OxletTrainings Where ClientID = ? AND Traindate IN (%1)")
                .arg(places.join(QStringLiteral(", "))),
            values);
        for (const auto& row : result.rows) {
            const QDate date = row.value(0).toDate();
            const QTime time = row.value(1).toTime();
            if (date.isValid() && time.isValid())
                starts.insert(StartKey(TDateTime::FromQDate(date).Days(), time.msecsSinceStartOfDay() / 1000));
        }
    }
    return starts;
}

bool TrainingLedger::WrittenStartsStored(int32_t clientId, const std::vector<QDateTime>& starts)
{
    if (starts.empty())
        return true;
    // Through the key over the member's Oxlet starts: a row there is stored once, whoever
    // committed it.
    QVariantList values{clientId};
    QStringList places;
    for (const QDateTime& start : starts) {
        values << start;
        places << QStringLiteral("?");
    }
    const TResultSet result = session_.DataModule().cnctZVB.Select(
        QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = ? AND OxletStart IN (%1)")
            .arg(places.join(QStringLiteral(", "))),
        values);
    const int64_t found = result.rows.empty() ? 0 : result.rows.front().value(0).toLongLong();
    LogInfo(lcModel, QStringLiteral("member %1: %2 of the %3 trainings written are stored")
                         .arg(clientId)
                         .arg(found)
                         .arg(starts.size()));
    return found == static_cast<int64_t>(starts.size());
}

bool TrainingLedger::IsDuplicateTraining(TDateTime date, TDateTime time)
{
    TDbQuery& q = session_.DataModule().qExec;
    q.Close();
    q.SetSQL({QStringLiteral("Select iDOxletTrainings FROM OxletTrainings"),
              QStringLiteral("Where ClientID = :ClientID And Traindate = :td  AnD TrainTime = :tt")});
    // The member the rows are stored under: the checked-in one.
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_.MFPID_);
    q.ParamByName(QStringLiteral("td")).SetAsDateTime(date);
    q.ParamByName(QStringLiteral("tt")).SetAsTime(time);
    try {
        q.Open();
    } catch (...) {
        q.Close();
        throw;
    }
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

void TrainingLedger::getTrainingsOxletTable()
{
    TCardioTraindata* train = session_.Train_.get();
    TDbQuery& q = session_.DataModule().qOxletTraining;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM OxletTrainings"),
              QStringLiteral("Where ClientID= :ClientID AND TrainID= :TrainID")});
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_.MFPID_);
    q.ParamByName(QStringLiteral("TrainID")).SetAsInteger(train ? train->ID_ : 0);
    q.Prepare();
    q.Open();
    q.Last();
}

// ---------------------------------------------------------------------------------------
// Hand entries

bool TrainingLedger::StoreHandEntry(const HandEntry& entry)
{
    TCardioTraindata& train = ProgrammeOf(session_);
    // Only these programme kinds take hand entries; another is saved unchanged.
    const bool stores = train.ISVantrelTraining() || train.ISTMVTraining() || train.IsInRedeVevTraining();
    TDbConnection& connection = session_.DataModule().cnctZVB;
    QVariant rowId; // the row the last run inserted
    LedgerWork work;
    work.what = QStringLiteral("hand entry of member %1").arg(session_.MFPID_);
    work.isStored = [&] {
        if (!rowId.isValid())
            return true;
        return !connection.Select(QStringLiteral("SELECT 1 FROM OxletTrainings WHERE idOxletTrainings = ?"), {rowId})
                    .rows.empty();
    };
    try {
        work.write = [&] {
            rowId = QVariant();
            if (!stores)
                return true;
            QStringList columns{
                QStringLiteral("ClientID"),      QStringLiteral("TrainID"),   QStringLiteral("Traindate"),
                QStringLiteral("TraindateTime"), QStringLiteral("TrainTime"), QStringLiteral("Training"),
                QStringLiteral("Week"),          QStringLiteral("EnterType"), QStringLiteral("EnteredAt")};
            QVariantList values{session_.MFPID_,
                                train.ID_,
                                entry.date.ToQDate(),
                                (entry.date + entry.time.Value()).ToQDateTime(),
                                entry.time.ToQTime(),
                                0,
                                entry.week,
                                kEnterTypeManual,
                                entry.enteredAt.ToQDateTime()};
            for (std::size_t k = 0; k < 3; ++k) {
                if (entry.codes[k] == 0 && entry.points[k] == 0)
                    continue;
                const QString n = QString::number(k + 1);
                columns << QStringLiteral("Code") + n << QStringLiteral("Units") + n;
                values << entry.codes[k] << entry.points[k];
                // A week beyond the twelve counted weeks keeps its row but has no counters.
                CreditHandEntry(train, entry.codes[k], entry.week, entry.points[k]);
            }
            QStringList places;
            for (int k = 0; k < columns.size(); ++k)
                places << QStringLiteral("?");
            rowId = connection
                        .Execute(QStringLiteral("INSERT INTO OxletTrainings (%1) VALUES (%2)")
                                     .arg(columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))),
                                 values)
                        .lastInsertId;
            return true;
        };
        InProgrammeTransaction(session_, train, false, BeforeProgrammeSave, BeforeCommit, work);
    } catch (...) {
        // The query may show rows that were never committed.
        session_.DataModule().qOxletTraining.Close();
        throw;
    }
    return stores;
}

int32_t TrainingLedger::DeleteHandEntry(int32_t rowId)
{
    TCardioTraindata& train = ProgrammeOf(session_);
    TDbConnection& connection = session_.DataModule().cnctZVB;
    int32_t week = 0;
    LedgerWork work;
    work.what = QStringLiteral("deletion of hand entry %1 of member %2").arg(rowId).arg(session_.MFPID_);
    work.isStored = [&] {
        return connection.Select(QStringLiteral("SELECT 1 FROM OxletTrainings WHERE idOxletTrainings = ?"), {rowId})
            .rows.empty();
    };
    work.write = [&] {
        // The row as stored, read under the programme's lock: its points are what is taken back.
        const TResultSet row =
            connection.Select(QStringLiteral("SELECT Week, Code1, Units1, Code2, Units2, Code3, Units3 FROM "
                                             "OxletTrainings WHERE idOxletTrainings = ? AND ClientID = ? AND "
                                             "EnterType = ? FOR UPDATE"),
                              {rowId, session_.MFPID_, kEnterTypeManual});
        // Deleted first, so that a row already gone changes nothing.
        const TExecResult removed = connection.Execute(
            QStringLiteral("DELETE FROM OxletTrainings WHERE idOxletTrainings = ? AND ClientID = ? AND EnterType = ?"),
            {rowId, session_.MFPID_, kEnterTypeManual});
        if (row.rows.empty() || removed.rowsAffected != 1)
            throw EDatabaseError(QStringLiteral("the training is no longer stored"));
        const QVector<QVariant>& stored = row.rows.front();
        week = stored.value(0).toInt();
        // The counters the entry credited, found the way the entry found them.
        for (int k = 0; k < 3; ++k)
            TakeBackHandEntry(train, stored.value(1 + 2 * k).toInt(), week, stored.value(2 + 2 * k).toInt());
        return true;
    };
    InProgrammeTransaction(session_, train, false, BeforeProgrammeSave, BeforeCommit, work);
    return week;
}

// ---------------------------------------------------------------------------------------
// The programme

bool TrainingLedger::SaveProgramme()
{
    try {
        TCardioTraindata& train = ProgrammeOf(session_);
        LedgerWork work;
        work.what = QStringLiteral("programme save of member %1").arg(session_.MFPID_);
        work.write = [] { return true; };
        // Whether a save whose commit answer was lost is stored cannot be told from the row;
        // the programme is read back instead.
        InProgrammeTransaction(session_, train, false, BeforeProgrammeSave, BeforeCommit, work);
        return true;
    } catch (const std::exception& e) {
        LogError(lcModel, QStringLiteral("programme of member %1 not saved: %2").arg(session_.MFPID_).arg(What(e)));
        return false;
    }
}

} // namespace oxlet
