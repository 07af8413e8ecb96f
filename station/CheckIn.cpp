// TfrmMain: the member's check-in, by the Oxlet's serial number or by member number, and the
// two buttons of the link pages.
#include "HarbexHome.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/CardioTestData.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"
#include "screens/TrainingStatusScreen.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

namespace oxlet {

namespace {

constexpr int kLinked = 0; // gadgets.Status of a linked device

// Clears bLoggingIn_ however a load ends.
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

bool TfrmMain::CheckInByOxlet()
{
    LoggingInScope loggingIn(bLoggingIn_);
    BusyScope busy(*this);
    LbCheckin->clear();

    const int32_t oxletMember = Tavo_->MFPID_;
    TDbQuery& q = dm_.qExecOxlet;
    q.Close();
    q.SetSQL(
        {QStringLiteral("select * from gadgets"), QStringLiteral("Where SerialNr = :serialNr AND Status = :gdLinked")});
    q.ParamByName(QStringLiteral("serialNr")).SetAsInteger(Tavo_->SN_);
    q.ParamByName(QStringLiteral("gdLinked")).SetAsInteger(kLinked);
    q.Open();
    if (q.IsEmpty()) {
        LogInfo(lcUi, QStringLiteral("Oxlet %1 is not linked to a member").arg(Tavo_->SN_));
        LbCheckin->setText(Translate(863));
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
        QVariantList values{VersionText(Tavo_->hardwareversion_), VersionText(Tavo_->softwareversion_)};
        if (Tavo_->beltID_ > 0) {
            sql += QStringLiteral(", beltSerialNr = ?");
            values << Tavo_->beltID_;
        }
        sql += QStringLiteral(" WHERE idgadgets = ?");
        values << gadgetId;
        dm_.cnctZVB.Execute(sql, values);
    } else if (linkType == 0) {
        LogInfo(lcUi, QStringLiteral("Oxlet %1 carries member %2 but is linked to member %3 only for that member")
                          .arg(Tavo_->SN_)
                          .arg(oxletMember)
                          .arg(clientId));
        LbCheckin->setText(Translate(863));
        return false;
    }

    if (!OpenClient(clientId)) {
        LogWarning(
            lcUi,
            QStringLiteral("Oxlet %1 is linked to member %2, who is not in Clients").arg(Tavo_->SN_).arg(clientId));
        LbCheckin->setText(Translate(863));
        return false;
    }
    TakeClientRow();
    repaint();

    // The link row decides who wears this Oxlet.
    const bool otherMember = clientId != oxletMember;
    if (otherMember)
        Tavo_->MFPID_ = clientId;
    MFPID_ = clientId;

    if (!LoadPhotoAndProgramme(clientId))
        return false;

    if (otherMember && linkType == 1) {
        // The Oxlet now belongs to this member: his programme goes onto it and its trainings off
        // it, but only after the synchronisation has stored them as the previous wearer's.
        LogInfo(lcUi, QStringLiteral("Oxlet %1 to be re-initialised for member %2 (it carried member %3)")
                          .arg(Tavo_->SN_)
                          .arg(clientId)
                          .arg(oxletMember));
        Tavo_->bRelinked_ = true;
        Tavo_->previousWearer_ = oxletMember;
    }
    LbCheckin->setText(FormatText(Translate(884), FullName_));
    LogInfo(lcUi, QStringLiteral("member %1 checked in with Oxlet %2").arg(clientId).arg(Tavo_->SN_));
    return true;
}

bool TfrmMain::LinkedOxletIsMembers()
{
    if (Tavo_->channelStatus_ != ChannelStatus::Linked || Tavo_->SN_ <= 0) {
        LogWarning(lcUi, QStringLiteral("no Oxlet linked: nothing written for member %1").arg(MFPID_));
        return false;
    }
    // The same link rows the check-in by Oxlet trusts. Without an answer the Oxlet counts as
    // not the member's.
    try {
        const TResultSet rows = dm_.cnctZVB.Select(
            QStringLiteral("SELECT COUNT(*) FROM gadgets WHERE SerialNr = ? AND ClientID = ? AND Status = ?"),
            {Tavo_->SN_, MFPID_, kLinked});
        if (!rows.rows.empty() && rows.rows.front().value(0).toLongLong() > 0)
            return true;
    } catch (const std::exception& e) {
        LogError(
            lcUi,
            QStringLiteral("owner of Oxlet %1 not read: %2").arg(Tavo_->SN_).arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    LogWarning(
        lcUi, QStringLiteral("Oxlet %1 is not linked to member %2: nothing written to it").arg(Tavo_->SN_).arg(MFPID_));
    return false;
}

bool TfrmMain::LoadMemberByID(int32_t id)
{
    LoggingInScope loggingIn(bLoggingIn_);
    BusyScope busy(*this);
    LbCheckin->clear();

    if (!OpenClient(id)) {
        LogInfo(lcUi, QStringLiteral("member number %1 not found").arg(id));
        LbCheckin->setText(Translate(863));
        return false;
    }
    TakeClientRow();
    repaint();
    MFPID_ = id;
    return LoadPhotoAndProgramme(id);
}

bool TfrmMain::OpenClient(int32_t id)
{
    TDbQuery& clients = dm_.qClients;
    clients.Close();
    clients.SetSQL({QStringLiteral("Select * FROM Clients"), QStringLiteral("Where ID = :id")});
    clients.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    clients.Open();
    return !clients.IsEmpty();
}

void TfrmMain::TakeClientRow()
{
    TDbQuery& clients = dm_.qClients;
    Name_ = clients.FieldByName(QStringLiteral("FirstName")).AsString();
    LastName_ = clients.FieldByName(QStringLiteral("LastName")).AsString();
    Interjection_ = clients.FieldByName(QStringLiteral("Interjection")).AsString();
    FullName_ = MemberFullName(Name_, Interjection_, LastName_);
    BirthDate_ = clients.FieldByName(QStringLiteral("BirthDate")).AsDateTime();
    Sex_ = static_cast<uint8_t>(clients.FieldByName(QStringLiteral("Sex")).AsInteger());
}

bool TfrmMain::LoadPhoto(int32_t id)
{
    TDbQuery& photos = dm_.qPhotos;
    photos.Close();
    photos.SetSQL({QStringLiteral("Select Image from Photos"), QStringLiteral("Where ClientID = :clientID")});
    photos.ParamByName(QStringLiteral("clientID")).SetAsInteger(id);
    photos.Open();
    if (photos.IsEmpty() || photos.FieldByName(QStringLiteral("Image")).IsNull())
        return false;
    QPixmap picture;
    if (!picture.loadFromData(photos.FieldByName(QStringLiteral("Image")).AsBytes())) {
        LogWarning(lcUi, QStringLiteral("photo of member %1 is not a picture this station can read").arg(id));
        return false;
    }
    StatusScreen().SetPhoto(picture);
    imPhoto1->setPixmap(picture);
    return true;
}

void TfrmMain::ShowPhotos(bool shown)
{
    StatusScreen().ShowPhoto(shown);
    imPhoto1->setVisible(shown);
}

bool TfrmMain::LoadPhotoAndProgramme(int32_t id)
{
    // 3. The photo, when there is a readable one.
    ShowPhotos(false);
    if (LoadPhoto(id)) {
        ShowPhotos(true);
        LetPendingMessagesRun();
    }

    // 4. New, empty model objects for this member.
    CreateMemberObjects();

    // 5. Without a programme there is nothing to synchronise.
    if (!Train_->getTrainingTable()) {
        LogInfo(lcUi, QStringLiteral("member %1 has no training programme").arg(id));
        ShowPage(tsCheckin);
        PCChange();
        LbCheckin->setText(FormatText(Translate(871), FullName_));
        if (Tavo_->bFoundOnce_)
            Tavo_->StopSearching();
        return false;
    }

    // 6. The cardio test the programme is based on.
    const int32_t testId = dm_.qcardioTrain.FieldByName(QStringLiteral("cardioTestID")).AsInteger();
    TDbQuery& test = dm_.qCardio;
    test.Close();
    test.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idcardiotest = :testid")});
    test.ParamByName(QStringLiteral("testid")).SetAsInteger(testId);
    test.Open();

    // 7.
    for (QLabel* l : {lbInstr1, lbInstr2, lbInstr3, lbInstr4, lbInstr5})
        l->clear();
    LbCheckin->setText(FormatText(Translate(884), FullName_));
    lbInstr2->setText(Translate(885));
    lbInstr3->setText(Translate(886));
    LetPendingMessagesRun();
    repaint();

    // 8. Test, programme and zone model. A member whose programme or test cannot be read is
    // not checked in: the visit never goes on with half a member.
    const bool testRead = !test.IsEmpty() && CardioTest_->ReadFromCardioDB(&test);
    const bool programmeRead = testRead && Train_->ReadFromDB();
    const bool modelRead = programmeRead && Vtrel_->ReadFromCardioDB(&test);
    if (!modelRead) {
        LogError(lcUi, QStringLiteral("member %1 not loaded: %2 could not be read")
                           .arg(id)
                           .arg(!testRead        ? QStringLiteral("cardio test %1").arg(testId)
                                : !programmeRead ? QStringLiteral("the training programme")
                                                 : QStringLiteral("the heart-rate model of test %1").arg(testId)));
        ShowPage(tsCheckin);
        PCChange();
        LbCheckin->setText(FormatText(Translate(871), FullName_));
        if (Tavo_->bFoundOnce_)
            Tavo_->StopSearching();
        return false;
    }
    Vtrel_->MakeHRScores();

    // 9.
    LbCheckin->setText(FormatText(Translate(884), FullName_));
    return true;
}

void TfrmMain::btConnectOxletToVnxClick()
{
    RestartTimer(0);
    ShowPage(tsNewSelAct);
    RestartTimer(0);
    PCChange();
}

void TfrmMain::btVNXClick()
{
    const QString address = dm_.Config_.portalAddress.trimmed();
    if (address.isEmpty()) {
        LogInfo(lcUi, QStringLiteral("member portal not opened: no [Portal] Address in the station config"));
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        LogWarning(lcUi, QStringLiteral("member portal not opened: %1 is not a web address").arg(address));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        LogWarning(lcUi,
                   QStringLiteral("member portal %1 could not be opened in a browser").arg(url.toDisplayString()));
}

} // namespace oxlet
