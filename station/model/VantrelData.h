#pragma once
// TVantrelData: the heart-rate model a cardio test's analysis produced (deflection point,
// characteristic points, regression line of heart rate over speed). Together with the
// coefficient table VO2Coeff it gives, per training activity, the heart-rate zone the Oxlet
// counts training units in. Every bound comes from one rule: a speed is turned into a heart
// rate along the regression line Regr1_.

#include "data/DateTime.h"
#include "model/IndexedArray.h"
#include "model/Real6.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

namespace oxlet {

class MemberSession;
class TDbDataSet;
class TDbQuery;

struct TRPoint {
    Real6 X;       // speed
    uint8_t Y = 0; // heart rate, beats per minute
    friend bool operator==(const TRPoint&, const TRPoint&) = default;
};

// Heart rate = B0 + B1 * speed; R is the correlation.
struct TRegrParam {
    Real6 B0;
    Real6 B1;
    Real6 R;
    friend bool operator==(const TRegrParam&, const TRegrParam&) = default;
};

enum class TTrainType : uint8_t { Slim_Fit = 0, Cond_Train = 1 };

// Heart-rate zone bounds computed from a speed are kept in one byte, like on the Oxlet.
uint8_t LowByte(long long value);

// Score band of a cardio score: scores 0 to below 1 give band 1, ... 12 to below 13 band 13.
long long ScoreBand(long double score);

// Widening rule: a zone narrower than 12 beats is widened downwards to 12 beats.
void WidenZone(uint8_t& hrMin, uint8_t hrMax);

// Ergometer load in watts equivalent to a running speed for a body weight.
int32_t SpeedToWatts(Real6 speed, Real6 weight);

class TVantrelData {
public:
    static constexpr int kCurvePoints = 101;
    static constexpr int kCurvePointSize = 16;
    using CurvePoint = std::array<uint8_t, kCurvePointSize>;

    // An all-zero model; session gives the member (sex, birth date, tests) and the data
    // module the zone rules read. It must outlive the model.
    explicit TVantrelData(MemberSession* session = nullptr) : session_(session) {}

    // Loads the model from column VTL of the current row of tc. False on any error.
    bool ReadFromCardioDB(TDbDataSet* tc);
    // Writes the model into column VTL of the current row of tc (the writer side of the
    // layout, used by the tools that create tests). False on any error, logged.
    bool SaveToCardioDB(TDbDataSet* tc) const;

    // Opens the data module's qActScores on the member's coefficient rows.
    void MakeHRScores();
    long double DeflSpeed() const;
    int32_t GetHRFromRegrLine(Real6 x) const;

    bool GetHRZoneForActivity(int32_t idActivity, uint8_t& hrMin, uint8_t& HRMax);
    bool GetHRZone(uint8_t& HRMin, uint8_t& HRMax, int32_t IDActivity);
    bool GetHRZonePercent(int32_t IDActivity, int32_t PrMin, int32_t Prmax, uint8_t& HRMin, uint8_t& HRmax);
    bool getHRZonefromSpeedRange(int32_t activity, Real6 score, uint8_t& hrMin, uint8_t& hrMax);
    bool getHRZonefromSpeedAndpercentRange(int32_t activity, int32_t percent, Real6 score, uint8_t& hrMin,
                                           uint8_t& hrMax);

    uint8_t AgeAtDate(TDateTime dt) const;
    int32_t AgeScorePercent() const;

    MemberSession* session() const { return session_; }

    TRPoint DeflPoint_;
    TRPoint DeflPoint05_;
    TRPoint MaxPoint_;
    TRegrParam Regr1_;
    TRegrParam Regr2_;
    uint16_t Count_ = 0;
    Real6 Regr_;
    TTrainType TrainType_ = TTrainType::Slim_Fit;
    IndexedArray<CurvePoint, 0, kCurvePoints - 1> VTL_{};

private:
    // Zone between two percentages of speed v along the regression line; widened.
    void ZoneFromSpeed(Real6 v, int32_t prMin, int32_t prMax, uint8_t& hrMin, uint8_t& hrMax) const;
    bool ZoneFromPercentOfDeflection(int32_t IDActivity, int32_t prMin, int32_t prMax, bool cycleTest, Real6 score,
                                     uint8_t& hrMin, uint8_t& hrMax);
    bool SpeedRangeLowerBound(TDbQuery& q, int32_t activity, Real6 score, uint8_t& hrMin);

    MemberSession* session_ = nullptr;
};

// Column VTL: the model's byte layout (81 bytes plus Count_ curve points of 16 bytes).
constexpr int kVtlHeaderSize = 81;
void DecodeVtlColumn(const QByteArray& column, TVantrelData& model);
QByteArray EncodeVtlColumn(const TVantrelData& model);

} // namespace oxlet
