// TfrmMain: manual training entry. The member enters a training done without the Oxlet: the
// programme week, the day, the start time and up to three activities with their time. Each
// activity's time becomes points; the training is stored as one row of OxletTrainings with
// entry type 2 and its points are added to the programme.
//
// The member's ledger stores the row and saves the programme in one transaction: when either
// fails (a lost connection included), nothing is committed, the counters in memory are put back
// and the member is told.
//
// Custom-activity programmes (REZ, RedeVev) store the custom activity's identifier in Code n,
// as the Oxlet's own trainings do, and the ledger credits its counters where a download does. The deletion screen and the details screen read a custom programme's code as
// the identifier, and a deletion takes the points off the counters the entry put them on.
#include "HarbexHome.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/Formatting.h"
#include "data/Rounding.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "widgets/NumEdit.h"
#include "widgets/SpinButton.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace oxlet {

namespace {

constexpr int kTextNoActivity = 1431;
constexpr int kTextAddedRedeVev = 1330;
constexpr int kTextAddedVantrel = 1331;
constexpr int kTextAddedRez = 1332;
constexpr int kTextEntryNotStored = 1720;

// The number an edit holds, or fallback when it holds none.
int NumberIn(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Values the spin buttons write always have two digits.
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void SetSpun(QLineEdit* edit, int value)
{
    edit->setText(TwoDigits(value));
    edit->setFocus();
}

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

void TfrmMain::ConnectManualEntryHandlers()
{
    connect(btEnter, &QPushButton::clicked, this, &TfrmMain::btEnterClick);
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{edweek, edtrtimehr, edtrtimemin, NumEdit1, NumEdit2,
                                                             NumEdit3, NumEdit4, NumEdit5, NumEdit6})
        connect(edit, &QLineEdit::textChanged, this, [this] { edweekChange(); });
    connect(sbWeek, &TSpinButton::DownClick, this, &TfrmMain::btminus1Click);
    connect(sbWeek, &TSpinButton::UpClick, this, &TfrmMain::btplus1Click);
    connect(sbTimeHr, &TSpinButton::DownClick, this, &TfrmMain::bminustrtimehrClick);
    connect(sbTimeHr, &TSpinButton::UpClick, this, &TfrmMain::bplustrtimehrClick);
    connect(sbTimeMin, &TSpinButton::DownClick, this, &TfrmMain::bminustrtimeminClick);
    connect(sbTimeMin, &TSpinButton::UpClick, this, &TfrmMain::bplustrtimeminClick);
    for (TSpinButton* spin : {SpinButton1, SpinButton3, SpinButton5}) {
        connect(spin, &TSpinButton::DownClick, this, [this, spin] { SpinButton1DownClick(spin->Tag); });
        connect(spin, &TSpinButton::UpClick, this, [this, spin] { SpinButton1UpClick(spin->Tag); });
    }
    for (TSpinButton* spin : {SpinButton2, SpinButton4, SpinButton6}) {
        connect(spin, &TSpinButton::DownClick, this, [this, spin] { SpinButton2DownClick(spin->Tag); });
        connect(spin, &TSpinButton::UpClick, this, [this, spin] { SpinButton2UpClick(spin->Tag); });
    }
}

void TfrmMain::btAddPointsClick()
{
    // 1.
    TimerPointsTimer();
    // 2.
    lbInstrAdd->setText(Translate(1558));
    lbTrWeek->setText(Translate(244));
    lbTrDate1->setText(Translate(490));
    lbTrTime->setText(Translate(541));
    lbTimeInzone->setText(Translate(479));
    // 3.
    MinWeek_ = 1;
    MaxWeek_ = 1;
    if (Member().Train_)
        MaxWeek_ = std::max(1, Member().Train_->weeks_ < Member().Train_->week() ? Member().Train_->weeks_
                                                                                 : Member().Train_->week());
    // A new entry starts on the last day of the week, whatever was picked before.
    DayListWeek_ = 0;
    edweek->setText(TwoDigits(MaxWeek_));
    edweekChange();
    edtrtimehr->setText(QStringLiteral("12"));
    edtrtimemin->setText(QStringLiteral("00"));
    // 4.-6. The activity lists: standard activities by code, or the location's custom ones.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
        for (QComboBox* box : cbActAdd_)
            FillActivityBox(box);
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("activities for the manual entry not read: %1").arg(What(e)));
    }
    // 7.
    UnselectAddActivities();
    RestartTimer(60);
    ShowPage(tsAddman);
    PCChange();
}

void TfrmMain::edweekChange()
{
    const int week = NumberIn(edweek, 1);
    // A time or minutes spin rebuilds the list too; the day the member picked stays picked.
    const int chosen = week == DayListWeek_ ? cbDate->currentIndex() : -1;
    cbDate->clear();
    DayListWeek_ = 0;
    if (!Member().Train_)
        return;
    DayListWeek_ = week;
    const TDateTime today = Member().Today();
    TDateTime day = Member().Train_->TrainBegdate_.DateOnly() + 7.0 * (week - 1);
    for (int n = 0; n < 7; ++n, day = day + 1.0) {
        if (n > 0 && day > today)
            break;
        cbDate->addItem(QLocale().toString(day.ToQDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                        + WeekdayName(IsoDayOfWeek(day)));
    }
    cbDate->setCurrentIndex(chosen >= 0 && chosen < cbDate->count() ? chosen : cbDate->count() - 1);
}

void TfrmMain::btminus1Click()
{
    const int week = NumberIn(edweek, 1);
    if (week > MinWeek_)
        edweek->setText(TwoDigits(week - 1));
    edweekChange();
    edweek->setFocus();
}

void TfrmMain::btplus1Click()
{
    const int week = NumberIn(edweek, 1);
    if (week < MaxWeek_)
        edweek->setText(TwoDigits(week + 1));
    edweekChange();
    edweek->setFocus();
}

void TfrmMain::bminustrtimehrClick()
{
    const int hour = NumberIn(edtrtimehr, 12);
    SetSpun(edtrtimehr, hour <= 0 ? 23 : hour - 1);
}

void TfrmMain::bplustrtimehrClick()
{
    // Up from 23 goes on at 1, not at midnight.
    const int hour = NumberIn(edtrtimehr, 12);
    SetSpun(edtrtimehr, hour >= 23 ? 1 : hour + 1);
}

void TfrmMain::bminustrtimeminClick()
{
    const int minute = NumberIn(edtrtimemin, 0) - 5;
    SetSpun(edtrtimemin, minute < 0 ? 55 : minute);
}

void TfrmMain::bplustrtimeminClick()
{
    const int minute = NumberIn(edtrtimemin, 0) + 5;
    SetSpun(edtrtimemin, minute >= 60 ? 0 : minute);
}

void TfrmMain::SpinButton1DownClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    TNumEdit* edit = EdTimeHr_[static_cast<std::size_t>(tag - 1)];
    const int hours = NumberIn(edit, 0);
    SetSpun(edit, hours <= 0 ? 8 : hours - 1);
}

void TfrmMain::SpinButton1UpClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    // Up from 8 hours goes on at 1, not at 0.
    TNumEdit* edit = EdTimeHr_[static_cast<std::size_t>(tag - 1)];
    const int hours = NumberIn(edit, 0);
    SetSpun(edit, hours >= 8 ? 1 : hours + 1);
}

void TfrmMain::SpinButton2DownClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    TNumEdit* edit = EdTimeMin_[static_cast<std::size_t>(tag - 1)];
    const int minutes = NumberIn(edit, 0);
    SetSpun(edit, minutes <= 0 ? 59 : minutes - 1);
}

void TfrmMain::SpinButton2UpClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    TNumEdit* edit = EdTimeMin_[static_cast<std::size_t>(tag - 1)];
    const int minutes = NumberIn(edit, 0);
    SetSpun(edit, minutes >= 59 ? 0 : minutes + 1);
}

void TfrmMain::UnselectAddActivities()
{
    for (std::size_t k = 0; k < 3; ++k) {
        cbActAdd_[k]->setCurrentIndex(cbActAdd_[k]->count() > 0 ? 0 : -1);
        EdTimeHr_[k]->setText(QStringLiteral("00"));
        EdTimeMin_[k]->setText(QStringLiteral("00"));
    }
}

int32_t TfrmMain::ActivityMinutes(int row) const
{
    const auto k = static_cast<std::size_t>(row);
    return NumberIn(EdTimeHr_[k], 0) * 60 + NumberIn(EdTimeMin_[k], 0);
}

int32_t TfrmMain::VantrelPoints(int32_t code, int32_t minutes) const
{
    if (!Member().Train_ || !TCardioTraindata::ActivityValues::Contains(code))
        return 0;
    return static_cast<int32_t>(
        RoundHalfEven(static_cast<long double>(minutes) * Member().Train_->FITTUnitValue_[code].Value()));
}

int32_t TfrmMain::CustomPoints(int32_t id, int32_t minutes) const
{
    if (!Member().Train_)
        return 0;
    int32_t hrMin = 0;
    int32_t hrMax = 0;
    Real6 perMinute;
    Member().Train_->GetCustomActivity(id, hrMin, hrMax, perMinute);
    long double points = static_cast<long double>(minutes) * perMinute.Value();
    if (!Member().Train_->IsInRedeVevTraining())
        points *= 10;
    return static_cast<int32_t>(RoundHalfEven(points));
}

void TfrmMain::btEnterClick()
{
    // 1.
    QString message;
    RestartTimer(58);
    if (!Member().Train_) {
        ShowAddedMessage(message);
        return;
    }
    TCardioTraindata& train = *Member().Train_;

    // 2.
    const int32_t week = NumberIn(edweek, 1);
    const TDateTime date = train.TrainBegdate_.DateOnly() + 7.0 * (week - 1) + std::max(0, cbDate->currentIndex());
    const int hour = NumberIn(edtrtimehr, 12);
    const int minute = NumberIn(edtrtimemin, 0);
    const TDateTime time =
        TDateTime::IsValidTime(hour, minute, 0) ? TDateTime::FromDateTime(1899, 12, 30, hour, minute, 0) : TDateTime();

    // 4.
    std::array<int, 3> chosen{};
    bool anyChosen = false;
    for (std::size_t k = 0; k < 3; ++k) {
        chosen[k] = std::max(0, cbActAdd_[k]->currentIndex());
        anyChosen = anyChosen || chosen[k] > 0;
    }
    if (!anyChosen) {
        ShowAddedMessage(Translate(kTextNoActivity));
        return;
    }

    const bool vantrel = train.ISVantrelTraining();
    const bool rez = train.ISTMVTraining();
    const bool redeVev = train.IsInRedeVevTraining();
    const bool stores = vantrel || rez || redeVev;

    BusyScope busy(*this);
    HandEntry entry;
    entry.week = week;
    entry.date = date;
    entry.time = time;
    entry.enteredAt = Member().Now();
    if (stores) {
        int32_t total = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const int c = chosen[k];
            if (c == 0)
                continue;
            const int32_t minutes = ActivityMinutes(static_cast<int>(k));
            int32_t code = c;
            int32_t points = 0;
            if (vantrel) {
                points = VantrelPoints(c, minutes);
            } else {
                // The custom activity's identifier, as the Oxlet's trainings carry it.
                code = c < static_cast<int>(ActCustom_.size()) ? ActCustom_[static_cast<std::size_t>(c)] : 0;
                points = CustomPoints(code, minutes);
            }
            entry.codes[k] = code;
            entry.points[k] = points;
            total += points;
        }
        const QString amount = NormalizeDecimalSeparator(FormatTenths(total).trimmed());
        message = FormatText(Translate(redeVev   ? kTextAddedRedeVev
                                       : vantrel ? kTextAddedVantrel
                                                 : kTextAddedRez),
                             amount);
    }
    bool stored = false;
    try {
        // The row and the programme; a programme of another kind is saved unchanged.
        stored = Member().Ledger().StoreHandEntry(entry);
    } catch (const std::exception& e) {
        message = Translate(kTextEntryNotStored);
        LogError(lcUi, QStringLiteral("manual entry of member %1 (week %2) not stored, nothing committed: %3")
                           .arg(Member().MFPID_)
                           .arg(week)
                           .arg(What(e)));
    }
    if (stored)
        LogInfo(lcUi, QStringLiteral("member %1 entered a training of week %2 by hand").arg(Member().MFPID_).arg(week));

    // 8.
    ShowAddedMessage(message);
    if (stored)
        UnselectAddActivities();
}

void TfrmMain::ShowAddedMessage(const QString& text)
{
    lbAdded->setText(text);
    lbAdded->show();
    Imagemessages1->show();
    Imagemessages1->raise();
    lbAdded->raise();
    TimerPoints.setInterval(timing_.pointsMs);
    TimerPoints.start();
}

} // namespace oxlet
