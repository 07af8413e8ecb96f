#include "model/CustomActivityFields.h"

#include "data/ActivityNames.h"
#include "data/DataSet.h"

namespace oxlet {

namespace {
const QString kErgoMix = QStringLiteral("Ergo - Mix");
constexpr int kErgoMixId = 50;
} // namespace

QString CustomActivityName(int32_t id, const QString& actName)
{
    if (id <= 15)
        return ActivityName(id);
    if (id == kErgoMixId)
        return kErgoMix;
    return actName;
}

QString CustomActivityNativeName(int32_t id, const QString& actName, const QString& machineName)
{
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

} // namespace oxlet
