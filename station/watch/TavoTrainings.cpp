// Reading the Oxlet's trainings: the download, storing each new training as a row of
// OxletTrainings, crediting its points to the programme, and erasing the Oxlet's trainings.
//
// A download's rows and the programme save are one database transaction. Should the
// connection break or the station stop in between, nothing of the download is committed:
// the Oxlet still holds the trainings, so the next synchronisation stores and credits them,
// exactly once. For the same reason the Oxlet is erased only after that commit.
#include "watch/Tavo.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "model/ActivityCounters.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "watch/TavoObserver.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <set>

namespace oxlet {

using namespace watch;

namespace {

QString ShortDate(TDateTime date)
{
    return QLocale().toString(date.ToQDate(), QLocale::ShortFormat);
}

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

// Columns of OxletTrainings and the programme's counters are 32-bit signed.
constexpr int64_t kMaxColumnInt = INT32_MAX;

int32_t SaturatedSum(int32_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

QString LongTime(TDateTime time)
{
    return time.ToQTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Download

void TfrmTavo::GetTrainingData()
{
    TrainingData_.fill({});
    if (TrainingsCount_ == 0)
        return;
    Delay(12);
    m_fDownload_ = true;
    lastDownloadNews_.start();
    bool requested = false;
    {
        ReceiverExchange exchange(*this);
        requested = rtxRX_ChannelRequestDownload(kWatchChannel, kDownloadType, kDownloadStart, kDownloadLength);
    }
    if (!requested) {
        // The receiver did not take the request, so no download news will ever come.
        LogWarning(lcWatch, QStringLiteral("Receiver refused the training download request"));
        m_fDownload_ = false;
    }
}

bool TfrmTavo::WaitForDownload()
{
    BeginWait();
    while (m_fDownload_) {
        // News of every chunk restarts the clock, so only a stalled download runs out.
        if (lastDownloadNews_.elapsed() > timing_.downloadIdleLimitMs) {
            EndWait();
            m_fDownload_ = false;
            ++TimedOutWaits_;
            DropPendingReplies();
            linkLog_.Warn(QStringLiteral("Training download stalled for %1 ms").arg(timing_.downloadIdleLimitMs));
            return false;
        }
        WaitStep();
    }
    EndWait();
    return bSuccess_;
}

bool TfrmTavo::PerformGetTrainingData()
{
    bSuccess_ = false;
    PointsRegistered_ = false;
    // A download that stores nothing reports nothing stored, not the previous one's numbers.
    LastDownload_ = {};

    GetTrainingData();
    WaitForDownload();

    const bool result = bSuccess_ || TrainingsCount_ == 0;
    if (bSuccess_ || TrainingsCount_ > 0)
        linkLog_.Append(QStringLiteral("%1 found").arg(TrainingsCount_));
    else
        linkLog_.Append(QStringLiteral("No trainings"));
    if (!result || TrainingsCount_ == 0)
        return result;

    TCardioTraindata* train = Programme();
    if (!train) {
        linkLog_.Warn(QStringLiteral("No member programme: trainings not stored"));
        return false;
    }

    // Trainings recorded under another programme are the member's trainings all the same: they
    // are stored like any other and credited only where they fall inside the current programme's
    // weeks; then the Oxlet is cleared of them.
    const bool ownProgramme = CarriesProgramme();
    if (!ownProgramme)
        linkLog_.Append(QStringLiteral("Trainings of another programme"));
    // A re-linked Oxlet's trainings were recorded by its previous wearer: they are stored as his
    // rows, never as the new member's. His programme is not loaded here, so they earn nothing.
    const int32_t owner = bRelinked_ && previousWearer_ != 0 ? previousWearer_ : session_->MFPID_;
    if (owner != session_->MFPID_)
        linkLog_.Append(QStringLiteral("Trainings of the previous wearer %1, stored uncredited").arg(owner));

    // The row's member id is the checked-in member's; without one there is nobody to credit.
    if (session_->MFPID_ == 0) {
        linkLog_.Warn(QStringLiteral("No member checked in: trainings not stored"));
        return false;
    }

    TDbConnection& connection = session_->DataModule().cnctZVB;
    // What the download credits in memory, to undo it when nothing is committed.
    const TCardioTraindata::Counters before = TCardioTraindata::Counters::Of(*train);
    const bool ownTransaction = !connection.InTransaction();
    if (observer_)
        observer_->StoringStarted();
    LastDownload_.storedTrainings = 0;
    try {
        if (ownTransaction)
            connection.StartTransaction();
        // Another station synchronising the same member waits here until this one commits, so
        // its duplicate check sees these rows and its credit adds to this one.
        if (!train->LockRow())
            throw EDatabaseError(QStringLiteral("the programme's row is gone"));
        creditedTenths_ = 0;
        const int added = StoreAndCreditTrainings(ownProgramme, owner);
        if (added > 0) {
            if (BeforeProgrammeSave)
                BeforeProgrammeSave();
            if (!train->SaveToDB())
                throw EDatabaseError(QStringLiteral("the programme could not be saved"));
        }
        if (ownTransaction) {
            if (BeforeCommit)
                BeforeCommit();
            connection.Commit();
        }
        if (observer_)
            observer_->StoringEnded();
        LastDownload_.storedTrainings = added;
        LastDownload_.creditedPoints = creditedTenths_;
    } catch (const ECommitUncertain& e) {
        // The server may have committed the rows and the credit. Undoing the credit in memory
        // would let a later save write the old counters over the committed ones: the programme
        // is read back instead, and the next synchronisation's duplicate check finds whatever
        // rows were committed.
        linkLog_.Warn(QStringLiteral("Connection lost at commit; programme read back from the database: %1")
                          .arg(QString::fromLocal8Bit(e.what())));
        try {
            train->ReadFromDB();
            getTrainingsOxletTable();
        } catch (const std::exception& again) {
            linkLog_.Warn(QStringLiteral("Programme not read back: %1").arg(QString::fromLocal8Bit(again.what())));
        }
        throw;
    } catch (const std::exception& e) {
        if (ownTransaction && connection.InTransaction())
            connection.Rollback();
        before.ApplyTo(*train);
        PointsRegistered_ = false;
        // The rows shown there were never committed.
        session_->DataModule().qOxletTraining.Close();
        linkLog_.Warn(
            QStringLiteral("Trainings not stored, nothing committed: %1").arg(QString::fromLocal8Bit(e.what())));
        throw;
    }
    if (!ownProgramme) {
        // Every training is committed now (only what this download committed itself is known
        // to be kept), so clearing the Oxlet loses none.
        if (ownTransaction) {
            linkLog_.Append(QStringLiteral("Erasing trainings"));
            PerformEraseTrainingData();
        } else {
            linkLog_.Warn(QStringLiteral("Trainings not erased: the caller's transaction is still open"));
        }
    }
    return result;
}

bool TfrmTavo::CarriesProgramme() const
{
    const TCardioTraindata* train = Programme();
    // The Oxlet knows only the start day: a time of day on the programme's start is still the
    // same programme.
    return train && !bRelinked_ && TavoStartTraindate_.DateOnly() == train->TrainBegdate_.DateOnly();
}

int TfrmTavo::StoreAndCreditTrainings(bool ownProgramme, int32_t owner)
{
    TCardioTraindata& train = *Programme();
    TDbConnection& connection = session_->DataModule().cnctZVB;

    getTrainingsOxletTable();
    linkLog_.Append(QStringLiteral("Reading %1 trainings").arg(TrainingsCount_));

    // The duplicate check of every record, answered from one query: the starts the member
    // already has, and those this download adds (the same transaction sees its own rows).
    std::set<int64_t> starts = StoredTrainingStarts(owner);
    // Rows of another member belong to none of this member's programmes and weeks.
    const bool members = owner == session_->MFPID_;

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
    const int count = std::min(TrainingsCount_, kMaxTrainings);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const TTrainingRecord& r = TrainingData_[static_cast<std::size_t>(i)];
        const int year = r.year + 1900;
        const TDateTime date =
            TDateTime::IsValidDate(year, r.month, r.day) ? TDateTime::FromDate(year, r.month, r.day) : TDateTime();
        const TDateTime time = TDateTime::IsValidTime(r.hour, r.minute, r.second)
                                   ? TDateTime::FromDateTime(1899, 12, 30, r.hour, r.minute, r.second)
                                   : TDateTime();
        linkLog_.Append(QStringLiteral("Training %1 %2").arg(ShortDate(date), LongTime(time)));
        // No date or no time (a start at exactly midnight included): not a usable training.
        if (date == TDateTime() || time == TDateTime())
            continue;
        const int64_t start = StartKey(date.Days(), r.hour * 3600 + r.minute * 60 + r.second);
        if (starts.count(start) != 0)
            continue;

        // The programme week the row is stored and credited under. An Oxlet counts the weeks from
        // the start day it holds, so on its own programme the record's week is the programme's;
        // for another programme's trainings the date tells. A training before the programme's
        // start lies in none of its weeks (0) and earns nothing in it.
        int32_t week = 0;
        if (members && date >= begin)
            week = ownProgramme ? int32_t{r.week} : static_cast<int32_t>((date.Days() - begin.Days()) / 7 + 1);

        linkLog_.Append(QStringLiteral("Adding training"));
        // A corrupt energy value must not make the row unstorable (and with it every later
        // synchronisation of the member): it is kept inside the column's range and logged.
        const int64_t energyTenths = bNewversion_ ? int64_t{r.energy} * 10 : int64_t{r.energy};
        const int32_t energy = static_cast<int32_t>(std::min<int64_t>(energyTenths, kMaxColumnInt));
        if (energy != energyTenths)
            linkLog_.Warn(QStringLiteral("Training %1 %2: energy %3 out of range, stored as %4")
                              .arg(ShortDate(date), LongTime(time))
                              .arg(r.energy)
                              .arg(energy));
        const QDate qdate = date.ToQDate();
        const QTime qtime(r.hour, r.minute, r.second);
        pending.append({owner,
                        members ? train.ID_ : 0,
                        members ? train.TestID_ : 0,
                        QDateTime(qdate, qtime),
                        qdate,
                        qtime,
                        int(r.training),
                        week,
                        int(r.hrAverage),
                        int(r.hrMax),
                        int(r.timeLo),
                        int(r.timeIn),
                        int(r.timeHi),
                        energy,
                        int(r.units[0]),
                        int(r.units[1]),
                        int(r.units[2]),
                        int(r.codes[0]),
                        int(r.codes[1]),
                        int(r.codes[2]),
                        0,
                        Now().ToQDateTime(),
                        SN_});
        ++pendingRows;
        if (pendingRows == kRowsPerInsert)
            flush();
        starts.insert(start);
        ++added;

        for (int j = 0; j < 3; ++j) {
            if (r.units[static_cast<std::size_t>(j)] > 0)
                RegPoints(r.units[static_cast<std::size_t>(j)], r.codes[static_cast<std::size_t>(j)], week, noCollected,
                          false);
        }
        if (week >= 1 && week <= 12) {
            if (energy != 0)
                train.Calories_[week] = SaturatedSum(train.Calories_[week], energy);
            if (r.timeIn != 0)
                train.TimeInZone_[week] = SaturatedSum(train.TimeInZone_[week], r.timeIn);
        }
    }
    flush();
    // The member's trainings as they now stand, for the screens that read the query.
    if (added > 0)
        getTrainingsOxletTable();
    return added;
}

std::set<int64_t> TfrmTavo::StoredTrainingStarts(int32_t clientId)
{
    std::set<int64_t> starts;
    const TResultSet result = session_->DataModule().cnctZVB.Select(
        QStringLiteral("Select Traindate, TrainTime FROM OxletTrainings Where ClientID = ?"), {clientId});
    for (const auto& row : result.rows) {
        const QDate date = row.value(0).toDate();
        const QTime time = row.value(1).toTime();
        if (date.isValid() && time.isValid())
            starts.insert(StartKey(TDateTime::FromQDate(date).Days(), time.msecsSinceStartOfDay() / 1000));
    }
    return starts;
}

bool TfrmTavo::IsDuplicateTraining(TDateTime date, TDateTime time)
{
    if (!session_)
        throw EDatabaseError(QStringLiteral("no member session for the duplicate check"));
    TDbQuery& q = session_->DataModule().qExec;
    q.Close();
    q.SetSQL({QStringLiteral("Select iDOxletTrainings FROM OxletTrainings"),
              QStringLiteral("Where ClientID = :ClientID And Traindate = :td  AnD TrainTime = :tt")});
    // The member the rows are stored under: the checked-in one.
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_->MFPID_);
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

void TfrmTavo::getTrainingsOxletTable()
{
    if (!session_) {
        LogWarning(lcWatch, QStringLiteral("No member session: stored trainings not opened"));
        return;
    }
    TCardioTraindata* train = Programme();
    TDbQuery& q = session_->DataModule().qOxletTraining;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM OxletTrainings"),
              QStringLiteral("Where ClientID= :ClientID AND TrainID= :TrainID")});
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_->MFPID_);
    q.ParamByName(QStringLiteral("TrainID")).SetAsInteger(train ? train->ID_ : 0);
    q.Prepare();
    q.Open();
    q.Last();
}

// ---------------------------------------------------------------------------------------
// Crediting

void TfrmTavo::RegPoints(int32_t pnt, int32_t code, int32_t weeknr, bool bNoCollected, bool bNoOxlet)
{
    TCardioTraindata* train = Programme();
    if (!train)
        return;
    // An activity without a counter of its own (a custom identifier above 23) still counts in
    // the week totals.
    if (!ActivityCounters::CreditDownload(*train, code, weeknr, pnt, !bNoCollected, !bNoOxlet))
        return;
    PointsRegistered_ = true;
    creditedTenths_ += pnt;
}

// ---------------------------------------------------------------------------------------
// Erasing

void TfrmTavo::EraseTrainingData()
{
    TrainingData_.fill({});
    if (TrainingsCount_ == 0)
        return;
    Delay(12);
    m_bMsgDataRequest_ = PendingReply::Erase;
    if (!SendMessage(EraseTrainingsMessage()))
        m_bMsgDataRequest_ = PendingReply::None;
}

bool TfrmTavo::PerformEraseTrainingData()
{
    bSuccess_ = false;
    EraseTrainingData();
    if (TrainingsCount_ == 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    BeginWait();
    while (m_bMsgDataRequest_ == PendingReply::Erase) {
        if (waited.elapsed() > timing_.replyLimitMs) {
            EndWait();
            m_bMsgDataRequest_ = PendingReply::None;
            ++TimedOutWaits_;
            DropPendingReplies();
            linkLog_.Warn(QStringLiteral("No answer to the erase request within %1 ms").arg(timing_.replyLimitMs));
            return false;
        }
        WaitStep();
    }
    EndWait();
    // Confirmed or failed: either way the request is over.
    return m_bMsgDataRequest_ == PendingReply::None;
}

} // namespace oxlet
