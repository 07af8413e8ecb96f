#pragma once
// Translated texts: every text a member reads is a numeric id of table "strings", one column
// per language ("English", "German", "Dutch", "French", "Polish", "Italian"). English is the
// fallback; an unknown id reads "<id>: not found".
//
// The table is read in one query (LoadTexts: at start-up and whenever the station connects
// anew for a visit) and kept in memory, so a lookup never touches the server: with the server
// gone the captions stay. Until the server's texts are loaded, and for an id the server lacks,
// the station's own texts answer: db/reference/strings.sql, compiled into the program.

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace oxlet {

class TDateTime;

// Index 6 repeats "Polish", as the language list of the screens does.
inline constexpr std::array<const char*, 7> kLanguageNames = {"English", "German",  "Dutch", "French",
                                                              "Polish",  "Italian", "Polish"};

class TDbConnection;

// Reads every row of table "strings" and keeps them in place of the texts read before; false
// (logged, the texts held so far stay) when they could not be read.
bool LoadTexts(TDbConnection& connection);
// Whether texts of the server are held (not only the station's own).
bool ServerTextsLoaded();
// Drops the server's texts; the station's own answer again.
void ForgetServerTexts();
// The station's own text of id in language (case ignored), English when that is empty; empty
// when it has no such text.
QString ShippedText(int id, const QString& language);
// The ids of the station's own texts, ascending.
QList<int> ShippedTextIds();

// The text in WorkLanguage; empty when WorkLanguage is empty.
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
