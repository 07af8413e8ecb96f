// TfrmMain: what the window shows of the member's check-in (the visit does it), and the two
// buttons of the link pages.
#include "HarbexHome.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "screens/AfterLoginScreen.h"
#include "screens/CheckInScreen.h"
#include "screens/ActivitiesScreen.h"
#include "screens/TrainingStatusScreen.h"
#include "widgets/MemberPhoto.h"

#include <QDesktopServices>
#include <QPixmap>
#include <QUrl>

namespace oxlet {

bool TfrmMain::CheckInByOxlet()
{
    BusyScope busy(*this);
    return visit_->CheckInByOxlet();
}

bool TfrmMain::LinkedOxletIsMembers()
{
    return visit_->LinkedOxletIsMembers();
}

bool TfrmMain::LoadMemberByID(int32_t id)
{
    BusyScope busy(*this);
    return visit_->LoadMemberByID(id);
}

void TfrmMain::ShowPhoto(const QByteArray& image)
{
    ShowPhotos(false);
    if (image.isEmpty())
        return;
    QString problem;
    const QImage decoded = DecodeMemberPhoto(image, problem);
    if (decoded.isNull()) {
        LogWarning(lcUi, QStringLiteral("photo of member %1 is not a picture this station shows: %2")
                             .arg(Member().MFPID_)
                             .arg(problem));
        return;
    }
    const QPixmap picture = QPixmap::fromImage(decoded);
    StatusScreen().SetPhoto(picture);
    AfterLogin().SetPhoto(picture);
    ShowPhotos(true);
    LetPendingMessagesRun();
}

void TfrmMain::ShowPhotos(bool shown)
{
    // A screen still to be built starts without a photo.
    if (VisitScreensBuilt())
        statusScreen_->ShowPhoto(shown);
    if (SidePagesBuilt())
        afterLoginScreen_->ShowPhoto(shown);
}

void TfrmMain::ShowMemberLoading()
{
    checkinScreen_->ShowMemberLoading();
    LetPendingMessagesRun();
    repaint();
}

void TfrmMain::ShowMemberNotLoaded()
{
    ShowPage(checkinScreen_->Page());
    PCChange();
}

void TfrmMain::btConnectOxletToVnxClick()
{
    RestartTimer(0);
    ShowPage(NewSelAct().Page());
    RestartTimer(0);
    PCChange();
}

void TfrmMain::btVNXClick()
{
    // Under the kiosk compositor a browser would take the whole screen, with every site and no
    // way back to the station; the buttons are hidden there, and a press that still arrives
    // opens nothing.
    if (kiosk_) {
        LogInfo(lcUi, QStringLiteral("member portal not opened: a kiosk station starts no browser"));
        return;
    }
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
