#include "model/CustomActivityFields.h"

#include "data/ActivityNames.h"
#include "data/DataSet.h"

namespace oxlet {

namespace {
const QString kErgoMix = QStringLiteral("Ergo - Mix");
constexpr int kErgoMixId = 50;
} // namespace

void tCustActCalcFields(TDbDataSet& dataSet)
{
    const int32_t id = dataSet.FieldByName(QStringLiteral("ID")).AsInteger();
    const QString actName = dataSet.FieldByName(QStringLiteral("ActName")).AsString();
    const QString machine = dataSet.FieldByName(QStringLiteral("MachineName")).AsString();

    QString shown;
    if (id <= 15)
        shown = ActivityName(id);
    else if (id == kErgoMixId)
        shown = kErgoMix;
    else
        shown = actName;
    dataSet.FieldByName(QStringLiteral("ActNameStr")).SetAsString(shown);

    QString native = id == kErgoMixId ? kErgoMix : actName;
    if (!machine.isEmpty())
        native += QLatin1Char('/') + machine;
    dataSet.FieldByName(QStringLiteral("nameNative")).SetAsString(native);
}

} // namespace oxlet
