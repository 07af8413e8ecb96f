#pragma once
// Demo rows of the training model, written through the model's own writers: programmes of all
// four kinds with their custom parts, cardio tests with curves and heart-rate models, the
// coefficient table VO2Coeff, and the members' past trainings. The demo database and the
// database tests use the same rows.
//
// The demo day is 14 December 2026: every programme started in the autumn, so that day falls in
// a programme week between 3 and 11, and the counters hold the trainings of the weeks before.

#include "data/DateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace oxlet {
class TdmData;
class TCardioTraindata;
class TCardioTestData;
class TVantrelData;
class MemberSession;
} // namespace oxlet

namespace oxlet::demo {

enum class ProgrammeKind { Vantrel, Rez, RedeVev, Standard };

struct DemoMember {
    int32_t member = 0;
    ProgrammeKind kind = ProgrammeKind::Standard;
    int32_t programmeId = 0; // current programme (IDcardioTrainings)
    int32_t testId = 0;      // its cardio test (IDCardioTest)
    TDateTime start;         // first day of the current programme
    int32_t weekOnDemoDay = 0;
};

TDateTime DemoDay();

// Coefficient rows for both genders, five age bands and activities 1..15.
void WriteVO2Coeff(TdmData& dm);

// Inserts a CardioTest row for the member and writes test, heart-rate model and first-recorded
// curve into it. Returns the new IDCardioTest.
int32_t WriteCardioTest(TdmData& dm, int32_t member, TCardioTestData& test, const TVantrelData& model);

// Inserts a CardioTrainings row (member, session number, base test) and saves the programme
// into it with TCardioTraindata::SaveToDB. Returns the new IDcardioTrainings.
int32_t WriteProgramme(MemberSession& session, TCardioTraindata& programme, int32_t sessionId, int32_t baseTest);

// Removes the model rows of the demo members (programmes, custom parts, tests, trainings) and
// the coefficient table, then writes everything again in one transaction. Throws on failure
// (the transaction is rolled back).
std::vector<DemoMember> WriteDemoData(TdmData& dm);

QString KindName(ProgrammeKind kind);

} // namespace oxlet::demo
