#pragma once
// TCardioTestData: one cardio (fitness) test of a member as stored in table CardioTest: the
// machine and protocol, the coaches and dates of its stages, weight and cardio score,
// questionnaire answers and the recorded heart-rate and speed curves with their interval marks.

#include "data/DateTime.h"
#include "model/IndexedArray.h"
#include "model/Real6.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace oxlet {

class TDbDataSet;

enum class TTestMachine : uint8_t {
    tmDummy = 0,
    tmCycle = 1,
    tmThreadmil = 2,
    tmField = 3,
    tmSpecCycle = 4,
    tmManual = 5,
    tmAstrand = 6,
    tmStep = 7,
};

enum class TTestStatus : uint8_t {
    tsToSpecify = 0,
    tsTodo = 1,
    tsToanalyze = 2,
    tsAnalyzed = 3,
    tsTraining = 4,
    tsFinished = 5,
};

class TCardioTestData {
public:
    static constexpr int kMaxSamples = 801;            // samples 0..800
    static constexpr int kIntervalMarks = 51;          // marks 0..50
    static constexpr int32_t kOrigHRMarker = 0xAA9955; // 11180373
    // Index where test data may begin at the latest; a later stored value is not plausible.
    static constexpr int kMaxDataBeg = 600;

    using Samples = IndexedArray<uint8_t, 0, kMaxSamples - 1>;
    using IntervalMarks = IndexedArray<uint16_t, 0, kIntervalMarks - 1>;

    // A new, empty test with the creation defaults (start mode 3, dated today, ...).
    static std::unique_ptr<TCardioTestData> CreateTest(TDateTime today = TDateTime::Now().DateOnly());

    // Loads the test from the current row of tc. True when the curves were read.
    bool ReadFromCardioDB(TDbDataSet* tc);
    // Writes the test into the current row of tc (which must exist). True when stored; a
    // failure is logged and leaves the row unchanged.
    bool SaveToDB(TDbDataSet* tc);

    int32_t ID_ = 0;
    uint16_t DataBeg_ = 0;
    uint16_t CoolDownBeg_ = 0;
    uint16_t Count_ = 0;
    Samples HRData_{};
    Samples RPM_{};
    uint8_t AverageRPM_ = 0;
    int32_t Interval_ = 0;
    uint8_t SamplesInterval_ = 0;
    IntervalMarks TimeIntervals_{};
    uint8_t IntervalCount_ = 0;
    IntervalMarks OrigTimeIntervals_{};
    uint16_t Lap_ = 0;
    int32_t Surface_ = 0;
    int32_t machineNr_ = 0;
    uint8_t TestStart_ = 0;
    TTestMachine TestMachine_ = TTestMachine::tmDummy;
    TTestStatus TestStatus_ = TTestStatus::tsToSpecify;
    QString Coach_;
    QString CoachName_;
    TDateTime TestDate_;
    TDateTime NextTestDate_;
    int32_t TestNumber_ = 0;
    Real6 WeightOnTestDate_;
    TDateTime TestPreparedDate_;
    int32_t AgeOnTestDate_ = 0;
    TDateTime EditHRDate_;
    int32_t EditHRUser_ = 0;
    uint8_t LowerRPM_ = 0;
    uint8_t HigherRPM_ = 0;
    QString Notes_;
    int32_t Protocol_ = 0;
    uint8_t PowerChange_ = 0;
    uint8_t LastInterval_ = 0;
    Real6 CardioScore_;
    int32_t beltNo_ = 0;
    int32_t beltSerialNo_ = 0;
    int32_t BrandCycle_ = 0;
    QString CycleVerNo_;
    QString CycleSerno_;
    QString CoachPrepared_;
    QString CoachMade_;
    QString CoachAnalyzed_;
    QString CoachReanalyzed_;
    QString Coachedited_;
    TDateTime CoacheditedAt_;
    TDateTime CoachPreparedAt_;
    TDateTime CoachMadeAt_;
    TDateTime CoachAnalyzedAt_;
    TDateTime CoachReanalyzedAt_;
    int32_t isOrigHR_ = 0;
    Samples OrigHRData_{};
    bool bTreadmillWarmup_ = false;
    bool bLastTest_ = false;
    int32_t Actlevel_ = 0;
    int32_t Sportsactlevel_ = 0;
    int32_t avertraining_ = 0;
    int32_t mainParameter_ = 0;
    int32_t mainActivity_ = 0;
    int32_t TestSituation_ = 0;
    int32_t profcat_ = 0;
    int32_t traincond1_ = 0;
    int32_t traincond2_ = 0;
    QString LocDescr_;
    int32_t temperature_ = 0;
    int32_t wethercond1_ = 0;
    int32_t wethercond2_ = 0;
    int32_t ShowANLineInPrintOut_ = 0;
    bool bNewWUCD_ = false;

    // Number of samples the curve column held when it was read (Count_ leaves out implausibly
    // low heart rates). Saving writes the whole curve, so a read-and-save keeps every sample.
    uint16_t StoredSamples_ = 0;
};

} // namespace oxlet
