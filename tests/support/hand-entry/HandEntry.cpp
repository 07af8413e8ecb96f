// oxlet-hand-entry: one training entered by hand through the station's real window (offscreen),
// the way a member does it at the screen: check-in by number, the entry page, its controls found
// by name, its enter button. The reliability campaign runs several of these at the same time as
// synchronisations of the same member. A test tool: built, never installed.
//
//   oxlet-hand-entry [host[:port]] [--config FILE] --member N [--activity POS] [--minutes M]
//
// Prints one line, "entered member=N message=..." (exit 0) or "FAILED ..." (exit 1).
#include "HarbexHome.h"
#include "data/DataModule.h"
#include "widgets/SpinButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdio>
#include <optional>

namespace {

int Fail(const QString& why)
{
    std::printf("FAILED %s\n", qPrintable(why));
    return 1;
}

template <class T>
T* Find(QWidget& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// A button is pressed only as a member could press it: shown and enabled.
bool Press(QWidget& window, const char* name)
{
    auto* button = Find<QAbstractButton>(window, name);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::optional<int> member;
    int activity = 1;
    int minutes = 30;
    QStringList station{QApplication::arguments().value(0)};
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == QLatin1String("--member") || a == QLatin1String("--activity") || a == QLatin1String("--minutes"))
            && i + 1 < args.size()) {
            bool ok = false;
            const int value = args[++i].toInt(&ok);
            if (!ok)
                return Fail(QStringLiteral("%1 needs a number").arg(a));
            if (a == QLatin1String("--member"))
                member = value;
            else if (a == QLatin1String("--activity"))
                activity = value;
            else
                minutes = value;
        } else {
            station.append(a);
        }
    }
    if (!member || *member <= 0 || activity <= 0 || minutes <= 0 || minutes > 59 * 3)
        return Fail(QStringLiteral("usage: oxlet-hand-entry [host[:port]] [--config FILE] --member N "
                                   "[--activity POS] [--minutes 1..177]"));

    oxlet::TdmData dm;
    if (!dm.DataModuleCreate(station))
        return Fail(QStringLiteral("no database: %1").arg(dm.ConnectFailureReason_));

    int code = 1;
    {
        oxlet::TfrmMain window(dm);
        window.show();
        QCoreApplication::processEvents();
        window.CheckInByNumber(*member);
        if (!window.LastSync().checkedIn) {
            code = Fail(QStringLiteral("member %1 not checked in: %2").arg(*member).arg(window.LastSync().failure));
        } else if (!Press(window, "btAddPoints")) {
            code = Fail(QStringLiteral("the entry button is not on the member's screen"));
        } else if (window.PC->currentWidget()->objectName() != QLatin1String("tsAddman")) {
            code = Fail(QStringLiteral("the entry page did not open"));
        } else {
            auto* box = Find<QComboBox>(window, "ComboBox1");
            auto* hours = Find<oxlet::TSpinButton>(window, "SpinButton1");
            auto* mins = Find<oxlet::TSpinButton>(window, "SpinButton2");
            auto* message = Find<QLabel>(window, "lbAdded");
            if (!box || !hours || !mins || !message || activity >= box->count()) {
                code = Fail(QStringLiteral("the entry page lacks its controls or activity %1").arg(activity));
            } else {
                box->setCurrentIndex(activity);
                for (int h = 0; h < minutes / 60; ++h)
                    hours->UpButton()->click();
                for (int m = 0; m < minutes % 60; ++m)
                    mins->UpButton()->click();
                if (!Press(window, "btEnter")) {
                    code = Fail(QStringLiteral("the enter button cannot be pressed"));
                } else {
                    // A stored entry clears the chosen activities for the next one; a failed one
                    // keeps them, with the failure message.
                    const QString text = message->text().simplified();
                    if (box->currentIndex() == 0 && !text.isEmpty()) {
                        std::printf("entered member=%d message=%s\n", *member, qPrintable(text));
                        code = 0;
                    } else {
                        code = Fail(QStringLiteral("not stored: %1").arg(text));
                    }
                }
            }
        }
        std::fflush(stdout);
        window.btCloseClick();
    }
    return code;
}
