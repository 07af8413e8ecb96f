/*
 * Provides an activity holder whose calls do no work: the argument is ignored and the answers are
 * fixed.
 */
#include "model/PersonalActivities.h"

namespace oxlet {

TpersonalActivities* TpersonalActivities::CreateActivities()
{
    // The caller owns the object and has to delete it.
    return new TpersonalActivities();
}

void TpersonalActivities::GetABCDForActivity(int32_t /*activity*/) {}

void TpersonalActivities::GetHRZoneValues(int32_t /*activity*/) {}

void TpersonalActivities::GetZonesForActivity(int32_t /*activity*/) {}

int32_t TpersonalActivities::GetPointsPer10Min(int32_t /*activity*/) const
{
    return 1;
}

QString TpersonalActivities::GetHRZoneString(int32_t /*activity*/) const
{
    return {};
}

} // namespace oxlet
