#pragma once
// Calculated fields of the custom activities table (tCustAct): the name the screens show and
// the name in the member's own language.

namespace oxlet {

class TDbDataSet;

// ActNameStr: the standard activity's name for identifiers up to 15, "Ergo - Mix" for 50, else
// ActName. nameNative: "Ergo - Mix" for 50, else ActName; then "/" and MachineName when there
// is one.
void tCustActCalcFields(TDbDataSet& dataSet);

} // namespace oxlet
