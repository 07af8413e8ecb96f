// Visit: trainings the member enters or deletes by hand. The ledger stores the row and credits
// its points, or deletes it and takes them back, in one transaction; here the member's input
// becomes an entry and each outcome is logged.
#include "visit/Visit.h"

#include "data/StationLog.h"
#include "model/CardioTraindata.h"
#include "model/TrainingLedger.h"

#include <exception>

namespace oxlet {

namespace {

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

HandEntryOutcome Visit::EnterByHand(const HandEntryInput& input)
{
    HandEntryOutcome outcome;
    if (!member_.Train_)
        return outcome;
    TCardioTraindata& train = *member_.Train_;
    bool anyChosen = false;
    for (const int32_t activity : input.activities)
        anyChosen = anyChosen || activity != 0;
    if (!anyChosen) {
        outcome.result = HandEntryResult::NoActivity;
        return outcome;
    }

    HandEntry entry;
    entry.week = input.week;
    entry.date = input.date;
    entry.time = TDateTime::IsValidTime(input.hour, input.minute, 0)
                     ? TDateTime::FromDateTime(1899, 12, 30, input.hour, input.minute, 0)
                     : TDateTime();
    entry.enteredAt = member_.Now();
    // Only these kinds take hand entries; another gets an empty entry, which the ledger refuses.
    if (train.ISVantrelTraining() || train.ISTMVTraining() || train.IsInRedeVevTraining()) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (input.activities[k] == 0)
                continue;
            entry.codes[k] = input.activities[k];
            entry.points[k] = TrainingLedger::HandEntryPoints(train, input.activities[k], input.minutes[k]);
            outcome.points += entry.points[k];
        }
    }

    try {
        // The row and the programme; a programme of another kind is saved unchanged.
        outcome.result = member_.Ledger().StoreHandEntry(entry) ? HandEntryResult::Stored : HandEntryResult::NotTaken;
    } catch (const std::exception& e) {
        outcome.result = HandEntryResult::NotStored;
        LogError(lcUi, QStringLiteral("manual entry of member %1 (week %2) not stored, nothing committed: %3")
                           .arg(member_.MFPID_)
                           .arg(input.week)
                           .arg(What(e)));
    }
    if (outcome.result == HandEntryResult::Stored)
        LogInfo(lcUi,
                QStringLiteral("member %1 entered a training of week %2 by hand").arg(member_.MFPID_).arg(input.week));
    return outcome;
}

bool Visit::DeleteHandEntry(int32_t rowId)
{
    if (!member_.Train_)
        return false;
    try {
        // The row and the points it credited go in one transaction of the ledger.
        const int32_t week = member_.Ledger().DeleteHandEntry(rowId);
        LogInfo(lcUi,
                QStringLiteral("member %1 deleted hand entry %2 of week %3").arg(member_.MFPID_).arg(rowId).arg(week));
        return true;
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("hand entry %1 of member %2 not deleted, nothing committed: %3")
                           .arg(rowId)
                           .arg(member_.MFPID_)
                           .arg(What(e)));
        return false;
    }
}

} // namespace oxlet
