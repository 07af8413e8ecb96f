/*
 * Creates a test in memory only; fields the factory does not assign keep the defaults from their
 * declarations, including a stored sample count of zero.
 */
#include "model/CardioTestData.h"

namespace oxlet {

std::unique_ptr<TCardioTestData> TCardioTestData::CreateTest(TDateTime today)
{
    auto t = std::make_unique<TCardioTestData>();
    t->TestStart_ = 3;
    t->TestDate_ = today;
    t->TestStatus_ = TTestStatus::tsToSpecify;
    t->TestMachine_ = TTestMachine::tmDummy;
    t->LowerRPM_ = 75;
    t->HigherRPM_ = 80;
    t->BrandCycle_ = -1;
    t->bLastTest_ = true;
    t->ShowANLineInPrintOut_ = 1;
    t->bNewWUCD_ = true;
    return t;
}

} // namespace oxlet
