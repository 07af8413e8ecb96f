// Visit: the member's check-in, by the Oxlet's serial number or by member number, and the check
// that the linked Oxlet is the member's before anything of his is written to it.
#include "visit/Visit.h"
#include "Texts.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/TransactionRetry.h"
#include "data/Translations.h"
#include "model/CardioTestData.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"

namespace oxlet {

namespace {

constexpr int kLinked = 0; // gadgets.Status of a linked device

// Texts of the check-in.

// Clears the logging-in flag however a load ends.
class LoggingInScope {
public:
    explicit LoggingInScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoggingInScope() { flag_ = false; }
    LoggingInScope(const LoggingInScope&) = delete;
    LoggingInScope& operator=(const LoggingInScope&) = delete;

private:
    bool& flag_;
};

QString VersionText(const std::array<uint8_t, 2>& version)
{
    return QStringLiteral("%1.%2").arg(version[0]).arg(version[1]);
}

} // namespace

QString MemberFullName(const QString& name, const QString& interjection, const QString& lastName)
{
    QString particle = interjection + QLatin1Char(' ');
    while (particle.startsWith(QLatin1Char(' ')))
        particle.remove(0, 1);
    return name + QLatin1Char(' ') + particle + lastName;
}

void Visit::SetCheckInText(const QString& text)
{
    checkInText_ = text;
    emit CheckInText(text);
}

bool Visit::CheckInByOxlet()
{
    LoggingInScope loggingIn(loggingIn_);
    checkInFailure_ = SyncFailure::None;
    SetCheckInText(QString());
    TfrmTavo& tavo = *tavo_;

    const int32_t oxletMember = tavo.MFPID();
    TDbQuery& q = dm_.qExecOxlet;
    q.Close();
    q.SetSQL(
        {QStringLiteral("select * from gadgets"), QStringLiteral("Where SerialNr = :serialNr AND Status = :gdLinked")});
    q.ParamByName(QStringLiteral("serialNr")).SetAsInteger(tavo.SN());
    q.ParamByName(QStringLiteral("gdLinked")).SetAsInteger(kLinked);
    q.Open();
    if (q.IsEmpty()) {
        LogInfo(lcUi, QStringLiteral("Oxlet %1 is not linked to a member").arg(tavo.SN()));
        checkInFailure_ = SyncFailure::OxletNotKnown;
        SetCheckInText(Translate(text::kOxletNotLinked));
        return false;
    }

    // The row of the member the Oxlet carries; the last row when none is his.
    q.First();
    while (!q.Eof() && q.FieldByName(QStringLiteral("ClientID")).AsInteger() != oxletMember)
        q.Next();
    if (q.Eof())
        q.Last();
    const int32_t clientId = q.FieldByName(QStringLiteral("ClientID")).AsInteger();
    const int32_t linkType = q.FieldByName(QStringLiteral("LinkType")).AsInteger();
    const int32_t gadgetId = q.FieldByName(QStringLiteral("idgadgets")).AsInteger();

    if (clientId == oxletMember) {
        // The versions and the chest belt of this Oxlet, as it reports them now.
        QString sql = QStringLiteral("UPDATE gadgets SET hardwareVersion = ?, SoftwareVersion = ?");
        QVariantList values{VersionText(tavo.HardwareVersion()), VersionText(tavo.SoftwareVersion())};
        if (tavo.BeltID() > 0) {
            sql += QStringLiteral(", beltSerialNr = ?");
            values << tavo.BeltID();
        }
        sql += QStringLiteral(" WHERE idgadgets = ?");
        values << gadgetId;
        // Setting the same values again changes nothing more, so a conflict or a lost
        // connection simply runs it again.
        RunRetried(dm_.cnctZVB, QStringLiteral("check-in of Oxlet %1").arg(tavo.SN()),
                   [&](int) { dm_.cnctZVB.Execute(sql, values); });
    } else if (linkType == 0) {
        LogInfo(lcUi, QStringLiteral("Oxlet %1 carries member %2 but is linked to member %3 only for that member")
                          .arg(tavo.SN())
                          .arg(oxletMember)
                          .arg(clientId));
        checkInFailure_ = SyncFailure::NotYourOxlet;
        SetCheckInText(Translate(text::kOxletOfAnotherMember));
        return false;
    }

    if (!OpenClient(clientId)) {
        LogWarning(
            lcUi,
            QStringLiteral("Oxlet %1 is linked to member %2, who is not in Clients").arg(tavo.SN()).arg(clientId));
        checkInFailure_ = SyncFailure::OxletNotKnown;
        SetCheckInText(Translate(text::kOxletNotLinked));
        return false;
    }
    TakeClientRow();

    // The link row decides who wears this Oxlet.
    const bool otherMember = clientId != oxletMember;
    if (otherMember)
        tavo.SetOxletMember(clientId);
    member_.MFPID_ = clientId;

    if (!LoadPhotoAndProgramme(clientId))
        return false;

    if (otherMember && linkType == 1) {
        // The Oxlet now belongs to this member: his programme goes onto it and its trainings off
        // it, but only after the synchronisation has stored them as the previous wearer's.
        LogInfo(lcUi, QStringLiteral("Oxlet %1 to be re-initialised for member %2 (it carried member %3)")
                          .arg(tavo.SN())
                          .arg(clientId)
                          .arg(oxletMember));
        tavo.MarkRelinked(oxletMember);
    }
    SetCheckInText(FormatText(Translate(text::kWelcomeName), member_.FullName_));
    LogInfo(lcUi, QStringLiteral("member %1 checked in with Oxlet %2").arg(clientId).arg(tavo.SN()));
    return true;
}

bool Visit::LinkedOxletIsMembers()
{
    const TfrmTavo& tavo = *tavo_;
    const int32_t member = member_.MFPID_;
    if (tavo.LinkStatus() != ChannelStatus::Linked || tavo.SN() <= 0) {
        LogWarning(lcUi, QStringLiteral("no Oxlet linked: nothing written for member %1").arg(member));
        return false;
    }
    // The same link rows the check-in by Oxlet trusts. Without an answer the Oxlet counts as
    // not the member's.
    try {
        const TResultSet rows = dm_.cnctZVB.Select(
            QStringLiteral("SELECT COUNT(*) FROM gadgets WHERE SerialNr = ? AND ClientID = ? AND Status = ?"),
            {tavo.SN(), member, kLinked});
        if (!rows.rows.empty() && rows.rows.front().value(0).toLongLong() > 0)
            return true;
    } catch (const std::exception& e) {
        LogError(lcUi,
                 QStringLiteral("owner of Oxlet %1 not read: %2").arg(tavo.SN()).arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    LogWarning(lcUi,
               QStringLiteral("Oxlet %1 is not linked to member %2: nothing written to it").arg(tavo.SN()).arg(member));
    return false;
}

bool Visit::LoadMemberByID(int32_t id)
{
    LoggingInScope loggingIn(loggingIn_);
    checkInFailure_ = SyncFailure::None;
    SetCheckInText(QString());

    if (!OpenClient(id)) {
        LogInfo(lcUi, QStringLiteral("member number %1 not found").arg(id));
        checkInFailure_ = SyncFailure::OxletNotKnown;
        SetCheckInText(Translate(text::kOxletNotLinked));
        return false;
    }
    TakeClientRow();
    member_.MFPID_ = id;
    return LoadPhotoAndProgramme(id);
}

bool Visit::OpenClient(int32_t id)
{
    TDbQuery& clients = dm_.qClients;
    clients.Close();
    clients.SetSQL({QStringLiteral("Select * FROM Clients"), QStringLiteral("Where ID = :id")});
    clients.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    clients.Open();
    return !clients.IsEmpty();
}

void Visit::TakeClientRow()
{
    TDbQuery& clients = dm_.qClients;
    member_.FullName_ = MemberFullName(clients.FieldByName(QStringLiteral("FirstName")).AsString(),
                                       clients.FieldByName(QStringLiteral("Interjection")).AsString(),
                                       clients.FieldByName(QStringLiteral("LastName")).AsString());
    member_.BirthDate_ = clients.FieldByName(QStringLiteral("BirthDate")).AsDateTime();
    member_.Sex_ = static_cast<uint8_t>(clients.FieldByName(QStringLiteral("Sex")).AsInteger());
}

QByteArray Visit::ReadPhoto(int32_t id)
{
    TDbQuery& photos = dm_.qPhotos;
    photos.Close();
    photos.SetSQL({QStringLiteral("Select Image from Photos"), QStringLiteral("Where ClientID = :clientID")});
    photos.ParamByName(QStringLiteral("clientID")).SetAsInteger(id);
    photos.Open();
    if (photos.IsEmpty() || photos.FieldByName(QStringLiteral("Image")).IsNull())
        return {};
    return photos.FieldByName(QStringLiteral("Image")).AsBytes();
}

bool Visit::LoadPhotoAndProgramme(int32_t id)
{
    TfrmTavo& tavo = *tavo_;
    // The photo, when there is one (the window decides whether it can show it).
    emit Photo(ReadPhoto(id));

    // New, empty model objects for this member.
    member_.CreateMemberObjects();

    // Without a programme there is nothing to synchronise.
    if (!member_.Train_->getTrainingTable()) {
        LogInfo(lcUi, QStringLiteral("member %1 has no training programme").arg(id));
        checkInFailure_ = SyncFailure::NoProgramme;
        emit MemberNotLoaded();
        SetCheckInText(FormatText(Translate(text::kNoProgrammeFound), member_.FullName_));
        if (tavo.FoundOnce())
            tavo.StopSearching();
        return false;
    }

    // The cardio test the programme is based on.
    const int32_t testId = dm_.qcardioTrain.FieldByName(QStringLiteral("cardioTestID")).AsInteger();
    TDbQuery& test = dm_.qCardio;
    test.Close();
    test.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idcardiotest = :testid")});
    test.ParamByName(QStringLiteral("testid")).SetAsInteger(testId);
    test.Open();

    // The greeting while the rest loads.
    SetCheckInText(FormatText(Translate(text::kWelcomeName), member_.FullName_));
    emit MemberLoading();

    // Test, programme and zone model. A member whose programme or test cannot be read is
    // not checked in: the visit never goes on with half a member.
    const bool testRead = !test.IsEmpty() && member_.CardioTest_->ReadFromCardioDB(&test);
    const bool programmeRead = testRead && member_.Train_->ReadFromDB();
    const bool modelRead = programmeRead && member_.Vtrel_->ReadFromCardioDB(&test);
    if (!modelRead) {
        LogError(lcUi, QStringLiteral("member %1 not loaded: %2 could not be read")
                           .arg(id)
                           .arg(!testRead        ? QStringLiteral("cardio test %1").arg(testId)
                                : !programmeRead ? QStringLiteral("the training programme")
                                                 : QStringLiteral("the heart-rate model of test %1").arg(testId)));
        checkInFailure_ = SyncFailure::NoProgramme;
        emit MemberNotLoaded();
        SetCheckInText(FormatText(Translate(text::kNoProgrammeFound), member_.FullName_));
        if (tavo.FoundOnce())
            tavo.StopSearching();
        return false;
    }
    member_.Vtrel_->MakeHRScores();

    SetCheckInText(FormatText(Translate(text::kWelcomeName), member_.FullName_));
    return true;
}

} // namespace oxlet
