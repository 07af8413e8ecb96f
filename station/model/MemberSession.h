#pragma once
// The member's visit: who is checked in and the model objects loaded for him (cardio test,
// training programme, heart-rate model). The main window holds one; the model classes reach the
// member's data and the data module through it.

#include "data/DateTime.h"
#include "model/CardioTestData.h"
#include "model/CardioTraindata.h"
#include "model/TrainingLedger.h"
#include "model/VantrelData.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace oxlet {

class TdmData;

class MemberSession {
public:
    // dm: the data module the model reads and writes; null means the process-wide dmData.
    explicit MemberSession(TdmData* dm = nullptr) : dm_(dm) {}
    ~MemberSession() = default;
    MemberSession(const MemberSession&) = delete;
    MemberSession& operator=(const MemberSession&) = delete;

    TdmData& DataModule() const;

    // The station's clock; tests set a fixed one so that weeks and ages do not depend on the day
    // the tests run.
    void SetClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }
    TDateTime Now() const { return clock_ ? clock_() : TDateTime::Now(); }
    TDateTime Today() const { return Now().DateOnly(); }

    // Frees the previous model objects and creates new, empty ones (a new check-in).
    void CreateMemberObjects();

    // Age in full years on a date (0: today), kept in one byte.
    uint8_t GetAgeOnDate(TDateTime OnDate) const;
    // Oxygen uptake at the anaerobic threshold of a test, millilitres per minute; passes through
    // the 6-byte real (throws Real6Overflow on absurd inputs).
    long double getIANTVo2Any(const TCardioTestData& test, const TVantrelData& model, bool flag) const;

    // Every write of the member's trainings and credits goes through the ledger.
    TrainingLedger& Ledger() { return ledger_; }

    int32_t MFPID_ = 0;
    QString FullName_;
    TDateTime BirthDate_;
    uint8_t Sex_ = 0; // 0 male, 1 female
    std::unique_ptr<TCardioTestData> CardioTest_;
    std::unique_ptr<TCardioTraindata> Train_;
    std::unique_ptr<TVantrelData> Vtrel_;

private:
    TdmData* dm_;
    std::function<TDateTime()> clock_;
    TrainingLedger ledger_{*this};
};

} // namespace oxlet
