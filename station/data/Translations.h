#pragma once
// Translated texts: every text a member reads is a numeric id of table "strings", one column
// per language ("English", "German", "Dutch", "French", "Polish", "Italian"). English is the
// fallback; an unknown id reads "<id>: not found".

#include <QString>

#include <array>
#include <cstdint>

namespace oxlet {

class TDateTime;

// Index 6 repeats "Polish", as the language list of the screens does.
inline constexpr std::array<const char*, 7> kLanguageNames = {"English", "German",  "Dutch", "French",
                                                              "Polish",  "Italian", "Polish"};

// The text in WorkLanguage; empty when WorkLanguage is empty or the table cannot be opened.
QString Translate(int id);
// The text in the current member's native language (WorkLanguage when that has no name).
QString TranslateNative(int id);
// kLanguageNames[NativeLanguage_]; empty for an index outside the table.
QString NativeLanguageName();

// ISO day of the week of a date, Monday 1 to Sunday 7; the translated name of such a day (empty
// outside 1 to 7).
int IsoDayOfWeek(const TDateTime& date);
QString WeekdayName(int isoDay);

// The member's native-language index belongs to the main window. It binds its field here;
// until then (and after UnbindNativeLanguage) a holder of this module with value 0 is read.
void BindNativeLanguage(const uint8_t* nativeLanguageField);
void UnbindNativeLanguage();
uint8_t NativeLanguage();
// Sets the holder of this module (used while no main window is bound).
void SetNativeLanguage(uint8_t index);

} // namespace oxlet
