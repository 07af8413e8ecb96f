// Requests to the Oxlet: clock, version, personal information, targets and activities, and
// the uploads that put the member's programme onto the Oxlet.
#include "watch/Tavo.h"

#include "data/DatabaseError.h"
#include "data/Rounding.h"
#include "data/StationLog.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "watch/OxletTargets.h"

#include <QCoreApplication>

#include <exception>

namespace oxlet {

using namespace watch;

namespace {

// Year - 1900, month, day as the Oxlet stores them; 0, 0, 0 for a value that is no date.
void SplitDate(TDateTime date, uint8_t& year, uint8_t& month, uint8_t& day)
{
    year = month = day = 0;
    const double v = date.Value();
    // Written as a negated range test so that NaN, which fails both comparisons, also leaves the
    // three zeros.
    if (!(v > -693594.0 && v < 2958466.0)) // 1 Jan 0001 .. 31 Dec 9999
        return;
    const DateParts parts = date.DecodeDate();
    // The year byte covers 1900 to 2155: 2024 becomes 124, while a year outside that span wraps,
    // as 1899 does to 255.
    year = static_cast<uint8_t>((parts.year - 1900) & 0xFF);
    month = static_cast<uint8_t>(parts.month);
    day = static_cast<uint8_t>(parts.day);
}

} // namespace

// Null both without a session and for a session without a programme, so callers test this one
// pointer before they touch session_ or the programme.
TCardioTraindata* TfrmTavo::Programme() const
{
    return session_ ? session_->Train_.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Reading from the Oxlet

void TfrmTavo::GetPersonaldata()
{
    // Both layouts are emptied before the request, so a read that fails leaves no values of an
    // earlier Oxlet behind.
    PersonalInfo_ = {};
    PersonalInfoNew_ = {};
    Delay(5);
    // The length depends on bNewversion_, so the version must be known before the personal data is
    // asked for.
    const uint8_t length = bNewversion_ ? kPersonalInfoNewBlock.length : kPersonalInfoBlock.length;
    const bool sent = SendMessage(ReadBlockMessage(length, 0));
    // A message the receiver refused is never answered.
    m_bMsgDataRequest_ = sent ? PendingReply::PersonalInfo : PendingReply::None;
}

// The pattern of the Perform methods that read: reset bSuccess_, send the request, then wait until
// a tick clears the awaited reply. If the receiver refused the message, nothing is awaited and the
// wait has nothing to sit out.
bool TfrmTavo::PerformGetPersonalInfo()
{
    bSuccess_ = false;
    GetPersonaldata();
    return WaitForReply(PendingReply::PersonalInfo, "personal information");
}

void TfrmTavo::Getversiondata()
{
    Delay(5);
    // Set before sending and withdrawn on refusal, so the reply is already expected while the
    // message goes out.
    m_bMsgDataRequest_ = PendingReply::Version;
    if (!SendMessage(VersionRequestMessage()))
        m_bMsgDataRequest_ = PendingReply::None;
}

bool TfrmTavo::PerformGetVersion()
{
    bSuccess_ = false;
    Getversiondata();
    return WaitForReply(PendingReply::Version, "version");
}

void TfrmTavo::SetDateTime()
{
    // One reading of the clock gives both date and time; with two, midnight could fall between
    // them and pair the old date with the new time.
    const TDateTime now = Now();
    const DateParts date = now.DecodeDate();
    const TimeParts time = now.DecodeTime();
    const auto packed = PackDateTime({date.year, date.month, date.day, time.hour, time.minute, time.second});
    Delay(5);
    // A station date the Oxlet's packed format cannot hold sends nothing and awaits nothing, so
    // PerformSetdateTime does not wait out the reply limit.
    if (!packed) {
        LogWarning(lcWatch, QStringLiteral("Station clock (%1) cannot be given to the Oxlet").arg(date.year));
        m_bMsgDataRequest_ = PendingReply::None;
        return;
    }
    const bool sent = SendMessage(SetClockMessage(*packed));
    m_bMsgDataRequest_ = sent ? PendingReply::Clock : PendingReply::None;
}

bool TfrmTavo::PerformSetdateTime()
{
    bSuccess_ = false;
    SetDateTime();
    return WaitForReply(PendingReply::Clock, "clock");
}

void TfrmTavo::GetTargetPoints()
{
    TargetPoints_ = {};
    Delay(5);
    // The target table has one layout for old and new Oxlets, so no version choice is needed here,
    // unlike for the activities.
    const bool sent =
        SendMessage(ReadBlockMessage(kTargetTableBlock.length, static_cast<uint8_t>(kTargetTableBlock.address)));
    m_bMsgDataRequest_ = sent ? PendingReply::TargetTable : PendingReply::None;
}

void TfrmTavo::GetActivitiesData()
{
    ActivitiesData_ = {};
    ActivitiesDataNew_ = {};
    Delay(5);
    // Address and length must come from the same version's block, or the reply would not match the
    // layout it is read into.
    const BlockAddress block = bNewversion_ ? kActivityTableNewBlock : kActivityTableBlock;
    const bool sent = SendMessage(ReadBlockMessage(block.length, static_cast<uint8_t>(block.address)));
    m_bMsgDataRequest_ = sent ? PendingReply::ActivityTable : PendingReply::None;
}

// ---------------------------------------------------------------------------------------
// Writing to the Oxlet

bool TfrmTavo::SetPersonaldata()
{
    // Always the old 24-byte layout: new Oxlets keep their belt id in the bytes beyond.
    Tpersonal_info& p = PersonalInfo_;
    // PerformSetPersonaldata takes OnlineID_ from the programme, but MFPID_ goes out as the engine
    // holds it, so it has to be right before an upload starts.
    p.dwOnlineID = static_cast<uint32_t>(OnlineID_);
    p.dwMFP_ID = static_cast<uint32_t>(MFPID_);
    SplitDate(TavoBirthdate_, p.byBirthYear, p.byBirthMonth, p.byBirthDay);
    SplitDate(TavoTestDate_, p.byTestYear, p.byTestMonth, p.byTestDay);
    SplitDate(TavoStartTraindate_, p.byStartYear, p.byStartMonth, p.byStartDay);
    p.byGender = 0;
    p.byHeight = 0;
    p.byWeight = TavoWeight_;
    p.wFactor = Factor_;
    p.byIANT_HR = IANTHR_;
    p.byFitness = TavoFitLevel_;

    QCoreApplication::processEvents();
    Delay(5);
    const auto image = PersonalInfo_.Encode();
    const bool written = WriteBlock(kPersonalInfoBlock, image.data());
    QCoreApplication::processEvents();
    // A write has no reply to wait for. The result says only that the receiver took the block;
    // ConfirmWrittenBlocks later finds out whether the Oxlet holds it.
    m_bMsgDataRequest_ = PendingReply::None;
    return written;
}

bool TfrmTavo::PerformSetPersonaldata()
{
    // An upload starts here: what it writes is read back at its end.
    BeginBlockWrites();
    PersonalInfo_ = {};
    TCardioTraindata* train = Programme();
    if (!train || !train->cardioTestbase_ || !train->Vtrelbase_) {
        LogWarning(lcWatch, QStringLiteral("No member programme to write to the Oxlet"));
        return false;
    }
    const TCardioTestData& testBase = *train->cardioTestbase_;
    TVantrelData& modelBase = *train->Vtrelbase_;

    OnlineID_ = train->ID_;
    TavoBirthdate_ = session_->BirthDate_;
    TavoTestDate_ = testBase.TestDate_;
    TavoStartTraindate_ = train->TrainBegdate_;
    // The block has one byte for the weight: 72.4 is sent as 72, and the mask keeps only the low
    // eight bits, so 260 would become 4.
    TavoWeight_ = static_cast<uint8_t>(RoundHalfEven(testBase.WeightOnTestDate_.Value()) & 0xFF);
    IANTHR_ = modelBase.DeflPoint_.Y;

    // Stays 0 when the visit has no model or test, or when the speed or the heart rate is not
    // positive; the personal data is still written then.
    Factor_ = 0;
    try {
        if (session_->Vtrel_ && session_->CardioTest_) {
            // The speed comes from the visit's current model, whereas the heart rate below is read
            // from the programme's own base model, so the two may stem from different tests.
            const long double speed = session_->Vtrel_->DeflPoint_.X.Value();
            if (speed > 0) {
                // The heart rate is taken at 90 % of that speed: for a speed of 12, at 10.8. The
                // test that follows also keeps the division from meeting a zero.
                const int32_t hr90 = modelBase.GetHRFromRegrLine(Real6::FromValue(0.9L * speed));
                if (hr90 > 0) {
                    const long double vo2 = session_->getIANTVo2Any(*session_->CardioTest_, *session_->Vtrel_, false);
                    // With vo2 at 45 and a heart rate of 150 the factor is 45 * 90 / 150 = 27.
                    Factor_ = static_cast<uint16_t>(RoundHalfEven(vo2 * 90.0L / hr90) & 0xFFFF);
                }
            }
        }
    } catch (const EDatabaseError& e) {
        // Without the database the factor is unknown, not 0: nothing is written this time.
        LogWarning(lcWatch, QStringLiteral("Training factor not computed, personal data not written: %1")
                                .arg(QString::fromLocal8Bit(e.what())));
        return false;
    } catch (const std::exception& e) {
        // Any failure other than a database error leaves Factor_ at 0 and the upload goes on.
        LogWarning(lcWatch, QStringLiteral("Training factor not computed: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // The score travels in tenths, so 3.4 is sent as 34; one byte reaches up to 25.5.
    TavoFitLevel_ = static_cast<uint8_t>(RoundHalfEven(testBase.CardioScore_.Value() * 10.0L) & 0xFF);
    return SetPersonaldata();
}

bool TfrmTavo::SetTargetPoints()
{
    Delay(12);
    const auto image = TargetPoints_.Encode();
    const bool written = WriteBlock(kTargetTableBlock, image.data());
    m_bMsgDataRequest_ = PendingReply::None;
    return written;
}

bool TfrmTavo::SetActivitiesdata()
{
    Delay(12);
    bool written = false;
    // FillTraining fills both layouts, so the version only decides here which of them is encoded
    // and to which block it goes.
    if (bNewversion_) {
        const auto image = ActivitiesDataNew_.Encode();
        written = WriteBlock(kActivityTableNewBlock, image.data());
    } else {
        const auto image = ActivitiesData_.Encode();
        written = WriteBlock(kActivityTableBlock, image.data());
    }
    m_bMsgDataRequest_ = PendingReply::None;
    return written;
}

// ---------------------------------------------------------------------------------------
// The activity and target tables computed from the programme

void TfrmTavo::FillTraining()
{
    // Describes the latest run only, so FillTraining has to run before WriteComputedTables, which
    // reads the flag.
    bTablesComputed_ = true;
    // Emptied first because slots without an activity and weeks beyond the programme are skipped
    // below. A programme that loads nothing still has its empty tables written, replacing what the
    // Oxlet held before.
    TargetPoints_ = {};
    ActivitiesData_ = {};
    ActivitiesDataNew_ = {};
    TCardioTraindata* train = Programme();
    if (!train || !train->cardioTestbase_ || !train->Vtrelbase_) {
        LogWarning(lcWatch, QStringLiteral("No member programme to compute the Oxlet tables from"));
        return;
    }
    // RedeVev programmes load no activities and no targets.
    if (train->IsInRedeVevTraining())
        return;

    // Puts one activity into the same slot of both layouts, with a single heart-rate zone repeated
    // through all of the entry's limits. Points and factor keep their low 16 bits.
    auto setEntry = [this](int slot, int code, int32_t factor, int64_t points, uint16_t period, uint8_t hrMin,
                           uint8_t hrMax) {
        TActivityEntry e;
        e.code = static_cast<uint16_t>(code);
        e.points = static_cast<uint16_t>(points & 0xFFFF);
        e.period = period;
        e.lower.fill(hrMin);
        e.upper.fill(hrMax);
        ActivitiesData_.entries[static_cast<std::size_t>(slot)] = e;
        // Assigned after the old-layout copy has been stored, so only the new-layout entry carries
        // the factor; swapping the two steps would change the old table.
        e.factor = static_cast<uint16_t>(factor & 0xFFFF);
        ActivitiesDataNew_.entries[static_cast<std::size_t>(slot)] = e;
    };

    if (train->ISTMVTraining()) {
        // ccf_ outlives this call, and a later standard programme may keep its value when it
        // cannot compute a new one.
        if (bNewversion_)
            ccf_ = 0;
        for (int slot = 0; slot < 3; ++slot) {
            // Code 0 marks an empty slot. It is skipped, not closed up, so the remaining
            // activities keep their positions.
            const int code = train->PWActivities_[slot];
            if (code == 0)
                continue;
            int32_t hrMin = 0;
            int32_t hrMax = 0;
            Real6 perMinute;
            train->GetCustomActivity(code, hrMin, hrMax, perMinute);
            // Points are stored in tenths: 1.3 per minute becomes 13.
            setEntry(slot, code, 0, RoundHalfEven(perMinute.Value() * 10.0L), 60, static_cast<uint8_t>(hrMin & 0xFF),
                     static_cast<uint8_t>(hrMax & 0xFF));
        }
        // Weeks count from 1 and the table ends at 12: a programme of 8 weeks leaves 9 to 12
        // empty, and one of 16 loads its first 12.
        for (int week = 1; week <= std::min(train->weeks_, 12); ++week) {
            const TWeekShedule& schedule = train->WeeksShedule_[week];
            const WeekTargets bytes =
                SplitScheduleWeek(schedule.ScheduleMinutes(), schedule.RemainderSession, schedule.DayPercent);
            for (int zone = 0; zone < 4; ++zone)
                TargetPoints_.At(week, zone) = bytes[static_cast<std::size_t>(zone)];
        }
        return;
    }

    // Standard programme.
    TVantrelData& modelBase = *train->Vtrelbase_;
    // Only the new layout has room for the factor, so an old Oxlet is spared the computation and
    // its possible database error.
    if (bNewversion_) {
        try {
            if (session_->Vtrel_ && session_->CardioTest_) {
                const int32_t hr90 =
                    modelBase.GetHRFromRegrLine(Real6::FromValue(0.9L * session_->Vtrel_->DeflPoint_.X.Value()));
                // A heart rate of 0 gives no factor; ccf_ keeps its value.
                if (hr90 != 0)
                    ccf_ = static_cast<int32_t>(RoundHalfEven(
                        session_->getIANTVo2Any(*session_->CardioTest_, *session_->Vtrel_, false) * 90.0L / hr90));
            }
        } catch (const std::exception& e) {
            // A database error does not stop the computation, but it makes WriteComputedTables
            // refuse the result. Other exceptions are only logged, and the tables go out with ccf_
            // as it was.
            if (dynamic_cast<const EDatabaseError*>(&e))
                bTablesComputed_ = false;
            LogWarning(lcWatch,
                       QStringLiteral("Activity factor not computed: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }

    // A score of exactly 2 is enough. Below it only the points change; the entry keeps the code
    // and heart-rate zone of the member's own activity.
    const bool fitEnough = train->cardioTestbase_->CardioScore_.Value() >= 2.0L;
    for (int slot = 0; slot < 3; ++slot) {
        const int code = train->PWActivities_[slot];
        if (code == 0)
            continue;
        uint8_t hrMin = 0;
        uint8_t hrMax = 0;
        try {
            // The table still goes out, as it always has; the log tells the operator why an
            // activity's zone reads as computed so far (0 when nothing was).
            if (!modelBase.GetHRZoneForActivity(code, hrMin, hrMax))
                LogWarning(lcWatch, QStringLiteral("Zone of activity %1 not computed: heart-rate model "
                                                   "or coefficients missing; zone sent as %2-%3")
                                        .arg(code)
                                        .arg(hrMin)
                                        .arg(hrMax));
        } catch (const std::exception& e) {
            // The loop goes on to the next slot, so the log names each activity that failed,
            // though one database error is enough to hold back both tables.
            if (dynamic_cast<const EDatabaseError*>(&e))
                bTablesComputed_ = false;
            LogWarning(
                lcWatch,
                QStringLiteral("Zone of activity %1 not computed: %2").arg(code).arg(QString::fromLocal8Bit(e.what())));
        }
        // Members below a cardio score of 2 earn points at the rate of activity 14.
        const int valueCode = fitEnough ? code : 14;
        int64_t points = 0;
        // Guards the two array reads below. A code without a unit value keeps 0 points, and its
        // entry is still stored.
        if (TCardioTraindata::ActivityValues::Contains(valueCode)) {
            points = RoundHalfEven(train->FITTUnitValue6_[valueCode].Value() * 10.0L);
            // The rounded value is tested, so 0.04, which gives 0.4 and rounds to 0, falls back
            // too. A FITTUnitValue_ of 2.5 then yields 2.5 * 10 * 6 / 10 = 15.
            if (points == 0)
                points = RoundHalfEven(train->FITTUnitValue_[valueCode].Value() * 10.0L * 6.0L / 10.0L);
        } else {
            LogWarning(lcWatch, QStringLiteral("Activity %1 has no unit value").arg(valueCode));
        }
        setEntry(slot, code, ccf_, points, 360, hrMin, hrMax);
    }

    // Fills all 12 weeks whatever the programme's length, unlike the branch above, which stops at
    // weeks_.
    for (int week = 1; week <= 12; ++week) {
        const WeekTargets bytes = SplitStandardWeek(train->FITTUnits_[week], train->weeksessions_);
        for (int zone = 0; zone < 4; ++zone)
            TargetPoints_.At(week, zone) = bytes[static_cast<std::size_t>(zone)];
    }
}

// Writes activities, then targets, then reads back everything written since BeginBlockWrites.
// Called on its own, without PerformSetPersonaldata before it, it would also confirm whatever that
// list still holds.
bool TfrmTavo::PerformTrainingData()
{
    const bool activitiesWritten = SetActivitiesdata();
    const bool written = activitiesWritten && SetTargetPoints();
    // The receiver took the writes; whether the Oxlet has them (and the personal block
    // written before them) only reading them back tells.
    const bool result = written && ConfirmWrittenBlocks();
    // No read-back ran after a failed write, so the blocks already taken are dropped here;
    // otherwise a later confirmation would compare them too.
    if (!written)
        BeginBlockWrites();
    if (!result)
        linkLog_.Warn(QStringLiteral("Programme not confirmed by the Oxlet"));
    TCardioTraindata* train = Programme();
    // The rewrite mark is cleared only once the Oxlet has the new tables; a failed or
    // unconfirmed write leaves it so the next synchronisation writes them again.
    if (train && result && train->ToRewrite(1)) {
        train->ResetRewrite(1);
        // session_ cannot be null here, since train was reached through it. Saving follows the
        // reset so that the stored programme no longer carries the mark.
        session_->Ledger().SaveProgramme();
    }
    return result;
}

bool TfrmTavo::WriteComputedTables()
{
    // By now the personal block may already have been written. Returning before
    // PerformTrainingData leaves the rewrite mark set, so the tables get another try.
    if (!bTablesComputed_) {
        linkLog_.Warn(
            QStringLiteral("Activity and target tables not computed: not written, the programme stays marked"));
        return false;
    }
    return PerformTrainingData();
}

// The order matters: PerformSetPersonaldata starts the list of written blocks, FillTraining
// computes the tables, and WriteComputedTables writes them and confirms all three blocks together.
// When the first step fails, no table is computed or written.
bool TfrmTavo::PerformWatchFullUpload()
{
    bool result = false;
    BeginUploadSteps();
    if (PerformSetPersonaldata()) {
        FillTraining();
        result = WriteComputedTables();
    }
    // Reached after a failure as well, so that later block writes are not counted as steps of this
    // upload.
    EndUploadSteps();
    // The Oxlet now holds the checked-in member's programme, whoever wore it before.
    if (result) {
        // Cleared only after confirmation: until then the Oxlet may still hold the previous
        // wearer's programme, and its trainings must not pass for this member's.
        bRelinked_ = false;
        previousWearer_ = 0;
    }
    Delay(20);
    return result;
}

// Takes the same steps as PerformWatchFullUpload, but leaves the re-link mark and the previous
// wearer as they are, even when the upload succeeds.
bool TfrmTavo::PerformTrainUpload(bool /*bErased*/)
{
    bool result = false;
    // Done only when the Oxlet confirmed the tables too: the member is told nothing else.
    BeginUploadSteps();
    if (PerformSetPersonaldata()) {
        FillTraining();
        result = WriteComputedTables();
    }
    EndUploadSteps();
    Delay(20);
    return result;
}

} // namespace oxlet
