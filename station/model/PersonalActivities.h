#pragma once
// The activity holder the main window keeps for its lifetime. Its data lives in the training
// programme; the holder only carries an empty activity table and answers neutrally.

#include <QString>

#include <array>
#include <cstdint>

namespace oxlet {

struct THRValues {
    QString A;
    QString B;
    QString C;
    QString D;
};

class TpersonalActivities {
public:
    // A holder whose activity table is all zero.
    static TpersonalActivities* CreateActivities();

    // These leave the holder as it is.
    void GetABCDForActivity(int32_t activity);
    void GetHRZoneValues(int32_t activity);
    void GetZonesForActivity(int32_t activity);
    int32_t GetPointsPer10Min(int32_t activity) const; // always 1
    QString GetHRZoneString(int32_t activity) const;   // always empty

    std::array<uint8_t, 32> Activities_{};
    THRValues HRVal_;
};

} // namespace oxlet
