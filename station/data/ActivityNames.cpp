/*
 * Turns activity codes into translated names, with alternative texts for codes 1 and 4 chosen by a
 * speed that is read afresh at each ActivityName call.
 */
#include "data/ActivityNames.h"

#include "data/Translations.h"

namespace oxlet {

namespace {
std::function<long double()>& DeflectionSpeedSource()
{
    // Built on first use, so binding does not depend on the order of static initialisation.
    static std::function<long double()> source;
    return source;
}

bool IsActivityCode(int code)
{
    return code >= 1 && code <= 15;
}
} // namespace

void BindDeflectionSpeed(std::function<long double()> speed)
{
    DeflectionSpeedSource() = std::move(speed);
}

int ActivityTextId(int code, long double deflectionSpeed)
{
    if (!IsActivityCode(code))
        return 0;
    // The two speed ranges overlap: at 6.0 both code 1 and code 4 take their alternative text.
    if (code == 1 && deflectionSpeed < 7.3L)
        return kLowDeflectionActivity1Text;
    if (code == 4 && deflectionSpeed >= 5.5L)
        return kHighDeflectionActivity4Text;
    return kActivityTextIds[code];
}

QString ActivityName(int code)
{
    if (!IsActivityCode(code))
        return {};
    const auto& source = DeflectionSpeedSource();
    return Translate(ActivityTextId(code, source ? source() : 0.0L));
}

QString ActivityNameNative(int code)
{
    if (!IsActivityCode(code))
        return {};
    return TranslateNative(kActivityTextIds[code]);
}

} // namespace oxlet
