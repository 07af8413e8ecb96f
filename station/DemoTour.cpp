// oxletsync --tour DIR: a member's visit through the real window, offscreen, with a numbered
// picture of every screen: the idle page, the Oxlet being read, the training status, the
// details, the activity choice, a hand entry and the log-off. The buttons are pressed by their
// names as a member presses them; a page that lacks a button is pictured as it is and the tour
// goes on, while a visit that never reaches the training status ends the tour with a failure.
// The visit writes (trainings, a hand entry), so the tour runs only on a demo database: one that
// db/demo marked with table OxletDemoDatabase.
#include "HarbexHome.h"
#include "ServiceCommands.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "screens/CheckInScreen.h"
#include "screens/ConnectingScreen.h"
#include "screens/TrainingStatusScreen.h"
#include "widgets/SpinButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>

namespace oxlet {

namespace {

// Empty when the connected database carries the demo marker; else why it is refused.
QString NotADemoDatabase(TDbConnection& connection)
{
    try {
        const TResultSet marker = connection.Select(QStringLiteral("SELECT COUNT(*) FROM OxletDemoDatabase"));
        if (!marker.rows.empty() && marker.rows.front().value(0).toInt() > 0)
            return {};
        return QStringLiteral("table OxletDemoDatabase is empty");
    } catch (const EDatabaseError& e) {
        return QStringLiteral("no table OxletDemoDatabase (%1)").arg(e.Message());
    }
}

class Tour {
public:
    Tour(TfrmMain& window, const QString& folder, QTextStream& out) : window_(window), folder_(folder), out_(out) {}

    // Writes the window as it is now as the next numbered picture. Inside a running
    // synchronisation (settle false) the picture is taken at once.
    void Shot(const QString& name, const QString& what, bool settle = true)
    {
        if (settle)
            Settle(0);
        ++count_;
        const QString file =
            QDir(folder_).filePath(QStringLiteral("%1-%2.png").arg(count_, 2, 10, QLatin1Char('0')).arg(name));
        if (!window_.grab().save(file))
            throw std::runtime_error("cannot write " + file.toStdString());
        Say(QStringLiteral("%1 %2 (page %3) -> %4").arg(count_, 2, 10, QLatin1Char('0')).arg(what, Page(), file));
    }

    // Presses a button as a member would; false (and a line saying so) when the page does not
    // offer it.
    bool Press(const char* name)
    {
        auto* button = window_.findChild<QPushButton*>(QLatin1String(name));
        if (!button || !button->isVisible() || !button->isEnabled()) {
            Say(QStringLiteral("button %1 is not offered on page %2; going on").arg(QLatin1String(name), Page()));
            return false;
        }
        Say(QStringLiteral("pressing %1").arg(QLatin1String(name)));
        button->click();
        Settle(300);
        return true;
    }

    // Chooses the entry at index in a combo box as a member would (when the box has it).
    void Choose(const char* name, int index)
    {
        auto* box = window_.findChild<QComboBox*>(QLatin1String(name));
        if (!box || !box->isVisible() || box->count() <= index) {
            Say(QStringLiteral("%1 offers no entry %2 on page %3; going on")
                    .arg(QLatin1String(name))
                    .arg(index)
                    .arg(Page()));
            return;
        }
        box->setCurrentIndex(index);
        emit box->activated(index);
        Say(QStringLiteral("%1: chose \"%2\"").arg(QLatin1String(name), box->currentText().trimmed()));
        Settle(50);
    }

    // Presses the up arrow of a spin button times times.
    void SpinUp(const char* name, int times)
    {
        auto* spin = window_.findChild<TSpinButton*>(QLatin1String(name));
        if (!spin || !spin->isVisible()) {
            Say(QStringLiteral("%1 is not offered on page %2; going on").arg(QLatin1String(name), Page()));
            return;
        }
        for (int i = 0; i < times; ++i)
            spin->UpButton()->click();
        Say(QStringLiteral("%1: up %2 times").arg(QLatin1String(name)).arg(times));
        Settle(50);
    }

    // Lets the window work for at least ms and until no synchronisation or load is running.
    void Settle(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (clock.elapsed() < ms || window_.Busy())
                QThread::msleep(5);
        } while (clock.elapsed() < ms || window_.Busy());
        QCoreApplication::processEvents();
    }

    QString Page() const { return window_.PC->currentWidget() ? window_.PC->currentWidget()->objectName() : QString(); }
    void Say(const QString& line)
    {
        out_ << "tour: " << line << '\n';
        out_.flush();
    }
    int Fail(const QString& step, const QString& why)
    {
        out_ << "tour: step \"" << step << "\" failed: " << why << "; the station's log: " << CurrentLogFile() << '\n';
        out_.flush();
        return 1;
    }
    int Count() const { return count_; }

private:
    TfrmMain& window_;
    QString folder_;
    QTextStream& out_;
    int count_ = 0;
};

} // namespace

int RunDemoTour(const QStringList& arguments, const QString& folder, QTextStream& out)
{
    if (!QDir().mkpath(folder)) {
        out << "tour: cannot create " << folder << '\n';
        return 1;
    }
    // Pictures of an earlier tour would mix with this one's.
    QDir dir(folder);
    for (const QString& old : dir.entryList({QStringLiteral("[0-9][0-9]-*.png")}, QDir::Files))
        dir.remove(old);

    TdmData dm;
    if (!dm.DataModuleCreate(arguments)) {
        out << "tour: step \"database\" failed: " << TdmData::kNoServerConnection << ": " << dm.ConnectFailureReason_
            << "; the station's log: " << CurrentLogFile() << '\n';
        return 1;
    }
    if (const QString why = NotADemoDatabase(dm.cnctZVB); !why.isEmpty()) {
        LogError(lcUi, QStringLiteral("tour refused: %1:%2 is not a demo database: %3")
                           .arg(dm.Server_.host)
                           .arg(dm.Server_.port)
                           .arg(why));
        out << "tour: step \"database\" failed: " << dm.Server_.host << ':' << dm.Server_.port
            << " is not a demo database (" << why
            << "); the tour stores trainings and a hand entry, so it runs only on a database loaded with "
               "db/demo (scripts/db demo DIR)\n";
        return 1;
    }
    TfrmMain window(dm);
    window.show();
    Tour tour(window, dir.absolutePath(), out);
    tour.Settle(200);

    // 1. The idle page, waiting for a member.
    tour.Shot(QStringLiteral("idle"), QStringLiteral("the station waits for a member"));
    if (window.ActivePage() != window.Checkin().Page())
        return tour.Fail(QStringLiteral("receiver"),
                         QStringLiteral("no receiver found, the window shows page %1").arg(tour.Page()));

    // 2. The button; the Oxlet is linked and read (pictured while its trainings come in).
    bool readingShot = false;
    QObject::connect(&window.Tavo(), &TfrmTavo::LinkStateChanged, &window, [&] {
        if (!readingShot && window.ActivePage() == window.Connecting().Page() && window.Tavo().Downloading()) {
            readingShot = true;
            tour.Shot(QStringLiteral("reading"), QStringLiteral("Oxlet linked, its trainings being read"), false);
        }
    });
    tour.Press("btSyncronizeNew");
    if (!readingShot)
        tour.Say(QStringLiteral("no training download was seen to picture"));

    // 3. The training status.
    tour.Shot(QStringLiteral("status"), QStringLiteral("the member's training status"));
    if (window.ActivePage() != window.StatusScreen().Page()) {
        const TSyncReport& r = window.LastSync();
        return tour.Fail(QStringLiteral("synchronisation"),
                         QStringLiteral("the window shows page %1 instead of the training status (%2)")
                             .arg(tour.Page(), r.Succeeded() ? QStringLiteral("no failure reported")
                                                             : r.failedStep + QStringLiteral(": ") + r.failure));
    }
    tour.Say(QStringLiteral("member %1 checked in, %2 trainings stored")
                 .arg(window.LastSync().memberId)
                 .arg(window.LastSync().stored));

    // 4. The details, and back.
    if (tour.Press("btTrainDetNew")) {
        tour.Shot(QStringLiteral("details"), QStringLiteral("the details of the stored trainings"));
        tour.Press("btMainmenue");
    }

    // 5. The activity choice, loaded onto the Oxlet, and back.
    if (tour.Press("btTrainActNew")) {
        tour.Shot(QStringLiteral("activities"), QStringLiteral("the activity choice"));
        tour.Choose("cbact1", 1);
        tour.Choose("cbact2", 2);
        tour.Choose("cbact3", 3);
        tour.Shot(QStringLiteral("activities-chosen"), QStringLiteral("three activities chosen"));
        if (tour.Press("btSyncAct1"))
            tour.Shot(QStringLiteral("activities-loaded"), QStringLiteral("the activities loaded onto the Oxlet"));
        tour.Press("btMainMenuenew1");
    }

    // 6. A training entered by hand, and back.
    if (tour.Press("btAddPoints")) {
        tour.Shot(QStringLiteral("manual-entry"), QStringLiteral("the hand entry"));
        tour.Choose("ComboBox1", 1);
        tour.SpinUp("SpinButton1", 1);
        tour.SpinUp("SpinButton2", 3);
        tour.Shot(QStringLiteral("manual-entry-filled"), QStringLiteral("a training filled in by hand"));
        if (tour.Press("btEnter"))
            tour.Shot(QStringLiteral("manual-entry-entered"), QStringLiteral("the hand entry stored"));
        tour.Press("btmainmenuenew2");
    }

    // 7. Log-off: back to the idle page.
    tour.Press("btLogoff3");
    tour.Shot(QStringLiteral("logged-off"), QStringLiteral("after the log-off"));

    tour.Say(QStringLiteral("%1 pictures in %2").arg(tour.Count()).arg(dir.absolutePath()));
    window.btCloseClick();
    return 0;
}

} // namespace oxlet
