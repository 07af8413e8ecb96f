/*
 * Shows a member's programme weeks as a table or a bar chart, with the current week's figures and
 * a line about the last synchronisation. Refresh drives it: it reopens the summary dataset, takes
 * the week's values and the bars from the programme, and ends on the table. The chosen view, the
 * lost server and the week marker are kept as separate flags that ShowChart combines, so it has to
 * run after one of them changes. Captions that depend on the programme are kept as text ids, which
 * lets SetCaptions write them again without the programme.
 */
#include "screens/TrainingStatusScreen.h"
#include "Texts.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/Formatting.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/WeeklySummaryFields.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace oxlet {

namespace {

// Pixels. The columns add up to 170 + 12 * 48 + 65 + 63 = 874; the grid has its scroll bars off,
// so a wider column needs a wider grid.
constexpr int kNameWidth = 170;
constexpr int kWeekWidth = 48;
constexpr int kSubTotalWidth = 65;
constexpr int kTotalsWidth = 63;
constexpr int kTrainSumRowHeight = 36;

// The texts that name what a programme's weeks collect: in the summary line, and the chart's
// bars and target line (the names the table's lines carry).
int UnitText(const TCardioTraindata* programme)
{
    // REZ is tested first and so wins if both tests hold; no programme at all falls through to
    // points.
    if (programme && programme->ISTMVTraining())
        return text::kSummaryRezUnits;
    if (programme && programme->IsInRedeVevTraining())
        return text::kSummaryMinutes;
    return text::kSummaryPoints;
}

// Up to two sentences, one on the trainings and one on a rewritten programme. The result is empty
// when there is nothing to tell, and ShowSummaryText hides its label on that.
QString SummaryLine(const TSyncReport& report, int unitText)
{
    QStringList sentences;
    // When the trainings were not read, nothing is said about them: "no new trainings" would claim
    // a result nobody has.
    if (report.trainingsRead) {
        if (report.stored <= 0) {
            sentences << Translate(text::kSummaryNoNewTrainings);
        } else {
            const QString trainings =
                report.stored == 1 ? Translate(text::kSummaryOneNewTraining)
                                   : FormatText(Translate(text::kSummaryNewTrainings), QString::number(report.stored));
            // The credit is in tenths. Trimming keeps padding of the formatted number out of the
            // middle of the sentence.
            sentences << trainings + QStringLiteral(", ")
                             + FormatText(Translate(unitText), FormatTenths(report.credited).trimmed());
        }
    }
    if (report.rewritten)
        sentences << Translate(text::kSummaryProgrammeWritten);
    if (sentences.isEmpty())
        return {};
    // The separator stands only between sentences, so the last full stop is added here.
    return sentences.join(QStringLiteral(". ")) + QLatin1Char('.');
}

// The dataset fields in column order: the name in column 0, the weeks in 1 to 12, then the two
// sums. The titles in SetCaptions and the column widths rely on this order. The week names change
// case after W10, to w11 and w12.
QStringList TrainSumFields()
{
    QStringList fields{QStringLiteral("Name")};
    for (int week = 1; week <= 12; ++week)
        fields << (week <= 10 ? QStringLiteral("W%1").arg(week) : QStringLiteral("w%1").arg(week));
    fields << QStringLiteral("SubTotal") << QStringLiteral("Totals");
    return fields;
}

} // namespace

TrainingStatusScreen::TrainingStatusScreen(TdmData& dm, QStackedWidget* pc, QObject* parent) : QObject(parent), dm_(dm)
{
    // Has to come first: it fills c_ with the controls that the rest of the constructor uses.
    pages::BuildTrainStatusPage(pc, c_);

    summary_ = new TDataSetTableModel(dm_.tTrainSum1, TrainSumFields(), this);
    // Colours are looked up whenever the view asks for them, so a changed column colour needs a
    // repaint but no change to the model.
    summary_->SetRoleProvider([this](int /*row*/, int column, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole: {
            const QColor colour = ColumnColour(column);
            // An invalid colour becomes an empty value, which leaves the cell its normal
            // background. The name and sum columns stay that way, as ShowValues colours columns 1
            // to 12.
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        case Qt::TextAlignmentRole:
            // Numbers line up on their right edge; the line names read from the left.
            return column == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                               : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    });
    QTableView* grid = c_.dbgTrainsum1;
    grid->setModel(summary_);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(0, kNameWidth);
    for (int column = 1; column <= 12; ++column)
        header->resizeSection(column, kWeekWidth);
    header->resizeSection(kSubTotalColumn, kSubTotalWidth);
    header->resizeSection(kSubTotalColumn + 1, kTotalsWidth);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFixedHeight(28);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kTrainSumRowHeight);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setTextElideMode(Qt::ElideNone);

    // Two buttons lead to the same details, so both raise the one signal.
    for (QPushButton* details : {c_.btTrainDetNew, c_.btTrainingDetails})
        connect(details, &QPushButton::clicked, this, &TrainingStatusScreen::DetailsAsked);
    connect(c_.btTrainActNew, &QPushButton::clicked, this, &TrainingStatusScreen::ActivitiesAsked);
    connect(c_.btAddPoints, &QPushButton::clicked, this, &TrainingStatusScreen::AddPointsAsked);
    connect(c_.btDelPoints, &QPushButton::clicked, this, &TrainingStatusScreen::DeletePointsAsked);
    connect(c_.btChart, &QPushButton::clicked, this, [this] { ShowChart(!ChartShown()); });
}

// Gives the same sentence as the screen's label to callers that have no screen at hand.
QString SynchronisationSummary(const TSyncReport& report, const TCardioTraindata* programme)
{
    return SummaryLine(report, UnitText(programme));
}

// Keeps a copy of the report and the unit's text id instead of the finished line. A later
// SetCaptions can then build the line again in the new language, even if the programme object is
// gone.
void TrainingStatusScreen::ShowSynchronisation(const TSyncReport& report, const TCardioTraindata* programme)
{
    synchronisation_ = report;
    synchronised_ = true;
    unitText_ = UnitText(programme);
    ShowSummaryText();
}

void TrainingStatusScreen::ClearSynchronisation()
{
    synchronisation_ = TSyncReport{};
    synchronised_ = false;
    ShowSummaryText();
}

// Builds the line afresh from the kept report. The width stays and the height follows the text
// within 36 to 84 pixels: a text needing 100 gets 84.
void TrainingStatusScreen::ShowSummaryText()
{
    const QString line = synchronised_ ? SummaryLine(synchronisation_, unitText_) : QString();
    QLabel* label = c_.lbSyncSummary;
    label->setText(line);
    label->setVisible(!line.isEmpty());
    // As high as its lines, at most the room beside the week's values.
    label->resize(label->width(), std::clamp(label->heightForWidth(label->width()), 36, 84));
}

// Remembers the choice even while the server is away and both views are hidden, so that
// ShowNoServer(false) can bring back the chosen view.
void TrainingStatusScreen::ShowChart(bool shown)
{
    chartChosen_ = shown;
    // Without the server the notice takes the place of both views.
    c_.chWeeks->setVisible(shown && !noServer_);
    c_.dbgTrainsum1->setVisible(!shown && !noServer_);
    c_.lbTotals->setVisible(!shown);
    // The marker belongs to the table and needs a week to point at; past week 12 weekMarked_ stays
    // false.
    c_.imWeek->setVisible(!shown && weekMarked_ && !noServer_);
    c_.btChart->setVisible(!noServer_);
    // The caption names the view the button leads to, not the one on show.
    c_.btChart->setText(Translate(shown ? text::kShowTable : text::kShowChart));
}

bool TrainingStatusScreen::ChartShown() const
{
    return chartChosen_ && !noServer_;
}

void TrainingStatusScreen::ChartCaptions()
{
    // A text id of 0 falls back to the points names, so captions can be set before a chart has
    // been filled.
    c_.chWeeks->SetCaptions(Translate(chartCollectedText_ ? chartCollectedText_ : text::kPointsCollected),
                            Translate(chartTargetText_ ? chartTargetText_ : text::kWeeklyTarget),
                            Translate(text::kCurrentWeek));
}

void TrainingStatusScreen::FillChart(const TCardioTraindata& t, int32_t week)
{
    // A custom programme counts its own weeks, collected and Oxlet minutes together against the
    // scheduled minutes (half of them in an RedeVev programme); the others twelve weeks of points
    // against the weekly targets: the table's line 4 against its line 1.
    const bool custom = t.IsCustomTraining();
    // A custom programme of 8 weeks gets 8 bars, one of 16 is cut to 12, and one without a week
    // count gets 12.
    const int weeks = custom && t.weeks_ > 0 ? std::min(t.weeks_, 12) : 12;
    // Past week 12 every bar counts as reached: week 14 gives 12.
    const int reached = std::min(week, 12);
    std::vector<WeekBar> bars;
    bars.reserve(static_cast<std::size_t>(weeks));
    for (int i = 1; i <= weeks; ++i) {
        WeekBar bar;
        bar.week = i;
        bar.reached = i <= reached;
        if (custom) {
            const int32_t minutes = t.SheduleMinutes(i);
            // Scheduled minutes are whole and collected ones are tenths, hence the factor 10. With
            // 45 minutes scheduled the target is 450, or 220 when halved, because 45 / 2 drops the
            // remainder.
            bar.target = (t.IsInRedeVevTraining() ? minutes / 2 : minutes) * 10;
            bar.collected = bar.reached ? t.CollectedFitUnits_[i] + t.PWPointsAchieved_[i] : 0;
        } else {
            // Targets are whole points, brought to the tenths in which the collected points are
            // kept.
            bar.target = t.FITTUnits_[i] * 10;
            bar.collected = bar.reached ? t.CollectedFitUnits_[i] : 0;
        }
        const TColor colour = t.getprogressColor(i);
        // A colour flagged as window background carries no progress colour, so the bar keeps its
        // default, as do the weeks still to come.
        if (bar.reached && !colour.WindowBackground)
            bar.colour = QColor(colour.R, colour.G, colour.B);
        bars.push_back(bar);
    }
    // Week 0 tells the chart that no bar is the current week, as after week 12.
    c_.chWeeks->SetWeeks(std::move(bars), week <= 12 ? week : 0);
    if (t.ISTMVTraining()) {
        chartCollectedText_ = text::kTotalMinutes;
        chartTargetText_ = text::kPlannedMinutes;
    } else if (t.IsInRedeVevTraining()) {
        chartCollectedText_ = text::kActiveMinutes;
        chartTargetText_ = text::kPlannedMinutes;
    } else {
        chartCollectedText_ = text::kPointsCollected;
        chartTargetText_ = text::kWeeklyTarget;
    }
    ChartCaptions();
}

// Takes effect at the next paint. The model does not hear of the change, so the viewport is told
// to repaint and then asks for the colour again. A column outside the grid is ignored.
void TrainingStatusScreen::SetColumnColour(int column, const TColor& colour)
{
    if (column < 0 || column >= kColumns)
        return;
    columnColours_[static_cast<std::size_t>(column)] = colour.WindowBackground
                                                           ? c_.dbgTrainsum1->palette().color(QPalette::Base)
                                                           : QColor(colour.R, colour.G, colour.B);
    c_.dbgTrainsum1->viewport()->update();
}

// Invalid for a column outside the grid or one not coloured since the last Refresh.
QColor TrainingStatusScreen::ColumnColour(int column) const
{
    if (column < 0 || column >= kColumns)
        return {};
    return columnColours_[static_cast<std::size_t>(column)];
}

void TrainingStatusScreen::SetGreeting(const QString& text)
{
    c_.lbTrainStatusCheckin->setText(text);
}

void TrainingStatusScreen::SetPhoto(const QPixmap& picture)
{
    c_.imPhoto->setPixmap(picture);
}

void TrainingStatusScreen::ShowPhoto(bool shown)
{
    c_.imPhoto->setVisible(shown);
}

void TrainingStatusScreen::SetCaptions()
{
    c_.btAddPoints->setText(Translate(text::kAddTraining));
    c_.btDelPoints->setText(Translate(text::kDeletePoints));
    c_.btTrainActNew->setText(Translate(text::kChangeActivities));

    // Fifteen titles, in the order of TrainSumFields.
    QStringList titles{Translate(text::kWeeks)};
    for (int week = 1; week <= 12; ++week)
        titles << QString::number(week);
    titles << Translate(text::kSoFar) << Translate(text::kTotal);
    summary_->SetTitles(titles);

    c_.lbTotals->setText(Translate(text::kTotals));
    c_.lbStdate->setText(Translate(text::kStartDate));
    c_.lbWeek->setText(Translate(text::kCurrentWeek));
    // Writes the points caption whatever the programme is. ShowValues and Shown set the
    // programme's own unit, so one of them has to run after this for a REZ or RedeVev programme.
    c_.lbFittUnits->setText(Translate(text::kTrainingPoints));
    c_.lbWeekTargets->setText(Translate(text::kTargetThisWeek));
    c_.lbAchieved->setText(Translate(text::kAchieved));
    c_.btTrainingDetails->setText(Translate(text::kTrainingDetails));
    c_.btTrainDetNew->setText(Translate(text::kTrainingDetails));
    c_.btChart->setText(Translate(ChartShown() ? text::kShowTable : text::kShowChart));
    ChartCaptions();
    ShowSummaryText();
}

// Sets the unit caption through TranslateNative and opens the custom activities if they are not
// open yet. A failure there is logged and goes no further.
void TrainingStatusScreen::Shown(const TCardioTraindata* programme)
{
    if (!programme)
        return;
    if (programme->ISVantrelTraining()) {
        c_.lbFittUnits->setText(TranslateNative(text::kTrainingPoints));
    } else if (programme->ISTMVTraining() || programme->IsInRedeVevTraining()) {
        c_.lbFittUnits->setText(programme->ISTMVTraining() ? QStringLiteral("REZ")
                                                           : TranslateNative(text::kActiveMinutes));
        // Without the server the names stay out; the screen says why (Refresh).
        try {
            if (!dm_.tCustAct.Active())
                dm_.tCustAct.Open();
        } catch (const std::exception& e) {
            LogWarning(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
}

void TrainingStatusScreen::Refresh(const TCardioTraindata* programme, TDateTime today)
{
    // The weekly summary afresh, its grid following it while it is rebuilt.
    columnColours_.fill(QColor());
    // Closing first makes the next Open read afresh. Without a programme the dataset stays closed,
    // so no earlier member's lines remain.
    dm_.tTrainSum1.Close();
    bool noServer = false;
    if (programme) {
        try {
            dm_.tTrainSum1.Open();
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("weekly summary not opened: %1").arg(QString::fromLocal8Bit(e.what())));
            // A lost connection brings up the notice; other errors are just logged.
            noServer = IsConnectionFailure(e);
        }
    }
    // An empty grid would read as "no trainings": without the server the screen says so.
    ShowNoServer(noServer);
    // Ends a hold set by HoldGrid, once the dataset has been reopened.
    summary_->SetFollowing(true);

    weekMarked_ = false;
    // Removes the earlier bars, which would otherwise stay when there is no programme.
    c_.chWeeks->SetWeeks({}, 0);
    // The figures come from the programme object, so they are filled even when the summary could
    // not be read. ShowValues puts the week marker up regardless of the server; the ShowChart call
    // at the end hides it again if the notice is showing.
    if (programme) {
        ShowValues(*programme, programme->week(), today);
        FillChart(*programme, programme->week());
    }
    // The table is the screen's first view.
    ShowChart(false);
}

void TrainingStatusScreen::ShowNoServer(bool shown)
{
    noServer_ = shown;
    c_.lbNoServer->setText(Translate(text::kNoServerConnection) + QStringLiteral("\n\n")
                           + Translate(text::kTrainingsNotShownNow));
    c_.lbNoServer->setVisible(shown);
    c_.lbNoServer->raise();
    // Applies the new server state to the views without changing which one was chosen.
    ShowChart(chartChosen_);
}

// Detaches the grid from the summary dataset until the next Refresh.
void TrainingStatusScreen::HoldGrid()
{
    summary_->SetFollowing(false);
}

// Expects a week of at least 1, since the programme's weekly arrays are read from index 1. Refresh
// clears weekMarked_ beforehand; here it is only ever set.
void TrainingStatusScreen::ShowValues(const TCardioTraindata& t, int32_t w, TDateTime today)
{
    // The marker over the current week; from week 13 on the values are those of week 12.
    if (w > 12) {
        c_.imWeek->hide();
        w = 12;
    } else {
        const int left = (w - 1) * c_.dbgTrainsum1->horizontalHeader()->defaultSectionSize() + c_.lbweekpos->x();
        c_.imWeek->move(left, c_.imWeek->y());
        c_.imWeek->show();
        // Lets ShowChart bring the marker back when the member returns from the chart to the
        // table.
        weekMarked_ = true;
    }

    // Weeks still to come in the window's background, the others by their progress.
    for (int i = 1; i <= 12; ++i)
        SetColumnColour(i, i > w ? TColor::clWindowBackground() : t.getprogressColor(i));

    // Start date and its weekday.
    c_.lbVStDate->setText(QLocale().toString(t.TrainBegdate_.ToQDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + WeekdayName(IsoDayOfWeek(t.TrainBegdate_)));

    // The week and its target: units (Vantrel) or scheduled minutes (custom programmes; an
    // RedeVev programme counts half of them).
    const int32_t collected = t.CollectedFitUnits_[w];
    // The targets are whole points or minutes, while the collected units are tenths. The
    // percentages below depend on that difference.
    const int32_t fitTarget = t.FITTUnits_[w];
    const int32_t minutes = t.SheduleMinutes(w);
    c_.lbVWeek->setText(QString::number(w));
    if (t.ISVantrelTraining())
        c_.lbvWeektargets->setText(QString::number(fitTarget));
    else if (t.ISTMVTraining())
        c_.lbvWeektargets->setText(QString::number(minutes));
    else if (t.IsInRedeVevTraining())
        c_.lbvWeektargets->setText(QString::number(minutes / 2));
    else
        c_.lbvWeektargets->clear(); // no target of this kind: nothing of an earlier visit stays

    // An ended programme has no current week and no target.
    if (t.HasEnded(today)) {
        // Overwrites the week and target set above, so it has to follow them. What was achieved is
        // still shown.
        c_.lbVWeek->setText(Translate(text::kProgrammeFinished));
        c_.lbvWeektargets->clear();
    }

    // What was achieved, and the percentage of the target.
    QString achieved = FormatTenths(collected);
    // Stays "0" when the week has no target, which also avoids a division by zero.
    QString percentage = QStringLiteral("0");
    if (t.ISVantrelTraining()) {
        // Tenths over whole points, times 10, is a percentage: 125 tenths of a target of 50 give
        // 125 / 50 * 10 = 25.
        if (fitTarget > 0)
            percentage = FormatRounded(static_cast<long double>(collected) / fitTarget * 10.0L, 5, 1);
    } else if (t.ISTMVTraining()) {
        // Without scheduled minutes the two kinds of minutes are not added up, and the achievement
        // stays the collected ones alone.
        if (minutes != 0) {
            const int32_t sum = collected + t.PWPointsAchieved_[w];
            achieved = FormatTenths(sum);
            percentage = FormatRounded(static_cast<long double>(sum) / minutes * 10.0L, 5, 1);
        }
    } else if (t.IsInRedeVevTraining()) {
        if (minutes != 0) {
            const int32_t sum = collected + t.PWPointsAchieved_[w];
            achieved = FormatTenths(sum);
            // Tested apart from the minutes themselves, because a single scheduled minute halves
            // to 0. With 45 scheduled the divisor is 22, so a sum of 110 tenths gives 50 percent.
            if (minutes / 2 != 0)
                percentage = FormatRounded(static_cast<long double>(sum) / (minutes / 2) * 10.0L, 5, 1);
        }
    }

    // The unit caption; custom programmes list the location's activities in use.
    if (t.ISVantrelTraining()) {
        c_.lbFittUnits->setText(Translate(text::kTrainingPoints));
    } else if (t.ISTMVTraining() || t.IsInRedeVevTraining()) {
        c_.lbFittUnits->setText(t.ISTMVTraining() ? QStringLiteral("REZ") : Translate(text::kActiveMinutes));
        try {
            // A failure is logged and ends here, so that the achievement below is still written.
            OpenActivitiesInUse(dm_, t.Location_);
        } catch (const std::exception& e) {
            LogError(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }

    // Achievement and percentage, without leading blanks.
    QString text = achieved + QStringLiteral(" (") + percentage + QStringLiteral("%)");
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    c_.lbVAchieved->setText(text);
}

} // namespace oxlet
