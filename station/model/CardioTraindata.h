#pragma once
// TCardioTraindata: the member's current training programme during a visit: its kind, start,
// length, weekly targets, the value of each activity in training units, and every counter of
// collected points per week and activity (tenths of a unit), with calories (tenths of a kcal)
// and time in the heart-rate zone (seconds). Custom programmes also carry a weekly schedule and
// the station's custom activities with their zones. It owns the cardio test and heart-rate
// model its zones are based on.

#include "data/DateTime.h"
#include "model/CardioTestData.h"
#include "model/IndexedArray.h"
#include "model/Real6.h"
#include "model/VantrelData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace oxlet {

class MemberSession;
class TDbDataSet;

// A screen colour: either the system's window background or an RGB value.
struct TColor {
    bool WindowBackground = false;
    uint8_t R = 0, G = 0, B = 0;

    static constexpr TColor clWindowBackground() { return {true, 0, 0, 0}; }
    static constexpr TColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return {false, r, g, b}; }
    friend bool operator==(const TColor&, const TColor&) = default;
};

// One week of a custom programme's schedule (11 bytes in column weekshedule).
struct TWeekShedule {
    uint8_t Unused = 0;           // kept as stored
    uint8_t RemainderSession = 0; // session taking the rounding remainder (number of sessions)
    uint8_t Hours = 0;            // weekly training time
    uint8_t Minutes = 0;
    std::array<uint8_t, 7> DayPercent{}; // share of the weekly time per day; 0 = no session

    int ScheduleMinutes() const { return Hours * 60 + Minutes; }
    friend bool operator==(const TWeekShedule&, const TWeekShedule&) = default;
};

// One custom activity of a custom programme (24 bytes in column actdetails).
struct TCustomActDetail {
    uint8_t ActivityID = 0; // 0 = empty record
    uint8_t HRMin = 0;      // heart-rate zone, beats per minute
    uint8_t HRMax = 0;
    std::array<uint8_t, 5> Reserved1{}; // kept as stored
    Real6 PointsPerMinute;
    std::array<uint8_t, 10> Reserved2{}; // kept as stored
    friend bool operator==(const TCustomActDetail&, const TCustomActDetail&) = default;
};

enum class FitUnitsLayout { Base, U, Z };

class TCardioTraindata {
public:
    static constexpr int kWeeks = 12;
    static constexpr int kActivities = 23;      // activity codes of the point counters
    static constexpr int kValueActivities = 17; // activity codes with a unit value
    static constexpr int kSheduleWeeks = 24;
    static constexpr int kCustomActivities = 31;
    static constexpr int kSearchedCustomActivities = 23;
    static constexpr uint8_t kMarkerU = 85; // 'U'
    static constexpr uint8_t kMarkerZ = 90; // 'Z'

    using WeekInts = IndexedArray<int32_t, 1, kWeeks>;
    using ActivityValues = IndexedArray<Real6, 1, kValueActivities>;
    using ActivityWeekInts = IndexedArray<WeekInts, 1, kActivities>;

    // A new, empty programme with an empty test and an all-zero zone model. session gives the
    // member number and the data module; it must outlive the record.
    static std::unique_ptr<TCardioTraindata> CreateData(MemberSession* session);

    bool getTrainingTable();
    // Loads the member's current programme. True when one was loaded; false when the member
    // has none (the record is left as it was) or on a failure, which is logged.
    bool ReadFromDB();
    // Writes the record into the row it was loaded from (IDcardioTrainings = ID_) and, for a
    // custom programme, the custom part. The row is locked and re-read first; its counters get
    // this record's changes since it was read (see Counters), the other fields this record's
    // values. Runs inside the caller's transaction when there is one (on false the caller rolls
    // back; the merged counters reach memory when the caller commits), else in a transaction of
    // its own. True when stored; a failure is logged and returns false. When the connection
    // breaks at its own commit the record is read back from the database.
    bool SaveToDB();
    void WriteCustomData();
    void SelectCustomTraining(int32_t id);
    bool OpenTestRecord(int32_t id);

    // Weeks count calendar days from the start day: a start stored with a time of day begins
    // its week at midnight like any other.
    int32_t week() const;
    int32_t weekOndate(TDateTime dt) const;
    // True from the day after the end date on; a programme without an end date (NULL) never
    // ends.
    bool HasEnded(TDateTime day) const;
    bool HasEnded() const;
    TColor getprogressColor(int32_t week) const;

    bool ISVantrelTraining() const;
    bool IsInRedeVevTraining() const;
    bool ISTMVTraining() const;
    bool IsCustomTraining() const { return IsInRedeVevTraining() || ISTMVTraining(); }

    // The counters a training or an entry credits (ResetCollected's fields). SaveToDB does not
    // write them as they are in memory: it adds what changed here since they were read from
    // (or last committed to) the row to what the row holds now, so two writers that credit the
    // same programme both count.
    struct Counters {
        WeekInts CollectedFitUnits{};
        IndexedArray<int32_t, 1, 12> CollectedUnitsPerActivity{};
        IndexedArray<int32_t, 1, 12> TimeRunning{};
        std::array<uint8_t, 72> WeeklyKcals{};
        IndexedArray<uint16_t, 1, kWeeks> PWPointsAchieved{};
        ActivityWeekInts PWActWeekPoints{};
        IndexedArray<uint16_t, 1, kActivities> PointsPerPWActivities{};
        ActivityWeekInts ActWeekPoints{};
        WeekInts Calories{};
        WeekInts TimeInZone{};

        static Counters Of(const TCardioTraindata& programme);
        void ApplyTo(TCardioTraindata& programme) const;
        // stored + (mine - base), field by field; integers stay in their type's range (16-bit
        // counters wrap as they do when credited). WeeklyKcals is taken whole: mine when it
        // changed, else stored.
        static Counters Merge(const Counters& stored, const Counters& base, const Counters& mine);
        friend bool operator==(const Counters&, const Counters&) = default;
    };

    // Locks the programme's row (IDcardioTrainings = ID_) until the caller's transaction ends,
    // so that another station crediting the same programme waits for it. Needs a transaction;
    // throws on a database error. False when the row is gone.
    bool LockRow();

    void ResetCollected();
    bool ToRewrite(int32_t iDev) const;
    void ResetRewrite(int32_t iDev);

    void GetCustomActivity(int32_t id, int32_t& hrMin, int32_t& hrMax, Real6& pointsPerMinute) const;

    // Schedule minutes of a programme week (0 for weeks outside the schedule).
    int32_t SheduleMinutes(int32_t week) const;
    FitUnitsLayout Layout() const;
    // Applies the loading rules that follow reading FITUnits (week-12 cap, six-minute values).
    void ApplyLoadRules();

    MemberSession* session() const { return session_; }

    int32_t ProgramGroupType_ = 0;
    int32_t ProgramType_ = 0;
    int32_t TrainType_ = 0;
    int32_t Calcmethod_ = 0;
    QString Coach_;
    int32_t TestID_ = 0;
    int32_t BasedOnTestHR_ = 0;
    int32_t TestEval_ = 0;
    int32_t ID_ = 0;
    TDateTime TrainBegdate_;
    TDateTime TrainEndDate_;
    Real6 TargetScore_;
    Real6 TargetScoreMin_;
    Real6 TargetScoremax_;
    int32_t weeks_ = 0;
    WeekInts CollectedFitUnits_{};
    int32_t Dummy_ = 0;
    IndexedArray<int32_t, 1, 12> CollectedUnitsPerActivity_{};
    IndexedArray<int32_t, 1, 12> TimeRunning_{};
    std::array<uint8_t, 72> WeeklyKcals_{};
    WeekInts FITTUnits_{};
    ActivityValues FITTUnitValue_{};
    IndexedArray<uint8_t, 0, 2> PWActivities_{};
    IndexedArray<uint16_t, 1, kWeeks> PWPointsAchieved_{};
    ActivityWeekInts PWActWeekPoints_{};
    IndexedArray<uint16_t, 1, kActivities> PointsPerPWActivities_{};
    ActivityWeekInts ActWeekPoints_{};
    WeekInts Calories_{};
    WeekInts TimeInZone_{};
    QString weekdays_;
    int32_t objective_ = 0;
    int32_t weeksessions_ = 0;
    uint8_t byMoreActivities_ = 0;
    ActivityValues FITTUnitValue6_{};
    std::array<uint8_t, 4> DetActivities_{};
    std::array<uint8_t, 15> HRMin_{};
    std::array<uint8_t, 15> HRMax_{};
    std::unique_ptr<TCardioTestData> cardioTestbase_;
    std::unique_ptr<TVantrelData> Vtrelbase_;
    IndexedArray<TCustomActDetail, 1, kCustomActivities> CustomActTraining_{};
    IndexedArray<TWeekShedule, 1, kSheduleWeeks> WeeksShedule_{};
    bool bCustomShedule_ = false;
    bool bCustomTVM_ = false;
    int32_t Location_ = 0;
    uint8_t cardFL_ = 0;
    QString DevRewrites_;
    // The counters as the row held them when last read or committed: what SaveToDB measures
    // this record's own changes against.
    Counters StoredCounters_{};
    // Column weekshedule as last read: the bytes past the weeks the station writes are written
    // back from here exactly as they were stored.
    QByteArray WeekSheduleStored_;
    // Column actdetails as last read: the bytes past the 31 records are written back from here
    // exactly as they were stored.
    QByteArray ActDetailsStored_;

private:
    explicit TCardioTraindata(MemberSession* session) : session_(session) {}
    // The counters a stored FITUnits column holds (zero where it holds nothing).
    static Counters StoredCountersOf(const QByteArray& fitUnits, uint8_t marker);
    void ReadCustomData();
    int32_t WeekOf(TDateTime moment) const;
    TDateTime Today() const;

    MemberSession* session_ = nullptr;
    // Lets a commit action find out whether this record still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Column FITUnits: 2707 (base), 2813 ('U') or 2825 ('Z') bytes.
constexpr int kFitUnitsBaseSize = 2707;
constexpr int kFitUnitsUSize = 2813;
constexpr int kFitUnitsZSize = 2825;
FitUnitsLayout FitUnitsLayoutFor(uint8_t marker);
int FitUnitsSize(FitUnitsLayout layout);
// Fills what the column holds, in the layout byMoreActivities_ selects; the rest keeps its value.
void DecodeFitUnitsColumn(const QByteArray& column, TCardioTraindata& programme);
QByteArray EncodeFitUnitsColumn(const TCardioTraindata& programme);

// Column weekshedule: one 11-byte record per programme week, never beyond 24 weeks. Encoding
// appends what the column held beyond those records (WeekSheduleStored_) unchanged.
constexpr int kWeekSheduleRecordSize = 11;
void DecodeWeekSheduleColumn(const QByteArray& column, int32_t weeks, TCardioTraindata& programme);
QByteArray EncodeWeekSheduleColumn(const TCardioTraindata& programme, int32_t weeks);

// Column actdetails: 31 records of 24 bytes. Encoding appends what the column held beyond those
// records (ActDetailsStored_) unchanged.
constexpr int kActDetailRecordSize = 24;
constexpr int kActDetailsSize = 744;
void DecodeActDetailsColumn(const QByteArray& column, TCardioTraindata& programme);
QByteArray EncodeActDetailsColumn(const TCardioTraindata& programme);

} // namespace oxlet
