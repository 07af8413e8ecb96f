/*
 * Builds the station's datasets around one database connection and brings that connection up. The
 * constructor gives the datasets their statements, fields, sort orders and filters;
 * DataModuleCreate then sets up logging, resolves the server, connects and loads the texts. Its
 * failures go through FailConnection, which keeps the reason, asks for termination and notifies
 * the window. The calculated fields declared here get their values from handlers that the main
 * window attaches to some of the datasets.
 */
#include "data/DataModule.h"

#include "data/Settings.h"
#include "data/StationLog.h"
#include "data/Translations.h"

namespace oxlet {

// Points to the module constructed or started last; it is null before the first one and after that
// one is destroyed.
TdmData* dmData = nullptr;

const QString TdmData::kNoServerConnection = QStringLiteral("No server connection");

namespace {

const QString kCardioTestSql = QStringLiteral("select * from cardiotest");

using T = TFieldType;

// Data entries stand for columns of the table, Calc entries for values worked out per row. A Calc
// name is no column, so it cannot serve in SQL.
std::vector<TFieldDef> GadgetFields()
{
    return {
        TFieldDef::Data("idgadgets", T::Integer),
        TFieldDef::Data("ClientID", T::Integer),
        TFieldDef::Data("SerialNr", T::Integer),
        TFieldDef::Data("Type", T::Integer),
        TFieldDef::Data("Name", T::WideString, 45),
        TFieldDef::Data("Location", T::Integer),
        TFieldDef::Data("SerialStr", T::WideString, 45),
        TFieldDef::Data("Linkdate", T::DateTime),
        TFieldDef::Data("UnlinkDate", T::DateTime),
        TFieldDef::Data("Status", T::Integer),
        TFieldDef::Calc("namestr", T::WideString, 24),
        TFieldDef::Calc("StatusStr", T::WideString, 16),
        TFieldDef::Data("Hardwareversion", T::WideString, 9),
        TFieldDef::Data("Softwareversion", T::WideString, 9),
        TFieldDef::Data("BeltSerialNr", T::Integer),
    };
}

std::vector<TFieldDef> CustomActivityFields()
{
    return {
        TFieldDef::Data("idCustomactivities", T::Integer),
        TFieldDef::Data("ID", T::Integer),
        TFieldDef::Data("Location", T::Integer),
        TFieldDef::Data("ActName", T::WideString, 64),
        TFieldDef::Data("MachineName", T::WideString, 64),
        TFieldDef::Data("InUse", T::LargeInt),
        TFieldDef::Data("ShowActName", T::LargeInt),
        TFieldDef::Data("ShowMachName", T::LargeInt),
        TFieldDef::Data("LinkedAct", T::Integer),
        TFieldDef::Calc("InUseStr", T::WideString, 1),
        TFieldDef::Calc("ShowActnameStr", T::WideString, 1),
        TFieldDef::Calc("ShowMachnameStr", T::WideString, 1),
        TFieldDef::Calc("LinkedActName", T::WideString, 64),
        TFieldDef::Calc("ActNameStr", T::WideString, 64),
        TFieldDef::Calc("nameNative", T::WideString, 32),
    };
}

// The stored columns come first, then two calculated texts. The window's handler for them also
// receives tPersAct1, so that dataset takes part in showing these rows.
std::vector<TFieldDef> DeletableTrainingFields()
{
    std::vector<TFieldDef> fields = {
        TFieldDef::Data("idOxletTrainings", T::Integer), TFieldDef::Data("ClientID", T::Integer),
        TFieldDef::Data("TrainID", T::Integer),          TFieldDef::Data("TestID", T::Integer),
        TFieldDef::Data("TraindateTime", T::DateTime),   TFieldDef::Data("Traindate", T::Date),
        TFieldDef::Data("TrainTime", T::Time),
    };
    for (const char* name : {"Training", "Week", "HRAverage", "HRmax", "TimeLo", "TimeIn", "TimeHi", "Calories",
                             "Units1", "Units2", "Units3", "Code1", "Code2", "Code3", "EnterType"})
        fields.push_back(TFieldDef::Data(QString::fromLatin1(name), T::Integer));
    fields.push_back(TFieldDef::Data("EnteredAt", T::DateTime));
    fields.push_back(TFieldDef::Data("Oxlet", T::Integer));
    fields.push_back(TFieldDef::Data("feedback", T::Integer));
    fields.push_back(TFieldDef::Calc("ActName", T::WideString, 32));
    fields.push_back(TFieldDef::Calc("UnitsStr", T::WideString, 16));
    return fields;
}

// Only ID is read from the table; the name, the twelve weeks and both totals are calculated per
// row from the member's programme.
std::vector<TFieldDef> WeeklySummaryFields()
{
    std::vector<TFieldDef> fields = {TFieldDef::Data("ID", T::Integer), TFieldDef::Calc("Name", T::WideString, 50)};
    for (int week = 1; week <= 12; ++week) {
        // The names run W1 to W10, then w11 and w12. The status screen builds its column list by
        // the same rule, so a change of case here must be made in TrainSumFields too.
        const QString name = week <= 10 ? QStringLiteral("W%1").arg(week) : QStringLiteral("w%1").arg(week);
        // Weeks 5 to 8 have room for 20 characters, the other weeks for 12.
        fields.push_back(TFieldDef::Calc(name, T::WideString, week >= 5 && week <= 8 ? 20 : 12));
    }
    fields.push_back(TFieldDef::Calc("SubTotal", T::WideString, 12));
    fields.push_back(TFieldDef::Calc("Totals", T::WideString, 12));
    return fields;
}

std::vector<TFieldDef> ActivitySummaryFields()
{
    // These three fields carry a display setting, so they are finished as variables first; the
    // list below copies them, and a setting made after that would not reach the list.
    TFieldDef hrZone = TFieldDef::Calc("HRZone", T::WideString, 12);
    hrZone.rightAligned = true;
    TFieldDef ffit10 = TFieldDef::Calc("FFIT10", T::Float);
    ffit10.displayFormat = QStringLiteral("###.0");
    TFieldDef ffit6 = TFieldDef::Calc("FFIT6", T::Float);
    ffit6.displayFormat = QStringLiteral("###.0");

    // Location and InUse are what the status screen filters the table by.
    std::vector<TFieldDef> fields = {
        TFieldDef::Data("ID", T::Integer),
        TFieldDef::Data("Location", T::Integer),
        TFieldDef::Data("InUse", T::LargeInt),
        // What the activity's names are made of.
        TFieldDef::Data("ActName", T::WideString, 64),
        TFieldDef::Data("MachineName", T::WideString, 64),
        TFieldDef::Calc("Name", T::WideString, 64),
        hrZone,
        TFieldDef::Calc("HRMin", T::Integer),
        TFieldDef::Calc("HRMax", T::Integer),
        ffit10,
        TFieldDef::Calc("Collected", T::Integer),
    };
    // Twelve T fields and then twelve U fields, in two loops so that each group stays together in
    // field order.
    for (int week = 1; week <= 12; ++week)
        fields.push_back(TFieldDef::Calc(QStringLiteral("T%1").arg(week), T::WideString, 8));
    for (int week = 1; week <= 12; ++week)
        fields.push_back(TFieldDef::Calc(QStringLiteral("U%1").arg(week), T::WideString, 12));
    for (const char* name : {"UTotal", "Upercent", "UOxlet", "Umanual", "TotTimeInZone"})
        fields.push_back(TFieldDef::Calc(QString::fromLatin1(name), T::WideString, 12));
    // Kept out of the list above so that it follows the week fields.
    fields.push_back(ffit6);
    fields.push_back(TFieldDef::Calc("namenative", T::WideString, 23));
    return fields;
}

} // namespace

// Members are constructed in the order the class declares them, whatever the order of this list,
// so cnctZVB has to be declared ahead of the datasets that take it, and each dataset ahead of the
// data source that points to it.
TdmData::TdmData()
    : cnctZVB(QStringLiteral("cnctZVB")), qCardio(cnctZVB, QStringLiteral("qCardio"), kCardioTestSql),
      qCardio1(cnctZVB, QStringLiteral("qCardio1"), kCardioTestSql),
      tStrings(cnctZVB, QStringLiteral("tStrings"), QStringLiteral("strings")),
      qClients(cnctZVB, QStringLiteral("qClients")), ds_tClients(&qClients),
      qcardioTrain(cnctZVB, QStringLiteral("qcardioTrain"), QStringLiteral("select * from CardioTrainings")),
      qPhotos(cnctZVB, QStringLiteral("qPhotos")),
      qOxletTraining(cnctZVB, QStringLiteral("qOxletTraining"), QStringLiteral("select * from OxletTrainings")),
      qExec(cnctZVB, QStringLiteral("qExec"), kCardioTestSql),
      qActScores(cnctZVB, QStringLiteral("qActScores"), kCardioTestSql),
      qExec1(cnctZVB, QStringLiteral("qExec1"), kCardioTestSql),
      qExecOxlet(cnctZVB, QStringLiteral("qExecOxlet"), kCardioTestSql),
      qCustTrainings(cnctZVB, QStringLiteral("qCustTrainings")),
      tTrainSum1(cnctZVB, QStringLiteral("tTrainSum1"), QStringLiteral("personalactivities")),
      ds_trainsum1(&tTrainSum1), tgadgets(cnctZVB, QStringLiteral("tgadgets"), QStringLiteral("gadgets")),
      tCustAct(cnctZVB, QStringLiteral("tCustAct"), QStringLiteral("customactivities")),
      qDelOxlet(cnctZVB, QStringLiteral("qDelOxlet"), QStringLiteral("select * from OxletTrainings")),
      dsDelOxlet(&qDelOxlet), tPersAct1(cnctZVB, QStringLiteral("tPersAct1"), QStringLiteral("customactivities")),
      dsPersAct1(&tPersAct1)
{
    // Published at once, so code reached through the global pointer finds this module before
    // DataModuleCreate has run; until then no server is set.
    dmData = this;

    qCardio.SetIndexFieldNames(QStringLiteral("ClientID;TestNumber"));
    qCardio1.SetIndexFieldNames(QStringLiteral("ClientID;TestNumber"));
    tStrings.SetIndexFieldNames(QStringLiteral("idstrings"));
    qcardioTrain.SetIndexFieldNames(QStringLiteral("ClientID;SessionID"));
    qOxletTraining.SetIndexFieldNames(QStringLiteral("TraindateTime"));

    tTrainSum1.SetFieldDefs(WeeklySummaryFields());
    // Lets just the rows with an ID up to 7 into the weekly summary.
    tTrainSum1.SetFilter(QStringLiteral("ID <= 7"));
    tTrainSum1.SetFiltered(true);

    tgadgets.SetFieldDefs(GadgetFields());
    tgadgets.SetIndexFieldNames(QStringLiteral("ClientID;Type;Status"));
    // Ties the gadgets to the current client: the ID of the qClients row selects the rows with the
    // same ClientID.
    tgadgets.SetMasterSource(&ds_tClients, QStringLiteral("ID"), QStringLiteral("ClientID"));

    tCustAct.SetFieldDefs(CustomActivityFields());
    tCustAct.SetIndexFieldNames(QStringLiteral("Location;ID"));
    // A fixed filter, unlike that of tPersAct1. Both datasets read customactivities, but the
    // status screen sets the filter of tPersAct1 for each programme's location.
    tCustAct.SetFilter(QStringLiteral("InUse=1"));
    tCustAct.SetFiltered(true);

    qDelOxlet.SetFieldDefs(DeletableTrainingFields());
    qDelOxlet.SetIndexFieldNames(QStringLiteral("TraindateTime"));

    tPersAct1.SetFieldDefs(ActivitySummaryFields());
    tPersAct1.SetIndexFieldNames(QStringLiteral("ID"));
}

TdmData::~TdmData()
{
    // With two modules, A and then B, the pointer names B; destroying A must not clear it.
    if (dmData == this)
        dmData = nullptr;
}

void TdmData::CloseDataSets()
{
    // The list is written out by hand and names each dataset of the constructor. One added there
    // has to be added here as well, or it stays open.
    for (TDbDataSet* ds : std::initializer_list<TDbDataSet*>{
             &tStrings, &tTrainSum1, &qClients, &qCardio, &qCardio1, &qExec, &qExecOxlet, &qActScores, &qExec1,
             &qcardioTrain, &qPhotos, &qOxletTraining, &tgadgets, &tPersAct1, &qDelOxlet, &tCustAct, &qCustTrainings})
        ds->Close();
}

// Takes the config path and the server argument from the command line and leaves the work to the
// other overload, which can also be called with a config already loaded.
bool TdmData::DataModuleCreate(const QStringList& arguments)
{
    const QString configPath = StationConfigPath(arguments);
    const TStationConfig config = LoadStationConfig(configPath);
    return DataModuleCreate(ServerArgument(arguments), config);
}

// Returns true only when connected and past the loading of the texts. Each return of false has
// gone through FailConnection first, so ConnectFailureReason_ is set. The log folder comes before
// all checks so that their warnings land in the configured place.
bool TdmData::DataModuleCreate(const std::optional<QString>& serverArgument, const TStationConfig& config)
{
    dmData = this;
    SettingsFileName = DefaultSettingsFileName();
    Config_ = config;
    const QString logFolder = LogFolderOf(config);
    SetLogFolder(logFolder);
    if (!config.fileFound)
        LogWarning(lcData, QStringLiteral("station config %1 not found; defaults apply").arg(config.path));
    // Config problems, like a missing file or an exposed one, are logged and do not stop the
    // start; only a missing password or a TLS error does.
    for (const QString& problem : config.problems)
        LogWarning(lcData, QStringLiteral("station config %1: %2").arg(config.path, problem));
    if (const QString exposure = ConfigFileExposure(config.path); !exposure.isEmpty())
        LogWarning(lcData, QStringLiteral("station config %1 %2").arg(config.path, exposure));
    LogRetentionPolicy retention;
    retention.keepDays = config.logKeepDays;
    // Widened before multiplying: 4096 megabytes are 4294967296 bytes, which a 32-bit integer
    // cannot hold.
    retention.maxBytes = int64_t{config.logMaxMegabytes} * 1024 * 1024;
    logRetention_.Start(logFolder, retention);

    // A repeated call thus starts from a closed connection before the servers and the login are
    // replaced.
    cnctZVB.Disconnect();
    Server_ = ResolveServerAddress(serverArgument, config);
    bmasterDB_ = Server_.masterMode;

    cnctZVB.SetServers(Server_.servers);
    cnctZVB.SetConnectTimeout(config.connectTimeout);
    cnctZVB.SetUsername(Server_.userName);
    // Checked before the password is dereferenced below. The message names the file and the key,
    // never a value.
    if (!Server_.password) {
        FailConnection(QStringLiteral("station config %1: key %2 in section [Database] is missing")
                           .arg(config.path, Server_.passwordKey));
        return false;
    }
    cnctZVB.SetPassword(*Server_.password);
    cnctZVB.SetDatabase(QStringLiteral("zvb"));
    // A broken TLS setting ends the start here instead of connecting without the protection that
    // was asked for.
    if (!config.tlsError.isEmpty()) {
        FailConnection(QStringLiteral("station config %1: %2").arg(config.path, config.tlsError));
        return false;
    }
    cnctZVB.SetTls(config.tls);

    try {
        cnctZVB.AllowConnect();
        cnctZVB.Connect();
    } catch (const EDatabaseError& error) {
        // The database's own message becomes the reason; the window's callback still gets the
        // general text.
        FailConnection(error.Message());
        return false;
    }
    // The last three values go in through one arg call, which substitutes them in a single pass,
    // so a percent sign and digit inside the user name is not taken for a placeholder.
    LogInfo(lcData, QStringLiteral("connected to %1:%2 as %3 (%4 mode, TLS %5)")
                        .arg(cnctZVB.CurrentNode().host)
                        .arg(cnctZVB.CurrentNode().port)
                        .arg(Server_.userName, bmasterDB_ ? QStringLiteral("master") : QStringLiteral("local"),
                             cnctZVB.TlsCipher().isEmpty() ? QStringLiteral("none") : cnctZVB.TlsCipher()));
    // Clears what an earlier failed attempt left behind, so a successful retry does not end the
    // program.
    bTerminateRequested_ = false;
    ConnectFailureReason_.clear();
    WorkLanguage = ReadSettingString(QStringLiteral("Settings"), QStringLiteral("WorkLang"), QStringLiteral("English"));
    // Every text at once, kept for the run: the captions stay when the server goes away.
    LoadTexts(cnctZVB);
    return true;
}

// Does not throw or return a result, so the caller has to return false itself. The reason and the
// flag are set before the callback runs and can be read from it; the callback is optional.
void TdmData::FailConnection(const QString& reason)
{
    ConnectFailureReason_ = reason;
    bTerminateRequested_ = true;
    LogError(lcData, QStringLiteral("%1: %2").arg(kNoServerConnection, reason));
    if (OnNoServerConnection)
        OnNoServerConnection(kNoServerConnection);
}

} // namespace oxlet
