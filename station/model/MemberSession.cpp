/*
 * Holds the checked-in member's model objects and answers the questions that need both his data
 * and the clock. Creating the objects replaces the previous member's set, and the programme and
 * heart-rate model get a pointer back to this session.
 */
#include "model/MemberSession.h"

#include "data/DataModule.h"
#include "model/MemberAge.h"

#include <stdexcept>

namespace oxlet {

TdmData& MemberSession::DataModule() const
{
    // The global is looked up at each call, so it may be set after the session is constructed.
    TdmData* dm = dm_ ? dm_ : dmData;
    if (!dm)
        throw std::logic_error("no data module");
    return *dm;
}

void MemberSession::CreateMemberObjects()
{
    CardioTest_.reset();
    Train_.reset();
    Vtrel_.reset();
    CardioTest_ = TCardioTestData::CreateTest(Today());
    Train_ = TCardioTraindata::CreateData(this);
    Vtrel_ = std::make_unique<TVantrelData>(this);
}

uint8_t MemberSession::GetAgeOnDate(TDateTime OnDate) const
{
    if (OnDate.Value() == 0.0)
        OnDate = Today();
    return AgeInYears(OnDate - BirthDate_);
}

long double MemberSession::getIANTVo2Any(const TCardioTestData& test, const TVantrelData& model, bool flag) const
{
    const long double x = model.DeflPoint_.X.Value();
    const long double w = test.WeightOnTestDate_.Value();
    long double vo2 = 0;
    // A cycle at 200 watts gives 200 * 11.35 + 320 = 2590; otherwise x = 10 at weight 70 gives
    // (29.8 + 4.25) * 70 = 2383.5.
    if (test.TestMachine_ == TTestMachine::tmCycle && !flag) {
        const int32_t watts = SpeedToWatts(model.DeflPoint_.X, test.WeightOnTestDate_);
        vo2 = watts * 11.35L + 320;
    } else {
        vo2 = (2.98L * x + 4.25L) * w;
    }
    return RoundToReal6(vo2);
}

} // namespace oxlet
