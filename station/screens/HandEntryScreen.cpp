/*
 * Collects a training typed in by the member: a week, a day of it, a start time and up to three
 * activities with their durations. Start resets the page for the current programme, the spin
 * buttons step the number fields, and edweekChange rebuilds the day list whenever one of those
 * fields changes. Enter turns the fields into a HandEntryInput, gives it to the visit and shows a
 * message for the outcome. The day list's index counts days from the week's start, and an activity
 * list's index selects the activity, so both depend on the order in which the lists are filled.
 */
#include "screens/HandEntryScreen.h"
#include "Texts.h"

#include "data/Formatting.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "visit/Visit.h"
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

// The number an edit holds, or fallback when it holds none.
int NumberIn(const QLineEdit* edit, int fallback)
{
    // Empty or non-numeric text gives the fallback; a number is returned as typed, without a range
    // check.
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
    // If the text really changes, textChanged fires and edweekChange runs before the focus is set.
    edit->setText(TwoDigits(value));
    edit->setFocus();
}

} // namespace

HandEntryScreen::HandEntryScreen(Visit& visit, QStackedWidget* pc, ActivityBoxFiller fillActivities, QObject* parent)
    : QObject(parent), visit_(visit), fillActivities_(std::move(fillActivities))
{
    pages::BuildAddmanPage(pc, c_);
    // The three arrays run in parallel: index k is the same activity row in each, and the spin
    // buttons reach it as tag minus 1.
    activityBoxes_ = {c_.ComboBox1, c_.ComboBox2, c_.ComboBox3};
    hourEdits_ = {c_.NumEdit1, c_.NumEdit3, c_.NumEdit5};
    minuteEdits_ = {c_.NumEdit2, c_.NumEdit4, c_.NumEdit6};

    connect(c_.btEnter, &QPushButton::clicked, this, &HandEntryScreen::EnterAsked);
    connect(c_.btmainmenuenew2, &QPushButton::clicked, this, &HandEntryScreen::MainMenuAsked);
    // activated comes only from the user's own choice, so rebuilding the list or calling
    // setCurrentIndex does not emit DayPicked. The same holds for the activity boxes below.
    connect(c_.cbDate, &QComboBox::activated, this, [this] { emit DayPicked(); });
    for (QComboBox* box : activityBoxes_)
        connect(box, &QComboBox::activated, this, [this] { emit ActivityPicked(); });
    // Any change of the week or a time lists the week's days again.
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{c_.edweek, c_.edtrtimehr, c_.edtrtimemin, c_.NumEdit1, c_.NumEdit2,
                                           c_.NumEdit3, c_.NumEdit4, c_.NumEdit5, c_.NumEdit6})
        connect(edit, &QLineEdit::textChanged, this, [this] { edweekChange(); });
    connect(c_.sbWeek, &TSpinButton::DownClick, this, &HandEntryScreen::btminus1Click);
    connect(c_.sbWeek, &TSpinButton::UpClick, this, &HandEntryScreen::btplus1Click);
    connect(c_.sbTimeHr, &TSpinButton::DownClick, this, &HandEntryScreen::bminustrtimehrClick);
    connect(c_.sbTimeHr, &TSpinButton::UpClick, this, &HandEntryScreen::bplustrtimehrClick);
    connect(c_.sbTimeMin, &TSpinButton::DownClick, this, &HandEntryScreen::bminustrtimeminClick);
    connect(c_.sbTimeMin, &TSpinButton::UpClick, this, &HandEntryScreen::bplustrtimeminClick);
    for (TSpinButton* spin : {c_.SpinButton1, c_.SpinButton3, c_.SpinButton5}) {
        connect(spin, &TSpinButton::DownClick, this, [this, spin] { SpinButton1DownClick(spin->Tag); });
        connect(spin, &TSpinButton::UpClick, this, [this, spin] { SpinButton1UpClick(spin->Tag); });
    }
    for (TSpinButton* spin : {c_.SpinButton2, c_.SpinButton4, c_.SpinButton6}) {
        connect(spin, &TSpinButton::DownClick, this, [this, spin] { SpinButton2DownClick(spin->Tag); });
        connect(spin, &TSpinButton::UpClick, this, [this, spin] { SpinButton2UpClick(spin->Tag); });
    }
}

void HandEntryScreen::SetCaptions()
{
    c_.btEnter->setText(QString(10, QLatin1Char(' ')) + Translate(text::kSave));
    const QString activity = Translate(text::kActivity);
    QLabel* activityCaptions[3] = {c_.lbactiv1, c_.lbActiv2, c_.lbActiv3};
    for (int i = 0; i < 3; ++i)
        activityCaptions[i]->setText(activity + QStringLiteral(" %1").arg(i + 1));
    c_.btmainmenuenew2->setText(Translate(text::kMainMenu));
    c_.lbhr->setText(Translate(text::kHoursShort));
}

void HandEntryScreen::Start()
{
    // The instructions.
    c_.lbInstrAdd->setText(Translate(text::kEnterTrainingWithoutOxlet));
    c_.lbTrWeek->setText(Translate(text::kWeek));
    c_.lbTrDate1->setText(Translate(text::kDate));
    c_.lbTrTime->setText(Translate(text::kStartTime));
    c_.lbTimeInzone->setText(Translate(text::kTimeInZone));
    // The weeks so far: up to the current week, never past the programme's last.
    const TCardioTraindata* train = visit_.Member().Train_.get();
    minWeek_ = 1;
    maxWeek_ = 1;
    // In week 5 of 12 this gives 5, in week 14 it gives 12, and a week number below 1 is raised to
    // 1.
    if (train)
        maxWeek_ = std::max(1, train->weeks_ < train->week() ? train->weeks_ : train->week());
    // A new entry starts on the last day of the week, whatever was picked before.
    dayListWeek_ = 0;
    c_.edweek->setText(TwoDigits(maxWeek_));
    // Called directly because setText emits nothing when the text is already the same, and the
    // list still has to be rebuilt for the new entry.
    edweekChange();
    // Changing the time may rebuild the day list once more; dayListWeek_ now matches the week, so
    // the last day stays selected.
    c_.edtrtimehr->setText(QStringLiteral("12"));
    c_.edtrtimemin->setText(QStringLiteral("00"));
    // The activity lists: standard activities by code, or the location's custom ones.
    try {
        // Each call returns the identifiers for the box it filled and the last result is kept, so
        // one list serves all three boxes.
        for (QComboBox* box : activityBoxes_)
            customIds_ = fillActivities_(box);
    } catch (const std::exception& e) {
        LogError(lcUi,
                 QStringLiteral("activities for the manual entry not read: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Nothing chosen yet.
    UnselectAddActivities();
}

TDateTime HandEntryScreen::WeekStart(int32_t week) const
{
    // Week 1 starts on the programme's first day and week 3 starts 14 days later. Train_ is
    // dereferenced unchecked, so callers must have made sure there is a programme.
    return visit_.Member().Train_->TrainBegdate_.DateOnly() + 7.0 * (week - 1);
}

void HandEntryScreen::edweekChange()
{
    const int week = NumberIn(c_.edweek, 1);
    // A time or minutes spin rebuilds the list too; the day the member picked stays picked.
    const int chosen = week == dayListWeek_ ? c_.cbDate->currentIndex() : -1;
    c_.cbDate->clear();
    // 0 marks the list as belonging to no week, which is how it stays when there is no programme.
    dayListWeek_ = 0;
    if (!visit_.Member().Train_)
        return;
    dayListWeek_ = week;
    const TDateTime today = visit_.Member().Today();
    TDateTime day = WeekStart(week);
    for (int n = 0; n < 7; ++n, day = day + 1.0) {
        // Days after today are left out, except the first, so the list is never empty with a
        // programme. If the week began two days ago, it holds three days.
        if (n > 0 && day > today)
            break;
        c_.cbDate->addItem(QLocale().toString(day.ToQDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + WeekdayName(IsoDayOfWeek(day)));
    }
    // A kept index that no longer fits the rebuilt list falls back to the last day.
    c_.cbDate->setCurrentIndex(chosen >= 0 && chosen < c_.cbDate->count() ? chosen : c_.cbDate->count() - 1);
}

void HandEntryScreen::btminus1Click()
{
    const int week = NumberIn(c_.edweek, 1);
    if (week > minWeek_)
        c_.edweek->setText(TwoDigits(week - 1));
    // After a changed week textChanged has already rebuilt the list; this second run finds the
    // same week and keeps the day. At the limit the text stays, and only this call rebuilds it.
    edweekChange();
    c_.edweek->setFocus();
}

void HandEntryScreen::btplus1Click()
{
    const int week = NumberIn(c_.edweek, 1);
    if (week < maxWeek_)
        c_.edweek->setText(TwoDigits(week + 1));
    edweekChange();
    c_.edweek->setFocus();
}

void HandEntryScreen::bminustrtimehrClick()
{
    const int hour = NumberIn(c_.edtrtimehr, 12);
    // Down from 0 goes to 23. An empty field counts as 12 and so becomes 11.
    SetSpun(c_.edtrtimehr, hour <= 0 ? 23 : hour - 1);
}

void HandEntryScreen::bplustrtimehrClick()
{
    // Up from 23 goes on at 1, not at midnight.
    const int hour = NumberIn(c_.edtrtimehr, 12);
    SetSpun(c_.edtrtimehr, hour >= 23 ? 1 : hour + 1);
}

void HandEntryScreen::bminustrtimeminClick()
{
    // Steps of five minutes that do not touch the hour: 10 becomes 5, while 3 would become -2 and
    // wraps to 55.
    const int minute = NumberIn(c_.edtrtimemin, 0) - 5;
    SetSpun(c_.edtrtimemin, minute < 0 ? 55 : minute);
}

void HandEntryScreen::bplustrtimeminClick()
{
    const int minute = NumberIn(c_.edtrtimemin, 0) + 5;
    // 55 and 58 both wrap to 0, again without carrying into the hour.
    SetSpun(c_.edtrtimemin, minute >= 60 ? 0 : minute);
}

void HandEntryScreen::SpinButton1DownClick(int tag)
{
    // The tag becomes an array index below, so anything outside 1 to 3 is ignored.
    if (tag < 1 || tag > 3)
        return;
    QLineEdit* edit = hourEdits_[static_cast<std::size_t>(tag - 1)];
    const int hours = NumberIn(edit, 0);
    // Durations run from 0 to 8 hours here: down from 0 goes to 8.
    SetSpun(edit, hours <= 0 ? 8 : hours - 1);
}

void HandEntryScreen::SpinButton1UpClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    // Up from 8 hours goes on at 1, not at 0.
    QLineEdit* edit = hourEdits_[static_cast<std::size_t>(tag - 1)];
    const int hours = NumberIn(edit, 0);
    SetSpun(edit, hours >= 8 ? 1 : hours + 1);
}

void HandEntryScreen::SpinButton2DownClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    QLineEdit* edit = minuteEdits_[static_cast<std::size_t>(tag - 1)];
    const int minutes = NumberIn(edit, 0);
    // Duration minutes move one at a time, unlike the start time's steps of five, and wrap from 0
    // to 59 without changing the hours.
    SetSpun(edit, minutes <= 0 ? 59 : minutes - 1);
}

void HandEntryScreen::SpinButton2UpClick(int tag)
{
    if (tag < 1 || tag > 3)
        return;
    QLineEdit* edit = minuteEdits_[static_cast<std::size_t>(tag - 1)];
    const int minutes = NumberIn(edit, 0);
    SetSpun(edit, minutes >= 59 ? 0 : minutes + 1);
}

void HandEntryScreen::UnselectAddActivities()
{
    for (std::size_t k = 0; k < 3; ++k) {
        // Entry 0 stands for no activity, as ActivityOfRow reads it; an empty box can only take
        // -1.
        activityBoxes_[k]->setCurrentIndex(activityBoxes_[k]->count() > 0 ? 0 : -1);
        hourEdits_[k]->setText(QStringLiteral("00"));
        minuteEdits_[k]->setText(QStringLiteral("00"));
    }
}

int32_t HandEntryScreen::ActivityOfRow(std::size_t row) const
{
    // A box with nothing selected has index -1 and is treated like entry 0, which means no
    // activity.
    const int position = std::max(0, activityBoxes_[row]->currentIndex());
    if (position == 0)
        return 0;
    const TCardioTraindata* train = visit_.Member().Train_.get();
    // For this kind of programme the list position itself is the activity code; otherwise the
    // position looks up customIds_, and one beyond that list counts as no activity.
    if (train && train->ISVantrelTraining())
        return position;
    // The custom activity's identifier, as the Oxlet's trainings carry it.
    return position < static_cast<int>(customIds_.size()) ? customIds_[static_cast<std::size_t>(position)] : 0;
}

void HandEntryScreen::Enter()
{
    const TCardioTraindata* train = visit_.Member().Train_.get();
    if (!train) {
        // An empty text still brings up the message picture and emits MessageShown.
        ShowMessage(QString());
        return;
    }

    // What the page holds: the week, the day picked in the week's list, the start and the
    // activity rows.
    HandEntryInput input;
    input.week = NumberIn(c_.edweek, 1);
    // The list starts at the week's first day, so its index is the day offset: index 3 in week 2
    // is 7 + 3 = 10 days after the programme's start. No selection counts as the first day.
    input.date = WeekStart(input.week) + std::max(0, c_.cbDate->currentIndex());
    input.hour = NumberIn(c_.edtrtimehr, 12);
    input.minute = NumberIn(c_.edtrtimemin, 0);
    for (std::size_t k = 0; k < 3; ++k) {
        input.activities[k] = ActivityOfRow(k);
        // Hours and minutes become total minutes: 01 and 30 give 90, and an unreadable field
        // counts as 0.
        input.minutes[k] = NumberIn(hourEdits_[k], 0) * 60 + NumberIn(minuteEdits_[k], 0);
    }

    const HandEntryOutcome outcome = visit_.EnterByHand(input);
    switch (outcome.result) {
    case HandEntryResult::Stored: {
        const QString amount = NormalizeDecimalSeparator(FormatTenths(outcome.points).trimmed());
        ShowMessage(FormatText(Translate(train->IsInRedeVevTraining() ? text::kMinutesAdded
                                         : train->ISVantrelTraining() ? text::kTrainingPointsAdded
                                                                      : text::kRezUnitsAdded),
                               amount));
        // The rows are emptied only after a stored entry; with the other outcomes the input stays
        // for the member to correct or send again.
        UnselectAddActivities();
        break;
    }
    case HandEntryResult::NoActivity:
        ShowMessage(Translate(text::kChooseOneActivity));
        break;
    case HandEntryResult::NotStored:
        ShowMessage(Translate(text::kEntryNotStored));
        break;
    case HandEntryResult::NoProgramme:
    case HandEntryResult::NotTaken:
        ShowMessage(QString());
        break;
    }
}

void HandEntryScreen::ShowMessage(const QString& text)
{
    c_.lbAdded->setText(text);
    c_.lbAdded->show();
    c_.Imagemessages1->show();
    // The label is raised after the picture, so the text lies on top of it; the other order would
    // cover the text.
    c_.Imagemessages1->raise();
    c_.lbAdded->raise();
    // Emitted last, when the message is already showing, so a listener may call HideMessage at
    // once or later.
    emit MessageShown();
}

void HandEntryScreen::HideMessage()
{
    c_.lbAdded->hide();
    c_.Imagemessages1->hide();
}

} // namespace oxlet
