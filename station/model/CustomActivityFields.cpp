/*
 * Derives the two display names of a custom activity and lists a location's activities in use. The
 * calculated-field routine reads the identifier, own name and machine of a row and fills
 * ActNameStr and nameNative through the two naming functions. The listing then takes its names
 * from ActNameStr, so it shows what the naming rule gave.
 */
#include "model/CustomActivityFields.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/DataSet.h"

namespace oxlet {

namespace {
const QString kErgoMix = QStringLiteral("Ergo - Mix");
constexpr int kErgoMixId = 50;
} // namespace

QString CustomActivityName(int32_t id, const QString& actName)
{
    // Zero and negative identifiers take this branch as well; the name passed in is ignored here.
    if (id <= 15)
        return ActivityName(id);
    if (id == kErgoMixId)
        return kErgoMix;
    return actName;
}

QString CustomActivityNativeName(int32_t id, const QString& actName, const QString& machineName)
{
    // Standard activities are not looked up here: identifier 7 keeps the row's own name.
    // Identifier 50 on machine "M1" gives "Ergo - Mix/M1".
    QString native = id == kErgoMixId ? kErgoMix : actName;
    if (!machineName.isEmpty())
        native += QLatin1Char('/') + machineName;
    return native;
}

void tCustActCalcFields(TDbDataSet& dataSet)
{
    const int32_t id = dataSet.FieldByName(QStringLiteral("ID")).AsInteger();
    const QString actName = dataSet.FieldByName(QStringLiteral("ActName")).AsString();
    const QString machine = dataSet.FieldByName(QStringLiteral("MachineName")).AsString();
    dataSet.FieldByName(QStringLiteral("ActNameStr")).SetAsString(CustomActivityName(id, actName));
    dataSet.FieldByName(QStringLiteral("nameNative")).SetAsString(CustomActivityNativeName(id, actName, machine));
}

std::vector<TActivityInUse> CustomActivitiesInUse(TdmData& dm, int32_t location)
{
    // The location is a number of the programme, never text someone typed.
    TDbTable& activities = dm.tCustAct;
    // The filter is in place before the table is opened or walked, so a table left open from an
    // earlier location is narrowed to this one too.
    activities.SetFilter(QStringLiteral("InUse=1 AND Location = %1").arg(location));
    activities.SetFiltered(true);
    if (!activities.Active())
        activities.Open();
    std::vector<TActivityInUse> inUse;
    for (activities.First(); !activities.Eof(); activities.Next()) {
        if (activities.FieldByName(QStringLiteral("InUse")).AsInteger() != 1)
            continue;
        inUse.push_back({activities.FieldByName(QStringLiteral("ID")).AsInteger(),
                         activities.FieldByName(QStringLiteral("ActNameStr")).AsString()});
    }
    return inUse;
}

} // namespace oxlet
