// Loading and saving a cardio test: table CardioTest.
#include "model/CardioTestData.h"

#include "data/DataSet.h"
#include "data/StationLog.h"
#include "model/CardioTestColumns.h"

#include <algorithm>
#include <array>
#include <exception>

namespace oxlet {

namespace {

// Keeps the low eight bits, so 259 gives 3 and -1 gives 255. The enum casts on loading take this
// byte as it is, so a value without a named enumerator is carried along unchanged.
uint8_t LowByteOf(int32_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// Questionnaire answers P1..P9 in column order.
template <typename Test>
auto QuestionnaireAnswers(Test& t)
{
    // Position decides the column: index 3 is mainActivity_ and belongs to P4, although the class
    // declares the fields in another order. Loading and saving share this list, so reordering it
    // would make stored rows read back into the wrong answers. As a template it yields writable
    // pointers when loading and pointers to const for a const test.
    return std::array{&t.Actlevel_,   &t.Sportsactlevel_, &t.avertraining_, &t.mainActivity_, &t.TestSituation_,
                      &t.traincond1_, &t.traincond2_,     &t.profcat_,      &t.mainParameter_};
}

} // namespace

// Fills the plain fields first and the curves last. A false result caused by the curves therefore
// leaves the plain fields already loaded from the row. Just the curve part is inside the try
// block, so an exception from a plain field reaches the caller.
bool TCardioTestData::ReadFromCardioDB(TDbDataSet* tc)
{
    if (!tc)
        return false;
    auto f = [tc](const char* name) { return tc->FieldByName(QLatin1String(name)); };

    // The two edit fields are optional as a pair: without HREditTime in the dataset, UserHR is not
    // asked for either and both members keep their values.
    if (tc->FindField(QStringLiteral("HREditTime"))) {
        EditHRDate_ = f("HREditTime").AsDateTime();
        EditHRUser_ = f("UserHR").AsInteger();
    }
    // The object may have held another row before. The curve decoder leaves the marks alone for
    // machines below 3, and the first-recorded heart rates are filled only when their marker is
    // found, so old values would otherwise survive.
    TimeIntervals_.Fill(0);
    OrigHRData_.Fill(0);
    isOrigHR_ = 0;

    ID_ = f("IDCardioTest").AsInteger();
    WeightOnTestDate_ = Real6::FromValue(f("WeightOnTestDate").AsFloat());
    TestStart_ = LowByteOf(f("TestStart").AsInteger());
    TestMachine_ = static_cast<TTestMachine>(LowByteOf(f("TestMachine").AsInteger()));
    TestStatus_ = static_cast<TTestStatus>(LowByteOf(f("TestStatus").AsInteger()));
    Notes_ = f("Notes").AsString();
    Coach_ = f("Coach").AsString();
    Lap_ = static_cast<uint16_t>(f("Lap").AsInteger());
    Protocol_ = f("Protocol").AsInteger();
    CardioScore_ = Real6::FromValue(f("CardioScore").AsFloat());
    TestNumber_ = f("TestNumber").AsInteger();
    machineNr_ = f("machineNr").AsInteger();
    beltNo_ = f("beltNo").AsInteger();
    beltSerialNo_ = f("beltSerialNo").AsInteger();
    BrandCycle_ = f("BrandCycle").AsInteger();
    CycleVerNo_ = f("CycleVerNo").AsString();
    CycleSerno_ = f("CycleSerNo").AsString();
    CoachPrepared_ = f("CoachPrepared").AsString();
    CoachMade_ = f("CoachMade").AsString();
    CoachAnalyzed_ = f("CoachAnalyzed").AsString();
    CoachReanalyzed_ = f("CoachReanalyzed").AsString();
    Coachedited_ = f("CoachEdited").AsString();
    CoachPreparedAt_ = f("CoachPreparedAt").AsDateTime();
    CoachMadeAt_ = f("CoachMadeAt").AsDateTime();
    CoachAnalyzedAt_ = f("CoachAnalyzedAt").AsDateTime();
    CoachReanalyzedAt_ = f("CoachReanalyzedAt").AsDateTime();
    CoacheditedAt_ = f("CoachEditedAt").AsDateTime();
    bTreadmillWarmup_ = f("Warmup").AsInteger() == 1;
    const auto answers = QuestionnaireAnswers(*this);
    for (std::size_t i = 0; i < answers.size(); ++i)
        *answers[i] = tc->FieldByName(QStringLiteral("P%1").arg(i + 1)).AsInteger();
    LocDescr_ = f("LocDescr").AsString();
    Surface_ = f("Surface").AsInteger();
    temperature_ = f("temperature").AsInteger();
    wethercond1_ = f("WeatherCond1").AsInteger();
    wethercond2_ = f("WeatherCond2").AsInteger();
    ShowANLineInPrintOut_ = f("ShowANLineInPrintOut").AsInteger();
    bNewWUCD_ = f("NewWUCD").AsInteger() == 1;

    // The test date has no column of its own here. SaveToDB writes CoachMadeAt_ and not TestDate_,
    // so a new date lasts beyond a reload only when it is put in CoachMadeAt_.
    TestDate_ = CoachMadeAt_;
    // Field tests on a 200 m lap use protocol 0, every other lap protocol 1.
    if (TestMachine_ == TTestMachine::tmField)
        Protocol_ = Lap_ == 200 ? 0 : 1;
    // Compares the number of rows in the dataset with the test's number: among four rows, test 4
    // is the last one. This relies on the dataset holding one member's tests, numbered from 1
    // without gaps.
    bLastTest_ = tc->RecordCount() == TestNumber_;

    try {
        const auto curves = tc->FindField(QStringLiteral("CardioTest"));
        if (!curves)
            return false;
        const auto origHR = tc->FindField(QStringLiteral("OrigHR"));
        // The machine is taken from the column at full width, not from the byte in TestMachine_.
        // This call must come before the OrigHR one, because it sets StoredSamples_, which tells
        // how many original heart rates to read.
        DecodeCardioTestColumn(curves->AsBytes(), f("TestMachine").AsLargeInt(), *this);
        DecodeOrigHRColumn(origHR ? origHR->AsBytes() : QByteArray(), StoredSamples_, *this);
        return true;
    } catch (const std::exception& e) {
        LogWarning(lcModel,
                   QStringLiteral("curves of cardio test %1 not read: %2").arg(ID_).arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Sets all fields between Edit and Post, so the row changes as a whole or not at all. OrigHR,
// HREditTime and UserHR are not written here.
bool TCardioTestData::SaveToDB(TDbDataSet* tc)
{
    if (!tc)
        return false;
    try {
        tc->Edit();
        auto f = [tc](const char* name) { return tc->FieldByName(QLatin1String(name)); };
        // The edit date is the day of saving by the local clock; the test object does not hold it.
        f("EditDate").SetAsDateTime(TDateTime::Now().DateOnly());
        // A 6-byte real has a shorter mantissa and a smaller range than a double, so this
        // conversion loses nothing.
        f("WeightOnTestDate").SetAsFloat(static_cast<double>(WeightOnTestDate_.Value()));
        f("TestStart").SetAsInteger(TestStart_);
        f("TestMachine").SetAsInteger(static_cast<int32_t>(TestMachine_));
        f("TestStatus").SetAsInteger(static_cast<int32_t>(TestStatus_));
        f("Notes").SetAsString(Notes_);
        f("Coach").SetAsString(Coach_);
        f("Lap").SetAsInteger(Lap_);
        f("Protocol").SetAsInteger(Protocol_);
        f("CardioScore").SetAsFloat(static_cast<double>(CardioScore_.Value()));
        f("TestNumber").SetAsInteger(TestNumber_);
        f("machineNr").SetAsInteger(machineNr_);
        f("beltNo").SetAsInteger(beltNo_);
        f("beltSerialNo").SetAsInteger(beltSerialNo_);
        f("BrandCycle").SetAsInteger(BrandCycle_);
        f("CycleVerNo").SetAsString(CycleVerNo_);
        f("CycleSerNo").SetAsString(CycleSerno_);
        f("CoachPrepared").SetAsString(CoachPrepared_);
        f("CoachMade").SetAsString(CoachMade_);
        f("CoachAnalyzed").SetAsString(CoachAnalyzed_);
        f("CoachReanalyzed").SetAsString(CoachReanalyzed_);
        f("CoachEdited").SetAsString(Coachedited_);
        f("CoachPreparedAt").SetAsDateTime(CoachPreparedAt_);
        f("CoachMadeAt").SetAsDateTime(CoachMadeAt_);
        f("CoachAnalyzedAt").SetAsDateTime(CoachAnalyzedAt_);
        f("CoachReanalyzedAt").SetAsDateTime(CoachReanalyzedAt_);
        f("CoachEditedAt").SetAsDateTime(CoacheditedAt_);
        f("Warmup").SetAsInteger(bTreadmillWarmup_ ? 1 : 0);
        const auto answers = QuestionnaireAnswers(*this);
        for (std::size_t i = 0; i < answers.size(); ++i)
            tc->FieldByName(QStringLiteral("P%1").arg(i + 1)).SetAsInteger(*answers[i]);
        f("LocDescr").SetAsString(LocDescr_);
        f("Surface").SetAsInteger(Surface_);
        f("temperature").SetAsInteger(temperature_);
        f("WeatherCond1").SetAsInteger(wethercond1_);
        f("WeatherCond2").SetAsInteger(wethercond2_);
        f("ShowANLineInPrintOut").SetAsInteger(ShowANLineInPrintOut_);
        f("NewWUCD").SetAsInteger(bNewWUCD_ ? 1 : 0);

        // The whole curve as held: Count_ leaves out implausible samples, which stay in the curve.
        const int samples = std::max<int>(Count_, StoredSamples_);
        // Reads back the machine set earlier in this edit, so that assignment has to stay above.
        // The next load decides from the same column whether interval marks follow the curves,
        // which keeps writer and reader on one layout.
        const bool intervals = HasIntervalPart(f("TestMachine").AsLargeInt());
        // With 100 samples the column takes 11 + 200 = 211 bytes, or 417 with the 206-byte
        // interval part. The encoder throws when its size does not match, and the handler below
        // then drops the whole edit.
        f("CardioTest").SetAsBytes(EncodeCardioTestColumn(*this, samples, intervals));
        tc->Post();
        return true;
    } catch (const std::exception& e) {
        // The exception may come from Edit itself or after the edit has closed, so Cancel is
        // called only while changes are pending.
        if (tc->State() == TDataSetState::Edit || tc->State() == TDataSetState::Insert)
            tc->Cancel();
        LogError(lcModel, QStringLiteral("cardio test %1 not saved: %2").arg(ID_).arg(QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace oxlet
