#pragma once
// The manual entry screen (page tsAddman): a training done without the Oxlet, entered by the
// member as the programme week, the day, the start time and up to three activities with their
// time. The visit stores it and credits its points; the screen gathers the input and shows the
// outcome.
//
// It owns its page's controls, the day list and the spins; its buttons and lists ask the window
// through its signals, which decides the page and the restart delay.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/AddmanPage.h"
#endif

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace oxlet {

class TDateTime;
class Visit;

class HandEntryScreen : public QObject {
    Q_OBJECT

public:
    // Fills an activity box with the programme's activities, the empty entry first, and gives the
    // custom activity's identifier at each position (a standard activity's position is its code).
    using ActivityBoxFiller = std::function<std::vector<int32_t>(QComboBox* box)>;

    // Builds the page as the next page of pc.
    HandEntryScreen(Visit& visit, QStackedWidget* pc, ActivityBoxFiller fillActivities, QObject* parent = nullptr);

    pages::AddmanControls& Controls() { return c_; }
    const pages::AddmanControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsAddman; }

    // A new entry: the instructions, the programme's last week so far and its last day, 12:00,
    // the activity lists filled and nothing chosen.
    void Start();
    // Rebuilds the day list of the chosen week; a new week selects its last day.
    void edweekChange();
    // The week spin, between week 1 and the last week so far.
    void btminus1Click();
    void btplus1Click();
    // The start time's spins: hours wrap 23 -> 1 and 0 -> 23, minutes go in fives.
    void bminustrtimehrClick();
    void bplustrtimehrClick();
    void bminustrtimeminClick();
    void bplustrtimeminClick();
    // The activity-time spins; tag 1 to 3 is the activity row.
    void SpinButton1DownClick(int tag);
    void SpinButton1UpClick(int tag);
    void SpinButton2DownClick(int tag);
    void SpinButton2UpClick(int tag);
    // Has the visit store what the page holds and shows what came of it; the activity rows are
    // cleared once it is stored.
    void Enter();
    void UnselectAddActivities();

    // The message box of the page; the window hides it after its time.
    void ShowMessage(const QString& text);
    void HideMessage();
    void SetCaptions();

    int32_t MinWeek() const { return minWeek_; }
    int32_t MaxWeek() const { return maxWeek_; }

signals:
    void EnterAsked();
    void MainMenuAsked();
    // The member picked a day or an activity from a list.
    void DayPicked();
    void ActivityPicked();
    // A message shows from now on.
    void MessageShown();

private:
    // The first day of the programme week.
    TDateTime WeekStart(int32_t week) const;
    // The activity of a row: its code, or its identifier in a custom programme (0: none).
    int32_t ActivityOfRow(std::size_t row) const;

    Visit& visit_;
    pages::AddmanControls c_;
    ActivityBoxFiller fillActivities_;
    std::array<QComboBox*, 3> activityBoxes_{};
    std::array<QLineEdit*, 3> hourEdits_{};
    std::array<QLineEdit*, 3> minuteEdits_{};
    // Identifier of the custom activity at each position of the activity boxes (0: the empty
    // entry), as the boxes were filled.
    std::vector<int32_t> customIds_{0};
    int32_t minWeek_ = 1;
    int32_t maxWeek_ = 1;
    // The week cbDate lists (0: none yet); a rebuild for the same week keeps the chosen day.
    int32_t dayListWeek_ = 0;
};

} // namespace oxlet
