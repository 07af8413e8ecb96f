#include "data/Translations.h"

#include "data/DataModule.h"
#include "data/DateTime.h"
#include "data/Settings.h"

#include <QDate>

namespace oxlet {

namespace {

uint8_t ownNativeLanguage = 0;
const uint8_t* boundNativeLanguage = nullptr;

QString NotFound(int id)
{
    return QString::number(id) + QStringLiteral(": not found");
}

// The text of the current row of tStrings in the language's column, English when that is empty
// or null. Every column is read as Unicode. Throws for a language that is not a column.
QString TextOfRow(TDbTable& strings, const QString& language)
{
    QString text = strings.FieldByName(language).AsString();
    if (text.isEmpty())
        text = strings.FieldByName(QStringLiteral("English")).AsString();
    return text;
}

} // namespace

void BindNativeLanguage(const uint8_t* nativeLanguageField)
{
    boundNativeLanguage = nativeLanguageField;
}

void UnbindNativeLanguage()
{
    boundNativeLanguage = nullptr;
}

uint8_t NativeLanguage()
{
    return boundNativeLanguage ? *boundNativeLanguage : ownNativeLanguage;
}

void SetNativeLanguage(uint8_t index)
{
    ownNativeLanguage = index;
}

QString NativeLanguageName()
{
    const uint8_t index = NativeLanguage();
    if (index >= kLanguageNames.size())
        return {};
    return QString::fromLatin1(kLanguageNames[index]);
}

QString Translate(int id)
{
    if (!dmData)
        return {};
    TDbTable& strings = dmData->tStrings;
    if (!strings.Active()) {
        try {
            strings.Open();
        } catch (const EDatabaseError&) {
            return {};
        }
    }
    if (WorkLanguage.isEmpty())
        return {};
    try {
        if (!strings.Locate(QStringLiteral("idstrings"), id))
            return NotFound(id);
        return TextOfRow(strings, WorkLanguage);
    } catch (const EDatabaseError&) {
        return NotFound(id);
    }
}

QString TranslateNative(int id)
{
    if (!dmData)
        return NotFound(id);
    TDbTable& strings = dmData->tStrings;
    try {
        if (!strings.Active())
            strings.Open();
        QString language = NativeLanguageName();
        if (language.isEmpty())
            language = WorkLanguage;
        if (!strings.Locate(QStringLiteral("idstrings"), id))
            return NotFound(id);
        return TextOfRow(strings, language);
    } catch (const EDatabaseError&) {
        return NotFound(id);
    }
}

int IsoDayOfWeek(const TDateTime& date)
{
    return date.ToQDate().dayOfWeek();
}

QString WeekdayName(int isoDay)
{
    // Text ids of the weekday names by ISO day (Monday 1 .. Sunday 7).
    static constexpr int kWeekdayTexts[8] = {0, 443, 444, 445, 446, 447, 448, 442};
    if (isoDay < 1 || isoDay > 7)
        return {};
    return Translate(kWeekdayTexts[isoDay]);
}

} // namespace oxlet
