#pragma once
// Calculated fields of the custom activities table (tCustAct): the name the screens show and
// the name in the member's own language, and the rule behind them, for every screen that names
// a custom activity from its own row.

#include <QString>

#include <cstdint>
#include <vector>

namespace oxlet {

class TDbDataSet;
class TdmData;

// The name the screens show: the standard activity's name for identifiers up to 15, "Ergo - Mix"
// for 50, else the activity's own name.
QString CustomActivityName(int32_t id, const QString& actName);
// The name in the member's own language: "Ergo - Mix" for 50, else the activity's own name;
// then "/" and the machine name when there is one.
QString CustomActivityNativeName(int32_t id, const QString& actName, const QString& machineName);

// ActNameStr and nameNative of the row, by the two rules above.
void tCustActCalcFields(TDbDataSet& dataSet);

// A custom activity a member may choose: its identifier and the name the screens show.
struct TActivityInUse {
    int32_t id = 0;
    QString name;
};

// The location's custom activities in use, in the order of the table; tCustAct stays filtered
// on them (and is opened when it was not).
std::vector<TActivityInUse> CustomActivitiesInUse(TdmData& dm, int32_t location);

} // namespace oxlet
