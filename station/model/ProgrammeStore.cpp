// Loading and saving the programme: tables CardioTrainings and CustomcardioProgram.
#include "model/CardioTraindata.h"

#include "data/DataModule.h"
#include "data/DataSet.h"
#include "data/StationLog.h"
#include "model/MemberSession.h"

#include <exception>

namespace oxlet {

namespace {

QString What(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Fetches just what StoredCountersOf needs: the counters' bytes and the marker that tells their
// layout. SaveToDB reads the two by position, so their order matters.
const QString kLockRow =
    QStringLiteral("SELECT FITUnits, MoreActivities FROM CardioTrainings WHERE IDcardioTrainings = ? FOR UPDATE");

} // namespace

TCardioTraindata::Counters TCardioTraindata::StoredCountersOf(const QByteArray& fitUnits, uint8_t marker)
{
    // A fresh record, so that what the column does not hold reads as zero.
    TCardioTraindata stored(nullptr);
    // Set before decoding, which picks the layout from it.
    stored.byMoreActivities_ = marker;
    DecodeFitUnitsColumn(fitUnits, stored);
    return Counters::Of(stored);
}

// Locks this programme's row for a caller that already has a transaction open; false means the row
// no longer exists. Without a transaction the lock would end with the statement itself and protect
// nothing, hence the exception.
bool TCardioTraindata::LockRow()
{
    TDbConnection& connection = session_->DataModule().cnctZVB;
    if (!connection.InTransaction())
        throw EDatabaseError(QStringLiteral("programme %1: the row is locked only inside a transaction").arg(ID_));
    return !connection.Select(kLockRow, {ID_}).rows.empty();
}

// Opens all programmes of the member in the order of SessionID and leaves the cursor on the last
// one. ReadFromDB relies on that position to load the latest programme, while SaveToDB may have to
// move away from it.
bool TCardioTraindata::getTrainingTable()
{
    TDbQuery& q = session_->DataModule().qcardioTrain;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM cardioTrainings"), QStringLiteral("Where ClientID= :clientID")});
    q.SetIndexFieldNames(QStringLiteral("ClientID;SessionID"));
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_->MFPID_);
    q.Prepare();
    q.Open();
    q.Last();
    return q.RecordCount() > 0;
}

// True means that the query ran, not that a test was found, so the caller still checks for an
// empty result. A failure is logged and reported as false, which lets a programme load without its
// base test.
bool TCardioTraindata::OpenTestRecord(int32_t id)
{
    try {
        TDbQuery& q = session_->DataModule().qCardio1;
        q.Close();
        q.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idCardioTest = :idCardioTest")});
        q.ParamByName(QStringLiteral("idCardioTest")).SetAsInteger(id);
        q.Prepare();
        q.Open();
        return true;
    } catch (const std::exception& e) {
        LogWarning(lcModel, QStringLiteral("cardio test %1 not opened: %2").arg(id).arg(What(e)));
        return false;
    }
}

// Looks up the custom row by member and programme together. When there is none the query stays
// open and empty: ReadCustomData then reads nothing, and WriteCustomData adds a row.
void TCardioTraindata::SelectCustomTraining(int32_t id)
{
    TDbQuery& q = session_->DataModule().qCustTrainings;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM CustomcardioProgram"),
              QStringLiteral("Where ClientID = :clientid and programID = :programID")});
    q.ParamByName(QStringLiteral("ClientID")).SetAsInteger(session_->MFPID_);
    q.ParamByName(QStringLiteral("ProgramID")).SetAsInteger(id);
    q.Prepare();
    q.Open();
}

// Fills this object from the member's latest programme, then from its base test and its custom
// row. False means only that the member has no programme; a failure is logged and thrown on, so
// the two cannot be confused.
bool TCardioTraindata::ReadFromDB()
{
    try {
        if (!getTrainingTable())
            return false;
        TDbQuery& q = session_->DataModule().qcardioTrain;
        auto f = [&q](const char* name) { return q.FieldByName(QLatin1String(name)); };

        ProgramType_ = f("ProgramType").AsInteger();
        ProgramGroupType_ = f("ProgramGroupType").AsInteger();
        TrainType_ = f("TrainType").AsInteger();
        Calcmethod_ = f("Calcmethod").AsInteger();
        Coach_ = f("Coach").AsString();
        TestID_ = f("CardioTestID").AsInteger();
        BasedOnTestHR_ = f("BaseTest").AsInteger();
        // With BaseTest 0 and CardioTestID 812 the zones come from test 812. SaveToDB does not
        // write BaseTest, so the zero in the row stays.
        if (BasedOnTestHR_ == 0)
            BasedOnTestHR_ = TestID_;
        TrainBegdate_ = f("TrainBegDate").AsDateTime();
        TargetScore_ = Real6::FromValue(f("GoalSC").AsFloat());
        TargetScoreMin_ = Real6::FromValue(f("GoalSCMin").AsFloat());
        TargetScoremax_ = Real6::FromValue(f("GoalSCMax").AsFloat());
        weeks_ = f("Weeks").AsInteger();
        weekdays_ = f("Weekdays").AsString();
        objective_ = f("objective").AsInteger();
        weeksessions_ = f("Weeksessions").AsInteger();
        TrainEndDate_ = f("TrainEndDate").AsDateTime();
        ID_ = f("IDcardioTrainings").AsInteger();
        // Has to be read before FITUnits is decoded, since it decides where the fields lie in that
        // column.
        byMoreActivities_ = static_cast<uint8_t>(f("MoreActivities").AsInteger() & 0xFF);
        DevRewrites_ = f("IniitHardware").AsString();

        const QByteArray fitUnits = f("FITUnits").AsBytes();
        DecodeFitUnitsColumn(fitUnits, *this);
        // The baseline for the merge in SaveToDB: what the row held when it was read. It is
        // decoded from the raw bytes and not copied from this object, so the load rules applied
        // next cannot shift it.
        StoredCounters_ = StoredCountersOf(fitUnits, byMoreActivities_);
        ApplyLoadRules();

        // The zones come from the base test; without its row the empty test and model stay.
        if (BasedOnTestHR_ > 0 && OpenTestRecord(BasedOnTestHR_)) {
            TDbQuery& tests = session_->DataModule().qCardio1;
            if (!tests.IsEmpty()) {
                cardioTestbase_ = TCardioTestData::CreateTest(session_->Today());
                Vtrelbase_ = std::make_unique<TVantrelData>(session_);
                cardioTestbase_->ReadFromCardioDB(&tests);
                Vtrelbase_->ReadFromCardioDB(&tests);
            } else {
                LogWarning(lcModel,
                           QStringLiteral("programme %1: base cardio test %2 not found").arg(ID_).arg(BasedOnTestHR_));
            }
        }

        // Comes after the fields above because the lookup needs ID_ and the week schedule needs
        // weeks_ to know how many records to decode.
        if (IsCustomTraining())
            ReadCustomData();
        return true;
    } catch (const std::exception& e) {
        LogError(lcModel, QStringLiteral("programme of member %1 not loaded: %2").arg(session_->MFPID_).arg(What(e)));
        throw;
    }
}

void TCardioTraindata::ReadCustomData()
{
    SelectCustomTraining(ID_);
    TDbQuery& q = session_->DataModule().qCustTrainings;
    // A programme without a custom row keeps the schedule and details this object already has.
    if (q.IsEmpty())
        return;
    bCustomShedule_ = q.FieldByName(QStringLiteral("ShedCustomised")).AsInteger() == 1;
    bCustomTVM_ = q.FieldByName(QStringLiteral("CustomTVM")).AsInteger() == 1;
    Location_ = q.FieldByName(QStringLiteral("Location")).AsInteger();
    DecodeWeekSheduleColumn(q.FieldByName(QStringLiteral("weekshedule")).AsBytes(), weeks_, *this);
    DecodeActDetailsColumn(q.FieldByName(QStringLiteral("actdetails")).AsBytes(), *this);
}

// Updates the programme's custom row or adds it when there is none. SaveToDB calls this inside its
// transaction, so an exception from here undoes the programme row as well.
void TCardioTraindata::WriteCustomData()
{
    // Encoded before the row is touched, so a failure leaves no half-edited row behind.
    const QByteArray shedule = EncodeWeekSheduleColumn(*this, weeks_);
    const QByteArray details = EncodeActDetailsColumn(*this);
    SelectCustomTraining(ID_);
    TDbQuery& q = session_->DataModule().qCustTrainings;
    try {
        if (!q.IsEmpty()) {
            q.Edit();
        } else {
            q.Append();
            // Only a new row needs it; an existing one was found by this very value.
            q.FieldByName(QStringLiteral("ProgramID")).SetAsInteger(ID_);
        }
        q.FieldByName(QStringLiteral("ClientID")).SetAsInteger(session_->MFPID_);
        q.FieldByName(QStringLiteral("ShedCustomised")).SetAsInteger(bCustomShedule_ ? 1 : 0);
        q.FieldByName(QStringLiteral("CustomTVM")).SetAsInteger(bCustomTVM_ ? 1 : 0);
        q.FieldByName(QStringLiteral("Location")).SetAsInteger(Location_);
        q.FieldByName(QStringLiteral("weekshedule")).SetAsBytes(shedule);
        q.FieldByName(QStringLiteral("actdetails")).SetAsBytes(details);
        q.Post();
    } catch (...) {
        // Post may fail before or after leaving the edit state, so Cancel is called only while an
        // edit is still pending.
        if (q.State() == TDataSetState::Edit || q.State() == TDataSetState::Insert)
            q.Cancel();
        throw;
    }
}

// Locks the row, merges the counters, writes the programme and its custom row, and updates the
// counters in memory only after the commit. False means the save is not confirmed; the reason is
// in the log, except when there is no session. When the caller has a transaction open, true means
// only that the writes went through, as the commit is still the caller's to make.
bool TCardioTraindata::SaveToDB()
{
    if (!session_)
        return false;
    TDbConnection& connection = session_->DataModule().cnctZVB;
    // A transaction opened by the caller is neither committed nor rolled back here.
    const bool ownTransaction = !connection.InTransaction();
    // Copied before anything changes, as the counters in this object are replaced for a moment
    // during encoding and must be restored from here.
    const Counters mine = Counters::Of(*this);
    TDbQuery* rows = nullptr;
    // Undoes an unfinished save: drops a pending row edit, puts the counters back and rolls back,
    // but only a transaction started here. The rows pointer stays null until the programme query
    // is in use, so the early exits can call this too.
    auto giveUp = [&] {
        if (rows && (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert))
            rows->Cancel();
        mine.ApplyTo(*this);
        if (ownTransaction && connection.InTransaction())
            connection.Rollback();
    };
    try {
        if (ownTransaction)
            connection.StartTransaction();
        // The row as it stands now, locked until the transaction ends: what this record
        // credited since it read the row goes on top of what others credited meanwhile.
        const TResultSet locked = connection.Select(kLockRow, {ID_});
        if (locked.rows.empty()) {
            LogWarning(
                lcModel,
                QStringLiteral("programme %1 of member %2 not saved: its row is gone").arg(ID_).arg(session_->MFPID_));
            giveUp();
            return false;
        }
        const Counters stored = StoredCountersOf(locked.rows.front().value(0).toByteArray(),
                                                 static_cast<uint8_t>(locked.rows.front().value(1).toInt() & 0xFF));
        // A three-way merge. If a counter was 10 when read, is 14 here and 12 in the row by now,
        // this record added 4 and others 2, so the merged value is 16. Writing 14 would lose the
        // other station's 2.
        const Counters merged = Counters::Merge(stored, StoredCounters_, mine);
        // Encoded first: a failure must not leave a half-written row.
        merged.ApplyTo(*this);
        // The encoder takes the counters from this object, which is why the merged ones are put
        // into it just for this call.
        const QByteArray fitUnits = EncodeFitUnitsColumn(*this);
        mine.ApplyTo(*this); // memory follows once the row is committed
        // Runs the query again, so the edit below starts from freshly read rows and not from those
        // of the last load.
        if (!getTrainingTable()) {
            LogWarning(lcModel,
                       QStringLiteral("programme of member %1 not saved: no programme row").arg(session_->MFPID_));
            giveUp();
            return false;
        }
        rows = &session_->DataModule().qcardioTrain;
        // The row this record was loaded from; a programme added meanwhile is not overwritten.
        if (rows->FieldByName(QStringLiteral("IDcardioTrainings")).AsInteger() != ID_
            && !rows->Locate(QStringLiteral("IDcardioTrainings"), QVariant::fromValue(ID_))) {
            LogWarning(
                lcModel,
                QStringLiteral("programme %1 of member %2 not saved: its row is gone").arg(ID_).arg(session_->MFPID_));
            giveUp();
            return false;
        }
        // Captures the pointer by value; the fields are those of the row the cursor stands on, so
        // the cursor must not move until Post.
        auto f = [rows](const char* name) { return rows->FieldByName(QLatin1String(name)); };
        rows->Edit();
        f("ProgramGroupType").SetAsInteger(ProgramGroupType_);
        f("ProgramType").SetAsInteger(ProgramType_);
        f("TrainType").SetAsInteger(TrainType_);
        f("Calcmethod").SetAsInteger(Calcmethod_);
        f("Coach").SetAsString(Coach_);
        f("cardioTestID").SetAsInteger(TestID_);
        f("TrainBegDate").SetAsDateTime(TrainBegdate_);
        f("GoalSC").SetAsFloat(static_cast<double>(TargetScore_.Value()));
        f("GoalSCMin").SetAsFloat(static_cast<double>(TargetScoreMin_.Value()));
        f("GoalSCMax").SetAsFloat(static_cast<double>(TargetScoremax_.Value()));
        f("Weeks").SetAsInteger(weeks_);
        f("Weekdays").SetAsString(weekdays_);
        f("objective").SetAsInteger(objective_);
        f("Weeksessions").SetAsInteger(weeksessions_);
        // No end date reads as 0; it is written back as none, not as 30 Dec 1899.
        if (TrainEndDate_.Value() == 0)
            f("TrainEndDate").Clear();
        else
            f("TrainEndDate").SetAsDateTime(TrainEndDate_);
        // Goes into the same edit as FITUnits, because the marker tells the next reader which
        // layout those bytes have.
        f("MoreActivities").SetAsInteger(byMoreActivities_);
        f("IniitHardware").SetAsString(DevRewrites_);
        f("FITUnits").SetAsBytes(fitUnits);
        rows->Post();
        // Every save changes the row, even when nothing else in it changed: a cluster certifies
        // only changed rows, and two saves of one programme on two nodes must conflict.
        connection.Execute(
            QStringLiteral("UPDATE CardioTrainings SET ChangeCount = ChangeCount + 1 WHERE IDcardioTrainings = ?"),
            {ID_});
        if (IsCustomTraining())
            WriteCustomData();
        // Once committed, the row holds the merge: memory takes it, keeping whatever was
        // credited here in the meantime on top.
        connection.AfterCommit([this, alive = std::weak_ptr<bool>(alive_), mine, merged] {
            if (alive.expired())
                return;
            Counters::Merge(merged, mine, Counters::Of(*this)).ApplyTo(*this);
            StoredCounters_ = merged;
        });
        if (ownTransaction)
            connection.Commit();
        return true;
    } catch (const ECommitUncertain& e) {
        // The server may have stored the row: read it back rather than guess.
        LogError(lcModel, QStringLiteral("programme %1 of member %2: connection lost at commit, reading it back: %3")
                              .arg(ID_)
                              .arg(session_->MFPID_)
                              .arg(What(e)));
        // Reading back also renews the baseline, so a later save does not add credits again that
        // the server did store. If this fails too, it is only logged.
        try {
            ReadFromDB();
        } catch (const std::exception& again) {
            LogError(lcModel, QStringLiteral("programme %1 not read back: %2").arg(ID_).arg(What(again)));
        }
        // The commit may have succeeded all the same; after a successful read the object shows
        // what the row really holds.
        return false;
    } catch (const std::exception& e) {
        // Cleans up before logging and before a possible rethrow, so the caller gets the object
        // back with its own counters and no pending edit.
        giveUp();
        LogError(lcModel,
                 QStringLiteral("programme %1 of member %2 not saved: %3").arg(ID_).arg(session_->MFPID_).arg(What(e)));
        // A conflict or a lost connection undoes the caller's whole transaction, which the
        // caller may run again: it has to know why.
        if (!ownTransaction && RetryKindOf(e) != TRetryKind::None)
            throw;
        // Reached when the transaction was started here, or when the error is not of a kind worth
        // running again.
        return false;
    }
}

} // namespace oxlet
