#pragma once
// The data module: the station's one database connection and every dataset the screens, the
// model and the watch engine use. One instance lives for the whole run; dmData points to it.
//
//   TdmData dm;                                  // registers itself as dmData
//   dm.OnNoServerConnection = [](const QString& text) { /* message box, quit */ };
//   if (!dm.DataModuleCreate(app.arguments())) return 1;
//
// Calculated fields of tTrainSum1, tPersAct1, tCustAct and qDelOxlet are filled by handlers of
// the training model, attached with SetOnCalcFields.

#include "data/DataSet.h"
#include "data/DbConnection.h"
#include "data/LogRetention.h"
#include "data/ServerAddress.h"
#include "data/StationConfig.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace oxlet {

class TdmData {
public:
    TdmData();
    ~TdmData();
    TdmData(const TdmData&) = delete;
    TdmData& operator=(const TdmData&) = delete;

    // Start-up: settings-file path, config, server and login choice, connect, work language.
    // arguments as QCoreApplication::arguments() gives them (program name first): the first
    // argument that is not an option is the server "host[:port]"; "--config PATH" names the
    // station config. On failure: "No server connection" goes to OnNoServerConnection, a log
    // line gives the reason, bTerminateRequested_ is set, WorkLanguage stays empty, result false.
    bool DataModuleCreate(const QStringList& arguments);
    // The same with a config already loaded (tests, tools).
    bool DataModuleCreate(const std::optional<QString>& serverArgument, const TStationConfig& config);

    // Closes every dataset; the connection stays as it is.
    void CloseDataSets();

    // The text shown when the server cannot be reached.
    static const QString kNoServerConnection;

    bool bmasterDB_ = false;
    bool bTerminateRequested_ = false;
    QString ConnectFailureReason_; // why the connection failed (no secret in it)
    TStationConfig Config_;
    TServerChoice Server_;
    std::function<void(const QString& message)> OnNoServerConnection;

    TDbConnection cnctZVB;

    TDbQuery qCardio;
    TDbQuery qCardio1;
    TDbTable tStrings;
    TDbQuery qClients;
    TDbDataSource ds_tClients;
    TDbQuery qcardioTrain;
    TDbQuery qPhotos;
    TDbQuery qOxletTraining;
    TDbQuery qExec;
    TDbQuery qActScores;
    TDbQuery qExec1;
    TDbQuery qExecOxlet;
    TDbQuery qCustTrainings;
    TDbTable tTrainSum1;
    TDbDataSource ds_trainsum1;
    TDbTable tgadgets;
    TDbTable tCustAct;
    TDbQuery qDelOxlet;
    TDbDataSource dsDelOxlet;
    TDbTable tPersAct1;
    TDbDataSource dsPersAct1;

private:
    void FailConnection(const QString& reason);

    // Old log files go at start and after every midnight while the station runs.
    LogRetention logRetention_;
};

// The process-wide data module (null before one is created and after it is destroyed).
extern TdmData* dmData;

} // namespace oxlet
