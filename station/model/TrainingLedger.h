#pragma once
// TrainingLedger: every write of the member's trainings and of the points they credit to his
// programme. A download from the Oxlet, a training entered by hand, the deletion of a hand entry
// and a save of the programme each run as one database transaction that first locks the
// programme's row, so another station crediting the same programme waits until this one has
// committed, and its duplicate check and its credit see this one's work. When a step fails,
// nothing is committed and the programme in memory gets its counters back.
//
// The three credit rules (download, hand entry, deletion) sit side by side in TrainingLedger.cpp;
// where an activity counts is ActivityCounters' mapping.
//
// The ledger belongs to the member's session (MemberSession::Ledger) and works on its programme
// (Train_) and data module.

#include "data/DateTime.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace oxlet {

class MemberSession;
class TCardioTraindata;

// One training as the Oxlet recorded it, decoded from the download.
struct DownloadedTraining {
    int32_t number = 0; // the Oxlet's training number
    int32_t week = 0;   // the programme week the Oxlet counted
    // The start; date is TDateTime() when the record holds no valid date, time (a time of day on
    // 30 Dec 1899) when it holds no valid time. hour, minute and second are the record's own.
    TDateTime date;
    TDateTime time;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int32_t hrAverage = 0;
    int32_t hrMax = 0;
    int32_t timeLo = 0;
    int32_t timeIn = 0;
    int32_t timeHi = 0;
    int64_t energyTenths = 0; // tenths of a kcal, as far as the Oxlet's value reaches
    std::array<int32_t, 3> units{};
    std::array<int32_t, 3> codes{};
};

// Where a download comes from and whose rows it makes.
struct DownloadSource {
    // The Oxlet carries the member's current programme: the record's week is the programme's.
    bool ownProgramme = true;
    // The member the rows are stored under; the checked-in member's rows are credited.
    int32_t owner = 0;
    int32_t oxlet = 0; // the Oxlet's serial number
    TDateTime enteredAt;
};

// What a download stored. stored is false, and nothing written, when there was nobody or no
// programme to store it for.
struct DownloadOutcome {
    bool stored = false;
    int storedTrainings = 0; // rows added
    int creditedPoints = 0;  // tenths of a point credited
    bool pointsRegistered = false;
    // The ledger committed the rows itself (no caller's transaction was open): the Oxlet may be
    // cleared of them.
    bool committed = false;
};

// A training entered by hand: up to three activities, each with its code (the custom activity's
// identifier for custom programmes) and its points in tenths; code 0 is no activity.
struct HandEntry {
    int32_t week = 0;
    TDateTime date;
    TDateTime time;
    std::array<int32_t, 3> codes{};
    std::array<int32_t, 3> points{};
    TDateTime enteredAt;
};

class TrainingLedger {
public:
    static constexpr int kEnterTypeOxlet = 0;
    static constexpr int kEnterTypeManual = 2;

    explicit TrainingLedger(MemberSession& session) : session_(session) {}
    TrainingLedger(const TrainingLedger&) = delete;
    TrainingLedger& operator=(const TrainingLedger&) = delete;

    // A progress line of a download: warning true for a problem worth an operator's attention.
    using Note = std::function<void(const QString& line, bool warning)>;

    // Stores the trainings not stored yet (same member, same start date and time) and credits
    // them: own programme or not, a previous wearer's rows uncredited, week 0 and weeks past 12
    // stored without credit. Runs inside the caller's transaction when one is open. Throws on a
    // database failure after rolling back and restoring the programme in memory; when the
    // connection broke at the commit itself the programme is read back and ECommitUncertain
    // passes on.
    DownloadOutcome StoreDownload(const std::vector<DownloadedTraining>& trainings, const DownloadSource& source,
                                  const Note& note);

    // Stores a hand entry as one row (entry type 2) and credits its points. A programme kind that
    // takes no hand entries stores no row and is saved unchanged; false then. Throws, with
    // nothing committed and the counters in memory restored, when it could not be stored.
    bool StoreHandEntry(const HandEntry& entry);

    // Deletes the member's hand entry rowId and takes its points back; returns the row's programme
    // week. Throws, with nothing committed and the counters in memory restored, when it could not
    // be deleted (a row that is no longer there included).
    int32_t DeleteHandEntry(int32_t rowId);

    // Saves the programme as it is in memory. False, logged, nothing committed and the counters
    // in memory restored, when it was not saved.
    bool SaveProgramme();

    // Whether the checked-in member has a training that started at date and time.
    bool IsDuplicateTraining(TDateTime date, TDateTime time);
    // Opens the member's stored trainings of the current programme on qOxletTraining, for a
    // caller that reads them there. The writes do not: they go to the table directly, and a
    // visit reads no more of the member's history than it shows.
    void getTrainingsOxletTable();

    // The credit rules. A download credits the points (pnt, tenths) of one activity (code) of a
    // training in programme week 1..12: the week's collected total (unless bNoCollected), the
    // Oxlet's week total (unless bNoOxlet), the activity's counters and its collected slot
    // (code - 1 for activities 2 to 13). False, and nothing changed, without points, without an
    // activity or outside weeks 1..12.
    static bool RegPoints(TCardioTraindata& programme, int32_t pnt, int32_t code, int32_t weeknr, bool bNoCollected,
                          bool bNoOxlet);
    // What minutes of an activity entered by hand are worth, in tenths of a point: a Vantrel
    // programme values its standard activities (activity = code) by the programme's unit value per
    // minute; a custom programme its custom activity (activity = identifier) by the activity's
    // points per minute, RedeVev programmes in whole points. Halves round to even; an unknown
    // activity is worth 0.
    static int32_t HandEntryPoints(const TCardioTraindata& programme, int32_t activity, int32_t minutes);
    // A hand entry credits its points in programme week 1..12: RedeVev programmes with the
    // Oxlet's week total, Vantrel and REZ programmes in the collected total; both in the week's
    // collected slot and the activity's counter. Other programme kinds, other weeks and zero
    // points change nothing.
    static void CreditHandEntry(TCardioTraindata& programme, int32_t activity, int32_t week, int32_t points);
    // A deletion takes back what CreditHandEntry credited for the same activity, week and points;
    // a counter that holds less is left at 0.
    static void TakeBackHandEntry(TCardioTraindata& programme, int32_t activity, int32_t week, int32_t points);

    // Test seams, for every kind of write: BeforeProgrammeSave runs inside the transaction once
    // the rows are written and before the programme is saved; BeforeCommit just before the
    // ledger commits its own transaction.
    std::function<void()> BeforeProgrammeSave;
    std::function<void()> BeforeCommit;

private:
    // Starts of the member's stored trainings on the days of these trainings, whole seconds
    // since 30 Dec 1899.
    std::set<int64_t> StoredTrainingStarts(int32_t clientId, const std::vector<DownloadedTraining>& trainings);
    // written gets the start of every row inserted.
    int StoreRows(const std::vector<DownloadedTraining>& trainings, const DownloadSource& source, const Note& note,
                  DownloadOutcome& outcome, std::vector<QDateTime>& written);
    // Whether the member has an Oxlet training stored at every one of these starts.
    bool WrittenStartsStored(int32_t clientId, const std::vector<QDateTime>& starts);

    MemberSession& session_;
};

} // namespace oxlet
