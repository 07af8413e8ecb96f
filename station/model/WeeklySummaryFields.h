#pragma once
// Calculated fields of the datasets that show the member's programme: the weekly summary of the
// status screen (tTrainSum1, seven lines), the per-activity table of custom programmes
// (tPersAct1) and the list of trainings offered for deletion (qDelOxlet). They read the visit's
// programme and write display texts only; nothing goes back into the programme.
//
// AttachProgrammeFields hooks them to the data module's datasets; the visit's holder hands in
// how to reach its programme and where the weekly summary's column colours go.
//
// Numbers are written by FormatRounded (a point as decimal mark, halves away from zero); the
// fields the member reads in his locale's notation pass through NormalizeDecimalSeparator.

#include "model/CardioTraindata.h"

#include <QString>

#include <functional>

namespace oxlet {

class TDbDataSet;
class TdmData;

// x with d decimals after a point whatever the locale, rounded to d decimals with halves away
// from zero, right-aligned with blanks to at least w characters (a longer text is not cut).
// The rounding works on the decimal expansion of x, so 1.15 (stored just below) gives 1.2.
QString FormatRounded(long double x, int w, int d);

// Seconds as hours and minutes, both whole (minutes = s div 60, hours = minutes div 60), each
// at least two digits: 3725 -> "01:02", 36000 -> "10:00".
QString FormatWholeHHMM(int64_t seconds);

// The column of the weekly summary grid whose colour line 5 sets (counted from 0).
constexpr int kSubTotalColumn = 13;
// Receives a column colour computed by a calculated field (the grid's owner paints it).
using TColumnColourSink = std::function<void(int column, const TColor& colour)>;

// Colour of the SubTotal column for an overall percentage: below 70, below 95, below 130, else.
TColor SubTotalColour(long double percentage);

// One line of the weekly summary, chosen by the row's ID (1..7). Does nothing without a
// programme. Line 5 hands the SubTotal column's colour to columnColour (when set): white
// without a target, else the band of the overall percentage.
void tTrainSum1CalcFields(TDbDataSet& row, const TCardioTraindata* train, const TColumnColourSink& columnColour = {});

// One custom activity's points of a REZ or RedeVev programme: its names from its own row, its
// per-week units (REZ), totals and the percentage of the scheduled time from the counters its
// identifier addresses (ActivityCounters); an identifier without counters shows none. Does
// nothing without a programme or for other programme kinds.
void tPersAct1CalcFields(TDbDataSet& row, const TCardioTraindata* train);

// A stored training's activity name (Vantrel: the standard name of Code1; otherwise the name
// of the persAct1 row with ID = Code1) and its units Units1 with one decimal, localised.
void qDelOxletCalcFields(TDbDataSet& row, const TCardioTraindata* train, TDbDataSet& persAct1);

// Attaches the three calculated fields above to tTrainSum1, tPersAct1 and qDelOxlet. programme
// returns the visit's programme or none; columnColour receives line 5's column colour. Attaching
// again with neither leaves the datasets reading no programme (their holder is gone).
void AttachProgrammeFields(TdmData& dm, std::function<const TCardioTraindata*()> programme = {},
                           TColumnColourSink columnColour = {});

// Opens tPersAct1 on the location's custom activities in use (a number of the programme, never
// text someone typed), with the custom activities table it reads beside it.
void OpenActivitiesInUse(TdmData& dm, int32_t location);

} // namespace oxlet
